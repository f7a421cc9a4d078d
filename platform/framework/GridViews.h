// Grids of cells and lists of text rows, with a selection of cells.
//
// TGridView lays out rows and columns (each row and column its own height and width), draws each
// cell through DrawCell and keeps the selected cells in a TGridViewDesignator (rows and columns
// from 1). A press selects through a TCellSelectCommand: a plain click selects one cell, a drag a
// range, Shift extends from the anchor, the command key toggles cells; in a single-selection grid
// only one cell is ever selected. A double click sends the grid's double-click event (when not 0)
// up the handler chain with the grid as source. While the grid holds the keyboard the up and down
// arrows, Home, End, Page Up and Page Down move the selection, with Shift they extend it from
// where the keys started it (in a grid of several selections). Each change the user makes sends
// event 10 (mListSelectionHit).
//
// TTextGridView draws each cell's text (GetText); TTextListView is a one-column list of text rows
// kept by the view (or answered by a subclass's GetItemText). Typing the first letters of a row's
// text selects it (letters typed within a second of each other make one prefix; the same letter
// typed again goes on to the next row that starts with it).
#pragma once

#include <string>
#include <vector>

#include "platform/core/GridDesignator.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Tracker.h"

struct GridCell {
  int32_t row = 0;
  int32_t column = 0;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

class TGridView : public TView, public MReadsViewFields {
 public:
  TGridView();
  void ReadViewFields(const CViewFields& fields) override;

  int32_t GetNumberOfRows() const { return int32_t(fRowHeights.size()); }
  int32_t GetNumberOfColumns() const { return int32_t(fColumnWidths.size()); }
  // Adds count rows (columns) before `before` (1-based; past the end appends), each of the size.
  virtual void InsRowBefore(int32_t before, int32_t count, int32_t height);
  virtual void DelRowAt(int32_t at, int32_t count);
  virtual void InsColBefore(int32_t before, int32_t count, int32_t width);
  virtual void DelColAt(int32_t at, int32_t count);
  int32_t GetRowHeight(int32_t row) const;
  int32_t GetColWidth(int32_t column) const;
  void SetRowHeight(int32_t row, int32_t count, int32_t height);
  void SetColWidth(int32_t column, int32_t count, int32_t width);

  // Geometry in view coordinates. GetCell answers false for a point outside every cell (the cell
  // is then the nearest one).
  VRect GetCellRect(const GridCell& cell) const;
  bool GetCell(const VPoint& where, GridCell& cell) const;
  // Makes the view as large as its cells (for grids in scrollers) and tells the scroller.
  void AdjustFrame();
  // The top edge of a row and the left edge of a column (view coordinates); one past the last
  // row (column) gives the bottom (right) edge of the grid. Edges are summed once after each
  // change of the sizes, so finding a cell or its rectangle costs the same in a grid of a
  // hundred rows as in one of a million.
  int32_t GetRowTop(int32_t row) const;
  int32_t GetColumnLeft(int32_t column) const;
  // The row (column) that holds the position, pinned to the first and the last; 0 when the grid
  // has none.
  int32_t RowAt(int32_t v) const;
  int32_t ColumnAt(int32_t h) const;

  // Selection.
  const TGridViewDesignator& GetSelection() const { return fSelection; }
  bool IsCellSelected(const GridCell& cell) const { return fSelection.Contains(cell.row, cell.column); }
  // Replaces (extend false) or adds to the selection; with highlight the cells are redrawn.
  virtual void SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight);
  void SelectCell(const GridCell& cell, bool extend, bool highlight);
  void DeselectAll(bool highlight);
  // The first selected cell (row order), or (0, 0) when none is.
  GridCell FirstSelectedCell() const;
  bool fSingleSelection = false;
  // Whether a click on a selected cell in a multiple-selection grid without keys keeps the others.
  EventNumber fDoubleClickEvent = 0;
  bool fDismisses = false;  // a double click ends the modal dialog (Dialogs.h)
  // Called after the user changed the selection (the default sends event 10).
  virtual void SelectionChangedByUser(TToolboxEvent* event);

  // Drawing: the cells that meet the area; DrawCell draws one (the default nothing),
  // HighlightCell marks a selected one (the default fills it with the selection colour first).
  void Draw(const VRect& area) override;
  virtual void DrawCell(const GridCell& cell, const VRect& rect);
  virtual void HighlightCell(const GridCell& cell, const VRect& rect);
  void InvalidateCell(const GridCell& cell);

  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  bool DoKeyEvent(TToolboxEvent* event) override;
  void DoActivate(bool active) override;
  void DoBecomeTarget() override { ForceRedraw(); }
  void DoResignTarget() override { ForceRedraw(); }
  // Scrolls the enclosing scroller so that the cell shows.
  void RevealCell(const GridCell& cell);

 protected:
  // Subclasses that change fRowHeights or fColumnWidths in place call this afterwards.
  void GeometryChanged() const { fEdgesValid = false; }

  // Selects the row (in the column of the selection) as the keys do: alone, or with extend the
  // rows from the keys' anchor to it; shows it and tells of the change.
  void SelectRowByKey(int32_t row, bool extend, TToolboxEvent* event);
  // The rows a page of the enclosing scroller shows (at least 1).
  int32_t RowsPerPage() const;

  TGridViewDesignator fSelection;
  std::vector<int32_t> fRowHeights;
  std::vector<int32_t> fColumnWidths;
  GridCell fAnchor;     // where Shift and the keys extend from
  GridCell fKeyCursor;  // the cell the keys moved to last

 private:
  void SumEdges() const;
  // Summed edges: fRowTops[r - 1] is the top of row r, the last entry the grid's bottom.
  mutable std::vector<int64_t> fRowTops;
  mutable std::vector<int64_t> fColumnLefts;
  mutable bool fEdgesValid = false;
};

// Follows a press in a grid: the cells between the anchor and the mouse are selected.
class TCellSelectCommand : public TTracker {
 public:
  TCellSelectCommand(TGridView* grid, const VPoint& where, TToolboxEvent* event);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;

 private:
  void SelectTo(const GridCell& cell);
  TGridView* fGrid;
  GridCell fAnchorCell;
  TGridViewDesignator fInitial;  // the selection before the press (for extending and toggling)
  bool fToggle, fExtend;
  bool fToggleOn = true;
  TToolboxEvent fEvent;
};

class TTextGridView : public TGridView {
 public:
  TTextGridView();
  void ReadViewFields(const CViewFields& fields) override;
  // The text of a cell (Mac OS Roman); the default is empty.
  virtual std::string GetText(const GridCell& cell) const;
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  void SetDrawingEnvironment() override;
  ControlTextStyle fTextStyle;
  int32_t fTextInset = 4;
};

class TTextListView : public TTextGridView {
 public:
  TTextListView();
  void ReadViewFields(const CViewFields& fields) override;
  // The rows kept by the view.
  void SetItems(const std::vector<std::string>& items, bool redraw);
  const std::vector<std::string>& GetItems() const { return fItems; }
  void InsertItem(int32_t before, const std::string& text, bool redraw);
  void DeleteItem(int32_t item, bool redraw);
  // The number of rows; extra rows without a kept text draw their GetItemText.
  virtual void SetItemCount(int32_t count, bool redraw);
  int32_t GetItemCount() const { return GetNumberOfRows(); }
  bool IsValidItem(int32_t item) const { return item >= 1 && item <= GetNumberOfRows(); }
  virtual std::string GetItemText(int32_t item) const;
  std::string GetText(const GridCell& cell) const override { return GetItemText(cell.row); }
  // The selected rows, ascending.
  std::vector<int32_t> GetSelectedItems() const;
  void SelectItem(int32_t item, bool extend, bool highlight) { SelectCell(GridCell{item, 1}, extend, highlight); }
  void SetFrame(const VRect& frame, bool invalidate) override;
  // Type-ahead first, then the keys of the grid.
  bool DoKeyEvent(TToolboxEvent* event) override;

 protected:
  int32_t RowHeightForFont();
  std::vector<std::string> fItems;

 private:
  // Selects the row the letters typed so far lead to; false when the key is not one for it.
  bool TypeSelect(TToolboxEvent* event);
  std::string fTyped;          // Mac OS Roman, as typed
  uint32_t fTypedWhen = 0;     // ticks of the last letter
};
