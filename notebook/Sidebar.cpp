/*
 * A text box figure: a shape view around a prose pane, which usually sits in a scroller. Bounds
 * changes run through SetBounds, which lays the pane out again and decides whether the box may go
 * on growing with its text. Height events from the pane come back through HandleEvent to
 * GrowToFit, which calls SetBounds in turn. The pane's frame is kept unscaled, and a scaled copy
 * is made whenever a view needs it. In-place editing is marked only by the presence of the scroll
 * bars. Fitting to the text and sketching a new box are undoable commands that work on the same
 * box.
 */
#include "notebook/Sidebar.h"

#include <algorithm>

#include "app/ViewShape.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Document.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/ViewKinds.h"
#include "ui/ViewPrinter.h"

namespace {

constexpr int16_t kLiveFlags = kFigureLiveAt100 | kFigureLiveMagnified | kFigureOptionDragScrolls;
constexpr int16_t kTextBoxDescription = 1;

}  // namespace

// Reads four longs in the order top, left, bottom, right. Each read is its own statement because
// the order is the stream format.
CStream_AC& ReadLongRect(CStream_AC& stream, VRect& rect) {
  rect.top = stream.ReadLong();
  rect.left = stream.ReadLong();
  rect.bottom = stream.ReadLong();
  rect.right = stream.ReadLong();
  return stream;
}

TSidebarView::TSidebarView() { fFlags = int16_t(fFlags | kLiveFlags); }

TSidebarView::TSidebarView(const TSidebarView& other, TEventHandler* handler)
    : TShapeView(other, handler),
      fGrowsToFit(other.fGrowsToFit),
      fPaneFrame(other.fPaneFrame),
      fUserHeight(other.fUserHeight) {
  // The copy's subviews are copies of the original's: its pane is the copied 'pros'.
  fPane = dynamic_cast<TProseView*>(FindSubView(kSidebarPaneID));
  // The pane is looked up among the copied subviews, so it may be null, and it must share the
  // document of the copied box rather than keep none.
  if (fPane != nullptr) fPane->SetDocument(GetDocument());
}

// Clones the subviews along with the scroller's shape, so that a copied box finds a pane of its
// own inside the copied scroller. A clone that turns out not to be a view cannot be added and is
// deleted here.
TEventHandler* TSidebarScroller::Clone() {
  auto* copy = new TSidebarScroller;
  CopyViewShape(*this, *copy);
  for (TView* sub : GetSubViews()) {
    TEventHandler* made = sub->Clone();
    if (auto* view = dynamic_cast<TView*>(made)) copy->AddSubView(view);
    else delete made;
  }
  return copy;
}

TSidebarView::~TSidebarView() = default;

Str255 TSidebarView::GetDescription() { return GetIndString(kFigureDescriptions, kTextBoxDescription); }

void TSidebarView::DidCreateFromResource() {
  TShapeView::DidCreateFromResource();
  // Set again after the base call, so that the live flags hold whatever that call did to fFlags.
  fFlags = int16_t(fFlags | kLiveFlags);
  fPane = RequireCast<TProseView>(FindSubView(kSidebarPaneID));
  if (fPane == nullptr) RequireThrow();
  fPane->SetDocument(GetDocument());
  fPane->UpdatePageArea();
  // The scroller, when there is one, is the view that gets resized, so its frame is the one to
  // remember. FitPaneToBounds later keeps the top and left of this frame and replaces the other
  // two edges.
  fPaneFrame = fPane->GetScroller(true) != nullptr ? fPane->GetScroller(true)->GetFrame() : fPane->GetFrame();
  fUserHeight = fBounds.Height();
}

void TSidebarView::SetDocument(TDocument* document) {
  TShapeView::SetDocument(document);
  if (fPane != nullptr) fPane->SetDocument(document);
}

void TSidebarView::AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const {
  if (includeSelf) total += int32_t(sizeof(TSidebarView));
  // The box's full size, base part included, is already counted above, so the base is told to
  // leave itself out.
  TShapeView::AddMemorySize(total, ignored, false);
}

// ---- stream -----------------------------------------------------------------------------------

void TSidebarView::WriteTo(CStream_AC& stream) {
  TShapeView::WriteTo(stream);
  if (fPane == nullptr) RequireThrow();
  fPane->WriteTo(stream);
  stream.WriteVRect(fPaneFrame);
  stream.WriteBoolean(fGrowsToFit);
  stream.WriteLong(fUserHeight);
}

// Reads in the order WriteTo writes: shape, pane, pane frame, growth flag, user height. The pane
// must exist already, since its text is read into it rather than creating it. The closing
// FitPaneToBounds takes the bottom and right edges from the shape, so only the top and left of the
// stored frame last.
void TSidebarView::ReadFrom(CStream_AC& stream) {
  TShapeView::ReadFrom(stream);
  if (fPane == nullptr) RequireThrow();
  fPane->ReadFrom(stream);
  fPaneFrame = ReadFigureRect(stream);
  fGrowsToFit = stream.ReadBoolean();
  fUserHeight = ReadFigureCoordinate(stream);
  FitPaneToBounds(false);
}

// ---- geometry ---------------------------------------------------------------------------------

TScroller* TSidebarView::PaneScroller() const { return fPane != nullptr ? fPane->GetScroller(true) : nullptr; }

void TSidebarView::FitPaneToBounds(bool redraw) {
  if (fPane == nullptr) return;
  const VRect shape = GetShapeRect();
  fPaneFrame.bottom = shape.bottom;
  fPaneFrame.right = shape.right;
  // The text wraps to the unscaled width, so zooming does not change the line breaks set here. The
  // width is held to at least 1 for a box dragged to nothing.
  fPane->SetPageWidth(std::max(1, fPaneFrame.Width()), redraw);
  VRect scaled = fPaneFrame;
  if (fMagnification != kMagnification100) ScaleLongRect(fMagnification, true, scaled);
  if (TScroller* scroller = PaneScroller()) scroller->SetFrame(scaled, redraw);
  else fPane->SetFrame(scaled, redraw);
  fPane->AdjustFrame();
}

void TSidebarView::SetBounds(const VRect& bounds, bool redraw) {
  const bool changed = bounds.Height() != fBounds.Height() || bounds.Width() != fBounds.Width();
  // With a changed size the flag is off during the relayout below, so a text height event arriving
  // meanwhile finds GrowToFit returning at once instead of resizing the box again.
  fGrowsToFit = !changed || fPane == nullptr;
  TShapeView::SetBounds(bounds, redraw);
  fUserHeight = fBounds.Height();
  if (fPane == nullptr) return;
  FitPaneToBounds(redraw);
  // A box at least as tall as its text goes on growing; a shorter one keeps its height and hides
  // the rest. With text 80 high, a resize to 100 leaves growth on and a resize to 60 turns it off.
  if (changed && !IsEditing()) fGrowsToFit = fBounds.Height() >= fPane->GetTextHeight(true);
}

// Content bounds include the room for the scroll bars while editing. It is taken off here and
// added back in GetContentBounds, so the two must change together.
void TSidebarView::SetContentBounds(const VRect& bounds, bool redraw) {
  VRect r = bounds;
  if (IsEditing()) {
    r.bottom -= kFigureScrollBarRoom;
    r.right -= kFigureScrollBarRoom;
  }
  SetBounds(r, redraw);
}

VRect TSidebarView::GetContentBounds() const {
  VRect r = GetBounds();
  if (IsEditing()) {
    r.bottom += kFigureScrollBarRoom;
    r.right += kFigureScrollBarRoom;
  }
  return r;
}

void TSidebarView::SetMagnification(int32_t code, bool redraw) {
  TShapeView::SetMagnification(code, redraw);
  if (fPane == nullptr) return;
  fPane->SetScale(code, false);
  // Scaled afresh from the unscaled frame each time, so rounding does not build up over repeated
  // zooms.
  VRect scaled = fPaneFrame;
  if (code != kMagnification100) ScaleLongRect(code, true, scaled);
  if (TScroller* scroller = PaneScroller()) scroller->SetFrame(scaled, false);
  else fPane->SetFrame(scaled, false);
}

void TSidebarView::GrowToFit() {
  if (!fGrowsToFit || fPane == nullptr || fParent == nullptr) return;
  // The user's height is the floor. With a user height of 50, text of 80 makes the box 80 high,
  // and text cut back to 30 brings it to 50 again.
  const int32_t bottom = fBounds.top + std::max(fUserHeight, fPane->GetTextHeight(true));
  if (bottom == fBounds.bottom) return;
  // SetBounds records the new height as the user's, which would make the grown height the floor
  // and stop the box from shrinking back. The old value is saved and put back for that reason.
  const int32_t userHeight = fUserHeight;
  SetBounds(VRect{fBounds.top, fBounds.left, bottom, fBounds.right}, true);
  fUserHeight = userHeight;
}

// A missing pane counts as fitting, which also keeps FitToText from using a null pane.
bool TSidebarView::FitsText() const { return fPane == nullptr || fBounds.top + fPane->GetTextHeight(true) == fBounds.bottom; }

void TSidebarView::FitToText() {
  if (FitsText()) return;
  // Unlike GrowToFit this ignores the user's height, so the box can shrink below it; SetBounds
  // then records the fitted height as the new floor.
  SetBounds(VRect{fBounds.top, fBounds.left, fBounds.top + fPane->GetTextHeight(true), fBounds.right}, true);
}

void TSidebarView::SetHeight(const Height& height, bool redraw) {
  SetBounds(height.bounds, redraw);
  // SetBounds works out both values for itself, so the saved ones have to be restored after it.
  fGrowsToFit = height.growsToFit;
  fUserHeight = height.userHeight;
}

// ---- activation and editing -------------------------------------------------------------------

void TSidebarView::SetActive(bool active) {
  if (active) {
    if (fPane != nullptr) fPane->SetHighlightStates(kProseHighlightActive, kProseHighlightActive, true);
    TShapeView::SetActive(true);
  } else {
    TShapeView::SetActive(false);
    if (fPane != nullptr) fPane->SetHighlightStates(kProseHighlightInactive, kProseHighlightInactive, true);
  }
}

// A box inside a container starts with its selection drawn inactive until SetActive changes it; a
// box without a container has the active state. Neither case redraws.
void TSidebarView::SetParent(MFigureContainer* parent) {
  if (parent != nullptr) {
    if (fPane != nullptr) fPane->SetHighlightStates(kProseHighlightInactive, kProseHighlightInactive, false);
    TShapeView::SetParent(parent);
  } else {
    TShapeView::SetParent(nullptr);
    if (fPane != nullptr) fPane->SetHighlightStates(kProseHighlightActive, kProseHighlightActive, false);
  }
}

void TSidebarView::DoActivate(bool active) {
  TShapeView::DoActivate(active);
  if (fPane == nullptr) return;
  // The target is given up only if the pane holds it, so deactivating the box does not disturb
  // another target.
  if (active && !fPane->IsTarget()) fPane->BecomeTarget();
  else if (!active && fPane->IsTarget()) fPane->ResignTarget();
}

// Adds the two scroll bars, which also turns IsEditing on. A bar that exists is kept, so a second
// call adds nothing.
void TSidebarView::BeginEditing() {
  TScroller* scroller = PaneScroller();
  if (fPane == nullptr || scroller == nullptr) RequireThrow();
  const VRect frame = scroller->GetFrame();
  auto makeBar = [&](VHSelect axis, const VRect& barFrame) {
    auto* bar = new TScrollBar();
    AddSubView(bar);
    bar->SetFrame(barFrame, false);
    bar->SetSizeDeterminer(sizeVariable, sizeVariable);
    // The bar takes over the scroller's present limit and position, so opening it does not move
    // the text.
    bar->SetMaximum(axis == vSel ? scroller->GetScrollLimit().v : scroller->GetScrollLimit().h, false);
    bar->SetScroller(scroller, axis);
    bar->SetValue(axis == vSel ? scroller->GetTranslation().v : scroller->GetTranslation().h, false);
    return bar;
  };
  if (fVBar == nullptr)
    fVBar = makeBar(vSel, VRect{frame.top - 1, frame.right, frame.bottom + 1, frame.right + 16});
  if (fHBar == nullptr)
    fHBar = makeBar(hSel, VRect{frame.bottom, frame.left - 1, frame.bottom + 16, frame.right + 1});
}

void TSidebarView::EndEditing() {
  // Walks the addresses of the fields, so that each is cleared after its bar is deleted; IsEditing
  // would otherwise stay true. A bar leaves the view tree before it is deleted.
  for (TScrollBar** bar : {&fHBar, &fVBar}) {
    if (*bar == nullptr) continue;
    RemoveSubView(*bar);
    delete *bar;
    *bar = nullptr;
  }
}

bool TSidebarView::IsEditing() const { return fVBar != nullptr || fHBar != nullptr; }

void TSidebarView::AttachPrintHandler() {
  if (fPane == nullptr) RequireThrow();
  // At most one print handler is attached; DetachPrintHandler finds it by the same identifier.
  if (fPane->GetBehaviorWithIdentifier('prnt') != nullptr) return;
  new TViewPrinter(fPane, fInfo ? fInfo->GetName() : std::string());
}

void TSidebarView::DetachPrintHandler() {
  if (fPane == nullptr) return;
  TBehavior* handler = fPane->GetBehaviorWithIdentifier('prnt');
  if (handler == nullptr) return;
  fPane->RemoveBehavior(handler);
  delete handler;
}

void TSidebarView::RegisterInWindow(TWindow* window) {
  TShapeView::RegisterInWindow(window);
  if (window != nullptr && fPane != nullptr) window->AddDropView(fPane);
}

void TSidebarView::UnregisterFromWindow(TWindow* window) {
  TShapeView::UnregisterFromWindow(window);
  if (window != nullptr && fPane != nullptr) window->RemoveDropView(fPane);
}

void TSidebarView::SetTextFlags(uint32_t value, uint32_t mask) {
  if (fPane == nullptr || fPane->GetDoc() == nullptr) return;
  const uint32_t attributes = GetProseAttributes(fPane->GetDoc());
  // Only the bits in mask change. Attributes 1100 with mask 0110 and value 0010 become 1010 in
  // binary.
  SetProseAttributes(fPane->GetDoc(), (attributes & ~mask) | (value & mask));
}

void TSidebarView::DrawSketch(const Rect& r) {
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  FrameRect(&r);
}

TTracker* TSidebarView::MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) {
  return new TSidebarSketcher(this, parent, start, magnification);
}

// ---- formats, text and commands ---------------------------------------------------------------

void TSidebarView::GetSelectionFormat(TFormatString& format, int16_t part) {
  TShapeView::GetSelectionFormat(format, part);
  // Outside the target chain the box is treated as a whole, so the text's format is merged with
  // the shape's.
  if (fPane != nullptr && !IsInTargetChain()) {
    TFormatString text;
    fPane->GetSelectionFormat(text, 0);
    format.MergeFrom(text);
  }
}

void TSidebarView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TShapeView::ApplyFormat(format, part, redraw);
  if (fPane != nullptr) fPane->ApplyFormat(format, part, redraw);
}

// The shape's data comes first and the pane's second, matching WriteFormatData; both must keep
// that order.
void TSidebarView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TShapeView::ReadFormatData(stream, part, redraw);
  if (fPane != nullptr) fPane->ReadFormatData(stream, part, redraw);
}

void TSidebarView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TShapeView::WriteFormatData(stream, part);
  if (fPane != nullptr) fPane->WriteFormatData(stream, part);
}

void TSidebarView::PasteText(CStream_AC& stream) {
  if (fPane != nullptr) fPane->PasteText(stream);
}

void TSidebarView::WriteText(CStream_AC& stream) {
  if (fPane != nullptr) fPane->WriteText(stream);
}

void TSidebarView::ReadSelection(CStream_AC& stream, bool redraw) {
  if (fPane != nullptr) fPane->ReadSelection(stream, redraw);
}

void TSidebarView::WriteSelection(CStream_AC& stream) {
  if (fPane != nullptr) fPane->WriteSelection(stream);
}

void TSidebarView::SetStoredText(const StoredText& text, bool redraw) {
  if (fPane != nullptr) {
    // Empties the pane without a redraw, leaving any drawing to the append that follows.
    fPane->ReplaceText(0, fPane->GetTextLength(), nullptr, 0, false, false);
    fPane->AppendStoredText(text, redraw);
  }
  GrowToFit();
}

void TSidebarView::CopyToClipboard() {
  TShapeView::CopyToClipboard();
  if (fPane != nullptr) fPane->PutUnicodeTextOnScrap();
}

void TSidebarView::EnableMenuCommands() {
  TShapeView::EnableMenuCommands();
  Enable(cFitToText, fParent != nullptr);
}

bool TSidebarView::HandleMenuCommand(CommandNumber command) {
  if (command == cFitToText) {
    // A box that fits its text already is not changed.
    if (!FitsText()) PostCommand(new TFitToTextCommand(command, this));
    // The command counts as handled even when nothing was posted.
    return true;
  }
  return TShapeView::HandleMenuCommand(command);
}

void TSidebarView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // The null test matters because a null source would equal a missing pane. Events from the pane
  // still go on to the base class.
  if (source == fPane && fPane != nullptr) {
    if (eventNumber == kTextChangedEvent && fInfo) fInfo->TouchAndRefresh(true, true);
    if (eventNumber == kTextHeightChangedEvent) GrowToFit();
  }
  TShapeView::HandleEvent(eventNumber, source, event);
}

// ---- fit to text ------------------------------------------------------------------------------

TFitToTextCommand::TFitToTextCommand(CommandNumber number, TSidebarView* box)
    : TCommand(number, box->GetDocument() != nullptr ? static_cast<TEventHandler*>(box->GetDocument()) : box, true,
               true, box->GetDocument()),
      fBox(box),
      fPane(box->GetPane()),
      fBefore(box->GetHeight()) {}

void TFitToTextCommand::Perform() { fBox->FitToText(); }

void TFitToTextCommand::Undo() { fBox->SetHeight(fBefore, true); }

// ---- the sketcher -----------------------------------------------------------------------------

TSidebarSketcher::TSidebarSketcher(TSidebarView* prototype, MFigureContainer* parent, const VPoint& start,
                                   int32_t magnification)
    : TShapeSketcher(prototype, parent, start, magnification) {}

// The document is set before the box joins the view, and the events follow once it is in place,
// editing first and then placement.
void TSidebarSketcher::Perform() {
  TDocumentView* view = fParent->GetContainerView();
  fNewFigure->SetDocument(view->GetDocument());
  view->AddSubView(fNewFigure);
  fNewFigure->ForceRedraw();
  fNewFigure->DispatchEvent(kEditFigureInPlaceEvent, fNewFigure, nullptr);
  fNewFigure->DispatchEvent(kFigurePlacedEvent, fNewFigure, nullptr);
  TTracker::Perform();
}

// The removal event and the redraw request come while the box is still in its container, since a
// removed view can no longer mark the area it covered. The box is not deleted here.
void TSidebarSketcher::Undo() {
  fNewFigure->DispatchEvent(kPlacedFigureRemovedEvent, fNewFigure, nullptr);
  fNewFigure->ForceRedraw();
  fParent->GetContainerView()->RemoveSubView(fNewFigure);
  fNewFigure->SetDocument(nullptr);
  TTracker::Undo();
}

// Never returns null: a figure of another class is deleted, and that case and a null figure both
// throw.
TSidebarView* MakeTextBoxPrototype() {
  TChildView* figure = MakeFigureOfKind(kSidebarViewKind, nullptr);
  auto* box = dynamic_cast<TSidebarView*>(figure);
  if (box == nullptr) {
    delete figure;
    ThrowCException(memFullErr);
  }
  return box;
}

void RegisterSidebarClasses() {
  RegisterClass<TSidebarView>("TSidebarView");
  RegisterClass<TSidebarScroller>("TSidebarScroller");
}
