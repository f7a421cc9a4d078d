// How residues are laid out in the sequence editor and in the notebook's sequence figure: the
// residue font and size, the letter whose width is a residue cell, grouping (residues per group
// and the gap between groups), the residues per line, the justification of the name and number
// columns, and the ruler's colour. The pixel metrics every pane uses (line height, cell width,
// group gap, line width) are worked out from these fields by ComputeMetrics, after every change
// and after reading.
//
// A document and its editor share one format (std::shared_ptr): whoever holds it sees the edits.
//
// Stored form (32 bytes, big-endian, no stamp of its own; written by its owners inside their own
// streams): uint8 name justification; RGB ruler colour (3 x int16); uint8 number justification;
// int16 font; int16 size; uint8 measuring letter; uint8 proportional; int16 grouping; int16
// relative spacing; int16 line-break mode; int32 group size; int32 spacing; int32 residues per
// line. Values that would break the layout (a group size below 1, residues per line below one
// group's worth, sizes and spacings beyond what a pane can draw) are put right when read, so a
// document written with such values opens with a layout that works.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Types.h"

class CStream_AC;
class TFormatString;

// The format dialog and its alert texts.
constexpr ResID kSequenceFormatDialog = 11301;
constexpr int16_t kRoundedResiduesItem = 62;       // string list 11007: "… rounded to "
constexpr int16_t kRoundedResiduesReasonItem = 63;  // " so that it is a multiple of …"

// Limits of the stored and entered values: a pane lays a line out in 32-bit pixels and draws text
// of at most a few hundred points.
constexpr int32_t kMaxResiduesPerLine = 10000;
constexpr int32_t kMaxGroupSize = 10000;
constexpr int32_t kMaxGroupSpacing = 1000;  // per cent of a cell, or pixels
constexpr int16_t kMaxResidueSize = 127;

class TSequenceFormat {
 public:
  // The defaults of a DNA format (kind 1) or of any other kind: Monaco 10, measured by 'A' for
  // DNA and 'W' otherwise, groups of 10 one cell apart, 50 residues a line.
  explicit TSequenceFormat(int32_t kind);
  TSequenceFormat(const TSequenceFormat& other) = default;
  TSequenceFormat& operator=(const TSequenceFormat& other) = default;
  std::shared_ptr<TSequenceFormat> Clone() const { return std::make_shared<TSequenceFormat>(*this); }
  // Copies every stored field and the metrics (nothing when it is the same object).
  void Assign(const TSequenceFormat& other);

  // ---- Stored fields ----
  int32_t nameJustification = 1;    // justification menu index 0-4 of the name column
  RGBColor rulerColor{0, 0, 0};
  int32_t numberJustification = 3;  // of the number column
  int16_t font = 0;
  int16_t size = 10;
  uint8_t measuringLetter = 'A';
  bool proportional = false;        // worked out again by ComputeMetrics
  int16_t grouping = 1;             // 1 residues drawn in groups, 0 not
  int16_t relativeSpacing = 1;      // 1 spacing in per cent of a cell, 0 in pixels
  int16_t lineBreakMode = 2;        // text-mode breaks: 1 after each group, 2 after each line
  int32_t groupSize = 10;
  int32_t spacing = 100;
  int32_t residuesPerLine = 50;

  // ---- Metrics (from ComputeMetrics) ----
  int16_t lineHeight = 0;
  int16_t cellWidth = 0;
  int16_t groupGap = 0;
  int16_t leading = 0;
  int16_t ascent = 0;
  int16_t descent = 0;
  int32_t lineWidth = 0;

  // Measures the font in the invisible work port: proportional when the letters of the
  // font-test alphabet differ in width; cell width the measuring letter's width; the group gap
  // and the line width from the spacing and grouping. Grouping with a group size below 1 is a
  // broken contract ("require_throw").
  void ComputeMetrics();

  // Font (attribute 5) and size (attribute 8) as the Format menus see them.
  void GetFormatAttributes(TFormatString& format) const;
  // Takes the font and size a format value gives; the metrics follow. True when either was taken.
  bool ApplyFormatAttributes(const TFormatString& format);

  // The format dialog (view 11301); true when confirmed. Residues per line that are not a whole
  // number of groups are rounded down to whole groups, and never below one group, and alert 1002
  // says so.
  bool EditFormat();
  // The rule the dialog applies to an entered line length: whole groups, at least one.
  static int32_t RoundToGroups(int32_t residuesPerLine, int32_t groupSize);
};

void ReadSequenceFormat(TSequenceFormat& format, CStream_AC& stream);
void WriteSequenceFormat(const TSequenceFormat& format, CStream_AC& stream);
// Whether the two differ in what is stored (the metrics follow from it).
bool SequenceFormatsDiffer(const TSequenceFormat& a, const TSequenceFormat& b);
constexpr int64_t kStoredSequenceFormatSize = 32;

// The number of the font the format uses by default ("monaco").
int16_t DefaultResidueFont();
