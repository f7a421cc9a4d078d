// The chooser window of the table commands (view resources 24001 to 24005): the user picks an
// analysis that uses a table ('cpit'), which fixes the kind of table, then one of the stored
// tables of that kind ('tnam'), or the empty entry that stands for a new default table.
//
// 'atyp' is a cluster of two radios, 'DNA ' and 'PEP ': the analyses listed are those of that
// sequence kind, remembered in preference block 20100 (1 DNA, 0 protein). 'exst' confirms; a
// double click in the table list confirms too.
//
// The analyses come from the analysis framework's registry through the lister it installs
// (SetTableAnalysisLister); until one is installed, the list offers the kinds of table themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/framework/Window.h"
#include "tables/TableCommands.h"
#include "ui/DependentControls.h"

class TFiledTable;
class TFile;

constexpr ResID kSequenceKindPreference = 20100;
constexpr EventNumber kTableListDoubleClick = 34;

// One row of the analyses list: its name, its sequence kind (1 DNA, 2 protein) and the kind of
// table it uses (0 none).
struct TableAnalysisEntry {
  Str255 name;
  int16_t sequenceKind = 1;
  int16_t tableKind = 0;
};
using TableAnalysisLister = std::function<std::vector<TableAnalysisEntry>()>;
void SetTableAnalysisLister(TableAnalysisLister lister);
// The installed lister's entries, or the table kinds when none is installed.
std::vector<TableAnalysisEntry> ListTableAnalyses();

// 'cpit': the analyses that use a table, one text row each.
class TTableAnalysisList : public VoidListView {
 public:
  TEventHandler* Clone() override { return new TTableAnalysisList(*this); }
  std::string GetText(const GridCell& cell) const override;
  const TableAnalysisEntry* SelectedEntry() const;
};

// 'tnam': the stored tables of one file type (tables/TableCommands.h's CTableList).
class TTableListView : public TDependentListView {
 public:
  TTableListView();
  TEventHandler* Clone() override { return new TTableListView; }
  std::string GetText(const GridCell& cell) const override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;

  Str255 GetSelectedName() const;
  void HideEmptyEntry();
  // Selects the rows of every file whose name (cut to 63 characters) equals the name.
  void SelectByName(const Str255& name);
  void SetFileType(OSType fileType, bool userTablesOnly);
  OSType GetFileType() const { return fList.GetFileType(); }
  // The table of the selected row (see CTableList::ChooseTable); nothing without a selection.
  void ChooseTable(std::unique_ptr<TFiledTable>& table, std::unique_ptr<TFile>& file, bool copy);
  void GetHeaderLines(Str255& line1, Str255& line2);
  // Lists the files again for the entry's table kind (none: the stored file type).
  void Rebuild(const TableAnalysisEntry* entry);
  CTableList& GetList() { return fList; }

 private:
  void MatchRows();
  CTableList fList;
};

class TTableChooser : public TWindow {
 public:
  TTableChooser() = default;
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // kind: 1 DNA, 2 protein, 3 both.
  void FillAnalyses(int16_t kind);
  OSType SelectedTableFileType() const;
  void RestrictToUserTables(bool userTablesOnly);
  void HideEmptyEntry();
  TTableAnalysisList* GetAnalysesList() const { return fAnalysesList; }
  TTableListView* GetTableList() const { return fTableList; }
  const TableAnalysisEntry* SelectedAnalysis() const;

 private:
  std::vector<TableAnalysisEntry> fAnalyses;
  TTableAnalysisList* fAnalysesList = nullptr;
  TTableListView* fTableList = nullptr;
};

void RegisterTableChooserClasses();
