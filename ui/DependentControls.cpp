/*
 * Links controls through change notices: a radio button or check box that is on enables its
 * dependents, one that is off disables them, and group views relay the notices to their subviews.
 * Notices can pass down several levels, and a disabled radio or check box disables what depends on
 * it whatever its own state. Lists take part by announcing whether they have a selection, and the
 * pointer list also announces the selected object. Typed characters go through a shared type-ahead
 * that picks a row. Rows count from 1, and 0 stands for no row.
 */
#include "ui/DependentControls.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/core/TextUtils.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/RequiredTextFields.h"

namespace {

void SwitchView(TView& view, bool enable) { view.SetEnabled(enable, true); }

// Makes each direct subview a dependent of the group, in subview order.
void AdoptSubviews(TView& group) {
  for (TView* sub : group.GetSubViews()) group.AddDependent(sub);
}

// Typed characters closer together than this make one type-ahead text.
constexpr uint32_t kTypeAheadTicks = 60;

// Clears bit 0x20 of each byte, so 'a' (0x61) becomes 'A' (0x41). Digits and punctuation change
// too ('5', 0x35, becomes 0x15), so the result serves only for comparing with other folded text,
// not for display.
std::string FoldedForTypeAhead(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) c = char(uint8_t(c) & ~0x20u);
  return folded;
}

}  // namespace

// ---- TDependentRadio ----

void TDependentRadio::AnnounceState(void* changeData) {
  Changed(IsOn() ? kChangeEnable : kChangeDisable, changeData);
}

// Being enabled does not by itself enable the dependents: they get an enable only if this radio is
// on. A disable goes down unconditionally, and any other change is relayed untouched.
void TDependentRadio::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  if (change == kChangeEnable) {
    SwitchView(*this, true);
    AnnounceState(changeData);
  } else if (change == kChangeDisable) {
    SwitchView(*this, false);
    Changed(kChangeDisable, changeData);
  } else {
    Changed(change, changeData);
  }
}

void TDependentRadio::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  TRadio::HandleEvent(eventNumber, source, event);
  // The base class goes first, so the state announced is the one after the event. This happens for
  // every event that passes through, not only for hits.
  AnnounceState(source);
  // Turning this radio on turned its siblings off: their options stop applying too.
  if (eventNumber == mRadioHit && source == this && fSuperView != nullptr)
    for (TView* v : fSuperView->GetSubViews())
      if (auto* sibling = dynamic_cast<TDependentRadio*>(v); sibling != nullptr && sibling != this)
        sibling->AnnounceState(nullptr);
}

void TDependentRadio::DoActivate(bool active) {
  TRadio::DoActivate(active);
  AnnounceState(nullptr);
}

// ---- TDependentCheck ----

void TDependentCheck::Announce(void* changeData) {
  // A check box that is on but disabled counts as off for its dependents.
  Changed(IsOn() && IsEnabled() ? kChangeEnable : kChangeDisable, changeData);
}

void TDependentCheck::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  if (change == kChangeEnable) {
    SwitchView(*this, true);
    // The box has just been enabled, so only its on state decides what the dependents get.
    Changed(IsOn() ? kChangeEnable : kChangeDisable, changeData);
  } else if (change == kChangeDisable) {
    SwitchView(*this, false);
    Changed(kChangeDisable, changeData);
  } else {
    Changed(change, changeData);
  }
}

void TDependentCheck::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  TCheckBox::HandleEvent(eventNumber, source, event);
  Announce(source);
}

// For state set by code rather than by a click: the dependents are told at once, with null change
// data where a click passes the event's source.
void TDependentCheck::SetStateAndAnnounce(int16_t state, bool redraw) {
  SetValue(state, redraw);
  Announce(nullptr);
}

// ---- TDependentStat, TDependentButton, TDependentPopup ----

void TDependentStat::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  // Changes other than enable and disable stop here, unlike in the radio and the check box, which
  // relay them.
  if (change != kChangeEnable && change != kChangeDisable) return;
  DimState(change == kChangeDisable, true);
  Changed(change, changeData);
}

void TDependentButton::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  (void)changeData;
  // End of the chain: a button switches itself and tells no dependents.
  if (change == kChangeEnable || change == kChangeDisable) SwitchView(*this, change == kChangeEnable);
}

void TDependentPopup::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  if (change != kChangeEnable && change != kChangeDisable) return;
  SwitchView(*this, change == kChangeEnable);
  Changed(change, changeData);
}

// ---- TDependentNum ----

void TDependentNum::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  (void)changeData;
  if (change == kChangeEnable) {
    SwitchView(*this, true);
  } else if (change == kChangeDisable) {
    // The field's editing ends before it is dimmed, so that what was typed is kept.
    if (TWindow* window = GetWindow(); window != nullptr && window->GetTarget() == this) ResignTarget();
    SwitchView(*this, false);
  }
}

// An empty field gets its own code before the number check, so the base class validates only
// fields that hold text.
int32_t TDependentNum::Validate() { return GetText().empty() ? kEmptyField : TNumberText::Validate(); }

void TDependentNum::ReportValidationError(int32_t code) { ReportRefusedWholeNumber(*this, code); }

void TDependentNum::DoResignTarget() {
  TNumberText::DoResignTarget();
  // Sent after the base class has ended the editing, so dependents react to a finished entry.
  Changed(kNumberEditingEnded, nullptr);
}

// ---- TDependentView, TDependentRadioCluster ----

void TDependentView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  // The group itself stays as it is and only relays, which lets a notice reach controls nested in
  // several groups.
  Changed(change, changeData);
}

void TDependentView::DidCreateFromResource() {
  TView::DidCreateFromResource();
  AdoptSubviews(*this);
}

void TDependentRadioCluster::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  // The cluster dims itself for enable and disable, but relays every change, these two included.
  if (change == kChangeEnable || change == kChangeDisable) DimState(change == kChangeDisable, true);
  Changed(change, changeData);
}

void TDependentRadioCluster::DidCreateFromResource() {
  TCluster::DidCreateFromResource();
  AdoptSubviews(*this);
}

// ---- TDependentListView ----

TDependentListView::TDependentListView() { fWantsTarget = true; }

void TDependentListView::DidCreateFromResource() {
  TTextGridView::DidCreateFromResource();
  fDoubleClickEvent = kDefaultDoubleClickEvent;
  // A list created without columns gets one as wide as the view, and at least 1 wide, so that it
  // has cells to show.
  if (fColumnWidths.empty()) fColumnWidths.assign(1, std::max(1, fSize.h));
  GeometryChanged();
}

void TDependentListView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kListViewTakeList) return ListChanged(changeData);
  TTextGridView::DoUpdate(change, changedObject, changeData);
}

void TDependentListView::SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) {
  const TGridViewDesignator before = fSelection;
  TTextGridView::SetSelection(cells, extend, highlight);
  // Selecting what is already selected announces nothing; dependents hear only of real changes.
  if (before.Rects() != fSelection.Rects()) SelectionChanged();
}

void TDependentListView::SelectionChanged() {
  Changed(fSelection.IsEmpty() ? kChangeDisable : kChangeEnable, this);
}

int32_t TDependentListView::GetNewRowHeight() {
  CPortSaver saver(GetDefaultPort());
  // The style must be applied before the font is measured. With ascent 9, descent 2 and leading 1,
  // the row height is 9 + 2 + 1 + 2 = 14.
  fTextStyle.Apply();
  FontInfo info;
  GetFontInfo(&info);
  return info.ascent + info.descent + info.leading + 2;
}

void TDependentListView::InvalidateRow(int32_t row) {
  if (row < 1 || row > GetNumberOfRows()) return;
  for (int32_t column = 1; column <= GetNumberOfColumns(); ++column) InvalidateCell(GridCell{row, column});
}

void TDependentListView::InvalidateColumn(int32_t column) {
  if (column < 1 || column > GetNumberOfColumns()) return;
  for (int32_t row = 1; row <= GetNumberOfRows(); ++row) InvalidateCell(GridCell{row, column});
}

int32_t TDependentListView::GetSelectedRow() const {
  int32_t highest = 0;
  // The bottom of a selection rectangle is exclusive: one covering rows 3 to 5 has bottom 6 and
  // gives 5. With several rows selected the highest number wins; with none the result stays 0.
  for (const GridCellRect& r : fSelection.Rects()) highest = std::max(highest, r.bottom - 1);
  return highest;
}

void TDependentListView::SelectRow(int32_t row) {
  // Row 0, the answer of a failed lookup, clears the selection, as does a row past the end.
  if (row == 0 || row > GetNumberOfRows()) return DeselectAll(true);
  SelectCell(GridCell{row, std::max(1, GetLabelColumn())}, false, true);
}

bool TDependentListView::DoKeyEvent(TToolboxEvent* event) {
  // An empty list collects no typed text; its keys go to the base class, as do those the
  // type-ahead refuses.
  const std::string* typed = GetNumberOfRows() > 0 && event != nullptr ? fTypeAhead.Take(*event) : nullptr;
  if (typed == nullptr) return TTextGridView::DoKeyEvent(event);
  SelectByTypedText(*typed);
  SelectionChangedByUser(event);
  return true;
}

void TDependentListView::SelectByTypedText(const std::string& typed) {
  const int32_t row = CTypeAhead::RowForText(*this, GetLabelColumn(), typed);
  if (row == 0) return;
  SelectRow(row);
  RevealCell(GridCell{row, std::max(1, GetLabelColumn())});
}

// ---- Type-ahead ----

const std::string* CTypeAhead::Take(const TToolboxEvent& event) {
  const uint8_t ch = event.fCharacter;
  // Control characters, delete and command-key combinations are refused, leaving the collected
  // text and its time as they were.
  if (ch < 0x20 || ch == 0x7F || event.IsCommandKeyPressed()) return nullptr;
  const uint32_t now = TickCount();
  // The unsigned difference stays right when the tick count wraps around. A gap of exactly 60
  // ticks still continues the text; 61 starts a new one.
  if (now - fLastTypedTick > kTypeAheadTicks) fTyped.clear();
  fLastTypedTick = now;
  fTyped += char(ch);
  return &fTyped;
}

// Finds the first row whose text, cut to the typed length, is not below the typed text, or else
// the last row. This suits rows in ascending order: with Alpha, Beta, Delta, typing "c" gives row
// 3, since "D" is the first not below "C", and "z" also gives row 3. Only an empty list gives 0.
int32_t CTypeAhead::RowForText(const TTextGridView& list, int32_t column, const std::string& typed) {
  const int32_t rows = list.GetNumberOfRows();
  if (rows == 0) return 0;
  const std::string key = FoldedForTypeAhead(typed);
  int32_t row = 1;
  while (true) {
    std::string text = FoldedForTypeAhead(list.GetText(GridCell{row, column}));
    if (text.size() > key.size()) text.resize(key.size());
    if (CompareText(text, key) >= 0 || row == rows) break;
    ++row;
  }
  return row;
}

// Brings the same type-ahead to a text grid that owns this behavior, always searching column 1.
// The row needs no check for 0, because text is taken only when the list has rows.
bool TKeySelectionBehavior::DoKeyEvent(TToolboxEvent* event) {
  auto* list = dynamic_cast<TTextGridView*>(GetOwner());
  const std::string* typed =
      list != nullptr && event != nullptr && list->GetNumberOfRows() > 0 ? fTypeAhead.Take(*event) : nullptr;
  if (typed == nullptr) return TBehavior::DoKeyEvent(event);
  constexpr int32_t column = 1;
  const int32_t row = CTypeAhead::RowForText(*list, column, *typed);
  list->SelectCell(GridCell{row, column}, false, true);
  list->RevealCell(GridCell{row, column});
  list->SelectionChangedByUser(event);
  return true;
}

// ---- VoidListView ----

void VoidListView::SetList(const std::vector<void*>& list) {
  fList = list;
  const int32_t wanted = int32_t(fList.size());
  // With an unchanged count the rows and the selection stay as they are, and nothing is redrawn or
  // announced here.
  if (GetNumberOfRows() == wanted) return;
  // Deselecting comes before rows are added or removed, so the selection never refers to rows that
  // are going away.
  DeselectAll(true);
  if (GetNumberOfColumns() == 0) fColumnWidths.assign(1, std::max(1, fSize.h));
  GeometryChanged();
  // Rows are added or removed at the top, which is enough because a row finds its object by
  // position. Going from 5 objects to 3 deletes 2 rows at row 1.
  if (GetNumberOfRows() > wanted)
    DelRowAt(1, GetNumberOfRows() - wanted);
  else
    InsRowBefore(1, wanted - GetNumberOfRows(), GetNewRowHeight());
  // In a scroller the list is as tall as its rows, so that every row can be reached and clicked.
  if (GetScroller(true) != nullptr) AdjustFrame();
  ForceRedraw();
}

void* VoidListView::GetSelectedObject() const {
  const int32_t row = GetSelectedRow();
  // The upper bound matters while a list is being replaced: the new pointers may already be fewer
  // than the rows, and a selected row 5 of a 3-object list gives null.
  return row >= 1 && row <= int32_t(fList.size()) ? fList[size_t(row - 1)] : nullptr;
}

// A pointer listed twice gives its first row; null or an unlisted pointer gives 0.
int32_t VoidListView::RowOf(const void* object) const {
  if (object == nullptr) return 0;
  auto it = std::find(fList.begin(), fList.end(), object);
  return it == fList.end() ? 0 : int32_t(it - fList.begin()) + 1;
}

void VoidListView::ObjectChanged(void* object) {
  const int32_t row = RowOf(object);
  if (row == 0) return;
  InvalidateRow(row);
  // The row is redrawn in any case, but dependents are told only when the changed object is the
  // selected one.
  if (object == GetSelectedObject()) Changed(kSelectedObjectChanged, object);
}

// An object not in the list clears the selection, since its row is 0.
void VoidListView::SelectObject(void* object) { SelectRow(RowOf(object)); }

void VoidListView::ListChanged(void* list) {
  // The untyped pointer must point to a vector of void pointers, as nothing here can check it.
  // Null leaves the list as it is.
  if (list != nullptr) SetList(*static_cast<std::vector<void*>*>(list));
}

void VoidListView::SelectionChanged() {
  // Two notices go out in this order: enable or disable with the list as data, then the selected
  // object, null when nothing is selected.
  TDependentListView::SelectionChanged();
  Changed(kSelectionAnnounced, GetSelectedObject());
}

void RegisterDependentControlClasses() {
  RegisterClass<TDependentListView>("TDependentListView");
  RegisterClass<TDependentView>("TDependentView");
  RegisterClass<TDependentStat>("TDependentStat");
  RegisterClass<TDependentRadio>("TDependentRadio");
  RegisterClass<TDependentCheck>("TDependentCheck");
  RegisterClass<TDependentNum>("TDependentNum");
  RegisterClass<TDependentButton>("TDependentButton");
  RegisterClass<TDependentRadioCluster>("TDependentRadioCluster");
  RegisterClass<TDependentPopup>("TDependentPopup");
}
