// The residue vocabulary every part of the program reads: the start-up lookup tables (nucleotide
// letter to base mask, amino-acid letter to index, letter to complement), codon numbering, the
// buffer routines that reverse, complement and convert residue text, the alphabet tables loaded
// from the views resource file, and the program's reproducible random numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/core/Types.h"

// ---- Start-up tables ------------------------------------------------------------------------

// "?ACMGRSVTWYHKDBN": the letter at position j stands for the base set j (A 1, C 2, G 4, T 8).
extern const char kBaseMaskLetters[17];
// The 23 amino-acid letters in index order: 20 amino acids, the stop bullet 0xA5, X, '?'.
extern const char kAminoAcidLetters[24];
constexpr uint8_t kStopSymbol = 0xA5;
constexpr int kAminoAcidStop = 20;
constexpr int kAminoAcidNone = 21;
constexpr int kAminoAcidUnreadable = 22;
constexpr int kInvalidCodon = 64;

// The stop as text for other programs. The residues keep the stop as the byte 0xA5 (the bullet of
// Mac OS Roman), which no other sequence program reads: text files in their formats, plain-text
// copies and drags write it as '*', and a peptide read from text takes '*' back as its stop.
constexpr uint8_t kTextStopSymbol = '*';
// Writes every stop symbol of the residues as '*'. Only peptides hold the stop symbol, so the
// residues of any sequence may go through it.
void StopsToText(uint8_t* residues, size_t count);
void StopsToText(std::string& residues);
// Reads every '*' of a peptide's text as the stop symbol (the caller's choice: a nucleotide has
// no stop letter).
void TextToStops(uint8_t* residues, size_t count);

// 256-entry tables indexed by a character code, filled by BuildResidueTables.
extern uint8_t gBaseMaskTable[256];
extern uint8_t gAminoIndexTable[256];
extern uint8_t gComplementTable[256];

// Fills the three start-up tables; called once from the program's entry (and by tests).
// Calling it again is harmless.
void BuildResidueTables();

uint8_t NucleotideToBaseMask(uint8_t letter);       // 0-15
// 0-22; inline, as it is read once per residue by the composition counts.
inline uint8_t AminoAcidLetterToIndex(uint8_t letter) { return gAminoIndexTable[letter]; }
uint8_t AminoAcidIndexToLetter(int index);          // index outside 0-22 gives '?'

// Eight residues read as one word (any byte order), for loops that pass over runs with nothing to
// do: the high bit of each byte that is a lower-case ASCII letter, and no other bit. Each byte is
// looked at alone (its low seven bits plus a constant never carry into the next).
inline constexpr uint64_t LowerCaseLetterBytes(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  const uint64_t low7 = word & (0x7F * kOnes);
  // A byte below 0x80 is at least 'a' when adding 0x80 - 'a' sets its high bit, and past 'z' when
  // adding 0x80 - 'z' - 1 does.
  return (low7 + (0x80 - 'a') * kOnes) & ~(low7 + (0x80 - 'z' - 1) * kOnes) & ~word & (0x80 * kOnes);
}

// The high bit of each of eight bytes that is zero, and no other bit.
inline constexpr uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}
// A, C, G, T (either case) as 1 to 4; every other byte, U and the ambiguity codes included, 0.
// A fixed table, usable before BuildResidueTables; the counting loops index it directly.
inline constexpr std::array<uint8_t, 256> kDNAIndexTable = [] {
  std::array<uint8_t, 256> table{};
  table['A'] = table['a'] = 1;
  table['C'] = table['c'] = 2;
  table['G'] = table['g'] = 3;
  table['T'] = table['t'] = 4;
  return table;
}();
inline uint8_t DNACharToIndex(uint8_t letter) { return kDNAIndexTable[letter]; }

// Codon number 16 x first + 4 x second + third with A 0, C 1, G 2, T or U 3; 64 for any other
// letter. The three bytes need not be terminated.
int CodonToIndex(const char* letters);
// The three letters of a codon number ("NNN" for 64); writes three bytes, not terminated.
void CodonIndexToLetters(int index, char* letters);

// ---- Buffer routines (null pointers throw the logic error) ------------------------------------

void ReverseBytes(const void* source, void* destination, int32_t length);
void ComplementBytes(const void* source, void* destination, int32_t length);
void ReverseComplementBytes(const void* source, void* destination, int32_t length);
void ReverseComplementPString(Str255& text);
void ConvertTToU(const void* source, void* destination, int32_t length);
void ConvertTToUPString(Str255& text);

// ---- Alphabet tables ('HEXA' resources of the views resource file) ---------------------------

enum : ResID {
  kGapTableID = 11000,
  kDNAResidueTableID = 11001,
  kNucleotideAmbiguityTableID = 11003,
  kDNAComplementTableID = 11004,
  kPeptideResidueTableID = 11005,
  kThreeLetterNamesAltID = 11006,
  kThreeLetterNamesID = 11007,
  kRandomNucleotideLettersID = 11008,
  kRandomAminoAcidLettersID = 11009,
  kRNAResidueTableID = 11010,
  kRNAComplementTableID = 11011,
};

// Each points at a block that lives for the whole run; null until LoadAlphabetTables ran.
extern const uint8_t* gGapTable;                  // 1 a gap that stripping removes, 0 a residue
extern const uint8_t* gDNAResidueTable;           // non-zero: valid DNA letter
extern const uint8_t* gRNAResidueTable;           // non-zero: valid RNA letter
extern const uint8_t* gPeptideResidueTable;       // non-zero: valid peptide letter
extern const uint8_t* gNucleotideAmbiguityTable;  // non-zero: ambiguous nucleotide letter
extern const uint8_t* gDNAComplementTable;        // byte-to-byte complement of DNA letters
extern const uint8_t* gRNAComplementTable;        // byte-to-byte complement of RNA letters
extern const uint8_t* gThreeLetterNamesAlt;       // 4 bytes per amino-acid index 0-22
extern const uint8_t* gThreeLetterNames;
extern const uint8_t* gRandomNucleotideLetters;   // 4 letters
extern const uint8_t* gRandomAminoAcidLetters;    // 20 letters

// Copies the whole 'HEXA' resource into a new block that is never freed and stores its address.
// A missing resource, or one shorter than the size the callers index, throws memFullErr.
void LoadAlphabetTable(const uint8_t*& table, ResID id, size_t expectedSize);
// Loads every alphabet table from the current resource chain. Loading again replaces the
// pointers (the older blocks stay, as code may still hold them).
void LoadAlphabetTables();
// True once LoadAlphabetTables succeeded.
bool AlphabetTablesLoaded();

// ---- Random numbers ---------------------------------------------------------------------------

struct RandomGenerator {
  uint32_t stateA = 0;
  uint32_t multiplierA = 0;
  uint32_t incrementA = 0;
  uint32_t stateB = 0;
  uint32_t multiplierB = 0;
  uint32_t incrementB = 0;
  uint32_t modulusA = 0;
  uint32_t modulusB = 0;
  uint32_t shuffle[64] = {};
};

// Sets the fixed constants and fills the shuffle table, so every run draws the same numbers.
void InitRandomGenerator(RandomGenerator& generator);
// An integer in 0..n-1 (n from 1 to the generator's modulus A). A draw that would give n or more
// is thrown away and drawn again.
int32_t RandomInteger(RandomGenerator& generator, int32_t n);
// The generator of random residues, seeded when the program starts.
RandomGenerator& ResidueRandomGenerator();

// ---- Finding marked bytes -------------------------------------------------------------------

// The bytes a 256-entry table marks (entry not 0), made ready for finding them fast in long
// residue texts, where most bytes are unmarked: up to sixteen letters, upper and lower case taken
// as one, are tested sixteen bytes at a time (thirty-two where the processor has AVX2).
class CMarkedBytes {
 public:
  explicit CMarkedBytes(const uint8_t* table);
  // The index of the first marked byte among the n, or n.
  int32_t FindFirst(const uint8_t* bytes, int32_t n) const;

 private:
  const uint8_t* fTable;
  uint8_t fFolded[16] = {};  // the marked bytes with bit 0x20 set, each once
  int32_t fFoldedCount = 0;  // 17: more than sixteen, tested byte by byte
};
