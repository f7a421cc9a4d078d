// Physical characteristics and the pH titration of one protein.
//
// Physical characteristics: a table of seven rows (extinction coefficient at 280 nm, length,
// molecular weight, isoelectric point, net charge at pH 7, and the two conversions between mass
// and absorbance). The pH titration: three curves from pH 1.00 to 12.96 in steps of 0.04 (net
// charge, the positive and the negative charges), with the isoelectric point marked on the x axis
// and reported by the figure's Info window.
//
// Charge model: the N-terminal amino group and the side chains of K, R and H carry
// 1 / (10^(pH - pK) + 1) positive charges, the C-terminal carboxyl and the side chains of D, E,
// C and Y x / (x + 1) negative charges with x = 10^(pH - pK); the pK values are those of the
// residue property table. A terminal residue that is no amino acid (stop mark, X, other letter)
// has no terminal group. The isoelectric point is found by 17 bisection steps between pH 1 and 13.
//
// An empty sequence has no terminal groups and no residues: its weight is 0, its charge and its
// isoelectric point are not available (NaN, shown as "Not Available"), its curves are flat at 0.
//
// Stored form of the titration results (big-endian): the graph results, then the isoelectric
// point as a float (from document version 5 on; older documents read 0).
#pragma once

#include <cstdint>

#include "analysis/AnalysisArgs.h"
#include "analysis/GraphLegend.h"
#include "analysis/GraphResults.h"
#include "analysis/GraphResultsView.h"
#include "analysis/TableResults.h"
#include "ui/AnalysisView.h"

class TAbstractSequenceStream;

enum : ClassID_AC {
  kPhysicalCharacterArgsClassID = 0x20029,
  kPHPIArgsClassID = 0x2002A,
  kPHPIResultsClassID = 0x6000D,
  kPhysCharResultsClassID = 0x60014,
};

constexpr int32_t kResidueCounters = 23;
constexpr int16_t kPhysCharViewKind = 31;
constexpr int16_t kTitrationViewKind = 25;
// The names of the three titration curves (items 1-3).
constexpr ResID kTitrationCurveNames = 22501;
// The Info window of a titration figure: the analysis figure's fields and 'PiVl'.
constexpr ResID kTitrationInfoWindow = 21600;
// Items of the axis titles list (23800) of the titration graph.
constexpr int16_t kTitrationXTitle = 12;
constexpr int16_t kTitrationYTitle = 13;
// The titration's pH values: q / 100 for q = 100, 104, ..., 1296.
constexpr int32_t kTitrationPoints = 300;

// The residue property table, by amino-acid index 0-21 (A R N D C Q E G H I L K M F P S T W Y V,
// stop mark, X).
struct ResidueProperties {
  float sideChainPK[22];
  float carboxylPK[22];
  float aminoPK[22];
  float mass[22];
  float extinction[22];
};
const ResidueProperties& GetResidueProperties();

// The net charge at pH of a protein with the residue counts (23, by amino-acid index) and the
// indexes of its first and last residues (an index above 19 gives no terminal group).
[[nodiscard]] float NetCharge(const int32_t* counts, int32_t first, int32_t last, float pH);
// The positive and the negative charges at pH (the negative as a positive number).
void PartialCharges(const int32_t* counts, int32_t first, int32_t last, float pH, float& positive, float& negative);
// The charge at pH 7 and the isoelectric point of the protein read by the stream (its position
// is kept); both NaN for an empty stream.
void IsoelectricPoint(TAbstractSequenceStream& stream, const int32_t* counts, float& chargeAt7, float& pI);
// Molecular weight in daltons of n letters with the counts: the free amino-acid masses (X 136.9)
// less one water per peptide bond; 0 for no letter.
[[nodiscard]] float MolecularWeight(const int32_t* counts, int32_t n);
// The molar extinction coefficient at 280 nm: 55 per C, 5559 per W, 1197 per Y.
[[nodiscard]] float ExtinctionCoefficient(const int32_t* counts);

// ---- Physical characteristics ------------------------------------------------------------------

class TPhysicalCharacterArgs : public TAnalysisArgs {
 public:
  TPhysicalCharacterArgs() = default;
  QL_ARGS_VARIANT_COPYING(TPhysicalCharacterArgs, TAnalysisArgs, kPhysicalCharacterArgsClassID)
  // One table of 7 rows and 1 column (view kind 31).
  void CreateResults() override;
  void Compute() override;
  // Rows 3, 1, 6 and 7: weight, extinction and the two conversions.
  void FillTable(const int32_t* counts, TTextTableResults& table, int32_t n);
};

class TPhysCharResults : public TTextTableResults {
 public:
  TPhysCharResults() = default;  // for reading
  TPhysCharResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title)
      : TTextTableResults(owner, viewKind, title, 7, 1) {}
  TPhysCharResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kPhysCharResultsClassID; }
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override;

 protected:
  TPhysCharResults(const TPhysCharResults& other, TBlockStreamDocument* newOwner) : TTextTableResults(other, newOwner) {}
};

// ---- pH titration ------------------------------------------------------------------------------

class TPHPIResults : public TGraphResults {
 public:
  TPHPIResults() = default;  // for reading
  // Three point sets, x 1 to 13 ("pH", ticks every 1 with 2 subdivisions), y -20 to 20 ("Charge").
  TPHPIResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title);
  TPHPIResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kPHPIResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // The isoelectric point; also the x axis's reference value, where the figure marks it. Not a
  // number when not available (the mark then stays at 0, outside the axis).
  void SetIsoelectricPoint(float pI);
  float GetIsoelectricPoint() const { return fIsoelectricPoint; }

 protected:
  TPHPIResults(const TPHPIResults& other, TBlockStreamDocument* newOwner)
      : TGraphResults(other, newOwner), fIsoelectricPoint(other.fIsoelectricPoint) {}

 private:
  float fIsoelectricPoint = 0;
};

class TPHPIArgs : public TAnalysisArgs {
 public:
  TPHPIArgs() = default;
  QL_ARGS_VARIANT_COPYING(TPHPIArgs, TAnalysisArgs, kPHPIArgsClassID)
  void CreateResults() override;
  void Compute() override;
  // Scales the y axis to the curves: from the negative minimum rounded down to the positive
  // maximum rounded up, widened by 1 each way when they meet.
  bool Finish(TCloneableList* results) override;
  // Fills the three curves of the result.
  void TitrationCurve(const int32_t* counts, TPHPIResults& result, int32_t first, int32_t last);
};

// The text of the isoelectric point of an info object's figure: two decimals, or "Not Available"
// when the figure's analysis has no result or the point could not be found.
Str255 FormatIsoelectricPoint(TGeneralInfo* info);

// The titration figure: its plots offer no range selection, and its Info window shows the
// isoelectric point.
class TPHPIResultsView : public TGraphResultsView {
 public:
  TPHPIResultsView() = default;
  TPHPIResultsView(const TPHPIResultsView& other, TEventHandler* handler) : TGraphResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TPHPIResultsView(*this, handler); }
  void MakeInfo() override;
  void DidCreateFromResource() override;
};

// The legend: one entry per point set of the result, named by string list 22501.
class TPHPILegend : public TGraphLegend {
 public:
  TPHPILegend() = default;
  TPHPILegend(const TPHPILegend& other, TEventHandler* handler) : TGraphLegend(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TPHPILegend(*this, handler); }
  int32_t GetEntryCount() override;
  bool TakesResults(TAnalysisResults* item) override { return IsGraphResultsOrNone(item); }
  ResID GetStringListID() override { return kTitrationCurveNames; }
};

class TPHPIInfo : public TAnalysisInfo {
 public:
  explicit TPHPIInfo(TChildView* figure = nullptr) : TAnalysisInfo(figure, Str255()) {}
  TGeneralInfo* Clone() const override { return new TPHPIInfo(*this); }
  TInfoView* MakeInfoView() override;
};

class TPHPIInfoView : public TAnalysisInfoView {
 public:
  void ShowAll(bool redraw) override;
};

// Older class names, kept so that older documents load.
class TPhysCharArgs : public TPhysicalCharacterArgs {};

void RegisterPhysCharClasses();
