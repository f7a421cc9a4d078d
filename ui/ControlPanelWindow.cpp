/*
 * Runs the modal windows in which the user edits settings items. The window hands its items to the
 * list view; a selection there is announced to the surrogate view, which swaps in that item's
 * panel, and to the help view, which shows its text. RunModal builds and fills the panels, opens
 * the window, repeats until the user closes it or the items pass validation, reads the values back
 * and takes everything down. Panels belong to their items, so they have to leave the window before
 * its views are deleted. The one-panel dialog follows a similar cycle for one item, without a
 * list.
 */
#include "ui/ControlPanelWindow.h"

#include <algorithm>
#include <exception>

#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/ControlPanelItem.h"

namespace {

MAnalysisPanelServices* gAnalysisPanelServices = nullptr;

constexpr IDType kListViewID = 'nmvw';
constexpr IDType kSurrogateID = 'vwvw';
constexpr IDType kHelpID = 'help';
constexpr IDType kIconsCheckBox = 'tchk';
constexpr int16_t kAnalysisContextMenu = 89;

// Marks the whole tree, not just its root, and leaves the redrawing to the caller.
void ShowTree(TView* view, bool shown) {
  view->Show(shown, false);
  for (TView* sub : view->GetSubViews()) ShowTree(sub, shown);
}

// Searches depth first, a view before its subviews, so an enclosing view that wants the keyboard
// wins over the fields inside it.
TView* FirstTargetIn(TView* view) {
  if (view->WantsToBeTarget()) return view;
  for (TView* sub : view->GetSubViews())
    if (TView* found = FirstTargetIn(sub)) return found;
  return nullptr;
}

void SetButtonTitle(TWindow* window, IDType id, const Str255& title) {
  if (auto* control = dynamic_cast<TControl*>(window->FindSubView(id))) control->SetTitle(title, true);
}

}  // namespace

MAnalysisPanelServices::~MAnalysisPanelServices() = default;
void SetAnalysisPanelServices(MAnalysisPanelServices* services) { gAnalysisPanelServices = services; }
MAnalysisPanelServices* GetAnalysisPanelServices() { return gAnalysisPanelServices; }

// ---- TControlPanelListView ----

TControlPanelListView::TControlPanelListView() { fSingleSelection = true; }

void TControlPanelListView::DidCreateFromResource() {
  VoidListView::DidCreateFromResource();
  // Set after the base has done its own setup from the resource, so these values win.
  fShowIcons = true;
  fWantsTarget = true;
  fSingleSelection = true;
}

TControlPanelItem* TControlPanelListView::ItemAt(int32_t row) const {
  const auto& list = GetList();
  // Rows count from 1 and row 0 means no selection, so row 1 is list[0]. The cast holds because
  // GiveListToView fills the list with TControlPanelItem pointers.
  return row >= 1 && row <= int32_t(list.size()) ? static_cast<TControlPanelItem*>(list[size_t(row - 1)]) : nullptr;
}

int32_t TControlPanelListView::GetNewRowHeight() {
  return fShowIcons ? kIconRowHeight : VoidListView::GetNewRowHeight();
}

void TControlPanelListView::SetShowIcons(bool showIcons) {
  if (showIcons == fShowIcons) return;
  fShowIcons = showIcons;
  const int32_t rows = GetNumberOfRows();
  // Rows are taken out and put back to give them the new height. The selection is kept aside
  // meanwhile and assigned directly, as the same item stays selected.
  const TGridViewDesignator selection = fSelection;
  if (rows > 0) DelRowAt(1, rows);
  if (rows > 0) InsRowBefore(1, rows, GetNewRowHeight());
  fSelection = selection;
  AdjustFrame();
  ForceRedraw();
  if (const int32_t row = GetSelectedRow()) RevealCell(GridCell{row, 1});
}

std::string TControlPanelListView::GetText(const GridCell& cell) const {
  TControlPanelItem* item = ItemAt(cell.row);
  return item != nullptr ? item->GetName() : std::string();
}

void TControlPanelListView::DrawCell(const GridCell& cell, const VRect& rect) {
  TControlPanelItem* item = ItemAt(cell.row);
  if (item == nullptr) return;
  const Str255 name = item->GetName();
  Rect r = ViewToQDRect(rect);
  if (fShowIcons) {
    bool isColour = false;
    if (CIconHandle icon = item->GetIcon(isColour)) {
      const int16_t room = int16_t(r.Height() - kIconRowTextHeight);
      const int16_t top = int16_t(r.top + std::max(0, (room - 32) / 2));
      // In a cell 100 wide the icon starts (100 - 32) / 2 = 34 from the left; in one narrower than
      // 32 it starts at the edge.
      const int16_t left = int16_t(r.left + std::max(0, (r.Width() - 32) / 2));
      Rect iconRect{top, left, int16_t(top + 32), int16_t(left + 32)};
      PenNormal();
      PlotCIcon(&iconRect, icon);
    }
  }
  // The name takes the bottom of the row (all of it without icons).
  FontInfo info;
  GetFontInfo(&info);
  const int16_t textTop = fShowIcons ? int16_t(r.bottom - kIconRowTextHeight - 2) : r.top;
  // Without icons the line is centred: with height 16, ascent 12 and descent 4 the baseline lies
  // (16 + 12 - 4) / 2 = 12 below the top, leaving 4 for the descent.
  const int16_t baseline = int16_t(fShowIcons ? r.bottom - 4 : textTop + (r.Height() + info.ascent - info.descent) / 2);
  const int16_t width = StringWidth(name);
  const int16_t left = fShowIcons ? int16_t(r.left + std::max(0, (r.Width() - width) / 2)) : int16_t(r.left + fTextInset);
  MoveTo(left, baseline);
  DrawString(name);
}

void TControlPanelListView::ListChanged(void* list) {
  VoidListView::ListChanged(list);
  // A list that has rows but no selection gets its first row selected, so that a panel can be
  // shown.
  if (GetNumberOfRows() >= 1 && GetSelectedRow() == 0) SelectRow(1);
}

TMenu* TControlPanelListView::GetContextualMenu(const VPoint& where, TToolboxEvent* event) {
  TWindow* window = GetWindow();
  // The window decides on the menu, so a click in the list offers the same one as a click
  // elsewhere in the window.
  return window != nullptr ? window->GetContextualMenu(where, event) : nullptr;
}

// ---- TSurrogateView, THelpText ----

void TSurrogateView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  // Both changes carry the item as their data. The second one lets the one-panel dialog, which has
  // no list, show its panel and, with a null item, take it away.
  if (change == kSelectionAnnounced || change == kItemSettingsReadBack)
    return ShowPanelOf(static_cast<TControlPanelItem*>(changeData));
  TView::DoUpdate(change, changedObject, changeData);
}

void TSurrogateView::ShowPanelOf(TControlPanelItem* item) {
  TWindow* window = GetWindow();
  // Only this window's own target gives way: the panel may change while another window is in
  // front (the results of a run open in a new notebook while the setup panel is still up), and
  // that window keeps its target and with it the menus.
  if (window != nullptr) {
    // The target is given up before the panels leave, so that the window does not keep a field
    // that is no longer inside it.
    if (TEventHandler* target = window->GetTarget(); target != nullptr && target != window) target->ResignTarget();
    window->SetTarget(nullptr);
  }
  // A copy is walked because RemoveSubView changes the list. The panels are detached, not deleted:
  // their items own them.
  for (TView* panel : std::vector<TView*>(GetSubViews())) {
    ShowTree(panel, false);
    RemoveSubView(panel);
  }
  if (item != nullptr && item->GetView() != nullptr) {
    TView* panel = item->GetView();
    AddSubView(panel);
    ShowTree(panel, true);
    // The panel was outside the window when that was last activated or deactivated, so it is
    // brought into the same state now.
    if (window != nullptr) panel->Activate(window->IsActiveWindow());
  }
  if (window != nullptr) {
    if (TView* target = FirstTargetIn(this))
      target->BecomeTarget();
    else
      window->SetTarget(nullptr);
  }
  ForceRedraw();
  MarkMenusNeedSetup();
}

void THelpText::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change != kSelectionAnnounced) return TStaticText::DoUpdate(change, changedObject, changeData);
  auto* item = static_cast<TControlPanelItem*>(changeData);
  SetText(item != nullptr ? item->GetHelpText() : std::string(), true);
}

void THelpText::SetText(const std::string& text, bool redraw) {
  TStaticText::SetText(text, redraw);
  TScroller* scroller = GetScroller(true);
  if (scroller == nullptr) return;
  // The text is at least as high as the scroller: in a scroller of 200, a text needing 120 gets
  // 200 and one needing 300 gets 300. The limits depend on this size, so they follow the resize,
  // and the scroll to the top comes last.
  const int32_t height = std::max(NeededHeight(), scroller->GetSize().v);
  if (height != fSize.v) Resize(VPoint{height, fSize.h}, redraw);
  UpdateScrollerLimits(redraw);
  scroller->ScrollTo(VPoint{0, 0}, redraw);
}

// ---- TControlPanelWindow ----

TControlPanelWindow::TControlPanelWindow() { fFreeOnClosing = false; }

TControlPanelWindow::~TControlPanelWindow() {
  // The panels belong to their items: they leave the window before it deletes its views.
  for (TControlPanelItem* item : fItems)
    if (TView* panel = item->GetView(); panel != nullptr && panel->GetSuperView() != nullptr)
      panel->GetSuperView()->RemoveSubView(panel);
}

void TControlPanelWindow::DidCreateFromResource() {
  TPrimaryWindow::DidCreateFromResource();
  // Set again after the base's setup. RunModal still uses the window after Close, so closing must
  // not delete it.
  fFreeOnClosing = false;
  // The window erases its own background (TWindow::Draw), so no erasing adorner is needed.
  fListView = RequireCast<TControlPanelListView>(FindSubView(kListViewID));
  FailNIL(fListView);
  if (TView* surrogate = FindSubView(kSurrogateID)) fListView->AddDependent(surrogate);
  if (TView* help = FindSubView(kHelpID)) fListView->AddDependent(help);
  GiveListToView();
}

void TControlPanelWindow::SetTarget(TEventHandler* target) {
  // Told to the target this window had, not to the front window's (which may be another).
  if (TEventHandler* current = GetTarget(); current != nullptr && current != target)
    current->HandleEvent(kTargetChangingEvent, current, nullptr);
  TPrimaryWindow::SetTarget(target);
}

void TControlPanelWindow::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* box = dynamic_cast<TCheckBox*>(source);
  if (eventNumber == mCheckBoxHit && box != nullptr && box->GetIdentifier() == kIconsCheckBox) {
    if (fListView != nullptr) fListView->SetShowIcons(box->IsOn());
    // TAnalysisPanelWindow reads this byte when it is created, so the choice carries over to the
    // next window.
    SetPreferenceByte(box->IsOn() ? 1 : 0, kPanelPreferenceBlock);
    return;
  }
  TPrimaryWindow::HandleEvent(eventNumber, source, event);
}

void TControlPanelWindow::GiveListToView() {
  // The list view is given the address of this member, so the pointers must be refilled, and the
  // view told, after a change to fItems.
  fListPointers.assign(fItems.begin(), fItems.end());
  if (fListView != nullptr) fListView->DoUpdate(kListViewTakeList, nullptr, &fListPointers);
}

TControlPanelItem* TControlPanelWindow::GetSelectedItem() const {
  return fListView != nullptr ? static_cast<TControlPanelItem*>(fListView->GetSelectedObject()) : nullptr;
}

void TControlPanelWindow::SelectItem(TControlPanelItem* item) {
  if (fListView == nullptr) return;
  // Selecting the selected item again shows its panel again.
  if (item != nullptr && item == GetSelectedItem()) fListView->SelectObject(nullptr);
  fListView->SelectObject(item);
  if (const int32_t row = fListView->GetSelectedRow()) fListView->RevealCell(GridCell{row, 1});
}

void TControlPanelWindow::UpdateViews() {
  for (TControlPanelItem* item : fItems) item->UpdateView();
}

void TControlPanelWindow::UpdateItems() {
  for (TControlPanelItem* item : fItems) item->UpdateFromView();
}

bool TControlPanelWindow::ValidateSelected() {
  TControlPanelItem* item = GetSelectedItem();
  return item != nullptr && item->Validate();
}

bool TControlPanelWindow::ValidateAll() {
  // Showing the current panel again makes its active field resign the keyboard before the checks
  // begin.
  SelectItem(GetSelectedItem());
  for (TControlPanelItem* item : fItems) {
    int32_t code = 0;
    // A panel out of sight is hidden whole; shown, all of it is (ShowTree).
    TView* panel = item->GetView();
    if (TView* field = panel != nullptr ? FirstRefusingView(panel, code, HiddenViews::kChecked) : nullptr) {
      // Shown first, so that the field can take the keyboard when it reports.
      SelectItem(item);
      field->ReportValidationError(code);
      return false;
    }
    // The item's own check comes after those of its fields, so it runs on entries that are
    // acceptable one by one. The first failure ends the loop, and the user sees one error at a
    // time.
    if (item->Validate()) continue;
    SelectItem(item);
    item->ReportInvalid();
    return false;
  }
  return true;
}

void TControlPanelWindow::AddItem(TControlPanelItem* item, bool atFront) {
  InsertItemBefore(item, atFront && !fItems.empty() ? fItems.front() : nullptr);
}

void TControlPanelWindow::InsertItemBefore(TControlPanelItem* item, TControlPanelItem* before) {
  if (item == nullptr) return;
  // When before is null or not in the list, find gives the end and the item is appended: A, B
  // becomes A, B, new.
  fItems.insert(std::find(fItems.begin(), fItems.end(), before), item);
  GiveListToView();
  // The other panels were built when the window opened. A late item needs its own built and filled
  // before SelectItem can show it.
  if (fShowingModally) {
    item->MakeView(true);
    item->UpdateView();
    SelectItem(item);
  }
}

void TControlPanelWindow::RemoveItem(TControlPanelItem* item) {
  auto it = std::find(fItems.begin(), fItems.end(), item);
  if (it == fItems.end()) return;
  if (fShowingModally) {
    // Selecting row 0 takes the panel out of sight first. The values are then read while the
    // controls still exist, and the panel is deleted last.
    if (fListView != nullptr) fListView->SelectRow(0);
    item->UpdateFromView();
    item->DisposeView();
  }
  fItems.erase(it);
  GiveListToView();
}

void TControlPanelWindow::MakeItemViews() {
  for (TControlPanelItem* item : fItems) item->MakeView(true);
}

void TControlPanelWindow::DisposeItemViews() {
  // Panels are detached from the surrogate before their items delete them.
  if (TView* surrogate = FindSubView(kSurrogateID))
    for (TView* panel : std::vector<TView*>(surrogate->GetSubViews())) surrogate->RemoveSubView(panel);
  for (TControlPanelItem* item : fItems) item->DisposeView();
  // The items themselves live on, as the window only borrows them; the emptied list keeps no
  // pointers to them.
  fItems.clear();
  GiveListToView();
}

void TControlPanelWindow::ShowFailure(const std::exception& failure) {
  if (TDispatcher* dispatcher = TDispatcher::Get()) dispatcher->ReportFailure(failure);
}

bool TControlPanelWindow::RunLoop() {
  for (;;) {
    // An answer other than the run button ends the loop with false. After a failed validation the
    // still open window is posed again.
    if (PoseModally(this) != kRunButton) return false;
    if (ValidateAll()) return true;
  }
}

void TControlPanelWindow::EndModal() {
  // Cleared first, so that an item added or removed during the teardown no longer touches panels.
  fShowingModally = false;
  if (fListView != nullptr) fListView->SelectRow(0);
  DisposeItemViews();
  Close();
}

bool TControlPanelWindow::RunModal(TControlPanelItem* first) {
  bool result = false;
  try {
    // The controls must exist before UpdateView can fill them, and they are filled before the
    // window opens, so the user does not see them empty.
    MakeItemViews();
    UpdateViews();
    fShowingModally = true;
    Open();
    SelectItem(first != nullptr ? first : fItems.empty() ? nullptr : fItems.front());
    result = RunLoop();
    // When the window is closed instead, the typed values go with the panels, and the items keep
    // their old ones.
    if (result) UpdateItems();
  } catch (const std::exception& failure) {
    // The window ends as closed, after the user has seen what went wrong.
    result = false;
    ShowFailure(failure);
  }
  // Outside the try block, so the panels are taken down and the window closed after a caught
  // failure too.
  EndModal();
  return result;
}

// ---- TAnalysisPanelWindow ----

void TAnalysisPanelWindow::DidCreateFromResource() {
  TControlPanelWindow::DidCreateFromResource();
  SetButtonTitle(this, kRunButton, "Run");
  SetButtonTitle(this, kCloseButton, "Close");
  // With no stored preference the default 0 gives a list without icons. List and check box are set
  // from the same value, so they agree from the start.
  const bool icons = GetPreferenceByte(kPanelPreferenceBlock, 0) != 0;
  if (fListView != nullptr) fListView->SetShowIcons(icons);
  if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(kIconsCheckBox))) box->SetOn(icons, false);
}

void TAnalysisPanelWindow::EnableRemoveAnalysis(int32_t removed) {
  const int32_t count = int32_t(fItems.size()) - removed;
  const int32_t row = fListView != nullptr ? fListView->GetSelectedRow() : 0;
  // The last two items cannot be removed: with five items and removed 0, row 3 passes (3 + 2 <= 5)
  // and row 4 does not.
  Enable(cRemoveAnalysis, count > 0 && row >= 1 && row + 2 <= count);
}

void TAnalysisPanelWindow::EnableMenuCommands() {
  TControlPanelWindow::EnableMenuCommands();
  Enable(cSaveSetupAs, true);
  Enable(cAddAnalysis, true);
  Enable(cSaveSetup, GetTitle() != "New Setup");
  EnableRemoveAnalysis(0);
  if (gAnalysisPanelServices != nullptr) gAnalysisPanelServices->EnableSavedSetups();
}

bool TAnalysisPanelWindow::HandleMenuCommand(CommandNumber command) {
  switch (command) {
    case cAddAnalysis:
      Changed(kPanelAddAnalysis, nullptr);
      return true;
    case cSaveSetupAs:
      // The panels are read back before the announcement, so dependents that save the setup find
      // the values just typed.
      UpdateItems();
      Changed(kPanelSaveAsNamed, nullptr);
      return true;
    case cRemoveAnalysis:
      Changed(kPanelRemoveAnalysis, nullptr);
      EnableRemoveAnalysis(1);
      return true;
    case cSaveSetup:
      UpdateItems();
      Changed(kPanelSave, nullptr);
      return true;
    default:
      return TControlPanelWindow::HandleMenuCommand(command);
  }
}

void TAnalysisPanelWindow::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == mButtonHit)
    if (auto* button = dynamic_cast<TView*>(source); button != nullptr && button->GetIdentifier() == 'dump')
      Changed(kPanelDumpPressed, nullptr);
  // The event goes on to the base also after a 'dump' press, so that button still gets its normal
  // handling.
  TControlPanelWindow::HandleEvent(eventNumber, source, event);
}

TMenu* TAnalysisPanelWindow::GetContextualMenu(const VPoint& where, TToolboxEvent* event) {
  (void)where;
  (void)event;
  return GetMenuById(kAnalysisContextMenu);
}

bool TAnalysisPanelWindow::RunModal(TControlPanelItem* first) {
  bool ran = false;
  bool failed = false;
  try {
    MakeItemViews();
    UpdateViews();
    fShowingModally = true;
    Open();
    SelectItem(first != nullptr ? first : fItems.empty() ? nullptr : fItems.front());
    ran = RunLoop();
    // The values typed stay with the items even when the window is closed.
    UpdateItems();
    // Sent while the items are still in the window and after the last of them was read, so
    // dependents see a complete set of values.
    Changed(kPanelValuesReadBack, nullptr);
    if (ran) {
      // Calling back() on an empty vector is undefined, so an empty list is turned into a failure
      // first. The services are given the last item, which makes the order of the items matter.
      Require(!fItems.empty());
      if (gAnalysisPanelServices != nullptr) gAnalysisPanelServices->PrepareOutputLocation(*fItems.back());
    }
  } catch (const std::exception& failure) {
    ran = false;
    failed = true;
    ShowFailure(failure);
  }
  EndModal();
  // After a failure dependents hear neither kPanelRun nor kPanelClosed.
  if (failed) return false;
  try {
    // Announced after EndModal, so the window is already closed and its item list empty when
    // dependents act. A failure in them is shown to the user but does not change the result.
    Changed(ran ? kPanelRun : kPanelClosed, nullptr);
  } catch (const std::exception& failure) {
    ShowFailure(failure);
  }
  return ran;
}

void TAnalysisPanelWindow::SetPriorityState(bool on) {
  if (auto* box = dynamic_cast<TCheckBox*>(FindSubView('hPri'))) box->SetOn(on, true);
}

bool TAnalysisPanelWindow::GetPriorityState() const {
  // FindSubView is not const, hence the cast; nothing in the window is changed.
  auto* box = dynamic_cast<TCheckBox*>(const_cast<TAnalysisPanelWindow*>(this)->FindSubView('hPri'));
  return box != nullptr && box->IsOn();
}

void TAnalysisPanelWindow::ShowCounts(int16_t analyses, int16_t inputs, int16_t outputs) {
  const std::pair<IDType, int16_t> counts[] = {{'aCnt', analyses}, {'iCnt', inputs}, {'oCnt', outputs}};
  for (const auto& [id, value] : counts)
    if (auto* text = dynamic_cast<TStaticText*>(FindSubView(id))) text->SetText(NumToString(value), true);
}

void TAnalysisPanelWindow::SetUpOutputLocationMenu(bool flag) {
  if (!fItems.empty() && gAnalysisPanelServices != nullptr)
    gAnalysisPanelServices->SetUpLocationMenu(*fItems.back(), flag);
}

// ---- TPrefsPanelWindow, TFormattingPanelWindow ----

void TPrefsPanelWindow::DidCreateFromResource() {
  TControlPanelWindow::DidCreateFromResource();
  SetButtonTitle(this, kRunButton, "OK");
}

void TFormattingPanelWindow::DidCreateFromResource() {
  TControlPanelWindow::DidCreateFromResource();
  SetButtonTitle(this, kRunButton, "Reformat");
}

// ---- The one-panel dialog ----

void TOnePanelView::DidCreateFromResource() {
  TView::DidCreateFromResource();
  fItem = nullptr;
  if (TView* surrogate = FindSubView(kSurrogateID)) AddDependent(surrogate);
}

bool TOnePanelView::ValidateItem() { return fItem != nullptr && fItem->Validate(); }

bool TOnePanelView::RunModal() {
  TWindow* window = GetWindow();
  bool result = false;
  try {
    for (;;) {
      if (PoseModally(window) != 'proc') break;
      if (!ValidateItem()) {
        if (fItem != nullptr) fItem->ReportInvalid();
        continue;
      }
      // fItem is not null here, since ValidateItem answers false without an item.
      fItem->UpdateFromView();
      result = true;
      break;
    }
  } catch (const std::exception& failure) {
    result = false;
    if (TDispatcher* dispatcher = TDispatcher::Get()) dispatcher->ReportFailure(failure);
  }
  // The null item makes the surrogate let go of the panel before the item deletes it. This happens
  // whichever way the dialog ended.
  Changed(kItemSettingsReadBack, nullptr);
  if (fItem != nullptr) fItem->DisposeView();
  if (window != nullptr) window->Show(false, false);
  return result;
}

TControlPanelWindow* MakeControlPanelWindow(uint32_t kind) {
  // Kinds 0, 1 and 2 map to consecutive view ids from kFirstControlPanelView; a larger kind shares
  // the one other view.
  const ResID id = kind <= 2 ? ResID(kFirstControlPanelView + int32_t(kind)) : ResID(kOtherControlPanelView);
  TWindow* window = NewTemplateWindow(id, nullptr);
  if (window == nullptr) ThrowCException(memFullErr);
  auto* panel = dynamic_cast<TControlPanelWindow*>(window);
  if (panel == nullptr) {
    // A window of the wrong class is deleted before the throw, as nobody else holds it.
    delete window;
    RequireThrow();
  }
  return panel;
}

TOnePanelView* MakeOnePanelDialog(TControlPanelItem* item, const Str255& buttonTitle) {
  std::unique_ptr<TWindow> window(NewTemplateWindow(kOnePanelDialogView, nullptr));
  if (window == nullptr) ThrowCException(memFullErr);
  window->SetTitle(item->GetName());
  TOnePanelView* holder = RequireCast<TOnePanelView>(window->FindSubView('gold'));
  FailNIL(holder);
  TButton* proc = RequireCast<TButton>(window->FindSubView('proc'));
  FailNIL(proc);
  proc->SetTitle(buttonTitle, true);
  holder->SetItem(item);
  item->MakeView(true);
  item->UpdateView();
  // The panel is built and filled first; this announcement then makes the surrogate show it.
  holder->Changed(kItemSettingsReadBack, item);
  // Until here a throw deletes the window. From now on the caller has it, reachable through the
  // returned view's GetWindow.
  window.release();
  return holder;
}

// View resources name these classes, so this must run before such windows are made from their
// templates.
void RegisterControlPanelClasses() {
  RegisterClass<TControlPanelListView>("TControlPanelListView");
  RegisterClass<TSurrogateView>("TSurrogateView");
  RegisterClass<TControlPanelWindow>("TControlPanelWindow");
  RegisterClass<TAnalysisPanelWindow>("TAnalysisPanelWindow");
  RegisterClass<TPrefsPanelWindow>("TPrefsPanelWindow");
  RegisterClass<TFormattingPanelWindow>("TFormattingPanelWindow");
  RegisterClass<TOnePanelView>("TOnePanelView");
  RegisterClass<THelpText>("THelpText");
}
