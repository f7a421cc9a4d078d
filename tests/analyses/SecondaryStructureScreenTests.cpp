// What a person sees of the secondary-structure predictions and the helical wheel: their panels,
// the prediction graphs and their squiggle drawing, and the wheel with its legend and numbers,
// drawn by the Qt layer into pictures. With QUILLON_SAVE_IMAGES naming a folder, the pictures are
// saved there for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/HelicalWheelViews.h"
#include "analyses/protein/SecondaryStructure.h"
#include "analyses/protein/SecondaryStructureViews.h"
#include "analysis/AxisFormat.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
#include "app/ViewDocument.h"
#include "platform/core/Handles.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"
#include "ui/ViewPrinter.h"

namespace quillon::test {
namespace {

class CTexts : public MPictureVisitor {
 public:
  void DrawText(const CPictureState&, Point, const std::string& text) override { all += text + "|"; }
  void DrawLine(const CPictureState&, Point from, Point to) override { lines.push_back({from, to}); }
  void DrawShape(const CPictureState&, GrafVerb verb, PicShape shape, const Rect&, int16_t, int16_t,
                 const Pattern*) override {
    if (verb == kQDGrafVerbFrame && shape == PicShape::kOval) ++framedCircles;
  }
  bool Has(const std::string& text) const { return all.find(text + "|") != std::string::npos; }
  std::string all;
  std::vector<std::pair<Point, Point>> lines;
  int framedCircles = 0;
};

// Runs the action from the event loop once a modal window of class T is in front (looking every
// 20 ms for at most 5 s); when none comes the test fails and the front window is sent Escape so
// that the modal loop waiting on it ends.
template <class T>
void WhenFront(std::function<void(T*)> action, int triesLeft = 250) {
  qttest::Later([action, triesLeft] {
    TDispatcher* dispatcher = TDispatcher::Get();
    TWindow* front = dispatcher != nullptr ? dispatcher->GetFrontWindow() : nullptr;
    if (auto* window = dynamic_cast<T*>(front)) return action(window);
    if (triesLeft > 0) return WhenFront<T>(action, triesLeft - 1);
    ADD_FAILURE() << "the window expected did not come to the front";
    if (front != nullptr) qttest::Key(front, "Escape");
  }, 20);
}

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
    RegisterControlPanelClasses();  // the result-formatting window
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
  // With a part given, its frame in the view's coordinates is set into partFrame.
  static CTexts Picture(TResultsView& view, const std::string& name, VRect bounds = VRect{0, 0, 480, 560},
                        TView* part = nullptr, VRect* partFrame = nullptr) {
    TWindow window(VPoint{int16_t(bounds.bottom + 20), int16_t(bounds.right + 20)}, "Notebook");
    window.AddSubView(&view);
    view.SetLocation(VPoint{10, 10}, false);
    view.SetBounds(bounds, false);
    view.SetFrame(VRect{10, 10, 10 + bounds.bottom, 10 + bounds.right}, false);
    view.LayoutParts(false);
    if (part != nullptr && partFrame != nullptr) {
      VRect extent = view.GetExtent();
      *partFrame = part->GetExtent();
      view.LocalToWindow(extent);
      part->LocalToWindow(*partFrame);
      *partFrame = VRect{partFrame->top - extent.top, partFrame->left - extent.left, partFrame->bottom - extent.top,
                         partFrame->right - extent.left};
    }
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
  // The curves' y axes give their values (the x axis runs from 1 to 330).
  for (const char* text : {"Alpha", "Beta", "Turn", "Coil", "C", "T", "B", "A", "400", "-200"})
    EXPECT_TRUE(graphs.Has(text)) << text;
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

// A copy of the figure (Edit > Copy, then Paste into a notebook) is laid out as the figure is:
// the state strip keeps twice a curve's height and with it the letters of its states. (Laid out
// while the copy was only a results view, every part took one share and the strip half its
// height, until the notebook was read again.)
TEST_F(PredictionsOnScreen, ACopiedGarnierRobsonFigureKeepsTheLayoutOfItsParts) {
  auto* view = dynamic_cast<TGarnierRobsonResultsView*>(RunAndPlace(8, ResiduesOfDataFile("sequence/bio-P39896.sp")));
  ASSERT_NE(view, nullptr);
  view->SetBounds(VRect{0, 0, 480, 560}, false);
  view->LayoutParts(false);
  TViewDocument document(nullptr, kUnknownType);
  std::unique_ptr<MCopyable> made(view->Clone(&document));
  auto* copy = dynamic_cast<TGarnierRobsonResultsView*>(made.get());
  ASSERT_NE(copy, nullptr);
  const VRect curve = view->FindPartByID(1, 1)->GetFrame(), strip = view->FindPartByID(5, 1)->GetFrame();
  ASSERT_GT(strip.Height(), curve.Height() * 3 / 2);
  for (int32_t n = 1; n <= kSquigglePart; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NE(copy->FindPartByID(n, 1), nullptr);
    EXPECT_EQ(copy->FindPartByID(n, 1)->GetFrame(), view->FindPartByID(n, 1)->GetFrame());
  }
}

TEST_F(PredictionsOnScreen, ChouFasmanDrawsItsAveragesAndStates) {
  auto* view = dynamic_cast<TChouFasmanResultsView*>(RunAndPlace(24, ResiduesOfDataFile("sequence/bio-P39896.sp")));
  ASSERT_NE(view, nullptr);
  CTexts graphs = Picture(*view, "chou-fasman-graphs");
  // The averages' y axes give their values, 100 (the x axis's are 1, 51, 101 ...) and its neighbours.
  for (const char* text : {"Alpha", "Beta", "Turn", "T", "B", "A", "75", "125"}) EXPECT_TRUE(graphs.Has(text)) << text;
  view->SetSquigglesShown(true);
  EXPECT_TRUE(Picture(*view, "chou-fasman-squiggles").Has("Coil"));
}

// The squiggle chain keeps clear of the legend under it and of the figure's sides: no run comes
// within a few pixels of them (the samples drawn inside the legend are the legend's own).
TEST_F(PredictionsOnScreen, TheSquiggleChainKeepsClearOfItsLegend) {
  for (int32_t id : {8, 24}) {
    SCOPED_TRACE(id);
    auto* view = dynamic_cast<TSecondaryStructureResultsView*>(
        RunAndPlace(id, ResiduesOfDataFile("sequence/bio-P39896.sp")));
    ASSERT_NE(view, nullptr);
    view->SetSquigglesShown(true);
    std::function<TSquigglesLegend*(TView*)> findLegend = [&](TView* in) -> TSquigglesLegend* {
      for (TView* sub : in->GetSubViews()) {
        if (auto* legend = dynamic_cast<TSquigglesLegend*>(sub); legend != nullptr && legend->IsShown()) return legend;
        if (TSquigglesLegend* found = findLegend(sub)) return found;
      }
      return nullptr;
    };
    TSquigglesLegend* legend = findLegend(view);
    ASSERT_NE(legend, nullptr);
    VRect legendFrame{};
    const CTexts drawn = Picture(*view, "squiggles-" + std::to_string(id), VRect{0, 0, 480, 560}, legend, &legendFrame);
    ASSERT_TRUE(drawn.Has("Coil"));
    int chainLines = 0;
    for (const auto& [from, to] : drawn.lines) {
      const bool inLegend = std::min(from.v, to.v) >= legendFrame.top && std::max(from.v, to.v) <= legendFrame.bottom;
      if (inLegend) continue;
      ++chainLines;
      SCOPED_TRACE(testing::Message() << "a run from " << from.h << "," << from.v << " to " << to.h << "," << to.v);
      EXPECT_LT(std::max(from.v, to.v), legendFrame.top - 3);
      EXPECT_GT(std::min(from.h, to.h), 3);
      EXPECT_LT(std::max(from.h, to.h), 560 - 3);
    }
    EXPECT_GT(chainLines, 20);
  }
}

// The format dialog edits the x axis of the last graph (Chou-Fasman's result 4, Garnier-Robson's
// state strip, result 5); on OK every graph before it takes its range, so the curves stay aligned
// residue for residue: Chou-Fasman's results 1 to 3, Garnier-Robson's 1 to 4 (its coil curve, result
// 4, kept its own axis and showed every residue squeezed into the width). Chou-Fasman's result 5,
// which is no graph of the figure, keeps its own. Cancel leaves every axis alone.
TEST_F(PredictionsOnScreen, TheFormatDialogSetsTheXAxisOfEveryGraphAtOnce) {
  struct Case {
    int32_t id;
    int32_t source;
    std::vector<int32_t> following, kept;
  };
  for (const Case& c : {Case{24, 4, {1, 2, 3}, {5}}, Case{8, 5, {1, 2, 3, 4}, {}}}) {
    SCOPED_TRACE(c.id);
    auto* view = dynamic_cast<TSecondaryStructureResultsView*>(
        RunAndPlace(c.id, ResiduesOfDataFile("sequence/bio-P39896.sp")));
    ASSERT_NE(view, nullptr);
    TWindow host(VPoint{600, 520}, "Notebook");
    host.AddSubView(view);
    view->SetBounds(VRect{0, 0, 560, 480}, false);
    view->LayoutParts(false);
    TAnalysis* run = view->GetAnalysis();
    auto rangeOf = [run](int32_t n) {
      auto* graph = dynamic_cast<TGraphResults*>(run->GetResultsItem(n));
      std::pair<float, float> range{-1, -1};
      if (graph != nullptr && graph->GetXAxis() != nullptr) graph->GetXAxis()->GetRange(range.first, range.second);
      return range;
    };
    std::map<int32_t, std::pair<float, float>> before;
    for (int32_t n = 1; n <= 5; ++n) before[n] = rangeOf(n);

    ResultsFormatPart() = kFormatXAxisPart;
    WhenFront<TControlPanelWindow>([](TControlPanelWindow* window) {
      if (window->FindSubView('minV') != nullptr) TypeIntoField(window, 'minV', "20");
      else ADD_FAILURE() << "the x axis panel is not shown";
      qttest::Key(window, "Escape");
    });
    EXPECT_FALSE(view->EditResultsFormat());
    for (int32_t n = 1; n <= 5; ++n) EXPECT_EQ(rangeOf(n), before[n]) << n;

    bool shown = false;
    ResultsFormatPart() = kFormatXAxisPart;
    WhenFront<TControlPanelWindow>([&](TControlPanelWindow* window) {
      shown = true;
      EXPECT_EQ(window->GetSelectedItem(), static_cast<TControlPanelItem*>(window->GetItems().front()));
      if (window->FindSubView('minV') == nullptr || window->FindSubView('maxV') == nullptr) {
        ADD_FAILURE() << "the x axis panel is not shown";
        return qttest::Key(window, "Escape");
      }
      TypeIntoField(window, 'minV', "20");
      TypeIntoField(window, 'maxV', "80");
      qttest::Key(window, "Return");
    });
    EXPECT_TRUE(view->EditResultsFormat());
    EXPECT_TRUE(shown);
    // The source axis holds residues 20 to 80 (as positions or as 0-based indexes, by its kind).
    const auto edited = rangeOf(c.source);
    EXPECT_NEAR(edited.first, 20, 1);
    EXPECT_NEAR(edited.second, 80, 1);
    for (int32_t n : c.following) EXPECT_EQ(rangeOf(n), edited) << n;
    for (int32_t n : c.kept) EXPECT_EQ(rangeOf(n), before[n]) << n;
    host.RemoveSubView(view);
  }
}

// Printing the wheel: its page holds every residue's circle and the legend, and the print path
// writes that page into a one-page PDF.
TEST_F(PredictionsOnScreen, TheWheelPrintsOnAPage) {
  std::string residues;
  for (int i = 0; i < 36; ++i) residues += "LKKLLEA"[i % 7];
  auto* view = dynamic_cast<THelicalResultsView*>(RunAndPlace(25, residues, [](TAnalysisArgs& args) {
    args.SetTableListKey(kShippedTablesKey);
    args.SetTableName("Kyte-Doolittle");
    args.LoadChosenTable();
    args.SetTableListKey(kCachedTableKey);
  }));
  ASSERT_NE(view, nullptr);
  TWindow host(VPoint{460, 460}, "Notebook");
  host.AddSubView(view);
  view->SetLocation(VPoint{10, 10}, false);
  view->SetBounds(VRect{0, 0, 420, 420}, false);
  view->SetFrame(VRect{10, 10, 430, 430}, false);
  view->LayoutParts(false);
  auto* printer = new TViewPrinter(view, "Helical wheel");  // the view's behaviour from now on
  ASSERT_EQ(printer->CountPages(), 1);
  PicHandle page = printer->DrawPagePicture(1);
  CTexts drawn;
  ReadPicture(reinterpret_cast<const uint8_t*>(*page), GetHandleSize(page), drawn);
  KillPicture(page);
  EXPECT_GE(drawn.framedCircles, 36) << "a circle for each residue";
  EXPECT_TRUE(drawn.Has("Hydrophobic"));
  EXPECT_TRUE(drawn.Has("Hydrophilic"));

  TempDir dir;
  const std::filesystem::path pdf = dir.Path() / "wheel.pdf";
  printer->PrintToPDF(pdf);
  const std::string bytes = ReadFileBytes(pdf);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  std::regex pageObject("/Type\\s*/Page[^s]");
  EXPECT_EQ(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), pageObject), std::sregex_iterator()), 1);
  if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES"))
    std::filesystem::copy_file(pdf, std::filesystem::path(folder) / "helical-wheel.pdf",
                               std::filesystem::copy_options::overwrite_existing);
  host.RemoveSubView(view);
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
