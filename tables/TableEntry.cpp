/*
 * Lets the user type into one cell of a table at a time, through a text field tied to that cell.
 * The behaviour holds the entry cell: LoadEntry fills the field from the table, StoreEntry writes
 * it back, and a move to another cell goes ahead only if the table accepts the text. Keys reach
 * the field directly or through the behaviour, and each run of typing becomes a command that can
 * put the former text back. Field and typing commands point at each other, so each side tells the
 * other when it goes away. A shared adorner frames the entry cell in the panes.
 */
#include "tables/TableEntry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/core/Exceptions.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/core/Streams.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tables/TableDataView.h"
#include "tables/TablePanes.h"
#include "ui/ColorState.h"
#include "ui/DocumentView.h"
#include "ui/FormatString.h"

namespace {

// Row 0 and column 0 are title cells and count as real; only negative numbers mean no cell.
bool IsNull(TableCell cell) { return cell.row < 0 || cell.column < 0; }

// Whether a refused text is a number too large to hold (rather than a text with a wrong second
// character: the table's answer 1 stands for both).
bool IsOverflowingNumber(const Str255& text) {
  // Commas are dropped before parsing, so "1,000" is read as 1000.
  std::string plain;
  for (char c : text)
    if (c != ',') plain.push_back(c);
  if (plain.empty()) return false;
  // strtod sets errno on a range error but does not clear it, so an older error would otherwise be
  // taken for an overflow.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(plain.c_str(), &end);
  while (end != nullptr && *end == ' ') ++end;
  // The whole text must be a number, trailing spaces aside. "1e999" overflows and answers true,
  // "12x" stops at the x and answers false, and 1e-999, which comes out as 0, is kept out by the
  // last test.
  return end != nullptr && *end == '\0' && (std::isinf(value) || errno == ERANGE) && value != 0;
}

}  // namespace

// ---- TTableEntryView ----------------------------------------------------------------------------

TTableEntryView::TTableEntryView() {
  // One line of at most 255 characters, the length to which the entry texts are cut.
  fMultiLine = false;
  fMaxChars = 255;
  fWantsTarget = true;
}

// Only layout and style are copied. The text and the list of typing commands stay behind, since
// those commands point at the field they were made for.
TTableEntryView::TTableEntryView(const TTableEntryView& other) : TTEView() {
  SetFrame(other.GetFrame(), false);
  SetSizeDeterminer(other.GetSizeDeterminer(hSel), other.GetSizeDeterminer(vSel));
  SetIdentifier(other.GetIdentifier());
  Show(other.IsShown(), false);
  fMultiLine = false;
  fMaxChars = 255;
  fWantsTarget = other.fWantsTarget;
  fTextStyle = other.fTextStyle;
  fInset = other.fInset;
}

void TTableEntryView::ReadViewFields(const CViewFields& fields) {
  TTEView::ReadViewFields(fields);
  // Set again after the base has read its fields, so that a resource cannot turn the entry into a
  // field of several lines or another length.
  fMultiLine = false;
  fMaxChars = 255;
}

void TTableEntryView::DidCreateFromResource() { TTEView::DidCreateFromResource(); }

Str255 TTableEntryView::GetEntryText() const { return fText.substr(0, 255); }

// The whole text ends up selected, so the next key typed into the field replaces it. Text set here
// does not pass through NoteTyping: it makes no typing command and does not mark the entry as
// edited.
void TTableEntryView::SetEntryText(const Str255& text, bool redraw) {
  SetText(text.substr(0, 255), redraw);
  SelectAll(redraw);
}

TTableEntryBehavior* TTableEntryView::MakeEntryBehavior() { return new TTableEntryBehavior; }

// Climbs the enclosing views until one has the table's identifier; a field outside a table gets
// null, and NoteTyping then does nothing.
TTableDataView* TTableEntryView::FindTableView() const {
  for (TView* v = GetSuperView(); v != nullptr; v = v->GetSuperView())
    if (v->GetIdentifier() == kTableViewID) return RequireCast<TTableDataView>(v);
  return nullptr;
}

bool TTableEntryView::DoKeyEvent(TToolboxEvent* event) {
  const uint8_t ch = event->fCharacter;
  // Tab, Return, Enter and the arrows go up to the entry behaviour, which moves the entry.
  if (!event->IsCommandKeyPressed() && ch < 0x20 && ch != kBackspaceCharCode) return false;
  // Text and selection are taken before the base handles the key, since the typing command needs
  // them as they were. A key that leaves the text unchanged makes no command.
  const std::string before = fText;
  const size_t start = fSelStart, end = fSelEnd;
  const bool handled = TTEView::DoKeyEvent(event);
  if (fText != before) NoteTyping(before, start, end, ch == kBackspaceCharCode);
  return handled;
}

// Marks the entry as edited and gathers keys into one undo step. The running typing command is
// extended while the entry stays on its cell and it is still the application's last command;
// otherwise a new one starts from the text before this key. Typing "12" can thus be one step,
// while a key typed after some other command begins another.
void TTableEntryView::NoteTyping(const std::string& before, size_t selStart, size_t selEnd, bool) {
  TTableDataView* view = FindTableView();
  TTableEntryBehavior* behavior = view != nullptr ? view->GetEntryBehavior() : nullptr;
  if (behavior == nullptr) return;
  behavior->NoteEdited();
  TApplication* application = TApplication::Get();
  const bool extends = fTyping != nullptr && fTyping->GetCell() == behavior->GetEntryCell() &&
                       (application == nullptr || application->GetLastCommand() == fTyping);
  if (!extends) {
    fTyping = new TTableTypingCommand(this, view, before, selStart, selEnd);
    PostCommand(fTyping);
  }
  // Tested again because the command can end through TypingCommandEnded, which clears the pointer.
  // The field's full text is handed over, not just the new key.
  if (fTyping != nullptr) fTyping->AddTypedText(fText);
}

// Null ends whichever command is running. A command that is no longer the current one changes
// nothing here, so an old one that ends late does not cut off a newer one.
void TTableEntryView::TypingCommandEnded(TTableTypingCommand* command) {
  if (command == nullptr || command == fTyping) fTyping = nullptr;
}

void TTableEntryView::TypingCommandGone(TTableTypingCommand* command) {
  TypingCommandEnded(command);
  std::erase(fCommands, command);
}

TTableEntryView::~TTableEntryView() {
  // Commands can outlive the field, and their destructor and Restore call back into it, so each is
  // told that it has gone.
  for (TTableTypingCommand* command : fCommands) command->FieldGone();
}

bool TTableEntryView::HandleMenuCommand(CommandNumber command) {
  MFormatMenus* menus = GetFormatMenus();
  if (menus != nullptr && menus->IsFormatCommand(command)) {
    // The field shows its text in the font, face, size and colour chosen; the selected cells
    // take the format as well (the command goes on to the table view).
    TFormatString format;
    if (menus->ApplyCommand(command, format, GetWindow())) {
      bool hasValue = false;
      int16_t number = 0;
      // Only the attributes the format carries a value for are changed; the others keep the
      // field's present style.
      if (GetFormatShort(format, kFormatFont, number, hasValue) && hasValue) fTextStyle.font = number;
      if (GetFormatShort(format, kFormatSize, number, hasValue) && hasValue && number > 0) fTextStyle.size = number;
      TextFaceRecord face;
      // hasValue still holds the answer for the size and must be cleared before it is used for the
      // face.
      hasValue = false;
      if (GetFormatTextFace(face, format, hasValue) && hasValue) fTextStyle.face = Style(face.set & 0x7F);
      InvalidateLayout();
      ForceRedraw();
      DispatchEvent(kTableLayoutEvent, this, nullptr);
      return fNextHandler != nullptr ? fNextHandler->HandleMenuCommand(command) : true;
    }
    // ApplyCommand answered false, so no format goes on to the cells, but the command still counts
    // as handled.
    DispatchEvent(kTableLayoutEvent, this, nullptr);
    return true;
  }
  return TTEView::HandleMenuCommand(command);
}

bool TTableEntryView::DoMenuCommand(CommandNumber command) {
  // The edit commands act on the field's text while it has a selection (Paste: a text of one
  // cell); otherwise they go on to the table view and act on cells.
  const bool selected = fSelEnd > fSelStart;
  switch (command) {
    case cCut:
    case cCopy:
    case cClear:
      // False sends the command on to the table view, where it acts on cells.
      if (!selected) return false;
      if (command != cClear) PutClipboardText(GetSelectedText());
      if (command != cCopy) {
        // ReplaceSelection changes both text and selection, so the typing command's starting point
        // is kept first. Cut and Clear can then be undone like typing.
        const std::string before = fText;
        const size_t start = fSelStart, end = fSelEnd;
        ReplaceSelection({});
        NoteTyping(before, start, end, false);
      }
      return true;
    case cPaste: {
      const std::string text = GetClipboardText();
      // A tab or line end means more than one cell, which is left to the table view.
      if (text.find_first_of("\t\r\n") != std::string::npos) return false;
      const std::string before = fText;
      const size_t start = fSelStart, end = fSelEnd;
      ReplaceSelection(text);
      if (fText != before) NoteTyping(before, start, end, false);
      return true;
    }
    case cSelectAll:
      SelectAll(true);
      return true;
    default:
      return false;
  }
}

// Follows the tests of DoMenuCommand, so that the field enables only what it would itself carry
// out. Paste also needs a clipboard text that is not empty.
void TTableEntryView::EnableMenuCommands() {
  if (fSelEnd > fSelStart) {
    Enable(cCut, true);
    Enable(cCopy, true);
    Enable(cClear, true);
  }
  if (GetClipboardText().find_first_of("\t\r\n") == std::string::npos && !GetClipboardText().empty())
    Enable(cPaste, true);
  Enable(cSelectAll, true);
  TTEView::EnableMenuCommands();
}

void TTableEntryView::DoBecomeTarget() {
  TTEView::DoBecomeTarget();
  DispatchEvent(kEntryGainedTargetEvent, this, nullptr);
}

// ---- TTableEntryContainer -----------------------------------------------------------------------

TEventHandler* TTableEntryContainer::Clone() {
  // Only the container's own frame, sizing, identifier and visibility are copied here; its
  // subviews are not touched.
  auto* copy = new TTableEntryContainer;
  copy->SetFrame(GetFrame(), false);
  copy->SetSizeDeterminer(GetSizeDeterminer(hSel), GetSizeDeterminer(vSel));
  copy->SetIdentifier(GetIdentifier());
  copy->Show(IsShown(), false);
  return copy;
}

// Fits the container around its subviews, along the axes marked as variable only. Subviews that
// end at 80 and 120 give a width of 121. Without subviews the size stays as it is.
void TTableEntryContainer::FitToSubviews() {
  if (fSubViews.empty()) return;
  VRect bounds = fSubViews.front()->GetFrame();
  for (TView* sub : fSubViews) bounds = UnionVRect(bounds, sub->GetFrame());
  VPoint size = fSize;
  if (GetSizeDeterminer(hSel) == sizeVariable) size.h = bounds.right + 1;
  if (GetSizeDeterminer(vSel) == sizeVariable) size.v = bounds.bottom + 1;
  // Resizing only on a real difference ends the round in which a resize moves a subview and
  // ChildFrameChanged calls back here.
  if (!(size == fSize)) Resize(size, true);
}

void TTableEntryContainer::ChildFrameChanged(TView*, const VRect&) { FitToSubviews(); }

void TTableEntryContainer::DidCreateFromResource() {
  TView::DidCreateFromResource();
  // The first fit is made here, since later ones come only when a subview's frame changes.
  FitToSubviews();
}

// ---- TTableEntryBehavior ------------------------------------------------------------------------

TTableEntryBehavior::TTableEntryBehavior() : TBehavior(kTableEntryBehaviorID) {}

TTableEntryBehavior::~TTableEntryBehavior() = default;

// The copy is a fresh behaviour: neither the field nor the entry cell is carried over.
TEventHandler* TTableEntryBehavior::Clone() { return new TTableEntryBehavior; }

TTableDataView* TTableEntryBehavior::GetTableView() const { return dynamic_cast<TTableDataView*>(GetOwner()); }

// The adorner leaves the old table's panes before the base call and joins the new ones after it,
// because GetTableView follows the owner. The same owner may be passed again: the adorner is taken
// off and put back, and the search by identifier prevents a second one on a pane.
void TTableEntryBehavior::SetOwner(TEventHandler* owner) {
  // The shared adorner frames the entry cell in whichever pane shows it.
  TTableCellAdorner* adorner = GetCellAdorner();
  auto panesOf = [](TTableDataView* view) {
    std::vector<TView*> panes;
    if (view != nullptr)
      for (TView* pane : {static_cast<TView*>(view->GetCellsPane()), static_cast<TView*>(view->GetRowsPane()),
                          static_cast<TView*>(view->GetColumnsPane())})
        if (pane != nullptr) panes.push_back(pane);
    return panes;
  };
  if (adorner != nullptr)
    for (TView* pane : panesOf(GetTableView())) pane->RemoveAdorner(adorner, true);
  TBehavior::SetOwner(owner);
  if (adorner != nullptr)
    for (TView* pane : panesOf(GetTableView()))
      if (pane->FindAdorner(adorner->GetIdentifier()) == nullptr) pane->AddAdorner(adorner, 127, true);
}

// A null field is accepted; LoadEntry then returns at once.
void TTableEntryBehavior::SetEntryView(TTableEntryView* view) {
  fEntryView = view;
  // The panes exist by now: the adorner joins them.
  SetOwner(GetOwner());
  LoadEntry(true);
}

TTableCellAdorner* TTableEntryBehavior::GetCellAdorner() { return TTableCellAdorner::Shared(); }

// Keeps the entry on a cell that is both selected and editable. The answer is false even when the
// entry has moved, so the event is not claimed.
bool TTableEntryBehavior::DoEvent(EventNumber eventNumber, TEventHandler*, TEvent*) {
  if (eventNumber != kTableChangedEvent && eventNumber != kTableSelectionChangedEvent) return false;
  TTableDataView* view = GetTableView();
  if (view == nullptr) return false;
  view->MarkSelectionStale();
  if (!view->IsCellSelected(fEntryCell) || !view->IsCellEditable(fEntryCell)) {
    // FindEntryCell overwrites this value, possibly with the null cell; the move then leaves the
    // field blank and disabled.
    TableCell cell = fEntryCell;
    if (FindEntryCell(cell)) MoveEntryTo(cell, true);
  } else if (eventNumber == kTableChangedEvent && !fEdited) {
    // The table changed under an entry the user has not touched: it shows the cell's new text.
    LoadEntry(true);
  }
  return false;
}

bool TTableEntryBehavior::DoKeyEvent(TToolboxEvent* event) {
  if (event->IsCommandKeyPressed()) return false;
  const uint8_t ch = event->fCharacter;
  switch (ch) {
    case kEnterCharCode:
      // Enter stores the text and leaves the entry where it is, unlike Tab and Return.
      StoreEntry(true);
      return true;
    case kTabCharCode:
    case kReturnCharCode:
    case kLeftArrowCharCode:
    case kRightArrowCharCode:
    case kUpArrowCharCode:
    case kDownArrowCharCode:
      MoveByKey(ch, event->IsShiftKeyPressed());
      return true;
    case kEscapeCharCode:
      // Escape takes back what was typed into the cell, which keeps its value; with nothing
      // typed it goes on to the window (its Cancel).
      if (!fEdited || IsNull(fEntryCell)) return false;
      LoadEntry(true);
      return true;
    default:
      break;
  }
  // A character typed while the table view has the keys starts the entry: the field becomes the
  // target and gets the same event. Control characters other than Backspace are left out, because
  // the field would hand them back.
  if (fEntryView != nullptr && fEntryView->IsEnabled() && !IsNull(fEntryCell) &&
      (ch >= 0x20 || ch == kBackspaceCharCode)) {
    if (!fEntryView->IsTarget()) fEntryView->BecomeTarget();
    return fEntryView->HandleKeyEvent(event);
  }
  return false;
}

// Stores the entry, moves it, then brings the selection along. The entry goes first so that a
// selection event finds it already on a selected cell and DoEvent leaves it there.
void TTableEntryBehavior::MoveByKey(uint8_t key, bool shift) {
  TTableDataView* view = GetTableView();
  if (view == nullptr) return;
  TableCell cell = fEntryCell;
  NextEntryCell(key, shift, cell);
  // With nowhere to go, the key still stores what was typed.
  if (IsNull(cell)) {
    StoreEntry(true);
    return;
  }
  // False means the text was refused or the cell is the same; in both cases the selection stays.
  if (!MoveEntryTo(cell, true)) return;
  if (TWindow* window = view->GetWindow()) window->UpdateNow();
  const bool arrow = key != kTabCharCode && key != kReturnCharCode;
  // Inside a selection of several cells the selection is kept while the entry walks through it.
  // Shift is passed on for arrows only, since with Tab and Return it means going backwards.
  if (!view->IsCellSelected(cell)) view->SelectCell(cell, arrow && shift, true, true);
}

// Writes the field's text into the entry cell. With no cell, table or field there is nothing to
// refuse, so the answer is true and a move may go on. On refusal the text stays in the field, the
// entry cell is selected again and the user is told why.
bool TTableEntryBehavior::StoreEntry(bool redraw) {
  TTableDataView* view = GetTableView();
  if (IsNull(fEntryCell) || view == nullptr || fEntryView == nullptr) return true;
  const Str255 text = fEntryView->GetEntryText();
  const int8_t result = view->SetCellText(fEntryCell, text, redraw);
  fLastRefusal = result;
  if (result == kCellTextStored) {
    // The entry stays on its cell, so that what is typed next is stored there too.
    fEdited = false;
    // The table view takes the keys back; DoKeyEvent passes the next character on to the field.
    if (view->IsEnabled() && !view->IsTarget() && view->GetWindow() != nullptr) view->BecomeTarget();
    return true;
  }
  view->SelectCell(fEntryCell, true, true, true);
  ReportRefusal(result);
  return false;
}

void TTableEntryBehavior::ReportRefusal(int8_t result) {
  const Str255 text = fEntryView->GetEntryText();
  if (result == 1 && IsOverflowingNumber(text)) {
    ParamText(GetIndString(kTableEntryStrings, kNumberTooLargeItem));
    StopAlert(kTableMessageAlert);
    return;
  }
  // A wrong character: a beep, and the character selected so that the user sees which one.
  SysBeep(15);
  // The table's answer is used as a position counted from 0: for "12a4" and answer 2 the "a" is
  // selected. Answers of 0 or less select the first character, those beyond the end the last one,
  // and an empty text gets an empty selection.
  const size_t at = result <= 0 ? 0 : std::min<size_t>(size_t(result), text.empty() ? 0 : text.size() - 1);
  if (fEntryView->GetWindow() != nullptr && !fEntryView->IsTarget()) fEntryView->BecomeTarget();
  fEntryView->SetSelection(at, std::min(at + 1, text.size()), true);
}

// Shows the entry cell's text in the field and starts afresh: the entry counts as untouched, and
// the running typing command is closed so that the next key begins a new undo step. Whatever the
// field held is lost, so MoveEntryTo calls StoreEntry first.
void TTableEntryBehavior::LoadEntry(bool redraw) {
  if (fEntryView == nullptr) return;
  fEdited = false;
  fEntryView->TypingCommandEnded(nullptr);
  // With no entry cell the field is blank and disabled, and DoKeyEvent then sends it no
  // characters.
  if (IsNull(fEntryCell)) {
    fEntryView->SetEntryText({}, redraw);
    fEntryView->SetEnabled(false, redraw);
    return;
  }
  TTableDataView* view = GetTableView();
  if (view == nullptr) return;
  fEntryView->SetEnabled(true, redraw);
  const Str255 text = view->GetCellText(fEntryCell);
  view->RevealCell(fEntryCell, redraw);
  fEntryView->SetEntryText(text, redraw);
  if (view->IsEnabled() && !view->IsTarget() && view->GetWindow() != nullptr) view->BecomeTarget();
}

// Moves the entry but keeps the field's text and stores it in the new cell, where MoveEntryTo
// would store it in the old cell and load the new one. A typing command uses this to put its text
// back after the entry has gone elsewhere. For the present cell it does nothing; the caller then
// uses StoreEntry.
void TTableEntryBehavior::StoreEntryAt(TableCell cell, bool redraw) {
  if (cell == fEntryCell) return;
  TTableDataView* view = GetTableView();
  TTableCellAdorner* adorner = GetCellAdorner();
  if (adorner != nullptr && view != nullptr) adorner->InvalidateCell(view, fEntryCell);
  fEntryCell = cell;
  if (adorner != nullptr && view != nullptr) adorner->InvalidateCell(view, fEntryCell);
  StoreEntry(redraw);
}

// Storing comes before anything changes, so a refused text keeps the entry where it is.
bool TTableEntryBehavior::MoveEntryTo(TableCell cell, bool redraw) {
  if (cell == fEntryCell || !StoreEntry(redraw)) return false;
  TTableDataView* view = GetTableView();
  TTableCellAdorner* adorner = GetCellAdorner();
  // The adorner draws at fEntryCell, so the cell is invalidated on both sides of the change: once
  // to remove the old frame, once to show the new one.
  if (adorner != nullptr && view != nullptr) adorner->InvalidateCell(view, fEntryCell);
  fEntryCell = cell;
  if (adorner != nullptr && view != nullptr) adorner->InvalidateCell(view, fEntryCell);
  LoadEntry(redraw);
  return true;
}

// Looks for the first editable cell of the selection, or the null cell if there is none. The
// answer is whether that differs from the present entry cell, not whether a cell was found.
bool TTableEntryBehavior::FindEntryCell(TableCell& cell) {
  TTableDataView* view = GetTableView();
  cell = kNullTableCell;
  if (view == nullptr) return !IsNull(fEntryCell);
  const TGridViewDesignator& selection = view->GetSelection();
  const TableRange range = view->GetTableRange();
  // Without a selection only the first cell of the table's range is tried.
  if (selection.IsEmpty()) {
    const TableCell start{range.top, range.left};
    if (!range.IsEmpty() && view->IsCellEditable(start)) cell = start;
    return !(cell == fEntryCell);
  }
  const GridCellRect b = selection.Bounds();
  // The selected cells of the bounds, row by row, from the top-left one, wrapping once.
  const int64_t count = b.CellCount();
  for (int64_t i = 0; i < count; ++i) {
    // The counter runs through the bounds as one line: with 3 columns from column 2 on, i = 4 is
    // the second row, column 3. Cells in the gaps of the selection are passed over by the test
    // below.
    const TableCell c{b.top + int32_t(i / (b.right - b.left)), b.left + int32_t(i % (b.right - b.left))};
    if (selection.Contains(c.row, c.column) && view->IsCellEditable(c)) {
      cell = c;
      break;
    }
  }
  return !(cell == fEntryCell);
}

// Replaces the cell by the one the key leads to, or by the null cell when there is none. Tab and
// Return go round within a region; the arrows stop at the edge of the table.
void TTableEntryBehavior::NextEntryCell(uint8_t key, bool shift, TableCell& cell) {
  TTableDataView* view = GetTableView();
  if (IsNull(cell) || view == nullptr) {
    cell = kNullTableCell;
    return;
  }
  const TableRange range = view->GetTableRange();
  const TGridViewDesignator& selection = view->GetSelection();
  const TableCell start = cell;
  if (key == kTabCharCode || key == kReturnCharCode) {
    GridCellRect region;
    bool onlySelected = false;
    // Several selected cells confine the walk to themselves. Otherwise it stays among cells of the
    // same kind: column titles in row 0, row titles in column 0, or the body from {1, 1}. The
    // corner {0, 0} leads nowhere.
    if (selection.CellCount() > 1) {
      region = selection.Bounds();
      onlySelected = true;
    } else if (cell.row == 0 && cell.column >= 1) {
      region = GridCellRect{0, 1, 1, range.right};
    } else if (cell.column == 0 && cell.row >= 1) {
      region = GridCellRect{1, 0, range.bottom, 1};
    } else if (cell.row >= 1 && cell.column >= 1) {
      region = GridCellRect{1, 1, range.bottom, range.right};
    } else {
      cell = kNullTableCell;
      return;
    }
    if (region.IsEmpty()) {
      cell = kNullTableCell;
      return;
    }
    const int32_t step = shift ? -1 : 1;
    auto advance = [&](TableCell& c) {
      // Tab goes along the row, Return down the column; past the end of a line to the next.
      int32_t& major = key == kTabCharCode ? c.row : c.column;
      int32_t& minor = key == kTabCharCode ? c.column : c.row;
      const int32_t minorFirst = key == kTabCharCode ? region.left : region.top;
      const int32_t minorEnd = key == kTabCharCode ? region.right : region.bottom;
      const int32_t majorFirst = key == kTabCharCode ? region.top : region.left;
      const int32_t majorEnd = key == kTabCharCode ? region.bottom : region.right;
      // In a body of 3 rows and 4 columns, Tab goes from {1, 4} to {2, 1} and from {3, 4} back to
      // {1, 1}; with Shift it goes from {1, 1} to {3, 4}.
      minor += step;
      if (minor >= minorEnd || minor < minorFirst) {
        minor = step > 0 ? minorFirst : minorEnd - 1;
        major += step;
        if (major >= majorEnd || major < majorFirst) major = step > 0 ? majorFirst : majorEnd - 1;
      }
    };
    auto acceptable = [&](TableCell c) {
      return view->IsCellEditable(c) && (!onlySelected || selection.Contains(c.row, c.column));
    };
    // The limit ends the walk even when the start lies outside the region and so is never met
    // again.
    const int64_t limit = region.CellCount() + 1;
    for (int64_t i = 0; i < limit; ++i) {
      advance(cell);
      if (acceptable(cell) || cell == start) break;
    }
    // After a full round the walk is back at the start, which is returned if it is acceptable;
    // MoveEntryTo then treats it as no move.
    if (!acceptable(cell)) cell = kNullTableCell;
    return;
  }
  int32_t dv = 0, dh = 0;
  switch (key) {
    case kLeftArrowCharCode: dh = -1; break;
    case kRightArrowCharCode: dh = 1; break;
    case kUpArrowCharCode: dv = -1; break;
    case kDownArrowCharCode: dv = 1; break;
    default:
      cell = kNullTableCell;
      return;
  }
  // Steps over cells that cannot be edited. At the edge the clamp gives the same cell again, which
  // ends the loop.
  for (;;) {
    TableCell next{cell.row + dv, cell.column + dh};
    next.row = std::clamp(next.row, range.top, range.bottom - 1);
    next.column = std::clamp(next.column, range.left, range.right - 1);
    // The corner is never reached: from the titles the steps stop at the first row or column.
    if (start.row == 0) next.column = std::max(next.column, 1);
    if (start.column == 0) next.row = std::max(next.row, 1);
    if (next.row == 0 && next.column == 0) break;
    if (next == cell) break;
    cell = next;
    if (view->IsCellEditable(cell)) break;
  }
  // Whatever cell the walk ended on is kept if it can be edited, the start included; otherwise the
  // result is the null cell, and MoveByKey just stores.
  if (!view->IsCellEditable(cell) || cell == start) cell = view->IsCellEditable(cell) ? cell : kNullTableCell;
}

// ---- TTableCellAdorner --------------------------------------------------------------------------

TTableCellAdorner* TTableCellAdorner::Shared() {
  // One adorner serves every table, so it keeps no table of its own: Draw finds the table and its
  // entry from the pane it is given.
  static TTableCellAdorner* shared = new TTableCellAdorner(kTableCellAdornerID);
  return shared;
}

void TTableCellAdorner::Draw(TView* view, const VRect& area) {
  auto* pane = dynamic_cast<TTablePane*>(view);
  TTableDataView* table = pane != nullptr ? pane->GetTableView() : nullptr;
  TTableEntryBehavior* entry = table != nullptr ? table->GetEntryBehavior() : nullptr;
  if (entry == nullptr || entry->GetCellAdorner() != this) return;
  const TableCell cell = entry->GetEntryCell();
  // The adorner sits on up to three panes, and only the one that holds the entry cell draws the
  // frame.
  if (IsNull(cell) || table->PaneOfCell(cell) != pane) return;
  FrameCell(table, area, cell);
  TTableData* data = table->GetTableData();
  // In a symmetric table {2, 5} and {5, 2} belong together, so both are framed. A cell on the
  // diagonal is its own mirror and has been framed already.
  if (cell.row >= 1 && cell.column >= 1 && data != nullptr && data->IsSymmetric() && cell.row != cell.column)
    FrameCell(table, area, TableCell{cell.column, cell.row});
}

void TTableCellAdorner::FrameCell(TTableDataView* view, const VRect& area, TableCell cell) {
  TTablePane* pane = view != nullptr ? view->PaneOfCell(cell) : nullptr;
  if (pane == nullptr || IsNull(cell)) return;
  const GridCell paneCell = pane->ToPaneCell(cell);
  // An entry cell can lie beyond the pane's last row or column, as after the table has shrunk; no
  // frame is drawn then.
  if (paneCell.row > pane->GetNumberOfRows() || paneCell.column > pane->GetNumberOfColumns()) return;
  VRect r = pane->GetCellRect(paneCell);
  // The frame lies inside the cell, with one more unit taken off at the right and bottom: a cell
  // from 0 to 60 is framed from 1 to 58.
  InsetVRect(r, 1, 1);
  r.right -= 1;
  r.bottom -= 1;
  VRect visible;
  if (!SectVRect(r, area, visible) && !(r.Width() > 0 && r.Height() > 0)) return;
  CPenAndColorsSaver saver;
  PenNormal();
  Rect qd = pane->ViewToQDRect(r);
  FrameRect(&qd);
}

// Covers the same cells as Draw, the mirrored one included, or an old frame would stay on screen
// there. A null cell is ignored, so callers can pass the entry cell unchecked.
void TTableCellAdorner::InvalidateCell(TTableDataView* view, TableCell cell) {
  if (view == nullptr || IsNull(cell)) return;
  auto invalidate = [&](TableCell c) {
    TTablePane* pane = view->PaneOfCell(c);
    if (pane == nullptr) return;
    const GridCell paneCell = pane->ToPaneCell(c);
    if (paneCell.row <= pane->GetNumberOfRows() && paneCell.column <= pane->GetNumberOfColumns())
      pane->InvalidateCell(paneCell);
  };
  invalidate(cell);
  TTableData* data = view->GetTableData();
  if (cell.row >= 1 && cell.column >= 1 && data != nullptr && data->IsSymmetric())
    invalidate(TableCell{cell.column, cell.row});
}

// ---- TTableTypingCommand ------------------------------------------------------------------------

TTableTypingCommand::TTableTypingCommand(TTableEntryView* field, TTableDataView* view, const Str255& before,
                                         size_t selStart, size_t selEnd)
    : TCommand(cTyping, view, true, true, view != nullptr ? view->GetDocument() : nullptr),
      fField(field),
      fView(view),
      fBefore(before),
      fAfter(before),
      fSelStart(selStart),
      fSelEnd(selEnd) {
  // Selection and cell are kept now because the entry may stand elsewhere by the time of Undo.
  if (fView != nullptr) {
    CMemoryStream_AC stream;
    fView->WriteSelection(stream);
    fSavedSelection = stream.BytesAsString();
    if (TTableEntryBehavior* entry = fView->GetEntryBehavior()) fCell = entry->GetEntryCell();
  }
  if (fField != nullptr) fField->TypingCommandMade(this);
}

TTableTypingCommand::~TTableTypingCommand() {
  if (fField == nullptr) return;
  // A command that was never done takes its keys out of the field again, unless it was undone or
  // its keys have already gone. This comes before TypingCommandGone, because TakeKeysBack looks
  // this command up in the field's list.
  if (!IsDone() && !fUndone && !fWithdrawn) TakeKeysBack();
  fField->TypingCommandGone(this);
}

void TTableTypingCommand::TakeKeysBack() {
  // The command goes never done: its step was refused (the disk would not take the change), which
  // the alert tells as the document being as it was. Its keys leave the field, and so do those of
  // the typing commands made after it that wait to be performed (keys typed within one event),
  // which are withdrawn: their keys were typed on top of these. Keys typed since into another cell
  // or after a later command was done are the field's own and stay.
  TTableEntryBehavior* entry = fView != nullptr ? fView->GetEntryBehavior() : nullptr;
  // The field must still show the cell these keys were typed into; otherwise its text belongs to
  // another entry.
  if (entry == nullptr || entry->GetEntryView() != fField || entry->GetEntryCell() != fCell) return;
  std::vector<TTableTypingCommand*> waiting;
  const std::vector<TTableTypingCommand*>& made = fField->GetTypingCommands();
  auto it = std::find(made.begin(), made.end(), this);
  if (it != made.end())
    for (++it; it != made.end() && !(*it)->IsDone() && !(*it)->fUndone && (*it)->fCell == fCell; ++it)
      waiting.push_back(*it);
  // The field should hold what the last waiting command left. If "5" became "51" by this command
  // and "512" by the next, a field with "512" goes back to "5" and the later command is withdrawn;
  // any other text means something else has changed it, and it stays.
  const Str255& typed = waiting.empty() ? fAfter : waiting.back()->fAfter;
  if (fField->GetEntryText() != typed) return;
  // The mark makes their Perform fail and keeps their destructors from taking the same keys back
  // twice.
  for (TTableTypingCommand* command : waiting) command->fWithdrawn = true;
  fField->SetEntryText(fBefore, true);
  fField->SetSelection(fSelStart, fSelEnd, true);
}

// There is nothing to carry out: the keys are already in the field, and the cell gets its text
// from StoreEntry.
void TTableTypingCommand::Perform() {
  // Its keys went out of the field with those of a refused typing command before it.
  if (fWithdrawn) FailSilently();
}

void TTableTypingCommand::AddTypedText(const Str255& after) { fAfter = after; }

// Keys typed after this start a new command.
void TTableTypingCommand::Commit() {
  if (fField != nullptr) fField->TypingCommandEnded(this);
}

void TTableTypingCommand::EndExtending() {
  if (fField != nullptr) fField->TypingCommandEnded(this);
}

// Puts the given text back into the cell it was typed in, for both Undo and Redo. The selection
// comes first, because its change can move the entry and reload the field, which would overwrite
// the text. Ending the typing command makes later keys a step of their own.
void TTableTypingCommand::Restore(const Str255& text) {
  if (fView == nullptr || fField == nullptr) return;
  CMemoryStream_AC stream(fSavedSelection);
  fView->ReadSelection(stream, true);
  fField->SetEntryText(text, true);
  fField->TypingCommandEnded(this);
  if (TTableEntryBehavior* entry = fView->GetEntryBehavior()) {
    // If the entry is still elsewhere, StoreEntryAt brings it to this command's cell together with
    // the text.
    if (entry->GetEntryCell() == fCell) entry->StoreEntry(true);
    else entry->StoreEntryAt(fCell, true);
  }
}

void TTableTypingCommand::Undo() {
  // Not cleared by Redo: from now on the destructor leaves the field's text alone, and
  // TakeKeysBack of an earlier command stops before this one.
  fUndone = true;
  Restore(fBefore);
}

void TTableTypingCommand::Redo() { Restore(fAfter); }

// The behaviour is not registered here; MakeEntryBehavior creates it directly.
void RegisterTableEntryClasses() {
  RegisterClass<TTableEntryView>("TTableEntryView");
  RegisterClass<TTableEntryContainer>("TTableEntryContainer");
  RegisterClass<TTableCellAdorner>("TTableCellAdorner");
}
