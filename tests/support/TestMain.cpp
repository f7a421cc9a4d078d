// The main of every test suite: runs headless, with a fixed scale factor, in a throw-away home
// directory so that no test reads or writes the user's own settings and data folders, with a
// runtime folder of its own, and with what is drawn on the clock (a caret's blinking, a
// selection's marching outline) stopped, so that no picture a test compares depends on when it
// was taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Ticks.h"

// The Qt layer's teardown (platform/qt/QtPlatform.h), present in the suites that link the layer
// and null in the others. A weak reference keeps this main free of Qt and still reaches every
// suite that brings the layer up, whichever of its fixtures did.
[[gnu::weak]] void ShutdownQtPlatform();
// The switch of what is drawn on the clock (platform/core/Ticks.h), weak for the same reason: a
// suite that links none of the platform has nothing drawn on the clock.
[[gnu::weak]] void SetClockDrawing(ClockDrawing drawing);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_SCALE_FACTOR", "1", 1);
  setenv("LC_ALL", "C.UTF-8", 0);
  char pattern[] = "/tmp/quillon-test-XXXXXX";
  const char* home = mkdtemp(pattern);
  // Without a throw-away home the tests would use the user's own folders (and remove a running
  // copy's socket): they do not run.
  if (home == nullptr) {
    std::perror("quillon tests: no throw-away home folder in /tmp");
    return 1;
  }
  {
    std::string h = home;
    setenv("HOME", h.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (h + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (h + "/cache").c_str(), 1);
    setenv("TMPDIR", (h + "/tmp").c_str(), 1);
    std::filesystem::create_directories(h + "/tmp");
    // A runtime folder of the suite's own: a copy of the program that a test runs listens there
    // for later starts, and must never meet the user's running copy nor another suite's.
    setenv("XDG_RUNTIME_DIR", (h + "/runtime").c_str(), 1);
    if (mkdir((h + "/runtime").c_str(), 0700) != 0) {
      std::perror("quillon tests: no runtime folder");
      return 1;
    }
  }
  if (SetClockDrawing != nullptr) SetClockDrawing(ClockDrawing::kStopped);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  // The Qt layer's windows, the main window and the menus of its bar go here, while Qt is whole:
  // left to the exit handlers, they would be destroyed after Qt's own statics (the headless
  // platform's table of backing stores among them), and a menu or window that was ever shown
  // would then write into freed memory.
  if (ShutdownQtPlatform != nullptr) ShutdownQtPlatform();
  if (std::getenv("QUILLON_KEEP_TEST_HOME") == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  return rc;
}
