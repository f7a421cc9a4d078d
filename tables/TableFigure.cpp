#include "tables/TableFigure.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Resources.h"
#include "tables/TableDataView.h"
#include "tables/TableEditCommands.h"
#include "tables/TableGridView.h"
#include "tables/TablePanes.h"
#include "ui/ColorState.h"
#include "ui/Magnification.h"
#include "ui/ViewKinds.h"

namespace {

int16_t Clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

VRect AtOrigin(const VRect& r) { return VRect{0, 0, r.Height(), r.Width()}; }

VRect Normalised(const VPoint& a, const VPoint& b) {
  return VRect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// A dialog of a view resource, closed when it goes.
struct DialogWindow {
  TWindow* window;
  explicit DialogWindow(ResID id) : window(NewTemplateWindow(id, nullptr)) { Require(window != nullptr); }
  ~DialogWindow() { window->Close(); }
  template <class T>
  T* Find(IDType id) const {
    return RequireCast<T>(window->FindSubView(id));
  }
};

}  // namespace

// ---- TTableView --------------------------------------------------------------------------------

TTableView::TTableView() { fFlags = int16_t(fFlags | kFigureLiveAt100 | kFigureOptionDragScrolls); }

TTableView::TTableView(const TTableView& other, TEventHandler* handler)
    : TDataView(other, handler),
      fSized(other.fSized),
      fRowTitlesShown(other.fRowTitlesShown),
      fColumnTitlesShown(other.fColumnTitlesShown) {
  fTableView = RequireCast<TTableDataView>(FindSubView(kTableViewID));
}

TTableDataView& TTableView::RequireTableView() const {
  if (fTableView == nullptr) RequireThrow();
  return *fTableView;
}

Str255 TTableView::GetDescription() { return GetIndString(kFigureDescriptions, kTableFigureDescription); }


void TTableView::DidCreateFromResource() {
  TDataView::DidCreateFromResource();
  TView* made = DoCreateViews(kTableFigureTableView, GetDocument(), this);
  if (made == nullptr) ThrowCException(memFullErr);
  fTableView = RequireCast<TTableDataView>(made);
  fTableView->SetFrame(AtOrigin(fBounds.Width() > 0 ? fBounds : GetExtent()), false);
  const TableRange range = fTableView->GetTableRange();
  fTableView->SetTableData(new TTextTableData(std::max(0, range.bottom - 1), std::max(0, range.right - 1)), true,
                           false);
  for (TView* pane : {static_cast<TView*>(fTableView->GetCellsPane()), static_cast<TView*>(fTableView->GetRowsPane()),
                      static_cast<TView*>(fTableView->GetColumnsPane())})
    if (pane == nullptr || pane->GetScroller(true) == nullptr) RequireThrow();
  fRowTitlesShown = static_cast<TView*>(fTableView->GetRowsPane())->GetScroller(true)->IsShown();
  fColumnTitlesShown = static_cast<TView*>(fTableView->GetColumnsPane())->GetScroller(true)->IsShown();
}

VPoint TTableView::GetTableExtent() const { return RequireTableView().GetPanesNaturalSize(); }

void TTableView::SetTitlesShown(bool rowTitles, bool columnTitles, bool redraw) {
  TTableDataView& view = RequireTableView();
  if (rowTitles == fRowTitlesShown && columnTitles == fColumnTitlesShown) return;
  view.ShowHeaderPanes(rowTitles, columnTitles, redraw);
  fRowTitlesShown = rowTitles;
  fColumnTitlesShown = columnTitles;
}

void TTableView::SetDocument(TDocument* document) {
  TDataView::SetDocument(document);
  if (fTableView != nullptr) fTableView->SetDocument(document);
}

void TTableView::WriteTo(CStream_AC& stream) {
  TDataView::WriteTo(stream);
  RequireTableView().WriteTo(stream);
  stream.WriteByte(fRowTitlesShown ? 1 : 0);
  stream.WriteByte(fColumnTitlesShown ? 1 : 0);
  stream.WriteByte(fSized ? 1 : 0);
}

void TTableView::ReadFrom(CStream_AC& stream) {
  TDataView::ReadFrom(stream);
  TTableDataView& view = RequireTableView();
  view.ReadFrom(stream);
  const bool rows = stream.ReadByte() != 0;
  const bool columns = stream.ReadByte() != 0;
  // Streams before the sized flag (version 3 and older) read the figure as not sized.
  fSized = gStreamVersion > 3 && stream.ReadByte() != 0;
  // The panes show what the stream says, whatever the view showed before.
  fRowTitlesShown = !rows;
  fColumnTitlesShown = !columns;
  SetTitlesShown(rows, columns, false);
  view.SetFrame(AtOrigin(fBounds), false);
}

void TTableView::WriteText(CStream_AC& stream) {
  const TTableDataView& view = RequireTableView();
  WriteCellsAsText(view, view.CellsOfSelectAll(), stream);
}

void TTableView::GetSelectionFormat(TFormatString& format, int16_t part) {
  TShapeView::GetSelectionFormat(format, part);
  if (!RequireTableView().IsInTargetChain()) fTableView->GetSelectionFormat(format, part);
}

void TTableView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TDataView::ApplyFormat(format, part, redraw);
  RequireTableView().ApplyFormat(format, part, redraw);
}

void TTableView::ReadSelection(CStream_AC& stream, bool redraw) {
  TDataView::ReadSelection(stream, redraw);
  RequireTableView().ReadSelection(stream, redraw);
}

void TTableView::WriteSelection(CStream_AC& stream) {
  TDataView::WriteSelection(stream);
  RequireTableView().WriteSelection(stream);
}

void TTableView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TDataView::ReadFormatData(stream, part, redraw);
  RequireTableView().ReadFormatData(stream, part, redraw);
}

void TTableView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TDataView::WriteFormatData(stream, part);
  RequireTableView().WriteFormatData(stream, part);
}

void TTableView::DeselectAll(bool redraw) {
  TDataView::DeselectAll(redraw);
  RequireTableView().DeselectAll(redraw);
}

void TTableView::DoActivate(bool active) {
  TDataView::DoActivate(active);
  TTableDataView& view = RequireTableView();
  view.DispatchEvent(active ? kTableFigureActiveEvent : kTableFigureInactiveEvent, this, nullptr);
  if (active) {
    if (!view.IsTarget() && view.GetWindow() != nullptr) view.BecomeTarget();
  } else if (view.IsTarget()) {
    view.ResignTarget();
  }
}

void TTableView::SetBounds(const VRect& bounds, bool redraw) {
  if (fTableView != nullptr) fTableView->SetFrame(AtOrigin(bounds), redraw);
  TDataView::SetBounds(bounds, redraw);
}

void TTableView::AttachPrintHandler() {
  TTableDataView& view = RequireTableView();
  if (view.GetPrinter() == nullptr) view.MakePrinter(GetInfo() != nullptr ? GetInfo()->GetName() : Str255());
}

void TTableView::DetachPrintHandler() {
  if (fTableView != nullptr) fTableView->RemovePrinter();
}

TView* TTableView::GetPrintView() { return &RequireTableView(); }
TView* TTableView::GetTargetView() { return &RequireTableView(); }

void TTableView::ResizeKeepingPanes(const VPoint& delta) {
  TTableDataView& view = RequireTableView();
  const SizeDeterminer h = view.GetSizeDeterminer(hSel), v = view.GetSizeDeterminer(vSel);
  view.SetSizeDeterminer(sizeFixed, sizeFixed);
  VRect bounds = fBounds;
  bounds.bottom += delta.v;
  bounds.right += delta.h;
  TDataView::SetBounds(bounds, true);
  view.SetSizeDeterminer(h, v);
}

void TTableView::BeginEditing() {
  TTableDataView& view = RequireTableView();
  if (view.HasScrollBars()) return;
  view.ShowScrollBars();
  ResizeKeepingPanes(VPoint{kFigureScrollBarRoom, kFigureScrollBarRoom});
}

void TTableView::EndEditing() {
  TTableDataView& view = RequireTableView();
  if (!view.HasScrollBars()) return;
  view.HideScrollBars();
  ResizeKeepingPanes(VPoint{-kFigureScrollBarRoom, -kFigureScrollBarRoom});
}

bool TTableView::IsEditing() const { return fTableView != nullptr && fTableView->HasScrollBars(); }

TTracker* TTableView::MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) {
  if (fSized) return new TShapeSketcher(this, parent, start, magnification);
  return new TTableSketcher(this, parent, start, magnification);
}

void TTableView::DrawSketchFeedback(const VRect& rect, const VPoint& titleSize, const VPoint& cellSize,
                                    const TableCell& size) {
  CPenAndColorsSaver saver;
  PenNormal();
  Pattern gray;
  GetQDGlobalsGray(&gray);
  PenPat(&gray);
  const int32_t width = titleSize.h + (size.column >= 0 ? size.column * cellSize.h : 0);
  const int32_t height = titleSize.v + (size.row >= 0 ? size.row * cellSize.v : 0);
  Rect frame{Clamp16(rect.top), Clamp16(rect.left), Clamp16(rect.top + height), Clamp16(rect.left + width)};
  FrameRect(&frame);
  if (size.column > 0)
    for (int32_t c = 0; c < size.column; ++c) {
      const int16_t x = Clamp16(rect.left + titleSize.h + c * cellSize.h);
      MoveTo(x, frame.top);
      Line(0, Clamp16(height - 1));
    }
  if (size.row > 0)
    for (int32_t r = 0; r < size.row; ++r) {
      const int16_t y = Clamp16(rect.top + titleSize.v + r * cellSize.v);
      MoveTo(frame.left, y);
      Line(Clamp16(width - 1), 0);
    }
  if (size.row > 0 && size.column > 0) {
    MoveTo(frame.left, frame.top);
    Line(Clamp16(titleSize.h - 1), Clamp16(titleSize.v - 1));
  }
}

bool TTableView::AskTableSize(TableCell& size, bool& rowTitles, bool& columnTitles) {
  DialogWindow dialog(kTableSizeDialog);
  dialog.Find<TNumberText>('rsiz')->SetValue(size.row, false);
  dialog.Find<TNumberText>('csiz')->SetValue(size.column, false);
  dialog.Find<TCheckBox>('rsho')->SetOn(rowTitles, false);
  dialog.Find<TCheckBox>('csho')->SetOn(columnTitles, false);
  if (PoseModally(dialog.window) == kCancelItem) return false;
  size.row = dialog.Find<TNumberText>('rsiz')->GetValue();
  size.column = dialog.Find<TNumberText>('csiz')->GetValue();
  rowTitles = dialog.Find<TCheckBox>('rsho')->IsOn();
  columnTitles = dialog.Find<TCheckBox>('csho')->IsOn();
  return true;
}

bool TTableView::AskCount(bool columns, int32_t& count) {
  DialogWindow dialog(kTableCountDialog);
  dialog.Find<TStaticText>('text')->SetText(GetIndString(kTableFigureStrings, columns ? 2 : 1), false);
  dialog.Find<TNumberText>('bmun')->SetValue(count, false);
  if (PoseModally(dialog.window) == kCancelItem) return false;
  count = dialog.Find<TNumberText>('bmun')->GetValue();
  return true;
}

void TTableView::EnableMenuCommands() {
  TDataView::EnableMenuCommands();
  TTableDataView& view = RequireTableView();
  auto text = [](int16_t item) { return GetIndString(kTableFigureStrings, item); };
  Enable(cShowColumnTitles, true);
  SetMenuCommandText(cShowColumnTitles, text(fColumnTitlesShown ? 6 : 5));
  Enable(cShowRowTitles, true);
  SetMenuCommandText(cShowRowTitles, text(fRowTitlesShown ? 4 : 3));
  const bool rows = view.AreWholeRowsSelected(), columns = !rows && view.AreWholeColumnsSelected();
  Enable(cInsertRowOrColumn, rows || columns);
  Enable(cDeleteRowsOrColumns, rows || columns);
  SetMenuCommandText(cInsertRowOrColumn, text(columns ? 8 : 7));
  SetMenuCommandText(cDeleteRowsOrColumns, text(columns ? 10 : 9));
  Enable(cAddColumns, true);
  Enable(cAddRows, true);
  Enable(cFitTableFigure, GetSuperView() != nullptr);
}

bool TTableView::DoMenuCommand(CommandNumber command) {
  TTableDataView* view = &RequireTableView();
  auto* rowTitles = static_cast<TGridView*>(view->GetRowsPane());
  auto* columnTitles = static_cast<TGridView*>(view->GetColumnsPane());
  auto post = [&](std::function<void()> perform, std::function<void()> undo) {
    PostCommand(new TTableFigureCommand(command, this, std::move(perform), std::move(undo)));
  };
  // Rows (columns) inserted at first are empty: deleting them takes them back.
  auto insert = [&](bool rows, int32_t first, int32_t count) {
    post([=] { rows ? view->InsertRows(first, count) : view->InsertColumns(first, count); },
         [=] { rows ? view->DeleteRows(first, count) : view->DeleteColumns(first, count); });
  };
  const bool rowsShown = fRowTitlesShown, columnsShown = fColumnTitlesShown;
  switch (command) {
    case cShowColumnTitles:
    case cShowRowTitles: {
      const bool row = command == cShowRowTitles;
      post([=, this] { SetTitlesShown(rowsShown != row, columnsShown == row, true); },
           [=, this] { SetTitlesShown(rowsShown, columnsShown, true); });
      return true;
    }
    case cInsertRowOrColumn:
      if (view->AreWholeRowsSelected()) insert(true, rowTitles->FirstSelectedCell().row, 1);
      else if (view->AreWholeColumnsSelected()) insert(false, columnTitles->FirstSelectedCell().column, 1);
      return true;
    case cDeleteRowsOrColumns: {
      const bool rows = view->AreWholeRowsSelected();
      TGridView* titles = rows ? rowTitles : columnTitles;
      if (!rows && !view->AreWholeColumnsSelected()) return true;
      // The selected numbers first (each deletion clears the selection), then from the last to
      // the first, so that the earlier numbers stay valid.
      const int32_t count = rows ? titles->GetNumberOfRows() : titles->GetNumberOfColumns();
      std::vector<int32_t> selected;
      for (int32_t i = 1; i <= count; ++i)
        if (rows ? titles->IsCellSelected(GridCell{i, 1}) : titles->IsCellSelected(GridCell{1, i})) selected.push_back(i);
      if (selected.empty()) return true;
      // The deleted cells cannot be brought back: what could be undone before refers to them.
      if (TApplication* application = GetApplication()) application->EmptyCommandHistory(GetDocument());
      for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (rows) view->DeleteRows(*it, 1);
        else view->DeleteColumns(*it, 1);
      }
      if (GetDocument() != nullptr) GetDocument()->StoredDataChanged(command, this);
      return true;
    }
    case cAddColumns:
    case cAddRows: {
      const bool rows = command == cAddRows;
      int32_t count = 1;
      if (AskCount(!rows, count) && count > 0)
        insert(rows, (rows ? rowTitles->GetNumberOfRows() : columnTitles->GetNumberOfColumns()) + 1, count);
      return true;
    }
    case cFitTableFigure: {
      const VPoint extent = GetTableExtent();
      const VRect before = fBounds;
      const VRect fitted{fBounds.top, fBounds.left, fBounds.top + extent.v, fBounds.left + extent.h};
      if (fitted != before) post([=, this] { SetBounds(fitted, true); }, [=, this] { SetBounds(before, true); });
      return true;
    }
    default:
      return TDataView::DoMenuCommand(command);
  }
}

TTableFigureCommand::TTableFigureCommand(CommandNumber number, TTableView* figure, std::function<void()> perform,
                                         std::function<void()> undo)
    : TCommand(number, figure->GetDocument() != nullptr ? static_cast<TEventHandler*>(figure->GetDocument()) : figure,
               true, true, figure->GetDocument()),
      fPerform(std::move(perform)),
      fUndo(std::move(undo)) {}

// ---- TTableSketcher ----------------------------------------------------------------------------

TTableSketcher::TTableSketcher(TTableView* prototype, MFigureContainer* parent, const VPoint& start,
                               int32_t magnification)
    : TShapeSketcher(prototype, parent, start, magnification) {
  TTableDataView* view = prototype->GetTableView();
  if (view == nullptr) RequireThrow();
  const VRect title = view->GetCellRect({0, 0}), cell = view->GetCellRect({1, 1});
  fTitleSize = VPoint{Clamp16(title.Height()), Clamp16(title.Width())};
  fCellSize = VPoint{std::max<int16_t>(1, Clamp16(cell.Height())), std::max<int16_t>(1, Clamp16(cell.Width()))};
  if (magnification != kMagnification100) {
    VRect scaled{0, 0, fTitleSize.v, fTitleSize.h};
    ScaleLongRect(magnification, true, scaled);
    fTitleSize = VPoint{scaled.Height(), scaled.Width()};
    VRect cells{0, 0, fCellSize.v, fCellSize.h};
    ScaleLongRect(magnification, true, cells);
    fCellSize = VPoint{std::max(1, cells.Height()), std::max(1, cells.Width())};
  }
}

void TTableSketcher::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool moved) {
  if (!moved || fCount.row <= 0 || fCount.column <= 0) return;
  const VRect r = Normalised(anchor, next);
  NewTable()->DrawSketchFeedback(r, fTitleSize, fCellSize, fCount);
  if (fCount.column > 3 || fCount.row > 3) {
    // Drawn in XOR, so that drawing it again erases it.
    const std::string text = std::to_string(fCount.column) + " columns, " + std::to_string(fCount.row) + " rows";
    CPenAndColorsSaver saver;
    TextFont(1);
    TextSize(9);
    TextMode(srcXor);
    MoveTo(Clamp16(r.right + 8), Clamp16(r.bottom));
    DrawString(text);
    TextMode(srcOr);
  }
}

TTracker* TTableSketcher::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) {
  const VRect r = Normalised(anchor, next);
  if (moved || phase == trackRelease) {
    fCount.row = (std::clamp(r.Height(), 0, 0x7FFF) - fTitleSize.v) / fCellSize.v;
    fCount.column = (std::clamp(r.Width(), 0, 0x7FFF) - fTitleSize.h) / fCellSize.h;
  }
  if (phase != trackRelease) return this;
  TTableView* table = NewTable();
  TableCell size = fCount;
  if (size.row <= 0 || size.column <= 0) {
    // Too small to hold a cell: the size is asked for.
    size = TableCell{1, 1};
    bool rowTitles = true, columnTitles = true;
    const bool asked = table->AskTableSize(size, rowTitles, columnTitles);
    table->SetTitlesShown(rowTitles, columnTitles, false);
    if (!asked) return nullptr;
  }
  table->GetTableView()->SetTableSize(TableCell{std::max(1, size.row), std::max(1, size.column)});
  table->SetSized(true);
  VRect bounds = r;
  if (table->GetMagnification() != kMagnification100) ScaleLongRect(table->GetMagnification(), false, bounds);
  const VPoint extent = table->GetTableExtent();
  table->SetBounds(VRect{bounds.top, bounds.left, bounds.top + extent.v, bounds.left + extent.h}, false);
  (void)previous;
  return this;
}

// ---- The floating entry --------------------------------------------------------------------------

TTableEntryBehavior* TTableCellEntryView::MakeEntryBehavior() { return new TTableCellEntryBehavior; }

void TTableCellEntryView::MoveToCell(TableCell cell) {
  TScroller* holder = GetScroller(true);
  if (cell.row < 0 || cell.column < 0) {
    if (holder != nullptr) holder->SetFrame(VRect{}, true);
    fFloatingCell = kNullTableCell;
    return;
  }
  TTableDataView* view = GetTableView();
  if (view == nullptr || holder == nullptr) return;
  CellTextStyle style;
  uint32_t extra = 0;
  int16_t justification = 0;
  view->GetCellTextStyle(cell, style, extra, justification);
  fTextStyle.font = style.font;
  fTextStyle.size = style.size;
  fTextStyle.face = Style(style.face & 0x7F);
  fTextStyle.justify = justification == kJustifyRight ? -1 : justification == kJustifyCenter ? 1 : 0;
  int16_t lineHeight = 0, ascent = 0;
  TTableGridView::MeasureStyle(style, lineHeight, ascent);
  TTablePane* pane = view->PaneOfCell(cell);
  if (pane == nullptr) RequireThrow();
  TScroller* paneScroller = pane->GetScroller(true);
  if (paneScroller == nullptr || view->DirectSubviewContaining(paneScroller) == nullptr) RequireThrow();
  if (holder->GetSuperView() != paneScroller && holder->GetSuperView() != nullptr)
    holder->GetSuperView()->RemoveSubView(holder);
  // The cell's text area in the pane scroller's coordinates for its subviews.
  const GridCell paneCell = pane->ToPaneCell(cell);
  VRect r = pane->GetCellRect(paneCell);
  r.top += pane->GetRowSpacing() / 2 - 1;
  r.left += pane->GetColumnSpacing() / 2 - 1;
  r.bottom -= pane->GetRowSpacing() / 2;
  r.right -= pane->GetColumnSpacing() / 2;
  OffsetVRect(r, pane->GetLocation().h, pane->GetLocation().v);
  const int16_t top = int16_t(std::max(0, view->GetCellAscent(cell) - ascent + 1));
  fInset = VPoint{top, 1};
  (void)lineHeight;
  if (holder->GetSuperView() != paneScroller) paneScroller->AddSubView(holder);
  holder->SetFrame(r, false);
  SetFrame(VRect{0, 0, r.Height(), std::max(r.Width(), GetFrame().Width())}, false);
  InvalidateLayout();
  holder->ForceRedraw();
  fFloatingCell = cell;
}

void TTableCellEntryBehavior::FollowEntry() {
  if (auto* field = dynamic_cast<TTableCellEntryView*>(fEntryView))
    if (!(field->GetFloatingCell() == fEntryCell)) field->MoveToCell(fEntryCell);
}

void TTableCellEntryBehavior::SetEntryView(TTableEntryView* view) {
  TTableEntryBehavior::SetEntryView(view);
  if (auto* field = dynamic_cast<TTableCellEntryView*>(fEntryView)) field->MoveToCell(fEntryCell);
}

bool TTableCellEntryBehavior::StoreEntry(bool redraw) {
  const bool stored = TTableEntryBehavior::StoreEntry(redraw);
  FollowEntry();
  return stored;
}

void TTableCellEntryBehavior::LoadEntry(bool redraw) {
  TTableEntryBehavior::LoadEntry(redraw);
  FollowEntry();
}

bool TTableCellEntryBehavior::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* field = dynamic_cast<TTableCellEntryView*>(fEntryView);
  if (field != nullptr) {
    if (eventNumber == kTableRowHeightsEvent || eventNumber == kTableColumnWidthsEvent ||
        eventNumber == kTableFigureActiveEvent)
      field->MoveToCell(fEntryCell);
    else if (eventNumber == kTableFigureInactiveEvent)
      field->MoveToCell(kNullTableCell);
  }
  return TTableEntryBehavior::DoEvent(eventNumber, source, event);
}

TTableCellEntryScroller::TTableCellEntryScroller() { SetSizeDeterminer(sizeVariable, sizeVariable); }

TEventHandler* TTableCellEntryScroller::Clone() {
  auto* copy = new TTableCellEntryScroller;
  copy->SetIdentifier(GetIdentifier());
  copy->SetFrame(GetFrame(), false);
  copy->Show(IsShown(), false);
  return copy;
}

TTableView* MakeTableFigurePrototype(TDocument* document) {
  TChildView* made = MakeFigureOfKind(kTableViewKind, document);
  if (made == nullptr) ThrowCException(memFullErr);
  auto* table = dynamic_cast<TTableView*>(made);
  if (table == nullptr) {
    delete made;
    RequireThrow();
  }
  return table;
}

void RegisterTableFigureClasses() {
  RegisterClass<TTableView>("TTableView", kTableFigureClassID);
  RegisterClass<TTableCellEntryView>("TTableCellEntryView");
  RegisterClass<TTableCellEntryScroller>("TTableCellEntryScroller");
}
