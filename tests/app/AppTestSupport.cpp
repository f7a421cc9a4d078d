#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files/Bundle.h"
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

[[maybe_unused]] ::testing::Environment* const gViews =
    ::testing::AddGlobalTestEnvironment(new ViewsResourceFile);

}  // namespace
}  // namespace quillon::test
