/*
 * Keeps figures as the items of a list mirrored in a menu, and decides what becomes of a figure
 * when its item goes. Removal by figure finds the item by identity and goes through the virtual
 * DeleteItem, so a derived list's own rule applies. Storing and loading pass through the same
 * items, while the prototype list overrides adding and deleting to leave the menu alone.
 */
#include "notebook/ChildItemLists.h"

#include <memory>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "ui/ChildView.h"

Str255 ItemRecordName(const ChildItemListElement& element) {
  if (element.figure == nullptr || element.figure->GetInfo() == nullptr) return {};
  return element.figure->GetInfo()->GetName();
}

TChildItemList::TChildItemList(int16_t menuID, FigureOwnership ownership)
    : TemplateMenuItemList<ChildItemListElement>(menuID), fOwnership(ownership) {}

TChildItemList::~TChildItemList() = default;

void TChildItemList::DeleteItem(int32_t n) {
  // The figure is fetched before its item goes, as n then no longer refers to it, and deleted last
  // because the item's name is read through it.
  TChildView* figure = GetFigure(n);
  TemplateMenuItemList<ChildItemListElement>::DeleteItem(n);
  if (OwnsFigures()) delete figure;
}

void TChildItemList::ReleaseItem(int32_t n) { TemplateMenuItemList<ChildItemListElement>::DeleteItem(n); }

void TChildItemList::DeleteAll() {
  while (GetCount() > 0) {
    TChildView* figure = GetFigure(1);
    // Works on the items directly, bypassing DeleteItem and so the menu; item 1 is taken until the
    // list is empty.
    fItems.DeleteElementAt(1);
    if (OwnsFigures()) delete figure;
  }
}

void TChildItemList::ReadFrom(CStream_AC& stream, TDocument* document) {
  const int16_t count = stream.ReadShort();
  for (int16_t i = 0; i < count; ++i) {
    // The figure is held by the unique_ptr while its stream is read, so an exception there frees
    // it. It is released only when handed to the list.
    std::unique_ptr<TChildView> figure(MakeStoredFigure(stream.ReadShort(), document));
    figure->ReadFrom(stream);
    InsertFigure(figure.release());
  }
}

void TChildItemList::WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) const {
  std::vector<TChildView*> stored;
  // Items without a figure are not stored.
  for (int32_t n = 1; n <= GetCount(); ++n)
    if (TChildView* figure = GetFigure(n)) stored.push_back(figure);
  WriteStoredFigures(stream, stored, leftOut);
}

int32_t TChildItemList::InsertNamed(const Str255& name, TChildView* figure) {
  // The name is set before the insertion, because the list sorts by it.
  if (figure != nullptr && figure->GetInfo() != nullptr) figure->GetInfo()->SetName(name);
  return InsertFigure(figure);
}

void TChildItemList::RemoveFigure(TChildView* figure) {
  if (const int32_t n = IndexOfFigure(figure); n != 0) DeleteItem(n);
}

int32_t TChildItemList::IndexOfFigure(const TChildView* figure) const {
  for (int32_t n = 1; n <= GetCount(); ++n)
    if (GetFigure(n) == figure) return n;
  return 0;
}

// ---- prototypes ----

int32_t TPrototypeList::AddItem(const ChildItemListElement& element) {
  // The new item is the last one, so the count is its 1-based index.
  AppendLoadedItem(element);
  return GetCount();
}

void TPrototypeList::DeleteItem(int32_t n) {
  // The tools' menu shows the palette's cells, not the prototypes' names: only the item goes.
  TChildView* figure = GetFigure(n);
  fItems.DeleteElementAt(n);
  delete figure;
}
