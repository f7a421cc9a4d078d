/*
 * Draws shapes, polygons, regions, lines and single pixels in the current port, in the manner of
 * QuickDraw. The verb calls funnel into DrawShapeWithVerb, DrawPolyWithVerb and DrawRgnWithVerb,
 * which, like LineTo, settle highlighting, tell the open picture recorders, add frames to open
 * region recordings and then Render through the clip into the pixels. OpenPoly and OpenRgn hide
 * the pen and hang a recording on the port that later drawing fills; ClosePoly and CloseRgn take
 * it off and show the pen again, so the calls must be paired.
 */
#include "platform/gfx/Drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/gfx/DrawingInternal.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/PictureRecorder.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Raster.h"
#include "platform/gfx/Regions.h"

using namespace gfxraster;

// Outlines collected between OpenRgn and CloseRgn.
class CRegionRecorder {
 public:
  // A shape added twice cancels out, and one inside another leaves a ring.
  MacRegion shapes;          // closed shapes, each xor-ed in
  std::vector<CEdge> edges;  // lines
  CRegionRecorder* outer = nullptr;
};

namespace gfxinternal {

int16_t NormalisedPenMode(int16_t mode) {
  // Source modes 0 to 7 become the matching pattern modes 8 to 15, so 2 becomes 10; a mode not
  // recognised below falls back to patCopy.
  if (mode >= 0 && mode < 8) return int16_t(mode + 8);
  if (mode >= 8 && mode < 16) return mode;
  if ((mode >= blend && mode <= adMin) || mode == hilite || mode == grayishTextOr) return mode;
  return patCopy;
}

// A clear bit in the global mode requests highlighting, a set bit means none. The request applies
// to inverting and to framing or painting with an xor pen; other drawing leaves it waiting for a
// later call.
bool TakesHilite(const CGrafPort& p, GrafVerb verb) {
  if (LMGetHiliteMode() & kHiliteModeBit) return false;
  if (verb == kQDGrafVerbInvert) return true;
  if (verb == kQDGrafVerbFrame || verb == kQDGrafVerbPaint) {
    int16_t m = NormalisedPenMode(p.pnMode);
    return m == patXor || m == notPatXor;
  }
  return false;
}

void HiliteDone(bool used) {
  // Sets the bit again, so one request covers one drawing call and the next inversion is ordinary.
  if (used) LMSetHiliteMode(uint8_t(LMGetHiliteMode() | kHiliteModeBit));
}

// Frame and paint take mode and pattern from the port's pen; the other verbs fix their own mode. A
// fill without a pattern is black. Highlighting replaces the mode but keeps the verb's pattern.
CInk MakeInk(const CGrafPort& p, GrafVerb verb, const Pattern* fill, bool hiliteNow) {
  CInk ink;
  switch (verb) {
    case kQDGrafVerbFrame:
    case kQDGrafVerbPaint:
      ink.mode = NormalisedPenMode(p.pnMode);
      ink.pat = p.pnPat;
      break;
    case kQDGrafVerbErase:
      ink.mode = patCopy;
      ink.pat = p.bkPat;
      break;
    case kQDGrafVerbInvert:
      ink.mode = patXor;
      ink.pat = qd.black;
      break;
    case kQDGrafVerbFill:
      ink.mode = patCopy;
      ink.pat = fill ? *fill : qd.black;
      break;
  }
  if (hiliteNow) ink.mode = hilite;
  SetInkColours(p, ink);
  return ink;
}

void SetInkColours(const CGrafPort& p, CInk& ink) {
  ink.fg = RGBToPixel32(p.rgbFgColor);
  ink.bg = RGBToPixel32(p.rgbBkColor);
  ink.hilite = RGBToPixel32(p.hiliteColor);
  ink.op = RGBToPixel32(p.rgbOpColor);
  ink.fgBit = RGBToBit(p.rgbFgColor);
  ink.bgBit = RGBToBit(p.rgbBkColor);
  ink.patX = p.pixMap.bounds.left + p.patAlign.h;
  ink.patY = p.pixMap.bounds.top + p.patAlign.v;
}

}  // namespace gfxinternal

using namespace gfxinternal;

namespace {

CGrafPort& Port() { return *GetQDGlobalsThePort(); }

// Draws a shape given by an emitter with a verb's ink into the port's pixels.
template <class Emit>
void Render(CGrafPort& p, GrafVerb verb, const Pattern* fill, bool hiliteNow, Emit emit) {
  // A hidden pen holds back framing and painting; erasing, inverting and filling still draw.
  if ((verb == kQDGrafVerbFrame || verb == kQDGrafVerbPaint) && p.pnVis < 0) return;
  if (!p.HasPixels()) return;
  const CClip& clip = p.EffectiveClip();
  if (clip.IsEmpty()) return;
  CInk ink = MakeInk(p, verb, fill, hiliteNow);
  CFiller filler(*p.Pixels(), ink, clip, p.PixelDX(), p.PixelDY());
  emit(static_cast<MSpanSink&>(filler));
}

// Pen drawing (frame, paint, lines) that the hidden pen suppresses is not recorded either, so that
// a picture replays to what was drawn.
template <class F>
void ForEachRecorder(CGrafPort& p, GrafVerb verb, F f) {
  if (p.pnVis < 0 && (verb == kQDGrafVerbFrame || verb == kQDGrafVerbPaint)) return;
  for (CPictureRecorder* r = p.picSave; r != nullptr; r = r->Outer()) f(*r);
}

// Adds a framed shape's outline to the regions being recorded.
template <class Emit>
void RecordRegionShape(CGrafPort& p, Emit emit) {
  // Works out the area once as a region and xors it into the innermost recording and each outer
  // one. Pen visibility is not checked, since OpenRgn hides the pen while shapes are collected.
  if (p.rgnSave == nullptr) return;
  CRegionSink sink;
  emit(static_cast<MSpanSink&>(sink));
  MacRegion shape;
  sink.Finish(shape);
  for (CRegionRecorder* r = p.rgnSave; r != nullptr; r = r->outer) r->shapes.XorWith(shape);
}

}  // namespace

// For a round rectangle a and b are the corner width and height, for an arc the start and arc
// angles; rectangles and ovals ignore them. Highlighting is decided once, before recording, so
// that picture and pixels agree, and the request is used up at the end even when nothing was
// visible.
void DrawShapeWithVerb(GrafVerb verb, PicShape kind, const Rect* r, int16_t a, int16_t b, const Pattern* pat) {
  CGrafPort& p = Port();
  bool hl = TakesHilite(p, verb);
  ForEachRecorder(p, verb, [&](CPictureRecorder& rec) { rec.Shape(p, verb, kind, *r, a, b, pat, hl); });
  Rect32 R = Rect32::From(*r);
  int32_t pw = p.pnSize.h, ph = p.pnSize.v;
  auto emit = [&](MSpanSink& s) {
    bool frame = verb == kQDGrafVerbFrame;
    switch (kind) {
      case PicShape::kRect:
        if (frame) EmitFrameRect(R, pw, ph, s);
        else EmitRect(R, s);
        break;
      case PicShape::kOval:
        if (frame) EmitFrameOval(R, pw, ph, s);
        else EmitOval(R, s);
        break;
      case PicShape::kRoundRect:
        if (frame) EmitFrameRoundRect(R, a, b, pw, ph, s);
        else EmitRoundRect(R, a, b, s);
        break;
      case PicShape::kArc:
        EmitArc(R, a, b, frame, pw, ph, s);
        break;
    }
  };
  // A recording takes the full shape, not the pen-wide frame, since the region is what the outline
  // encloses. Arcs are left out.
  if (verb == kQDGrafVerbFrame && kind != PicShape::kArc) {
    RecordRegionShape(p, [&](MSpanSink& s) {
      switch (kind) {
        case PicShape::kRect: EmitRect(R, s); break;
        case PicShape::kOval: EmitOval(R, s); break;
        case PicShape::kRoundRect: EmitRoundRect(R, a, b, s); break;
        case PicShape::kArc: break;
      }
    });
  }
  Render(p, verb, pat, hl, emit);
  HiliteDone(hl);
}

void DrawPolyWithVerb(GrafVerb verb, PolyHandle poly, const Pattern* pat) {
  if (poly == nullptr) return;
  CGrafPort& p = Port();
  bool hl = TakesHilite(p, verb);
  ForEachRecorder(p, verb, [&](CPictureRecorder& rec) { rec.Poly(p, verb, *poly, pat, hl); });
  if (verb == kQDGrafVerbFrame) {
    // The last point is not joined to the first here: four points add three edges.
    for (CRegionRecorder* r = p.rgnSave; r != nullptr; r = r->outer)
      for (size_t i = 0; i + 1 < poly->polyPoints.size(); ++i) {
        const Point& a = poly->polyPoints[i];
        const Point& b = poly->polyPoints[i + 1];
        r->edges.push_back({a.h, a.v, b.h, b.v});
      }
  }
  Render(p, verb, pat, hl, [&](MSpanSink& s) {
    if (verb == kQDGrafVerbFrame) EmitPolyline(poly->polyPoints, p.pnSize.h, p.pnSize.v, s);
    else EmitPolygon(poly->polyPoints, s);
  });
  HiliteDone(hl);
}

void DrawRgnWithVerb(GrafVerb verb, RgnHandle rgn, const Pattern* pat) {
  if (rgn == nullptr) return;
  CGrafPort& p = Port();
  bool hl = TakesHilite(p, verb);
  ForEachRecorder(p, verb, [&](CPictureRecorder& rec) { rec.Rgn(p, verb, *rgn, pat, hl); });
  if (verb == kQDGrafVerbFrame) {
    for (CRegionRecorder* r = p.rgnSave; r != nullptr; r = r->outer) r->shapes.XorWith(*rgn);
    const int32_t pw = p.pnSize.h, ph = p.pnSize.v;
    // A pen without width or height draws nothing, as for every other frame.
    if (pw > 0 && ph > 0 && p.HasPixels()) {
      // A frame pixel depends only on the region within a pen's size of it: the region is cut
      // to what can show, widened by the pen, before the inner outline is worked out.
      MacRegion frame = *rgn;
      const Rect32 visible = p.EffectiveClip().rect.Offset(-p.PixelDX(), -p.PixelDY());
      // The extra pixel keeps the false border made by the cut out of sight: with a 1 by 1 pen and
      // a view from 0 to 100 the cut is at -2 and 102, and the border it makes lies in -2 to -1
      // and 101 to 102.
      frame.SectRect(Rect32{visible.top - ph - 1, visible.left - pw - 1, visible.bottom + ph + 1,
                            visible.right + pw + 1});
      MacRegion inner = frame;
      inner.Inset(pw, ph);
      frame.DiffWith(inner);
      Render(p, verb, pat, hl, [&](MSpanSink& s) { EmitRegion(frame, s); });
    }
  } else {
    Render(p, verb, pat, hl, [&](MSpanSink& s) { EmitRegion(*rgn, s); });
  }
  HiliteDone(hl);
}


void MoveTo(int16_t h, int16_t v) { Port().pnLoc = Point{v, h}; }

void Move(int16_t dh, int16_t dv) {
  CGrafPort& p = Port();
  p.pnLoc = Point{int16_t(p.pnLoc.v + dv), int16_t(p.pnLoc.h + dh)};
}

void LineTo(int16_t h, int16_t v) {
  CGrafPort& p = Port();
  Point from = p.pnLoc, to{v, h};
  // The pen moves even when it is hidden or there are no pixels, because later relative calls
  // start from here.
  p.pnLoc = to;
  if (p.polySave != nullptr) {
    auto& pts = p.polySave->polyPoints;
    // The start is added only when it is not already the last point: MoveTo(0, 0), LineTo(10, 0),
    // LineTo(10, 10) stores three points, not four. A MoveTo halfway makes the start differ, so it
    // is stored and the polygon runs on through it.
    if (pts.empty() || !(pts.back() == from)) pts.push_back(from);
    pts.push_back(to);
  }
  for (CRegionRecorder* r = p.rgnSave; r != nullptr; r = r->outer) r->edges.push_back({from.h, from.v, to.h, to.v});
  ForEachRecorder(p, kQDGrafVerbFrame, [&](CPictureRecorder& rec) { rec.Line(p, from, to); });
  bool hl = TakesHilite(p, kQDGrafVerbFrame);
  Render(p, kQDGrafVerbFrame, nullptr, hl, [&](MSpanSink& s) {
    EmitLine(from.h, from.v, to.h, to.v, p.pnSize.h, p.pnSize.v, s);
  });
  HiliteDone(hl);
}

void Line(int16_t dh, int16_t dv) {
  CGrafPort& p = Port();
  LineTo(int16_t(p.pnLoc.h + dh), int16_t(p.pnLoc.v + dv));
}

void FrameRect(const Rect* r) { DrawShapeWithVerb(kQDGrafVerbFrame, PicShape::kRect, r, 0, 0, nullptr); }
void PaintRect(const Rect* r) { DrawShapeWithVerb(kQDGrafVerbPaint, PicShape::kRect, r, 0, 0, nullptr); }
void EraseRect(const Rect* r) { DrawShapeWithVerb(kQDGrafVerbErase, PicShape::kRect, r, 0, 0, nullptr); }
void InvertRect(const Rect* r) { DrawShapeWithVerb(kQDGrafVerbInvert, PicShape::kRect, r, 0, 0, nullptr); }
void FillRect(const Rect* r, const Pattern* pat) { DrawShapeWithVerb(kQDGrafVerbFill, PicShape::kRect, r, 0, 0, pat); }

void FrameOval(const Rect* r) { DrawShapeWithVerb(kQDGrafVerbFrame, PicShape::kOval, r, 0, 0, nullptr); }
void PaintOval(const Rect* r) { DrawShapeWithVerb(kQDGrafVerbPaint, PicShape::kOval, r, 0, 0, nullptr); }
void EraseOval(const Rect* r) { DrawShapeWithVerb(kQDGrafVerbErase, PicShape::kOval, r, 0, 0, nullptr); }
void InvertOval(const Rect* r) { DrawShapeWithVerb(kQDGrafVerbInvert, PicShape::kOval, r, 0, 0, nullptr); }
void FillOval(const Rect* r, const Pattern* pat) { DrawShapeWithVerb(kQDGrafVerbFill, PicShape::kOval, r, 0, 0, pat); }

void FrameRoundRect(const Rect* r, int16_t w, int16_t h) {
  DrawShapeWithVerb(kQDGrafVerbFrame, PicShape::kRoundRect, r, w, h, nullptr);
}
void PaintRoundRect(const Rect* r, int16_t w, int16_t h) {
  DrawShapeWithVerb(kQDGrafVerbPaint, PicShape::kRoundRect, r, w, h, nullptr);
}
void EraseRoundRect(const Rect* r, int16_t w, int16_t h) {
  DrawShapeWithVerb(kQDGrafVerbErase, PicShape::kRoundRect, r, w, h, nullptr);
}
void InvertRoundRect(const Rect* r, int16_t w, int16_t h) {
  DrawShapeWithVerb(kQDGrafVerbInvert, PicShape::kRoundRect, r, w, h, nullptr);
}
void FillRoundRect(const Rect* r, int16_t w, int16_t h, const Pattern* pat) {
  DrawShapeWithVerb(kQDGrafVerbFill, PicShape::kRoundRect, r, w, h, pat);
}

void FrameArc(const Rect* r, int16_t s, int16_t a) { DrawShapeWithVerb(kQDGrafVerbFrame, PicShape::kArc, r, s, a, nullptr); }
void PaintArc(const Rect* r, int16_t s, int16_t a) { DrawShapeWithVerb(kQDGrafVerbPaint, PicShape::kArc, r, s, a, nullptr); }
void EraseArc(const Rect* r, int16_t s, int16_t a) { DrawShapeWithVerb(kQDGrafVerbErase, PicShape::kArc, r, s, a, nullptr); }
void InvertArc(const Rect* r, int16_t s, int16_t a) { DrawShapeWithVerb(kQDGrafVerbInvert, PicShape::kArc, r, s, a, nullptr); }
void FillArc(const Rect* r, int16_t s, int16_t a, const Pattern* pat) {
  DrawShapeWithVerb(kQDGrafVerbFill, PicShape::kArc, r, s, a, pat);
}

// Polygons do not nest, unlike regions: none may be open in the port already. The handle returned
// is the polygon being filled; ClosePoly does not delete it, so the caller releases it with
// KillPoly.
PolyHandle OpenPoly() {
  CGrafPort& p = Port();
  Require(p.polySave == nullptr);
  p.polySave = new MacPolygon();
  HidePen();
  return p.polySave;
}

void ClosePoly() {
  CGrafPort& p = Port();
  if (p.polySave == nullptr) return;
  MacPolygon* poly = p.polySave;
  p.polySave = nullptr;
  ShowPen();
  // Ten bytes of header and four per point, so 3 points give 22; the cap takes hold from 8190
  // points on, to fit 16 bits.
  poly->polySize = int16_t(std::min<size_t>(10 + poly->polyPoints.size() * 4, 32767));
  if (!poly->polyPoints.empty()) {
    // Starts inside out, so that the first point replaces all four sides. An empty polygon skips
    // this and keeps its box as it was.
    Rect b{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
    for (const Point& pt : poly->polyPoints) {
      b.top = std::min(b.top, pt.v);
      b.left = std::min(b.left, pt.h);
      b.bottom = std::max(b.bottom, pt.v);
      b.right = std::max(b.right, pt.h);
    }
    poly->polyBBox = b;
  }
}

void KillPoly(PolyHandle poly) {
  CGrafPort& p = Port();
  // Killing the polygon still being recorded ends the recording too; otherwise the port would keep
  // a dangling pointer and the pen would stay hidden.
  if (p.polySave == poly && poly != nullptr) {
    p.polySave = nullptr;
    ShowPen();
  }
  delete poly;
}

void OffsetPoly(PolyHandle poly, int16_t dh, int16_t dv) {
  if (poly == nullptr) return;
  for (Point& pt : poly->polyPoints) {
    pt.h = int16_t(pt.h + dh);
    pt.v = int16_t(pt.v + dv);
  }
  OffsetRect(&poly->polyBBox, dh, dv);
}

void FramePoly(PolyHandle poly) { DrawPolyWithVerb(kQDGrafVerbFrame, poly, nullptr); }
void PaintPoly(PolyHandle poly) { DrawPolyWithVerb(kQDGrafVerbPaint, poly, nullptr); }
void ErasePoly(PolyHandle poly) { DrawPolyWithVerb(kQDGrafVerbErase, poly, nullptr); }
void InvertPoly(PolyHandle poly) { DrawPolyWithVerb(kQDGrafVerbInvert, poly, nullptr); }
void FillPoly(PolyHandle poly, const Pattern* pat) { DrawPolyWithVerb(kQDGrafVerbFill, poly, pat); }

void FrameRgn(RgnHandle rgn) { DrawRgnWithVerb(kQDGrafVerbFrame, rgn, nullptr); }
void PaintRgn(RgnHandle rgn) { DrawRgnWithVerb(kQDGrafVerbPaint, rgn, nullptr); }
void EraseRgn(RgnHandle rgn) { DrawRgnWithVerb(kQDGrafVerbErase, rgn, nullptr); }
void InvertRgn(RgnHandle rgn) { DrawRgnWithVerb(kQDGrafVerbInvert, rgn, nullptr); }
void FillRgn(RgnHandle rgn, const Pattern* pat) { DrawRgnWithVerb(kQDGrafVerbFill, rgn, pat); }

void OpenRgn() {
  CGrafPort& p = Port();
  auto* rec = new CRegionRecorder();
  // Pushes onto the port's stack of recordings; later framed shapes and lines reach this one and
  // those outside it.
  rec->outer = p.rgnSave;
  p.rgnSave = rec;
  HidePen();
}

void CloseRgn(RgnHandle dst) {
  CGrafPort& p = Port();
  CRegionRecorder* rec = p.rgnSave;
  if (rec == nullptr) {
    if (dst) SetEmptyRgn(dst);
    return;
  }
  p.rgnSave = rec->outer;
  ShowPen();
  CRegionSink sink;
  EmitEdges(rec->edges, sink);
  MacRegion enclosed;
  sink.Finish(enclosed);
  // Lines and whole shapes are combined by xor, so an area enclosed by both drops out. With a null
  // dst the result is dropped, but the recording is still ended and freed.
  enclosed.XorWith(rec->shapes);
  if (dst) *dst = enclosed;
  delete rec;
}

void GetCPixel(int16_t h, int16_t v, RGBColor* c) {
  CGrafPort& p = Port();
  if (!p.HasPixels()) {
    *c = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    return;
  }
  *c = p.Pixels()->GetPixelColor(h + p.PixelDX(), v + p.PixelDY());
}

void SetCPixel(int16_t h, int16_t v, const RGBColor* c) {
  CGrafPort& p = Port();
  if (!p.HasPixels()) return;
  const CClip& clip = p.EffectiveClip();
  int32_t x = h + p.PixelDX(), y = v + p.PixelDY();
  if (x < clip.rect.left || x >= clip.rect.right || y < clip.rect.top || y >= clip.rect.bottom) return;
  if (clip.rgn && !clip.rgn->Contains(x, y)) return;
  CPixelBuffer& buf = *p.Pixels();
  // In 1-bit rows the leftmost pixel is the high bit: x = 10 is byte 1, mask 0x20. The write goes
  // straight to the buffer, past the pen and the picture recorders.
  if (buf.Depth() == 32) buf.Row32(y)[x] = RGBToPixel32(*c);
  else if (RGBToBit(*c)) buf.Row1(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
  else buf.Row1(y)[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
  buf.MarkDirty(Rect32{y, x, y + 1, x + 1});
}

bool GetPixel(int16_t h, int16_t v) {
  RGBColor c;
  GetCPixel(h, v, &c);
  return RGBToBit(c);
}

// Moves pixels within the clipped rectangle, erases what is uncovered and hands that back in port
// coordinates. For an area 100 wide and dh = 10, M covers columns 10 to 100 and the update region
// 0 to 10; a shift past the whole area leaves M empty and the update region is all of S.
void ScrollRect(const Rect* r, int16_t dh, int16_t dv, RgnHandle updateRgn) {
  CGrafPort& p = Port();
  // The scrolled area S (pixel coordinates) and the part M of it that receives moved pixels.
  MacRegion S(Rect32::From(*r));
  S.SectWith(*p.clipRgn);
  S.SectWith(*p.visRgn);
  int32_t dx = p.PixelDX(), dy = p.PixelDY();
  S.Offset(dx, dy);
  if (p.HasPixels()) S.SectRect(Rect32{0, 0, p.Pixels()->Height(), p.Pixels()->Width()});
  MacRegion M = S;
  M.Offset(dh, dv);
  M.SectWith(S);
  if (p.HasPixels() && !M.IsEmpty() && (dh != 0 || dv != 0)) {
    CPixelBuffer& buf = *p.Pixels();
    std::vector<std::pair<int32_t, std::vector<int32_t>>> rows;
    M.ForEachBand([&](int32_t top, int32_t bottom, const int32_t* s, int32_t n) {
      for (int32_t y = top; y < bottom; ++y) rows.emplace_back(y, std::vector<int32_t>(s, s + 2 * n));
    });
    // Moving down, the lower rows go first, so that a row is read before it is overwritten; moving
    // up, top to bottom does the same.
    if (dv > 0) std::reverse(rows.begin(), rows.end());
    std::vector<uint8_t> tmp;
    for (auto& [y, spans] : rows) {
      int32_t sy = y - dv;
      for (size_t k = 0; k < spans.size(); k += 2) {
        int32_t x1 = spans[k], x2 = spans[k + 1];
        if (buf.Depth() == 32) {
          // A span's source and target can overlap in a sideways scroll, which memmove allows.
          std::memmove(buf.Row32(y) + x1, buf.Row32(sy) + (x1 - dh), size_t(x2 - x1) * 4);
        } else {
          // Bits are first unpacked to a byte each, because source and target may share bytes of
          // the same row.
          tmp.assign(size_t(x2 - x1), 0);
          const uint8_t* src = buf.Row1(sy);
          for (int32_t x = x1; x < x2; ++x) tmp[size_t(x - x1)] = (src[(x - dh) >> 3] >> (7 - ((x - dh) & 7))) & 1;
          uint8_t* dst = buf.Row1(y);
          for (int32_t x = x1; x < x2; ++x) {
            if (tmp[size_t(x - x1)]) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
            else dst[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
          }
        }
      }
    }
    buf.MarkDirty(M.Bounds());
  }
  MacRegion update = S;
  if (dh != 0 || dv != 0) update.DiffWith(M);
  else update.SetEmpty();
  update.Offset(-dx, -dy);
  if (!update.IsEmpty()) {
    // Erase the uncovered part without recording it.
    CPictureRecorder* saved = p.picSave;
    p.picSave = nullptr;
    EraseRgn(&update);
    p.picSave = saved;
  }
  if (updateRgn) *updateRgn = update;
}
