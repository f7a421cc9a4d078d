// Drawing the residues of one sequence row segment (one sequence within one line band) with the
// alignment adornments that the document's TAlignmentInfo switches on, the score row as bars, and
// the numbered tick ruler. Each residue is compared with the consensus row's residue of its
// column: identical (the residue with bit 0x20 cleared equals it, so lower case matches) or not;
// identical and different residues can get a background colour, a shade whose depth follows the
// column's score, an inversion, a substitute character and a box around runs of them.
//
// Work is in the port's current coordinates (view coordinates are converted by the pane); only
// the pen, the text face and the colours change. Only the drawn range of each sequence is locked
// (read through its cache window) and released at once; plain text runs are drawn as whole
// pieces, cells one by one only where an adornment or a proportional font needs it. Every
// character advances by whole pixels, so the cells line up at every size.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Types.h"
#include "sequence/StyleRuns.h"

class TSequenceEditorView;
class TSequenceFormat;
class TSequencePartView;

// Box-edge bits of a row segment: where the segment starts and ends, and whether its row is the
// first of its group (no real row above it), so that boxes close there.
enum : uint8_t {
  kResidueRunStartsSegment = 0x01,
  kResidueRunEndsSegment = 0x02,
  kResidueRunTopOfGroup = 0x04,
};

// One run of residues of one style in one row, with the rows its adornments compare it with:
// the consensus and score bytes of the same columns, and the row below for boxes (each null
// when absent, with the number of columns it covers from the run's first residue).
struct ResidueRunInput {
  const uint8_t* residues = nullptr;
  int32_t count = 0;
  int32_t first = 0;                   // index of the run's first residue
  const uint8_t* scores = nullptr;
  int32_t scoreCount = 0;
  const uint8_t* consensus = nullptr;
  int32_t consensusCount = 0;
  const uint8_t* below = nullptr;
  int32_t belowCount = 0;
  Point pen{};                         // top-left of the first cell, port coordinates
  int32_t rowHeight = 0;
  uint8_t* boxEdge = nullptr;          // carried from run to run of a segment
  ResidueStyle style;
  bool consensusRow = false;
};
// Draws the run in the current port with the adornments of the editor's alignment settings.
void RenderResidueRun(const ResidueRunInput& run, const TSequenceFormat& format, TSequenceEditorView* editor);

// The x offset of a residue's cell in its band: the cells before it in the line and the group
// gaps between them, from 4 pixels in.
int32_t GetResidueX(const TSequenceFormat& format, int32_t index);
int32_t GetResidueX(const TSequencePartView& pane, int32_t index);

// Residues [first, end) of the sequence at the tree index in the row rectangle (view
// coordinates of the pane).
void DrawResidueRow(TSequencePartView& pane, const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end);
// The score row's bytes of [first, end) as bars from the row's bottom up.
void DrawScoreRow(TSequencePartView& pane, const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end);
// The ruler of one line: a tick each residue cell, a label each group (or ten residues without
// grouping), in the rectangle (QuickDraw coordinates of the port) with ticks t long and labels
// d above them. A label stands centred on its tick, but never past the rectangle's right edge: the
// last one of a line, wider than its cell, ends at the edge and is drawn whole.
void DrawTickRuler(const Rect& rect, int16_t tickLength, int16_t labelOffset, const TSequenceFormat& format);

// The colour from white to c at an intensity 0-255.
RGBColor BlendFromWhite(const RGBColor& c, int32_t intensity);
