#include "platform/framework/FileDialogs.h"

#include <cstdlib>
#include <system_error>

namespace {
MFileDialogs* gDialogs = nullptr;
std::filesystem::path gLastFolder;

// Fills in where the dialog starts when the caller named no folder.
CFileDialogOptions WithStartFolder(const CFileDialogOptions& options) {
  CFileDialogOptions o = options;
  if (o.folder.empty()) o.folder = FileDialogStartFolder();
  return o;
}

void Remember(const std::filesystem::path& chosen, bool isFolder) {
  std::filesystem::path folder = isFolder ? chosen : chosen.parent_path();
  if (!folder.empty()) gLastFolder = folder;
}

}  // namespace

MFileDialogs::~MFileDialogs() = default;

void SetFileDialogs(MFileDialogs* dialogs) { gDialogs = dialogs; }

MFileDialogs* GetFileDialogs() { return gDialogs; }

std::filesystem::path FileDialogStartFolder() {
  std::error_code ec;
  if (!gLastFolder.empty() && std::filesystem::is_directory(gLastFolder, ec)) return gLastFolder;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/' && std::filesystem::is_directory(home, ec)) return home;
  return std::filesystem::path("/");
}

void ForgetLastDialogFolder() { gLastFolder.clear(); }

bool ChooseFilesToOpen(const CFileDialogOptions& options, std::vector<std::filesystem::path>& files) {
  files.clear();
  if (gDialogs == nullptr || !gDialogs->ChooseFilesToOpen(WithStartFolder(options), files) || files.empty()) return false;
  Remember(files.front(), false);
  return true;
}

bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path& file) {
  file.clear();
  if (gDialogs == nullptr || !gDialogs->ChooseSaveFile(WithStartFolder(options), file) || file.empty()) return false;
  Remember(file, false);
  return true;
}

bool ChooseFolder(const CFileDialogOptions& options, std::filesystem::path& folder) {
  folder.clear();
  if (gDialogs == nullptr || !gDialogs->ChooseFolder(WithStartFolder(options), folder) || folder.empty()) return false;
  Remember(folder, true);
  return true;
}
