#include "app/ItemList.h"

#include "app/DialogSession.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

MItemListMenuAccess* gMenuAccess = nullptr;

}  // namespace

MItemListMenuAccess::~MItemListMenuAccess() = default;
MMenuChangeListener::~MMenuChangeListener() = default;
TItemList::~TItemList() = default;

void SetItemListMenuAccess(MItemListMenuAccess* access) { gMenuAccess = access; }
MItemListMenuAccess* GetItemListMenuAccess() { return gMenuAccess; }

bool TItemList::AskNameConflict() {
  ParamText(GetStringResource(kNameConflictAlert));
  return Alert(kNameConflictAlert) == 1;
}

bool TItemList::AskItemName(const Str255& prompt, Str255& name, const Str255& title) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kItemNameDialogView);
  if (dialog == nullptr) return false;
  dialog->SetTitle(title);
  dialog->SetText('text', prompt);
  if (name.empty()) name = GetIndString(kShortTextsList, 1);
  dialog->SetText('name', name);
  if (dialog->Pose() == kCancelButtonID) return false;
  name = TruncatePString(dialog->GetText('name'));
  return true;
}

bool TItemList::AskUniqueItemName(const Str255& prompt, Str255& name, const Str255& title) {
  while (AskItemName(prompt, name, title)) {
    if (FindItem(name) == 0) return true;
    if (!AskNameConflict()) return false;
  }
  return false;
}

void TItemList::ChooseItemsToRemove(const Str255& prompt, const Str255& title) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kRemoveItemsDialogView);
  if (dialog == nullptr) return;
  dialog->SetTitle(title);
  dialog->SetText('text', prompt);
  dialog->ShowItemList('list', this);
  if (dialog->Pose() == kCancelButtonID) return;
  std::vector<int32_t> rows = dialog->GetSelectedRows('list');
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (*row >= 1 && *row <= GetCount()) DeleteItem(*row);
}

void TItemList::InsertItemIntoMenu(int32_t n, int16_t menuID) {
  if (gMenuAccess == nullptr || !gMenuAccess->HasMenu(menuID)) return;
  int32_t after = gMenuAccess->CountMenuItems(menuID) + n - GetCount();
  if (after < 0) return;
  gMenuAccess->InsertMenuItemText(menuID, int16_t(after), GetItemName(n));
}

void TItemList::DeleteItemFromMenu(int32_t n, int16_t menuID) {
  if (gMenuAccess == nullptr || !gMenuAccess->HasMenu(menuID)) return;
  int32_t count = gMenuAccess->CountMenuItems(menuID);
  int32_t item = n + count - GetCount();
  if (item >= 1 && item <= count) gMenuAccess->DeleteMenuItem(menuID, int16_t(item));
}

void TItemList::AppendItemsToMenu(int16_t menuID) {
  if (gMenuAccess == nullptr || !gMenuAccess->HasMenu(menuID)) return;
  for (int32_t i = 1; i <= GetCount(); ++i)
    gMenuAccess->InsertMenuItemText(menuID, gMenuAccess->CountMenuItems(menuID), GetItemName(i));
}

void TItemList::RemoveItemsFromMenu(int16_t menuID) {
  if (gMenuAccess == nullptr || !gMenuAccess->HasMenu(menuID)) return;
  for (int32_t i = 0; i < GetCount(); ++i) {
    int16_t count = gMenuAccess->CountMenuItems(menuID);
    if (count < 1) break;
    gMenuAccess->DeleteMenuItem(menuID, count);
  }
}
