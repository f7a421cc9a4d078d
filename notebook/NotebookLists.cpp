/*
 * Keeps a notebook's bookmarks and appendixes and runs the dialogs that name, remove and return
 * them. The lists number their items from 1, which leaves 0 free to mean no item or no selected
 * row. Each dialog is filled first, then posed, and its answers are read only when it was not
 * cancelled. While the dialogs are up, two view classes keep their controls in step with the
 * replace box and the list's selection. ReplaceBoxApplies is the one rule for the return dialog's
 * box, shared by the view and by the code that reads the result.
 */
#include "notebook/NotebookLists.h"

#include <memory>

#include "app/DialogSession.h"
#include "app/ItemListView.h"
#include "notebook/ParentView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Window.h"
#include "platform/resources/Resources.h"
#include "ui/ChildView.h"

namespace {

constexpr int16_t kAddBookmarkPromptItem = 4;
constexpr int16_t kRemoveBookmarkPromptItem = 5;
constexpr int16_t kRemoveAppendixPromptItem = 27;
constexpr EventNumber kCheckBoxClicked = 4;

Str255 NotebookText(int16_t item) { return GetIndString(kNotebookStrings, item); }

}  // namespace

// ---- bookmarks ----

int32_t TBookmarkList::FindBookmarkOfChild(const TChildView* figure) const {
  for (int32_t n = 1; n <= GetCount(); ++n)
    if (GetItem(n).figure == figure) return n;
  return 0;
}

int32_t TBookmarkList::AddBookmark(const Str255& name, TChildView* figure) {
  return AddItem(BookmarkListElement{TruncatePString(name), figure});
}

void TBookmarkList::RemoveBookmarksOf(const TChildView* figure) {
  // Counting down keeps the rows still to be checked in place. If rows 2 and 3 both name the
  // figure, 3 goes and then 2; counting up, deleting row 2 would move the other bookmark into its
  // place and the loop would pass it by.
  for (int32_t n = GetCount(); n >= 1; --n)
    if (GetItem(n).figure == figure) RemoveBookmark(n);
}

bool TBookmarkList::AskBookmarkName(Str255& name) {
  return AskItemName(NotebookText(kAddBookmarkPromptItem), name, "Add Bookmark");
}

void TBookmarkList::ChooseBookmarksToRemove() {
  ChooseItemsToRemove(NotebookText(kRemoveBookmarkPromptItem), "Remove Bookmark");
}

// ---- appendixes ----

void TAppendixList::DeleteItem(int32_t n) {
  TChildView* figure = GetFigure(n);
  if (figure == nullptr) RequireThrow();
  // The figure's own window goes after the figure, which leaves it first.
  TWindow* window = (figure->GetFlags() & kFigureOpenInOwnWindow) != 0 ? figure->GetWindow() : nullptr;
  if (window != nullptr) figure->CloseOwnWindow();
  TChildItemList::DeleteItem(n);
  if (window != nullptr) window->Close();
}

int32_t TAppendixList::AddAppendix(const Str255& name, TChildView* figure) { return InsertNamed(name, figure); }

bool TAppendixList::AskAppendixName(Str255& name, bool& replace, Str255& aliasName) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kMoveToAppendixesDialog);
  if (dialog == nullptr) return false;
  dialog->SetText('name', name);
  dialog->SetText('edit', name);
  // An empty reference name falls back to the appendix's name, and to a stock string if that is
  // empty too. This happens before the dialog is posed, so aliasName can come back changed even
  // after a cancel, while name and replace do not.
  if (aliasName.empty()) aliasName = name;
  if (aliasName.empty()) aliasName = GetIndString(kShortTextsList, 1);
  dialog->SetText('text', aliasName);
  // The reference's name is only asked for while the replace box is on.
  const bool on = dialog->IsOn('repl');
  dialog->SetDimmed('stat', !on);
  dialog->SetDimmed('text', !on);
  if (dialog->Pose() == kCancelButtonID) return false;
  name = TruncatePString(dialog->GetText('edit'));
  replace = dialog->IsOn('repl');
  aliasName = TruncatePString(dialog->GetText('text'));
  return true;
}

void TAppendixList::ChooseAppendixesToRemove() {
  ChooseItemsToRemove(NotebookText(kRemoveAppendixPromptItem), "Remove Appendix");
}

bool TAppendixList::ChooseAppendixToReturn(int32_t& row, bool withAlias, bool& replace) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kReturnAppendixDialog);
  if (dialog == nullptr) return false;
  dialog->ShowItemList('list', this);
  if (row != 0) dialog->SelectRows('list', {row});
  dialog->SetOn('repl', replace);
  // Without a reference the preselected row is 0, which no selected row can match, so the replace
  // box never applies. With a reference to row 3 it applies for row 3 alone.
  const int32_t preselected = withAlias ? row : 0;
  if (auto* content = dynamic_cast<TReturnAppendixDialogView*>(dialog->FindView('dlog'))) {
    // SetUp reads the list's selection and the box, so both have to be set before it. When 'dlog'
    // is not of this class, the box is set once below and does not follow later selections.
    content->SetUp(this, preselected);
  } else {
    const bool applies = ReplaceBoxApplies(row, preselected);
    if (!applies) dialog->SetOn('repl', false);
    dialog->SetDimmed('repl', !applies);
  }
  if (dialog->Pose() == kCancelButtonID) return false;
  const std::vector<int32_t> rows = dialog->GetSelectedRows('list');
  row = rows.empty() ? 0 : rows.front();
  // The rule is checked again against the final row, since a box left on must not count for
  // another appendix.
  replace = dialog->IsOn('repl') && ReplaceBoxApplies(row, preselected);
  // Without a selection row is 0, which is reported like a cancel; row and replace have been
  // overwritten by then.
  return row >= 1 && row <= GetCount();
}

bool ReplaceBoxApplies(int32_t selectedRow, int32_t preselectedRow) {
  return selectedRow > 0 && selectedRow == preselectedRow;
}

// ---- dialog views ----

void TMoveToAppendixesDialogView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kCheckBoxClicked) {
    auto* replace = RequireCast<TCheckBox>(FindSubView('repl'));
    TView* label = FindSubView('stat');
    TView* aliasName = FindSubView('text');
    if (replace == nullptr || label == nullptr || aliasName == nullptr) RequireThrow();
    const bool on = replace->IsOn();
    // The window takes over as target before the name field is disabled, so that typing does not
    // stay directed at a disabled field.
    if (!on && aliasName->IsTarget())
      if (TWindow* window = GetWindow()) window->SetTarget(window);
    label->SetEnabled(on, true);
    aliasName->SetEnabled(on, true);
    if (on)
      if (TWindow* window = GetWindow()) window->SetTarget(aliasName);
  }
  TView::HandleEvent(eventNumber, source, event);
}

void TReturnAppendixDialogView::SetUp(TAppendixList* list, int32_t preselectedRow) {
  fList = list;
  fPreselectedRow = preselectedRow;
  UpdateReplaceBox();
}

void TReturnAppendixDialogView::UpdateReplaceBox() {
  TView* window = GetWindow();
  auto* box = RequireCast<TCheckBox>(window != nullptr ? window->FindSubView('repl') : nullptr);
  auto* list = RequireCast<TItemListView>(window->FindSubView('list'));
  if (box == nullptr || list == nullptr) RequireThrow();
  const std::vector<int32_t> rows = list->GetSelectedItems();
  const bool applies = ReplaceBoxApplies(rows.empty() ? 0 : rows.front(), fPreselectedRow);
  // The box is switched off as well as disabled. Going from the preselected row 3 to row 5 and
  // back enables it again but leaves it off.
  if (!applies && box->IsOn()) box->SetOn(false, true);
  if (box->IsEnabled() != applies) box->SetEnabled(applies, true);
}

void TReturnAppendixDialogView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kItemListSelectionChanged) UpdateReplaceBox();
  TView::HandleEvent(eventNumber, source, event);
}

void RegisterNotebookListClasses() {
  RegisterClass<TMoveToAppendixesDialogView>("TMoveToAppendixesDialogView");
  RegisterClass<TReturnAppendixDialogView>("TReturnAppendixDialogView");
}
