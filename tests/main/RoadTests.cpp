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
#include "analyses/dna/Restriction.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/AnalysisServer.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
#include "analysis/ResultTableView.h"
#include "analysis/TitleFormat.h"
#include "tables/TablePanes.h"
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
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "tables/TableData.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"
#include "ui/DependentControls.h"
#include "ui/NameChooser.h"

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

// Analysis > New Analysis…: picks the analysis named in the chooser, Set Up, lets `setUp` fill the
// panel, then Run (unless run is false: the set-up then ends the panel itself).
void ChooseAndRun(const std::string& name, std::function<void(TAnalysisPanelWindow*)> setUp, bool run = true) {
  When([] { return Front<TAnalysisChooser>() != nullptr; }, [name, setUp, run] {
    TAnalysisChooser* chooser = Front<TAnalysisChooser>();
    auto* list = dynamic_cast<TControlPanelListView*>(chooser->FindSubView('cpit'));
    ASSERT_NE(list, nullptr);
    int32_t row = 0;
    for (int32_t r = 1; r <= list->GetNumberOfRows(); ++r)
      if (list->ItemAt(r)->GetName() == name) row = r;
    ASSERT_GT(row, 0) << name;
    const VRect cell = list->GetCellRect(GridCell{row, 1});
    VPoint where{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
    list->LocalToWindow(where);
    qttest::Click(chooser, where);
    When([] { return Front<TAnalysisPanelWindow>() != nullptr; }, [setUp, run] {
      TAnalysisPanelWindow* panel = Front<TAnalysisPanelWindow>();
      setUp(panel);
      // Unless the set-up runs it itself, later.
      if (run) qttest::Key(panel, "Return");
    });
    qttest::Key(chooser, "Return");
  });
  GetApplication()->MenuCommandChosen(cNewAnalysis);
}

// Every results view of the open notebooks.
void CollectResultsViews(TView* view, std::vector<TResultsView*>& out) {
  if (auto* results = dynamic_cast<TResultsView*>(view)) out.push_back(results);
  for (TView* sub : view->GetSubViews()) CollectResultsViews(sub, out);
}

std::vector<TResultsView*> AllNotebookResults() {
  std::vector<TResultsView*> out;
  for (TNotebookView* notebook : CollectOpenNotebookViews()) CollectResultsViews(notebook, out);
  return out;
}

// The finished results view whose first result is a T, when there is one.
template <class T>
T* FinishedResult() {
  for (TResultsView* view : AllNotebookResults())
    if (Finished(view))
      if (auto* result = dynamic_cast<T*>(view->GetAnalysis()->GetResultsItem(1))) return result;
  return nullptr;
}

// Closes every open notebook without asking.
void CloseNotebooks() {
  for (TNotebookView* notebook : CollectOpenNotebookViews())
    if (auto* open = dynamic_cast<TFileBasedDocument*>(notebook->GetDocument())) open->Close(true);
}

// Runs the whole program from the built bundle until it quits.
int RunProgram() {
  BundleOverride use(quillon::test::BuiltBundlePath());
  char name[] = "quillon";
  char* argv[] = {name, nullptr};
  return RunQuillon(1, argv);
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
      // Table > Filter Enzymes…: those that cut at least once.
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
          CloseNotebooks();
          GetApplication()->MenuCommandChosen(kQuitCommand);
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
      GetApplication()->MenuCommandChosen(kQuitCommand);
    }, /*run=*/false);
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(offered, (std::vector<std::string>{"Commercial Enzymes", "My Enzymes", "REBASE Enzymes"}));
  ClearMenuBar();
}

}  // namespace
