// The first analyses as a run computes them, from the input specifier to the filled point set:
// the Kyte-Doolittle hydropathy profile (window 19) over a 30,000-residue protein and the GC
// composition along a 5 Mb genome (window 20). Each iteration makes the run's input stream (which
// copies the range out of its document), the results and their data sets in a scratch notebook,
// and computes. With --small the protein has 3,000 residues and the genome 50,000.
//
// compare_emboss.sh runs the same inputs through EMBOSS pepwindow and compseq in the same run: it
// passes its FASTA files in QUILLON_BENCH_PROTEIN and QUILLON_BENCH_GENOME, which then replace the
// random sequences made here.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "analyses/dna/Composition.h"
#include "analyses/protein/ProfileScales.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Handles.h"
#include "platform/files/FileStream.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"

namespace {

constexpr int32_t kCompositionAlongID = 7;
constexpr int32_t kHydropathyID = 14;

// The residues of a FASTA file named by the variable, or count random letters of the alphabet.
std::string Residues(const char* variable, size_t count, const char* alphabet, uint32_t seed) {
  if (const char* path = std::getenv(variable)) {
    std::ifstream in(path);
    std::string line, out;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '>')
        for (char c : line)
          if (std::isalpha(static_cast<unsigned char>(c))) out += c;
    return out;
  }
  std::mt19937 random(seed);
  const size_t n = std::char_traits<char>::length(alphabet);
  std::string out(count, 'A');
  for (char& c : out) c = alphabet[random() % n];
  return out;
}

struct CBench {
  CBench() {
    // The parameters' names (the run titles) come from the views resource file.
    views = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
    RegisterCopyableClasses();
    RegisterAnalysisFrameworkClasses();
    RegisterCompositionClasses();
    RegisterProfileClasses();
    const std::string protein = Residues("QUILLON_BENCH_PROTEIN", quillon::bench::Sized<size_t>(30000, 3000),
                                         "ARNDCQEGHILKMFPSTWYV", 5);
    const std::string genome = Residues("QUILLON_BENCH_GENOME", quillon::bench::Sized<size_t>(5000000, 50000),
                                        "ACGT", 7);
    proteinLength = int64_t(protein.size());
    genomeLength = int64_t(genome.size());
    proteinRef = &sequences.Add(2, "protein", [&](TSequence& s) { quillon::bench::AppendResidues(s, protein); });
    genomeRef = &sequences.Add(1, "genome", [&](TSequence& s) { quillon::bench::AppendResidues(s, genome); });
    // The scale as the parameters hold it after their panel loaded it.
    std::ifstream table(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "Kyte-Doolittle.tb9",
                        std::ios::binary);
    scale.assign(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
  }
  ~CBench() { CloseResFile(views); }
  quillon::bench::CBenchSequences sequences;
  ResFileRefNum views = kResFileNotOpened;
  const TSequenceReference* proteinRef = nullptr;
  const TSequenceReference* genomeRef = nullptr;
  int64_t proteinLength = 0;
  int64_t genomeLength = 0;
  std::string scale;
};

CBench& Bench() {
  static CBench bench;
  return bench;
}

// One run of the analysis over the input; answers the number of points computed.
int32_t RunOnce(int32_t analysisID, const TSequenceReference& input, const std::function<void(TAnalysisArgs&)>& setup) {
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
    count = static_cast<TGraphPoints*>(static_cast<TGraphResults*>(results.At(1))->GetDataSet(1))->GetCount();
    PerformDelayedNotifies();
  }
  return count;
}

void BM_HydropathyProfile(benchmark::State& state) {
  CBench& b = Bench();
  int32_t points = 0;
  for (auto _ : state) {
    points = RunOnce(kHydropathyID, *b.proteinRef, [&](TAnalysisArgs& args) {
      auto& profile = dynamic_cast<TSlidingWindowArgs&>(args);
      profile.fWindow = 19;
      args.SetTableData(NewHandleFromBytes(b.scale.data(), b.scale.size()));
      args.SetTableListKey(kCachedTableKey);
    });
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

}  // namespace

int main(int argc, char** argv) { return quillon::bench::RunBenchmarks(argc, argv); }
