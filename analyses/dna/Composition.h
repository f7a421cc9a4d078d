// Composition analyses. Composition along the sequence slides a window along one DNA sequence and
// plots, at every window position, how many of the window's bases belong to a chosen set (A, C,
// G, T in any combination), as a count or a percentage. Base composition counts the mono-, di- or
// trinucleotides of a DNA sequence; amino-acid composition the residues of a protein. Both show
// their counts as a histogram (one labelled bar per oligonucleotide or amino acid) or as a table
// with the columns "Occurences" and "Percentage".
//
// Composition along the sequence: window W, sequence length L. A linear sequence gives window
// positions x = (W + 1) / 2 ... (W + 1) / 2 + L - W, a whole circular one x = 0 ... L (its windows
// near 0 take residues from the end; a range of a circular sequence is linear); every step-th
// position from the first is plotted. A sequence no longer than the window gives no point. The
// window's counts are kept by adding the entering and removing the leaving base, so every residue
// is read once.
//
// Oligonucleotide counters: 4^n + 1 of them. Counter 0 counts oligos holding a letter that is no
// base ("Other"); counter i >= 1 the oligo whose letters are the n base-4 digits of i - 1, most
// significant first (A 0, C 1, G 2, T 3). A sequence of length L gives L - n + 1 oligos, those
// across the boundaries of the chunks it is read in included.
//
// Amino-acid counters: 23, by AminoAcidLetterToIndex (0-19 the amino acids, 20 the stop mark,
// 21 X, 22 any other letter). The table's "Other" row sums 20-22 and is shown only when X or an
// unknown letter occurs.
//
// Percentages of an empty sequence (a sum of 0) are shown as 0.0.
//
// Stored forms (big-endian, after the parameters' record, no version gate):
//   TCompositionArgs       int32 base flags (1 A, 2 C, 4 T, 8 G), int32 window, int32 step,
//                          byte percent
//   TBaseCompositionArgs   int32 chunk size, int16 oligo length, byte histogram, byte percent
//   TAminoCompositionArgs  int32 chunk size, byte histogram, byte percent
//   THistogramResults      that of the graph results
//   TCompositionResults    that of the text table results
// Values read that cannot be used (a window or step below 1, an oligo length outside 1-3, a chunk
// size below 1) are refused as a damaged document.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/AnalysisArgs.h"
#include "analysis/GraphResults.h"
#include "analysis/TableResults.h"

class T2DGraphPoints;
class TAbstractSequenceStream;
class TAnalysis;

enum : ClassID_AC {
  kBaseCompositionArgsClassID = 0x20004,
  kAminoCompositionArgsClassID = 0x20005,
  kCompositionArgsClassID = 0x2000C,
  kHistogramResultsClassID = 0x60010,
  kCompositionResultsClassID = 0x60016,
};

// Texts of the composition analyses (string list 21001): 1 "Occurences", 2 "Percentage", 3
// "Other", 4 the prefix of a percent axis title, 5 the separator of the bases in it.
constexpr ResID kCompositionStrings = 21001;
constexpr int16_t kWindowDoesNotFitItem = 6;
// Items of the axis titles list (23800) the histograms use: the value axis of counts is titled
// "Count" (item 5; item 8 names residues, which is not what that axis shows).
constexpr int16_t kCategoryAxisTitle = 1;
constexpr int16_t kCountAxisTitle = 5;
constexpr int16_t kPercentAxisTitle = 9;
// View kinds of the composition results.
constexpr int16_t kHistogramViewKind = 18;
constexpr int16_t kHorizontalHistogramViewKind = 21;
constexpr int16_t kCompositionAlongViewKind = 27;
constexpr int16_t kCompositionTableViewKind = 31;
// The warning shown when a panel switches between histogram and table while the style popup
// shows the stored style (alert 1001 with item 7 of string list 23000).
constexpr ResID kStyleSwitchAlert = 1001;
constexpr ResID kStyleSwitchStrings = 23000;
constexpr int16_t kStyleSwitchItem = 7;

// 0 for 0; otherwise, with x = 10^floor(log10 |value|), x * ceil(value / x) when rounding up,
// x * floor(value / x) when not (0.0734 up gives 0.08, 347 down gives 300).
float RoundToNiceValue(float value, bool roundUp);

// The n letters of oligonucleotide `index` (0-based, see above), with U for T when rna is set.
Str255 OligoIndexToText(int32_t index, int16_t length, bool rna);

// Reads `total` letters from the stream's position in chunks of `chunk` letters and adds 1 to
// counters[AminoAcidLetterToIndex(letter)] for each; with an analysis, yields and checks for
// cancel after every whole chunk. The counters are 23.
void CountResidues(TAbstractSequenceStream& stream, int32_t total, int32_t chunk, int32_t* counters,
                   TAnalysis* analysis);

// ---- Composition along the sequence --------------------------------------------------------------

class TCompositionArgs final : public TAnalysisArgs {
 public:
  enum : int32_t { kBaseA = 1, kBaseC = 2, kBaseT = 4, kBaseG = 8 };
  // The window's counters, by base index (only 0-4 are used).
  using Counters = uint32_t[20];

  TCompositionArgs() = default;
  TCompositionArgs(const TCompositionArgs& other, TEventHandler* handler);
  QL_ARGS_COPYING(TCompositionArgs, kCompositionArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  // One residue graph (view kind 27) with one evenly spaced point set.
  void CreateResults() override;
  void Compute() override;
  // A sequence no longer than the window has no window position to plot: the graph says so,
  // with both lengths (item 6 of string list 21001).
  Str255 DescribeNothingFound(const TAnalysisResults& item) override;

  // The y-axis title: the percent prefix when percent is set, then the chosen bases in the order
  // A C T G, separated; expected gets 25 for each chosen base.
  Str255 BuildAxisTitle(int32_t& expected) const;

  virtual void CountFirstWindow(Counters& counters, uint8_t* buffer, int32_t x);
  virtual void SlideWindow(int32_t x, Counters& counters, uint8_t* buffer, int32_t slides);
  // Adds the point of a window position (every step-th); points reach the point set in pieces,
  // always before the run reports progress or yields, and at the end. SlideWindow keeps the
  // window's sum itself and adds its points the same way.
  virtual void AddPoint(double x, const Counters& counters, int32_t window);
  void FlushPoints();

  int32_t fBaseFlags = kBaseC | kBaseG;
  int32_t fWindow = 20;
  int32_t fStep = 1;
  int32_t fPointCountdown = 0;  // run-time
  bool fPercent = false;

 private:
  // Reads count letters into the buffer as base indexes, in one read.
  void ReadIndexes(uint8_t* buffer, int32_t count);

  T2DGraphPoints* fPoints = nullptr;  // run-time; owned by the run's result
  // Points are appended to the point set in pieces of this many.
  static constexpr size_t kPendingPoints = 4096;
  std::array<GraphPoint, kPendingPoints> fPending;  // run-time: points not yet in the point set
  size_t fPendingCount = 0;
  uint32_t fWeights[5] = {};          // run-time: 1 for the counters of the chosen bases
  std::vector<uint8_t> fReadBuffer;   // run-time: letters read ahead while sliding
  int32_t fReadCursor = 0;
};

// ---- Histograms and tables -----------------------------------------------------------------------

// Bars at 1, 3, 5, ... of one point set with x step 2, each labelled on the category axis.
// Vertical: a 'VHAx' category x axis and a 'V Ax' value y axis; horizontal (trinucleotides): an
// 'H Ax' value x axis and an 'HHAx' category y axis.
class THistogramResults : public TGraphResults {
 public:
  THistogramResults() = default;
  THistogramResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t sets,
                    float categoryMax, float valueMax, int16_t categoryTitle, int16_t valueTitle, bool horizontal);
  THistogramResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kHistogramResultsClassID; }

  void MakeAxes(float categoryMax, float valueMax, int16_t categoryTitle, int16_t valueTitle, bool horizontal);
  bool IsHorizontal() const;
  TAxisFormat* GetCategoryAxis() const { return GetAxis(IsHorizontal()); }
  TAxisFormat* GetValueAxis() const { return GetAxis(!IsHorizontal()); }

 protected:
  THistogramResults(const THistogramResults& other, TBlockStreamDocument* newOwner)
      : TGraphResults(other, newOwner) {}
};

// Where a composition's rows go: histogram bars or table rows.
class MCompositionSink {
 public:
  virtual ~MCompositionSink() = default;
  // Before the rows: the titles (histogram axes or table columns).
  virtual void Begin() = 0;
  virtual void AddRow(int32_t row, const Str255& text, int32_t count, int64_t sum) = 0;
  // After the rows; `rows` were added, of the `made` the result was made with.
  virtual void End(int32_t rows, int32_t made) = 0;
};

// The settings both counting analyses share: histogram or table, percent, and the chunk size.
class TCountingArgs : public TAnalysisArgs {
 public:
  TCountingArgs() = default;
  TCountingArgs(const TCountingArgs& other, TEventHandler* handler);
  void UpdateView() override;
  void UpdateFromView() override;
  // The base validation; then, when the panel switches between histogram and table while its
  // style popup shows the stored style, the warning, accepted only with its first button.
  bool Validate() override;

  bool fHistogram = true;
  int32_t fChunkSize = 200;
  bool fPercent = false;

 protected:
  // The sink of the run's first result.
  std::unique_ptr<MCompositionSink> MakeSink();
  // The title the histogram's value axis gets when filled (empty: the one it was made with).
  virtual Str255 HistogramValueTitle() const { return Str255(); }
};

class TBaseCompositionArgs : public TCountingArgs {
 public:
  TBaseCompositionArgs() = default;
  TBaseCompositionArgs(const TBaseCompositionArgs& other, TEventHandler* handler);
  QL_ARGS_COPYING(TBaseCompositionArgs, kBaseCompositionArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void CreateResults() override;
  void Compute() override;

  // One row of the result: oligo o (0 = "Other") with its count.
  virtual void AddOligoRow(MCompositionSink& sink, int32_t row, int32_t oligo, bool rna, int32_t count, int64_t sum);
  // Counts the next `count` letters of the first input into the counters.
  virtual void CountChunk(int32_t count, std::vector<int32_t>& counters, std::vector<uint8_t>& buffer);
  // Whole chunks and the rest of the first input for the chunk size; the input rewound.
  virtual void ChunkCount(int32_t chunk, int32_t& whole, int32_t& rest);
  void FillTables(const std::vector<int32_t>& counters);

  int16_t fOligoLength = 1;
  bool fFirstChunk = false;     // run-time
  int16_t fPrevious = 0;        // run-time
  int16_t fBeforePrevious = 0;  // run-time
};

class TAminoCompositionArgs : public TCountingArgs {
 public:
  TAminoCompositionArgs() { fChunkSize = 102; }
  QL_ARGS_VARIANT_COPYING(TAminoCompositionArgs, TCountingArgs, kAminoCompositionArgsClassID)
  // The base part, then histogram, count and chunk size 102 again.
  int16_t InitFromRegistryEntry(const AnalysisRegistryEntry* entry) override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void CreateResults() override;
  void Compute() override;
  void FillTables(const int32_t* counters);

 protected:
  // "Percentage" or "Occurences".
  Str255 HistogramValueTitle() const override;
};

// The table results of the composition analyses: a row per oligonucleotide or amino acid with its
// occurrences and its percentage (one digit after the point). Their drawer sizes the data columns
// by their titles and the row-title column by its first three rows.
class TCompositionResults : public TTextTableResults {
 public:
  TCompositionResults() = default;  // for reading
  // rows x 2 columns, in the view kind given.
  TCompositionResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t rows)
      : TTextTableResults(owner, viewKind, title, rows, 2) {}
  TCompositionResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kCompositionResultsClassID; }
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override;

 protected:
  TCompositionResults(const TCompositionResults& other, TBlockStreamDocument* newOwner)
      : TTextTableResults(other, newOwner) {}
};

// The sink that fills a composition table: column titles "Occurences" and "Percentage", one row
// per AddRow, the last row (Other) removed when it was not filled.
std::unique_ptr<MCompositionSink> MakeCompositionTableSink(TCompositionResults& result);
void RegisterCompositionTableClasses();

// Text `item` of the composition texts.
Str255 CompositionText(int16_t item);
// count x 100 / sum, or 0 for an empty sequence (there is nothing to take a share of).
double Percentage(double count, int64_t sum);

// Older class names, kept so that older documents load.
class TBaseCompArgs : public TBaseCompositionArgs {};
class TAminoCompArgs : public TAminoCompositionArgs {};

// Registers the composition classes (composition along the sequence included).
void RegisterCompositionClasses();

// The three-letter code of amino acid 0-19.
const char* AminoAcidThreeLetterCode(int32_t index);
