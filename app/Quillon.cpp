/*
 * Ties the framework's application object to the program: it overrides the framework's hooks for
 * start-up, menus, documents, clipboard and shutdown, and runs a few settings dialogs itself. Work
 * that belongs to other modules goes through one services object, reached by GetQuillonServices,
 * or through free functions of the document kinds. Menu commands enter at DoMenuCommand, which
 * tries the Windows menu, then its own cases, then the services, then the framework. New documents
 * with a title take a longer way: NewDocument posts a command, and its Perform calls back into
 * NewDocumentWithTitle.
 */
#include "app/Quillon.h"

#include <algorithm>
#include <memory>

#include "app/BundleInfo.h"
#include "app/AliasResolution.h"
#include "app/ClippingStream.h"
#include "app/DataFolderRegistry.h"
#include "app/DialogSession.h"
#include "app/DocumentKinds.h"
#include "app/EditingPreferences.h"
#include "app/NetworkSettings.h"
#include "app/Preferences.h"
#include "app/QuillonServices.h"
#include "app/UpdateCheck.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "app/WebLinks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/TextUtils.h"
#include "platform/core/Ticks.h"
#include "platform/files/File.h"
#include "platform/files/FileTypes.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Document.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

// The one global copy of the editing switches. DoDragAndDropSettings reads and writes its three
// drag-and-drop fields as 0 or 1.
CEditingPreferences EditingPreferences;

// ---- The services of the modules above ----

MQuillonServices::~MQuillonServices() = default;

namespace {
// Borrowed, not owned: nothing here deletes it. The object set must outlive the application
// object, whose destructor still calls DeleteServices through it.
MQuillonServices* gServices = nullptr;
}  // namespace

void SetQuillonServices(MQuillonServices* services) { gServices = services; }

// Callers use the result without a null check, because a plain MQuillonServices stands in until
// one is set or after null is set. This needs the base class to stay instantiable, so a new
// service has to come with a default body there and not as a pure virtual.
MQuillonServices& GetQuillonServices() {
  static MQuillonServices none;
  return gServices != nullptr ? *gServices : none;
}

namespace {

// The front non-floating window when it is a modal dialog (the dialog behaviour, modal).
TWindow* FrontModalDialog(const TDispatcher& dispatcher) {
  // Only the frontmost non-floating window is looked at; a modal dialog further back is not found.
  // The answer is null when there is no such window, when it has no dialog behaviour, or when its
  // dialog is not modal.
  TWindow* front = dispatcher.GetFrontWindow();
  if (front == nullptr) return nullptr;
  TDialogBehavior* dialog = GetDialogBehavior(front);
  return dialog != nullptr && dialog->IsModal() ? front : nullptr;
}

}  // namespace

TQuillon::TQuillon() : TApplication(kDNAFileType, kApplicationSignature) {
  SetAlwaysRecomputeCursor(true);
  // Command (key code 55), Shift (56) and Option (58).
  fKeyMask[6] = 0x80;
  // The key map holds one bit per key code, at byte code / 8 and bit code % 8. Code 55 gives byte
  // 6, bit 7 (0x80); 56 and 58 give byte 7, bits 0 and 2 (0x01 + 0x04 = 0x05). The other mask
  // bytes stay 0, so ordinary typing does not count as a change in CursorNeedsUpdate.
  fKeyMask[7] = 0x05;
}

// The services go first, while the application object and its clipboard document still exist. The
// clipboard view is cleared only if it belongs to that document; a view from another source is
// left to the framework.
TQuillon::~TQuillon() {
  GetQuillonServices().DeleteServices(*this);
  // The clipboard view made from the scrap belongs to the clipboard document: it goes first.
  if (fClipboardDocument) {
    if (TView* view = GetClipboardView(); view != nullptr && view->GetDocument() == fClipboardDocument.get())
      ClearClipboardView();
    fClipboardDocument.reset();
  }
}

// The cast also yields null when no application exists, so callers such as
// TNewDocWithTitleCommand::Perform test the result.
TQuillon* GetQuillon() { return dynamic_cast<TQuillon*>(GetApplication()); }

// ---- Running ----

void TQuillon::InitializeServices() {
  // The framework's own services come up first; MakeServices runs last, when the name
  // substitution, the context menu and the idle interval are already in place.
  TApplication::InitializeServices();
  // The program's name with the registered sign; the framework's fallback when it has none.
  std::string name = GetBundleName();
  if (name.empty()) name = GetProcessName();
  // 0xA8 is the registered sign in Mac Roman, a single byte appended to the name. With neither a
  // bundle name nor a process name, "^appName" is not set here at all.
  if (!name.empty()) SetTextSubstitution("^appName", name + '\xA8');
  AddBehavior(new TContextMenuBehavior(0x20202020));
  // Half the caret time lets idle passes keep up with the blinking: a caret time of 32 gives 16.
  // The lower bound matters for 0 or 1, which would halve to an interval of 0.
  SetIdleFreq(std::max<int32_t>(1, int32_t(GetCaretTime() / 2)));
  GetQuillonServices().MakeServices(*this);
}

void TQuillon::SetUpMenuBar() {
  TApplication::SetUpMenuBar();
  // Redo's key equivalent takes Shift: Shift-Ctrl-Z.
  int16_t menuID = 0, item = 0;
  // The item is looked up by command and not by a fixed position, so moving Redo within the menus
  // needs no change here. If no menu carries it, the step is skipped.
  if (FindMenuCommand(cRedo, menuID, item))
    if (TMenu* menu = GetMenuById(menuID)) menu->SetItemModifiers(item, kMenuShiftModifier);
  MenuBarChanged();
  // The panel exists only where a menu bar host does. Its buttons carry command numbers, so a
  // press can take the same road as the menu items New and Open.
  if (MMenuBarHost* host = GetMenuBarHost()) {
    CMainWindowContent content;
    content.heading = GetBundleName();
    content.text = GetIndString(kMainWindowStrings, 1);
    content.buttons = {{GetIndString(kMainWindowStrings, 2), kNewCommand}, {GetIndString(kMainWindowStrings, 3), kOpenCommand}};
    host->SetMainWindowContent(content);
  }
}

void TQuillon::AddHelpMenuItems() {
  // The flag is set before the items are added and is not reset here, so a second call cannot put
  // duplicates into the Help menu.
  if (fHelpItemsAdded) return;
  fHelpItemsAdded = true;
  AddHelpMenuItem(kUserGuideHelpItem, kOpenUserGuideCommand);
  AddHelpMenuItem(kWebsiteHelpItem, kMakerWebPageCommand);
  AddHelpMenuItem(kSupportHelpItem, kOnlineSupportCommand);
}

void TQuillon::Resume() {
  TApplication::Resume();
  GetQuillonServices().Resume();
  MarkMenusNeedSetup();
}

void TQuillon::Terminate() {
  TApplication::Terminate();
  GetQuillonServices().Terminate();
}

void TQuillon::FreeResources() {
  // The order is deliberate to keep: drawing tools are torn down first, alias settings are saved
  // before the preferences and data folders are freed, and the framework's resources go last,
  // after the program's parts that may rest on them.
  GetQuillonServices().TearDownDrawingTools();
  SaveAndFreeAliasResolutionSettings();
  FreePreferencesAndDataFolders();
  GetQuillonServices().FreeDrawingPrototypes();
  TApplication::FreeResources();
}

bool TQuillon::CursorNeedsUpdate() const {
  // A const query with a side effect: each call stores the masked keys in the mutable fLastKeys,
  // so one key change is reported by one call only. Pressing Shift turns byte 7 from 0x00 to 0x01
  // and reports a change; the next call sees 0x01 again and does not.
  uint8_t keys[16];
  GetKeys(keys);
  bool changed = false;
  // The loop runs to the end even after a difference is found. Stopping early would leave later
  // bytes stale and report the same change again at the next call.
  for (size_t i = 0; i < fLastKeys.size(); ++i) {
    const uint8_t masked = uint8_t(keys[i] & fKeyMask[i]);
    if (masked != fLastKeys[i]) changed = true;
    fLastKeys[i] = masked;
  }
  return changed || TApplication::CursorNeedsUpdate();
}

void TQuillon::DispatchMouseDown(TToolboxEvent& event) {
  TWindow* front = GetFrontWindow();
  TWindow* clicked = event.fWindow;
  // A click with no window, such as one outside any window of the program, is passed on, as are
  // clicks in the modal window itself and in floating windows.
  if (front != nullptr && front->IsModal() && clicked != nullptr && clicked != front && !clicked->IsFloating()) {
    SysBeep(1);
    return;
  }
  TApplication::DispatchMouseDown(event);
}

TView* TQuillon::MakeViewForClipboard() {
  int64_t size = 0;
  // An empty flavour counts as an absent one. Both fall back first to a view the services make
  // from the rest of the scrap, then to the framework's own clipboard view.
  if (GetScrapFlavorSize(kPrivateClipboardFlavor, size) != noErr || size < 1) {
    if (TView* view = GetQuillonServices().MakeClipboardViewFromScrap()) return view;
    return TApplication::MakeViewForClipboard();
  }
  std::string bytes;
  FailOSErr(GetScrapFlavorData(kPrivateClipboardFlavor, bytes));
  CHandleOwner handle(StringToHandle(bytes));
  // The document is held locally until a view has been made. If reading throws or the kind has no
  // view, it is freed here and fClipboardDocument keeps what it had.
  auto document = std::make_unique<TViewDocument>(nullptr, kUnknownType);
  TView* view = nullptr;
  {
    TClippingStream stream(handle.Get(), document.get());
    // The reads must follow the order in which the data was written: version stamp, 16-bit view
    // kind, then the view itself. The inner block ends the stream before the handle and the
    // document it refers to can go away.
    ReadCurrentVersionStamp(stream);
    const int16_t kind = stream.ReadShort();
    view = GetQuillonServices().MakeClipboardView(*document, kind, stream);
  }
  if (view == nullptr) return nullptr;
  // The view made before this one is gone (the clipboard dropped it): its document goes too.
  fClipboardDocument = std::move(document);
  return view;
}

// ---- Making and opening documents ----

TDocument* TQuillon::MakeDocument(CommandNumber command, TFile* file) { return ::MakeDocument(command, file); }

// The global scope mark is essential in these forwarding methods: without it the name would find
// the member itself and recurse without end. The release hands ownership of the file object to the
// caller as a raw pointer.
TFile* TQuillon::MakeFile(CommandNumber command) { return ::MakeFile(command).release(); }

bool TQuillon::CanOpenFile(CommandNumber command, TFile& file) { return ::CanOpenFile(command, file); }

CommandNumber TQuillon::RefineCommandForFile(CommandNumber command, TFile* file) {
  return ::RefineCommandForFile(command, file);
}

std::vector<OSType> TQuillon::GetOpenFileTypes(CommandNumber command) { return ::GetOpenFileTypes(command); }

CFileDialogOptions TQuillon::GetOpenDialogOptions(CommandNumber command) {
  CFileDialogOptions options = TApplication::GetOpenDialogOptions(command);
  // The flags of the document kinds are added to the framework's by OR, so none of the framework's
  // choices is lost; the save options work the same way.
  options.flags |= GetDialogOptionFlags(command);
  return options;
}

CFileDialogOptions TQuillon::GetSaveDialogOptions(CommandNumber command) {
  CFileDialogOptions options = TApplication::GetSaveDialogOptions(command);
  options.flags |= GetDialogOptionFlags(command);
  return options;
}

TDocument* TQuillon::OpenOld(CommandNumber command, TFile* file) {
  // Takes ownership at once, so the file object is freed if a check below throws. It is released
  // only in the call that hands it to the framework.
  std::unique_ptr<TFile> owner(file);
  Require(file != nullptr && file->HasLocation());
  // A file no document of the program can be made from is refused with what it is.
  if (FindDocumentForFile(file->GetPath()) == nullptr) CommandForOpeningFile(command, *file);
  // Copied before the file is handed over, since the handler below needs the name when the file
  // object may already be gone. The handler compares it in UTF-8, the encoding it expects of the
  // exception's detail, and passes the exception on unchanged if it is silent or already names the
  // file.
  const std::string name = file->GetName();
  try {
    return TApplication::OpenOld(command, owner.release());
  } catch (const CException_AC& e) {
    // A file that cannot be read is named: the reader's words ("the blocks tree lies outside the
    // file") did not say which of several files opened at once was damaged.
    if (e.IsSilent() || e.GetDetail().find(MacRomanToUTF8(name)) != std::string::npos) throw;
    ShowRefusal(DescribeFailedFile(name, e.GetError(), e.GetMessage(), e.GetDetail()));
  }
}

TDocument* TQuillon::OpenNewDocument(CommandNumber command) {
  // The command is refined first, because the kind depends on the refined command. A command of no
  // document kind is not refused but left to the framework.
  const DocumentKind kind = KindOfCommand(RefineCommandForFile(command, nullptr));
  if (kind != DocumentKind::kNone && !HasDocumentMaker(kind)) RefuseNewDocument(command);
  return TApplication::OpenNewDocument(command);
}

void TQuillon::NewDocument(CommandNumber command) {
  if (command != cNew) {
    TApplication::NewDocument(command);
    return;
  }
  CommandNumber kind = 0;
  std::string title;
  // Nothing is made here: the posted command creates the document when it is performed. Cancelling
  // the dialog posts nothing.
  if (RunNewDocumentDialog(kind, title)) PostCommand(new TNewDocWithTitleCommand(kind, title));
}

TDocument* TQuillon::NewDocumentWithTitle(CommandNumber command, const std::string& title) {
  TDocument* document = MakeDocument(RefineCommandForFile(command, nullptr), nullptr);
  // The pointer is used unchecked from here on, so RefuseNewDocument has to leave by an exception.
  if (document == nullptr) RefuseNewDocument(command);
  AddDocument(document);
  // The document is already registered with the application, so a failure in any later step must
  // close its windows and take it off the list again before the exception goes on. Both handlers
  // do this; the first also supplies a message when the exception's own is 0, while other
  // exception types pass unchanged.
  try {
    document->SetTitle(title.empty() ? document->GetDefaultTitle() : title);
    document->DoInitialState();
    document->MakeViews(false);
    document->ShowWindows();
  } catch (const CException_AC& e) {
    document->CloseWindows();
    DocumentClosed(document);
    ThrowCException(e.GetError(), e.GetMessage() != 0 ? e.GetMessage() : kNewDocumentFailedMessage, e.GetDetail());
  } catch (...) {
    document->CloseWindows();
    DocumentClosed(document);
    throw;
  }
  return document;
}

TDocument* TQuillon::NewDocumentBehindFront(CommandNumber command) {
  TDocument* document = MakeDocument(RefineCommandForFile(command, nullptr), nullptr);
  if (document == nullptr) RefuseNewDocument(command);
  AddDocument(document);
  try {
    document->SetTitle(document->GetDefaultTitle());
    document->DoInitialState();
    document->MakeViews(false);
    // A modal dialog in front stays in front: the new windows open behind it.
    TWindow* dialog = FrontModalDialog(*this);
    // The modal dialog has to be looked up before this call, because afterwards the front window
    // may be one of the new ones. It is selected again only if it is still open.
    document->ShowWindows();
    if (dialog != nullptr && dialog->IsOpen()) dialog->Select();
  } catch (...) {
    document->CloseWindows();
    DocumentClosed(document);
    throw;
  }
  return document;
}

// ---- Windows ----

void TQuillon::BuildWindowsMenu() {
  TMenu* menu = GetMenuById(kWindowsMenuID);
  // Items are removed from the end down to the two fixed ones, so no index shifts during the loop:
  // with 5 items, numbers 5, 4 and 3 go in that order.
  Require(menu != nullptr);
  while (menu->CountItems() > 2) menu->DeleteItem(menu->CountItems());
  const std::vector<WindowsMenuItem> items = BuildWindowsMenuItems();
  for (const WindowsMenuItem& item : items) {
    // The title is set after the item is made, so that nothing in it is read as menu syntax.
    const int16_t index = menu->AppendItem(" ");
    menu->SetItemText(index, item.title);
    menu->SetItemIcon(index, item.icon);
    menu->EnableItem(index, true);
    menu->CheckItem(index, item.checked);
  }
  if (items.empty()) {
    // Inserting after item 2 makes the placeholder item 3, which is why 3 is the item disabled
    // next. EnableMenuCommands relies on the same position.
    menu->InsertItem(2, GetIndString(kWindowsMenuStrings, 1));
    menu->EnableItem(3, false);
  }
  MenuBarChanged();
}

void TQuillon::StackWindows() { ::StackWindows(); }

bool TQuillon::DoMenuCommand(CommandNumber command) {
  int16_t menuID = 0, item = 0;
  // Window entries are recognised by their place in the menu and handled before the switch. Items
  // of that menu that come with a command of their own, such as Stack Windows, can reach their
  // case below.
  if (IsMenuItemCommand(command, menuID, item) && menuID == kWindowsMenuID) {
    SelectWindowsMenuItem(item);
    return true;
  }
  switch (command) {
    case kCheckForUpdatesCommand:
      CheckForUpdates();
      return true;
    case kImportNotebookCommand:
    case kImportDNACommand:
    case kImportPeptideCommand:
      GetQuillonServices().ImportFiles(command);
      return true;
    case kStackWindowsCommand:
      StackWindows();
      return true;
    case cAboutApp:
      ShowAboutWindow();
      return true;
    case kOpenUserGuideCommand:
      OpenUserGuide();
      return true;
    case kMakerWebPageCommand:
      OpenNetworkAddress(NetworkSetting::kWebPage);
      return true;
    case kOnlineSupportCommand:
      OpenNetworkAddress(NetworkSetting::kSupportPage);
      return true;
    case kDataFolderLocationCommand:
      ChangeDataFolderLocation();
      return true;
    case kAliasResolutionRulesCommand:
      GetQuillonServices().ShowAliasResolutionRulesDialog();
      return true;
    case kDragAndDropSettingsCommand:
      DoDragAndDropSettings();
      return true;
    case kNetworkSettingsCommand:
      DoNetworkSettings();
      return true;
    default:
      break;
  }
  // The services are asked before the framework; a command they answer with true goes no further.
  if (GetQuillonServices().DoApplicationCommand(command)) return true;
  return TApplication::DoMenuCommand(command);
}

void TQuillon::EnableMenuCommands() {
  TApplication::EnableMenuCommands();  // the Windows menu is rebuilt there
  const int32_t documents = CountDocuments();
  // Stacking needs at least two documents.
  Enable(kStackWindowsCommand, documents > 1);
  if (TMenu* windows = GetMenuById(kWindowsMenuID); windows != nullptr && windows->CountItems() >= 3)
    windows->EnableItem(3, documents >= 1);
  // These commands do not depend on an open document, so they are switched on at each pass. A new
  // command of that sort needs an entry here as well as a case in DoMenuCommand.
  static const CommandNumber kAlwaysEnabled[] = {
      kCheckForUpdatesCommand,    kImportItemCommand,         kImportNotebookCommand,     kImportPeptideCommand,
      kImportDNACommand,          kDragAndDropSettingsCommand, kDataFolderLocationCommand, kNetworkSettingsCommand,
      kAliasResolutionRulesCommand, kOpenUserGuideCommand,    kMakerWebPageCommand,
      kOnlineSupportCommand};
  for (CommandNumber command : kAlwaysEnabled)
    Enable(command, true);
  GetQuillonServices().EnableApplicationCommands();
}

// ---- The application's dialogs ----

void TQuillon::ChangeDataFolderLocation() {
  Require(gDataFolderRegistry != nullptr);
  // Where the data folders are in this run, and where they go at the next start when another
  // place has been chosen.
  const std::filesystem::path inUse = gDataFolderRegistry->GetDataLocation();
  FSSpec chosenSpec;
  gDataFolderRegistry->ReadLocationAlias(chosenSpec);
  std::filesystem::path pending;
  FailOSErr(PathFromSpec(chosenSpec, pending));
  std::error_code ec;
  // The non-throwing form answers false on an error, for instance when a folder is missing, so
  // such a pending place is still shown. When both paths name the same folder, no move is pending
  // and the text stays empty.
  if (std::filesystem::equivalent(pending, inUse, ec)) pending.clear();
  {
    std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kDataFolderLocationView);
    if (dialog == nullptr) return;
    dialog->SetText('path', UTF8ToMacRoman(inUse.string()));
    const std::string next[4] = {UTF8ToMacRoman(pending.string()), {}, {}, {}};
    dialog->SetText('next', pending.empty() ? Str255()
                                            : SubstituteParams(GetIndString(kDataFolderLocationTexts, kPendingLocationItem), next));
    // The block ends here so that this dialog is gone before the folder chooser opens. Any answer
    // but OK leaves the stored location untouched.
    if (dialog->Pose() != kOKItem) return;
  }
  CFileDialogOptions options = GetOpenDialogOptions(kDataFolderLocationCommand);
  options.fileTypes.clear();
  // The chooser starts one level up, so the folder in use appears as an item in it: for /a/Data it
  // opens /a.
  options.folder = inUse.parent_path();
  std::filesystem::path chosen;
  if (!ChooseFolder(options, chosen)) return;
  MQuillonServices& services = GetQuillonServices();
  // These two calls bracket the change of the stored location: the services are told before it is
  // written and again after it. Neither is reached when the chooser is cancelled.
  services.DataFolderWillMove();
  gDataFolderRegistry->WriteLocationAlias(SpecFromPath(chosen));
  services.DataFolderMoved();
  // The folders move at the next start: the user is told where, and what happens to them.
  if (!std::filesystem::equivalent(chosen, inUse, ec)) {
    const std::string params[4] = {UTF8ToMacRoman(chosen.string()), UTF8ToMacRoman(inUse.string()), {}, {}};
    ParamText(SubstituteParams(GetIndString(kDataFolderLocationTexts, kLocationChosenItem), params));
    NoteAlert(kDataFolderMovesAlert);
  }
}

void TQuillon::DoDragAndDropSettings() {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kDragAndDropSettingsView);
  if (dialog == nullptr) return;
  dialog->SetOn('txdd', EditingPreferences.textDragAndDrop != 0);
  dialog->SetOn('nbdd', EditingPreferences.notebookDragAndDrop != 0);
  dialog->SetOn('sedd', EditingPreferences.editorDragAndDrop != 0);
  // The switches are written back only after OK, so cancelling keeps the old values.
  if (dialog->Pose() != kOKItem) return;
  EditingPreferences.textDragAndDrop = dialog->IsOn('txdd') ? 1 : 0;
  EditingPreferences.notebookDragAndDrop = dialog->IsOn('nbdd') ? 1 : 0;
  EditingPreferences.editorDragAndDrop = dialog->IsOn('sedd') ? 1 : 0;
}

void TQuillon::DoNetworkSettings() {
  struct Field {
    IDType id;
    NetworkSetting setting;
  };
  // The order matters: entry 0 is checked as a service host and the rest as web addresses. A new
  // address field belongs after the first entry.
  static const Field kFields[] = {{'blst', NetworkSetting::kBlastHost},
                                  {'updt', NetworkSetting::kUpdateInfoAddress},
                                  {'down', NetworkSetting::kDownloadPage},
                                  {'webp', NetworkSetting::kWebPage},
                                  {'supp', NetworkSetting::kSupportPage}};
  std::string values[std::size(kFields)];
  for (size_t i = 0; i < std::size(kFields); ++i) values[i] = GetNetworkSetting(kFields[i].setting);
  // Each round builds a new dialog from values, which holds the user's last entries, so a refused
  // entry can be corrected without typing the others again. Cancelling in any round saves nothing.
  while (true) {
    std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kNetworkSettingsView);
    if (dialog == nullptr) return;
    for (size_t i = 0; i < std::size(kFields); ++i) dialog->SetText(kFields[i].id, values[i]);
    if (dialog->Pose() != kOKItem) return;
    for (size_t i = 0; i < std::size(kFields); ++i) {
      std::string text = dialog->GetText(kFields[i].id);
      const size_t first = text.find_first_not_of(" \t");
      const size_t last = text.find_last_not_of(" \t");
      // Cuts spaces and tabs at both ends and keeps inner ones: for two spaces, "a b" and a tab,
      // first is 2 and last is 4, so 3 characters are taken. A field of blanks only becomes empty.
      values[i] = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
    // The service's host is a host name (and port) only; the others are web addresses or empty.
    int16_t refused = 0;
    // Holds the first refused entry for the message. The number in refused is also the index of
    // the message text, and 0 means that all entries passed.
    std::string value;
    if (!IsValidServiceHost(values[0])) {
      refused = kBadServiceHostItem;
      value = values[0];
    }
    for (size_t i = 1; i < std::size(kFields) && refused == 0; ++i)
      if (!values[i].empty() && !IsWebAddress(values[i])) {
        refused = kBadWebAddressItem;
        value = values[i];
      }
    if (refused == 0) break;
    const std::string params[4] = {value, {}, {}, {}};
    ParamText(SubstituteParams(GetIndString(kWebLinkMessages, refused), params));
    StopAlert(kStopMessageAlert);
  }
  // Reached only through the break, once all five values have passed, so the settings are stored
  // together or not at all.
  for (size_t i = 0; i < std::size(kFields); ++i) SetNetworkSetting(kFields[i].setting, values[i]);
}

void TQuillon::ShowAboutWindow() {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kAboutView);
  if (dialog == nullptr) return;
  std::string name = UTF8ToMacRoman(GetBundleName());
  // Keeps the title and the name line filled when the bundle has no name; a missing version gets
  // its own text further down.
  if (name.empty()) name = "Quillon";
  const std::string version = UTF8ToMacRoman(GetBundleShortVersion());
  const std::string nameParam[4] = {name, {}, {}, {}};
  const std::string versionParam[4] = {version, {}, {}, {}};
  dialog->SetTitle(SubstituteParams(GetIndString(kAboutTexts, kAboutTitleItem), nameParam));
  dialog->SetText('name', name);
  dialog->SetText('vers', version.empty() ? GetIndString(kAboutTexts, kAboutNoVersionItem)
                                          : SubstituteParams(GetIndString(kAboutTexts, kAboutVersionItem), versionParam));
  dialog->Pose();
}

// ---- TNewDocWithTitleCommand ----

TNewDocWithTitleCommand::TNewDocWithTitleCommand(CommandNumber command, const std::string& title)
    : TNewDocumentCommand(command), fTitle(title) {}

void TNewDocWithTitleCommand::Perform() {
  // Without a Quillon application nothing is made and fNewDocument stays null. It also stays null
  // when NewDocumentWithTitle throws, since the assignment is then not reached.
  if (TQuillon* quillon = GetQuillon()) fNewDocument = quillon->NewDocumentWithTitle(GetCommandNumber(), fTitle);
}
