#include "platform/framework/FileDialogs.h"

namespace {
MFileDialogs* gDialogs = nullptr;
}

MFileDialogs::~MFileDialogs() = default;

void SetFileDialogs(MFileDialogs* dialogs) { gDialogs = dialogs; }

MFileDialogs* GetFileDialogs() { return gDialogs; }

bool ChooseFilesToOpen(const CFileDialogOptions& options, std::vector<std::filesystem::path>& files) {
  files.clear();
  return gDialogs != nullptr && gDialogs->ChooseFilesToOpen(options, files) && !files.empty();
}

bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path& file) {
  file.clear();
  return gDialogs != nullptr && gDialogs->ChooseSaveFile(options, file) && !file.empty();
}

bool ChooseFolder(const CFileDialogOptions& options, std::filesystem::path& folder) {
  folder.clear();
  return gDialogs != nullptr && gDialogs->ChooseFolder(options, folder) && !folder.empty();
}
