// Codon preference: along one DNA sequence and separately for each of the three forward reading
// frames, how well the codons of a sliding window match the codon usage of a reference codon
// frequency table, relative to the usage the sequence's own base composition would give by chance
// (Gribskov, Devereux and Burgess 1984). Each codon has the log preference ln(t / e), t its share
// of its amino acid's usage in the table, e the share the sequence's base frequencies give it (a
// share of 0 counts as 0.001); a window's value is the geometric mean exp(sum / w) of its w codons'
// preferences. A reference line marks the value expected for a random sequence of the same
// composition; below the curves the ORFs of the three frames are shown.
//
// Where the points lie: frame i's k-th codon (k from 1) closes a window from k = w on, whose point
// lies at x = 3k - floor(3w / 2) (38 for w = 25); the three frames share their x positions. A
// letter that is no base counts as the replacement base and marks the window of the codon holding
// it ({x - 3, 0} in the frame's second point set).
//
// Results, in list order: three residue graphs (view kinds 29, 30, 30), one per frame, with the
// curve and the marks; a fourth (kind 30) carrying the shared x axis; the ORF results (kind 20).
//
// Stored form (big-endian, after the ORF parameters' record, no version gate): int32 window
// (codons), int32 replacement base (1 A, 2 C, 3 G, 4 T), as every windowed analysis stores them.
// A negative or huge window, or a base outside 1-4, read from a document is refused as damage.
#pragma once

#include "analyses/dna/ORFResults.h"
#include "analyses/dna/ORFSearch.h"

enum : ClassID_AC { kCodonPreferenceArgsClassID = 0x20024 };

// Panel items of the window analyses: the window and the replacement base.
constexpr IDType kCodingWindowField = 'winS';
constexpr IDType kReplacementBasePopup = 'mpop';

// The parameters of the analyses that slide a window before their ORF scan: the window and the
// base that stands in for letters that are no base, with their panel items and stored fields.
class TWindowedORFArgs : public TORFArgs {
 public:
  TWindowedORFArgs(const TWindowedORFArgs& other, TEventHandler* handler)
      : TORFArgs(other, handler), fWindow(other.fWindow), fReplacementBase(other.fReplacementBase) {}
  void UpdateView() override;
  void UpdateFromView() override;
  // The ORF checks and a window of at least the smallest one (explained in an alert).
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  // The smallest window the panel accepts (in the window's own unit) and the text that says so.
  virtual int32_t MinimumWindow() const { return 1; }
  virtual int16_t WindowMessage() const = 0;

  int32_t fWindow;
  int32_t fReplacementBase = 1;

 protected:
  explicit TWindowedORFArgs(int32_t window) : TORFArgs(false), fWindow(window) {}
};

class TCodonPreferenceArgs : public TWindowedORFArgs {
 public:
  TCodonPreferenceArgs() : TWindowedORFArgs(25) {}
  QL_ARGS_VARIANT_COPYING(TCodonPreferenceArgs, TWindowedORFArgs, kCodonPreferenceArgsClassID)
  int16_t WindowMessage() const override { return kCodonPreferenceWindowMessage; }
  void CreateResults() override;
  // The curves (none for a window below one codon, which only a damaged document holds), then
  // the ORFs.
  void Compute() override;
  // The common y range of the three curves on the y axes of items 1 to 4.
  bool Finish(TCloneableList* results) override;
  // Nothing for item 4, which only carries the axes the curves share (its one point set stays
  // empty); the base's note for a curve without points.
  Str255 DescribeNothingFound(const TAnalysisResults& item) override;
};

// The notebook view of codon preference (view kind 29): three curves, each with the ORFs of its
// frame (parts 1-3 of prefix 5), and the shared x axis.
class TCodonPrefResultsView : public TORFResultsView {
 public:
  TCodonPrefResultsView() = default;
  TCodonPrefResultsView(const TCodonPrefResultsView& other, TEventHandler* handler)
      : TORFResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TCodonPrefResultsView(*this, handler); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  int32_t GetPartWeight(int32_t n) override { return n == 7 ? 3 : (n % 2 == 1 ? 5 : 1); }
  bool EditResultsFormat() override;
  std::vector<TORFPlot*> ExportPlots() const override;
};

// A label naming a part of the coding views ("Frame 1", "GC at position 1", ...): item
// (user value >> 8) of string list 21097, drawn along the top of its group when the low byte of
// the user value is 1, else vertically at its left.
class TCodingPartLabel : public TOutputLabel {
 public:
  TCodingPartLabel() = default;
  TCodingPartLabel(const TCodingPartLabel& other, TEventHandler* handler) : TOutputLabel(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TCodingPartLabel(*this, handler); }
  void DidCreateFromResource() override;
  Str255 GetText() override;
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
};
constexpr ResID kCodingPartNames = 21097;

// Counts the bases of `total` letters from the stream's position, in chunks of 100 (yielding
// after each whole chunk when a run is given): counts[b] for base index b (0 no base, 1-4 A C G
// T).
void CountBases(TAbstractSequenceStream& stream, int32_t total, int64_t counts[5], TAnalysis* run);

void RegisterCodonPreferenceClasses();
