// Lists of named things (document references, custom colours, numeric formats, graphic frames,
// bookmarks) behind one interface, with ready-made operations to mirror them as the last items of
// a menu, to ask for a new unique name and to let the user pick items to remove.
//
// TemplateItemList<T> joins the interface with an array of whole T records; T starts with its name
// (`Str255 name`, at most 255 characters). TemplateMenuItemList<T> keeps the records sorted by name
// in the system's text order and mirrors them into a menu.
#pragma once

#include <cstdint>

#include "platform/core/Arrays.h"
#include "platform/core/TextUtils.h"
#include "platform/core/Types.h"

constexpr ResID kNameConflictAlert = 1001;    // 'ALRT' and 'STR ' (the text put as ^0)
constexpr ResID kItemNameDialogView = 1103;    // prompt 'text', name field 'name'
constexpr ResID kRemoveItemsDialogView = 1104; // prompt 'text', list view 'list'
constexpr ResID kShortTextsList = 1007;        // item 1: the name given to something new

// The menus lists mirror into, found by id: the window framework's menu table (Menus.h) unless
// another access is installed (tests). A menu id without a menu mirrors nothing. Item numbers are
// 1-based; texts are shown exactly as given (characters special to menu definitions included).
class MItemListMenuAccess {
 public:
  virtual ~MItemListMenuAccess();
  virtual bool HasMenu(int16_t menuID) = 0;
  virtual int16_t CountMenuItems(int16_t menuID) = 0;
  // Inserts an item with the text after item afterItem (0 puts it first).
  virtual void InsertMenuItemText(int16_t menuID, int16_t afterItem, const Str255& text) = 0;
  virtual void DeleteMenuItem(int16_t menuID, int16_t item) = 0;
};
void SetItemListMenuAccess(MItemListMenuAccess* access);  // not owned; null goes back to the framework's
MItemListMenuAccess* GetItemListMenuAccess();             // never null

// What shows a mirrored menu elsewhere (a tear-off palette) and adjusts when its items change.
class MMenuChangeListener {
 public:
  virtual ~MMenuChangeListener();
  virtual void MenuItemsChanged() = 0;
};

class TItemList {
 public:
  virtual ~TItemList();
  virtual int32_t GetCount() const = 0;
  virtual void DeleteItem(int32_t n) = 0;
  virtual Str255 GetItemName(int32_t n) const = 0;
  // 1-based index of the item with that name, 0 when none.
  virtual int32_t FindItem(const Str255& name) const = 0;

  // Alert 1001 with the text of 'STR ' 1001 as ^0; true when the user chose the first button.
  static bool AskNameConflict();
  // The name dialog (view 1103) with the title and prompt; an empty name is preset with the
  // short text for new things. True when confirmed (name = the field's text), false when cancelled.
  bool AskItemName(const Str255& prompt, Str255& name, const Str255& title);
  // Asks until the name is one no item has, or the user gives up (cancels, or declines the
  // conflict alert's first button).
  bool AskUniqueItemName(const Str255& prompt, Str255& name, const Str255& title);
  // The removal dialog (view 1104): unless cancelled, every selected row is deleted, the last first.
  void ChooseItemsToRemove(const Str255& prompt, const Str255& title);

  // Mirroring, where the list's items are the last GetCount() items of the menu.
  void InsertItemIntoMenu(int32_t n, int16_t menuID);  // the list already holds item n
  void DeleteItemFromMenu(int32_t n, int16_t menuID);  // the list still holds item n
  void AppendItemsToMenu(int16_t menuID);
  void RemoveItemsFromMenu(int16_t menuID);
};

// The name of a record of an item list: its `name` field, unless an overload for the record's type
// (declared beside the type) names it otherwise (records that refer to a named object).
template <class T>
Str255 ItemRecordName(const T& record) {
  return record.name;
}

// An item list over an array of whole records.
template <class T>
class TemplateItemList : public TItemList {
 public:
  int32_t GetCount() const override { return fItems.GetCount(); }
  Str255 GetItemName(int32_t n) const override { return ItemRecordName(fItems.At(n)); }
  const T& GetItem(int32_t n) const { return fItems.At(n); }
  T& GetItem(int32_t n) { return fItems.At(n); }

 protected:
  TemplateArray_AC<T> fItems;
};

// A sorted item list mirrored into a menu after the menu's fixed items.
template <class T>
class TemplateMenuItemList : public TemplateItemList<T> {
 public:
  // menuID 0 mirrors into no menu; the listener is not owned.
  explicit TemplateMenuItemList(int16_t menuID = 0, MMenuChangeListener* listener = nullptr)
      : fMenuID(menuID), fListener(listener) {
    MItemListMenuAccess* menus = GetItemListMenuAccess();
    if (menuID != 0 && menus->HasMenu(menuID)) fFixedItems = menus->CountMenuItems(menuID);
  }
  ~TemplateMenuItemList() override = default;

  void DeleteItem(int32_t n) override {
    if (fMenuID != 0) this->DeleteItemFromMenu(n, fMenuID);
    this->fItems.DeleteElementAt(n);
    Adjust();
  }
  int32_t FindItem(const Str255& name) const override {
    for (int32_t i = 1; i <= this->GetCount(); ++i)
      if (CompareText(ItemRecordName(this->fItems.At(i)), name) == 0) return i;
    return 0;
  }
  // Inserts a copy at its place in name order (in front of an equal name) and mirrors it.
  virtual int32_t AddItem(const T& record) {
    int32_t low = 1, high = this->GetCount() + 1;
    while (low < high) {
      int32_t middle = (low + high) / 2;
      if (CompareItemNames(this->fItems.At(middle), record) < 0)
        low = middle + 1;
      else
        high = middle;
    }
    this->fItems.InsertBefore(low, record);
    if (fMenuID != 0) this->InsertItemIntoMenu(low, fMenuID);
    Adjust();
    return low;
  }
  virtual int CompareItemNames(const T& a, const T& b) const {
    return CompareText(ItemRecordName(a), ItemRecordName(b));
  }
  using TItemList::AppendItemsToMenu;
  using TItemList::RemoveItemsFromMenu;
  virtual void RemoveItemsFromMenu() {
    if (fMenuID != 0) TItemList::RemoveItemsFromMenu(fMenuID);
  }
  virtual void AppendItemsToMenu() {
    if (fMenuID != 0) TItemList::AppendItemsToMenu(fMenuID);
  }

  int16_t GetMenuID() const { return fMenuID; }
  int16_t GetFixedItemCount() const { return fFixedItems; }
  void SetChangeListener(MMenuChangeListener* listener) { fListener = listener; }

 protected:
  // Empties the list without touching the menu.
  void DeleteAllItems() { this->fItems.DeleteAll(); }
  void AppendLoadedItem(const T& record) { this->fItems.Append(record); }

 private:
  void Adjust() {
    if (fListener != nullptr) fListener->MenuItemsChanged();
  }
  int16_t fMenuID;
  MMenuChangeListener* fListener;
  int16_t fFixedItems = 0;
};
