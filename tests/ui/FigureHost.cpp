/*
 * Provides a document view that holds figures and plays the container's part for them, plus a
 * window to show it in. Figures report clicks as events; the host answers by changing the
 * selection, the one figure being edited, or by supplying a drag tracker. Moving and grouping are
 * undoable commands that keep plain pointers to the host and its figures, so those must outlive
 * any call to the commands. Figures can also be stored in a stream, copied as bytes and pasted
 * back.
 */
#include "tests/ui/FigureHost.h"

#include <algorithm>

#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/ViewKinds.h"

namespace {

// Moves the selected figures by the mouse: outlines in XOR while dragging, an undoable move.
class TMoveSelectionTracker : public TTracker {
 public:
  // The selection is copied when the drag starts, so undo and redo move the same figures even if
  // the selection has changed since.
  TMoveSelectionTracker(TFigureHostView* host, const VPoint& start)
      : TTracker(cFigureTracker, host->GetDocument(), true, true, host->GetDocument(), host, nullptr, start),
        fHost(host),
        fFigures(host->Selection()) {
    fConstrainToView = false;
  }
  // In XOR mode, drawing the same outlines again erases them. That works because the figures
  // themselves stay put until Perform, so their frames are the same on each call.
  void DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) override {
    PenNormal();
    PenMode(patXor);
    for (TChildView* figure : fFigures) {
      VRect r = figure->GetFrame();
      OffsetVRect(r, next.h - anchor.h, next.v - anchor.v);
      const Rect qd = fHost->ViewToQDRect(r);
      FrameRect(&qd);
    }
    PenNormal();
  }
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) override {
    if (phase != trackRelease) return this;
    fOffset = VPoint{next.v - anchor.v, next.h - anchor.h};
    // The mouse distance is in display units and is converted to the figures' own. A tiny drag can
    // vanish here: at code 0xFF007F, one pixel becomes 127 / 255 = 0.498, rounds to 0, and counts
    // as no move.
    ScaleLongPoint(fHost->GetContainerMagnification(), false, fOffset);
    return fOffset == VPoint{} ? nullptr : this;
  }
  void Perform() override {
    Move(fOffset);
    TTracker::Perform();
  }
  void Undo() override {
    // The offset was stored after scaling, so undo negates the very number that Perform used and
    // no second rounding comes in.
    Move(VPoint{-fOffset.v, -fOffset.h});
    TTracker::Undo();
  }

 private:
  void Move(const VPoint& offset) {
    for (TChildView* figure : fFigures) figure->MoveBy(offset, true);
  }
  TFigureHostView* fHost;
  std::vector<TChildView*> fFigures;
  VPoint fOffset;
};

// Groups the selected figures, or takes a group apart; undoable.
class THostGroupCommand : public TCommand {
 public:
  // Ungrouping takes only the first selected group. If there is none, fGroupView stays null and Do
  // changes nothing.
  THostGroupCommand(TFigureHostView* host, bool group)
      : TCommand(group ? 3001 : 3002, host->GetDocument(), true, true, host->GetDocument()), fHost(host), fGroup(group) {
    if (group) {
      fMembers = host->Selection();
    } else {
      for (TChildView* figure : host->Selection())
        if (figure->IsGroup()) {
          fGroupView = static_cast<TGroupView*>(figure);
          break;
        }
      if (fGroupView != nullptr) fMembers = fGroupView->GetMembers();
    }
  }
  ~THostGroupCommand() override {
    // A group made and undone is the command's; so is one taken apart and not put back.
    if (fGroupView != nullptr && fGroupView->GetSuperView() == nullptr) {
      // Do(false) has already handed the members back to the host, so deleting the group does not
      // take them along.
      fGroupView->DeleteSubViews();
      delete fGroupView;
    }
  }
  void Perform() override {
    // The group is built on the first Perform only; redo uses the same object again. With fewer
    // than two figures none is made.
    if (fGroup && fGroupView == nullptr && fMembers.size() >= 2) {
      VRect bounds = fMembers.front()->GetBounds();
      for (TChildView* m : fMembers) bounds = UnionVRect(bounds, m->GetBounds());
      fGroupView = new TGroupView(bounds, fHost->GetContainerMagnification());
      fGroupView->SetDocument(fHost->GetDocument());
      fGroupView->SetFlags(int16_t(fGroupView->GetFlags() | kFigureDraggable));
    }
    Do(fGroup);
    TCommand::Perform();
  }
  void Undo() override {
    Do(!fGroup);
    TCommand::Undo();
  }

 private:
  void Do(bool group) {
    if (fGroupView == nullptr) return;
    fHost->DeselectAll(true);
    // Members are placed relative to the group's top left corner while inside it. With a group at
    // (10, 20), a member at (30, 50) becomes (20, 30), and ungrouping adds the corner back. The
    // corner is read now, so a group moved in the meantime releases its members where it stands.
    const VRect b = fGroupView->GetBounds();
    if (group) {
      for (TChildView* m : fMembers) {
        fHost->RemoveSubView(m);
        m->MoveBy(VPoint{-b.top, -b.left}, false);
        fGroupView->AddSubView(m);
        m->AdjustFrame(false);
      }
      fHost->AddSubView(fGroupView);
      fHost->SelectOnly(fGroupView);
    } else {
      // From here the group has no superview, which is how the destructor knows that it must
      // delete it.
      fHost->RemoveSubView(fGroupView);
      for (TChildView* m : fMembers) {
        fGroupView->RemoveSubView(m);
        m->MoveBy(VPoint{b.top, b.left}, false);
        fHost->AddSubView(m);
        m->SetSelected(true);
      }
    }
    fHost->ForceRedraw();
  }
  TFigureHostView* fHost;
  bool fGroup;
  TGroupView* fGroupView = nullptr;
  std::vector<TChildView*> fMembers;
};

}  // namespace

TFigureHostView::TFigureHostView(TDocument* document, const VPoint& size, int32_t magnification)
    : TDocumentView(nullptr, VPoint{}, size, sizeVariable, sizeVariable), fMagnification(magnification) {
  SetDocument(document);
}

TFigureHostView::~TFigureHostView() {
  // Figures go before the host's part of them does.
  for (TView* sub : std::vector<TView*>(GetSubViews())) {
    // The loop runs over a copy because removing a view changes the list. It has to happen here:
    // once the base destructor runs, this class's overrides are no longer reached.
    RemoveSubView(sub);
    delete sub;
  }
}

void TFigureHostView::GetPageAreas(std::vector<VRect>& pages, int32_t& pageGap) {
  VRect page{0, 0, GetSize().v, GetSize().h};
  // The view size is converted to unmagnified units before the margin is taken off, so the margin
  // is not scaled.
  ScaleLongRect(fMagnification, false, page);
  InsetVRect(page, fPageMargin, fPageMargin);
  pages = {page};
  pageGap = 20;
}

void TFigureHostView::CenterContentInFrame(VRect& bounds) {
  const VPoint size = GetSize();
  // Content larger than the view gets a negative origin: height 400 in a view of 300 gives top
  // -50.
  const int32_t top = (size.v - bounds.Height()) / 2, left = (size.h - bounds.Width()) / 2;
  bounds = VRect{top, left, top + bounds.Height(), left + bounds.Width()};
}

// Setup is done here rather than in AddFigure because stored and ungrouped figures arrive through
// AddSubView directly.
void TFigureHostView::ChildAdded(TView* child) {
  if (auto* figure = dynamic_cast<TChildView*>(child)) {
    figure->SetMagnification(fMagnification, false);
    figure->SetParent(this);
  }
}

void TFigureHostView::ChildRemoved(TView* child) {
  // Editing ends before the parent is cleared, so the figure is deactivated while it still has its
  // container.
  if (child == fTarget) SetTargetChild(nullptr);
  if (auto* figure = dynamic_cast<TChildView*>(child)) figure->SetParent(nullptr);
}

void TFigureHostView::AddFigure(TChildView* figure) {
  figure->SetDocument(GetDocument());
  AddSubView(figure);
}

std::vector<TChildView*> TFigureHostView::Figures() const {
  std::vector<TChildView*> figures;
  for (TView* sub : GetSubViews())
    if (auto* figure = dynamic_cast<TChildView*>(sub)) figures.push_back(figure);
  return figures;
}

std::vector<TChildView*> TFigureHostView::Selection() const {
  std::vector<TChildView*> selected;
  for (TChildView* figure : Figures())
    if (figure->IsSelected()) selected.push_back(figure);
  return selected;
}

void TFigureHostView::DeselectAll(bool) {
  for (TChildView* figure : Figures()) figure->SetSelected(false);
}

void TFigureHostView::SelectOnly(TChildView* figure) {
  DeselectAll(true);
  if (figure != nullptr) figure->SetSelected(true);
}

void TFigureHostView::SetTargetChild(TChildView* figure) {
  if (fTarget == figure) return;
  // A figure is told while the container's target still names it as it was.
  if (fTarget != nullptr) fTarget->SetActive(false);
  fTarget = nullptr;
  if (figure != nullptr) {
    // Editing and selection exclude each other. A null figure only ends editing and leaves the
    // selection alone.
    DeselectAll(true);
    figure->SetActive(true);
    fTarget = figure;
  }
}

void TFigureHostView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* figure = dynamic_cast<TChildView*>(source);
  switch (eventNumber) {
    case kSelectFigureAloneEvent:
      // A source that is not a figure gives null here, which clears the selection.
      SetTargetChild(nullptr);
      SelectOnly(figure);
      return;
    case kAddFigureToSelectionEvent:
      if (figure != nullptr) figure->SetSelected(true);
      return;
    case kToggleFigureSelectionEvent:
      if (figure != nullptr) figure->SetSelected(!figure->IsSelected());
      return;
    case kEditFigureInPlaceEvent:
      SetTargetChild(figure);
      return;
    case kDragSelectedFiguresEvent:
      if (auto* drag = dynamic_cast<TFigureDragEvent*>(event); drag != nullptr && figure != nullptr) {
        // The start point arrives in the figure's coordinates and the tracker works in the host's.
        // The tracker reads the selection at once, so the figure must be selected before it sends
        // this event.
        VPoint start = drag->fStart;
        figure->LocalToSuper(start);
        drag->fContinueWith = new TMoveSelectionTracker(this, start);
      }
      return;
    case kFigurePlacedEvent:
    case kPlacedFigureRemovedEvent:
      return;
    default:
      TDocumentView::HandleEvent(eventNumber, source, event);
  }
}

bool TFigureHostView::DoMouseCommand(const VPoint& where, TToolboxEvent*, const VPoint&) {
  SetTargetChild(nullptr);
  DeselectAll(true);
  if (fTool != nullptr)
    if (TTracker* sketcher = fTool->MakeSketcher(this, where, fMagnification)) PostCommand(sketcher);
  return true;
}

void TFigureHostView::Draw(const VRect& area) {
  Rect r = ViewToQDRect(area);
  EraseRect(&r);
}

void TFigureHostView::WriteTo(CStream_AC& stream) {
  TDocumentView::WriteTo(stream);
  // Figures of kind 0 are left out before counting, because the count must match the records that
  // follow.
  std::vector<TChildView*> stored;
  for (TChildView* figure : Figures())
    if (figure->GetClipboardKind() != 0) stored.push_back(figure);
  stream.WriteShort(int16_t(stored.size()));
  for (TChildView* figure : stored) {
    stream.WriteShort(figure->GetClipboardKind());
    figure->WriteTo(stream);
  }
}

void TFigureHostView::ReadFrom(CStream_AC& stream) {
  TDocumentView::ReadFrom(stream);
  const int16_t count = stream.ReadShort();
  // Each figure needs at least the two bytes of its kind, so a count of 10 with fewer than 20
  // bytes left is refused before any figure is made.
  if (count < 0 || int64_t(count) * 2 > stream.GetRemaining()) ThrowCException(badFileFormat);
  for (int16_t i = 0; i < count; ++i) {
    // If reading throws, the half-read figure is deleted; release passes it to the host only once
    // it is complete.
    std::unique_ptr<TChildView> figure(MakeStoredFigure(stream.ReadShort(), GetDocument()));
    figure->ReadFrom(stream);
    AddSubView(figure.release());
  }
}

// The command reads the selection as it is constructed, not when it is performed.
void TFigureHostView::GroupSelection() { PostCommand(new THostGroupCommand(this, true)); }

void TFigureHostView::UngroupSelection() { PostCommand(new THostGroupCommand(this, false)); }

std::string TFigureHostView::CopySelection() {
  std::vector<TChildView*> selected = Selection();
  if (selected.empty()) return {};
  // Only the first selected figure in subview order is copied.
  return selected.front()->PrivateFlavorBytes();
}

TChildView* TFigureHostView::Paste(const std::string& bytes) {
  TDocumentView* view = ReadPrivateFlavor(bytes, GetDocument());
  auto* figure = dynamic_cast<TChildView*>(view);
  if (figure == nullptr) {
    delete view;
    return nullptr;
  }
  figure->MoveBy(VPoint{10, 10}, false);
  AddFigure(figure);
  SelectOnly(figure);
  return figure;
}

void TFigureHostView::ApplyToSelection(const TFormatString& format) {
  for (TChildView* figure : Selection()) {
    // ApplyFormat gets a pointer it may write through, so each figure receives a fresh copy.
    TFormatString copy(format);
    figure->ApplyFormat(&copy, 0, true);
  }
}

// ---------------------------------------------------------------------------------------------

CFigureHostWindow::CFigureHostWindow(const VPoint& size, int32_t magnification)
    : document(std::make_unique<TViewDocument>(nullptr)) {
  window = new TWindow();
  window->Resize(size, false);
  window->SetTitle("Figures");
  document->AddWindow(window);
  // The scroller is attached to the window by its constructor, so it is not stored here.
  auto* scroller = new TScroller(window, VPoint{}, size, sizeSuperView, sizeSuperView);
  (void)scroller;
  host = new TFigureHostView(document.get(), size, magnification);
  scroller->AddSubView(host);
  window->Open();
}

CFigureHostWindow::~CFigureHostWindow() {
  // The window and its views go before the document they belong to.
  document->ForgetWindow(window);
  // Deleting the window takes the scroller and host with it, and the host deletes its figures.
  delete window;
  document.reset();
}
