// The version stamp at the head of every data file and stored stream, and the in-place byte-order
// conversions of values kept in memory in their stored order.
//
// A stamp is two int32 values, the writer's version and the oldest version that can read the
// data. Older files may carry a packed stamp of one int32 (version in the upper 16 bits, oldest
// in the lower 16 bits), recognised by an upper half of 8 or less. The version of the stamp read
// last is kept in gStreamVersion, which every class reader compares with fixed thresholds to read
// older layouts.
#pragma once

#include <cstdint>
#include <string>

class CStream_AC;

constexpr int32_t kCurrentStreamVersion = 0x01509005;
constexpr int32_t kOldestFileReader = 6;       // what files and document streams are stamped with
constexpr int32_t kOldestClipboardReader = 8;  // what clipboard and drag data are stamped with

// Stamp error codes.
enum : int16_t {
  kStampInconsistent = -26001,  // version below its own oldest-readable value
  kStampTooNew = -26002,        // written by a newer version this one cannot read
  kStampTooOld = -26003,        // older than what the reader accepts
};

// The version of the file or stream being read. Main thread only.
extern int32_t gStreamVersion;

void WriteVersionStamp(CStream_AC& stream, int32_t version, int32_t oldest);
void WriteFileVersionStamp(CStream_AC& fileStream, int32_t version, int32_t oldest);  // at 0
void WriteCurrentVersionStamp(CStream_AC& stream);  // (current, 8)

// Reads a stamp at the position into version and answers 0 or a stamp error code.
int16_t ReadVersionStamp(CStream_AC& stream, int32_t oldestReadable, int32_t current,
                         int32_t& version);
int16_t ReadVersionStampCode(CStream_AC& stream, int32_t oldestReadable, int32_t current);
// The decision alone, for a stamp already read.
int16_t CheckVersionStamp(int32_t version, int32_t oldest, int32_t oldestReadable, int32_t current);
// Shows alert 1002 with ^0 = context and ^1 = the code's message (string list 1009).
void ReportVersionStampError(int16_t code, const std::string& context);
// Reads the stamp at position 0 into gStreamVersion; a refused stamp shows alert 1002 with the
// message of string list 32213 and the file's name, then fails silently.
void ReadFileVersionStamp(CStream_AC& fileStream, int32_t oldestReadable, int32_t current);
// Reads the stamp of clipboard or drag data into gStreamVersion (oldest readable 8); a refused
// stamp is reported with context 1009/5 and fails silently.
void ReadCurrentVersionStamp(CStream_AC& stream);
// Reads past a stamp of either form without judging it.
void SkipVersionStamp(CStream_AC& stream);

// Byte-order conversions in place. Each reverses the bytes of every value of its layout and
// answers its argument; applying one twice restores the bytes.
void* ByteSwapShort(void* value);         // one 16-bit value
void* ByteSwapLong(void* value);          // one 32-bit value
void* ByteSwapPoint(void* value);         // two 16-bit values
void* ByteSwapRGBColor(void* value);      // three 16-bit values
void* ByteSwapRect(void* value);          // four 16-bit values
void* ByteSwapSecondShort(void* value);   // bytes 2-3 of a 4-byte value
void* ByteSwapThreeLongs(void* value);    // three 32-bit values
void* ByteSwapGraphicFrame(void* value);  // the 80-byte graphic frame record
