#include "analyses/comparison/MultipleAlignEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

#include "analyses/comparison/MultipleAlign.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tables/TableFile.h"

namespace multialign {

Observer::~Observer() = default;

void Work::Progress(int32_t percent) const {
  if (observer != nullptr) observer->Progress(percent);
}

void Work::Yield() const {
  if (observer != nullptr) observer->Yield();
}

namespace {

struct CodeTable {
  int8_t codes[256];
  explicit CodeTable(const char* letters) {
    std::memset(codes, 0, sizeof codes);
    for (int i = 0; letters[i] != 0; ++i) codes[uint8_t(letters[i])] = int8_t(i);
    codes[uint8_t('-')] = kGap;
  }
};

const CodeTable& DnaCodes() {
  static const CodeTable table(kDnaCodeLetters);
  return table;
}

const CodeTable& PeptideCodes() {
  static const CodeTable table(kPeptideCodeLetters);
  return table;
}

[[noreturn]] void LogicError() { throw std::logic_error("require_throw"); }

int32_t Power(int32_t base, int32_t exponent) {
  int32_t value = 1;
  for (int32_t i = 0; i < exponent; ++i) value *= base;
  return value;
}

// ---- K-tuple position lists ----

// The positions of each tuple code, highest first: those of code c are positions[start[c] ..
// start[c + 1] - 1]. Kept side by side rather than chained, so that the pairwise stage reads them
// in a run instead of following one link after another.
struct TupleLists {
  std::vector<int32_t> start;
  std::vector<int32_t> positions;
  int32_t Begin(int32_t code) const { return start[size_t(code)]; }
  int32_t End(int32_t code) const { return start[size_t(code) + 1]; }
};

int32_t TupleCode(const std::vector<int8_t>& row, int32_t i, int32_t k, int32_t base) {
  int32_t code = 0, weight = 1;
  for (int32_t j = 0; j < k; ++j) {
    const int8_t c = row[size_t(i + j)];
    if (c < 1) return -1;
    code += (c - 1) * weight;
    weight *= base;
  }
  return code;
}

void BuildTupleLists(const Work& work, int32_t s, TupleLists& lists) {
  const int32_t k = work.parameters.ktup;
  const int32_t base = work.dna ? 4 : 20;
  const int32_t maximum = work.dna ? 6 : 2;
  if (k < 1 || k > maximum) LogicError();
  const std::vector<int8_t>& row = work.rows[size_t(s)];
  const int32_t length = work.Length(s);
  const size_t codes = size_t(Power(base, k));
  lists.start.assign(codes + 1, 0);
  lists.positions.assign(size_t(std::max(length - k + 1, 0)), 0);
  for (int32_t i = 1; i <= length - k + 1; ++i) {
    const int32_t code = TupleCode(row, i, k, base);
    if (code >= 0) ++lists.start[size_t(code) + 1];
  }
  for (size_t code = 1; code <= codes; ++code) lists.start[code] += lists.start[code - 1];
  std::vector<int32_t> fill(lists.start.begin(), lists.start.end() - 1);
  for (int32_t i = length - k + 1; i >= 1; --i) {
    const int32_t code = TupleCode(row, i, k, base);
    if (code >= 0) lists.positions[size_t(fill[size_t(code)]++)] = i;
  }
}

// Sorts counts[1..size] ascending together with their diagonal numbers: the quicksort the
// pairwise stage defines (last element of a range as pivot, the smaller part first from an
// explicit stack), whose order among equal counts decides which diagonals are the top ones.
// Only places from `needed` up are read afterwards, so a range wholly below it is left unsorted:
// a partition moves entries only within its own range, so the places read come out as a whole
// sort leaves them, and most of the work (the many diagonals without a match) is skipped.
void SortDiagonals(std::vector<int32_t>& counts, std::vector<int32_t>& index, int32_t size, int32_t needed) {
  std::vector<int32_t> lower(1, 0), upper(1, 0);
  lower.push_back(1);
  upper.push_back(size);
  while (lower.size() > 1) {
    const int32_t lo = lower.back(), hi = upper.back();
    if (lo >= hi || hi < needed) {
      lower.pop_back();
      upper.pop_back();
      continue;
    }
    int32_t i = lo - 1, j = hi;
    const int32_t pivot = counts[size_t(hi)];
    while (i < j) {
      for (++i; counts[size_t(i)] < pivot; ++i) {
      }
      for (--j; j > i; --j)
        if (counts[size_t(j)] <= pivot) break;
      if (i < j) {
        std::swap(counts[size_t(i)], counts[size_t(j)]);
        std::swap(index[size_t(i)], index[size_t(j)]);
      }
    }
    std::swap(counts[size_t(i)], counts[size_t(hi)]);
    std::swap(index[size_t(i)], index[size_t(hi)]);
    if (i - lo < hi - i) {
      lower.back() = i + 1;
      lower.push_back(lo);
      upper.push_back(i - 1);
    } else {
      upper.back() = i - 1;
      lower.push_back(i + 1);
      upper.push_back(hi);
    }
  }
}

int32_t PairScore(const Work& work, int32_t a, int32_t b, const TupleLists& la, const TupleLists& lb) {
  const int32_t k = work.parameters.ktup;
  const int32_t base = work.dna ? 4 : 20;
  const int32_t window = work.parameters.window;
  const int32_t La = work.Length(a), Lb = work.Length(b);
  const int32_t diagonals = La + Lb - 1;
  if (La < k || Lb < k || diagonals < 1) return 0;
  std::vector<int32_t> counts(size_t(diagonals) + 1, 0), index(size_t(diagonals) + 1);
  std::vector<uint8_t> marked(size_t(diagonals) + 1, 0);
  for (int32_t d = 0; d <= diagonals; ++d) index[size_t(d)] = d;
  const int32_t codes = int32_t(la.start.size()) - 1;
  const int32_t* const positionsB = lb.positions.data();
  for (int32_t code = 0; code < codes; ++code)
    for (int32_t m = la.Begin(code); m < la.End(code); ++m) {
      int32_t* const diagonal = counts.data() + la.positions[size_t(m)] + Lb;
      for (int32_t n = lb.Begin(code); n < lb.End(code); ++n) ++diagonal[-positionsB[n]];
    }
  // The last diagonal (the last residue of a against the first of b, one cell) stays out of the
  // sort and keeps the last place, as in clustalw's fast pairwise stage: the top diagonals, and
  // so the scores, are then the same as clustalw's quick-tree scores.
  const int32_t lowestTop = std::max(1, diagonals - work.parameters.topDiagonals + 1);
  SortDiagonals(counts, index, diagonals - 1, lowestTop);
  for (int32_t t = diagonals; t >= lowestTop; --t) {
    if (counts[size_t(t)] <= 0) continue;
    const int32_t d = index[size_t(t)];
    const int32_t from = std::max(1, d - window), to = std::min(d + window, diagonals);
    for (int32_t x = from; x <= to; ++x) marked[size_t(x)] = 1;
  }
  // From here counts[d] is the number of the last path entry on diagonal d.
  std::fill(counts.begin(), counts.end(), 0);
  std::vector<int32_t>& lastOnDiagonal = counts;
  struct Entry {
    int32_t score, i, j, predecessor, next;
  };
  std::vector<Entry> path(1, Entry{0, 0, 0, 0, 0});
  int32_t head = 0;
  // The runs of marked diagonals, lowest first: only their cells are looked at, each run's found
  // in b's descending list of a tuple's positions by bisection.
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int32_t d = 1; d <= diagonals; ++d) {
    if (marked[size_t(d)] == 0) continue;
    if (runs.empty() || runs.back().second != d - 1) runs.emplace_back(d, d);
    else runs.back().second = d;
  }
  const std::vector<int8_t>& rowA = work.rows[size_t(a)];
  for (int32_t i = 1; i <= La - k + 1; ++i) {
    const int32_t code = TupleCode(rowA, i, k, base);
    if (code < 0) continue;
    const int32_t* const from = positionsB + lb.Begin(code);
    const int32_t* const to = positionsB + lb.End(code);
    for (const auto& [lowest, highest] : runs) {
      // j = i + Lb - D: a run's diagonals from its lowest up meet b's positions from the highest
      // down, the order in which a scan of the whole list would meet them.
      const int32_t* at = std::lower_bound(from, to, i + Lb - lowest, std::greater<int32_t>());
      for (; at != to && *at >= i + Lb - highest; ++at) {
        const int32_t j = *at;
        const int32_t D = i - j + Lb;
        int32_t score = k, predecessor = 0;
        int32_t walked = 0;
        for (int32_t e = head; e != 0; e = path[size_t(e)].next) {
          if ((++walked & 1023) == 0) work.Yield();
          const Entry& E = path[size_t(e)];
          if (E.i - E.j == i - j) {
            if (E.i >= i) continue;
            score = E.score + (E.i + k - 1 < i ? k : i - E.i);
            predecessor = e;
            break;
          }
          if (j >= E.j + k && i >= E.i + k) {
            const int32_t f = lastOnDiagonal[size_t(D)];
            int32_t K = k;
            if (f != 0) {
              const Entry& F = path[size_t(f)];
              K = F.score + (F.i + k - 1 < i ? k : i - F.i);
            }
            const int32_t N = E.score + k - work.parameters.windowGap;
            if (K >= N) {
              score = K;
              predecessor = f;
            } else {
              score = N;
              predecessor = e;
            }
            break;
          }
        }
        const int32_t number = int32_t(path.size());
        if (number >= kMaxPathEntries) return head != 0 ? path[size_t(head)].score : 0;
        path.push_back(Entry{score, i, j, predecessor, 0});
        lastOnDiagonal[size_t(D)] = number;
        // Before the first entry whose score is not above the new one.
        if (head == 0 || score >= path[size_t(head)].score) {
          path.back().next = head;
          head = number;
        } else {
          int32_t previous = head;
          int32_t current = path[size_t(head)].next;
          while (current != 0 && path[size_t(current)].score > score) {
            previous = current;
            current = path[size_t(current)].next;
          }
          path.back().next = current;
          path[size_t(previous)].next = number;
        }
      }
    }
  }
  return head != 0 ? path[size_t(head)].score : 0;
}

// ---- Guide tree ----

constexpr int64_t RecordSize(int32_t count) { return 8 + 4 + 4 + 4 + 2 * int64_t(count); }

void WriteRecord(CStream_AC& stream, const TreeRecord& record, int32_t count) {
  stream.WriteDouble(record.similarity);
  stream.WriteLong(record.firstStep);
  stream.WriteLong(record.secondStep);
  stream.WriteLong(record.members);
  for (int32_t s = 1; s <= count; ++s) stream.WriteShort(record.flags[size_t(s)]);
}

TreeRecord ReadRecord(CStream_AC& stream, int32_t count) {
  TreeRecord record;
  record.similarity = stream.ReadDouble();
  record.firstStep = stream.ReadLong();
  record.secondStep = stream.ReadLong();
  record.members = stream.ReadLong();
  record.flags.assign(size_t(count) + 1, 0);
  for (int32_t s = 1; s <= count; ++s) record.flags[size_t(s)] = stream.ReadShort();
  return record;
}

// The number (from 1) of the record that formed exactly the sequences flagged `side`; 0 when
// none did (it is then reported and the search stops, which cannot happen for a tree this stage
// wrote itself).
int32_t FindFormingStep(CStream_AC& stream, int32_t count, const std::vector<int16_t>& flags, int16_t side,
                        int32_t size) {
  const int64_t end = stream.GetPosition();
  const int64_t records = end / RecordSize(count);
  stream.SetPosition(0);
  int32_t found = 0;
  for (int64_t r = 0; r < records && found == 0; ++r) {
    const TreeRecord record = ReadRecord(stream, count);
    if (record.members != size) continue;
    bool same = true;
    for (int32_t s = 1; s <= count && same; ++s) same = (record.flags[size_t(s)] != 0) == (flags[size_t(s)] == side);
    if (same) found = int32_t(r + 1);
  }
  stream.SetPosition(end);
  return found;
}

}  // namespace

// ---- Coding ----

int8_t CodeDnaResidue(uint8_t letter) { return DnaCodes().codes[letter]; }
int8_t CodePeptideResidue(uint8_t letter) { return PeptideCodes().codes[letter]; }

void CodeDnaResidues(const uint8_t* letters, int8_t* codes, int32_t count) {
  const CodeTable& table = DnaCodes();
  for (int32_t i = 0; i < count; ++i) codes[i] = table.codes[letters[i]];
}

void CodePeptideResidues(const uint8_t* letters, int8_t* codes, int32_t count) {
  const CodeTable& table = PeptideCodes();
  for (int32_t i = 0; i < count; ++i) codes[i] = table.codes[letters[i]];
}

// ---- Work areas ----

void MultiAlignAllocSequences(Work& work, const std::vector<std::vector<int8_t>>& coded, bool dna) {
  work.dna = dna;
  work.alphabet = dna ? 5 : 21;
  work.count = int32_t(coded.size());
  work.rows.assign(coded.size() + 1, {});
  for (size_t s = 0; s < coded.size(); ++s) {
    std::vector<int8_t>& row = work.rows[s + 1];
    row.reserve(coded[s].size() + 1);
    row.push_back(kGap);
    row.insert(row.end(), coded[s].begin(), coded[s].end());
  }
  work.similarity.assign(size_t(work.count + 1) * size_t(work.count + 1), 0.0);
}

void MultiAlignCheckMemory(const Work& work) {
  work.Progress(5);
  int32_t longest = 0;
  for (int32_t s = 1; s <= work.count; ++s) longest = std::max(longest, work.Length(s));
  const size_t length = size_t(longest) + 1;
  work.Progress(6);
  {
    // K-tuple work: position lists and the diagonal arrays of a pair.
    std::vector<int32_t> lists(2 * length + 4 * (2 * length + 1));
    (void)lists;
  }
  work.Progress(7);
  {
    // Clustering work: a copy of the similarity matrix.
    std::vector<double> copy(work.similarity.size());
    (void)copy;
  }
  work.Progress(8);
  {
    // Profile work for groups grown to twice the longest input: counts, profile and DP rows.
    const size_t grown = 2 * length;
    std::vector<int32_t> profile(3 * size_t(work.alphabet) * grown + 4 * grown);
    (void)profile;
  }
  work.Progress(10);
}

// ---- Pairwise stage ----

int32_t MultiAlignKtuplePairScore(const Work& work, int32_t a, int32_t b) {
  TupleLists la, lb;
  BuildTupleLists(work, a, la);
  BuildTupleLists(work, b, lb);
  return PairScore(work, a, b, la, lb);
}

void MultiAlignPairwiseDistances(Work& work) {
  const int32_t n = work.count;
  const int64_t pairs = int64_t(n) * (n - 1) / 2;
  int64_t done = 0;
  TupleLists la, lb;
  for (int32_t a = 1; a < n; ++a) {
    BuildTupleLists(work, a, la);
    for (int32_t b = a + 1; b <= n; ++b) {
      work.Progress(int32_t(20 + (20 * done + 10) / (2 * pairs)));
      BuildTupleLists(work, b, lb);
      double x = PairScore(work, a, b, la, lb);
      if (work.parameters.percent) {
        const int32_t shorter = std::min(work.Length(a), work.Length(b));
        x = shorter > 0 ? x / shorter * 100.0 : 0.0;
      }
      work.Similarity(a, b) = work.Similarity(b, a) = x;
      ++done;
      work.Progress(int32_t(20 + (10 * done) / pairs));
    }
    work.Yield();
  }
}

// ---- Guide tree ----

std::vector<TreeRecord> ReadTreeRecords(CStream_AC& stream, int32_t count) {
  std::vector<TreeRecord> records;
  const int64_t total = stream.GetSize() / RecordSize(count);
  stream.SetPosition(0);
  for (int64_t r = 0; r < total; ++r) records.push_back(ReadRecord(stream, count));
  return records;
}

void MultiAlignBuildGuideTree(Work& work) {
  if (work.treeStream == nullptr) LogicError();
  CStream_AC& stream = *work.treeStream;
  stream.SetSize(0);
  stream.SetPosition(0);
  work.Progress(30);
  const int32_t n = work.count;
  std::vector<int32_t> group(size_t(n) + 1, 0);  // 0 single, else the representative
  std::vector<double> W(work.similarity);
  auto w = [&](int32_t a, int32_t b) -> double& { return W[size_t(a) * size_t(n + 1) + size_t(b)]; };
  for (int32_t s = 1; s <= n; ++s) w(s, s) = 0;
  auto isRepresentative = [&](int32_t s) { return group[size_t(s)] == 0 || group[size_t(s)] == s; };
  auto members = [&](int32_t r) {
    std::vector<int32_t> list;
    if (group[size_t(r)] == 0) list.push_back(r);
    else
      for (int32_t s = 1; s <= n; ++s)
        if (group[size_t(s)] == r) list.push_back(s);
    return list;
  };
  int32_t joins = 0;
  bool bySimilarity = true;
  for (;;) {
    int32_t r = 0, c = 0;
    double best = 0;
    if (bySimilarity && joins < kMaxSimilarityJoins) {
      for (int32_t x = 1; x <= n; ++x) {
        if (!isRepresentative(x)) continue;
        for (int32_t y = 1; y <= n; ++y) {
          if (y == x || !isRepresentative(y)) continue;
          if (w(x, y) > best) {
            best = w(x, y);
            r = x;
            c = y;
          }
        }
        work.Yield();
      }
    }
    if (r == 0) {
      // No positive similarity left (or the join limit reached): the two lowest groups left join
      // at similarity 0, so that no group stays outside the alignment.
      bySimilarity = false;
      best = 0;
      for (int32_t x = 1; x <= n && c == 0; ++x) {
        if (!isRepresentative(x)) continue;
        if (r == 0) r = x;
        else c = x;
      }
      if (c == 0) break;  // one group holds every sequence
    }
    const int32_t i = std::min(r, c), m = std::max(r, c);
    const std::vector<int32_t> first = members(i), second = members(m);
    TreeRecord record;
    record.similarity = best;
    record.flags.assign(size_t(n) + 1, 0);
    for (int32_t s : first) {
      record.flags[size_t(s)] = 1;
      group[size_t(s)] = i;
    }
    for (int32_t s : second) {
      record.flags[size_t(s)] = 2;
      group[size_t(s)] = i;
    }
    record.members = int32_t(first.size() + second.size());
    if (record.members > 2) {
      if (first.size() > 1) record.firstStep = FindFormingStep(stream, n, record.flags, 1, int32_t(first.size()));
      if (second.size() > 1) record.secondStep = FindFormingStep(stream, n, record.flags, 2, int32_t(second.size()));
    }
    WriteRecord(stream, record, n);
    ++joins;
    if (bySimilarity) {
      // Average linkage: every other group's similarity to the joined one is the mean over all
      // pairs of members, taken from the pairwise scores.
      std::vector<int32_t> joined = first;
      joined.insert(joined.end(), second.begin(), second.end());
      for (int32_t j = 1; j <= n; ++j) {
        if (j == i || !isRepresentative(j)) continue;
        const std::vector<int32_t> others = members(j);
        double sum = 0;
        for (int32_t x : others)
          for (int32_t y : joined) sum += work.Similarity(x, y);
        w(i, j) = w(j, i) = sum / double(others.size() * joined.size());
      }
    }
    work.Progress(30 + std::min(30, (10 * joins) / std::max(1, n)));
  }
}

// ---- Score and cost matrices ----

void MultiAlignBuildScoreMatrix(Work& work, CStream_AC* table) {
  std::fill(std::begin(work.scoreStore), std::end(work.scoreStore), 0);
  int32_t minimum = 1000000, maximum = -1000000;
  if (table != nullptr) {
    int16_t rows = 0, columns = 0;
    ReadTableFileDimensions(*table, rows, columns);
    SeekTableFileCells(*table);
    const int32_t records = rows > 0 && columns > 0 ? int32_t(rows) * columns : 0;
    for (int32_t n = 0; n < records; ++n) {
      const int32_t r = PeptideCodes().codes[table->ReadByte()];
      const int32_t c = PeptideCodes().codes[table->ReadByte()];
      const float value = table->ReadFloat();
      if (r <= 0 || c <= 0 || r > c) continue;
      // A score taken is checked before it is converted: no number, or one past what the costs
      // can hold, means a damaged table (the negated test also catches NaN).
      if (!(std::fabs(value) <= kMostTableScore))
        ThrowCException(badFileFormat, (int32_t(kMultipleAlignStrings) << 16) | kUnusableTableItem, work.tableName);
      const int32_t v = int32_t(value);
      work.scoreStore[c * (c - 1) / 2 + r] = v;
      minimum = std::min(minimum, v);
      maximum = std::max(maximum, v);
    }
  }
  if (minimum > maximum) minimum = maximum = 0;  // no cell read
  for (int32_t& v : work.scoreStore) v -= minimum;
  work.scoreStore[0] = 0;
  work.scoreMinimum = minimum;
  work.scoreMaximum = maximum;
  work.scoreRange = maximum - minimum;
  for (int32_t c = 1; c <= 20; ++c)
    for (int32_t r = 1; r <= c; ++r) work.score[r - 1][c - 1] = work.score[c - 1][r - 1] = work.scoreStore[c * (c - 1) / 2 + r];
  for (auto& row : work.cost) std::fill(std::begin(row), std::end(row), 0);
  if (work.dna) {
    for (int32_t r = 0; r <= 4; ++r)
      for (int32_t c = 0; c <= 4; ++c) work.cost[r][c] = r == c ? 0 : 10;
    if (work.parameters.transitions) {
      work.cost[1][3] = work.cost[3][1] = 4;  // A <-> G
      work.cost[2][4] = work.cost[4][2] = 4;  // C <-> T
    }
  } else {
    for (int32_t r = 0; r <= 20; ++r)
      for (int32_t c = 0; c <= 20; ++c)
        work.cost[r][c] = r == 0 || c == 0 ? maximum : work.scoreRange - work.score[r - 1][c - 1];
  }
}

// ---- Profiles ----

ProfileCost::ProfileCost(const Work& work, const std::vector<int16_t>& flags) : fAlphabet(work.alphabet) {
  int32_t size1 = 0, size2 = 0;
  for (int32_t s = 1; s <= work.count; ++s) {
    if (flags[size_t(s)] == 1) {
      ++size1;
      fLength1 = std::max(fLength1, work.Length(s));
    } else if (flags[size_t(s)] == 2) {
      ++size2;
      fLength2 = std::max(fLength2, work.Length(s));
    }
  }
  // The larger group (the first on equal sizes) becomes a cost profile.
  fProfileOfFirst = size1 >= size2;
  const int16_t large = fProfileOfFirst ? 1 : 2;
  const int32_t largeLength = fProfileOfFirst ? fLength1 : fLength2;
  const int32_t smallLength = fProfileOfFirst ? fLength2 : fLength1;
  const size_t A = size_t(fAlphabet);
  std::vector<int32_t> counts(A * (size_t(largeLength) + 1), 0);  // [code][column], code 0 = total
  std::vector<int32_t> smallCounts(A * (size_t(smallLength) + 1), 0);
  for (int32_t s = 1; s <= work.count; ++s) {
    const int16_t flag = flags[size_t(s)];
    if (flag != 1 && flag != 2) continue;
    std::vector<int32_t>& target = flag == large ? counts : smallCounts;
    const std::vector<int8_t>& row = work.rows[size_t(s)];
    for (int32_t column = 1; column <= work.Length(s); ++column) {
      const int8_t code = row[size_t(column)];
      if (code < 1) continue;
      ++target[size_t(column) * A + size_t(code)];
      ++target[size_t(column) * A];
    }
  }
  fProfile.assign(A * (size_t(largeLength) + 1), 0);
  std::vector<std::pair<int32_t, int32_t>> present;  // a column's (code, count) pairs
  for (int32_t column = 1; column <= largeLength; ++column) {
    const int32_t* columnCounts = &counts[size_t(column) * A];
    if (columnCounts[0] <= 0) continue;
    // Only the codes the column holds add to its sums: a column of related sequences holds few.
    present.clear();
    for (int32_t y = 1; y < fAlphabet; ++y)
      if (columnCounts[y] != 0) present.emplace_back(y, columnCounts[y]);
    for (int32_t x = 1; x < fAlphabet; ++x) {
      int64_t sum = 0;
      for (const auto& [y, count] : present) sum += int64_t(count) * work.cost[y][x];
      fProfile[size_t(column) * A + size_t(x)] = int32_t(sum / columnCounts[0]);
    }
  }
  fColumnStart.assign(size_t(smallLength) + 2, 0);
  fColumnOnlyCode.assign(size_t(smallLength) + 1, 0);
  for (int32_t column = 1; column <= smallLength; ++column) {
    fColumnStart[size_t(column)] = int32_t(fColumnCodes.size());
    const int32_t* columnCounts = &smallCounts[size_t(column) * A];
    for (int32_t y = 1; y < fAlphabet; ++y)
      if (columnCounts[y] > 0) fColumnCodes.emplace_back(int8_t(y), columnCounts[y]);
    if (int32_t(fColumnCodes.size()) == fColumnStart[size_t(column)] + 1)
      fColumnOnlyCode[size_t(column)] = fColumnCodes.back().first;
  }
  fColumnStart[size_t(smallLength) + 1] = int32_t(fColumnCodes.size());
}

int32_t ProfileCost::SmallColumnCost(const int32_t* profile, int32_t small) const {
  // One code: (value x count) / count is the value itself (a profile value is never negative).
  if (const int8_t only = fColumnOnlyCode[size_t(small)]; only != 0) return profile[only];
  int64_t sum = 0;
  int32_t residues = 0;
  for (int32_t k = fColumnStart[size_t(small)]; k < fColumnStart[size_t(small) + 1]; ++k) {
    const auto& [code, count] = fColumnCodes[size_t(k)];
    sum += int64_t(profile[code]) * count;
    residues += count;
  }
  if (sum < 1) return 0;
  return int32_t(sum / residues);
}

int32_t ProfileCost::operator()(int32_t p, int32_t q) const {
  const int32_t large = fProfileOfFirst ? p : q;
  const int32_t small = fProfileOfFirst ? q : p;
  return SmallColumnCost(&fProfile[size_t(large) * size_t(fAlphabet)], small);
}

void ProfileCost::Row(int32_t p, int32_t q, int32_t n, int32_t* out) const {
  const size_t A = size_t(fAlphabet);
  if (fProfileOfFirst) {
    const int32_t* profile = &fProfile[size_t(p) * A];
    const int8_t* only = fColumnOnlyCode.data() + q;
    for (int32_t k = 0; k < n; ++k) out[k] = only[k] != 0 ? profile[only[k]] : SmallColumnCost(profile, q + k);
    return;
  }
  // Column p is of the smaller group: one code reads down the profile, others sum every column.
  if (const int8_t only = fColumnOnlyCode[size_t(p)]; only != 0) {
    const int32_t* values = &fProfile[size_t(q) * A + size_t(only)];
    for (int32_t k = 0; k < n; ++k) out[k] = values[size_t(k) * A];
    return;
  }
  const auto* codes = fColumnCodes.data() + fColumnStart[size_t(p)];
  const auto* codesEnd = fColumnCodes.data() + fColumnStart[size_t(p) + 1];
  int32_t residues = 0;
  for (const auto* c = codes; c < codesEnd; ++c) residues += c->second;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t* profile = &fProfile[size_t(q + k) * A];
    int64_t sum = 0;
    for (const auto* c = codes; c < codesEnd; ++c) sum += int64_t(profile[c->first]) * c->second;
    out[k] = sum < 1 ? 0 : int32_t(sum / residues);
  }
}

// ---- Myers-Miller ----

namespace {

struct ScriptWriter {
  Script& script;
  int32_t last = 0;
  void Delete(int32_t k) {  // k columns of the first group against gaps
    if (last < 0) last = script.back() -= k;
    else last = -k, script.push_back(-k);
  }
  void Insert(int32_t k) {  // k columns of the second group against gaps, before a deletion
    if (last < 0) {
      script.back() = k;
      script.push_back(last);
    } else {
      last = k;
      script.push_back(k);
    }
  }
  void Match() {
    last = 0;
    script.push_back(0);
  }
};

struct Programme {
  const ProfileCost& w;
  int32_t g, h;
  ScriptWriter out;
  Observer* observer;
  std::vector<int32_t> CC, DD, RR, SS;
  // The costs of the row being worked on, one per column of the second group.
  std::vector<int32_t> costs;

  int32_t Gap(int32_t k) const { return k <= 0 ? 0 : g + k * h; }

  int32_t Diff(int32_t A, int32_t B, int32_t M, int32_t N, int32_t tb, int32_t te) {
    if (observer != nullptr) observer->Yield();
    if (N <= 0) {
      if (M > 0) out.Delete(M);
      return Gap(M);
    }
    if (M == 0) {
      out.Insert(N);
      return Gap(N);
    }
    int32_t* const cost = costs.data();
    if (M == 1) {
      int32_t best = std::min(tb, te) + h + Gap(N);
      int32_t bestJ = 0;
      w.Row(A + 1, B + 1, N, cost);
      for (int32_t j = 1; j <= N; ++j) {
        const int32_t c = Gap(j - 1) + cost[j - 1] + Gap(N - j);
        if (c < best) {
          best = c;
          bestJ = j;
        }
      }
      if (bestJ == 0) {
        out.Insert(N);
        out.Delete(1);
      } else {
        if (bestJ > 1) out.Insert(bestJ - 1);
        out.Match();
        if (bestJ < N) out.Insert(N - bestJ);
      }
      return best;
    }
    const int32_t midI = M / 2;
    // The cells' loops work on locals: through the rows' own pointers the compiler would take a
    // store to a row for one that may change the gap costs, and read those again for every cell.
    const int32_t open = g, extend = h;
    int32_t* const cc = CC.data();
    int32_t* const dd = DD.data();
    int32_t* const rr = RR.data();
    int32_t* const ss = SS.data();
    // Forward pass over rows 1..midI.
    CC[0] = 0;
    int32_t t = g;
    for (int32_t j = 1; j <= N; ++j) {
      t += h;
      CC[size_t(j)] = t;
      DD[size_t(j)] = t + g;
    }
    t = tb;
    for (int32_t i = 1; i <= midI; ++i) {
      int32_t s = CC[0];
      t += h;
      int32_t c = t;
      CC[0] = c;
      int32_t e = t + g;
      w.Row(A + i, B + 1, N, cost);
      for (int32_t j = 1; j <= N; ++j) {
        e = std::min(e, c + open) + extend;
        const int32_t d = std::min(dd[j], cc[j] + open) + extend;
        c = std::min(std::min(d, e), s + cost[j - 1]);
        s = cc[j];
        cc[j] = c;
        dd[j] = d;
      }
    }
    DD[0] = CC[0];
    // Reverse pass over rows M down to midI + 1.
    RR[size_t(N)] = 0;
    t = g;
    for (int32_t j = N - 1; j >= 0; --j) {
      t += h;
      RR[size_t(j)] = t;
      SS[size_t(j)] = t + g;
    }
    t = te;
    for (int32_t i = M - 1; i >= midI; --i) {
      int32_t s = RR[size_t(N)];
      t += h;
      int32_t c = t;
      RR[size_t(N)] = c;
      int32_t e = t + g;
      w.Row(A + i + 1, B + 1, N, cost);
      for (int32_t j = N - 1; j >= 0; --j) {
        e = std::min(e, c + open) + extend;
        const int32_t d = std::min(ss[j], rr[j] + open) + extend;
        c = std::min(std::min(d, e), s + cost[j]);
        s = rr[j];
        rr[j] = c;
        ss[j] = d;
      }
    }
    SS[size_t(N)] = RR[size_t(N)];
    int32_t best = CC[0] + RR[0];
    int32_t bestJ = 0;
    bool inGap = false;
    for (int32_t j = 0; j <= N; ++j) {
      const int32_t c = CC[size_t(j)] + RR[size_t(j)];
      if (c <= best && (c < best || (CC[size_t(j)] != DD[size_t(j)] && RR[size_t(j)] == SS[size_t(j)]))) {
        best = c;
        bestJ = j;
      }
    }
    for (int32_t j = N; j >= 0; --j) {
      const int32_t c = DD[size_t(j)] + SS[size_t(j)] - g;
      if (c < best) {
        best = c;
        bestJ = j;
        inGap = true;
      }
    }
    if (!inGap) {
      Diff(A, B, midI, bestJ, tb, g);
      Diff(A + midI, B + bestJ, M - midI, N - bestJ, g, te);
    } else {
      Diff(A, B, midI - 1, bestJ, tb, 0);
      out.Delete(2);
      Diff(A + midI + 1, B + bestJ, M - midI - 1, N - bestJ, 0, te);
    }
    return best;
  }
};

// Expands a row by a pattern of residue columns (true) and gaps (false).
void InsertGaps(std::vector<int8_t>& row, const std::vector<uint8_t>& pattern) {
  std::vector<int8_t> expanded;
  expanded.reserve(pattern.size() + 1);
  expanded.push_back(kGap);
  size_t from = 1;
  for (uint8_t residue : pattern) {
    if (residue != 0 && from < row.size()) expanded.push_back(row[from++]);
    else expanded.push_back(kGap);
  }
  row.swap(expanded);
}

}  // namespace

int32_t MultiAlignProfileDiff(const ProfileCost& cost, const Parameters& parameters, Script& script, Observer* observer) {
  Programme programme{cost, parameters.gapOpen, parameters.gapExtend, ScriptWriter{script}, observer, {}, {}, {}, {}, {}};
  const size_t n = size_t(cost.SecondLength()) + 1;
  programme.costs.assign(n, 0);
  programme.CC.assign(n, 0);
  programme.DD.assign(n, 0);
  programme.RR.assign(n, 0);
  programme.SS.assign(n, 0);
  return programme.Diff(0, 0, cost.FirstLength(), cost.SecondLength(), parameters.gapOpen, parameters.gapOpen);
}

int32_t MultiAlignAlignGroups(Work& work, const std::vector<int16_t>& flags, Script* scriptOut) {
  const ProfileCost cost(work, flags);
  Script script;
  const int32_t total = MultiAlignProfileDiff(cost, work.parameters, script, work.observer);
  // The gap patterns of both groups, then every member expanded by its group's pattern.
  std::vector<uint8_t> first, second;
  int32_t used1 = 0, used2 = 0;
  for (int32_t op : script) {
    if (op == 0) {
      first.push_back(1);
      second.push_back(1);
      ++used1;
      ++used2;
    } else if (op < 0) {
      first.insert(first.end(), size_t(-op), 1);
      second.insert(second.end(), size_t(-op), 0);
      used1 -= op;
    } else {
      first.insert(first.end(), size_t(op), 0);
      second.insert(second.end(), size_t(op), 1);
      used2 += op;
    }
  }
  if (used1 != cost.FirstLength() || used2 != cost.SecondLength()) LogicError();
  for (int32_t s = 1; s <= work.count; ++s) {
    if (flags[size_t(s)] == 1) InsertGaps(work.rows[size_t(s)], first);
    else if (flags[size_t(s)] == 2) InsertGaps(work.rows[size_t(s)], second);
  }
  if (scriptOut != nullptr) *scriptOut = std::move(script);
  return total;
}

void MultiAlignProgressive(Work& work, CStream_AC* table) {
  work.Progress(40);
  if (work.treeStream == nullptr) LogicError();
  MultiAlignBuildScoreMatrix(work, table);
  const std::vector<TreeRecord> records = ReadTreeRecords(*work.treeStream, work.count);
  const int32_t K = int32_t(records.size());
  for (int32_t s = 0; s < K; ++s) {
    MultiAlignAlignGroups(work, records[size_t(s)].flags);
    work.Progress(40 + 50 * (s + 1) / K);
  }
  work.Progress(90);
}

void MultiAlignRun(Work& work, CStream_AC* table) {
  work.Progress(17);
  MultiAlignPairwiseDistances(work);
  work.Yield();
  MultiAlignBuildGuideTree(work);
  MultiAlignProgressive(work, table);
}

}  // namespace multialign
