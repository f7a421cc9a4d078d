// A notebook's named lists: its bookmarks and its appendixes.
//
// Bookmarks name child figures of the notebook; they are listed by name (the system's text order;
// names need not be unique, and several may name one figure) in the Bookmarks menu (104, after its
// three fixed items) while the notebook is active. Choosing one selects its figure and brings it
// near the top of the window.
//
// Appendixes are figures kept with the notebook but outside its pages: they have no container,
// belong to the notebook's document, are listed by their Get-Info names in the Appendixes menu
// (107, after its four fixed items), open in windows of their own and can be returned into the
// notebook. The appendix list owns its figures: deleting an appendix deletes its figure and the
// figure's own window.
#pragma once

#include <cstdint>
#include <vector>

#include "app/ItemList.h"
#include "notebook/ChildItemLists.h"
#include "platform/framework/View.h"

class TChildView;

constexpr int16_t kBookmarksMenu = 104;
constexpr int16_t kBookmarksMenuFixedItems = 3;
constexpr int16_t kAppendixesMenu = 107;
constexpr int16_t kAppendixesMenuFixedItems = 4;
constexpr ResID kMoveToAppendixesDialog = 10304;
constexpr ResID kReturnAppendixDialog = 10305;

struct BookmarkListElement {
  Str255 name;
  TChildView* figure = nullptr;  // not owned
};

class TBookmarkList : public TemplateMenuItemList<BookmarkListElement> {
 public:
  TBookmarkList() : TemplateMenuItemList<BookmarkListElement>(kBookmarksMenu) {}
  TChildView* GetBookmarkChild(int32_t n) const { return GetItem(n).figure; }
  // 1-based index of the first bookmark of the figure, 0 when none.
  int32_t FindBookmarkOfChild(const TChildView* figure) const;
  // The name is cut to 255 characters.
  int32_t AddBookmark(const Str255& name, TChildView* figure);
  void RemoveBookmark(int32_t n) { DeleteItem(n); }
  // Every bookmark of the figure goes.
  void RemoveBookmarksOf(const TChildView* figure);
  // The name dialog (string list 10007 item 4, "Add Bookmark").
  bool AskBookmarkName(Str255& name);
  // The removal dialog (item 5, "Remove Bookmark"); the chosen bookmarks go.
  void ChooseBookmarksToRemove();
};

class TAppendixList : public TChildItemList {
 public:
  TAppendixList() : TChildItemList(kAppendixesMenu) {}
  // The figure's window is deleted after the item and the figure.
  void DeleteItem(int32_t n) override;
  TChildView* GetAppendix(int32_t n) const { return GetFigure(n); }
  // The figure takes the name as its Get-Info name and is inserted in name order.
  int32_t AddAppendix(const Str255& name, TChildView* figure);
  // Deletes the appendix of the figure (figure included) when it is listed.
  void RemoveAppendix(TChildView* figure) { RemoveFigure(figure); }

  // Dialog 10304: the name for the appendix and, with the replace box, that of the reference left
  // in the figure's place. False when cancelled.
  static bool AskAppendixName(Str255& name, bool& replace, Str255& aliasName);
  // The removal dialog (string list 10007 item 27, "Remove Appendix").
  void ChooseAppendixesToRemove();
  // Dialog 10305: the appendix to return (row in and out, 1-based) and whether it takes the place
  // of the sole figure, a reference to it (offered only for the preselected row, withAlias).
  bool ChooseAppendixToReturn(int32_t& row, bool withAlias, bool& replace);
};

// Whether the return dialog's replace box may be on: only for the row of the reference selected
// in the notebook (the preselected row), and only while that row is the selected one.
bool ReplaceBoxApplies(int32_t selectedRow, int32_t preselectedRow);

// The content of dialog 10304: its replace box enables the reference's name.
class TMoveToAppendixesDialogView : public TView {
 public:
  TEventHandler* Clone() override { return nullptr; }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The content 'dlog' of dialog 10305: the replace box follows the list's selection.
class TReturnAppendixDialogView : public TView {
 public:
  TEventHandler* Clone() override { return nullptr; }
  void SetUp(TAppendixList* list, int32_t preselectedRow);
  void UpdateReplaceBox();
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

 private:
  TAppendixList* fList = nullptr;
  int32_t fPreselectedRow = 0;
};

// Registers the two dialog views.
void RegisterNotebookListClasses();
