// The desktop opener: an address goes to the desktop's opener program as its one argument, and a
// desktop that has no opener, or whose opener fails (no browser installed), is reported rather
// than taken for success. Stand-in openers on a PATH of the test's own play the desktop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/ScopeGuard.h"
#include "platform/framework/LaunchServices.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Puts an opener script (or none) in a folder of its own and makes that folder the whole PATH.
class DesktopOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    const char* path = std::getenv("PATH");
    fOldPath = path != nullptr ? path : "";
    ::setenv("PATH", fBin.Path().c_str(), 1);
    // The user's browser list is the opener's fallback: each test sets its own.
    const char* browser = std::getenv("BROWSER");
    fOldBrowser = browser != nullptr ? std::optional<std::string>(browser) : std::nullopt;
    ::unsetenv("BROWSER");
  }
  void TearDown() override {
    ::setenv("PATH", fOldPath.c_str(), 1);
    if (fOldBrowser) ::setenv("BROWSER", fOldBrowser->c_str(), 1);
    else ::unsetenv("BROWSER");
  }

  void InstallOpener(const std::string& body, const std::string& name = "xdg-open") {
    const fs::path script = fBin.Path() / name;
    quillon::test::WriteFileBytes(script, "#!/bin/sh\n" + body + "\n");
    ::chmod(script.c_str(), 0755);
  }
  // Opens the address, then runs the event loop until the opener reports a failure or, when it
  // succeeds, until its record of the arguments is complete.
  OSStatus Open(const std::string& url, std::optional<OSStatus>& late) {
    const OSStatus err = LSOpenURL(url, [&late](OSStatus e) { late = e; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (err == noErr && !late && !fs::exists(Done()) && std::chrono::steady_clock::now() < deadline) {
      qttest::Settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Long enough for a failure that would follow the record to come in.
    for (int i = 0; i < 20 && err == noErr && !late; ++i) {
      qttest::Settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return err;
  }
  fs::path Done() const { return fBin.Path() / "done"; }

  quillon::test::TempDir fBin;
  std::string fOldPath;
  std::optional<std::string> fOldBrowser;
};

TEST_F(DesktopOpener, NoOpenerOnThePathIsNoApplication) {
  std::optional<OSStatus> late;
  EXPECT_EQ(Open("https://example.org/", late), kLSApplicationNotFoundErr);
  EXPECT_FALSE(late);
  // Text that is no address never reaches an opener.
  InstallOpener("exit 0");
  EXPECT_EQ(Open("not an address", late), paramErr);
}

TEST_F(DesktopOpener, AnOpenerThatFailsIsReportedFromTheEventLoop) {
  struct Case {
    const char* body;
    OSStatus expected;
  };
  const Case cases[] = {
      {"exit 3", kLSApplicationNotFoundErr},  // no program for the address: no browser installed
      {"exit 4", kLSApplicationNotFoundErr},  // the program it found failed
      {"exit 2", fnfErr},                     // the file named is not there
      {"kill -9 $$", kLSApplicationNotFoundErr},
  };
  for (const Case& c : cases) {
    InstallOpener(c.body);
    std::optional<OSStatus> late;
    EXPECT_EQ(Open("https://example.org/", late), noErr) << c.body;
    ASSERT_TRUE(late) << c.body;
    EXPECT_EQ(*late, c.expected) << c.body;
  }
  // An opener that is there but cannot run is told at once.
  InstallOpener("exit 0");
  ::chmod((fBin.Path() / "xdg-open").c_str(), 0644);
  std::optional<OSStatus> late;
  EXPECT_EQ(Open("https://example.org/", late), kLSApplicationNotFoundErr);
  EXPECT_FALSE(late);
  // So is one that is found on the PATH but cannot start (its interpreter is missing).
  quillon::test::WriteFileBytes(fBin.Path() / "xdg-open", "#!/no/such/interpreter\nexit 0\n");
  ::chmod((fBin.Path() / "xdg-open").c_str(), 0755);
  EXPECT_EQ(Open("https://example.org/", late), kLSApplicationNotFoundErr);
  EXPECT_FALSE(late);
}

TEST_F(DesktopOpener, TheAddressIsTheOpenersOneArgumentAndSuccessIsNotReported) {
  InstallOpener("printf '%s|' \"$#\" \"$@\" > \"" + (fBin.Path() / "args").string() + "\"; : > \"" + Done().string() +
                "\"; exit 0");
  std::optional<OSStatus> late;
  const std::string url = "https://example.org/a%20b?q=1&r=$(touch%20x);";
  testing::internal::CaptureStderr();
  EXPECT_EQ(Open(url, late), noErr);
  // Starting the opener is quiet: no warning of the process layer about its channels.
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("QProcess"), std::string::npos) << said;
  ASSERT_TRUE(fs::exists(Done()));
  EXPECT_FALSE(late);
  EXPECT_EQ(quillon::test::ReadFileBytes(fBin.Path() / "args"), "1|" + url + "|");
}

// The program ignores the file-size limit's signal for its own writes; a program it starts gets
// the signal's usual action back.
TEST_F(DesktopOpener, TheOpenerGetsTheFileSizeSignalsUsualAction) {
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);  // as the program's start sets it
  ScopeGuard restore([previous] { ::signal(SIGXFSZ, previous); });
  // The test's PATH holds the opener alone: the shell's own words read the process's status.
  InstallOpener("while read -r key value; do [ \"$key\" = SigIgn: ] && echo \"$key $value\"; done < /proc/$$/status > \"" +
                (fBin.Path() / "ignored").string() + "\"; : > \"" + Done().string() + "\"; exit 0");
  std::optional<OSStatus> late;
  EXPECT_EQ(Open("https://example.org/", late), noErr);
  ASSERT_TRUE(fs::exists(Done()));
  // The line is "SigIgn:" and the mask of ignored signals in hexadecimal; signal n is bit n - 1.
  const std::string line = quillon::test::ReadFileBytes(fBin.Path() / "ignored");
  const size_t digits = line.find_first_of("0123456789abcdef", line.find(':'));
  ASSERT_NE(digits, std::string::npos) << line;
  const uint64_t ignored = std::stoull(line.substr(digits), nullptr, 16);
  EXPECT_EQ(ignored & (uint64_t(1) << (SIGXFSZ - 1)), 0u) << line;
}

TEST_F(DesktopOpener, WithoutTheDesktopOpenerTheUsersBrowserListIsTried) {
  // The first program of the list found on this computer gets the address as its one argument.
  InstallOpener("printf '%s|' \"$#\" \"$@\" > \"" + (fBin.Path() / "args").string() + "\"; : > \"" + Done().string() +
                    "\"; exit 0",
                "stand-in-browser");
  ::setenv("BROWSER", "no-such-browser:stand-in-browser", 1);
  std::optional<OSStatus> late;
  EXPECT_EQ(Open("https://example.org/page", late), noErr);
  ASSERT_TRUE(fs::exists(Done()));
  EXPECT_FALSE(late);
  EXPECT_EQ(quillon::test::ReadFileBytes(fBin.Path() / "args"), "1|https://example.org/page|");
  // A list naming nothing that is there is no application, told at once.
  ::setenv("BROWSER", "no-such-browser", 1);
  EXPECT_EQ(Open("https://example.org/page", late), kLSApplicationNotFoundErr);
  // A browser's exit status 2 means nothing in particular: a failure, not a missing file.
  fs::remove(Done());  // so that the wait below lasts until the failure comes in
  InstallOpener("exit 2", "stand-in-browser");
  ::setenv("BROWSER", "stand-in-browser", 1);
  std::optional<OSStatus> later;
  EXPECT_EQ(Open("https://example.org/page", later), noErr);
  ASSERT_TRUE(later);
  EXPECT_EQ(*later, kLSApplicationNotFoundErr);
}

}  // namespace
