/*
 * Carries out the table menu commands, from the choice of a table in a modal chooser to its
 * editing, deletion, conversion or export. Editing goes through EditTableInWindow, which builds
 * the window, records its state and poses it repeatedly until HandleTableWindowDismissal lets it
 * close. The command owns the table and its file for the whole edit, while the window borrows
 * them. TTableServer keeps counts of the stored tables, and the user count decides whether editing
 * and deleting are enabled, so a command that may have changed the stored tables ends by counting
 * again.
 */
#include "tables/TableServer.h"

#include <filesystem>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "app/InfoView.h"
#include "tables/FiledTable.h"
#include "tables/SavedTables.h"
#include "tables/TableChooser.h"
#include "tables/TableDataView.h"
#include "tables/TableEntry.h"
#include "tables/TableFile.h"
#include "tables/TableGridView.h"
#include "tables/TableTextImport.h"

TTableServer* gTableServer = nullptr;

namespace {

constexpr IDType kConfirmItem = 'exst';
constexpr IDType kTableListItem = 'tnam';
constexpr IDType kKindListItem = 'cpit';

// A window closed when the scope ends.
struct WindowCloser {
  // Ends the window with Close in place of delete, so nothing else may close a window while a
  // holder has it.
  void operator()(TWindow* window) const {
    if (window != nullptr) window->Close();
  }
};
using WindowHolder = std::unique_ptr<TWindow, WindowCloser>;

// A chooser window of a command, configured; null when the resource makes another window.
std::unique_ptr<TTableChooser, WindowCloser> MakeChooser(ResID id, bool userTablesOnly) {
  TWindow* window = NewTemplateWindow(id, nullptr);
  auto* chooser = dynamic_cast<TTableChooser*>(window);
  // No holder owns the window yet, so one of the wrong class is closed by hand before
  // RequireThrow.
  if (chooser == nullptr) {
    if (window != nullptr) window->Close();
    RequireThrow();
  }
  // The holder takes the window before it is configured, so an exception from the calls below
  // still closes it.
  std::unique_ptr<TTableChooser, WindowCloser> holder(chooser);
  if (userTablesOnly) {
    chooser->RestrictToUserTables(true);
    chooser->HideEmptyEntry();
  }
  return holder;
}

// Shows the chooser modally; true when it was confirmed (its button, or a double click in the
// list that confirms).
bool RunChooser(TTableChooser& chooser, IDType list) {
  const IDType dismisser = PoseModally(&chooser);
  return dismisser == kConfirmItem || dismisser == list;
}

// The table chosen in a chooser window (nothing when cancelled); the window is closed first.
bool ChooseTableIn(ResID id, bool userTablesOnly, bool copy, std::unique_ptr<TFiledTable>& table,
                   std::unique_ptr<TFile>& file) {
  auto chooser = MakeChooser(id, userTablesOnly);
  if (!RunChooser(*chooser, kTableListItem)) return false;
  // The list belongs to the chooser, so the table is fetched while that window still exists. The
  // holder closes it on return, before the caller opens anything else. A confirmed chooser that
  // yields no table counts as cancelled.
  chooser->GetTableList()->ChooseTable(table, file, copy);
  return table != nullptr;
}

void ShowTableInfo(TFiledTable& table) {
  TInfoView* view = table.GetInfo().MakeInfoView();
  TWindow* window = view != nullptr ? view->GetWindow() : nullptr;
  if (window == nullptr) return;
  if (GetDialogBehavior(window) == nullptr) window->AddBehavior(new TDialogBehavior(kNoIdentifier, kNoIdentifier));
  PoseModally(window);
  table.CloseInfoWindow();
}

// Installed by RegisterTableServerClasses as the file chooser for exports. The proposed name gets
// a suffix, so a table called Codons is offered as Codons.txt. readFrom is empty when the table
// has no file.
bool ChooseExportFile(const Str255& proposed, const std::filesystem::path& readFrom, std::filesystem::path& chosen) {
  CFileDialogOptions options;
  options.command = cExportTableAsText;
  options.defaultName = proposed + ".txt";
  options.saveType = 'TEXT';
  // The table's own file: its text would take the table's place in the data folder.
  options.own = {nullptr, OwnFileChoice::kIsExportedOnto, readFrom};
  return ChooseSaveFile(options, chosen);
}

}  // namespace

// ---- The table window ----------------------------------------------------------------------------

TWindow* MakeTableWindow(TFiledTable& table, TFile* file) {
  // The holder closes the window if loading the table throws; release then passes the duty to
  // close it to the caller.
  WindowHolder window(NewTemplateWindow(table.GetWindowViewID(), nullptr));
  Require(window != nullptr);
  window->SetResizeLimits(VPoint{154, 300}, VPoint{TWindow::kMaxWindowSize, TWindow::kMaxWindowSize});
  table.LoadIntoWindow(*window, file);
  return window.release();
}

// Builds a string that is compared and never parsed: the table's written bytes, then 1 or 0 for
// the check box if the window has one. Turning the box on therefore changes the last character
// from 0 to 1, which is enough to count as a change.
std::string TableWindowState(TWindow& window, TFiledTable& table) {
  CMemoryStream_AC content;
  WriteTableFile(table, content, nullptr);
  std::string state = content.BytesAsString();
  if (auto* box = dynamic_cast<TCheckBox*>(window.FindSubView(kWindowFlagBoxID))) state += box->IsOn() ? '1' : '0';
  // A value typed into a cell and not stored yet is a change too.
  auto* view = dynamic_cast<TTableDataView*>(window.FindSubView(kTableViewID));
  if (TTableEntryBehavior* entry = view != nullptr ? view->GetEntryBehavior() : nullptr; entry != nullptr && entry->IsEdited())
    state += "\x01typed";
  return state;
}

TableCloseAnswer AskToSaveTableChanges(const Str255& tableName) {
  ParamText(tableName);
  switch (CautionAlert(kSaveTableChangesAlert)) {
    case 1: return TableCloseAnswer::kSave;
    case 2: return TableCloseAnswer::kDiscard;
    default: return TableCloseAnswer::kKeepOpen;
  }
}

// Returns true when the window may close and false when it must be posed again. saved is set only
// after a successful save, so discarding leaves it as the caller set it.
bool HandleTableWindowDismissal(TWindow& window, IDType dismisser, TFiledTable& table, std::unique_ptr<TFile>& file,
                                TableSaveMode mode, bool& saved, const std::string& openedState) {
  if (dismisser == 'info') {
    ShowTableInfo(table);
    window.SetTitle(table.GetName());
    return false;
  }
  if (dismisser != 'okbt') {
    // Closing (Cancel, Escape, the close box) a table that was changed asks first.
    if (TableWindowState(window, table) == openedState) return true;
    switch (AskToSaveTableChanges(table.GetName())) {
      case TableCloseAnswer::kDiscard: return true;
      case TableCloseAnswer::kKeepOpen: return false;
      // Leaves the switch and goes on to the same saving steps as the OK button, so a refused
      // entry or name keeps the window open here too.
      case TableCloseAnswer::kSave: break;
    }
  }
  auto* view = RequireCast<TTableDataView>(window.FindSubView(kTableViewID));
  // A pending entry is stored first; one the table refuses keeps the window open.
  if (TTableEntryBehavior* entry = view != nullptr ? view->GetEntryBehavior() : nullptr)
    if (entry->GetEntryCell().row >= 0 && !entry->MoveEntryTo(kNullTableCell, true)) return false;
  // The window's settings must be in the table before it is saved, or the save would miss them.
  table.ReadWindowSettings(window);
  const int16_t refusal = SaveTableFromWindow(table, file, mode, view);
  // Zero means saved; another value is the position of the message in the string list, so 2 shows
  // the second string.
  if (refusal != 0) {
    ParamText(GetIndString(kTableNameMessages, refusal));
    StopAlert(kTableMessageAlert);
    return false;
  }
  saved = true;
  return true;
}

bool EditTableInWindow(TFiledTable& table, std::unique_ptr<TFile>& file, TableSaveMode mode) {
  WindowHolder window(MakeTableWindow(table, file.get()));
  // Taken after the table is loaded, so whatever loading itself does to the window or table is not
  // mistaken for a user's change.
  const std::string opened = TableWindowState(*window, table);
  bool saved = false;
  // The window lets go of the table before it closes: the table belongs to the command.
  struct Detach {
    TWindow* window;
    ~Detach() {
      if (auto* view = dynamic_cast<TTableDataView*>(window->FindSubView(kTableViewID))) {
        view->RemovePrinter();
        view->SetTableData(nullptr, false, false);
      }
    }
  } detach{window.get()};
  // The same window is posed again after the info window, a refused save or a choice to keep it
  // open; the state it is compared with stays the one from opening.
  for (;;)
    if (HandleTableWindowDismissal(*window, PoseModally(window.get()), table, file, mode, saved, opened)) break;
  return saved;
}

bool AskToReplaceShippedTable(const Str255& tableName, const Str255& textName) {
  // Item 2 agrees to the replacement and any other answer declines, unlike the save question
  // above, where item 1 is the one that saves. ConvertTextTables receives this function as its
  // callback.
  ParamText(tableName, textName);
  return CautionAlert(kReplaceShippedTableAlert) == 2;
}

// ---- TTableServer ---------------------------------------------------------------------------------

TTableServer::TTableServer() : TBehavior(kTableServerID) {
  LoadCursorResource(kColumnResizeCursor);
  LoadCursorResource(kMarkerCellCursor);
  CountTables();
}

TEventHandler* TTableServer::Clone() {
  auto* copy = new TTableServer(*this);
  // The copy starts without an owner, even when the original is attached to one.
  copy->SetOwner(nullptr);
  return copy;
}

void TTableServer::CountTables() {
  // Without the registry the earlier counts stay as they are.
  if (gDataFolderRegistry == nullptr) return;
  fShippedCount = CountStoredTables('Tabl');
  fUserCount = CountStoredTables('UTab');
}

void TTableServer::EnableMenuCommands() {
  TBehavior::EnableMenuCommands();
  Enable(cTablesMenu, true);
  // Stays enabled without user tables, because its chooser is not restricted to them.
  Enable(cNewTableFromCopy, true);
  Enable(cEditUserTable, fUserCount != 0);
  Enable(cDeleteUserTable, fUserCount != 0);
  Enable(cNewTableFromText, true);
  Enable(cExportTableAsText, true);
  for (CommandNumber c : {cConvertCodonFrequencyTables, cConvertPeptideScoringTables, cConvertPeptideSimilarityTables})
    Enable(c, true);
}

bool TTableServer::DoMenuCommand(CommandNumber command) {
  switch (command) {
    case cNewTableFromCopy: NewTableFromCopy(); break;
    case cEditUserTable: EditUserTable(); break;
    case cDeleteUserTable: DeleteUserTable(); break;
    case cNewTableFromText: NewTableFromText(); break;
    case cExportTableAsText: ExportTable(); break;
    case cConvertCodonFrequencyTables:
      ConvertTextTables('Tab5', AskToReplaceShippedTable);
      CountTables();
      break;
    case cConvertPeptideScoringTables:
      ConvertTextTables('Tab9', AskToReplaceShippedTable);
      CountTables();
      break;
    case cConvertPeptideSimilarityTables:
      ConvertTextTables('Tab6', AskToReplaceShippedTable);
      CountTables();
      break;
    // False reports that the command was not handled here.
    default:
      return false;
  }
  return true;
}

// Unlike ChooseTableIn, this keeps the chooser open while the copy is edited and closes it just
// before the recount.
void TTableServer::NewTableFromCopy() {
  auto chooser = MakeChooser(kNewTableChooser, false);
  if (!RunChooser(*chooser, kTableListItem)) return;
  std::unique_ptr<TFiledTable> table;
  std::unique_ptr<TFile> file;
  chooser->GetTableList()->ChooseTable(table, file, true);
  if (!table) return;
  EditTableInWindow(*table, file, TableSaveMode::kNew);
  chooser.reset();
  CountTables();
}

void TTableServer::EditUserTable() {
  std::unique_ptr<TFiledTable> table;
  std::unique_ptr<TFile> file;
  if (!ChooseTableIn(kEditTableChooser, true, false, table, file)) return;
  EditTableInWindow(*table, file, TableSaveMode::kEdit);
  CountTables();
}

// The name and type are copied out in an inner block, so the chooser is closed before the table is
// deleted.
void TTableServer::DeleteUserTable() {
  Str255 name;
  OSType type = 'Tab9';
  {
    auto chooser = MakeChooser(kDeleteTableChooser, true);
    if (!RunChooser(*chooser, kTableListItem)) return;
    name = chooser->GetTableList()->GetSelectedName();
    type = chooser->SelectedTableFileType();
  }
  // The leading :: is needed: inside the class the plain name finds this member, which takes no
  // arguments.
  if (!name.empty()) ::DeleteUserTable(name, type);
  CountTables();
}

void TTableServer::NewTableFromText() {
  OSType type = 'Tab9';
  {
    auto chooser = MakeChooser(kTextTableKindChooser, false);
    if (!RunChooser(*chooser, kKindListItem)) return;
    type = chooser->SelectedTableFileType();
  }
  CFileDialogOptions options;
  options.command = cNewTableFromText;
  options.fileTypes = {'TEXT'};
  options.flags = kNavAllFilesInPopup;
  std::vector<std::filesystem::path> chosen;
  // Cancelling and an empty choice both end the command; otherwise the first chosen file is read.
  if (!ChooseFilesToOpen(options, chosen) || chosen.empty()) return;
  TFile text('TEXT', 'Quil');
  FailFileError(text.SpecifyPath(chosen.front()), chosen.front());
  std::unique_ptr<TFiledTable> table = NewTableFromTabbedText(type, text);
  if (!table) return;
  // The new table is named after its text file; the user may rename it before saving.
  table->SetName(TruncatePString(StripFileExtension(text.GetName()), 31));
  // Empty because the table came from text and has no table file yet, so its window is made with a
  // null file.
  std::unique_ptr<TFile> file;
  EditTableInWindow(*table, file, TableSaveMode::kNew);
  CountTables();
}

// Opens no editing window and needs no recount. A table without a file passes an empty path on to
// the export.
void TTableServer::ExportTable() {
  std::unique_ptr<TFiledTable> table;
  std::unique_ptr<TFile> file;
  if (ChooseTableIn(kExportTableChooser, false, false, table, file))
    table->ExportAsTextDocument(file != nullptr ? file->GetPath() : std::filesystem::path());
}

void RegisterTableServerClasses() {
  RegisterTableViewClasses();
  RegisterTableChooserClasses();
  SetTableExportFileChooser(&ChooseExportFile);
}
