/*
 * Draws one row segment of residues in layers, with its alignment adornments, and also draws score
 * bars and the tick ruler. DrawResidueRow brings the consensus up to date, copies the bytes of the
 * columns it needs, splits the row into runs of one style and passes each to RenderResidueRun,
 * which has a CRunPainter paint it. The runs of a segment share one box-edge byte, so they have to
 * be drawn from left to right for a box to continue across a change of style. Text, adornments and
 * bars take their cell positions from the same grouping arithmetic, which keeps them in the same
 * columns.
 */
#include "sequence_editor/ResidueRenderer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/gfx/QuickDraw.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence/StyleRuns.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SequencePanes.h"
#include "ui/ColorState.h"
#include "ui/DrawingUtilities.h"

namespace {

// Box-edge bits shared by the runs of one segment.
enum : uint8_t {
  kStartsSegment = 0x01,
  kEndsSegment = 0x02,
  kTopOfGroup = 0x04,
  // Set while the last cell's box state was 1, so the next run of the segment knows what lies to
  // its left. The other three bits have the values of the header's kResidueRun bits; this one is
  // written by DrawBoxes alone.
  kCarriedState = 0x80,
};

// Cell rectangles hold 16-bit coordinates, so DrawResidueRow requires a row's height to fit them.
constexpr int32_t kMaxRowHeight = 32766;

bool IsGapChar(uint8_t c) { return c == '-' || c == ' '; }

// The bytes [first, end) of a sequence, read through its cache window and released at once.
std::string ReadResidues(TSequence& sequence, int32_t first, int32_t end) {
  // The result can be shorter than the range asked for: a sequence of 25 residues read over [10,
  // 40) gives 15 bytes, and a range wholly past the end gives none. Callers therefore go by the
  // size of the string.
  end = std::min(end, sequence.GetLength(0));
  if (first >= end || !sequence.HasResidueStream()) return {};
  const uint8_t* p = sequence.LockResidues(first, end, 0);
  // The unlocker lets go only after the returned string has been built, so the bytes are copied
  // while the range is still locked.
  CResidueUnlocker unlock(&sequence);
  return std::string(reinterpret_cast<const char*>(p), size_t(end - first));
}

// The left edges of a run's cells: one cell width each, a group gap after each chunk that ends
// on a group boundary.
std::vector<int32_t> CellLefts(const TSequenceFormat& format, int32_t q, int32_t n, int32_t penH) {
  std::vector<int32_t> lefts(size_t(std::max(n, 0)));
  const bool grouped = format.grouping != 0 && format.groupSize > 0;
  // A run can start inside a group, so its first chunk is only what is left of that group. With 60
  // residues a line in groups of 10, a run of 15 from q = 67 starts at column 7 and splits into
  // chunks of 3, 10 and 2.
  int32_t chunk = grouped ? std::min(n, format.groupSize - ((q % format.residuesPerLine) % format.groupSize)) : n;
  int32_t x = penH;
  int32_t inChunk = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The gap is added before the next cell, not after the last one, so a run that ends on a group
    // boundary has no trailing gap. With cells of 8, a gap of 6 and penH 100, the run above has
    // its cells at 100, 108, 116 and then 130.
    if (inChunk == chunk) {
      x += format.groupGap;
      inChunk = 0;
      chunk = std::min(format.groupSize, n - i);
    }
    lefts[size_t(i)] = x;
    x += format.cellWidth;
    ++inChunk;
  }
  return lefts;
}

// Where a run's chunks end (exclusive indexes into the run).
std::vector<int32_t> ChunkEnds(const TSequenceFormat& format, int32_t q, int32_t n) {
  std::vector<int32_t> ends;
  if (format.grouping == 0 || format.groupSize <= 0) {
    ends.push_back(n);
    return ends;
  }
  // The same split as in CellLefts, and the two must stay in step: DrawText uses these ends to
  // pick the index at which it looks up a left edge. For q = 67 and n = 15 the ends are 3, 13 and
  // 15.
  int32_t at = std::min(n, format.groupSize - ((q % format.residuesPerLine) % format.groupSize));
  ends.push_back(at);
  while (at < n) {
    at = std::min(n, at + format.groupSize);
    ends.push_back(at);
  }
  return ends;
}

// What one run needs to be drawn.
struct ResidueRun {
  const TSequenceFormat* format = nullptr;
  const AdornmentSettings* settings = nullptr;
  // Supplies the fill pattern for the shading; the adornment settings point into the same object.
  const TAlignmentInfo* info = nullptr;
  const uint8_t* residues = nullptr;
  const uint8_t* scores = nullptr;     // null without adornments
  const uint8_t* consensus = nullptr;  // null without a consensus
  int32_t consensusCount = 0;          // columns the consensus covers from the run's start
  int32_t scoreCount = 0;              // columns the scores cover
  const uint8_t* below = nullptr;      // the row below (boxes only)
  int32_t belowCount = 0;              // its columns from the run's start
  int32_t n = 0;
  int32_t q = 0;                       // index of the run's first residue
  Point pen{};                         // top-left of the first cell
  int32_t rowHeight = 0;
  // Read and updated by DrawBoxes, so it must point to a byte even when the caller keeps none.
  uint8_t* boxEdge = nullptr;
  ResidueStyle style;
  bool consensusRow = false;
  // Chooses how inversion is done: black cells laid under the text when printing, inverted pixels
  // on the screen.
  bool printing = false;
};

// Paints one run. The flags are 0 when there are no settings, and the helpers that read the
// settings are reached only with some flag set, so a run without settings is drawn as plain text.
class CRunPainter {
 public:
  explicit CRunPainter(const ResidueRun& run)
      : fRun(run),
        fFlags(run.settings != nullptr ? run.settings->flags : 0),
        fLefts(CellLefts(*run.format, run.q, run.n, run.pen.h)) {
    // Worked out once because the layers ask for it repeatedly. Only the residue has bit 0x20
    // cleared: 'a' (0x61) becomes 0x41 and matches 'A', while '-' (0x2D) becomes 0x0D and so does
    // not match a '-' in the consensus. Columns past the consensus count as not identical.
    fIdentical.resize(size_t(run.n));
    for (int32_t i = 0; i < run.n; ++i)
      fIdentical[size_t(i)] = run.consensus != nullptr && i < run.consensusCount &&
                              uint8_t(run.residues[i] & 0xDF) == run.consensus[i];
  }

  // The order matters: backgrounds and shading would cover the text if they came later, and
  // shading lies over the background colour. Screen inversion needs the finished text, and boxes
  // come last so that their lines are not inverted. The consensus row is left out of all
  // adornments here except the shading.
  void Paint() {
    if (fFlags != 0 && !fRun.consensusRow) PaintBackgrounds();
    if ((fFlags & (kAdornGreyIdentical | kAdornGreyDifferent)) != 0) PaintShading();
    if (Inverts() && fRun.printing) PaintCells([&](int32_t i) { return Inverted(i); }, RGBColor{0, 0, 0});
    DrawText();
    if (Inverts() && !fRun.printing) InvertCells();
    if ((fFlags & (kAdornBoxIdentical | kAdornBoxDifferent)) != 0 && !fRun.consensusRow) DrawBoxes();
  }

 private:
  bool Identical(int32_t i) const { return fIdentical[size_t(i)]; }
  bool Gaps() const { return fRun.settings->gaps; }
  // A gap counts as a difference only when the settings include gaps; otherwise it is neither
  // identical nor different and stays unadorned.
  bool EligibleDifferent(int32_t i) const { return !Identical(i) && (Gaps() || !IsGapChar(fRun.residues[i])); }
  bool Inverts() const { return (fFlags & (kAdornInverseIdentical | kAdornInverseDifferent)) != 0 && !fRun.consensusRow; }
  bool Inverted(int32_t i) const {
    return (Identical(i) && (fFlags & kAdornInverseIdentical) != 0) ||
           (EligibleDifferent(i) && (fFlags & kAdornInverseDifferent) != 0);
  }
  // Right and bottom lie just outside the cell, as QuickDraw rectangles have it, so neighbouring
  // cells touch without overlapping. The lines in DrawBoxes subtract 1 to stay inside.
  Rect Cell(int32_t i) const {
    const int32_t left = fLefts[size_t(i)];
    return Rect{fRun.pen.v, int16_t(left), int16_t(fRun.pen.v + fRun.rowHeight), int16_t(left + fRun.format->cellWidth)};
  }
  const RGBColor& Colour(AdornmentColour which) const { return fRun.settings->Colour(which); }

  template <typename Pred>
  void PaintCells(Pred&& paint, const RGBColor& colour) {
    CPenAndColorsSaver saver;
    RGBForeColor(&colour);
    for (int32_t i = 0; i < fRun.n; ++i)
      if (paint(i)) {
        const Rect r = Cell(i);
        PaintRect(&r);
      }
  }

  void PaintBackgrounds() {
    if ((fFlags & kAdornColourIdentical) != 0)
      PaintCells([&](int32_t i) { return Identical(i); }, Colour(AdornmentColour::kColourIdentical));
    if ((fFlags & kAdornColourDifferent) != 0)
      PaintCells([&](int32_t i) { return EligibleDifferent(i); }, Colour(AdornmentColour::kColourDifferent));
  }

  void PaintShading() {
    if (fRun.scores == nullptr) return;
    CPenAndColorsSaver saver;
    PenNormal();
    if (fRun.info != nullptr && fRun.info->fillFlag != 0) PenPat(&fRun.info->fillPattern);
    // One colour serves the whole run: with both grey flags on, different residues are shaded in
    // the identical colour too.
    const RGBColor& c = (fFlags & kAdornGreyIdentical) != 0 ? Colour(AdornmentColour::kGreyIdentical)
                                                           : Colour(AdornmentColour::kGreyDifferent);
    for (int32_t i = 0; i < fRun.n; ++i) {
      // A column without a score counts as 0, which leaves an identical residue unshaded and gives
      // a different one the full shade.
      const int32_t s = i < fRun.scoreCount ? fRun.scores[i] : 0;
      int32_t f = -1;
      // Identical residues get darker as the score rises, different ones as it falls: a score of
      // 200 gives 200 and 55. The scores that would give 0 are skipped, because a blend of 0 is
      // white and would wipe out the background colour below.
      if (Identical(i) && (fFlags & kAdornGreyIdentical) != 0 && s != 0) f = s;
      else if (EligibleDifferent(i) && (fFlags & kAdornGreyDifferent) != 0 && s != 255) f = 255 - s;
      if (f < 0) continue;
      const RGBColor paint = BlendFromWhite(c, f);
      RGBForeColor(&paint);
      const Rect r = Cell(i);
      PaintRect(&r);
    }
  }

  void InvertCells() {
    for (int32_t i = 0; i < fRun.n; ++i)
      if (Inverted(i)) {
        const Rect r = Cell(i);
        InvertRect(&r);
      }
  }

  // The characters drawn: substitutes in place of identical and different residues.
  std::string Shown() const {
    // Works on a copy, so the comparisons still see the real residues.
    std::string text(reinterpret_cast<const char*>(fRun.residues), size_t(fRun.n));
    if ((fFlags & (kAdornSubstituteIdentical | kAdornSubstituteDifferent)) == 0 || fRun.consensusRow) return text;
    for (int32_t i = 0; i < fRun.n; ++i) {
      // Gaps are never replaced by the substitute for differences, whatever the gaps setting says.
      if (Identical(i) && (fFlags & kAdornSubstituteIdentical) != 0) text[size_t(i)] = char(fRun.settings->identicalSubstitute);
      else if (!Identical(i) && !IsGapChar(fRun.residues[i]) && (fFlags & kAdornSubstituteDifferent) != 0)
        text[size_t(i)] = char(fRun.settings->differentSubstitute);
    }
    return text;
  }

  static int16_t Sides(bool start, bool end) { return int16_t((start ? kBoxLeftSide : 0) | (end ? kBoxRightSide : 0)); }

  void DrawText() {
    const TSequenceFormat& format = *fRun.format;
    const std::string text = Shown();
    const uint32_t decoration = uint32_t(fRun.style.face);
    CPenAndColorsSaver saver;
    // The low seven bits are QuickDraw's own text styles. The whole face value goes to the drawing
    // calls as the decoration.
    TextFace(StyleParameter(fRun.style.face & 0x7F));
    RGBForeColor(&fRun.style.color);
    const int16_t baseline = int16_t(fRun.pen.v + format.ascent);
    MoveTo(int16_t(fRun.n > 0 ? fLefts[0] : fRun.pen.h), baseline);
    const bool proportional = format.proportional;
    const std::vector<int32_t> ends = ChunkEnds(format, fRun.q, fRun.n);
    // In a printed inversion neighbouring cells can need different text colours, so a chunk cannot
    // be drawn in one piece.
    const bool cellByCell = fRun.printing && Inverts() && format.grouping != 0;
    int32_t from = 0;
    for (size_t c = 0; c < ends.size(); ++c) {
      const int32_t to = ends[c];
      if (c != 0) {
        // Between chunks the pen crosses the group gap (a boxed run's decoration crosses too).
        if ((decoration & kDecorationBox) != 0) DrawDecorationsForWidth(format.groupGap, decoration, 0);
        // Puts the pen back on the computed cell edge, so that text and cell rectangles agree
        // after each gap.
        MoveTo(int16_t(fLefts[size_t(from)]), baseline);
      }
      if (proportional || cellByCell) {
        for (int32_t i = from; i < to; ++i) {
          const bool inverted = cellByCell && Inverted(i);
          // The complement of the text colour shows against the black cell painted earlier: black
          // text, 0, becomes white, 0xFFFF.
          const RGBColor colour = inverted ? RGBColor{uint16_t(~fRun.style.color.red), uint16_t(~fRun.style.color.green),
                                                      uint16_t(~fRun.style.color.blue)}
                                           : fRun.style.color;
          RGBForeColor(&colour);
          // The loop does not move the pen itself and relies on this call to advance it by one
          // cell. Only the first and last characters of the run close the sides of a box
          // decoration.
          DrawCenteredChar(uint8_t(text[size_t(i)]), format.cellWidth, decoration, Sides(i == 0, i == fRun.n - 1));
        }
        // The last cell may have been drawn in the complement, and the decoration across the next
        // gap needs the run's own colour.
        RGBForeColor(&fRun.style.color);
      } else {
        DrawDecoratedText(text.data() + from, int16_t(to - from), decoration, Sides(c == 0, to == fRun.n));
      }
      from = to;
    }
  }

  // Gives each cell a state, 1 for identical and 0 for different, and draws a line wherever the
  // state changes to the left or below. When identical residues are boxed, 0 is outside the box;
  // when only different ones are, 1 is. With both box flags on, the identical mode wins.
  void DrawBoxes() {
    const TSequenceFormat& format = *fRun.format;
    const bool identicalMode = (fFlags & kAdornBoxIdentical) != 0;
    const uint8_t outside = identicalMode ? 0 : 1;
    // With differences boxed and gaps switched off, a gap takes the identical state, so it does
    // not count as a difference to be boxed.
    const bool gapsIdentical = (fFlags & kAdornBoxDifferent) != 0 && !Gaps();
    const RGBColor& colour = identicalMode ? Colour(AdornmentColour::kBoxIdentical) : Colour(AdornmentColour::kBoxDifferent);
    auto identity = [&](uint8_t residue, int32_t i) -> uint8_t {
      if (gapsIdentical && IsGapChar(residue)) return 1;
      return fRun.consensus != nullptr && i < fRun.consensusCount && uint8_t(residue & 0xDF) == fRun.consensus[i] ? 1 : 0;
    };
    auto inside = [&](uint8_t m) { return m != outside; };
    CPenAndColorsSaver saver;
    PenNormal();
    RGBForeColor(&colour);
    uint8_t& edge = *fRun.boxEdge;
    // The state to the left of the first cell. A segment starts from outside, so a first cell
    // inside the box gets its left line; a later run takes the state the previous one left, where
    // no carried bit means 0.
    uint8_t p = (edge & kCarriedState) != 0 ? 1 : (edge & kStartsSegment) != 0 ? outside : 0;
    auto line = [](int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
      MoveTo(int16_t(h1), int16_t(v1));
      LineTo(int16_t(h2), int16_t(v2));
    };
    // Without grouping the whole line counts as one group, so boxes are closed at the line's end
    // only.
    const int32_t chunk = format.grouping != 0 && format.groupSize > 0 ? format.groupSize : format.residuesPerLine;
    uint8_t m = outside;
    for (int32_t i = 0; i < fRun.n; ++i) {
      const Rect r = Cell(i);
      m = identity(fRun.residues[i], i);
      // Where the row below is absent or too short it counts as outside, which closes the box at
      // the bottom.
      const uint8_t b = fRun.below != nullptr && i < fRun.belowCount ? identity(fRun.below[i], i) : outside;
      // Only the first row of a group draws top lines; between rows, the bottom line of the upper
      // row marks the change.
      if ((edge & kTopOfGroup) != 0 && inside(m)) line(r.left, r.top, r.right - 1, r.top);
      if (m != p) line(r.left, r.top, r.left, r.bottom - 1);
      if (m != b) line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
      p = m;
      // A group closes its box, so the next group opens with a left line.
      const int32_t next = fRun.q + i + 1;
      // Tests whether the next residue opens a group: with 60 a line in groups of 10, after
      // residue 69 next is 70, column 10, and the remainder is 0. Turning p to the outside state
      // makes the next cell draw its left line if it is inside.
      if ((next % format.residuesPerLine) % chunk == 0 && inside(m)) {
        line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
        p = uint8_t(1 - p);
      }
    }
    if (fRun.n > 0 && (edge & kEndsSegment) != 0 && inside(m)) {
      const Rect r = Cell(fRun.n - 1);
      line(r.right - 1, r.top, r.right - 1, r.bottom - 1);
    }
    // Stores p rather than m, so that a box closed at a group's end also counts as closed for the
    // next run.
    edge = uint8_t((edge & ~kCarriedState) | (p != 0 ? kCarriedState : 0));
  }

  // Only a reference is kept, so the run must outlive the painter.
  const ResidueRun& fRun;
  uint16_t fFlags;
  std::vector<int32_t> fLefts;
  std::vector<bool> fIdentical;
};

TSequenceEditorView* EditorOf(TSequencePartView& pane) { return pane.GetEditorView(); }

// The sequence of a segment to draw; null when there is nothing to draw. An index outside the
// tree is a broken contract.
TSequence* SegmentSequence(const TSequenceTree& tree, int32_t treeIndex, int32_t first, int32_t end) {
  // An empty range is answered before the index is checked, so the index does not matter then.
  // Valid indexes run from 1 to the tree's count.
  if (first >= end) return nullptr;
  Require(treeIndex >= 1 && treeIndex <= tree.GetCount());
  return tree.SequenceAt(treeIndex);
}

// The QuickDraw point of the top-left of residue r's cell in the row.
Point CellOrigin(const TSequencePartView& pane, const TSequenceFormat& format, const VRect& rowRect, int32_t r) {
  const int32_t x = rowRect.left + GetResidueX(format, r);
  // Converts a rectangle one pixel wide, since only its top-left corner is needed in port
  // coordinates.
  const Rect qd = pane.ViewToQDRect(VRect{rowRect.top, x, rowRect.bottom, x + 1});
  return Point{qd.top, qd.left};
}

}  // namespace

RGBColor BlendFromWhite(const RGBColor& c, int32_t f) {
  // An intensity of 0 gives white and 255 gives c itself. For a component of 0 at 51, 51 * 65535 /
  // 255 = 13107 is taken off, leaving 52428. Intensities must stay within 0 to 255 for the result
  // to fit 16 bits.
  auto blend = [f](uint16_t component) { return uint16_t(0xFFFF - (f * (0xFFFF - int32_t(component))) / 255); };
  return RGBColor{blend(c.red), blend(c.green), blend(c.blue)};
}

int32_t GetResidueX(const TSequenceFormat& format, int32_t index) {
  // The column within the line; a format without residues per line puts every residue in column 0.
  const int32_t m = format.residuesPerLine > 0 ? index % format.residuesPerLine : 0;
  int32_t x = m * format.cellWidth + 4;
  // The division comes first and counts the whole groups before the cell. With 60 a line, cells of
  // 8, groups of 10 and a gap of 6, index 73 is column 13: 13 * 8 + 4 = 108, plus one gap, gives
  // 114.
  if (format.grouping != 0 && format.groupSize > 0) x += m / format.groupSize * format.groupGap;
  return x;
}

int32_t GetResidueX(const TSequencePartView& pane, int32_t index) { return GetResidueX(pane.NeedFormat(), index); }

void RenderResidueRun(const ResidueRunInput& input, const TSequenceFormat& format, TSequenceEditorView* editor) {
  if (input.count <= 0 || input.residues == nullptr) return;
  // Without an editor there are no settings, and only the text is drawn.
  const TAlignmentInfo* info = editor != nullptr ? editor->GetAlignmentInfo() : nullptr;
  ResidueRun run;
  run.format = &format;
  run.settings = info != nullptr ? &info->adornment : nullptr;
  run.info = info;
  run.residues = input.residues;
  run.scores = input.scores;
  // A count is kept only along with its pointer, so the painter can go by the count alone when it
  // indexes the scores.
  run.scoreCount = input.scores != nullptr ? input.scoreCount : 0;
  run.consensus = input.consensus;
  run.consensusCount = input.consensus != nullptr ? input.consensusCount : 0;
  run.below = input.below;
  run.belowCount = input.below != nullptr ? input.belowCount : 0;
  run.n = input.count;
  run.q = input.first;
  run.pen = input.pen;
  run.rowHeight = input.rowHeight;
  // Stands in when the caller keeps no edge state; what DrawBoxes writes to it is dropped with the
  // run.
  uint8_t scratch = 0;
  run.boxEdge = input.boxEdge != nullptr ? input.boxEdge : &scratch;
  run.style = input.style;
  run.consensusRow = input.consensusRow;
  run.printing = editor != nullptr && editor->IsPrinting();
  CRunPainter(run).Paint();
}

void DrawResidueRow(TSequencePartView& pane, const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end) {
  TSequenceTree& tree = pane.NeedTree();
  const TSequenceFormat& format = pane.NeedFormat();
  TSequence* sequence = SegmentSequence(tree, treeIndex, first, end);
  if (sequence == nullptr) return;
  TSequenceEditorView* editor = EditorOf(pane);
  const TAlignmentInfo* info = editor != nullptr ? editor->GetAlignmentInfo() : nullptr;
  const uint16_t flags = info != nullptr ? info->adornment.flags : 0;

  // The consensus is made current first through the columns drawn: for the adornment (only when
  // both rows exist: rebuilding cannot make them), and for the consensus or score row itself.
  TSequence* consensus = editor != nullptr ? editor->GetConsensusSequence() : nullptr;
  TSequence* score = editor != nullptr ? editor->GetScoreSequence() : nullptr;
  TSequence* drawn = tree.SequenceAt(treeIndex);
  const bool computedRow = drawn != nullptr && (drawn == consensus || drawn == score);
  // This has to come before any bytes are read, because the row being drawn may itself be the
  // consensus or the score. The editor is not null here: without one the flags are 0 and both rows
  // are null.
  if ((flags != 0 && consensus != nullptr && score != nullptr) || computedRow) editor->EnsureConsensusThrough(end);

  // From here on the function works on its own copies, so no sequence stays locked while the runs
  // are drawn.
  const std::string residues = ReadResidues(*sequence, first, end);
  const bool consensusRow = sequence == consensus;
  std::string consensusBytes, scoreBytes, belowBytes;
  if (flags != 0) {
    if (consensusRow) consensusBytes = residues;
    else if (consensus != nullptr) consensusBytes = ReadResidues(*consensus, first, end);
    if (score != nullptr) scoreBytes = ReadResidues(*score, first, end);
  }
  const bool boxes = (flags & (kAdornBoxIdentical | kAdornBoxDifferent)) != 0;
  // A computed row below is not compared with, so boxes close at the bottom of the last real row.
  if (boxes && treeIndex < tree.GetCount() && (tree.Flags(treeIndex + 1) & kTreeComputed) == 0)
    if (TSequence* below = tree.SequenceAt(treeIndex + 1)) belowBytes = ReadResidues(*below, first, end);
  // The first row of the tree, or one just under a computed row, has to draw its own top lines.
  // The byte starts without a carried state.
  uint8_t boxEdge = treeIndex == 1 || (tree.Flags(treeIndex - 1) & kTreeComputed) != 0 ? kTopOfGroup : 0;
  Require(rowRect.Height() <= kMaxRowHeight);

  const int32_t count = int32_t(residues.size());
  auto drawRun = [&](const ResidueStyle& style, int32_t r, int32_t k) {
    // Cuts the run to the residues actually read: with first 100 and 20 bytes read, a style run of
    // 30 from 110 is drawn as 10.
    k = std::min(k, first + count - r);
    if (k <= 0) return;
    const int32_t offset = r - first;
    // The start and end bits belong to a single run and are set afresh; the carried state and the
    // top bit stay.
    boxEdge = uint8_t(boxEdge & ~(kStartsSegment | kEndsSegment));
    if (r == first) boxEdge |= kStartsSegment;
    if (r + k == end) boxEdge |= kEndsSegment;
    ResidueRunInput run;
    run.residues = reinterpret_cast<const uint8_t*>(residues.data()) + offset;
    run.count = k;
    run.first = r;
    if (flags != 0) {
      run.consensus = consensusBytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(consensusBytes.data()) + offset;
      // A consensus shorter than the row covers fewer columns: 25 bytes at offset 10 leave 15, and
      // at offset 40 none.
      run.consensusCount = std::max(0, int32_t(consensusBytes.size()) - offset);
      run.scores = scoreBytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(scoreBytes.data()) + offset;
      run.scoreCount = std::max(0, int32_t(scoreBytes.size()) - offset);
    }
    if (!belowBytes.empty()) {
      // Stops at the end of the copy when the row below is shorter than the offset; the count is
      // then 0.
      run.below = reinterpret_cast<const uint8_t*>(belowBytes.data()) + std::min<size_t>(size_t(offset), belowBytes.size());
      run.belowCount = std::max(0, int32_t(belowBytes.size()) - offset);
    }
    // Computed from the residue's index for each run, so positions do not depend on where the
    // previous run left the pen.
    run.pen = CellOrigin(pane, format, rowRect, r);
    run.rowHeight = rowRect.Height();
    run.boxEdge = &boxEdge;
    run.style = style;
    run.consensusRow = consensusRow;
    RenderResidueRun(run, format, editor);
  };

  const SequenceStyleRuns& runs = sequence->GetStyleRuns();
  if (runs.runs.empty()) {
    drawRun(sequence->GetDefaultStyle(), first, count);
    return;
  }
  // The iterator stays within the length the style runs cover, and the max keeps its range from
  // turning negative when that length lies before first.
  for (StyleRunIterator it(runs, first, std::min(end, std::max(runs.length, first))); it.HasMore(); it.Next()) {
    ResidueStyle style;
    int32_t start = 0, length = 0;
    it.Get(style, start, length);
    drawRun(style, start, length);
  }
  // Residues past the style runs' length (runs not yet fitted) take the default style.
  if (runs.length < first + count) drawRun(sequence->GetDefaultStyle(), std::max(first, runs.length), first + count - std::max(first, runs.length));
}

void DrawScoreRow(TSequencePartView& pane, const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end) {
  const TSequenceFormat& format = pane.NeedFormat();
  TSequence* sequence = SegmentSequence(pane.NeedTree(), treeIndex, first, end);
  if (sequence == nullptr) return;
  const std::string scores = ReadResidues(*sequence, first, end);
  TSequenceEditorView* editor = EditorOf(pane);
  const TAlignmentInfo* info = editor != nullptr ? editor->GetAlignmentInfo() : nullptr;
  CPenAndColorsSaver saver;
  PenNormal();
  if (info != nullptr && info->fillFlag != 0) PenPat(&info->fillPattern);
  RGBForeColor(&sequence->GetDefaultStyle().color);
  const Point origin = CellOrigin(pane, format, rowRect, first);
  const int32_t baseline = origin.v + rowRect.Height() - 1;
  // Leaves room above the bar and caps it at 255 pixels, so in a tall row the bars stop growing.
  // In a row of 20 pixels the full height is 18.
  const int32_t full = std::min(rowRect.Height() - 2, 255);
  // The same cell edges as for residues, so each bar stands in its residue's column.
  const std::vector<int32_t> lefts = CellLefts(format, first, int32_t(scores.size()), origin.h);
  for (size_t i = 0; i < scores.size(); ++i) {
    const int32_t s = uint8_t(scores[i]);
    if (s == 0 || full <= 0) continue;
    // Rounds down: with a full height of 18 a score of 128 gives 9 pixels, and a score of 10 gives
    // 0 and no bar.
    const int32_t height = s * full / 255;
    if (height <= 0) continue;
    const Rect bar{int16_t(baseline - height), int16_t(lefts[i]), int16_t(baseline), int16_t(lefts[i] + format.cellWidth)};
    PaintRect(&bar);
  }
}

void DrawTickRuler(const Rect& rect, int16_t tickLength, int16_t labelOffset, const TSequenceFormat& format) {
  const bool grouped = format.grouping != 0 && format.groupSize > 0;
  const int32_t k = grouped ? format.groupSize : 10;
  // Only whole intervals are drawn: 65 residues a line in tens give 6, and the last 5 cells get no
  // ticks.
  const int32_t intervals = format.residuesPerLine / k;
  if (intervals <= 0) return;
  // Starts half a cell before the left edge, because the loop adds a cell before each tick. With
  // cells of 8 the first tick falls at left + 3, near the middle of the first cell.
  int32_t x = rect.left - format.cellWidth / 2 - 1;
  for (int32_t i = 1; i <= intervals; ++i) {
    for (int32_t j = 0; j < k; ++j) {
      x += format.cellWidth;
      MoveTo(int16_t(x), int16_t(rect.bottom - tickLength));
      LineTo(int16_t(x), int16_t(rect.bottom - 1));
    }
    const std::string label = std::to_string(int64_t(k) * i);
    const int16_t width = TextWidth(label.data(), 0, int16_t(label.size()));
    // Here x is still the interval's last tick, the one the label numbers.
    MoveTo(int16_t(std::min<int32_t>(x - width / 2, rect.right - width)), int16_t(rect.bottom - tickLength - labelOffset));
    DrawDecoratedText(label.data(), int16_t(label.size()), 0, kBoxBothSides);
    // Added after the label is placed, so the gap moves only the ticks that follow.
    if (grouped) x += format.groupGap;
  }
}
