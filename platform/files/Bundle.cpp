/*
 * Finds the program's own file and its data folders. GetBundleFolder works out its answer anew on
 * each call from the environment and the executable's place, and the two subfolder functions
 * append to that without checking that the result exists.
 */
#include "platform/files/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

fs::path GetApplicationPath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path GetBundleFolder() {
  const char* env = std::getenv("QUILLON_BUNDLE");
  // An empty value counts as unset.
  if (env != nullptr && env[0] != '\0') return fs::absolute(env).lexically_normal();
  fs::path exeDir = GetApplicationPath().parent_path();
  fs::path built = (exeDir / ".." / "bundle").lexically_normal();
  fs::path installed = (exeDir / ".." / "share" / "quillon").lexically_normal();
  std::error_code ec;
  if (fs::is_directory(built, ec)) return built;
  if (fs::is_directory(installed, ec)) return installed;
  return built;
}

fs::path GetBundleResourcesFolder() { return GetBundleFolder() / "Resources"; }

fs::path GetBundleSharedSupportFolder() { return GetBundleFolder() / "SharedSupport"; }
