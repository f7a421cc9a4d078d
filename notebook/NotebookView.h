// The notebook view: the content of a notebook window ('note' in view 10001), a figure container
// whose styled text flows around its figures, with the notebook's bookmarks and appendixes, its
// commands, the link to the drawing tools (the current tool decides what a click does), and the
// offer to recalculate outdated results views when the notebook opens.
//
// Stored form (after the container's): int16 bookmark count, per bookmark (in name order) the
// int32 1-based place of its figure among the subviews and its name as a length-prefixed string;
// int16 count of appendixes of a kind other than 0, per such appendix its int16 kind and its
// stream; one byte, 1 when the ruler is shown. A bookmark place outside the subviews is a
// damaged stream.
//
// Commands of the view (menu 9 while it is active): 10006 page break, 10007 page layout, 10801
// ruler, 10802-10807 the display switches and the text's invisibles and hidden text, 10809 the
// display settings, 10202-10205 zoom; the Tools menu (101) chooses the drawing tool. (The numbers
// of the text-flow and standoff commands are kept here for the notebook commands to come.)
#pragma once

#include <memory>
#include <vector>

#include "notebook/NotebookLists.h"
#include "notebook/ParentView.h"

constexpr ClassID_AC kNotebookViewClassIDValue = 0x100009;
constexpr IDType kNotebookViewID = 'note';
constexpr int16_t kNotebookMenu = 9;
constexpr int32_t kToolNotSupportedError = -20007;

enum : CommandNumber {
  cInsertPageBreak = 10006,
  cPageLayout = 10007,
  cZoom = 10201,
  cZoomIn = 10202,
  cZoomOut = 10203,
  cActualSize = 10204,
  cZoomToFit = 10205,
  cDrawingToolMenu = 10100,
  cFirstTextFlow = 10601,
  cLastTextFlow = 10606,
  cStandoff = 10607,
  cShowRuler = 10801,
  cShowSheetBreaks = 10802,
  cShowColumnFrames = 10803,
  cShowInvisibles = 10804,
  cShowHiddenText = 10805,
  cShowPrintableAreas = 10806,
  cShowBinding = 10807,
  cDisplaySettings = 10809,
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
  void WriteTo(CStream_AC& stream) override;
  void DidCreateFromResource() override;
  bool DispatchClicksToSubviews() override;
  void ClickInText(const VPoint& where, TToolboxEvent* event) override;
  bool DoIdle(IdlePhase phase) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void ActivationChanged(bool active) override;
  void ChildRemoved(TView* child) override;
  TChildView* FindChildById(int32_t id) override;
  bool HandleMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;

  // ---- Lists ----
  TBookmarkList* GetBookmarks() const { return fBookmarks.get(); }
  TAppendixList* GetAppendixes() const { return fAppendixes.get(); }
  TBookmarkList& MakeBookmarks();
  TAppendixList& MakeAppendixes();

  // ---- Figures and their formats ----
  virtual void CollectPrototypeMatches(std::vector<TChildView*>& list);
  // After the window opened: outdated results views may be recalculated.
  virtual void OfferRecalculation();
  virtual void WillClose();
  // The cursor id follows the current drawing tool.
  void FollowTool();

 private:
  std::unique_ptr<TBookmarkList> fBookmarks;
  std::unique_ptr<TAppendixList> fAppendixes;
};

// The notebook view of every open document, in the order of the documents.
std::vector<TNotebookView*> CollectOpenNotebookViews();
// The 'note' view of the frontmost shown document window other than the excluded view's.
TNotebookView* FindOtherNotebookView(TNotebookView* excluded);
// Enables the Tools menu for an active notebook (disables it otherwise).
void EnableToolMenus(bool active);

// Registers "TNotebookView".
void RegisterNotebookViewClasses();
