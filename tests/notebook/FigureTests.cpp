// Figures in a notebook: the drawing tools, sketching figures through the window, text boxes,
// the figure commands with their undo, nudging, and the flow of text around figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/EditingPreferences.h"
#include "notebook/DrawingTools.h"
#include "notebook/FigureTrackers.h"
#include "notebook/NotebookLists.h"
#include "notebook/ProseEngine.h"
#include "notebook/Sidebar.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtMenus.h"
#include "platform/qt/QtTestInput.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/ArrowView.h"
#include "ui/ShapeView.h"
#include "ui/Shapes.h"

namespace quillon::test {
namespace {

class NotebookFigures : public NotebookTest {
 protected:
  // The dark pixels of the window inside the squares (the figure's coordinates).
  static int32_t DarkPixelsIn(TWindow* window, TView* figure, const std::vector<VRect>& squares) {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = qttest::GrabWindow(window, width, height);
    int32_t dark = 0;
    for (const VRect& square : squares) {
      const VPoint topLeft = InWindow(figure, VPoint{square.top, square.left});
      for (int y = topLeft.v; y < topLeft.v + square.Height(); ++y)
        for (int x = topLeft.h; x < topLeft.h + square.Width(); ++x) {
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
          if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128) ++dark;
        }
    }
    return dark;
  }
};

TEST_F(NotebookFigures, EveryDrawingToolHasAPrototype) {
  TToolsMenuView* tools = GetToolsPalette();
  ASSERT_NE(tools, nullptr);
  for (int32_t tool = 1; tool < kToolCellCount; ++tool) {
    SCOPED_TRACE(tool);
    tools->ChooseTool(tool);
    EXPECT_NE(tools->GetCurrentPrototype(), nullptr);
    EXPECT_EQ(tools->GetFramedCell(), tool + 1);
  }
  tools->ChooseTool(kSelectionTool);
  EXPECT_EQ(tools->GetCurrentPrototype(), nullptr);
}

TEST_F(NotebookFigures, ARectangleAndATextBoxAreSketchedWithTheirTools) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  TToolsMenuView* tools = GetToolsPalette();
  view->HandleMenuCommand(MenuItemCommand(kToolsMenu, 5));  // the rectangle
  qttest::Drag(window, InWindow(view, VPoint{100, 200}), InWindow(view, VPoint{180, 320}), 6);
  qttest::Settle();
  ASSERT_EQ(view->GetChildren().size(), 1u);
  auto* rect = dynamic_cast<TRectView*>(view->GetChildren()[0]);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetBounds(), (VRect{100, 200, 180, 320}));
  EXPECT_EQ(tools->GetCurrentTool(), kSelectionTool);
  // The Edit menu names the drawing it takes back.
  fApp->SetUpMenus();
  EXPECT_EQ(GetMenuCommandText(cUndo), "Undo Draw");

  view->HandleMenuCommand(MenuItemCommand(kToolsMenu, 2));  // the text box
  qttest::Drag(window, InWindow(view, VPoint{300, 60}), InWindow(view, VPoint{360, 260}), 6);
  qttest::Settle();
  ASSERT_EQ(view->GetChildren().size(), 2u);
  auto* box = dynamic_cast<TSidebarView*>(view->GetChildren()[1]);
  ASSERT_NE(box, nullptr);
  qttest::Type(window, "In the box");
  EXPECT_EQ(box->GetPane()->GetText(0, box->GetPane()->GetTextLength()), "In the box");
  EXPECT_EQ(view->GetTextLength(), 0);
}

// A tool chosen from the menu bar leaves the activation with the window that holds the menu bar:
// the drag that brings the notebook forward draws the text box, and what is typed at once goes
// into the box, not into the notebook's text.
TEST_F(NotebookFigures, ATextBoxDrawnAsItsWindowComesForwardTakesTheTypingAtOnce) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  window->Select();
  qttest::Settle();
  qttest::Type(window, "Notes");
  view->HandleMenuCommand(MenuItemCommand(kToolsMenu, 2));  // the text box
  auto* other = new TWindow(VPoint{120, 200});
  other->Open();
  other->Select();
  qttest::Settle();
  ASSERT_NE(TDispatcher::Get()->GetActiveWindow(), window);
  qttest::Drag(window, InWindow(view, VPoint{300, 60}), InWindow(view, VPoint{360, 260}), 6);
  qttest::Type(window, "Box");
  qttest::Settle();
  ASSERT_EQ(view->GetChildren().size(), 1u);
  auto* box = dynamic_cast<TSidebarView*>(view->GetChildren()[0]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetPane()->GetText(0, box->GetPane()->GetTextLength()), "Box");
  EXPECT_EQ(view->GetText(0, view->GetTextLength()), "Notes");
  other->Close();
  qttest::Settle();
}

// A tool chosen from the menu bar's Drawing Tool menu closes the Notebook menu it was opened from
// too: left open, that menu took the next press on the page only to close itself, so the drag drew
// nothing and what was typed next went into the notebook's text.
TEST_F(NotebookFigures, AToolChosenFromTheMenuBarClosesEveryMenu) {
  TNotebookDocument* document = NewNotebook();
  WindowOf(document)->Select();
  qttest::Settle();
  std::string mnemonic;
  for (const std::string& title : qttest::MenuTextsWithMnemonics("")) {
    std::string plain = title;
    plain.erase(std::remove(plain.begin(), plain.end(), '&'), plain.end());
    if (plain == "Notebook" && title.find('&') != std::string::npos)
      mnemonic = std::string(1, char(std::tolower(title[title.find('&') + 1])));
  }
  ASSERT_FALSE(mnemonic.empty());
  qttest::ShowMainWindow();
  qttest::MainWindowKey(mnemonic, optionKey);
  ASSERT_EQ(qttest::OpenMenuTitle(), "Notebook");
  qttest::OpenMenuKey("d");  // Drawing Tool
  qttest::Settle();
  CQtMenuBarHost* host = GetQtMenuBarHost();
  ASSERT_NE(host, nullptr);
  const Point textBox{int16_t(2 + kToolCellHeight / 2), int16_t(2 + kToolCellWidth + kToolCellWidth / 2)};
  host->MouseInCustomMenu(kToolsMenu, textBox, false);
  host->MouseInCustomMenu(kToolsMenu, textBox, true);
  qttest::Settle();
  EXPECT_EQ(GetToolsPalette()->GetCurrentTool(), 1);
  EXPECT_EQ(qttest::OpenMenuTitle(), "");
  GetToolsPalette()->ChooseTool(kSelectionTool);
}

// A text box grows by the lines typed into it and shrinks back as they are deleted, never below
// the height it was drawn with.
TEST_F(NotebookFigures, ATextBoxGrowsAndShrinksWithItsText) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  view->HandleMenuCommand(MenuItemCommand(kToolsMenu, 2));  // the text box
  qttest::Drag(window, InWindow(view, VPoint{300, 60}), InWindow(view, VPoint{360, 260}), 6);
  qttest::Settle();
  ASSERT_EQ(view->GetChildren().size(), 1u);
  auto* box = dynamic_cast<TSidebarView*>(view->GetChildren()[0]);
  ASSERT_NE(box, nullptr);
  const int32_t drawn = box->GetBounds().Height();
  ASSERT_EQ(drawn, 60);
  const auto textHeight = [&]() { return box->GetPane()->GetTextHeight(true); };

  qttest::Type(window, "one");
  EXPECT_EQ(box->GetBounds().Height(), drawn);
  std::vector<int32_t> heights;
  for (const char* line : {"two", "three", "four", "five", "six"}) {
    qttest::Key(window, "Return");
    qttest::Type(window, line);
    qttest::Settle();
    heights.push_back(box->GetBounds().Height());
  }
  // Taller than drawn once the text needs it, one line at a time, always the text's height.
  EXPECT_GT(heights.back(), drawn);
  EXPECT_EQ(heights.back(), textHeight());
  EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
  EXPECT_LT(heights[heights.size() - 2], heights.back());

  // "six" and its line deleted: one line shorter.
  for (int i = 0; i < 4; ++i) qttest::Key(window, "Backspace");
  qttest::Settle();
  EXPECT_EQ(box->GetBounds().Height(), heights[heights.size() - 2]);
  // Everything deleted: back to the height it was drawn with, not below.
  const int32_t length = box->GetPane()->GetTextLength();
  for (int32_t i = 0; i < length; ++i) qttest::Key(window, "Backspace");
  qttest::Settle();
  EXPECT_EQ(box->GetPane()->GetTextLength(), 0);
  EXPECT_EQ(box->GetBounds().Height(), drawn);
}

// The handles of a selected figure on the screen: drawn while it is selected, gone once it is not,
// also for a figure that draws from a cached picture of itself (a table), whose cache must not
// keep them.
TEST_F(NotebookFigures, AFigureShowsItsHandlesOnlyWhileItIsSelected) {
  struct Case {
    const char* tool;
    int16_t item;
  };
  for (const Case& c : {Case{"rectangle", 5}, Case{"table", 3}}) {
    SCOPED_TRACE(c.tool);
    TNotebookDocument* document = NewNotebook();
    TNotebookView* view = ViewOf(document);
    TWindow* window = WindowOf(document);
    view->HandleMenuCommand(MenuItemCommand(kToolsMenu, c.item));
    qttest::Drag(window, InWindow(view, VPoint{100, 200}), InWindow(view, VPoint{180, 320}), 6);
    qttest::Settle();
    ASSERT_EQ(view->GetChildren().size(), 1u);
    TChildView* figure = view->GetChildren()[0];
    ASSERT_TRUE(figure->IsSelected());
    const std::vector<VRect> squares = GetShapeResizerAdorner()->HandleSquares(figure);
    ASSERT_EQ(squares.size(), 8u);
    int32_t area = 0;
    for (const VRect& square : squares) area += square.Height() * square.Width();
    // Filled squares, less what the figure's own lines leave of them.
    EXPECT_GT(DarkPixelsIn(window, figure, squares), area * 3 / 4);
    qttest::Click(window, InWindow(view, VPoint{400, 60}));
    qttest::Settle();
    ASSERT_FALSE(figure->IsSelected());
    // Only the figure's own lines.
    EXPECT_LT(DarkPixelsIn(window, figure, squares), area / 4);
    Close(document);
  }
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

class FigureCommands : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    fDocument = NewNotebook();
    fView = ViewOf(fDocument);
    fWindow = WindowOf(fDocument);
    fA = MakeRectangleFigure(fView, VRect{100, 100, 150, 200});
    fB = MakeRectangleFigure(fView, VRect{200, 100, 250, 200});
    fC = MakeRectangleFigure(fView, VRect{300, 100, 350, 200});
  }
  void Undo() { qttest::Key(fWindow, "z", cmdKey); }
  void Redo() { qttest::Key(fWindow, "z", cmdKey | shiftKey); }
  void Command(CommandNumber command) {
    fView->HandleMenuCommand(command);
    qttest::Settle();
  }

  TNotebookDocument* fDocument = nullptr;
  TNotebookView* fView = nullptr;
  TWindow* fWindow = nullptr;
  TChildView* fA = nullptr;
  TChildView* fB = nullptr;
  TChildView* fC = nullptr;
};

using Children = std::vector<TChildView*>;

TEST_F(FigureCommands, CutIsUndoneWithTheFiguresBackAtTheirPlacesInTheOrder) {
  fView->SelectChild(fB, false, false, true);
  Command(cProseCut);
  EXPECT_EQ(fView->GetChildren(), (Children{fA, fC}));
  EXPECT_TRUE(fDocument->IsChanged());
  Undo();
  EXPECT_EQ(fView->GetChildren(), (Children{fA, fB, fC}));
  EXPECT_EQ(fB->GetBounds(), (VRect{200, 100, 250, 200}));
  Redo();
  EXPECT_EQ(fView->GetChildren(), (Children{fA, fC}));
  Undo();
  // Two figures cut from the two ends come back to both ends.
  fView->SelectChild(fA, false, false, true);
  fView->SelectChild(fC, true, false, true);
  Command(cProseCut);
  EXPECT_EQ(fView->GetChildren(), (Children{fB}));
  Undo();
  EXPECT_EQ(fView->GetChildren(), (Children{fA, fB, fC}));
}

TEST_F(FigureCommands, CopyLeavesTheDocumentAndPasteIsUndoneExactly) {
  fView->SelectChild(fB, false, false, true);
  TCommand* before = fApp->GetLastCommand();
  const bool changed = fDocument->IsChanged();
  Command(cProseCopy);
  EXPECT_EQ(fView->GetChildren(), (Children{fA, fB, fC}));
  EXPECT_EQ(fDocument->IsChanged(), changed);
  EXPECT_EQ(fApp->GetLastCommand(), before);
  Command(cProsePaste);
  const Children after = fView->GetChildren();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3]->GetBounds().Height(), 50);
  EXPECT_EQ(after[3]->GetBounds().Width(), 100);
  Undo();
  EXPECT_EQ(fView->GetChildren(), (Children{fA, fB, fC}));
}

// Pasted figures are new to the notebook, as a results view is: they go to a free place of a page,
// clear of the figures there, and several pasted together keep their places to each other. (They
// landed over the figures in the middle of the window.)
TEST_F(FigureCommands, PastedFiguresGoToAFreePlaceOfAPageTogether) {
  auto meetsAny = [&](TChildView* figure) {
    VRect probe = figure->GetOuterBounds(), common;
    probe.top -= kFigureSpacing;
    probe.bottom += kFigureSpacing;
    for (TChildView* other : fView->GetChildren())
      if (other != figure && SectVRect(probe, other->GetOuterBounds(), common)) return true;
    return false;
  };
  const VRect page = fView->GetPageRect(1, false);
  // A figure across what the window shows of the page, where a paste used to land.
  VRect visible;
  ASSERT_TRUE(fView->GetVisibleRect(visible));
  MakeRectangleFigure(fView, VRect{std::max(visible.top, page.top) + 20, page.left + 10,
                                   std::min(visible.bottom, page.bottom) - 40, page.right - 10});
  fView->SelectChild(fB, false, false, true);
  Command(cProseCopy);
  Command(cProsePaste);
  ASSERT_EQ(fView->GetChildren().size(), 5u);
  TChildView* one = fView->GetChildren()[4];
  EXPECT_FALSE(meetsAny(one)) << one->GetBounds().top << "," << one->GetBounds().left;
  // The window scrolled to it.
  VRect shown, common;
  ASSERT_TRUE(fView->GetVisibleRect(shown));
  EXPECT_TRUE(SectVRect(shown, one->GetBounds(), common) && common == one->GetBounds())
      << shown.top << "-" << shown.bottom << " " << one->GetBounds().top << "-" << one->GetBounds().bottom;
  fView->SelectChild(fA, false, false, true);
  fView->SelectChild(fC, true, false, true);
  Command(cProseCopy);
  Command(cProsePaste);
  ASSERT_EQ(fView->GetChildren().size(), 7u);
  TChildView* first = fView->GetChildren()[5];
  TChildView* second = fView->GetChildren()[6];
  EXPECT_EQ(second->GetBounds().top - first->GetBounds().top, 200);
  EXPECT_EQ(second->GetBounds().left, first->GetBounds().left);
  for (TChildView* pasted : {one, first, second}) {
    EXPECT_FALSE(meetsAny(pasted)) << pasted->GetBounds().top << "," << pasted->GetBounds().left;
    EXPECT_GE(pasted->GetBounds().top, page.top);
    EXPECT_GE(pasted->GetBounds().left, page.left);
    EXPECT_LE(pasted->GetBounds().right, page.right);
  }
}

// Another program's plain text pasted while a figure is selected becomes a text box that keeps its
// Greek letters and multiplication sign; a text box copied gives other programs its text.
TEST_F(FigureCommands, PlainTextComesInAsATextBoxAndATextBoxGoesOutAsText) {
  const std::string text = "\xCE\xB1-helix, \xCE\xB2-sheet \xC3\x97 2";
  qttest::SetSystemClipboardText(text);
  fView->SelectChild(fB, false, false, true);
  Command(cProsePaste);
  ASSERT_EQ(fView->GetChildren().size(), 4u);
  auto* box = dynamic_cast<TSidebarView*>(fView->GetChildren()[3]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetPane()->GetTextUTF8(0, box->GetPane()->GetTextLength()), text);
  qttest::SetSystemClipboardText("something else");
  fView->SelectChild(box, false, false, true);
  Command(cProseCopy);
  EXPECT_EQ(qttest::SystemClipboardText(), text);
}

TEST_F(FigureCommands, ThreeArrowKeysMoveTheFiguresAndOneUndoTakesThemBack) {
  fView->SelectChild(fA, false, false, true);
  fView->SelectChild(fB, true, false, true);
  for (int i = 0; i < 3; ++i) qttest::Key(fWindow, "Right");
  EXPECT_EQ(fA->GetBounds(), (VRect{100, 103, 150, 203}));
  EXPECT_EQ(fB->GetBounds(), (VRect{200, 103, 250, 203}));
  EXPECT_EQ(fView->GetTextLength(), 0);
  Undo();
  EXPECT_EQ(fA->GetBounds(), (VRect{100, 100, 150, 200}));
  EXPECT_EQ(fB->GetBounds(), (VRect{200, 100, 250, 200}));
  Redo();
  EXPECT_EQ(fA->GetBounds(), (VRect{100, 103, 150, 203}));
  // A letter key does nothing to figures or text.
  qttest::Type(fWindow, "q");
  EXPECT_EQ(fView->GetTextLength(), 0);
  EXPECT_EQ(fA->GetBounds(), (VRect{100, 103, 150, 203}));
}

TEST_F(FigureCommands, AnEventFromAFigureBetweenTwoArrowKeysMakesTwoMoves) {
  fView->SelectChild(fA, false, false, true);
  qttest::Key(fWindow, "Down");
  fA->DispatchEvent(kSelectFigureAloneEvent, fA, nullptr);
  qttest::Key(fWindow, "Down");
  EXPECT_EQ(fA->GetBounds().top, 102);
  // Undo takes back the second move only.
  Undo();
  EXPECT_EQ(fA->GetBounds().top, 101);
}

TEST_F(FigureCommands, ArrowKeysStopAtTheEdgeOfThePrintableArea) {
  fView->SelectChild(fA, false, false, true);
  const VRect page = fView->GetPageRect(1, false);
  fA->MoveBy(VPoint{0, page.left - fA->GetBounds().left + 1}, true);
  qttest::Key(fWindow, "Left");
  qttest::Key(fWindow, "Left");
  qttest::Key(fWindow, "Left");
  EXPECT_EQ(fA->GetBounds().left, page.left);
}

TEST_F(FigureCommands, ANudgeThatIsTheLastCommandIsReleasedOnceWhenTheNotebookCloses) {
  fView->SelectChild(fA, false, false, true);
  qttest::Key(fWindow, "Right");
  qttest::Key(fWindow, "Right");
  ASSERT_NE(dynamic_cast<TChildNudger*>(fApp->GetLastCommand()), nullptr);
  Close(fDocument);
  EXPECT_EQ(fApp->GetLastCommand(), nullptr);
  // Undo has nothing left that refers to the closed notebook.
  fApp->MenuCommandChosen(cProseUndo);
}

TEST_F(FigureCommands, SelectAllWithAnEmptyTextSelectsEveryFigure) {
  Command(cProseSelectAll);
  EXPECT_EQ(fView->CountSelectedChildren(), 3);
  fView->DeselectAll(true);
  fView->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>("abc"), 3, true, false);
  fView->SetSelection(1, 1, true);
  Command(cProseSelectAll);
  EXPECT_EQ(fView->CountSelectedChildren(), 0);
  int32_t start = 0, end = 0;
  fView->GetSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
}

TEST_F(FigureCommands, AShiftDragKeepsTheLargerMoveOnOneAxisOrTheDiagonal) {
  EditingPreferences.notebookDragAndDrop = 0;
  fView->SelectChild(fA, false, false, true);
  struct Case {
    VPoint drag, moved;
  } cases[] = {{{10, 3}, {10, 0}}, {{10, 6}, {6, 6}}, {{10, 10}, {10, 10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drag.h);
    const VRect before = fA->GetBounds();
    const VPoint from = InWindow(fView, VPoint{before.top + 20, before.left + 20});
    // Pressed alone (a shift-click would take the figure out of the selection), released with
    // the shift key down.
    const VPoint to{from.v + c.drag.v, from.h + c.drag.h};
    qttest::Press(fWindow, from);
    qttest::MoveTo(fWindow, VPoint{from.v + c.drag.v / 2, from.h + c.drag.h / 2});
    qttest::MoveTo(fWindow, to);
    qttest::Release(fWindow, to, shiftKey);
    qttest::Settle();
    EXPECT_EQ(fA->GetBounds().top - before.top, c.moved.v);
    EXPECT_EQ(fA->GetBounds().left - before.left, c.moved.h);
    // The Edit menu names the move it takes back.
    fApp->SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cUndo), "Undo Move");
  }
  EditingPreferences.notebookDragAndDrop = 1;
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

// Where the user was stays in view: a figure on the second page made, resized and the resize undone.
// A figure made, resized and the resize undone on a later page leaves the reader where he was:
// the notebook's size changes take its scroller's limits along, not its place back to the top.
TEST_F(NotebookFigures, AFigureEditedOnALaterPageKeepsTheReadersPlace) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  std::string text;
  for (int i = 1; i <= 300; ++i) text += "Line " + std::to_string(i) + " of the notebook.\r";
  view->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), true, false);
  view->AdjustFrame();
  qttest::Settle();
  TScroller* scroller = view->GetScroller(true);
  ASSERT_NE(scroller, nullptr);
  scroller->ScrollTo(VPoint{1300, 0}, true);  // on the second page
  qttest::Settle();
  const int32_t top = scroller->GetTranslation().v;
  ASSERT_EQ(top, 1300);

  view->HandleMenuCommand(MenuItemCommand(kToolsMenu, 5));  // the rectangle
  qttest::Drag(window, InWindow(view, VPoint{top + 100, 200}), InWindow(view, VPoint{top + 180, 320}), 6);
  qttest::Settle();
  ASSERT_EQ(view->GetChildren().size(), 1u);
  EXPECT_EQ(scroller->GetTranslation().v, top);

  TChildView* figure = view->GetChildren()[0];
  const int32_t width = figure->GetFrame().Width();
  const VRect right = GetShapeResizerAdorner()->HandleSquares(figure)[4];  // the middle of the right edge
  const VPoint from = InWindow(figure, VPoint{(right.top + right.bottom) / 2, (right.left + right.right) / 2});
  qttest::Drag(window, from, VPoint{from.v, from.h + 60}, 6);
  qttest::Settle();
  EXPECT_EQ(figure->GetFrame().Width(), width + 60);
  EXPECT_EQ(scroller->GetTranslation().v, top);
  fApp->SetUpMenus();
  EXPECT_EQ(GetMenuCommandText(cUndo), "Undo Resize");

  qttest::Key(window, "z", cmdKey);
  qttest::Settle();
  EXPECT_EQ(figure->GetFrame().Width(), width);
  EXPECT_EQ(scroller->GetTranslation().v, top);
  Close(document);
}

// A line's end dragged by its handle is a resize, as a shape's is: the Edit menu names it, and
// Undo puts the end back. (Undo and Redo named no command.)
TEST_F(NotebookFigures, ALinesEndDraggedByItsHandleIsUndoneAsAResize) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  view->HandleMenuCommand(MenuItemCommand(kToolsMenu, 4));  // the line
  qttest::Drag(window, InWindow(view, VPoint{100, 200}), InWindow(view, VPoint{100, 320}), 6);
  qttest::Settle();
  ASSERT_EQ(view->GetChildren().size(), 1u);
  auto* line = dynamic_cast<TArrowView*>(view->GetChildren()[0]);
  ASSERT_NE(line, nullptr);
  if (!line->IsSelected()) view->SelectChild(line, false, false, true);
  const ArrowPoints drawn = line->GetPoints();
  const VRect end = GetArrowHandleRect(*line, 3);
  const VPoint from = InWindow(line, VPoint{(end.top + end.bottom) / 2, (end.left + end.right) / 2});
  qttest::Drag(window, from, VPoint{from.v + 40, from.h}, 6);
  qttest::Settle();
  EXPECT_EQ(line->GetPoints().start, drawn.start);
  EXPECT_EQ(line->GetPoints().end, (VPoint{drawn.end.v + 40, drawn.end.h}));
  fApp->SetUpMenus();
  EXPECT_EQ(GetMenuCommandText(cUndo), "Undo Resize");

  qttest::Key(window, "z", cmdKey);
  qttest::Settle();
  EXPECT_EQ(line->GetPoints(), drawn);
  fApp->SetUpMenus();
  EXPECT_EQ(GetMenuCommandText(cRedo), "Redo Resize");
  Close(document);
}

}  // namespace
}  // namespace quillon::test
