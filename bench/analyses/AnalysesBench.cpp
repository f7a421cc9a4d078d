// The first analyses as a run computes them, from the input specifier to the filled point set:
// the Kyte-Doolittle hydropathy profile (window 19) over a 30,000-residue protein and the GC
// composition along a 5 Mb genome (window 20). Each iteration makes the run's input stream (which
// copies the range out of its document), the results and their data sets in a scratch notebook,
// and computes. With --small the protein has 3,000 residues and the genome 50,000.
//
// For the side-by-side run with EMBOSS (compare_emboss.sh), the program instead works from file
// to file as the peers do, once:
//   bench_analyses --hydropathy PROTEIN.fa OUT          (beside pepwindow -window 19)
//   bench_analyses --composition-along GENOME.fa OUT    (beside freak -letters GC -window 20)
// It starts, loads its resources and tables, imports the first sequence of the file as File >
// Import reads it, runs the analysis and writes one "position<TAB>value" line per point to OUT,
// positions as the peers number them (the window's middle for the profile, its first residue for
// the composition, from 1), the composition as the count of G and C in the window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analyses/dna/Composition.h"
#include "analyses/protein/ProfileScales.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/analyses/AnalysisBenchSupport.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Handles.h"
#include "platform/files/FileStream.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"

namespace {

constexpr int32_t kCompositionAlongID = 7;
constexpr int32_t kHydropathyID = 14;

struct CBench {
  // The sequences come from sequence files when named (the file modes) or from the variables,
  // else they are random.
  explicit CBench(const char* proteinFile = nullptr, const char* genomeFile = nullptr) {
    RegisterCopyableClasses();
    RegisterAnalysisFrameworkClasses();
    RegisterCompositionClasses();
    RegisterProfileClasses();
    if (proteinFile != nullptr) setenv("QUILLON_BENCH_PROTEIN", proteinFile, 1);
    if (genomeFile != nullptr) setenv("QUILLON_BENCH_GENOME", genomeFile, 1);
    const bool fileMode = proteinFile != nullptr || genomeFile != nullptr;
    if (!fileMode || proteinFile != nullptr) {
      proteinRef = &quillon::bench::FileOrRandomSequence(sequences, 2, "QUILLON_BENCH_PROTEIN", quillon::bench::Sized<size_t>(30000, 3000),
                          "ARNDCQEGHILKMFPSTWYV", 5);
      proteinLength = sequences.LengthOf(*proteinRef);
    }
    if (!fileMode || genomeFile != nullptr) {
      genomeRef = &quillon::bench::FileOrRandomSequence(sequences, 1, "QUILLON_BENCH_GENOME", quillon::bench::Sized<size_t>(5000000, 50000), "ACGT", 7);
      genomeLength = sequences.LengthOf(*genomeRef);
    }
    // The scale as the parameters hold it after their panel loaded it.
    std::ifstream table(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "Kyte-Doolittle.tb9",
                        std::ios::binary);
    scale.assign(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
  }
  ~CBench() { CloseResFile(views); }
  // The parameters' names (the run titles) come from the views resource file, opened before the
  // documents so that their set-up finds it open (as in the program) and does not read it again.
  ResFileRefNum views = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  quillon::bench::CBenchSequences sequences;
  const TSequenceReference* proteinRef = nullptr;
  const TSequenceReference* genomeRef = nullptr;
  int64_t proteinLength = 0;
  int64_t genomeLength = 0;
  std::string scale;
};

// The benchmarks' inputs, made on first use (the file modes make theirs from the files).
std::unique_ptr<CBench> gBench;

CBench& Bench() {
  if (gBench == nullptr) gBench = std::make_unique<CBench>();
  return *gBench;
}

// One run of the analysis over the input; answers the number of points computed, and hands
// them to `points` when asked.
int32_t RunOnce(int32_t analysisID, const TSequenceReference& input, const std::function<void(TAnalysisArgs&)>& setup,
                const std::function<void(TGraphPoints&)>& points = {}) {
  TAnalysis run(analysisID, nullptr);
  TAnalysisArgs& args = *run.GetArgs();
  setup(args);
  TBlockStreamDocument notebook(nullptr);
  int32_t count = 0;
  {
    TCloneableList results;
    args.SetRunDataForSequence(&run, &notebook, input, &results);
    args.CreateResults();
    args.Analyse();
    auto* set = static_cast<TGraphPoints*>(static_cast<TGraphResults*>(results.At(1))->GetDataSet(1));
    count = set->GetCount();
    if (points) points(*set);
    PerformDelayedNotifies();
  }
  return count;
}

void HydropathySetup(TAnalysisArgs& args) {
  auto& profile = dynamic_cast<TSlidingWindowArgs&>(args);
  profile.fWindow = 19;
  args.SetTableData(NewHandleFromBytes(Bench().scale.data(), Bench().scale.size()));
  args.SetTableListKey(kCachedTableKey);
}

void BM_HydropathyProfile(benchmark::State& state) {
  CBench& b = Bench();
  int32_t points = 0;
  for (auto _ : state) {
    points = RunOnce(kHydropathyID, *b.proteinRef, HydropathySetup);
  }
  if (points != b.proteinLength - 18) state.SkipWithError("wrong number of points");
  state.counters["residues"] = double(b.proteinLength);
  state.SetItemsProcessed(int64_t(state.iterations()) * b.proteinLength);
}

void BM_GCCompositionAlongGenome(benchmark::State& state) {
  CBench& b = Bench();
  int32_t points = 0;
  for (auto _ : state) points = RunOnce(kCompositionAlongID, *b.genomeRef, [](TAnalysisArgs&) {});
  if (points != b.genomeLength - 19) state.SkipWithError("wrong number of points");
  state.counters["residues"] = double(b.genomeLength);
  state.SetItemsProcessed(int64_t(state.iterations()) * b.genomeLength);
}

BENCHMARK(BM_HydropathyProfile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GCCompositionAlongGenome)->Unit(benchmark::kMillisecond);

// Writes a line per point, "x<tab>y" (x with no decimals, y with six, as printf's %.0f and %.6f
// write them), read from the set in pieces and formatted without the C library's printf.
void WritePoints(TGraphPoints& points, double shift, std::FILE* file) {
  constexpr int32_t kPiece = 1024;
  std::vector<GraphPoint> piece;
  std::string text;
  char number[64];
  auto put = [&](double value, int decimals) {
    const std::to_chars_result end = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, decimals);
    text.append(number, end.ptr);
  };
  for (int32_t first = 1; first <= points.GetCount(); first += kPiece) {
    points.GetPoints(first, std::min(kPiece, points.GetCount() - first + 1), piece);
    text.clear();
    for (const GraphPoint& p : piece) {
      put(double(p.x) + shift, 0);
      text.push_back('\t');
      put(double(p.y), 6);
      text.push_back('\n');
    }
    std::fwrite(text.data(), 1, text.size(), file);
  }
}

// The file modes: one run from the FASTA file to the text file of its points.
int FileMode(int32_t analysisID, const char* fasta, const char* out) {
  const bool profile = analysisID == kHydropathyID;
  gBench = std::make_unique<CBench>(profile ? fasta : nullptr, profile ? nullptr : fasta);
  CBench& b = *gBench;
  std::FILE* file = std::fopen(out, "w");
  if (file == nullptr) {
    std::perror(out);
    return 1;
  }
  // Both analyses put a point at the middle of its window, numbered from 1 (the 10th residue of a
  // window of 19 or 20): pepwindow does the same, freak numbers a window by its first residue.
  const double shift = profile ? 0.0 : -9.0;
  const int32_t count = RunOnce(analysisID, profile ? *b.proteinRef : *b.genomeRef,
                                profile ? std::function<void(TAnalysisArgs&)>(HydropathySetup) : [](TAnalysisArgs&) {},
                                [&](TGraphPoints& points) { WritePoints(points, shift, file); });
  const bool failedWriting = std::ferror(file) != 0;
  const bool written = std::fclose(file) == 0 && !failedWriting;
  gBench.reset();
  return count > 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--hydropathy") == 0)
    return quillon::bench::RunFileMode("bench_analyses", [&] { return FileMode(kHydropathyID, argv[2], argv[3]); });
  if (argc == 4 && std::strcmp(argv[1], "--composition-along") == 0)
    return quillon::bench::RunFileMode("bench_analyses", [&] { return FileMode(kCompositionAlongID, argv[2], argv[3]); });
  const int status = quillon::bench::RunBenchmarks(argc, argv);
  // The inputs close their resource file now, while the resource manager is still there (not
  // among the static objects destroyed after it).
  gBench.reset();
  return status;
}
