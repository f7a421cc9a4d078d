/*
 * Turns shapes into rows of pixel spans and paints those spans with a pattern and transfer mode.
 * The Emit functions work out which columns a shape covers and pass them to a span sink; CFiller
 * is the sink that paints, moving spans to pixel coordinates, cutting them to the clip and calling
 * FillSpan. Arcs and polylines are first gathered in a CRegionSink, then sent on. Curves, lines
 * and edge lists walk only the rows the sink reports as visible, so its limit must be set before a
 * shape is emitted. Spans are half-open pairs, sorted from left to right.
 */
#include "platform/gfx/Raster.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace gfxraster {

namespace {

constexpr uint32_t kRGB = 0x00FFFFFFu;
constexpr uint32_t kAlpha = 0xFF000000u;

inline uint32_t Comp(uint32_t p, int shift) { return (p >> shift) & 0xFF; }
inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) { return kAlpha | (r << 16) | (g << 8) | b; }

// Runs f on red, green and blue separately and passes the shift along, so that f can pick the
// matching component of another colour such as ink.op. The result is always opaque.
template <class F>
uint32_t PerComponent(uint32_t s, uint32_t d, F f) {
  return Pack(f(Comp(s, 16), Comp(d, 16), 16), f(Comp(s, 8), Comp(d, 8), 8), f(Comp(s, 0), Comp(d, 0), 0));
}

uint32_t Arithmetic(int16_t mode, uint32_t s, uint32_t d, const CInk& ink) {
  switch (mode) {
    case blend:
      return PerComponent(s, d, [&](uint32_t a, uint32_t b, int sh) {
        // Each component of the op colour is the source's weight, and 127 rounds the division to
        // nearest. Source 200 over 100 with weight 128 gives (25600 + 12700 + 127) / 255 = 150.
        uint32_t w = Comp(ink.op, sh);
        return (a * w + b * (255 - w) + 127) / 255;
      });
    case addPin:
      // The op colour is a ceiling: 200 + 100 with a ceiling of 250 gives 250.
      return PerComponent(s, d, [&](uint32_t a, uint32_t b, int sh) { return std::min(a + b, Comp(ink.op, sh)); });
    case addOver:
      // Wraps instead of pinning: 200 + 100 = 300 becomes 44.
      return PerComponent(s, d, [](uint32_t a, uint32_t b, int) { return (a + b) & 0xFF; });
    case subPin:
      return PerComponent(s, d, [&](uint32_t a, uint32_t b, int sh) {
        // Signed, because the difference may fall below zero before the op colour, here a floor,
        // is applied.
        int32_t v = int32_t(b) - int32_t(a);
        return uint32_t(std::max<int32_t>(v, int32_t(Comp(ink.op, sh))));
      });
    case subOver:
      // The unsigned difference wraps: 10 - 20 becomes 246.
      return PerComponent(s, d, [](uint32_t a, uint32_t b, int) { return (b - a) & 0xFF; });
    case addMax:
      return PerComponent(s, d, [](uint32_t a, uint32_t b, int) { return std::max(a, b); });
    case adMin:
      return PerComponent(s, d, [](uint32_t a, uint32_t b, int) { return std::min(a, b); });
    case transparent:
      // Compares without the alpha byte, so a background pixel counts as see-through whatever its
      // top byte holds.
      return ((s ^ ink.bg) & kRGB) == 0 ? d : s;
    default:
      return s;
  }
}

inline uint32_t SwapHilite(uint32_t d, const CInk& ink) {
  // Exchanges just the two colours and leaves others alone, so applying it a second time brings
  // the first colours back.
  if (((d ^ ink.bg) & kRGB) == 0) return ink.hilite | kAlpha;
  if (((d ^ ink.hilite) & kRGB) == 0) return ink.bg | kAlpha;
  return d;
}

inline uint32_t Grayish(const CInk& ink) {
  // The average of the two inks, independent of the destination: black on white gives 127 in each
  // component.
  return PerComponent(ink.fg, ink.bg, [](uint32_t a, uint32_t b, int) { return (a + b) / 2; });
}

inline uint8_t Rotl8(uint8_t p, int r) {
  r &= 7;
  // Bits pushed out at the top return at the bottom: 0x81 rotated by 1 is 0x03.
  return r == 0 ? p : uint8_t((p << r) | (p >> (8 - r)));
}

}  // namespace

// Combines one pattern or mask bit with a 32-bit pixel. The Or, Xor and Bic forms leave the
// destination alone where the bit is clear, their "not" forms where it is set. Arithmetic modes
// have no notion of a bit, so it first selects foreground or background as the source colour.
uint32_t ApplyModeBit(int16_t mode, bool s, uint32_t d, const CInk& ink) {
  switch (mode) {
    case srcCopy: case patCopy: return s ? ink.fg : ink.bg;
    case srcOr: case patOr: return s ? ink.fg : d;
    case srcXor: case patXor: return s ? (d ^ kRGB) | kAlpha : d;
    case srcBic: case patBic: return s ? ink.bg : d;
    case notSrcCopy: case notPatCopy: return s ? ink.bg : ink.fg;
    case notSrcOr: case notPatOr: return s ? d : ink.fg;
    case notSrcXor: case notPatXor: return s ? d : (d ^ kRGB) | kAlpha;
    case notSrcBic: case notPatBic: return s ? d : ink.bg;
    case hilite: return s ? SwapHilite(d, ink) : d;
    case grayishTextOr: return s ? Grayish(ink) : d;
    default: return Arithmetic(mode, s ? ink.fg : ink.bg, d, ink);
  }
}

uint32_t ApplyModeColor(int16_t mode, uint32_t src, uint32_t d, const CInk& ink) {
  src |= kAlpha;
  // With black on white inks the colouring below would return its input unchanged, so it is
  // skipped.
  bool colourise = (ink.fg & kRGB) != 0 || (ink.bg & kRGB) != kRGB;
  auto colourised = [&](uint32_t c) {
    // Works bit by bit: a 0 bit in the source takes the foreground's bit and a 1 bit the
    // background's. Black therefore becomes the foreground colour and white the background colour.
    return colourise ? (((~c & ink.fg) | (c & ink.bg)) & kRGB) | kAlpha : c;
  };
  switch (mode) {
    case srcCopy: case patCopy: return colourised(src);
    case notSrcCopy: case notPatCopy: return colourised((~src & kRGB) | kAlpha);
    // Dark means low component values, so "or" is a bitwise AND here: with plain inks a black
    // source forces black and a white one keeps the destination.
    case srcOr: case patOr: return (d & colourised(src)) | kAlpha;
    case notSrcOr: case notPatOr: return (d & colourised((~src & kRGB) | kAlpha)) | kAlpha;
    // The source is inverted because black must act as the set bit: black flips the destination
    // and white leaves it.
    case srcXor: case patXor: return ((d ^ ~src) & kRGB) | kAlpha;
    case notSrcXor: case notPatXor: return ((d ^ src) & kRGB) | kAlpha;
    // A black source sets all colour bits and so erases to white; a white source changes nothing.
    case srcBic: case patBic: return (d | ~src) | kAlpha;
    case notSrcBic: case notPatBic: return (d | src) | kAlpha;
    // Any source pixel that is not pure white counts as a set bit.
    case hilite: return (src & kRGB) != kRGB ? SwapHilite(d, ink) : d;
    case grayishTextOr: return (src & kRGB) != kRGB ? Grayish(ink) : d;
    default: return Arithmetic(mode, src, d, ink);
  }
}

bool ApplyModeBit1(int16_t mode, bool s, bool d, const CInk& ink) {
  switch (mode) {
    case srcCopy: case patCopy: return s ? ink.fgBit : ink.bgBit;
    // One bit cannot hold a see-through or grey result, so these modes reduce to drawing the set
    // bits only; hilite likewise reduces to inversion, and the arithmetic modes to a copy.
    case srcOr: case patOr: case transparent: case grayishTextOr: return s ? ink.fgBit : d;
    case srcXor: case patXor: case hilite: return s ? !d : d;
    case srcBic: case patBic: return s ? ink.bgBit : d;
    case notSrcCopy: case notPatCopy: return s ? ink.bgBit : ink.fgBit;
    case notSrcOr: case notPatOr: return s ? d : ink.fgBit;
    case notSrcXor: case notPatXor: return s ? d : !d;
    case notSrcBic: case notPatBic: return s ? d : ink.bgBit;
    default: return s ? ink.fgBit : ink.bgBit;
  }
}

// Paints pixels [x1, x2) of row y, in buffer coordinates. Nothing is clipped here, so the caller
// must have cut the span to the buffer, as CFiller::Band does.
void FillSpan(CPixelBuffer& buf, int32_t y, int32_t x1, int32_t x2, const CInk& ink) {
  if (x2 <= x1) return;
  // Masking with 7 also wraps negative sums correctly: -1 selects row 7.
  uint8_t patRow = ink.pat.pat[(y + ink.patY) & 7];
  int16_t mode = ink.mode;
  if (buf.Depth() == 32) {
    uint32_t* row = buf.Row32(y);
    // Pattern bits as seen from pixel x: column (x + patX) & 7.
    auto bitAt = [&](int32_t x) { return (patRow >> (7 - ((x + ink.patX) & 7))) & 1; };
    switch (mode) {
      case patCopy:
      case notPatCopy: {
        // Inverting the pattern up front lets both modes share the code below.
        uint8_t p = mode == patCopy ? patRow : uint8_t(~patRow);
        if (p == 0xFF || p == 0x00) {
          std::fill(row + x1, row + x2, p ? ink.fg : ink.bg);
        } else {
          // The colours repeat every eight pixels, so they are worked out once and then read in a
          // cycle, starting from the pattern column that falls on x1.
          uint32_t c[8];
          for (int k = 0; k < 8; ++k) c[k] = ((p >> (7 - k)) & 1) ? ink.fg : ink.bg;
          int32_t k = (x1 + ink.patX) & 7;
          for (int32_t x = x1; x < x2; ++x) {
            row[x] = c[k];
            k = (k + 1) & 7;
          }
        }
        return;
      }
      case patOr:
      case patBic: {
        // Both modes store one fixed colour where the pattern is set and differ only in which ink
        // that is.
        uint32_t c = mode == patOr ? ink.fg : ink.bg;
        if (patRow == 0) return;
        if (patRow == 0xFF) {
          std::fill(row + x1, row + x2, c);
          return;
        }
        for (int32_t x = x1; x < x2; ++x)
          if (bitAt(x)) row[x] = c;
        return;
      }
      case patXor: {
        if (patRow == 0) return;
        if (patRow == 0xFF) {
          for (int32_t x = x1; x < x2; ++x) row[x] = (row[x] ^ kRGB) | kAlpha;
          return;
        }
        for (int32_t x = x1; x < x2; ++x)
          if (bitAt(x)) row[x] = (row[x] ^ kRGB) | kAlpha;
        return;
      }
      default:
        for (int32_t x = x1; x < x2; ++x) row[x] = ApplyModeBit(mode, bitAt(x) != 0, row[x], ink);
        return;
    }
  }
  // 1-bit: whole bytes at a time.
  uint8_t* row = buf.Row1(y);
  // Every byte begins at a multiple of 8 pixels, so one rotated pattern byte fits the whole row.
  // With patX 3, pixel 0 must show pattern column 3, and rotating left by 3 brings that column to
  // the leftmost bit.
  uint8_t s = Rotl8(patRow, ink.patX & 7);
  // The ink bits are widened to whole bytes so that combine can treat eight pixels with one
  // logical expression.
  uint8_t F = ink.fgBit ? 0xFF : 0x00, B = ink.bgBit ? 0xFF : 0x00;
  auto combine = [&](uint8_t d) -> uint8_t {
    switch (mode) {
      case patCopy: return uint8_t((s & F) | (~s & B));
      case patOr: case transparent: case grayishTextOr: return uint8_t((s & F) | (~s & d));
      case patXor: case hilite: return uint8_t(d ^ s);
      case patBic: return uint8_t((s & B) | (~s & d));
      case notPatCopy: return uint8_t((~s & F) | (s & B));
      case notPatOr: return uint8_t((~s & F) | (s & d));
      case notPatXor: return uint8_t(d ^ ~s);
      case notPatBic: return uint8_t((~s & B) | (s & d));
      default: return uint8_t((s & F) | (~s & B));
    }
  };
  // The last byte is taken from x2 - 1, the last pixel painted, so a span ending on a byte
  // boundary does not touch the next byte.
  int32_t b1 = x1 >> 3, b2 = (x2 - 1) >> 3;
  for (int32_t b = b1; b <= b2; ++b) {
    uint8_t mask = 0xFF;
    // Both masks apply when the span lies within one byte. Pixels 2 to 4 (x1 = 2, x2 = 5) give
    // 0x3F & 0xF8 = 0x38.
    if (b == b1) mask &= uint8_t(0xFF >> (x1 & 7));
    if (b == b2) mask &= uint8_t(0xFF << (7 - ((x2 - 1) & 7)));
    uint8_t d = row[b];
    // Bits outside the mask are put back from the old byte, keeping the neighbouring pixels.
    row[b] = uint8_t((combine(d) & mask) | (d & ~mask));
  }
}

// One shared tally of the rows walked and points tested. The emitters only add to it, so a
// measurement must start from a known value.
CRasterWork& RasterWork() {
  static CRasterWork work;
  return work;
}

CFiller::CFiller(CPixelBuffer& buf, const CInk& ink, const CClip& clip, int32_t dx, int32_t dy)
    : fBuf(buf), fInk(ink), fClip(clip), fDx(dx), fDy(dy) {
  // Only the clip's pixels can show: in local coordinates, that is the clip moved back.
  LimitTo(clip.IsEmpty() ? Rect32{} : clip.rect.Offset(-dx, -dy));
  if (fClip.rgn != nullptr) {
    fClip.rgn->ForEachBand([&](int32_t t, int32_t b, const int32_t* s, int32_t n) {
      // The span pointers are kept, not the spans, so the clip region must stay unchanged while
      // the filler is in use.
      fClipBands.push_back({t, b, s, n});
    });
  }
}

void CFiller::FillRows(int32_t top, int32_t bottom, const int32_t* spans, int32_t count) {
  if (count == 0 || bottom <= top) return;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t k = 0; k < count; ++k) FillSpan(fBuf, y, spans[2 * k], spans[2 * k + 1], fInk);
  // The box runs from the first span's left to the last span's right, which is right only because
  // spans are sorted. Gaps between spans are counted as touched too.
  Rect32 r{top, spans[0], bottom, spans[2 * count - 1]};
  fTouched = fTouched.Union(r);
  fBuf.MarkDirty(r);
}

void CFiller::Band(int32_t top, int32_t bottom, const int32_t* spans, int32_t count) {
  if (fClip.IsEmpty() || count <= 0) return;
  top += fDy;
  bottom += fDy;
  int32_t t = std::max(top, fClip.rect.top), b = std::min(bottom, fClip.rect.bottom);
  if (t >= b) return;
  // Shift to pixel coordinates and cut to the clip's bounds.
  fShifted.clear();
  for (int32_t k = 0; k < count; ++k) {
    int32_t x1 = std::max(spans[2 * k] + fDx, fClip.rect.left);
    int32_t x2 = std::min(spans[2 * k + 1] + fDx, fClip.rect.right);
    if (x1 < x2) {
      fShifted.push_back(x1);
      fShifted.push_back(x2);
    }
  }
  if (fShifted.empty()) return;
  if (fClip.rgn == nullptr) {
    FillRows(t, b, fShifted.data(), int32_t(fShifted.size() / 2));
    return;
  }
  // fClipBand remembers where the last search ended, so shapes sent from top to bottom do not
  // rescan the clip. If the band before it reaches below t, this call has moved back up and the
  // search restarts at 0.
  if (fClipBand > 0 && fClipBand <= fClipBands.size() && fClipBands[fClipBand - 1].bottom > t) fClipBand = 0;
  while (fClipBand < fClipBands.size() && fClipBands[fClipBand].bottom <= t) ++fClipBand;
  // One incoming band can cross several clip bands, and each overlap is painted with its own cut
  // spans.
  for (size_t i = fClipBand; i < fClipBands.size() && fClipBands[i].top < b; ++i) {
    const ClipBand& cb = fClipBands[i];
    int32_t bt = std::max(t, cb.top), bb = std::min(b, cb.bottom);
    if (bt >= bb) continue;
    fCut.clear();
    size_t p = 0, q = 0, np = fShifted.size() / 2, nq = size_t(cb.count);
    // Both lists are sorted, so one pass finds all overlaps by dropping whichever span ends first.
    // Spans 0-10 against clip spans 5-8 and 9-20 give 5-8 and 9-10.
    while (p < np && q < nq) {
      int32_t lo = std::max(fShifted[2 * p], cb.spans[2 * q]);
      int32_t hi = std::min(fShifted[2 * p + 1], cb.spans[2 * q + 1]);
      if (lo < hi) {
        fCut.push_back(lo);
        fCut.push_back(hi);
      }
      if (fShifted[2 * p + 1] < cb.spans[2 * q + 1]) ++p;
      else ++q;
    }
    if (!fCut.empty()) FillRows(bt, bb, fCut.data(), int32_t(fCut.size() / 2));
  }
}

// ---- Shapes ----

void EmitRect(const Rect32& r, MSpanSink& sink) {
  if (r.IsEmpty()) return;
  int32_t s[2] = {r.left, r.right};
  sink.Band(r.top, r.bottom, s, 1);
}

void EmitFrameRect(const Rect32& r, int32_t pw, int32_t ph, MSpanSink& sink) {
  if (r.IsEmpty() || pw <= 0 || ph <= 0) return;
  // Once the two sides meet there is no hollow left. Filling the whole also keeps the side spans
  // below from overlapping, which would invert pixels twice in an XOR mode.
  if (2 * pw >= r.Width() || 2 * ph >= r.Height()) {
    EmitRect(r, sink);
    return;
  }
  int32_t full[2] = {r.left, r.right};
  int32_t sides[4] = {r.left, r.left + pw, r.right - pw, r.right};
  sink.Band(r.top, r.top + ph, full, 1);
  sink.Band(r.top + ph, r.bottom - ph, sides, 2);
  sink.Band(r.bottom - ph, r.bottom, full, 1);
}

namespace {

// The span of an oval's row y, or false when the row is outside it.
bool OvalRow(const Rect32& r, int32_t y, int32_t& x1, int32_t& x2) {
  if (r.IsEmpty() || y < r.top || y >= r.bottom) return false;
  double h2 = r.Height() / 2.0, w2 = r.Width() / 2.0;
  double cy = r.top + h2, cx = r.left + w2;
  // Samples the row at its centre, scaled so that the oval's top and bottom lie at -1 and 1. In a
  // 4 x 4 oval at 0, row 0 gives -0.75, a half width of about 1.32 and the span [1, 3).
  double yy = (y + 0.5 - cy) / h2;
  double t = 1.0 - yy * yy;
  if (t <= 0) return false;
  double hw = w2 * std::sqrt(t);
  // Symmetric about the centre: x1 + x2 = left + right.
  x1 = int32_t(std::floor(cx - hw + 0.5));
  x2 = r.left + r.right - x1;
  if (x2 <= x1) {
    // A thin oval keeps its middle pixel (two for an even width) in every row.
    x1 = (r.left + r.right - 1) >> 1;
    x2 = r.left + r.right - x1;
  }
  return true;
}

bool RoundRectRow(const Rect32& r, int32_t ow, int32_t oh, int32_t y, int32_t& x1, int32_t& x2) {
  if (r.IsEmpty() || y < r.top || y >= r.bottom) return false;
  // Corner ovals larger than the rectangle shrink to it, so with both at full size the shape
  // becomes a plain oval.
  ow = std::min(ow, r.Width());
  oh = std::min(oh, r.Height());
  if (ow <= 0 || oh <= 0) {
    x1 = r.left;
    x2 = r.right;
    return true;
  }
  Rect32 corner;
  // Only rows in the upper or lower half of a corner oval are curved; the rows between them run
  // the full width.
  if (y < r.top + oh / 2) {
    corner = Rect32{r.top, r.left, r.top + oh, r.left + ow};
  } else if (y >= r.bottom - oh / 2) {
    corner = Rect32{r.bottom - oh, r.left, r.bottom, r.left + ow};
  } else {
    x1 = r.left;
    x2 = r.right;
    return true;
  }
  int32_t c1, c2;
  if (!OvalRow(corner, y, c1, c2)) return false;
  x1 = c1;
  // Only the left corner is computed, and its right inset is applied to the rectangle's right
  // edge. For a width of 20 and a corner of 8 with row span [2, 6), the result is [2, 18).
  x2 = r.right - (corner.right - c2);
  if (x2 <= x1) x2 = x1 + 1;
  return true;
}

// The rows of r that the sink can show: [top, bottom).
struct RowRange {
  int32_t top, bottom;
  RowRange(const Rect32& r, const MSpanSink& sink)
      : top(std::max(r.top, sink.Visible().top)), bottom(std::min(r.bottom, sink.Visible().bottom)) {
    if (bottom > top) RasterWork().rows += bottom - top;
  }
};

// Emits outer minus inner row by row for the two row functions.
template <class Outer, class Inner>
void EmitFrameRows(const Rect32& r, Outer outer, Inner inner, MSpanSink& sink) {
  const RowRange rows(r, sink);
  for (int32_t y = rows.top; y < rows.bottom; ++y) {
    int32_t a1, a2, b1, b2;
    if (!outer(y, a1, a2)) continue;
    int32_t s[4];
    int32_t n = 0;
    if (inner(y, b1, b2)) {
      // The inner span is held within the outer one so that the ring's pieces cannot cross. Where
      // the inner shape has no span, the whole outer row is sent.
      b1 = std::max(b1, a1);
      b2 = std::min(b2, a2);
      if (b1 < b2) {
        if (a1 < b1) {
          s[n * 2] = a1;
          s[n * 2 + 1] = b1;
          ++n;
        }
        if (b2 < a2) {
          s[n * 2] = b2;
          s[n * 2 + 1] = a2;
          ++n;
        }
        if (n) sink.Row(y, s, n);
        continue;
      }
    }
    s[0] = a1;
    s[1] = a2;
    sink.Row(y, s, 1);
  }
}

}  // namespace

void EmitOval(const Rect32& r, MSpanSink& sink) {
  if (r.IsEmpty()) return;
  const RowRange rows(r, sink);
  for (int32_t y = rows.top; y < rows.bottom; ++y) {
    int32_t s[2];
    if (OvalRow(r, y, s[0], s[1])) sink.Row(y, s, 1);
  }
}

void EmitFrameOval(const Rect32& r, int32_t pw, int32_t ph, MSpanSink& sink) {
  if (r.IsEmpty() || pw <= 0 || ph <= 0) return;
  // The pen lies inside the rectangle, so the hole is the oval inset by the pen on each side. A
  // pen too thick for that leaves the inset empty and the oval comes out solid.
  Rect32 in{r.top + ph, r.left + pw, r.bottom - ph, r.right - pw};
  EmitFrameRows(
      r, [&](int32_t y, int32_t& a, int32_t& b) { return OvalRow(r, y, a, b); },
      [&](int32_t y, int32_t& a, int32_t& b) { return !in.IsEmpty() && OvalRow(in, y, a, b); }, sink);
}

void EmitRoundRect(const Rect32& r, int32_t ow, int32_t oh, MSpanSink& sink) {
  if (r.IsEmpty()) return;
  const RowRange rows(r, sink);
  for (int32_t y = rows.top; y < rows.bottom; ++y) {
    int32_t s[2];
    if (RoundRectRow(r, ow, oh, y, s[0], s[1])) sink.Row(y, s, 1);
  }
}

void EmitFrameRoundRect(const Rect32& r, int32_t ow, int32_t oh, int32_t pw, int32_t ph, MSpanSink& sink) {
  if (r.IsEmpty() || pw <= 0 || ph <= 0) return;
  Rect32 in{r.top + ph, r.left + pw, r.bottom - ph, r.right - pw};
  // The hole's corner ovals lose the pen on both sides: 16 with a pen of 3 becomes 10. At 0 the
  // hole has square corners.
  int32_t iw = std::max(0, ow - 2 * pw), ih = std::max(0, oh - 2 * ph);
  EmitFrameRows(
      r, [&](int32_t y, int32_t& a, int32_t& b) { return RoundRectRow(r, ow, oh, y, a, b); },
      [&](int32_t y, int32_t& a, int32_t& b) { return !in.IsEmpty() && RoundRectRow(in, iw, ih, y, a, b); },
      sink);
}

// Angles are in degrees, with 0 at the top and positive values clockwise. A sweep of a full turn
// or more is the whole oval.
void EmitArc(const Rect32& r, int32_t start, int32_t arc, bool framed, int32_t pw, int32_t ph, MSpanSink& sink) {
  if (r.IsEmpty() || arc == 0) return;
  if (arc >= 360 || arc <= -360) {
    if (framed) EmitFrameOval(r, pw, ph, sink);
    else EmitOval(r, sink);
    return;
  }
  // Normalise to a clockwise sweep [s, s + a) with 0 < a < 360.
  int32_t s = arc > 0 ? start : start + arc;
  int32_t a = arc > 0 ? arc : -arc;
  // The remainder keeps its sign in C++, so a start of 10 with an arc of -30 gives -20, which the
  // next line turns into 340.
  s %= 360;
  if (s < 0) s += 360;
  // The wedge is the oval's pixels within the angles: only the oval's visible part is built and
  // only its visible pixels are tested.
  const Rect32& visible = sink.Visible();
  CRegionSink base;
  base.LimitTo(visible);
  if (framed) EmitFrameOval(r, pw, ph, base);
  else EmitOval(r, base);
  MacRegion shape;
  base.Finish(shape);
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double w = r.Width(), h = r.Height();
  std::vector<int32_t> out;
  shape.ForEachBand([&](int32_t top, int32_t bottom, const int32_t* spans, int32_t n) {
    for (int32_t y = std::max(top, visible.top); y < std::min(bottom, visible.bottom); ++y) {
      out.clear();
      double dy = (y + 0.5 - cy) / h;
      for (int32_t k = 0; k < n; ++k) {
        // INT32_MIN means that no run is open. A row can yield several runs, as when a wide wedge
        // leaves a gap in the middle of a span.
        int32_t runStart = INT32_MIN;
        const int32_t x1 = std::max(spans[2 * k], visible.left);
        const int32_t x2 = std::min(spans[2 * k + 1], visible.right);
        if (x2 > x1) RasterWork().pixels += x2 - x1;
        for (int32_t x = x1; x < x2; ++x) {
          // Dividing by width and height measures angles as if the oval were a circle, so 45
          // degrees points at the rectangle's corner whatever its proportions.
          double dx = (x + 0.5 - cx) / w;
          double deg = std::atan2(dx, -dy) * 180.0 / M_PI;
          if (deg < 0) deg += 360.0;
          // Measured from the start angle so that a sweep can pass the top: start 340 and angle 10
          // give -330, corrected to 30.
          double rel = deg - s;
          if (rel < 0) rel += 360.0;
          bool in = rel < a;
          if (in && runStart == INT32_MIN) runStart = x;
          if (!in && runStart != INT32_MIN) {
            out.push_back(runStart);
            out.push_back(x);
            runStart = INT32_MIN;
          }
        }
        // A run still open at the end of the span is closed at the span's right edge.
        if (runStart != INT32_MIN) {
          out.push_back(runStart);
          out.push_back(x2);
        }
      }
      if (!out.empty()) sink.Row(y, out.data(), int32_t(out.size() / 2));
    }
  });
}

void EmitRegion(const MacRegion& rgn, MSpanSink& sink) {
  rgn.ForEachBand([&](int32_t t, int32_t b, const int32_t* s, int32_t n) { sink.Band(t, b, s, n); });
}

void EmitPolygon(const std::vector<Point>& pts, MSpanSink& sink) {
  if (pts.size() < 3) return;
  std::vector<CEdge> edges;
  edges.reserve(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point& a = pts[i];
    // The modulo joins the last point to the first, so callers need not repeat the starting point.
    const Point& b = pts[(i + 1) % pts.size()];
    edges.push_back({a.h, a.v, b.h, b.v});
  }
  EmitEdges(edges, sink);
}

void EmitEdges(const std::vector<CEdge>& edges, MSpanSink& sink) {
  if (edges.empty()) return;
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (const CEdge& e : edges) {
    top = std::min({top, e.v1, e.v2});
    bottom = std::max({bottom, e.v1, e.v2});
  }
  std::vector<double> xs;
  std::vector<int32_t> spans;
  // Only top and bottom matter to RowRange, so the zero width is harmless.
  const RowRange rows(Rect32{top, 0, bottom, 0}, sink);
  for (int32_t y = rows.top; y < rows.bottom; ++y) {
    // Vertices lie on whole numbers, so a row centre never passes exactly through one and each
    // crossing is counted once.
    double yc = y + 0.5;
    xs.clear();
    for (const CEdge& e : edges) {
      // A horizontal edge crosses no row centre and would divide by zero below.
      if (e.v1 == e.v2) continue;
      double y0 = e.v1, y1 = e.v2;
      if ((yc >= y0 && yc < y1) || (yc >= y1 && yc < y0))
        xs.push_back(e.h1 + (yc - y0) * double(e.h2 - e.h1) / (y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    spans.clear();
    // Takes the sorted crossings in pairs, which gives the even-odd rule: areas enclosed twice are
    // left empty.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // A pixel belongs to the span when its centre does: a crossing at 2.5 starts at pixel 2, one
      // at 2.6 at pixel 3.
      int32_t x1 = int32_t(std::ceil(xs[i] - 0.5)), x2 = int32_t(std::ceil(xs[i + 1] - 0.5));
      if (x1 >= x2) continue;
      // Spans that touch after rounding are merged, keeping the row's list sorted and separate.
      if (!spans.empty() && spans.back() >= x1) spans.back() = std::max(spans.back(), x2);
      else {
        spans.push_back(x1);
        spans.push_back(x2);
      }
    }
    if (!spans.empty()) sink.Row(y, spans.data(), int32_t(spans.size() / 2));
  }
}

namespace {

// Rounded a / b for b > 0, halves up.
inline int64_t RoundDiv(int64_t a, int64_t b) {
  // Computes floor((2a + b) / 2b). Division truncates toward zero, so negative values need their
  // own form: -3 / 2 gives -1, as halves go up.
  int64_t n = 2 * a + b, d = 2 * b;
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The first x in [from, to] for which the test, false and then true along x, holds; to + 1 when
// it never does.
template <class Test>
int32_t FirstWhere(int32_t from, int32_t to, Test test) {
  // Held in 64 bits because one past the last x may not fit in 32.
  int64_t lo = from, hi = int64_t(to) + 1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (test(int32_t(mid))) hi = mid;
    else lo = mid + 1;
  }
  return int32_t(lo);
}

}  // namespace

// The line's points are (x, y(x)) for each x of a flat line and (x(y), y) for each y of a steep
// one, and the pen hangs ph rows below each point. A row's span runs from the leftmost to the
// rightmost point whose pen covers it, plus the pen's width. Only the rows that can show are
// walked, each found directly from the points that cover it (a run of them, since the line is
// monotone), so a pen as tall as the plane on a long line is no more work than the rows shown.
void EmitLine(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t pw, int32_t ph, MSpanSink& sink) {
  if (pw <= 0 || ph <= 0) return;
  int32_t dx = h2 - h1, dy = v2 - v1;
  bool xMajor = std::abs(dx) >= std::abs(dy);
  // Walk from the end with the smaller major coordinate, so both directions give one line.
  if ((xMajor && h1 > h2) || (!xMajor && v1 > v2)) {
    std::swap(h1, h2);
    std::swap(v1, v2);
    dx = -dx;
    dy = -dy;
  }
  const Rect32& visible = sink.Visible();
  const int32_t top = std::max(std::min(v1, v2), visible.top);
  const int32_t bottom = std::min(std::max(v1, v2) + ph, visible.bottom);
  if (bottom <= top) return;
  RasterWork().rows += bottom - top;
  auto yAt = [&](int32_t x) {
    ++RasterWork().pixels;
    // dx is 0 here only for a single point, which has no slope to divide by. The product is taken
    // in 64 bits since it can exceed 32.
    return dx == 0 ? v1 : v1 + int32_t(RoundDiv(int64_t(x - h1) * dy, dx));
  };
  auto xAt = [&](int32_t y) { return h1 + int32_t(RoundDiv(int64_t(y - v1) * dx, dy)); };
  for (int32_t y = top; y < bottom; ++y) {
    // The points on rows y - ph + 1 .. y cover row y.
    const int32_t lowest = y - ph + 1;
    int32_t lo, hi;
    if (xMajor) {
      if (dy >= 0) {
        // y(x) never decreases here, so both ends can be found by bisection. For (0,0)-(6,3) with
        // a 1-high pen, row 1 is covered by x = 1 and 2, giving lo 1 and hi 2.
        lo = FirstWhere(h1, h2, [&](int32_t x) { return yAt(x) >= lowest; });
        hi = FirstWhere(h1, h2, [&](int32_t x) { return yAt(x) > y; }) - 1;
      } else {
        // The line climbs toward smaller y, so the two tests trade places to stay false first and
        // then true.
        lo = FirstWhere(h1, h2, [&](int32_t x) { return yAt(x) <= y; });
        hi = FirstWhere(h1, h2, [&](int32_t x) { return yAt(x) < lowest; }) - 1;
      }
    } else {
      // Each row has one point on a steep line, and x changes in one direction, so the first and
      // last covering points hold the extremes.
      const int32_t a = std::max(v1, lowest), b = std::min(v2, y);
      if (a > b) continue;
      lo = std::min(xAt(a), xAt(b));
      hi = std::max(xAt(a), xAt(b));
    }
    if (lo > hi) continue;
    int32_t s[2] = {lo, hi + pw};
    sink.Row(y, s, 1);
  }
}

void EmitPolyline(const std::vector<Point>& pts, int32_t pw, int32_t ph, MSpanSink& sink) {
  if (pts.empty() || pw <= 0 || ph <= 0) return;
  // A lone point still leaves a mark the size of the pen.
  if (pts.size() == 1) {
    EmitLine(pts[0].h, pts[0].v, pts[0].h, pts[0].v, pw, ph, sink);
    return;
  }
  // Segments are united before drawing so that pixels shared at a joint are painted once; in an
  // XOR mode, painting them twice would make them vanish.
  MacRegion all, one;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    CRegionSink rs;
    rs.LimitTo(sink.Visible());
    EmitLine(pts[i].h, pts[i].v, pts[i + 1].h, pts[i + 1].v, pw, ph, rs);
    rs.Finish(one);
    all.UnionWith(one);
  }
  EmitRegion(all, sink);
}

}  // namespace gfxraster
