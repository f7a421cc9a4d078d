/*
 * Slides a window of whole codons along a DNA sequence, three letters at a time, and turns the
 * base counts at each stop into points of one or more curves. Compute sets the codon window, opens
 * buffers on the data sets of results item 1 and runs ProfileSequence, which updates the counts
 * and calls the variant's ScoreWindow; the buffers are then flushed and dropped, the input rewound
 * and the reading frames searched. CreateResults must have put the profile first in the results
 * for this to work. The variants differ in how they read the window size, score the counts and set
 * up the axes.
 */
#include "analyses/dna/CodingTest.h"

#include <algorithm>
#include <cmath>

#include "analyses/dna/Composition.h"
#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/SequenceInputStream.h"
#include "app/Copyable.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/gfx/QuickDraw.h"
#include "sequence/ResidueTables.h"

namespace {

#include "TestCodeTables.inc"

constexpr int16_t kTestCodeViewKind = 17;
constexpr int16_t kStaden2ViewKind = 22;
constexpr int16_t kGCCodingViewKind = 24;
constexpr int32_t kSlidesPerYield = 500;
constexpr int32_t kReadPiece = 65536;
constexpr RGBColor kCodingLineColor{0x0000, 0x8000, 0x11B0};
constexpr RGBColor kNoncodingLineColor{0xFFFF, 0x0000, 0x0000};

// Counter of base b (1-4) at codon position j (0-2).
constexpr int32_t At(int32_t j, int32_t b) { return 5 + 5 * j + b; }

// Letters of the input from its position on, read ahead in large pieces.
class CLetterReader {
 public:
  CLetterReader(TSequenceStream& stream, int64_t total) : fStream(stream), fRemaining(total) {}
  uint8_t Next() {
    // The buffer starts empty with fNext at 0, so the first call fills it too.
    if (fNext == fBuffer.size()) Refill();
    return fBuffer[fNext++];
  }

 private:
  void Refill() {
    // Asking for more letters than the announced total is a programming error and throws instead
    // of reading on.
    if (fRemaining <= 0) RequireThrow();
    // For a total of 100000 the pieces are 65536 and 34464 letters. fRemaining counts what has not
    // yet been fetched, not what has not yet been handed out.
    const int32_t n = int32_t(std::min<int64_t>(fRemaining, kReadPiece));
    fBuffer.resize(size_t(n));
    fStream.Read(fBuffer.data(), n);
    fRemaining -= n;
    fNext = 0;
  }

  TSequenceStream& fStream;
  int64_t fRemaining;
  std::vector<uint8_t> fBuffer;
  size_t fNext = 0;
};

// A residue graph whose y axis shows only its line and whose x axis nothing.
void ShowYAxisLineOnly(TGraphResults& result) {
  if (TAxisFormat* y = result.GetYAxis()) {
    y->fShowAxis = true;
    y->fShowTitle = false;
  }
  if (TAxisFormat* x = result.GetXAxis()) x->fShowAxis = x->fShowTitle = false;
}

// The profile result: `sets` large point sets over the input.
std::unique_ptr<TResidueResults> NewProfile(TORFArgs& args, int16_t viewKind, int32_t sets, float yMax) {
  TAnalysis* run = args.GetRunAnalysis();
  Require(run != nullptr && args.GetRunResults() != nullptr);
  ResidueNumbering numbering;
  int32_t length = 0;
  args.DescribeFirstInput(numbering, length);
  auto result = std::make_unique<TResidueResults>(args.GetOutputDocument(), viewKind, run->GetTitle(), 0, numbering,
                                                  length, 0.0f, yMax);
  // The sets are numbered from 1 in the result but from 0 in fProfile, so data set 1 is the target
  // of AddProfilePoint(0, ...).
  for (int32_t n = 0; n < sets; ++n)
    result->DataSets().Append(new T2DGraphPoints(args.GetOutputDocument(), kLargeDataSetBlockKind));
  return result;
}

}  // namespace

// ---- Scores ---------------------------------------------------------------------------------------

float LookUpTestCodeProbability(TestCodeParameter parameter, int32_t base, float value) {
  // The base is 0 to 3 here, one less than the code used in the counters.
  Require(base >= 0 && base < 4);
  const bool position = parameter == TestCodeParameter::kPosition;
  const float* thresholds = position ? kPositionThresholds : kContentThresholds;
  const float* probabilities = position ? kPositionProbabilities[base] : kContentProbabilities[base];
  // Each range is closed at its upper bound: a value equal to a bound belongs to the range below.
  if (value <= thresholds[1]) return probabilities[0];
  // Ten bounds, at indexes 1 to 10, separate eleven probabilities, at 0 to 10; thresholds[0] is
  // not read. A value above bound 1 and up to bound 2 gets probabilities[1], and one above bound
  // 10 gets the last. The bounds must ascend for the first match to be the right one.
  for (int32_t j = 2; j <= 10; ++j)
    if (value <= thresholds[j]) return probabilities[j - 1];
  return probabilities[10];
}

float WeightTestCodeProbabilities(const float content[4], const float position[4]) {
  float score = 0;
  for (int32_t b = 0; b < 4; ++b) score += kContentWeights[b] * content[b];
  for (int32_t b = 0; b < 4; ++b) score += kPositionWeights[b] * position[b];
  return score;
}

float TestCodeScore(const CodingCounters& counts, int32_t window) {
  float content[4], position[4];
  for (int32_t b = 0; b < 4; ++b) {
    const int32_t p1 = counts[At(0, b + 1)], p2 = counts[At(1, b + 1)], p3 = counts[At(2, b + 1)];
    // Counts of 12, 5 and 3 at the three positions give 12 / (3 + 1) = 3. The added 1 keeps the
    // divisor above zero when a base is absent from a position.
    const float asymmetry = float(std::max({p1, p2, p3})) / float(std::min({p1, p2, p3}) + 1);
    // The share of the base in the whole window: 20 in 200 letters is 0.1. Letters that are no
    // base still count in the window's size, so the four shares may add up to less than 1.
    content[b] = LookUpTestCodeProbability(TestCodeParameter::kContent, b, float(counts[b + 1]) / float(window));
    position[b] = LookUpTestCodeProbability(TestCodeParameter::kPosition, b, asymmetry);
  }
  return WeightTestCodeProbabilities(content, position);
}

float StadenDeviation(const CodingCounters& counts) {
  float deviation = 0;
  for (int32_t b = 1; b <= 4; ++b) {
    // The count each position would have if the base were spread evenly. For 30 in all, positions
    // with 15, 10 and 5 add 5 + 0 + 5 = 10 to the deviation; an even spread adds 0.
    const float third = float(counts[b]) / 3.0f;
    for (int32_t j = 0; j < 3; ++j) deviation += std::fabs(float(counts[At(j, b)]) - third);
  }
  return deviation;
}

// ---- The window machinery -------------------------------------------------------------------------

void TTestCodeArgs::CreateResults() {
  std::unique_ptr<TResidueResults> profile = NewProfile(*this, kTestCodeViewKind, 2, 2.0f);
  ShowYAxisLineOnly(*profile);
  // Appended before the inherited results, because ProfileSets and Finish look for the profile at
  // item 1. release() hands the object over to the list.
  GetRunResults()->Append(profile.release());
  TORFArgs::CreateResults();
}

void TTestCodeArgs::BufferProfileSets(const std::vector<TGraphPoints*>& sets) {
  fProfile.clear();
  for (TGraphPoints* set : sets) {
    // ProfileSets leaves a null where a data set is missing or of another class; it is caught
    // here, before a buffer is made on it.
    if (set == nullptr) RequireThrow();
    fProfile.push_back(std::make_unique<TBufferedPoints>(*set));
  }
}

void TTestCodeArgs::FlushProfile() {
  for (auto& buffer : fProfile) buffer->Flush();
}

void TTestCodeArgs::AddProfilePoint(size_t n, double x, float y) {
  Require(n < fProfile.size());
  fProfile[n]->AddPoint(GraphPoint{x, y, 0});
}

namespace {

// The profile sets of results item 1, first to last.
std::vector<TGraphPoints*> ProfileSets(TAnalysisArgs& args, int32_t count) {
  TCloneableList* results = args.GetRunResults();
  Require(results != nullptr && results->GetCount() >= 1);
  auto* profile = dynamic_cast<TGraphResults*>(results->At(1));
  if (profile == nullptr) RequireThrow();
  std::vector<TGraphPoints*> sets;
  for (int32_t n = 1; n <= count; ++n) sets.push_back(dynamic_cast<TGraphPoints*>(profile->GetDataSet(n)));
  return sets;
}

}  // namespace

void TTestCodeArgs::Compute() {
  // Rounded down to whole codons: a window of 200 becomes 198.
  fCodonWindow = (fWindow / 3) * 3;
  BufferProfileSets(ProfileSets(*this, 2));
  // The first point is placed at the middle of the window as the user set it, 100 for 200, not at
  // the middle of the rounded one.
  ProfileSequence(fWindow / 2);
  FlushProfile();
  fProfile.clear();
  // The profile has moved the input's position, so it is set back before the search for reading
  // frames.
  if (TSequenceStream* input = GetInputStream(1)) input->SetPosition(0);
  FindORFs();
  if (TAnalysis* run = GetRunAnalysis()) run->ReportProgress(100, true);
}

void TTestCodeArgs::ScoreWindow(int32_t x, const CodingCounters& counts, int32_t codonWindow) {
  AddProfilePoint(0, x, TestCodeScore(counts, codonWindow));
}

void TTestCodeArgs::ProfileSequence(int32_t firstX) {
  TSequenceStream* input = GetInputStream(1);
  Require(input != nullptr && !fProfile.empty());
  const int32_t length = input->GetLength();
  const int32_t window = fCodonWindow;
  // A window without a whole codon has nothing to slide by (only stored documents hold one); a
  // window not shorter than the sequence has no position.
  if (window < 3 || window >= length) return;
  TAnalysis* run = GetRunAnalysis();
  // The last data set takes the marks for replaced letters; those before it belong to the curves.
  const size_t marks = fProfile.size() - 1;
  // Indexes 1 to 4 count the bases in the whole window, and 6 to 9, 11 to 14 and 16 to 19 count
  // them at codon positions 0, 1 and 2. Code 0, no base, falls on 0, 5, 10 and 15, which the
  // scores do not read.
  CodingCounters counts = {};
  // Holds the codes now in the window, so that the letters that leave can be subtracted without
  // reading the input again.
  std::vector<uint8_t> ring(static_cast<size_t>(window));
  const int32_t slides = (length - window) / 3;
  input->SetPosition(0);
  // Only whole steps are read. For 1000 letters and a window of 198 there are 802 / 3 = 267
  // slides, hence 198 + 801 = 999 letters, and the last one stays unread.
  CLetterReader letters(*input, window + 3 * int64_t(slides));
  for (int32_t i = 0; i < window; ++i) {
    // In the first window a letter that is no base counts toward no base.
    const uint8_t code = DNACharToIndex(letters.Next());
    ring[size_t(i)] = code;
    ++counts[code];
    // Positions are counted from the start of the sequence. As the window moves by 3, a letter
    // keeps its codon position for as long as it is inside.
    ++counts[At(i % 3, code)];
  }
  ScoreWindow(firstX, counts, window);
  // Gives about fifty reports: 267 slides report at every fifth. With fewer than 50 slides this is
  // 0, and the test in the loop then skips the reports.
  const int32_t progressEvery = slides / 50;
  int32_t untilProgress = progressEvery;
  int32_t untilYield = kSlidesPerYield;
  size_t oldest = 0;
  for (int32_t k = 1; k <= slides; ++k) {
    const int32_t x = firstX + 3 * k;
    bool marked = false;
    for (int32_t j = 0; j < 3; ++j) {
      const uint8_t leaving = ring[oldest + size_t(j)];
      // What is subtracted must be the very code that was added, or the counts would drift from
      // here on. That is why the ring stores the code after any replacement.
      --counts[leaving];
      --counts[At(j, leaving)];
      uint8_t code = DNACharToIndex(letters.Next());
      // From the second window on, a letter that is no base is counted as the replacement base,
      // and the step is marked.
      if (code == 0) {
        code = uint8_t(fReplacementBase);
        marked = true;
      }
      ring[oldest + size_t(j)] = code;
      ++counts[code];
      ++counts[At(j, code)];
    }
    oldest += 3;
    // The window is a multiple of 3, so the index lands exactly on the size and wraps: with 198,
    // from 195 to 0. It also keeps oldest + j at codon position j.
    if (oldest == ring.size()) oldest = 0;
    if (run != nullptr) {
      if (progressEvery > 0 && --untilProgress == 0) {
        untilProgress = progressEvery;
        // Flushed first, so that the points so far are in the data sets when progress is reported.
        FlushProfile();
        // The profile takes the first 50 percent. The 64-bit product keeps 50 * k from overflowing
        // on long sequences.
        run->ReportProgress(int16_t((int64_t(50) * k) / slides), true);
      }
      if (--untilYield == 0) {
        untilYield = kSlidesPerYield;
        FlushProfile();
        run->YieldAndCheckCancel();
      }
    }
    // One mark per step, however many of its three letters were replaced, and at the window's x
    // rather than the letter's own place.
    if (marked) AddProfilePoint(marks, x, 0.0f);
    ScoreWindow(x, counts, window);
  }
}

// ---- GC coding ------------------------------------------------------------------------------------

void TGCCodingArgs::CreateResults() {
  // Three curves, one for each codon position, and a fourth set for the marks.
  std::unique_ptr<TResidueResults> profile = NewProfile(*this, kGCCodingViewKind, 4, 1.0f);
  if (TAxisFormat* y = profile->GetYAxis()) {
    // The fractions at the major ticks can be read off; the position's name stands beside the axis.
    y->fShowAxis = y->fMajorLabels = true;
    y->fShowTitle = y->fMinorLabels = false;
    y->SetReferenceValue(0.5f);
  }
  if (TAxisFormat* x = profile->GetXAxis()) {
    x->fShowAxis = true;
    x->fShowTitle = x->fMajorLabels = x->fMinorLabels = x->fMajorTicks = x->fMinorTicks = false;
  }
  GetRunResults()->Append(profile.release());
  TORFArgs::CreateResults();
}

void TGCCodingArgs::Compute() {
  // Here the window is given in codons, so 50 means 150 letters, with the first point at 3 * 50 /
  // 2 = 75.
  fCodonWindow = 3 * fWindow;
  BufferProfileSets(ProfileSets(*this, 4));
  ProfileSequence(3 * fWindow / 2);
  FlushProfile();
  fProfile.clear();
  if (TAnalysis* run = GetRunAnalysis()) run->YieldAndCheckCancel();
  if (TSequenceStream* input = GetInputStream(1)) input->SetPosition(0);
  FindORFs();
}

void TGCCodingArgs::ScoreWindow(int32_t x, const CodingCounters& counts, int32_t codonWindow) {
  (void)codonWindow;
  const float w = float(fWindow);
  // Each position occurs once per codon, so the divisor is the window in codons: counts of 12 and
  // 18 for codes 2 and 3 in 50 codons give 0.6.
  auto gc = [&](int32_t j) { return float(uint32_t(counts[At(j, 2)]) + uint32_t(counts[At(j, 3)])) / w; };
  // Point sets 1, 2, 3: codon positions 3, 1, 2.
  AddProfilePoint(0, x, gc(2));
  AddProfilePoint(1, x, gc(0));
  AddProfilePoint(2, x, gc(1));
}

// ---- Staden variants ------------------------------------------------------------------------------

void TStadenArgs::ScoreWindow(int32_t x, const CodingCounters& counts, int32_t codonWindow) {
  (void)codonWindow;
  // The deviation is not divided by the window's size, so its range depends on the data; Finish
  // fits the axis to it.
  AddProfilePoint(0, x, StadenDeviation(counts));
}

bool TStadenArgs::Finish(TCloneableList* results) {
  Require(results != nullptr);
  auto* profile = dynamic_cast<TGraphResults*>(results->At(1));
  auto* curve = profile != nullptr ? dynamic_cast<TGraphPoints*>(profile->GetDataSet(1)) : nullptr;
  // Without a curve there is nothing to fit, and the results are accepted as they are.
  if (curve == nullptr) return true;
  float minimum = RoundToNiceValue(curve->GetMinY(), false);
  float maximum = RoundToNiceValue(curve->GetMaxY(), true);
  // A flat curve can round to the same value at both ends, which would leave an axis of no height;
  // a curve of zeros gets -1 to 1.
  if (minimum == maximum) {
    minimum -= 1;
    maximum += 1;
  }
  if (TAxisFormat* y = profile->GetYAxis()) y->SetFullRange(minimum, maximum);
  profile->SetAxisRange(true, minimum, maximum, true);
  return true;
}

void TStaden2Args::CreateResults() {
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr && GetRunResults() != nullptr);
  // This variant appends a single notebook result and neither a profile nor the inherited results.
  GetRunResults()->Append(new TNotebookResults(GetOutputDocument(), kStaden2ViewKind, run->GetTitle()));
}

// ---- Plot and view --------------------------------------------------------------------------------

void TTestCodeRefPlot::SetUpMapping() {
  // Must come first, since the heights below are computed from the plot rectangle and the y axis.
  TGraphPlot::SetUpMapping();
  Pattern gray;
  GetQDGlobalsLightGray(&gray);
  for (const auto& [value, color] : {std::pair{kTestCodeCodingLine, kCodingLineColor},
                                     std::pair{kTestCodeNoncodingLine, kNoncodingLineColor}}) {
    PenNormal();
    RGBForeColor(&color);
    PenPat(&gray);
    // Vertical coordinates grow downwards, so the axis distance is taken off the bottom edge.
    const int16_t v = int16_t(fPlotRect.bottom - fYAxis->PositionToPixel(value));
    MoveTo(fPlotRect.left, v);
    LineTo(fPlotRect.right, v);
  }
  // The reference lines have changed the pen's colour and pattern; the plot's own pen is put back
  // for the drawing that follows.
  PenNormal();
  PenSize(fPenSize, fPenSize);
  RGBForeColor(&fPen.color);
  PenPat(&fPen.pattern.pattern);
}

void TGCCodingResultsView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  TORFResultsView::DoUpdate(change, changedObject, changeData);
  FollowCodingViewChange(*this, change);
}

void RegisterTestCodeClasses() {
  RegisterClass<TTestCodeArgs>("TTestCodeArgs", kTestCodeArgsClassID);
  RegisterClass<TGCCodingArgs>("TGCCodingArgs", kGCCodingArgsClassID);
  RegisterClass<TStadenArgs>("TStadenArgs", kStadenArgsClassID);
  RegisterClass<TStaden2Args>("TStaden2Args", kStaden2ArgsClassID);
  RegisterClass<TStaden3Args>("TStaden3Args", kStaden3ArgsClassID);
  RegisterClass<TTestCodeRefPlot>("TTestCodeRefPlot");
  RegisterClass<TGCCodingResultsView>("TGCCodingResultsView");
  RegisterClass<TGCArgs>("TGCArgs");
  RegisterClass<TFickettArgs>("TFickettArgs");
}

void RegisterCodingRegionClasses() {
  RegisterORFClasses();
  RegisterCodonPreferenceClasses();
  RegisterTestCodeClasses();
}
