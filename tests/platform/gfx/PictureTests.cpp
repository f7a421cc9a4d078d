// Pictures: recorded, stored, read back and replayed to the same pixels; scaling; comments;
// damaged bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/BoxFont.h"
#include "platform/gfx/FontBackend.h"
#include "platform/gfx/QuickDraw.h"
#include "tests/platform/gfx/GfxTestSupport.h"

using gfxtest::World;

namespace {

// A scene that uses every kind of record and state: modes, patterns, colours, clip, text, pixel
// copies, regions and a change of origin in the middle.
void DrawScene() {
  Rect r{4, 4, 40, 60};
  RGBColor teal{0, 0x8000, 0x8000}, orange{0xFFFF, 0x8000, 0};
  RGBForeColor(&teal);
  PaintOval(&r);
  PenSize(2, 3);
  PenPat(&qd.gray);
  PenMode(patXor);
  FrameRoundRect(&r, 12, 8);
  PenNormal();
  RGBForeColor(&orange);
  RGBBackColor(&teal);
  Rect r2{30, 30, 70, 90};
  FillRect(&r2, &qd.ltGray);
  ForeColor(blackColor);
  BackColor(whiteColor);
  MoveTo(0, 79);
  LineTo(95, 50);
  TextFace(bold | underline);
  MoveTo(10, 60);
  DrawString("Picture");
  CTempRegion rgn;
  OpenRgn();
  Rect a{50, 50, 75, 75}, b{60, 60, 80, 95};
  FrameOval(&a);
  FrameRect(&b);
  CloseRgn(rgn);
  InvertRgn(rgn);
  // A pixel copy from a small image.
  uint32_t px[4 * 4];
  for (int i = 0; i < 16; ++i) px[i] = (i % 3 == 0) ? 0x00FF0000u : 0x000000FFu;
  PixMap pm;
  pm.baseAddr = reinterpret_cast<Ptr>(px);
  pm.rowBytes = int16_t(16 | kPixMapFlag);
  pm.bounds = Rect{0, 0, 4, 4};
  pm.pixelSize = 32;
  Rect src{0, 0, 4, 4}, dst{2, 70, 10, 78};
  CopyBits(reinterpret_cast<const BitMap*>(&pm), GetPortBitMapForCopyBits(GetQDGlobalsThePort()), &src, &dst,
           srcCopy, nullptr);
  // The origin moves, as views moving their focus do; a clip in the new coordinates.
  SetOrigin(-10, -5);
  Rect clip{0, 0, 30, 30};
  ClipRect(&clip);
  PenPat(&qd.dkGray);
  Rect r3{10, 10, 60, 60};
  PaintRect(&r3);
  PolyHandle poly = OpenPoly();
  MoveTo(20, 0);
  LineTo(29, 25);
  LineTo(0, 20);
  LineTo(20, 0);
  ClosePoly();
  PenNormal();
  ErasePoly(poly);
  KillPoly(poly);
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFontBackend(&fBox); }
  void TearDown() override { SetFontBackend(nullptr); }
  CBoxFontBackend fBox;
};

TEST_F(PictureTest, RecordedStoredAndReplayedGivesTheSamePixels) {
  std::vector<uint32_t> direct, recorded;
  Handle stored;
  Rect frame{0, 0, 100, 100};
  {
    World w(32, 100, 100);
    DrawScene();
    direct = w.Snapshot();
  }
  {
    World w(32, 100, 100);
    PicHandle pic = OpenPicture(&frame);
    DrawScene();
    ClosePicture();
    recorded = w.Snapshot();
    // Stored the way documents keep it: through a big-endian stream as a memory block.
    CMemoryStream_AC s;
    s.WriteHandle(pic);
    s.SetPosition(0);
    stored = s.ReadHandle();
    KillPicture(pic);
  }
  EXPECT_EQ(recorded, direct) << "recording does not change what is drawn";
  EXPECT_EQ(GetPictureFrame(stored), frame);
  {
    World w(32, 100, 100);
    DrawPicture(stored, &frame);
    EXPECT_EQ(w.Snapshot(), direct);
    // The port's own state is left as it was.
    PenState ps;
    GetPenState(&ps);
    EXPECT_EQ(ps.pnMode, patCopy);
    EXPECT_EQ(GetQDGlobalsThePort()->txFace, 0);
  }
  {
    // Replayed somewhere else, the same pixels moved.
    World w(32, 130, 120);
    Rect moved{20, 30, 120, 130};
    DrawPicture(stored, &moved);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(w.At(x + 30, y + 20), direct[size_t(y * 100 + x)]) << x << "," << y;
  }
  DisposeHandle(stored);
}

TEST_F(PictureTest, ReplayScalesToTheDestination) {
  World w(32, 40, 40);
  Rect frame{0, 0, 10, 10};
  PicHandle pic = OpenPicture(&frame);
  Rect r{2, 2, 6, 6};
  PaintRect(&r);
  ClosePicture();
  Rect clear{0, 0, 40, 40};
  EraseRect(&clear);
  Rect big{0, 0, 20, 20};
  DrawPicture(pic, &big);
  EXPECT_EQ(w.Count(0), 64);
  EXPECT_TRUE(w.Dark(4, 4) && w.Dark(11, 11));
  EXPECT_FALSE(w.Dark(12, 12));
  KillPicture(pic);
}

TEST_F(PictureTest, CommentsAreKeptAndPassedOn) {
  World w(32, 20, 20);
  Rect frame{0, 0, 20, 20};
  PicHandle pic = OpenPicture(&frame);
  Handle data = NewHandleFromBytes("\0\0\x01\x0e\x01\0", 6);
  PicComment(150, 6, data);
  PicComment(151, 0, nullptr);
  ClosePicture();
  auto comments = GetPictureComments(pic);
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(comments[0].first, 150);
  EXPECT_EQ(comments[0].second, std::string("\0\0\x01\x0e\x01\0", 6));
  EXPECT_EQ(comments[1].first, 151);

  std::vector<int16_t> seen;
  SetPictureCommentHandler([&](int16_t kind, const std::string&) { seen.push_back(kind); });
  // Replayed into a port that records too: the comments reach the handler and the new picture.
  PicHandle copy = OpenPicture(&frame);
  DrawPicture(pic, &frame);
  ClosePicture();
  SetPictureCommentHandler(nullptr);
  EXPECT_EQ(seen, (std::vector<int16_t>{150, 151}));
  EXPECT_EQ(GetPictureComments(copy).size(), 2u);
  KillPicture(copy);
  KillPicture(pic);
  DisposeHandle(data);
}

TEST_F(PictureTest, NestedPicturesBothRecord) {
  World w(32, 20, 20);
  Rect frame{0, 0, 20, 20};
  PicHandle outer = OpenPicture(&frame);
  PicHandle inner = OpenPicture(&frame);
  Rect r{1, 1, 5, 5};
  PaintRect(&r);
  ClosePicture();
  Rect r2{10, 10, 15, 15};
  PaintRect(&r2);
  ClosePicture();
  World a(32, 20, 20);
  DrawPicture(inner, &frame);
  EXPECT_EQ(a.Count(0), 16);
  World b(32, 20, 20);
  DrawPicture(outer, &frame);
  EXPECT_EQ(b.Count(0), 41);
  KillPicture(inner);
  KillPicture(outer);
}

TEST_F(PictureTest, DamagedPicturesAreRefused) {
  World w(32, 20, 20);
  Rect frame{0, 0, 20, 20};
  PicHandle pic = OpenPicture(&frame);
  Rect r{1, 1, 5, 5};
  PaintRect(&r);
  ClosePicture();
  std::string bytes = HandleToString(pic);

  auto draw = [&](const std::string& b) {
    Handle h = StringToHandle(b);
    try {
      DrawPicture(h, &frame);
    } catch (...) {
      DisposeHandle(h);
      throw;
    }
    DisposeHandle(h);
  };
  EXPECT_NO_THROW(draw(bytes));
  EXPECT_THROW(draw(bytes.substr(0, bytes.size() - 9)), CException_AC);  // cut inside a record
  EXPECT_THROW(draw("not a picture at all, just some text"), CException_AC);

  // A bits record claiming a huge image in a few bytes is refused before anything is allocated.
  CMemoryStream_AC s;
  s.WriteBytes(bytes.data(), 32);
  s.WriteUnsignedShort(0x0040);
  s.WriteUnsignedLong(26);
  s.WriteRect(Rect{0, 0, 30000, 30000});
  s.WriteRect(Rect{0, 0, 20, 20});
  s.WriteShort(0);
  s.WriteByte(0);
  s.WriteShort(32);
  s.WriteShort(30000);
  s.WriteShort(30000);
  EXPECT_THROW(draw(s.BytesAsString()), CException_AC);

  // A record of a later version is skipped.
  std::string later = bytes.substr(0, 32);
  CMemoryStream_AC unknown;
  unknown.WriteUnsignedShort(0x7777);
  unknown.WriteUnsignedLong(3);
  unknown.WriteBytes("xyz", 3);
  later += unknown.BytesAsString() + bytes.substr(32);
  World x(32, 20, 20);
  EXPECT_NO_THROW(draw(later));
  EXPECT_EQ(x.Count(0), 16);
  KillPicture(pic);
}

TEST_F(PictureTest, OffscreenWorldPicturesItsPixelsWithinARegion) {
  Rect bounds{0, 0, 30, 30};
  PicHandle pic;
  {
    OffscreenGWorld world(32, bounds);
    world.Erase();
    Rect all{0, 0, 30, 30};
    PaintRect(&all);
    CTempRegion area(Rect{0, 0, 20, 20});
    CTempRegion cut(Rect{10, 10, 20, 20});
    DiffRgn(area, cut, area);
    pic = world.MakePicture(area, srcOr);
  }
  EXPECT_EQ(GetPictureFrame(pic), (Rect{0, 0, 20, 20}));
  World w(32, 30, 30);
  Rect frame{0, 0, 20, 20};
  DrawPicture(pic, &frame);
  EXPECT_EQ(w.Count(0), 300);
  EXPECT_FALSE(w.Dark(15, 15));
  KillPicture(pic);
}

}  // namespace
