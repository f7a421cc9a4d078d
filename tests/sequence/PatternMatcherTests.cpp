/*
 * Checks a compiler that turns a text expression into a list of pattern nodes or an error code,
 * and a matcher that runs such an expression over residues fed to it piece by piece. Hits come
 * back through a callback, which adds them to a vector whose address was given as user data when
 * the matcher was set up. A matcher goes through init, start, feed, finish and free in that order.
 * The last test uses feeding one residue at a time as the reference for feeding whole runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sequence/PatternMatcher.h"

namespace {

// One reported match in a form that can be compared whole and printed on failure. Because the
// comparison takes in all three fields, a right position with a wrong text still fails.
struct Hit {
  int32_t position;
  int32_t cut;
  std::string text;
  bool operator==(const Hit&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Hit& h) {
  return os << "{" << h.position << ", " << h.cut << ", " << h.text << "}";
}

// The user data must be the address of a std::vector of Hit. Hits are appended as they are
// reported, so the vector also records the order of the calls.
void Collect(void* userData, int32_t, int32_t position, int32_t cut, const Str255& text) {
  static_cast<std::vector<Hit>*>(userData)->push_back({position, cut, text});
}

// Runs one matcher through its whole life on a single run of residues. The vector is declared
// before the matcher and outlives it, since the matcher holds its address. FinishPatternMatcher is
// what tells the matcher that no residues follow, which an expression ending in '>' depends on.
std::vector<Hit> Match(const std::string& expression, const std::string& residues,
                       bool allowCut = false) {
  std::vector<Hit> hits;
  PatternMatcher m;
  InitPatternMatcher(m, &hits, 7, &Collect);
  EXPECT_TRUE(StartPatternMatcher(m, expression, allowCut)) << expression;
  FeedPatternMatcher(m, reinterpret_cast<const uint8_t*>(residues.data()),
                     int32_t(residues.size()));
  FinishPatternMatcher(m);
  FreePatternMatcher(m);
  return hits;
}

// Counts entries up to the first null one. The bound lets index kMaxPatternNodes itself be read,
// so the list needs one entry more than that maximum.
int CountNodes(const PatternNodeList& nodes) {
  int n = 0;
  while (n <= kMaxPatternNodes && nodes[size_t(n)] != nullptr) ++n;
  return n;
}

// Joins n copies with '-': 3 and "A" give "A-A-A". The first copy is written before the loop, so
// an n below 1 still gives one element.
std::string Elements(int n, const char* element) {
  std::string s = element;
  for (int i = 1; i < n; ++i) s += std::string("-") + element;
  return s;
}

// Pins one code to each kind of mistake and tries the limits from both sides: 100 elements pass
// and 101 do not, and x(255) passes alone while A-x(255), 256 residues long, is too long.
TEST(PatternCompiler, ErrorCodes) {
  struct Case {
    std::string expression;
    bool allowCut;
    int16_t code;
  } cases[] = {
      {"C-x(2,4)-C.", false, kPatternNoError},
      {"[ST]-x-[RK]", false, kPatternNoError},
      {"{P}-<", false, kPatternMisplacedStart},
      {"<M-K>.", false, kPatternNoError},
      {"<M", false, kPatternNoError},
      {"A>", false, kPatternNoError},
      {"A-B", false, kPatternBadLetter},
      {"A-", false, kPatternBadLetter},
      {"A-1", false, kPatternBadLetter},
      {"AC", false, kPatternBadSeparator},
      {"A-C.G", false, kPatternTextAfterEnd},
      {"A(3", false, kPatternRepeatNotClosed},
      {"A(3,4", false, kPatternRepeatNotClosed},
      {"A()", false, kPatternRepeatNeedsDigit},
      {"A(2,)", false, kPatternRepeatNeedsDigit},
      {"A'-G'", true, kPatternSecondCutMark},
      {"A(1000)", false, kPatternRepeatTooLarge},
      {"A(1,1000)", false, kPatternRepeatTooLarge},
      {"A(5,2)", false, kPatternRepeatMinAboveMax},
      {"A-x(0)", false, kPatternRepeatZero},
      {"A-x(0,0)", false, kPatternRepeatZero},
      {"x(0,3)-A", false, kPatternNoError},
      {"[A1]", false, kPatternBadSetCharacter},
      {"[AC", false, kPatternBadSetCharacter},
      {"[]", false, kPatternEmptySet},
      {"{}", false, kPatternNoError},
      {"", false, kPatternEmpty},
      {"'", true, kPatternEmpty},
      {"x(255)", false, kPatternNoError},
      {"A-x(255)", false, kPatternTooLong},
      {"A-<", false, kPatternMisplacedStart},
      {"A>B", false, kPatternTextAfterEndMark},
      {"A>.", false, kPatternNoError},
      {"A'-G", false, kPatternCutMarkNotAllowed},
      {"'A", false, kPatternCutMarkNotAllowed},
      {"A'-G", true, kPatternNoError},
      {"x(1,2)-A'-G", true, kPatternRangeBeforeCut},
      {"A'-x(1,2)", true, kPatternNoError},
      {Elements(100, "A"), false, kPatternNoError},
      {Elements(101, "A"), false, kPatternTooManyElements},
  };
  for (const Case& c : cases) {
    PatternErrorRecord error;
    // Preset so that the comparison below reads a known value even if the check were to write
    // nothing.
    error.code = -1;
    // The return value and the code have to agree: true exactly when the code is kPatternNoError.
    EXPECT_EQ(CheckPattern(c.expression, error, c.allowCut), c.code == kPatternNoError)
        << c.expression;
    EXPECT_EQ(error.code, c.code) << c.expression;
  }
}

TEST(PatternCompiler, NodesAndCutOffsets) {
  // Starts with null entries and is then passed to every compile in turn, each of which replaces
  // the nodes left by the one before.
  PatternNodeList nodes{};
  PatternErrorRecord error;
  // Starts at -1 so that the 0 expected after the first compile, which has no cut mark, shows that
  // the compiler wrote it.
  int32_t cut = -1;
  ASSERT_TRUE(CompilePattern("C-x(2,4)-C.", error, &nodes, false, cut));
  ASSERT_EQ(CountNodes(nodes), 3);
  EXPECT_EQ(nodes[0]->kind, kPatternLiteral);
  EXPECT_EQ(nodes[0]->literal, 'C');
  EXPECT_EQ(nodes[1]->kind, kPatternAny);
  EXPECT_EQ(nodes[1]->minimum, 2);
  EXPECT_EQ(nodes[1]->maximum, 4);
  EXPECT_EQ(cut, 0);
  ASSERT_TRUE(CompilePattern("A'-G", error, &nodes, true, cut));
  EXPECT_EQ(cut, 1);
  // The cut offset counts residues and not elements: A(3) gives 3 and x(2) gives 2, so the mark
  // after them stands at 5.
  ASSERT_TRUE(CompilePattern("A(3)-x(2)'-G", error, &nodes, true, cut));
  EXPECT_EQ(cut, 5);
  ASSERT_TRUE(CompilePattern("'m-k", error, &nodes, true, cut));
  EXPECT_EQ(cut, 0);
  EXPECT_EQ(nodes[0]->literal, 'M');  // lower case is taken as upper case
  ASSERT_TRUE(CompilePattern(Elements(100, "x"), error, &nodes, false, cut));
  EXPECT_EQ(CountNodes(nodes), 100);
  // A failed compile must leave no nodes of the previous pattern behind: the first entry is null,
  // so the list reads as empty.
  EXPECT_FALSE(CompilePattern("A-B", error, &nodes, false, cut));
  EXPECT_EQ(nodes[0], nullptr);
  FreePatternNodes(nodes);
}

TEST(PatternMatcher, Hits) {
  struct Case {
    std::string expression;
    std::string residues;
    // Expected in the order of the calls, since vectors compare element by element. Positions
    // count from 0, and an anchor that was matched shows in the text, as in "<M". In the last case
    // '<' is taken as a member of the set, so "KK" gives "<K" at 0.
    std::vector<Hit> hits;
  } cases[] = {
      {"C-x(2,4)-C.", "CAAC", {{0, 0, "CAAC"}}},
      {"C-x(2,4)-C.", "ACAAAAC", {{1, 0, "CAAAAC"}}},
      {"C-x(2,4)-C.", "CAC", {}},
      {"C-x(2,4)-C.", "CAAAAAC", {}},
      // Overlapping hits are all reported, in the order they complete.
      {"C-x(2,4)-C", "CAACAAC", {{0, 0, "CAAC"}, {3, 0, "CAAC"}}},
      {"C-x(2,5)-C", "CAACAAC", {{0, 0, "CAAC"}, {0, 0, "CAACAAC"}, {3, 0, "CAAC"}}},
      {"A-A", "AAAA", {{0, 0, "AA"}, {1, 0, "AA"}, {2, 0, "AA"}}},
      {"<M", "MKM", {{0, 0, "<M"}}},
      {"<M", "KMM", {}},
      {"K-M>", "KMKM", {{2, 0, "KM>"}}},
      {"[ST]-x-[RK]", "ASGKTPR", {{1, 0, "SGK"}, {4, 0, "TPR"}}},
      {"{P}-K", "PKAK", {{2, 0, "AK"}}},
      {"N-{P}-[ST]-{P}", "MNGSAQNPSA", {{1, 0, "NGSA"}}},
      {"R-G-D", "xxRGDxxrgd", {{2, 0, "RGD"}}},
      {"A-x(0,2)-C", "AC", {{0, 0, "AC"}}},
      {"A-x(0,2)-C", "AGGC", {{0, 0, "AGGC"}}},
      {"A-x(0,2)-C", "AGGGC", {}},
      {"[<M]-K", "KK", {{0, 0, "<K"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Match(c.expression, c.residues), c.hits) << c.expression << " on " << c.residues;
  }
}

TEST(PatternMatcher, CutOffsetTravelsWithHits) {
  // The cut is counted from the start of the hit, not of the sequence: the hits at 1 and 3 both
  // carry 1.
  EXPECT_EQ(Match("K'-P", "AKPKP", true), (std::vector<Hit>{{1, 1, "KP"}, {3, 1, "KP"}}));
}

TEST(PatternMatcher, EmptyOnBadExpressionAndLongInput) {
  std::vector<Hit> hits;
  PatternMatcher m;
  InitPatternMatcher(m, &hits, 1, &Collect);
  // After a failed start the matcher must still accept residues and a finish, and report nothing.
  EXPECT_FALSE(StartPatternMatcher(m, "A-B", false));
  FeedPatternMatcher(m, 'A');
  FinishPatternMatcher(m);
  EXPECT_TRUE(hits.empty());

  // Positions keep counting over a long stream.
  std::string residues(100000, 'A');
  // These positions do not fit in 16 bits, so a counter of that width would report the hit
  // elsewhere.
  residues[99990] = 'W';
  residues[99991] = 'C';
  EXPECT_EQ(Match("W-C", residues), (std::vector<Hit>{{99990, 0, "WC"}}));
}

// A run of residues fed at once passes over the starts that cannot begin a hit; the hits are
// those of feeding one residue at a time, in the same order, whatever the pieces the run comes in.
// Generated patterns of every kind of element (anchors, sets, exclusions, repeats and ranges,
// ranges from 0 at the start, fixed beginnings longer than 64 residues, a cut mark) over residues
// of a few letters, so that hits are many, with now and then a zero byte (fed as one would be) or
// a byte above 127.
TEST(PatternMatcher, FeedingARunFindsWhatFeedingEachResidueFinds) {
  std::mt19937 random(2024);
  // The argument must be above 0, as it is the divisor; the result runs from 0 to n - 1.
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const std::string letters = "ACKST";
  auto letter = [&] { return letters[size_t(pick(int(letters.size())))]; };
  // Three of the nine draws give a plain letter, which keeps hits frequent. In the range case the
  // minimum is 0 or 1 and the maximum 2 to 4, so the minimum never exceeds the maximum.
  auto element = [&]() -> std::string {
    switch (pick(9)) {
      case 0: case 1: case 2: return std::string(1, letter());
      case 3: return std::string("[") + letter() + letter() + "]";
      case 4: return std::string("{") + letter() + "}";
      case 5: return "x";
      case 6: return std::string(1, letter()) + "(" + std::to_string(1 + pick(3)) + ")";
      case 7: return "x(" + std::to_string(pick(2)) + "," + std::to_string(2 + pick(3)) + ")";
      default: return std::string("[") + letter() + ">]";
    }
  };
  // Feeds the residues in pieces of the given size. A lone residue goes through the single-byte
  // call, also when it is just the remainder: 301 residues in pieces of 5 end with one such call.
  auto feed = [](const std::string& expression, const std::string& residues, size_t piece, bool cut) {
    std::vector<Hit> hits;
    PatternMatcher m;
    InitPatternMatcher(m, &hits, 3, &Collect);
    EXPECT_TRUE(StartPatternMatcher(m, expression, cut)) << expression;
    const auto* bytes = reinterpret_cast<const uint8_t*>(residues.data());
    for (size_t at = 0; at < residues.size(); at += piece) {
      const size_t count = std::min(piece, residues.size() - at);
      if (piece == 0 || count == 1) FeedPatternMatcher(m, bytes[at]);
      else FeedPatternMatcher(m, bytes + at, int32_t(count));
    }
    FinishPatternMatcher(m);
    return hits;
  };
  for (int round = 0; round < 400; ++round) {
    std::string expression = pick(10) == 0 ? "<" : "";
    const int elements = 1 + pick(7);
    std::string body;
    for (int e = 0; e < elements; ++e) {
      std::string next = element();
      // A set holding '>' is kept only as the last element; anywhere else an x takes its place.
      if (next.find('>') != std::string::npos && e + 1 < elements) next = "x";
      body += (e > 0 ? "-" : "") + next;
    }
    // At most 66 + 7 = 73 elements result, below the limit of 100. The rounds of the next line end
    // in 3 and these in 0 or 5, so the two additions never meet.
    if (round % 25 == 0) body = Elements(66, "[ACKST]") + "-" + body;  // a beginning beyond 64
    if (round % 10 == 3) body = "x(0,2)-" + body;                     // nothing fixed at the start
    // A range before a cut mark is an error, so a body with a comma gets no mark.
    const bool cut = round % 7 == 0 && body.find(',') == std::string::npos;
    if (cut) body = "'" + body;
    // A body ending in ']' may already hold '>' in its last set, so no second one is added.
    expression += body + (pick(15) == 0 && body.back() != ']' ? ">" : "");
    std::string residues;
    for (int i = 300 + pick(3000); i > 0; --i) residues += letter();
    if (round % 9 == 0) residues[size_t(pick(int(residues.size())))] = '\0';
    if (round % 4 == 1) residues[size_t(pick(int(residues.size())))] = char(0x80 + pick(128));
    SCOPED_TRACE(expression);
    // The reference for the round, fed through the single-byte call throughout.
    const std::vector<Hit> one = feed(expression, residues, 1, cut);
    for (const StartSearch search : {StartSearch::kWidest, StartSearch::kPlain}) {
      UseStartSearch(search);
      for (size_t piece : {size_t(5), size_t(64), size_t(700), residues.size()})
        EXPECT_EQ(feed(expression, residues, piece, cut), one) << "pieces of " << piece << ", search " << int(search);
    }
    // The choice is not tied to a matcher, so kPlain, set last in the loop, would otherwise stay
    // in force for the next round and for later tests.
    UseStartSearch(StartSearch::kWidest);
  }
}

}  // namespace
