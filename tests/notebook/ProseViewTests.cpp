// The text view of a notebook: typing, styling, the selection and the layout of styled runs.
#include <gtest/gtest.h>

#include "notebook/ProseEngine.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "tests/notebook/NotebookTestSupport.h"

namespace quillon::test {
namespace {

using ProseView = NotebookTest;

TEST_F(ProseView, BoldTextIsLaidOutWiderThanPlainText) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  view->SetTextFromString("Hello notebook world.", true);
  const VPoint before = PointOfOffset(view, 15);
  ProseStyle bold;
  bold.faceBits = 1;
  bold.faceMask = 1;
  SetProseStyle(view->GetDoc(), 6, 15, bold, 0);
  const VPoint after = PointOfOffset(view, 15);
  EXPECT_GT(after.h, before.h);
}

}  // namespace
}  // namespace quillon::test
