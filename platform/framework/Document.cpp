#include "platform/framework/Document.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/core/Exceptions.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Window.h"
#include "platform/files/SafeWrite.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace fs = std::filesystem;

// A text of the framework's string list, or the fallback when the list lacks it.
static std::string FrameworkText(int16_t item, const char* fallback) {
  std::string s = GetIndString(kFrameworkStringsID, item);
  return s.empty() ? std::string(fallback) : s;
}

namespace {
// The documents whose changes are not counted now, innermost last. A document destroyed while it
// is here leaves a null in its place, so that another one made at its address is counted.
std::vector<const TDocument*>& NotCounting() {
  static std::vector<const TDocument*> documents;
  return documents;
}
}  // namespace

TDocument::NotCountingChanges::NotCountingChanges(const TDocument* document) { NotCounting().push_back(document); }

TDocument::NotCountingChanges::~NotCountingChanges() { NotCounting().pop_back(); }

void TDocument::Changed() {
  const std::vector<const TDocument*>& notCounting = NotCounting();
  if (std::find(notCounting.begin(), notCounting.end(), this) != notCounting.end()) return;
  ++fChangeCount;
  fChangedOutsideHistory = true;
}

void TDocument::StoredDataChanged(ChangeID_AC change, void* changeData) {
  Changed();
  MDependable_AC::Changed(change, changeData);
}

TDocument::TDocument(OSType documentKind) : TEventHandler(nullptr), fDocumentKind(documentKind) {}

TDocument::~TDocument() {
  std::replace(NotCounting().begin(), NotCounting().end(), static_cast<const TDocument*>(this),
               static_cast<const TDocument*>(nullptr));
  for (TStdPrintHandler* h : fPrintHandlers) h->fDocument = nullptr;
  fPrintHandlers.clear();
  std::vector<TWindow*> windows;
  windows.swap(fWindows);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    (*it)->SetNextHandler(nullptr);
    (*it)->SetDocument(nullptr);
    TDispatcher::RunReportingLater([w = *it] { w->Close(); });
  }
}

void TDocument::Close(bool doNotAsk) {
  TApplication* app = GetApplication();
  if (!doNotAsk) {
    // What another window holds edited for this document's objects (an Info window left in
    // front, its comment typed) is applied first, so that the question knows of it.
    if (TDispatcher* dispatcher = TDispatcher::Get())
      for (TWindow* window : std::vector<TWindow*>(dispatcher->GetWindows())) window->ApplyPendingEdits();
  }
  if (!doNotAsk && IsChanged() && !IsHidden() && !SaveBeforeClosing(app != nullptr && app->IsQuitting()))
    ThrowCException(userCanceledErr);
  if (app) app->CommitLastCommand(this);
  // What the views hold edited was saved above, or the user let it go: it is not written now.
  DropPendingEdits();
  CloseWindows();
  FreeData();
  if (app) app->DocumentClosed(this);
}

bool TDocument::SaveBeforeClosing(bool quitting) {
  ParamText(GetTitle(), quitting ? FrameworkText(kStrQuitting, "quitting") : FrameworkText(kStrClosing, "closing"));
  switch (Alert(kSaveChangesAlertID)) {
    case 1:
      SaveForClosing();
      return true;
    case 2:
      return true;
    default:
      return false;
  }
}

void TDocument::ShowWindows() {
  // The first window is opened last, so that it comes to the front.
  std::vector<TWindow*> windows = fWindows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->Open();
}

void TDocument::RelayoutWindows() {
  for (TWindow* w : fWindows) w->ForceRedraw();
}

void TDocument::DropPendingEdits() {
  for (TWindow* w : std::vector<TWindow*>(fWindows)) w->DropPendingEdits();
}

void TDocument::AddWindow(TWindow* window) {
  Require(window != nullptr);
  if (std::find(fWindows.begin(), fWindows.end(), window) != fWindows.end()) return;
  fWindows.push_back(window);
  window->SetDocument(this);
  window->SetNextHandler(this);
  if (window->GetTitle().empty()) window->SetTitle(GetTitle());
}

void TDocument::ForgetWindow(TWindow* window) {
  fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
}

void TDocument::CloseWindows() {
  std::vector<TWindow*> windows;
  windows.swap(fWindows);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    ReleasePrintHandlersOf(*it);
    (*it)->Close();
  }
}

void TDocument::ReleasePrintHandlersOf(const TWindow* window) {
  // A window closed in an event is deleted after it, its print handlers with it: until then they
  // would stand first among the document's, for windows made meanwhile (a revert's) to lose to.
  for (TStdPrintHandler* h : std::vector<TStdPrintHandler*>(fPrintHandlers)) {
    if (h->GetView() == nullptr || h->GetView()->GetWindow() != window) continue;
    RemovePrintHandler(h);
    h->fDocument = nullptr;
  }
}

void TDocument::CloseWindow(TWindow* window) {
  if (window == GetMainWindow() || (fWindows.size() == 1 && fWindows.front() == window)) {
    Close(false);
    return;
  }
  ForgetWindow(window);
  window->CloseByUser();
}

bool TDocument::Owns(const TEventHandler* handler) const {
  if (handler == this) return true;
  auto* view = dynamic_cast<const TView*>(handler);
  if (view == nullptr) return false;
  TWindow* w = view->GetWindow();
  return std::find(fWindows.begin(), fWindows.end(), w) != fWindows.end();
}

Str255 TDocument::GetDefaultTitle() const {
  // "untitled", then "untitled 2", … : the first name no open document has.
  std::string base = FrameworkText(kStrUntitled, "untitled");
  TApplication* app = GetApplication();
  for (int n = 1;; ++n) {
    std::string name = n == 1 ? base : base + " " + std::to_string(n);
    bool taken = false;
    if (app)
      for (TDocument* d : app->GetDocuments())
        if (d != this && d->GetTitle() == name) taken = true;
    if (!taken) return name;
  }
}

void TDocument::AddPrintHandler(TStdPrintHandler* handler) {
  if (handler && std::find(fPrintHandlers.begin(), fPrintHandlers.end(), handler) == fPrintHandlers.end())
    fPrintHandlers.push_back(handler);
}

void TDocument::RemovePrintHandler(TStdPrintHandler* handler) {
  fPrintHandlers.erase(std::remove(fPrintHandlers.begin(), fPrintHandlers.end(), handler), fPrintHandlers.end());
}

bool TDocument::DoMenuCommand(CommandNumber command) {
  for (TStdPrintHandler* h : std::vector<TStdPrintHandler*>(fPrintHandlers))
    if (h->HandlePrintCommand(command)) return true;
  if (command == cClose) {
    TApplication* app = GetApplication();
    TWindow* front = app ? app->GetFrontWindow() : nullptr;
    if (front && front->GetDocument() == this) CloseWindow(front);
    else Close(false);
    return true;
  }
  return TEventHandler::DoMenuCommand(command);
}

void TDocument::EnableMenuCommands() {
  TEventHandler::EnableMenuCommands();
  Enable(cClose, true);
  for (TStdPrintHandler* h : fPrintHandlers) h->EnablePrintCommands();
}

TFileBasedDocument::TFileBasedDocument(TFile* file, OSType documentKind)
    : TDocument(documentKind),
      fFile(file),
      fFileType(file != nullptr ? file->GetFileType() : kUnknownType),
      fCreator(file != nullptr ? file->GetCreator() : kApplicationSignature) {}

TFileBasedDocument::~TFileBasedDocument() = default;

void TFileBasedDocument::SetFile(TFile* file) { fFile.reset(file); }

Str255 TFileBasedDocument::GetTitle() const {
  if (HasFileLocation()) return fFile->GetName();
  return TDocument::GetTitle();
}

bool TFileBasedDocument::IsFileOf(const std::filesystem::path& path) const {
  if (!HasFileLocation()) return false;
  const TFile* held = GetHeldFile();
  return IsSameFile(fFile->GetPath(), path) || (held != nullptr && held->HoldsFileAt(path));
}

const TFile* TFileBasedDocument::GetHeldFile() const { return fFile != nullptr && fFile->IsOpen() ? fFile.get() : nullptr; }

void TFileBasedDocument::Open() { OpenFromFile(false); }

void TFileBasedDocument::OpenFromFile(bool forPrinting) {
  Require(HasFileLocation());
  // Saves of runs that were killed part-way left their unfinished files beside the document.
  RemoveLeftoverSaveFiles(fFile->GetPath().parent_path());
  ReadFromFile(*fFile, forPrinting);
  SetChangeCount(0);
}

void TFileBasedDocument::Revert() {
  Require(HasFileLocation());
  if (TApplication* app = GetApplication()) app->EmptyCommandHistory(this);
  DropPendingEdits();
  FreeData();
  ReadFromFile(*fFile, false);
  SetChangeCount(0);
  RelayoutWindows();
}

TFile* TFileBasedDocument::MakeFileForCommand(CommandNumber command) {
  if (TApplication* app = GetApplication()) return app->MakeFile(command);
  return new TFile(fFileType, fCreator);
}

void TFileBasedDocument::SaveAsByUser(CommandNumber command) {
  TApplication* app = GetApplication();
  CFileDialogOptions options;
  if (app) options = app->GetSaveDialogOptions(command);
  options.command = command;
  const Str255 oldTitle = GetTitle();
  options.defaultName = oldTitle;
  std::string prompt = command == cSaveCopy ? FrameworkText(kStrSaveCopyPrompt, "Save a copy of \xD2^0\xD3 as:")
                                            : FrameworkText(kStrSaveAsPrompt, "Save \xD2^0\xD3 as:");
  size_t at = prompt.find("^0");
  if (at != std::string::npos) prompt.replace(at, 2, oldTitle);
  if (options.message.empty()) options.message = prompt;
  std::unique_ptr<TFile> kind(MakeFileForCommand(command));
  if (kind) options.saveType = kind->GetFileType();
  if (HasFileLocation()) options.folder = fFile->GetPath().parent_path();
  // Save As into the document's own file is a Save; a copy is never written over it (nor over
  // another open document's file: the dialog refuses those).
  options.own = {this, command == cSaveCopy ? OwnFileChoice::kIsRefused : OwnFileChoice::kSaves};
  std::filesystem::path target;
  if (!ChooseSaveFile(options, target)) ThrowCException(userCanceledErr);
  if (command == cSaveCopy) {
    // The copy gets the command's kind of file; the document keeps its own.
    OSType type = fFileType, creator = fCreator;
    if (kind) {
      fFileType = kind->GetFileType();
      fCreator = kind->GetCreator();
    }
    try {
      SaveACopy(SpecFromPath(target));
    } catch (...) {
      fFileType = type;
      fCreator = creator;
      throw;
    }
    fFileType = type;
    fCreator = creator;
    return;
  }
  if (kind) {
    fFileType = kind->GetFileType();
    fCreator = kind->GetCreator();
  }
  SaveAs(SpecFromPath(target));
  // Windows that showed the old title show the new one.
  const Str255 newTitle = GetTitle();
  for (TWindow* w : GetWindows())
    if (w->GetTitle() == oldTitle) w->SetTitle(newTitle);
  if (app) app->SetUpMenus();
}

void TFileBasedDocument::SaveForClosing() {
  if (HasFileLocation()) Save();
  else SaveAsByUser(cClose);
}

bool TFileBasedDocument::DoMenuCommand(CommandNumber command) {
  switch (command) {
    case cSave:
      if (HasFileLocation()) Save();
      else SaveAsByUser(cSave);
      return true;
    case cSaveAs:
    case cSaveCopy:
      SaveAsByUser(command);
      return true;
    case cRevert:
      if (!HasFileLocation()) return true;
      ParamText(GetTitle());
      if (Alert(kRevertAlertID) == 1) Revert();
      return true;
    default:
      return TDocument::DoMenuCommand(command);
  }
}

void TFileBasedDocument::EnableMenuCommands() {
  TDocument::EnableMenuCommands();
  Enable(cSave, IsChanged() || !HasFileLocation());
  Enable(cSaveAs, true);
  Enable(cSaveCopy, true);
  Enable(cRevert, IsChanged() && HasFileLocation());
}

void TFileBasedDocument::Save() {
  Require(HasFileLocation());
  SafeSave(fFile->GetSpec(), false);
}

void TFileBasedDocument::SaveAs(const FSSpec& target) { SafeSave(target, false); }

void TFileBasedDocument::SaveACopy(const FSSpec& target) { SafeSave(target, true); }

void TFileBasedDocument::ComputeDiskSpace(TFile&, int64_t& dataBytes, int64_t& rsrcBytes) {
  dataBytes = 0;
  rsrcBytes = 0;
}

uint64_t TFileBasedDocument::FreeSpaceNearFile() const {
  fs::path folder;
  if (HasFileLocation()) folder = fFile->GetPath().parent_path();
  else if (FindFolderPath(kTemporaryFolderType, true, folder) != noErr) return 0;
  uint64_t bytes = 0;
  return GetFreeSpace(folder, bytes) == noErr ? bytes : 0;
}

void TFileBasedDocument::ReadFromFile(TFile&, bool) {}

void TFileBasedDocument::WriteToFile(TFile&, bool) {}

void TFileBasedDocument::DidWriteFile(TFile&, const TFile&, bool) {}

void TFileBasedDocument::AbandonWrite(bool) {}

void TFileBasedDocument::SafeSave(const FSSpec& targetSpec, bool makingCopy) {
  fs::path targetPath;
  FailOSErr(PathFromSpec(targetSpec, targetPath));
  std::error_code ec;
  // A link is saved through: the new file takes the place of the file it points at.
  if (fs::is_symlink(fs::symlink_status(targetPath, ec))) {
    fs::path resolved = fs::weakly_canonical(targetPath, ec);
    if (!ec) targetPath = resolved;
  }
  // A file the user may not write, or that its owner made read-only, is not replaced.
  struct stat st;
  if (::stat(targetPath.c_str(), &st) == 0 &&
      (::access(targetPath.c_str(), W_OK) != 0 || (st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR))))
    ThrowCException(permErr, 0, targetPath.filename().string());
  const OSType fileType = fFileType;
  const OSType creator = fCreator;
  TFile target(fileType, creator);
  FailFileError(target.SpecifyPath(targetPath), targetPath);

  // Room for the whole new file beside the old one, which stays until the new one is complete.
  int64_t dataBytes = 0, rsrcBytes = 0;
  ComputeDiskSpace(target, dataBytes, rsrcBytes);
  uint64_t freeBytes = 0;
  // A folder that cannot be asked (removed meanwhile, unreachable) is said to be so, by its path;
  // only a real lack of room is a full disk.
  const fs::path folder = targetPath.parent_path();
  if (OSErr err = GetFreeSpace(folder, freeBytes); err != noErr)
    ThrowCException(err == fnfErr ? OSErr(dirNFErr) : err, 0, folder.string());
  if (freeBytes < uint64_t(std::max<int64_t>(dataBytes, 0) + std::max<int64_t>(rsrcBytes, 0)))
    ThrowCException(dskFulErr, 0, targetPath.filename().string());

  CSafeFileWrite written(targetPath, fileType, creator);
  try {
    WriteToFile(written.File(), makingCopy);
    written.Commit();
  } catch (...) {
    AbandonWrite(makingCopy);
    throw;
  }
  DidWriteFile(written.File(), target, makingCopy);
  if (makingCopy) return;
  if (!fFile || !SameSpec(fFile->GetSpec(), target.GetSpec())) {
    auto file = std::make_unique<TFile>(fileType, creator);
    file->Specify(target.GetSpec());
    fFile = std::move(file);
  }
  SetChangeCount(0);
  // What the user does next is a change from the saved file, also a key that would have joined
  // the typing before the save.
  if (TApplication* app = GetApplication()) app->DocumentSaved(this);
}
