// The open, save and choose-folder dialogs. The framework asks through an interface that the Qt
// layer fills with its file dialogs; tests install their own answers. Without one installed every
// dialog answers "cancelled".
//
// Where a dialog starts: the folder the caller names; else the folder of the last file or folder
// chosen in any of the dialogs during this run; else the user's home folder ($HOME). The
// interface always receives the folder to start in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Types.h"

// Option flags of the dialogs.
enum : uint32_t {
  kNavAllFilesInPopup = 0x0010,     // the type filter offers "All files" too
  kNavAllowMultipleFiles = 0x0080,  // the open dialog may answer several files
};

struct CFileDialogOptions {
  CommandNumber command = 0;       // the command that asked (open, save as, …)
  uint32_t flags = 0;
  std::string windowTitle;         // Mac OS Roman; empty for the dialog's own
  std::string message;             // Mac OS Roman; shown above the file list where possible
  std::vector<OSType> fileTypes;   // open: the types shown (empty: every file)
  std::string defaultName;         // save: the name proposed, Mac OS Roman
  OSType saveType = 0;             // save: the type of the file written
  std::filesystem::path folder;    // where the dialog starts; empty for the last place
};

// The folder a dialog starts in when its caller names none: the last folder used in this run
// (while it exists), else $HOME, else the root.
std::filesystem::path FileDialogStartFolder();
// Forgets the last folder used (tests).
void ForgetLastDialogFolder();

class MFileDialogs {
 public:
  virtual ~MFileDialogs();
  // Answers false when cancelled; otherwise the chosen files (at least one).
  virtual bool ChooseFilesToOpen(const CFileDialogOptions& options, std::vector<std::filesystem::path>& files) = 0;
  // Answers false when cancelled; otherwise where to save. An existing file has been confirmed
  // for replacing by the user.
  virtual bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path& file) = 0;
  virtual bool ChooseFolder(const CFileDialogOptions& options, std::filesystem::path& folder) = 0;
};

void SetFileDialogs(MFileDialogs* dialogs);  // not owned; null: every dialog is cancelled
MFileDialogs* GetFileDialogs();

// The dialogs through the installed interface (false when none is installed).
bool ChooseFilesToOpen(const CFileDialogOptions& options, std::vector<std::filesystem::path>& files);
bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path& file);
bool ChooseFolder(const CFileDialogOptions& options, std::filesystem::path& folder);
