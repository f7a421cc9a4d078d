// The PROSITE motif search and the protein cleavage as a run computes them: every motif of a
// PROSITE-sized motif file (1,300 patterns, generated here like PROSITE's: literal residues,
// sets, exclusions, gaps and ranges, a few anchored) over a 30,000-residue protein, and every
// protease of the shipped list over the same protein. Each iteration makes the run's input
// stream, its results in a scratch notebook, and searches (reading the motif file batch by batch).
// With --small: 130 patterns over 3,000 residues.
//
// compare_prosite.sh measures the motif search beside EMBOSS patmatmotifs, whole process against
// whole process over the same files, with the real PROSITE patterns. It uses two modes of this
// program:
//   QUILLON_BENCH_INSTALL_PROSITE=<folder>  installs that folder's prosite.dat and prosite.doc as
//                                           the user would
//   bench_prosite --search IN.fa OUT        one motif search with every motif, from the
//                                           process's start: imports the file as File > Import
//                                           does, searches its first sequence into a scratch
//                                           notebook and writes every hit to OUT
// The data folder is the one of $QUILLON_BENCH_HOME (the script gives the program one of its
// own), never the user's; without it a throw-away one is used.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "analyses/protein/Cleavage.h"
#include "analyses/protein/CleavageResults.h"
#include "analyses/protein/PrositeConvert.h"
#include "analyses/protein/PrositeFiles.h"
#include "analyses/protein/PrositeResults.h"
#include "analyses/protein/PrositeSearch.h"
#include "analysis/Analysis.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "bench/analyses/AnalysisBenchSupport.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/support/BenchSupport.h"
#include "platform/files/FileStream.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr char kAminoAcids[] = "ARNDCQEGHILKMFPSTWYV";

// A PROSITE-like pattern: 4 to 16 elements, mostly residues and sets, some exclusions and gaps.
std::string RandomPattern(std::mt19937& random) {
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  auto letter = [&] { return kAminoAcids[pick(20)]; };
  std::string pattern;
  if (pick(20) == 0) pattern += "<";
  const int elements = 4 + pick(13);
  for (int e = 0; e < elements; ++e) {
    if (e > 0) pattern += "-";
    const int kind = pick(20);
    if (kind < 9) {
      pattern += letter();
    } else if (kind < 14) {
      pattern += "[";
      for (int k = 2 + pick(4); k > 0; --k) pattern += letter();
      pattern += "]";
    } else if (kind < 16) {
      pattern += "{";
      for (int k = 1 + pick(3); k > 0; --k) pattern += letter();
      pattern += "}";
    } else if (kind < 18) {
      pattern += "x";
    } else if (kind < 19) {
      pattern += "x(" + std::to_string(2 + pick(3)) + ")";
    } else {
      const int low = 1 + pick(3);
      pattern += "x(" + std::to_string(low) + "," + std::to_string(low + 1 + pick(3)) + ")";
    }
  }
  if (pick(30) == 0) pattern += ">";
  return pattern + ".";
}

// prosite.dat and prosite.doc of n generated patterns.
void GenerateProsite(int n, std::string& dat, std::string& doc) {
  std::mt19937 random(1300);
  std::ostringstream d, t;
  d << "CC   ** Generated for Quillon's benchmark, laid out as PROSITE's. Release 2099_01 of 01-Jan-2099. **\n//\n";
  for (int i = 1; i <= n; ++i) {
    char accession[16], pdoc[16], name[32];
    std::snprintf(accession, sizeof accession, "PS%05d", i);
    std::snprintf(pdoc, sizeof pdoc, "PDOC%05d", i);
    std::snprintf(name, sizeof name, "BENCH_MOTIF_%04d", i);
    d << "ID   " << name << "; PATTERN.\nAC   " << accession << ";\nDE   Generated motif " << i << ".\nPA   "
      << RandomPattern(random) << "\nDO   " << pdoc << ";\n//\n";
    t << "{" << pdoc << "}\n{" << accession << "; " << name << "}\n{BEGIN}\nGenerated motif " << i << ".\n{END}\n";
  }
  dat = d.str();
  doc = t.str();
}

// The program's set-up for a run: a data folder (the one $QUILLON_BENCH_HOME names, else a
// throw-away one), the views resource file and the classes.
struct CProgram : quillon::bench::CBenchProgram {
  CProgram()
      : CBenchProgram(
            [] {
              RegisterPrositeClasses();
              RegisterCleavageClasses();
            },
            quillon::bench::BenchHome::kNamed) {}
};

// Every motif number of the installed motif file.
std::vector<int32_t> AllMotifs() {
  std::vector<int32_t> numbers;
  std::unique_ptr<FileStream> data = OpenPrositeData(true);
  if (data != nullptr)
    for (const PrositeListItem& item : ReadPrositeMotifList(*data)) numbers.push_back(item.motifNumber);
  return numbers;
}

// One run of the analysis over the input, its results into a scratch notebook; answers the
// results' entries and their hits (or sites).
void RunOnce(int32_t analysisID, const TSequenceReference& input, const std::function<void(TAnalysisArgs&)>& setup,
             int32_t& entries, int64_t& hits) {
  entries = 0;
  hits = 0;
  quillon::bench::RunIntoScratchNotebook(analysisID, input, setup, [&](TCloneableList& results) {
    if (auto* motifs = dynamic_cast<TPrositeResults*>(results.At(1))) {
      entries = motifs->CountEntries();
      for (int32_t e = 1; e <= entries; ++e) hits += motifs->ReadEntryHeader(e).hits;
    } else if (auto* sites = dynamic_cast<TProteinCleavageResults*>(results.At(1))) {
      entries = sites->CountEntries();
      for (int32_t e = 1; e <= entries; ++e) hits += sites->ReadEntryHeader(e).sites;
    }
  });
}

void SearchAll(TAnalysisArgs& args, const std::vector<int32_t>& motifs) {
  for (int32_t number : motifs) dynamic_cast<TPrositeMotifArgs&>(args).GetChosenGroup()->Insert(number);
}

struct CBench {
  CBench() {
    std::string dat, doc;
    GenerateProsite(quillon::bench::Sized(1300, 130), dat, doc);
    const PrositeConversion conversion = ConvertProsite(dat, doc);
    const std::string data = WritePrositeData(conversion.data);
    std::ofstream(gDataFolderRegistry->LocateFolderPath(kEnzymeListsFolder) / kPrositeDataName, std::ios::binary)
        .write(data.data(), std::streamsize(data.size()));
    motifs = AllMotifs();
    proteinRef = &quillon::bench::FileOrRandomSequence(sequences, 2, "QUILLON_BENCH_PROTEIN",
                                                         quillon::bench::Sized<size_t>(30000, 3000), kAminoAcids, 5);
    proteinLength = sequences.LengthOf(*proteinRef);
  }
  // The sequences first: they open and close the views file once for their alphabets.
  quillon::bench::CBenchSequences sequences;
  CProgram program;
  const TSequenceReference* proteinRef = nullptr;
  int64_t proteinLength = 0;
  std::vector<int32_t> motifs;
};

CBench& Bench() {
  static CBench bench;
  return bench;
}

void BM_PrositeMotifSearch(benchmark::State& state) {
  CBench& b = Bench();
  int32_t entries = 0;
  int64_t hits = 0;
  for (auto _ : state) RunOnce(kPrositeMotifSearchID, *b.proteinRef, [&](TAnalysisArgs& args) { SearchAll(args, b.motifs); }, entries, hits);
  if (entries != int32_t(b.motifs.size()) || entries == 0) state.SkipWithError("not every motif has its entry");
  state.counters["motifs"] = double(entries);
  state.counters["hits"] = double(hits);
  state.SetItemsProcessed(int64_t(state.iterations()) * b.proteinLength * entries);
}

void BM_ProteinCleavageShippedList(benchmark::State& state) {
  CBench& b = Bench();
  TProteinEnzymeList all;
  {
    std::unique_ptr<TFile> file(
        gDataFolderRegistry->OpenFile(kEnzymeListsFolder, kShippedProteaseList, kProteaseListType, false, false));
    if (file == nullptr || file->OpenFile() != noErr) return state.SkipWithError("no shipped protease list");
    FileStream stream(file.get());
    all.ReadListFile(stream);
  }
  int32_t entries = 0;
  int64_t sites = 0;
  for (auto _ : state)
    RunOnce(kProteinCleavageID, *b.proteinRef, [&](TAnalysisArgs& args) {
      auto& cleavage = dynamic_cast<TProteinCleavageArgs&>(args);
      cleavage.fListFile = kShippedProteaseList;
      for (int32_t i = 1; i <= all.GetCount(); ++i) cleavage.fChosen->AddName(all.GetNameInfo(i));
    }, entries, sites);
  if (entries != all.GetCount() || entries == 0) state.SkipWithError("not every protease has its entry");
  state.counters["proteases"] = double(entries);
  state.counters["sites"] = double(sites);
  state.SetItemsProcessed(int64_t(state.iterations()) * b.proteinLength * entries);
}

BENCHMARK(BM_PrositeMotifSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProteinCleavageShippedList)->Unit(benchmark::kMillisecond);

// The install mode of compare_prosite.sh; answers -1 when it is not asked for.
int RunScriptMode() {
  if (const char* folder = std::getenv("QUILLON_BENCH_INSTALL_PROSITE")) {
    CProgram program;
    const PrositeConversion conversion = InstallPrositeFiles(fs::path(folder) / "prosite.dat", fs::path(folder) / "prosite.doc");
    std::printf("installed %d motifs\n", conversion.patterns);
    return 0;
  }
  return -1;
}

// The search mode of compare_prosite.sh: the protein file imported as File > Import reads it, every
// installed motif searched in its first sequence into a scratch notebook, and every hit written:
// a line per motif with hits (its name, pattern and number of hits), then a line per hit (its
// first residue, from 1, and the residues it matched).
int SearchFile(const char* fasta, const char* out) {
  // The program first: the documents' set-up then finds the views file open, as in the program.
  CProgram program;
  quillon::bench::CBenchSequences sequences;
  const TSequenceReference& input = sequences.ImportFirst(2, fasta);
  const std::vector<int32_t> motifs = AllMotifs();
  std::ofstream file(out);
  int32_t entries = 0;
  quillon::bench::RunIntoScratchNotebook(
      kPrositeMotifSearchID, input, [&](TAnalysisArgs& args) { SearchAll(args, motifs); },
      [&](TCloneableList& results) {
        auto* found = dynamic_cast<TPrositeResults*>(results.At(1));
        entries = found != nullptr ? found->CountEntries() : 0;
        for (int32_t e = 1; e <= entries; ++e) {
          const PrositeEntryHeader header = found->ReadEntryHeader(e);
          if (header.hits == 0) continue;
          file << header.name << '\t' << header.pattern << '\t' << header.hits << '\n';
          for (int32_t h = 0; h < header.hits; ++h) {
            int32_t position = 0;
            Str255 text;
            found->ReadNextHit(position, text);
            file << '\t' << position + 1 << '\t' << text << '\n';
          }
        }
      });
  file.close();
  return file && entries == int32_t(motifs.size()) && entries > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--search") == 0)
    return quillon::bench::RunFileMode("bench_prosite", [&] { return SearchFile(argv[2], argv[3]); });
  if (const int status = quillon::bench::RunFileMode("bench_prosite", RunScriptMode); status >= 0) return status;
  return quillon::bench::RunBenchmarks(argc, argv);
}
