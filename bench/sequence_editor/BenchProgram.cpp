#include "bench/sequence_editor/BenchProgram.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/Preferences.h"
#include "main/ProgramServices.h"
#include "main/Startup.h"
#include "platform/framework/ViewServer.h"

void PrepareProgramForBench() {
  static bool done = false;
  if (done) return;
  if (std::getenv("QUILLON_BUNDLE") == nullptr) setenv("QUILLON_BUNDLE", QUILLON_BUNDLE_PATH, 1);
  static std::string home = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
  if (mkdtemp(home.data()) == nullptr) throw std::runtime_error("no scratch folder");
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  ReadProgramBundleName();
  OpenViewsResourceFile();
  RegisterFrameworkViewClasses();
  InitPreferencesAndDataFolders();
  RegisterProgramClasses();
  InstallProgramHooks();
  done = true;
}
