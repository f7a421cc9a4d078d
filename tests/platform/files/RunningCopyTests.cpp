// The meeting place of a running copy and later starts, and the request a later start sends: what
// one start writes the other reads whole, bytes that are no request are refused, and only a folder
// the user alone can enter is used.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ScopeGuard.h"
#include "platform/files/RunningCopy.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::TempDir;

namespace {

std::string UInt32(uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A request as the format gives it, for bytes a writer of the program would never make.
std::string Request(const std::vector<std::string>& paths, int bodyLengthChange = 0) {
  std::string body = UInt32(uint32_t(paths.size()));
  for (const std::string& path : paths) body += UInt32(uint32_t(path.size())) + path;
  return "QLop" + UInt32(uint32_t(int(body.size()) + bodyLengthChange)) + body;
}

OpenRequestState Read(const std::string& bytes) {
  std::vector<fs::path> files;
  return ReadOpenRequest(bytes, files);
}

TEST(OpenRequest, TheFilesComeThroughWholeAndEveryPartOfARequestWaitsForTheRest) {
  const std::vector<std::vector<fs::path>> cases = {
      {},
      {"/home/someone/plasmid.nuc"},
      {"/data/a b/notes \xC3\xBC.nbk", "/x", "/data/seq/../p53.pep"},
  };
  for (const auto& files : cases) {
    const std::optional<std::string> request = WriteOpenRequest(files);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(*request, Request([&] {
      std::vector<std::string> paths;
      for (const fs::path& file : files) paths.push_back(file.native());
      return paths;
    }()));
    std::vector<fs::path> read{"/left/over"};
    EXPECT_EQ(ReadOpenRequest(*request, read), OpenRequestState::kComplete);
    EXPECT_EQ(read, files);
    for (size_t size = 0; size < request->size(); ++size)
      EXPECT_EQ(Read(request->substr(0, size)), OpenRequestState::kIncomplete) << size;
  }
  // Files a request cannot carry are not sent.
  EXPECT_FALSE(WriteOpenRequest({"relative/path.nuc"}).has_value());
  EXPECT_FALSE(WriteOpenRequest({fs::path("/" + std::string(kMaxOpenRequestPath, 'a'))}).has_value());
  EXPECT_FALSE(WriteOpenRequest(std::vector<fs::path>(kMaxOpenRequestFiles + 1, "/a")).has_value());
}

TEST(OpenRequest, BytesThatAreNoRequestAreRefusedAsSoonAsTheyShowIt) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"another program's greeting", "GET / HTTP/1.1\r\n"},
      {"a wrong first byte", "X"},
      {"a body too short for its count", "QLop" + UInt32(2) + "ab"},
      {"a body larger than a request may be", "QLop" + UInt32(kMaxOpenRequestBody + 1)},
      {"more files than a request holds", "QLop" + UInt32(4) + UInt32(kMaxOpenRequestFiles + 1)},
      {"a count beyond the body", Request({"/a"}).substr(0, 8) + UInt32(2) + Request({"/a"}).substr(12)},
      {"a path beyond the body", Request({"/ab"}, -1).substr(0, Request({"/ab"}).size() - 1)},
      {"bytes after the last file", Request({"/a"}, 1) + "x"},
      {"a body shorter than what came", Request({"/a"}, -1)},
      {"bytes after the request", Request({"/a"}) + "Q"},
      {"an empty path", Request({""})},
      {"a relative path", Request({"a/b"})},
      {"a path with a zero byte", Request({std::string("/a\0b", 4)})},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.bytes), OpenRequestState::kDamaged) << c.what;
}

// The folder is the runtime folder when the session gives one fit for it; else a folder of the
// user's own in the temporary folder. One that others may enter, or a link, is never used.
TEST(RunningCopyFolder, IsTheRuntimeFolderOrAPrivateFolderOfTheUsersOwn) {
  TempDir dir;
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string keptRuntime = savedRuntime != nullptr ? savedRuntime : "";
  const std::string keptTemporary = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
  ScopeGuard restore([&] {
    if (savedRuntime != nullptr) ::setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", keptTemporary.c_str(), 1);
  });
  ::setenv("TMPDIR", dir.Path().c_str(), 1);
  const fs::path runtime = dir.Path() / "runtime", open = dir.Path() / "open";
  const fs::path ownFolder = dir.Path() / ("quillon-" + std::to_string(::getuid()));
  fs::create_directory(runtime);
  fs::create_directory(open);
  ::chmod(runtime.c_str(), 0700);
  ::chmod(open.c_str(), 0755);
  auto folderWith = [](const char* runtimeFolder) {
    if (runtimeFolder != nullptr) ::setenv("XDG_RUNTIME_DIR", runtimeFolder, 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    return RunningCopyFolder();
  };
  EXPECT_EQ(folderWith(runtime.c_str()), runtime);
  // No runtime folder, or one unfit for it: the folder of the user's own, made open to no one.
  for (const char* unfit : {static_cast<const char*>(nullptr), open.c_str(), "relative", "/no/such/folder"}) {
    SCOPED_TRACE(unfit != nullptr ? unfit : "none");
    fs::remove(ownFolder);
    EXPECT_EQ(folderWith(unfit), ownFolder);
    struct stat status {};
    ASSERT_EQ(::lstat(ownFolder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
  }
  // A folder of that name that others may enter, or a link in its place: none.
  ::chmod(ownFolder.c_str(), 0750);
  EXPECT_EQ(folderWith(nullptr), std::nullopt);
  fs::remove(ownFolder);
  fs::create_directory_symlink(runtime, ownFolder);
  EXPECT_EQ(folderWith(nullptr), std::nullopt);
}

}  // namespace
