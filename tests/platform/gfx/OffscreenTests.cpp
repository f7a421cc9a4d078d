// Offscreen worlds and pixel copies: modes, scaling, masks, 1-bit rows and free-standing pixel
// maps.
#include <gtest/gtest.h>

#include "platform/core/Streams.h"
#include "platform/gfx/QuickDraw.h"
#include "tests/platform/gfx/GfxTestSupport.h"

using gfxtest::World;

namespace {

const BitMap* Bits(GWorldPtr w) { return GetPortBitMapForCopyBits(w); }

// The rectangle lists top, left, bottom, right, so the empty one is 10 wide but has no height. A
// depth of 0 picks the default, read back here as 32. Only that last call makes a world, hence the
// single dispose.
TEST(Offscreen, NewGWorldChecksItsArguments) {
  GWorldPtr w = nullptr;
  Rect empty{0, 0, 0, 10};
  EXPECT_EQ(NewGWorld(&w, 32, &empty, nullptr, nullptr, 0), paramErr);
  Rect r{0, 0, 10, 10};
  EXPECT_EQ(NewGWorld(&w, 3, &r, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(NewGWorld(&w, 0, &r, nullptr, nullptr, 0), noErr);
  EXPECT_EQ(GetPixDepth(GetGWorldPixMap(w)), 32);
  DisposeGWorld(w);
}

// Column 9 lies in byte 9 / 8 = 1, under the bit 0x80 >> (9 % 8) = 0x40. The line ends where it
// starts, so the pen marks one pixel.
TEST(Offscreen, OneBitRowsHoldTheLeftmostPixelInTheHighBit) {
  World w(1, 20, 3);
  MoveTo(9, 1);
  LineTo(9, 1);
  PixMapHandle pm = GetGWorldPixMap(w.Get());
  ASSERT_TRUE(LockPixels(pm));
  const uint8_t* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm));
  // The row step is asked of the map, since rows may be padded beyond the 3 bytes that 20 pixels
  // need.
  int32_t rb = GetPixRowBytes(pm);
  EXPECT_EQ(base[rb * 1 + 1], 0x40);
  EXPECT_EQ(base[rb * 1 + 0], 0x00);
  EXPECT_EQ(base[0], 0x00);
}

TEST(Offscreen, CopyBitsModesBetweenColourWorlds) {
  World src(32, 8, 1);
  // Source: black, white, red, white ...
  RGBColor red{0xFFFF, 0, 0};
  // Only even columns are painted: 0 and 4 black, 2 and 6 red. The odd ones keep the white of a
  // new world.
  for (int x = 0; x < 8; x += 2) {
    Rect p{0, int16_t(x), 1, int16_t(x + 1)};
    if (x % 4) RGBForeColor(&red);
    else ForeColor(blackColor);
    PaintRect(&p);
  }
  // The arithmetic modes work on each channel by itself. For red over grey, srcXor keeps 0x80
  // where the source is 0xFF and inverts it to 0x7F where the source is 0, giving 0x807F7F; addMax
  // takes the larger values, giving 0xFF8080.
  struct Case {
    int16_t mode;
    uint32_t want[4];  // over a grey (0x808080) destination, for source black, white, red, white
  } cases[] = {
      {srcCopy, {0x000000, 0xFFFFFF, 0xFF0000, 0xFFFFFF}},
      {srcOr, {0x000000, 0x808080, 0x800000, 0x808080}},
      {srcXor, {0x7F7F7F, 0x808080, 0x807F7F, 0x808080}},
      {srcBic, {0xFFFFFF, 0x808080, 0x80FFFF, 0x808080}},
      {transparent, {0x000000, 0x808080, 0xFF0000, 0x808080}},
      {addMax, {0x808080, 0xFFFFFF, 0xFF8080, 0xFFFFFF}},
      {adMin, {0x000000, 0x808080, 0x800000, 0x808080}},
  };
  // Each mode gets a new grey destination, as a copy changes the pixels the next one would start
  // from.
  for (const Case& c : cases) {
    World dst(32, 8, 1);
    RGBColor grey{0x8080, 0x8080, 0x8080};
    RGBForeColor(&grey);
    Rect all{0, 0, 1, 8};
    PaintRect(&all);
    // CopyBits can tint a copy with the port's foreground colour, so the grey used for painting
    // must not stay set.
    ForeColor(blackColor);
    Rect r{0, 0, 1, 4};
    CopyBits(Bits(src.Get()), Bits(dst.Get()), &r, &r, c.mode, nullptr);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.At(x, 0), c.want[x]) << "mode " << c.mode << " x " << x;
  }
}

TEST(Offscreen, ScalingMasksAndOneBitSources) {
  World src(1, 4, 4);
  Rect dot{0, 0, 2, 2};
  PaintRect(&dot);  // top-left quarter set
  World dst(32, 20, 20);
  RGBColor blue{0, 0, 0xFFFF}, yellow{0xFFFF, 0xFFFF, 0};
  // The colours go to dst, which its constructor made the current port. Set source bits then come
  // out blue and clear ones yellow; doubling puts the set 2 by 2 square in columns and rows 0 to
  // 3.
  RGBForeColor(&blue);
  RGBBackColor(&yellow);
  Rect s{0, 0, 4, 4}, d{0, 0, 8, 8};
  CopyBits(Bits(src.Get()), Bits(dst.Get()), &s, &d, srcCopy, nullptr);
  EXPECT_EQ(dst.At(0, 0), 0x0000FFu);
  EXPECT_EQ(dst.At(3, 3), 0x0000FFu);
  EXPECT_EQ(dst.At(4, 4), 0xFFFF00u);
  EXPECT_EQ(dst.At(7, 7), 0xFFFF00u);
  EXPECT_EQ(dst.At(8, 8), 0xFFFFFFu);

  // A mask region limits the copy; srcOr leaves the source's white bits alone.
  ForeColor(blackColor);
  BackColor(whiteColor);
  Rect d2{10, 10, 18, 18};
  // The mask covers columns 10 and 11 of rows 10 to 13, the left half of the doubled dark square.
  // Pixel (12, 10) has a set source bit and stays white only because of the mask.
  CTempRegion mask(Rect{10, 10, 14, 12});
  CopyBits(Bits(src.Get()), Bits(dst.Get()), &s, &d2, srcOr, mask);
  EXPECT_EQ(dst.At(10, 10), 0u);
  EXPECT_EQ(dst.At(11, 13), 0u);
  EXPECT_EQ(dst.At(12, 10), 0xFFFFFFu) << "outside the mask";
  EXPECT_EQ(dst.At(10, 15), 0xFFFFFFu) << "a white source bit";
}

TEST(Offscreen, FreeStandingPixelMapsAreCopiedIntoThePort) {
  // A 32-bit image of 0x00RRGGBB pixels, scaled up into the port.
  std::vector<uint32_t> px = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
  // The map points straight into the vectors, so they must outlive the copies and not be resized.
  PixMapHandle pm = NewPixMap();
  (*pm)->baseAddr = reinterpret_cast<Ptr>(px.data());
  (*pm)->rowBytes = int16_t(8 | kPixMapFlag);
  (*pm)->bounds = Rect{0, 0, 2, 2};
  (*pm)->pixelSize = 32;
  World w(32, 10, 10);
  Rect s{0, 0, 2, 2}, d{0, 0, 4, 4};
  // The flag in rowBytes tells CopyBits that the cast pointer leads to a pixel map, not a plain
  // bit map.
  CopyBits(reinterpret_cast<const BitMap*>(*pm), Bits(w.Get()), &s, &d, srcCopy, nullptr);
  EXPECT_EQ(w.At(0, 0), 0x112233u);
  EXPECT_EQ(w.At(3, 0), 0x445566u);
  EXPECT_EQ(w.At(1, 3), 0x778899u);
  EXPECT_EQ(w.At(3, 3), 0xAABBCCu);

  // An 8-bit indexed image through its colour table.
  std::vector<uint8_t> idx = {0, 1, 2, 1};
  CTabHandle table = NewColorTable({RGBColor{0xFFFF, 0, 0}, RGBColor{0, 0xFFFF, 0}, RGBColor{0, 0, 0xFFFF}});
  (*pm)->baseAddr = reinterpret_cast<Ptr>(idx.data());
  (*pm)->rowBytes = int16_t(4 | kPixMapFlag);
  (*pm)->bounds = Rect{0, 0, 1, 4};
  (*pm)->pixelSize = 8;
  (*pm)->pmTable = table;
  // Row 5 lies below the 4 by 4 image already copied.
  Rect s2{0, 0, 1, 4}, d2{5, 0, 6, 4};
  CopyBits(reinterpret_cast<const BitMap*>(*pm), Bits(w.Get()), &s2, &d2, srcCopy, nullptr);
  EXPECT_EQ(w.At(0, 5), 0xFF0000u);
  EXPECT_EQ(w.At(1, 5), 0x00FF00u);
  EXPECT_EQ(w.At(2, 5), 0x0000FFu);
  DisposeCTable(table);
  DisposePixMap(pm);
}

// Pixels 0 to 2 are dark. Copied left to right in place, pixel 5 would read pixel 3 after it had
// turned dark, and the dark run would reach 8 pixels instead of 5.
TEST(Offscreen, CopyWithinOnePortOverlapping) {
  World w(32, 10, 1);
  Rect a{0, 0, 1, 3};
  PaintRect(&a);
  Rect s{0, 0, 1, 6}, d{0, 2, 1, 8};
  CopyBits(Bits(w.Get()), Bits(w.Get()), &s, &d, srcCopy, nullptr);
  EXPECT_EQ(w.Picture(0, 0, 10, 1), "#####.....\n");
}

// A 4 x 4 colour icon, 8 bits deep, two colours, its mask the left half.
std::string ColourIconBytes() {
  CMemoryStream_AC s;
  s.WriteLong(0);
  s.WriteShort(int16_t(4 | 0x8000));
  s.WriteRect(Rect{0, 0, 4, 4});
  s.WriteShort(0);
  s.WriteShort(0);
  s.WriteLong(0);
  s.WriteFixed(72 << 16);
  s.WriteFixed(72 << 16);
  s.WriteShort(0);
  s.WriteShort(8);
  s.WriteShort(1);
  s.WriteShort(8);
  s.WriteLong(0);
  s.WriteLong(0);
  s.WriteLong(0);
  for (int i = 0; i < 2; ++i) {  // mask and icon bit maps: 2 bytes a row
    s.WriteLong(0);
    s.WriteShort(2);
    s.WriteRect(Rect{0, 0, 4, 4});
  }
  s.WriteLong(0);
  for (int y = 0; y < 4; ++y) s.WriteShort(int16_t(0xC000));  // mask: left two columns
  for (int y = 0; y < 4; ++y) s.WriteShort(int16_t(0xF000));  // icon bits
  s.WriteLong(0);
  s.WriteShort(0);
  // The count is stored as the last index.
  s.WriteShort(1);  // two entries
  s.WriteShort(0);
  s.WriteRGBColor(RGBColor{0xFFFF, 0, 0});
  s.WriteShort(1);
  s.WriteRGBColor(RGBColor{0, 0xFFFF, 0});
  // Four one-byte indices make a row: even rows are red, odd rows green.
  for (int y = 0; y < 4; ++y) s.WriteLong(y % 2 ? 0x01010101 : 0x00000000);  // pixels
  return s.BytesAsString();
}

TEST(Offscreen, ColourIconsDrawWhereTheirMaskIsSet) {
  std::string bytes = ColourIconBytes();
  CIconHandle icon = NewCIconFromBytes(bytes.data(), bytes.size());
  ASSERT_NE(icon, nullptr);
  World w(32, 8, 8);
  Rect r{0, 0, 8, 8};
  PlotCIcon(&r, icon);
  EXPECT_EQ(w.At(0, 0), 0xFF0000u);
  EXPECT_EQ(w.At(3, 3), 0x00FF00u);  // row 1 of the icon, scaled twice
  EXPECT_EQ(w.At(5, 0), 0xFFFFFFu) << "outside the mask";
  DisposeCIcon(icon);
  // Cut short, or claiming more rows than it holds, it is refused.
  EXPECT_EQ(NewCIconFromBytes(bytes.data(), bytes.size() - 5), nullptr);
  std::string tall = bytes;
  // Byte 10 follows the base address (4), row bytes (2), top (2) and left (2), so it is the high
  // byte of bottom.
  tall[10] = 0x7F;  // bounds bottom 0x7F04
  EXPECT_EQ(NewCIconFromBytes(tall.data(), tall.size()), nullptr);
}

}  // namespace
