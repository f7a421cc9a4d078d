// Table results views: the results view of table results. Its parts are a part group
// TTableObject ('Tobj') holding a title part ('titl') above a result table view ('tabv'). The
// group gives the table view the results' cell drawer, sizes the table, chooses its grid lines and
// options and keeps the column widths of both display modes; the view adds the table commands
// (copy of the selected cells as text, switching the display mode) and sets the table up again
// when the run finishes. TTextTableResultsView is the same view for text-table results.
//
// Copying (command 104): the title, when it is selected, then the selected cells as tabbed text:
// each row of the selection's bounds gives its selected cells separated by TAB and ends with CR;
// a selection whose bounds start at the corner (row 0 and column 0, as after select-all) starts
// its first line with one TAB standing for the corner, which is never selected. No line ends with
// a TAB. The figure copied while only selected gives, as 'TEXT', what select-all and copy give.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/ResultsView.h"
#include "platform/core/GridDesignator.h"
#include "ui/AnalysisView.h"
#include "platform/framework/Command.h"

class TOutputTitle;
class TResultCellDrawer;
class TResultTableView;
class TStyleSheet;
class TTableResults;

enum : CommandNumber {
  cToggleTableDisplay = 21050,
};
// String list of the display command's texts: 10 while mode 0 shows, 11 while mode 1 shows.
constexpr ResID kTableDisplayTexts = 23800;
constexpr IDType kTableObjectID = 'Tobj';
constexpr IDType kResultTableID = 'tabv';
constexpr IDType kTitlePartID = 'titl';
// The note under a table that shows only some of its rows (string list 23810, ^0 the number of
// rows below the last one shown: 1 for one row, 2 for more; when the last row shown is itself cut
// because it is taller than the figure, 3 for its rest alone, 4 and 5 for its rest and one or more
// rows).
constexpr ResID kTableNoteTexts = 23810;
constexpr int16_t kMoreRowsNoteHeight = 14;
constexpr int16_t kNothingFoundNoteHeight = 22;
// The tallest a table results figure is made to show its rows outside any page layout.
constexpr int32_t kMaxFittedTableHeight = 720;
// The widest a table results figure is made to show its columns outside any page layout.
constexpr int32_t kMaxFittedTableWidth = 1000;

class TTableObject : public TOutputGroup {
 public:
  TTableObject() = default;
  TTableObject(const TTableObject& other, TEventHandler* handler) : TOutputGroup(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TTableObject(*this, handler); }

  // The item must be table results (or none): the drawer is made and given to the table view,
  // which is then configured and reset.
  void SetResultsItem(TAnalysisResults* item) override;
  bool TakesResults(TAnalysisResults* item) override;
  void LayoutChildren() override;
  // Besides its title part it holds the table view, which is no part.
  bool HoldsOtherViews() const override { return true; }
  void DeselectAll(bool redraw) override;
  bool HasSelection() override;

  TTableResults* GetTableResults() const { return fResults; }
  TResultTableView* GetTableView();
  TOutputTitle* GetTitlePart();
  virtual bool EditDrawOptions();
  // Size, grid lines, options and widths from the drawer.
  virtual void ConfigureTable();
  // Row metrics recomputed, whole rows selected, the selection's corner shown.
  virtual bool ResetTable();
  virtual void SelectAllCells();
  // Flips the results' display mode and the panes' formats (with saveWidths: the widths are
  // saved first and the table set up again after).
  void ToggleDisplayMode(bool saveWidths);
  // Both width lists emptied, the columns sized to their contents (nothing stored).
  void ResetStoredWidths();
  // The first selected row (0 when none).
  int32_t GetFirstSelectedRow();
  // Calls the function once for each run of selected cells of one row in the cell pane, with the
  // drawer, the argument and the row.
  void ForEachSelectedRow(void (*function)(TResultCellDrawer* drawer, void* argument, int32_t row), void* argument);

  // The title part's styles, then the first cell's format of each shown pane for both display
  // modes, under the keys of the mode ('rows', 'bods', 'cols'; the last letter one up in mode 1).
  void AddToStyleSheet(TStyleSheet& sheet, int16_t selectionOnly) override;
  // The title part's, then each mode's pane styles (the general entry for the whole table when
  // the sheet names no pane); the table lays itself out again.
  void ApplyStyleSheet(const TStyleSheet* sheet, int16_t selectionOnly, bool redraw) override;

  // The height the group needs to show the title and every row of the table.
  int32_t GetNaturalHeight();
  // The width the group needs to show every column whole.
  int32_t GetNaturalWidth();
  // What the table view does not show of its rows (nothing while it has scroll bars): the rows
  // below the last one it shows, and whether that one is cut (only a row taller than the whole
  // table is: the table otherwise ends at the bottom of its last whole row).
  struct RowsNotShown {
    int32_t rows = 0;
    bool lastRowCut = false;
    bool Any() const { return rows > 0 || lastRowCut; }
  };
  RowsNotShown CountRowsNotShown();
  // The note under the rows of a table that does not show them all: what follows.
  void Draw(const VRect& area) override;
  const VRect& GetMoreRowsNote() const { return fMoreRowsNote; }
  // The strip under the column titles of a finished run's table without rows, which says what
  // was not found; empty otherwise.
  const VRect& GetNothingFoundNote() const { return fNothingFoundNote; }
  bool ShowsNothingFound();

 private:
  TResultCellDrawer* fDrawer = nullptr;  // owned by the table view
  TTableResults* fResults = nullptr;     // owned by the run
  VRect fMoreRowsNote;                   // the note's strip below the rows; empty when all rows show
  VRect fNothingFoundNote;               // the note's strip under the titles of a table without rows
};

class TTableResultsView : public TResultsView {
 public:
  TTableResultsView();
  TTableResultsView(const TTableResultsView& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override;

  int16_t GetResultsMenuID() override { return kTableResultsMenuID; }
  virtual bool ProvidesTableCommands() { return true; }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // Deactivated with a finished run: the widths go into the results.
  void DoActivate(bool active) override;
  // Select-all selects the title and every cell.
  void SelectAllParts() override;

  TTableObject* GetTableObject();
  // The text a copy of the selection puts on the clipboard (Mac OS Roman, CR line ends).
  std::string SelectionText();
  // Copy takes the selected title and cells.
  std::string TextToCopy() override { return SelectionText(); }
  // The text of the title and of every row, as Select All and Copy give it while the view is
  // worked in: what the figure puts on the clipboard as 'TEXT' when it is copied while only
  // selected (beside its picture and its private form).
  std::string TableText();
  bool ProvidesFlavor(OSType flavor) override { return flavor == kTextFlavor || TResultsView::ProvidesFlavor(flavor); }
  void WriteText(CStream_AC& stream) override;

  // The formatting window with the residue axis format and the title format of the results;
  // answers false (the window's items tell their own changes).
  bool EditResultsFormat() override;
  // The table view prints: it gets a printer when attached and loses it when detached.
  void AttachPrintHandler() override;
  void DetachPrintHandler() override;
  TView* GetPrintView() override;
  // Editing in place gives the table its scroll bars and the figure 15 pixels more each way.
  void BeginEditing() override;
  void EndEditing() override;
  bool IsEditing() const override;
  // Sizes the figure to show every row of its table: from its top down to the end of the table,
  // no further than the bottom of the page it starts on (or kMaxFittedTableHeight without pages)
  // nor over a figure below it; a table taller than that says what follows. A figure narrower than
  // its columns is widened to show them whole, no further than the right of that page (or
  // kMaxFittedTableWidth).
  void FitToTable(bool redraw);
  // The table scrolled back to its first row and column.
  void ShowRowsFromTheFirst();

 private:
  TResultTableView* TableView() const;
  // The title (withTitle: when the view has one) and the cells of the set as copied text.
  std::string CellsText(bool withTitle, const TGridViewDesignator& cells);
  // The most the figure's bounds may reach below their top (below) or right of their left side
  // (beside, at the given height) without coming nearer than the notebook's spacing to a figure
  // wholly below them that they overlap across, or wholly right of them that they overlap down
  // (INT32_MAX without one).
  int32_t RoomBeforeFigure(bool below, int32_t height) const;
  // The figure grows by delta while the table view keeps its own size rules out of the change.
  void ResizeKeepingTable(const VPoint& delta);
};

class TTextTableResultsView : public TTableResultsView {
 public:
  TTextTableResultsView() = default;
  TTextTableResultsView(const TTextTableResultsView& other, TEventHandler* handler) : TTableResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override;
  int16_t GetResultsMenuID() override { return kResultsMenuID; }
};


// ---- Summary results views ----
// The view of summary results: the table results view without its table commands, whose own
// commands act on the sequences of the selected rows: 21053 opens each one's document, 21054
// sets up the analysis again for them (not in summary mode), 21055 shows each one's information.
// Its input is the summarised sequences' recorded references; it reports a changed input when one
// of them is gone or was changed since it was analysed.
enum : CommandNumber {
  cOpenSelectedSequences = 21053,
  cAnalyseSelectedSequences = 21054,
  cShowSelectedSequenceInfo = 21055,
};

class TSummaryResults;

// The Info window of summaries (view resource 1028): the analysis figure's fields and 'numb', the
// number of sequences summarised.
constexpr ResID kSummaryInfoView = 1028;

class TSummaryInfo : public TAnalysisInfo {
 public:
  explicit TSummaryInfo(TChildView* figure = nullptr) : TAnalysisInfo(figure, Str255()) {}
  TGeneralInfo* Clone() const override { return new TSummaryInfo(*this); }
  TInfoView* MakeInfoView() override;
};

class TSummaryInfoView : public TAnalysisInfoView {
 public:
  void ShowAll(bool redraw) override;
};

class TSummaryResultsView : public TTableResultsView {
 public:
  TSummaryResultsView() = default;
  TSummaryResultsView(const TSummaryResultsView& other, TEventHandler* handler) : TTableResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override;
  bool ProvidesTableCommands() override { return false; }
  int32_t GetMinimumPartHeight() override { return 48; }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  int16_t GetInputStatus() override;
  void MakeInfo() override;
  void ForEachInput(const std::function<void(TObject*)>& visitor) override;

  void OpenSelectedSequences();
  // Answers whether the analysis was set up and run.
  bool AnalyseSelectedSequences();
  void ShowSelectedSequenceInfo();
  // The rows with a selected cell, in order.
  std::vector<int32_t> SelectedRows();
  TSummaryResults* GetSummaryResults();
};

void RegisterTableResultsViewClasses();
