// Menu palette views: the menu messages a palette answers, the palette pulled down from the menu
// bar (drawn by the program, the highlight following the mouse, a release choosing the item's
// command), torn off into a floating palette window that is used with clicks and drags, keys
// typed while it is in front, and its window going with the view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewResource.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Resources.h"
#include "tools/rescomp/ResourceCompiler.h"
#include "ui/MenuView.h"

namespace {

constexpr int16_t kSwatchMenu = 9001;
constexpr int16_t kColumns = 3, kCellWidth = 24, kCellHeight = 20;

// A palette of coloured cells in three columns, 2 pixels of margin around them.
class TSwatchMenuView : public MenuView {
 public:
  TSwatchMenuView() : MenuView(kSwatchMenu) {}
  Rect GetItemRect(TMenu*, const Rect& bounds, int16_t item) override {
    const int16_t row = int16_t((item - 1) / kColumns), column = int16_t((item - 1) % kColumns);
    const int16_t top = int16_t(bounds.top + 2 + row * kCellHeight), left = int16_t(bounds.left + 2 + column * kCellWidth);
    return Rect{top, left, int16_t(top + kCellHeight), int16_t(left + kCellWidth)};
  }
  void DrawItem(TMenu*, int16_t item, const Rect& rect) override {
    const RGBColor colour = Colour(item);
    RGBForeColor(&colour);
    Rect swatch = rect;
    InsetRect(&swatch, 5, 5);
    PaintRect(&swatch);
  }
  int32_t GetMenuSize(TMenu* menu) override {
    const int16_t rows = int16_t((menu->CountItems() - 1) / kColumns + 1);
    return (int32_t(kColumns * kCellWidth + 4) << 16) | (rows * kCellHeight + 4);
  }
  static RGBColor Colour(int16_t item) { return RGBColor{uint16_t(item * 0x2000), 0x4000, uint16_t(0xFFFF - item * 0x2000)}; }
  static uint32_t Pixel(int16_t item) {
    const RGBColor c = Colour(item);
    return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
  }
  // The middle of an item (view and menu coordinates).
  static Point Middle(int16_t item) {
    const int16_t row = int16_t((item - 1) / kColumns), column = int16_t((item - 1) % kColumns);
    return Point{int16_t(2 + row * kCellHeight + kCellHeight / 2), int16_t(2 + column * kCellWidth + kCellWidth / 2)};
  }
};

// The application that takes the palette's commands (and the keys of its target view).
class TPaletteApplication : public TApplication {
 public:
  bool DoMenuCommand(CommandNumber command) override {
    chosen.push_back(command);
    return true;
  }
  void EnableMenuCommands() override {
    TApplication::EnableMenuCommands();
    for (CommandNumber c = 9101; c <= 9106; ++c) Enable(c, true);
    Enable(MenuItemCommand(kSwatchMenu, 7), true);
  }
  std::vector<CommandNumber> chosen;
};

class TKeyView : public TView {
 public:
  TKeyView(TView* super) : TView(super, VPoint{0, 0}, VPoint{100, 100}) { fWantsTarget = true; }
  bool DoKeyEvent(TToolboxEvent* event) override {
    keys += event->fText;
    return true;
  }
  std::string keys;
};

class MenuPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    fApp = std::make_unique<TPaletteApplication>();
    auto* menu = new TMenu(kSwatchMenu, "Swatches");
    for (int16_t i = 1; i <= 6; ++i) menu->AppendItem("*", 9100 + i);
    menu->AppendItem("*");  // an item without a command of its own
    menu->EnableItem(5, false);
    AddMenuToTable(menu);
    InsertMenu(menu, 0);
    fView = std::make_unique<TSwatchMenuView>();
  }
  void TearDown() override {
    fView.reset();
    fApp.reset();
    qttest::Settle();
    ClearMenuBar();
    ShutdownQtPlatform();  // the suite's other tests draw with the built-in drawing
  }
  TMenu* Menu() { return GetMenuById(kSwatchMenu); }

  std::unique_ptr<TPaletteApplication> fApp;
  std::unique_ptr<TSwatchMenuView> fView;
};

TEST_F(MenuPalette, TheViewAnswersTheMenuMessages) {
  EXPECT_EQ(FindMenuView(kSwatchMenu), fView.get());
  EXPECT_NE(Menu()->GetDefinition(), nullptr);
  int16_t width = 0, height = 0;
  ASSERT_TRUE(CalcCustomMenuSize(Menu(), width, height));
  EXPECT_EQ(width, 3 * kCellWidth + 4);
  EXPECT_EQ(height, 3 * kCellHeight + 4);  // seven items in three rows
  Rect bounds{0, 0, height, width};
  int16_t answer = 0;
  Menu()->GetDefinition()->DoMenuMessage(kMenuThemeSavvyMsg, Menu(), bounds, Point{0, 0}, &answer);
  EXPECT_EQ(answer, kThemeSavvyMenuResponse);
  int16_t item = 5;
  Rect calc = bounds;
  Menu()->GetDefinition()->DoMenuMessage(kMenuCalcItemMsg, Menu(), calc, Point{0, 0}, &item);
  EXPECT_EQ(calc.top, 2 + kCellHeight);
  EXPECT_EQ(calc.left, 2 + kCellWidth);
  // Find item: a disabled item is under the mouse but not selected; outside the cells nothing.
  struct Case {
    Point where;
    int16_t selected, under;
  };
  for (const Case c : {Case{TSwatchMenuView::Middle(2), 2, 2}, Case{TSwatchMenuView::Middle(5), 0, 5},
                       Case{Point{1, 1}, 0, 0}, Case{Point{int16_t(2 + kCellHeight), 2}, 4, 4}}) {
    MenuTrackingData tracking;
    Menu()->GetDefinition()->DoMenuMessage(kMenuFindItemMsg, Menu(), bounds, c.where, &tracking);
    EXPECT_EQ(tracking.itemSelected, c.selected);
    EXPECT_EQ(tracking.itemUnderMouse, c.under);
  }
  // The view sized by its content; FindItem over its extent.
  fView->AdjustToContent();
  EXPECT_EQ(fView->GetSize(), (VPoint{height, width}));
  Rect found{};
  EXPECT_EQ(fView->FindItem(TSwatchMenuView::Middle(6), &found), 6);
  EXPECT_EQ(found.left, 2 + 2 * kCellWidth);
  EXPECT_EQ(fView->FindItem(Point{int16_t(2 + kCellHeight), int16_t(2 + kCellWidth)}, nullptr), 5);  // top-left in
  EXPECT_EQ(fView->FindItem(Point{int16_t(2 + kCellHeight), int16_t(2 + 3 * kCellWidth)}, nullptr), 0);  // right edge out
}

// The pixel of the menu's image at a point.
uint32_t At(const std::vector<uint32_t>& pixels, int width, Point p) { return pixels[size_t(p.v) * size_t(width) + size_t(p.h)]; }

TEST_F(MenuPalette, PulledDownTheMenuIsDrawnByTheViewAndChoosesCommands) {
  CQtMenuBarHost* host = GetQtMenuBarHost();
  ASSERT_NE(host, nullptr);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(host->CustomMenuImage(kSwatchMenu, pixels, width, height));
  EXPECT_EQ(width, 3 * kCellWidth + 4);
  EXPECT_EQ(height, 3 * kCellHeight + 4);
  EXPECT_EQ(At(pixels, width, TSwatchMenuView::Middle(1)), TSwatchMenuView::Pixel(1));
  EXPECT_EQ(At(pixels, width, TSwatchMenuView::Middle(6)), TSwatchMenuView::Pixel(6));
  const Point corner2{int16_t(TSwatchMenuView::Middle(2).v - 8), int16_t(TSwatchMenuView::Middle(2).h - 10)};
  const uint32_t plain = At(pixels, width, corner2);

  // The highlight follows the mouse over enabled items only.
  EXPECT_EQ(host->MouseInCustomMenu(kSwatchMenu, TSwatchMenuView::Middle(2), false), 2);
  ASSERT_TRUE(host->CustomMenuImage(kSwatchMenu, pixels, width, height));
  EXPECT_NE(At(pixels, width, corner2), plain);  // item 2's background is the selection's
  EXPECT_EQ(host->MouseInCustomMenu(kSwatchMenu, TSwatchMenuView::Middle(5), false), 0);
  EXPECT_EQ(host->MouseInCustomMenu(kSwatchMenu, TSwatchMenuView::Middle(5), true), 0);
  EXPECT_TRUE(fApp->chosen.empty());
  // Released on an item: its command; an item without one answers the menu item's own number.
  host->MouseInCustomMenu(kSwatchMenu, TSwatchMenuView::Middle(3), false);
  EXPECT_EQ(host->MouseInCustomMenu(kSwatchMenu, TSwatchMenuView::Middle(3), true), 3);
  host->MouseInCustomMenu(kSwatchMenu, TSwatchMenuView::Middle(7), false);
  host->MouseInCustomMenu(kSwatchMenu, TSwatchMenuView::Middle(7), true);
  EXPECT_EQ(fApp->chosen, (std::vector<CommandNumber>{9103, -(kSwatchMenu * 256 + 7)}));
}

TEST_F(MenuPalette, TornOffThePaletteIsAWindowThatChoosesCommandsAndLeavesKeysToTheDocument) {
  // The document window with the keyboard target.
  auto* document = new TWindow(VPoint{200, 300}, "Figure");
  auto* keyView = new TKeyView(document);
  document->Open();
  document->SetTarget(keyView);

  TWindow* palette = GetOrMakeMenuWindow(fView.get());
  ASSERT_NE(dynamic_cast<MenuWindow*>(palette), nullptr);
  EXPECT_EQ(GetOrMakeMenuWindow(fView.get()), palette);
  EXPECT_TRUE(palette->IsFloating());
  EXPECT_TRUE(palette->IsOpen());
  EXPECT_EQ(palette->GetTitle(), "Swatches");
  EXPECT_EQ(palette->GetSize(), (VPoint{3 * kCellHeight + 4, 3 * kCellWidth + 4}));
  EXPECT_EQ(fView->GetWindow(), palette);
  palette->UpdateNow();
  qttest::Settle();

  auto at = [](int16_t item) {
    const Point p = TSwatchMenuView::Middle(item);
    return VPoint{p.v, p.h};
  };
  // A click on an item gives its command to the target; a drag from an enabled item onto the
  // disabled one chooses nothing, and no item stays highlighted.
  qttest::Click(palette, at(4));
  qttest::Settle();
  EXPECT_EQ(fApp->chosen, (std::vector<CommandNumber>{9104}));
  qttest::Drag(palette, at(1), at(5));
  qttest::Settle();
  EXPECT_EQ(fApp->chosen.size(), 1u);
  int width = 0, height = 0;
  const std::vector<uint32_t> shown = qttest::GrabWindow(palette, width, height);
  ASSERT_GT(width, 0);
  const VPoint corner{at(1).v - 8, at(1).h - 10};
  const VPoint plainCorner{at(3).v - 8, at(3).h - 10};
  EXPECT_EQ(shown[size_t(corner.v) * size_t(width) + size_t(corner.h)],
            shown[size_t(plainCorner.v) * size_t(width) + size_t(plainCorner.h)]);

  // Keys typed while the palette is in front reach the document's target.
  palette->Select();
  qttest::Key(palette, "x");
  EXPECT_EQ(keyView->keys, "x");

  // The view takes its palette window with it.
  fView.reset();
  qttest::Settle();
  for (TWindow* w : fApp->GetWindows()) EXPECT_NE(w, palette);
  document->Close();
}

// A palette window from a view resource that names no place is placed when it first shows
// (beside the front document). Sizing it to its view before then, as the tools palette is sized
// and widened, keeps its place and leaves it to be placed: it does not jump to the screen's
// corner over the documents.
TEST_F(MenuPalette, APaletteSizedBeforeItShowsIsStillPlacedWhenItShows) {
  RegisterMenuWindowClasses();
  ResourceFileImage image;
  CompileResourceText("resource 'View' 128 { view MenuWindow 'WIND' { size 60 160  kind floating } }", ".", "views.qrs",
                      image);
  std::unique_ptr<TView> window(gViewServer->CreateViews(ParseViewResource(image.Find('View', 128)->data), nullptr, nullptr));
  auto* palette = dynamic_cast<MenuWindow*>(window.get());
  ASSERT_NE(palette, nullptr);
  ASSERT_TRUE(palette->HasAutomaticPlacement());
  const VPoint place = palette->GetScreenLocation();
  auto* swatches = new TSwatchMenuView();
  palette->AddSubView(swatches);
  swatches->Resize(VPoint{40, 120}, false);
  palette->ResizeInPlace(VPoint{palette->GetSize().v, 300});
  EXPECT_TRUE(palette->HasAutomaticPlacement());
  EXPECT_EQ(palette->GetScreenLocation(), place);
  EXPECT_EQ(palette->GetSize().h, 300);
  // Moved to the middle of the widened palette, the view stays in the middle: the palette keeps
  // the margin on its left on its right too, and its width.
  swatches->SetLocation(VPoint{0, 90}, false);
  EXPECT_EQ(palette->GetSize(), (VPoint{40, 300}));
}

}  // namespace
