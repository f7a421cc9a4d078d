// Drawing speed of the drawing library against QPainter on the same kind of image.
//   bench_gfx_drawing            runs both and prints each pair's ratio (goal: at most 2)
// Shapes: 100,000 small rectangles, ovals and rounded rectangles, each filled and then framed.
// Text: 1 MB of sequence-like text in a 12-point monospace font, line by line.
// With --small: 1,000 shapes and 10 KB of text, each benchmark run once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "bench/support/TimingReporter.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/qt/QtPlatform.h"

namespace {

using quillon::bench::Sized;

int ShapeCount() { return Sized(100000, 1000); }
constexpr int kSide = 1024;
size_t TextBytes() { return Sized<size_t>(1 << 20, 10 << 10); }
constexpr int kLineLength = 100;

struct Shape {
  int16_t top, left, bottom, right;
  int kind;  // 0 rectangle, 1 oval, 2 rounded rectangle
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
      v.push_back({t, l, int16_t(t + 6 + next() % 12), int16_t(l + 6 + next() % 12), i % 3});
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
        case 0: PaintRect(&r); break;
        case 1: PaintOval(&r); break;
        default: PaintRoundRect(&r, 6, 6); break;
      }
      ForeColor(blackColor);
      switch (s.kind) {
        case 0: FrameRect(&r); break;
        case 1: FrameOval(&r); break;
        default: FrameRoundRect(&r, 6, 6); break;
      }
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ShapeCount());
}

void QPainterShapes(benchmark::State& state) {
  QImage img(kSide, kSide, QImage::Format_RGB32);
  img.fill(Qt::white);
  QColor fill(0x40, 0x80, 0xC0);
  for (auto _ : state) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const Shape& s : ShapeList()) {
      QRect r(s.left, s.top, s.right - s.left, s.bottom - s.top);
      QRect inner(s.left, s.top, s.right - s.left - 1, s.bottom - s.top - 1);
      switch (s.kind) {
        case 0: p.fillRect(r, fill); break;
        case 1:
          p.setPen(Qt::NoPen);
          p.setBrush(fill);
          p.drawEllipse(r);
          break;
        default:
          p.setPen(Qt::NoPen);
          p.setBrush(fill);
          p.drawRoundedRect(r, 3, 3);
          break;
      }
      p.setPen(Qt::black);
      p.setBrush(Qt::NoBrush);
      switch (s.kind) {
        case 0: p.drawRect(inner); break;
        case 1: p.drawEllipse(inner); break;
        default: p.drawRoundedRect(inner, 3, 3); break;
      }
    }
  }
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

void QPainterText(benchmark::State& state) {
  QImage img(kSide, kSide, QImage::Format_RGB32);
  img.fill(Qt::white);
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(12);
  std::vector<QString> lines;
  for (const std::string& l : Lines()) lines.push_back(QString::fromLatin1(l.data(), int(l.size())));
  for (auto _ : state) {
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    int y = 12;
    for (const QString& line : lines) {
      p.drawText(2, y, line);
      y += 14;
      if (y > kSide) y = 12;
    }
  }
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
