// Control-panel windows: one modal window edits a set of settings items. The list of the items
// (names, and 32 x 32 icons when shown) is on one side, the selected item's panel beside it, its
// help text under the list, and the buttons that confirm (' run') or close ('canc'). The window
// borrows the items: their owner adds them (AddItem), runs the window (RunModal), reads the
// outcome and deletes the window.
//
// Views found by identifier: 'nmvw' the list (a TControlPanelListView; required), 'vwvw' the
// holder of the selected item's panel (TSurrogateView), 'help' the help text (THelpText), 'tchk'
// the check box that shows the icons, and in the analysis window 'dump', 'hPri', 'aCnt', 'iCnt',
// 'oCnt'. 'View' resources: 29104 + kind for kinds 0 (analysis set-up), 1 (formatting) and 2
// (preferences), 29101 for other kinds; the one-panel dialog is 29100 ('gold' the panel holder,
// 'proc' its confirming button).
//
// The list's selection is announced to 'vwvw' and 'help' (1505 with the item). Validation keeps
// the window up with the first invalid item selected, its own message shown (ReportInvalid). A
// failure while the window is up (building a panel, validation, reading back, preparing the
// output) is shown to the user, and the window ends as closed.
//
// The analysis window tells its dependents (the analysis set-up): 1402 values read back, 1403 run
// (everything valid, the output location prepared), 1405 'dump' pressed, 1406 add an analysis
// (command 22001), 1407 remove the selected analysis (22004), 1408 save under a new name (22002),
// 1409 save under the present name (22006), 1410 a parameters view's summary box clicked, 1411
// closed without running.
#pragma once

#include <functional>
#include <vector>

#include "platform/framework/Controls.h"
#include "ui/DependentControls.h"
#include "ui/PrimaryWindow.h"

class TControlPanelItem;

enum : ResID {
  kOnePanelDialogView = 29100,
  kOtherControlPanelView = 29101,
  kFirstControlPanelView = 29104,
};
enum : int16_t {
  kAnalysisPanelKind = 0,
  kFormattingPanelKind = 1,
  kPreferencesPanelKind = 2,
};
constexpr ResID kPanelPreferenceBlock = 20000;  // one byte: the analysis list shows icons
constexpr int32_t kIconRowHeight = 49;
constexpr int32_t kIconRowTextHeight = 14;
constexpr EventNumber kTargetChangingEvent = 25;

enum : ChangeID_AC {
  kPanelValuesReadBack = 1402,
  kPanelRun = 1403,
  kPanelDumpPressed = 1405,
  kPanelAddAnalysis = 1406,
  kPanelRemoveAnalysis = 1407,
  kPanelSaveAsNamed = 1408,
  kPanelSave = 1409,
  kPanelSummaryClicked = 1410,
  kPanelClosed = 1411,
};
enum : CommandNumber {
  cAddAnalysis = 22001,
  cSaveSetupAs = 22002,
  cRemoveAnalysis = 22004,
  cSaveSetup = 22006,
};
constexpr IDType kRunButton = ' run';
constexpr IDType kCloseButton = 'canc';

// What the analysis window needs of the analysis framework (installed by it): the output
// settings' location menu and its preparation of the output location, and the enabling of the
// saved set-ups of the Analysis menu.
class MAnalysisPanelServices {
 public:
  virtual ~MAnalysisPanelServices();
  // The last item of the list is the run's output settings.
  virtual void SetUpLocationMenu(TControlPanelItem& outputSettings, bool flag) = 0;
  // Failures are thrown.
  virtual void PrepareOutputLocation(TControlPanelItem& outputSettings) = 0;
  virtual void EnableSavedSetups() = 0;
};
void SetAnalysisPanelServices(MAnalysisPanelServices* services);  // not owned
MAnalysisPanelServices* GetAnalysisPanelServices();

class TControlPanelListView : public VoidListView {
 public:
  TControlPanelListView();
  TEventHandler* Clone() override { return new TControlPanelListView(*this); }
  void DidCreateFromResource() override;
  // Nothing when unchanged; else the rows are made again at the new height.
  void SetShowIcons(bool showIcons);
  bool GetShowIcons() const { return fShowIcons; }
  int32_t GetNewRowHeight() override;
  std::string GetText(const GridCell& cell) const override;
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  // The new list, then row 1 selected when there is one.
  void ListChanged(void* list) override;
  TMenu* GetContextualMenu(const VPoint& where, TToolboxEvent* event) override;
  TControlPanelItem* ItemAt(int32_t row) const;

 private:
  bool fShowIcons = true;
};

// Holds the selected item's panel (its only subview, owned by the item).
class TSurrogateView : public TView {
 public:
  TEventHandler* Clone() override { return new TSurrogateView(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // Takes the panel out (hidden, not deleted) and puts the item's in, with the keyboard.
  void ShowPanelOf(TControlPanelItem* item);
};

// The selected item's help, in a scroller: as tall as its text needs (at least the scroller's
// height), shown from its first line each time the text changes.
class THelpText : public TStaticText {
 public:
  TEventHandler* Clone() override { return new THelpText(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void SetText(const std::string& text, bool redraw) override;
};

class TControlPanelWindow : public TPrimaryWindow {
 public:
  TControlPanelWindow();
  ~TControlPanelWindow() override;
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // Event 25 to the current target (with itself as source) before the target changes.
  void SetTarget(TEventHandler* target) override;

  void UpdateViews();
  void UpdateItems();
  bool ValidateSelected();
  // Every item in order, its panel's fields first (as the window's fields are checked when it is
  // confirmed: an item whose panel is not shown has its fields checked too, rather than read as
  // what an empty or unreadable field gives); the first invalid one is selected (its panel shown)
  // and reports why.
  bool ValidateAll();
  // Runs the window modally; true when the user confirmed with every item valid (the values then
  // read back). Afterwards the list is empty of views and the window hidden.
  virtual bool RunModal(TControlPanelItem* first);
  void AddItem(TControlPanelItem* item, bool atFront);
  // Inserts the item before another one (at the end when that one is not listed).
  void InsertItemBefore(TControlPanelItem* item, TControlPanelItem* before);
  void RemoveItem(TControlPanelItem* item);
  void MakeItemViews();
  void DisposeItemViews();

  const std::vector<TControlPanelItem*>& GetItems() const { return fItems; }
  TControlPanelListView* GetListView() const { return fListView; }
  TControlPanelItem* GetSelectedItem() const;
  void SelectItem(TControlPanelItem* item);
  bool IsShowingModally() const { return fShowingModally; }

 protected:
  // Tells the list view the list as it is now.
  void GiveListToView();
  // The modal loop shared by the window kinds: answers whether the user ran with valid items.
  bool RunLoop();
  // Clears the selection, disposes the item views and hides the window.
  void EndModal();
  // Shows a failure that ended the modal run.
  static void ShowFailure(const std::exception& failure);

  std::vector<TControlPanelItem*> fItems;
  std::vector<void*> fListPointers;
  TControlPanelListView* fListView = nullptr;
  bool fShowingModally = false;
};

class TAnalysisPanelWindow : public TControlPanelWindow {
 public:
  void DidCreateFromResource() override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  TMenu* GetContextualMenu(const VPoint& where, TToolboxEvent* event) override;
  bool RunModal(TControlPanelItem* first) override;
  // Add Analysis…, Remove Analysis and the setup commands are in the Analysis menu.
  bool KeepsTheMenuBar() const override { return true; }

  void SetPriorityState(bool on);
  bool GetPriorityState() const;
  void ShowCounts(int16_t analyses, int16_t inputs, int16_t outputs);
  void SetUpOutputLocationMenu(bool flag);

 private:
  // 22004 applies when the selected row shows an analysis (the last two rows are the input and
  // output settings); removed: the count the rule is made with.
  void EnableRemoveAnalysis(int32_t removed);
};

class TPrefsPanelWindow : public TControlPanelWindow {
 public:
  void DidCreateFromResource() override;
};

class TFormattingPanelWindow : public TControlPanelWindow {
 public:
  void DidCreateFromResource() override;
};

// Shows one item's panel in a dialog of its own.
class TOnePanelView : public TView {
 public:
  TEventHandler* Clone() override { return new TOnePanelView(*this); }
  void DidCreateFromResource() override;
  void SetItem(TControlPanelItem* item) { fItem = item; }
  TControlPanelItem* GetItem() const { return fItem; }
  // True when confirmed by 'proc' with a valid item (its values then read back).
  bool RunModal();
  // The item's own check.
  bool ValidateItem();

 private:
  TControlPanelItem* fItem = nullptr;
};

// The window of the kind (29104 + kind for kinds 0 to 2, else 29101), without document;
// memFullErr when it cannot be built.
TControlPanelWindow* MakeControlPanelWindow(uint32_t kind);
// The one-panel dialog (29100) titled with the item's name, its button titled as given, the
// item's panel made, filled and shown; answers the panel holder.
TOnePanelView* MakeOnePanelDialog(TControlPanelItem* item, const Str255& buttonTitle);

// Registers the list, surrogate, help text, window and one-panel classes by name.
void RegisterControlPanelClasses();
