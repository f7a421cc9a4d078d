// The fixture of the analysis framework's tests: the residue tables and the views resource file,
// the framework's classes registered, a stand-in for the sequence documents holding open DNA and
// peptide documents, a scheduler, a scratch block-stream document standing for the notebook that
// receives results (with a view of it as the output location), and test parameters registered
// under the class ids of three registry entries (each sequence, pairs, all together).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisResults.h"
#include "analysis/AnalysisScheduler.h"
#include "analysis/DataSets.h"
#include "analysis/InputArgs.h"
#include "analysis/OutputArgs.h"
#include "app/BlockStreamDocument.h"
#include "platform/framework/View.h"
#include "sequence/SequenceSpecifier.h"
#include "tests/sequence/SequenceDocumentFakes.h"
#include "tests/sequence/SequenceFileTestSupport.h"

namespace quillon::test {

// Registry entries the test parameters stand for.
constexpr int32_t kEachSequenceID = 7;   // composition: DNA, each sequence
constexpr int32_t kPairsID = 9;          // dot matrix: DNA, pairs
constexpr int32_t kAllTogetherID = 52;   // multiple alignment: DNA, all together

// Parameters whose computation the tests control: they make one notebook result with a point
// set, read their first input to its end in pieces, report progress and call the hooks.
class TTestArgs : public TAnalysisArgs {
 public:
  TTestArgs() = default;
  TTestArgs(const TTestArgs& other, TEventHandler* handler) : TAnalysisArgs(other, handler), fNetwork(other.fNetwork) {}
  bool IsInternetRequest() override { return fNetwork; }
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;

  // Shared by every copy: what the runs did.
  struct Log {
    int32_t computed = 0;
    int32_t cleanedUp = 0;
    std::vector<int32_t> inputLengths;
    std::vector<int32_t> inputCounts;
    int32_t stepsDone = 0;
  };
  static Log& GetLog();
  // Called at every step of a computation (from 1); may throw, abort or dispose of the run.
  static std::function<void(TAnalysis& run, int32_t step)>& StepHook();
  // Steps of a computation and the percent reported after each.
  static int32_t& Steps();
  // The view kind of the results made (0: no view).
  static int16_t& ViewKind();
  // When set, makes the run's result (its first data set must be a point set) in place of a
  // plain notebook result.
  static std::function<TNotebookResults*(TBlockStreamDocument* owner)>& ResultsMaker();
  bool fNetwork = false;
};

template <int32_t ClassID>
class TTestArgsOf : public TTestArgs {
 public:
  TTestArgsOf() = default;
  TTestArgsOf(const TTestArgsOf& other, TEventHandler* handler) : TTestArgs(other, handler) {}
  TTestArgsOf* Clone(TEventHandler* handler) const override { return new TTestArgsOf(*this, handler); }
  int32_t GetClassID() const override { return ClassID; }
};

// A view of the notebook that receives results: the output location's container.
class TNotebookStandIn : public TView {};

// A results view as the results views' module makes them: built from the view resource of the
// result's kind (27001 for kind 17 in the tests' resources). Like those, it takes its run when the
// run's results are posted and disposes of it when it goes; a run ended elsewhere is forgotten.
class TFakeResultsView : public TView, public MResultsView {
 public:
  ~TFakeResultsView() override;
  void SetResultsTitle(const Str255& title) override { fTitle = title; }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  Str255 fTitle;
  std::vector<ChangeID_AC> fChanges;
  TAnalysis* fRun = nullptr;  // owned once posted
};

class FakeNotebooks : public MNotebookServices {
 public:
  void CaptureViewPlacement(ViewPlacement& placement, TView* view) override;
  void RestorePlacedView(const ViewPlacement& placement, TView* view) override;
  void DetachPlacedView(ViewPlacement& placement) override;
  std::vector<TView*> CollectNotebookViews() override { return notebooks; }
  TView* NewNotebookView() override;
  std::vector<TView*> notebooks;
  std::vector<std::unique_ptr<TView>> placed;  // the results views put in a notebook
  // When set, places the results views instead (in a figure container of the test, which then
  // owns them).
  std::function<void(TView*)> place;
  std::vector<std::unique_ptr<TView>> made;
  int32_t newNotebooks = 0;
};

class AnalysisTest : public SequenceFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The parameters classes the tests run: the test parameters here (the analyses' own tests
  // register the real ones).
  virtual void RegisterArgsClasses();
  // Resources compiled for the test and opened in front of the views resource file.
  virtual std::string TestResources() const;

  // An open sequence document of the kind (1 DNA, 2 peptide) with its token file.
  FakeSequenceDocument& OpenDocument(const std::string& token, int32_t kind = 1);
  TSequence* Add(FakeSequenceDocument& document, const std::string& name, const std::string& residues);
  // A specifier of one sequence of the document (whole, or the range start..end).
  std::unique_ptr<TSequenceReference> Reference(FakeSequenceDocument& document, TSequence* sequence);
  // Input settings naming the sequences, each by its own reference.
  std::unique_ptr<TInputArgs> InputOf(FakeSequenceDocument& document, const std::vector<TSequence*>& sequences);
  // Output settings placing results in the stand-in notebook.
  std::unique_ptr<TOutputArgs> OutputToNotebook();
  // The runs' bodies executed as the event loop would, and the work of runs in steps continued
  // until it is done; answers how many bodies ran.
  int32_t RunTasks();

  std::unique_ptr<FakeServices> fServices;
  std::vector<std::unique_ptr<FakeSequenceDocument>> fDocuments;
  std::unique_ptr<TAnalysisScheduler> fScheduler;
  std::unique_ptr<TBlockStreamDocument> fNotebook;
  std::unique_ptr<TNotebookStandIn> fNotebookView;
  FakeNotebooks fNotebooks;
};

// The bytes of a stream, from its start.
std::string StreamBytes(CStream_AC& stream);

}  // namespace quillon::test
