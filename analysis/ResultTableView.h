// Result table views: a table view whose cells come from a cell drawer (analysis/
// ResultCellDrawers.h) rather than from a cell table. TResultTableView is a TTableDataView
// without a table whose three panes (TResultCellsView, TResultRowsView, TResultColumnsView) keep
// the table view's grid machinery (selection, sizing, formats per cell, scrolling, printing) but
// ask the drawer how many rows and columns there are, which rows are shown, how high each row is,
// how wide each cell's content is and how to draw it. The table results view (analysis/
// TableResultsView.h) gives it its drawer, size, grid lines and widths.
//
// Column widths follow the table results' stored widths of the current display mode; the first
// time (no widths stored) every column is sized to its content and the widths are stored. With
// the width-saving flag, a change of the view's width and a column resized by hand store the
// widths at once.
//
// Each pane keeps a second set of cell formats for the other display mode (SwapModeFormats
// exchanges them); its format data stores, after the grid's own, one byte (1 when the alternate
// formats are not empty) followed by them.
//
// Options: a result table view is read-only (0x20); drawers that draw graphics add 0x10, with
// which every row is measured by itself.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/ResultCellDrawers.h"
#include "tables/TableDataView.h"
#include "tables/TablePanes.h"

constexpr uint16_t kResultTableReadOnly = 0x20;
constexpr uint16_t kResultTableMeasuresEveryRow = 0x10;
// A plain click in a result pane first tells the results view to deselect its parts.
constexpr EventNumber kStartsNewSelectionEvent = 1015;

class TResultTableView : public TTableDataView {
 public:
  TResultTableView();
  // The flag is copied; the copy has no drawer until its owner gives it one.
  TResultTableView(const TResultTableView& other, TEventHandler* handler);
  ~TResultTableView() override;
  MCopyable* Clone(TEventHandler* handler) const override;

  // Through the drawer; nothing without one.
  virtual void DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                        int16_t justification);
  // Takes the drawer (the previous one is deleted).
  virtual void SetCellDrawer(std::unique_ptr<TResultCellDrawer> drawer, bool redraw);
  TResultCellDrawer* GetCellDrawer() const { return fDrawer.get(); }
  // The panes get the size, then the columns their widths.
  virtual void SetResultTableSize(TableCell size);
  // Adds the row's title and its cells to the selection.
  virtual void SelectRow(int32_t row);
  void SetSavesWidths(bool saves) { fSavesWidths = saves; }
  bool SavesWidths() const { return fSavesWidths; }
  void SetFrame(const VRect& frame, bool invalidate) override;
  // Every row of the selection, whole.
  virtual void SelectWholeRows();
  virtual void SetGridLines(bool cellLines, bool titleLines);
  // Row metrics recomputed and the entry reloaded.
  virtual void RefreshPanes();
  // The drawer's height of the cell's row; 0 without a drawer.
  virtual int16_t GetRowHeight(TableCell cell, const CellTextStyle& style, uint32_t extraStyleBits, int16_t justification);
  // 8012 (columns resized by hand) stores the widths first.
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

  // ---- Column widths (column 0 the row titles) ----
  void SaveColumnWidths();
  // The stored widths, or (none stored) widths from the contents, then stored.
  void ApplyColumnWidths();
  // Each column as wide as its widest measured cell (nothing is stored).
  void AutoSizeColumns();
  // The widths of the columns as last measured by AutoSizeColumns, added up (0 before): a
  // stretched last column may be cut to the view, and this is what the view needs.
  int32_t GetMeasuredWidth() const { return fMeasuredWidth; }

 private:
  bool fSavesWidths = false;
  int32_t fMeasuredWidth = 0;
  std::unique_ptr<TResultCellDrawer> fDrawer;
};

// What the three result panes add to their table panes.
template <class Pane>
class TResultPane : public Pane {
 public:
  TResultPane();
  TResultPane(const TResultPane& other);
  TEventHandler* Clone() override { return new TResultPane(*this); }

  // A plain click first sends event 1015 up the handler chain.
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  // The table view draws the cell through its drawer; the pane adds its lines.
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  void MeasureCellStyled(const GridCell& cell, int16_t& lineHeight, int16_t& ascent) const override;
  // A row of a drawer that measures every row by itself is as high as its highest cell.
  void MeasureRow(int32_t row, int16_t& height, int16_t& ascent) override;
  int32_t GetMinRowHeight() const override { return 0; }
  // Rows of the cells and row-title panes are the drawer's shown rows.
  void GetCellTextStyle(const GridCell& cell, CellTextStyle& style, uint32_t& extraStyleBits,
                        int16_t& justification) const override;
  bool HasUniformRows() const override;
  // The drawer's text of the cell (what a copy takes).
  Str255 GetCellText(const GridCell& cell) const override;
  // Formats are kept under the drawer's rows: the cells' rows are mapped through its shown rows.
  void GetCellsFormat(TFormatString& format, const TGridViewDesignator& cells) override;
  void ApplyFormatString(const TFormatString& format, const TGridViewDesignator& cells, bool redraw) override;
  void WriteFormatData(CStream_AC& stream) override;
  void ReadFormatData(CStream_AC& stream, bool redraw) override;
  // Inserting and deleting rows or columns changes only the grid, never the cell formats.
  void InsRowBefore(int32_t before, int32_t count, int32_t height) override;
  void DelRowAt(int32_t at, int32_t count) override;
  void InsColBefore(int32_t before, int32_t count, int32_t width) override;
  void DelColAt(int32_t at, int32_t count) override;

  // Exchanges the current per-cell formats and default format with the other mode's.
  void SwapModeFormats();
  void SetDrawsLines(bool draws) { fDrawsLines = draws; }
  bool DrawsLines() const { return fDrawsLines; }
  const TCellFormatArray& GetAlternateFormats() const { return fAlternateFormats; }

 private:
  TResultTableView* ResultView() const;
  // The cells with their rows mapped to the drawer's rows (the same cells when every row shows).
  TGridViewDesignator MappedCells(const TGridViewDesignator& cells) const;

  TCellFormatArray fAlternateFormats;
  CellFormat fAlternateDefault;
  bool fDrawsLines = true;
};

using TResultCellsView = TResultPane<TTableCellsView>;
using TResultRowsView = TResultPane<TTableRowsView>;
using TResultColumnsView = TResultPane<TTableColumnsView>;

void RegisterResultTableViewClasses();
