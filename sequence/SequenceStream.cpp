#include "sequence/SequenceStream.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "sequence/ResidueTables.h"

namespace {
constexpr int32_t kCodonPiece = 1024;
}

uint8_t TAbstractSequenceStream::ReadAminoIndex() { return AminoAcidLetterToIndex(ReadResidue()); }

void TAbstractSequenceStream::ReadAminoIndices(uint8_t* buffer, int32_t count) {
  Require(buffer != nullptr || count <= 0);
  if (count <= 0) return;
  Read(buffer, count);
  for (int32_t i = 0; i < count; ++i) buffer[i] = AminoAcidLetterToIndex(buffer[i]);
}

uint8_t TAbstractSequenceStream::ReadBaseCode() { return NucleotideToBaseMask(ReadResidue()); }

void TAbstractSequenceStream::ReadBaseCodes(uint8_t* buffer, int32_t count) {
  Require(buffer != nullptr || count <= 0);
  if (count <= 0) return;
  Read(buffer, count);
  for (int32_t i = 0; i < count; ++i) buffer[i] = NucleotideToBaseMask(buffer[i]);
}

uint8_t TAbstractSequenceStream::ReadCodonIndex() {
  char letters[3];
  Read(letters, 3);
  return uint8_t(CodonToIndex(letters));
}

void TAbstractSequenceStream::ReadCodonIndices(uint8_t* buffer, int32_t count) {
  Require(buffer != nullptr || count <= 0);
  char letters[3 * kCodonPiece];
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(kCodonPiece, count - done);
    Read(letters, 3 * n);
    for (int32_t i = 0; i < n; ++i) buffer[done + i] = uint8_t(CodonToIndex(letters + 3 * i));
    done += n;
  }
}
