/*
 * Asks the user for item names and for items to remove, and keeps a run of menu items in step with
 * a list. The list's items are taken to be the last GetCount() items of the menu, so other items
 * may stand above them. The menu methods work from the list's present count: InsertItemIntoMenu
 * belongs after the item has joined the list, DeleteItemFromMenu before it leaves. Changes go
 * through the access object from GetItemListMenuAccess.
 */
#include "app/ItemList.h"

#include "app/DialogSession.h"
#include "platform/framework/Menus.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

MItemListMenuAccess* gMenuAccess = nullptr;

// The menus of the window framework's menu table, loaded from their resources on first use. Menu
// texts are taken as they are, so names with characters special to menu definitions show as
// typed. The menu bar is told of each change.
class CFrameworkMenuAccess : public MItemListMenuAccess {
 public:
  bool HasMenu(int16_t menuID) override { return GetMenuById(menuID) != nullptr; }
  int16_t CountMenuItems(int16_t menuID) override {
    TMenu* menu = GetMenuById(menuID);
    return menu != nullptr ? menu->CountItems() : 0;
  }
  void InsertMenuItemText(int16_t menuID, int16_t afterItem, const Str255& text) override {
    if (TMenu* menu = GetMenuById(menuID)) {
      menu->InsertItem(afterItem, text);
      Changed();
    }
  }
  void DeleteMenuItem(int16_t menuID, int16_t item) override {
    TMenu* menu = GetMenuById(menuID);
    if (menu == nullptr || item < 1 || item > menu->CountItems()) return;
    menu->DeleteItem(item);
    Changed();
  }

 private:
  static void Changed() {
    MarkMenusNeedSetup();
    MenuBarChanged();
  }
};

}  // namespace

MItemListMenuAccess::~MItemListMenuAccess() = default;
MMenuChangeListener::~MMenuChangeListener() = default;
TItemList::~TItemList() = default;

// The pointer is kept without ownership, so the object must live as long as it is installed. Null
// brings back the framework's menus.
void SetItemListMenuAccess(MItemListMenuAccess* access) { gMenuAccess = access; }
MItemListMenuAccess* GetItemListMenuAccess() {
  static CFrameworkMenuAccess frameworkMenus;
  return gMenuAccess != nullptr ? gMenuAccess : &frameworkMenus;
}

bool TItemList::AskNameConflict() {
  // ParamText must come before Alert, which shows the text set here.
  ParamText(GetStringResource(kNameConflictAlert));
  return Alert(kNameConflictAlert) == 1;
}

bool TItemList::AskItemName(const Str255& prompt, Str255& name, const Str255& title) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kItemNameDialogView);
  if (dialog == nullptr) return false;
  dialog->SetTitle(title);
  dialog->SetText('text', prompt);
  // An empty name is replaced before the dialog is posed, so after a cancel the caller's name
  // holds this default.
  if (name.empty()) name = GetIndString(kShortTextsList, 1);
  dialog->SetText('name', name);
  if (dialog->Pose() == kCancelButtonID) return false;
  name = TruncatePString(dialog->GetText('name'));
  return true;
}

// Each new round offers the name just refused, since name carries it over. True means FindItem did
// not find the name in the list.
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
  // Goes from the last row to the first, which relies on ascending rows: with 2 and 5 chosen,
  // deleting 2 first would move row 5 to 4.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (*row >= 1 && *row <= GetCount()) DeleteItem(*row);
}

namespace {

// The menu access when the menu exists, else null.
MItemListMenuAccess* MenusWith(int16_t menuID) {
  MItemListMenuAccess* menus = GetItemListMenuAccess();
  // A menu ID of 0 stands for no menu; the callers then do nothing.
  return menuID != 0 && menus->HasMenu(menuID) ? menus : nullptr;
}

}  // namespace

void TItemList::InsertItemIntoMenu(int32_t n, int16_t menuID) {
  MItemListMenuAccess* menus = MenusWith(menuID);
  if (menus == nullptr) return;
  // With 5 menu items and a list grown to 3, new item 2 goes after 5 + 2 - 3 = 4. A negative
  // result means the menu is too short.
  int32_t after = menus->CountMenuItems(menuID) + n - GetCount();
  if (after < 0) return;
  menus->InsertMenuItemText(menuID, int16_t(after), GetItemName(n));
}

void TItemList::DeleteItemFromMenu(int32_t n, int16_t menuID) {
  MItemListMenuAccess* menus = MenusWith(menuID);
  if (menus == nullptr) return;
  int32_t count = menus->CountMenuItems(menuID);
  // With 6 menu items and 3 in the list, item 2 is menu item 2 + 6 - 3 = 5.
  int32_t item = n + count - GetCount();
  if (item >= 1 && item <= count) menus->DeleteMenuItem(menuID, int16_t(item));
}

void TItemList::AppendItemsToMenu(int16_t menuID) {
  MItemListMenuAccess* menus = MenusWith(menuID);
  if (menus == nullptr) return;
  for (int32_t i = 1; i <= GetCount(); ++i)
    menus->InsertMenuItemText(menuID, menus->CountMenuItems(menuID), GetItemName(i));
}

// Deletes from the bottom as many items as the list has now, so it must run before the list itself
// changes.
void TItemList::RemoveItemsFromMenu(int16_t menuID) {
  MItemListMenuAccess* menus = MenusWith(menuID);
  if (menus == nullptr) return;
  for (int32_t i = 0; i < GetCount(); ++i) {
    int16_t count = menus->CountMenuItems(menuID);
    if (count < 1) break;
    menus->DeleteMenuItem(menuID, count);
  }
}
