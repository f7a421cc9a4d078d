// The figure container: a text view whose direct subviews are figures floating over the text. The
// text is laid out on the pages of a PageLayout and flows around the figures: each figure that
// takes part in the flow owns one rectangle of the engine's exclusion area, keyed by the figure's
// identifier. The container keeps its figures in z-order (the subview list: the first is drawn
// first and offered mouse-downs last), selects them (click, shift-click, marquee, select all),
// hands them to the clipboard and to drag and drop, moves them with the mouse and the arrow keys,
// lets one be edited in place, draws the page overlay, the figures and the text in that order, and
// stores page layout, display settings, text and figures in one stream. The notebook view is its
// only subclass; a plain container also holds several figures copied to the clipboard.
//
// Modes: in text mode the text's caret highlight is active and typing, text selection and the text
// commands act on the text; in figure mode (a figure clicked, a marquee, select-all of figures, a
// figure command) they act on the selected figures.
//
// Text flow of a child (its mode): 1 the text ignores it and is drawn over it (the child is listed
// among the floating children); 2 the text flows on both sides of its outer bounds grown by its
// standoff; 3 text only to its left (the exclusion reaches the right edge of the text columns it
// meets), 4 only to its right, 5 only on the wider side, 6 only above and below.
//
// Shown narrower than the window (reduced, or in a wide window), the pages stand in the middle of
// it: the view's translation puts its coordinate origin, the top-left of the first page, that far
// in; every coordinate of the view, the text and the figures stays as it is.
//
// Stream (big-endian): the PageLayout, the DisplayPrefs, the text view's stored form, int16 n (the
// children of a clipboard kind other than 0), then per such child in list order its int16 kind
// and its own stream. Read back, each child is made from the view resource of its kind (older
// streams, version 7 or less: a resource id) in the container's document.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "notebook/PageLayout.h"
#include "notebook/ProseView.h"
#include "ui/ChildView.h"
#include "ui/ViewKinds.h"

class TChildNudger;
class TProseRulerView;
class TProseControlView;

constexpr OSType kParentFlavor = 'PARE';
constexpr OSType kChildFlavor = 'CHIL';
constexpr IDType kRulerViewID = 'prlr';
constexpr IDType kRulerControlsID = 'pctl';
constexpr IDType kPageIndicatorID = 'shee';
constexpr ResID kNotebookStrings = 10007;
constexpr int16_t kPageIndicatorItem = 31;
// The largest place a child may be at (layout units).
constexpr int32_t kMaxChildCoordinate = 5000000;
// Cursor of the selection tool.
constexpr int16_t kSelectionToolCursor = 10101;

// Paste variants.
enum : CommandNumber {
  cPasteSpecial = 1500,
  cPasteTextAsTextBox = 1501,
  cPastePictureAsFigure = 1502,
};

class TParentView : public TProseView, public MFigureContainer {
 public:
  TParentView();
  TParentView(TDocument* document, IDType id, const VPoint& location, const VPoint& size);
  TParentView(const TParentView& other, TEventHandler* handler);
  ~TParentView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TParentView(*this, handler); }

  // ---- Figure container as its figures see it ----
  TDocumentView* GetContainerView() override { return this; }
  TChildView* GetTargetChild() override { return fTargetChild; }
  int32_t GetContainerMagnification() override { return fZoom; }
  void GetPageAreas(std::vector<VRect>& pages, int32_t& pageGap) override;
  void CenterContentInFrame(VRect& bounds) override;
  bool StartSelectionDrag(const VPoint& where, TToolboxEvent* event) override;
  void MakeRoomBelow(TChildView* figure, const VRect& before) override;

  // ---- Document view ----
  int32_t GetClassID() const override { return kParentViewClassID; }
  bool ProvidesFlavor(OSType flavor) override { return flavor == kParentFlavor; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override { WriteLeavingOut(stream, {}); }
  // Writes the container as WriteTo does, without the figures leftOut answers true for (a save
  // leaves out figures whose data was spoiled in the document's file), each figure kept as
  // TChildView::WriteStoredLeavingOut writes it (a group without its members left out).
  virtual void WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut);
  void DidCreateFromResource() override;
  void SetDocument(TDocument* document) override;

  // ---- Records ----
  PageLayout& GetPageLayout() { return fLayout; }
  const PageLayout& GetPageLayout() const { return fLayout; }
  DisplayPrefs& GetDisplayPrefs() { return fDisplayPrefs; }
  const DisplayPrefs& GetDisplayPrefs() const { return fDisplayPrefs; }
  void SetPageLayout(const PageLayout& layout);
  void SetDisplayPrefs(const DisplayPrefs& prefs, bool redraw);

  // ---- Ruler ----
  virtual TProseRulerView* GetRulerView() const;
  virtual TProseControlView* GetRulerControlView() const;
  virtual int32_t SnapToRuler(int32_t h) const;
  virtual void ShowRuler(bool show, bool redraw);
  bool IsRulerShown() const { return fRulerShown; }
  // The ruler and its strip follow the selection (and the mode).
  void RefreshRuler(bool redraw);
  // The ruler measures on the selection's page again.
  void LaidOutWhole() override { RefreshRuler(true); }

  // ---- Children ----
  virtual void AddChild(TChildView* child, bool select, bool reveal);
  void ChildAdded(TView* child) override;
  void ChildRemoved(TView* child) override;
  void ChildFrameChanged(TView* child, const VRect& oldFrame) override;
  virtual void SetChildTextFlow(TChildView* child, int32_t mode, bool redraw);
  virtual void SetChildStandoff(TChildView* child, const VPoint& standoff, bool redraw);
  virtual VRect GetChildExclusionRect(TChildView* child) const;
  virtual TChildView* FindChildById(int32_t id);
  virtual TChildView* GetSoleSelectedChild();
  virtual void CollectSelectedChildren(std::vector<TChildView*>* list);
  virtual int16_t CountSelectedChildren();
  virtual TChildView* GetFirstSelectedChild();
  std::vector<TChildView*> GetChildren() const;
  const std::vector<TChildView*>& GetFloatingChildren() const { return fFloating; }
  // Rebuilds the subview list in the given order (undo of an edit puts the z-order back).
  void ReorderChildren(const std::vector<TChildView*>& order);
  // Hooks of the notebook's format commands (nothing here).
  virtual void ForwardToChildrenA(void* value) { (void)value; }
  virtual void ForwardToChildrenB(void* value) { (void)value; }
  virtual void ForwardToChildrenC(void* value) { (void)value; }
  virtual void ForwardToChildrenD(void* value) { (void)value; }

  // ---- Selection ----
  virtual void SelectChild(TChildView* child, bool extend, bool toggle, bool redraw);
  virtual void SelectChildren(const std::vector<TChildView*>* list, bool redraw);
  virtual void SelectAllChildren(bool redraw);
  void DeselectAll(bool redraw) override;
  bool HasSelection() override;
  virtual void SetTargetChild(TChildView* child);
  virtual bool TargetChildDrawsOnTop(TChildView* child) const;
  virtual void InvalidateCursorRegion();
  void DeactivateTextHighlight();
  void ActivateTextHighlight();
  bool IsTextMode() const;
  // The selected figures' outer bounds (view coordinates) less their handles.
  std::vector<VRect> ComputeSelectionRegion();

  // ---- Nudger ----
  TChildNudger* GetNudger() const { return fNudger; }
  void SetNudger(TChildNudger* nudger) { fNudger = nudger; }
  // Forgets the nudger (the next arrow key starts a new move).
  void EndNudger() { fNudger = nullptr; }

  // ---- Geometry and zoom ----
  virtual void CenterContent(VRect& rect);
  virtual int32_t GetFitScale() const;
  void SetScale(int32_t zoom, bool redraw) override;
  VRect GetPageRect(int16_t page, bool scaled) const override;
  std::vector<LongRect> MakePageArea() const override;
  void UpdatePageArea() override;
  // The scaled size of the pages and the figures, which the frame is at least; the frame is also
  // at least as large as the scroller, and a frame wider than the pages centres them in it (the
  // view's translation), so that reduced pages stand in the middle of a wide window.
  VPoint GetContentSize() const;
  // The unscaled bottom and right edge of the text and the figures; the notebook's page count is
  // the pages that height takes (it depends on nothing else: not the window, not the zoom).
  VPoint GetContentExtent() const;
  // The layout with as many pages as the frame shows (at least the notebook's): the pages drawn
  // in the window and those a figure drawn or dragged there is kept inside.
  PageLayout GetShownLayout() const;
  VRect GetNaturalFrame() const override;
  void AdjustFrame() override;
  void SetFrame(const VRect& frame, bool invalidate) override;
  void SuperViewResized(const VPoint& delta, bool invalidate) override;
  void RecomputeCoordinates() override;
  virtual void PrintSetupChanged();
  // The page layout dialog; a layout confirmed changed becomes the container's through an
  // undoable command (notebook/ContainerSettings.h) of that number.
  virtual void EditPageLayout(CommandNumber command);
  void UpdatePageIndicator();
  void PlacePageIndicator(bool invalidate);
  // The page of a point (view coordinates), its printable part (layout units); false when none.
  bool FindPageOfPoint(const VPoint& viewPoint, VRect& printable) const;

  // ---- Drawing ----
  void DrawContents(const VRect& area) override;
  void RevealSelection(bool redraw) override;
  void InvalidateCursor() override;
  void NoteChange(int32_t command) override;
  void SetProse(std::unique_ptr<TProse> prose) override;

  // ---- Input (figure mode and text mode) ----
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void AddToStyleSheet(TStyleSheet& sheet, int16_t part) override;
  void ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) override;
  bool GetStyleSheetAbilities(bool& canDefine, bool& canApply) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void WriteSelection(CStream_AC& stream) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool HandleMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;
  bool HandleKeyDown(TToolboxEvent* event) override;
  bool HandleMouseDownPhase(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam,
                            int16_t phase) override;
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  virtual bool ChildrenTakeMouse();
  void ClickInText(const VPoint& where, TToolboxEvent* event) override;
  void SetSelection(int32_t start, int32_t end, bool redraw) override;
  void ActivationChanged(bool active) override;
  int16_t GetCursorId(const VPoint& where) const override;
  int16_t GetContainerCursorId() const { return fCursorId; }
  void SetContainerCursorId(int16_t id) { fCursorId = id; }

  // ---- Drag and drop ----
  std::vector<VRect> GetDragRegion() override;
  bool CanStartDragAt(const VPoint& where) override;
  void AddDragFlavors(std::vector<TDragItem>& items) override;
  bool CanAcceptDrop(TDragSession& drag) override;
  void DragEnter(TDragSession& drag, const VPoint& where) override;
  void DragWithin(TDragSession& drag, const VPoint& where) override;
  void DragLeave(TDragSession& drag) override;
  TCommand* MakeDropCommand(CommandNumber number, TDragSession& drag) override;
  TDragTracker* MakeDragTracker(const VPoint& where, std::vector<TDragItem> items) override;
  bool IsDragText() const { return fDragIsText; }
  // The selected children in the order of the drag items of the last figure drag started here.
  const std::vector<TChildView*>& GetDraggedChildren() const { return fDragged; }

 protected:
  // Recomputes a child's exclusion entry; answers the new rectangle.
  void UpdateChildExclusion(TChildView* child, bool draw, bool invalidate);
  int32_t FindExclusionIndex(int32_t id) const;
  bool CanFocusContainer();
  // The translation that centres the pages (of the scaled width) in the frame, and the ruler's
  // that follows it.
  void CentrePages(int32_t contentWidth);
  // The scaled size of the pages that hold the extent (GetContentExtent), and the frame of that
  // size at least as large as the scroller.
  VPoint ContentSizeOf(const VPoint& extent) const;
  VRect NaturalFrameOf(VPoint size) const;

  PageLayout fLayout;
  DisplayPrefs fDisplayPrefs;
  std::vector<TChildView*> fFloating;
  TChildNudger* fNudger = nullptr;
  bool fRulerShown = true;
  TChildView* fTargetChild = nullptr;
  bool fDragIsText = false;
  int16_t fCursorId = kSelectionToolCursor;
  std::vector<TChildView*> fDragged;
  std::string fPageIndicatorText;
};

// Registers "TParentView" and "TDragDropScroller".
void RegisterParentViewClasses();
