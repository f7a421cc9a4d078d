// Reading and writing a whole genome in GenBank: the file is detected, its entry read into a
// sequence tree (header and features as the comment, residues stripped of numbers and blanks)
// and the sequence written back as GenBank. The residues live in a temporary file behind the
// sequence's cache window, as a document's block stream keeps them, so memory stays near the
// window and the reading buffers.
//
//   bench_seqfiles --roundtrip IN.gbk OUT.gbk   one timed run, with peak memory, for the
//                                                side-by-side run against Biopython
//                                                (compare_biopython.sh)
//   bench_seqfiles                               Google Benchmark over $QUILLON_GENOME
//   bench_seqfiles --small                       the same over a small GenBank file of the
//                                                test data, once
//
// The comments (header and features) are stored as the text engine's styled text, so the
// program installs the engine's comment codec as the program does at start-up.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/StyledCommentCodec.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceHost.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"

namespace {

// Bytes of one block stream in an unlinked temporary file.
class TempFileRep : public CRandomAccessStreamRep_AC {
 public:
  TempFileRep() : fFile(std::tmpfile()) {}
  ~TempFileRep() override { std::fclose(fFile); }
  int64_t ReadSome(void* b, int64_t n) override {
    int64_t r = ::pread(fileno(fFile), b, size_t(n), fPos);
    if (r < 0) r = 0;
    fPos += r;
    return r;
  }
  void Write(const void* b, int64_t n) override {
    if (::pwrite(fileno(fFile), b, size_t(n), fPos) != n) throw std::runtime_error("write failed");
    fPos += n;
    fLength = std::max(fLength, fPos);
  }
  int64_t GetPosition() const override { return fPos; }
  void SetPosition(int64_t p) override { fPos = p; }
  int64_t GetLength() const override { return fLength; }
  void SetLength(int64_t n) override {
    if (ftruncate(fileno(fFile), n) == 0) fLength = n;
  }

 private:
  std::FILE* fFile;
  int64_t fPos = 0;
  int64_t fLength = 0;
};

class FileHost : public MSequenceHost {
 public:
  CStream_AC* NewBlockStream(int16_t& id, int16_t) override {
    if (id == 0) id = ++fLastStream;
    auto* stream = new CRandomAccessStream_AC(new TempFileRep);
    stream->AddBigEndianFilter();
    return stream;
  }
  void DeleteBlockStream(CStream_AC*) override {}
  CStream_AC* CopyBlockStream(CStream_AC& source, int16_t& id) override {
    CStream_AC* copy = NewBlockStream(id = 0, 2);
    source.SetPosition(0);
    CopyStreamBytes(source, *copy, source.GetSize());
    return copy;
  }
  void FlushBlockStream(CStream_AC&) override {}
  int32_t NewUniqueID() override { return ++fLastID; }
  bool IsUniqueIDUsed(int32_t id) override { return id != 0 && id <= fLastID; }
  void SequenceInfoChanged(TSequence*) override {}

 private:
  int16_t fLastStream = 0;
  int32_t fLastID = 0;
};

void Prepare() {
  static bool done = false;
  if (done) return;
  BuildResidueTables();
  OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);  // kept open: the messages live there
  LoadAlphabetTables();
  InstallTextEngineCommentCodec();
  done = true;
}

// Reads the genome and writes it back; answers the residue count.
int64_t RoundTrip(const std::string& in, const std::string& out) {
  FileHost host;
  const FSSpec spec = SpecFromPath(in);
  const int32_t format = ClassifySequenceFile('TEXT', spec);
  if (format != kSeqFormatGenBank) throw std::runtime_error("not a GenBank file: " + in);
  TSequenceTree tree(kSequenceKindNucleotide, &host);
  tree.ReadTextFile(spec, format);
  int64_t residues = 0;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) residues += tree.SequenceAt(i)->GetLength(0);
  tree.ExportFile(SpecFromPath(out), kSeqFormatGenBank, 0);
  return residues;
}

long PeakKilobytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int RoundTripMode(const char* in, const char* out) {
  const long before = PeakKilobytes();
  const auto t0 = std::chrono::steady_clock::now();
  int64_t residues = 0;
  try {
    Prepare();
    residues = RoundTrip(in, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillon: could not read %s and write it as GenBank: %s\n", in,
                 e.what());
    return 1;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("quillon: %lld residues read and written in %.1f ms; peak memory %ld KB "
              "(%ld KB before reading)\n",
              static_cast<long long>(residues), ms, PeakKilobytes(), before);
  return 0;
}

void BM_GenBankGenomeRoundTrip(benchmark::State& state) {
  const char* genome = quillon::bench::SmallInputs() ? QUILLON_SMALL_GENBANK : std::getenv("QUILLON_GENOME");
  if (genome == nullptr) {
    state.SkipWithError("set QUILLON_GENOME to a GenBank genome file");
    return;
  }
  const std::string out = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                          "/quillon-bench-genome-" + std::to_string(getpid()) + ".gbk";
  int64_t residues = 0;
  try {
    Prepare();
    for (auto _ : state) residues = RoundTrip(genome, out);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("the round trip failed: ") + e.what()).c_str());
  }
  std::remove(out.c_str());
  state.counters["residues"] = double(residues);
  state.counters["peak_KB"] = double(PeakKilobytes());
}
BENCHMARK(BM_GenBankGenomeRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--roundtrip") == 0) return RoundTripMode(argv[2], argv[3]);
  return quillon::bench::RunBenchmarks(argc, argv);
}
