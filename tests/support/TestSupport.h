// Helpers shared by the test suites.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

// A file or folder of the source tree the suites were built from.
std::filesystem::path SourcePath(const std::string& relative = {});
// The folder of checked-in test data (tests/data).
std::filesystem::path DataPath(const std::string& relative = {});
std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);
// Bytes from a text of hex digits ("00 1A ff"), blanks ignored.
std::string HexBytes(const std::string& hex);
std::string ToHex(const std::string& bytes);

}  // namespace quillon::test
