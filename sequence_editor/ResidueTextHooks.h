// The styled-text engine hooks that make the text of the editor's text-mode pane lie in the
// residue corridor: one text line per residue line, placed in the edited sequence's row of that
// line's band, residues at the corridor's cell width with the format's group gaps, drawn by the
// residue renderer with the alignment adornments, and points mapped to residues the way the
// residue pane maps them.
//
// The hooks find what they need through the pane that owns the document (MResidueTextLayout,
// registered per document). A document without an owner, or whose owner has no editor, no tree
// or no text-mode sequence, gets the engine's defaults, so styled copies of residues taken to the
// clipboard or into a notebook behave as ordinary text.
//
// This is the one file of the editor that reaches into the engine's records; everything above
// works through the plain types below.
#pragma once

#include <cstdint>
#include <vector>

#include "notebook/ProseEngine.h"
#include "platform/core/Types.h"

// The format fields the hooks lay residues out by.
struct ResidueTextMetrics {
  bool grouped = false;
  int32_t groupSize = 10;
  int32_t residuesPerLine = 50;
  int32_t cellWidth = 7;
  int32_t groupGap = 0;
  int32_t lineHeight = 12;
  int32_t ascent = 9;
  int16_t lineBreakMode = 2;  // 1 a break after every group, 2 after every residue line
};

// A run of characters of one style for the residue renderer.
struct ResidueTextRun {
  const uint8_t* characters = nullptr;
  int32_t count = 0;
  int32_t first = 0;           // text offset (residue index) of the first character
  LongPoint pen{};             // top-left of its first cell, port coordinates
  int32_t rowHeight = 0;
  bool startsLine = false;     // the piece starts a residue line
  bool endsLine = false;       // the piece ends one
  int32_t face = 0;            // the engine style's face bits
  RGBColor color{0, 0, 0};
  int16_t transferMode = 0;    // 2 copy, 4 exclusive-or, otherwise or
};

class MResidueTextLayout {
 public:
  virtual ~MResidueTextLayout() = default;
  // False when the pane has no editor or no format: the engine's defaults apply.
  virtual bool GetResidueMetrics(ResidueTextMetrics& metrics) const = 0;
  // The text-mode sequence's row in the line band (document coordinates); false without a
  // tree, a text-mode sequence or a row for it.
  virtual bool GetTextRowRect(int32_t line, LongRect& rect) const = 0;
  virtual int32_t LineOfResidue(int32_t offset) const = 0;
  // The residue boundary under a document point, as the residue pane finds it; false when the
  // pane cannot answer (the engine's default then does).
  virtual bool ResidueOffsetAt(const LongPoint& point, int32_t& offset) const = 0;
  virtual void DrawResidueText(const ResidueTextRun& run) = 0;
  // Characters were inserted (distance > 0) at the offset, or -distance removed from it.
  virtual void ResidueTextShifted(int32_t offset, int32_t distance) = 0;
  // The count characters from the offset are about to be removed (they can still be read).
  virtual void ResidueTextWillDelete(int32_t offset, int32_t count) = 0;
};

// The pane that owns the document (none to forget it); also kept as user reference 2.
void SetResidueTextLayout(StyledDoc doc, MResidueTextLayout* owner);
MResidueTextLayout* GetResidueTextLayout(StyledDoc doc);

// The residue measure, character-information and draw hooks on every style of the document.
void InstallSequenceStyleHooks(StyledDoc doc);
// The residue line hook on every paragraph, and the document hooks: lines always fit, blocks
// split at residue-line ends, points mapped to residues, the whole text one paragraph, and text
// shifts and deletions about to be made reported to the owner. Sets document attribute 0x2.
void InstallResidueTextHooks(StyledDoc doc);
// Lays the text out through the offset without laying out the rest.
void LayOutResidueTextThrough(StyledDoc doc, int32_t offset);
// The residue lines in [from, to) that a text block starts inside (an edit before a block moves
// its start off the residue lines' ends), by the offset of the block's start. Such a line is two
// text lines, one in each block, in the same row; each is drawn in a band that is erased whole
// first, so that the one drawn last wipes the other's residues.
std::vector<int32_t> BlockStartsInsideResidueLines(StyledDoc doc, int32_t from, int32_t to);
// Whether the text's lines before the offset are laid out and none waits to be laid out again.
bool IsResidueTextLaidOutBefore(StyledDoc doc, int32_t offset);
