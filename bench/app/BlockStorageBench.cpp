// Block-stream storage benchmarks on a 500 MB document, run in this order:
//   WriteDocument      writes 500 MB into the streams of a new document (kinds 0 to 4)
//   SaveDocument       saves it; copies the saved file with cp (and with cp and sync) in the same
//                      run and reports the save's speed against the copy's (goal: ratio >= 0.5)
//   OpenDocument       opens the saved file, counting the bytes read from it (goal: exactly the
//                      18-byte header, the tree area and the 8-byte header of each stream, which
//                      is checked against its blocks: no stream's data)
//   OpenLargeDocument  opens the saved file as documents do, timed (its data blocks are digested
//                      in idle time, not here)
//   DigestInIdleTime   gives the opened document idle time until every data block of its file is
//                      digested, with the file's pages in memory (warm) and dropped first (cold):
//                      the rate and the longest idle pass
//   OpenOrdinaryDocument opens a document of 1.5 MB, timed: its data blocks are digested before
//                      the Open returns
//   SaveEditedDocument edits 1 MB of the opened document and saves it again, against cp
//   ReadClosedStream   reads one 16 MB stream of the closed file through its stream table
// The files go to $QUILLON_BENCH_DIR, else the temporary folder. Each benchmark runs once. With
// --small the document holds 17 MB (two 8 MB streams and 1 MB of small ones).
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/BlockStreamDocument.h"
#include "bench/support/BenchSupport.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Dispatcher.h"

namespace fs = std::filesystem;

namespace {

using quillon::bench::RunProgram;
using quillon::bench::Sized;

constexpr int64_t kMB = 1 << 20;
int LargeStreams() { return Sized(31, 2); }                   // kind 4
int64_t LargeStream() { return Sized(16 * kMB, 8 * kMB); }   // the length of each
int64_t SmallTotal() { return Sized(4 * kMB, 1 * kMB); }     // spread over kinds 0 to 3

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Fill(std::string& buffer, uint64_t seed) {
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  auto* words = reinterpret_cast<uint64_t*>(buffer.data());
  for (size_t i = 0; i < buffer.size() / 8; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    words[i] = x;
  }
}

// Counts what is read from the document's file.
class CCountingRep : public CRandomAccessStreamRep_AC {
 public:
  CCountingRep(std::unique_ptr<CRandomAccessStream_AC> inner, int64_t& counter)
      : fInner(std::move(inner)), fCounter(counter) {}
  int64_t ReadSome(void* buffer, int64_t count) override {
    int64_t n = fInner->ReadSomeBytes(buffer, count);
    fCounter += n;
    return n;
  }
  void Write(const void* buffer, int64_t count) override { fInner->WriteBytes(buffer, count); }
  int64_t GetPosition() const override { return fInner->GetPosition(); }
  void SetPosition(int64_t position) override { fInner->SetPosition(position); }
  int64_t GetLength() const override { return fInner->GetSize(); }
  void SetLength(int64_t length) override { fInner->SetSize(length); }

 private:
  std::unique_ptr<CRandomAccessStream_AC> fInner;
  int64_t& fCounter;
};

class TBenchDocument : public TBlockStreamDocument {
 public:
  using TBlockStreamDocument::TBlockStreamDocument;
  int64_t fBytesRead = 0;
  bool fCounting = false;  // only while opening: saves then copy from the plain file stream

 protected:
  std::unique_ptr<CRandomAccessStream_AC> OpenFileForReading(const TFile& file) override {
    if (!fCounting) return TBlockStreamDocument::OpenFileForReading(file);
    auto stream = std::make_unique<CRandomAccessStream_AC>(
        new CCountingRep(TBlockStreamDocument::OpenFileForReading(file), fBytesRead));
    stream->AddBigEndianFilter();
    return stream;
  }
};

struct Shared {
  fs::path folder;
  fs::path saved;
  std::unique_ptr<TBenchDocument> written;
  std::unique_ptr<TBenchDocument> opened;
  uint16_t largeID = 0;
  ~Shared() {
    written.reset();
    opened.reset();
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
};

Shared& State() {
  static Shared shared;
  if (shared.folder.empty()) {
    const char* base = std::getenv("QUILLON_BENCH_DIR");
    fs::path root = base != nullptr ? fs::path(base) : fs::temp_directory_path();
    shared.folder = root / ("quillon-block-bench-" + std::to_string(::getpid()));
    fs::create_directories(shared.folder);
    shared.saved = shared.folder / "Large document";
  }
  return shared;
}

TFile* FileAt(const fs::path& path) {
  auto* file = new TFile('QBNC', kApplicationSignature);
  file->SpecifyPath(path);
  return file;
}

// Seconds that cp (and, when syncing, cp then sync of the copy) takes to copy the file; 0 when a
// step fails. The programs get the paths as arguments of their own: the folder comes from
// $QUILLON_BENCH_DIR and may hold any character.
double CopyWithCp(const fs::path& from, bool sync) {
  const fs::path to = from.string() + ".cp";
  auto start = std::chrono::steady_clock::now();
  if (RunProgram({"cp", "--", from.string(), to.string()}) != 0) return 0;
  if (sync && RunProgram({"sync", "--", to.string()}) != 0) return 0;
  double seconds = Seconds(start);
  fs::remove(to);
  return seconds;
}

void ReportAgainstCp(benchmark::State& state, double saveSeconds, const fs::path& file) {
  const double mb = double(fs::file_size(file)) / double(kMB);
  const double cp = CopyWithCp(file, false);
  const double cpSync = CopyWithCp(file, true);
  if (cp <= 0 || cpSync <= 0) {
    state.SkipWithError("cp could not copy the saved file to compare with");
    return;
  }
  state.counters["file_MB"] = mb;
  state.counters["save_MBps"] = mb / saveSeconds;
  state.counters["cp_MBps"] = mb / cp;
  state.counters["cp_sync_MBps"] = mb / cpSync;
  state.counters["save_vs_cp"] = cp / saveSeconds;  // goal: at least 0.5
  state.counters["save_vs_cp_sync"] = cpSync / saveSeconds;
}

void WriteDocument(benchmark::State& state) {
  Shared& shared = State();
  for (auto _ : state) {
    shared.written = std::make_unique<TBenchDocument>(nullptr);
    shared.written->SetFileType('QBNC');
    std::string buffer(size_t(kMB), '\0');
    for (int i = 0; i < LargeStreams(); ++i) {
      uint16_t id = 0;
      auto stream = shared.written->NewStream(id, 4);
      if (i == 0) shared.largeID = id;
      for (int64_t done = 0; done < LargeStream(); done += kMB) {
        Fill(buffer, uint64_t(id) << 32 | uint64_t(done));
        stream->WriteBytes(buffer.data(), kMB);
      }
    }
    for (int64_t done = 0, k = 0; done < SmallTotal(); ++k) {
      uint16_t id = 0;
      auto stream = shared.written->NewStream(id, int16_t(k % 4));
      const int64_t length = 20000 + (k * 7919) % 60000;
      stream->WriteBytes(buffer.data(), length);
      done += length;
    }
    shared.written->Store().FlushStreams();
  }
  state.SetBytesProcessed(LargeStreams() * LargeStream() + SmallTotal());
}
BENCHMARK(WriteDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

void SaveDocument(benchmark::State& state) {
  Shared& shared = State();
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    shared.written->SaveAs(SpecFromPath(shared.saved));
    seconds = Seconds(start);
  }
  ReportAgainstCp(state, seconds, shared.saved);
  shared.written.reset();
}
BENCHMARK(SaveDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

void OpenDocument(benchmark::State& state) {
  Shared& shared = State();
  for (auto _ : state) {
    shared.opened = std::make_unique<TBenchDocument>(FileAt(shared.saved));
    shared.opened->fCounting = true;
    shared.opened->Open();
    shared.opened->fCounting = false;
  }
  // The tree area lies between the tree offset and the table offset of the header.
  TFile file;
  file.SpecifyPath(shared.saved);
  file.SetPermissions(fsRdPerm);
  file.OpenFile();
  FileStream header(&file);
  header.SetPosition(10);
  const int64_t treeOffset = header.ReadLong();
  const int64_t tableOffset = header.ReadLong();
  const int64_t expected = 18 + (tableOffset - treeOffset) + 8 * int64_t(shared.opened->CountActiveStreams());
  state.counters["file_MB"] = double(fs::file_size(shared.saved)) / double(kMB);
  state.counters["bytes_read"] = double(shared.opened->fBytesRead);
  state.counters["headers_and_tree_bytes"] = double(expected);
  state.counters["reads_only_headers_and_tree"] = shared.opened->fBytesRead == expected ? 1 : 0;
  // The edited save reads the file through a plain file stream, as documents do.
  shared.opened = std::make_unique<TBenchDocument>(FileAt(shared.saved));
  shared.opened->Open();
}
BENCHMARK(OpenDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

void OpenLargeDocument(benchmark::State& state) {
  Shared& shared = State();
  for (auto _ : state) {
    state.PauseTiming();
    auto document = std::make_unique<TBenchDocument>(FileAt(shared.saved));
    state.ResumeTiming();
    document->Open();
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = double(fs::file_size(shared.saved)) / double(kMB);
}
BENCHMARK(OpenLargeDocument)->Iterations(10)->Unit(benchmark::kMillisecond);

// Drops the file's pages from memory (written to the disk first), so that it is read from there.
void DropCachedPages(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return;
  ::fdatasync(descriptor);
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  ::close(descriptor);
}

void DigestInIdleTime(benchmark::State& state, bool cold) {
  Shared& shared = State();
  TDispatcher dispatcher;
  auto document = std::make_unique<TBenchDocument>(FileAt(shared.saved));
  document->Open();
  if (cold) DropCachedPages(shared.saved);
  double seconds = 0, longest = 0;
  int64_t passes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    while (document->Store().IsDigestingSavedFile()) {
      const auto pass = std::chrono::steady_clock::now();
      dispatcher.DoIdleTime();
      longest = std::max(longest, Seconds(pass));
      ++passes;
    }
    seconds = Seconds(start);
  }
  const double mb = double(fs::file_size(shared.saved)) / double(kMB);
  state.counters["file_MB"] = mb;
  state.counters["digest_MBps"] = mb / seconds;
  state.counters["idle_passes"] = double(passes);
  state.counters["longest_pass_ms"] = longest * 1000;
}
BENCHMARK_CAPTURE(DigestInIdleTime, warm, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DigestInIdleTime, cold, true)->Iterations(1)->Unit(benchmark::kMillisecond);

void OpenOrdinaryDocument(benchmark::State& state) {
  Shared& shared = State();
  const fs::path path = shared.folder / "Ordinary document";
  {
    TBenchDocument written(nullptr);
    written.SetFileType('QBNC');
    std::string buffer(size_t(kMB), '\0');
    Fill(buffer, 7);
    uint16_t id = 0;
    written.NewStream(id, 4)->WriteBytes(buffer.data(), kMB);
    for (int k = 0; k < 10; ++k) {
      id = 0;
      written.NewStream(id, int16_t(k % 4))->WriteBytes(buffer.data() + k * 50'000, 50'000);
    }
    written.SaveAs(SpecFromPath(path));
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto document = std::make_unique<TBenchDocument>(FileAt(path));
    state.ResumeTiming();
    document->Open();
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = double(fs::file_size(path)) / double(kMB);
}
BENCHMARK(OpenOrdinaryDocument)->Iterations(50)->Unit(benchmark::kMillisecond);

void SaveEditedDocument(benchmark::State& state) {
  Shared& shared = State();
  double seconds = 0;
  for (auto _ : state) {
    std::string buffer(size_t(kMB), 'e');
    uint16_t id = shared.largeID;
    auto stream = shared.opened->NewStream(id, 4);
    stream->SetPosition(5 * kMB + 123);
    stream->WriteBytes(buffer.data(), kMB);
    stream.reset();
    auto start = std::chrono::steady_clock::now();
    shared.opened->Save();
    seconds = Seconds(start);
  }
  ReportAgainstCp(state, seconds, shared.saved);
  shared.opened.reset();
}
BENCHMARK(SaveEditedDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

void ReadClosedStream(benchmark::State& state) {
  Shared& shared = State();
  std::string buffer(size_t(kMB), '\0');
  for (auto _ : state) {
    Common::Range range = LocateStreamInClosedFile(SpecFromPath(shared.saved), shared.largeID);
    PartOfFileStream stream(SpecFromPath(shared.saved), range);
    for (int64_t done = 0; done < range.length; done += kMB)
      stream.ReadBytes(buffer.data(), std::min<int64_t>(kMB, range.length - done));
  }
  state.SetBytesProcessed(LargeStream());
}
BENCHMARK(ReadClosedStream)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillon::bench::RunBenchmarks(argc, argv); }
