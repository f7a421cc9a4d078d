/*
 * Exercises pattern matching, pattern validation, the scan over a sequence stream and the hit
 * list. Text reaches the matchers as two null-terminated pieces, the text and an optional
 * continuation read after it, and the scan hands its callback the same pair for each position. The
 * callback here stores both pieces with a bar between them, so the tests can join them again and
 * compare them with the source residues.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sequence/ResidueTables.h"
#include "sequence/SearchPattern.h"
#include "sequence/SequenceStream.h"
#include "tests/sequence/ResidueTextStream.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// Fills the residue tables before each test body, so a test may run alone or in any order.
class SearchPatterns : public ::testing::Test {
 protected:
  void SetUp() override { quillon::test::PrepareResidueTables(); }
};

// Lower-case pattern letters may mismatch, up to the budget. The matched text comes back in upper
// case with the mismatched residues in lower case: GgATCC against GCATCC differs only at the g,
// giving GcATCC and a count of 1.
TEST_F(SearchPatterns, NucleotideMatchesWithAmbiguityAndBudget) {
  struct Case {
    const char* pattern;
    int16_t budget;
    const char* text;
    const char* continuation;
    bool match;
    const char* matched;
    int16_t mismatches;
  } cases[] = {
      {"GgATCC", 1, "GCATCC", nullptr, true, "GcATCC", 1},
      {"GGATCC", 1, "GCATCC", nullptr, false, "", 0},  // upper case may not mismatch
      {"GgATCc", 1, "GCATCA", nullptr, false, "", 0},  // budget spent
      {"GgATCc", 2, "GCATCA", nullptr, true, "GcATCa", 2},
      {"gaattc", 0, "gaattc", nullptr, true, "GAATTC", 0},
      {"N", 0, "x", nullptr, true, "X", 0},
      {"N", 0, "", nullptr, false, "", 0},            // N never matches the end of the text
      {"N", 0, "", "", false, "", 0},
      {"RYN", 0, "GTa", nullptr, true, "GTA", 0},
      {"R", 0, "C", nullptr, false, "", 0},
      {"B", 0, "k", nullptr, true, "K", 0},           // K (G/T) lies inside B (C/G/T)
      {"B", 0, "R", nullptr, false, "", 0},           // R (A/G) does not
      {"T", 0, "U", nullptr, false, "", 0},           // a text U matches only a pattern U
      {"Y", 0, "U", nullptr, false, "", 0},
      {"U", 0, "u", nullptr, true, "U", 0},
      {"ACGT", 0, "AC", "GTTT", true, "ACGT", 0},     // the text goes on in the continuation
      {"ACGTA", 0, "AC", "GT", false, "", 0},
  };
  for (const Case& c : cases) {
    // Both outputs start with values no row expects, so a match that failed to set them would
    // show.
    int16_t mismatches = -1;
    Str255 matched = "junk";
    bool ok = MatchNucleotidePattern(c.pattern, c.budget, U(c.text),
                                     c.continuation ? U(c.continuation) : nullptr, mismatches,
                                     &matched);
    EXPECT_EQ(ok, c.match) << c.pattern << " / " << c.text;
    // The outputs are compared only after a match; the last two columns of the other rows are not
    // read.
    if (ok) {
      EXPECT_EQ(matched, c.matched) << c.pattern;
      EXPECT_EQ(mismatches, c.mismatches) << c.pattern;
    }
  }
}

// Every IUPAC pattern code matches exactly the text codes whose bases it covers (U aside).
TEST_F(SearchPatterns, AmbiguityCodesMatchTheirSubsets) {
  const char codes[] = "ACGTRYSWKMBDHVN";
  for (const char* p = codes; *p; ++p) {
    for (const char* t = codes; *t; ++t) {
      const uint8_t pm = NucleotideToBaseMask(uint8_t(*p)), tm = NucleotideToBaseMask(uint8_t(*t));
      // The text code may hold no base outside the pattern's. K under B leaves no bit over, while
      // R under B leaves A.
      const bool expected = (tm & ~pm) == 0;
      // Setting bit 0x20 makes the text letter lower case, so the pairs also show that the case of
      // the text does not matter.
      char text[2] = {char(*t | 0x20), 0};
      int16_t mm = 0;
      EXPECT_EQ(MatchNucleotidePattern(std::string(1, *p), 0, U(text), nullptr, mm, nullptr),
                expected)
          << *p << " vs " << *t;
    }
  }
}

TEST_F(SearchPatterns, PeptideMatches) {
  int16_t mm = 0;
  Str255 matched;
  EXPECT_TRUE(MatchPeptidePattern("MxK", 0, U("MWK"), nullptr, mm, &matched));
  EXPECT_EQ(matched, "MWK");
  // Like N, a peptide X needs a residue to match and fails at the end of the text.
  EXPECT_FALSE(MatchPeptidePattern("MXK", 0, U("MW"), nullptr, mm, nullptr));
  EXPECT_TRUE(MatchPeptidePattern("MkK", 1, U("MAK"), nullptr, mm, &matched));
  EXPECT_EQ(matched, "MaK");
  EXPECT_EQ(mm, 1);
  EXPECT_TRUE(MatchPeptidePattern("K\xA5", 0, U("K\xA5"), nullptr, mm, nullptr));
}

TEST_F(SearchPatterns, ReverseComplementTwin) {
  SearchPattern r;
  r.pattern = "GAATTC";
  // The twin is derived from the pattern, so it must be prepared again after each change of the
  // pattern, as is done below for GGATG.
  PrepareReverseComplementPattern(r, 0);
  EXPECT_TRUE(IsSearchPatternPalindromic(r));
  r.pattern = "GGATG";
  r.mismatchBudget = 0;
  PrepareReverseComplementPattern(r, 0);
  EXPECT_EQ(r.reverseComplement, "CATCC");
  EXPECT_FALSE(IsSearchPatternPalindromic(r));
  int16_t mm = 0;
  Str255 matched;
  // The reverse match compares the text with the twin but reports it as read on the other strand:
  // CATCC comes back as GGATG.
  EXPECT_TRUE(MatchSearchPatternReverse(r, U("CATCC"), nullptr, mm, &matched));
  EXPECT_EQ(matched, "GGATG");
  EXPECT_TRUE(MatchSearchPatternForward(r, U("GGATG"), nullptr, mm, &matched));
  SearchPattern peptide;
  peptide.pattern = "MK";
  // Kind 1 is a peptide, which has no complement, so the twin stays empty.
  PrepareReverseComplementPattern(peptide, 1);
  EXPECT_EQ(peptide.reverseComplement, "");
  EXPECT_EQ(GetSearchPatternLength(peptide), 2);
  ClearSearchPattern(r);
  EXPECT_EQ(r.pattern, "");
  EXPECT_EQ(r.palindromic, 0);
}

TEST_F(SearchPatterns, ResidueChecksAndWildcards) {
  PatternErrorRecord e;
  EXPECT_TRUE(ValidatePatternResidues("ACGTURYMKSWNBDHVacgt", 0, e));
  EXPECT_FALSE(ValidatePatternResidues("ACXT", 0, e));
  EXPECT_EQ(e.code, 0);
  // Error positions count from 1: the X of ACXT is at 3.
  EXPECT_EQ(e.position, 3);
  EXPECT_FALSE(ValidatePatternResidues("", 0, e));
  EXPECT_EQ(e.code, 12);
  EXPECT_EQ(e.position, 1);
  // The hex escape ends at the x only because x is no hex digit; a letter from A to F there would
  // be read as part of it.
  EXPECT_TRUE(ValidatePatternResidues("MKX\xA5x", 1, e));
  EXPECT_FALSE(ValidatePatternResidues("MKB", 1, e));
  EXPECT_EQ(e.position, 3);
  EXPECT_FALSE(ValidatePatternResidues("A", 2, e));

  EXPECT_TRUE(PatternMatchesAnything(0, "NnN", 0));
  // Both a and c may mismatch, so a budget of 2 lets any residues through and a budget of 1 does
  // not. In NAc the upper-case A must match whatever the budget.
  EXPECT_TRUE(PatternMatchesAnything(0, "Nac", 2));
  EXPECT_FALSE(PatternMatchesAnything(0, "Nac", 1));
  EXPECT_FALSE(PatternMatchesAnything(0, "NAc", 5));
  EXPECT_TRUE(PatternMatchesAnything(1, "xX", 0));
  // Lower-case wildcards do not count, as they cannot mismatch a residue: g and c count here, n
  // does not.
  EXPECT_EQ(CountMismatchPositions(0, "GgAnTc"), 2);
  EXPECT_EQ(CountMismatchPositions(1, "mxKx"), 1);
}

using StringStream = quillon::test::ResidueTextStream;

struct Offered {
  std::vector<std::string> texts;
  // No index is -1, so by default the scan runs to its end.
  int stopAt = -1;
};

// Stores the pieces before deciding whether to go on, so the position that stops the scan is
// recorded too. Indexes must arrive from 0 without a gap.
bool Record(void* userData, const uint8_t* text, const uint8_t* continuation, int32_t index) {
  auto* o = static_cast<Offered*>(userData);
  o->texts.push_back(std::string(reinterpret_cast<const char*>(text)) + "|" +
                     reinterpret_cast<const char*>(continuation));
  EXPECT_EQ(int32_t(o->texts.size()) - 1, index);
  return index != o->stopAt;
}

TEST_F(SearchPatterns, ScanOffersEveryPositionAndWrapsCircularSequences) {
  StringStream circular("0123456789", true);
  Offered o;
  SearchSequenceStream(circular, 4, true, &o, &Record);
  ASSERT_EQ(o.texts.size(), 10u);
  EXPECT_EQ(o.texts[8], "89|0123");
  EXPECT_EQ(o.texts[0], "0123456789|0123");

  StringStream linear("0123456789", false);
  Offered l;
  SearchSequenceStream(linear, 4, false, &l, &Record);
  // A linear scan still offers positions with fewer residues left than the pattern needs; the
  // continuation is then empty.
  EXPECT_EQ(l.texts[9], "9|");

  std::string longer;
  for (int i = 0; i < 200; ++i) longer.push_back(char('A' + i % 26));
  StringStream big(longer, true);
  Offered b;
  b.stopAt = 150;
  SearchSequenceStream(big, 3, true, &b, &Record);
  // Positions 0 to 150 make 151 texts, the stopping one included.
  ASSERT_EQ(b.texts.size(), 151u);
  // Each position sees the rest of its buffer and the whole next one.
  for (int i = 0; i < 151; ++i) {
    const std::string& t = b.texts[size_t(i)];
    std::string joined = t.substr(0, t.find('|')) + t.substr(t.find('|') + 1);
    std::string expected = (longer + longer.substr(0, 3)).substr(size_t(i));
    ASSERT_EQ(joined, expected.substr(0, joined.size())) << i;
    // The last position of a 64-residue buffer sees itself and the 64 of the next, hence 65; near
    // the end, only what is left is required.
    ASSERT_GE(joined.size(), std::min<size_t>(65, longer.size() - size_t(i))) << i;
  }
  StringStream empty("", false);
  Offered e;
  SearchSequenceStream(empty, 4, false, &e, &Record);
  EXPECT_TRUE(e.texts.empty());
}

// Every position of a circle reads on through the origin, also from the buffer before a last
// buffer with fewer residues than the pattern.
TEST_F(SearchPatterns, ScanReadsThroughTheOriginFromEveryPositionOfACircle) {
  constexpr int32_t kPattern = 12;
  // The last buffers hold 2, 11 and 8 residues, all fewer than the 12 of the pattern. With 130
  // residues, position 127 needs its own residue, the two of the last buffer and nine from the
  // origin.
  for (int32_t n : {64 * 2 + 2, 64 * 3 + 11, 200}) {
    std::string residues;
    for (int32_t i = 0; i < n; ++i) residues.push_back(char('A' + i % 26));
    StringStream circle(residues, true);
    Offered o;
    SearchSequenceStream(circle, kPattern, true, &o, &Record);
    ASSERT_EQ(int32_t(o.texts.size()), n);
    const std::string around = residues + residues.substr(0, kPattern);
    for (int32_t i = 0; i < n; ++i) {
      const std::string& t = o.texts[size_t(i)];
      const std::string joined = t.substr(0, t.find('|')) + t.substr(t.find('|') + 1);
      ASSERT_EQ(joined.substr(0, kPattern), around.substr(size_t(i), kPattern)) << n << " residues, at " << i;
    }
  }
}

TEST(SearchList, HoldsRecordsPastThe16BitRange) {
  struct HitRecord {
    int32_t position;
    int16_t strand;
  };
  TSearchList list(sizeof(HitRecord));
  for (int32_t i = 0; i < 40000; ++i) {
    HitRecord r{i * 3, int16_t(i & 1)};
    list.AddHit(&r);
  }
  ASSERT_EQ(list.GetCount(), 40000);
  // Hits are numbered from 1, so hit 40000 is the record made with i = 39999.
  auto* hit = static_cast<HitRecord*>(list.GetHit(40000));
  EXPECT_EQ(hit->position, 39999 * 3);
  // 32768 is the first number that a signed 16-bit index cannot hold.
  EXPECT_EQ(static_cast<HitRecord*>(list.GetHit(32768))->position, 32767 * 3);
  EXPECT_THROW(list.GetHit(0), std::logic_error);
  EXPECT_THROW(list.GetHit(40001), std::logic_error);
}

}  // namespace
