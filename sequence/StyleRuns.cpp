/*
 * Keeps a sequence's display styles as runs that name entries of a style table by index; a run
 * reaches up to the next run's start, the last one up to the length. The editing functions rely on
 * runs in increasing order with the first at 0, and the reader refuses stored runs that break
 * this. Formatting splits runs at the range's ends, restyles those between and merges equal
 * neighbours. Ranges are read through StyleRunIterator, which clips the runs to them. Realignment
 * takes the runs out of the sequence and later puts them back at their new gapped positions.
 */
#include "sequence/StyleRuns.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/Sequence.h"
#include "sequence/SequencePositions.h"
#include "sequence/SequenceTextView.h"

int32_t ApplyFaceRule(int32_t face) {
  return (face & (kFaceBold | kFaceOutline)) != 0 ? (face | kFaceCondense)
                                                  : (face & ~kFaceCondense);
}

// Appends to both tables without clearing them, so it is meant for empty ones; ResetStyleRuns
// clears first.
void InitStyleRuns(SequenceStyleRuns& runs, int32_t length, const ResidueStyle& style) {
  runs.length = length;
  runs.styles.push_back(style);
  runs.runs.push_back({int16_t(runs.styles.size() - 1), 0});
}

void ResetStyleRuns(SequenceStyleRuns& runs, int32_t length, const ResidueStyle& style) {
  runs.runs.clear();
  runs.styles.clear();
  InitStyleRuns(runs, length, style);
}

void FitStyleRuns(SequenceStyleRuns& runs, int32_t length, const ResidueStyle& style) {
  runs.length = length;
  if (runs.runs.empty()) {
    runs.runs.push_back({FindOrAddStyle(runs, style), 0});
  }
  // Runs that begin at or past the end cover nothing.
  while (runs.runs.size() > 1 && runs.runs.back().start >= length) runs.runs.pop_back();
}

int16_t FindOrAddStyle(SequenceStyleRuns& runs, const ResidueStyle& style) {
  auto it = std::find(runs.styles.begin(), runs.styles.end(), style);
  if (it != runs.styles.end()) return int16_t(it - runs.styles.begin());
  // Run indexes are int16: the last style that can be added gets index 32766.
  Require(runs.styles.size() < 32767);
  runs.styles.push_back(style);
  return int16_t(runs.styles.size() - 1);
}

void CopyStyleRunsRange(SequenceStyleRuns& destination, const SequenceStyleRuns& source,
                        int32_t start, int32_t end) {
  destination.length = end - start;
  // The destination's styles stay and are reused through FindOrAddStyle; only its runs are
  // replaced. Source and destination must be different objects, since this would empty the source
  // as well.
  destination.runs.clear();
  if (source.runs.empty() || start >= end) return;
  StyleRunIterator it(source, start, end);
  for (it.Reset(); it.HasMore(); it.Next()) {
    ResidueStyle style;
    int32_t runStart = 0, runLength = 0;
    it.Get(style, runStart, runLength);
    // Starts become relative to the copy: for the range 10 to 20, a run beginning at 5 is clipped
    // by the iterator to 10 and stored at 0.
    destination.runs.push_back({FindOrAddStyle(destination, style), runStart - start});
  }
}

int32_t RunIndexAt(const SequenceStyleRuns& runs, int32_t position) {
  Require(!runs.runs.empty() && !runs.styles.empty());
  // Finds the first run beginning after the position and steps back one. With runs at 0, 5 and 9,
  // position 5 gives index 1 and position 20 gives 2; positions past the end are not refused.
  auto it = std::upper_bound(runs.runs.begin(), runs.runs.end(), position,
                             [](int32_t p, const StyleRun& r) { return p < r.start; });
  if (it == runs.runs.begin()) return 0;
  return int32_t(it - runs.runs.begin()) - 1;
}

void ShiftStyleRuns(SequenceStyleRuns& runs, int32_t p, int32_t n) {
  if (n == 0 || runs.runs.empty()) return;
  auto& r = runs.runs;
  // On insertion only the runs after this one move, so residues inserted exactly where a run
  // begins take that run's style.
  int32_t c = RunIndexAt(runs, p);
  if (n < 0) {
    // The removed residues are those from a up to, not including, p. Run d is the first that
    // begins at a or later; when it lies after c, no run begins in the removed part and only the
    // later starts move.
    const int32_t a = p + n;
    int32_t d = int32_t(std::lower_bound(r.begin(), r.end(), a,
                                         [](const StyleRun& x, int32_t v) { return x.start < v; }) -
                        r.begin());
    if (d <= c) {
      // Run c holds the first residue after the gap and survives, pulled back to a; the runs from
      // d to before it are swallowed. With runs at 0, 5 and 8 and length 12, p = 9 and n = -4 give
      // a = 5, c = 2 and d = 1: the run at 5 goes, the one at 8 moves to 5, and the length becomes
      // 8.
      r.erase(r.begin() + d, r.begin() + c);
      c = d;
      if (r[size_t(c)].start > a) r[size_t(c)].start = a;
    }
  }
  for (size_t i = size_t(c) + 1; i < r.size(); ++i) r[i].start += n;
  runs.length += n;
  if (n < 0) {
    // A deletion reaching the end leaves no run beginning at or past the new end.
    while (r.size() > 1 && r.back().start >= runs.length) r.pop_back();
    r.front().start = 0;
  }
}

// Makes runs begin exactly at start and end, so that whole runs can be restyled without touching
// residues outside the range. The new run repeats the style index, so nothing looks different
// until one half changes. A boundary at or past the length needs no cut.
void SplitStyleRunsAt(SequenceStyleRuns& runs, int32_t start, int32_t end) {
  auto split = [&runs](int32_t at) {
    int32_t i = RunIndexAt(runs, at);
    if (runs.runs[size_t(i)].start == at) return;
    runs.runs.insert(runs.runs.begin() + i + 1, {runs.runs[size_t(i)].styleIndex, at});
  };
  if (start < runs.length) split(start);
  if (end < runs.length) split(end);
}

namespace {
int32_t ApplyFaceValue(int32_t oldFace, int32_t set, int32_t mask) {
  // Newly set bold replaces an existing outline and the reverse: the losing bit is taken out of
  // set and added to mask, which clears it. An old face 0x28 with set and mask 0x01 gets mask
  // 0x09, leaving 0x20, and ends as 0x21.
  if ((set & kFaceBold) != 0 && (oldFace & kFaceOutline) != 0) {
    set &= ~kFaceOutline;
    mask |= kFaceOutline;
  } else if ((set & kFaceOutline) != 0 && (oldFace & kFaceBold) != 0) {
    set &= ~kFaceBold;
    mask |= kFaceBold;
  }
  return ApplyFaceRule((set & mask) | (oldFace & ~mask));
}
}  // namespace

void ApplyStyleToRange(SequenceStyleRuns& runs, int32_t start, int32_t end, bool faceGiven,
                       int32_t faceSet, int32_t faceMask, bool colorGiven, const RGBColor& color) {
  Require(!runs.runs.empty() && !runs.styles.empty());
  if (start >= end) return;
  SplitStyleRunsAt(runs, start, end);
  for (auto& run : runs.runs) {
    if (run.start < start) continue;
    if (run.start >= end) break;
    // A copy, because FindOrAddStyle may grow the table and move its elements, and because other
    // runs may share the stored style.
    ResidueStyle style = runs.styles[size_t(run.styleIndex)];
    if (colorGiven) style.color = color;
    if (faceGiven) style.face = ApplyFaceValue(style.face, faceSet, faceMask);
    run.styleIndex = FindOrAddStyle(runs, style);
  }
  MergeStyleRuns(runs);
}

// Compares style indexes, not styles, which suffices as FindOrAddStyle gives equal styles one
// index. Kept runs are packed to the front: indexes 0, 1, 1, 0 become 0, 1, 0. Styles no longer
// used stay in the table, so other indexes remain valid.
void MergeStyleRuns(SequenceStyleRuns& runs) {
  auto& r = runs.runs;
  if (r.size() < 2) return;
  size_t out = 1;
  for (size_t i = 1; i < r.size(); ++i) {
    if (r[i].styleIndex != r[out - 1].styleIndex) r[out++] = r[i];
  }
  r.resize(out);
}

bool ApplyFormatToStyle(ResidueStyle& style, bool faceGiven, int32_t faceSet, int32_t faceMask,
                        bool colorGiven, const RGBColor& color) {
  if (faceGiven) {
    // The new face is built from the given bits alone; the old face only decides between bold and
    // outline. Unlike ApplyFaceValue, old bits outside the mask are not carried over.
    int32_t face = faceSet & faceMask;
    if ((face & kFaceBold) != 0 && (style.face & kFaceOutline) != 0) face &= ~kFaceOutline;
    if ((face & kFaceOutline) != 0 && (style.face & kFaceBold) != 0) face &= ~kFaceBold;
    style.face = ApplyFaceRule(face);
  }
  if (colorGiven) style.color = color;
  return faceGiven || colorGiven;
}

namespace {
void PutWord(std::string& out, uint32_t v) {
  // Highest byte first, whatever the machine's own order: 0x98A0F gives 00 09 8A 0F.
  for (int i = 3; i >= 0; --i) out.push_back(char(v >> (8 * i)));
}
}  // namespace

SelectionFormat GetStyleRunsFormat(const SequenceStyleRuns& runs, int32_t start, int32_t end) {
  SelectionFormat format;
  if (start >= end || runs.runs.empty()) return format;
  format.any = true;
  StyleRunIterator it(runs, start, end);
  bool first = true;
  ResidueStyle firstStyle, previous;
  bool colorCommon = true;
  // Starts with all bits, so a selection within one run, or one whose faces are all 0, keeps a
  // full mask. Each later run narrows it to the bits shared with its predecessor: faces 1 and 2
  // leave 0, and then only the first word is written.
  uint32_t common = 0xFFFFFFFFu;
  for (it.Reset(); it.HasMore(); it.Next()) {
    ResidueStyle style;
    int32_t s = 0, n = 0;
    it.Get(style, s, n);
    if (first) {
      firstStyle = style;
      first = false;
    } else {
      if (!(style.color == firstStyle.color)) colorCommon = false;
      if (style.face != 0 || previous.face != 0) common &= uint32_t(style.face & previous.face);
    }
    previous = style;
  }
  PutWord(format.faceAttribute, uint32_t(kResidueFaceBits));
  if (common != 0) {
    PutWord(format.faceAttribute, uint32_t(firstStyle.face));
    PutWord(format.faceAttribute, common);
  }
  format.colorCommon = colorCommon;
  format.color = firstStyle.color;
  return format;
}

// Takes 10 bytes, four of face and six of colour; ReadStyleRuns counts on this size when it checks
// and divides.
void WriteResidueStyle(CStream_AC& stream, const ResidueStyle& style) {
  stream.WriteLong(style.face);
  stream.WriteRGBColor(style.color);
}

ResidueStyle ReadResidueStyle(CStream_AC& stream) {
  ResidueStyle style;
  style.face = stream.ReadLong();
  style.color = stream.ReadRGBColor();
  return style;
}

void WriteStyleRuns(CStream_AC& stream, const SequenceStyleRuns& runs) {
  stream.WriteLong(runs.length);
  stream.WriteLong(int32_t(runs.runs.size()));
  for (const StyleRun& r : runs.runs) {
    stream.WriteShort(r.styleIndex);
    stream.WriteLong(r.start);
  }
  stream.WriteLong(int32_t(runs.styles.size()));
  for (const ResidueStyle& s : runs.styles) WriteResidueStyle(stream, s);
}

namespace {
// A count read from a stream, checked against the bytes left before it sizes anything.
int32_t ReadCount(CStream_AC& stream, int32_t count, int64_t elementSize) {
  // The product is taken in 64 bits, as a large count from a damaged file would overflow 32.
  if (count < 0 || int64_t(count) * elementSize > stream.GetRemaining())
    ThrowCException(badFileFormat);
  return count;
}
}  // namespace

void ReadStyleRuns(CStream_AC& stream, SequenceStyleRuns& runs, int32_t version) {
  // Everything is read into a local value, so the caller's runs stay as they were when a read or
  // check throws.
  SequenceStyleRuns read;
  if (version <= kLastStyleRunsByteCountVersion) {
    // The older form holds no length, so the caller must have set it in runs beforehand. It also
    // stores the styles before the runs, the reverse of the newer form.
    read.length = runs.length;
    int32_t styleBytes = stream.ReadLong();
    if (styleBytes < 0 || styleBytes > stream.GetRemaining()) ThrowCException(badFileFormat);
    int32_t styles = styleBytes / 10;
    for (int32_t i = 0; i < styles; ++i) read.styles.push_back(ReadResidueStyle(stream));
    // Bytes that make no whole style are passed over to reach the next field: 25 bytes are 2
    // styles and 5 skipped.
    stream.Skip(styleBytes - styles * 10);
    int32_t runBytes = stream.ReadLong();
    if (runBytes < 0 || runBytes > stream.GetRemaining()) ThrowCException(badFileFormat);
    int32_t count = runBytes > 5 ? runBytes / 6 : 0;
    for (int32_t i = 0; i < count; ++i) {
      StyleRun r;
      r.styleIndex = stream.ReadShort();
      r.start = stream.ReadLong();
      read.runs.push_back(r);
    }
    stream.Skip(runBytes - count * 6);
  } else {
    read.length = stream.ReadLong();
    int32_t count = ReadCount(stream, stream.ReadLong(), 6);
    read.runs.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
      StyleRun r;
      r.styleIndex = stream.ReadShort();
      r.start = stream.ReadLong();
      read.runs.push_back(r);
    }
    int32_t styles = ReadCount(stream, stream.ReadLong(), 10);
    for (int32_t i = 0; i < styles; ++i) read.styles.push_back(ReadResidueStyle(stream));
  }
  // Every run must name a stored style, in increasing order from 0.
  for (size_t i = 0; i < read.runs.size(); ++i) {
    const StyleRun& r = read.runs[i];
    if (r.styleIndex < 0 || size_t(r.styleIndex) >= read.styles.size() ||
        (i == 0 ? r.start != 0 : r.start <= read.runs[i - 1].start))
      ThrowCException(badFileFormat);
  }
  runs = std::move(read);
}

// ---- Iterator ------------------------------------------------------------------------------------

StyleRunIterator::StyleRunIterator(const SequenceStyleRuns& runs) : fRuns(runs) {
  SetRange(0, runs.length);
  Reset();
}

StyleRunIterator::StyleRunIterator(const SequenceStyleRuns& runs, int32_t start, int32_t end)
    : fRuns(runs) {
  SetRange(start, end);
  Reset();
}

// Sets the bounds only; Reset must follow before walking. An empty range, or one over no runs,
// gives -1 for both ends, so HasMore is false from the start.
void StyleRunIterator::SetRange(int32_t start, int32_t end) {
  fStart = start;
  fEnd = end;
  if (fRuns.runs.empty() || start >= end) {
    fFirst = fLast = -1;
    return;
  }
  fFirst = start == 0 ? 0 : RunIndexAt(fRuns, start);
  // The end is exclusive, hence end - 1. With runs at 0, 5 and 9, the range 6 to 9 has run 1 as
  // both first and last, and Get answers start 6 and length 3.
  fLast = end >= fRuns.length ? int32_t(fRuns.runs.size()) - 1 : RunIndexAt(fRuns, end - 1);
}

void StyleRunIterator::Reset() {
  // The first piece begins at the range's start, not at its run's start, which may lie earlier.
  fCurrentStart = fStart;
  fCurrent = fFirst;
}

void StyleRunIterator::Next() {
  if (fCurrent < 0) return;
  ++fCurrent;
  if (fCurrent > fLast) {
    fCurrent = -1;
    return;
  }
  Require(size_t(fCurrent) < fRuns.runs.size());
  fCurrentStart = fRuns.runs[size_t(fCurrent)].start;
  Require(fCurrentStart < fRuns.length);
}

void StyleRunIterator::Get(ResidueStyle& style, int32_t& start, int32_t& length) const {
  Require(fCurrent >= 0);
  const StyleRun& r = fRuns.runs[size_t(fCurrent)];
  style = fRuns.styles.at(size_t(r.styleIndex));
  start = fCurrentStart;
  // The last piece stops at the range's end, even where its run goes on.
  const int32_t next = fCurrent == fLast ? fEnd : fRuns.runs[size_t(fCurrent) + 1].start;
  length = next - fCurrentStart;
}

// ---- Realignment -------------------------------------------------------------------------------

void SaveStyleRunsUngapped(StyleRunsSaver& saver, TSequence* sequence) {
  Require(sequence != nullptr);
  saver.sequence = sequence;
  saver.runs = std::move(sequence->GetStyleRuns());
  // The sequence is left with no runs at all until RestoreStyleRunsGapped gives them back, so each
  // save needs its restore.
  sequence->GetStyleRuns() = SequenceStyleRuns();
  saver.count = int32_t(saver.runs.runs.size());
  saver.converted = false;
  if (const TSequencePositions* table = sequence->GetPositions()) {
    // An ungapped index stays with its residue while gaps come and go. Without a position table
    // the starts are kept unchanged and converted stays false.
    for (StyleRun& r : saver.runs.runs) r.start = GappedToUngapped(*table, r.start);
    saver.converted = true;
  }
}

void RestoreStyleRunsGapped(StyleRunsSaver& saver) {
  TSequence* sequence = saver.sequence;
  Require(sequence != nullptr);
  auto& r = saver.runs.runs;
  r.resize(size_t(saver.count));
  // Starts are mapped back only if they were converted when saved; otherwise they are raw
  // positions already.
  if (const TSequencePositions* table = sequence->GetPositions(); table && saver.converted) {
    const int32_t total = table->UngappedLength();
    int32_t nextStart = 0;
    bool haveNext = false;
    // Going from last to first, an erase shifts only runs already visited.
    for (int32_t i = saver.count - 1; i >= 0; --i) {
      int32_t g = UngappedToGapped(*table, std::min(r[size_t(i)].start, total));
      r[size_t(i)].start = g;
      if (haveNext && g == nextStart) {
        r.erase(r.begin() + i + 1);
        --saver.count;
      }
      nextStart = g;
      haveNext = true;
    }
  }
  // The first run has to cover position 0, even if the mapping moved its start.
  if (!r.empty()) r.front().start = 0;
  saver.runs.length = sequence->GetLength(0);
  r.resize(size_t(saver.count));
  MergeStyleRuns(saver.runs);
  sequence->GetStyleRuns() = std::move(saver.runs);
  saver.runs = SequenceStyleRuns();
  // Ends the pairing: a second restore without a new save stops at the Require above.
  saver.sequence = nullptr;
}

// ---- Runs and the styled text of a text-edit view ---------------------------------------------

ResidueStyle StyleFromTextStyle(int32_t face, const RGBColor& color) {
  ResidueStyle style;
  // The mask drops the view's condense bit, and ApplyFaceRule then derives it afresh: 0x31 becomes
  // 0x01 and then 0x21.
  style.face = ApplyFaceRule(face & kResidueFaceBits);
  style.color = color;
  return style;
}

void ApplyStyleRunsToText(const SequenceStyleRuns& runs, MSequenceTextView& text) {
  const int32_t length = text.TextLength();
  for (size_t i = 0; i < runs.runs.size(); ++i) {
    const StyleRun& run = runs.runs[i];
    if (run.styleIndex < 0 || size_t(run.styleIndex) >= runs.styles.size()) continue;
    int32_t end = i + 1 < runs.runs.size() ? runs.runs[i + 1].start : length;
    // The text may be shorter than the runs expect. Clamping start first also guarantees start <=
    // length, which the clamp of end needs; a run past the text becomes an empty range.
    int32_t start = std::clamp(run.start, 0, length);
    end = std::clamp(end, start, length);
    text.ApplyStyle(start, end, runs.styles[size_t(run.styleIndex)]);
  }
  if (text.TextLength() == 0) text.CopyInsertStyleToDefault();
}

// Leaves runs.length untouched, so the caller has to set it, for example with FitStyleRuns.
// Neighbours whose faces differ only in dropped bits end up with one style index and are not
// merged here.
void TakeStyleRunsFromText(SequenceStyleRuns& runs, const MSequenceTextView& text) {
  std::vector<std::pair<int32_t, ResidueStyle>> textRuns = text.GetStyleRuns();
  runs.runs.clear();
  runs.styles.clear();
  runs.runs.reserve(textRuns.size());
  for (const auto& [start, style] : textRuns) {
    ResidueStyle s = StyleFromTextStyle(style.face, style.color);
    runs.runs.push_back(StyleRun{FindOrAddStyle(runs, s), start});
  }
}
