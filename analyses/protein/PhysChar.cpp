/*
 * Counts a protein's residues, turns the counts and the two end residues into charge, weight,
 * absorbance and isoelectric point, and stores them as a text table or as three titration curves.
 * Both analyses follow the same path: CreateResults appends the results object, and Compute later
 * takes it back as item 1, so it must run second. The charge model rests on one property table
 * indexed by amino acid. NetCharge drives the bisection for the isoelectric point, while
 * PartialCharges feeds the curves. For the titration, Finish then fits the y axis to the curves,
 * so it needs them filled.
 */
#include "analyses/protein/PhysChar.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "analyses/dna/Composition.h"
#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/ResultCellDrawers.h"
#include "analysis/SequenceInputStream.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/ResidueTables.h"
#include "ui/NumericFormat.h"

namespace {

// The columns follow the amino-acid index, and the enum below depends on that order. A side-chain
// pK of 0 means the residue has no charged group; it is not a pK to compute with. Each array has
// 22 entries while the counters number 23, so the last counter has no properties.
constexpr ResidueProperties kProperties = {
    // side-chain pK
    {0, 12.48f, 0, 3.86f, 8.33f, 0, 4.25f, 0, 6.00f, 0, 0, 10.53f, 0, 0, 0, 0, 0, 0, 10.07f, 0, 0, 0},
    // C-terminal (carboxyl) pK
    {2.35f, 2.17f, 2.02f, 2.09f, 1.71f, 2.17f, 2.19f, 2.34f, 1.82f, 2.36f, 2.36f,
     2.18f, 2.28f, 1.83f, 1.99f, 2.21f, 2.63f, 2.38f, 2.20f, 2.32f, 0, 0},
    // N-terminal (amino) pK
    {9.69f, 9.04f, 8.80f, 9.82f, 10.78f, 9.13f, 9.67f, 9.60f, 9.17f, 9.68f, 9.60f,
     8.95f, 9.21f, 9.13f, 10.60f, 9.15f, 10.43f, 9.39f, 9.11f, 9.62f, 0, 0},
    // mass (daltons)
    {89.09f, 174.20f, 132.12f, 133.10f, 121.15f, 146.15f, 147.13f, 75.07f, 155.16f, 131.17f, 131.17f,
     146.19f, 149.21f, 165.19f, 115.13f, 105.09f, 119.12f, 204.24f, 181.19f, 117.15f, 0, 136.9f},
    // molar extinction at 280 nm
    {0, 0, 0, 0, 55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5559, 1197, 0, 0, 0},
};

// Residue indexes of the charged residues.
enum : int32_t { kR = 1, kD = 3, kC = 4, kE = 6, kH = 8, kK = 11, kY = 18, kX = 21, kLastAmino = 19 };

// 10^(pH - pK), computed in double precision and kept as a float.
float Power(float pH, float pK) { return float(std::pow(10.0, double(pH) - double(pK))); }
// The protonated share of `n` groups of pK (positive groups).
float Protonated(float n, float pH, float pK) { return n / (Power(pH, pK) + 1.0f); }
// The deprotonated share of `n` groups of pK (negative groups, as a positive number).
float Deprotonated(float n, float pH, float pK) {
  // At pH = pK, x is 1 and half of the groups are charged. One pH unit higher x is 10, giving
  // 10/11 or about 0.91 per group.
  const float x = Power(pH, pK);
  return n * x / (x + 1.0f);
}
float AminoTerminus(int32_t first, float pH) {
  // The range test comes before the table access: it keeps out the -1 of an empty stream, and
  // gives the stop mark and X (20 and 21) no terminal group.
  return first >= 0 && first <= kLastAmino ? Protonated(1.0f, pH, kProperties.aminoPK[first]) : 0.0f;
}
float CarboxylTerminus(int32_t last, float pH) {
  return last >= 0 && last <= kLastAmino ? Deprotonated(1.0f, pH, kProperties.carboxylPK[last]) : 0.0f;
}
float SideChainPK(int32_t r) { return kProperties.sideChainPK[r]; }

// Documents older than this stored no isoelectric point with the titration.
constexpr int32_t kFirstVersionWithIsoelectricPoint = 5;

constexpr NumericFormat Decimals(int16_t n) { return NumericFormat{kFixedNumbers, 0, n}; }

Str255 Number(double value, int16_t decimals) {
  Str255 text;
  FormatNumberToString(Decimals(decimals), value, text);
  return text;
}

Str255 NotAvailable() { return Str255("Not Available"); }

// The indexes of the first and last residues of the stream (-1 for an empty one); the position
// is left where it was.
void TerminalResidues(TAbstractSequenceStream& stream, int32_t& first, int32_t& last) {
  // Set before the length test, so that an empty stream still gives the caller defined values.
  first = last = -1;
  const int32_t length = stream.GetLength();
  if (length <= 0) return;
  // Reading moves the position, so it is saved here and restored below; callers may be in the
  // middle of their own pass. With a single residue both reads return the same letter, which then
  // carries both terminal groups.
  const int32_t saved = stream.GetPosition();
  stream.SetPosition(0);
  first = AminoAcidLetterToIndex(stream.ReadResidue());
  stream.SetPosition(length - 1);
  last = AminoAcidLetterToIndex(stream.ReadResidue());
  stream.SetPosition(saved);
}

// The table's drawer measures every row of its title column, so that no title is cut short.
class TPhysCharCellDrawer final : public TTextResultCellDrawer {
 public:
  using TTextResultCellDrawer::TTextResultCellDrawer;
  int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) override {
    const int16_t width = TTextResultCellDrawer::MeasureCell(cell, style, last);
    // Cleared after the inherited call, which receives the same flag and could set it; clearing it
    // earlier could be undone.
    last = false;
    return width;
  }
};

}  // namespace

const ResidueProperties& GetResidueProperties() { return kProperties; }

// Positive terms are added and negative ones subtracted in one running sum. The same nine terms
// appear in PartialCharges, so a change to the charge model must be made in both, or the marked
// isoelectric point will no longer lie where the net curve crosses zero.
float NetCharge(const int32_t* counts, int32_t first, int32_t last, float pH) {
  float t = AminoTerminus(first, pH);
  t = t - CarboxylTerminus(last, pH);
  t += Protonated(float(counts[kK]), pH, SideChainPK(kK));
  t += Protonated(float(counts[kR]), pH, SideChainPK(kR));
  t += Protonated(float(counts[kH]), pH, SideChainPK(kH));
  t -= Deprotonated(float(counts[kD]), pH, SideChainPK(kD));
  t -= Deprotonated(float(counts[kE]), pH, SideChainPK(kE));
  t -= Deprotonated(float(counts[kC]), pH, SideChainPK(kC));
  t -= Deprotonated(float(counts[kY]), pH, SideChainPK(kY));
  return t;
}

// Keeps the two signs apart so that each can be drawn as its own curve; positive minus negative is
// the net charge, up to float rounding.
void PartialCharges(const int32_t* counts, int32_t first, int32_t last, float pH, float& positive, float& negative) {
  float p = AminoTerminus(first, pH);
  p += Protonated(float(counts[kH]), pH, SideChainPK(kH));
  p += Protonated(float(counts[kK]), pH, SideChainPK(kK));
  p += Protonated(float(counts[kR]), pH, SideChainPK(kR));
  float m = CarboxylTerminus(last, pH);
  m += Deprotonated(float(counts[kY]), pH, SideChainPK(kY));
  m += Deprotonated(float(counts[kC]), pH, SideChainPK(kC));
  m += Deprotonated(float(counts[kE]), pH, SideChainPK(kE));
  m += Deprotonated(float(counts[kD]), pH, SideChainPK(kD));
  positive = p;
  negative = m;
}

void IsoelectricPoint(TAbstractSequenceStream& stream, const int32_t* counts, float& chargeAt7, float& pI) {
  int32_t first = -1, last = -1;
  TerminalResidues(stream, first, last);
  // TerminalResidues leaves -1 here for an empty stream.
  if (first < 0) {
    // Nothing to charge: neither a charge nor a point where it vanishes.
    chargeAt7 = pI = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  // pH 7 is the middle of 1 to 13, so the first bisection step also yields the charge at pH 7.
  float pH = 7.0f, lower = 1.0f, upper = 13.0f;
  chargeAt7 = 0;
  for (int32_t step = 0; step < 17; ++step) {
    const float z = NetCharge(counts, first, last, pH);
    if (step == 0) chargeAt7 = z;
    // The net charge falls as pH rises, so a positive charge puts the zero point higher. For
    // example, a positive charge at 7 moves the search to 10, and a negative one there moves it
    // back to 8.5.
    if (z > 0) {
      lower = pH;
      pH = pH + (upper - pH) * 0.5f;
    } else if (z < 0) {
      upper = pH;
      pH = pH - (pH - lower) * 0.5f;
    } else {
      // A charge of exactly 0 ends the search. A protein without any charged group stops here at
      // the first step, with 7 as its point.
      break;
    }
  }
  // The moves halve from 3 down to about 0.00005 at the seventeenth, well below the two decimals
  // shown. If the charge keeps one sign over the whole range, the result closes in on 1 or 13.
  pI = pH;
}

float MolecularWeight(const int32_t* counts, int32_t n) {
  if (n <= 0) return 0;
  float w = 0;
  for (int32_t r = 0; r <= kLastAmino; ++r) w += float(counts[r]) * kProperties.mass[r];
  // X is added separately because the loop stops at the last amino acid.
  w += float(counts[kX]) * kProperties.mass[kX];
  // Joining n residues releases n - 1 waters. Two glycines give 150.14 - 18.01 = 132.13.
  return float(double(w) + double(n - 1) * -18.01);
}

float ExtinctionCoefficient(const int32_t* counts) {
  float e = 0;
  // Only C, W and Y have nonzero entries: one W and two Y give 5559 + 2394 = 7953.
  for (int32_t r = 0; r <= kLastAmino; ++r) e += float(counts[r]) * kProperties.extinction[r];
  return e;
}

// ---- Physical characteristics ------------------------------------------------------------------

void TPhysicalCharacterArgs::CreateResults() {
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr && GetRunResults() != nullptr);
  GetRunResults()->Append(new TPhysCharResults(GetOutputDocument(), kPhysCharViewKind, run->GetTitle()));
}

void TPhysicalCharacterArgs::Compute() {
  TCloneableList* results = GetRunResults();
  Require(results != nullptr);
  // List items count from 1; this is the table CreateResults appended.
  TTextTableResults* table = RequireCast<TTextTableResults>(results->At(1));
  TSequenceStream* input = GetInputStream(1);
  if (table == nullptr || input == nullptr) return;
  TAnalysis* run = GetRunAnalysis();
  input->SetPosition(0);
  int32_t counts[kResidueCounters] = {};
  // Cells are addressed by column, then row. Column 0 holds the titles and row 0 the heading, so
  // the seven results occupy rows 1 to 7, whatever order they are filled in.
  table->SetCellText(1, 0, "value");
  const int32_t n = input->GetLength();
  table->SetCellText(0, 2, "length");
  table->SetCellText(1, 2, Number(n, 0) + " amino acids");
  CountResidues(*input, n, 100, counts, run);
  if (run != nullptr) run->YieldAndCheckCancel();
  float charge = 0, pI = 0;
  IsoelectricPoint(*input, counts, charge, pI);
  table->SetCellText(0, 5, "net charge at pH = 7");
  // NaN is tested first, since it would fail the comparison with 0 and be formatted as a number.
  // The plus sign is added by hand; a minus comes with the number.
  table->SetCellText(1, 5, std::isnan(charge) ? NotAvailable() : (charge > 0 ? "+" : "") + Number(charge, 2));
  table->SetCellText(0, 4, "isoelectric point");
  table->SetCellText(1, 4, std::isnan(pI) ? NotAvailable() : Number(pI, 2));
  if (run != nullptr) run->YieldAndCheckCancel();
  FillTable(counts, *table, n);
}

void TPhysicalCharacterArgs::FillTable(const int32_t* counts, TTextTableResults& table, int32_t n) {
  const float w = MolecularWeight(counts, n);
  table.SetCellText(0, 3, "molecular weight");
  table.SetCellText(1, 3, Number(w, 1) + " daltons");
  const float e = ExtinctionCoefficient(counts);
  table.SetCellText(0, 1, "molar extinction coefficient");
  table.SetCellText(1, 1, Number(e, 1) + " M-1 cm-1");
  table.SetCellText(0, 6, "1 microgram =");
  // One microgram is 1000000 / w picomoles, so a weight of 50000 gives 20.0. A zero weight is
  // caught before the division.
  table.SetCellText(1, 6, w == 0 ? Str255("infinite") : Number(1000000.0 / double(w), 1) + " picomoles");
  table.SetCellText(0, 7, "1 A(280 nm) =");
  // Weight over extinction is the concentration that absorbs 1 per cm of path: 20000 / 10000 gives
  // 2.0 mg/ml. Without C, W or Y the extinction is exactly 0 and there is nothing to divide by.
  table.SetCellText(1, 7, e == 0 ? Str255("infinite") : Number(double(w) / double(e), 1) + " mg/ml");
}

TPhysCharResults* TPhysCharResults::Clone(TEventHandler* handler) const {
  // The cast yields a null owner when the handler is not a document.
  return new TPhysCharResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

std::unique_ptr<TResultCellDrawer> TPhysCharResults::MakeCellDrawer() {
  return std::make_unique<TPhysCharCellDrawer>(this, GetTable());
}

// ---- pH titration ------------------------------------------------------------------------------

TPHPIResults::TPHPIResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title)
    : TGraphResults(owner, viewKind, title, 3, 1.0f, 13.0f, -20.0f, 20.0f, kTitrationXTitle, kTitrationYTitle) {
  TAxisFormat* x = GetXAxis();
  x->SetTitle("pH");
  x->SetTicks(1.0f, 2);
  GetYAxis()->SetTitle("Charge");
  // 0 lies left of the axis start at 1, so no mark shows until a point is computed.
  SetIsoelectricPoint(0);
}

TPHPIResults* TPHPIResults::Clone(TEventHandler* handler) const {
  return new TPHPIResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

void TPHPIResults::SetIsoelectricPoint(float pI) {
  fIsoelectricPoint = pI;
  // The axis gets 0 in place of NaN, while the field keeps the NaN so that the point can still be
  // told as not available.
  SetReferenceValue(false, std::isnan(pI) ? 0.0f : pI);
}

void TPHPIResults::ReadFrom(CStream_AC& stream) {
  TGraphResults::ReadFrom(stream);
  // The version test keeps the stream aligned: an older document has no float here, and reading
  // one would consume the data that follows. The order must match WriteTo.
  fIsoelectricPoint = gStreamVersion >= kFirstVersionWithIsoelectricPoint ? stream.ReadFloat() : 0.0f;
}

void TPHPIResults::WriteTo(CStream_AC& stream) const {
  TGraphResults::WriteTo(stream);
  stream.WriteFloat(fIsoelectricPoint);
}

void TPHPIArgs::CreateResults() {
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr && GetRunResults() != nullptr);
  GetRunResults()->Append(new TPHPIResults(GetOutputDocument(), kTitrationViewKind, run->GetTitle()));
}

void TPHPIArgs::Compute() {
  TSequenceStream* input = GetInputStream(1);
  TCloneableList* results = GetRunResults();
  Require(results != nullptr);
  if (input == nullptr) return;
  TAnalysis* run = GetRunAnalysis();
  int32_t counts[kResidueCounters] = {};
  input->SetPosition(0);
  CountResidues(*input, input->GetLength(), 100, counts, run);
  int32_t first = -1, last = -1;
  TerminalResidues(*input, first, last);
  if (run != nullptr) {
    run->YieldAndCheckCancel();
    run->ReportProgress(50, true);
  }
  TPHPIResults* result = RequireCast<TPHPIResults>(results->At(1));
  if (result == nullptr) return;
  TitrationCurve(counts, *result, first, last);
  float charge = 0, pI = 0;
  // Runs after TitrationCurve, which sets its own estimate. It also supplies the point when the
  // net curve never went below 0, and NaN for an empty sequence.
  IsoelectricPoint(*input, counts, charge, pI);
  result->SetIsoelectricPoint(pI);
}

void TPHPIArgs::TitrationCurve(const int32_t* counts, TPHPIResults& result, int32_t first, int32_t last) {
  TGraphPoints* sets[3];
  for (int32_t s = 0; s < 3; ++s) {
    sets[s] = dynamic_cast<TGraphPoints*>(result.GetDataSet(s + 1));
    Require(sets[s] != nullptr);
    // Must agree with the loop below, where q advances by 4 hundredths.
    sets[s]->SetXStep(0.04f);
  }
  TAnalysis* run = GetRunAnalysis();
  bool crossed = false;
  // An integer counter gives exactly 300 points; adding 0.04 repeatedly in floating point would
  // let rounding errors build up.
  for (int32_t q = 100; q <= 1296; q += 4) {
    const float pH = float(q) / 100.0f;
    float positive = 0, negative = 0;
    PartialCharges(counts, first, last, pH, positive, negative);
    const float net = positive - negative;
    if (!crossed && net < 0) {
      // A first estimate, replaced by the bisection's point when the curves are done.
      crossed = true;
      result.SetIsoelectricPoint(pH);
    }
    if (run != nullptr) {
      // Continues from the 50 reported by Compute: q = 100 gives 53 and q = 1296 gives 99.
      run->ReportProgress(int16_t(q / 26 + 50), true);
      run->YieldAndCheckCancel();
    }
    sets[0]->AddPoint(GraphPoint{pH, net, 0});
    sets[1]->AddPoint(GraphPoint{pH, positive, 0});
    // Negated so that the curve lies below zero; Finish takes its minimum as the bottom of the
    // axis.
    sets[2]->AddPoint(GraphPoint{pH, -negative, 0});
  }
}

bool TPHPIArgs::Finish(TCloneableList* results) {
  if (results == nullptr) return true;
  auto* graph = dynamic_cast<TGraphResults*>(results->At(1));
  if (graph == nullptr || dynamic_cast<TGraphPoints*>(graph->GetDataSet(3)) == nullptr) return true;
  // The net charge lies between the negative and the positive curve, so their extremes cover all
  // three.
  float hi = RoundToNiceValue(static_cast<TGraphPoints*>(graph->GetDataSet(2))->GetMaxY(), true);
  float lo = RoundToNiceValue(static_cast<TGraphPoints*>(graph->GetDataSet(3))->GetMinY(), false);
  // A flat curve (an empty sequence) would leave the axis no range to divide.
  if (hi == lo) {
    // If both limits are 0, the axis runs from -1 to 1.
    hi += 1;
    lo -= 1;
  }
  // The full range too, so that resetting the axes comes back to the curves.
  if (TAxisFormat* y = graph->GetYAxis()) y->SetFullRange(lo, hi);
  graph->SetAxisRange(true, lo, hi, true);
  return true;
}
