// Regions: exact sets of pixels.
//
// A region is kept as horizontal bands, top to bottom; each band holds its sorted, disjoint,
// non-touching spans [x1, x2). A rectangular region keeps no bands, only its bounds. Coordinates
// are 32-bit inside (offsetting never wraps); the classic calls take and give 16-bit values.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/QDTypes.h"

class CStream_AC;

class MacRegion {
 public:
  enum class Op { kSect, kUnion, kDiff, kXor };

  MacRegion() = default;
  explicit MacRegion(const Rect32& r) { SetRect(r); }
  MacRegion(const MacRegion&) = default;
  MacRegion& operator=(const MacRegion& o) {
    if (this != &o) {
      fBounds = o.fBounds;
      fBands = o.fBands;
      Touch();
    }
    return *this;
  }

  bool IsEmpty() const { return fBounds.IsEmpty(); }
  bool IsRect() const { return !IsEmpty() && fBands.empty(); }
  const Rect32& Bounds() const { return fBounds; }
  // The bounds as a 16-bit rectangle (the classic rgnBBox).
  Rect BBox() const { return fBounds.ToRect(); }

  void SetEmpty();
  void SetRect(const Rect32& r);
  void Offset(int32_t dh, int32_t dv);
  // Moves the outline in by dh horizontally and dv vertically (out for negative values).
  void Inset(int32_t dh, int32_t dv);
  // Maps the region from one rectangle onto another (as MapRect maps a rectangle).
  void Map(const Rect32& from, const Rect32& to);

  // out = a op b; out may be a or b.
  static void Combine(const MacRegion& a, const MacRegion& b, MacRegion& out, Op op);
  void SectWith(const MacRegion& o) { Combine(*this, o, *this, Op::kSect); }
  void UnionWith(const MacRegion& o) { Combine(*this, o, *this, Op::kUnion); }
  void DiffWith(const MacRegion& o) { Combine(*this, o, *this, Op::kDiff); }
  void XorWith(const MacRegion& o) { Combine(*this, o, *this, Op::kXor); }
  void SectRect(const Rect32& r);

  bool Contains(int32_t h, int32_t v) const;
  bool Intersects(const Rect32& r) const;
  bool Equals(const MacRegion& o) const { return fBounds == o.fBounds && fBands == o.fBands; }
  // Number of pixels (for tests and statistics).
  int64_t Area() const;

  // Changes whenever the region changes, so that a cache can tell it is stale.
  uint64_t Stamp() const { return fStamp; }

  // Visits every band: f(top, bottom, spans, count) with spans = x1, x2, x1, x2, ...
  template <class F>
  void ForEachBand(F f) const {
    if (IsEmpty()) return;
    if (fBands.empty()) {
      const int32_t span[2] = {fBounds.left, fBounds.right};
      f(fBounds.top, fBounds.bottom, span, 1);
      return;
    }
    size_t i = 0;
    while (i < fBands.size()) {
      int32_t n = fBands[i + 2];
      f(fBands[i], fBands[i + 1], &fBands[i + 3], n);
      i += 3 + size_t(n) * 2;
    }
  }

  // Builds a region band by band, top to bottom. Rows whose spans equal the previous band's and
  // that follow it directly extend that band. Spans of one band must be sorted; touching or
  // overlapping spans are merged.
  class Builder {
   public:
    void AddBand(int32_t top, int32_t bottom, const int32_t* spans, int32_t count);
    void AddRow(int32_t y, const int32_t* spans, int32_t count) { AddBand(y, y + 1, spans, count); }
    void AddSpanRow(int32_t y, int32_t x1, int32_t x2) {
      int32_t s[2] = {x1, x2};
      AddBand(y, y + 1, s, 1);
    }
    void Finish(MacRegion& out);
    void Clear() { fData.clear(); fLastBand = -1; }

   private:
    std::vector<int32_t> fData;
    int64_t fLastBand = -1;
    std::vector<int32_t> fScratch;
  };

  // Stored form inside pictures: int32 band count, then per band int16 top, int16 bottom,
  // int16 span count and the spans as int16 pairs. The reader checks every count against the
  // bytes left and the order of bands and spans (badFileFormat otherwise).
  void WriteTo(CStream_AC& s) const;
  void ReadFrom(CStream_AC& s);

 private:
  friend class Builder;
  void Touch();
  void Normalise();  // recomputes bounds, drops a single-rectangle band list

  Rect32 fBounds;
  std::vector<int32_t> fBands;  // top, bottom, n, x1, x2, ... per band; empty for rectangles
  uint64_t fStamp = 0;
};

// The classic region calls.
RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void CopyRgn(RgnHandle src, RgnHandle dst);
void SetEmptyRgn(RgnHandle rgn);
void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom);
void RectRgn(RgnHandle rgn, const Rect* r);
void OffsetRgn(RgnHandle rgn, int16_t dh, int16_t dv);
void InsetRgn(RgnHandle rgn, int16_t dh, int16_t dv);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
bool PtInRgn(Point pt, RgnHandle rgn);
bool RectInRgn(const Rect* r, RgnHandle rgn);
bool EqualRgn(RgnHandle a, RgnHandle b);
bool EmptyRgn(RgnHandle rgn);
bool IsRegionRectangular(RgnHandle rgn);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
void MapRgn(RgnHandle rgn, const Rect* srcRect, const Rect* dstRect);

// Owns a region for a scope.
class CTempRegion {
 public:
  CTempRegion() : fRgn(NewRgn()) {}
  explicit CTempRegion(const Rect& r) : fRgn(NewRgn()) { RectRgn(fRgn, &r); }
  ~CTempRegion() { DisposeRgn(fRgn); }
  CTempRegion(const CTempRegion&) = delete;
  CTempRegion& operator=(const CTempRegion&) = delete;
  operator RgnHandle() const { return fRgn; }
  RgnHandle Get() const { return fRgn; }

 private:
  RgnHandle fRgn;
};
