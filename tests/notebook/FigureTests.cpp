// Figures in a notebook: the drawing tools, sketching figures through the window, text boxes,
// the figure commands with their undo, nudging, and the flow of text around figures.
#include <gtest/gtest.h>

#include "notebook/NotebookLists.h"
#include "notebook/ProseEngine.h"
#include "notebook/Sidebar.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Events.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/Shapes.h"

namespace quillon::test {
namespace {

using NotebookFigures = NotebookTest;

TEST_F(NotebookFigures, EveryToolButTheTableHasAPrototype) {
  MDrawingTools* tools = GetDrawingTools();
  ASSERT_NE(tools, nullptr);
  for (int32_t tool = 1; tool < kToolCount; ++tool) {
    SCOPED_TRACE(tool);
    tools->ChooseTool(tool);
    if (tool == 2) continue;  // the table
    EXPECT_NE(tools->GetCurrentPrototype(), nullptr);
  }
  tools->ChooseTool(kSelectionTool);
}

TEST_F(NotebookFigures, ARectangleAndATextBoxAreSketchedWithTheirTools) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  MDrawingTools* tools = GetDrawingTools();
  view->HandleMenuCommand(MenuItemCommand(kToolsMenu, 5));  // the rectangle
  qttest::Drag(window, InWindow(view, VPoint{100, 200}), InWindow(view, VPoint{180, 320}), 6);
  qttest::Settle();
  ASSERT_EQ(view->GetChildren().size(), 1u);
  auto* rect = dynamic_cast<TRectView*>(view->GetChildren()[0]);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetBounds(), (VRect{100, 200, 180, 320}));
  EXPECT_EQ(tools->GetCurrentTool(), kSelectionTool);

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

}  // namespace
}  // namespace quillon::test
