/*
 * Computes with 16-bit points and rectangles, going through 32-bit ones where a step needs more
 * room. The mapping calls build on each other: MapPoly and MapRect go through MapPt, which sends
 * each coordinate through MapCoord. No state is kept between calls.
 */
#include "platform/gfx/Geometry.h"

#include <algorithm>
#include <cmath>

Rect32 Rect32::Sect(const Rect32& o) const {
  // Rectangles that do not meet give crossed sides here, for example left 20 and right 10, and are
  // replaced by the zero rectangle.
  Rect32 r{std::max(top, o.top), std::max(left, o.left), std::min(bottom, o.bottom),
           std::min(right, o.right)};
  if (r.IsEmpty()) return {};
  return r;
}

Rect32 Rect32::Union(const Rect32& o) const {
  // An empty side adds nothing here, unlike in UnionRect, so a union can be gathered starting from
  // an empty rectangle.
  if (IsEmpty()) return o;
  if (o.IsEmpty()) return *this;
  return {std::min(top, o.top), std::min(left, o.left), std::max(bottom, o.bottom),
          std::max(right, o.right)};
}

void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  *r = Rect{top, left, bottom, right};
}

void OffsetRect(Rect* r, int16_t dh, int16_t dv) {
  r->left = int16_t(r->left + dh);
  r->right = int16_t(r->right + dh);
  r->top = int16_t(r->top + dv);
  r->bottom = int16_t(r->bottom + dv);
}

void InsetRect(Rect* r, int16_t dh, int16_t dv) {
  // Held in 32 bits so that the test for crossed sides sees the true values. Insetting left 0,
  // right 10 by 5 gives 5 and 5, which already counts as empty.
  int32_t left = r->left + dh, right = r->right - dh, top = r->top + dv, bottom = r->bottom - dv;
  if (right <= left || bottom <= top) {
    *r = Rect{};
    return;
  }
  *r = Rect32{top, left, bottom, right}.ToRect();
}

bool SectRect(const Rect* a, const Rect* b, Rect* dst) {
  Rect32 r = Rect32::From(*a).Sect(Rect32::From(*b));
  *dst = r.ToRect();
  return !r.IsEmpty();
}

void UnionRect(const Rect* a, const Rect* b, Rect* dst) {
  // Built aside first, so that dst may be the same rectangle as a or b.
  Rect r{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
         std::max(a->right, b->right)};
  *dst = r;
}

bool PtInRect(Point pt, const Rect* r) {
  return pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

void Pt2Rect(Point a, Point b, Rect* dst) {
  *dst = Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

void PtToAngle(const Rect* r, Point pt, int16_t* angle) {
  double cx = (r->left + r->right) / 2.0, cy = (r->top + r->bottom) / 2.0;
  // At least 1, so that an empty rectangle does not divide by zero.
  double w = std::max(1, r->right - r->left), h = std::max(1, r->bottom - r->top);
  double dx = (pt.h - cx) / w, dy = (pt.v - cy) / h;
  if (dx == 0 && dy == 0) {
    *angle = 0;
    return;
  }
  // This argument order puts 0 at the top and makes angles grow clockwise: the top-right corner
  // has dx 0.5 and dy -0.5, which gives 45. Points left of the centre come out negative, so -90
  // becomes 270 below.
  double deg = std::atan2(dx, -dy) * 180.0 / M_PI;
  int a = int(std::lround(deg));
  a %= 360;
  if (a < 0) a += 360;
  *angle = int16_t(a);
}

bool EqualRect(const Rect* a, const Rect* b) { return *a == *b; }

bool EmptyRect(const Rect* r) { return r->IsEmpty(); }

void SetPt(Point* pt, int16_t h, int16_t v) {
  pt->h = h;
  pt->v = v;
}

bool EqualPt(Point a, Point b) { return a == b; }

void AddPt(Point src, Point* dst) {
  dst->h = int16_t(dst->h + src.h);
  dst->v = int16_t(dst->v + src.v);
}

void SubPt(Point src, Point* dst) {
  dst->h = int16_t(dst->h - src.h);
  dst->v = int16_t(dst->v - src.v);
}

Point MakePoint(int16_t v, int16_t h) { return Point{v, h}; }

Rect MakeRect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return Rect{top, left, bottom, right};
}

namespace {
int16_t MapCoord(int32_t c, int32_t srcLo, int32_t srcHi, int32_t dstLo, int32_t dstHi) {
  int32_t sw = srcHi - srcLo, dw = dstHi - dstLo;
  // A source without extent cannot be scaled, so the coordinate is only moved.
  if (sw == 0) return ClampToShort(c - srcLo + dstLo);
  // With c 15, source 10 to 20 and destination 100 to 200 this is 5 * 100 / 10 + 100 = 150.
  return ClampToShort(int64_t(c - srcLo) * dw / sw + dstLo);
}
}  // namespace

void MapPt(Point* pt, const Rect* s, const Rect* d) {
  pt->h = MapCoord(pt->h, s->left, s->right, d->left, d->right);
  pt->v = MapCoord(pt->v, s->top, s->bottom, d->top, d->bottom);
}

void MapRect(Rect* r, const Rect* s, const Rect* d) {
  Point tl{r->top, r->left}, br{r->bottom, r->right};
  MapPt(&tl, s, d);
  MapPt(&br, s, d);
  *r = Rect{tl.v, tl.h, br.v, br.h};
}

void MapPoly(PolyHandle poly, const Rect* s, const Rect* d) {
  if (poly == nullptr) return;
  for (Point& p : poly->polyPoints) MapPt(&p, s, d);
  MapRect(&poly->polyBBox, s, d);
}

void ScalePt(Point* pt, const Rect* s, const Rect* d) {
  int32_t sw = s->right - s->left, sh = s->bottom - s->top;
  int32_t dw = d->right - d->left, dh = d->bottom - d->top;
  Point orig = *pt;
  // A width of 3 scaled from 100 to 10 truncates to 0 and is raised to 1 below; zero and negative
  // sizes are not raised.
  if (sw != 0) pt->h = ClampToShort(int64_t(pt->h) * dw / sw);
  if (sh != 0) pt->v = ClampToShort(int64_t(pt->v) * dh / sh);
  // A size that was at least one pixel stays at least one pixel.
  if (pt->h == 0 && orig.h > 0) pt->h = 1;
  if (pt->v == 0 && orig.v > 0) pt->v = 1;
}

VRect RectToVRect(const Rect& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

Rect VRectToRect(const VRect& r) {
  return Rect{ClampToShort(r.top), ClampToShort(r.left), ClampToShort(r.bottom), ClampToShort(r.right)};
}
