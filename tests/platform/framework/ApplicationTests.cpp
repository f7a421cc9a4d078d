// The application object: commands and menu enabling along the target chain (behaviours first),
// the command history with Undo and Redo, menus from the resources with key equivalents, the
// document commands with the safe save and the close that asks, desktop events (files named on
// the command line, quit) and the error alert.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Document.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/framework/View.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/framework/Controls.h"
#include "platform/framework/WorkProgress.h"
#include "platform/framework/Yield.h"
#include "platform/core/Ticks.h"
#include "platform/files/FreeSpace.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "tests/platform/framework/TestApplication.h"
#include "tests/support/TestSupport.h"

using namespace frameworktest;
namespace fs = std::filesystem;

namespace {

// Answers the file dialogs as a test sets them.
class FakeDialogs : public MFileDialogs {
 public:
  FakeDialogs() { SetFileDialogs(this); }
  ~FakeDialogs() override { SetFileDialogs(nullptr); }
  bool ChooseFilesToOpen(const CFileDialogOptions& o, std::vector<fs::path>& files) override {
    lastOptions = o;
    files = openAnswer;
    return !files.empty();
  }
  bool ChooseSaveFile(const CFileDialogOptions& o, fs::path& file) override {
    lastOptions = o;
    ++saveAsked;
    file = saveAnswer;
    return !file.empty();
  }
  bool ChooseFolder(const CFileDialogOptions&, fs::path&) override { return false; }
  std::vector<fs::path> openAnswer;
  fs::path saveAnswer;
  CFileDialogOptions lastOptions;
  int saveAsked = 0;
};

class FakeMenuHost : public MMenuBarHost {
 public:
  FakeMenuHost() { SetMenuBarHost(this); }
  ~FakeMenuHost() override { SetMenuBarHost(nullptr); }
  void MenuBarChanged() override { ++changes; }
  CommandNumber PopUpMenu(TMenu* menu, Point) override {
    popped = menu;
    return popUpAnswer;
  }
  int changes = 0;
  TMenu* popped = nullptr;
  CommandNumber popUpAnswer = 0;
};

class ApplicationTest : public ::testing::Test {
 protected:
  TTextDocument* NewDocument() {
    fApp->MenuCommandChosen(cNew);
    return dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  }

  FakeWindowSystem fSystem;
  FakeMenuHost fMenuHost;
  FakeDialogs fDialogs;
  std::vector<std::string> fLog;
  CTestApplicationScope fScope{QUILLON_VIEWS_RSRC, &fLog};
  std::unique_ptr<TTestApplication>& fApp = fScope.app;
  std::vector<AlertContent>& fAlerts = fScope.alerts;
  int16_t& fAlertAnswer = fScope.answer;
  quillon::test::TempDir fDir;
};

TEST_F(ApplicationTest, CommandsTravelTheTargetChainWithBehavioursFirst) {
  TTextDocument* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(fApp->GetTarget(), doc->fView);
  doc->AddBehavior(new TLogBehavior("doc-behavior", cBehaviorCommand));
  doc->fView->AddBehavior(new TLogBehavior("view-behavior", 5999));

  // Each command reaches the first handler that takes it; the view's behaviour takes the command
  // the view, the document's behaviour and the application would all take.
  for (CommandNumber c : {cViewCommand, cDocumentCommand, cBehaviorCommand, cAppCommand, cTwiceHandled})
    fApp->MenuCommandChosen(c);
  EXPECT_EQ(fLog, (std::vector<std::string>{"view:5001", "document:5002", "doc-behavior:5003", "app:5004",
                                            "view-behavior:5005"}));

  // Enabling follows the same chain: each handler's commands are enabled, others stay off.
  fApp->SetUpMenus();
  for (CommandNumber c : std::vector<CommandNumber>{cViewCommand, cDocumentCommand, cBehaviorCommand, cAppCommand, 5999, cSaveAs, cClose})
    EXPECT_TRUE(IsCommandEnabled(c)) << c;
  EXPECT_FALSE(IsCommandEnabled(cPaste));
  EXPECT_FALSE(IsCommandEnabled(cRevert)) << "a new document has no file to go back to";
  EXPECT_FALSE(IsCommandEnabled(cUndo));

  // A disabled command chosen from a menu is not performed.
  fLog.clear();
  // A removed behaviour is the caller's again.
  std::unique_ptr<TBehavior> removed(doc->GetBehaviors().front());
  doc->RemoveBehavior(removed.get());
  fApp->MenuCommandChosen(cBehaviorCommand);
  EXPECT_TRUE(fLog.empty());

  // A window without a document ends its chain at the application.
  auto* palette = new TWindow(VPoint{50, 50}, "Loose");
  palette->Open();
  ASSERT_EQ(fApp->GetTarget(), palette);
  fLog.clear();
  fApp->MenuCommandChosen(cAppCommand);
  fApp->MenuCommandChosen(cDocumentCommand);
  EXPECT_EQ(fLog, (std::vector<std::string>{"app:5004"}));
  fApp->SetUpMenus();
  EXPECT_TRUE(IsCommandEnabled(cAppCommand));
  EXPECT_FALSE(IsCommandEnabled(cDocumentCommand));
}

// While a modal window is posed, the menu chain of the active window stops at that window even
// when it is not the posed one (a document window brought in front of an alert): its view's
// commands are offered, the document's and the application's wait until the posed window is gone.
TEST_F(ApplicationTest, WhileAModalWindowIsPosedTheActiveWindowsChainStopsAtIt) {
  TTextDocument* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  auto* alert = new TWindow(VPoint{60, 240}, "Alert", kModalWindow);
  alert->Open();
  doc->GetMainWindow()->Select();
  ASSERT_EQ(fApp->GetTarget(), doc->fView);
  const std::vector<CommandNumber> waiting{cDocumentCommand, cAppCommand, cNew, cClose, cSaveAs};
  fApp->SetUpMenus();
  EXPECT_TRUE(IsCommandEnabled(cViewCommand));
  for (CommandNumber c : waiting) EXPECT_FALSE(IsCommandEnabled(c)) << c;
  alert->Close();
  doc->GetMainWindow()->Select();
  fApp->SetUpMenus();
  for (CommandNumber c : waiting) EXPECT_TRUE(IsCommandEnabled(c)) << c;
}

TEST_F(ApplicationTest, UndoAndRedoTheLastCommandNamedInTheMenu) {
  TTextDocument* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  fApp->MenuCommandChosen(cCut);
  EXPECT_EQ(doc->fText, "a");
  EXPECT_EQ(doc->GetChangeCount(), 1);
  fApp->SetUpMenus();
  EXPECT_TRUE(IsCommandEnabled(cUndo));
  EXPECT_FALSE(IsCommandEnabled(cRedo));
  EXPECT_EQ(GetMenuCommandText(cUndo), "Undo Cut");

  fApp->MenuCommandChosen(cUndo);
  EXPECT_EQ(doc->fText, "");
  EXPECT_EQ(doc->GetChangeCount(), 0);
  fApp->SetUpMenus();
  EXPECT_FALSE(IsCommandEnabled(cUndo));
  EXPECT_EQ(GetMenuCommandText(cUndo), "Undo");
  EXPECT_EQ(GetMenuCommandText(cRedo), "Redo Cut");

  fApp->MenuCommandChosen(cRedo);
  EXPECT_EQ(doc->fText, "a");
  // Only the last command can be undone: a new one commits it.
  fApp->MenuCommandChosen(cCut);
  EXPECT_EQ(doc->fText, "ab");
  EXPECT_EQ(doc->fView->fCommits, 1);
  fApp->MenuCommandChosen(cUndo);
  fApp->MenuCommandChosen(cUndo);
  EXPECT_EQ(doc->fText, "a");
  // An undone command is dropped, not committed, when a new one comes.
  fApp->MenuCommandChosen(cCut);
  EXPECT_EQ(doc->fText, "ab");
  EXPECT_EQ(doc->fView->fCommits, 1);
}

namespace {
// Appends a letter as TAppendCommand does, and tells the document of its changed data a number
// of times in each step, as the parts of a real edit do.
class TTellingAppendCommand : public TAppendCommand {
 public:
  TTellingAppendCommand(TTextDocument* document, int tells)
      : TAppendCommand(document->fView, &document->fText, 'x', &fCommitted), fDocument(document), fTells(tells) {}
  void Perform() override { Tell([this] { TAppendCommand::Perform(); }); }
  void Undo() override { Tell([this] { TAppendCommand::Undo(); }); }
  void Redo() override { Tell([this] { TAppendCommand::Redo(); }); }

 private:
  void Tell(const std::function<void()>& step) {
    step();
    for (int i = 0; i < fTells; ++i) fDocument->Changed();
  }
  TTextDocument* fDocument;
  int fTells;
  int fCommitted = 0;
};
}  // namespace

// After a save, an undo leaves the document changed (Save and Revert enabled, closing asks) and
// the redo back to what was saved leaves it unchanged, however often the step tells the document
// of its changed data; a change made outside the history since the save stays a change.
TEST_F(ApplicationTest, AnUndoAfterASaveIsAChangeAndTheRedoBackIsNone) {
  struct Case {
    int tells;
    bool changedOutside;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{3, false}, Case{1, true}}) {
    SCOPED_TRACE(std::to_string(c.tells) + (c.changedOutside ? " told, changed outside" : " told"));
    TTextDocument* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    TDispatcher::Get()->PostCommand(new TTellingAppendCommand(doc, c.tells));
    fDialogs.saveAnswer = fDir.Path() / ("saved" + std::to_string(c.tells) + (c.changedOutside ? "o" : ""));
    fApp->MenuCommandChosen(cSave);
    ASSERT_FALSE(doc->IsChanged());
    if (c.changedOutside) doc->Changed();
    auto expectChanged = [&](bool changed) {
      EXPECT_EQ(doc->IsChanged(), changed);
      fApp->SetUpMenus();
      EXPECT_EQ(IsCommandEnabled(cSave), changed);
      EXPECT_EQ(IsCommandEnabled(cRevert), changed);
    };
    fApp->MenuCommandChosen(cUndo);
    EXPECT_EQ(doc->fText, "");
    expectChanged(true);
    fApp->MenuCommandChosen(cRedo);
    EXPECT_EQ(doc->fText, "x");
    expectChanged(c.changedOutside);
    fApp->MenuCommandChosen(cUndo);
    fAlerts.clear();
    fAlertAnswer = 3;  // Cancel
    fApp->MenuCommandChosen(cClose);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0].id, kSaveChangesAlertID);
    doc->Close(true);
  }
}

// Mend: after a save and an undo (count -1), a new command dropped the undone one and counted
// the document back to 0, unchanged, while it no longer held what its file holds. Once the
// history lets go of a command past the saved state, in whichever way, the document stays
// changed until it is saved or reverted.
TEST_F(ApplicationTest, AfterAnUndoPastTheSaveTheDocumentStaysChangedOnceTheHistoryLetsGo) {
  const std::vector<std::pair<std::string, std::function<void(TTextDocument*)>>> lettingGo = {
      {"a new command", [](TTextDocument* d) {
         TDispatcher::Get()->PostCommand(new TAppendCommand(d->fView, &d->fText, 'y', &d->fView->fCommits));
       }},
      {"a change that cannot be undone", [](TTextDocument* d) {
         auto* c = new TAppendCommand(d->fView, &d->fText, 'y', &d->fView->fCommits);
         c->SetCanUndo(false);
         TDispatcher::Get()->PostCommand(c);
       }},
      {"an undoable command that changes nothing", [](TTextDocument* d) {
         TDispatcher::Get()->PostCommand(new TCommand(cCopy, d->fView, true, false));
       }},
      {"the history emptied", [this](TTextDocument* d) { fApp->EmptyCommandHistory(d); }},
  };
  for (const auto& [what, letGo] : lettingGo) {
    SCOPED_TRACE(what);
    TTextDocument* doc = NewDocument();
    ASSERT_NE(doc, nullptr);
    TDispatcher::Get()->PostCommand(new TAppendCommand(doc->fView, &doc->fText, 'x', &doc->fView->fCommits));
    const fs::path path = fDir.Path() / (what + ".tdoc");
    fDialogs.saveAnswer = path;
    fApp->MenuCommandChosen(cSave);
    ASSERT_EQ(quillon::test::ReadFileBytes(path), "x");
    fApp->MenuCommandChosen(cUndo);
    auto expectChanged = [&](const char* step) {
      SCOPED_TRACE(step);
      ASSERT_NE(doc->fText, "x");
      EXPECT_TRUE(doc->IsChanged());
      fApp->SetUpMenus();
      EXPECT_TRUE(IsCommandEnabled(cSave));
      EXPECT_TRUE(IsCommandEnabled(cRevert));
    };
    letGo(doc);
    expectChanged("let go");
    // Counting on cannot bring it back to the file either.
    TDispatcher::Get()->PostCommand(new TAppendCommand(doc->fView, &doc->fText, 'z', &doc->fView->fCommits));
    expectChanged("a command more");
    fApp->MenuCommandChosen(cUndo);
    expectChanged("that command undone");
    fAlerts.clear();
    fAlertAnswer = 3;  // Cancel
    fApp->MenuCommandChosen(cClose);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0].id, kSaveChangesAlertID);
    // Saved, it is unchanged again.
    fApp->MenuCommandChosen(cSave);
    EXPECT_FALSE(doc->IsChanged());
    EXPECT_EQ(quillon::test::ReadFileBytes(path), doc->fText);
    doc->Close(true);
  }
}

// An edit undone with no save in between leaves nothing behind: the next command is the only
// change, and its undo brings the document back to its file.
TEST_F(ApplicationTest, AnEditUndoneBeforeAnyOtherIsNoChangeOnceTheNextIsUndone) {
  fs::path path = fDir.Path() / "kept.tdoc";
  quillon::test::WriteFileBytes(path, "xy");
  fApp->OpenDocumentsEvent({path});
  auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(doc, nullptr);
  fApp->MenuCommandChosen(cCut);
  fApp->MenuCommandChosen(cUndo);
  EXPECT_FALSE(doc->IsChanged());
  fApp->MenuCommandChosen(cCut);
  EXPECT_TRUE(doc->IsChanged());
  fApp->MenuCommandChosen(cUndo);
  EXPECT_EQ(doc->fText, "xy");
  EXPECT_FALSE(doc->IsChanged());
}

TEST_F(ApplicationTest, KeyEquivalentsReachTheirHandlers) {
  // Ctrl+N makes a document through the application's New command.
  SendKey(nullptr, 'n', cmdKey);
  TTextDocument* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(doc, nullptr);
  TWindow* w = doc->GetMainWindow();
  // Ctrl+X goes to the target view; Ctrl+Z undoes; Shift+Ctrl+Z redoes.
  SendKey(w, 'x', cmdKey);
  EXPECT_EQ(doc->fText, "a");
  SendKey(w, 'z', cmdKey);
  EXPECT_EQ(doc->fText, "");
  SendKey(w, 'Z', cmdKey | shiftKey);
  EXPECT_EQ(doc->fText, "a");
  // A disabled equivalent (Paste: nothing takes it) does nothing but beep.
  int beeps = fSystem.beeps;
  SendKey(w, 'v', cmdKey);
  EXPECT_EQ(doc->fText, "a");
  EXPECT_EQ(fSystem.beeps, beeps + 1);
  // A plain key is no equivalent.
  SendKey(w, 'x');
  EXPECT_EQ(doc->fText, "a");
  // Shift with a letter that no item bears with Shift reaches the item without it (the command
  // reads Shift itself); one that an item bears never falls to its unshifted neighbour, also
  // while that item is disabled (nothing to redo: Shift+Ctrl+Z does not undo).
  SendKey(w, 'Z', cmdKey | shiftKey);
  EXPECT_EQ(doc->fText, "a");
  SendKey(w, 'X', cmdKey | shiftKey);
  EXPECT_EQ(doc->fText, "ab");
  // The keys of a submenu work while the menu that leads to it is in the bar.
  auto* more = new TMenu(61, "More");
  more->AppendItem("Cut Again", cCut, 'J');
  AddMenuToTable(more);
  TMenu* edit = GetMenuById(kEditMenuID);
  ASSERT_NE(edit, nullptr);
  edit->SetItemSubmenu(edit->AppendItem("More", 0), 61);
  SendKey(w, 'j', cmdKey);
  EXPECT_EQ(doc->fText, "abc");
}

TEST_F(ApplicationTest, MenusComeFromTheResourcesWithSubstitutedTexts) {
  fApp->SetTextSubstitution("^appName", "Quillon");
  ClearMenuBar();
  fApp->SetUpMenuBar();
  std::vector<TMenu*> bar = GetMenuBarMenus();
  // File, Edit, the format menus (Format, Font, Size, Style, Colour), Analysis, Tables, Windows,
  // Help.
  ASSERT_EQ(bar.size(), 11u);
  EXPECT_EQ(bar[0]->GetTitle(), "File");
  EXPECT_EQ(bar[7]->GetTitle(), "Analysis");
  EXPECT_EQ(bar[8]->GetTitle(), "Tables");
  EXPECT_EQ(bar[10]->GetID(), kHelpMenuID);
  EXPECT_EQ(GetMenuCommandText(cAboutApp), "About Quillon\xC9");
  int16_t menu = 0, item = 0;
  ASSERT_TRUE(FindMenuCommand(cSaveAs, menu, item));
  EXPECT_EQ(menu, kFileMenuID);
  const CMenuItem& saveAs = GetMenuById(menu)->GetItem(item);
  EXPECT_EQ(KeyEquivalentText(saveAs.key, saveAs.modifiers), "Ctrl+Shift+S");

  // View menus go in before the Windows menu and out again.
  auto* viewMenu = new TMenu(7, "Sequence");
  viewMenu->AppendItem("Translate", 7001);
  AddMenuToTable(viewMenu);
  InsertMenu(viewMenu, kWindowsMenuID);
  InsertMenu(viewMenu, kWindowsMenuID);
  bar = GetMenuBarMenus();
  ASSERT_EQ(bar.size(), 12u);
  EXPECT_EQ(bar[9]->GetID(), 7);
  EXPECT_EQ(bar[10]->GetID(), kWindowsMenuID);
  DeleteMenu(7);
  EXPECT_FALSE(IsMenuInBar(7));
  EXPECT_EQ(GetMenuById(7), viewMenu) << "the menu stays in the table";

  // Help items are added after the resource's.
  const int16_t resourceItems = GetMenuById(kHelpMenuID)->CountItems();
  fApp->AddHelpMenuItem("Manual (PDF)", 1001);
  EXPECT_EQ(GetMenuById(kHelpMenuID)->GetItem(resourceItems + 1).text, "Manual (PDF)");
  // Added again (the menu bar set up once more in the same process), it is not doubled.
  fApp->AddHelpMenuItem("Manual (PDF)", 1001);
  EXPECT_EQ(GetMenuById(kHelpMenuID)->CountItems(), resourceItems + 1);

  // A damaged resource is refused.
  TMenu m(1, "");
  EXPECT_FALSE(ParseMenuResource(1, quillon::test::HexBytes("0001 01 41 0001 01 42 0000 0000"), m));
  EXPECT_FALSE(ParseMenuResource(1, quillon::test::HexBytes("0002 01 41 0000"), m));
  EXPECT_TRUE(ParseMenuResource(1, quillon::test::HexBytes("0001 01 41 0001 01 42 0000 000A 01 4E 01 00 0000"), m));
  EXPECT_EQ(m.GetItem(1).key, 'N');
}

TEST_F(ApplicationTest, TheWindowsMenuListsTheWindows) {
  NewDocument();
  TTextDocument* second = NewDocument();
  ASSERT_NE(second, nullptr);
  fApp->SetUpMenus();
  TMenu* windows = GetMenuById(kWindowsMenuID);
  ASSERT_EQ(windows->CountItems(), 4);
  EXPECT_EQ(windows->GetItem(3).text, "untitled 2");
  EXPECT_EQ(windows->GetItem(3).mark, kCheckMark);
  EXPECT_EQ(windows->GetItem(4).text, "untitled");
  fApp->MenuCommandChosen(MenuItemCommand(kWindowsMenuID, 4));
  EXPECT_EQ(fApp->GetFrontWindow()->GetTitle(), "untitled");
}

TEST_F(ApplicationTest, ADocumentIsSavedAndReopenedWithItsWindow) {
  TTextDocument* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetMainWindow()->GetTitle(), "untitled");
  for (int i = 0; i < 3; ++i) fApp->MenuCommandChosen(cCut);
  EXPECT_EQ(doc->fText, "abc");

  // Save of an untitled document asks where; cancelling saves nothing.
  fApp->MenuCommandChosen(cSave);
  EXPECT_EQ(fDialogs.saveAsked, 1);
  EXPECT_TRUE(doc->IsChanged());
  EXPECT_TRUE(fAlerts.empty()) << "a cancelled dialog is no error";
  fs::path path = fDir.Path() / "notes.tdoc";
  fDialogs.saveAnswer = path;
  fApp->MenuCommandChosen(cSave);
  EXPECT_EQ(quillon::test::ReadFileBytes(path), "abc");
  EXPECT_FALSE(doc->IsChanged());
  EXPECT_EQ(doc->GetMainWindow()->GetTitle(), "notes.tdoc");
  EXPECT_EQ(fDialogs.lastOptions.defaultName, "untitled");

  // Close it; the document goes after the event.
  fApp->MenuCommandChosen(cClose);
  EXPECT_EQ(fApp->CountDocuments(), 0);
  EXPECT_EQ(fApp->GetWindows().size(), 0u);

  // Open it again through the Open command.
  fDialogs.openAnswer = {path};
  fApp->MenuCommandChosen(cOpen);
  auto* again = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->fText, "abc");
  ASSERT_NE(again->GetMainWindow(), nullptr);
  EXPECT_EQ(again->GetMainWindow()->GetTitle(), "notes.tdoc");
  EXPECT_EQ(fApp->GetTarget(), again->fView);
  // Opening it a second time brings the open document forward.
  fApp->OpenDocumentsEvent({path});
  EXPECT_EQ(fApp->CountDocuments(), 1);

  // Revert goes back to the saved text after asking.
  fApp->MenuCommandChosen(cCut);
  EXPECT_EQ(again->fText, "abcd");
  fAlertAnswer = 2;
  fApp->MenuCommandChosen(cRevert);
  EXPECT_EQ(again->fText, "abcd");
  fAlertAnswer = 1;
  fApp->MenuCommandChosen(cRevert);
  EXPECT_EQ(again->fText, "abc");
  EXPECT_FALSE(again->IsChanged());
  fApp->SetUpMenus();
  EXPECT_FALSE(IsCommandEnabled(cUndo)) << "a revert empties the command history";
}

TEST_F(ApplicationTest, ClosingAChangedDocumentAsksWhetherToSave) {
  fs::path path = fDir.Path() / "kept.tdoc";
  quillon::test::WriteFileBytes(path, "xy");
  fApp->OpenDocumentsEvent({path});
  auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(doc, nullptr);
  fApp->MenuCommandChosen(cCut);
  // Cancel: the document stays open and changed.
  fAlertAnswer = 3;
  fApp->WindowCloseRequested(doc->GetMainWindow());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0].id, kSaveChangesAlertID);
  EXPECT_NE(fAlerts[0].message.find("\xD2kept.tdoc\xD3 before closing"), std::string::npos) << fAlerts[0].message;
  EXPECT_EQ(fApp->CountDocuments(), 1);
  // Don't Save: closed, the file as it was.
  fAlertAnswer = 2;
  fApp->WindowCloseRequested(doc->GetMainWindow());
  EXPECT_EQ(fApp->CountDocuments(), 0);
  EXPECT_EQ(quillon::test::ReadFileBytes(path), "xy");
  // Save: the changes are written before it closes.
  fApp->OpenDocumentsEvent({path});
  fApp->MenuCommandChosen(cCut);
  fAlertAnswer = 1;
  fApp->MenuCommandChosen(cClose);
  EXPECT_EQ(fApp->CountDocuments(), 0);
  EXPECT_EQ(quillon::test::ReadFileBytes(path), "xyc");
}

TEST_F(ApplicationTest, QuitClosesEveryDocumentUnlessCancelled) {
  TTextDocument* doc = NewDocument();
  NewDocument();
  fApp->MenuCommandChosen(cCut);  // the front one is changed
  fAlertAnswer = 3;
  EXPECT_FALSE(fApp->QuitEvent());
  EXPECT_EQ(fApp->CountDocuments(), 2);
  EXPECT_FALSE(fSystem.quit);
  ASSERT_FALSE(fAlerts.empty());
  EXPECT_NE(fAlerts.back().message.find("before quitting"), std::string::npos);
  fAlertAnswer = 2;
  EXPECT_TRUE(fApp->QuitEvent());
  EXPECT_EQ(fApp->CountDocuments(), 0);
  EXPECT_TRUE(fSystem.quit);
  (void)doc;
}

// Mend: a file handed over while the quit's question is up (a later start hands its files to this
// copy and ends) is opened: the quit stops once the documents are closed, rather than end the
// program with the file unopened.
TEST_F(ApplicationTest, AFileHandedOverWhileTheQuitAsksIsOpenedAndTheQuitStops) {
  const fs::path handed = fDir.Path() / "handed.tdoc";
  quillon::test::WriteFileBytes(handed, "ACGT");
  NewDocument();
  fApp->MenuCommandChosen(cCut);  // changed: the quit asks
  SetAlertPresenter([&](const AlertContent& a) {
    fAlerts.push_back(a);
    if (a.id == kSaveChangesAlertID) fApp->PostOpenDocumentsEvent({handed});
    return int16_t(2);  // Don't Save
  });
  EXPECT_FALSE(fApp->QuitEvent());
  EXPECT_FALSE(fSystem.quit) << "the program goes on to open the file";
  EXPECT_FALSE(fApp->IsQuitting());
  EXPECT_EQ(fApp->CountDocuments(), 0) << "the documents were closed as the user answered";
  fApp->DoIdleTime();
  auto* opened = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->fText, "ACGT");
  // With nothing handed over, the next quit ends the program.
  EXPECT_TRUE(fApp->QuitEvent());
  EXPECT_TRUE(fSystem.quit);
}

// Mend: a save into a folder that is no longer there said "The disk is full": it says what failed,
// naming the folder; only a real lack of room is a full disk. The document stays changed and its
// file as it was.
namespace {
OSErr NoRoomProbe(const fs::path&, uint64_t& bytes) {
  bytes = 2;
  return noErr;
}
OSErr UnreachableProbe(const fs::path&, uint64_t&) { return ioErr; }
OSErr ClosedProbe(const fs::path&, uint64_t&) { return permErr; }
}  // namespace

TEST_F(ApplicationTest, ASaveIntoAMissingFolderSaysSoAndOnlyALackOfRoomIsAFullDisk) {
  const fs::path folder = fDir.Path() / "results";
  const struct {
    const char* what;
    FreeSpaceProbe probe;  // null: the file system answers, the folder having been removed
    std::string message;
  } cases[] = {
      {"removed", nullptr, "The folder was not found (" + folder.string() + ")."},
      {"unreachable", &UnreachableProbe, "A read or write error occurred (" + folder.string() + ")."},
      {"closed", &ClosedProbe, "Permission was denied (" + folder.string() + ")."},
      {"full", &NoRoomProbe, "The disk is full (notes.tdoc)."},
  };
  for (const auto& c : cases) {
    fs::create_directories(folder);
    const fs::path path = folder / "notes.tdoc";
    quillon::test::WriteFileBytes(path, "xy");
    fApp->OpenDocumentsEvent({path});
    auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
    ASSERT_NE(doc, nullptr);
    fApp->MenuCommandChosen(cCut);
    if (c.probe == nullptr) fs::remove_all(folder);
    SetFreeSpaceProbe(c.probe);
    ScopeGuard restore([] { SetFreeSpaceProbe(nullptr); });
    fAlerts.clear();
    fApp->MenuCommandChosen(cSave);
    ASSERT_EQ(fAlerts.size(), 1u) << c.what;
    EXPECT_EQ(fAlerts[0].message, "The operation could not be completed.\r" + c.message) << c.what;
    EXPECT_TRUE(doc->IsChanged()) << c.what;
    if (c.probe != nullptr) {
      EXPECT_EQ(quillon::test::ReadFileBytes(path), "xy") << c.what;
    }
    doc->Close(true);
    fs::remove_all(folder);
  }
}

// A print host whose jobs write their PDF file (as the window system's does), and whose print
// dialog answers "print to file" into the file the test sets.
class CPdfFilePrintHost : public MPrintHost {
 public:
  CPdfFilePrintHost() { SetPrintHost(this); }
  ~CPdfFilePrintHost() override { SetPrintHost(nullptr); }
  class Job : public MPrintJob {
   public:
    explicit Job(fs::path file) : fFile(std::move(file)) {}
    void BeginPage() override {}
    void DrawPicture(PicHandle, const VRect&) override {}
    void EndPage() override {}
    void Finish() override {
      if (!fFile.empty()) quillon::test::WriteFileBytes(fFile, "%PDF-1.4");
    }
    void Abort() override {}
    fs::path fFile;
  };
  bool HasPrinter() override { return true; }
  bool RunPageSetupDialog(TPrintInfo&) override { return false; }
  bool RunPrintDialog(TPrintInfo&, CPrintJobSettings& settings) override {
    settings.pdfFile = printToFile;
    return true;
  }
  std::unique_ptr<MPrintJob> StartJob(const TPrintInfo&, const CPrintJobSettings& settings) override {
    return std::make_unique<Job>(settings.pdfFile);
  }
  fs::path printToFile;
};

// Mend: every command that writes a file the user names refuses the file of another open
// document, named by its path, through a link, through "..", or by a hard link: that document
// would go on reading saved while its file held something else, and its next save would destroy
// what was written. An alert names the file and says it is open; nothing is written, and the
// document of the command keeps its own file and its changes. Its own file is a Save.
TEST_F(ApplicationTest, CommandsWritingANamedFileRefuseTheFileOfAnotherOpenDocument) {
  fApp->SetTextSubstitution("^appName", "Quillon");
  CPdfFilePrintHost host;
  const fs::path kept = fDir.Path() / "pbr2.tdoc";
  quillon::test::WriteFileBytes(kept, "GATC");
  fs::create_directories(fDir.Path() / "sub");
  fs::create_symlink(kept, fDir.Path() / "link.tdoc");
  fs::create_hard_link(kept, fDir.Path() / "hard.tdoc");
  fApp->OpenDocumentsEvent({kept});
  auto* open = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(open, nullptr);
  const fs::path mine = fDir.Path() / "notes.tdoc";
  quillon::test::WriteFileBytes(mine, "xy");
  fApp->OpenDocumentsEvent({mine});
  auto* writer = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(writer, open);
  new TStdPrintHandler(writer, writer->fView, true, true);
  fApp->MenuCommandChosen(cCut);
  ASSERT_EQ(writer->fText, "xyc");

  const struct {
    fs::path path;
    std::string said;  // what the alert says of it
  } forms[] = {
      {kept, "\xD2pbr2.tdoc\xD3 is open in Quillon, so"},
      {fDir.Path() / "link.tdoc", "\xD2link.tdoc\xD3 is open in Quillon as \xD2pbr2.tdoc\xD3, so"},
      {fDir.Path() / "sub" / ".." / "pbr2.tdoc", "\xD2pbr2.tdoc\xD3 is open in Quillon, so"},
      {fDir.Path() / "hard.tdoc", "\xD2hard.tdoc\xD3 is open in Quillon as \xD2pbr2.tdoc\xD3, so"},
  };
  for (CommandNumber command : {cSaveAs, cSaveCopy, cPrintToPDF, cPrint}) {
    for (const auto& form : forms) {
      const std::string what = std::to_string(command) + " " + form.path.string();
      fAlerts.clear();
      fDialogs.saveAnswer = form.path;
      host.printToFile = form.path;
      fApp->MenuCommandChosen(command);
      ASSERT_EQ(fAlerts.size(), 1u) << what;
      EXPECT_EQ(fAlerts[0].id, kFileIsOpenAlertID) << what;
      EXPECT_NE(fAlerts[0].message.find(form.said), std::string::npos) << what << ": " << fAlerts[0].message;
      EXPECT_NE(fAlerts[0].message.find("Close it first, or choose another name."), std::string::npos) << what;
      EXPECT_EQ(quillon::test::ReadFileBytes(kept), "GATC") << what;
      EXPECT_FALSE(open->IsChanged()) << what;
      EXPECT_EQ(writer->GetTitle(), "notes.tdoc") << what;
      EXPECT_TRUE(writer->IsChanged()) << what;
    }
  }
  // Save As into the document's own file, here through a link to it, is a Save.
  fs::create_symlink(mine, fDir.Path() / "mine-link.tdoc");
  fAlerts.clear();
  fDialogs.saveAnswer = fDir.Path() / "mine-link.tdoc";
  fApp->MenuCommandChosen(cSaveAs);
  EXPECT_TRUE(fAlerts.empty());
  EXPECT_EQ(quillon::test::ReadFileBytes(mine), "xyc");
  EXPECT_FALSE(writer->IsChanged());
  // A file that no document holds is written.
  fDialogs.saveAnswer = fDir.Path() / "copy.tdoc";
  fApp->MenuCommandChosen(cSaveCopy);
  EXPECT_EQ(quillon::test::ReadFileBytes(fDir.Path() / "copy.tdoc"), "xyc");
  EXPECT_TRUE(fAlerts.empty());
}

// Mend: Save a Copy onto the document's own file said that the file was open and to close it
// first. It says that a document cannot be copied onto itself, the file named as chosen (here also
// through a link); nothing is written and the document keeps its changes.
TEST_F(ApplicationTest, SaveACopyOntoTheDocumentsOwnFileSaysItCannotBeCopiedOntoItself) {
  const fs::path mine = fDir.Path() / "notes.tdoc";
  quillon::test::WriteFileBytes(mine, "xy");
  fs::create_symlink(mine, fDir.Path() / "link.tdoc");
  fApp->OpenDocumentsEvent({mine});
  auto* doc = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument());
  ASSERT_NE(doc, nullptr);
  fApp->MenuCommandChosen(cCut);
  ASSERT_TRUE(doc->IsChanged());
  const struct {
    fs::path path;
    std::string said;
  } forms[] = {
      {mine, "The file \xD2notes.tdoc\xD3 is the file of this document: a document cannot be copied onto itself."},
      {fDir.Path() / "link.tdoc",
       "The file \xD2link.tdoc\xD3 is the file of this document, open as \xD2notes.tdoc\xD3: a document cannot"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.path.string());
    fAlerts.clear();
    fDialogs.saveAnswer = form.path;
    fApp->MenuCommandChosen(cSaveCopy);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0].id, kCopyOntoItselfAlertID);
    EXPECT_EQ(fAlerts[0].message.rfind(form.said, 0), 0u) << fAlerts[0].message;
    EXPECT_EQ(quillon::test::ReadFileBytes(mine), "xy");
    EXPECT_TRUE(doc->IsChanged());
  }
}

TEST_F(ApplicationTest, FileDialogsStartInTheHomeFolderThenInTheLastFolderUsed) {
  ForgetLastDialogFolder();
  const fs::path home = std::getenv("HOME");
  fApp->MenuCommandChosen(cOpen);
  EXPECT_EQ(fDialogs.lastOptions.folder, home);
  // A file opened from a folder: the next dialog starts there.
  const fs::path folder = fDir.Path() / "sequences";
  fs::create_directories(folder);
  quillon::test::WriteFileBytes(folder / "pBR322.tdoc", "GATC");
  fDialogs.openAnswer = {folder / "pBR322.tdoc"};
  fApp->MenuCommandChosen(cOpen);
  fDialogs.openAnswer.clear();
  fApp->MenuCommandChosen(cOpen);
  EXPECT_EQ(fDialogs.lastOptions.folder, folder);
  // A folder the caller names wins.
  CFileDialogOptions named;
  named.folder = fDir.Path();
  fs::path chosen;
  ChooseSaveFile(named, chosen);
  EXPECT_EQ(fDialogs.lastOptions.folder, fDir.Path());
  // Once the last folder is gone, home again.
  fApp->MenuCommandChosen(cClose);
  fs::remove_all(folder);
  fApp->MenuCommandChosen(cOpen);
  EXPECT_EQ(fDialogs.lastOptions.folder, home);
}

TEST_F(ApplicationTest, FilesNamedAtLaunchArriveAsAnOpenDocumentEventOnceTheLoopRuns) {
  fs::path path = fDir.Path() / "launch.tdoc";
  quillon::test::WriteFileBytes(path, "ACGT");
  fs::path missing = fDir.Path() / "missing.tdoc";
  fApp->SetLaunchFiles({missing, path});
  EXPECT_EQ(fApp->CountDocuments(), 0) << "nothing opens before the loop";
  int opened = -1;
  std::string text;
  // The loop's first idle pass delivers the event; then the user quits.
  fSystem.actions.push_back([&] {
    fApp->DoIdleTime();
    opened = fApp->CountDocuments();
    if (auto* d = dynamic_cast<TTextDocument*>(fApp->GetFrontDocument())) text = d->fText;
    fApp->PostQuitEvent();
    fApp->DoIdleTime();
  });
  EXPECT_EQ(fApp->RunApplication(), 0);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(text, "ACGT");
  // The missing file was reported, and did not stop the other.
  ASSERT_FALSE(fAlerts.empty());
  EXPECT_EQ(fAlerts[0].id, kErrorAlertID);
  EXPECT_NE(fAlerts[0].message.find("not found"), std::string::npos) << fAlerts[0].message;
  EXPECT_EQ(fApp->CountDocuments(), 0) << "quitting closed it";
}

TEST_F(ApplicationTest, FailuresReachingTheLoopShowTheErrorAlertExceptSilentOnes) {
  fApp->MenuCommandChosen(6001);
  EXPECT_TRUE(fAlerts.empty());
  fApp->MenuCommandChosen(6000);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0].id, kErrorAlertID);
  EXPECT_EQ(fAlerts[0].message, "The operation could not be completed.\rThe file or folder was not found (missing.seq).");
  // An internal failure is said to be one, in plain words; its own words go to standard error.
  fAlerts.clear();
  testing::internal::CaptureStderr();
  fApp->MenuCommandChosen(6002);
  const std::string logged = testing::internal::GetCapturedStderr();
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0].id, kErrorAlertID);
  EXPECT_EQ(fAlerts[0].message.rfind("The operation could not be completed because of an internal error.", 0), 0u)
      << fAlerts[0].message;
  EXPECT_EQ(fAlerts[0].message.find("equire_throw"), std::string::npos) << fAlerts[0].message;
  EXPECT_NE(logged.find("internal error: require_throw"), std::string::npos) << logged;
}

TEST_F(ApplicationTest, AContextualClickPopsUpTheViewsMenu) {
  TTextDocument* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  fApp->AddBehavior(new TContextMenuBehavior);
  fMenuHost.popUpAnswer = cCut;
  SendMouse(mouseDown, doc->GetMainWindow(), VPoint{10, 10}, controlKey);
  SendMouse(mouseUp, doc->GetMainWindow(), VPoint{10, 10});
  ASSERT_NE(fMenuHost.popped, nullptr);
  EXPECT_EQ(fMenuHost.popped->GetID(), kContextMenuID);
  EXPECT_TRUE(fMenuHost.popped->GetItem(1).enabled) << "Cut is set up through the target chain";
  EXPECT_FALSE(fMenuHost.popped->GetItem(3).enabled) << "nothing takes Paste";
  EXPECT_EQ(doc->fText, "a");
}

TEST(CommandLine, FilesAreTheArgumentsThatAreNoOptions) {
  const char* args[] = {"quillon", "-style", "a.nuc", "--verbose", "b c.nbk", "--", "-dash.pep", nullptr};
  auto files = TApplication::FilesFromCommandLine(7, const_cast<char**>(args));
  EXPECT_EQ(files, (std::vector<fs::path>{"a.nuc", "b c.nbk", "-dash.pep"}));
}

TEST(Keyboard, TheKeyMapHoldsTheModifiersOfTheLastEvent) {
  FakeWindowSystem system;
  TDispatcher dispatcher;
  SendKey(nullptr, 'a', cmdKey | optionKey);
  uint8_t keys[16];
  GetKeys(keys);
  EXPECT_EQ(keys[6], 0x80);  // Command, key code 55
  EXPECT_EQ(keys[7], 0x04);  // Option, 58
  for (int i : {0, 1, 2, 3, 4, 5, 8, 15}) EXPECT_EQ(keys[i], 0) << i;
}

TEST_F(ApplicationTest, TextSubstitutionReplacesEveryKey) {
  fApp->SetTextSubstitution("^appName", "Quillon\xA8");
  fApp->SetTextSubstitution("^app", "X");
  std::string s = "About ^appName, ^app and ^appName";
  fApp->SubstituteText(s);
  EXPECT_EQ(s, "About Quillon\xA8, X and Quillon\xA8");
}

// A window system whose pending events are given by the test.
class YieldingSystem : public FakeWindowSystem {
 public:
  void ProcessPendingEvents() override {
    ++processed;
    if (pending) pending();
  }
  std::function<void()> pending;
  int processed = 0;
};

TEST(Yield, YieldsHandleWaitingEventsOnceAndHonourTheCancelFlag) {
  YieldingSystem system;
  TTestApplication app;
  int nested = -1;
  TWindow* w = new TWindow(VPoint{50, 50}, "Busy");
  w->Open();
  bool deletedDuringYield = true;
  system.pending = [&] {
    nested = YieldToEventLoop() ? 1 : 0;  // a yield inside a yield returns at once
    w->Close();
    deletedDuringYield = app.GetWindows().empty() && !app.IsDispatching();
  };
  EXPECT_TRUE(YieldToEventLoop());
  EXPECT_EQ(system.processed, 1);
  EXPECT_EQ(nested, 0);
  EXPECT_FALSE(deletedDuringYield) << "the closed window waits until the yield is over";

  bool cancel = false;
  CYielder yielder(&cancel, 0);
  system.pending = nullptr;
  yielder.YieldAndCheckCancel();
  EXPECT_EQ(system.processed, 2);
  cancel = true;
  try {
    yielder.YieldAndCheckCancel();
    ADD_FAILURE() << "a cancelled run goes on";
  } catch (const CException_AC& e) {
    EXPECT_TRUE(e.IsSilent());
    EXPECT_EQ(e.GetError(), userCanceledErr);
  }
  EXPECT_EQ(system.processed, 2);
}

// Long work says how far it has come once its window is due (here at once, and updated at every
// step), lets the events in only from then on, and stops at the step after Cancel was pushed; the
// window goes with the work. Before the window is due nothing yields.
TEST(Yield, LongWorkShowsItsProgressAndStopsAtCancel) {
  YieldingSystem system;
  TTestApplication app;
  // The usual timing comes back however the test ends, for the cases run after it.
  ScopeGuard timing([] { CWorkProgress::SetTiming(30, 12); });
  auto describe = [](int64_t done, int64_t total) { return std::to_string(done) + " of " + GroupedCount(total); };
  {
    CWorkProgress::SetTiming(1000000, 0);
    CWorkProgress quiet(describe, 3);
    quiet.Step(1);
    EXPECT_FALSE(quiet.IsShown());
    EXPECT_EQ(system.processed, 0) << "short work yields to nothing";
  }
  CWorkProgress::SetTiming(0, 0);
  std::vector<std::string> lines;
  try {
    CWorkProgress progress(describe, 12345);
    for (int64_t done = 0; done < 12345; ++done) {
      progress.Step(done);
      ASSERT_TRUE(progress.IsShown());
      lines.push_back(progress.GetLine());
      if (done == 2)
        system.pending = [&] {
          TWindow* window = progress.GetWindow();
          window->HandleEvent(mButtonHit, window->FindSubView('cncl'), nullptr);
        };
    }
    ADD_FAILURE() << "the cancelled work went on";
  } catch (const CException_AC& e) {
    EXPECT_TRUE(e.IsSilent());
    EXPECT_EQ(e.GetError(), userCanceledErr);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"0 of 12,345", "1 of 12,345", "2 of 12,345"}));
  EXPECT_EQ(system.processed, 4);  // a yield at each step, the fourth heard the Cancel
  app.DoIdleTime();
  EXPECT_TRUE(app.GetWindows().empty()) << "the progress window went with the work";
}

TEST(Yield, ATimerRunsFromIdleTimeUntilStopped) {
  FakeWindowSystem system;
  TTestApplication app;
  int fired = 0;
  TTimer timer(1, [&] { ++fired; });
  app.DoIdleTime();
  EXPECT_EQ(fired, 0);
  timer.Start();
  uint32_t start = TickCount();
  while (fired == 0 && TickCount() - start < 600) app.DoIdleTime();
  EXPECT_GE(fired, 1);
  timer.Stop();
  int before = fired;
  uint32_t wait = TickCount();
  while (TickCount() - wait < 3) app.DoIdleTime();
  EXPECT_EQ(fired, before);
  // Terminate leaves timers to their owners.
  timer.Start();
  app.Terminate();
  EXPECT_TRUE(timer.IsRunning());
}

}  // namespace
