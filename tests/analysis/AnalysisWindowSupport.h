// The fixture of the tests that drive the analysis windows through the Qt layer headless: the
// analysis fixture (sequences, scheduler, stand-in notebook, test parameters), the Qt platform
// with an application whose menus come from the views resource file, the preferences and data
// folders (the setups folders emptied), the analysis prototypes of the test parameters and an
// analysis server attached to the application.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisServer.h"
#include "platform/framework/Application.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace quillon::test {

// Keeps the failures the event loop would show.
class CRecordingApplication : public TApplication {
 public:
  void ReportFailure(const std::exception& e) override;
  std::vector<int32_t> failures;
};

class AnalysisWindowTest : public AnalysisTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The setups folder and the previous setup's folder, as the program uses them.
  static std::filesystem::path NamedSetupsFolder();
  static std::filesystem::path PreviousSetupPath();
  // The texts of the Analysis menu's items after item 14.
  static std::vector<std::string> SetupItems();
  // The menus set up as before the user opens one; whether the command is enabled.
  bool IsEnabled(CommandNumber command);
  // The user chooses the command from the menus.
  void Choose(CommandNumber command);
  // The front window, once a modal one is up.
  static TWindow* FrontWindow();
  // Runs the action from the event loop once the front window is a T (looking every 20 ms, for at
  // most 5 s). When none comes, the test fails and the front window is dismissed with Escape, so
  // that a modal loop waiting for it ends.
  template <class T>
  static void WhenFront(std::function<void(T*)> action) {
    WhenFrontWindow([](TWindow* w) { return dynamic_cast<T*>(w) != nullptr; },
                    [action](TWindow* w) { action(dynamic_cast<T*>(w)); }, 250);
  }
  static void WhenFrontWindow(std::function<bool(TWindow*)> matches, std::function<void(TWindow*)> action,
                              int triesLeft);
  // The middle of a row of a list view, in its window's coordinates.
  static VPoint RowPoint(TView* list, int32_t row, int32_t column = 1);

  std::unique_ptr<CRecordingApplication> fApp;
  std::unique_ptr<TAnalysisServer> fServer;
  std::vector<std::string> fAlerts;
};

}  // namespace quillon::test
