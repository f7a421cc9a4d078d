// The comparisons as a run computes them. Global alignment: two 5 kb DNA sequences with the IUB
// table (gap opening 10, extension 0.5, end gaps penalised), the real alignment with its traceback
// and texts, then the significance test of 100 shuffled copies; from the input specifiers to the
// filled results in a scratch notebook. Dot matrix: the window scores (window 10, BLOSUM62) of
// two 30 kb proteins, every cell computed and tested against the threshold 23 (what dotmatcher
// computes); a matrix of 30 kb x 30 kb (900 million scores) is more than a notebook can keep, so
// the whole analysis, scores stored in the notebook, runs over two 10 kb proteins. With --small
// the sequences are 1/10 as long and the test has 10 shuffles.
//
// For the side-by-side run with EMBOSS (compare_emboss_comparison.sh), the program instead works
// from file to file as the peers do, once:
//   bench_comparison --align-pair A.fa B.fa OUT     (beside needle aligning A and B: one
//                                                     alignment with its traceback, written)
//   bench_comparison --global-align A.fa B.fa OUT   (beside needle aligning A with B and 100
//                                                     shuffled copies of B: one alignment with
//                                                     its traceback, 100 scored without one)
//   bench_comparison --dot-matrix A.fa B.fa OUT     (beside dotmatcher -windowsize 10
//                                                     -threshold 23)
// It starts, loads its resources and the scoring table, imports the first sequence of each file
// as File > Import reads it and runs the comparison. The pair's alignment writes its score and
// the aligned pair as the program's text export lays it out (50 columns a line); the shuffle run
// writes the score and the significance test's mean, standard deviation and z-score; the dot
// matrix (the window-score kernel: a notebook cannot keep 900 million scores) writes one
// "row<TAB>column<TAB>score" line, from 1, for every window scoring at least the threshold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analyses/comparison/ComparisonRegistration.h"
#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/GlobalAlignPlot.h"
#include "analyses/comparison/GlobalAlign.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/analyses/AnalysisBenchSupport.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Handles.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"

namespace {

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

// The inputs: sequence files for the file modes (their first sequences, imported as File > Import
// reads them), else random sequences made here.
struct CInputs {
  const char* alignA = nullptr;
  const char* alignB = nullptr;
  const char* dotA = nullptr;
  const char* dotB = nullptr;
  bool align = true;
  bool dots = true;
};

constexpr const char* kAminoAcids = "ARNDCQEGHILKMFPSTWYV";

struct CBench {
  explicit CBench(const CInputs& in) {
    RegisterCopyableClasses();
    RegisterAnalysisFrameworkClasses();
    RegisterComparisonClasses();
    if (in.align && in.alignA != nullptr) {
      Append(sequences.ImportFirst(1, in.alignA), alignPair);
      Append(sequences.ImportFirst(1, in.alignB), alignPair);
    } else if (in.align) {
      const std::string dna = quillon::bench::RandomResidues(quillon::bench::Sized<size_t>(5000, 500), "ACGT", 11);
      Add(dna, 1, "a", alignPair);
      Add(Mutated(dna, "ACGT", 12), 1, "b", alignPair);
    }
    if (in.align) iub = quillon::bench::ShippedTableBytes("IUB DNA.tb7");
    if (in.dots && in.dotA != nullptr) {
      dotRows = sequences.ResiduesOf(sequences.ImportFirst(2, in.dotA));
      dotColumns = sequences.ResiduesOf(sequences.ImportFirst(2, in.dotB));
    } else if (in.dots) {
      dotRows = quillon::bench::RandomResidues(quillon::bench::Sized<size_t>(30000, 3000), kAminoAcids, 13);
      dotColumns = Mutated(dotRows, kAminoAcids, 14);
      const size_t stored = quillon::bench::Sized<size_t>(10000, 1000);
      Add(dotRows.substr(0, stored), 2, "c", storedPair);
      Add(dotColumns.substr(0, stored), 2, "d", storedPair);
    }
    if (in.dots) blosum = quillon::bench::ShippedTableBytes("BLOSUM62.tb6");
  }
  ~CBench() { CloseResFile(views); }
  void Add(const std::string& text, int32_t kind, const char* name, TSequenceSpecifierList& list) {
    Append(sequences.Add(kind, name, [&](TSequence& s) { quillon::bench::AppendResidues(s, text); }), list);
  }
  static void Append(const TSequenceReference& reference, TSequenceSpecifierList& list) {
    list.AppendSpecifier(static_cast<TSequenceSpecifier*>(reference.Clone(nullptr)));
  }
  // Opened before the documents, whose set-up then finds it open and does not read it again.
  ResFileRefNum views = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  quillon::bench::CBenchSequences sequences;
  TSequenceSpecifierList alignPair;
  TSequenceSpecifierList storedPair;
  std::string dotRows, dotColumns;
  std::string iub, blosum;
};

std::unique_ptr<CBench> gBench;

CBench& Bench() {
  if (!gBench) gBench = std::make_unique<CBench>(CInputs{});
  return *gBench;
}

// One run of the analysis over the pair, in a scratch notebook; `check` reads its first result.
void RunOnce(int32_t analysisID, const TSequenceSpecifierList& pair, const std::function<void(TAnalysisArgs&)>& setup,
             const std::function<void(TAnalysisResults&)>& check) {
  quillon::bench::RunIntoScratchNotebook(analysisID, pair, setup, [&](TCloneableList& results) {
    check(*static_cast<TAnalysisResults*>(results.At(1)));
  });
}

// The global alignment as the peer runs it: the IUB table, gap opening 10, extension 0.5, and the
// significance test over that many shuffled copies (none: no test).
void AlignmentSetup(TAnalysisArgs& args, int32_t shuffles) {
  CBench& b = Bench();
  auto& settings = dynamic_cast<TGlobalAlignArgs&>(args).Settings();
  settings.useTable = true;
  settings.gapOpen = 10;
  settings.gapExtend = 0.5f;
  settings.significance = shuffles > 0;
  settings.shuffleCount = shuffles;
  args.SetTableData(NewHandleFromBytes(b.iub.data(), b.iub.size()));
  args.SetTableListKey(kCachedTableKey);
}

void BM_GlobalAlignmentWith100Shuffles(benchmark::State& state) {
  CBench& b = Bench();
  float score = 0, z = 0;
  for (auto _ : state) {
    RunOnce(
        kDnaGlobalAlignID, b.alignPair, [](TAnalysisArgs& args) { AlignmentSetup(args, quillon::bench::Sized(100, 10)); },
        [&](TAnalysisResults& results) {
          score = static_cast<TGlobalAlignResults&>(results).fScore;
          z = static_cast<TGlobalAlignResults&>(results).fZScore;
        });
  }
  if (!(z > 0)) state.SkipWithError("the related pair is not significant");
  state.counters["score"] = score;
  state.counters["z"] = z;
}

// The window scores of the pair (window 10, BLOSUM62), each row handed to the sink.
void DotMatrixScores(const std::function<void(int32_t row, const float* values, int32_t count)>& sink) {
  CBench& b = Bench();
  TPeptideDotMatrixArgs args;
  std::vector<uint8_t> rows(b.dotRows.size()), columns(b.dotColumns.size());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = args.ResidueIndex(uint8_t(b.dotRows[i]));
  for (size_t i = 0; i < columns.size(); ++i) columns[i] = args.ResidueIndex(uint8_t(b.dotColumns[i]));
  args.SetTableData(NewHandleFromBytes(b.blosum.data(), b.blosum.size()));
  const std::vector<float> matrix = args.ReadScoreMatrix();
  ComputeDotMatrixRows(rows, columns, matrix, args.AlphabetSize(), 10, sink, nullptr);
}

void BM_DotMatrixWindowScores(benchmark::State& state) {
  CBench& b = Bench();
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    DotMatrixScores([&](int32_t, const float* values, int32_t count) {
      for (int32_t c = 0; c < count; ++c) hits += values[c] >= 23.0f;
    });
  }
  state.counters["cells"] = double(int64_t(b.dotRows.size() - 9) * int64_t(b.dotColumns.size() - 9));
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

// The file modes: one run from the FASTA files to the text file of the results.
// The output file, opened for writing; null (and said why) when it cannot be.
std::FILE* OpenOutput(const char* out) {
  std::FILE* file = std::fopen(out, "w");
  if (file == nullptr) std::perror(out);
  return file;
}

// The aligned pair as the program's text export writes it (numbered lines of 50 columns, the class
// symbols between them), after the score; its CR line ends written as the text files' LF.
void WriteAlignment(std::FILE* file, TGlobalAlignResults& aligned) {
  std::fprintf(file, "score\t%.1f\n", double(aligned.fScore));
  aligned.fLineWidth = 50;
  TGlobalAlignPlot plot;
  plot.SetResultsItem(&aligned);
  CMemoryStream_AC text;
  plot.WriteAlignmentText(text);
  std::string bytes = text.BytesAsString();
  std::replace(bytes.begin(), bytes.end(), '\r', '\n');
  std::fwrite(bytes.data(), 1, bytes.size(), file);
}

// One alignment of the pair with its traceback, written as the text export writes it (beside
// needle aligning the same pair).
int AlignPairFileMode(const char* a, const char* b, const char* out) {
  std::FILE* file = OpenOutput(out);
  if (file == nullptr) return 1;
  gBench = std::make_unique<CBench>(CInputs{a, b, nullptr, nullptr, true, false});
  int64_t columns = 0;
  RunOnce(
      kDnaGlobalAlignID, Bench().alignPair, [](TAnalysisArgs& args) { AlignmentSetup(args, 0); },
      [&](TAnalysisResults& results) {
        auto& aligned = static_cast<TGlobalAlignResults&>(results);
        columns = aligned.FirstText() != nullptr ? aligned.FirstText()->GetDataLength() : 0;
        WriteAlignment(file, aligned);
      });
  const bool written = std::fclose(file) == 0;
  gBench.reset();
  return columns > 0 && written ? 0 : 1;
}

// One alignment with its traceback, then the significance test's shuffled copies scored without
// one; the score and the test's figures written.
int AlignmentFileMode(const char* a, const char* b, const char* out) {
  std::FILE* file = OpenOutput(out);
  if (file == nullptr) return 1;
  gBench = std::make_unique<CBench>(CInputs{a, b, nullptr, nullptr, true, false});
  bool significant = false;
  RunOnce(
      kDnaGlobalAlignID, Bench().alignPair, [](TAnalysisArgs& args) { AlignmentSetup(args, 100); },
      [&](TAnalysisResults& results) {
        const auto& aligned = static_cast<TGlobalAlignResults&>(results);
        std::fprintf(file, "score\t%.1f\nmean\t%.3f\ndeviation\t%.3f\nz\t%.3f\n", double(aligned.fScore),
                     double(aligned.fMean), double(aligned.fDeviation), double(aligned.fZScore));
        significant = aligned.fZScore > 0;
      });
  const bool written = std::fclose(file) == 0;
  gBench.reset();
  return significant && written ? 0 : 1;
}

int DotMatrixFileMode(const char* a, const char* b, const char* out) {
  std::FILE* file = OpenOutput(out);
  if (file == nullptr) return 1;
  gBench = std::make_unique<CBench>(CInputs{nullptr, nullptr, a, b, false, true});
  DotMatrixScores([&](int32_t row, const float* values, int32_t count) {
    for (int32_t c = 0; c < count; ++c)
      if (values[c] >= 23.0f) std::fprintf(file, "%d\t%d\t%.0f\n", row + 1, c + 1, double(values[c]));
  });
  const bool written = std::fclose(file) == 0;
  gBench.reset();
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "--align-pair") == 0) return AlignPairFileMode(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "--global-align") == 0) return AlignmentFileMode(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "--dot-matrix") == 0) return DotMatrixFileMode(argv[2], argv[3], argv[4]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_comparison: %s\n", e.what());
    return 1;
  }
  const int status = quillon::bench::RunBenchmarks(argc, argv);
  // The inputs close their resource file now, while the resource manager is still there (not
  // among the static objects destroyed after it).
  gBench.reset();
  return status;
}
