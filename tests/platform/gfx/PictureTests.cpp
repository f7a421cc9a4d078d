// Pictures: recorded, stored, read back and replayed to the same pixels; scaling; comments;
// damaged bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/BoxFont.h"
#include "platform/gfx/FineLines.h"
#include "platform/gfx/FontBackend.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Raster.h"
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

// Draws a picture given as bytes.
void DrawPictureBytes(const std::string& bytes, const Rect& dst) {
  CHandleOwner picture(StringToHandle(bytes));
  DrawPicture(picture.Get(), &dst);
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

// The records of a picture in order: lines as "L v,h-v,h", fine-line comments as "B" and
// "E" with their points.
class CLineRecords : public MPictureVisitor {
 public:
  void DrawLine(const CPictureState&, Point a, Point b) override {
    records.push_back("L " + std::to_string(a.v) + "," + std::to_string(a.h) + "-" + std::to_string(b.v) + "," +
                      std::to_string(b.h));
  }
  void Comment(int16_t kind, const std::string& data) override {
    if (kind == kFineLinesBeginComment) records.push_back("B");
    if (kind == kFineLinesEndComment) {
      records.push_back("E");
      ends.push_back(ReadFinePoints(data));
    }
  }
  std::vector<std::string> records;
  std::vector<std::vector<FinePoint>> ends;
};

CLineRecords ReadLines(PicHandle pic) {
  CLineRecords lines;
  ReadPicture(reinterpret_cast<const uint8_t*>(*pic), GetHandleSize(pic), lines);
  return lines;
}

// A curve drawn through whole pixels on the screen keeps, in a picture being recorded, its exact
// points after the lines that stand for them; replayed elsewhere into another recording they move
// with the lines; a long curve goes into several comments that join up.
TEST_F(PictureTest, ACurveKeepsItsExactPointsBesideItsPixelLines) {
  World w(32, 60, 60);
  const std::vector<FinePoint> exact = {{10.25, 5.5}, {12.75, 20.125}, {30.5, 40.0}};
  auto draw = [&] {
    CFinePolyline line;
    line.MoveTo(Point{10, 5}, exact[0]);
    line.LineTo(Point{12, 20}, exact[1]);
    line.LineTo(Point{30, 40}, exact[2]);
  };
  draw();
  const std::vector<uint32_t> screen = w.Snapshot();
  Rect clear{0, 0, 60, 60};
  EraseRect(&clear);
  Rect frame{0, 0, 60, 60};
  PicHandle pic = OpenPicture(&frame);
  draw();
  ClosePicture();
  EXPECT_EQ(w.Snapshot(), screen) << "the screen shows the pixel lines either way";
  CLineRecords lines = ReadLines(pic);
  EXPECT_EQ(lines.records, (std::vector<std::string>{"B", "L 10,5-12,20", "L 12,20-30,40", "E"}));
  ASSERT_EQ(lines.ends.size(), 1u);
  ASSERT_EQ(lines.ends[0].size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(lines.ends[0][i].v, exact[i].v);
    EXPECT_DOUBLE_EQ(lines.ends[0][i].h, exact[i].h);
  }
  // Replayed 7 down and 3 right into a recording: the points move as the lines do.
  PicHandle moved = OpenPicture(&frame);
  Rect shifted{7, 3, 67, 63};
  DrawPicture(pic, &shifted);
  ClosePicture();
  CLineRecords copy = ReadLines(moved);
  EXPECT_EQ(copy.records, (std::vector<std::string>{"B", "L 17,8-19,23", "L 19,23-37,43", "E"}));
  ASSERT_EQ(copy.ends.size(), 1u);
  ASSERT_EQ(copy.ends[0].size(), 3u);
  EXPECT_DOUBLE_EQ(copy.ends[0][1].v, 19.75);
  EXPECT_DOUBLE_EQ(copy.ends[0][1].h, 23.125);
  KillPicture(moved);
  KillPicture(pic);
  // Drawn after the port's origin moved (as views focus), the points move with the lines into
  // the coordinates the picture was opened in.
  PicHandle focused = OpenPicture(&frame);
  SetOrigin(-10, -5);
  draw();
  SetOrigin(0, 0);
  ClosePicture();
  CLineRecords fromOrigin = ReadLines(focused);
  EXPECT_EQ(fromOrigin.records, (std::vector<std::string>{"B", "L 15,15-17,30", "L 17,30-35,50", "E"}));
  ASSERT_EQ(fromOrigin.ends.size(), 1u);
  ASSERT_EQ(fromOrigin.ends[0].size(), 3u);
  EXPECT_DOUBLE_EQ(fromOrigin.ends[0][0].v, 15.25);
  EXPECT_DOUBLE_EQ(fromOrigin.ends[0][0].h, 15.5);
  KillPicture(focused);
  // Not recorded, nothing but the lines is made.
  {
    CFinePolyline line;
    line.MoveTo(Point{1, 1}, FinePoint{1.5, 1.5});
    line.LineTo(Point{2, 2}, FinePoint{2.5, 2.5});
  }
  // A curve of more points than a comment holds: several pairs, each from the last point of the
  // one before.
  PicHandle longCurve = OpenPicture(&frame);
  {
    CFinePolyline line;
    line.MoveTo(Point{0, 0}, FinePoint{0, 0});
    for (int32_t i = 1; i <= kMostFinePointsPerComment + 10; ++i)
      line.LineTo(Point{int16_t(i % 50), 1}, FinePoint{i % 50 + 0.5, 1.5});
  }
  ClosePicture();
  CLineRecords parts = ReadLines(longCurve);
  ASSERT_EQ(parts.ends.size(), 2u);
  EXPECT_EQ(int32_t(parts.ends[0].size()), kMostFinePointsPerComment);
  EXPECT_EQ(int32_t(parts.ends[1].size()), 12);
  EXPECT_DOUBLE_EQ(parts.ends[1].front().v, parts.ends[0].back().v);
  EXPECT_EQ(std::count(parts.records.begin(), parts.records.end(), "B"), 2);
  KillPicture(longCurve);
  // Damaged comment data gives no points.
  EXPECT_TRUE(ReadFinePoints(std::string("\0\0\0\x05", 4)).empty());
  EXPECT_TRUE(ReadFinePoints(WriteFinePoints(std::vector<FinePoint>(3))).size() == 3u);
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

  auto draw = [&](const std::string& b) { DrawPictureBytes(b, frame); };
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

// ---- Small damaged pictures ----------------------------------------------------------------------

// A picture written record by record, as damage (or a hand) may leave it.
class CPictureBytes {
 public:
  CPictureBytes& Record(uint16_t op, const std::function<void(CMemoryStream_AC&)>& data) {
    CMemoryStream_AC body;
    data(body);
    fRecords.WriteUnsignedShort(op);
    fRecords.WriteUnsignedLong(uint32_t(body.GetSize()));
    fRecords.WriteBytes(body.Bytes().data(), body.GetSize());
    return *this;
  }
  std::string Bytes(const Rect& frame) {
    CMemoryStream_AC s;
    s.WriteOSType('QPic');
    s.WriteShort(1);
    s.WriteShort(32);
    s.WriteRect(frame);
    s.WriteFixed(72 << 16);
    s.WriteFixed(72 << 16);
    s.WriteLong(int32_t(fRecords.GetSize() + 6));
    s.WriteLong(0);
    s.WriteBytes(fRecords.Bytes().data(), fRecords.GetSize());
    s.WriteUnsignedShort(0x00FF);
    s.WriteUnsignedLong(0);
    return s.BytesAsString();
  }

 private:
  CMemoryStream_AC fRecords;
};

// A font whose glyphs are tiny boxes at every size (metrics as the box font's), counting what it
// is asked for: the work text drawing does shows without the work being done.
class CCountingFontBackend : public MFontBackend {
 public:
  int renders = 0;
  int16_t largest = 0;
  bool HasFamily(const std::string&) override { return true; }
  std::vector<std::string> Families() override { return {"Counting"}; }
  std::unique_ptr<MFontFace> MakeFace(const std::string&, int16_t size, bool, bool) override {
    largest = std::max(largest, size);
    return std::make_unique<Face>(*this, size);
  }

 private:
  class Face : public MFontFace {
   public:
    Face(CCountingFontBackend& owner, int16_t size) : fOwner(owner), fSize(std::max<int16_t>(size, 1)) {}
    CFontMetrics Metrics() const override {
      return CFontMetrics{int16_t(std::max(1, fSize * 8 / 10)), int16_t(std::max(1, fSize / 5)), 0, Width()};
    }
    int16_t Advance(char32_t) override { return Width(); }
    void RenderGlyph(char32_t, CGlyphImage& out) override {
      ++fOwner.renders;
      out.left = 0;
      out.top = 2;
      out.width = 2;
      out.height = 2;
      out.alpha.assign(4, 255);
    }

   private:
    int16_t Width() const { return int16_t(std::max(1, fSize * 6 / 10)); }
    CCountingFontBackend& fOwner;
    int16_t fSize;
  };
};

std::string Characters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(char(0x21 + i));  // all different: none cached
  return text;
}

// Damaged text records of under 200 bytes: a huge size, a size scaled past what 16 bits hold, and
// characters spread thousands of pixels apart in an inverting mode. Only the glyphs that can
// reach the port are rendered, never larger than text is drawn.
TEST(DamagedPictures, TextRendersOnlyWhatCanShowAtASizeWithinBounds) {
  CCountingFontBackend fonts;
  SetFontBackend(&fonts);
  const std::string text = Characters(100);
  auto textRecord = [&](CPictureBytes& p, Point pen) {
    p.Record(0x0021, [&](CMemoryStream_AC& s) {
      s.WritePoint(pen);
      s.WriteShort(int16_t(text.size()));
      s.WriteBytes(text.data(), int64_t(text.size()));
    });
  };
  struct Case {
    const char* what;
    std::function<void(CPictureBytes&)> records;
    Rect frame;
    Rect dst;
  };
  const Rect port{0, 0, 20, 20};
  const Case cases[] = {
      {"a size of 32767",
       [&](CPictureBytes& p) {
         p.Record(0x000D, [](CMemoryStream_AC& s) { s.WriteShort(32767); });
         textRecord(p, Point{10, 0});
       },
       port, port},
      {"a size scaled a hundred times",
       [&](CPictureBytes& p) {
         p.Record(0x000D, [](CMemoryStream_AC& s) { s.WriteShort(2000); });
         textRecord(p, Point{0, 0});
       },
       Rect{0, 0, 2, 2}, Rect{0, 0, 200, 200}},
      {"characters 32767 pixels apart, inverted",
       [&](CPictureBytes& p) {
         p.Record(0x000E, [](CMemoryStream_AC& s) { s.WriteShort(notSrcOr); });
         p.Record(0x0010, [](CMemoryStream_AC& s) { s.WriteFixed(Fixed(0x7FFF0000)); });
         textRecord(p, Point{10, 0});
       },
       port, port},
      {"a negative size",
       [&](CPictureBytes& p) {
         p.Record(0x000D, [](CMemoryStream_AC& s) { s.WriteShort(-3000); });
         textRecord(p, Point{10, 0});
       },
       port, port},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPictureBytes picture;
    c.records(picture);
    const std::string bytes = picture.Bytes(c.frame);
    EXPECT_LT(bytes.size(), 200u);
    World w(32, 20, 20);
    SetFontBackend(&fonts);  // a fresh glyph cache
    fonts.renders = 0;
    fonts.largest = 0;
    EXPECT_NO_THROW(DrawPictureBytes(bytes, c.dst));
    EXPECT_LE(fonts.largest, kMaxTextSize);
    EXPECT_LE(fonts.renders, 8);  // of 100 characters, the few near the port
    EXPECT_GT(fonts.renders, 0);  // what can show is still drawn
  }
  SetFontBackend(nullptr);
}

// Damaged shape records of under 200 bytes that name shapes and pens of the whole 16-bit plane,
// drawn into a port of 20 by 20: the rasteriser walks the rows and pixels that can show, not the
// shape's size, and those pixels come out right.
TEST(DamagedPictures, ShapesCostWhatCanShowNotTheirSize) {
  const Rect huge{-32000, -32000, 32000, 32000};
  auto pen = [](int16_t size) {
    return [=](CPictureBytes& p) { p.Record(0x0002, [&](CMemoryStream_AC& s) { s.WritePoint(Point{size, size}); }); };
  };
  // A shape record: the verb, the rectangle and, for round rectangles and arcs, two numbers.
  auto shape = [&](uint16_t op, GrafVerb verb, std::vector<int16_t> numbers = {}) {
    return [=](CPictureBytes& p) {
      p.Record(op, [&](CMemoryStream_AC& s) {
        s.WriteShort(verb);
        s.WriteRect(huge);
        for (int16_t n : numbers) s.WriteShort(n);
      });
    };
  };
  auto line = [](Point from, Point to) {
    return [=](CPictureBytes& p) {
      p.Record(0x0020, [&](CMemoryStream_AC& s) {
        s.WritePoint(from);
        s.WritePoint(to);
      });
    };
  };
  auto polygon = [](GrafVerb verb, std::vector<Point> points) {
    return [=](CPictureBytes& p) {
      p.Record(0x0034, [&](CMemoryStream_AC& s) {
        s.WriteShort(verb);
        s.WriteShort(int16_t(points.size()));
        for (Point point : points) s.WritePoint(point);
      });
    };
  };
  // Two bands, so that the region is no rectangle.
  auto region = [](CPictureBytes& p) {
    p.Record(0x0035, [&](CMemoryStream_AC& s) {
      s.WriteShort(kQDGrafVerbFrame);
      s.WriteLong(2);
      for (int16_t value : {-32000, 10, 1, -32000, 32000, 10, 32000, 1, -31000, 31000}) s.WriteShort(value);
    });
  };
  using Records = std::function<void(CPictureBytes&)>;
  struct Case {
    const char* what;
    std::vector<Records> records;
    int dark;  // of the port's 400 pixels
  };
  // The port lies in the lower right quarter about the origin, the arcs' 90 to 180 degrees.
  const Case cases[] = {
      {"a quarter of a huge oval, painted", {shape(0x0033, kQDGrafVerbPaint, {90, 90})}, 400},
      {"a quarter of a huge oval, elsewhere", {shape(0x0033, kQDGrafVerbPaint, {270, 90})}, 0},
      {"a huge oval's frame, thick", {pen(32000), shape(0x0032, kQDGrafVerbFrame)}, 400},
      {"a huge arc's frame, thick", {pen(32000), shape(0x0033, kQDGrafVerbFrame, {45, 180})}, 400},
      {"a huge round rectangle", {shape(0x0031, kQDGrafVerbPaint, {32000, 32000})}, 400},
      {"a line across the plane with the largest pen",
       {pen(32767), line(Point{-32000, -32000}, Point{32000, 32000})}, 400},
      {"a steep line with the largest pen", {pen(32767), line(Point{-32000, -100}, Point{32000, 100})}, 400},
      // The half plane below and right of the line through the origin.
      {"a huge polygon",
       {polygon(kQDGrafVerbPaint, {Point{32000, 32000}, Point{32000, -32000}, Point{-32000, 32000}})}, 400},
      {"a huge polygon framed with a thick pen",
       {pen(32000),
        polygon(kQDGrafVerbFrame, {Point{-32000, -32000}, Point{32000, 30000}, Point{-32000, 32000}})},
       400},
      {"a huge region framed with the largest pen", {pen(32767), region}, 400},
  };
  const Rect port{0, 0, 20, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPictureBytes picture;
    for (const Records& records : c.records) records(picture);
    const std::string bytes = picture.Bytes(port);
    EXPECT_LT(bytes.size(), 200u);
    World w(32, 20, 20);
    gfxraster::RasterWork() = {};
    EXPECT_NO_THROW(DrawPictureBytes(bytes, port));
    EXPECT_LE(gfxraster::RasterWork().rows, 200);
    EXPECT_LE(gfxraster::RasterWork().pixels, 20000);
    EXPECT_EQ(w.Count(0), c.dark);
  }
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
