/*
 * Creates and frees off-screen ports and copies pixels between images, scaling, masking and
 * clipping on the way. CopyBits and CopyMask both end in DoCopy, which wraps each side in an
 * Image, records the copy into open pictures, works out the clip and then writes row by row. Image
 * reads several depths, but only 1-bit and 32-bit destinations are written, the two depths
 * NewGWorld makes. OffscreenGWorld keeps a world as the current port from its constructor until
 * its destructor puts the former port back.
 */
#include "platform/gfx/Offscreen.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/DrawingInternal.h"
#include "platform/gfx/PictureRecorder.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Raster.h"

using namespace gfxraster;

// Makes a port with its own pixels. Depth 1 stays 1 bit, the other accepted depths become 32, and
// the colour table, device and flags are ignored. The result pointer stays null unless the call
// succeeds.
QDErr NewGWorld(GWorldPtr* offscreen, int16_t depth, const Rect* bounds, CTabHandle, GDHandle, GWorldFlags) {
  *offscreen = nullptr;
  if (bounds == nullptr || bounds->IsEmpty()) return paramErr;
  int d;
  switch (depth) {
    case 1: d = 1; break;
    case 0: case 2: case 4: case 8: case 16: case 24: case 32: d = 32; break;
    default: return paramErr;
  }
  int64_t bytes = int64_t(bounds->Width()) * bounds->Height() * (d == 1 ? 1 : 32) / 8;
  if (bytes > (int64_t(1) << 31)) return memFullErr;
  try {
    auto* port = new CGrafPort();
    port->AttachPixels(d, *bounds);
    *offscreen = port;
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

void DisposeGWorld(GWorldPtr world) {
  if (world == nullptr) return;
  GrafPtr cur;
  GetPort(&cur);
  // The current port must not go on pointing at the world deleted next.
  if (cur == world) SetPort(nullptr);
  delete world;
}

void GetGWorld(CGrafPtr* port, GDHandle* device) {
  GetPort(port);
  if (device) *device = nullptr;
}

void SetGWorld(CGrafPtr port, GDHandle) { SetPort(port); }

PixMapHandle GetGWorldPixMap(GWorldPtr world) { return world ? world->portPixMap : nullptr; }

bool LockPixels(PixMapHandle pm) {
  // For a map with a buffer, baseAddr is only a copy of the buffer's address, so it is fetched
  // again here and in GetPixBaseAddr.
  if (pm && *pm && (*pm)->buffer) (*pm)->baseAddr = reinterpret_cast<Ptr>((*pm)->buffer->Data());
  return true;
}

void UnlockPixels(PixMapHandle) {}

Ptr GetPixBaseAddr(PixMapHandle pm) {
  if (pm == nullptr || *pm == nullptr) return nullptr;
  if ((*pm)->buffer) (*pm)->baseAddr = reinterpret_cast<Ptr>((*pm)->buffer->Data());
  return (*pm)->baseAddr;
}

int32_t GetPixRowBytes(PixMapHandle pm) {
  if (pm == nullptr || *pm == nullptr) return 0;
  if ((*pm)->buffer) return (*pm)->buffer->RowBytes();
  return (*pm)->rowBytes & 0x3FFF;
}

int16_t GetPixDepth(PixMapHandle pm) {
  if (pm == nullptr || *pm == nullptr) return 0;
  if ((*pm)->buffer) return int16_t((*pm)->buffer->Depth());
  return (*pm)->pixelSize;
}

PixMapHandle NewPixMap() {
  // A handle is a pointer to a pointer, hence two allocations, both freed by DisposePixMap. The
  // flag set in rowBytes makes Image read the record as a pixel map.
  auto** h = new PixMap*;
  *h = new PixMap();
  (*h)->rowBytes = kPixMapFlag;
  return h;
}

void DisposePixMap(PixMapHandle pm) {
  if (pm == nullptr) return;
  delete *pm;
  delete pm;
}

CTabHandle NewColorTable(const std::vector<RGBColor>& colors) {
  auto** h = new ColorTable*;
  *h = new ColorTable();
  for (size_t i = 0; i < colors.size(); ++i) (*h)->ctTable.push_back(ColorSpec{int16_t(i), colors[i]});
  return h;
}

void DisposeCTable(CTabHandle table) {
  if (table == nullptr) return;
  delete *table;
  delete table;
}

namespace {

// A source or destination image described by a bit map or pixel map.
struct Image {
  int depth = 1;
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  Rect32 bounds;  // local coordinates of the pixels
  const ColorTable* ctab = nullptr;
  CPixelBuffer* buffer = nullptr;

  explicit Image(const BitMap* bm) {
    // The flag in rowBytes is what tells a PixMap passed as a BitMap from a plain one, so it is
    // tested before the cast.
    if (bm->rowBytes & kPixMapFlag) {
      const auto* pm = reinterpret_cast<const PixMap*>(bm);
      bounds = Rect32::From(pm->bounds);
      if (pm->buffer) {
        buffer = pm->buffer;
        depth = buffer->Depth();
        base = buffer->Data();
        rowBytes = buffer->RowBytes();
        // The buffer's size wins over the stored bounds, so that Inside tests against the pixels
        // that exist.
        bounds.right = bounds.left + buffer->Width();
        bounds.bottom = bounds.top + buffer->Height();
      } else {
        depth = pm->pixelSize;
        base = reinterpret_cast<uint8_t*>(pm->baseAddr);
        rowBytes = pm->rowBytes & 0x3FFF;
        ctab = pm->pmTable ? *pm->pmTable : nullptr;
      }
    } else {
      depth = 1;
      base = reinterpret_cast<uint8_t*>(bm->baseAddr);
      rowBytes = bm->rowBytes & 0x3FFF;
      bounds = Rect32::From(bm->bounds);
    }
  }

  bool Inside(int32_t x, int32_t y) const {
    return base != nullptr && x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
  }
  // A pixel outside the image reads as 0, and Color gives white there, so both treat the
  // surroundings as blank.
  bool Bit(int32_t x, int32_t y) const {
    if (!Inside(x, y)) return false;
    if (depth == 1) {
      const uint8_t* row = base + size_t(y - bounds.top) * size_t(rowBytes);
      int32_t px = x - bounds.left;
      return (row[px >> 3] >> (7 - (px & 7))) & 1;
    }
    return Pixel32ToBit(Color(x, y));
  }
  uint32_t Color(int32_t x, int32_t y) const {
    if (!Inside(x, y)) return 0xFFFFFFFFu;
    const uint8_t* row = base + size_t(y - bounds.top) * size_t(rowBytes);
    int32_t px = x - bounds.left;
    switch (depth) {
      case 1: return ((row[px >> 3] >> (7 - (px & 7))) & 1) ? 0xFF000000u : 0xFFFFFFFFu;
      case 2: case 4: case 8: {
        int32_t perByte = 8 / depth;
        // The leftmost pixel sits in the top bits. At depth 2, px 5 lies in byte 1 and is shifted
        // down by (3 - 1) * 2 = 4, then masked with 3.
        uint32_t v = (row[px / perByte] >> ((perByte - 1 - px % perByte) * depth)) & ((1u << depth) - 1);
        if (ctab) {
          for (const ColorSpec& cs : ctab->ctTable)
            if (uint32_t(uint16_t(cs.value)) == v) return RGBToPixel32(cs.rgb);
          if (v < ctab->ctTable.size()) return RGBToPixel32(ctab->ctTable[v].rgb);
          return 0xFF000000u;
        }
        uint32_t max = (1u << depth) - 1;
        // At depth 2 the values 0 to 3 give 255, 170, 85 and 0.
        uint32_t g = 255 - v * 255 / max;  // 0 is white, the top value black
        return 0xFF000000u | (g << 16) | (g << 8) | g;
      }
      case 16: {
        // High byte first, five bits a component; a component of 16 becomes 16 * 255 / 31 = 131.
        uint16_t v = uint16_t(row[px * 2] << 8 | row[px * 2 + 1]);
        uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return 0xFF000000u | ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (b * 255 / 31);
      }
      default: {
        uint32_t v;
        std::memcpy(&v, row + size_t(px) * 4, 4);
        return v | 0xFF000000u;
      }
    }
  }
};

// Copies the pixels out, so the record does not depend on the source afterwards. A 1-bit source
// stays 1 bit, each row packed into whole bytes (10 pixels take 2); other depths become 32-bit
// colours.
CPictureBits CaptureBits(const Image& src, const Rect32& srcRect) {
  CPictureBits bits;
  bits.srcRect = srcRect.ToRect();
  bits.width = int16_t(srcRect.Width());
  bits.height = int16_t(srcRect.Height());
  if (src.depth == 1) {
    bits.depth = 1;
    int32_t rb = (bits.width + 7) / 8;
    bits.bits.assign(size_t(rb) * size_t(bits.height), 0);
    for (int32_t y = 0; y < bits.height; ++y)
      for (int32_t x = 0; x < bits.width; ++x)
        if (src.Bit(srcRect.left + x, srcRect.top + y)) bits.bits[size_t(y) * size_t(rb) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
  } else {
    bits.depth = 32;
    bits.pixels.resize(size_t(bits.width) * size_t(bits.height));
    for (int32_t y = 0; y < bits.height; ++y)
      for (int32_t x = 0; x < bits.width; ++x)
        bits.pixels[size_t(y) * size_t(bits.width) + size_t(x)] = src.Color(srcRect.left + x, srcRect.top + y);
  }
  return bits;
}

// Copies with a per-pixel predicate for masks. mode < 0 means CopyMask's plain copy.
void DoCopy(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRectIn, const Rect* dstRectIn, int16_t mode,
            RgnHandle maskRgn, const Image* maskImage, const Rect* maskRect) {
  if (srcBits == nullptr || dstBits == nullptr || srcRectIn == nullptr || dstRectIn == nullptr) return;
  Rect32 srcRect = Rect32::From(*srcRectIn), dstRect = Rect32::From(*dstRectIn);
  if (srcRect.IsEmpty() || dstRect.IsEmpty()) return;
  // CopyMask passes -1, which is still negative after the dither bit is cleared, so the tests for
  // mode < 0 below hold.
  mode = int16_t(mode & ~ditherCopy);
  // Pattern modes act as the source modes 8 below them, so patCopy becomes srcCopy.
  if (mode >= patCopy && mode <= notPatBic) mode = int16_t(mode - 8);
  CGrafPort& port = *GetQDGlobalsThePort();
  Image src(srcBits), dst(dstBits);
  // The port is recognised by its bit map or by its buffer, so another pixel map over the same
  // buffer also gets the port's clip and recording.
  bool intoPort = dstBits == GetPortBitMapForCopyBits(&port) || (dst.buffer != nullptr && dst.buffer == port.Pixels());

  // Recorded before the clip is worked out, so a picture holds the full copy even where nothing
  // shows. Copies through a mask image have a negative mode and are not recorded here.
  if (intoPort && port.picSave && mode >= 0) {
    CPictureBits bits = CaptureBits(src, srcRect);
    bits.dstRect = dstRect.ToRect();
    bits.mode = mode;
    if (maskRgn) {
      bits.hasMask = true;
      bits.mask = *maskRgn;
    }
    for (CPictureRecorder* r = port.picSave; r != nullptr; r = r->Outer()) r->Bits(port, bits);
  }
  if (dst.base == nullptr || (dst.depth != 1 && dst.depth != 32)) return;

  // The destination's writable area in its pixel coordinates.
  CClip clip;
  MacRegion clipRgn;
  Rect32 dstPixels{0, 0, dst.bounds.Height(), dst.bounds.Width()};
  // From local to pixel coordinates: with bounds.left 100, dx is -100 and local column 130 is
  // pixel column 30.
  int32_t dx = -dst.bounds.left, dy = -dst.bounds.top;
  if (intoPort) {
    clip = port.EffectiveClip();
    // Copied, because the mask region is intersected into it. clip.rgn may point at clipRgn below,
    // so clipRgn must live until the rows are done.
    if (clip.rgn) clipRgn = *clip.rgn;
    else clipRgn.SetRect(clip.rect);
  } else {
    clipRgn.SetRect(dstPixels);
  }
  if (maskRgn) {
    MacRegion m = *maskRgn;
    m.Offset(dx, dy);
    clipRgn.SectWith(m);
  }
  clip.rect = clipRgn.Bounds();
  clip.rgn = clipRgn.IsRect() || clipRgn.IsEmpty() ? nullptr : &clipRgn;
  Rect32 target = dstRect.Offset(dx, dy);
  if (clip.IsEmpty() || target.Sect(clip.rect).IsEmpty()) return;

  // A copy within one image reads a snapshot of the source.
  std::vector<uint8_t> snapshot;
  Image source = src;
  // Overlapping areas would otherwise read pixels that this copy has already written, as when an
  // image is shifted down by a row.
  if (src.base == dst.base && src.base != nullptr) {
    snapshot.assign(src.base, src.base + size_t(src.rowBytes) * size_t(src.bounds.Height()));
    source.base = snapshot.data();
  }

  CInk ink;
  gfxinternal::SetInkColours(port, ink);
  int32_t sw = srcRect.Width(), sh = srcRect.Height(), dw = dstRect.Width(), dh = dstRect.Height();
  bool scaled = sw != dw || sh != dh;
  auto srcX = [&](int32_t px) {
    int32_t u = px - target.left;
    // Samples at the destination pixel's centre. From width 2 to 4, u 0 to 3 gives (2u + 1) * 2 /
    // 8 = 0, 0, 1, 1; from 4 to 2 the columns are 1 and 3.
    return srcRect.left + (scaled ? int32_t((int64_t(2 * u + 1) * sw) / (2 * int64_t(dw))) : u);
  };
  auto srcY = [&](int32_t py) {
    int32_t v = py - target.top;
    return srcRect.top + (scaled ? int32_t((int64_t(2 * v + 1) * sh) / (2 * int64_t(dh))) : v);
  };
  bool colourise = (ink.fg & 0xFFFFFF) != 0 || (ink.bg & 0xFFFFFF) != 0xFFFFFF;
  bool fast32 = dst.depth == 32 && source.depth == 32 && !scaled && maskImage == nullptr && !colourise &&
                (mode == srcCopy || mode == srcOr || mode < 0);

  ForEachClippedRow(clip, target, [&](int32_t y, int32_t x1, int32_t x2) {
    int32_t sy = srcY(y);
    uint8_t* drow = dst.base + size_t(y) * size_t(dst.rowBytes);
    // Both ends of the run must lie inside the source, as the fast path reads without checking
    // each pixel; otherwise the loop below gives white for those outside.
    if (fast32 && source.Inside(srcX(x1), sy) && source.Inside(srcX(x2 - 1), sy)) {
      auto* d32 = reinterpret_cast<uint32_t*>(drow);
      const auto* s32 = reinterpret_cast<const uint32_t*>(source.base + size_t(sy - source.bounds.top) * size_t(source.rowBytes)) +
                        (srcX(x1) - source.bounds.left);
      if (mode == srcOr) {
        // With black on white, Or is a bitwise and of the colours: a white source pixel keeps the
        // destination and a black one blackens it.
        for (int32_t x = x1; x < x2; ++x) d32[x] = (d32[x] & s32[x - x1]) | 0xFF000000u;
      } else {
        for (int32_t x = x1; x < x2; ++x) d32[x] = s32[x - x1] | 0xFF000000u;
      }
      return;
    }
    for (int32_t x = x1; x < x2; ++x) {
      int32_t sx = srcX(x);
      if (maskImage) {
        // The mask is looked up from the source pixel, not the destination: column 3 of srcRect
        // tests column 3 of maskRect. The mask therefore scales with the source, and the size of
        // maskRect is not used.
        int32_t mx = maskRect->left + (sx - srcRect.left), my = maskRect->top + (sy - srcRect.top);
        if (!maskImage->Bit(mx, my)) continue;
      }
      int16_t m = mode < 0 ? int16_t(srcCopy) : mode;
      if (dst.depth == 32) {
        auto* d32 = reinterpret_cast<uint32_t*>(drow);
        if (source.depth == 1) d32[x] = ApplyModeBit(m, source.Bit(sx, sy), d32[x], ink);
        else d32[x] = ApplyModeColor(m, source.Color(sx, sy), d32[x], ink);
      } else {
        bool s = source.Bit(sx, sy);
        bool d = (drow[x >> 3] >> (7 - (x & 7))) & 1;
        bool r = ApplyModeBit1(m, s, d, ink);
        if (r) drow[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else drow[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
      }
    }
  });
  // Rows are drawn only where the target meets the clip, so no more than that is marked.
  if (dst.buffer) dst.buffer->MarkDirty(target.Sect(clip.rect));
}

}  // namespace

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, int16_t mode,
              RgnHandle maskRgn) {
  DoCopy(srcBits, dstBits, srcRect, dstRect, mode, maskRgn, nullptr, nullptr);
}

void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect) {
  if (maskBits == nullptr || maskRect == nullptr) {
    DoCopy(srcBits, dstBits, srcRect, dstRect, srcCopy, nullptr, nullptr, nullptr);
    return;
  }
  Image mask(maskBits);
  DoCopy(srcBits, dstBits, srcRect, dstRect, -1, nullptr, &mask, maskRect);
}

OffscreenGWorld::OffscreenGWorld(int16_t depth, const Rect& bounds) {
  // Saved before the new world becomes current. If NewGWorld fails, the throw comes before the
  // port is changed, so there is nothing to restore.
  GetGWorld(&fSaved, nullptr);
  QDErr err = NewGWorld(&fWorld, depth, &bounds, nullptr, nullptr, 0);
  if (err != noErr) ThrowCException(err);
  SetGWorld(fWorld, nullptr);
}

OffscreenGWorld::~OffscreenGWorld() {
  // The saved port comes back first; DisposeGWorld would otherwise find its world current and set
  // the port to null.
  SetGWorld(fSaved, nullptr);
  DisposeGWorld(fWorld);
}

void OffscreenGWorld::Erase() {
  CPortSaver saver(fWorld);
  Rect r = fWorld->portRect;
  CPictureRecorder* rec = fWorld->picSave;
  // The recorder is taken off for the call, so the erase is not added to an open picture.
  fWorld->picSave = nullptr;
  EraseRect(&r);
  fWorld->picSave = rec;
}

PicHandle OffscreenGWorld::MakePicture(RgnHandle area, int16_t mode, Fixed hRes, Fixed vRes) {
  CPortSaver saver(fWorld);
  Rect frame = area->BBox();
  OpenCPicParams params;
  params.srcRect = frame;
  params.hRes = hRes;
  params.vRes = vRes;
  PicHandle pic = OpenCPicture(&params);
  // Read after OpenCPicture, which installs the recorder. The bits go straight to it, so nothing
  // is drawn back into the world.
  CPictureRecorder* rec = fWorld->picSave;
  Image src(GetPortBitMapForCopyBits(fWorld));
  CPictureBits bits = CaptureBits(src, Rect32::From(frame));
  bits.dstRect = frame;
  bits.mode = mode;
  // The capture covers the whole bounding box, so any other shape must go along as a mask.
  if (!area->IsRect()) {
    bits.hasMask = true;
    bits.mask = *area;
  }
  rec->Bits(*fWorld, bits);
  ClosePicture();
  return pic;
}

PicHandle OffscreenGWorld::MakePicture(const Rect& area, int16_t mode, Fixed hRes, Fixed vRes) {
  CTempRegion rgn(area);
  return MakePicture(rgn, mode, hRes, vRes);
}
