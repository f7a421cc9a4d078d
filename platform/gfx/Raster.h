// The software rasteriser behind the drawing calls (internal to the drawing library).
//
// Shapes are turned into horizontal spans, band by band from top to bottom, each pixel of a shape
// exactly once (so that XOR drawing of a shape twice restores the pixels). A sink receives the
// spans: the filler clips them and writes pixels with an ink (pattern, colours and transfer
// mode); the region sink collects them into a region.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/QDTypes.h"
#include "platform/gfx/Regions.h"

namespace gfxraster {

// How pixels are written: the transfer mode with the pattern as the source.
struct CInk {
  int16_t mode = patCopy;  // a pattern mode (8-15), an arithmetic mode (32-39), 49 or 50
  Pattern pat;             // 1 bits take the foreground colour
  uint32_t fg = 0xFF000000u, bg = 0xFFFFFFFFu, hilite = 0xFFB4D5FFu, op = 0xFF808080u;
  bool fgBit = true, bgBit = false;
  int32_t patX = 0, patY = 0;  // the pattern bit of pixel (x, y) is at ((x + patX) & 7, (y + patY) & 7)
};

// The pixel value that a transfer mode gives for a source pixel colour (a pattern bit or a
// source image pixel already turned into a colour) over a destination pixel, on 32-bit buffers.
uint32_t ApplyModeBit(int16_t mode, bool s, uint32_t dst, const CInk& ink);
uint32_t ApplyModeColor(int16_t mode, uint32_t src, uint32_t dst, const CInk& ink);
// The same for a 1-bit destination.
bool ApplyModeBit1(int16_t mode, bool s, bool dst, const CInk& ink);

// Fills pixels [x1, x2) of row y (pixel coordinates, already clipped).
void FillSpan(CPixelBuffer& buf, int32_t y, int32_t x1, int32_t x2, const CInk& ink);

// The area into which drawing may write, in pixel coordinates: a rectangle, or a region when
// `rgn` is set (its bounds are then in `rect`).
struct CClip {
  Rect32 rect;
  const MacRegion* rgn = nullptr;
  bool IsEmpty() const { return rect.IsEmpty(); }
};

// Calls f(y, x1, x2) for every row piece of `area` (pixel coordinates) that lies in the clip.
template <class F>
void ForEachClippedRow(const CClip& clip, const Rect32& area, F f) {
  Rect32 a = area.Sect(clip.rect);
  if (a.IsEmpty()) return;
  if (clip.rgn == nullptr) {
    for (int32_t y = a.top; y < a.bottom; ++y) f(y, a.left, a.right);
    return;
  }
  clip.rgn->ForEachBand([&](int32_t top, int32_t bottom, const int32_t* s, int32_t n) {
    int32_t t = top > a.top ? top : a.top, b = bottom < a.bottom ? bottom : a.bottom;
    if (t >= b) return;
    for (int32_t k = 0; k < n; ++k) {
      int32_t x1 = s[2 * k] > a.left ? s[2 * k] : a.left;
      int32_t x2 = s[2 * k + 1] < a.right ? s[2 * k + 1] : a.right;
      if (x1 >= x2) continue;
      for (int32_t y = t; y < b; ++y) f(y, x1, x2);
    }
  });
}

// Everything: the visible part of a sink that is not limited (far enough inside the int32 range
// that a pen's size added to it cannot overflow).
constexpr Rect32 kEverywhere{INT32_MIN / 4, INT32_MIN / 4, INT32_MAX / 4, INT32_MAX / 4};

class MSpanSink {
 public:
  virtual ~MSpanSink() = default;
  // Rows [top, bottom) all hold the spans x1, x2, ... (sorted, disjoint).
  virtual void Band(int32_t top, int32_t bottom, const int32_t* spans, int32_t count) = 0;
  void Row(int32_t y, const int32_t* spans, int32_t count) { Band(y, y + 1, spans, count); }
  // The part of the plane (local coordinates) whose pixels can show through this sink. The
  // emitters walk only its rows and columns and may leave out spans outside it, so that drawing
  // work follows the pixels that can show, never a shape's own size (a damaged picture may ask
  // for an oval of 32767 pixels in a port of 20).
  const Rect32& Visible() const { return fVisible; }
  void LimitTo(const Rect32& visible) { fVisible = visible; }

 private:
  Rect32 fVisible = kEverywhere;
};

// The work the emitters did since the counters were last set to zero: rows walked, and pixels
// tested or touched one by one (arcs, thick lines). The tests check with them that drawing
// follows what can show; they cost a plain addition.
struct CRasterWork {
  int64_t rows = 0;
  int64_t pixels = 0;
};
CRasterWork& RasterWork();

// Writes spans given in local coordinates into a buffer through a clip.
class CFiller : public MSpanSink {
 public:
  // dx, dy convert local coordinates to pixel coordinates.
  CFiller(CPixelBuffer& buf, const CInk& ink, const CClip& clip, int32_t dx, int32_t dy);
  void Band(int32_t top, int32_t bottom, const int32_t* spans, int32_t count) override;
  // The pixel rectangle that was written.
  const Rect32& Touched() const { return fTouched; }

 private:
  void FillRows(int32_t top, int32_t bottom, const int32_t* spans, int32_t count);
  CPixelBuffer& fBuf;
  const CInk& fInk;
  CClip fClip;
  int32_t fDx, fDy;
  Rect32 fTouched;
  size_t fClipBand = 0;  // cursor into the clip region's bands
  std::vector<int32_t> fShifted, fCut;
  struct ClipBand {
    int32_t top, bottom;
    const int32_t* spans;
    int32_t count;
  };
  std::vector<ClipBand> fClipBands;
};

// Collects spans into a region (local coordinates); limited, it may leave out what lies outside
// its visible part.
class CRegionSink : public MSpanSink {
 public:
  void Band(int32_t top, int32_t bottom, const int32_t* spans, int32_t count) override {
    fBuilder.AddBand(top, bottom, spans, count);
  }
  void Finish(MacRegion& out) { fBuilder.Finish(out); }

 private:
  MacRegion::Builder fBuilder;
};

// Shapes (local coordinates). Frames draw inside the shape with the pen's width and height.
void EmitRect(const Rect32& r, MSpanSink& sink);
void EmitFrameRect(const Rect32& r, int32_t penW, int32_t penH, MSpanSink& sink);
void EmitOval(const Rect32& r, MSpanSink& sink);
void EmitFrameOval(const Rect32& r, int32_t penW, int32_t penH, MSpanSink& sink);
void EmitRoundRect(const Rect32& r, int32_t ovalW, int32_t ovalH, MSpanSink& sink);
void EmitFrameRoundRect(const Rect32& r, int32_t ovalW, int32_t ovalH, int32_t penW, int32_t penH,
                        MSpanSink& sink);
// Wedge of the oval from startAngle over arcAngle degrees (0 at the top, clockwise), or of its
// frame when framed.
void EmitArc(const Rect32& r, int32_t startAngle, int32_t arcAngle, bool framed, int32_t penW,
             int32_t penH, MSpanSink& sink);
void EmitRegion(const MacRegion& rgn, MSpanSink& sink);
// The pixels whose centres lie inside the closed polygon (even-odd rule).
void EmitPolygon(const std::vector<Point>& points, MSpanSink& sink);
// The pixels whose centres are enclosed by a set of edges (even-odd rule).
struct CEdge {
  int32_t h1, v1, h2, v2;
};
void EmitEdges(const std::vector<CEdge>& edges, MSpanSink& sink);
// The pen (penW x penH, hanging below and right) dragged from a to b, both ends included.
void EmitLine(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t penW, int32_t penH,
              MSpanSink& sink);
// Several connected lines (a polyline) as one shape, each pixel once.
void EmitPolyline(const std::vector<Point>& points, int32_t penW, int32_t penH, MSpanSink& sink);

}  // namespace gfxraster
