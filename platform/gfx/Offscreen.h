// Offscreen graphics worlds and pixel copies.
//
// An offscreen world is a port with its own pixels (1 or 32 bits deep; depth 0 means the
// screen's, 32). CopyBits copies pixels between bit maps and pixel maps (a port's, an offscreen
// world's, or a free-standing one) with a transfer mode, scaling when the rectangles differ
// (nearest pixel). A copy into the current port's pixels is clipped to its clip and visible
// regions (and the optional mask region) and recorded in an open picture.
#pragma once

#include "platform/gfx/QDTypes.h"

enum : GWorldFlags {
  pixPurge = 1u << 0,
  noNewDevice = 1u << 1,
  useTempMem = 1u << 2,
  keepLocal = 1u << 3,
  pixelsPurgeable = 1u << 6,
  pixelsLocked = 1u << 7,
};

// Makes an offscreen world with bounds as its local coordinates. Depths 1 and 32 are kept as
// such; 0, 2, 4, 8 and 16 give 32-bit worlds. Answers noErr, paramErr for empty bounds or an
// unknown depth, memFullErr when the pixels cannot be had. The pixels start white.
QDErr NewGWorld(GWorldPtr* offscreen, int16_t pixelDepth, const Rect* bounds, CTabHandle cTable, GDHandle device,
                GWorldFlags flags);
void DisposeGWorld(GWorldPtr world);
void GetGWorld(CGrafPtr* port, GDHandle* device);
void SetGWorld(CGrafPtr port, GDHandle device);
PixMapHandle GetGWorldPixMap(GWorldPtr world);
bool LockPixels(PixMapHandle pm);  // makes sure the pixels exist; always true
void UnlockPixels(PixMapHandle pm);
// Base address and row bytes of a pixel map's pixels (a port's pixels are allocated here).
Ptr GetPixBaseAddr(PixMapHandle pm);
int32_t GetPixRowBytes(PixMapHandle pm);
int16_t GetPixDepth(PixMapHandle pm);

// Pixel copies. srcBits and dstBits are bit maps, or pixel maps marked by the 0x8000 bit of
// rowBytes (GetPortBitMapForCopyBits gives a port's). Modes: the source modes 0-7, the arithmetic
// modes 32-39, transparent, hilite; ditherCopy (64) acts as srcCopy. A 1-bit source draws its 1
// bits in the current port's foreground colour and its 0 bits in the background colour (srcCopy);
// a colour source is tinted only when the foreground is not black or the background not white.
// maskRgn (destination local coordinates) limits the copy when given.
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, int16_t mode,
              RgnHandle maskRgn);
// Copies the source pixels (srcCopy) where the 1-bit mask is set.
void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect);

// A free-standing pixel map and colour tables.
PixMapHandle NewPixMap();
void DisposePixMap(PixMapHandle pm);  // frees the record, not baseAddr's memory
CTabHandle NewColorTable(const std::vector<RGBColor>& colors);
void DisposeCTable(CTabHandle table);

// An offscreen world for a scope: made and made current by the constructor (failures throw
// CException_AC with the NewGWorld error), the previous port restored and the world disposed by
// the destructor.
class OffscreenGWorld {
 public:
  OffscreenGWorld(int16_t depth, const Rect& bounds);
  ~OffscreenGWorld();
  OffscreenGWorld(const OffscreenGWorld&) = delete;
  OffscreenGWorld& operator=(const OffscreenGWorld&) = delete;
  GWorldPtr Get() const { return fWorld; }
  // Sets every pixel to the background colour.
  void Erase();
  // A picture of the world's pixels over the area (local coordinates): one pixel-copy record
  // with the given transfer mode, masked by the area when it is not rectangular.
  PicHandle MakePicture(RgnHandle area, int16_t mode, Fixed hRes = 72 << 16, Fixed vRes = 72 << 16);
  PicHandle MakePicture(const Rect& area, int16_t mode, Fixed hRes = 72 << 16, Fixed vRes = 72 << 16);

 private:
  GWorldPtr fWorld = nullptr;
  CGrafPtr fSaved = nullptr;
};
