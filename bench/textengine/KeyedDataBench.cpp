// Keyed data of a 200-page styled document (500,000 characters, a paragraph every 400 characters,
// a style change every 40): writing it, reading it back, and, as the yardstick in the same run,
// copying the same number of bytes ten times. Before timing, the written data is read back and
// written again; the two must be identical.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "textengine/EngineInternal.h"
#include "bench/textengine/BenchDocument.h"
#include "textengine/KeyedData.h"

namespace {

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
    doc = MakeBenchDocument(&globals);
    bytes = Write(doc);
    StyledDoc copy = NewStyledDoc(&globals);
    roundTrips = Read(copy, bytes) == 0 && Write(copy) == bytes;
    DisposeStyledDoc(copy);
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
