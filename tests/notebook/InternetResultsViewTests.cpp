// The figure of an older network request's exchange in a notebook: it shows the title and the
// shown sections as one text, its menu shows and hides the sections (scrolling to a section just
// shown), it is copied, printed and edited in its own window with scroll bars, and a notebook
// holding one saves and opens again showing the same text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analyses/comparison/InternetResults.h"
#include "analysis/Analysis.h"
#include "analysis/InputArgs.h"
#include "analysis/TitleFormat.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "notebook/ProseView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/SequenceSpecifier.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "textresults/InternetResultsView.h"
#include "ui/ChildView.h"
#include "ui/ViewPrinter.h"

namespace quillon::test {
namespace {

constexpr int32_t kNucleicFASTAAnalysis = 56;
const std::string kTitle = "FASTA of pBR322";
const std::string kQuery = "LIB=GENBANK\rSEQ=GAATTCTCATGTTTGACAGC\rEND\r";
const std::string kResults = "pBR322  4361 bp  100%\rpUC19   2686 bp   87%\r";

std::string Heading(const std::string& name) { return "\r--- " + name + " ---\r\r"; }

// A log of n numbered lines.
std::string LogOfLines(int n) {
  std::string log;
  for (int i = 1; i <= n; ++i) log += "Line " + std::to_string(i) + " of the exchange with the service.\r";
  return log;
}

class InternetResultsFigure : public NotebookTest {
 protected:
  // A figure of a FASTA request's exchange placed in the notebook, as an older notebook holds one:
  // the run finished, its one result with the query, the log and the results (no header).
  TInternetResultsView* AddExchange(TNotebookDocument* document, const std::string& log) {
    auto* view = dynamic_cast<TInternetResultsView*>(MakeFigureOfKind(kInternetViewKind, document));
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return nullptr;
    auto run = std::make_unique<TAnalysis>(kNucleicFASTAAnalysis, nullptr);
    TSequenceSpecifierList noInputs;  // the args take over its elements, not the list itself
    run->SetInputArgs(std::make_unique<TInputArgs>(&noInputs, 1));
    auto* results = new TInternetResults(document, kTitle);
    results->SetSectionText(InternetSection::kQuery, kQuery);
    results->SetSectionText(InternetSection::kLog, log);
    results->SetSectionText(InternetSection::kResults, kResults);
    run->GetResults()->Append(results);
    run->SetState(kRunFinished);
    view->SetResultsTitle(kTitle);
    view->AttachAnalysis(run.release(), false);
    view->SetBounds(VRect{30, 40, 230, 440}, false);
    ViewOf(document)->AddChild(view, false, false);
    qttest::Settle();
    return view;
  }
  static std::string TextOf(TInternetResultsView* view) {
    TProseView* text = view->GetTextView();
    return text != nullptr ? text->GetText(0, text->GetTextLength()) : std::string();
  }
  static TScroller* ScrollerOf(TInternetResultsView* view) { return view->GetTextView()->GetScroller(true); }
  // Whether the line of the text offset lies inside the scroller's visible part.
  static bool OffsetVisible(TInternetResultsView* view, int32_t offset) {
    TProseView* text = view->GetTextView();
    const LongRect line = ProseLineBoundsAt(text->GetDoc(), offset);
    TScroller* scroller = ScrollerOf(view);
    const int32_t top = scroller->GetTranslation().v;
    return line.top >= top && line.bottom <= top + scroller->GetSize().v;
  }
  static void Toggle(TInternetResultsView* view, CommandNumber command) {
    EXPECT_TRUE(view->HandleMenuCommand(command));
  }
};

TEST_F(InternetResultsFigure, AStoredFigureOpensWithTheTitleTheLogAndTheResultsAndSavesAgain) {
  const std::string log = "Connected to the mail server.\rRequest sent.\r";
  const std::string shown = kTitle + "\r\r" + Heading("Log") + log + Heading("Results") + kResults;
  const auto path = fDir.Path() / "exchange.nbk";
  {
    TNotebookDocument* document = NewNotebook("Exchange");
    TInternetResultsView* view = AddExchange(document, log);
    ASSERT_NE(view, nullptr);
    // Shown sections are not stored: the reopened figure shows the defaults.
    Toggle(view, cToggleInternetQuery);
    SaveAs(document, path);
    Close(document);
  }
  TNotebookDocument* reopened = OpenNotebook(path);
  ASSERT_NE(reopened, nullptr);
  ASSERT_EQ(ViewOf(reopened)->GetChildren().size(), 1u);
  auto* view = dynamic_cast<TInternetResultsView*>(ViewOf(reopened)->GetChildren().front());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(TextOf(view), shown);
  EXPECT_FALSE(view->GetTextView()->IsEditable());

  // The title in its own style, centred; the sections in Monaco 9, left aligned.
  StyledDoc doc = view->GetTextView()->GetDoc();
  const int32_t titleEnd = int32_t(kTitle.size()) + 2;
  const ProseStyle body = GetProseStyle(doc, titleEnd, int32_t(shown.size()));
  EXPECT_EQ(body.fontName, "Monaco");
  EXPECT_EQ(body.pointSize, Fixed(kInternetTextSize << 16));
  EXPECT_TRUE(body.sizeUniform);
  EXPECT_EQ(body.faceBits & body.faceMask, 0);
  EXPECT_EQ(GetProseParagraph(doc, 0, 1).justification, 1);
  EXPECT_EQ(GetProseParagraph(doc, titleEnd + 1, titleEnd + 2).justification, 0);

  // What the clipboard gets as plain text.
  EXPECT_TRUE(view->ProvidesFlavor('TEXT'));
  CMemoryStream_AC plain;
  view->WriteText(plain);
  std::string copied(size_t(plain.GetSize()), '\0');
  plain.SetPosition(0);
  plain.ReadBytes(copied.data(), int64_t(copied.size()));
  EXPECT_EQ(copied, shown);

  // Saved again, it opens again the same.
  const auto again = fDir.Path() / "again.nbk";
  SaveAs(reopened, again);
  Close(reopened);
  TNotebookDocument* third = OpenNotebook(again);
  ASSERT_NE(third, nullptr);
  ASSERT_EQ(ViewOf(third)->GetChildren().size(), 1u);
  EXPECT_EQ(TextOf(dynamic_cast<TInternetResultsView*>(ViewOf(third)->GetChildren().front())), shown);
}

TEST_F(InternetResultsFigure, TheMenuShowsAndHidesSectionsWithTextsThatFollowThem) {
  const std::string log = "Connected.\r";
  TNotebookDocument* document = NewNotebook("Exchange");
  TInternetResultsView* view = AddExchange(document, log);
  ASSERT_NE(view, nullptr);
  TWindow* window = WindowOf(document);
  VPoint middle{(view->GetFrame().top + view->GetFrame().bottom) / 2, (view->GetFrame().left + view->GetFrame().right) / 2};
  window->Select();
  qttest::Settle();
  DoubleClickAsAPerson(window, InWindow(ViewOf(document), middle));
  ASSERT_EQ(ViewOf(document)->GetTargetChild(), view);
  EXPECT_TRUE(view->GetTextView()->IsTarget());
  ASSERT_TRUE(IsMenuInBar(kInternetResultsMenuID));

  auto texts = [&] {
    fApp->SetUpMenus();
    return std::vector<std::string>{GetMenuCommandText(cToggleInternetQuery), GetMenuCommandText(cToggleInternetLog),
                                    GetMenuCommandText(cToggleInternetHeader),
                                    GetMenuCommandText(cToggleInternetResults)};
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{"Show Query", "Hide Log", "Show Header", "Hide Results"}));
  EXPECT_TRUE(IsCommandEnabled(cToggleInternetQuery));
  EXPECT_TRUE(IsCommandEnabled(cToggleInternetHeader));
  // Running the request again would only lose the kept exchange.
  EXPECT_FALSE(IsCommandEnabled(cRecalculateResults));
  EXPECT_FALSE(view->CanRecalculate());

  const std::string title = kTitle + "\r\r";
  // The log hidden: the results alone, without their heading.
  Toggle(view, cToggleInternetLog);
  EXPECT_EQ(TextOf(view), title + kResults);
  // The query shown: headings for both.
  Toggle(view, cToggleInternetQuery);
  EXPECT_EQ(TextOf(view), title + Heading("Query") + kQuery + Heading("Results") + kResults);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Hide Query", "Show Log", "Show Header", "Hide Results"}));
  // The header shown although the result has none: its heading with nothing under it.
  Toggle(view, cToggleInternetHeader);
  EXPECT_EQ(TextOf(view), title + Heading("Query") + kQuery + Heading("Header") + Heading("Results") + kResults);
  // Everything hidden but the title.
  Toggle(view, cToggleInternetQuery);
  Toggle(view, cToggleInternetHeader);
  Toggle(view, cToggleInternetResults);
  EXPECT_EQ(TextOf(view), title);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Show Query", "Show Log", "Show Header", "Show Results"}));
}

TEST_F(InternetResultsFigure, ShowingTheQueryScrollsToItAndHidingItScrollsNowhere) {
  TNotebookDocument* document = NewNotebook("Exchange");
  TInternetResultsView* view = AddExchange(document, LogOfLines(300));
  ASSERT_NE(view, nullptr);
  TScroller* scroller = ScrollerOf(view);
  ASSERT_NE(scroller, nullptr);
  ASSERT_GT(scroller->GetScrollLimit().v, 1000);
  scroller->ScrollTo(VPoint{scroller->GetScrollLimit().v, 0}, false);
  const int32_t queryAt = int32_t(kTitle.size() + 2 + Heading("Query").size());
  Toggle(view, cToggleInternetQuery);
  ASSERT_EQ(TextOf(view).substr(size_t(queryAt), kQuery.size()), kQuery);
  EXPECT_TRUE(OffsetVisible(view, queryAt));
  EXPECT_LT(scroller->GetTranslation().v, 200);

  scroller->ScrollTo(VPoint{1000, 0}, false);
  Toggle(view, cToggleInternetQuery);
  EXPECT_EQ(scroller->GetTranslation().v, 1000);
  // The results shown again after hiding them are scrolled to as well.
  Toggle(view, cToggleInternetResults);
  Toggle(view, cToggleInternetResults);
  const std::string text = TextOf(view);
  EXPECT_TRUE(OffsetVisible(view, int32_t(text.size() - kResults.size())));
}

TEST_F(InternetResultsFigure, EditedInItsOwnWindowTheTextScrollsWithBarsAndThePartIsNarrower) {
  TNotebookDocument* document = NewNotebook("Exchange");
  TInternetResultsView* view = AddExchange(document, LogOfLines(60));
  ASSERT_NE(view, nullptr);
  const VRect bounds = view->GetBounds();
  TInternetPart* part = view->GetPart();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetFrame().Width(), bounds.Width());
  EXPECT_FALSE(view->IsEditing());

  view->BeginEditing();
  EXPECT_TRUE(view->IsEditing());
  EXPECT_EQ(view->GetBounds().Width(), bounds.Width() + kFigureScrollBarRoom);
  EXPECT_EQ(view->GetBounds().Height(), bounds.Height() + kFigureScrollBarRoom);
  EXPECT_EQ(view->GetContentBounds(), view->GetBounds());
  // The part leaves the room of the vertical bar; the text keeps its width and height.
  EXPECT_EQ(part->GetFrame().Width(), view->GetBounds().Width() - kFigureScrollBarRoom);
  TScroller* scroller = ScrollerOf(view);
  EXPECT_EQ(scroller->GetSize().h, bounds.Width());
  EXPECT_EQ(scroller->GetSize().v, bounds.Height());
  // Two bars beside and below the text, driving its scroller; the view's parts are still its one part.
  std::vector<TScrollBar*> bars;
  for (TView* sub : view->GetSubViews())
    if (auto* bar = dynamic_cast<TScrollBar*>(sub)) bars.push_back(bar);
  ASSERT_EQ(bars.size(), 2u);
  for (TScrollBar* bar : bars) EXPECT_EQ(bar->GetLinkedScroller(), scroller);
  EXPECT_EQ(view->Parts().size(), 1u);
  EXPECT_EQ(bars[0]->GetFrame().left, scroller->GetFrame().right);
  EXPECT_EQ(bars[1]->GetFrame().top, scroller->GetFrame().bottom);

  // A copy made meanwhile is not edited and has its own text.
  std::unique_ptr<TInternetResultsView> copy(dynamic_cast<TInternetResultsView*>(view->Clone(document)));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsEditing());
  ASSERT_NE(copy->GetTextView(), nullptr);
  EXPECT_NE(copy->GetTextView(), view->GetTextView());
  EXPECT_EQ(TextOf(copy.get()), TextOf(view));
  copy.reset();

  view->EndEditing();
  EXPECT_FALSE(view->IsEditing());
  EXPECT_EQ(view->GetBounds(), bounds);
  EXPECT_EQ(part->GetFrame().Width(), bounds.Width());
  EXPECT_EQ(view->GetSubViews().size(), 1u);
}

TEST_F(InternetResultsFigure, ItPrintsItsTextUnderItsNameAndDependsOnItsRunAndResult) {
  TNotebookDocument* document = NewNotebook("Exchange");
  TInternetResultsView* view = AddExchange(document, "Connected.\r");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetPrintView(), view->GetTextView());
  EXPECT_EQ(view->GetTargetView(), view->GetTextView());
  view->AttachPrintHandler();
  auto* printer = dynamic_cast<TViewPrinter*>(view->GetTextView()->GetBehaviorWithIdentifier('prnt'));
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->GetTitle(), kTitle);
  view->AttachPrintHandler();  // a second attach keeps the one printer
  EXPECT_EQ(view->GetTextView()->GetBehaviorWithIdentifier('prnt'), printer);
  view->DetachPrintHandler();
  EXPECT_EQ(view->GetTextView()->GetBehaviorWithIdentifier('prnt'), nullptr);

  TAnalysis* run = view->GetAnalysis();
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->HasDependent(view));
  EXPECT_TRUE(run->GetResultsItem(1)->HasDependent(view));
}

TEST_F(InternetResultsFigure, AnotherResultInThePartIsTheLogicError) {
  TNotebookDocument* document = NewNotebook("Exchange");
  TInternetResultsView* view = AddExchange(document, "Connected.\r");
  ASSERT_NE(view, nullptr);
  TNotebookResults other(document, kInternetViewKind, "Not an exchange");
  EXPECT_THROW(view->GetPart()->SetResultsItem(&other), std::logic_error);
  view->GetPart()->SetResultsItem(nullptr);
}

}  // namespace
}  // namespace quillon::test
