// The application object as the program runs it: its services in their order, its menus and
// Help items, the enabling and dispatch of its commands along the target chain, undo and redo
// by key, its dialogs built from view resources and dismissed by buttons and command keys, the
// clipboard view, the web links, the alias-resolution rules and the application's preferences.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AliasResolution.h"
#include "app/BundleInfo.h"
#include "app/DataFolderRegistry.h"
#include "app/DocumentKinds.h"
#include "app/EditingPreferences.h"
#include "app/Preferences.h"
#include "app/Quillon.h"
#include "app/UpdateCheck.h"
#include "app/VersionStamp.h"
#include "app/NetworkSettings.h"
#include "app/WebLinks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Document.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/LaunchServices.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeDialogs.h"
#include "main/ProgramServices.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::CRecordingServices;
using quillon::test::ErrorOf;
using quillon::test::TempDir;

namespace {

class QuillonApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test before it that ran the whole program left the program's menus in the bar; these
    // cases start from an empty one, as the program does (what the refusals of a file say follows
    // from which menus are there).
    ClearMenuBar();
    quillon::test::PrepareProgram();
    fServices = std::make_unique<CRecordingServices>();
    fApp = std::make_unique<TQuillon>();
  }
  void TearDown() override {
    fApp.reset();
    fServices.reset();
    qttest::Settle();
    ClearMenuBar();
  }
  // The middle of a view, in its window's coordinates (check boxes: of their box).
  static VPoint Centre(TWindow* window, IDType id) {
    TView* v = window->FindSubView(id);
    VPoint p{v->GetSize().v / 2, dynamic_cast<TCheckBox*>(v) ? 8 : v->GetSize().h / 2};
    v->LocalToWindow(p);
    return p;
  }
  static bool IsOn(TWindow* window, IDType id) { return RequireCast<TControl>(window->FindSubView(id))->GetValue() != 0; }

  std::unique_ptr<CRecordingServices> fServices;
  std::unique_ptr<TQuillon> fApp;
};

TEST_F(QuillonApplication, ServicesAreMadeWhenTheServicesStartAndFreedInTheirOrder) {
  std::string appName;
  IDType lastBehavior = 0;
  bool contextMenu = false;
  int32_t idle = 0;
  qttest::Later([&] {
    appName = fApp->GetTextSubstitution("^appName");
    if (!fApp->GetBehaviors().empty()) {
      lastBehavior = fApp->GetBehaviors().back()->GetIdentifier();
      contextMenu = dynamic_cast<TContextMenuBehavior*>(fApp->GetBehaviors().back()) != nullptr;
    }
    idle = fApp->GetIdleFreq();
    fApp->Resume();
    fApp->PostQuitEvent();
  });
  EXPECT_EQ(fApp->RunApplication(), 0);
  EXPECT_EQ(appName, "Quillon\xA8");
  EXPECT_TRUE(contextMenu);
  EXPECT_EQ(lastBehavior, IDType('    '));
  EXPECT_EQ(idle, 16);  // half the caret blink time
  // The preferences file and the data folders close between the tools and the prototypes.
  EXPECT_EQ(gPreferencesHolder, nullptr);
  EXPECT_EQ(gDataFolderRegistry, nullptr);
  fApp.reset();
  EXPECT_EQ(fServices->calls, (std::vector<std::string>{"make", "resume", "terminate", "teardown tools",
                                                        "free prototypes", "delete"}));
}

TEST_F(QuillonApplication, TheMenuBarGetsTheHelpItemsOnceAndRedoTakesShift) {
  fApp->InitializeServices();
  fApp->SetUpMenuBar();
  int16_t menu = 0, item = 0;
  ASSERT_TRUE(FindMenuCommand(cRedo, menu, item));
  GetMenuById(menu)->SetItemModifiers(item, 0);
  fApp->SetUpMenuBar();  // asked again: no second set of Help items
  EXPECT_EQ(GetMenuById(menu)->GetItem(item).modifiers, kMenuShiftModifier);
  TMenu* help = GetMenuById(kHelpMenuID);
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->CountItems(), 6);
  EXPECT_EQ(help->GetItem(1).text, "About Quillon\xA8\xC9");
  EXPECT_EQ(help->GetItem(2).command, kCheckForUpdatesCommand);
  EXPECT_EQ(help->GetItem(4).text, kUserGuideHelpItem);
  EXPECT_EQ(help->GetItem(4).command, kOpenUserGuideCommand);
  EXPECT_EQ(help->GetItem(5).text, kWebsiteHelpItem);
  EXPECT_EQ(help->GetItem(6).text, kSupportHelpItem);
  EXPECT_EQ(help->GetItem(6).command, kOnlineSupportCommand);
}

TEST_F(QuillonApplication, CommandsAreEnabledAndDispatchedAlongTheChainBehavioursFirst) {
  quillon::test::FakeDialogs dialogs;
  fApp->SetUpMenuBar();
  fApp->SetUpMenus();
  EXPECT_FALSE(IsCommandEnabled(kStackWindowsCommand));
  EXPECT_FALSE(GetMenuById(kWindowsMenuID)->GetItem(3).enabled);
  for (CommandNumber c : std::initializer_list<CommandNumber>{kCheckForUpdatesCommand, kDragAndDropSettingsCommand, kDataFolderLocationCommand, kAliasResolutionRulesCommand,
                          kOpenUserGuideCommand, kMakerWebPageCommand, kOnlineSupportCommand, cAboutApp})
    EXPECT_TRUE(IsCommandEnabled(c)) << c;
  EXPECT_EQ(fServices->calls.back(), "enable");

  // Stack Windows needs two documents; the Windows menu's first window item one.
  auto* first = new TDocument;
  fApp->AddDocument(first);
  fApp->SetUpMenus();
  EXPECT_FALSE(IsCommandEnabled(kStackWindowsCommand));
  EXPECT_TRUE(GetMenuById(kWindowsMenuID)->GetItem(3).enabled);
  fApp->AddDocument(new TDocument);
  fApp->SetUpMenus();
  EXPECT_TRUE(IsCommandEnabled(kStackWindowsCommand));

  // A window's target view with a behaviour: the behaviour takes the command before the view's
  // chain reaches the application; without it the application's service shows the dialog.
  class TTakes1235 : public TBehavior {
   public:
    bool DoMenuCommand(CommandNumber command) override { return command == kAliasResolutionRulesCommand && ++taken > 0; }
    int taken = 0;
  };
  auto* window = new TWindow(VPoint{100, 200}, "Target");
  auto* view = new TView(window, VPoint{0, 0}, VPoint{100, 200});
  view->fWantsTarget = true;
  auto* behavior = new TTakes1235;
  view->AddBehavior(behavior);
  window->Open();
  window->SetTarget(view);
  fApp->MenuCommandChosen(kAliasResolutionRulesCommand);
  EXPECT_EQ(behavior->taken, 1);
  EXPECT_TRUE(std::find(fServices->calls.begin(), fServices->calls.end(), "alias rules") == fServices->calls.end());
  view->RemoveBehavior(behavior);
  delete behavior;
  fApp->MenuCommandChosen(kAliasResolutionRulesCommand);
  EXPECT_EQ(fServices->calls.back(), "alias rules");
  // Commands of the format managers go to the services; imports too.
  EXPECT_TRUE(fApp->DispatchMenuCommand(9400));
  EXPECT_EQ(fServices->calls.back(), "command 9400");
  EXPECT_FALSE(fApp->DispatchMenuCommand(9401));
  EXPECT_TRUE(fApp->DispatchMenuCommand(kImportDNACommand));
  EXPECT_EQ(fServices->calls.back(), "import 26");
  EXPECT_TRUE(dialogs.Posed().empty());
  window->Close();
}

TEST_F(QuillonApplication, UndoAndRedoByTheirKeys) {
  class TCountCommand : public TCommand {
   public:
    explicit TCountCommand(int& count) : TCommand(500, nullptr, true, false), fCount(count) {}
    void Perform() override { ++fCount; }
    void Undo() override { --fCount; }
    void Redo() override { ++fCount; }
    int& fCount;
  };
  fApp->SetUpMenuBar();
  auto* window = new TWindow(VPoint{100, 200}, "Keys");
  window->Open();
  int count = 0;
  fApp->PerformCommand(new TCountCommand(count));
  EXPECT_EQ(count, 1);
  qttest::Key(window, "z", cmdKey);
  EXPECT_EQ(count, 0);
  qttest::Key(window, "z", cmdKey);  // nothing left to undo
  EXPECT_EQ(count, 0);
  qttest::Key(window, "z", cmdKey | shiftKey);
  EXPECT_EQ(count, 1);
  window->Close();
}

// Help > About shows the program's name and the version its bundle names, until OK.
TEST_F(QuillonApplication, AboutShowsTheNameAndVersionOfTheBundle) {
  fApp->InitializeServices();
  std::string title, name, version, what;
  bool modal = false;
  qttest::Later([&] {
    TWindow* about = fApp->GetFrontWindow();
    ASSERT_NE(about, nullptr);
    modal = about->IsModal();
    title = about->GetTitle();
    name = RequireCast<TStaticText>(about->FindSubView('name'))->GetText();
    version = RequireCast<TStaticText>(about->FindSubView('vers'))->GetText();
    what = RequireCast<TStaticText>(about->FindSubView('what'))->GetText();
    if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES")) {
      about->UpdateNow();
      qttest::SaveWindowImage(about, (fs::path(folder) / "about.png").string());
    }
    qttest::Click(about, Centre(about, 'ok  '));
  });
  ASSERT_TRUE(fApp->DoMenuCommand(cAboutApp));
  EXPECT_TRUE(modal);
  EXPECT_EQ(title, "About Quillon");
  EXPECT_EQ(name, "Quillon");
  EXPECT_EQ(version, "Version " QUILLON_PROJECT_VERSION);
  EXPECT_FALSE(what.empty());
  EXPECT_EQ(fApp->GetFrontWindow(), nullptr);

  // A bundle that names no version says so.
  TempDir place;
  quillon::test::WriteFileBytes(place.Path() / "Info.plist", "{\n\tCFBundleName = Quillon;\n}\n");
  quillon::test::BundleOverride bundle(place.Path());
  quillon::test::FakeDialogs dialogs;
  dialogs.Expect({});
  fApp->DoMenuCommand(cAboutApp);
  ASSERT_EQ(dialogs.Posed().size(), 1u);
  EXPECT_EQ(dialogs.Posed()[0].view, kAboutView);
  EXPECT_EQ(dialogs.Posed()[0].shownTexts.at('vers'), "Version not known");
}

// Network Settings: the BLAST host defaults to the public service; values that are not a host or
// a web address are refused with a message and the dialog comes back; OK keeps the rest.
TEST_F(QuillonApplication, NetworkSettingsKeepHostsAndAddressesAfterCheckingThem) {
  ForgetNetworkSettings();
  for (const ResID block : {kBlastHostBlock, kUpdateInfoAddressBlock, kDownloadPageBlock, kWebPageBlock, kSupportPageBlock})
    SetPreferenceString(block, block == kBlastHostBlock ? kDefaultBlastHost : "");
  std::vector<std::string> told;
  SetAlertPresenter([&](const AlertContent& alert) {
    told.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  quillon::test::FakeDialogs dialogs;
  auto typing = [](std::map<IDType, Str255> typed) {
    quillon::test::FakeDialog dialog;
    dialog.dismisser = kOKItem;
    dialog.user = [typed](quillon::test::FakeDialog& d) {
      for (const auto& [id, text] : typed) d.texts[id] = text;
    };
    return dialog;
  };
  quillon::test::FakeDialog bad = typing({{'blst', "blast.example.net/evil?"}, {'webp', "https://quillon.test/"}});
  quillon::test::FakeDialog badAddress = typing({{'blst', " 127.0.0.1:8443 "}, {'updt', "javascript:alert(1)"}});
  quillon::test::FakeDialog good = typing({{'updt', ""}});
  dialogs.Expect(bad);
  dialogs.Expect(badAddress);
  dialogs.Expect(good);
  fApp->DoMenuCommand(kNetworkSettingsCommand);
  ASSERT_EQ(dialogs.Posed().size(), 3u);
  EXPECT_EQ(dialogs.Posed()[0].view, kNetworkSettingsView);
  EXPECT_EQ(dialogs.Posed()[0].shownTexts.at('blst'), kDefaultBlastHost);
  EXPECT_EQ(dialogs.Posed()[0].shownTexts.at('webp'), "");
  // The second showing keeps what the user typed.
  EXPECT_EQ(dialogs.Posed()[1].shownTexts.at('blst'), "blast.example.net/evil?");
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], "\"blast.example.net/evil?\" is not a host name. Give a host name such as blast.ncbi.nlm.nih.gov, with :port if needed.");
  EXPECT_EQ(told[1], "\"javascript:alert(1)\" is not a web address. Give a whole address that starts with https://, or leave it empty.");
  EXPECT_EQ(GetBlastServiceHost(), "127.0.0.1:8443");
  EXPECT_EQ(GetNetworkSetting(NetworkSetting::kWebPage), "https://quillon.test/");
  // Kept in the preferences file, for the next start.
  ForgetNetworkSettings();
  EXPECT_EQ(GetBlastServiceHost(), "127.0.0.1:8443");
  // Cancel changes nothing.
  quillon::test::FakeDialog cancelled = typing({{'blst', "other.example"}});
  cancelled.dismisser = 'cncl';
  dialogs.Expect(cancelled);
  fApp->DoMenuCommand(kNetworkSettingsCommand);
  EXPECT_EQ(GetBlastServiceHost(), "127.0.0.1:8443");
  SetPreferenceString(kBlastHostBlock, kDefaultBlastHost);
  ForgetNetworkSettings();
  SetAlertPresenter({});
}

TEST_F(QuillonApplication, TheDragAndDropDialogChangesTheSwitchesOnlyWhenConfirmed) {
  const CEditingPreferences saved = EditingPreferences;
  bool shown[3] = {};
  // Ctrl-N switches the notebook box off; OK keeps it.
  qttest::Later([&] {
    TWindow* dialog = fApp->GetFrontWindow();
    shown[0] = IsOn(dialog, 'txdd') && IsOn(dialog, 'nbdd') && IsOn(dialog, 'sedd');
    qttest::Key(dialog, "n", cmdKey);
    shown[1] = !IsOn(dialog, 'nbdd');
    qttest::Click(dialog, Centre(dialog, 'ok  '));
  });
  fApp->DoDragAndDropSettings();
  EXPECT_TRUE(shown[0]);
  EXPECT_TRUE(shown[1]);
  EXPECT_EQ(EditingPreferences.textDragAndDrop, 1);
  EXPECT_EQ(EditingPreferences.notebookDragAndDrop, 0);
  EXPECT_EQ(EditingPreferences.editorDragAndDrop, 1);
  // A click on the text box and Escape: nothing changes.
  qttest::Later([&] {
    TWindow* dialog = fApp->GetFrontWindow();
    shown[2] = !IsOn(dialog, 'nbdd');
    qttest::Click(dialog, Centre(dialog, 'txdd'));
    qttest::Key(dialog, "Escape");
  });
  fApp->DoDragAndDropSettings();
  EXPECT_TRUE(shown[2]);
  EXPECT_EQ(EditingPreferences.textDragAndDrop, 1);
  EXPECT_EQ(EditingPreferences.notebookDragAndDrop, 0);
  EditingPreferences = saved;
}

// Answers the choose-folder dialog with a folder, or cancels it.
class CFolderAnswer : public MFileDialogs {
 public:
  explicit CFolderAnswer(fs::path folder) : fFolder(std::move(folder)), fPrevious(GetFileDialogs()) { SetFileDialogs(this); }
  ~CFolderAnswer() override { SetFileDialogs(fPrevious); }
  bool ChooseFilesToOpen(const CFileDialogOptions&, std::vector<fs::path>&) override { return false; }
  bool ChooseSaveFile(const CFileDialogOptions&, fs::path&) override { return false; }
  bool ChooseFolder(const CFileDialogOptions& options, fs::path& folder) override {
    ++asked;
    command = options.command;
    folder = fFolder;
    return !fFolder.empty();
  }
  int asked = 0;
  CommandNumber command = 0;

 private:
  fs::path fFolder;
  MFileDialogs* fPrevious;
};

TEST_F(QuillonApplication, TheDataFolderMovesOnlyWhenAFolderIsChosen) {
  ASSERT_NE(gDataFolderRegistry, nullptr);
  FSSpec before;
  gDataFolderRegistry->ReadLocationAlias(before);
  // The dialog shows where the data folders really are: the tables folder lies there.
  const fs::path inUse = gDataFolderRegistry->GetDataLocation();
  EXPECT_EQ(gDataFolderRegistry->LocateFolderPath('Tabl').parent_path(), inUse);
  TempDir elsewhere;
  std::string shownPath, shownNext;
  auto answer = [&](const char* key, uint16_t modifiers) {
    qttest::Later([&, key, modifiers] {
      TWindow* dialog = fApp->GetFrontWindow();
      shownPath = RequireCast<TStaticText>(dialog->FindSubView('path'))->GetText();
      shownNext = RequireCast<TStaticText>(dialog->FindSubView('next'))->GetText();
      qttest::Key(dialog, key, modifiers);
    });
  };
  std::vector<std::string> told;
  SetAlertPresenter([&](const AlertContent& alert) {
    told.push_back(alert.message);
    return int16_t(1);
  });
  {
    // Window 1204 cancelled: no folder dialog, nothing moves.
    CFolderAnswer folders(elsewhere.Path());
    answer("Escape", 0);
    fApp->ChangeDataFolderLocation();
    EXPECT_EQ(shownPath, inUse.string());
    EXPECT_EQ(shownNext, "");
    EXPECT_EQ(folders.asked, 0);
  }
  {
    // Ctrl-C chooses; the folder dialog cancelled: nothing moves.
    CFolderAnswer folders({});
    answer("c", cmdKey);
    fApp->ChangeDataFolderLocation();
    EXPECT_EQ(folders.asked, 1);
    EXPECT_EQ(folders.command, kDataFolderLocationCommand);
  }
  // Nothing moved (the program may have been brought to the front meanwhile).
  EXPECT_THAT(fServices->calls, ::testing::Each(::testing::Eq("resume")));
  EXPECT_TRUE(told.empty());
  fServices->calls.clear();
  {
    // Return chooses, and a folder is chosen: the lists are written, the place stored, the lists
    // read again, and the user is told that the folders move there at the next start.
    CFolderAnswer folders(elsewhere.Path());
    answer("Return", 0);
    fApp->ChangeDataFolderLocation();
  }
  EXPECT_EQ(fServices->calls, (std::vector<std::string>{"folder will move", "folder moved"}));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(MacRomanToUTF8(told[0]),
            "From its next start, Quillon keeps its data folders in \u201C" + elsewhere.Path().string() +
                "\u201D. It makes them there then, puts the shipped files in them and copies your own files over from "
                "\u201C" + inUse.string() + "\u201D. The folders in \u201C" + inUse.string() + "\u201D are left as they are.");
  FSSpec after;
  gDataFolderRegistry->ReadLocationAlias(after);
  EXPECT_EQ(PathOfSpec(after), elsewhere.Path());
  EXPECT_EQ(gDataFolderRegistry->GetDataLocation(), inUse);  // until the next start
  {
    // Shown again: the folders are still here, and go there at the next start.
    CFolderAnswer folders(elsewhere.Path());
    answer("Escape", 0);
    fApp->ChangeDataFolderLocation();
    EXPECT_EQ(shownPath, inUse.string());
    EXPECT_EQ(shownNext, "From the next start they will be in: " + elsewhere.Path().string());
  }
  SetAlertPresenter({});
  gDataFolderRegistry->WriteLocationAlias(before);
}

TEST_F(QuillonApplication, TheClipboardViewComesFromThePrivateFlavour) {
  ClearCurrentScrap();
  PutScrapFlavor('TEXT', 0, "plain");
  EXPECT_EQ(fApp->MakeViewForClipboard(), nullptr);
  EXPECT_TRUE(fServices->calls.empty());

  CMemoryStream_AC bytes;
  WriteCurrentVersionStamp(bytes);
  bytes.WriteShort(4);
  bytes.WriteLong(77);
  ClearCurrentScrap();
  PutScrapFlavor(kPrivateClipboardFlavor, 0, bytes.BytesAsString());
  int32_t read = 0;
  fServices->clipboardView = [&](TDocument& document, int16_t, CStream_AC& stream) {
    read = stream.ReadLong();
    auto* view = new TView;
    view->SetDocument(&document);
    return view;
  };
  std::unique_ptr<TView> view(fApp->MakeViewForClipboard());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(fServices->calls.back(), "clipboard view 4");
  EXPECT_EQ(read, 77);
  ASSERT_NE(view->GetDocument(), nullptr);
  EXPECT_EQ(view->GetDocument()->GetDocumentKind(), kUnknownType);
  view.reset();
  ClearCurrentScrap();
}

// A private flavour the program cannot read (damaged, or written by another version) is told at
// the paste that reads it. Asking whether a paste can be made, as the menus do each time one is
// opened, raised the error there: an alert at every menu opened, the menus left half enabled.
TEST_F(QuillonApplication, AnUnreadableClipboardIsToldAtThePasteNotWhileTheMenusAreSetUp) {
  ClearCurrentScrap();
  PutScrapFlavor(kPrivateClipboardFlavor, 0, "not the bytes of a copy");
  PutScrapFlavor('TEXT', 0, "plain");
  int alerts = 0;
  SetAlertPresenter([&](const AlertContent&) {
    ++alerts;
    return int16_t(1);
  });
  bool canPasteText = false, canPastePrivate = false;
  EXPECT_NO_THROW(canPasteText = CanPaste('TEXT'));
  EXPECT_NO_THROW(canPastePrivate = CanPaste(kPrivateClipboardFlavor));
  EXPECT_TRUE(canPasteText);
  EXPECT_TRUE(canPastePrivate) << "the paste is offered, and tells what it finds";
  EXPECT_EQ(alerts, 0);
  EXPECT_THROW(GetClipboardView(), CException_AC);
  EXPECT_EQ(alerts, 1) << "the paste's read tells";
  SetAlertPresenter({});
  ClearCurrentScrap();
}

TEST_F(QuillonApplication, TheHelpItemsOpenTheUserGuideAndTheWebPages) {
  std::vector<std::string> opened;
  OSStatus answer = noErr;
  URLOpenFailed lastFailed;
  SetURLOpener([&](const std::string& url, const URLOpenFailed& failed) {
    opened.push_back(url);
    lastFailed = failed;
    return answer;
  });
  // No address is set until the user gives one: nothing opens, and the user is told where to set it.
  ForgetNetworkSettings();
  SetNetworkSetting(NetworkSetting::kWebPage, "");
  EXPECT_EQ(ErrorOf([&] { fApp->DoMenuCommand(kMakerWebPageCommand); }), paramErr);
  EXPECT_TRUE(opened.empty());
  SetNetworkSetting(NetworkSetting::kWebPage, "https://quillon.test/");
  SetNetworkSetting(NetworkSetting::kSupportPage, "https://quillon.test/support/");
  fApp->DoMenuCommand(kMakerWebPageCommand);
  fApp->DoMenuCommand(kOnlineSupportCommand);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "https://quillon.test/");
  EXPECT_EQ(opened[1], "https://quillon.test/support/");

  // What a person is told when something cannot be opened: in words, never a bare number.
  std::string told;
  SetAlertPresenter([&](const AlertContent& alert) {
    told = MacRomanToUTF8(alert.message);
    return int16_t(1);
  });
  auto tell = [&](CommandNumber command) {
    told.clear();
    fApp->RunGuarded([&] { fApp->DoMenuCommand(command); });
    return told;
  };

  // The user guide is a page of the bundle; a bundle without it (a broken installation) is told
  // with the place it should be.
  TempDir place;
  const fs::path resources = place.Path() / "bundle with space" / "Resources";
  fs::create_directories(resources);
  {
    quillon::test::BundleOverride bundle(place.Path() / "bundle with space");
    EXPECT_EQ(ErrorOf([&] { fApp->DoMenuCommand(kOpenUserGuideCommand); }), fnfErr);
    EXPECT_EQ(tell(kOpenUserGuideCommand), "Quillon could not open its user guide.\rThe file or folder was not found (" +
                                               (resources / kUserGuideFileName).string() + ").");
    quillon::test::WriteFileBytes(resources / kUserGuideFileName, "<!DOCTYPE html>\n");
    fApp->DoMenuCommand(kOpenUserGuideCommand);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], "file://" + (place.Path() / "bundle%20with%20space" / "Resources" / kUserGuideFileName).string());
  }
  // The program's own bundle ships it.
  fApp->DoMenuCommand(kOpenUserGuideCommand);
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[3], "file://" + (fs::path(QUILLON_TEST_BUNDLE) / "Resources" / kUserGuideFileName).string());

  // No browser.
  answer = kLSApplicationNotFoundErr;
  EXPECT_EQ(tell(kMakerWebPageCommand), "Quillon could not open the web page.\rNo program on this computer could open it (" +
                                            GetNetworkSetting(NetworkSetting::kWebPage) + ").");
  EXPECT_EQ(tell(kOpenUserGuideCommand), "Quillon could not open its user guide.\rNo program on this computer could open it (" +
                                             GetUserGuidePath().string() + ").");

  // The desktop's opener starts but fails afterwards (no browser behind it): the user is told
  // the same, from the event loop.
  answer = noErr;
  EXPECT_EQ(tell(kMakerWebPageCommand), "");
  ASSERT_TRUE(lastFailed);
  lastFailed(kLSApplicationNotFoundErr);
  EXPECT_EQ(told, "Quillon could not open the web page.\rNo program on this computer could open it (" +
                      GetNetworkSetting(NetworkSetting::kWebPage) + ").");
  EXPECT_EQ(tell(kOpenUserGuideCommand), "");
  lastFailed(fnfErr);
  EXPECT_EQ(told, "Quillon could not open its user guide.\rThe file or folder was not found (" +
                      GetUserGuidePath().string() + ").");
  answer = kLSApplicationNotFoundErr;

  // Texts that are no address, and addresses nothing can open.
  EXPECT_EQ(ErrorOf([] { OpenURLText("not an address"); }), paramErr);
  EXPECT_EQ(ErrorOf([] { OpenURLText("https://example.org/a b"); }), paramErr);
  EXPECT_EQ(ErrorOf([] { OpenURLText("https://example.org/%41"); }), kLSApplicationNotFoundErr);
  EXPECT_EQ(opened.size(), 9u);
  SetAlertPresenter({});
  SetURLOpener({});
}

// What a person is told when File > Open meets a file that is no document of the program: the
// program's own services look at real sequence files and the shipped tables (the program has no
// notebooks, sequence documents, import commands or table menu yet).
TEST_F(QuillonApplication, FilesThatAreNoDocumentsAreNamedForWhatTheyAre) {
  SetQuillonServices(&GetProgramServices());
  std::vector<std::string> shown;
  SetAlertPresenter([&](const AlertContent& alert) {
    shown.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  const std::string importNotHere =
      "Sequence files come into Quillon through File > Import, which this version of Quillon does not have yet.";
  const std::string tablesNotHere =
      "Tables are opened through the Tables menu, which this version of Quillon does not have yet.";
  const fs::path tables = quillon::test::BuiltBundlePath() / "SharedSupport" / "Tables";
  const std::pair<fs::path, std::string> cases[] = {
      {quillon::test::DataPath("sequence/bio-pri1.gb"),
       "\u201Cbio-pri1.gb\u201D is a GenBank sequence file, not a Quillon document.\r" + importNotHere},
      {quillon::test::DataPath("sequence/emboss-dna.embl"),
       "\u201Cemboss-dna.embl\u201D is an EMBL sequence file, not a Quillon document.\r" + importNotHere},
      {quillon::test::DataPath("sequence/bio-f002.fasta"),
       "\u201Cbio-f002.fasta\u201D is a FASTA sequence file, not a Quillon document.\r" + importNotHere},
      {tables / "BLOSUM62.tb6", "\u201CBLOSUM62.tb6\u201D is a protein similarity table, not a Quillon document.\r" + tablesNotHere},
      {tables / "E. coli K12.tb5", "\u201CE. coli K12.tb5\u201D is a codon usage table, not a Quillon document.\r" + tablesNotHere},
      {tables / "Code 1 Standard.tb4",
       "\u201CCode 1 Standard.tb4\u201D is a genetic code table, not a Quillon document.\r" + tablesNotHere},
  };
  std::vector<fs::path> files;
  for (const auto& c : cases) {
    ASSERT_TRUE(fs::exists(c.first)) << c.first;
    // File > Open, one file at a time: told, then a silent failure.
    auto* file = fApp->MakeFile(cOpen);
    file->SpecifyPath(c.first);
    file->ReadTypeAndCreator();
    EXPECT_EQ(ErrorOf([&] { fApp->OpenOld(cOpen, file); }), 0) << c.first;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.second);
    files.push_back(c.first);
  }
  // Files handed over by the desktop: each told once, nothing else shown.
  shown.clear();
  fApp->OpenDocumentsEvent(files);
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], cases[i].second);
  // A window whose layout names a class the program does not have.
  shown.clear();
  fApp->ShowError(kindNotAvailableErr, kViewCannotBeMadeMessage, "TNotebookView");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "A window, or a part of one, could not be made.\r"
            "It needs a part that this version of the program does not have (TNotebookView).");
  EXPECT_TRUE(fApp->GetDocuments().empty());
  SetAlertPresenter({});
  SetQuillonServices(fServices.get());
}

TEST_F(QuillonApplication, TheCursorIsWorkedOutAtEveryIdlePassAndModifierKeysAreSeen) {
  auto* window = new TWindow(VPoint{100, 200}, "Keys");
  window->Open();
  EXPECT_TRUE(fApp->CursorNeedsUpdate());
  EXPECT_TRUE(fApp->CursorNeedsUpdate());
  qttest::Key(window, "a", shiftKey | cmdKey);
  uint8_t keys[16];
  GetKeys(keys);
  EXPECT_EQ(keys[6], 0x80);  // Command
  EXPECT_EQ(keys[7], 0x01);  // Shift
  EXPECT_TRUE(fApp->CursorNeedsUpdate());
  window->Close();
}

// ---- The update check ----

constexpr const char* kUpdateInfo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n"
    "  <!-- the latest release -->\n"
    "  <key>productVersion</key>\n  <string>1.6.0</string>\n"
    "  <key>released</key>\n  <date>2026-01-01T00:00:00Z</date>\n"
    "  <key>productReleaseNotes</key>\n  <string>Faster alignments &amp; fixes</string>\n"
    "</dict>\n</plist>\n";

TEST(UpdateCheck, TheUpdateInformationIsReadFromItsPropertyList) {
  std::vector<std::pair<std::string, std::string>> strings;
  ASSERT_TRUE(ParsePropertyListStrings(kUpdateInfo, strings));
  EXPECT_EQ(strings, (std::vector<std::pair<std::string, std::string>>{
                         {"productVersion", "1.6.0"}, {"productReleaseNotes", "Faster alignments & fixes"}}));
  EXPECT_FALSE(ParsePropertyListStrings("<plist><array><string>x</string></array></plist>", strings));
  EXPECT_EQ(ErrorOf([&] { ParsePropertyListStrings("<html><body>Not found</body></html>", strings); }), badFileFormat);
  EXPECT_EQ(ErrorOf([&] { ParsePropertyListStrings("<plist><dict><key>a</key>", strings); }), badFileFormat);

  // From a file address: another version is an update, the same one none. A check that cannot be
  // made (nothing there, a page that is no update information, no version in it, no address)
  // fails with its reason: it is never taken for "no update".
  TempDir dir;
  quillon::test::WriteFileBytes(dir.Path() / "info.plist", kUpdateInfo);
  quillon::test::WriteFileBytes(dir.Path() / "page.html", "<html/>");
  quillon::test::WriteFileBytes(dir.Path() / "other.plist", "<plist><dict><key>name</key><string>Q</string></dict></plist>");
  const auto at = [&](const char* name) { return "file://" + (dir.Path() / name).string(); };
  UpdateInfo info = FetchUpdateInfo(at("info.plist"), "1.5.9");
  EXPECT_EQ(info.status, UpdateInfo::kAvailable);
  EXPECT_EQ(info.latest, "1.6.0");
  EXPECT_EQ(info.releaseNotes, "Faster alignments & fixes");
  EXPECT_EQ(FetchUpdateInfo(at("info.plist"), "1.6.0").status, UpdateInfo::kLatest);
  EXPECT_EQ(FetchUpdateInfo(at("info.plist"), "1.7.0").status, UpdateInfo::kAvailable);  // any difference counts
  const std::pair<std::string, int16_t> failures[] = {
      {at("missing.plist"), kUpdateInfoMissingItem},
      {at("page.html"), kNotUpdateInfoItem},
      {at("other.plist"), kNotUpdateInfoItem},
      {"not an address", kBadUpdateAddressItem},
  };
  for (const auto& [address, reason] : failures) {
    info = FetchUpdateInfo(address, "1.5.9");
    EXPECT_EQ(info.status, UpdateInfo::kFailed) << address;
    EXPECT_EQ(info.reason, reason) << address;
  }
  // The fetcher's errors, each with its own reason.
  EXPECT_EQ(ReasonForFetchError(kURLNetworkErr), kServerUnreachableItem);
  EXPECT_EQ(ReasonForFetchError(kURLHostNotFoundErr), kServerUnreachableItem);
  EXPECT_EQ(ReasonForFetchError(kURLTimedOutErr), kServerTooSlowItem);
  EXPECT_EQ(ReasonForFetchError(kURLServerErr), kServerErrorItem);
  EXPECT_EQ(ReasonForFetchError(kLSApplicationNotFoundErr), kNoNetworkAccessItem);
}

TEST_F(QuillonApplication, CheckForUpdatesOffersTheDownloadPageOnlyForAnotherVersion) {
  std::string served = kUpdateInfo;
  OSStatus fetchResult = noErr;
  std::vector<std::string> fetched, opened;
  SetURLFetcher([&](const std::string& url, std::string& data) {
    fetched.push_back(url);
    data = fetchResult == noErr ? served : std::string();
    return fetchResult;
  });
  SetURLOpener([&](const std::string& url, const URLOpenFailed&) {
    opened.push_back(url);
    return OSStatus(noErr);
  });
  std::vector<ResID> alerts;
  std::string text;
  int16_t answer = 1;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.id);
    text = alert.message;
    return answer;
  });
  // Without an address for the update information the check says it could not be made.
  SetNetworkSetting(NetworkSetting::kUpdateInfoAddress, "");
  fApp->DoMenuCommand(kCheckForUpdatesCommand);
  EXPECT_TRUE(fetched.empty());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.back(), kUpdateCheckFailedAlert);
  EXPECT_EQ(text, GetIndString(kWebLinkMessages, kCannotCheckItem) + "\r" + GetIndString(kWebLinkMessages, kNoUpdateAddressItem));
  alerts.clear();
  SetNetworkSetting(NetworkSetting::kUpdateInfoAddress, "https://quillon.test/updates.plist");
  SetNetworkSetting(NetworkSetting::kDownloadPage, "https://quillon.test/download/");
  fApp->DoMenuCommand(kCheckForUpdatesCommand);  // 1.6.0 on the server: accepted
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0], "https://quillon.test/updates.plist");
  EXPECT_EQ(alerts.back(), kUpdateAvailableAlert);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://quillon.test/download/"}));
  answer = 2;  // declined
  fApp->DoMenuCommand(kCheckForUpdatesCommand);
  EXPECT_EQ(opened.size(), 1u);
  served.replace(served.find("1.6.0"), 5, GetBundleShortVersion());  // the running version
  answer = 1;
  fApp->DoMenuCommand(kCheckForUpdatesCommand);
  EXPECT_EQ(alerts.back(), kNoUpdateAlert);
  EXPECT_EQ(text, GetStringResource(kNoUpdateString));
  // No network: the check could not be made, and the alert says so and why; never "this is the
  // latest version".
  fetchResult = kURLHostNotFoundErr;
  fApp->DoMenuCommand(kCheckForUpdatesCommand);
  EXPECT_EQ(alerts.back(), kUpdateCheckFailedAlert);
  EXPECT_EQ(MacRomanToUTF8(text),
            "Quillon could not check for updates.\rThe update server could not be reached. Check that this computer "
            "is connected to the network, then try again.");
  // An answer that is no update information (a login page of the network, say).
  fetchResult = noErr;
  served = "<html><body>Sign in to continue</body></html>";
  fApp->DoMenuCommand(kCheckForUpdatesCommand);
  EXPECT_EQ(alerts.back(), kUpdateCheckFailedAlert);
  EXPECT_EQ(text, GetIndString(kWebLinkMessages, kCannotCheckItem) + "\r" + GetIndString(kWebLinkMessages, kNotUpdateInfoItem));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(alerts.size(), 5u);
  SetAlertPresenter({});
  SetURLOpener({});
  SetURLFetcher({});
}

// ---- Alias-resolution rules ----

TEST(AliasResolutionRules, TheFileHoldsTheThreeSettingsAndAMissingKeyReadsAsFalse) {
  quillon::test::PrepareProgram();
  const FSSpec spec = LocateAliasResolutionSettingsFile();
  const fs::path path = PathOfSpec(spec);
  EXPECT_EQ(path.filename(), kAliasResolutionFileName);
  fs::remove(path);
  AliasResolutionSettings settings;
  settings.mountVolume = false;
  LoadAliasResolutionSettings(settings);  // first run: the defaults
  EXPECT_TRUE(settings.mountVolume);
  EXPECT_FALSE(settings.noUserInterface);
  EXPECT_TRUE(settings.searchMultipleVolumes);
  SaveAliasResolutionSettings(settings);
  EXPECT_EQ(quillon::test::ReadFileBytes(path),
            "{\n\tMountVolume = true;\n\tNoUserInterface = false;\n\tSearchMultipleVolumes = true;\n}");
  quillon::test::WriteFileBytes(path, "{\n\tNoUserInterface = true;\n}");
  AliasResolutionSettings again;
  LoadAliasResolutionSettings(again);
  EXPECT_FALSE(again.mountVolume);
  EXPECT_TRUE(again.noUserInterface);
  EXPECT_FALSE(again.searchMultipleVolumes);
  fs::remove(path);
}

TEST_F(QuillonApplication, TheAliasRulesDialogChangesTheRecordOnlyWhenConfirmed) {
  // The program's own services show the dialog.
  fServices.reset();
  AliasResolutionSettings& settings = GetAliasResolutionSettings();
  settings.mountVolume = true;
  settings.noUserInterface = false;
  settings.searchMultipleVolumes = true;
  const fs::path file = PathOfSpec(LocateAliasResolutionSettingsFile());
  const bool fileThere = fs::exists(file);
  const std::string fileBefore = fileThere ? quillon::test::ReadFileBytes(file) : std::string();

  auto rulesWindow = [&]() -> TWindow* {
    TWindow* w = fApp->GetFrontWindow();
    return w != nullptr && w->GetTitle() == "Finding Moved Files" ? w : nullptr;
  };
  fApp->DoMenuCommand(kAliasResolutionRulesCommand);
  TWindow* dialog = rulesWindow();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsOn(dialog, 'moun'));
  EXPECT_FALSE(IsOn(dialog, 'noui'));
  qttest::Click(dialog, Centre(dialog, 'noui'));
  qttest::Key(dialog, "Escape");  // Cancel
  qttest::Settle();
  EXPECT_EQ(rulesWindow(), nullptr);
  EXPECT_FALSE(settings.noUserInterface);

  fApp->DoMenuCommand(kAliasResolutionRulesCommand);
  dialog = rulesWindow();
  ASSERT_NE(dialog, nullptr);
  qttest::Click(dialog, Centre(dialog, 'noui'));
  qttest::Click(dialog, Centre(dialog, 'srch'));
  qttest::Click(dialog, Centre(dialog, 'ok  '));
  qttest::Settle();
  EXPECT_EQ(rulesWindow(), nullptr);
  EXPECT_TRUE(settings.mountVolume);
  EXPECT_TRUE(settings.noUserInterface);
  EXPECT_FALSE(settings.searchMultipleVolumes);
  // The file changes only when the process ends.
  EXPECT_EQ(fs::exists(file), fileThere);
  if (fileThere) {
    EXPECT_EQ(quillon::test::ReadFileBytes(file), fileBefore);
  }
  settings.noUserInterface = false;
  settings.searchMultipleVolumes = true;
}

// Run on its own by the test below, in a new process of this suite: changes a rule and removes
// the settings folder it was read from, as the suite's main removes its throw-away home when the
// tests have run.
TEST(AliasResolutionRules, DISABLED_ChangeAndRemoveTheSettingsFolder) {
  const char* probe = std::getenv("QUILLON_EXIT_PROBE");
  ASSERT_NE(probe, nullptr);
  quillon::test::PrepareProgram();
  setenv("XDG_CONFIG_HOME", probe, 1);
  GetAliasResolutionSettings().noUserInterface = true;
  fs::remove_all(probe);
}

TEST(AliasResolutionRules, NothingIsWrittenAfterTheProgramHasEnded) {
  TempDir dir;
  const fs::path config = dir.Path() / "config";
  const pid_t child = ::fork();
  if (child == 0) {
    setenv("QUILLON_EXIT_PROBE", config.c_str(), 1);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    ::execl(self.c_str(), self.c_str(), "--gtest_also_run_disabled_tests",
            "--gtest_filter=AliasResolutionRules.DISABLED_ChangeAndRemoveTheSettingsFolder", nullptr);
    ::_exit(127);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(config)) << "written after the program ended";
}

TEST(ApplicationPreferences, ValuesAreKeptAcrossSynchronisation) {
  quillon::test::PrepareProgram();
  CApplicationPreferences& domain = CurrentApplicationPreferences();
  domain.SetValue("LastTable", UserInterface::CPropertyNode(std::string("BLOSUM62")));
  domain.SetValue("Gone", UserInterface::CPropertyNode(std::string("x")));
  domain.RemoveValue("Gone");
  ASSERT_TRUE(SynchronizeApplicationPreferences());
  // Another copy of the program sees the value, and its own change comes back.
  CApplicationPreferences other;
  UserInterface::CPropertyNode value;
  ASSERT_TRUE(other.GetValue("LastTable", value));
  EXPECT_EQ(value.GetString(), "BLOSUM62");
  EXPECT_FALSE(other.GetValue("Gone", value));
  other.SetValue("Window", UserInterface::CPropertyNode(std::string("12 40")));
  ASSERT_TRUE(other.Synchronize());
  ASSERT_TRUE(SynchronizeApplicationPreferences());
  ASSERT_TRUE(domain.GetValue("Window", value));
  EXPECT_EQ(value.GetString(), "12 40");
}

}  // namespace
