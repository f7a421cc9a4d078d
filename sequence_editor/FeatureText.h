// The laid-out lines of a feature map and the drawing of its residue text and codon rows.
//
// TSequenceLineArray holds one record per line: where it starts in the sequence, where its top
// lies, and the heights of its site band and text. Lines are found by bisection.
//
// Residue text is drawn through the segments that cover it: each residue takes a cell of its
// segment's charWidth, and a gap follows every completed group (phase back to 0) and every
// partial group that a segment with kSegmentGroupCloses ends. Drawing, measuring and fitting share
// one walk, so drawn positions equal measured ones.
//
// A region's translation is built chunk by chunk (at most 256 residues each, carrying the 0-2
// residues of an incomplete codon into the next chunk) into its third text, one amino-acid index
// per codon (20 stop, 21 a codon with a letter other than A, C, G, T, U), and its fourth text,
// the translated stretches as big-endian int32 (start, end) pairs covering whole codons.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Types.h"
#include "sequence_editor/FeatureArrays.h"

class TCodonMapper;
struct Rect;

struct FeatureLine {
  int32_t lineStart = 0;
  int32_t lineTop = 0;
  int16_t siteBand = 0;
  int16_t leading = 0, ascent = 0, descent = 0;
  // Only in copies handed out by GetLine: the next line's start and top.
  int32_t nextStart = 0, nextTop = 0;

  int16_t TextHeight() const { return int16_t(leading + ascent + descent); }
};

class TSequenceLineArray {
 public:
  int32_t sequenceLength = 0;
  int32_t totalHeight = 0;
  int32_t textWidth = 0;
  uint8_t complementShift = 0;

  int32_t GetCount() const { return int32_t(fLines.size()); }
  void Clear() { fLines.clear(); }
  void Append(const FeatureLine& line) { fLines.push_back(line); }
  void Reserve(size_t count) { fLines.reserve(count); }

  // The last line at or after first whose start is at or before the position (first when none).
  int32_t LineAtPosition(int32_t position, int32_t first = 1) const;
  // The last line whose top is at or above v (1 when none).
  int32_t LineAtV(int32_t v, int32_t first = 1) const;
  int32_t GetLineStart(int32_t index) const;
  int32_t GetLineEnd(int32_t index) const;
  int32_t GetTextTop(int32_t index) const;
  int32_t GetTextBottom(int32_t index) const;
  int32_t GetBaseline(int32_t index) const;
  int32_t GetComplementBaseline(int32_t index) const;
  FeatureLine GetLine(int32_t index) const;
  void SetLine(int32_t index, const FeatureLine& line);
  // Lines from the one holding the top (line 1 for a top of 0) to the one holding bottom - 1.
  [[nodiscard]] bool LinesInRect(int32_t top, int32_t bottom, int32_t& first, int32_t& last) const;
  // The lines over [from, to): from the line containing from to the one containing to - 1.
  [[nodiscard]] bool LinesInRange(int32_t from, int32_t to, int32_t& first, int32_t& last) const;

 private:
  const FeatureLine& Check(int32_t index) const;
  std::vector<FeatureLine> fLines;
};

// The residue bytes of [from, to), the phase of the group at from.
struct ResidueRun {
  const TFeatureSegments& segments;
  const uint8_t* residues;  // may be null for measuring
  int32_t from, to;
  int32_t phase = 0;
};

void DrawFeatureResidueText(const ResidueRun& run);
int32_t MeasureResidueText(const ResidueRun& run);
int32_t GroupPhaseAfter(const ResidueRun& run);
int32_t FitResidueCount(const ResidueRun& run, int32_t width, bool nearest, bool wholeGroups);
void GetTextMetrics(const TFeatureSegments& segments, int32_t from, int32_t to, int16_t& leading, int16_t& ascent,
                    int16_t& descent);

// The amino-acid letter table of a region: four bytes per index, three drawn.
const uint8_t* AminoLetterTable(bool alternate);

class TranslationCursor {
 public:
  // Building (mapper given) or drawing (none) one region; the region's texts are written through.
  TranslationCursor(const TFeatureSegments& segments, FeatureRegion& region, const TCodonMapper* mapper);

  // Appends the translation of [from, to) (inside the region, at most 256 residues).
  void TranslateChunk(const uint8_t* residues, int32_t from, int32_t to);
  // The next count (1-256) letters of the codon row.
  void GetCodonRowText(uint8_t* buffer, int32_t count);
  // Draws the letters under [from, to) of one line at the pen, whose phase is given.
  void DrawCodonRow(int32_t from, int32_t to, int32_t& counter, bool leftNumbers, bool rightNumbers, int32_t phase);

  // The translated stretches of the fourth text.
  static std::vector<std::pair<int32_t, int32_t>> Stretches(const FeatureRegion& region);

 private:
  void AppendStretch(int32_t start, int32_t end);

  const TFeatureSegments& fSegments;
  FeatureRegion& fRegion;
  const TCodonMapper* fMapper;
  const uint8_t* fAminoTable;
  int32_t fOffset = 0;
  uint8_t fBuffer[258] = {};
};

// Translates the whole region from the residues the reader supplies (at most 256 at a time).
using ResidueReader = std::function<void(int32_t from, int32_t to, uint8_t* out)>;
void TranslateRegion(const TFeatureSegments& segments, FeatureRegion& region, const TCodonMapper& mapper,
                     const ResidueReader& read);
