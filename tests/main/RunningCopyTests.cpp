// One running copy per user: a start with files beside a running copy hands them over and ends,
// and the copy opens them; a start with options keeps its own process; a copy that does not
// answer, or a socket that a killed copy left, does not keep a start from running; of two starts
// at once, one runs and the other hands over. The program's own processes are started here, in the
// runtime folder that the test main gives the suite's process (each test first makes the socket
// it needs there); every wait is for an event (a process ending, a document opening, an answer),
// with room to spare.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/DocumentAlias.h"
#include "app/Preferences.h"
#include "main/Startup.h"
#include "platform/core/ScopeGuard.h"
#include "platform/files/FileLock.h"
#include "platform/files/RunningCopy.h"
#include "platform/framework/Application.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/qt/QtTestInput.h"
#include "sequence_editor/SequenceDocumentServices.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/main/RoadTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::BundleOverride;
using quillon::test::TempDir;

namespace {

// The waits: long enough for a start on a machine that is busy with other work; a test whose
// event never comes fails when they are over.
constexpr int kWaitTries = 6000;  // of 20 ms: two minutes

fs::path RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr ? fs::path(runtime) : fs::path();
}

// The program started as its own process in folder (its working folder) with the arguments, in a
// home of its own and the suite's runtime folder.
pid_t StartProgram(const fs::path& folder, const fs::path& home, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{QUILLON_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::string config = (home / "config").string();
  fs::create_directories(home);
  const pid_t child = ::fork();
  if (child != 0) return child;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (::chdir(folder.c_str()) != 0) ::_exit(4);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("TMPDIR", home.c_str(), 1);
  ::setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::execv(QUILLON_PROGRAM, argv.data());
  ::_exit(5);
}

// Whether the process has ended: its exit status (-1 when a signal ended it) is then taken, and
// the process is forgotten (-1).
bool Ended(pid_t& process, int& status) {
  int raw = 0;
  if (process <= 0 || ::waitpid(process, &raw, WNOHANG) != process) return false;
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  process = -1;
  return true;
}

// Ends a process that still runs.
void Kill(pid_t& process) {
  if (process <= 0) return;
  ::kill(process, SIGKILL);
  ::waitpid(process, nullptr, 0);
  process = -1;
}

// A local socket at path that no one listens on (what a killed copy leaves), or, with a backlog,
// one that takes connections but never reads or answers (a copy that hangs). Answers the
// descriptor, which the caller closes.
int MakeSocketAt(const fs::path& path, bool listens) {
  fs::remove(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  if (listens) EXPECT_EQ(::listen(fd, 8), 0);
  return fd;
}

// Runs the action from the event loop once the condition holds; when it never does, the test
// fails and the program is asked to quit.
void Await(std::function<bool()> holds, std::function<void()> action, int triesLeft = kWaitTries) {
  qttest::Later([holds, action, triesLeft] {
    if (holds()) return action();
    if (triesLeft > 0) return Await(holds, action, triesLeft - 1);
    ADD_FAILURE() << "the awaited event never came";
    GetApplication()->RunGuarded([] { GetApplication()->QuitEvent(); });
  }, 20);
}

// Runs the whole program in this process from the built bundle with those files on its command
// line.
int RunProgramWith(const std::vector<std::string>& files) {
  BundleOverride use(quillon::test::BuiltBundlePath());
  std::vector<std::string> words{"quillon"};
  words.insert(words.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int status = RunQuillon(int(words.size()), argv.data());
  // The program's menus stay in the bar after it ends in this process: the tests after it start
  // from an empty bar.
  ClearMenuBar();
  return status;
}

// A saved protein document at path, closed again.
void SaveDocument(const fs::path& path) {
  MSequenceDocument* document = quillon::test::NewDocumentWith(2, path.stem().string(), {{"P1", "MKVLAAGW"}}, path);
  ASSERT_NE(document, nullptr);
  document->GetDocumentReferences()->ReferencedDocument().Close(true);
}

bool IsOpen(const fs::path& path) { return GetApplication()->FindDocumentForFile(path) != nullptr; }

// Starts a copy killed earlier left its socket behind: the next start runs and listens. Beside it,
// a start with an option runs as its own process with its file and quits; a start with a file
// named relative to its working folder hands it over and ends, and the running copy opens it.
TEST(RunningCopy, AStartWithFilesHandsThemToTheRunningCopyWhichOpensThem) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir, homes;
  const fs::path socket = RuntimeFolder() / kRunningCopySocketName;
  ::close(MakeSocketAt(socket, false));
  const fs::path handed = dir.Path() / "handed.pep", ownFile = dir.Path() / "own.pep";
  pid_t ownProcess = -1, handing = -1;
  int ownStatus = -2, handingStatus = -2;
  bool ownFileOpenedHere = true, handedOpened = false;
  qttest::Later([&] {
    SaveDocument(handed);
    SaveDocument(ownFile);
    ownProcess = StartProgram(dir.Path(), homes.Path() / "own", {kStartAndQuitOption, "own.pep"});
    Await([&] { return Ended(ownProcess, ownStatus); }, [&] {
      handing = StartProgram(dir.Path(), homes.Path() / "handing", {"handed.pep"});
      Await([&] { return Ended(handing, handingStatus); }, [&] {
        // The file handed over is opened from the event loop.
        Await([&] { return IsOpen(handed); }, [&] {
          handedOpened = true;
          ownFileOpenedHere = IsOpen(ownFile);
          GetApplication()->RunGuarded([] { GetApplication()->QuitEvent(); });
        });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgramWith({}), 0);
  Kill(ownProcess);
  Kill(handing);
  EXPECT_EQ(ownStatus, 0);
  EXPECT_FALSE(ownFileOpenedHere);
  EXPECT_EQ(handingStatus, 0);
  EXPECT_TRUE(handedOpened);
  // The socket goes with the copy that listened on it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

// A copy that takes the connection but never answers (it hangs): the start runs as if it were
// alone, and leaves that copy's socket where it is.
TEST(RunningCopy, AStartBesideACopyThatDoesNotAnswerRunsOnItsOwn) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  const fs::path socket = RuntimeFolder() / kRunningCopySocketName;
  const int hanging = MakeSocketAt(socket, true);
  bool ran = false;
  qttest::Later([&] {
    ran = true;
    GetApplication()->RunGuarded([] { GetApplication()->QuitEvent(); });
  }, 50);
  EXPECT_EQ(RunProgramWith({}), 0);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(fs::exists(fs::symlink_status(socket)));
  ::close(hanging);
  fs::remove(socket);
}

// Two starts at once, where a killed copy left its socket: one runs and answers later starts, the
// other hands over and ends.
TEST(RunningCopy, OfTwoStartsAtOnceOneRunsAndTheOtherHandsOver) {
  TempDir dir, homes;
  const fs::path runtime = RuntimeFolder();
  ::close(MakeSocketAt(runtime / kRunningCopySocketName, false));
  pid_t starts[2] = {-1, -1};
  ScopeGuard stop([&] {
    for (pid_t& start : starts) Kill(start);
  });
  {
    // Neither can decide before both have started: the test holds the lock until then.
    CExclusiveLock held(runtime / kRunningCopyLockName, CExclusiveLock::Target::kFile);
    for (int i = 0; i < 2; ++i) starts[i] = StartProgram(dir.Path(), homes.Path() / std::to_string(i), {});
  }
  int ended = -1, status = -2;
  for (int tries = 0; tries < kWaitTries && ended < 0; ++tries) {
    for (int i = 0; i < 2 && ended < 0; ++i)
      if (Ended(starts[i], status)) ended = i;
    if (ended < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(ended, 0) << "neither start ended";
  EXPECT_EQ(status, 0);
  pid_t& running = starts[1 - ended];
  int runningStatus = 0;
  EXPECT_FALSE(Ended(running, runningStatus));
  // The one that runs answers a later start's request.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (runtime / kRunningCopySocketName).c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = *WriteOpenRequest({});
  ASSERT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
  pollfd answer{fd, POLLIN, 0};
  char reply = 0;
  EXPECT_EQ(::poll(&answer, 1, kWaitTries * 20), 1);
  EXPECT_EQ(::read(fd, &reply, 1), 1);
  EXPECT_EQ(reply, kOpenRequestAccepted);
  ::close(fd);
}

}  // namespace
