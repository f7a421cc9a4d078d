// The list view that shows the items of any item list (ItemList.h), one row per item.
//
// A double click while a row is selected sends kOpenItemEvent (open the item) up the handler
// chain without touching the selection; every change of the selection the user makes sends
// kItemListSelectionChanged. Dialogs that contain the view react to these events.
#pragma once

#include <string>

#include "platform/framework/GridViews.h"

class TItemList;

enum : EventNumber {
  kOpenItemEvent = 34,
  kItemListSelectionChanged = 1004,
};
// A list view shows fewer items than this.
constexpr int32_t kItemListViewRowLimit = 32767;

class TItemListView : public TTextListView {
 public:
  TItemListView();
  TItemList* GetItemList() const { return fItemList; }
  // Shows the list (none shows no rows): rows are added or removed at the end until there is one
  // for each item. A list of kItemListViewRowLimit items or more is refused (require_throw).
  virtual void SetItemList(TItemList* list);
  // Item n's name; empty without a list.
  std::string GetItemText(int32_t item) const override;

  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  // The framework's notice of the change, then kItemListSelectionChanged.
  void SelectionChangedByUser(TToolboxEvent* event) override;
  // A view of the same shape showing the same list, outside any window.
  TEventHandler* Clone() override;

 protected:
  // Copies what a copy of the view keeps: place, size rules, identifier, rows and columns,
  // text style and the list's settings.
  void CopyListShape(const TItemListView& from);

  TItemList* fItemList = nullptr;
};

// Registers TItemListView by name for view resources.
void RegisterItemListViewClasses();
