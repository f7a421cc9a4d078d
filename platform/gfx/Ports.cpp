/*
 * Holds the current drawing port and the calls that read or change a port's coordinates, clip,
 * pen, colours and patterns. Calls without a port argument go through Cur(), which falls back to a
 * lazily built default port when none is set. State is plain fields on the port; region changes
 * are not announced but found by EffectiveClip(), which compares region stamps and pixel map
 * bounds before reusing its cached clip. Screen bounds, highlight colour and highlight mode are
 * global to the program.
 */
#include "platform/gfx/Ports.h"

#include <cctype>

#include "platform/core/Exceptions.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/Raster.h"

namespace {

// The widest rectangle 16-bit coordinates can express, so a new port's clip region cuts nothing.
constexpr Rect kWideOpen{-32768, -32768, 32767, 32767};

// Each port copies this when it is constructed, so a later LMSetHiliteRGB leaves existing ports as
// they are.
RGBColor gHiliteRGB{0xB4B4, 0xD5D5, 0xFFFF};
uint8_t gHiliteMode = kHiliteModeBit;
Rect gScreenBounds{0, 0, 768, 1024};

CGrafPort& DefaultPort() {
  // Built at the first call and kept for the rest of the run. The screen bounds are copied at that
  // moment, so a later SetMainScreenBounds does not move this port.
  static CGrafPort* port = [] {
    auto* p = new CGrafPort();
    p->portRect = gScreenBounds;
    RectRgn(p->visRgn, &p->portRect);
    return p;
  }();
  return *port;
}

// Not owned. Null stands for the default port, so code here reads it through Cur().
GrafPtr gThePort = nullptr;

CGrafPort& Cur() { return gThePort ? *gThePort : DefaultPort(); }

Pattern Solid(uint8_t b) {
  Pattern p;
  for (auto& x : p.pat) x = b;
  return p;
}

}  // namespace

const QDGlobals qd = {
    Solid(0xFF),
    Solid(0x00),
    Pattern{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
    Pattern{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}},
    Pattern{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},
};

CGrafPort::CGrafPort() : visRgn(NewRgn()), clipRgn(NewRgn()), fClip(std::make_unique<gfxraster::CClip>()) {
  // The clip starts wide open and the port has no pixels, so nothing can be drawn until
  // AttachPixels supplies a buffer.
  RectRgn(clipRgn, &kWideOpen);
  bkPat = qd.white;
  pnPat = qd.black;
  fillPat = qd.black;
  hiliteColor = gHiliteRGB;
  pixMap.rowBytes = 0;
}

CGrafPort::~CGrafPort() {
  // Without this reset Cur() would return a dangling port. Only the current port is covered: a
  // pointer saved elsewhere, as in CPortSaver, must not outlive its port.
  if (gThePort == this) gThePort = nullptr;
  DisposeRgn(visRgn);
  DisposeRgn(clipRgn);
}

void CGrafPort::AttachPixels(int depth, const Rect& bounds) {
  fPixels = std::make_unique<CPixelBuffer>(depth, bounds.Width(), bounds.Height());
  pixMap = PixMap{};
  pixMap.bounds = bounds;
  pixMap.pixelSize = int16_t(depth);
  pixMap.pixelType = depth == 32 ? RGBDirect : 0;
  pixMap.cmpCount = depth == 32 ? 3 : 1;
  pixMap.cmpSize = depth == 32 ? 8 : 1;
  pixMap.pmVersion = depth == 32 ? 4 : 0;
  // The flag takes the top bit, so 400 bytes (0x0190) are stored as 0x8190, a negative int16_t.
  // Mask the flag off before using the value as a length.
  pixMap.rowBytes = int16_t(fPixels->RowBytes() | kPixMapFlag);
  pixMap.buffer = fPixels.get();
  portRect = bounds;
  RectRgn(visRgn, &bounds);
  // The cache key holds stamps and bounds but not the buffer, so new pixels drop the cached clip
  // outright.
  fClipValid = false;
}

void CGrafPort::ResizePixels(int16_t width, int16_t height) {
  if (!fPixels) return;
  fPixels->Resize(width, height);
  // Right and bottom are derived from the existing left and top, so an origin moved by SetOrigin
  // survives: left -10 and width 100 give right 90.
  pixMap.bounds.right = int16_t(pixMap.bounds.left + width);
  pixMap.bounds.bottom = int16_t(pixMap.bounds.top + height);
  pixMap.rowBytes = int16_t(fPixels->RowBytes() | kPixMapFlag);
  pixMap.baseAddr = nullptr;
  portRect.right = int16_t(portRect.left + width);
  portRect.bottom = int16_t(portRect.top + height);
  RectRgn(visRgn, &portRect);
  fClipValid = false;
}

// The result refers to the port's own storage and is rewritten by a later call, so it must not be
// kept across clip changes or beyond the port.
const gfxraster::CClip& CGrafPort::EffectiveClip() {
  if (!fPixels) {
    fClip->rect = Rect32{};
    fClip->rgn = nullptr;
    return *fClip;
  }
  // Equal stamps mean neither region has changed since the last build; the bounds are compared too
  // because they decide the offset into the buffer.
  if (fClipValid && clipRgn->Stamp() == fClipStamp && visRgn->Stamp() == fVisStamp &&
      pixMap.bounds == fClipBounds)
    return *fClip;
  Rect32 buffer{0, 0, fPixels->Height(), fPixels->Width()};
  int32_t dx = PixelDX(), dy = PixelDY();
  // Two rectangles intersect in a rectangle, so their bounds suffice and no region needs
  // combining. With bounds.left at -10, dx is 10 and local x 0 becomes pixel 10.
  if ((clipRgn->IsRect() || clipRgn->IsEmpty()) && (visRgn->IsRect() || visRgn->IsEmpty())) {
    fClip->rect = clipRgn->Bounds().Sect(visRgn->Bounds()).Offset(dx, dy).Sect(buffer);
    fClip->rgn = nullptr;
  } else {
    // The regions are combined in local coordinates first, then moved to pixels, since both are
    // stored locally.
    MacRegion::Combine(*clipRgn, *visRgn, fClipRegion, MacRegion::Op::kSect);
    fClipRegion.Offset(dx, dy);
    fClipRegion.SectRect(buffer);
    fClip->rect = fClipRegion.Bounds();
    // A null region tells the filler that the rectangle is the whole clip, which spares it the
    // band-by-band cutting.
    fClip->rgn = fClipRegion.IsRect() || fClipRegion.IsEmpty() ? nullptr : &fClipRegion;
  }
  fClipStamp = clipRgn->Stamp();
  fVisStamp = visRgn->Stamp();
  fClipBounds = pixMap.bounds;
  fClipValid = true;
  return *fClip;
}

CGrafPtr CreateNewPort() {
  auto* p = new CGrafPort();
  p->portRect = Rect{0, 0, 0, 0};
  return p;
}

void DisposePort(CGrafPtr port) { delete port; }

void SetPort(GrafPtr port) { gThePort = port; }
// Hands out the default port's address rather than null, so a saved port can always be passed back
// to SetPort.
void GetPort(GrafPtr* port) { *port = &Cur(); }
GrafPtr GetQDGlobalsThePort() { return &Cur(); }
GrafPtr GetDefaultPort() { return &DefaultPort(); }

void SetOrigin(int16_t h, int16_t v) {
  CGrafPort& p = Cur();
  int16_t dh = int16_t(h - p.portRect.left), dv = int16_t(v - p.portRect.top);
  if (dh == 0 && dv == 0) return;
  // Bounds and portRect move by the same amount, so the same pixels stay under the port while
  // their local numbers change. The clip region is not moved and so lands on other pixels.
  // EffectiveClip() sees the new bounds and rebuilds.
  OffsetRect(&p.portRect, dh, dv);
  OffsetRect(&p.pixMap.bounds, dh, dv);
  OffsetRgn(p.visRgn, dh, dv);
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
  *rect = port->portRect;
  return rect;
}

// Changes portRect alone; the pixel map and the visible region stay as they were.
void SetPortBounds(CGrafPtr port, const Rect* rect) { port->portRect = *rect; }

void LocalToGlobal(Point* pt) {
  CGrafPort& p = Cur();
  // Subtracting the bounds gives the pixel, adding the offset gives the screen: h 30 with
  // bounds.left 20 and offset 100 becomes 110. GlobalToLocal undoes exactly this.
  pt->h = int16_t(pt->h - p.pixMap.bounds.left + p.screenOffset.h);
  pt->v = int16_t(pt->v - p.pixMap.bounds.top + p.screenOffset.v);
}

void GlobalToLocal(Point* pt) {
  CGrafPort& p = Cur();
  pt->h = int16_t(pt->h + p.pixMap.bounds.left - p.screenOffset.h);
  pt->v = int16_t(pt->v + p.pixMap.bounds.top - p.screenOffset.v);
}

PixMapHandle GetPortPixMap(CGrafPtr port) { return port->portPixMap; }

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) {
  // Works because PixMap begins with the same three fields as BitMap; the flag in rowBytes tells
  // the reader which of the two it has.
  return reinterpret_cast<const BitMap*>(port->pixMapPtr);
}

bool IsPortColor(CGrafPtr port) { return port->pixMap.pixelSize != 1; }

void SetClip(RgnHandle rgn) { CopyRgn(rgn, Cur().clipRgn); }
void GetClip(RgnHandle rgn) { CopyRgn(Cur().clipRgn, rgn); }
void ClipRect(const Rect* r) { RectRgn(Cur().clipRgn, r); }

RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle rgn) {
  CopyRgn(port->visRgn, rgn);
  return rgn;
}
void SetPortVisibleRegion(CGrafPtr port, RgnHandle rgn) { CopyRgn(rgn, port->visRgn); }
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle rgn) {
  CopyRgn(port->clipRgn, rgn);
  return rgn;
}
void SetPortClipRegion(CGrafPtr port, RgnHandle rgn) { CopyRgn(rgn, port->clipRgn); }

void PenNormal() {
  CGrafPort& p = Cur();
  p.pnSize = Point{1, 1};
  p.pnMode = patCopy;
  p.pnPat = qd.black;
}
// Point is ordered (v, h), hence height before width.
void PenSize(int16_t width, int16_t height) { Cur().pnSize = Point{height, width}; }
void PenMode(int16_t mode) { Cur().pnMode = mode; }
void PenPat(const Pattern* pat) { Cur().pnPat = *pat; }
void BackPat(const Pattern* pat) { Cur().bkPat = *pat; }

void GetPenState(PenState* s) {
  CGrafPort& p = Cur();
  s->pnLoc = p.pnLoc;
  s->pnSize = p.pnSize;
  s->pnMode = p.pnMode;
  s->pnPat = p.pnPat;
}

// The pnVis count is not part of the state, so restoring a pen does not undo HidePen.
void SetPenState(const PenState* s) {
  CGrafPort& p = Cur();
  p.pnLoc = s->pnLoc;
  p.pnSize = s->pnSize;
  p.pnMode = s->pnMode;
  p.pnPat = s->pnPat;
}

void GetPen(Point* pt) { *pt = Cur().pnLoc; }
// A counter rather than a switch, so nested HidePen calls each need their own ShowPen.
void HidePen() { --Cur().pnVis; }
void ShowPen() { ++Cur().pnVis; }
Point* GetPortPenSize(CGrafPtr port, Point* size) {
  *size = port->pnSize;
  return size;
}
int16_t GetPortPenMode(CGrafPtr port) { return port->pnMode; }
Point* GetPortPenLocation(CGrafPtr port, Point* loc) {
  *loc = port->pnLoc;
  return loc;
}
Pattern* GetPortPenPattern(CGrafPtr port, Pattern* pat) {
  *pat = port->pnPat;
  return pat;
}
Pattern* GetPortBackPattern(CGrafPtr port, Pattern* pat) {
  *pat = port->bkPat;
  return pat;
}

void RGBForeColor(const RGBColor* c) { Cur().rgbFgColor = *c; }
void RGBBackColor(const RGBColor* c) { Cur().rgbBkColor = *c; }
void GetForeColor(RGBColor* c) { *c = Cur().rgbFgColor; }
void GetBackColor(RGBColor* c) { *c = Cur().rgbBkColor; }

namespace {
RGBColor ClassicColor(int32_t c) {
  switch (c) {
    case whiteColor: return {0xFFFF, 0xFFFF, 0xFFFF};
    case yellowColor: return {0xFC00, 0xF37D, 0x052F};
    case magentaColor: return {0xF2D7, 0x0856, 0x84EC};
    case redColor: return {0xDD6B, 0x08C2, 0x06A2};
    case cyanColor: return {0x0241, 0xAB54, 0xEAFF};
    case greenColor: return {0x0000, 0x8000, 0x11B0};
    case blueColor: return {0x0000, 0x0000, 0xD400};
    // Serves blackColor as well as unknown values.
    default: return {0, 0, 0};
  }
}
}  // namespace

void ForeColor(int32_t c) {
  RGBColor rgb = ClassicColor(c);
  RGBForeColor(&rgb);
}
void BackColor(int32_t c) {
  RGBColor rgb = ClassicColor(c);
  RGBBackColor(&rgb);
}
void OpColor(const RGBColor* c) { Cur().rgbOpColor = *c; }
void HiliteColor(const RGBColor* c) { Cur().hiliteColor = *c; }
void GetPortHiliteColor(CGrafPtr port, RGBColor* c) { *c = port->hiliteColor; }
void LMGetHiliteRGB(RGBColor* c) { *c = gHiliteRGB; }
void LMSetHiliteRGB(const RGBColor* c) { gHiliteRGB = *c; }
uint8_t LMGetHiliteMode() { return gHiliteMode; }
void LMSetHiliteMode(uint8_t mode) { gHiliteMode = mode; }

Pattern* GetQDGlobalsBlack(Pattern* pat) { return &(*pat = qd.black); }
Pattern* GetQDGlobalsWhite(Pattern* pat) { return &(*pat = qd.white); }
Pattern* GetQDGlobalsGray(Pattern* pat) { return &(*pat = qd.gray); }
Pattern* GetQDGlobalsLightGray(Pattern* pat) { return &(*pat = qd.ltGray); }
Pattern* GetQDGlobalsDarkGray(Pattern* pat) { return &(*pat = qd.dkGray); }

// Characters that are not hex digits are skipped, so digits may be spaced out. The destination
// must have room for half the digits, rounded up.
void StuffHex(void* dst, const char* hex) {
  auto* out = static_cast<uint8_t*>(dst);
  int nibble = -1;
  size_t i = 0;
  for (const char* c = hex; *c; ++c) {
    int v;
    if (std::isdigit(uint8_t(*c))) v = *c - '0';
    else if (*c >= 'a' && *c <= 'f') v = *c - 'a' + 10;
    else if (*c >= 'A' && *c <= 'F') v = *c - 'A' + 10;
    else continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out[i++] = uint8_t(nibble * 16 + v);
      nibble = -1;
    }
  }
  // A lone last digit fills the high half of its byte: "ABC" writes AB C0.
  if (nibble >= 0) out[i] = uint8_t(nibble * 16);
}

Pattern PatternFromHex(const char* hex) {
  Pattern p;
  // Padding or cutting to 16 digits makes StuffHex write exactly the 8 bytes of the pattern; the
  // 17th character stays zero as the terminator.
  char buf[17] = {};
  size_t n = 0;
  for (const char* c = hex; *c && n < 16; ++c)
    if (std::isxdigit(uint8_t(*c))) buf[n++] = *c;
  while (n < 16) buf[n++] = '0';
  StuffHex(p.pat, buf);
  return p;
}

Rect GetMainScreenBounds() { return gScreenBounds; }
void SetMainScreenBounds(const Rect& r) { gScreenBounds = r; }
BitMap* GetQDGlobalsScreenBits(BitMap* bits) {
  bits->baseAddr = nullptr;
  bits->rowBytes = 0;
  bits->bounds = gScreenBounds;
  return bits;
}
