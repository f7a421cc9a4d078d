// What the application suites share: the program's bundle of the build tree, with its views
// resource file open for the whole suite, and error capture.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/support/Failures.h"  // ErrorOf

namespace quillon::test {

std::filesystem::path BundlePath();

// Every byte of a stream, read from its start.
inline std::string ReadAll(CStream_AC& stream) {
  std::string bytes(size_t(stream.GetSize()), '\0');
  stream.SetPosition(0);
  if (!bytes.empty()) stream.ReadBytes(bytes.data(), int64_t(bytes.size()));
  return bytes;
}

// For a scope, the private temporary folder lies on another file system than the suite's home
// (a folder of /dev/shm, through TMPDIR), so that documents in the home lie on a file system of
// their own, as a document on the user's disk does when /tmp is a tmpfs. Active() is false where
// the machine has no such second file system.
class TemporaryFolderElsewhere {
 public:
  TemporaryFolderElsewhere();
  ~TemporaryFolderElsewhere();
  TemporaryFolderElsewhere(const TemporaryFolderElsewhere&) = delete;
  TemporaryFolderElsewhere& operator=(const TemporaryFolderElsewhere&) = delete;
  bool Active() const { return fActive; }
  const std::filesystem::path& Folder() const { return fFolder; }  // the private temporary folder
  const std::filesystem::path& Base() const { return fBase; }      // a folder on its file system

 private:
  std::string fSaved;
  std::filesystem::path fBase, fFolder;
  bool fActive = false;
};

}  // namespace quillon::test
