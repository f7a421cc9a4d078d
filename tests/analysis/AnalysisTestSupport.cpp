#include "tests/analysis/AnalysisTestSupport.h"

#include <chrono>
#include <thread>

#include "analyses/dna/ShuffleTransforms.h"
#include "analysis/NotebookPlacement.h"
#include "analysis/SequenceInputStream.h"
#include "analysis/TitleFormat.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/files/Files.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSupport.h"
#include "tools/rescomp/ResourceCompiler.h"
#include "platform/framework/Window.h"
#include "ui/ChildView.h"
#include "ui/ControlPanelItem.h"

namespace quillon::test {

namespace {

// Settings items of the registry entries the test parameters stand for.
constexpr const char* kTestResources = R"qrs(
resource 'CPin' 21034 "Composition" { fixedpstring 33 "Composition" int16 0 int16 21100 int16 23034 }
resource 'CPin' 21031 "Dot matrix" { fixedpstring 33 "Dot Matrix" int16 0 int16 21100 int16 23030 }
resource 'CPin' 21038 "Multiple alignment" { fixedpstring 33 "Multiple Alignment" int16 0 int16 21100 int16 23038 }
resource 'View' 21100 "Parameters panel" { view TAnalysisArgsView 'args' { location 0 0  size 200 300
  view TStaticText 'note' { location 12 12  size 20 260  text "Nothing to set." } } }
resource 'TEXT' 23034 "Composition help" { chars "Counts the bases of each sequence." }
resource 'View' 27001 "Results of kind 17" { view TFakeResultsView 'resv' { location 0 0  size 100 200 } }
resource 'View' 27002 "Not a results view (kind 18)" { view TView 'plan' { location 0 0  size 100 200 } }
)qrs";

// Stays at kResFileNotOpened until SetUp has opened the file, which tells TearDown whether there
// is anything to close.
ResFileRefNum gTestResources = kResFileNotOpened;

}  // namespace

// ---- Test parameters -----------------------------------------------------------------------------

TTestArgs::Log& TTestArgs::GetLog() {
  static Log log;
  return log;
}

std::function<void(TAnalysis&, int32_t)>& TTestArgs::StepHook() {
  static std::function<void(TAnalysis&, int32_t)> hook;
  return hook;
}

int32_t& TTestArgs::Steps() {
  // Zero or less makes Compute skip its loop, so its divisions by this value never meet a zero.
  static int32_t steps = 4;
  return steps;
}

int16_t& TTestArgs::ViewKind() {
  static int16_t kind = 0;
  return kind;
}

std::function<TNotebookResults*(TBlockStreamDocument*)>& TTestArgs::ResultsMaker() {
  static std::function<TNotebookResults*(TBlockStreamDocument*)> maker;
  return maker;
}

// Puts one result in the run's list, where Compute later fetches it as item 1.
void TTestArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  Require(results != nullptr);
  if (ResultsMaker()) {
    results->Append(ResultsMaker()(GetOutputDocument()));
    return;
  }
  // Held by a unique_ptr until the append, so that an exception while the point set is made does
  // not leak the result. Without an output document there is no point set, and Compute then adds
  // no points.
  auto result = std::make_unique<TNotebookResults>(GetOutputDocument(), ViewKind(), "Test results");
  if (GetOutputDocument() != nullptr) result->DataSets().Append(new T2DGraphPoints(GetOutputDocument()));
  results->Append(result.release());
}

// The log entries are written before the first step, so a run that its hook ends early has still
// recorded its input.
void TTestArgs::Compute() {
  Log& log = GetLog();
  ++log.computed;
  TSequenceStreamList* inputs = GetInputStreams();
  log.inputCounts.push_back(inputs != nullptr ? inputs->GetCount() : 0);
  TSequenceStream* input = GetInputStream(1);
  const int32_t length = input != nullptr ? input->GetLength() : 0;
  log.inputLengths.push_back(length);
  auto* result = dynamic_cast<TNotebookResults*>(GetRunResults()->At(1));
  TAnalysis& run = *GetRunAnalysis();
  const int32_t steps = Steps();
  std::vector<uint8_t> piece;
  for (int32_t step = 1; step <= steps; ++step) {
    if (input != nullptr) {
      // The pieces meet without gaps: a length of 10 in 4 steps is read as 0-2, 2-5, 5-7 and 7-10.
      // The product is taken in 64 bits because length times step can exceed 32 bits.
      const int32_t from = int32_t(int64_t(length) * (step - 1) / steps);
      const int32_t to = int32_t(int64_t(length) * step / steps);
      piece.resize(size_t(to - from));
      input->SetPosition(from);
      input->Read(piece.data(), to - from);
    }
    // The cast below is unchecked, so the first data set must be a point set. Step 3 adds the
    // point (3, 9).
    if (result != nullptr && result->DataSets().GetCount() > 0)
      static_cast<TGraphPoints*>(result->GetDataSet(1))->AddPoint(GraphPoint{float(step), float(step * step), 0});
    // Called before the step is counted: a hook that throws at step 3 leaves two steps counted and
    // the third unreported.
    if (StepHook()) StepHook()(run, step);
    ++log.stepsDone;
    // With 4 steps this reports 25, 50, 75 and 100; with 3 steps the division truncates to 33 and
    // 66 before 100.
    run.ReportProgress(int16_t(step * 100 / steps), true);
  }
}

void TTestArgs::CleanUp() {
  ++GetLog().cleanedUp;
  TAnalysisArgs::CleanUp();
}

// ---- Notebooks -----------------------------------------------------------------------------------

TFakeResultsView::~TFakeResultsView() {
  // Null when no results were posted or when the run has already ended elsewhere.
  if (fRun == nullptr) return;
  // Done before the disposal, so that the run's end sends no notice back to a view being
  // destroyed.
  fRun->RemoveDependent(this);
  TAnalysis::Dispose(fRun);
}

void TFakeResultsView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  fChanges.push_back(change);
  // A second posting of the same run is ignored; otherwise the view would dispose of the run it is
  // about to keep.
  if (change == kResultsPosted && changeData != nullptr && changeData != fRun) {
    if (fRun != nullptr) {
      fRun->RemoveDependent(this);
      TAnalysis::Dispose(fRun);
    }
    fRun = static_cast<TAnalysis*>(changeData);
  } else if (change == kRunDestroyed && changedObject == fRun) {
    // Only forgotten, since the run is already going; keeping the pointer would make the
    // destructor dispose of it a second time.
    fRun = nullptr;
  }
}

// A view without a superview, or a null view, gives a null container, which RestorePlacedView and
// DetachPlacedView refuse.
void FakeNotebooks::CaptureViewPlacement(ViewPlacement& placement, TView* view) {
  InitViewPlacement(placement);
  placement.kind = ViewPlacement::kNewChild;
  placement.view = view;
  placement.container = view != nullptr ? view->GetSuperView() : nullptr;
}

void FakeNotebooks::RestorePlacedView(const ViewPlacement& placement, TView* view) {
  Require(placement.container != nullptr);
  // Exactly one owner results: the test's container through the hook, or the placed list, which
  // TearDown empties.
  if (place) place(view);
  else placed.emplace_back(view);
}

void FakeNotebooks::DetachPlacedView(ViewPlacement& placement) {
  Require(placement.container != nullptr);
  InitViewPlacement(placement);
}

// The made list owns the view, while the notebooks list holds a plain pointer so that
// CollectNotebookViews finds it too.
TView* FakeNotebooks::NewNotebookView() {
  ++newNotebooks;
  made.push_back(std::make_unique<TNotebookStandIn>());
  notebooks.push_back(made.back().get());
  return made.back().get();
}

// ---- Fixture -------------------------------------------------------------------------------------

void AnalysisTest::SetUp() {
  SequenceFileTest::SetUp();
  gStreamVersion = kCurrentStreamVersion;
  RegisterCopyableClasses();
  RegisterControlPanelItemClasses();
  RegisterSequenceSpecifierClasses();
  RegisterAnalysisFrameworkClasses();
  RegisterDnaTransformClasses();
  // Virtual, so a derived fixture can put its own parameters classes in place of these.
  RegisterArgsClasses();
  // Opened after the views resource file, in front of it in the chain.
  ResourceFileImage image;
  CompileResourceText(TestResources(), ".", "analysis-test.qrs", image);
  const std::filesystem::path path = Dir() / "AnalysisTest.rsrc";
  image.Save(path);
  gTestResources = OpenResourceFile(path, fsRdPerm);
  // A failure returns from SetUp here. GoogleTest then skips the test body but still calls
  // TearDown, whose resets accept pointers that were never set.
  ASSERT_NE(gTestResources, kResFileNotOpened);
  TTestArgs::GetLog() = TTestArgs::Log{};
  TTestArgs::StepHook() = nullptr;
  TTestArgs::Steps() = 4;
  TTestArgs::ViewKind() = 0;
  TTestArgs::ResultsMaker() = nullptr;
  RegisterFrameworkViewClasses();
  // The name must match the one in view resource 27001, from which the view is built.
  RegisterClass<TFakeResultsView>("TFakeResultsView");
  fServices = std::make_unique<FakeServices>();
  SetSequenceDocumentServices(fServices.get());
  FreeTreeCache();
  fScheduler = std::make_unique<TAnalysisScheduler>();
  fNotebook = std::make_unique<TBlockStreamDocument>(nullptr);
  fNotebookView = std::make_unique<TNotebookStandIn>();
  fNotebookView->SetDocument(fNotebook.get());
  fNotebooks.notebooks = {fNotebookView.get()};
  SetNotebookServices(&fNotebooks);
  // Delivers what the setup itself queued, so that the test starts with no notices waiting.
  PerformDelayedNotifies();
}

void AnalysisTest::TearDown() {
  // Delivers queued notices while the views they concern and the notebook services are still in
  // place.
  PerformDelayedNotifies();
  SetNotebookServices(nullptr);
  // A results view with no notebook window to reveal it in went to a window of its own: the window
  // goes with the view (the test owns the view, the window only shows it).
  for (auto& view : fNotebooks.placed) {
    auto* figure = dynamic_cast<TChildView*>(view.get());
    TWindow* window = figure != nullptr ? figure->GetWindow() : nullptr;
    if (window == nullptr || (figure->GetFlags() & kFigureOpenInOwnWindow) == 0) continue;
    figure->CloseOwnWindow();
    window->Close();
  }
  // Destroys the views, and each disposes of the run it still holds; hence before the scheduler
  // goes.
  fNotebooks.placed.clear();
  fScheduler.reset();
  // The view goes first because it was given a pointer to the document.
  fNotebookView.reset();
  fNotebook.reset();
  FreeTreeCache();
  fDocuments.clear();
  SetSequenceDocumentServices(nullptr);
  if (gTestResources != kResFileNotOpened) CloseResFile(gTestResources);
  gTestResources = kResFileNotOpened;
  SequenceFileTest::TearDown();
}

void AnalysisTest::RegisterArgsClasses() {
  // Each id appears twice, as the template argument that GetClassID answers and as the id
  // registered, and the two must agree.
  RegisterClass<TTestArgsOf<0x2000C>>("TCompositionArgs", 0x2000C);
  RegisterClass<TTestArgsOf<0x2000E>>("TDotMatrixArgs", 0x2000E);
  RegisterClass<TTestArgsOf<0x2003E>>("TDnaMultipleAlignArgs", 0x2003E);
}

std::string AnalysisTest::TestResources() const { return kTestResources; }

// Any kind other than 1 gets the peptide file type. The reference returned stays valid when more
// documents are opened, because the vector holds pointers and not the documents themselves.
FakeSequenceDocument& AnalysisTest::OpenDocument(const std::string& token, int32_t kind) {
  const std::filesystem::path path = Dir() / token;
  // Creates the empty file first, so that there is one to carry the type and creator.
  WriteFileBytes(path, "");
  WriteTypeAndCreator(path, kind == 1 ? 'TmpD' : 'TmpP', 'Quil');
  fDocuments.push_back(std::make_unique<FakeSequenceDocument>(Host(), kind, SpecFromPath(path)));
  fServices->documents.push_back(fDocuments.back().get());
  return *fDocuments.back();
}

TSequence* AnalysisTest::Add(FakeSequenceDocument& document, const std::string& name, const std::string& residues) {
  TSequence* s = document.fTree.AddNewSequence(0, name, kTreeNewEntryFlags, 0);
  s->InsertResidues(0, residues.data(), int32_t(residues.size()));
  return s;
}

std::unique_ptr<TSequenceReference> AnalysisTest::Reference(FakeSequenceDocument& document, TSequence* sequence) {
  return std::make_unique<TSequenceReference>(document.GetSequenceKind(), &document, sequence->GetUniqueID());
}

// The sequences must all belong to the given document, since their references and the kind are
// taken from it.
std::unique_ptr<TInputArgs> AnalysisTest::InputOf(FakeSequenceDocument& document,
                                                  const std::vector<TSequence*>& sequences) {
  TSequenceSpecifierList list;
  for (TSequence* s : sequences) list.AppendSpecifier(Reference(document, s).release());
  return std::make_unique<TInputArgs>(&list, document.GetSequenceKind());
}

// Counts only bodies run by RunPendingTasks, not continued steps. It returns once no work is
// waiting and no task is pending, including tasks that continued work has queued.
int32_t AnalysisTest::RunTasks() {
  int32_t count = fScheduler->RunPendingTasks();
  // Work in steps waits on transfers that end on threads of their own.
  while (fScheduler->ContinueWaitingTasks() > 0 || fScheduler->HasPendingTasks()) {
    // Gives the transfer threads time to finish instead of spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    count += fScheduler->RunPendingTasks();
  }
  return count;
}

std::unique_ptr<TOutputArgs> AnalysisTest::OutputToNotebook() {
  auto output = std::make_unique<TOutputArgs>(false, true);
  ViewPlacement placement;
  PlaceInContainer(placement, fNotebookView.get());
  output->SetLocation(placement);
  return output;
}

// Moves the stream's position and does not put it back. An empty stream gives an empty string
// without a read.
std::string StreamBytes(CStream_AC& stream) {
  std::string bytes(size_t(stream.GetSize()), '\0');
  stream.SetPosition(0);
  if (!bytes.empty()) stream.ReadBytes(bytes.data(), int64_t(bytes.size()));
  return bytes;
}

}  // namespace quillon::test
