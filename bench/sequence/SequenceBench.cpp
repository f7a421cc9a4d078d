// Sequence benchmarks: sequential reading and random edits of a 100 Mb sequence kept in a saved
// document file (peak memory reported: it stays at the cache window and the block buffers, not the
// sequence's length), and pattern search over 5 Mb with the PROSITE-style matcher and the
// ambiguity-code search patterns (the one-pass pattern-set scan beside every position offered to
// the per-position matchers).
//
// With --small the sequence is 1 Mb and the searched texts 50 kb, each benchmark run once.
//
// With "--search FILE PATTERN OUT" the program instead imports the first sequence of a sequence
// file as File > Import reads it, searches it once and writes every hit to OUT (first and last
// residue, strand, matched text), for the side-by-side run against EMBOSS fuzzpro and fuzznuc
// (compare_emboss.sh, which times the whole process, as it does EMBOSS's): a PROSITE pattern
// (with '-') goes to the matcher, a word to the pattern-set scan of the segment search, on both
// strands.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/BlockStreamDocument.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Streams.h"
#include "platform/resources/Resources.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/PatternMatcher.h"
#include "sequence/PatternSetScan.h"
#include "sequence/ResidueTables.h"
#include "sequence/SearchPattern.h"

namespace {

void Prepare() {
  static bool done = false;
  if (done) return;
  BuildResidueTables();
  ResFileRefNum ref = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  LoadAlphabetTables();
  CloseResFile(ref);
  done = true;
}

std::string RandomResidues(size_t n, const char* alphabet, unsigned seed) {
  std::mt19937 rng(seed);
  const size_t k = std::strlen(alphabet);
  std::string s(n, ' ');
  for (char& c : s) c = alphabet[rng() % k];
  return s;
}

using quillon::bench::Sized;

// The length of the saved sequence (100 Mb) and of the searched texts (5 Mb).
int32_t DocumentLength() { return Sized(100 * 1000 * 1000, 1000 * 1000); }
size_t SearchLength() { return Sized<size_t>(5000000, 50000); }

long PeakRSSKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr OSType kBenchFileType = 'SeqD';

// A document file holding one sequence: its record in the main stream, its residues in a block
// stream of their own.
struct SequenceFile {
  std::unique_ptr<TBlockStreamDocument> document;
  std::unique_ptr<CBlockDocumentSequenceHost> host;
  std::unique_ptr<TSequence> sequence;

  ~SequenceFile() { Close(); }

  static TFile* FileAt(const std::filesystem::path& path) {
    auto* file = new TFile(kBenchFileType, kApplicationSignature);
    file->SpecifyPath(path);
    return file;
  }
  void WriteRecord() {
    auto main = document->MainStream();
    main->SetPosition(0);
    sequence->WriteTo(*main);
    main->SetSize(main->GetPosition());
  }
  void Open(const std::filesystem::path& path) {
    document = std::make_unique<TBlockStreamDocument>(FileAt(path));
    document->SetFileType(kBenchFileType);
    host = std::make_unique<CBlockDocumentSequenceHost>(*document);
    document->Open();
    sequence = std::make_unique<TNucleotideSequence>();
    auto main = document->MainStream();
    sequence->ReadFrom(*main);  // attaches to the document's residue stream
  }
  void Save() {
    WriteRecord();
    document->Save();
  }
  void Close() {
    sequence.reset();
    host.reset();
    document.reset();
  }
};

// The path of a saved document holding a 100 Mb DNA sequence, made once per run.
const std::filesystem::path& HundredMbFile() {
  const int32_t length = DocumentLength();
  static std::filesystem::path path;
  if (!path.empty()) return path;
  Prepare();
  path = std::filesystem::temp_directory_path() / ("quillon-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(path);
  path /= "chromosome";
  const auto t0 = std::chrono::steady_clock::now();
  SequenceFile f;
  f.document = std::make_unique<TBlockStreamDocument>(nullptr);
  f.document->SetFileType(kBenchFileType);
  f.host = std::make_unique<CBlockDocumentSequenceHost>(*f.document);
  f.sequence = std::make_unique<TNucleotideSequence>("chromosome");
  f.sequence->AttachToDocument(f.host.get());
  const std::string piece = RandomResidues(1 << 16, "ACGT", 1);
  for (int32_t at = 0; at < length;) {
    int32_t n = std::min<int32_t>(int32_t(piece.size()), length - at);
    f.sequence->InsertResidues(at, piece.data(), n);
    at += n;
  }
  const double built = Seconds(t0);
  const auto t1 = std::chrono::steady_clock::now();
  f.WriteRecord();
  f.document->SaveAs(SpecFromPath(path));
  std::fprintf(stderr, "made the %d Mb document in %.2f s, saved it in %.2f s (%.1f MB on disk)\n",
               length / 1000000, built, Seconds(t1), double(std::filesystem::file_size(path)) / 1e6);
  std::atexit([] { std::filesystem::remove_all(HundredMbFile().parent_path()); });
  return path;
}

void BM_SequentialRead100Mb(benchmark::State& state) {
  const std::filesystem::path& path = HundredMbFile();
  SequenceFile f;
  const auto t0 = std::chrono::steady_clock::now();
  f.Open(path);
  state.counters["open_ms"] = Seconds(t0) * 1000;
  TSequence& s = *f.sequence;
  const int32_t length = s.GetLength(0);
  int64_t sum = 0;
  for (auto _ : state) {
    for (int32_t a = 0; a < length; a += 1024) {
      const uint8_t* p = s.LockResidues(a, std::min(a + 1024, length), 0);
      sum += p[0];
      s.UnlockResidues();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * length);
  state.counters["peak_rss_kb"] = double(PeakRSSKb());
  state.counters["window_bytes"] = double(s.GetWindowSize());
}
BENCHMARK(BM_SequentialRead100Mb)->Unit(benchmark::kMillisecond)->Iterations(2);

// Each iteration: seven residues inserted or deleted at a random place, then ten overwritten
// elsewhere, each edit bringing the position table up to date; the document is saved at the end.
void BM_RandomEdits100Mb(benchmark::State& state) {
  const std::filesystem::path& path = HundredMbFile();
  SequenceFile f;
  f.Open(path);
  TSequence& s = *f.sequence;
  std::mt19937 rng(7);
  for (auto _ : state) {
    const int32_t L = s.GetLength(0);
    int32_t at = int32_t(rng() % uint32_t(L));
    if (rng() & 1) {
      s.InsertResidues(at, "GATTACA", 7);
    } else {
      s.DeleteRange(at, std::min(7, L - at), 0);
    }
    std::memset(s.LockRange(at / 2, at / 2 + 10, true), 'N', 10);
    s.UnlockRange(true);
    s.MarkChanged(0);  // as the editor does after writing residues
  }
  const auto t0 = std::chrono::steady_clock::now();
  f.Save();
  state.counters["save_ms"] = Seconds(t0) * 1000;
  state.counters["peak_rss_kb"] = double(PeakRSSKb());
  state.counters["window_bytes"] = double(s.GetWindowSize());
}
BENCHMARK(BM_RandomEdits100Mb)->Unit(benchmark::kMillisecond)->Iterations(20);

struct HitCounter {
  int64_t hits = 0;
};
void CountHit(void* user, int32_t, int32_t, int32_t, const Str255&) {
  ++static_cast<HitCounter*>(user)->hits;
}

int64_t MatchProsite(const std::string& residues, const std::string& pattern) {
  HitCounter counter;
  PatternMatcher m;
  InitPatternMatcher(m, &counter, 1, &CountHit);
  if (!StartPatternMatcher(m, pattern, false)) return -1;
  FeedPatternMatcher(m, reinterpret_cast<const uint8_t*>(residues.data()),
                     int32_t(residues.size()));
  FinishPatternMatcher(m);
  return counter.hits;
}

// A sequence stream over a string.
class StringStream : public TAbstractSequenceStream {
 public:
  explicit StringStream(const std::string& s) : TAbstractSequenceStream(1, false, false), fS(s) {}
  int32_t GetPosition() const override { return fPos; }
  void SetPosition(int32_t p) override { fPos = p; }
  int32_t GetLength() const override { return int32_t(fS.size()); }
  bool AtEnd() const override { return fPos >= GetLength(); }
  void Read(void* b, int32_t n) override {
    std::memcpy(b, fS.data() + fPos, size_t(n));
    fPos += n;
  }
  uint8_t ReadResidue() override { return uint8_t(fS[size_t(fPos++)]); }

 private:
  const std::string& fS;
  int32_t fPos = 0;
};

// The word searched on both strands, each position offered to the per-position matchers in turn
// (as the feature map's site search does), or in one pass of the pattern-set scan (as the segment
// search does). A palindromic word's reverse hits are its given ones.
struct NucleotideSearch {
  SearchPattern pattern;
  int64_t hits = 0;
};
bool NucleotideHit(void* user, const uint8_t* text, const uint8_t* continuation, int32_t) {
  auto* s = static_cast<NucleotideSearch*>(user);
  int16_t mm = 0;
  if (MatchSearchPatternForward(s->pattern, text, continuation, mm, nullptr)) ++s->hits;
  if (!s->pattern.palindromic && MatchSearchPatternReverse(s->pattern, text, continuation, mm, nullptr))
    ++s->hits;
  return true;
}

SearchPattern BothStrandsWord(const std::string& word, int16_t budget) {
  SearchPattern pattern;
  pattern.pattern = word;
  pattern.mismatchBudget = budget;
  PrepareReverseComplementPattern(pattern, 0);
  return pattern;
}

int64_t SearchEveryPosition(const std::string& residues, const std::string& word, int16_t budget) {
  NucleotideSearch search;
  search.pattern = BothStrandsWord(word, budget);
  StringStream stream(residues);
  SearchSequenceStream(stream, int32_t(word.size()), false, &search, &NucleotideHit);
  return search.hits;
}

int64_t ScanNucleotides(const std::string& residues, const std::string& word, int16_t budget) {
  const std::vector<SearchPattern> patterns{BothStrandsWord(word, budget)};
  const CPatternSetScan scan(patterns, PatternAlphabet::kNucleotide, PatternStrands::kBoth);
  NucleotideSearch search{patterns.front()};
  StringStream stream(residues);
  scan.Scan(stream, false, &search, [](void* user, const PatternScanHit& hit) {
    auto* s = static_cast<NucleotideSearch*>(user);
    if (!hit.reverse || !s->pattern.palindromic) ++s->hits;
  });
  return search.hits;
}

void BM_PrositeSearch5Mb(benchmark::State& state) {
  const std::string protein = RandomResidues(SearchLength(), "ARNDCQEGHILKMFPSTWYV", 3);
  int64_t hits = 0;
  for (auto _ : state) hits = MatchProsite(protein, "N-{P}-[ST]-{P}");
  if (hits <= 0) state.SkipWithError("the pattern was refused or found nothing");
  state.counters["hits"] = double(hits);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(protein.size()));
}
BENCHMARK(BM_PrositeSearch5Mb)->Unit(benchmark::kMillisecond);

void AmbiguitySearch(benchmark::State& state, int64_t (*search)(const std::string&, const std::string&, int16_t)) {
  Prepare();
  const std::string dna = RandomResidues(SearchLength(), "ACGT", 4);
  int64_t hits = 0;
  for (auto _ : state) hits = search(dna, "GGNCCRYw", 1);
  if (hits <= 0) state.SkipWithError("the search found nothing");
  state.counters["hits"] = double(hits);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dna.size()));
}
void BM_AmbiguitySearch5Mb(benchmark::State& state) { AmbiguitySearch(state, &ScanNucleotides); }
void BM_AmbiguitySearchEveryPosition5Mb(benchmark::State& state) { AmbiguitySearch(state, &SearchEveryPosition); }
BENCHMARK(BM_AmbiguitySearch5Mb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmbiguitySearchEveryPosition5Mb)->Unit(benchmark::kMillisecond);

// The hits of the search mode, written as lines: first and last residue (from 1), strand and the
// matched text.
struct HitWriter {
  std::FILE* file = nullptr;
  int64_t hits = 0;
  void Write(int32_t first, size_t length, char strand, const Str255& matched) {
    std::fprintf(file, "%d\t%lld\t%c\t%s\n", first + 1, static_cast<long long>(first) + static_cast<long long>(length),
                 strand, matched.c_str());
    ++hits;
  }
};

void WriteMatcherHit(void* user, int32_t, int32_t position, int32_t, const Str255& matched) {
  static_cast<HitWriter*>(user)->Write(position, matched.size(), '+', matched);
}

struct NucleotideWriter {
  SearchPattern pattern;
  HitWriter* writer = nullptr;
};

void WriteNucleotideHit(void* user, const PatternScanHit& hit) {
  auto* s = static_cast<NucleotideWriter*>(user);
  if (hit.reverse && s->pattern.palindromic) return;
  s->writer->Write(hit.position, hit.matched->size(), hit.reverse ? '-' : '+', *hit.matched);
}

// The search mode: the first sequence of the file imported as File > Import reads it, searched for
// the pattern (a PROSITE pattern with the matcher, a word on both strands), every hit written.
int SearchMode(const char* path, const std::string& pattern, const char* out) {
  const bool prosite = pattern.find('-') != std::string::npos || pattern.find('[') != std::string::npos;
  quillon::bench::CBenchSequences sequences;
  const std::string residues = sequences.ResiduesOf(sequences.ImportFirst(prosite ? 2 : 1, path));
  HitWriter writer{std::fopen(out, "w")};
  if (writer.file == nullptr) {
    std::perror(out);
    return 1;
  }
  if (prosite) {
    PatternMatcher m;
    InitPatternMatcher(m, &writer, 1, &WriteMatcherHit);
    if (!StartPatternMatcher(m, pattern, false)) throw std::runtime_error("the pattern is refused: " + pattern);
    FeedPatternMatcher(m, reinterpret_cast<const uint8_t*>(residues.data()), int32_t(residues.size()));
    FinishPatternMatcher(m);
  } else {
    const std::vector<SearchPattern> patterns{BothStrandsWord(pattern, 0)};
    const CPatternSetScan scan(patterns, PatternAlphabet::kNucleotide, PatternStrands::kBoth);
    NucleotideWriter search{patterns.front(), &writer};
    StringStream stream(residues);
    scan.Scan(stream, false, &search, &WriteNucleotideHit);
  }
  return std::fclose(writer.file) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--search") == 0)
    return quillon::bench::RunFileMode("bench_sequence", [&] { return SearchMode(argv[2], argv[3], argv[4]); });
  return quillon::bench::RunBenchmarks(argc, argv);
}
