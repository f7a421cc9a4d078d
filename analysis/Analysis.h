// One analysis run: its parameters, input and output settings, result objects, state, priority,
// progress and the task that executes it. The same class is the template a set-up keeps and each
// concrete run made from it for one input set; a results view owns its run and stores it with
// the notebook.
//
// How a run executes. Everything happens on the main thread. A run that is started gets a task;
// the task does not run the body at once but asks the event loop to call it (starting never
// blocks). The body (Execute, then FinishRun) then runs from the event loop and yields to it at
// most every 12 ticks (YieldAndCheckCancel, ReportProgress), so windows stay live. Abort asks the
// task to stop: the body throws the silent cancel (CException_AC with error 0) at its next yield
// point and the run ends failed, without an alert. A run whose output notebook was closed meanwhile
// stops the same way.
//
// A run whose parameters compute in steps (a network request, which waits minutes for its
// service) does not keep the main thread while it waits: its body begins the work and returns, the
// run keeps its task and stays in the queues, and the scheduler looks in on the work from the event
// loop's idle time (ContinueTask) until it is done, when the run ends as any other. Meanwhile the
// local runs execute, and a stop request ends the work at the next look.
//
// Destroying a run: use Dispose. A run whose body is on the stack (the notebook was closed while
// it yielded) cannot be freed there: Dispose asks it to stop, detaches it from everything that
// could still reach it, and the run is deleted when its body has unwound. Any other run is
// deleted at once.
//
// States: 0 no input, 1 ready, 2 started, 4 running, 5 suspended (display only), 6 finished,
// 7 copied (a copy of a running run), 8 saved (stored while started or running), 9 a network
// request saved while started or running, 10 failed.
//
// Change codes to the run's dependents (all delayed except 1401): 1101 results posted, 1103
// progress, 1104 failed or aborted, 1105 ended, 1401 being destroyed (at once).
//
// Stream format: the parameters, the input settings and the output settings as object records;
// byte priority; byte state as stored (2 and 4 store as 8, or 9 for a network request); byte
// auto-recalculate; unless the stored state is 7 or 8, the results list as an object record.
// Streams of version 7 or older hold one object for both settings (TAuxArgs); those of
// 0x01506000 or older the results list in place; version 0 has no auto-recalculate byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/Copyable.h"
#include "platform/core/Dependencies.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

class CAnalysisTask;
class CAnalysisYielder;
class TAnalysisArgs;
enum class ComputeStep : uint8_t;
class TAnalysisResults;
class TBlockStreamDocument;
class TInputArgs;
class TNotebookResults;
class TOutputArgs;
class TSequenceReference;
class TView;

constexpr ClassID_AC kAnalysisClassID = 0x10000;

enum : int32_t {
  kRunNoInput = 0,
  kRunReady = 1,
  kRunStarted = 2,
  kRunRunning = 4,
  kRunSuspended = 5,
  kRunFinished = 6,
  kRunCopied = 7,
  kRunSaved = 8,
  kRunSavedRequest = 9,
  kRunFailed = 10,
};

enum : ChangeID_AC {
  kResultsPosted = 1101,
  kRunProgress = 1103,
  kRunFailedChange = 1104,
  kRunEnded = 1105,
  kRunDestroyed = 1401,
};

// The colours of status texts (QuickDraw's numbers): red and black.
constexpr int32_t kStatusRed = 205;
constexpr int32_t kStatusBlack = 33;

class TAnalysis : public TObject, public MCopyable, public MStreamable_AC, public MDependable_AC {
 public:
  TAnalysis();  // for reading: nothing, state 0
  // The parameters of the registry entry of the id (none is the logic error), the input (owned,
  // may be null) and, with input, output settings into a notebook (ids 52 and 53 not).
  TAnalysis(int32_t analysisID, TInputArgs* input);
  // Sends 1401, leaves the queues, tells a task that has not run yet to forget it, then deletes
  // the results, output, input and parameters. A run whose body is on the stack must be disposed
  // of with Dispose.
  ~TAnalysis() override;
  TAnalysis& operator=(const TAnalysis&) = delete;

  // Deletes the run now, or (its body on the stack) once the body has unwound.
  static void Dispose(TAnalysis* run);
  // A run made with the defaults for the id: the front document's marked sequences and output
  // settings as the parameters want them.
  static std::unique_ptr<TAnalysis> NewWithDefaults(int32_t analysisID);
  // The number of runs a batch makes for n input sequences.
  static int32_t CountRuns(int32_t batchMode, bool summary, int32_t sequences);

  // A deep copy: a running run is copied as copied (7); progress starts again; no task.
  TAnalysis* Clone(TEventHandler* handler) const override;
  // A copy whose results list is empty (the template of a recalculation); the run's own results
  // are not copied.
  std::unique_ptr<TAnalysis> CloneWithoutResults();
  ClassID_AC GetClassID() const { return kAnalysisClassID; }
  ClassID_AC GetStreamSignature() const override { return kAnalysisClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  void AddMemorySize(int64_t& memory, int32_t mode, bool includeSelf) const;

  // ---- Names and status ----
  // The parameters' name, ": ", the input's name.
  Str255 GetTitle() const;
  Str255 GetInputName() const;
  Str255 GetArgsName() const;
  Str255 GetTableName() const;
  bool ProducesNotebookResults() const;
  bool IsInternetRequest() const;
  // "failed", "saved" or "copied" in red, "cancelled" in black for a run the user stopped; else
  // "-" for a network request or the percent in black.
  void GetStatusText(Str255& text, int32_t& color) const;

  int32_t GetState() const { return fState; }
  // The run ended failed because it was asked to stop, not because something went wrong. Not in
  // the run's stored form: the results view that owns the run stores it with itself and marks the
  // run read back.
  bool WasCancelled() const { return fState == kRunFailed && fCancelled; }
  void MarkCancelled() { fCancelled = true; }
  // The failure that ended the body of the run last executed failed (none once it starts again
  // or when it was not a CException_AC), kept for the dependents told of it by kRunFailedChange.
  const CException_AC* GetFailure() const { return fFailure.get(); }
  // Set by a dependent that tells of the run's failures itself, in words about what it does with
  // the run's results: the run then shows no alert of its own. Not copied nor stored.
  void SetFailureShownByDependent(bool shown) { fFailureShownByDependent = shown; }
  void SetState(int32_t state) { fState = state; }
  int32_t GetPriority() const { return fPriority; }
  void SetPriority(int32_t priority) { fPriority = priority; }
  int16_t GetPercentDone() const { return fPercentDone; }
  bool GetAutoRecalc() const { return fAutoRecalc; }
  void SetAutoRecalc(bool on) { fAutoRecalc = on; }

  // ---- Parts ----
  TAnalysisArgs* GetArgs() const { return fArgs.get(); }
  TInputArgs* GetInputArgs() const { return fInputArgs.get(); }
  TOutputArgs* GetOutputArgs() const { return fOutputArgs.get(); }
  TCloneableList* GetResults() const { return fResults.get(); }
  // Result n from 1; 0 the last; null for another n.
  TAnalysisResults* GetResultsItem(int32_t n) const;
  // Replace (deleting the old; an object passed in is owned even when the call fails) and take.
  void SetArgs(std::unique_ptr<TAnalysisArgs> args);
  void SetInputArgs(std::unique_ptr<TInputArgs> input);
  void SetOutputArgs(std::unique_ptr<TOutputArgs> output);
  std::unique_ptr<TInputArgs> TakeInputArgs();
  std::unique_ptr<TOutputArgs> TakeOutputArgs();

  // ---- Running ----
  // 1 without input; the input's or the parameters' code; else the table is loaded and 0.
  int32_t CheckRunnable();
  // Makes the runs of this template for the input by the batch mode, prepares and queues each.
  // On a failure every run of the list is disposed of, and the failure passes on.
  void RunForInputs(std::vector<TAnalysis*>& runs, const TInputArgs* input, const TOutputArgs* output);
  void PrepareRun();
  void PrepareSummaryRun();
  void PostResults(TCloneableList* results);
  void StartTask();
  // The body: unless stopped, Execute then FinishRun; the task is let go at the end. When the
  // work goes on in steps, the run keeps its task and the scheduler continues it.
  virtual void Run();
  // Runs the analysis (state running); a failure ends it failed, with an alert unless it was
  // cancelled. Answers kWaiting when the work goes on in steps.
  ComputeStep Execute();
  // Whether the parameters compute in steps (a run in summary mode computes in one call).
  bool ComputesInSteps() const;
  void FinishRun();
  void Abort();
  // Records the percent (a summary run scales it over every sequence); when it changed and
  // notify is set, tells the dependents and the scheduler, then yields and checks for cancel.
  void ReportProgress(int16_t percent, bool notify);
  void YieldAndCheckCancel();
  // The check of YieldAndCheckCancel without the yield: the silent cancel when the run was asked
  // to stop or its notebook was closed.
  void CheckCancel();

  bool HasTask() const { return fTask != nullptr; }
  CAnalysisTask* GetTask() const { return fTask.get(); }
  bool IsExecuting() const { return fExecuting; }
  int64_t GetTotalLength() const { return fTotalLength; }
  void SetSummaryLengths(int64_t finished, int64_t current, int64_t total);

 protected:
  TAnalysis(const TAnalysis& other, TEventHandler* handler);

 private:
  friend class TAnalysisScheduler;
  void RunSummary();
  TAnalysis* MakeRun(std::unique_ptr<TInputArgs> input, const TOutputArgs* output, bool summary);
  TBlockStreamDocument* OutputDocument() const;
  // The notebook that receives the results was closed while the run computed.
  bool OutputClosed() const;
  void Detach();
  // What the run's task executes (the remote call of the old system).
  static void ExecuteTask(const std::shared_ptr<CAnalysisTask>& task);
  // Looks in on the work of a run that waits (next step, or the end of the run); answers whether
  // it still waits.
  static bool ContinueTask(const std::shared_ptr<CAnalysisTask>& task);
  enum class BodyPart : uint8_t { kBegin, kContinue };
  // The part of the work with the failure handling of Execute.
  ComputeStep ExecuteStep(BodyPart part);

  int32_t fState = kRunNoInput;
  int32_t fPriority = 0;
  int16_t fPercentDone = 0;
  // Summary runs: residues already analysed, of the sequence being analysed, of every input
  // sequence. 64-bit: whole genomes and many of them exceed what 32-bit products can hold.
  int64_t fFinishedLength = 0;
  int64_t fCurrentLength = 0;
  int64_t fTotalLength = 0;
  bool fAutoRecalc = false;
  std::unique_ptr<TAnalysisArgs> fArgs;
  std::unique_ptr<TInputArgs> fInputArgs;
  std::unique_ptr<TOutputArgs> fOutputArgs;
  std::unique_ptr<TCloneableList> fResults;
  std::shared_ptr<CAnalysisTask> fTask;
  std::shared_ptr<CAnalysisYielder> fYielder;
  TBlockStreamDocument* fOutputDocument = nullptr;  // where the prepared run puts its data
  bool fExecuting = false;
  bool fDisposeWhenDone = false;
  bool fCancelled = false;
  std::unique_ptr<CException_AC> fFailure;
  bool fFailureShownByDependent = false;
};

// A holder of the input and output settings in files of stream version 7 and older; read only.
class TAuxArgs : public TObject, public MStreamable_AC {
 public:
  TAuxArgs();
  ~TAuxArgs() override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC&) const override {}
  std::unique_ptr<TInputArgs> fInput;
  std::unique_ptr<TOutputArgs> fOutput;
};

// The summary table of a summary-mode run (its class belongs to the results output): one row
// per input sequence with what the run's result for it found.
class MSummaryResults {
 public:
  virtual ~MSummaryResults();
  virtual void AddRowFromResult(const TSequenceReference& reference, TNotebookResults& result) = 0;
};
// Makes the summary results (a TAnalysisResults that is an MSummaryResults) for the output
// document, title, row count and flags (2, plus 1 for pattern finds).
using SummaryResultsMaker = TAnalysisResults* (*)(TBlockStreamDocument* owner, const Str255& title,
                                                  int32_t rows, int32_t flags);
void SetSummaryResultsMaker(SummaryResultsMaker maker);

void RegisterAnalysisClasses();
// Every class of the framework, in this order: TAnalysis and TAuxArgs, the parameters with their
// older names, the input and output settings, the result objects, the data sets, the sequence
// stream and the title format.
void RegisterAnalysisFrameworkClasses();
