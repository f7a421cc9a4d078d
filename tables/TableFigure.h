// The table figure: a free table of text cells in a notebook. It is a data figure
// (ui/PictView.h) holding a table view ('tabv', view resource 10003) over its own text table.
// The user draws it with the table tool (TTableSketcher): dragging out a rectangle counts the
// rows and columns of the prototype's cell size that fit; a click without dragging asks for the
// size. Placed, it edits its cells in place with a field that floats over the entry cell
// (TTableCellEntryView), shows or hides its titles, inserts, deletes and appends rows and columns,
// fits itself to its table and prints it.
//
// Stream (after the data figure's): the table view's stream (tables/TableDataView.h), then bytes:
// row titles shown, column titles shown, and the sized flag.
//
// Menu 112 (string list 8007 names the items): 11201 column titles shown or hidden, 11202 row
// titles, 11203 insert a row (column) before the selected one, 11204 delete the selected rows
// (columns), 11205 add columns, 11206 add rows, 11207 fit the figure to its table. Each is a
// change of the figure's document through its command history: the titles, the inserted and added
// rows and columns (still empty, so that deleting them takes them back) and the fitted bounds are
// undoable commands; a deletion, which cannot be taken back, ends what could be undone before it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/framework/Command.h"
#include "tables/TableEntry.h"
#include "ui/PictView.h"
#include "ui/ShapeView.h"

class TTableDataView;
class TScroller;

constexpr int32_t kTableFigureClassID = 0x100014;
constexpr ResID kTableFigureTableView = 10003;
constexpr ResID kTableSizeDialog = 10312;
constexpr ResID kTableCountDialog = 1105;
constexpr ResID kTableFigureStrings = 8007;
constexpr int16_t kTableFigureMenu = 112;
constexpr int16_t kTableFigureDescription = 14;  // of string list 10010

enum : CommandNumber {
  cShowColumnTitles = 11201,
  cShowRowTitles = 11202,
  cInsertRowOrColumn = 11203,
  cDeleteRowsOrColumns = 11204,
  cAddColumns = 11205,
  cAddRows = 11206,
  cFitTableFigure = 11207,
};

class TTableView : public TDataView {
 public:
  TTableView();
  TTableView(const TTableView& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TTableView(*this, handler); }
  int32_t GetClassID() const override { return kTableFigureClassID; }
  int16_t GetClipboardKind() override { return 4; }
  int16_t GetViewMenuID() override { return kTableFigureMenu; }
  int16_t GetToolIconID() override { return 10104; }
  Str255 GetDescription() override;
  bool ProvidesFlavor(OSType flavor) override {
    return flavor == 'TABL' || flavor == kTextFlavor || TAbstractPictView::ProvidesFlavor(flavor);
  }
  void DidCreateFromResource() override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  // The figure copied while only selected: the text its table copies after Select All (its titles
  // and every row, tab-separated), as when it is worked in.
  void WriteText(CStream_AC& stream) override;

  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void WriteSelection(CStream_AC& stream) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void DeselectAll(bool redraw) override;
  void EnableMenuCommands() override;
  bool DoMenuCommand(CommandNumber command) override;

  void DoActivate(bool active) override;
  void SetBounds(const VRect& bounds, bool redraw) override;
  void SetDocument(TDocument* document) override;
  void AttachPrintHandler() override;
  void DetachPrintHandler() override;
  TView* GetPrintView() override;
  TView* GetTargetView() override;
  void BeginEditing() override;
  void EndEditing() override;
  bool IsEditing() const override;
  TTracker* MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) override;

  // {column-title height + cells height, row-title width + cells width}.
  virtual VPoint GetTableExtent() const;
  // The sketch of a table: its frame, the title row and column, and a line per row and column.
  virtual void DrawSketchFeedback(const VRect& rect, const VPoint& titleSize, const VPoint& cellSize,
                                  const TableCell& size);
  virtual void SetTitlesShown(bool rowTitles, bool columnTitles, bool redraw);
  // The size dialog (10312); false when cancelled.
  virtual bool AskTableSize(TableCell& size, bool& rowTitles, bool& columnTitles);
  // The count dialog (1105) for columns or rows; false when cancelled.
  virtual bool AskCount(bool columns, int32_t& count);

  TTableDataView* GetTableView() const { return fTableView; }
  bool IsSized() const { return fSized; }
  void SetSized(bool sized) { fSized = sized; }
  bool RowTitlesShown() const { return fRowTitlesShown; }
  bool ColumnTitlesShown() const { return fColumnTitlesShown; }

 private:
  TTableDataView& RequireTableView() const;
  void ResizeKeepingPanes(const VPoint& delta);

  TTableDataView* fTableView = nullptr;
  bool fSized = false;
  bool fRowTitlesShown = true;
  bool fColumnTitlesShown = true;
};

// The table tool's sketch: counts the rows and columns that fit while dragging.
class TTableSketcher : public TShapeSketcher {
 public:
  TTableSketcher(TTableView* prototype, MFigureContainer* parent, const VPoint& start, int32_t magnification);
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  const TableCell& GetCount() const { return fCount; }

 private:
  TTableView* NewTable() const { return static_cast<TTableView*>(fFigure); }
  TableCell fCount{0, 0};
  VPoint fTitleSize;
  VPoint fCellSize;
};

// The field of the table figure: it floats over the entry cell in the scroller of the pane that
// shows it, in the cell's text style, its text on the cell's baseline.
class TTableCellEntryView : public TTableEntryView {
 public:
  TTableCellEntryView() = default;
  TTableCellEntryView(const TTableCellEntryView& other) : TTableEntryView(other), fFloatingCell(other.fFloatingCell) {}
  TEventHandler* Clone() override { return new TTableCellEntryView(*this); }
  bool FloatsInCell() const override { return true; }
  TTableEntryBehavior* MakeEntryBehavior() override;
  TTableDataView* GetTableView() const { return FindTableView(); }
  // Moves the field over the cell (no cell: hides it).
  virtual void MoveToCell(TableCell cell);
  TableCell GetFloatingCell() const { return fFloatingCell; }
  bool CoversCell(TableCell cell) const override { return fFloatingCell.row >= 0 && fFloatingCell == cell; }

 private:
  TableCell fFloatingCell = kNullTableCell;
};

class TTableCellEntryBehavior : public TTableEntryBehavior {
 public:
  TEventHandler* Clone() override { return new TTableCellEntryBehavior; }
  void SetEntryView(TTableEntryView* view) override;
  bool StoreEntry(bool redraw) override;
  void LoadEntry(bool redraw) override;
  bool DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // No frame: the field itself shows where the entry is.
  TTableCellAdorner* GetCellAdorner() override { return nullptr; }

 private:
  void FollowEntry();
};

// One of the figure's menu commands: what it does and what takes it back.
class TTableFigureCommand : public TCommand {
 public:
  TTableFigureCommand(CommandNumber number, TTableView* figure, std::function<void()> perform,
                      std::function<void()> undo);
  void Perform() override { fPerform(); }
  void Undo() override { fUndo(); }
  void Redo() override { fPerform(); }

 private:
  std::function<void()> fPerform;
  std::function<void()> fUndo;
};

// The small scroller that holds the floating field; the field's size never changes its range.
class TTableCellEntryScroller : public TScroller {
 public:
  TTableCellEntryScroller();
  TEventHandler* Clone() override;
  void SetScrollLimits(const VPoint&, bool) override {}
};

// The table tool's prototype (figure kind 4).
TTableView* MakeTableFigurePrototype(TDocument* document);
void RegisterTableFigureClasses();
