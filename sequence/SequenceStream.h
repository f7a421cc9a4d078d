// The read interface over a range of residues that analyses and searches consume, and the
// numbering of residues for display.
#pragma once

#include <cstdint>

// A read stream over residues. It records the sequence's kind (1 nucleotide, 2 peptide), its
// circular flag and its RNA flag when made. The analysis framework's sequence stream and the
// quick sequence stream derive from it.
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

  int16_t GetKind() const { return fKind; }
  bool IsCircular() const { return fCircular; }
  bool IsRNA() const { return fRNA; }

 private:
  int16_t fKind;
  bool fCircular;
  bool fRNA;
};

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
