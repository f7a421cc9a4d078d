// The output settings' panel as a person sees it, drawn by the Qt layer in a real window: the
// location popup, the create and replace choices and the name of the window replaced. With
// QUILLON_SAVE_IMAGES naming a folder, the window is saved there for looking at.
#include <gtest/gtest.h>

#include <memory>

#include "analysis/NotebookPlacement.h"
#include "analysis/OutputArgs.h"
#include "platform/framework/Controls.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Resources.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/ui/QtFixture.h"

namespace {

class OutputPanel : public QtUiTest {
 protected:
  void SetUp() override {
    QtUiTest::SetUp();
    fViews = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
    RegisterOutputArgsClasses();
    SetNotebookServices(&fNotebooks);
  }
  void TearDown() override {
    SetNotebookServices(nullptr);
    CloseResFile(fViews);
    QtUiTest::TearDown();
  }
  ResFileRefNum fViews = kResFileNotOpened;
  quillon::test::FakeNotebooks fNotebooks;
};

}  // namespace

TEST_F(OutputPanel, ShowsTheNotebooksAndTheReplacedWindow) {
  TWindow first(VPoint{100, 100}, "Restriction maps"), second(VPoint{100, 100}, "Chromosome 4 profiles");
  auto* view1 = new quillon::test::TNotebookStandIn;
  auto* view2 = new quillon::test::TNotebookStandIn;
  first.AddSubView(view1);
  second.AddSubView(view2);
  fNotebooks.notebooks = {view1, view2};
  TOutputArgs output(false, true);
  ViewPlacement place;
  PlaceInContainer(place, view2);
  output.SetLocation(place);
  output.MakeView(true);
  TView* panel = output.GetView();
  ASSERT_NE(panel, nullptr);
  auto window = std::make_unique<TWindow>(VPoint{panel->GetSize().v + 24, panel->GetSize().h + 24}, "Results");
  window->AddSubView(panel);
  panel->SetLocation(VPoint{12, 12}, false);
  output.UpdateView();
  auto* popup = dynamic_cast<TPopup*>(panel->FindSubView('GLoc'));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetItemText(popup->GetCurrentItem()), "Chromosome 4 profiles");
  // Every control lies inside the panel.
  for (IDType id : {IDType('gloc'), IDType('Crea'), IDType('GLoc'), IDType('Repl'), IDType('nNam')}) {
    TView* control = panel->FindSubView(id);
    ASSERT_NE(control, nullptr);
    VPoint corner{0, 0};
    control->LocalToGlobal(corner);
    VPoint origin{0, 0};
    panel->LocalToGlobal(origin);
    EXPECT_GE(corner.v, origin.v);
    EXPECT_LE(corner.h + control->GetSize().h, origin.h + panel->GetSize().h) << id;
  }
  SaveImage(window.get(), "output-panel-create");
  output.SetReplaceMode(true);
  SaveImage(window.get(), "output-panel-replace");
  // The window owns the panel now.
  window->RemoveSubView(panel);
  output.DisposeView();
}
