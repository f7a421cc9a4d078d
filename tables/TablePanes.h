// The panes of a table view (tables/TableDataView.h): the cells, the row titles, the column
// titles and the corner; the scrollers that hold them; what a press in each pane does (select
// cells, whole rows or whole columns, or resize columns); the trackers that resize columns; and
// the two behaviours that keep the row heights and text baselines of the row-title pane and the
// cells pane equal.
//
// Pane cells and table cells: body cell {r, c} is cell {r, c} of the cells pane; the column
// title {0, c} is cell {1, c} of the column-title pane; the row title {r, 0} is cell {r, 1} of
// the row-title pane. The panes ask the table view for their texts.
//
// The headers are set off from the body by black lines: the row-title pane draws its column
// lines, the column-title pane its row lines, with the black pattern; lines inside the body stay
// gray. The cells pane reaches 80 pixels past its last column, so that the last column's border
// can be dragged wider.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/PanelScrollers.h"
#include "platform/framework/EventHandler.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/Tracker.h"
#include "tables/TableGridView.h"

class TTableDataView;

// The behaviours' identifiers.
constexpr IDType kRowHeightBehaviorID = 'RHBE';
constexpr IDType kHeightAndAscentBehaviorID = 'HABE';
// How far the cells and column-title panes reach past their last column.
constexpr int32_t kPaneSlack = 80;

// The common part of the three grid panes.
class TTablePane : public TStyleGridView {
 public:
  TTablePane() = default;
  TTablePane(const TTablePane& other) : TStyleGridView(other) {}
  virtual void SetTableView(TTableDataView* view) { fTableView = view; }
  TTableDataView* GetTableView() const { return fTableView; }
  // The table cell a pane cell shows, and back.
  virtual TableCell ToTableCell(const GridCell& cell) const = 0;
  virtual GridCell ToPaneCell(TableCell cell) const = 0;
  // Cells that may not be selected or entered (a codon table's marker columns): removed from
  // any selection the pane is given.
  virtual bool IsValidCell(const GridCell& cell) const;
  virtual void RemoveInvalidCells(TGridViewDesignator& cells) const { (void)cells; }
  void SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) override;
  Str255 GetCellText(const GridCell& cell) const override;
  // A cell under a field that floats over it draws its lines only: the field shows the text.
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  void UpdateScrollerLimits(bool redraw) override;
  // With the table view's option 0x01 the pane takes its superview's width and its last column
  // fills it.
  void SetFrame(const VRect& frame, bool invalidate) override;
  // A press: the hit test decides between resizing (column borders) and selecting.
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;

 protected:
  // Whether the pane reaches past its last column (cells and column titles).
  virtual bool HasSlack() const { return false; }
  // Selection by a press inside a cell or on a row border.
  virtual bool SelectByClick(const VPoint& where, TToolboxEvent* event) = 0;
  // Sizing by a press on a border (codes 1 and 3); false when the pane does not size there.
  virtual bool SizeByClick(TableHit hit, const GridCell& cell, const VPoint& where, TToolboxEvent* event);

  TTableDataView* fTableView = nullptr;
};

class TTableCellsView : public TTablePane {
 public:
  TTableCellsView();
  TTableCellsView(const TTableCellsView& other) : TTablePane(other) {}
  TEventHandler* Clone() override { return new TTableCellsView(*this); }
  TableCell ToTableCell(const GridCell& cell) const override { return TableCell{cell.row, cell.column}; }
  GridCell ToPaneCell(TableCell cell) const override { return GridCell{cell.row, cell.column}; }
  Str255 GetCellText(const GridCell& cell) const override;
  // The table view's SetCellText (nothing without a table view).
  virtual int8_t SetCellText(const GridCell& cell, const Str255& text, bool invalidate);

 protected:
  bool HasSlack() const override { return true; }
  bool SelectByClick(const VPoint& where, TToolboxEvent* event) override;
};

class TTableRowsView : public TTablePane {
 public:
  TTableRowsView();
  TTableRowsView(const TTableRowsView& other) : TTablePane(other) {}
  TEventHandler* Clone() override { return new TTableRowsView(*this); }
  TableCell ToTableCell(const GridCell& cell) const override { return TableCell{cell.row, 0}; }
  GridCell ToPaneCell(TableCell cell) const override { return GridCell{cell.row, 1}; }

 protected:
  bool SelectByClick(const VPoint& where, TToolboxEvent* event) override;
  bool SizeByClick(TableHit hit, const GridCell& cell, const VPoint& where, TToolboxEvent* event) override;
};

class TTableColumnsView : public TTablePane {
 public:
  TTableColumnsView();
  TTableColumnsView(const TTableColumnsView& other) : TTablePane(other) {}
  TEventHandler* Clone() override { return new TTableColumnsView(*this); }
  TableCell ToTableCell(const GridCell& cell) const override { return TableCell{0, cell.column}; }
  GridCell ToPaneCell(TableCell cell) const override { return GridCell{1, cell.column}; }

 protected:
  bool HasSlack() const override { return true; }
  bool SelectByClick(const VPoint& where, TToolboxEvent* event) override;
};

// The corner above the row titles and left of the column titles. A press below its diagonal
// selects every row title, above it every column title.
class TTableStateView : public TView, public MReadsViewFields {
 public:
  TTableStateView() = default;
  TEventHandler* Clone() override;
  void ReadViewFields(const CViewFields& fields) override;
  void SetTableView(TTableDataView* view) { fTableView = view; }
  void SetDrawsLines(bool draws) { fDrawsLines = draws; }
  bool GetDrawsLines() const { return fDrawsLines; }
  void Draw(const VRect& area) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  // The colour as attribute 4; applying takes attribute 4 when present.
  void GetCornerFormat(TFormatString& format);
  void ApplyCornerFormat(const TFormatString& format, int16_t part, bool redraw);
  // Both the old and the new frame are redrawn.
  void SetFrame(const VRect& frame, bool invalidate) override;
  const RGBColor& GetColor() const { return fColor; }

 private:
  bool fDrawsLines = true;
  RGBColor fColor{};
  TTableDataView* fTableView = nullptr;
};

// The scrollers of the cells pane and of the title panes (their copies are plain panel
// scrollers, which behave the same).
class TTablePrimaryScroller : public TPanelPrimaryScroller {};
class TTableSecondaryScroller : public TPanelSecondaryScroller {};

// ---- Selectors ------------------------------------------------------------------------------

// A selection in one pane that posts event 8011 (the entry follows) when the mouse is released.
class TTableCellsSelector : public TCellSelectCommand {
 public:
  TTableCellsSelector(TTablePane* pane, const VPoint& where, TToolboxEvent* event);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;

 protected:
  TTablePane* fPane;
};

// A selection in a header pane that drives a whole-row (whole-column) selection in the cells
// pane with the same mouse.
class TTableHeaderSelector : public TTableCellsSelector {
 public:
  TTableHeaderSelector(TTablePane* header, TTablePane* cells, bool rows, const VPoint& where, TToolboxEvent* event);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;

 private:
  void SelectBody();
  TTablePane* fCells;
  bool fRows;
  TGridViewDesignator fInitialBody;
  bool fExtend, fToggle;
};
using TTableRowsSelector = TTableHeaderSelector;
using TTableColumnsSelector = TTableHeaderSelector;

// ---- Sizers ---------------------------------------------------------------------------------

// Resizes one column of the table view (column 0: the row titles) by dragging; undoable.
class TTableColumnSizer : public TTracker {
 public:
  // where: the press in the table view's coordinates; the pane's scroller scrolls while dragging.
  TTableColumnSizer(TTableDataView* view, TScroller* scroller, int32_t column, const VPoint& where);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  void Perform() override;
  void Undo() override;
  void Redo() override { Perform(); }
  int16_t GetNewWidth() const { return fNewWidth; }
  int16_t GetStartWidth() const { return fStartWidth; }
  void SetNewWidth(int16_t width) { fNewWidth = width; }

 protected:
  void Announce();
  TTableDataView* fView;
  int16_t fStartWidth;
  int16_t fNewWidth;
  int32_t fColumn;
  Pattern fPattern;
};

// Shift-drag: every column 1..C takes the new width; Option-drag: every column grows by what the
// dragged one grew. Undo puts back each column's own width. Column 0 never changes.
class TTableMultiColumnSizer : public TTableColumnSizer {
 public:
  TTableMultiColumnSizer(TTableDataView* view, TScroller* scroller, int32_t column, const VPoint& where,
                         bool addToEach);
  void Perform() override;
  void Undo() override;

 private:
  std::vector<int16_t> fSavedWidths;  // columns 1..C
  bool fAddToEach;
};

// ---- Row heights and baselines ------------------------------------------------------------

class TTableCellGridBehavior : public TBehavior {
 public:
  explicit TTableCellGridBehavior(IDType id) : TBehavior(id) {}
  void AddGridPane(TStyleGridView* pane);
  bool HasGridPane(const TEventHandler* pane) const;
  const std::vector<TStyleGridView*>& GetGridPanes() const { return fPanes; }
  bool DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // Adjusts the rows of the range in every pane; source is the pane the change came from (or
  // null for all rows).
  virtual void AdjustRows(TStyleGridView* source, int32_t first, int32_t last, bool redraw) = 0;

 protected:
  // The events the behaviour takes: for the source's selection rows, and for all rows.
  virtual EventNumber SelectionEvent() const = 0;
  virtual EventNumber AllRowsEvent() const = 0;
  virtual bool RedrawAllRows() const = 0;

  std::vector<TStyleGridView*> fPanes;
};

// Row heights: the largest needed height of the panes, within the panes' limits.
class TTableRowHeightBehavior : public TTableCellGridBehavior {
 public:
  TTableRowHeightBehavior() : TTableCellGridBehavior(kRowHeightBehaviorID) {}
  void AdjustRows(TStyleGridView* source, int32_t first, int32_t last, bool redraw) override;

 protected:
  EventNumber SelectionEvent() const override { return kTableRowHeightsEvent; }
  EventNumber AllRowsEvent() const override { return kTableAllRowHeightsEvent; }
  bool RedrawAllRows() const override { return false; }
};

// Ascents and line heights: the largest of the panes, so that the baselines line up.
class TTableHeightAndAscentBehavior : public TTableCellGridBehavior {
 public:
  TTableHeightAndAscentBehavior() : TTableCellGridBehavior(kHeightAndAscentBehaviorID) {}
  void AdjustRows(TStyleGridView* source, int32_t first, int32_t last, bool redraw) override;

 protected:
  EventNumber SelectionEvent() const override { return kTableRowMetricsEvent; }
  EventNumber AllRowsEvent() const override { return kTableAllRowMetricsEvent; }
  bool RedrawAllRows() const override { return true; }
};

// Registers the panes and scrollers by name for view resources.
void RegisterTablePaneClasses();
