// The text view of a notebook: typing, styling, the selection and the layout of styled runs; the
// history's commands that refer to a view going with it.
#include <gtest/gtest.h>

#include <memory>

#include "notebook/ProseEngine.h"
#include "notebook/ProseView.h"
#include "notebook/ViewCommands.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/DragDrop.h"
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

// A command in a notebook that refers to a view, as the notebook's text and figure commands do.
class TCommandOfView : public TCommand, public MViewCommand {
 public:
  TCommandOfView(TEventHandler* context, const TView* view) : TCommand(cDrop, context, true, true), fView(view) {}
  bool RefersToView(const TView* view) const override { return view == fView; }
  void Perform() override {}
  void Undo() override {}
  void Redo() override {}

 private:
  const TView* fView;
};

// A text view that goes ends the history's command that refers to it while the view is still
// there, also when the command is a move between two notebooks and the part at the source is the
// one that refers to the view: left in the history, the move would reach the freed view.
TEST_F(ProseView, AViewGoingEndsAMoveBetweenNotebooksWhosePartRefersToIt) {
  TNotebookDocument* source = NewNotebook("Source");
  TNotebookDocument* destination = NewNotebook("Destination");
  auto* view = new TProseView;
  TDispatcher::Get()->PostCommand(new TDragMoveCommand(std::make_unique<TCommandOfView>(destination, nullptr),
                                                       std::make_unique<TCommandOfView>(source, view)));
  qttest::Settle();
  ASSERT_NE(fApp->GetLastCommand(), nullptr);
  delete view;
  EXPECT_EQ(fApp->GetLastCommand(), nullptr);
}

}  // namespace
}  // namespace quillon::test
