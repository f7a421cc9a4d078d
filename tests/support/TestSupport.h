// Helpers shared by the test suites.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon::test {

// A fresh directory under the suite's throw-away home, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

// While it lives, no file may grow beyond bytes (writes past it fail with EFBIG, as on a full
// disk); the earlier limit comes back with it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long fOldCurrent = 0;
  void (*fOldHandler)(int) = nullptr;
};

// The number of a process that has ended (a child that exited at once).
long EndedProcess();
// A child process that waits until the object goes, when it is killed.
class RunningProcess {
 public:
  RunningProcess();
  ~RunningProcess();
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  long Pid() const { return fPid; }

 private:
  long fPid = 0;
};

// A file or folder of the source tree the suites were built from.
std::filesystem::path SourcePath(const std::string& relative = {});
// The folder of checked-in test data (tests/data).
std::filesystem::path DataPath(const std::string& relative = {});
std::string ReadFileBytes(const std::filesystem::path& p);
// Compares long byte strings, telling where they first differ instead of printing them.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& expected);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);
// How another program spoils a document's file in place: cuts it short, or writes over its bytes.
enum class Spoiling { kCutShort, kWrittenInto };
// Spoils the file in place at the offset (cut short there, or count bytes 'X' written over what
// lies there), its date moved on 2 seconds, as another program would; answers the file's bytes
// after.
std::string SpoilFileAt(const std::filesystem::path& path, size_t at, Spoiling how, size_t count = 64);
// The same 1500 bytes past the first place of marker, which must be in the file.
std::string SpoilFileAfter(const std::filesystem::path& path, const std::string& marker, Spoiling how);
// The cases of a save into another file after the document's file was spoiled: each spoiling,
// with Save As and with Save a Copy.
struct SpoiledSaveCase {
  const char* what;
  Spoiling how;
  bool copy;  // Save a Copy, or Save As
};
extern const SpoiledSaveCase kSpoiledSaveCases[4];
// Bytes from a text of hex digits ("00 1A ff"), blanks ignored.
std::string HexBytes(const std::string& hex);
std::string ToHex(const std::string& bytes);

}  // namespace quillon::test
