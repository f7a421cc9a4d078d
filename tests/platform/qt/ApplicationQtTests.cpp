// The application on the Qt layer: menus shown by the Qt menu bar with their key equivalents,
// keys typed in a window reaching their menu commands, and files named at launch opening in the
// real event loop.
#include <gtest/gtest.h>

#include <memory>

#include "platform/framework/WindowSystem.h"
#include "platform/framework/Yield.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/platform/framework/TestApplication.h"
#include "tests/support/TestSupport.h"

using namespace frameworktest;

namespace {

class QtApplicationTest : public ::testing::Test {
 protected:
  QtApplicationTest() { fScope.answer = 2; }
  void TearDown() override {
    fApp.reset();
    qttest::Settle();
  }
  bool fReady = (InitQtPlatformForTests(), true);
  std::vector<std::string> fLog;
  CTestApplicationScope fScope{QUILLON_VIEWS_RSRC, &fLog};
  std::unique_ptr<TTestApplication>& fApp = fScope.app;
};

TEST_F(QtApplicationTest, MenusAndKeyEquivalentsReachTheirHandlers) {
  CQtMenuBarHost* host = GetQtMenuBarHost();
  ASSERT_NE(host, nullptr);
  // New from the File menu of the Qt menu bar.
  ASSERT_TRUE(host->ChooseItem("File", "New"));
  qttest::Settle();
  auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(doc, nullptr);
  TWindow* w = doc->GetMainWindow();
  // Ctrl+X typed in the window performs Cut through the target view.
  qttest::Key(w, "x", cmdKey);
  EXPECT_EQ(doc->fText, "a");
  // The Edit menu names the command to undo, and undoes it when chosen.
  EXPECT_FALSE(host->ChooseItem("Edit", "Redo")) << "nothing to redo";
  ASSERT_TRUE(host->ChooseItem("Edit", "Undo Cut"));
  EXPECT_EQ(doc->fText, "");
  // Shift+Ctrl+Z redoes.
  qttest::Key(w, "Z", cmdKey | shiftKey);
  EXPECT_EQ(doc->fText, "a");
  // Close with Ctrl+W asks (the answer: don't save) and closes.
  qttest::Key(w, "w", cmdKey);
  qttest::Settle();
  ASSERT_EQ(fScope.alerts.size(), 1u);
  EXPECT_EQ(fScope.alerts[0].id, kSaveChangesAlertID);
  EXPECT_EQ(fApp->CountDocuments(), 0);
}

TEST_F(QtApplicationTest, AFileNamedAtLaunchOpensOnceTheLoopRuns) {
  quillon::test::TempDir dir;
  auto path = dir.Path() / "launch.tdoc";
  quillon::test::WriteFileBytes(path, "GATTACA");
  fApp->SetLaunchFiles({path});
  std::string seen;
  int waited = 0;
  // Once the document is there, the test quits the way the desktop does.
  TTimer watcher(1, [&] {
    if (auto* d = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument())) seen = d->fText;
    if (!seen.empty() || ++waited > 600) fApp->PostQuitEvent();
  });
  watcher.Start();
  EXPECT_EQ(fApp->RunApplication(), 0);
  watcher.Stop();
  EXPECT_EQ(seen, "GATTACA");
  EXPECT_EQ(fApp->CountDocuments(), 0);
}

}  // namespace

namespace {

// A quit asked for while no loop runs has nothing to end: the next nested loop (a modal dialog,
// say) still runs until its own condition holds; a quit while that loop runs ends it.
TEST(QtEventLoops, AQuitWithNoLoopRunningDoesNotEndTheNextLoop) {
  InitQtPlatformForTests();
  MWindowSystem* system = GetWindowSystem();
  ASSERT_NE(system, nullptr);
  system->QuitEventLoop();
  int passes = 0;
  system->RunNestedLoop([&] { return ++passes >= 3; });
  EXPECT_GE(passes, 3);

  int seen = 0;
  system->RunNestedLoop([&] {
    if (++seen == 2) system->QuitEventLoop();
    return false;
  });
  EXPECT_EQ(seen, 2);
  // That quit is spent: a later loop runs again.
  passes = 0;
  system->RunNestedLoop([&] { return ++passes >= 2; });
  EXPECT_EQ(passes, 2);
}

}  // namespace
