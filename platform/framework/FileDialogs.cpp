#include "platform/framework/FileDialogs.h"

#include <cstdlib>
#include <system_error>

#include "platform/core/TextUtils.h"
#include "platform/files/Files.h"
#include "platform/framework/Application.h"
#include "platform/framework/Document.h"
#include "platform/resources/Alerts.h"

namespace {
MFileDialogs* gDialogs = nullptr;
MDialogFolderMemory* gFolderMemory = nullptr;
std::filesystem::path gLastFolder;
// Whether the memory was asked in this run (it is asked once; a forgotten folder stays
// forgotten).
bool gRecalled = false;

// Fills in where the dialog starts when the caller named no folder.
CFileDialogOptions WithStartFolder(const CFileDialogOptions& options) {
  CFileDialogOptions o = options;
  if (o.folder.empty()) o.folder = FileDialogStartFolder();
  return o;
}

void Remember(const std::filesystem::path& chosen, bool isFolder) {
  RememberDialogFolder(isFolder ? chosen : chosen.parent_path());
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A file address's path: "file:///a%20b" and "file://localhost/a%20b" give "/a b"; a malformed
// escape stays as it was typed.
std::string PathOfFileAddress(const std::string& address) {
  std::string rest = address.substr(7);
  if (rest.rfind("localhost/", 0) == 0) rest.erase(0, 9);
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0) {
      out += char(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

}  // namespace

MFileDialogs::~MFileDialogs() = default;
MDialogFolderMemory::~MDialogFolderMemory() = default;

void SetDialogFolderMemory(MDialogFolderMemory* memory) {
  if (memory == gFolderMemory) return;
  gFolderMemory = memory;
  gLastFolder.clear();
  gRecalled = false;
}

std::filesystem::path LastDialogFolder() {
  std::error_code ec;
  if (gLastFolder.empty() && !gRecalled && gFolderMemory != nullptr) {
    gRecalled = true;
    gLastFolder = gFolderMemory->Recall();
  }
  if (!gLastFolder.empty() && std::filesystem::is_directory(gLastFolder, ec)) return gLastFolder;
  return {};
}

void RememberDialogFolder(const std::filesystem::path& folder) {
  if (folder.empty() || folder == gLastFolder) return;
  gLastFolder = folder;
  gRecalled = true;
  if (gFolderMemory != nullptr) gFolderMemory->Keep(folder);
}

std::filesystem::path ResolveTypedPath(const std::string& utf8, const std::filesystem::path& shownFolder) {
  size_t first = utf8.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  size_t last = utf8.find_last_not_of(" \t\r\n");
  std::string text = utf8.substr(first, last - first + 1);
  // A path pasted with the quotes a shell or a file manager put round it.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  if (text.rfind("file://", 0) == 0) text = PathOfFileAddress(text);
  std::filesystem::path path;
  if (text == "~" || text.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    path = std::filesystem::path(home != nullptr && home[0] == '/' ? home : "/");
    if (text.size() > 2) path /= text.substr(2);
  } else {
    path = text;
  }
  if (path.is_relative()) path = shownFolder / path;
  // "a/./b/../c" as "a/c"; a trailing separator (a folder meant) is kept.
  return path.lexically_normal();
}

void SetFileDialogs(MFileDialogs* dialogs) { gDialogs = dialogs; }

MFileDialogs* GetFileDialogs() { return gDialogs; }

std::filesystem::path FileDialogStartFolder() {
  std::error_code ec;
  if (std::filesystem::path last = LastDialogFolder(); !last.empty()) return last;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/' && std::filesystem::is_directory(home, ec)) return home;
  return std::filesystem::path("/");
}

void ForgetLastDialogFolder() {
  gLastFolder.clear();
  gRecalled = true;
}

bool ChooseFilesToOpen(const CFileDialogOptions& options, std::vector<std::filesystem::path>& files) {
  files.clear();
  if (gDialogs == nullptr || !gDialogs->ChooseFilesToOpen(WithStartFolder(options), files) || files.empty()) return false;
  Remember(files.front(), false);
  return true;
}

bool MayWriteChosenFile(const std::filesystem::path& file, const COwnFile& own) {
  TApplication* app = GetApplication();
  TDocument* open = app != nullptr ? app->FindDocumentForFile(file) : nullptr;
  const std::string name = UTF8ToMacRoman(file.filename().string());
  if (open == nullptr && IsSameFile(own.file, file)) {
    ParamText(name, std::string());
    StopAlert(own.choice == OwnFileChoice::kIsRefused ? kCopyOntoItselfAlertID : kExportOntoItselfAlertID);
    return false;
  }
  if (open == nullptr || (open == own.document && own.choice == OwnFileChoice::kSaves)) return true;
  // A link, a hard link or a renamed file has a name of its own: the document is named as the
  // user sees it.
  const std::string title = open->GetTitle();
  const std::string shownAs = title == name ? std::string() : " as \xD2" + title + "\xD3";
  if (open == own.document) {
    ParamText(name, shownAs.empty() ? shownAs : ", open" + shownAs);
    StopAlert(own.choice == OwnFileChoice::kIsRefused ? kCopyOntoItselfAlertID : kExportOntoItselfAlertID);
    return false;
  }
  // The program's name as the menus show it, without the registered sign a sentence does not need.
  std::string program = app->GetTextSubstitution("^appName");
  if (!program.empty() && program.back() == '\xA8') program.pop_back();
  if (program.empty()) program = "this program";
  ParamText(name, program, shownAs);
  StopAlert(kFileIsOpenAlertID);
  return false;
}

bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path& file) {
  file.clear();
  if (gDialogs == nullptr || !gDialogs->ChooseSaveFile(WithStartFolder(options), file) || file.empty()) return false;
  Remember(file, false);
  if (MayWriteChosenFile(file, options.own)) return true;
  file.clear();
  return false;
}

bool ChooseFolder(const CFileDialogOptions& options, std::filesystem::path& folder) {
  folder.clear();
  if (gDialogs == nullptr || !gDialogs->ChooseFolder(WithStartFolder(options), folder) || folder.empty()) return false;
  Remember(folder, true);
  return true;
}
