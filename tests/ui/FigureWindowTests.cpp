// Figures driven as a person would, in a window of a view document: drawing with the tools,
// selecting, moving and resizing by the handles, framing, grouping, opening a figure in its own
// window, undo and redo, copy and paste, printing, and what the shapes look like.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/Preferences.h"
#include "app/ViewDocument.h"
#include "platform/framework/Application.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FigureHost.h"
#include "tests/ui/QtFixture.h"
#include "ui/ArrowView.h"
#include "ui/FigureRegistration.h"
#include "ui/FormatManager.h"
#include "ui/FormatMenus.h"
#include "ui/MenuView.h"
#include "ui/GraphicFrameDialogs.h"
#include "ui/PrimaryWindow.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/resources/Resources.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"
#include "ui/ViewPrinter.h"

namespace fs = std::filesystem;

namespace {

class FigureWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    RegisterFrameworkViewClasses();
    RegisterFigureClasses();
    RegisterPrimaryWindowClasses();
    SetMainScreenBounds(Rect{0, 0, 900, 1440});
    SetViewFromResourceMaker([](ResID id, TDocument* document) -> TDocumentView* {
      TView* view = DoCreateViews(id, document, nullptr);
      if (auto* documentView = dynamic_cast<TDocumentView*>(view)) return documentView;
      delete view;
      return nullptr;
    });
    fApp = std::make_unique<TApplication>();
    fWindow = std::make_unique<CFigureHostWindow>(VPoint{400, 560});
    fWindow->window->Select();
    qttest::Settle();
  }
  void TearDown() override {
    fWindow.reset();
    fPrototypes.clear();
    fApp.reset();
    SetViewFromResourceMaker({});
    qttest::Settle();
    ShutdownQtPlatform();
  }
  TWindow* Window() { return fWindow->window; }
  TFigureHostView& Host() { return *fWindow->host; }
  void UseTool(int32_t kind) {
    fPrototypes.emplace_back(MakeToolPrototype(kind));
    Host().SetTool(fPrototypes.back().get());
  }
  // Draws with the tool from one point to another (window coordinates) and answers the figure.
  TChildView* Sketch(int32_t kind, VPoint from, VPoint to, uint16_t modifiers = 0) {
    UseTool(kind);
    const size_t before = Host().Figures().size();
    qttest::Drag(Window(), from, to, 6, modifiers);
    Host().SetTool(nullptr);
    if (Host().Figures().size() != before + 1) return nullptr;
    return Host().Figures().back();
  }
  // Saves what a window (the host's unless named) shows when QUILLON_SAVE_IMAGES names a folder.
  void Look(const std::string& name, TWindow* window = nullptr) {
    if (window == nullptr) window = Window();
    if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES")) {
      window->UpdateNow();
      qttest::SaveWindowImage(window, (fs::path(folder) / (name + ".png")).string());
    }
  }
  int CountDark(int top, int left, int bottom, int right) {
    Window()->UpdateNow();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = qttest::GrabWindow(Window(), width, height);
    int dark = 0;
    for (int y = top; y < bottom && y < height; ++y)
      for (int x = left; x < right && x < width; ++x)
        if ((pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFF) < 0x80) ++dark;
    return dark;
  }

  std::unique_ptr<TApplication> fApp;
  std::unique_ptr<CFigureHostWindow> fWindow;
  std::vector<std::unique_ptr<TChildView>> fPrototypes;
};

TEST_F(FigureWindows, DrawingWithTheToolsAndTakingItBack) {
  TChildView* rect = Sketch(kRectViewKind, VPoint{40, 40}, VPoint{120, 200});
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetBounds(), (VRect{40, 40, 120, 200}));
  EXPECT_TRUE(rect->IsSelected());
  // The oval drawn with shift is a circle, whatever the mouse's way.
  TChildView* oval = Sketch(kOvalViewKind, VPoint{300, 60}, VPoint{200, 160}, shiftKey);
  ASSERT_NE(oval, nullptr);
  EXPECT_EQ(oval->GetBounds(), (VRect{200, 60, 300, 160}));
  EXPECT_FALSE(rect->IsSelected());
  auto* line = dynamic_cast<TLineView*>(Sketch(kLineViewKind, VPoint{160, 260}, VPoint{260, 500}));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetPoints().start, (VPoint{160, 260}));
  EXPECT_EQ(line->GetPoints().end, (VPoint{260, 500}));
  EXPECT_EQ(line->GetLineStyle() & 2, 2);  // a head at the end
  auto* curve = dynamic_cast<TCurveView*>(Sketch(kChildViewKind, VPoint{40, 260}, VPoint{40, 520}));
  ASSERT_NE(curve, nullptr);
  // The curve bends when its middle handle is dragged.
  const VPoint middle = curve->GetPoints().middle;
  qttest::Drag(Window(), middle, VPoint{middle.v + 60, middle.h}, 6);
  EXPECT_EQ(curve->GetPoints().middle, (VPoint{middle.v + 60, middle.h}));
  Look("figures-drawn");
  EXPECT_GT(CountDark(40, 40, 120, 200), 200);  // the rectangle's outline

  // Undo takes the bend back, then each figure, last first; redo puts them back.
  fApp->UndoLastCommand();
  EXPECT_EQ(curve->GetPoints().middle, middle);
  fApp->RedoLastCommand();
  EXPECT_EQ(curve->GetPoints().middle, (VPoint{middle.v + 60, middle.h}));
  TChildView* another = Sketch(kRectViewKind, VPoint{320, 300}, VPoint{380, 360});
  ASSERT_NE(another, nullptr);
  fApp->UndoLastCommand();
  EXPECT_EQ(Host().Figures().size(), 4u);
  fApp->RedoLastCommand();
  EXPECT_EQ(Host().Figures().size(), 5u);
}

TEST_F(FigureWindows, SelectingMovingAndResizingByTheHandles) {
  TChildView* rect = Sketch(kRectViewKind, VPoint{40, 40}, VPoint{100, 140});
  TChildView* oval = Sketch(kOvalViewKind, VPoint{200, 200}, VPoint{260, 300});
  ASSERT_TRUE(rect != nullptr && oval != nullptr);
  // A click selects one figure alone; a shift-click adds another.
  qttest::Click(Window(), VPoint{70, 90});
  EXPECT_TRUE(rect->IsSelected());
  EXPECT_FALSE(oval->IsSelected());
  qttest::Click(Window(), VPoint{230, 250}, shiftKey);
  EXPECT_TRUE(rect->IsSelected());
  EXPECT_TRUE(oval->IsSelected());
  // Dragging one moves the selection; undo moves it back.
  qttest::Drag(Window(), VPoint{70, 90}, VPoint{90, 130}, 6);
  EXPECT_EQ(rect->GetBounds(), (VRect{60, 80, 120, 180}));
  EXPECT_EQ(oval->GetBounds(), (VRect{220, 240, 280, 340}));
  fApp->UndoLastCommand();
  EXPECT_EQ(rect->GetBounds(), (VRect{40, 40, 100, 140}));
  // Clicking empty space deselects; then the rectangle alone, resized by its bottom-right
  // handle with shift: a square.
  qttest::Click(Window(), VPoint{380, 20});
  EXPECT_TRUE(Host().Selection().empty());
  qttest::Click(Window(), VPoint{70, 90});
  Look("figure-selected");
  qttest::Drag(Window(), VPoint{100, 140}, VPoint{110, 190}, 6, shiftKey);
  EXPECT_EQ(rect->GetBounds(), (VRect{40, 40, 110, 110}));
  // The top-left handle without shift.
  qttest::Drag(Window(), VPoint{40, 40}, VPoint{30, 20}, 6);
  EXPECT_EQ(rect->GetBounds(), (VRect{30, 20, 110, 110}));
  fApp->UndoLastCommand();
  EXPECT_EQ(rect->GetBounds(), (VRect{40, 40, 110, 110}));
}

TEST_F(FigureWindows, FramingGroupingAndOpeningInAWindowOfItsOwn) {
  TChildView* rect = Sketch(kRectViewKind, VPoint{40, 40}, VPoint{100, 140});
  TChildView* oval = Sketch(kOvalViewKind, VPoint{40, 200}, VPoint{100, 300});
  ASSERT_TRUE(rect != nullptr && oval != nullptr);
  // A two-line frame with a shadow around the oval.
  GraphicFrame frame;
  frame.lineCount = 2;
  frame.width[1] = 2;
  frame.shadow = true;
  frame.shadowSize = 3;
  TFormatString format;
  PutGraphicFrameAttribute(frame, format, true);
  Host().ApplyToSelection(format);
  EXPECT_EQ(oval->GetOuterBounds(), (VRect{33, 193, 110, 310}));
  Look("figure-framed");
  // Grouped, the two are one figure; ungrouped, two again.
  qttest::Click(Window(), VPoint{70, 90}, shiftKey);
  ASSERT_EQ(Host().Selection().size(), 2u);
  Host().GroupSelection();
  ASSERT_EQ(Host().Figures().size(), 1u);
  auto* group = dynamic_cast<TGroupView*>(Host().Figures()[0]);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetBounds(), (VRect{40, 40, 100, 300}));
  qttest::Drag(Window(), VPoint{100, 300}, VPoint{130, 430}, 6);  // half as large again
  EXPECT_EQ(oval->GetBounds(), (VRect{0, 240, 90, 390}));
  fApp->UndoLastCommand();
  EXPECT_EQ(oval->GetBounds(), (VRect{0, 160, 60, 260}));
  Host().UngroupSelection();
  EXPECT_EQ(Host().Figures().size(), 2u);
  EXPECT_EQ(oval->GetBounds(), (VRect{40, 200, 100, 300}));
  fApp->UndoLastCommand();
  EXPECT_EQ(Host().Figures().size(), 1u);
  EXPECT_EQ(oval->GetBounds(), (VRect{0, 160, 60, 260}));
  fApp->RedoLastCommand();
  EXPECT_EQ(Host().Figures().size(), 2u);
  EXPECT_EQ(oval->GetBounds(), (VRect{40, 200, 100, 300}));

  // Opened in its own window the oval leaves a placeholder; closing the window puts it back.
  Host().SelectOnly(oval);
  oval->GetInfo()->SetName("Round");
  ASSERT_TRUE(oval->OpenInOwnWindow());
  TWindow* own = oval->GetWindow();
  ASSERT_NE(own, Window());
  qttest::Settle();
  EXPECT_EQ(own->GetTitle(), "Round");
  // The small oval's window is large enough for its title bar to show the name; the oval fills
  // it (and comes back at its own size below).
  EXPECT_GE(own->GetSize().h, TChildView::kLeastOwnWindowSize.h);
  EXPECT_GE(own->GetSize().v, TChildView::kLeastOwnWindowSize.v);
  EXPECT_GE(oval->GetBounds().Width(), 100);
  TChildView* placeholder = oval->GetPlaceholder();
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->GetBounds(), (VRect{40, 200, 100, 300}));
  Look("figure-placeholder");
  own->CloseByUser();
  qttest::Settle();
  EXPECT_EQ(oval->GetWindow(), Window());
  EXPECT_EQ(oval->GetBounds(), (VRect{40, 200, 100, 300}));
  EXPECT_EQ(oval->GetPlaceholder(), nullptr);
  EXPECT_EQ(Host().Figures().size(), 2u);
}

// The window made for a figure alone goes with the figure: none is left behind empty.
TEST_F(FigureWindows, AFigureDeletedWhileInItsOwnWindowClosesThatWindow) {
  TChildView* oval = Sketch(kOvalViewKind, VPoint{40, 200}, VPoint{100, 300});
  ASSERT_NE(oval, nullptr);
  Host().SelectOnly(oval);
  ASSERT_TRUE(oval->OpenInOwnWindow());
  TWindow* own = oval->GetWindow();
  ASSERT_NE(own, Window());
  qttest::Settle();
  auto isOpen = [](TWindow* window) {
    const std::vector<TWindow*>& windows = TDispatcher::Get()->GetWindows();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
  };
  ASSERT_TRUE(isOpen(own));
  delete oval;
  qttest::Settle();
  EXPECT_FALSE(isOpen(own));
}

TEST_F(FigureWindows, CopiedFiguresPasteBackAndPrintAsOnScreen) {
  TChildView* rect = Sketch(kRectViewKind, VPoint{40, 40}, VPoint{100, 140});
  ASSERT_NE(rect, nullptr);
  TFormatString fill;
  FillPatternRecord gray;
  gray.filled = 1;
  GetQDGlobalsGray(&gray.pattern);
  SetFormatFillPattern(gray, fill, true);
  Host().ApplyToSelection(fill);
  const std::string bytes = Host().CopySelection();
  TChildView* pasted = Host().Paste(bytes);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->GetBounds(), (VRect{50, 50, 110, 150}));
  EXPECT_EQ(static_cast<TRectView*>(pasted)->GetFill().filled, 1);
  ASSERT_NE(Sketch(kLineViewKind, VPoint{200, 40}, VPoint{200, 300}), nullptr);
  Host().DeselectAll(true);
  quillon::test::TempDir dir;
  const fs::path pdf = dir.Path() / "figures.pdf";
  auto* printer = new TViewPrinter(&Host(), "Figures");  // the view's behaviour from now on
  printer->PrintToPDF(pdf);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_GT(fs::file_size(pdf), 500u);
  if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES")) fs::copy_file(pdf, fs::path(folder) / "figures.pdf", fs::copy_options::overwrite_existing);
}

// The shapes with frames and arrow heads as they are drawn, against golden images in the test
// data (no text is drawn, so no font enters them).
TEST_F(FigureWindows, ShapesLookAsTheyShould) {
  auto* rect = new TRectView();
  rect->SetBounds(VRect{20, 20, 80, 120}, false);
  GraphicFrame frame;
  frame.lineCount = 1;
  frame.shadow = true;
  frame.shadowSize = 3;
  rect->SetGraphicFrame(frame);
  auto* oval = new TOvalView();
  oval->SetBounds(VRect{20, 160, 80, 260}, false);
  FillPatternRecord gray;
  gray.filled = 1;
  GetQDGlobalsGray(&gray.pattern);
  oval->SetFill(gray);
  frame.lineCount = 2;
  frame.width[1] = 2;
  frame.shadow = false;
  oval->SetGraphicFrame(frame);
  auto* round = new TRoundRectView();
  round->SetBounds(VRect{20, 300, 80, 400}, false);
  round->SetPenWidth(3);
  round->SetColor(RGBColor{0xDD6B, 0x08C2, 0x06A2});
  auto* line = new TLineView();
  line->SetLineStyle(3);
  line->SetPenWidth(3);
  line->SetPoints(ArrowPoints{{120, 30}, {150, 130}, {180, 230}}, false);
  auto* thin = new TLineView();
  thin->SetPoints(ArrowPoints{{120, 260}, {120, 320}, {120, 380}}, false);
  auto* curve = new TCurveView();
  curve->SetPenWidth(2);
  curve->SetPoints(ArrowPoints{{200, 260}, {150, 320}, {200, 380}}, false);
  for (TChildView* f : std::vector<TChildView*>{rect, oval, round, line, thin, curve}) Host().AddFigure(f);
  Host().DeselectAll(true);

  PicHandle picture = Host().MakePictureOfArea(VRect{0, 0, 220, 420});
  const CPixelImage image = RenderPictureImage(picture);
  KillPicture(picture);
  ExpectMatchesGoldenImage(image, "figures/shapes.png");
  std::vector<uint32_t> actual;
  for (uint32_t p : image.pixels) actual.push_back(p & 0xFFFFFF);
  // Spot checks that need no image: the rectangle's frame line 3 outside it, its shadow below.
  auto at = [&](int v, int h) { return actual[size_t(v) * size_t(image.width) + size_t(h)]; };
  EXPECT_EQ(at(50, 16), 0x000000u);   // the frame's left line
  EXPECT_EQ(at(50, 18), 0xFFFFFFu);   // the gap
  EXPECT_EQ(at(50, 20), 0x000000u);   // the rectangle's outline
  EXPECT_EQ(at(85, 60), 0x000000u);   // the shadow under the frame
  EXPECT_EQ(at(120, 380), 0x000000u);  // the thin line's tip
}

}  // namespace

namespace {

TEST_F(FigureWindows, TheFrameDialogShowsTheLinesInUseAndRefreshesItsSample) {
  TWindow* window = NewTemplateWindow(kGraphicFrameDialogView, nullptr);
  ASSERT_NE(window, nullptr);
  auto* editor = dynamic_cast<TGraphicFrameView*>(window->FindSubView('gfrm'));
  ASSERT_NE(editor, nullptr);
  GraphicFrame frame;
  frame.lineCount = 2;
  frame.width[1] = 3;
  frame.gap[1] = 2;
  editor->FrameToDialog(frame);
  auto* count = dynamic_cast<TPopup*>(window->FindSubView('strk'));
  EXPECT_EQ(count->GetCurrentItem(), 3);
  EXPECT_TRUE(editor->GetLineControl(0)->IsEnabled());
  EXPECT_TRUE(editor->GetLineControl(1)->IsEnabled());
  EXPECT_FALSE(editor->GetLineControl(2)->IsEnabled());
  EXPECT_EQ(static_cast<TStaticText*>(window->FindSubView('lbl1'))->GetText(), GetIndString(kFrameLineLabels, 4));
  EXPECT_EQ(static_cast<TStaticText*>(window->FindSubView('lbl0'))->GetText(), GetIndString(kFrameLineLabels, 1));
  EXPECT_TRUE(EqualGraphicFrames(editor->GetSample()->GetFrame(), frame));
  // No line: every line and the shadow dimmed, and the sample without a frame.
  count->SetCurrentItem(1, false);
  editor->HandleEvent(mPopupHit, count, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(editor->GetLineControl(k)->IsEnabled());
  EXPECT_FALSE(window->FindSubView('shdw')->IsEnabled());
  EXPECT_FALSE(window->FindSubView('lin4')->IsEnabled());
  EXPECT_EQ(editor->GetSample()->GetFrame().lineCount, 0);
  window->Open();
  Look("frame-dialog", window);
  window->Close();
}

TEST_F(FigureWindows, TheFrameDialogAnswersTheFrameOnOK) {
  GraphicFrame frame;
  frame.lineCount = 1;
  frame.gap[0] = 5;
  qttest::Later([] {
    TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
    ASSERT_NE(dialog, nullptr);
    auto* count = dynamic_cast<TPopup*>(dialog->FindSubView('strk'));
    count->SetCurrentItem(4, true);  // three lines
    count->SendControlEvent(nullptr);
    TView* ok = dialog->FindSubView('ok  ');
    VPoint centre{ok->GetSize().v / 2, ok->GetSize().h / 2};
    ok->LocalToWindow(centre);
    qttest::Click(dialog, centre);
  });
  ASSERT_TRUE(RunGraphicFrameDialog(frame));
  EXPECT_EQ(frame.lineCount, 3);
  EXPECT_EQ(frame.gap[0], 5);
}

// The palettes beside the modal frame dialog take clicks while it is up: the line clicked in the
// dialog takes the colour clicked in the colour palette.
TEST_F(FigureWindows, TheFrameDialogsLineTakesTheColourClickedInItsPalette) {
  InitPreferencesAndDataFolders();
  MakeFormatMenus();
  struct Menus {
    ~Menus() {
      DeleteFormatMenus();
      FreePreferencesAndDataFolders();
    }
  } menus;
  GraphicFrame frame;
  frame.lineCount = 1;
  auto centreOf = [](TView* view) {
    VPoint centre{view->GetSize().v / 2, view->GetSize().h / 2};
    view->LocalToWindow(centre);
    return centre;
  };
  qttest::Later([&] {
    TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->IsModal());
    TView* line = dialog->FindSubView('lin0');  // the inner line, the one in use
    ASSERT_NE(line, nullptr);
    qttest::ClickThroughWindowSystem(dialog, centreOf(line));
    MenuView* colours = GetFormatManager()->GetPaletteView(kColourMenu);
    ASSERT_NE(colours, nullptr);
    TWindow* palette = colours->GetWindow();
    ASSERT_TRUE(palette != nullptr && palette->IsShown());
    // Item 7 of the colour menu is red.
    const VRect extent = colours->GetExtent();
    const Rect item = colours->GetItemRect(colours->GetMenu(), Rect{0, 0, int16_t(extent.bottom), int16_t(extent.right)}, 7);
    VPoint red{(item.top + item.bottom) / 2, (item.left + item.right) / 2};
    colours->LocalToWindow(red);
    qttest::ClickThroughWindowSystem(palette, red);
    // The palette marks the line's new colour.
    EXPECT_EQ(colours->GetMenu()->GetItem(7).mark, kCheckMark);
    EXPECT_NE(colours->GetMenu()->GetItem(5).mark, kCheckMark);
    Look("frame-dialog-line-coloured", dialog);
    Look("frame-dialog-colour-palette", palette);
    qttest::ClickThroughWindowSystem(dialog, centreOf(dialog->FindSubView('ok  ')));
  });
  ASSERT_TRUE(RunGraphicFrameDialog(frame));
  // The classic red of the colour menu.
  EXPECT_EQ(frame.color[0].red, 0xDD6B);
  EXPECT_EQ(frame.color[0].green, 0x08C2);
  EXPECT_EQ(frame.color[0].blue, 0x06A2);
}

TEST_F(FigureWindows, DraggingInTheArrowSampleSetsTheHeadSize) {
  TWindow* window = NewTemplateWindow(kArrowHeadDialogView, nullptr);
  ASSERT_NE(window, nullptr);
  auto* control = dynamic_cast<TArrowSizeControl*>(window->FindSubView('size'));
  ASSERT_NE(control, nullptr);
  window->Open();
  qttest::Settle();
  // 20 left of the control's right edge and 6 below its middle.
  VPoint from{control->GetSize().v / 2, control->GetSize().h - 60};
  VPoint to{control->GetSize().v / 2 + 6, control->GetSize().h - 20};
  control->LocalToWindow(from);
  control->LocalToWindow(to);
  qttest::Drag(window, from, to, 5);
  int16_t length = 0, width = 0;
  control->GetArrowSize(length, width);
  EXPECT_EQ(length, 20);
  EXPECT_EQ(width, 12);
  EXPECT_EQ(control->GetLineWidth(), 1);
  Look("arrow-heads", window);
  window->Close();
}

}  // namespace
