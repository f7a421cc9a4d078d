/*
 * Brings up the Qt platform and the program's start-up state for the test suites, and lets a test
 * swap the bundle or the application's services for a scope. The platform starts before the first
 * test; PrepareProgram then does the one-time registration on its first call and on later calls
 * renews only what a whole program run may have taken down. The two scoped classes make their
 * change when constructed and undo it when destroyed.
 */
#include "tests/main/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Preferences.h"
#include "main/ProgramServices.h"
#include "main/Startup.h"
#include "platform/framework/HIEvents.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtPlatform.h"

namespace quillon::test {

namespace {
// The window system exists before any test schedules input for a loop it is about to run.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitQtPlatformForTests(); }
};
// Registered during static initialisation, ahead of the test run; GoogleTest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const gQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace

std::filesystem::path BuiltBundlePath() { return QUILLON_TEST_BUNDLE; }

BundleOverride::BundleOverride(const std::filesystem::path& bundle) {
  setenv("QUILLON_BUNDLE", bundle.c_str(), 1);
}

BundleOverride::~BundleOverride() { setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1); }

void PrepareProgram() {
  static bool prepared = false;
  InitQtPlatformForTests();  // again after a whole run of the program shut it down
  if (!prepared) {
    // Set before the bundle's name and views file are read.
    setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1);
    RegisterFrameworkViewClasses();
    RegisterHIViewClasses();
    ReadProgramBundleName();
    OpenViewsResourceFile();
    prepared = true;
  }
  // A null holder means a run has freed the preferences; the program's classes are then registered
  // again too.
  if (gPreferencesHolder == nullptr) {
    InitPreferencesAndDataFolders();
    RegisterProgramClasses();
  }
  InstallProgramHooks();
  SetProgramControlSignature(kApplicationSignature);
}

// The services in place are remembered before being replaced, so nested recorders must end in
// reverse order.
CRecordingServices::CRecordingServices() : fPrevious(&GetQuillonServices()) { SetQuillonServices(this); }

CRecordingServices::~CRecordingServices() { SetQuillonServices(fPrevious); }

void CRecordingServices::MakeServices(TQuillon&) { calls.push_back("make"); }

void CRecordingServices::DeleteServices(TQuillon&) { calls.push_back("delete"); }

bool CRecordingServices::DoApplicationCommand(CommandNumber command) {
  calls.push_back("command " + std::to_string(command));
  return command == 9400;  // a pretend format command
}

TView* CRecordingServices::MakeClipboardView(TDocument& document, int16_t viewKind, CStream_AC& stream) {
  calls.push_back("clipboard view " + std::to_string(viewKind));
  // Without a clipboardView function the call is still recorded and the answer is null.
  return clipboardView ? clipboardView(document, viewKind, stream) : nullptr;
}

bool CRecordingServices::ShowAliasResolutionRulesDialog() {
  calls.push_back("alias rules");
  return true;
}

bool CRecordingServices::ImportFiles(CommandNumber command) {
  calls.push_back("import " + std::to_string(command));
  return true;
}

}  // namespace quillon::test
