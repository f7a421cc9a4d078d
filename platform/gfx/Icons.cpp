/*
 * Turns stored icon bytes into a CIcon that owns its pixels, and draws icons by copying bits into
 * the current port. NewCIconFromBytes must read the fields in stored order, since each read moves
 * the stream on, and it checks the sizes before reading the data that depends on them. PlotCIcon
 * then picks the colour or the 1-bit image to suit the port and copies it through the mask.
 */
#include "platform/gfx/Icons.h"

#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Ports.h"

namespace {

Rect ReadBitMapRecord(CStream_AC& s, int16_t* rowBytes) {
  s.ReadLong();  // base address (meaningless when stored)
  *rowBytes = int16_t(s.ReadShort() & 0x3FFF);
  return s.ReadRect();
}

}  // namespace

CIconHandle NewCIconFromBytes(const void* bytes, size_t size) {
  // 50 + 14 + 14 + 4 bytes: the fixed records that come before the mask bits.
  if (bytes == nullptr || size < 82) return nullptr;
  try {
    CMemoryStream_AC s(std::string(static_cast<const char*>(bytes), size));
    auto icon = std::make_unique<CIcon>();
    PixMap& pm = icon->pixMap;
    int16_t pmRowBytes;
    pm.bounds = ReadBitMapRecord(s, &pmRowBytes);
    pm.pmVersion = s.ReadShort();
    pm.packType = s.ReadShort();
    pm.packSize = s.ReadLong();
    pm.hRes = s.ReadFixed();
    pm.vRes = s.ReadFixed();
    pm.pixelType = s.ReadShort();
    pm.pixelSize = s.ReadShort();
    pm.cmpCount = s.ReadShort();
    pm.cmpSize = s.ReadShort();
    pm.planeBytes = s.ReadLong();
    s.ReadLong();  // colour table handle
    s.ReadLong();  // reserved
    int16_t maskRowBytes, iconRowBytes;
    Rect maskBounds = ReadBitMapRecord(s, &maskRowBytes);
    Rect iconBounds = ReadBitMapRecord(s, &iconRowBytes);
    s.ReadLong();  // data handle
    int32_t h = pm.bounds.Height(), w = pm.bounds.Width();
    int depth = pm.pixelSize;
    // Each row must be long enough for the width: 20 pixels at 8 bits need at least 20 bytes. The
    // 1-bit icon may be left out, with row bytes of 0.
    if (h <= 0 || w <= 0 || h > 1024 || w > 1024 || (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32) ||
        int64_t(pmRowBytes) * 8 < int64_t(w) * depth || maskRowBytes * 8 < w || maskBounds.Height() != h ||
        (iconRowBytes != 0 && (iconRowBytes * 8 < w || iconBounds.Height() != h)))
      return nullptr;
    auto take = [&](std::vector<uint8_t>& v, int64_t n) {
      // Tested before the resize, so a wrong size cannot cause a large allocation; the exception
      // ends in the null result below.
      if (n < 0 || n > s.GetRemaining()) ThrowCException(badFileFormat);
      v.resize(size_t(n));
      if (n) s.ReadBytes(v.data(), n);
    };
    take(icon->mask, int64_t(maskRowBytes) * h);
    take(icon->bits, int64_t(iconRowBytes) * h);
    s.ReadLong();  // seed
    s.ReadShort();  // flags
    // The count is stored less one: 255 means 256 entries of 8 bytes each, and -1 means none.
    int32_t entries = s.ReadShort() + 1;
    if (entries < 0 || int64_t(entries) * 8 > s.GetRemaining()) return nullptr;
    for (int32_t i = 0; i < entries; ++i) {
      ColorSpec cs;
      cs.value = s.ReadShort();
      cs.rgb = s.ReadRGBColor();
      icon->table.ctTable.push_back(cs);
    }
    take(icon->pixels, int64_t(pmRowBytes) * h);
    // The base addresses are taken once the vectors are filled, as a later resize could move their
    // storage.
    pm.baseAddr = reinterpret_cast<Ptr>(icon->pixels.data());
    pm.rowBytes = int16_t(pmRowBytes | kPixMapFlag);
    pm.pmTable = &icon->tablePtr;
    icon->maskBits.baseAddr = reinterpret_cast<Ptr>(icon->mask.data());
    icon->maskBits.rowBytes = maskRowBytes;
    icon->maskBits.bounds = pm.bounds;
    icon->iconBits.baseAddr = reinterpret_cast<Ptr>(icon->bits.data());
    icon->iconBits.rowBytes = iconRowBytes;
    icon->iconBits.bounds = pm.bounds;
    // From here the caller owns the icon; until now an early return freed it.
    return icon.release();
  } catch (const CException_AC&) {
    return nullptr;
  }
}

void DisposeCIcon(CIconHandle icon) { delete icon; }

void PlotCIcon(const Rect* r, CIconHandle icon) {
  if (r == nullptr || icon == nullptr) return;
  CGrafPtr port = GetQDGlobalsThePort();
  // A 1-bit port takes the 1-bit image unless the icon has none.
  bool colour = port->pixMap.pixelSize != 1 || icon->bits.empty();
  const BitMap* src = colour ? reinterpret_cast<const BitMap*>(&icon->pixMap) : &icon->iconBits;
  CopyMask(src, &icon->maskBits, GetPortBitMapForCopyBits(port), &icon->pixMap.bounds, &icon->pixMap.bounds, r);
}

void PlotIcon(const Rect* r, Handle iconData) {
  if (r == nullptr || iconData == nullptr || GetHandleSize(iconData) < 128) return;
  BitMap bm;
  bm.baseAddr = *iconData;
  bm.rowBytes = 4;
  bm.bounds = Rect{0, 0, 32, 32};
  CopyBits(&bm, GetPortBitMapForCopyBits(GetQDGlobalsThePort()), &bm.bounds, r, srcCopy, nullptr);
}
