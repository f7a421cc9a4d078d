/*
 * Walks a construct file once from its start, keeping the small values and noting only where the
 * residues and the comment begin and end. The calls run in order: OpenConstructFile,
 * ReadConstructEntry, the getters, CloseConstructFile. ReadLayout sets a bit of entryFlags for
 * each part it finds, and the getters answer from those bits. Residues and comment are read from
 * the stream when asked for, so their getters need the reader still open, while the others use
 * values held in the reader.
 */
#include "sequence/ConstructFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceTextFiles.h"

namespace {

constexpr ResID kMessageAlert = 1002;
constexpr ResID kStopMessageAlert = 1007;

// The alert is shown here, before the throw, so callers have nothing left to report.
[[noreturn]] void FailWithMessage(ResID alert, int16_t item) {
  ParamText(GetIndString(kSequenceFileMessages, item), {}, {}, {});
  Alert(alert);
  FailSilently();
}

// The stream's bytes left from its position to the end of the file.
int64_t Remaining(CStream_AC& stream) { return stream.GetSize() - stream.GetPosition(); }

// A length read from the file that must fit in what is left of it.
int64_t CheckedLength(CStream_AC& stream, int64_t length) {
  // A negative length must be refused too, since it would pass the comparison with the remaining
  // bytes and move the stream backwards.
  if (length < 0 || length > Remaining(stream)) FailWithMessage(kMessageAlert, kConstructDamagedItem);
  return length;
}

void SkipChecked(CStream_AC& stream, int64_t count) { stream.Skip(CheckedLength(stream, count)); }

// The length byte is read before SkipChecked runs, so the limit is what remains after that byte.
void SkipShortString(CStream_AC& stream) { SkipChecked(stream, stream.ReadByte()); }
void SkipLongString(CStream_AC& stream) { SkipChecked(stream, stream.ReadLong()); }

// A four-byte field of a record tested against 0 as raw bytes.
bool FieldSet(const std::vector<uint8_t>& records, size_t record, size_t size, size_t offset) {
  // Testing for 0 gives the same answer in either byte order, so no swap is needed. The caller
  // must make sure that the four bytes lie inside the buffer.
  uint32_t v = 0;
  std::memcpy(&v, records.data() + record * size + offset, 4);
  return v != 0;
}

// A block of N fixed-size records, headed by its byte size and count, followed by the strings
// the records mark as present.
void SkipRecordBlock(CStream_AC& stream, size_t recordSize, size_t shortAt, size_t longAt) {
  const int32_t size = stream.ReadLong();
  stream.ReadLong();
  const int16_t count = stream.ReadShort();
  // The size counts the four bytes skipped and the two of the count, hence the 6. With records of
  // 92 bytes, a size of 200 leaves 194: two records (184) fit, three (276) do not. The product is
  // taken in 64 bits so that it cannot overflow.
  if (size < 6 || count < 0 || int64_t(count) * int64_t(recordSize) > int64_t(size) - 6)
    FailWithMessage(kMessageAlert, kConstructDamagedItem);
  // Checked before the buffer is made, so a false count cannot ask for more memory than the file
  // has bytes.
  CheckedLength(stream, int64_t(size) - 6);
  std::vector<uint8_t> records(size_t(count) * recordSize);
  if (!records.empty()) stream.ReadBytes(records.data(), int64_t(records.size()));
  // Bytes of the block beyond its records are passed over, 10 in the example above, to reach the
  // first string.
  stream.Skip(int64_t(size) - 6 - int64_t(records.size()));
  // The strings stand after the whole block in record order, short before long; any other order
  // would take text for a length.
  for (size_t r = 0; r < size_t(count); ++r) {
    if (FieldSet(records, r, recordSize, shortAt)) SkipShortString(stream);
    if (FieldSet(records, r, recordSize, longAt)) SkipLongString(stream);
  }
}

// Nothing in the layout gives the place of a later part, so each skip must be exact for the next
// read to land right.
void ReadLayout(ConstructFileReader& reader) {
  CStream_AC& s = *reader.stream;
  s.SetPosition(0);
  const int32_t version = s.ReadLong();
  if (version < 13) FailWithMessage(kMessageAlert, kConstructTooOldItem);
  if (version >= 20) FailWithMessage(kStopMessageAlert, kConstructTooNewItem);
  SkipChecked(s, 20);
  s.ReadLong();
  const int32_t residueCount = s.ReadLong();
  // The skip that follows proves the range lies within the file, so ReadRange can use it without
  // another check.
  reader.residuesStart = s.GetPosition();
  SkipChecked(s, residueCount);
  reader.residuesEnd = s.GetPosition();
  if (residueCount != 0) reader.entryFlags |= kEntryHasResidues;
  SkipLongString(s);
  // Version 19 has records four bytes longer, but the two tested fields stay at the same offsets.
  SkipRecordBlock(s, version == 19 ? 96 : 92, 48, 52);
  SkipRecordBlock(s, 88, 32, 36);
  SkipLongString(s);
  const int16_t count = s.ReadShort();
  if (count < 0) FailWithMessage(kMessageAlert, kConstructDamagedItem);
  CheckedLength(s, int64_t(count) * 260);
  std::vector<uint8_t> records(size_t(count) * 260);
  if (!records.empty()) s.ReadBytes(records.data(), int64_t(records.size()));
  for (size_t r = 0; r < size_t(count); ++r) {
    // The tested field is the last four bytes of the 260; the strings follow the complete table.
    if (FieldSet(records, r, 260, 256)) SkipLongString(s);
  }
  std::vector<uint8_t> block(706);
  CheckedLength(s, 706);
  s.ReadBytes(block.data(), 706);
  // Bytes 16 and 17 each govern a pair of strings. When one is 0 its pair is absent, whatever the
  // pair's own fields hold.
  if (block[16] != 0) {
    if (FieldSet(block, 0, 0, 50)) SkipShortString(s);
    if (FieldSet(block, 0, 0, 54)) SkipLongString(s);
  }
  if (block[17] != 0) {
    if (FieldSet(block, 0, 0, 138)) SkipShortString(s);
    if (FieldSet(block, 0, 0, 142)) SkipLongString(s);
  }
  const uint8_t nameLength = s.ReadByte();
  CheckedLength(s, nameLength);
  reader.name.assign(nameLength, '\0');
  if (nameLength != 0) s.ReadBytes(reader.name.data(), nameLength);
  if (!reader.name.empty()) reader.entryFlags |= kEntryHasName;
  const int32_t commentLength = s.ReadLong();
  reader.commentStart = s.GetPosition();
  SkipChecked(s, commentLength);
  reader.commentEnd = s.GetPosition();
  if (commentLength != 0) reader.entryFlags |= kEntryHasComment;
  SkipChecked(s, 8);
  reader.firstNumber = s.ReadLong();
  reader.entryFlags |= kEntryHasFirstNumber;
  reader.circular = s.ReadByte() != 0 ? 1 : 0;
  reader.entryFlags |= kEntryHasCircular;
}

// Seeks to an absolute position, so the getters may be called in any order and repeatedly. The
// handle takes exactly the length, 0 included.
void ReadRange(ConstructFileReader& reader, int64_t start, int64_t length, Handle into) {
  SetHandleSize(into, size_t(length));
  reader.stream->SetPosition(start);
  if (length > 0) reader.stream->ReadBytes(*into, length);
}

}  // namespace

ConstructFileReader::ConstructFileReader() = default;
ConstructFileReader::~ConstructFileReader() { CloseConstructFile(*this); }

void OpenConstructFile(ConstructFileReader& reader, TFile* file) {
  Require(file != nullptr);
  // Lets a reader be used again: a file it opened earlier is closed before the new one replaces
  // it.
  CloseConstructFile(reader);
  reader.entryFlags = 0;
  reader.firstNumberDefault = 1;
  reader.firstNumber = 1;
  reader.name.clear();
  reader.nucleotideType = 0;
  reader.circular = 0;
  reader.file = file;
  // A file that is already open is used as it is, and openedHere stays false so that closing the
  // reader leaves it open.
  if (!file->IsOpen()) {
    file->SetPermissions(fsRdPerm);
    FailFileError(file->OpenFile(), *file);
    reader.openedHere = true;
  }
  reader.stream = std::make_unique<FileStream>(file);
}

bool ReadConstructEntry(ConstructFileReader& reader, int32_t& kind) {
  Require(reader.stream != nullptr);
  kind = 0;
  reader.entryFlags = 0;
  try {
    ReadLayout(reader);
  } catch (const CException_AC& e) {
    // A file that ends inside its layout is damaged, not merely short of a field.
    if (e.GetError() != eofErr) throw;
    FailWithMessage(kMessageAlert, kConstructDamagedItem);
  }
  kind = 1;
  return true;
}

// A null handle only asks whether there are residues. Without any, the handle is left untouched.
bool GetConstructResidues(ConstructFileReader& reader, Handle residues) {
  Require(reader.stream != nullptr);
  const bool has = (reader.entryFlags & kEntryHasResidues) != 0;
  if (has && residues != nullptr)
    ReadRange(reader, reader.residuesStart, reader.residuesEnd - reader.residuesStart, residues);
  return has;
}

bool GetConstructName(ConstructFileReader& reader, Str255& name) {
  name = reader.name;
  return (reader.entryFlags & kEntryHasName) != 0;
}

// A longer comment is cut to its first kMaxEntryComment bytes.
bool GetConstructComment(ConstructFileReader& reader, Handle comment) {
  Require(reader.stream != nullptr);
  const bool has = (reader.entryFlags & kEntryHasComment) != 0;
  if (has && comment != nullptr)
    ReadRange(reader, reader.commentStart,
              std::min<int64_t>(reader.commentEnd - reader.commentStart, kMaxEntryComment), comment);
  return has;
}

// The number is filled in even when the answer is false; it is 1 until a layout has been read.
bool GetConstructFirstNumber(ConstructFileReader& reader, int32_t& number) {
  number = reader.firstNumber;
  return (reader.entryFlags & kEntryHasFirstNumber) != 0;
}

bool GetConstructNucleotideType(ConstructFileReader& reader, int16_t& type) {
  type = reader.nucleotideType;
  return (reader.entryFlags & kEntryHasNucleotideType) != 0;
}

bool GetConstructCircular(ConstructFileReader& reader, uint8_t& circular) {
  circular = reader.circular;
  return (reader.entryFlags & kEntryHasCircular) != 0;
}

// The stream goes first because it works on the file. Clearing the pointer and the flag makes a
// second call harmless, as when the destructor follows an explicit close. The file object must
// outlive the reader or be released by this call first.
void CloseConstructFile(ConstructFileReader& reader) {
  reader.stream.reset();
  if (reader.file != nullptr && reader.openedHere) reader.file->CloseFile();
  reader.openedHere = false;
  reader.file = nullptr;
}
