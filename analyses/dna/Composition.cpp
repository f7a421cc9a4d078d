/*
 * Counts the letters of a sequence and turns the counts into a curve, a histogram or a table.
 * CreateResults puts an empty result into the run's list, and Compute then fetches it as item 1
 * and fills it, so the two must run in that order. The curve slides a window along a DNA sequence
 * and gathers its points in a pending array that is flushed into the point set. The oligo and
 * amino-acid analyses count the whole sequence first, then pass finished rows to a sink through
 * Begin, AddRow and End, so that the counting need not know whether bars or table rows come out.
 */
#include "analyses/dna/Composition.h"

#include <algorithm>
#include <cmath>

#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/SequenceInputStream.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/View.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "ui/DependentControls.h"

namespace {

// Panel items.
constexpr IDType kWindowField = 'winS';
constexpr IDType kStepField = 'wOff';
// This array, kBaseBoxFlags, kTitleLetters and kFlagCounter are walked with one shared index, so
// all four must keep the order A, C, T, G. The counters follow the base index order A, C, G, T
// instead, which is why kFlagCounter swaps its last two entries.
constexpr IDType kBaseBoxes[4] = {'aBox', 'cBox', 'tBox', 'gBox'};
constexpr int32_t kBaseBoxFlags[4] = {TCompositionArgs::kBaseA, TCompositionArgs::kBaseC, TCompositionArgs::kBaseT,
                                      TCompositionArgs::kBaseG};
constexpr IDType kValueCluster = 'ptyp';
constexpr IDType kPercentRadio = 'nPer';
constexpr IDType kCountRadio = 'nSum';
constexpr IDType kShowCluster = 'sing';
constexpr IDType kHistogramRadio = 'grph';
constexpr IDType kTableRadio = 'tabl';
constexpr IDType kOligoPopup = 'BCtp';
constexpr IDType kStylePopupID = 'spop';

// The base letters of the title, in the order the flags are walked, and the counter of each.
constexpr char kTitleLetters[4] = {'A', 'C', 'T', 'G'};
constexpr int kFlagCounter[4] = {1, 2, 4, 3};  // flag 4 (T) sums counter 4, flag 8 (G) counter 3

constexpr int32_t kReadAhead = 4096;
constexpr int32_t kSlidesPerYield = 500;
// One counter for each of the 20 amino acids, then stop marks, X and unreadable letters.
// CountResidues uses the index from AminoAcidLetterToIndex without a range check, so an array
// passed to it must have room for each index that function can return.
constexpr int32_t kAminoCounters = 23;

// The order must be that of AminoAcidLetterToIndex, because the amino-acid table labels counter i
// with entry i.
const char* const kThreeLetterCodes[20] = {"Ala", "Arg", "Asn", "Asp", "Cys", "Gln", "Glu", "Gly", "His", "Ile",
                                           "Leu", "Lys", "Met", "Phe", "Pro", "Ser", "Thr", "Trp", "Tyr", "Val"};

// The ReadFrom methods call this after their last field, so the object already holds the bad
// values when the exception leaves; it must not be used afterwards.
void Refuse(bool damaged) {
  if (damaged) ThrowCException(badFileFormat);
}

// The number of oligos of n bases: 4, 16 or 64 for n from 1 to 3. A negative n would be an
// undefined shift, so callers check the length first.
int32_t PowerOfFour(int16_t n) { return 1 << (2 * n); }

}  // namespace

Str255 CompositionText(int16_t item) { return Str255(GetIndString(kCompositionStrings, item)); }

// An empty sequence has the sum 0 and gets 0 percent here, which keeps a division by zero out of
// the bars and tables.
double Percentage(double count, int64_t sum) { return sum > 0 ? count * 100.0 / double(sum) : 0.0; }

// ---- Shared helpers ------------------------------------------------------------------------------

float RoundToNiceValue(float value, bool roundUp) {
  // Zero has no finite logarithm and a non-finite value no power of ten, so both are returned as
  // they came.
  if (value == 0 || !std::isfinite(value)) return value == 0 ? 0.0f : value;
  // The value is split into a power of ten and a factor, and only the factor is rounded, which
  // leaves one significant digit. For 37, x is 10 and q is 3.7, giving 40 rounded up or 30 rounded
  // down. Up means towards plus infinity: -37 becomes -30.
  const double x = std::pow(10.0, std::floor(std::log10(std::fabs(double(value)))));
  const double q = double(value) / x;
  return float(x * (roundUp ? std::ceil(q) : std::floor(q)));
}

// Reads the index as a number in base 4 whose last digit is the last letter, so the text is filled
// from the right. Index 27 with length 3 is 1 * 16 + 2 * 4 + 3 and gives CGT, or CGU for RNA. A
// length of 0 or less gives an empty text.
Str255 OligoIndexToText(int32_t index, int16_t length, bool rna) {
  static const char kLetters[4] = {'A', 'C', 'G', 'T'};
  Str255 text(size_t(std::max<int16_t>(length, 0)), 'A');
  for (int16_t k = length - 1; k >= 0; --k) {
    const int digit = index & 3;
    text[size_t(k)] = digit == 3 && rna ? 'U' : kLetters[digit];
    index >>= 2;
  }
  return text;
}

const char* AminoAcidThreeLetterCode(int32_t index) {
  Require(index >= 0 && index < 20);
  return kThreeLetterCodes[index];
}

// Reads from the stream's present position and adds to the counters without clearing them, so the
// caller positions the stream and zeroes the array. A total of 250 with chunks of 102 is read as
// two whole chunks and a rest of 46; there is no yield after the rest.
void CountResidues(TAbstractSequenceStream& stream, int32_t total, int32_t chunk, int32_t* counters,
                   TAnalysis* analysis) {
  Require(counters != nullptr && chunk > 0 && total >= 0);
  // The buffer never exceeds the sequence, so a huge chunk size does not allocate a huge buffer;
  // an empty sequence still gets one byte.
  std::vector<uint8_t> buffer(size_t(std::min(chunk, std::max(total, 1))));
  const int32_t whole = total / chunk;
  const int32_t rest = total % chunk;
  auto count = [&](int32_t n) {
    stream.Read(buffer.data(), n);
    for (int32_t i = 0; i < n; ++i) ++counters[AminoAcidLetterToIndex(buffer[size_t(i)])];
  };
  for (int32_t i = 0; i < whole; ++i) {
    count(chunk);
    if (analysis != nullptr) analysis->YieldAndCheckCancel();
  }
  if (rest > 0) count(rest);
}

// ---- Composition along the sequence --------------------------------------------------------------

TCompositionArgs::TCompositionArgs(const TCompositionArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fBaseFlags(other.fBaseFlags), fWindow(other.fWindow), fStep(other.fStep),
      fPointCountdown(other.fPointCountdown), fPercent(other.fPercent) {}

void TCompositionArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  if (auto* step = RequireCast<TNumberText>(PanelSubView(kStepField))) step->SetValue(fStep, false);
  if (auto* window = RequireCast<TNumberText>(PanelSubView(kWindowField))) window->SetValue(fWindow, false);
  for (int i = 0; i < 4; ++i)
    if (auto* box = RequireCast<TCheckBox>(PanelSubView(kBaseBoxes[i]))) box->SetOn((fBaseFlags & kBaseBoxFlags[i]) != 0, false);
  if (auto* cluster = RequireCast<TCluster>(PanelSubView(kValueCluster)))
    cluster->SelectById(fPercent ? kPercentRadio : kCountRadio, false);
}

void TCompositionArgs::UpdateFromView() {
  if (auto* step = RequireCast<TNumberText>(PanelSubView(kStepField))) fStep = step->GetValue();
  if (auto* window = RequireCast<TNumberText>(PanelSubView(kWindowField))) fWindow = window->GetValue();
  // The flags are rebuilt from zero, so a box missing from the panel counts as off, whereas a
  // missing number field leaves its old value in place. Each flag is a separate bit added at most
  // once, so the sum equals a bitwise or.
  fBaseFlags = 0;
  for (int i = 0; i < 4; ++i) {
    auto* box = RequireCast<TCheckBox>(PanelSubView(kBaseBoxes[i]));
    if (box != nullptr && box->IsOn()) fBaseFlags += kBaseBoxFlags[i];
  }
  if (auto* cluster = RequireCast<TCluster>(PanelSubView(kValueCluster))) fPercent = cluster->GetSelectedId() == kPercentRadio;
  TAnalysisArgs::UpdateFromView();
}

// The order and widths of these writes are the stored form, and ReadFrom must mirror them exactly.
// The countdown and the pending points are working state of a run and are not stored.
void TCompositionArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteLong(fBaseFlags);
  stream.WriteLong(fWindow);
  stream.WriteLong(fStep);
  stream.WriteByte(fPercent ? 1 : 0);
}

void TCompositionArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fBaseFlags = stream.ReadLong();
  fWindow = stream.ReadLong();
  fStep = stream.ReadLong();
  fPercent = stream.ReadByte() != 0;
  // A window or step below 1 sizes nothing sensible: the document is damaged.
  Refuse(fWindow < 1 || fStep < 1);
}

// Besides the title this yields the percentage expected if all four bases were equally frequent,
// 25 for each chosen base: C and G together give 50. CreateResults draws the reference line from
// it.
Str255 TCompositionArgs::BuildAxisTitle(int32_t& expected) const {
  Str255 title = fPercent ? CompositionText(4) : Str255();
  const Str255 separator = CompositionText(5);
  expected = 0;
  bool first = true;
  for (int i = 0; i < 4; ++i) {
    if ((fBaseFlags & kBaseBoxFlags[i]) == 0) continue;
    expected += 25;
    if (!first) title += separator;
    title += kTitleLetters[i];
    first = false;
  }
  return title.substr(0, kMaxPString);
}

void TCompositionArgs::CreateResults() {
  int32_t expected = 0;
  const Str255 axisTitle = BuildAxisTitle(expected);
  // A count cannot exceed the window, so the window is the top of the count axis. The reference
  // count is truncated to a whole number: a window of 25 with two bases gives 25 * 50 / 100 = 12.
  // The 64-bit product keeps large windows from overflowing.
  const float yMax = fPercent ? 100.0f : float(fWindow);
  const float reference = fPercent ? float(expected) : float((int64_t(fWindow) * expected) / 100);
  ResidueNumbering numbering;
  // The default numbering stands when there is no input; otherwise the input's own numbering
  // overwrites it.
  InitDefaultResidueNumbering(numbering);
  TSequenceStream* input = GetInputStream(1);
  if (input != nullptr) input->GetResidueNumbering(numbering);
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr && GetRunResults() != nullptr);
  auto result = std::make_unique<TResidueResults>(GetOutputDocument(), kCompositionAlongViewKind, run->GetTitle(), 1,
                                                  numbering, input != nullptr ? input->GetLength() : 0, 0.0f, yMax);
  result->SetReferenceValue(true, reference);
  // A point per window position: a genome's points go into the large blocks of a notebook.
  result->DataSets().DeleteAll();
  fPoints = new T2DGraphPoints(GetOutputDocument(), kLargeDataSetBlockKind);
  result->DataSets().Append(fPoints);
  // Only each fStep-th window position gets a point, so neighbouring points lie fStep residues
  // apart.
  fPoints->SetXStep(float(fStep));
  if (TAxisFormat* y = result->GetYAxis()) y->SetTitle(axisTitle);
  GetRunResults()->Append(result.release());
}

// Replaces the letters in place by base indexes, 0 for a letter that is no base. The input is used
// without a null test, so this may only be called once Compute has found one.
void TCompositionArgs::ReadIndexes(uint8_t* buffer, int32_t count) {
  TSequenceStream* input = GetInputStream(1);
  input->Read(buffer, count);
  for (int32_t i = 0; i < count; ++i) buffer[i] = DNACharToIndex(buffer[i]);
}

Str255 TCompositionArgs::DescribeNothingFound(const TAnalysisResults& item) {
  const auto* graph = dynamic_cast<const TGraphResults*>(&item);
  const TAxisFormat* x = graph != nullptr ? graph->GetXAxis() : nullptr;
  if (x == nullptr) return TAnalysisArgs::DescribeNothingFound(item);
  float first = 0, last = 0;
  x->GetFullRange(first, last);
  // The residue axis runs from index 0 to length - 1. A range no window fits in, or no number at
  // all (a damaged document), is told as nothing plotted; the length is made a whole number only
  // once it is known to lie within the window.
  const double length = std::trunc(double(last - first)) + 1;
  // The test is negated so that a length that is not a number also takes the general text, as each
  // comparison with NaN is false. Equality counts as not fitting, in step with Compute, which
  // plots nothing when the sequence is exactly as long as the window.
  if (!(length <= double(fWindow))) return TAnalysisArgs::DescribeNothingFound(item);
  // A reversed axis range would give a negative length, which is shown as 0.
  const std::string params[4] = {std::to_string(int64_t(std::max(length, 0.0))), std::to_string(fWindow), {}, {}};
  return TruncatePString(SubstituteParams(CompositionText(kWindowDoesNotFitItem), params));
}

void TCompositionArgs::Compute() {
  // A run that ended early may have left a countdown or pending points behind. A countdown of 0
  // makes the first window give a point.
  fPointCountdown = 0;
  fPendingCount = 0;
  TSequenceStream* input = GetInputStream(1);
  auto* result = GetRunResults() != nullptr ? RequireCast<TGraphResults>(GetRunResults()->At(1)) : nullptr;
  if (input == nullptr || result == nullptr) return;
  // The point set is fetched from the result again because the copy constructor does not carry
  // fPoints over from the arguments it copies.
  fPoints = RequireCast<T2DGraphPoints>(result->GetDataSet(1));
  Require(fPoints != nullptr);
  const int32_t length = input->GetLength();
  const int32_t window = fWindow;
  // A sequence no longer than the window has no window position; a window below 1 (refused by the
  // panel and when read) would have nothing to count.
  if (window < 1 || length <= window) return;
  int32_t firstX = 0;
  int32_t slides = 0;
  // Only the whole molecule wraps: a range of a circular sequence is linear, its ends no neighbours.
  if (input->IsWholeCircle()) {
    // A circular window starts before the origin: for a window of 5 the reading begins at -2 and
    // takes two bases from the far end of the circle first.
    input->SetPosition(-((window - 1) / 2));
    slides = length;
  } else {
    input->SetPosition(0);
    firstX = (window + 1) / 2;
    // The first window is counted on its own, so 100 residues with a window of 25 need 75 slides
    // for their 76 window positions.
    slides = length - window;
  }
  Counters counters = {};
  std::vector<uint8_t> buffer(static_cast<size_t>(window));
  // Weights 1 to 4 are set here, 1 for a chosen base and 0 for the others. SlideWindow also looks
  // up weight 0 for letters that are no base, so that entry has to be 0 or such letters would
  // enter the sum.
  for (int i = 0; i < 4; ++i) fWeights[kFlagCounter[i]] = (fBaseFlags & kBaseBoxFlags[i]) != 0 ? 1 : 0;
  // The three calls depend on their order: the first leaves the counters, the buffer and the
  // stream position that the second continues from, and the last one delivers the points that did
  // not fill the pending array.
  CountFirstWindow(counters, buffer.data(), firstX);
  SlideWindow(firstX + 1, counters, buffer.data(), slides);
  FlushPoints();
}

void TCompositionArgs::FlushPoints() {
  if (fPendingCount == 0) return;
  fPoints->AddPoints(fPending.data(), int32_t(fPendingCount));
  fPendingCount = 0;
}

// Leaves the window's indexes in reading order, with the oldest residue at buffer[0], which is
// where SlideWindow's cursor starts.
void TCompositionArgs::CountFirstWindow(Counters& counters, uint8_t* buffer, int32_t x) {
  ReadIndexes(buffer, fWindow);
  for (int32_t i = 0; i < fWindow; ++i) ++counters[buffer[i]];
  AddPoint(x, counters, fWindow);
}

// Expects the stream to stand right behind the first window. Each slide then needs just one new
// residue, as the leaving one is still in the buffer, which serves as a ring; the cost per
// position therefore does not grow with the window.
void TCompositionArgs::SlideWindow(int32_t x, Counters& counters, uint8_t* buffer, int32_t slides) {
  TAnalysis* run = GetRunAnalysis();
  TSequenceStream* input = GetInputStream(1);
  const int32_t window = fWindow;
  // Fewer than 100 slides give 0, which switches the progress reports off; each use below tests
  // for that.
  const int32_t progressEvery = slides / 100;
  int32_t progressCountdown = progressEvery;
  int32_t yieldCountdown = kSlidesPerYield;
  // The residues are read ahead in pieces; a circular read wraps at most once per piece, and a
  // piece is never longer than the sequence.
  const int32_t piece = std::min(kReadAhead, input->GetLength());
  fReadBuffer.resize(size_t(piece));
  // The window's sum of the chosen bases, kept as the window slides: what AddPoint computes from
  // the counters, without walking them for every position.
  uint32_t sum = 0;
  for (int i = 1; i <= 4; ++i) sum += fWeights[i] * counters[i];
  const float scale = fPercent ? 100.0f / float(window) : 1.0f;
  // Index of the oldest residue in the ring, the next to leave. With a window of 3 holding A C G,
  // an entering T replaces A, the buffer becomes T C G and the cursor moves to 1.
  int32_t cursor = 0;
  // The x of the next window position, counted in integers (a float that is only ever increased
  // by 1 stops growing at 2^24, 16.7 Mb) and kept exactly in the point.
  int64_t position = x;
  // One slide: the leaving residue out of the window, the entering one in, and the point of the
  // position when it is a step-th one.
  auto slide = [&](uint8_t entering) {
    const uint8_t leaving = buffer[cursor];
    --counters[leaving];
    ++counters[entering];
    // The difference can be -1. Unsigned arithmetic wraps modulo 2^32, so the sum still comes out
    // right: 7 minus 1 gives 6.
    sum += fWeights[entering] - fWeights[leaving];
    buffer[cursor] = entering;
    if (++cursor == window) cursor = 0;
  };
  auto addPoint = [&] {
    // The countdown goes on from the value AddPoint left after the first window, so the spacing
    // runs through from there: with a step of 3 the 1st, 4th and 7th positions get points.
    if (fPointCountdown != 0) {
      --fPointCountdown;
    } else {
      fPointCountdown = fStep - 1;
      fPending[fPendingCount++] = GraphPoint{double(position), fPercent ? float(sum) * scale : float(sum), 0};
      if (fPendingCount == kPendingPoints) FlushPoints();
    }
    ++position;
  };
  for (int32_t done = 0; done < slides;) {
    const int32_t count = std::min(piece, slides - done);
    ReadIndexes(fReadBuffer.data(), count);
    const uint8_t* entering = fReadBuffer.data();
    for (int32_t i = 0; i < count;) {
      // The slides before the next one that reports progress or yields need no checks.
      int32_t quiet = count - i;
      if (run != nullptr) {
        // Stops one slide short of the next event, which the code after the quiet loop handles.
        // With 500 slides left until the yield, 499 run here; a countdown of 1 gives no quiet
        // slides at all. Both countdowns thus stay at 1 or more when quiet is subtracted.
        quiet = std::min(quiet, yieldCountdown - 1);
        if (progressEvery > 0) quiet = std::min(quiet, progressCountdown - 1);
      }
      for (const int32_t end = i + quiet; i < end; ++i) {
        slide(entering[i]);
        addPoint();
      }
      if (run != nullptr) {
        yieldCountdown -= quiet;
        if (progressEvery > 0) progressCountdown -= quiet;
      }
      // The piece ended before the next event, and the countdowns carry over into the next piece.
      // Without a run, quiet covers the whole piece and the loop always leaves here, which is why
      // run needs no null test below.
      if (i == count) break;
      // This slide reports progress or yields (only in a run): the points so far go to the point
      // set before the run lets a view draw them.
      slide(entering[i]);
      // Slides done including this one, so the last slide can report 100. The product is taken in
      // 64 bits because 100 * k passes the 32-bit range beyond about 21 million slides.
      const int32_t k = done + i + 1;
      if (progressEvery > 0 && --progressCountdown == 0) {
        FlushPoints();
        run->ReportProgress(int16_t((int64_t(100) * k) / slides), true);
        progressCountdown = progressEvery;
      }
      if (--yieldCountdown == 0) {
        FlushPoints();
        run->YieldAndCheckCancel();
        yieldCountdown = kSlidesPerYield;
      }
      // The slide itself was made before the report and the yield, but its point comes only now,
      // so a view drawn in between shows the curve up to the position before.
      addPoint();
      ++i;
    }
    done += count;
  }
  fReadBuffer.clear();
}

// Adds the first window's point. The countdown and the value must follow the same rules as the
// addPoint step in SlideWindow, or the first point would not fit the rest of the curve.
void TCompositionArgs::AddPoint(double x, const Counters& counters, int32_t window) {
  if (fPointCountdown != 0) {
    --fPointCountdown;
    return;
  }
  fPointCountdown = fStep - 1;
  const uint32_t sum = fWeights[1] * counters[1] + fWeights[2] * counters[2] + fWeights[3] * counters[3] +
                       fWeights[4] * counters[4];
  float y = float(sum);
  if (fPercent) y = y * 100.0f / float(window);
  fPending[fPendingCount++] = GraphPoint{x, y, 0};
  if (fPendingCount == kPendingPoints) FlushPoints();
}

// ---- Histograms ----------------------------------------------------------------------------------

THistogramResults::THistogramResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t sets,
                                     float categoryMax, float valueMax, int16_t categoryTitle, int16_t valueTitle,
                                     bool horizontal)
    : TGraphResults(owner, viewKind, title) {
  AddPointSets(sets);
  MakeAxes(categoryMax, valueMax, categoryTitle, valueTitle, horizontal);
}

// A handler that is not a TBlockStreamDocument makes the cast null, and the copy is then made with
// a null owner.
THistogramResults* THistogramResults::Clone(TEventHandler* handler) const {
  return new THistogramResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

void THistogramResults::MakeAxes(float categoryMax, float valueMax, int16_t categoryTitle, int16_t valueTitle,
                                 bool horizontal) {
  // The first argument of SetAxis is false for the x axis and true for the y axis. Lying bars put
  // the categories on the y axis, and IsHorizontal recognises them by the identifier 'HHAx' alone,
  // so that identifier must change in both places or in neither.
  if (horizontal) {
    SetAxis(false, new TAxisFormat('H Ax', 0.0f, valueMax, kAxisTitlesList, valueTitle));
    SetAxis(true, new TAxisFormat('HHAx', 0.0f, categoryMax, kAxisTitlesList, categoryTitle));
  } else {
    SetAxis(false, new TAxisFormat('VHAx', 0.0f, categoryMax, kAxisTitlesList, categoryTitle));
    SetAxis(true, new TAxisFormat('V Ax', 0.0f, valueMax, kAxisTitlesList, valueTitle));
  }
}

bool THistogramResults::IsHorizontal() const { return GetYAxis() != nullptr && GetYAxis()->GetAxisID() == 'HHAx'; }

namespace {

// Bars of a histogram: x = 2 row - 1, each labelled on the category axis. A value title given
// replaces the one the value axis was made with.
class CHistogramSink : public MCompositionSink {
 public:
  CHistogramSink(THistogramResults& result, bool percent, const Str255& valueTitle)
      : fResult(result), fPercent(percent), fValueTitle(valueTitle) {}
  void Begin() override {
    fResult.GetCategoryAxis()->fShowTitle = false;
    if (!fValueTitle.empty()) fResult.GetValueAxis()->SetTitle(fValueTitle);
    Points().SetXStep(2.0f);
  }
  void AddRow(int32_t row, const Str255& text, int32_t count, int64_t sum) override {
    // Each row owns a slot two units wide and sits in its middle: row 3 lies at x = 5 in the slot
    // from 4 to 6. The category stays in x and the value in y for lying bars too; only the axes
    // differ.
    const float x = float(2 * row - 1);
    const float y = fPercent ? float(Percentage(count, sum)) : float(count);
    Points().AddPoint(GraphPoint{x, y, 0});
    fResult.GetCategoryAxis()->AddLabel(fResult.GetOwner(), x, text);
  }
  void End(int32_t rows, int32_t made) override {
    TAxisFormat* category = fResult.GetCategoryAxis();
    // The axis was made for all rows including "Other". For oligos of three bases that is 65 rows
    // and a range to 130; without "Other" it ends at 128.
    if (rows < made) {
      // The last bar ("Other") went: the axis ends after the bars shown (no change told yet).
      category->SetFullRange(0.0f, float(2 * rows));
      category->SetRange(0.0f, float(2 * rows));
    }
    float largest = Points().GetCount() > 0 ? Points().GetMaxY() : 0.0f;
    float maximum = RoundToNiceValue(largest, true);
    // With no bars, or with all counts 0, the axis still needs a range that is not empty.
    if (maximum <= 0) maximum = 1.0f;
    fResult.GetValueAxis()->SetFullRange(0.0f, maximum);
    fResult.SetAxisRange(fResult.IsHorizontal() ? false : true, 0.0f, maximum, true);
  }

 private:
  TGraphPoints& Points() { return *RequireCast<TGraphPoints>(fResult.GetDataSet(1)); }
  THistogramResults& fResult;
  bool fPercent;
  Str255 fValueTitle;
};

}  // namespace

// ---- Counting analyses ---------------------------------------------------------------------------

TCountingArgs::TCountingArgs(const TCountingArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fHistogram(other.fHistogram), fChunkSize(other.fChunkSize),
      fPercent(other.fPercent) {}

void TCountingArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  if (auto* show = RequireCast<TCluster>(PanelSubView(kShowCluster)))
    show->SelectById(fHistogram ? kHistogramRadio : kTableRadio, false);
  if (auto* value = RequireCast<TCluster>(PanelSubView(kValueCluster))) value->SelectById(fPercent ? kPercentRadio : kCountRadio, false);
  // What the bars show applies to a histogram only: the histogram radio governs that cluster, which
  // is dimmed while the table is chosen.
  auto* histogram = dynamic_cast<TDependentRadio*>(PanelSubView(kHistogramRadio));
  TView* bars = PanelSubView(kValueCluster);
  if (histogram != nullptr && bars != nullptr) {
    // The dependent is added before the state is announced, so that the announcement reaches it
    // and the panel opens with the right dimming.
    histogram->AddDependent(bars);
    histogram->AnnounceState();
  }
}

void TCountingArgs::UpdateFromView() {
  if (auto* show = RequireCast<TCluster>(PanelSubView(kShowCluster))) fHistogram = show->GetSelectedId() != kTableRadio;
  if (auto* value = RequireCast<TCluster>(PanelSubView(kValueCluster))) fPercent = value->GetSelectedId() == kPercentRadio;
  TAnalysisArgs::UpdateFromView();
}

bool TCountingArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  auto* show = RequireCast<TCluster>(PanelSubView(kShowCluster));
  auto* styles = RequireCast<TPopup>(PanelSubView(kStylePopupID));
  if (show == nullptr || styles == nullptr) return true;
  // Compares the panel's choice with the stored field, so this must run before UpdateFromView
  // overwrites fHistogram; afterwards both would agree and the question would never appear.
  const bool histogram = show->GetSelectedId() != kTableRadio;
  if (histogram == fHistogram || styles->GetCurrentItem() != kStoredStyle) return true;
  // The stored style was made for the other presentation: it may not suit this one.
  ParamText(GetIndString(kStyleSwitchStrings, kStyleSwitchItem));
  // Any answer but 1 makes the validation fail.
  return Alert(kStyleSwitchAlert) == 1;
}

// ---- Base composition ----------------------------------------------------------------------------

TBaseCompositionArgs::TBaseCompositionArgs(const TBaseCompositionArgs& other, TEventHandler* handler)
    : TCountingArgs(other, handler), fOligoLength(other.fOligoLength), fFirstChunk(other.fFirstChunk),
      fPrevious(other.fPrevious), fBeforePrevious(other.fBeforePrevious) {}

void TBaseCompositionArgs::UpdateView() {
  TCountingArgs::UpdateView();
  if (auto* oligo = RequireCast<TPopup>(PanelSubView(kOligoPopup))) oligo->SetCurrentItem(fOligoLength, false);
}

void TBaseCompositionArgs::UpdateFromView() {
  // The popup's item number is the oligo length itself. The clamp matters because the length sizes
  // the counters and selects the counting loop.
  if (auto* oligo = RequireCast<TPopup>(PanelSubView(kOligoPopup))) fOligoLength = std::clamp<int16_t>(oligo->GetCurrentItem(), 1, 3);
  TCountingArgs::UpdateFromView();
}

// Calls the writer of TAnalysisArgs and writes the fields of TCountingArgs itself, since the oligo
// length is stored between them. The amino-acid arguments store the same fields without it, so the
// two forms are not interchangeable.
void TBaseCompositionArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteLong(fChunkSize);
  stream.WriteShort(fOligoLength);
  stream.WriteByte(fHistogram ? 1 : 0);
  stream.WriteByte(fPercent ? 1 : 0);
}

void TBaseCompositionArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fChunkSize = stream.ReadLong();
  fOligoLength = stream.ReadShort();
  fHistogram = stream.ReadByte() != 0;
  fPercent = stream.ReadByte() != 0;
  // The oligo length sizes the counters (4^n + 1) and the chunk size the buffer.
  Refuse(fOligoLength < 1 || fOligoLength > 3 || fChunkSize < 1);
}

void TBaseCompositionArgs::CreateResults() {
  // One row per oligo and one for "Other": 5, 17 or 65 rows. The value range of 100 given below is
  // provisional, as the sink's End fits it to the largest bar.
  const int32_t made = fOligoLength > 0 ? PowerOfFour(fOligoLength) + 1 : 2;
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr && GetRunResults() != nullptr);
  const Str255 title = run->GetTitle();
  TNotebookResults* result = nullptr;
  if (fHistogram) {
    const bool horizontal = fOligoLength == 3;
    result = new THistogramResults(GetOutputDocument(), horizontal ? kHorizontalHistogramViewKind : kHistogramViewKind,
                                   title, 1, float(2 * made), 100.0f, kCategoryAxisTitle,
                                   fPercent ? kPercentAxisTitle : kCountAxisTitle, horizontal);
  } else {
    result = new TCompositionResults(GetOutputDocument(), kCompositionTableViewKind, title, made);
  }
  GetRunResults()->Append(result);
}

// Besides dividing the length, this rewinds the input to its start, which Compute relies on before
// the first chunk. The chunk must be at least 1. Without an input both numbers are 0.
void TBaseCompositionArgs::ChunkCount(int32_t chunk, int32_t& whole, int32_t& rest) {
  TSequenceStream* input = GetInputStream(1);
  const int32_t length = input != nullptr ? input->GetLength() : 0;
  whole = length / chunk;
  rest = length % chunk;
  if (input != nullptr) input->SetPosition(0);
}

void TBaseCompositionArgs::Compute() {
  if (fOligoLength < 1 || fOligoLength > 3 || GetInputStream(1) == nullptr) return;
  // Whole oligos per chunk; a chunk shorter than one oligo reads one oligo at a time.
  int32_t chunk = fChunkSize - fChunkSize % fOligoLength;
  if (chunk < fOligoLength) chunk = fOligoLength;
  int32_t whole = 0;
  int32_t rest = 0;
  ChunkCount(chunk, whole, rest);
  std::vector<int32_t> counters(size_t(PowerOfFour(fOligoLength) + 1), 0);
  std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
  TAnalysis* run = GetRunAnalysis();
  // Must be set before the first CountChunk, or the last bases of an earlier run would be joined
  // to the start of this sequence.
  fFirstChunk = true;
  for (int32_t i = 0; i < whole; ++i) {
    CountChunk(chunk, counters, buffer);
    if (run != nullptr) {
      // Counts down from the chunks still to come, so the last whole chunk reports exactly 100:
      // four chunks give 25, 50, 75 and 100.
      run->ReportProgress(int16_t(100 - (int64_t(100) * (whole - 1 - i)) / whole), true);
      run->YieldAndCheckCancel();
    }
  }
  if (rest > 0) CountChunk(rest, counters, buffer);
  if (run != nullptr) run->YieldAndCheckCancel();
  FillTables(counters);
}

// Counts overlapping oligos: ACGT with length 2 gives AC, CG and GT. The one or two bases before
// the present letter are kept in p and q and handed on through fPrevious and fBeforePrevious.
void TBaseCompositionArgs::CountChunk(int32_t count, std::vector<int32_t>& counters, std::vector<uint8_t>& buffer) {
  TSequenceStream* input = GetInputStream(1);
  input->Read(buffer.data(), count);
  int32_t* counter = counters.data();
  const uint8_t* letters = buffer.data();
  int32_t i = 0;
  if (fOligoLength == 1) {
    for (; i < count; ++i) ++counter[DNACharToIndex(letters[i])];
    return;
  }
  int32_t p = fPrevious;
  int32_t q = fBeforePrevious;
  // At the start of the sequence the first one or two letters only fill p and q, because no oligo
  // is complete yet.
  if (fFirstChunk) {
    fFirstChunk = false;
    if (fOligoLength == 3 && i < count) q = DNACharToIndex(letters[i++]);
    if (i < count) p = DNACharToIndex(letters[i++]);
  }
  if (fOligoLength == 2) {
    for (; i < count; ++i) {
      const int32_t d = DNACharToIndex(letters[i]);
      // Counter 0 takes each pair with a letter that is no base; the others start at 1. CG has p =
      // 2 and d = 3 and goes to counter 7, which AddOligoRow turns back into text as index 6.
      ++counter[p != 0 && d != 0 ? 4 * (p - 1) + d : 0];
      p = d;
    }
  } else {
    for (; i < count; ++i) {
      const int32_t d = DNACharToIndex(letters[i]);
      // The same scheme with three digits: CGT is 16 * 1 + 4 * 2 + 4 = 28. One unknown letter
      // inside the sequence spoils the three oligos that contain it, and each of them adds to
      // counter 0.
      ++counter[q != 0 && p != 0 && d != 0 ? 16 * (q - 1) + 4 * (p - 1) + d : 0];
      q = p;
      p = d;
    }
  }
  // Without this the oligos that span two chunks would be lost or joined to the wrong bases.
  fPrevious = int16_t(p);
  fBeforePrevious = int16_t(q);
}

void TBaseCompositionArgs::AddOligoRow(MCompositionSink& sink, int32_t row, int32_t oligo, bool rna, int32_t count,
                                       int64_t sum) {
  const Str255 text = oligo == 0 ? CompositionText(3) : OligoIndexToText(oligo - 1, fOligoLength, rna);
  sink.AddRow(row, text, count, sum);
}

void TBaseCompositionArgs::FillTables(const std::vector<int32_t>& counters) {
  std::unique_ptr<MCompositionSink> sink = MakeSink();
  sink->Begin();
  // The sum must be complete before the first row, as each row's percentage needs it. It includes
  // counter 0, so the percentages refer to all oligos even though "Other" has a row only when it
  // occurs.
  int64_t sum = 0;
  for (int32_t c : counters) sum += c;
  TSequenceStream* input = GetInputStream(1);
  const bool rna = input != nullptr && input->IsRNA();
  const int32_t oligos = PowerOfFour(fOligoLength);
  for (int32_t i = 1; i <= oligos; ++i) AddOligoRow(*sink, i, i, rna, counters[size_t(i)], sum);
  int32_t rows = oligos;
  if (counters[0] != 0) AddOligoRow(*sink, ++rows, 0, rna, counters[0], sum);
  sink->End(rows, oligos + 1);
}

// ---- Amino-acid composition ----------------------------------------------------------------------

int16_t TAminoCompositionArgs::InitFromRegistryEntry(const AnalysisRegistryEntry* entry) {
  const int16_t reference = TAnalysisArgs::InitFromRegistryEntry(entry);
  fHistogram = true;
  fPercent = false;
  fChunkSize = 102;
  return reference;
}

void TAminoCompositionArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteLong(fChunkSize);
  stream.WriteByte(fHistogram ? 1 : 0);
  stream.WriteByte(fPercent ? 1 : 0);
}

void TAminoCompositionArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fChunkSize = stream.ReadLong();
  fHistogram = stream.ReadByte() != 0;
  fPercent = stream.ReadByte() != 0;
  Refuse(fChunkSize < 1);
}

void TAminoCompositionArgs::CreateResults() {
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr && GetRunResults() != nullptr);
  const Str255 title = run->GetTitle();
  TNotebookResults* result = nullptr;
  // 21 rows stand for the 20 amino acids and "Other", and 42 is two axis units for each. The value
  // axis is made with the category title as a placeholder, which the sink's Begin replaces with
  // HistogramValueTitle.
  if (fHistogram)
    result = new THistogramResults(GetOutputDocument(), kHistogramViewKind, title, 1, 42.0f, 100.0f,
                                   kCategoryAxisTitle, kCategoryAxisTitle, false);
  else
    result = new TCompositionResults(GetOutputDocument(), kCompositionTableViewKind, title, 21);
  GetRunResults()->Append(result);
}

void TAminoCompositionArgs::Compute() {
  TSequenceStream* input = GetInputStream(1);
  if (input == nullptr) return;
  TAnalysis* run = GetRunAnalysis();
  input->SetPosition(0);
  // Starts at zero because CountResidues only adds.
  int32_t counters[kAminoCounters] = {};
  if (run != nullptr) run->YieldAndCheckCancel();
  CountResidues(*input, input->GetLength(), std::max(fChunkSize, 1), counters, run);
  if (run != nullptr) run->YieldAndCheckCancel();
  FillTables(counters);
}

Str255 TAminoCompositionArgs::HistogramValueTitle() const { return CompositionText(fPercent ? 2 : 1); }

void TAminoCompositionArgs::FillTables(const int32_t* counters) {
  // Works on a copy, as the stop, X and unreadable counts are merged below while the caller's
  // array is constant.
  std::vector<int32_t> counts(counters, counters + kAminoCounters);
  const bool other = counts[kAminoAcidNone] + counts[kAminoAcidUnreadable] != 0;
  std::unique_ptr<MCompositionSink> sink = MakeSink();
  sink->Begin();
  // Row 20 is "Other": stop marks, X and unknown letters together, shown only when X or an
  // unknown letter occurs.
  counts[kAminoAcidStop] += counts[kAminoAcidNone] + counts[kAminoAcidUnreadable];
  // Without X or unreadable letters the stop marks have no row and do not enter the sum either: 98
  // amino acids and 2 stops are taken relative to 98. One X more brings the row in with a count of
  // 3, and the sum becomes 101.
  const int32_t last = other ? 20 : 19;
  int64_t sum = 0;
  for (int32_t i = 0; i <= last; ++i) sum += counts[size_t(i)];
  for (int32_t i = 0; i <= last; ++i) {
    const Str255 text = i == 20 ? CompositionText(3) : Str255(kThreeLetterCodes[i]);
    sink->AddRow(i + 1, text, counts[size_t(i)], sum);
  }
  sink->End(last + 1, 21);
}

// ---- Sinks ---------------------------------------------------------------------------------------

std::unique_ptr<MCompositionSink> TCountingArgs::MakeSink() {
  // The result in the list decides the sink, not fHistogram, so the rows go to what CreateResults
  // really made. The sink refers to that result without owning it, so the result must outlive the
  // sink.
  TCloneableList* results = GetRunResults();
  Require(results != nullptr);
  if (auto* histogram = dynamic_cast<THistogramResults*>(results->At(1))) {
    return std::make_unique<CHistogramSink>(*histogram, fPercent, HistogramValueTitle());
  }
  auto* table = dynamic_cast<TCompositionResults*>(results->At(1));
  Require(table != nullptr);
  return MakeCompositionTableSink(*table);
}

// ---- Registration --------------------------------------------------------------------------------

void RegisterCompositionClasses() {
  RegisterClass<TCompositionArgs>("TCompositionArgs", kCompositionArgsClassID);
  RegisterClass<TBaseCompositionArgs>("TBaseCompositionArgs", kBaseCompositionArgsClassID);
  RegisterClass<TAminoCompositionArgs>("TAminoCompositionArgs", kAminoCompositionArgsClassID);
  RegisterClass<THistogramResults>("THistogramResults", kHistogramResultsClassID);
  RegisterCompositionTableClasses();
  RegisterClass<TBaseCompArgs>("TBaseCompArgs");
  RegisterClass<TAminoCompArgs>("TAminoCompArgs");
}
