/*
 * Does the arithmetic on rectangles with 32-bit edges, maps them through a scale, and combines
 * lists of them as shapes. A shape is a record array whose record 0 is the bounding box and whose
 * further records are the rectangles; an empty shape still has two records, both zero. Union,
 * subtraction and normalizing copy the rectangles into a vector, split or merge them there, order
 * them by top and store them back with new bounds, while appending and intersecting edit the
 * records in place. Emptiness is judged from record 0 alone, so code that changes a single
 * rectangle has to recompute the bounds before the shape is used again.
 */
#include "textengine/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/FixedMath.h"

namespace {

LongRect* Rects(RectShape shape) { return RecordsOf<LongRect>(shape); }

int32_t PinToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The rectangles 1..n of a shape.
std::vector<LongRect> ShapeRects(RectShape shape) {
  std::vector<LongRect> v;
  ReloadRecordArray(shape);
  // Record 0 is left out. An empty shape yields one zero rectangle rather than none, so callers
  // have to drop it.
  for (int32_t i = 1; i < shape->count; ++i) v.push_back(Rects(shape)[i]);
  return v;
}

// True when n can join r without the union covering ground outside both: r holds n, or they share
// two opposite edges and also meet or align on another. Rows 0..10 and 5..15 of the same columns
// do not qualify, though they overlap. The containment test goes one way, so NormalizeList tries
// pairs in both orders.
bool Mergeable(const LongRect& r, const LongRect& n) {
  if (LongRectContains(r, n)) return true;
  if (r.left == n.left && r.right == n.right &&
      (r.top == n.top || r.top == n.bottom || r.bottom == n.top || r.bottom == n.bottom))
    return true;
  if (r.top == n.top && r.bottom == n.bottom &&
      (r.left == n.left || r.left == n.right || r.right == n.left || r.right == n.right))
    return true;
  return false;
}

LongRect BoundsOf(const std::vector<LongRect>& v) {
  LongRect b{};
  if (v.empty()) return b;
  b = v[0];
  for (size_t i = 1; i < v.size(); ++i) UnionLongRects(b, v[i], &b);
  return b;
}

// Adds a rectangle to a list the way AppendRectMerging adds it to a shape.
void AppendMerging(std::vector<LongRect>& v, const LongRect& r) {
  if (IsLongRectEmpty(r)) return;
  // An empty first entry is a placeholder and is overwritten, as in a shape.
  if (!v.empty() && IsLongRectEmpty(v[0])) {
    v[0] = r;
    return;
  }
  for (LongRect& e : v) {
    if (Mergeable(e, r)) {
      UnionLongRects(e, r, &e);
      return;
    }
  }
  v.push_back(r);
}

// Merges rectangles that can take one another, last first, then orders them by top.
void NormalizeList(std::vector<LongRect>& v) {
  // Each merge shortens the list by one, so the loop ends. It restarts after an erase because the
  // indices have shifted and the grown rectangle may now take another. For rows 0..10, 20..30,
  // 10..20 of one column, the last joins the first to make 0..20, and then 20..30 joins it.
  bool again = true;
  while (again) {
    again = false;
    for (size_t k = v.size(); k-- > 0;) {
      for (size_t i = 0; i < v.size(); ++i) {
        if (i == k) continue;
        if (Mergeable(v[i], v[k])) {
          UnionLongRects(v[i], v[k], &v[i]);
          v.erase(v.begin() + ptrdiff_t(k));
          again = true;
          break;
        }
      }
      if (again) break;
    }
  }
  // FitRectInShape and ClassifyRectShape compare neighbouring records and depend on this order.
  // Equal tops keep their sequence.
  std::stable_sort(v.begin(), v.end(),
                   [](const LongRect& a, const LongRect& b) { return a.top < b.top; });
}

// Writes a list back into a shape: the bounds, then the rectangles; none gives the empty shape.
void StoreRects(RectShape shape, const std::vector<LongRect>& v) {
  if (v.empty()) {
    SetRectShape(shape, nullptr);
    return;
  }
  ResizeRecordArray(shape, int32_t(v.size()) + 1);
  Rects(shape)[0] = BoundsOf(v);
  for (size_t i = 0; i < v.size(); ++i) Rects(shape)[i + 1] = v[i];
}

}  // namespace

// ---- rectangles -------------------------------------------------------------------------------

void OffsetLongRect(LongRect* r, int32_t h, int32_t v) {
  if (h != 0) {
    r->left += h;
    r->right += h;
  }
  if (v != 0) {
    r->top += v;
    r->bottom += v;
  }
}

// Negative amounts grow the rectangle. Insetting by more than half the width leaves left past
// right, which IsLongRectEmpty does not report as empty.
void InsetLongRect(LongRect* r, int32_t h, int32_t v) {
  r->left += h;
  r->right -= h;
  r->top += v;
  r->bottom -= v;
}

bool IsLongRectEmpty(const LongRect& r) { return r.top == r.bottom || r.left == r.right; }
bool IsPointRect(const LongRect& r) { return r.top == r.bottom && r.left == r.right; }

// A null rectangle stands for no limit: the other one is copied and the answer is true. Rectangles
// that merely share an edge do not meet. On false the result is left unwritten, and since it is
// built in a local first, it may be the same object as a or b.
bool SectLongRects(const LongRect* a, const LongRect* b, LongRect* result) {
  if (a == nullptr || b == nullptr) {
    const LongRect* other = a != nullptr ? a : b;
    if (result != nullptr && other != nullptr) *result = *other;
    return true;
  }
  if (a->top >= b->bottom || b->top >= a->bottom || a->left >= b->right || b->left >= a->right)
    return false;
  if (result != nullptr) {
    LongRect r{std::max(a->top, b->top), std::max(a->left, b->left),
               std::min(a->bottom, b->bottom), std::min(a->right, b->right)};
    *result = r;
  }
  return true;
}

// Unlike SectLongRects this accepts rectangles that touch side by side, but not one above the
// other. Columns 0..10 and 10..20 over the same rows give a result of zero width at 10.
bool SectTouchingLongRects(const LongRect& a, const LongRect& b, LongRect* result) {
  bool vertical = a.top < b.bottom && b.top < a.bottom;
  bool horizontal = b.right >= a.left && a.right >= b.left;
  if (!vertical || !horizontal) return false;
  if (result != nullptr) {
    LongRect r{};
    r.top = std::max(a.top, b.top);
    r.bottom = std::min(a.bottom, b.bottom);
    if (a.left < b.right && b.left < a.right) {
      r.left = std::max(a.left, b.left);
      r.right = std::min(a.right, b.right);
    } else {
      int32_t edge = a.left == b.right ? a.left : a.right;
      if (a.left == b.left) edge = a.left;
      r.left = r.right = edge;
    }
    *result = r;
  }
  return true;
}

namespace {

// The smallest rectangle holding both; a point rectangle a gives b, and b gives a when bIsNothing.
LongRect UnionUnless(const LongRect& a, const LongRect& b, bool bIsNothing) {
  // A point rectangle is the neutral start value for a running union, wherever it lies. A flat a
  // that is not a point still counts.
  if (IsPointRect(a)) return b;
  if (bIsNothing) return a;
  return LongRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                  std::max(a.right, b.right)};
}

}  // namespace

// Any empty b is ignored, flat ones included. With a covering 0..10 both ways and b of zero width
// in rows 10..30, the result is a; UnionLongRectsInclusive gives rows 0..30.
void UnionLongRects(const LongRect& a, const LongRect& b, LongRect* result) {
  *result = UnionUnless(a, b, IsLongRectEmpty(b));
}

void UnionLongRectsInclusive(const LongRect& a, const LongRect& b, LongRect* result) {
  *result = UnionUnless(a, b, IsPointRect(b));
}

bool LongRectContains(const LongRect& outer, const LongRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// Left and top edges belong to the rectangle, right and bottom do not, so a point on a shared edge
// falls in just one of two neighbours.
bool PtInLongRect(const LongPoint& p, const LongRect& r) {
  return r.left <= p.h && p.h < r.right && r.top <= p.v && p.v < r.bottom;
}

// The rectangle is scaled before it is inset, so the inset is in scaled units. The point has to be
// in scaled coordinates already.
bool PtInAdjustedLongRect(const LongPoint& p, const LongRect& r, const LongPoint* inset,
                          const ScaleRecord* scale) {
  LongRect c = r;
  if (scale != nullptr) MapRectThroughScale(*scale, nullptr, &c);
  if (inset != nullptr) InsetLongRect(&c, inset->h, inset->v);
  return PtInLongRect(p, c);
}

// A code holds a ratio, numerator in the high 16 bits and denominator in the low: 0x00030002 is
// 3/2, and the negated code means division by 3/2. A zero term or equal terms give 0, "no
// scaling". INT32_MIN ends up here as well, its denominator being 0, which keeps the negation in
// MapValueThroughScale from overflowing.
int32_t EffectiveScaleCode(int32_t code) {
  uint32_t c = code < 0 ? uint32_t(-int64_t(code)) : uint32_t(code);
  uint16_t numerator = uint16_t(c >> 16);
  uint16_t denominator = uint16_t(c & 0xFFFF);
  if (numerator == 0 || denominator == 0 || numerator == denominator) return 0;
  return code;
}

void MapValueThroughScale(int32_t code, int32_t origin, int32_t* value) {
  code = EffectiveScaleCode(code);
  if (code == 0) return;
  // A stored origin and value may lie anywhere in 32 bits: the differences and sums are taken in
  // 64 bits and pinned to 32, as the fixed-point products are.
  const int64_t o = *value >= 0 ? int64_t(origin) : -int64_t(origin);
  // The origin takes the sign of the value, so scaling is symmetric about zero. At 2/1 with origin
  // 10, 30 becomes (30 - 10) * 2 + 10 = 50, and -30 becomes (-30 + 10) * 2 - 10 = -50.
  const int32_t v = PinToInt32(int64_t(*value) - o);
  int32_t r;
  if (code > 0) {
    // The ratio is 16.16 fixed point and v a plain integer, so the product is again a plain
    // integer.
    r = FixMul(FixRatio(int16_t(code >> 16), int16_t(code & 0xFFFF)), v);
  } else {
    int32_t c = -code;
    r = FixDiv(v, FixRatio(int16_t(c >> 16), int16_t(c & 0xFFFF)));
  }
  *value = PinToInt32(int64_t(r) + o);
}

void MapShortThroughScale(int32_t code, int32_t origin, int16_t* value) {
  int32_t v = *value;
  MapValueThroughScale(code, origin, &v);
  *value = int16_t(v);
}

// Scales the point relative to the offset, then adds the offset back scaled about 0. At 2/1 with
// hOrigin 5, offset 10 and h 30: 20 becomes 35, the offset becomes 20, and the result is 55.
void MapPointThroughScale(const ScaleRecord& scale, const LongPoint* offset, LongPoint* point) {
  if (scale.code == 0) return;
  if (offset != nullptr) {
    point->v -= offset->v;
    point->h -= offset->h;
  }
  MapValueThroughScale(scale.code, scale.hOrigin, &point->h);
  MapValueThroughScale(scale.code, scale.vOrigin, &point->v);
  if (offset != nullptr) {
    int32_t ov = offset->v;
    int32_t oh = offset->h;
    MapValueThroughScale(scale.code, 0, &ov);
    MapValueThroughScale(scale.code, 0, &oh);
    point->v += ov;
    point->h += oh;
  }
}

void MapRectThroughScale(const ScaleRecord& scale, const LongPoint* offset, LongRect* rect) {
  if (scale.code == 0) return;
  LongPoint tl{rect->top, rect->left};
  LongPoint br{rect->bottom, rect->right};
  MapPointThroughScale(scale, offset, &tl);
  MapPointThroughScale(scale, offset, &br);
  *rect = LongRect{tl.v, tl.h, br.v, br.h};
}

void CopyMappedLongRect(const ScaleRecord* scale, const LongRect& source, LongRect* destination,
                        const LongPoint* offset) {
  *destination = source;
  // The mapping takes this offset off again and adds it back scaled. At 2/1 with origin 0, a
  // source edge of 30 and an offset of 10 give 40, then 80.
  if (offset != nullptr) OffsetLongRect(destination, offset->h, offset->v);
  if (scale != nullptr) MapRectThroughScale(*scale, offset, destination);
}

// The flag decides whether the offset is scaled too. At 2/1 with origin 0, an edge of 30 and an
// offset of 10 give 80 when after is 0, but 60 + 10 = 70 otherwise.
void MapRectAboutOffset(const ScaleRecord* scale, const LongPoint* offset, LongRect* rect,
                        int16_t after) {
  if (after == 0) {
    if (offset != nullptr) OffsetLongRect(rect, offset->h, offset->v);
    if (scale != nullptr) MapRectThroughScale(*scale, offset, rect);
  } else {
    if (scale != nullptr) MapRectThroughScale(*scale, nullptr, rect);
    if (offset != nullptr) OffsetLongRect(rect, offset->h, offset->v);
  }
}

bool IsStoredCoordinate(int32_t value) { return value >= -kMaxStoredCoordinate && value <= kMaxStoredCoordinate; }
int32_t PinStoredCoordinate(int32_t value) { return std::clamp(value, -kMaxStoredCoordinate, kMaxStoredCoordinate); }
// Two pinned values add up to at most 32760, which still fits in 16 bits.
int32_t PinCoordinate16(int32_t value) { return std::clamp(value, -16380, 16380); }
int32_t AbsLong(int32_t value) { return value < 0 ? -value : value; }

// Looks at whole 16-bit words: of 5 bytes the last is not examined, and a length of 0 or 1 gives
// true.
bool IsAllZero16(const void* block, int32_t byteLength) {
  const auto* p = static_cast<const uint8_t*>(block);
  for (int32_t i = 0; i < (byteLength / 2) * 2; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Gives the parts of r outside o: full-width bands above and below, then the sides between them,
// so the parts do not overlap. If o is a zero-width strip on an edge of r, the neighbouring side
// part keeps r's full width.
int RectOutsideRect(const LongRect& r, const LongRect& o, LongRect parts[4]) {
  int n = 0;
  if (o.top > r.top) parts[n++] = LongRect{r.top, r.left, o.top, r.right};
  if (o.bottom < r.bottom) parts[n++] = LongRect{o.bottom, r.left, r.bottom, r.right};
  int32_t top = std::max(r.top, o.top);
  int32_t bottom = std::min(r.bottom, o.bottom);
  if (top < bottom) {
    if (o.left > r.left) parts[n++] = LongRect{top, r.left, bottom, std::min(o.left, r.right)};
    if (o.right < r.right) parts[n++] = LongRect{top, std::max(o.right, r.left), bottom, r.right};
  }
  return n;
}

// Three kinds of answer: 0 means the cut misses r and r stays whole, -1 means nothing of r is
// left, and 1 to 4 is the number of parts. For 0 and -1 nothing is written to parts, so callers
// have to tell them apart.
int RectLessRect(const LongRect& r, const LongRect& cut, LongRect parts[4]) {
  LongRect o;
  if (!SectLongRects(&r, &cut, &o)) return 0;
  if (LongRectContains(cut, r)) return -1;
  int n = 0;
  if (o.top > r.top) parts[n++] = LongRect{r.top, r.left, o.top, r.right};
  if (o.left > r.left) parts[n++] = LongRect{o.top, r.left, o.bottom, o.left};
  if (o.right < r.right) parts[n++] = LongRect{o.top, o.right, o.bottom, r.right};
  if (o.bottom < r.bottom) parts[n++] = LongRect{o.bottom, r.left, r.bottom, r.right};
  return n;
}

// Cuts two meeting rectangles into pieces that do not overlap, at most four from each plus the
// common part. Squares 0..10 and 5..15 give two pieces each and the common 5..10, five in all. If
// the two do not touch, only old is returned, so added has to reach the caller's list another way.
int SplitOverlappingRects(const LongRect& old, const LongRect& added, LongRect pieces[9]) {
  LongRect o;
  if (!SectTouchingLongRects(old, added, &o)) {
    pieces[0] = old;
    return 1;
  }
  if (LongRectContains(old, added)) {
    pieces[0] = old;
    return 1;
  }
  if (LongRectContains(added, old)) {
    pieces[0] = added;
    return 1;
  }
  int n = RectOutsideRect(old, o, pieces);
  n += RectOutsideRect(added, o, pieces + n);
  // Rectangles that merely touch have a common part of zero width, which is left out.
  if (!IsLongRectEmpty(o)) pieces[n++] = o;
  return n;
}

// ---- shapes -----------------------------------------------------------------------------------

RectShape NewRectShape(RecordMemoryGlobals* memory, const LongRect* rect) {
  RectShape shape = NewRecordArray(memory, sizeof(LongRect), 2, 8, 1);
  if (rect != nullptr) SetRectShape(shape, rect);
  return shape;
}

// A single rectangle is its own bounds, so it is stored twice. Null stores zeros, giving the empty
// shape: two records rather than none.
void SetRectShape(RectShape shape, const LongRect* rect) {
  ResizeRecordArray(shape, 2);
  LongRect r = rect != nullptr ? *rect : LongRect{};
  Rects(shape)[0] = r;
  Rects(shape)[1] = r;
}

void DisposeRectShape(RectShape shape) { DisposeRecordArray(shape); }

// Relies on record 0 being current: a shape with stale zero bounds counts as empty whatever else
// it holds.
bool IsRectShapeEmpty(RectShape shape) {
  if (shape == nullptr || shape->count < 2) return true;
  ReloadRecordArray(shape);
  return IsLongRectEmpty(Rects(shape)[0]);
}

void GetRectShapeBounds(RectShape shape, LongRect* destination) {
  ReloadRecordArray(shape);
  *destination = shape->count > 0 ? Rects(shape)[0] : LongRect{};
}

// The empty shape also has one record after the bounds, hence the emptiness test before
// subtracting.
int32_t CountShapeRects(RectShape shape) {
  return IsRectShapeEmpty(shape) ? 0 : shape->count - 1;
}

// Number 0 is the bounding box, 1 and up are the rectangles; other numbers fail the Require.
LongRect GetShapeRect(RectShape shape, int32_t n) {
  ReloadRecordArray(shape);
  Require(n >= 0 && n < shape->count);
  return Rects(shape)[n];
}

// Record 0 is not adjusted. After changing a rectangle call RecomputeShapeBounds, as
// ReplaceExclusionRect does.
void SetShapeRect(RectShape shape, int32_t n, const LongRect& rect) {
  ReloadRecordArray(shape);
  Require(n >= 0 && n < shape->count);
  Rects(shape)[n] = rect;
}

void RecomputeShapeBounds(RectShape shape) {
  if (shape->count < 2) {
    SetRectShape(shape, nullptr);
    return;
  }
  ReloadRecordArray(shape);
  LongRect b = Rects(shape)[1];
  for (int32_t i = 2; i < shape->count; ++i) UnionLongRects(b, Rects(shape)[i], &b);
  Rects(shape)[0] = b;
}

int16_t FindMergeableRect(RectShape shape, const LongRect& rect) {
  ReloadRecordArray(shape);
  // The placeholder of an empty shape is offered as record 1, so the first rectangle replaces it
  // instead of being appended behind it.
  if (shape->count >= 2 && IsLongRectEmpty(Rects(shape)[1])) return 1;
  for (int32_t i = 1; i < shape->count; ++i)
    if (Mergeable(Rects(shape)[i], rect)) return int16_t(i);
  return 0;
}

int16_t FindTouchingRect(RectShape shape, const LongRect& rect) {
  ReloadRecordArray(shape);
  for (int32_t i = 1; i < shape->count; ++i)
    if (SectTouchingLongRects(Rects(shape)[i], rect, nullptr)) return int16_t(i);
  return 0;
}

// Joins the rectangle to the first record that can take it exactly, or appends it. Overlaps with
// other records are neither split nor merged, and the order by top is not restored;
// NormalizeRectShape does the ordering and the exact merges.
void AppendRectMerging(RectShape shape, const LongRect& rect) {
  if (shape->count < 2) SetRectShape(shape, nullptr);
  // Has to be read before the change, because the bounds are still untouched at this point and
  // decide whether they are replaced or extended.
  bool wasEmpty = IsRectShapeEmpty(shape);
  int16_t k = FindMergeableRect(shape, rect);
  if (k > 0) {
    LongRect& e = Rects(shape)[k];
    if (IsLongRectEmpty(e)) {
      e = rect;
    } else {
      UnionLongRects(e, rect, &e);
    }
  } else {
    auto* p = static_cast<LongRect*>(AppendRecords(shape, 1, 0));
    *p = rect;
    UnlockRecordArray(shape);
  }
  // Taken only after the append, which may have moved the records.
  LongRect& bounds = Rects(shape)[0];
  if (wasEmpty) {
    bounds = rect;
  } else {
    UnionLongRects(bounds, rect, &bounds);
  }
}

void AddRectToRectShape(RectShape shape, const LongRect* rect) {
  if (IsLongRectEmpty(*rect)) return;
  if (IsRectShapeEmpty(shape)) {
    SetRectShape(shape, rect);
    return;
  }
  AppendRectMerging(shape, *rect);
}

void NormalizeRectShape(RectShape shape) {
  std::vector<LongRect> v = ShapeRects(shape);
  // Empty entries go first, so a shape with nothing but the placeholder ends up as the empty shape
  // again. Overlaps that do not form an exact rectangle remain.
  v.erase(std::remove_if(v.begin(), v.end(), [](const LongRect& r) { return IsLongRectEmpty(r); }),
          v.end());
  NormalizeList(v);
  StoreRects(shape, v);
}

// Adds a rectangle so that it does not overlap the records, where AddRectToRectShape may leave
// overlaps. A rectangle touching no record needs no splitting; otherwise it is split against each
// old rectangle and the pieces are collected.
void UnionRectIntoShape(RectShape shape, const LongRect* rect) {
  if (IsLongRectEmpty(*rect)) return;
  if (IsRectShapeEmpty(shape)) {
    SetRectShape(shape, rect);
    return;
  }
  if (FindTouchingRect(shape, *rect) == 0) {
    AppendRectMerging(shape, *rect);
    NormalizeRectShape(shape);
    return;
  }
  std::vector<LongRect> out;
  // Walks a copy. Pieces of the new rectangle come from the old ones it touches; the test above
  // guarantees at least one, so it can't get lost. Split against several, it yields overlapping
  // pieces, which the next loop resolves.
  for (const LongRect& old : ShapeRects(shape)) {
    LongRect pieces[9];
    int n = SplitOverlappingRects(old, *rect, pieces);
    for (int i = 0; i < n; ++i) AppendMerging(out, pieces[i]);
  }
  // Split again while two rectangles still overlap; each split lowers the overlapping area.
  for (int guard = 0; guard < 100000; ++guard) {
    bool found = false;
    for (size_t i = 0; i < out.size() && !found; ++i) {
      for (size_t j = i + 1; j < out.size() && !found; ++j) {
        if (!SectLongRects(&out[i], &out[j], nullptr)) continue;
        found = true;
        LongRect a = out[i];
        LongRect b = out[j];
        // The higher index goes first; erasing i before j would shift j onto the wrong entry.
        out.erase(out.begin() + ptrdiff_t(j));
        out.erase(out.begin() + ptrdiff_t(i));
        LongRect pieces[9];
        int n = SplitOverlappingRects(a, b, pieces);
        for (int k = 0; k < n; ++k) AppendMerging(out, pieces[k]);
      }
    }
    if (!found) break;
  }
  NormalizeList(out);
  StoreRects(shape, out);
}

// Resumable search through the pairs: start with i = 1 and j = 0 and pass both back unchanged. j
// is advanced before the first test, so the pair found last is not reported again, and it returns
// to 0 whenever i moves on.
bool NextMeetingRect(RectShape a, RectShape b, int32_t* i, int32_t* j, LongRect* overlap) {
  for (; *i < a->count; ++*i, *j = 0) {
    for (++*j; *j < b->count; ++*j) {
      if (SectLongRects(&Rects(a)[*i], &Rects(b)[*j], overlap)) return true;
    }
  }
  return false;
}

bool IntersectRectShapes(RectShape a, RectShape b, RectShape result) {
  // The result is emptied before a and b are read, so it has to be a different shape from both. It
  // stays empty when false is returned.
  if (result != nullptr) SetRectShape(result, nullptr);
  if (IsRectShapeEmpty(a) || IsRectShapeEmpty(b)) return false;
  LongRect ba, bb;
  GetRectShapeBounds(a, &ba);
  GetRectShapeBounds(b, &bb);
  if (!SectLongRects(&ba, &bb, nullptr)) return false;
  bool any = false;
  int32_t i = 1, j = 0;
  LongRect o;
  while (NextMeetingRect(a, b, &i, &j, &o)) {
    if (!IsLongRectEmpty(o)) {
      // Without a result shape the function is a pure test and stops at the first overlap.
      if (result == nullptr) return true;
      any = true;
      AppendRectMerging(result, o);
    }
  }
  return any;
}

// Computes shape minus subtrahend; note the argument order. On the cutting path both operands are
// copied before the result is stored, so the result may be the same as shape.
void SubtractRectShapes(RectShape subtrahend, RectShape shape, RectShape result) {
  std::vector<LongRect> b = ShapeRects(shape);
  // The copy of an empty shape holds one zero rectangle, which must not count as content.
  if (IsRectShapeEmpty(shape)) b.clear();
  bool meet = false;
  if (!IsRectShapeEmpty(subtrahend) && !b.empty()) {
    LongRect ba, bb;
    GetRectShapeBounds(subtrahend, &ba);
    GetRectShapeBounds(shape, &bb);
    meet = SectLongRects(&ba, &bb, nullptr);
  }
  if (!meet) {
    if (result != shape) {
      if (b.empty()) {
        SetRectShape(result, nullptr);
      } else {
        CopyRecordArray(shape, result);
      }
    }
    return;
  }
  std::vector<LongRect> cuts = ShapeRects(subtrahend);
  std::vector<LongRect> out;
  for (const LongRect& r : b) {
    std::vector<LongRect> pieces{r};
    // Each cut works on what the earlier ones left. A strip 0..100 cut by 20..30 becomes 0..20 and
    // 30..100, and a second cut 50..60 leaves 0..20, 30..50 and 60..100.
    for (const LongRect& cut : cuts) {
      std::vector<LongRect> next;
      for (const LongRect& p : pieces) {
        LongRect parts[4];
        int n = RectLessRect(p, cut, parts);
        if (n == 0) {
          next.push_back(p);
        } else {
          // With n at -1 this loop does not run, which drops the covered piece.
          for (int k = 0; k < n; ++k) next.push_back(parts[k]);
        }
      }
      pieces.swap(next);
    }
    for (const LongRect& p : pieces) AppendMerging(out, p);
  }
  out.erase(std::remove_if(out.begin(), out.end(),
                           [](const LongRect& r) { return IsLongRectEmpty(r); }),
            out.end());
  NormalizeList(out);
  StoreRects(result, out);
}

void OffsetRectShape(RectShape shape, int32_t h, int32_t v) {
  if (h == 0 && v == 0) return;
  ReloadRecordArray(shape);
  // Starts at record 0, so the bounds move along and need no recomputing.
  for (int32_t i = 0; i < shape->count; ++i) OffsetLongRect(&Rects(shape)[i], h, v);
}

// The offset is added to the rectangle, so the intersection is in the shape's coordinates. It
// comes from the first rectangle met, not from the whole shape.
bool ShapeMeetsRect(RectShape shape, const LongRect* rect, const LongPoint* offset,
                    LongRect* intersection) {
  LongRect r = *rect;
  if (offset != nullptr) OffsetLongRect(&r, offset->h, offset->v);
  ReloadRecordArray(shape);
  for (int32_t i = 1; i < shape->count; ++i)
    if (SectLongRects(&Rects(shape)[i], &r, intersection)) return true;
  return false;
}

int16_t FindRectAtPoint(RectShape shape, const LongPoint& point, const LongPoint* offset,
                        const LongPoint* inset, const ScaleRecord* scale) {
  if (shape == nullptr) return 0;
  LongPoint p = point;
  // Here the offset is subtracted from the point, which has the same effect as moving the shape by
  // it.
  if (offset != nullptr) {
    p.v -= offset->v;
    p.h -= offset->h;
  }
  ReloadRecordArray(shape);
  for (int32_t i = 1; i < shape->count; ++i)
    if (PtInAdjustedLongRect(p, Rects(shape)[i], inset, scale)) return int16_t(i);
  return 0;
}

// Takes the line's top and bottom and sets its left and right to the width free over its full
// height, starting at rectangle *rectNumber. Both the line and the number are changed even when
// the answer is false.
bool FitRectInShape(RectShape shape, LongRect* line, int32_t minWidth, int16_t* rectNumber,
                    const LongPoint* offset) {
  int32_t oh = offset != nullptr ? offset->h : 0;
  int32_t ov = offset != nullptr ? offset->v : 0;
  OffsetLongRect(line, -oh, -ov);
  int32_t k = *rectNumber;
  Require(k >= 1 && k < shape->count);
  LongRect* r = Rects(shape);
  int32_t lineHeight = line->bottom - line->top;
  line->left = r[k].left;
  line->right = r[k].right;
  int32_t height = r[k].bottom - line->top;
  while (k + 1 < shape->count && height < lineHeight && r[k + 1].top == r[k].bottom) {
    line->left = std::max(line->left, r[k + 1].left);
    line->right = std::min(line->right, r[k + 1].right);
    height += r[k + 1].bottom - r[k + 1].top;
    ++k;
    if (line->right - line->left < minWidth) break;
  }
  *rectNumber = int16_t(k);
  OffsetLongRect(line, oh, ov);
  return height >= lineHeight && line->right - line->left >= minWidth;
}

// Describes the layout of the rectangles as bits: 1 more than one, 2 unequal widths, 4 one starts
// above its predecessor's bottom, 8 it overlaps the predecessor, 16 it adjoins it below or on the
// right. Two equal columns side by side give 1 + 4 + 16 = 21. Fewer than two rectangles give 0.
// Positions are compared between neighbours only, so the order of the records matters.
int32_t ClassifyRectShape(RectShape shape) {
  if (shape->count < 3) return 0;
  ReloadRecordArray(shape);
  LongRect* r = Rects(shape);
  int32_t bits = 1;
  int32_t width = r[1].right - r[1].left;
  for (int32_t i = 2; i < shape->count && bits != 31; ++i) {
    if (r[i].right - r[i].left != width) bits |= 2;
    if (r[i].top < r[i - 1].bottom) {
      bits |= 4;
      if (SectLongRects(&r[i], &r[i - 1], nullptr)) bits |= 8;
    }
    if (r[i].top == r[i - 1].bottom || r[i].left == r[i - 1].right) bits |= 16;
  }
  return bits;
}
