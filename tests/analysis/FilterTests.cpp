// The data filters' worked examples, and the segment-swap shuffle with the sequence transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyses/dna/ShuffleTransforms.h"
#include "analysis/DataFilters.h"
#include "platform/core/Exceptions.h"
#include "platform/files/FileStream.h"
#include "tables/CodonTable.h"
#include "tables/PeptideScorer.h"
#include "tests/analysis/AnalysisTestSupport.h"

using namespace quillon::test;

namespace {

// A scale giving A R N D ... V the values 1 to 20 (its stored range is empty: midpoint 0).
class TCountingScorer : public TPeptideScorer {
 public:
  TCountingScorer() {
    int16_t values[20];
    for (int16_t i = 0; i < 20; ++i) values[i] = int16_t(i + 1);
    SetScores(values);
  }
};

std::unique_ptr<TCodonMapper> StandardCode() {
  auto* file = new TFile('Tab4', 'Quil');
  file->SpecifyPath(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "Code 1 Standard.tb4");
  AutoFileStream stream(file);
  auto mapper = std::make_unique<TCodonMapper>();
  mapper->ReadFromTableFile(stream);
  return mapper;
}

std::vector<std::pair<float, float>> PointsOf(TGraphPoints& points) {
  std::vector<std::pair<float, float>> list;
  for (int32_t i = 1; i <= points.GetCount(); ++i) list.emplace_back(points.GetPoint(i).x, points.GetPoint(i).y);
  return list;
}

// Running medians of windows 3, 5, ... 2s - 1 in series, each prefilled with the fill value, the
// way the cascade is specified: an independent reference.
std::vector<float> MedianCascade(const std::vector<float>& input, int32_t stages, float fill) {
  std::vector<float> values = input;
  for (int32_t d = 2; d <= std::max(stages, 2); ++d) {
    const size_t window = size_t(2 * d - 1);
    std::vector<float> ring(window, fill), out;
    for (float v : values) {
      ring.erase(ring.begin());
      ring.push_back(v);
      std::vector<float> sorted = ring;
      std::sort(sorted.begin(), sorted.end());
      out.push_back(sorted[size_t(d - 1)]);
    }
    values = out;
  }
  return values;
}

using Filters = AnalysisTest;

}  // namespace

TEST_F(Filters, TheWorkedExamplesOfTheWindowFilters) {
  TCountingScorer scorer;
  std::unique_ptr<TCodonMapper> code = StandardCode();
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TDataFilter>(TGraphPoints*)> make;
    std::string residues;
    std::vector<std::pair<float, float>> points;
  };
  const Case cases[] = {
      // A window of 5 emits at its fifth residue the mean of five, at a - 2 + 5.
      {"average of 5", [&](TGraphPoints* p) { return std::make_unique<TAverageFilter>(5, &scorer, p, 10); },
       "ARNDCQ", {{13, 3}, {14, 4}}},
      {"average of 5 fed 4", [&](TGraphPoints* p) { return std::make_unique<TAverageFilter>(5, &scorer, p, 10); },
       "ARND", {}},
      // Equal values v over a window of n give (v / 0.62) to the power n.
      {"product of 3", [&](TGraphPoints* p) { return std::make_unique<TProductFilter>(3, &scorer, p, 10); },
       "AAAA", {{12, 4.1958981f}, {13, 4.1958981f}}},
      {"turns", [&](TGraphPoints* p) { return std::make_unique<TChouFilter>(0, p); }, "NPDG", {{4, 0.0013185269f}}},
      // I and I next to the centre are rigid: the third column.
      {"flexibility, two rigid", [&](TGraphPoints* p) { return std::make_unique<TSideFlexFilter>(p, 0); },
       "GSIKIEG", {{4, 0.938625f}}},
      // D (1.033) and R (1.038) are not rigid: the first column.
      {"flexibility, none rigid", [&](TGraphPoints* p) { return std::make_unique<TSideFlexFilter>(p, 0); },
       "GSDKRKG", {{4, 1.0870625f}}},
      // Without a start: from the frame start to each stop.
      {"ORFs without start", [&](TGraphPoints* p) {
         return std::make_unique<TORFFilter>(0, 12, 1, true, true, p, code.get());
       }, "AAATAAGGGTGA", {{0, 5}, {6, 11}}},
      // A stop right after a start is an ORF of one codon; on the reverse strand it is mirrored.
      {"ORF of one codon", [&](TGraphPoints* p) {
         return std::make_unique<TORFFilter>(0, 6, 1, false, true, p, code.get());
       }, "ATGTAA", {{0, 5}}},
      {"ORF of one codon, reverse", [&](TGraphPoints* p) {
         return std::make_unique<TORFFilter>(0, 6, 1, false, false, p, code.get());
       }, "ATGTAA", {{0, 5}}},
      {"ORF in frame 1", [&](TGraphPoints* p) {
         return std::make_unique<TORFFilter>(1, 9, 1, false, true, p, code.get());
       }, "ATGAAATAG", {{1, 9}}},
      // Medians of 3 with a fill of 0: median(0, 0, 1), median(0, 1, 2), median(1, 2, 3).
      {"running median", [&](TGraphPoints* p) { return std::make_unique<TModeFilter>(2, &scorer, p, 5); },
       "ARN", {{5, 0}, {6, 1}, {7, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T2DGraphPoints points(fNotebook.get());
    std::unique_ptr<TDataFilter> filter = c.make(&points);
    for (char letter : c.residues) filter->AddResidue(uint8_t(letter));
    const auto got = PointsOf(points);
    ASSERT_EQ(got.size(), c.points.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.points[i].first) << i;
      EXPECT_NEAR(got[i].second, c.points[i].second, 1e-5) << i;
    }
  }
}

// A forward frame-0 scan fed the same 30 residues twice, inside an ORF at the end of the first
// pass: the second pass closes it at its first stop (index 6, so y = 30 + 6 + 2) and then ignores
// everything, the later start codon included.
TEST_F(Filters, TheORFScanClosesTheORFItIsInOnTheWrapPass) {
  std::unique_ptr<TCodonMapper> code = StandardCode();
  const std::string residues = "CCCCCCTAACCCCCCCCCCCCATGCCCCCC";
  ASSERT_EQ(residues.size(), 30u);
  T2DGraphPoints points(fNotebook.get());
  TORFFilter scan(0, 30, 2, false, true, &points, code.get());
  for (char c : residues) scan.AddResidue(uint8_t(c));
  EXPECT_EQ(points.GetCount(), 0);
  scan.StopAfterNextORF();
  for (char c : residues) scan.AddResidue(uint8_t(c));
  scan.FlushOpenORF();
  EXPECT_EQ(PointsOf(points), (std::vector<std::pair<float, float>>{{21, 38}}));
  // An ORF still open at the end is reported by the flush.
  T2DGraphPoints open(fNotebook.get());
  TORFFilter unfinished(0, 9, 1, false, true, &open, code.get());
  for (char c : std::string("ATGCCCGGG")) unfinished.AddResidue(uint8_t(c));
  unfinished.FlushOpenORF();
  EXPECT_EQ(PointsOf(open), (std::vector<std::pair<float, float>>{{0, 8}}));  // to the last codon's end
}

TEST_F(Filters, CascadedMediansAndCodonPreferences) {
  TCountingScorer scorer;
  const std::string residues = "WARNDVCQEGHILKMFPSTYWVAR";
  std::vector<float> values;
  for (char c : residues) values.push_back(scorer.GetScore(uint8_t(c)));
  for (int32_t stages : {2, 3, 4}) {
    SCOPED_TRACE(stages);
    T2DGraphPoints points(fNotebook.get());
    TModeFilter cascade(stages, &scorer, &points, 0);
    for (char c : residues) cascade.AddResidue(uint8_t(c));
    cascade.Flush(stages);
    std::vector<float> flushed = values;
    const int32_t extra = stages >= 3 ? (stages - 2) * (stages + 1) / 2 : 0;
    flushed.insert(flushed.end(), size_t(extra), scorer.GetMidpoint());
    const std::vector<float> expected = MedianCascade(flushed, stages, scorer.GetMidpoint());
    const auto got = PointsOf(points);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].second, expected[i]) << i;
    const std::vector<float>& sorted = cascade.Sorted();
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  }
  // Codon preference over a window of one codon: e to the codon's log preference; a codon with
  // an N marks the second point set once.
  auto* file = new TFile('Tab5', 'Quil');
  file->SpecifyPath(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "E. coli K12.tb5");
  AutoFileStream stream(file);
  TCodonPreferenceMapper preferences;
  preferences.ReadFromTableFile(stream);
  preferences.ComputeExpected(1, 1, 1, 1);
  preferences.ComputeRatios();
  T2DGraphPoints main(fNotebook.get()), unknown(fNotebook.get());
  TCodonPrefFilter filter(1, &main, &unknown, 1, 0, &preferences);
  for (char c : std::string("ATGCTGANG")) filter.AddResidue(uint8_t(c));
  ASSERT_EQ(main.GetCount(), 3);
  EXPECT_NEAR(main.GetPoint(1).y, std::exp(double(preferences.GetLogRatio(14))), 1e-4);  // ATG
  EXPECT_NEAR(main.GetPoint(2).y, std::exp(double(preferences.GetLogRatio(30))), 1e-4);  // CTG
  EXPECT_NEAR(main.GetPoint(3).y, std::exp(double(preferences.GetLogRatio(2))), 1e-4);   // AAG for ANG
  EXPECT_EQ(main.GetPoint(1).x, 2.0f);  // start 0 - (3 x 1) / 2 = -1, then one codon on
  EXPECT_EQ(unknown.GetCount(), 1);
  EXPECT_THROW(TModeFilter(2, nullptr, &main, 0), std::logic_error);
}

TEST_F(Filters, ShufflesKeepTheLettersAndRepeatThemselves) {
  std::string text;
  for (int i = 0; i < 500; ++i) text.push_back("ACGTN"[(i * 13 + i / 7) % 5]);
  auto counts = [](const std::string& s) {
    std::map<char, int> n;
    for (char c : s) ++n[c];
    return n;
  };
  auto shuffled = [&](const std::string& input, int32_t swaps, int32_t length) {
    CMemoryStream_AC stream(input);
    ShuffleSequenceSegments(stream, swaps, length, nullptr);
    return stream.BytesAsString();
  };
  const std::string once = shuffled(text, 1000, 1);
  EXPECT_NE(once, text);
  EXPECT_EQ(counts(once), counts(text));
  EXPECT_EQ(shuffled(text, 1000, 1), once);  // the generator starts at its fixed state each time
  EXPECT_EQ(shuffled(text, 0, 1), text);
  EXPECT_EQ(shuffled("AC", 50, 1), "AC");    // 2 x L or less stays
  EXPECT_EQ(shuffled("ACGTAC", 50, 3), "ACGTAC");
  // Longer segments never overlap and stay inside, even in short texts.
  for (const std::string& small : {std::string("ACGTACG"), std::string("ACGTACGTAC"), text}) {
    const std::string out = shuffled(small, 300, 3);
    EXPECT_EQ(counts(out), counts(small));
  }
  // With a run, the swaps stop at the cancel of an aborted run.
  TAnalysis run(kEachSequenceID, nullptr);
  run.StartTask();
  run.Abort();
  CMemoryStream_AC stream(text);
  EXPECT_THROW(ShuffleSequenceSegments(stream, 10, 1, &run), CException_AC);
  EXPECT_EQ(counts(stream.BytesAsString()), counts(text));
  fScheduler->RemoveRun(&run);
}

TEST_F(Filters, TransformsWriteTheirTextAndKeepTheirNumbers) {
  FakeSequenceDocument& document = OpenDocument("dna");
  const std::string residues = "ACGTTGCAACGTACGTTTTTGGGGCCCCAAAA";
  TSequence* sequence = Add(document, "s", residues);
  std::unique_ptr<TInputArgs> input = InputOf(document, {sequence});
  auto transform = [&](TFilterArgs& args) {
    TCloneableList results;
    args.SetRunData(nullptr, fNotebook.get(), &results, input->GetSpecifiers());
    args.CreateResults();
    args.Compute();
    auto* text = dynamic_cast<TStreamResults*>(results.At(1));
    std::string bytes = StreamBytes(text->GetTextStream());
    args.CleanUp();
    return bytes;
  };
  TShuffleDnaArgs shuffle;
  shuffle.fSwapCount = 200;
  const std::string shuffled = transform(shuffle);
  ASSERT_EQ(shuffled.size(), residues.size());
  EXPECT_NE(shuffled, residues);
  EXPECT_EQ(std::count(shuffled.begin(), shuffled.end(), 'G'), std::count(residues.begin(), residues.end(), 'G'));
  EXPECT_EQ(transform(shuffle), shuffled);
  shuffle.fSwapCount = 0;
  EXPECT_EQ(transform(shuffle), residues);
  TEvolveDnaArgs evolve;
  EXPECT_EQ(transform(evolve), "");
  EXPECT_EQ(evolve.MapResidue('G'), 'g');
  EXPECT_EQ(evolve.MapResidue('3'), '3');
  // Stored and read again, the numbers the shuffle ignores survive too.
  shuffle.fSecondNumber = 77;
  CMemoryStream_AC stream;
  stream.WriteObject(&shuffle);
  stream.SetPosition(0);
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* read = dynamic_cast<TShuffleDnaArgs*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->fSecondNumber, 77);
  EXPECT_EQ(read->fSegmentLength, 1);
  // Old names make the newer classes; the transforms have no settings-item resource.
  std::unique_ptr<TObject> old(NewObjectByClassName("TShufflePepArgs"));
  auto* pep = dynamic_cast<TShufflePeptideArgs*>(old.get());
  ASSERT_NE(pep, nullptr);
  std::unique_ptr<TAnalysisArgs> copy(pep->Clone(nullptr));
  EXPECT_EQ(copy->GetClassID(), int32_t(kShufflePeptideArgsClassID));
  EXPECT_THROW(pep->GetPanelResourceID(), std::logic_error);
  EXPECT_THROW(shuffle.UpdateView(), std::logic_error);
}
