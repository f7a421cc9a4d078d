/*
 * Does set algebra, moving, scaling, hit testing and streaming on pixel areas kept as horizontal
 * bands, each a flat run of top, bottom, span count and then pairs of left and right edges. A
 * plain rectangle stores no bands, only its bounds. Operations that build a new shape feed bands
 * from top to bottom into a Builder, which joins equal neighbours; its Finish then swaps the
 * result into the target and recomputes the bounds. Because the target is written last, it may
 * also be one of the inputs. The C-style calls at the end forward to the class.
 */
#include "platform/gfx/Regions.h"

#include <algorithm>
#include <climits>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace {

// Shared by all regions: Touch() hands out the next value, so no two changes get the same number.
uint64_t gNextStamp = 1;

// A view of one band of a region.
struct BandView {
  int32_t top, bottom;
  const int32_t* spans;
  int32_t count;
};

// The bands of a region as views (a rectangle gives one band, whose span is kept in rectSpan).
void CollectBands(const MacRegion& r, std::vector<BandView>& out, int32_t rectSpan[2]) {
  // The views point into the region's own storage or into rectSpan, so neither may change while
  // the views are in use.
  out.clear();
  if (r.IsRect()) {
    rectSpan[0] = r.Bounds().left;
    rectSpan[1] = r.Bounds().right;
    out.push_back({r.Bounds().top, r.Bounds().bottom, rectSpan, 1});
    return;
  }
  r.ForEachBand([&](int32_t t, int32_t b, const int32_t* s, int32_t n) { out.push_back({t, b, s, n}); });
}

// Combines two sorted span lists with a set operation.
void CombineSpans(const int32_t* a, int32_t na, const int32_t* b, int32_t nb, MacRegion::Op op,
                  std::vector<int32_t>& out) {
  out.clear();
  if (op == MacRegion::Op::kSect) {
    int32_t i = 0, j = 0;
    while (i < na && j < nb) {
      int32_t lo = std::max(a[2 * i], b[2 * j]);
      int32_t hi = std::min(a[2 * i + 1], b[2 * j + 1]);
      if (lo < hi) {
        out.push_back(lo);
        out.push_back(hi);
      }
      // The span that ends first cannot meet anything further along in the other list, so only
      // that one is stepped past.
      if (a[2 * i + 1] < b[2 * j + 1]) ++i;
      else ++j;
    }
    return;
  }
  // Walk the edges of both lists in order, tracking whether each side is inside.
  int32_t i = 0, j = 0;  // edge indexes (2 per span)
  bool inA = false, inB = false, inOut = false;
  auto inside = [op](bool x, bool y) {
    switch (op) {
      case MacRegion::Op::kUnion: return x || y;
      case MacRegion::Op::kDiff: return x && !y;
      case MacRegion::Op::kXor: return x != y;
      case MacRegion::Op::kSect: return x && y;
    }
    return false;
  };
  while (i < 2 * na || j < 2 * nb) {
    // INT32_MAX marks a list that has run out, so real edges must lie below it.
    int32_t xa = i < 2 * na ? a[i] : INT32_MAX;
    int32_t xb = j < 2 * nb ? b[j] : INT32_MAX;
    int32_t x = std::min(xa, xb);
    // An edge common to both lists must flip both states before inside() is asked. The union of
    // {0,5} and {5,9} then stays inside at 5 and gives {0,9}.
    if (xa == x) {
      inA = !inA;
      ++i;
    }
    if (xb == x) {
      inB = !inB;
      ++j;
    }
    bool now = inside(inA, inB);
    // An edge is written only where the result changes. Xor of {0,10} and {5,15} changes at all
    // four edges and gives {0,5, 10,15}.
    if (now != inOut) {
      if (now) {
        out.push_back(x);
      } else if (!out.empty() && out.back() == x) {
        out.pop_back();  // an empty span
      } else {
        out.push_back(x);
      }
      inOut = now;
    }
  }
  // Merge spans that touch (possible after xor of adjacent edges).
  size_t w = 0;
  // Pairs can be read without a bounds check: once both lists are used up both sides are outside,
  // so every span in out has been closed.
  for (size_t k = 0; k < out.size(); k += 2) {
    if (w > 0 && out[w - 1] >= out[k]) {
      out[w - 1] = std::max(out[w - 1], out[k + 1]);
    } else {
      out[w++] = out[k];
      out[w++] = out[k + 1];
    }
  }
  out.resize(w);
}

}  // namespace

void MacRegion::Touch() { fStamp = gNextStamp++; }

void MacRegion::SetEmpty() {
  fBounds = Rect32{};
  fBands.clear();
  Touch();
}

// Having no bands but non-empty bounds is what marks a rectangle, so old bands must go.
void MacRegion::SetRect(const Rect32& r) {
  fBands.clear();
  fBounds = r.IsEmpty() ? Rect32{} : r;
  Touch();
}

// A move that changes nothing returns early and keeps the stamp.
void MacRegion::Offset(int32_t dh, int32_t dv) {
  if (IsEmpty() || (dh == 0 && dv == 0)) return;
  fBounds = fBounds.Offset(dh, dv);
  size_t i = 0;
  while (i < fBands.size()) {
    fBands[i] += dv;
    fBands[i + 1] += dv;
    int32_t n = fBands[i + 2];
    for (int32_t k = 0; k < 2 * n; ++k) fBands[i + 3 + k] += dh;
    i += 3 + size_t(n) * 2;
  }
  Touch();
}

// Recomputes the bounds from the bands. Spans are sorted within a band, so its first and last
// edges are enough for left and right.
void MacRegion::Normalise() {
  if (fBands.empty()) {
    fBounds = Rect32{};
    return;
  }
  int32_t top = fBands[0], bottom = 0, left = INT32_MAX, right = INT32_MIN;
  size_t i = 0, nbands = 0;
  while (i < fBands.size()) {
    int32_t n = fBands[i + 2];
    bottom = fBands[i + 1];
    left = std::min(left, fBands[i + 3]);
    right = std::max(right, fBands[i + 3 + 2 * n - 1]);
    i += 3 + size_t(n) * 2;
    ++nbands;
  }
  fBounds = Rect32{top, left, bottom, right};
  // One band with one span is a rectangle, which the bounds alone describe; the other methods test
  // for empty fBands to take their short path.
  if (nbands == 1 && fBands[2] == 1) fBands.clear();
}

// Spans must come sorted by left edge, and bands from top to bottom; gaps between bands are
// allowed. Empty bands and spans are dropped, so callers may pass shapes that have collapsed.
void MacRegion::Builder::AddBand(int32_t top, int32_t bottom, const int32_t* spans, int32_t count) {
  if (bottom <= top) return;
  // Merge touching or overlapping spans and drop empty ones.
  fScratch.clear();
  for (int32_t k = 0; k < count; ++k) {
    int32_t x1 = spans[2 * k], x2 = spans[2 * k + 1];
    if (x2 <= x1) continue;
    if (!fScratch.empty() && fScratch.back() >= x1) {
      fScratch.back() = std::max(fScratch.back(), x2);
    } else {
      fScratch.push_back(x1);
      fScratch.push_back(x2);
    }
  }
  if (fScratch.empty()) return;
  int32_t n = int32_t(fScratch.size() / 2);
  if (fLastBand >= 0) {
    int32_t* last = &fData[size_t(fLastBand)];
    // A band that continues the previous one with the same spans only lengthens it: rows 0-5 and
    // 5-9 with equal spans become rows 0-9.
    if (last[1] == top && last[2] == n && std::equal(fScratch.begin(), fScratch.end(), last + 3)) {
      last[1] = bottom;
      return;
    }
    Require(top >= last[1]);
  }
  // Kept as an index because fData may move in memory as it grows.
  fLastBand = int64_t(fData.size());
  fData.push_back(top);
  fData.push_back(bottom);
  fData.push_back(n);
  fData.insert(fData.end(), fScratch.begin(), fScratch.end());
}

// The swap avoids a copy and must come before Normalise, which reads the new bands.
void MacRegion::Builder::Finish(MacRegion& out) {
  out.fBands.swap(fData);
  out.Normalise();
  out.Touch();
  Clear();
}

void MacRegion::Combine(const MacRegion& a, const MacRegion& b, MacRegion& out, Op op) {
  // Quick answers.
  if (a.IsEmpty() || b.IsEmpty() || a.fBounds.Sect(b.fBounds).IsEmpty()) {
    switch (op) {
      case Op::kSect: out.SetEmpty(); return;
      case Op::kDiff: if (&out != &a) out = a; return;
      case Op::kUnion:
      case Op::kXor:
        if (a.IsEmpty()) {
          if (&out != &b) out = b;
          return;
        }
        if (b.IsEmpty()) {
          if (&out != &a) out = a;
          return;
        }
        break;  // disjoint non-empty regions: the general case joins them
    }
  }
  if (op == Op::kSect && a.IsRect() && b.IsRect()) {
    out.SetRect(a.fBounds.Sect(b.fBounds));
    return;
  }
  if (op == Op::kUnion && a.IsRect() && b.IsRect()) {
    Rect32 ra = a.fBounds, rb = b.fBounds;
    // An intersection equal to one rectangle means that the other one contains it, so the larger
    // is the union.
    if (ra.Sect(rb) == rb) { if (&out != &a) out = a; return; }
    if (ra.Sect(rb) == ra) { if (&out != &b) out = b; return; }
  }
  if (op == Op::kDiff && b.IsRect() && a.fBounds.Sect(b.fBounds) == a.fBounds) {
    out.SetEmpty();
    return;
  }

  std::vector<BandView> ba, bb;
  int32_t rectA[2], rectB[2];
  CollectBands(a, ba, rectA);
  CollectBands(b, bb, rectB);
  Builder builder;
  std::vector<int32_t> spans;
  size_t i = 0, j = 0;
  int32_t y = std::min(ba.empty() ? INT32_MAX : ba[0].top, bb.empty() ? INT32_MAX : bb[0].top);
  // Sweeps down the rows, cutting wherever either region starts or ends a band. With a on rows
  // 0-10 and b on rows 5-15, the strips are 0-5 (a alone), 5-10 (both) and 10-15 (b alone).
  while (i < ba.size() || j < bb.size()) {
    // Skip bands that end at or above y.
    while (i < ba.size() && ba[i].bottom <= y) ++i;
    while (j < bb.size() && bb[j].bottom <= y) ++j;
    if (i >= ba.size() && j >= bb.size()) break;
    int32_t aTop = i < ba.size() ? ba[i].top : INT32_MAX;
    int32_t bTop = j < bb.size() ? bb[j].top : INT32_MAX;
    if (y < aTop && y < bTop) y = std::min(aTop, bTop);
    bool inA = i < ba.size() && ba[i].top <= y;
    bool inB = j < bb.size() && bb[j].top <= y;
    // The nearest band edge below y. Finished bands were skipped above, so next is greater than y
    // and the sweep always advances.
    int32_t next = INT32_MAX;
    if (inA) next = std::min(next, ba[i].bottom);
    else if (i < ba.size()) next = std::min(next, ba[i].top);
    if (inB) next = std::min(next, bb[j].bottom);
    else if (j < bb.size()) next = std::min(next, bb[j].top);
    static const int32_t kNone[1] = {0};
    CombineSpans(inA ? ba[i].spans : kNone, inA ? ba[i].count : 0, inB ? bb[j].spans : kNone,
                 inB ? bb[j].count : 0, op, spans);
    builder.AddBand(y, next, spans.data(), int32_t(spans.size() / 2));
    y = next;
  }
  // The views may point into out when it is also an input, so it must not be changed before this
  // point.
  builder.Finish(out);
}

void MacRegion::SectRect(const Rect32& r) {
  if (IsRect()) {
    SetRect(fBounds.Sect(r));
    return;
  }
  // The region already lies within r, so it keeps its bands and its stamp.
  if (fBounds.Sect(r) == fBounds) return;
  SectWith(MacRegion(r));
}

void MacRegion::Inset(int32_t dh, int32_t dv) {
  if (IsEmpty() || (dh == 0 && dv == 0)) return;
  if (IsRect()) {
    Rect32 r{fBounds.top + dv, fBounds.left + dh, fBounds.bottom - dv, fBounds.right - dh};
    SetRect(r);
    return;
  }
  // Horizontal: shrink or grow every span.
  if (dh != 0) {
    Builder builder;
    std::vector<int32_t> s;
    ForEachBand([&](int32_t top, int32_t bottom, const int32_t* spans, int32_t n) {
      s.assign(spans, spans + 2 * n);
      // Edges may cross or overlap here, and AddBand sorts that out. With dh = 2, {0,3, 10,20}
      // becomes {2,1, 12,18} and the first span vanishes; with dh = -2, {0,4, 6,10} becomes {-2,6,
      // 4,12} and merges to {-2,12}.
      for (int32_t k = 0; k < n; ++k) {
        s[2 * k] += dh;
        s[2 * k + 1] -= dh;
      }
      builder.AddBand(top, bottom, s.data(), n);
    });
    builder.Finish(*this);
  }
  // Vertical: the intersection (or union) of the region moved up and down by 0 .. |dv|. Moved by
  // up to a + b rows, it is the region moved by up to a rows combined with the region moved by
  // up to b rows, itself moved up and down by a; so |dv| is taken in powers of two, and the work
  // grows with the bits of |dv|, not with |dv| (a pen may be 32767 pixels tall).
  if (dv != 0 && !IsEmpty()) {
    // When shrinking, a pixel stays only if the pixels up to dv rows above and below it are all
    // set; when growing, one set pixel within reach is enough.
    const Op op = dv > 0 ? Op::kSect : Op::kUnion;
    // Widened before negation, since the lowest int32 value has no positive counterpart.
    const int64_t steps = dv > 0 ? int64_t(dv) : -int64_t(dv);
    MacRegion power = *this;  // moved by up to `size` rows
    MacRegion done = *this;   // moved by up to `reached` rows
    MacRegion moved, copy;
    int64_t reached = 0;
    // For 5 steps, power grows to reach 1, 2 and then 4 rows. Sizes 1 and 4 are bits of 5, so done
    // takes reach 1, then power moved by 1 either way, which makes 5.
    for (int64_t size = 1; size <= steps && !done.IsEmpty(); size *= 2) {
      // power, moved by up to size / 2 rows (by none at first), becomes moved by up to size.
      const int32_t shift = size == 1 ? 1 : int32_t(size / 2);
      // Combine overwrites power in the first pass, so both moves must start from this copy.
      copy = power;
      for (int32_t sign : {1, -1}) {
        moved = copy;
        moved.Offset(0, sign * shift);
        Combine(power, moved, power, op);
      }
      if ((steps & size) == 0) continue;
      for (int32_t sign : {1, -1}) {
        moved = power;
        moved.Offset(0, sign * int32_t(reached));
        Combine(done, moved, done, op);
      }
      reached += size;
    }
    *this = done;
  }
  // Gives a fresh stamp whichever of the steps above ran.
  Touch();
}

void MacRegion::Map(const Rect32& from, const Rect32& to) {
  if (IsEmpty()) return;
  auto mapc = [](int32_t c, int32_t lo, int32_t hi, int32_t dlo, int32_t dhi) {
    int32_t sw = hi - lo;
    // A source side of zero length cannot be scaled, so the coordinate is only shifted; this also
    // avoids dividing by zero.
    if (sw == 0) return c - lo + dlo;
    // The product is formed in 64 bits, and the division drops the fraction: 15 mapped from 10..30
    // to 0..10 gives 5 * 10 / 20 = 2.
    return int32_t(int64_t(c - lo) * (dhi - dlo) / sw + dlo);
  };
  Builder builder;
  std::vector<int32_t> s;
  ForEachBand([&](int32_t top, int32_t bottom, const int32_t* spans, int32_t n) {
    s.resize(size_t(2 * n));
    for (int32_t k = 0; k < 2 * n; ++k) s[size_t(k)] = mapc(spans[k], from.left, from.right, to.left, to.right);
    // Scaling down can collapse a band: rows 12-15 mapped from 0..100 to 0..10 both become 1, and
    // AddBand drops it.
    builder.AddBand(mapc(top, from.top, from.bottom, to.top, to.bottom),
                    mapc(bottom, from.top, from.bottom, to.top, to.bottom), s.data(), n);
  });
  builder.Finish(*this);
}

// Right and bottom edges are outside, so regions that touch never share a point.
bool MacRegion::Contains(int32_t h, int32_t v) const {
  if (h < fBounds.left || h >= fBounds.right || v < fBounds.top || v >= fBounds.bottom) return false;
  if (fBands.empty()) return true;
  bool found = false;
  ForEachBand([&](int32_t top, int32_t bottom, const int32_t* s, int32_t n) {
    // The walk over the bands cannot be stopped early, so later bands are just skipped once a hit
    // is found.
    if (found || v < top || v >= bottom) return;
    for (int32_t k = 0; k < n; ++k)
      if (h >= s[2 * k] && h < s[2 * k + 1]) found = true;
  });
  return found;
}

bool MacRegion::Intersects(const Rect32& r) const {
  if (fBounds.Sect(r).IsEmpty()) return false;
  if (fBands.empty()) return true;
  bool found = false;
  ForEachBand([&](int32_t top, int32_t bottom, const int32_t* s, int32_t n) {
    if (found || bottom <= r.top || top >= r.bottom) return;
    // Strict comparisons: a span ending at 10 does not meet a rectangle starting at 10.
    for (int32_t k = 0; k < n; ++k)
      if (s[2 * k] < r.right && s[2 * k + 1] > r.left) found = true;
  });
  return found;
}

int64_t MacRegion::Area() const {
  int64_t area = 0;
  ForEachBand([&](int32_t top, int32_t bottom, const int32_t* s, int32_t n) {
    // The height is widened first so that the product cannot overflow 32 bits.
    for (int32_t k = 0; k < n; ++k) area += int64_t(bottom - top) * (s[2 * k + 1] - s[2 * k]);
  });
  return area;
}

// Writes a long band count, then top, bottom, span count and edges as shorts for each band. The
// count comes first in the stream, hence the extra pass.
void MacRegion::WriteTo(CStream_AC& st) const {
  int32_t bands = 0;
  ForEachBand([&](int32_t, int32_t, const int32_t*, int32_t) { ++bands; });
  st.WriteLong(bands);
  ForEachBand([&](int32_t top, int32_t bottom, const int32_t* s, int32_t n) {
    st.WriteShort(ClampToShort(top));
    st.WriteShort(ClampToShort(bottom));
    st.WriteShort(int16_t(n));
    for (int32_t k = 0; k < 2 * n; ++k) st.WriteShort(ClampToShort(s[k]));
  });
}

void MacRegion::ReadFrom(CStream_AC& st) {
  int32_t bands = st.ReadLong();
  // A band takes at least three shorts, 6 bytes, so a count that the remaining data cannot hold is
  // refused before the loop.
  if (bands < 0 || int64_t(bands) * 6 > st.GetRemaining()) ThrowCException(badFileFormat);
  Builder builder;
  std::vector<int32_t> s;
  int32_t lastBottom = INT32_MIN;
  for (int32_t b = 0; b < bands; ++b) {
    int32_t top = st.ReadShort(), bottom = st.ReadShort(), n = st.ReadShort();
    // Each span needs 4 bytes, checked before s is sized from n. A band may start exactly where
    // the last one ended.
    if (n <= 0 || int64_t(n) * 4 > st.GetRemaining() || bottom <= top || top < lastBottom)
      ThrowCException(badFileFormat);
    s.resize(size_t(2 * n));
    for (int32_t k = 0; k < 2 * n; ++k) {
      s[size_t(k)] = st.ReadShort();
      // Strictly rising edges guarantee spans that are sorted, non-empty and apart.
      if (k > 0 && s[size_t(k)] <= s[size_t(k - 1)]) ThrowCException(badFileFormat);
    }
    builder.AddBand(top, bottom, s.data(), n);
    lastBottom = bottom;
  }
  // The region changes only here, so input refused above leaves it as it was.
  builder.Finish(*this);
}

// Classic calls.

RgnHandle NewRgn() { return new MacRegion(); }
void DisposeRgn(RgnHandle rgn) { delete rgn; }
void CopyRgn(RgnHandle src, RgnHandle dst) {
  if (src != dst) *dst = *src;
}
void SetEmptyRgn(RgnHandle rgn) { rgn->SetEmpty(); }
// The arguments run left, top, right, bottom, while Rect32 takes top, left, bottom, right.
void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  rgn->SetRect(Rect32{top, left, bottom, right});
}
void RectRgn(RgnHandle rgn, const Rect* r) { rgn->SetRect(Rect32::From(*r)); }
void OffsetRgn(RgnHandle rgn, int16_t dh, int16_t dv) { rgn->Offset(dh, dv); }
void InsetRgn(RgnHandle rgn, int16_t dh, int16_t dv) { rgn->Inset(dh, dv); }
// dst may be the same region as a or b, here and in the three calls below.
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  MacRegion::Combine(*a, *b, *dst, MacRegion::Op::kSect);
}
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  MacRegion::Combine(*a, *b, *dst, MacRegion::Op::kUnion);
}
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  MacRegion::Combine(*a, *b, *dst, MacRegion::Op::kDiff);
}
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  MacRegion::Combine(*a, *b, *dst, MacRegion::Op::kXor);
}
bool PtInRgn(Point pt, RgnHandle rgn) { return rgn->Contains(pt.h, pt.v); }
bool RectInRgn(const Rect* r, RgnHandle rgn) { return rgn->Intersects(Rect32::From(*r)); }
bool EqualRgn(RgnHandle a, RgnHandle b) { return a->Equals(*b); }
bool EmptyRgn(RgnHandle rgn) { return rgn->IsEmpty(); }
// An empty region counts as rectangular too.
bool IsRegionRectangular(RgnHandle rgn) { return rgn->IsEmpty() || rgn->IsRect(); }
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
  *bounds = rgn->BBox();
  return bounds;
}
void MapRgn(RgnHandle rgn, const Rect* srcRect, const Rect* dstRect) {
  rgn->Map(Rect32::From(*srcRect), Rect32::From(*dstRect));
}
