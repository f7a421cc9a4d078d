// What the application suites share: the program's bundle of the build tree, with its views
// resource file open for the whole suite, and error capture.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace quillon::test {

std::filesystem::path BundlePath();

// The error number of the CException_AC that f throws, 0 when it throws none.
inline int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CException_AC& e) {
    return e.GetError();
  }
  return 0;
}

// Every byte of a stream, read from its start.
inline std::string ReadAll(CStream_AC& stream) {
  std::string bytes(size_t(stream.GetSize()), '\0');
  stream.SetPosition(0);
  if (!bytes.empty()) stream.ReadBytes(bytes.data(), int64_t(bytes.size()));
  return bytes;
}

}  // namespace quillon::test
