// Whole genomes in sequence documents: a GenBank genome imported into a new sequence document and
// saved (the file's format found first, as the import dialog finds it), and a genome read and
// written in another interchange format. The residues live in the document's block streams
// behind the sequence's cache window.
//
//   bench_sequence_editor --import-save IN.gbk OUT.nuc      one timed run with peak memory, for the
//                                                           run beside Biopython (compare_biopython.sh)
//   bench_sequence_editor --convert IN FORMAT OUT           read IN, write OUT in FORMAT (embl, fasta,
//                                                           genbank, gcg, pir, ...), for the run beside
//                                                           EMBOSS seqret (compare_seqret.sh)
//   bench_sequence_editor                                   Google Benchmark over $QUILLON_GENOME
//                                                           (with --small: a small GenBank file)
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/sequence_editor/BenchProgram.h"
#include "bench/support/BenchSupport.h"
#include "app/VersionStamp.h"
#include "platform/files/Files.h"
#include "platform/framework/ViewServer.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceDocument.h"

namespace fs = std::filesystem;

namespace {


int32_t FormatNamed(const std::string& name) {
  static const std::map<std::string, int32_t> formats = {
      {"strider", kSeqFormatStrider}, {"embl", kSeqFormatEMBL},   {"fitch", kSeqFormatFitch},
      {"gcg", kSeqFormatGCG},         {"genbank", kSeqFormatGenBank}, {"ig", kSeqFormatIG},
      {"nbrf", kSeqFormatNBRF},       {"fasta", kSeqFormatFASTA}, {"pir", kSeqFormatPIR},
      {"plain", kSeqFormatPlain},     {"tagged", kSeqFormatTagged}};
  auto it = formats.find(name);
  if (it == formats.end()) throw std::runtime_error("unknown format " + name);
  return it->second;
}

// Imports the file into a new document (format found from the file) and saves it; answers the
// residues read.
int64_t ImportAndSave(const std::string& in, const std::string& out) {
  TSequenceDocument document(nullptr, kDNASequenceDocument);
  const FSSpec file = SpecFromPath(in);
  document.ImportFile(file, ClassifySequenceFile('TEXT', file));
  document.SaveAs(SpecFromPath(out));
  int64_t residues = 0;
  for (int32_t i = 1; i <= document.GetTree().GetCount(); ++i) residues += document.GetTree().SequenceAt(i)->GetLength(0);
  return residues;
}

// Reads the file into a document's tree and writes every sequence in the format.
int64_t Convert(const std::string& in, int32_t format, const std::string& out) {
  TSequenceDocument document(nullptr, kDNASequenceDocument);
  const FSSpec file = SpecFromPath(in);
  document.GetTree().ImportFile(file, ClassifySequenceFile('TEXT', file));
  std::error_code ec;
  fs::remove_all(out, ec);
  document.GetTree().ExportFile(SpecFromPath(out), format, 0);
  int64_t residues = 0;
  for (int32_t i = 1; i <= document.GetTree().GetCount(); ++i) residues += document.GetTree().SequenceAt(i)->GetLength(0);
  return residues;
}

long PeakKilobytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

template <class Run>
int Timed(const char* what, Run run) {
  PrepareProgramForBench();
  const long before = PeakKilobytes();
  const auto t0 = std::chrono::steady_clock::now();
  const int64_t residues = run();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("quillon: %s %lld residues in %.1f ms; peak memory %ld KB (%ld KB before)\n", what,
              static_cast<long long>(residues), ms, PeakKilobytes(), before);
  return 0;
}

std::string ScratchFile(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return (fs::path(tmp != nullptr ? tmp : "/tmp") / name).string();
}

// Runs the work on the genome that QUILLON_GENOME names, writing to a scratch file of the name.
template <class Work>
void OnGenome(benchmark::State& state, const char* outName, Work work) {
  const char* genome = quillon::bench::SmallInputs() ? QUILLON_SMALL_GENBANK : std::getenv("QUILLON_GENOME");
  if (genome == nullptr) {
    state.SkipWithError("set QUILLON_GENOME to a GenBank genome file");
    return;
  }
  const std::string out = ScratchFile(outName);
  int64_t residues = 0;
  try {
    PrepareProgramForBench();
    for (auto _ : state) residues = work(genome, out);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
  std::remove(out.c_str());
  state.counters["residues"] = double(residues);
  state.counters["peak_KB"] = double(PeakKilobytes());
}

void BM_ImportGenomeAndSave(benchmark::State& state) {
  OnGenome(state, "quillon-bench-genome.nuc",
           [](const char* in, const std::string& out) { return ImportAndSave(in, out); });
}
BENCHMARK(BM_ImportGenomeAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GenomeToEMBL(benchmark::State& state) {
  OnGenome(state, "quillon-bench-genome.embl",
           [](const char* in, const std::string& out) { return Convert(in, kSeqFormatEMBL, out); });
}
BENCHMARK(BM_GenomeToEMBL)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], "--import-save") == 0)
      return Timed("imported and saved", [&] { return ImportAndSave(argv[2], argv[3]); });
    if (argc == 5 && std::strcmp(argv[1], "--convert") == 0) {
      const int32_t format = FormatNamed(argv[3]);
      return Timed("read and written", [&] { return Convert(argv[2], format, argv[4]); });
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  return quillon::bench::RunBenchmarks(argc, argv);
}
