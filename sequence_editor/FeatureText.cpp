/*
 * Places, measures and draws the feature map's residue text, and makes and draws the codon rows of
 * its regions. Line lookups answer 1-based indices from the line array. Measuring, drawing and
 * codon rows go through one walk that cuts a run into group chunks and gaps; fitting residues to a
 * width repeats the same rules in its own loop, so a change to gaps or phases has to be made in
 * both. A translation is first stored in the region as amino acid codes and residue stretches,
 * then read back when its row is drawn, starting from the current pen position.
 */
#include "sequence_editor/FeatureText.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "platform/core/Exceptions.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceStream.h"
#include "tables/CodonTable.h"
#include "ui/DrawingUtilities.h"
#include "ui/FormatDefinition.h"
#include "ui/WorkPort.h"

// ---- line array ------------------------------------------------------------------------------

const FeatureLine& TSequenceLineArray::Check(int32_t index) const {
  // Line indices run from 1 to the count while the vector is 0-based, so index 0 throws just as
  // one past the end does.
  if (index < 1 || index > GetCount()) RequireThrow();
  return fLines[size_t(index - 1)];
}

int32_t TSequenceLineArray::LineAtPosition(int32_t position, int32_t first) const {
  // The clamp keeps the search start inside the vector. An empty array still answers 1, an index
  // that Check refuses, so callers must rule out the empty case themselves.
  first = std::clamp(first, 1, std::max(1, GetCount()));
  auto it = std::upper_bound(fLines.begin() + (first - 1), fLines.end(), position,
                             [](int32_t p, const FeatureLine& l) { return p < l.lineStart; });
  return std::max<int32_t>(first, int32_t(it - fLines.begin()));
}

// The same search over line tops: a v below the last line's top gives the last line, and one above
// the starting line gives the starting line.
int32_t TSequenceLineArray::LineAtV(int32_t v, int32_t first) const {
  first = std::clamp(first, 1, std::max(1, GetCount()));
  auto it = std::upper_bound(fLines.begin() + (first - 1), fLines.end(), v,
                             [](int32_t y, const FeatureLine& l) { return y < l.lineTop; });
  return std::max<int32_t>(first, int32_t(it - fLines.begin()));
}

int32_t TSequenceLineArray::GetLineStart(int32_t index) const { return Check(index).lineStart; }

int32_t TSequenceLineArray::GetLineEnd(int32_t index) const {
  Check(index);
  // As index is 1-based, fLines[index] is already the following line; the last line has none and
  // ends with the sequence.
  return index < GetCount() ? fLines[size_t(index)].lineStart : sequenceLength;
}

int32_t TSequenceLineArray::GetTextTop(int32_t index) const {
  const FeatureLine& l = Check(index);
  return l.lineTop + l.siteBand;
}

int32_t TSequenceLineArray::GetTextBottom(int32_t index) const {
  const FeatureLine& l = Check(index);
  // The shift counts the text height once for 0 and twice for 1, which makes room for the second
  // strand.
  return GetTextTop(index) + (int32_t(l.TextHeight()) << complementShift);
}

int32_t TSequenceLineArray::GetBaseline(int32_t index) const {
  const FeatureLine& l = Check(index);
  return GetTextTop(index) + l.leading + l.ascent;
}

int32_t TSequenceLineArray::GetComplementBaseline(int32_t index) const {
  const FeatureLine& l = Check(index);
  // The second strand's baseline lies ascent + descent - 1 below the first, without a second
  // leading. With leading 1, ascent 9 and descent 3 the baselines are 10 and 21 below the text
  // top.
  return GetTextTop(index) + l.leading + 2 * l.ascent + l.descent - 1;
}

// Answers a copy with nextStart and nextTop filled in from the following line, or from the
// sequence length and total height for the last line.
FeatureLine TSequenceLineArray::GetLine(int32_t index) const {
  FeatureLine l = Check(index);
  if (index < GetCount()) {
    l.nextStart = fLines[size_t(index)].lineStart;
    l.nextTop = fLines[size_t(index)].lineTop;
  } else {
    l.nextStart = sequenceLength;
    l.nextTop = totalHeight;
  }
  return l;
}

void TSequenceLineArray::SetLine(int32_t index, const FeatureLine& line) {
  Check(index);
  FeatureLine& l = fLines[size_t(index - 1)];
  l = line;
  // The next fields are kept at zero in the array because GetLine derives them; stored values
  // would go stale as soon as the following line moved.
  l.nextStart = l.nextTop = 0;
}

// The area is half open, and first and last are left untouched when the answer is false.
bool TSequenceLineArray::LinesInRect(int32_t top, int32_t bottom, int32_t& first, int32_t& last) const {
  if (fLines.empty() || bottom <= top) return false;
  first = top <= 0 ? 1 : LineAtV(top);
  last = bottom >= totalHeight ? GetCount() : LineAtV(bottom - 1, first);
  return true;
}

bool TSequenceLineArray::LinesInRange(int32_t from, int32_t to, int32_t& first, int32_t& last) const {
  if (fLines.empty()) return false;
  // A position at or past the sequence end belongs to the last line. An empty range still answers
  // one line, so an insertion point can be located; at a line's start it is that line, not the end
  // of the one before.
  first = from <= 0 ? 1 : (from >= sequenceLength ? GetCount() : LineAtPosition(from));
  if (from >= to) {
    last = first;
    return true;
  }
  last = to >= sequenceLength ? GetCount() : LineAtPosition(to - 1, first);
  return true;
}

// ---- residue text ----------------------------------------------------------------------------

namespace {

// The gap after a group: a segment's own width, or a scale of the previous segment's gap in
// the same pass.
class CGapRule {
 public:
  // Must be called once for each segment walked, in order, since a scaled gap builds on the one
  // before it. After a gap of 8, a scale of 128 gives 4, and a further 128 gives 2. A scaled
  // segment that comes first in the pass gets 0.
  int32_t Next(const FeatureSegment& s) {
    const int32_t gap = s.gapScale == kPlainGapScale ? s.charWidth : int32_t(int64_t(s.gapScale) * fPrevious / 256);
    fPrevious = gap;
    return gap;
  }

 private:
  int32_t fPrevious = 0;
};

int32_t GroupOf(const FeatureSegment& s) { return std::max(1, s.groupSize); }

// Walks [from, to) segment by segment in group chunks: chunk(segment, position, count, first
// chunk of the segment, last chunk of the segment), gap(width, more residues of the segment
// follow). Answers the phase at the end.
template <class Chunk, class Gap>
int32_t WalkChunks(const ResidueRun& run, Chunk&& chunk, Gap&& gap) {
  // The phase is the number of residues already placed in the current group. Passing it from run
  // to run lets a group continue across run boundaries.
  int32_t phase = run.phase;
  CGapRule gaps;
  const FeatureWalk w = run.segments.Walk(run.from, run.to);
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    const FeatureSegment& s = run.segments.At(i);
    const int32_t a = std::max(s.start, run.from), b = std::min(s.end, run.to);
    if (a >= b) continue;
    const int32_t group = GroupOf(s);
    const int32_t g = gaps.Next(s);
    // Group sizes may differ between segments; the remainder keeps the phase below the new size,
    // so each chunk below has at least one residue.
    phase %= group;
    for (int32_t p = a; p < b;) {
      // With groups of 10, phase 7 and 15 residues, the chunks are 3, 10 and 2, with a gap after
      // the first two, and the phase ends at 2.
      const int32_t n = std::min<int32_t>(group - phase, b - p);
      chunk(s, p, n, p == a, p + n == b);
      p += n;
      phase = int32_t((int64_t(phase) + n) % group);
      if (phase == 0) gap(s, g, p < b);
    }
    // An unfinished group is closed with a gap only where the segment itself ends inside the run;
    // where the run merely cuts the segment, the group stays open for the next run.
    if (s.end <= run.to && phase != 0 && (s.flags & kSegmentGroupCloses) != 0) {
      gap(s, g, false);
      phase = 0;
    }
  }
  return phase;
}

// Attributes that the style leaves undefined count as -1, so they can't be confused with defined
// values. Only the low seven face bits take part, as the higher ones are decorations that are
// drawn separately.
struct MetricsKey {
  int16_t font;
  int32_t face, size;
  bool operator<(const MetricsKey& o) const { return std::tie(font, face, size) < std::tie(o.font, o.face, o.size); }
};

// Font metrics of a style, remembered: layout asks for them once per line.
FontInfo StyleMetrics(const FormatDefinition& d) {
  static std::map<MetricsKey, FontInfo> cache;
  const MetricsKey key{(d.definedMask & kDefinesTextFont) ? d.textFont : int16_t(-1),
                       (d.definedMask & kDefinesTextFace) ? (d.textFace & 0x7F) : -1,
                       (d.definedMask & kDefinesTextSize) ? d.textSize : -1};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  CPortSaver saver(GetWorkPort());
  // GetFontInfo measures the current port's font, so the style is applied to the work port and the
  // saver guards the caller's port.
  d.ApplyToPort();
  FontInfo info;
  GetFontInfo(&info);
  if (cache.size() > 256) cache.clear();
  cache.emplace(key, info);
  return info;
}

// Saves the port's text settings and colours, restored on leaving.
class CTextStateSaver {
 public:
  // Reads and restores whichever port is current, so the port must not be switched while a saver
  // is alive.
  CTextStateSaver() {
    GrafPtr port = GetQDGlobalsThePort();
    fFont = GetPortTextFont(port);
    fFace = GetPortTextFace(port);
    fSize = GetPortTextSize(port);
    GetForeColor(&fFore);
    GetBackColor(&fBack);
  }
  ~CTextStateSaver() {
    TextFont(fFont);
    TextFace(fFace);
    TextSize(fSize);
    RGBForeColor(&fFore);
    RGBBackColor(&fBack);
  }

 private:
  int16_t fFont, fSize;
  Style fFace;
  RGBColor fFore, fBack;
};

}  // namespace

// Needs no residues, only segments, so the run's residue pointer may be null. The gap after a
// group completed at the very end is included: 20 residues of width 6 in groups of 10 with plain
// gaps measure 120 + 12 = 132.
int32_t MeasureResidueText(const ResidueRun& run) {
  int32_t width = 0;
  WalkChunks(
      run, [&](const FeatureSegment& s, int32_t, int32_t n, bool, bool) { width += n * s.charWidth; },
      [&](const FeatureSegment&, int32_t g, bool) { width += g; });
  return width;
}

// Answers the phase to hand to the run that follows: 25 residues from phase 0 in groups of 10
// leave 5.
int32_t GroupPhaseAfter(const ResidueRun& run) {
  return WalkChunks(
      run, [](const FeatureSegment&, int32_t, int32_t, bool, bool) {}, [](const FeatureSegment&, int32_t, bool) {});
}

// Draws from the pen and leaves it after the run, trailing gap included. The residue buffer begins
// at run.from, not at the start of the sequence.
void DrawFeatureResidueText(const ResidueRun& run) {
  if (run.residues == nullptr || run.from >= run.to) return;
  const FeatureSegment* current = nullptr;
  std::unique_ptr<CTextStateSaver> saver;
  TextDecorationFlags flags = 0;
  auto enter = [&](const FeatureSegment& s) {
    if (current == &s) return;
    current = &s;
    // The old saver must go before the new one is made. A plain assignment would construct the new
    // one first, which would record the previous segment's style and leave the port in it at the
    // end. Restoring in between also keeps attributes that a style doesn't define from being
    // inherited from the previous segment.
    saver.reset();
    saver = std::make_unique<CTextStateSaver>();
    const FormatDefinition d = run.segments.GetStyle(s.styleIndex);
    d.ApplyToPort();
    flags = TextDecorationFlags(d.textFace) & ~TextDecorationFlags(0x7F);
    if ((s.flags & kSegmentExcluded) != 0) flags |= kDecorationReverse;
  };
  WalkChunks(
      run,
      [&](const FeatureSegment& s, int32_t p, int32_t n, bool first, bool last) {
        enter(s);
        const uint8_t* text = run.residues + (p - run.from);
        if ((s.flags & kSegmentMonospaced) != 0) {
          const int16_t sides = int16_t((first ? kBoxLeftSide : 0) | (last ? kBoxRightSide : 0));
          // One run per chunk; a chunk never exceeds what a 16-bit length holds in practice,
          // but is cut to pieces of 1024 to be sure.
          for (int32_t k = 0; k < n; k += 1024) {
            const int32_t m = std::min(1024, n - k);
            // Only the outer pieces get the box's ends: a chunk of 1500 is drawn as 1024 with the
            // left side and 476 with the right side.
            const int16_t pieceSides = int16_t((k == 0 ? sides & kBoxLeftSide : 0) | (k + m == n ? sides & kBoxRightSide : 0));
            if (flags == 0) DrawText(text + k, 0, int16_t(m));
            else DrawDecoratedText(text + k, int16_t(m), flags, pieceSides);
          }
        } else {
          for (int32_t k = 0; k < n; ++k) {
            const int16_t sides = int16_t((first && k == 0 ? kBoxLeftSide : 0) | (last && k == n - 1 ? kBoxRightSide : 0));
            DrawCenteredChar(text[k], s.charWidth, flags, sides);
          }
        }
      },
      [&](const FeatureSegment& s, int32_t g, bool more) {
        enter(s);
        // A box runs on through a gap inside its segment. After the segment's last residue the gap
        // only moves the pen, so the box closes at the residue.
        if (more && (flags & kDecorationBox) != 0) DrawDecorationsForWidth(int16_t(g), flags, 0);
        else Move(int16_t(g), 0);
      });
}

// Counts the residues from run.from that fit the width. A group's trailing gap may hang over the
// edge: at width 130, with cells and gaps of 6 and groups of 10, the second group leaves 130 - 66
// - 66 = -2 and the answer is 20.
int32_t FitResidueCount(const ResidueRun& run, int32_t width, bool nearest, bool wholeGroups) {
  if (run.from >= run.to || width <= 0) return 0;
  int32_t remaining = width, count = 0, phase = run.phase, lastGroup = 1;
  CGapRule gaps;
  const FeatureWalk w = run.segments.Walk(run.from, run.to);
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    const FeatureSegment& s = run.segments.At(i);
    const int32_t a = std::max(s.start, run.from), b = std::min(s.end, run.to);
    if (a >= b) continue;
    // A segment marked as a line break ends the count where it starts, but not when it comes
    // first, or a line beginning at a break would stay empty. The phase is cleared so that the
    // whole-group rule below doesn't trim the partial group before the break.
    if (count > 0 && (s.flags & kSegmentLineBreak) != 0 && a == s.start) {
      phase = 0;
      break;
    }
    // The cell width is raised to at least 1 because it divides the remaining width below.
    const int32_t group = GroupOf(s), cw = std::max<int32_t>(1, s.charWidth), g = gaps.Next(s);
    lastGroup = group;
    phase %= group;
    int32_t left = b - a;
    while (left > 0 && remaining >= cw) {
      const int32_t n = std::min({group - phase, left, remaining / cw});
      count += n;
      left -= n;
      phase = int32_t((int64_t(phase) + n) % group);
      remaining -= n * cw;
      if (phase == 0) remaining -= g;
    }
    if (remaining < cw) {
      // With nearest, a residue that more than half fits is counted too, so the answer is the
      // residue boundary closest to the width.
      if (nearest && left > 0 && remaining > cw / 2) ++count;
      break;
    }
    if (s.end <= run.to && phase > 0 && (s.flags & kSegmentGroupCloses) != 0) {
      remaining -= g;
      phase = 0;
    }
  }
  // Drops the unfinished group: 25 residues in groups of 10 become 20. A count smaller than one
  // group is kept, as otherwise a line too narrow for a whole group would get nothing.
  if (wholeGroups && phase > 0 && count >= lastGroup) count -= phase;
  return count;
}

// Takes the largest leading, ascent and descent separately over the styles in the range, so the
// three may come from different styles. An empty range gives zeros.
void GetTextMetrics(const TFeatureSegments& segments, int32_t from, int32_t to, int16_t& leading, int16_t& ascent,
                    int16_t& descent) {
  leading = ascent = descent = 0;
  if (from >= to) return;
  const FeatureWalk w = segments.Walk(from, to);
  int32_t lastStyle = -1;
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    const FeatureSegment& s = segments.At(i);
    if (s.styleIndex == lastStyle) continue;
    lastStyle = s.styleIndex;
    const FontInfo info = StyleMetrics(segments.GetStyle(s.styleIndex));
    leading = std::max(leading, info.leading);
    ascent = std::max(ascent, info.ascent);
    descent = std::max(descent, info.descent);
  }
}

// ---- translation -----------------------------------------------------------------------------

namespace {

// Three-letter names, four bytes each, for when the resource tables are not loaded (tools, tests).
const char kFallbackNames[] =
    "Ala\0Arg\0Asn\0Asp\0Cys\0Gln\0Glu\0Gly\0His\0Ile\0Leu\0Lys\0Met\0Phe\0Pro\0Ser\0Thr\0Trp\0Tyr\0Val\0Ter\0Xaa\0??"
    "?";
// Both tables are indexed by four times the stored code: 0 to 19 are the amino acids in this
// order, 20 is a stop, 21 an unknown codon, 22 the question marks. Changing the order would change
// the meaning of translations already stored.
const char kFallbackCapitals[] =
    "ALA\0ARG\0ASN\0ASP\0CYS\0GLN\0GLU\0GLY\0HIS\0ILE\0LEU\0LYS\0MET\0PHE\0PRO\0SER\0THR\0TRP\0TYR\0VAL\0TER\0XAA\0??"
    "?";

// The most significant byte goes first, whatever the machine's own byte order, and the four bytes
// must already exist in the text.
void PutLong(std::string& text, size_t at, int32_t v) {
  const uint32_t u = uint32_t(v);
  text[at] = char(u >> 24), text[at + 1] = char(u >> 16), text[at + 2] = char(u >> 8), text[at + 3] = char(u);
}

int32_t GetLong(const std::string& text, size_t at) {
  // The cast to uint8_t prevents sign extension; a byte of 0xFF in a signed char would otherwise
  // set all the higher bits.
  auto b = [&](size_t i) { return uint32_t(uint8_t(text[at + i])); };
  return int32_t(b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3));
}

// One letter of a codon row: where its residue's cell starts, its width, and its codon.
struct CodonCell {
  int16_t h = 0;
  int16_t width = 0;
  uint8_t letter = ' ';
  int32_t codon = 0;
};

// Draws the letters of a codon row at their cells, on the baseline v. A codon that a group's gap
// parts keeps its name whole ("Leu", never "L eu"): its three letters are drawn side by side,
// centred over its residues and the gap between them. Letters side by side go out as one text
// where the font's letters are as wide as the cells.
void DrawCodonLetters(std::vector<CodonCell>& cells, bool monospaced, int16_t v) {
  for (size_t i = 0; i + 2 < cells.size();) {
    // Cells are in reading order, so equal first and third codon numbers mean three letters of one
    // codon. A codon cut off by the row's or stretch's edge fails this test and keeps its cells.
    if (cells[i].codon != cells[i + 2].codon) {
      ++i;
      continue;
    }
    // Cells of width 6 at 54, 66 and 72 span 24 for 18 of letters, so they move to 57, 63 and 69.
    // An unparted codon has equal span and width and stays in place.
    const int32_t span = cells[i + 2].h + cells[i + 2].width - cells[i].h;
    const int32_t width = cells[i].width + cells[i + 1].width + cells[i + 2].width;
    int32_t h = cells[i].h + std::max(0, span - width) / 2;
    for (size_t j = i; j < i + 3; ++j) {
      cells[j].h = int16_t(h);
      h += cells[j].width;
    }
    i += 3;
  }
  uint8_t text[256];
  for (size_t i = 0; i < cells.size();) {
    size_t j = i + 1;
    while (j < cells.size() && j - i < sizeof text && cells[j].width == cells[i].width &&
           cells[j].h == cells[j - 1].h + cells[j - 1].width)
      ++j;
    MoveTo(cells[i].h, v);
    // Only the first letter's width is tested, which is enough when the region is monospaced. The
    // test uses the port's current font, so the caller must have set the region's style
    // beforehand.
    if (monospaced && CharWidth(cells[i].letter) == cells[i].width) {
      for (size_t k = i; k < j; ++k) text[k - i] = cells[k].letter;
      DrawText(text, 0, int16_t(j - i));
    } else {
      for (size_t k = i; k < j; ++k) DrawCenteredChar(cells[k].letter, cells[k].width, 0, 0);
    }
    i = j;
  }
}

}  // namespace

const uint8_t* AminoLetterTable(bool alternate) {
  if (alternate) return gThreeLetterNamesAlt != nullptr ? gThreeLetterNamesAlt : reinterpret_cast<const uint8_t*>(kFallbackCapitals);
  return gThreeLetterNames != nullptr ? gThreeLetterNames : reinterpret_cast<const uint8_t*>(kFallbackNames);
}

// The name table is chosen here once, so a later change of the region's flag needs a new cursor.
// The mapper is needed only for translating; drawing a stored row works with a null one.
TranslationCursor::TranslationCursor(const TFeatureSegments& segments, FeatureRegion& region, const TCodonMapper* mapper)
    : fSegments(segments),
      fRegion(region),
      fMapper(mapper),
      fAminoTable(AminoLetterTable((region.flags & kRegionAlternateTable) != 0)) {}

// The stretches are kept as 8-byte pairs of start and end positions; an incomplete pair at the end
// is ignored.
std::vector<std::pair<int32_t, int32_t>> TranslationCursor::Stretches(const FeatureRegion& region) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  if (!region.texts[3]) return pairs;
  const std::string& t = *region.texts[3];
  for (size_t at = 0; at + 8 <= t.size(); at += 8) pairs.emplace_back(GetLong(t, at), GetLong(t, at + 4));
  return pairs;
}

void TranslationCursor::AppendStretch(int32_t start, int32_t end) {
  std::string& t = fRegion.texts[3] ? *fRegion.texts[3] : fRegion.texts[3].emplace();
  // A stretch that begins where the last one ended extends it, so chunks 0 to 256 and 256 to 512
  // leave one pair, 0 to 512, rather than a break at the chunk border.
  if (t.size() >= 8 && GetLong(t, t.size() - 4) == start) {
    PutLong(t, t.size() - 4, end);
    return;
  }
  const size_t at = t.size();
  t.resize(at + 8);
  PutLong(t, at, start);
  PutLong(t, at + 4, end);
}

// Chunks must come in ascending order through the same cursor, at most 256 residues each. During
// translation fOffset counts the letters carried over from the previous chunk, whereas in the row
// methods it is a letter index into the translation, so the two uses must not be interleaved.
void TranslationCursor::TranslateChunk(const uint8_t* residues, int32_t from, int32_t to) {
  if (fMapper == nullptr || from < fRegion.start || to > fRegion.end || from > to || to - from > 256) RequireThrow();
  std::string& codes = fRegion.texts[2] ? *fRegion.texts[2] : fRegion.texts[2].emplace();
  for (const auto& [a, b] : fSegments.TranslatedStretches(from, to)) {
    AppendStretch(a, b);
    std::memcpy(fBuffer + fOffset, residues + (a - from), size_t(b - a));
    fOffset += b - a;
  }
  const int32_t codons = fOffset / 3;
  for (int32_t c = 0; c < codons; ++c) {
    const uint8_t number = CodonNumberOfLetters(fBuffer + 3 * c);
    uint8_t code = 21;
    // Stops are asked for first and get their own code; a codon number of 64 or more stands for no
    // definite codon and keeps 21.
    if (number < 64) code = fMapper->IsStopCodon(number) ? 20 : uint8_t(fMapper->AminoAcidOfCodon(number));
    codes.push_back(char(code));
  }
  const int32_t left = fOffset - 3 * codons;
  // One or two letters of an unfinished codon move to the front of the buffer, where the next
  // chunk's residues complete them, even across an excluded part.
  std::memmove(fBuffer, fBuffer + 3 * codons, size_t(left));
  fOffset = left;
  if (to >= fRegion.end && left > 0 && fRegion.texts[3] && fRegion.texts[3]->size() >= 8) {
    std::string& t = *fRegion.texts[3];
    // Letters that never completed a codon are cut from the last stretch: a region of 100 residues
    // in one stretch from 0 gives 33 codons and an end of 99. A stretch with nothing left is
    // removed.
    PutLong(t, t.size() - 4, GetLong(t, t.size() - 4) - left);
    if (GetLong(t, t.size() - 4) <= GetLong(t, t.size() - 8)) t.resize(t.size() - 8);
  }
}

void TranslationCursor::GetCodonRowText(uint8_t* buffer, int32_t count) {
  if (count < 1 || count > 256 || fOffset < 0 || fOffset + count > fRegion.end - fRegion.start) RequireThrow();
  const std::string empty;
  const std::string& codes = fRegion.texts[2] ? *fRegion.texts[2] : empty;
  auto letter = [&](int32_t k, int32_t d) -> uint8_t {
    // A translation shorter than its stretches (damaged data) shows blanks.
    if (k < 0 || size_t(k) >= codes.size()) return ' ';
    // Codes above 22 are shown as the last entry, which keeps damaged data from reading past the
    // name table.
    const uint8_t code = std::min<uint8_t>(uint8_t(codes[size_t(k)]), 22);
    return fAminoTable[4 * code + d];
  };
  // Three letters stand for each code, so letter 4 is the second letter of the second codon. The
  // offset moves on, and the next call continues the row.
  for (int32_t i = 0; i < count; ++i, ++fOffset) buffer[i] = letter(fOffset / 3, fOffset % 3);
}

// The counter is the number of translated letters before this row and is advanced by those drawn,
// so the rows of a region must be drawn in order with the same counter. The phase is the group
// phase at from.
void TranslationCursor::DrawCodonRow(int32_t from, int32_t to, int32_t& counter, bool leftNumbers, bool rightNumbers,
                                     int32_t phase) {
  if (from < fRegion.start || to > fRegion.end || from > to) RequireThrow();
  // This return comes before the size check because an empty region has an empty stretch list,
  // which the check would refuse.
  if (from == to) return;
  if (fRegion.texts[3] && fRegion.texts[3]->size() < 8) RequireThrow();
  const bool monospaced = (fRegion.flags & kRegionMonospaced) != 0;
  int32_t pos = from;
  for (auto [a, b] : Stretches(fRegion)) {
    a = std::max(a, from), b = std::min(b, to);
    if (a >= b) continue;
    if (a > pos) {
      const ResidueRun skip{fSegments, nullptr, pos, a, phase};
      // Untranslated residues are passed over at their measured width, gaps included, so the
      // letters stay aligned with the residue text.
      Move(int16_t(MeasureResidueText(skip)), 0);
      phase = GroupPhaseAfter(skip);
    }
    if (leftNumbers) {
      // A counter of 7 lies in codon 3. The number ends 6 pixels left of the pen, which then
      // returns to where the letters start.
      const Str255 number = std::to_string(counter / 3 + 1);
      Point pen;
      GetPen(&pen);
      Move(int16_t(-(StringWidth(number) + 6)), 0);
      DrawString(number);
      MoveTo(pen.h, pen.v);
    }
    fOffset = counter;
    int16_t beforeTrailingGap = 0;
    uint8_t letters[256];
    std::vector<CodonCell> cells;
    cells.reserve(size_t(b - a));
    Point start;
    GetPen(&start);
    WalkChunks(
        ResidueRun{fSegments, nullptr, a, b, phase},
        [&](const FeatureSegment& s, int32_t, int32_t n, bool, bool) {
          // At most 256 letters at a time: a line may hold up to 1024 residues.
          for (int32_t k = 0; k < n;) {
            const int32_t m = std::min(256, n - k);
            const int32_t first = fOffset;
            GetCodonRowText(letters, m);
            Point pen;
            GetPen(&pen);
            for (int32_t j = 0; j < m; ++j)
              cells.push_back(CodonCell{int16_t(pen.h + j * s.charWidth), int16_t(s.charWidth), letters[j], (first + j) / 3});
            Move(int16_t(m * s.charWidth), 0);
            k += m;
          }
          Point pen;
          GetPen(&pen);
          // Remembered before each gap, so that the right number stands 6 pixels after the last
          // cell and not after the gap that may follow it.
          beforeTrailingGap = pen.h;
        },
        [&](const FeatureSegment&, int32_t g, bool) { Move(int16_t(g), 0); });
    Point end;
    GetPen(&end);
    // The letters wait until the whole stretch has been walked, since a codon parted by a gap can
    // be centred only once its three cells are known. Drawing moves the pen, so it is set back to
    // the walk's end afterwards.
    DrawCodonLetters(cells, monospaced, start.v);
    MoveTo(end.h, end.v);
    phase = GroupPhaseAfter(ResidueRun{fSegments, nullptr, a, b, phase});
    counter += b - a;
    if (rightNumbers) {
      Point pen;
      GetPen(&pen);
      MoveTo(int16_t(beforeTrailingGap + 6), pen.v);
      // The counter has already passed the stretch, so its last letter is counter - 1: after 60
      // letters the number is 20.
      DrawString(std::to_string((counter - 1) / 3 + 1));
      MoveTo(pen.h, pen.v);
    }
    pos = b;
  }
}

void TranslateRegion(const TFeatureSegments& segments, FeatureRegion& region, const TCodonMapper& mapper,
                     const ResidueReader& read) {
  // Both texts start empty, so translating again replaces the old result instead of adding to it.
  region.texts[2].emplace();
  region.texts[3].emplace();
  TranslationCursor cursor(segments, region, &mapper);
  uint8_t buffer[256];
  for (int32_t p = region.start; p < region.end;) {
    // 256 is the most TranslateChunk accepts. It isn't a multiple of 3, so codons straddle chunks
    // and one cursor has to serve the whole region.
    const int32_t q = std::min(region.end, p + 256);
    read(p, q, buffer);
    cursor.TranslateChunk(buffer, p, q);
    p = q;
  }
}
