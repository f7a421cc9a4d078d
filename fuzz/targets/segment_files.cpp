// Search files of the segment search and the stored segment lists and parameters of the segment
// and repeat searches, as notebooks keep them. The first byte picks the reader: 0 a search file
// (stamp and segment part), 1 a stored segment list, 2 and 3 the DNA and peptide segment-search
// parameters, 4 to 6 the direct, peptide and inverted repeat parameters. An accepted list holds
// at most 20 segments and reads back byte for byte from what it writes; an accepted list or
// parameter set is then searched over a short linear and a short circular sequence.
#include <memory>
#include <string>

#include "analyses/dna/Repeats.h"
#include "analyses/dna/SegmentPanel.h"
#include "analyses/dna/SegmentSearch.h"
#include "analysis/Analysis.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceStream.h"

using namespace quillon::fuzz;

namespace {

class Letters final : public TAbstractSequenceStream {
 public:
  Letters(std::string s, bool circular) : TAbstractSequenceStream(1, circular, false), fS(std::move(s)) {}
  int32_t GetPosition() const override { return fPos; }
  void SetPosition(int32_t p) override { fPos = p; }
  int32_t GetLength() const override { return int32_t(fS.size()); }
  bool AtEnd() const override { return fPos >= GetLength(); }
  void Read(void* buffer, int32_t count) override {
    if (fPos < 0 || count < 0 || fPos + count > GetLength()) __builtin_trap();  // read outside the input
    std::copy(fS.begin() + fPos, fS.begin() + fPos + count, static_cast<char*>(buffer));
    fPos += count;
  }
  uint8_t ReadResidue() override { return uint8_t(fS[size_t(fPos++)]); }

 private:
  std::string fS;
  int32_t fPos = 0;
};

const char kResidues[] = "TTGACAATTAATCATCGGCTCGTATAATGTGTGGAATTCGAGCTCGGTACCCGGGGATCCTCTAGAGTCGACCTGCAGGCATGCAAGCTT";

void Search(const TSegmentList& list, int32_t kind) {
  if (list.GetCount() > kMaxSearchSegments) __builtin_trap();
  for (bool circular : {false, true}) {
    Letters input(kResidues, circular);
    int rows = 0;
    SearchSegments(input, list.Segments(), kind, 3, nullptr, &rows, [](void* count, const SegmentRow& row) {
      if (row.entries == nullptr) __builtin_trap();
      ++*static_cast<int*>(count);
    });
  }
}

void CheckSegmentsReadBack(const TSegmentList& list, bool whole) {
  CMemoryStream_AC written;
  whole ? list.WriteTo(written) : list.WriteSegments(written);
  written.SetPosition(0);
  TSegmentList again;
  try {
    whole ? again.ReadFrom(written) : again.ReadSegments(written);
  } catch (const CException_AC&) {
    __builtin_trap();  // a list the program read and wrote could not be read again
  }
  CMemoryStream_AC rewritten;
  whole ? again.WriteTo(rewritten) : again.WriteSegments(rewritten);
  if (rewritten.Bytes() != written.Bytes()) __builtin_trap();
}

void Read(uint8_t reader, const std::string& bytes) {
  gStreamVersion = kCurrentStreamVersion;
  CMemoryStream_AC stream(bytes);
  if (reader == 0 || reader == 1) {
    TSegmentList list;
    if (reader == 0)
      ReadSearchFileStream(stream, "fuzz", list);
    else
      list.ReadFrom(stream);
    CheckSegmentsReadBack(list, reader == 1);
    Search(list, 0);
    return;
  }
  if (reader == 2 || reader == 3) {
    std::unique_ptr<TFindDnaSequenceArgs> args(reader == 2 ? new TFindDnaSequenceArgs : new TFindPeptideSequenceArgs);
    args->ReadFrom(stream);
    if (args->fFileName.size() > 31) __builtin_trap();
    Search(*args->fSegments, args->fKind);
    return;
  }
  std::unique_ptr<TFindDnaRepeatsArgs> args(reader == 4   ? new TFindDnaRepeatsArgs
                                            : reader == 5 ? static_cast<TFindDnaRepeatsArgs*>(new TFindPeptideRepeatsArgs)
                                                          : new TFindInvertedRepeatsArgs);
  args->ReadFrom(stream);
  for (bool circular : {false, true}) {
    Letters input(kResidues, circular);
    int pairs = 0;
    FindRepeats(input, args->fSettings, nullptr, &pairs, [](void* count, const FindSegmentEntry*) {
      ++*static_cast<int*>(count);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (RegisterCopyableClasses(), RegisterAnalysisFrameworkClasses(), RegisterSegmentSearchClasses(),
       BuildResidueTables(), true);
  (void)registered;
  if (size < 1) return 0;
  const uint8_t reader = uint8_t(data[0] % 7);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunReader([&] { Read(reader, bytes); });
  return 0;
}
