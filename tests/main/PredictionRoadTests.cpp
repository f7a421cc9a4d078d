// A protein's secondary structure and helical wheel as a person works them, through the whole
// program headless: Chou-Fasman (the 1974 parameters picked in its panel) and Garnier-Robson run
// from the Analysis menu into notebooks; the Garnier-Robson figure switched to its squiggles from
// the Results menu; the notebooks saved, closed and opened again (the squiggles kept); then the
// helical wheel of the protein's first 36 residues drawn with the Kyte-Doolittle scale picked in
// its panel, its numbers switched on, saved and opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/HelicalWheelViews.h"
#include "analyses/protein/SecondaryStructure.h"
#include "analyses/protein/SecondaryStructureViews.h"
#include "analysis/AnalysisServer.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "app/DocumentAlias.h"
#include "app/Preferences.h"
#include "notebook/NotebookView.h"
#include "platform/files/Files.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceDocument.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/main/RoadTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace quillon::test {
namespace {

// Gives the first finished results view in any open notebook whose arguments are exactly of class
// Args, or null while there is none. The same call thus serves as the condition a stage waits for
// and as the lookup once it holds. Comparing typeid rather than casting keeps the Chou-Fasman and
// Garnier-Robson results apart while both are open, and a class derived from Args would not match.
template <class Args>
TResultsView* FinishedPrediction() {
  for (TResultsView* view : AllNotebookResults())
    if (Finished(view) && typeid(*view->GetAnalysis()->GetArgs()) == typeid(Args)) return view;
  return nullptr;
}

// Each stage is started from the callback of the one before, all inside the program's event loop.
// The callbacks capture these locals by reference and only fill them in; most expectations are
// checked after the loop has returned. The step counter tells how far the road got, so a failure
// at 4 means the wheel's panel was never set.
TEST(Road, SecondaryStructureAndAHelicalWheelGoIntoNotebooksSavedAndOpenedAgain) {
  // An earlier test in the same process may have left the preferences and data folders made by
  // PrepareProgram; the whole run starts without them.
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const std::string protein = [] {
    std::string residues;
    bool inSequence = false;
    std::istringstream in(ReadFileBytes(DataPath("sequence/bio-P39896.sp")));
    for (std::string line; std::getline(in, line);) {
      // The line that opens the sequence only sets the flag and adds nothing itself. From the
      // lines after it just the capitals are kept, so "  MKT AYI" adds MKTAYI, and the "//" line
      // ends the entry.
      if (line.rfind("SQ ", 0) == 0) inSequence = true;
      else if (line.rfind("//", 0) == 0) break;
      else if (inSequence)
        for (char c : line)
          if (c >= 'A' && c <= 'Z') residues += c;
    }
    return residues;
  }();
  int step = 0;
  bool firstSet = false, squigglesReopened = false, squigglesMenu = false;
  // The starting values differ within each pair, so that a stage never reached cannot pass as an
  // equal count before and after reopening.
  int32_t garnierStates = -1, garnierStatesReopened = -2, wheelPoints = -1, wheelPointsReopened = -2;
  std::string menuText;
  // Counts the points of the first data set of one results item, or gives -1 when the view is null
  // or the item or its data set is of another class.
  auto states = [](TResultsView* view, int32_t item) {
    auto* graph = view != nullptr ? dynamic_cast<TGraphResults*>(view->GetAnalysis()->GetResultsItem(item)) : nullptr;
    auto* set = graph != nullptr ? dynamic_cast<TGraphPoints*>(graph->GetDataSet(1)) : nullptr;
    return set != nullptr ? set->GetCount() : -1;
  };

  // Queued before RunProgram is called, since that call does not return until the program quits.
  qttest::Later([&] {
    MSequenceDocument* document = NewDocumentWith(2, "P39896", {{"P39896", protein}}, dir.Path() / "P39896.pep");
    ASSERT_NE(document, nullptr);
    ChooseAndRun("Chou-Fasman Prediction", [&](TAnalysisPanelWindow* panel) {
      auto* cluster = dynamic_cast<TCluster*>(panel->FindSubView('radC'));
      ASSERT_NE(cluster, nullptr);
      cluster->SelectById('OTab', true);
      step = 1;
    });
    When([] { return FinishedPrediction<TChouFasmanArgs>() != nullptr; }, [&] {
      // Read back from the finished run's own arguments, which shows that the radio button chosen
      // in the panel reached the analysis.
      firstSet = dynamic_cast<TChouFasmanArgs*>(FinishedPrediction<TChouFasmanArgs>()->GetAnalysis()->GetArgs())->fFirstScorerSet;
      ChooseAndRun("Garnier-Robson Prediction", [&](TAnalysisPanelWindow*) { step = 2; });
      When([] { return FinishedPrediction<TGarnierRobsonArgs>() != nullptr; }, [&] {
        auto* view = dynamic_cast<TGarnierRobsonResultsView*>(FinishedPrediction<TGarnierRobsonArgs>());
        ASSERT_NE(view, nullptr);
        garnierStates = states(view, 5);
        // Results > View As Squiggles.
        view->DoActivate(true);
        view->EnableMenuCommands();
        TMenu* results = GetMenuById(view->GetResultsMenuID());
        squigglesMenu = results != nullptr && results->FindCommand(cToggleSquiggles) != 0;
        ASSERT_TRUE(view->HandleMenuCommand(cToggleSquiggles));
        // Enabling the commands again after the switch brings the item's text up to date; the text
        // read next must offer the way back to the graph.
        view->EnableMenuCommands();
        if (results != nullptr && results->FindCommand(cToggleSquiggles) != 0)
          menuText = results->GetItem(results->FindCommand(cToggleSquiggles)).text;
        step = 3;
        SaveCloseAndReopenNotebooks(dir.Path(), "predictions", [] { return FinishedPrediction<TGarnierRobsonArgs>() != nullptr; }, [&] {
          // The view used before the save went with its closed notebook, so the figure is looked
          // up afresh.
          auto* reopened = dynamic_cast<TGarnierRobsonResultsView*>(FinishedPrediction<TGarnierRobsonArgs>());
          ASSERT_NE(reopened, nullptr);
          squigglesReopened = reopened->AreSquigglesShown();
          garnierStatesReopened = states(reopened, 5);
          // With the prediction notebooks closed, the second save and reopening concerns the
          // wheel's notebook.
          CloseNotebooks();
          step = 4;
          ChooseAndRun("Helical Wheel", [&](TAnalysisPanelWindow* panel) {
            auto* tables = dynamic_cast<TPopup*>(panel->FindSubView('zPop'));
            ASSERT_NE(tables, nullptr);
            // The table is found by its name, so its place in the popup may change. Items count
            // from 1.
            for (int16_t item = 1; item <= tables->CountItems(); ++item)
              if (tables->GetItemText(item).find("Kyte-Doolittle") != std::string::npos) tables->SetCurrentItem(item, true);
            step = 5;
          });
          When([] { return FinishedPrediction<THelicalWheelArgs>() != nullptr; }, [&] {
            TResultsView* wheel = FinishedPrediction<THelicalWheelArgs>();
            auto* results = dynamic_cast<THelicalResults*>(wheel->GetAnalysis()->GetResultsItem(1));
            ASSERT_NE(results, nullptr);
            wheelPoints = results->GetPoints()->GetCount();
            auto* plot = dynamic_cast<THelicalPlot*>(wheel->FindSubView(kHelicalPlotID));
            ASSERT_NE(plot, nullptr);
            // Set on the plot directly, before the save, so that the reopened plot can show
            // whether the option was stored.
            plot->Options().fNumbers = true;
            step = 6;
            SaveCloseAndReopenNotebooks(dir.Path(), "wheel", [] { return FinishedPrediction<THelicalWheelArgs>() != nullptr; }, [&] {
              TResultsView* again = FinishedPrediction<THelicalWheelArgs>();
              auto* reopenedResults = dynamic_cast<THelicalResults*>(again->GetAnalysis()->GetResultsItem(1));
              // A third value, -3, tells results of the wrong class from a stage that was never
              // reached (-2).
              wheelPointsReopened = reopenedResults != nullptr ? reopenedResults->GetPoints()->GetCount() : -3;
              auto* reopenedPlot = dynamic_cast<THelicalPlot*>(again->FindSubView(kHelicalPlotID));
              // The last step is counted only when the numbers are still switched on, so the check
              // for step 7 is also the check that the option was kept.
              if (reopenedPlot != nullptr && reopenedPlot->Options().fNumbers) step = 7;
              CloseNotebooksAndQuit();
            });
          });
        });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 7);
  EXPECT_TRUE(firstSet) << "the panel's radio reached the parameters";
  EXPECT_TRUE(squigglesMenu);
  EXPECT_EQ(menuText, "View As Graph");
  // Sixteen fewer points than residues: 100 residues would give 84. This also rules out -1, which
  // the next comparison alone would accept if both lookups failed.
  EXPECT_EQ(garnierStates, int32_t(protein.size()) - 16);
  EXPECT_EQ(garnierStatesReopened, garnierStates);
  EXPECT_TRUE(squigglesReopened) << "the squiggle display is kept";
  // One point for every residue of the protein, not just for those drawn.
  EXPECT_EQ(wheelPoints, int32_t(protein.size()));
  EXPECT_EQ(wheelPointsReopened, wheelPoints);
}

}  // namespace
}  // namespace quillon::test
