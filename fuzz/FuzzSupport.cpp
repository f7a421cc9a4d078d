#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"
#include "tables/TableData.h"
#include "app/StyledCommentCodec.h"

namespace quillon::fuzz {

namespace {

std::filesystem::path& ScratchFolder() {
  static std::filesystem::path folder;
  return folder;
}

void RemoveScratchFolder() {
  std::error_code ec;
  if (!ScratchFolder().empty()) std::filesystem::remove_all(ScratchFolder(), ec);
}

// A private folder under the temporary folder that stands in for the user's home, so that
// whatever a reader writes beside its input (preferences, scratch files) goes nowhere that lasts.
void MakeThrowAwayHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillon-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("quillon fuzz: mkdtemp");
    std::abort();
  }
  ScratchFolder() = pattern;
  std::atexit(RemoveScratchFolder);
  setenv("HOME", pattern.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
  std::filesystem::create_directories(pattern + "/tmp");
  std::filesystem::create_directories(pattern + "/input");
  setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
}

}  // namespace

void PrepareFuzzProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 0);
  MakeThrowAwayHome();
  // Messages of damaged files are alerts: answered at once, as a person pressing the default.
  SetAlertPresenter([](const AlertContent& content) { return content.defaultButton; });
  BuildResidueTables();
  // The views resource file stays open for the process: readers take their messages from it.
  OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  LoadAlphabetTables();
  InstallTextEngineCommentCodec();
  RegisterSequenceClasses();
  RegisterFiledTableClasses();
  RegisterCodonTableClasses();
  RegisterTableDataClasses();
}

std::string WriteScratchFile(const uint8_t* data, size_t size, const std::string& name) {
  const std::filesystem::path path = ScratchFolder() / "input" / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  out.close();
  if (!out) {
    std::perror("quillon fuzz: cannot write the scratch input");
    std::abort();
  }
  return path.string();
}

}  // namespace quillon::fuzz

// The same preparation for every target, before libFuzzer or the replay driver runs an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quillon::fuzz::PrepareFuzzProcess();
  return 0;
}
