// Secondary-structure prediction of one protein: Chou-Fasman and Garnier-Robson (GOR).
//
// Chou-Fasman: every residue scores helix (alpha), sheet (beta) and turn conformational
// parameters (x 100, one of two published sets for alpha and beta); the three are averaged over
// windows of four residues and the bend probability of each tetrapeptide is the product of the
// four position frequencies. Window k (residues k to k + 3) is alpha when its alpha average is the
// largest and above 100, beta likewise, turn when the turn average wins (or ties) and is above 100
// and the bend probability exceeds 7.5e-5, and coil otherwise. Comparisons are strict: a value of
// exactly 100 (or 7.5e-5) never passes. Points of window k: averages at x = k + 1, the bend
// probability at x = k + 3.
//
// Garnier-Robson: every window of 17 residues sums, for each state, the built-in contribution of
// every residue at its offset (-8 .. +8) from the centre; the centre takes the state of the
// largest sum, ties going alpha, beta, turn, coil in that order. N residues give N - 16 windows
// centred on first + 8 ... first + N - 9; fewer than 17 residues give no window at all. Letters
// without a table (B, J, O, U, X, Z, '*', anything else) are scored as A; after the first 17
// residues such a letter is also marked (set 2 of result 1) at the centre of the window it
// completes. Lower-case letters are scored as their capitals.
//
// Both draw the predicted chain as a "squiggle": a pen starting at (0, 0) moves one unit along x
// per alpha, beta or coil window and four units up at every turn, reversing its x direction; each
// point's tag (a float bit pattern) is the state: 1.0 alpha, 2.0 beta, 3.0 turn, 4.0 coil. The
// state strips hold bit codes: 1 alpha, 2 beta, 4 turn (and 8 coil for Garnier-Robson).
//
// Results (in order): Chou-Fasman alpha, beta, bend probability, states, turn (residue graphs of
// view kind 30) and the squiggle (kind 35); Garnier-Robson alpha, beta, turn, coil sums, states
// (graphs of kind 26, y from -325 to 325 until Finish sets the common range) and the squiggle.
//
// Stored forms, after the parameters' record: one byte each, Chou-Fasman the parameter-set flag
// (non-zero: the first set), Garnier-Robson a reserved flag.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/AnalysisArgs.h"
#include "analysis/DataSets.h"

class TAverageFilter;
class TChouFilter;
class TGraphPoints;
class TGraphResults;
class TPeptideScorer;

enum : ClassID_AC {
  kGarnierRobsonArgsClassID = 0x2000D,
  kChouFasmanArgsClassID = 0x2001D,
};

constexpr int16_t kGarnierRobsonViewKind = 26;
constexpr int16_t kChouFasmanViewKind = 30;
// The parameter-set radios of the Chou-Fasman panel.
constexpr IDType kScorerSetCluster = 'radC';
constexpr IDType kFirstScorerSetRadio = 'OTab';
constexpr IDType kSecondScorerSetRadio = 'NTab';

// Squiggle pen codes and state-strip bit codes.
enum class Conformation : uint8_t { kAlpha, kBeta, kTurn, kCoil };
constexpr float kBendThreshold = 7.5e-5f;  // the bend graph's reference line
constexpr double kBendThresholdExact = 7.5e-5;  // what a bend probability must exceed
constexpr int kGarnierWindow = 17;
constexpr int kGarnierHalfWindow = 8;

// The pen drawing the predicted chain.
class CSquigglePen {
 public:
  void Reset();
  // Moves for one window of the state and answers the point to append.
  GraphPoint Step(Conformation state);
  static float CodeOf(Conformation state) { return float(int(state) + 1); }
  static float StateBitsOf(Conformation state) { return float(1 << int(state)); }

 private:
  // Doubles: a float increased by 1 stops growing at 2^24.
  double fX = 0;
  double fY = 0;
  bool fForward = true;
};

// The Chou-Fasman decision for one window of averages and bend probability.
[[nodiscard]] Conformation ChouFasmanState(float alpha, float beta, float turn, double bend);

class TChouFasmanArgs : public TAnalysisArgs {
 public:
  TChouFasmanArgs();
  TChouFasmanArgs(const TChouFasmanArgs& other, TEventHandler* handler);
  ~TChouFasmanArgs() override;
  QL_ARGS_COPYING(TChouFasmanArgs, kChouFasmanArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;

  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;
  bool Finish(TCloneableList* results) override;

  // The scorers and the four filters over the point sets of the results.
  virtual void MakeScorers();

  // True: the first parameter set (A1/B1); false: the second (A2/B2).
  bool fFirstScorerSet = false;

 private:
  void TakePointSets();
  void FeedResidue(uint8_t letter, int32_t& yieldCountdown, int32_t& progressCountdown, int32_t remaining);
  void Decide(int32_t windows);

  TGraphPoints* fAlphaPoints = nullptr;
  TGraphPoints* fBetaPoints = nullptr;
  TGraphPoints* fTurnPoints = nullptr;
  TGraphPoints* fBendPoints = nullptr;
  TGraphPoints* fStatePoints = nullptr;
  TGraphPoints* fSquigglePoints = nullptr;
  CSquigglePen fPen;
  std::unique_ptr<TPeptideScorer> fAlphaScorer, fBetaScorer, fTurnScorer;
  std::unique_ptr<TAverageFilter> fAlphaFilter, fBetaFilter, fTurnFilter;
  std::unique_ptr<TChouFilter> fBendFilter;
  int32_t fInputLength = 0;
};

// The name of documents written before the class was renamed; nothing of its own.
class TChouFassManArgs : public TChouFasmanArgs {
 public:
  TChouFassManArgs() = default;
};

// One residue's Garnier-Robson contributions: alpha, beta, turn, coil rows, offsets -8 .. +8.
using GarnierTable = std::array<std::array<int16_t, kGarnierWindow>, 4>;
// The table of a residue letter (either case), or null for a letter without one.
const GarnierTable* GarnierTableOf(uint8_t letter);

class TGarnierRobsonArgs : public TAnalysisArgs {
 public:
  TGarnierRobsonArgs();
  TGarnierRobsonArgs(const TGarnierRobsonArgs& other, TEventHandler* handler);
  QL_ARGS_COPYING(TGarnierRobsonArgs, kGarnierRobsonArgsClassID)
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  int16_t InitFromRegistryEntry(const AnalysisRegistryEntry* entry) override;

  void CreateResults() override;
  void Compute() override;
  bool Finish(TCloneableList* results) override;

  bool fReserved = false;

 private:
  void TakePointSets();
  // Scores the windows whose residues' codes are codes[0 .. count + 15] and appends their points,
  // the first window centred on x.
  void ScoreWindows(const uint8_t* codes, int32_t count, double x);

  CSquigglePen fPen;
  // A piece's points of the four sums, the states and the squiggle, made before they are appended.
  std::vector<GraphPoint> fPiecePoints;
  TGraphPoints* fMarkPoints = nullptr;
  std::array<TGraphPoints*, 4> fSumPoints{};
  TGraphPoints* fStatePoints = nullptr;
  TGraphPoints* fSquigglePoints = nullptr;
};

class TRobsonArgs : public TGarnierRobsonArgs {
 public:
  TRobsonArgs() = default;
};

// Registers the parameters, their older names and the results views of both predictions.
void RegisterSecondaryStructureClasses();
