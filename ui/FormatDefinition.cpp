/*
 * Compares, merges, applies and stores resolved drawing formats, and keeps a table in which equal
 * ones share an entry. A defined bit says that a field carries a value; a valid bit, once
 * definitions are merged, says that the value still agrees among them. GetDefinition prepares a
 * copy that MergeFrom can then narrow and ToFormatString can turn into a format value. For saving,
 * the marks are cleared, the entries in use marked and those written; after reading,
 * IndexForSavedIndex turns a saved index into a position. Reading depends on gStreamVersion, which
 * must be set beforehand.
 */
#include "ui/FormatDefinition.h"

#include <cstring>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "ui/FormatString.h"
#include "ui/WorkPort.h"

// ---- FormatDefinition

void FormatDefinition::Init() {
  reserved = 0;
  definedMask = 0;
  validMask = 0;
  saveMark = 0;
  applicableFaces = 0xFFFFFFFF;
  // All ones also stands for "no faces merged yet": MergeFrom tests for it when both faces are
  // plain.
  uniformFaces = 0xFFFFFFFF;
}

// The save mark and both face words survive, unlike in Init.
void FormatDefinition::ClearMasks() {
  reserved = 0;
  definedMask = 0;
  validMask = 0;
}

namespace {

// The bits of the attributes whose values differ between a and b, among those of mask. The face
// is compared here too; merging treats it apart.
uint32_t DifferingAttributes(const FormatDefinition& a, const FormatDefinition& b, uint32_t mask) {
  uint32_t differ = 0;
  auto check = [&](uint32_t bit, bool equal) {
    // A difference counts only for an attribute asked for in mask, so fields that are not defined
    // may hold anything.
    if ((mask & bit) != 0 && !equal) differ |= bit;
  };
  check(kDefinesPenSize, a.penSize == b.penSize);
  check(kDefinesPenPattern, a.penPattern == b.penPattern);
  check(kDefinesForeColor, a.foreColor == b.foreColor);
  check(kDefinesBackColor, a.backColor == b.backColor);
  check(kDefinesTextFont, a.textFont == b.textFont);
  check(kDefinesTextFace, a.textFace == b.textFace);
  check(kDefinesTextSize, a.textSize == b.textSize);
  check(kDefinesTextColor, a.textColor == b.textColor);
  check(kDefinesReserved100, a.reserved100 == b.reserved100);
  check(kDefinesReserved200, a.reserved200 == b.reserved200);
  check(kDefinesReserved400, a.reserved400 == b.reserved400);
  // Three fields share this one bit, so a difference in any of them marks the whole attribute as
  // differing.
  check(kDefinesReserved800, a.reserved800a == b.reserved800a && a.reserved800b == b.reserved800b &&
                                 a.reserved800c == b.reserved800c);
  check(kDefinesReserved1000, a.reserved1000 == b.reserved1000);
  check(kDefinesReserved2000, a.reserved2000 == b.reserved2000);
  check(kDefinesReserved4000, a.reserved4000 == b.reserved4000);
  check(kDefinesReserved8000, a.reserved8000 == b.reserved8000);
  return differ;
}

}  // namespace

// The valid mask, save mark and the two face words take no part, so an entry found through this
// test may differ from the definition sought in those.
bool FormatDefinition::Equals(const FormatDefinition& other) const {
  return definedMask == other.definedMask && DifferingAttributes(*this, other, definedMask) == 0;
}

// Merging keeps this definition's values and clears valid bits but sets none, so the valid mask
// has to start equal to the defined mask, as GetDefinition leaves it. The other's defined mask is
// not consulted: its fields are compared for whatever is defined here.
void FormatDefinition::MergeFrom(const FormatDefinition& other) {
  // Every defined attribute but the face loses its valid bit when the other's value differs.
  validMask &= ~DifferingAttributes(*this, other, definedMask & ~kDefinesTextFace);
  if ((definedMask & kDefinesTextFace) != 0) {
    // The face stays valid while some style bit is common to every face merged; two plain faces
    // (with nothing merged before) agree.
    if (textFace == 0 && uniformFaces == 0xFFFFFFFF && other.textFace == 0) return;
    // With face 3 here, merging face 1 gives 3 & 1 = 1 and the face stays valid; merging face 2
    // next gives 3 & 2 & 1 = 0 and it becomes mixed. Bits lost here do not come back in later
    // merges.
    uniformFaces = uint32_t(textFace) & uint32_t(other.textFace) & uniformFaces;
    if (uniformFaces == 0) validMask &= ~kDefinesTextFace;
  }
}

// For each attribute the valid bit records that the format value mentions it, the defined bit that
// it brings a value. An attribute present without a value therefore leaves the field and its
// defined bit as they were.
void FormatDefinition::ApplyFormatString(const TFormatString& format) {
  bool hasValue = false;
  int16_t font = 0;
  if (GetFormatShort(format, kFormatFont, font, hasValue)) {
    validMask |= kDefinesTextFont;
    if (hasValue) {
      textFont = font;
      definedMask |= kDefinesTextFont;
    }
  }
  TextFaceRecord face;
  hasValue = false;
  if (GetFormatTextFace(face, format, hasValue)) {
    validMask |= kDefinesTextFace;
    if (hasValue) {
      // The uniform bits take the set bits; the others keep their state.
      uint32_t old = uint32_t(textFace);
      // With old face 1, set bits 2 and uniform bits 2, this gives 1 ^ ((1 ^ 2) & 2) = 3: the
      // second bit is switched on and the first kept. When all bits are uniform the result is
      // simply the set bits.
      textFace = int32_t(old ^ ((old ^ face.set) & face.uniform));
      definedMask |= kDefinesTextFace;
    }
  }
  int16_t size = 0;
  if (GetFormatShort(format, kFormatSize, size, hasValue)) {
    validMask |= kDefinesTextSize;
    if (hasValue) {
      textSize = size;
      definedMask |= kDefinesTextSize;
    }
  }
  RGBColor rgb;
  if (GetFormatTextForeColor(rgb, format, hasValue)) {
    validMask |= kDefinesTextColor;
    if (hasValue) {
      textColor = rgb;
      definedMask |= kDefinesTextColor;
    }
  }
}

// Pen, pattern, foreground and background attributes are not written. The face goes out with its
// uniform bits, so a reader must mask the set bits with them to learn which styles are common to
// the merged runs.
void FormatDefinition::ToFormatString(TFormatString& format) const {
  if ((definedMask & kDefinesTextFont) != 0)
    SetFormatShort(format, kFormatFont, textFont, (validMask & kDefinesTextFont) != 0);
  if ((definedMask & kDefinesTextFace) != 0)
    SetFormatTextFace(format, TextFaceRecord{applicableFaces, uint32_t(textFace), uniformFaces},
                      (validMask & kDefinesTextFace) != 0);
  if ((definedMask & kDefinesTextSize) != 0)
    SetFormatShort(format, kFormatSize, int16_t(textSize), (validMask & kDefinesTextSize) != 0);
  if ((definedMask & kDefinesTextColor) != 0)
    SetFormatRGB(format, kFormatTextForeColor, textColor, (validMask & kDefinesTextColor) != 0);
}

namespace {

void SetForeColorIfDifferent(const RGBColor& rgb) {
  RGBColor current;
  GetForeColor(&current);
  if (!(current == rgb)) RGBForeColor(&rgb);
}

void SetBackColorIfDifferent(const RGBColor& rgb) {
  RGBColor current;
  GetBackColor(&current);
  if (!(current == rgb)) RGBBackColor(&rgb);
}

}  // namespace

// Reserved attributes have no effect on the port. Font, face and size have to be set before
// anything is measured, since CharWidth answers for the current port's text settings.
void FormatDefinition::ApplyToPort() const {
  if ((definedMask & kDefinesPenSize) != 0) PenSize(penSize, penSize);
  if ((definedMask & kDefinesPenPattern) != 0) PenPat(&penPattern);
  if ((definedMask & kDefinesForeColor) != 0) SetForeColorIfDifferent(foreColor);
  if ((definedMask & kDefinesBackColor) != 0) SetBackColorIfDifferent(backColor);
  if ((definedMask & kDefinesTextFont) != 0) TextFont(textFont);
  if ((definedMask & kDefinesTextFace) != 0) TextFace(StyleParameter(textFace & 0xFFFF));
  if ((definedMask & kDefinesTextSize) != 0) TextSize(int16_t(textSize & 0xFFFF));
  // Text colour and foreground colour both go to the port's foreground, so this must come last:
  // when both are defined, the text colour wins.
  if ((definedMask & kDefinesTextColor) != 0) SetForeColorIfDifferent(textColor);
}

// The string must not be null; an empty one gives 0. Characters are measured one at a time.
int16_t FormatDefinition::MaxCharWidth(const char* characters) const {
  CPortSaver saver(GetWorkPort());
  ApplyToPort();
  int16_t widest = 0;
  // The cast keeps character codes above 127 positive where char is signed.
  for (const char* c = characters; *c != 0; ++c) widest = std::max(widest, CharWidth(uint8_t(*c)));
  return widest;
}

bool FormatDefinition::IsFixedPitch(const char* characters) const {
  // Null and empty strings answer false, while a string of one character always answers true, as
  // there is nothing to compare it with.
  if (characters == nullptr || *characters == 0) return false;
  CPortSaver saver(GetWorkPort());
  ApplyToPort();
  int16_t first = CharWidth(uint8_t(*characters));
  for (const char* c = characters + 1; *c != 0; ++c)
    if (CharWidth(uint8_t(*c)) != first) return false;
  return true;
}

// ---- stored form

void ReadFormatDefinition(CStream_AC& s, FormatDefinition& d) {
  d.reserved = s.ReadLong();
  d.definedMask = s.ReadUnsignedLong();
  d.validMask = s.ReadUnsignedLong();
  d.saveMark = s.ReadLong();
  d.penSize = s.ReadShort();
  s.ReadBytes(d.penPattern.pat, 8);
  d.foreColor = s.ReadRGBColor();
  d.backColor = s.ReadRGBColor();
  d.textFont = s.ReadShort();
  d.textFace = s.ReadLong();
  d.textSize = s.ReadLong();
  d.textColor = s.ReadRGBColor();
  d.reserved100 = s.ReadShort();
  d.reserved200 = s.ReadShort();
  d.reserved400 = s.ReadLong();
  d.reserved800a = s.ReadByte();
  d.reserved800b = s.ReadByte();
  d.reserved800c = s.ReadShort();
  d.reserved1000 = s.ReadLong();
  d.reserved2000 = s.ReadLong();
  d.reserved4000 = s.ReadLong();
  d.reserved8000 = s.ReadLong();
  d.applicableFaces = s.ReadUnsignedLong();
  d.uniformFaces = s.ReadUnsignedLong();
  // The extra bytes depend on the version alone: a stream of version 0x01507FFF has them skipped
  // here, one of 0x01508000 does not.
  if (gStreamVersion <= kLastVersionWithDefinitionExtra) s.Skip(kOldFormatDefinitionExtra);
}

// The field order must stay the same as in ReadFormatDefinition. No version is consulted and no
// extra bytes are written, so the record reads back correctly only with gStreamVersion above
// 0x01507FFF.
void WriteFormatDefinition(CStream_AC& s, const FormatDefinition& d) {
  s.WriteLong(d.reserved);
  s.WriteUnsignedLong(d.definedMask);
  s.WriteUnsignedLong(d.validMask);
  s.WriteLong(d.saveMark);
  s.WriteShort(d.penSize);
  s.WriteBytes(d.penPattern.pat, 8);
  s.WriteRGBColor(d.foreColor);
  s.WriteRGBColor(d.backColor);
  s.WriteShort(d.textFont);
  s.WriteLong(d.textFace);
  s.WriteLong(d.textSize);
  s.WriteRGBColor(d.textColor);
  s.WriteShort(d.reserved100);
  s.WriteShort(d.reserved200);
  s.WriteLong(d.reserved400);
  s.WriteByte(d.reserved800a);
  s.WriteByte(d.reserved800b);
  s.WriteShort(d.reserved800c);
  s.WriteLong(d.reserved1000);
  s.WriteLong(d.reserved2000);
  s.WriteLong(d.reserved4000);
  s.WriteLong(d.reserved8000);
  s.WriteUnsignedLong(d.applicableFaces);
  s.WriteUnsignedLong(d.uniformFaces);
}

// ---- TFormatArray

TFormatArray::~TFormatArray() = default;

ArrayIndex_AC TFormatArray::FindDefinition(const FormatDefinition& definition) const {
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i)
    if (At(i).Equals(definition)) return i;
  return 0;
}

// New entries go to the end, so indexes handed out earlier keep their meaning.
ArrayIndex_AC TFormatArray::FindOrAddDefinition(const FormatDefinition& definition) {
  ArrayIndex_AC index = FindDefinition(definition);
  if (index != 0) return index;
  Append(definition);
  return GetCount();
}

void TFormatArray::GetDefinition(ArrayIndex_AC index, FormatDefinition& definition) const {
  if (index >= 1 && index <= GetCount())
    definition = At(index);
  else
    definition.ClearMasks();
  // Everything defined starts out valid, which is the state MergeFrom needs before it clears bits.
  definition.validMask = definition.definedMask;
}

void TFormatArray::ClearSaveMarks() {
  for (FormatDefinition& d : *this) d.saveMark = 0;
}

FormatDefinition& TFormatArray::MarkForSave(ArrayIndex_AC index) {
  FormatDefinition& d = At(index);
  // Indexes start at 1, so a mark is never 0, the value that WriteTable takes as "not to be
  // saved".
  d.saveMark = index;
  return d;
}

// Unmarked entries are left out of the stored table, so positions shift: if entries 1 and 3 of
// three were saved, saved index 3 is found at position 2 after reading.
ArrayIndex_AC TFormatArray::IndexForSavedIndex(int32_t savedIndex) const {
  for (ArrayIndex_AC i = GetCount(); i >= 1; --i)
    if (At(i).saveMark == savedIndex) return i;
  RequireThrow();
}

void TFormatArray::ReadTable(CStream_AC& stream) {
  // Indexes into the old contents are meaningless from here on. If one of the checks below throws,
  // the table stays empty.
  DeleteAll();
  if (gStreamVersion < kFirstVersionWithoutTableHeader) stream.Skip(8);
  int32_t count = stream.ReadLong();
  // The 64-bit type keeps the product below from wrapping: a count of 50,000,000 needs
  // 4,500,000,000 bytes, more than 32 bits can hold.
  int64_t recordSize = kFormatDefinitionSize;
  if (gStreamVersion <= kLastVersionWithDefinitionExtra) recordSize += kOldFormatDefinitionExtra;
  // The count is checked against what the stream holds before anything is sized by it.
  if (count < 0) ThrowCException(badFileFormat);
  if (count * recordSize > stream.GetRemaining()) ThrowCException(eofErr);
  Items().reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    FormatDefinition d;
    ReadFormatDefinition(stream, d);
    Append(d);
  }
}

void TFormatArray::WriteTable(CStream_AC& stream) const {
  // The count precedes the records in the stream, so the marked entries are counted in a pass of
  // their own.
  int32_t count = 0;
  for (const FormatDefinition& d : *this)
    if (d.saveMark != 0) ++count;
  stream.WriteLong(count);
  for (const FormatDefinition& d : *this)
    if (d.saveMark != 0) WriteFormatDefinition(stream, d);
}
