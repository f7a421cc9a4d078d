// The table view: the document view that shows and edits one cell table (tables/TableData.h).
// It is the view of a table window, the content of a notebook's table figure and the base of the
// result table views.
//
// It draws no cells itself: it is a frame around five subviews of its view resource, found by
// identifier, any of which may be missing (every operation skips a missing pane):
//   'cell' TTableCellsView     the body, rows 1..R, columns 1..C
//   'rows' TTableRowsView      the row titles (the table's column 0)
//   'cols' TTableColumnsView   the column titles (the table's row 0)
//   'stat' TTableStateView     the corner
//   'entr' TTableEntryView     the field in which cell text is typed (tables/TableEntry.h)
// Each pane lives in a container, the direct subview of the table view that holds it (the
// panes' scrollers; the corner is its own container).
//
// Table coordinates: a cell is {row, column}; row 0 the column titles, column 0 the row titles,
// {0, 0} the corner, {-1, -1} no cell. Cell sets are designators in table coordinates.
//
// Options (16 bits): 0x01 the cells and column-title panes take their superview's width and the
// last column fills it; 0x02 (0x04) a selection of column (row) titles stays apart from the body;
// 0x20 read-only (Cut, Clear and Paste disabled); 0x40 only the cells the table declares editable
// may change; 0x80 fixed size (pasting never grows the table). SetTableData sets 0x40 and 0x80
// from the table and never clears them.
//
// Stream (WriteTo, big-endian): the document-view part; the table's cell store (written by the
// table); the format data (the document view's, empty, then the cells, rows and columns panes',
// each only when the pane exists); one int16 width per column of the table range from its left
// column to its last (column 0 first when there is a row-title pane). Reading needs a view whose
// owner has given it a table of the right class and whose panes are those of the writer.
//
// The view prints its whole table (TTablePrinter): pages break between rows and columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/GridDesignator.h"
#include "tables/CellFormat.h"
#include "tables/TableData.h"
#include "tables/TableFile.h"
#include "ui/DocumentView.h"
#include "ui/ViewPrinter.h"

class TTableCellsView;
class TTableRowsView;
class TTableColumnsView;
class TTableStateView;
class TTableEntryView;
class TTableEntryBehavior;
class TTablePane;
class TStyleGridView;
class TScroller;

// Options of the table view.
enum : uint16_t {
  kTableStretchLastColumn = 0x01,
  kTableColumnTitlesApart = 0x02,
  kTableRowTitlesApart = 0x04,
  kTableReadOnly = 0x20,
  kTableRestrictedEditing = 0x40,
  kTableFixedSize = 0x80,
};

constexpr int32_t kTableDataViewClassID = 0x100013;
constexpr IDType kTableEntryBehaviorID = 'tebe';
// The clipboard's table view (a table view hierarchy without a document).
constexpr ResID kClipboardTableView = 8002;
// The flavour only this program's clipboard table view answers (it carries no bytes).
constexpr OSType kTableClipFlavor = 'TABC';

// The rectangle of cells {top, left, bottom, right} (bottom and right exclusive).
using TableRange = GridCellRect;

class TTableDataView : public TDocumentView, public MTableFileView {
 public:
  TTableDataView();
  TTableDataView(const TTableDataView& other, TEventHandler* handler);
  ~TTableDataView() override;

  MCopyable* Clone(TEventHandler* handler) const override;
  int32_t GetClassID() const override { return kTableDataViewClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  void PasteText(CStream_AC&) override {}
  void WriteText(CStream_AC& stream) override;
  bool ProvidesFlavor(OSType flavor) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void AddToStyleSheet(TStyleSheet& sheet, int16_t part) override;
  void ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void WriteSelection(CStream_AC& stream) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void DeselectAll(bool redraw) override;
  bool HasSelection() override;
  void EnableMenuCommands() override;
  // Cut, Copy, Paste, Clear and Select All (the format commands are the document view's).
  bool DoMenuCommand(CommandNumber command) override;

  // ---- Framework view overrides ----
  void DidCreateFromResource() override { DoPostCreate(); }
  virtual void DoPostCreate();
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool DoKeyEvent(TToolboxEvent* event) override;
  void SetDocument(TDocument* document) override;
  bool WantsToBeTarget() override { return IsShown() && IsEnabled(); }

  // ---- Extents, printing and scroll bars ----
  // The union of the pane containers' frames; 15 pixels larger right and down with scroll bars.
  virtual VRect GetContentExtent() const;
  virtual VRect GetFrameExtent() const;
  virtual void MakePrinter(const std::string& title);
  virtual void RemovePrinter();
  TStdPrintHandler* GetPrinter() const;
  // The page break after previousBreak on the axis: between rows (vSel) or columns (hSel) of the
  // cells pane, never inside one unless a single row or column is longer than the page.
  virtual VCoordinate AdjustPageBreak(VHSelect axis, VCoordinate previousBreak);
  virtual void ShowScrollBars();
  virtual void HideScrollBars();
  virtual bool HasScrollBars() const;

  // ---- The table ----
  TTableData* GetTableData() const { return fTable; }
  void SetTableData(TTableData* table, bool owns, bool redraw);
  // Hands the table over to the caller (the view no longer deletes it).
  TTableData* ReleaseTableData();
  TableCell GetTableSize() const;
  void SetTableSize(TableCell size);
  void InsertRows(int32_t first, int32_t count) { InsertAlong(true, first, count); }
  void InsertColumns(int32_t first, int32_t count) { InsertAlong(false, first, count); }
  void DeleteRows(int32_t first, int32_t count) { DeleteAlong(true, first, count); }
  void DeleteColumns(int32_t first, int32_t count) { DeleteAlong(false, first, count); }

  // ---- Panes and layout ----
  void ShowHeaderPanes(bool showRows, bool showColumns, bool redraw);
  void LayoutPanes(bool redraw);
  void SetOptions(uint16_t options);
  uint16_t GetOptions() const { return fOptions; }
  void SetCornerLines(bool draws);
  TTableCellsView* GetCellsPane() const { return fCells; }
  TTableRowsView* GetRowsPane() const { return fRows; }
  TTableColumnsView* GetColumnsPane() const { return fColumns; }
  TTableStateView* GetCornerPane() const { return fCorner; }
  TTableEntryView* GetEntryView() const { return fEntry; }
  TTableEntryBehavior* GetEntryBehavior() const;
  // The pane that shows the cell (null for the corner, no cell or a missing pane).
  TTablePane* PaneOfCell(TableCell cell) const;
  // Whether the rows (columns) pane is in the view and shown.
  bool IsRowsPaneShown() const;
  bool IsColumnsPaneShown() const;

  // ---- Cells ----
  TableRange GetTableRange() const;
  VRect GetCellRect(TableCell cell) const;
  void RevealCell(TableCell cell, bool redraw);
  void GetCellText(TableCell cell, Str255& text) const;
  Str255 GetCellText(TableCell cell) const {
    Str255 text;
    GetCellText(cell, text);
    return text;
  }
  // The table's result: -1 stored, anything else refused (the cell is unchanged).
  [[nodiscard]] int8_t SetCellText(TableCell cell, const Str255& text, bool invalidate);
  int16_t GetColumnWidth(int32_t column) const;
  void SetColumnWidth(int32_t column, int16_t width);
  // {minimum, maximum} width of the column (the panes' limits).
  void GetColumnWidthLimits(int32_t column, int16_t& minimum, int16_t& maximum) const;
  VRect GetColumnRect(int32_t column) const;
  int16_t GetCellAscent(TableCell cell) const;
  void GetCellTextStyle(TableCell cell, CellTextStyle& style, uint32_t& extraStyleBits,
                        int16_t& justification) const;
  // {column-title height + cells height, row-title width + cells width} (v, h).
  VPoint GetPanesNaturalSize() const;

  // ---- Selection ----
  const TGridViewDesignator& GetSelection() const;
  void SetSelection(const TGridViewDesignator& cells, bool redraw);
  void SelectAll(bool redraw);
  // The cells Select All selects (the cells its panes show; the corner is none of them), without
  // selecting them.
  TGridViewDesignator CellsOfSelectAll() const;
  void SelectCell(TableCell cell, bool extend, bool hilite, bool select);
  bool IsCellSelected(TableCell cell) const;
  bool IsCellEditable(TableCell cell) const;
  // The cells of the set that may be selected (with option 0x80: only those the panes take).
  TGridViewDesignator SelectableCellsWithin(const TGridViewDesignator& cells) const;
  // The cells of the set that edits may change (with option 0x40: those the table allows).
  TGridViewDesignator EditableCellsWithin(const TGridViewDesignator& cells) const;
  bool AreWholeRowsSelected() const;
  bool AreWholeColumnsSelected() const;
  void MarkSelectionStale() { fSelectionStale = true; }
  // Stores a pending entry (the entry moves to no cell).
  void CommitEntry(bool redraw);
  // Stores a pending entry and leaves the entry on its cell, so that keys typed next go on into it.
  void StorePendingEntry(bool redraw);
  void RecomputeRowHeights();

  // ---- MTableFileView: the window part of a table file ----
  int16_t GetTableColumnCount() const override;
  int16_t GetTableColumnWidth(int16_t column) const override;
  void WriteTableFormatData(CStream_AC& stream) const override;

 protected:
  // Finds the panes by identifier and wires them to this view (post-creation steps 1 to 5).
  void WirePanes(bool addBehaviors);
  // The direct subview that holds a view (its container).
  TView* ContainerOf(const TView* view) const;
  TScroller* ScrollerOf(const TView* pane) const;
  void PostToRowsPane(EventNumber event);
  void InsertAlong(bool rows, int32_t first, int32_t count);
  void DeleteAlong(bool rows, int32_t first, int32_t count);
  void SetPaneFrame(TView* container, VCoordinate top, VCoordinate left, bool redraw);

 private:
  TTableEntryView* fEntry = nullptr;
  TTableCellsView* fCells = nullptr;
  TTableRowsView* fRows = nullptr;
  TTableColumnsView* fColumns = nullptr;
  TTableStateView* fCorner = nullptr;
  uint16_t fOptions = 0;
  TTableData* fTable = nullptr;
  mutable TGridViewDesignator fSelectionCache;
  mutable bool fSelectionStale = true;
  bool fOwnsTable = true;
  bool fHasOwnScrollBars = false;
};

// The print handler of table views: prints the whole table, header panes included, from its
// origin, without scroll bars. Its automatic page breaks fall between rows and columns; forced
// ones stay where they were put.
class TTablePrinter : public TViewPrinter {
 public:
  TTablePrinter(TTableDataView* view, const std::string& title);
  void Print(const CPrintJobSettings& settings) override;
  VCoordinate AdjustPageBreak(VHSelect vhs, VCoordinate previousBreak, VCoordinate proposed, bool automatic) override;

 private:
  TTableDataView* fTableView;
};

// A table view made from a view resource without document or superview (its root must be a table
// view: anything else is a broken contract), showing the table, which it owns.
TTableDataView* NewTableViewFromResource(ResID id, TTableData* table);

// Registers the table view, its panes and scrollers by name (the view also by 0x100013).
void RegisterTableViewClasses();
