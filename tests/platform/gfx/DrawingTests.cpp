// Lines, shapes, patterns, transfer modes and clipping, checked pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Raster.h"
#include "tests/platform/gfx/GfxTestSupport.h"

using gfxtest::World;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

std::set<std::pair<int, int>> DarkPixels(const World& w) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < w.Pixels().Height(); ++y)
    for (int x = 0; x < w.Pixels().Width(); ++x)
      if (w.At(x, y) != kWhite) s.insert({x, y});
  return s;
}

TEST(Drawing, RectangleCoversLeftToRightTopToBottomExclusive) {
  World w(32, 20, 20);
  Rect r{3, 2, 7, 5};  // top 3, left 2, bottom 7, right 5
  PaintRect(&r);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(w.Dark(x, y), x >= 2 && x < 5 && y >= 3 && y < 7) << x << "," << y;
}

TEST(Drawing, FrameDrawsInsideTheRectangleWithThePenSize) {
  World w(32, 20, 20);
  PenSize(2, 1);
  Rect r{2, 2, 10, 12};
  FrameRect(&r);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      bool inside = x >= 2 && x < 12 && y >= 2 && y < 10;
      bool inner = x >= 4 && x < 10 && y >= 3 && y < 9;
      EXPECT_EQ(w.Dark(x, y), inside && !inner) << x << "," << y;
    }
}

TEST(Drawing, LinesIncludeBothEndsAndThePenHangsBelowRight) {
  World w(32, 30, 30);
  MoveTo(2, 3);
  LineTo(8, 3);
  EXPECT_EQ(DarkPixels(w).size(), 7u);
  EXPECT_TRUE(w.Dark(2, 3) && w.Dark(8, 3));
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen, (Point{3, 8}));

  // A wide pen: the 3 x 2 rectangle dragged along the line, below and right of each point.
  World w2(32, 30, 30);
  PenSize(3, 2);
  MoveTo(5, 5);
  LineTo(5, 10);
  std::set<std::pair<int, int>> want;
  for (int y = 5; y < 12; ++y)
    for (int x = 5; x < 8; ++x) want.insert({x, y});
  EXPECT_EQ(DarkPixels(w2), want);

  // A slanted line is the same set of pixels whichever way it is drawn.
  World a(32, 30, 30);
  MoveTo(1, 2);
  LineTo(25, 13);
  auto forward = DarkPixels(a);
  World b(32, 30, 30);
  MoveTo(25, 13);
  LineTo(1, 2);
  EXPECT_EQ(DarkPixels(b), forward);
  EXPECT_EQ(forward.size(), 25u);  // one pixel per column
}

TEST(Drawing, PenModesCombinePatternAndDestinationAsDefined) {
  const Pattern pat = PatternFromHex("F0F0F0F0F0F0F0F0");  // left half of each 8 columns
  RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  const uint32_t fg = 0xFF0000, bg = 0x0000FF;
  struct Case {
    int16_t mode;
    // expected pixel for (pattern bit, destination)
    uint32_t (*expect)(bool, uint32_t);
  } cases[] = {
      {patCopy, [](bool s, uint32_t) { return s ? fg : bg; }},
      {patOr, [](bool s, uint32_t d) { return s ? fg : d; }},
      {patXor, [](bool s, uint32_t d) { return s ? d ^ 0xFFFFFF : d; }},
      {patBic, [](bool s, uint32_t d) { return s ? bg : d; }},
      {notPatCopy, [](bool s, uint32_t) { return s ? bg : fg; }},
      {notPatOr, [](bool s, uint32_t d) { return s ? d : fg; }},
      {notPatXor, [](bool s, uint32_t d) { return s ? d : d ^ 0xFFFFFF; }},
      {notPatBic, [](bool s, uint32_t d) { return s ? d : bg; }},
      {srcOr, [](bool s, uint32_t d) { return s ? fg : d; }},  // a source mode given to the pen
  };
  for (const Case& c : cases) {
    World w(32, 16, 4);
    // Destination: columns alternate black and a green.
    RGBColor green{0, 0x8080, 0};
    for (int x = 0; x < 16; ++x) {
      Rect col{0, int16_t(x), 4, int16_t(x + 1)};
      if (x % 2) RGBForeColor(&green);
      else ForeColor(blackColor);
      PaintRect(&col);
    }
    std::vector<uint32_t> before = w.Snapshot();
    RGBForeColor(&red);
    RGBBackColor(&blue);
    PenPat(&pat);
    PenMode(c.mode);
    Rect all{0, 0, 4, 16};
    PaintRect(&all);
    for (int x = 0; x < 16; ++x) {
      bool s = (x % 8) < 4;
      EXPECT_EQ(w.At(x, 1), c.expect(s, before[size_t(16 + x)])) << "mode " << c.mode << " x " << x;
    }
  }
}

TEST(Drawing, PenModesOnOneBitPixels) {
  const Pattern pat = PatternFromHex("AAAAAAAAAAAAAAAA");  // even columns
  struct Case {
    int16_t mode;
    bool (*expect)(bool s, bool d);
  } cases[] = {
      {patCopy, [](bool s, bool) { return s; }},   {patOr, [](bool s, bool d) { return s || d; }},
      {patXor, [](bool s, bool d) { return s != d; }}, {patBic, [](bool s, bool d) { return !s && d; }},
      {notPatCopy, [](bool s, bool) { return !s; }}, {notPatOr, [](bool s, bool d) { return !s || d; }},
      {notPatXor, [](bool s, bool d) { return s == d; }}, {notPatBic, [](bool s, bool d) { return s && d; }},
  };
  for (const Case& c : cases) {
    World w(1, 24, 2);
    // Destination: the first 12 pixels dark.
    Rect left{0, 0, 2, 12};
    PaintRect(&left);
    PenPat(&pat);
    PenMode(c.mode);
    Rect span{0, 3, 1, 21};  // crosses byte boundaries on both sides
    PaintRect(&span);
    for (int x = 0; x < 24; ++x) {
      bool d = x < 12;
      bool want = (x >= 3 && x < 21) ? c.expect(x % 2 == 0, d) : d;
      EXPECT_EQ(w.Dark(x, 0), want) << "mode " << c.mode << " x " << x;
      EXPECT_EQ(w.Dark(x, 1), d) << "row 1 untouched, mode " << c.mode;
    }
  }
}

// Every shape drawn twice in XOR mode leaves the pixels as they were.
TEST(Drawing, XorTwiceRestoresEveryShape) {
  World w(32, 64, 64);
  gfxtest::Scribble(11, 64, 64);
  std::vector<uint32_t> before = w.Snapshot();
  Rect r{5, 7, 50, 60};
  PenMode(patXor);
  PenPat(&qd.gray);
  PenSize(3, 2);
  PolyHandle poly = OpenPoly();
  MoveTo(10, 10);
  LineTo(50, 20);
  LineTo(30, 55);
  LineTo(10, 10);
  ClosePoly();
  CTempRegion rgn;
  OpenRgn();
  FrameOval(&r);
  CloseRgn(rgn);
  std::vector<std::function<void()>> draws = {
      [&] { FrameRect(&r); },
      [&] { PaintRect(&r); },
      [&] { FrameOval(&r); },
      [&] { PaintOval(&r); },
      [&] { FrameRoundRect(&r, 16, 10); },
      [&] { PaintRoundRect(&r, 16, 10); },
      [&] { FrameArc(&r, 30, 200); },
      [&] { PaintArc(&r, -40, 130); },
      [&] { FramePoly(poly); },
      [&] { PaintPoly(poly); },
      [&] { FrameRgn(rgn); },
      [&] { PaintRgn(rgn); },
      [&] {
        MoveTo(3, 60);
        LineTo(61, 4);
      },
      [&] { InvertRect(&r); },
      [&] { InvertOval(&r); },
  };
  for (size_t i = 0; i < draws.size(); ++i) {
    draws[i]();
    EXPECT_NE(w.Snapshot(), before) << "shape " << i << " drew nothing";
    draws[i]();
    EXPECT_EQ(w.Snapshot(), before) << "shape " << i;
  }
  KillPoly(poly);
}

TEST(Drawing, PatternsAlignToLocalCoordinates) {
  World w(32, 16, 16);
  Rect r{0, 0, 16, 16};
  FillRect(&r, &qd.gray);  // AA 55 ...: local (0,0) is dark
  EXPECT_TRUE(w.Dark(0, 0));
  EXPECT_FALSE(w.Dark(1, 0));
  // Moving the origin by one moves the pattern with the local coordinates.
  SetOrigin(1, 0);
  Rect lr{0, 1, 16, 17};  // the whole buffer in the new local coordinates
  FillRect(&lr, &qd.gray);
  EXPECT_FALSE(w.Dark(0, 0));  // local (1, 0)
  EXPECT_TRUE(w.Dark(1, 0));   // local (2, 0)
}

TEST(Drawing, ClippingToRectanglesRegionsAndTheVisibleRegion) {
  World w(32, 30, 30);
  Rect clip{5, 5, 15, 15};
  ClipRect(&clip);
  Rect all{0, 0, 30, 30};
  PaintRect(&all);
  EXPECT_EQ(w.Count(kBlack), 100);

  // A non-rectangular clip cut further by the visible region.
  World w2(32, 30, 30);
  CTempRegion ring(Rect{0, 0, 20, 20});
  CTempRegion hole(Rect{5, 5, 15, 15});
  DiffRgn(ring, hole, ring);
  SetClip(ring);
  CTempRegion vis(Rect{0, 0, 10, 30});
  SetPortVisibleRegion(w2.Get(), vis);
  PaintRect(&all);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      bool want = x < 20 && y < 10 && !(x >= 5 && x < 15 && y >= 5);
      ASSERT_EQ(w2.Dark(x, y), want) << x << "," << y;
    }

  // The clip keeps its local coordinates when the origin moves; the visible region moves.
  World w3(32, 30, 30);
  ClipRect(&clip);
  SetOrigin(5, 5);
  Rect local{0, 0, 30, 30};
  PaintRect(&local);
  // Local (5..15) is pixel (0..10).
  EXPECT_TRUE(w3.Dark(0, 0));
  EXPECT_TRUE(w3.Dark(9, 9));
  EXPECT_FALSE(w3.Dark(10, 10));
}

TEST(Drawing, OvalsFitTheirRectangleSymmetrically) {
  for (Rect r : {Rect{2, 3, 23, 40}, Rect{0, 0, 7, 7}, Rect{1, 1, 2, 30}, Rect{4, 4, 30, 6}}) {
    World w(32, 48, 48);
    PaintOval(&r);
    auto px = DarkPixels(w);
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : px) {
      ASSERT_TRUE(x >= r.left && x < r.right && y >= r.top && y < r.bottom);
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      EXPECT_TRUE(px.count({r.left + r.right - 1 - x, y})) << "left-right symmetry";
      EXPECT_TRUE(px.count({x, r.top + r.bottom - 1 - y})) << "top-bottom symmetry";
    }
    EXPECT_EQ(minX, r.left);
    EXPECT_EQ(maxX, r.right - 1);
    EXPECT_EQ(minY, r.top);
    EXPECT_EQ(maxY, r.bottom - 1);
    // The frame lies inside the painted oval and meets all four sides.
    World f(32, 48, 48);
    FrameOval(&r);
    for (auto p : DarkPixels(f)) EXPECT_TRUE(px.count(p));
  }
}

TEST(Drawing, RoundRectsArcsAndPolygons) {
  // Corner ovals of 0 give the plain rectangle.
  World a(32, 20, 20);
  Rect r{2, 2, 18, 18};
  PaintRoundRect(&r, 0, 0);
  EXPECT_EQ(a.Count(kBlack), 256);
  World b(32, 20, 20);
  PaintRoundRect(&r, 8, 8);
  EXPECT_FALSE(b.Dark(2, 2));  // a rounded corner
  EXPECT_TRUE(b.Dark(10, 2) && b.Dark(2, 10));

  // The quarter from 0 to 90 degrees is the top-right quarter; the rest of the turn fills the oval
  // with no pixel drawn twice.
  World c(32, 40, 40);
  Rect o{0, 0, 40, 40};
  PaintArc(&o, 0, 90);
  for (auto [x, y] : DarkPixels(c)) EXPECT_TRUE(x >= 20 && y < 20) << x << "," << y;
  PenMode(patXor);
  PaintArc(&o, 90, 270);
  World full(32, 40, 40);
  PaintOval(&o);
  EXPECT_EQ(c.Snapshot(), full.Snapshot());

  // A square polygon paints what the rectangle paints.
  World d(32, 20, 20);
  PolyHandle poly = OpenPoly();
  MoveTo(3, 4);
  LineTo(13, 4);
  LineTo(13, 14);
  LineTo(3, 14);
  LineTo(3, 4);
  ClosePoly();
  EXPECT_EQ(poly->polyBBox, (Rect{4, 3, 14, 13}));
  EXPECT_EQ(d.Count(kBlack), 0) << "lines of an open polygon draw nothing";
  PaintPoly(poly);
  World e(32, 20, 20);
  Rect sq{4, 3, 14, 13};
  PaintRect(&sq);
  EXPECT_EQ(d.Snapshot(), e.Snapshot());
  KillPoly(poly);
}

// Arcs (tested pixel by pixel) and lines (walked step by step, the pen's height each) work only
// where the destination keeps their spans: the largest ones of the coordinates took hours and
// seconds. Inside that part the spans are those of the whole shape.
TEST(Drawing, ArcsAndLinesWorkOnlyWhereTheDestinationKeepsTheirSpans) {
  using Spans = std::set<std::tuple<int32_t, int32_t, int32_t>>;
  class CRowSink : public gfxraster::MSpanSink {
   public:
    explicit CRowSink(Rect32 interest) { LimitTo(interest); }
    void Band(int32_t top, int32_t bottom, const int32_t* spans, int32_t count) override {
      for (int32_t y = top; y < bottom; ++y)
        for (int32_t k = 0; k < count; ++k) rows.insert({y, spans[2 * k], spans[2 * k + 1]});
    }
    Spans rows;
  };
  const Rect32 window{30, -20, 50, 20};
  const std::function<void(gfxraster::MSpanSink&)> shapes[] = {
      [](gfxraster::MSpanSink& s) { gfxraster::EmitArc(Rect32{0, -40, 80, 40}, 45, 180, false, 1, 1, s); },
      [](gfxraster::MSpanSink& s) { gfxraster::EmitArc(Rect32{20, -30, 60, 10}, 165, -120, true, 3, 2, s); },
      [](gfxraster::MSpanSink& s) { gfxraster::EmitLine(-60, 10, 70, 60, 9, 25, s); },  // across
      [](gfxraster::MSpanSink& s) { gfxraster::EmitLine(5, -30, -15, 90, 30, 4, s); },   // down
  };
  for (const auto& shape : shapes) {
    CRowSink kept(window), all(Rect32{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    shape(kept);
    shape(all);
    Spans expected;
    for (auto [y, x1, x2] : all.rows) {
      const int32_t a = std::max(x1, window.left), b = std::min(x2, window.right);
      if (y >= window.top && y < window.bottom && a < b) expected.insert({y, a, b});
    }
    ASSERT_FALSE(expected.empty());
    Spans keptInside;
    for (auto [y, x1, x2] : kept.rows) {
      const int32_t a = std::max(x1, window.left), b = std::min(x2, window.right);
      EXPECT_TRUE(y >= window.top && y < window.bottom && a < b) << "a row outside the part kept";
      keptInside.insert({y, a, b});
    }
    EXPECT_EQ(keptInside, expected);
  }

  // The largest of the coordinates, drawn into a small world.
  World w(32, 20, 20);
  Rect huge{-32000, -32000, 32000, 32000};
  PaintArc(&huge, 90, 180);  // the lower half, in which the world lies
  EXPECT_TRUE(w.Dark(10, 10));
  World x(32, 20, 20);
  PenSize(30000, 30000);
  MoveTo(-32000, -20000);
  LineTo(32000, -19000);
  PenNormal();
  EXPECT_TRUE(x.Dark(10, 10));
}

TEST(Drawing, EraseFillColoursAndTheHighlightMode) {
  World w(32, 10, 10);
  Rect r{0, 0, 10, 10};
  RGBColor red{0xFFFF, 0, 0}, yellow{0xFFFF, 0xFFFF, 0};
  RGBForeColor(&red);
  PaintRect(&r);
  EXPECT_EQ(w.At(5, 5), 0xFF0000u);
  RGBBackColor(&yellow);
  EraseRect(&r);
  EXPECT_EQ(w.At(5, 5), 0xFFFF00u);
  FillRect(&r, &qd.black);
  EXPECT_EQ(w.At(5, 5), 0xFF0000u);

  // With the highlight bit cleared, inverting swaps background and highlight colours once.
  RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, hi{0x8000, 0xC000, 0xFFFF};
  RGBBackColor(&white);
  HiliteColor(&hi);
  EraseRect(&r);
  Rect half{0, 0, 10, 5};
  ForeColor(blackColor);
  PaintRect(&half);  // left half black: neither colour, left alone
  LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteModeBit));
  InvertRect(&r);
  EXPECT_EQ(w.At(7, 5), 0x80C0FFu);
  EXPECT_EQ(w.At(2, 5), kBlack);
  EXPECT_TRUE(LMGetHiliteMode() & kHiliteModeBit);
  InvertRect(&r);  // a plain inversion now
  EXPECT_EQ(w.At(2, 5), kWhite);
}

TEST(Drawing, HiddenPenAndScrollRect) {
  World w(32, 20, 20);
  HidePen();
  Rect r{0, 0, 20, 20};
  PaintRect(&r);
  MoveTo(0, 0);
  LineTo(19, 19);
  EXPECT_EQ(w.Count(kBlack), 0);
  ShowPen();

  Rect dot{2, 2, 4, 4};
  PaintRect(&dot);
  CTempRegion update;
  Rect area{0, 0, 20, 20};
  ScrollRect(&area, 5, 3, update);
  EXPECT_FALSE(w.Dark(2, 2));
  EXPECT_TRUE(w.Dark(7, 5) && w.Dark(8, 6));
  EXPECT_EQ(w.Count(kBlack), 4);
  // The uncovered strips: 5 columns on the left and 3 rows on top.
  EXPECT_EQ(update.Get()->Area(), 20 * 20 - 15 * 17);
  EXPECT_TRUE(PtInRgn(Point{0, 10}, update) && PtInRgn(Point{10, 0}, update));
}

// The pixels of the spans a shape emitter gives.
class CPixelSink : public gfxraster::MSpanSink {
 public:
  std::set<std::pair<int, int>> pixels;
  void Band(int32_t top, int32_t bottom, const int32_t* spans, int32_t count) override {
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t k = 0; k < count; ++k)
        for (int32_t x = spans[2 * k]; x < spans[2 * k + 1]; ++x) pixels.insert({x, y});
  }
};

// Emitters limited to a window (the part of a port that can show) give exactly the window's part
// of the whole shape, for every kind of shape and pen, the window anywhere about it.
TEST(Drawing, ShapesLimitedToAWindowGiveTheWindowsPartOfTheWholeShape) {
  using namespace gfxraster;
  uint32_t seed = 12345;
  auto next = [&](int range) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(range));
  };
  for (int round = 0; round < 150; ++round) {
    Rect32 r{next(60) - 30, next(60) - 30, 0, 0};
    r.bottom = r.top + next(40);
    r.right = r.left + next(40);
    const int32_t a = next(720) - 360, b = next(800) - 400, pw = next(5), ph = next(5);
    const int32_t ow = next(30), oh = next(30);
    std::vector<Point> points;
    for (int k = 0, n = 3 + next(4); k < n; ++k) points.push_back(Point{int16_t(next(60) - 30), int16_t(next(60) - 30)});
    const Point from = points[0], to = points[1];
    const std::function<void(MSpanSink&)> shapes[] = {
        [&](MSpanSink& s) { EmitArc(r, a, b, false, pw, ph, s); },
        [&](MSpanSink& s) { EmitArc(r, a, b, true, pw, ph, s); },
        [&](MSpanSink& s) { EmitOval(r, s); },
        [&](MSpanSink& s) { EmitFrameOval(r, pw, ph, s); },
        [&](MSpanSink& s) { EmitRoundRect(r, ow, oh, s); },
        [&](MSpanSink& s) { EmitFrameRoundRect(r, ow, oh, pw, ph, s); },
        [&](MSpanSink& s) { EmitPolygon(points, s); },
        [&](MSpanSink& s) { EmitPolyline(points, pw, ph, s); },
        [&](MSpanSink& s) { EmitLine(from.h, from.v, to.h, to.v, pw, ph, s); },
    };
    for (size_t k = 0; k < std::size(shapes); ++k) {
      CPixelSink whole, part;
      shapes[k](whole);
      Rect32 window{next(40) - 20, next(40) - 20, 0, 0};
      window.bottom = window.top + next(25);
      window.right = window.left + next(25);
      part.LimitTo(window);
      shapes[k](part);
      auto inside = [&](const std::set<std::pair<int, int>>& all) {
        std::set<std::pair<int, int>> cut;
        for (const auto& [x, y] : all)
          if (x >= window.left && x < window.right && y >= window.top && y < window.bottom) cut.insert({x, y});
        return cut;
      };
      ASSERT_EQ(inside(part.pixels), inside(whole.pixels)) << "round " << round << " shape " << k;
    }
  }
}

}  // namespace
