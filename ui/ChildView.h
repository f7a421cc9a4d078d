// Figures: the base of every drawn shape, picture, line, group and results view that lives in a
// figure container (a notebook's text, where the text flows around it) or alone in a window of
// its own.
//
// A figure keeps its geometry in its container's unscaled coordinates (its bounds, kept by the
// subclasses) and a magnification code (ui/Magnification.h) by which it is shown. Its framework
// frame is the display frame (outer bounds, scaled) while in a container and the open frame (the
// content bounds) while open in its own window; its translation puts the view point (0, 0) at the
// top-left of its scaled bounds, so decorations around the bounds (a graphic frame, handles) lie
// at negative view coordinates.
//
// Figures ask their container for what they cannot do alone with numbered events that travel up
// the handler chain: 10001 select alone, 10002 add to the selection, 10003 drag the selection (the
// event object is the selector), 10004 toggle in the selection, 10015 edit in place; tools tell it
// 10011 a figure was placed and 10012 undo removes a placed figure. The container also answers the
// calls of MFigureContainer. Its document tells the other way, from a command's context up the
// chain, 10016: the step of a command that changes data begins (the event is a
// TCommandStepEvent), so that a figure holding a part of its data while it is edited (typed
// residues) brings that part in within the step's change.
//
// Stream of the figure part (after the document view's, big-endian): int32 id, int32
// magnification code (a 32-bit float in streams older than 0x01508000), int16 standoff v, int16
// standoff h, uint8 text-flow mode, int16 flags, then the Get-Info data (app/GeneralInfo.h).
//
// The figure's own window (view 10202) holds the figure as a direct subview; while a figure opened
// from a container is in it, a placeholder stands in the container at its bounds. Closing the
// window, or the document, puts the figure back at the placeholder's place; so does reading a
// container stored while the figure was open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "app/GeneralInfo.h"
#include "platform/framework/Events.h"
#include "platform/framework/Tracker.h"
#include "platform/framework/Window.h"
#include "ui/DocumentView.h"
#include "ui/Magnification.h"

class TChildView;
class TCommand;
class TScroller;
class TViewDocument;

using AlignmentRule = std::function<void(VRect&)>;
// Which figures a container's write leaves out, their own data spoiled (true for those): none when
// empty. A group and a placeholder go by what they hold (TChildView::IsLeftOutBy).
using FiguresLeftOut = std::function<bool(TChildView&)>;

// Events between figures and their container.
enum : EventNumber {
  kSelectFigureAloneEvent = 10001,
  kAddFigureToSelectionEvent = 10002,
  kDragSelectedFiguresEvent = 10003,
  kToggleFigureSelectionEvent = 10004,
  kFigurePlacedEvent = 10011,
  kPlacedFigureRemovedEvent = 10012,
  kEditFigureInPlaceEvent = 10015,
  kCommandStepBeginningEvent = 10016,
};

// The event of kCommandStepBeginningEvent: the command whose step begins.
class TCommandStepEvent : public TEvent {
 public:
  explicit TCommandStepEvent(const TCommand& command) : fCommand(command) {}
  const TCommand& GetCommand() const { return fCommand; }

 private:
  const TCommand& fCommand;
};

// Figure flags.
enum : int16_t {
  kFigureSelectable = 0x0001,
  kFigureDraggable = 0x0002,
  kFigureDefaultBit = 0x0004,
  kFigureLiveAt100 = 0x0008,
  kFigureLiveMagnified = 0x0010,
  kFigureOptionDragScrolls = 0x0020,
  kFigureOpenInOwnWindow = 0x4000,
};
constexpr int16_t kDefaultFigureFlags = 7;
// The room a notebook leaves between the figures it places below or beside one another.
constexpr int32_t kFigureSpacing = 8;
// A figure edited in place shows scroll bars: it grows by this much right and down for them.
constexpr int32_t kFigureScrollBarRoom = 15;

// Text-flow modes the container interprets.
enum : uint8_t {
  kTextIgnoresFigure = 1,
  kTextWrapsFigure = 2,
  kTextKeptRight = 3,
  kTextKeptLeft = 4,
  kTextKeptNearerEdge = 5,
  kTextKeptWholeWidth = 6,
};

constexpr CommandNumber cFigureTracker = 121;
constexpr CommandNumber cContainerDrag = 350;
constexpr int16_t kScrollByHandCursor = 1004;
constexpr ResID kFigureWindowView = 10202;
constexpr ResID kFigureDescriptions = 10010;
constexpr int32_t kStreamVersionWithMagnificationCodes = 0x01508000;

// What a figure asks of the container that holds it (the notebook's figure container; tests'
// hosts). The container adds and removes the figures' views as its subviews and calls
// TChildView::SetParent from its subview-added and subview-removed hooks.
class MFigureContainer {
 public:
  virtual ~MFigureContainer();
  // The container's view (the figures' superview).
  virtual TDocumentView* GetContainerView() = 0;
  // The figure being edited in place, or null.
  virtual TChildView* GetTargetChild() = 0;
  // The container's zoom, which its figures share.
  virtual int32_t GetContainerMagnification() { return kMagnification100; }
  // The page areas of the container's page layout (unscaled container coordinates, margins
  // applied) and the gap between pages; no pages: the figures are placed without page limits.
  virtual void GetPageAreas(std::vector<VRect>& pages, int32_t& pageGap) {
    pages.clear();
    pageGap = 0;
  }
  // Moves a figure's bounds into the visible middle of the container.
  virtual void CenterContentInFrame(VRect& bounds) { (void)bounds; }
  // Whether a drag of the selection may start at the point (container coordinates); when it
  // may and the mouse moves, the container starts it (posting its drag command) and answers true.
  virtual bool StartSelectionDrag(const VPoint& where, TToolboxEvent* event) {
    (void)where; (void)event;
    return false;
  }
  // The figure grew where it stands (its run's results laid out) from its outer bounds before:
  // the figures below those bounds that it now meets make room, as the place of a new figure is
  // kept clear of the others; figures drawn over it stay where they are.
  virtual void MakeRoomBelow(TChildView* figure, const VRect& before) { (void)figure; (void)before; }
};

// The page of the container's layout that holds the vertical position (unscaled): the first whose
// top less half the gap lies at or above it and whose bottom plus half the gap lies at or below it.
// False (and an empty rectangle) when no page does.
bool FindContainerPage(MFigureContainer* container, const VPoint& point, VRect& page);

// The Get-Info model of a figure (owned by it).
class TChildInfo : public TGeneralInfo {
 public:
  explicit TChildInfo(TChildView* figure = nullptr, const Str255& name = {});
  TChildInfo(const TChildInfo& other) = default;
  TGeneralInfo* Clone() const override { return new TChildInfo(*this); }
  void SetName(const Str255& name) override;
  Str255 GetDescription() const override;
  void MarkChanged(bool sizes, bool date) override;
  void ComputeSizes() override;
  TChildView* GetFigure() const;
};

class TChildView : public TDocumentView {
 public:
  TChildView();
  TChildView(const VPoint& location, const VPoint& size, int32_t magnification);
  TChildView(const TChildView& other, TEventHandler* handler);
  ~TChildView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TChildView(*this, handler); }

  // ---- Document view ----
  int32_t GetClassID() const override { return 0x100006; }
  void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const override;
  PicHandle MakePictureOfArea(const VRect& area) override;
  // A figure's picture is a drawing (its shapes, lines and text as such), so that it stays sharp
  // when printed, put in a PDF or scaled; only what a figure holds as pixels (a pixel image in a
  // picture figure) stays pixels in it.
  PicHandle RenderPicture(const Rect& rect) override { return RenderDrawingPicture(rect); }
  void ExportAreaAsJPEG(const VRect& area, TFile& file) override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  void WritePicture(CStream_AC& stream) override;
  bool ProvidesFlavor(OSType flavor) override;
  int16_t GetClipboardKind() override { return 1; }
  bool DispatchClicksToSubviews() override;
  // Only a figure being worked in (or alone in its own window) lets the wheel scroll its contents.
  bool PassesWheelToSubviews() override { return fParent == nullptr || IsInTargetChain(); }

  // ---- Identity and information ----
  virtual void MakeInfo();
  void DidCreateFromResource() override;
  virtual Str255 GetDescription();
  TGeneralInfo* GetInfo() const { return fInfo.get(); }
  int32_t GetID() const { return fID; }
  // A new identifier (0: the figure takes a new one when it is next added to a container).
  void SetID(int32_t id) { fID = id; }
  int16_t GetFlags() const { return fFlags; }
  void SetFlags(int16_t flags) { fFlags = flags; }
  VPoint GetStandoff() const { return fStandoff; }
  void SetStandoff(const VPoint& standoff) { fStandoff = standoff; }
  uint8_t GetTextFlow() const { return fTextFlow; }
  void SetTextFlow(uint8_t mode) { fTextFlow = mode; }

  // ---- Aliases and placeholders ----
  virtual TChildView* MakeAlias(const VPoint& location, const Str255& title);
  virtual TChildView* MakePlaceholder() { return nullptr; }
  virtual void SetOriginal(TChildView* figure) { (void)figure; }
  virtual TChildView* GetOriginal() { return this; }
  bool IsOriginal() { return GetOriginal() == this; }
  virtual bool OriginalIsUnplaced();
  virtual int16_t GetToolIconID() { return 10101; }
  // Makes a reference to the original named title 20 units below this figure, selected alone;
  // where another figure stands there, the reference goes on down below it, so that it covers
  // none. Answers the reference placed in this figure's superview, null when there is no original.
  virtual TChildView* PlaceAliasBeside(const Str255& title);
  static constexpr VCoordinate kAliasGap = 20;
  // The least content size of the window a figure opens in (OpenOwnWindow): a smaller figure is
  // shown larger there.
  static constexpr VPoint kLeastOwnWindowSize{180, 420};
  // Moves the figure straight down, each time below the figure of the container it overlaps,
  // until it overlaps none.
  static void MoveBelowFiguresItMeets(TChildView& figure, TView& container);
  // The text a reference figure shows (nothing for other figures).
  virtual void SetAliasTitle(const Str255& title) { (void)title; }
  virtual bool OpenOriginal();
  // Whether the figure read last was stored while open in its own window; the answer is given
  // once. The reader of a list of figures that live in windows of their own (appendixes) reopens
  // them with RevealInWindow once they are whole.
  bool TakeStoredOpenState();
  TChildView* GetPlaceholder() const { return fPlaceholder; }
  // The placeholder's link back to the figure it stands for (set by the placeholder).
  void SetPlaceholderLink(TChildView* placeholder) { fPlaceholder = placeholder; }

  // ---- Printing, placing and windows ----
  virtual void AttachPrintHandler();
  virtual void DetachPrintHandler();
  virtual TView* GetPrintView() { return this; }
  virtual bool RemoveFromParent(bool leaveAlias, const Str255& aliasTitle);
  virtual void PlaceInParent(MFigureContainer* parent, TChildView* figureToReplace);
  virtual bool OpenInOwnWindow();
  virtual void RestoreFromPlaceholder();
  virtual bool PrintFigure();
  virtual bool ShowInfo();
  // The framework closes the figure's view with its window.
  virtual void Close();
  // Makes the figure's own window (null when none is made) and takes the figure out of it.
  TWindow* OpenOwnWindow();
  void CloseOwnWindow();
  // The replacement takes this figure's place (and, with mapBounds, its exact bounds).
  void SwapInParent(TChildView* replacement, bool mapBounds);

  // ---- Mouse, cursor and target ----
  virtual bool SubviewsMayHandleMouse();
  int16_t GetCursorId(const VPoint& where) const override;
  bool WantsToBeTarget() override;
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  virtual void RevealInWindow(bool redraw);
  // The window was activated or deactivated.
  void Activate(bool active) override;
  virtual void SetActive(bool active);
  void DoActivate(bool active) override;
  virtual bool IsActiveFigure() const;
  // The figure's handle squares (QuickDraw coordinates of its focus); the region must be given.
  virtual void GetHandlesRegion(RgnHandle region);
  // The cursor for a point: the cross over a selected figure's handles, else the view's answer;
  // cursorRegion (QuickDraw coordinates), when given, becomes the area where that cursor holds.
  virtual int16_t SetCursor(const VPoint& where, RgnHandle cursorRegion);
  virtual TView* GetTargetView() { return this; }
  // Whether option-drag scrolling applies now (flag 0x20, live contents, the option key held).
  bool OptionDragScrollApplies() const;
  bool ContentsLive() const;

  // ---- Geometry ----
  virtual void MoveBy(const VPoint& offset, bool redraw) { (void)offset; (void)redraw; }
  // The container's alignment rule moves a rectangle to where it aligns.
  virtual void AlignBounds(const AlignmentRule& align, bool redraw) { (void)align; (void)redraw; }
  virtual void MapBounds(const VRect& from, const VRect& to, bool redraw) { (void)from; (void)to; (void)redraw; }
  virtual bool HasNaturalSize() const { return false; }
  virtual void RememberNaturalSize() {}
  virtual void RestoreNaturalSize(bool redraw) { (void)redraw; }
  // The natural size as the figure keeps it, written and read back as it was (the undo of
  // Remember Natural Size puts the one before back).
  virtual void WriteNaturalSize(CStream_AC& stream) { (void)stream; }
  virtual void ReadNaturalSize(CStream_AC& stream) { (void)stream; }
  virtual void ReadBounds(CStream_AC& stream, bool redraw) { (void)stream; (void)redraw; }
  virtual void WriteBounds(CStream_AC& stream) { (void)stream; }
  virtual VRect GetBounds() const { return VRect{}; }
  virtual VRect GetContentBounds() const { return GetBounds(); }
  virtual VRect GetOuterBounds() const { return GetContentBounds(); }
  virtual VRect GetDisplayFrame() const;
  virtual void AdjustFrame(bool invalidate);
  virtual VRect GetOpenFrame() const { return GetContentBounds(); }
  virtual void AdjustOpenFrame(bool invalidate);
  virtual void SetMagnification(int32_t code, bool redraw);
  int32_t GetMagnification() const { return fMagnification; }
  // The frame the framework view should have: the open frame while open in its own window.
  VRect GetFigureFrame() const;
  void SuperViewChangedSize(const VPoint& delta, bool invalidate) override;
  void InvalidateFrameChange(const VRect& oldFrame, const VRect& newFrame);

  // ---- Sketching and editing ----
  virtual void DrawSketch(const Rect& r) { (void)r; }
  virtual TTracker* MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) {
    (void)parent; (void)start; (void)magnification;
    return nullptr;
  }
  virtual TTracker* MakeGrabberTracker(const VPoint& where, TToolboxEvent* event);
  virtual void BeginEditing() {}
  virtual void EndEditing() {}
  virtual bool IsEditing() const { return false; }
  virtual void RevealSelf(bool redraw);

  // ---- Selection ----
  virtual void SetSelected(bool selected);
  bool IsSelected() const { return fSelected; }
  virtual TTracker* MakeSelector(const VPoint& where, TToolboxEvent* event);

  // ---- Analysis hooks ----
  virtual bool CanRecalculate() { return false; }
  virtual bool Recalculate() { return false; }
  virtual void SetAutoRecalc(bool on) { (void)on; }
  virtual bool GetAutoRecalc() { return false; }
  virtual void UpdateRecalcBadge() {}
  virtual int16_t GetRecalcState() { return 0; }
  virtual int16_t GetInputStatus() { return 0; }
  virtual void ForEachInput(const std::function<void(TObject*)>& visitor) { (void)visitor; }

  // ---- Data in the document's streams ----
  // Whether the figure keeps data in one of the document's block streams of the ids (the residues
  // of its sequences, the data of its results): a save that must leave those streams out, their
  // bytes spoiled in the document's file, leaves the figure out with them. None here.
  virtual bool KeepsDataInStreams(const std::set<uint16_t>& streams) {
    (void)streams;
    return false;
  }
  // Whether a write that leaves out the figures leftOut answers true for holds nothing of this one:
  // leftOut's answer here (false when it is empty); a group holds nothing when it holds none of its
  // members, a placeholder when it holds nothing of its original.
  virtual bool IsLeftOutBy(const FiguresLeftOut& leftOut) { return leftOut && leftOut(*this); }
  // Writes the figure's stream as WriteTo does, without what such a write leaves out of it: a
  // group's members left out, a reference to a figure of the document left out. As WriteTo here.
  virtual void WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) {
    (void)leftOut;
    WriteTo(stream);
  }
  // Writes the figure as a container stores it, its kind and then its stream (WriteLeavingOut); a
  // group left with one member writes that member in its own place instead (TGroupView).
  virtual void WriteStoredLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut);

  // ---- Window and parent ----
  virtual void RegisterInWindow(TWindow* window);
  virtual void UnregisterFromWindow(TWindow* window);
  virtual void SetParent(MFigureContainer* parent);
  MFigureContainer* GetParent() const { return fParent; }
  virtual bool IsGroup() const { return false; }
  // Figures that take part in drag and drop are listed with their window.
  bool AcceptsDrops() const { return fAcceptsDrops; }
  void SetAcceptsDrops(bool accepts) { fAcceptsDrops = accepts; }
  virtual void SetTextFlags(uint32_t value, uint32_t mask) { (void)value; (void)mask; }

 protected:
  // Sends a numbered event up the figure's handler chain with the figure as source.
  void SendFigureEvent(EventNumber number, TEvent* event = nullptr);
  void AdjustFrameTo(const VRect& frame, bool invalidate);
  // A stored figure whose outer bounds, shown at the magnification code, would reach beyond any
  // page is damaged (badFileFormat): the fixed-point scaling saturates at the 32-bit ends, and
  // frames, handles and insets are added to what it gives.
  void FailIfShownBeyondPages(int32_t code) const;

  std::unique_ptr<TGeneralInfo> fInfo;
  int16_t fFlags = kDefaultFigureFlags;
  int32_t fID = 0;
  MFigureContainer* fParent = nullptr;
  bool fSelected = false;
  int32_t fMagnification = kMagnification100;
  VPoint fStandoff{2, 6};
  uint8_t fTextFlow = kTextWrapsFigure;
  TChildView* fPlaceholder = nullptr;  // owned while the figure is open from a container
  bool fAcceptsDrops = false;
  bool fStoredOpen = false;  // read with the open-in-own-window flag; not stored
};

// The tracker a press on a selectable figure posts: once the mouse moves, a selected draggable
// figure asks its container to drag the selection (event 10003, this selector as the event).
class TChildSelector;
// The event object of 10003: the selector and the point the drag starts from (its figure's
// coordinates). A container that follows the drag with a tracker of its own puts it in
// fContinueWith; tracking goes on with it.
class TFigureDragEvent : public TEvent {
 public:
  TFigureDragEvent(TChildSelector* selector, const VPoint& start) : fSelector(selector), fStart(start) {}
  TChildSelector* fSelector;
  VPoint fStart;
  TTracker* fContinueWith = nullptr;
};

class TChildSelector : public TTracker {
 public:
  TChildSelector(TChildView* figure, const VPoint& start);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  TChildView* GetFigure() const { return fFigure; }

 private:
  TChildView* fFigure;
};

// Walks the child figures of a container view (every subview must be a figure): the target child
// alone when asked and there is one, else the selected figures.
class CChildViewIterator {
 public:
  enum class Order { kForward, kReverse };
  CChildViewIterator(TView* container, MFigureContainer* figures, bool onlyTarget, Order order = Order::kForward);
  TChildView* First();
  TChildView* Next();
  TChildView* Current() const { return fCurrent; }
  // Every child figure.
  TChildView* FirstChild();
  TChildView* NextChild();

 private:
  TChildView* At(size_t index) const;
  bool Matches(TChildView* figure) const;
  TChildView* Advance(bool matchOnly);

  TView* fContainer;
  TChildView* fTarget = nullptr;
  Order fOrder;
  size_t fIndex = 0;
  TChildView* fCurrent = nullptr;
};

// The window a figure opens in, one of the figure's document's windows (so that closing the
// document closes it first): closing it closes the figures it holds first (each goes back to its
// placeholder, or leaves the window), so they are not deleted with it.
class TFigureWindow : public TWindow {
 public:
  TFigureWindow() = default;
  TEventHandler* Clone() override { return nullptr; }
  void Close() override;
};

// The command context of a figure: its document, else its window.
TEventHandler* FigureContext(TView* figure);
// A figure of the view kind made from its view resource for the document (no superview, at (0,
// 0)); null when none is made; a view that is not a figure is the logic error.
TChildView* MakeFigureOfKind(int32_t kind, TDocument* document);
// The figure of a stored child (a kind, or an old resource id in streams of version 7 or older),
// made from its view resource; a value that names no figure is a damaged file (badFileFormat).
// The figure is told the kind it is made for (SetStoredKind) before it reads its stream.
TChildView* MakeStoredFigure(int16_t stored, TDocument* document);
// Writes the figures as a container stores them: their count, then each one's kind and stream. A
// figure of no kind cannot be read again: the write fails before anything is written
// (FailFigureNotStored), so that a save says so rather than leaving the figure out.
void WriteStoredFigures(CStream_AC& stream, const std::vector<TChildView*>& figures);
// The same, leaving out the figures of which the write holds nothing (TChildView::IsLeftOutBy);
// each figure kept goes as TChildView::WriteStoredLeavingOut writes it. With leftOut empty, as above.
void WriteStoredFigures(CStream_AC& stream, const std::vector<TChildView*>& figures, const FiguresLeftOut& leftOut);
// The figures that such a write keeps (a group left with one member counts as kept), in order.
std::vector<TChildView*> FiguresKept(const std::vector<TChildView*>& figures, const FiguresLeftOut& leftOut);

// A figure placed in a container shows its content from the start, as one pasted there does: the
// scroll position its content kept in the figure's own window (or was stored with) would cut the
// first lines from the figure and from the printed page. Scrolls the scroller back to (0, 0)
// without redrawing; true when it was scrolled (a cached picture of the figure is then stale).
bool ScrollFigureContentToStart(TScroller* scroller);

// Stored figure coordinates: a figure's geometry is added to, scaled and grown by frames and
// handles, so a stored value beyond +/-0x1FFFFFFF (far beyond any page) is a damaged file
// (badFileFormat) rather than an overflow later.
constexpr int32_t kMaxFigureCoordinate = 0x1FFFFFFF;
int32_t ReadFigureCoordinate(CStream_AC& stream);
VPoint ReadFigurePoint(CStream_AC& stream);
VRect ReadFigureRect(CStream_AC& stream);

void RegisterChildViewClasses();
