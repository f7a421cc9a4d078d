// The open, save and choose-folder dialogs. The framework asks through an interface that the Qt
// layer fills with its file dialogs; tests install their own answers. Without one installed every
// dialog answers "cancelled".
//
// Where a dialog starts: the folder the caller names; else the folder of the last file or folder
// chosen in any of the dialogs (these and the navigation dialogs of NavDialogs.h), kept across
// runs by the folder memory the program installs; else the user's home folder ($HOME). The
// interface always receives the folder to start in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Types.h"

class TDocument;

// What choosing the file of the document that a save command saves does (see MayWriteChosenFile).
enum class OwnFileChoice : uint8_t {
  kSaves,      // Save As: it is a Save
  kIsRefused,  // Save a Copy: a document is not copied onto itself
  kIsExportedOnto,  // an export or a print to a file: what it writes cannot take the document's place
};

// The document a save command saves, and what choosing its own file does.
struct COwnFile {
  const TDocument* document = nullptr;  // the document saved, exported or printed; null: none
  OwnFileChoice choice = OwnFileChoice::kSaves;
  // The file of what is exported when it is read from a file without being an open document (a
  // stored table); empty: none. Choosing it is choosing the document's own file.
  std::filesystem::path file;
};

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
  // Save: the document that Save As or Save a Copy saves. See MayWriteChosenFile.
  COwnFile own;
  std::filesystem::path folder;    // where the dialog starts; empty for the last place
};

// The folder a dialog starts in when its caller names none: the last folder used (while it
// exists), else $HOME, else the root.
std::filesystem::path FileDialogStartFolder();
// The last folder used while it exists: the one of this run, else the one the folder memory
// recalls from an earlier run; empty when there is none.
std::filesystem::path LastDialogFolder();
// Notes the folder a dialog ended in (a chosen file's folder, a chosen folder), for this run and
// for the folder memory.
void RememberDialogFolder(const std::filesystem::path& folder);
// Forgets the last folder used, also the one an earlier run left (tests).
void ForgetLastDialogFolder();

// Keeps the last folder used from one run to the next (the program keeps it in its preferences).
class MDialogFolderMemory {
 public:
  virtual ~MDialogFolderMemory();
  // The folder kept by an earlier run; empty when none is.
  virtual std::filesystem::path Recall() = 0;
  // Keeps the folder; a failure to keep it is the memory's own (the dialogs go on without it).
  virtual void Keep(const std::filesystem::path& folder) = 0;
};
// Not owned; null: the last folder lasts for this run only. Installing another one forgets this
// run's folder, so that the memory is asked.
void SetDialogFolderMemory(MDialogFolderMemory* memory);

// A path typed or pasted into a dialog as the file or folder meant: surrounding blanks and quotes
// go, a "file://" address is turned into its path (with its %XX escapes), "~" and "~/…" stand for
// the home folder, and a relative path is taken from the folder shown. Empty for an empty text.
std::filesystem::path ResolveTypedPath(const std::string& utf8, const std::filesystem::path& shownFolder);

class MFileDialogs {
 public:
  virtual ~MFileDialogs();
  // Answers false when cancelled; otherwise the chosen files (at least one).
  virtual bool ChooseFilesToOpen(const CFileDialogOptions& options, std::vector<std::filesystem::path>& files) = 0;
  // Answers false when cancelled; otherwise where to save. The file chosen is one that
  // MayWriteChosenFile (with options.own) allows, asked before the question whether to replace an
  // existing file, so that a file refused anyway is never offered for replacing; an existing
  // file has then been confirmed for replacing by the user.
  virtual bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path& file) = 0;
  virtual bool ChooseFolder(const CFileDialogOptions& options, std::filesystem::path& folder) = 0;
};

void SetFileDialogs(MFileDialogs* dialogs);  // not owned; null: every dialog is cancelled
MFileDialogs* GetFileDialogs();

// Whether a command the user gave (Save As, Save a Copy, an export, printing to a PDF file) may
// write the file the user named. The file of a document open in the program may not be written
// over: that document would still read saved while its file held something else, and its next
// save would destroy what was written. Such a file is refused with an alert that names it and says
// to close it first or to choose another name. The file of own.document is a Save for Save As;
// for Save a Copy it is refused with an alert that says a document cannot be copied onto itself,
// for an export with one that says what is exported cannot take its place (as is own.file).
// Files are compared by identity (TApplication::FindDocumentForFile), so a link, a path through
// "..", a hard link to a document's file, or the file a document holds open after a shell or a
// file manager renamed it is refused too. Every chooser of a file to write asks it: the save
// dialog here (ChooseSaveFile), the navigation dialog's save (NavDialogs.h) and the print
// dialog's file (Printing.h).
bool MayWriteChosenFile(const std::filesystem::path& file, const COwnFile& own = {});

// The dialogs through the installed interface (false when none is installed). A file chosen to
// save into that MayWriteChosenFile refuses is answered as a cancel, after its alert.
bool ChooseFilesToOpen(const CFileDialogOptions& options, std::vector<std::filesystem::path>& files);
bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path& file);
bool ChooseFolder(const CFileDialogOptions& options, std::filesystem::path& folder);
