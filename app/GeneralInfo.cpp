/*
 * Keeps the name, dates, sizes and styled comment of a described object, and reads and writes them
 * as one record. Name and comment live in handles the model owns, where null means none. Plain
 * comment text passes through the installed codec, and window work through the installed window
 * maker; both are shared by all models and must be set before they are needed. Sizes are computed
 * lazily: changes only mark them out of date, and GetSizes brings them up to date.
 */
#include "app/GeneralInfo.h"

#include <cstring>

#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Text.h"

namespace {

MStyledCommentCodec* gCommentCodec = nullptr;
MInfoWindows* gInfoWindows = nullptr;
// The last date stamp handed to a new model: two models made in one second get dates a second
// apart.
uint32_t gLastDateStamp = 0;

Handle CopyOrNull(Handle h) { return h != nullptr ? HandToHand(h) : nullptr; }

// Null and empty stay distinct in the stream: null is written as -1, an empty handle as length 0.
void WriteBlock(CStream_AC& stream, Handle h) {
  if (h == nullptr) {
    stream.WriteLong(-1);
    return;
  }
  stream.WriteLong(int32_t(GetHandleSize(h)));
  stream.WriteBytes(*h, int64_t(GetHandleSize(h)));
}

Handle ReadBlock(CStream_AC& stream) {
  const int32_t length = stream.ReadLong();
  if (length == -1) return nullptr;
  if (length < 0) ThrowCException(badFileFormat);
  // Checked before allocating, so a damaged length cannot ask for a huge block: 500 with 20 bytes
  // left gives eofErr. The owner below frees the handle if reading throws.
  if (length > stream.GetRemaining()) ThrowCException(eofErr);
  CHandleOwner h(NewHandle(size_t(length)));
  if (length > 0) stream.ReadBytes(*h.Get(), length);
  return h.Release();
}

}  // namespace

MStyledCommentCodec::~MStyledCommentCodec() = default;
MInfoWindows::~MInfoWindows() = default;
void SetStyledCommentCodec(MStyledCommentCodec* codec) { gCommentCodec = codec; }
MStyledCommentCodec* GetStyledCommentCodec() { return gCommentCodec; }

namespace {

class CFunctionCommentCodec : public MStyledCommentCodec {
 public:
  Handle MakeStyledData(const std::string& text, const CommentStyle& style) override { return fEncode(text, style); }
  std::string PlainText(Handle styledData) override { return fDecode(styledData); }
  StyledCommentEncoder fEncode;
  StyledCommentDecoder fDecode;
};

CFunctionCommentCodec gFunctionCodec;

}  // namespace

void InstallStyledCommentCodec(StyledCommentEncoder encode, StyledCommentDecoder decode) {
  if (!encode || !decode) {
    // Only this codec is taken out; one set through SetStyledCommentCodec stays installed.
    if (gCommentCodec == &gFunctionCodec) gCommentCodec = nullptr;
    gFunctionCodec.fEncode = nullptr;
    gFunctionCodec.fDecode = nullptr;
    return;
  }
  gFunctionCodec.fEncode = std::move(encode);
  gFunctionCodec.fDecode = std::move(decode);
  gCommentCodec = &gFunctionCodec;
}
void SetInfoWindows(MInfoWindows* windows) { gInfoWindows = windows; }

TGeneralInfo::TGeneralInfo(MDependable_AC* owner, const Str255& name) : fOwner(owner) {
  if (!name.empty()) SetName(name);
  uint32_t now = GetDateTime();
  if (now == gLastDateStamp) ++now;
  gLastDateStamp = now;
  fCreated = fModified = now;
}

TGeneralInfo::TGeneralInfo(const TGeneralInfo& other)
    : MDependable_AC(),
      fName(CopyOrNull(other.fName.Get())),
      fComment(CopyOrNull(other.fComment.Get())),
      fCreated(other.fCreated),
      fModified(other.fModified) {
  std::memcpy(fFrame, other.fFrame, sizeof(fFrame));
  // The copy keeps the original's creation date but is modified now. Called from a constructor,
  // this runs this class's Touch, not a subclass's override.
  Touch(true, true);
}

TGeneralInfo::~TGeneralInfo() {
  // An exception leaving a destructor would end the program, so a failed close is dropped.
  try {
    CloseInfoWindow();
  } catch (...) {
  }
}

// Adds to the caller's total without resetting it. sizeof covers this class only, so a subclass
// with fields of its own has to add them.
void TGeneralInfo::AddMemorySize(int32_t& total) const {
  total += int32_t(sizeof(*this) + GetHandleSize(fName.Get()) + GetHandleSize(fComment.Get()));
}

void TGeneralInfo::ReadFrom(CStream_AC& stream) {
  CHandleOwner name(ReadBlock(stream));
  // The length byte and the characters it counts must fit in the block: a length byte of 5 needs
  // at least 6 bytes. A missing name passes.
  if (name.Get() != nullptr && (GetHandleSize(name.Get()) == 0 ||
                                size_t(uint8_t((*name.Get())[0])) + 1 > GetHandleSize(name.Get())))
    ThrowCException(badFileFormat);
  const uint32_t created = stream.ReadUnsignedLong();
  const uint32_t modified = stream.ReadUnsignedLong();
  const bool outOfDate = stream.ReadByte() != 0;
  // The stream holds no sizes when the flag is set, so they become 0 until computed.
  int32_t memory = 0, disk = 0;
  if (!outOfDate) {
    memory = stream.ReadLong();
    disk = stream.ReadLong();
  }
  CHandleOwner comment(ReadBlock(stream));
  int32_t frame[4];
  for (int32_t& f : frame) f = stream.ReadLong();
  // Everything was read: the model takes it.
  fName.Reset(name.Release());
  fComment.Reset(comment.Release());
  fCreated = created;
  fModified = modified;
  fSizesOutOfDate = outOfDate;
  fMemorySize = memory;
  fDiskSize = disk;
  std::memcpy(fFrame, frame, sizeof(fFrame));
}

// The order and the condition on the sizes must match ReadFrom, since nothing in the stream marks
// the fields.
void TGeneralInfo::WriteTo(CStream_AC& stream) const {
  WriteBlock(stream, fName.Get());
  stream.WriteUnsignedLong(fCreated);
  stream.WriteUnsignedLong(fModified);
  stream.WriteByte(fSizesOutOfDate ? 1 : 0);
  if (!fSizesOutOfDate) {
    stream.WriteLong(fMemorySize);
    stream.WriteLong(fDiskSize);
  }
  WriteBlock(stream, fComment.Get());
  for (int32_t f : fFrame) stream.WriteLong(f);
}

void TGeneralInfo::SetOwner(MDependable_AC* owner) {
  fOwner = owner;
  fSizesOutOfDate = true;
}

Str255 TGeneralInfo::GetName() const {
  Handle h = fName.Get();
  if (h == nullptr || GetHandleSize(h) == 0) return {};
  // The length byte is limited to the bytes that follow it; the test above keeps the subtraction
  // from going below 0.
  const size_t length = std::min<size_t>(uint8_t((*h)[0]), GetHandleSize(h) - 1);
  return Str255(*h + 1, length);
}

void TGeneralInfo::GetCommentData(Handle into) const {
  const size_t size = GetHandleSize(fComment.Get());
  SetHandleSize(into, size);
  if (size > 0) std::memcpy(*into, *fComment.Get(), size);
}

void TGeneralInfo::SetName(const Str255& name) {
  if (name.empty()) {
    fName.Reset();
    return;
  }
  // The count has to fit in one byte. "ABC" is stored as four bytes: 3, then the letters.
  const std::string cut = name.substr(0, 255);
  CHandleOwner h(NewHandle(cut.size() + 1));
  (*h.Get())[0] = char(uint8_t(cut.size()));
  std::memcpy(*h.Get() + 1, cut.data(), cut.size());
  fName.Reset(h.Release());
}

void TGeneralInfo::SetCommentData(Handle data) {
  if (data == nullptr || GetHandleSize(data) == 0) {
    fComment.Reset();
    return;
  }
  // An existing comment keeps its handle and only its contents change. Either way the bytes are
  // copied, so the caller still owns data.
  if (fComment.Get() != nullptr) {
    SetHandleSize(fComment.Get(), GetHandleSize(data));
    std::memcpy(*fComment.Get(), *data, GetHandleSize(data));
  } else {
    fComment.Reset(HandToHand(data));
  }
}

CommentStyle TGeneralInfo::GetDefaultCommentStyle() const {
  CommentStyle style;
  GetFNum("geneva", &style.font);
  return style;
}

void TGeneralInfo::SetCommentText(const char* characters, int32_t count) {
  // Tested before the codec, so a comment can be removed even when no codec is installed.
  if (characters == nullptr || count <= 0) {
    fComment.Reset();
    return;
  }
  if (gCommentCodec == nullptr) ThrowCException(paramErr);  // no text engine to write it
  // SetCommentData copies the engine data, so this owner frees the temporary handle on return.
  CHandleOwner data(gCommentCodec->MakeStyledData(std::string(characters, size_t(count)), GetDefaultCommentStyle()));
  SetCommentData(data.Get());
}

void TGeneralInfo::SetCommentFromText(Handle text) {
  if (text == nullptr) {
    fComment.Reset();
    return;
  }
  SetCommentText(*text, int32_t(GetHandleSize(text)));
}

Handle TGeneralInfo::GetCommentText() const {
  // Held by an owner until the end, so nothing leaks if the codec is absent or throws.
  CHandleOwner result(NewHandle(0));
  if (fComment.Get() != nullptr) {
    if (gCommentCodec == nullptr) ThrowCException(paramErr);
    const std::string text = gCommentCodec->PlainText(fComment.Get());
    result.Reset(StringToHandle(text));
  }
  return result.Release();
}

void TGeneralInfo::GetDates(uint32_t& creation, uint32_t& modification) const {
  creation = fCreated;
  modification = fModified;
}

void TGeneralInfo::GetSizes(int32_t& memory, int32_t& disk) {
  if (fSizesOutOfDate) {
    ComputeSizes();
    // Cleared only after computing, so sizes stay out of date if ComputeSizes throws.
    fSizesOutOfDate = false;
  }
  memory = fMemorySize;
  disk = fDiskSize;
}

void TGeneralInfo::Touch(bool sizes, bool date) {
  if (sizes) fSizesOutOfDate = true;
  if (date) fModified = GetDateTime();
}

void TGeneralInfo::TouchAndRefresh(bool sizes, bool date) {
  Touch(sizes, date);
  if (fInfoView != nullptr && gInfoWindows != nullptr) gInfoWindows->ShowAll(fInfoView);
}

void TGeneralInfo::SetWindowFrame(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  fFrame[0] = top;
  fFrame[1] = left;
  fFrame[2] = bottom;
  fFrame[3] = right;
}

void TGeneralInfo::OpenInfoWindow() {
  if (gInfoWindows == nullptr) ThrowCException(memFullErr);  // the window cannot be made
  // A model has one Info window at most: while a view is bound, opening again only brings it
  // forward.
  if (fInfoView != nullptr) {
    gInfoWindows->BringForward(fInfoView);
    return;
  }
  gInfoWindows->Open(*this);
}

void TGeneralInfo::CloseInfoWindow() {
  if (fInfoView == nullptr) return;
  TInfoView* view = fInfoView;
  // Forgotten before closing, so a call back into this method during Close returns at once and the
  // view is not closed twice.
  fInfoView = nullptr;
  if (gInfoWindows != nullptr) gInfoWindows->Close(view);
}
