// Stored object records written byte by byte, for tests and seeds of older or damaged layouts
// that the program's own writers no longer make.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Streams.h"

namespace quillon::test {

// An object record: tag 1, the class id, the body's length, the body.
inline std::string ObjectRecordBytes(uint32_t classID, const std::string& body) {
  CMemoryStream_AC s;
  s.WriteByte(1);
  s.WriteUnsignedLong(classID);
  s.WriteLong(int32_t(body.size()));
  s.WriteBytes(body.data(), int64_t(body.size()));
  return s.BytesAsString();
}

}  // namespace quillon::test
