// The global alignment: the matrix on small pairs whose alignments can be worked out by hand, the
// scores of real pairs against those EMBOSS needle and Biopython's PairwiseAligner gave for the
// same matrix and gap costs (tests/data/analyses/global-align-scores.tsv), the significance test,
// the column classes, the stored forms and the text the results view exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "analyses/comparison/AlignmentMatrix.h"
#include "analyses/comparison/GlobalAlign.h"
#include "analyses/comparison/GlobalAlignPlot.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analyses/comparison/GlobalAlignView.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisResults.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "analysis/TitleFormat.h"
#include "app/TempFile.h"
#include "app/ViewDocument.h"
#include "app/BlockStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "platform/files/Files.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EventHandler.h"
#include "platform/framework/ImageExport.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceStream.h"
#include "ui/DocumentView.h"
#include "tests/analyses/ComparisonTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quillon::test {
namespace {

// A sequence held as text.
class CTextStream : public TAbstractSequenceStream {
 public:
  explicit CTextStream(std::string text, bool rna = false) : TAbstractSequenceStream(1, false, rna), fText(std::move(text)) {}
  int32_t GetPosition() const override { return fPosition; }
  void SetPosition(int32_t position) override { fPosition = position; }
  int32_t GetLength() const override { return int32_t(fText.size()); }
  bool AtEnd() const override { return fPosition >= GetLength(); }
  void Read(void* buffer, int32_t count) override {
    std::memcpy(buffer, fText.data() + fPosition, size_t(count));
    fPosition += count;
  }
  uint8_t ReadResidue() override { return uint8_t(fText[size_t(fPosition++)]); }

 private:
  std::string fText;
  int32_t fPosition = 0;
};

std::string Bytes(CStream_AC& stream) {
  std::string out(size_t(stream.GetSize()), '\0');
  stream.SetPosition(0);
  if (!out.empty()) stream.ReadBytes(out.data(), int64_t(out.size()));
  return out;
}

struct Aligned {
  std::string first, second;
  int64_t score = 0;
};

// The alignment of two DNA texts with match and mismatch scores.
Aligned Align(const std::string& a, const std::string& b, AlignmentPenalties penalties, double match = 1,
              double mismatch = -1, bool rna = false) {
  TDnaScoringTable table;
  table.FillIdentity(match, mismatch);
  CTextStream first(a, rna), second(b);
  MemoryStream trace, text1, text2;
  TAlignmentMatrix matrix(nullptr, first, second, &trace, table, penalties, 0);
  Aligned out;
  out.score = matrix.Fill(0, true);
  matrix.Traceback(text1, text2);
  out.first = Bytes(text1);
  out.second = Bytes(text2);
  return out;
}

// The residue codes of the plain tests (the fixtures build them for the others).
class ResidueTablesBuilt : public ::testing::Test {
 protected:
  void SetUp() override { BuildResidueTables(); }
};
using AlignmentMatrix = ResidueTablesBuilt;
using ScoringTables = ResidueTablesBuilt;

AlignmentPenalties Penalties(int32_t go, int32_t ge, bool penalised, bool upper) {
  AlignmentPenalties p;
  p.gapOpen = go;
  p.gapExtend = ge;
  p.endGapsPenalised = penalised;
  p.upperPath = upper;
  return p;
}

TEST_F(AlignmentMatrix, SmallPairsAlignAsTheirGapCostsSay) {
  struct Case {
    const char* a;
    const char* b;
    int32_t go, ge;
    bool penalised, upper;
    double mismatch;
    const char* first;
    const char* second;
    int64_t score;
  };
  const Case cases[] = {
      {"ACGTTGCA", "ACGTTGCA", 250, 30, true, true, -1, "ACGTTGCA", "ACGTTGCA", 800},
      {"ACGT", "GT", 250, 30, false, true, -1, "ACGT", "--GT", 200},
      {"ACGT", "GT", 250, 30, true, true, -1, "ACGT", "--GT", -80},
      {"AAAA", "AA", 250, 30, false, true, -1, "AAAA", "--AA", 200},
      {"AAAA", "AA", 250, 30, false, false, -1, "AAAA", "AA--", 200},
      {"AAAAAA", "AAGAA", 250, 30, true, true, -1, "AAAAAA", "-AAGAA", 50},
      {"AAAAAA", "AAGAA", 250, 30, true, false, -1, "AAAAAA", "AAGAA-", 50},
      // A gap run right after a leading gap of the other sequence costs its opening too: two
      // openings (-400) beat the mismatch (-500); Biopython gives -4.00.
      {"A", "C", 200, 10, true, true, -5, "A-", "-C", -400},
      {"AG", "CG", 200, 10, true, true, -5, "A-G", "-CG", -300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b + (c.upper ? " upper" : " lower"));
    const Aligned aligned = Align(c.a, c.b, Penalties(c.go, c.ge, c.penalised, c.upper), 1, c.mismatch);
    EXPECT_EQ(aligned.score, c.score);
    EXPECT_EQ(aligned.first, c.first);
    EXPECT_EQ(aligned.second, c.second);
  }
}

// The score of an alignment as its columns give it: pairs from the table, each run of gaps in one
// text go + (L - 1) x ge; with end gaps free a run at either end of the alignment costs nothing.
int64_t ColumnScore(const std::string& a, const std::string& b, const TScoringTable& table, int64_t go, int64_t ge,
                    bool penalised) {
  int64_t total = 0;
  for (size_t k = 0; k < a.size();) {
    if (a[k] != '-' && b[k] != '-') {
      total += table.Score(uint8_t(a[k]), uint8_t(b[k]));
      ++k;
      continue;
    }
    const std::string& gapped = a[k] == '-' ? a : b;
    size_t end = k;
    while (end < a.size() && gapped[end] == '-') ++end;
    if (penalised || (k != 0 && end != a.size())) total -= go + int64_t(end - k - 1) * ge;
    k = end;
  }
  return total;
}

// The best global score with affine gaps, worked out forwards with the three states of Gotoh
// (m: residues paired, x: a residue of a against a gap, y: a gap against a residue of b).
int64_t BestScore(const std::string& a, const std::string& b, const TScoringTable& table, int64_t go, int64_t ge,
                  bool penalised) {
  constexpr int64_t kNone = std::numeric_limits<int64_t>::min() / 4;
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<int64_t>> pair(n + 1, std::vector<int64_t>(m + 1, kNone)), x = pair, y = pair;
  auto run = [&](size_t length) { return penalised ? -(go + int64_t(length - 1) * ge) : 0; };
  pair[0][0] = 0;
  for (size_t i = 1; i <= n; ++i) x[i][0] = run(i);
  for (size_t j = 1; j <= m; ++j) y[0][j] = run(j);
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      // A run in the last column or row ends the alignment.
      const int64_t xo = penalised || j != m ? go : 0, xe = penalised || j != m ? ge : 0;
      const int64_t yo = penalised || i != n ? go : 0, ye = penalised || i != n ? ge : 0;
      pair[i][j] = std::max({pair[i - 1][j - 1], x[i - 1][j - 1], y[i - 1][j - 1]}) +
                   table.Score(uint8_t(a[i - 1]), uint8_t(b[j - 1]));
      x[i][j] = std::max(std::max(pair[i - 1][j], y[i - 1][j]) - xo, x[i - 1][j] - xe);
      y[i][j] = std::max(std::max(pair[i][j - 1], x[i][j - 1]) - yo, y[i][j - 1] - ye);
    }
  return std::max({pair[n][m], x[n][m], y[n][m]});
}

// Random pairs under gap costs of every kind, an opening cheaper than an extension among them: the
// score reported is the best there is and the score of the alignment shown.
TEST_F(AlignmentMatrix, TheReportedScoreIsTheBestAndThatOfTheAlignmentShown) {
  const struct {
    int32_t go, ge;
    double match, mismatch;
  } costs[] = {{20, 200, 1, -1}, {250, 30, 1, -1}, {100, 100, 2, -1}, {0, 50, 1, -2}, {50, 0, 1, -1}, {30, 70, 1.5, -0.5}};
  std::mt19937 random(1234);
  auto text = [&random] {
    std::string letters(size_t(random() % 13), 'A');
    for (char& c : letters) c = "ACGT"[random() % 4];
    return letters;
  };
  for (const auto& cost : costs)
    for (bool penalised : {true, false})
      for (bool upper : {true, false})
        for (int n = 0; n < 40; ++n) {
          const std::string a = text(), b = text();
          SCOPED_TRACE(a + " / " + b + " go " + std::to_string(cost.go) + " ge " + std::to_string(cost.ge) +
                       (penalised ? " penalised" : " free") + (upper ? " upper" : " lower"));
          TDnaScoringTable table;
          table.FillIdentity(cost.match, cost.mismatch);
          const Aligned aligned = Align(a, b, Penalties(cost.go, cost.ge, penalised, upper), cost.match, cost.mismatch);
          ASSERT_EQ(aligned.score, BestScore(a, b, table, cost.go, cost.ge, penalised));
          ASSERT_EQ(aligned.score, ColumnScore(aligned.first, aligned.second, table, cost.go, cost.ge, penalised))
              << aligned.first << "\n" << aligned.second;
          std::string first = aligned.first, second = aligned.second;
          first.erase(std::remove(first.begin(), first.end(), '-'), first.end());
          second.erase(std::remove(second.begin(), second.end(), '-'), second.end());
          ASSERT_EQ(first, a);
          ASSERT_EQ(second, b);
        }
}

TEST_F(AlignmentMatrix, EmptySequencesAndRnaGiveTheirTexts) {
  const Aligned oneEmpty = Align("ACG", "", Penalties(250, 30, true, true));
  EXPECT_EQ(oneEmpty.first, "ACG");
  EXPECT_EQ(oneEmpty.second, "---");
  EXPECT_EQ(oneEmpty.score, -(250 + 2 * 30));
  const Aligned bothEmpty = Align("", "", Penalties(250, 30, true, true));
  EXPECT_EQ(bothEmpty.first, "");
  EXPECT_EQ(bothEmpty.second, "");
  EXPECT_EQ(bothEmpty.score, 0);
  const Aligned rna = Align("ACGT", "ACGT", Penalties(250, 30, true, true), 1, -1, true);
  EXPECT_EQ(rna.first, "ACGU");
  EXPECT_EQ(rna.second, "ACGT");
}

// Scores beyond what 32 bits hold: a gap of a million residues costing 25 each.
TEST_F(AlignmentMatrix, ScoresAreSummedIn64Bits) {
  TDnaScoringTable table;
  table.FillIdentity(1, -1);
  CTextStream first(std::string(1'000'000, 'A')), second("A");
  TAlignmentMatrix matrix(nullptr, first, second, nullptr, table, Penalties(2500, 2500, true, true), 0);
  EXPECT_EQ(matrix.Fill(0, false), 100 - (2500 + int64_t(999'998) * 2500));
}

// The traceback needs (L1 + 1) x (L2 + 1) bytes, counted in 64 bits: lengths whose product passes
// 2^31 (or 2^32) are no smaller for it.
TEST(TracebackBytes, CountsEveryCellIn64Bits) {
  const struct {
    int32_t first, second;
    int64_t bytes;
  } cases[] = {{0, 0, 1}, {3, 5, 24}, {65535, 65535, int64_t(1) << 32}, {100000, 100000, 10000200001}};
  for (const auto& c : cases) EXPECT_EQ(TracebackBytes(c.first, c.second), c.bytes) << c.first << " x " << c.second;
}

// A traceback larger than the free space of its folder is refused (dskFulErr) before the file
// grows: its lengths are chosen from the free space there is, so that the cells are more than twice
// as many.
TEST_F(AlignmentMatrix, ATracebackTheDiskCannotHoldIsRefusedBeforeTheFileGrows) {
  TFile* file = new TTempFile('TEMP', kApplicationSignature);
  AutoFileStream trace(file);
  uint64_t free = 0;
  ASSERT_EQ(GetFreeSpace(GetStreamFile(trace)->GetPath().parent_path(), free), noErr);
  const auto length = int32_t(std::sqrt(double(free)) * 1.5) + 1;
  ASSERT_LT(uint64_t(free), uint64_t(TracebackBytes(length, length)));
  TDnaScoringTable table;
  table.FillIdentity(1, -1);
  CTextStream first(std::string(size_t(length), 'A')), second(std::string(size_t(length), 'C'));
  int32_t error = 0;
  try {
    TAlignmentMatrix matrix(nullptr, first, second, &trace, table, Penalties(250, 30, true, true), 0);
  } catch (const CException_AC& e) {
    error = e.GetError();
  }
  EXPECT_EQ(error, dskFulErr);
  EXPECT_EQ(trace.GetSize(), 0);
}

TEST_F(ScoringTables, IdentityAndAmbiguityScores) {
  TDnaScoringTable dna;
  dna.FillIdentity(1.0, -1.0);
  EXPECT_EQ(dna.Score('A', 'a'), 100);
  EXPECT_EQ(dna.Score('A', 'C'), -100);
  EXPECT_EQ(dna.Cell(0, 0), 0) << "letters outside the alphabet against each other";
  dna.DeriveAmbiguityScores();
  // R (A or G) against A: the mean of A/A and G/A, truncated toward zero.
  EXPECT_EQ(dna.Score('R', 'A'), 0);
  EXPECT_EQ(dna.Score('N', 'N'), (4 * 100 + 12 * -100) / 16);
  TPepScoringTable pep;
  pep.FillIdentity(3.0, 0.5);
  EXPECT_EQ(pep.Score('W', 'W'), 300);
  EXPECT_EQ(pep.Cell(22, 22), 0);
  EXPECT_EQ(pep.ResidueCode('B'), 22);
  // Match and mismatch scores as a damaged document stores them: held where the gap penalties
  // are, no number counting as 0.
  TDnaScoringTable damaged;
  damaged.FillIdentity(1.0e30, std::nan(""));
  EXPECT_EQ(damaged.Score('A', 'A'), 1000000000);
  EXPECT_EQ(damaged.Score('A', 'C'), 0);
  damaged.FillIdentity(-std::numeric_limits<double>::infinity(), -3.0e9);
  EXPECT_EQ(damaged.Score('G', 'G'), 0);
  EXPECT_EQ(damaged.Score('G', 'T'), -1000000000);
}

TEST(ShuffleCodes, EveryCopyIsAFreshPermutation) {
  RandomGenerator generator;
  InitRandomGenerator(generator);
  std::vector<uint8_t> codes(41);
  for (size_t i = 1; i < codes.size(); ++i) codes[i] = uint8_t(i);
  std::set<std::vector<uint8_t>> seen;
  std::vector<uint8_t> first;
  for (int n = 0; n < 100; ++n) {
    ShuffleCodes(codes, 1, 40, generator);
    std::vector<uint8_t> sorted(codes.begin() + 1, codes.end());
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i + 1);
    seen.insert(codes);
    if (n == 0) first = codes;
  }
  EXPECT_EQ(seen.size(), 100u);
  // The second copy is not the first permutation applied twice.
  std::vector<uint8_t> twice(first.size());
  for (size_t i = 1; i < first.size(); ++i) twice[i] = first[first[i]];
  InitRandomGenerator(generator);
  std::vector<uint8_t> again(41);
  for (size_t i = 1; i < again.size(); ++i) again[i] = uint8_t(i);
  ShuffleCodes(again, 1, 40, generator);
  ShuffleCodes(again, 1, 40, generator);
  EXPECT_NE(again, twice);
}

// Where each residue lands. Copies of a 24-residue sequence are shuffled one after another, as the
// significance test shuffles them, from the generator's fixed state (so the counts are the same on
// every run): each copy is a permutation of the one before, the permutations drawn all differ,
// and every position sends its residue to every position alike, within a bound on the chi-square
// statistic of each position's 24 destinations. The program's generator is coarse (its first
// generator wraps at 32 bits and comes back to a state after 5,508 steps, so a draw of 0..23 is
// off by up to 15%): through it the real shuffle gives statistics of 22 to 213 here, where an even
// generator gives about 23. A shuffle that leaves the lower half mostly in place gives 144,000 for
// a position there, one that never leaves a residue where it was (Fisher-Yates drawing from one
// too few) over 1,000 for every position, one permutation used again 552,000; the bound lies
// between.
TEST(ShuffleCodes, EveryResidueLandsEverywhereAlikeInFreshPermutations) {
  constexpr int32_t kLength = 24, kCopies = 24000;
  constexpr double kExpected = double(kCopies) / kLength, kBound = 500;
  RandomGenerator generator;
  InitRandomGenerator(generator);
  std::vector<uint8_t> codes(kLength + 1);
  for (int32_t i = 1; i <= kLength; ++i) codes[size_t(i)] = uint8_t(i);
  std::vector<std::vector<int32_t>> lands(kLength + 1, std::vector<int32_t>(kLength + 1, 0));
  std::set<std::vector<int32_t>> drawn;
  std::vector<int32_t> where(kLength + 1);  // the position of each residue before the copy's shuffle
  for (int32_t copy = 0; copy < kCopies; ++copy) {
    for (int32_t i = 1; i <= kLength; ++i) where[codes[size_t(i)]] = i;
    ShuffleCodes(codes, 1, kLength, generator);
    ASSERT_EQ(codes[0], 0) << "outside the range";
    std::vector<int32_t> moves(kLength + 1, 0);  // from each position to where its residue went
    for (int32_t i = 1; i <= kLength; ++i) {
      const uint8_t residue = codes[size_t(i)];
      ASSERT_TRUE(residue >= 1 && residue <= kLength && moves[size_t(where[residue])] == 0) << "copy " << copy;
      moves[size_t(where[residue])] = i;
      ++lands[size_t(where[residue])][size_t(i)];
    }
    drawn.insert(moves);
  }
  EXPECT_EQ(drawn.size(), size_t(kCopies)) << "permutations drawn again";
  for (int32_t from = 1; from <= kLength; ++from) {
    double statistic = 0;
    for (int32_t to = 1; to <= kLength; ++to) {
      const double d = lands[size_t(from)][size_t(to)] - kExpected;
      statistic += d * d / kExpected;
    }
    EXPECT_LT(statistic, kBound) << "position " << from << " stays " << lands[size_t(from)][size_t(from)] << " times";
  }
}

// ---- Through the framework ------------------------------------------------------------------------

// The proteins and DNA the comparisons with needle were made on, by name; and Quillon's table for
// each of needle's matrix names.
std::map<std::string, std::string> ComparisonSequences() {
  std::map<std::string, std::string> sequences = ReadFastaFile("analyses/comparison-proteins.fasta");
  for (auto& [name, residues] : ReadFastaFile("analyses/comparison-dna.fasta")) sequences[name] = residues;
  return sequences;
}
const std::map<std::string, std::string> kNeedleTables = {
    {"BLOSUM62", "BLOSUM62"}, {"BLOSUM45", "BLOSUM45"}, {"PAM250", "PAM250"}, {"NUC.4.4", "IUB DNA"}};

class GlobalAlignment : public ComparisonTest {
 protected:
  static TGlobalAlignResults& Results(TAnalysis& run) {
    auto* results = dynamic_cast<TGlobalAlignResults*>(run.GetResultsItem(1));
    if (results == nullptr) throw std::logic_error("no alignment");
    return *results;
  }
  TAnalysis* AlignTable(const std::string& a, const std::string& b, int32_t kind, const std::string& table, float go,
                        float ge, bool penalised, bool significance = false, int32_t shuffles = 100) {
    return RunPair(kind == 1 ? kDnaGlobalAlignID : kPeptideGlobalAlignID, a, b, kind, [&](TAnalysisArgs& args) {
      auto& settings = dynamic_cast<TGlobalAlignArgs&>(args).Settings();
      if (!table.empty()) {
        ChooseShippedTable(args, table);
        settings.useTable = true;
      }
      settings.gapOpen = go;
      settings.gapExtend = ge;
      settings.endGapsPenalised = penalised;
      settings.significance = significance;
      settings.shuffleCount = shuffles;
    });
  }
};

TEST_F(GlobalAlignment, ScoresEqualThoseOfNeedleAndBiopython) {
  std::map<std::string, std::string> sequences = ComparisonSequences();
  std::istringstream rows(ReadFileBytes(DataPath("analyses/global-align-scores.tsv")));
  const std::map<std::string, std::string>& tables = kNeedleTables;
  int checked = 0;
  for (std::string line; std::getline(rows, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string a, b, matrix, go, ge, ends, needle, biopython;
    fields >> a >> b >> matrix >> go >> ge >> ends >> needle >> biopython;
    SCOPED_TRACE(line);
    const int32_t kind = sequences[a].find_first_not_of("ACGT") == std::string::npos ? 1 : 2;
    const bool identity = matrix == "match/mismatch";
    TAnalysis* run = AlignTable(sequences[a], sequences[b], kind, identity ? "" : tables.at(matrix), std::stof(go),
                                std::stof(ge), ends == "penalised");
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->GetState(), kRunFinished);
    const TGlobalAlignResults& results = Results(*run);
    EXPECT_NEAR(results.fScore, std::stod(biopython), 0.01);
    if (needle != "-") EXPECT_NEAR(results.fScore, std::stod(needle), 0.01);
    // The texts hold the two sequences, gaps apart, in equal lengths.
    std::string first = DataSetBytes(results.FirstText()), second = DataSetBytes(results.SecondText());
    EXPECT_EQ(first.size(), second.size());
    first.erase(std::remove(first.begin(), first.end(), '-'), first.end());
    second.erase(std::remove(second.begin(), second.end(), '-'), second.end());
    EXPECT_EQ(first, sequences[a]);
    EXPECT_EQ(second, sequences[b]);
    EXPECT_EQ(results.fMean, 0);
    EXPECT_EQ(results.fZScore, 0);
    ++checked;
  }
  EXPECT_EQ(checked, 18);
}

TEST_F(GlobalAlignment, TheSignificanceTestIsRepeatableAndCountsHigherScoresOnly) {
  const auto sequences = ReadFastaFile("analyses/comparison-proteins.fasta");
  const std::string a = sequences.at("HBA_HUMAN"), b = sequences.at("HBA_BOVFRAG");
  TAnalysis* first = AlignTable(a, b, 2, "BLOSUM62", 10, 0.5f, true, true, 30);
  TAnalysis* second = AlignTable(a, b, 2, "BLOSUM62", 10, 0.5f, true, true, 30);
  ASSERT_EQ(first->GetState(), kRunFinished);
  const TGlobalAlignResults& r1 = Results(*first);
  const TGlobalAlignResults& r2 = Results(*second);
  EXPECT_NEAR(r1.fScore, 564.5, 0.01);
  // Globins against their shuffles: far above every copy.
  EXPECT_EQ(r1.fCountAbove, 0);
  EXPECT_LT(r1.fMean, r1.fScore);
  EXPECT_GT(r1.fDeviation, 0);
  EXPECT_FLOAT_EQ(r1.fZScore, (r1.fScore - r1.fMean) / r1.fDeviation);
  EXPECT_GT(r1.fZScore, 10);
  EXPECT_EQ(r1.fMean, r2.fMean);
  EXPECT_EQ(r1.fDeviation, r2.fDeviation);
  EXPECT_EQ(r1.fZScore, r2.fZScore);
  // Unrelated proteins: some shuffled copies score higher.
  const std::string c = sequences.at("ARF3_HUMAN"), d = sequences.at("5HT1D_TAKRU");
  const TGlobalAlignResults& unrelated = Results(*AlignTable(c, d, 2, "BLOSUM62", 10, 0.5f, true, true, 40));
  EXPECT_GT(unrelated.fCountAbove, 0);
  EXPECT_LE(unrelated.fCountAbove, 40);
  EXPECT_TRUE(std::isfinite(unrelated.fZScore));
}

// ACGT against shuffles of ACGT, gaps too dear to take: a copy scores 2 x its fixed points - 4.
// The fixed points of uniformly random permutations have mean 1 and variance 1, so the copies'
// scores have mean -2 and standard deviation 2. Shuffles that are not fresh uniform draws (a
// generator started again for every copy, which applies one permutation over and over; a swap that
// never reaches the lower positions) give other figures. A test of one shuffle is run with two.
TEST_F(GlobalAlignment, ShuffledCopiesAreFreshUniformPermutationsAndOneShuffleIsTwo) {
  const TGlobalAlignResults& many = Results(*AlignTable("ACGT", "ACGT", 1, "", 10, 10, true, true, 4000));
  EXPECT_EQ(many.fScore, 4);
  EXPECT_NEAR(many.fMean, -2, 0.15);
  EXPECT_NEAR(many.fDeviation, 2, 0.15);
  const TGlobalAlignResults& one = Results(*AlignTable("ACGT", "GTCA", 1, "", 10, 10, true, true, 1));
  EXPECT_TRUE(std::isfinite(one.fMean));
  EXPECT_TRUE(std::isfinite(one.fDeviation));
}

TEST_F(GlobalAlignment, ColumnsAreClassedByTheThresholds) {
  // DNA defaults with match and mismatch: identities class 0, mismatches and gaps class 3.
  TAnalysis* run = AlignTable("ACGTACGTTT", "ACGAACGT", 1, "", 2.5f, 0.3f, true);
  ASSERT_EQ(run->GetState(), kRunFinished);
  TGlobalAlignResults& results = Results(*run);
  const std::string first = DataSetBytes(results.FirstText()), second = DataSetBytes(results.SecondText());
  const std::string classes = DataSetBytes(results.Classes());
  ASSERT_EQ(classes.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    const uint8_t expected = first[i] == '-' || second[i] == '-' ? 3 : first[i] == second[i] ? 0 : 3;
    EXPECT_EQ(uint8_t(classes[i]), expected) << i;
  }
  // Peptides with BLOSUM62: classes by 3, 2 and 1.
  TAnalysis* pep = AlignTable("WIKLVAQS", "WVRIVNQS", 2, "BLOSUM62", 10, 0.5f, true);
  const std::string p1 = DataSetBytes(Results(*pep).FirstText()), p2 = DataSetBytes(Results(*pep).SecondText());
  const std::string pc = DataSetBytes(Results(*pep).Classes());
  ASSERT_EQ(p1, "WIKLVAQS");
  // W/W 11, I/V 3, K/R 2, L/I 2, V/V 4, A/N -2, Q/Q 5, S/S 4.
  EXPECT_EQ(pc, std::string("\x00\x00\x01\x01\x00\x03\x00\x00", 8));
  // New thresholds class the columns again without a new alignment.
  auto* args = dynamic_cast<TGlobalAlignArgs*>(pep->GetArgs());
  args->Settings().thresholds[0] = 1000;
  args->Settings().thresholds[1] = 300;
  args->Settings().thresholds[2] = 200;
  const float score = Results(*pep).fScore;
  args->ClassifyColumns(Results(*pep));
  EXPECT_EQ(DataSetBytes(Results(*pep).Classes()), std::string("\x00\x01\x02\x02\x01\x03\x01\x01", 8));
  EXPECT_EQ(Results(*pep).fScore, score);
  (void)p2;
}

// An RNA text shows U where its sequence holds T: its identities are identities all the same.
TEST_F(GlobalAlignment, RnaIdentitiesAreClassedAsIdentities) {
  TDnaGlobalAlignArgs args;
  TGlobalAlignResults results(fNotebook.get(), kGlobalAlignViewKind, "rna");
  results.FirstText()->OpenDataStream().WriteBytes("ACGU-u", 6);
  results.SecondText()->OpenDataStream().WriteBytes("ACGUAu", 6);
  args.ClassifyColumns(results);
  EXPECT_EQ(DataSetBytes(results.Classes()), std::string("\x00\x00\x00\x00\x03\x00", 6));
}

TEST_F(GlobalAlignment, TheSettingsAndResultsComeBackFromTheirStoredForms) {
  TDnaGlobalAlignArgs args;
  args.Settings().useTable = true;
  args.Settings().upperPath = false;
  args.Settings().significance = true;
  args.Settings().shuffleCount = 250;
  args.Settings().gapOpen = 3.5f;
  args.Settings().thresholds[1] = 77;
  MemoryStream stream;
  WriteGlobalAlignSettings(stream, args.Settings());
  EXPECT_EQ(stream.GetSize(), 4 + 4 + 16 + 12);
  stream.SetPosition(0);
  GlobalAlignSettings back;
  ReadGlobalAlignSettings(stream, back);
  EXPECT_TRUE(back.useTable);
  EXPECT_FALSE(back.upperPath);
  EXPECT_EQ(back.shuffleCount, 250);
  EXPECT_EQ(back.gapOpen, 3.5f);
  EXPECT_EQ(back.thresholds[1], 77);
  // A stored test of one shuffle cannot give a standard deviation: it is read as two.
  GlobalAlignSettings one;
  one.shuffleCount = 1;
  MemoryStream small;
  WriteGlobalAlignSettings(small, one);
  small.SetPosition(0);
  ReadGlobalAlignSettings(small, back);
  EXPECT_EQ(back.shuffleCount, kMinShuffles);

  TGlobalAlignResults results(fNotebook.get(), kGlobalAlignViewKind, "title");
  results.SetNames("first", "second");
  results.fFirstName = std::string(70, 'n');  // as an older version stored it
  results.fScore = 12.5f;
  results.fMean = 3;
  results.fDeviation = 2;
  results.fZScore = 4.75f;
  results.fCountAbove = 7;
  results.fLineWidth = 64;
  results.FirstText()->OpenDataStream().WriteBytes("AC-T", 4);
  // The current layout, and that of version 0x01506000: no data sets in the notebook part, the
  // line width as int16, the three data sets after the names.
  std::unique_ptr<TBlockStream> older = NotebookStream("");
  older->WriteShort(kGlobalAlignViewKind);
  older->WriteObject(nullptr);
  for (float v : {12.5f, 3.0f, 2.0f, 4.75f}) older->WriteFloat(v);
  older->WriteLong(7);
  WriteResidueNumbering(*older, results.fFirstNumbering);
  WriteResidueNumbering(*older, results.fSecondNumbering);
  older->WriteShort(64);
  for (const Str255& name : {std::string(70, 'n'), std::string("second"), std::string()}) older->WritePString(name);
  for (int32_t n = 1; n <= 3; ++n) older->WriteObject(results.GetDataSet(n));
  const std::string olderBytes = StreamBytes(*older);
  for (int32_t version : {kCurrentStreamVersion, kFirstVersionWithListedAlignmentTexts - 1}) {
    SCOPED_TRACE(version);
    std::unique_ptr<TBlockStream> stream =
        NotebookStream(version == kCurrentStreamVersion ? StoredBytes(results) : olderBytes);
    const int32_t saved = gStreamVersion;
    gStreamVersion = version;
    TGlobalAlignResults back;
    back.ReadFrom(*stream);
    gStreamVersion = saved;
    EXPECT_EQ(stream->GetPosition(), stream->GetSize()) << "every field read";
    EXPECT_EQ(back.fScore, 12.5f);
    EXPECT_EQ(back.fZScore, 4.75f);
    EXPECT_EQ(back.fCountAbove, 7);
    EXPECT_EQ(back.fLineWidth, 64);
    EXPECT_EQ(back.fFirstName, std::string(63, 'n'));
    EXPECT_EQ(back.fSecondName, "second");
    ASSERT_NE(back.Classes(), nullptr);
    EXPECT_EQ(back.FirstText()->GetStreamID(), results.FirstText()->GetStreamID());
    EXPECT_EQ(back.Classes()->GetStreamID(), results.Classes()->GetStreamID());
    ReleaseDataSets(back);
  }
}

TEST_F(GlobalAlignment, TheViewExportsTheAlignmentAsText) {
  TAnalysis* run = AlignTable("ACGTACGTTTACGTACGTTTACGTACGTTTACGTACGTTTACGTAC", "GTACGTTTACGAACGTTTACGTACGTTTACG", 1, "",
                              2.5f, 0.3f, false);
  ASSERT_EQ(run->GetState(), kRunFinished);
  ASSERT_EQ(fNotebooks.placed.size(), 1u);
  auto* view = dynamic_cast<TGlobalAlignResultsView*>(fNotebooks.placed.front().get());
  ASSERT_NE(view, nullptr);
  MemoryStream text;
  view->WriteText(text);
  std::string exported = Bytes(text);
  for (char& c : exported)
    if (c == '\r') c = '\n';
  // Never drawn: 40 columns a block; the first block's first line numbered 1 .. 40.
  // With free end gaps the second sequence lies under the first's third repeat; '|' under the
  // identities, blanks under the mismatch and the gaps; each line numbered at both ends.
  const char* expected =
      "Score: 29.00\n"
      "\n"
      "      1   ACGTACGTTTACGTACGTTTACGTACGTTTACGTACGTTT   40\n"
      "                      ||||||||||| ||||||||||||||||\n"
      "      1   ------------GTACGTTTACGAACGTTTACGTACGTTT   28\n"
      "\n"
      "     41   ACGTAC   46\n"
      "          |||   \n"
      "     29   ACG---   31\n";
  EXPECT_NE(exported.find(expected), std::string::npos) << exported;
  EXPECT_EQ(exported.find("Global Alignment (DNA): first & second\n\n\nFirst sequence: first\n"), 0u) << exported;
  TGlobalAlignPlot* plot = view->GetPlot();
  ASSERT_NE(plot, nullptr);
  // Hiding the parameters leaves the alignment.
  EXPECT_TRUE(view->HandleMenuCommand(cShowAlignmentParameters));
  EXPECT_FALSE(plot->Styles().showParameters);
  MemoryStream bare;
  view->WriteText(bare);
  EXPECT_EQ(Bytes(bare).find("Score:"), std::string::npos);
  EXPECT_TRUE(view->HandleMenuCommand(cShowAlignmentParameters));
  EXPECT_TRUE(plot->Styles().showParameters);
}

// The identities, similarities (identities included) and gaps over the alignment's length, as
// EMBOSS needle counted them for the same pairs and settings (global-align-counts.tsv); the
// figure's parameters and the text give them as needle does, count over length and percentage.
TEST_F(GlobalAlignment, IdentitiesSimilaritiesAndGapsAreCountedAsNeedleCountsThem) {
  std::map<std::string, std::string> sequences = ComparisonSequences();
  std::istringstream rows(ReadFileBytes(DataPath("analyses/global-align-counts.tsv")));
  const std::map<std::string, std::string>& tables = kNeedleTables;
  int checked = 0;
  for (std::string line; std::getline(rows, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string a, b, matrix, go, ge, ends;
    int64_t length = 0, identities = 0, similarities = 0, gaps = 0;
    fields >> a >> b >> matrix >> go >> ge >> ends >> length >> identities >> similarities >> gaps;
    SCOPED_TRACE(line);
    const int32_t kind = sequences[a].find_first_not_of("ACGT") == std::string::npos ? 1 : 2;
    TAnalysis* run = AlignTable(sequences[a], sequences[b], kind, tables.at(matrix), std::stof(go), std::stof(ge),
                                ends == "penalised");
    ASSERT_EQ(run->GetState(), kRunFinished);
    const AlignmentCounts counts = dynamic_cast<TGlobalAlignArgs*>(run->GetArgs())->CountColumns(Results(*run));
    EXPECT_EQ(counts.length, length);
    EXPECT_EQ(counts.identities, identities);
    EXPECT_EQ(counts.similarities, similarities);
    EXPECT_EQ(counts.gaps, gaps);
    ++checked;
  }
  EXPECT_EQ(checked, 8);
  // The first pair in its figure's text: after the penalties, before the score.
  auto* view = dynamic_cast<TGlobalAlignResultsView*>(fNotebooks.placed.front().get());
  ASSERT_NE(view, nullptr);
  MemoryStream text;
  view->WriteText(text);
  std::string exported = Bytes(text);
  std::replace(exported.begin(), exported.end(), '\r', '\n');
  EXPECT_NE(exported.find("End gaps penalised\nGaps placed early in the first sequence among equal alignments\n"
                          "Identity: 113/142 (79.6%)\nSimilarity: 119/142 (83.8%)\nGaps: 13/142 (9.2%)\n"
                          "Score: 564.50\n"),
            std::string::npos)
      << exported;
}

// Edit > Copy of a selected alignment puts a copy of the figure on the clipboard: the copy holds
// the plot with its alignment (the framework's scroller around it makes no copy of itself), and
// its text on the clipboard is the whole alignment.
TEST_F(GlobalAlignment, ACopiedAlignmentKeepsItsPlotAndPutsItsTextOnTheClipboard) {
  TAnalysis* run = AlignTable("ACGTACGTTTACGTACGTTT", "GTACGTTTACGAACG", 1, "", 2.5f, 0.3f, false);
  ASSERT_EQ(run->GetState(), kRunFinished);
  auto* view = dynamic_cast<TGlobalAlignResultsView*>(fNotebooks.placed.front().get());
  ASSERT_NE(view, nullptr);
  MemoryStream original;
  view->WriteText(original);
  TViewDocument document(nullptr, kUnknownType);
  auto* copy = dynamic_cast<TGlobalAlignResultsView*>(view->Clone(&document));
  ASSERT_NE(copy, nullptr);
  ClaimClipboard(copy);
  ASSERT_NE(copy->GetPlot(), nullptr);
  EXPECT_NE(copy->GetPlot()->GetAlignment(), nullptr);
  std::string clipped;
  ASSERT_EQ(GetScrapFlavorData(kTextFlavor, clipped), noErr);
  EXPECT_EQ(clipped, Bytes(original));
  EXPECT_NE(clipped.find("      1   ACGTACGTTTACGTACGTTT   20"), std::string::npos) << clipped;
  EXPECT_NE(clipped.find("Identity: "), std::string::npos) << clipped;
  ClearClipboardView();
}

// ---- The plot laid out ---------------------------------------------------------------------------

class GlobalAlignmentOnScreen : public GlobalAlignment {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    GlobalAlignment::SetUp();
    fDispatcher = std::make_unique<TDispatcher>();
  }
  void TearDown() override {
    GlobalAlignment::TearDown();
    fDispatcher.reset();
    qttest::Settle();
    ShutdownQtPlatform();
  }
  std::unique_ptr<TDispatcher> fDispatcher;
};

TEST_F(GlobalAlignmentOnScreen, LinesHold20To100ResiduesAndPagesBreakBetweenBlocks) {
  const std::string a(230, 'A'), b = std::string(100, 'A') + "GG" + std::string(128, 'A');
  TAnalysis* run = AlignTable(a, b, 1, "", 2.5f, 0.3f, true);
  ASSERT_EQ(run->GetState(), kRunFinished);
  auto* view = dynamic_cast<TGlobalAlignResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  TGlobalAlignPlot* plot = view->GetPlot();
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->ResiduesPerLine(10), kMinAlignedPerLine);
  EXPECT_EQ(plot->ResiduesPerLine(100000), kMaxAlignedPerLine);
  // Laid out 20 residues a line: 10 parameter lines (and one for match and mismatch, three for the
  // identities, similarities and gaps), 12 blocks of 4 lines and the line after them.
  plot->FitToWidth(VRect{0, 0, 400, 10});
  EXPECT_EQ(plot->CountLines(kMinAlignedPerLine), 14 + 12 * 4 + 1);
  const int32_t lineHeight = plot->GetFrame().Height() / plot->CountLines(kMinAlignedPerLine);
  ASSERT_GT(lineHeight, 0);
  // A break proposed inside the fifth block moves up to where that block starts.
  const int32_t header = 14 * lineHeight;
  const int32_t proposed = header + 4 * 4 * lineHeight + 2 * lineHeight + lineHeight / 2;
  EXPECT_EQ(plot->AdjustPageBreak(vSel, proposed), header + 4 * 4 * lineHeight);
  EXPECT_EQ(plot->AdjustPageBreak(hSel, proposed), proposed);
  // Without the symbols a block is 3 lines.
  plot->Styles().showSymbols = false;
  EXPECT_EQ(plot->CountLines(kMinAlignedPerLine), 14 + 12 * 3 + 1);
}

// The texts a picture draws, each followed by '|'.
class CDrawnTexts : public MPictureVisitor {
 public:
  void DrawText(const CPictureState&, Point, const std::string& text) override { texts += text + "|"; }
  std::string texts;
};

std::string DrawnTexts(TView& view, const std::string& name) {
  PicHandle picture = dynamic_cast<TDocumentView&>(view).MakePictureOfArea(view.GetExtent());
  if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES"))
    ExportPictureAsImage(picture, std::filesystem::path(folder) / (name + ".png"), "png", 1.0);
  CDrawnTexts collector;
  ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), collector);
  KillPicture(picture);
  return collector.texts;
}

// Two DNA sequences of 518 and 402 bases in a figure half a page high: it shows the blocks it holds
// whole and says under them which columns those are, on screen as in print (the view's picture);
// grown to the alignment's height, it shows every column and says nothing.
TEST_F(GlobalAlignmentOnScreen, AFigureTooSmallForTheAlignmentSaysWhichColumnsItShows) {
  std::mt19937 random(518);
  std::string a, b;
  for (int i = 0; i < 518; ++i) a += "ACGT"[random() % 4];
  for (int i = 0; i < 402; ++i) b += a[size_t(i) + random() % 100 / 50];
  TAnalysis* run = AlignTable(a, b, 1, "", 10.0f, 0.5f, false);
  ASSERT_EQ(run->GetState(), kRunFinished);
  auto* view = dynamic_cast<TGlobalAlignResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  // A figure on its page, not edited in place (a figure in a window of its own scrolls instead).
  TakeOutOfOwnWindow(view);
  ASSERT_FALSE(view->IsEditing());
  TGlobalAlignContainer* container = view->GetContainer();
  TGlobalAlignPlot* plot = view->GetPlot();
  ASSERT_NE(container, nullptr);
  ASSERT_NE(plot, nullptr);
  auto layOut = [&](int32_t height) {
    view->SetBounds(VRect{0, 0, height, 500}, false);
    view->LayoutParts(false);
  };
  layOut(400);
  const TGlobalAlignPlot::BlockLayout blocks = plot->GetBlockLayout();
  ASSERT_GT(blocks.count, 3);
  const int64_t columns = blocks.columns;
  ASSERT_GE(columns, 518);
  // The scroller ends below the last block whose text it holds whole; the note lies under it.
  const VRect shown = container->GetScroller()->GetFrame();
  ASSERT_FALSE(container->GetCutNote().IsEmpty());
  EXPECT_EQ(container->GetCutNote().top, shown.bottom);
  const int64_t whole = (shown.Height() - blocks.first - blocks.text) / blocks.step + 1;
  ASSERT_GT(whole, 0);
  ASSERT_LT(whole, blocks.count);
  const std::string last = std::to_string(whole * blocks.perLine);
  const std::vector<Str255> lines = container->CutNoteLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Shown: columns 1 to " + last + " of " + std::to_string(columns) + ".");
  const std::string drawn = DrawnTexts(*view, "global-alignment-cut");
  EXPECT_NE(drawn.find(lines[0] + "|"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(lines[1] + "|"), std::string::npos) << drawn;
  // Grown to hold the whole alignment, the figure has no note.
  layOut(plot->GetFrame().Height() + (view->GetExtent().Height() - container->GetExtent().Height()));
  EXPECT_TRUE(container->GetCutNote().IsEmpty());
  EXPECT_TRUE(container->CutNoteLines().empty());
  EXPECT_EQ(DrawnTexts(*view, "global-alignment-whole").find("Shown:"), std::string::npos);
}

// At its run's end the figure grows to its alignment's height after the figures below it were
// told to make room at its earlier height: they are told again once it has grown, so that those it
// now meets move down clear of it (the notebook moves them, as for any results figure).
TEST_F(GlobalAlignmentOnScreen, TheFiguresBelowMakeRoomOnceTheFigureFitsItsAlignment) {
  CFigurePage page(VRect{0, 0, 5000, 600});
  const std::string a(230, 'A'), b = std::string(100, 'A') + "GG" + std::string(128, 'A');
  TAnalysis* run = AlignTable(a, b, 1, "", 2.5f, 0.3f, true);
  ASSERT_EQ(run->GetState(), kRunFinished);
  auto* view = dynamic_cast<TGlobalAlignResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  TakeOutOfOwnWindow(view);
  view->SetParent(&page);
  view->SetBounds(VRect{0, 0, 100, 500}, false);
  view->LayoutParts(false);
  view->DoUpdate(kRunEnded, run, nullptr);
  view->SetParent(nullptr);
  EXPECT_GT(view->GetBounds().bottom, 100);
  ASSERT_FALSE(page.roomMadeFor.empty());
  EXPECT_EQ(page.roomMadeFor.back(), view->GetBounds());
}

// Double-clicked, the alignment is the window's target in place of the notebook (whose Copy takes
// selected figures): Edit > Copy stays enabled and puts the alignment's text on the clipboard.
TEST_F(GlobalAlignmentOnScreen, CopyOfTheAlignmentAsTargetPutsItsTextOnTheClipboard) {
  TAnalysis* run = AlignTable("ACGTACGTTTACGTACGTTT", "GTACGTTTACGAACG", 1, "", 2.5f, 0.3f, false);
  ASSERT_EQ(run->GetState(), kRunFinished);
  auto* view = dynamic_cast<TGlobalAlignResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  static std::map<CommandNumber, bool> enabled;
  enabled.clear();
  TEventHandler::SetCommandEnabler([](CommandNumber command, bool on) { enabled[command] = on; });
  view->EnableMenuCommands();
  TEventHandler::SetCommandEnabler(nullptr);
  EXPECT_TRUE(enabled[cCopy]);
  PutScrapFlavor(kTextFlavor, 0, "what was there");
  fDispatcher->RunGuarded([&] { EXPECT_TRUE(view->HandleMenuCommand(cCopy)); });
  std::string clipped;
  ASSERT_EQ(GetScrapFlavorData(kTextFlavor, clipped), noErr);
  MemoryStream text;
  view->WriteText(text);
  EXPECT_EQ(clipped, Bytes(text));
  EXPECT_NE(clipped.find("Identity: "), std::string::npos) << clipped;
}

}  // namespace
}  // namespace quillon::test
