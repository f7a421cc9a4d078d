// Views and windows: coordinates, drawing into the backing image, clipping to frames,
// invalidation, scrolling of very tall views, adorners.
#include <gtest/gtest.h>

#include <memory>

#include "platform/framework/Dispatcher.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/QuickDraw.h"
#include "tests/platform/framework/FakeWindowSystem.h"

using namespace frameworktest;

namespace {

uint32_t Pixel(TWindow* w, int x, int y) { return w->GetPort()->Pixels()->GetPixel32(x, y) & 0xFFFFFF; }

// Paints its whole extent (and far beyond) in a colour and counts what it was asked to draw.
class TPaintView : public TView {
 public:
  TPaintView(TView* super, VPoint loc, VPoint size, RGBColor c) : TView(super, loc, size), fColor(c) {}
  void Draw(const VRect& area) override {
    ++fDraws;
    fLastArea = area;
    RGBForeColor(&fColor);
    Rect huge{-20000, -20000, 20000, 20000};
    PaintRect(&huge);  // the clip keeps it inside the view
  }
  RGBColor fColor;
  int fDraws = 0;
  VRect fLastArea;
};

class ViewTest : public ::testing::Test {
 protected:
  FakeWindowSystem fSystem;
  std::unique_ptr<TDispatcher> fDispatcher = std::make_unique<TDispatcher>();
};

TEST_F(ViewTest, CoordinatesThroughTheTreeAndScrollers) {
  auto* w = new TWindow(VPoint{200, 300}, "Test");
  auto* a = new TView(w, VPoint{20, 10}, VPoint{100, 150});
  auto* s = new TScroller(a, VPoint{5, 5}, VPoint{50, 50});
  auto* inner = new TView(s, VPoint{0, 0}, VPoint{1000, 1000});
  inner->SetIdentifier('innr');
  s->SetContentSize(VPoint{1000, 1000}, false);
  s->ScrollTo(VPoint{30, 40}, false);
  VPoint p{0, 0};
  inner->LocalToWindow(p);
  EXPECT_EQ(p, (VPoint{20 + 5 - 30, 10 + 5 - 40}));
  inner->WindowToLocal(p);
  EXPECT_EQ(p, (VPoint{0, 0}));
  EXPECT_EQ(w->FindSubView('innr'), inner);
  EXPECT_EQ(inner->GetWindow(), w);
  EXPECT_EQ(inner->GetScroller(), s);
  // The deepest view under a window point.
  EXPECT_EQ(w->DeepestViewAt(VPoint{30, 20}), inner);
  EXPECT_EQ(w->DeepestViewAt(VPoint{21, 11}), a);
  EXPECT_EQ(w->DeepestViewAt(VPoint{150, 250}), w);
  // The visible part of the inner view is what the scroller shows.
  VRect vis;
  ASSERT_FALSE(inner->GetVisibleRect(vis)) << "not visible before the window opens";
  w->Open();
  ASSERT_TRUE(inner->GetVisibleRect(vis));
  EXPECT_EQ(vis, (VRect{30, 40, 80, 90}));
  w->Close();
}

TEST_F(ViewTest, WindowShowsWhatItsViewsDrewClippedToTheirFrames) {
  auto* w = new TWindow(VPoint{100, 100}, "Test");
  auto* red = new TPaintView(w, VPoint{10, 10}, VPoint{30, 40}, RGBColor{0xFFFF, 0, 0});
  auto* blue = new TPaintView(red, VPoint{20, 30}, VPoint{50, 50}, RGBColor{0, 0, 0xFFFF});
  w->Open();
  fDispatcher->DoUpdates();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      bool inRed = x >= 10 && x < 50 && y >= 10 && y < 40;
      bool inBlue = inRed && x >= 40 && y >= 30;  // the subview, cut by its superview
      uint32_t want = inBlue ? 0x0000FF : inRed ? 0xFF0000 : 0xFFFFFF;
      ASSERT_EQ(Pixel(w, x, y), want) << x << "," << y;
    }
  // The changed pixels were handed to the native window.
  ASSERT_FALSE(HostOf(w)->repaints.empty());
  EXPECT_EQ(blue->fDraws, 1);

  // Invalidating one view redraws that view's area only.
  red->fDraws = blue->fDraws = 0;
  blue->ForceRedraw();
  EXPECT_TRUE(fSystem.updatesAsked);
  fDispatcher->DoUpdates();
  EXPECT_EQ(blue->fDraws, 1);
  EXPECT_EQ(red->fDraws, 1);
  EXPECT_EQ(red->fLastArea, (VRect{20, 30, 30, 40})) << "the red view draws only under the blue one";
  w->Close();
}

// A view millions of pixels tall, scrolled near its end, draws what its coordinates say.
class TStripes : public TView {
 public:
  using TView::TView;
  void Draw(const VRect& area) override {
    for (VCoordinate y = area.top; y < area.bottom; ++y) {
      if ((y / 10) % 2) ForeColor(blackColor);
      else ForeColor(whiteColor);
      Rect r = ViewToQDRect(VRect{y, area.left, y + 1, area.right});
      PaintRect(&r);
    }
    fLast = area;
  }
  VRect fLast;
};

// A view tree drawn offscreen (into a picture, a cache or a printed page) counts as shown in
// full from the view drawn down, but every subview is still cut by its superviews as on the
// screen: a pane taller than its scroller draws nothing below it. (Subviews drew their whole
// extent, over whatever lay below their superview: a sequence figure's next line band under
// the note that said it was not shown.)
TEST_F(ViewTest, ViewsDrawnOffscreenAreCutByTheirSuperviews) {
  auto* w = new TWindow(VPoint{100, 100}, "Test");  // never opened: only the offscreen state shows it
  auto* red = new TPaintView(w, VPoint{10, 10}, VPoint{30, 40}, RGBColor{0xFFFF, 0, 0});
  new TPaintView(red, VPoint{20, 30}, VPoint{50, 50}, RGBColor{0, 0, 0xFFFF});
  {
    OffscreenGWorld world(32, Rect{0, 0, 100, 100});
    world.Erase();
    const framework::OffscreenDrawingState savedState = framework::GetOffscreenDrawingState();
    framework::SetOffscreenDrawingState({true, red});
    // The world's pixel (0, 0) stands for red's top-left.
    const framework::FocusPortOverride savedPort = framework::SetFocusPortOverride({world.Get(), VPoint{10, 10}});
    red->DrawContents(red->GetExtent());
    framework::SetFocusPortOverride(savedPort);
    framework::SetOffscreenDrawingState(savedState);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        const bool inRed = x < 40 && y < 30;
        const bool inBlue = inRed && x >= 30 && y >= 20;
        const uint32_t want = inBlue ? 0x0000FF : inRed ? 0xFF0000 : 0xFFFFFF;
        ASSERT_EQ(world.Get()->Pixels()->GetPixel32(x, y) & 0xFFFFFF, want) << x << "," << y;
      }
  }
  delete w;
}

// A cell revealed (a row found by typing its name, or reached with the arrow keys) shows whole,
// not just its edge at the scroller's border.
TEST_F(ViewTest, ARevealedGridCellShowsWhole) {
  auto* w = new TWindow(VPoint{100, 100}, "List");
  auto* s = new TScroller(w, VPoint{0, 0}, VPoint{60, 100});
  auto* list = new TTextListView;
  s->AddSubView(list);
  list->Resize(VPoint{60, 100}, false);
  std::vector<std::string> items;
  for (int i = 0; i < 50; ++i) items.push_back("item " + std::to_string(i));
  list->SetItems(items, false);
  s->SetContentSize(list->GetSize(), false);
  const int32_t row = list->GetRowHeight(1);
  ASSERT_GT(row, 0);
  for (int32_t item : {20, 3, 50, 1}) {
    SCOPED_TRACE(item);
    list->RevealCell(GridCell{item, 1});
    const VCoordinate top = list->GetCellRect(GridCell{item, 1}).top - s->GetTranslation().v;
    EXPECT_GE(top, 0);
    EXPECT_LE(top + row, 60);
  }
  w->Close();
}

// A view placed near the far ends of the 32-bit coordinates (past a grid as wide as they go)
// draws from an origin at or before its window's corner in its own coordinates, rounded down to
// the drawing's step; the rounding overflowed there.
TEST_F(ViewTest, ViewsAtTheFarEndsOfTheCoordinatesDrawFromAnOriginBeforeThem) {
  auto* w = new TWindow(VPoint{100, 60}, "Far");
  for (const VPoint& location : {VPoint{0, INT32_MAX - 100}, VPoint{INT32_MAX - 1, 0}, VPoint{INT32_MAX, INT32_MAX}}) {
    auto* far = new TView(w, location, VPoint{10, 10});
    const VPoint origin = far->GetQDOrigin();
    // The window's top-left, in the view's coordinates.
    const int64_t cornerV = -int64_t(location.v), cornerH = -int64_t(location.h);
    EXPECT_LE(origin.v, cornerV) << location.v;
    EXPECT_GT(origin.v, cornerV - 1024) << location.v;
    EXPECT_LE(origin.h, cornerH) << location.h;
    EXPECT_GT(origin.h, cornerH - 1024) << location.h;
  }
  w->Close();
}

TEST_F(ViewTest, TallViewsScrollPastSixteenBitCoordinates) {
  auto* w = new TWindow(VPoint{100, 60}, "Tall");
  auto* s = new TScroller(w, VPoint{0, 0}, VPoint{100, 60}, sizeSuperView, sizeSuperView);
  auto* tall = new TStripes(s, VPoint{0, 0}, VPoint{10'000'000, 60});
  s->SetContentSize(tall->GetSize(), false);
  w->Open();
  fDispatcher->DoUpdates();
  s->ScrollTo(VPoint{9'999'803, 0}, false);
  fDispatcher->DoUpdates();
  for (int y = 0; y < 100; ++y) {
    int32_t v = 9'999'803 + y;
    uint32_t want = (v / 10) % 2 ? 0x000000 : 0xFFFFFF;
    ASSERT_EQ(Pixel(w, 5, y), want) << y;
  }
  EXPECT_GE(tall->GetQDOrigin().v, 9'000'000) << "drawing uses an offset near the visible part";

  // Scrolling with redraw moves the pixels and redraws only the uncovered strip.
  s->ScrollBy(VPoint{-7, 0}, true);
  fDispatcher->DoUpdates();
  EXPECT_EQ(tall->fLast, (VRect{9'999'796, 0, 9'999'803, 60}));
  for (int y = 0; y < 100; ++y) {
    int32_t v = 9'999'796 + y;
    ASSERT_EQ(Pixel(w, 5, y), (v / 10) % 2 ? 0x000000u : 0xFFFFFFu) << y;
  }
  // The scroll is pinned to the limits.
  s->ScrollBy(VPoint{50'000'000, 0}, false);
  EXPECT_EQ(s->GetTranslation().v, 10'000'000 - 100);
  w->Close();
}

// Content that tells its scroller its size whenever the scroller's size changes, as a view of
// pages does.
class TReportingContent : public TView {
 public:
  using TView::TView;
  void SuperViewChangedSize(const VPoint& delta, bool invalidate) override {
    TView::SuperViewChangedSize(delta, invalidate);
    UpdateScrollerLimits(false);
  }
};

// A scroller grown with its window still scrolls to the end of its content, whether the content
// set the limits for the new size as the scroller grew or left them to the scroller.
TEST_F(ViewTest, AGrownScrollerStillScrollsToTheEndOfItsContent) {
  for (const bool reports : {true, false}) {
    SCOPED_TRACE(reports);
    auto* w = new TWindow(VPoint{100, 60}, "Grown");
    auto* s = new TScroller(w, VPoint{0, 0}, VPoint{100, 60}, sizeRelSuperView, sizeRelSuperView);
    const VPoint content{1000, 60};
    if (reports) new TReportingContent(s, VPoint{0, 0}, content);
    else new TView(s, VPoint{0, 0}, content);
    s->SetContentSize(content, false);
    w->Open();
    fDispatcher->WindowResized(w, VPoint{150, 60});
    EXPECT_EQ(s->GetScrollLimit().v, 1000 - 150);
    w->Close();
  }
  // Content smaller than the scroller (its limit held at 0) keeps its own extent when the scroller
  // shrinks: no scrolling past its end.
  auto* w = new TWindow(VPoint{100, 60}, "Shrunk");
  auto* s = new TScroller(w, VPoint{0, 0}, VPoint{100, 60}, sizeRelSuperView, sizeRelSuperView);
  new TView(s, VPoint{0, 0}, VPoint{80, 60});
  s->SetContentSize(VPoint{80, 60}, false);
  w->Open();
  fDispatcher->WindowResized(w, VPoint{50, 60});
  EXPECT_EQ(s->GetScrollLimit().v, 80 - 50);
  w->Close();
}

// A secondary scroller follows its primary to the same place, not by the same step: one held at
// its own limit in between (it changed size first) comes back in step at the primary's next move
// and stays in step after it.
TEST_F(ViewTest, ASecondaryScrollerHeldAtItsLimitComesBackInStep) {
  auto* w = new TWindow(VPoint{100, 60}, "Followed");
  auto* primary = new TScroller(w, VPoint{0, 0}, VPoint{100, 30}, sizeFixed, sizeFixed);
  auto* secondary = new TScroller(w, VPoint{0, 30}, VPoint{100, 30}, sizeFixed, sizeFixed);
  for (TScroller* s : {primary, secondary}) s->SetContentSize(VPoint{1000, 30}, false);
  primary->LinkSecondary(secondary, false, true);
  primary->ScrollTo(VPoint{900, 0}, false);
  ASSERT_EQ(secondary->GetTranslation().v, 900);
  // The secondary grows first and is held at its new limit; then the primary grows.
  secondary->Resize(VPoint{200, 30}, false);
  secondary->SetContentSize(VPoint{1000, 30}, false);
  primary->Resize(VPoint{200, 30}, false);
  primary->SetContentSize(VPoint{1000, 30}, false);
  EXPECT_EQ(primary->GetTranslation().v, 800);
  EXPECT_EQ(secondary->GetTranslation().v, 800);
  primary->ScrollBy(VPoint{-300, 0}, false);
  EXPECT_EQ(secondary->GetTranslation().v, 500);
  w->Close();
}

class TOrderAdorner : public TAdorner {
 public:
  TOrderAdorner(IDType id, std::string* log) : TAdorner(id), fLog(log) {}
  void Draw(TView*, const VRect&) override { *fLog += OSTypeToString(GetIdentifier()); }
  std::string* fLog;
};

class TLogView : public TView {
 public:
  TLogView(TView* super, std::string* log) : TView(super, VPoint{0, 0}, VPoint{10, 10}), fLog(log) {}
  void Draw(const VRect&) override { *fLog += "view"; }
  std::string* fLog;
};

TEST_F(ViewTest, AdornersDrawAroundTheViewByPriority) {
  std::string log;
  auto* w = new TWindow(VPoint{20, 20});
  auto* v = new TLogView(w, &log);
  TOrderAdorner erase('eras', &log), sele('sele', &log), dim('dimm', &log);
  v->AddAdorner(&sele, 127, false);
  v->AddAdorner(&erase, 0, false);
  v->AddAdorner(&dim, 127, false);
  w->Open();
  fDispatcher->DoUpdates();
  EXPECT_EQ(log, "erasviewseledimm");
  EXPECT_EQ(v->FindAdorner('sele'), &sele);
  v->RemoveAdorner(&sele, false);
  v->RemoveAdorner(&erase, false);
  v->RemoveAdorner(&dim, false);
  w->Close();
}

TEST_F(ViewTest, SizeRulesFollowTheSuperview) {
  auto* w = new TWindow(VPoint{100, 100});
  auto* full = new TView(w, VPoint{0, 0}, VPoint{100, 100}, sizeSuperView, sizeSuperView);
  auto* rel = new TView(w, VPoint{10, 10}, VPoint{80, 30}, sizeRelSuperView, sizeFixed);
  w->Open();
  fDispatcher->WindowResized(w, VPoint{150, 120});
  EXPECT_EQ(full->GetSize(), (VPoint{150, 120}));
  EXPECT_EQ(rel->GetSize(), (VPoint{80, 50}));
  EXPECT_EQ(w->GetPort()->portRect, (Rect{0, 0, 150, 120}));
  w->Close();
}

}  // namespace
