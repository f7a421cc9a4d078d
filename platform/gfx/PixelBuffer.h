// The pixels behind a port: 1 bit (1 = black, leftmost pixel in the high bit) or 32 bits
// (0xFFRRGGBB in host order, the layout of a QImage in Format_RGB32) per pixel. Memory is
// allocated at the first access, so a port that only measures text never holds pixels. New
// pixels are white. The buffer records the rectangle that drawing has touched since the last
// TakeDirty, so that a window knows what to show again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/QDTypes.h"

class CPixelBuffer {
 public:
  // Depth 1 or 32; anything else is a contract breach.
  CPixelBuffer(int depth, int32_t width, int32_t height);
  CPixelBuffer(const CPixelBuffer&) = delete;
  CPixelBuffer& operator=(const CPixelBuffer&) = delete;

  int Depth() const { return fDepth; }
  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  int32_t RowBytes() const { return fRowBytes; }
  bool IsAllocated() const { return !fBytes.empty() || fWidth == 0 || fHeight == 0; }

  // The first byte of the pixels (allocating them); throws memFullErr when that fails.
  uint8_t* Data();
  uint32_t* Row32(int32_t y) { return reinterpret_cast<uint32_t*>(Data() + size_t(y) * size_t(fRowBytes)); }
  uint8_t* Row1(int32_t y) { return Data() + size_t(y) * size_t(fRowBytes); }

  // Changes the size, keeping the pixels of the common top-left part; new pixels are white.
  void Resize(int32_t width, int32_t height);
  // Sets every pixel to white.
  void Clear();

  // The colour of one pixel (white outside the buffer).
  RGBColor GetPixelColor(int32_t x, int32_t y);
  uint32_t GetPixel32(int32_t x, int32_t y);  // 0xFFRRGGBB; 1-bit pixels as black or white

  void MarkDirty(const Rect32& pixelRect) { fDirty = fDirty.Union(pixelRect.Sect(Rect32{0, 0, fHeight, fWidth})); }
  const Rect32& Dirty() const { return fDirty; }
  Rect32 TakeDirty() {
    Rect32 d = fDirty;
    fDirty = Rect32{};
    return d;
  }

 private:
  int fDepth;
  int32_t fWidth, fHeight, fRowBytes;
  std::vector<uint8_t> fBytes;
  Rect32 fDirty;
};

// Colour conversions between 16-bit RGB components and pixel values.
inline uint32_t RGBToPixel32(const RGBColor& c) {
  return 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}
inline RGBColor Pixel32ToRGB(uint32_t p) {
  return RGBColor{uint16_t(((p >> 16) & 0xFF) * 257), uint16_t(((p >> 8) & 0xFF) * 257), uint16_t((p & 0xFF) * 257)};
}
// The bit a colour gives on a 1-bit port: 1 (black) for colours darker than middle grey.
inline bool RGBToBit(const RGBColor& c) {
  return (uint32_t(c.red) * 30 + uint32_t(c.green) * 59 + uint32_t(c.blue) * 11) / 100 < 0x8000;
}
inline bool Pixel32ToBit(uint32_t p) {
  return (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100 < 0x80;
}
