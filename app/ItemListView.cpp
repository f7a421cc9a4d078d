/*
 * Draws its rows from an item list without keeping any text of its own: the grid asks GetItemText
 * for a row and the name is fetched from the list at that moment. SetItemList takes the row count
 * once, so a list that has grown or shrunk must be set again to get matching rows. What the user
 * does leaves as events, through DispatchEvent.
 */
#include "app/ItemListView.h"

#include "app/ItemList.h"
#include "app/ViewShape.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

TItemListView::TItemListView() { fDoubleClickEvent = kOpenItemEvent; }

void TItemListView::SetItemList(TItemList* list) {
  int32_t count = list != nullptr ? list->GetCount() : 0;
  // Checked before any field changes, so a refused list leaves the former one showing. 32766 items
  // pass, 32767 do not.
  Require(count < kItemListViewRowLimit);
  fItemList = list;
  SetItemCount(count, true);
}

std::string TItemListView::GetItemText(int32_t item) const {
  // The list may have shrunk since its rows were counted; such a row gives empty text.
  if (fItemList == nullptr || item < 1 || item > fItemList->GetCount()) return {};
  return fItemList->GetItemName(item);
}

bool TItemListView::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) {
  // Returning before the inherited handling leaves the selection as it is. With nothing selected,
  // a double click is handled like any other click.
  if (event != nullptr && event->fClickCount >= 2 && !fSelection.IsEmpty()) {
    DispatchEvent(kOpenItemEvent, this, event);
    return true;
  }
  return TTextListView::DoMouseCommand(where, event, hysteresis);
}

void TItemListView::SelectionChangedByUser(TToolboxEvent* event) {
  TTextListView::SelectionChangedByUser(event);
  DispatchEvent(kItemListSelectionChanged, this, event);
}

void TItemListView::CopyListShape(const TItemListView& from) {
  CopyViewShape(from, *this);
  fRowHeights = from.fRowHeights;
  fColumnWidths = from.fColumnWidths;
  GeometryChanged();
  fSelection = from.fSelection;
  fItems = from.fItems;
  fTextStyle = from.fTextStyle;
  fTextInset = from.fTextInset;
  fSingleSelection = from.fSingleSelection;
  fDoubleClickEvent = from.fDoubleClickEvent;
  fDismisses = from.fDismisses;
  // The copy points at the same list, not at a list of its own.
  fItemList = from.fItemList;
}

TEventHandler* TItemListView::Clone() {
  auto* copy = new TItemListView;
  copy->CopyListShape(*this);
  return copy;
}

void RegisterItemListViewClasses() { RegisterClass<TItemListView>("TItemListView"); }
