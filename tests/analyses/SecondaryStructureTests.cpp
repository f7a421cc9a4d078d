// Chou-Fasman and Garnier-Robson predictions run through the framework. Garnier-Robson states are
// compared with those of EMBOSS 6.6.0 garnier (its reports kept in tests/data/analyses, made once);
// Chou-Fasman states with a small re-computation of the decision rule made here from the published
// conformational parameters.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/protein/SecondaryStructure.h"
#include "analyses/protein/SecondaryStructureViews.h"
#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataFilters.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
#include "analysis/TitleFormat.h"
#include "app/VersionStamp.h"
#include "platform/core/Streams.h"
#include "sequence/ResidueTables.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quillon::test {
namespace {

constexpr int32_t kGarnierRobsonID = 8;
constexpr int32_t kChouFasmanID = 24;

std::vector<GraphPoint> PointsOf(TAnalysis& run, int32_t result, int32_t set = 1) {
  auto* graph = dynamic_cast<TGraphResults*>(run.GetResultsItem(result));
  auto* points = graph != nullptr ? dynamic_cast<TGraphPoints*>(graph->GetDataSet(set)) : nullptr;
  std::vector<GraphPoint> out;
  if (points == nullptr) return out;
  for (int32_t i = 1; i <= points->GetCount(); ++i) out.push_back(points->GetPoint(i));
  return out;
}

float Tag(const GraphPoint& p) { return std::bit_cast<float>(p.tag); }

// The states of an EMBOSS garnier report ("tagseq" layout): the residues and one of H, E, T, C
// per residue.
struct GarnierReport {
  std::string residues;
  std::string states;
};

GarnierReport ReadGarnierReport(const std::string& relative) {
  std::istringstream in(ReadFileBytes(DataPath(relative)));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  GarnierReport report;
  for (size_t i = 0; i + 5 < lines.size(); ++i) {
    if (lines[i].find("    .   ") != 0 && lines[i].find("          .") != 0) continue;
    const std::string block = lines[i + 1].substr(6);
    std::string states(block.size(), '?');
    const char tracks[4] = {'H', 'E', 'T', 'C'};
    for (int t = 0; t < 4; ++t) {
      const std::string& track = lines[i + 2 + size_t(t)];
      for (size_t k = 0; k < block.size(); ++k)
        if (track.size() > k + 6 && track[k + 6] == tracks[t]) states[k] = tracks[t];
    }
    report.residues += block;
    report.states += states;
    i += 5;
  }
  return report;
}

class SecondaryStructure : public AnalysesTest {
 protected:
  void RegisterArgsClasses() override {
    AnalysesTest::RegisterArgsClasses();
    RegisterSecondaryStructureClasses();
  }
  TAnalysis* Run(int32_t id, const std::string& residues, const std::function<void(TAnalysisArgs&)>& setup = nullptr) {
    TSequence* sequence = NewSequence(residues, 2, "prot");
    TAnalysis* run = RunAnalysis(id, DocumentOf(sequence), sequence, setup);
    EXPECT_NE(run, nullptr);
    if (run != nullptr) {
      EXPECT_EQ(run->GetState(), kRunFinished);
    }
    return run;
  }
};

// ---- Garnier-Robson -------------------------------------------------------------------------------

// EMBOSS garnier's tables equal these but for two rows: its valine helix row stands one column
// towards the N-terminus (0 0 0 0 0 5 10 14 10 5 0 ... against 0 0 0 0 0 0 5 10 14 10 5 ...), and
// its asparagine sheet row holds 10 50 30 50 at offsets -8 to -5 where ours holds 10 30 50 30. A
// window is compared when its winning sum leads the next by more than those two rows can move it.
int32_t DifferingRowsBound(const std::string& window) {
  static const int kValineAlpha[17] = {0, 0, 0, 0, 0, 5, 5, 4, 4, 5, 5, 0, 0, 0, 0, 0, 0};
  static const int kAsparagineBeta[17] = {0, 20, 20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int32_t bound = 0;
  for (size_t j = 0; j < 17; ++j) {
    if (window[j] == 'V') bound += kValineAlpha[j];
    if (window[j] == 'N') bound += kAsparagineBeta[j];
  }
  return 2 * bound;  // the winner may lose as much as the runner-up gains
}

TEST_F(SecondaryStructure, GarnierRobsonStatesMatchEmbossGarnierAwayFromTies) {
  for (const char* file : {"analyses/garnier-bio-P39896.txt", "analyses/garnier-bio-F2CXE6.txt",
                           "analyses/garnier-emboss-amir.txt", "analyses/garnier-ACTB1_TAKRU.txt",
                           "analyses/garnier-5HT1D_TAKRU.txt"}) {
    const GarnierReport report = ReadGarnierReport(file);
    ASSERT_GT(report.residues.size(), 100u) << file;
    TAnalysis* run = Run(kGarnierRobsonID, report.residues);
    ASSERT_NE(run, nullptr);
    std::vector<GraphPoint> sums[4];
    for (int32_t n = 0; n < 4; ++n) sums[n] = PointsOf(*run, n + 1);
    const std::vector<GraphPoint> states = PointsOf(*run, 5);
    const size_t windows = report.residues.size() - 16;
    ASSERT_EQ(states.size(), windows) << file;
    size_t compared = 0;
    for (size_t w = 0; w < windows; ++w) {
      const size_t centre = w + 8;  // 0-based residue
      EXPECT_EQ(states[w].x, float(centre + 1));
      float values[4];
      for (int n = 0; n < 4; ++n) values[n] = sums[n][w].y;
      std::vector<float> sorted(values, values + 4);
      std::sort(sorted.begin(), sorted.end());
      if (sorted[3] - sorted[2] <= float(DifferingRowsBound(report.residues.substr(w, 17)))) continue;
      const int state = int(std::log2(states[w].y));
      EXPECT_EQ("HETC"[state], report.states[centre]) << file << " residue " << centre + 1;
      ++compared;
    }
    EXPECT_GT(compared, windows / 2) << file;
  }
}

TEST_F(SecondaryStructure, GarnierRobsonSumsAWindowOfSeventeenAndBreaksTiesInStateOrder) {
  // Seventeen alanines: the alpha row of A summed over its columns.
  TAnalysis* run = Run(kGarnierRobsonID, std::string(17, 'A'));
  ASSERT_NE(run, nullptr);
  const GarnierTable& a = *GarnierTableOf('A');
  for (int32_t n = 0; n < 4; ++n) {
    const std::vector<GraphPoint> sum = PointsOf(*run, n + 1);
    ASSERT_EQ(sum.size(), 1u);
    int expected = 0;
    for (int16_t v : a[size_t(n)]) expected += v;
    EXPECT_EQ(sum[0].x, 9.0f);
    EXPECT_EQ(sum[0].y, float(expected)) << "row " << n;
  }
  EXPECT_EQ(PointsOf(*run, 5).at(0).y, 1.0f);
  EXPECT_TRUE(PointsOf(*run, 1, 2).empty()) << "no mark inside the first seventeen";

  // Ties: the pen codes follow the order alpha, beta, turn, coil.
  EXPECT_EQ(CSquigglePen::CodeOf(Conformation::kAlpha), 1.0f);
  EXPECT_EQ(CSquigglePen::StateBitsOf(Conformation::kCoil), 8.0f);
}

TEST_F(SecondaryStructure, GarnierRobsonScoresUnknownLettersAsAlanineAndMarksThemAfterTheFirstWindow) {
  const std::string base = "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQ";
  std::string withX = base;
  withX[3] = 'X';   // inside the first 17: scored as A, not marked
  withX[25] = 'B';  // later: scored as A and marked 8 residues before itself
  std::string asA = base;
  asA[3] = 'A';
  asA[25] = 'A';
  TAnalysis* marked = Run(kGarnierRobsonID, withX);
  TAnalysis* plain = Run(kGarnierRobsonID, asA);
  ASSERT_TRUE(marked != nullptr && plain != nullptr);
  for (int32_t n = 1; n <= 6; ++n) {
    const std::vector<GraphPoint> a = PointsOf(*marked, n), b = PointsOf(*plain, n);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].y, b[i].y) << "result " << n << " point " << i;
  }
  const std::vector<GraphPoint> marks = PointsOf(*marked, 1, 2);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].x, float(26 - 8));
  // Lower-case letters are the same residues.
  std::string lower = asA;
  for (char& c : lower) c = char(std::tolower(c));
  TAnalysis* small = Run(kGarnierRobsonID, lower);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(PointsOf(*small, 5).size(), PointsOf(*plain, 5).size());
  EXPECT_TRUE(PointsOf(*small, 1, 2).empty());
  for (size_t i = 0; i < PointsOf(*plain, 5).size(); ++i) EXPECT_EQ(PointsOf(*small, 1)[i].y, PointsOf(*plain, 1)[i].y);
}

// Every window of a sequence long enough to be read in several pieces, of the twenty letters in
// both cases and letters without a table, against the sums taken directly from the tables.
TEST_F(SecondaryStructure, GarnierRobsonGivesEveryWindowTheSumsOfItsTablesAcrossReadPieces) {
  std::mt19937 random(17);
  const std::string letters = "ACDEFGHIKLMNPQRSTVWYacdefghiklmnpqrstvwyBJOUXZxz*";
  for (size_t length : {size_t(17), size_t(18), size_t(529), size_t(530), size_t(1234)}) {
    std::string residues;
    for (size_t i = 0; i < length; ++i) residues += letters[random() % letters.size()];
    TAnalysis* run = Run(kGarnierRobsonID, residues);
    ASSERT_NE(run, nullptr);
    std::vector<GraphPoint> sums[4];
    for (int32_t n = 0; n < 4; ++n) sums[n] = PointsOf(*run, n + 1);
    const std::vector<GraphPoint> states = PointsOf(*run, 5), path = PointsOf(*run, 6);
    const size_t windows = length - 16;
    ASSERT_EQ(states.size(), windows);
    ASSERT_EQ(path.size(), windows);
    CSquigglePen pen;
    pen.Reset();
    std::vector<float> expectedMarks;
    for (size_t w = 0; w < windows; ++w) {
      int expected[4] = {0, 0, 0, 0};
      for (size_t j = 0; j < 17; ++j) {
        const GarnierTable* table = GarnierTableOf(uint8_t(std::toupper(residues[w + j])));
        if (table == nullptr) table = GarnierTableOf('A');
        for (size_t row = 0; row < 4; ++row) expected[row] += (*table)[row][j];
      }
      size_t best = 0;
      for (size_t row = 0; row < 4; ++row) {
        ASSERT_EQ(sums[row][w].y, float(expected[row])) << length << " window " << w << " row " << row;
        EXPECT_EQ(sums[row][w].x, float(w + 9));
        if (expected[row] > expected[best]) best = row;
      }
      EXPECT_EQ(states[w].y, float(1 << best)) << length << " window " << w;
      const GraphPoint step = pen.Step(Conformation(best));
      EXPECT_TRUE(path[w].x == step.x && path[w].y == step.y && path[w].tag == step.tag) << length << " window " << w;
      if (w > 0 && GarnierTableOf(uint8_t(residues[w + 16])) == nullptr) expectedMarks.push_back(float(w + 9));
    }
    std::vector<float> marks;
    for (const GraphPoint& p : PointsOf(*run, 1, 2)) marks.push_back(float(p.x));
    EXPECT_EQ(marks, expectedMarks) << length;
  }
}

TEST_F(SecondaryStructure, GarnierRobsonBelowSeventeenResiduesGivesEmptySetsAndFinishes) {
  for (const std::string& residues : {std::string("M"), std::string(16, 'L')}) {
    TAnalysis* run = Run(kGarnierRobsonID, residues);
    ASSERT_NE(run, nullptr);
    for (int32_t n = 1; n <= 6; ++n) EXPECT_TRUE(PointsOf(*run, n).empty()) << residues.size() << " result " << n;
    float minimum = 0, maximum = 0;
    dynamic_cast<TGraphResults&>(*run->GetResultsItem(1)).GetYAxis()->GetRange(minimum, maximum);
    EXPECT_EQ(minimum, -325.0f);
    EXPECT_EQ(maximum, 325.0f);
  }
}

TEST_F(SecondaryStructure, GarnierRobsonFinishGivesTheSumsOneRangeAndTheSquiggleItsMargins) {
  TAnalysis* run = Run(kGarnierRobsonID, ResiduesOfDataFile("sequence/bio-P39896.sp"));
  ASSERT_NE(run, nullptr);
  float lo = 1e9f, hi = -1e9f;
  for (int32_t n = 1; n <= 4; ++n)
    for (const GraphPoint& p : PointsOf(*run, n)) {
      lo = std::min(lo, float(p.y));
      hi = std::max(hi, float(p.y));
    }
  for (int32_t n = 1; n <= 4; ++n) {
    float minimum = 0, maximum = 0;
    dynamic_cast<TGraphResults&>(*run->GetResultsItem(n)).GetYAxis()->GetRange(minimum, maximum);
    EXPECT_EQ(minimum, lo);
    EXPECT_EQ(maximum, hi);
  }
  // The axes along the residues are titled so in the Format dialog, not "Value".
  for (int32_t n = 1; n <= 6; ++n)
    EXPECT_EQ(dynamic_cast<TGraphResults&>(*run->GetResultsItem(n)).GetXAxis()->GetTitle(), "Residue") << n;
  const std::vector<GraphPoint> path = PointsOf(*run, 6);
  ASSERT_EQ(path.size(), PointsOf(*run, 5).size());
  float xmin = 1e9f, xmax = -1e9f;
  for (const GraphPoint& p : path) {
    xmin = std::min(xmin, float(p.x));
    xmax = std::max(xmax, float(p.x));
  }
  float minimum = 0, maximum = 0;
  dynamic_cast<TGraphResults&>(*run->GetResultsItem(6)).GetXAxis()->GetRange(minimum, maximum);
  EXPECT_EQ(minimum, xmin - 2);
  EXPECT_EQ(maximum, xmax + 2);
  // One turn in a run of helix: the path climbs 4 and comes back along x.
  CSquigglePen pen;
  pen.Reset();
  const GraphPoint a = pen.Step(Conformation::kAlpha), t = pen.Step(Conformation::kTurn), c = pen.Step(Conformation::kCoil);
  EXPECT_EQ(a.x, 1.0f);
  EXPECT_EQ(t.x, 1.0f);
  EXPECT_EQ(t.y, 4.0f);
  EXPECT_EQ(Tag(t), 3.0f);
  EXPECT_EQ(c.x, 0.0f);
  EXPECT_EQ(Tag(c), 4.0f);
}

// ---- Chou-Fasman ----------------------------------------------------------------------------------

// Chou and Fasman (1978) helix, sheet and turn parameters x 100, A R N D C Q E G H I L K M F P S T
// W Y V; the 1974 helix and sheet sets are the other panel choice.
const int kHelix78[20] = {139, 100, 78, 106, 95, 112, 144, 64, 112, 99, 130, 121, 132, 111, 55, 72, 78, 103, 73, 97};
const int kSheet78[20] = {79, 94, 66, 66, 107, 100, 51, 87, 83, 157, 117, 73, 101, 123, 62, 94, 133, 124, 131, 164};
const int kTurn[20] = {66, 95, 156, 146, 119, 98, 74, 156, 95, 47, 59, 101, 60, 60, 152, 143, 96, 96, 114, 50};

// The rule re-computed: one letter per window of four (H, E, T, or '-' for coil).
std::string ReferenceChouFasman(const std::string& peptide) {
  std::string out;
  const auto index = [](char c) { return int(AminoAcidLetterToIndex(uint8_t(c))); };
  const auto value = [&](const int* table, char c) { return index(c) < 20 ? double(table[index(c)]) : 0.0; };
  for (size_t k = 0; k + 4 <= peptide.size(); ++k) {
    double pa = 0, pb = 0, pt = 0, bend = 1;
    for (size_t i = 0; i < 4; ++i) {
      pa += value(kHelix78, peptide[k + i]) / 4;
      pb += value(kSheet78, peptide[k + i]) / 4;
      pt += value(kTurn, peptide[k + i]) / 4;
      bend *= ChouTurnValue(int(i), index(peptide[k + i]));
    }
    const bool turn = pt > 100 && bend > 7.5e-5;
    char state;
    if (pa > pb) state = pa > pt ? (pa > 100 ? 'H' : '-') : (turn ? 'T' : '-');
    else state = pb > pt ? (pb > 100 ? 'E' : '-') : (turn ? 'T' : '-');
    out += state;
  }
  return out;
}

TEST_F(SecondaryStructure, ChouFasmanStatesFollowTheRuleOnShortPeptides) {
  const char* peptides[] = {"AEEL",  "MEELLKKA", "VIVYTVIV", "NPDGNPDG", "GSGSGSGS", "AAAAVVVVNPDG",
                            "KLAEELLKKLAEE", "CYFWTIVNPGDS", "PPPP", "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQ"};
  std::string seen;
  for (const char* peptide : peptides) seen += ReferenceChouFasman(peptide);
  for (char state : {'H', 'E', 'T', '-'}) EXPECT_NE(seen.find(state), std::string::npos) << "the table covers " << state;
  for (const char* peptide : peptides) {
    TAnalysis* run = Run(kChouFasmanID, peptide);
    ASSERT_NE(run, nullptr);
    const std::vector<GraphPoint> path = PointsOf(*run, 6);
    const std::vector<GraphPoint> states = PointsOf(*run, 4);
    const std::string expected = ReferenceChouFasman(peptide);
    ASSERT_EQ(path.size(), expected.size()) << peptide;
    std::string got;
    size_t stateIndex = 0;
    for (size_t k = 0; k < path.size(); ++k) {
      const float code = Tag(path[k]);
      const char state = code == 1.0f ? 'H' : code == 2.0f ? 'E' : code == 3.0f ? 'T' : '-';
      got += state;
      if (state == '-') continue;
      // Averages of window k sit at x = k + 2 (1-based k), bend probabilities at k + 4.
      ASSERT_LT(stateIndex, states.size());
      EXPECT_EQ(states[stateIndex].x, float(k + 1) + (state == 'T' ? 3.0f : 1.0f)) << peptide;
      EXPECT_EQ(states[stateIndex].y, state == 'H' ? 1.0f : state == 'E' ? 2.0f : 4.0f);
      ++stateIndex;
    }
    EXPECT_EQ(stateIndex, states.size()) << peptide;
    EXPECT_EQ(got, expected) << peptide;
    EXPECT_TRUE(PointsOf(*run, 1, 2).empty()) << "the second alpha set stays empty";
  }
}

TEST_F(SecondaryStructure, ChouFasmanDecisionIsStrictAndTiesGoToTheTurnTest) {
  EXPECT_EQ(ChouFasmanState(100, 90, 80, 1e-3), Conformation::kCoil) << "100 never passes";
  EXPECT_EQ(ChouFasmanState(120, 120, 80, 1e-3), Conformation::kBeta) << "Pa = Pb above Pt goes to beta";
  EXPECT_EQ(ChouFasmanState(120, 90, 120, 1e-3), Conformation::kTurn) << "Pa = Pt goes to the turn test";
  EXPECT_EQ(ChouFasmanState(120, 90, 120, 7.5e-5), Conformation::kCoil) << "the threshold itself is coil";
  EXPECT_EQ(ChouFasmanState(90, 95, 101, 1e-3), Conformation::kTurn);
}

TEST_F(SecondaryStructure, ChouFasmanGivesDefinedValuesForLettersOutsideTheTwentyAndShortInputs) {
  // Stop, X and other letters score 0 in the averages and take the bend tables' column means.
  TAnalysis* run = Run(kChouFasmanID, "AX*BKL");
  ASSERT_NE(run, nullptr);
  const std::vector<GraphPoint> alpha = PointsOf(*run, 1), bend = PointsOf(*run, 3);
  ASSERT_EQ(alpha.size(), 3u);
  EXPECT_FLOAT_EQ(alpha[0].y, (139.0f + 0 + 0 + 0) / 4);
  EXPECT_EQ(alpha[0].x, 2.0f);
  EXPECT_EQ(bend[0].x, 4.0f);
  for (const GraphPoint& p : bend) EXPECT_TRUE(std::isfinite(p.y) && p.y > 0) << p.x;
  for (int position = 0; position < 4; ++position)
    for (int index : {kAminoAcidStop, kAminoAcidNone, kAminoAcidUnreadable}) {
      double mean = 0;
      for (int a = 0; a < 20; ++a) mean += ChouTurnValue(position, a) / 20.0;
      EXPECT_NEAR(ChouTurnValue(position, index), mean, 1e-6);
    }
  // Fewer than four residues: no window, empty state and squiggle sets, a finished run.
  run = Run(kChouFasmanID, "MKT");
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(PointsOf(*run, 4).empty());
  EXPECT_TRUE(PointsOf(*run, 6).empty());
}

TEST_F(SecondaryStructure, ParametersKeepTheirSettingThroughTheStreamAndCopies) {
  TChouFasmanArgs args;
  args.fFirstScorerSet = true;
  CMemoryStream_AC stream;
  args.WriteTo(stream);
  stream.SetPosition(0);
  TChouFasmanArgs read;
  read.ReadFrom(stream);
  EXPECT_TRUE(read.fFirstScorerSet);
  std::unique_ptr<TChouFasmanArgs> copy(args.Clone(nullptr));
  EXPECT_TRUE(copy->fFirstScorerSet);
  TChouFassManArgs legacy;
  std::unique_ptr<TChouFasmanArgs> legacyCopy(legacy.Clone(nullptr));
  EXPECT_EQ(typeid(*legacyCopy), typeid(TChouFasmanArgs));
  TRobsonArgs robson;
  std::unique_ptr<TGarnierRobsonArgs> robsonCopy(robson.Clone(nullptr));
  EXPECT_EQ(typeid(*robsonCopy), typeid(TGarnierRobsonArgs));
  EXPECT_EQ(robson.GetClassID(), 0x2000D);
}

TEST_F(SecondaryStructure, TheFirstParameterSetChangesTheHelixAverages) {
  const std::string peptide = "AEELLKKA";
  TAnalysis* second = Run(kChouFasmanID, peptide);
  TAnalysis* first = Run(kChouFasmanID, peptide, [](TAnalysisArgs& args) {
    dynamic_cast<TChouFasmanArgs&>(args).fFirstScorerSet = true;
  });
  ASSERT_TRUE(first != nullptr && second != nullptr);
  EXPECT_FLOAT_EQ(PointsOf(*second, 1)[0].y, (139 + 144 + 144 + 130) / 4.0f);
  EXPECT_FLOAT_EQ(PointsOf(*first, 1)[0].y, (142 + 151 + 151 + 121) / 4.0f);
}

}  // namespace
}  // namespace quillon::test
