/*
 * Runs a modal window that lists table files and hands the caller a copy of the one picked. The
 * window owns the file list and the list view only points at it, so ListTables reloads the view
 * after each refill to keep rows and files in step. The owner must be set before the table kind,
 * because setting the kind asks the owner for the files at once.
 */
#include "analysis/TableBrowser.h"

#include <algorithm>

#include "analysis/AnalysisArgs.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Events.h"
#include "platform/framework/ViewServer.h"

namespace {

constexpr IDType kFolderPopup = 'popp';
constexpr IDType kNameList = 'tnam';
constexpr IDType kChooseButton = 'exst';
constexpr uint8_t kDownArrow = 31;
constexpr uint8_t kUpArrow = 30;
// The popup's items and the table-list keys they ask for.
constexpr OSType kKeys[] = {kAllTablesKey, kShippedTablesKey, kUserTablesKey};

}  // namespace

// ---- TMyTableListView ----------------------------------------------------------------------------

void TMyTableListView::DidCreateFromResource() {
  TTextListView::DidCreateFromResource();
  fSingleSelection = true;
  AddBehavior(new TUpDownKeyBehavior);
  // The list starts empty because the window attaches its files later, in its own
  // DidCreateFromResource.
  SetItemCount(0, false);
}

void TMyTableListView::ReloadItems() {
  const int32_t count = fFiles != nullptr ? int32_t(fFiles->GetCount()) : 0;
  SetItemCount(count, false);
  // Selecting the first row gives GetSelectedFile an answer even if the user never clicks a name.
  if (count >= 1) SelectItem(1, false, true);
  ForceRedraw();
}

std::string TMyTableListView::GetItemText(int32_t item) const {
  if (fFiles == nullptr || item < 1 || item > int32_t(fFiles->GetCount())) return {};
  return TruncatePString(fFiles->At(item)->GetName());
}

// ---- TUpDownKeyBehavior --------------------------------------------------------------------------

bool TUpDownKeyBehavior::DoKeyEvent(TToolboxEvent* event) {
  auto* grid = dynamic_cast<TGridView*>(GetOwner());
  if (grid == nullptr) ThrowCException(memFullErr);
  const uint8_t key = event != nullptr ? event->fCharacter : 0;
  if (key != kDownArrow && key != kUpArrow) return TBehavior::DoKeyEvent(event);
  // With no rows the key is still consumed; the clamping below would otherwise arrive at row 1,
  // which does not exist.
  if (grid->GetNumberOfRows() == 0) return true;
  const GridCell first = grid->FirstSelectedCell();
  const bool none = grid->GetSelection().IsEmpty();
  // The selection stops at the ends: in 5 rows, down from row 5 gives min(6, 5) = 5 and up from
  // row 1 gives max(0, 1) = 1. With nothing selected, either key picks row 1.
  int32_t row = none ? 1 : key == kDownArrow ? std::min(first.row + 1, grid->GetNumberOfRows()) : std::max(first.row - 1, 1);
  const GridCell cell{row, std::max(none ? 1 : first.column, 1)};
  grid->SelectCell(cell, false, true);
  grid->RevealCell(cell);
  return true;
}

// ---- TTableBrowserWindow -------------------------------------------------------------------------

TTableBrowserWindow::TTableBrowserWindow() { fFreeOnClosing = false; }

void TTableBrowserWindow::DidCreateFromResource() {
  TPrimaryWindow::DidCreateFromResource();
  // Set again after the inherited step so that false is what stands: RunTableBrowser holds the
  // window in a unique_ptr, and closing must not free it too.
  fFreeOnClosing = false;
  fPopup = dynamic_cast<TControl*>(FindSubView(kFolderPopup));
  fList = dynamic_cast<TMyTableListView*>(FindSubView(kNameList));
  if (fPopup == nullptr || fList == nullptr) ThrowCException(memFullErr);
  fList->SetFileList(&fFiles);
}

void TTableBrowserWindow::ListTables(OSType key) {
  if (fOwner != nullptr) fOwner->GetTableList(key, fKind, fFiles);
  if (fList != nullptr) fList->ReloadItems();
}

void TTableBrowserWindow::SetTableKind(OSType kind) {
  // The kind is stored first because ListTables reads it, as do later popup choices.
  fKind = kind;
  ListTables(kAllTablesKey);
}

TFile* TTableBrowserWindow::GetSelectedFile() const {
  if (fList == nullptr) return nullptr;
  const std::vector<int32_t> selected = fList->GetSelectedItems();
  // Items count from 1, and the range is checked against the files held now.
  if (selected.empty() || selected.front() < 1 || selected.front() > int32_t(fFiles.GetCount())) return nullptr;
  return fFiles.At(selected.front());
}

void TTableBrowserWindow::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == mPopupHit && source == fPopup) {
    const int32_t item = fPopup->GetValue();
    // Popup items count from 1 and kKeys from 0; other values leave the list unchanged.
    if (item >= 1 && item <= 3) ListTables(kKeys[item - 1]);
    return;
  }
  TPrimaryWindow::HandleEvent(eventNumber, source, event);
}

TFile* RunTableBrowser(TAnalysisArgs& caller, OSType fileType) {
  std::unique_ptr<TWindow> made(NewTemplateWindow(kTableBrowserView, nullptr));
  auto* browser = dynamic_cast<TTableBrowserWindow*>(made.get());
  if (browser == nullptr) ThrowCException(memFullErr);
  browser->SetOwner(&caller);
  browser->SetTableKind(fileType);
  const IDType dismisser = PoseModally(browser);
  TFile* chosen = nullptr;
  // A double click in the list or the choose button confirms; any other dismisser leaves the
  // result null.
  if (dismisser == kNameList || dismisser == kChooseButton)
    if (TFile* file = browser->GetSelectedFile()) chosen = file->Clone();
  browser->Close();
  return chosen;
}

void RegisterTableBrowserClasses() {
  // TUpDownKeyBehavior has no entry here; the list view creates it directly.
  RegisterClass<TTableBrowserWindow>("TTableBrowserWindow");
  RegisterClass<TMyTableListView>("TMyTableListView");
}
