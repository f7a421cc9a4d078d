/*
 * Holds the geometry, streaming, drawing and mouse handling that rectangular figures share.
 * fBounds is the central state: moving, aligning, mapping, resizing and restoring a size work out
 * a new rectangle and pass it to SetBounds, which refits the view's frame. Display, content and
 * outer rectangles are derived from it on demand, moved to the view's origin and scaled. A
 * mouse-down on a handle of a selected figure posts a TShapeResizer, while a tool asks a prototype
 * for a TShapeSketcher; both limit the drag to a page, draw XOR feedback, and change figure bounds
 * in unscaled coordinates. Selection and activation show through two shared adorners.
 */
#include "ui/ShapeView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/Scroller.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/FormatString.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

namespace {

// These two objects serve all shape figures at once, so they hold no state of a single figure and
// must not be deleted by whoever gets their address.
TShapeResizerAdorner gResizerAdorner;
TShapeTargetAdorner gTargetAdorner;

int32_t Sign(int32_t v) { return v < 0 ? -1 : 1; }

// Puts the edges back in order after a drag has carried one past its opposite: top 50 and bottom
// 20 become top 20 and bottom 50.
VRect Normalised(const VRect& r) {
  return VRect{std::min(r.top, r.bottom), std::min(r.left, r.right), std::max(r.top, r.bottom),
               std::max(r.left, r.right)};
}

// The hilite of a square for a change of highlight state (identified by the sum of the states).
void HiliteSquare(const Rect& square, int sum) {
  // The sum is the same in both directions, so one branch serves showing and hiding: XOR or
  // inversion done twice restores the pixels. The pen is reset first because FrameRect would
  // otherwise use whatever size and pattern was left behind.
  PenNormal();
  if (sum == hlOff + hlDim) {
    PenMode(patXor);
    FrameRect(&square);
  } else if (sum == hlOff + hlOn) {
    InvertRect(&square);
  } else if (sum == hlDim + hlOn) {
    // The hollow square has already inverted the one-pixel border, so just the interior is
    // inverted here. Inverting the whole square would turn the border back off.
    Rect inner = square;
    InsetRect(&inner, 1, 1);
    InvertRect(&inner);
  }
}

}  // namespace

TShapeResizerAdorner* GetShapeResizerAdorner() { return &gResizerAdorner; }
TShapeTargetAdorner* GetShapeTargetAdorner() { return &gTargetAdorner; }

// A view without a window counts as inactive and gets the dim state.
HLState FigureHiliteState(const TView* view) {
  TWindow* window = view->GetWindow();
  return window != nullptr && window->IsActiveWindow() ? hlOn : hlDim;
}

// With f = -30 and g = 50, g is cut to 30 and f keeps its sign, giving (-30, 30). A zero distance
// does not cut the other one: (0, 50) stays as it is, so a purely horizontal or vertical drag does
// not collapse to nothing.
void ConstrainToSquare(int32_t& f, int32_t& g) {
  const int32_t af = std::abs(f), ag = std::abs(g);
  if (af > 0 && af < ag) g = Sign(g) * af;
  else if (ag > 0 && ag < af) f = Sign(f) * ag;
}

// Starts from a 4 x 4 square around the anchor and adds the fifth unit on the inner side. For a
// rectangle 100 high and 60 wide at the origin, handle 9 has its anchor at v 100, h 60 and covers
// v 97 to 102, h 57 to 62; handle 2 covers v -2 to 3, h 28 to 33. Middle anchors have no inner
// side and take the extra unit at the bottom or right.
VRect GetHandleRect(const VRect& rect, int16_t handle) {
  const int16_t column = HandleColumn(handle), row = HandleRow(handle);
  const int32_t v = row == 1 ? rect.top : row == 2 ? rect.top + rect.Height() / 2 : rect.bottom;
  const int32_t h = column == 1 ? rect.left : column == 2 ? rect.left + rect.Width() / 2 : rect.right;
  VRect square{v - 2, h - 2, v + 2, h + 2};
  if (row == 3) square.top -= 1;
  else square.bottom += 1;
  if (column == 3) square.left -= 1;
  else square.right += 1;
  return square;
}

// ---------------------------------------------------------------------------------------------
// Making and copying

TShapeView::TShapeView() = default;

// The first size given also becomes the natural size, unless the bounds are empty, in which case
// RememberNaturalSize leaves it at zero.
TShapeView::TShapeView(const VRect& bounds, int32_t magnification)
    : TChildView(VPoint{bounds.top, bounds.left}, VPoint{bounds.Height(), bounds.Width()}, magnification),
      fBounds(bounds) {
  AdjustFrame(false);
  RememberNaturalSize();
}

TShapeView::TShapeView(const TShapeView& other, TEventHandler* handler)
    : TChildView(other, handler),
      fBounds(other.fBounds),
      fNaturalHeight(other.fNaturalHeight),
      fNaturalWidth(other.fNaturalWidth),
      fFrame(other.fFrame) {}

// The resource gives the frame, and the bounds lie 2 units inside it, leaving room for the parts
// of the handles and the ring that stick out. The view's origin moves to the corner of the bounds,
// so the subviews are shifted to match: with no earlier translation, one at (10, 10) goes to (8,
// 8).
void TShapeView::DidCreateFromResource() {
  TChildView::DidCreateFromResource();
  VRect frame = GetFrame();
  InsetVRect(frame, 2, 2);
  fBounds = frame;
  const VPoint old = GetTranslation();
  SetTranslation(VPoint{2, 2}, false);
  for (TView* sub : GetSubViews()) {
    VPoint location = sub->GetLocation();
    location.v -= old.v + 2;
    location.h -= old.h + 2;
    sub->SetLocation(location, false);
  }
  RememberNaturalSize();
}

// Answers null when no substitute figure could be made, so callers must check. A figure of an
// unexpected class is deleted before the error is raised, as nobody else holds it yet. The
// placeholder takes over this figure's location and bounds and is told which figure it stands for.
TChildView* TShapeView::MakePlaceholder() {
  TChildView* made = MakeFigureOfKind(kSubstituteViewKind, GetDocument());
  if (made == nullptr) return nullptr;
  auto* placeholder = dynamic_cast<TSubstituteView*>(made);
  if (placeholder == nullptr) {
    delete made;
    RequireThrow();
  }
  placeholder->SetLocation(GetLocation(), false);
  placeholder->SetBounds(fBounds, false);
  placeholder->SetOriginal(this);
  return placeholder;
}

// ---------------------------------------------------------------------------------------------
// Stream and formats

void TShapeView::WriteTo(CStream_AC& stream) {
  // The order must match ReadFrom exactly, because the values carry no tags. The shape's own part
  // comes before the inherited part here, whereas WriteFormatData puts the inherited part first.
  stream.WriteVRect(fBounds);
  stream.WriteLong(fNaturalHeight);
  stream.WriteLong(fNaturalWidth);
  WriteGraphicFrame(stream, fFrame);
  TChildView::WriteTo(stream);
}

void TShapeView::ReadFrom(CStream_AC& stream) {
  // The bounds are kept in a local until the graphic frame has been read, since SetBounds refits
  // the view and the outer bounds depend on the frame's margins.
  const VRect bounds = ReadFigureRect(stream);
  fNaturalHeight = ReadFigureCoordinate(stream);
  fNaturalWidth = ReadFigureCoordinate(stream);
  ReadGraphicFrame(stream, fFrame);
  SetBounds(bounds, false);
  TChildView::ReadFrom(stream);
}

void TShapeView::GetSelectionFormat(TFormatString& format, int16_t part) {
  TChildView::GetSelectionFormat(format, part);
  // The graphic frame is reported for part 0 alone, the same part for which ApplyFormat accepts
  // it.
  if (part == 0) PutGraphicFrameAttribute(fFrame, format, true);
}

void TShapeView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TChildView::ApplyFormat(format, part, redraw);
  if (format == nullptr || part != 0) return;
  bool hasValue = false;
  // The attribute is read into a copy, so a format that has no usable frame value leaves the
  // figure's frame untouched.
  GraphicFrame frame = fFrame;
  if (!GetGraphicFrameAttribute(frame, *format, hasValue) || !hasValue) return;
  fFrame = frame;
  // The view's frame is refitted before the ring is worked out, because GetQDOuterRect already
  // uses the new margins.
  AdjustFigureFrame(redraw);
  if (redraw && Focus()) {
    // Only the ring between the outer rectangle and the display rectangle changes.
    RgnHandle ring = NewRgn(), inner = NewRgn();
    const Rect outer = GetQDOuterRect(), display = GetQDDisplayRect();
    RectRgn(ring, &outer);
    RectRgn(inner, &display);
    DiffRgn(ring, inner, ring);
    InvalidateRegion(ring);
    DisposeRgn(ring);
    DisposeRgn(inner);
  }
}

void TShapeView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TChildView::ReadFormatData(stream, part, redraw);
  ReadGraphicFrame(stream, fFrame);
  // The frame is refitted without drawing, then the whole figure is redrawn once if asked. Unlike
  // ApplyFormat, this does not limit the redraw to the ring.
  AdjustFigureFrame(false);
  if (redraw) ForceRedraw();
}

void TShapeView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TChildView::WriteFormatData(stream, part);
  WriteGraphicFrame(stream, fFrame);
}

// ---------------------------------------------------------------------------------------------
// Geometry

VRect TShapeView::GetDisplayRect() const {
  // The shape rectangle already starts at (0, 0), so scaling changes its size and not its origin.
  // A 40 x 60 shape at double size gives 0, 0, 80, 120.
  VRect r = GetShapeRect();
  if (fMagnification != kMagnification100) ScaleLongRect(fMagnification, true, r);
  return r;
}

VRect TShapeView::GetContentRect() const {
  VRect r = GetContentBounds();
  // Content bounds are in container coordinates; taking off the corner of fBounds makes them
  // relative to the view's origin. This has to happen before scaling, because the offset is
  // unscaled too.
  OffsetVRect(r, -fBounds.left, -fBounds.top);
  if (fMagnification != kMagnification100) ScaleLongRect(fMagnification, true, r);
  return r;
}

// The margins are signed offsets, negative at the top and left, so adding them moves those edges
// outward: a top of 100 with a top margin of -3 gives 97.
VRect TShapeView::GetOuterBounds() const {
  VRect r = GetContentBounds();
  const VRect m = GetGraphicFrameMargins(fFrame);
  return VRect{r.top + m.top, r.left + m.left, r.bottom + m.bottom, r.right + m.right};
}

// Handles and target ring reach 2 units beyond the scaled shape whatever the magnification, so the
// growth comes after scaling. Bounds of 10, 10, 50, 90 at full size need at least 8, 8, 52, 92;
// without the union the inherited frame could cut the handles off.
VRect TShapeView::GetDisplayFrame() const {
  VRect scaled = fBounds;
  if (fMagnification != kMagnification100) ScaleLongRect(fMagnification, true, scaled);
  InsetVRect(scaled, -2, -2);
  return UnionVRect(TChildView::GetDisplayFrame(), scaled);
}

Rect TShapeView::GetQDOuterRect() const {
  VRect r = GetOuterBounds();
  OffsetVRect(r, -fBounds.left, -fBounds.top);
  if (fMagnification != kMagnification100) ScaleLongRect(fMagnification, true, r);
  return ViewToQDRect(r);
}

// A figure opened in its own window is fitted by a different routine from one lying in its
// container, so code that changes the bounds or the graphic frame should come through here.
void TShapeView::AdjustFigureFrame(bool redraw) {
  if ((fFlags & kFigureOpenInOwnWindow) != 0) AdjustOpenFrame(redraw);
  else AdjustFrame(redraw);
}

// The common route for changes of bounds after creation; an override in a subclass therefore also
// sees moves, alignment, mapping, resizing and undo. Equal bounds return at once, so calling this
// does not force a refit or a redraw.
void TShapeView::SetBounds(const VRect& bounds, bool redraw) {
  if (bounds == fBounds) return;
  fBounds = bounds;
  AdjustFigureFrame(redraw);
}

void TShapeView::MoveBy(const VPoint& offset, bool redraw) {
  VRect r = fBounds;
  OffsetVRect(r, offset.h, offset.v);
  SetBounds(r, redraw);
}

void TShapeView::AlignBounds(const AlignmentRule& align, bool redraw) {
  VRect r = fBounds;
  // The rule may be empty, and calling an empty function object would throw; the bounds then stay
  // as they are.
  if (align) align(r);
  SetBounds(r, redraw);
}

void TShapeView::MapBounds(const VRect& from, const VRect& to, bool redraw) {
  VRect r = fBounds;
  MapRectBetween(r, from, to);
  SetBounds(r, redraw);
}

// Empty or inverted bounds are ignored and the size remembered earlier survives, so a collapsed
// figure can still be restored.
void TShapeView::RememberNaturalSize() {
  if (fBounds.bottom <= fBounds.top || fBounds.right <= fBounds.left) return;
  fNaturalHeight = fBounds.Height();
  fNaturalWidth = fBounds.Width();
}

// The top-left corner stays put and the other two edges follow: bounds starting at top 10, left 20
// with a natural size of 40 x 60 become 10, 20, 50, 80. Without a remembered size nothing changes.
void TShapeView::RestoreNaturalSize(bool redraw) {
  if (!HasNaturalSize()) return;
  SetBounds(VRect{fBounds.top, fBounds.left, fBounds.top + fNaturalHeight, fBounds.left + fNaturalWidth}, redraw);
}

void TShapeView::WriteNaturalSize(CStream_AC& stream) {
  stream.WriteLong(fNaturalHeight);
  stream.WriteLong(fNaturalWidth);
}

void TShapeView::ReadNaturalSize(CStream_AC& stream) {
  fNaturalHeight = stream.ReadLong();
  fNaturalWidth = stream.ReadLong();
}

void TShapeView::ReadBounds(CStream_AC& stream, bool redraw) { SetBounds(ReadFigureRect(stream), redraw); }

void TShapeView::WriteBounds(CStream_AC& stream) { stream.WriteVRect(fBounds); }

// ---------------------------------------------------------------------------------------------
// Drawing

void TShapeView::Draw(const VRect&) {
  DrawShape();
}

void TShapeView::DrawShape() {
  // Pen and colours are saved and put back at the end, so that subclasses drawing their shape
  // afterwards do not inherit the frame's settings.
  PenState pen;
  GetPenState(&pen);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  const Rect outer = GetQDOuterRect();
  if (fMagnification == kMagnification100) {
    DrawGraphicFrame(fFrame, outer);
  } else {
    const VRect m = GetGraphicFrameMargins(fFrame);
    if (m.top != 0 || m.left != 0 || m.bottom != 0 || m.right != 0) {
      // At other magnifications the frame is simplified to one gray band. Its width is the top
      // margin turned positive, less the gap when the frame has lines: a margin of -6 with a gap
      // of 2 gives 4, which becomes 2 at half size. The clamp keeps a thin frame visible at one
      // pixel and a huge one within the 16-bit pen size.
      int32_t width = -m.top - (FrameLinesInUse(fFrame) > 0 ? fFrame.gap[0] : 0);
      ScaleLongValue(fMagnification, true, width);
      const int16_t w = int16_t(std::clamp<int32_t>(width, 1, 0x7FFF));
      PenNormal();
      Pattern gray;
      GetQDGlobalsGray(&gray);
      PenPat(&gray);
      PenSize(w, w);
      FrameRect(&outer);
    }
  }
  SetPenState(&pen);
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

// Sets the pattern alone and leaves the pen mode to the caller. The trackers set XOR before
// calling; resetting the pen here would leave trails on the screen.
void TShapeView::DrawSketch(const Rect& r) {
  Pattern gray;
  GetQDGlobalsGray(&gray);
  PenPat(&gray);
  FrameRect(&r);
}

// ---------------------------------------------------------------------------------------------
// Selection, activation and handles

void TShapeView::GetHandlesRegion(RgnHandle region) {
  // The caller supplies and keeps the region, whose former contents are discarded. The result is
  // in QuickDraw coordinates.
  if (region == nullptr) RequireThrow();
  SetEmptyRgn(region);
  RgnHandle square = NewRgn();
  for (CShapeResizerIterator it(GetDisplayRect()); it.More(); it.Next()) {
    const Rect r = ViewToQDRect(it.GetHandleRect());
    RectRgn(square, &r);
    UnionRgn(region, square, region);
  }
  DisposeRgn(square);
}

bool TShapeView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  if (fParent != nullptr && fSelected) {
    // On a tiny figure the squares overlap and the first match wins. On a 4 x 4 figure the point
    // (2, 2) lies in the squares of both handle 1 and handle 9, and handle 1 is taken. A click
    // outside the handles is passed on to the inherited handling.
    for (CShapeResizerIterator it(GetDisplayRect()); it.More(); it.Next())
      if (VPtInRect(where, it.GetHandleRect())) {
        PostCommand(new TShapeResizer(it.GetHandle(), this, where));
        return true;
      }
  }
  return TChildView::HandleMouseDown(where, event, clickParam);
}

void TShapeView::SetActive(bool active) {
  // The comparison needs the old state, so it must come before the inherited call changes it.
  // Adding or removing on a real change alone keeps repeated calls from stacking the ring.
  if (active != IsActiveFigure()) {
    if (active) AddAdorner(GetShapeTargetAdorner(), 0, true);
    else RemoveAdorner(GetShapeTargetAdorner(), true);
  }
  TChildView::SetActive(active);
}

void TShapeView::SetSelected(bool selected) {
  // As in SetActive, the old fSelected has to be read before the inherited call. Handles appear
  // just for selectable figures inside a container.
  if (fParent != nullptr && selected != fSelected && (fFlags & kFigureSelectable) != 0) {
    if (selected) AddAdorner(GetShapeResizerAdorner(), 127, true);
    else RemoveAdorner(GetShapeResizerAdorner(), true);
  }
  TChildView::SetSelected(selected);
}

void TShapeView::SetParent(MFigureContainer* parent) {
  // Both adorners go while the figure still has its old parent; once fParent is null, SetSelected
  // no longer touches the handles and could not take them off.
  if (parent == nullptr) {
    RemoveAdorner(GetShapeResizerAdorner(), true);
    RemoveAdorner(GetShapeTargetAdorner(), true);
  }
  TChildView::SetParent(parent);
}

// This figure is the prototype: the sketcher works on a clone, so the tool can use the prototype
// again.
TTracker* TShapeView::MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) {
  return new TShapeSketcher(this, parent, start, magnification);
}

// ---------------------------------------------------------------------------------------------
// Adorners

namespace {

// The handles and the ring show the selection on the screen only: a figure drawn into a picture
// or into an offscreen world (its printout, its export, the cache a data figure draws from) is
// drawn without them. A cache that held them would show them again, inverted by the drawing on
// top, once the figure is no longer selected.
bool SelectionIsShownHere() {
  return !framework::IsDrawingIntoPicture() && !framework::GetOffscreenDrawingState().drawing;
}

}  // namespace

// Works by XOR, so fromHL must be the state now on the screen; a wrong one would leave inverted
// pixels. Squares outside the area are skipped, and pen and colours are restored for the next
// drawing.
void TFigureHandlesAdorner::Hilite(TView* view, const VRect& area, HLState fromHL, HLState toHL) {
  if (fromHL == toHL || !SelectionIsShownHere()) return;
  PenState pen;
  GetPenState(&pen);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  VRect ignored;
  for (const VRect& square : HandleSquares(view))
    if (SectVRect(square, area, ignored)) HiliteSquare(view->ViewToQDRect(square), fromHL + toHL);
  SetPenState(&pen);
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

void TFigureHandlesAdorner::InvalidateView(TView* view) {
  for (const VRect& square : HandleSquares(view)) view->InvalidateVRect(square);
}

std::vector<VRect> TShapeResizerAdorner::HandleSquares(TView* view) const {
  std::vector<VRect> squares;
  // A view that is not a shape yields an empty list, so drawing and invalidating then do nothing.
  if (auto* shape = dynamic_cast<TShapeView*>(view))
    for (CShapeResizerIterator it(shape->GetDisplayRect()); it.More(); it.Next()) squares.push_back(it.GetHandleRect());
  return squares;
}

void TShapeTargetAdorner::Draw(TView* view, const VRect& area) { Hilite(view, area, hlOff, FigureHiliteState(view)); }

// The ring lies in the 2 units just outside the content. For content 0, 0, 40, 60 the outer edge
// is -2, -2, 42, 62: the dim state draws the outer pixel, the full state both, and going from dim
// to full adds the inner one at -1, -1, 41, 61. The OR mode with a gray pattern leaves the pixels
// between its dots as they were.
void TShapeTargetAdorner::Hilite(TView* view, const VRect&, HLState fromHL, HLState toHL) {
  if (fromHL == toHL || !SelectionIsShownHere()) return;
  auto* shape = dynamic_cast<TShapeView*>(view);
  if (shape == nullptr) return;
  Rect r = shape->GetQDContentRect();
  InsetRect(&r, -2, -2);
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  PenNormal();
  ForeColor(blackColor);
  Pattern gray;
  GetQDGlobalsGray(&gray);
  PenPat(&gray);
  PenMode(patOr);
  const int sum = fromHL + toHL;
  if (sum == hlOff + hlOn) PenSize(2, 2);
  if (sum == hlDim + hlOn) InsetRect(&r, 1, 1);
  FrameRect(&r);
  SetPenState(&pen);
  RGBForeColor(&fore);
}

void TShapeTargetAdorner::InvalidateView(TView* view) {
  auto* shape = dynamic_cast<TShapeView*>(view);
  if (shape == nullptr) return;
  VRect content = shape->GetContentRect();
  VRect ring = content;
  InsetVRect(ring, -2, -2);
  // Four strips, 2 units wide, cover the ring and leave the content out, which spares redrawing a
  // possibly costly figure.
  view->InvalidateVRect(VRect{ring.top, ring.left, content.top, ring.right});
  view->InvalidateVRect(VRect{content.bottom, ring.left, ring.bottom, ring.right});
  view->InvalidateVRect(VRect{ring.top, ring.left, ring.bottom, content.left});
  view->InvalidateVRect(VRect{ring.top, content.right, ring.bottom, ring.right});
}

// ---------------------------------------------------------------------------------------------
// Resizing by a handle

TShapeResizer::TShapeResizer(int16_t handle, TShapeView* figure, const VPoint& start)
    : TTracker(cResize, FigureContext(figure), true, true, FigureContext(figure), figure, figure->GetScroller(),
               start),
      fFigure(figure),
      fColumn(HandleColumn(handle)),
      fRow(HandleRow(handle)),
      fNewBounds(figure->GetBounds()),
      fOldBounds(figure->GetBounds()),
      fScaledBounds(figure->GetBounds()) {
  // The framework's own limiting is switched off because ConstrainPoint keeps the drag inside a
  // page instead. The scaled copy of the bounds serves feedback and squaring, the unscaled ones
  // the final result.
  fConstrainToView = false;
  ScaleLongRect(figure->GetMagnification(), true, fScaledBounds);
  SetUpLimits(start);
}

// Works out how far the dragged edges may move. For a page 0, 0, 800, 600 and outer bounds 100,
// 100, 200, 300, handle 9 allows v offsets from -200 to 600 and h offsets from -300 to 300. The
// outer bounds are used so that the graphic frame stays on the page too. No limit applies if the
// figure is not wholly inside the page. The constructor calls this, so an override in a subclass
// is not reached from there.
void TShapeResizer::SetUpLimits(const VPoint& start) {
  MFigureContainer* parent = fFigure->GetParent();
  VPoint point = start;
  fFigure->LocalToSuper(point);
  const int32_t zoom = parent != nullptr ? parent->GetContainerMagnification() : kMagnification100;
  ScaleLongPoint(zoom, false, point);
  VRect page;
  FindContainerPage(parent, point, page);
  const VRect outer = fFigure->GetOuterBounds();
  VRect inside;
  fLimitApplies = !page.IsEmpty() && SectVRect(outer, page, inside) && inside == outer;
  fLimit = VRect{};
  if (fLimitApplies) {
    VPoint reference = point;
    if (fRow == 3) reference.v = outer.bottom;
    else if (fRow == 1) reference.v = outer.top;
    if (fColumn == 3) reference.h = outer.right;
    else if (fColumn == 1) reference.h = outer.left;
    fLimit = VRect{page.top - reference.v, page.left - reference.h, page.bottom - reference.v,
                   page.right - reference.h};
  }
}

void TShapeResizer::ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  if (!fLimitApplies) return;
  MFigureContainer* parent = fFigure->GetParent();
  const int32_t zoom = parent != nullptr ? parent->GetContainerMagnification() : kMagnification100;
  VPoint offset{next.v - anchor.v, next.h - anchor.h};
  ScaleLongPoint(zoom, false, offset);
  // The upper bound is raised to the lower one where needed because std::clamp requires an ordered
  // range.
  offset.v = std::clamp(offset.v, fLimit.top, std::max(fLimit.top, fLimit.bottom));
  offset.h = std::clamp(offset.h, fLimit.left, std::max(fLimit.left, fLimit.right));
  ScaleLongPoint(zoom, true, offset);
  next = VPoint{anchor.v + offset.v, anchor.h + offset.h};
  if (phase != trackPress && (GetModifiers() & shiftKey) != 0) {
    // Finds the fixed corner opposite the dragged one and squares the distances from it. With the
    // fixed corner at (0, 0), a drag to (120, 90) becomes (90, 90). Squaring just shortens a
    // distance, so the result stays within the limit applied above.
    VPoint corner = anchor;
    if (fRow == 3) corner.v -= fScaledBounds.Height();
    else if (fRow == 1) corner.v += fScaledBounds.Height();
    if (fColumn == 3) corner.h -= fScaledBounds.Width();
    else if (fColumn == 1) corner.h += fScaledBounds.Width();
    int32_t f = next.v - corner.v, g = next.h - corner.h;
    ConstrainToSquare(f, g);
    next = VPoint{corner.v + f, corner.h + g};
  }
}

// A middle row or column leaves both edges of that direction alone. Dragging handle 9 of 10, 10,
// 50, 50 up by 60 puts the bottom at -10, and ordering the edges gives -10, 10, 10, 50.
VRect TShapeResizer::MovedEdges(const VRect& rect, const VPoint& offset) const {
  VRect r = rect;
  if (fRow == 3) r.bottom += offset.v;
  else if (fRow == 1) r.top += offset.v;
  if (fColumn == 3) r.right += offset.h;
  else if (fColumn == 1) r.left += offset.h;
  return Normalised(r);
}

void TShapeResizer::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool mouseDidMove) {
  // Drawn in XOR: the call that turns the feedback off draws it again, which removes it.
  if (!mouseDidMove) return;
  TView* super = fFigure->GetSuperView();
  if (super == nullptr) RequireThrow();
  if (!fFigure->CanFocusSuperview()) return;
  FocusSaver saver;
  if (!super->Focus()) return;
  // Mouse offsets are in scaled units of the superview, so they are added to the scaled bounds and
  // drawn with the superview focused, not the figure.
  VRect r = MovedEdges(fScaledBounds, VPoint{next.v - anchor.v, next.h - anchor.h});
  PenNormal();
  PenMode(patXor);
  fFigure->DrawSketch(super->ViewToQDRect(r));
  PenNormal();
}

TTracker* TShapeResizer::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  if (phase != trackRelease) return this;
  // Releasing at the starting point answers null, so no command results that would change nothing.
  if (next == anchor) return nullptr;
  VPoint offset{next.v - anchor.v, next.h - anchor.h};
  ScaleLongPoint(fFigure->GetMagnification(), false, offset);
  if (fLimitApplies) {
    // Limited again because scaling the point up and back down can round it a unit past the page
    // edge.
    offset.v = std::clamp(offset.v, fLimit.top, std::max(fLimit.top, fLimit.bottom));
    offset.h = std::clamp(offset.h, fLimit.left, std::max(fLimit.left, fLimit.right));
  }
  fNewBounds = MovedEdges(fOldBounds, offset);
  return this;
}

void TShapeResizer::Perform() {
  fFigure->SetBounds(fNewBounds, true);
  TTracker::Perform();
}


void TShapeResizer::Undo() {
  fFigure->SetBounds(fOldBounds, true);
  TTracker::Undo();
}

// ---------------------------------------------------------------------------------------------
// Sketching a new figure

TChildView* CloneForSketch(TChildView* prototype, MFigureContainer* parent, bool forDocument) {
  TDocument* document = parent->GetContainerView()->GetDocument();
  if (forDocument && document == nullptr) RequireThrow();
  // Clone answers a general copyable object, so the result is cast across to a view and then
  // checked to be a child view; anything else is an error.
  TChildView* figure = RequireCast<TChildView>(dynamic_cast<TView*>(prototype->Clone(forDocument ? document : nullptr)));
  if (figure == nullptr) RequireThrow();
  return figure;
}

TFigureSketcher::TFigureSketcher(TChildView* newFigure, MFigureContainer* parent, const VPoint& start)
    : TTracker(cDraw, parent->GetContainerView()->GetDocument(), true, true,
               parent->GetContainerView()->GetDocument(), parent->GetContainerView(),
               parent->GetContainerView()->GetScroller(), start),
      fNewFigure(newFigure),
      fParent(parent) {
  fConstrainToView = false;
}

TFigureSketcher::~TFigureSketcher() {
  // A command never performed, or undone, still owns the figure. After it has been performed the
  // container has it, and deleting it here would leave the container with a dangling view.
  if (!IsDone()) delete fNewFigure;
}

void TFigureSketcher::Perform() {
  TDocumentView* view = fParent->GetContainerView();
  // The document is set before the figure joins the view, and the placed event goes out last, when
  // the figure is in the container and selected. The selection event is skipped if adding it has
  // already selected it.
  fNewFigure->SetDocument(view->GetDocument());
  view->AddSubView(fNewFigure);
  fNewFigure->ForceRedraw();
  if (!fNewFigure->IsSelected()) fNewFigure->DispatchEvent(kSelectFigureAloneEvent, fNewFigure, nullptr);
  fNewFigure->DispatchEvent(kFigurePlacedEvent, fNewFigure, nullptr);
}

void TFigureSketcher::Undo() {
  // Runs the steps of Perform backwards. The removal event and the redraw request need the figure
  // still in its container, so both precede RemoveSubView.
  fNewFigure->DispatchEvent(kPlacedFigureRemovedEvent, fNewFigure, nullptr);
  fNewFigure->ForceRedraw();
  fParent->GetContainerView()->RemoveSubView(fNewFigure);
  fNewFigure->SetDocument(nullptr);
}

TShapeSketcher::TShapeSketcher(TShapeView* prototype, MFigureContainer* parent, const VPoint& start,
                               int32_t magnification)
    : TFigureSketcher(CloneForSketch(prototype, parent, true), parent, start),
      fFigure(static_cast<TShapeView*>(fNewFigure)) {
  // SetUpLimits unscales the start by the figure's magnification, so this must come first.
  fFigure->SetMagnification(magnification, false);
  SetUpLimits(start);
  VPoint pinned = start;
  ScaleLongPoint(magnification, false, pinned);
  pinned.v = std::clamp(pinned.v, fLimit.top, std::max(fLimit.top, fLimit.bottom));
  pinned.h = std::clamp(pinned.h, fLimit.left, std::max(fLimit.left, fLimit.right));
  ScaleLongPoint(magnification, true, pinned);
  // All three points begin at the start pinned to the page, so the sketch opens empty and its
  // anchor corner cannot lie outside the page.
  fAnchorPoint = fPreviousPoint = fNextPoint = pinned;
}

// Here fLimit is the page rectangle itself, in unscaled container coordinates, not a range of
// offsets as in TShapeResizer.
void TShapeSketcher::SetUpLimits(const VPoint& start) {
  VPoint point = start;
  ScaleLongPoint(fFigure->GetMagnification(), false, point);
  FindContainerPage(fParent, point, fLimit);
}

void TShapeSketcher::ConstrainPoint(TrackPhase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  const int32_t zoom = fParent->GetContainerMagnification();
  ScaleLongPoint(zoom, false, next);
  next.v = std::clamp(next.v, fLimit.top, std::max(fLimit.top, fLimit.bottom));
  next.h = std::clamp(next.h, fLimit.left, std::max(fLimit.left, fLimit.right));
  ScaleLongPoint(zoom, true, next);
  if ((GetModifiers() & shiftKey) != 0 && !(next == anchor)) {
    // From anchor (10, 10) a drag to (40, 70) gives distances 30 and 60, cut to 30 each, so the
    // corner lands on (40, 40).
    int32_t f = next.v - anchor.v, g = next.h - anchor.h;
    ConstrainToSquare(f, g);
    next = VPoint{anchor.v + f, anchor.h + g};
  }
}

void TShapeSketcher::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) {
  // XOR: drawn alike to show and to remove.
  if (next == anchor) return;
  const VRect r = Normalised(VRect{anchor.v, anchor.h, next.v, next.h});
  PenNormal();
  PenMode(patXor);
  fFigure->DrawSketch(fView->ViewToQDRect(r));
  PenNormal();
}

TTracker* TShapeSketcher::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  if (phase != trackRelease) return this;
  VRect r = Normalised(VRect{anchor.v, anchor.h, next.v, next.h});
  ScaleLongRect(fFigure->GetMagnification(), false, r);
  // No redraw is asked for, as the figure joins the view later, in Perform.
  fFigure->SetBounds(r, false);
  // A plain click places the figure at the size the prototype remembered: at full size, a click at
  // (100, 100) with a natural size of 72 x 72 gives 100, 100, 172, 172. SetBounds must run first,
  // since RestoreNaturalSize keeps the current top-left corner.
  if (!HasMovedPastThreshold() || next == anchor) fFigure->RestoreNaturalSize(false);
  return this;
}



