// Named lists of figures kept outside any container: the drawing tools' prototypes, the user's
// tool extensions (notebook/ToolExtensions.h) and a notebook's appendixes
// (notebook/Appendixes.h). An item is a figure; its name is the name of the figure's Get-Info
// object, so renaming the figure renames the item. The lists are sorted by name in the system's
// text order (the prototype list keeps tool order instead) and mirrored as the last items of a
// menu.
//
// A list owns its figures unless made as a list of references (the recalculation list of a
// notebook): deleting an item then deletes its figure, and DeleteAll deletes them all. Destroying
// the list itself never deletes a figure.
//
// Stored form (big-endian): int16 n, the number of items whose figure has a view kind other than
// 0; then per such item in list order its int16 view kind and the figure's own stream. Read back,
// each figure is made from the view resource of its kind (in streams of version 7 or less the
// int16 is an old resource id) and inserted in name order.
#pragma once

#include <cstdint>

#include "app/ItemList.h"
#include "ui/ChildView.h"

class CStream_AC;
class TDocument;

struct ChildItemListElement {
  TChildView* figure = nullptr;
};
// The figure's Get-Info name; empty without a figure or an info object.
Str255 ItemRecordName(const ChildItemListElement& element);

enum class FigureOwnership { kOwnsFigures, kRefersToFigures };

class TChildItemList : public TemplateMenuItemList<ChildItemListElement> {
 public:
  explicit TChildItemList(int16_t menuID = 0, FigureOwnership ownership = FigureOwnership::kOwnsFigures);
  ~TChildItemList() override;
  TChildItemList(const TChildItemList&) = delete;
  TChildItemList& operator=(const TChildItemList&) = delete;

  // Removes the mirrored menu item and the item, then deletes its figure (when owned).
  void DeleteItem(int32_t n) override;
  // Takes every item out (the menu is left as it is) and deletes the owned figures.
  virtual void DeleteAll();
  // Reads the stored items and inserts them; the figures are made for the document (may be null).
  // A kind that names no figure is a damaged stream; what was read before stays in the list.
  virtual void ReadFrom(CStream_AC& stream, TDocument* document = nullptr);
  virtual void WriteTo(CStream_AC& stream) const { WriteLeavingOut(stream, {}); }
  // Writes the list as WriteTo does, without the items whose figures the write holds nothing of
  // (TChildView::IsLeftOutBy), each figure kept as TChildView::WriteStoredLeavingOut writes it.
  void WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) const;

  TChildView* GetFigure(int32_t n) const { return GetItem(n).figure; }
  // Names the figure's Get-Info object (when it has one), then inserts it.
  virtual int32_t InsertNamed(const Str255& name, TChildView* figure);
  virtual int32_t InsertFigure(TChildView* figure) { return AddItem(ChildItemListElement{figure}); }
  // Deletes the item of the figure (and, when owned, the figure); nothing when it is not listed.
  virtual void RemoveFigure(TChildView* figure);
  // 1-based index of the figure (by identity), 0 when it is not listed.
  int32_t IndexOfFigure(const TChildView* figure) const;
  // Takes the item out of the list and its menu without deleting its figure.
  void ReleaseItem(int32_t n);
  bool OwnsFigures() const { return fOwnership == FigureOwnership::kOwnsFigures; }

 protected:
  FigureOwnership fOwnership;
};

// The drawing tools' prototypes in tool order (tool 1 is item 1); menu 101 is the tools palette's
// and is not changed by the list.
constexpr int16_t kToolsMenu = 101;

class TPrototypeList : public TChildItemList {
 public:
  TPrototypeList() : TChildItemList(kToolsMenu) {}
  // Appends (tool order), leaving the menu alone.
  int32_t AddItem(const ChildItemListElement& element) override;
  void DeleteItem(int32_t n) override;
};
