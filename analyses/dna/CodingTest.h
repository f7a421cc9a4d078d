// The coding-region tests: a window of whole codons slides one codon at a time along one DNA
// sequence and every window is scored from its base counts at the three codon positions; the ORFs
// of the sequence are shown below the curve.
//
// - The coding test (TTestCodeArgs) scores with Fickett's TESTCODE statistic (Fickett 1982): the
//   four base contents (count / window) and the four position asymmetries (max / (min + 1) of a
//   base's counts at the three codon positions) become probabilities of coding through the
//   published tables (data/testcode), weighted into the score. Windows above 0.95 are likely
//   coding, below 0.74 likely not; the plot marks both lines.
// - GC coding (TGCCodingArgs) draws the fraction of G + C at each codon position of a window of w
//   codons: three curves around the reference 0.5; a coding stretch shows a third-position curve
//   apart from the other two.
// - The Staden variants (TStadenArgs, TStaden3Args) exist only in stored documents: they score
//   the deviation of the positional base counts from an even spread, the sum over the bases b and
//   positions j of |N(b, j) - N(b) / 3|. The second variant (TStaden2Args) never computed
//   anything: it is shown as not available.
//
// The window machinery. W is the window in bases, a multiple of 3: (window / 3) * 3 for the
// coding test (window 200 uses 198 bases), 3 * window for GC coding. Window k (k = 0 the first)
// covers bases 3k to 3k + W - 1 and its point lies at x = h + 3k, h = floor(window / 2) for the
// coding test, floor(3 * window / 2) for GC coding. Twenty counters hold the window: counter b
// its total of base b (0 no base, 1-4 A C G T), counter 5 + 5j + b the count of b at codon
// position j + 1. A letter that is no base counts toward no base in the first window; entering a
// later window it counts as the replacement base and marks the window ({x, 0} in the marks set).
// A window not shorter than the sequence gives no point; the ORFs are still found.
//
// Stored form (big-endian, after the ORF parameters' record, no version gate): int32 window,
// int32 replacement base (1 A, 2 C, 3 G, 4 T). A negative or huge window, or a base outside 1-4,
// read from a document is refused as damage; a stored window too small to hold a codon gives no
// curve (the panel refuses such windows).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analyses/dna/CodonPreference.h"

enum : ClassID_AC {
  kGCCodingArgsClassID = 0x20025,
  kStadenArgsClassID = 0x20026,
  kStaden2ArgsClassID = 0x20027,
  kStaden3ArgsClassID = 0x20028,
  kTestCodeArgsClassID = 0x2002E,
};

// The window counters of the machinery.
using CodingCounters = std::array<int32_t, 20>;

// TESTCODE: the probability of coding for a parameter's value, by base (0-3 for A C G T); the
// weighted score of the eight probabilities (contents then positions, each A C G T).
enum class TestCodeParameter { kPosition, kContent };
float LookUpTestCodeProbability(TestCodeParameter parameter, int32_t base, float value);
float WeightTestCodeProbabilities(const float content[4], const float position[4]);
// The TESTCODE score of one window of W bases from its counters.
float TestCodeScore(const CodingCounters& counts, int32_t window);
// The Staden deviation of one window.
float StadenDeviation(const CodingCounters& counts);

class TTestCodeArgs : public TWindowedORFArgs {
 public:
  TTestCodeArgs() : TTestCodeArgs(200) {}
  TTestCodeArgs(const TTestCodeArgs& other, TEventHandler* handler)
      : TWindowedORFArgs(other, handler), fCodonWindow(other.fCodonWindow) {}
  QL_ARGS_COPYING(TTestCodeArgs, kTestCodeArgsClassID)
  // The profile (view kind 17: scores and marks, y 0 to 2), then the ORF results.
  void CreateResults() override;
  void Compute() override;

  // Scores one window (the coding test's TESTCODE score; the other tests their own).
  virtual void ScoreWindow(int32_t x, const CodingCounters& counts, int32_t codonWindow);
  // The first window and the slides, from the stream's position; firstX the first window's x.
  void ProfileSequence(int32_t firstX);
  // A window in bases must hold a codon.
  int32_t MinimumWindow() const override { return 3; }
  int16_t WindowMessage() const override { return kTestCodeWindowMessage; }

  int32_t fCodonWindow = 201;  // run time: the window in bases, a multiple of 3

 protected:
  explicit TTestCodeArgs(int32_t window) : TWindowedORFArgs(window) {}
  // Appends a point to the run's buffered point set n (profile and marks; GC coding's curves).
  void AddProfilePoint(size_t n, double x, float y);
  // The run's point sets of the profile, buffered; made by CreateResults' users at Compute.
  std::vector<std::unique_ptr<TBufferedPoints>> fProfile;
  // The sets the profile buffers write to, set up by Compute (0: profile, last: the marks).
  void BufferProfileSets(const std::vector<TGraphPoints*>& sets);
  void FlushProfile();
};

// The GC coding analysis: a window of w codons (default 25).
class TGCCodingArgs : public TTestCodeArgs {
 public:
  TGCCodingArgs() : TTestCodeArgs(25) {}
  QL_ARGS_VARIANT_COPYING(TGCCodingArgs, TTestCodeArgs, kGCCodingArgsClassID)
  // Item 1 (view kind 24): the G + C fractions at positions 3, 1 and 2 and the marks; y 0 to 1
  // around the reference 0.5. Then the ORF results.
  void CreateResults() override;
  void Compute() override;
  void ScoreWindow(int32_t x, const CodingCounters& counts, int32_t codonWindow) override;
  int32_t MinimumWindow() const override { return 1; }
  int16_t WindowMessage() const override { return kGCCodingWindowMessage; }
};

constexpr int16_t kStadenPanelItem = 21091;

// The Staden variants of stored documents: the coding-test run with the deviation score, the y
// range then fitted to the curve. They have no row in the analysis registry (they cannot be
// chosen): their settings items are 'CPin' 21091 to 21093, with the coding test's panel.
class TStadenArgs : public TTestCodeArgs {
 public:
  TStadenArgs() : TTestCodeArgs(67) { fCodonWindow = 201; }
  QL_ARGS_VARIANT_COPYING(TStadenArgs, TTestCodeArgs, kStadenArgsClassID)
  int16_t GetPanelResourceID() const override { return kStadenPanelItem; }
  void ScoreWindow(int32_t x, const CodingCounters& counts, int32_t codonWindow) override;
  bool Finish(TCloneableList* results) override;
};

class TStaden3Args : public TStadenArgs {
 public:
  TStaden3Args() = default;
  QL_ARGS_VARIANT_COPYING(TStaden3Args, TStadenArgs, kStaden3ArgsClassID)
  int16_t GetPanelResourceID() const override { return kStadenPanelItem + 2; }
};

// The variant that never computed anything: one result (view kind 22) whose view says so.
class TStaden2Args : public TStadenArgs {
 public:
  TStaden2Args() = default;
  QL_ARGS_VARIANT_COPYING(TStaden2Args, TStadenArgs, kStaden2ArgsClassID)
  int16_t GetPanelResourceID() const override { return kStadenPanelItem + 1; }
  void CreateResults() override;
  void Compute() override {}
  bool Finish(TCloneableList*) override { return true; }
};

// Older class names, kept so that older documents load; they are written back under the new ids.
class TFickettArgs : public TTestCodeArgs {};
class TGCArgs : public TGCCodingArgs {};

// The coding test's profile: a line with the two TESTCODE lines, 0.95 (coding, dark green) and
// 0.74 (not coding, red).
class TTestCodeRefPlot : public TLinePlot {
 public:
  TTestCodeRefPlot() = default;
  TTestCodeRefPlot(const TTestCodeRefPlot& other, TEventHandler* handler) : TLinePlot(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TTestCodeRefPlot(*this, handler); }
  void SetUpMapping() override;
};
constexpr float kTestCodeCodingLine = 0.95f;
constexpr float kTestCodeNoncodingLine = 0.74f;

// The notebook view of GC coding (view kind 24): the three curves above the ORFs of item 2.
class TGCCodingResultsView : public TORFResultsView {
 public:
  TGCCodingResultsView() = default;
  TGCCodingResultsView(const TGCCodingResultsView& other, TEventHandler* handler) : TORFResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TGCCodingResultsView(*this, handler); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  int32_t GetPartWeight(int32_t n) override { return n == 4 ? 2 : 1; }
};

void RegisterTestCodeClasses();
// Every class of the ORF, codon preference and coding-test analyses, with their views.
void RegisterCodingRegionClasses();
