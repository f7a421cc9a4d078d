// Fully resolved drawing formats and the format table of a view document.
//
// A FormatDefinition holds pen size and pattern, foreground and background colours, font, face,
// size and text colour in a fixed record with a bit per attribute (the defined mask). Views that
// draw many short runs in a handful of formats (the sequence editor's panes) keep one index into
// their document's TFormatArray per run; equal formats share one entry.
//
// Stored form of a definition (big-endian, 90 bytes): reserved, defined mask, valid mask, save
// mark (int32 each), pen size (int16), pen pattern (8 bytes), foreground and background colours
// (RGB), text font (int16), text face, text size (int32 each), text colour (RGB), the reserved
// attributes 0x100 (int16), 0x200 (int16), 0x400 (int32), 0x800 (two bytes and an int16),
// 0x1000 to 0x8000 (int32 each), applicable faces and uniform faces (uint32 each). Streams of
// version 0x01507FFF or lower follow each definition with 36 bytes that are skipped.
//
// Stored table: an 8-byte header in streams older than 0x01508000 (skipped), int32 count, then the
// save-marked definitions in table order, each carrying its save mark.
#pragma once

#include <cstdint>

#include "platform/core/Arrays.h"
#include "platform/core/Types.h"
#include "platform/gfx/QDTypes.h"

class CStream_AC;
class TFormatString;

// Attribute bits of the defined and valid masks.
enum : uint32_t {
  kDefinesPenSize = 0x1,
  kDefinesPenPattern = 0x2,
  kDefinesForeColor = 0x4,
  kDefinesBackColor = 0x8,
  kDefinesTextFont = 0x10,
  kDefinesTextFace = 0x20,
  kDefinesTextSize = 0x40,
  kDefinesTextColor = 0x80,
  kDefinesReserved100 = 0x100,
  kDefinesReserved200 = 0x200,
  kDefinesReserved400 = 0x400,
  kDefinesReserved800 = 0x800,
  kDefinesReserved1000 = 0x1000,
  kDefinesReserved2000 = 0x2000,
  kDefinesReserved4000 = 0x4000,
  kDefinesReserved8000 = 0x8000,
};

constexpr int32_t kFormatDefinitionSize = 90;
constexpr int32_t kOldFormatDefinitionExtra = 36;
constexpr int32_t kLastVersionWithDefinitionExtra = 0x01507FFF;
constexpr int32_t kFirstVersionWithoutTableHeader = 0x01508000;

struct FormatDefinition {
  int32_t reserved = 0;
  uint32_t definedMask = 0;
  uint32_t validMask = 0;
  int32_t saveMark = 0;
  int16_t penSize = 0;
  Pattern penPattern;
  RGBColor foreColor;
  RGBColor backColor;
  int16_t textFont = 0;
  int32_t textFace = 0;
  int32_t textSize = 0;
  RGBColor textColor;
  int16_t reserved100 = 0;
  int16_t reserved200 = 0;
  int32_t reserved400 = 0;
  uint8_t reserved800a = 0;
  uint8_t reserved800b = 0;
  int16_t reserved800c = 0;
  int32_t reserved1000 = 0;
  int32_t reserved2000 = 0;
  int32_t reserved4000 = 0;
  int32_t reserved8000 = 0;
  uint32_t applicableFaces = 0xFFFFFFFF;
  uint32_t uniformFaces = 0xFFFFFFFF;

  // The empty definition: reserved word, masks and save mark 0, both face words all ones. The
  // attribute fields keep what they held.
  void Init();
  // Reserved word and both masks 0, the values kept.
  void ClearMasks();
  // Equal defined masks and equal values of every defined attribute.
  bool Equals(const FormatDefinition& other) const;
  // Collects other into this definition (see the source for the rule).
  void MergeFrom(const FormatDefinition& other);
  // Takes the font, face, size and text colour of a format value.
  void ApplyFormatString(const TFormatString& format);
  // Writes the defined text attributes into a format value (mixed where not valid).
  void ToFormatString(TFormatString& format) const;
  // Sets the current port from the defined attributes.
  void ApplyToPort() const;
  // The widest single character of a zero-terminated string in this format (0 for none).
  int16_t MaxCharWidth(const char* characters) const;
  // Whether every character of a non-empty zero-terminated string is as wide as the first.
  bool IsFixedPitch(const char* characters) const;
};

void ReadFormatDefinition(CStream_AC& stream, FormatDefinition& definition);
void WriteFormatDefinition(CStream_AC& stream, const FormatDefinition& definition);

class TFormatArray : public TemplateArray_AC<FormatDefinition> {
 public:
  TFormatArray() = default;
  ~TFormatArray() override;

  // 1-based index of the first equal entry, 0 when none.
  ArrayIndex_AC FindDefinition(const FormatDefinition& definition) const;
  // An equal entry's index, or the index of a copy appended.
  ArrayIndex_AC FindOrAddDefinition(const FormatDefinition& definition);
  // Copies the entry (an index out of range gives the caller's record with masks and reserved
  // word 0); the copy's valid mask becomes its defined mask.
  void GetDefinition(ArrayIndex_AC index, FormatDefinition& definition) const;
  void ClearSaveMarks();
  // Marks the entry for saving (its save mark becomes index) and answers it.
  FormatDefinition& MarkForSave(ArrayIndex_AC index);
  // The position of the (last) entry carrying the saved index; the logic error when none does.
  ArrayIndex_AC IndexForSavedIndex(int32_t savedIndex) const;
  // The stored table; reading empties the table first. The stream version is gStreamVersion.
  void ReadTable(CStream_AC& stream);
  void WriteTable(CStream_AC& stream) const;
};
