// The coding statistics run through the framework as the Analysis menu runs them: the coding test
// against EMBOSS tcode (tests/data/analyses), GC coding and the Staden variants against counts made
// here, codon preference against its formula computed here in double precision, the panels'
// checks of the window, and the exports of selected ORFs (partial ranges, circular origins).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analyses/dna/CodingTest.h"
#include "analysis/AxisFormat.h"
#include "app/Copyable.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/EditText.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"
#include "tests/analyses/CodingTestSupport.h"

namespace quillon::test {
namespace {

std::string RandomBases(size_t length, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string out(length, 'A');
  for (char& c : out) c = "ACGT"[generator() % 4];
  return out;
}

std::vector<GraphPoint> PointsOf(TAnalysis& run, int32_t item, int32_t set) {
  auto* graph = dynamic_cast<TGraphResults*>(run.GetResultsItem(item));
  auto* points = graph != nullptr ? dynamic_cast<TGraphPoints*>(graph->GetDataSet(set)) : nullptr;
  if (points == nullptr) throw std::logic_error("no such point set");
  std::vector<GraphPoint> out;
  for (int32_t n = 1; n <= points->GetCount(); ++n) out.push_back(points->GetPoint(n));
  return out;
}

class Coding : public CodingTest {
 protected:
  TAnalysis* Run(int32_t id, const std::string& residues, const std::function<void(TAnalysisArgs&)>& setup = nullptr,
                 const std::string& table = TestTable()) {
    TSequence* sequence = NewSequence(residues);
    return RunAnalysis(id, DocumentOf(sequence), sequence, [&](TAnalysisArgs& args) {
      UseTable(args, table);
      if (setup) setup(args);
    });
  }
  template <class Args>
  static std::function<void(TAnalysisArgs&)> Window(int32_t window) {
    return [window](TAnalysisArgs& args) { dynamic_cast<Args&>(args).fWindow = window; };
  }
};

// ---- The coding test ------------------------------------------------------------------------------

// The window's counters as the machinery keeps them, counted here letter by letter.
CodingCounters CountWindow(const std::string& residues, size_t start, int32_t window) {
  CodingCounters counts = {};
  for (int32_t i = 0; i < window; ++i) {
    const uint8_t code = DNACharToIndex(uint8_t(residues[start + size_t(i)]));
    ++counts[code];
    ++counts[5 + 5 * (i % 3) + code];
  }
  return counts;
}

// Whether a parameter of the window lies exactly on a bound of the TESTCODE ranges. tcode counts
// such a value in the range above the bound; the coding test in the range below (each range is
// closed at its upper bound), so there the two differ.
bool OnARangeBound(const CodingCounters& counts, int32_t window) {
  static const float kBounds[] = {0.17f, 0.19f, 0.21f, 0.23f, 0.25f, 0.27f, 0.29f, 0.31f, 0.33f,
                                  1.1f,  1.2f,  1.3f,  1.4f,  1.5f,  1.6f,  1.7f,  1.8f,  1.9f};
  for (int32_t b = 1; b <= 4; ++b) {
    const int32_t p[3] = {counts[5 + b], counts[10 + b], counts[15 + b]};
    const float content = float(counts[b]) / float(window);
    const float position = float(std::max({p[0], p[1], p[2]})) / float(std::min({p[0], p[1], p[2]}) + 1);
    for (float bound : kBounds)
      if (content == bound || position == bound) return true;
  }
  return false;
}

TEST_F(Coding, TheCodingTestOfAPlasmidIsThatOfTcode) {
  const std::string plasmid = ResiduesOfDataFile("sequence/bio-NC_005816.gb");
  for (int32_t window : {201, 300}) {
    SCOPED_TRACE(window);
    TAnalysis* run = Run(kTestCodeID, plasmid, Window<TTestCodeArgs>(window));
    ASSERT_NE(run, nullptr);
    const std::vector<GraphPoint> points = PointsOf(*run, 1, 1);
    // tcode gives the middle of each window (1-based; for an even window one before ours) and
    // its score, window after window three bases apart.
    const auto rows = EmbossRows("analyses/tcode-NC_005816-w" + std::to_string(window) + ".dat");
    std::vector<std::pair<double, double>> expected;
    for (const auto& row : rows)
      if (row.size() == 2) expected.push_back({std::stod(row[0]), std::stod(row[1])});
    // Every window that fits is scored; tcode leaves out the last one.
    ASSERT_EQ(points.size(), size_t((9609 - window) / 3 + 1));
    ASSERT_EQ(points.size(), expected.size() + 1);
    size_t compared = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(points[i].x, float(window / 2 + 3 * int32_t(i))) << i;
      ASSERT_EQ(expected[i].first, expected[0].first + 3.0 * double(i)) << i;
      const CodingCounters counts = CountWindow(plasmid, 3 * i, window);
      if (OnARangeBound(counts, window)) {
        ASSERT_EQ(points[i].y, TestCodeScore(counts, window)) << "window at " << expected[i].first;
        continue;
      }
      ASSERT_NEAR(points[i].y, expected[i].second, 1e-4) << "window at " << expected[i].first;
      ++compared;
    }
    EXPECT_GT(compared, expected.size() / 3);
  }
}

TEST_F(Coding, TheCodingTestSlidesWholeCodons) {
  // Window 200 uses 198 bases: 268 points at x = 100, 103, ..., 901.
  TAnalysis* run = Run(kTestCodeID, RandomBases(1000, 3), Window<TTestCodeArgs>(200));
  const std::vector<GraphPoint> points = PointsOf(*run, 1, 1);
  ASSERT_EQ(points.size(), 268u);
  EXPECT_EQ(points.front().x, 100);
  EXPECT_EQ(points.back().x, 901);
  EXPECT_EQ(points[1].x - points[0].x, 3);
  // A window as long as the sequence has no position; the ORFs are still found.
  run = Run(kTestCodeID, "ATG" + std::string(60, 'C') + "TAG", [](TAnalysisArgs& args) {
    auto& test = dynamic_cast<TTestCodeArgs&>(args);
    test.fWindow = 66;
    test.fMinimumCodons = 1;
  });
  EXPECT_TRUE(PointsOf(*run, 1, 1).empty());
  EXPECT_EQ(PointsOf(*run, 2, 1).size(), 1u);
  // A window without a whole codon (only an older document holds one) gives no curve.
  run = Run(kTestCodeID, RandomBases(100, 5), Window<TTestCodeArgs>(2));
  EXPECT_EQ(run->GetState(), kRunFinished);
  EXPECT_TRUE(PointsOf(*run, 1, 1).empty());
}

TEST_F(Coding, ALetterThatIsNoBaseCountsAsNothingFirstThenAsTheReplacementBase) {
  // An N in the first window lowers the contents and marks nothing; one entering a later window
  // counts as the replacement base and marks that window.
  std::string residues = RandomBases(60, 9);
  residues[4] = 'N';
  residues[40] = 'N';
  TAnalysis* run = Run(kTestCodeID, residues, [](TAnalysisArgs& args) {
    auto& test = dynamic_cast<TTestCodeArgs&>(args);
    test.fWindow = 30;
    test.fReplacementBase = 3;
  });
  const std::vector<GraphPoint> marks = PointsOf(*run, 1, 2);
  // Base 40 enters with the slide that brings in bases 39-41: slide 4, x = 15 + 12.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].x, 27);
  EXPECT_EQ(marks[0].y, 0);
  // The score of the first window is that of its counts with the N counted as no base.
  EXPECT_FLOAT_EQ(PointsOf(*run, 1, 1)[0].y, TestCodeScore(CountWindow(residues, 0, 30), 30));
}

TEST_F(Coding, TestCodeRangesAreClosedAtTheirUpperBound) {
  using P = TestCodeParameter;
  // Published probabilities of A, lowest range first: content 0.21, 0.81, ...; position 0.22, 0.20.
  EXPECT_FLOAT_EQ(LookUpTestCodeProbability(P::kContent, 0, 0.17f), 0.21f);
  EXPECT_FLOAT_EQ(LookUpTestCodeProbability(P::kContent, 0, 0.1701f), 0.81f);
  EXPECT_FLOAT_EQ(LookUpTestCodeProbability(P::kContent, 0, 0.5f), 0.28f);
  EXPECT_FLOAT_EQ(LookUpTestCodeProbability(P::kPosition, 0, 1.1f), 0.22f);
  EXPECT_FLOAT_EQ(LookUpTestCodeProbability(P::kPosition, 0, 1.15f), 0.20f);
  EXPECT_FLOAT_EQ(LookUpTestCodeProbability(P::kPosition, 0, 7.0f), 0.94f);
  // Counts equal at the three positions give p / (p + 1), below 1.1: the lowest position
  // probabilities (A 0.22, C 0.23, G 0.08, T 0.09).
  CodingCounters even = {};
  for (int32_t b = 1; b <= 4; ++b) {
    even[b] = 15;
    for (int32_t j = 0; j < 3; ++j) even[5 + 5 * j + b] = 5;
  }
  const float content[4] = {0.49f, 0.59f, 0.73f, 0.75f};  // 15 / 60 = 0.25, the range up to 0.25
  const float position[4] = {0.22f, 0.23f, 0.08f, 0.09f};
  EXPECT_FLOAT_EQ(TestCodeScore(even, 60), WeightTestCodeProbabilities(content, position));
}

// ---- GC coding ------------------------------------------------------------------------------------

TEST_F(Coding, GCCodingCountsGAndCAtEachCodonPosition) {
  const std::string residues = RandomBases(300, 17);
  TAnalysis* run = Run(kGCCodingID, residues);  // window 25 codons
  // Point sets 2, 3, 1 hold codon positions 1, 2, 3: 76 points each, x = 37 ... 262.
  for (int32_t position = 0; position < 3; ++position) {
    SCOPED_TRACE(position);
    const std::vector<GraphPoint> curve = PointsOf(*run, 1, position == 2 ? 1 : position + 2);
    ASSERT_EQ(curve.size(), 76u);
    for (size_t k = 0; k < curve.size(); ++k) {
      ASSERT_EQ(curve[k].x, 37 + 3 * int32_t(k));
      int32_t gc = 0;
      for (size_t codon = 0; codon < 25; ++codon) {
        const char c = residues[3 * (k + codon) + size_t(position)];
        gc += c == 'G' || c == 'C';
      }
      ASSERT_FLOAT_EQ(curve[k].y, float(gc) / 25.0f) << k;
    }
  }
  auto& graph = dynamic_cast<TGraphResults&>(*run->GetResultsItem(1));
  EXPECT_EQ(graph.GetYAxis()->GetReferenceValue(), 0.5f);
  // All-G codons give 1 at every position.
  run = Run(kGCCodingID, std::string(90, 'G'), Window<TGCCodingArgs>(10));
  for (int32_t set = 1; set <= 3; ++set)
    for (const GraphPoint& p : PointsOf(*run, 1, set)) EXPECT_EQ(p.y, 1.0f);
}

// ---- The Staden variants of older documents --------------------------------------------------------

TEST_F(Coding, TheStadenVariantsScoreTheDeviationOfEachBaseAndFitTheirAxis) {
  // A stored variant is recalculated like any stored analysis; it has no registry row, so the run
  // is made from a coding test whose parameters are replaced.
  const std::string residues = RandomBases(240, 23);
  auto staden = std::make_unique<TStaden3Args>();
  staden->fWindow = 30;
  UseTable(*staden, TestTable());
  TAnalysis* run = RunWithArgs(kTestCodeID, NewSequence(residues), std::move(staden));
  ASSERT_NE(run, nullptr);
  const std::vector<GraphPoint> curve = PointsOf(*run, 1, 1);
  ASSERT_EQ(curve.size(), size_t((240 - 30) / 3 + 1));
  float low = 1e9f, high = -1e9f;
  for (size_t k = 0; k < curve.size(); ++k) {
    // Sum over the bases and codon positions of |N(b, j) - N(b) / 3|.
    double deviation = 0;
    for (char base : std::string("ACGT")) {
      int32_t at[3] = {0, 0, 0};
      for (size_t i = 0; i < 30; ++i) at[i % 3] += residues[3 * k + i] == base;
      const double third = (at[0] + at[1] + at[2]) / 3.0;
      for (int32_t j = 0; j < 3; ++j) deviation += std::fabs(at[j] - third);
    }
    ASSERT_NEAR(curve[k].y, deviation, 1e-4) << k;
    low = std::min(low, float(curve[k].y));
    high = std::max(high, float(curve[k].y));
  }
  float minimum = 0, maximum = 0;
  dynamic_cast<TGraphResults&>(*run->GetResultsItem(1)).GetYAxis()->GetRange(minimum, maximum);
  EXPECT_LE(minimum, low);
  EXPECT_GE(maximum, high);
}

TEST_F(Coding, AFlatStadenCurveGetsOneUnitAboveAndBelow) {
  TStadenArgs args;
  TBlockStreamDocument notebook(nullptr);
  TCloneableList results;
  ResidueNumbering numbering;
  auto* profile = new TResidueResults(&notebook, 17, "Staden", 1, numbering, 100, 0, 2);
  results.Append(profile);
  auto* points = dynamic_cast<TGraphPoints*>(profile->GetDataSet(1));
  for (float x : {10.0f, 13.0f, 16.0f}) points->AddPoint(GraphPoint{x, 4.0f, 0});
  EXPECT_TRUE(args.Finish(&results));
  float minimum = 0, maximum = 0;
  profile->GetYAxis()->GetRange(minimum, maximum);
  EXPECT_EQ(minimum, 3.0f);
  EXPECT_EQ(maximum, 5.0f);
}

TEST_F(Coding, OlderClassNamesLoadAndAreStoredUnderTheNewIDs) {
  for (const auto& [name, id] : {std::pair{"TGCArgs", kGCCodingArgsClassID}, std::pair{"TFickettArgs", kTestCodeArgsClassID}}) {
    SCOPED_TRACE(name);
    std::unique_ptr<TObject> object(NewObjectByClassName(name));
    auto* args = dynamic_cast<TTestCodeArgs*>(object.get());
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->fWindow, id == kGCCodingArgsClassID ? 25 : 200);
    std::unique_ptr<TTestCodeArgs> copy(args->Clone(nullptr));
    EXPECT_EQ(copy->GetClassID(), int32_t(id));
  }
}

// The variant that never computed anything shows that it has nothing to show.
TEST_F(Coding, TheSecondStadenVariantIsShownAsNotAvailable) {
  TStaden2Args args;
  TBlockStreamDocument notebook(nullptr);
  TCloneableList results;
  TSequence* sequence = NewSequence("ACGT");
  TAnalysis run(kTestCodeID, nullptr);
  args.SetRunDataForSequence(&run, &notebook, *Reference(DocumentOf(sequence), sequence), &results);
  args.CreateResults();
  args.Analyse();
  ASSERT_EQ(results.GetCount(), 1);
  auto* result = dynamic_cast<TNotebookResults*>(results.At(1));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetViewKind(), 22);
  EXPECT_EQ(result->DataSets().GetCount(), 0);
}

// ---- Codon preference -----------------------------------------------------------------------------

// The curve of one frame computed from the formula: ln(t / e) per codon (t the table's share of
// the codon in its amino acid, e the share the base composition gives it; 0.001 for a share of 0),
// the window's value exp(mean).
std::vector<double> PreferenceCurve(const std::string& residues, const std::string& tableBytes, int32_t frame,
                                    int32_t window, double& expected) {
  TCodonMapper table;
  CMemoryStream_AC stream(tableBytes);
  table.ReadFromTableFile(stream);
  double f[4] = {0, 0, 0, 0};
  for (char c : residues) f[DNACharToIndex(uint8_t(c)) - 1] += 1.0 / double(residues.size());
  double codonShare[64], aminoShare[22] = {};
  for (int codon = 0; codon < 64; ++codon) {
    codonShare[codon] = f[codon / 16] * f[(codon / 4) % 4] * f[codon % 4];
    if (table.AminoAcidOfCodon(codon) <= kAminoAcidNone) aminoShare[table.AminoAcidOfCodon(codon)] += codonShare[codon];
  }
  double logPreference[64];
  expected = 0;
  for (int codon = 0; codon < 64; ++codon) {
    const int a = table.AminoAcidOfCodon(codon);
    double e = a <= kAminoAcidNone && aminoShare[a] != 0 ? codonShare[codon] / aminoShare[a] : 1.0;
    double t = a < 20 && table.GetTotal(a) != 0 ? table.GetValue(codon) / table.GetTotal(a) : 1.0;
    if (e == 0) e = 0.001;
    if (t == 0) t = 0.001;
    logPreference[codon] = std::log(t / e);
    expected += codonShare[codon] * t / e;
  }
  std::vector<double> curve, codons;
  for (size_t at = size_t(frame); at + 3 <= residues.size(); at += 3) {
    codons.push_back(logPreference[CodonToIndex(residues.c_str() + at)]);
    if (int32_t(codons.size()) < window) continue;
    double sum = 0;
    for (size_t k = codons.size() - size_t(window); k < codons.size(); ++k) sum += codons[k];
    curve.push_back(std::exp(sum / window));
  }
  return curve;
}

TEST_F(Coding, CodonPreferenceIsTheGeometricMeanOfTheCodonsPreferences) {
  const std::string residues = RandomBases(300, 31);
  const std::string ecoli = ShippedTable("E. coli K12");
  TAnalysis* run = Run(kCodonPreferenceID, residues, nullptr, ecoli);  // window 25 codons
  ASSERT_NE(run, nullptr);
  const size_t counts[3] = {76, 75, 75};
  for (int32_t frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    double expected = 0;
    const std::vector<double> curve = PreferenceCurve(residues, ecoli, frame, 25, expected);
    const std::vector<GraphPoint> points = PointsOf(*run, frame + 1, 1);
    ASSERT_EQ(points.size(), counts[frame]);
    ASSERT_EQ(curve.size(), points.size());
    EXPECT_EQ(points.front().x, 38);  // 3w - floor(3w / 2): the frames share their positions
    for (size_t k = 0; k < points.size(); ++k) ASSERT_NEAR(points[k].y, curve[k], 1e-4 * curve[k]) << k;
    auto& graph = dynamic_cast<TGraphResults&>(*run->GetResultsItem(frame + 1));
    EXPECT_NEAR(graph.GetYAxis()->GetReferenceValue(), expected, 1e-4 * expected);
  }
  // The fifth result holds the ORFs.
  EXPECT_NE(dynamic_cast<TORFResults*>(run->GetResultsItem(5)), nullptr);
}

TEST_F(Coding, CodonPreferenceMarksWindowsWithALetterThatIsNoBase) {
  std::string residues = RandomBases(120, 37);
  residues[31] = 'N';  // frame 1's codon 11 (bases 30-32)
  TAnalysis* run = Run(kCodonPreferenceID, residues, Window<TCodonPreferenceArgs>(5), ShippedTable("E. coli K12"));
  const std::vector<GraphPoint> marks = PointsOf(*run, 1, 2);
  // Codon k = 11 completes the point at 3k - floor(3w / 2) = 26; its mark lies 3 before.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].x, 23);
  // A sequence of one base only: the preferences stay finite.
  run = Run(kCodonPreferenceID, std::string(90, 'A'), Window<TCodonPreferenceArgs>(5), ShippedTable("E. coli K12"));
  for (const GraphPoint& p : PointsOf(*run, 1, 1)) EXPECT_TRUE(std::isfinite(p.y));
  // Fewer than 3 bases: no curve and no ORFs.
  run = Run(kCodonPreferenceID, "AC", nullptr, ShippedTable("E. coli K12"));
  EXPECT_EQ(run->GetState(), kRunFinished);
  EXPECT_TRUE(PointsOf(*run, 1, 1).empty());
}

// ---- The panels' checks -----------------------------------------------------------------------

TEST_F(Coding, APanelRefusesAWindowWithoutAWholeCodon) {
  const struct {
    int32_t id;
    int32_t refused;
    int32_t accepted;
    const char* message;
  } cases[] = {{kTestCodeID, 2, 3, "3 bases or more"},
               {kGCCodingID, 0, 1, "1 or more"},
               {kCodonPreferenceID, 0, 1, "1 or more"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TAnalysis analysis(c.id, nullptr);
    TAnalysisArgs& args = *analysis.GetArgs();
    UseTable(args, TestTable());
    args.MakeView(true);
    args.UpdateView();
    auto* window = dynamic_cast<TNumberText*>(args.GetView()->FindSubView('winS'));
    ASSERT_NE(window, nullptr);
    window->SetValue(c.refused, false);
    EXPECT_FALSE(args.Validate());
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_NE(fAlerts[0].find(c.message), std::string::npos) << fAlerts[0];
    fAlerts.clear();
    window->SetValue(c.accepted, false);
    EXPECT_TRUE(args.Validate());
    EXPECT_TRUE(fAlerts.empty());
    args.DisposeView();
  }
}

// ---- Exports of selected ORFs ---------------------------------------------------------------------

std::string CommentOf(TSequence* sequence) {
  Handle comment = sequence->GetInfo()->GetCommentText();
  const std::string text(*comment, size_t(GetHandleSize(comment)));
  DisposeHandle(comment);
  return text;
}

// An ORF plot whose selection a test sets.
class TSelectingPlot : public TORFPlot {
 public:
  void Select(int32_t from, int32_t to) { fSelection.Append(ORFRecord{{}, {}, from, to}); }
};

TEST_F(Coding, ExportsReadTheORFsWhereTheyLieInTheSequence) {
  // In the range 5..14 of a linear sequence the ORF ATGAAATAG lies at 0..8 of the range. An RNA
  // sequence's ORFs come out as DNA, with T where the RNA has U.
  for (const bool rna : {false, true}) {
    SCOPED_TRACE(rna ? "RNA" : "DNA");
    TSequence* sequence = NewSequence("GGGGGATGAAATAGGGGGCTATTTCATGG");
    if (rna) static_cast<TNucleotideSequence*>(sequence)->SetNucleicType(kNucleicRNA);
    TAnalysis* run = RunRange(kORFID, sequence, 5, 27, [](TAnalysisArgs& args) { UseTable(args, TestTable()); });
    ASSERT_NE(run, nullptr);
    TSelectingPlot plot;
    plot.Select(0, 8);    // forward
    plot.Select(21, 13);  // reverse: CTATTTCAT at 18..26 of the sequence, 13..21 of the range
    const size_t made = fMadeDocuments.size();
    ExportORFSegments(plot, *run);
    ExportORFTranslations(plot, *run);
    ASSERT_EQ(fMadeDocuments.size(), made + 2);
    TSequenceTree& segments = fMadeDocuments[made]->fTree;
    TSequenceTree& translations = fMadeDocuments[made + 1]->fTree;
    ASSERT_EQ(segments.GetCount(), 2);
    ASSERT_EQ(translations.GetCount(), 2);
    EXPECT_EQ(segments.SequenceAt(1)->GetName(), "Segment1");
    EXPECT_EQ(Letters(segments.SequenceAt(1)), "ATGAAATAG");
    EXPECT_EQ(segments.SequenceAt(1)->GetFirstNumber(), 6);
    EXPECT_EQ(Letters(segments.SequenceAt(2)), "CTATTTCAT");
    EXPECT_EQ(translations.SequenceAt(1)->GetName(), "ORF1");
    EXPECT_EQ(Letters(translations.SequenceAt(1)), "MK");  // and the stop mark
    EXPECT_EQ(translations.SequenceAt(1)->GetLength(0), 3);
    EXPECT_EQ(Letters(translations.SequenceAt(2)), "MK");  // read from the reverse complement
    // The comments name the residues in the sequence's own numbers and the strand.
    for (TSequenceTree* tree : {&translations, &segments}) {
      const std::string text = CommentOf(tree->SequenceAt(2));
      EXPECT_NE(text.find("esidues 19 to 27 of seq1"), std::string::npos) << text;
      EXPECT_NE(text.find("reverse strand"), std::string::npos) << text;
    }
    EXPECT_NE(CommentOf(segments.SequenceAt(1)).find("Residues 6 to 14 of seq1"), std::string::npos);
  }
}

// Each sequence of a document takes a stream of its own: more ORFs selected than a new document
// holds are refused with the most it holds and the number selected, before any document is made.
TEST_F(Coding, MoreORFsThanADocumentHoldsMakeNoDocument) {
  TSequence* sequence = NewSequence("GGGGGATGAAATAGGGGGCTATTTCATGG");
  TAnalysis* run = RunRange(kORFID, sequence, 5, 27, [](TAnalysisArgs& args) { UseTable(args, TestTable()); });
  ASSERT_NE(run, nullptr);
  TSelectingPlot plot;
  for (int32_t n = 0; n <= kMaxSequencesPerDocument; ++n) plot.Select(0, 8);
  ExportORFSegments(plot, *run);
  ExportORFTranslations(plot, *run);
  EXPECT_TRUE(fMadeDocuments.empty());
  ASSERT_EQ(fAlerts.size(), 2u);
  for (const std::string& alert : fAlerts)
    EXPECT_EQ(alert, "A document holds at most 65,529 sequences; 65,530 ORFs are selected. Select fewer ORFs.");
  fAlerts.clear();
}

TEST_F(Coding, AnORFThroughTheOriginIsFoundAndExportedWhole) {
  // Read from its origin the circle is AAATAGCCCCCCCCCATGCCCCCC: the ORF from ATG (15) runs on
  // through the origin to TAG, 15 .. 29. With the origin at 10 of the stored letters the ORF lies
  // within them (1 .. 15); with the origin at 0 it runs past their end as well.
  const std::string read = "AAATAGCCCCCCCCCATGCCCCCC";
  for (int32_t origin : {10, 0}) {
    SCOPED_TRACE(origin);
    const std::string sequenceText = read.substr(size_t(24 - origin)) + read.substr(0, size_t(24 - origin));
    TSequence* sequence = NewSequence(sequenceText);
    static_cast<TNucleotideSequence*>(sequence)->SetCircular(true);
    TAnalysis* run = RunRange(kORFID, sequence, origin, 24, [](TAnalysisArgs& args) {
      auto& orfs = dynamic_cast<TORFArgs&>(args);
      orfs.fStopToStop = false;
      orfs.fMinimumCodons = 1;
      UseTable(args, TestTable());
    }, true);
    ASSERT_NE(run, nullptr);
    auto* results = dynamic_cast<TORFResults*>(run->GetResultsItem(1));
    auto* forward = dynamic_cast<TGraphPoints*>(results->GetDataSet(1));
    ASSERT_EQ(forward->GetCount(), 1);
    EXPECT_EQ(forward->GetPoint(1).x, 15);
    EXPECT_EQ(forward->GetPoint(1).y, 29);
    TSelectingPlot plot;
    plot.Select(15, 29);
    const size_t made = fMadeDocuments.size();
    ExportORFSegments(plot, *run);
    ExportORFTranslations(plot, *run);
    ASSERT_EQ(fMadeDocuments.size(), made + 2);
    EXPECT_EQ(Letters(fMadeDocuments[made]->fTree.SequenceAt(1)), "ATGCCCCCCAAATAG");
    // Both name the residues in the numbers of the stored letters, through the origin too.
    const std::string residues = origin == 10 ? "esidues 2 to 16 of" : "esidues 16 to 6 of";
    for (size_t document : {made, made + 1})
      EXPECT_NE(CommentOf(fMadeDocuments[document]->fTree.SequenceAt(1)).find(residues), std::string::npos);
    EXPECT_EQ(Letters(fMadeDocuments[made + 1]->fTree.SequenceAt(1)), "MPPK");
  }
}

}  // namespace
}  // namespace quillon::test
