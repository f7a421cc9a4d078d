// Drawing ports: the current port, its coordinate system, clipping, pen, colours and patterns.
//
// A port draws into its pixel buffer (a window's backing image or an offscreen world) through
// its local coordinate system. portRect is the port's own rectangle in local coordinates; the
// pixel map's bounds give the local coordinates of the buffer's top-left pixel. SetOrigin moves
// the local coordinate system: portRect, the pixel map's bounds and the visible region move
// with it, the clip region keeps its local coordinates (as the classic library did). Drawing is
// clipped to clip region & visible region & the buffer.
#pragma once

#include <memory>

#include "platform/gfx/QDTypes.h"
#include "platform/gfx/Regions.h"

class CPixelBuffer;
class CPictureRecorder;
class CRegionRecorder;
namespace gfxraster {
struct CClip;
}

class CGrafPort {
 public:
  CGrafPort();
  ~CGrafPort();
  CGrafPort(const CGrafPort&) = delete;
  CGrafPort& operator=(const CGrafPort&) = delete;

  // Gives the port pixels of the given depth (1 or 32) covering the bounds (local coordinates);
  // portRect and the visible region become the bounds, the clip region is left wide open.
  void AttachPixels(int depth, const Rect& bounds);
  // Changes the size of the port's pixels keeping its top-left (a window being resized);
  // portRect and the visible region follow.
  void ResizePixels(int16_t width, int16_t height);
  CPixelBuffer* Pixels() const { return fPixels.get(); }
  bool HasPixels() const { return fPixels != nullptr; }

  // The drawable area in pixel coordinates (clip & visible region & buffer), cached until one of
  // them changes.
  const gfxraster::CClip& EffectiveClip();
  // Local -> pixel offsets.
  int32_t PixelDX() const { return -pixMap.bounds.left; }
  int32_t PixelDY() const { return -pixMap.bounds.top; }

  // The classic fields, public as they were.
  int16_t portVersion = int16_t(0xC000);
  PixMap pixMap;
  PixMap* pixMapPtr = &pixMap;
  PixMapHandle portPixMap = &pixMapPtr;
  Rect portRect;
  RgnHandle visRgn;
  RgnHandle clipRgn;
  Pattern bkPat;
  Pattern pnPat;
  Pattern fillPat;
  Point pnLoc;
  Point pnSize{1, 1};
  int16_t pnMode = 8;  // patCopy
  int16_t pnVis = 0;
  int16_t txFont = 0;
  Style txFace = 0;
  int16_t txMode = 1;  // srcOr
  int16_t txSize = 0;
  Fixed spExtra = 0;
  Fixed chExtra = 0;
  RGBColor rgbFgColor{0, 0, 0};
  RGBColor rgbBkColor{0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor rgbOpColor{0x8000, 0x8000, 0x8000};
  RGBColor hiliteColor;
  // Extra pattern alignment added to local coordinates (pictures keep the alignment of what they
  // recorded).
  Point patAlign{0, 0};
  // Screen position of the port's local origin's pixel (0, 0) of the buffer, for LocalToGlobal.
  Point screenOffset{0, 0};
  // Whether drawing should prefer outline fonts (a recorded preference; every font is an
  // outline font here).
  bool outlinePreferred = true;

  // Recording state.
  CPictureRecorder* picSave = nullptr;
  CRegionRecorder* rgnSave = nullptr;
  MacPolygon* polySave = nullptr;

  // Whatever the owner attaches (the framework keeps its window here).
  void* refCon = nullptr;

 private:
  std::unique_ptr<CPixelBuffer> fPixels;
  std::unique_ptr<gfxraster::CClip> fClip;
  MacRegion fClipRegion;  // pixel coordinates, when not rectangular
  uint64_t fClipStamp = 0, fVisStamp = 0;
  Rect fClipBounds;
  bool fClipValid = false;
};

// Ports without pixels (measuring, recording) and their disposal.
CGrafPtr CreateNewPort();
void DisposePort(CGrafPtr port);

void SetPort(GrafPtr port);  // null makes the default port current
void GetPort(GrafPtr* port);
GrafPtr GetQDGlobalsThePort();
// A port without pixels that is current when nothing else is.
GrafPtr GetDefaultPort();

// Saves the current port and makes another current for a scope.
class CPortSaver {
 public:
  CPortSaver() { GetPort(&fSaved); }
  explicit CPortSaver(GrafPtr port) {
    GetPort(&fSaved);
    SetPort(port);
  }
  ~CPortSaver() { SetPort(fSaved); }
  CPortSaver(const CPortSaver&) = delete;
  CPortSaver& operator=(const CPortSaver&) = delete;

 private:
  GrafPtr fSaved = nullptr;
};

// Coordinates.
void SetOrigin(int16_t h, int16_t v);
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
void SetPortBounds(CGrafPtr port, const Rect* rect);
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);
PixMapHandle GetPortPixMap(CGrafPtr port);
// The port's pixel map as CopyBits takes it.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
bool IsPortColor(CGrafPtr port);

// Clipping.
void SetClip(RgnHandle rgn);
void GetClip(RgnHandle rgn);
void ClipRect(const Rect* r);
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle rgn);
void SetPortVisibleRegion(CGrafPtr port, RgnHandle rgn);
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle rgn);
void SetPortClipRegion(CGrafPtr port, RgnHandle rgn);

// Pen.
void PenNormal();  // 1 x 1, patCopy, black
void PenSize(int16_t width, int16_t height);
void PenMode(int16_t mode);
void PenPat(const Pattern* pat);
void BackPat(const Pattern* pat);
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
void GetPen(Point* pt);
void HidePen();
void ShowPen();
Point* GetPortPenSize(CGrafPtr port, Point* size);
int16_t GetPortPenMode(CGrafPtr port);
Point* GetPortPenLocation(CGrafPtr port, Point* loc);
Pattern* GetPortPenPattern(CGrafPtr port, Pattern* pat);
Pattern* GetPortBackPattern(CGrafPtr port, Pattern* pat);

// Colours.
void RGBForeColor(const RGBColor* c);
void RGBBackColor(const RGBColor* c);
void GetForeColor(RGBColor* c);
void GetBackColor(RGBColor* c);
void ForeColor(int32_t classicColor);  // whiteColor, blackColor, redColor, ...
void BackColor(int32_t classicColor);
void OpColor(const RGBColor* c);
void HiliteColor(const RGBColor* c);
void GetPortHiliteColor(CGrafPtr port, RGBColor* c);
// The system highlight colour that new ports take (the Qt layer sets it from the palette).
void LMGetHiliteRGB(RGBColor* c);
void LMSetHiliteRGB(const RGBColor* c);
uint8_t LMGetHiliteMode();
void LMSetHiliteMode(uint8_t mode);

// Standard patterns.
Pattern* GetQDGlobalsBlack(Pattern* pat);
Pattern* GetQDGlobalsWhite(Pattern* pat);
Pattern* GetQDGlobalsGray(Pattern* pat);
Pattern* GetQDGlobalsLightGray(Pattern* pat);
Pattern* GetQDGlobalsDarkGray(Pattern* pat);
struct QDGlobals {
  Pattern black, white, gray, ltGray, dkGray;
};
extern const QDGlobals qd;
// A pattern from its 16 hex digits ("AA00AA00AA00AA00"); missing digits are 0.
Pattern PatternFromHex(const char* hex);
void StuffHex(void* dst, const char* hex);

// The main screen's bounds (screen coordinates); the Qt layer sets them from the primary screen.
Rect GetMainScreenBounds();
void SetMainScreenBounds(const Rect& r);
BitMap* GetQDGlobalsScreenBits(BitMap* bits);
