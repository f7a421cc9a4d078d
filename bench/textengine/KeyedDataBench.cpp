// Keyed data of a 200-page styled document (500,000 characters, a paragraph every 400 characters,
// a style change every 40): writing it, reading it back, and, as the yardstick in the same run,
// copying the same number of bytes ten times. Before timing, the written data is read back and
// written again; the two must be identical. With --small the document holds 5,000 characters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/BenchSupport.h"
#include "platform/core/Streams.h"
#include "textengine/EngineInternal.h"
#include "textengine/KeyedData.h"

namespace {

int32_t TextLength() { return quillon::bench::Sized(500000, 5000); }
constexpr int32_t kStyleRunLength = 40;
constexpr int32_t kParagraphLength = 400;

const int16_t kKeys[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 19, 23, 26, 296, 297};

struct Engine {
  RecordMemoryGlobals memory;
  StyledTextGlobals globals;
  StyledDoc doc = nullptr;
  std::string bytes;
  bool roundTrips = false;

  Engine() {
    InitRecordMemory(&memory, 0);
    InitStyledTextGlobals(&globals, &memory);
    doc = MakeDocument();
    bytes = Write(doc);
    StyledDoc copy = NewStyledDoc(&globals);
    roundTrips = Read(copy, bytes) == 0 && Write(copy) == bytes;
    DisposeStyledDoc(copy);
  }

  StyledDoc MakeDocument() {
    StyledDoc d = NewStyledDoc(&globals);
    std::string text;
    text.reserve(TextLength());
    const char* words[] = {"sequence ", "primer ", "restriction ", "site ", "codon ", "reading frame "};
    int32_t nextBreak = kParagraphLength;
    for (int i = 0; int32_t(text.size()) < TextLength(); ++i) {
      text += words[i % 6];
      if (int32_t(text.size()) >= nextBreak) {
        text += '\r';
        nextBreak += kParagraphLength;
      }
    }
    text.resize(TextLength());
    StyledDocRecord* r = DocRecord(d);
    TextBlock& b = BlocksOf(r->textBlocks)[0];
    ResizeRecordArray(b.chars, TextLength());
    std::memcpy(b.chars->records, text.data(), text.size());
    b.end = TextLength();
    r->textLength = TextLength();
    RunsOf(r->styleRuns)[1].start = TextLength() + 2;
    RunsOf(r->paragraphRuns)[1].start = TextLength() + 2;
    for (RecordArray list : r->markers)
      RecordsOf<MarkerRun>(list)[0].start = RecordsOf<MarkerRun>(list)[0].end = TextLength() + 2;
    MaintainTextBlocks(d);

    // Four styles taking turns: plain, bold, italic and 18-point.
    StyleInfo s;
    std::memcpy(static_cast<void*>(&s), &StylesOf(d)[0], sizeof(StyleInfo));
    int32_t styles[4] = {0, 0, 0, 0};
    s.attributes[kAttrBold] = -1;
    styles[1] = AddStyleInfo(d, nullptr, 9, &s);
    s.attributes[kAttrBold] = 0;
    s.attributes[kAttrItalic] = -1;
    styles[2] = AddStyleInfo(d, nullptr, 9, &s);
    s.attributes[kAttrItalic] = 0;
    s.pointSize = 18 << 16;
    styles[3] = AddStyleInfo(d, nullptr, 9, &s);
    for (int32_t start = kStyleRunLength, i = 1; start < TextLength(); start += kStyleRunLength, ++i)
      ReplaceRuns(d, false, start, std::min(start + kStyleRunLength, TextLength()), styles[i % 4]);
    ParagraphInfo p;
    std::memcpy(static_cast<void*>(&p), &ParagraphsOf(d)[0], sizeof(ParagraphInfo));
    p.alignment = 1;
    int32_t centred = AddParagraphInfo(d, nullptr, 9, &p);
    for (int32_t start = 0; start < TextLength(); start += 4 * kParagraphLength)
      ReplaceRuns(d, true, start, start + kParagraphLength, centred);
    NormalizeStyledDocRuns(d, 1, 1);
    return d;
  }

  std::string Write(StyledDoc d) {
    CMemoryStream_AC stream;
    int32_t position = 0;
    if (WriteStyledDoc(d, &position, kKeys, int32_t(std::size(kKeys)), WriteFileIOProc, &stream, 0) != 0)
      return {};
    return stream.BytesAsString();
  }

  int16_t Read(StyledDoc d, const std::string& data) {
    CMemoryStream_AC stream(data);
    int32_t position = 0;
    return ReadStyledDoc(d, &position, kKeys, int32_t(std::size(kKeys)), ReadFileIOProc, &stream);
  }
};

Engine& Shared() {
  static Engine engine;
  return engine;
}

bool Ready(benchmark::State& state) {
  Engine& e = Shared();
  if (e.bytes.empty() || !e.roundTrips) {
    state.SkipWithError("the document's keyed data does not round-trip");
    return false;
  }
  state.counters["style runs"] = double(DocRecord(e.doc)->styleRuns->count);
  state.counters["stored bytes"] = double(e.bytes.size());
  return true;
}

void BM_WriteKeyedData(benchmark::State& state) {
  if (!Ready(state)) return;
  Engine& e = Shared();
  for (auto _ : state) {
    std::string bytes = e.Write(e.doc);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(e.bytes.size()));
}

void BM_ReadKeyedData(benchmark::State& state) {
  if (!Ready(state)) return;
  Engine& e = Shared();
  for (auto _ : state) {
    StyledDoc d = NewStyledDoc(&e.globals);
    if (e.Read(d, e.bytes) != 0) state.SkipWithError("reading failed");
    DisposeStyledDoc(d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(e.bytes.size()));
}

// The yardstick: the same number of bytes copied ten times. Bytes are counted once per iteration,
// as for writing and reading, so the three rates compare directly.
void BM_CopySameBytesTenTimes(benchmark::State& state) {
  if (!Ready(state)) return;
  Engine& e = Shared();
  std::vector<char> target(e.bytes.size());
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      std::memcpy(target.data(), e.bytes.data(), e.bytes.size());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(e.bytes.size()));
}

}  // namespace

BENCHMARK(BM_WriteKeyedData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadKeyedData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySameBytesTenTimes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return quillon::bench::RunBenchmarks(argc, argv); }
