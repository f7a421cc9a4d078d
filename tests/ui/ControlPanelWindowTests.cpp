// Control-panel windows driven as the user drives them, through the real window under the
// headless platform: clicks in the item list, typing into a panel's field, Return and Escape;
// validation that keeps the window up with the invalid item selected and its field focused; the
// icons switch; failures while the window is up are shown and end it as closed; the analysis
// window's notices to its set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/PanelScrollers.h"
#include "app/Preferences.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/ui/QtFixture.h"
#include "ui/ControlPanelItem.h"
#include "ui/ControlPanelWindow.h"
#include "ui/DependentControls.h"
#include "ui/RequiredTextFields.h"

using quillon::test::CentreOf;
using quillon::test::ClickView;
using quillon::test::FindIn;
using quillon::test::TypeIntoField;

namespace {

constexpr const char* kPanels = R"(
resource 'CPin' 30000 "Window" { fixedpstring 33 "Window size" int16 0 int16 30100 int16 0 }
resource 'CPin' 30001 "Lines" { fixedpstring 33 "Line count" int16 0 int16 30100 int16 0 }
resource 'STR#' 1008 "Field messages" {
    stringlist {
        "too small" "too large" "not a number" "empty text" "a fraction" "out of range" "a style sheet"
        "^0: text" "^0: a whole number^1" "^0: a decimal^1" "" "" "" "<^0>" "this" " ^0..^1"
    }
}
resource 'View' 30100 "Number panel" {
  view TView 'pane' { location 0 0  size 200 300
    view TStaticText 'labl' { location 12 12  size 20 140  text "A number from 1 to 10:" }
    view TNeedsCharsNumberText 'numb' { location 10 160  size 26 80  minimum 1  maximum 10  wantstarget }
  }
}
)";

// A settings item holding one number from 1 to 10, edited in field 'numb' of its panel.
class TNumberItem : public TControlPanelItem {
 public:
  TNumberItem(int16_t resource, int32_t value) : fResource(resource), fValue(value) {}
  int16_t GetPanelResourceID() const override { return fResource; }
  Str255 GetHelpText() const override { return "Help for " + std::to_string(fResource); }
  TNeedsCharsNumberText* Field() const {
    return GetView() != nullptr ? dynamic_cast<TNeedsCharsNumberText*>(GetView()->FindSubView('numb')) : nullptr;
  }
  void UpdateView() override {
    if (TNeedsCharsNumberText* field = Field()) field->SetValue(fValue, false);
  }
  void UpdateFromView() override {
    if (fThrowOnReadBack) ThrowCException(dskFulErr);
    if (TNeedsCharsNumberText* field = Field()) fValue = field->GetValue();
    TControlPanelItem::UpdateFromView();
  }
  bool Validate() override { return !fChecksItsField || Field() == nullptr || Field()->Validate() == 0; }
  void ReportInvalid() override {
    if (TNeedsCharsNumberText* field = Field()) field->ReportValidationError(field->Validate());
  }
  int16_t fResource;
  int32_t fValue;
  bool fThrowOnReadBack = false;
  bool fChecksItsField = true;  // else, as most settings items, it leaves its fields to the window
};

// Keeps the failures the event loop would show.
class CRecordingDispatcher : public TDispatcher {
 public:
  void ReportFailure(const std::exception& e) override {
    auto* ce = dynamic_cast<const CException_AC*>(&e);
    failures.push_back(ce != nullptr ? ce->GetError() : -1);
  }
  std::vector<int32_t> failures;
};

class CListener : public MDependable_AC {
 public:
  void DoUpdate(ChangeID_AC change, MDependable_AC*, void*) override { changes.push_back(change); }
  std::vector<ChangeID_AC> changes;
};

class ControlPanelWindows : public QtUiTest {
 protected:
  void SetUp() override {
    QtUiTest::SetUp();
    fDispatcher.reset();
    auto dispatcher = std::make_unique<CRecordingDispatcher>();
    fRecorder = dispatcher.get();
    fDispatcher = std::move(dispatcher);
    RegisterPanelScrollerClasses();
    RegisterDialogControlClasses();
    RegisterDependentControlClasses();
    RegisterControlPanelClasses();
    OpenResources(kPanels);
    InitPreferencesAndDataFolders();
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert.message);
      return int16_t(1);
    });
  }
  void TearDown() override {
    SetAlertPresenter({});
    FreePreferencesAndDataFolders();
    QtUiTest::TearDown();
  }
  // The window of the kind with the two items.
  std::unique_ptr<TControlPanelWindow> MakeWindow(uint32_t kind) {
    std::unique_ptr<TControlPanelWindow> window(MakeControlPanelWindow(kind));
    window->AddItem(&fSize, false);
    window->AddItem(&fLines, false);
    return window;
  }
  // The middle of a row of the item list, in window coordinates.
  static VPoint RowPoint(TControlPanelWindow* window, int32_t row) {
    TControlPanelListView* list = window->GetListView();
    VRect cell = list->GetCellRect(GridCell{row, 1});
    VPoint p{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
    list->LocalToWindow(p);
    return p;
  }

  CRecordingDispatcher* fRecorder = nullptr;
  std::vector<std::string> fAlerts;
  TNumberItem fSize{30000, 5};
  TNumberItem fLines{30001, 3};
};

TEST_F(ControlPanelWindows, TheUserPicksAnItemTypesAValueAndConfirmsWithReturn) {
  auto window = MakeWindow(kPreferencesPanelKind);
  EXPECT_EQ(FindIn<TButton>(window.get(), kRunButton)->GetTitle(), "OK");
  bool checkedInvalid = false;
  qttest::Later([&] {
    TWindow* w = window.get();
    // The first item is selected and its panel shown beside the list, with the keyboard.
    EXPECT_EQ(window->GetSelectedItem(), &fSize);
    EXPECT_EQ(fSize.GetView()->GetSuperView(), w->FindSubView('vwvw'));
    EXPECT_EQ(quillon::test::StaticTextIn(w, 'help'), "Help for 30000");
    qttest::Click(w, RowPoint(window.get(), 2));
    qttest::Settle();
    EXPECT_EQ(window->GetSelectedItem(), &fLines);
    EXPECT_EQ(w->GetTarget(), fLines.Field());
    TypeIntoField(w, 'numb', "7");
    SaveImage(w, "control-panel");
    // The other item's value is made invalid behind the user's back: the window must stay up
    // with that item selected and its field focused.
    fSize.Field()->SetText("0", false);
    qttest::Key(w, "Return");
    qttest::Later([&, w] {
      checkedInvalid = true;
      EXPECT_TRUE(window->IsShown());
      EXPECT_EQ(window->GetSelectedItem(), &fSize);
      EXPECT_EQ(w->GetTarget(), fSize.Field());
      EXPECT_EQ(fSize.Field()->GetText(), "1");  // the smallest value put in place
      qttest::Key(w, "Return");
    }, 30);
  }, 30);
  EXPECT_TRUE(window->RunModal(nullptr));
  EXPECT_TRUE(checkedInvalid);
  EXPECT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fLines.fValue, 7);
  EXPECT_EQ(fSize.fValue, 1);
  // Afterwards the window lends no views and holds no items.
  EXPECT_EQ(fSize.GetView(), nullptr);
  EXPECT_TRUE(window->GetItems().empty());
  EXPECT_FALSE(window->IsShown());
}

// The fields of an item whose panel is not shown are checked too when the window is confirmed:
// an emptied one is not read as 0, but refused, its item selected and the field given the
// keyboard, and the message names it by its label.
TEST_F(ControlPanelWindows, AFieldOfAPanelNotShownIsCheckedAndNamedWhenEmpty) {
  auto window = MakeWindow(kPreferencesPanelKind);
  fSize.fChecksItsField = false;
  fLines.fChecksItsField = false;
  bool checkedEmpty = false;
  qttest::Later([&] {
    TWindow* w = window.get();
    fSize.Field()->SetText("", false);
    qttest::Click(w, RowPoint(window.get(), 2));
    qttest::Settle();
    ASSERT_EQ(window->GetSelectedItem(), &fLines);
    qttest::Key(w, "Return");
    qttest::Later([&, w] {
      checkedEmpty = true;
      EXPECT_TRUE(window->IsShown());
      EXPECT_EQ(window->GetSelectedItem(), &fSize);
      EXPECT_EQ(w->GetTarget(), fSize.Field());
      EXPECT_EQ(fSize.Field()->GetText(), "");
      qttest::Key(w, "Escape");
    }, 30);
  }, 30);
  EXPECT_FALSE(window->RunModal(nullptr));
  EXPECT_TRUE(checkedEmpty);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0], "<A number from 1 to 10>: a whole number 1..10");
  EXPECT_EQ(fSize.fValue, 5);
}

TEST_F(ControlPanelWindows, EscapeClosesWithoutReadingBack) {
  auto window = MakeWindow(kFormattingPanelKind);
  EXPECT_EQ(FindIn<TButton>(window.get(), kRunButton)->GetTitle(), "Reformat");
  qttest::Later([&] {
    TypeIntoField(window.get(), 'numb', "9");
    qttest::Key(window.get(), "Escape");
  }, 30);
  EXPECT_FALSE(window->RunModal(&fLines));
  EXPECT_EQ(fLines.fValue, 3);
}

TEST_F(ControlPanelWindows, AFailureWhileTheWindowIsUpIsShownAndEndsItAsClosed) {
  auto window = MakeWindow(kPreferencesPanelKind);
  fLines.fThrowOnReadBack = true;
  qttest::Later([&] { qttest::Key(window.get(), "Return"); }, 30);
  EXPECT_FALSE(window->RunModal(nullptr));
  EXPECT_EQ(fRecorder->failures, std::vector<int32_t>{dskFulErr});
  EXPECT_EQ(fLines.GetView(), nullptr);
  EXPECT_FALSE(window->IsShown());
}

TEST_F(ControlPanelWindows, TheIconsSwitchRebuildsTheRowsAndIsRemembered) {
  SetPreferenceByte(1, kPanelPreferenceBlock);
  auto window = MakeWindow(kAnalysisPanelKind);
  TControlPanelListView* list = window->GetListView();
  EXPECT_TRUE(list->GetShowIcons());
  EXPECT_EQ(list->GetRowHeight(1), kIconRowHeight);
  qttest::Later([&] {
    ClickView(window.get(), 'tchk');
    qttest::Settle();
    EXPECT_FALSE(list->GetShowIcons());
    EXPECT_LT(list->GetRowHeight(1), kIconRowHeight);
    qttest::Key(window.get(), "Escape");
  }, 30);
  window->RunModal(nullptr);
  EXPECT_EQ(GetPreferenceByte(kPanelPreferenceBlock, 9), 0);
  // The next analysis window opens without icons.
  auto next = MakeWindow(kAnalysisPanelKind);
  EXPECT_FALSE(next->GetListView()->GetShowIcons());
}

// What the analysis framework would do with the output settings.
class CAnalysisServices : public MAnalysisPanelServices {
 public:
  CAnalysisServices() { SetAnalysisPanelServices(this); }
  ~CAnalysisServices() override { SetAnalysisPanelServices(nullptr); }
  void SetUpLocationMenu(TControlPanelItem&, bool) override {}
  void PrepareOutputLocation(TControlPanelItem& output) override {
    prepared = &output;
    if (fail) ThrowCException(fnfErr);
  }
  void EnableSavedSetups() override {}
  TControlPanelItem* prepared = nullptr;
  bool fail = false;
};

TEST_F(ControlPanelWindows, TheAnalysisWindowTellsItsSetUpWhatHappened) {
  CAnalysisServices services;
  CListener setup;
  {
    // Closed: the values typed are kept, then 1402 and, once the window is closed, 1411.
    auto window = MakeWindow(kAnalysisPanelKind);
    window->AddDependent(&setup);
    EXPECT_EQ(FindIn<TButton>(window.get(), kCloseButton)->GetTitle(), "Close");
    qttest::Later([&] {
      TypeIntoField(window.get(), 'numb', "8");
      qttest::Key(window.get(), "Escape");
    }, 30);
    EXPECT_FALSE(window->RunModal(nullptr));
    EXPECT_EQ(fSize.fValue, 8);
    EXPECT_EQ(setup.changes, (std::vector<ChangeID_AC>{kPanelValuesReadBack, kPanelClosed}));
  }
  setup.changes.clear();
  {
    // Run: the last item prepares the output location, then 1403.
    auto window = MakeWindow(kAnalysisPanelKind);
    window->AddDependent(&setup);
    qttest::Later([&] { qttest::Key(window.get(), "Return"); }, 30);
    EXPECT_TRUE(window->RunModal(nullptr));
    EXPECT_EQ(services.prepared, &fLines);
    EXPECT_EQ(setup.changes, (std::vector<ChangeID_AC>{kPanelValuesReadBack, kPanelRun}));
  }
  setup.changes.clear();
  {
    // An output location that cannot be prepared is shown, and nothing runs.
    services.fail = true;
    auto window = MakeWindow(kAnalysisPanelKind);
    window->AddDependent(&setup);
    qttest::Later([&] { qttest::Key(window.get(), "Return"); }, 30);
    EXPECT_FALSE(window->RunModal(nullptr));
    EXPECT_EQ(fRecorder->failures, std::vector<int32_t>{fnfErr});
    EXPECT_EQ(setup.changes, std::vector<ChangeID_AC>{kPanelValuesReadBack});
  }
}

TEST_F(ControlPanelWindows, RemovingTheSelectedItemWhileUpTakesItsPanelOut) {
  auto window = MakeWindow(kPreferencesPanelKind);
  qttest::Later([&] {
    qttest::Click(window.get(), RowPoint(window.get(), 2));
    qttest::Settle();
    TypeIntoField(window.get(), 'numb', "6");
    window->RemoveItem(&fLines);
    EXPECT_EQ(fLines.fValue, 6);  // read back before its panel went
    EXPECT_EQ(fLines.GetView(), nullptr);
    EXPECT_EQ(window->GetItems().size(), 1u);
    EXPECT_EQ(window->GetSelectedItem(), &fSize);
    qttest::Key(window.get(), "Escape");
  }, 30);
  window->RunModal(nullptr);
}

// The analysis setup stays up while the results of its run open in a new window: its panel
// changing then must not take the target from the window in front, whose menus would go grey.
TEST_F(ControlPanelWindows, ChangingThePanelBehindAnotherWindowLeavesThatWindowsTarget) {
  auto panel = MakeWindow(kAnalysisPanelKind);
  panel->MakeItemViews();
  panel->UpdateViews();
  panel->Open();
  panel->SelectItem(&fSize);
  ASSERT_EQ(panel->GetTarget(), fSize.Field());
  auto* front = new TWindow(VPoint{200, 200});
  auto* pane = new TScroller(front, VPoint{}, VPoint{200, 200});
  front->Open();
  ASSERT_TRUE(pane->BecomeTarget());
  ASSERT_EQ(fDispatcher->GetActiveWindow(), front);
  panel->SelectItem(&fLines);
  EXPECT_EQ(panel->GetSelectedItem(), &fLines);
  EXPECT_EQ(front->GetTarget(), pane);
  EXPECT_EQ(fDispatcher->GetTarget(), pane);
  // The panel's own target moves to the field of the panel now shown.
  EXPECT_EQ(panel->GetTarget(), fLines.Field());
  front->Close();
  panel->Close();
  (void)panel.release();  // the dispatcher deletes a closed window
}

TEST_F(ControlPanelWindows, TheOnePanelDialog) {
  TOnePanelView* holder = MakeOnePanelDialog(&fLines, "Apply");
  std::unique_ptr<TWindow> window(holder->GetWindow());
  EXPECT_EQ(window->GetTitle(), "Line count");
  EXPECT_EQ(FindIn<TButton>(window.get(), 'proc')->GetTitle(), "Apply");
  qttest::Later([&] {
    TypeIntoField(window.get(), 'numb', "4");
    qttest::Key(window.get(), "Return");
  }, 30);
  EXPECT_TRUE(holder->RunModal());
  EXPECT_EQ(fLines.fValue, 4);
  EXPECT_EQ(fLines.GetView(), nullptr);
}

}  // namespace
