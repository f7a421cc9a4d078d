#include "sequence/ResidueTables.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILLON_WIDE_MARKED_SEARCH 1
#endif

#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/resources/Resources.h"

const char kBaseMaskLetters[17] = "?ACMGRSVTWYHKDBN";
const char kAminoAcidLetters[24] = "ARNDCQEGHILKMFPSTWYV\xA5X?";

uint8_t gBaseMaskTable[256];
uint8_t gAminoIndexTable[256];
uint8_t gComplementTable[256];

namespace {

const char kUpperComplements[] = "TVGH??CD??M?KN???YSAABW?R?";
const char kLowerComplements[] = "tvgh??cd??m?kn???ysaabw?r?";

bool IsUpperAscii(uint8_t c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

void BuildResidueTables() {
  std::memset(gBaseMaskTable, 0, sizeof gBaseMaskTable);
  for (int j = 0; j < 16; ++j) {
    uint8_t c = uint8_t(kBaseMaskLetters[j]);
    gBaseMaskTable[c] = uint8_t(j);
    if (IsUpperAscii(c)) gBaseMaskTable[c | 0x20] = uint8_t(j);
  }
  std::memset(gAminoIndexTable, kAminoAcidUnreadable, sizeof gAminoIndexTable);
  for (int i = 0; i < 23; ++i) {
    uint8_t c = uint8_t(kAminoAcidLetters[i]);
    gAminoIndexTable[c] = uint8_t(i);
    if (IsUpperAscii(c)) gAminoIndexTable[c | 0x20] = uint8_t(i);
  }
  std::memset(gComplementTable, '?', sizeof gComplementTable);
  for (int k = 0; k < 26; ++k) {
    gComplementTable['A' + k] = uint8_t(kUpperComplements[k]);
    gComplementTable['a' + k] = uint8_t(kLowerComplements[k]);
  }
}

uint8_t NucleotideToBaseMask(uint8_t letter) { return gBaseMaskTable[letter]; }
uint8_t AminoAcidIndexToLetter(int index) {
  if (index < 0 || index > kAminoAcidUnreadable) index = kAminoAcidUnreadable;
  return uint8_t(kAminoAcidLetters[index]);
}

namespace {

// Replaces every `from` byte by `to`. Most residues hold none: found with memchr, which passes
// over a genome's residues many bytes at a time, where a byte-by-byte replace would cost an export
// a pass of its own.
void ReplaceByte(uint8_t* bytes, size_t count, uint8_t from, uint8_t to) {
  uint8_t* const end = bytes + count;
  for (auto* at = static_cast<uint8_t*>(std::memchr(bytes, from, count)); at != nullptr;
       at = static_cast<uint8_t*>(std::memchr(at + 1, from, size_t(end - at - 1))))
    *at = to;
}

}  // namespace

void StopsToText(uint8_t* residues, size_t count) { ReplaceByte(residues, count, kStopSymbol, kTextStopSymbol); }

void StopsToText(std::string& residues) { StopsToText(reinterpret_cast<uint8_t*>(residues.data()), residues.size()); }

void TextToStops(uint8_t* residues, size_t count) { ReplaceByte(residues, count, kTextStopSymbol, kStopSymbol); }

int CodonToIndex(const char* letters) {
  Require(letters != nullptr);
  int index = 0;
  for (int i = 0; i < 3; ++i) {
    uint8_t c = uint8_t(letters[i]);
    if (c < 'A' || c > 'z') return kInvalidCodon;
    int base;
    switch (c | 0x20) {
      case 'a': base = 0; break;
      case 'c': base = 1; break;
      case 'g': base = 2; break;
      case 't':
      case 'u': base = 3; break;
      default: return kInvalidCodon;
    }
    index = index * 4 + base;
  }
  return index;
}

void CodonIndexToLetters(int index, char* letters) {
  Require(letters != nullptr);
  if (index < 0 || index >= kInvalidCodon) {
    letters[0] = letters[1] = letters[2] = 'N';
    return;
  }
  static const char kBases[] = "ACGT";
  letters[0] = kBases[(index >> 4) & 3];
  letters[1] = kBases[(index >> 2) & 3];
  letters[2] = kBases[index & 3];
}

void ReverseBytes(const void* source, void* destination, int32_t length) {
  Require(source != nullptr && destination != nullptr);
  auto* dst = static_cast<uint8_t*>(destination);
  if (source == destination) {
    for (int32_t i = 0, j = length - 1; i < j; ++i, --j) std::swap(dst[i], dst[j]);
    return;
  }
  auto* src = static_cast<const uint8_t*>(source);
  for (int32_t i = 0; i < length; ++i) dst[i] = src[length - 1 - i];
}

void ComplementBytes(const void* source, void* destination, int32_t length) {
  Require(source != nullptr && destination != nullptr);
  auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < length; ++i) dst[i] = gComplementTable[src[i]];
}

void ReverseComplementBytes(const void* source, void* destination, int32_t length) {
  ReverseBytes(source, destination, length);
  ComplementBytes(destination, destination, length);
}

void ReverseComplementPString(Str255& text) {
  if (text.empty()) return;
  ReverseComplementBytes(text.data(), text.data(), int32_t(text.size()));
}

void ConvertTToU(const void* source, void* destination, int32_t length) {
  Require(source != nullptr && destination != nullptr);
  auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < length; ++i) {
    uint8_t c = src[i];
    dst[i] = c == 'T' ? 'U' : c == 't' ? 'u' : c;
  }
}

void ConvertTToUPString(Str255& text) {
  if (text.empty()) return;
  ConvertTToU(text.data(), text.data(), int32_t(text.size()));
}

// ---- Alphabet tables ----------------------------------------------------------------------------

const uint8_t* gGapTable = nullptr;
const uint8_t* gDNAResidueTable = nullptr;
const uint8_t* gRNAResidueTable = nullptr;
const uint8_t* gPeptideResidueTable = nullptr;
const uint8_t* gNucleotideAmbiguityTable = nullptr;
const uint8_t* gDNAComplementTable = nullptr;
const uint8_t* gRNAComplementTable = nullptr;
const uint8_t* gThreeLetterNamesAlt = nullptr;
const uint8_t* gThreeLetterNames = nullptr;
const uint8_t* gRandomNucleotideLetters = nullptr;
const uint8_t* gRandomAminoAcidLetters = nullptr;

namespace {
bool gAlphabetTablesLoaded = false;

// The blocks of every table loaded. They live until the program ends, past the static
// destructors too (code that runs then may still read a table), so the list itself is never
// destroyed; a deque never moves the blocks it holds.
std::deque<std::vector<uint8_t>>& AlphabetBlocks() {
  static auto* blocks = new std::deque<std::vector<uint8_t>>;
  return *blocks;
}
}  // namespace

void LoadAlphabetTable(const uint8_t*& table, ResID id, size_t expectedSize) {
  Handle h = GetResource('HEXA', id);
  if (h == nullptr) ThrowCException(memFullErr, 0, "HEXA " + std::to_string(id));
  size_t size = GetHandleSize(h);
  // The callers index these tables up to the expected size: a shorter resource would let them
  // read past the block, so it stops start-up like a missing one.
  if (size < expectedSize) {
    ReleaseResource(h);
    ThrowCException(memFullErr, 0, "HEXA " + std::to_string(id));
  }
  std::vector<uint8_t>& block = AlphabetBlocks().emplace_back(
      reinterpret_cast<const uint8_t*>(*h), reinterpret_cast<const uint8_t*>(*h) + size);
  ReleaseResource(h);
  table = block.data();
}

void LoadAlphabetTables() {
  LoadAlphabetTable(gGapTable, kGapTableID, 256);
  LoadAlphabetTable(gDNAResidueTable, kDNAResidueTableID, 256);
  LoadAlphabetTable(gRNAResidueTable, kRNAResidueTableID, 256);
  LoadAlphabetTable(gPeptideResidueTable, kPeptideResidueTableID, 256);
  LoadAlphabetTable(gNucleotideAmbiguityTable, kNucleotideAmbiguityTableID, 256);
  LoadAlphabetTable(gDNAComplementTable, kDNAComplementTableID, 256);
  LoadAlphabetTable(gRNAComplementTable, kRNAComplementTableID, 256);
  LoadAlphabetTable(gThreeLetterNamesAlt, kThreeLetterNamesAltID, 4 * 23);
  LoadAlphabetTable(gThreeLetterNames, kThreeLetterNamesID, 4 * 23);
  LoadAlphabetTable(gRandomNucleotideLetters, kRandomNucleotideLettersID, 4);
  LoadAlphabetTable(gRandomAminoAcidLetters, kRandomAminoAcidLettersID, 20);
  gAlphabetTablesLoaded = true;
}

bool AlphabetTablesLoaded() { return gAlphabetTablesLoaded; }

// ---- Random numbers -------------------------------------------------------------------------------

namespace {

// state = ((state x multiplier + increment) mod 2^32) mod modulus, all unsigned.
inline uint32_t Step(uint32_t state, uint32_t multiplier, uint32_t increment, uint32_t modulus) {
  return (state * multiplier + increment) % modulus;
}

}  // namespace

void InitRandomGenerator(RandomGenerator& g) {
  g.multiplierA = 314159265u;
  g.incrementA = 271828181u;
  g.multiplierB = 271828181u;
  g.incrementB = 314159265u;
  g.modulusA = 412379187u;
  g.modulusB = 666781973u;
  g.shuffle[0] = 257967750u;
  g.stateA = 89458306u;
  g.shuffle[1] = 89458306u;
  for (int i = 2; i < 64; ++i) {
    g.stateA = Step(g.stateA, g.multiplierA, g.incrementA, g.modulusA);
    g.shuffle[i] = g.stateA;
  }
  g.stateB = 178107241u;
}

int32_t RandomInteger(RandomGenerator& g, int32_t n) {
  Require(n >= 1 && uint32_t(n) <= g.modulusA && g.modulusB != 0);
  const uint32_t divisor = g.modulusA / uint32_t(n);
  for (;;) {
    g.stateA = Step(g.stateA, g.multiplierA, g.incrementA, g.modulusA);
    uint32_t a = g.stateA;
    g.stateB = Step(g.stateB, g.multiplierB, g.incrementB, g.modulusB);
    uint32_t j = uint32_t((uint64_t(g.stateB) * 64u) / g.modulusB);
    uint32_t e = g.shuffle[j];
    g.shuffle[j] = a;
    uint32_t result = e / divisor;
    // The top few values of e give n itself; such a draw is taken again so that callers
    // indexing tables of n entries never see it.
    if (result < uint32_t(n)) return int32_t(result);
  }
}

RandomGenerator& ResidueRandomGenerator() {
  static RandomGenerator generator = [] {
    RandomGenerator g;
    InitRandomGenerator(g);
    return g;
  }();
  return generator;
}

// ---- Finding marked bytes -------------------------------------------------------------------------

CMarkedBytes::CMarkedBytes(const uint8_t* table) : fTable(table) {
  for (int b = 0; b < 256 && fFoldedCount <= 16; ++b) {
    if (table[b] == 0) continue;
    const uint8_t folded = uint8_t(b | 0x20);
    if (std::find(fFolded, fFolded + std::min(fFoldedCount, 16), folded) != fFolded + std::min(fFoldedCount, 16)) continue;
    if (fFoldedCount < 16) fFolded[fFoldedCount] = folded;
    ++fFoldedCount;
  }
}

#if defined(QUILLON_WIDE_MARKED_SEARCH)
namespace {

// Whether the processor has AVX2, asked once.
bool HasWideMarkedSearch() {
  static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  return wide;
}

// FindFirst's search thirty-two bytes at a time, from i on, for processors with AVX2: the index of
// the first marked byte, or -1 with i left where fewer than thirty-two bytes remain.
__attribute__((target("avx2"))) int32_t FindFoldedWide(const uint8_t* bytes, int32_t n, const uint8_t* folded,
                                                       int32_t count, const uint8_t* table, int32_t& i) {
  __m256i keys[16];
  for (int32_t k = 0; k < count; ++k) keys[k] = _mm256_set1_epi8(char(folded[k]));
  const __m256i fold = _mm256_set1_epi8(0x20);
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i)), fold);
    __m256i hit = _mm256_setzero_si256();
    for (int32_t k = 0; k < count; ++k) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(v, keys[k]));
    if (_mm256_movemask_epi8(hit) == 0) continue;
    for (int32_t j = i; j < i + 32; ++j)
      if (table[bytes[j]] != 0) return j;
  }
  return -1;
}

}  // namespace
#endif

int32_t CMarkedBytes::FindFirst(const uint8_t* bytes, int32_t n) const {
  int32_t i = 0;
#if defined(QUILLON_WIDE_MARKED_SEARCH)
  if (fFoldedCount <= 16 && HasWideMarkedSearch()) {
    const int32_t at = FindFoldedWide(bytes, n, fFolded, fFoldedCount, fTable, i);
    if (at >= 0) return at;
  }
#endif
#if defined(__SSE2__)
  if (fFoldedCount <= 16) {
    __m128i keys[16];
    for (int32_t k = 0; k < fFoldedCount; ++k) keys[k] = _mm_set1_epi8(char(fFolded[k]));
    const __m128i fold = _mm_set1_epi8(0x20);
    for (; i + 16 <= n; i += 16) {
      // Bit 0x20 set in every byte: a marked byte and its other case (and a few other bytes)
      // match; the block is then looked at byte by byte.
      const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), fold);
      __m128i hit = _mm_setzero_si128();
      for (int32_t k = 0; k < fFoldedCount; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, keys[k]));
      if (_mm_movemask_epi8(hit) == 0) continue;
      for (int32_t j = i; j < i + 16; ++j)
        if (fTable[bytes[j]] != 0) return j;
    }
  }
#endif
  for (; i < n; ++i)
    if (fTable[bytes[i]] != 0) return i;
  return n;
}
