// Physical characteristics and the pH titration of a long protein (2,000,000 residues; with
// --small 20,000) as a run computes them: the run's input stream, its results in a scratch
// notebook, the residues counted once, then the 300 curve points and the bisection on the counts.
//
// compare_iep.sh measures the titration beside EMBOSS iep, whole process against whole process
// over the same FASTA file, with this program's mode
//   bench_physchar --titration IN.fa OUT  from the process's start: imports the file as File >
//                                         Import does, runs the titration over its first
//                                         sequence into a scratch notebook and writes the pI
//                                         and the three curves to OUT.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The mode of compare_iep.sh: the protein file imported as File > Import reads it, the pH titration
// run over its first sequence into a scratch notebook, and its result written: the isoelectric
// point, then a line per pH of the curves (pH, net, positive and negative charge).
int TitrateFile(const char* fasta, const char* out) {
  const CBench protein(CBench::File{fasta});
  std::FILE* file = std::fopen(out, "w");
  if (file == nullptr) {
    std::perror(out);
    return 1;
  }
  float pI = NAN;
  quillon::bench::RunIntoScratchNotebook(
      kTitrationID, *protein.input, [](TAnalysisArgs&) {},
      [&](TCloneableList& results) {
        auto* titration = dynamic_cast<TPHPIResults*>(results.At(1));
        if (titration == nullptr) return;
        pI = titration->GetIsoelectricPoint();
        std::fprintf(file, "Isoelectric point\t%.4f\npH\tnet\tpositive\tnegative\n", double(pI));
        auto curve = [&](int32_t n) { return dynamic_cast<TGraphPoints*>(titration->GetDataSet(n)); };
        TGraphPoints* net = curve(1);
        TGraphPoints* positive = curve(2);
        TGraphPoints* negative = curve(3);
        for (int32_t i = 1; net != nullptr && positive != nullptr && negative != nullptr && i <= net->GetCount(); ++i)
          std::fprintf(file, "%.2f\t%.4f\t%.4f\t%.4f\n", double(net->GetPoint(i).x), double(net->GetPoint(i).y),
                       double(positive->GetPoint(i).y), double(negative->GetPoint(i).y));
      },
      quillon::bench::FinishRun::kYes);
  return std::fclose(file) == 0 && !std::isnan(pI) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--titration") == 0)
    return quillon::bench::RunFileMode("bench_physchar", [&] { return TitrateFile(argv[2], argv[3]); });
  return quillon::bench::RunBenchmarks(argc, argv);
}
