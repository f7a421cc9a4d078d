// The first analyses as a person runs them, through the whole program headless: a protein in a
// sequence document, Analysis > New Analysis…, Hydropathy picked in the chooser, its window set
// in the panel, Run; the curve lands in a new notebook, which is saved, closed and opened again;
// the curve reopened is recalculated with another window, in its place, and then sieved
// (computed again from the residues the run keeps).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/DotMatrixView.h"
#include "analyses/comparison/GlobalAlign.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analyses/comparison/GlobalAlignView.h"
#include "analyses/protein/CleavageResults.h"
#include "analyses/protein/PhysChar.h"
#include "analyses/protein/ProfileScales.h"
#include "analyses/protein/PrositeChooser.h"
#include "analyses/protein/PrositeResults.h"
#include "analysis/Analysis.h"
#include "analyses/dna/Composition.h"
#include "analyses/dna/Restriction.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/AnalysisResults.h"
#include "analysis/AnalysisServer.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
#include "analysis/ResultTableView.h"
#include "analysis/TitleFormat.h"
#include "app/DataFolderRegistry.h"
#include "app/DocumentAlias.h"
#include "app/Preferences.h"
#include "main/Startup.h"
#include "notebook/NotebookView.h"
#include "platform/files/Files.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Document.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "tables/TableData.h"
#include "tables/TablePanes.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/main/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"
#include "ui/DependentControls.h"
#include "ui/NameChooser.h"
#include "ui/RequiredTextFields.h"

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
    // Saved, so that the notebook can keep its reference to it.
    MSequenceDocument* document = NewDocumentWith(2, "TCMO", {{"TCMO_STRGA", protein}}, sequencePath);
    ASSERT_NE(document, nullptr);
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
          CloseNotebooksAndQuit();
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
        step = 3;
        SaveCloseAndReopenNotebooks(dir.Path(), "notebook", [] { return FinishedResult<TCompositionResults>() != nullptr && FinishedResult<TResidueResults>() != nullptr; },
             [&] {
               rowOf(FinishedResult<TCompositionResults>(), rowACReopened);
               pointsReopened = curvePoints();
               step = 4;
               CloseNotebooksAndQuit();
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

// The restriction map as a person makes it: a circular plasmid, Analysis > New Analysis… >
// Restriction Map, the REBASE list picked in the panel, enzymes found by typing their names and
// added, the chosen ones saved as a list of one's own, the table of cut positions, Run; the table
// filtered and copied as text, the notebook saved, reopened and recalculated; and the list of
// one's own still offered when the program starts again.
TEST(Road, ARestrictionMapOfAPlasmidIsFilteredCopiedSavedReopenedAndItsEnzymeListKept) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const std::string plasmid = [] {
    std::string residues;
    bool inSequence = false;
    std::istringstream in(quillon::test::ReadFileBytes(quillon::test::DataPath("sequence/bio-NC_005816.gb")));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("ORIGIN", 0) == 0) inSequence = true;
      else if (line.rfind("//", 0) == 0) break;
      else if (inSequence)
        for (char c : line)
          if (std::isalpha(static_cast<unsigned char>(c))) residues += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return residues;
  }();
  ASSERT_EQ(plasmid.size(), 9609u);
  const fs::path notebookPath = dir.Path() / "map.nbk";
  int step = 0;
  std::string copied, rowsBefore, rowsReopened, rowsRecalculated;
  int32_t shownAfterFilter = 0;
  // Every enzyme's name, count and cuts.
  auto rowsOf = [](TDnaRestrictionResults* results) {
    std::string text;
    for (int32_t k = 1; results != nullptr && k <= results->CountEnzymes(); ++k) {
      Str255 name;
      int16_t kind = 0;
      int32_t count = 0;
      results->ReadEnzymeEntry(k, name, kind, count);
      text += name + " " + std::to_string(count) + ":";
      for (int32_t position = 0, cut = 0; results->ReadNextSite(position, cut);) text += " " + std::to_string(cut);
      text += "\n";
    }
    return text;
  };
  // In the panel: the enzyme whose name is typed into the available list is added.
  auto addTyped = [](TAnalysisPanelWindow* panel, const std::string& name) {
    auto* available = dynamic_cast<TNameListView*>(panel->FindSubView('enzL'));
    ASSERT_NE(available, nullptr);
    available->BecomeTarget();
    qttest::Type(panel, name);
    TView* add = panel->FindSubView('move');
    ASSERT_NE(add, nullptr);
    VPoint where{add->GetSize().v / 2, add->GetSize().h / 2};
    add->LocalToWindow(where);
    qttest::Click(panel, where);
  };

  qttest::Later([&] {
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(1, "pPCP1");
    ASSERT_NE(document, nullptr);
    TSequence* sequence = document->GetSequenceTree()->AddNewSequence(0, "pPCP1", kTreeNewEntryFlags | kTreeSelected, 0);
    sequence->InsertResidues(0, plasmid.data(), int32_t(plasmid.size()));
    dynamic_cast<TNucleotideSequence*>(sequence)->SetCircular(true);
    document->SequencesAdded();
    document->GetDocumentReferences()->ReferencedDocument().SaveAs(SpecFromPath(dir.Path() / "pPCP1.nuc"));
    ChooseAndRun("Restriction Map", [&](TAnalysisPanelWindow* panel) {
      auto* chooser = dynamic_cast<TNameChooserView*>(panel->FindSubView('args'));
      ASSERT_NE(chooser, nullptr);
      // The shipped lists in the menu; REBASE's is the second.
      TMenu* lists = GetMenuById(kSavedSetsMenu);
      ASSERT_NE(lists, nullptr);
      ASSERT_GE(lists->CountItems(), 4);
      ASSERT_EQ(lists->GetItem(4).text, "REBASE Enzymes");
      chooser->LoadSavedSet(4);
      auto* display = dynamic_cast<TCluster*>(panel->FindSubView('rcCl'));
      ASSERT_NE(display, nullptr);
      display->SelectById('mcMK', true);
      addTyped(panel, "EcoRI");
      step = 1;
      // Typed names more than a second apart are new names.
      qttest::Later([&, panel] {
        addTyped(panel, "PstI");
        qttest::Later([&, panel] {
          addTyped(panel, "SalI");
          // Save as List…, named "My Enzymes".
          qttest::Later([] {
            TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
            ASSERT_NE(dialog, nullptr);
            qttest::Type(dialog, "My Enzymes");
            qttest::Key(dialog, "Return");
          }, 50);
          auto* chooserView = dynamic_cast<TNameChooserView*>(panel->FindSubView('args'));
          ASSERT_TRUE(chooserView->SaveChosenAsSet());
          EXPECT_EQ(chooserView->GetSetName(), "My Enzymes");
          EXPECT_EQ(chooserView->GetChosenList()->GetCount(), 3);
          step = 2;
          qttest::Key(panel, "Return");
        }, 1200);
      }, 1200);
    }, /*run=*/false);
    When([] { return FinishedResult<TDnaRestrictionResults>() != nullptr; }, [&] {
      TDnaRestrictionResults* results = FinishedResult<TDnaRestrictionResults>();
      rowsBefore = rowsOf(results);
      auto* view = dynamic_cast<TRestrictionResultsView*>(NotebookResults());
      ASSERT_NE(view, nullptr);
      // Table > Filter Rows…: those that cut at least once.
      qttest::Later([] {
        TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
        ASSERT_NE(dialog, nullptr);
        dynamic_cast<TDependentCheck*>(dialog->FindSubView('chk1'))->SetStateAndAnnounce(1, true);
        qttest::Key(dialog, "Return");
      }, 50);
      ASSERT_TRUE(view->HandleMenuCommand(cFilterEnzymes));
      shownAfterFilter = view->GetTableObject()->GetTableView()->GetCellsPane()->GetNumberOfRows();
      // Select All, Copy: the rows as text.
      view->SelectAllParts();
      copied = view->SelectionText();
      step = 3;
      auto* notebook = dynamic_cast<TFileBasedDocument*>(CollectOpenNotebookViews().front()->GetDocument());
      ASSERT_NE(notebook, nullptr);
      notebook->SaveAs(SpecFromPath(notebookPath));
      CloseNotebooks();
      GetApplication()->OpenDocumentsEvent({notebookPath});
      When([] { return FinishedResult<TDnaRestrictionResults>() != nullptr; }, [&] {
        rowsReopened = rowsOf(FinishedResult<TDnaRestrictionResults>());
        step = 4;
        ASSERT_TRUE(NotebookResults()->Recalculate());
        When([] { return FinishedResult<TDnaRestrictionResults>() != nullptr; }, [&] {
          rowsRecalculated = rowsOf(FinishedResult<TDnaRestrictionResults>());
          step = 5;
          CloseNotebooksAndQuit();
        });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 5);
  // Bio.Restriction on the plasmid: EcoRI 547, 1963, 8754; PstI 1096; SalI none.
  EXPECT_EQ(rowsBefore, "EcoRI 3: 546 1962 8753\nPstI 1: 1095\nSalI 0:\n");
  EXPECT_EQ(shownAfterFilter, 2);
  EXPECT_NE(copied.find("EcoRI\t3\t547/1963/8754\r"), std::string::npos) << copied;
  EXPECT_NE(copied.find("PstI\t1\t1096"), std::string::npos) << copied;
  EXPECT_EQ(copied.find("SalI"), std::string::npos) << copied;
  EXPECT_EQ(rowsReopened, rowsBefore);
  EXPECT_EQ(rowsRecalculated, rowsBefore);

  // Started again, the program offers the list of one's own in the panel.
  std::vector<std::string> offered;
  qttest::Later([&] {
    ChooseAndRun("Restriction Map", [&](TAnalysisPanelWindow* panel) {
      TMenu* lists = GetMenuById(kSavedSetsMenu);
      for (int16_t item = 3; lists != nullptr && item <= lists->CountItems(); ++item) offered.push_back(lists->GetItem(item).text);
      qttest::Key(panel, "Escape");
      // The application's commands wait while the set-up window is up: Quit once it has closed.
      When([] { return Front<TAnalysisPanelWindow>() == nullptr; }, [] { GetApplication()->MenuCommandChosen(kQuitCommand); });
    }, /*run=*/false);
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(offered, (std::vector<std::string>{"Commercial Enzymes", "My Enzymes", "REBASE Enzymes"}));
  ClearMenuBar();
}

// The PROSITE motifs and the protein cleavage as a person uses them: the motif search offers to
// install PROSITE on first use (prosite.dat and prosite.doc chosen together), shows a motif's
// documentation from its chooser, searches every motif; the table is filtered and copied as text;
// a typed pattern is found; the protein is digested with trypsin, chymotrypsin and CNBr, its
// recognition sites shown; the notebooks are saved and opened again, and the sites still show
// where they are recognised.
class PrositeFilesChosen : public MFileDialogs {
 public:
  bool ChooseFilesToOpen(const CFileDialogOptions&, std::vector<fs::path>& files) override {
    files = {quillon::test::DataPath("analyses/prosite-test.dat"), quillon::test::DataPath("analyses/prosite-test.doc")};
    return true;
  }
  bool ChooseSaveFile(const CFileDialogOptions&, fs::path&) override { return false; }
  bool ChooseFolder(const CFileDialogOptions&, fs::path&) override { return false; }
};

// Clicks the view's centre.
void ClickView(TView* view) {
  ASSERT_NE(view, nullptr);
  VPoint where{view->GetSize().v / 2, view->GetSize().h / 2};
  view->LocalToWindow(where);
  qttest::Click(view->GetWindow(), where);
}

// Double-clicks the row of a list that shows the text, scrolled into view first.
void DoubleClickRow(TTextListView* list, const std::string& text) {
  ASSERT_NE(list, nullptr);
  for (int32_t row = 1; row <= list->GetItemCount(); ++row) {
    if (list->GetItemText(row) != text) continue;
    const VRect cell = list->GetCellRect(GridCell{row, 1});
    list->RevealRect(cell, VPoint{cell.bottom - cell.top, 1}, true);
    VPoint where{(cell.top + cell.bottom) / 2, cell.left + 10};
    list->LocalToWindow(where);
    qttest::DoubleClick(list->GetWindow(), where);
    return;
  }
  ADD_FAILURE() << text << " is not in the list";
}

// The copied text of a table results view's rows (select all, then the copy's text).
std::string CopiedTable(TResultsView* view) {
  auto* table = dynamic_cast<TTableResultsView*>(view);
  if (table == nullptr) return std::string();
  table->SelectAllParts();
  return table->SelectionText();
}

template <class T>
TResultsView* FinishedView() {
  for (TResultsView* view : AllNotebookResults())
    if (Finished(view) && dynamic_cast<T*>(view->GetAnalysis()->GetResultsItem(1)) != nullptr) return view;
  return nullptr;
}

TEST(Road, MotifsOfAProteinAreSearchedFilteredAndCopiedAndItsDigestIsSavedAndOpenedAgain) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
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
  PrositeFilesChosen files;
  int step = 0;
  std::string installed, documentationTitle, copied, filtered, found, digest, digestReopened;
  bool recognitionReopened = false;

  qttest::Later([&] {
    SetFileDialogs(&files);
    for (const char* name : {"PrositeData.ls2", "PrositeComments.ls3"})
      fs::remove(gDataFolderRegistry->LocateFolderPath('Enzl') / name);
    MSequenceDocument* document = NewDocumentWith(2, "TCMO", {{"TCMO_STRGA", protein}}, dir.Path() / "TCMO.pep");
    ASSERT_NE(document, nullptr);
    // First use: the offer to install PROSITE, then what was installed.
    When([] { return GetAlertWindow() != nullptr; }, [&] {
      qttest::Key(GetAlertWindow(), "Return");
      When([] { return GetAlertWindow() != nullptr; }, [&] {
        installed = GetAlertWindow()->GetTitle().empty() ? "" : "shown";
        qttest::Key(GetAlertWindow(), "Return");
      });
    });
    ChooseAndRun("PROSITE Motif Search", [&](TAnalysisPanelWindow* panel) {
      auto* list = dynamic_cast<TPrositeGroupView*>(panel->FindSubView('grpL'));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->GetItemCount(), 17);
      // The documentation of the motif selected, from the chooser.
      list->SelectItem(3, false, true);
      ClickView(panel->FindSubView('docB'));
      TDispatcher* dispatcher = TDispatcher::Get();
      for (TWindow* window : dispatcher->GetWindows())
        if (window->GetTitle().rfind("TEST_", 0) == 0) {
          documentationTitle = window->GetTitle();
          window->Close();
        }
      ClickView(panel->FindSubView('selA'));
      step = 1;
    });
    When([] { return FinishedView<TPrositeResults>() != nullptr; }, [&] {
      TResultsView* view = FinishedView<TPrositeResults>();
      copied = CopiedTable(view);
      // Only the motifs found 3 times or more.
      When([] { return Front<TWindow>() != nullptr && Front<TWindow>()->FindSubView('minH') != nullptr; }, [&] {
        TWindow* dialog = Front<TWindow>();
        dynamic_cast<TCheckBox*>(dialog->FindSubView('chk1'))->SetValue(1, true);
        auto* minimum = dynamic_cast<TNumberText*>(dialog->FindSubView('minH'));
        minimum->SetValue(3, true);
        qttest::Key(dialog, "Return");
      });
      ASSERT_TRUE(view->HandleMenuCommand(21052));
      filtered = CopiedTable(view);
      step = 2;
      // A pattern typed: N-glycosylation-like sites.
      ChooseAndRun("PROSITE Pattern Find", [&](TAnalysisPanelWindow* panel) {
        auto* field = dynamic_cast<TEditText*>(panel->FindSubView('Mpat'));
        ASSERT_NE(field, nullptr);
        field->SetText("[KR]-[KR]", true);
      });
      When([] {
        for (TResultsView* v : AllNotebookResults())
          if (Finished(v) && v->GetAnalysis()->GetArgs()->IsPatternFind()) return true;
        return false;
      }, [&] {
        for (TResultsView* v : AllNotebookResults())
          if (Finished(v) && v->GetAnalysis()->GetArgs()->IsPatternFind()) found = CopiedTable(v);
        step = 3;
        // The digest: three proteases, their recognition sites.
        ChooseAndRun("Protein Cleavage", [&](TAnalysisPanelWindow* panel) {
          auto* available = dynamic_cast<TTextListView*>(panel->FindSubView('enzL'));
          for (const char* name : {"Trypsin", "Chymotrypsin", "CNBr"}) DoubleClickRow(available, name);
          auto* chosen = dynamic_cast<TTextListView*>(panel->FindSubView('enz2'));
          ASSERT_NE(chosen, nullptr);
          EXPECT_EQ(chosen->GetItemCount(), 3);
        });
        When([] { return FinishedView<TProteinCleavageResults>() != nullptr; }, [&] {
          digest = CopiedTable(FinishedView<TProteinCleavageResults>());
          step = 4;
          SaveCloseAndReopenNotebooks(dir.Path(), "proteins", [] { return FinishedView<TProteinCleavageResults>() != nullptr; }, [&] {
            TResultsView* view = FinishedView<TProteinCleavageResults>();
            recognitionReopened =
                !dynamic_cast<TProteinCleavageResults*>(view->GetAnalysis()->GetResultsItem(1))->fCutPresentation;
            digestReopened = CopiedTable(view);
            step = 5;
            CloseNotebooks();
            SetFileDialogs(nullptr);
            GetApplication()->MenuCommandChosen(kQuitCommand);
          });
        });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 5);
  EXPECT_EQ(installed, "shown");
  EXPECT_EQ(documentationTitle, "TEST_BASIC_PAIR");
  // Row by row: name, first residues, matching sequences (CR line ends).
  EXPECT_NE(copied.find("TEST_BASIC_PAIR\t/92/93/281/336\t[KR]-[KR]./RR/RK/RR/RK\r"), std::string::npos) << copied;
  EXPECT_EQ(copied.find("TEST_NO_HIT"), std::string::npos) << copied;
  EXPECT_NE(filtered.find("TEST_ALA_RANGE"), std::string::npos) << filtered;
  EXPECT_EQ(filtered.find("TEST_START"), std::string::npos) << filtered;
  EXPECT_NE(found.find("/92/93/281/336"), std::string::npos) << found;
  EXPECT_NE(digest.find("CNBr\t"), std::string::npos) << digest;
  EXPECT_NE(digest.find("Recognition site"), std::string::npos) << digest;
  EXPECT_TRUE(recognitionReopened);
  EXPECT_EQ(digestReopened, digest);
  ClearMenuBar();
}

// Two globins compared as a person would: a protein dot matrix with BLOSUM62 and two thresholds;
// a rectangle dragged over its diagonal and "Align Selected Regions…", which sets up a global
// alignment of the two regions with the same table; the alignment exported as text; the notebook
// saved, closed and opened again; both results recalculated from the sequence document.
TEST(Road, ADotMatrixOfTwoGlobinsLeadsToAGlobalAlignmentOfItsSelectedRegionsSavedOpenedAgainAndRecalculated) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const fs::path notebookPath = dir.Path() / "globins.nbk";
  std::map<std::string, std::string> proteins;
  {
    std::istringstream in(quillon::test::ReadFileBytes(quillon::test::DataPath("analyses/comparison-proteins.fasta")));
    std::string name;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] == '>') name = line.substr(1);
      else proteins[name] += line;
    }
  }
  const std::string human = proteins["HBA_HUMAN"], bovine = proteins["HBA_BOVFRAG"];
  int step = 0;
  int32_t dotCells = 0, dotCellsReopened = 0;
  std::string first, second, exported;
  float score = 0, scoreReopened = 0, scoreRecalculated = 0;
  auto dotView = [] {
    for (TResultsView* view : AllNotebookResults())
      if (auto* dots = dynamic_cast<TDotMatrixResultsView*>(view); dots != nullptr && Finished(view)) return dots;
    return static_cast<TDotMatrixResultsView*>(nullptr);
  };
  auto cells = [](TResultsView* view) {
    auto* results = dynamic_cast<TDotMatrixResults*>(view->GetAnalysis()->GetResultsItem(1));
    return results != nullptr && results->GetPointSet() != nullptr ? results->GetPointSet()->GetCount() : -1;
  };

  qttest::Later([&] {
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(2, "Globins");
    ASSERT_NE(document, nullptr);
    for (const auto& [name, residues] : {std::pair{"HBA_HUMAN", human}, std::pair{"HBA_BOVFRAG", bovine}}) {
      TSequence* sequence = document->GetSequenceTree()->AddNewSequence(0, name, kTreeNewEntryFlags | kTreeSelected, 0);
      sequence->InsertResidues(0, residues.data(), int32_t(residues.size()));
    }
    document->SequencesAdded();
    document->GetDocumentReferences()->ReferencedDocument().SaveAs(SpecFromPath(dir.Path() / "globins.pep"));
    // The panel: BLOSUM62, the window of 10, thresholds 40 and 25 added with the value field.
    ChooseAndRun("Dot Matrix (Protein)", [&](TAnalysisPanelWindow* panel) {
      auto* view = dynamic_cast<TDotMatrixArgsView*>(panel->FindSubView('args'));
      ASSERT_NE(view, nullptr);
      TDotMatrixArgs* args = view->GetDotArgs();
      ASSERT_NE(args, nullptr);
      // BLOSUM62 as the table browser gives it.
      TFile* table = gDataFolderRegistry->OpenFile(kShippedTablesKey, "BLOSUM62.tb6", 'Tab6', false, false);
      ASSERT_NE(table, nullptr);
      args->SelectTable(table, 'Tab6');
      delete table;
      auto* value = dynamic_cast<TNeedsCharsFloatText*>(panel->FindSubView(kThresholdValueField));
      ASSERT_NE(value, nullptr);
      for (double threshold : {40.0, 25.0}) {
        value->SetFloatValue(threshold, true);
        view->AddThreshold();
      }
      step = 1;
    });
    When([&] { return dotView() != nullptr; }, [&] {
      TDotMatrixResultsView* view = dotView();
      dotCells = cells(view);
      step = 2;
      // A rectangle over the first half of the diagonal, then the alignment of its two regions,
      // run from its panel as it comes.
      TDotMatrixShortPlot* plot = view->GetPlot();
      ASSERT_NE(plot, nullptr);
      const VRect extent = plot->GetExtent();
      plot->SetSelectionMarker(true, VRect{extent.top + 5, extent.left + 5, extent.top + extent.Height() / 2,
                                           extent.left + extent.Width() / 2});
      When([] { return Front<TAnalysisPanelWindow>() != nullptr; },
           [] { qttest::Key(Front<TAnalysisPanelWindow>(), "Return"); });
      ASSERT_TRUE(view->HandleMenuCommand(cAlignSelection));
      When([] { return FinishedResult<TGlobalAlignResults>() != nullptr; }, [&] {
        TGlobalAlignResults* alignment = FinishedResult<TGlobalAlignResults>();
        first = DataSetBytes(alignment->FirstText());
        second = DataSetBytes(alignment->SecondText());
        score = alignment->fScore;
        for (TResultsView* results : AllNotebookResults())
          if (auto* aligned = dynamic_cast<TGlobalAlignResultsView*>(results)) {
            MemoryStream text;
            aligned->WriteText(text);
            exported.assign(size_t(text.GetSize()), '\0');
            text.SetPosition(0);
            if (!exported.empty()) text.ReadBytes(exported.data(), int64_t(exported.size()));
          }
        step = 3;
        auto* notebook = dynamic_cast<TFileBasedDocument*>(CollectOpenNotebookViews().front()->GetDocument());
        ASSERT_NE(notebook, nullptr);
        notebook->SaveAs(SpecFromPath(notebookPath));
        CloseNotebooks();
        GetApplication()->OpenDocumentsEvent({notebookPath});
        When([&] { return dotView() != nullptr && FinishedResult<TGlobalAlignResults>() != nullptr; }, [&] {
          dotCellsReopened = cells(dotView());
          scoreReopened = FinishedResult<TGlobalAlignResults>()->fScore;
          step = 4;
          // Recalculated in its place from the sequence document.
          for (TResultsView* results : AllNotebookResults())
            if (dynamic_cast<TGlobalAlignResultsView*>(results) != nullptr) ASSERT_TRUE(results->Recalculate());
          When([] { return FinishedResult<TGlobalAlignResults>() != nullptr; }, [&] {
            scoreRecalculated = FinishedResult<TGlobalAlignResults>()->fScore;
            step = 5;
            CloseNotebooksAndQuit();
          });
        });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 5);
  // 142 and 129 residues, window 10: 133 rows of 120 window scores.
  EXPECT_EQ(dotCells, 133 * 120);
  EXPECT_EQ(dotCellsReopened, dotCells);
  // The regions aligned are parts of the two globins; the texts hold them with gaps between.
  ASSERT_EQ(first.size(), second.size());
  ASSERT_FALSE(first.empty());
  first.erase(std::remove(first.begin(), first.end(), '-'), first.end());
  second.erase(std::remove(second.begin(), second.end(), '-'), second.end());
  EXPECT_NE(human.find(first), std::string::npos) << first;
  EXPECT_NE(bovine.find(second), std::string::npos) << second;
  EXPECT_GT(score, 0);
  EXPECT_EQ(scoreReopened, score);
  EXPECT_EQ(scoreRecalculated, score);
  EXPECT_EQ(exported.rfind("Global Alignment (Protein): HBA_HUMAN", 0), 0u) << exported;
  EXPECT_NE(exported.find("Table: BLOSUM62\r"), std::string::npos) << exported;
  ClearMenuBar();
}

// A protein's physical characteristics and its titration as a person runs them: both picked in
// the chooser and run with their defaults into notebooks; the table shows the weight and the pI,
// the titration its three curves with the pI marked; both are saved, opened again and the
// titration recalculated.
TEST(Road, APhysicalCharacteristicsTableAndATitrationCurveAreSavedOpenedAgainAndRecalculated) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  std::string protein;
  {
    bool inSequence = false;
    std::istringstream in(quillon::test::ReadFileBytes(quillon::test::DataPath("sequence/bio-P39896.sp")));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("SQ ", 0) == 0) inSequence = true;
      else if (line.rfind("//", 0) == 0) break;
      else if (inSequence)
        for (char c : line)
          if (c >= 'A' && c <= 'Z') protein += c;
    }
  }
  int step = 0;
  std::string weight, pIText, pITextReopened;
  float pI = 0, pIReopened = 0, pIRecalculated = 0;
  int32_t points = 0, pointsReopened = 0;
  auto cell = [](TPhysCharResults* table, int32_t row) {
    Str255 text;
    table->GetTable()->GetCellText(TableCell{row, 1}, text);
    return std::string(text);
  };
  auto curvePoints = [] {
    auto* graph = FinishedResult<TPHPIResults>();
    auto* set = graph != nullptr ? dynamic_cast<TGraphPoints*>(graph->GetDataSet(3)) : nullptr;
    return set != nullptr ? set->GetCount() : -1;
  };

  qttest::Later([&] {
    MSequenceDocument* document = NewDocumentWith(2, "TCMO", {{"TCMO_STRGA", protein}}, dir.Path() / "TCMO.pep");
    ASSERT_NE(document, nullptr);
    ChooseAndRun("Physical Characteristics", [&](TAnalysisPanelWindow*) { step = 1; });
    When([] { return FinishedResult<TPhysCharResults>() != nullptr; }, [&] {
      weight = cell(FinishedResult<TPhysCharResults>(), 3);
      pIText = cell(FinishedResult<TPhysCharResults>(), 4);
      ChooseAndRun("pH Titration", [&](TAnalysisPanelWindow*) { step = 2; });
      When([] { return FinishedResult<TPHPIResults>() != nullptr; }, [&] {
        pI = FinishedResult<TPHPIResults>()->GetIsoelectricPoint();
        points = curvePoints();
        step = 3;
        SaveCloseAndReopenNotebooks(dir.Path(), "charges", [] { return FinishedResult<TPhysCharResults>() != nullptr && FinishedResult<TPHPIResults>() != nullptr; },
             [&] {
               pITextReopened = cell(FinishedResult<TPhysCharResults>(), 4);
               pIReopened = FinishedResult<TPHPIResults>()->GetIsoelectricPoint();
               pointsReopened = curvePoints();
               step = 4;
               TResultsView* titration = nullptr;
               for (TResultsView* view : AllNotebookResults())
                 if (dynamic_cast<TPHPIResultsView*>(view) != nullptr) titration = view;
               ASSERT_NE(titration, nullptr);
               // The reopened point marked, so that the recalculated run shows when it takes its place.
               FinishedResult<TPHPIResults>()->SetIsoelectricPoint(-1);
               ASSERT_TRUE(titration->Recalculate());
               When([] {
                 auto* result = FinishedResult<TPHPIResults>();
                 return result != nullptr && result->GetIsoelectricPoint() != -1;
               }, [&] {
                 pIRecalculated = FinishedResult<TPHPIResults>()->GetIsoelectricPoint();
                 step = 5;
                 CloseNotebooksAndQuit();
               });
             });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 5);
  EXPECT_EQ(weight, "37036.3 daltons");  // Biopython: 37034.56
  EXPECT_EQ(pIText, "6.00");  // iep: 5.9975 with these pK values
  EXPECT_EQ(pITextReopened, pIText);
  EXPECT_NEAR(pI, 5.9975, 1e-3);
  EXPECT_EQ(pIReopened, pI);
  EXPECT_EQ(pIRecalculated, pI);
  EXPECT_EQ(points, kTitrationPoints);
  EXPECT_EQ(pointsReopened, points);
  ClearMenuBar();
}

}  // namespace
