/*
 * Turns the application's menu commands into analysis setups that are chosen, edited in a panel,
 * run, saved and reopened. A command leads to a short-lived TAnalysisSetup, which lives on the
 * stack while its modal panel is up and does the running itself. Saved setups exist twice, as
 * files in a data folder and as items after the fixed part of the Analysis menu, and the item's
 * text is the key that finds the file. Saving, deleting and rebuilding therefore have to keep menu
 * and folder in step. The constructor publishes the server through three globals, which the
 * destructor takes back.
 */
#include "analysis/AnalysisServer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/AnalysisMonitor.h"
#include "analysis/AnalysisScheduler.h"
#include "analysis/AnalysisSetup.h"
#include "analysis/NotebookPlacement.h"
#include "analysis/OutputArgs.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/SafeWrite.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/ControlPanelWindow.h"
#include "ui/NameChooser.h"

namespace fs = std::filesystem;

TAnalysisServer* gAnalysisServer = nullptr;

namespace {

constexpr IDType kSetupList = 'mLst';
// Differs from kSetupNameOK only in the case of one letter; the two codes belong to different
// dialogs and cannot be swapped.
constexpr IDType kDeleteSetupsButton = 'okBt';
constexpr IDType kManagePrompt = 'text';
// String list 22003: the title, prompt and button of the saved-setups dialog.
constexpr ResID kManageSetupsTexts = 22003;
constexpr IDType kSetupNameField = 'dets';
constexpr IDType kSetupNameOK = 'okbt';
constexpr ResID kMessageAlert = 1002;
constexpr const char* kAlignButtonTitle = "Align";
// Larger files are refused before their bytes are read.
constexpr int64_t kLargestSetupFile = 64 << 20;

// Null whenever no busy dialog is up; ShowBusyDialog fills it and HideBusyDialog empties it.
TWindow* gBusyDialog = nullptr;

// A program without a registry fails with the same error as a missing file, so callers need no
// separate null check.
DataFolderRegistry& Registry() {
  if (gDataFolderRegistry == nullptr) ThrowCException(fnfErr);
  return *gDataFolderRegistry;
}

TMenu* AnalysisMenu() { return GetMenuById(kAnalysisMenuID); }

// A window made from its resource for one modal question; deleted when the holder goes.
std::unique_ptr<TWindow> MakeDialog(ResID id) {
  std::unique_ptr<TWindow> window(NewTemplateWindow(id, nullptr));
  if (window == nullptr) ThrowCException(memFullErr);
  return window;
}

}  // namespace

// Gates both SaveSetup and OpenSetup, because the name is joined to a folder path. A name of
// exactly kMaxSetupNameLength characters still passes; an empty one fails, so callers that use the
// empty name for the previous setup must test for it first.
bool IsAcceptableSetupName(const Str255& name) {
  if (name.empty() || name.size() > size_t(kMaxSetupNameLength)) return false;
  // The name becomes a file name as it stands: no path, no hidden or special file.
  if (name.front() == '.') return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The stamp has to come first: ReadSetupStream checks it before it lets the setup read anything.
void WriteSetupStream(CStream_AC& stream, const TAnalysisSetup& setup) {
  WriteVersionStamp(stream, kCurrentStreamVersion, kOldestSetupReader);
  setup.WriteTo(stream);
}

void ReadSetupStream(CStream_AC& stream, TAnalysisSetup& setup) {
  // Reading starts at the stamp wherever the caller left the stream.
  stream.SetPosition(0);
  ReadFileVersionStamp(stream, kOldestSetupReader, kCurrentStreamVersion);
  setup.ReadFrom(stream);
}

void ShowAnalysisServerMessage(int16_t item) {
  ParamText(GetIndString(kAnalysisServerMessages, item));
  Alert(kMessageAlert);
}

// ---- Construction --------------------------------------------------------------------------------

TAnalysisServer::TAnalysisServer() : TBehavior(kAnalysisServerID) {
  TView* made = DoCreateViews(kAnalysisMonitorView, nullptr, nullptr);
  fMonitorWindow = dynamic_cast<TAnalysisMonitorView*>(made);
  // A view of another class is owned by nobody yet, so it is deleted before the throw; deleting
  // null does nothing.
  if (fMonitorWindow == nullptr) {
    delete made;
    RequireThrow();
  }
  // The globals are set only once the monitor exists, so a constructor that throws above leaves no
  // pointer to a dead server behind.
  gAnalysisServer = this;
  SetAnalysisPanelServices(this);
  SetRecalculator(this);
  BuildSetupsMenu();
}

TAnalysisServer::~TAnalysisServer() {
  // Each global is cleared only while it still points here, so a server that has since taken over
  // stays installed.
  if (GetAnalysisPanelServices() == this) SetAnalysisPanelServices(nullptr);
  if (GetRecalculator() == this) SetRecalculator(nullptr);
  if (gAnalysisServer == this) gAnalysisServer = nullptr;
  delete fMonitorWindow;
  fMonitorWindow = nullptr;
}

// ---- Menu commands -------------------------------------------------------------------------------

bool TAnalysisServer::DoMenuCommand(CommandNumber command) {
  switch (command) {
    case cShowAnalysisMonitor:
      // Hides the monitor only when it is shown and in front. A monitor that is hidden or behind
      // another window is brought forward instead, which matches the two command texts chosen in
      // SetMonitorCommandText.
      if (TDispatcher* dispatcher = TDispatcher::Get();
          dispatcher != nullptr && dispatcher->GetFrontWindow() == fMonitorWindow && IsMonitorShown())
        HideMonitor();
      else
        ShowMonitor(true);
      return true;
    case cNewAnalysis: NewAnalysis(); return true;
    case cManageSetups: ManageSetups(); return true;
    case cOpenPreviousSetup: OpenSetup(Str255()); return true;
    default: break;
  }
  int16_t menu = 0;
  int16_t item = 0;
  // Saved setups have no command constants of their own: the command number is split into menu and
  // item, and only items from 15 on name a setup.
  if (IsMenuItemCommand(command, menu, item) && menu == kAnalysisMenuID && item > kLastFixedAnalysisItem) {
    TMenu* analysisMenu = AnalysisMenu();
    // The item is checked against the menu as it is now, since the setup items come and go.
    if (analysisMenu != nullptr && item <= analysisMenu->CountItems()) {
      OpenSetup(analysisMenu->GetItem(item).text);
      return true;
    }
  }
  return TBehavior::DoMenuCommand(command);
}

void TAnalysisServer::EnableMenuCommands() {
  TBehavior::EnableMenuCommands();
  Enable(cShowAnalysisMonitor, fMonitorWindow != nullptr);
  SetMonitorCommandText();
  Enable(cNewAnalysis, true);
  bool previous = false;
  // A folder that cannot be examined leaves the command disabled; the error must not stop the rest
  // of the menu from being set up.
  try {
    previous = gDataFolderRegistry != nullptr && gDataFolderRegistry->FileExists(kPreviousSetupFolder, kPreviousSetupName);
  } catch (const CException_AC&) {
  }
  Enable(cOpenPreviousSetup, previous);
  EnableSavedSetups();
}

void TAnalysisServer::EnableSavedSetups() {
  TMenu* menu = AnalysisMenu();
  // With only the 14 fixed items there is nothing to manage, so the manage command is not enabled
  // either.
  if (menu == nullptr || menu->CountItems() <= kLastFixedAnalysisItem) return;
  Enable(cManageSetups, true);
  // With 20 items in the menu, items 15 to 20 are enabled; with 40, items 15 to 31.
  const int16_t last = std::min<int16_t>(menu->CountItems(), kLastEnabledSetupItem);
  for (int16_t item = kLastFixedAnalysisItem + 1; item <= last; ++item) menu->EnableItem(item, true);
}

// ---- The monitor ---------------------------------------------------------------------------------

bool TAnalysisServer::IsMonitorShown() const { return fMonitorWindow != nullptr && fMonitorWindow->IsShown(); }

void TAnalysisServer::SetMonitorCommandText() {
  TDispatcher* dispatcher = TDispatcher::Get();
  const bool inFront = dispatcher != nullptr && fMonitorWindow != nullptr && IsMonitorShown() &&
                       dispatcher->GetFrontWindow() == fMonitorWindow;
  const std::string text = GetIndString(kMonitorCommandTexts, inFront ? 1 : 2);
  if (!text.empty()) SetMenuCommandText(cShowAnalysisMonitor, text);
}

// Works from any state: the window is opened if needed, then shown, and selected only on request,
// so the monitor can appear without taking the front.
void TAnalysisServer::ShowMonitor(bool bringToFront) {
  if (fMonitorWindow == nullptr) return;
  if (!fMonitorWindow->IsOpen()) fMonitorWindow->Open();
  if (!IsMonitorShown()) fMonitorWindow->Show(true, true);
  if (bringToFront) fMonitorWindow->Select();
  MarkMenusNeedSetup();
}

void TAnalysisServer::HideMonitor() {
  if (fMonitorWindow != nullptr) fMonitorWindow->Close();
  MarkMenusNeedSetup();
}

// ---- Making and running setups -------------------------------------------------------------------

bool TAnalysisServer::SetUpAnalysis(std::unique_ptr<TAnalysis> analysis) {
  Require(analysis != nullptr);
  // Fetched before the analysis is moved into the setup. An analysis without parameters gets kind
  // 0 and ordinary output.
  TAnalysisArgs* args = analysis->GetArgs();
  TAnalysisSetup setup(args != nullptr ? args->GetSequenceKind() : 0, args != nullptr && args->ProducesNotebookResults());
  setup.AddAnalysis(std::move(analysis));
  return setup.OpenPanel();
}

bool TAnalysisServer::RunWithOnePanel(TAnalysis& analysis) {
  TAnalysisArgs* args = analysis.GetArgs();
  Require(args != nullptr);
  TOnePanelView* holder = MakeOnePanelDialog(args, kAlignButtonTitle);
  // Takes ownership of the dialog at once, so it is also deleted if RunModal throws.
  std::unique_ptr<TWindow> window(holder->GetWindow());
  const bool confirmed = holder->RunModal();
  // The dialog is gone before the run is queued, so it does not stay on screen while the run is
  // prepared.
  window.reset();
  if (!confirmed) return confirmed;
  try {
    Require(gAnalysisScheduler != nullptr);
    // Queued before it is prepared; if either step throws, Abort is called on the run before the
    // exception goes on.
    gAnalysisScheduler->AddRun(&analysis);
    analysis.PrepareRun();
  } catch (...) {
    // The caller tells of the failure: it knows what the run was to change.
    analysis.Abort();
    throw;
  }
  return confirmed;
}

// A nonzero code from CheckRunnable returns before any setup is made or any setting of the run is
// changed.
int32_t TAnalysisServer::Recalculate(TAnalysis& run) {
  if (const int32_t code = run.CheckRunnable()) return code;
  TAnalysisArgs* args = run.GetArgs();
  TAnalysisSetup setup(args != nullptr ? args->GetSequenceKind() : 0, args != nullptr && args->ProducesNotebookResults());
  // Must precede AddRecalculatedRun, which clones the run and takes over the clone's output
  // settings.
  if (run.GetOutputArgs() != nullptr) run.GetOutputArgs()->SetReplaceMode(true);
  setup.AddRecalculatedRun(run);
  // In replace mode the setup disposes of its old runs, and this run is one of them, so the
  // reference must not be used after this call.
  setup.Run();
  return 0;
}

bool TAnalysisServer::ModifyRun(TAnalysis& run) {
  TAnalysisArgs* args = run.GetArgs();
  TAnalysisSetup setup(args != nullptr ? args->GetSequenceKind() : 0, args != nullptr && args->ProducesNotebookResults());
  setup.AddRecalculatedRun(run);
  // Replace mode needs no setting here: OpenPanel turns it on because AddRecalculatedRun has
  // registered the run.
  return setup.OpenPanel();
}

bool TAnalysisServer::RunAgain(TAnalysis& run, bool withPanel) {
  if (withPanel) return ModifyRun(run);
  return Recalculate(run) == 0;
}

bool TAnalysisServer::NewAnalysis() {
  const int32_t id = ChooseAnalysis(0);
  if (id == 0) return false;
  return SetUpAnalysis(std::make_unique<TAnalysis>(id, nullptr));
}

int32_t TAnalysisServer::ChooseAnalysis(int32_t sequenceKind) {
  std::unique_ptr<TWindow> window = MakeDialog(kAnalysisChooserView);
  auto* chooser = dynamic_cast<TAnalysisChooser*>(window.get());
  if (chooser == nullptr) RequireThrow();
  const int32_t id = chooser->PoseChooser(sequenceKind);
  chooser->Close();
  return id;
}

// ---- The setups menu -----------------------------------------------------------------------------

void TAnalysisServer::RebuildSetupsMenu() { BuildSetupsMenu(); }

// The names are gathered first and the old items removed afterwards. A folder that cannot be
// listed is not an error; the menu then simply keeps its fixed items.
void TAnalysisServer::BuildSetupsMenu() {
  TMenu* menu = AnalysisMenu();
  if (menu == nullptr) return;
  std::vector<Str255> names;
  try {
    TemplateAutoList_AC<TFile> files;
    Registry().ListFiles(kNamedSetupsFolder, 0, files);
    for (ArrayIndex_AC i = 1; i <= files.GetCount(); ++i) names.push_back(files.At(i)->GetName());
  } catch (const CException_AC&) {
    // No setups folder (yet): no saved setups.
  }
  while (menu->CountItems() > kLastFixedAnalysisItem) menu->DeleteItem(menu->CountItems());
  // Every insertion goes right after item 14, so the names are taken backwards: for A, B, C the
  // order of insertion is C, B, A, and the menu reads A, B, C.
  for (auto it = names.rbegin(); it != names.rend(); ++it) menu->InsertItem(kLastFixedAnalysisItem, *it);
  MarkMenusNeedSetup();
}

void TAnalysisServer::InsertSetupItem(const Str255& name) {
  TMenu* menu = AnalysisMenu();
  if (menu == nullptr) return;
  int16_t after = kLastFixedAnalysisItem;
  // Finds the last item that sorts before the name. With Alpha at 15 and Delta at 16, Beta goes in
  // after 15 and becomes item 16. The scan does not stop at the first larger item, because a
  // duplicate may follow: the menu is built in listing order, which need not be text order.
  for (int16_t item = kLastFixedAnalysisItem + 1; item <= menu->CountItems(); ++item) {
    const int order = CompareText(menu->GetItem(item).text, name);
    if (order == 0) return;
    if (order < 0) after = item;
  }
  menu->InsertItem(after, name);
  MarkMenusNeedSetup();
}

// ---- Setup files ---------------------------------------------------------------------------------

std::string TAnalysisServer::SetupFileName(const Str255& name, OSType& folder) {
  folder = name.empty() ? kPreviousSetupFolder : kNamedSetupsFolder;
  return MacRomanToUTF8(name.empty() ? Str255(kPreviousSetupName) : name);
}

void TAnalysisServer::SaveSetup(const Str255& name, TAnalysisSetup& setup) {
  if (!name.empty()) {
    if (!IsAcceptableSetupName(name))
      ThrowCException(bdNamErr, (int32_t(kAnalysisServerMessages) << 16) | kBadSetupNameMessage);
    // Set before the stream is written, so the file carries the name it is stored under.
    setup.SetName(name);
  }
  OSType folder = 0;
  const std::string fileName = SetupFileName(name, folder);
  const fs::path path = Registry().LocateFolderPath(folder) / fileName;
  std::error_code ec;
  // Has to be asked before the write, after which the file exists in any case. The link itself is
  // examined, not its target, so a dangling link counts as existing. The previous setup never gets
  // a menu item.
  const bool isNew = !name.empty() && !fs::exists(fs::symlink_status(path, ec));
  // The whole setup is serialized in memory first; if that fails, the file on disk has not been
  // touched.
  CMemoryStream_AC bytes;
  WriteSetupStream(bytes, setup);
  // Written beside and renamed into place: the file never holds a mix of old and new bytes.
  WriteFileSafely(path, bytes.Bytes().data(), bytes.Bytes().size(), kSetupFileType, kApplicationSignature);
  if (isNew) InsertSetupItem(name);
}

void TAnalysisServer::OpenSetup(const Str255& name) {
  if (!name.empty() && !IsAcceptableSetupName(name))
    ThrowCException(bdNamErr, (int32_t(kAnalysisServerMessages) << 16) | kBadSetupNameMessage);
  OSType folder = 0;
  const std::string fileName = SetupFileName(name, folder);
  TFile file(kSetupFileType, kApplicationSignature);
  FailOSErr(file.SpecifyPath(Registry().LocateFolderPath(folder) / fileName));
  file.SetPermissions(fsRdPerm);
  FailOSErr(file.OpenFile());
  int64_t length = 0;
  FailOSErr(file.GetDataLength(length));
  // A setup file is small; one that is not is not a setup.
  if (length < 0 || length > kLargestSetupFile) ThrowCException(badFileFormat);
  // Sized only after the length passed the range check above.
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  int64_t count = length;
  // ReadData reports the bytes it really read through count, which is compared with the length
  // next; an empty file skips the read and fails later, at the version stamp.
  if (count > 0) FailOSErr(file.ReadData(bytes.data(), count));
  if (count != length) ThrowCException(eofErr);
  FailOSErr(file.CloseFile());
  TAnalysisSetup setup;
  CMemoryStream_AC stream(std::move(bytes));
  ReadSetupStream(stream, setup);
  setup.OpenPanel();
}

void TAnalysisServer::ManageSetups() {
  TMenu* menu = AnalysisMenu();
  if (menu == nullptr) return;
  std::unique_ptr<TWindow> window = MakeDialog(kManageSetupsView);
  // The list dialog is shared with the style sheets: it is worded for the setups here.
  window->SetTitle(GetIndString(kManageSetupsTexts, 1));
  if (auto* prompt = dynamic_cast<TStaticText*>(window->FindSubView(kManagePrompt)))
    prompt->SetText(GetIndString(kManageSetupsTexts, 2), false);
  if (auto* button = dynamic_cast<TControl*>(window->FindSubView(kDeleteSetupsButton)))
    button->SetTitle(GetIndString(kManageSetupsTexts, 3), false);
  auto* list = RequireCast<TMenuListView>(window->FindSubView(kSetupList));
  FailNIL(list);
  // The list leaves out the fixed items, so row 1 stands for menu item 15.
  list->SetMenu(kAnalysisMenuID, kLastFixedAnalysisItem);
  const IDType dismisser = PoseModally(window.get());
  // Copied out now, because the list goes away with the window below.
  const std::vector<int32_t> rows = list->GetSelectedItems();
  window->Show(false, false);
  window.reset();
  // A dismissal by the list itself counts like the delete button; anything else leaves the setups
  // alone.
  if (dismisser != kDeleteSetupsButton && dismisser != kSetupList) return;
  // From the last row up, so that the item numbers of the rows still to go stay right.
  std::exception_ptr failure;
  // For rows 1 and 3, item 17 goes first and then item 15; the other way round, the second
  // deletion would hit the wrong item.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const int16_t item = int16_t(kLastFixedAnalysisItem + *it);
    if (item > menu->CountItems()) continue;
    // Copied before the item is deleted, since the file is found by this text.
    const Str255 name = menu->GetItem(item).text;
    menu->DeleteItem(item);
    try {
      Registry().DeleteFile(kNamedSetupsFolder, name);
    } catch (const CException_AC& e) {
      // A file that is already gone is what was wanted. For other errors the first is kept and the
      // remaining rows are still processed.
      if (e.GetError() != fnfErr && !failure) failure = std::current_exception();
    }
  }
  MarkMenusNeedSetup();
  // Thrown only now, so that one stubborn file neither stops the other deletions nor skips the
  // menu update.
  if (failure) std::rethrow_exception(failure);
}

// The caller's name is changed only when an acceptable one is confirmed; after a cancel it is as
// it was.
bool TAnalysisServer::AskSetupName(Str255& name) {
  std::unique_ptr<TWindow> window = MakeDialog(kSetupNameView);
  ScopeGuard close([&] {
    window->Close();
    window.release();
  });
  auto* field = RequireCast<TEditText>(window->FindSubView(kSetupNameField));
  FailNIL(field);
  field->SetText(name, false);
  for (;;) {
    // Repeated on every round, so that after a refusal the rejected text is selected and typing
    // replaces it.
    field->BecomeTarget();
    field->SelectAll(false);
    if (PoseModally(window.get()) != kSetupNameOK) return false;
    const Str255 typed = field->GetText();
    if (IsAcceptableSetupName(typed)) {
      name = typed;
      return true;
    }
    ShowAnalysisServerMessage(kBadSetupNameMessage);
  }
}

// ---- The panel's services ------------------------------------------------------------------------

void TAnalysisServer::SetUpLocationMenu(TControlPanelItem& outputSettings, bool flag) {
  (void)flag;
  // Settings of another class, or without a view on screen, have nothing to refresh and are passed
  // over; PrepareOutputLocation, in contrast, insists on the right class.
  if (auto* output = dynamic_cast<TOutputArgs*>(&outputSettings); output != nullptr && output->GetView() != nullptr)
    output->UpdateView();
}

void TAnalysisServer::PrepareOutputLocation(TControlPanelItem& outputSettings) {
  auto* output = RequireCast<TOutputArgs>(&outputSettings);
  FailNIL(output);
  output->ReadLocationFromPanel();
}

// ---- The busy dialog -----------------------------------------------------------------------------

TWindow* ShowBusyDialog() {
  // Later calls reuse the dialog and only bring it forward. Null is returned when it cannot be
  // made, so callers must allow for that.
  if (gBusyDialog == nullptr) {
    gBusyDialog = NewTemplateWindow(kBusyDialogView, nullptr);
    if (gBusyDialog == nullptr) return nullptr;
    gBusyDialog->Open();
  }
  gBusyDialog->Select();
  // Drawn at once, because the long work that follows may keep the event loop from drawing it.
  gBusyDialog->ForceRedraw();
  return gBusyDialog;
}

void HideBusyDialog() {
  if (gBusyDialog == nullptr) return;
  TWindow* dialog = gBusyDialog;
  // Cleared before Close, so that code reached while closing finds no dialog instead of one on its
  // way out.
  gBusyDialog = nullptr;
  dialog->Close();
}

void RegisterAnalysisServerClasses() {
  RegisterAnalysisSetupClasses();
  RegisterAnalysisChooserClasses();
  RegisterAnalysisMonitorClasses();
}
