// Physical characteristics and the pH titration of a long protein (2,000,000 residues; with
// --small 20,000) as a run computes them: the run's input stream, its results in a scratch
// notebook, the residues counted once, then the 300 curve points and the bisection on the counts.
//
// compare_iep.sh measures both beside EMBOSS iep, whole process against whole process over the
// same FASTA file, with this program's mode
//   QUILLON_BENCH_PI_ONCE=<fasta file>  from the process's start: reads the file, makes the
//                                       sequence, runs the physical characteristics and the
//                                       titration into a scratch notebook and prints the pI.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analyses/protein/PhysChar.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "bench/analyses/AnalysisBenchSupport.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/support/BenchSupport.h"
#include "sequence/SequenceSupport.h"

namespace {

constexpr int32_t kPhysCharID = 36;
constexpr int32_t kTitrationID = 37;
constexpr char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";

// The views resource file and the classes a run needs.
struct CProgram : quillon::bench::CBenchProgram {
  CProgram() : CBenchProgram(RegisterPhysCharClasses) {}
};

// One run over the input into a scratch notebook; answers its first result's isoelectric point
// (the titration's) or 0 (the table's).
float RunOnce(int32_t analysisID, const TSequenceReference& input) {
  float pI = 0.0f;
  quillon::bench::RunIntoScratchNotebook(
      analysisID, input, [](TAnalysisArgs&) {},
      [&](TCloneableList& results) {
        if (auto* titration = dynamic_cast<TPHPIResults*>(results.At(1))) pI = titration->GetIsoelectricPoint();
      },
      quillon::bench::FinishRun::kYes);
  return pI;
}

using CBench = quillon::bench::CProteinInput<CProgram>;

CBench& Bench() {
  static CBench bench(quillon::bench::RandomResidues(quillon::bench::Sized<size_t>(2000000, 20000), kAminoAcids, 5));
  return bench;
}

void BM_PhysicalCharacteristics(benchmark::State& state) {
  CBench& b = Bench();
  for (auto _ : state) RunOnce(kPhysCharID, *b.input);
  state.SetItemsProcessed(int64_t(state.iterations()) * b.length);
}

void BM_PHTitration(benchmark::State& state) {
  CBench& b = Bench();
  float pI = 0;
  for (auto _ : state) pI = RunOnce(kTitrationID, *b.input);
  if (!(pI > 1.0f && pI < 13.0f)) state.SkipWithError("no isoelectric point");
  state.counters["pI"] = double(pI);
  state.SetItemsProcessed(int64_t(state.iterations()) * b.length);
}

BENCHMARK(BM_PhysicalCharacteristics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PHTitration)->Unit(benchmark::kMillisecond);

// The mode of compare_iep.sh; answers -1 when it is not asked for.
int RunScriptMode() {
  const char* fasta = std::getenv("QUILLON_BENCH_PI_ONCE");
  if (fasta == nullptr) return -1;
  const CBench protein(quillon::bench::ReadFastaResidues(fasta));
  const TSequenceReference& input = *protein.input;
  RunOnce(kPhysCharID, input);
  const float pI = RunOnce(kTitrationID, input);
  std::printf("%zu residues, pI %.4f\n", size_t(protein.length), double(pI));
  return std::isnan(pI) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = quillon::bench::RunFileMode("bench_physchar", RunScriptMode); status >= 0) return status;
  return quillon::bench::RunBenchmarks(argc, argv);
}
