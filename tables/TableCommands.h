// What the table menu's commands do apart from their windows: the list of stored tables that a
// chooser shows, saving a table from its window under a checked name, deleting a user table,
// counting the stored tables and filling a new table from tabbed text. The table server and
// the chooser's list view call these; the windows only show and ask.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Arrays.h"
#include "platform/core/Types.h"

class TFile;
class TFiledTable;
class MTableFileView;

constexpr ResID kTableNameMessages = 23002;

// The stored tables of one file type: the shipped tables folder's files, then the user tables
// folder's (each in the folder's own order), after an optional empty entry that stands for a
// new default table. Rows count from 1.
class CTableList {
 public:
  CTableList() = default;
  CTableList(const CTableList&) = delete;
  CTableList& operator=(const CTableList&) = delete;

  // Stores both and lists the files again.
  void SetFileType(OSType fileType, bool userTablesOnly);
  OSType GetFileType() const { return fFileType; }
  void HideEmptyEntry();
  bool ShowsEmptyEntry() const { return fShowEmptyEntry; }
  bool ListsUserTablesOnly() const { return fUserTablesOnly; }
  // Lists the files again (errors of the folders are thrown).
  void Rebuild();

  int32_t CountRows() const { return (fShowEmptyEntry ? 1 : 0) + fFiles.GetCount(); }
  // "<Empty>" for the empty entry, else the file's name without its extension.
  Str255 GetRowText(int32_t row) const;
  // The row of the first file whose name, cut to 63 characters, equals the name; 0 when none.
  int32_t FindRowByName(const Str255& name) const;
  // The table of a row: for the empty entry a new default table named "Empty Table" and no
  // file; for a file, its table loaded (named with " Copy" added when copy is set) and the file,
  // which leaves the list and belongs to the caller. A file that gives no table gives nothing.
  void ChooseTable(int32_t row, std::unique_ptr<TFiledTable>& table, std::unique_ptr<TFile>& file,
                   bool copy);
  // The two header lines of a row's table; empty when it gives none.
  void GetHeaderLines(int32_t row, Str255& line1, Str255& line2);

 private:
  TFile* FileOfRow(int32_t row) const;

  TemplateAutoList_AC<TFile> fFiles;
  OSType fFileType = 'Tab9';
  bool fShowEmptyEntry = true;
  bool fUserTablesOnly = false;
};

enum class TableSaveMode { kNew, kEdit };

// Saves a table from its window into the user tables folder under its name (the extension of
// its file type added when it has none). Answers 0 when saved, else the message of string list
// 23002 that refuses the name: 1 a user table of that name exists (new mode), 3 the name has 32
// characters or more, 4 it is empty or cannot name a file there. In edit mode with a file the
// table is written under the new name first; the old file goes only once that succeeded (and
// only when the name changed), so a failed save never loses the stored table. On success the
// file object is the saved file.
int16_t SaveTableFromWindow(TFiledTable& table, std::unique_ptr<TFile>& file, TableSaveMode mode,
                            const MTableFileView* view = nullptr);
// Deletes a user table by its listed name (the extension of the file type added when it has
// none). Errors are thrown.
void DeleteUserTable(const Str255& name, OSType fileType);
// The number of visible files of a data folder ('Tabl' or 'UTab').
int16_t CountStoredTables(OSType folderKey);
// A new default table of the file type filled from a tabbed text file (column by column).
std::unique_ptr<TFiledTable> NewTableFromTabbedText(OSType fileType, TFile& textFile);
