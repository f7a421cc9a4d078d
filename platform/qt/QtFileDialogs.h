// The framework's open, save and choose-folder dialogs as Qt file dialogs. No Qt type here.
#pragma once

#include "platform/framework/FileDialogs.h"

class CQtFileDialogs : public MFileDialogs {
 public:
  bool ChooseFilesToOpen(const CFileDialogOptions& options, std::vector<std::filesystem::path>& files) override;
  bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path& file) override;
  bool ChooseFolder(const CFileDialogOptions& options, std::filesystem::path& folder) override;
};

// The dialog's name filters for the types ("Notebook (*.nbk)"), each from the type's own row of
// the table, with "All files (*)" when the flags ask for it or when no type has an extension.
// UTF-8.
std::vector<std::string> FileDialogFilters(const CFileDialogOptions& options);
