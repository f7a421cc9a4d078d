// Failures on purpose and the failures code throws, for the tests of what a full disk does
// (platform/files/File.h) and of what a failure reports.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/files/File.h"

namespace quillon::test {

// The error number of the CException_AC that f throws, 0 when it throws none.
inline int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CException_AC& e) {
    return e.GetError();
  }
  return 0;
}

// The error and message numbers of the CException_AC that f throws, 0 and 0 when it throws none.
inline std::pair<int32_t, int32_t> FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CException_AC& e) {
    return {e.GetError(), e.GetMessage()};
  }
  return {0, 0};
}

// While it lives, the writes (and growths) of every file counted from now fail from the failAt-th
// on, failCount of them, with the error; nothing fails once it is gone.
class FailingWrites {
 public:
  explicit FailingWrites(int64_t failAt, int64_t failCount = INT64_MAX, OSErr error = dskFulErr) {
    SetFileWriteFaults(FileWriteFaults{failAt, failCount, error});
  }
  ~FailingWrites() { SetFileWriteFaults({}); }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;
};

// Counts the writes and growths of files while it lives (none fails).
class CountingWrites {
 public:
  CountingWrites() { SetFileWriteFaults(FileWriteFaults{INT64_MAX, 0, dskFulErr}); }
  ~CountingWrites() { SetFileWriteFaults({}); }
  int64_t Count() const { return CountedFileWrites(); }
  CountingWrites(const CountingWrites&) = delete;
  CountingWrites& operator=(const CountingWrites&) = delete;
};

}  // namespace quillon::test
