#include "sequence/PatternMatcher.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILLON_WIDE_START_SEARCH 1
#endif

#include "platform/core/Exceptions.h"
#include "sequence/ResidueTables.h"

namespace {

// The letters a pattern may name: the twenty amino acids, the stop symbol and '?'; lower case
// is taken as upper case. Answers the letter as stored, or 0 for none.
uint8_t PatternLetter(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 0x20);
  if (c == kStopSymbol || c == '?') return c;
  static const char kLetters[] = "ARNDCQEGHILKMFPSTWYV";
  for (const char* p = kLetters; *p; ++p)
    if (uint8_t(*p) == c) return c;
  return 0;
}

class PatternCompiler {
 public:
  PatternCompiler(const Str255& expression, bool allowCut)
      : fText(expression), fAllowCut(allowCut) {
    // The expression ends at its length or at a zero byte, whichever comes first.
    size_t zero = fText.find('\0');
    fLength = zero == std::string::npos ? fText.size() : zero;
  }

  // Answers kPatternNoError or the code of the first error. Nodes are handed to the sink as
  // they are made; the sink owns them.
  template <class Sink>
  int16_t Run(Sink&& sink, int32_t& cutOffset) {
    cutOffset = 0;
    if (Peek() == '\'') {
      if (!fAllowCut) return kPatternCutMarkNotAllowed;
      fCutSeen = true;
      ++fPos;
    }
    if (AtEnd()) return kPatternEmpty;
    for (;;) {
      if (fElements == kMaxPatternNodes) return kPatternTooManyElements;
      auto node = std::make_unique<PatternNode>();
      bool isMark = false;
      bool rangeForm = false;
      uint8_t c = Peek();
      if (c == '<') {
        if (fElements > 0) return kPatternMisplacedStart;
        node->kind = kPatternLiteral;
        node->literal = '<';
        isMark = true;
        ++fPos;
      } else if (c == '>') {
        node->kind = kPatternLiteral;
        node->literal = '>';
        isMark = true;
        ++fPos;
      } else if (c == 'x' || c == 'X') {
        node->kind = kPatternAny;
        ++fPos;
      } else if (c == '[' || c == '{') {
        if (int16_t e = ReadSet(*node); e != kPatternNoError) return e;
      } else if (uint8_t letter = PatternLetter(c); letter != 0) {
        node->kind = kPatternLiteral;
        node->literal = letter;
        ++fPos;
      } else {
        return kPatternBadLetter;
      }
      if (!isMark && Peek() == '(') {
        if (int16_t e = ReadRepeat(*node, rangeForm); e != kPatternNoError) return e;
      }
      fSpan += node->maximum;
      if (fSpan > kMaxPatternSpan) return kPatternTooLong;
      if (rangeForm) fRangeSeen = true;
      ++fElements;
      const bool wasStart = isMark && node->literal == '<';
      const bool wasEnd = isMark && node->literal == '>';
      sink(node.release());

      if (Peek() == '\'' && !AtEnd()) {
        if (!fAllowCut) return kPatternCutMarkNotAllowed;
        if (fCutSeen) return kPatternSecondCutMark;
        if (fRangeSeen) return kPatternRangeBeforeCut;
        fCutSeen = true;
        cutOffset = fSpan;
        ++fPos;
      }
      if (AtEnd()) return kPatternNoError;
      c = Peek();
      if (wasEnd) {
        if (c != '.') return kPatternTextAfterEndMark;
        return FinalDot();
      }
      if (c == '.') return FinalDot();
      if (c == '-') {
        ++fPos;
        if (AtEnd()) return kPatternBadLetter;  // a separator with no element after it
        continue;
      }
      if (c == '>') continue;
      if (wasStart) continue;  // the start mark needs no separator after it
      if (c == '\'') return fCutSeen ? kPatternSecondCutMark : kPatternBadSeparator;
      return kPatternBadSeparator;
    }
  }

  // Where compiling stopped: after an error, the 0-based offset of the offending character (the
  // expression's length when it ended too early).
  size_t Position() const { return std::min(fPos, fLength); }

 private:
  bool AtEnd() const { return fPos >= fLength; }
  uint8_t Peek() const { return AtEnd() ? 0 : uint8_t(fText[fPos]); }
  bool PeekDigit() const { return !AtEnd() && Peek() >= '0' && Peek() <= '9'; }

  int16_t FinalDot() {
    ++fPos;
    return AtEnd() ? kPatternNoError : kPatternTextAfterEnd;
  }

  int16_t ReadSet(PatternNode& node) {
    const bool exclude = Peek() == '{';
    const uint8_t close = exclude ? '}' : ']';
    ++fPos;
    node.kind = exclude ? kPatternNotInSet : kPatternInSet;
    node.set = std::make_unique<std::array<uint8_t, 256>>();
    auto& set = *node.set;
    set.fill(exclude ? 1 : 0);
    if (exclude) set['<'] = set['>'] = 0;
    int listed = 0;
    for (;;) {
      if (AtEnd()) return kPatternBadSetCharacter;
      uint8_t c = Peek();
      ++fPos;
      if (c == close) break;
      uint8_t letter = (c == '<' || c == '>') ? c : PatternLetter(c);
      if (letter == 0) {
        --fPos;  // the error is the character itself
        return kPatternBadSetCharacter;
      }
      set[letter] = exclude ? 0 : 1;
      ++listed;
    }
    if (!exclude && listed == 0) return kPatternEmptySet;
    return kPatternNoError;
  }

  // A decimal number; answers false when it reaches 1000.
  bool ReadNumber(int& value) {
    value = 0;
    bool small = true;
    while (PeekDigit()) {
      value = value * 10 + (Peek() - '0');
      if (value >= 1000) {
        small = false;
        value = 1000;
      }
      ++fPos;
    }
    return small;
  }

  int16_t ReadRepeat(PatternNode& node, bool& rangeForm) {
    ++fPos;  // '('
    if (!PeekDigit()) return kPatternRepeatNeedsDigit;
    int n = 0;
    if (!ReadNumber(n)) return kPatternRepeatTooLarge;
    int m = n;
    if (Peek() == ',' && !AtEnd()) {
      ++fPos;
      if (!PeekDigit()) return kPatternRepeatNeedsDigit;
      if (!ReadNumber(m)) return kPatternRepeatTooLarge;
      rangeForm = true;
    }
    if (Peek() != ')' || AtEnd()) return kPatternRepeatNotClosed;
    ++fPos;
    if (n > m) return kPatternRepeatMinAboveMax;
    if (m == 0) return kPatternRepeatZero;
    node.minimum = int16_t(n);
    node.maximum = int16_t(m);
    return kPatternNoError;
  }

  const Str255& fText;
  size_t fLength = 0;
  size_t fPos = 0;
  bool fAllowCut;
  bool fCutSeen = false;
  bool fRangeSeen = false;
  int fElements = 0;
  int fSpan = 0;
};

}  // namespace

void FreePatternNodes(PatternNodeList& nodes) {
  for (PatternNode*& node : nodes) {
    delete node;
    node = nullptr;
  }
}

bool CompilePattern(const Str255& expression, PatternErrorRecord& error, PatternNodeList* nodes,
                    bool allowCutMark, int32_t& cutOffset) {
  error.code = kPatternNoError;
  if (nodes != nullptr) FreePatternNodes(*nodes);
  int count = 0;
  PatternCompiler compiler(expression, allowCutMark);
  int16_t code = compiler.Run(
      [&](PatternNode* node) {
        if (nodes == nullptr) {
          delete node;
        } else {
          (*nodes)[size_t(count)] = node;
        }
        ++count;
      },
      cutOffset);
  if (code != kPatternNoError) {
    if (nodes != nullptr) FreePatternNodes(*nodes);
    error.code = code;
    error.position = int16_t(compiler.Position() + 1);
    return false;
  }
  return true;
}

bool CheckPattern(const Str255& expression, PatternErrorRecord& error, bool allowCutMark) {
  int32_t cut = 0;
  return CompilePattern(expression, error, nullptr, allowCutMark, cut);
}

// ---- Passing over starts ----------------------------------------------------------------------
//
// The residues of a hit are taken by the nodes in order, a node of repeat (a, b) taking a to b
// residues it accepts. Taken as a residues at places fixed after the places before them, then 0
// to b - a more, the places of a hit fall into segments of places fixed relative to one another:
// the first segment at the start, each later one at an offset from the start within a range. A
// start is passed over when, at every offset a segment may have, one of its places holds a
// residue of the run that the node of that place does not accept (asked before the node has taken
// any, so as it would be asked at that place). Places beyond the run are not known and count as
// accepted. So no start of a hit is ever passed over.

namespace {

// The share of each amino acid among the residues of proteins (per 10,000; UniProtKB/Swiss-Prot),
// by which the places that fewest residues match are looked at first; other characters count 10.
const std::array<int16_t, 256>& ResidueShares() {
  static const std::array<int16_t, 256> shares = [] {
    std::array<int16_t, 256> table;
    table.fill(10);
    const struct {
      char letter;
      int16_t share;
    } kShares[] = {{'A', 825}, {'R', 553}, {'N', 406}, {'D', 545}, {'C', 137}, {'Q', 393}, {'E', 675},
                   {'G', 707}, {'H', 227}, {'I', 596}, {'L', 966}, {'K', 584}, {'M', 242}, {'F', 386},
                   {'P', 470}, {'S', 656}, {'T', 534}, {'W', 108}, {'Y', 292}, {'V', 687}};
    for (const auto& entry : kShares) table[uint8_t(entry.letter)] = entry.share;
    return table;
  }();
  return shares;
}

constexpr int kSegmentPlaces = 64;
constexpr int kMostSegments = 4;
constexpr int kMostProbes = 3;
constexpr int32_t kLargestProbeShare = 5000;

}  // namespace

struct PatternStartFilter {
  struct Segment {
    int32_t low = 0;  // the offsets from the start its first place may have
    int32_t high = 0;
    int32_t length = 0;                           // its places
    std::array<uint64_t, 256> masks{};            // bit t: place t accepts the character
    std::array<int8_t, kSegmentPlaces> order{};  // its places, those that fewest residues match first
  };
  std::vector<Segment> segments;  // the first one at offset 0
  // Places of the first segment that few residues match, looked at 32 starts at a time by the
  // nibbles of each residue: a character c below 128 is in the probe's set when
  // low[c & 15] & high[c >> 4] is not 0 (high[h] is bit h). The set holds what the place accepts,
  // or, negated, what it does not.
  struct Probe {
    int32_t offset = 0;
    bool negated = false;
    uint8_t low[16] = {};
    uint8_t high[16] = {};
  };
  std::vector<Probe> probes;
  int32_t probeReach = 0;  // the last place a probe looks at, plus one
  // The place of the first segment that fewest residues match, for starts looked at one by one.
  int32_t anchor = 0;
  std::array<uint8_t, 256> anchorTakes{};
};

namespace {

// What a node accepts before taking any residue, and the share of residues it accepts; listed
// are the characters it accepts, or (wide) those it does not when it accepts more than half.
struct NodeTakes {
  std::array<uint8_t, 256> accepts{};
  int32_t share = 0;
  int32_t accepted = 0;
  bool wide = false;
  int32_t listedCount = 0;
  std::array<uint8_t, 256> listed;
};

NodeTakes ListTakes(NodeTakes takes) {
  const std::array<int16_t, 256>& shares = ResidueShares();
  for (int c = 0; c < 256; ++c)
    if (takes.accepts[size_t(c)] != 0) {
      takes.share += shares[size_t(c)];
      ++takes.accepted;
    }
  takes.wide = takes.accepted > 256 / 2;
  for (int c = 0; c < 256; ++c)
    if ((takes.accepts[size_t(c)] != 0) != takes.wide) takes.listed[size_t(takes.listedCount++)] = uint8_t(c);
  return takes;
}

NodeTakes TakesOf(const PatternNode& node) {
  NodeTakes takes;
  const std::array<int16_t, 256>& shares = ResidueShares();
  switch (node.kind) {
    case kPatternAny: {
      static const NodeTakes any = [] {
        NodeTakes all;
        all.accepts.fill(1);
        all.accepts['<'] = all.accepts['>'] = 0;
        return ListTakes(all);
      }();
      return any;
    }
    case kPatternLiteral:
      takes.accepts[node.literal] = 1;
      takes.share = shares[node.literal];
      takes.accepted = 1;
      takes.listed[size_t(takes.listedCount++)] = node.literal;
      return takes;
    default:
      std::copy(node.set->begin(), node.set->end(), takes.accepts.begin());
      return ListTakes(takes);
  }
}

// The probe of a place accepting those characters; false when neither they nor the others are
// all below 128.
bool MakeProbe(const NodeTakes& takes, int32_t offset, PatternStartFilter::Probe& probe) {
  bool high = false, highOthers = false;
  for (int c = 128; c < 256; ++c) (takes.accepts[size_t(c)] != 0 ? high : highOthers) = true;
  if (high && highOthers) return false;
  probe.offset = offset;
  probe.negated = high;
  for (int c = 0; c < 128; ++c)
    if ((takes.accepts[size_t(c)] != 0) != probe.negated) probe.low[c & 15] |= uint8_t(1 << (c >> 4));
  for (int h = 0; h < 8; ++h) probe.high[h] = uint8_t(1 << h);
  return true;
}

std::unique_ptr<PatternStartFilter> MakeStartFilter(const PatternMatcher& m) {
  // A first node of minimum 0 may be passed by: the first residue has no fixed node.
  if (m.nodeCount == 0 || m.nodes[0]->minimum == 0) return nullptr;
  std::vector<NodeTakes> takes;
  takes.reserve(size_t(m.nodeCount));
  for (int16_t i = 0; i < m.nodeCount; ++i) takes.push_back(TakesOf(*m.nodes[size_t(i)]));
  // The segments' offsets and the node of each of their places.
  struct Places {
    int32_t low = 0;
    int32_t high = 0;
    std::vector<int16_t> nodes;
  };
  std::vector<Places> places(1);
  for (int16_t i = 0; i < m.nodeCount && int(places.size()) <= kMostSegments; ++i) {
    const PatternNode& node = *m.nodes[size_t(i)];
    for (int k = 0; k < node.minimum; ++k) {
      if (places.back().nodes.size() == size_t(kSegmentPlaces)) {
        const Places& full = places.back();
        places.push_back({full.low + kSegmentPlaces, full.high + kSegmentPlaces, {}});
      }
      places.back().nodes.push_back(i);
    }
    if (node.maximum > node.minimum) {
      const Places& last = places.back();
      const int32_t length = int32_t(last.nodes.size());
      const Places next{last.low + length, last.high + length + node.maximum - node.minimum, {}};
      if (length == 0) places.back() = next;
      else places.push_back(next);
    }
  }
  auto filter = std::make_unique<PatternStartFilter>();
  using Segment = PatternStartFilter::Segment;
  for (const Places& segmentPlaces : places) {
    if (segmentPlaces.nodes.empty() || int(filter->segments.size()) == kMostSegments) continue;
    Segment& segment = filter->segments.emplace_back();
    segment.low = segmentPlaces.low;
    segment.high = segmentPlaces.high;
    segment.length = int32_t(segmentPlaces.nodes.size());
    // The places of wide nodes accept every character first, then lose those they do not take.
    uint64_t wide = 0;
    for (int32_t t = 0; t < segment.length; ++t)
      if (takes[size_t(segmentPlaces.nodes[size_t(t)])].wide) wide |= uint64_t(1) << t;
    segment.masks.fill(wide);
    for (int32_t t = 0; t < segment.length; ++t) {
      segment.order[size_t(t)] = int8_t(t);
      const NodeTakes& node = takes[size_t(segmentPlaces.nodes[size_t(t)])];
      for (int32_t k = 0; k < node.listedCount; ++k) {
        uint64_t& mask = segment.masks[node.listed[size_t(k)]];
        mask = node.wide ? mask & ~(uint64_t(1) << t) : mask | uint64_t(1) << t;
      }
    }
    std::stable_sort(segment.order.begin(), segment.order.begin() + segment.length, [&](int8_t a, int8_t b) {
      return takes[size_t(segmentPlaces.nodes[size_t(a)])].share < takes[size_t(segmentPlaces.nodes[size_t(b)])].share;
    });
  }
  const std::vector<int16_t>& firstNodeOfPlace = places.front().nodes;
  // The probes: the places of the first segment that fewest residues match.
  const Segment& first = filter->segments.front();
  for (int32_t k = 0; k < first.length && int(filter->probes.size()) < kMostProbes; ++k) {
    const int32_t t = first.order[size_t(k)];
    const NodeTakes& node = takes[size_t(firstNodeOfPlace[size_t(t)])];
    if (node.share > kLargestProbeShare) break;
    PatternStartFilter::Probe probe;
    if (!MakeProbe(node, t, probe)) continue;
    filter->probes.push_back(probe);
    filter->probeReach = std::max(filter->probeReach, t + 1);
  }
  filter->anchor = first.order[0];
  filter->anchorTakes = takes[size_t(firstNodeOfPlace[size_t(filter->anchor)])].accepts;
  return filter;
}

// Whether a hit may begin at start, as far as the residues of the run (count of them) show.
bool MayBegin(const PatternStartFilter& filter, const uint8_t* residues, int32_t count, int32_t start) {
  for (const PatternStartFilter::Segment& segment : filter.segments) {
    bool fits = false;
    for (int32_t offset = segment.low; offset <= segment.high && !fits; ++offset) {
      const int32_t at = start + offset;
      fits = true;
      for (int32_t k = 0; k < segment.length; ++k) {
        const int32_t t = segment.order[size_t(k)];
        if (at + t < count && ((segment.masks[residues[at + t]] >> t) & 1) == 0) {
          fits = false;
          break;
        }
      }
    }
    if (!fits) return false;
  }
  return true;
}

std::atomic<StartSearch> gStartSearch{StartSearch::kWidest};

#if defined(QUILLON_WIDE_START_SEARCH)
// Whether the processor has AVX2 (asked once) and the widest search is to be used.
bool HasWideStartSearch() {
  static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  return wide && gStartSearch.load(std::memory_order_relaxed) == StartSearch::kWidest;
}

// NextStart's search 32 starts at a time by the first Probes probes, for processors with AVX2: the
// first start from `start` on where a hit may begin, or -1 with start left where the probes would
// read past the run.
template <int Probes>
__attribute__((target("avx2"))) int32_t NextStartWide(const PatternStartFilter& filter, const uint8_t* residues,
                                                      int32_t count, int32_t& start) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  // A residue a probe accepts is one outside its set (cmpeq with 0) flipped by `flip` (all ones
  // for a set of the characters accepted, none for a negated one).
  __m256i low[Probes], high[Probes], flip[Probes];
  const uint8_t* at[Probes];
  for (int p = 0; p < Probes; ++p) {
    const PatternStartFilter::Probe& probe = filter.probes[size_t(p)];
    low[p] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(probe.low)));
    high[p] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(probe.high)));
    flip[p] = probe.negated ? zero : _mm256_set1_epi8(char(0xFF));
    at[p] = residues + probe.offset;
  }
  for (; start + filter.probeReach + 31 < count; start += 32) {
    __m256i may = _mm256_set1_epi8(char(0xFF));
#pragma GCC unroll 3
    for (int p = 0; p < Probes; ++p) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[p] + start));
      const __m256i in = _mm256_and_si256(_mm256_shuffle_epi8(low[p], _mm256_and_si256(v, nibble)),
                                          _mm256_shuffle_epi8(high[p], _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
      may = _mm256_and_si256(may, _mm256_xor_si256(_mm256_cmpeq_epi8(in, zero), flip[p]));
    }
    for (unsigned bits = unsigned(_mm256_movemask_epi8(may)); bits != 0; bits &= bits - 1) {
      const int32_t candidate = start + __builtin_ctz(bits);
      if (MayBegin(filter, residues, count, candidate)) return candidate;
    }
  }
  return -1;
}
#endif

// The first start from `from` on where a hit may begin; count when there is none in the run.
int32_t NextStart(const PatternStartFilter& filter, const uint8_t* residues, int32_t count, int32_t from) {
  int32_t start = from;
#if defined(QUILLON_WIDE_START_SEARCH)
  if (!filter.probes.empty() && HasWideStartSearch()) {
    static_assert(kMostProbes == 3);
    const size_t probes = filter.probes.size();
    const int32_t found = probes == 1   ? NextStartWide<1>(filter, residues, count, start)
                          : probes == 2 ? NextStartWide<2>(filter, residues, count, start)
                                        : NextStartWide<3>(filter, residues, count, start);
    if (found >= 0) return found;
  }
#endif
  const uint8_t* takes = filter.anchorTakes.data();
  const int32_t anchor = filter.anchor;
  for (; start < count; ++start) {
    while (start + anchor + 8 <= count) {
      const uint8_t* at = residues + start + anchor;
      if ((takes[at[0]] | takes[at[1]] | takes[at[2]] | takes[at[3]] | takes[at[4]] | takes[at[5]] | takes[at[6]] |
           takes[at[7]]) != 0)
        break;
      start += 8;
    }
    if (start + anchor < count && takes[residues[start + anchor]] == 0) continue;
    if (MayBegin(filter, residues, count, start)) return start;
  }
  return count;
}

}  // namespace

void UseStartSearch(StartSearch search) { gStartSearch.store(search, std::memory_order_relaxed); }

// ---- Matcher ----------------------------------------------------------------------------------

PatternMatcher::PatternMatcher() = default;
PatternMatcher::~PatternMatcher() { FreePatternNodes(nodes); }

void InitPatternMatcher(PatternMatcher& m, void* userData, int32_t patternId,
                        PatternHitProc hitProc) {
  FreePatternNodes(m.nodes);
  m.hitProc = hitProc;
  m.userData = userData;
  m.patternId = patternId;
  m.nodeCount = 0;
  m.position = 0;
  m.current = nullptr;
  m.currentIndex = 0;
  m.matchedLength = 0;
  m.cutOffset = 0;
  m.startFilter.reset();
}

namespace {

// Moves on from a node that has its minimum, past every following node that has its minimum
// too (nodes of minimum 0), stopping at the last node.
inline void Advance(PatternMatcher& m) {
  if (m.current->count < m.current->minimum) return;
  while (m.currentIndex < m.nodeCount - 1) {
    ++m.currentIndex;
    m.current = m.nodes[size_t(m.currentIndex)];
    if (m.current->count < m.current->minimum) break;
  }
}

struct PushBackStack {
  uint8_t items[kMaxPatternSpan + 2];
  int size = 0;
  void Push(uint8_t c) {
    Require(size < int(sizeof items));
    items[size++] = c;
  }
};

inline void Offer(PatternMatcher& m, uint8_t c, PushBackStack& stack) {
  PatternNode* node = m.current;
  if (node->Accepts(c)) {
    ++node->count;
    m.matched[m.matchedLength++] = c;
    if (node->count >= node->minimum) Advance(m);
    if (m.currentIndex == m.nodeCount - 1 && m.current->count >= m.current->minimum &&
        m.hitProc != nullptr) {
      Str255 text(reinterpret_cast<const char*>(m.matched), size_t(m.matchedLength));
      m.hitProc(m.userData, m.patternId, m.position, m.cutOffset, text);
    }
    return;
  }
  // Refused: give the character and everything this node took back, and let the node before
  // take more; at the first node the attempt starting here fails and the next position starts.
  stack.Push(c);
  int n = node->count;
  node->count = 0;
  for (int i = 0; i < n; ++i) stack.Push(m.matchedLength > 0 ? m.matched[--m.matchedLength] : 0);
  if (m.currentIndex > 0) {
    --m.currentIndex;
    m.current = m.nodes[size_t(m.currentIndex)];
  } else {
    --stack.size;
    ++m.position;
    Advance(m);
  }
}

// Offers residue i of a run and then what the matcher gives back, as FeedPatternMatcher does with
// one residue. Answers the residue to feed next: i + 1, or, when the matcher is between attempts
// with residues of the run still to offer again (what it gave back is always the residues just
// before i + 1, in order), the first of them, for the run to offer in the same order.
int32_t FeedInRun(PatternMatcher& m, const uint8_t* residues, int32_t i) {
  PushBackStack stack;
  Offer(m, residues[i], stack);
  while (stack.size > 0) {
    if (m.matchedLength == 0 && stack.size <= i + 1) return i + 1 - stack.size;
    const uint8_t next = stack.items[--stack.size];
    if (next == 0) break;
    Offer(m, next, stack);
  }
  return i + 1;
}

}  // namespace

bool StartPatternMatcher(PatternMatcher& m, const Str255& expression, bool allowCutMark) {
  PatternErrorRecord error;
  int32_t cut = 0;
  m.nodeCount = 0;
  m.current = nullptr;
  if (!CompilePattern(expression, error, &m.nodes, allowCutMark, cut)) return false;
  while (m.nodeCount < kMaxPatternNodes && m.nodes[size_t(m.nodeCount)] != nullptr) ++m.nodeCount;
  Require(m.nodeCount > 0);
  m.cutOffset = cut;
  m.currentIndex = 0;
  m.current = m.nodes[0];
  m.matchedLength = 0;
  m.startFilter = MakeStartFilter(m);
  Advance(m);
  FeedPatternMatcher(m, uint8_t('<'));
  m.position = 0;
  return true;
}

void FeedPatternMatcher(PatternMatcher& m, uint8_t c) {
  if (m.nodeCount == 0 || m.current == nullptr) return;
  PushBackStack stack;
  Offer(m, c, stack);
  while (stack.size > 0) {
    uint8_t next = stack.items[--stack.size];
    if (next == 0) break;
    Offer(m, next, stack);
  }
}

void FeedPatternMatcher(PatternMatcher& m, const uint8_t* residues, int32_t count) {
  if (m.nodeCount == 0 || m.current == nullptr) return;
  const PatternStartFilter* filter = m.startFilter.get();
  // A zero byte given back ends the feeding of what was given back with it (see Offer's callers),
  // which an attempt passed over would not do: such a run is fed one residue at a time.
  if (filter == nullptr || std::memchr(residues, 0, size_t(std::max(count, 0))) != nullptr) {
    for (int32_t i = 0; i < count; ++i) FeedPatternMatcher(m, residues[i]);
    return;
  }
  for (int32_t i = 0; i < count;) {
    // Between attempts (nothing taken, at the first node, whose minimum is not 0): the starts
    // where no hit can begin are passed over, each as a failed attempt moves on by one.
    if (m.matchedLength == 0 && m.currentIndex == 0) {
      const int32_t start = NextStart(*filter, residues, count, i);
      m.position += start - i;
      i = start;
      if (i >= count) break;
    }
    i = FeedInRun(m, residues, i);
  }
}

void FinishPatternMatcher(PatternMatcher& m) {
  FeedPatternMatcher(m, uint8_t('>'));
  FeedPatternMatcher(m, uint8_t('>'));
}

void FreePatternMatcher(PatternMatcher& m) {
  FreePatternNodes(m.nodes);
  m.nodeCount = 0;
  m.current = nullptr;
  m.currentIndex = 0;
  m.startFilter.reset();
}
