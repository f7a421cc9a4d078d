/*
 * Predicts secondary structure from a protein sequence by two methods, Chou-Fasman and
 * Garnier-Robson, each as an arguments class that makes its graphs, computes and fits the axes.
 * CreateResults appends six results in a fixed order, which TakePointSets and Finish rely on when
 * they fetch them by number. Compute resets the pen, takes the point sets, then slides a window
 * along the sequence, filling the curves, the state strip and the squiggle. Chou-Fasman fills its
 * four curves first and decides the states afterwards; Garnier-Robson scores and decides window by
 * window in pieces.
 */
#include "analyses/protein/SecondaryStructure.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>

#include "analyses/protein/SecondaryStructureViews.h"
#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataFilters.h"
#include "analysis/GraphResults.h"
#include "analysis/SequenceInputStream.h"
#include "analysis/TitleFormat.h"
#include "app/Copyable.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"
#include "tables/PeptideScorer.h"

namespace {

// Counted in residues read by Chou-Fasman; FeedResidue lets the run yield, and notice a cancel,
// once per this many.
constexpr int32_t kResiduesPerYield = 1000;
// Garnier-Robson reads its input in pieces of this many letters; yield, progress and the notice of
// new points come once per piece, and each set takes a piece's points in one write (a piece is
// some microseconds of work).
constexpr int32_t kGarnierPiece = 512;
// The four sum curves are made with -325 to 325 on the y axis; Finish replaces that by the range
// found, provided there was at least one window.
constexpr float kGarnierInitialRange = 325.0f;
// The title of axes along residue numbers (item 8 of the axis titles, "Residue").
constexpr int16_t kResidueAxisTitle = 8;

// ---- Shared result making -------------------------------------------------------------------------

// A graph of the prediction: only the first shows its title; its axes are not drawn (a curve's y
// axis is shown again by NameCurve, the state strip's axes by LabelStates and ShowResidueAxis).
void HideAxesAndTitle(TGraphResults& result, bool showTitle) {
  // The title is only ever switched off here, so a graph that should show it keeps the setting it
  // was made with.
  if (!showTitle)
    if (TTitleFormat* title = result.GetTitleFormat()) title->SetShown(false);
  if (TAxisFormat* x = result.GetXAxis()) {
    x->fShowAxis = false;
    x->fShowTitle = false;
  }
  if (TAxisFormat* y = result.GetYAxis()) y->fShowAxis = false;
}

// A sum or average curve: its y title names the state, its reference line marks the threshold,
// and its y axis gives the values at the major ticks, so that a curve's height (above 100, above
// 0) can be read off.
void NameCurve(TGraphResults& result, const char* name, float reference) {
  // The reference is 100 for the Chou-Fasman averages, the bend threshold for the bend curve and 0
  // for the Garnier-Robson sums.
  if (TAxisFormat* y = result.GetYAxis()) {
    y->SetTitle(name);
    y->fShowTitle = true;
    y->fShowAxis = true;
    y->fMajorLabels = true;
    y->fMinorLabels = false;
    y->SetReferenceValue(reference);
  }
}

// A state strip: no axis title, one letter in the middle of each state's band.
void LabelStates(TGraphResults& result, std::initializer_list<const char*> letters) {
  TAxisFormat* y = result.GetYAxis();
  if (y == nullptr) return;
  y->fShowAxis = true;
  y->fShowTitle = false;
  y->fMinorLabels = false;
  y->fMajorLabels = true;
  // Bands are one unit high and the letters are given from the lowest up, so T, B, A land at 0.5,
  // 1.5 and 2.5 on an axis from 0 to 3. Their order has to match the heights that StateBitsOf
  // gives the states.
  float at = 0.5f;
  for (const char* letter : letters) {
    y->AddLabel(result.GetOwner(), at, letter);
    at += 1.0f;
  }
}

// The state strip, the lowest graph, carries the residue positions for all of them.
void ShowResidueAxis(TGraphResults& result) {
  if (TAxisFormat* x = result.GetXAxis()) x->fShowAxis = true;
}

// The squiggle of the states along the residue numbers first to last; its axes are not drawn.
std::unique_ptr<TTripletResults> NewSquiggle(TBlockStreamDocument* owner, int32_t first, int32_t last) {
  // The range along x is only a starting one: the squiggle's x counts steps of the pen, not
  // residues, and FitSquiggle sets the range from the path drawn.
  auto squiggle = std::make_unique<TTripletResults>(owner, 1, float(first), float(last), 0, 4);
  if (TAxisFormat* x = squiggle->GetXAxis()) x->SetTitle(GetIndString(kAxisTitlesList, kResidueAxisTitle));
  HideAxesAndTitle(*squiggle, false);
  return squiggle;
}

// Fetches a point set by the 1-based number of its result, and by set when a graph has more than
// one, as for the Garnier-Robson marks in set 2. A wrong number or class fails in Require instead
// of handing a null pointer on to the computation. The list goes on owning what is returned.
TGraphPoints* FirstPoints(TCloneableList& results, int32_t n, int32_t set = 1) {
  auto* result = RequireCast<TGraphResults>(results.At(n));
  Require(result != nullptr);
  auto* points = RequireCast<TGraphPoints>(result->GetDataSet(set));
  Require(points != nullptr);
  return points;
}

// The squiggle's axes around its path (x margin and y widening as the caller asks); an empty path
// keeps the ranges it was made with, since an empty set has no bounds to show.
void FitSquiggle(TCloneableList& results, float xMargin, bool widenY) {
  // The squiggle is found as the last result, so both CreateResults methods must append it after
  // all the others.
  auto* squiggle = RequireCast<TTripletResults>(results.At(results.GetCount()));
  Require(squiggle != nullptr);
  auto* points = RequireCast<TGraphPoints>(squiggle->GetDataSet(1));
  Require(points != nullptr);
  if (points->GetCount() == 0) return;
  float yMin = points->GetMinY(), yMax = points->GetMaxY();
  float xMin = points->GetMinX() - xMargin, xMax = points->GetMaxX() + xMargin;
  // A path without a turn is flat, one of turns only is upright: an axis of no span cannot be
  // drawn, so such a range gets the margin of 2 on both sides.
  if (yMax - yMin < (widenY ? 4.0f : FLT_MIN)) {
    yMin -= 2.0f;
    yMax += 2.0f;
  }
  // Reached only without an x margin: a path of turns alone at x 0 would span 0 to 0 and becomes
  // -2 to 2, whereas a margin of 2 has already opened it that far.
  if (xMax <= xMin) {
    xMin -= 2.0f;
    xMax += 2.0f;
  }
  // The first argument picks the axis: true sets the y range, false the x range.
  squiggle->SetAxisRange(true, yMin, yMax, true);
  squiggle->SetAxisRange(false, xMin, xMax, true);
}

}  // namespace

// ---- Squiggle pen ---------------------------------------------------------------------------------

void CSquigglePen::Reset() {
  // Compute calls this first, because the pen is copied along with the arguments and would
  // otherwise carry on from where an earlier path ended.
  fX = 0;
  fY = 0;
  fForward = true;
}

// Moves first and returns the point reached, so the origin itself is never part of the path. A
// turn climbs by 4 and reverses the direction, every other state goes one step along. Alpha,
// alpha, turn, coil gives (1, 0), (2, 0), (2, 4), (1, 4).
GraphPoint CSquigglePen::Step(Conformation state) {
  if (state == Conformation::kTurn) {
    fY += 4.0;
    fForward = !fForward;
  } else {
    fX += fForward ? 1.0 : -1.0;
  }
  // The state's code travels bit for bit in the point's integer field; bit_cast compiles only
  // while the code is as large as an int32_t.
  return GraphPoint{fX, fY, std::bit_cast<int32_t>(CodeOf(state))};
}

// The largest average names the candidate, which must then exceed 100, or the window is coil. A
// tie of alpha and beta goes to beta, and a tie of either with turn goes to the turn test. A
// candidate that fails has no runner-up: alpha 110, beta 90, turn 120 with a bend at or below the
// threshold is coil, not alpha. With alpha 110, beta 105 and turn 90 the answer is alpha.
Conformation ChouFasmanState(float alpha, float beta, float turn, double bend) {
  // Turn alone needs two conditions, its average above 100 and the bend probability above the
  // threshold; both comparisons are strict.
  const auto turnTest = [&] { return turn > 100 && bend > kBendThresholdExact ? Conformation::kTurn : Conformation::kCoil; };
  if (alpha > beta) {
    if (alpha > turn) return alpha > 100 ? Conformation::kAlpha : Conformation::kCoil;
    return turnTest();
  }
  if (beta > turn) return beta > 100 ? Conformation::kBeta : Conformation::kCoil;
  return turnTest();
}

// ---- Chou-Fasman ----------------------------------------------------------------------------------

TChouFasmanArgs::TChouFasmanArgs() = default;

// Of this class's own members only the scorer choice and the pen are copied. The point sets,
// scorers and filters belong to one run, and Compute takes or makes them anew.
TChouFasmanArgs::TChouFasmanArgs(const TChouFasmanArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fFirstScorerSet(other.fFirstScorerSet), fPen(other.fPen) {}

TChouFasmanArgs::~TChouFasmanArgs() = default;

void TChouFasmanArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  // A panel without the cluster is left as it is, and the setting keeps its value.
  if (auto* cluster = RequireCast<TCluster>(PanelSubView(kScorerSetCluster)))
    cluster->SelectById(fFirstScorerSet ? kFirstScorerSetRadio : kSecondScorerSetRadio, false);
}

void TChouFasmanArgs::UpdateFromView() {
  // Any selection other than the first radio button, none included, means the second scorer set.
  if (auto* cluster = RequireCast<TCluster>(PanelSubView(kScorerSetCluster)))
    fFirstScorerSet = cluster->GetSelectedId() == kFirstScorerSetRadio;
  TAnalysisArgs::UpdateFromView();
}

// The choice follows the inherited part as a single byte. ReadFrom must take the two in the same
// order, or everything read after them is shifted.
void TChouFasmanArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteByte(fFirstScorerSet ? 1 : 0);
}

void TChouFasmanArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  // Any byte other than 0 selects the first set, though WriteTo writes only 0 or 1.
  fFirstScorerSet = stream.ReadByte() != 0;
}

// Makes the six results empty and appends them as alpha, beta, bend, states, turn, squiggle. It
// also works without an input: the length is then 0 and the numbering stays the default one.
void TChouFasmanArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  TAnalysis* run = GetRunAnalysis();
  Require(results != nullptr && run != nullptr);
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  TSequenceStream* input = GetInputStream(1);
  if (input != nullptr) input->GetResidueNumbering(numbering);
  const int32_t length = input != nullptr ? input->GetLength() : 0;
  TBlockStreamDocument* owner = GetOutputDocument();
  const auto graph = [&](const Str255& title, int32_t sets, float yMin, float yMax) {
    auto result = std::make_unique<TResidueResults>(owner, kChouFasmanViewKind, title, sets, numbering, length, yMin, yMax);
    // An empty title doubles as the sign to hide it, which is why only the alpha graph is given
    // the run's.
    HideAxesAndTitle(*result, !title.empty());
    return result;
  };
  auto alpha = graph(run->GetTitle(), 2, 50, 150);
  NameCurve(*alpha, "Alpha", 100);
  auto beta = graph(Str255(), 1, 50, 150);
  NameCurve(*beta, "Beta", 100);
  // The bend curve holds probabilities, not averages, hence its small range and its own threshold
  // as the reference line. Its title is the same as that of the turn average appended fifth.
  auto bend = graph(Str255(), 1, 0, 0.0004f);
  NameCurve(*bend, "Turn", kBendThreshold);
  auto states = graph(Str255(), 1, 0, 3);
  LabelStates(*states, {"T", "B", "A"});
  ShowResidueAxis(*states);
  auto turn = graph(Str255(), 1, 50, 150);
  NameCurve(*turn, "Turn", 100);
  int32_t first = 1, last = 1;
  if (input != nullptr) input->GetFirstLastResidueNumbers(first, last);
  std::unique_ptr<TTripletResults> squiggle = NewSquiggle(owner, first, last);
  // The state strip is left out of the fixed step of 1, because Decide adds no point for coil: its
  // points have gaps and carry their own x.
  for (TGraphResults* result : {static_cast<TGraphResults*>(alpha.get()), static_cast<TGraphResults*>(beta.get()),
                                static_cast<TGraphResults*>(bend.get()), static_cast<TGraphResults*>(turn.get())})
    if (auto* points = RequireCast<TGraphPoints>(result->GetDataSet(1))) points->SetXStep(1.0f);
  // From here on the list owns the results. The order is a contract with TakePointSets, which
  // fetches the states as number 4 and the turn average as number 5.
  results->Append(alpha.release());
  results->Append(beta.release());
  results->Append(bend.release());
  results->Append(states.release());
  results->Append(turn.release());
  results->Append(squiggle.release());
}

// The pointers are borrowed from the run's results and are good only as long as those are. This
// must come before MakeScorers, which hands them to the filters.
void TChouFasmanArgs::TakePointSets() {
  TCloneableList* results = GetRunResults();
  Require(results != nullptr && results->GetCount() >= 6);
  fAlphaPoints = FirstPoints(*results, 1);
  fBetaPoints = FirstPoints(*results, 2);
  fBendPoints = FirstPoints(*results, 3);
  fStatePoints = FirstPoints(*results, 4);
  fTurnPoints = FirstPoints(*results, 5);
  fSquigglePoints = FirstPoints(*results, 6);
}

// Joins each curve to its source: the three average filters get a window of 4, a scorer and the
// point set to fill, while the bend filter gets no scorer. The choice of set affects alpha and
// beta only; turn has a single scorer.
void TChouFasmanArgs::MakeScorers() {
  if (fFirstScorerSet) {
    fAlphaScorer = std::make_unique<TA1Scorer>();
    fBetaScorer = std::make_unique<TB1Scorer>();
  } else {
    fAlphaScorer = std::make_unique<TA2Scorer>();
    fBetaScorer = std::make_unique<TB2Scorer>();
  }
  fTurnScorer = std::make_unique<TTurnScorer>();
  // The filters are given bare pointers to the scorers, so the scorers must outlive them; CleanUp
  // keeps to that.
  fAlphaFilter = std::make_unique<TAverageFilter>(4, fAlphaScorer.get(), fAlphaPoints, 0);
  fBetaFilter = std::make_unique<TAverageFilter>(4, fBetaScorer.get(), fBetaPoints, 0);
  fTurnFilter = std::make_unique<TAverageFilter>(4, fTurnScorer.get(), fTurnPoints, 0);
  fBendFilter = std::make_unique<TChouFilter>(0, fBendPoints);
}

// Passes one letter to all four filters, so that point k of each curve comes from the same window.
// The caller owns both countdowns, and remaining is the number of residues still to come after
// this one.
void TChouFasmanArgs::FeedResidue(uint8_t letter, int32_t& yieldCountdown, int32_t& progressCountdown,
                                  int32_t remaining) {
  fAlphaFilter->AddResidue(letter);
  fBetaFilter->AddResidue(letter);
  fTurnFilter->AddResidue(letter);
  fBendFilter->AddResidue(letter);
  TAnalysis* run = GetRunAnalysis();
  if (--yieldCountdown == 0) {
    yieldCountdown = kResiduesPerYield;
    if (run != nullptr) run->YieldAndCheckCancel();
  }
  // Under 100 residues the countdown starts at 0 and never comes back to it: no progress reports.
  if (--progressCountdown == 0) {
    // With 1000 residues the countdown is 10: at the tenth, 990 remain and 100 - 990 * 100 / 1000
    // reports 1 percent; at the last, 0 remain and it reports 100. The product is formed in 64
    // bits because a long input times 100 could overflow 32.
    progressCountdown = fInputLength / 100;
    if (run != nullptr) run->ReportProgress(int16_t(100 - int64_t(remaining) * 100 / fInputLength), true);
  }
}

// Runs in two passes: the whole input goes through the filters, then Decide compares the finished
// curves. The steps before the loop are ordered by need, with the point sets before the filters
// that write to them.
void TChouFasmanArgs::Compute() {
  fPen.Reset();
  TakePointSets();
  TSequenceStream* input = GetInputStream(1);
  fInputLength = input != nullptr ? input->GetLength() : 0;
  if (input != nullptr) input->SetPosition(0);
  MakeScorers();
  int32_t yieldCountdown = kResiduesPerYield;
  int32_t progressCountdown = fInputLength / 100;
  // Without an input the length is 0, the loop starts at -1 and the null pointer is never used.
  for (int32_t remaining = fInputLength - 1; remaining >= 0; --remaining)
    FeedResidue(input->ReadResidue(), yieldCountdown, progressCountdown, remaining);
  // A window covers 4 residues, so 10 residues make 7 windows and fewer than 4 make none, leaving
  // states and squiggle empty.
  if (fInputLength < 4) return;
  Decide(fInputLength - 3);
}

// Expects at least this many points in each of the four curves and reads them by numbers starting
// at 1. Each window adds one step to the squiggle, but a point to the state strip only when it is
// not coil.
void TChouFasmanArgs::Decide(int32_t windows) {
  for (int32_t k = 1; k <= windows; ++k) {
    const GraphPoint alpha = fAlphaPoints->GetPoint(k);
    const GraphPoint bend = fBendPoints->GetPoint(k);
    const Conformation state =
        ChouFasmanState(alpha.y, fBetaPoints->GetPoint(k).y, fTurnPoints->GetPoint(k).y, double(bend.y));
    // A turn's state point sits on its bend probability, the others on their averages.
    if (state != Conformation::kCoil)
      fStatePoints->AddPoint(GraphPoint{state == Conformation::kTurn ? bend.x : alpha.x,
                                        CSquigglePen::StateBitsOf(state), 0});
    // Outside the condition on purpose: coil moves the pen as alpha and beta do, so the path has
    // one point per window.
    fSquigglePoints->AddPoint(fPen.Step(state));
  }
}

// The filters go before the scorers they point to, and the inherited clean-up comes last. The
// point sets are not freed here, since the results own them.
void TChouFasmanArgs::CleanUp() {
  fBendFilter.reset();
  fTurnFilter.reset();
  fBetaFilter.reset();
  fAlphaFilter.reset();
  fTurnScorer.reset();
  fBetaScorer.reset();
  fAlphaScorer.reset();
  TAnalysisArgs::CleanUp();
}

bool TChouFasmanArgs::Finish(TCloneableList* results) {
  Require(results != nullptr && results->GetCount() > 0);
  // No x margin and no extra widening of y. The averages keep their fixed ranges of 50 to 150, so
  // curves of different runs can be compared by height.
  FitSquiggle(*results, 0.0f, false);
  return true;
}

// ---- Garnier-Robson -------------------------------------------------------------------------------

namespace {

// Rows alpha, beta, turn, coil; columns the offsets -8 .. +8 from the window's centre.
constexpr GarnierTable kGarnierTables[20] = {
    {{  // A
        {   5,   10,   15,   20,   30,   40,   50,   60,   65,   60,   50,   40,   30,   20,   15,   10,    5},  // alpha
        {   0,    0,    0,    0,   -5,  -10,  -15,  -20,  -23,  -20,  -15,  -10,   -5,    0,    0,    0,    0},  // beta
        {   0,    0,    0,    0,  -10,  -20,  -30,  -40,  -50,  -50,  -40,  -30,  -20,  -10,    0,    0,    0},  // turn
        {   0,    0,    0,   -5,  -10,  -15,  -20,  -25,  -25,  -25,  -20,  -10,   -5,    0,    0,    0,    0},  // coil
    }},
    {{  // C
        {   0,    0,    0,    0,    0,    0,   -5,  -10,  -13,  -10,   -5,    0,    0,    0,    0,    0,    0},  // alpha
        {   0,    0,    0,    0,    0,   10,   20,   30,   44,   30,   20,   10,    0,    0,    0,    0,    0},  // beta
        {   5,   10,   15,   20,   25,   30,   35,   40,   44,   45,   50,   55,   60,   60,   50,   40,   20},  // turn
        {   0,    0,    0,    0,    0,    0,  -10,  -30,  -47,  -30,  -10,    0,    0,    0,    0,    0,    0},  // coil
    }},
    {{  // D
        {   5,   10,   15,   20,   20,   20,   15,   10,    5,    0,  -10,  -15,  -20,  -15,  -10,   -5,    0},  // alpha
        {   0,    0,    0,    0,    0,    0,  -20,  -30,  -44,  -30,  -20,    0,   20,   15,   10,    5,    0},  // beta
        {   0,    0,    0,    0,    0,    0,    5,   10,   31,   10,    5,    0,    0,    0,    0,    0,    0},  // turn
        {   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0},  // coil
    }},
    {{  // E
        {  20,   40,   60,   70,   78,   78,   78,   78,   78,   70,   60,   20,   10,    0,    0,    0,    0},  // alpha
        { -10,  -20,  -30,  -40,  -50,  -60,  -60,  -55,  -50,  -45,  -40,  -35,  -30,  -25,  -20,  -15,  -10},  // beta
        {   0,    0,    0,    0,    5,   10,    0,  -20,  -47,  -45,  -40,  -30,  -20,  -15,  -10,   -5,    0},  // turn
        {   0,    0,    0,    0,    0,  -10,  -20,  -40,  -44,  -10,    0,   20,   40,   20,   10,    0,    0},  // coil
    }},
    {{  // F
        {   0,    0,    0,    0,    0,    5,   10,   15,   16,   15,   10,    5,    0,    0,    0,    0,    0},  // alpha
        { -20,  -40,  -60,  -65,  -60,  -30,  -10,   10,   26,   20,   10,    5,    0,    0,    0,    0,    0},  // beta
        {   0,   10,   20,   25,   30,   15,    0,  -15,  -18,  -15,  -10,   -5,    0,    0,    0,    0,    0},  // turn
        {   0,   10,   20,   25,   30,   15,    0,  -20,  -41,  -20,  -10,   -5,    0,    0,    0,    0,    0},  // coil
    }},
    {{  // G
        {  -5,  -10,  -15,  -20,  -30,  -40,  -50,  -60,  -86,  -60,  -50,  -40,  -30,  -20,  -15,  -10,   -5},  // alpha
        { -10,   20,   30,   40,   40,   20,    0,  -20,  -42,  -20,    0,   20,   40,   40,   30,   20,   10},  // beta
        {   0,    0,    0,    0,    0,    0,    0,   40,   57,   55,   55,   30,   10,    0,    0,    0,    0},  // turn
        {   0,    0,    0,    0,   10,   30,   40,   45,   49,   45,   40,   30,   10,    0,    0,    0,    0},  // coil
    }},
    {{  // H
        {   0,    0,    0,    0,    0,    0,  -10,  -20,   12,   30,   50,   50,   50,   40,   30,   20,   10},  // alpha
        {   0,   -5,  -10,  -15,  -20,  -25,  -30,  -35,  -25,  -20,  -10,    0,  -10,  -20,  -40,  -20,  -10},  // beta
        {   0,    0,   10,   20,   30,   20,   10,    0,   -3,    0,    0,    0,    0,    0,    0,    0,    0},  // turn
        {   0,    0,    5,   10,   10,   10,   10,   15,   16,   10,    0,    0,    0,    0,    0,    0,    0},  // coil
    }},
    {{  // I
        {  -5,  -10,  -20,  -25,  -20,  -15,  -10,    0,    6,   10,   15,   20,   25,   20,   15,   10,    5},  // alpha
        {   0,  -10,  -20,  -10,    0,   20,   40,   60,   67,   60,   40,   20,    0,  -10,  -20,  -10,    0},  // beta
        {  10,   20,   30,   20,    0,    0,  -10,  -40,  -46,  -30,  -20,  -10,    0,    0,    0,    0,    0},  // turn
        {   0,   20,   30,   20,   10,    0,  -10,  -30,  -33,  -30,  -20,  -10,    0,    0,    0,    0,    0},  // coil
    }},
    {{  // K
        {   0,    0,    0,    0,    0,    0,    5,   10,   23,   30,   50,   60,   60,   55,   50,   40,   20},  // alpha
        {   0,    0,    0,   10,   10,    0,  -10,  -20,  -33,  -40,  -50,  -40,  -30,  -20,  -15,  -10,   -5},  // beta
        {   0,   -5,  -10,  -20,  -30,  -20,    0,   10,   10,   10,    0,  -10,  -25,  -40,  -30,  -20,  -10},  // turn
        {   0,   -5,  -10,  -20,  -30,  -20,    0,    0,   -8,   -8,  -10,  -20,  -25,  -40,  -30,  -20,  -10},  // coil
    }},
    {{  // L
        {   0,    5,   10,   15,   20,   25,   28,   30,   32,   30,   28,   25,   20,   15,   10,    5,    0},  // alpha
        {   0,    0,    0,    0,    0,    5,   10,   20,   23,   20,   10,    5,    0,    0,    0,    0,    0},  // beta
        {   0,    0,    0,    0,    0,    0,  -10,  -20,  -56,  -50,  -40,  -30,  -20,  -10,    0,    0,    0},  // turn
        {   0,    0,    0,    0,    0,    0,  -10,  -20,  -20,  -30,  -40,  -30,  -20,  -10,    0,    0,    0},  // coil
    }},
    {{  // M
        {  10,   20,   25,   30,   35,   40,   45,   50,   53,   50,   45,   40,   35,   30,   25,   20,   10},  // alpha
        { -10,  -20,  -30,  -40,  -40,  -30,    0,   10,   23,   10,    0,  -30,  -40,  -40,  -30,  -20,  -10},  // beta
        {  -5,  -15,  -20,  -25,  -30,  -35,  -40,  -45,  -48,  -45,  -40,  -35,  -30,  -25,  -20,  -15,   -5},  // turn
        {   0,   -5,  -10,  -15,  -20,  -25,  -30,  -40,  -41,  -40,  -30,  -25,  -20,  -15,  -10,   -5,    0},  // coil
    }},
    {{  // N
        {   0,    0,    0,    0,  -10,  -20,  -30,  -40,  -51,  -40,  -30,  -20,  -10,    0,    0,    0,    0},  // alpha
        {  10,   30,   50,   30,   20,    0,  -15,  -30,  -41,  -30,  -15,    0,   20,   30,   50,   30,   10},  // beta
        {   0,    0,    5,   10,   20,   30,   35,   40,   42,   40,   35,   30,   20,   10,    0,    0,    0},  // turn
        {   0,    0,    0,   10,   20,   30,   35,   40,   46,   40,   35,   30,   20,   10,    0,    0,    0},  // coil
    }},
    {{  // P
        {   0,    0,    0,    0,  -10,  -20,  -30,  -60,  -77, -140, -120, -100,  -80,  -60,  -40,  -20,  -10},  // alpha
        {  10,   20,   30,   40,   30,   10,  -10,  -20,  -18,  -10,    0,   10,   20,   30,   30,   20,   10},  // beta
        {   0,    0,    0,    0,    0,    0,   10,   90,   36,  -90,   10,   70,   50,   40,   30,   20,   10},  // turn
        {   0,    0,    0,    0,    0,    0,   10,   50,   58,   55,   50,   40,   30,   20,   10,    0,    0},  // coil
    }},
    {{  // Q
        {   0,    0,    0,   -5,  -10,  -20,  -20,  -10,   10,   20,   20,   10,    5,    0,    0,    0,    0},  // alpha
        {  15,   30,   40,   50,   50,   40,   30,   20,   12,    0,  -10,   -5,    0,    0,    0,    0,    0},  // beta
        {  20,   40,   50,   60,   50,   40,   30,   20,    4,    5,   10,   15,   20,   25,   30,   20,   10},  // turn
        {  20,   40,   50,   60,   50,   40,   30,   20,   -5,    0,   10,   15,   20,   25,   30,   20,   10},  // coil
    }},
    {{  // R
        { -10,  -30,  -50,  -50,  -40,  -30,  -20,  -15,   -9,    0,    0,    0,    0,    0,    0,    0,    0},  // alpha
        {   0,    0,    0,    0,    0,    0,    0,    0,    4,    0,    0,    0,    0,    0,    0,    0,    0},  // beta
        {   0,    0,    0,   10,   20,   30,   40,   30,   21,   10,    0,    0,    0,    0,    0,    0,    0},  // turn
        {   0,    0,    0,   10,   20,   30,   20,    0,  -12,    0,    0,    0,    0,    0,    0,    0,    0},  // coil
    }},
    {{  // S
        {   0,   -5,  -10,  -15,  -20,  -25,  -30,  -35,  -39,  -35,  -30,  -25,  -20,  -15,  -10,   -5,    0},  // alpha
        {   0,   10,   20,   10,    0,   -5,  -10,  -15,  -17,  -15,  -10,   -5,    0,   10,   20,   10,    0},  // beta
        {   0,    0,    0,    0,   10,   15,   20,   25,   26,   25,   20,   15,   10,  -20,  -20,  -10,    0},  // turn
        {   0,    0,    0,    0,   10,   15,   20,   25,   50,   25,   20,   15,   10,  -20,  -20,  -10,    0},  // coil
    }},
    {{  // T
        {   0,    0,    0,   -5,  -10,  -15,  -20,  -25,  -26,  -25,  -20,  -15,  -10,   -5,    0,    0,    0},  // alpha
        {   5,   10,   15,   20,   15,   15,   10,   10,   13,   10,   10,   15,   15,   20,   15,   10,    5},  // beta
        {   0,   10,   20,   20,   20,   15,   10,    5,    3,    5,   18,   15,   20,   20,   20,   10,    0},  // turn
        {   0,   10,   20,   30,   20,   15,   10,   15,   17,   15,   10,   15,   20,   30,   20,   10,    0},  // coil
    }},
    {{  // V
        {   0,    0,    0,    0,    0,    0,    5,   10,   14,   10,    5,    0,    0,    0,    0,    0,    0},  // alpha
        {   0,    0,  -10,  -20,    0,   20,   40,   60,   68,   60,   40,   20,    0,  -20,  -10,    0,    0},  // beta
        {   0,    0,    0,    0,  -10,  -20,  -30,  -40,  -60,  -40,  -30,  -20,  -10,    0,    0,    0,    0},  // turn
        {   0,    0,    0,    0,  -10,  -20,  -25,  -30,  -35,  -30,  -25,  -20,  -10,    0,    0,    0,    0},  // coil
    }},
    {{  // W
        { -10,  -20,  -40,  -50,  -50,  -10,    0,   10,   12,   10,    0,  -10,  -50,  -50,  -40,  -20,  -10},  // alpha
        { -10,  -20,  -30,  -25,  -20,  -15,  -10,  -10,  -10,  -10,  -10,  -10,    0,    0,    0,    0,    0},  // beta
        {  20,   40,   70,   60,   50,   40,   30,  -30,   36,   80,   40,   30,   20,   10,    0,    0,    0},  // turn
        {  20,   40,   70,   60,   50,   40,   30,   20,   12,   20,   40,   30,   20,   10,    0,    0,    0},  // coil
    }},
    {{  // Y
        {  -5,  -10,  -15,  -20,  -25,  -30,  -35,  -40,  -45,  -40,  -35,  -30,  -25,  -20,  -15,  -10,   -5},  // alpha
        {   0,    5,   10,   15,   20,   25,   30,   35,   40,   35,   30,   25,   20,   15,   10,    5,    0},  // beta
        {   0,    0,    0,    5,   15,   15,   20,   25,   29,   25,   20,   15,   15,    5,    0,    0,    0},  // turn
        {   0,    0,    0,    0,    0,    0,    0,    0,   -6,    0,    0,    0,    0,    0,    0,    0,    0},  // coil
    }},
};
// Position in this string is the table's index, so its order must be that of kGarnierTables: A is
// 0, C is 1, Y is 19. B, J, O, U, X and Z are absent and count as unknown.
constexpr char kGarnierLetters[] = "ACDEFGHIKLMNPQRSTVWY";
// The code of a letter without a table: scored with alanine's.
constexpr uint8_t kUnknownGarnierCode = 20;

// Each letter's code (either case): the index of its table, or kUnknownGarnierCode.
constexpr std::array<uint8_t, 256> MakeGarnierCodes() {
  // Every byte value gets an entry, so any letter read can index the array without a range check.
  // C and c both give 1, X gives 20.
  std::array<uint8_t, 256> codes{};
  for (uint8_t& code : codes) code = kUnknownGarnierCode;
  for (uint8_t i = 0; i < 20; ++i) {
    codes[uint8_t(kGarnierLetters[i])] = i;
    codes[uint8_t(kGarnierLetters[i] - 'A' + 'a')] = i;
  }
  return codes;
}
constexpr std::array<uint8_t, 256> kGarnierCodes = MakeGarnierCodes();

// A residue's four contributions at one offset side by side (alpha, beta, turn, coil), so that
// the four sums of a window come from one vector sum over its 17 residues rather than 68 sums.
using GarnierLanes = int16_t __attribute__((vector_size(8)));
// One table turned on its side: the tables hold a row of 17 offsets per state, this holds the four
// states together for each offset.
struct GarnierColumns {
  GarnierLanes atOffset[kGarnierWindow];
};

// The columns of every code, alanine's for kUnknownGarnierCode.
const std::array<GarnierColumns, kUnknownGarnierCode + 1>& GarnierColumnsByCode() {
  // Built on the first call and shared by all later ones. For A the entry at offset index 8, the
  // centre, is the table's middle column: 65, -23, -50, -25.
  static const auto columns = [] {
    std::array<GarnierColumns, kUnknownGarnierCode + 1> made{};
    for (size_t code = 0; code <= kUnknownGarnierCode; ++code) {
      // The extra entry 20 repeats table 0, so ScoreWindows needs no test for unknown letters.
      const GarnierTable& table = kGarnierTables[code == kUnknownGarnierCode ? 0 : code];
      for (size_t j = 0; j < size_t(kGarnierWindow); ++j)
        for (size_t row = 0; row < 4; ++row) made[code].atOffset[j][row] = table[row][j];
    }
    return made;
  }();
  return columns;
}

}  // namespace

// Returns null for a letter without a table, whereas the scoring falls back on alanine's; a caller
// has to check before using the result. Upper and lower case give the same table.
const GarnierTable* GarnierTableOf(uint8_t letter) {
  const uint8_t code = kGarnierCodes[letter];
  return code == kUnknownGarnierCode ? nullptr : &kGarnierTables[code];
}

TGarnierRobsonArgs::TGarnierRobsonArgs() = default;

// The point sets are not copied, since they belong to the results of one run; Compute takes them
// again.
TGarnierRobsonArgs::TGarnierRobsonArgs(const TGarnierRobsonArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fReserved(other.fReserved), fPen(other.fPen) {}

// Writes one byte after the inherited part; ReadFrom takes it from the same place, so neither can
// drop it alone.
void TGarnierRobsonArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteByte(fReserved ? 1 : 0);
}

void TGarnierRobsonArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fReserved = stream.ReadByte() != 0;
}

int16_t TGarnierRobsonArgs::InitFromRegistryEntry(const AnalysisRegistryEntry* entry) {
  const int16_t reference = TAnalysisArgs::InitFromRegistryEntry(entry);
  // Set after the inherited initialisation, whose return value is passed on unchanged.
  fReserved = false;
  return reference;
}

// Makes the four sum curves, the state strip and the squiggle, in the order TakePointSets and
// Finish count on. The x axes run over the residue numbers of the input, or from 1 to 1 without
// one.
void TGarnierRobsonArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  TAnalysis* run = GetRunAnalysis();
  Require(results != nullptr && run != nullptr);
  TSequenceStream* input = GetInputStream(1);
  int32_t first = 1, last = 1;
  if (input != nullptr) input->GetFirstLastResidueNumbers(first, last);
  TBlockStreamDocument* owner = GetOutputDocument();
  const auto graph = [&](const Str255& title, int32_t sets, float yMin, float yMax) {
    auto result = std::make_unique<TGraphResults>(owner, kGarnierRobsonViewKind, title, sets, float(first), float(last),
                                                  yMin, yMax, kResidueAxisTitle, 1);
    HideAxesAndTitle(*result, !title.empty());
    return result;
  };
  // The first graph has a second set for the marks of unknown letters. The strip runs from 0 to 4,
  // one band more than Chou-Fasman's, because coil is entered as a state here.
  std::unique_ptr<TGraphResults> made[5] = {
      graph(run->GetTitle(), 2, -kGarnierInitialRange, kGarnierInitialRange),
      graph(Str255(), 1, -kGarnierInitialRange, kGarnierInitialRange),
      graph(Str255(), 1, -kGarnierInitialRange, kGarnierInitialRange),
      graph(Str255(), 1, -kGarnierInitialRange, kGarnierInitialRange),
      graph(Str255(), 1, 0, 4),
  };
  const char* names[4] = {"Alpha", "Beta", "Turn", "Coil"};
  for (int i = 0; i < 4; ++i) NameCurve(*made[i], names[i], 0);
  LabelStates(*made[4], {"C", "T", "B", "A"});
  ShowResidueAxis(*made[4]);
  std::unique_ptr<TTripletResults> squiggle = NewSquiggle(owner, first, last);
  // All five get the step of 1, the state strip too: ScoreWindows writes a state for every window,
  // so there are no gaps.
  for (auto& result : made) {
    if (auto* points = RequireCast<TGraphPoints>(result->GetDataSet(1))) points->SetXStep(1.0f);
    results->Append(result.release());
  }
  // Appended last because FitSquiggle takes the last result as the squiggle.
  results->Append(squiggle.release());
}

void TGarnierRobsonArgs::TakePointSets() {
  TCloneableList* results = GetRunResults();
  Require(results != nullptr && results->GetCount() >= 6);
  // Result 1 is fetched twice, set 2 for the marks and set 1 as the alpha sums.
  fMarkPoints = FirstPoints(*results, 1, 2);
  for (int i = 0; i < 4; ++i) fSumPoints[size_t(i)] = FirstPoints(*results, i + 1);
  fStatePoints = FirstPoints(*results, 5);
  fSquigglePoints = FirstPoints(*results, 6);
}

// Scores count windows, the first centred on residue number x. The caller must supply count + 16
// codes, as window w spans codes[w] to codes[w + 16], and count may not exceed kGarnierPiece,
// which sizes the buffers. Calls have to follow the sequence, because the pen goes on from the
// previous window.
void TGarnierRobsonArgs::ScoreWindows(const uint8_t* codes, int32_t count, double x) {
  const auto& columns = GarnierColumnsByCode();
  // Each residue's columns, so that a window's sum reads one vector per residue.
  const GarnierLanes* at[kGarnierWindow - 1 + kGarnierPiece];
  // A piece of 512 windows touches 16 + 512 = 528 residues, exactly the size of the array.
  for (int32_t k = 0; k < count + kGarnierWindow - 1; ++k) at[k] = columns[codes[k]].atOffset;
  // The six parts lie kGarnierPiece points apart even when count is smaller, so the size never
  // changes and the buffer is allocated only once.
  fPiecePoints.resize(6 * size_t(kGarnierPiece));
  GraphPoint* const sums = fPiecePoints.data();  // four sets of kGarnierPiece, then states, squiggle
  GraphPoint* const states = sums + 4 * kGarnierPiece;
  GraphPoint* const squiggle = states + kGarnierPiece;
  for (int32_t w = 0; w < count; ++w, x += 1) {
    // Adds, for each residue of the window, the column of its own offset, all four states at a
    // time. No table value exceeds 140 in size, so a sum stays within 17 * 140 = 2380 and 16-bit
    // lanes cannot overflow.
    GarnierLanes lanes = at[w][0];
#pragma GCC unroll 16
    for (int j = 1; j < kGarnierWindow; ++j) lanes += at[w + j][j];
    // Sums of 40, 55, 55 and 10 pick row 1, beta. The largest sum wins even when all four are
    // negative; there is no threshold.
    size_t best = 0;
    for (size_t row = 0; row < 4; ++row) {
      sums[row * kGarnierPiece + size_t(w)] = GraphPoint{x, double(lanes[row]), 0};
      if (lanes[row] > lanes[best]) best = row;  // strict: ties keep the earlier state
    }
    // The row number is used directly as the state, so the values of Conformation must keep the
    // row order alpha, beta, turn, coil.
    const auto state = Conformation(best);
    states[w] = GraphPoint{x, CSquigglePen::StateBitsOf(state), 0};
    squiggle[w] = fPen.Step(state);
  }
  // Only the first count points of each part are valid and written; the rest may be left over from
  // an earlier piece.
  for (size_t row = 0; row < 4; ++row) fSumPoints[row]->AddPoints(sums + row * kGarnierPiece, count);
  fStatePoints->AddPoints(states, count);
  fSquigglePoints->AddPoints(squiggle, count);
}

// Scores the first 17 residues as one window, then goes on in pieces, each residue completing one
// more window. With 1000 residues that is 1 window, then pieces of 512 and 471, 984 in all, or
// 1000 - 16.
void TGarnierRobsonArgs::Compute() {
  fPen.Reset();
  TakePointSets();
  TSequenceStream* input = GetInputStream(1);
  const int32_t n = input != nullptr ? input->GetLength() : 0;
  // The first window needs 17 residues: a shorter input has no window, and its sets stay empty.
  if (n < kGarnierWindow) return;
  input->SetPosition(0);
  int32_t first = 1, last = 1;
  input->GetFirstLastResidueNumbers(first, last);
  // codes[0 .. 15] hold the codes of the 16 residues before a piece, the piece's follow them.
  constexpr int32_t kKept = kGarnierWindow - 1;
  uint8_t letters[kGarnierPiece];
  uint8_t codes[kKept + kGarnierPiece];
  input->Read(letters, kGarnierWindow);
  for (int32_t k = 0; k < kGarnierWindow; ++k) codes[k] = kGarnierCodes[letters[k]];
  // With residues numbered from 1 the first window is centred on 9, and the first piece, at i =
  // 17, carries on with 10.
  ScoreWindows(codes, 1, double(first) + kGarnierHalfWindow);
  // Drops the oldest code and keeps the other 16 as the run-up to the next window. Source and
  // target overlap, which memcpy would not allow.
  std::memmove(codes, codes + 1, kKept);
  TAnalysis* run = GetRunAnalysis();
  std::vector<GraphPoint> marks(kGarnierPiece);
  for (int32_t i = kGarnierWindow; i < n;) {
    const int32_t count = std::min(kGarnierPiece, n - i);
    input->Read(letters, count);
    // Residue i completes the window centred on residue i - 8.
    const double x = double(first) + i - kGarnierHalfWindow;
    int32_t marked = 0;
    // The codes go in behind the 16 kept ones, so that a window can reach back across the border
    // between two pieces.
    for (int32_t k = 0; k < count; ++k) {
      codes[kKept + k] = kGarnierCodes[letters[k]];
      if (codes[kKept + k] == kUnknownGarnierCode) marks[marked++] = GraphPoint{x + k, 0, 0};
    }
    if (marked > 0) fMarkPoints->AddPoints(marks.data(), marked);
    ScoreWindows(codes, count, x);
    // Keeps the last 16 codes whatever the piece's size: after a final piece of 3 they are 13 old
    // ones and the 3 new.
    std::memmove(codes, codes + count, kKept);
    i += count;
    if (run != nullptr) {
      run->YieldAndCheckCancel();
      // Uses i after it has moved on: with 1000 residues the first piece ends at i = 529, leaving
      // 471, and 100 - 471 * 100 / 1000 reports 53 percent.
      run->ReportProgress(int16_t(100 - int64_t(n - i) * 100 / n), true);
    }
    // Comes after ScoreWindows has written the piece, so whoever is notified finds the new points
    // in place.
    for (TGraphPoints* points : fSumPoints) PostDelayedNotify(kPointsAdded, points, nullptr);
    PostDelayedNotify(kPointsAdded, fStatePoints, nullptr);
  }
}

// Gives the four sum curves one common y range, so that their heights can be compared: curves
// spanning -120 to 80 and -60 to 200 would all get -120 to 200.
bool TGarnierRobsonArgs::Finish(TCloneableList* results) {
  Require(results != nullptr && results->GetCount() >= 6);
  // The start values are the wrong way round on purpose: they stay so unless a curve with points
  // is met, and that is what the test below relies on.
  float lowest = 50000, highest = -50000;
  for (int32_t n = 1; n <= 4; ++n) {
    TGraphPoints* points = FirstPoints(*results, n);
    if (points->GetCount() == 0) continue;
    lowest = std::min(lowest, float(points->GetMinY()));
    highest = std::max(highest, float(points->GetMaxY()));
  }
  // Without a window (fewer than 17 residues) the graphs keep the range they were made with.
  if (lowest <= highest)
    for (int32_t n = 1; n <= 4; ++n) RequireCast<TGraphResults>(results->At(n))->SetAxisRange(true, lowest, highest, true);
  // Unlike Chou-Fasman's, this squiggle gets a margin of 2 on both sides along x.
  FitSquiggle(*results, 2.0f, true);
  return true;
}

// ---- Registration ---------------------------------------------------------------------------------

void RegisterSecondaryStructureClasses() {
  // Two of the four arguments classes are registered with a class ID as well as a name,
  // TChouFassManArgs and TRobsonArgs by name alone. The name strings must stay as spelled, since
  // they are what the classes are registered under.
  RegisterClass<TChouFasmanArgs>("TChouFasmanArgs", kChouFasmanArgsClassID);
  RegisterClass<TChouFassManArgs>("TChouFassManArgs");
  RegisterClass<TGarnierRobsonArgs>("TGarnierRobsonArgs", kGarnierRobsonArgsClassID);
  RegisterClass<TRobsonArgs>("TRobsonArgs");
  // Registers the view classes too, so one call of this function covers both.
  RegisterSecondaryStructureViewClasses();
}
