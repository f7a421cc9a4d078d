// The randomised model check of sequences: random edits, fills, gap removal, case and nucleic-type
// changes, flushes, saves and reopenings of nucleotide sequences, each checked against a plain
// byte string. What keeps the residues (a stand-in document or a real document file) is the
// backing's business.
#pragma once

#include <cstdint>
#include <string>

class TNucleotideSequence;

namespace quillon::test {

class SequenceModelBacking {
 public:
  virtual ~SequenceModelBacking() = default;
  virtual int32_t Count() = 0;
  virtual TNucleotideSequence& Sequence(int32_t index) = 0;
  // Saves the document, which stays open and is edited further.
  virtual void Save() = 0;
  // Saves and closes the document and opens it again: the sequences are new objects read back.
  virtual void SaveAndReopen() = 0;
};

// Runs steps random operations from the seed; fails the current test (with the seed and the
// step) at the first difference from the model.
void RunSequenceModel(SequenceModelBacking& backing, uint32_t seed, int steps);

}  // namespace quillon::test
