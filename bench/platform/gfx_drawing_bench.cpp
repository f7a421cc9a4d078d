// Drawing speed of the drawing library against QPainter on the same kind of image.
//   bench_gfx_drawing            runs both and prints each pair's ratio (goal: at most 2)
// Shapes: 100,000 small rectangles, ovals and rounded rectangles, each filled and then framed.
// Text: 1 MB of sequence-like text in a 12-point monospace font, line by line.
// With --small: 1,000 shapes and 10 KB of text, each benchmark run once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "bench/support/TimingReporter.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtReferencePeers.h"

namespace {

using quillon::bench::Sized;

int ShapeCount() { return Sized(100000, 1000); }
constexpr int kSide = 1024;
size_t TextBytes() { return Sized<size_t>(1 << 20, 10 << 10); }
constexpr int kLineLength = 100;

struct Shape {
  int16_t top, left, bottom, right;
  ReferenceShapeKind kind;
};

const std::vector<Shape>& ShapeList() {
  static std::vector<Shape> shapes = [] {
    std::vector<Shape> v;
    uint32_t s = 12345;
    auto next = [&] {
      s = s * 1664525u + 1013904223u;
      return s >> 8;
    };
    for (int i = 0; i < ShapeCount(); ++i) {
      int16_t t = int16_t(next() % (kSide - 20)), l = int16_t(next() % (kSide - 20));
      v.push_back({t, l, int16_t(t + 6 + next() % 12), int16_t(l + 6 + next() % 12), ReferenceShapeKind(i % 3)});
    }
    return v;
  }();
  return shapes;
}

const std::vector<std::string>& Lines() {
  static std::vector<std::string> lines = [] {
    std::vector<std::string> v;
    const char* alphabet = "ACGTACGTTGCAMKVLAAGIVGLLLA 0123456789";
    uint32_t s = 99;
    size_t total = 0;
    while (total < TextBytes()) {
      std::string line;
      for (int i = 0; i < kLineLength; ++i) {
        s = s * 1664525u + 1013904223u;
        line += alphabet[(s >> 8) % 37];
      }
      total += line.size();
      v.push_back(line);
    }
    return v;
  }();
  return lines;
}

class World {
 public:
  World() {
    Rect r{0, 0, kSide, kSide};
    NewGWorld(&fWorld, 32, &r, nullptr, nullptr, 0);
    SetGWorld(fWorld, nullptr);
    LockPixels(GetGWorldPixMap(fWorld));
  }
  ~World() { DisposeGWorld(fWorld); }
  GWorldPtr fWorld = nullptr;
};

void QuillonShapes(benchmark::State& state) {
  World world;
  RGBColor fill{0x4000, 0x8000, 0xC000};
  for (auto _ : state) {
    for (const Shape& s : ShapeList()) {
      Rect r{s.top, s.left, s.bottom, s.right};
      RGBForeColor(&fill);
      switch (s.kind) {
        case ReferenceShapeKind::Rectangle: PaintRect(&r); break;
        case ReferenceShapeKind::Oval: PaintOval(&r); break;
        default: PaintRoundRect(&r, 6, 6); break;
      }
      ForeColor(blackColor);
      switch (s.kind) {
        case ReferenceShapeKind::Rectangle: FrameRect(&r); break;
        case ReferenceShapeKind::Oval: FrameOval(&r); break;
        default: FrameRoundRect(&r, 6, 6); break;
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ShapeCount());
}

// The same shapes drawn by QPainter: filled in the same colour, framed in black inside their bounds,
// rounded corners of the same size.
void QPainterShapes(benchmark::State& state) {
  std::vector<ReferenceShape> shapes;
  for (const Shape& s : ShapeList())
    shapes.push_back({s.top, s.left, s.bottom, s.right, s.kind});
  CQtReferenceCanvas canvas(kSide, kSide);
  for (auto _ : state) canvas.DrawShapes(shapes, {0x40, 0x80, 0xC0}, 3);
  state.SetItemsProcessed(int64_t(state.iterations()) * ShapeCount());
}

void QuillonText(benchmark::State& state) {
  World world;
  TextFont(kFontIDMonaco);
  TextSize(12);
  for (auto _ : state) {
    int16_t y = 12;
    for (const std::string& line : Lines()) {
      MoveTo(2, y);
      DrawText(line.data(), 0, int16_t(line.size()));
      y = int16_t(y + 14);
      if (y > kSide) y = 12;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TextBytes()));
}

// The same lines drawn by QPainter in DejaVu Sans Mono, the font the drawing library shows Monaco in.
void QPainterText(benchmark::State& state) {
  CQtReferenceCanvas canvas(kSide, kSide);
  canvas.SetTextLines(Lines(), "DejaVu Sans Mono", 12);
  for (auto _ : state) canvas.DrawTextLines(2, 12, 14);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TextBytes()));
}

BENCHMARK(QuillonShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(QPainterShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(QuillonText)->Unit(benchmark::kMillisecond);
BENCHMARK(QPainterText)->Unit(benchmark::kMillisecond);

void PrintRatios(const CTimingReporter& reporter) {
  for (const char* what : {"Shapes", "Text"}) {
    double a = reporter.Time(std::string("Quillon") + what);
    double b = reporter.Time(std::string("QPainter") + what);
    if (a < 0 || b <= 0) continue;
    double ratio = a / b;
    std::printf("%-7s Quillon / QPainter = %.2f  (goal: at most 2.00) %s\n", what, ratio, ratio <= 2.0 ? "met" : "NOT MET");
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitQtPlatformForTests();
  return RunBenchmarksWithGoals(argc, argv, PrintRatios);
}
