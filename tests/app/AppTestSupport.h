// What the application suites share: the program's bundle of the build tree, with its views
// resource file open for the whole suite.
#pragma once

#include <filesystem>

namespace quillon::test {

std::filesystem::path BundlePath();

}  // namespace quillon::test
