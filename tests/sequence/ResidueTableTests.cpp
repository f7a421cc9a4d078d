/*
 * Checks the residue lookup tables and the small routines around them: complements, base masks,
 * amino-acid indexes, codon numbers and in-place buffer work. The tables are globals that must be
 * prepared before they are read, which the fixture does for the tests that use it. The remaining
 * tests cover support code that stands apart from the tables: random numbers, stream copies,
 * delayed notices, integer text and tests on eight residues at a time. Expected values come from
 * tables written out here or from relations such as complementing twice.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/core/Dependencies.h"
#include "platform/core/Streams.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceSupport.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

class ResidueTables : public ::testing::Test {
 protected:
  // The test bodies read the global tables directly, so these have to be ready beforehand.
  void SetUp() override { quillon::test::PrepareResidueTables(); }
};

// The nucleotide codes with the bases they stand for and their complements, as published in
// Nomenclature Committee of the International Union of Biochemistry (NC-IUB), "Nomenclature for
// incompletely specified bases in nucleic acid sequences. Recommendations 1984", Eur. J. Biochem.
// 150:1-5 (1985): the symbols, the bases they stand for and their complements.
struct IupacCode {
  char symbol;
  // More than one letter here marks the code as ambiguous in the test below.
  const char* bases;
  char complement;
};
const IupacCode kIupacNucleotides[] = {
    {'A', "A", 'T'},    {'C', "C", 'G'},    {'G', "G", 'C'},    {'T', "T", 'A'},
    {'R', "AG", 'Y'},   {'Y', "CT", 'R'},   {'M', "AC", 'K'},   {'K', "GT", 'M'},
    {'S', "CG", 'S'},   {'W', "AT", 'W'},   {'H', "ACT", 'D'},  {'B', "CGT", 'V'},
    {'V', "ACG", 'B'},  {'D', "AGT", 'H'},  {'N', "ACGT", 'N'},
};

// The one- and three-letter amino-acid symbols of IUPAC-IUB Joint Commission on Biochemical
// Nomenclature, "Nomenclature and symbolism for amino acids and peptides. Recommendations 1983",
// Eur. J. Biochem. 138:9-37 (1984), section 3AA-1, in the program's index order.
const char* const kIupacAminoAcids[20][2] = {
    {"A", "Ala"}, {"R", "Arg"}, {"N", "Asn"}, {"D", "Asp"}, {"C", "Cys"},
    {"Q", "Gln"}, {"E", "Glu"}, {"G", "Gly"}, {"H", "His"}, {"I", "Ile"},
    {"L", "Leu"}, {"K", "Lys"}, {"M", "Met"}, {"F", "Phe"}, {"P", "Pro"},
    {"S", "Ser"}, {"T", "Thr"}, {"W", "Trp"}, {"Y", "Tyr"}, {"V", "Val"},
};

// Sets one bit for each base: "AG" gives 1 | 4 = 5. Any letter other than A, C or G counts as T,
// so the strings must hold nothing else.
uint8_t MaskOf(const char* bases) {
  uint8_t m = 0;
  for (const char* p = bases; *p; ++p)
    m |= *p == 'A' ? 1 : *p == 'C' ? 2 : *p == 'G' ? 4 : 8;
  return m;
}

TEST_F(ResidueTables, NucleotideCodesFollowThePublishedTable) {
  for (const IupacCode& code : kIupacNucleotides) {
    SCOPED_TRACE(code.symbol);
    // Setting bit 0x20 gives the lower-case letter, as 'A' (0x41) becomes 'a' (0x61).
    const uint8_t upper = uint8_t(code.symbol), lower = uint8_t(code.symbol | 0x20);
    const uint8_t comp = uint8_t(code.complement);
    EXPECT_EQ(NucleotideToBaseMask(upper), MaskOf(code.bases));
    EXPECT_EQ(NucleotideToBaseMask(lower), MaskOf(code.bases));
    EXPECT_EQ(gComplementTable[upper], comp);
    // The complement keeps the case of the residue, which is why the same bit is set in the
    // expected value.
    EXPECT_EQ(gComplementTable[lower], comp | 0x20);
    EXPECT_EQ(gDNAComplementTable[upper], comp);
    EXPECT_EQ(gDNAComplementTable[lower], comp | 0x20);
    EXPECT_NE(gDNAResidueTable[upper], 0);
    EXPECT_NE(gDNAResidueTable[lower], 0);
    const bool ambiguous = std::strlen(code.bases) > 1;
    EXPECT_EQ(gNucleotideAmbiguityTable[upper] != 0, ambiguous);
    EXPECT_EQ(gNucleotideAmbiguityTable[lower] != 0, ambiguous);
    // RNA spells T as U and pairs A with U.
    const uint8_t rnaSymbol = upper == 'T' ? 'U' : upper;
    const uint8_t rnaComp = comp == 'T' ? 'U' : comp;
    EXPECT_NE(gRNAResidueTable[rnaSymbol], 0);
    EXPECT_EQ(gRNAComplementTable[rnaSymbol], rnaComp);
    EXPECT_EQ(gRNAComplementTable[rnaSymbol | 0x20], rnaComp | 0x20);
  }
  // The general table reads U as well, but not reversibly: U gives A, while A gives T. The
  // separate DNA and RNA tables are the ones that can be undone.
  EXPECT_EQ(gComplementTable[uint8_t('U')], 'A');
  EXPECT_EQ(gComplementTable[uint8_t('u')], 'a');
}

TEST_F(ResidueTables, LookupEdgeCases) {
  // U has no base mask although T has one, so RNA residues look like unknown bytes to this
  // function.
  EXPECT_EQ(NucleotideToBaseMask('u'), 0);
  EXPECT_EQ(NucleotideToBaseMask('U'), 0);
  EXPECT_EQ(NucleotideToBaseMask('n'), 15);
  EXPECT_EQ(NucleotideToBaseMask('?'), 0);
  // Indexes 0 to 19 are the amino acids; 20, 21 and 22 follow for the byte 0xA5, X and '*'.
  EXPECT_EQ(AminoAcidLetterToIndex('*'), 22);
  EXPECT_EQ(AminoAcidLetterToIndex(0xA5), 20);
  EXPECT_EQ(AminoAcidLetterToIndex('x'), 21);
  EXPECT_EQ(AminoAcidLetterToIndex('m'), 12);
  // The way back is not complete: '*' has index 22, but index 22 gives '?'.
  EXPECT_EQ(AminoAcidIndexToLetter(22), '?');
  EXPECT_EQ(AminoAcidIndexToLetter(20), 0xA5);
  EXPECT_EQ(gComplementTable[uint8_t('-')], '?');
  EXPECT_EQ(gComplementTable[uint8_t('E')], '?');
}

TEST_F(ResidueTables, AminoAcidsFollowThePublishedSymbols) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(kIupacAminoAcids[i][0]);
    const uint8_t letter = uint8_t(kIupacAminoAcids[i][0][0]);
    EXPECT_EQ(AminoAcidLetterToIndex(letter), i);
    EXPECT_EQ(AminoAcidLetterToIndex(letter | 0x20), i);
    EXPECT_EQ(AminoAcidIndexToLetter(i), letter);
    // The names stand four bytes apart with three letters each, so index 1 is read from byte 4.
    // The fourth byte is left out of the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gThreeLetterNames + 4 * i), 3),
              kIupacAminoAcids[i][1]);
    std::string capitals(reinterpret_cast<const char*>(gThreeLetterNamesAlt + 4 * i), 3);
    // The name is compared with its own capitalised copy, so this shows that the second table is
    // in capitals but not which letters it holds.
    for (char& c : capitals) c = char(c & ~0x20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gThreeLetterNamesAlt + 4 * i), 3),
              capitals);
    EXPECT_NE(gPeptideResidueTable[letter], 0);
    EXPECT_NE(gPeptideResidueTable[letter | 0x20], 0);
    // Twenty different letters are each found within the same 20 bytes, so each occurs there
    // exactly once and an even draw of a place favours none of them.
    EXPECT_NE(std::memchr(gRandomAminoAcidLetters, letter, 20), nullptr);
  }
  EXPECT_NE(gPeptideResidueTable[0xA5], 0);
  EXPECT_NE(gPeptideResidueTable[uint8_t('X')], 0);
  EXPECT_EQ(gPeptideResidueTable[uint8_t('-')], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gRandomNucleotideLetters), 4), "ACGT");
}

TEST_F(ResidueTables, AlphabetTablesKeepTheirRoles) {
  EXPECT_EQ(gGapTable[uint8_t('-')], 1);
  EXPECT_EQ(gGapTable[uint8_t('.')], 1);
  EXPECT_EQ(gGapTable[uint8_t('A')], 0);
  EXPECT_EQ(gGapTable[0xA5], 0);
  // The DNA and RNA tables exclude each other's letter: U is no DNA residue and T is no RNA
  // residue, in either case for T.
  EXPECT_EQ(gDNAResidueTable[uint8_t('U')], 0);
  EXPECT_EQ(gDNAResidueTable[uint8_t('-')], 0);
  EXPECT_EQ(gRNAResidueTable[uint8_t('T')], 0);
  EXPECT_EQ(gRNAResidueTable[uint8_t('t')], 0);
  EXPECT_NE(gRNAResidueTable[uint8_t('u')], 0);
  // Complementing twice gives back every byte, gaps and foreign bytes included.
  for (int c = 0; c < 256; ++c) {
    // This can hold only if no two bytes share a complement, so these tables cannot map unknown
    // bytes to a common '?' as the general table does.
    EXPECT_EQ(gDNAComplementTable[gDNAComplementTable[c]], c) << c;
    EXPECT_EQ(gRNAComplementTable[gRNAComplementTable[c]], c) << c;
  }
}

TEST_F(ResidueTables, Codons) {
  // The codon is read as a number in base 4 with A as 0, G as 2 and T as 3: ATG is 0 * 16 + 3 * 4
  // + 2 = 14. U counts as T and case is ignored, so uuu gives 63.
  EXPECT_EQ(CodonToIndex("ATG"), 14);
  EXPECT_EQ(CodonToIndex("uuu"), 63);
  EXPECT_EQ(CodonToIndex("AAA"), 0);
  // 64 is the answer for any codon with a letter outside the four bases, ambiguity codes and gaps
  // included.
  EXPECT_EQ(CodonToIndex("ANG"), 64);
  EXPECT_EQ(CodonToIndex("A-G"), 64);
  EXPECT_EQ(CodonToIndex("{AA"), 64);
  // Three letters are written and the fourth byte stays zero, which the string comparison below
  // relies on.
  char letters[4] = {};
  CodonIndexToLetters(64, letters);
  EXPECT_STREQ(letters, "NNN");
  for (int i = 0; i < 64; ++i) {
    CodonIndexToLetters(i, letters);
    EXPECT_EQ(CodonToIndex(letters), i);
  }
}

TEST_F(ResidueTables, BufferRoutines) {
  char buf[] = "AACGT-";
  // One byte longer than the six written, and zeroed, so the result ends as a string.
  char out[7] = {};
  ReverseComplementBytes(buf, out, 6);
  EXPECT_STREQ(out, "?ACGTT");
  // Source and destination may be the same buffer. The length of 6 leaves the terminating zero in
  // place.
  ReverseBytes(buf, buf, 6);
  EXPECT_STREQ(buf, "-TGCAA");
  ComplementBytes("acgu", out, 4);
  // Only four bytes are taken because the buffer still holds the end of the earlier result.
  EXPECT_EQ(std::string(out, 4), "tgca");
  Str255 s = "GAATTCa";
  // Case moves with its residue: the final 'a' becomes the leading 't'.
  ReverseComplementPString(s);
  EXPECT_EQ(s, "tGAATTC");
  Str255 empty;
  ReverseComplementPString(empty);
  EXPECT_EQ(empty, "");
  ConvertTToU("TtAx", out, 4);
  EXPECT_EQ(std::string(out, 4), "UuAx");
  Str255 t = "ttg";
  ConvertTToUPString(t);
  EXPECT_EQ(t, "uug");
  EXPECT_THROW(ReverseBytes(nullptr, out, 1), std::logic_error);
  EXPECT_THROW(ComplementBytes(buf, nullptr, 1), std::logic_error);
  // Null pointers are refused even for a length of zero.
  EXPECT_THROW(ConvertTToU(nullptr, nullptr, 0), std::logic_error);
}

TEST(RandomNumbers, SameSeedsGiveSameDrawsAndEveryDrawIsInRange) {
  RandomGenerator a, b;
  InitRandomGenerator(a);
  InitRandomGenerator(b);
  // Pins the state straight after seeding, so a change in how the generator is filled shows up
  // before any draw is made.
  EXPECT_EQ(a.shuffle[63], a.stateA);
  EXPECT_EQ(a.shuffle[1], 89458306u);
  // Two generators seeded alike must stay in step, which holds only if each keeps its whole state
  // in its own object.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(RandomInteger(a, 20), RandomInteger(b, 20));
  // With floor(modulus / n) small, plain division can reach n; such draws are taken again.
  const int32_t sizes[] = {1, 4, 20, 1000, 137459730, 206189594, 300000000, 412379187};
  // The same generator runs on through all the sizes, so reordering them changes the draws each
  // size gets.
  for (int32_t n : sizes) {
    std::set<int32_t> seen;
    for (int i = 0; i < 5000; ++i) {
      int32_t r = RandomInteger(a, n);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, n) << "n = " << n;
      // Full coverage is checked for small sizes alone: 5000 draws over 20 values give about 250
      // each, while the larger sizes could not be expected to fill up.
      if (n <= 20) {
        seen.insert(r);
      }
    }
    if (n <= 20) {
      EXPECT_EQ(int32_t(seen.size()), n);
    }
  }
  EXPECT_THROW(RandomInteger(a, 0), std::logic_error);
}

TEST(StreamCopies, CopyAndAppend) {
  CMemoryStream_AC source(std::string(3000, 'x') + "end");
  // Put away from the start to show that the copy takes the whole source all the same and then
  // restores this position.
  source.SetPosition(17);
  CMemoryStream_AC target(std::string(5000, 'y'));
  CopyFileStreamToStream(&source, &target);
  // The target shrinks from 5000 to 3000 + 3 bytes, so nothing of its former contents remains
  // after the copy.
  EXPECT_EQ(target.GetSize(), 3003);
  EXPECT_EQ(target.GetPosition(), 3003);
  EXPECT_EQ(source.GetPosition(), 17);
  EXPECT_EQ(target.BytesAsString().substr(2998), "xxend");

  CMemoryStream_AC head(std::string("head"));
  // Placed at the end of "head", so the appended bytes follow the text already there.
  head.SetPosition(4);
  AppendBlockStreamToStream(&source, &head);
  EXPECT_EQ(head.BytesAsString(), "head" + std::string(3000, 'x') + "end");
  EXPECT_THROW(CopyFileStreamToStream(nullptr, &head), std::logic_error);
  EXPECT_THROW(AppendBlockStreamToStream(&head, nullptr), std::logic_error);
}

// Keeps every change with its data pointer, in order of arrival. The pointer is stored as it comes
// and is compared by address alone.
struct Recorder : MDependable_AC {
  std::vector<std::pair<ChangeID_AC, void*>> changes;
  void DoUpdate(ChangeID_AC change, MDependable_AC*, void* data) override {
    changes.emplace_back(change, data);
  }
};

TEST(DelayedNotify, DeliveredLaterInPostingOrder) {
  MDependable_AC sender;
  Recorder dependent;
  sender.AddDependent(&dependent);
  int info = 0;
  // Posting only queues the change; the dependent hears nothing until PerformDelayedNotifies runs,
  // which returns the number delivered.
  PostDelayedNotify(1001, &sender, &info);
  PostDelayedNotify(1103, &sender, nullptr);
  EXPECT_TRUE(dependent.changes.empty());
  EXPECT_EQ(PerformDelayedNotifies(), 2);
  ASSERT_EQ(dependent.changes.size(), 2u);
  EXPECT_EQ(dependent.changes[0].first, 1001);
  EXPECT_EQ(dependent.changes[0].second, &info);
  EXPECT_EQ(dependent.changes[1].first, 1103);
  PostDelayedNotify(5, &sender, nullptr);
  // Removes what is still queued for this sender. PerformDelayedNotifies takes no sender and works
  // on a shared queue, so a notice left behind would outlast the local objects of this test.
  CancelDelayedNotifies(&sender);
  EXPECT_EQ(PerformDelayedNotifies(), 0);
}

TEST(IntegerText, Decimal) {
  EXPECT_EQ(IntegerToString(0), "0");
  // Written as a subtraction because 2147483648 does not fit in an int, so the lowest value cannot
  // be spelled as one negated int literal.
  EXPECT_EQ(IntegerToString(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntegerToString(1024), "1024");
}

}  // namespace

namespace {

// The word tests of eight residues answer for each byte alone, whatever its neighbours hold: every
// byte value in every place, beside neighbours that are letters, 0x00, 0x7F and 0xFF.
TEST(ResidueWords, EachByteIsJudgedAloneInEveryPlace) {
  // These neighbours are chosen to show carries and borrows between bytes: a test that subtracts 1
  // from each byte of a word can take 0x01 for zero when a 0x00 lies just below it.
  for (const uint8_t neighbour : {uint8_t('A'), uint8_t('z'), uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
    for (int place = 0; place < 8; ++place) {
      for (int value = 0; value < 256; ++value) {
        uint8_t bytes[8];
        std::memset(bytes, neighbour, 8);
        bytes[place] = uint8_t(value);
        uint64_t word;
        // Bytes go into the word and the flags come out by memcpy, so flag k belongs to byte k
        // whichever byte order the machine uses.
        std::memcpy(&word, bytes, 8);
        uint8_t lower[8], zero[8];
        const uint64_t lowerFlags = LowerCaseLetterBytes(word), zeroFlags = ZeroBytes(word);
        std::memcpy(lower, &lowerFlags, 8);
        std::memcpy(zero, &zeroFlags, 8);
        for (int k = 0; k < 8; ++k) {
          SCOPED_TRACE(testing::Message() << "byte " << int(bytes[k]) << " at " << k << " of " << value << " at " << place);
          // A flag is exactly 0x80 or 0, and all eight are checked, so the neighbours are judged
          // as well as the byte being varied.
          EXPECT_EQ(lower[k], bytes[k] >= 'a' && bytes[k] <= 'z' ? 0x80 : 0);
          EXPECT_EQ(zero[k], bytes[k] == 0 ? 0x80 : 0);
        }
      }
    }
  }
}

}  // namespace
