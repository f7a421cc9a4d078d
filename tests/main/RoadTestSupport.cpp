/*
 * Drives the whole program from inside its own event loop, so that a test can act as a person
 * would while RunProgram blocks. A test queues its first step, calls RunProgram, and each later
 * step hangs on When, which polls until the program reaches the wanted state. ChooseAndRun chains
 * such waits through the chooser and the panel, and the finders give conditions something to poll.
 * The save, close and reopen helpers act on whatever notebooks are open at that moment.
 */
#include "tests/main/RoadTestSupport.h"

#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/AnalysisServer.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
#include "app/DocumentAlias.h"
#include "main/Startup.h"
#include "notebook/NotebookView.h"
#include "platform/files/Files.h"
#include "platform/framework/Application.h"
#include "platform/framework/Document.h"
#include "platform/framework/GridViews.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "tests/main/ProgramTestSupport.h"
#include "ui/ControlPanelItem.h"
#include "ui/ControlPanelWindow.h"

namespace quillon::test {

// Each look is a one-shot timer that queues the next with one try fewer, so the event loop keeps
// running in between. Both functions are copied, but whatever they capture by reference must
// outlive the run.
void When(std::function<bool()> holds, std::function<void()> action, int triesLeft) {
  qttest::Later([holds, action, triesLeft] {
    if (holds()) return action();
    if (triesLeft > 0) return When(holds, action, triesLeft - 1);
    // The action is dropped here, and with it the waits it would have queued.
    ADD_FAILURE() << "the program never got where the test expected it";
    TDispatcher* dispatcher = TDispatcher::Get();
    if (TWindow* front = dispatcher != nullptr ? dispatcher->GetFrontWindow() : nullptr) qttest::Key(front, "Escape");
  }, 20);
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

// Accepts null, so a condition can pass NotebookResults() straight in before a notebook exists.
bool Finished(TResultsView* view) {
  return view != nullptr && view->GetAnalysis() != nullptr && view->GetAnalysis()->GetState() == kRunFinished;
}

// Gives -1 when the first result is no graph or its first set holds no points object, which keeps
// that apart from an empty curve's 0. The view must already have an analysis.
int32_t PointCount(TResultsView* view) {
  auto* graph = dynamic_cast<TGraphResults*>(view->GetAnalysis()->GetResultsItem(1));
  auto* points = graph != nullptr ? dynamic_cast<TGraphPoints*>(graph->GetDataSet(1)) : nullptr;
  return points != nullptr ? points->GetCount() : -1;
}

// Analysis > New Analysis…: picks the analysis named in the chooser, Set Up, lets `setUp` fill the
// panel, then Run.
void ChooseAndRun(const std::string& name, std::function<void(TAnalysisPanelWindow*)> setUp, bool run) {
  // Queued before the menu command below, so the wait is already pending even if that command
  // returns only once the chooser closes.
  When([] { return Front<TAnalysisChooser>() != nullptr; }, [name, setUp, run] {
    TAnalysisChooser* chooser = Front<TAnalysisChooser>();
    auto* list = dynamic_cast<TControlPanelListView*>(chooser->FindSubView('cpit'));
    ASSERT_NE(list, nullptr);
    // Rows count from 1, so 0 means not found; of two rows with the same name the last is taken.
    int32_t row = 0;
    for (int32_t r = 1; r <= list->GetNumberOfRows(); ++r)
      if (list->ItemAt(r)->GetName() == name) row = r;
    ASSERT_GT(row, 0) << name;
    // A long list is scrolled until the whole row shows.
    const VRect cell = list->GetCellRect(GridCell{row, 1});
    list->RevealRect(cell, VPoint{cell.bottom - cell.top, 1}, true);
    // Vertical comes first: a cell from 40 to 56 down and 0 to 200 across gives {48, 100}. The
    // conversion to window coordinates follows the scroll, which moves the row within the window.
    VPoint where{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
    list->LocalToWindow(where);
    qttest::Click(chooser, where);
    When([] { return Front<TAnalysisPanelWindow>() != nullptr; }, [setUp, run] {
      TAnalysisPanelWindow* panel = Front<TAnalysisPanelWindow>();
      // A failed ASSERT inside `setUp` leaves only `setUp`, so Return is still pressed when `run`
      // is true.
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

// Closes every open notebook without asking.
void CloseNotebooks() {
  for (TNotebookView* notebook : CollectOpenNotebookViews())
    if (auto* open = dynamic_cast<TFileBasedDocument*>(notebook->GetDocument())) open->Close(true);
}

// Runs the whole program from the built bundle until it quits.
int RunProgram() {
  // Named so that the override lasts until RunQuillon returns.
  BundleOverride use(BuiltBundlePath());
  char name[] = "quillon";
  char* argv[] = {name, nullptr};
  return RunQuillon(1, argv);
}

MSequenceDocument* NewDocumentWith(int32_t kind, const std::string& title,
                                   const std::vector<std::pair<std::string, std::string>>& sequences,
                                   const std::filesystem::path& path) {
  MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(kind, title);
  if (document == nullptr) {
    ADD_FAILURE() << "no sequence document for " << title;
    return nullptr;
  }
  for (const auto& [name, residues] : sequences) {
    TSequence* sequence = document->GetSequenceTree()->AddNewSequence(0, name, kTreeNewEntryFlags | kTreeSelected, 0);
    sequence->InsertResidues(0, residues.data(), int32_t(residues.size()));
  }
  // Announced once, after all residues are in; the save follows so that the file holds them.
  document->SequencesAdded();
  if (!path.empty()) document->GetDocumentReferences()->ReferencedDocument().SaveAs(SpecFromPath(path));
  return document;
}

std::vector<std::filesystem::path> SaveNotebooks(const std::filesystem::path& folder, const std::string& stem) {
  std::vector<std::filesystem::path> saved;
  for (TNotebookView* notebook : CollectOpenNotebookViews()) {
    auto* file = dynamic_cast<TFileBasedDocument*>(notebook->GetDocument());
    if (file == nullptr) {
      ADD_FAILURE() << "a notebook that is no file";
      continue;
    }
    // Numbered by files saved so far, so a skipped notebook leaves no gap in the names.
    saved.push_back(folder / (stem + std::to_string(saved.size() + 1) + ".nbk"));
    file->SaveAs(SpecFromPath(saved.back()));
  }
  return saved;
}

void SaveCloseAndReopenNotebooks(const std::filesystem::path& folder, const std::string& stem,
                                 std::function<bool()> holds, std::function<void()> action) {
  const std::vector<std::filesystem::path> saved = SaveNotebooks(folder, stem);
  CloseNotebooks();
  GetApplication()->OpenDocumentsEvent(saved);
  When(std::move(holds), std::move(action));
}

void CloseNotebooksAndQuit() {
  CloseNotebooks();
  GetApplication()->MenuCommandChosen(kQuitCommand);
}

}  // namespace quillon::test
