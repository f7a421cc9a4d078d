// Whole genomes in sequence documents: a genome file read alone into a new sequence document's
// storage, a GenBank genome imported into a new sequence document and saved (the file's format
// found first, as the import dialog finds it), and a genome read and written in another
// interchange format. The residues live in the document's block streams behind the sequence's
// cache window.
//
//   bench_sequence_editor --read IN [RUNS]                  IN read RUNS times (default 5) into a new
//                                                           document each, as File > Import reads it
//                                                           (format found, entries read); prints the
//                                                           median and best MB/s of the file, the MB/s
//                                                           of the median processor time, the bytes
//                                                           read from it per run and the peak memory
//                                                           (read_genomes.sh)
//   bench_sequence_editor --copy-bandwidth [MB]             the machine's memory copy bandwidth: a
//                                                           memcpy of MB megabytes (default 512), the
//                                                           median of 5, for the reading's MB/s
//   bench_sequence_editor --import-save IN.gbk OUT.nuc      one timed run with peak memory, for the
//                                                           run beside Biopython (compare_biopython.sh)
//   bench_sequence_editor --convert IN FORMAT OUT           read IN, write OUT in FORMAT (embl, fasta,
//                                                           genbank, gcg, pir, ...), for the run beside
//                                                           EMBOSS seqret (compare_seqret.sh)
//   bench_sequence_editor                                   Google Benchmark over $QUILLON_GENOME
//                                                           (with --small: a small GenBank file)
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

long PeakKilobytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Reads the file into a new document as File > Import does: its format found from the file, then
// its entries read into the document's tree and storage. Answers the residues read.
int64_t ReadIntoDocument(const std::string& in) {
  TSequenceDocument document(nullptr, kDNASequenceDocument);
  const FSSpec file = SpecFromPath(in);
  document.ImportFile(file, ClassifySequenceFile('TEXT', file));
  int64_t residues = 0;
  for (int32_t i = 1; i <= document.GetTree().GetCount(); ++i) residues += document.GetTree().SequenceAt(i)->GetLength(0);
  return residues;
}

// The bytes this process has read through read system calls so far (from the page cache or the
// disk alike), or -1 where the system does not say.
int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The processor time of this process so far (user and system), in milliseconds.
double CpuMillisecondsSoFar() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Reads a genome file runs times, each into a new document. The wall time and the processor time
// (user and system) of each reading are kept: on a shared machine the processor time says what
// the reading costs when the wall time includes waiting for a processor.
int ReadMode(const std::string& in, int runs) {
  PrepareProgramForBench();
  const double megabytes = double(fs::file_size(in)) / 1e6;
  const long before = PeakKilobytes();
  std::vector<double> ms, cpu;
  int64_t residues = 0;
  int64_t readPerRun = 0;
  for (int run = 0; run < std::max(runs, 1); ++run) {
    const int64_t read0 = BytesReadSoFar();
    const double cpu0 = CpuMillisecondsSoFar();
    const auto t0 = std::chrono::steady_clock::now();
    residues = ReadIntoDocument(in);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(CpuMillisecondsSoFar() - cpu0);
    readPerRun = BytesReadSoFar() - read0;
  }
  const double median = Median(ms), best = *std::min_element(ms.begin(), ms.end()), medianCpu = Median(cpu);
  std::printf("quillon: %s, %.1f MB, %lld residues: median %.1f ms (%.0f MB/s), best %.1f ms (%.0f MB/s) of %zu "
              "runs, median processor time %.1f ms (%.0f MB/s); %.2f MB read from files per run (%.2f times the "
              "file); peak memory %ld KB (%ld KB before reading)\n",
              fs::path(in).filename().c_str(), megabytes, static_cast<long long>(residues), median, megabytes / median * 1000,
              best, megabytes / best * 1000, ms.size(), medianCpu, megabytes / medianCpu * 1000, double(readPerRun) / 1e6,
              double(readPerRun) / 1e6 / megabytes, PeakKilobytes(), before);
  return residues > 0 ? 0 : 1;
}

// The memory copy bandwidth: both buffers touched first, then the median of five copies.
double CopyBandwidthGBs(size_t bytes) {
  std::vector<char> from(bytes, 'A'), to(bytes, 0);
  std::vector<double> seconds;
  for (int i = 0; i < 5; ++i) {
    from[size_t(i)] = char('A' + i);
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return double(bytes) / Median(seconds) / 1e9;
}

int CopyBandwidthMode(int megabytes) {
  const size_t bytes = size_t(std::max(megabytes, 1)) << 20;
  std::printf("memcpy of %d MB: %.1f GB/s (median of 5)\n", megabytes, CopyBandwidthGBs(bytes));
  return 0;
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

std::string ScratchFile(const std::string& name) { return (quillon::bench::RunFolder() / name).string(); }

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
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--read") == 0)
      return ReadMode(argv[2], argc == 4 ? std::atoi(argv[3]) : 5);
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--copy-bandwidth") == 0)
      return CopyBandwidthMode(argc == 3 ? std::atoi(argv[2]) : 512);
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
