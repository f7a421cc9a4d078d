// Analysis results in notebooks: runs of the analysis framework place their results views into a
// notebook at free places (never overlapping, the pages growing when no column has room), and a
// notebook with styled text, a floating figure, a text box and a results view saves and reopens
// as it was (a second save writes the same bytes).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Analysis.h"
#include "app/BlockStreamDocument.h"
#include "analysis/DataSets.h"
#include "analysis/AnalysisResults.h"
#include "platform/core/TextUtils.h"
#include "platform/resources/Alerts.h"
#include "analysis/AnalysisYield.h"
#include "analysis/GraphResults.h"
#include "analysis/NotebookPlacement.h"
#include "analysis/ResultsView.h"
#include "app/DocumentKinds.h"
#include "app/Quillon.h"
#include "main/Startup.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookLists.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseAdapters.h"
#include "notebook/ProseEngine.h"
#include "notebook/Sidebar.h"
#include "notebook/ViewPlacement.h"
#include "platform/files/Files.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Pictures.h"
#include "ui/Magnification.h"
#include "platform/gfx/Offscreen.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"
#include "tests/analysis/GraphTestSupport.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/Shapes.h"

namespace quillon::test {
namespace {

std::string FileBytes(const std::filesystem::path& path) { return ReadFileBytes(path); }

class NotebookResults : public GraphViewTest {
 protected:
  void SetUp() override {
    PrepareProgram();
    GraphViewTest::SetUp();
    InstallNotebookServices();  // the program's, in place of the stand-in of the analysis tests
    // The application without the program's services: the runs go to the scheduler of the
    // analysis tests.
    fApp = std::make_unique<TQuillon>();
    fApp->SetUpMenuBar();
    fSequences = &OpenDocument("dna");
    fSequence = Add(*fSequences, "p53", std::string(400, 'A'));
    TTestArgs::ViewKind() = kGraphViewKind;
    TTestArgs::ResultsMaker() = [](TBlockStreamDocument* owner) -> TNotebookResults* {
      ResidueNumbering numbering;
      InitDefaultResidueNumbering(numbering);
      return new TResidueResults(owner, kGraphViewKind, "Hydropathy", 1, numbering, 400, 0, 40);
    };
  }
  void TearDown() override {
    while (!fApp->GetDocuments().empty()) fApp->GetDocuments().back()->Close(true);
    fApp->EmptyCommandHistory();
    RunTasks();
    PerformDelayedNotifies();
    fApp.reset();
    qttest::Settle();
    ClearMenuBar();
    GraphViewTest::TearDown();
    // The analysis fixture closes the views resource file it opened, which may be the program's.
    if (GetResource('View', kNotebookWindow) == nullptr) OpenViewsResourceFile();
  }
  TNotebookDocument* NewNotebook() {
    auto* document = dynamic_cast<TNotebookDocument*>(fApp->NewDocumentWithTitle(kNewNotebookCommand, "Results"));
    EXPECT_NE(document, nullptr);
    qttest::Settle();
    return document;
  }
  // One run of the test analysis over the sequence into the notebook, started (its results view
  // is placed when its first results are posted).
  TAnalysis* StartRunInto(TNotebookView* notebook) {
    auto analysis = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(*fSequences, {fSequence}).release());
    auto output = std::make_unique<TOutputArgs>(false, true);
    ViewPlacement placement;
    PlaceInContainer(placement, notebook);
    output->SetLocation(placement);
    analysis->SetOutputArgs(std::move(output));
    std::vector<TAnalysis*> runs;
    analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? nullptr : runs[0];
  }
  // One run of the test analysis over the sequence into the notebook; its view once placed.
  TResultsView* RunInto(TNotebookView* notebook) {
    const size_t before = notebook->GetChildren().size();
    StartRunInto(notebook);
    RunTasks();
    PerformDelayedNotifies();
    if (notebook->GetChildren().size() != before + 1) {
      ADD_FAILURE() << "no view placed";
      return nullptr;
    }
    return dynamic_cast<TResultsView*>(notebook->GetChildren().back());
  }
  // Opens the view in a window of its own: from its place (a placeholder left there) or as an
  // appendix.
  static void OpenInItsWindow(TNotebookView* notebook, TResultsView* view, bool appendix) {
    if (appendix) {
      ASSERT_TRUE(view->RemoveFromParent(false, Str255{}));
      notebook->MakeAppendixes().AddAppendix("Hydropathy of p53", view);
      view->RevealInWindow(true);
    } else {
      ASSERT_TRUE(view->OpenInOwnWindow());
    }
    qttest::Settle();
  }
  // The notebook saved under the path, closed and opened again.
  TNotebookDocument* SaveCloseAndOpen(TNotebookDocument* document, const std::filesystem::path& path) {
    document->SaveAs(SpecFromPath(path));
    document->Close(true);
    qttest::Settle();
    TFile* file = fApp->MakeFile(kOpenCommand);
    file->SpecifyPath(path);
    return dynamic_cast<TNotebookDocument*>(fApp->OpenOld(kOpenCommand, file));
  }
  static bool Overlap(const VRect& a, const VRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }

  std::unique_ptr<TQuillon> fApp;
  FakeSequenceDocument* fSequences = nullptr;
  TSequence* fSequence = nullptr;
};

TEST_F(NotebookResults, ARunPlacesItsResultsViewInTheNotebookAtAFreePlace) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = document->GetNotebookView();
  TResultsView* view = RunInto(notebook);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetAnalysis()->GetState(), kRunFinished);
  EXPECT_EQ(view->GetSuperView(), notebook);
  EXPECT_EQ(view->GetDocument(), document);
  const VRect page = notebook->GetPageRect(1, false);
  EXPECT_GE(view->GetBounds().top, page.top);
  EXPECT_GE(view->GetBounds().left, page.left);
  EXPECT_LE(view->GetBounds().right, page.right);
  // The text flows around it.
  EXPECT_EQ(CountProseExclusions(notebook->GetDoc()), 1);
  EXPECT_TRUE(document->IsChanged());
}

// Mend: the search for a free place always ends; with no room left in any column the view goes
// below the lowest figure and the pages grow.
TEST_F(NotebookResults, ManyRunsArePlacedWithoutOverlapAndThePagesGrow) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = document->GetNotebookView();
  const int32_t pagesBefore = notebook->GetPageLayout().pageCount;
  std::vector<TResultsView*> views;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    TResultsView* view = RunInto(notebook);
    ASSERT_NE(view, nullptr);
    views.push_back(view);
  }
  for (size_t i = 0; i < views.size(); ++i)
    for (size_t j = i + 1; j < views.size(); ++j)
      EXPECT_FALSE(Overlap(views[i]->GetBounds(), views[j]->GetBounds())) << i << " " << j;
  EXPECT_GT(notebook->GetPageLayout().pageCount, pagesBefore);
  EXPECT_GE(notebook->GetFrame().bottom, views.back()->GetFrame().bottom);
}

TEST_F(NotebookResults, FindingAPlaceEndsWhenNoColumnHasRoom) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = document->GetNotebookView();
  // A figure filling the first page's whole column.
  const VRect page = notebook->GetPageRect(1, false);
  TChildView* big = MakeRectangleFigure(notebook, page);
  VRect wanted{0, 0, 300, 400};
  FindFreeFigurePlace(notebook, wanted, VRect{});
  EXPECT_FALSE(Overlap(wanted, big->GetBounds()));
  EXPECT_GE(wanted.top, big->GetBounds().bottom);
  EXPECT_EQ(wanted.Height(), 300);
  // Wider than any column: still placed below everything.
  VRect wide{0, 0, 100, 5000};
  FindFreeFigurePlace(notebook, wide, VRect{});
  EXPECT_GE(wide.top, big->GetBounds().bottom);
}

// Mend: in a landscape notebook of two columns whose first column was full, a figure wider than a
// column went to the top of the second, half of it past the page's right edge, and printed cut.
// A figure goes where it fits across: a narrow one into the second column, a wide one on to the
// first column of the next page.
TEST_F(NotebookResults, AFigureWiderThanTheRoomRightOfAColumnGoesWhereItFits) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = document->GetNotebookView();
  PageLayout layout = notebook->GetPageLayout();
  ASSERT_TRUE(SetPaperSize(layout, 612, 792));
  layout.columns = 2;
  notebook->SetPageLayout(layout);
  ASSERT_EQ(notebook->GetPageLayout().columns, 2);
  // The text columns: two on the first page, then the first of the second page.
  const VRect first = notebook->GetPageRect(1, false), second = notebook->GetPageRect(2, false);
  const VRect nextPage = notebook->GetPageRect(3, false);
  ASSERT_EQ(second.top, first.top);
  ASSERT_GT(nextPage.top, first.bottom);
  // The first column full of figures, one under another.
  for (int32_t top = first.top; top + 60 <= first.bottom; top += 60 + 2 * kFigureSpacing)
    MakeRectangleFigure(notebook, VRect{top, first.left, top + 60, first.left + 100});
  const int32_t pageRight = second.right;
  const struct {
    const char* figure;
    int32_t width;
    VPoint topLeft;
  } cases[] = {
      {"narrower than a column", second.Width() - 10, VPoint{second.top, second.left}},
      {"as wide as both columns", pageRight - first.left, VPoint{nextPage.top, nextPage.left}},
      {"a little wider than a column", second.Width() + 20, VPoint{nextPage.top, nextPage.left}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.figure);
    VRect wanted{0, 0, 120, c.width};
    FindFreeFigurePlace(notebook, wanted, VRect{});
    EXPECT_EQ(wanted.Width(), c.width);
    EXPECT_EQ(wanted.left, c.topLeft.h);
    EXPECT_GE(wanted.top, c.topLeft.v);
    EXPECT_LE(wanted.right, pageRight);
    for (TChildView* figure : notebook->GetChildren()) EXPECT_FALSE(Overlap(wanted, figure->GetOuterBounds()));
  }
}

// Figures below a results view that grew over them move down clear of it (and the figures under
// those in turn), as a new view's place is kept clear of the others: one that no longer fits in
// its column goes to the top of the next. The text flows around them where they went. Figures
// drawn over the view as it was (a frame around a motif, one crossing its foot) stay where the
// user put them.
TEST_F(NotebookResults, FiguresBelowAResultsViewThatGrewMakeRoomAndThoseOnItStay) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = document->GetNotebookView();
  TResultsView* view = RunInto(notebook);
  ASSERT_NE(view, nullptr);
  VRect column, next;
  ASSERT_TRUE(FindColumnAt(notebook, VPoint{view->GetBounds().top, view->GetBounds().left}, column));
  const VRect before = view->GetOuterBounds();
  const VRect b = view->GetBounds();
  // Below the view, in what it grows over: a figure, another right under that one and a third
  // beside the first, near the foot of the column.
  const int32_t lower = (b.bottom + column.bottom) / 2;
  TChildView* covered = MakeRectangleFigure(notebook, VRect{lower, b.left + 20, lower + 40, b.left + 120});
  const VRect c = covered->GetOuterBounds();
  TChildView* under = MakeRectangleFigure(notebook, VRect{c.bottom + 20, b.left, c.bottom + 60, b.left + 60});
  TChildView* beside =
      MakeRectangleFigure(notebook, VRect{column.bottom - 50, b.left + 200, column.bottom - 20, b.left + 300});
  // On the view: around a motif, and across its foot.
  TChildView* onIt = MakeRectangleFigure(notebook, VRect{b.top + 10, b.left + 30, b.top + 40, b.left + 90});
  TChildView* acrossFoot = MakeRectangleFigure(notebook, VRect{b.bottom - 20, b.left + 150, b.bottom + 20, b.left + 190});
  const VRect onItWas = onIt->GetBounds(), acrossFootWas = acrossFoot->GetBounds();
  // The view grows to the foot of its column.
  view->SetBounds(VRect{b.top, b.left, column.bottom - 4, b.right}, false);
  ASSERT_TRUE(Overlap(covered->GetOuterBounds(), view->GetOuterBounds()));
  notebook->MakeRoomBelow(view, before);
  ASSERT_TRUE(FindColumnAt(notebook, VPoint{notebook->GetPageRect(2, false).top + 1, b.left}, next));
  for (TChildView* moved : {covered, beside}) {
    EXPECT_EQ(moved->GetOuterBounds().top, next.top);
    EXPECT_GE(moved->GetOuterBounds().top, view->GetOuterBounds().bottom + kFigureSpacing);
  }
  EXPECT_EQ(covered->GetBounds().left, b.left + 20);
  EXPECT_GE(under->GetOuterBounds().top, covered->GetOuterBounds().bottom + kFigureSpacing);
  EXPECT_EQ(onIt->GetBounds(), onItWas);
  EXPECT_EQ(acrossFoot->GetBounds(), acrossFootWas);
  StyledDoc doc = notebook->GetDoc();
  int32_t flowTop = -1;
  for (int32_t n = 1; n <= CountProseExclusions(doc); ++n)
    if (GetProseExclusionRef(doc, n) == covered->GetID()) flowTop = GetProseExclusion(doc, n).top;
  EXPECT_EQ(flowTop, notebook->GetChildExclusionRect(covered).top);
}

// Recalculate ends a view's run again: a view that keeps its size moves nothing, neither what the
// user drew over it nor the figures close below it.
TEST_F(NotebookResults, ARunEndingAgainLeavesTheDrawingsOnItsViewWhereTheyAre) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = document->GetNotebookView();
  TResultsView* view = RunInto(notebook);
  ASSERT_NE(view, nullptr);
  const VRect b = view->GetBounds();
  const VRect drawn[] = {
      {b.top + 10, b.left + 30, b.top + 40, b.left + 90},                  // around a motif
      {b.top + b.Height() / 3, b.left + 100, b.top + b.Height() / 3 + 25, b.left + 200},  // over a peak
      {b.bottom - 20, b.left + 10, b.bottom + 30, b.left + 80},            // across its foot
      {b.bottom + 4, b.left + 220, b.bottom + 30, b.left + 300},           // close below it
  };
  std::vector<std::pair<TChildView*, VRect>> figures;
  for (const VRect& frame : drawn) {
    TChildView* figure = MakeRectangleFigure(notebook, frame);
    figures.emplace_back(figure, figure->GetBounds());
  }
  view->GetAnalysis()->Changed(kRunEnded, view->GetAnalysis());
  EXPECT_EQ(view->GetBounds(), b);
  for (const auto& [figure, was] : figures) EXPECT_EQ(figure->GetBounds(), was) << was.top << "," << was.left;
}

// A results view open in a window of its own is taken out of its place and a new view put in the
// same place: with a placeholder left in the notebook, the placeholder then stands for the new
// view; as an appendix, the new view is listed among the appendixes under its name. Either way the
// window stays and takes the new view's name.
TEST_F(NotebookResults, AViewInItsOwnWindowIsDetachedAndItsPlaceTakenByTheNewView) {
  struct Case {
    const char* name;
    bool appendix;
  };
  for (const Case& c : {Case{"with a placeholder", false}, Case{"as an appendix", true}}) {
    SCOPED_TRACE(c.name);
    TNotebookDocument* document = NewNotebook();
    TNotebookView* notebook = document->GetNotebookView();
    TResultsView* old = RunInto(notebook);
    ASSERT_NE(old, nullptr);
    OpenInItsWindow(notebook, old, c.appendix);
    TWindow* window = old->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window, notebook->GetWindow());
    TChildView* placeholder = old->GetPlaceholder();
    EXPECT_EQ(placeholder != nullptr, !c.appendix);

    ViewPlacement place;
    CaptureViewPlacement(place, old);
    EXPECT_EQ(place.kind, c.appendix ? ViewPlacement::kAppendixWindow : ViewPlacement::kOwnWindowWithPlaceholder);
    EXPECT_EQ(place.identifier, old->GetID());
    DetachPlacedView(place);
    EXPECT_EQ(place.view, nullptr);
    EXPECT_EQ(old->GetSuperView(), nullptr);
    EXPECT_EQ(old->GetDocument(), nullptr);
    EXPECT_EQ(old->GetFlags() & kFigureOpenInOwnWindow, 0);
    if (c.appendix) {
      EXPECT_EQ(notebook->GetAppendixes()->GetCount(), 0);
    } else {
      EXPECT_EQ(placeholder->GetOriginal(), placeholder);  // it stands for no view now
      EXPECT_EQ(old->GetPlaceholder(), nullptr);
    }
    EXPECT_EQ(fApp->GetLastCommand(), nullptr);  // nothing left to undo into the detached view

    TChildView* fresh = MakeToolPrototype(kRectViewKind);
    fresh->GetInfo()->SetName("Recalculated");
    RestorePlacedView(place, fresh);
    qttest::Settle();
    EXPECT_EQ(fresh->GetWindow(), window);
    EXPECT_EQ(fresh->GetDocument(), document);
    EXPECT_EQ(fresh->GetID(), place.identifier);
    EXPECT_NE(fresh->GetFlags() & kFigureOpenInOwnWindow, 0);
    EXPECT_EQ(window->GetTitle(), "Recalculated");
    if (c.appendix) {
      ASSERT_EQ(notebook->GetAppendixes()->GetCount(), 1);
      EXPECT_EQ(notebook->GetAppendixes()->GetFigure(1), fresh);
    } else {
      EXPECT_EQ(placeholder->GetOriginal(), fresh);
      EXPECT_EQ(fresh->GetPlaceholder(), placeholder);
    }
    delete old;
    document->Close(true);
    qttest::Settle();
  }
}

// Closing a notebook closes the windows its results views are open in, whether a placeholder
// stands for the view in the notebook or the view is an appendix.
TEST_F(NotebookResults, ClosingTheNotebookClosesTheWindowsOfItsResults) {
  for (const bool appendix : {false, true}) {
    SCOPED_TRACE(appendix ? "as an appendix" : "with a placeholder");
    TNotebookDocument* document = NewNotebook();
    TNotebookView* notebook = document->GetNotebookView();
    TResultsView* view = RunInto(notebook);
    ASSERT_NE(view, nullptr);
    OpenInItsWindow(notebook, view, appendix);
    ASSERT_NE(view->GetWindow(), notebook->GetWindow());
    document->Close(true);
    qttest::Settle();
    for (TWindow* window : TDispatcher::Get()->GetWindows()) EXPECT_EQ(dynamic_cast<TFigureWindow*>(window), nullptr);
  }
}

TEST_F(NotebookResults, ANotebookWithTextFiguresAndResultsReopensAsItWasSaved) {
  const std::filesystem::path first = Dir() / "Assay.nbk";
  const std::filesystem::path second = Dir() / "Assay again.nbk";
  std::string savedText;
  VRect rectBounds, boxBounds, resultsBounds;
  TNotebookDocument* document = NewNotebook();
  {
    TNotebookView* notebook = document->GetNotebookView();
    const std::string text = "Hydropathy of p53 before and after the mutation.\rThe plot follows.";
    notebook->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), true, false);
    ProseStyle bold;
    bold.faceBits = 1;
    bold.faceMask = 1;
    bold.pointSize = 18 << 16;
    bold.sizeUniform = true;
    bold.color = RGBColor{65535, 0, 0};
    bold.colorUniform = true;
    SetProseStyle(notebook->GetDoc(), 0, 10, bold, 0);
    TChildView* rect = MakeRectangleFigure(notebook, VRect{400, 300, 470, 500});
    notebook->SetChildTextFlow(rect, 1, true);
    TChildView* box = MakeToolPrototype(kSidebarViewKind);
    static_cast<TShapeView*>(box)->SetBounds(VRect{500, 60, 560, 260}, false);
    notebook->AddChild(box, false, false);
    static_cast<TSidebarView*>(box)->GetPane()->SetTextFromString("A note in a box", false);
    TResultsView* results = RunInto(notebook);
    ASSERT_NE(results, nullptr);
    savedText = notebook->GetText(0, notebook->GetTextLength());
    rectBounds = rect->GetBounds();
    boxBounds = box->GetBounds();
    resultsBounds = results->GetBounds();
    document = SaveCloseAndOpen(document, first);
  }
  ASSERT_NE(document, nullptr);
  TNotebookView* notebook = document->GetNotebookView();
  EXPECT_EQ(notebook->GetText(0, notebook->GetTextLength()), savedText);
  const ProseStyle style = GetProseStyle(notebook->GetDoc(), 0, 10);
  EXPECT_EQ(style.faceBits & 1, 1);
  EXPECT_EQ(style.pointSize >> 16, 18);
  EXPECT_EQ(style.color.red, 65535);
  EXPECT_EQ(GetProseStyle(notebook->GetDoc(), 11, 20).faceBits & 1, 0);
  const std::vector<TChildView*> children = notebook->GetChildren();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0]->GetBounds(), rectBounds);
  EXPECT_EQ(children[0]->GetTextFlow(), 1);
  EXPECT_EQ(notebook->GetFloatingChildren().size(), 1u);
  auto* box = dynamic_cast<TSidebarView*>(children[1]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetBounds(), boxBounds);
  EXPECT_EQ(box->GetPane()->GetText(0, box->GetPane()->GetTextLength()), "A note in a box");
  auto* results = dynamic_cast<TResultsView*>(children[2]);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->GetBounds(), resultsBounds);
  ASSERT_NE(results->GetAnalysis(), nullptr);
  EXPECT_EQ(results->GetAnalysis()->GetState(), kRunFinished);
  EXPECT_EQ(CountProseExclusions(notebook->GetDoc()), 2);
  EXPECT_FALSE(document->IsChanged());
  // Saved again unchanged, the file has the same bytes.
  document->SaveAs(SpecFromPath(second));
  const std::string a = FileBytes(first), b = FileBytes(second);
  EXPECT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b) << "the second save differs";
}

// Mend: after another program cut a notebook's file short or wrote into it, Save As was refused.
// Into another file it now writes the text and the figures whose data is whole, leaving out, and
// naming, a results view whose data sets lay in the bytes spoiled.
TEST_F(NotebookResults, SaveAsAfterAnotherProgramSpoiledAResultsViewsDataLeavesThatViewOut) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    // The run's sequences lie in a document never saved: the saves go on without that reference.
    if (alert.id == kReferencesToUntitledAlert) return int16_t(2);
    alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  for (const Spoiling how : {Spoiling::kCutShort, Spoiling::kWrittenInto}) {
    SCOPED_TRACE(how == Spoiling::kCutShort ? "cut short" : "written into");
    const std::filesystem::path path = Dir() / "Assay.nbk", other = Dir() / "Assay kept.nbk";
    std::filesystem::remove(other);
    TNotebookDocument* document = NewNotebook();
    TNotebookView* notebook = document->GetNotebookView();
    const std::string text = "Hydropathy of p53.";
    notebook->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), true, false);
    MakeRectangleFigure(notebook, VRect{400, 300, 470, 500});
    TResultsView* results = RunInto(notebook);
    ASSERT_NE(results, nullptr);
    const auto* item = dynamic_cast<const TNotebookResults*>(results->GetAnalysis()->GetResults()->At(1));
    ASSERT_TRUE(item != nullptr && item->DataSets().GetCount() >= 1);
    const uint16_t data = uint16_t(item->DataSets().At(1)->GetStreamID());
    document->SaveAs(SpecFromPath(path));
    // Another program spoils the data set's bytes in the file.
    const Common::Range range = LocateStreamInClosedFile(SpecFromPath(path), data);
    ASSERT_GT(range.length, 16);
    SpoilFileAt(path, size_t(range.start) + 8, how, 8);

    alerts.clear();
    document->SaveAs(SpecFromPath(other));
    // One alert names the view left out (its words are checked with the sequence figures: this
    // program's fixture reads no string lists of the document store).
    EXPECT_EQ(alerts.size(), 1u);
    document->Close(true);
    qttest::Settle();
    TFile* file = fApp->MakeFile(kOpenCommand);
    file->SpecifyPath(other);
    document = dynamic_cast<TNotebookDocument*>(fApp->OpenOld(kOpenCommand, file));
    ASSERT_NE(document, nullptr);
    notebook = document->GetNotebookView();
    EXPECT_EQ(notebook->GetText(0, notebook->GetTextLength()), text);
    ASSERT_EQ(notebook->GetChildren().size(), 1u);
    EXPECT_EQ(notebook->GetChildren()[0]->GetBounds(), (VRect{400, 300, 470, 500}));
    document->Close(true);
    qttest::Settle();
  }
}

// A notebook whose results figure holds a run, or run parameters, of a class no program knows
// (one byte of the file changed) is refused by name as damaged, as other damaged notebooks are:
// not opened with a figure that no save could store, nor refused for a lack of memory.
TEST_F(NotebookResults, ANotebookWhoseRunOrParametersAreOfNoKnownClassIsRefusedAsDamaged) {
  const std::filesystem::path saved = Dir() / "Assay.nbk";
  TNotebookDocument* document = NewNotebook();
  ASSERT_NE(RunInto(document->GetNotebookView()), nullptr);
  document->SaveAs(SpecFromPath(saved));
  document->Close(true);
  qttest::Settle();
  const std::string bytes = FileBytes(saved);
  // The run's record: tag 1, class id 0x10000, its length, then the parameters' record (tag 1).
  const std::string run("\x01\x00\x01\x00\x00", 5);
  std::vector<size_t> found;
  for (size_t at = bytes.find(run); at != std::string::npos; at = bytes.find(run, at + 1))
    if (at + 14 <= bytes.size() && bytes[at + 9] == '\x01') found.push_back(at);
  ASSERT_EQ(found.size(), 1u);
  const size_t at = found.front();
  for (const size_t classByte : {at + 4, at + 13}) {
    SCOPED_TRACE(classByte - at);
    std::string damaged = bytes;
    damaged[classByte] = char(0xEE);
    const std::filesystem::path path = Dir() / "digest.nbk";
    WriteFileBytes(path, damaged);
    ExpectRefusedAsDamaged(*fApp, path);
  }
}

// A run that ended before it finished (cancelled while queued or while it computed, or failed)
// keeps its figure: the end counts as a change of the notebook (saved before, it asks to be saved
// again), and after Save, Close and Open the figure is where it was, with its message, on the
// page as it prints, and with its setup for Recalculate; so it is after a second save too. (The
// figure of a run that had lost its results was left out of the file and the text closed up over
// its place; the cancel did not count as a change.)
TEST_F(NotebookResults, ARunThatEndedUnfinishedKeepsItsFigureMessageAndSetupThroughSaveAndOpen) {
  enum class End { kCancelledQueued, kCancelledRunning, kFailed };
  const std::string cancelled = "Composition was cancelled before it finished. Use Recalculate to run it again.";
  const std::string failed = "Composition failed. Use Recalculate to run it again.";
  struct Case {
    End end;
    const char* what;
    const std::string& message;
  };
  for (const Case& c : {Case{End::kCancelledQueued, "cancelled while queued", cancelled},
                        Case{End::kCancelledRunning, "cancelled while it computed", cancelled},
                        Case{End::kFailed, "failed", failed}}) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = Dir() / "Unfinished.nbk";
    TNotebookDocument* document = NewNotebook();
    {
      TNotebookView* notebook = document->GetNotebookView();
      TAnalysis* run = StartRunInto(notebook);
      ASSERT_NE(run, nullptr);
      PerformDelayedNotifies();
      ASSERT_EQ(notebook->GetChildren().size(), 1u);
      const VRect bounds = notebook->GetChildren().back()->GetBounds();
      // Saved while the run is queued: nothing is left to save.
      document->SaveAs(SpecFromPath(path));
      ASSERT_FALSE(document->IsChanged());
      // What happens at the first yield of the run's body, once it computes.
      std::function<void()> atYield;
      if (c.end == End::kCancelledRunning) atYield = [run] { run->Abort(); };  // the monitor's Cancel Runs
      if (c.end == End::kFailed) atYield = [] { ThrowCException(dskFulErr); };
      SetAnalysisYieldFunction([&atYield] {
        if (std::function<void()> now = std::exchange(atYield, nullptr)) now();
      });
      ScopeGuard restoreYield([] { SetAnalysisYieldFunction({}); });
      // The run yields at its first check, its yielder being due by then.
      const uint32_t due = TickCount() + kAnalysisYieldInterval + 1;
      while (TickCount() < due) Delay(1);
      if (c.end == End::kCancelledQueued) run->Abort();
      RunTasks();
      PerformDelayedNotifies();
      ASSERT_EQ(run->GetState(), kRunFailed);
      EXPECT_TRUE(document->IsChanged());
      auto* view = dynamic_cast<TResultsView*>(notebook->GetChildren().back());
      ASSERT_NE(view, nullptr);
      ASSERT_EQ(view->GetStatusMessage(), c.message);
      // Saved, closed and opened twice: the second time from what the first reading gave.
      for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        document = SaveCloseAndOpen(document, path);
        ASSERT_NE(document, nullptr);
        notebook = document->GetNotebookView();
        ASSERT_EQ(notebook->GetChildren().size(), 1u);
        EXPECT_EQ(notebook->GetChildren().back()->GetBounds(), bounds);
        EXPECT_EQ(CountProseExclusions(notebook->GetDoc()), 1);  // the text still flows round it
        view = dynamic_cast<TResultsView*>(notebook->GetChildren().back());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetAnalysis(), nullptr);
        EXPECT_EQ(view->GetAnalysis()->GetState(), kRunFailed);
        EXPECT_EQ(view->GetStatusMessage(), c.message);
        EXPECT_FALSE(document->IsChanged());
      }
    }
    TNotebookView* notebook = document->GetNotebookView();
    auto* view = dynamic_cast<TResultsView*>(notebook->GetChildren().back());
    // The page shows it as it prints.
    auto* printer = dynamic_cast<TStdPrintHandler*>(notebook->GetBehaviorWithIdentifier('prnt'));
    ASSERT_NE(printer, nullptr);
    PicHandle page = printer->DrawPagePicture(1);
    ASSERT_NE(page, nullptr);
    struct CDrawnTexts : MPictureVisitor {
      void DrawText(const CPictureState&, Point, const std::string& text) override { all += text + "|"; }
      std::string all;
    } texts;
    ReadPicture(reinterpret_cast<const uint8_t*>(*page), GetHandleSize(page), texts);
    KillPicture(page);
    EXPECT_NE(texts.all.find(c.message + "|"), std::string::npos) << texts.all;
    // Recalculate… opens the setup the run was made with.
    struct CRecorder : MRecalculator {
      std::vector<std::pair<Str255, bool>> runs;
      bool RunAgain(TAnalysis& run, bool withPanel) override {
        runs.emplace_back(run.GetTitle(), withPanel);
        return true;
      }
    } recorder;
    MRecalculator* installed = GetRecalculator();
    SetRecalculator(&recorder);
    view->RecalculateWithPanel();
    SetRecalculator(installed);
    ASSERT_EQ(recorder.runs.size(), 1u);
    EXPECT_EQ(recorder.runs[0].first, "Composition: p53");
    EXPECT_TRUE(recorder.runs[0].second);
    document->Close(true);
    qttest::Settle();
  }
}

// The message of a figure whose run was cancelled is laid out at 100 % and shown at the notebook's
// zoom, as the rest of the page is: smaller at 50 %, larger at 200 %.
TEST_F(NotebookResults, TheMessageOfACancelledRunIsShownAtTheNotebooksZoom) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = document->GetNotebookView();
  TAnalysis* run = StartRunInto(notebook);
  ASSERT_NE(run, nullptr);
  PerformDelayedNotifies();
  run->Abort();
  RunTasks();
  PerformDelayedNotifies();
  auto* view = dynamic_cast<TResultsView*>(notebook->GetChildren().back());
  ASSERT_NE(view, nullptr);
  const std::string message = view->GetStatusMessage();
  ASSERT_FALSE(message.empty());
  struct Case {
    double divisor;
    int16_t size;
  };
  for (const Case& c : {Case{1.0, 9}, Case{2.0, 5}, Case{0.5, 18}}) {
    SCOPED_TRACE(c.divisor);
    notebook->SetScale(MakeMagnificationCode(c.divisor), false);
    const Rect frame = view->GetQDDisplayRect();
    PicHandle drawn = nullptr;
    {
      OffscreenGWorld world(32, frame);
      drawn = OpenPicture(&frame);
      view->Draw(view->GetExtent());
      ClosePicture();
    }
    ASSERT_NE(drawn, nullptr);
    struct CMessage : MPictureVisitor {
      void DrawText(const CPictureState& state, Point pen, const std::string& text) override {
        if (text != shown) return;
        size = state.txSize;
        at = pen;
      }
      std::string shown;
      int16_t size = 0;
      Point at{};
    } seen;
    seen.shown = message;
    ReadPicture(reinterpret_cast<const uint8_t*>(*drawn), GetHandleSize(drawn), seen);
    KillPicture(drawn);
    EXPECT_EQ(seen.size, c.size);
    EXPECT_GE(seen.at.h, frame.left);
  }
}

// A figure stored while its run went comes back saying so, without the results its run had not
// finished; saved again from there, it is stored again, as it was, and not left out of the file
// for want of the results that told its kind.
TEST_F(NotebookResults, AFigureSavedWhileItsRunWentIsKeptWhenSavedAgain) {
  const std::filesystem::path first = Dir() / "Going.nbk", second = Dir() / "Again.nbk";
  const std::string message = "Composition was saved before it finished. Use Recalculate to run it again.";
  TNotebookDocument* document = NewNotebook();
  TAnalysis* run = StartRunInto(document->GetNotebookView());
  ASSERT_NE(run, nullptr);
  PerformDelayedNotifies();
  ASSERT_EQ(document->GetNotebookView()->GetChildren().size(), 1u);
  document = SaveCloseAndOpen(document, first);
  for (const std::filesystem::path& path : {second, first}) {
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetNotebookView()->GetChildren().size(), 1u);
    auto* view = dynamic_cast<TResultsView*>(document->GetNotebookView()->GetChildren().back());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetStatusMessage(), message);
    document = SaveCloseAndOpen(document, path);
  }
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetNotebookView()->GetChildren().size(), 1u);
}

// The residues of a sequence handed to a text view while they are edited as text, and taken back
// with what was written over them.
TEST_F(NotebookResults, ASequencesResiduesGoIntoATextViewAndComeBackEdited) {
  TSequence* sequence = Add(*fSequences, "pUC19 site", "GAATTCGGATCC");
  TProseView view;
  view.SetProse(std::make_unique<TProse>());
  CProseSequenceText text(&view);
  sequence->SetTextEditView(&text);
  EXPECT_EQ(view.GetText(0, view.GetTextLength()), "GAATTCGGATCC");
  // Written over in place (the sequence keeps its length while its text is edited).
  std::unique_ptr<CStream_AC> stream = text.NewTextStream();
  stream->SetPosition(6);
  stream->WriteBytes("AAGCTT", 6);
  sequence->SetTextEditView(nullptr);
  EXPECT_EQ(Letters(sequence), "GAATTCAAGCTT");
}

// A click on a results view in a notebook selects it; a double click makes it the active figure,
// whose Results menu comes into the bar with its commands enabled; a click in the text ends that.
TEST_F(NotebookResults, AClickSelectsAResultsViewAndADoubleClickActivatesItsMenu) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = document->GetNotebookView();
  TResultsView* view = RunInto(notebook);
  ASSERT_NE(view, nullptr);
  TWindow* window = document->GetMainWindow();
  window->Select();
  qttest::Settle();
  const VRect frame = view->GetFrame();
  VPoint onView{(frame.top + frame.bottom) / 2, (frame.left + frame.right) / 2};
  VPoint inText{frame.bottom + 40, frame.left + 20};
  notebook->LocalToWindow(onView);
  notebook->LocalToWindow(inText);

  ClickAsAPerson(window, inText);
  ASSERT_FALSE(view->IsSelected());
  ClickAsAPerson(window, onView);
  EXPECT_TRUE(view->IsSelected());
  EXPECT_EQ(notebook->GetTargetChild(), nullptr);
  EXPECT_FALSE(IsMenuInBar(kResultsMenuID));
  // Recalculate… reaches the figure that is only selected: its run goes again, through the
  // analysis window.
  struct CRecorder : MRecalculator {
    std::vector<std::pair<TAnalysis*, bool>> runs;
    bool RunAgain(TAnalysis& run, bool withPanel) override {
      runs.emplace_back(&run, withPanel);
      return true;
    }
  } recorder;
  MRecalculator* installed = GetRecalculator();
  SetRecalculator(&recorder);
  fApp->SetUpMenus();
  EXPECT_TRUE(IsCommandEnabled(cRecalculateResults));
  fApp->MenuCommandChosen(cRecalculateResults);
  SetRecalculator(installed);
  ASSERT_EQ(recorder.runs.size(), 1u);
  EXPECT_EQ(recorder.runs[0].first, view->GetAnalysis());
  EXPECT_TRUE(recorder.runs[0].second);

  DoubleClickAsAPerson(window, onView);
  EXPECT_EQ(notebook->GetTargetChild(), view);
  EXPECT_TRUE(IsMenuInBar(kResultsMenuID));
  fApp->SetUpMenus();
  EXPECT_TRUE(IsCommandEnabled(cRecalculateResults));
  EXPECT_TRUE(IsCommandEnabled(cEditResultsFormat));

  ClickAsAPerson(window, inText);
  EXPECT_EQ(notebook->GetTargetChild(), nullptr);
  EXPECT_FALSE(IsMenuInBar(kResultsMenuID));
}

}  // namespace
}  // namespace quillon::test
