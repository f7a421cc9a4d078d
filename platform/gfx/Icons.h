// Icons: the black-and-white 'ICON' (32 x 32 bits, 128 bytes) and the colour icon ('cicn') in
// its stored layout, drawn into the current port scaled to a rectangle.
//
// Colour icon layout (big-endian): a pixel map record (50 bytes: base address, row bytes with
// the 0x8000 flag, bounds, version, pack type, pack size, resolutions, pixel type, pixel size,
// component count and size, plane bytes, colour table, reserved), the mask's bit map record
// (14 bytes: base address, row bytes, bounds), the icon's bit map record (14 bytes), a 4-byte
// data handle, then the mask bits, the icon bits, the colour table (seed, flags, entry count - 1,
// then value and RGB for each entry) and the pixels.
#pragma once

#include <memory>
#include <vector>

#include "platform/gfx/QDTypes.h"

struct CIcon {
  PixMap pixMap;             // points into pixels; pmTable points at table
  BitMap maskBits;           // points into mask
  BitMap iconBits;           // the 1-bit icon for 1-bit ports
  std::vector<uint8_t> pixels, mask, bits;
  ColorTable table;
  ColorTable* tablePtr = &table;
};
using CIconHandle = CIcon*;

// Reads a colour icon from its stored bytes; null when the bytes are not one (sizes and counts
// are checked against the bytes before anything is allocated).
CIconHandle NewCIconFromBytes(const void* bytes, size_t size);
void DisposeCIcon(CIconHandle icon);
// Draws the icon's pixels where its mask is set, scaled into r.
void PlotCIcon(const Rect* r, CIconHandle icon);
// Draws a 128-byte 'ICON' (32 x 32 bits) into r with srcCopy (scaled).
void PlotIcon(const Rect* r, Handle iconData);
