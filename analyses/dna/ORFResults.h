// The visible side of the ORF scan: the result object with the six frame point sets, the plots
// that draw them (TORFPlot, one row per reading frame; TSingleORFPlot, one frame), the selection
// of ORFs by clicking, the results view with the two commands that turn the selected ORFs into new
// sequence documents (their translations, command 21019; their DNA, command 21018), and a small
// part naming the rows.
//
// Drawing. Rows are framed from the bottom up: rows 0-2 (top) forward frames 1-3, rows 3-5 reverse
// frames 1-3. An ORF is an arrow in the reading direction; one that passes the origin of a
// circular sequence is drawn in two pieces, a plain line and the arrow. An ORF narrower than a
// pixel keeps a piece one pixel wide, so that every ORF of a genome seen whole shows (many ORFs in
// one column draw one arrow head there). Rare codons are ticks at
// the foot of the row when the result shows them. A genome has hundreds of thousands of rare
// codons: the plot keeps each row's ORFs and sorted tick positions in memory (read once from the
// point sets, in large reads) and draws one tick per pixel column that holds any, so a redraw
// costs what the pixels cost. A point no scan records over the range the x axis spans (0 to
// L - 1), a fraction or a position beyond -(L + 3) .. 2L, is a damaged document: drawing stops
// at its row and says once that the results could not be read, and a click or Select All that
// reads its row fails with badFileFormat.
//
// Selection. A click on an ORF selects it (shift adds to the selection); a click elsewhere in the
// plot selects the plot for a range, a double click opens the format window; Select All selects
// every ORF of the plot (the plot is highlighted whole). A selected ORF keeps the pixels of its
// pieces and its positions: from < to for the forward strand, from > to for the reverse strand
// (positions as the scan recorded them, 0-based in the input range). The figure's Info window
// says how many ORFs each frame holds.
//
// Export. Each selected ORF becomes one sequence of a new document, in selection order: "ORF n"
// (its translation, from the reverse complement for a reverse ORF) or "Segment n" (its DNA as it
// stands on the forward strand). Positions are turned into the sequence's own indexes by adding the
// input range's start (the origin of a whole circular sequence) and wrapping modulo the sequence
// length, so a partial range or a circular origin exports the right residues and an ORF that
// passes the origin is exported whole. More ORFs than a document holds sequences
// (kMaxSequencesPerDocument) make nothing: an alert says how many it holds and how many are
// selected.
//
// Stored form of TORFResults (class id 0x6000C, big-endian): the graph results' record, then one
// byte show rare codons (non-zero reads as true). Results read without both axis formats are a
// damaged file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/GraphPlots.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"

class TCodonMapper;
class TSequenceSpecifier;

enum : ClassID_AC { kORFResultsClassID = 0x6000C };
enum : CommandNumber { cExportORFSegments = 21018, cExportORFTranslations = 21019 };
// The texts of the exports' comments (string list 21012): 1 the translation's template, 2 the
// segment's, 3-6 the keys (first and last residue, input name, strand), 7 and 8 the strands, 9
// and 10 the command names, 11 the progress line, 12 the alert of a selection too large for a
// document.
constexpr ResID kORFExportStrings = 21012;
// The Info window of the figures that show ORFs: the analysis figure's fields and 'ORFn', the ORFs
// of each frame.
constexpr ResID kORFInfoWindow = 21601;

class TORFResults : public TResidueResults {
 public:
  TORFResults() = default;  // for reading: rare codons shown
  // View kind 20, six point sets (forward frames 1-3, reverse frames 1-3), an x axis over the
  // input range and the y range 0 to 0.
  TORFResults(TBlockStreamDocument* owner, const Str255& title, const ResidueNumbering& numbering, int32_t length,
              bool showRareCodons);
  TORFResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kORFResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  bool ShowsRareCodons() const { return fShowRareCodons; }
  void SetShowsRareCodons(bool on) { fShowRareCodons = on; }

 protected:
  TORFResults(const TORFResults& other, TBlockStreamDocument* newOwner)
      : TResidueResults(other, newOwner), fShowRareCodons(other.fShowRareCodons) {}

 private:
  bool fShowRareCodons = true;
};

// One selected ORF: its two pieces in the plot's pixels (the second empty unless it passes the
// origin) and its positions (a forward ORF through the origin of a circle ends past the length,
// up to twice an int32 length).
struct ORFRecord {
  Rect first{0, 0, 0, 0};
  Rect second{0, 0, 0, 0};
  int64_t from = 0;
  int64_t to = 0;
};

// The selected ORFs of one plot, in selection order.
class TCRectList {
 public:
  int32_t GetCount() const { return int32_t(fRecords.size()); }
  const ORFRecord& At(int32_t n) const { return fRecords[size_t(n - 1)]; }  // from 1
  void Append(const ORFRecord& record) { fRecords.push_back(record); }
  void DeleteAll() { fRecords.clear(); }
  // Whether the point lies inside either piece of a listed ORF (bottom and right edges excluded);
  // with remove, that entry goes.
  bool FindORFAt(Point point, bool remove);

 private:
  std::vector<ORFRecord> fRecords;
};

// The rows of an ORF plot inside its plot rectangle: six rows from the bottom up, neighbours
// sharing their border line.
void LayOutORFRows(const Rect& plot, Rect rows[6]);
// The pieces of one ORF point in a row (forward or reverse), with px the x axis's pixel of a
// position and fullMaximum the axis's full maximum (L - 1). A piece without width is empty
// (right = left), except that an ORF narrower than a pixel keeps one pixel of the piece
// its arrow goes in: the first forward, the second reverse.
class TAxisFormat;
void ComputeORFRects(const TAxisFormat& xAxis, const Rect& row, double x, double y, bool forward, Rect& first,
                     Rect& second);

class CORFRowCache;

class TORFPlot : public TGraphPlot {
 public:
  TORFPlot();
  TORFPlot(const TORFPlot& other, TEventHandler* handler);
  ~TORFPlot() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TORFPlot(*this, handler); }

  void DidCreateFromResource() override;
  void SetResultsItem(TAnalysisResults* item) override;
  void SetUpMapping() override;
  void Draw(const VRect& area) override;
  void DrawPoints(bool all, const VRect& area) override;
  void DrawNewPoints() override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  void GetHighlightRegion(RgnHandle region) override;
  void DeselectAll(bool redraw) override;
  bool HasSelection() override;
  // The part's selection is its highlight: an ORF plot carries no selector behaviour.
  bool IsPartSelected() override { return IsPartHighlighted(); }
  void SetPartSelected(bool on) override { SetPartHighlight(on); }

  virtual void DrawORFs(const VRect& area);
  virtual void SetPartHighlight(bool on);
  virtual bool IsPartHighlighted();
  // Unless extending, the others go first; then the ORF under the point joins the selection.
  virtual void SelectORFAt(const VPoint& where, bool extend);
  virtual void AddORFAt(const VPoint& where);
  virtual bool HitsORF(const VPoint& where);
  // Every ORF of the plot becomes selected; the plot is highlighted whole.
  virtual void SelectAllORFs();
  bool HasSelectedORFs() const { return fSelection.GetCount() > 0; }
  // The plot rectangle, the x axis's pixels and the rows, without drawing (for hit tests).
  virtual void SetUpMappingQuietly();
  const TCRectList& GetSelectedORFs() const { return fSelection; }
  const Rect& GetRowRect(int32_t row) const { return fRows[row]; }

 protected:
  // The point set of row 0-5 (null when the result has fewer sets).
  TGraphPoints* RowPoints(int32_t row) const;
  // The rows' ORFs and ticks, brought up to date with the point sets.
  CORFRowCache& Cache();
  // Draws one ORF's pieces: a plain line across the first piece when both are there.
  void DrawORF(const Rect& first, const Rect& second, bool forward);
  // The first ORF of the row under the point, with its pieces; false when none is hit.
  bool FindORFInRow(int32_t row, const Rect& rowRect, bool forward, Point p, ORFRecord& record);
  // One tick per pixel column that holds rare codons, within the clip's columns.
  void DrawTicks(const std::vector<double>& ticks, const Rect& row, int16_t height, const Rect& clip);
  // Appends to the selection; an ORF joining others is inverted at once.
  void AppendSelected(const ORFRecord& record);
  // The selection emptied (and no longer all of the plot's ORFs).
  void ForgetSelection();

  TCRectList fSelection;
  Rect fRows[6] = {};
  bool fExtend = false;
  bool fAllSelected = false;  // Select All: the highlight is the plot's, not each ORF's pieces
  std::unique_ptr<CORFRowCache> fCache;
};

// One frame only, always drawn as a forward frame, over the whole plot rectangle (the codon
// preference view shows one per frame).
class TSingleORFPlot : public TORFPlot {
 public:
  TSingleORFPlot() = default;
  TSingleORFPlot(const TSingleORFPlot& other, TEventHandler* handler) : TORFPlot(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSingleORFPlot(*this, handler); }
  void SetUpMapping() override;
  void DrawORFs(const VRect& area) override;
  void AddORFAt(const VPoint& where) override;
  void SetUpMappingQuietly() override;
  bool HitsORF(const VPoint& where) override;
  void SelectAllORFs() override;

 private:
  // The record of one ORF of the set, its positions wrapped back into the range.
  ORFRecord RecordOf(const GraphPoint& orf, const Rect& first, const Rect& second) const;
};

// The names of an ORF plot's rows ("+1" to "-3"), in a strip at the left of the plot area.
class TORFFrameLabels : public TOutputPart {
 public:
  TORFFrameLabels() = default;
  TORFFrameLabels(const TORFFrameLabels& other, TEventHandler* handler) : TOutputPart(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TORFFrameLabels(*this, handler); }
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  void Draw(const VRect& area) override;
  static constexpr int16_t kWidth = 22;
};

// The notebook view of ORF results (view kind 20) and of the coding tests: the ORF plot of part 1
// (the part with the view's prefix and number 1) offers the export commands.
class TORFResultsView : public TResultsView {
 public:
  TORFResultsView() = default;
  TORFResultsView(const TORFResultsView& other, TEventHandler* handler) : TResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TORFResultsView(*this, handler); }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void DoActivate(bool active) override;
  int32_t GetPartWeight(int32_t n) override { return n == 2 ? 1 : 2; }
  int32_t GetMinimumPartHeight() override { return 36; }
  void LayoutParts(bool invalidate) override;
  // The x axis of the last results item and the title of item 1; a confirmed range and tick
  // settings go to the x axis of every item.
  bool EditResultsFormat() override;
  // Every part, and every ORF of the plots the commands export.
  void SelectAllParts() override;
  void MakeInfo() override;

  // The ORF plots whose selections the commands export (part 1 here).
  virtual std::vector<TORFPlot*> ExportPlots() const;
};

// Adds the export commands to the results menu while a view offering them is active, and takes
// them out again.
void AddORFExportCommands(bool active);
// Whether any of the plots has selected ORFs.
bool AnyORFSelected(const std::vector<TORFPlot*>& plots);
// Lines up the plot areas ('grph') of the flexible parts of a results view.
void AlignPlotAreas(TResultsView& view, bool invalidate);
// The format window on the x axis of `axisItem` and the title of item 1; a confirmed range and
// tick settings are applied to the x axis of results items 1 to lastItem. True when confirmed.
bool EditSharedXAxis(TAnalysis& run, int32_t axisItem, int32_t lastItem);

// What the views with curves above their ORFs do beside the base on a change: on 1101 they follow
// the title of results item 1 (so that title edits reach them), on 1201 and 1501 they lay their
// parts out again. 1101 without a run is a broken contract.
void FollowCodingViewChange(TResultsView& view, ChangeID_AC change);

// The exports of one plot's selection, from the run's first input; nothing without a selection.
// The translations read the run's codon table (a run without one fails with the no-table error).
void ExportORFTranslations(const TORFPlot& plot, TAnalysis& run);
void ExportORFSegments(const TORFPlot& plot, TAnalysis& run);
// The same for a list of ORFs (the plot's selection), in its order.
void ExportORFTranslations(const TCRectList& orfs, TAnalysis& run);
void ExportORFSegments(const TCRectList& orfs, TAnalysis& run);

// The ORFs (not the rare codons) of each frame of ORF results: forward frames 1-3, then reverse
// frames 1-3 (0 for a frame without a point set).
std::array<int32_t, 6> CountORFsByFrame(TORFResults& results);
// The lines of the Info window's 'ORFn': each frame's ORFs and their sum, or "Not Available" when
// the figure's run holds no ORF results.
Str255 DescribeORFCounts(TGeneralInfo* info);

class TORFInfo : public TAnalysisInfo {
 public:
  explicit TORFInfo(TChildView* figure = nullptr) : TAnalysisInfo(figure, Str255()) {}
  TGeneralInfo* Clone() const override { return new TORFInfo(*this); }
  TInfoView* MakeInfoView() override;
};

class TORFInfoView : public TAnalysisInfoView {
 public:
  void ShowAll(bool redraw) override;
};

// Where an ORF of a run lies in its sequence: the start index (0-based, ungapped) and the number
// of residues, from the input range's start (origin) and the sequence length. An ORF longer than a
// circular sequence is cut to one turn.
struct ORFSpan {
  int32_t start = 0;
  int32_t length = 0;
};
ORFSpan ORFSpanInSequence(int64_t from, int64_t to, int32_t rangeStart, int32_t sequenceLength);

void RegisterORFResultsClasses();
