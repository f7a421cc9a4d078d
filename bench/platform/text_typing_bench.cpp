// Typing speed of the styled-text engine against Qt's QTextDocument and QTextCursor on the same
// 200-page document (500,000 characters, four styles, centred paragraphs).
//   bench_text_typing   types 1,000 characters one by one into the middle of the document, each
//                       followed by the redisplay a window would do, and prints the goals: a
//                       keystroke no slower than QTextDocument's and well under a frame (16 ms).
// The engine measures and draws real glyphs through the drawing library (DejaVu Sans through the
// Qt layer's font backend) into an 800 x 600 window-sized canvas scrolled to the typing point and
// redraws what the keystroke changed; QTextDocument inserts through a cursor, lays the document
// out and paints the changed block's rectangle into an 800 x 600 image, as a text view would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/platform/ReferenceParagraphs.h"
#include "bench/support/TimingReporter.h"
#include "bench/textengine/BenchDocument.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtReferencePeers.h"
#include "textengine/mac/GrafTextPort.h"

namespace {

constexpr int32_t kPageWidth = 468;
constexpr int32_t kPageHeight = 648;
constexpr int32_t kWindowWidth = 800;
constexpr int32_t kWindowHeight = 600;
constexpr int kKeystrokes = 1000;
const char kTyped[] = "the primer binds here ";

// The engine with the benchmark document on repeating pages, shown in a window-sized canvas
// scrolled so that the middle of the text is in view.
struct Engine {
  RecordMemoryGlobals memory;
  StyledTextGlobals globals;
  std::unique_ptr<CGrafCanvas> window;
  StyledDoc doc = nullptr;

  Engine() {
    InstallGrafTextPorts();
    InitRecordMemory(&memory, 0);
    InitStyledTextGlobals(&globals, &memory);
    window = std::make_unique<CGrafCanvas>(kWindowWidth, kWindowHeight);
    StyledDoc built = MakeBenchDocument(&globals);
    // The document drawn in the window: its device is the window's port.
    DrawingDevice device;
    InitDeviceFromPort(&globals, window->TextPort(), 0, &device);
    SetStyledDocDevice(built, &device);
    doc = built;
    StyledDocInfo info;
    GetStyledDocInfo(doc, &info);
    info.flags = kInfoRepeatDown | kInfoFixedSize;
    info.vRepeatGap = 20;
    SetStyledDocInfo(doc, &info, 1, 0);
    LongRect page{0, 20, kPageHeight, 20 + kPageWidth};
    LongRect visible{0, 0, kWindowHeight, kWindowWidth};
    RectShape pageArea = NewRectShape(&memory, &page);
    RectShape visibleArea = NewRectShape(&memory, &visible);
    SetStyledDocAreas(doc, visibleArea, pageArea, nullptr);
    DisposeRectShape(pageArea);
    DisposeRectShape(visibleArea);
    LayOutStyledDocThrough(doc, GetStyledDocTextLength(doc), 0);
  }
  // Puts the caret at an offset and scrolls the window to show its line near the top.
  void ShowCaretAt(int32_t offset) {
    SetStyledDocSelection(doc, offset, offset, 0, 0);
    LongRect caret;
    GetCaretRect(doc, offset, &caret);
    int32_t dh = 0;
    int32_t dv = -(caret.top - 100);
    ScrollStyledDocByDistance(&dh, doc, &dv, 1, 1, 0, 0, 0);
    window->Clear();
    DrawStyledDoc(doc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  }
};

Engine& SharedEngine() {
  static Engine engine;
  return engine;
}

struct QtSide {
  CQtReferenceTextDocument doc{kFamily, kPageWidth, kPageHeight};
  QtSide() { doc.Fill(ReferenceParagraphsOf(SharedEngine().doc)); }
};

QtSide& SharedQt() {
  static QtSide qt;
  return qt;
}

void EngineTypingWithRedisplay(benchmark::State& state) {
  Engine& e = SharedEngine();
  for (auto _ : state) {
    state.PauseTiming();
    e.ShowCaretAt(GetStyledDocTextLength(e.doc) / 2);
    state.ResumeTiming();
    for (int i = 0; i < kKeystrokes; ++i) {
      uint8_t key = uint8_t(kTyped[i % (sizeof(kTyped) - 1)]);
      InsertStyledText(e.doc, &key, 1, -1, kInsertTyped, 0, kDrawEngineChoice);
    }
  }
  state.counters["per keystroke (us)"] =
      benchmark::Counter(double(state.iterations()) * kKeystrokes, benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
  // QUILLON_BENCH_WINDOW=file.ppm keeps the window as typing left it, for a look.
  if (const char* path = std::getenv("QUILLON_BENCH_WINDOW")) {
    if (FILE* f = std::fopen(path, "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", kWindowWidth, kWindowHeight);
      for (int32_t y = 0; y < kWindowHeight; ++y) {
        for (int32_t x = 0; x < kWindowWidth; ++x) {
          uint32_t p = e.window->Pixel(x, y);
          const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
          std::fwrite(rgb, 1, 3, f);
        }
      }
      std::fclose(f);
    }
  }
}

void QTextDocumentTypingWithRedisplay(benchmark::State& state) {
  QtSide& q = SharedQt();
  for (auto _ : state) {
    state.PauseTiming();
    q.doc.PlaceCaret(q.doc.CharacterCount() / 2);
    q.doc.ShowCaretInWindow(kWindowWidth, kWindowHeight, 20, 100);
    state.ResumeTiming();
    // Each keystroke repaints the paragraph that changed, as a text view repaints the area it is
    // told of.
    for (int i = 0; i < kKeystrokes; ++i) q.doc.TypeAndRedraw(kTyped[i % (sizeof(kTyped) - 1)]);
  }
  state.counters["per keystroke (us)"] =
      benchmark::Counter(double(state.iterations()) * kKeystrokes, benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
}

BENCHMARK(EngineTypingWithRedisplay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(QTextDocumentTypingWithRedisplay)->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintGoals(const CTimingReporter& reporter) {
  double engine = reporter.Time("EngineTypingWithRedisplay/iterations:3");
  double qt = reporter.Time("QTextDocumentTypingWithRedisplay/iterations:3");
  if (engine > 0) {
    double perKey = engine / kKeystrokes * 1e3;
    std::printf("engine: %.3f ms a keystroke with its redisplay (goal: well under 16 ms) %s\n", perKey,
                perKey < 16.0 ? "met" : "NOT MET");
  }
  if (engine > 0 && qt > 0) {
    std::printf("QTextDocument: %.3f ms a keystroke with its redisplay\n", qt / kKeystrokes * 1e3);
    std::printf("engine / QTextDocument = %.2f  (goal: at most 1.00) %s\n", engine / qt,
                engine <= qt ? "met" : "NOT MET");
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitQtPlatformForTests();
  return RunBenchmarksWithGoals(argc, argv, PrintGoals);
}
