/*
 * Lists, loads, saves and deletes stored tables through the data folder registry, which must exist
 * before files are listed or a table is saved. A CTableList keeps the files behind a chooser's
 * rows; ChooseTable hands one of them to the caller, who can pass it to SaveTableFromWindow as the
 * file being edited. Saves are written to the user folder 'UTab', while 'Tabl' is read for
 * listing.
 */
#include "tables/TableCommands.h"

#include <filesystem>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "tables/FiledTable.h"
#include "tables/SavedTables.h"
#include "tables/TableFile.h"

namespace {

DataFolderRegistry& Registry() {
  Require(gDataFolderRegistry != nullptr);
  return *gDataFolderRegistry;
}

Str255 WithExtension(const Str255& name, OSType fileType) {
  // An empty name stays empty so that SaveTableFromWindow refuses it; with an extension added it
  // would pass as a file name.
  if (name.empty() || HasFileExtension(name)) return name;
  return name + GetExtensionForFileType(fileType);
}

// A name that stays one file inside its folder.
bool IsPlainFileName(const Str255& name) {
  // A slash would lead into another folder, the two dot names are folders themselves, and a NUL
  // would end the name early in system calls.
  return !name.empty() && name != "." && name != ".." && name.find('/') == Str255::npos &&
         name.find('\0') == Str255::npos;
}

}  // namespace

// ---- CTableList -----------------------------------------------------------------------------

void CTableList::SetFileType(OSType fileType, bool userTablesOnly) {
  fFileType = fileType;
  fUserTablesOnly = userTablesOnly;
  Rebuild();
}

void CTableList::HideEmptyEntry() {
  fShowEmptyEntry = false;
  Rebuild();
}

void CTableList::Rebuild() {
  fFiles.DeleteAll();
  // The shipped files go in first, so FindRowByName answers the shipped table's row when both
  // folders hold the name.
  if (!fUserTablesOnly) Registry().ListFiles('Tabl', fFileType, fFiles);
  Registry().ListFiles('UTab', fFileType, fFiles);
}

TFile* CTableList::FileOfRow(int32_t row) const {
  // The empty entry takes row 1, so with it row 2 is file 1, and row 1 gives index 0 and hence
  // null. A row out of range gives null too, so callers check the range before they take null for
  // the empty entry.
  int32_t index = row - (fShowEmptyEntry ? 1 : 0);
  return index >= 1 && index <= fFiles.GetCount() ? fFiles.At(index) : nullptr;
}

Str255 CTableList::GetRowText(int32_t row) const {
  if (row < 1 || row > CountRows()) return {};
  TFile* file = FileOfRow(row);
  if (file == nullptr) return "<Empty>";
  return TruncatePString(StripFileExtension(file->GetName()));
}

int32_t CTableList::FindRowByName(const Str255& name) const {
  for (int32_t row = 1; row <= CountRows(); ++row) {
    TFile* file = FileOfRow(row);
    if (file != nullptr && CompareText(TruncatePString(file->GetName(), 63), name) == 0)
      return row;
  }
  return 0;
}

void CTableList::ChooseTable(int32_t row, std::unique_ptr<TFiledTable>& table,
                             std::unique_ptr<TFile>& file, bool copy) {
  table.reset();
  file.reset();
  if (row < 1 || row > CountRows()) return;
  TFile* listed = FileOfRow(row);
  if (listed == nullptr) {
    table.reset(NewTableForFileType(fFileType));
    if (table) table->SetName("Empty Table");
    return;
  }
  table.reset(LoadTableFile(*listed));
  if (!table) {
    listed->CloseFile();
    return;
  }
  if (copy) table->SetName(TruncatePString(table->GetName() + " Copy"));
  int32_t index = row - (fShowEmptyEntry ? 1 : 0);
  // The rows after this file move up by one, so row numbers taken before the call no longer fit.
  file.reset(fFiles.RemoveElementAt(index));
}

void CTableList::GetHeaderLines(int32_t row, Str255& line1, Str255& line2) {
  if (row < 1 || row > CountRows()) return;
  std::unique_ptr<TFiledTable> table;
  if (TFile* file = FileOfRow(row)) table.reset(LoadTableFile(*file));
  else table.reset(NewTableForFileType(fFileType));
  line1 = table ? table->GetHeaderLine1() : Str255();
  line2 = table ? table->GetHeaderLine2() : Str255();
}

// ---- Saving and deleting ----------------------------------------------------------------------

int16_t SaveTableFromWindow(TFiledTable& table, std::unique_ptr<TFile>& file, TableSaveMode mode,
                            const MTableFileView* view) {
  DataFolderRegistry& registry = Registry();
  const OSType type = table.GetFileType();
  const Str255 name = WithExtension(table.GetName(), type);
  // The extension counts: a full name of 31 characters passes, one of 32 is refused.
  if (name.size() >= 32) return 3;
  if (!IsPlainFileName(name)) return 4;
  // The existence test comes first: the folder's can-create test leaves a new empty file
  // behind, which the save then fills.
  const bool exists = registry.FileExists('UTab', name);
  // An edit that keeps its name finds its own file here, so a taken name refuses only a new table.
  if (mode == TableSaveMode::kNew && exists) return 1;
  if (!exists && !registry.CanCreateFile('UTab', name)) return 4;

  std::unique_ptr<TFile> target(registry.OpenFile('UTab', name, type, true, false));
  if (!target) return 4;
  target->SetFileType(type);
  target->SetCreator('Quil');
  try {
    table.SaveToFile(*target, view);
  } catch (...) {
    // A file made for this save and never filled is not left behind as a table that cannot
    // be read; a file that existed keeps its old contents (the save writes beside it).
    if (!exists) {
      target->CloseFile();
      target->DeleteFile();
    }
    throw;
  }

  if (mode == TableSaveMode::kEdit && file && file->HasLocation() &&
      file->GetPath() != target->GetPath()) {
    // The table now lives under its new name; only then does the old file go.
    file->CloseFile();
    FailFileError(file->DeleteFile(), *file);
  }
  // The former file object is deleted here even when the path stayed the same, so no pointer to it
  // may be kept.
  file = std::move(target);
  return 0;
}

void DeleteUserTable(const Str255& name, OSType fileType) {
  if (name.empty()) return;
  const Str255 fileName = WithExtension(name, fileType == 0 ? OSType('Tab9') : fileType);
  if (!IsPlainFileName(fileName)) ThrowCException(bdNamErr);
  Registry().DeleteFile('UTab', fileName);
}

int16_t CountStoredTables(OSType folderKey) { return Registry().CountFiles(folderKey, 0); }

std::unique_ptr<TFiledTable> NewTableFromTabbedText(OSType fileType, TFile& textFile) {
  // A type without a table returns null and leaves the text file unopened. When reading throws,
  // the unique_ptr deletes the partly filled table.
  std::unique_ptr<TFiledTable> table(NewTableForFileType(fileType));
  if (table) table->ReadTabbedText(textFile);
  return table;
}
