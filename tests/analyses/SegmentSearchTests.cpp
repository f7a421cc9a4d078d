// The segment search and the repeat searches against brute-force references, their stored forms
// and their tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "analyses/dna/Repeats.h"
#include "analyses/dna/SegmentPanel.h"
#include "analyses/dna/SegmentResults.h"
#include "analyses/dna/SegmentSearch.h"
#include "analyses/protein/PrositeSearch.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "analysis/ResultCellDrawers.h"
#include "analysis/TableResults.h"
#include "analysis/SummaryResults.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceStream.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "tests/sequence/ResidueTextStream.h"

namespace quillon::test {
namespace {

using Letters = ResidueTextStream;

// One row as the tests compare them: strand, mismatches, first, last, then per segment position,
// separation and text.
using Row = std::tuple<bool, int32_t, int32_t, int32_t, std::vector<std::tuple<int32_t, int32_t, std::string>>>;

void CollectRow(void* rows, const SegmentRow& row) {
  std::vector<std::tuple<int32_t, int32_t, std::string>> entries;
  for (const FindSegmentEntry& e : *row.entries) entries.emplace_back(e.position, e.separation, e.text);
  static_cast<std::vector<Row>*>(rows)->emplace_back(row.forward, row.mismatches, row.first, row.last, entries);
}

std::vector<Row> Search(const std::string& sequence, bool circular, const std::vector<SearchSegment>& segments,
                        int32_t strands, int32_t kind = 0) {
  Letters input(sequence, circular);
  std::vector<Row> rows;
  SearchSegments(input, segments, kind, strands, nullptr, &rows, &CollectRow);
  return rows;
}

SearchSegment Segment(const std::string& pattern, int16_t mismatches = 0, int32_t minimum = 0, int32_t maximum = 0,
                      bool noMaximum = true) {
  SearchSegment s;
  s.pattern = pattern;
  s.mismatches = mismatches;
  s.minimum = minimum;
  s.maximum = maximum;
  s.noMaximum = noMaximum;
  return s;
}

// ---- The brute-force reference: IUPAC sets written out, every combination enumerated ----------

std::string Bases(char code) {
  switch (char(toupper(code))) {
    case 'A': return "A";
    case 'C': return "C";
    case 'G': return "G";
    case 'T': return "T";
    case 'R': return "AG";
    case 'Y': return "CT";
    case 'M': return "AC";
    case 'K': return "GT";
    case 'S': return "CG";
    case 'W': return "AT";
    case 'B': return "CGT";
    case 'D': return "AGT";
    case 'H': return "ACT";
    case 'V': return "ACG";
    case 'N': return "ACGT";
    default: return "";
  }
}

char Complement(char c) {
  static const std::string from = "ACGTRYMKSWBDHVNacgtrymkswbdhvn";
  static const std::string to = "TGCAYRKMSWVHDBNtgcayrkmswvhdbn";
  const size_t at = from.find(c);
  return at == std::string::npos ? c : to[at];
}

std::string ReverseComplement(const std::string& s) {
  std::string r(s.rbegin(), s.rend());
  for (char& c : r) c = Complement(c);
  return r;
}

struct Hit {
  int32_t position;  // filed position (reverse: the last residue on the given strand)
  int32_t mismatches;
  std::string text;
};

// The hit of the pattern read forward at p, or none.
bool MatchAt(const std::string& seq, bool circular, const std::string& pattern, int32_t budget, int32_t p, Hit& hit) {
  const int32_t length = int32_t(seq.size());
  hit.mismatches = 0;
  hit.text.clear();
  for (size_t i = 0; i < pattern.size(); ++i) {
    int32_t at = p + int32_t(i);
    if (at >= length) {
      if (!circular) return false;
      at -= length;
    }
    const char residue = seq[size_t(at)];
    const bool matches = Bases(pattern[i]).find(residue) != std::string::npos;
    if (!matches) {
      if (!islower(pattern[i]) || ++hit.mismatches > budget) return false;
      hit.text += char(tolower(residue));
    } else {
      hit.text += residue;
    }
  }
  return true;
}

std::vector<Row> Reference(const std::string& seq, bool circular, const std::vector<SearchSegment>& segments,
                           int32_t strands) {
  const int32_t L = int32_t(seq.size());
  const int32_t n = int32_t(segments.size());
  std::vector<Row> rows;
  for (bool forward : {true, false}) {
    if (forward && strands == 2) continue;
    if (!forward && strands == 1) continue;
    std::vector<std::vector<Hit>> hits(size_t(n) + 1);
    std::vector<int32_t> lengths(size_t(n) + 1);
    for (int32_t k = 1; k <= n; ++k) {
      const SearchSegment& s = segments[size_t(k - 1)];
      lengths[size_t(k)] = int32_t(s.pattern.size());
      const std::string pattern = forward ? s.pattern : ReverseComplement(s.pattern);
      for (int32_t p = 0; p < L; ++p) {
        Hit hit;
        if (!MatchAt(seq, circular, pattern, s.mismatches, p, hit)) continue;
        if (!forward) {
          hit.position = p + lengths[size_t(k)] - 1;
          hit.text = ReverseComplement(hit.text);
        } else {
          hit.position = p;
        }
        hits[size_t(k)].push_back(hit);
      }
    }
    // Candidates of segment k with effective positions (a hit's own, or one turn on) in bounds.
    auto candidates = [&](int32_t k, int64_t lo, int64_t hi, bool firstLevel) {
      std::vector<std::pair<int64_t, const Hit*>> found;
      for (const Hit& h : hits[size_t(k)]) {
        if (h.position >= lo && h.position <= hi) found.emplace_back(h.position, &h);
        if (circular && !firstLevel && h.position + int64_t(L) >= lo && h.position + int64_t(L) <= hi)
          found.emplace_back(h.position + int64_t(L), &h);
      }
      std::stable_sort(found.begin(), found.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      return found;
    };
    std::vector<const Hit*> chosen(size_t(n) + 1);
    std::function<void(int32_t, int64_t, int64_t)> chain = [&](int32_t a, int64_t lo, int64_t hi) {
      const bool firstLevel = a == (forward ? 1 : n);
      for (const auto& [d, hit] : candidates(a, lo, hi, firstLevel)) {
        chosen[size_t(a)] = hit;
        if (a == (forward ? n : 1)) {
          std::vector<std::tuple<int32_t, int32_t, std::string>> entries;
          int32_t total = 0;
          for (int32_t i = 1; i <= n; ++i) {
            const Hit& h = *chosen[size_t(i)];
            total += h.mismatches;
            int32_t position = forward ? h.position : h.position - lengths[size_t(i)] + 1;
            int32_t separation = 0;
            if (i > 1) {
              const Hit& before = *chosen[size_t(i - 1)];
              separation = forward ? h.position - before.position - lengths[size_t(i - 1)]
                                   : before.position - lengths[size_t(i - 1)] - h.position;
              if (separation < 0) separation += L;
            }
            entries.emplace_back(position, separation, h.text);
          }
          const int32_t first = chosen[1]->position;
          const int32_t last = forward ? chosen[size_t(n)]->position + lengths[size_t(n)] - 1 : std::get<0>(entries.back());
          rows.emplace_back(forward, total, first, last, entries);
          continue;
        }
        const int32_t next = forward ? a + 1 : a - 1;
        const SearchSegment& gap = segments[size_t((forward ? a : next) - 1)];
        const int64_t len = lengths[size_t(forward ? a : next)];
        const int64_t nextLo = d + len + gap.minimum;
        int64_t nextHi = gap.noMaximum ? INT32_MAX : std::min<int64_t>(d + len + gap.maximum, INT32_MAX);
        const int64_t anchor = chosen[size_t(forward ? 1 : n)]->position;
        nextHi = std::min(nextHi, circular ? anchor + L - 1 : int64_t(L) - 1);
        if (nextHi >= nextLo) chain(next, nextLo, nextHi);
      }
    };
    chain(forward ? 1 : n, 0, L - 1);
  }
  return rows;
}

std::string RandomSequence(std::mt19937& random, int32_t length, const std::string& alphabet = "ACGT") {
  std::string s(size_t(length), 'A');
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  for (char& c : s) c = alphabet[pick(random)];
  return s;
}

// The engines alone: the residue tables (complements) are all they need of the program.
class SegmentSearch : public ::testing::Test {
 protected:
  void SetUp() override { BuildResidueTables(); }
};
using Repeats = SegmentSearch;

TEST_F(SegmentSearch, HitsEqualABruteForceEnumeratorForOneToThreeSegmentsBothStrandsLinearAndCircular) {
  std::mt19937 random(4242);
  const std::vector<std::string> patterns = {"ACg", "tRa", "GNc", "AYw", "CCa", "TgK", "Ag", "GaTc", "ScW", "cAT"};
  std::uniform_int_distribution<size_t> pickPattern(0, patterns.size() - 1);
  std::uniform_int_distribution<int32_t> pickGap(0, 6);
  int32_t rowsSeen = 0;
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t n = 1 + trial % 3;
    const bool circular = (trial / 3) % 2 == 1;
    const int32_t strands = 1 + (trial / 6) % 3;
    const std::string seq = RandomSequence(random, 40 + trial % 25);
    std::vector<SearchSegment> segments;
    for (int32_t k = 0; k < n; ++k) {
      const std::string pattern = patterns[pickPattern(random)];
      int16_t lower = 0;
      for (char c : pattern) lower += islower(c) && c != 'n' ? 1 : 0;
      const int32_t minimum = pickGap(random);
      const bool noMaximum = trial % 4 == 0;
      segments.push_back(Segment(pattern, int16_t(std::min<int16_t>(lower, 1)), minimum, minimum + pickGap(random), noMaximum));
    }
    const std::vector<Row> expected = Reference(seq, circular, segments, strands);
    const std::vector<Row> found = Search(seq, circular, segments, strands);
    ASSERT_EQ(found, expected) << "trial " << trial << " " << seq;
    rowsSeen += int32_t(found.size());
  }
  EXPECT_GT(rowsSeen, 200);  // the trials found chains to compare
}

// Genome-like lengths: the scan reads the sequence in pieces, and hits of different lengths on
// both strands come from it in the order the chaining reads them.
TEST_F(SegmentSearch, HitsEqualABruteForceEnumeratorOverSequencesOfManyScanPieces) {
  std::mt19937 random(777);
  const std::vector<std::string> patterns = {"TTGACA", "tATaAT", "GGNCCRY", "CaCGTG", "ACgTN", "RGATCY"};
  std::uniform_int_distribution<size_t> pickPattern(0, patterns.size() - 1);
  int32_t rowsSeen = 0;
  for (int trial = 0; trial < 6; ++trial) {
    const bool circular = trial % 2 == 1;
    const std::string seq = RandomSequence(random, 40000 + 7 * trial);
    std::vector<SearchSegment> segments;
    for (int32_t k = 0; k < 2 + trial % 2; ++k) {
      const std::string pattern = patterns[pickPattern(random)];
      const bool lower = std::any_of(pattern.begin(), pattern.end(), [](char c) { return islower(c) && c != 'n'; });
      segments.push_back(Segment(pattern, lower ? 1 : 0, 5 * k, 40 + 300 * k, trial % 4 == 0));
    }
    const std::vector<Row> expected = Reference(seq, circular, segments, 3);
    ASSERT_EQ(Search(seq, circular, segments, 3), expected) << "trial " << trial;
    rowsSeen += int32_t(expected.size());
  }
  EXPECT_GT(rowsSeen, 100);
  // A circle whose length leaves 2 residues after its last 64: a hit that begins before them
  // runs on through the origin.
  std::string circle = RandomSequence(random, 64 * 40 + 2);
  const std::string site = "GGATCCAAGCTT";
  for (size_t j = 0; j < site.size(); ++j) circle[(circle.size() - 9 + j) % circle.size()] = site[j];
  const std::vector<SearchSegment> one = {Segment(site)};
  const std::vector<Row> expected = Reference(circle, true, one, 3);
  EXPECT_EQ(Search(circle, true, one, 3), expected);
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const Row& row) {
    return std::get<0>(row) && std::get<2>(row) == int32_t(circle.size()) - 9;
  }));
}

TEST_F(SegmentSearch, GapLimitsAreInclusive) {
  // A second segment 1 to 6 residues after the first: only the gaps 2 to 5 make rows.
  std::string seq;
  for (int gap = 1; gap <= 6; ++gap) seq += "GGGG" + std::string(size_t(gap), 'T') + "CCCC" + "TTTTTTTTTT";
  const std::vector<Row> rows =
      Search(seq, false, {Segment("GGGG", 0, 2, 5, false), Segment("CCCC")}, 1);
  std::vector<int32_t> gaps;
  for (const Row& row : rows) gaps.push_back(std::get<1>(std::get<4>(row)[1]));
  EXPECT_EQ(gaps, (std::vector<int32_t>{2, 3, 4, 5}));
  // A maximum left empty (2147483647) with the limit on reaches to the end, without overflow.
  EXPECT_EQ(Search(seq, false, {Segment("GGGG", 0, 2, kNoTypedMaximum, false), Segment("CCCC")}, 1).size(), 20u);
}

// On the reverse strand a hit is filed under its last residue, so a long segment's record beyond
// a level's bound can come before a short one's inside it: the level reads on to the scan
// position. Here 8-letter hits of segment 2 filed at 15 and beyond come before CC at 10, which
// lies within 9 .. 14 of the hit filed at 7.
TEST_F(SegmentSearch, ReverseChainsReadPastLongerHitsFiledBeyondTheBound) {
  const std::string seq = "AAAAAAAAAACCAAAAAAAAAAAAAAAAAA";
  const std::vector<SearchSegment> segments = {Segment("GG", 0, 0, 5, false), Segment("NNNNNNNN")};
  const std::vector<Row> rows = Search(seq, false, segments, 2);
  EXPECT_EQ(rows, Reference(seq, false, segments, 2));
  EXPECT_EQ(rows.size(), 3u);  // CC after the hits filed at 7, 8 and 9
}

// Chains of short segments over a repetitive sequence are as many as the hits to the power of
// the segments: the search stops with its message, having done no more than its bound. A search
// one of whose segments has no hit at all has no chain, and ends at once with none.
TEST_F(SegmentSearch, ChainsThatWouldNotEndInTimeStopWithAMessage) {
  std::string seq;
  for (int i = 0; i < 150; ++i) seq += "AC";
  const std::vector<SearchSegment> many(6, Segment("AC"));
  struct Count {
    int64_t rows = 0;
  } count;
  Letters input(seq, true);
  try {
    SearchSegments(input, many, 0, 3, nullptr, &count, [](void* counted, const SegmentRow& row) {
      auto& c = *static_cast<Count*>(counted);
      // Beyond the bound, rows mean the search would not have stopped.
      if (++c.rows * int64_t(row.entries->size()) > 2 * (kChainWorkFloor + kChainWorkPerHit * 6 * 300))
        throw std::runtime_error("the chaining went past its bound");
    });
    ADD_FAILURE() << "the search ended after " << count.rows << " rows";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), kTooManyChainsError);
    EXPECT_EQ(e.GetMessage(), (int32_t(kSegmentMessages) << 16) | kTooManyChainsItem);
  }
  std::vector<SearchSegment> unmatched = many;
  unmatched.push_back(Segment("GGGG"));
  EXPECT_TRUE(Search(seq, true, unmatched, 3).empty());
}

TEST_F(SegmentSearch, RowsShowMismatchesInLowerCaseAndRNALetters) {
  // The -35 and -10 boxes of a promoter 17 bases apart, each allowed one difference.
  const std::string seq = "CCCTTGACAATTAATCATCGGCTCGTATAATGTGTGG";
  std::vector<Row> rows = Search(seq, false, {Segment("ttgaca", 1, 15, 19, false), Segment("tataat", 1)}, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<2>(rows[0]), 3);   // first index
  EXPECT_EQ(std::get<3>(rows[0]), 30);  // last index
  EXPECT_EQ(std::get<4>(rows[0])[1], std::make_tuple(25, 16, std::string("TATAAT")));
  rows = Search("CCCTTGCCAAA", false, {Segment("TTGaCA", 1)}, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<2>(std::get<4>(rows[0])[0]), "TTGcCA");
  EXPECT_EQ(std::get<1>(rows[0]), 1);
  // RNA is kept with T: the texts show U.
  Letters rna("CCCTTGACAA", false, true);
  std::vector<Row> rnaRows;
  SearchSegments(rna, {Segment("TTGACA")}, 0, 1, nullptr, &rnaRows, &CollectRow);
  ASSERT_EQ(rnaRows.size(), 1u);
  EXPECT_EQ(std::get<2>(std::get<4>(rnaRows[0])[0]), "UUGACA");
}

TEST_F(SegmentSearch, PatternsLongerThanTheScannersChunksAreFoundAnywhere) {
  // 65 to 255 letters: every letter of the pattern must be in view, wherever the hit lies.
  std::mt19937 random(7);
  const std::string seq = RandomSequence(random, 1000);
  for (int32_t length : {65, 130, 255}) {
    for (int32_t at : {0, 63, 64, 127, 500, 1000 - length}) {
      const std::vector<Row> rows = Search(seq, false, {Segment(seq.substr(size_t(at), size_t(length)))}, 1);
      ASSERT_EQ(rows.size(), 1u) << length << " at " << at;
      EXPECT_EQ(std::get<2>(rows[0]), at);
    }
  }
  // Across the end of a circular input.
  const std::string across = seq.substr(900) + seq.substr(0, 100);
  const std::vector<Row> rows = Search(seq, true, {Segment(across)}, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<3>(rows[0]), 900 + 199);
}

TEST_F(SegmentSearch, ListsOfMoreThanTwentySegmentsAreRefusedOnReadingAndInTheCheck) {
  TSegmentList list;
  for (int k = 0; k < 21; ++k) list.Append(Segment("ACGT"));
  EXPECT_EQ(CheckSegments(list, 0).item, kTooManySegmentsItem);
  CMemoryStream_AC stream;
  list.WriteSegments(stream);
  stream.SetPosition(0);
  TSegmentList read;
  try {
    read.ReadSegments(stream);
    FAIL() << "21 segments were read";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), paramErr);
  }
  EXPECT_EQ(read.GetCount(), 0);
  Letters input("ACGTACGT", false);
  std::vector<Row> rows;
  EXPECT_THROW(SearchSegments(input, list.Segments(), 0, 1, nullptr, &rows, &CollectRow), CException_AC);
}

TEST_F(SegmentSearch, TheCheckNamesTheFirstSegmentThatCannotBeSearched) {
  struct Case {
    SearchSegment segment;
    int16_t item;
    IDType field;
  };
  const Case cases[] = {
      {Segment(""), kEmptyPatternItem, 'Sexp'},
      {Segment("ACGT", 1), kUnusedMismatchesItem, 'miss'},
      {Segment("NNnN"), kMatchesAnywhereItem, 'Sexp'},
      {Segment("acNN", 2), kMatchesAnywhereItem, 'Sexp'},
      {Segment("ACGT", 0, 5, 4, false), kSeparationOrderItem, 'minG'},
      {Segment("ACGT", 0, 5, 4, true), 0, 0},
      {Segment("AcGT", 1, 5, 5, false), 0, 0},
  };
  for (const Case& c : cases) {
    TSegmentList list;
    list.Append(Segment("GGCC"));
    list.Append(c.segment);
    const SegmentCheck check = CheckSegments(list, 0);
    EXPECT_EQ(check.item, c.item) << c.segment.pattern;
    EXPECT_EQ(check.field, c.field) << c.segment.pattern;
    if (c.item != 0) EXPECT_EQ(check.segment, 2);
  }
}

TEST_F(SegmentSearch, SegmentListsRoundTripByteForByte) {
  TSegmentList list;
  list.Append(Segment("ttgaca", 1, 15, 19, false));
  list.Append(Segment("TATAAT", 0, 0, kNoTypedMaximum, false));
  list.Append(Segment(std::string(255, 'N').replace(0, 1, "A")));
  for (bool whole : {false, true}) {
    CMemoryStream_AC first;
    whole ? list.WriteTo(first) : list.WriteSegments(first);
    first.SetPosition(0);
    TSegmentList read;
    whole ? read.ReadFrom(first) : read.ReadSegments(first);
    CMemoryStream_AC second;
    whole ? read.WriteTo(second) : read.WriteSegments(second);
    EXPECT_EQ(first.Bytes(), second.Bytes());
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.At(1).maximum, 19);
    EXPECT_FALSE(read.At(2).noMaximum);
    EXPECT_EQ(read.At(3).pattern.size(), 255u);
  }
}

// ---- Repeats ---------------------------------------------------------------------------------------

using Pair = std::tuple<int32_t, std::string, int32_t, int32_t, std::string>;

void CollectPair(void* pairs, const FindSegmentEntry* e) {
  static_cast<std::vector<Pair>*>(pairs)->emplace_back(e[0].position, e[0].text, e[1].position, e[1].separation,
                                                       e[1].text);
}

std::vector<Pair> FindPairs(const std::string& seq, bool circular, const RepeatSettings& settings, bool forceStream) {
  Letters input(seq, circular);
  std::vector<Pair> pairs;
  FindRepeats(input, settings, nullptr, &pairs, &CollectPair, forceStream);
  return pairs;
}

std::vector<Pair> RepeatsReference(const std::string& seq, bool circular, const RepeatSettings& s) {
  const int64_t L = int64_t(seq.size());
  const int64_t w = s.wordLength;
  const int64_t last = circular ? L - s.minimum - w - 1 : L - s.minimum - 2 * w;
  const int64_t d = s.noMaximum ? L : s.maximum;
  auto at = [&](int64_t i) { return seq[size_t(i % L)]; };
  std::vector<Pair> pairs;
  for (int64_t n = 0; n <= last; ++n) {
    std::string word;
    for (int64_t i = 0; i < w; ++i) word += at(n + i);
    const std::string compared = s.inverted ? ReverseComplement(word) : word;
    const int64_t end = circular ? std::max(L - 1, n + L - d - w) : L - w;
    for (int64_t c = n + s.minimum + w; c <= std::min(n + w + d - 1, end); ++c) {
      int32_t differences = 0;
      for (int64_t i = 0; i < w && differences <= s.mismatches; ++i) differences += at(c + i) != compared[size_t(i)] ? 1 : 0;
      if (differences > s.mismatches) continue;
      std::string copy;
      for (int64_t i = 0; i < w; ++i) {
        const char r = at(c + i);
        copy += r != compared[size_t(i)] ? char(tolower(r)) : r;
      }
      pairs.emplace_back(int32_t(n), word, int32_t(c >= L ? c - L : c), int32_t(c + w - n), copy);
    }
  }
  return pairs;
}

TEST_F(Repeats, InMemoryAndStreamedRowsEqualABruteForceReferenceOn25kb) {
  std::mt19937 random(25);
  const std::string seq = RandomSequence(random, 25000);
  struct Case {
    RepeatSettings settings;
    bool circular;
  };
  Case cases[] = {
      {{8, 1, 0, 1500, false, false}, false},
      {{8, 2, 5, 1200, false, true}, false},
      {{10, 2, 0, 1500, false, false}, true},
      {{6, 0, 100, 1500, false, true}, true},
  };
  for (const Case& c : cases) {
    const std::vector<Pair> expected = RepeatsReference(seq, c.circular, c.settings);
    EXPECT_GT(expected.size(), 10u);
    EXPECT_EQ(FindPairs(seq, c.circular, c.settings, true), expected);
    // Under 10,000 residues the input is compared in memory: the same rows as the window.
    const std::string shorter = seq.substr(0, c.circular ? 4800 : 9500);
    const std::vector<Pair> inMemory = FindPairs(shorter, c.circular, c.settings, false);
    EXPECT_EQ(inMemory, RepeatsReference(shorter, c.circular, c.settings));
    EXPECT_EQ(inMemory, FindPairs(shorter, c.circular, c.settings, true));
  }
}

TEST_F(Repeats, DirectInvertedAndCircularExamples) {
  std::vector<Pair> pairs = FindPairs("ACGTACGTACGTACGT", false, RepeatSettings{}, false);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0], Pair(0, "ACGTACGT", 8, 16, "ACGTACGT"));
  // One occurrence of a palindrome is never paired with itself; two are.
  RepeatSettings inverted{6, 0, 0, 1, true, true};
  EXPECT_TRUE(FindPairs("TTTTGAATTCTTTTT", false, inverted, false).empty());
  pairs = FindPairs("TTGAATTCAAAAGAATTCTT", false, inverted, false);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0], Pair(2, "GAATTC", 12, 16, "GAATTC"));
  // One difference shows in lower case.
  pairs = FindPairs("CCGATCGATTTTCCGTTCGATTTT", false, RepeatSettings{8, 1, 0, 1, true, false}, false);
  ASSERT_FALSE(pairs.empty());
  EXPECT_EQ(std::get<4>(pairs[0]), "CCGtTCGA");
  // Across the end of a circular input: reported at its wrapped start.
  pairs = FindPairs("GCAT" + std::string(20, 'T') + "GCATTT", true, RepeatSettings{4, 0, 0, 5, false, false}, false);
  EXPECT_NE(std::find(pairs.begin(), pairs.end(), Pair(24, "GCAT", 0, 10, "GCAT")), pairs.end());
  // Shorter than min + 2w: nothing.
  EXPECT_TRUE(FindPairs("ACGTACGTACGTACG", false, RepeatSettings{}, false).empty());
}

// ---- The tables ----------------------------------------------------------------------------------

// The tables open in the results view of kind 32, which the pattern find of PROSITE shares.
class FindTables : public AnalysesTest {
 protected:
  void RegisterArgsClasses() override {
    AnalysesTest::RegisterArgsClasses();
    RegisterPrositeClasses();
  }
};

TEST_F(FindTables, SegmentTablesShowResidueNumbersSeparationsAndPatterns) {
  TSequence* sequence = NewSequence("CCCTTGACAATTAATCATCGGCTCGTATAATGTGTGG");
  TAnalysis* run = RunAnalysis(30, DocumentOf(sequence), sequence, [](TAnalysisArgs& args) {
    auto& find = dynamic_cast<TFindDnaSequenceArgs&>(args);
    find.fSegments->Append(Segment("ttgaca", 1, 15, 19, false));
    find.fSegments->Append(Segment("tataat", 1));
    find.fStrands = 3;
  });
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(run->GetState(), kRunFinished);
  auto& results = dynamic_cast<TCompundFindResults&>(*run->GetResultsItem(1));
  ASSERT_EQ(results.CountMatches(), 1);
  std::unique_ptr<TResultCellDrawer> drawer = results.MakeCellDrawer();
  ASSERT_EQ(drawer->CountColumns(), 5);
  auto cell = [&](int32_t row, int32_t column) {
    Str255 text;
    drawer->GetCellString(TableCell{row, column}, text);
    return text;
  };
  EXPECT_EQ(cell(0, 1), "First nt");
  EXPECT_EQ(cell(0, 2), "ttgaca");
  EXPECT_EQ(cell(0, 3), "Separation");
  EXPECT_EQ(cell(0, 5), "Last nt");
  EXPECT_EQ(cell(1, 0), "1");
  EXPECT_EQ(cell(1, 1), "4");  // index 3 is residue 4
  EXPECT_EQ(cell(1, 3), "16");
  EXPECT_EQ(cell(1, 4), "TATAAT");
  EXPECT_EQ(cell(1, 5), "31");
  Str255 count;
  TLocationList locations;
  results.CollectSummary(count, &locations);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(locations.Positions(), std::vector<int32_t>{3});
}

// Every text cell of the table is as wide as its column allows, as the table view sizes its
// columns: each column as wide as the widest width its cells answer, row by row until one says it
// is the last.
void ExpectEveryCellWhole(TResultCellDrawer& drawer) {
  const CellTextStyle style;
  for (int32_t column = 1; column <= drawer.CountColumns(); ++column) {
    int16_t width = 0;
    bool last = false;
    for (int32_t row = 0; !last && row <= drawer.CountRows(); ++row)
      width = std::max(width, drawer.MeasureCell(TableCell{row, column}, style, last));
    for (int32_t row = 0; row <= drawer.CountRows(); ++row) {
      Str255 text;
      drawer.GetCellString(TableCell{row, column}, text);
      EXPECT_GE(width, MeasureStyledTextWidth(text, style)) << "row " << row << ", column " << column << ": " << text;
    }
  }
}

// Positions of seven digits (a sequence numbered from 2,595,890, as a stretch of a genome is) and
// repeated words of 25 letters show whole: no column is only as wide as its title.
TEST_F(FindTables, ColumnsOfPositionsAndWordsShowTheirWholeTexts) {
  TSequence* sequence = NewSequence("CCCTTGACAATTAATCATCGGCTCGTATAATGTGTGG");
  sequence->SetFirstNumber(2595890);
  TAnalysis* find = RunAnalysis(30, DocumentOf(sequence), sequence, [](TAnalysisArgs& args) {
    auto& segments = dynamic_cast<TFindDnaSequenceArgs&>(args);
    segments.fSegments->Append(Segment("ttgaca", 1, 15, 19, false));
    segments.fSegments->Append(Segment("tataat", 1));
  });
  ASSERT_NE(find, nullptr);
  ASSERT_EQ(find->GetState(), kRunFinished);
  std::unique_ptr<TResultCellDrawer> drawer = dynamic_cast<TTableResults&>(*find->GetResultsItem(1)).MakeCellDrawer();
  Str255 first;
  drawer->GetCellString(TableCell{1, 1}, first);
  EXPECT_EQ(first, "2595893");
  ExpectEveryCellWhole(*drawer);

  const std::string word = "GATTACAGGCTTAACCGTAGCATGC";
  TSequence* repeated = NewSequence("AAAA" + word + "CCCCCCCC" + word + "TTTT");
  repeated->SetFirstNumber(2595890);
  TAnalysis* repeats = RunAnalysis(39, DocumentOf(repeated), repeated, [](TAnalysisArgs& args) {
    dynamic_cast<TFindDnaRepeatsArgs&>(args).fSettings.wordLength = 25;
  });
  ASSERT_NE(repeats, nullptr);
  ASSERT_EQ(repeats->GetState(), kRunFinished);
  drawer = dynamic_cast<TTableResults&>(*repeats->GetResultsItem(1)).MakeCellDrawer();
  ASSERT_GE(drawer->CountRows(), 1);
  Str255 text;
  drawer->GetCellString(TableCell{1, 2}, text);
  EXPECT_EQ(text.size(), word.size());
  ExpectEveryCellWhole(*drawer);
}

TEST_F(FindTables, InvertedRepeatTablesKeepTheirReverseComplementColumnWhenStoredAndReadAgain) {
  TSequence* sequence = NewSequence("TTGAATTCAAAAGAATTCTTCCCCCC");
  TAnalysis* run = RunAnalysis(41, DocumentOf(sequence), sequence, [](TAnalysisArgs& args) {
    auto& repeats = dynamic_cast<TFindDnaRepeatsArgs&>(args);
    repeats.fSettings.wordLength = 6;
    repeats.fSettings.mismatches = 0;
  });
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(run->GetState(), kRunFinished);
  auto& results = dynamic_cast<TFindRepeatResults&>(*run->GetResultsItem(1));
  ASSERT_TRUE(results.IsInverted());
  ASSERT_EQ(results.CountMatches(), 1);
  // Stored in the notebook and read back, as a reopened notebook reads it.
  auto storedAndRead = [&](TFindRepeatResults& stored) {
    std::unique_ptr<TFindRepeatResults> copy(stored.Clone(fNotebook.get()));
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
    stream->WriteObject(copy.get());
    copy->GetMatchList()->ReleaseStream();
    stream->SetPosition(0);
    return std::unique_ptr<TFindRepeatResults>(dynamic_cast<TFindRepeatResults*>(stream->ReadObject()));
  };
  std::unique_ptr<TFindRepeatResults> read = storedAndRead(results);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->IsInverted());
  EXPECT_TRUE(read->IsNucleotide());
  // A direct repeat table of the same sequence reads back direct (and nucleotide).
  TAnalysis* direct = RunAnalysis(39, DocumentOf(sequence), sequence, [](TAnalysisArgs& args) {
    dynamic_cast<TFindDnaRepeatsArgs&>(args).fSettings.wordLength = 6;
  });
  ASSERT_NE(direct, nullptr);
  std::unique_ptr<TFindRepeatResults> directRead = storedAndRead(dynamic_cast<TFindRepeatResults&>(*direct->GetResultsItem(1)));
  ASSERT_NE(directRead, nullptr);
  EXPECT_FALSE(directRead->IsInverted());
  EXPECT_TRUE(directRead->IsNucleotide());
  std::unique_ptr<TResultCellDrawer> drawer = read->MakeCellDrawer();
  ASSERT_EQ(drawer->CountColumns(), 5);
  Str255 text;
  drawer->GetCellString(TableCell{0, 5}, text);
  EXPECT_EQ(text, "Seq. #2'");
  drawer->GetCellString(TableCell{1, 3}, text);
  EXPECT_EQ(text, "13");
  drawer->GetCellString(TableCell{1, 5}, text);
  EXPECT_EQ(text, "GAATTC");
}

// A part of a circle is linear: over 10..30 of a 40-base circle neither the segment search nor
// the repeats join the range's last residues to its first (GAA and TTC would make GAATTC; the
// repeats' copies would run on into the range's start).
TEST_F(FindTables, SegmentsAndRepeatsOverARangeOfACircleDoNotJoinItsEnds) {
  std::string dna(40, 'C');
  dna.replace(27, 3, "GAA");
  dna.replace(10, 3, "TTC");
  TSequence* sites = NewSequence(dna);
  static_cast<TNucleotideSequence*>(sites)->SetCircular(true);
  TAnalysis* find = RunRange(30, sites, 10, 30, [](TAnalysisArgs& args) {
    dynamic_cast<TFindDnaSequenceArgs&>(args).fSegments->Append(Segment("GAATTC"));
  });
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(dynamic_cast<TCompundFindResults&>(*find->GetResultsItem(1)).CountMatches(), 0);
  // The range's 4-letter words are all different; joined end to start, CAAT, AATT and ATTG would
  // come again across the join.
  const std::string range = "TTGCACGATCAATTGTCCAA";
  TSequence* words = NewSequence(std::string(10, 'G') + range + std::string(10, 'G'));
  static_cast<TNucleotideSequence*>(words)->SetCircular(true);
  TAnalysis* repeats = RunRange(39, words, 10, 30, [](TAnalysisArgs& args) {
    auto& settings = dynamic_cast<TFindDnaRepeatsArgs&>(args).fSettings;
    settings = RepeatSettings{4, 0, 0, 0, true, false};
  });
  ASSERT_NE(repeats, nullptr);
  EXPECT_EQ(dynamic_cast<TFindRepeatResults&>(*repeats->GetResultsItem(1)).CountMatches(), 0);
  EXPECT_EQ(RepeatsReference(range, true, RepeatSettings{4, 0, 0, 0, true, false}).size(), 3u);
}

// A run whose chaining passes its bound fails with the message that says why and what to do, and
// no error number.
TEST_F(FindTables, ARunStoppedForTooManyChainsSaysWhyInItsAlert) {
  std::string repeat;
  for (int i = 0; i < 150; ++i) repeat += "AC";
  TSequence* sequence = NewSequence(repeat);
  auto analysis = std::make_unique<TAnalysis>(30, InputOf(DocumentOf(sequence), {sequence}).release());
  analysis->SetOutputArgs(OutputToNotebook());
  auto& args = dynamic_cast<TFindDnaSequenceArgs&>(*analysis->GetArgs());
  for (int k = 0; k < 6; ++k) args.fSegments->Append(Segment("AC"));
  std::vector<TAnalysis*> runs;
  analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
  RunTasks();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs.front()->GetState(), kRunFailed);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0].find("The segments can be chained in too many ways to try them all"), 0u) << fAlerts[0];
  EXPECT_EQ(fAlerts[0].find("rror"), std::string::npos) << fAlerts[0];
  fAlerts.clear();
}

// A damaged document's list of more than 20 segments is refused by the run, with the panel's
// message, before it makes its table.
TEST_F(FindTables, ARunOfMoreThanTwentySegmentsIsRefusedWithThePanelsMessage) {
  TSequence* sequence = NewSequence("ACGTACGTACGT");
  auto analysis = std::make_unique<TAnalysis>(30, InputOf(DocumentOf(sequence), {sequence}).release());
  analysis->SetOutputArgs(OutputToNotebook());
  auto& args = dynamic_cast<TFindDnaSequenceArgs&>(*analysis->GetArgs());
  for (int k = 0; k < kMaxSearchSegments + 1; ++k) args.fSegments->Append(Segment("ACGT"));
  std::vector<TAnalysis*> runs;
  try {
    analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
    ADD_FAILURE() << "a run of 21 segments was made";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), paramErr);
    EXPECT_EQ(e.GetMessage(), (int32_t(kSegmentMessages) << 16) | kTooManySegmentsItem);
  }
  EXPECT_TRUE(runs.empty());
}

// Progress follows the comparisons made: without a maximum separation a word is compared with
// every later start, so the first half of the words makes three quarters of the comparisons (a
// count of words stood at 0 % for half a minute on a genome, then ran through the cheap rest).
TEST_F(FindTables, RepeatProgressFollowsTheComparisonsMade) {
  TAnalysis run(39, nullptr);
  struct Probe {
    TAnalysis* run;
    int32_t middle;
    int16_t percent = -1;
  } probe{&run, 0};
  const std::string residues(3000, 'A');
  RepeatSettings settings{8, 0, 0, 1, true, false};
  probe.middle = int32_t(residues.size() - 2 * 8) / 2;
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream);
    probe.percent = -1;
    run.ReportProgress(0, false);
    quillon::test::Letters input(residues, false);
    FindRepeats(input, settings, &run, &probe, [](void* data, const FindSegmentEntry* entries) {
      auto* p = static_cast<Probe*>(data);
      if (entries[0].position == p->middle && p->percent < 0) p->percent = p->run->GetPercentDone();
    }, stream);
    EXPECT_NEAR(probe.percent, 75, 2);
    EXPECT_EQ(run.GetPercentDone(), 100);
  }
}

TEST_F(FindTables, ASearchWithoutHitsGivesATitleRowOnly) {
  TSequence* sequence = NewSequence("AAAAAAAAAAAAAAAAAAAA");
  TAnalysis* run = RunAnalysis(30, DocumentOf(sequence), sequence, [](TAnalysisArgs& args) {
    dynamic_cast<TFindDnaSequenceArgs&>(args).fSegments->Append(Segment("GGCC"));
  });
  ASSERT_NE(run, nullptr);
  auto& results = dynamic_cast<TCompundFindResults&>(*run->GetResultsItem(1));
  EXPECT_EQ(results.CountMatches(), 0);
  Str255 count;
  TLocationList locations;
  results.CollectSummary(count, &locations);
  EXPECT_EQ(count, "0");
  EXPECT_EQ(locations.GetCount(), 0);
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FindTables, ThePanelEditsTheSegmentsWithinTwentyAndSearchFilesComeBackAfterARestart) {
  auto analysis = std::make_unique<TAnalysis>(30, nullptr);
  auto& args = dynamic_cast<TFindDnaSequenceArgs&>(*analysis->GetArgs());
  args.fSegments->Append(Segment("ttgaca", 1, 15, 19, false));
  args.MakeView(true);
  args.UpdateView();
  auto* panel = dynamic_cast<TFindArgsView*>(args.PanelSubView('args'));
  ASSERT_NE(panel, nullptr);
  auto* pattern = dynamic_cast<TEditText*>(panel->FindSubView('Sexp'));
  auto* list = dynamic_cast<TSegmentListView*>(panel->FindSubView('Slis'));
  ASSERT_NE(pattern, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(panel->GetEditedSegment(), 1);
  EXPECT_EQ(pattern->GetText(), "ttgaca");
  TView* add = panel->FindSubView('Sadd');
  TView* remove = panel->FindSubView('Sdel');
  panel->HandleEvent(mButtonHit, add, nullptr);
  EXPECT_EQ(panel->GetEditedSegment(), 2);
  EXPECT_EQ(list->GetItemText(2), "<empty segment 2>");
  pattern->SetText("tataat", false);
  for (int i = 0; i < 25; ++i) panel->HandleEvent(mButtonHit, add, nullptr);
  EXPECT_EQ(panel->GetSegments().GetCount(), kMaxSearchSegments);
  EXPECT_FALSE(add->IsEnabled());
  EXPECT_FALSE(panel->FindSubView('Sins')->IsEnabled());
  for (int i = 0; i < 25; ++i) panel->HandleEvent(mButtonHit, remove, nullptr);
  // Deleting works from the last segment back; the first is left, and cannot be deleted.
  ASSERT_EQ(panel->GetSegments().GetCount(), 1);
  EXPECT_EQ(panel->GetSegments().At(1).pattern, "ttgaca");
  EXPECT_FALSE(remove->IsEnabled());
  panel->HandleEvent(mButtonHit, add, nullptr);
  pattern->SetText("tataat", false);
  auto* mismatches = dynamic_cast<TNumberText*>(panel->FindSubView('miss'));
  mismatches->SetValue(1, false);
  EXPECT_EQ(panel->Check().item, 0);
  // Saved as a search file, the list is chosen under the file's name.
  panel->SaveListAs("E. coli -35 and -10");
  args.UpdateFromView();
  EXPECT_EQ(args.fFileName, "E. coli -35 and -10");
  EXPECT_TRUE(args.fUserFile);
  ASSERT_EQ(args.fSegments->GetCount(), 2);
  EXPECT_EQ(args.fSegments->At(2).pattern, "tataat");
  const std::filesystem::path folder = gDataFolderRegistry->LocateFolderPath(kUserSearchFolder);
  const std::string saved = FileBytes(folder / "E. coli -35 and -10");
  EXPECT_EQ(saved.substr(0, 8), std::string("\x01\x50\x90\x05\x00\x00\x00\x06", 8));
  args.DisposeView();

  // A new panel (as after a restart) lists the file; choosing it loads the list, and saving it
  // again under another name writes the same bytes.
  auto again = std::make_unique<TAnalysis>(30, nullptr);
  auto& other = dynamic_cast<TFindDnaSequenceArgs&>(*again->GetArgs());
  other.MakeView(true);
  other.UpdateView();
  auto* second = dynamic_cast<TFindArgsView*>(other.PanelSubView('args'));
  TPopup* files = second->FilePopup();
  int16_t item = 0;
  for (int16_t i = 1; i <= files->CountItems(); ++i)
    if (files->GetItemText(i) == "E. coli -35 and -10") item = i;
  ASSERT_GT(item, 1);
  files->SetCurrentItem(item, false);
  second->HandleEvent(mPopupHit, files, nullptr);
  ASSERT_EQ(second->GetSegments().GetCount(), 2);
  EXPECT_EQ(second->GetSegments().At(1).pattern, "ttgaca");
  second->SaveListAs("copy");
  EXPECT_EQ(FileBytes(folder / "copy"), saved);
  // Deleting the chosen file empties the list to one new segment.
  second->DeleteChosenFile();
  EXPECT_FALSE(std::filesystem::exists(folder / "copy"));
  EXPECT_EQ(second->GetSegments().GetCount(), 1);
  EXPECT_EQ(files->GetCurrentItem(), 1);
  other.DisposeView();
}

TEST_F(FindTables, TypedNamesThatCannotNameAFileInTheFolderAreRefused) {
  TSegmentList list;
  list.Append(Segment("GAATTC"));
  for (const char* name : {"", ".", "..", ".hidden", "../outside", "a/b", "a:b", "12345678901234567890123456789012"})
    EXPECT_EQ(SaveSearchFile(name, 0, list), bdNamErr) << name;
  EXPECT_EQ(SaveSearchFile(std::string("a\0b", 3), 0, list), bdNamErr);
  EXPECT_EQ(SaveSearchFile("EcoRI site", 0, list), noErr);
  const std::filesystem::path folder = gDataFolderRegistry->LocateFolderPath(kUserSearchFolder);
  EXPECT_TRUE(std::filesystem::exists(folder / "EcoRI site"));
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "outside"));
  EXPECT_EQ(DeleteSearchFile("../Search Files/EcoRI site", 0), bdNamErr);
  EXPECT_EQ(DeleteSearchFile("EcoRI site", 0), noErr);
}

// An empty name for a search file is refused with its message, and the field stays empty: it was
// filled with "???", which a second Save took as the file's name.
TEST_F(FindTables, AnEmptySearchFileNameIsRefusedAndStaysEmpty) {
  TFileNameEditText field;
  field.SetText({}, false);
  const int32_t code = field.Validate();
  ASSERT_NE(code, 0);
  field.ReportValidationError(code);
  EXPECT_EQ(field.GetText(), "");
  EXPECT_NE(field.Validate(), 0);
  ASSERT_EQ(fAlerts.size(), 1u);
}

}  // namespace
}  // namespace quillon::test
