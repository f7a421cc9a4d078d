#include "platform/framework/Application.h"

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"
#include "platform/framework/WindowSystem.h"
#include "platform/framework/Yield.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

TApplication* gApplication = nullptr;

std::string FrameworkString(int16_t item, const char* fallback) {
  std::string s = GetIndString(kFrameworkStringsID, item);
  return s.empty() ? std::string(fallback) : s;
}

// Replaces ^0 in a text.
std::string WithParameter(std::string text, const std::string& p0) {
  size_t at = text.find("^0");
  if (at != std::string::npos) text.replace(at, 2, p0);
  return text;
}

// Whether the chain from handler reaches target.
bool ChainReaches(const TEventHandler* handler, const TEventHandler* target) {
  for (const TEventHandler* h = handler; h != nullptr; h = h->GetNextHandler())
    if (h == target) return true;
  return false;
}

// The menu that only names commands no menu item names, for Undo and Redo (never shown).
constexpr ResID kCommandNamesMenuID = 32100;

// An item's text without the dots of a dialog-opening item.
std::string CommandName(std::string text) {
  while (!text.empty() && (text.back() == '.' || uint8_t(text.back()) == 0xC9 || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

TApplication* GetApplication() { return gApplication; }

TApplication::TApplication(OSType mainFileType, OSType creator) : fMainFileType(mainFileType), fCreator(creator) {
  gApplication = this;
  SetCommandEnabler(&EnableCommand);
}

TApplication::~TApplication() {
  delete fLastCommand;
  fLastCommand = nullptr;
  fLastCommandDocuments.clear();
  std::vector<TDocument*> documents;
  documents.swap(fDocuments);
  for (TDocument* d : fClosedDocuments) documents.push_back(d);
  fClosedDocuments.clear();
  for (TDocument* d : documents) delete d;
  SetCommandEnabler(nullptr);
  if (gApplication == this) gApplication = nullptr;
}

TApplication* TApplication::Get() { return gApplication; }

// ---- Running ----

void TApplication::SetLaunchFiles(const std::vector<std::filesystem::path>& files) {
  if (!files.empty()) fDesktopEvents.push_back(DesktopEvent{false, files});
}

std::vector<std::filesystem::path> TApplication::FilesFromCommandLine(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  bool options = true;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    std::string a = argv[i];
    if (options && a == "--") {
      options = false;
      continue;
    }
    if (options && a.size() > 1 && a[0] == '-') continue;
    if (!a.empty()) files.emplace_back(a);
  }
  return files;
}

int TApplication::RunApplication() {
  bool runLoop = true;
  try {
    InitializeServices();
    SetUpMenuBar();
  } catch (const CException_AC& e) {
    if (!e.IsSilent()) {
      ShowError(e.GetError(), e.GetMessage(), e.GetDetail());
      runLoop = false;
    }
  } catch (const std::exception& e) {
    ParamText(e.what());
    Alert(144);
    runLoop = false;
  }
  if (runLoop) {
    fRunning = true;
    if (MWindowSystem* ws = GetWindowSystem(); ws && !fDesktopEvents.empty()) ws->ScheduleIdle(0);
    Run();
    fRunning = false;
  }
  FreeResources();
  return 0;
}

void TApplication::InitializeServices() {
  std::string name = GetProcessName();
  if (name.empty()) name = FrameworkString(kStrFallbackAppName, "<Application>");
  SetTextSubstitution("^appName", name);
}

void TApplication::SetUpMenuBar() {
  if (GetResource('MBAR', kMenuBarID) == nullptr) return;
  SetUpMenuBarFromResource(kMenuBarID);
  // Reading the menu names its commands; the menu itself is not kept. It is read after the bar's
  // menus, so that a command an item names keeps that item's text.
  if (GetResource('MENU', kCommandNamesMenuID) != nullptr) {
    const std::unique_ptr<TMenu> names(ReadMenuResource(kCommandNamesMenuID));
  }
  for (TMenu* m : GetMenuBarMenus()) {
    std::string title = m->GetTitle();
    SubstituteText(title);
    if (title != m->GetTitle()) m->SetTitle(title);
    for (int16_t i = 1; i <= m->CountItems(); ++i) {
      std::string text = m->GetItem(i).text;
      SubstituteText(text);
      m->SetItemText(i, text);
    }
  }
  AddHelpMenuItems();
  MarkMenusNeedSetup();
  MenuBarChanged();
}

void TApplication::AddHelpMenuItem(const std::string& text, CommandNumber command) {
  TMenu* help = GetMenuById(kHelpMenuID);
  if (help == nullptr) {
    help = new TMenu(kHelpMenuID, "Help");
    AddMenuToTable(help);
  }
  if (!IsMenuInBar(kHelpMenuID)) InsertMenu(help, 0);
  // The menu table outlives one application set-up (a second in one process finds the Help menu
  // it left): an item already there is not added twice.
  if (help->FindCommand(command) > 0) return;
  help->AppendItem(text, command);
  MarkMenusNeedSetup();
  MenuBarChanged();
}

void TApplication::Terminate() {
  Quit();
  // The co-handlers belong to the application from now on; timers belong to their makers.
  for (TEventHandler* h : std::vector<TEventHandler*>(GetCohandlers())) {
    if (dynamic_cast<TTimer*>(h)) continue;
    InstallCohandler(h, false);
    delete h;
  }
}

void TApplication::Resume() { MarkMenusNeedSetup(); }

// ---- Desktop events ----

void TApplication::PostOpenDocumentsEvent(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  fDesktopEvents.push_back(DesktopEvent{false, files});
  if (MWindowSystem* ws = GetWindowSystem()) ws->ScheduleIdle(0);
}

void TApplication::PostQuitEvent() {
  fDesktopEvents.push_back(DesktopEvent{true, {}});
  if (MWindowSystem* ws = GetWindowSystem()) ws->ScheduleIdle(0);
}

bool TApplication::MayHandleDesktopEvents() const {
  return !fHandlingDesktopEvents && !fQuitting && !IsDispatching() && GetFrontModalWindow() == nullptr;
}

bool TApplication::HasIdleWorkDue() const { return !fDesktopEvents.empty() && MayHandleDesktopEvents(); }

void TApplication::HandleDesktopEvents() {
  if (!MayHandleDesktopEvents()) return;
  fHandlingDesktopEvents = true;
  // Each event is handled guarded; one that poses a window (a file's alert) holds the next back
  // until that window is gone.
  while (!fDesktopEvents.empty() && GetFrontModalWindow() == nullptr) {
    DesktopEvent e = fDesktopEvents.front();
    fDesktopEvents.pop_front();
    RunGuarded([&] {
      if (e.quit) QuitEvent();
      else OpenDocumentsEvent(e.files);
    });
  }
  fHandlingDesktopEvents = false;
}

void TApplication::OpenDocumentsEvent(const std::vector<std::filesystem::path>& files) {
  for (const auto& path : files) {
    try {
      TFile* file = MakeFile(cOpen);
      std::unique_ptr<TFile> owner(file);
      FailFileError(file->SpecifyPath(path), path);
      if (!file->Exists()) FailFileError(fnfErr, path);
      file->ReadTypeAndCreator();
      OpenOld(cOpen, owner.release());
    } catch (const std::exception& e) {
      // One file that cannot be opened does not stop the others.
      ReportFailure(e);
    }
  }
}

void TApplication::MainWindowCloseRequested() {
  int16_t menuID = 0, item = 0;
  if (FindMenuCommand(cQuit, menuID, item)) MenuCommandChosen(cQuit);
  else RunGuarded([&] { QuitEvent(); });
}

bool TApplication::QuitEvent() {
  fQuitting = true;
  try {
    // Front to back, as the user sees them.
    std::vector<TDocument*> order;
    for (TWindow* w : GetWindows())
      if (TDocument* d = DocumentOf(w); d && std::find(order.begin(), order.end(), d) == order.end()) order.push_back(d);
    for (TDocument* d : fDocuments)
      if (std::find(order.begin(), order.end(), d) == order.end()) order.push_back(d);
    for (TDocument* d : order)
      if (std::find(fDocuments.begin(), fDocuments.end(), d) != fDocuments.end()) d->Close(false);
  } catch (const CException_AC& e) {
    fQuitting = false;
    if (e.IsSilent()) return false;  // cancelled by the user
    throw;
  } catch (...) {
    fQuitting = false;
    throw;
  }
  fQuitting = false;
  // Files handed to the program while the quit's questions were up (a later start hands its files
  // over to this copy and ends, trusting it to open them) would be lost with the program: the quit
  // stops short of ending it, and they are opened at the next idle pass.
  const bool filesToOpen = std::any_of(fDesktopEvents.begin(), fDesktopEvents.end(),
                                       [](const DesktopEvent& e) { return !e.quit && !e.files.empty(); });
  if (filesToOpen) {
    if (MWindowSystem* ws = GetWindowSystem()) ws->ScheduleIdle(0);
    return false;
  }
  Terminate();
  return true;
}

// ---- Documents ----

int32_t TApplication::CountDocuments() const {
  return int32_t(std::count_if(fDocuments.begin(), fDocuments.end(), [](TDocument* d) { return !d->IsHidden(); }));
}

void TApplication::AddDocument(TDocument* document) {
  Require(document != nullptr);
  if (std::find(fDocuments.begin(), fDocuments.end(), document) != fDocuments.end()) return;
  fDocuments.push_back(document);
  document->SetNextHandler(this);
  MarkMenusNeedSetup();
}

void TApplication::DocumentClosed(TDocument* document) {
  auto it = std::find(fDocuments.begin(), fDocuments.end(), document);
  if (it == fDocuments.end()) return;
  fDocuments.erase(it);
  EmptyCommandHistory(document);
  if (std::find(fClosedDocuments.begin(), fClosedDocuments.end(), document) == fClosedDocuments.end())
    fClosedDocuments.push_back(document);
  MarkMenusNeedSetup();
}

void TApplication::DeleteDeferredWindows() {
  TDispatcher::DeleteDeferredWindows();
  while (!fClosedDocuments.empty()) {
    TDocument* d = fClosedDocuments.back();
    fClosedDocuments.pop_back();
    delete d;
  }
}

TDocument* TApplication::GetFrontDocument() const {
  for (TWindow* w : GetWindows())
    if (w->IsShown() && !w->IsFloating())
      if (TDocument* d = DocumentOf(w)) return d;
  return nullptr;
}

TDocument* TApplication::FindDocumentForFile(const std::filesystem::path& path) const {
  for (TDocument* d : fDocuments) {
    auto* fb = dynamic_cast<TFileBasedDocument*>(d);
    if (fb == nullptr || !fb->HasFileLocation()) continue;
    if (fb->IsFileOf(path)) return d;
  }
  return nullptr;
}

TDocument* TApplication::DocumentOf(TEventHandler* handler) {
  if (handler == nullptr) return nullptr;
  if (auto* d = dynamic_cast<TDocument*>(handler)) return d;
  if (auto* v = dynamic_cast<TView*>(handler)) {
    if (v->GetDocument()) return v->GetDocument();
    if (TWindow* w = v->GetWindow()) return w->GetDocument();
  }
  return nullptr;
}

TDocument* TApplication::MakeDocument(CommandNumber, TFile*) { return nullptr; }

TFile* TApplication::MakeFile(CommandNumber) { return new TFile(fMainFileType, fCreator); }

bool TApplication::CanOpenFile(CommandNumber command, TFile& file) {
  std::vector<OSType> types = GetOpenFileTypes(command);
  return types.empty() || std::find(types.begin(), types.end(), file.GetFileType()) != types.end();
}

CommandNumber TApplication::RefineCommandForFile(CommandNumber command, TFile*) { return command; }

std::vector<OSType> TApplication::GetOpenFileTypes(CommandNumber) {
  if (fMainFileType == kUnknownType || fMainFileType == 0) return {};
  return {fMainFileType};
}

CFileDialogOptions TApplication::GetOpenDialogOptions(CommandNumber command) {
  CFileDialogOptions o;
  o.command = command;
  o.fileTypes = GetOpenFileTypes(command);
  return o;
}

CFileDialogOptions TApplication::GetSaveDialogOptions(CommandNumber command) {
  CFileDialogOptions o;
  o.command = command;
  return o;
}

void TApplication::NewDocument(CommandNumber command) { PostCommand(new TNewDocumentCommand(command)); }

TDocument* TApplication::OpenNewDocument(CommandNumber command) {
  TDocument* doc = MakeDocument(RefineCommandForFile(command, nullptr), nullptr);
  if (doc == nullptr) ThrowCException(kindNotAvailableErr);
  AddAndShow(doc, false);
  return doc;
}

void TApplication::AddAndShow(TDocument* doc, bool fromFile) {
  AddDocument(doc);
  try {
    if (auto* fb = dynamic_cast<TFileBasedDocument*>(doc); fb && fromFile) {
      fb->OpenFromFile(false);
    } else {
      if (doc->GetTitle().empty()) doc->SetTitle(doc->GetDefaultTitle());
      doc->DoInitialState();
    }
    doc->MakeViews(false);
    doc->ShowWindows();
  } catch (...) {
    // A document that cannot be shown goes again, with what it made.
    doc->CloseWindows();
    DocumentClosed(doc);
    throw;
  }
}

TDocument* TApplication::OpenOld(CommandNumber command, TFile* file) {
  std::unique_ptr<TFile> owner(file);
  Require(file != nullptr && file->HasLocation());
  if (TDocument* open = FindDocumentForFile(file->GetPath())) {
    if (TWindow* w = open->GetMainWindow()) SelectWindow(w);
    return open;
  }
  CommandNumber refined = RefineCommandForFile(command, file);
  if (refined == cNoCommand || !CanOpenFile(command, *file)) FailFileError(badFileFormat, file->GetPath());
  TDocument* doc = MakeDocument(refined, file);
  if (doc == nullptr) FailFileError(kindNotAvailableErr, file->GetPath());
  owner.release();  // the document keeps its file
  AddAndShow(doc, true);
  return doc;
}

void TApplication::ChooseDocument(CommandNumber command) {
  CFileDialogOptions options = GetOpenDialogOptions(command);
  std::vector<std::filesystem::path> files;
  if (!ChooseFilesToOpen(options, files)) return;
  for (const auto& path : files) {
    TFile* file = MakeFile(command);
    std::unique_ptr<TFile> owner(file);
    FailFileError(file->SpecifyPath(path), path);
    file->ReadTypeAndCreator();
    OpenOld(command, owner.release());
  }
}

// ---- Commands ----

bool TApplication::DoMenuCommand(CommandNumber command) {
  int16_t menuID = 0, item = 0;
  if (IsMenuItemCommand(command, menuID, item) && menuID == kWindowsMenuID) {
    std::vector<TWindow*> listed = GetListedWindows();
    if (item >= 3 && size_t(item - 2) <= listed.size()) SelectWindow(listed[size_t(item - 3)]);
    return true;
  }
  switch (command) {
    case cNew:
      NewDocument(cNew);
      return true;
    case cOpen:
      ChooseDocument(cOpen);
      return true;
    case cQuit:
      QuitEvent();
      return true;
    case cUndo:
      UndoLastCommand();
      return true;
    case cRedo:
      RedoLastCommand();
      return true;
    case cClose:
      if (TWindow* w = GetFrontWindow()) CloseWindowByUser(w);
      return true;
    default:
      return false;
  }
}

void TApplication::EnableMenuCommands() {
  TDispatcher::EnableMenuCommands();
  Enable(cNew, true);
  Enable(cOpen, true);
  Enable(cQuit, true);
  Enable(cAboutApp, true);
  if (GetFrontWindow() != nullptr) Enable(cClose, true);
  // Undo and Redo name the command they would undo or redo.
  bool canUndo = fLastCommand && fLastCommand->CanUndo() && fLastCommand->IsDone();
  bool canRedo = fLastCommand && fLastCommand->CanUndo() && !fLastCommand->IsDone();
  std::string name;
  if (fLastCommand != nullptr)
    name = CommandName(!fLastCommand->GetChosenText().empty() ? fLastCommand->GetChosenText()
                                                               : GetOriginalCommandText(fLastCommand->GetCommandNumber()));
  std::string undo = FrameworkString(kStrUndo, "Undo");
  std::string redo = FrameworkString(kStrRedo, "Redo");
  if (canUndo && !name.empty()) undo = WithParameter(FrameworkString(kStrUndoCommand, "Undo ^0"), name);
  if (canRedo && !name.empty()) redo = WithParameter(FrameworkString(kStrRedoCommand, "Redo ^0"), name);
  SetMenuCommandText(cUndo, undo);
  SetMenuCommandText(cRedo, redo);
  Enable(cUndo, canUndo);
  Enable(cRedo, canRedo);
  BuildWindowsMenu();
}

std::vector<TWindow*> TApplication::GetListedWindows() const {
  std::vector<TWindow*> out;
  for (TWindow* w : GetWindows())
    if (w->IsShown() && !w->IsFloating() && !w->GetTitle().empty()) out.push_back(w);
  return out;
}

void TApplication::BuildWindowsMenu() {
  TMenu* menu = GetMenuById(kWindowsMenuID);
  if (menu == nullptr) return;
  bool changed = false;
  while (menu->CountItems() > 2) {
    menu->DeleteItem(menu->CountItems());
    changed = true;
  }
  std::vector<TWindow*> listed = GetListedWindows();
  TWindow* front = GetFrontWindow();
  for (TWindow* w : listed) {
    int16_t i = menu->AppendItem(" ");
    menu->SetItemText(i, w->GetTitle());
    menu->EnableItem(i, true);
    menu->CheckItem(i, w == front);
    changed = true;
  }
  if (listed.empty()) {
    menu->InsertItem(2, FrameworkString(kStrNoWindows, "No Windows"));
    menu->EnableItem(3, false);
    changed = true;
  }
  if (changed) MenuBarChanged();
}

void TApplication::SetUpMenus() {
  DisableAllMenuItems();
  // While a dialog or an alert is posed, the windows behind it and the application wait: only the
  // posed window and its views offer commands (TWindow::EnableMenuCommands stops the chain there).
  // A command run from behind it would run inside its loop, and pose its own windows over it.
  const bool posed = GetFrontModalWindow() != nullptr;
  if (!posed)
    for (TEventHandler* h : std::vector<TEventHandler*>(GetCohandlers())) h->EnableMenuCommands();
  TEventHandler* target = GetTarget();
  if (target) target->EnableMenuCommands();
  if (!posed && !ChainReaches(target, this)) EnableMenuCommands();
  MenusWereSetUp();
  MenuBarChanged();
}

bool TApplication::DispatchMenuCommand(CommandNumber command) {
  // An item whose text follows what it would do ("Show Ruler" or "Hide Ruler", "Insert Row" or
  // "Insert Column") names the command by what it reads now, not by its first text. Menus not set
  // up since the last change may read what the item did before: the command is named by its
  // number then.
  ChosenItem chosen;
  if (!MenusNeedSetup()) chosen = ChosenItem{command, GetMenuCommandText(command)};
  const ChosenItem outer = std::exchange(fChosen, std::move(chosen));
  const ScopeGuard restore([&] { fChosen = outer; });
  TEventHandler* target = GetTarget();
  if (target && target->HandleMenuCommand(command)) return true;
  if (!ChainReaches(target, this)) return HandleMenuCommand(command);
  return false;
}

void TApplication::PostCommand(TCommand* command) {
  if (command != nullptr && fChosen.command != cNoCommand && command->GetCommandNumber() == fChosen.command &&
      command->GetChosenText().empty())
    command->SetChosenText(fChosen.text);
  TDispatcher::PostCommand(command);
}

void TApplication::MenuCommandChosen(CommandNumber command) {
  RunGuarded([&] {
    SetUpMenus();
    if (!IsCommandEnabled(command)) return;
    DispatchMenuCommand(command);
  });
}

bool TApplication::HandleUnclaimedKey(TToolboxEvent& event) {
  bool mayBeEquivalent = (event.fModifiers & (cmdKey | controlKey | optionKey)) != 0 ||
                         event.fCharacter == kFunctionKeyCharCode || event.fCharacter == kHelpCharCode;
  if (!mayBeEquivalent) return false;
  SetUpMenus();
  bool disabled = false;
  CommandNumber command = MenuKeyCommand(event, &disabled);
  if (command != cNoCommand) {
    DispatchMenuCommand(command);
    return true;
  }
  if (event.IsCommandKeyPressed())
    if (MWindowSystem* ws = GetWindowSystem()) ws->Beep();
  return disabled;
}

void TApplication::DispatchMouseDown(TToolboxEvent& event) {
  // The application's behaviours see clicks first (the contextual-menu behaviour).
  if (GetActiveTracker() == nullptr)
    for (TBehavior* b : std::vector<TBehavior*>(GetBehaviors()))
      if (b->IsEnabled() && b->DoMouseDown(event.fWhere, &event)) return;
  TDispatcher::DispatchMouseDown(event);
}

// ---- Command history ----

namespace {
void CountChange(TCommand* command, int32_t delta) {
  if (!command->CausesChange()) return;
  for (TDocument* d : TApplication::DocumentsOf(command, true)) d->CountCommandChange(delta);
}

bool ActsOn(const TCommand* command, const TDocument* document) {
  const std::vector<TDocument*> documents = TApplication::DocumentsOf(command);
  return std::find(documents.begin(), documents.end(), document) != documents.end();
}
}  // namespace

std::vector<TDocument*> TApplication::DocumentsOf(const TCommand* command, bool changedOnly) {
  std::vector<TDocument*> documents;
  for (const TCommand* part : command->GetParts()) {
    if (changedOnly && !part->CausesChange()) continue;
    TDocument* d = DocumentOf(part->GetContext());
    if (d != nullptr && std::find(documents.begin(), documents.end(), d) == documents.end()) documents.push_back(d);
  }
  return documents;
}

void TApplication::CommandPerformed(TCommand* command) {
  if (command == nullptr) return;
  {
    // The command before is let go before this one is counted, also when its commit fails: its
    // document's count then still tells whether the document holds what its file holds
    // (TDocument::CommandHistoryLetGo). A change that cannot be undone ends what could be undone
    // before it, as a new undoable command does.
    ScopeGuard count([&] { CountChange(command, +1); });
    if (fLastCommand != command && (command->CanUndo() || command->CausesChange())) CommitLastCommand();
  }
  if (command->CanUndo()) {
    if (fLastCommand != command) {
      fLastCommand = command;
      fLastCommandDocuments = DocumentsOf(command);
    }
  } else if (fLastCommand != command) {
    delete command;
  }
  MarkMenusNeedSetup();
}

void TApplication::UndoLastCommand() {
  if (fLastCommand == nullptr || !fLastCommand->IsDone()) return;
  fLastCommand->DoUndo();
  CountChange(fLastCommand, -1);
  MarkMenusNeedSetup();
}

void TApplication::RedoLastCommand() {
  if (fLastCommand == nullptr || fLastCommand->IsDone()) return;
  fLastCommand->DoRedo();
  CountChange(fLastCommand, +1);
  MarkMenusNeedSetup();
}

TCommand* TApplication::ReleaseLastCommand() {
  TCommand* c = fLastCommand;
  fLastCommand = nullptr;
  for (TDocument* document : std::exchange(fLastCommandDocuments, {})) document->CommandHistoryLetGo();
  return c;
}

void TApplication::CommitLastCommand(TDocument* onlyOf) {
  TCommand* c = fLastCommand;
  if (c == nullptr) return;
  if (onlyOf && !ActsOn(c, onlyOf)) return;
  ReleaseLastCommand();
  // An undone command is not committed: what it did is no longer there.
  try {
    if (c->IsDone()) c->Commit();
  } catch (...) {
    delete c;
    throw;
  }
  delete c;
}

void TApplication::EmptyCommandHistory(TDocument* onlyOf) {
  TCommand* c = fLastCommand;
  if (c == nullptr) return;
  if (onlyOf && !ActsOn(c, onlyOf)) return;
  delete ReleaseLastCommand();
  MarkMenusNeedSetup();
}

void TApplication::DocumentSaved(TDocument* document) {
  if (fLastCommand != nullptr && std::find(fLastCommandDocuments.begin(), fLastCommandDocuments.end(), document) !=
                                     fLastCommandDocuments.end())
    fLastCommand->EndExtending();
}

void TApplication::HandlerDestroyed(TEventHandler* handler) {
  TDispatcher::HandlerDestroyed(handler);
  std::erase(fLastCommandDocuments, handler);
  // A command one of whose parts works in the handler goes with it.
  const auto refersTo = [handler](const TCommand* c) {
    const std::vector<const TCommand*> parts = c->GetParts();
    return std::any_of(parts.begin(), parts.end(), [handler](const TCommand* p) { return p->GetContext() == handler; });
  };
  if (fLastCommand && refersTo(fLastCommand)) delete ReleaseLastCommand();
  if (auto* w = dynamic_cast<TWindow*>(handler))
    for (TDocument* d : fDocuments) d->ForgetWindow(w);
  auto drop = [&](std::vector<TDocument*>& list) {
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
  };
  drop(fDocuments);
  drop(fClosedDocuments);
}

// ---- Texts ----

void TApplication::SetTextSubstitution(const std::string& key, const std::string& value) {
  if (!key.empty()) fSubstitutions[key] = value;
}

std::string TApplication::GetTextSubstitution(const std::string& key) const {
  auto it = fSubstitutions.find(key);
  return it != fSubstitutions.end() ? it->second : std::string();
}

void TApplication::SubstituteText(std::string& text) const {
  if (text.find('^') == std::string::npos) return;
  // Longer keys first, so that "^appNameLong" is not taken for "^appName".
  std::vector<const std::pair<const std::string, std::string>*> keys;
  for (const auto& kv : fSubstitutions) keys.push_back(&kv);
  std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return a->first.size() > b->first.size(); });
  for (auto* kv : keys) {
    size_t at = 0;
    while ((at = text.find(kv->first, at)) != std::string::npos) {
      text.replace(at, kv->first.size(), kv->second);
      at += kv->second.size();
    }
  }
}

std::string TApplication::GetProcessName() {
  const char* name = program_invocation_short_name;
  if (name == nullptr || *name == '\0') return {};
  return UTF8ToMacRoman(name);
}

// ---- Failures ----

void TApplication::ReportFailure(const std::exception& e) {
  if (auto* ce = dynamic_cast<const CException_AC*>(&e)) {
    if (ce->IsSilent()) return;
    ShowError(ce->GetError(), ce->GetMessage(), ce->GetDetail());
    return;
  }
  if (dynamic_cast<const std::bad_alloc*>(&e)) {
    ShowError(memFullErr, 0);
    return;
  }
  // A broken internal contract ("require_throw", say) means nothing to the user: the alert says an
  // internal error occurred, and its own words go to standard error.
  LogProgramFault(e);
  ShowError(0, (int32_t(kFrameworkStringsID) << 16) | kStrInternalError);
}

std::string TApplication::DescribeFailureReason(int32_t error, const std::string& detail) {
  std::string why = error != 0 ? DescribeError(error) : std::string();
  std::string d = UTF8ToMacRoman(detail);
  if (!d.empty()) why = why.empty() ? d : why + " (" + d + ")";
  if (!why.empty()) {
    why[0] = char(std::toupper(uint8_t(why[0])));
    if (why.back() != '.') why += '.';
  }
  return why;
}

void TApplication::ShowError(int32_t error, int32_t message, const std::string& detail) {
  std::string what;
  if (message != 0) what = GetIndString(ResID(message >> 16), int16_t(message & 0xFFFF));
  if (what.empty()) what = FrameworkString(kStrCouldNotComplete, "The operation could not be completed.");
  // paramErr is the program refusing a value: where a message says what was refused (a limit of a
  // file format, say), the general words for it would only add a vague second reason.
  const bool messageSaysWhy = error == paramErr && message != 0;
  // A message that names what failed (^0, a document's name) takes the detail there; the reason is
  // then given without it.
  const bool messageNamesDetail = what.find("^0") != std::string::npos;
  if (messageNamesDetail) {
    const std::string params[4] = {UTF8ToMacRoman(detail), {}, {}, {}};
    what = SubstituteParams(what, params);
  }
  std::string why = DescribeFailureReason(messageSaysWhy ? 0 : error, messageNamesDetail ? std::string() : detail);
  SubstituteText(what);
  SubstituteText(why);
  ParamText(what, why);
  Alert(kErrorAlertID);
}

// ---- Idle and the cursor ----

uint32_t TApplication::DoIdleTime(IdlePhase phase) {
  HandleDesktopEvents();
  uint32_t next = TDispatcher::DoIdleTime(phase);
  if (!IsDispatching()) DeleteDeferredWindows();
  if (CursorNeedsUpdate() && GetLastMouseWindow() && GetActiveTracker() == nullptr)
    UpdateCursor(GetLastMouseWindow(), GetLastMouseWindowPoint());
  if (HasIdleWorkDue()) next = 0;
  return next;
}

bool TApplication::CursorNeedsUpdate() const { return fAlwaysRecomputeCursor || TDispatcher::CursorNeedsUpdate(); }

// ---- Windows ----

void TApplication::WindowCloseRequested(TWindow* window) {
  RunGuarded([&] { CloseWindowByUser(window); });
}

void TApplication::WindowClosing(TWindow* window) {
  TDispatcher::WindowClosing(window);
  for (TDocument* d : fDocuments) d->ForgetWindow(window);
  MarkMenusNeedSetup();
}

void TApplication::CloseWindowByUser(TWindow* window) {
  if (window == nullptr) return;
  if (TDocument* doc = window->GetDocument()) doc->CloseWindow(window);
  else window->CloseByUser();
}

// ---- TNewDocumentCommand ----

TNewDocumentCommand::TNewDocumentCommand(CommandNumber command) : TCommand(command) {}

void TNewDocumentCommand::Perform() {
  if (TApplication* app = GetApplication()) fDocument = app->OpenNewDocument(GetCommandNumber());
}

// ---- TContextMenuBehavior ----

TContextMenuBehavior::TContextMenuBehavior(IDType id) : TBehavior(id) {}

bool TContextMenuBehavior::DoMouseDown(const VPoint& where, TToolboxEvent* event) {
  TApplication* app = GetApplication();
  MMenuBarHost* host = GetMenuBarHost();
  if (app == nullptr || host == nullptr || event == nullptr || event->fWindow == nullptr) return false;
  if (!(event->fModifiers & controlKey)) return false;
  TWindow* window = event->fWindow;
  TView* view = window->DeepestViewAt(where);
  TMenu* menu = nullptr;
  for (TView* v = view; v != nullptr && menu == nullptr; v = v->GetSuperView()) {
    VPoint local = where;
    v->WindowToLocal(local);
    menu = v->GetContextualMenu(local, event);
    if (menu) view = v;
  }
  if (menu == nullptr) return false;
  if (!window->IsActiveWindow() && !window->IsFloating()) window->Select();
  if (view->WantsToBeTarget()) view->BecomeTarget();
  app->SetUpMenus();
  VPoint global = where;
  global.v += window->GetScreenLocation().v;
  global.h += window->GetScreenLocation().h;
  CommandNumber command = host->PopUpMenu(menu, Point{ClampToShort(global.v), ClampToShort(global.h)});
  if (command != cNoCommand && IsCommandEnabled(command)) app->DispatchMenuCommand(command);
  return true;
}
