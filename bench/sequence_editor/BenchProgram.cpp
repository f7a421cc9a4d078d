#include "bench/sequence_editor/BenchProgram.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/Preferences.h"
#include "main/ProgramServices.h"
#include "main/Startup.h"
#include "platform/framework/ViewServer.h"

namespace fs = std::filesystem;

namespace {

// The folder whose preferences and data folders every run of the benchmarks uses: one per user
// and per bundle (two build trees do not share one), so that each run is the user's second start.
fs::path BenchHome() {
  if (const char* chosen = std::getenv("QUILLON_BENCH_HOME"); chosen != nullptr && *chosen != 0) return chosen;
  const std::string bundle = std::getenv("QUILLON_BUNDLE");
  return fs::temp_directory_path() / ("quillon-bench-home-" + std::to_string(getuid()) + "-" +
                                      std::to_string(std::hash<std::string>{}(bundle) & 0xFFFFFFFF));
}

// Makes the folder once with a first start (the preferences file and the data folders filled with
// the shipped tables, each copy flushed to the disk). The first start goes into a fresh folder
// that is then renamed into place, so that a run beside another sees either no folder or a whole
// one; the loser of such a race throws its own copy away.
void MakeBenchHome(const fs::path& home) {
  std::error_code ec;
  if (fs::exists(home / "Quillon", ec)) return;
  fs::create_directories(home.parent_path(), ec);
  std::string fresh = (home.parent_path() / (home.filename().string() + ".new-XXXXXX")).string();
  if (mkdtemp(fresh.data()) == nullptr) throw std::runtime_error("no scratch folder for " + home.string());
  setenv("XDG_CONFIG_HOME", fresh.c_str(), 1);
  InitPreferencesAndDataFolders();
  FreePreferencesAndDataFolders();
  fs::rename(fresh, home, ec);
  if (ec) fs::remove_all(fresh, ec);
}

}  // namespace

void PrepareProgramForBench() {
  static bool done = false;
  if (done) return;
  KeepFreedMemoryForReuse();
  if (std::getenv("QUILLON_BUNDLE") == nullptr) setenv("QUILLON_BUNDLE", QUILLON_BUNDLE_PATH, 1);
  ReadProgramBundleName();
  OpenViewsResourceFile();
  RegisterFrameworkViewClasses();
  const fs::path home = BenchHome();
  MakeBenchHome(home);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  InitPreferencesAndDataFolders();
  RegisterProgramClasses();
  InstallProgramHooks();
  done = true;
}
