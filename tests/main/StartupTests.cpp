// The program's start-up as a whole: the exit status and the alert of each way it can fail, and
// a whole run that shows its menus and quits with Ctrl-Q.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>

#include <filesystem>
#include <string>

#include "app/AliasResolution.h"
#include "app/Preferences.h"
#include "main/Startup.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Events.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::BundleOverride;
using quillon::test::TempDir;

namespace {

int RunWithArguments() {
  char name[] = "quillon";
  char* argv[] = {name, nullptr};
  return RunQuillon(1, argv);
}

// Runs the program on a bundle; the alert it shows (if any) is read and dismissed with Return.
struct StartupOutcome {
  int status = -1;
  ResID alert = 0;
  std::string message;
};

StartupOutcome RunOnBundle(const fs::path& bundle) {
  StartupOutcome outcome;
  ClearLastAlert();
  qttest::Later([&outcome] {
    TWindow* alert = GetAlertWindow();
    if (alert == nullptr) return;
    if (auto* text = dynamic_cast<TStaticText*>(alert->FindSubView('mesg'))) outcome.message = text->GetText();
    qttest::Key(alert, "Return");
  });
  BundleOverride use(bundle);
  outcome.status = RunWithArguments();
  outcome.alert = GetLastAlert().id;
  qttest::Settle();
  return outcome;
}

// A write past the file-size limit fails with an error the program can report, instead of its
// signal ending the program. The program itself is started under a limit of a few hundred bytes,
// as a fresh process with the signal's default action, on a first start that copies the shipped
// data files (each larger than the limit) into new data folders.
TEST(Startup, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
  TempDir home;
  const fs::path output = home.Path() / "output";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);  // the test's own process ignores it; a new program does not
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 600;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.Path() / "config").c_str(), 1);
    ::setenv("TMPDIR", home.Path().c_str(), 1);
    ::setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::freopen(output.c_str(), "w", stderr) == nullptr) ::_exit(4);
    ::execl(QUILLON_PROGRAM, QUILLON_PROGRAM, kStartAndQuitOption, static_cast<char*>(nullptr));
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The shipped files it could not copy are named, with the reason.
  const std::string said = quillon::test::ReadFileBytes(output);
  EXPECT_NE(said.find("could not be installed"), std::string::npos) << said;
  EXPECT_NE(said.find("too large"), std::string::npos) << said;
}

TEST(Startup, EachFailureEndsWithItsAlertAndStatusOne) {
  struct Case {
    const char* what;
    const char* info;        // the information file, null for none
    int resources;           // 0 no Resources folder, 1 an empty one, 2 a damaged views file
    ResID alert;
    const char* reason;      // a part of the message
  };
  const Case cases[] = {
      {"no information file", nullptr, 2, kStartupMemoryAlert, "no name in"},
      {"a name that is no string", "{\n\tCFBundleName = {\n\t};\n}", 2, kStartupMemoryAlert, "no name in"},
      {"no Resources folder", "{\n\tCFBundleName = Quillon;\n}", 0, kStartupFailureAlert, "Resources"},
      {"no views file", "{\n\tCFBundleName = Quillon;\n}", 1, kStartupFailureAlert, "QuillonViews.rsrc"},
      {"a damaged views file", "{\n\tCFBundleName = Quillon;\n}", 2, kStartupFailureAlert, "QuillonViews.rsrc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir bundle;
    if (c.info != nullptr) quillon::test::WriteFileBytes(bundle.Path() / "Info.plist", c.info);
    if (c.resources >= 1) fs::create_directories(bundle.Path() / "Resources");
    if (c.resources == 2) quillon::test::WriteFileBytes(bundle.Path() / "Resources" / kViewsResourceFileName, "not a resource file");
    const StartupOutcome outcome = RunOnBundle(bundle.Path());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.alert, c.alert);
    EXPECT_NE(outcome.message.find(c.reason), std::string::npos) << MacRomanToUTF8(outcome.message);
    EXPECT_EQ(GetApplication(), nullptr);
  }
}

TEST(Startup, ARunShowsTheMenusAndQuitsWithCtrlQ) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  std::string about, lastHelp;
  int helpItems = 0;
  uint8_t redoModifiers = 0;
  qttest::Later([&] {
    TApplication* app = GetApplication();
    if (app == nullptr) return;
    if (TMenu* help = GetMenuById(kHelpMenuID)) {
      about = help->GetItem(1).text;
      helpItems = help->CountItems();
      lastHelp = help->GetItem(help->CountItems()).text;
    }
    int16_t menu = 0, item = 0;
    if (FindMenuCommand(cRedo, menu, item)) redoModifiers = GetMenuById(menu)->GetItem(item).modifiers;
    // A rule changed in the alias-resolution dialog's record, to be saved by the run's end.
    fs::remove(PathOfSpec(LocateAliasResolutionSettingsFile()));
    GetAliasResolutionSettings().noUserInterface = true;
    // Ctrl-Q typed in a window of the program (which the quit closes with the others).
    auto* window = new TWindow(VPoint{120, 200}, "Scratch");
    window->Open();
    qttest::Key(window, "q", cmdKey);
  }, 50);
  BundleOverride use(quillon::test::BuiltBundlePath());
  EXPECT_EQ(RunWithArguments(), 0);
  const fs::path rules = PathOfSpec(LocateAliasResolutionSettingsFile());
  // The record was saved inside the run's end, not later by a handler of the process's exit
  // (when the folders it writes to may be gone).
  EXPECT_NE(quillon::test::ReadFileBytes(rules).find("NoUserInterface = true"), std::string::npos);
  fs::remove(rules);
  EXPECT_EQ(about, "About Quillon\xA8\xC9");  // "About Quillon®…"
  EXPECT_EQ(helpItems, 6);
  EXPECT_EQ(lastHelp, "Online Support");
  EXPECT_EQ(redoModifiers, kMenuShiftModifier);
  // The run's end: the application gone, the preferences file and the data folders closed.
  EXPECT_EQ(GetApplication(), nullptr);
  EXPECT_EQ(gPreferencesHolder, nullptr);
  EXPECT_EQ(gDataFolderRegistry, nullptr);
  ClearMenuBar();
}

}  // namespace
