/*
 * Shows the motifs as a list with check marks and carries out the panel's buttons. The marks live
 * in the list view's rows and are separate from its selection: marks make up the chosen group,
 * while the selection decides which documentation is shown and which rows the space bar toggles.
 * When the motif files are reloaded, the marks travel as motif numbers in a TGroupList, because
 * row numbers may change with the new data.
 */
#include "analyses/protein/PrositeChooser.h"

#include <algorithm>
#include <memory>

#include "analyses/protein/PrositeConvert.h"
#include "analyses/protein/PrositeResults.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Events.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

constexpr ResID kMessageAlert = 1002;
// The name is indented past the check mark, ticked or not.
constexpr int32_t kNameIndent = 15;
constexpr IDType kGroupListID = 'grpL';
constexpr IDType kLabelID = 'txTV';

}  // namespace

// ---- TPrositeGroupView ---------------------------------------------------------------------------

std::string TPrositeGroupView::GetItemText(int32_t item) const {
  return item >= 1 && item <= int32_t(fRows.size()) ? fRows[size_t(item - 1)].name : std::string();
}

// The new rows are read into a local list first, so an exception while reading leaves the old rows
// in place. A null stream empties the list. New rows start without a mark.
void TPrositeGroupView::LoadMotifList(CStream_AC* stream) {
  std::vector<Row> rows;
  if (stream != nullptr)
    for (const PrositeListItem& item : ReadPrositeMotifList(*stream)) rows.push_back(Row{item.displayName, false, item.motifNumber});
  fRows = std::move(rows);
  // The selection refers to rows of the old list, so it is dropped before the count changes.
  DeselectAll(false);
  SetItemCount(int32_t(fRows.size()), false);
  ForceRedraw();
}

void TPrositeGroupView::SetRowChosen(int32_t row, bool chosen) {
  // Rows count from 1 and fRows from 0. A row already in the wanted state returns early, so only
  // cells that really change are redrawn.
  if (row < 1 || row > int32_t(fRows.size()) || fRows[size_t(row - 1)].chosen == chosen) return;
  fRows[size_t(row - 1)].chosen = chosen;
  InvalidateCell(GridCell{row, 1});
}

void TPrositeGroupView::ToggleRow(int32_t row) {
  // The range is checked here as well, because fRows is indexed to work out the argument before
  // SetRowChosen can test the row.
  if (row >= 1 && row <= int32_t(fRows.size())) SetRowChosen(row, !fRows[size_t(row - 1)].chosen);
}

void TPrositeGroupView::SetAllChosen(bool chosen) {
  for (int32_t row = int32_t(fRows.size()); row >= 1; --row) SetRowChosen(row, chosen);
}

bool TPrositeGroupView::HasChosen() const {
  return std::any_of(fRows.rbegin(), fRows.rend(), [](const Row& row) { return row.chosen; });
}

// Each row is set one way or the other, so marks outside the group are cleared. Group numbers that
// match no row are ignored.
void TPrositeGroupView::SetChosenFromGroup(const TGroupList& group) {
  for (int32_t row = 1; row <= int32_t(fRows.size()); ++row)
    SetRowChosen(row, group.Contains(int32_t(fRows[size_t(row - 1)].motifNumber)));
}

void TPrositeGroupView::GetChosenGroup(TGroupList& group) const {
  // The group is replaced, not added to: whatever it held before is gone.
  group.DeleteAll();
  for (auto row = fRows.rbegin(); row != fRows.rend(); ++row)
    if (row->chosen) group.Insert(int32_t(row->motifNumber));
}

bool TPrositeGroupView::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) {
  GridCell cell;
  // A click anywhere in a row toggles its mark, and the inherited call still handles the same
  // click. A disabled list skips only the toggling.
  if (IsEnabled() && GetCell(where, cell)) ToggleRow(cell.row);
  return TTextListView::DoMouseCommand(where, event, hysteresis);
}

bool TPrositeGroupView::DoKeyEvent(TToolboxEvent* event) {
  if (event != nullptr && event->fCharacter == kSpaceCharCode && IsEnabled()) {
    // Each selected row is flipped by itself, so a mixed selection stays mixed. The key counts as
    // handled even when nothing is selected.
    for (int32_t row : GetSelectedItems()) ToggleRow(row);
    return true;
  }
  return TTextListView::DoKeyEvent(event);
}

void TPrositeGroupView::DrawCell(const GridCell& cell, const VRect& rect) {
  if (rect.right <= rect.left) return;
  if (cell.row >= 1 && cell.row <= int32_t(fRows.size()) && fRows[size_t(cell.row - 1)].chosen) {
    // The check mark: a tick drawn in the space before the name.
    const Rect r = ViewToQDRect(rect);
    // With top 10 and bottom 26 the middle is 18, and the tick runs through heights 17, 20 and 13.
    // Its last point is at left + 10, so even with the 2-pixel pen it stays clear of the name at
    // left + 15.
    const int16_t middle = int16_t((r.top + r.bottom) / 2);
    PenSize(2, 2);
    MoveTo(int16_t(r.left + 2), int16_t(middle - 1));
    LineTo(int16_t(r.left + 5), int16_t(middle + 2));
    LineTo(int16_t(r.left + 10), int16_t(middle - 5));
    // The pen size belongs to the port, so it is put back for whatever is drawn next.
    PenSize(1, 1);
  }
  VRect named = rect;
  named.left += kNameIndent;
  TTextListView::DrawCell(cell, named);
}

// ---- TPrositeChooserView -------------------------------------------------------------------------

void TPrositeChooserView::DidCreateFromResource() {
  TAnalysisArgsView::DidCreateFromResource();
  fGroupView = RequireCast<TPrositeGroupView>(FindSubView(kGroupListID));
}

void TPrositeChooserView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // An event without a source gets an identifier that matches none of the buttons and falls
  // through to the inherited handler.
  const IDType id = source != nullptr ? source->GetIdentifier() : kNoIdentifier;
  if (eventNumber == mButtonHit && fGroupView != nullptr) {
    switch (id) {
      case 'selA': fGroupView->SetAllChosen(true); return;
      case 'desA': fGroupView->SetAllChosen(false); return;
      case 'docB': ShowDocumentationOfSelection(); return;
      case 'inst': {
        // The marks are saved before the command runs, since reloading the list builds unmarked
        // rows. If the command returns false, the list stays as it is.
        TGroupList ticked;
        fGroupView->GetChosenGroup(ticked);
        if (RunInstallPrositeCommand()) ShowMotifFiles(ticked);
        return;
      }
      default: break;
    }
  }
  TAnalysisArgsView::HandleEvent(eventNumber, source, event);
}

bool TPrositeChooserView::ValidateChoice() {
  // Only marks count here; a row that is merely selected is not a choice.
  if (fGroupView != nullptr && fGroupView->HasChosen()) return true;
  ParamText(GetIndString(kChoiceMessages, kNoMotifChosenItem));
  Alert(kMessageAlert);
  return false;
}

void TPrositeChooserView::ShowMotifFiles(const TGroupList& group) {
  std::unique_ptr<FileStream> data = OpenPrositeData(true);
  if (fGroupView != nullptr) {
    // Loading comes before marking, because it replaces the rows and their marks. Without a data
    // file the list becomes empty and the label says so.
    fGroupView->LoadMotifList(data.get());
    fGroupView->SetChosenFromGroup(group);
  }
  if (auto* label = dynamic_cast<TStaticText*>(FindSubView(kLabelID))) label->SetText(PrositeFilesLabel(data.get()), true);
  if (auto* install = FindSubView('inst')) install->ForceRedraw();
}

// Uses fGroupView without a test; HandleEvent calls it only when the list view exists.
void TPrositeChooserView::ShowDocumentationOfSelection() {
  std::unique_ptr<FileStream> data = OpenPrositeData();
  if (data == nullptr) return;
  std::vector<int32_t> entries;
  for (int32_t row : fGroupView->GetSelectedItems())
    if (row <= int32_t(fGroupView->GetRows().size()))
      if (int32_t entry = FindEntryOfMotif(*data, fGroupView->GetRows()[size_t(row - 1)].motifNumber); entry > 0)
        entries.push_back(entry);
  // The entry numbers are gathered first so that the data file can be closed before any
  // documentation is shown.
  data.reset();
  for (int32_t entry : entries) ShowPrositeDocumentation(entry);
}

Str255 PrositeFilesLabel(CStream_AC* data) {
  // The text is cut to at most 63 characters; a shorter one stays whole.
  if (data == nullptr) return GetIndString(kPrositeStrings, kPrositeNoMotifsItem).substr(0, 63);
  return ReadPrositeTitle(*data);
}

// Returns the entry's number, counted from 1, or 0 when no entry has the motif. If several match,
// the first wins.
int32_t FindEntryOfMotif(CStream_AC& data, int16_t motifNumber) {
  const PrositeDataHeader header = ReadPrositeDataHeader(data);
  // The index begins where the header ends, so the position must be taken right after the header
  // is read.
  const int64_t indexStart = data.GetPosition();
  for (int32_t entry = 1; entry <= header.entryCount; ++entry) {
    // Index records are 6 bytes apart: entry 4 lies 18 bytes past the start.
    data.SetPosition(indexStart + 6 * int64_t(entry - 1));
    PrositeDataIndex index;
    index.ReadFrom(data);
    // An entry without a positive record offset is passed over even if its motif number matches.
    if (index.recordOffset > 0 && index.motifNumber == motifNumber) return entry;
  }
  return 0;
}

void RegisterPrositeChooserClasses() {
  RegisterClass<TPrositeGroupView>("TPrositeGroupView");
  RegisterClass<TPrositeChooserView>("TPrositeChooserView");
}
