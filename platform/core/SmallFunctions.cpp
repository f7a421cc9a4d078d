/*
 * Reads fixed-width string fields through a stream, builds length-prefixed string handles and
 * compares byte ranges, keeping no state between calls.
 */
#include "platform/core/SmallFunctions.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

std::string ReadFixedPascalString(CStream_AC& stream, uint8_t fieldSize) {
  std::string text = stream.ReadPString(fieldSize);
  char rest[256];
  // With fieldSize 31 and a 5-byte text, 26 bytes are skipped, so 32 are consumed in all.
  stream.ReadBytes(rest, int64_t(fieldSize) - int64_t(text.size()));
  return text;
}

Handle NewStringHandle(const std::string& text) {
  std::string stored = text.substr(0, std::min<size_t>(text.size(), 255));
  Handle h = NewHandle(stored.size() + 1);
  FailNIL(h);
  (*h)[0] = char(uint8_t(stored.size()));
  std::memcpy(*h + 1, stored.data(), stored.size());
  return h;
}

bool EqualBytes(const void* a, const void* b, size_t length) {
  return length == 0 || std::memcmp(a, b, length) == 0;
}
