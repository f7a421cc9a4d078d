// Where document windows go when they first show: cascaded below the main window that holds the
// menu bar, or where they were put unless that covers the menu bar; always wholly on the screen.
#include <gtest/gtest.h>

#include "FakeWindowSystem.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/WindowPlacement.h"
#include "platform/resources/Resources.h"
#include "tools/rescomp/ResourceCompiler.h"

using namespace frameworktest;

namespace {

// A 1280 x 800 screen; the main window a strip at its top whose menu bar ends at 40; frames with
// a title bar of 20 and borders of 1 (5 at the bottom), as a window manager draws them.
DesktopLayout Desk() {
  DesktopLayout desk;
  desk.freeArea = VRect{0, 0, 800, 1280};
  desk.mainFrame = VRect{0, 0, 156, 642};
  desk.menuBarBottom = 40;
  desk.frameMargins = VRect{20, 1, 5, 1};
  return desk;
}

VRect Bounds(VCoordinate top, VCoordinate left, VPoint size) { return VRect{top, left, top + size.v, left + size.h}; }

TEST(WindowPlacement, NewWindowsCascadeBelowTheMainWindowAndStayOnTheScreen) {
  const VPoint notebook{560, 720};
  DesktopLayout noMain = Desk();
  noMain.mainFrame = VRect{};
  DesktopLayout tallMain = Desk();
  tallMain.mainFrame.bottom = 700;  // the user made the main window tall
  struct Case {
    const char* what;
    DesktopLayout desk;
    VPoint size, minSize;
    int32_t slot;
    VRect expected;
  };
  const Case cases[] = {
      {"first: the frame 4 below the main window, at the left", Desk(), notebook, {1, 1}, 0, Bounds(180, 1, notebook)},
      {"second: one step right and down", Desk(), notebook, {1, 1}, 1, Bounds(204, 25, notebook)},
      {"third", Desk(), notebook, {1, 1}, 2, Bounds(228, 49, notebook)},
      {"fourth: no room for another step, back to the top", Desk(), notebook, {1, 1}, 3, Bounds(180, 1, notebook)},
      {"too tall for below the main window: below the menu bar", Desk(), {700, 400}, {1, 1}, 0, Bounds(64, 1, {700, 400})},
      {"taller and wider than the screen: made smaller", Desk(), {900, 1400}, {100, 100}, 0, Bounds(64, 1, {731, 1278})},
      {"larger than the screen at its smallest: its title bar on the screen", Desk(), {780, 400}, {780, 100}, 0,
       Bounds(20, 1, {780, 400})},
      {"no main window: the top of the screen", noMain, notebook, {1, 1}, 0, Bounds(20, 1, notebook)},
      {"a tall main window: below its menu bar", tallMain, notebook, {1, 1}, 0, Bounds(64, 1, notebook)},
  };
  for (const Case& c : cases) EXPECT_EQ(CascadedWindowBounds(c.desk, c.size, c.minSize, c.slot), c.expected) << c.what;
}

// A document's new window uses the screen: two thirds of the width of the room below the main
// window and its height less three cascade steps, never smaller than it was made.
TEST(WindowPlacement, ANewDocumentWindowUsesTheRoomBelowTheMainWindow) {
  DesktopLayout small = Desk();
  small.freeArea = VRect{0, 0, 600, 1024};
  DesktopLayout noMain = Desk();
  noMain.mainFrame = VRect{};
  struct Case {
    const char* what;
    DesktopLayout desk;
    VPoint made, expected;
  };
  const Case cases[] = {
      {"a sequence document's small window", Desk(), {440, 780}, {543, 851}},
      {"made larger than that: kept", Desk(), {600, 900}, {600, 900}},
      {"a small screen", small, {200, 300}, {343, 680}},
      {"no main window: the free area", noMain, {200, 300}, {703, 851}},
  };
  for (const Case& c : cases) EXPECT_EQ(RoomyWindowSize(c.desk, c.made), c.expected) << c.what;
}

TEST(WindowPlacement, TheFirstFreeCascadePlaceIsTaken) {
  const VPoint size{560, 720};
  struct Case {
    std::vector<VPoint> taken;
    int32_t slot;
  };
  const Case cases[] = {
      {{}, 0},
      {{{180, 1}}, 1},
      {{{204, 25}}, 0},
      {{{204, 25}, {180, 1}}, 2},
      {{{180, 1}, {204, 25}, {228, 49}}, 3},  // all three places taken: the next wraps round
      {{{300, 300}}, 0},  // a window the user moved holds no place
  };
  for (const Case& c : cases) EXPECT_EQ(FirstFreeCascadeSlot(Desk(), size, {1, 1}, c.taken), c.slot) << c.taken.size();
}

TEST(WindowPlacement, WindowsPutSomewhereStayUnlessTheyCoverTheMenuBar) {
  const VPoint size{300, 400};
  struct Case {
    const char* what;
    VRect content;
    VRect expected;
  };
  const Case cases[] = {
      {"below the main window: kept", Bounds(300, 400, size), Bounds(300, 400, size)},
      {"over the main window's content only: kept", Bounds(80, 100, size), Bounds(80, 100, size)},
      {"beside the main window: kept", Bounds(30, 700, size), Bounds(30, 700, size)},
      {"over the menu bar: moved below the main window", Bounds(30, 100, size), Bounds(180, 100, size)},
      {"above the screen: onto it, then below the main window", Bounds(-50, 100, size), Bounds(180, 100, size)},
      {"off the bottom right: wholly onto the screen", Bounds(700, 1200, size), Bounds(495, 879, size)},
      {"larger than the screen: made smaller, below the menu bar", Bounds(200, 10, {900, 1400}), Bounds(64, 1, {731, 1278})},
  };
  for (const Case& c : cases) EXPECT_EQ(ClearOfTheMenuBar(Desk(), c.content, {1, 1}), c.expected) << c.what;
}

// Documents saved in the same place open one step on from each other, as new windows cascade.
TEST(WindowPlacement, WindowsPutWhereAnotherStandsMoveOnByCascadeSteps) {
  const VPoint size{300, 400};
  struct Case {
    const char* what;
    VRect content;
    std::vector<VPoint> taken;
    VRect expected;
  };
  const Case cases[] = {
      {"a free place: kept", Bounds(300, 400, size), {{180, 1}}, Bounds(300, 400, size)},
      {"a taken place: one step on", Bounds(300, 400, size), {{300, 400}}, Bounds(324, 424, size)},
      {"a pixel off a taken place: the same place", Bounds(301, 399, size), {{300, 400}}, Bounds(325, 423, size)},
      {"a chain of taken places: past them all", Bounds(300, 400, size), {{324, 424}, {300, 400}, {348, 448}},
       Bounds(372, 472, size)},
      {"over the menu bar where another stands: below the main window, then on",
       Bounds(30, 100, size), {{180, 100}}, Bounds(204, 124, size)},
      {"no room for a step: the first free cascade place", Bounds(495, 879, size), {{495, 879}}, Bounds(180, 1, size)},
  };
  for (const Case& c : cases) EXPECT_EQ(ClearOfShownWindows(Desk(), c.content, {1, 1}, c.taken), c.expected) << c.what;
}

// A maximised document window fills the room below the main window, so the menu bar stays in
// sight.
TEST(WindowPlacement, AMaximisedWindowLeavesTheMainWindowInSight) {
  EXPECT_EQ(MaximisedWindowBounds(Desk(), {100, 100}), (VRect{180, 1, 795, 1279}));
  DesktopLayout tallMain = Desk();
  tallMain.mainFrame.bottom = 700;  // too little room below it for the window's smallest height
  EXPECT_EQ(MaximisedWindowBounds(tallMain, {200, 100}), (VRect{64, 1, 795, 1279}));
  DesktopLayout noMain = Desk();
  noMain.mainFrame = VRect{};
  EXPECT_EQ(MaximisedWindowBounds(noMain, {100, 100}), (VRect{20, 1, 795, 1279}));
}

// A window system with a desktop.
class FakeDesktop : public FakeWindowSystem {
 public:
  bool GetDesktopLayout(DesktopLayout& desk) const override {
    desk = Desk();
    return true;
  }
};

TWindow* WindowFrom(const std::string& body) {
  ResourceFileImage image;
  CompileResourceText("resource 'View' 128 { " + body + " }", ".", "views.qrs", image);
  return static_cast<TWindow*>(gViewServer->CreateViews(ParseViewResource(image.Find('View', 128)->data), nullptr, nullptr));
}

TEST(WindowPlacement, DocumentWindowsArePlacedWhenTheyFirstShow) {
  RegisterFrameworkViewClasses();
  FakeDesktop desktop;
  TDispatcher dispatcher;
  const std::string unplaced = "view TWindow 'WIND' { size 300 400  kind document }";
  TWindow* first = WindowFrom(unplaced);
  TWindow* second = WindowFrom(unplaced);
  EXPECT_TRUE(first->HasAutomaticPlacement());
  first->Open();
  second->Open();
  EXPECT_EQ(first->GetScreenLocation(), (VPoint{180, 1}));
  EXPECT_EQ(HostOf(first)->location, (VPoint{180, 1}));
  EXPECT_EQ(second->GetScreenLocation(), (VPoint{204, 25}));
  // The first closed: its place is the next window's.
  first->Close();
  TWindow* third = WindowFrom(unplaced);
  third->Open();
  EXPECT_EQ(third->GetScreenLocation(), (VPoint{180, 1}));

  // Put over the menu bar by the program (or by a document's saved window state): moved below
  // the main window, at its own left.
  TWindow* put = WindowFrom(unplaced);
  put->SetScreenLocation(VPoint{30, 100});
  EXPECT_FALSE(put->HasAutomaticPlacement());
  put->Open();
  EXPECT_EQ(put->GetScreenLocation(), (VPoint{180, 100}));
  // A resource's location is kept where it leaves the menu bar free.
  TWindow* located = WindowFrom("view TWindow 'WIND' { location 300 500  size 300 400  kind document }");
  located->Open();
  EXPECT_EQ(located->GetScreenLocation(), (VPoint{300, 500}));
  // A second document saved in the same place opens a step on, not over the first.
  TWindow* samePlace = WindowFrom("view TWindow 'WIND' { location 300 500  size 300 400  kind document }");
  samePlace->Open();
  EXPECT_EQ(samePlace->GetScreenLocation(), (VPoint{324, 524}));
  // Modal dialogs place themselves; a modeless one is kept off the menu bar, and is not cascaded.
  TWindow* dialog = WindowFrom("view TWindow 'WIND' { location 30 100  size 300 400  kind modal }");
  dialog->Open();
  EXPECT_EQ(dialog->GetScreenLocation(), (VPoint{30, 100}));
  TWindow* modeless = WindowFrom("view TWindow 'WIND' { location 30 100  size 300 400  kind dialog }");
  modeless->Open();
  EXPECT_EQ(modeless->GetScreenLocation(), (VPoint{180, 100}));
  TWindow* centred = WindowFrom("view TWindow 'WIND' { size 300 400  kind dialog }");
  const VPoint centre = centred->GetScreenLocation();
  centred->Open();
  EXPECT_EQ(centred->GetScreenLocation(), centre);
  // Shown again later, a window stays where it is.
  second->Show(false, false);
  second->SetScreenLocation(VPoint{30, 900});
  second->Show(true, false);
  EXPECT_EQ(second->GetScreenLocation(), (VPoint{30, 900}));
  for (TWindow* w : {second, third, put, located, samePlace, dialog, modeless, centred}) w->Close();
}

TEST(WindowPlacement, ADocumentsWindowOpensLargeAndAPaletteOffTheMenuBar) {
  RegisterFrameworkViewClasses();
  FakeDesktop desktop;
  TDispatcher dispatcher;
  TWindow* document = WindowFrom("view TWindow 'WIND' { size 440 780  kind document }");
  document->SetOpeningSize(TWindow::OpeningSize::kUsesTheScreen);
  document->Open();
  EXPECT_EQ(document->GetScreenLocation(), (VPoint{180, 1}));
  EXPECT_EQ(document->GetSize(), RoomyWindowSize(Desk(), VPoint{440, 780}));
  // The next one cascades as before.
  TWindow* next = WindowFrom("view TWindow 'WIND' { size 440 780  kind document }");
  next->SetOpeningSize(TWindow::OpeningSize::kUsesTheScreen);
  next->Open();
  EXPECT_EQ(next->GetScreenLocation(), (VPoint{204, 25}));
  // Placed by its document's saved frame: as it was saved.
  TWindow* saved = WindowFrom("view TWindow 'WIND' { size 440 780  kind document }");
  saved->SetOpeningSize(TWindow::OpeningSize::kUsesTheScreen);
  saved->SetFrame(VRect{300, 300, 500, 700}, false);
  saved->Open();
  EXPECT_EQ(saved->GetSize(), (VPoint{200, 400}));
  // A palette put over the menu bar goes below the main window.
  TWindow* palette = WindowFrom("view TWindow 'WIND' { location 30 100  size 200 60  kind floating }");
  palette->Open();
  EXPECT_EQ(palette->GetScreenLocation(), (VPoint{180, 100}));
  for (TWindow* w : {document, next, saved, palette}) w->Close();
}

// Palettes that nothing placed stand beside the front document, where they cover none of it, or
// at the right edge of the screen; a palette showing already is not covered by the next.
TEST(WindowPlacement, APaletteStandsBesideTheFrontDocumentOrAtTheScreensEdge) {
  const VPoint palette{60, 300};
  const VRect atEdge = Bounds(180, 979, palette);
  struct Case {
    const char* what;
    VRect front;
    std::vector<VRect> palettes;
    VRect expected;
  };
  const Case cases[] = {
      {"right of the document", Bounds(180, 1, VPoint{560, 720}), {}, Bounds(180, 731, palette)},
      {"left of a document at the right", Bounds(200, 700, VPoint{500, 560}), {}, Bounds(200, 390, palette)},
      {"a document as wide as the screen: the edge", Bounds(180, 1, VPoint{560, 1100}), {}, atEdge},
      {"no document: the edge", VRect{}, {}, atEdge},
      {"below the palette beside the document", Bounds(180, 1, VPoint{560, 720}), {Bounds(180, 731, palette)},
       Bounds(273, 731, palette)},
      {"below the palette at the edge", VRect{}, {atEdge}, Bounds(273, 979, palette)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VRect placed = PaletteBounds(Desk(), palette, c.front, c.palettes);
    EXPECT_EQ(placed, c.expected);
    // Off the menu bar, wholly on the screen.
    EXPECT_GE(placed.top - 20, 156);
    EXPECT_LE(placed.right + 1, 1280);
  }
}

TEST(WindowPlacement, APaletteOpensBesideTheFrontDocument) {
  RegisterFrameworkViewClasses();
  FakeDesktop desktop;
  TDispatcher dispatcher;
  TWindow* document = WindowFrom("view TWindow 'WIND' { size 300 400  kind document }");
  document->Open();
  ASSERT_EQ(document->GetScreenLocation(), (VPoint{180, 1}));
  TWindow* tools = WindowFrom("view TWindow 'WIND' { size 60 300  kind floating }");
  tools->Open();
  EXPECT_EQ(tools->GetScreenLocation(), (VPoint{180, 411}));
  TWindow* monitor = WindowFrom("view TWindow 'WIND' { size 240 300  kind floating }");
  monitor->Open();
  EXPECT_EQ(monitor->GetScreenLocation(), (VPoint{273, 411}));
  for (TWindow* w : {monitor, tools, document}) w->Close();
}

}  // namespace
