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

#include "analyses/protein/CleavageResults.h"
#include "analyses/protein/PhysChar.h"
#include "analyses/protein/ProfileScales.h"
#include "analyses/protein/PrositeChooser.h"
#include "analyses/protein/PrositeResults.h"
#include "analysis/Analysis.h"
#include "analyses/dna/Composition.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/AnalysisServer.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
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
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "tables/TableData.h"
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

// Analysis > New Analysis…: picks the analysis named in the chooser, Set Up, lets `setUp` fill the
// panel, then Run.
void ChooseAndRun(const std::string& name, std::function<void(TAnalysisPanelWindow*)> setUp) {
  When([] { return Front<TAnalysisChooser>() != nullptr; }, [name, setUp] {
    TAnalysisChooser* chooser = Front<TAnalysisChooser>();
    auto* list = dynamic_cast<TControlPanelListView*>(chooser->FindSubView('cpit'));
    ASSERT_NE(list, nullptr);
    int32_t row = 0;
    for (int32_t r = 1; r <= list->GetNumberOfRows(); ++r)
      if (list->ItemAt(r)->GetName() == name) row = r;
    ASSERT_GT(row, 0) << name;
    // A long list is scrolled until the whole row shows.
    const VRect cell = list->GetCellRect(GridCell{row, 1});
    list->RevealRect(cell, VPoint{cell.bottom - cell.top, 1}, true);
    VPoint where{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
    list->LocalToWindow(where);
    qttest::Click(chooser, where);
    When([] { return Front<TAnalysisPanelWindow>() != nullptr; }, [setUp] {
      TAnalysisPanelWindow* panel = Front<TAnalysisPanelWindow>();
      setUp(panel);
      qttest::Key(panel, "Return");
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
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(2, "TCMO");
    ASSERT_NE(document, nullptr);
    TSequence* sequence = document->GetSequenceTree()->AddNewSequence(0, "TCMO_STRGA", kTreeNewEntryFlags | kTreeSelected, 0);
    sequence->InsertResidues(0, protein.data(), int32_t(protein.size()));
    document->SequencesAdded();
    document->GetDocumentReferences()->ReferencedDocument().SaveAs(SpecFromPath(dir.Path() / "TCMO.pep"));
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
          std::vector<fs::path> saved;
          for (TNotebookView* notebook : CollectOpenNotebookViews()) {
            auto* file = dynamic_cast<TFileBasedDocument*>(notebook->GetDocument());
            ASSERT_NE(file, nullptr);
            saved.push_back(dir.Path() / ("proteins" + std::to_string(saved.size() + 1) + ".nbk"));
            file->SaveAs(SpecFromPath(saved.back()));
          }
          CloseNotebooks();
          step = 4;
          GetApplication()->OpenDocumentsEvent(saved);
          When([] { return FinishedView<TProteinCleavageResults>() != nullptr; }, [&] {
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
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(2, "TCMO");
    ASSERT_NE(document, nullptr);
    TSequence* sequence = document->GetSequenceTree()->AddNewSequence(0, "TCMO_STRGA", kTreeNewEntryFlags | kTreeSelected, 0);
    sequence->InsertResidues(0, protein.data(), int32_t(protein.size()));
    document->SequencesAdded();
    document->GetDocumentReferences()->ReferencedDocument().SaveAs(SpecFromPath(dir.Path() / "TCMO.pep"));
    ChooseAndRun("Physical Characteristics", [&](TAnalysisPanelWindow*) { step = 1; });
    When([] { return FinishedResult<TPhysCharResults>() != nullptr; }, [&] {
      weight = cell(FinishedResult<TPhysCharResults>(), 3);
      pIText = cell(FinishedResult<TPhysCharResults>(), 4);
      ChooseAndRun("pH Titration", [&](TAnalysisPanelWindow*) { step = 2; });
      When([] { return FinishedResult<TPHPIResults>() != nullptr; }, [&] {
        pI = FinishedResult<TPHPIResults>()->GetIsoelectricPoint();
        points = curvePoints();
        std::vector<fs::path> saved;
        for (TNotebookView* notebook : CollectOpenNotebookViews()) {
          auto* file = dynamic_cast<TFileBasedDocument*>(notebook->GetDocument());
          ASSERT_NE(file, nullptr);
          saved.push_back(dir.Path() / ("charges" + std::to_string(saved.size() + 1) + ".nbk"));
          file->SaveAs(SpecFromPath(saved.back()));
        }
        CloseNotebooks();
        step = 3;
        GetApplication()->OpenDocumentsEvent(saved);
        When([] { return FinishedResult<TPhysCharResults>() != nullptr && FinishedResult<TPHPIResults>() != nullptr; },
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
                 CloseNotebooks();
                 GetApplication()->MenuCommandChosen(kQuitCommand);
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
