// The application on the Qt layer: menus shown by the Qt menu bar with their key equivalents,
// keys typed in a window reaching their menu commands, and files named at launch opening in the
// real event loop. The program as a desktop program, through the real windows: the main window
// that holds the menu bar (closing it quits as Quit does, with the save prompts), menus opened and
// items chosen from the keyboard by their mnemonics, the main window's panel, the program's name
// on the main window and the alerts, and windows the user does not resize.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <cctype>
#include <functional>
#include <memory>
#include <set>

#include <filesystem>
#include <optional>

#include "platform/core/ScopeGuard.h"
#include "platform/files/FileLock.h"
#include "platform/files/RunningCopy.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Window.h"
#include "platform/framework/WindowSystem.h"
#include "platform/framework/Yield.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtRunningCopy.h"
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
    qttest::HideMainWindow();
    qttest::Settle();
  }
  bool fReady = (InitQtPlatformForTests(), true);
  std::vector<std::string> fLog;
  CTestApplicationScope fScope{QUILLON_VIEWS_RSRC, &fLog};
  std::unique_ptr<TTestApplication>& fApp = fScope.app;

  // A new document from File > New: its window (null when none came).
  TWindow* NewDocumentWindow() {
    if (!GetQtMenuBarHost()->ChooseItem("File", "New")) return nullptr;
    qttest::Settle();
    auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
    return doc != nullptr ? doc->GetMainWindow() : nullptr;
  }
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

TEST_F(QtApplicationTest, ClosingTheMainWindowQuitsAsQuitDoesWithItsSavePrompts) {
  ASSERT_TRUE(GetQtMenuBarHost()->ChooseItem("File", "New"));
  qttest::Settle();
  auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(doc, nullptr);
  qttest::Key(doc->GetMainWindow(), "x", cmdKey);  // Cut: changed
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

// A window that stays when asked to close (its close box turned down for now).
class TStayingWindow : public TWindow {
 public:
  using TWindow::TWindow;
  void CloseByUser() override {}
};

// Quit typed in a document window while the main window and a palette are shown: once the save
// prompt is answered, the program ends, whatever the windows left on the screen say to being
// closed.
TEST_F(QtApplicationTest, QuitEndsTheProgramAfterTheSavePromptWhateverWindowsAreShown) {
  qttest::ShowMainWindow();
  TWindow* window = NewDocumentWindow();
  ASSERT_NE(window, nullptr);
  qttest::Key(window, "x", cmdKey);  // Cut: changed
  auto* palette = new TStayingWindow(VPoint{80, 120}, "Palette", kFloatingWindow);
  palette->Open();
  qttest::Settle();
  int ticks = 0;
  bool quitByTheTest = false;
  TTimer driver(1, [&] {
    if (++ticks == 1) {
      fScope.answer = 2;  // Don't Save
      qttest::Key(window, "q", cmdKey);
    } else if (ticks > 300 && !quitByTheTest) {
      // The quit did not end the loop: the test ends it, with the palette gone.
      quitByTheTest = true;
      palette->Close();
      palette = nullptr;
      fApp->PostQuitEvent();
    }
  });
  driver.Start();
  EXPECT_EQ(fApp->RunApplication(), 0);
  driver.Stop();
  EXPECT_FALSE(quitByTheTest) << "Quit did not end the program";
  EXPECT_EQ(fApp->CountDocuments(), 0);
  ASSERT_EQ(fScope.alerts.size(), 1u);
  EXPECT_NE(fScope.alerts[0].message.find("before quitting"), std::string::npos) << fScope.alerts[0].message;
  if (palette != nullptr) palette->Close();
  qttest::Settle();
}

TEST_F(QtApplicationTest, MenusOpenFromTheKeyboardAndTheirItemsAreChosenByMnemonic) {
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
  // F10 opens the first menu, with its first item highlighted, as it does in document windows.
  qttest::ShowMainWindow();
  qttest::MainWindowKey("F10");
  EXPECT_EQ(qttest::OpenMenuTitle(), "File");
  EXPECT_EQ(qttest::OpenMenuHighlightedItem(), qttest::OpenMenuFirstEnabledItem());
  qttest::OpenMenuKey("Escape");
}

// Alt+letter and F10 typed in a document window open the menu of the bar with that mnemonic (F10
// the first), as in the main window: the key never reaches the window's views, the menus act on
// the document, and the window has the keyboard again once the menu closes.
TEST_F(QtApplicationTest, AltLetterInADocumentWindowOpensThatMenuOfTheBar) {
  TWindow* window = NewDocumentWindow();
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* key;
    uint16_t modifiers;
    const char* menu;
  };
  const Case cases[] = {{"f", optionKey, "File"}, {"e", optionKey, "Edit"}, {"F10", 0, "File"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    qttest::ShowMainWindow();
    window->Select();
    qttest::Settle();
    ASSERT_TRUE(qttest::IsActiveOnScreen(window));
    fLog.clear();
    qttest::Key(window, c.key, c.modifiers);
    EXPECT_EQ(qttest::OpenMenuTitle(), c.menu);
    // Its first item is highlighted, as in a menu opened from the keyboard in the main window, so
    // that Return chooses it.
    EXPECT_EQ(qttest::OpenMenuHighlightedItem(), qttest::OpenMenuFirstEnabledItem());
    EXPECT_NE(qttest::OpenMenuHighlightedItem(), "");
    EXPECT_EQ(fApp->GetActiveWindow(), window) << "the menus act on the document";
    qttest::OpenMenuKey("Escape");
    qttest::Settle();
    EXPECT_EQ(qttest::OpenMenuTitle(), "");
    EXPECT_TRUE(fLog.empty());
    EXPECT_TRUE(qttest::IsActiveOnScreen(window)) << "the document window has the keyboard again";
  }
  // An item chosen from a menu opened so acts on the document: Alt+H opens Help, Right the Test
  // menu after it, Return chooses its first item, the view's command.
  qttest::Key(window, "h", optionKey);
  qttest::OpenMenuKey("Right");
  ASSERT_EQ(qttest::OpenMenuTitle(), "Test");
  qttest::OpenMenuKey("Return");
  qttest::Settle();
  EXPECT_EQ(fLog, std::vector<std::string>{"view:" + std::to_string(cViewCommand)});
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

TEST_F(QtApplicationTest, EveryMenuAndItemHasItsOwnMnemonicLetter) {
  for (const std::string menu : {"", "File", "Edit", "Windows", "Help"}) {
    const std::vector<std::string> texts = qttest::MenuTextsWithMnemonics(menu);
    ASSERT_FALSE(texts.empty()) << menu;
    std::set<char> letters;
    for (const std::string& text : texts) {
      int marks = 0;
      const char letter = MnemonicOf(text, marks);
      ASSERT_LE(marks, 1) << menu << ": " << text;
      if (marks == 1) {
        EXPECT_TRUE(letters.insert(letter).second) << menu << ": " << text << " repeats a letter";
        continue;
      }
      // Without a mnemonic only when the texts before it took every letter it has.
      for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
          EXPECT_TRUE(letters.count(char(std::tolower(static_cast<unsigned char>(c))))) << menu << ": " << text;
    }
  }
  // The first letter where it is free.
  EXPECT_EQ(qttest::MenuTextsWithMnemonics("")[0], "&File");
  EXPECT_EQ(qttest::MenuTextsWithMnemonics("File")[0], "&New");
}

// Mend: an item whose text flips ("Hide Index" to "Show Index") took another letter then, and so
// did the items after it: Alt+Q then I, pressed again once the index was hidden, hid the numbers.
// A text keeps the letter it had while it still has it (the same key flips it back); a text without
// it takes a free one.
TEST_F(QtApplicationTest, AnItemWhoseTextFlipsLeavesTheOtherItemsTheirLetters) {
  auto* menu = new TMenu(302, "Panes");
  menu->AppendItem("Hide Index", 6100);
  menu->AppendItem("Hide Numbers", 6101);
  menu->AppendItem("Show Scores", 6102);
  AddMenuToTable(menu);
  InsertMenu(menu, 0);
  using Texts = std::vector<std::string>;
  EXPECT_EQ(qttest::MenuTextsWithMnemonics("Panes"), (Texts{"&Hide Index", "Hide &Numbers", "&Show Scores"}));
  const struct {
    int16_t item;
    const char* text;
    Texts shown;
  } flips[] = {
      {1, "Show Index", {"S&how Index", "Hide &Numbers", "&Show Scores"}},
      {2, "Show Numbers", {"S&how Index", "Show &Numbers", "&Show Scores"}},
      {1, "Hide Index", {"&Hide Index", "Show &Numbers", "&Show Scores"}},
      {3, "Clear All", {"&Hide Index", "Show &Numbers", "&Clear All"}},
      {3, "Hide Scores", {"&Hide Index", "Show &Numbers", "Hide &Scores"}},
  };
  for (const auto& flip : flips) {
    SCOPED_TRACE(flip.text);
    menu->SetItemText(flip.item, flip.text);
    EXPECT_EQ(qttest::MenuTextsWithMnemonics("Panes"), flip.shown);
  }
}

TEST_F(QtApplicationTest, TheMainWindowsPanelShowsTheProgramsContentAndItsButtonsChooseCommands) {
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

TEST_F(QtApplicationTest, TheMainWindowAndTheAlertsCarryTheProgramsNameAndIcon) {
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

// The menus act on the document window the user works in, also while the main window (the menu
// bar's) is the active one, and a modal dialog gives the keyboard and the menus back to that
// document window when it closes, whether it came up from the document window or from the bar.
TEST_F(QtApplicationTest, AModalDialogGivesTheMenusAndTheKeyboardBackToTheDocumentWindow) {
  TWindow* window = NewDocumentWindow();
  ASSERT_NE(window, nullptr);
  InstallWindowedAlertPresenter();
  for (const bool fromMenuBar : {false, true}) {
    SCOPED_TRACE(fromMenuBar ? "posed while the main window is active" : "posed from the document window");
    window->Select();
    qttest::Settle();
    ASSERT_TRUE(qttest::IsActiveOnScreen(window));
    if (fromMenuBar) {
      qttest::ShowMainWindow();  // the user goes to the menu bar
      ASSERT_FALSE(qttest::IsActiveOnScreen(window));
      EXPECT_EQ(fApp->GetActiveWindow(), window) << "the menus act on the document window meanwhile";
    }
    bool posed = false;
    qttest::Later([&] {
      TWindow* alert = GetAlertWindow();
      posed = alert != nullptr && fApp->GetActiveWindow() == alert;
      if (alert != nullptr) qttest::Key(alert, "Return");
    }, 20);
    ParamText("pBR322", "closing");
    EXPECT_EQ(CautionAlert(kSaveChangesAlertID), 1);
    qttest::Settle();
    EXPECT_TRUE(posed);
    EXPECT_EQ(fApp->GetActiveWindow(), window);
    EXPECT_TRUE(qttest::IsActiveOnScreen(window)) << "the document window has the keyboard again";
    // The document's view takes a command chosen from the menu bar.
    fLog.clear();
    EXPECT_TRUE(GetQtMenuBarHost()->ChooseItem("Test", "Test " + std::to_string(cViewCommand)));
    EXPECT_EQ(fLog, std::vector<std::string>{"view:" + std::to_string(cViewCommand)});
  }
}

// Going to the menu bar (the window manager raises the main window with the click) leaves the
// menus on the document window, also when the user comes back from another program there; once
// the menu closes, chosen from or not, the document window is in front with the keyboard again.
TEST_F(QtApplicationTest, TheMenuBarActsOnTheDocumentWindowAndGivesItBackTheKeyboard) {
  TWindow* window = NewDocumentWindow();
  ASSERT_NE(window, nullptr);
  const std::string viewCommand = "view:" + std::to_string(cViewCommand);
  struct Case {
    const char* what;
    bool fromOtherProgram;
    const char* keyInMenu;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"a menu closed with Escape", false, "Escape", {}},
      {"an item chosen", false, "Return", {viewCommand}},
      {"back from another program", true, "Return", {viewCommand}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->Select();
    qttest::Settle();
    // The user leaves for another program: the window system reports the window inactive.
    if (c.fromOtherProgram) fApp->WindowActivated(window, false);
    qttest::ShowMainWindow();
    ASSERT_FALSE(qttest::IsActiveOnScreen(window));
    EXPECT_EQ(fApp->GetActiveWindow(), window);
    fLog.clear();
    // The Test menu has no letter of its own: Alt+H opens Help, Right the menu after it.
    qttest::MainWindowKey("h", optionKey);
    qttest::OpenMenuKey("Right");
    ASSERT_EQ(qttest::OpenMenuTitle(), "Test");
    qttest::OpenMenuKey(c.keyInMenu);  // its first item is the view's command
    qttest::Settle();
    EXPECT_EQ(qttest::OpenMenuTitle(), "");
    EXPECT_EQ(fLog, c.log);
    EXPECT_EQ(fApp->GetActiveWindow(), window);
    EXPECT_TRUE(qttest::IsActiveOnScreen(window)) << "the document window has the keyboard again";
  }
}

// While an alert or a modal dialog is up, the commands of the windows behind it and of the
// application wait: their keys typed into it and their items chosen from the bar run nothing (a
// command run inside its loop would pose its own windows over it, and neither could then be used).
// A field of a modal dialog still takes the clipboard's keys.
TEST_F(QtApplicationTest, WhileAnAlertIsUpTheCommandsBehindItWait) {
  TWindow* window = NewDocumentWindow();
  ASSERT_NE(window, nullptr);
  auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(doc, nullptr);
  InstallWindowedAlertPresenter();
  struct Typed {
    const char* key;
    uint16_t modifiers;
  };
  // New, Cut (the document view's), Undo, Close.
  const Typed keys[] = {{"n", cmdKey}, {"x", cmdKey}, {"z", cmdKey}, {"w", cmdKey}};
  std::vector<std::string> chosen;
  qttest::Later([&] {
    TWindow* alert = GetAlertWindow();
    if (alert == nullptr) return;
    for (const Typed& k : keys) qttest::Key(alert, k.key, k.modifiers);
    for (CommandNumber c : {cViewCommand, cDocumentCommand, cAppCommand})
      if (GetQtMenuBarHost()->ChooseItem("Test", "Test " + std::to_string(c))) chosen.push_back(std::to_string(c));
    if (GetQtMenuBarHost()->ChooseItem("File", "New")) chosen.push_back("New");
    alert->Select();
    qttest::Key(alert, "Return");
  }, 20);
  ParamText("pBR322", "closing");
  EXPECT_EQ(CautionAlert(kSaveChangesAlertID), 1);
  qttest::Settle();
  EXPECT_EQ(chosen, std::vector<std::string>{}) << "items chosen from the bar";
  EXPECT_EQ(fLog, std::vector<std::string>{});
  ASSERT_EQ(fApp->CountDocuments(), 1);
  ASSERT_EQ(fApp->GetFrontDocument(), doc);
  EXPECT_EQ(doc->fText, "");
  EXPECT_FALSE(doc->IsChanged());

  // A modal dialog's field: Ctrl+V pastes into it, Ctrl+C copies from it.
  auto* dialog = new TWindow(VPoint{60, 240}, "Name", kModalWindow);
  dialog->AddBehavior(new TDialogBehavior(kOKItem, kCancelItem));
  auto* field = new TEditText(dialog, VPoint{10, 10}, VPoint{24, 200}, "");
  PutClipboardText("pUC19");
  qttest::Later([&] {
    qttest::Key(dialog, "v", cmdKey);
    qttest::Key(dialog, "a", cmdKey);
    qttest::Key(dialog, "x", cmdKey);
    qttest::Key(dialog, "v", cmdKey);
    qttest::Key(dialog, "v", cmdKey);
    qttest::Key(dialog, "Escape");
  }, 20);
  EXPECT_EQ(PoseModally(dialog), kCancelItem);
  EXPECT_EQ(field->GetText(), "pUC19pUC19");
  dialog->Close();
  qttest::Settle();
  EXPECT_EQ(doc->fText, "") << "the document took none of the dialog's keys";
}

// Mend: Alt with a letter, pressed in a posed window (a dialog, the table editor), typed the letter
// into its field: Alt+E meant for the Edit menu put an "e" into the table's entry. Alt+letter is
// never typed; the letters themselves still are.
TEST_F(QtApplicationTest, AltLetterInAPosedWindowTypesNothingIntoItsField) {
  auto* dialog = new TWindow(VPoint{60, 240}, "Name", kModalWindow);
  dialog->AddBehavior(new TDialogBehavior(kOKItem, kCancelItem));
  auto* field = new TEditText(dialog, VPoint{10, 10}, VPoint{24, 200}, "");
  qttest::Later([&] {
    qttest::Key(dialog, "e", optionKey);
    qttest::Key(dialog, "7", optionKey);
    qttest::Key(dialog, "f");
    qttest::Key(dialog, "Escape");
  }, 20);
  EXPECT_EQ(PoseModally(dialog), kCancelItem);
  EXPECT_EQ(field->GetText(), "f");
  dialog->Close();
  qttest::Settle();
}

// Mend: the save dialog asked whether to replace the file of an open document ("…already exists.
// Do you want to replace it?") and refused it only after a Yes. A file that is refused anyway is
// refused first, with no such question, and the dialog stays for another name: the file of
// another open document, and for Save a Copy the document's own file.
TEST_F(QtApplicationTest, TheSaveDialogRefusesTheFileOfAnOpenDocumentBeforeAskingToReplaceIt) {
  quillon::test::TempDir dir;
  const std::filesystem::path other = dir.Path() / "other.tdoc", mine = dir.Path() / "mine.tdoc";
  quillon::test::WriteFileBytes(other, "GATC");
  quillon::test::WriteFileBytes(mine, "TTAA");
  fApp->OpenDocumentsEvent({other});
  fApp->OpenDocumentsEvent({mine});
  TDocument* copied = fApp->GetFrontDocument();
  ASSERT_NE(copied, nullptr);
  const struct {
    std::filesystem::path chosen;
    COwnFile own;
    ResID alert;
  } cases[] = {
      {other, {}, kFileIsOpenAlertID},
      {mine, {copied, OwnFileChoice::kIsRefused}, kCopyOntoItselfAlertID},
  };
  CQtFileDialogs dialogs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.filename().string());
    fScope.alerts.clear();
    std::string question;
    bool stayed = false;
    const std::filesystem::path fresh = dir.Path() / ("fresh-" + c.chosen.filename().string());
    qttest::Later([&] {
      // Runs in the dialog's question when it asks one, and answers it No.
      qttest::Later([&] {
        question = qttest::SystemQuestionText();
        if (!question.empty()) qttest::CancelSystemDialog();
      });
      EXPECT_TRUE(qttest::ChooseInSystemFileDialog(c.chosen.string()));
      qttest::Later([&] {
        TWindow* inFrontOf = nullptr;
        stayed = qttest::SystemDialogShows(inFrontOf);
        // A dialog that did not take the file is closed all the same: the test goes on.
        if (!qttest::ChooseInSystemFileDialog(fresh.string()) || qttest::SystemDialogShows(inFrontOf))
          qttest::CancelSystemDialog();
      });
    });
    CFileDialogOptions options;
    options.folder = dir.Path();
    options.own = c.own;
    std::filesystem::path file;
    EXPECT_TRUE(dialogs.ChooseSaveFile(options, file));
    EXPECT_EQ(question, "");
    ASSERT_EQ(fScope.alerts.size(), 1u);
    EXPECT_EQ(fScope.alerts[0].id, c.alert);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(file, fresh);
  }
  EXPECT_EQ(quillon::test::ReadFileBytes(other), "GATC");
  EXPECT_EQ(quillon::test::ReadFileBytes(mine), "TTAA");
}

// Files handed over while an alert or a dialog is posed wait until it is gone: none comes in
// front of the posed window or takes input while it waits (closed later without its question, or
// left out of a quit's questions); then they open.
TEST_F(QtApplicationTest, FilesHandedOverWhileAWindowIsPosedOpenOnceItIsGone) {
  quillon::test::TempDir dir;
  InstallWindowedAlertPresenter();
  for (const bool alert : {true, false}) {
    SCOPED_TRACE(alert ? "alert" : "dialog");
    const std::filesystem::path path = dir.Path() / (alert ? "alert.tdoc" : "dialog.tdoc");
    quillon::test::WriteFileBytes(path, "GATTACA");
    int documentsWhilePosed = -1;
    bool posedInFront = false;
    qttest::Later([&] {
      TWindow* posed = fApp->GetFrontModalWindow();
      if (posed == nullptr) return;
      fApp->PostOpenDocumentsEvent({path});
      qttest::Settle();
      documentsWhilePosed = fApp->CountDocuments();
      posedInFront = fApp->GetFrontWindow() == posed;
      posed->Close();  // as its close box would: its loop ends
    }, 20);
    if (alert) {
      ParamText("pBR322", "closing");
      CautionAlert(kSaveChangesAlertID);
    } else {
      auto* dialog = new TWindow(VPoint{60, 240}, "Go to Position", kModalWindow);
      dialog->AddBehavior(new TDialogBehavior(kOKItem, kCancelItem));
      EXPECT_EQ(PoseModally(dialog), kCancelItem);
    }
    EXPECT_EQ(documentsWhilePosed, 0);
    EXPECT_TRUE(posedInFront);
    qttest::Settle();
    ASSERT_EQ(fApp->CountDocuments(), 1) << "the file opens once the posed window is gone";
    auto* opened = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->fText, "GATTACA");
    opened->Close(false);
    qttest::Settle();
  }
}

// A modal window whose own commands are in the menus (the analysis set-up's Add Analysis…).
class TLendingWindow : public TWindow {
 public:
  TLendingWindow() : TWindow(VPoint{120, 240}, "Set-up", kModalWindow) { AddBehavior(new TDialogBehavior(kOKItem, kCancelItem)); }
  bool KeepsTheMenuBar() const override { return true; }
  bool DoMenuCommand(CommandNumber c) override {
    if (c != cViewCommand) return TWindow::DoMenuCommand(c);
    Log("set-up:" + std::to_string(c));
    return true;
  }
  void EnableMenuCommands() override {
    TWindow::EnableMenuCommands();
    Enable(cViewCommand, true);
  }
};

// While such a window is posed the menu bar opens from its keys and carries its commands to it;
// the application's commands wait, and so does the document window behind it.
TEST_F(QtApplicationTest, AModalWindowWithCommandsInTheMenusLendsItTheMenuBar) {
  TWindow* document = NewDocumentWindow();
  ASSERT_NE(document, nullptr);
  auto* setup = new TLendingWindow;
  bool posed = false;
  std::string firstItem, afterRight;
  bool newEnabled = true;
  std::vector<std::string> clickLog;
  TWindow* activeAfterClick = nullptr;
  qttest::Later([&] {
    posed = fApp->GetActiveWindow() == setup;
    // Alt+H opens Help from the set-up window; Right goes on to the Test menu.
    qttest::Key(setup, "h", optionKey);
    if (qttest::OpenMenuTitle() == "Help") {
      qttest::OpenMenuKey("Right");
      afterRight = qttest::OpenMenuTitle();
      firstItem = qttest::OpenMenuFirstEnabledItem();
      qttest::OpenMenuKey(afterRight == "Test" ? "Return" : "Escape");
      qttest::Settle();
    }
    newEnabled = GetQtMenuBarHost()->ChooseItem("File", "New");
    fLog.push_back("-");
    qttest::ClickThroughWindowSystem(document, VPoint{20, 20});
    qttest::Key(document, "x", cmdKey);
    qttest::Settle();
    clickLog = fLog;
    activeAfterClick = fApp->GetActiveWindow();
    qttest::Key(setup, "Escape");
  }, 20);
  EXPECT_EQ(PoseModally(setup), kCancelItem);
  setup->Close();
  qttest::Settle();
  EXPECT_TRUE(posed);
  EXPECT_EQ(afterRight, "Test");
  EXPECT_EQ(firstItem, "Test " + std::to_string(cViewCommand)) << "only what the set-up enables";
  EXPECT_FALSE(newEnabled) << "File > New waits while the set-up is up";
  EXPECT_EQ(clickLog, (std::vector<std::string>{"set-up:" + std::to_string(cViewCommand), "-"}));
  EXPECT_EQ(activeAfterClick, setup);
  EXPECT_EQ(fApp->CountDocuments(), 1);
  auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->fText, "") << "the document window took no key while it waited";
}

// A dialog the set-up poses over itself (the table browser of a popup) keeps the front while it is
// up: a window that waits for the set-up hands an activation it gets back to the set-up, and when
// the window system reports that activation only once the dialog is posed (as it may, late), the
// dialog keeps the front.
TEST_F(QtApplicationTest, ADialogPosedOverTheLendingWindowKeepsTheFront) {
  TWindow* document = NewDocumentWindow();
  ASSERT_NE(document, nullptr);
  auto* setup = new TLendingWindow;
  auto* browser = new TWindow(VPoint{100, 200}, "Browser", kModalWindow);
  browser->AddBehavior(new TDialogBehavior(kOKItem, kCancelItem));
  TWindow* frontInDialog = nullptr;
  TWindow* activeInDialog = nullptr;
  qttest::Later([&] {
    qttest::ActivateThroughWindowSystem(document);
    qttest::Later([&] {
      qttest::Settle();
      frontInDialog = TDispatcher::Get()->GetFrontWindow();
      activeInDialog = fApp->GetActiveWindow();
      qttest::Key(browser, "Escape");
    }, 20);
    EXPECT_EQ(PoseModally(browser), kCancelItem);
    browser->Close();
    qttest::Key(setup, "Escape");
  }, 20);
  EXPECT_EQ(PoseModally(setup), kCancelItem);
  setup->Close();
  qttest::Settle();
  EXPECT_EQ(frontInDialog, browser);
  EXPECT_EQ(activeInDialog, browser);
}

TEST_F(QtApplicationTest, OnlyDocumentWindowsAreResizable) {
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

// The copy that serves keeps the start lock until its event loop has run once, so that a later
// start waits for a copy still starting instead of timing out on its answer; and it removes its
// socket under the lock when it stops, so that it never takes away the socket of a start that has
// just decided to serve in its place.
TEST(QtRunningCopyLock, TheServingCopyHoldsTheStartLockUntilItsLoopRunsAndStopsUnderIt) {
  InitQtPlatformForTests();
  quillon::test::TempDir dir;
  const std::filesystem::path lockFile = dir.Path() / kRunningCopyLockName;
  const std::filesystem::path socket = dir.Path() / kRunningCopySocketName;
  ASSERT_EQ(QtHandOverOrServe(dir.Path(), {}, [](const std::vector<std::filesystem::path>&) {}),
            StartOutcome::kServing);
  int waits = 0;
  SetExclusiveLockWaitObserver([&] {
    ++waits;
    GetWindowSystem()->ProcessPendingEvents();  // the copy's event loop runs once
  });
  { CExclusiveLock later(lockFile, CExclusiveLock::Target::kFile); }
  EXPECT_EQ(waits, 1);
  { CExclusiveLock later(lockFile, CExclusiveLock::Target::kFile); }
  EXPECT_EQ(waits, 1) << "the lock stays free once the loop has run";

  std::optional<CExclusiveLock> deciding(std::in_place, lockFile, CExclusiveLock::Target::kFile);
  bool socketThereWhileWaiting = false;
  SetExclusiveLockWaitObserver([&] {
    socketThereWhileWaiting = std::filesystem::exists(socket);
    deciding.reset();
  });
  QtStopServing();
  SetExclusiveLockWaitObserver(nullptr);
  EXPECT_TRUE(socketThereWhileWaiting);
  EXPECT_FALSE(std::filesystem::exists(socket));
}

// A connection to the socket of the copy serving in folder, as a later start makes it; the caller
// closes it.
int ConnectToTheCopy(const std::filesystem::path& folder) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (folder / kRunningCopySocketName).c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Lets the copy's event loop run until the condition holds; false when it never does.
bool CopyRunsUntil(const std::function<bool()>& holds) {
  for (int passes = 0; passes < 10000; ++passes) {
    if (holds()) return true;
    GetWindowSystem()->ProcessPendingEvents();
  }
  return holds();
}

// A copy serving in a folder of the test's, which notes the files it is handed.
class QtRunningCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    ASSERT_EQ(QtHandOverOrServe(dir.Path(), {},
                                [this](const std::vector<std::filesystem::path>& files) {
                                  opened.insert(opened.end(), files.begin(), files.end());
                                }),
              StartOutcome::kServing);
  }
  void TearDown() override { QtStopServing(); }
  quillon::test::TempDir dir;
  std::vector<std::filesystem::path> opened;
};

// A start that has given up waiting for the copy's answer runs on its own with its files: the
// copy opens a start's files only once that start confirms after the answer. The start's side
// ends before the copy reads the request, or after the answer without a confirmation: the copy
// opens nothing; it confirms: the copy opens its file.
TEST_F(QtRunningCopy, TheCopyOpensTheFilesOfAStartOnlyWhenItConfirmsAfterTheAnswer) {
  // The byte the start reads once the copy's loop has taken what was sent (0 at the end of the
  // connection, -1 when nothing comes).
  auto readAfterTheCopy = [](int fd, char& byte) -> ssize_t {
    for (int passes = 0; passes < 10000; ++passes) {
      const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
      GetWindowSystem()->ProcessPendingEvents();
    }
    return -1;
  };
  enum class Start { kGoneBeforeTheCopyReads, kGoneAfterTheAnswer, kConfirms };
  for (const Start start : {Start::kGoneBeforeTheCopyReads, Start::kGoneAfterTheAnswer, Start::kConfirms}) {
    SCOPED_TRACE(int(start));
    const std::filesystem::path file = dir.Path() / ("handed" + std::to_string(int(start)) + ".tdoc");
    const int fd = ConnectToTheCopy(dir.Path());
    ScopeGuard closing([fd] { ::close(fd); });
    const std::string request = *WriteOpenRequest({file});
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    char byte = 0;
    if (start == Start::kGoneBeforeTheCopyReads) {
      ::shutdown(fd, SHUT_WR);
    } else {
      ASSERT_EQ(readAfterTheCopy(fd, byte), 1);
      EXPECT_EQ(byte, kOpenRequestAccepted);
      if (start == Start::kConfirms)
        ::send(fd, &kOpenRequestConfirmed, 1, MSG_NOSIGNAL);
      else
        ::shutdown(fd, SHUT_WR);
    }
    // The copy is done with the connection when it ends it (after its answer, when it had not
    // answered yet).
    while (readAfterTheCopy(fd, byte) == 1) EXPECT_EQ(byte, kOpenRequestAccepted);
    EXPECT_EQ(readAfterTheCopy(fd, byte), 0);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), file), start == Start::kConfirms ? 1 : 0);
  }
}

// Mend: the copy kept every connection whose request never finished, each holding up to a
// request's bytes, so that such connections grew the program without limit (60 of them took 250
// MB). It keeps kMaxWaitingHandOvers of them at most: each one past those ends the oldest. A start
// that finishes its request is still served.
TEST_F(QtRunningCopy, TheCopyKeepsABoundedNumberOfUnfinishedRequests) {
  std::vector<int> starts;
  ScopeGuard closing([&] {
    for (const int fd : starts) ::close(fd);
  });
  std::string unfinished = *WriteOpenRequest(std::vector<std::filesystem::path>(16, "/" + std::string(999, 'x')));
  unfinished.pop_back();
  // Whether the copy has ended the connection (a reset too, for one it had bytes of left unread).
  const auto ended = [](int fd) {
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  };
  const size_t count = 3 * kMaxWaitingHandOvers;
  for (size_t i = 0; i < count; ++i) {
    starts.push_back(ConnectToTheCopy(dir.Path()));
    ASSERT_EQ(::send(starts.back(), unfinished.data(), unfinished.size(), MSG_NOSIGNAL), ssize_t(unfinished.size()));
    const size_t kept = std::min(i + 1, kMaxWaitingHandOvers);
    EXPECT_TRUE(CopyRunsUntil([&] {
      return QtHandOverBacklog().bytes == kept * unfinished.size() && (i < kept || ended(starts[i - kept]));
    })) << i;
    EXPECT_EQ(QtHandOverBacklog().connections, kept) << i;
  }
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(ended(starts[i]), i < count - kMaxWaitingHandOvers) << i;

  const std::filesystem::path file = dir.Path() / "handed.tdoc";
  starts.push_back(ConnectToTheCopy(dir.Path()));
  const std::string request = *WriteOpenRequest({file});
  ASSERT_EQ(::send(starts.back(), request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
  char answer = 0;
  ASSERT_TRUE(CopyRunsUntil([&] { return ::recv(starts.back(), &answer, 1, MSG_DONTWAIT) == 1; }));
  EXPECT_EQ(answer, kOpenRequestAccepted);
  ::send(starts.back(), &kOpenRequestConfirmed, 1, MSG_NOSIGNAL);
  EXPECT_TRUE(CopyRunsUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<std::filesystem::path>{file});
}

}  // namespace
