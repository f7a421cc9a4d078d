/*
 * Wraps a map pane in a scroller and keeps frame, note, scroll bars and cached picture in step
 * with it. Text, selection, format and stream calls go on to the pane, in many cases after the
 * figure's own part. New bounds, a new parent, the end of editing and a new pane height all lead
 * to LayOutPane, which splits the figure between map and note; SetScrollerFrame then carries the
 * frame to the scroll range and the bars. Whether the figure is being edited is read from the two
 * bar pointers, so they must be null whenever no bars exist. MakeFeatureFigure builds a figure
 * from a clip and fits it to a size limit.
 */
#include "ui/FeatureView.h"

#include <algorithm>
#include <memory>

#include "app/ViewShape.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/DrawingUtilities.h"
#include "ui/ViewKinds.h"
#include "ui/ViewMemory.h"
#include "ui/ViewPrinter.h"

namespace {

// Shows a view's selection: its highlight drawn between the states (one shared instance).
class TSelectionAdorner : public TAdorner {
 public:
  // Draw paints from hlOff to the state the figure calls for; Hilite paints just the step between
  // two states and skips a step that changes nothing.
  TSelectionAdorner() : TAdorner('sele') {}
  void Draw(TView* view, const VRect&) override { view->DoHighlightSelection(hlOff, FigureHiliteState(view)); }
  void Hilite(TView* view, const VRect&, HLState fromHL, HLState toHL) override {
    if (fromHL != toHL) view->DoHighlightSelection(fromHL, toHL);
  }
};

// Holds no state of its own, so one object can sit on many panes at once. It is static: panes add
// and remove it by address and must not delete it.
TSelectionAdorner gSelectionAdorner;
SequenceClipReader gSequenceClipReader = nullptr;

}  // namespace

TAdorner* GetPaneSelectionAdorner() { return &gSelectionAdorner; }

// The height is read before the inherited call, as afterwards the old one is gone. A change of
// width alone does not reach the figure.
void TFeatureMapPane::SetFrame(const VRect& frame, bool invalidate) {
  const int32_t height = GetSize().v;
  TDocumentView::SetFrame(frame, invalidate);
  if (GetSize().v == height) return;
  // The pane sits in its scroller, which sits in the figure.
  TView* scroller = GetSuperView();
  // A missing scroller, or a grandparent of another type, gives null here, so a pane outside a
  // figure simply changes size.
  if (auto* figure = dynamic_cast<TFeatureView*>(scroller != nullptr ? scroller->GetSuperView() : nullptr))
    figure->PaneHeightChanged();
}

MFeatureClip::~MFeatureClip() = default;

TChildView* MFeatureClip::MakeSequenceFigure(TDocument*, const VPoint&) { return nullptr; }

TAdorner* GetEmbeddedSelectionAdorner() { return &gSelectionAdorner; }

void SetSequenceClipReader(SequenceClipReader reader) { gSequenceClipReader = reader; }

// The reader returns a raw pointer; wrapping it at once makes the caller its owner, and a null
// from the reader stays null.
std::unique_ptr<TView> ReadSequenceClip(OSType flavor, const std::string& bytes) {
  if (gSequenceClipReader == nullptr) return nullptr;
  return std::unique_ptr<TView>(gSequenceClipReader(flavor, bytes));
}

// The | works in int, hence the cast back to the 16-bit flags.
TFeatureView::TFeatureView() { fFlags = int16_t(fFlags | kFigureLiveAt100 | kFigureOptionDragScrolls); }

// The pane is looked up among the copy's own subviews, since other.fPane belongs to the other
// figure. The bar pointers and the note start empty, so the copy does not count as being edited.
TFeatureView::TFeatureView(const TFeatureView& other, TEventHandler* handler)
    : TDataView(other, handler), fMenuID(other.fMenuID) {
  fPane = dynamic_cast<TFeatureMapPane*>(FindSubView('sqft'));
  if (fPane == nullptr) CopyPaneScroller(other, handler);
}

void TFeatureView::CopyPaneScroller(const TFeatureView& other, TEventHandler* handler) {
  // The framework's scroller makes no copy of itself, so the copied subviews above lack it and
  // the map pane inside it: without them the copy would show, store and print no map. The copy
  // gets a scroller of the same shape and scroll position holding a copy of the pane.
  TScroller* from = other.PaneScroller();
  if (from == nullptr) return;
  // Clone returns the copy under its base type. The first owner lets go only once the cast has
  // succeeded, so a clone of the wrong type is still freed when the throw leaves the function.
  std::unique_ptr<MCopyable> copied(other.fPane->Clone(handler));
  auto* pane = dynamic_cast<TFeatureMapPane*>(copied.get());
  if (pane == nullptr) RequireThrow();
  copied.release();
  std::unique_ptr<TFeatureMapPane> paneOwner(pane);
  auto scroller = std::make_unique<TScroller>();
  CopyViewShape(*from, *scroller);
  scroller->fScrollUnit = from->fScrollUnit;
  // The pane goes in before the limits and the scroll position, so both are set on a scroller that
  // already has its content. From here the scroller, not paneOwner, holds the pane.
  scroller->AddSubView(paneOwner.release());
  scroller->SetScrollLimits(from->GetScrollLimit(), false);
  scroller->ScrollTo(from->GetTranslation(), false);
  AddSubView(scroller.release());
  fPane = pane;
}

// Drops the pointer only; the pane is a subview inside the scroller and is not deleted here.
TFeatureView::~TFeatureView() { fPane = nullptr; }

void TFeatureView::DidCreateFromResource() {
  TDataView::DidCreateFromResource();
  // The map pane in its scroller is what the figure shows and stores: a layout without them is
  // broken.
  fPane = dynamic_cast<TFeatureMapPane*>(FindSubView('sqft'));
  if (fPane == nullptr || PaneScroller() == nullptr) FailBrokenLayout("TFeatureView");
}

Str255 TFeatureView::GetDescription() { return GetIndString(kFigureDescriptions, 10); }

// The scroller is asked of the pane each time, so there is no second pointer to keep in step with
// fPane.
TScroller* TFeatureView::PaneScroller() const { return fPane != nullptr ? fPane->GetScroller() : nullptr; }

// A kind other than 1 or 2 leaves the menu as it was, for example the one a copy took over.
void TFeatureView::SetMenuFromPane() {
  if (fPane == nullptr) return;
  const int16_t kind = fPane->GetSequenceKind();
  if (kind == 2) fMenuID = kPeptideViewMenu;
  else if (kind == 1) fMenuID = kNucleotideViewMenu;
}

// The inherited count gets false, so the figure itself is counted once, by the 324 above it. For
// the pane, its own AddMemorySize figure takes the place of the general estimate of its view tree:
// one is added, the other subtracted.
void TFeatureView::AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const {
  if (includeSelf) total += 324;
  TChildView::AddMemorySize(total, ignored, false);
  if (fPane != nullptr) {
    fPane->AddMemorySize(total, ignored, true);
    total -= EstimateViewTreeSize(fPane);
  }
}

// The order must match WriteTo: the data figure's part, then the pane's. The menu comes last
// because the pane knows its sequence kind only after it has been read.
void TFeatureView::ReadFrom(CStream_AC& stream) {
  TDataView::ReadFrom(stream);
  if (fPane == nullptr) RequireThrow();
  fPane->ReadFrom(stream);
  TScroller* scroller = PaneScroller();
  if (scroller == nullptr) RequireThrow();
  VRect frame = GetShapeRect();
  ScaleLongRect(fMagnification, true, frame);
  SetScrollerFrame(frame);
  SetMenuFromPane();
}

// Nothing is written between the two parts, so a change to either one's length or order must be
// made in ReadFrom as well.
void TFeatureView::WriteTo(CStream_AC& stream) {
  TDataView::WriteTo(stream);
  if (fPane != nullptr) fPane->WriteTo(stream);
}

void TFeatureView::PasteText(CStream_AC& stream) {
  if (fPane != nullptr) fPane->PasteText(stream);
}

void TFeatureView::WriteText(CStream_AC& stream) {
  if (fPane != nullptr) fPane->WriteText(stream);
}

void TFeatureView::GetSelectionFormat(TFormatString& format, int16_t part) {
  TShapeView::GetSelectionFormat(format, part);
  // The pane's format is merged in only while the figure is outside the target chain; inside it,
  // the caller gets the shape's format alone.
  if (!IsInTargetChain() && fPane != nullptr) {
    TFormatString inner;
    fPane->GetSelectionFormat(inner, part);
    format.MergeFrom(inner);
  }
}

void TFeatureView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TDataView::ApplyFormat(format, part, redraw);
  if (fPane != nullptr) fPane->ApplyFormat(format, part, redraw);
}

// The selection is the pane's alone: the figure adds no bytes of its own here or in
// WriteSelection, so the two stay a pair.
void TFeatureView::ReadSelection(CStream_AC& stream, bool redraw) {
  if (fPane != nullptr) fPane->ReadSelection(stream, redraw);
}

void TFeatureView::WriteSelection(CStream_AC& stream) {
  if (fPane != nullptr) fPane->WriteSelection(stream);
}

void TFeatureView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TDataView::ReadFormatData(stream, part, redraw);
  if (fPane != nullptr) fPane->ReadFormatData(stream, part, redraw);
}

void TFeatureView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TShapeView::WriteFormatData(stream, part);
  if (fPane != nullptr) fPane->WriteFormatData(stream, part);
}

void TFeatureView::EnableMenuCommands() {
  TDocumentView::EnableMenuCommands();
  // Fitting is offered only inside a container; HandleMenuCommand does not test that again.
  EnableCommand(cFitFeatureMap, fParent != nullptr);
}

bool TFeatureView::HandleMenuCommand(CommandNumber command) {
  if (command != cFitFeatureMap) return TDocumentView::HandleMenuCommand(command);
  FitToContents(true);
  if (GetDocument() != nullptr) GetDocument()->StoredDataChanged(cFitFeatureMap, this);
  return true;
}

void TFeatureView::AttachPrintHandler() {
  if (fPane == nullptr) RequireThrow();
  // The lookup keeps a second call from attaching a second printer. The new object's pointer is
  // not kept: DetachPrintHandler finds it again by the same 'prnt'.
  if (fPane->GetBehaviorWithIdentifier('prnt') == nullptr)
    new TViewPrinter(fPane, GetInfo() != nullptr ? GetInfo()->GetName() : std::string());
}

void TFeatureView::DetachPrintHandler() {
  if (fPane == nullptr) return;
  if (TBehavior* handler = fPane->GetBehaviorWithIdentifier('prnt')) {
    // Taken off the pane before the delete, so the pane never holds a pointer to a freed behavior.
    fPane->RemoveBehavior(handler);
    delete handler;
  }
}

// The adorner is on the pane before the inherited activation and comes off after the inherited
// deactivation, so it is there for the whole of both. Without a pane not even the inherited call
// is made.
void TFeatureView::SetActive(bool active) {
  if (fPane == nullptr) return;
  if (active) {
    fPane->AddAdorner(&gSelectionAdorner, 127, fPane->Focus());
    TDataView::SetActive(true);
    // Edited in place, the map scrolls with bars of its own beside it.
    if (fParent != nullptr && !IsEditing()) {
      // Reached only if the inherited call has not already begun editing; a figure without a
      // parent gets no bars from here.
      BeginEditing();
      AdjustFigureFrame(true);
    }
  } else {
    // Read beforehand because the inherited call may end the editing; the frame is adjusted only
    // when it did.
    const bool wasEditing = IsEditing();
    TDataView::SetActive(false);
    if (wasEditing && !IsEditing()) AdjustFigureFrame(true);
    fPane->RemoveAdorner(&gSelectionAdorner, fPane->Focus());
  }
}

// The window's target follows the figure: the pane becomes target on activation. On deactivation
// it is cleared only if it is still the pane and the pane agrees to resign; a refusal leaves the
// target in place.
void TFeatureView::DoActivate(bool active) {
  TChildView::DoActivate(active);
  if (fPane == nullptr) return;
  TWindow* window = GetWindow();
  if (window == nullptr) return;
  if (active) {
    if (window->GetTarget() != fPane) window->SetTarget(fPane);
  } else if (window->GetTarget() == fPane) {
    if (fPane->WillingToResignTarget()) window->SetTarget(nullptr);
  }
}

// With 15 of bar room, a map 100 high and 200 wide reports 115 by 215 while edited.
// SetContentBounds takes the same amount off again, so the two must change together.
VRect TFeatureView::GetContentBounds() const {
  VRect r = GetBounds();
  if (IsEditing()) {
    r.bottom += kFigureScrollBarRoom;
    r.right += kFigureScrollBarRoom;
  }
  return r;
}

// LayOutPane moves the scroller only at 100 %, so the frame is brought up to date on the return to
// it.
void TFeatureView::SetMagnification(int32_t code, bool redraw) {
  TDataView::SetMagnification(code, redraw);
  if (code != kMagnification100 || fPane == nullptr) return;
  LayOutPane();
}

// Example with a note height of 30: a figure from 0 to 300, scrolled to 100, leaves room for 270.
// If the last whole line above 370 ends at 364, whole is 264, the map's frame ends at 264 and the
// note takes 264 to 294. A figure no higher than two notes gets none, as too little map would be
// left.
bool TFeatureView::LayOutPane() {
  if (fPane == nullptr) return false;
  TScroller* scroller = PaneScroller();
  if (scroller == nullptr) RequireThrow();
  const VRect oldNote = fNote;
  VRect frame = GetShapeRect();
  fNote = VRect{};
  const int32_t top = scroller->GetTranslation().v;
  if (!IsEditing() && fParent != nullptr && fPane->GetSize().v > frame.Height() &&
      frame.Height() > 2 * kFigureNoteHeight) {
    const int32_t room = frame.Height() - kFigureNoteHeight;
    const int32_t whole = fPane->WholeLinesBottom(top + room) - top;
    // When no whole line fits, WholeLinesBottom gives 0 and whole is zero or less; the map then
    // fills the room with a cut line.
    frame.bottom = frame.top + (whole > 0 ? whole : room);
    fNote = VRect{frame.bottom, frame.left, frame.bottom + kFigureNoteHeight, frame.right};
  }
  const bool changed = fNote != oldNote;
  // At another magnification the note is still worked out and its change reported, but the
  // scroller's frame is left alone.
  if (fMagnification != kMagnification100) return changed;
  if (frame == scroller->GetFrame()) return changed;
  SetScrollerFrame(frame);
  return true;
}

void TFeatureView::SetScrollerFrame(const VRect& frame) {
  TScroller* scroller = PaneScroller();
  if (scroller == nullptr) RequireThrow();
  scroller->SetFrame(frame, false);
  // The scroll range is what of the map the new frame leaves out, and the bars keep to the
  // frame's right and bottom edges: left where they were, they would lie over the map, which
  // would run on under them and take the clicks meant for them.
  fPane->UpdateScrollerLimits(false);
  // Must follow SetFrame, since the bars are placed from the scroller's frame.
  PlaceScrollBars();
}

// A frame from 0, 0 to 100, 200 (v, h) puts the vertical bar at top -1, left 200, bottom 101,
// right 216 and the horizontal one at top 100, left -1, bottom 116, right 201. Each bar is tested
// by itself, as EndEditing and BeginEditing handle them one at a time.
void TFeatureView::PlaceScrollBars() {
  TScroller* scroller = PaneScroller();
  if (scroller == nullptr) return;
  const VRect frame = scroller->GetFrame();
  if (fVBar != nullptr) fVBar->SetFrame(VRect{frame.top - 1, frame.right, frame.bottom + 1, frame.right + 16}, false);
  if (fHBar != nullptr) fHBar->SetFrame(VRect{frame.bottom, frame.left - 1, frame.bottom + 16, frame.right + 1}, false);
}

void TFeatureView::PaneHeightChanged() {
  // The cached picture is thrown away only if frame or note really changed.
  if (LayOutPane()) DiscardCachedPictureAndRedraw(true);
}

void TFeatureView::DrawShape() {
  TDataView::DrawShape();
  TScroller* scroller = PaneScroller();
  if (fNote.IsEmpty() || fPane == nullptr || scroller == nullptr) return;
  const int32_t top = scroller->GetTranslation().v;
  TFeatureMapPane::ShownResidues shown;
  // Asks for exactly the stretch the scroller shows, so the numbers in the note match the lines
  // above it. Without lines there is no note text to draw.
  if (!fPane->GetShownResidues(top, top + scroller->GetSize().v, shown)) return;
  // The order fixes ^0 to ^3: residues 1 to 600 of a sequence numbered 1 to 4500 give 1, 600, 1,
  // 4500.
  const std::string params[4] = {std::to_string(shown.first), std::to_string(shown.last),
                                 std::to_string(shown.sequenceFirst), std::to_string(shown.sequenceLast)};
  std::vector<Str255> lines;
  for (int16_t n = 0; n < kFigureNoteLines; ++n)
    lines.push_back(SubstituteParams(GetIndString(kFigureNoteTexts, int16_t(kFeatureMapNoteItem + n)), params));
  DrawFigureNote(ViewToQDRect(fNote), lines);
}

// Can be called again safely for the bars: each is made only if missing. Without a scroller none
// are made, and the figure does not count as edited.
void TFeatureView::BeginEditing() {
  TScroller* scroller = PaneScroller();
  if (scroller == nullptr) return;
  // Edited, the map shows whole, scrolled; the note goes.
  if (!fNote.IsEmpty()) {
    fNote = VRect{};
    SetScrollerFrame(GetShapeRect());
  }
  auto makeBar = [&](VHSelect axis) {
    auto* bar = new TScrollBar();
    AddSubView(bar);
    // A provisional size; PlaceScrollBars gives the real one once both bars exist.
    bar->SetFrame(VRect{0, 0, axis == vSel ? 32 : 16, axis == vSel ? 16 : 32}, false);
    bar->SetSizeDeterminer(sizeVariable, sizeVariable);
    // The range goes in before the value, so the scroll position is set on a bar that already
    // covers it.
    bar->SetMaximum(axis == vSel ? scroller->GetScrollLimit().v : scroller->GetScrollLimit().h, false);
    bar->SetScroller(scroller, axis);
    bar->SetValue(axis == vSel ? scroller->GetTranslation().v : scroller->GetTranslation().h, false);
    return bar;
  };
  if (fVBar == nullptr) fVBar = makeBar(vSel);
  if (fHBar == nullptr) fHBar = makeBar(hSel);
  PlaceScrollBars();
}

void TFeatureView::EndEditing() {
  if (fPane == nullptr) RequireThrow();
  // Each bar leaves the subviews before it is deleted, and its pointer is cleared so that
  // IsEditing is false by the time LayOutPane decides about the note.
  for (TScrollBar** bar : {&fHBar, &fVBar}) {
    if (*bar == nullptr) continue;
    RemoveSubView(*bar);
    delete *bar;
    *bar = nullptr;
  }
  // Left in place, the map shows and prints whole lines from its first, as one put back from its
  // own window does: the scroll it was worked at would cut its first line.
  const bool scrolledBack = fParent != nullptr && ScrollFigureContentToStart(PaneScroller());
  // LayOutPane stands first in the condition so that it runs every time; behind scrolledBack it
  // would be skipped whenever the map had been scrolled.
  if (LayOutPane() || scrolledBack) DiscardCachedPictureAndRedraw(true);
}

// In a container the selection adorner comes off, to return with SetActive; standing alone the
// pane carries it all the time. The inherited call sets the parent before LayOutPane, which lets
// the note appear only in a container.
void TFeatureView::SetParent(MFigureContainer* parent) {
  bool scrolledBack = false;
  if (parent != nullptr) {
    if (fPane != nullptr) fPane->RemoveAdorner(&gSelectionAdorner, false);
    TShapeView::SetParent(parent);
    scrolledBack = ScrollFigureContentToStart(PaneScroller());
  } else {
    TShapeView::SetParent(nullptr);
    if (fPane != nullptr) fPane->AddAdorner(&gSelectionAdorner, 127, false);
  }
  // In a notebook a map taller than the figure has its note; alone it shows whole.
  if (fPane != nullptr && (LayOutPane() || scrolledBack)) DiscardCachedPicture();
}


void TFeatureView::SetBounds(const VRect& bounds, bool redraw) {
  TDataView::SetBounds(bounds, redraw);
  if (fPane == nullptr) return;
  // The width goes first: it can rewrap the lines and so change the pane's height, which
  // LayOutPane compares with the frame. LayOutPane is still needed when that height stays the
  // same, as the figure's own has changed.
  fPane->SetLayoutWidth(bounds.Width());
  LayOutPane();
}

void TFeatureView::SetContentBounds(const VRect& bounds, bool redraw) {
  VRect r = bounds;
  if (IsEditing()) {
    r.bottom -= kFigureScrollBarRoom;
    r.right -= kFigureScrollBarRoom;
  }
  SetBounds(r, redraw);
}

void TFeatureView::SetDocument(TDocument* document) {
  TDataView::SetDocument(document);
  if (fPane != nullptr) fPane->SetDocument(document);
}

void TFeatureView::FitToContents(bool redraw) {
  if (fPane == nullptr) return;
  // Copied before SetBounds, which may resize the pane. Bounds starting at 10, 20 with a pane 300
  // high and 500 wide become 10, 20, 310, 520; the top left corner stays.
  const VPoint size = fPane->GetSize();
  SetBounds(VRect{fBounds.top, fBounds.left, fBounds.top + size.v, fBounds.left + size.h}, redraw);
}

TFeatureView* MakeFeatureFigure(MFeatureClip& clip, TDocument* document, const VPoint& largestSize) {
  // No tree (-1), an empty clip and several sequences all throw, whereas the flag below is a
  // normal refusal answered with null.
  if (clip.CountSequences() != 1) RequireThrow();
  if ((clip.GetTreeFlags() & kTreeFlagNoFeatureFigure) != 0) return nullptr;
  TChildView* made = MakeFigureOfKind(kFeatureViewKind, document);
  auto* figure = dynamic_cast<TFeatureView*>(made);
  if (figure == nullptr) {
    delete made;
    RequireThrow();
  }
  // Frees the figure if a later step throws; the caller becomes owner only at the final release.
  std::unique_ptr<TFeatureView> owner(figure);
  TFeatureMapPane* pane = figure->GetPane();
  // The sequence must be in the pane before its position columns are measured and its size is
  // fitted.
  clip.ShowSequenceIn(*pane);
  figure->SetMenuID(clip.GetSequenceKind() == 2 ? kPeptideViewMenu : kNucleotideViewMenu);
  pane->MeasurePositionColumns();
  VPoint size = clip.GetContentSize();
  const TFeatureMapPane::PositionColumns columns = pane->GetPositionColumns();
  // The wider of the column's area and its numbers plus gap counts: area 40, numbers 36 and gap 6
  // add 42.
  if (columns.leftShown) size.h += std::max<int32_t>(columns.leftAreaWidth, columns.leftNumberWidth + columns.gap);
  if (columns.rightShown) size.h += std::max<int32_t>(columns.rightAreaWidth, columns.rightNumberWidth + columns.gap);
  // The first bounds only set the width the lines wrap in; FitToContents then takes the height
  // that results.
  figure->SetBounds(VRect{0, 0, size.v, size.h}, false);
  figure->FitToContents(false);
  VRect bounds = figure->GetBounds();
  if (bounds.right > largestSize.h) {
    // A narrower map wraps into more lines: its height is fitted again at the width it gets.
    figure->SetBounds(VRect{0, 0, bounds.bottom, largestSize.h}, false);
    figure->FitToContents(false);
    bounds = figure->GetBounds();
  }
  // Cuts what is still too large: a map 900 high and 500 wide under a limit of 400 by 500 becomes
  // 400 by 500, and LayOutPane sees to the rest once the figure has a parent.
  const VRect limited{0, 0, std::min(largestSize.v, bounds.bottom), std::min(largestSize.h, bounds.right)};
  if (!(limited == bounds)) figure->SetBounds(limited, false);
  if (TGeneralInfo* info = figure->GetInfo()) {
    // The clip hands over a handle of the caller's, held by the owner object for this block. A
    // null one leaves the comment unset, but the name is set either way.
    CHandleOwner comment(clip.CopyCommentData());
    if (comment.Get() != nullptr) info->SetCommentData(comment.Get());
    info->SetName(clip.GetSequenceName());
  }
  return owner.release();
}

void RegisterFeatureViewClasses() { RegisterClass<TFeatureView>("TFeatureView"); }
