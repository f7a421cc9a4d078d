/*
 * Searches a sequence for chains of patterns whose gaps lie within given limits. One scan finds
 * the hits of all patterns at once, and FileHit puts them into one temporary file per strand.
 * After the scan a SegmentChainer walks each file, joins hits into chains and hands complete ones
 * to a sink. TFindDnaSequenceArgs holds the settings and drives a run: CreateResults makes the
 * table, Compute searches and fills it, and CleanUp lets go of it. Segments count from 1 and
 * positions from 0.
 */
#include "analyses/dna/SegmentSearch.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "analyses/dna/Repeats.h"
#include "analyses/dna/SegmentPanel.h"
#include "analyses/dna/SegmentResults.h"
#include "analysis/Analysis.h"
#include "app/Copyable.h"
#include "app/TempFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/View.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/PatternSetScan.h"
#include "sequence/SearchPattern.h"
#include "sequence/SequenceStream.h"

namespace {

constexpr ResID kMessageAlert = 1002;
// The next three values are written to keep the stored form of the list; reading skips them.
constexpr int16_t kSegmentElementSize = 528;
constexpr int16_t kSegmentElementShift = 10;
constexpr int32_t kSegmentGrowth = 8;
constexpr int32_t kLongestFileName = 31;
constexpr IDType kPatternField = 'Sexp';
constexpr IDType kMismatchField = 'miss';
constexpr IDType kMinimumField = 'minG';
constexpr OSType kTempFileType = 'TEMP';
constexpr OSType kCreator = 'Quil';
// The number of records a chainer reads between two chances for the user to stop the run.
constexpr int32_t kYieldSteps = 1000;
// Hit records are written and read back in pieces of about this many bytes.
constexpr int32_t kHitBufferBytes = 1 << 18;

}  // namespace

// Changes the text in place and keeps upper and lower case; other letters stay as they are.
void ConvertTextToRNA(Str255& text) {
  for (char& c : text) {
    if (c == 'T') c = 'U';
    if (c == 't') c = 'u';
  }
}

// ---- TSegmentList --------------------------------------------------------------------------------

SearchSegment& TSegmentList::At(int32_t index) {
  Require(index >= 1 && index <= GetCount());
  return fSegments[size_t(index - 1)];
}

// The cast shares the range check with the other overload, which itself changes nothing.
const SearchSegment& TSegmentList::At(int32_t index) const { return const_cast<TSegmentList*>(this)->At(index); }

// Index count + 1 is allowed and appends; any other index puts the segment in front of the one
// there now.
void TSegmentList::InsertBefore(int32_t index, const SearchSegment& segment) {
  Require(index >= 1 && index <= GetCount() + 1);
  fSegments.insert(fSegments.begin() + (index - 1), segment);
}

void TSegmentList::Delete(int32_t index) {
  Require(index >= 1 && index <= GetCount());
  fSegments.erase(fSegments.begin() + (index - 1));
}

void TSegmentList::ReadFrom(CStream_AC& stream) {
  // The dynamic array's element size, shift and growth describe the old memory layout; the
  // segments read the same whatever they say.
  stream.ReadShort();
  stream.ReadShort();
  stream.ReadLong();
  // ReadSegments appends to what is there, so the old segments have to go first.
  fSegments.clear();
  ReadSegments(stream);
}

void TSegmentList::WriteTo(CStream_AC& stream) const {
  stream.WriteShort(kSegmentElementSize);
  stream.WriteShort(kSegmentElementShift);
  stream.WriteLong(kSegmentGrowth);
  WriteSegments(stream);
}

// Adds to the present segments, and the limit covers both: with 15 present, 5 more are accepted
// and 6 refused.
void TSegmentList::ReadSegments(CStream_AC& stream) {
  const int16_t count = stream.ReadShort();
  // A search chains at most 20 segments: a longer list (or a negative count) cannot be searched
  // and is refused before anything is read.
  if (count < 0 || GetCount() + count > kMaxSearchSegments) ThrowCException(paramErr);
  for (int16_t k = 0; k < count; ++k) {
    // The fields must be read in exactly the order in which WriteSegments puts them.
    SearchSegment segment;
    segment.pattern = stream.ReadPString();
    segment.mismatches = stream.ReadShort();
    segment.minimum = stream.ReadLong();
    segment.maximum = stream.ReadLong();
    segment.noMaximum = stream.ReadBoolean();
    fSegments.push_back(std::move(segment));
  }
}

void TSegmentList::WriteSegments(CStream_AC& stream) const {
  stream.WriteShort(int16_t(fSegments.size()));
  for (const SearchSegment& segment : fSegments) {
    stream.WritePString(segment.pattern);
    stream.WriteShort(segment.mismatches);
    stream.WriteLong(segment.minimum);
    stream.WriteLong(segment.maximum);
    stream.WriteBoolean(segment.noMaximum);
  }
}

// Stops at the first problem and returns the message item, the number of the segment and the field
// to go to. A default result, with item 0, means that the list can be searched; an empty list
// passes.
SegmentCheck CheckSegments(const TSegmentList& list, int32_t kind) {
  // Names the first segment beyond the limit, not the last one in the list.
  if (list.GetCount() > kMaxSearchSegments) return {kTooManySegmentsItem, kMaxSearchSegments + 1, 0};
  for (int32_t k = 1; k <= list.GetCount(); ++k) {
    const SearchSegment& segment = list.At(k);
    // Tested first, so that the checks below work on a pattern with at least one letter.
    if (segment.pattern.empty()) return {kEmptyPatternItem, k, kPatternField};
    if (CountMismatchPositions(int16_t(kind), segment.pattern) == 0 && segment.mismatches > 0)
      return {kUnusedMismatchesItem, k, kMismatchField};
    if (PatternMatchesAnything(int16_t(kind), segment.pattern, segment.mismatches))
      return {kMatchesAnywhereItem, k, kPatternField};
    // Equal bounds pass and ask for one exact gap. The maximum is ignored when the segment has
    // none.
    if (!segment.noMaximum && segment.maximum < segment.minimum) return {kSeparationOrderItem, k, kMinimumField};
  }
  return {};
}

// ---- Hit files -----------------------------------------------------------------------------------

// Fixed-size records of segment hits in a private temporary file: int16 segment (from 1), int16
// mismatches, int32 position, then the matched text (length byte and letters), in memory order.
class FindHitBuffer {
 public:
  // A record is 8 bytes of numbers, a length byte and room for the longest pattern. A longest
  // pattern of 20 gives 29 bytes, and a piece then holds 262144 / 29 = 9039 records.
  explicit FindHitBuffer(int32_t longestPattern)
      : fRecordSize(longestPattern + 9),
        fFile(std::make_unique<TTempFile>(TTempFile::InPrivateFolder{}, kTempFileType, kCreator)) {
    fPiece = std::max<int32_t>(1, kHitBufferBytes / fRecordSize);
    fBytes.reserve(size_t(fPiece) * size_t(fRecordSize));
  }

  // Records all take the full size, with zeros after a short text, so that At can find one by
  // multiplying its index.
  void Append(int16_t segment, int16_t mismatches, int32_t position, const Str255& text) {
    const size_t at = fBytes.size();
    fBytes.resize(at + size_t(fRecordSize));
    uint8_t* record = fBytes.data() + at;
    std::memcpy(record, &segment, 2);
    std::memcpy(record + 2, &mismatches, 2);
    std::memcpy(record + 4, &position, 4);
    // Cuts a longer text to the room in the record, so that it cannot run into the next one.
    const size_t length = std::min<size_t>(text.size(), size_t(fRecordSize - 9));
    record[8] = uint8_t(length);
    std::memcpy(record + 9, text.data(), length);
    ++fCount;
    if (fBytes.size() >= size_t(fPiece) * size_t(fRecordSize)) Flush();
  }

  // Writing ends; the records are read from now on.
  void FinishWriting() {
    // The last, partly filled piece must reach the file now, because fBytes serves as the read
    // cache from here on. The empty cache range makes the first At load from the file.
    Flush();
    fCacheFirst = 0;
    fCacheCount = 0;
  }

  int32_t GetCount() const { return fCount; }

  struct Record {
    int16_t segment;
    int16_t mismatches;
    int32_t position;
    const uint8_t* text;  // length byte, then the letters
  };
  // Valid after FinishWriting only; before that fBytes holds records still being written.
  Record At(int32_t index) {
    if (index < fCacheFirst || index >= fCacheFirst + fCacheCount) Load(index);
    const uint8_t* record = fBytes.data() + size_t(index - fCacheFirst) * size_t(fRecordSize);
    Record result;
    std::memcpy(&result.segment, record, 2);
    std::memcpy(&result.mismatches, record + 2, 2);
    std::memcpy(&result.position, record + 4, 4);
    // Points into the cache, so the text is good until a later At loads another piece. A caller
    // has to copy it before reading on.
    result.text = record + 8;
    return result;
  }

 private:
  void Flush() {
    if (fBytes.empty()) return;
    int64_t count = int64_t(fBytes.size());
    FailOSErr(fFile->WriteDataAt(fWritten, fBytes.data(), count));
    fWritten += count;
    fBytes.clear();
  }

  // The piece starts at the wanted record, because chaining reads forward from there. Going back
  // to an earlier record loads again when it lies before the cached piece.
  void Load(int32_t index) {
    Require(index >= 0 && index < fCount);
    fCacheFirst = index;
    fCacheCount = std::min(fPiece, fCount - index);
    fBytes.resize(size_t(fCacheCount) * size_t(fRecordSize));
    int64_t count = int64_t(fBytes.size());
    FailOSErr(fFile->ReadDataAt(int64_t(index) * fRecordSize, fBytes.data(), count));
    // A read that ends early would leave part of the records without data, so it counts as an
    // error.
    if (count != int64_t(fBytes.size())) ThrowCException(eofErr);
  }

  int32_t fRecordSize;
  std::unique_ptr<TTempFile> fFile;
  int32_t fPiece = 1;
  int32_t fCount = 0;
  int64_t fWritten = 0;
  std::vector<uint8_t> fBytes;  // records being written, then the records read last
  int32_t fCacheFirst = 0;
  int32_t fCacheCount = 0;
};

namespace {

// What the scan's callbacks need, handed through their untyped user pointer. The buffer of a
// strand that is not searched stays null.
struct ScanState {
  const std::vector<SearchPattern>* patterns = nullptr;
  int32_t kind = 0;
  bool rna = false;
  FindHitBuffer* forward = nullptr;
  FindHitBuffer* reverse = nullptr;
  std::vector<int64_t> forwardHits;  // per segment
  std::vector<int64_t> reverseHits;
  TAnalysis* run = nullptr;
  int64_t length = 0;
};

// Hits come in order of position, then of segment: each buffer gets its records in that order.
void FileHit(void* userData, const PatternScanHit& hit) {
  auto& state = *static_cast<ScanState*>(userData);
  const size_t i = size_t(hit.pattern);
  Str255 matched = *hit.matched;
  // The matched text is shown in the table, so an RNA input gets its U back; peptides are left
  // alone.
  if (state.kind == 0 && state.rna) ConvertTextToRNA(matched);
  if (!hit.reverse) {
    // The scan counts patterns from 0, the records count segments from 1.
    state.forward->Append(int16_t(i + 1), hit.mismatches, hit.position, matched);
    ++state.forwardHits[i];
    return;
  }
  // Filed under its last residue on the given strand: its first on the reverse strand.
  const int32_t length = GetSearchPatternLength((*state.patterns)[i]);
  // A reverse hit scanned at 10 with a pattern of 6 is filed at 10 + 6 - 1 = 15. Chain takes the
  // length off again where it needs the scan position.
  state.reverse->Append(int16_t(i + 1), hit.mismatches, hit.position + length - 1, matched);
  ++state.reverseHits[i];
}

// The scan takes the first 80 % of the run's progress.
void ReportScan(void* userData, int32_t scanned) {
  auto& state = *static_cast<ScanState*>(userData);
  if (state.run == nullptr) return;
  // Multiplies in 64 bits, as 80 times a long sequence would overflow 32. Halfway through, 500 of
  // 1000, this reports 40; a length of 0 divides by 1.
  state.run->ReportProgress(int16_t(int64_t(scanned) * 80 / std::max<int64_t>(state.length, 1)), true);
  state.run->YieldAndCheckCancel();
}

// The chaining of the hits of one strand (see the header). Records are read in the order they
// were written, which is the order of their scan positions. A level ends at the first record
// whose scan position lies beyond its bound: on the reverse strand a record is filed under its
// last residue, so segments of different lengths do not come in the order of their filed
// positions, and a record filed beyond the bound may be followed by one inside it.
class SegmentChainer {
 public:
  // The work allowance grows with the number of hits, and a fixed floor leaves small searches
  // room.
  SegmentChainer(FindHitBuffer& hits, const std::vector<SearchSegment>& segments, bool forward, bool circular,
                 int32_t length, TAnalysis* run, void* userData, SegmentRowSink sink)
      : fHits(hits), fSegments(segments), fForward(forward), fCircular(circular), fLength(length), fRun(run),
        fUserData(userData), fSink(sink), fWorkLeft(kChainWorkFloor + kChainWorkPerHit * hits.GetCount()) {
    const size_t n = segments.size();
    // One element more than there are segments, so that segment numbers index these arrays
    // directly. The entries, which go to the sink, count from 0.
    fLengths.resize(n + 1);
    for (size_t i = 0; i < n; ++i) fLengths[i + 1] = int32_t(segments[i].pattern.size());
    fPositions.resize(n + 1);
    fMismatches.resize(n + 1);
    fEntries.resize(n);
  }

  // On the reverse strand the last segment lies furthest left on the input, so chaining starts
  // with it and goes down to segment 1. Either way the chain is built from left to right.
  void Run() {
    const int32_t n = int32_t(fSegments.size());
    Chain(fForward ? 1 : n, 0, int64_t(fLength) - 1);
  }

 private:
  // Looks for hits of segment a filed from lo to hi, starting at the current record. For each one
  // it works out the range of the next segment and calls itself, so the depth is at most the
  // number of segments. A hit of the final segment completes a chain, and the loop goes on to find
  // alternatives.
  void Chain(int32_t a, int64_t lo, int64_t hi) {
    const int32_t n = int32_t(fSegments.size());
    const int32_t count = fHits.GetCount();
    if (count == 0) return;
    for (;;) {
      if (fCursor >= count) {
        // A linear input ends here; a circular one goes round once more (positions then count
        // one length more), after which every position within a bound has been seen.
        if (!fCircular || fWraps >= 1) return;
        ++fWraps;
        fCursor = 0;
      }
      // Chains with wide gaps read many records for each hit: the run stays live and can be
      // stopped while they are read.
      if (fRun != nullptr && --fUntilYield <= 0) {
        fRun->YieldAndCheckCancel();
        fUntilYield = kYieldSteps;
      }
      Spend(1);
      const FindHitBuffer::Record record = fHits.At(fCursor++);
      // In the second round of a circle of 1000, position 5 counts as 1005 and so compares
      // correctly with bounds beyond the end.
      const int64_t d = int64_t(record.position) + (fWraps >= 1 ? fLength : 0);
      const int32_t segment = record.segment;
      // Turns the filed position back into the scan position: 15 with a length of 6 gives 10. The
      // range test on the segment number guards the index into fLengths.
      const int64_t scanned = fForward || segment < 1 || segment > n ? d : d - fLengths[size_t(segment)] + 1;
      if (scanned > hi) return;
      // Such a record is passed over rather than ending the level, since later ones may still fit.
      if (d < lo || d > hi || segment != a) continue;
      // Kept without the extra length of a second round; Emit makes up for that when it computes
      // gaps.
      fPositions[size_t(a)] = record.position;
      fMismatches[size_t(a)] = record.mismatches;
      // Copied at once, because deeper levels may load another piece over these bytes.
      fEntries[size_t(a - 1)].text.assign(reinterpret_cast<const char*>(record.text + 1), record.text[0]);
      if (a == (fForward ? n : 1)) {
        Emit();
        continue;
      }
      const int32_t next = fForward ? a + 1 : a - 1;
      // Gap limits belong to the segment in front of the gap in reading order. Going forward that
      // is segment a itself, going backward it is the next one, a - 1. The limits of the last
      // segment are therefore not used.
      const SearchSegment& gap = fSegments[size_t(fForward ? a - 1 : next - 1)];
      // Forward positions are starts, so the length of a is added: a hit at 10 with 6 letters and
      // a gap of 2 to 5 lets the next start from 18 to 21. Reverse positions are right ends, so
      // the length of the next segment counts: after an end at 15, a neighbour of 4 letters
      // without a gap is filed at 19.
      const int32_t gapLength = fLengths[size_t(fForward ? a : next)];
      const int64_t nextLo = d + gapLength + gap.minimum;
      // Summed in 64 bits and capped, so that a huge maximum cannot overflow.
      int64_t nextHi = gap.noMaximum ? std::numeric_limits<int32_t>::max()
                                     : std::min<int64_t>(d + gapLength + int64_t(gap.maximum),
                                                         std::numeric_limits<int32_t>::max());
      // The first hit of the chain limits how far it may go round a circle: from 900 on a circle
      // of 1000 the bound is 1899, one short of meeting itself. A linear input ends at its last
      // residue.
      const int64_t anchor = fPositions[size_t(fForward ? 1 : n)];
      const int64_t endBound = fCircular ? anchor + fLength - 1 : int64_t(fLength) - 1;
      nextHi = std::min(nextHi, endBound);
      if (nextHi < nextLo) continue;
      // The inner levels move the shared cursor and may start the second round. Both values are
      // put back, so that this level continues with the record after its own hit; restoring one
      // alone would mix positions of different rounds.
      const int32_t savedCursor = fCursor;
      const int32_t savedWraps = fWraps;
      Chain(next, nextLo, nextHi);
      fCursor = savedCursor;
      fWraps = savedWraps;
    }
  }

  // Chains can be as many as the hits to the power of the segments: the search stops, with a
  // message, before it does more than its bound.
  void Spend(int64_t work) {
    // Reading a record costs 1 and completing a chain costs its number of segments. The allowance
    // is not refilled on the way.
    fWorkLeft -= work;
    // The message is packed into one number, with the string list in the upper 16 bits and the
    // item in the lower.
    if (fWorkLeft < 0) ThrowCException(kTooManyChainsError, (int32_t(kSegmentMessages) << 16) | kTooManyChainsItem);
  }

  // Turns the filed positions into a row: for both strands an entry's position becomes the lowest
  // index of its segment, and its separation the gap to the segment before it.
  void Emit() {
    const int32_t n = int32_t(fSegments.size());
    Spend(n);
    int32_t mismatches = 0;
    for (int32_t i = 1; i <= n; ++i) mismatches += fMismatches[size_t(i)];
    SegmentRow row;
    row.forward = fForward;
    row.mismatches = mismatches;
    if (fForward) {
      for (int32_t i = 1; i <= n; ++i) {
        FindSegmentEntry& entry = fEntries[size_t(i - 1)];
        entry.position = fPositions[size_t(i)];
        entry.separation = 0;
        if (i > 1) {
          // One past the previous segment: 10 with 6 letters gives 16, so a segment at 18 has a
          // gap of 2.
          const int32_t before = fPositions[size_t(i - 1)] + int32_t(fEntries[size_t(i - 2)].text.size());
          entry.separation = entry.position - before;
          // The chain crossed the end of the circle. With a length of 1000, a previous segment at
          // 996 with 6 letters and this one at 5, 5 - 1002 = -997 becomes 3.
          if (entry.separation < 0) entry.separation += fLength;
        }
      }
      row.first = fPositions[1];
      row.last = fPositions[size_t(n)] + int32_t(fEntries[size_t(n - 1)].text.size()) - 1;
    } else {
      for (int32_t i = n; i >= 1; --i) {
        FindSegmentEntry& entry = fEntries[size_t(i - 1)];
        // Back from the right end to the lowest index: 15 with a length of 6 gives 10.
        entry.position = fPositions[size_t(i)] - fLengths[size_t(i)] + 1;
        entry.separation = 0;
        if (i > 1) {
          // Segment i - 1 lies to the right on this strand. Filed at 19 with 4 letters it covers
          // 16 to 19; with segment i ending at 13 the gap is 19 - 4 - 13 = 2, the residues 14 and
          // 15.
          entry.separation = fPositions[size_t(i - 1)] - fLengths[size_t(i - 1)] - fPositions[size_t(i)];
          if (entry.separation < 0) entry.separation += fLength;
        }
      }
      // The reverse strand is read downward, so first is the highest index of the chain and last
      // the lowest.
      row.first = fPositions[1];
      row.last = fEntries[size_t(n - 1)].position;
    }
    // The row points to the chainer's own entries, which the next chain overwrites. A sink must
    // copy what it wants to keep, as AddMatch does.
    row.entries = &fEntries;
    fSink(fUserData, row);
  }

  // Both references must outlive the chainer, which SearchSegments creates and uses up within one
  // statement.
  FindHitBuffer& fHits;
  const std::vector<SearchSegment>& fSegments;
  bool fForward;
  bool fCircular;
  int32_t fLength;
  TAnalysis* fRun;
  void* fUserData;
  SegmentRowSink fSink;
  int32_t fUntilYield = kYieldSteps;
  int64_t fWorkLeft;
  std::vector<int32_t> fLengths;
  // Positions as filed, by segment number: starts on the forward strand, right ends on the reverse
  // one.
  std::vector<int32_t> fPositions;
  std::vector<int32_t> fMismatches;
  std::vector<FindSegmentEntry> fEntries;
  // The cursor and the round are shared by all levels of Chain, which is why the levels save and
  // restore them.
  int32_t fCursor = 0;
  int32_t fWraps = 0;
};

}  // namespace

// Takes the segments by value, because it fills in their reverse complement and palindrome fields.
// An empty list returns without calling the sink; too many segments throw with a message for the
// user.
void SearchSegments(TAbstractSequenceStream& input, std::vector<SearchSegment> segments, int32_t kind,
                    int32_t strands, TAnalysis* run, void* userData, SegmentRowSink sink) {
  Require(sink != nullptr);
  const int32_t n = int32_t(segments.size());
  if (n < 1) return;
  if (n > kMaxSearchSegments) ThrowCException(paramErr, (int32_t(kSegmentMessages) << 16) | kTooManySegmentsItem);
  const int32_t length = input.GetLength();
  std::vector<SearchPattern> patterns;
  for (SearchSegment& segment : segments) {
    SearchPattern pattern;
    ClearSearchPattern(pattern);
    pattern.pattern = segment.pattern.substr(0, kMaxPString);
    pattern.mismatchBudget = segment.mismatches;
    // A reverse complement exists for nucleotides only; kind 0 is the nucleotide search.
    if (kind == 0) PrepareReverseComplementPattern(pattern, 0);
    segment.reverseComplement = pattern.reverseComplement;
    segment.palindrome = pattern.palindromic != 0;
    patterns.push_back(std::move(pattern));
  }
  // Peptides are searched as given whatever strands says. For nucleotides 2 means reverse, 3 both,
  // and other values the given strand.
  const PatternStrands searched = kind != 0      ? PatternStrands::kGiven
                                  : strands == 2 ? PatternStrands::kReverse
                                  : strands == 3 ? PatternStrands::kBoth
                                                 : PatternStrands::kGiven;
  const CPatternSetScan scan(patterns, kind == 0 ? PatternAlphabet::kNucleotide : PatternAlphabet::kPeptide, searched);
  std::unique_ptr<FindHitBuffer> forward;
  std::unique_ptr<FindHitBuffer> reverse;
  // Both buffers take the longest pattern as their record size, so that any hit fits.
  if (searched != PatternStrands::kReverse) forward = std::make_unique<FindHitBuffer>(scan.GetLongest());
  if (searched != PatternStrands::kGiven) reverse = std::make_unique<FindHitBuffer>(scan.GetLongest());
  ScanState state;
  state.patterns = &patterns;
  state.kind = kind;
  state.rna = input.IsRNA();
  state.run = run;
  state.length = length;
  state.forward = forward.get();
  state.reverse = reverse.get();
  state.forwardHits.assign(size_t(n), 0);
  state.reverseHits.assign(size_t(n), 0);
  const bool circular = input.IsWholeCircle();
  // The scan must be complete before chaining starts, since a buffer is either written or read,
  // and chains go back over its records.
  scan.Scan(input, circular, &state, &FileHit, &ReportScan);
  // A strand on which a segment was not found has no chain: its partial chains are not tried.
  auto everySegmentFound = [](const std::vector<int64_t>& hits) {
    return std::all_of(hits.begin(), hits.end(), [](int64_t count) { return count > 0; });
  };
  if (forward != nullptr && everySegmentFound(state.forwardHits)) {
    // Must come before the chainer, whose first read expects all records in the file.
    forward->FinishWriting();
    SegmentChainer(*forward, segments, true, circular, length, run, userData, sink).Run();
  }
  if (run != nullptr) run->ReportProgress(90, true);
  // The reverse strand follows the forward one, so its chains are the later rows of the table.
  if (reverse != nullptr && everySegmentFound(state.reverseHits)) {
    reverse->FinishWriting();
    SegmentChainer(*reverse, segments, false, circular, length, run, userData, sink).Run();
  }
}

// ---- TFindDnaSequenceArgs ------------------------------------------------------------------------

TFindDnaSequenceArgs::TFindDnaSequenceArgs() : fSegments(std::make_unique<TSegmentList>()) {}

// Gives the copy a segment list of its own, so that editing one set of arguments leaves the other
// alone. A missing list becomes an empty one.
TFindDnaSequenceArgs::TFindDnaSequenceArgs(const TFindDnaSequenceArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler),
      fKind(other.fKind),
      fSegments(std::make_unique<TSegmentList>(other.fSegments != nullptr ? *other.fSegments : TSegmentList())),
      fStrands(other.fStrands),
      fFileName(other.fFileName),
      fUserFile(other.fUserFile) {}

TFindDnaSequenceArgs::~TFindDnaSequenceArgs() = default;

// Strand value 1 is the given strand, the only one a peptide has.
TFindPeptideSequenceArgs::TFindPeptideSequenceArgs() {
  fKind = 1;
  fStrands = 1;
}

// Does nothing more than the base class while the panel is not there.
void TFindDnaSequenceArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  auto* panel = dynamic_cast<TFindArgsView*>(PanelSubView('args'));
  if (panel == nullptr) return;
  panel->SetKind(fKind);
  panel->SetContents(*fSegments, fStrands, fFileName, fUserFile);
}

void TFindDnaSequenceArgs::UpdateFromView() {
  // Without a panel the stored settings stay as they are.
  if (auto* panel = dynamic_cast<TFindArgsView*>(PanelSubView('args')))
    panel->ReadBack(*fSegments, fStrands, fFileName, fUserFile);
  TAnalysisArgs::UpdateFromView();
}

bool TFindDnaSequenceArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  auto* panel = dynamic_cast<TFindArgsView*>(PanelSubView('args'));
  // An open panel is asked itself; without one the stored list is checked.
  const SegmentCheck check = panel != nullptr ? panel->Check() : CheckSegments(*fSegments, fKind);
  if (check.item == 0) return true;
  // ParamText must come before Alert, which shows the text set last.
  ParamText(GetIndString(kSegmentMessages, check.item));
  Alert(kMessageAlert);
  // Remembered for ReportInvalid, which moves the user to the field at fault.
  fInvalidField = check.field;
  return false;
}

void TFindDnaSequenceArgs::ReportInvalid() {
  if (fInvalidField != 0)
    if (TView* field = PanelSubView(fInvalidField)) field->BecomeTarget();
  // Cleared after use, so that a later call does not jump to an old field.
  fInvalidField = 0;
}

// The kind is not stored: it follows from the class, whose constructor sets it. The order of the
// fields must match ReadFrom.
void TFindDnaSequenceArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteShort(int16_t(fStrands));
  stream.WriteBoolean(fUserFile);
  stream.WritePString(fFileName.substr(0, kLongestFileName));
  stream.WriteObject(fSegments.get());
}

void TFindDnaSequenceArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fStrands = stream.ReadShort();
  fUserFile = stream.ReadBoolean();
  fFileName = stream.ReadPString(kLongestFileName + 1);
  std::unique_ptr<TSegmentList> list = ReadObjectAs<TSegmentList>(stream);
  // Keeps fSegments from being null, as CreateResults and Compute use it without a test.
  fSegments = list != nullptr ? std::move(list) : std::make_unique<TSegmentList>();
}

void TFindDnaSequenceArgs::CreateResults() {
  // If anything below throws, Compute finds null here and not the table of an earlier run.
  fResults = nullptr;
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr && GetRunResults() != nullptr);
  const int32_t n = fSegments->GetCount();
  // The table and the chain hold 20 segments: a longer list (only a damaged document can hold
  // one) is refused with the panel's message before the run makes anything.
  if (n > kMaxSearchSegments) ThrowCException(paramErr, (int32_t(kSegmentMessages) << 16) | kTooManySegmentsItem);
  std::vector<FindSegmentEntry> entries(static_cast<size_t>(n));
  // The patterns become record 0 of the table and thereby its column titles. An empty list is
  // refused by the table's constructor, which requires at least one segment.
  for (int32_t i = 1; i <= n; ++i) entries[size_t(i - 1)].text = fSegments->At(i).pattern;
  ResidueNumbering numbering;
  int32_t length = 0;
  DescribeFirstInput(numbering, length);
  auto results = std::make_unique<TCompundFindResults>(GetOutputDocument(), kFindResultsViewKind, run->GetTitle(),
                                                       length, numbering, fKind == 0, n, entries.data());
  // The unique_ptr lets go only after Append has returned, so a failure there still frees the
  // table. From then on fResults merely refers to it.
  GetRunResults()->Append(results.get());
  fResults = results.release();
}

// Needs the table from CreateResults and returns quietly if there is no first input.
void TFindDnaSequenceArgs::Compute() {
  Require(fResults != nullptr);
  TSequenceStream* input = GetInputStream(1);
  if (input == nullptr) return;
  // The sink captures nothing and gets the table through the user pointer. Rows are added while
  // the search runs, so a run that is stopped has already added those found so far.
  SearchSegments(*input, fSegments->Segments(), fKind, fStrands, GetRunAnalysis(), fResults,
                 [](void* results, const SegmentRow& row) {
                   static_cast<TCompundFindResults*>(results)->AddMatch(row.entries->data(), row.first, row.last,
                                                                        row.forward, row.mismatches);
                 });
}

Str255 TFindDnaSequenceArgs::DescribeNothingFound(const TAnalysisResults&) {
  return GetIndString(kNothingFoundSearchTexts, kNoSegmentChainItem);
}

void TFindDnaSequenceArgs::CleanUp() {
  // Drops the pointer without deleting; the table was handed to the run's results.
  fResults = nullptr;
  TAnalysisArgs::CleanUp();
}

// Also registers the result, panel and repeat classes, so a single call covers them all.
// TFindDnaArgs and TFindPepArgs are registered by name without an ID.
void RegisterSegmentSearchClasses() {
  RegisterClass<TFindDnaSequenceArgs>("TFindDnaSequenceArgs", kFindDnaSequenceArgsClassID);
  RegisterClass<TFindPeptideSequenceArgs>("TFindPeptideSequenceArgs", kFindPeptideSequenceArgsClassID);
  RegisterClass<TSegmentList>("TSegmentList", kSegmentListClassID);
  RegisterClass<TFindDnaArgs>("TFindDnaArgs");
  RegisterClass<TFindPepArgs>("TFindPepArgs");
  RegisterSegmentResultsClasses();
  RegisterSegmentPanelClasses();
  RegisterRepeatClasses();  // direct, inverted and peptide repeats share the results
}
