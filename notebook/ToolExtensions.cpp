#include "notebook/ToolExtensions.h"

#include <filesystem>
#include <memory>

#include "app/Preferences.h"
#include "app/DataFolderRegistry.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Application.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/ChildView.h"

namespace fs = std::filesystem;

namespace {

constexpr ResID kNotebookTexts = 10007;
constexpr int16_t kAddExtensionPromptItem = 2;
constexpr int16_t kRemoveExtensionPromptItem = 3;
constexpr int16_t kStampContextItem = 1;
constexpr int16_t kSetAsideItem = 2;
constexpr ResID kMessageAlert = 1002;
constexpr int32_t kNewestExtensionVersion = 0x01509005;
constexpr CommandNumber cSaveForClosing = 31;
constexpr CommandNumber cMoveOldExtensions = 30;

TExtensionList* gExtensions = nullptr;
TToolExtensionDocument* gExtensionDocument = nullptr;

Str255 ExtensionFileName() { return GetIndString(kNotebookFileNames, 1); }

// The file of the name in the data folder 'Misc' (a file object of type 'pref', not opened); null
// without a data folder.
std::unique_ptr<TFile> MiscFile(const Str255& name, bool create) {
  if (gDataFolderRegistry == nullptr || name.empty()) return nullptr;
  if (!create && !gDataFolderRegistry->FileExists(kMiscFolderKey, name)) return nullptr;
  return std::unique_ptr<TFile>(gDataFolderRegistry->OpenFile(kMiscFolderKey, name, kPrefFileType, create, false));
}

// A name for the unreadable file beside it that no file has yet: "<name> (unreadable)", then
// "<name> (unreadable 2)", ...
fs::path SetAsidePath(const fs::path& file) {
  std::error_code ec;
  for (int n = 1;; ++n) {
    std::string name = file.filename().string() + (n == 1 ? " (unreadable)" : " (unreadable " + std::to_string(n) + ")");
    fs::path candidate = file.parent_path() / name;
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

// The extension file could not be read: it is kept under another name and the user is told where.
void SetUnreadableFileAside(const fs::path& file) {
  std::error_code ec;
  const fs::path aside = SetAsidePath(file);
  fs::rename(file, aside, ec);
  if (ec) fs::remove(file, ec);  // cannot be kept: it must not stop the next start again
  ParamText(GetIndString(kToolExtensionTexts, kSetAsideItem), ec ? std::string() : UTF8ToMacRoman(aside.filename().string()));
  Alert(kMessageAlert);
}

}  // namespace

TExtensionList* GetExtensionList() { return gExtensions; }
TToolExtensionDocument* GetToolExtensionDocument() { return gExtensionDocument; }

// ---- the list ----

TExtensionList::TExtensionList() : TChildItemList(kExtensionsMenu) {}

void TExtensionList::MarkDocumentChanged() {
  if (gExtensionDocument != nullptr) gExtensionDocument->Changed();
}

void TExtensionList::DeleteItem(int32_t n) {
  DeleteItemFromMenu(n, kExtensionToolsMenu);
  TChildItemList::DeleteItem(n);
  MarkDocumentChanged();
}

int32_t TExtensionList::AddItem(const ChildItemListElement& element) {
  const int32_t n = TChildItemList::AddItem(element);
  InsertItemIntoMenu(n, kExtensionToolsMenu);
  MarkDocumentChanged();
  return n;
}

void TExtensionList::RemoveItemsFromMenu() {
  TItemList::RemoveItemsFromMenu(kExtensionToolsMenu);
  TChildItemList::RemoveItemsFromMenu();
}

void TExtensionList::AppendItemsToMenu() {
  TChildItemList::AppendItemsToMenu();
  TItemList::AppendItemsToMenu(kExtensionToolsMenu);
}

bool TExtensionList::LoadOldFile() {
  std::unique_ptr<TFile> file = MiscFile(kOldExtensionFileName, false);
  if (!file) return false;
  int64_t length = 0;
  FailOSErr(file->GetDataLength(length));
  if (length == 0) {
    gDataFolderRegistry->DeleteFile(kMiscFolderKey, kOldExtensionFileName);
    return false;
  }
  file->SetPermissions(fsRdPerm);
  FailOSErr(file->OpenFile());
  ScopeGuard closed([&] { file->CloseFile(); });
  FileStream stream(file.get());
  int32_t version = 0;
  const int16_t stamp = ReadVersionStamp(stream, 0, kNewestExtensionVersion, version);
  if (stamp != 0) {
    ReportVersionStampError(stamp, GetIndString(kToolExtensionTexts, kStampContextItem));
    FailSilently();
  }
  // The stamp tells how the figures were stored (view kinds, or the resource ids of old files).
  const int32_t outer = gStreamVersion;
  ScopeGuard restored([&] { gStreamVersion = outer; });
  gStreamVersion = version;
  ReadFrom(stream);
  return true;
}

bool TExtensionList::AskExtensionName(Str255& name) {
  return AskUniqueItemName(GetIndString(kNotebookTexts, kAddExtensionPromptItem), name, "Add Extension");
}

void TExtensionList::ChooseExtensionsToRemove() {
  ChooseItemsToRemove(GetIndString(kNotebookTexts, kRemoveExtensionPromptItem), "Remove Extension");
}

// ---- the document ----

TToolExtensionDocument::TToolExtensionDocument(TFile* file) : TBlockStreamDocument(file) {
  SetFileType(kPrefFileType);
  SetCreator(kApplicationSignature);
  SetHidden(true);
}

TToolExtensionDocument::~TToolExtensionDocument() {
  if (gExtensionDocument == this) gExtensionDocument = nullptr;
}

void TToolExtensionDocument::ReadFromFile(TFile& file, bool forPrinting) {
  {
    std::unique_ptr<CRandomAccessStream_AC> stream = OpenFileForReading(file);
    if (stream->GetSize() >= 8) {
      const int32_t version = stream->ReadLong();
      const int32_t oldest = stream->ReadLong();
      if (CheckVersionStamp(version, oldest, 0, kCurrentStreamVersion) != 0) FailSilently();
    }
  }
  TBlockStreamDocument::ReadFromFile(file, forPrinting);
}

void TToolExtensionDocument::ReadContent() {
  if (gExtensions == nullptr) return;
  std::unique_ptr<TBlockStream> main = MainStream();
  if (main->GetSize() == 0) return;
  gExtensions->ReadFrom(*main);
}

void TToolExtensionDocument::WriteContent() {
  std::unique_ptr<TBlockStream> main = MainStream();
  main->SetSize(0);
  if (gExtensions != nullptr && gExtensions->GetCount() > 0) gExtensions->WriteTo(*main);
}

TFile* TToolExtensionDocument::MakeFileForCommand(CommandNumber command) {
  const bool create = command == cSaveForClosing || command == cMoveOldExtensions;
  std::unique_ptr<TFile> file = MiscFile(ExtensionFileName(), create);
  if (!file) ThrowCException(fnfErr, 0, MacRomanToUTF8(ExtensionFileName()));
  return file.release();
}

void TToolExtensionDocument::SaveExtensions() {
  if (!HasFileLocation()) SetFile(MakeFileForCommand(cSaveForClosing));
  Save();
}

void TToolExtensionDocument::Close(bool doNotAsk) {
  (void)doNotAsk;
  // Saved without a question: the extensions are the user's tools, not a document he edits.
  if (IsChanged()) SaveExtensions();
  TBlockStreamDocument::Close(true);
  if (gExtensionDocument == this) gExtensionDocument = nullptr;
}

// ---- set-up ----

void OpenToolExtensions() {
  gExtensions = new TExtensionList;
  std::unique_ptr<TFile> file = MiscFile(ExtensionFileName(), false);
  bool movedIn = false;
  if (!file) {
    try {
      movedIn = gExtensions->LoadOldFile();
    } catch (const CException_AC&) {
      // Reported (a bad stamp) or a file error: the older file stays where it is.
    }
  }
  auto document = std::make_unique<TToolExtensionDocument>(file.release());
  gExtensionDocument = document.get();
  if (document->HasFileLocation()) {
    try {
      document->OpenFromFile(false);
    } catch (...) {
      const fs::path path = document->GetFile()->GetPath();
      gExtensionDocument = nullptr;
      document.reset();
      gExtensions->RemoveItemsFromMenu();
      gExtensions->DeleteAll();
      SetUnreadableFileAside(path);
      document = std::make_unique<TToolExtensionDocument>(nullptr);
      gExtensionDocument = document.get();
    }
  }
  document.release();
  if (!movedIn) {
    gExtensionDocument->SetChangeCount(0);
    return;
  }
  // The extensions move from the older file into the document's file; the older file goes only
  // once they are safely written (a failure leaves it for the next start).
  try {
    gExtensionDocument->SetFile(gExtensionDocument->MakeFileForCommand(cMoveOldExtensions));
    gExtensionDocument->Changed();
    gExtensionDocument->Save();
    gDataFolderRegistry->DeleteFile(kMiscFolderKey, kOldExtensionFileName);
  } catch (const CException_AC&) {
  }
}

void CloseToolExtensions() {
  if (gExtensionDocument != nullptr) {
    TToolExtensionDocument* document = gExtensionDocument;
    try {
      document->Close(true);
    } catch (const CException_AC& e) {
      // The file stays as it was; the user is told that the latest changes were not kept.
      if (!e.IsSilent())
        if (TApplication* app = GetApplication()) app->ShowError(e.GetError(), e.GetMessage(), e.GetDetail());
    }
    gExtensionDocument = nullptr;
    delete document;
  }
  if (gExtensions != nullptr) {
    gExtensions->RemoveItemsFromMenu();
    gExtensions->DeleteAll();
    delete gExtensions;
    gExtensions = nullptr;
  }
}
