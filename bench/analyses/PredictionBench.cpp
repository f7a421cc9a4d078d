// The secondary-structure predictions over a 30,000-residue protein (with --small 3,000) as a run
// computes them into a scratch notebook, and the redraw of a helical wheel of 30,000 residues
// into an offscreen picture of 800 x 800 pixels (marks, fills and guide rings; no numbers).
//
// compare_garnier.sh runs Garnier-Robson beside EMBOSS garnier, whole process against whole
// process over the same FASTA file, with this program's mode
//   bench_predictions --garnier IN.fa OUT   from the process's start: imports the file as File >
//                                           Import does, runs Garnier-Robson over its first
//                                           sequence into a scratch notebook and writes the
//                                           predicted state of every residue to OUT.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/HelicalWheelViews.h"
#include "analyses/protein/SecondaryStructure.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "bench/analyses/AnalysisBenchSupport.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/support/BenchSupport.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/QuickDraw.h"
#include "sequence/SequenceSupport.h"

namespace {

constexpr int32_t kGarnierRobsonID = 8;
constexpr int32_t kChouFasmanID = 24;

// The views resource file and the classes a run needs.
struct CProgram : quillon::bench::CBenchProgram {
  CProgram()
      : CBenchProgram([] {
          RegisterSecondaryStructureClasses();
          RegisterHelicalWheelClasses();
        }) {}
};

// One run into a scratch notebook; answers the number of helix windows of the state strip.
int32_t RunOnce(int32_t analysisID, const TSequenceReference& input) {
  int32_t helix = 0;
  quillon::bench::RunIntoScratchNotebook(
      analysisID, input, [](TAnalysisArgs&) {},
      [&](TCloneableList& results) {
        auto* states = dynamic_cast<TGraphResults*>(results.At(analysisID == kChouFasmanID ? 4 : 5));
        auto* points = states != nullptr ? dynamic_cast<TGraphPoints*>(states->GetDataSet(1)) : nullptr;
        for (int32_t i = 1; points != nullptr && i <= points->GetCount(); ++i) helix += points->GetPoint(i).y == 1.0f;
      },
      quillon::bench::FinishRun::kYes);
  return helix;
}

using CBench = quillon::bench::CProteinInput<CProgram>;

CBench& Bench() {
  static CBench bench(quillon::bench::RandomResidues(quillon::bench::Sized<size_t>(30000, 3000), "ARNDCQEGHILKMFPSTWYV", 7));
  return bench;
}

void BM_ChouFasman(benchmark::State& state) {
  CBench& b = Bench();
  int32_t helix = 0;
  for (auto _ : state) helix = RunOnce(kChouFasmanID, *b.input);
  if (helix <= 0) state.SkipWithError("no helix predicted");
  state.SetItemsProcessed(int64_t(state.iterations()) * b.length);
}

void BM_GarnierRobson(benchmark::State& state) {
  CBench& b = Bench();
  int32_t helix = 0;
  for (auto _ : state) helix = RunOnce(kGarnierRobsonID, *b.input);
  if (helix <= 0) state.SkipWithError("no helix predicted");
  state.SetItemsProcessed(int64_t(state.iterations()) * b.length);
}

// The wheel of 30,000 residues (always that many: the redraw is what a person waits for).
void BM_HelicalWheelRedraw(benchmark::State& state) {
  CBench& b = Bench();
  (void)b;
  TBlockStreamDocument notebook(nullptr);
  THelicalResults results(&notebook, "Helical Wheel: protein", "Hydrophobic", "Hydrophilic");
  std::mt19937 random(3);
  for (int32_t i = 0; i < 30000; ++i)
    results.GetPoints()->AddPoint(GraphPoint{4.5f, float(int32_t(random() % 91) - 45) / 10.0f, 0});
  THelicalPrefs options;
  const CPartTextStyle text = CPartTextStyle::OfSize(9);
  const Rect box{0, 0, 800, 800};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &box, nullptr, nullptr, 0) != 0 || world == nullptr) {
    state.SkipWithError("no offscreen port");
    return;
  }
  CGrafPtr oldPort = nullptr;
  GDHandle oldDevice = nullptr;
  GetGWorld(&oldPort, &oldDevice);
  SetGWorld(world, nullptr);
  int16_t spacing = 0;
  for (auto _ : state) {
    EraseRect(&box);
    spacing = DrawHelicalWheel(box, *results.GetPoints(), results, options, text);
  }
  SetGWorld(oldPort, oldDevice);
  DisposeGWorld(world);
  state.counters["ring_spacing"] = spacing;
  state.SetItemsProcessed(int64_t(state.iterations()) * 30000);
}

BENCHMARK(BM_ChouFasman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GarnierRobson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelicalWheelRedraw)->Unit(benchmark::kMillisecond);

// The state letters of the Garnier-Robson strip's bit codes (1 alpha, 2 beta, 4 turn, 8 coil), as
// EMBOSS garnier names them.
char StateLetter(float bits) {
  switch (int(bits)) {
    case 1: return 'H';
    case 2: return 'E';
    case 4: return 'T';
    default: return 'C';
  }
}

// The mode of compare_garnier.sh: the protein file imported as File > Import reads it, Garnier-Robson
// run over its first sequence into a scratch notebook, and the prediction written: the residues in
// lines of 50, each followed by the line of its states (H, E, T, C; '.' for the first and last 8
// residues, which centre no window), then the count of each state.
int PredictFile(const char* fasta, const char* out) {
  CBench protein(CBench::File{fasta});
  const TSequenceReference& input = *protein.input;
  const std::string residues = protein.sequences.ResiduesOf(input);
  std::string states(residues.size(), '.');
  quillon::bench::RunIntoScratchNotebook(
      kGarnierRobsonID, input, [](TAnalysisArgs&) {},
      [&](TCloneableList& results) {
        auto* strip = dynamic_cast<TGraphResults*>(results.At(5));
        auto* points = strip != nullptr ? dynamic_cast<TGraphPoints*>(strip->GetDataSet(1)) : nullptr;
        // Read in pieces, as the program's own export of a curve reads its points.
        std::vector<GraphPoint> piece;
        constexpr int32_t kPiece = 4096;
        for (int32_t i = 1; points != nullptr && i <= points->GetCount(); i += kPiece) {
          points->GetPoints(i, std::min(kPiece, points->GetCount() - i + 1), piece);
          for (const GraphPoint& p : piece) {
            const size_t at = size_t(p.x) - 1;
            if (at < states.size()) states[at] = StateLetter(p.y);
          }
        }
      },
      quillon::bench::FinishRun::kYes);
  std::FILE* file = std::fopen(out, "w");
  if (file == nullptr) {
    std::perror(out);
    return 1;
  }
  std::fprintf(file, "Garnier-Robson, %zu residues\n", residues.size());
  for (size_t at = 0; at < residues.size(); at += 50) {
    const size_t n = std::min<size_t>(50, residues.size() - at);
    std::fprintf(file, "\n%8zu %.*s\n         %.*s\n", at + 1, int(n), residues.data() + at, int(n), states.data() + at);
  }
  std::fprintf(file, "\nResidue totals:");
  for (char state : {'H', 'E', 'T', 'C'})
    std::fprintf(file, " %c: %zd", state, std::count(states.begin(), states.end(), state));
  std::fprintf(file, "\n");
  const bool predicted = std::count(states.begin(), states.end(), '.') < std::ptrdiff_t(states.size());
  return std::fclose(file) == 0 && predicted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--garnier") == 0)
    return quillon::bench::RunFileMode("bench_predictions", [&] { return PredictFile(argv[2], argv[3]); });
  return quillon::bench::RunBenchmarks(argc, argv);
}
