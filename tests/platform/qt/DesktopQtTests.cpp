// The program as a desktop program, through the real windows of the Qt layer: the main window that
// holds the menu bar (closing it quits as Quit does, with the save prompts), menus opened and
// items chosen from the keyboard by their mnemonics, the main window's panel, the program's name
// on the main window and the alerts, and windows the user does not resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "platform/framework/Dialogs.h"
#include "platform/framework/Window.h"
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

class QtDesktopTest : public ::testing::Test {
 protected:
  void TearDown() override {
    fApp.reset();
    qttest::HideMainWindow();
    qttest::Settle();
  }
  TTextDocument* NewChangedDocument() {
    EXPECT_TRUE(GetQtMenuBarHost()->ChooseItem("File", "New"));
    qttest::Settle();
    auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
    if (doc != nullptr) qttest::Key(doc->GetMainWindow(), "x", cmdKey);  // Cut: changed
    return doc;
  }
  bool fReady = (InitQtPlatformForTests(), true);
  std::vector<std::string> fLog;
  CTestApplicationScope fScope{QUILLON_VIEWS_RSRC, &fLog};
  std::unique_ptr<TTestApplication>& fApp = fScope.app;
};

TEST_F(QtDesktopTest, ClosingTheMainWindowQuitsAsQuitDoesWithItsSavePrompts) {
  TTextDocument* doc = NewChangedDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->IsChanged());
  int ticks = 0;
  bool keptRunning = false, quitByTheTest = false;
  TTimer driver(1, [&] {
    if (++ticks == 1) {
      // Cancel in the save prompt: the program goes on with its document.
      fScope.answer = 3;
      qttest::CloseMainWindow();
      keptRunning = fApp->CountDocuments() == 1;
      // Don't Save: the document closes and the loop ends.
      fScope.answer = 2;
      qttest::CloseMainWindow();
    } else if (ticks > 300) {
      quitByTheTest = true;
      fApp->PostQuitEvent();
    }
  });
  driver.Start();
  EXPECT_EQ(fApp->RunApplication(), 0);
  driver.Stop();
  EXPECT_TRUE(keptRunning);
  EXPECT_FALSE(quitByTheTest) << "closing the main window did not end the program";
  EXPECT_EQ(fApp->CountDocuments(), 0);
  ASSERT_EQ(fScope.alerts.size(), 2u);
  for (const AlertContent& alert : fScope.alerts) {
    EXPECT_EQ(alert.id, kSaveChangesAlertID);
    EXPECT_NE(alert.message.find("before quitting"), std::string::npos) << alert.message;
  }
}

TEST_F(QtDesktopTest, MenusOpenFromTheKeyboardAndTheirItemsAreChosenByMnemonic) {
  qttest::ShowMainWindow();
  qttest::MainWindowKey("f", optionKey);  // Alt+F
  EXPECT_EQ(qttest::OpenMenuTitle(), "File");
  qttest::OpenMenuKey("n");  // New
  qttest::Settle();
  EXPECT_EQ(qttest::OpenMenuTitle(), "");
  EXPECT_EQ(fApp->CountDocuments(), 1);
  // Alt+E opens Edit; Escape closes it and chooses nothing.
  qttest::ShowMainWindow();
  qttest::MainWindowKey("e", optionKey);
  EXPECT_EQ(qttest::OpenMenuTitle(), "Edit");
  qttest::OpenMenuKey("Escape");
  EXPECT_EQ(fApp->CountDocuments(), 1);
}

// The letter after the single '&' of a menu text (0 when it has none); "&&" is a plain '&'.
char MnemonicOf(const std::string& text, int& marks) {
  char letter = 0;
  marks = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    ++marks;
    letter = char(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return letter;
}

TEST_F(QtDesktopTest, EveryMenuAndItemHasItsOwnMnemonicLetter) {
  for (const std::string menu : {"", "File", "Edit", "Windows", "Help"}) {
    const std::vector<std::string> texts = qttest::MenuTextsWithMnemonics(menu);
    ASSERT_FALSE(texts.empty()) << menu;
    std::set<char> letters;
    for (const std::string& text : texts) {
      int marks = 0;
      const char letter = MnemonicOf(text, marks);
      EXPECT_EQ(marks, 1) << menu << ": " << text;
      EXPECT_TRUE(letters.insert(letter).second) << menu << ": " << text << " repeats a letter";
    }
  }
  // The first letter where it is free.
  EXPECT_EQ(qttest::MenuTextsWithMnemonics("")[0], "&File");
  EXPECT_EQ(qttest::MenuTextsWithMnemonics("File")[0], "&New");
}

TEST_F(QtDesktopTest, TheMainWindowsPanelShowsTheProgramsContentAndItsButtonsChooseCommands) {
  CMainWindowContent content;
  content.heading = "Quillon";
  content.text = "Start here.";
  content.buttons = {{"New\xC9", cNew}, {"Open\xC9", cOpen}};  // Mac OS Roman ellipses
  GetMenuBarHost()->SetMainWindowContent(content);
  const std::vector<std::string> shown = qttest::MainWindowPanelTexts();
  const std::vector<std::string> expected = {"Quillon", "Start here.", "New…", "Open…"};
  EXPECT_EQ(shown, expected);
  ASSERT_TRUE(qttest::PushMainWindowButton("New…"));
  EXPECT_EQ(fApp->CountDocuments(), 1);
}

TEST_F(QtDesktopTest, TheMainWindowAndTheAlertsCarryTheProgramsNameAndIcon) {
  SetQtProgramIdentity("Quillon", "quillon", {quillon::test::SourcePath("resources/icons/png/32/quillon.png").string()});
  EXPECT_EQ(qttest::MainWindowTitle(), "Quillon");
  EXPECT_TRUE(qttest::MainWindowHasIcon());
  EXPECT_EQ(GetWindowSystem()->ProgramDisplayName(), "Quillon");
  InstallWindowedAlertPresenter();
  std::string title;
  bool resizable = true;
  qttest::Later([&] {
    TWindow* alert = GetAlertWindow();
    ASSERT_NE(alert, nullptr);
    title = alert->GetTitle();
    resizable = qttest::IsResizable(alert);
    qttest::Key(alert, "Return");
  }, 20);
  ParamText("pBR322", "quitting");
  EXPECT_EQ(CautionAlert(kSaveChangesAlertID), 1);
  EXPECT_EQ(title, "Quillon");
  EXPECT_FALSE(resizable) << "an alert keeps its size";
}

TEST_F(QtDesktopTest, OnlyDocumentWindowsAreResizable) {
  const std::pair<WindowKind, bool> kinds[] = {
      {kDocumentWindow, true}, {kDialogWindow, false}, {kModalWindow, false}, {kFloatingWindow, false}};
  for (const auto& [kind, resizable] : kinds) {
    auto* window = new TWindow(VPoint{120, 200}, "Kind", kind);
    window->Open();
    qttest::Settle();
    EXPECT_EQ(qttest::IsResizable(window), resizable) << int(kind);
    // A fixed window still takes the size the program gives it.
    window->SetFrame(VRect{0, 0, 140, 260}, false);
    qttest::Settle();
    int width = 0, height = 0;
    qttest::GrabWindow(window, width, height);
    EXPECT_EQ(width, 260) << int(kind);
    EXPECT_EQ(height, 140) << int(kind);
    window->Close();
    qttest::Settle();
  }
}

}  // namespace
