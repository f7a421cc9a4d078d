// The read interface over a range of residues that analyses and searches consume, and the
// numbering of residues for display.
#pragma once

#include <cstdint>

// A read stream over residues. It records the sequence's kind (1 nucleotide, 2 peptide), its
// circular flag and its RNA flag when made. The analysis framework's sequence stream and the
// quick sequence stream derive from it. The coded reads (amino-acid indexes, base masks, codon
// numbers) are defined here once, on top of the two plain reads.
class TAbstractSequenceStream {
 public:
  TAbstractSequenceStream(int16_t kind, bool circular, bool rna)
      : fKind(kind), fCircular(circular), fRNA(rna) {}
  virtual ~TAbstractSequenceStream() = default;
  TAbstractSequenceStream(const TAbstractSequenceStream&) = delete;
  TAbstractSequenceStream& operator=(const TAbstractSequenceStream&) = delete;

  virtual int32_t GetPosition() const = 0;
  virtual void SetPosition(int32_t position) = 0;
  virtual int32_t GetLength() const = 0;
  virtual bool AtEnd() const = 0;
  // Reads count residues from the position on and advances.
  virtual void Read(void* buffer, int32_t count) = 0;
  virtual uint8_t ReadResidue() = 0;

  // Residue letters converted by AminoAcidLetterToIndex (0-22); the array form converts in place.
  virtual uint8_t ReadAminoIndex();
  virtual void ReadAminoIndices(uint8_t* buffer, int32_t count);
  // Residue letters converted by NucleotideToBaseMask (A 1, C 2, G 4, T 8, 0 for others).
  virtual uint8_t ReadBaseCode();
  virtual void ReadBaseCodes(uint8_t* buffer, int32_t count);
  // Three letters to a codon number (0-63, 64 for a letter that is no base).
  virtual uint8_t ReadCodonIndex();
  // count codon numbers, one byte each, read in pieces of at most 1024 codons.
  virtual void ReadCodonIndices(uint8_t* buffer, int32_t count);

  int16_t GetKind() const { return fKind; }
  // Whether the sequence is circular (a range of it may still be only a part of the molecule).
  bool IsCircular() const { return fCircular; }
  // Whether the stream's last residue is followed by its first in the molecule: a whole circular
  // sequence. A part of a circle is linear: its two ends are not neighbours, so searches must not
  // join them. A stream that holds no range covers its whole sequence.
  virtual bool IsWholeCircle() const { return fCircular; }
  bool IsRNA() const { return fRNA; }

 protected:
  // For streams that learn what they read only after they are made.
  void SetAttributes(int16_t kind, bool circular, bool rna) {
    fKind = kind;
    fCircular = circular;
    fRNA = rna;
  }

 private:
  int16_t fKind;
  bool fCircular;
  bool fRNA;
};

// The codon number of three letters, as CodonToIndex gives it (64 when one is no base), through
// a table made once: the coded reads turn millions of codons into numbers.
uint8_t CodonNumberOfLetters(const uint8_t* letters);

// Displayed residue numbers start at the first number f and skip 0.
// Index i to number: p = i + f - e, plus 1 when p >= 0 and f < 0.
inline int32_t IndexToPosition(int32_t first, int32_t index, int32_t lastFlag) {
  int32_t p = index + first - lastFlag;
  if (p >= 0 && first < 0) ++p;
  return p;
}
// Number p to index: i = p + e - f, minus 1 when p >= 0 and f < 0.
inline int32_t PositionToIndex(int32_t first, int32_t position, int32_t lastFlag) {
  int32_t i = position + lastFlag - first;
  if (position >= 0 && first < 0) --i;
  return i;
}
