// The application object of Quillon: the one application of the run, made and deleted by the
// program's entry (main/).
//
// Services: when the framework initialises its services, the application registers the text
// substitution "^appName" (the program's name and the registered sign), attaches the
// context-menu behaviour, sets the idle interval to half the caret blink time, and has the
// program-wide managers and servers made (app/QuillonServices.h); its destructor has them deleted.
//
// Commands of its own: the update check (2), the manual (1001) and the maker's web pages (1002,
// 1003), the data-folder location (1234, window 1204), the alias-resolution rules (1235), the
// drag-and-drop settings (1399, window 1202), the imports (25, 26, 27), the Windows menu (4) and
// Stack Windows (401); the format and style-sheet commands go to their managers. The Help menu gets the manual and web
// items once per run; Redo's key equivalent is Shift-Ctrl-Z.
//
// Documents: which document class each command makes, which files open as which kind and the
// file objects made for saving come from the document kinds (app/DocumentKinds.h); the New
// command asks for a kind and a title in the New dialog and posts a TNewDocWithTitleCommand; the
// Windows menu lists the windows with the icon of their document's kind.
//
// The main window shows the program's name, a line of text and the buttons New and Open below
// the menu bar (string list 1020).
//
// The cursor is worked out again at every idle pass; the private clipboard flavour 'QUIL' is read
// back into a view of its view kind (MakeViewForClipboard).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/framework/Application.h"

class TViewDocument;

// The application's commands.
enum : CommandNumber {
  kCheckForUpdatesCommand = 2,
  kOpenUserGuideCommand = 1001,
  kMakerWebPageCommand = 1002,
  kOnlineSupportCommand = 1003,
  kImportItemCommand = 1100,  // enabled only; its meaning lies in the menus
  kDataFolderLocationCommand = 1234,
  kAliasResolutionRulesCommand = 1235,
  kDragAndDropSettingsCommand = 1399,
  kNetworkSettingsCommand = 1398,
};

// String list of the main window's panel: 1 its line of text, 2 and 3 the titles of its buttons
// New and Open (the program's name is its heading).
constexpr ResID kMainWindowStrings = 1020;

// Windows of the application's dialogs.
enum : ResID {
  kDragAndDropSettingsView = 1202,  // check boxes 'txdd', 'nbdd', 'sedd'
  kDataFolderLocationView = 1204,   // static texts 'path' (the place in use) and 'next'
  kAboutView = 1290,                // static texts 'name' and 'vers', filled in by the program
  kNetworkSettingsView = 1206,      // edit texts 'blst', 'updt', 'down', 'webp', 'supp'
};
// The About window's texts (string list 1290): 1 its title (^0 the program's name), 2 the
// version line (^0 the bundle's short version), 3 the version line when the bundle has none.
constexpr ResID kAboutTexts = 1290;
constexpr int16_t kAboutTitleItem = 1;
constexpr int16_t kAboutVersionItem = 2;
constexpr int16_t kAboutNoVersionItem = 3;
// The data-folder location's texts (string list 1204): 1 the place chosen for the next start
// (^0), shown in 'next'; 2 what happens at the next start (^0 the new place, ^1 the old one),
// told in alert 1204 once a new place is chosen.
constexpr ResID kDataFolderLocationTexts = 1204;
constexpr int16_t kPendingLocationItem = 1;
constexpr int16_t kLocationChosenItem = 2;
constexpr ResID kDataFolderMovesAlert = 1204;

// The program's private clipboard flavour.
constexpr OSType kPrivateClipboardFlavor = 'QUIL';

// The Help items, as the system names them.
constexpr const char* kUserGuideHelpItem = "Quillon User Guide";
constexpr const char* kWebsiteHelpItem = "Varnel Website";
constexpr const char* kSupportHelpItem = "Online Support";

class TQuillon : public TApplication {
 public:
  // The main file type 'SeqD', the creator 'Quil'; the cursor is always worked out again.
  TQuillon();
  // The managers made for the services are deleted (app/QuillonServices.h).
  ~TQuillon() override;

  // ---- Running ----
  void InitializeServices() override;
  void SetUpMenuBar() override;
  void AddHelpMenuItems() override;
  void Resume() override;
  void Terminate() override;
  void FreeResources() override;
  // The keyboard map masked to Command, Shift and Option is compared with the one seen last (and
  // kept): a change asks for the cursor; otherwise the framework answers (always true here).
  bool CursorNeedsUpdate() const override;

  // The application's clipboard view: the scrap's 'QUIL' flavour (a version stamp, an int16 view
  // kind and the view's stream) read into a view of that kind in a document of its own; null
  // without the flavour or when the kind has no view.
  TView* MakeViewForClipboard() override;

  // ---- Making and opening documents ----
  TDocument* MakeDocument(CommandNumber command, TFile* file) override;
  TFile* MakeFile(CommandNumber command) override;
  bool CanOpenFile(CommandNumber command, TFile& file) override;
  CommandNumber RefineCommandForFile(CommandNumber command, TFile* file) override;
  std::vector<OSType> GetOpenFileTypes(CommandNumber command) override;
  CFileDialogOptions GetOpenDialogOptions(CommandNumber command) override;
  CFileDialogOptions GetSaveDialogOptions(CommandNumber command) override;
  // A file that no document of the program can be made from (a sequence file, a table, a text
  // file named "x.nuc", a document of a kind the program does not have) is refused with an alert
  // that says what it is and how it comes in, if it does (DocumentKinds.h); then a silent
  // failure.
  TDocument* OpenOld(CommandNumber command, TFile* file) override;
  // A kind of document the program does not have is refused the same way.
  TDocument* OpenNewDocument(CommandNumber command) override;
  // New (10) runs the New dialog and posts a TNewDocWithTitleCommand for the kind and title
  // chosen; other commands make their document as the framework does.
  void NewDocument(CommandNumber command) override;
  // Makes a document for the command, adds it to the documents, titles it (the default title
  // when title is empty), gives it its initial state and views and shows its windows. A kind
  // whose document class is not part of the program is refused (RefuseNewDocument); a failure
  // frees the half-made document and is thrown again with its message, or with 0x00820005 when
  // it carried none.
  virtual TDocument* NewDocumentWithTitle(CommandNumber command, const std::string& title);
  // The same with the default title, for results that need a new document while a modal dialog
  // may be in front: the dialog stays in front of the new windows.
  virtual TDocument* NewDocumentBehindFront(CommandNumber command);

  // ---- Windows ----
  // Menu 4: its first two items, then the visible, non-floating windows with a title, front to
  // back, each with the icon of its document's kind (main windows only), the front one checked;
  // item 1 of STR# 1000 when there is none.
  void BuildWindowsMenu() override;
  virtual void StackWindows();

  bool DoMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;

  // ---- The application's dialogs ----
  // Window 1204 shows where the data folders are in this run (and where they go at the next
  // start, when another place was chosen); with 'ok  ' the choose-folder dialog follows, and a
  // folder chosen becomes the data location from the next start (DataFolderRegistry.h): the lists
  // and tools that live in the folders are written first and read again, and alert 1204 tells the
  // user what happens then. Cancelling either leaves everything as it was.
  virtual void ChangeDataFolderLocation();
  // Window 1202: the three drag-and-drop switches, changed only when confirmed with 'ok  '.
  virtual void DoDragAndDropSettings();
  // The web addresses the program uses (NetworkSettings.h); a value that is not one is refused
  // with a message and the dialog shown again.
  virtual void DoNetworkSettings();
  // Window 1290 (Help > About): the program's name and the bundle's short version, what it is
  // and where its shipped tables come from, until OK.
  virtual void ShowAboutWindow();

 protected:
  // Clicks while a modal window is up: one in a floating window goes straight to that window; one
  // in any other window but the modal one is refused with a beep.
  void DispatchMouseDown(TToolboxEvent& event) override;

 private:
  std::array<uint8_t, 16> fKeyMask{};
  mutable std::array<uint8_t, 16> fLastKeys{};
  bool fHelpItemsAdded = false;
  std::unique_ptr<TViewDocument> fClipboardDocument;
};

// The application object when it is Quillon's (null otherwise).
TQuillon* GetQuillon();

// New with a title: the framework's new-document command, which makes the document through
// TQuillon::NewDocumentWithTitle when it is performed.
class TNewDocWithTitleCommand : public TNewDocumentCommand {
 public:
  TNewDocWithTitleCommand(CommandNumber command, const std::string& title);
  void Perform() override;
  const std::string& GetTitle() const { return fTitle; }
  TDocument* GetNewDocument() const { return fNewDocument; }

 private:
  std::string fTitle;
  TDocument* fNewDocument = nullptr;
};
