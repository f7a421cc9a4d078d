// Panel scrollers as views: bars placed along the main area and its panels, panels coming and
// going, panels sized by their contents, copies, views going in any order, and a layout from a
// view resource.
#include <gtest/gtest.h>

#include <memory>

#include "app/PanelScrollers.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/ViewServer.h"
#include "tests/platform/framework/FakeWindowSystem.h"

using namespace frameworktest;

namespace {

class PanelScrollerViews : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkViewClasses();
    RegisterPanelScrollerClasses();
    fWindow = new TWindow(VPoint{300, 400}, "Table");
    fMain = new TPanelPrimaryScroller;
    fMain->SetFrame(VRect{20, 40, 220, 340}, false);
    fWindow->AddSubView(fMain);
    fVBar = new TScrollBar;
    fHBar = new TScrollBar;
    fWindow->AddSubView(fVBar);
    fWindow->AddSubView(fHBar);
    fMain->SetScrollBar(vSel, fVBar);
    fMain->SetScrollBar(hSel, fHBar);
  }
  void TearDown() override {
    delete fWindow;
    fDispatcher.reset();
  }
  // A panel with one subview of the size given, placed at the frame.
  static TPanelSecondaryScroller* Panel(const VRect& frame, const VPoint& contents, SizeDeterminer h,
                                        SizeDeterminer v) {
    auto* panel = new TPanelSecondaryScroller;
    panel->SetSizeDeterminer(h, v);
    panel->SetFrame(frame, false);
    new TView(panel, VPoint{0, 0}, contents);
    return panel;
  }
  // A view of a layout: its class, identifier, place and size.
  static ViewTemplate Template(const char* className, IDType id, VPoint location, VPoint size) {
    return ViewTemplate{.className = className, .id = id, .location = location, .size = size};
  }
  // Row headers left of the main area and column headers above it, both joined to it.
  std::pair<TPanelSecondaryScroller*, TPanelSecondaryScroller*> AddHeaders() {
    auto* rows = Panel(VRect{20, 0, 220, 40}, VPoint{1000, 40}, sizeFixed, sizeFixed);
    auto* columns = Panel(VRect{0, 40, 20, 340}, VPoint{20, 2000}, sizeFixed, sizeFixed);
    fWindow->AddSubView(rows);
    fWindow->AddSubView(columns);
    fMain->AddSecondaryScroller(rows, false, true);
    fMain->AddSecondaryScroller(columns, true, false);
    return {rows, columns};
  }

  FakeWindowSystem fSystem;
  std::unique_ptr<TDispatcher> fDispatcher = std::make_unique<TDispatcher>();
  TWindow* fWindow = nullptr;
  TPanelPrimaryScroller* fMain = nullptr;
  TScrollBar *fVBar = nullptr, *fHBar = nullptr;
};

TEST_F(PanelScrollerViews, AMadeScrollerIsEmpty) {
  TPanelPrimaryScroller scroller;
  EXPECT_EQ(scroller.GetFrame(), (VRect{}));
  EXPECT_EQ(scroller.GetSizeDeterminer(hSel), sizeVariable);
  EXPECT_EQ(scroller.GetSizeDeterminer(vSel), sizeVariable);
  EXPECT_EQ(scroller.GetScrollBar(vSel), nullptr);
  EXPECT_EQ(scroller.GetScrollBar(hSel), nullptr);
  EXPECT_TRUE(scroller.GetPanels().empty());
}

TEST_F(PanelScrollerViews, BarsStayBesideTheMainAreaWhilePanelsComeAndGo) {
  // Alone, the bars lie just outside the main area, one pixel over each end.
  EXPECT_EQ(fVBar->GetFrame(), (VRect{19, 340, 221, 356}));
  EXPECT_EQ(fHBar->GetFrame(), (VRect{220, 39, 236, 341}));
  EXPECT_EQ(fVBar->GetLinkedScroller(), fMain);

  auto [rows, columns] = AddHeaders();
  VRect bounds;
  fMain->GetPanelsBounds(bounds);
  EXPECT_EQ(bounds, (VRect{0, 0, 220, 340}));
  EXPECT_EQ(fMain->GetScrollBarInsets(), (VRect{20, 40, 0, 0}));
  EXPECT_EQ(fVBar->GetFrame(), (VRect{19, 340, 221, 356}));
  EXPECT_EQ(fHBar->GetFrame(), (VRect{220, 39, 236, 341}));
  EXPECT_EQ(rows->GetPrimaryScroller(), fMain);

  // The panels scroll with the main area on the axes they follow.
  fMain->SetScrollLimits(VPoint{500, 500}, false);
  rows->SetScrollLimits(VPoint{500, 0}, false);
  columns->SetScrollLimits(VPoint{0, 500}, false);
  fMain->ScrollBy(VPoint{30, 50}, false);
  EXPECT_EQ(rows->GetTranslation(), (VPoint{30, 0}));
  EXPECT_EQ(columns->GetTranslation(), (VPoint{0, 50}));

  fMain->RemoveSecondaryScroller(columns);
  fMain->RemoveSecondaryScroller(rows);
  EXPECT_EQ(fMain->GetScrollBarInsets(), (VRect{}));
  EXPECT_EQ(rows->GetPrimaryScroller(), nullptr);
  fMain->ScrollBy(VPoint{10, 10}, false);
  EXPECT_EQ(rows->GetTranslation(), (VPoint{30, 0}));

  // The main area moving takes the bars along.
  fMain->SetFrame(VRect{30, 50, 130, 250}, false);
  EXPECT_EQ(fVBar->GetFrame(), (VRect{29, 250, 131, 266}));
}

TEST_F(PanelScrollerViews, PanelsAreAsLongAsTheirContentsAndTheBarsFollow) {
  // A side panel right of the main area whose width is set by its contents.
  auto* side = Panel(VRect{20, 340, 220, 900}, VPoint{1000, 60}, sizeVariable, sizeFixed);
  EXPECT_EQ(side->GetFrame(), (VRect{20, 340, 220, 400}));
  fWindow->AddSubView(side);
  fMain->AddSecondaryScroller(side, false, true);
  EXPECT_EQ(fVBar->GetFrame(), (VRect{19, 400, 221, 416}));

  // Wider contents widen the panel, and the bar moves out with it.
  side->GetSubViewAt(1)->Resize(VPoint{1000, 90}, false);
  EXPECT_EQ(side->GetFrame(), (VRect{20, 340, 220, 430}));
  EXPECT_EQ(fVBar->GetFrame(), (VRect{19, 430, 221, 446}));
  // A second subview further out, then gone again.
  auto* extra = new TView(side, VPoint{0, 0}, VPoint{10, 120});
  EXPECT_EQ(side->GetFrame().right, 460);
  delete extra;
  EXPECT_EQ(side->GetFrame().right, 430);
  // With its size rule changed the panel keeps the width it was given.
  side->SetSizeDeterminer(sizeFixed, sizeFixed);
  side->SetFrame(VRect{20, 340, 220, 900}, false);
  EXPECT_EQ(side->GetFrame().right, 900);
}

TEST_F(PanelScrollerViews, CopiesHaveNoPanels) {
  auto* rows = Panel(VRect{20, 0, 220, 40}, VPoint{1000, 40}, sizeFixed, sizeFixed);
  fWindow->AddSubView(rows);
  fMain->AddSecondaryScroller(rows, false, true);
  fMain->SetIdentifier('tabl');
  std::unique_ptr<TPanelPrimaryScroller> copy(static_cast<TPanelPrimaryScroller*>(fMain->Clone()));
  EXPECT_TRUE(copy->GetPanels().empty());
  EXPECT_EQ(copy->GetScrollBarInsets(), (VRect{}));
  EXPECT_EQ(copy->GetFrame(), fMain->GetFrame());
  EXPECT_EQ(copy->GetIdentifier(), IDType('tabl'));
  EXPECT_EQ(fMain->GetScrollBarInsets(), (VRect{0, 40, 0, 0}));

  std::unique_ptr<TPanelSecondaryScroller> panelCopy(static_cast<TPanelSecondaryScroller*>(rows->Clone()));
  EXPECT_EQ(panelCopy->GetPrimaryScroller(), nullptr);
  EXPECT_TRUE(panelCopy->FollowsVertically());
  EXPECT_FALSE(panelCopy->FollowsHorizontally());
}

TEST_F(PanelScrollerViews, ViewsMayGoInAnyOrder) {
  auto [rows, columns] = AddHeaders();
  delete fVBar;  // a bar first: the scroller forgets it
  fMain->SyncScrollBars(false);
  EXPECT_EQ(fMain->GetScrollBar(vSel), nullptr);
  delete rows;  // a panel first: it leaves the scroller
  EXPECT_EQ(fMain->GetPanels().size(), 1u);
  EXPECT_EQ(fMain->GetScrollBarInsets(), (VRect{20, 0, 0, 0}));
  fMain->ScrollBy(VPoint{5, 5}, false);
  delete fMain;  // then the main area, before its last panel
  EXPECT_EQ(columns->GetPrimaryScroller(), nullptr);
}

TEST_F(PanelScrollerViews, ALayoutFromAViewResourceLinksItsBarsAndPanels) {
  ViewTemplate root = Template("TView", kNoIdentifier, VPoint{0, 0}, VPoint{300, 400});
  ViewTemplate main = Template("TPanelPrimaryScroller", 'main', VPoint{30, 60}, VPoint{200, 300});
  main.fields.SetInt(kFieldVerticalBar, 'vbar');
  ViewTemplate header = Template("TPanelSecondaryScroller", 'head', VPoint{0, 60}, VPoint{30, 300});
  header.vDeterminer = sizeVariable;
  header.fields.SetInt(kFieldPrimaryScroller, 'main');
  header.fields.SetInt(kFieldFollowsHorizontally, 1);
  header.subviews.push_back(Template("TView", kNoIdentifier, VPoint{0, 0}, VPoint{24, 1000}));
  ViewTemplate bar = Template("TScrollBar", 'vbar', VPoint{0, 0}, VPoint{10, 16});
  root.subviews = {bar, header, main};
  TView* made = gViewServer->CreateViews(root, nullptr, fWindow);
  auto* primary = RequireCast<TPanelPrimaryScroller>(made->FindSubView('main'));
  auto* panel = RequireCast<TPanelSecondaryScroller>(made->FindSubView('head'));
  EXPECT_EQ(panel->GetFrame(), (VRect{0, 60, 24, 360}));
  EXPECT_EQ(panel->GetPrimaryScroller(), primary);
  EXPECT_TRUE(panel->FollowsHorizontally());
  EXPECT_EQ(primary->GetScrollBarInsets(), (VRect{30, 0, 0, 0}));
  EXPECT_EQ(made->FindSubView('vbar')->GetFrame(), (VRect{29, 360, 231, 376}));
}

// Bars that a resource has follow the window's size, as a document window's bars do, are placed
// by the scroller alone: grown with the window, they still end where the main area does.
TEST_F(PanelScrollerViews, BarsThatFollowTheWindowsSizeStayBesideTheMainAreaAsItGrows) {
  ViewTemplate root = Template("TView", kNoIdentifier, VPoint{0, 0}, VPoint{300, 400});
  ViewTemplate main = Template("TPanelPrimaryScroller", 'main', VPoint{30, 0}, VPoint{254, 384});
  main.hDeterminer = main.vDeterminer = sizeRelSuperView;
  main.fields.SetInt(kFieldVerticalBar, 'vbar');
  main.fields.SetInt(kFieldHorizontalBar, 'hbar');
  ViewTemplate vbar = Template("TScrollBar", 'vbar', VPoint{29, 384}, VPoint{256, 16});
  vbar.vDeterminer = sizeRelSuperView;
  ViewTemplate hbar = Template("TScrollBar", 'hbar', VPoint{284, -1}, VPoint{16, 386});
  hbar.hDeterminer = sizeRelSuperView;
  root.subviews = {main, vbar, hbar};
  TView* made = gViewServer->CreateViews(root, nullptr, fWindow);
  made->Resize(VPoint{400, 600}, false);
  EXPECT_EQ(made->FindSubView('main')->GetFrame(), (VRect{30, 0, 384, 584}));
  EXPECT_EQ(made->FindSubView('vbar')->GetFrame(), (VRect{29, 584, 385, 600}));
  EXPECT_EQ(made->FindSubView('hbar')->GetFrame(), (VRect{384, -1, 400, 585}));
}

}  // namespace
