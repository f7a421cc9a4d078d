// Direct, inverted and peptide repeats: every pair of stretches of one length (the word) in one
// sequence where the second stretch repeats the first, or for inverted repeats its reverse
// complement, with at most a number of differing residues, at a separation between a minimum
// and an optional maximum. Every word start gives a row for every copy start within the bounds
// and the allowance, overlapping words and copies included; rows come in order of word start,
// then copy start. The copy's text shows the residues that differ in lower case.
//
// Inputs of up to 10000 residues (5000 for a whole circular one, read twice round) are read once
// into memory; longer inputs are compared through a window of 10000 residues that keeps the last
// w - 1 residues at each refill, so memory stays fixed whatever the length. Only a whole circle
// has copies across its end: a range of a circular sequence is linear.
//
// Stored form of the three parameter classes (big-endian, after the parameters' record, no
// version gate): int16 word length, int16 mismatches, int32 minimum, int32 maximum, byte
// no-maximum flag. The kind and the inverted flag come from the class. A word length outside
// 1-255 or negative separations are refused as a damaged document.
#pragma once

#include <cstdint>
#include <vector>

#include "analyses/dna/SegmentSearch.h"
#include "analysis/AnalysisArgs.h"

class TAbstractSequenceStream;
class TAnalysis;
class TFindRepeatResults;

enum : ClassID_AC {
  kFindDnaRepeatsArgsClassID = 0x2002F,
  kFindPeptideRepeatsArgsClassID = 0x20030,
  kFindInvertedRepeatsArgsClassID = 0x20031,
};
// Inputs up to this many residues (circular: read twice) are compared in memory.
constexpr int32_t kRepeatBufferResidues = 10000;

struct RepeatSettings {
  int16_t wordLength = 8;
  int16_t mismatches = 1;
  int32_t minimum = 0;
  int32_t maximum = 1;
  bool noMaximum = true;
  bool inverted = false;
};

// The search apart from any run: hands every pair (entry 1 the word, entry 2 its copy) to the
// sink in order. With a run, progress is reported and the run yields (a cancel is thrown from
// there). forceStream compares through the window even when the input would fit in memory.
using RepeatSink = void (*)(void* userData, const FindSegmentEntry* entries);
void FindRepeats(TAbstractSequenceStream& input, const RepeatSettings& settings, TAnalysis* run, void* userData,
                 RepeatSink sink, bool forceStream = false);

class TFindDnaRepeatsArgs : public TAnalysisArgs {
 public:
  TFindDnaRepeatsArgs() = default;
  TFindDnaRepeatsArgs(const TFindDnaRepeatsArgs& other, TEventHandler* handler)
      : TAnalysisArgs(other, handler), fKind(other.fKind), fSettings(other.fSettings) {}
  QL_ARGS_COPYING(TFindDnaRepeatsArgs, kFindDnaRepeatsArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;
  // Names the kind of repeat, its word length and the differences allowed.
  Str255 DescribeNothingFound(const TAnalysisResults& item) override;

  int32_t fKind = 0;  // 0 nucleotide, 1 peptide
  RepeatSettings fSettings;

 protected:
  TFindRepeatResults* fResults = nullptr;  // in the run's results list
};

class TFindPeptideRepeatsArgs : public TFindDnaRepeatsArgs {
 public:
  TFindPeptideRepeatsArgs();
  QL_ARGS_VARIANT_COPYING(TFindPeptideRepeatsArgs, TFindDnaRepeatsArgs, kFindPeptideRepeatsArgsClassID)
};

class TFindInvertedRepeatsArgs : public TFindDnaRepeatsArgs {
 public:
  TFindInvertedRepeatsArgs();
  QL_ARGS_VARIANT_COPYING(TFindInvertedRepeatsArgs, TFindDnaRepeatsArgs, kFindInvertedRepeatsArgsClassID)
};

// Class names of older versions, kept so that their documents load.
class TFindRepeatsDnaArgs : public TFindDnaRepeatsArgs {};
class TFindRepeatsPepArgs : public TFindPeptideRepeatsArgs {};

void RegisterRepeatClasses();
