// The restriction map as a run computes it, from the input specifier to the finished match list:
// every enzyme of the shipped REBASE list (752) over a 5 Mb genome. Each iteration makes the run's
// input stream (a copy of the range out of its document), the results in a scratch notebook and
// the scratch streams of the sites, scans, and copies the sites into the match list. With
// --small the genome has 50,000 residues. The genome is random (50 % GC), or the first sequence of
// the file that QUILLON_BENCH_GENOME names, imported as File > Import reads it.
//
// compare_restrict.sh runs the whole program the same way beside EMBOSS restrict and Biopython's
// Bio.Restriction, each as a whole process from a FASTA file to a text file of cut positions:
//   bench_restriction --map genome.fa names.txt out.txt
// imports the genome as File > Import does, maps the enzymes named in names.txt (one a line) of
// the REBASE list, and writes one line per enzyme: its name, its number of sites and its cut
// positions (the residue after each cut, from 1).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "analyses/dna/Restriction.h"
#include "analysis/Analysis.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/Preferences.h"
#include "bench/analyses/AnalysisBenchSupport.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/support/BenchSupport.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"
#include "ui/NameChooser.h"

namespace {

constexpr char kListName[] = "REBASE Enzymes";

// The program's resources, classes and data folders (the shipped enzyme lists installed): those of
// $QUILLON_BENCH_HOME, as a user's later start finds them (compare_restrict.sh gives the program
// a home of its own, made by its first run), else of a throw-away home removed at the end.
struct CProgram {
  // Made first and let go last, as the documents a person has open outlive a run.
  quillon::bench::CBenchSequences sequences;
  quillon::bench::CBenchProgram program{[] {
                                          RegisterNameChooserClasses();
                                          RegisterRestrictionClasses();
                                        },
                                        quillon::bench::BenchHome::kNamed};
};

CProgram& Program() {
  static CProgram program;
  return program;
}

// One run of the restriction map over the input with the enzymes; answers the sites found and
// hands the finished results to `use`.
int64_t MapOnce(const TSequenceReference& input, const std::vector<Str255>& enzymes,
                const std::function<void(TDnaRestrictionResults&)>& use = nullptr) {
  int64_t sites = 0;
  auto setup = [&](TAnalysisArgs& parameters) {
    auto& args = dynamic_cast<TDnaRestrictionArgs&>(parameters);
    args.fEnzymeFile = kListName;
    for (const Str255& name : enzymes) args.GetChosen().AppendName(name);
  };
  quillon::bench::RunIntoScratchNotebook(kRestrictionAnalysisID, input, setup, [&](TCloneableList& results) {
    auto& map = dynamic_cast<TDnaRestrictionResults&>(*results.At(1));
    for (int32_t k = 1; k <= map.CountEnzymes(); ++k) {
      Str255 name;
      int16_t kind = 0;
      int32_t count = 0;
      map.ReadEnzymeEntry(k, name, kind, count);
      sites += count;
    }
    if (use) use(map);
  });
  return sites;
}

std::vector<Str255> AllEnzymes() {
  std::vector<Str255> names;
  for (const EnzymeRecord& record : LoadEnzymeList(kListName)) names.push_back(record.name);
  return names;
}

void BM_RestrictionMapAllEnzymes(benchmark::State& state) {
  CProgram& program = Program();
  static const TSequenceReference& input = quillon::bench::FileOrRandomSequence(
      program.sequences, 1, "QUILLON_BENCH_GENOME", quillon::bench::Sized<size_t>(5000000, 50000), "ACGT", 7);
  static const int64_t length = program.sequences.LengthOf(input);
  static const std::vector<Str255> enzymes = AllEnzymes();
  int64_t sites = 0;
  for (auto _ : state) sites = MapOnce(input, enzymes);
  if (enzymes.size() != 752 || sites <= 0) state.SkipWithError("no sites found");
  state.counters["enzymes"] = double(enzymes.size());
  state.counters["sites"] = double(sites);
  state.SetItemsProcessed(int64_t(state.iterations()) * length);
}

BENCHMARK(BM_RestrictionMapAllEnzymes)->Unit(benchmark::kMillisecond);

// The whole program's work for compare_restrict.sh: FASTA in (through the program's import),
// cut positions out.
int MapFile(const std::string& fasta, const std::string& namesFile, const std::string& outFile) {
  CProgram& program = Program();
  const TSequenceReference& input = program.sequences.ImportFirst(1, fasta);
  std::vector<Str255> enzymes;
  std::ifstream names(namesFile);
  for (std::string line; std::getline(names, line);)
    if (!line.empty()) enzymes.push_back(line);
  std::ofstream out(outFile);
  MapOnce(input, enzymes, [&](TDnaRestrictionResults& map) {
    for (int32_t k = 1; k <= map.CountEnzymes(); ++k) {
      Str255 name;
      int16_t kind = 0;
      int32_t count = 0;
      map.ReadEnzymeEntry(k, name, kind, count);
      out << name << '\t' << count;
      for (int32_t position = 0, cut = 0; map.ReadNextSite(position, cut);)
        if (IsStoredCut(cut)) out << '\t' << cut + 1;
      out << '\n';
    }
  });
  out.close();
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--map") == 0)
    return quillon::bench::RunFileMode("bench_restriction", [&] { return MapFile(argv[2], argv[3], argv[4]); });
  return quillon::bench::RunBenchmarks(argc, argv);
}
