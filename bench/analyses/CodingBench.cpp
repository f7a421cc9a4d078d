// The ORF scan, codon preference and the coding test over a bacterial genome, as a run computes
// them: from the input specifier to the filled point sets in a scratch notebook; and the ORF map
// of the genome redrawn.
//
//   bench_coding                       Google Benchmark over $QUILLON_GENOME (a GenBank or FASTA
//                                      file) or a random 5 Mb genome (with --small: 50 kb)
//   bench_coding --run WHAT IN OUT     one whole run, file to file, for the run beside EMBOSS
//                                      (compare_emboss_coding.sh): the genome file IN imported
//                                      into an open DNA document as File > Import reads it (and
//                                      read as linear, as EMBOSS reads it), the analysis WHAT
//                                      (orfs, codonpref, tcode) run over that sequence, and its
//                                      whole result written into the
//                                      block-stream file OUT as a notebook stores results (the
//                                      result objects in the main stream, each point set in a
//                                      stream of its own)
//   bench_coding --run WHAT IN OUT --count
//                                      the same, then the ORF results' points read back and told
//                                      apart: the ORFs (beside the peer's) and the rare codons
//                                      (not in a timed run: no user's run reads them all back)
//
// The settings are those of the EMBOSS runs beside them: ORFs from stop to stop of at least 100
// codons with the E. coli table (getorf -find 0 -minsize 297); codon preference over 30 codons
// (syco -window 30 with Eecoli.cut); the coding test over 200 bases (tcode -window 200).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "analyses/dna/CodingTest.h"
#include "analyses/dna/ORFResults.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/sequence_editor/BenchProgram.h"
#include "bench/analyses/AnalysisBenchSupport.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Handles.h"
#include "platform/files/File.h"
#include "platform/gfx/Offscreen.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceSupport.h"
#include "sequence/SequenceTextFiles.h"

namespace {

constexpr int32_t kORFID = 23;
constexpr int32_t kCodonPreferenceID = 31;
constexpr int32_t kTestCodeID = 38;

// A notebook's block streams on disk: the run's results in the main stream, their point sets in
// streams of their own.
class CResultsFile : public TBlockStreamDocument {
 public:
  CResultsFile() : TBlockStreamDocument(nullptr) { SetFileType('Ntbk'); }
  void WriteContent() override {
    if (fResults == nullptr) return;
    std::unique_ptr<TBlockStream> main = MainStream();
    fResults->WriteTo(*main);
  }
  TCloneableList* fResults = nullptr;
};

struct CBench {
  CBench() {
    ecoli = quillon::bench::ShippedTableBytes("E. coli K12.tb5");
  }
  ~CBench() { CloseResFile(views); }
  const TSequenceReference& Genome(const std::string& residues) {
    return sequences.Add(1, "genome", [&](TSequence& s) { quillon::bench::AppendResidues(s, residues); });
  }
  // The first sequence of a genome file imported into the open DNA document as File > Import
  // reads it, then read as linear whatever its entry says, as getorf reads it (a circle's wrap
  // pass would add the ORFs through the origin).
  const TSequenceReference& ImportGenome(const std::string& path) {
    const TSequenceReference& genome = sequences.ImportFirst(1, path);
    if (auto* dna = dynamic_cast<TNucleotideSequence*>(&sequences.SequenceOf(genome))) dna->SetCircular(false);
    return genome;
  }
  // The program's start-up first (resources, preferences of the run's own, classes, hooks), then
  // the open documents of the benchmark, which take the place of the program's.
  bool prepared = (PrepareProgramForBench(), true);
  quillon::bench::CBenchSequences sequences;
  // The views resource file the start-up opened (the documents' set-up leaves it open).
  ResFileRefNum views = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  std::string ecoli;
};

CBench& Bench() {
  static CBench bench;
  return bench;
}

void SetUp(int32_t analysisID, TAnalysisArgs& args) {
  args.SetTableData(NewHandleFromBytes(Bench().ecoli.data(), Bench().ecoli.size()));
  args.SetTableListKey(kCachedTableKey);
  args.SetTableName("E. coli K12");
  if (analysisID == kCodonPreferenceID) dynamic_cast<TCodonPreferenceArgs&>(args).fWindow = 30;
  if (analysisID == kTestCodeID) dynamic_cast<TTestCodeArgs&>(args).fWindow = 200;
}

// What a run made: every point, and of the ORF results' points the ORFs (x < y, or x > y through
// the origin) and the rare codons (x = y).
struct CRunPoints {
  int64_t points = 0;
  int64_t orfs = 0;
  int64_t rareCodons = 0;
};

enum class CountORFs { kNo, kYes };

// One run into the notebook.
CRunPoints RunOnce(int32_t analysisID, const TSequenceReference& input, TBlockStreamDocument& notebook,
                   TCloneableList& results, CountORFs count = CountORFs::kNo) {
  TAnalysis run(analysisID, nullptr);
  TAnalysisArgs& args = *run.GetArgs();
  SetUp(analysisID, args);
  args.SetRunDataForSequence(&run, &notebook, input, &results);
  args.CreateResults();
  args.Analyse();
  PerformDelayedNotifies();
  CRunPoints made;
  std::vector<GraphPoint> piece;
  for (int32_t n = 1; n <= results.GetCount(); ++n) {
    auto* graph = dynamic_cast<TGraphResults*>(results.At(n));
    if (graph == nullptr) continue;
    for (int32_t s = 1; s <= graph->DataSets().GetCount(); ++s) {
      auto* set = dynamic_cast<TGraphPoints*>(graph->GetDataSet(s));
      if (set == nullptr) continue;
      made.points += set->GetCount();
      if (count == CountORFs::kNo || dynamic_cast<TORFResults*>(graph) == nullptr) continue;
      for (int32_t first = 1; first <= set->GetCount(); first += 65536) {
        set->GetPoints(first, std::min(65536, set->GetCount() - first + 1), piece);
        for (const GraphPoint& p : piece) ++(p.x == p.y ? made.rareCodons : made.orfs);
      }
    }
  }
  return made;
}

const TSequenceReference& BenchGenome(int64_t& length) {
  static const TSequenceReference* reference = nullptr;
  static int64_t genomeLength = 0;
  if (reference == nullptr) {
    const char* path = std::getenv("QUILLON_GENOME");
    if (path != nullptr && !quillon::bench::SmallInputs())
      reference = &Bench().ImportGenome(path);
    else
      reference = &Bench().Genome(quillon::bench::RandomResidues(quillon::bench::Sized<size_t>(5000000, 50000), "ACGT", 35));
    genomeLength = Bench().sequences.LengthOf(*reference);
  }
  length = genomeLength;
  return *reference;
}

void RunBenchmark(benchmark::State& state, int32_t analysisID) {
  int64_t length = 0;
  const TSequenceReference& genome = BenchGenome(length);
  int64_t points = 0;
  for (auto _ : state) {
    TBlockStreamDocument notebook(nullptr);
    TCloneableList results;
    points = RunOnce(analysisID, genome, notebook, results).points;
  }
  if (points == 0) state.SkipWithError("the run made no points");
  state.counters["bases"] = double(length);
  state.counters["points"] = double(points);
  state.SetItemsProcessed(int64_t(state.iterations()) * length);
}

void BM_ORFsOfGenome(benchmark::State& state) { RunBenchmark(state, kORFID); }
void BM_CodonPreferenceOfGenome(benchmark::State& state) { RunBenchmark(state, kCodonPreferenceID); }
void BM_CodingTestOfGenome(benchmark::State& state) { RunBenchmark(state, kTestCodeID); }
BENCHMARK(BM_ORFsOfGenome)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodonPreferenceOfGenome)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodingTestOfGenome)->Unit(benchmark::kMillisecond);

// The ORF map of the whole genome redrawn as scrolling and resizing redraw it: six rows in a plot
// 1000 pixels wide in an offscreen world, every ORF drawn (most narrower than a pixel), the rare
// codons as one tick per pixel column. The first drawing, which reads the points, comes before.
void BM_DrawORFMapOfGenome(benchmark::State& state) {
  int64_t length = 0;
  const TSequenceReference& genome = BenchGenome(length);
  TBlockStreamDocument notebook(nullptr);
  TCloneableList results;
  const int64_t orfs = RunOnce(kORFID, genome, notebook, results, CountORFs::kYes).orfs;
  auto* map = dynamic_cast<TORFResults*>(results.At(1));
  if (map == nullptr) {
    state.SkipWithError("the run made no ORF results");
    return;
  }
  constexpr Rect kArea{0, 0, 300, 1000};
  TORFPlot plot;
  plot.DidCreateFromResource();
  plot.fUserValue = 1;
  plot.SetFrame(VRect{kArea.top, kArea.left, kArea.bottom, kArea.right}, false);
  plot.SetResultsItem(map);
  OffscreenGWorld world(32, kArea);
  plot.DrawPoints(true, plot.GetExtent());
  for (auto _ : state) {
    world.Erase();
    plot.DrawPoints(true, plot.GetExtent());
  }
  state.counters["bases"] = double(length);
  state.counters["ORFs"] = double(orfs);
}
BENCHMARK(BM_DrawORFMapOfGenome)->Unit(benchmark::kMillisecond);

// One whole run, file to file.
int RunFileToFile(const std::string& what, const std::string& in, const std::string& out, CountORFs count) {
  const int32_t id = what == "orfs" ? kORFID : what == "codonpref" ? kCodonPreferenceID : what == "tcode" ? kTestCodeID : 0;
  if (id == 0) {
    std::fprintf(stderr, "unknown analysis %s (orfs, codonpref, tcode)\n", what.c_str());
    return 2;
  }
  CBench& bench = Bench();
  const auto t0 = std::chrono::steady_clock::now();
  const TSequenceReference& genome = bench.ImportGenome(in);
  std::filesystem::remove(out);
  CResultsFile notebook;
  TCloneableList results;
  const CRunPoints made = RunOnce(id, genome, notebook, results, count);
  notebook.fResults = &results;
  notebook.SaveAs(SpecFromPath(out));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // The ORFs stand beside the ORFs of the peer; the rare codons marked are said apart.
  if (count == CountORFs::kYes)
    std::printf("quillon %s: %lld ORFs, %lld rare codons, ", what.c_str(), static_cast<long long>(made.orfs),
                static_cast<long long>(made.rareCodons));
  else
    std::printf("quillon %s: ", what.c_str());
  std::printf("%lld points in all in %.0f ms (reading, analysis and saving, start-up not counted)\n",
              static_cast<long long>(made.points), ms);
  return made.points > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool counting = argc == 6 && std::strcmp(argv[5], "--count") == 0;
  if ((argc == 5 || counting) && std::strcmp(argv[1], "--run") == 0) {
    try {
      return RunFileToFile(argv[2], argv[3], argv[4], counting ? CountORFs::kYes : CountORFs::kNo);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "failed: %s\n", e.what());
      return 1;
    }
  }
  return quillon::bench::RunBenchmarks(argc, argv);
}
