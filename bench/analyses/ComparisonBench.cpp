// The comparisons as a run computes them. Global alignment: two 5 kb DNA sequences with the IUB
// table (gap opening 10, extension 0.5, end gaps penalised), the real alignment with its traceback
// and texts, then the significance test of 100 shuffled copies; from the input specifiers to the
// filled results in a scratch notebook. Dot matrix: the window scores (window 10, BLOSUM62) of
// two 30 kb proteins, every cell computed and tested against the threshold 23 (what dotmatcher
// computes); a matrix of 30 kb x 30 kb (900 million scores) is more than a notebook can keep, so
// the whole analysis, scores stored in the notebook, runs over two 10 kb proteins. With --small
// the sequences are 1/10 as long and the test has 10 shuffles.
//
// compare_emboss_comparison.sh runs EMBOSS needle (the same pair against the original and 100
// shuffled copies, as one run) and dotmatcher on the same inputs in the same run: it passes FASTA
// files in QUILLON_BENCH_ALIGN_A, QUILLON_BENCH_ALIGN_B, QUILLON_BENCH_DOT_A and
// QUILLON_BENCH_DOT_B, which then replace the random sequences made here.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "analyses/comparison/ComparisonRegistration.h"
#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/GlobalAlign.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Handles.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"

namespace {

// The residues of a FASTA file named by the variable, or count letters of the alphabet drawn
// from the seed.
std::string Residues(const char* variable, size_t count, const char* alphabet, uint32_t seed) {
  if (const char* path = std::getenv(variable)) {
    std::ifstream in(path);
    std::string line, out;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '>')
        for (char c : line)
          if (std::isalpha(static_cast<unsigned char>(c))) out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }
  std::mt19937 random(seed);
  const size_t n = std::char_traits<char>::length(alphabet);
  std::string out(count, 'A');
  for (char& c : out) c = alphabet[random() % n];
  return out;
}

// A related copy: every tenth residue changed, a few short gaps.
std::string Mutated(const std::string& residues, const char* alphabet, uint32_t seed) {
  std::mt19937 random(seed);
  const size_t n = std::char_traits<char>::length(alphabet);
  std::string out;
  for (size_t i = 0; i < residues.size(); ++i) {
    if (random() % 200 == 0) continue;
    out += random() % 10 == 0 ? alphabet[random() % n] : residues[i];
  }
  return out;
}

std::string TableBytes(const char* name) {
  std::ifstream table(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
}

struct CBench {
  CBench() {
    views = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
    RegisterCopyableClasses();
    RegisterAnalysisFrameworkClasses();
    RegisterComparisonClasses();
    const std::string dna = Residues("QUILLON_BENCH_ALIGN_A", quillon::bench::Sized<size_t>(5000, 500), "ACGT", 11);
    const std::string dnaB = std::getenv("QUILLON_BENCH_ALIGN_B") != nullptr
                                 ? Residues("QUILLON_BENCH_ALIGN_B", 0, "ACGT", 0)
                                 : Mutated(dna, "ACGT", 12);
    const std::string protein =
        Residues("QUILLON_BENCH_DOT_A", quillon::bench::Sized<size_t>(30000, 3000), "ARNDCQEGHILKMFPSTWYV", 13);
    const std::string proteinB = std::getenv("QUILLON_BENCH_DOT_B") != nullptr
                                     ? Residues("QUILLON_BENCH_DOT_B", 0, "ARNDCQEGHILKMFPSTWYV", 0)
                                     : Mutated(protein, "ARNDCQEGHILKMFPSTWYV", 14);
    for (const auto& [text, kind, name, list] :
         {std::tuple{dna, 1, "a", &alignPair}, std::tuple{dnaB, 1, "b", &alignPair},
          std::tuple{protein.substr(0, quillon::bench::Sized<size_t>(10000, 1000)), 2, "c", &storedPair},
          std::tuple{proteinB.substr(0, quillon::bench::Sized<size_t>(10000, 1000)), 2, "d", &storedPair}}) {
      const TSequenceReference& reference =
          sequences.Add(kind, name, [&](TSequence& s) { quillon::bench::AppendResidues(s, text); });
      list->AppendSpecifier(static_cast<TSequenceSpecifier*>(reference.Clone(nullptr)));
    }
    dotRows = protein;
    dotColumns = proteinB;
    iub = TableBytes("IUB DNA.tb7");
    blosum = TableBytes("BLOSUM62.tb6");
  }
  ~CBench() { CloseResFile(views); }
  quillon::bench::CBenchSequences sequences;
  ResFileRefNum views = kResFileNotOpened;
  TSequenceSpecifierList alignPair;
  TSequenceSpecifierList storedPair;
  std::string dotRows, dotColumns;
  std::string iub, blosum;
};

CBench& Bench() {
  static CBench bench;
  return bench;
}

// One run of the analysis over the pair, in a scratch notebook; `check` reads its first result.
void RunOnce(int32_t analysisID, const TSequenceSpecifierList& pair, const std::function<void(TAnalysisArgs&)>& setup,
             const std::function<void(TAnalysisResults&)>& check) {
  TAnalysis run(analysisID, nullptr);
  TAnalysisArgs& args = *run.GetArgs();
  setup(args);
  TBlockStreamDocument notebook(nullptr);
  TCloneableList results;
  args.SetRunData(&run, &notebook, &results, &pair);
  args.CreateResults();
  args.Analyse();
  check(*static_cast<TAnalysisResults*>(results.At(1)));
  PerformDelayedNotifies();
}

void BM_GlobalAlignmentWith100Shuffles(benchmark::State& state) {
  CBench& b = Bench();
  float score = 0, z = 0;
  for (auto _ : state) {
    RunOnce(
        kDnaGlobalAlignID, b.alignPair,
        [&](TAnalysisArgs& args) {
          auto& settings = dynamic_cast<TGlobalAlignArgs&>(args).Settings();
          settings.useTable = true;
          settings.gapOpen = 10;
          settings.gapExtend = 0.5f;
          settings.significance = true;
          settings.shuffleCount = quillon::bench::Sized(100, 10);
          args.SetTableData(NewHandleFromBytes(b.iub.data(), b.iub.size()));
          args.SetTableListKey(kCachedTableKey);
        },
        [&](TAnalysisResults& results) {
          score = static_cast<TGlobalAlignResults&>(results).fScore;
          z = static_cast<TGlobalAlignResults&>(results).fZScore;
        });
  }
  if (!(z > 0)) state.SkipWithError("the related pair is not significant");
  state.counters["score"] = score;
  state.counters["z"] = z;
}

void BM_DotMatrixWindowScores(benchmark::State& state) {
  CBench& b = Bench();
  TPeptideDotMatrixArgs args;
  std::vector<uint8_t> rows(b.dotRows.size()), columns(b.dotColumns.size());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = args.ResidueIndex(uint8_t(b.dotRows[i]));
  for (size_t i = 0; i < columns.size(); ++i) columns[i] = args.ResidueIndex(uint8_t(b.dotColumns[i]));
  args.SetTableData(NewHandleFromBytes(b.blosum.data(), b.blosum.size()));
  const std::vector<float> matrix = args.ReadScoreMatrix();
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    ComputeDotMatrixRows(rows, columns, matrix, args.AlphabetSize(), 10,
                         [&](int32_t, const float* values, int32_t count) {
                           for (int32_t c = 0; c < count; ++c) hits += values[c] >= 23.0f;
                         },
                         nullptr);
  }
  state.counters["cells"] = double(int64_t(rows.size() - 9) * int64_t(columns.size() - 9));
  state.counters["hits"] = double(hits);
}

void BM_DotMatrixStoredInANotebook(benchmark::State& state) {
  CBench& b = Bench();
  int32_t cells = 0;
  for (auto _ : state) {
    RunOnce(
        kPeptideDotMatrixID, b.storedPair,
        [&](TAnalysisArgs& args) {
          auto& dots = dynamic_cast<TDotMatrixArgs&>(args);
          dots.SetWindow(10);
          dots.GetThresholds().AddValue(23, RGBColor{0xFFFF, 0, 0});
          args.SetTableData(NewHandleFromBytes(b.blosum.data(), b.blosum.size()));
          args.SetTableListKey(kCachedTableKey);
        },
        [&](TAnalysisResults& results) {
          cells = static_cast<TDotMatrixResults&>(results).GetPointSet()->GetCount();
        });
  }
  state.counters["cells"] = cells;
}

BENCHMARK(BM_GlobalAlignmentWith100Shuffles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotMatrixWindowScores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotMatrixStoredInANotebook)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillon::bench::RunBenchmarks(argc, argv); }
