// The drawing and measuring surface of the styled-text engine. The engine's portable core never
// draws or measures except through its hooks, and the default hooks reach the screen, a printer
// or an offscreen buffer only through this interface. A platform adapter implements it over the
// program's drawing port; CFixedMetricsTextPort is the built-in deterministic port (fixed advance
// per character, fixed ascent, descent and leading) used when no adapter is installed and by tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "textengine/Geometry.h"

using RegionHandle = void*;

struct TextFontMetrics {
  int16_t ascent = 0;
  int16_t descent = 0;
  int16_t widMax = 0;
  int16_t leading = 0;
};

// Script Manager character types and classes used by the character-class rules.
enum : int16_t {
  kCharTypePunct = 0x0000,
  kCharTypeAscii = 0x0001,
  kCharTypeEuro = 0x0007,
  kCharClassNormal = 0x0000,
  kCharClassNumber = 0x0100,
  kCharClassSymbol = 0x0200,
  kCharClassBlank = 0x0300,
  kCharUpper = 0x4000,
  kCharTwoByte = int16_t(0x8000),
};

class CStyledTextPort {
 public:
  virtual ~CStyledTextPort();

  // Text settings.
  virtual void SetTextFont(int16_t family) { fFont = family; }
  virtual void SetTextFace(int16_t face) { fFace = face; }
  virtual void SetTextSize(int16_t size) { fSize = size; }
  virtual void SetTextMode(int16_t mode) { fMode = mode; }
  virtual void SetSpaceExtra(Fixed extra) { fSpaceExtra = extra; }
  virtual void SetCharExtra(Fixed extra) { fCharExtra = extra; }
  int16_t GetTextFont() const { return fFont; }
  int16_t GetTextFace() const { return fFace; }
  int16_t GetTextSize() const { return fSize; }
  int16_t GetTextMode() const { return fMode; }
  Fixed GetSpaceExtra() const { return fSpaceExtra; }
  Fixed GetCharExtra() const { return fCharExtra; }

  // Metrics of the current settings.
  virtual TextFontMetrics GetFontMetrics() = 0;
  // Positions of UTF-16 characters in whole pixels with the current settings: positions[0] is 0,
  // positions[i] the left edge of character i, positions[count] the end.
  virtual void MeasureChars(const uint16_t* chars, int32_t count, int32_t* positions) = 0;
  // Extra pixels that italic and shadow faces lean out by at the current size.
  virtual int32_t FaceSlantPixels() { return 0; }

  // Drawing at the pen, which advances by the characters drawn.
  virtual void MoveTo(int32_t h, int32_t v) {
    fPen.h = h;
    fPen.v = v;
  }
  LongPoint GetPen() const { return fPen; }
  virtual void DrawChars(const uint16_t* chars, int32_t count) = 0;
  virtual void SetForeColor(const RGBColor& c) { fFore = c; }
  virtual void SetBackColor(const RGBColor& c) { fBack = c; }
  RGBColor GetForeColor() const { return fFore; }
  RGBColor GetBackColor() const { return fBack; }
  virtual void EraseRect(const LongRect&) {}
  virtual void InvertRect(const LongRect&) {}
  virtual void FillRect(const LongRect&, const RGBColor&) {}
  // Frames the rectangle inside its edges with a pen of the given size.
  virtual void FrameRect(const LongRect&, int16_t /*penSize*/, const RGBColor&) {}

  // Fonts: a family number for a name (Mac OS Roman bytes), the name of a family, the font that
  // the system uses for documents, the script of a family (0 Roman).
  virtual bool GetFontNumber(const std::string& name, int16_t* family);
  virtual std::string GetFontName(int16_t family);
  virtual int16_t ApplicationFont() { return 3; }
  virtual int16_t FontScript(int16_t /*family*/) { return 0; }

  // Character type word (type in the low bits, class in 0x0F00, 0x4000 upper case, 0x8000 a
  // double-byte character) and byte type (-1 first byte, 1 second byte, 0 single byte) of the
  // character at offset in the current font's script. The default classifies Mac OS Roman.
  virtual int16_t CharacterType(const uint8_t* text, int32_t length, int32_t offset, int16_t script);
  virtual int16_t CharacterByteType(const uint8_t* text, int32_t length, int32_t offset,
                                    int16_t script);

  // Regions owned by devices. The built-in regions are their bounding rectangles; a platform port
  // gives exact ones.
  virtual RegionHandle NewRegion();
  virtual void DisposeRegion(RegionHandle region);
  virtual void SetRegionToRect(RegionHandle region, const LongRect& r);
  virtual void CopyRegion(RegionHandle from, RegionHandle to);
  virtual void UnionRegions(RegionHandle a, RegionHandle b, RegionHandle out);
  virtual void IntersectRegions(RegionHandle a, RegionHandle b, RegionHandle out);
  virtual void DiffRegions(RegionHandle a, RegionHandle b, RegionHandle out);
  virtual bool IsRegionEmpty(RegionHandle region);
  virtual bool IsRegionRectangular(RegionHandle region);
  virtual LongRect RegionBounds(RegionHandle region);

  // Coordinates and clipping: the origin is the local coordinate of the port's top-left; the clip
  // is kept in local coordinates.
  virtual LongPoint GetOrigin() const { return fOrigin; }
  virtual void SetOrigin(const LongPoint& origin) { fOrigin = origin; }
  virtual void GetClip(RegionHandle out);
  virtual void SetClip(RegionHandle clip);
  virtual void ClipToRect(const LongRect& r);
  // The port's own rectangle (local coordinates).
  virtual LongRect PortRect() const { return LongRect{-32767, -32767, 32767, 32767}; }

  // Pen (shared with the text pen location). Modes are the classic transfer modes: 8 patCopy,
  // 9 patOr, 10 patXor, 11 patBic.
  virtual void PenNormal() {
    fPenSize = LongPoint{1, 1};
    fPenMode = 8;
    for (uint8_t& b : fPenPattern) b = 0xFF;
  }
  virtual void SetPenSize(int16_t width, int16_t height) { fPenSize = LongPoint{height, width}; }
  virtual void SetPenMode(int16_t mode) { fPenMode = mode; }
  virtual void SetPenPattern(const uint8_t pattern[8]) {
    for (int i = 0; i < 8; ++i) fPenPattern[i] = pattern[i];
  }
  LongPoint GetPenSize() const { return fPenSize; }
  int16_t GetPenMode() const { return fPenMode; }
  const uint8_t* GetPenPattern() const { return fPenPattern; }
  // A line from the pen to (h, v) with the pen's size, mode and pattern; the pen moves there.
  virtual void LineTo(int32_t h, int32_t v) {
    fPen.h = h;
    fPen.v = v;
  }
  // Shapes drawn with the pen (frames) or filled with the pen's pattern in the foreground
  // colour (paints). Round rectangles take the corner's width and height; arcs their start angle
  // and extent in degrees.
  virtual void PaintRect(const LongRect&) {}
  virtual void FrameOval(const LongRect&) {}
  virtual void PaintOval(const LongRect&) {}
  virtual void FrameRoundRect(const LongRect&, int16_t, int16_t) {}
  virtual void PaintRoundRect(const LongRect&, int16_t, int16_t) {}
  virtual void FrameArc(const LongRect&, int16_t, int16_t) {}
  virtual void PaintArc(const LongRect&, int16_t, int16_t) {}
  // Frames a rectangle with the current pen.
  virtual void FramePenRect(const LongRect&) {}
  // Inverts a rectangle in the highlight colour (the selection highlight).
  virtual void HighlightRect(const LongRect& r) { InvertRect(r); }
  // The colour selected text is shown on.
  virtual RGBColor HighlightColor() const { return RGBColor{0xA8A8, 0xD8D8, 0xFFFF}; }
  // Moves the pixels of a rectangle by (dh, dv); the uncovered part goes into update (when given).
  virtual void ScrollRect(const LongRect& r, int32_t dh, int32_t dv, RegionHandle update);
  // Copies an image (rows of 32-bit 0xAARRGGBB pixels, or 1-bit rows) into a rectangle.
  virtual void DrawImage(const uint32_t* /*pixels*/, int32_t /*width*/, int32_t /*height*/,
                         const LongRect& /*destination*/, int16_t /*mode*/) {}

 protected:
  int16_t fFont = 0;
  int16_t fFace = 0;
  int16_t fSize = 12;
  int16_t fMode = 0;
  Fixed fSpaceExtra = 0;
  Fixed fCharExtra = 0;
  LongPoint fPen;
  RGBColor fFore{0, 0, 0};
  RGBColor fBack{0xFFFF, 0xFFFF, 0xFFFF};
  LongPoint fOrigin;
  LongPoint fPenSize{1, 1};
  int16_t fPenMode = 8;
  uint8_t fPenPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  LongRect fClip{-32767, -32767, 32767, 32767};
};

// Mac OS Roman character type word of one byte.
int16_t RomanCharacterType(uint8_t c);

// A port with fixed metrics: every character advances by the same width (per-character widths
// may be set), ascent, descent and leading are fixed; drawing calls are kept in a log.
class CFixedMetricsTextPort : public CStyledTextPort {
 public:
  CFixedMetricsTextPort(int32_t advance = 7, int16_t ascent = 9, int16_t descent = 3,
                        int16_t leading = 1);
  ~CFixedMetricsTextPort() override;

  void SetAdvance(int32_t advance) { fAdvance = advance; }
  void SetCharWidth(uint16_t ch, int32_t width) { fWidths[ch] = width; }
  void SetMetrics(int16_t ascent, int16_t descent, int16_t leading) {
    fMetrics.ascent = ascent;
    fMetrics.descent = descent;
    fMetrics.leading = leading;
  }
  void AddFont(int16_t family, const std::string& name, int16_t script = 0);

  TextFontMetrics GetFontMetrics() override;
  void MeasureChars(const uint16_t* chars, int32_t count, int32_t* positions) override;
  void DrawChars(const uint16_t* chars, int32_t count) override;
  void EraseRect(const LongRect& r) override;
  void InvertRect(const LongRect& r) override;
  void FillRect(const LongRect& r, const RGBColor& c) override;
  void FrameRect(const LongRect& r, int16_t penSize, const RGBColor& c) override;
  void LineTo(int32_t h, int32_t v) override;
  void PaintRect(const LongRect& r) override;
  void FrameOval(const LongRect& r) override;
  void PaintOval(const LongRect& r) override;
  void FramePenRect(const LongRect& r) override;
  void HighlightRect(const LongRect& r) override;
  void ScrollRect(const LongRect& r, int32_t dh, int32_t dv, RegionHandle update) override;
  bool GetFontNumber(const std::string& name, int16_t* family) override;
  std::string GetFontName(int16_t family) override;
  int16_t FontScript(int16_t family) override;
  RegionHandle NewRegion() override;
  void DisposeRegion(RegionHandle region) override;

  // The drawing log ("text h v chars", "erase t l b r", "invert t l b r", "fill t l b r",
  // "frame t l b r pen", "line h v h v mode", "paint t l b r", "oval t l b r", "hilite t l b r",
  // "scroll t l b r dh dv") and measuring count.
  std::vector<std::string>& Log() { return fLog; }
  int32_t MeasuredChars() const { return fMeasured; }
  int32_t LiveRegions() const { return fLiveRegions; }

 private:
  int32_t Width(uint16_t ch) const;
  int32_t fAdvance;
  TextFontMetrics fMetrics;
  std::map<uint16_t, int32_t> fWidths;
  std::map<int16_t, std::pair<std::string, int16_t>> fFonts;
  std::vector<std::string> fLog;
  int32_t fMeasured = 0;
  int32_t fLiveRegions = 0;
};

// Offscreen ports: the engine makes two at start-up (a drawing buffer and the measuring port).
// The program installs a maker over its drawing layer before the engine starts; without one the
// engine makes fixed-metrics ports.
using NewOffscreenPortProc = CStyledTextPort* (*)();
void SetOffscreenPortProc(NewOffscreenPortProc proc);
CStyledTextPort* NewOffscreenPort();

// The port that drawing and measuring go to now.
CStyledTextPort* GetCurrentTextPort();
void SetCurrentTextPort(CStyledTextPort* port);
