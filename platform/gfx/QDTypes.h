// Types and constants of the 2-D drawing library.
//
// The drawing model is the classic one: integer coordinates on the grid lines between pixels,
// points as (v, h), rectangles as (top, left, bottom, right) covering the pixels
// [left, right) x [top, bottom). The pen hangs below and to the right of its position. Patterns
// are 8 x 8 bits (1 = foreground colour) aligned to the port's local coordinates. Colours are
// RGB with 16-bit components; a 32-bit pixel is 0xFFRRGGBB in host order, a 1-bit pixel is 1 for
// black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Handles.h"
#include "platform/core/Types.h"

class CGrafPort;
class MacRegion;
struct MacPolygon;

using GrafPtr = CGrafPort*;
using CGrafPtr = CGrafPort*;
using GWorldPtr = CGrafPort*;
using RgnHandle = MacRegion*;
using PolyHandle = MacPolygon*;
// A picture is a memory block holding the picture's bytes (see Pictures.h).
using PicHandle = Handle;
using QDErr = int16_t;
using GDHandle = void*;  // graphics devices are not modelled; always null
using GWorldFlags = uint32_t;

struct Pattern {
  uint8_t pat[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  friend bool operator==(const Pattern&, const Pattern&) = default;
};
using ConstPatternParam = const Pattern*;
using PatPtr = Pattern*;

struct PenState {
  Point pnLoc;
  Point pnSize;
  int16_t pnMode = 8;
  Pattern pnPat;
};

struct FontInfo {
  int16_t ascent = 0;
  int16_t descent = 0;
  int16_t widMax = 0;
  int16_t leading = 0;
};

// Font-manager output of FMSwapFont: the metrics of a font at a size and face, with the extra
// pixels the face adds.
struct FMOutput {
  int16_t errNum = 0;
  uint8_t boldPixels = 0;
  uint8_t italicPixels = 0;
  uint8_t ulOffset = 1;
  uint8_t ulShadow = 1;
  uint8_t ulThick = 1;
  uint8_t shadowPixels = 0;
  int8_t extra = 0;  // pixels the face adds to every character's width
  uint8_t ascent = 0;
  uint8_t descent = 0;
  uint8_t widMax = 0;
  int8_t leading = 0;
  Point numer{1, 1};
  Point denom{1, 1};
};

struct FMInput {
  int16_t family = 0;
  int16_t size = 0;
  uint8_t face = 0;
  bool needBits = false;
  int16_t device = 0;
  Point numer{1, 1};
  Point denom{1, 1};
};

// Text faces (style bits).
using Style = uint8_t;
using StyleParameter = int16_t;
enum : uint8_t {
  normal = 0,
  bold = 0x01,
  italic = 0x02,
  underline = 0x04,
  outline = 0x08,
  shadow = 0x10,
  condense = 0x20,
  extend = 0x40,
};

// Transfer modes. Shape drawing takes the pattern modes (a source mode given to the pen acts as
// its pattern form); text and CopyBits take the source modes. Modes 32-39 are the arithmetic
// modes of colour drawing, 50 swaps the background and highlight colours.
enum : int16_t {
  srcCopy = 0,
  srcOr = 1,
  srcXor = 2,
  srcBic = 3,
  notSrcCopy = 4,
  notSrcOr = 5,
  notSrcXor = 6,
  notSrcBic = 7,
  patCopy = 8,
  patOr = 9,
  patXor = 10,
  patBic = 11,
  notPatCopy = 12,
  notPatOr = 13,
  notPatXor = 14,
  notPatBic = 15,
  blend = 32,
  addPin = 33,
  addOver = 34,
  subPin = 35,
  transparent = 36,
  addMax = 37,
  subOver = 38,
  adMin = 39,
  grayishTextOr = 49,
  hilite = 50,
  hilitetransfermode = 50,
  ditherCopy = 64,
};

// The drawing verbs of the shape primitives (and of recorded pictures).
enum GrafVerb : int16_t {
  kQDGrafVerbFrame = 0,
  kQDGrafVerbPaint = 1,
  kQDGrafVerbErase = 2,
  kQDGrafVerbInvert = 3,
  kQDGrafVerbFill = 4,
};

// The shapes that the verbs draw (DrawShapeWithVerb, picture records).
enum class PicShape : int16_t { kRect, kRoundRect, kOval, kArc };

// Classic font numbers. The families map to installed fonts (Text.h).
enum : int16_t {
  systemFont = 0,
  applFont = 1,
  kFontIDNewYork = 2,
  kFontIDGeneva = 3,
  kFontIDMonaco = 4,
  kFontIDVenice = 5,
  kFontIDLondon = 6,
  kFontIDAthens = 7,
  kFontIDSanFrancisco = 8,
  kFontIDToronto = 9,
  kFontIDCairo = 11,
  kFontIDLosAngeles = 12,
  kFontIDTimes = 20,
  kFontIDHelvetica = 21,
  kFontIDCourier = 22,
  kFontIDSymbol = 23,
  kFontIDMobile = 24,
};

// The eight classic colours of ForeColor/BackColor.
enum : int32_t {
  whiteColor = 30,
  blackColor = 33,
  yellowColor = 69,
  magentaColor = 137,
  redColor = 205,
  cyanColor = 273,
  greenColor = 341,
  blueColor = 409,
};

// The highlight-mode byte (LMGetHiliteMode): clearing bit 0x80 (the bit the toolbox numbers 0,
// pHiliteBit) makes the next inversion or XOR drawing use the highlight colour; the bit is set
// again after that drawing.
enum : uint8_t { pHiliteBit = 0, kHiliteModeBit = 0x80 };

// A bit map: 1 bit per pixel, the most significant bit of each byte leftmost, 1 = black. Rows
// are rowBytes apart; bounds gives the local coordinates of the image.
struct BitMap {
  Ptr baseAddr = nullptr;
  int16_t rowBytes = 0;
  Rect bounds;
};
using BitMapPtr = BitMap*;

struct ColorSpec {
  int16_t value = 0;
  RGBColor rgb;
};

// A colour table for indexed pixel maps (entries indexed by pixel value).
struct ColorTable {
  int32_t ctSeed = 0;
  int16_t ctFlags = 0;
  std::vector<ColorSpec> ctTable;
};
using CTabPtr = ColorTable*;
using CTabHandle = ColorTable**;

class CPixelBuffer;

// A pixel map. The high bit of rowBytes (0x8000) marks a pixel map where a BitMap is expected, as
// CopyBits reads it. Supported depths: 1, 2, 4 and 8 (indexed through pmTable, or grey when there
// is none), 16 (x555) and 32 (0x??RRGGBB in host order; the high byte is ignored). Pixel maps of
// ports and offscreen worlds carry their buffer in `buffer`.
struct PixMap {
  Ptr baseAddr = nullptr;
  int16_t rowBytes = 0;
  Rect bounds;
  int16_t pmVersion = 0;
  int16_t packType = 0;
  int32_t packSize = 0;
  Fixed hRes = 72 << 16;
  Fixed vRes = 72 << 16;
  int16_t pixelType = 0;
  int16_t pixelSize = 1;
  int16_t cmpCount = 1;
  int16_t cmpSize = 1;
  int32_t planeBytes = 0;
  CTabHandle pmTable = nullptr;
  int32_t pmReserved = 0;
  CPixelBuffer* buffer = nullptr;  // the port's own pixels; null for free-standing pixel maps
};
using PixMapPtr = PixMap*;
using PixMapHandle = PixMap**;
constexpr int16_t kPixMapFlag = int16_t(0x8000);
constexpr int16_t RGBDirect = 16;

// A polygon made by OpenPoly/ClosePoly: its points in local coordinates and its bounds.
struct MacPolygon {
  int16_t polySize = 0;
  Rect polyBBox;
  std::vector<Point> polyPoints;
};

// Picture-opening header of OpenCPicture.
struct OpenCPicParams {
  Rect srcRect;
  Fixed hRes = 72 << 16;
  Fixed vRes = 72 << 16;
  int16_t version = -2;
  int16_t reserved1 = 0;
  int32_t reserved2 = 0;
};

// 32-bit rectangle used inside the drawing code (no overflow while offsetting and clipping).
struct Rect32 {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
  friend bool operator==(const Rect32&, const Rect32&) = default;
  bool IsEmpty() const { return bottom <= top || right <= left; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  static Rect32 From(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }
  Rect ToRect() const {
    return {ClampToShort(top), ClampToShort(left), ClampToShort(bottom), ClampToShort(right)};
  }
  Rect32 Sect(const Rect32& o) const;
  Rect32 Union(const Rect32& o) const;  // the empty rectangle does not count
  Rect32 Offset(int32_t dh, int32_t dv) const { return {top + dv, left + dh, bottom + dv, right + dh}; }
};
