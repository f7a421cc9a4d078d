// A sequence stream over residues held as text, for the tests of the scans and analyses that
// read a TAbstractSequenceStream: linear or circular, DNA or RNA. Reading past the end is a
// fault of the code under test and throws.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "sequence/SequenceStream.h"

namespace quillon::test {

class ResidueTextStream final : public TAbstractSequenceStream {
 public:
  explicit ResidueTextStream(std::string residues, bool circular = false, bool rna = false)
      : TAbstractSequenceStream(1, circular, rna), fResidues(std::move(residues)) {}
  int32_t GetPosition() const override { return fPosition; }
  void SetPosition(int32_t position) override { fPosition = position; }
  int32_t GetLength() const override { return int32_t(fResidues.size()); }
  bool AtEnd() const override { return fPosition >= GetLength(); }
  void Read(void* buffer, int32_t count) override {
    if (count < 0 || fPosition + count > GetLength()) throw std::logic_error("read past the end");
    std::memcpy(buffer, fResidues.data() + fPosition, size_t(count));
    fPosition += count;
  }
  uint8_t ReadResidue() override { return uint8_t(fResidues[size_t(fPosition++)]); }

 private:
  std::string fResidues;
  int32_t fPosition = 0;
};

}  // namespace quillon::test
