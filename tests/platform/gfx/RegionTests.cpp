// Regions: set operations, insetting, mapping, the stored form and region recording, checked
// against a plain grid of booleans.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/QuickDraw.h"
#include "tests/platform/gfx/GfxTestSupport.h"

namespace {

constexpr int kN = 40;
using Grid = std::array<std::array<bool, kN>, kN>;

Grid ToGrid(const MacRegion& r) {
  Grid g{};
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x) g[y][x] = r.Contains(x, y);
  return g;
}

Grid RectGrid(const Rect32& r) {
  Grid g{};
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x) g[y][x] = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  return g;
}

TEST(Regions, SetOperationsOfTwoRectangles) {
  MacRegion a(Rect32{0, 0, 10, 10}), b(Rect32{5, 5, 15, 15});
  struct Case {
    MacRegion::Op op;
    int64_t area;
    bool in77, in22, in1212;
  } cases[] = {
      {MacRegion::Op::kUnion, 175, true, true, true},
      {MacRegion::Op::kSect, 25, true, false, false},
      {MacRegion::Op::kDiff, 75, false, true, false},
      {MacRegion::Op::kXor, 150, false, true, true},
  };
  for (const Case& c : cases) {
    MacRegion out;
    MacRegion::Combine(a, b, out, c.op);
    EXPECT_EQ(out.Area(), c.area) << int(c.op);
    EXPECT_EQ(out.Contains(7, 7), c.in77) << int(c.op);
    EXPECT_EQ(out.Contains(2, 2), c.in22) << int(c.op);
    EXPECT_EQ(out.Contains(12, 12), c.in1212) << int(c.op);
  }
  MacRegion sect;
  MacRegion::Combine(a, b, sect, MacRegion::Op::kSect);
  EXPECT_TRUE(sect.IsRect());
  EXPECT_EQ(sect.Bounds(), (Rect32{5, 5, 10, 10}));
}

// Random sequences of operations agree with the same operations done on a grid of booleans,
// and equal pixel sets give equal regions.
TEST(Regions, RandomOperationsMatchAGrid) {
  std::mt19937 rng(7);
  auto rnd = [&](int n) { return int(rng() % uint32_t(n)); };
  for (int round = 0; round < 200; ++round) {
    MacRegion r;
    Grid g{};
    for (int step = 0; step < 8; ++step) {
      int t = rnd(kN), l = rnd(kN);
      Rect32 rect{t, l, t + 1 + rnd(kN - t), l + 1 + rnd(kN - l)};
      MacRegion other(rect);
      Grid og = RectGrid(rect);
      int op = rnd(4);
      MacRegion::Combine(r, other, r, MacRegion::Op(op));
      for (int y = 0; y < kN; ++y)
        for (int x = 0; x < kN; ++x) {
          bool a = g[y][x], b = og[y][x];
          g[y][x] = op == 0 ? (a && b) : op == 1 ? (a || b) : op == 2 ? (a && !b) : (a != b);
        }
      ASSERT_EQ(ToGrid(r), g) << "round " << round << " step " << step;
    }
    // A region rebuilt row by row from the grid is the same region.
    MacRegion::Builder builder;
    for (int y = 0; y < kN; ++y) {
      std::vector<int32_t> spans;
      for (int x = 0; x < kN; ++x)
        if (g[y][x] && (x == 0 || !g[y][x - 1])) {
          int e = x;
          while (e < kN && g[y][e]) ++e;
          spans.push_back(x);
          spans.push_back(e);
        }
      builder.AddRow(y, spans.data(), int32_t(spans.size() / 2));
    }
    MacRegion rebuilt;
    builder.Finish(rebuilt);
    EXPECT_TRUE(rebuilt.Equals(r));
  }
}

TEST(Regions, InsetShrinksAndGrowsLikeErosionAndDilation) {
  // An L shape.
  MacRegion r(Rect32{5, 5, 30, 12});
  r.UnionWith(MacRegion(Rect32{22, 5, 30, 35}));
  Grid g = ToGrid(r);
  // Depths of every bit pattern up to 7, since deep insets are taken in powers of two.
  for (int d : {2, -2, 1, 3, -3, 4, 5, -5, 6, -6, 7, -7}) {
    MacRegion ins = r;
    ins.Inset(d, d);
    Grid want{};
    for (int y = 0; y < kN; ++y)
      for (int x = 0; x < kN; ++x) {
        bool v = d > 0;
        for (int dy = -std::abs(d); dy <= std::abs(d); ++dy)
          for (int dx = -std::abs(d); dx <= std::abs(d); ++dx) {
            int yy = y + dy, xx = x + dx;
            bool in = yy >= 0 && yy < kN && xx >= 0 && xx < kN && g[yy][xx];
            v = d > 0 ? (v && in) : (v || in);
          }
        want[y][x] = v;
      }
    EXPECT_EQ(ToGrid(ins), want) << "inset " << d;
  }
  // A rectangle inset past its middle is empty.
  MacRegion small(Rect32{0, 0, 4, 4});
  small.Inset(2, 2);
  EXPECT_TRUE(small.IsEmpty());
}

TEST(Regions, MapScalesBandsAndSpans) {
  MacRegion r(Rect32{1, 1, 3, 3});
  r.UnionWith(MacRegion(Rect32{3, 3, 5, 5}));
  r.Map(Rect32{0, 0, 10, 10}, Rect32{0, 0, 20, 20});
  EXPECT_EQ(r.Area(), 2 * 16);
  EXPECT_TRUE(r.Contains(2, 2) && r.Contains(5, 5) && r.Contains(6, 6) && r.Contains(9, 9));
  EXPECT_FALSE(r.Contains(6, 2));
}

TEST(Regions, StoredFormRoundTripsAndRejectsDamage) {
  MacRegion r(Rect32{0, 0, 10, 10});
  r.DiffWith(MacRegion(Rect32{3, 3, 6, 6}));
  CMemoryStream_AC s;
  r.WriteTo(s);
  s.SetPosition(0);
  MacRegion back;
  back.ReadFrom(s);
  EXPECT_TRUE(back.Equals(r));

  // A band count far beyond the bytes, and spans out of order.
  CMemoryStream_AC huge;
  huge.WriteLong(1000000);
  huge.SetPosition(0);
  EXPECT_THROW(back.ReadFrom(huge), CException_AC);
  CMemoryStream_AC unsorted;
  unsorted.WriteLong(1);
  for (int16_t v : {0, 1, 2, 5, 6, 3, 4}) unsorted.WriteShort(v);
  unsorted.SetPosition(0);
  EXPECT_THROW(back.ReadFrom(unsorted), CException_AC);
}

TEST(Regions, OpenRgnCollectsFramesAndLines) {
  gfxtest::World w(32, 40, 40);
  CTempRegion rgn;
  OpenRgn();
  Rect a{0, 0, 10, 10}, b{5, 5, 15, 15};
  FrameRect(&a);
  FrameRect(&b);
  CloseRgn(rgn);
  // Overlapping outlines cancel: the result is the two squares less their overlap.
  EXPECT_EQ(rgn.Get()->Area(), 150);
  EXPECT_FALSE(PtInRgn(Point{7, 7}, rgn));
  // Nothing was drawn while the region was open.
  EXPECT_EQ(w.Count(0), 0);

  OpenRgn();
  MoveTo(0, 0);
  LineTo(20, 0);
  LineTo(20, 20);
  LineTo(0, 0);
  CloseRgn(rgn);
  // The triangle above the diagonal.
  EXPECT_TRUE(PtInRgn(Point{2, 15}, rgn));
  EXPECT_FALSE(PtInRgn(Point{15, 2}, rgn));
  EXPECT_NEAR(double(rgn.Get()->Area()), 200.0, 20.0);
}

}  // namespace
