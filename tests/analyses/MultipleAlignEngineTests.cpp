// The multiple alignment engine on its own: the fast pairwise scores against clustalw's quick-tree
// scores, the linear-space profile programme against a full-matrix one, the guide tree's join
// order, groups that never reach a positive similarity, and similarity tables refused for scores
// that are no number or too large.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "analyses/comparison/MultipleAlign.h"
#include "analyses/comparison/MultipleAlignEngine.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/analyses/ComparisonTestSupport.h"
#include "tests/support/EvolvedFamily.h"
#include "tests/support/TestSupport.h"

namespace ma = multialign;

namespace quillon::test {
namespace {

// The entries of a FASTA file of the test data in file order.
std::vector<std::string> ReadFastaInOrder(const std::string& relative) {
  std::istringstream in(ReadFileBytes(DataPath(relative)));
  std::vector<std::string> entries;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '>') {
      entries.emplace_back();
      continue;
    }
    for (char c : line)
      if (std::isalpha(static_cast<unsigned char>(c))) entries.back() += char(std::toupper(static_cast<unsigned char>(c)));
  }
  return entries;
}

std::vector<int8_t> Code(const std::string& letters, bool dna) {
  std::vector<int8_t> codes(letters.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(letters.data());
  if (dna) ma::CodeDnaResidues(bytes, codes.data(), int32_t(codes.size()));
  else ma::CodePeptideResidues(bytes, codes.data(), int32_t(codes.size()));
  return codes;
}

void SetUpWork(ma::Work& work, const std::vector<std::string>& sequences, bool dna) {
  std::vector<std::vector<int8_t>> coded;
  for (const std::string& s : sequences) coded.push_back(Code(s, dna));
  ma::MultiAlignAllocSequences(work, coded, dna);
}

std::string RowText(const ma::Work& work, int32_t s) {
  const char* letters = work.dna ? ma::kDnaCodeLetters : ma::kPeptideCodeLetters;
  std::string text;
  for (int32_t p = 1; p <= work.Length(s); ++p) {
    const int8_t c = work.rows[size_t(s)][size_t(p)];
    text += c == ma::kGap ? '-' : letters[c];
  }
  return text;
}

// clustalw 2.1 -quicktree: "Sequences (i:j) Aligned. Score: x" for the settings of each row (see
// the data folder's README).
TEST(MultipleAlignEngine, PairScoresEqualClustalwQuickTreeScores) {
  const auto proteins = ReadFastaInOrder("analyses/comparison-proteins.fasta");
  const auto dna = ReadFastaInOrder("analyses/comparison-dna.fasta");
  std::istringstream table(ReadFileBytes(DataPath("analyses/clustalw-quicktree-scores.tsv")));
  std::string line;
  int compared = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string input;
    ma::Parameters p;
    int32_t a = 0, b = 0;
    double expected = 0;
    fields >> input >> p.ktup >> p.window >> p.windowGap >> p.topDiagonals >> a >> b >> expected;
    const bool isDna = input.find("dna") != std::string::npos;
    ma::Work work;
    work.parameters = p;
    SetUpWork(work, isDna ? dna : proteins, isDna);
    const double score = ma::MultiAlignKtuplePairScore(work, a, b);
    const double percent = score / std::min(work.Length(a), work.Length(b)) * 100.0;
    EXPECT_NEAR(percent, expected, expected * 1e-5) << line;
    ++compared;
  }
  EXPECT_EQ(compared, 96);
}

TEST(MultipleAlignEngine, SimilarityMatrixIsSymmetricPercentOfShorter) {
  ma::Work work;
  work.parameters = ma::Parameters{2, 4, 5, 4, 10, 10};
  SetUpWork(work, {"ACGTACGTACGT", "ACGTACGT", "A", "NNNNNNNN"}, true);
  ma::MultiAlignPairwiseDistances(work);
  EXPECT_DOUBLE_EQ(work.Similarity(1, 2), work.Similarity(2, 1));
  EXPECT_GT(work.Similarity(1, 2), 0);
  // Shorter than k, or only N: no k-tuple, similarity 0.
  for (int32_t other : {1, 2, 4}) EXPECT_EQ(work.Similarity(3, other), 0);
  for (int32_t other : {1, 2, 3}) EXPECT_EQ(work.Similarity(4, other), 0);
}

// ---- Profile programme ----

// The optimal cost of aligning the two groups' columns with a full matrix (three states), gaps of
// length k costing g + k*h wherever they are.
int32_t FullMatrixCost(const ma::ProfileCost& w, int32_t g, int32_t h) {
  const int32_t M = w.FirstLength(), N = w.SecondLength();
  constexpr int32_t kInf = 1 << 28;
  // S ends in a matched column, X in a first-group column against a gap, Y in the reverse.
  using Matrix = std::vector<std::vector<int32_t>>;
  Matrix S(size_t(M) + 1, std::vector<int32_t>(size_t(N) + 1, kInf)), X = S, Y = S;
  S[0][0] = 0;
  for (size_t i = 0; i <= size_t(M); ++i)
    for (size_t j = 0; j <= size_t(N); ++j) {
      if (i > 0 && j > 0) S[i][j] = std::min({S[i - 1][j - 1], X[i - 1][j - 1], Y[i - 1][j - 1]}) + w(int32_t(i), int32_t(j));
      if (i > 0) X[i][j] = std::min(std::min(S[i - 1][j], Y[i - 1][j]) + g + h, X[i - 1][j] + h);
      if (j > 0) Y[i][j] = std::min(std::min(S[i][j - 1], X[i][j - 1]) + g + h, Y[i][j - 1] + h);
    }
  return std::min({S[size_t(M)][size_t(N)], X[size_t(M)][size_t(N)], Y[size_t(M)][size_t(N)]});
}

std::string RandomPeptide(std::mt19937& random, int32_t length) {
  // Mostly a few letters, so that columns agree often and the costs have ties.
  static const char letters[] = "AAGGLLKKWXCDEF";
  std::string s;
  for (int32_t i = 0; i < length; ++i) s += letters[random() % (sizeof letters - 1)];
  return s;
}

TEST(MultipleAlignEngine, LinearSpaceProfileCostEqualsFullMatrix) {
  std::mt19937 random(37);
  const std::string table = ReadFileBytes(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "PAM250.tb6");
  for (int trial = 0; trial < 60; ++trial) {
    // Two groups of 1-3 members, each member a gapped row of the group's length.
    const int32_t size1 = 1 + int32_t(random() % 3), size2 = 1 + int32_t(random() % 3);
    const int32_t length1 = int32_t(random() % 9), length2 = int32_t(random() % 9);
    std::vector<std::string> rows;
    std::vector<int16_t> flags(1, 0);
    for (int32_t m = 0; m < size1 + size2; ++m) {
      std::string row = RandomPeptide(random, m < size1 ? length1 : length2);
      for (char& c : row)
        if (random() % 5 == 0) c = '-';
      rows.push_back(row);
      flags.push_back(m < size1 ? 1 : 2);
    }
    ma::Work work;
    work.parameters.gapOpen = 1 + int32_t(random() % 12);
    work.parameters.gapExtend = 1 + int32_t(random() % 6);
    SetUpWork(work, rows, false);
    CMemoryStream_AC tableStream(table);
    ma::MultiAlignBuildScoreMatrix(work, &tableStream);
    const ma::ProfileCost cost(work, flags);
    // A row in one pass costs each cell as the single cell does, whichever group is the profile.
    std::vector<int32_t> row(size_t(cost.SecondLength()));
    for (int32_t p = 1; p <= cost.FirstLength(); ++p) {
      cost.Row(p, 1, cost.SecondLength(), row.data());
      for (int32_t q = 1; q <= cost.SecondLength(); ++q) ASSERT_EQ(row[size_t(q - 1)], cost(p, q)) << trial << " " << p << "," << q;
    }
    ma::Script script;
    const int32_t linear = ma::MultiAlignProfileDiff(cost, work.parameters, script, nullptr);
    EXPECT_EQ(linear, FullMatrixCost(cost, work.parameters.gapOpen, work.parameters.gapExtend)) << trial;
    // The script covers both groups' columns and costs what was answered.
    int32_t used1 = 0, used2 = 0, scripted = 0, p = 0, q = 0;
    for (size_t k = 0; k < script.size(); ++k) {
      const int32_t op = script[k];
      if (op == 0) scripted += cost(++p, ++q), ++used1, ++used2;
      else if (op < 0) scripted += work.parameters.gapOpen - op * work.parameters.gapExtend, used1 -= op, p -= op;
      else scripted += work.parameters.gapOpen + op * work.parameters.gapExtend, used2 += op, q += op;
    }
    EXPECT_EQ(used1, cost.FirstLength());
    EXPECT_EQ(used2, cost.SecondLength());
    EXPECT_EQ(scripted, linear) << trial;
  }
}

TEST(MultipleAlignEngine, ColumnOfOnlyGapsOrUnknownResiduesCostsNothing) {
  ma::Work work;
  SetUpWork(work, {"WWW", "AAA", "X-W"}, false);
  const std::string table = ReadFileBytes(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "PAM250.tb6");
  CMemoryStream_AC tableStream(table);
  ma::MultiAlignBuildScoreMatrix(work, &tableStream);
  // Group 1 (two members) is the profile; the smaller group's X and gap columns cost 0.
  const ma::ProfileCost cost(work, {0, 1, 1, 2});
  EXPECT_EQ(cost(1, 1), 0);
  EXPECT_EQ(cost(2, 2), 0);
  EXPECT_GT(cost(1, 3), 0);  // W against a column of W and A
  // PAM250: W-W scores 17, the table's maximum: no cost.
  const ma::ProfileCost same(work, {0, 1, 0, 2});
  EXPECT_EQ(same(1, 3), 0);
}

TEST(MultipleAlignEngine, TableScoreThatIsNoNumberOrTooLargeRefusesTheTable) {
  const std::string pam = ShippedTableFileBytes("PAM250.tb6");
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    char row, column;
    float score;
    bool refused;
  };
  // W-W is taken into the store; W-C (row after column) and X-W (no code) are passed over.
  const Case cases[] = {{'W', 'W', nan, true},     {'W', 'W', inf, true},      {'W', 'W', -inf, true},
                        {'W', 'W', 3.0e9f, true},  {'W', 'W', -10001.0f, true}, {'W', 'W', 10000.0f, false},
                        {'W', 'W', -10000.0f, false}, {'W', 'C', nan, false},   {'X', 'W', 1.0e30f, false}};
  for (const Case& c : cases) {
    for (bool dna : {false, true}) {
      ma::Work work;
      work.tableName = "My PAM.tb6";
      SetUpWork(work, {"MKVW", "MKW"}, dna);
      CMemoryStream_AC table(TableWithScore(pam, c.row, c.column, c.score));
      const std::string label = std::string{c.row, c.column, ' '} + std::to_string(c.score) + (dna ? " DNA" : "");
      try {
        ma::MultiAlignBuildScoreMatrix(work, &table);
        EXPECT_FALSE(c.refused) << label;
        EXPECT_LE(work.scoreRange, 2 * int32_t(ma::kMostTableScore)) << label;
      } catch (const CException_AC& e) {
        EXPECT_TRUE(c.refused) << label;
        EXPECT_EQ(e.GetError(), badFileFormat) << label;
        EXPECT_EQ(e.GetMessage(), (int32_t(kMultipleAlignStrings) << 16) | kUnusableTableItem) << label;
        EXPECT_EQ(e.GetDetail(), "My PAM.tb6") << label;
      }
    }
  }
}

// ---- Guide tree ----

std::vector<ma::TreeRecord> TreeOf(ma::Work& work, CMemoryStream_AC& stream) {
  work.treeStream = &stream;
  ma::MultiAlignBuildGuideTree(work);
  return ma::ReadTreeRecords(stream, work.count);
}

TEST(MultipleAlignEngine, EqualSimilaritiesJoinLowerIndexesFirst) {
  ma::Work work;
  SetUpWork(work, {"A", "A", "A", "A", "A"}, false);
  auto set = [&](int32_t a, int32_t b, double v) { work.Similarity(a, b) = work.Similarity(b, a) = v; };
  set(1, 2, 10);
  set(3, 4, 50);
  set(2, 5, 50);
  set(4, 5, 50);
  set(1, 3, 5);
  CMemoryStream_AC stream;
  const auto records = TreeOf(work, stream);
  ASSERT_EQ(records.size(), 4u);
  // 2-5, 3-4 and 4-5 tie at 50: (2, 5) has the lowest first index.
  EXPECT_EQ(records[0].flags, (std::vector<int16_t>{0, 0, 1, 0, 0, 2}));
  EXPECT_EQ(records[0].similarity, 50);
  EXPECT_EQ(records[1].flags, (std::vector<int16_t>{0, 0, 0, 1, 2, 0}));
  // Group {2,5} to {3,4}: (0 + 50 + 0 + 0) / 4 = 12.5; {1} to {2,5}: 5; {1} to {3,4}: 2.5.
  EXPECT_EQ(records[2].flags, (std::vector<int16_t>{0, 0, 1, 2, 2, 1}));
  EXPECT_DOUBLE_EQ(records[2].similarity, 12.5);
  EXPECT_EQ(records[2].firstStep, 1);
  EXPECT_EQ(records[2].secondStep, 2);
  EXPECT_EQ(records[2].members, 4);
  EXPECT_EQ(records[3].flags, (std::vector<int16_t>{0, 1, 2, 2, 2, 2}));
  EXPECT_EQ(records[3].firstStep, 0);
  EXPECT_EQ(records[3].secondStep, 3);
}

TEST(MultipleAlignEngine, GroupsWithoutSimilarityJoinAtZeroAtTheEnd) {
  ma::Work work;
  SetUpWork(work, {"A", "A", "A", "A"}, false);
  work.Similarity(2, 4) = work.Similarity(4, 2) = 30;
  CMemoryStream_AC stream;
  const auto records = TreeOf(work, stream);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].flags, (std::vector<int16_t>{0, 0, 1, 0, 2}));
  EXPECT_EQ(records[1].flags, (std::vector<int16_t>{0, 1, 2, 0, 2}));
  EXPECT_EQ(records[1].similarity, 0);
  EXPECT_EQ(records[2].flags, (std::vector<int16_t>{0, 1, 1, 2, 1}));
}

// ---- The whole engine ----

class CountingObserver : public ma::Observer {
 public:
  void Progress(int32_t percent) override {
    EXPECT_GE(percent, last);
    last = percent;
  }
  void Yield() override { ++yields; }
  int32_t last = 0;
  int32_t yields = 0;
};

struct RunCase {
  const char* name;
  bool dna;
  std::vector<std::string> sequences;
};

TEST(MultipleAlignEngine, EveryRowKeepsItsResiduesAndAllRowsHaveOneLength) {
  const std::vector<RunCase> cases = {
      {"one sequence", false, {"MKVLA"}},
      {"two sequences", false, {"MKVLAWHEAT", "MKVAWHHEAT"}},
      {"shorter than k and all N", true, {"ACGTTGCAACGT", "A", "NNNNNN", "ACGTTGAACGT", ""}},
      {"all X", false, {"XXXX", "MKVLAWHEAT", "MKVAWHHEAT", "BZUJ"}},
      {"related proteins", false, ReadFastaInOrder("analyses/comparison-proteins.fasta")},
      {"related DNA", true, ReadFastaInOrder("analyses/comparison-dna.fasta")},
  };
  const std::string pam = ReadFileBytes(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "PAM250.tb6");
  for (const RunCase& c : cases) {
    ma::Work work;
    work.parameters = c.dna ? ma::Parameters{2, 4, 5, 4, 10, 10} : ma::Parameters{1, 5, 3, 5, 10, 10};
    SetUpWork(work, c.sequences, c.dna);
    CountingObserver observer;
    work.observer = &observer;
    CMemoryStream_AC tree, table(pam);
    work.treeStream = &tree;
    ma::MultiAlignRun(work, &table);
    EXPECT_EQ(observer.last, 90) << c.name;
    const int32_t length = work.Length(1);
    for (int32_t s = 1; s <= work.count; ++s) {
      EXPECT_EQ(work.Length(s), length) << c.name << " row " << s;
      std::string ungapped = RowText(work, s);
      ungapped.erase(std::remove(ungapped.begin(), ungapped.end(), '-'), ungapped.end());
      std::string expected;
      for (int8_t code : Code(c.sequences[size_t(s - 1)], c.dna))
        expected += (c.dna ? ma::kDnaCodeLetters : ma::kPeptideCodeLetters)[code > 0 ? code : 0];
      EXPECT_EQ(ungapped, expected) << c.name << " row " << s;
    }
    if (work.count == 1) EXPECT_EQ(RowText(work, 1), c.sequences[0]);
  }
}

// The rows the engine gave these families when they were first aligned (FNV-1a of the rows, each
// followed by a line break): the same inputs must keep giving the same alignment.
TEST(MultipleAlignEngine, EvolvedFamiliesKeepTheirAlignment) {
  struct Case {
    const char* name;
    bool dna;
    std::vector<std::string> sequences;
    uint64_t digest;
  };
  const std::vector<Case> cases = {
      {"proteins", false, MakeEvolvedFamily(16, 180, "ARNDCQEGHILKMFPSTWYV", 5).sequences, 0xc673d1050b280502},
      {"DNA", true, MakeEvolvedFamily(7, 500, "ACGT", 6).sequences, 0x619e9a7a0892f3ed},
  };
  const std::string pam = ReadFileBytes(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "PAM250.tb6");
  for (const Case& c : cases) {
    ma::Work work;
    work.parameters = c.dna ? ma::Parameters{2, 4, 5, 4, 10, 10} : ma::Parameters{1, 5, 3, 5, 10, 10};
    SetUpWork(work, c.sequences, c.dna);
    CMemoryStream_AC tree, table(pam);
    work.treeStream = &tree;
    ma::MultiAlignRun(work, c.dna ? nullptr : &table);
    uint64_t digest = 14695981039346656037ull;
    for (int32_t s = 1; s <= work.count; ++s)
      for (char ch : RowText(work, s) + "\n") digest = (digest ^ uint8_t(ch)) * 1099511628211ull;
    EXPECT_EQ(digest, c.digest) << c.name << " " << std::hex << digest;
  }
}

TEST(MultipleAlignEngine, IdenticalSequencesAlignWithoutGaps) {
  ma::Work work;
  work.parameters = ma::Parameters{2, 4, 5, 4, 10, 10};
  SetUpWork(work, {"ACGTTGCAACGTAGGCT", "ACGTTGCAACGTAGGCT", "ACGTTGCATAGGCT"}, true);
  CMemoryStream_AC tree;
  work.treeStream = &tree;
  ma::MultiAlignRun(work, nullptr);
  EXPECT_EQ(RowText(work, 1), "ACGTTGCAACGTAGGCT");
  EXPECT_EQ(RowText(work, 2), "ACGTTGCAACGTAGGCT");
  EXPECT_EQ(RowText(work, 3), "ACGTTGCA---TAGGCT");
}

}  // namespace
}  // namespace quillon::test
