// The table browser as a user drives it: the tables of a kind from both folders, the folder
// choice, the arrow keys kept within the list, choosing a table and cancelling.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/AnalysisArgs.h"
#include "analysis/TableBrowser.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/files/Files.h"
#include "platform/framework/Controls.h"
#include "platform/qt/QtTestInput.h"
#include "tests/analysis/AnalysisWindowSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace quillon::test;

namespace {

class TableBrowser : public AnalysisWindowTest {
 protected:
  void SetUp() override {
    AnalysisWindowTest::SetUp();
    RegisterTableBrowserClasses();
    // Two user tables of the kind and one of another kind.
    const auto user = gDataFolderRegistry->LocateFolderPath(kUserTablesKey);
    for (const char* name : {"Mine A", "Mine B"}) {
      WriteFileBytes(user / name, "table");
      WriteTypeAndCreator(user / name, 'Tab5', 'Quil');
    }
    WriteFileBytes(user / "Other kind", "table");
    WriteTypeAndCreator(user / "Other kind", 'Tab7', 'Quil');
  }
  static std::vector<std::string> Listed(TTableBrowserWindow* browser) {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= browser->GetList()->GetItemCount(); ++i) names.push_back(browser->GetList()->GetItemText(i));
    return names;
  }
  TAnalysisArgs fArgs;
};

TEST_F(TableBrowser, ListsTheKindsTablesByFolderAndAnswersTheChosenOne) {
  bool looked = false;
  WhenFront<TTableBrowserWindow>([&](TTableBrowserWindow* browser) {
    looked = true;
    const std::vector<std::string> all = Listed(browser);
    // Both folders: the shipped codon frequency tables first, then the user's two.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[all.size() - 2], "Mine A");
    EXPECT_EQ(all.back(), "Mine B");
    EXPECT_EQ(browser->GetList()->GetSelectedItems(), std::vector<int32_t>{1});
    // Only the user's tables.
    FindIn<TPopup>(browser, 'popp')->SetCurrentItem(2, true);
    browser->HandleEvent(mPopupHit, browser->FindSubView('popp'), nullptr);
    EXPECT_EQ(Listed(browser), (std::vector<std::string>{"Mine A", "Mine B"}));
    // The arrows stay within the rows.
    qttest::Key(browser, "Up");
    EXPECT_EQ(browser->GetList()->GetSelectedItems(), std::vector<int32_t>{1});
    qttest::Key(browser, "Down");
    qttest::Key(browser, "Down");
    EXPECT_EQ(browser->GetList()->GetSelectedItems(), std::vector<int32_t>{2});
    ClickView(browser, 'exst');
  });
  std::unique_ptr<TFile> chosen(RunTableBrowser(fArgs, 'Tab5'));
  EXPECT_TRUE(looked);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetName(), "Mine B");
}

TEST_F(TableBrowser, AKindWithoutTablesOrCancellingChoosesNone) {
  WhenFront<TTableBrowserWindow>([&](TTableBrowserWindow* browser) {
    EXPECT_TRUE(Listed(browser).empty());
    EXPECT_TRUE(browser->GetList()->GetSelectedItems().empty());
    ClickView(browser, 'exst');
  });
  EXPECT_EQ(RunTableBrowser(fArgs, 'Tab3'), nullptr);
  WhenFront<TTableBrowserWindow>([&](TTableBrowserWindow* browser) { qttest::Key(browser, "Escape"); });
  EXPECT_EQ(RunTableBrowser(fArgs, 'Tab5'), nullptr);
}

}  // namespace
