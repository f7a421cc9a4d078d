// Hierarchical popups (layout from the resource, choices in submenus, the command events they
// record), primary windows with attached palettes, and the outer-scroller tracker.
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtTestInput.h"
#include "tests/ui/QtFixture.h"
#include "ui/HierarchicalPopup.h"
#include "ui/PrimaryWindow.h"

namespace {

// Shows no menu: answers the command the test set.
class TFakeMenuHost : public MMenuBarHost {
 public:
  ~TFakeMenuHost() override {
    if (GetMenuBarHost() == this) SetMenuBarHost(nullptr);
  }
  void MenuBarChanged() override {}
  CommandNumber PopUpMenu(TMenu* menu, Point) override {
    shown = menu ? menu->GetID() : 0;
    return answer;
  }
  CommandNumber answer = cNoCommand;
  int16_t shown = 0;
};

class TEventRecorder : public TBehavior {
 public:
  bool DoEvent(EventNumber n, TEventHandler* source, TEvent*) override {
    events.emplace_back(n, source ? source->GetIdentifier() : 0);
    return false;
  }
  std::vector<std::pair<EventNumber, IDType>> events;
};

constexpr const char* kPopupLayout = R"(
resource 'View' 2501 {
  view TWindow 'WIND' { size 90 420  title "Molecule"  kind dialog
    environment "TThemeModelessDialogEnvironment"
    view THierarchicalPopup 'mole' { location 24 20  size 26 380  menu 2510  field 'labl' "Kind:"  field 'lblw' 60 } } }
)";

class HierarchicalPopupTest : public QtUiTest {
 protected:
  void SetUp() override {
    QtUiTest::SetUp();
    // The Qt layer installs its own menu host: the fake one comes after it.
    SetMenuBarHost(&fHost);
    auto* top = new TMenu(2510, "Molecule");
    top->AppendItem("DNA", 5001);
    top->AppendItem("Protein");
    top->AppendItem("Nucleic acids");
    top->SetItemSubmenu(3, 2511);
    auto* sub = new TMenu(2511, "Nucleic acids");
    sub->AppendItem("RNA");
    sub->AppendItem("Modified bases");
    sub->SetItemSubmenu(2, 2512);
    auto* subsub = new TMenu(2512, "Modified bases");
    subsub->AppendItem("Methylated");
    subsub->AppendItem("Phosphorothioate");
    AddMenuToTable(top);
    AddMenuToTable(sub);
    AddMenuToTable(subsub);
    OpenResources(kPopupLayout);
    fWindow = NewTemplateWindow(2501, nullptr);
    fPopup = RequireCast<THierarchicalPopup>(fWindow->FindSubView('mole'));
    fRecorder = new TEventRecorder;
    fWindow->AddBehavior(fRecorder);
    fWindow->Open();
  }
  void TearDown() override {
    if (fWindow) fWindow->Close();
    ClearMenuBar();
    QtUiTest::TearDown();
  }
  VPoint PopupCentre() {
    VPoint p{fPopup->GetSize().v / 2, fPopup->GetSize().h - 20};
    fPopup->LocalToWindow(p);
    return p;
  }
  TWindow* fWindow = nullptr;
  THierarchicalPopup* fPopup = nullptr;
  TEventRecorder* fRecorder = nullptr;
  TFakeMenuHost fHost;
};

TEST_F(HierarchicalPopupTest, NarrowsItselfAndPlacesADisabledCompanionInTheRestOfItsRoom) {
  int32_t width = fPopup->GetMenuWidth() + 60 + 16;
  EXPECT_EQ(fPopup->GetFrame(), (VRect{24, 20, 50, 20 + width}));
  TPopup* companion = fPopup->GetCompanion();
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(companion->GetIdentifier(), kCompanionPopupID);
  EXPECT_EQ(companion->GetSuperView(), fWindow);
  EXPECT_EQ(companion->GetFrame(), (VRect{24, 20 + width + 2, 50, 400}));
  EXPECT_FALSE(companion->IsEnabled());
  EXPECT_EQ(companion->CountItems(), 3);
  EXPECT_EQ(fPopup->GetChosenMenuID(), -1);
  EXPECT_EQ(fPopup->GetChosenItem(), 0);
  companion->SetEnabled(true, true);
  companion->SetItems({"Linear", "Circular"}, true);
  SaveImage(fWindow, "hierarchical-popup");
  // The companion's events are handed to the hierarchical popup, which passes them up its chain.
  companion->SendControlEvent(nullptr);
  ASSERT_EQ(fRecorder->events.size(), 1u);
  EXPECT_EQ(fRecorder->events[0], (std::pair<EventNumber, IDType>{mPopupHit, kCompanionPopupID}));
}

TEST_F(HierarchicalPopupTest, AChoiceInASubmenuIsRecordedWithItsMenuAndIndex) {
  fHost.answer = MenuItemCommand(2512, 2);
  qttest::Click(fWindow, PopupCentre());
  EXPECT_EQ(fHost.shown, 2510);
  EXPECT_EQ(fPopup->GetChosenMenuID(), 2512);
  EXPECT_EQ(fPopup->GetChosenItem(), 2);
  // The top-level item that leads to the submenu becomes the value.
  EXPECT_EQ(fPopup->GetCurrentItem(), 3);
  ASSERT_EQ(fRecorder->events.size(), 1u);
  EXPECT_EQ(fRecorder->events[0].first, mPopupHit);

  // A top-level item known by its command number.
  fHost.answer = 5001;
  qttest::Click(fWindow, PopupCentre());
  EXPECT_EQ(fPopup->GetChosenMenuID(), 2510);
  EXPECT_EQ(fPopup->GetChosenItem(), 1);
  EXPECT_EQ(fPopup->GetCurrentItem(), 1);
  EXPECT_EQ(fRecorder->events.size(), 2u);

  // Nothing chosen: nothing changes.
  fHost.answer = cNoCommand;
  qttest::Click(fWindow, PopupCentre());
  EXPECT_EQ(fPopup->GetChosenMenuID(), 2510);
  EXPECT_EQ(fRecorder->events.size(), 2u);
}

TEST_F(HierarchicalPopupTest, CommandEventsWithoutACommandAndOfAnotherClass) {
  CarbonEvent bare(kEventClassCommand, kEventProcessCommand);
  EXPECT_EQ(fPopup->HandleCarbonEvent(nullptr, bare), eventNotHandledErr);
  EXPECT_EQ(fPopup->GetChosenMenuID(), 0);
  EXPECT_EQ(fPopup->GetChosenItem(), 0);
  CarbonEvent wrongClass(kEventClassWindow, kEventProcessCommand);
  try {
    fPopup->HandleCarbonEvent(nullptr, wrongClass);
    ADD_FAILURE() << "no failure";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), eventClassIncorrectErr);
  }
  CarbonEvent other(kEventClassWindow, kEventWindowClose);
  EXPECT_EQ(fPopup->HandleCarbonEvent(nullptr, other), eventNotHandledErr);
}

TEST_F(HierarchicalPopupTest, ThePopupTakesItsCompanionWithItWhenItGoesAlone) {
  TPopup* companion = fPopup->GetCompanion();
  ASSERT_NE(companion, nullptr);
  int32_t before = fWindow->CountSubViews();
  delete fPopup;
  EXPECT_EQ(fWindow->CountSubViews(), before - 2);
  // A companion that goes first is forgotten by its popup.
  fPopup = new THierarchicalPopup;
  fPopup->SetFrame(VRect{0, 0, 20, 300}, false);
  fWindow->AddSubView(fPopup);
  fPopup->DidCreateFromResource();
  ASSERT_NE(fPopup->GetCompanion(), nullptr);
  delete fPopup->GetCompanion();
  EXPECT_EQ(fPopup->GetCompanion(), nullptr);
}

// ---- Primary windows and palettes ----

class PrimaryWindowTest : public QtUiTest {
 protected:
  void SetUp() override {
    QtUiTest::SetUp();
    fPrimary = new TPrimaryWindow(VPoint{200, 300}, "Frame", kDialogWindow);
    fPrimary->fFreeOnClosing = false;
    fPrimary->SetScreenLocation(VPoint{50, 40});
    for (int i = 0; i < 3; ++i) {
      auto* p = new TPaletteWindow(VPoint{80, 60 + 10 * i}, "Palette");
      p->SetScreenLocation(VPoint{400 + 10 * i, 10});
      fPalettes.push_back(p);
    }
  }
  void TearDown() override {
    delete fPrimary;
    for (TWindow* p : fPalettes) delete p;
    QtUiTest::TearDown();
  }
  TPrimaryWindow* fPrimary = nullptr;
  std::vector<TWindow*> fPalettes;
};

TEST_F(PrimaryWindowTest, PalettesStandInARowBesideTheOpenWindowAndFollowIt) {
  fPrimary->Open();
  for (TWindow* p : fPalettes) {
    p->Open();
    fPrimary->AttachWindow(p);
  }
  fPrimary->AttachWindow(fPalettes[0]);  // again: nothing changes
  ASSERT_EQ(fPrimary->GetAttachedWindows()->size(), 3u);
  EXPECT_EQ(fPalettes[0]->GetScreenLocation(), (VPoint{50, 40 + 300 + 16}));
  EXPECT_EQ(fPalettes[1]->GetScreenLocation(), (VPoint{50, 356 + 60 + 12}));
  EXPECT_EQ(fPalettes[2]->GetScreenLocation(), (VPoint{50, 428 + 70 + 12}));
  // Moved by the window system: the palettes follow.
  fPrimary->MovedByHost(VPoint{70, 10});
  EXPECT_EQ(fPalettes[0]->GetScreenLocation(), (VPoint{70, 326}));
  EXPECT_EQ(fPalettes[2]->GetScreenLocation(), (VPoint{70, 398 + 70 + 12}));
  // Brought to the front, the window leaves its palettes in front of it.
  fPrimary->Select();
  const std::vector<TWindow*>& order = fDispatcher->GetWindows();
  auto at = [&](TWindow* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  for (TWindow* p : fPalettes) EXPECT_LT(at(p), at(fPrimary));
  // Closed: every palette goes back where it was when it was attached.
  fPrimary->Close();
  EXPECT_EQ(fPalettes[1]->GetScreenLocation(), (VPoint{410, 10}));
  EXPECT_TRUE(fPalettes[1]->IsShown());
}

TEST_F(PrimaryWindowTest, AHiddenPaletteShowsWithTheWindowAndHidesWithIt) {
  fPalettes[1]->Open();
  fPrimary->AttachWindow(fPalettes[0]);  // hidden, window not open yet: nothing moves
  fPrimary->AttachWindow(fPalettes[1]);
  EXPECT_EQ(fPalettes[0]->GetScreenLocation(), (VPoint{400, 10}));
  EXPECT_FALSE(fPalettes[0]->IsShown());
  fPrimary->Open();
  EXPECT_TRUE(fPalettes[0]->IsShown());
  EXPECT_EQ(fPalettes[0]->GetScreenLocation(), (VPoint{50, 356}));
  fPrimary->Close();
  EXPECT_FALSE(fPalettes[0]->IsShown());
  EXPECT_EQ(fPalettes[0]->GetScreenLocation(), (VPoint{400, 10}));
  // Opened again, the list lines them up again.
  fPrimary->Open();
  EXPECT_TRUE(fPalettes[0]->IsShown());
  EXPECT_EQ(fPalettes[1]->GetScreenLocation(), (VPoint{50, 356 + 60 + 12}));
}

TEST_F(PrimaryWindowTest, APaletteTheUserClosedStaysClosedAndTakesNoRoom) {
  fPrimary->Open();
  for (TWindow* p : fPalettes) {
    p->Open();
    fPrimary->AttachWindow(p);
  }
  fPalettes[0]->CloseByUser();
  EXPECT_FALSE(fPalettes[0]->IsShown());
  fPrimary->SetFrame(VRect{60, 40, 260, 340}, false);
  EXPECT_EQ(fPalettes[1]->GetScreenLocation(), (VPoint{60, 356}));
  EXPECT_EQ(fPalettes[2]->GetScreenLocation(), (VPoint{60, 356 + 70 + 12}));
  fPrimary->Close();
  EXPECT_FALSE(fPalettes[0]->IsShown());
  EXPECT_EQ(fPalettes[2]->GetScreenLocation(), (VPoint{420, 10}));
}

// A view that counts the clicks it gets.
class TClickCounter : public TView {
 public:
  explicit TClickCounter(TWindow* window) : TView(window, VPoint{0, 0}, window->GetSize()) {}
  bool DoMouseCommand(const VPoint&, TToolboxEvent*, const VPoint&) override {
    ++clicks;
    return true;
  }
  // A click in a window behind the front one acts at once.
  bool DoesFirstClick() const override { return true; }
  int clicks = 0;
};

// The palettes attached to a modal dialog take clicks while it is up (a colour, pattern or line
// width chosen for the dialog); every other window waits until the dialog is gone.
TEST_F(PrimaryWindowTest, PalettesOfAModalDialogTakeClicksWhileOtherWindowsWait) {
  auto* document = new TWindow(VPoint{100, 100}, "Document");
  document->SetScreenLocation(VPoint{400, 400});
  auto* inDocument = new TClickCounter(document);
  document->Open();
  std::vector<TClickCounter*> inPalettes;
  for (TWindow* p : fPalettes) inPalettes.push_back(new TClickCounter(p));
  fPalettes[0]->Open();  // shown before the dialog comes up, the others shown with it
  for (TWindow* p : fPalettes) fPrimary->AttachWindow(p);
  fPrimary->SetKind(kModalWindow);
  fPrimary->Open();
  qttest::Settle();
  for (size_t i = 0; i < fPalettes.size(); ++i) {
    ASSERT_TRUE(fPalettes[i]->IsShown());
    EXPECT_EQ(fPalettes[i]->GetOwnerWindow(), fPrimary);
    qttest::ClickThroughWindowSystem(fPalettes[i], VPoint{20, 20});
    EXPECT_EQ(inPalettes[i]->clicks, 1) << "palette " << i;
  }
  qttest::ClickThroughWindowSystem(document, VPoint{20, 20});
  EXPECT_EQ(inDocument->clicks, 0);
  // The dialog gone, the palettes are on their own again and the document takes clicks.
  fPrimary->Close();
  qttest::Settle();
  EXPECT_EQ(fPalettes[0]->GetOwnerWindow(), nullptr);
  qttest::ClickThroughWindowSystem(document, VPoint{20, 20});
  EXPECT_EQ(inDocument->clicks, 1);
  qttest::ClickThroughWindowSystem(fPalettes[0], VPoint{20, 20});
  EXPECT_EQ(inPalettes[0]->clicks, 2);
  delete document;
}

// ---- The outer-scroller tracker ----

TEST(OuterScrollerTracker, ScrollsTheOuterScrollerOnlyWhenThePinnedPointFallsInTheInnerOne) {
  TWindow window(VPoint{300, 300});
  // Outer pane 100 x 200 at (10, 10); inner scroller 100 x 100 at its left; a tall view inside.
  auto* outer = new TScroller(&window, VPoint{10, 10}, VPoint{100, 200});
  outer->SetScrollLimits(VPoint{500, 0}, false);
  auto* inner = new TScroller(outer, VPoint{0, 0}, VPoint{100, 100});
  inner->SetScrollLimits(VPoint{1000, 0}, false);
  auto* view = new TView(inner, VPoint{0, 0}, VPoint{2000, 100});
  (void)view;
  TOuterScrollerTracker tracker(view, VPoint{10, 10});
  EXPECT_EQ(tracker.GetScroller(), inner);
  EXPECT_EQ(tracker.GetOuterScroller(), outer);
  EXPECT_EQ(tracker.GetCommandNumber(), cMouseCommand);
  EXPECT_FALSE(tracker.CanUndo());
  window.Show(true, false);
  tracker.RunTrackingLoop(trackPress, VPoint{20, 20}, nullptr);
  // Below the outer pane, under the inner scroller: the outer scroller scrolls down.
  tracker.RunTrackingLoop(trackMove, VPoint{130, 50}, nullptr);
  EXPECT_GT(outer->GetTranslation().v, 0);
  int32_t scrolled = outer->GetTranslation().v;
  // Below the outer pane but to the right of the inner scroller: the pinned point is not in it.
  tracker.RunTrackingLoop(trackMove, VPoint{130, 180}, nullptr);
  EXPECT_EQ(outer->GetTranslation().v, scrolled);
  // Inside the outer pane: nothing of the outer scroller moves.
  tracker.RunTrackingLoop(trackMove, VPoint{60, 50}, nullptr);
  EXPECT_EQ(outer->GetTranslation().v, scrolled);
  tracker.RunTrackingLoop(trackRelease, VPoint{60, 50}, nullptr);
}

}  // namespace
