// Composition along the sequence, base composition and amino-acid composition, run through the
// framework as the Analysis menu runs them. Expected counts of real sequences come from EMBOSS
// compseq (tests/data/analyses); windows are checked against counts made here letter by letter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "analyses/dna/Composition.h"
#include "analysis/AxisFormat.h"
#include "analysis/TitleFormat.h"
#include "analysis/DataSets.h"
#include "analysis/ResultCellDrawers.h"
#include "app/BlockStream.h"
#include "platform/framework/Controls.h"
#include "tables/TableData.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "analysis/TableResultsView.h"
#include "analysis/ResultTableView.h"
#include "platform/framework/Scroller.h"
#include "tables/TablePanes.h"
#include "ui/FormatString.h"
#include "ui/StyleSheet.h"
#include "app/ViewDocument.h"
#include "platform/framework/Window.h"
#include "tests/ui/FigureHost.h"
#include "platform/gfx/Ports.h"
#include "tests/analyses/AnalysesTestSupport.h"

namespace quillon::test {
namespace {

// The id decides which argument class an analysis carries: 7 goes with TCompositionArgs, 1 with
// TBaseCompositionArgs and 2 with TAminoCompositionArgs. The tests cast to these by reference, so
// a mismatched id ends in std::bad_cast.
constexpr int32_t kCompositionAlongID = 7;
constexpr int32_t kBaseCompositionID = 1;
constexpr int32_t kAminoCompositionID = 2;

// The same seed gives the same letters on every platform, because the output of mt19937 is fixed
// by the standard and the letter is picked by a plain remainder rather than by a library
// distribution.
std::string RandomBases(size_t length, uint32_t seed, const std::string& alphabet = "ACGT") {
  std::mt19937 generator(seed);
  std::string out(length, 'A');
  for (char& c : out) c = alphabet[generator() % alphabet.size()];
  return out;
}

// How many letters of the window starting at `from` (wrapping when circular) are in `bases`.
int CountIn(const std::string& s, int64_t from, int window, const std::string& bases) {
  int count = 0;
  const int64_t n = int64_t(s.size());
  for (int i = 0; i < window; ++i) {
    // The double remainder brings negative positions into range: with 50 letters, position -4
    // becomes 46. The string must not be empty, and since positions past the end wrap as well, a
    // test of a linear sequence has to keep its windows inside by itself.
    const char c = char(std::toupper(static_cast<unsigned char>(s[size_t(((from + i) % n + n) % n)])));
    if (bases.find(c) != std::string::npos) ++count;
  }
  return count;
}

class Composition : public AnalysesTest {
 protected:
  TAnalysis* Along(const std::string& residues, const std::function<void(TCompositionArgs&)>& setup = nullptr,
                   bool circular = false) {
    TSequence* sequence = NewSequence(residues);
    // The cast is unchecked, so a circular run is possible only with a nucleotide sequence. The
    // flag is set before the run reads the sequence.
    if (circular) static_cast<TNucleotideSequence*>(sequence)->SetCircular(true);
    return RunAnalysis(kCompositionAlongID, DocumentOf(sequence), sequence, [&](TAnalysisArgs& args) {
      if (setup) setup(dynamic_cast<TCompositionArgs&>(args));
    });
  }
  // The bars of a histogram run: label text and height.
  std::map<std::string, float> Bars(TAnalysis& run) {
    // Joins two sources by x: the axis labels give a name for each position, the points give the
    // height there. A point without a label makes names.at throw, which fails the test instead of
    // dropping the bar.
    auto& histogram = dynamic_cast<THistogramResults&>(Graph(run));
    TLabelData* labels = histogram.GetCategoryAxis()->GetLabelData();
    std::map<float, std::string> names;
    int64_t offset = 0;
    // The offset is carried from one label to the next through GetLabel, and it is what ends the
    // loop.
    while (labels != nullptr && labels->HasMoreLabels(offset)) {
      int32_t position = 0;
      Str255 text;
      labels->GetLabel(position, text, offset);
      float x;
      // The label's position is handed over in an int32_t that holds the bits of a float. Copying
      // the bytes recovers it; a numeric conversion would give a wrong x and the lookup below
      // would fail.
      std::memcpy(&x, &position, sizeof x);
      names[x] = text;
    }
    std::map<std::string, float> bars;
    for (const GraphPoint& p : Points(run)) bars[names.at(p.x)] = p.y;
    return bars;
  }
  // The kind is that of the sequence, 1 for DNA and 2 for protein, and has to suit the analysis
  // id.
  TAnalysis* Counted(int32_t id, const std::string& residues, int32_t kind,
                     const std::function<void(TAnalysisArgs&)>& setup = nullptr) {
    TSequence* sequence = NewSequence(residues, kind);
    return RunAnalysis(id, DocumentOf(sequence), sequence, setup);
  }
};

TEST_F(Composition, TheDefaultWindowOverALinearSequenceGivesOnePointPerWindowPosition) {
  const std::string dna = RandomBases(100, 7);
  TAnalysis* run = Along(dna);
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(run->GetState(), kRunFinished);
  const std::vector<GraphPoint> points = Points(*run);
  // 100 letters hold 100 - 20 + 1 = 81 windows of 20. A point lies at the middle of its window, so
  // the first, starting at 0, is at x = 10 and the last, starting at 80, at x = 90.
  ASSERT_EQ(points.size(), 81u);
  EXPECT_EQ(points.front().x, 10.0f);
  EXPECT_EQ(points.back().x, 90.0f);
  for (size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(points[i].y, float(CountIn(dna, int64_t(i), 20, "CG")));
  }
  TGraphResults& graph = Graph(*run);
  EXPECT_EQ(graph.GetViewKind(), 27);
  float low, high;
  graph.GetYAxis()->GetRange(low, high);
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 20.0f);
  // C and G are two of the four bases, so the reference line is at half the window, 10 of 20. With
  // all four bases chosen, as in the percentage test below, it is at 100 percent.
  EXPECT_EQ(graph.GetYAxis()->GetReferenceValue(), 10.0f);
  EXPECT_EQ(graph.GetYAxis()->GetTitle(), "C + G");
  EXPECT_EQ(graph.GetTitleFormat()->GetTitle(), "Composition Along Sequence: seq1");
}

TEST_F(Composition, PercentOfAllFourBasesDropsOnlyWhereTheWindowHoldsOtherLetters) {
  std::string dna = RandomBases(60, 3);
  // Neither letter is in "ACGT", so a 'u' in DNA is expected not to count as T. Windows starting
  // at 22 to 30 hold both letters and give 80 percent; those starting at 21 or 31 hold one and
  // give 90.
  dna[30] = 'N';
  dna[31] = 'u';
  for (size_t i = 0; i < 10; ++i) dna[i] = char(std::tolower(dna[i]));  // lower case counts alike
  TAnalysis* run = Along(dna, [](TCompositionArgs& args) {
    // All four flag bits are set, one for each base, as the axis title checked below spells out.
    args.fBaseFlags = 15;
    args.fWindow = 10;
    args.fPercent = true;
  });
  const std::vector<GraphPoint> points = Points(*run);
  ASSERT_EQ(points.size(), 51u);
  for (const GraphPoint& p : points) {
    const int64_t start = int64_t(p.x) - 5;
    // With a window of 10 one letter is worth 10 percent, hence the factor.
    EXPECT_FLOAT_EQ(p.y, float(CountIn(dna, start, 10, "ACGT") * 10)) << p.x;
  }
  EXPECT_EQ(Graph(*run).GetYAxis()->GetReferenceValue(), 100.0f);
  EXPECT_EQ(Graph(*run).GetYAxis()->GetTitle(), "% A + C + T + G");
}

TEST_F(Composition, AStepPlotsEveryStepthWindowAndSpacesThePointSet) {
  const std::string dna = RandomBases(100, 11);
  TAnalysis* run = Along(dna, [](TCompositionArgs& args) { args.fStep = 5; });
  const std::vector<GraphPoint> points = Points(*run);
  // The 81 possible starts, 0 to 80, taken five at a time leave 0, 5, ..., 80.
  ASSERT_EQ(points.size(), 17u);  // x = 10, 15, ..., 90
  for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].x, float(10 + 5 * i));
  auto* set = dynamic_cast<T2DGraphPoints*>(Graph(*run).GetDataSet(1));
  ASSERT_NE(set, nullptr);
  // The set has to know its spacing as well, not just hold points that happen to lie 5 apart.
  EXPECT_EQ(set->GetXStep(), 5.0f);
}

TEST_F(Composition, ACircularSequenceIsReadAcrossItsOrigin) {
  const std::string dna = RandomBases(50, 5);
  TAnalysis* run = Along(dna, [](TCompositionArgs& args) { args.fWindow = 9; }, true);
  const std::vector<GraphPoint> points = Points(*run);
  ASSERT_EQ(points.size(), 51u);  // x = 0 ... 50; the last window is the first again
  // On a circle the window of 9 drawn at x begins at x - 4, so the one at x = 0 begins at -4,
  // which CountIn reads as position 46.
  for (const GraphPoint& p : points) EXPECT_EQ(p.y, float(CountIn(dna, int64_t(p.x) - 4, 9, "CG"))) << p.x;
  EXPECT_EQ(points.front().y, points.back().y);
}

// Only the whole molecule wraps: a range of a circular sequence (through its origin or not) is
// linear, its end is no neighbour of its start; the whole sequence from another origin wraps.
TEST_F(Composition, ARangeOfACircularSequenceIsLinearAndOnlyTheWholeMoleculeWraps) {
  const std::string dna = RandomBases(50, 13);
  struct Case {
    int32_t start, end;
    bool whole;
    std::string read;  // the residues the run reads, from its first
  };
  // The second range runs through the origin: its start is larger than its end, and it reads the
  // last 10 letters followed by the first 10. In the third, start and end are equal, and the flag
  // tells that the whole molecule is meant, read from position 20.
  const Case cases[] = {
      {10, 40, false, dna.substr(10, 30)},
      {40, 10, false, dna.substr(40) + dna.substr(0, 10)},
      {20, 20, true, dna.substr(20) + dna.substr(0, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << (c.whole ? " whole" : ""));
    TSequence* sequence = NewSequence(dna);
    static_cast<TNucleotideSequence*>(sequence)->SetCircular(true);
    TAnalysis* run = RunRange(kCompositionAlongID, sequence, c.start, c.end, [](TAnalysisArgs& args) {
      dynamic_cast<TCompositionArgs&>(args).fWindow = 9;
    }, c.whole);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->GetState(), kRunFinished);
    const std::vector<GraphPoint> points = Points(*run);
    const int64_t length = int64_t(c.read.size());
    if (c.whole) {
      ASSERT_EQ(points.size(), size_t(length + 1));  // x = 0 ... L, windows across the origin
      for (const GraphPoint& p : points) EXPECT_EQ(p.y, float(CountIn(c.read, int64_t(p.x) - 4, 9, "CG"))) << p.x;
    } else {
      // The range 10..40 has 30 residues and so 22 windows; 40..10 has 20 residues and 12 windows.
      // Windows of a linear range begin at x - 5, not at x - 4 as on the circle.
      ASSERT_EQ(points.size(), size_t(length - 9 + 1));  // x = 5 ... 5 + L - 9, every window inside
      EXPECT_EQ(points.front().x, 5.0f);
      for (const GraphPoint& p : points) {
        const int64_t from = int64_t(p.x) - 5;
        // CountIn wraps without complaint, so a window running over the end would be compared with
        // letters from the start. This check stops the test before that.
        ASSERT_LE(from + 9, length) << p.x;
        EXPECT_EQ(p.y, float(CountIn(c.read, from, 9, "CG"))) << p.x;
      }
    }
  }
}

// The figure says why: the window of 20 does not fit the length. The length is read off the x
// axis, which a damaged document may give a range of no number or one far past any residue:
// such a range is said to have nothing plotted, or a length of 0, instead of being made a whole
// number as it is.
TEST_F(Composition, ASequenceNoLongerThanTheWindowGivesNoPoint) {
  // A length equal to the window, 20, is treated like a shorter one and gives no point either.
  for (size_t length : {20u, 15u}) {
    SCOPED_TRACE(length);
    TAnalysis* run = Along(RandomBases(length, 1));
    ASSERT_EQ(run->GetState(), kRunFinished);
    EXPECT_TRUE(Points(*run).empty());
    TAnalysisArgs& args = *run->GetArgs();
    TGraphResults& graph = Graph(*run);
    const std::string said = args.DescribeNothingFound(graph);
    EXPECT_NE(said.find(std::to_string(length)), std::string::npos) << said;
    EXPECT_NE(said.find("20"), std::string::npos) << said;
    // The damaged ranges are tried once, on the run of 15 bases; the last of them, 0 to 14,
    // describes exactly that length.
    if (length != 15) continue;
    // The qualified call takes the base class's general text, which says nothing about a length.
    // It is what a range that cannot be turned into a length should fall back to.
    const Str255 nothing = args.TAnalysisArgs::DescribeNothingFound(graph);
    // Taken before the loop overwrites the axis range, so it is the text for the undamaged axis.
    const Str255 fits = args.DescribeNothingFound(graph);
    const struct {
      float first, last;
      bool lengthTold;
    } ranges[] = {{0, 1e30f, false}, {-1e30f, 1e30f, false}, {0, NAN, false}, {NAN, 14, false},
                  {0, INFINITY, false},  {1e30f, 0, true},      {0, 14, true}};
    for (const auto& r : ranges) {
      SCOPED_TRACE(std::to_string(r.first) + " .. " + std::to_string(r.last));
      graph.GetXAxis()->SetFullRange(r.first, r.last);
      const Str255 text = args.DescribeNothingFound(graph);
      if (r.lengthTold) EXPECT_NE(text, nothing);
      else EXPECT_EQ(text, nothing);
      // The reversed range would give a hugely negative length, which is told as 0 bases.
      if (r.first == 1e30f) EXPECT_NE(text.find("(0 bases)"), std::string::npos) << text;
      // Positions 0 to 14 make 15 residues, so setting this range again has to restore the
      // original text.
      if (r.first == 0 && r.last == 14) EXPECT_EQ(text, fits);
    }
  }
}

TEST_F(Composition, PositionsBeyond16MbStayWhereTheirWindowsAre) {
  // A float raised by 1 at every position stops at 2^24, and one that holds a position past it
  // turns an odd one even: a chromosome's curve goes on, every point at its window's position.
  constexpr int32_t kLength = 16780000;
  std::string chromosome(size_t(kLength), 'A');
  for (size_t i = 0; i < chromosome.size(); i += 7) chromosome[i] = 'G';
  // The odd step makes neighbouring points alternate between even and odd positions, and it keeps
  // the number of points down to 16764 for nearly 17 million windows.
  TAnalysis* run = Along(chromosome, [](TCompositionArgs& args) { args.fStep = 1001; });
  ASSERT_EQ(run->GetState(), kRunFinished);
  const std::vector<GraphPoint> points = Points(*run);
  ASSERT_EQ(points.size(), size_t((kLength - 20) / 1001 + 1));
  // The expected position is calculated in double, which holds these values exactly. Past 2^24 =
  // 16777216 lie the last three points, 16777771, 16778772 and 16779773; a float would miss the
  // two odd ones.
  for (size_t k = 0; k < points.size(); ++k) ASSERT_EQ(points[k].x, 10.0 + 1001.0 * double(k)) << k;
  EXPECT_EQ(points.back().x, 16779773.0);  // odd, past 2^24
}

TEST_F(Composition, StoredSettingsReadBackAndUnusableSizesAreRefused) {
  TCompositionArgs args;
  args.fBaseFlags = 5;
  args.fWindow = 33;
  args.fStep = 4;
  args.fPercent = true;
  // The handle outlives the inner block, so the stream working on it is gone before the handle is
  // disposed of.
  Handle h = NewHandle(0);
  {
    CHandleStream_AC stream(h);
    args.WriteTo(stream);
    stream.SetPosition(0);
    TCompositionArgs back;
    back.ReadFrom(stream);
    EXPECT_EQ(back.fBaseFlags, 5);
    EXPECT_EQ(back.fWindow, 33);
    EXPECT_EQ(back.fStep, 4);
    EXPECT_TRUE(back.fPercent);
    // The last 13 bytes are the composition's own: int32 flags, window, step, byte percent.
    const std::string bytes = StreamBytes(stream);
    ASSERT_GE(bytes.size(), 13u);
    // The length 13 has to be given because the text contains zero bytes, at the first of which a
    // plain C string would end. The integers are stored high byte first; \x21 is the window of 33.
    EXPECT_EQ(bytes.substr(bytes.size() - 13), std::string("\0\0\0\5\0\0\0\x21\0\0\0\4\1", 13));
    for (int32_t window : {0, -3}) {
      args.fWindow = window;
      // Cuts off the previous record, so what is read next is the new one alone.
      stream.SetSize(0);
      stream.SetPosition(0);
      args.WriteTo(stream);
      stream.SetPosition(0);
      TCompositionArgs damaged;
      // Writing lets an unusable window pass; the refusal comes when it is read back, which is
      // where a damaged document would bring one in.
      EXPECT_THROW(damaged.ReadFrom(stream), CException_AC) << window;
    }
  }
  DisposeHandle(h);
}

// ---- Base composition ----------------------------------------------------------------------------

TEST_F(Composition, DinucleotidesOfACGTNCountTheOligosAcrossAnUnknownBaseAsOther) {
  // Five letters make four overlapping pairs: AC, CG, GT and TN. The last holds the unknown base
  // and goes to Other, so each of the four is 25 percent.
  TAnalysis* run = Counted(kBaseCompositionID, "ACGTN", 1, [](TAnalysisArgs& args) {
    auto& base = dynamic_cast<TBaseCompositionArgs&>(args);
    base.fOligoLength = 2;
    base.fPercent = true;
  });
  ASSERT_EQ(run->GetState(), kRunFinished);
  const std::map<std::string, float> bars = Bars(*run);
  ASSERT_EQ(bars.size(), 17u);  // 16 dinucleotides and Other
  for (const auto& [name, y] : bars)
    EXPECT_FLOAT_EQ(y, name == "AC" || name == "CG" || name == "GT" || name == "Other" ? 25.0f : 0.0f) << name;
  EXPECT_EQ(Graph(*run).GetViewKind(), 18);
}

TEST_F(Composition, BaseCountsEqualThoseOfCompseqAcrossChunkBoundaries) {
  const std::string genome = ResiduesOfDataFile("sequence/bio-NC_005816.gb");
  ASSERT_EQ(genome.size(), 9609u);
  for (int16_t n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    TAnalysis* run = Counted(kBaseCompositionID, genome, 1, [n](TAnalysisArgs& args) {
      dynamic_cast<TBaseCompositionArgs&>(args).fOligoLength = n;
    });
    const std::map<std::string, float> bars = Bars(*run);
    int compared = 0;
    for (const auto& row : EmbossRows("analyses/compseq-NC_005816-w" + std::to_string(n) + ".comp")) {
      // Leaves out the lines of the compseq file that are not counts of a plain oligo of this
      // length: headings, totals and its own row for other words.
      if (row.size() < 2 || row[0].size() != size_t(n) || row[0].find_first_not_of("ACGT") != std::string::npos) continue;
      EXPECT_EQ(bars.at(row[0]), std::stof(row[1])) << row[0];
      ++compared;
    }
    // There are 4^n oligos, so 4, 16 and 64 rows must have been compared. Without this count a
    // file that yielded no rows would pass unnoticed.
    EXPECT_EQ(compared, 1 << (2 * n));
    EXPECT_EQ(bars.count("Other"), 0u);  // no unknown base: no Other bar
    EXPECT_EQ(Graph(*run).GetViewKind(), n == 3 ? 21 : 18);
  }
}

// The eight letters give six overlapping triplets: AAA, AAN, ANA, NAA, AAA and AAU. That is AAA
// twice, AAU once, and three across the N that fall under Other.
TEST_F(Composition, TrinucleotidesLieOnTheirSideAndRNAIsLabelledWithU) {
  TSequence* sequence = NewSequence("AAANAAAU");
  // The type has to be set before the run, as the labels follow it: the same triplet would
  // otherwise be looked up as AAT.
  static_cast<TNucleotideSequence*>(sequence)->SetNucleicType(kNucleicRNA);
  TAnalysis* run = RunAnalysis(kBaseCompositionID, DocumentOf(sequence), sequence, [](TAnalysisArgs& args) {
    dynamic_cast<TBaseCompositionArgs&>(args).fOligoLength = 3;
  });
  const std::map<std::string, float> bars = Bars(*run);
  EXPECT_EQ(bars.at("AAA"), 2.0f);
  EXPECT_EQ(bars.at("AAU"), 1.0f);
  EXPECT_EQ(bars.at("Other"), 3.0f);
  EXPECT_EQ(bars.count("AAT"), 0u);
  auto& histogram = dynamic_cast<THistogramResults&>(Graph(*run));
  EXPECT_TRUE(histogram.IsHorizontal());
  EXPECT_FALSE(histogram.GetCategoryAxis()->fShowTitle);
  float low, high;
  histogram.GetValueAxis()->GetRange(low, high);
  EXPECT_EQ(high, 3.0f);  // the largest bar (Other) rounded up to a nice value
}

// With no bases the total is 0, and a percentage calculated by simply dividing by it would not be
// a number.
TEST_F(Composition, AnEmptySequenceShowsZeroPercentages) {
  TAnalysis* run = Counted(kBaseCompositionID, "", 1, [](TAnalysisArgs& args) {
    dynamic_cast<TBaseCompositionArgs&>(args).fPercent = true;
  });
  ASSERT_EQ(run->GetState(), kRunFinished);
  for (const GraphPoint& p : Points(*run)) EXPECT_EQ(p.y, 0.0f) << p.x;  // not NaN
  float low, high;
  dynamic_cast<THistogramResults&>(Graph(*run)).GetValueAxis()->GetRange(low, high);
  // The value axis still needs an extent when every bar is 0, and it gets 0 to 1.
  EXPECT_EQ(high, 1.0f);
}

TEST_F(Composition, AminoAcidCountsEqualThoseOfCompseq) {
  const std::string protein = ResiduesOfDataFile("sequence/bio-P39896.sp");
  ASSERT_EQ(protein.size(), 339u);
  TAnalysis* run = Counted(kAminoCompositionID, protein, 2);
  ASSERT_EQ(run->GetState(), kRunFinished);
  const std::map<std::string, float> bars = Bars(*run);
  EXPECT_EQ(bars.size(), 20u);
  // The order of these letters is the order of the amino-acid indexes, so the place of a letter in
  // the string is the index to ask the three-letter code for: A is 0, R is 1. Rows for letters not
  // listed here are skipped.
  const std::string letters = "ARNDCQEGHILKMFPSTWYV";
  int compared = 0;
  for (const auto& row : EmbossRows("analyses/compseq-P39896-w1.comp")) {
    const size_t index = row[0].size() == 1 ? letters.find(row[0][0]) : std::string::npos;
    if (index == std::string::npos) continue;
    EXPECT_EQ(bars.at(AminoAcidThreeLetterCode(int32_t(index))), std::stof(row[1])) << row[0];
    ++compared;
  }
  // Shows that the file supplied all twenty rows and that the loop did not skip them.
  EXPECT_EQ(compared, 20);
  EXPECT_EQ(Graph(*run).GetYAxis()->GetTitle(), "Occurences");
}

TEST_F(Composition, XAndUnknownLettersMakeAnOtherRow) {
  // Two of the four residues are alanine, and X and B share the one Other bar, so both bars stand
  // at 50 percent.
  TAnalysis* withX = Counted(kAminoCompositionID, "AAXB", 2, [](TAnalysisArgs& args) {
    dynamic_cast<TAminoCompositionArgs&>(args).fPercent = true;
  });
  std::map<std::string, float> bars = Bars(*withX);
  ASSERT_EQ(bars.size(), 21u);
  EXPECT_FLOAT_EQ(bars.at("Ala"), 50.0f);
  EXPECT_FLOAT_EQ(bars.at("Other"), 50.0f);  // X and B together
  EXPECT_EQ(Graph(*withX).GetYAxis()->GetTitle(), "Percentage");
  TAnalysis* plain = Counted(kAminoCompositionID, "AAG", 2);
  bars = Bars(*plain);
  ASSERT_EQ(bars.size(), 20u);
  EXPECT_EQ(bars.at("Ala"), 2.0f);
  float low, high;
  Graph(*plain).GetXAxis()->GetRange(low, high);
  // Twenty bars take 40 units of the axis, two for each.
  EXPECT_EQ(high, 40.0f);  // no Other bar: the category axis ends after the twenty
}

// The cells of a table run: row title -> {occurrences, percentage}; the column titles first.
std::map<std::string, std::pair<std::string, std::string>> Rows(TAnalysis& run, std::vector<std::string>* titles = nullptr) {
  auto* table = dynamic_cast<TCompositionResults*>(run.GetResultsItem(1));
  // A helper with a return value cannot use ASSERT, so it throws, and the test framework reports
  // that as a failure of the test.
  if (table == nullptr || table->GetTable() == nullptr) throw std::logic_error("the run made no table");
  TTextTableData& data = *table->GetTable();
  std::map<std::string, std::pair<std::string, std::string>> rows;
  Str255 title, count, percent;
  if (titles != nullptr) {
    for (int32_t column : {1, 2}) {
      data.GetColumnTitle(column, title);
      titles->push_back(title);
    }
  }
  // Rows and columns of cells count from 1; the titles are asked for separately. Column 1 is the
  // count and column 2 the percentage.
  for (int32_t row = 1; row <= data.GetSize().row; ++row) {
    data.GetRowTitle(row, title);
    data.GetCellText(TableCell{row, 1}, count);
    data.GetCellText(TableCell{row, 2}, percent);
    // Rows with equal titles would fall together here, so the row count the caller checks also
    // shows that the titles are distinct.
    rows[title] = {count, percent};
  }
  return rows;
}

TEST_F(Composition, CountsAsATableGiveOccurrencesAndPercentagesWithAnOtherRowOnlyWhenNeeded) {
  using Row = std::pair<std::string, std::string>;
  // The percentages refer to the number of oligos, not of letters: AAANAAA has 7 letters but 5
  // triplets, of which 2 are AAA (40.0) and 3 contain the N (60.0). The expected rows are a
  // selection, while the row count covers the whole table. The oligo length is 0 where the
  // analysis does not use one.
  const struct {
    int32_t analysis;
    int32_t kind;
    int16_t oligo;
    std::string residues;
    size_t rows;
    std::vector<std::pair<std::string, Row>> expected;
  } cases[] = {
      {kBaseCompositionID, 1, 1, "ACGTACGTAC", 4, {{"A", {"3", "30.0"}}, {"T", {"2", "20.0"}}}},
      {kBaseCompositionID, 1, 2, "ACGTN", 17, {{"AC", {"1", "25.0"}}, {"GT", {"1", "25.0"}}, {"AA", {"0", "0.0"}}, {"Other", {"1", "25.0"}}}},
      {kBaseCompositionID, 1, 3, "AAANAAA", 65, {{"AAA", {"2", "40.0"}}, {"Other", {"3", "60.0"}}}},
      {kBaseCompositionID, 1, 1, "", 4, {{"A", {"0", "0.0"}}, {"G", {"0", "0.0"}}}},
      {kAminoCompositionID, 2, 0, "AAG", 20, {{"Ala", {"2", "66.7"}}, {"Gly", {"1", "33.3"}}, {"Val", {"0", "0.0"}}}},
      {kAminoCompositionID, 2, 0, "AXW", 21, {{"Ala", {"1", "33.3"}}, {"Trp", {"1", "33.3"}}, {"Other", {"1", "33.3"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.residues + " " + std::to_string(c.oligo));
    TAnalysis* run = Counted(c.analysis, c.residues, c.kind, [&c](TAnalysisArgs& args) {
      // The pointer form of the cast gives null for the amino-acid arguments, which is how the two
      // analyses are told apart here.
      if (auto* base = dynamic_cast<TBaseCompositionArgs*>(&args)) {
        base->fOligoLength = c.oligo;
        base->fHistogram = false;
      } else {
        dynamic_cast<TAminoCompositionArgs&>(args).fHistogram = false;
      }
    });
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->GetState(), kRunFinished);
    auto* table = dynamic_cast<TCompositionResults*>(run->GetResultsItem(1));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetViewKind(), 31);
    std::vector<std::string> titles;
    const auto rows = Rows(*run, &titles);
    EXPECT_EQ(titles, (std::vector<std::string>{"Occurences", "Percentage"}));
    EXPECT_EQ(rows.size(), c.rows);
    for (const auto& [name, row] : c.expected) {
      ASSERT_EQ(rows.count(name), 1u) << name;
      EXPECT_EQ(rows.at(name), row) << name;
    }
  }
}

TEST_F(Composition, ATableIsStoredWithItsCellsAndSizesItsColumnsByTheirFirstRows) {
  TAnalysis* run = Counted(kAminoCompositionID, "MKVLA", 2, [](TAnalysisArgs& args) {
    dynamic_cast<TAminoCompositionArgs&>(args).fHistogram = false;
  });
  auto& table = dynamic_cast<TCompositionResults&>(*run->GetResultsItem(1));
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  stream->WriteObject(&table);
  stream->SetPosition(0);
  // ReadObject hands over a new object, which the unique_ptr deletes; the pointer taken from it
  // below only borrows it.
  std::unique_ptr<TObject> object(stream->ReadObject());
  auto* back = dynamic_cast<TCompositionResults*>(object.get());
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->GetTable(), nullptr);
  EXPECT_EQ(back->GetTable()->GetSize().row, 20);
  Str255 text;
  // Row 11 is leucine in the order A, R, N, D, C, Q, E, G, H, I, L. It occurs once among the five
  // residues, which makes 20.0.
  back->GetTable()->GetCellText(TableCell{11, 2}, text);  // Leu
  EXPECT_EQ(text, "20.0");
  // Every row title is measured; every other column settles at its title.
  std::unique_ptr<TResultCellDrawer> drawer = back->MakeCellDrawer();
  const CellTextStyle style{};
  const struct {
    TableCell cell;
    bool settles;
  } cells[] = {{{0, 0}, false}, {{1, 0}, false}, {{2, 0}, false}, {{20, 0}, false}, {{0, 1}, true}, {{0, 2}, true}, {{1, 2}, true}};
  for (const auto& c : cells) {
    // Starts out as the opposite of the expected answer, so the check fails if MeasureCell leaves
    // the flag untouched.
    bool last = !c.settles;
    drawer->MeasureCell(c.cell, style, last);
    EXPECT_EQ(last, c.settles) << c.cell.row << "," << c.cell.column;
  }
}

// A table's figure is sized to show all its rows when the run ends: the twenty amino acids of an
// amino-acid composition; a table taller than the rest of its page is cut at the page's end and
// says how many rows follow.
TEST_F(Composition, ATableFigureShowsAllItsRowsOrSaysHowManyFollow) {
  // The results go into a figure container with one page, as into a notebook.
  SetMainScreenBounds(Rect{0, 0, 900, 1440});
  TViewDocument notebook(nullptr);
  auto* window = new TWindow();
  window->Resize(VPoint{700, 900}, false);
  auto* host = new TFigureHostView(&notebook, VPoint{700, 900});
  window->AddSubView(host);
  window->Open();
  // Deletes the window on every way out, including the early return of a failed ASSERT. Being
  // declared after the notebook, it is destroyed first, while the document that the host view was
  // given still exists.
  struct Close {
    TWindow* window;
    ~Close() { delete window; }
  } close{window};
  std::vector<TTableResultsView*> views;
  // Called with the view of a run's results when it is to be placed. It captures locals of this
  // test by reference, so it can be used only while the test body runs. A failed ASSERT in it
  // leaves just the lambda, not the test.
  fNotebooks.place = [&](TView* view) {
    auto* figure = dynamic_cast<TChildView*>(view);
    ASSERT_NE(figure, nullptr);
    host->AddFigure(figure);
    if (auto* table = dynamic_cast<TTableResultsView*>(view)) views.push_back(table);
  };
  TAnalysis* amino = Counted(kAminoCompositionID, "MKVLAWYHHE", 2, [](TAnalysisArgs& args) {
    dynamic_cast<TAminoCompositionArgs&>(args).fHistogram = false;
  });
  ASSERT_EQ(amino->GetState(), kRunFinished);
  ASSERT_EQ(views.size(), 1u);
  TTableObject* group = views[0]->GetTableObject();
  TResultTableView* table = group->GetTableView();
  ASSERT_EQ(table->GetCellsPane()->GetNumberOfRows(), 20);
  EXPECT_FALSE(table->HasScrollBars());
  EXPECT_FALSE(group->CountRowsNotShown().Any());
  EXPECT_TRUE(group->GetMoreRowsNote().IsEmpty());
  TScroller* cells = static_cast<TView*>(table->GetCellsPane())->GetScroller(true);
  ASSERT_NE(cells, nullptr);
  // The top of row 21 is the bottom of row 20, so a pane reaching that far shows all twenty rows.
  EXPECT_GE(cells->GetSize().v, table->GetCellsPane()->GetRowTop(21));
  // Trinucleotides in 24-point type (a style carried over from a view it replaces): 64 rows, more
  // than the page holds.
  TStyleSheet large;
  TFormatString size;
  SetFormatShort(size, kFormatSize, 24);
  // The four keys are given the same size, so the type grows throughout the table and 64 rows
  // become taller than the page.
  for (OSType key : {OSType('bods'), OSType('rows'), OSType('bodt'), OSType('rowt')}) large.AddStyle(key, size);
  TAnalysis* codons = Counted(kBaseCompositionID, RandomBases(300, 3), 1, [&](TAnalysisArgs& args) {
    auto& base = dynamic_cast<TBaseCompositionArgs&>(args);
    base.fOligoLength = 3;
    base.fHistogram = false;
    args.SetStoredStyleSheet(&large);
  });
  ASSERT_EQ(codons->GetState(), kRunFinished);
  ASSERT_EQ(views.size(), 2u);
  TTableResultsView* tall = views[1];
  std::vector<VRect> pages;
  int32_t gap = 0;
  host->GetPageAreas(pages, gap);
  ASSERT_FALSE(pages.empty());
  // The figure stops exactly at the bottom of the first page, and the rows left over are counted
  // and announced in the note.
  EXPECT_EQ(tall->GetBounds().bottom, pages[0].bottom);
  EXPECT_GT(tall->GetTableObject()->CountRowsNotShown().rows, 0);
  EXPECT_FALSE(tall->GetTableObject()->GetMoreRowsNote().IsEmpty());
}

TEST_F(Composition, TheRowTitleColumnOfATableFitsItsWidestTitle) {
  // "AA" and "AC" lead; wider titles ("GG", "Other") come later and must not be cut short.
  TAnalysis* run = Counted(kBaseCompositionID, "AAGGWWTTMMCC", 1, [](TAnalysisArgs& args) {
    auto& base = dynamic_cast<TBaseCompositionArgs&>(args);
    base.fOligoLength = 2;
    base.fHistogram = false;
  });
  auto& table = dynamic_cast<TCompositionResults&>(*run->GetResultsItem(1));
  std::unique_ptr<TResultCellDrawer> drawer = table.MakeCellDrawer();
  // The same style is used for both passes, so the two widths can be compared.
  const CellTextStyle style{0, 0, 10, {}};
  int16_t width = 0, widest = 0;
  bool last = false;
  // Measures from the title row downwards and stops as soon as the drawer says that the column is
  // settled.
  for (int32_t row = 0; !last && row <= drawer->CountRows(); ++row)
    width = std::max(width, drawer->MeasureCell(TableCell{row, 0}, style, last));
  // Measures all the rows whatever the drawer says, with a fresh flag each time. If the first pass
  // had stopped early, at "AA" say, its width would fall short of this one.
  for (int32_t row = 1; row <= drawer->CountRows(); ++row) {
    bool ignored = false;
    widest = std::max(widest, drawer->MeasureCell(TableCell{row, 0}, style, ignored));
  }
  // Sixteen dinucleotides and Other, into which the pairs with W or M go.
  EXPECT_EQ(drawer->CountRows(), 17);
  EXPECT_EQ(width, widest);
}

TEST_F(Composition, ThePanelsOfferTheTableAndKeepTheChoice) {
  for (int32_t id : {kBaseCompositionID, kAminoCompositionID}) {
    SCOPED_TRACE(id);
    // The panel needs no input, so the analysis is made without one and is never run.
    auto analysis = std::make_unique<TAnalysis>(id, nullptr);
    auto& args = dynamic_cast<TCountingArgs&>(*analysis->GetArgs());
    args.fHistogram = false;
    args.MakeView(true);
    // UpdateView carries the settings into the controls and UpdateFromView carries them back. The
    // test sets the table in the arguments, expects it in the cluster, then changes the cluster
    // and expects the histogram in the arguments.
    args.UpdateView();
    auto* show = dynamic_cast<TCluster*>(args.GetView()->FindSubView('sing'));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->GetSelectedId(), IDType('tabl'));
    EXPECT_TRUE(args.GetView()->FindSubView('tabl')->IsEnabled());
    show->SelectById('grph', false);
    args.UpdateFromView();
    EXPECT_TRUE(args.fHistogram);
    args.DisposeView();
  }
}

// What the histogram bars show means nothing for a table: that choice is dimmed while the table is
// chosen, in the panel as it opens and as the user clicks between the two presentations.
TEST_F(Composition, TheBarsChoiceIsDimmedWhileTheTableIsChosen) {
  for (int32_t id : {kBaseCompositionID, kAminoCompositionID}) {
    for (bool storedHistogram : {true, false}) {
      SCOPED_TRACE(std::to_string(id) + (storedHistogram ? " histogram" : " table"));
      auto analysis = std::make_unique<TAnalysis>(id, nullptr);
      auto& args = dynamic_cast<TCountingArgs&>(*analysis->GetArgs());
      args.fHistogram = storedHistogram;
      args.MakeView(true);
      args.UpdateView();
      TView* panel = args.GetView();
      auto* histogram = dynamic_cast<TRadio*>(panel->FindSubView('grph'));
      auto* table = dynamic_cast<TRadio*>(panel->FindSubView('tabl'));
      auto* bars = dynamic_cast<TControl*>(panel->FindSubView('ptyp'));
      auto* percent = dynamic_cast<TControl*>(panel->FindSubView('nPer'));
      ASSERT_NE(histogram, nullptr);
      ASSERT_NE(table, nullptr);
      ASSERT_NE(bars, nullptr);
      ASSERT_NE(percent, nullptr);
      // Each of the two conditions asks for all three controls to agree, so neither is the
      // opposite of the other: a panel with only some of them dimmed satisfies neither.
      auto barsUsable = [&] {
        return !bars->IsDimmed() && panel->FindSubView('nSum')->IsEnabled() && percent->IsEnabled();
      };
      auto barsDimmed = [&] {
        return bars->IsDimmed() && !panel->FindSubView('nSum')->IsEnabled() && !percent->IsEnabled();
      };
      EXPECT_TRUE(storedHistogram ? barsUsable() : barsDimmed());
      // A click is used rather than SelectById because the dimming has to follow the user's action
      // in the open panel.
      table->DoClick(nullptr);
      EXPECT_TRUE(barsDimmed());
      histogram->DoClick(nullptr);
      EXPECT_TRUE(barsUsable());
      // The choice itself is kept while dimmed.
      percent->DoClick(nullptr);
      table->DoClick(nullptr);
      args.UpdateFromView();
      EXPECT_FALSE(args.fHistogram);
      // The percentage was chosen while the histogram was selected; it must still be read from a
      // control that has been dimmed since.
      EXPECT_TRUE(args.fPercent);
      args.DisposeView();
    }
  }
}

TEST_F(Composition, SwitchingPresentationWithTheStoredStyleAsksFirst) {
  // Answer 1 lets the change through and answer 2 makes Validate refuse it. In the third case the
  // answer would also be a refusal, but with the default style no question is asked and the panel
  // is valid.
  const struct {
    int16_t style;
    int16_t answer;
    bool asked;
    bool valid;
  } cases[] = {{kStoredStyle, 1, true, true}, {kStoredStyle, 2, true, false}, {kDefaultStyle, 2, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.answer));
    // Alerts and the answer to them belong to the fixture and carry over between the cases, so
    // both are set anew before each panel.
    fAlerts.clear();
    fAlertAnswer = c.answer;
    auto analysis = std::make_unique<TAnalysis>(kBaseCompositionID, nullptr);
    auto& args = dynamic_cast<TCountingArgs&>(*analysis->GetArgs());
    args.MakeView(true);
    args.UpdateView();
    auto* styles = dynamic_cast<TPopup*>(args.GetView()->FindSubView('spop'));
    auto* show = dynamic_cast<TCluster*>(args.GetView()->FindSubView('sing'));
    ASSERT_NE(styles, nullptr);
    ASSERT_NE(show, nullptr);
    styles->SetCurrentItem(c.style, false);
    ASSERT_EQ(styles->GetCurrentItem(), c.style);
    show->SelectById('tabl', false);  // stored: histogram
    // Validate compares the choice in the panel with the stored presentation, so it has to be
    // called before the panel's values are taken over.
    EXPECT_EQ(args.Validate(), c.valid);
    ASSERT_EQ(fAlerts.size(), c.asked ? 1u : 0u);
    if (c.asked) EXPECT_NE(fAlerts[0].find("other presentation"), std::string::npos) << fAlerts[0];
    args.DisposeView();
  }
  fAlerts.clear();
}

TEST_F(Composition, NiceValuesAndOligoNames) {
  // Nice values keep one leading digit. The flag rounds towards the larger number, not away from
  // zero, so -347 becomes -300.
  EXPECT_FLOAT_EQ(RoundToNiceValue(0.0734f, true), 0.08f);
  EXPECT_FLOAT_EQ(RoundToNiceValue(347.0f, false), 300.0f);
  EXPECT_EQ(RoundToNiceValue(0.0f, true), 0.0f);
  EXPECT_FLOAT_EQ(RoundToNiceValue(-347.0f, true), -300.0f);
  EXPECT_EQ(OligoIndexToText(0, 3, false), "AAA");
  // The index is read as a number in base 4 with A, C, G, T as the digits 0 to 3: 27 = 1 * 16 + 2
  // * 4 + 3 gives C, G, T. The last argument writes U in place of T.
  EXPECT_EQ(OligoIndexToText(27, 3, false), "CGT");
  EXPECT_EQ(OligoIndexToText(63, 3, true), "UUU");
}

}  // namespace
}  // namespace quillon::test
