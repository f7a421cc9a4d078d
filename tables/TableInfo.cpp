#include "tables/TableInfo.h"

#include <cstring>

#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "tables/FiledTable.h"

namespace {

TableCommentConverter& Converter() {
  static TableCommentConverter converter;
  return converter;
}

// Dates of new information objects: now, but never the same second twice in a row, so objects
// made together still sort by creation.
uint32_t NextCreationStamp() {
  static uint32_t last = 0;
  uint32_t now = GetDateTime();
  if (now == last) ++now;
  last = now;
  return now;
}

// A block of at most limit bytes: int32 length (-1 for none), then the bytes.
bool ReadBlock(CStream_AC& stream, std::string& bytes, int64_t limit) {
  int32_t length = stream.ReadLong();
  if (length == -1) {
    bytes.clear();
    return false;
  }
  if (length < 0 || length > limit || length > stream.GetRemaining())
    ThrowCException(badFileFormat);
  bytes.resize(size_t(length));
  if (length > 0) stream.ReadBytes(bytes.data(), length);
  return true;
}

}  // namespace

void SetTableCommentConverter(TableCommentConverter converter) {
  Converter() = std::move(converter);
}

bool HasTableCommentConverter() {
  return bool(Converter().textToData) && bool(Converter().dataToText);
}

TTableInfo::TTableInfo(TFiledTable* owner, const Str255& name)
    : fOwner(owner), fName(TruncatePString(name)) {
  fCreationDate = fModificationDate = NextCreationStamp();
}

TTableInfo::TTableInfo(const TTableInfo& other)
    : MDependable_AC(other),
      fOwner(nullptr),
      fName(other.fName),
      fCommentData(other.fCommentData),
      fHasComment(other.fHasComment),
      fPendingCommentText(other.fPendingCommentText),
      fCreationDate(other.fCreationDate),
      fModificationDate(other.fModificationDate),
      fHeaderLine1(other.fHeaderLine1),
      fHeaderLine2(other.fHeaderLine2) {
  std::memcpy(fFrame, other.fFrame, sizeof fFrame);
  Touch(true, true);
}

void TTableInfo::SetOwner(TFiledTable* owner) {
  fOwner = owner;
  fSizesOutOfDate = true;
}

void TTableInfo::SetName(const Str255& name) { fName = TruncatePString(name); }

void TTableInfo::SetCommentData(const std::string& data) {
  fCommentData = data;
  fHasComment = !data.empty();
  fPendingCommentText.clear();
}

std::string TTableInfo::GetCommentText() const {
  if (!fHasComment) return fPendingCommentText;
  if (Converter().dataToText) return Converter().dataToText(fCommentData);
  return {};
}

void TTableInfo::SetCommentText(const std::string& text) {
  if (text.empty()) {
    SetCommentData({});
    return;
  }
  if (Converter().textToData) {
    SetCommentData(Converter().textToData(text));
  } else {
    SetCommentData({});
    fPendingCommentText = text;
  }
}

void TTableInfo::Touch(bool sizes, bool date) {
  if (sizes) fSizesOutOfDate = true;
  if (date) fModificationDate = GetDateTime();
}

void TTableInfo::SetHeaderLine1(const Str255& text) { fHeaderLine1 = TruncatePString(text); }
void TTableInfo::SetHeaderLine2(const Str255& text) { fHeaderLine2 = TruncatePString(text); }

void TTableInfo::GetWindowFrame(int32_t frame[4]) const { std::memcpy(frame, fFrame, sizeof fFrame); }
void TTableInfo::SetWindowFrame(const int32_t frame[4]) { std::memcpy(fFrame, frame, sizeof fFrame); }

void TTableInfo::GetDescription(Str255& text) const {
  text = fOwner ? fOwner->GetKindTitle() : Str255();
}

void TTableInfo::ReadFrom(CStream_AC& stream) {
  std::string nameBlock;
  if (ReadBlock(stream, nameBlock, 256) && !nameBlock.empty()) {
    size_t length = uint8_t(nameBlock[0]);
    if (length + 1 > nameBlock.size()) ThrowCException(badFileFormat);
    fName = nameBlock.substr(1, length);
  } else {
    fName.clear();
  }
  fCreationDate = stream.ReadUnsignedLong();
  fModificationDate = stream.ReadUnsignedLong();
  fSizesOutOfDate = stream.ReadByte() != 0;
  if (!fSizesOutOfDate) {
    fMemorySize = stream.ReadLong();
    fDiskSize = stream.ReadLong();
  }
  std::string comment;
  fHasComment = ReadBlock(stream, comment, INT32_MAX) && !comment.empty();
  fCommentData = fHasComment ? comment : std::string();
  fPendingCommentText.clear();
  for (int32_t& v : fFrame) v = stream.ReadLong();
  fHeaderLine1 = stream.ReadPString();
  fHeaderLine2 = stream.ReadPString();
}

void TTableInfo::WriteTo(CStream_AC& stream) const {
  if (fName.empty()) {
    stream.WriteLong(-1);
  } else {
    stream.WriteLong(int32_t(fName.size() + 1));
    stream.WritePString(fName);
  }
  stream.WriteUnsignedLong(fCreationDate);
  stream.WriteUnsignedLong(fModificationDate);
  stream.WriteByte(fSizesOutOfDate ? 1 : 0);
  if (!fSizesOutOfDate) {
    stream.WriteLong(fMemorySize);
    stream.WriteLong(fDiskSize);
  }
  if (fHasComment) {
    stream.WriteLong(int32_t(fCommentData.size()));
    stream.WriteBytes(fCommentData.data(), int64_t(fCommentData.size()));
  } else {
    stream.WriteLong(-1);
  }
  for (int32_t v : fFrame) stream.WriteLong(v);
  stream.WritePString(fHeaderLine1);
  stream.WritePString(fHeaderLine2);
}
