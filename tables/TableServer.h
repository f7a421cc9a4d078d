// The table server: the application's handler of the Tables menu, a behaviour attached to the
// application at start-up ('tSrv'). It makes a new score or codon table from a copy of a stored
// one, edits and deletes the user's own tables, fills a new table from a tab-separated text file,
// exports a stored table as text and converts the plain-text tables of the user-tables folder.
// Stored tables live in the data folders 'Tabl' (shipped) and 'UTab' (the user's).
//
// The table window (view resource of the table's kind: 24000, codon maps 24010, codon
// frequencies 24011) is shown modally until it is dismissed: 'info' shows the table's Info
// window; 'okbt' stores a pending entry, reads the window's settings back and saves the table
// under its name in the user tables (a name refused keeps the window open with the reason);
// anything else (Cancel, Escape, the close box) closes the window, asking first whether to save
// when the table was changed. Escape while a value is being typed takes back the typing only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/framework/EventHandler.h"
#include "tables/TableCommands.h"

class TFiledTable;
class TFile;
class TWindow;

enum : CommandNumber {
  cTablesMenu = 24000,
  cNewTableFromCopy = 24001,
  cEditUserTable = 24002,
  cDeleteUserTable = 24003,
  cNewTableFromText = 24004,
  cExportTableAsText = 24005,
  cConvertCodonFrequencyTables = 29000,
  cConvertPeptideScoringTables = 29001,
  cConvertPeptideSimilarityTables = 29002,
};

// Chooser windows of the commands.
enum : ResID {
  kNewTableChooser = 24001,
  kDeleteTableChooser = 24002,
  kEditTableChooser = 24003,
  kTextTableKindChooser = 24004,
  kExportTableChooser = 24005,
};
constexpr ResID kReplaceShippedTableAlert = 23003;
constexpr ResID kSaveTableChangesAlert = 23004;  // Save, Don't Save, Cancel
constexpr IDType kWindowFlagBoxID = 'SysT';
constexpr IDType kTableServerID = 'tSrv';

class TTableServer : public TBehavior {
 public:
  TTableServer();
  TEventHandler* Clone() override;
  // Counts the visible files of the shipped and the user tables.
  virtual void CountTables();
  void EnableMenuCommands() override;
  bool DoMenuCommand(CommandNumber command) override;
  int16_t GetShippedTableCount() const { return fShippedCount; }
  int16_t GetUserTableCount() const { return fUserCount; }

 private:
  void NewTableFromCopy();
  void EditUserTable();
  void DeleteUserTable();
  void NewTableFromText();
  void ExportTable();

  int16_t fShippedCount = 0;
  int16_t fUserCount = 0;
};

// The program's one table server (null until start-up made it).
extern TTableServer* gTableServer;

// Shows the table in its window until the user saves it or closes the window; answers whether
// it was saved (the file object is then the saved file).
bool EditTableInWindow(TFiledTable& table, std::unique_ptr<TFile>& file, TableSaveMode mode);
// The table window itself, made and bound to the table (the caller poses it and closes it).
TWindow* MakeTableWindow(TFiledTable& table, TFile* file);
// What saving the table window would store, to tell whether it changed since it opened: the
// table's file content (cells, name, information), the window flag, and a value typed into a
// cell that is not stored yet.
std::string TableWindowState(TWindow& window, TFiledTable& table);
// One turn of the table window's loop after it was dismissed by `dismisser`: answers true when
// the loop ends (saved or closed), false to show the window again. Closing the window other than
// by saving asks whether to save when its state is no longer the one it opened with.
bool HandleTableWindowDismissal(TWindow& window, IDType dismisser, TFiledTable& table,
                                std::unique_ptr<TFile>& file, TableSaveMode mode, bool& saved,
                                const std::string& openedState);
// Asks whether to save a changed table that is being closed (alert 23004).
enum class TableCloseAnswer { kSave, kDiscard, kKeepOpen };
TableCloseAnswer AskToSaveTableChanges(const Str255& tableName);
// Asks whether a shipped table may be replaced by one converted from a text file (alert 23003).
bool AskToReplaceShippedTable(const Str255& tableName, const Str255& textName);

// Registers the chooser, the table view and the server's classes, and loads the cursors of the
// table views (start-up calls it once).
void RegisterTableServerClasses();
