// What the road tests share: the whole program run from the built bundle, actions run from its
// event loop once the program gets where a test expects it, the Analysis menu's chooser and panel
// worked as a person works them, and the results views of the open notebooks.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/ResultsView.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Window.h"

class MSequenceDocument;
class TAnalysisPanelWindow;
class TView;

namespace quillon::test {

// File > Quit (the results views' header names its own commands beside the framework's).
constexpr CommandNumber kQuitCommand = 36;

// Runs the action from the event loop once the condition holds (looking every 20 ms, for at most
// 10 s); when it never does, the test fails and the front window is dismissed with Escape.
void When(std::function<bool()> holds, std::function<void()> action, int triesLeft = 500);

template <class T>
T* Front() {
  TDispatcher* dispatcher = TDispatcher::Get();
  return dispatcher != nullptr ? dynamic_cast<T*>(dispatcher->GetFrontWindow()) : nullptr;
}

// The results view of the open notebook, when there is one.
TResultsView* FindResultsView(TView* view);
TResultsView* NotebookResults();
bool Finished(TResultsView* view);
int32_t PointCount(TResultsView* view);
// Analysis > New Analysis…: picks the analysis named in the chooser, Set Up, lets `setUp` fill the
// panel, then Run (unless run is false: the set-up then ends the panel itself).
void ChooseAndRun(const std::string& name, std::function<void(TAnalysisPanelWindow*)> setUp, bool run = true);
// Every results view of the open notebooks.
void CollectResultsViews(TView* view, std::vector<TResultsView*>& out);
std::vector<TResultsView*> AllNotebookResults();
// Closes every open notebook without asking.
void CloseNotebooks();
// Runs the whole program from the built bundle until it quits.
int RunProgram();

// A new sequence document of the kind (1 DNA, 2 protein) holding the named sequences, each selected
// as after an import, and saved at `path` (so that notebooks can keep their references to it)
// unless the path is empty. Null, with a test failure, when no document could be made.
MSequenceDocument* NewDocumentWith(int32_t kind, const std::string& title,
                                   const std::vector<std::pair<std::string, std::string>>& sequences,
                                   const std::filesystem::path& path);
// Saves every open notebook into the folder as <stem>1.nbk, <stem>2.nbk, ...; a notebook that is
// no file fails the test.
std::vector<std::filesystem::path> SaveNotebooks(const std::filesystem::path& folder, const std::string& stem);
// Saves every open notebook (as SaveNotebooks), closes them all, opens the saved files again and
// runs the action once the condition holds.
void SaveCloseAndReopenNotebooks(const std::filesystem::path& folder, const std::string& stem,
                                 std::function<bool()> holds, std::function<void()> action);
// Closes every open notebook without asking, then File > Quit.
void CloseNotebooksAndQuit();

// The finished results view whose first result is a T, when there is one.
template <class T>
TResultsView* FinishedViewOf() {
  for (TResultsView* view : AllNotebookResults())
    if (Finished(view) && dynamic_cast<T*>(view->GetAnalysis()->GetResultsItem(1)) != nullptr) return view;
  return nullptr;
}

// The first result of the finished results view whose first result is a T.
template <class T>
T* FinishedResult() {
  TResultsView* view = FinishedViewOf<T>();
  return view != nullptr ? dynamic_cast<T*>(view->GetAnalysis()->GetResultsItem(1)) : nullptr;
}

}  // namespace quillon::test
