// The segment search and the repeat searches as their runs compute them. Segment search: three
// segments (TTGACA, 15-19 bases, TATAAT, 3-10 bases, ACG) over a 5 Mb genome, both strands, every
// chain found handed on as a row. Direct repeats: words of 8 with one difference allowed, no
// maximum separation, over 100 kb (every pair of the sequence is compared). With --small the
// genome is 50 kb and the repeats run over 5 kb.
//
// `bench_segments --search IN.fa OUT` is the whole program's work on a file, as fuzznuc's: it
// imports the genome as File > Import does, runs the segment search analysis over it (both
// strands) into a scratch notebook and writes every chain of its table as a line of text;
// compare_fuzznuc.sh runs it beside EMBOSS fuzznuc with the equivalent pattern, each as a whole
// process. BM_SegmentSearchFileToFile does the same work in the process, over a random genome.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "analyses/dna/Repeats.h"
#include "analyses/dna/SegmentResults.h"
#include "analyses/dna/SegmentSearch.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "bench/analysis/BenchSequences.h"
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

// The program's set-up for a run of the analysis: the views resource file, the classes and the
// open documents.
struct CProgram {
  // The program first, as a person's start opens the views file before any document: the
  // documents' set-up then finds it open and does not read it again.
  quillon::bench::CBenchProgram program{RegisterSegmentSearchClasses};
  quillon::bench::CBenchSequences sequences;
};

constexpr int32_t kFindDnaSegmentsID = 30;

// The whole program's work on a file: the genome imported as File > Import reads it, the segment
// search run over its first sequence (both strands) into a scratch notebook, and every chain of
// the results table written as a line: its first and last residue (from 1), strand and number of
// differences, then each segment's separation and matched text. Answers the chains written.
int32_t SearchFile(const std::string& fasta, const std::string& out) {
  CProgram program;
  const TSequenceReference& input = program.sequences.ImportFirst(1, fasta);
  std::ofstream file(out);
  int32_t chains = 0;
  quillon::bench::RunIntoScratchNotebook(
      kFindDnaSegmentsID, input,
      [](TAnalysisArgs& args) {
        auto& find = dynamic_cast<TFindDnaSequenceArgs&>(args);
        for (const SearchSegment& segment : PromoterLike()) find.fSegments->Append(segment);
        find.fStrands = 3;
      },
      [&](TCloneableList& results) {
        auto& rows = dynamic_cast<TCompundFindResults&>(*results.At(1));
        chains = rows.CountMatches();
        for (int32_t r = 1; r <= chains; ++r) {
          const MatchHead head = rows.GetMatchHeader(r);
          file << head.b + 1 << '\t' << head.c + 1 << '\t' << (head.flag ? '+' : '-') << '\t' << head.a;
          for (int32_t k = 1; k <= rows.CountSegments(); ++k) {
            const FindSegmentEntry entry = rows.GetSegmentEntry(r, k);
            file << '\t' << entry.separation << '\t' << entry.text;
          }
          file << '\n';
        }
      });
  file.close();
  if (!file) throw std::runtime_error("cannot write " + out);
  return chains;
}

// The file-to-file work in the process (the genome file's import included), without the start.
void BM_SegmentSearchFileToFile(benchmark::State& state) {
  const std::filesystem::path folder = quillon::bench::RunFolder();
  const std::string path = (folder / "quillon-bench-genome.fa").string();
  {
    std::ofstream fasta(path);
    const std::string genome = quillon::bench::RandomResidues(quillon::bench::Sized<size_t>(5000000, 50000), "ACGT", 5);
    fasta << ">genome\n";
    for (size_t i = 0; i < genome.size(); i += 60) fasta << genome.substr(i, 60) << '\n';
  }
  const std::string output = (folder / "quillon-bench-rows.txt").string();
  int32_t chains = 0;
  for (auto _ : state) chains = SearchFile(path, output);
  std::filesystem::remove(output);
  std::filesystem::remove(path);
  state.counters["rows"] = double(chains);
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

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--search") == 0)
    return quillon::bench::RunFileMode("bench_segments", [&] { return SearchFile(argv[2], argv[3]) >= 0 ? 0 : 1; });
  return quillon::bench::RunBenchmarks(argc, argv);
}
