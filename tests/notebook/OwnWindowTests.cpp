// Figures of a notebook opened in windows of their own (Notebook > Open in Window): closing the
// notebook closes those windows and the figures go back to their places, whatever kind the figure
// is; a notebook saved while a figure is open in its window opens again with the figure whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/dna/EnzymeList.h"
#include "notebook/ArrangeCommands.h"
#include "notebook/NotebookLists.h"
#include "notebook/NotebookView.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Scroller.h"
#include "platform/resources/Alerts.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Window.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/framework/Events.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/FeatureMapCommands.h"
#include "sequence_editor/FeatureMapView.h"
#include "sequence_editor/SequenceClipboard.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/ChildView.h"
#include "ui/FeatureView.h"
#include "ui/PictView.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

namespace quillon::test {
namespace {

const std::string kInsert = "ACGTACGTAAGAATTCTTACGTACGGATCCACGTGAATTCAA";

// A kind of figure that opens in a window of its own, as the user makes it in a notebook.
struct FigureKind {
  const char* name;
  std::function<TChildView*(TNotebookDocument*)> make;
};

class OwnWindows : public BundledNotebookTest {
 protected:

  // Pastes the sequences (one makes a feature map, more a sequence figure) as Edit > Paste does;
  // answers the new figure.
  static TChildView* PasteSequences(TNotebookDocument* document, const std::vector<std::string>& residues) {
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(1);
    TSequenceTree& tree = clip->GetClipDocument()->GetTree();
    for (size_t i = 0; i < residues.size(); ++i) {
      TSequence* s = tree.AddNewSequence(0, "pUC-" + std::to_string(i + 1), kTreeNewEntryFlags, 0);
      s->InsertResidues(0, residues[i].data(), int32_t(residues[i].size()));
    }
    clip->FitFrame();
    ClaimClipboard(clip.release());
    return PasteIntoNotebook(document);
  }

  static TChildView* PlaceToolFigure(TNotebookDocument* document, int32_t kind) {
    TChildView* figure = MakeToolPrototype(kind);
    if (auto* shape = dynamic_cast<TShapeView*>(figure)) shape->SetBounds(VRect{100, 100, 220, 300}, false);
    ViewOf(document)->AddChild(figure, false, false);
    return figure;
  }

  // The figure selected alone and opened as Notebook > Open in Window opens it; its window.
  static TWindow* OpenInWindow(TNotebookDocument* document, TChildView* figure) {
    TWindow* window = OpenFigureWindow(document, figure);
    EXPECT_NE(window, nullptr);
    return window;
  }

  static std::vector<TWindow*> FigureWindows() {
    std::vector<TWindow*> found;
    for (TWindow* window : TDispatcher::Get()->GetWindows())
      if (dynamic_cast<TFigureWindow*>(window) != nullptr) found.push_back(window);
    return found;
  }

  // Every kind of figure a notebook holds that opens in a window of its own (lines and arrows
  // have no window of their own: Open in Window shows them where they are).
  static std::vector<FigureKind> FigureKinds() {
    auto tool = [](int32_t kind) { return [kind](TNotebookDocument* d) { return PlaceToolFigure(d, kind); }; };
    auto paste = [](int count) {
      return [count](TNotebookDocument* d) { return PasteSequences(d, std::vector<std::string>(size_t(count), Repeat(12))); };
    };
    return {
        {"text box", tool(kSidebarViewKind)},
        {"table", tool(kTableViewKind)},
        {"rectangle", tool(kRectViewKind)},
        {"rounded rectangle", tool(kRoundRectViewKind)},
        {"oval", tool(kOvalViewKind)},
        {"picture",
         [](TNotebookDocument* d) {
           auto* picture = new TPictView(VRect{40, 40, 140, 200}, kMagnification100);
           picture->SetDocument(d);
           ViewOf(d)->AddChild(picture, false, false);
           return static_cast<TChildView*>(picture);
         }},
        {"group",
         [](TNotebookDocument* d) -> TChildView* {
           TNotebookView* notebook = ViewOf(d);
           notebook->SelectChild(PlaceToolFigure(d, kRectViewKind), false, false, false);
           notebook->SelectChild(PlaceToolFigure(d, kOvalViewKind), true, false, false);
           EXPECT_TRUE(notebook->HandleMenuCommand(cGroup));
           qttest::Settle();
           return dynamic_cast<TGroupView*>(notebook->GetChildren().back());
         }},
        {"feature map", paste(1)},
        {"sequence figure", paste(2)},
    };
  }

  static std::string Repeat(int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += kInsert;
    return out;
  }
};

// Closing a notebook (saved or not) closes the windows of its figures: each figure goes back to
// its place in the notebook and goes with it. None is left behind in a window of a notebook that
// is gone, where every click and redraw failed and quitting freed the figure's sequence twice.
TEST_F(OwnWindows, ClosingTheNotebookClosesTheWindowsOfItsFigures) {
  for (const bool saved : {false, true}) {
    for (const FigureKind& kind : FigureKinds()) {
      SCOPED_TRACE(std::string(kind.name) + (saved ? ", saved" : ", not saved"));
      TNotebookDocument* document = NewNotebook();
      TChildView* figure = kind.make(document);
      ASSERT_NE(figure, nullptr);
      ASSERT_NE(OpenInWindow(document, figure), nullptr);
      ASSERT_EQ(FigureWindows().size(), 1u);
      if (saved) SaveAs(document, fDir.Path() / (std::string(kind.name) + ".nbk"));
      Close(document);
      EXPECT_TRUE(FigureWindows().empty());
      EXPECT_TRUE(fApp->GetDocuments().empty());
    }
  }
}

// The path of the report: a map opened in its own window gets its sites, residues are selected
// there and translated (rows below the text), the map is scrolled to its end, and the notebook is
// saved from the quit prompt. Opened again, the notebook shows the map whole where it stood, in
// no window of its own, and Open in Window opens it again.
TEST_F(OwnWindows, ANotebookSavedWithItsMapInAWindowOpensWithTheMapWhereItStood) {
  const std::filesystem::path path = fDir.Path() / "Map.nbk";
  const std::string residues = Repeat(60);
  VRect placed;
  int32_t sites = 0;
  {
    TNotebookDocument* document = NewNotebook();
    SaveAs(document, path);
    auto* figure = dynamic_cast<TFeatureView*>(PasteSequences(document, {residues}));
    ASSERT_NE(figure, nullptr);
    placed = figure->GetBounds();
    auto* map = dynamic_cast<TSequenceFeatureView*>(figure->GetPane());
    TWindow* window = OpenInWindow(document, figure);
    ASSERT_NE(window, nullptr);
    TEnzymeList chosen;
    chosen.AppendName("EcoRI");
    chosen.AppendName("BamHI");
    TSiteSearchCommand(map, 1, LoadChosenSites(1, "REBASE Enzymes", chosen), 0, map->GetSequence()->GetLength(0)).Perform();
    sites = map->GetSites().GetCount();
    ASSERT_GT(sites, 0);
    map->SetTextSelection(30, 90, true);
    TTranslationCommand(map, "E. coli K12", 30, 90).Perform();
    qttest::Key(window, "End", cmdKey);
    qttest::Settle();
    document->Changed();
    // Quit, and Save at the prompt.
    SetAlertPresenter([](const AlertContent&) { return int16_t(1); });
    ScopeGuard answered([] { SetAlertPresenter({}); });
    fApp->QuitEvent();
    qttest::Settle();
  }
  ASSERT_TRUE(fApp->GetDocuments().empty());
  TNotebookDocument* document = OpenNotebook(path);
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(FigureWindows().empty());
  ASSERT_EQ(ViewOf(document)->GetChildren().size(), 1u);
  auto* figure = dynamic_cast<TFeatureView*>(ViewOf(document)->GetChildren().front());
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->GetBounds(), placed);
  EXPECT_EQ(figure->GetFlags() & kFigureOpenInOwnWindow, 0);
  auto* map = dynamic_cast<TSequenceFeatureView*>(figure->GetPane());
  ASSERT_NE(map, nullptr);
  CMemoryStream_AC text;
  map->WriteText(text);
  EXPECT_EQ(text.BytesAsString(), residues);
  EXPECT_EQ(map->GetSites().GetCount(), sites);
  EXPECT_EQ(map->GetRegions().GetCount(), 1);
  int32_t start = 0, end = 0;
  map->GetTextSelection(start, end);
  EXPECT_EQ(start, 30);
  EXPECT_EQ(end, 90);
  // In the notebook the figure shows lines of the map (and says which), not an empty frame.
  TFeatureMapPane::ShownResidues shown;
  const int32_t top = map->GetScroller()->GetTranslation().v;
  EXPECT_TRUE(map->GetShownResidues(top, top + map->GetScroller()->GetSize().v, shown));
  TWindow* window = OpenInWindow(document, figure);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(map->GetWindow(), window);
}

// An appendix stored open in its window opens again with the notebook, once it is read whole: its
// map scrolls over the whole of its height.
TEST_F(OwnWindows, AnAppendixStoredOpenReopensWithItsWholeMap) {
  const std::filesystem::path path = fDir.Path() / "Appendix.nbk";
  {
    TNotebookDocument* document = NewNotebook();
    TChildView* figure = PasteSequences(document, {Repeat(200)});
    ASSERT_NE(figure, nullptr);
    ASSERT_TRUE(figure->RemoveFromParent(false, Str255{}));
    ViewOf(document)->MakeAppendixes().AddAppendix("pUC", figure);
    figure->RevealInWindow(true);
    qttest::Settle();
    SaveAs(document, path);
    Close(document);
  }
  TNotebookDocument* document = OpenNotebook(path);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(FigureWindows().size(), 1u);
  ASSERT_NE(ViewOf(document)->GetAppendixes(), nullptr);
  auto* figure = dynamic_cast<TFeatureView*>(ViewOf(document)->GetAppendixes()->GetAppendix(1));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->GetWindow(), FigureWindows().front());
  TScroller* scroller = figure->GetPane()->GetScroller();
  ASSERT_NE(scroller, nullptr);
  EXPECT_GT(figure->GetPane()->GetSize().v, scroller->GetSize().v);
  EXPECT_EQ(scroller->GetScrollLimit().v, figure->GetPane()->GetSize().v - scroller->GetSize().v);
}

// Mend: File > Revert of a notebook whose appendix was stored open in its window lost that window:
// it opened (in front of everything) as the pages were read aside for the revert, and then closed
// with the document's data that the revert let go of. It opens again as it does with the file, and
// behind the notebook, which stays in front where it was when the revert was chosen.
TEST_F(OwnWindows, RevertKeepsTheNotebookInFrontOfItsAppendixsWindow) {
  const std::filesystem::path path = fDir.Path() / "Appendix.nbk";
  {
    TNotebookDocument* document = NewNotebook();
    TChildView* figure = PasteSequences(document, {Repeat(200)});
    ASSERT_NE(figure, nullptr);
    ASSERT_TRUE(figure->RemoveFromParent(false, Str255{}));
    ViewOf(document)->MakeAppendixes().AddAppendix("pUC", figure);
    figure->RevealInWindow(true);
    qttest::Settle();
    SaveAs(document, path);
    Close(document);
  }
  TNotebookDocument* document = OpenNotebook(path);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(FigureWindows().size(), 1u);
  WindowOf(document)->Select();
  qttest::Settle();
  ASSERT_EQ(TDispatcher::Get()->GetFrontWindow(), WindowOf(document));
  ViewOf(document)->SetSelection(0, 0, true);
  qttest::Type(WindowOf(document), "changed");
  qttest::Settle();
  ASSERT_TRUE(document->IsChanged());
  SetAlertPresenter([](const AlertContent&) { return int16_t(1); });  // Revert
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  fApp->MenuCommandChosen(cRevert);
  qttest::Settle();
  EXPECT_FALSE(document->IsChanged());
  ASSERT_NE(WindowOf(document), nullptr);
  ASSERT_EQ(FigureWindows().size(), 1u);
  EXPECT_EQ(TDispatcher::Get()->GetFrontWindow(), WindowOf(document));
  const std::vector<TWindow*>& order = TDispatcher::Get()->GetWindows();
  const auto at = [&](TWindow* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  EXPECT_LT(at(WindowOf(document)), at(FigureWindows().front()));
  Close(document);
}

// A map in its own window: its lines are laid out to the width shown, the scroll bars lie beside
// the map (not over it) and scroll it over its whole height, as do Home, End and the page keys;
// dragging the thumb scrolls and leaves the selection alone. So too after the window is resized.
TEST_F(OwnWindows, AMapInItsWindowFitsItsLinesAndScrollsWithBarsAndKeys) {
  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TFeatureView*>(PasteSequences(document, {Repeat(200)}));
  ASSERT_NE(figure, nullptr);
  TWindow* window = OpenInWindow(document, figure);
  ASSERT_NE(window, nullptr);
  auto* map = dynamic_cast<TSequenceFeatureView*>(figure->GetPane());
  TScroller* scroller = map->GetScroller();
  TScrollBar* bars[2] = {nullptr, nullptr};
  for (TView* sub : figure->GetSubViews())
    if (auto* bar = dynamic_cast<TScrollBar*>(sub)) bars[bar->IsVertical() ? 0 : 1] = bar;
  ASSERT_NE(bars[0], nullptr);
  ASSERT_NE(bars[1], nullptr);
  auto checkLayout = [&] {
    const VRect shown = scroller->GetFrame();
    EXPECT_EQ(map->GetSize().h, shown.Width());
    EXPECT_EQ(bars[0]->GetFrame().left, shown.right);
    EXPECT_EQ(bars[0]->GetFrame().Height(), shown.Height() + 2);
    EXPECT_EQ(bars[1]->GetFrame().top, shown.bottom);
    EXPECT_EQ(bars[1]->GetFrame().Width(), shown.Width() + 2);
    EXPECT_LE(bars[0]->GetFrame().right, window->GetSize().h + 1);
    EXPECT_LE(bars[1]->GetFrame().bottom, window->GetSize().v + 1);
    ASSERT_GT(map->GetSize().v, shown.Height());
    EXPECT_EQ(scroller->GetScrollLimit().v, map->GetSize().v - shown.Height());
    EXPECT_EQ(bars[0]->GetMaximum(), scroller->GetScrollLimit().v);
  };
  checkLayout();

  map->SetTextSelection(10, 20, false);
  qttest::Key(window, "End", cmdKey);
  EXPECT_EQ(scroller->GetTranslation().v, scroller->GetScrollLimit().v);
  qttest::Key(window, "Home", cmdKey);
  EXPECT_EQ(scroller->GetTranslation().v, 0);
  qttest::Key(window, "PageDown");
  EXPECT_GT(scroller->GetTranslation().v, 0);
  qttest::Key(window, "Home");
  // The thumb, just below the bar's up arrow, dragged down.
  VRect bar = bars[0]->GetFrame();
  VPoint thumb{bar.top + 20, (bar.left + bar.right) / 2};
  figure->LocalToWindow(thumb);
  qttest::Drag(window, thumb, VPoint{thumb.v + 120, thumb.h});
  qttest::Settle();
  EXPECT_GT(scroller->GetTranslation().v, 0);
  int32_t start = 0, end = 0;
  map->GetTextSelection(start, end);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 20);

  window->SizeChangedByHost(VPoint{window->GetSize().v - 60, window->GetSize().h - 90});
  qttest::Settle();
  checkLayout();
}

}  // namespace
}  // namespace quillon::test
