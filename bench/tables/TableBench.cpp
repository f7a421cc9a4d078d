// Table benchmarks: a result-sized table (rows of a genome-wide analysis, 8 columns) built by
// importing tab-separated text, exported again, read cell by cell in order and at random, and
// edited so that every edit changes a cell's length. With --small every table has 200 rows.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/support/BenchSupport.h"
#include "platform/core/Streams.h"
#include "tables/TableData.h"

namespace {

std::string TabbedText(int rows, int columns) {
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (c) text += '\t';
      text += std::to_string(r * 31 + c * 7);
    }
    text += '\n';
  }
  return text;
}

// The rows of the benchmark's table: its argument, or 200 with --small.
int Rows(const benchmark::State& state) { return quillon::bench::Sized(int(state.range(0)), 200); }

TTextTableData Imported(int rows, int columns) {
  TTextTableData t(0, 0);
  CMemoryStream_AC stream(TabbedText(rows, columns));
  t.ImportText(stream);
  return t;
}

void BM_ImportText(benchmark::State& state) {
  const std::string text = TabbedText(Rows(state), 8);
  for (auto _ : state) {
    TTextTableData t(0, 0);
    CMemoryStream_AC stream(text);
    t.ImportText(stream);
    benchmark::DoNotOptimize(t.GetSize());
  }
  state.SetItemsProcessed(state.iterations() * Rows(state) * 8);
}
BENCHMARK(BM_ImportText)->Arg(1000)->Arg(20000);

void BM_ExportText(benchmark::State& state) {
  TTextTableData t = Imported(Rows(state), 8);
  for (auto _ : state) {
    CMemoryStream_AC out;
    t.ExportText(out);
    benchmark::DoNotOptimize(out.GetSize());
  }
  state.SetItemsProcessed(state.iterations() * Rows(state) * 8);
}
BENCHMARK(BM_ExportText)->Arg(1000)->Arg(20000);

void BM_RandomReads(benchmark::State& state) {
  const int rows = Rows(state);
  TTextTableData t = Imported(rows, 8);
  std::mt19937 random(7);
  Str255 text;
  for (auto _ : state) {
    t.GetCellText({1 + int32_t(random() % uint32_t(rows)), 1 + int32_t(random() % 8)}, text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_RandomReads)->Arg(20000);

void BM_EditsInOrder(benchmark::State& state) {
  const int rows = Rows(state);
  for (auto _ : state) {
    TTextTableData t = Imported(rows, 8);
    for (int32_t r = 1; r <= rows; ++r) t.SetCellText({r, 4}, "a longer text than before");
    benchmark::DoNotOptimize(t.CellBlock().size());
  }
  state.SetItemsProcessed(state.iterations() * Rows(state));
}
BENCHMARK(BM_EditsInOrder)->Arg(20000);

}  // namespace

int main(int argc, char** argv) { return quillon::bench::RunBenchmarks(argc, argv); }
