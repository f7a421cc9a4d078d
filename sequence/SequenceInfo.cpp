#include "sequence/SequenceInfo.h"

#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/Sequence.h"

namespace {
CommentTextProc gCommentText = nullptr;
}

void SetCommentTextProc(CommentTextProc proc) { gCommentText = proc; }

TSequenceInfo::TSequenceInfo(const Str255& name)
    : fName(name), fHasName(!name.empty()), fCreationDate(GetDateTime()),
      fModificationDate(fCreationDate) {}

void TSequenceInfo::SetOwner(TSequence* owner) {
  fOwner = owner;
  fSizesOutOfDate = true;
}

std::string TSequenceInfo::GetCommentText() const {
  if (!fHasComment) return {};
  return gCommentText != nullptr ? gCommentText(fComment) : fComment;
}

void TSequenceInfo::SetCommentText(const std::string& text) { SetCommentData(text); }

void TSequenceInfo::GetDates(uint32_t& creation, uint32_t& modification) const {
  creation = fCreationDate;
  modification = fOwner != nullptr ? fOwner->GetModificationDate() : fModificationDate;
}

void TSequenceInfo::GetDescription(Str255& text) const {
  if (fOwner != nullptr) fOwner->GetTypeName(text);
}

void TSequenceInfo::MarkChanged(bool sizesChanged, bool dateChanged) {
  if (sizesChanged) fSizesOutOfDate = true;
  if (dateChanged) fModificationDate = GetDateTime();
  if (fOwner != nullptr && fOwner->GetDocument() != nullptr)
    fOwner->GetDocument()->SequenceInfoChanged(fOwner);
}

void TSequenceInfo::TouchAndRefresh(bool sizesChanged, bool dateChanged) {
  MarkChanged(sizesChanged, dateChanged);
}

void TSequenceInfo::ComputeSizes() {
  int32_t memory = 0, disk = 0;
  if (fOwner != nullptr) fOwner->AddMemoryUse(memory, disk, true);
  fMemorySize = memory;
  fDiskSize = disk;
  fSizesOutOfDate = false;
}

namespace {
// A block: int32 length (-1 for none) and the bytes, checked against what the stream holds.
bool ReadBlock(CStream_AC& stream, std::string& bytes) {
  int32_t length = stream.ReadLong();
  if (length == -1) {
    bytes.clear();
    return false;
  }
  if (length < 0 || length > stream.GetRemaining()) ThrowCException(badFileFormat);
  bytes.resize(size_t(length));
  if (length > 0) stream.ReadBytes(bytes.data(), length);
  return true;
}
}  // namespace

void TSequenceInfo::ReadFrom(CStream_AC& stream) {
  std::string name;
  fHasName = ReadBlock(stream, name);
  // The name block holds a length-prefixed string, length byte first.
  if (fHasName && !name.empty()) {
    size_t n = std::min<size_t>(uint8_t(name[0]), name.size() - 1);
    fName = name.substr(1, n);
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
  fHasComment = ReadBlock(stream, fComment);
  for (int32_t& v : fFrame) v = stream.ReadLong();
}

void TSequenceInfo::WriteTo(CStream_AC& stream) const {
  if (fName.empty()) {
    stream.WriteLong(-1);
  } else {
    Str255 name = fName.substr(0, 255);
    stream.WriteLong(int32_t(name.size() + 1));
    stream.WriteByte(uint8_t(name.size()));
    stream.WriteBytes(name.data(), int64_t(name.size()));
  }
  stream.WriteUnsignedLong(fCreationDate);
  stream.WriteUnsignedLong(fModificationDate);
  stream.WriteByte(fSizesOutOfDate ? 1 : 0);
  if (!fSizesOutOfDate) {
    stream.WriteLong(fMemorySize);
    stream.WriteLong(fDiskSize);
  }
  if (!fHasComment) {
    stream.WriteLong(-1);
  } else {
    stream.WriteLong(int32_t(fComment.size()));
    stream.WriteBytes(fComment.data(), int64_t(fComment.size()));
  }
  for (int32_t v : fFrame) stream.WriteLong(v);
}
