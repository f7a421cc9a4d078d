/*
 * Carries one analysis run from its creation through its execution to storage or disposal.
 * RunForInputs uses a run as a template: it clones it once per batch item, gives each clone its
 * results and view, and hands it to the scheduler. The body then runs through ExecuteTask, Run and
 * ExecuteStep, and a stepwise computation goes on through ContinueTask until it stops waiting.
 * Cancelling is a request noted in the task; the body notices it at its next check and leaves by
 * an exception with error 0. While fExecuting is set the object must not be deleted, so owners let
 * go of a run through Dispose.
 */
#include "analysis/Analysis.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/AnalysisResults.h"
#include "analysis/AnalysisScheduler.h"
#include "analysis/InputArgs.h"
#include "analysis/OutputArgs.h"
#include "analysis/SequenceInputStream.h"
#include "analysis/AxisFormat.h"
#include "analysis/GraphResults.h"
#include "analysis/GraphResultsView.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/framework/Application.h"
#include "platform/framework/View.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceSupport.h"

namespace {

// Multiple alignments make a new sequence document, not notebook results.
constexpr int32_t kDnaMultipleAlignID = 52;
constexpr int32_t kPeptideMultipleAlignID = 53;
// Versions of the run's stored form.
constexpr int32_t kLastVersionWithAuxArgs = 7;
// Up to this version the results list read its own data directly from the stream; later streams
// hold it as an object.
constexpr int32_t kLastVersionWithListInPlace = 0x01506000;

SummaryResultsMaker gSummaryMaker = nullptr;


// For the places that cannot work without a scheduler. Code that may run when none exists, such as
// Detach, tests gAnalysisScheduler itself.
TAnalysisScheduler& Scheduler() {
  Require(gAnalysisScheduler != nullptr);
  return *gAnalysisScheduler;
}

}  // namespace

MSummaryResults::~MSummaryResults() = default;

// Must have been called before the first summary run is prepared, because PrepareSummaryRun
// requires a maker. A later call replaces the earlier maker.
void SetSummaryResultsMaker(SummaryResultsMaker maker) { gSummaryMaker = maker; }

// ---- Construction --------------------------------------------------------------------------------

TAnalysis::TAnalysis() = default;

// Takes ownership of the input. The registry entry names the parameter class, which is created by
// its class ID and then set up from the same entry.
TAnalysis::TAnalysis(int32_t analysisID, TInputArgs* input) : fInputArgs(input) {
  const AnalysisRegistryEntry* entry = FindRegistryEntry(analysisID);
  Require(entry != nullptr);
  std::unique_ptr<TObject> object(NewObjectByClassId(ClassID_AC(entry->argsClassID)));
  auto* args = dynamic_cast<TAnalysisArgs*>(object.get());
  Require(args != nullptr);
  // Released only after the cast has succeeded, so that an object of a wrong class is still freed
  // by its first owner.
  object.release();
  fArgs.reset(args);
  fArgs->InitFromRegistryEntry(entry);
  if (input != nullptr) {
    const bool notebook = analysisID != kDnaMultipleAlignID && analysisID != kPeptideMultipleAlignID;
    fOutputArgs = std::make_unique<TOutputArgs>(false, notebook);
  }
  fResults = std::make_unique<TCloneableList>();
  fState = input != nullptr ? kRunReady : kRunNoInput;
}

// The copy gets no task and no failure record, so it is not running even when the original is. A
// running original therefore gives a copy in state kRunCopied, whose results WriteTo leaves out.
// The yielder is shared, not duplicated.
TAnalysis::TAnalysis(const TAnalysis& other, TEventHandler* handler)
    : TObject(other), MCopyable(other, handler), MStreamable_AC(other), MDependable_AC(other),
      fState(other.fState == kRunRunning ? kRunCopied : other.fState),
      fPriority(other.fPriority),
      fAutoRecalc(other.fAutoRecalc),
      fYielder(other.fYielder),
      fCancelled(other.fCancelled) {
  if (other.fArgs != nullptr) fArgs.reset(other.fArgs->Clone(handler));
  if (other.fInputArgs != nullptr) fInputArgs.reset(other.fInputArgs->Clone(handler));
  if (other.fOutputArgs != nullptr) fOutputArgs.reset(other.fOutputArgs->Clone(handler));
  if (other.fResults != nullptr) fResults.reset(other.fResults->Clone(handler));
}

TAnalysis::~TAnalysis() {
  if (fExecuting) {
    // The body of this run is on the stack: freeing it here would pull the ground from under it.
    std::fprintf(stderr, "Quillon: an analysis run was deleted while it ran (use TAnalysis::Dispose)\n");
    std::terminate();
  }
  // The dependents are told before Detach removes them; afterwards the message would reach nobody.
  Changed(kRunDestroyed, nullptr);
  Detach();
  fResults.reset();
  fOutputArgs.reset();
  fInputArgs.reset();
  fArgs.reset();
}

// Cuts each tie through which the run could still be reached: delayed notifications to and about
// it, the scheduler, its task and its dependents.
void TAnalysis::Detach() {
  CancelDelayedNotifies(this);
  CancelDelayedNotifiesAbout(this);
  if (gAnalysisScheduler != nullptr) gAnalysisScheduler->RemoveRun(this);
  if (fTask != nullptr) {
    // A task whose body has not begun finds no run when the event loop comes to it.
    fTask->RequestStop();
    fTask->ForgetRun();
    fTask.reset();
  }
  RemoveAllDependents();
  RemoveFromAllNotifiers();
}

// Deletes an idle run at once. For a run whose body is on the stack, possibly calling this from a
// yield, it only sets a flag and cuts the outside ties.
void TAnalysis::Dispose(TAnalysis* run) {
  if (run == nullptr) return;
  if (!run->fExecuting) {
    delete run;
    return;
  }
  // Freed once its body has unwound (ExecuteTask); meanwhile it stops at its next yield point
  // and nothing outside can reach it any more.
  run->fDisposeWhenDone = true;
  if (run->fTask != nullptr) run->fTask->RequestStop();
  // Sent now, because the dependents are removed below and will not hear the destructor's own
  // message later.
  run->Changed(kRunDestroyed, nullptr);
  CancelDelayedNotifies(run);
  CancelDelayedNotifiesAbout(run);
  if (gAnalysisScheduler != nullptr) gAnalysisScheduler->RemoveRun(run);
  run->RemoveAllDependents();
  run->RemoveFromAllNotifiers();
}

// The run is built without an input and keeps the state kRunNoInput; the input and output objects
// put in afterwards are only defaults to be edited or replaced.
std::unique_ptr<TAnalysis> TAnalysis::NewWithDefaults(int32_t analysisID) {
  auto run = std::make_unique<TAnalysis>(analysisID, nullptr);
  run->fInputArgs = NewInputForKind(run->fArgs->GetSequenceKind());
  run->fOutputArgs = NewOutputArgs(run->fArgs->ProducesNotebookResults());
  return run;
}

// Follows the batch rules of RunForInputs. In pair mode the first sequence is set against each
// later one, so 4 sequences make 3 runs, while a single sequence is paired with itself and makes
// 1.
int32_t TAnalysis::CountRuns(int32_t batchMode, bool summary, int32_t sequences) {
  if (summary || batchMode == kBatchAllTogether) return sequences > 0 ? 1 : 0;
  if (batchMode == kBatchEachSequence) return std::max(sequences, 0);
  if (batchMode == kBatchPairs) return sequences <= 0 ? 0 : sequences == 1 ? 1 : sequences - 1;
  return 0;
}

TAnalysis* TAnalysis::Clone(TEventHandler* handler) const { return new TAnalysis(*this, handler); }

std::unique_ptr<TAnalysis> TAnalysis::CloneWithoutResults() {
  // The results are set aside while copying, so that their data sets are not copied too.
  std::unique_ptr<TCloneableList> aside = std::move(fResults);
  // The guard gives the results back on every way out, including an exception thrown by Clone.
  ScopeGuard putBack([&] { fResults = std::move(aside); });
  std::unique_ptr<TAnalysis> copy(Clone(nullptr));
  // With the results set aside, Clone leaves the copy's list null; an empty one is put in so that
  // the copy has a list to fill.
  copy->fResults = std::make_unique<TCloneableList>();
  return copy;
}

// ---- Names and status ----------------------------------------------------------------------------

Str255 TAnalysis::GetArgsName() const { return fArgs != nullptr ? fArgs->GetArgsName() : Str255(); }

Str255 TAnalysis::GetInputName() const {
  Str255 name;
  if (fInputArgs != nullptr) fInputArgs->GetInputName(name);
  return name;
}

Str255 TAnalysis::GetTitle() const {
  Str255 title = GetArgsName() + ": " + GetInputName();
  if (title.size() > kMaxPString) title.resize(kMaxPString);
  return title;
}

Str255 TAnalysis::GetTableName() const { return fArgs != nullptr ? fArgs->GetTableName() : Str255(); }

bool TAnalysis::ProducesNotebookResults() const { return fArgs != nullptr && fArgs->ProducesNotebookResults(); }

bool TAnalysis::IsInternetRequest() const { return fArgs != nullptr && fArgs->IsInternetRequest(); }

void TAnalysis::GetStatusText(Str255& text, int32_t& color) const {
  // Red stays in force for saved, copied and truly failed runs; a cancelled run and the percentage
  // are shown in black.
  color = kStatusRed;
  switch (fState) {
    case kRunFailed:
      if (fCancelled) color = kStatusBlack;
      text = fCancelled ? "cancelled" : "failed";
      return;
    case kRunSaved: text = "saved"; return;
    case kRunCopied: text = "copied"; return;
    default: break;
  }
  color = kStatusBlack;
  text = IsInternetRequest() ? Str255("-") : std::to_string(fPercentDone) + " %";
}

// ---- Parts ---------------------------------------------------------------------------------------

TAnalysisResults* TAnalysis::GetResultsItem(int32_t n) const {
  if (fResults == nullptr || fResults->GetCount() == 0) return nullptr;
  // Items count from 1, and 0 asks for the last one. Any other number outside the list gives null.
  if (n == 0) n = fResults->GetCount();
  if (n < 1 || n > fResults->GetCount()) return nullptr;
  return dynamic_cast<TAnalysisResults*>(fResults->At(n));
}

void TAnalysis::SetArgs(std::unique_ptr<TAnalysisArgs> args) { fArgs = std::move(args); }
void TAnalysis::SetInputArgs(std::unique_ptr<TInputArgs> input) { fInputArgs = std::move(input); }
void TAnalysis::SetOutputArgs(std::unique_ptr<TOutputArgs> output) { fOutputArgs = std::move(output); }
std::unique_ptr<TInputArgs> TAnalysis::TakeInputArgs() { return std::move(fInputArgs); }
std::unique_ptr<TOutputArgs> TAnalysis::TakeOutputArgs() { return std::move(fOutputArgs); }

void TAnalysis::SetSummaryLengths(int64_t finished, int64_t current, int64_t total) {
  fFinishedLength = finished;
  fCurrentLength = current;
  fTotalLength = total;
}

// ---- Stored form ---------------------------------------------------------------------------------

void TAnalysis::WriteTo(CStream_AC& stream) const {
  stream.WriteObject(fArgs.get());
  stream.WriteObject(fInputArgs.get());
  stream.WriteObject(fOutputArgs.get());
  stream.WriteByte(uint8_t(fPriority));
  int32_t state = fState;
  // A task cannot be stored, so a queued or running run is written as stopped. Only the stored
  // byte changes; the run in memory goes on.
  if (state == kRunStarted || state == kRunRunning) state = IsInternetRequest() ? kRunSavedRequest : kRunSaved;
  stream.WriteByte(uint8_t(state));
  stream.WriteByte(fAutoRecalc ? 1 : 0);
  // ReadFrom makes the same test on the stored state. Both must agree, or the reader would look
  // for a list that was not written.
  if (state != kRunCopied && state != kRunSaved) stream.WriteObject(fResults.get());
}

void TAnalysis::ReadFrom(CStream_AC& stream) {
  const int32_t version = gStreamVersion;
  fArgs = ReadObjectAs<TAnalysisArgs>(stream);
  if (version > kLastVersionWithAuxArgs) {
    fInputArgs = ReadObjectAs<TInputArgs>(stream);
    fOutputArgs = ReadObjectAs<TOutputArgs>(stream);
  } else if (std::unique_ptr<TAuxArgs> aux = ReadObjectAs<TAuxArgs>(stream)) {
    fInputArgs = std::move(aux->fInput);
    fOutputArgs = std::move(aux->fOutput);
  }
  fPriority = stream.ReadByte();
  fState = stream.ReadByte();
  // Streams of version 0 have no such byte, and the flag keeps its present value.
  if (version > 0) fAutoRecalc = stream.ReadByte() != 0;
  // The list must exist on every path: the early return below leaves it as the run's results, and
  // the older form reads straight into it.
  if (fResults == nullptr) fResults = std::make_unique<TCloneableList>();
  if (fState == kRunCopied || fState == kRunSaved) return;
  if (version > kLastVersionWithListInPlace) {
    std::unique_ptr<TCloneableList> list = ReadObjectAs<TCloneableList>(stream);
    // A stored null list becomes an empty one.
    fResults = list != nullptr ? std::move(list) : std::make_unique<TCloneableList>();
  } else {
    fResults->ReadFrom(stream);
  }
  // A run stored while it was queued or going (a writer that kept the state as it was) has no
  // task behind it once read: it is stopped, as the writer of this program stores such runs, so
  // that its view offers recalculation instead of waiting for work that never comes.
  if (fState == kRunStarted || fState == kRunRunning || fState == kRunSuspended)
    fState = IsInternetRequest() ? kRunSavedRequest : kRunSaved;
}

void TAnalysis::AddMemorySize(int64_t& memory, int32_t, bool includeSelf) const {
  if (includeSelf) memory += int64_t(sizeof(*this));
  if (fArgs != nullptr) fArgs->AddMemorySize(memory, true);
  if (fInputArgs != nullptr) fInputArgs->AddMemorySize(memory, true);
  if (fOutputArgs != nullptr) {
    // The output settings count in 32 bits, so their size goes through a local before it joins the
    // 64-bit total.
    int32_t size = 0;
    fOutputArgs->AddMemorySize(size, true);
    memory += size;
  }
  if (fResults == nullptr) return;
  memory += int64_t(sizeof(TCloneableList)) + int64_t(sizeof(void*)) * fResults->GetCount();
  // The results report disk use as well; it is collected here only because the call asks for it,
  // and is not passed on.
  int64_t disk = 0;
  for (ArrayIndex_AC i = 1; i <= fResults->GetCount(); ++i)
    if (auto* result = dynamic_cast<TAnalysisResults*>(fResults->At(i))) result->AddMemorySize(memory, disk, true);
}

// ---- Batches -------------------------------------------------------------------------------------

int32_t TAnalysis::CheckRunnable() {
  // A result of 0 means the run can start. A missing input gives 1, and other codes come unchanged
  // from the input or the parameters.
  if (fInputArgs == nullptr) return 1;
  if (const int32_t code = fInputArgs->CheckAvailability()) return code;
  if (fArgs != nullptr) {
    if (const int32_t code = fArgs->CheckAvailability()) return code;
    // Reached only when the input and the parameters have both passed their checks.
    fArgs->LoadChosenTable();
  }
  return 0;
}

// The clone takes over the input but gets its own copy of the output settings, since one output
// object serves all runs of a batch. If preparing throws, the new run is deleted here; otherwise
// the caller receives it.
TAnalysis* TAnalysis::MakeRun(std::unique_ptr<TInputArgs> input, const TOutputArgs* output, bool summary) {
  std::unique_ptr<TAnalysis> run(Clone(nullptr));
  run->fInputArgs = std::move(input);
  run->fOutputArgs.reset(output != nullptr ? output->Clone(nullptr) : nullptr);
  run->fState = kRunStarted;
  if (summary) run->PrepareSummaryRun();
  else run->PrepareRun();
  return run.release();
}

void TAnalysis::RunForInputs(std::vector<TAnalysis*>& runs, const TInputArgs* input, const TOutputArgs* output) {
  if (fArgs == nullptr) return;
  const bool summary = fArgs->IsSummaryMode();
  const int32_t kind = fArgs->GetSequenceKind();
  auto add = [&](std::unique_ptr<TInputArgs> runInput) {
    TAnalysis* run = MakeRun(std::move(runInput), output, summary);
    // Listed before it is handed to the scheduler, so that the cleanup below also covers a run
    // whose AddRun throws.
    runs.push_back(run);
    Scheduler().AddRun(run);
  };
  try {
    // A summary puts all sequences into one table, so it is a single run whatever batch mode the
    // parameters name.
    const int32_t mode = summary ? kBatchAllTogether : fArgs->GetBatchMode();
    if (mode == kBatchAllTogether) {
      add(std::unique_ptr<TInputArgs>(input != nullptr ? input->Clone(nullptr) : nullptr));
    } else if (mode == kBatchEachSequence || mode == kBatchPairs) {
      Require(input != nullptr && input->GetSpecifiers() != nullptr);
      std::unique_ptr<TSequenceReferenceList> references(ExpandToReferences(*input->GetSpecifiers(), kInputTreeFilter));
      const int32_t count = references != nullptr ? references->GetCount() : 0;
      if (mode == kBatchEachSequence) {
        for (int32_t i = 1; i <= count; ++i) add(NewInputForReference(*references->ReferenceAt(i), kind));
      } else {
        Require(count >= 1);
        std::unique_ptr<TSequenceReference> first(references->ReferenceAt(1)->Clone(nullptr));
        // Three references give the pairs 1-2 and 1-3. With one reference the loop starts at 1 and
        // pairs it with itself.
        for (int32_t i = count >= 2 ? 2 : 1; i <= count; ++i)
          add(NewInputForPair(*first, *references->ReferenceAt(i), kind));
      }
    }
  } catch (...) {
    // A batch starts as a whole or not at all. Everything in the vector is disposed of, including
    // entries that were there before the call, so it should come in empty.
    for (TAnalysis* run : runs) Dispose(run);
    runs.clear();
    throw;
  }
}

TBlockStreamDocument* TAnalysis::OutputDocument() const {
  TView* location = fOutputArgs != nullptr ? fOutputArgs->GetLocation() : nullptr;
  return location != nullptr ? dynamic_cast<TBlockStreamDocument*>(location->GetDocument()) : nullptr;
}

// Creates the results and their view before any computing, so the view is there while the run
// waits. When it succeeds, the parameters keep their run data for the computation.
void TAnalysis::PrepareRun() {
  Require(fArgs != nullptr);
  if (fResults == nullptr) fResults = std::make_unique<TCloneableList>();
  try {
    fOutputDocument = OutputDocument();
    try {
      fArgs->SetRunData(this, fOutputDocument, fResults.get(),
                        fInputArgs != nullptr ? fInputArgs->GetSpecifiers() : nullptr);
      fArgs->CreateResults();
    } catch (...) {
      // The parameters clean up first, while the results they may refer to still exist; the outer
      // handler deletes those afterwards.
      fArgs->CleanUp();
      throw;
    }
  } catch (...) {
    fResults->DeleteAll();
    throw;
  }
  PostResults(fResults.get());
}

// Only the summary table is made here. The results of the single sequences are created one by one
// in RunSummary.
void TAnalysis::PrepareSummaryRun() {
  Require(fArgs != nullptr && fOutputArgs != nullptr && fOutputArgs->GetLocation() != nullptr);
  Require(gSummaryMaker != nullptr);
  if (fResults == nullptr) fResults = std::make_unique<TCloneableList>();
  fOutputDocument = OutputDocument();
  const int32_t rows = fInputArgs != nullptr ? fInputArgs->GetSequenceCount() : 0;
  // Gives 3 for a pattern find and 2 otherwise.
  const int32_t flags = 2 + (fArgs->IsPatternFind() ? 1 : 0);
  try {
    std::unique_ptr<TAnalysisResults> summary(gSummaryMaker(fOutputDocument, GetTitle(), rows, flags));
    // RunSummary adds its rows through this interface, so a maker's result that lacks it is
    // refused before the run is queued.
    Require(dynamic_cast<MSummaryResults*>(summary.get()) != nullptr);
    fResults->Append(summary.release());
  } catch (...) {
    fResults->DeleteAll();
    throw;
  }
  PostResults(fResults.get());
}

void TAnalysis::PostResults(TCloneableList* results) {
  Require(results != nullptr && results->GetCount() >= 1 && fOutputArgs != nullptr);
  auto* first = dynamic_cast<TAnalysisResults*>(results->At(1));
  Require(first != nullptr);
  // Only the first result makes a view. As a dependent of the run it hears of progress, failure
  // and the end; a result that makes no view is accepted.
  if (TView* view = first->MakeView(fOutputArgs.get(), GetTitle())) AddDependent(view);
  PostDelayedNotify(kResultsPosted, this, this);
}

// ---- Running -------------------------------------------------------------------------------------

void TAnalysis::StartTask() {
  // A run whose body is under way keeps its state and progress: a scheduling pass made while it
  // yields must not turn it back into a run that has only started.
  if (fTask != nullptr && fTask->HasStarted()) return;
  // A call for a run that is queued but not begun only resets these values; the existing task is
  // kept, so the run is not queued twice.
  fPercentDone = 0;
  fState = kRunStarted;
  if (fTask == nullptr) {
    fTask = std::make_shared<CAnalysisTask>(this);
    Scheduler().QueueTask(fTask);
  }
  if (fYielder == nullptr) fYielder = std::make_shared<CAnalysisYielder>(12);
}

// The caller holds its own reference to the task. That is needed because Run drops the run's
// reference while the task is still used here.
void TAnalysis::ExecuteTask(const std::shared_ptr<CAnalysisTask>& task) {
  TAnalysis* run = task->GetRun();
  if (run == nullptr) return;
  task->MarkStarted();
  // From here on Dispose only marks the run, and the destructor refuses to work.
  run->fExecuting = true;
  try {
    run->Run();
  } catch (...) {
    // Nothing of a run's failure goes further than its body.
  }
  run->fExecuting = false;
  // A waiting task must keep its run, because ContinueTask finds the run through it.
  if (!task->IsWaiting()) task->ForgetRun();
  // Comes last, since nothing may touch the run afterwards.
  if (run->fDisposeWhenDone) delete run;
}

// Does the next step of a waiting run and returns true as long as more is to come. On false the
// task has been separated from its run.
bool TAnalysis::ContinueTask(const std::shared_ptr<CAnalysisTask>& task) {
  TAnalysis* run = task->GetRun();
  if (run == nullptr) return false;
  run->fExecuting = true;
  bool waiting = false;
  try {
    waiting = run->ExecuteStep(BodyPart::kContinue) == ComputeStep::kWaiting;
    // ExecuteStep reports a failure as done, so failed and finished runs both come through here.
    if (!waiting) run->FinishRun();
  } catch (...) {
    waiting = false;
  }
  run->fExecuting = false;
  if (!waiting) {
    task->EndWaiting();
    task->ForgetRun();
    run->fTask.reset();
  }
  if (run->fDisposeWhenDone) {
    delete run;  // its task forgets it
    return false;
  }
  return waiting;
}

void TAnalysis::Run() {
  // A run stopped before its body began computes nothing and does not reach FinishRun; Abort has
  // set the state and told the dependents in that case.
  if (fTask != nullptr && !fTask->IsStopRequested()) {
    if (Execute() == ComputeStep::kWaiting) {
      // The work goes on from the scheduler's idle time; the run keeps its task meanwhile.
      fTask->StartWaiting();
      Scheduler().AddWaitingTask(fTask);
      return;
    }
    FinishRun();
  }
  fTask.reset();
}

// A summary goes through its sequences in one body, so it does not compute in steps even if its
// parameters could.
bool TAnalysis::ComputesInSteps() const {
  return fArgs != nullptr && !fArgs->IsSummaryMode() && fArgs->ComputesInSteps();
}

ComputeStep TAnalysis::Execute() {
  fState = kRunRunning;
  // Clears the outcome of an earlier execution, so that the status text and the failure record
  // speak of this one.
  fCancelled = false;
  fFailure.reset();
  if (gAnalysisScheduler != nullptr) gAnalysisScheduler->NotifyRunChanged(this, false);
  return ExecuteStep(BodyPart::kBegin);
}

// Runs one part of the computation and turns every exception into the failed state. A failure
// returns kDone, so the callers have one path for ending a run.
ComputeStep TAnalysis::ExecuteStep(BodyPart part) {
  try {
    ComputeStep step = ComputeStep::kDone;
    if (part == BodyPart::kContinue) step = fArgs->ContinueAnalyse();
    else if (ComputesInSteps()) step = fArgs->BeginAnalyse();
    else if (fArgs != nullptr && fArgs->IsSummaryMode()) RunSummary();
    else if (fArgs != nullptr) fArgs->Analyse();
    // The input dates are recorded only once the whole computation is complete, not after each
    // step.
    if (step == ComputeStep::kWaiting) return step;
    if (fInputArgs != nullptr) fInputArgs->RecordInputDates();
  } catch (const CException_AC& e) {
    fState = kRunFailed;
    // Error 0 is what CheckCancel throws, so it means cancelled and brings no message.
    fCancelled = e.GetError() == 0;
    fFailure = std::make_unique<CException_AC>(e);
    // Half-computed results are not kept, whether the run failed or was cancelled.
    if (fResults != nullptr) fResults->DeleteAll();
    if (e.GetError() != 0 && !fDisposeWhenDone && !fFailureShownByDependent) ShowRunFailure(e);
  } catch (...) {
    fState = kRunFailed;
    // An exception of another type carries no error to keep, so the run is failed without a
    // failure record.
    fFailure.reset();
    if (fResults != nullptr) fResults->DeleteAll();
  }
  return ComputeStep::kDone;
}

void TAnalysis::FinishRun() {
  if (gAnalysisScheduler != nullptr) gAnalysisScheduler->RemoveRun(this);
  fPercentDone = 0;
  // A failed run posts two changes, the failure first and then the end; others post only the end.
  // Both are delayed, so no dependent acts on the run while this method is still working.
  if (fState == kRunFailed) PostDelayedNotify(kRunFailedChange, this, this);
  else fState = kRunFinished;  // also when a scheduling pass marked it suspended meanwhile
  PostDelayedNotify(kRunEnded, this, this);
}

void TAnalysis::Abort() {
  // A body that is under way stops at its next check, not here.
  if (fTask != nullptr) fTask->RequestStop();
  // The comparison relies on the order of the state values. The state is set and announced here
  // because a task stopped before its start never reaches FinishRun.
  if (fState <= kRunSuspended) {
    fState = kRunFailed;
    fCancelled = true;
    if (gAnalysisScheduler != nullptr) gAnalysisScheduler->RemoveRun(this);
    PostDelayedNotify(kRunFailedChange, this, this);
  }
}

void TAnalysis::ReportProgress(int16_t percent, bool notify) {
  int16_t value = percent;
  // In a summary the percentage of one sequence is weighted by length. With 300 residues finished,
  // a current sequence of 100 at 50 percent and 1000 in total, the run stands at (30000 + 5000) /
  // 1000 = 35 percent.
  if (fTotalLength != 0)
    value = int16_t((fFinishedLength * 100 + int64_t(percent) * fCurrentLength) / fTotalLength);
  // An unchanged value returns before the yield, so a long loop cannot rely on this call alone to
  // notice a cancel.
  if (value == fPercentDone) return;
  fPercentDone = value;
  if (!notify) return;
  PostDelayedNotify(kRunProgress, this, this);
  if (gAnalysisScheduler != nullptr) gAnalysisScheduler->NotifyRunChanged(this, true);
  YieldAndCheckCancel();
}

// Quitting counts as closed. A run without an output document is not stopped on that account.
bool TAnalysis::OutputClosed() const {
  TApplication* app = TApplication::Get();
  if (app != nullptr && app->IsQuitting()) return true;
  if (fOutputDocument == nullptr) return false;
  if (app == nullptr) return !IsBlockStreamDocumentAlive(fOutputDocument);
  const auto& open = app->GetDocuments();
  // The pointer is only compared with the open documents, because a closed document may already
  // have been freed.
  return std::find(open.begin(), open.end(), static_cast<TDocument*>(fOutputDocument)) == open.end();
}

void TAnalysis::YieldAndCheckCancel() {
  // The yield comes first: a stop asked for or a document closed during it is then noticed at
  // once.
  if (fYielder != nullptr) fYielder->YieldIfDue();
  CheckCancel();
}

void TAnalysis::CheckCancel() {
  // A closed output is turned into a stop request, so later checks find it without searching the
  // documents again.
  if (fTask != nullptr && !fTask->IsStopRequested() && OutputClosed()) fTask->RequestStop();
  if (fTask != nullptr && fTask->IsStopRequested()) ThrowCException(0, 0);
}

void TAnalysis::RunSummary() {
  Require(fInputArgs != nullptr && fInputArgs->GetSpecifiers() != nullptr);
  std::unique_ptr<TSequenceReferenceList> references(
      ExpandToReferences(*fInputArgs->GetSpecifiers(), kInputTreeFilter));
  const int32_t count = references != nullptr ? references->GetCount() : 0;
  fTotalLength = 0;
  for (int32_t i = 1; i <= count; ++i) {
    YieldAndCheckCancel();
    SequenceSummary summary;
    // The first pass only adds up the lengths that ReportProgress needs as its total. A sequence
    // that cannot be described adds nothing.
    if (references->ReferenceAt(i)->DescribeSequence(summary)) fTotalLength += summary.length;
  }
  fFinishedLength = 0;
  // PrepareSummaryRun put this table in as the first result.
  auto* summary = dynamic_cast<MSummaryResults*>(GetResultsItem(1));
  Require(summary != nullptr);
  for (int32_t i = 1; i <= count; ++i) {
    YieldAndCheckCancel();
    TSequenceReference& reference = *references->ReferenceAt(i);
    // Each sequence gets a list of its own for one round; only the row taken from its first result
    // goes into the table.
    TCloneableList results;
    fArgs->SetRunDataForSequence(this, fOutputDocument, reference, &results);
    try {
      fArgs->CreateResults();
    } catch (...) {
      fArgs->CleanUp();
      throw;
    }
    // Must be set before Analyse, whose progress reports are weighted with it.
    fCurrentLength = reference.GetEffectiveLength();
    fArgs->Analyse();
    auto* result = dynamic_cast<TNotebookResults*>(results.GetCount() > 0 ? results.At(1) : nullptr);
    Require(result != nullptr);
    summary->AddRowFromResult(reference, *result);
    // Added only after the sequence is done; during Analyse it counts through fCurrentLength, and
    // adding it earlier would count it twice.
    fFinishedLength += fCurrentLength;
  }
}

// ---- TAuxArgs ------------------------------------------------------------------------------------

TAuxArgs::TAuxArgs() = default;
TAuxArgs::~TAuxArgs() = default;

// The input comes first in the stream. TAnalysis::ReadFrom moves both parts out and discards this
// object.
void TAuxArgs::ReadFrom(CStream_AC& stream) {
  fInput = ReadObjectAs<TInputArgs>(stream);
  fOutput = ReadObjectAs<TOutputArgs>(stream);
}

void RegisterAnalysisClasses() {
  RegisterClass<TAnalysis>("TAnalysis", kAnalysisClassID);
  RegisterClass<TAuxArgs>("TAuxArgs");
}

// Has to run before runs are created or documents read, because both make objects from registered
// class IDs or names.
void RegisterAnalysisFrameworkClasses() {
  RegisterAnalysisClasses();
  RegisterAnalysisArgsClasses();
  RegisterInputArgsClasses();
  RegisterOutputArgsClasses();
  RegisterAnalysisResultsClasses();
  RegisterDataSetClasses();
  RegisterSequenceStreamClasses();
  RegisterAxisAndTitleClasses();
  RegisterGraphResultsClasses();
  RegisterGraphOutputClasses();
}
