// The one-pass scan of several search patterns against a plain matcher written from the matching
// rules (every position of the text tried in turn), and against the per-position matchers that
// SearchSequenceStream offers every position to: the same hits, texts and differences, in the
// same order, over random sequences and patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "sequence/PatternSetScan.h"
#include "sequence/ResidueTables.h"
#include "sequence/SearchPattern.h"
#include "sequence/SequenceStream.h"
#include "tests/sequence/ResidueTextStream.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

using Letters = quillon::test::ResidueTextStream;

// position, pattern, reverse, differences, matched text
using Hit = std::tuple<int32_t, int32_t, bool, int32_t, std::string>;

// ---- The plain matcher: the rules, one letter at a time ----------------------------------------

// The bases of an IUPAC code (A 1, C 2, G 4, T 8); 0 for any other byte (U included).
int Bases(uint8_t c) {
  // Clearing bit 0x20 folds lower case onto upper case, as 'a' (0x61) becomes 'A' (0x41). N has no
  // case here and gives 0, so callers must deal with it themselves.
  switch (c & ~0x20) {
    case 'A': return 1;
    case 'C': return 2;
    case 'G': return 4;
    case 'T': return 8;
    case 'R': return 1 | 4;
    case 'Y': return 2 | 8;
    case 'S': return 2 | 4;
    case 'W': return 1 | 8;
    case 'K': return 4 | 8;
    case 'M': return 1 | 2;
    case 'B': return 2 | 4 | 8;
    case 'D': return 1 | 4 | 8;
    case 'H': return 1 | 2 | 8;
    case 'V': return 1 | 2 | 4;
    default: return 0;
  }
}

// A pattern letter matches a text byte that is the same letter in either case; N any byte but
// the end of the text; another IUPAC code every code whose bases it covers. A peptide X matches any.
bool LetterMatches(uint8_t p, uint8_t t, bool peptide) {
  // Zero stands for the end of the text, and this test comes first so that not even N or X can
  // match there.
  if (t == 0) return false;
  const uint8_t P = p & ~0x20;
  if (P == (t & ~0x20)) return true;
  if (peptide) return P == 'X';
  if (P == 'N') return true;
  const int pattern = Bases(P), text = Bases(t);
  // The text code must lie within the pattern code. R is 5, so it takes A (1) and G (4), but not M
  // (3), because 3 & ~5 leaves 2. An N in the text has mask 0 and is therefore matched by a
  // pattern N alone.
  return text != 0 && std::popcount(unsigned(pattern)) > 1 && (text & ~pattern) == 0;
}

// A lower-case pattern letter may differ from the text while the budget lasts.
bool MatchAt(const std::string& pattern, int budget, const std::string& text, size_t at, bool peptide,
             int32_t& differences, std::string& matched) {
  // Both results are reset here, so callers can use the same variables again. They mean something
  // only when the function returns true, since a failure leaves them partly filled.
  differences = 0;
  matched.clear();
  for (size_t j = 0; j < pattern.size(); ++j) {
    const uint8_t p = uint8_t(pattern[j]);
    // Positions past the end read as 0, which neither matches nor counts as a difference, so a
    // pattern cannot run over the end on its budget.
    const uint8_t t = at + j < text.size() ? uint8_t(text[at + j]) : 0;
    if (LetterMatches(p, t, peptide)) {
      // Case records the outcome: matching residues are written in upper case and differing ones
      // in lower case. Pattern "Ac" with a budget of 1 on "AT" gives "At" and one difference.
      matched += char(std::toupper(t));
    } else if (t != 0 && std::islower(p) && differences < budget) {
      ++differences;
      matched += char(std::tolower(t));
    } else {
      return false;
    }
  }
  return true;
}

// One search as given to all three ways of running it, so that they differ in method alone.
struct Search {
  std::vector<SearchPattern> patterns;
  PatternAlphabet alphabet = PatternAlphabet::kNucleotide;
  PatternStrands strands = PatternStrands::kBoth;
  bool circular = false;
};

// Returns 0 when there are no patterns. The plain matcher takes its copy of the origin from this
// length, and the per-position run hands the same length to SearchSequenceStream.
int32_t Longest(const Search& search) {
  int32_t longest = 0;
  for (const SearchPattern& p : search.patterns) longest = std::max(longest, GetSearchPatternLength(p));
  return longest;
}

// Peptides are searched as given whatever the strands setting says, and the next function never
// searches them in reverse.
bool SearchesGiven(const Search& s) { return s.alphabet == PatternAlphabet::kPeptide || s.strands != PatternStrands::kReverse; }
bool SearchesReverse(const Search& s) { return s.alphabet == PatternAlphabet::kNucleotide && s.strands != PatternStrands::kGiven; }

// Every position in turn: the text from there to the end, then (on a circle) the sequence's first
// residues again, as many as the longest pattern.
std::vector<Hit> Plain(const std::string& sequence, const Search& search) {
  const bool peptide = search.alphabet == PatternAlphabet::kPeptide;
  // substr stops at the end of the sequence, so the origin is read again at most once: a circle of
  // 5 residues offers 10 letters from position 0, and a pattern of 12 cannot match there.
  const std::string origin = search.circular ? sequence.substr(0, size_t(Longest(search))) : "";
  std::vector<Hit> hits;
  for (size_t s = 0; s < sequence.size(); ++s) {
    // Copies the rest of the sequence for every position, so the cost grows with the square of its
    // length. That is the price of having no window or buffer logic in the reference.
    const std::string text = sequence.substr(s) + origin;
    for (size_t k = 0; k < search.patterns.size(); ++k) {
      const SearchPattern& p = search.patterns[k];
      int32_t differences = 0;
      std::string matched;
      // The order of hits is set here: by position, then by pattern, then the given strand before
      // the reverse. Both program paths are compared with this order.
      if (SearchesGiven(search) && MatchAt(p.pattern, p.mismatchBudget, text, 0, peptide, differences, matched))
        hits.emplace_back(int32_t(s), int32_t(k), false, differences, matched);
      if (SearchesReverse(search) && MatchAt(p.reverseComplement, p.mismatchBudget, text, 0, false, differences, matched)) {
        // The twin was matched against the text as it stands, so the match is turned round to read
        // in the direction of the pattern: GA has the twin TC, and a TC in the text is reported as
        // GA. The case of each letter goes with it, which keeps the differences visible.
        ReverseComplementPString(matched);
        hits.emplace_back(int32_t(s), int32_t(k), true, differences, matched);
      }
    }
  }
  return hits;
}

// ---- The two program paths ----------------------------------------------------------------------

std::vector<Hit> Scanned(const std::string& sequence, const Search& search) {
  CPatternSetScan scan(search.patterns, search.alphabet, search.strands);
  Letters stream(sequence);
  std::vector<Hit> hits;
  // The lambda captures nothing, so that it can serve as a plain callback; the vector travels
  // through the user pointer instead. The matched text is reached through a pointer and is copied
  // into the tuple during the call.
  scan.Scan(stream, search.circular, &hits, [](void* found, const PatternScanHit& hit) {
    static_cast<std::vector<Hit>*>(found)->emplace_back(hit.position, hit.pattern, hit.reverse, hit.mismatches,
                                                        *hit.matched);
  });
  return hits;
}

struct PerPosition {
  // Points to the caller's search, which has to outlive the run.
  const Search* search;
  std::vector<Hit> hits;
};

// Tries the patterns at one offered position in the same order as the plain matcher, with the
// given strand before the reverse, because the lists are compared hit by hit.
bool OfferedPosition(void* data, const uint8_t* text, const uint8_t* continuation, int32_t index) {
  auto& run = *static_cast<PerPosition*>(data);
  const Search& search = *run.search;
  for (size_t k = 0; k < search.patterns.size(); ++k) {
    const SearchPattern& p = search.patterns[k];
    int16_t differences = 0;
    Str255 matched;
    if (search.alphabet == PatternAlphabet::kPeptide) {
      if (MatchPeptideSearchPattern(p, text, continuation, differences, &matched))
        run.hits.emplace_back(index, int32_t(k), false, differences, matched);
      // Peptides have no reverse strand, so the nucleotide matchers below are passed over.
      continue;
    }
    if (SearchesGiven(search) && MatchSearchPatternForward(p, text, continuation, differences, &matched))
      run.hits.emplace_back(index, int32_t(k), false, differences, matched);
    if (SearchesReverse(search) && MatchSearchPatternReverse(p, text, continuation, differences, &matched))
      run.hits.emplace_back(index, int32_t(k), true, differences, matched);
  }
  return true;
}

std::vector<Hit> OfferedEveryPosition(const std::string& sequence, const Search& search) {
  Letters stream(sequence);
  // The run holds both the search and the list of hits, since the callback receives just one user
  // pointer.
  PerPosition run{&search, {}};
  SearchSequenceStream(stream, Longest(search), search.circular, &run, &OfferedPosition);
  return run.hits;
}

// ---- Random cases ---------------------------------------------------------------------------------

struct Case {
  const char* name;
  PatternAlphabet alphabet;
  PatternStrands strands;
  bool circular;
  int32_t length;
  // Drawn for about 8 residues in 100, the others coming from the plain alphabet; an empty string
  // leaves the plain alphabet alone.
  const char* residues;       // the sequence's letters, the first four (or twenty) most often
  const char* letters;        // the patterns' letters
  int32_t patterns;
  // Both bounds are included when a length is drawn.
  int32_t shortest, longest;  // pattern lengths
  int32_t lowerPercent;       // lower-case pattern letters
  // Each pattern draws its own budget from 0 up to this value, so some patterns of a case may have
  // none.
  int32_t mostBudget;
  int32_t planted;            // copies of the patterns put in the sequence (some through the origin)
};

const char kDna[] = "ACGT";
const char kProtein[] = "ARNDCQEGHILKMFPSTWYV";

std::string RandomSequence(std::mt19937& random, const Case& c) {
  const std::string common = c.alphabet == PatternAlphabet::kPeptide ? kProtein : kDna;
  const std::string rare = c.residues;
  std::uniform_int_distribution<int> percent(0, 99);
  std::string s(size_t(c.length), 'A');
  for (char& r : s) {
    // With no rare letters the percentage is not drawn at all, so giving a case some shifts every
    // random number that follows.
    const bool unusual = !rare.empty() && percent(random) < 8;
    const std::string& from = unusual ? rare : common;
    r = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  }
  return s;
}

SearchPattern RandomPattern(std::mt19937& random, const Case& c) {
  const std::string letters = c.letters;
  std::uniform_int_distribution<int> percent(0, 99);
  const int32_t length = std::uniform_int_distribution<int32_t>(c.shortest, c.longest)(random);
  SearchPattern p;
  for (int32_t j = 0; j < length; ++j) {
    char letter = letters[std::uniform_int_distribution<size_t>(0, letters.size() - 1)(random)];
    // Lower case marks the letters that may differ; the rest must match whatever the budget.
    if (percent(random) < c.lowerPercent) letter = char(std::tolower(letter));
    p.pattern += letter;
  }
  p.mismatchBudget = int16_t(std::uniform_int_distribution<int>(0, c.mostBudget)(random));
  // Has to follow the loop, as the twin is made from the finished pattern.
  PrepareReverseComplementPattern(p, c.alphabet == PatternAlphabet::kPeptide ? 1 : 0);
  return p;
}

// A text the pattern (or its twin) matches, with up to the budget of its lower-case letters changed.
std::string Instance(std::mt19937& random, const std::string& pattern, int budget, bool peptide) {
  std::string text;
  for (char p : pattern) {
    const uint8_t P = uint8_t(p) & ~0x20;
    char t = char(P);
    // N needs its own test because Bases gives 0 for it; it is then taken as 15, all four bases.
    if (!peptide && (P == 'N' || Bases(P) != 0)) {
      const int bases = P == 'N' ? 15 : Bases(P);
      // Draws again until the base belongs to the code: for R (5) a C or T is rejected. The loop
      // can end because every mask that gets here holds at least one of the four bases.
      do t = kDna[std::uniform_int_distribution<int>(0, 3)(random)];
      while ((Bases(uint8_t(t)) & bases) == 0);
    } else if (peptide && P == 'X') {
      t = kProtein[0];
    }
    // About one lower-case letter in four becomes G while the budget lasts. G may happen to match
    // the letter anyway, so the copy has at most as many differences as the budget, and often
    // fewer.
    if (std::islower(p) && budget > 0 && std::uniform_int_distribution<int>(0, 3)(random) == 0) {
      t = 'G';
      --budget;
    }
    text += t;
  }
  return text;
}

void Plant(std::mt19937& random, std::string& sequence, const Case& c, const std::vector<SearchPattern>& patterns) {
  const int32_t n = int32_t(sequence.size());
  for (int32_t i = 0; i < c.planted && !patterns.empty(); ++i) {
    // Takes the patterns in rotation; with nucleotides, every odd copy is made from the reverse
    // twin, so hits are planted on both strands.
    const SearchPattern& p = patterns[size_t(i) % patterns.size()];
    const bool twin = c.alphabet == PatternAlphabet::kNucleotide && i % 2 == 1;
    const std::string text = Instance(random, twin ? p.reverseComplement : p.pattern, p.mismatchBudget,
                                      c.alphabet == PatternAlphabet::kPeptide);
    // Every fourth copy runs past the end (read on through the origin only on a circle).
    const int32_t size = int32_t(text.size());
    // Starting 1 to size - 1 residues before the end makes at least one letter wrap: with 100
    // residues and a copy of 10, the start falls at 91 to 99. The sequence must have at least size
    // - 1 residues or the start would be negative, which is why the cases with very short
    // sequences plant nothing.
    const int32_t at = i % 4 == 3 && size > 1 ? n - std::uniform_int_distribution<int32_t>(1, size - 1)(random)
                                              : std::uniform_int_distribution<int32_t>(0, std::max(0, n - 1))(random);
    // The index wraps on linear sequences as well, where the front part of such a copy ends at the
    // last residue. Later copies may overwrite earlier ones.
    for (size_t j = 0; j < text.size(); ++j) sequence[(size_t(at) + j) % size_t(n)] = text[j];
  }
}

class PatternSetScanTest : public ::testing::Test {
 protected:
  // Runs before each test body, so patterns are prepared and scanned only after the residue tables
  // are ready.
  void SetUp() override { quillon::test::PrepareResidueTables(); }
};

TEST_F(PatternSetScanTest, FindsWhatEveryPositionTriedInTurnFinds) {
  constexpr auto kNucleotide = PatternAlphabet::kNucleotide;
  constexpr auto kPeptide = PatternAlphabet::kPeptide;
  constexpr auto kBoth = PatternStrands::kBoth;
  const char kIupac[] = "ACGTRYSWKMBDHVN";
  const Case cases[] = {
      // name, alphabet, strands, circular, length, unusual residues, pattern letters, patterns,
      // lengths, lower-case %, budget, planted
      {"ambiguity codes, several pieces", kNucleotide, kBoth, false, 40000, "", kIupac, 4, 3, 8, 0, 0, 40},
      {"IUPAC codes, lower case, U and other bytes in the sequence", kNucleotide, kBoth, false, 20000,
       "RYSWKMBDHVNacgtnUu*-x", kIupac, 6, 1, 6, 0, 0, 20},
      {"differences followed exactly", kNucleotide, kBoth, false, 30000, "Nrya", kIupac, 5, 4, 10, 40, 3, 60},
      {"more differences than followed", kNucleotide, kBoth, false, 30000, "", "ACGTN", 3, 8, 12, 70, 6, 60},
      {"lower-case letters without a budget", kNucleotide, PatternStrands::kGiven, false, 20000, "", kIupac, 4, 3, 7,
       50, 0, 20},
      {"reverse twins only", kNucleotide, PatternStrands::kReverse, false, 20000, "", kIupac, 4, 3, 7, 20, 1, 20},
      {"patterns past the 64 letters of a word", kNucleotide, kBoth, false, 40000, "", "ACGTRYN", 3, 60, 120, 10, 2, 30},
      {"more lanes than one word holds", kNucleotide, kBoth, false, 30000, "N", kIupac, 20, 4, 9, 15, 2, 80},
      {"a circle through the origin", kNucleotide, kBoth, true, 2 * 16384 + 3, "", kIupac, 6, 4, 20, 20, 2, 40},
      {"a circle whose last 64 residues are few", kNucleotide, kBoth, true, 64 * 5 + 2, "", "ACGT", 3, 10, 14, 0, 0, 8},
      {"a circle shorter than its patterns", kNucleotide, kBoth, true, 5, "", "ACGTN", 4, 6, 12, 30, 2, 0},
      {"a circle of one residue", kNucleotide, kBoth, true, 1, "", "ACGTN", 3, 1, 3, 0, 0, 0},
      {"a linear sequence shorter than its patterns", kNucleotide, kBoth, false, 4, "", "N", 2, 3, 6, 0, 0, 0},
      {"peptides with X and differences", kPeptide, PatternStrands::kGiven, false, 30000, "XBZ*", "ARNDCQEGHILKMFPSTWYVX",
       6, 3, 8, 30, 2, 40},
      {"long peptides on a circle", kPeptide, PatternStrands::kGiven, true, 20000, "", "ARNDCQEGHILKMFPSTWYVX", 3, 50,
       90, 10, 1, 12},
  };
  // One generator runs through all the cases, so adding a case or changing the number of trials
  // changes the data of everything after it. The fixed seed lets a failure be repeated with the
  // same build.
  std::mt19937 random(20240611);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 3; ++trial) {
      Search search;
      search.alphabet = c.alphabet;
      search.strands = c.strands;
      search.circular = c.circular;
      for (int32_t k = 0; k < c.patterns; ++k) search.patterns.push_back(RandomPattern(random, c));
      std::string sequence = RandomSequence(random, c);
      Plant(random, sequence, c, search.patterns);
      // Both program paths are checked against this list, so a failure shows which of the two
      // departs from the rules.
      const std::vector<Hit> expected = Plain(sequence, search);
      ASSERT_EQ(Scanned(sequence, search), expected) << c.name << ", trial " << trial;
      ASSERT_EQ(OfferedEveryPosition(sequence, search), expected) << c.name << ", trial " << trial;
      // Guards against three empty lists agreeing with each other. Cases without planted copies
      // may have no hits at all.
      if (c.planted > 0) {
        EXPECT_FALSE(expected.empty()) << c.name;
      }
    }
  }
}

TEST_F(PatternSetScanTest, EmptyPatternsMatchAtEveryPositionAndNoPatternsFindNothing) {
  Search search;
  search.circular = true;
  // Has no letters on either strand, so it matches without reading any text.
  SearchPattern empty;
  SearchPattern word;
  word.pattern = "GA";
  PrepareReverseComplementPattern(word, 0);
  search.patterns = {word, empty};
  // Read as a circle, the pair across the origin is CG, which is neither GA nor its twin TC. The
  // word therefore hits once on each strand, and with 2 * 5 empty matches the total is 12.
  const std::string sequence = "GATTC";
  EXPECT_EQ(Scanned(sequence, search), Plain(sequence, search));
  EXPECT_EQ(Scanned(sequence, search).size(), 2u + 2u * sequence.size());  // GA, TC, and "" twice everywhere
  EXPECT_TRUE(Scanned(sequence, Search{}).empty());
  // The empty pattern finds nothing here either, because there is no position to try it at.
  EXPECT_TRUE(Scanned("", search).empty());
}

TEST_F(PatternSetScanTest, ProgressCountsThePositionsScannedAndMayStopTheScan) {
  Search search;
  SearchPattern word;
  // ACGT is its own reverse complement, so each copy in the sequence is a hit on both strands: the
  // 20000 copies below would give 40000 hits in a full scan.
  word.pattern = "ACGT";
  PrepareReverseComplementPattern(word, 0);
  search.patterns = {word};
  std::string sequence;
  for (int i = 0; i < 20000; ++i) sequence += "ACGT";
  CPatternSetScan scan(search.patterns, search.alphabet, search.strands);
  struct Seen {
    std::vector<int32_t> scanned;
    int32_t hits = 0;
  } seen;
  Letters stream(sequence);
  // The exception thrown by the progress callback must come out of Scan unchanged; that is how a
  // caller stops a scan.
  EXPECT_THROW(scan.Scan(
                   stream, false, &seen, [](void* data, const PatternScanHit&) { ++static_cast<Seen*>(data)->hits; },
                   [](void* data, int32_t scanned) {
                     auto& s = *static_cast<Seen*>(data);
                     s.scanned.push_back(scanned);
                     // The sequence has 80000 residues, so this stops the scan at the first report
                     // from the halfway point on.
                     if (scanned >= 40000) throw std::runtime_error("stopped");
                   }),
               std::runtime_error);
  ASSERT_GE(seen.scanned.size(), 2u);
  EXPECT_TRUE(std::is_sorted(seen.scanned.begin(), seen.scanned.end()));
  EXPECT_GE(seen.scanned.back(), 40000);
  // The last report seen is the one that threw, and it must have come before the end for the scan
  // to have stopped early.
  EXPECT_LT(seen.scanned.back(), 80000);
  EXPECT_GT(seen.hits, 0);
  EXPECT_LT(seen.hits, 2 * 20000);  // the scan stopped before the end
}

}  // namespace
