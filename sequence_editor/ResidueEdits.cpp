#include "sequence_editor/ResidueEdits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/Exceptions.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"
#include "sequence/SequencePositions.h"

namespace {

constexpr int32_t kPiece = 1024;

// Reads the stored residues [start, start + count) into the buffer.
void ReadPiece(TSequence& sequence, int32_t start, int32_t count, uint8_t* buffer) {
  const uint8_t* p = sequence.LockRange(start, start + count, true);
  std::memcpy(buffer, p, size_t(count));
  sequence.UnlockRange(false);
}

// Writes the reverse complement of the buffer over the stored residues [start, start + count).
void WriteReverseComplement(TSequence& sequence, int32_t start, int32_t count, const uint8_t* buffer,
                            const uint8_t* complement) {
  uint8_t* p = sequence.LockRange(start, start + count, true);
  for (int32_t i = 0; i < count; ++i) p[i] = complement[buffer[count - 1 - i]];
  sequence.UnlockRange(true);
}

}  // namespace

RawResidueRange UngappedRangeToRaw(const TSequence& sequence, int32_t start, int32_t end) {
  const int32_t stored = sequence.GetLength(0);
  const TSequencePositions* table = sequence.GetPositions();
  if (table == nullptr || table->GetCount() == 0) {
    start = std::clamp(start, 0, stored);
    return {start, std::clamp(end, start, stored)};
  }
  const int32_t residues = table->UngappedLength();
  start = std::clamp(start, 0, residues);
  end = std::clamp(end, start, residues);
  RawResidueRange raw;
  raw.start = start > 0 ? UngappedToGapped(*table, start) : 0;
  raw.end = end < residues ? UngappedToGapped(*table, end) : stored;
  raw.end = std::max(raw.start, std::min(raw.end, stored));
  return raw;
}

const uint8_t* ComplementTableOf(const TSequence& sequence) {
  if (sequence.GetKind() != kSequenceKindNucleotide) return nullptr;
  return sequence.IsRNA() ? gRNAComplementTable : gDNAComplementTable;
}

void ReverseComplementResidues(TSequence& sequence, int32_t start, int32_t end) {
  const uint8_t* complement = ComplementTableOf(sequence);
  Require(complement != nullptr && start >= 0 && start <= end && end <= sequence.GetLength(0));
  std::vector<uint8_t> low(2 * kPiece), high(kPiece);  // the middle takes up to two pieces
  // The whole range turns, or (when the storage fails) none of it.
  sequence.RunChange([&] {
    int32_t lo = start, hi = end;
    // Pieces from both ends change places, each reverse-complemented.
    while (hi - lo > 2 * kPiece) {
      ReadPiece(sequence, lo, kPiece, low.data());
      ReadPiece(sequence, hi - kPiece, kPiece, high.data());
      WriteReverseComplement(sequence, lo, kPiece, high.data(), complement);
      WriteReverseComplement(sequence, hi - kPiece, kPiece, low.data(), complement);
      lo += kPiece;
      hi -= kPiece;
    }
    // What is left in the middle turns in place.
    if (hi > lo) {
      ReadPiece(sequence, lo, hi - lo, low.data());
      WriteReverseComplement(sequence, lo, hi - lo, low.data(), complement);
    }
    sequence.FlushCache();
  });
}

void InsertUnknownResidues(TSequence& sequence, int32_t position, int32_t count) {
  sequence.InsertFill(position, sequence.GetUnknownResidue(), count);
}
