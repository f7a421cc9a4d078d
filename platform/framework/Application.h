// The application object: the dispatcher that runs the program's event loop, keeps its documents
// and the command history, and handles what the desktop asks of the program (open these
// documents, quit).
//
// Run: RunApplication calls InitializeServices, sets up the menu bar, runs the event loop until
// Terminate ends it, then calls FreeResources. Menu commands and keys travel the target chain:
// the target view, its superviews, the window, the window's document, the application; each
// handler's behaviours see them before the handler. A chain that does not reach the application
// (a window without a document) ends at it all the same.
//
// Failures that reach the event loop are shown with the error alert, except the silent ones
// (error 0 and user-cancelled).
//
// Documents are opened through the hooks the program overrides: RefineCommandForFile turns an
// open command into the command of the file's kind, CanOpenFile says whether a file can be opened
// at all, MakeDocument makes the document for a command (null: none), MakeFile the file object a
// command's document is kept in. Files named on the command line, or sent by the desktop, arrive
// as an open-document event once the loop runs.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/core/PathForward.h"
#include "platform/framework/Command.h"
#include "platform/framework/Dispatcher.h"
#include "platform/files/Files.h"

class TDocument;
class TFile;
struct CFileDialogOptions;

// Alert and string resources of the framework.
enum : ResID {
  kErrorAlertID = 32100,      // ^0 what failed, ^1 why
  kSaveChangesAlertID = 32101, // ^0 the document's title, ^1 "closing" or "quitting"
  kRevertAlertID = 32102,      // ^0 the document's title
  kFileIsOpenAlertID = 32103,  // ^0 the file's name, ^1 the program's, ^2 "" or " as “title”"
  kCopyOntoItselfAlertID = 32104,  // ^0 the file's name, ^1 "" or ", open as “title”"
  kExportOntoItselfAlertID = 32105,  // the same
  kFrameworkStringsID = 32100, // 'STR#' of the framework's texts (items below)
};
enum : int16_t {
  kStrCouldNotComplete = 1,  // "The operation could not be completed."
  kStrUntitled = 2,          // "untitled"
  kStrClosing = 3,
  kStrQuitting = 4,
  kStrUndo = 5,              // "Undo"
  kStrRedo = 6,              // "Redo"
  kStrUndoCommand = 7,       // "Undo ^0"
  kStrRedoCommand = 8,       // "Redo ^0"
  kStrNoWindows = 9,
  kStrFallbackAppName = 10,  // "<Application>"
  kStrSaveAsPrompt = 11,     // "Save “^0” as:"
  kStrSaveCopyPrompt = 12,   // "Save a copy of “^0” as:"
  kStrPrintPrompt = 13,      // "Print “^0” to the PDF file:"
  kStrBecause = 14,          // "^0"-style reason line: "Reason: ^0"
  kStrViewCannotBeMade = 15, // "A window, or a part of one, could not be made." (ViewServer.h)
  kStrInternalError = 16,    // a failure that is no fault of the user's, its details on stderr
};

class TApplication : public TDispatcher {
 public:
  // mainFileType: the type of the documents New makes and Open shows; creator: given to the
  // files the program writes.
  TApplication(OSType mainFileType = kUnknownType, OSType creator = kApplicationSignature);
  ~TApplication() override;
  static TApplication* Get();

  OSType GetMainFileType() const { return fMainFileType; }
  OSType GetCreator() const { return fCreator; }

  // ---- Running ----
  // Files named on the command line (before RunApplication): they arrive as an open-document
  // event once the loop runs.
  void SetLaunchFiles(const std::vector<std::filesystem::path>& files);
  // The files a command line names: every argument after the program's name that is not an
  // option ("-x", "--long"); after "--" every argument is a file.
  static std::vector<std::filesystem::path> FilesFromCommandLine(int argc, char** argv);
  // Initializes the services, runs the event loop until the program quits and frees the
  // resources. A failure of InitializeServices: error 0 and user-cancelled are ignored and the
  // loop runs; another CException_AC shows the error alert and a standard exception alert 144,
  // and the loop is skipped. Answers 0.
  virtual int RunApplication();
  // Once, before the loop: the program's managers and servers (the subclass calls this first).
  virtual void InitializeServices();
  // Builds the menu bar from the menus resources (the framework's menu bar 'MBAR' 128), applies
  // the text substitutions to the menus' texts and adds the Help items. Without an 'MBAR'
  // resource there is no menu bar.
  virtual void SetUpMenuBar();
  // Adds the program's items to the Help menu (called by SetUpMenuBar; nothing here).
  virtual void AddHelpMenuItems() {}
  // Appends an item to the Help menu (made when the bar has none).
  void AddHelpMenuItem(const std::string& text, CommandNumber command);
  // The Windows menu (menu 4), rebuilt at every menu setup: its first two items stay, then one
  // item per visible, non-floating window with a title, front to back, the front one checked;
  // "No Windows" when there is none. Choosing item k (k >= 3) brings the (k-2)-th such window
  // to the front.
  virtual void BuildWindowsMenu();
  // The windows the Windows menu lists, front to back.
  std::vector<TWindow*> GetListedWindows() const;
  // Ends the event loop; the co-handlers are deleted (timers excepted: their makers own them).
  virtual void Terminate();
  // At the very end of the run, after the loop.
  virtual void FreeResources() {}
  // The program came to the front again (the desktop activated it).
  virtual void Resume();
  // The program went to the back.
  virtual void Suspend() {}

  // ---- Desktop events ----
  // Open documents: each file is opened as for the Open command; a file that fails is reported
  // and the others are still opened.
  virtual void OpenDocumentsEvent(const std::vector<std::filesystem::path>& files);
  // Quit: every document is closed (each changed one asking to save: Cancel stops the quit),
  // then Terminate. Files to open that arrived meanwhile (PostOpenDocumentsEvent, while a question
  // was up) stop the quit once the documents are closed, and are opened. Answers whether the
  // program quits.
  virtual bool QuitEvent();
  // The user closed the program's main window: the program quits as when Quit is chosen from the
  // File menu (the command travels the target chain, every changed document asks to be saved
  // and Cancel keeps the program running); without a Quit item in the menus, the quit event.
  virtual void MainWindowCloseRequested();
  // Queues an event to be handled at an idle pass of the loop. The events wait while a dialog or
  // an alert is posed, or any other nested loop runs or an event is being handled: a document
  // opened there would come in front of the posed window and take input while it waits, or be
  // left out of the questions of a quit under way; they are handled once the last such loop is
  // over.
  void PostOpenDocumentsEvent(const std::vector<std::filesystem::path>& files);
  void PostQuitEvent();
  // Whether documents are being closed for a quit.
  bool IsQuitting() const { return fQuitting; }

  // ---- Documents ----
  const std::vector<TDocument*>& GetDocuments() const { return fDocuments; }
  // Documents the user sees (hidden ones left out).
  int32_t CountDocuments() const;
  // The application owns its documents: adding makes it the document's next handler.
  void AddDocument(TDocument* document);
  // Takes a closed document out of the list and deletes it after the event being handled.
  void DocumentClosed(TDocument* document);
  // The document of the front window; null when none.
  TDocument* GetFrontDocument() const;
  // The open document whose file path leads to (TFileBasedDocument::IsFileOf: through a link,
  // "..", or a hard link too, and the file a document holds open after a rename); null when none.
  TDocument* FindDocumentForFile(const std::filesystem::path& path) const;
  // The document a handler belongs to (a document, a window or view of one); null when none.
  static TDocument* DocumentOf(TEventHandler* handler);

  // The hooks of opening and making documents.
  virtual TDocument* MakeDocument(CommandNumber command, TFile* file);
  virtual TFile* MakeFile(CommandNumber command);
  virtual bool CanOpenFile(CommandNumber command, TFile& file);
  virtual CommandNumber RefineCommandForFile(CommandNumber command, TFile* file);
  virtual std::vector<OSType> GetOpenFileTypes(CommandNumber command);
  virtual CFileDialogOptions GetOpenDialogOptions(CommandNumber command);
  virtual CFileDialogOptions GetSaveDialogOptions(CommandNumber command);
  // New document for a command (posted as a command, performed in the loop).
  virtual void NewDocument(CommandNumber command);
  // Makes, adds and shows a new document now and answers it; a command that makes none fails
  // with kindNotAvailableErr.
  virtual TDocument* OpenNewDocument(CommandNumber command);
  // Opens a document from a file for a command (refined by the file first): a file already open
  // brings its document's window to the front. Answers the document; the file object is taken
  // over. A file no command opens fails with badFileFormat, one whose kind of document the
  // program cannot make with kindNotAvailableErr.
  virtual TDocument* OpenOld(CommandNumber command, TFile* file);
  // The Open command: the open dialog, then OpenOld for each file chosen.
  virtual void ChooseDocument(CommandNumber command);

  // The clipboard view for what the scrap holds when it changed outside the program (Paste then
  // reads it); null here: pastes read the scrap's flavours themselves.
  virtual TView* MakeViewForClipboard() { return nullptr; }

  // ---- Commands ----
  bool DoMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;
  // A menu item was chosen (or its key typed): the menus are set up, and an enabled command
  // goes to the target chain.
  virtual void MenuCommandChosen(CommandNumber command);
  // Sends a command along the target chain, the application last; answers whether handled. When
  // the menus are set up, a command of that number posted meanwhile takes the text its item shows
  // (TCommand::GetChosenText).
  bool DispatchMenuCommand(CommandNumber command);
  void PostCommand(TCommand* command) override;
  // Enables the menus for the current target: every command is disabled, then the chain enables
  // what it can do (the application last).
  virtual void SetUpMenus();

  // ---- Command history ----
  void CommandPerformed(TCommand* command) override;
  TCommand* GetLastCommand() const { return fLastCommand; }
  // Undoes or redoes the last command (Undo 101, Redo 102).
  void UndoLastCommand();
  void RedoLastCommand();
  // Commits and deletes the last command; with a document, only when the command acts on it.
  void CommitLastCommand(TDocument* onlyOf = nullptr);
  // Forgets the last command without committing it (the data it refers to has gone).
  void EmptyCommandHistory(TDocument* onlyOf = nullptr);
  // The documents a command acts on, each once: those of its parts' contexts (TCommand::GetParts);
  // with changedOnly, only those of the parts that cause a change (the ones the history counts).
  static std::vector<TDocument*> DocumentsOf(const TCommand* command, bool changedOnly = false);
  // The document was saved: the last command, when it is the document's, takes no more parts
  // into it (TCommand::EndExtending), so that what is typed after the save counts as a change.
  void DocumentSaved(TDocument* document);

  // ---- Texts ----
  // "^appName" and other keys replaced in menu texts and alert parameters.
  void SetTextSubstitution(const std::string& key, const std::string& value);
  std::string GetTextSubstitution(const std::string& key) const;
  void SubstituteText(std::string& text) const;
  // The program's process name (Mac OS Roman); empty when it cannot be had.
  static std::string GetProcessName();

  // ---- Failures ----
  void ReportFailure(const std::exception& e) override;
  // The error alert for an error and a message number (list << 16 | item; 0 for the generic
  // text), with the error's words as the reason (none for paramErr with a message, which says
  // what was refused); detail names what failed (a file name): in the message at its ^0 when the
  // message has one, else after the reason.
  virtual void ShowError(int32_t error, int32_t message, const std::string& detail = {});
  // The second line of that alert (Mac OS Roman): what the error means, with the detail in
  // brackets, as a sentence; empty for neither.
  static std::string DescribeFailureReason(int32_t error, const std::string& detail);

  // ---- Idle and the cursor ----
  uint32_t DoIdleTime(IdlePhase phase = idleContinue) override;
  bool HasIdleWorkDue() const override;
  // Whether the cursor is worked out again at every idle pass.
  void SetAlwaysRecomputeCursor(bool always) { fAlwaysRecomputeCursor = always; }
  bool CursorNeedsUpdate() const override;

  // ---- Windows ----
  void WindowCloseRequested(TWindow* window) override;
  void WindowClosing(TWindow* window) override;
  // Closes a window as its close box does: a document's window through the document's
  // CloseWindow (its main window, or its only one, closes the document, asking to save);
  // another window just closes.
  virtual void CloseWindowByUser(TWindow* window);

  void HandlerDestroyed(TEventHandler* handler) override;

 protected:
  void DeleteDeferredWindows() override;
  bool HandleUnclaimedKey(TToolboxEvent& event) override;
  void DispatchMouseDown(TToolboxEvent& event) override;
  void HandleDesktopEvents();
  // Whether the desktop's events may be handled now (see PostOpenDocumentsEvent).
  bool MayHandleDesktopEvents() const;
  // Adds a document made for a command and shows it: read from its file (fromFile) or given its
  // title and initial state; its views are made and its windows opened. A failure closes it.
  void AddAndShow(TDocument* document, bool fromFile);

 private:
  // Takes the last command out of the history (the caller commits or deletes it); its document
  // is told that the history let go of it (TDocument::CommandHistoryLetGo).
  TCommand* ReleaseLastCommand();

  struct DesktopEvent {
    bool quit = false;
    std::vector<std::filesystem::path> files;
  };

  OSType fMainFileType;
  OSType fCreator;
  std::vector<TDocument*> fDocuments;
  std::vector<TDocument*> fClosedDocuments;  // deleted after the event being handled
  TCommand* fLastCommand = nullptr;
  // The documents the last command counts its changes in (each part's; none once they are gone).
  std::vector<TDocument*> fLastCommandDocuments;
  std::map<std::string, std::string> fSubstitutions;
  std::deque<DesktopEvent> fDesktopEvents;
  // The menu command being dispatched and its item's text as it showed then.
  struct ChosenItem {
    CommandNumber command = 0;  // none
    std::string text;
  };
  ChosenItem fChosen;
  bool fHandlingDesktopEvents = false;
  bool fAlwaysRecomputeCursor = false;
  bool fRunning = false;
  bool fQuitting = false;
};

// The framework's command that makes a new document for a command number when it is performed
// (TApplication::OpenNewDocument).
class TNewDocumentCommand : public TCommand {
 public:
  explicit TNewDocumentCommand(CommandNumber command);
  void Perform() override;
  TDocument* GetDocument() const { return fDocument; }

 private:
  TDocument* fDocument = nullptr;
};

// The behaviour that shows contextual menus: attached to the application, it takes contextual
// clicks (the right button, or a click with the Meta key, which stands for the classic Control
// key). The deepest view under the mouse and then its superviews are asked for a menu
// (TView::GetContextualMenu); the menu is set up along the target chain and popped up, and the
// command chosen goes to the target chain. A click for which no view has a menu is left to the
// window.
class TContextMenuBehavior : public TBehavior {
 public:
  explicit TContextMenuBehavior(IDType id = 0x20202020);
  bool DoMouseDown(const VPoint& where, TToolboxEvent* event) override;
};

// The application object of the run (null when there is none).
TApplication* GetApplication();
