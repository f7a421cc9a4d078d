/*
 * Stores a port's pixels as one block of rows whose stride depends on depth and width. Pixel reads
 * reach it through Data, which creates it on demand. Resize and Clear leave a block that does not
 * exist yet uncreated, because it will start white at whatever size is then current.
 */
#include "platform/gfx/PixelBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/Exceptions.h"

namespace {
int32_t RowBytesFor(int depth, int32_t width) {
  // 1-bit rows are padded to whole 32-bit words: width 33 gives (64 / 32) * 4 = 8 bytes.
  return depth == 1 ? ((width + 31) / 32) * 4 : width * 4;
}
}  // namespace

CPixelBuffer::CPixelBuffer(int depth, int32_t width, int32_t height)
    : fDepth(depth), fWidth(std::max(width, 0)), fHeight(std::max(height, 0)) {
  Require(depth == 1 || depth == 32);
  fRowBytes = RowBytesFor(depth, fWidth);
}

uint8_t* CPixelBuffer::Data() {
  // A buffer without area stays empty, so the pointer answered for it must not be dereferenced.
  if (fBytes.empty() && fWidth > 0 && fHeight > 0) {
    size_t size = size_t(fRowBytes) * size_t(fHeight);
    try {
      fBytes.assign(size, fDepth == 1 ? 0x00 : 0xFF);
    } catch (const std::bad_alloc&) {
      ThrowCException(memFullErr);
    }
  }
  return fBytes.data();
}

void CPixelBuffer::Resize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == fWidth && height == fHeight) return;
  int32_t newRowBytes = RowBytesFor(fDepth, width);
  if (fBytes.empty()) {
    fWidth = width;
    fHeight = height;
    fRowBytes = newRowBytes;
    fDirty = Rect32{};
    return;
  }
  std::vector<uint8_t> bytes;
  try {
    // The new block is complete before any member changes, so a failed allocation leaves the old
    // size and pixels intact.
    bytes.assign(size_t(newRowBytes) * size_t(height), fDepth == 1 ? 0x00 : 0xFF);
  } catch (const std::bad_alloc&) {
    ThrowCException(memFullErr);
  }
  int32_t rows = std::min(height, fHeight);
  if (fDepth == 32) {
    size_t n = size_t(std::min(width, fWidth)) * 4;
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(&bytes[size_t(y) * size_t(newRowBytes)], &fBytes[size_t(y) * size_t(fRowBytes)], n);
  } else {
    int32_t keep = std::min(width, fWidth);
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* dst = &bytes[size_t(y) * size_t(newRowBytes)];
      const uint8_t* src = &fBytes[size_t(y) * size_t(fRowBytes)];
      std::memcpy(dst, src, size_t(keep / 8));
      // The last partial byte is copied bit by bit, so padding bits never become pixels: keep 13
      // copies one byte, then pixels 8 to 12.
      for (int32_t x = (keep / 8) * 8; x < keep; ++x)
        if (src[x >> 3] & (0x80 >> (x & 7))) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
  fBytes.swap(bytes);
  fWidth = width;
  fHeight = height;
  fRowBytes = newRowBytes;
  // Only the dirty part still inside is kept; pixels gained by growing are not marked.
  fDirty = fDirty.Sect(Rect32{0, 0, fHeight, fWidth});
}

void CPixelBuffer::Clear() {
  if (fBytes.empty()) return;
  std::fill(fBytes.begin(), fBytes.end(), fDepth == 1 ? 0x00 : 0xFF);
  MarkDirty(Rect32{0, 0, fHeight, fWidth});
}

uint32_t CPixelBuffer::GetPixel32(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return 0xFFFFFFFFu;
  // The top byte is forced to 0xFF, whatever drawing stored there.
  if (fDepth == 32) return Row32(y)[x] | 0xFF000000u;
  return (Row1(y)[x >> 3] & (0x80 >> (x & 7))) ? 0xFF000000u : 0xFFFFFFFFu;
}

RGBColor CPixelBuffer::GetPixelColor(int32_t x, int32_t y) { return Pixel32ToRGB(GetPixel32(x, y)); }
