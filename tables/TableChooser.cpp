/*
 * Fills the two lists of the table chooser window and keeps them in step. The analyses of one
 * sequence kind go into the first list; selecting one announces its entry, and the table list
 * turns that entry's table kind into a file type and lists the stored files again. TTableListView
 * shows and selects rows while its CTableList holds the files, so a relisting is followed by
 * MatchRows. The window owns the analysis entries; the analyses list holds bare pointers to them.
 */
#include "tables/TableChooser.h"

#include <algorithm>

#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/framework/Controls.h"
#include "tables/FiledTable.h"
#include "tables/TableFile.h"

namespace {

// The static is built on the first call, so a lister can be installed at any time, even from
// another global's constructor.
TableAnalysisLister& InstalledLister() {
  static TableAnalysisLister lister;
  return lister;
}

}  // namespace

void SetTableAnalysisLister(TableAnalysisLister lister) { InstalledLister() = std::move(lister); }

std::vector<TableAnalysisEntry> ListTableAnalyses() {
  if (InstalledLister()) return InstalledLister()();
  // Without the analyses, the kinds of table stand for them.
  return {
      {"Codon frequency tables (codon usage)", 1, kCodonFrequencyTableKind},
      {"Codon maps (genetic codes)", 1, kCodonMapTableKind},
      {"DNA similarity tables", 1, kDNASimilarityTableKind},
      {"Peptide similarity tables (scoring matrices)", 2, kPeptideSimilarityTableKind},
      {"Peptide scoring tables (residue scales)", 2, kPeptideScoringTableKind},
  };
}

// ---- TTableAnalysisList -------------------------------------------------------------------------

std::string TTableAnalysisList::GetText(const GridCell& cell) const {
  const std::vector<void*>& list = GetList();
  if (cell.row < 1 || cell.row > int32_t(list.size())) return {};
  return static_cast<const TableAnalysisEntry*>(list[size_t(cell.row - 1)])->name;
}

const TableAnalysisEntry* TTableAnalysisList::SelectedEntry() const {
  return static_cast<const TableAnalysisEntry*>(GetSelectedObject());
}

// ---- TTableListView -----------------------------------------------------------------------------

TTableListView::TTableListView() = default;

std::string TTableListView::GetText(const GridCell& cell) const { return fList.GetRowText(cell.row); }

void TTableListView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  // The test for TTableAnalysisList is what makes the cast of changeData valid, since that list's
  // items are TableAnalysisEntry pointers. A null entry is accepted: Rebuild then lists the stored
  // file type again.
  if (change == kSelectionAnnounced && dynamic_cast<TTableAnalysisList*>(changedObject) != nullptr) {
    Rebuild(static_cast<const TableAnalysisEntry*>(changeData));
    return;
  }
  TDependentListView::DoUpdate(change, changedObject, changeData);
}

Str255 TTableListView::GetSelectedName() const { return fList.GetRowText(GetSelectedRow()); }

// Brings the grid to the list's row count by changing its end: with 5 rows and 3 wanted it deletes
// 2 from row 4, with 3 rows and 5 wanted it inserts 2 before row 4. The old selection goes first,
// because the same row number may now stand for another file.
void TTableListView::MatchRows() {
  const int32_t wanted = fList.CountRows();
  DeselectAll(true);
  if (GetNumberOfColumns() == 0) InsColBefore(1, 1, std::max(1, fSize.h));
  if (GetNumberOfRows() > wanted) DelRowAt(wanted + 1, GetNumberOfRows() - wanted);
  else if (GetNumberOfRows() < wanted) InsRowBefore(GetNumberOfRows() + 1, wanted - GetNumberOfRows(), GetNewRowHeight());
  AdjustFrame();
  ForceRedraw();
  SelectRow(wanted > 0 ? 1 : 0);
}

void TTableListView::Rebuild(const TableAnalysisEntry* entry) {
  const OSType type = entry != nullptr ? TableKindToFileType(entry->tableKind) : 0;
  // SetFileType lists the files by itself, so only the case without a usable type calls Rebuild,
  // which keeps the stored type. The user-tables setting is handed back unchanged.
  if (type != 0) fList.SetFileType(type, fList.ListsUserTablesOnly());
  else fList.Rebuild();
  MatchRows();
}

void TTableListView::HideEmptyEntry() {
  fList.HideEmptyEntry();
  MatchRows();
}

void TTableListView::SelectByName(const Str255& name) {
  const int32_t row = fList.FindRowByName(name);
  SelectRow(row);
}

void TTableListView::SetFileType(OSType fileType, bool userTablesOnly) {
  fList.SetFileType(fileType, userTablesOnly);
  MatchRows();
}

void TTableListView::ChooseTable(std::unique_ptr<TFiledTable>& table, std::unique_ptr<TFile>& file, bool copy) {
  // Both are emptied before the selection is tested, so without a selection the caller gets null
  // pointers, not a former table.
  table.reset();
  file.reset();
  if (GetSelectedRow() == 0) return;
  fList.ChooseTable(GetSelectedRow(), table, file, copy);
}

void TTableListView::GetHeaderLines(Str255& line1, Str255& line2) {
  if (GetSelectedRow() == 0) return;
  fList.GetHeaderLines(GetSelectedRow(), line1, line2);
}

// ---- TTableChooser ------------------------------------------------------------------------------

void TTableChooser::DidCreateFromResource() {
  TWindow::DidCreateFromResource();
  fAnalysesList = RequireCast<TTableAnalysisList>(FindSubView('cpit'));
  fTableList = RequireCast<TTableListView>(FindSubView('tnam'));
  Require(fAnalysesList != nullptr);
  if (fTableList != nullptr) {
    // The lists are connected before FillAnalyses selects the first row at the end of this method;
    // later, the table list would miss that selection.
    fAnalysesList->AddDependent(fTableList);
    fTableList->SetDoubleClickEvent(kTableListDoubleClick);
    fTableList->fDismisses = true;
    if (TView* confirm = FindSubView('exst')) fTableList->AddDependent(confirm);
  } else if (TView* confirm = FindSubView('exst')) {
    fAnalysesList->AddDependent(confirm);
    fAnalysesList->SetDoubleClickEvent(kTableListDoubleClick);
    fAnalysesList->fDismisses = true;
  }
  // HandleEvent stores 1 for DNA and 0 for protein, so a stored 0 becomes kind 2 here.
  FillAnalyses(GetPreferenceByte(kSequenceKindPreference, 1) == 1 ? 1 : 2);
}

void TTableChooser::FillAnalyses(int16_t kind) {
  fAnalyses.clear();
  for (const TableAnalysisEntry& entry : ListTableAnalyses())
    if (entry.tableKind != 0 && (kind == 3 || entry.sequenceKind == kind)) fAnalyses.push_back(entry);
  std::vector<void*> pointers;
  // Addresses are taken only once fAnalyses is complete, because push_back can move the entries. A
  // later change to the vector needs a new SetList.
  for (TableAnalysisEntry& entry : fAnalyses) pointers.push_back(&entry);
  fAnalysesList->SetList(pointers);
  fAnalysesList->ForceRedraw();
  if (auto* cluster = RequireCast<TCluster>(FindSubView('atyp'))) cluster->SelectById(kind == 1 ? 'DNA ' : 'PEP ', true);
  fAnalysesList->SelectRow(pointers.empty() ? 0 : 1);
}

void TTableChooser::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* radio = dynamic_cast<TRadio*>(source);
  TView* cluster = FindSubView('atyp');
  // The value test passes over a radio that was switched off, and the superview test passes over
  // radios outside 'atyp'.
  if (eventNumber == mRadioHit && radio != nullptr && cluster != nullptr && radio->GetSuperView() == cluster &&
      radio->GetValue() != 0) {
    const IDType id = radio->GetIdentifier();
    if (id != '    ') {
      const bool dna = id == 'DNA ';
      FillAnalyses(dna ? 1 : 2);
      SetPreferenceByte(dna ? 1 : 0, kSequenceKindPreference);
    }
  }
  TWindow::HandleEvent(eventNumber, source, event);
}

const TableAnalysisEntry* TTableChooser::SelectedAnalysis() const {
  return fAnalysesList != nullptr ? fAnalysesList->SelectedEntry() : nullptr;
}

OSType TTableChooser::SelectedTableFileType() const {
  const TableAnalysisEntry* entry = SelectedAnalysis();
  const OSType type = entry != nullptr ? TableKindToFileType(entry->tableKind) : 0;
  return type != 0 ? type : OSType('Tab9');
}

void TTableChooser::RestrictToUserTables(bool userTablesOnly) {
  if (fTableList != nullptr) fTableList->SetFileType(fTableList->GetFileType(), userTablesOnly);
}

void TTableChooser::HideEmptyEntry() {
  if (fTableList != nullptr) fTableList->HideEmptyEntry();
}

void RegisterTableChooserClasses() {
  RegisterClass<TTableChooser>("TTableChooser");
  RegisterClass<TTableListView>("TTableListView");
  RegisterClass<TTableAnalysisList>("TTableAnalysisList");
}
