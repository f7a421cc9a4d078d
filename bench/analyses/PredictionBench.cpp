// The secondary-structure predictions over a 30,000-residue protein (with --small 3,000) as a run
// computes them into a scratch notebook, and the redraw of a helical wheel of 30,000 residues
// into an offscreen picture of 800 x 800 pixels (marks, fills and guide rings; no numbers).
//
// compare_garnier.sh runs Garnier-Robson and Chou-Fasman beside EMBOSS garnier, whole process
// against whole process over the same FASTA file, with this program's mode
//   QUILLON_BENCH_PREDICT_ONCE=<fasta file>  from the process's start: reads the file, makes the
//                                            sequence, runs both predictions into a scratch
//                                            notebook and prints the counts of helix windows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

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

// The mode of compare_garnier.sh; answers -1 when it is not asked for.
int RunScriptMode() {
  const char* fasta = std::getenv("QUILLON_BENCH_PREDICT_ONCE");
  if (fasta == nullptr) return -1;
  const CBench protein(quillon::bench::ReadFastaResidues(fasta));
  const TSequenceReference& input = *protein.input;
  const int32_t garnier = RunOnce(kGarnierRobsonID, input);
  const int32_t chou = RunOnce(kChouFasmanID, input);
  std::printf("%zu residues, helix windows: Garnier-Robson %d, Chou-Fasman %d\n", size_t(protein.length), garnier, chou);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = quillon::bench::RunFileMode("bench_predictions", RunScriptMode); status >= 0) return status;
  return quillon::bench::RunBenchmarks(argc, argv);
}
