// Layout speed of the styled-text engine against Qt's QTextDocument on the same 200-page text.
//   bench_text_layout   lays the document out from scratch and after one keystroke in its middle,
//                       with the engine and with QTextDocument, and prints the two goals:
//                       full layout no slower than QTextDocument's, a keystroke under 1/100 of a
//                       full layout.
// Both sides measure real glyph advances of the same font (DejaVu Sans at the styles' sizes): the
// engine through a measuring port over Qt's font metrics, one measuring call per run of characters.
// The reference half is the Qt layer's QTextDocument peer, driven from plain paragraphs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/platform/ReferenceParagraphs.h"
#include "bench/support/TimingReporter.h"
#include "bench/textengine/BenchDocument.h"
#include "platform/core/TextUtils.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtReferencePeers.h"
#include "tests/textengine/PlainEdits.h"

namespace {

constexpr int32_t kPageWidth = 468;
constexpr int32_t kPageHeight = 648;

// The engine's measuring port over Qt's font metrics: each face's advances are fetched once.
class CQtMeasuringPort : public CStyledTextPort {
 public:
  TextFontMetrics GetFontMetrics() override {
    Face& f = Current();
    return f.metrics;
  }
  void MeasureChars(const uint16_t* chars, int32_t count, int32_t* positions) override {
    Face& f = Current();
    double x = 0;
    positions[0] = 0;
    for (int32_t i = 0; i < count; ++i) {
      x += f.Advance(chars[i]);
      positions[i + 1] = int32_t(std::lround(x));
    }
  }
  void DrawChars(const uint16_t*, int32_t) override {}
  bool GetFontNumber(const std::string&, int16_t* family) override {
    *family = 1;
    return true;
  }
  std::string GetFontName(int16_t) override { return kFamily; }

 private:
  struct Face {
    Face(int size, int face) : fm(kFamily, size, ReferenceFace(face & 3)) {
      metrics.ascent = int16_t(std::ceil(fm.Ascent()));
      metrics.descent = int16_t(std::ceil(fm.Descent()));
      metrics.leading = int16_t(std::max(0.0, std::round(fm.Leading())));
      metrics.widMax = int16_t(std::ceil(fm.MaxWidth()));
      advances.assign(256, -1.0f);
    }
    double Advance(uint16_t c) {
      if (c < 256) {
        if (advances[c] < 0) advances[c] = float(fm.Advance(char16_t(c)));
        return advances[c];
      }
      return fm.Advance(char16_t(c));
    }
    CQtReferenceFont fm;
    TextFontMetrics metrics;
    std::vector<float> advances;
  };
  Face& Current() {
    int key = fSize * 8 + (fFace & 3);
    auto it = fFaces.find(key);
    if (it == fFaces.end()) it = fFaces.emplace(key, std::make_unique<Face>(fSize, fFace)).first;
    return *it->second;
  }
  std::map<int, std::unique_ptr<Face>> fFaces;
};

CStyledTextPort* NewQtMeasuringPort() { return new CQtMeasuringPort; }

// The engine with the benchmark document on repeating pages.
struct Engine {
  RecordMemoryGlobals memory;
  StyledTextGlobals globals;
  StyledDoc doc = nullptr;

  Engine() {
    SetOffscreenPortProc(NewQtMeasuringPort);
    InitRecordMemory(&memory, 0);
    InitStyledTextGlobals(&globals, &memory);
    doc = MakeBenchDocument(&globals);
    StyledDocInfo info;
    GetStyledDocInfo(doc, &info);
    info.flags = kInfoRepeatDown | kInfoFixedSize;
    SetStyledDocInfo(doc, &info, 1, 0);
    LongRect page{0, 0, kPageHeight, kPageWidth};
    RectShape area = NewRectShape(&memory, &page);
    SetStyledDocAreas(doc, nullptr, area, nullptr);
    DisposeRectShape(area);
    LayOutStyledDocThrough(doc, GetStyledDocTextLength(doc), 0);
  }
  int32_t Pages() {
    RecordArray blocks = DocRecord(doc)->textBlocks;
    return int32_t(BlocksOf(blocks)[blocks->count - 1].lastRecord.container) + 1;
  }
};

Engine& SharedEngine() {
  static Engine engine;
  return engine;
}

// The same text and styles in a QTextDocument paginated to the same page size.
struct QtSide {
  CQtReferenceTextDocument doc{kFamily, kPageWidth, kPageHeight};
  QtSide() { doc.Fill(ReferenceParagraphsOf(SharedEngine().doc)); }
};

QtSide& SharedQt() {
  static QtSide qt;
  return qt;
}

void EngineFullLayout(benchmark::State& state) {
  Engine& e = SharedEngine();
  for (auto _ : state) {
    InvalidateDocPositions(e.doc);
    InvalidateLayoutFrom(e.doc, 0, GetStyledDocTextLength(e.doc));
    LayOutStyledDocThrough(e.doc, GetStyledDocTextLength(e.doc), 0);
  }
  state.counters["pages"] = e.Pages();
  state.counters["style runs"] = double(DocRecord(e.doc)->styleRuns->count);
}

void QTextDocumentFullLayout(benchmark::State& state) {
  QtSide& q = SharedQt();
  for (auto _ : state) q.doc.LayOutAgain();
  state.counters["pages"] = q.doc.PageCount();
}

// Typing in the middle of the document: the characters of ordinary words, one a keystroke.
const char kTyped[] = "the primer binds here ";

void EngineKeystroke(benchmark::State& state) {
  Engine& e = SharedEngine();
  int32_t at = GetStyledDocTextLength(e.doc) / 2;
  size_t next = 0;
  for (auto _ : state) {
    InsertPlainChars(e.doc, at++, std::string(1, kTyped[next++ % (sizeof(kTyped) - 1)]));
    MaintainTextBlocks(e.doc);
    LayOutStyledDocThrough(e.doc, GetStyledDocTextLength(e.doc), 0);
  }
}

void QTextDocumentKeystroke(benchmark::State& state) {
  QtSide& q = SharedQt();
  q.doc.PlaceCaret(q.doc.CharacterCount() / 2);
  size_t next = 0;
  for (auto _ : state) q.doc.Type(kTyped[next++ % (sizeof(kTyped) - 1)]);
}

BENCHMARK(EngineFullLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(QTextDocumentFullLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(QTextDocumentKeystroke)->Unit(benchmark::kMicrosecond);

void PrintGoals(const CTimingReporter& reporter) {
  double engine = reporter.Time("EngineFullLayout");
  double qt = reporter.Time("QTextDocumentFullLayout");
  double key = reporter.Time("EngineKeystroke");
  if (engine > 0 && qt > 0)
    std::printf("full layout: engine / QTextDocument = %.2f  (goal: at most 1.00) %s\n", engine / qt,
                engine <= qt ? "met" : "NOT MET");
  if (engine > 0 && key > 0)
    std::printf("keystroke / full layout = 1/%.0f  (goal: under 1/100) %s\n", engine / key,
                key * 100 < engine ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  InitQtPlatformForTests();
  return RunBenchmarksWithGoals(argc, argv, PrintGoals);
}
