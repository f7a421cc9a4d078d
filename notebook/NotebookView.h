// The notebook view: the content of a notebook window ('note' in view 10001), a figure container
// whose styled text flows around its figures, with the notebook's bookmarks and appendixes, its
// commands, the link to the drawing tools (the current tool decides what a click does), the
// application's find and replace (the notebook activated last is what it searches), and the
// offer to recalculate outdated results views when the notebook opens.
//
// Stored form (after the container's): int16 bookmark count, per bookmark (in name order) the
// int32 1-based place of its figure among the subviews and its name as a length-prefixed string;
// int16 count of appendixes of a kind other than 0, per such appendix its int16 kind and its
// stream; one byte, 1 when the ruler is shown. A bookmark place outside the subviews is a
// damaged stream.
//
// Commands of the view (menu 9 while it is active): figure information, own windows and
// references (10001-10004); page break and layout (10006, 10007); the tools (menus 101, 103,
// 10001, the palette 10190); zoom (10201-10205); tool extensions (10300-10302); bookmarks
// (10400-10402, menu 104); Arrange (10500-10511, notebook/ArrangeCommands.h); text flow and
// standoff (10600-10607); appendixes (10700-10703, menu 107); display (10800-10809);
// recalculation (10900-10905); Find (1300-1305, notebook/NotebookSearcher.h).
//
// While a drawing tool is chosen, the format commands act on the selected figures that match the
// tools' prototypes (one figure per kind of tool), through the container's four format hooks.
#pragma once

#include <memory>
#include <vector>

#include "notebook/NotebookLists.h"
#include "notebook/ParentView.h"

class TFormatString;
class TStyleSheet;

constexpr ClassID_AC kNotebookViewClassIDValue = 0x100009;
constexpr IDType kNotebookViewID = 'note';
constexpr int16_t kNotebookMenu = 9;
constexpr int32_t kToolNotSupportedError = -20007;

enum : CommandNumber {
  cGetInfo = 10001,
  cOpenInWindow = 10002,
  cMakeAlias = 10003,
  cShowOriginal = 10004,
  cNeverEnabled = 10005,
  cInsertPageBreak = 10006,
  cPageLayout = 10007,
  cDrawingToolMenu = 10100,
  cShowToolsPalette = 10190,
  cZoomMenu = 10200,
  cZoom = 10201,
  cZoomIn = 10202,
  cZoomOut = 10203,
  cActualSize = 10204,
  cZoomToFit = 10205,
  cToolExtensionsMenu = 10300,
  cAddToolExtension = 10301,
  cRemoveToolExtension = 10302,
  cBookmarksMenu = 10400,
  cAddBookmark = 10401,
  cRemoveBookmark = 10402,
  cArrangeMenu = 10500,
  cTextFlowMenu = 10600,
  cFirstTextFlow = 10601,
  cLastTextFlow = 10606,
  cStandoff = 10607,
  cAppendixesMenu = 10700,
  cMoveToAppendixes = 10701,
  cRemoveAppendix = 10702,
  cReturnAppendix = 10703,
  cDisplayMenu = 10800,
  cShowRuler = 10801,
  cShowSheetBreaks = 10802,
  cShowColumnFrames = 10803,
  cShowInvisibles = 10804,
  cShowHiddenText = 10805,
  cShowPrintableAreas = 10806,
  cShowBinding = 10807,
  cDisplaySettings = 10809,
  cRecalculateMenu = 10900,
  cAutoRecalcOn = 10901,
  cAutoRecalcOff = 10902,
  cRecalculateOutdated = 10903,
  cRecalculateSelected = 10904,
  cOpenInputDocuments = 10905,
};

class TNotebookView : public TParentView {
 public:
  TNotebookView();
  TNotebookView(const TNotebookView& other, TEventHandler* handler);
  ~TNotebookView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TNotebookView(*this, handler); }

  int32_t GetClassID() const override { return kNotebookViewClassIDValue; }
  int16_t GetViewMenuID() override { return kNotebookMenu; }
  void ReadFrom(CStream_AC& stream) override;
  // Bookmarks of the figures left out go with them; appendixes left out are not written.
  void WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) override;
  void DidCreateFromResource() override;
  bool DispatchClicksToSubviews() override;
  // With a drawing tool chosen, the click that brings the window forward draws too.
  bool DoesFirstClick() const override;
  void ClickInText(const VPoint& where, TToolboxEvent* event) override;
  bool DoIdle(IdlePhase phase) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void ActivationChanged(bool active) override;
  void ChildRemoved(TView* child) override;
  TChildView* FindChildById(int32_t id) override;
  bool HandleMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;

  // ---- Formats: with a drawing tool chosen, the figures that match the tools ----
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  // Of the selected figures, the first one of each prototype's class, in the prototypes' order.
  virtual void CollectPrototypeMatches(std::vector<TChildView*>& list);
  // The four hooks (value: a CStream_AC, a CStream_AC, a TStyleSheet, a TFormatString).
  void ForwardToChildrenA(void* value) override { ReadFiguresFormatData(value); }
  void ForwardToChildrenB(void* value) override { WriteFiguresFormatData(value); }
  void ForwardToChildrenC(void* value) override { ApplyStyleSheetToFigures(value); }
  void ForwardToChildrenD(void* value) override { ApplyFormatToFigures(value); }
  void ReadFiguresFormatData(void* stream);
  void WriteFiguresFormatData(void* stream);
  void ApplyStyleSheetToFigures(void* sheet);
  void ApplyFormatToFigures(void* format);

  // ---- Lists ----
  TBookmarkList* GetBookmarks() const { return fBookmarks.get(); }
  TAppendixList* GetAppendixes() const { return fAppendixes.get(); }
  TBookmarkList& MakeBookmarks();
  TAppendixList& MakeAppendixes();
  // The bookmarks as they are, and the list made such a copy again: a command that takes figures
  // out (their bookmarks go with them) puts their bookmarks back when it is undone.
  std::vector<BookmarkListElement> CopyBookmarks() const;
  void SetBookmarks(const std::vector<BookmarkListElement>& bookmarks);
  // The lists go (their menu items with them); the appendixes' figures are deleted.
  void DeleteBookmarks();
  void DeleteAppendixes();
  // Whether ReadFrom opens again the windows of the appendixes stored open (by default it does).
  // Pages read aside for a revert leave them closed until the revert has put the pages in place:
  // opened meanwhile, they would be the document's windows that the revert closes with its data.
  void SetReopensStoredAppendixes(bool reopens) { fReopensStoredAppendixes = reopens; }
  // Opens again, behind whatever is in front, the windows of the appendixes stored open that are
  // not open yet.
  void ReopenStoredOpenAppendixes();

  // After the window opened: outdated results views may be recalculated.
  virtual void OfferRecalculation();
  // The window closes: the searcher turns to another notebook.
  virtual void WillClose();
  // The cursor id follows the current drawing tool.
  void FollowTool();

 private:
  // Whether a drawing tool (not the selection tool) is chosen.
  bool DrawingToolChosen() const;
  bool HandleListMenuCommand(CommandNumber command);
  void EnableNotebookCommands();

  std::unique_ptr<TBookmarkList> fBookmarks;
  std::unique_ptr<TAppendixList> fAppendixes;
  bool fReopensStoredAppendixes = true;
};

// The notebook view of every open document, in the order of the documents.
std::vector<TNotebookView*> CollectOpenNotebookViews();
// The 'note' view of the frontmost shown document window other than the excluded view's.
TNotebookView* FindOtherNotebookView(TNotebookView* excluded);

// Registers "TNotebookView".
void RegisterNotebookViewClasses();
