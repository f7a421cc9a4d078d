// The multiple alignment analysis: aligns every input sequence of one kind together with the
// progressive engine (MultipleAlignEngine.h) and writes the aligned rows, '-' for gaps, into a new
// sequence document or back over the input sequences themselves. It makes no notebook results:
// its result object is a TSequenceResults, which makes the new document when one is asked for.
//
// The rows are written with the input's own letters: the engine sees them upper-cased (U as T),
// and letters outside its code tables (IUPAC codes, B, Z, X, ...) take part as unknown residues,
// but every original letter, its case and its style runs come back in place, only moved by the
// gaps. All rows are checked to have one length before any is written, so a failure leaves the
// sequences as they were.
//
// Stored form (after the parameters' record, big-endian, no version gate): int16 k-tuple size,
// window gap penalty, number of top diagonals, window, gap opening, gap extension.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisArgs.h"

class TSequenceStream;
namespace multialign {
struct Work;
}

enum : ClassID_AC {
  kMultipleAlignArgsClassID = 0x2003D,
  kDnaMultipleAlignArgsClassID = 0x2003E,
  kPeptideMultipleAlignArgsClassID = 0x2003F,
};

constexpr int32_t kDnaMultipleAlignID = 52;
constexpr int32_t kPeptideMultipleAlignID = 53;
// The texts of the analysis's failures (string list 21038).
constexpr ResID kMultipleAlignStrings = 21038;
enum : int16_t { kUnequalRowsItem = 1, kWrappedRangeItem = 2, kNoSequencesItem = 3, kUnusableTableItem = 4 };

struct MultipleAlignSettings {
  int32_t gapOpen = 0;
  int32_t gapExtend = 0;
  int32_t ktup = 0;
  int32_t window = 0;
  int32_t windowGap = 0;
  int32_t topDiagonals = 0;
};

// The aligned row of one input: its letters in order with '-' where the engine's row (codes, gaps
// as -1, position 0 unused) has a gap. Empty when the row does not hold exactly the letters.
std::string GappedRowText(const std::vector<int8_t>& row, const std::string& letters);

class TMultipleAlignArgs : public TAnalysisArgs {
 public:
  // Every parameter 0 (a new analysis takes its defaults from InitFromRegistryEntry).
  TMultipleAlignArgs();
  TMultipleAlignArgs(const TMultipleAlignArgs& other, TEventHandler* handler);
  ~TMultipleAlignArgs() override;
  QL_ARGS_COPYING(TMultipleAlignArgs, kMultipleAlignArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  // The table (base) and a k-tuple size of 1 to 6 (DNA) or 1 to 2 (peptides).
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  int16_t InitFromRegistryEntry(const AnalysisRegistryEntry* entry) override;
  bool ProducesNotebookResults() override { return false; }
  void CreateResults() override;
  void Compute() override;

  MultipleAlignSettings& Settings() { return fSettings; }
  const MultipleAlignSettings& Settings() const { return fSettings; }
  bool IsDna() const { return fSequenceKind == 1; }
  // The largest k-tuple size of the kind.
  int32_t MaximumKtup() const { return IsDna() ? 6 : 2; }

 protected:
  // Aligns the coded rows of the work with the engine. Whatever rows it answers are checked to
  // have one length before any is written.
  virtual void AlignRows(multialign::Work& work, CStream_AC* table);

 private:
  // Writes every aligned row into the new document or over its input (progress 90 to 95).
  void WriteAlignment(const multialign::Work& work, const std::vector<TSequenceStream*>& inputs,
                      const std::vector<std::string>& originals);

  MultipleAlignSettings fSettings;
};

class TDnaMultipleAlignArgs : public TMultipleAlignArgs {
 public:
  TDnaMultipleAlignArgs() = default;
  QL_ARGS_VARIANT_COPYING(TDnaMultipleAlignArgs, TMultipleAlignArgs, kDnaMultipleAlignArgsClassID)
};

class TPeptideMultipleAlignArgs : public TMultipleAlignArgs {
 public:
  TPeptideMultipleAlignArgs() = default;
  QL_ARGS_VARIANT_COPYING(TPeptideMultipleAlignArgs, TMultipleAlignArgs, kPeptideMultipleAlignArgsClassID)
};

// Older names, kept so that older documents load.
class TDNAMultiAlignmentArgs : public TDnaMultipleAlignArgs {};
class TProtMultiAlignmentArgs : public TPeptideMultipleAlignArgs {};

void RegisterMultipleAlignClasses();
