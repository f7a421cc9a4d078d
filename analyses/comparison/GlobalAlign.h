// Global alignment of two sequences end to end, with an optional test of its significance: the
// same alignment score is computed for N shuffled copies of the second sequence, and the run
// reports their mean, standard deviation, the z-score of the real score and how many shuffled
// scores lie above it.
//
// Scores come from the similarity table chosen in the panel or from a match and a mismatch value;
// gap opening and extension penalties are given as reals; end gaps may be penalised or free;
// ties between equal-scoring alignments follow the upper-path preference (see AlignmentMatrix.h).
// Every aligned column gets a class: 3 for a gap, else the first i of 0, 1, 2 whose threshold t_i
// (hundredths) the pair's score reaches, 3 below all. The classes colour the residues and choose
// the symbols between the two lines of the alignment (by default '|' identical, ':' similar, '.'
// weakly similar).
//
// The shuffles: the second sequence's residues are kept in memory and shuffled in place with the
// Fisher-Yates method, each copy drawn afresh from the program's generator, which is started once
// per test from its fixed state, so that the same pair gives the same figures on every run. The
// test needs at least 2 shuffles (the standard deviation divides by N - 1).
//
// Stored form (after the parameters' record, big-endian, no version gate): bytes use table,
// upper-path preference, end gaps penalised, significance test; int32 shuffle count; float32
// match, mismatch, gap insertion and gap length penalties; int32 t0, t1, t2. A stored shuffle
// count below 2 is read as 2, one above kMaxShuffles as that.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/AnalysisArgs.h"
#include "ui/NameChooser.h"

class AutoFileStream;
class TAlignmentMatrix;
class TGlobalAlignResults;
struct AlignmentCounts;
class TScoringTable;
struct RandomGenerator;

enum : ClassID_AC {
  kGlobalAlignArgsClassID = 0x2003A,
  kDnaGlobalAlignArgsClassID = 0x2003B,
  kPeptideGlobalAlignArgsClassID = 0x2003C,
};

constexpr int32_t kDnaGlobalAlignID = 50;
constexpr int32_t kPeptideGlobalAlignID = 51;
constexpr int16_t kGlobalAlignViewKind = 22;
constexpr int32_t kMinShuffles = 2;
constexpr int32_t kMaxShuffles = 100000;
// The panel's texts (string list 23000): item 8, the refusal of four values of 0.
constexpr ResID kPanelMessageStrings = 23000;
constexpr int16_t kAllScoresZeroItem = 8;

struct GlobalAlignSettings {
  bool useTable = false;
  bool upperPath = true;
  bool endGapsPenalised = true;
  bool significance = false;
  int32_t shuffleCount = 100;
  float match = 1.0f;
  float mismatch = -1.0f;
  float gapOpen = 2.5f;
  float gapExtend = 0.3f;
  int32_t thresholds[3] = {100, 50, 0};
};

// Shuffles codes[first .. last] in place with the Fisher-Yates method: every order equally likely,
// each call a fresh draw from the generator.
void ShuffleCodes(std::vector<uint8_t>& codes, int32_t first, int32_t last, RandomGenerator& generator);

void WriteGlobalAlignSettings(CStream_AC& stream, const GlobalAlignSettings& settings);
void ReadGlobalAlignSettings(CStream_AC& stream, GlobalAlignSettings& settings);

class TGlobalAlignArgs : public TAnalysisArgs {
 public:
  // The class thresholds as reals (kept in hundredths).
  TGlobalAlignArgs(double t0, double t1, double t2);
  TGlobalAlignArgs(const TGlobalAlignArgs& other, TEventHandler* handler);
  ~TGlobalAlignArgs() override;
  int32_t GetClassID() const override { return int32_t(kGlobalAlignArgsClassID); }
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  // 0 in match/mismatch mode, which needs no table file.
  int32_t CheckAvailability() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  // One alignment result (view kind 22) named after the inputs (and the table).
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;
  bool KeepsTableData() override { return true; }

  // A scoring table of the kind (the caller owns it).
  virtual std::unique_ptr<TScoringTable> NewScoringTable() const = 0;
  // A scoring table filled from the loaded table (table mode) or from match and mismatch.
  std::unique_ptr<TScoringTable> MakeScoringTable();
  // Gives every aligned column of the results its class (the third data set) and, in the same
  // pass, sets the results' counts.
  void ClassifyColumns(TGlobalAlignResults& results);
  // Counts the identical pairs, the similar ones (a positive score in the table, identities
  // included, as EMBOSS needle counts them) and the columns with a gap (for an alignment read
  // from a file, whose counts are not stored).
  AlignmentCounts CountColumns(TGlobalAlignResults& results);

  GlobalAlignSettings& Settings() { return fSettings; }
  const GlobalAlignSettings& Settings() const { return fSettings; }
  // Table mode chosen from outside the panel (a region of a dot matrix aligned with its table).
  void SetUseTable(bool on) { fSettings.useTable = on; }

 private:
  void RunSignificanceTest(TGlobalAlignResults& results, TAbstractSequenceStream& first,
                           TAbstractSequenceStream& second);

  GlobalAlignSettings fSettings;
  std::unique_ptr<TScoringTable> fTable;      // run-time
  std::unique_ptr<TAlignmentMatrix> fMatrix;  // run-time
  std::unique_ptr<AutoFileStream> fTraceback;  // run-time
};

class TDnaGlobalAlignArgs : public TGlobalAlignArgs {
 public:
  TDnaGlobalAlignArgs() : TGlobalAlignArgs(1.0, 0.5, 0.0) {}
  QL_ARGS_VARIANT_COPYING(TDnaGlobalAlignArgs, TGlobalAlignArgs, kDnaGlobalAlignArgsClassID)
  std::unique_ptr<TScoringTable> NewScoringTable() const override;
};

class TPeptideGlobalAlignArgs : public TGlobalAlignArgs {
 public:
  TPeptideGlobalAlignArgs() : TGlobalAlignArgs(3.0, 2.0, 1.0) {}
  QL_ARGS_VARIANT_COPYING(TPeptideGlobalAlignArgs, TGlobalAlignArgs, kPeptideGlobalAlignArgsClassID)
  std::unique_ptr<TScoringTable> NewScoringTable() const override;
};

// Older names, kept so that older documents load.
class TGlobalAlignDnaArgs : public TDnaGlobalAlignArgs {};
class TGlobalAlignPepArgs : public TPeptideGlobalAlignArgs {};

// The panel of the global alignment ('args').
class TGlobalAlignArgsView : public TAnalysisArgsView {
 public:
  TEventHandler* Clone() override { return new TGlobalAlignArgsView(*this); }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void ShowSettings(const GlobalAlignSettings& settings, TGlobalAlignArgs* args);
  // Answers true in match/mismatch mode.
  bool ReadSettings(GlobalAlignSettings& settings);
  // The chosen table's highest ('maxS') and lowest ('maxP') score, "?" without one.
  void ShowTableRange(bool redraw);
  // Match/mismatch mode needs one of its four values not 0.
  virtual bool ValidateSettings();

 private:
  TGlobalAlignArgs* fArgs = nullptr;
};

void RegisterGlobalAlignArgsClasses();
