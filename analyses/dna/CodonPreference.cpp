/*
 * Computes codon preference curves for the three reading frames of a DNA sequence and lists its
 * ORFs below them. CreateResults builds the result items, Compute fills them and Finish gives the
 * curves one y range; the three find the items by position, so the order in the list is a contract
 * between them. Compute goes through the sequence from its start for the base counts, again for
 * the curves, and rewinds it once more for the ORF search. The remaining code moves the window
 * settings between panel, object and document, and lays out the view and its labels.
 */
#include "analyses/dna/CodonPreference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataFilters.h"
#include "analysis/DataSets.h"
#include "analysis/SequenceInputStream.h"
#include "analysis/TitleFormat.h"
#include "app/Copyable.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/View.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"

namespace {

constexpr int16_t kFrameViewKind = 29;
constexpr int16_t kSharedViewKind = 30;
constexpr int32_t kCountChunk = 100;
constexpr int32_t kBasesPerYield = 1000;
// Caps the read buffer, so memory does not grow with the length of the sequence.
constexpr int32_t kReadPiece = 65536;

// The y axis shows its line and the values at its major ticks, without a title (the frame's name
// stands beside it), so that a preference can be read off the curve; the x axis nothing (the
// fourth item's shows the positions).
void HideCurveAxes(TGraphResults& result) {
  if (TAxisFormat* y = result.GetYAxis()) {
    y->fShowAxis = y->fMajorLabels = true;
    y->fShowTitle = y->fMinorLabels = false;
  }
  if (TAxisFormat* x = result.GetXAxis()) x->fShowAxis = x->fShowTitle = false;
}

}  // namespace

// Tallies total letters from the stream's current position, so the caller rewinds first. A run, if
// given, can be cancelled after each full chunk: 250 letters are read as 100, 100 and 50, with a
// yield after the first two.
void CountBases(TAbstractSequenceStream& stream, int32_t total, int64_t counts[5], TAnalysis* run) {
  std::fill(counts, counts + 5, 0);
  uint8_t buffer[kCountChunk];
  for (int32_t done = 0; done < total;) {
    const int32_t n = std::min(kCountChunk, total - done);
    stream.Read(buffer, n);
    for (int32_t i = 0; i < n; ++i) ++counts[DNACharToIndex(buffer[i])];
    done += n;
    if (n == kCountChunk && run != nullptr) run->YieldAndCheckCancel();
  }
}

// ---- Parameters -----------------------------------------------------------------------------------

void TWindowedORFArgs::UpdateView() {
  TORFArgs::UpdateView();
  if (auto* window = RequireCast<TNumberText>(PanelSubView(kCodingWindowField))) window->SetValue(fWindow, false);
  // The popup's item number is itself the base code, 1 to 4, so the order of its items must match
  // the codes.
  if (auto* base = RequireCast<TPopup>(PanelSubView(kReplacementBasePopup))) base->SetCurrentItem(int16_t(fReplacementBase), false);
}

void TWindowedORFArgs::UpdateFromView() {
  if (auto* window = RequireCast<TNumberText>(PanelSubView(kCodingWindowField))) fWindow = window->GetValue();
  if (auto* base = RequireCast<TPopup>(PanelSubView(kReplacementBasePopup))) fReplacementBase = base->GetCurrentItem();
  TORFArgs::UpdateFromView();
}

bool TWindowedORFArgs::Validate() {
  if (!TORFArgs::Validate()) return false;
  // A window shorter than a codon leaves no codon to slide by.
  auto* window = RequireCast<TNumberText>(PanelSubView(kCodingWindowField));
  // Tests the number in the panel, not fWindow, which changes only in UpdateFromView. The limit
  // and message are virtual because subclasses count the window in different units, such as bases
  // or codons.
  if (window != nullptr && window->GetValue() < MinimumWindow()) {
    ShowParameterMessage(WindowMessage());
    return false;
  }
  return true;
}

// ReadFrom takes the fields in this same order; a change on one side alone shifts everything read
// afterwards.
void TWindowedORFArgs::WriteTo(CStream_AC& stream) const {
  TORFArgs::WriteTo(stream);
  stream.WriteLong(fWindow);
  stream.WriteLong(fReplacementBase);
}

void TWindowedORFArgs::ReadFrom(CStream_AC& stream) {
  TORFArgs::ReadFrom(stream);
  // A stored window of 0 passes the check below; Compute then leaves the curves empty and still
  // finds the ORFs.
  fWindow = stream.ReadLong();
  fReplacementBase = stream.ReadLong();
  // The window sizes the filters' rings; the base stands in for letters: no panel gives these.
  if (fWindow < 0 || fWindow > kMaxCodingWindow || fReplacementBase < 1 || fReplacementBase > 4)
    ThrowCException(badFileFormat);
}

// Items 1 to 3 are the frames, each with a curve (set 1) and marks (set 2). Item 4 has one set and
// carries the shared axes.
void TCodonPreferenceArgs::CreateResults() {
  TAnalysis* run = GetRunAnalysis();
  TCloneableList* results = GetRunResults();
  Require(run != nullptr && results != nullptr);
  ResidueNumbering numbering;
  int32_t length = 0;
  DescribeFirstInput(numbering, length);
  const Str255 title = run->GetTitle();
  for (int32_t item = 1; item <= 4; ++item) {
    // The y range 0 to 2 is provisional; Finish replaces it once the curves are known.
    auto result = std::make_unique<TResidueResults>(GetOutputDocument(), item == 1 ? kFrameViewKind : kSharedViewKind,
                                                    title, 0, numbering, length, 0.0f, 2.0f);
    // A point per codon of a genome: large blocks.
    for (int32_t set = 1; set <= (item == 4 ? 1 : 2); ++set)
      result->DataSets().Append(new T2DGraphPoints(GetOutputDocument(), kLargeDataSetBlockKind));
    if (item <= 3) HideCurveAxes(*result);
    // The list takes ownership here; until then the unique_ptr frees the item if its setup throws.
    results->Append(result.release());
  }
  // Has to follow the loop, so that the ORF results come after item 4.
  TORFArgs::CreateResults();
  if (auto* orfs = dynamic_cast<TGraphResults*>(results->At(results->GetCount())))
    if (TAxisFormat* x = orfs->GetXAxis()) x->fShowAxis = x->fShowTitle = x->fMajorLabels = x->fMinorLabels = false;
}

void TCodonPreferenceArgs::Compute() {
  TAnalysis* run = GetRunAnalysis();
  TSequenceStream* input = GetInputStream(1);
  TCloneableList* results = GetRunResults();
  Require(input != nullptr && results != nullptr && results->GetCount() >= 5);
  const int32_t length = input->GetLength();
  // CountBases starts wherever the stream stands.
  input->SetPosition(0);
  int64_t counts[5];
  CountBases(*input, length, counts, run);
  if (run != nullptr) run->ReportProgress(10, true);

  auto mapper = std::make_unique<TCodonPreferenceMapper>();
  mapper->ReadWithThreshold(*RequireTableStream(), 0);
  // The expected values depend on this sequence's own base counts, so the counting pass must be
  // finished. counts[0] is left out.
  mapper->ComputeExpected(int32_t(counts[1]), int32_t(counts[2]), int32_t(counts[3]), int32_t(counts[4]));
  if (run != nullptr) run->ReportProgress(15, true);
  mapper->ComputeRatios();
  if (run != nullptr) run->ReportProgress(20, true);

  std::vector<std::unique_ptr<TBufferedPoints>> buffers;
  std::vector<std::unique_ptr<TCodonPrefFilter>> frames;
  // With a window below 1 no filter is made; the feeding loop repeats this test because it would
  // otherwise index an empty vector.
  for (int32_t i = 0; i < 3 && fWindow >= 1; ++i) {
    auto* result = dynamic_cast<TGraphResults*>(results->At(i + 1));
    if (result == nullptr) RequireThrow();
    result->SetReferenceValue(true, mapper->GetWeightedTotal());
    auto* curve = dynamic_cast<TGraphPoints*>(result->GetDataSet(1));
    auto* marks = dynamic_cast<TGraphPoints*>(result->GetDataSet(2));
    if (curve == nullptr || marks == nullptr) RequireThrow();
    // One curve point per codon, so neighbouring points lie 3 bases apart.
    curve->SetXStep(3.0f);
    buffers.push_back(std::make_unique<TBufferedPoints>(*curve));
    buffers.push_back(std::make_unique<TBufferedPoints>(*marks));
    // Frame i writes to buffers 2i (curve) and 2i + 1 (marks), so the last frame uses 4 and 5. The
    // filter keeps plain pointers; growth of the vector does not move the buffers they point to.
    frames.push_back(std::make_unique<TCodonPrefFilter>(fWindow, buffers[size_t(2 * i)].get(),
                                                        buffers[size_t(2 * i + 1)].get(), fReplacementBase, 0,
                                                        mapper.get()));
  }
  auto flush = [&] {
    for (auto& buffer : buffers) buffer->Flush();
  };
  if (length >= 3 && fWindow >= 1) {
    input->SetPosition(0);
    // Is 0 for sequences under 100 bases, which then report no progress in this loop.
    const int32_t progressEvery = length / 100;
    int32_t untilProgress = progressEvery;
    int32_t untilYield = kBasesPerYield;
    std::vector<uint8_t> piece(size_t(std::min(length, kReadPiece)));
    int32_t given = 0;
    for (int32_t left = length; left > 0;) {
      const int32_t n = std::min(left, kReadPiece);
      input->Read(piece.data(), n);
      // given runs on across pieces, so the frames' offsets apply only at the start of the
      // sequence and not at each piece.
      for (int32_t k = 0; k < n; ++k, ++given) {
        // Frame i sees the bases from base i on.
        const uint8_t base = piece[size_t(k)];
        // Base 0 goes to frame 0 alone, base 1 to frames 0 and 1, and from base 2 on all three
        // receive each base.
        for (int32_t i = 0; i <= std::min(given, 2); ++i) frames[size_t(i)]->AddResidue(base);
        if (run == nullptr) continue;
        if (progressEvery > 0 && --untilProgress == 0) {
          untilProgress = progressEvery;
          flush();
          // Moves from 20 to 50 percent: with length 1000 and given 499, 500 bases remain and 50 -
          // 15000 / 1000 gives 35. The 64-bit product keeps 30 times a length above about 71
          // million from overflowing.
          run->ReportProgress(int16_t(50 - (int64_t(30) * (length - given - 1)) / length), true);
        }
        if (--untilYield == 0) {
          untilYield = kBasesPerYield;
          flush();
          run->YieldAndCheckCancel();
        }
      }
      left -= n;
    }
  }
  // Writes out the points gathered since the last yield. The filters are then destroyed before the
  // buffers and the mapper they point to.
  flush();
  frames.clear();
  buffers.clear();
  mapper.reset();
  input->SetPosition(0);
  FindORFs();
}

bool TCodonPreferenceArgs::Finish(TCloneableList* results) {
  Require(results != nullptr && results->GetCount() >= 4);
  float minimum = 50000.0f, maximum = -50000.0f;
  for (int32_t item = 1; item <= 3; ++item) {
    auto* result = dynamic_cast<TGraphResults*>(results->At(item));
    auto* curve = result != nullptr ? dynamic_cast<TGraphPoints*>(result->GetDataSet(1)) : nullptr;
    if (curve == nullptr) continue;
    minimum = std::min(minimum, float(curve->GetMinY()));
    maximum = std::max(maximum, float(curve->GetMaxY()));
  }
  // Curves of a sequence too short for a window (0 and 1 each) leave the range 0 to 1.
  if (!(maximum > minimum)) maximum = minimum + 1;
  // Widened to whole steps of the axes' ticks: the values at the ticks are round numbers (0.50,
  // 0.75, ...) that can be read off.
  WidenToWholeMajorSteps(minimum, maximum);
  // Item 4 has no curve to contribute but takes the range too, so its axes agree with the frames.
  for (int32_t item = 1; item <= 4; ++item) {
    auto* result = dynamic_cast<TGraphResults*>(results->At(item));
    if (result == nullptr) continue;
    if (TAxisFormat* y = result->GetYAxis()) y->SetFullRange(minimum, maximum);
    result->SetAxisRange(true, minimum, maximum, true);
  }
  return true;
}

Str255 TCodonPreferenceArgs::DescribeNothingFound(const TAnalysisResults& item) {
  // The frames' items hold a curve and its marks; the shared axes' item, alone with one point
  // set, is drawn under the frames and must not read as a frame without a curve.
  const auto* graph = dynamic_cast<const TGraphResults*>(&item);
  // The count of sets identifies item 4, since CreateResults gives each frame two; another set
  // there would break this test.
  if (graph != nullptr && graph->DataSets().GetCount() == 1) return Str255();
  return TWindowedORFArgs::DescribeNothingFound(item);
}

// ---- Results view ---------------------------------------------------------------------------------

void TCodonPrefResultsView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  TORFResultsView::DoUpdate(change, changedObject, changeData);
  FollowCodingViewChange(*this, change);
}

bool TCodonPrefResultsView::EditResultsFormat() {
  TAnalysis* run = GetAnalysis();
  if (run == nullptr || !EditSharedXAxis(*run, 4, 5)) return false;
  // A changed axis format can need different margins, so the parts are laid out again before the
  // redraw.
  LayoutParts(true);
  ForceRedraw();
  return true;
}

std::vector<TORFPlot*> TCodonPrefResultsView::ExportPlots() const {
  std::vector<TORFPlot*> plots;
  for (int32_t frame = 1; frame <= 3; ++frame) {
    TOutputGroup* group = FindPartByID(5, frame);
    // A frame without a group is skipped, so the list may be shorter than three and an index is
    // not a frame number.
    if (group == nullptr) continue;
    auto* plot = dynamic_cast<TORFPlot*>(group->FindSubView('grph'));
    if (plot == nullptr) RequireThrow();
    plots.push_back(plot);
  }
  return plots;
}

// ---- Part labels ----------------------------------------------------------------------------------

void TCodingPartLabel::DidCreateFromResource() {
  TOutputLabel::DidCreateFromResource();
  // The user value packs two settings: the low byte is 1 for a horizontal label and the bits above
  // it are the index of the name. 0x0301 is a horizontal label with name 3.
  fHorizontal = (fUserValue & 0xFF) == 1;
}

Str255 TCodingPartLabel::GetText() {
  if (fItem == nullptr) return Str255();
  return Str255(GetIndString(kCodingPartNames, int16_t(uint32_t(fUserValue) >> 8)));
}

bool TCodingPartLabel::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  (void)overhang;
  // Adds one text height to the margin at the label's edge, the top or the left; PlaceInLayout
  // makes its strip equally thick, so the two must change together.
  const int16_t h = GetTextHeight();
  if (fHorizontal) stacked.top = int16_t(stacked.top + h);
  else stacked.left = int16_t(stacked.left + h);
  return true;
}

void TCodingPartLabel::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  (void)stacked;
  (void)overhang;
  TView* super = GetSuperView();
  if (super == nullptr) return;
  // The strip starts at the parent's top left corner and runs along its full width or height.
  VRect frame = super->GetExtent();
  if (fHorizontal) frame.bottom = frame.top + GetTextHeight();
  else frame.right = frame.left + GetTextHeight();
  SetFrame(frame, true);
}

void RegisterCodonPreferenceClasses() {
  RegisterClass<TCodonPreferenceArgs>("TCodonPreferenceArgs", kCodonPreferenceArgsClassID);
  RegisterClass<TCodonPrefResultsView>("TCodonPrefResultsView");
  RegisterClass<TCodingPartLabel>("TCodingPartLabel");
}
