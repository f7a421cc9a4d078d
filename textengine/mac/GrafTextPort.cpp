/*
 * Carries out the text engine's measuring, drawing, region and scrolling requests as
 * drawing-library calls on one port. Those calls act on the current port, so methods that rely on
 * it hold a CPortSaver for fPort while they work. Style setters hand the value to the base class
 * and then to the port, which keeps the engine's record and the port in step. Positions are 32-bit
 * in the engine and 16-bit in the library, so they are narrowed on the way through. The last part
 * makes ports that own their pixels, for the engine's offscreen work and for canvases.
 */
#include "textengine/mac/GrafTextPort.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/TextUtils.h"
#include "platform/gfx/Drawing.h"
#include "platform/core/Handles.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Regions.h"
#include "platform/gfx/Text.h"

namespace {

// Both records run top, left, bottom, right. Rect32 does the narrowing to 16-bit edges, so
// rectangles passed through here are all narrowed by one rule.
Rect ToRect(const LongRect& r) { return Rect32{r.top, r.left, r.bottom, r.right}.ToRect(); }

LongRect FromRect(const Rect& r) { return LongRect{r.top, r.left, r.bottom, r.right}; }

// The cast is unchecked: the handle must be a drawing-library region, such as one from NewRegion.
RgnHandle Rgn(RegionHandle region) { return static_cast<RgnHandle>(region); }

// Unicode characters back to the Mac OS Roman bytes the drawing library measures and draws.
std::vector<uint8_t> ToRoman(const uint16_t* chars, int32_t count) {
  // A negative count gives an empty result; cast straight to size_t it would ask for an enormous
  // buffer.
  std::vector<uint8_t> out(size_t(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    // Each input unit yields exactly one byte, a question mark if Mac Roman has no match.
    // MeasureChars depends on this, since its positions are indexed by the original characters.
    int b = UnicodeToMacRoman(chars[i]);
    out[size_t(i)] = b >= 0 ? uint8_t(b) : uint8_t('?');
  }
  return out;
}

}  // namespace

// Font and size go from the base class's initial values to the port and the face is reset to
// plain, so the first measurement already uses the state the engine believes in.
CGrafTextPort::CGrafTextPort(CGrafPort* port) : fPort(port) {
  CPortSaver saver(fPort);
  ::TextFont(fFont);
  ::TextSize(fSize);
  ::TextFace(0);
  // The mode travels the other way: it is read from the port, not set on it.
  fMode = GetPortTextMode(fPort);
}

CGrafTextPort::~CGrafTextPort() = default;

void CGrafTextPort::SetTextFont(int16_t family) {
  CStyledTextPort::SetTextFont(family);
  CPortSaver saver(fPort);
  ::TextFont(family);
}

void CGrafTextPort::SetTextFace(int16_t face) {
  CStyledTextPort::SetTextFace(face);
  CPortSaver saver(fPort);
  ::TextFace(StyleParameter(face));
}

void CGrafTextPort::SetTextSize(int16_t size) {
  CStyledTextPort::SetTextSize(size);
  CPortSaver saver(fPort);
  ::TextSize(size);
}

void CGrafTextPort::SetTextMode(int16_t mode) {
  CStyledTextPort::SetTextMode(mode);
  CPortSaver saver(fPort);
  ::TextMode(mode);
}

void CGrafTextPort::SetSpaceExtra(Fixed extra) {
  CStyledTextPort::SetSpaceExtra(extra);
  CPortSaver saver(fPort);
  ::SpaceExtra(extra);
}

void CGrafTextPort::SetCharExtra(Fixed extra) {
  CStyledTextPort::SetCharExtra(extra);
  CPortSaver saver(fPort);
  ::CharExtra(extra);
}

// The numbers describe the font, face and size now set on the port, so those setters have to run
// first.
TextFontMetrics CGrafTextPort::GetFontMetrics() {
  CPortSaver saver(fPort);
  FontInfo info{};
  ::GetFontInfo(&info);
  TextFontMetrics m;
  m.ascent = info.ascent;
  m.descent = info.descent;
  m.widMax = info.widMax;
  m.leading = info.leading;
  return m;
}

// Fills count + 1 entries: positions[0] is 0 and positions[i] is the distance from the start to
// the end of the i-th character. The first entry is written even when count is 0, so the array may
// never be empty.
void CGrafTextPort::MeasureChars(const uint16_t* chars, int32_t count, int32_t* positions) {
  positions[0] = 0;
  if (count <= 0) return;
  CPortSaver saver(fPort);
  std::vector<uint8_t> roman = ToRoman(chars, count);
  // The library measures at most 32767 characters at a time; longer texts continue from the end.
  int32_t done = 0;
  std::vector<int32_t> part;
  while (done < count) {
    // 32000 fits in an int16_t and leaves the loop index below room to step past n. A text of
    // 70000 characters is measured as 32000, 32000 and 6000.
    int16_t n = int16_t(std::min<int32_t>(count - done, 32000));
    part.assign(size_t(n) + 1, 0);
    ::TextPositions(roman.data() + done, n, part.data());
    // positions[done] is the end of the previous run, already filled in, so the run's own offsets
    // are added to it. If positions[32000] is 200000 and part[1] is 7, positions[32001] becomes
    // 200007.
    for (int16_t i = 1; i <= n; ++i) positions[done + i] = positions[done] + part[size_t(i)];
    done += n;
  }
}

// The base class gets the full position and the port a clamped one: h = 40000 puts the port's pen
// at 32767. The :: prefix matters, as a bare MoveTo would call this method again.
void CGrafTextPort::MoveTo(int32_t h, int32_t v) {
  CStyledTextPort::MoveTo(h, v);
  CPortSaver saver(fPort);
  ::MoveTo(int16_t(std::clamp(h, -32767, 32767)), int16_t(std::clamp(v, -32767, 32767)));
}

// Drawing starts at fPen, not wherever the port's pen was left, so other drawing on the same port
// in between does not displace the text.
void CGrafTextPort::DrawChars(const uint16_t* chars, int32_t count) {
  if (count <= 0) return;
  CPortSaver saver(fPort);
  std::vector<uint8_t> roman = ToRoman(chars, count);
  ::MoveTo(int16_t(std::clamp(fPen.h, -32767, 32767)), int16_t(std::clamp(fPen.v, -32767, 32767)));
  for (int32_t done = 0; done < count;) {
    int16_t n = int16_t(std::min<int32_t>(count - done, 32000));
    ::DrawText(roman.data(), int16_t(done), n);
    done += n;
  }
  Point p;
  ::GetPen(&p);
  // The library has advanced its pen by the drawn widths; copying it back lets the next DrawChars
  // continue where this one ended. LongPoint takes v before h.
  fPen = LongPoint{p.v, p.h};
}

void CGrafTextPort::SetForeColor(const RGBColor& c) {
  CStyledTextPort::SetForeColor(c);
  CPortSaver saver(fPort);
  ::RGBForeColor(&c);
}

void CGrafTextPort::SetBackColor(const RGBColor& c) {
  CStyledTextPort::SetBackColor(c);
  CPortSaver saver(fPort);
  ::RGBBackColor(&c);
}

void CGrafTextPort::EraseRect(const LongRect& r) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::EraseRect(&q);
}

void CGrafTextPort::InvertRect(const LongRect& r) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::InvertRect(&q);
}

// The colour is changed on the port directly and put back, without SetForeColor, so the base
// class's record of the text colour stays valid.
void CGrafTextPort::FillRect(const LongRect& r, const RGBColor& c) {
  CPortSaver saver(fPort);
  RGBColor saved;
  ::GetForeColor(&saved);
  ::RGBForeColor(&c);
  Rect q = ToRect(r);
  ::PaintRect(&q);
  ::RGBForeColor(&saved);
}

void CGrafTextPort::FrameRect(const LongRect& r, int16_t penSize, const RGBColor& c) {
  CPortSaver saver(fPort);
  // The pen state covers size, mode and pattern but not colour, which is why the foreground colour
  // is saved separately.
  PenState pen;
  ::GetPenState(&pen);
  RGBColor saved;
  ::GetForeColor(&saved);
  ::RGBForeColor(&c);
  ::PenSize(penSize, penSize);
  Rect q = ToRect(r);
  ::FrameRect(&q);
  ::RGBForeColor(&saved);
  ::SetPenState(&pen);
}

bool CGrafTextPort::GetFontNumber(const std::string& name, int16_t* family) {
  Str255 s(name);
  int16_t number = 0;
  ::GetFNum(s, &number);
  // GetFNum answers 0 both for an unknown name and for the system font. A 0 therefore counts as
  // found only for the two system font names, compared without regard to case; otherwise the
  // method fails and leaves *family untouched.
  if (number == 0 && !EqualString(name, "Chicago", false, true) && !EqualString(name, "System", false, true))
    return false;
  *family = number;
  return true;
}

std::string CGrafTextPort::GetFontName(int16_t family) {
  Str255 name;
  ::GetFontName(family, name);
  return name;
}

int16_t CGrafTextPort::ApplicationFont() { return ::GetAppFont(); }

// ---- regions ----------------------------------------------------------------------------------

RegionHandle CGrafTextPort::NewRegion() { return ::NewRgn(); }

void CGrafTextPort::DisposeRegion(RegionHandle region) {
  if (region != nullptr) ::DisposeRgn(Rgn(region));
}

void CGrafTextPort::SetRegionToRect(RegionHandle region, const LongRect& r) {
  if (region == nullptr) return;
  Rect q = ToRect(r);
  // The test is made on the narrowed rectangle. One with no height or width, or with its edges
  // reversed, gives an empty region: top 10 and bottom 10, for instance.
  if (q.bottom <= q.top || q.right <= q.left) {
    ::SetEmptyRgn(Rgn(region));
  } else {
    ::RectRgn(Rgn(region), &q);
  }
}

void CGrafTextPort::CopyRegion(RegionHandle from, RegionHandle to) {
  if (from != nullptr && to != nullptr) ::CopyRgn(Rgn(from), Rgn(to));
}

void CGrafTextPort::UnionRegions(RegionHandle a, RegionHandle b, RegionHandle out) {
  ::UnionRgn(Rgn(a), Rgn(b), Rgn(out));
}

void CGrafTextPort::IntersectRegions(RegionHandle a, RegionHandle b, RegionHandle out) {
  ::SectRgn(Rgn(a), Rgn(b), Rgn(out));
}

void CGrafTextPort::DiffRegions(RegionHandle a, RegionHandle b, RegionHandle out) { ::DiffRgn(Rgn(a), Rgn(b), Rgn(out)); }

// Null counts as empty, in keeping with RegionBounds, which returns a default LongRect for it.
bool CGrafTextPort::IsRegionEmpty(RegionHandle region) { return region == nullptr || ::EmptyRgn(Rgn(region)); }

bool CGrafTextPort::IsRegionRectangular(RegionHandle region) { return ::IsRegionRectangular(Rgn(region)); }

LongRect CGrafTextPort::RegionBounds(RegionHandle region) {
  if (region == nullptr) return LongRect{};
  Rect r;
  ::GetRegionBounds(Rgn(region), &r);
  return FromRect(r);
}

// ---- coordinates and clipping -----------------------------------------------------------------

LongPoint CGrafTextPort::GetOrigin() const {
  // The origin is the top-left corner of the port's bounds, so no separate copy has to be kept in
  // step. GetPortBounds is given the port, so no CPortSaver is needed.
  Rect r;
  ::GetPortBounds(fPort, &r);
  return LongPoint{r.top, r.left};
}

void CGrafTextPort::SetOrigin(const LongPoint& origin) {
  // The library takes h before v, the reverse of LongPoint's order.
  CPortSaver saver(fPort);
  ::SetOrigin(int16_t(origin.h), int16_t(origin.v));
}

void CGrafTextPort::GetClip(RegionHandle out) {
  if (out == nullptr) return;
  CPortSaver saver(fPort);
  ::GetClip(Rgn(out));
}

void CGrafTextPort::SetClip(RegionHandle clip) {
  if (clip == nullptr) return;
  CPortSaver saver(fPort);
  ::SetClip(Rgn(clip));
}

void CGrafTextPort::ClipToRect(const LongRect& r) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::ClipRect(&q);
}

LongRect CGrafTextPort::PortRect() const {
  Rect r;
  ::GetPortBounds(fPort, &r);
  return FromRect(r);
}

// ---- pen and shapes ---------------------------------------------------------------------------

void CGrafTextPort::PenNormal() {
  CStyledTextPort::PenNormal();
  CPortSaver saver(fPort);
  ::PenNormal();
}

void CGrafTextPort::SetPenSize(int16_t width, int16_t height) {
  CStyledTextPort::SetPenSize(width, height);
  CPortSaver saver(fPort);
  ::PenSize(width, height);
}

void CGrafTextPort::SetPenMode(int16_t mode) {
  CStyledTextPort::SetPenMode(mode);
  CPortSaver saver(fPort);
  ::PenMode(mode);
}

// The parameter is really a pointer, so the compiler does not check its length: the caller must
// supply eight bytes.
void CGrafTextPort::SetPenPattern(const uint8_t pattern[8]) {
  CStyledTextPort::SetPenPattern(pattern);
  Pattern p;
  std::memcpy(p.pat, pattern, 8);
  CPortSaver saver(fPort);
  ::PenPat(&p);
}

// The base call comes last here, unlike in the setters, because fPen must still hold the start of
// the line when the port's pen is placed.
void CGrafTextPort::LineTo(int32_t h, int32_t v) {
  CPortSaver saver(fPort);
  ::MoveTo(int16_t(std::clamp(fPen.h, -32767, 32767)), int16_t(std::clamp(fPen.v, -32767, 32767)));
  ::LineTo(int16_t(std::clamp(h, -32767, 32767)), int16_t(std::clamp(v, -32767, 32767)));
  CStyledTextPort::LineTo(h, v);
}

void CGrafTextPort::PaintRect(const LongRect& r) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::PaintRect(&q);
}

void CGrafTextPort::FrameOval(const LongRect& r) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::FrameOval(&q);
}

void CGrafTextPort::PaintOval(const LongRect& r) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::PaintOval(&q);
}

void CGrafTextPort::FrameRoundRect(const LongRect& r, int16_t width, int16_t height) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::FrameRoundRect(&q, width, height);
}

void CGrafTextPort::PaintRoundRect(const LongRect& r, int16_t width, int16_t height) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::PaintRoundRect(&q, width, height);
}

void CGrafTextPort::FrameArc(const LongRect& r, int16_t start, int16_t extent) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::FrameArc(&q, start, extent);
}

void CGrafTextPort::PaintArc(const LongRect& r, int16_t start, int16_t extent) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::PaintArc(&q, start, extent);
}

// Uses the pen size and colour already on the port, whereas FrameRect sets its own and restores
// the old ones.
void CGrafTextPort::FramePenRect(const LongRect& r) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::FrameRect(&q);
}

void CGrafTextPort::HighlightRect(const LongRect& r) {
  CPortSaver saver(fPort);
  // Clearing the highlight-mode bit makes the next inversion swap the background and the
  // highlight colour: selected text shows on the highlight colour.
  ::LMSetHiliteMode(uint8_t(::LMGetHiliteMode() & ~0x80));
  // The bit is set again after the inversion; left clear, it would turn a later plain InvertRect
  // into a highlight.
  Rect q = ToRect(r);
  ::InvertRect(&q);
  ::LMSetHiliteMode(uint8_t(::LMGetHiliteMode() | 0x80));
}

RGBColor CGrafTextPort::HighlightColor() const {
  RGBColor c;
  ::GetPortHiliteColor(fPort, &c);
  return c;
}

// The library puts the area uncovered by the shift into update, and the caller has to redraw it.
void CGrafTextPort::ScrollRect(const LongRect& r, int32_t dh, int32_t dv, RegionHandle update) {
  CPortSaver saver(fPort);
  Rect q = ToRect(r);
  ::ScrollRect(&q, int16_t(std::clamp(dh, -32767, 32767)), int16_t(std::clamp(dv, -32767, 32767)), Rgn(update));
}

// Copies pixels one to one without scaling. A smaller destination crops the image on the right and
// bottom; a larger one keeps its old contents beyond the image.
void CGrafTextPort::DrawImage(const uint32_t* pixels, int32_t width, int32_t height, const LongRect& destination,
                              int16_t) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  CPortSaver saver(fPort);
  Rect q = ToRect(destination);
  for (int32_t y = 0; y < height && q.top + y < q.bottom; ++y) {
    for (int32_t x = 0; x < width && q.left + x < q.right; ++x) {
      uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      // The top byte is only tested for zero, not blended: a pixel with any other value there is
      // drawn solid.
      if ((p >> 24) == 0) continue;
      // Multiplying by 257 repeats the byte in both halves of the 16-bit component: 0x80 becomes
      // 0x8080 and 0xFF becomes 0xFFFF.
      RGBColor c{uint16_t(((p >> 16) & 0xFF) * 257), uint16_t(((p >> 8) & 0xFF) * 257), uint16_t((p & 0xFF) * 257)};
      ::SetCPixel(int16_t(q.left + x), int16_t(q.top + y), &c);
    }
  }
}

// ---- the engine's offscreen ports -------------------------------------------------------------

namespace {

// A port of the drawing library with one pixel, owned with the engine port over it.
class COwnedGrafTextPort : public CGrafTextPort {
 public:
  // MakePort has to be static, since it runs before the base class is constructed.
  COwnedGrafTextPort() : CGrafTextPort(MakePort()) {}
  // The port is disposed of before the base destructor runs, so that destructor must not use
  // fPort.
  ~COwnedGrafTextPort() override { DisposePort(Port()); }

 private:
  static CGrafPort* MakePort() {
    CGrafPtr port = CreateNewPort();
    port->AttachPixels(32, Rect{0, 0, 1, 1});
    return port;
  }
};

// The caller owns the result; deleting it through the base pointer disposes of the drawing port
// too.
CStyledTextPort* NewGrafOffscreenPort() { return new COwnedGrafTextPort; }

}  // namespace

bool DrawPictureBytes(CStyledTextPort* target, const uint8_t* bytes, size_t size, const LongRect& frame) {
  auto* port = dynamic_cast<CGrafTextPort*>(target);
  // The cast gives null for a null target as well as for another kind of port. All refusals come
  // before the handle is allocated, so there is nothing to release.
  if (port == nullptr || bytes == nullptr || !IsPicture(bytes, size)) return false;
  PicHandle handle = NewHandleFromBytes(bytes, size);
  CPortSaver saver(port->Port());
  Rect r = ToRect(frame);
  ::DrawPicture(handle, &r);
  DisposeHandle(handle);
  return true;
}

void InstallGrafOffscreenPorts() { SetOffscreenPortProc(NewGrafOffscreenPort); }

// ---- canvases ---------------------------------------------------------------------------------

CGrafCanvas::CGrafCanvas(int32_t width, int32_t height) : fWidth(width), fHeight(height) {
  fPort = CreateNewPort();
  // Rect32 wants bottom before right, so height precedes width: a 640 by 480 canvas passes {0, 0,
  // 480, 640}.
  fPort->AttachPixels(32, Rect32{0, 0, height, width}.ToRect());
  fTextPort = std::make_unique<CGrafTextPort>(fPort);
}

CGrafCanvas::~CGrafCanvas() {
  // The engine port refers to fPort without owning it, so it goes first.
  fTextPort.reset();
  DisposePort(fPort);
}

// The mask drops the top byte: 0xFF102030 is returned as 0x102030.
uint32_t CGrafCanvas::Pixel(int32_t x, int32_t y) const { return fPort->Pixels()->GetPixel32(x, y) & 0xFFFFFF; }

void CGrafCanvas::Clear() { fPort->Pixels()->Clear(); }

uint32_t CGrafCanvas::HighlightColor() const { return RGBToPixel32(fTextPort->HighlightColor()) & 0xFFFFFF; }
