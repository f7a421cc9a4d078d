// Per-residue display styles of a sequence: a table of distinct styles (face bits and colour) and
// runs giving the raw position where each style begins. The runs move with the residues on every
// insertion and deletion, are cut out with a copied range and are stored with the sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"

class CStream_AC;
class TSequence;

// Face bits of the styled-text engine used here.
enum : int32_t {
  kFaceBold = 0x01,
  kFaceItalic = 0x02,
  kFaceUnderline = 0x04,
  kFaceOutline = 0x08,
  kFaceShadow = 0x10,
  kFaceCondense = 0x20,
  kFaceExtend = 0x40,
};
// The face bits a residue may carry.
constexpr int32_t kResidueFaceBits = 0x98A0F;

struct ResidueStyle {
  int32_t face = 0;
  RGBColor color;
  bool operator==(const ResidueStyle&) const = default;
};

struct StyleRun {
  int16_t styleIndex = 0;
  int32_t start = 0;
  bool operator==(const StyleRun&) const = default;
};

struct SequenceStyleRuns {
  int32_t length = 0;
  std::vector<StyleRun> runs;
  std::vector<ResidueStyle> styles;
};

// Condense is set exactly when bold or outline is.
int32_t ApplyFaceRule(int32_t face);

void InitStyleRuns(SequenceStyleRuns& runs, int32_t length, const ResidueStyle& style);
void ResetStyleRuns(SequenceStyleRuns& runs, int32_t length, const ResidueStyle& style);
// Sets the length; adds the style and a run at 0 only when there are no runs.
void FitStyleRuns(SequenceStyleRuns& runs, int32_t length, const ResidueStyle& style);
void CopyStyleRunsRange(SequenceStyleRuns& destination, const SequenceStyleRuns& source,
                        int32_t start, int32_t end);
// The index (0-based) of the run holding the position; the logic error when there are no runs.
int32_t RunIndexAt(const SequenceStyleRuns& runs, int32_t position);
// After count residues were opened at position (count > 0) or the -count residues before it
// removed (count < 0).
void ShiftStyleRuns(SequenceStyleRuns& runs, int32_t position, int32_t count);
void SplitStyleRunsAt(SequenceStyleRuns& runs, int32_t start, int32_t end);
// The style's index among the styles, added when new.
int16_t FindOrAddStyle(SequenceStyleRuns& runs, const ResidueStyle& style);
// Face value: the bits set and the mask of bits it decides (the three-word format form).
void ApplyStyleToRange(SequenceStyleRuns& runs, int32_t start, int32_t end, bool faceGiven,
                       int32_t faceSet, int32_t faceMask, bool colorGiven, const RGBColor& color);
void MergeStyleRuns(SequenceStyleRuns& runs);

// The format a selection shows in the Format menu, as the attribute bytes the format value
// carries: the face attribute (tag 6) in its three-word form (12 bytes) or its four-byte form,
// and the colour attribute (tag 9), mixed when the runs differ.
struct SelectionFormat {
  bool any = false;              // false for an empty selection: nothing is set
  std::string faceAttribute;     // 12 or 4 big-endian bytes
  bool colorCommon = false;
  RGBColor color;
};
SelectionFormat GetStyleRunsFormat(const SequenceStyleRuns& runs, int32_t start, int32_t end);
// A style changed by a format value's face (three-word form: set bits and mask) and colour;
// answers whether either was given.
bool ApplyFormatToStyle(ResidueStyle& style, bool faceGiven, int32_t faceSet, int32_t faceMask,
                        bool colorGiven, const RGBColor& color);

// Stored form: length, run count, runs (int16 style, int32 start), style count, styles (int32
// face, three uint16). Streams of version 0x01507FFF or older hold byte counts instead.
constexpr int32_t kLastStyleRunsByteCountVersion = 0x01507FFF;
void WriteStyleRuns(CStream_AC& stream, const SequenceStyleRuns& runs);
void ReadStyleRuns(CStream_AC& stream, SequenceStyleRuns& runs, int32_t version);
void WriteResidueStyle(CStream_AC& stream, const ResidueStyle& style);
ResidueStyle ReadResidueStyle(CStream_AC& stream);

// Walks the runs over a range.
class StyleRunIterator {
 public:
  explicit StyleRunIterator(const SequenceStyleRuns& runs);
  StyleRunIterator(const SequenceStyleRuns& runs, int32_t start, int32_t end);
  void SetRange(int32_t start, int32_t end);
  void Reset();
  bool HasMore() const { return fCurrent >= 0; }
  void Next();
  void Get(ResidueStyle& style, int32_t& start, int32_t& length) const;

 private:
  const SequenceStyleRuns& fRuns;
  int32_t fCurrentStart = 0;
  int32_t fStart = 0;
  int32_t fEnd = 0;
  int32_t fCurrent = -1;
  int32_t fFirst = -1;
  int32_t fLast = -1;
};

// Keeps a sequence's runs in ungapped indexes while its gaps change (realignment).
struct StyleRunsSaver {
  TSequence* sequence = nullptr;
  SequenceStyleRuns runs;
  int32_t count = 0;
  bool converted = false;
};
void SaveStyleRunsUngapped(StyleRunsSaver& saver, TSequence* sequence);
void RestoreStyleRunsGapped(StyleRunsSaver& saver);
