// The analysis input stream over a 5 Mb DNA sequence of an open document, beside a plain
// sequential read of the same sequence from the same document: the stream read forward (made
// from its specifier, which copies the range into its residue file, then read in pieces of 1024),
// the reverse strand read complemented from the end, and the translation of the first frame.
// Each measures everything from the specifier on, as a run does. With --small the sequence has
// 50,000 residues.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/SequenceInputStream.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/support/BenchSupport.h"
#include "app/BlockStreamDocument.h"
#include "app/DocumentAlias.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTree.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"

namespace {

// The sequence's length: 5 Mb, or 50 kb with --small.
int32_t SequenceLength() { return quillon::bench::Sized(5 * 1000 * 1000, 50 * 1000); }
constexpr int32_t kPiece = 1024;

struct CBench {
  CBench() {
    std::mt19937 random(3);
    std::string residues(size_t(SequenceLength()), ' ');
    for (char& c : residues) c = "ACGT"[random() % 4];
    reference = &sequences.Add(1, "genome", [&](TSequence& s) { quillon::bench::AppendResidues(s, residues); });
    sequence = sequences.OpenSequenceDocuments().front()->GetSequenceTree()->SequenceAt(1);
    auto* file = new TFile('Tab4', 'Quil');
    file->SpecifyPath(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "Code 1 Standard.tb4");
    AutoFileStream table(file);
    code.ReadFromTableFile(table);
  }
  quillon::bench::CBenchSequences sequences;
  TSequence* sequence = nullptr;
  const TSequenceReference* reference = nullptr;
  TCodonMapper code;
};

CBench& Bench() {
  static CBench bench;
  return bench;
}

uint64_t Checksum(const uint8_t* p, int32_t n) {
  uint64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

// The document's own residues, read in order as the residue file is filled.
void BM_PlainSequentialRead(benchmark::State& state) {
  CBench& b = Bench();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int32_t at = 0; at < SequenceLength(); at += kPiece) {
      const int32_t n = std::min(kPiece, SequenceLength() - at);
      const uint8_t* p = b.sequence->LockResidues(at, at + n, kLockAnalysisT);
      sum += Checksum(p, n);
      b.sequence->UnlockResidues();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SequenceLength());
}

void BM_StreamForward(benchmark::State& state) {
  CBench& b = Bench();
  uint8_t piece[kPiece];
  for (auto _ : state) {
    std::unique_ptr<TSequenceStream> stream = TSequenceStream::NewFromSpecifier(*b.reference);
    uint64_t sum = 0;
    for (int32_t at = 0; at < SequenceLength(); at += kPiece) {
      const int32_t n = std::min(kPiece, SequenceLength() - at);
      stream->Read(piece, n);
      sum += Checksum(piece, n);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SequenceLength());
}

void BM_StreamReverseComplemented(benchmark::State& state) {
  CBench& b = Bench();
  uint8_t piece[kPiece];
  for (auto _ : state) {
    std::unique_ptr<TSequenceStream> stream = TSequenceStream::NewFromSpecifier(*b.reference);
    stream->SetPosition(SequenceLength() - 1);
    uint64_t sum = 0;
    for (int32_t done = 0; done < SequenceLength(); done += kPiece) {
      const int32_t n = std::min(kPiece, SequenceLength() - done);
      stream->ReadReverseComplement(piece, n);
      sum += Checksum(piece, n);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SequenceLength());
}

void BM_StreamTranslated(benchmark::State& state) {
  CBench& b = Bench();
  for (auto _ : state) {
    std::unique_ptr<TSequenceStream> stream = TSequenceStream::NewFromSpecifier(*b.reference);
    CMemoryStream_AC peptide;
    stream->CopyToSequenceFile(&peptide, &b.code, false);
    benchmark::DoNotOptimize(peptide.GetSize());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SequenceLength());
}

BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamReverseComplemented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamTranslated)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillon::bench::RunBenchmarks(argc, argv); }
