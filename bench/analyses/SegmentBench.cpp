// The segment search and the repeat searches as their runs compute them. Segment search: three
// segments (TTGACA, 15-19 bases, TATAAT, 3-10 bases, ACG) over a 5 Mb genome, both strands, every
// chain found handed on as a row. Direct repeats: words of 8 with one difference allowed, no
// maximum separation, over 100 kb (every pair of the sequence is compared). With --small the
// genome is 50 kb and the repeats run over 5 kb.
//
// BM_SegmentSearchFileToFile reads the genome from a FASTA file, searches it and writes every row
// as a line of text, as fuzznuc does from file to file: compare_fuzznuc.sh runs this program for
// that benchmark alone and EMBOSS fuzznuc with the equivalent pattern, each as a whole process
// in the same run. QUILLON_BENCH_GENOME names the FASTA file (else a random genome is written);
// QUILLON_BENCH_ROWS names the file the rows are written to (else they are written and removed).
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "analyses/dna/Repeats.h"
#include "analyses/dna/SegmentSearch.h"
#include "bench/analyses/AnalysisBenchSupport.h"
#include "bench/support/BenchSupport.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceStream.h"

namespace {

class Letters final : public TAbstractSequenceStream {
 public:
  explicit Letters(const std::string& s) : TAbstractSequenceStream(1, false, false), fS(s) {}
  int32_t GetPosition() const override { return fPos; }
  void SetPosition(int32_t p) override { fPos = p; }
  int32_t GetLength() const override { return int32_t(fS.size()); }
  bool AtEnd() const override { return fPos >= GetLength(); }
  void Read(void* buffer, int32_t count) override {
    std::memcpy(buffer, fS.data() + fPos, size_t(count));
    fPos += count;
  }
  uint8_t ReadResidue() override { return uint8_t(fS[size_t(fPos++)]); }

 private:
  const std::string& fS;
  int32_t fPos = 0;
};

std::vector<SearchSegment> PromoterLike() {
  auto segment = [](const char* pattern, int32_t minimum, int32_t maximum) {
    SearchSegment s;
    s.pattern = pattern;
    s.minimum = minimum;
    s.maximum = maximum;
    s.noMaximum = false;
    return s;
  };
  return {segment("TTGACA", 15, 19), segment("TATAAT", 3, 10), segment("ACG", 0, 0)};
}

void CountRow(void* rows, const SegmentRow&) { ++*static_cast<int64_t*>(rows); }

void BM_ThreeSegmentSearch(benchmark::State& state) {
  BuildResidueTables();
  const std::string genome = quillon::bench::RandomResidues(quillon::bench::Sized<size_t>(5000000, 50000), "ACGT", 5);
  int64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    Letters input(genome);
    SearchSegments(input, PromoterLike(), 0, 3, nullptr, &rows, &CountRow);
  }
  state.counters["rows"] = double(rows);
  state.counters["residues"] = double(genome.size());
}

struct RowWriter {
  std::ofstream out;
};

void WriteRow(void* writer, const SegmentRow& row) {
  std::ofstream& out = static_cast<RowWriter*>(writer)->out;
  out << (row.first + 1) << '\t' << (row.last + 1) << '\t' << (row.forward ? '+' : '-') << '\t' << row.mismatches;
  for (const FindSegmentEntry& entry : *row.entries) out << '\t' << entry.separation << '\t' << entry.text;
  out << '\n';
}

void BM_SegmentSearchFileToFile(benchmark::State& state) {
  BuildResidueTables();
  std::string path;
  if (const char* given = std::getenv("QUILLON_BENCH_GENOME")) {
    path = given;
  } else {
    path = (std::filesystem::temp_directory_path() / "quillon-bench-genome.fa").string();
    std::ofstream fasta(path);
    const std::string genome = quillon::bench::RandomResidues(quillon::bench::Sized<size_t>(5000000, 50000), "ACGT", 5);
    fasta << ">genome\n";
    for (size_t i = 0; i < genome.size(); i += 60) fasta << genome.substr(i, 60) << '\n';
  }
  const char* kept = std::getenv("QUILLON_BENCH_ROWS");
  const std::string output =
      kept != nullptr ? std::string(kept) : (std::filesystem::temp_directory_path() / "quillon-bench-rows.txt").string();
  for (auto _ : state) {
    const std::string genome = quillon::bench::ReadFastaResidues(path);
    RowWriter writer{std::ofstream(output)};
    Letters input(genome);
    SearchSegments(input, PromoterLike(), 0, 3, nullptr, &writer, &WriteRow);
  }
  if (kept == nullptr) std::filesystem::remove(output);
}

void CountPair(void* pairs, const FindSegmentEntry*) { ++*static_cast<int64_t*>(pairs); }

void BM_DirectRepeats(benchmark::State& state) {
  BuildResidueTables();
  const std::string sequence = quillon::bench::RandomResidues(quillon::bench::Sized<size_t>(100000, 5000), "ACGT", 9);
  int64_t pairs = 0;
  for (auto _ : state) {
    pairs = 0;
    Letters input(sequence);
    FindRepeats(input, RepeatSettings{}, nullptr, &pairs, &CountPair);
  }
  state.counters["pairs"] = double(pairs);
  state.counters["residues"] = double(sequence.size());
}

BENCHMARK(BM_ThreeSegmentSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentSearchFileToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRepeats)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillon::bench::RunBenchmarks(argc, argv); }
