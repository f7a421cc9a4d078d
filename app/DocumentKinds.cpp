#include "app/DocumentKinds.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/QuillonServices.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/FileTypes.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Ports.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

std::map<DocumentKind, DocumentMaker>& Makers() {
  static std::map<DocumentKind, DocumentMaker> makers;
  return makers;
}

std::map<DocumentKind, DocumentRecognizer>& Recognizers() {
  static std::map<DocumentKind, DocumentRecognizer> recognizers;
  return recognizers;
}

OSType FileTypeOfKind(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::kNotebook:
      return kNotebookFileType;
    case DocumentKind::kDNA:
      return kDNAFileType;
    case DocumentKind::kPeptide:
      return kPeptideFileType;
    case DocumentKind::kNone:
      break;
  }
  return 0;
}

DocumentKind KindOfFileType(OSType type) {
  if (type == kNotebookFileType) return DocumentKind::kNotebook;
  if (type == kDNAFileType) return DocumentKind::kDNA;
  if (type == kPeptideFileType) return DocumentKind::kPeptide;
  return DocumentKind::kNone;
}

CommandNumber gLastNewKind = kNewNotebookCommand;
StandardStateProvider gStandardState;

bool ListedWindow(const TWindow* w) {
  return w->IsOpen() && w->IsShown() && !w->IsFloating() && !w->GetTitle().empty();
}

int16_t IconOfWindow(TWindow* window) {
  TDocument* document = window->GetDocument();
  if (document == nullptr || document->GetMainWindow() != window) return 4;
  switch (document->GetDocumentKind()) {
    case kDNADocumentKind:
      return 1;
    case kPeptideDocumentKind:
      return 2;
    case kNotebookDocumentKind:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

DocumentKind KindOfCommand(CommandNumber command) {
  switch (command) {
    case kNewNotebookCommand:
    case kOpenNotebookCommand:
    case kImportNotebookCommand:
    case kNotebookFileCommand:
      return DocumentKind::kNotebook;
    case kNewDNACommand:
    case kOpenDNACommand:
    case kImportDNACommand:
    case kDNAFileCommand:
      return DocumentKind::kDNA;
    case kNewPeptideCommand:
    case kOpenPeptideCommand:
    case kImportPeptideCommand:
    case kPeptideFileCommand:
      return DocumentKind::kPeptide;
    default:
      return DocumentKind::kNone;
  }
}

void RegisterDocumentMaker(DocumentKind kind, DocumentMaker maker) { Makers()[kind] = std::move(maker); }

bool HasDocumentMaker(DocumentKind kind) {
  auto it = Makers().find(kind);
  return it != Makers().end() && it->second;
}

TViewDocument* MakeDocument(CommandNumber command, TFile* file) {
  if (command > kImportPeptideCommand) return nullptr;
  auto it = Makers().find(KindOfCommand(command));
  if (it == Makers().end() || !it->second) return nullptr;
  return it->second(file);
}

std::unique_ptr<TFile> MakeFile(CommandNumber command) {
  const OSType type = FileTypeOfKind(KindOfCommand(command));
  // The import commands read text files: they are no document files.
  if (type == 0 || (command >= kImportNotebookCommand && command <= kImportPeptideCommand))
    return std::make_unique<TFile>('TEXT', 'MSWD', true, false, true);
  return std::make_unique<TFile>(type, kApplicationSignature, true, false, false);
}

std::vector<OSType> GetOpenFileTypes(CommandNumber command) {
  if (command == kImportNotebookCommand || command == kImportPeptideCommand) return {'TEXT'};
  if (command == kImportDNACommand) return {'TEXT', 'WLMc'};
  return {kDNAFileType, kPeptideFileType, kNotebookFileType};
}

uint32_t GetDialogOptionFlags(CommandNumber command) {
  if (command >= kImportNotebookCommand && command <= kImportPeptideCommand) return 0x10;  // all files in popup
  return 0x90;  // and several files at once
}

OSType FileTypeFromName(const std::string& name) {
  if (name.rfind(".nuc") != std::string::npos) return kDNAFileType;
  if (name.rfind(".pep") != std::string::npos) return kPeptideFileType;
  if (name.rfind(".nbk") != std::string::npos) return kNotebookFileType;
  return 0;
}

void RegisterDocumentRecognizer(DocumentKind kind, DocumentRecognizer recognizer) {
  Recognizers()[kind] = std::move(recognizer);
}

DocumentKind DocumentKindOfContent(TFile& file) {
  // Only a file's bytes are looked at: what stands there otherwise is refused for what it is.
  if (!file.HasLocation() || KindOfPlace(file.GetPath()) != PlaceKind::kFile) return DocumentKind::kNone;
  // The readers follow gStreamVersion: what they read here leaves it as it was.
  const int32_t version = gStreamVersion;
  ScopeGuard restore([version] { gStreamVersion = version; });
  std::string data;
  try {
    data = ReadDocumentDataInFile(file.GetSpec());
  } catch (const CException_AC&) {
    return DocumentKind::kNone;
  }
  const int32_t fileVersion = gStreamVersion;
  const DocumentKind named = KindOfFileType(FileTypeFromName(file.GetName()));
  for (DocumentKind kind : {DocumentKind::kNotebook, DocumentKind::kDNA, DocumentKind::kPeptide}) {
    const auto it = Recognizers().find(kind);
    if (it == Recognizers().end() || !it->second) continue;
    gStreamVersion = fileVersion;
    CMemoryStream_AC stream(data);
    try {
      if (it->second(stream, named) && stream.GetPosition() == stream.GetSize()) return kind;
    } catch (const CException_AC&) {
      // Not a document of this kind.
    }
  }
  return DocumentKind::kNone;
}

namespace {
// The type of a file whose codes were read: the one stored with it; without one, the type of the
// kind its content is, else the file system's guess.
OSType StoredOrContentType(TFile& file) {
  if (!HasStoredFileType(file.GetPath()))
    if (const DocumentKind kind = DocumentKindOfContent(file); kind != DocumentKind::kNone) return FileTypeOfKind(kind);
  return file.GetFileType();
}
}  // namespace

OSType StoredOrContentFileType(const FSSpec& spec) {
  const std::filesystem::path path = PathOfSpec(spec);
  if (path.empty()) return 0;
  if (HasStoredFileType(path)) return ReadFinderInfo(path).fdType;
  TFile file;
  if (file.Specify(spec) != noErr) return 0;
  return FileTypeOfKind(DocumentKindOfContent(file));
}

OSType DocumentTypeOfFile(TFile& file) {
  FailFileError(file.ReadTypeAndCreator(), file);
  const OSType type = StoredOrContentType(file);
  return type == kUnknownType || type == 0 ? FileTypeFromName(file.GetName()) : type;
}

CommandNumber RefineCommandForFile(CommandNumber command, TFile* file) {
  switch (command) {
    case kOpenNotebookCommand:
    case kOpenDNACommand:
    case kOpenPeptideCommand:
    case kImportNotebookCommand:
    case kImportDNACommand:
    case kImportPeptideCommand:
      return command;
    case kOpenCommand:
    case kOpenAnyCommand: {
      if (file == nullptr) return 0;
      const OSType type = DocumentTypeOfFile(*file);
      if (type == kNotebookFileType) return kOpenNotebookCommand;
      if (type == kDNAFileType) return kOpenDNACommand;
      if (type == kPeptideFileType) return kOpenPeptideCommand;
      return 0;
    }
    case kNewNotebookShortcutCommand:
      return kNewNotebookCommand;
    case kNewNotebookCommand:
    case kNewDNACommand:
    case kNewPeptideCommand:
      return command;
    default:
      return 0;
  }
}

bool CanOpenFile(CommandNumber command, TFile& file) {
  if (file.ReadTypeAndCreator() == noErr) {
    const OSType type = StoredOrContentType(file);
    for (OSType open : GetOpenFileTypes(command))
      if (open == type) return true;
  }
  return FileTypeFromName(file.GetName()) != 0;
}

namespace {
// The reason item for what stands at the file's place when it is not an ordinary file (0 for a
// file, or when nothing is there): no document is read from a folder, a pipe or a device, and
// the open of a pipe would wait for a writer for ever. Looked at without opening it. A link
// that leads round to itself has nothing at its end: the system's answer for it ("too many levels
// of links") was told as a file not found, without its name.
int16_t NotAFileItem(const TFile& file) {
  switch (KindOfPlace(file.GetPath())) {
    case PlaceKind::kNothing:
    case PlaceKind::kFile:
      return 0;
    case PlaceKind::kFolder:
      return kIsAFolderItem;
    case PlaceKind::kPipe:
      return kIsAPipeItem;
    case PlaceKind::kDevice:
      return kIsADeviceItem;
    case PlaceKind::kLinkLoop:
      return kIsALinkLoopItem;
    case PlaceKind::kOther:
      break;
  }
  return kIsNotAFileItem;
}
}  // namespace

CommandNumber CommandForOpeningFile(CommandNumber command, TFile& file) {
  if (NotAFileItem(file) != 0) RefuseToOpenFile(0, file);
  const CommandNumber refined = CanOpenFile(command, file) ? RefineCommandForFile(command, &file) : 0;
  if (refined == 0 || !HasDocumentMaker(KindOfCommand(refined))) RefuseToOpenFile(refined, file);
  return refined;
}

// ---- Refusals ----

namespace {

std::string Line(int16_t item, const std::string& name, const std::string& kind = {}, const std::string& menu = {}) {
  const std::string params[4] = {name, kind, menu, {}};
  return SubstituteParams(GetIndString(kDocumentKindMessages, item), params);
}

std::string KindName(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::kNotebook:
      return GetIndString(kDocumentKindNames, 1);
    case DocumentKind::kDNA:
      return GetIndString(kDocumentKindNames, 2);
    case DocumentKind::kPeptide:
      return GetIndString(kDocumentKindNames, 3);
    case DocumentKind::kNone:
      break;
  }
  return {};
}

// The file's type: the stored one, else what its name says.
OSType TypeOfFile(TFile& file) {
  if (file.ReadTypeAndCreator() == noErr && file.GetFileType() != 0 && file.GetFileType() != kUnknownType)
    return file.GetFileType();
  return FileTypeForName(NativeNameOf(file.GetSpec()));
}

// The name of a table kind by file type ('Tab4' to 'Tab9'); empty for other types.
std::string TableKindName(OSType type) {
  const OSType first = 'Tab4', last = 'Tab9';
  if (type < first || type > last) return {};
  return GetIndString(kTableKindNames, int16_t(type - first + 1));
}

}  // namespace

std::string MenuPathOfCommand(CommandNumber command) {
  int16_t menuID = 0, item = 0;
  if (!FindMenuCommand(command, menuID, item) || !IsMenuInBar(menuID)) return {};
  TMenu* menu = GetMenuById(menuID);
  if (menu == nullptr) return {};
  // Without the ellipsis of an item that opens a dialog: the path stands inside a sentence.
  std::string text = menu->GetItem(item).text;
  while (!text.empty() && (text.back() == '.' || uint8_t(text.back()) == 0xC9 || text.back() == ' ')) text.pop_back();
  return menu->GetTitle() + " > " + text;
}

DocumentRefusal DescribeNewDocumentRefusal(CommandNumber command) {
  const std::string kind = KindName(KindOfCommand(RefineCommandForFile(command, nullptr)));
  return {Line(kCannotMakeItem, {}, kind), Line(kKindNotHereItem, {})};
}

DocumentRefusal DescribeFileRefusal(CommandNumber refined, TFile& file) {
  const std::string name = file.GetName();
  if (const int16_t item = NotAFileItem(file); item != 0) return {Line(kCannotOpenItem, name), Line(item, name)};
  if (refined != 0 && KindOfCommand(refined) != DocumentKind::kNone)
    return {Line(kCannotOpenItem, name), Line(kIsAKindNotHereItem, name, KindName(KindOfCommand(refined)))};
  const OSType type = TypeOfFile(file);
  if (const std::string table = TableKindName(type); !table.empty()) {
    int16_t menuID = 0, item = 0;
    TMenu* menu = nullptr;
    for (CommandNumber c : {kEditUserTableCommand, kNewTableFromCopyCommand})
      if (menu == nullptr && FindMenuCommand(c, menuID, item) && IsMenuInBar(menuID)) menu = GetMenuById(menuID);
    return {Line(kIsATableItem, name, table),
            menu != nullptr ? Line(kTablesThroughItem, name, table, menu->GetTitle()) : Line(kTablesNotHereItem, name)};
  }
  if (const std::string format = GetQuillonServices().SequenceFileFormatName(file); !format.empty()) {
    std::string through;
    for (CommandNumber c : {kImportDNACommand, kImportPeptideCommand}) {
      const std::string path = MenuPathOfCommand(c);
      if (!path.empty()) through += (through.empty() ? "" : " / ") + path;
    }
    return {Line(kIsASequenceFileItem, name, format),
            through.empty() ? Line(kImportNotHereItem, name) : Line(kImportThroughItem, name, format, through)};
  }
  const bool namedLikeOne = FileTypeFromName(name) != 0;
  return {Line(kCannotOpenItem, name), Line(namedLikeOne ? kNamedLikeADocumentItem : kNotADocumentItem, name)};
}

void ShowRefusal(const DocumentRefusal& refusal) {
  ParamText(refusal.what, refusal.why);
  StopAlert(kCannotMakeOrOpenAlert);
  FailSilently();
}

void RefuseNewDocument(CommandNumber command) {
  // A command of no kind at all is the framework's to report.
  if (KindOfCommand(RefineCommandForFile(command, nullptr)) == DocumentKind::kNone) ThrowCException(kindNotAvailableErr);
  ShowRefusal(DescribeNewDocumentRefusal(command));
}

void RefuseToOpenFile(CommandNumber refined, TFile& file) { ShowRefusal(DescribeFileRefusal(refined, file)); }

DocumentRefusal DescribeDamagedFile(const TFile& file) {
  const std::string name = file.GetName();
  return {Line(kCannotOpenItem, name), Line(kNotADocumentItem, name)};
}

DocumentRefusal DescribeFailedFile(const std::string& name, int32_t error, int32_t message, const std::string& detail) {
  std::string why = message != 0 ? GetIndString(ResID(message >> 16), int16_t(message & 0xFFFF)) : std::string();
  const std::string reason = TApplication::DescribeFailureReason(error, detail);
  if (!reason.empty()) why = why.empty() ? reason : why + " " + reason;
  return {Line(kCannotOpenItem, name), why};
}

void RefuseDamagedFile(const TFile& file) { ShowRefusal(DescribeDamagedFile(file)); }

// ---- The New dialog ----

CommandNumber GetLastNewDocumentKind() { return gLastNewKind; }

Str255 GetDefaultNewDocumentTitle() {
  // A plain framework document made on first use: the framework's title for untitled documents
  // (the first "untitled" name no open document has).
  static TDocument* const titles = new TDocument;
  return TruncatePString(titles->GetDefaultTitle());
}

bool RunNewDocumentDialog(CommandNumber& kind, std::string& title) {
  const Str255 defaultTitle = GetDefaultNewDocumentTitle();
  std::unique_ptr<TWindow, void (*)(TWindow*)> window(NewTemplateWindow(kNewDocumentDialog, nullptr),
                                                       [](TWindow* w) { w->Close(); });
  auto* cluster = RequireCast<TCluster>(window->FindSubView('clus'));
  auto* name = RequireCast<TEditText>(window->FindSubView('name'));
  const IDType choice = gLastNewKind == kNewDNACommand       ? 'dna '
                        : gLastNewKind == kNewPeptideCommand ? 'pept'
                                                             : 'note';
  cluster->SelectById(choice, false);
  name->SetText(defaultTitle, false);
  name->SelectAll(false);  // typing replaces the proposed title
  if (PoseModally(window.get()) != kOKItem) return false;
  const IDType chosen = cluster->GetSelectedId();
  if (chosen == 'note') gLastNewKind = kNewNotebookCommand;
  else if (chosen == 'dna ') gLastNewKind = kNewDNACommand;
  else if (chosen == 'pept') gLastNewKind = kNewPeptideCommand;
  kind = gLastNewKind;
  title = TruncatePString(name->GetText());
  return true;
}

// ---- The Windows menu ----

std::vector<WindowsMenuItem> BuildWindowsMenuItems() {
  std::vector<WindowsMenuItem> items;
  TDispatcher* dispatcher = TDispatcher::Get();
  if (dispatcher == nullptr) return items;
  TWindow* front = dispatcher->GetFrontWindow();
  for (TWindow* window : dispatcher->GetWindows()) {
    if (!ListedWindow(window)) continue;
    WindowsMenuItem item;
    item.title = window->GetTitle();
    item.icon = IconOfWindow(window);
    item.checked = window == front;
    item.window = window;
    items.push_back(item);
  }
  return items;
}

bool SelectWindowsMenuItem(int16_t item) {
  if (item < 3) return false;
  const std::vector<WindowsMenuItem> items = BuildWindowsMenuItems();
  if (size_t(item - 2) > items.size()) return false;
  items[size_t(item - 3)].window->Select();
  return true;
}

// ---- Stacking ----

void SetStandardStateProvider(StandardStateProvider provider) { gStandardState = std::move(provider); }

VRect StandardStateOfWindow(TWindow* window) {
  // One screen: every window's standard state lies on the main screen.
  const Rect screen = GetMainScreenBounds();
  VRect s{screen.top + 4, screen.left + 4, screen.bottom - 4, screen.right - 4};
  const VPoint max = window->GetMaxSize();
  s.bottom = std::min(s.bottom, s.top + max.v);
  s.right = std::min(s.right, s.left + max.h);
  return s;
}

void StackWindows() {
  TDispatcher* dispatcher = TDispatcher::Get();
  if (dispatcher == nullptr) return;
  std::vector<TWindow*> windows;
  for (TWindow* w : dispatcher->GetWindows())
    if (w->IsOpen() && w->IsShown() && !w->IsFloating()) windows.push_back(w);
  auto standard = [](TWindow* w) { return gStandardState ? gStandardState(w) : StandardStateOfWindow(w); };
  int32_t k = int32_t(windows.size());
  for (TWindow* window : windows) {
    const VRect s = standard(window);
    if (s.IsEmpty()) {
      --k;
      continue;
    }
    // The top-left third of S; its right and bottom coordinates are the moduli.
    const int32_t thirdRight = s.left + (s.right - s.left) / 3;
    const int32_t thirdBottom = s.top + (s.bottom - s.top) / 3;
    const int32_t dh = thirdRight > 0 ? (6 * (k - 1)) % thirdRight : 0;
    const int32_t dv = thirdBottom > 0 ? (20 * (k - 1)) % thirdBottom : 0;
    window->SetScreenLocation(VPoint{s.top + 20 + dv, s.left + 4 + dh});
    const VRect again = standard(window);
    const VPoint at = window->GetScreenLocation();
    const VRect frame{at.v, at.h, at.v + window->GetSize().v, at.h + window->GetSize().h};
    if (frame.bottom > again.bottom || frame.right > again.right || frame.top < again.top || frame.left < again.left) {
      const VRect fitted{frame.top, frame.left, std::min(frame.bottom, again.bottom), std::min(frame.right, again.right)};
      window->SetFrame(fitted, false);
    }
    --k;
  }
}
