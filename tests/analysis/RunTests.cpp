// Analysis runs: the registry, batches by mode, the run body with its progress, cancel and
// failures, disposing of a run from inside its own yield, the scheduler's queues, and runs stored
// and read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/AnalysisYield.h"
#include "analysis/OutputArgs.h"
#include "app/StorageErrors.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Application.h"
#include "platform/resources/Alerts.h"
#include "sequence/SequenceSupport.h"
#include "tests/analysis/AnalysisTestSupport.h"

using namespace quillon::test;

namespace {

class CListener : public MDependable_AC {
 public:
  void DoUpdate(ChangeID_AC change, MDependable_AC*, void* data) override {
    changes.push_back(change);
    if (change == kRunStateChanged || change == kRunProgressChanged) runs.push_back(static_cast<TAnalysis*>(data));
  }
  int32_t Count(ChangeID_AC change) const { return int32_t(std::count(changes.begin(), changes.end(), change)); }
  std::vector<ChangeID_AC> changes;
  std::vector<TAnalysis*> runs;
};

// Owns the runs a test makes; disposes of them at the end.
struct CRuns {
  ~CRuns() {
    for (TAnalysis* run : list) TAnalysis::Dispose(run);
  }
  std::vector<TAnalysis*> list;
};

class Runs : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    fDocument = &OpenDocument("dna");
    for (int i = 1; i <= 3; ++i) fSequences.push_back(Add(*fDocument, "s" + std::to_string(i), std::string(size_t(100 * i), 'A')));
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert.message);
      return int16_t(1);
    });
    ClearLastAlert();
  }
  void TearDown() override {
    SetAlertPresenter({});
    SetAnalysisYieldFunction({});
    AnalysisTest::TearDown();
  }
  // A template of the entry with the given sequences as input and the notebook as output.
  std::unique_ptr<TAnalysis> Template(int32_t id, int32_t sequences) {
    std::vector<TSequence*> input(fSequences.begin(), fSequences.begin() + sequences);
    auto analysis = std::make_unique<TAnalysis>(id, InputOf(*fDocument, input).release());
    analysis->SetOutputArgs(OutputToNotebook());
    return analysis;
  }
  FakeSequenceDocument* fDocument = nullptr;
  std::vector<TSequence*> fSequences;
  std::vector<std::string> fAlerts;
};

std::vector<std::string> InputNames(TAnalysis& run) {
  std::vector<std::string> names;
  TSequenceSpecifierList* list = run.GetInputArgs()->GetSpecifiers();
  for (ArrayIndex_AC i = 1; i <= list->GetCount(); ++i) names.push_back(list->SpecifierAt(i)->GetName());
  return names;
}

}  // namespace

TEST_F(Runs, TheRegistryHoldsFiftyAnalysesInItsOrder) {
  EXPECT_EQ(RegistryEntryAt(0).analysisID, 59);
  EXPECT_EQ(RegistryEntryAt(49).analysisID, 15);
  const AnalysisRegistryEntry* dotMatrix = FindRegistryEntry(10);
  ASSERT_NE(dotMatrix, nullptr);
  EXPECT_EQ(dotMatrix->argsClassID, 0x2000F);
  EXPECT_EQ(dotMatrix->SequenceKind(), kProteinAnalysis);
  EXPECT_EQ(dotMatrix->BatchMode(), kBatchPairs);
  EXPECT_EQ(dotMatrix->TableKind(), 4);
  EXPECT_EQ(FindRegistryEntry(11)->flags & 0xC00, 0xC00);  // carried for the parameters
  EXPECT_EQ(FindRegistryEntry(9)->auxiliaryID, FindRegistryEntry(10)->auxiliaryID);
  EXPECT_EQ(FindRegistryEntry(3), nullptr);
  EXPECT_EQ(FindRegistryEntryForArgsClass(0x2003E)->analysisID, 52);
  const OSType types[] = {0, 'Tab9', 'Tab5', 'Tab7', 'Tab6', 'Tab4', 0};
  for (int32_t kind = 0; kind <= 6; ++kind) EXPECT_EQ(AnalysisTableKindToFileType(kind), types[kind]);
  EXPECT_THROW(TAnalysis(3, nullptr), std::logic_error);
  TAnalysis ready(kEachSequenceID, InputOf(*fDocument, {fSequences[0]}).release());
  EXPECT_EQ(ready.GetState(), kRunReady);
  ASSERT_NE(ready.GetOutputArgs(), nullptr);
  EXPECT_TRUE(ready.GetOutputArgs()->ProducesNotebookResults());
  EXPECT_EQ(ready.GetArgs()->GetAnalysisID(), kEachSequenceID);
  EXPECT_EQ(ready.GetArgs()->GetAuxiliaryID(), 23034);
  TAnalysis alignment(kAllTogetherID, InputOf(*fDocument, {fSequences[0]}).release());
  EXPECT_FALSE(alignment.GetOutputArgs()->ProducesNotebookResults());
  TAnalysis bare(kEachSequenceID, nullptr);
  EXPECT_EQ(bare.GetState(), kRunNoInput);
  EXPECT_EQ(bare.GetOutputArgs(), nullptr);
}

TEST_F(Runs, BatchesMakeOneRunPerSequencePairOrAll) {
  struct Case {
    int32_t id;
    int32_t sequences;
    std::vector<std::vector<std::string>> inputs;
  };
  const Case cases[] = {
      {kEachSequenceID, 3, {{"s1"}, {"s2"}, {"s3"}}},
      {kEachSequenceID, 1, {{"s1"}}},
      {kPairsID, 3, {{"s1", "s2"}, {"s1", "s3"}}},
      {kPairsID, 1, {{"s1", "s1"}}},
      {kAllTogetherID, 3, {{"s1", "s2", "s3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " over " + std::to_string(c.sequences));
    std::unique_ptr<TAnalysis> analysis = Template(c.id, c.sequences);
    CRuns runs;
    analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
    ASSERT_EQ(runs.list.size(), c.inputs.size());
    EXPECT_EQ(TAnalysis::CountRuns(analysis->GetArgs()->GetBatchMode(), false, c.sequences), int32_t(c.inputs.size()));
    for (size_t i = 0; i < runs.list.size(); ++i) {
      EXPECT_EQ(InputNames(*runs.list[i]), c.inputs[i]);
      EXPECT_EQ(runs.list[i]->GetState(), kRunStarted);
    }
    EXPECT_EQ(analysis->GetState(), kRunReady);  // the template stays as it was
    EXPECT_EQ(RunTasks(), int32_t(runs.list.size()));
    for (TAnalysis* run : runs.list) EXPECT_EQ(run->GetState(), kRunFinished);
    EXPECT_EQ(TTestArgs::GetLog().inputCounts.back(), int32_t(c.inputs.back().size()));
  }
  for (int32_t mode : {kBatchEachSequence, kBatchPairs, kBatchAllTogether})
    EXPECT_EQ(TAnalysis::CountRuns(mode, false, 0), 0);
  EXPECT_EQ(TAnalysis::CountRuns(kBatchEachSequence, false, -2), 0);
  EXPECT_EQ(TAnalysis::CountRuns(kBatchEachSequence, true, 5), 1);
  EXPECT_EQ(TAnalysis::CountRuns(7, false, 5), 0);
  // Pairs over no sequence is a broken contract, and the batch leaves no run behind.
  std::unique_ptr<TAnalysis> empty = Template(kPairsID, 0);
  CRuns none;
  EXPECT_THROW(empty->RunForInputs(none.list, empty->GetInputArgs(), empty->GetOutputArgs()), std::logic_error);
  EXPECT_TRUE(none.list.empty());
  EXPECT_TRUE(fScheduler->GetDisplayRuns().empty());
}

TEST_F(Runs, ARunReportsItsProgressAndEnds) {
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 1);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  TAnalysis* run = runs.list.at(0);
  CListener listener, monitor;
  run->AddDependent(&listener);
  fScheduler->AddDependent(&monitor);
  std::vector<int16_t> seen;
  TTestArgs::StepHook() = [&](TAnalysis& r, int32_t) { seen.push_back(r.GetPercentDone()); };
  RunTasks();
  EXPECT_EQ(seen, (std::vector<int16_t>{0, 25, 50, 75}));
  EXPECT_EQ(run->GetState(), kRunFinished);
  EXPECT_EQ(run->GetPercentDone(), 0);
  EXPECT_EQ(listener.Count(kRunProgress), 4);
  EXPECT_EQ(listener.Count(kRunEnded), 1);
  EXPECT_EQ(listener.Count(kRunFailedChange), 0);
  EXPECT_EQ(monitor.Count(kRunProgressChanged), 4);
  EXPECT_EQ(TTestArgs::GetLog().inputLengths, (std::vector<int32_t>{100}));
  EXPECT_EQ(TTestArgs::GetLog().cleanedUp, 1);
  // The results were posted and filled.
  auto* result = dynamic_cast<TNotebookResults*>(run->GetResultsItem(1));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(static_cast<TGraphPoints*>(result->GetDataSet(1))->GetCount(), 4);
  EXPECT_EQ(run->GetResultsItem(0), result);
  EXPECT_EQ(run->GetResultsItem(2), nullptr);
  Str255 status;
  int32_t color = 0;
  run->GetStatusText(status, color);
  EXPECT_EQ(status, "0 %");
  EXPECT_EQ(run->GetTitle(), "Composition: s1");
}

TEST_F(Runs, ProgressScalesOverSummaryRunsInSixtyFourBits) {
  TAnalysis run(kEachSequenceID, nullptr);
  int32_t yields = 0;
  SetAnalysisYieldFunction([&] { ++yields; });
  run.SetSummaryLengths(100, 300, 400);
  run.ReportProgress(50, false);
  EXPECT_EQ(run.GetPercentDone(), 62);  // (100 x 100 + 50 x 300) / 400
  // Whole genomes: 30 million residues done and 30 million at half way is three quarters, which
  // 32-bit products (above about 21 million residues) get wrong.
  run.SetSummaryLengths(30'000'000, 30'000'000, 60'000'000);
  run.ReportProgress(50, false);
  EXPECT_EQ(run.GetPercentDone(), 75);
  run.SetSummaryLengths(2'000'000'000, 1'000'000'000, 3'500'000'000LL);
  run.ReportProgress(100, false);
  EXPECT_EQ(run.GetPercentDone(), 85);
  // The same percent again sends nothing and does not yield.
  run.SetSummaryLengths(0, 0, 0);
  CListener listener;
  run.AddDependent(&listener);
  run.ReportProgress(40, true);
  run.ReportProgress(40, true);
  PerformDelayedNotifies();
  EXPECT_EQ(listener.Count(kRunProgress), 1);
  EXPECT_EQ(yields, 0);  // no yielder before the run is started
}

TEST_F(Runs, YieldsComeAtMostEveryTwelveTicks) {
  CAnalysisYielder yielder;
  int32_t yields = 0;
  SetAnalysisYieldFunction([&] { ++yields; });
  const uint32_t start = TickCount();
  while (TickCount() - start < 40) yielder.YieldIfDue();
  const uint32_t elapsed = TickCount() - start;
  EXPECT_GE(yields, 1);
  EXPECT_LE(uint32_t(yields), elapsed / 12 + 1);
}

TEST_F(Runs, CancelEndsTheRunFailedWithoutAnAlert) {
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 1);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  TAnalysis* run = runs.list.at(0);
  CListener listener;
  run->AddDependent(&listener);
  TTestArgs::StepHook() = [](TAnalysis& r, int32_t step) {
    if (step == 2) r.Abort();
  };
  const int32_t streams = fNotebook->CountActiveStreams();
  RunTasks();
  EXPECT_EQ(TTestArgs::GetLog().stepsDone, 2);  // stopped at the report after the second step
  EXPECT_EQ(run->GetState(), kRunFailed);
  EXPECT_EQ(run->GetResults()->GetCount(), 0);
  EXPECT_EQ(fNotebook->CountActiveStreams(), streams);  // the results' data went with them
  EXPECT_TRUE(fAlerts.empty());
  EXPECT_GE(listener.Count(kRunFailedChange), 1);
  EXPECT_EQ(listener.changes.back(), kRunEnded);
  EXPECT_EQ(TTestArgs::GetLog().cleanedUp, 1);
  Str255 status;
  int32_t color = 0;
  run->GetStatusText(status, color);
  EXPECT_EQ(status, "cancelled");
  EXPECT_EQ(color, kStatusBlack);
  EXPECT_TRUE(run->WasCancelled());
}

TEST_F(Runs, AFailureShowsItsNumberInTheErrorAlert) {
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 1);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  TTestArgs::StepHook() = [](TAnalysis&, int32_t step) {
    if (step == 3) ThrowCException(dskFulErr);
  };
  RunTasks();
  EXPECT_EQ(runs.list[0]->GetState(), kRunFailed);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("(error -34)"), std::string::npos) << fAlerts[0];
  EXPECT_EQ(GetLastAlert().id, 32100);
  EXPECT_FALSE(runs.list[0]->WasCancelled());
  Str255 status;
  int32_t color = 0;
  runs.list[0]->GetStatusText(status, color);
  EXPECT_EQ(status, "failed");
  EXPECT_EQ(color, kStatusRed);
}

// A run that fails is told in the words of its failure: a bare error of the file system as the
// analysis not completed, with the error described; the document store's refusal of the run's
// change as that change taken back, naming the document the run wrote into (its detail), which
// the reason then leaves out.
TEST_F(Runs, AFailureIsToldInTheWordsItCarries) {
  struct Case {
    const char* name;
    CException_AC failure;
    const char* said;  // Mac OS Roman
  };
  const Case cases[] = {
      {"bare", CException_AC(dskFulErr), "The analysis could not be completed (error -34).\rThe disk is full."},
      {"the store's", CException_AC(dskFulErr, StorageMessageNumber(kMsgChangeNotMade), "Notes"),
       "The change could not be made, so \xD2Notes\xD3 is as it was before it.\rThe disk is full."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 1);
    CRuns runs;
    analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
    TTestArgs::StepHook() = [&](TAnalysis&, int32_t step) {
      if (step == 2) throw c.failure;
    };
    fAlerts.clear();
    RunTasks();
    TTestArgs::StepHook() = nullptr;
    EXPECT_EQ(runs.list[0]->GetState(), kRunFailed);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0], c.said);
  }
}

TEST_F(Runs, AbortingAQueuedRunFailsItAtOnce) {
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 2);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  ASSERT_EQ(runs.list.size(), 2u);
  CListener listener;
  runs.list[1]->AddDependent(&listener);
  runs.list[1]->Abort();
  EXPECT_EQ(runs.list[1]->GetState(), kRunFailed);
  PerformDelayedNotifies();
  EXPECT_EQ(listener.Count(kRunFailedChange), 1);
  RunTasks();
  EXPECT_EQ(TTestArgs::GetLog().computed, 1);  // the aborted one computed nothing
  EXPECT_EQ(runs.list[0]->GetState(), kRunFinished);
  runs.list[0]->Abort();
  EXPECT_EQ(runs.list[0]->GetState(), kRunFinished);  // a finished run stays finished
}

// Closing a notebook while its run yields destroys the results view and with it the run, from
// inside the run's own yield. The run is only asked to stop there; it is freed when its body has
// unwound, so nothing on the stack refers to freed memory and nothing waits for itself.
TEST_F(Runs, ARunDisposedOfFromItsOwnYieldEndsAndIsFreedAfterwards) {
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 2);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  TAnalysis* first = runs.list[0];
  runs.list.erase(runs.list.begin());
  CListener view;
  first->AddDependent(&view);
  const int32_t streams = fNotebook->CountActiveStreams();
  bool disposed = false;
  SetAnalysisYieldFunction([&] {
    if (!disposed && first->GetPercentDone() >= 25) {
      disposed = true;
      TAnalysis::Dispose(first);  // the view goes: it disposes of its run
    }
  });
  // Every report yields (the yielder is due at once when time is made to pass).
  TTestArgs::StepHook() = [](TAnalysis& r, int32_t) {
    const uint32_t until = TickCount() + 13;
    while (TickCount() < until) Delay(1);
    (void)r;
  };
  RunTasks();
  EXPECT_TRUE(disposed);
  EXPECT_EQ(view.Count(kRunDestroyed), 1);
  EXPECT_EQ(TTestArgs::GetLog().stepsDone, 1 + 4);  // the first stopped after its first step
  EXPECT_EQ(TTestArgs::GetLog().computed, 2);       // the second ran on
  EXPECT_EQ(runs.list[0]->GetState(), kRunFinished);
  EXPECT_TRUE(fScheduler->GetDisplayRuns().empty());
  // The disposed run's results went with it; the second run's stay.
  EXPECT_EQ(fNotebook->CountActiveStreams(), streams + 1);
  // A queued run disposed of before its body began is freed at once; its task runs nothing.
  std::unique_ptr<TAnalysis> again = Template(kEachSequenceID, 1);
  CRuns queued;
  again->RunForInputs(queued.list, again->GetInputArgs(), again->GetOutputArgs());
  TAnalysis::Dispose(queued.list[0]);
  queued.list.clear();
  EXPECT_EQ(RunTasks(), 1);
  EXPECT_EQ(TTestArgs::GetLog().computed, 2);
}

TEST_F(Runs, TheSchedulerSuspendsBackgroundRunsAndStartsRequestsBeside) {
  auto queued = [&](int32_t priority, bool network) {
    auto run = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(*fDocument, {fSequences[0]}).release());
    run->SetPriority(priority);
    static_cast<TTestArgs*>(run->GetArgs())->fNetwork = network;
    return run;
  };
  std::unique_ptr<TAnalysis> background1 = queued(0, false), background2 = queued(0, false);
  std::unique_ptr<TAnalysis> foreground = queued(1, false), request1 = queued(1, true), request2 = queued(1, true);
  fScheduler->AddRun(background1.get());
  EXPECT_TRUE(background1->HasTask());
  fScheduler->AddRun(background2.get());
  EXPECT_FALSE(background2->HasTask());
  PerformDelayedNotifies();
  CListener monitor;
  fScheduler->AddDependent(&monitor);
  fScheduler->AddRun(foreground.get());
  PerformDelayedNotifies();
  EXPECT_EQ(monitor.Count(kRunStateChanged), 2);
  EXPECT_EQ(monitor.Count(kRunQueuesChanged), 1);
  EXPECT_EQ(background1->GetState(), kRunSuspended);
  EXPECT_EQ(background2->GetState(), kRunSuspended);
  EXPECT_TRUE(foreground->HasTask());
  fScheduler->AddRun(request1.get());
  fScheduler->AddRun(request2.get());
  EXPECT_TRUE(request1->HasTask());
  EXPECT_FALSE(request2->HasTask());
  EXPECT_EQ(fScheduler->GetDisplayRuns(),
            (std::vector<TAnalysis*>{foreground.get(), request1.get(), request2.get(), background1.get(), background2.get()}));
  // Starting twice makes one task and starts the percent again.
  foreground->ReportProgress(30, false);
  CAnalysisTask* task = foreground->GetTask();
  foreground->StartTask();
  EXPECT_EQ(foreground->GetTask(), task);
  EXPECT_EQ(foreground->GetPercentDone(), 0);
  // Removing a run that is not queued still rebuilds and tells.
  PerformDelayedNotifies();
  monitor.changes.clear();
  TAnalysis stray(kEachSequenceID, nullptr);
  fScheduler->RemoveRun(&stray);
  PerformDelayedNotifies();
  EXPECT_EQ(monitor.Count(kRunQueuesChanged), 1);
  fScheduler->RemoveDependent(&monitor);
}

// A scheduling pass made while a run's body yields leaves that run's state alone, and a body
// that ends well marks its run finished whatever a pass made of it meanwhile.
TEST_F(Runs, SchedulingWhileARunComputesDoesNotUnfinishIt) {
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 1);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  auto other = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(*fDocument, {fSequences[1]}).release());
  other->SetPriority(1);
  other->SetOutputArgs(OutputToNotebook());
  other->PrepareRun();
  TTestArgs::StepHook() = [&](TAnalysis& r, int32_t step) {
    if (step == 2 && &r == runs.list[0]) {
      fScheduler->AddRun(other.get());  // a foreground run arrives: background runs are suspended
      EXPECT_EQ(r.GetState(), kRunSuspended);
    }
  };
  RunTasks();
  EXPECT_EQ(runs.list[0]->GetState(), kRunFinished);
  fScheduler->RemoveRun(other.get());
}

TEST_F(Runs, StoredRunsKeepWhatTheirStateAllows) {
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 1);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  TAnalysis* run = runs.list[0];
  run->SetPriority(1);
  run->SetAutoRecalc(true);
  struct Case {
    int32_t state;
    bool network;
    int32_t stored;
    bool hasResults;
  };
  const Case cases[] = {{kRunStarted, false, kRunSaved, false}, {kRunRunning, false, kRunSaved, false},
                        {kRunRunning, true, kRunSavedRequest, true}, {kRunCopied, false, kRunCopied, false},
                        {kRunFinished, false, kRunFinished, true}, {kRunFailed, false, kRunFailed, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    run->SetState(c.state);
    static_cast<TTestArgs*>(run->GetArgs())->fNetwork = c.network;
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
    stream->WriteObject(run);
    stream->SetPosition(0);
    std::unique_ptr<TObject> object(stream->ReadObject());
    auto* read = dynamic_cast<TAnalysis*>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetState(), c.stored);
    EXPECT_EQ(read->GetPriority(), 1);
    EXPECT_TRUE(read->GetAutoRecalc());
    EXPECT_EQ(read->GetResults()->GetCount(), c.hasResults ? 1 : 0);
    ASSERT_NE(read->GetArgs(), nullptr);
    EXPECT_EQ(read->GetArgs()->GetAnalysisID(), kEachSequenceID);
    EXPECT_EQ(read->GetArgs()->GetName(), "Composition");
    EXPECT_EQ(InputNames(*read), (std::vector<std::string>{"s1"}));
    // Output settings come back without their place.
    ASSERT_NE(read->GetOutputArgs(), nullptr);
    EXPECT_EQ(read->GetOutputArgs()->GetLocation(), nullptr);
    EXPECT_FALSE(read->GetOutputArgs()->ProducesNotebookResults());
    EXPECT_TRUE(read->GetOutputArgs()->HasNewName());
    if (c.hasResults) {
      auto* result = dynamic_cast<TNotebookResults*>(read->GetResultsItem(1));
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->GetOwner(), fNotebook.get());
      // The copy read shares the stream of the original: it must not free it.
      result->GetDataSet(1)->ReleaseStream();
    }
    DeleteBlockStream(*stream);
  }
  // A copy of a running run is a copied run, without progress or task.
  run->SetState(kRunRunning);
  std::unique_ptr<TAnalysis> copy(run->Clone(nullptr));
  EXPECT_EQ(copy->GetState(), kRunCopied);
  EXPECT_FALSE(copy->HasTask());
  EXPECT_EQ(copy->GetPriority(), 1);
  run->SetState(kRunStarted);
  // Old streams: up to version 7 one object holds both settings; version 0 has no
  // auto-recalculate byte.
  CMemoryStream_AC old;
  old.WriteObject(nullptr);
  old.WriteObject(nullptr);
  old.WriteByte(0);
  old.WriteByte(kRunSaved);
  old.WriteLong(0x5A5A5A5A);
  old.SetPosition(0);
  gStreamVersion = 0;
  TAnalysis legacy;
  legacy.ReadFrom(old);
  gStreamVersion = kCurrentStreamVersion;
  EXPECT_EQ(legacy.GetState(), kRunSaved);
  EXPECT_FALSE(legacy.GetAutoRecalc());
  EXPECT_EQ(old.ReadLong(), 0x5A5A5A5A);
}

// This program stores a run that was going as saved; one stored as queued, started or running
// (by another writer) has no task behind it when read, and is stopped as saved, with its results
// list read past.
TEST_F(Runs, ARunStoredAsGoingIsReadAsStopped) {
  for (const int32_t state : {kRunStarted, kRunRunning, kRunSuspended}) {
    SCOPED_TRACE(state);
    CMemoryStream_AC stored;
    stored.WriteObject(nullptr);
    stored.WriteObject(nullptr);
    stored.WriteObject(nullptr);
    stored.WriteByte(0);
    stored.WriteByte(uint8_t(state));
    stored.WriteByte(0);
    stored.WriteObject(nullptr);  // the results list
    stored.WriteLong(0x5A5A5A5A);
    stored.SetPosition(0);
    TAnalysis read;
    read.ReadFrom(stored);
    EXPECT_EQ(read.GetState(), kRunSaved);
    EXPECT_EQ(stored.ReadLong(), 0x5A5A5A5A);
  }
}

// The first result makes its view from the view resource of its kind at the output location;
// the view hears the run's changes and carries the run's title.
TEST_F(Runs, PostedResultsPlaceTheirViewInTheNotebook) {
  TTestArgs::ViewKind() = 17;
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 1);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  ASSERT_EQ(fNotebooks.placed.size(), 1u);
  auto* view = dynamic_cast<TFakeResultsView*>(fNotebooks.placed[0].get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->fTitle, "Composition: s1");
  RunTasks();
  EXPECT_EQ(std::count(view->fChanges.begin(), view->fChanges.end(), kResultsPosted), 1);
  EXPECT_EQ(view->fChanges.back(), kRunEnded);
  // A view resource whose root is no results view is refused, and nothing is placed.
  TTestArgs::ViewKind() = 18;
  std::unique_ptr<TAnalysis> wrong = Template(kEachSequenceID, 1);
  CRuns none;
  EXPECT_THROW(wrong->RunForInputs(none.list, wrong->GetInputArgs(), wrong->GetOutputArgs()), std::logic_error);
  EXPECT_TRUE(none.list.empty());
  EXPECT_EQ(fNotebooks.placed.size(), 1u);
}

namespace {

// A summary table as the results output makes them: one row per input sequence.
class TFakeSummary : public TAnalysisResults, public MSummaryResults {
 public:
  void AddRowFromResult(const TSequenceReference& reference, TNotebookResults& result) override {
    rows.push_back(const_cast<TSequenceReference&>(reference).GetName() + " " +
                   std::to_string(static_cast<TGraphPoints*>(result.GetDataSet(1))->GetCount()));
  }
  static TAnalysisResults* Make(TBlockStreamDocument*, const Str255& title, int32_t rows, int32_t flags) {
    madeTitle = title;
    madeRows = rows;
    madeFlags = flags;
    return new TFakeSummary;
  }
  std::vector<std::string> rows;
  static inline Str255 madeTitle;
  static inline int32_t madeRows = 0;
  static inline int32_t madeFlags = 0;
};

}  // namespace

// In summary mode the analysis runs once over every input sequence, one after the other, into
// one summary table; its progress runs over the whole input.
TEST_F(Runs, SummaryRunsMakeOneRowPerSequence) {
  SetSummaryResultsMaker(&TFakeSummary::Make);
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 2);  // 100 and 200 residues
  analysis->GetArgs()->SetSummaryMode(true);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  ASSERT_EQ(runs.list.size(), 1u);
  EXPECT_EQ(TFakeSummary::madeRows, 2);
  EXPECT_EQ(TFakeSummary::madeFlags, 2);
  EXPECT_EQ(TFakeSummary::madeTitle, "Composition (Summary): s1 & s2");
  std::vector<int16_t> seen;
  TTestArgs::StepHook() = [&](TAnalysis& r, int32_t) { seen.push_back(r.GetPercentDone()); };
  RunTasks();
  SetSummaryResultsMaker(nullptr);
  TAnalysis* run = runs.list[0];
  EXPECT_EQ(run->GetState(), kRunFinished);
  auto* summary = dynamic_cast<TFakeSummary*>(run->GetResultsItem(1));
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->rows, (std::vector<std::string>{"s1 4", "s2 4"}));
  EXPECT_EQ(run->GetTotalLength(), 300);
  // (done x 100 + percent x current) / 300 before each step's report.
  EXPECT_EQ(seen, (std::vector<int16_t>{0, 8, 16, 25, 33, 50, 66, 83}));
}

// Closing the notebook that receives a run's results stops the run at its next yield point: the
// document stays until the event loop deletes it, and the run ends failed, without an alert.
TEST_F(Runs, ClosingTheNotebookStopsItsRun) {
  TApplication application;
  auto* notebook = new TBlockStreamDocument(nullptr);
  application.AddDocument(notebook);  // the application owns it
  TNotebookStandIn view;
  view.SetDocument(notebook);
  std::unique_ptr<TAnalysis> analysis = Template(kEachSequenceID, 1);
  ViewPlacement place;
  PlaceInContainer(place, &view);
  analysis->GetOutputArgs()->SetLocation(place);
  CRuns runs;
  analysis->RunForInputs(runs.list, analysis->GetInputArgs(), analysis->GetOutputArgs());
  TTestArgs::StepHook() = [&](TAnalysis&, int32_t step) {
    if (step == 2) notebook->Close(true);
  };
  const int32_t streams = notebook->CountActiveStreams();
  RunTasks();
  EXPECT_EQ(TTestArgs::GetLog().stepsDone, 2);
  EXPECT_EQ(runs.list[0]->GetState(), kRunFailed);
  EXPECT_TRUE(fAlerts.empty());
  EXPECT_EQ(notebook->CountActiveStreams(), streams);
  for (TAnalysis* run : runs.list) TAnalysis::Dispose(run);
  runs.list.clear();
}
