// The first analyses as a person runs them, through the whole program headless: a protein in a
// sequence document, Analysis > New Analysis…, Hydropathy picked in the chooser, its window set
// in the panel, Run; the curve lands in a new notebook, which is saved, closed and opened again;
// the curve reopened is recalculated with another window, in its place, and then sieved
// (computed again from the residues the run keeps).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "analyses/protein/ProfileScales.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/AnalysisServer.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
#include "analysis/TitleFormat.h"
#include "app/DocumentAlias.h"
#include "app/Preferences.h"
#include "main/Startup.h"
#include "notebook/NotebookView.h"
#include "platform/files/Files.h"
#include "platform/framework/Application.h"
#include "platform/framework/Document.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"

namespace fs = std::filesystem;
using quillon::test::BundleOverride;
using quillon::test::TempDir;

namespace {

// File > Quit (the results views' header names its own commands beside the framework's).
constexpr CommandNumber kQuitCommand = 36;

// Runs the action from the event loop once the condition holds (looking every 20 ms, for at most
// 10 s); when it never does, the test fails and the front window is dismissed with Escape.
void When(std::function<bool()> holds, std::function<void()> action, int triesLeft = 500) {
  qttest::Later([holds, action, triesLeft] {
    if (holds()) return action();
    if (triesLeft > 0) return When(holds, action, triesLeft - 1);
    ADD_FAILURE() << "the program never got where the test expected it";
    TDispatcher* dispatcher = TDispatcher::Get();
    if (TWindow* front = dispatcher != nullptr ? dispatcher->GetFrontWindow() : nullptr) qttest::Key(front, "Escape");
  }, 20);
}

template <class T>
T* Front() {
  TDispatcher* dispatcher = TDispatcher::Get();
  return dispatcher != nullptr ? dynamic_cast<T*>(dispatcher->GetFrontWindow()) : nullptr;
}

// The results view of the open notebook, when there is one.
TResultsView* FindResultsView(TView* view) {
  if (auto* results = dynamic_cast<TResultsView*>(view)) return results;
  for (TView* sub : view->GetSubViews())
    if (TResultsView* found = FindResultsView(sub)) return found;
  return nullptr;
}

TResultsView* NotebookResults() {
  for (TNotebookView* notebook : CollectOpenNotebookViews())
    if (TResultsView* view = FindResultsView(notebook)) return view;
  return nullptr;
}

bool Finished(TResultsView* view) {
  return view != nullptr && view->GetAnalysis() != nullptr && view->GetAnalysis()->GetState() == kRunFinished;
}

int32_t PointCount(TResultsView* view) {
  auto* graph = dynamic_cast<TGraphResults*>(view->GetAnalysis()->GetResultsItem(1));
  auto* points = graph != nullptr ? dynamic_cast<TGraphPoints*>(graph->GetDataSet(1)) : nullptr;
  return points != nullptr ? points->GetCount() : -1;
}

TEST(Road, AHydropathyProfileGoesFromTheAnalysisMenuIntoANotebookSavedOpenedAgainAndSieved) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const fs::path sequencePath = dir.Path() / "TCMO.pep";
  const fs::path notebookPath = dir.Path() / "hydropathy.nbk";
  const std::string protein = [] {
    std::string residues;
    bool inSequence = false;
    std::istringstream in(quillon::test::ReadFileBytes(quillon::test::DataPath("sequence/bio-P39896.sp")));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("SQ ", 0) == 0) inSequence = true;
      else if (line.rfind("//", 0) == 0) break;
      else if (inSequence)
        for (char c : line)
          if (c >= 'A' && c <= 'Z') residues += c;
    }
    return residues;
  }();
  ASSERT_EQ(protein.size(), 339u);
  int step = 0;
  std::string title;
  int32_t points = 0, pointsReopened = 0, pointsRecalculated = 0, pointsSieved = 0;

  qttest::Later([&] {
    // A protein document with the sequence selected, as after an import.
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(2, "TCMO");
    ASSERT_NE(document, nullptr);
    TSequence* sequence = document->GetSequenceTree()->AddNewSequence(0, "TCMO_STRGA", kTreeNewEntryFlags | kTreeSelected, 0);
    sequence->InsertResidues(0, protein.data(), int32_t(protein.size()));
    document->SequencesAdded();
    // Saved, so that the notebook can keep its reference to it.
    document->GetDocumentReferences()->ReferencedDocument().SaveAs(SpecFromPath(sequencePath));
    // The chooser: Hydropathy among the protein analyses, then Set Up.
    When([] { return Front<TAnalysisChooser>() != nullptr; }, [&] {
      TAnalysisChooser* chooser = Front<TAnalysisChooser>();
      auto* list = dynamic_cast<TControlPanelListView*>(chooser->FindSubView('cpit'));
      ASSERT_NE(list, nullptr);
      int32_t row = 0;
      for (int32_t r = 1; r <= list->GetNumberOfRows(); ++r)
        if (list->ItemAt(r)->GetName() == "Hydropathy") row = r;
      ASSERT_GT(row, 0);
      const VRect cell = list->GetCellRect(GridCell{row, 1});
      VPoint where{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
      list->LocalToWindow(where);
      qttest::Click(chooser, where);
      step = 1;
      // The panel: window 11, then Run.
      When([] { return Front<TAnalysisPanelWindow>() != nullptr; }, [&] {
        TAnalysisPanelWindow* panel = Front<TAnalysisPanelWindow>();
        auto* window = dynamic_cast<TNumberText*>(panel->FindSubView(kWindowField));
        ASSERT_NE(window, nullptr);
        window->SetValue(11, true);
        step = 2;
        qttest::Key(panel, "Return");
      });
      qttest::Key(chooser, "Return");
    });
    GetApplication()->MenuCommandChosen(cNewAnalysis);
    // The curve in a new notebook, computed.
    When([] { return Finished(NotebookResults()); }, [&] {
      TResultsView* view = NotebookResults();
      points = PointCount(view);
      title = view->GetAnalysis()->GetResultsItem(1) != nullptr
                  ? static_cast<TNotebookResults*>(view->GetAnalysis()->GetResultsItem(1))->GetTitleFormat()->GetTitle()
                  : "";
      auto* notebook = dynamic_cast<TFileBasedDocument*>(CollectOpenNotebookViews().front()->GetDocument());
      ASSERT_NE(notebook, nullptr);
      notebook->SaveAs(SpecFromPath(notebookPath));
      notebook->Close(true);
      step = 3;
      GetApplication()->OpenDocumentsEvent({notebookPath});
      // Opened again: the stored curve, then recalculated from the sequence document.
      When([] { return Finished(NotebookResults()); }, [&] {
        TResultsView* reopened = NotebookResults();
        pointsReopened = PointCount(reopened);
        step = 4;
        // Recalculated with a window of 7: the sequence is read again and the new curve takes
        // the old one's place.
        auto* args = dynamic_cast<TSlidingWindowArgs*>(reopened->GetAnalysis()->GetArgs());
        ASSERT_NE(args, nullptr);
        args->fWindow = 7;
        ASSERT_TRUE(reopened->Recalculate());
        When([] { return Finished(NotebookResults()) && PointCount(NotebookResults()) == 339 - 6; }, [&] {
          TResultsView* recalculated = NotebookResults();
          pointsRecalculated = PointCount(recalculated);
          step = 5;
          // Sieved: the curve computed again from the residues stored with the run.
          auto* profile = dynamic_cast<TSlidingWindowResultsView*>(recalculated);
          ASSERT_NE(profile, nullptr);
          profile->Sieve(true, 3);
          pointsSieved = PointCount(recalculated);
          step = 6;
          for (TNotebookView* notebook : CollectOpenNotebookViews())
            if (auto* open = dynamic_cast<TFileBasedDocument*>(notebook->GetDocument())) open->Close(true);
          GetApplication()->MenuCommandChosen(kQuitCommand);
        });
      });
    });
  }, 50);
  BundleOverride use(quillon::test::BuiltBundlePath());
  char name[] = "quillon";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(RunQuillon(1, argv), 0);
  EXPECT_EQ(step, 6);
  EXPECT_EQ(points, 339 - 10);
  EXPECT_EQ(title, "Hydropathy (Kyte-Doolittle) : TCMO_STRGA");
  EXPECT_EQ(pointsReopened, points);
  EXPECT_EQ(pointsRecalculated, 339 - 6);
  EXPECT_EQ(pointsSieved, 339 + 2);  // a median of size 3 runs from x = -2 to 338
  EXPECT_TRUE(fs::exists(notebookPath));
  // The run's menus go with it, as after any whole run of the program.
  ClearMenuBar();
}

}  // namespace
