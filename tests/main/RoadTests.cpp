// The first analyses as a person runs them, through the whole program headless: a protein in a
// sequence document, Analysis > New Analysis…, Hydropathy picked in the chooser, its window set
// in the panel, Run; the curve lands in a new notebook, which is saved, closed and opened again;
// the curve reopened is recalculated with another window, in its place, and then sieved
// (computed again from the residues the run keeps).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "analyses/protein/ProfileScales.h"
#include "analysis/Analysis.h"
#include "analyses/dna/Composition.h"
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
#include "platform/framework/Controls.h"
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
#include "tables/TableData.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/main/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"

namespace fs = std::filesystem;
using quillon::test::BundleOverride;
using quillon::test::TempDir;
using namespace quillon::test;

namespace {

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
    // The chooser: Hydropathy among the protein analyses; in its panel window 11, then Run.
    ChooseAndRun("Hydropathy", [&](TAnalysisPanelWindow* panel) {
      auto* window = dynamic_cast<TNumberText*>(panel->FindSubView(kWindowField));
      ASSERT_NE(window, nullptr);
      window->SetValue(11, true);
      step = 2;
    });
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
          CloseNotebooks();
          GetApplication()->MenuCommandChosen(kQuitCommand);
        });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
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


TEST(Road, CompositionAlongABacterialGenomeAndADinucleotideTableGoIntoNotebooksSavedAndOpenedAgain) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  // A genome of bacterial size, its bases drawn at random with 50 % GC.
  constexpr int32_t kGenomeLength = 5000000;
  std::string genome(size_t(kGenomeLength), 'A');
  std::mt19937 generator(28);
  for (char& base : genome) base = "ACGT"[generator() % 4];
  int64_t countAC = 0;
  for (size_t i = 0; i + 1 < genome.size(); ++i) countAC += genome[i] == 'A' && genome[i + 1] == 'C';
  int step = 0;
  int32_t points = 0, pointsReopened = 0;
  std::string rowAC, rowACReopened;
  int32_t rows = 0;
  // The AC row of a dinucleotide table: occurrences and percentage.
  auto rowOf = [](TCompositionResults* table, std::string& text) {
    Str255 title, count, percent;
    for (int32_t row = 1; row <= table->GetTable()->GetSize().row; ++row) {
      table->GetTable()->GetRowTitle(row, title);
      if (title != "AC") continue;
      table->GetTable()->GetCellText(TableCell{row, 1}, count);
      table->GetTable()->GetCellText(TableCell{row, 2}, percent);
      text = std::string(count) + " " + std::string(percent);
    }
  };
  auto curvePoints = [] {
    auto* graph = FinishedResult<TResidueResults>();
    auto* set = graph != nullptr ? dynamic_cast<TGraphPoints*>(graph->GetDataSet(1)) : nullptr;
    return set != nullptr ? set->GetCount() : -1;
  };

  qttest::Later([&] {
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(1, "Genome");
    ASSERT_NE(document, nullptr);
    TSequence* sequence = document->GetSequenceTree()->AddNewSequence(0, "chromosome", kTreeNewEntryFlags | kTreeSelected, 0);
    sequence->InsertResidues(0, genome.data(), kGenomeLength);
    document->SequencesAdded();
    document->GetDocumentReferences()->ReferencedDocument().SaveAs(SpecFromPath(dir.Path() / "genome.nuc"));
    // Composition along the sequence with its defaults (C + G, window 20, step 1).
    ChooseAndRun("Composition Along Sequence", [&](TAnalysisPanelWindow*) { step = 1; });
    When([] { return FinishedResult<TResidueResults>() != nullptr; }, [&] {
      points = curvePoints();
      // Base composition of the dinucleotides, as a table.
      ChooseAndRun("Base Composition", [&](TAnalysisPanelWindow* panel) {
        auto* show = dynamic_cast<TCluster*>(panel->FindSubView('sing'));
        auto* oligo = dynamic_cast<TPopup*>(panel->FindSubView('BCtp'));
        ASSERT_NE(show, nullptr);
        ASSERT_NE(oligo, nullptr);
        show->SelectById('tabl', true);
        oligo->SetCurrentItem(2, true);
        step = 2;
      });
      When([] { return FinishedResult<TCompositionResults>() != nullptr; }, [&] {
        TCompositionResults* table = FinishedResult<TCompositionResults>();
        rows = table->GetTable()->GetSize().row;
        rowOf(table, rowAC);
        // Every notebook saved and closed, then opened again.
        std::vector<fs::path> saved;
        for (TNotebookView* notebook : CollectOpenNotebookViews()) {
          auto* file = dynamic_cast<TFileBasedDocument*>(notebook->GetDocument());
          ASSERT_NE(file, nullptr);
          saved.push_back(dir.Path() / ("notebook" + std::to_string(saved.size() + 1) + ".nbk"));
          file->SaveAs(SpecFromPath(saved.back()));
        }
        CloseNotebooks();
        step = 3;
        GetApplication()->OpenDocumentsEvent(saved);
        When([] { return FinishedResult<TCompositionResults>() != nullptr && FinishedResult<TResidueResults>() != nullptr; },
             [&] {
               rowOf(FinishedResult<TCompositionResults>(), rowACReopened);
               pointsReopened = curvePoints();
               step = 4;
               CloseNotebooks();
               GetApplication()->MenuCommandChosen(kQuitCommand);
             });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 4);
  EXPECT_EQ(points, kGenomeLength - 20 + 1);
  EXPECT_EQ(pointsReopened, points);
  EXPECT_EQ(rows, 16);  // no unknown base: no Other row
  char expected[64];
  std::snprintf(expected, sizeof expected, "%lld %.1f", static_cast<long long>(countAC),
                double(countAC) * 100.0 / double(kGenomeLength - 1));
  EXPECT_EQ(rowAC, expected);
  EXPECT_EQ(rowACReopened, rowAC);
  ClearMenuBar();
}

}  // namespace
