/*
 * Draws, stores, formats and edits straight and curved line figures, each held as a start, middle
 * and end point in unscaled container coordinates. Drawing takes those points through
 * GetDisplayPoints (magnified) and GetViewPoints (relative to the figure), then into a QuickDraw
 * polygon or polyline; bounds are computed from the unscaled points. A press on a handle of a
 * selected figure posts a resizer, and a line tool starts a sketcher on a clone; both track in
 * magnified coordinates and convert back to unscaled ones on release. Code that changes the points
 * follows with AdjustFrame, since the frame depends on them.
 */
#include "ui/ArrowView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/Scroller.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/ShapeView.h"

namespace {

// Selected figures refer to this one instance, and SetSelected removes it by the same pointer that
// it added, so it has to live as long as any figure does.
TArrowResizerAdorner gArrowAdorner;

int32_t Sign(int32_t v) { return v < 0 ? -1 : 1; }

// The points may come in either order; the result is normalized. A horizontal or vertical line
// gives a rectangle of zero height or width, as pen width and heads are not counted.
VRect SpannedRect(const VPoint& a, const VPoint& b) {
  return VRect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// With toDisplay true, goes from stored to magnified coordinates; with false, from magnified back
// to stored.
VPoint Scaled(int32_t code, VPoint p, bool toDisplay) {
  ScaleLongPoint(code, toDisplay, p);
  return p;
}

}  // namespace

TArrowResizerAdorner* GetArrowResizerAdorner() { return &gArrowAdorner; }

// ---------------------------------------------------------------------------------------------
// The arrow polygon

PolyHandle BuildArrowPolygon(Point s, Point e, const LineMetrics& metrics) {
  // A zero length would be a divisor below, so coinciding ends give null, which callers have to
  // expect.
  if (s == e) return nullptr;
  const double dv = double(e.v) - s.v, dh = double(e.h) - s.h;
  const double length = std::sqrt(dv * dv + dh * dh);
  int32_t c = metrics.penWidth;
  // The one-pixel frame drawn around the polygon adds a pixel of thickness, so an exactly
  // horizontal or vertical line is built one narrower. Width 4 gives corners 3 apart, and framing
  // them covers 4 rows.
  if (c > 0 && (dv == 0 || dh == 0)) --c;
  // The sideways offset of the edges is split into two whole parts, a and b, so that an odd width
  // loses nothing to rounding. For a horizontal line of width 4, c is 3, ah is int(1.5) = 1 and bh
  // is 3 - 1 = 2: the edges at the plain start lie 1 above and 2 below the line.
  const int32_t av = int32_t(0.5 * c * dv / length);
  const int32_t bv = int32_t(c * dv / length - av);
  const int32_t ah = int32_t(0.5 * c * dh / length);
  const int32_t bh = int32_t(c * dh / length - ah);
  const bool startHead = (metrics.lineStyle & 1) != 0, endHead = (metrics.lineStyle & 2) != 0;
  int32_t eH = 0, eV = 0, wV = 0, wH = 0;
  if (startHead || endHead) {
    // e runs along the line from the tip to the base of the head, w runs across it by half the
    // head's width. On a horizontal line with a 12 by 12 head, eH is 12 and wH is 6, so the wings
    // lie 12 back from the tip and 6 to either side.
    eH = int32_t(metrics.headLength * dh / length);
    eV = int32_t(metrics.headLength * dv / length);
    wV = int32_t(metrics.headWidth * dv / (2 * length));
    wH = int32_t(metrics.headWidth * dh / (2 * length));
  }
  // QuickDraw takes 16-bit coordinates; the sums are made in 32 bits and clamped, so a head near
  // the limit is flattened against it instead of wrapping round.
  auto h16 = [](int32_t v) { return ClampToShort(v); };
  PolyHandle poly = OpenPoly();
  // The outline goes round the line once: across the start, along one edge, across the end and
  // back along the other. The order of the points in both branches must keep that direction, or
  // the edges would cross.
  if (startHead) {
    MoveTo(h16(s.h + eH + bv), h16(s.v + eV - ah));
    LineTo(h16(s.h + eH + wV), h16(s.v + eV - wH));
    LineTo(s.h, s.v);
    LineTo(h16(s.h + eH - wV), h16(s.v + eV + wH));
    LineTo(h16(s.h + eH - av), h16(s.v + eV + bh));
  } else {
    MoveTo(h16(s.h + bv), h16(s.v - ah));
    LineTo(h16(s.h - av), h16(s.v + bh));
  }
  if (endHead) {
    LineTo(h16(e.h - eH - bv), h16(e.v - eV + ah));
    LineTo(h16(e.h - eH - wV), h16(e.v - eV + wH));
    LineTo(e.h, e.v);
    LineTo(h16(e.h - eH + wV), h16(e.v - eV - wH));
    LineTo(h16(e.h - eH + av), h16(e.v - eV - bh));
  } else {
    LineTo(h16(e.h - av), h16(e.v + bh));
    LineTo(h16(e.h + bv), h16(e.v - ah));
  }
  // Returns to the very first point, which depends on whether there is a start head. With c below
  // 2 the edges are at most a pixel apart, and the path stays open.
  if (c >= 2) LineTo(startHead ? h16(s.h + eH + bv) : h16(s.h + bv), startHead ? h16(s.v + eV - ah) : h16(s.v - ah));
  ClosePoly();
  return poly;
}

// Takes ownership: the polygon is disposed here and the caller must not touch it again. Painting
// and framing both use the current foreground colour, which the caller sets; the pen pattern is
// left black.
void DrawArrowPolygon(PolyHandle poly, const FillPatternRecord& pattern) {
  if (poly == nullptr) return;
  if (pattern.filled != 0) {
    PenPat(&pattern.pattern);
    PaintPoly(poly);
  }
  Pattern black;
  GetQDGlobalsBlack(&black);
  PenPat(&black);
  // Framing is what makes a thin line visible, since a polygon without area paints nothing.
  FramePoly(poly);
  KillPoly(poly);
}

// ---------------------------------------------------------------------------------------------
// Arrow figures

TArrowView::TArrowView() {
  // A new figure has a solid pen: the pattern is on and has all its bits set.
  fPenPattern.filled = 1;
  std::memset(fPenPattern.pattern.pat, 0xFF, 8);
}

TArrowView::TArrowView(const TArrowView& other, TEventHandler* handler)
    : TChildView(other, handler),
      fPenColor(other.fPenColor),
      fPenPattern(other.fPenPattern),
      fPenWidth(other.fPenWidth),
      fHeadWidth(other.fHeadWidth),
      fHeadLength(other.fHeadLength),
      fPoints(other.fPoints),
      fNatural(other.fNatural) {
  // An array member can't be copied from another in the initializer list, so its elements are
  // copied here.
  fLineStyle[0] = other.fLineStyle[0];
  fLineStyle[1] = other.fLineStyle[1];
}

Str255 TLineView::GetDescription() { return GetIndString(kFigureDescriptions, 4); }
Str255 TCurveView::GetDescription() { return GetIndString(kFigureDescriptions, 5); }

// The order is a file format: ReadFrom has to take the same parts in the same sequence, current
// points before natural ones and format data last.
void TArrowView::WriteTo(CStream_AC& stream) {
  TChildView::WriteTo(stream);
  for (const ArrowPoints* p : {&fPoints, &fNatural}) {
    stream.WriteVPoint(p->start);
    stream.WriteVPoint(p->middle);
    stream.WriteVPoint(p->end);
  }
  WriteFormatData(stream, 0);
}

void TArrowView::ReadFrom(CStream_AC& stream) {
  TChildView::ReadFrom(stream);
  for (ArrowPoints* p : {&fPoints, &fNatural}) {
    p->start = ReadFigurePoint(stream);
    p->middle = ReadFigurePoint(stream);
    p->end = ReadFigurePoint(stream);
  }
  // No redraw is asked for here; the frame is adjusted once, after points, width and heads are all
  // known.
  ReadFormatData(stream, 0, false);
  FailIfShownBeyondPages(fMagnification);  // the points come after the magnification
  AdjustFrame(false);
}

void TArrowView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TChildView::WriteFormatData(stream, part);
  stream.WriteRGBColor(fPenColor);
  stream.WriteByte(fPenPattern.filled);
  stream.WriteBytes(fPenPattern.pattern.pat, 8);
  stream.WriteShort(fPenWidth);
  stream.WriteShort(fLineStyle[0]);
  stream.WriteShort(fLineStyle[1]);
  stream.WriteShort(fHeadWidth);
  stream.WriteShort(fHeadLength);
}

void TArrowView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  // The inherited part is read without redrawing, because the pen fields that follow are still the
  // old ones; the redraw waits until all are in.
  TChildView::ReadFormatData(stream, part, false);
  fPenColor = stream.ReadRGBColor();
  // Any nonzero byte becomes 1, so the flag is 0 or 1 in memory whatever the stream held.
  fPenPattern.filled = stream.ReadByte() != 0 ? 1 : 0;
  stream.ReadBytes(fPenPattern.pattern.pat, 8);
  fPenWidth = stream.ReadShort();
  fLineStyle[0] = stream.ReadShort();
  fLineStyle[1] = stream.ReadShort();
  fHeadWidth = stream.ReadShort();
  fHeadLength = stream.ReadShort();
  if (redraw) {
    AdjustFrame(false);
    ForceRedraw();
  }
}

void TArrowView::GetSelectionFormat(TFormatString& format, int16_t part) {
  TChildView::GetSelectionFormat(format, part);
  SetFormatRGB(format, kFormatPenColor, fPenColor);
  SetFormatFillPattern(fPenPattern, format, true);
  SetFormatShort(format, kFormatPenWidth, fPenWidth);
  SetFormatTwoShorts(format, kFormatLineStyle, fLineStyle[0], fLineStyle[1]);
  SetFormatTwoShorts(format, kFormatArrowHeads, fHeadWidth, fHeadLength);
}

// A format may carry just some of the attributes. Each getter reports through hasValue whether its
// attribute is present, and a field is changed only then, so the others keep their values. The
// inherited call comes first and also receives a null format.
void TArrowView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TChildView::ApplyFormat(format, part, redraw);
  if (format == nullptr) return;
  bool hasValue = false;
  RGBColor color = fPenColor;
  if (GetFormatPenColor(color, *format, hasValue) && hasValue) fPenColor = color;
  FillPatternRecord pattern;
  if (GetFormatFillPattern(pattern, *format, hasValue) && hasValue) fPenPattern = pattern;
  int16_t a = fPenWidth, b = 0;
  if (GetFormatShort(*format, kFormatPenWidth, a, hasValue) && hasValue) fPenWidth = a;
  a = fLineStyle[0], b = fLineStyle[1];
  if (GetFormatTwoShorts(*format, kFormatLineStyle, a, b, hasValue) && hasValue) fLineStyle[0] = a, fLineStyle[1] = b;
  a = fHeadWidth, b = fHeadLength;
  if (GetFormatTwoShorts(*format, kFormatArrowHeads, a, b, hasValue) && hasValue) fHeadWidth = a, fHeadLength = b;
  if (redraw) ForceRedraw();
  // Width and heads enter into a line's bounds, so a format change can alter the frame although no
  // point has moved.
  AdjustFrame(redraw);
}

ArrowPoints TArrowView::GetDisplayPoints() const {
  return ArrowPoints{Scaled(fMagnification, fPoints.start, true), Scaled(fMagnification, fPoints.middle, true),
                     Scaled(fMagnification, fPoints.end, true)};
}

ArrowPoints TArrowView::GetViewPoints() const {
  ArrowPoints p = GetDisplayPoints();
  // Display points are relative to the container; taking off the figure's location and translation
  // makes them relative to the figure itself, as drawing and the handle hit test need them.
  const VPoint origin{GetLocation().v + GetTranslation().v, GetLocation().h + GetTranslation().h};
  for (VPoint* q : {&p.start, &p.middle, &p.end}) {
    q->v -= origin.v;
    q->h -= origin.h;
  }
  return p;
}

void TArrowView::SetPoints(const ArrowPoints& points, bool redraw) {
  fPoints = points;
  AdjustFrame(redraw);
}

LineMetrics TArrowView::GetLineMetrics() const {
  LineMetrics m{fPenWidth, fLineStyle[0], fHeadWidth, fHeadLength};
  if (fMagnification == kMagnification100) return m;
  auto scaled = [this](int16_t v) {
    int16_t s = v;
    // Scaling down could round a thin pen or a small head to 0, so anything scaled is kept at 1 or
    // more. A pen width of 0 is not scaled and stays 0, which a curve takes as nothing to draw.
    ScaleShortValue(fMagnification, true, s);
    return std::max<int16_t>(s, 1);
  };
  if (m.penWidth != 0) m.penWidth = scaled(m.penWidth);
  if ((m.lineStyle & 3) != 0) {
    m.headWidth = scaled(m.headWidth);
    m.headLength = scaled(m.headLength);
  }
  return m;
}

VRect TArrowView::GetDisplayFrame() const {
  VRect r = TChildView::GetDisplayFrame();
  // Handles reach 2 beyond their points, so the frame is widened by 2 on each side to hold those
  // at its edges.
  InsetVRect(r, -2, -2);
  return r;
}

// The offset is in unscaled coordinates. The natural points stay where they were, as
// RestoreNaturalSize places them anew anyway.
void TArrowView::MoveBy(const VPoint& offset, bool redraw) {
  for (VPoint* p : {&fPoints.start, &fPoints.middle, &fPoints.end}) {
    p->v += offset.v;
    p->h += offset.h;
  }
  AdjustFrame(redraw);
}

void TArrowView::AlignBounds(const AlignmentRule& align, bool redraw) {
  // Alignment works on the rectangle between the two end points, not on the drawn bounds: pen
  // width, heads and a curve's bulge don't count. The middle point is mapped along with the ends.
  const VRect old = SpannedRect(fPoints.start, fPoints.end);
  VRect aligned = old;
  if (align) align(aligned);
  MapBounds(old, aligned, redraw);
}

void TArrowView::MapBounds(const VRect& from, const VRect& to, bool redraw) {
  for (VPoint* p : {&fPoints.start, &fPoints.middle, &fPoints.end}) MapPointBetween(*p, from, to);
  AdjustFrame(redraw);
}

// Six zero coordinates stand for "none remembered"; a single nonzero one is enough to count as a
// natural size.
bool TArrowView::HasNaturalSize() const {
  for (const VPoint* p : {&fNatural.start, &fNatural.middle, &fNatural.end})
    if (p->v != 0 || p->h != 0) return true;
  return false;
}

// Brings back the remembered shape but keeps the top-left corner of the current ends. With a
// natural corner at (10, 10) and a current one at (200, 300), each point moves by (190, 290). It
// needs HasNaturalSize to hold: three zero points would all land on that corner.
void TArrowView::RestoreNaturalSize(bool redraw) {
  const VRect natural = SpannedRect(fNatural.start, fNatural.end);
  const VRect current = SpannedRect(fPoints.start, fPoints.end);
  const VPoint offset{current.top - natural.top, current.left - natural.left};
  ArrowPoints p = fNatural;
  for (VPoint* q : {&p.start, &p.middle, &p.end}) {
    q->v += offset.v;
    q->h += offset.h;
  }
  SetPoints(p, redraw);
}

void TArrowView::WriteNaturalSize(CStream_AC& stream) {
  for (const VPoint* p : {&fNatural.start, &fNatural.middle, &fNatural.end}) stream.WriteVPoint(*p);
}

void TArrowView::ReadNaturalSize(CStream_AC& stream) {
  for (VPoint* p : {&fNatural.start, &fNatural.middle, &fNatural.end}) *p = stream.ReadVPoint();
}

void TArrowView::ReadBounds(CStream_AC& stream, bool redraw) {
  fPoints.start = ReadFigurePoint(stream);
  fPoints.middle = ReadFigurePoint(stream);
  fPoints.end = ReadFigurePoint(stream);
  AdjustFrame(redraw);
}

// The three points are written rather than a rectangle, because a rectangle would lose the line's
// direction and its middle point. ReadBounds takes them in the same order.
void TArrowView::WriteBounds(CStream_AC& stream) {
  stream.WriteVPoint(fPoints.start);
  stream.WriteVPoint(fPoints.middle);
  stream.WriteVPoint(fPoints.end);
}

void TArrowView::SetSelected(bool selected) {
  // The adorner is added or removed only on a real change, so repeated calls don't stack it. The
  // test needs the old fSelected, hence the inherited call comes last.
  if (fParent != nullptr && selected != fSelected && (fFlags & kFigureSelectable) != 0) {
    if (selected) AddAdorner(GetArrowResizerAdorner(), 127, true);
    else RemoveAdorner(GetArrowResizerAdorner(), true);
  }
  TChildView::SetSelected(selected);
}

VRect GetArrowHandleRect(const TArrowView& figure, int16_t handle) {
  const ArrowPoints p = figure.GetViewPoints();
  // Any handle number other than 1 or 2 means the end point.
  const VPoint& q = handle == 1 ? p.start : handle == 2 ? p.middle : p.end;
  return VRect{q.v - 2, q.h - 2, q.v + 2, q.h + 2};
}

// The region belongs to the caller, must not be null and loses its former content. The middle
// handle is included although the adorner doesn't draw it.
void TArrowView::GetHandlesRegion(RgnHandle region) {
  if (region == nullptr) RequireThrow();
  SetEmptyRgn(region);
  RgnHandle square = NewRgn();
  for (int16_t handle = 1; handle <= 3; ++handle) {
    const Rect r = ViewToQDRect(GetArrowHandleRect(*this, handle));
    RectRgn(square, &r);
    UnionRgn(region, square, region);
  }
  DisposeRgn(square);
}

bool TArrowView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  if (fParent != nullptr && fSelected) {
    int16_t hit = 0;
    for (int16_t handle = 1; handle <= 3; ++handle)
      if (VPtInRect(where, GetArrowHandleRect(*this, handle))) hit = handle;
    if (hit != 0) {
      VPoint inSuper = where;
      // The tracker runs in the superview, so the press is converted to its coordinates before the
      // command is made.
      LocalToSuper(inSuper);
      PostCommand(new TArrowResizer(hit, this, inSuper));
      return true;
    }
  }
  return TChildView::HandleMouseDown(where, event, clickParam);
}

// ---------------------------------------------------------------------------------------------
// Lines

VRect TLineView::GetBounds() const {
  const Point s{ClampToShort(fPoints.start.v), ClampToShort(fPoints.start.h)};
  const Point e{ClampToShort(fPoints.end.v), ClampToShort(fPoints.end.h)};
  // Uses the stored width and head sizes, not GetLineMetrics, because bounds are unscaled while
  // GetLineMetrics is magnified.
  PolyHandle poly = BuildArrowPolygon(s, e, LineMetrics{fPenWidth, fLineStyle[0], fHeadWidth, fHeadLength});
  VRect r;
  if (poly == nullptr) {
    // Reached when the ends coincide after clamping to 16 bits; the additions below still make a
    // rectangle of at least 1 by 1.
    r = SpannedRect(fPoints.start, fPoints.end);
  } else {
    const Rect box = poly->polyBBox;
    KillPoly(poly);
    r = VRect{box.top, box.left, box.bottom, box.right};
  }
  // The QuickDraw pen hangs below and to the right of its path, so the frame reaches one pixel
  // past the polygon's box.
  r.bottom += 1;
  r.right += 1;
  return r;
}

void TLineView::DrawLine() {
  RGBColor fore;
  GetForeColor(&fore);
  RGBForeColor(&fPenColor);
  const ArrowPoints p = GetViewPoints();
  // DrawArrowPolygon accepts the null polygon of a zero-length line and disposes any other, so
  // nothing is left to release here.
  DrawArrowPolygon(BuildArrowPolygon(ViewToQDPt(p.start), ViewToQDPt(p.end), GetLineMetrics()), fPenPattern);
  RGBForeColor(&fore);
}

// The points arrive already magnified, and GetLineMetrics magnifies width and heads to match. Pen
// mode and size are the caller's, which lets the trackers draw it in XOR.
void TLineView::DrawOutline(const ArrowPoints& points, const TView& in) {
  PolyHandle poly = BuildArrowPolygon(in.ViewToQDPt(points.start), in.ViewToQDPt(points.end), GetLineMetrics());
  if (poly == nullptr) return;
  FramePoly(poly);
  KillPoly(poly);
}

void TLineView::DrawSketch(const Rect& r) {
  const VRect b = GetBounds();
  const Rect from{ClampToShort(b.top), ClampToShort(b.left), ClampToShort(b.bottom), ClampToShort(b.right)};
  Point s{ClampToShort(fPoints.start.v), ClampToShort(fPoints.start.h)};
  Point e{ClampToShort(fPoints.end.v), ClampToShort(fPoints.end.h)};
  // Only the end points are mapped into the rectangle; pen width and heads are not stretched with
  // it.
  MapPt(&s, &from, &r);
  MapPt(&e, &from, &r);
  PolyHandle poly = BuildArrowPolygon(s, e, GetLineMetrics());
  if (poly == nullptr) return;
  FramePoly(poly);
  KillPoly(poly);
}

TTracker* TLineView::MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) {
  return new TArrowSketcher(this, parent, start, magnification);
}

// ---------------------------------------------------------------------------------------------
// Curves

std::vector<VPoint> CurvePoints(const ArrowPoints& p) {
  // The control point that makes the parabola pass through the middle point halfway.
  const double cv = 2.0 * p.middle.v - (double(p.start.v) + p.end.v) / 2;
  // At t = 1/2 the curve is (start + 2 * control + end) / 4; setting that equal to the middle
  // point gives this formula. With ends at 0 and the middle at 10, the control is 20, and halfway
  // the curve is 0.5 * 20 = 10.
  const double ch = 2.0 * p.middle.h - (double(p.start.h) + p.end.h) / 2;
  // An even count makes step 16 fall exactly on t = 1/2, so the middle point is itself one of the
  // 33 points, as are both ends.
  constexpr int kSegments = 32;
  std::vector<VPoint> points;
  points.reserve(kSegments + 1);
  for (int i = 0; i <= kSegments; ++i) {
    const double t = double(i) / kSegments, u = 1 - t;
    points.push_back(VPoint{int32_t(std::lround(u * u * p.start.v + 2 * u * t * cv + t * t * p.end.v)),
                            int32_t(std::lround(u * u * p.start.h + 2 * u * t * ch + t * t * p.end.h))});
  }
  return points;
}

namespace {

void DrawPolyline(const std::vector<Point>& points) {
  if (points.empty()) return;
  MoveTo(points.front().h, points.front().v);
  // Starts again with the first point, so even a single point leaves a dot of the pen's size.
  for (const Point& q : points) LineTo(q.h, q.v);
}

std::vector<Point> InView(const std::vector<VPoint>& points, const TView& in) {
  std::vector<Point> out;
  for (const VPoint& p : points) out.push_back(in.ViewToQDPt(p));
  return out;
}

}  // namespace

VRect TCurveView::GetBounds() const {
  const std::vector<VPoint> points = CurvePoints(fPoints);
  VRect r{points.front().v, points.front().h, points.front().v, points.front().h};
  for (const VPoint& p : points) {
    r.top = std::min(r.top, p.v);
    r.left = std::min(r.left, p.h);
    r.bottom = std::max(r.bottom, p.v);
    r.right = std::max(r.right, p.h);
  }
  // Allows for the pen hanging below and to the right; the minimum of 1 keeps the rectangle from
  // being empty at width 0. Heads are left out, as a curve draws none.
  const int32_t pen = std::max<int32_t>(fPenWidth, 1);
  r.bottom += pen;
  r.right += pen;
  return r;
}

void TCurveView::Draw(const VRect&) {
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  const LineMetrics m = GetLineMetrics();
  // A curve of width 0 draws nothing, unlike a straight line, whose outline is framed at any
  // width.
  if (m.penWidth > 0) {
    PenNormal();
    RGBForeColor(&fPenColor);
    // With the pattern switched off, the black pattern set by PenNormal stays and the curve is
    // drawn solid.
    if (fPenPattern.filled != 0) PenPat(&fPenPattern.pattern);
    PenSize(m.penWidth, m.penWidth);
    DrawPolyline(InView(CurvePoints(GetViewPoints()), *this));
  }
  SetPenState(&pen);
  RGBForeColor(&fore);
}

void TCurveView::DrawOutline(const ArrowPoints& points, const TView& in) { DrawPolyline(InView(CurvePoints(points), in)); }

void TCurveView::DrawSketch(const Rect& r) {
  const VRect b = GetBounds();
  const Rect from{ClampToShort(b.top), ClampToShort(b.left), ClampToShort(b.bottom), ClampToShort(b.right)};
  std::vector<Point> points;
  for (const VPoint& p : CurvePoints(fPoints)) {
    Point q{ClampToShort(p.v), ClampToShort(p.h)};
    MapPt(&q, &from, &r);
    points.push_back(q);
  }
  DrawPolyline(points);
}

TTracker* TCurveView::MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) {
  return new TArrowSketcher(this, parent, start, magnification);
}

// ---------------------------------------------------------------------------------------------
// The handles' adorner

std::vector<VRect> TArrowResizerAdorner::HandleSquares(TView* view) const {
  // A view that is not an arrow figure gets no handles. The middle one is left out here, yet
  // HandleMouseDown still answers to it.
  auto* figure = dynamic_cast<TArrowView*>(view);
  if (figure == nullptr) return {};
  return {GetArrowHandleRect(*figure, 1), GetArrowHandleRect(*figure, 3)};
}

// ---------------------------------------------------------------------------------------------
// Dragging a point

void SnapLine(int32_t& f, int32_t& g) {
  const int32_t af = std::abs(f), ag = std::abs(g);
  if (af > 0 && af < ag) {
    if (af < ag / 2) f = 0;
    else g = Sign(g) * af;
  } else if (ag > 0 && ag < af) {
    if (ag < af / 2) g = 0;
    else f = Sign(f) * ag;
  }
}

TArrowResizer::TArrowResizer(int16_t handle, TArrowView* figure, const VPoint& start)
    : TTracker(cResize, FigureContext(figure), true, true, FigureContext(figure), figure->GetSuperView(),
               figure->GetScroller(), start),
      fFigure(figure),
      fHandle(handle),
      fNewPoints(figure->GetPoints()),
      fOldPoints(figure->GetPoints()),
      fScaledPoints(figure->GetDisplayPoints()) {
  fConstrainToView = false;
}

// Works in either coordinate system as long as points and offset share it: magnified for the
// feedback, unscaled for the result.
ArrowPoints TArrowResizer::Dragged(const ArrowPoints& points, const VPoint& offset) const {
  ArrowPoints p = points;
  VPoint& q = fHandle == 1 ? p.start : fHandle == 2 ? p.middle : p.end;
  q.v += offset.v;
  q.h += offset.h;
  return p;
}

void TArrowResizer::ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  // The middle handle has no opposite end to snap against and moves freely.
  if (phase == trackPress || (GetModifiers() & shiftKey) == 0 || fHandle == 2) return;
  const VPoint& s = fScaledPoints.start;
  const VPoint& e = fScaledPoints.end;
  VPoint fixed = anchor;
  // The press may be off the handle's centre, so the fixed end is shifted by the same amount,
  // making next - fixed the true new line. With ends (0, 0) and (0, 100) and a press at (1, 101),
  // fixed is (1, 1); a drag to (11, 121) gives (10, 120), which snaps to (0, 120).
  if (fHandle == 3) fixed = VPoint{anchor.v + s.v - e.v, anchor.h + s.h - e.h};
  else fixed = VPoint{anchor.v + e.v - s.v, anchor.h + e.h - s.h};
  int32_t f = next.v - fixed.v, g = next.h - fixed.h;
  SnapLine(f, g);
  next = VPoint{fixed.v + f, fixed.h + g};
}

void TArrowResizer::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) {
  // XOR: the same drawing shows and removes the outline.
  if (next == anchor) return;
  PenNormal();
  PenMode(patXor);
  fFigure->DrawOutline(Dragged(fScaledPoints, VPoint{next.v - anchor.v, next.h - anchor.h}), *fView);
  // Leaves XOR mode, so that later drawing isn't inverted.
  PenNormal();
}

TTracker* TArrowResizer::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  if (phase != trackRelease) return this;
  // A plain click, or a drag that came back to its start, yields null instead of the command, and
  // the figure keeps its points.
  if (!HasMovedPastThreshold() || next == anchor) return nullptr;
  VPoint offset{next.v - anchor.v, next.h - anchor.h};
  // Only the offset is converted back to unscaled coordinates, so the two points not dragged keep
  // their exact values. At double size, a drag of 20 moves the stored point by 10.
  ScaleLongPoint(fFigure->GetMagnification(), false, offset);
  fNewPoints = Dragged(fOldPoints, offset);
  return this;
}

void TArrowResizer::Perform() {
  // Sets absolute points rather than adding an offset, so performing again after an undo gives the
  // same result.
  fFigure->SetPoints(fNewPoints, true);
  TTracker::Perform();
}


void TArrowResizer::Undo() {
  fFigure->SetPoints(fOldPoints, true);
  TTracker::Undo();
}

// ---------------------------------------------------------------------------------------------
// Drawing a new line

TArrowSketcher::TArrowSketcher(TArrowView* prototype, MFigureContainer* parent, const VPoint& start,
                               int32_t magnification)
    : TFigureSketcher(CloneForSketch(prototype, parent, false), parent, start),
      fFigure(static_cast<TArrowView*>(fNewFigure)) {
  fFigure->SetMagnification(magnification, false);
}

// Here the fixed end is the press itself, so no correction for an off-centre grab is needed,
// unlike in TArrowResizer.
void TArrowSketcher::ConstrainPoint(TrackPhase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  if ((GetModifiers() & shiftKey) == 0) return;
  int32_t f = next.v - anchor.v, g = next.h - anchor.h;
  SnapLine(f, g);
  next = VPoint{anchor.v + f, anchor.h + g};
}

void TArrowSketcher::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) {
  if (next == anchor) return;
  // The middle point is put halfway, so a new curve starts out straight until its middle handle is
  // dragged.
  const VPoint middle{(anchor.v + next.v) / 2, (anchor.h + next.h) / 2};
  PenNormal();
  PenMode(patXor);
  fFigure->DrawOutline(ArrowPoints{anchor, middle, next}, *fView);
  PenNormal();
}

TTracker* TArrowSketcher::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  if (phase != trackRelease) return this;
  if (!HasMovedPastThreshold() || next == anchor) return nullptr;
  const int32_t code = fFigure->GetMagnification();
  const VPoint middle{(anchor.v + next.v) / 2, (anchor.h + next.h) / 2};
  // Tracking ran in magnified coordinates, while a figure stores unscaled ones, so all three
  // points are converted back before they are set on the new figure.
  fFigure->SetPoints(ArrowPoints{Scaled(code, anchor, false), Scaled(code, middle, false), Scaled(code, next, false)},
                     false);
  return this;
}




void RegisterArrowClasses() {
  RegisterClass<TArrowView>("TArrowView");
  RegisterClass<TLineView>("TLineView");
  RegisterClass<TCurveView>("TCurveView");
}
