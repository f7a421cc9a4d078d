/*
 * Keeps formatting as a packed run of tag, length and data items in one handle block, and converts
 * typed values to and from the big-endian bytes inside it. Typed setters encode into a small local
 * buffer for SetAttribute, which finds or appends the item and resizes it in place; typed getters
 * search by tag, copy the bytes out and decode them. Items are addressed by byte offset, and an
 * offset holds only until an item before it is resized or removed. fItems may be null until the
 * first write.
 */
#include "ui/FormatString.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

// ---- making and copying

TFormatString::TFormatString(const TFormatString& other) : MStreamable_AC(other) {
  // A missing block stays missing in the copy, where Assign would make an empty one; GetData fails
  // on the former and accepts the latter.
  if (other.fItems != nullptr) fItems = HandToHand(other.fItems);
}

TFormatString& TFormatString::operator=(const TFormatString& other) {
  if (this != &other) Assign(other);
  return *this;
}

TFormatString::~TFormatString() { DisposeHandle(fItems); }

TFormatString* TFormatString::Clone() const { return new TFormatString(*this); }

TFormatString* NewFormatString() { return new TFormatString(); }

void TFormatString::Assign(const TFormatString& other) {
  if (this == &other) return;
  size_t size = GetHandleSize(other.fItems);
  if (fItems == nullptr)
    fItems = NewHandle(size);
  else
    SetHandleSize(fItems, size);
  // With size 0 the source handle may be null, so it must not be dereferenced.
  if (size != 0) std::memcpy(*fItems, *other.fItems, size);
}

void TFormatString::Clear() {
  // A block of size 0 is kept or made instead of none, so GetData works afterwards.
  if (fItems == nullptr)
    fItems = NewHandle(0);
  else
    SetHandleSize(fItems, 0);
}

uint8_t* TFormatString::GetData() const {
  Require(fItems != nullptr);
  return reinterpret_cast<uint8_t*>(*fItems);
}

void TFormatString::AddMemorySize(int32_t& total, bool includeSelf) const {
  if (includeSelf) total += int32_t(sizeof(*this));
  total += GetSize();
}

bool TFormatString::SameBytes(const TFormatString& other) const {
  int32_t size = GetSize();
  return size == other.GetSize() && (size == 0 || std::memcmp(*fItems, *other.fItems, size_t(size)) == 0);
}

// ---- item walking

int32_t TFormatString::NextAttribute(int32_t offset) const {
  int32_t size = GetSize();
  if (offset < 0 || offset + 2 > size) return -1;
  // For the block 02 02 00 05 06 00, offset 0 gives 0 + 2 + 2 = 4, a mixed item; offset 4 gives 6,
  // where no header fits, so the answer is -1.
  int32_t next = offset + 2 + ItemLength(offset);
  return next + 2 <= size ? next : -1;
}

int32_t TFormatString::FindAttribute(uint8_t tag) const {
  // The stored char is cast to uint8_t, since a signed char would never equal a tag above 127.
  for (int32_t offset = FirstAttribute(); offset >= 0; offset = NextAttribute(offset))
    if (uint8_t((*fItems)[offset]) == tag) return offset;
  return -1;
}

// Adds an item with tag 0 and length 0 and answers its offset, the old size. The caller must write
// the real tag next, as SetAttribute does.
int32_t TFormatString::AppendAttribute() {
  int32_t offset = GetSize();
  if (fItems == nullptr)
    fItems = NewHandle(2);
  else
    SetHandleSize(fItems, size_t(offset) + 2);
  (*fItems)[offset] = 0;
  (*fItems)[offset + 1] = 0;
  return offset;
}

// Shifts the items behind this one; bytes added to its data hold leftovers until the caller writes
// them. For an item of length 2 at offset 0 in a 10-byte block, newLength 4 gives delta 2, and the
// 6 bytes from offset 4 move to offset 6 in a block of 12.
void TFormatString::ResizeAttributeAt(int32_t offset, uint8_t newLength) {
  int32_t size = GetSize();
  int32_t oldLength = ItemLength(offset);
  int32_t dataEnd = offset + 2 + oldLength;
  int32_t delta = int32_t(newLength) - oldLength;
  if (delta > 0) {
    // Grow first: a failure leaves the value unchanged.
    SetHandleSize(fItems, size_t(size + delta));
    std::memmove(*fItems + dataEnd + delta, *fItems + dataEnd, size_t(size - dataEnd));
  } else if (delta < 0) {
    // Shrinking moves the tail down first, because cutting the block first would lose its last
    // bytes.
    std::memmove(*fItems + dataEnd + delta, *fItems + dataEnd, size_t(size - dataEnd));
    SetHandleSize(fItems, size_t(size + delta));
  }
  (*fItems)[offset + 1] = char(newLength);
}

void TFormatString::WriteAttributeAt(int32_t offset, uint8_t tag, uint8_t length, const void* data) {
  // The resize comes first, so that the copy below cannot run into the next item.
  if (ItemLength(offset) != length) ResizeAttributeAt(offset, length);
  (*fItems)[offset] = char(tag);
  if (length != 0) std::memmove(*fItems + offset + 2, data, length);
}

void TFormatString::RemoveAttributeAt(int32_t offset) {
  HandleDelete(fItems, size_t(offset), size_t(2 + ItemLength(offset)));
}

void TFormatString::CopyAttributeAt(int32_t offset, uint8_t& tag, int32_t& length, void* buffer) const {
  tag = uint8_t((*fItems)[offset]);
  // On entry length is the room in buffer: room 4 for 10 stored bytes copies 4, and a negative
  // room counts as 0.
  int32_t count = std::min<int32_t>(std::max<int32_t>(length, 0), ItemLength(offset));
  if (count != 0 && buffer != nullptr) std::memcpy(buffer, *fItems + offset + 2, size_t(count));
  length = count;
}

// ---- attributes

void TFormatString::SetAttribute(uint8_t tag, uint8_t length, const void* data) {
  int32_t offset = FindAttribute(tag);
  if (offset < 0) offset = AppendAttribute();
  WriteAttributeAt(offset, tag, length, data);
}

bool TFormatString::GetAttribute(uint8_t tag, int32_t maxLength, void* buffer, bool& hasValue) const {
  int32_t offset = FindAttribute(tag);
  if (offset < 0) {
    hasValue = false;
    return false;
  }
  uint8_t t;
  int32_t count = maxLength;
  CopyAttributeAt(offset, t, count, buffer);
  // A present but mixed attribute answers true with hasValue false, so callers must look at both.
  hasValue = count != 0;
  return true;
}

bool TFormatString::GetAttributeValue(uint8_t tag, int32_t& length, void* buffer) const {
  int32_t offset = FindAttribute(tag);
  if (offset < 0) {
    length = 0;
    return false;
  }
  // Here length is only an output; with a buffer it must hold the room on entry.
  if (buffer == nullptr) {
    length = ItemLength(offset);
    return true;
  }
  uint8_t t;
  CopyAttributeAt(offset, t, length, buffer);
  return true;
}

void TFormatString::RemoveAttribute(uint8_t tag) {
  int32_t offset = FindAttribute(tag);
  if (offset >= 0) RemoveAttributeAt(offset);
}

bool TFormatString::HasAnyValue() const {
  for (int32_t offset = FirstAttribute(); offset >= 0; offset = NextAttribute(offset))
    if (ItemLength(offset) != 0) return true;
  return false;
}

// Attributes found only here stay as they are, and those found only in other are copied, mixed
// ones included. For a shared tag with 00 0C here and 00 0A there, the item drops to length 0.
// Once mixed it stays mixed through later merges, so values can be folded in one at a time.
void TFormatString::MergeFrom(const TFormatString& other) {
  if (other.IsEmpty()) return;
  uint8_t data[255];
  for (int32_t from = other.FirstAttribute(); from >= 0; from = other.NextAttribute(from)) {
    uint8_t tag;
    int32_t length = 255;
    other.CopyAttributeAt(from, tag, length, data);
    int32_t mine = FindAttribute(tag);
    if (mine < 0) {
      SetAttribute(tag, uint8_t(length), data);
    } else {
      int32_t myLength = ItemLength(mine);
      if (myLength != 0 &&
          (myLength != length || std::memcmp(*fItems + mine + 2, data, size_t(length)) != 0))
        ResizeAttributeAt(mine, 0);
    }
  }
}

// ---- stream form

bool TFormatString::ItemsFillBlock() const {
  // A size of 1, or a last item whose length points past the end, leaves offset unequal to size.
  // ItemLength is read only where both header bytes lie inside the block.
  int32_t size = GetSize();
  int32_t offset = 0;
  while (offset + 2 <= size) offset += 2 + ItemLength(offset);
  return offset == size;
}

void TFormatString::ReadFrom(CStream_AC& stream) {
  int32_t count = stream.ReadLong();
  if (count == 0) return;
  if (count < 0) ThrowCException(badFileFormat);
  // Tested before the block is allocated, so a damaged count cannot ask for memory that the stream
  // could not fill.
  if (count > stream.GetRemaining()) ThrowCException(eofErr);
  // Read into a new block so that a failure leaves the value as it was.
  TFormatString read;
  read.fItems = NewHandle(size_t(count));
  stream.ReadBytes(*read.fItems, count);
  if (!read.ItemsFillBlock()) ThrowCException(badFileFormat);
  // After the swap the local value owns the old block and its destructor disposes it; on a throw
  // above, it disposes the new one instead.
  std::swap(fItems, read.fItems);
}

void TFormatString::WriteTo(CStream_AC& stream) const {
  int32_t size = GetSize();
  stream.WriteLong(size);
  if (size != 0) stream.WriteBytes(*fItems, size);
}

// ---- big-endian helpers and typed accessors

void PutBigEndianRGB(void* p, const RGBColor& c) {
  uint8_t* b = static_cast<uint8_t*>(p);
  PutBigEndian16(b, c.red);
  PutBigEndian16(b + 2, c.green);
  PutBigEndian16(b + 4, c.blue);
}

RGBColor GetBigEndianRGB(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return RGBColor{GetBigEndian16(b), GetBigEndian16(b + 2), GetBigEndian16(b + 4)};
}

namespace {

// Reads exactly size bytes of an attribute; hasValue only when the stored length is that size.
bool GetFixedAttribute(const TFormatString& format, uint8_t tag, int32_t size, uint8_t* buffer,
                       bool& hasValue) {
  // length goes in as the buffer size and comes back as the bytes copied; a shorter item leaves
  // hasValue false although the attribute is present.
  int32_t length = size;
  bool present = format.GetAttributeValue(tag, length, buffer);
  hasValue = present && length == size;
  return present;
}

}  // namespace

// The value is encoded even when hasValue is false, since length 0 then keeps SetAttribute from
// copying it. A value of -2 is stored as FF FE, and GetFormatShort gets it back through the
// int16_t cast.
void SetFormatShort(TFormatString& format, uint8_t tag, int16_t value, bool hasValue) {
  uint8_t b[2];
  PutBigEndian16(b, uint16_t(value));
  format.SetAttribute(tag, hasValue ? 2 : 0, b);
}

bool GetFormatShort(const TFormatString& format, uint8_t tag, int16_t& value, bool& hasValue) {
  uint8_t b[2];
  bool present = GetFixedAttribute(format, tag, 2, b, hasValue);
  if (hasValue) value = int16_t(GetBigEndian16(b));
  return present;
}

void SetFormatTwoShorts(TFormatString& format, uint8_t tag, int16_t first, int16_t second, bool hasValue) {
  uint8_t b[4];
  PutBigEndian16(b, uint16_t(first));
  PutBigEndian16(b + 2, uint16_t(second));
  format.SetAttribute(tag, hasValue ? 4 : 0, b);
}

bool GetFormatTwoShorts(const TFormatString& format, uint8_t tag, int16_t& first, int16_t& second,
                        bool& hasValue) {
  uint8_t b[4];
  bool present = GetFixedAttribute(format, tag, 4, b, hasValue);
  if (hasValue) {
    first = int16_t(GetBigEndian16(b));
    second = int16_t(GetBigEndian16(b + 2));
  }
  return present;
}

void SetFormatLong(TFormatString& format, uint8_t tag, int32_t value, bool hasValue) {
  uint8_t b[4];
  PutBigEndian32(b, uint32_t(value));
  format.SetAttribute(tag, hasValue ? 4 : 0, b);
}

bool GetFormatLong(const TFormatString& format, uint8_t tag, int32_t& value, bool& hasValue) {
  uint8_t b[4];
  bool present = GetFixedAttribute(format, tag, 4, b, hasValue);
  if (hasValue) value = int32_t(GetBigEndian32(b));
  return present;
}

void SetFormatByte(TFormatString& format, uint8_t tag, uint8_t value, bool hasValue) {
  format.SetAttribute(tag, hasValue ? 1 : 0, &value);
}

bool GetFormatByte(const TFormatString& format, uint8_t tag, uint8_t& value, bool& hasValue) {
  uint8_t b = 0;
  bool present = GetFixedAttribute(format, tag, 1, &b, hasValue);
  if (hasValue) value = b;
  return present;
}

void SetFormatRGB(TFormatString& format, uint8_t tag, const RGBColor& rgb, bool hasValue) {
  uint8_t b[6];
  PutBigEndianRGB(b, rgb);
  format.SetAttribute(tag, hasValue ? 6 : 0, b);
}

bool GetFormatRGB(const TFormatString& format, uint8_t tag, RGBColor& rgb, bool& hasValue) {
  uint8_t b[6];
  bool present = GetFixedAttribute(format, tag, 6, b, hasValue);
  if (hasValue) rgb = GetBigEndianRGB(b);
  return present;
}

// A mixed face keeps four bytes, the first word of b, so applicable must stay first in the layout.
// HasAnyValue therefore counts a mixed face as a value, unlike other mixed attributes.
void SetFormatTextFace(TFormatString& format, const TextFaceRecord& face, bool hasValue) {
  uint8_t b[12];
  PutBigEndian32(b, face.applicable);
  PutBigEndian32(b + 4, face.set);
  PutBigEndian32(b + 8, face.uniform);
  format.SetAttribute(kFormatFace, hasValue ? 12 : 4, b);
}

void SetFormatFillPattern(const FillPatternRecord& record, TFormatString& format, bool hasValue) {
  uint8_t b[kFillPatternRecordSize];
  b[0] = record.filled;
  b[1] = record.zero;
  std::memcpy(b + 2, record.pattern.pat, 8);
  format.SetAttribute(kFormatFillPattern, hasValue ? kFillPatternRecordSize : 0, b);
}

bool GetFormatFillPattern(FillPatternRecord& record, const TFormatString& format, bool& hasValue) {
  uint8_t b[kFillPatternRecordSize];
  bool present = GetFixedAttribute(format, kFormatFillPattern, kFillPatternRecordSize, b, hasValue);
  if (hasValue) {
    record.filled = b[0];
    record.zero = b[1];
    std::memcpy(record.pattern.pat, b + 2, 8);
  }
  return present;
}

// The flags are compared as raw bytes, so 1 and 2 differ though neither is 0.
bool FillPatternsDiffer(const FillPatternRecord& a, const FillPatternRecord& b) {
  return a.filled != b.filled || std::memcmp(a.pattern.pat, b.pattern.pat, 8) != 0;
}

namespace {

// The first of the tags that is present answers.
bool GetFirstColor(RGBColor& rgb, const TFormatString& format, bool& hasValue,
                   std::initializer_list<uint8_t> tags) {
  for (uint8_t tag : tags)
    if (format.HasAttribute(tag)) return GetFormatRGB(format, tag, rgb, hasValue);
  hasValue = false;
  return false;
}

}  // namespace

bool GetFormatPenColor(RGBColor& rgb, const TFormatString& format, bool& hasValue) {
  return GetFirstColor(rgb, format, hasValue, {kFormatPenColor, kFormatColor});
}

bool GetFormatTextForeColor(RGBColor& rgb, const TFormatString& format, bool& hasValue) {
  return GetFirstColor(rgb, format, hasValue, {kFormatTextForeColor, kFormatColor});
}

bool GetFormatAnyColor(RGBColor& rgb, const TFormatString& format, bool& hasValue) {
  return GetFirstColor(rgb, format, hasValue, {kFormatColor, kFormatPenColor, kFormatTextForeColor});
}

bool GetFormatTextFace(TextFaceRecord& face, const TFormatString& format, bool& hasValue) {
  uint8_t b[12];
  int32_t length = 12;
  if (!format.GetAttributeValue(kFormatFace, length, b)) return false;
  if (length == 12) {
    face.applicable = GetBigEndian32(b);
    face.set = GetBigEndian32(b + 4);
    face.uniform = GetBigEndian32(b + 8);
    hasValue = true;
  } else {
    // The short form carries the applicable bits alone (a shorter one gives what it holds).
    if (length != 0) {
      // The zeroed word stands in for missing low bytes: 00 00 00 7F gives 127, while a two-byte
      // item 00 01 gives 0x00010000.
      uint8_t word[4] = {0, 0, 0, 0};
      std::memcpy(word, b, size_t(std::min<int32_t>(length, 4)));
      face.applicable = GetBigEndian32(word);
    }
    hasValue = false;
  }
  return true;
}

// ---- justification

int16_t MenuIndexToJustification(int16_t index) {
  // These pairs are the inverse of JustificationToMenuIndex; any other index becomes the default
  // 0, which also maps back to 0.
  switch (index) {
    case 1: return -2;
    case 2: return 1;
    case 3: return -1;
    default: return 0;
  }
}

int16_t JustificationToMenuIndex(int16_t code) {
  switch (code) {
    case 1: return 2;
    case -1: return 3;
    case -2: return 1;
    default: return 0;
  }
}

uint8_t JustificationFromTextEngine(int16_t code) {
  // Codes 0 and 4 both give left, 1, and codes 2 and 5 both give right, 3. The way back is
  // therefore lossy: 5 becomes 3 and returns as 2.
  switch (code) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 1;
    case 5: return 3;
    default: return 0;
  }
}

int16_t JustificationToTextEngine(uint8_t value) {
  switch (value) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
  }
}
