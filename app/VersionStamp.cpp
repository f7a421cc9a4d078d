/*
 * Writes and judges the two-value version stamp that heads files and streams, and reverses the
 * byte order of stored values. One helper reads a stamp in either form and CheckVersionStamp
 * judges it; the callers differ in what they do with a refusal, some handing back its code and
 * others showing an alert and failing silently. The file and clipboard readers store the version
 * in gStreamVersion before acting on the judgement, so a refused stamp changes it too.
 */
#include "app/VersionStamp.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileStream.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

int32_t gStreamVersion = 0;

namespace {

constexpr ResID kStampAlert = 1002;
constexpr ResID kStampMessages = 1009;
constexpr ResID kFileStampMessages = 32213;

// The upper half decides the form: 0x00060006 is packed, version 6 and oldest 6 in four bytes,
// while 0x01509005 has an upper half of 0x150 and is a whole version with a second long behind it.
// A version must therefore be at least 0x00090000 to be read back as WriteVersionStamp wrote it.
void ReadStamp(CStream_AC& stream, int32_t& version, int32_t& oldest) {
  int32_t first = stream.ReadLong();
  if ((first >> 16) <= 8) {
    version = first >> 16;
    oldest = first & 0xFFFF;
  } else {
    version = first;
    oldest = stream.ReadLong();
  }
}

void SwapShorts(void* value, size_t offset, size_t count) {
  auto* b = static_cast<uint8_t*>(value) + offset;
  for (size_t i = 0; i < count; ++i) std::swap(b[2 * i], b[2 * i + 1]);
}

void SwapLongs(void* value, size_t offset, size_t count) {
  auto* b = static_cast<uint8_t*>(value) + offset;
  for (size_t i = 0; i < count; ++i) std::reverse(b + 4 * i, b + 4 * i + 4);
}

}  // namespace

void WriteVersionStamp(CStream_AC& stream, int32_t version, int32_t oldest) {
  stream.WriteLong(version);
  stream.WriteLong(oldest);
}

void WriteFileVersionStamp(CStream_AC& fileStream, int32_t version, int32_t oldest) {
  fileStream.SetPosition(0);
  WriteVersionStamp(fileStream, version, oldest);
}

void WriteCurrentVersionStamp(CStream_AC& stream) {
  WriteVersionStamp(stream, kCurrentStreamVersion, kOldestClipboardReader);
}

// The order of the tests matters: a stamp that contradicts itself is refused even when its version
// equals current, and an equal version passes without a look at oldestReadable. With current 100,
// version 120 passes when its oldest is 90 and is too new when it is 110.
int16_t CheckVersionStamp(int32_t version, int32_t oldest, int32_t oldestReadable, int32_t current) {
  if (version < oldest) return kStampInconsistent;
  if (version == current) return 0;
  if (version > current) return oldest <= current ? 0 : kStampTooNew;
  return version >= oldestReadable ? 0 : kStampTooOld;
}

int16_t ReadVersionStamp(CStream_AC& stream, int32_t oldestReadable, int32_t current,
                         int32_t& version) {
  int32_t v = 0, oldest = 0;
  ReadStamp(stream, v, oldest);
  version = v;
  return CheckVersionStamp(v, oldest, oldestReadable, current);
}

// Drops the version and leaves gStreamVersion alone, for a stream whose layout follows the version
// of the file around it.
int16_t ReadVersionStampCode(CStream_AC& stream, int32_t oldestReadable, int32_t current) {
  int32_t version = 0;
  return ReadVersionStamp(stream, oldestReadable, current, version);
}

void ReportVersionStampError(int16_t code, const std::string& context) {
  int16_t item = code == kStampInconsistent ? 1 : code == kStampTooNew ? 2 : code == kStampTooOld ? 3 : 0;
  std::string message = item == 0 ? std::string() : TruncatePString(GetIndString(kStampMessages, item));
  ParamText(context, message, {}, {});
  Alert(kStampAlert);
}

void ReadFileVersionStamp(CStream_AC& fileStream, int32_t oldestReadable, int32_t current) {
  fileStream.SetPosition(0);
  int32_t version = 0, oldest = 0;
  ReadStamp(fileStream, version, oldest);
  gStreamVersion = version;
  int16_t code = CheckVersionStamp(version, oldest, oldestReadable, current);
  if (code == 0) return;
  // List 32213 has its last two messages the other way round from list 1009: item 2 is too old,
  // item 3 too new.
  int16_t item = code == kStampInconsistent ? 1 : code == kStampTooNew ? 3 : 2;
  TFile* file = GetStreamFile(fileStream);
  ParamText(GetIndString(kFileStampMessages, item), file != nullptr ? file->GetName() : std::string(),
            {}, {});
  Alert(kStampAlert);
  FailSilently();
}

void ReadCurrentVersionStamp(CStream_AC& stream) {
  int16_t code = ReadVersionStamp(stream, kOldestClipboardReader, kCurrentStreamVersion, gStreamVersion);
  if (code == 0) return;
  ReportVersionStampError(code, GetIndString(kStampMessages, 5));
  FailSilently();
}

void SkipVersionStamp(CStream_AC& stream) {
  int32_t first = stream.ReadLong();
  // The same boundary as in ReadStamp: an upper half of 9 or more means that a second long
  // follows.
  if (first >= 0x00090000) stream.ReadLong();
}

void* ByteSwapShort(void* value) {
  SwapShorts(value, 0, 1);
  return value;
}

void* ByteSwapLong(void* value) {
  SwapLongs(value, 0, 1);
  return value;
}

void* ByteSwapPoint(void* value) {
  SwapShorts(value, 0, 2);
  return value;
}

void* ByteSwapRGBColor(void* value) {
  SwapShorts(value, 0, 3);
  return value;
}

void* ByteSwapRect(void* value) {
  SwapShorts(value, 0, 4);
  return value;
}

void* ByteSwapSecondShort(void* value) {
  SwapShorts(value, 2, 1);
  return value;
}

void* ByteSwapThreeLongs(void* value) {
  SwapLongs(value, 0, 3);
  return value;
}

// Bytes 32 to 57 and 66 to 73 stay in their stored order; the last colour ends at byte 79.
void* ByteSwapGraphicFrame(void* value) {
  SwapShorts(value, 0, 7);   // seven 16-bit values
  SwapShorts(value, 14, 3);  // colours at 14, 20 and 26
  SwapShorts(value, 20, 3);
  SwapShorts(value, 26, 3);
  SwapShorts(value, 58, 1);  // one 16-bit value
  SwapShorts(value, 60, 3);  // colours at 60 and 74
  SwapShorts(value, 74, 3);
  return value;
}
