// The format value: the one value in which formatting travels through the program (the format of
// a selection, a format change, the entry of a style sheet).
//
// A value is a set of attributes, each an item of a tag byte, a length byte L (0 to 255) and L
// data bytes, placed end to end in one memory block (no padding, no terminator). A tag occurs at
// most once; setting a present tag rewrites its item in place, a new tag is appended, so items
// keep the order in which their tags were first set. Length 0 means *mixed*: the attribute applies
// but the selection holds different values. Numbers inside the data are big-endian, in memory as
// on disk; the accessors below convert.
//
// Stored form (written in place by the owner, never as an object record): int32 byte count, then
// the item block as it is.
#pragma once

#include <cstdint>

#include "platform/core/Handles.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "platform/gfx/QDTypes.h"

class CStream_AC;

// Attribute tags. 7 is free; 64 and 70 belong to one plot each.
enum : uint8_t {
  kFormatColor = 1,             // RGB, a colour without a role
  kFormatPenWidth = 2,          // int16
  kFormatFillPattern = 3,       // FillPatternRecord, 10 bytes
  kFormatPenColor = 4,          // RGB
  kFormatFont = 5,              // int16 font family
  kFormatFace = 6,              // TextFaceRecord, 12 bytes (4 bytes: applicable bits only, mixed)
  kFormatSize = 8,              // int16 points
  kFormatTextForeColor = 9,     // RGB
  kFormatLineStyle = 10,        // int16 style twice
  kFormatArrowHeads = 11,       // int16 head width, int16 head length
  kFormatCornerRounding = 12,   // int16 height, int16 width
  kFormatJustification = 13,    // uint8: 0 default, 1 left, 2 centre, 3 right, 4 full
  kFormatBaselineShift = 14,    // int16 amount, int16 unit (1 percent, 0 points)
  kFormatNumeric = 15,          // NumericFormat, 4 bytes
  kFormatLineSpacing = 16,      // int32 16.16 factor
  kFormatGraphicFrame = 17,     // the 80-byte graphic frame record
  kFormatHelicalOptions = 64,   // uint8 bit set
  kFormatAlignmentColors = 70,  // four RGB colours, then 8 bytes
};

constexpr ClassID_AC kFormatStringSignature = 0x10004;

// Fill pattern of shapes: filled flag (1 filled, 0 not), a zero byte, the 8-byte pattern.
struct FillPatternRecord {
  uint8_t filled = 0;
  uint8_t zero = 0;
  Pattern pattern;
};
constexpr int kFillPatternRecordSize = 10;

// Text face: the style bits that the selection can take, the bits that are set, and the bits for
// which the set bit holds over the whole selection.
struct TextFaceRecord {
  uint32_t applicable = 127;
  uint32_t set = 0;
  uint32_t uniform = 0xFFFFFFFF;
  friend bool operator==(const TextFaceRecord&, const TextFaceRecord&) = default;
};

// One entry of the font menu: a distinct font, style and size of the selection's style runs,
// with its colour when it has one.
struct StyleMark {
  int16_t font = 0;
  int16_t style = 0;
  int16_t size = 0;
  uint8_t hasColor = 0;
  uint8_t spare = 0;
  RGBColor color;
  friend bool operator==(const StyleMark&, const StyleMark&) = default;
};

class TFormatString : public MStreamable_AC {
 public:
  TFormatString() = default;
  TFormatString(const TFormatString& other);
  TFormatString& operator=(const TFormatString& other);
  ~TFormatString() override;
  virtual TFormatString* Clone() const;

  ClassID_AC GetStreamSignature() const override { return kFormatStringSignature; }
  // Reads the count and the block; a count of 0 leaves the value as it was. A count that runs
  // past the stream, or items that do not fill the block exactly, are a damaged stream.
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // A byte copy of other (an absent block gives an empty block).
  void Assign(const TFormatString& other);
  // Block size 0 (made when there was none).
  void Clear();

  // Writes the attribute, appending an item for a new tag; length 0 marks it mixed.
  void SetAttribute(uint8_t tag, uint8_t length, const void* data);
  // Present: copies min(maxLength, stored length) bytes, hasValue when that count is not 0.
  // Absent: false, hasValue false, buffer untouched.
  bool GetAttribute(uint8_t tag, int32_t maxLength, void* buffer, bool& hasValue) const;
  // As GetAttribute, answering the bytes copied through length (0 when absent or mixed). With a
  // null buffer it answers the stored length.
  bool GetAttributeValue(uint8_t tag, int32_t& length, void* buffer) const;
  bool HasAttribute(uint8_t tag) const { return FindAttribute(tag) >= 0; }
  void RemoveAttribute(uint8_t tag);
  // The union of both values; an attribute on which they disagree becomes mixed.
  void MergeFrom(const TFormatString& other);
  // True when at least one item has a value.
  bool HasAnyValue() const;
  // The first item byte; the logic error when the value has never had a block.
  uint8_t* GetData() const;
  int32_t GetSize() const { return int32_t(GetHandleSize(fItems)); }
  bool IsEmpty() const { return GetSize() == 0; }
  void AddMemorySize(int32_t& total, bool includeSelf) const;
  // Same items in the same order.
  bool SameBytes(const TFormatString& other) const;

  // Item walking: offsets of items in the block, -1 for none.
  int32_t FindAttribute(uint8_t tag) const;
  int32_t FirstAttribute() const { return IsEmpty() ? -1 : 0; }
  int32_t NextAttribute(int32_t offset) const;
  int32_t AppendAttribute();
  void WriteAttributeAt(int32_t offset, uint8_t tag, uint8_t length, const void* data);
  void ResizeAttributeAt(int32_t offset, uint8_t newLength);
  void RemoveAttributeAt(int32_t offset);
  // Copies the item's tag and min(length, stored) bytes; answers the count through length.
  void CopyAttributeAt(int32_t offset, uint8_t& tag, int32_t& length, void* buffer) const;

 private:
  uint8_t ItemLength(int32_t offset) const { return uint8_t((*fItems)[offset + 1]); }
  // Whether the block is a whole number of items.
  bool ItemsFillBlock() const;

  Handle fItems = nullptr;
};

TFormatString* NewFormatString();

// Big-endian numbers in data bytes.
inline uint16_t GetBigEndian16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint16_t((b[0] << 8) | b[1]);
}
inline uint32_t GetBigEndian32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
inline void PutBigEndian16(void* p, uint16_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 8);
  b[1] = uint8_t(v);
}
inline void PutBigEndian32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 24);
  b[1] = uint8_t(v >> 16);
  b[2] = uint8_t(v >> 8);
  b[3] = uint8_t(v);
}
void PutBigEndianRGB(void* p, const RGBColor& c);
RGBColor GetBigEndianRGB(const void* p);

// Typed accessors of single attributes. The setters write a value, or mark the attribute mixed
// when hasValue is false; the getters answer present and leave the caller's value as it was when
// the attribute is absent or mixed.
void SetFormatShort(TFormatString& format, uint8_t tag, int16_t value, bool hasValue = true);
bool GetFormatShort(const TFormatString& format, uint8_t tag, int16_t& value, bool& hasValue);
void SetFormatTwoShorts(TFormatString& format, uint8_t tag, int16_t first, int16_t second,
                        bool hasValue = true);
bool GetFormatTwoShorts(const TFormatString& format, uint8_t tag, int16_t& first, int16_t& second,
                        bool& hasValue);
void SetFormatLong(TFormatString& format, uint8_t tag, int32_t value, bool hasValue = true);
bool GetFormatLong(const TFormatString& format, uint8_t tag, int32_t& value, bool& hasValue);
void SetFormatByte(TFormatString& format, uint8_t tag, uint8_t value, bool hasValue = true);
bool GetFormatByte(const TFormatString& format, uint8_t tag, uint8_t& value, bool& hasValue);
void SetFormatRGB(TFormatString& format, uint8_t tag, const RGBColor& rgb, bool hasValue = true);
bool GetFormatRGB(const TFormatString& format, uint8_t tag, RGBColor& rgb, bool& hasValue);
// The 12-byte face, or with hasValue false the 4-byte form holding the applicable bits alone.
void SetFormatTextFace(TFormatString& format, const TextFaceRecord& face, bool hasValue = true);

// Fill pattern (tag 3).
void SetFormatFillPattern(const FillPatternRecord& record, TFormatString& format, bool hasValue);
bool GetFormatFillPattern(FillPatternRecord& record, const TFormatString& format, bool& hasValue);
// The flag bytes or any pattern byte differ; the second byte is not compared.
bool FillPatternsDiffer(const FillPatternRecord& a, const FillPatternRecord& b);

// Colours with fallbacks: the first present tag answers (even when it is mixed).
bool GetFormatPenColor(RGBColor& rgb, const TFormatString& format, bool& hasValue);       // 4, 1
bool GetFormatTextForeColor(RGBColor& rgb, const TFormatString& format, bool& hasValue);  // 9, 1
bool GetFormatAnyColor(RGBColor& rgb, const TFormatString& format, bool& hasValue);       // 1, 4, 9

// Face (tag 6). The caller presets face (applicable 127, set 0, uniform all ones) and hasValue
// false: a 12-byte value replaces the record and sets hasValue; another non-zero length replaces
// only the applicable bits; a mixed value leaves both; an absent tag answers false and writes
// neither.
bool GetFormatTextFace(TextFaceRecord& face, const TFormatString& format, bool& hasValue);

// Justification conversions: popup index and text justification codes (0 default, -2 left,
// 1 centre, -1 right), the styled-text engine's codes (0 to 5) and kFormatJustification values.
int16_t MenuIndexToJustification(int16_t index);
int16_t JustificationToMenuIndex(int16_t code);
uint8_t JustificationFromTextEngine(int16_t code);
int16_t JustificationToTextEngine(uint8_t value);
