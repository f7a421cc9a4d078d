/*
 * Registers a GoogleTest environment that opens the views resources before the first test, and
 * redirects TMPDIR to a second file system for a scope, undoing that on destruction.
 */
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/Bundle.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

namespace quillon::test {

std::filesystem::path BundlePath() { return QUILLON_TEST_BUNDLE; }

namespace {

class ViewsResourceFile : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1);
    OpenResourceFileOrThrow(GetBundleResourcesFolder() / "QuillonViews.rsrc", fsRdPerm);
  }
};

// GoogleTest owns and deletes the registered object, so it must come from new.
[[maybe_unused]] ::testing::Environment* const gViews =
    ::testing::AddGlobalTestEnvironment(new ViewsResourceFile);

}  // namespace
TemporaryFolderElsewhere::TemporaryFolderElsewhere() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr) fSaved = tmp;
  char pattern[] = "/dev/shm/quillon-test-XXXXXX";
  // mkdtemp fills in the X's in place, hence the writable array.
  if (::mkdtemp(pattern) == nullptr) return;
  fBase = pattern;
  struct stat home, other;
  const char* homePath = std::getenv("HOME");
  // Returning here leaves TMPDIR untouched and fActive false, but fBase is set, so the destructor
  // still removes the folder.
  if (homePath == nullptr || ::stat(homePath, &home) != 0 || ::stat(fBase.c_str(), &other) != 0 ||
      home.st_dev == other.st_dev)
    return;
  setenv("TMPDIR", fBase.c_str(), 1);
  fActive = FindFolderPath(kTemporaryFolderType, true, fFolder) == noErr;
}

TemporaryFolderElsewhere::~TemporaryFolderElsewhere() {
  if (fSaved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", fSaved.c_str(), 1);
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!fBase.empty()) std::filesystem::remove_all(fBase, ec);
}

}  // namespace quillon::test
