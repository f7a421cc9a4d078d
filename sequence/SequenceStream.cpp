/*
 * Turns a stream's plain residue reads into amino-acid indexes, base masks and codon numbers. The
 * coded reads fetch letters through Read or ReadResidue, so the derived stream keeps the position
 * and advances by the letters taken, three for a codon. The amino-acid and base arrays are
 * converted in the caller's own buffer; codons go through a local letter buffer, since three
 * letters become one byte.
 */
#include "sequence/SequenceStream.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "sequence/ResidueTables.h"

namespace {

constexpr int32_t kCodonPiece = 1024;

// Letters to their base numbers as CodonToIndex reads them (A 0, C 1, G 2, T or U 3); 4 for any
// other byte.
struct BaseNumbers {
  BaseNumbers() {
    for (int c = 0; c < 256; ++c) {
      const char letters[3] = {char(c), 'A', 'A'};
      // With A (0) in the last two places the codon number is 16 times the first base: T gives 48,
      // and 48 / 16 is 3.
      const int codon = CodonToIndex(letters);
      base[c] = uint8_t(codon == kInvalidCodon ? 4 : codon / 16);
    }
  }
  uint8_t base[256];
};

}  // namespace

uint8_t CodonNumberOfLetters(const uint8_t* letters) {
  static const BaseNumbers numbers;
  const uint8_t a = numbers.base[letters[0]], b = numbers.base[letters[1]], c = numbers.base[letters[2]];
  // Base numbers 0 to 3 leave bit 4 clear, so one test of the OR finds a non-base in any place.
  // ATG gives 0 * 16 + 3 * 4 + 2 = 14.
  return (a | b | c) & 4 ? uint8_t(kInvalidCodon) : uint8_t(a * 16 + b * 4 + c);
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
  uint8_t letters[3];
  Read(letters, 3);
  return CodonNumberOfLetters(letters);
}

void TAbstractSequenceStream::ReadCodonIndices(uint8_t* buffer, int32_t count) {
  Require(buffer != nullptr || count <= 0);
  uint8_t letters[3 * kCodonPiece];
  for (int32_t done = 0; done < count;) {
    // Keeps the read within the letter buffer: 2500 codons are read as 1024, 1024 and 452.
    const int32_t n = std::min(kCodonPiece, count - done);
    Read(letters, 3 * n);
    for (int32_t i = 0; i < n; ++i) buffer[done + i] = CodonNumberOfLetters(letters + 3 * i);
    done += n;
  }
}
