// The segment-swap shuffle of a sequence text and the sequence-transform analyses built on it.
// The shuffle serves the shuffle transforms and the significance test of the global alignment;
// the transforms have no place in the analysis registry: they exist so that stored documents that
// hold them load and run. A transform's result is the new sequence as plain text in stream
// results. The evolve transforms keep their numbers but change nothing.
//
// Stored forms, after the parameters' record: shuffles int32 swap count, second number, segment
// length; evolves int32 first, second, third, fourth number.
#pragma once

#include <cstdint>

#include "analysis/AnalysisArgs.h"

class CStream_AC;
class TAnalysis;

enum : ClassID_AC {
  kFilterArgsClassID = 0x20006,
  kShuffleDnaArgsClassID = 0x20007,
  kShufflePeptideArgsClassID = 0x20008,
  kEvolveArgsClassID = 0x20009,
  kEvolveDnaArgsClassID = 0x2000A,
  kEvolvePeptideArgsClassID = 0x2000B,
};

// Shuffles the stream's bytes in place by swapping `swaps` pairs of non-overlapping segments of
// segmentLength bytes, drawn from the program's random generator started at its fixed state (so
// equal input gives equal output). A text of 2 x segmentLength bytes or less stays as it is. With
// an analysis, the run yields and checks for cancel after every swap.
void ShuffleSequenceSegments(CStream_AC& stream, int32_t swaps, int32_t segmentLength, TAnalysis* analysis);

class TFilterArgs : public TAnalysisArgs {
 public:
  TFilterArgs() = default;
  QL_ARGS_VARIANT_COPYING(TFilterArgs, TAnalysisArgs, kFilterArgsClassID)
  // One stream results object.
  void CreateResults() override;
  // The first result's text goes through Filter.
  void Compute() override;
  // Shows the text in the results' window.
  bool Finish(TCloneableList* results) override;
  virtual void Filter(CStream_AC& text) { (void)text; }
};

class TShuffleDnaArgs : public TFilterArgs {
 public:
  TShuffleDnaArgs() = default;
  TShuffleDnaArgs(const TShuffleDnaArgs& other, TEventHandler* handler);
  QL_ARGS_COPYING(TShuffleDnaArgs, kShuffleDnaArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  // The first input's residues, then shuffled.
  void Filter(CStream_AC& text) override;

  int32_t fSwapCount = 10;
  int32_t fSecondNumber = 10;  // stored and shown; the shuffle does not use it
  int32_t fSegmentLength = 1;
};

class TShufflePeptideArgs : public TShuffleDnaArgs {
 public:
  TShufflePeptideArgs() = default;
  QL_ARGS_VARIANT_COPYING(TShufflePeptideArgs, TShuffleDnaArgs, kShufflePeptideArgsClassID)
};
class TShufflePepArgs : public TShufflePeptideArgs {};

class TEvolveArgs : public TFilterArgs {
 public:
  TEvolveArgs() = default;
  TEvolveArgs(const TEvolveArgs& other, TEventHandler* handler);
  QL_ARGS_COPYING(TEvolveArgs, kEvolveArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void Filter(CStream_AC&) override {}
  virtual uint8_t MapResidue(uint8_t letter) const { return letter; }

  int32_t fNumbers[4] = {1, 1, 1, 100};
};

class TEvolveDnaArgs : public TEvolveArgs {
 public:
  TEvolveDnaArgs() = default;
  QL_ARGS_VARIANT_COPYING(TEvolveDnaArgs, TEvolveArgs, kEvolveDnaArgsClassID)
  uint8_t MapResidue(uint8_t letter) const override;
};

class TEvolvePeptideArgs : public TEvolveArgs {
 public:
  TEvolvePeptideArgs() = default;
  QL_ARGS_VARIANT_COPYING(TEvolvePeptideArgs, TEvolveArgs, kEvolvePeptideArgsClassID)
  uint8_t MapResidue(uint8_t letter) const override;
};
class TEvolvePepArgs : public TEvolvePeptideArgs {};

void RegisterDnaTransformClasses();
