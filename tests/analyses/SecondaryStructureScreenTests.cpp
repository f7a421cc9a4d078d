// What a person sees of the secondary-structure predictions and the helical wheel: their panels,
// the prediction graphs and their squiggle drawing, and the wheel with its legend and numbers,
// drawn by the Qt layer into pictures. With QUILLON_SAVE_IMAGES naming a folder, the pictures are
// saved there for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/HelicalWheelViews.h"
#include "analyses/protein/SecondaryStructure.h"
#include "analyses/protein/SecondaryStructureViews.h"
#include "analysis/ResultsView.h"
#include "platform/core/Handles.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "tests/analyses/AnalysesTestSupport.h"

namespace quillon::test {
namespace {

class CTexts : public MPictureVisitor {
 public:
  void DrawText(const CPictureState&, Point, const std::string& text) override { all += text + "|"; }
  bool Has(const std::string& text) const { return all.find(text + "|") != std::string::npos; }
  std::string all;
};

class PredictionsOnScreen : public AnalysesTest {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    AnalysesTest::SetUp();
    fDispatcher = std::make_unique<TDispatcher>();
  }
  void TearDown() override {
    AnalysesTest::TearDown();
    fDispatcher.reset();
    qttest::Settle();
    ShutdownQtPlatform();
  }
  void RegisterArgsClasses() override {
    AnalysesTest::RegisterArgsClasses();
    RegisterSecondaryStructureClasses();
    RegisterHelicalWheelClasses();
  }
  TResultsView* RunAndPlace(int32_t id, const std::string& residues,
                            const std::function<void(TAnalysisArgs&)>& setup = nullptr) {
    TSequence* protein = NewSequence(residues, 2, "prot");
    RunAnalysis(id, DocumentOf(protein), protein, setup);
    auto* view = dynamic_cast<TResultsView*>(fNotebooks.placed.back().get());
    if (view != nullptr) TakeOutOfOwnWindow(view);
    return view;
  }
  // The texts of the view's picture in a notebook-sized window, saved under the name.
  static CTexts Picture(TResultsView& view, const std::string& name, VRect bounds = VRect{0, 0, 480, 560}) {
    TWindow window(VPoint{int16_t(bounds.bottom + 20), int16_t(bounds.right + 20)}, "Notebook");
    window.AddSubView(&view);
    view.SetLocation(VPoint{10, 10}, false);
    view.SetBounds(bounds, false);
    view.SetFrame(VRect{10, 10, 10 + bounds.bottom, 10 + bounds.right}, false);
    view.LayoutParts(false);
    PicHandle picture = view.MakePictureOfArea(view.GetExtent());
    window.RemoveSubView(&view);
    if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES"))
      ExportPictureAsImage(picture, std::filesystem::path(folder) / (name + ".png"), "png", 1.0);
    CTexts texts;
    ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), texts);
    KillPicture(picture);
    return texts;
  }
  std::unique_ptr<TDispatcher> fDispatcher;
};

TEST_F(PredictionsOnScreen, ThePanelsHoldTheirControls) {
  for (int32_t id : {8, 24, 25}) {
    SCOPED_TRACE(id);
    auto analysis = std::make_unique<TAnalysis>(id, nullptr);
    TAnalysisArgs& args = *analysis->GetArgs();
    args.MakeView(true);
    TView* panel = args.GetView();
    ASSERT_NE(panel, nullptr);
    args.UpdateView();
    for (TView* control : panel->GetSubViews()) {
      EXPECT_LE(control->GetLocation().v + control->GetSize().v, panel->GetSize().v) << control->GetIdentifier();
      EXPECT_LE(control->GetLocation().h + control->GetSize().h, panel->GetSize().h) << control->GetIdentifier();
    }
    args.DisposeView();
  }
}

TEST_F(PredictionsOnScreen, GarnierRobsonShowsItsGraphsOrItsSquiggles) {
  auto* view = dynamic_cast<TGarnierRobsonResultsView*>(
      RunAndPlace(8, ResiduesOfDataFile("sequence/bio-P39896.sp")));
  ASSERT_NE(view, nullptr);
  CTexts graphs = Picture(*view, "garnier-robson-graphs");
  for (const char* text : {"Alpha", "Beta", "Turn", "Coil", "C", "T", "B", "A"}) EXPECT_TRUE(graphs.Has(text)) << text;
  EXPECT_FALSE(graphs.Has("Helix")) << "the legend belongs to the squiggles";
  EXPECT_FALSE(view->AreSquigglesShown());
  view->SetSquigglesShown(true);
  EXPECT_TRUE(view->AreSquigglesShown());
  CTexts squiggles = Picture(*view, "garnier-robson-squiggles");
  for (const char* text : {"Helix", "Sheet", "Turn", "Coil"}) EXPECT_TRUE(squiggles.Has(text)) << text;
  EXPECT_FALSE(squiggles.Has("Alpha"));
  view->SetSquigglesShown(false);
  EXPECT_FALSE(Picture(*view, "garnier-robson-again").Has("Helix"));
}

TEST_F(PredictionsOnScreen, ChouFasmanDrawsItsAveragesAndStates) {
  auto* view = dynamic_cast<TChouFasmanResultsView*>(RunAndPlace(24, ResiduesOfDataFile("sequence/bio-P39896.sp")));
  ASSERT_NE(view, nullptr);
  CTexts graphs = Picture(*view, "chou-fasman-graphs");
  for (const char* text : {"Alpha", "Beta", "Turn", "T", "B", "A"}) EXPECT_TRUE(graphs.Has(text)) << text;
  view->SetSquigglesShown(true);
  EXPECT_TRUE(Picture(*view, "chou-fasman-squiggles").Has("Coil"));
}

TEST_F(PredictionsOnScreen, TheWheelDrawsItsLegendAndNumbersWhereAsked) {
  std::string residues;
  for (int i = 0; i < 40; ++i) residues += "LKKLLEA"[i % 7];
  auto* view = dynamic_cast<THelicalResultsView*>(RunAndPlace(25, residues, [](TAnalysisArgs& args) {
    args.SetTableListKey(kShippedTablesKey);
    args.SetTableName("Kyte-Doolittle");
    args.LoadChosenTable();
    args.SetTableListKey(kCachedTableKey);
  }));
  ASSERT_NE(view, nullptr);
  const VRect square{0, 0, 420, 420};
  CTexts plain = Picture(*view, "helical-wheel", square);
  EXPECT_TRUE(plain.Has("Hydrophobic"));
  EXPECT_TRUE(plain.Has("Hydrophilic"));
  EXPECT_FALSE(plain.Has("1")) << "no numbers until asked";
  auto* plot = dynamic_cast<THelicalPlot*>(view->FindSubView(kHelicalPlotID));
  ASSERT_NE(plot, nullptr);
  plot->Options().fNumbers = true;
  CTexts onMarks = Picture(*view, "helical-wheel-numbers", square);
  EXPECT_TRUE(onMarks.Has("1"));
  EXPECT_TRUE(onMarks.Has("40"));
  plot->Options().fNumbersOnMarks = false;
  CTexts inner = Picture(*view, "helical-wheel-inner-numbers", square);
  EXPECT_TRUE(inner.Has("36"));
  EXPECT_FALSE(inner.Has("37")) << "off the marks only the first two rings are numbered";
}

}  // namespace
}  // namespace quillon::test
