#include "analysis/AnalysisSetup.h"

#include <algorithm>
#include <new>
#include <string>

#include "analysis/Analysis.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisServer.h"
#include "analysis/InputArgs.h"
#include "analysis/NotebookPlacement.h"
#include "analysis/OutputArgs.h"
#include "analysis/ResultsView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "ui/ControlPanelWindow.h"

namespace {

constexpr const char* kUntitledSetupName = "Untitled";
constexpr const char* kProposedAgainName = "New Setup";
constexpr IDType kDeleteOldResultsButton = 'dump';


TAnalysisServer& Server() {
  Require(gAnalysisServer != nullptr);
  return *gAnalysisServer;
}

}  // namespace

TAnalysisSetup::TAnalysisSetup() = default;

TAnalysisSetup::TAnalysisSetup(int32_t sequenceKind, bool producesNotebookResults)
    : fInputArgs(NewInputForKind(sequenceKind)),
      fOutputArgs(NewOutputArgs(producesNotebookResults)),
      fName(kNewSetupName) {
  // Without marked sequences to start from, the panel still offers an input to fill.
  if (fInputArgs == nullptr) fInputArgs = std::make_unique<TInputArgs>(nullptr, sequenceKind == 2 ? 2 : 1);
}

TAnalysisSetup::~TAnalysisSetup() {
  ForgetAllRuns();
  RemoveAllDependents();
  RemoveFromAllNotifiers();
}

int32_t TAnalysisSetup::GetSequenceKind() const {
  return fInputArgs != nullptr ? fInputArgs->GetSequenceKind() : 0;
}

// ---- Stored form ---------------------------------------------------------------------------------

void TAnalysisSetup::WriteTo(CStream_AC& stream) const {
  stream.WritePString(fName.substr(0, kMaxSetupNameLength));
  stream.WriteObject(fInputArgs.get());
  stream.WriteObject(fOutputArgs.get());
  stream.WriteLong(int32_t(fAnalyses.size()));
  for (const auto& analysis : fAnalyses) stream.WriteObject(analysis.get());
}

void TAnalysisSetup::ReadFrom(CStream_AC& stream) {
  fAnalyses.clear();
  ForgetAllRuns();
  fWindow = nullptr;
  fName = stream.ReadPString(kMaxSetupNameLength + 1);
  fInputArgs = ReadObjectAs<TInputArgs>(stream);
  fOutputArgs = ReadObjectAs<TOutputArgs>(stream);
  const int32_t count = stream.ReadLong();
  // The count is not trusted to size anything: each record must be there to be read.
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<TAnalysis> analysis = ReadObjectAs<TAnalysis>(stream);
    if (analysis == nullptr) continue;
    analysis->SetAutoRecalc(false);
    fAnalyses.push_back(std::move(analysis));
  }
}

// ---- Runs ----------------------------------------------------------------------------------------

void TAnalysisSetup::AddRun(TAnalysis* run) {
  if (run == nullptr || std::find(fRuns.begin(), fRuns.end(), run) != fRuns.end()) return;
  fRuns.push_back(run);
  run->AddDependent(this);
}

void TAnalysisSetup::ForgetRun(TAnalysis* run) {
  std::erase(fRuns, run);
  if (run != nullptr) run->RemoveDependent(this);
}

void TAnalysisSetup::ForgetAllRuns() {
  for (TAnalysis* run : fRuns) run->RemoveDependent(this);
  fRuns.clear();
}

void TAnalysisSetup::DeleteRuns() {
  const std::vector<TAnalysis*> runs = fRuns;
  ForgetAllRuns();
  for (TAnalysis* run : runs) TAnalysis::Dispose(run);
}

int32_t TAnalysisSetup::CountRuns(int32_t sequences) const {
  int32_t total = 0;
  for (const auto& analysis : fAnalyses) {
    TAnalysisArgs* args = analysis->GetArgs();
    if (args == nullptr) continue;
    total += TAnalysis::CountRuns(args->GetBatchMode(), args->IsSummaryMode(), sequences);
  }
  return total;
}

void TAnalysisSetup::SetPriority(bool high) {
  for (const auto& analysis : fAnalyses) analysis->SetPriority(high ? 1 : 0);
}

void TAnalysisSetup::Run() {
  // An input that can no longer be read (a sequence deleted from its document, a file gone) is
  // said before anything is replaced or made: its runs would make nothing and say nothing.
  if (fInputArgs != nullptr && !fInputArgs->CheckAllSpecifiers()) return;
  const int32_t sequences = fInputArgs != nullptr ? fInputArgs->GetSequenceCount() : 0;
  const int32_t runs = CountRuns(sequences);
  TView* replaced = nullptr;
  if (fOutputArgs != nullptr) {
    if (runs < 2) {
      // One result: the view it replaces (if any) leaves its place first, so that the new one
      // takes it.
      ViewPlacement place = fOutputArgs->GetLocationRecord();
      if (MNotebookServices* notebooks = GetNotebookServices(); notebooks != nullptr && place.container != nullptr) {
        replaced = place.view;
        notebooks->DetachPlacedView(place);
      }
    } else {
      fOutputArgs->ResetLocation();
    }
  }
  if (fOutputArgs != nullptr && fOutputArgs->ReplacesPrevious())
    DeleteRuns();
  else
    ForgetAllRuns();
  // A view taken out of its place belongs to nothing any more; once its run went with the runs it
  // is replaced by, nothing can reach it, so it goes too (a view still in a container or still
  // holding its run is left to them).
  if (auto* old = dynamic_cast<TResultsView*>(replaced);
      old != nullptr && old->GetSuperView() == nullptr && old->GetAnalysis() == nullptr)
    delete old;
  // The runs of this attempt are kept apart until every analysis made its own, so that a failure
  // disposes of all of them (TAnalysis::RunForInputs) and of nothing else.
  std::vector<TAnalysis*> made;
  for (auto it = fAnalyses.rbegin(); it != fAnalyses.rend(); ++it)
    (*it)->RunForInputs(made, fInputArgs.get(), fOutputArgs.get());
  for (TAnalysis* run : made) AddRun(run);
}

void TAnalysisSetup::RunWithErrorAlert() {
  try {
    Run();
  } catch (const CException_AC& e) {
    if (e.GetError() != 0) ShowAnalysisError(kAnalysisFailedError, std::to_string(e.GetError()));
  } catch (const std::bad_alloc&) {
    ShowRunFailure(CException_AC(memFullErr));
  } catch (const std::exception& e) {
    // A fault of the program itself: the runs of this attempt are gone with it, and the user is
    // told that nothing was made, never left waiting for results that do not come; the fault's
    // own words go to standard error.
    LogProgramFault(e);
    ShowAnalysisError(kAnalysisInternalError, Str255());
  }
}

// ---- Analyses ------------------------------------------------------------------------------------

void TAnalysisSetup::TakeSettingsOf(TAnalysis& analysis) {
  // The template runs over the setup's settings from now on.
  if (std::unique_ptr<TInputArgs> input = analysis.TakeInputArgs()) fInputArgs = std::move(input);
  if (std::unique_ptr<TOutputArgs> output = analysis.TakeOutputArgs()) fOutputArgs = std::move(output);
}

void TAnalysisSetup::AddAnalysis(std::unique_ptr<TAnalysis> analysis) {
  Require(analysis != nullptr);
  TAnalysis* added = analysis.get();
  if (analysis->GetState() != kRunNoInput) TakeSettingsOf(*analysis);
  fAnalyses.push_back(std::move(analysis));
  AnalysisAdded(*added);
}

void TAnalysisSetup::AddRecalculatedRun(TAnalysis& run) {
  std::unique_ptr<TAnalysis> copy = run.CloneWithoutResults();
  TAnalysis* added = copy.get();
  TakeSettingsOf(*copy);
  fAnalyses.push_back(std::move(copy));
  AddRun(&run);
  if (fWindow != nullptr && fOutputArgs != nullptr) fOutputArgs->SetReplaceMode(true);
  AnalysisAdded(*added);
}

void TAnalysisSetup::MatchOutputToAnalyses() {
  if (fOutputArgs == nullptr || fAnalyses.empty()) return;
  const bool notebook = std::any_of(fAnalyses.begin(), fAnalyses.end(), [](const auto& a) { return a->ProducesNotebookResults(); });
  if (notebook == fOutputArgs->ProducesNotebookResults()) return;
  fOutputArgs->SetProducesNotebookResults(notebook);
  if (fOutputArgs->GetView() != nullptr) fOutputArgs->UpdateView();
}

void TAnalysisSetup::AnalysisAdded(TAnalysis& analysis) {
  MatchOutputToAnalyses();
  UpdateCounts();
  if (fWindow != nullptr && analysis.GetArgs() != nullptr)
    fWindow->InsertItemBefore(analysis.GetArgs(), fInputArgs.get());
}

void TAnalysisSetup::RemoveAnalysis(TAnalysis* analysis) {
  auto it = std::find_if(fAnalyses.begin(), fAnalyses.end(), [&](const auto& a) { return a.get() == analysis; });
  if (it == fAnalyses.end()) return;
  if (fWindow != nullptr && analysis->GetArgs() != nullptr) fWindow->RemoveItem(analysis->GetArgs());
  fAnalyses.erase(it);
  MatchOutputToAnalyses();
  UpdateCounts();
}

void TAnalysisSetup::UpdateCounts() {
  if (fWindow == nullptr) return;
  const int32_t sequences = fInputArgs != nullptr ? fInputArgs->GetSequenceCount() : 0;
  fWindow->ShowCounts(int16_t(std::min<int32_t>(CountAnalyses(), INT16_MAX)),
                      int16_t(std::min<int32_t>(sequences, INT16_MAX)),
                      int16_t(std::min<int32_t>(CountRuns(sequences), INT16_MAX)));
  // Old results can be deleted only while there are some.
  if (auto* dump = dynamic_cast<TControl*>(fWindow->FindSubView(kDeleteOldResultsButton)))
    dump->SetEnabled(!fRuns.empty(), true);
}

// ---- The panel -----------------------------------------------------------------------------------

bool TAnalysisSetup::OpenPanel() {
  std::unique_ptr<TControlPanelWindow> made(MakeControlPanelWindow(kAnalysisPanelKind));
  auto* window = dynamic_cast<TAnalysisPanelWindow*>(made.get());
  if (window == nullptr) RequireThrow();
  fWindow = window;
  ScopeGuard forget([&] {
    fWindow = nullptr;
    window->RemoveDependent(this);
  });
  window->AddDependent(this);
  window->SetTitle(fName);
  // The analyses come first in the list, then the input and the output settings.
  for (const auto& analysis : fAnalyses)
    if (analysis->GetArgs() != nullptr) window->AddItem(analysis->GetArgs(), false);
  if (fInputArgs != nullptr) window->AddItem(fInputArgs.get(), false);
  MatchOutputToAnalyses();
  if (fOutputArgs != nullptr) window->AddItem(fOutputArgs.get(), false);
  window->SetPriorityState(false);
  UpdateCounts();
  if (fOutputArgs != nullptr) fOutputArgs->SetReplaceMode(!fRuns.empty());
  return window->RunModal(nullptr);
}

void TAnalysisSetup::AddChosenAnalysis() {
  const int32_t id = Server().ChooseAnalysis(GetSequenceKind());
  if (id == 0) return;
  AddAnalysis(std::make_unique<TAnalysis>(id, nullptr));
}

void TAnalysisSetup::RemoveSelectedAnalysis() {
  if (fWindow == nullptr) return;
  TControlPanelItem* selected = fWindow->GetSelectedItem();
  for (const auto& analysis : fAnalyses)
    if (selected != nullptr && analysis->GetArgs() == selected) return RemoveAnalysis(analysis.get());
}

void TAnalysisSetup::ReadBackSelectedItem() {
  if (fWindow == nullptr) return;
  if (TControlPanelItem* selected = fWindow->GetSelectedItem()) selected->UpdateFromView();
}

void TAnalysisSetup::RunFromPanel() {
  SetPriority(fWindow != nullptr && fWindow->GetPriorityState());
  // A small window says that the runs are being made, which may take a while for many inputs.
  TWindow* progress = dynamic_cast<TWindow*>(DoCreateViews(kStartingAnalysesWindow, nullptr, nullptr));
  ScopeGuard closeProgress([&] {
    if (progress != nullptr) progress->Close();
  });
  if (progress != nullptr) {
    progress->Open();
    progress->Select();
    progress->ForceRedraw();
  }
  RunWithErrorAlert();
}

void TAnalysisSetup::Save(bool named, bool askForName) {
  if (!named) return Server().SaveSetup(Str255(), *this);
  Str255 name = fName;
  if (askForName) {
    if (name == kProposedAgainName) name = kUntitledSetupName;
    if (!Server().AskSetupName(name)) return;
    if (fWindow != nullptr) fWindow->SetTitle(name);
  }
  Server().SaveSetup(name, *this);
}

void TAnalysisSetup::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kRunDestroyed) {
    if (auto* run = dynamic_cast<TAnalysis*>(changedObject)) ForgetRun(run);
    return;
  }
  if (changedObject != static_cast<MDependable_AC*>(fWindow) && fWindow != nullptr)
    return MDependable_AC::DoUpdate(change, changedObject, changeData);
  switch (change) {
    case kPanelValuesReadBack: return Save(false, false);
    case kPanelRun: return RunFromPanel();
    case kPanelCountsChanged: return UpdateCounts();
    case kPanelDumpPressed:
      DeleteRuns();
      // The results that a run would replace are gone: the new ones go to a place of their own.
      if (fOutputArgs != nullptr && fOutputArgs->ReplacesPrevious()) fOutputArgs->SetReplaceMode(false);
      return UpdateCounts();
    case kPanelAddAnalysis: return AddChosenAnalysis();
    case kPanelRemoveAnalysis: return RemoveSelectedAnalysis();
    case kPanelSaveAsNamed: return Save(true, true);
    case kPanelSave: return Save(true, false);
    case kPanelSummaryClicked:
      ReadBackSelectedItem();
      return UpdateCounts();
    case kPanelClosed: return;
    default: return MDependable_AC::DoUpdate(change, changedObject, changeData);
  }
}

void RegisterAnalysisSetupClasses() { RegisterClass<TAnalysisSetup>("TAnalysisSetup", kAnalysisSetupClassID); }
