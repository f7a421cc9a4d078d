// Sliding-window profiles: one value per residue position of a protein. Every residue letter gets
// its value from a residue scale (a peptide scoring table held with the parameters); a window
// filter combines the values of neighbouring residues into the profile value: the window mean,
// a chain of running medians ("sieving"), or a filter of the profile's own. The points go into
// the one point set of a residue graph result shown by a TSlidingWindowResultsView.
//
// Where the points lie (x is the residue position from 1 along the input range): the window
// mean of window w puts residue k's point at x = k - w / 2, so a curve over n residues runs from
// x = w - w / 2 to n - w / 2 (window 9 over 100 residues: 92 points at 5 ... 96); an input shorter
// than the window gives no point. The median of size s (2 or more) gives points from
// x = 1 - s(s - 1)/2 to n - 1.
//
// The parameters keep the scale table and a copy of the input's residue letters, so that a
// finished profile can be sieved again (the results view's "Use Sieving…" and "Remove
// Sieving…") and recomputed from the notebook alone.
//
// Sizes: the window and the median size are 16-bit; the panel keeps the window within 1-9999 and
// the median size within 2-99 (a median chain of s stages holds s(s - 1) values per point). A
// median size of 0 or 1 with the median chosen becomes 2 when the curve is computed. Validation
// refuses a window below 1 whichever filter is chosen (the window is what "Remove Sieving…" uses).
// Values outside these limits read from a document are refused as damage; a window below 1 that
// reaches a computation gives an empty curve.
//
// Y range (Finish): with lo and hi the smallest and largest y (0 and 1 for an empty curve) and
// step = 10^floor(log10(hi - lo)), the range is floor(lo / step) step ... ceil(hi / step) step.
// A flat curve (hi = lo) takes step = 10^floor(log10 |hi|) (1 for 0) and the range one step
// around it, so the axis never has an empty or undefined range.
//
// Stored form (big-endian, after the parameters' record): int16 window, int16 median size, byte
// median flag, byte re-run flag, byte residue copy present; when present int32 byte count and the
// letters, then two int32 0. Streams of version 0x01508000 and older get the table kind 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/AnalysisArgs.h"
#include "analysis/GraphResultsView.h"

class TDataFilter;
class TGraphPoints;
class TGraphResults;
class TPeptideScorer;

enum : ClassID_AC { kSlidingWindowArgsClassID = 0x2002B };

// The items of a profile's panel: the window and median sizes, and the filter choice.
constexpr IDType kWindowField = 'winS';
constexpr IDType kMedianField = 'mesS';
constexpr IDType kFilterCluster = 'radC';
constexpr IDType kAverageRadio = 'sliW';
constexpr IDType kMedianRadio = 'medS';

constexpr int16_t kProfileViewKind = 23;
constexpr int16_t kMaxProfileWindow = 9999;
constexpr int16_t kMaxMedianSize = 99;
// The sieving window: its number field 'sens' and OK button 'okbt'.
constexpr ResID kSievingWindowID = 20007;
// The last stream version whose profiles did not store their table kind.
constexpr int32_t kLastVersionWithoutProfileTableKind = 0x01508000;

class TSlidingWindowArgs : public TAnalysisArgs {
 public:
  TSlidingWindowArgs();
  TSlidingWindowArgs(const TSlidingWindowArgs& other, TEventHandler* handler);
  ~TSlidingWindowArgs() override;
  QL_ARGS_COPYING(TSlidingWindowArgs, kSlidingWindowArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;

  // ---- Run protocol ----
  // One residue graph (view kind 23, y -4 to 4, major grid on), unless the run has one already.
  void CreateResults() override;
  // Refills the residue copy from the first input (unless re-running).
  void Prepare() override;
  void Compute() override;
  void CleanUp() override;
  bool Finish(TCloneableList* results) override;
  bool KeepsTableData() override { return true; }

  // The profile's name for result titles; empty here.
  virtual Str255 GetProfileTitle() const { return Str255(); }
  // Whether the median filter and the sieving commands are offered.
  virtual bool AllowsMedian() const { return true; }
  // Computes the curve into the result's first point set.
  virtual void Run(TGraphResults& result);
  // The filter of one computation (the caller owns it); null when the sizes allow none.
  virtual std::unique_ptr<TDataFilter> MakeFilter(const TPeptideScorer& scorer, TGraphPoints& points,
                                                  int32_t position);

  int16_t fWindow = 0;
  int16_t fMedianSize = 0;
  bool fMedian = false;
  bool fRerun = false;
  bool fHasResidues = false;
  std::string fResidues;  // the letters of the last computation's input

 protected:
  // The y-axis title; the second header line of the scale table in the base.
  virtual Str255 YAxisTitle(const Str255& headerLine) const { return headerLine; }

 private:
  std::unique_ptr<TPeptideScorer> fScorer;  // run-time, with the filter
  std::unique_ptr<TDataFilter> fFilter;     // run-time
};

// Sets the y range of the result's first point set as described above; change 1201 told.
void ScaleProfileYAxis(TGraphResults& result);

// The notebook view of a profile: adds "Use Sieving…" and "Remove Sieving…" to the results menu
// while active, for profiles that allow the median.
class TSlidingWindowResultsView : public TGraphResultsView {
 public:
  TSlidingWindowResultsView() = default;
  TSlidingWindowResultsView(const TSlidingWindowResultsView& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TSlidingWindowResultsView(*this, handler); }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void DoActivate(bool active) override;

  // Recomputes the finished curve from the stored residues, with the median of that size (0: back
  // to the window mean), rescales and redraws.
  void Sieve(bool median, int16_t size);
  CommandNumber GetUseCommand() const { return fUseCommand; }
  CommandNumber GetRemoveCommand() const { return fRemoveCommand; }

 private:
  TSlidingWindowArgs* ProfileArgs() const;
  // The size chosen in the sieving window, or -1 when it was cancelled.
  int16_t AskSievingSize(int16_t current);

  CommandNumber fUseCommand = 0;
  CommandNumber fRemoveCommand = 0;
  CommandNumber fSeparatorCommand = 0;
};
