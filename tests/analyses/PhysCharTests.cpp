// Physical characteristics, the isoelectric point and the pH titration. Molecular weights were
// computed once with Biopython 1.80 (ProteinAnalysis.molecular_weight) and isoelectric points and
// charges at pH 7 with EMBOSS 6.6.0 iep fed this program's pK values (the N- and C-terminal pK of
// each protein's own terminal residues, the side-chain pK of the residue table); see
// tests/data/analyses/README.md.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "analyses/dna/Composition.h"
#include "analyses/protein/PhysChar.h"
#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/GraphSelection.h"
#include "app/BlockStream.h"
#include "app/InfoView.h"
#include "app/VersionStamp.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Window.h"
#include "sequence/Sequence.h"
#include "tables/TableData.h"
#include "tests/analyses/AnalysesTestSupport.h"

namespace quillon::test {
namespace {

// Checks the protein figures at two levels. Measure calls the counting, weight, charge and
// extinction functions directly on a string wrapped in CLetters and gives unrounded numbers. Run
// puts a sequence through the analysis framework, after which Values, Titration and Curve read the
// table text or the graph from the first results item. Some tests take both routes with the same
// letters, so that the number computed directly confirms what the framework shows. The last two
// tests read results back from a notebook stream, the second from a handmade record with the
// global stream version lowered for the read.
constexpr int32_t kPhysCharID = 36;
constexpr int32_t kTitrationID = 37;

// A read stream over letters held in a string.
class CLetters final : public TAbstractSequenceStream {
 public:
  explicit CLetters(std::string letters) : TAbstractSequenceStream(2, false, false), fLetters(std::move(letters)) {}
  int32_t GetPosition() const override { return fPosition; }
  void SetPosition(int32_t position) override { fPosition = position; }
  int32_t GetLength() const override { return int32_t(fLetters.size()); }
  bool AtEnd() const override { return fPosition >= GetLength(); }
  // Copies without a check of its own, so the caller must keep fPosition + count within the
  // letters. ReadResidue does check: at() throws std::out_of_range past the end.
  void Read(void* buffer, int32_t count) override {
    std::memcpy(buffer, fLetters.data() + fPosition, size_t(count));
    fPosition += count;
  }
  uint8_t ReadResidue() override { return uint8_t(fLetters.at(size_t(fPosition++))); }

 private:
  std::string fLetters;
  int32_t fPosition = 0;
};

struct Measured {
  float charge = 0, pI = 0, weight = 0, extinction = 0;
};

std::pair<float, float> YRange(const TAxisFormat& axis) {
  float minimum = 0, maximum = 0;
  axis.GetRange(minimum, maximum);
  return {minimum, maximum};
}

// Counts the residues once and derives weight and extinction from the counts. IsoelectricPoint
// gets the stream as well, because the terminal charges depend on which residues stand at the two
// ends.
Measured Measure(const std::string& letters) {
  CLetters stream(letters);
  int32_t counts[kResidueCounters] = {};
  CountResidues(stream, stream.GetLength(), 100, counts, nullptr);
  // Leaves the stream at a position that is valid for any length: 3 for a long protein, 1 (the
  // end) for one letter, 0 for an empty string. IsoelectricPoint has to come back to it after its
  // own reading.
  stream.SetPosition(3 % (letters.size() + 1));
  Measured m;
  IsoelectricPoint(stream, counts, m.charge, m.pI);
  EXPECT_EQ(stream.GetPosition(), int32_t(3 % (letters.size() + 1))) << "the stream's position is kept";
  m.weight = MolecularWeight(counts, stream.GetLength());
  m.extinction = ExtinctionCoefficient(counts);
  return m;
}

class PhysChar : public AnalysesTest {
 protected:
  void RegisterArgsClasses() override {
    AnalysesTest::RegisterArgsClasses();
    RegisterPhysCharClasses();
    RegisterInfoViewClasses();  // the titration's Info window
  }
  // A failed expectation here does not stop the calling test, so callers assert that the result is
  // not null before they use it.
  TAnalysis* Run(int32_t id, const std::string& residues) {
    TSequence* sequence = NewSequence(residues, 2, "prot");
    TAnalysis* run = RunAnalysis(id, DocumentOf(sequence), sequence);
    EXPECT_NE(run, nullptr);
    if (run != nullptr) EXPECT_EQ(run->GetState(), kRunFinished);
    return run;
  }
  // The value column of the characteristics table, rows 1 to 7, and the row titles.
  static std::vector<std::string> Values(TAnalysis& run, bool titles = false) {
    // Casting to a reference throws std::bad_cast if the first results item is of another class,
    // so a wrong result fails the test at once.
    auto& table = dynamic_cast<TPhysCharResults&>(*run.GetResultsItem(1));
    std::vector<std::string> out;
    for (int32_t row = 1; row <= 7; ++row) {
      Str255 text;
      // Column 0 holds the titles and column 1 the values. Rows count from 1 and the vector from
      // 0, so the isoelectric point of row 4 is values[3].
      table.GetTable()->GetCellText(TableCell{row, titles ? 0 : 1}, text);
      out.push_back(text);
    }
    return out;
  }
  static TPHPIResults& Titration(TAnalysis& run) { return dynamic_cast<TPHPIResults&>(*run.GetResultsItem(1)); }
  // Set 1 is the net charge, set 2 the positive part and set 3 the negative part, stored with its
  // sign, so that set 1 is the sum of the other two.
  static TGraphPoints& Curve(TAnalysis& run, int32_t n) {
    return dynamic_cast<TGraphPoints&>(*Titration(run).GetDataSet(n));
  }
};

TEST_F(PhysChar, WeightsMatchBiopythonAndIsoelectricPointsMatchIepOnRealProteins) {
  const struct {
    const char* file;
    double weight;  // Biopython
    double pI;      // iep with these pK values
    double charge;  // iep's charge at pH 7.00
  } proteins[] = {
      {"sequence/emboss-amir.swiss", 21903.0549, 6.0812, -2.56},
      {"sequence/bio-F2CXE6.sp", 30495.0243, 8.7835, 4.55},
      {"sequence/bio-P39896.sp", 37034.5561, 5.9975, -5.92},
      {"sequence/emboss-prot.swiss", 11906.5058, 7.1630, 0.24},
  };
  for (const auto& p : proteins) {
    const std::string residues = ResiduesOfDataFile(p.file);
    const Measured m = Measure(residues);
    // The tolerance is relative: one part in 10,000, or about 2.2 daltons for the first protein.
    EXPECT_NEAR(m.weight, p.weight, p.weight * 1e-4) << p.file;
    EXPECT_NEAR(m.pI, p.pI, 1e-3) << p.file;
    // The expected charges have two decimals and may be off by 0.005 through rounding alone; 0.006
    // leaves little beyond that.
    EXPECT_NEAR(m.charge, p.charge, 0.006) << p.file;
  }
}

TEST_F(PhysChar, TheTableOfTheSingleResidueKShowsAPositiveCharge) {
  TAnalysis* run = Run(kPhysCharID, "K");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(Values(*run, true),
            (std::vector<std::string>{"molar extinction coefficient", "length", "molecular weight", "isoelectric point",
                                      "net charge at pH = 7", "1 microgram =", "1 A(280 nm) ="}));
  // N-terminal 0.989, C-terminal -1.000, lysine +1.000; a lone residue loses no water.
  const std::vector<std::string> values = Values(*run);
  EXPECT_EQ(values[0], "0.0 M-1 cm-1");
  EXPECT_EQ(values[1], "1 amino acids");
  EXPECT_EQ(values[2], "146.2 daltons");
  EXPECT_EQ(values[4], "+0.99");
  // A microgram is 1,000,000 / weight picomoles; the unrounded weight 146.19 gives 6840.4, whereas
  // the displayed 146.2 would give 6839.9.
  EXPECT_EQ(values[5], "6840.4 picomoles");
  EXPECT_EQ(values[6], "infinite");
  const Measured m = Measure("K");
  EXPECT_NEAR(m.charge, 0.989, 0.001);
  // The carboxyl end carries -1, so the molecule is neutral where its two amino groups together
  // carry +1. That is midway between their pK values, at 9.74, where they carry about 0.14 and
  // 0.86.
  EXPECT_NEAR(m.pI, (8.95 + 10.53) / 2, 0.01);
}

TEST_F(PhysChar, ExtinctionComesFromCWAndYAndItsAbsenceGivesAnInfiniteConversion) {
  TAnalysis* run = Run(kPhysCharID, "MDEKLAGHHH");
  ASSERT_NE(run, nullptr);
  std::vector<std::string> values = Values(*run);
  EXPECT_EQ(values[0], "0.0 M-1 cm-1");
  EXPECT_EQ(values[6], "infinite");
  // The point stands third from the end, so the value has exactly two decimals and no unit after
  // it.
  EXPECT_EQ(values[3].find('.'), values[3].size() - 3) << values[3];
  EXPECT_EQ(values[4].substr(0, 1), "-");

  run = Run(kPhysCharID, "CWYA");
  ASSERT_NE(run, nullptr);
  values = Values(*run);
  EXPECT_EQ(values[0], "6811.0 M-1 cm-1");
  // 121.15 + 204.24 + 181.19 + 89.09 - 3 x 18.01 = 541.64
  EXPECT_EQ(values[2], "541.6 daltons");
  // The conversion is weight over extinction: 541.64 / 6811 is 0.08, shown with one decimal as
  // 0.1.
  EXPECT_EQ(values[6], "0.1 mg/ml");
}

// The weight is the sum of the residue weights less 18.01 for each letter after the first. A
// letter without a weight still adds to the length: GG weighs 132.13, while G*G and GBG weigh
// 114.12.
TEST_F(PhysChar, XWeighsAndStopsAndUnknownLettersOnlyTakeOffWater) {
  const Measured plain = Measure("GG");
  const Measured withX = Measure("GXG");
  const Measured withStop = Measure("G*G");
  const Measured withOther = Measure("GBG");
  EXPECT_NEAR(plain.weight, 2 * 75.07 - 18.01, 1e-3);
  EXPECT_NEAR(withX.weight, plain.weight + 136.9 - 18.01, 1e-3);
  EXPECT_NEAR(withStop.weight, plain.weight - 18.01, 1e-3);
  EXPECT_NEAR(withOther.weight, plain.weight - 18.01, 1e-3);
  // Every letter is counted, none outside the counters.
  CLetters every("ARNDCQEGHILKMFPSTWYV*XBZJOU1");
  // One element more than CountResidues may use. It holds a marker value, so a letter counted one
  // place past the end shows up as a changed marker.
  int32_t counts[kResidueCounters + 1] = {};
  counts[kResidueCounters] = 12345;
  CountResidues(every, every.GetLength(), 100, counts, nullptr);
  EXPECT_EQ(counts[kResidueCounters], 12345);
  int32_t sum = 0;
  for (int32_t i = 0; i < kResidueCounters; ++i) sum += counts[i];
  // The sum equals the length only if no letter is dropped or counted twice, the digit at the end
  // of the string included.
  EXPECT_EQ(sum, every.GetLength());
}

TEST_F(PhysChar, TerminalResiduesThatAreNoAminoAcidCarryNoTerminalCharge) {
  int32_t counts[kResidueCounters] = {};
  // Only terminal groups: +0.5 at the amino pK of the first residue, -0.5 at the carboxyl pK of
  // the last; none when they are X (21) or a stop mark (20).
  EXPECT_NEAR(NetCharge(counts, 0, 21, 9.69f), 0.5, 1e-6);
  // At a pH equal to the pK half of the groups are charged: 1 / (10^0 + 1) = 0.5. The two lines
  // therefore pass the pK itself as the pH.
  EXPECT_NEAR(NetCharge(counts, 21, 0, 2.35f), -0.5, 1e-6);
  EXPECT_EQ(NetCharge(counts, 21, 20, 7.0f), 0.0f);
  const Measured xEnds = Measure("XKX");
  // With X at both ends the side chain of the lysine is all that is left: 1 / (10^-3.53 + 1), or
  // about 0.9997.
  EXPECT_NEAR(xEnds.charge, 1.0 / (std::pow(10.0, 7.0 - 10.53) + 1), 1e-5);
  float positive = 0, negative = 0;
  PartialCharges(counts, 21, 21, 1.0f, positive, negative);
  EXPECT_EQ(positive, 0.0f);
  EXPECT_EQ(negative, 0.0f);
}

// The X ends take away the terminal groups, so five arginines stay positive and five aspartates
// negative from pH 1 to 13, and the charge crosses zero nowhere. The answer must then lie just
// inside the nearer limit, within 6/65536 or about 0.00009.
TEST_F(PhysChar, ChargesOfOneSignOverTheWholeRangeGivePointsAtItsEnds) {
  const Measured positive = Measure("XRRRRRX");
  EXPECT_LT(positive.pI, 13.0f);
  EXPECT_GT(positive.pI, 13.0f - 6.0f / 65536);
  const Measured negative = Measure("XDDDDDX");
  EXPECT_GT(negative.pI, 1.0f);
  EXPECT_LT(negative.pI, 1.0f + 6.0f / 65536);
}

TEST_F(PhysChar, AnEmptySequenceHasNoWeightChargeOrIsoelectricPoint) {
  const Measured m = Measure("");
  // Taking off water for length - 1 bonds would add 18.01 at length 0, so the weight of nothing is
  // compared with exactly 0.
  EXPECT_EQ(m.weight, 0.0f);
  EXPECT_TRUE(std::isnan(m.charge));
  EXPECT_TRUE(std::isnan(m.pI));
  TAnalysis* run = Run(kPhysCharID, "");
  ASSERT_NE(run, nullptr);
  const std::vector<std::string> values = Values(*run);
  EXPECT_EQ(values[1], "0 amino acids");
  EXPECT_EQ(values[2], "0.0 daltons");
  // The NaN that Measure sees for the point and the charge reaches the table as words. The
  // picomoles, a division by a weight of 0, read "infinite" instead.
  EXPECT_EQ(values[3], "Not Available");
  EXPECT_EQ(values[4], "Not Available");
  EXPECT_EQ(values[5], "infinite");

  // The titration: flat curves at 0 on an axis widened to -1 ... 1, no point to mark.
  run = Run(kTitrationID, "");
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(std::isnan(Titration(*run).GetIsoelectricPoint()));
  // The results keep the NaN, but the axis gets 0 as its reference value.
  EXPECT_EQ(Titration(*run).GetXAxis()->GetReferenceValue(), 0.0f);
  for (int32_t set = 1; set <= 3; ++set) {
    // An empty sequence still gets the full number of points, so the curves exist and are flat
    // rather than empty.
    EXPECT_EQ(Curve(*run, set).GetCount(), kTitrationPoints);
    EXPECT_EQ(Curve(*run, set).GetMinY(), 0.0f);
    EXPECT_EQ(Curve(*run, set).GetMaxY(), 0.0f);
  }
  EXPECT_EQ(YRange(*Titration(*run).GetYAxis()), std::make_pair(-1.0f, 1.0f));
}

TEST_F(PhysChar, TheTitrationDrawsThreeCurvesFromPH1To1296AndMarksThePoint) {
  TAnalysis* run = Run(kTitrationID, "K");
  ASSERT_NE(run, nullptr);
  TPHPIResults& result = Titration(*run);
  for (int32_t set = 1; set <= 3; ++set) {
    TGraphPoints& curve = Curve(*run, set);
    ASSERT_EQ(curve.GetCount(), kTitrationPoints);
    EXPECT_FLOAT_EQ(curve.GetPoint(1).x, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetPoint(kTitrationPoints).x, 12.96f);
  }
  // At pH 1 the amino end and the side chain are both practically fully charged, which gives 2.
  EXPECT_NEAR(Curve(*run, 2).GetPoint(1).y, 2.0, 1e-3);
  // The carboxyl end is already slightly charged at pH 1; -0.0620 is what a pK of about 2.18
  // gives, 1 / (10^1.18 + 1).
  EXPECT_NEAR(Curve(*run, 3).GetPoint(1).y, -0.0620, 1e-4);
  for (int32_t i = 1; i <= kTitrationPoints; i += 37)
    EXPECT_NEAR(Curve(*run, 1).GetPoint(i).y, Curve(*run, 2).GetPoint(i).y + Curve(*run, 3).GetPoint(i).y, 1e-5);
  const Measured m = Measure("K");
  // Exact equality is meant: the titration has to arrive at the same float as the direct call in
  // Measure.
  EXPECT_EQ(result.GetIsoelectricPoint(), m.pI);
  EXPECT_EQ(result.GetXAxis()->GetReferenceValue(), m.pI);
  EXPECT_EQ(result.GetXAxis()->GetTitle(), "pH");
  EXPECT_EQ(result.GetYAxis()->GetTitle(), "Charge");
  // The positive maximum (just below 2) rounded up, the negative minimum (-1) rounded down.
  EXPECT_EQ(YRange(*result.GetYAxis()), std::make_pair(-1.0f, 2.0f));
}

// Finish takes the top of the axis from the positive set and the bottom from the negative set; the
// net curve, left empty here, is not needed. 5.97 goes up to 6, and -12.3 down to -20 because its
// step is 10.
TEST_F(PhysChar, FinishRoundsTheChargeAxisToNiceValues) {
  TPHPIResults result(fNotebook.get(), kTitrationViewKind, "t");
  dynamic_cast<TGraphPoints*>(result.GetDataSet(2))->AddPoint(GraphPoint{1, 5.97f, 0});
  dynamic_cast<TGraphPoints*>(result.GetDataSet(3))->AddPoint(GraphPoint{1, -12.3f, 0});
  TCloneableList list;
  list.Append(result.Clone(fNotebook.get()));
  TPHPIArgs args;
  EXPECT_TRUE(args.Finish(&list));
  // Finish works on the clone in the list, so the range is read from there and not from the local
  // result.
  auto* finished = dynamic_cast<TGraphResults*>(list.At(1));
  EXPECT_EQ(YRange(*finished->GetYAxis()), std::make_pair(-20.0f, 6.0f));
  const struct {
    float x;
    bool up;
    float nice;
  } cases[] = {{7.3f, true, 8}, {7.3f, false, 7}, {-7.3f, true, -7}, {-7.3f, false, -8},
               {123, true, 200}, {0.034f, false, 0.03f}, {100, true, 100}, {0, false, 0}};
  // Rounding keeps one significant digit, and the direction follows the sign: up means towards
  // plus infinity, so -7.3 becomes -7 upwards and -8 downwards. Values already round, and 0, stay
  // as they are.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(RoundToNiceValue(c.x, c.up), c.nice) << c.x << " " << c.up;
}

TEST_F(PhysChar, ResultsAreStoredWithTheirPointAndTableAndTheInfoWindowShowsThePoint) {
  TAnalysis* run = Run(kTitrationID, "MKDEHRCY");
  ASSERT_NE(run, nullptr);
  const float pI = Titration(*run).GetIsoelectricPoint();
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  stream->WriteObject(&Titration(*run));
  stream->SetPosition(0);
  std::unique_ptr<TObject> object(stream->ReadObject());
  auto* back = dynamic_cast<TPHPIResults*>(object.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetIsoelectricPoint(), pI);
  EXPECT_EQ(dynamic_cast<TGraphPoints&>(*back->GetDataSet(3)).GetCount(), kTitrationPoints);

  // The last view placed belongs to the titration run above, so it has to be fetched before the
  // second Run below.
  ASSERT_FALSE(fNotebooks.placed.empty());
  auto* view = dynamic_cast<TPHPIResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  for (IDType plot : {IDType('grph'), IDType('grp2'), IDType('grp3')}) {
    ASSERT_NE(view->FindSubView(plot), nullptr);
    EXPECT_EQ(view->FindSubView(plot)->GetBehaviorWithIdentifier(kGraphSelectorID), nullptr);
  }
  auto* legend = dynamic_cast<TPHPILegend*>(view->FindSubView('Lege'));
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(legend->GetEntryCount(), 3);
  // MakeInfo comes before GetInfo, which hands out the object whose window pane is examined below.
  view->MakeInfo();
  auto* info = dynamic_cast<TPHPIInfo*>(view->GetInfo());
  ASSERT_NE(info, nullptr);
  TInfoView* pane = info->MakeInfoView();
  ASSERT_NE(pane, nullptr);
  // Owns the pane's window until the end of the test, so pane and shown must not be used after it
  // is gone.
  std::unique_ptr<TWindow> infoWindow(pane->GetWindow());
  pane->ShowAll(false);
  auto* shown = dynamic_cast<TStaticText*>(pane->FindSubView('PiVl'));
  ASSERT_NE(shown, nullptr);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%.2f", double(pI));
  EXPECT_EQ(shown->GetText(), expected);
  EXPECT_EQ(FormatIsoelectricPoint(nullptr), "Not Available");

  TAnalysis* table = Run(kPhysCharID, "MKDEHRCY");
  ASSERT_NE(table, nullptr);
  stream = fNotebook->NewStream(id, 0);
  stream->WriteObject(table->GetResultsItem(1));
  stream->SetPosition(0);
  object.reset(stream->ReadObject());
  auto* tableBack = dynamic_cast<TPhysCharResults*>(object.get());
  ASSERT_NE(tableBack, nullptr);
  Str255 text;
  tableBack->GetTable()->GetCellText(TableCell{4, 1}, text);
  // Row 4 of the table must show the same two-decimal text as the Info window, though the two come
  // from separate runs.
  EXPECT_EQ(text, expected);
}

// A titration result as streams before version 5 stored it: the results' view kind (0: the class's
// own), the graph's flags, an empty data-set list and title, no axes yet, and no isoelectric point.
class COlderTitrationRecord : public MStreamable_AC {
 public:
  // Writes the record under the class id of the real results, so that ReadObject builds a
  // TPHPIResults from these bytes.
  ClassID_AC GetStreamSignature() const override { return TPHPIResults().GetStreamSignature(); }
  // The order and width of these writes must match what TPHPIResults reads at version 4. One value
  // more or less would shift the reading of the marker that follows the record.
  void WriteTo(CStream_AC& stream) const override {
    stream.WriteShort(0);
    stream.WriteByte(1);
    stream.WriteShort(0);
    stream.WriteLong(0);
    for (int n = 0; n < 4; ++n) stream.WriteObject(nullptr);
  }
};

TEST_F(PhysChar, ATitrationStoredBeforeVersion5ReadsWithThePointZeroAndNothingMore) {
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  COlderTitrationRecord older;
  stream->WriteObject(&older);
  stream->WriteShort(0x1234);  // what follows the record in the stream
  stream->SetPosition(0);
  // The version is global, so it is put back on both ways out; otherwise later tests in the
  // process would read their streams as version 4.
  const int32_t outer = gStreamVersion;
  gStreamVersion = 4;
  std::unique_ptr<TObject> object;
  try {
    object.reset(stream->ReadObject());
  } catch (...) {
    gStreamVersion = outer;
    throw;
  }
  gStreamVersion = outer;
  auto* back = dynamic_cast<TPHPIResults*>(object.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetIsoelectricPoint(), 0.0f);
  EXPECT_TRUE(back->IsStored());
  // The marker comes out whole only if the reader stopped exactly at the end of the old record,
  // without looking for a stored point.
  EXPECT_EQ(stream->ReadShort(), 0x1234);
}

}  // namespace
}  // namespace quillon::test
