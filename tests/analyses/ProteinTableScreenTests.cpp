// What a person meets of the PROSITE and cleavage tables on screen, through the Qt layer: the
// filter dialogs as they are worked with the keyboard (the cleavage one refuses a minimum above
// the maximum, and a cancel after that keeps what the table showed), the documentation windows
// of the selected motifs, and the tables' pictures. With QUILLON_SAVE_IMAGES naming a folder the
// windows are saved there for looking at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "analyses/protein/Cleavage.h"
#include "analyses/protein/CleavageResults.h"
#include "analyses/protein/PrositeConvert.h"
#include "analyses/protein/PrositeResults.h"
#include "analyses/protein/PrositeSearch.h"
#include "analysis/ResultTableView.h"
#include "analysis/TableResultsView.h"
#include "app/ViewDocument.h"
#include "tables/TablePanes.h"
#include "app/PanelScrollers.h"
#include "app/ViewDocument.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FigureHost.h"
#include "ui/DependentControls.h"
#include "ui/NameChooser.h"
#include "ui/Shapes.h"

namespace quillon::test {
namespace {

class ProteinTablesOnScreen : public AnalysesTest {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    AnalysesTest::SetUp();
    RegisterPanelScrollerClasses();
    RegisterNameChooserClasses();
    fDispatcher = std::make_unique<TDispatcher>();
  }
  void TearDown() override {
    for (TWindow* window : std::vector<TWindow*>(fDispatcher->GetWindows())) window->Close();
    qttest::Settle();
    AnalysesTest::TearDown();
    fDispatcher.reset();
    qttest::Settle();
    ShutdownQtPlatform();
  }
  void RegisterArgsClasses() override {
    AnalysesTest::RegisterArgsClasses();
    RegisterPrositeClasses();
    RegisterCleavageClasses();
  }
  static void Save(TWindow* window, const std::string& name) {
    const char* folder = std::getenv("QUILLON_SAVE_IMAGES");
    if (folder == nullptr || window == nullptr) return;
    window->UpdateNow();
    qttest::Settle();
    qttest::SaveWindowImage(window, (std::filesystem::path(folder) / (name + ".png")).string());
  }
  TWindow* Front() const { return fDispatcher->GetFrontWindow(); }
  // Fills the filter dialog in front and confirms it with Return (or cancels with Escape).
  void FillFilter(bool minimumOn, int32_t minimum, bool maximumOn, int32_t maximum, const char* key,
                  const std::string& image = {}) {
    TWindow* dialog = Front();
    ASSERT_NE(dialog, nullptr);
    auto* minimumBox = dynamic_cast<TDependentCheck*>(dialog->FindSubView('chk1'));
    auto* maximumBox = dynamic_cast<TDependentCheck*>(dialog->FindSubView('chk2'));
    auto* minimumField = dynamic_cast<TNumberText*>(dialog->FindSubView('minH'));
    auto* maximumField = dynamic_cast<TNumberText*>(dialog->FindSubView('maxH'));
    ASSERT_TRUE(minimumBox && maximumBox && minimumField && maximumField);
    minimumBox->SetStateAndAnnounce(minimumOn ? 1 : 0, true);
    maximumBox->SetStateAndAnnounce(maximumOn ? 1 : 0, true);
    minimumField->SetValue(minimum, true);
    maximumField->SetValue(maximum, true);
    // The texts and fields of a box that is off are dimmed.
    EXPECT_EQ(dialog->FindSubView('tex2')->IsEnabled(), minimumOn);
    EXPECT_EQ(maximumField->IsEnabled(), maximumOn);
    if (!image.empty()) Save(dialog, image);
    qttest::Key(dialog, key);
  }
  // A notebook page in an open window: a figure container 700 high and 560 wide, one page of it
  // less a margin of 10; the runs' figures go to its top-left.
  struct Page {
    TViewDocument notebook{nullptr};
    TWindow* window = nullptr;
    TFigureHostView* host = nullptr;
    ~Page() { delete window; }
  };
  std::unique_ptr<Page> OpenPage() {
    auto page = std::make_unique<Page>();
    page->window = new TWindow();
    page->window->Resize(VPoint{700, 560}, false);
    page->host = new TFigureHostView(&page->notebook, VPoint{700, 560});
    page->window->AddSubView(page->host);
    page->window->Open();
    fNotebooks.place = [host = page->host](TView* view) {
      auto* figure = dynamic_cast<TShapeView*>(view);
      ASSERT_NE(figure, nullptr);
      const VRect b = figure->GetBounds();
      figure->SetBounds(VRect{10, 10, 10 + b.Height(), 10 + b.Width()}, false);
      host->AddFigure(figure);
    };
    return page;
  }
  // The table figure of a cleavage of the residues by the proteases of the shipped list, on the
  // page.
  TTableResultsView* DigestOnPage(Page& page, const std::string& residues, const std::vector<std::string>& proteases) {
    TSequence* protein = NewSequence(residues, 2, "prot");
    TAnalysis* run = RunAnalysis(kProteinCleavageID, DocumentOf(protein), protein, [&](TAnalysisArgs& args) {
      auto& cleavage = dynamic_cast<TProteinCleavageArgs&>(args);
      cleavage.fListFile = kShippedProteaseList;
      for (const std::string& name : proteases) cleavage.fChosen->AddName(name);
    });
    EXPECT_EQ(run->GetState(), kRunFinished);
    const std::vector<TChildView*> figures = page.host->Figures();
    return figures.empty() ? nullptr : dynamic_cast<TTableResultsView*>(figures.back());
  }
  std::unique_ptr<TDispatcher> fDispatcher;
};

// The texts of a figure as it is drawn.
struct CFigureTexts : MPictureVisitor {
  void DrawText(const CPictureState&, Point, const std::string& text) override { all += text + "|"; }
  std::string all;
};
std::string TextsOf(TChildView& figure) {
  PicHandle picture = figure.MakePictureOfArea(figure.GetExtent());
  CFigureTexts texts;
  ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), texts);
  KillPicture(picture);
  return texts.all;
}

// The rows a table figure shows: every one whole (none straddles the bottom of the cells) but a
// first one taller than the whole table.
std::vector<int32_t> RowsCutAtTheBottom(TTableObject& group) {
  TTablePane* cells = group.GetTableView()->GetCellsPane();
  TScroller* scroller = static_cast<TView*>(cells)->GetScroller(true);
  const int32_t top = scroller->GetTranslation().v, bottom = top + scroller->GetSize().v;
  std::vector<int32_t> cut;
  for (int32_t row = 1; row <= cells->GetNumberOfRows(); ++row)
    if (cells->GetRowTop(row) < bottom && cells->GetRowTop(row) + cells->GetRowHeight(row) > bottom) cut.push_back(row);
  return cut;
}

// A table taller than its page ends at the bottom of the last row it shows whole, and the note
// right under that row says how many rows follow (the note was drawn at the figure's bottom over
// the numbers of a row cut there, and such a tall row, mostly shown, counted as shown or as not
// shown at all). A row taller than the whole figure is shown as far as it goes and the note says
// that its rest follows too.
TEST_F(ProteinTablesOnScreen, ATableFigureEndsAtItsLastWholeRowAndSaysUnderItWhatFollows) {
  const std::string protein = ResiduesOfDataFile("sequence/bio-P39896.sp");
  const struct Case {
    std::string residues;
    std::vector<std::string> proteases;
    bool lastRowCut;
    int32_t rowsBelow;
    const char* note;
  } cases[] = {
      {protein + protein + protein + protein,
       {"Trypsin", "Lys-N", "Arg-C", "Asp-N", "Chymotrypsin", "Proteinase K", "Thermolysin", "CNBr", "Caspase-1",
        "Furin", "Formic acid", "Hydroxylamine", "BNPS-skatole", "NTCB", "Prolyl endopeptidase"},
       false, -1, " more rows follow: enlarge the figure to see them|"},
      {std::string(3000, 'R'), {"Arg-C", "CNBr"}, true, 1,
       "The rest of the row above and 1 more row follow: enlarge the figure to see them|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    std::unique_ptr<Page> page = OpenPage();
    TTableResultsView* view = DigestOnPage(*page, c.residues, c.proteases);
    ASSERT_NE(view, nullptr);
    TTableObject& group = *view->GetTableObject();
    const TTableObject::RowsNotShown hidden = group.CountRowsNotShown();
    ASSERT_FALSE(group.GetMoreRowsNote().IsEmpty());
    EXPECT_EQ(hidden.lastRowCut, c.lastRowCut);
    if (c.rowsBelow >= 0) EXPECT_EQ(hidden.rows, c.rowsBelow);
    else EXPECT_GT(hidden.rows, 1);
    EXPECT_EQ(RowsCutAtTheBottom(group), c.lastRowCut ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    // The note lies right under the table's rows, inside the figure.
    EXPECT_EQ(group.GetMoreRowsNote().top, group.GetTableView()->GetFrame().bottom);
    EXPECT_LE(group.GetMoreRowsNote().bottom, group.GetExtent().bottom);
    const std::string texts = TextsOf(*view);
    const std::string note = c.rowsBelow >= 0 ? c.note : std::to_string(hidden.rows) + c.note;
    EXPECT_NE(texts.find(note), std::string::npos);
  }
}

// A table figure made to show its rows stops short of a figure below it (one placed while the
// run went on), and says what follows, rather than grow over it.
TEST_F(ProteinTablesOnScreen, ATableFigureDoesNotGrowOverTheFigureBelowIt) {
  std::unique_ptr<Page> page = OpenPage();
  auto* below = new TRectView();
  below->SetBounds(VRect{300, 10, 340, 300}, false);
  page->host->AddFigure(below);
  const std::string protein = ResiduesOfDataFile("sequence/bio-P39896.sp");
  TTableResultsView* view = DigestOnPage(*page, protein, {"Trypsin", "Arg-C", "Asp-N", "Chymotrypsin", "Caspase-1",
                                                          "CNBr", "Formic acid", "BNPS-skatole", "NTCB"});
  ASSERT_NE(view, nullptr);
  EXPECT_LE(view->GetOuterBounds().bottom + 8, below->GetOuterBounds().top);
  EXPECT_GT(view->GetTableObject()->CountRowsNotShown().rows, 0);
}

// A table figure widened to show its columns whole stops short of a figure beside it (one placed
// while the run went on) rather than grow over it.
TEST_F(ProteinTablesOnScreen, ATableFigureDoesNotWidenOverTheFigureBesideIt) {
  InstallPrositeFiles(DataPath("analyses/prosite-test.dat"), DataPath("analyses/prosite-test.doc"));
  // A pattern find whose pattern column is wider than the figure first placed.
  auto findOnPage = [&](Page& page, int32_t& placedWidth) -> TTableResultsView* {
    auto place = fNotebooks.place;
    fNotebooks.place = [&, place](TView* view) {
      if (auto* figure = dynamic_cast<TShapeView*>(view)) placedWidth = figure->GetBounds().Width();
      place(view);
    };
    TSequence* protein = NewSequence("MNGTANPSANKSVDEGHKALEAGAS", 2, "prot");
    TAnalysis* run = RunAnalysis(kPrositeFindID, DocumentOf(protein), protein, [](TAnalysisArgs& args) {
      dynamic_cast<TPrositeFindArgs&>(args).fPattern =
          "N-{P}-[ST]-x(2,6)-[DE]-x(0,3)-[GAS]-x-[KR]-x(0,4)-[LIVMFYWC]-{P}-[AGSTCNQDEKRH]-x(0,2)-{W}";
    });
    EXPECT_EQ(run->GetState(), kRunFinished);
    const std::vector<TChildView*> figures = page.host->Figures();
    return figures.empty() ? nullptr : dynamic_cast<TTableResultsView*>(figures.back());
  };
  // With nothing beside it, the figure grows to the right.
  int32_t placedWidth = 0;
  std::unique_ptr<Page> free = OpenPage();
  TTableResultsView* alone = findOnPage(*free, placedWidth);
  ASSERT_NE(alone, nullptr);
  const int32_t grownWidth = alone->GetBounds().Width();
  ASSERT_GT(grownWidth, placedWidth + 60) << "the case needs a table that widens";
  // A figure in the room it grew into.
  std::unique_ptr<Page> page = OpenPage();
  auto* beside = new TRectView();
  beside->SetBounds(VRect{10, 10 + placedWidth + 30, 60, 10 + grownWidth + 30}, false);
  page->host->AddFigure(beside);
  TTableResultsView* view = findOnPage(*page, placedWidth);
  ASSERT_NE(view, nullptr);
  EXPECT_GT(view->GetBounds().Width(), placedWidth);
  EXPECT_LE(view->GetOuterBounds().right + kFigureSpacing, beside->GetOuterBounds().left);
}

// The wheel over a table figure that is not being worked in leaves its rows alone (it scrolled
// them, and the page then printed a protease's cut sites without its name): the figure shows and
// prints its rows from the first. Worked in, the wheel scrolls its rows; left, the figure shows
// them from the first again.
TEST_F(ProteinTablesOnScreen, TheWheelScrollsATableFiguresRowsOnlyWhileItIsWorkedIn) {
  std::unique_ptr<Page> page = OpenPage();
  const std::string protein = ResiduesOfDataFile("sequence/bio-P39896.sp");
  TTableResultsView* view = DigestOnPage(*page, protein + protein,
                                         {"Arg-C", "Asp-N", "BNPS-skatole", "Chymotrypsin", "CNBr", "Trypsin"});
  ASSERT_NE(view, nullptr);
  ASSERT_GT(view->GetTableObject()->CountRowsNotShown().rows, 0) << "the case needs rows below the figure";
  TTablePane* cells = view->GetTableObject()->GetTableView()->GetCellsPane();
  ASSERT_NE(cells, nullptr);
  TScroller* rows = static_cast<TView*>(cells)->GetScroller(true);
  ASSERT_NE(rows, nullptr);
  const VRect frame = view->GetFrame();
  VPoint middle{(frame.top + frame.bottom) / 2, (frame.left + frame.right) / 2};
  page->host->LocalToWindow(middle);
  // The first row's title is drawn inside the figure (drawn scrolled, it lies above it, clipped).
  const auto showsTheFirstRow = [&] {
    struct CFirstTitle : MPictureVisitor {
      void DrawText(const CPictureState&, Point pen, const std::string& text) override {
        if (text == "Arg-C") v = pen.v;
      }
      int32_t v = INT32_MIN;
    } first;
    PicHandle picture = view->MakePictureOfArea(view->GetExtent());
    ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), first);
    KillPicture(picture);
    const Rect shown = view->ViewToQDRect(view->GetExtent());
    return first.v > shown.top && first.v < shown.bottom;
  };
  ASSERT_TRUE(showsTheFirstRow());

  qttest::Wheel(page->window, middle, 3);
  qttest::Settle();
  EXPECT_EQ(rows->GetTranslation().v, 0);
  EXPECT_TRUE(showsTheFirstRow());

  qttest::DoubleClick(page->window, middle);
  ASSERT_EQ(page->host->GetTargetChild(), view);
  qttest::Wheel(page->window, middle, 3);
  qttest::Settle();
  EXPECT_GT(rows->GetTranslation().v, 0);

  page->host->SetTargetChild(nullptr);
  EXPECT_EQ(rows->GetTranslation().v, 0);
  EXPECT_TRUE(showsTheFirstRow());
}

TEST_F(ProteinTablesOnScreen, ThePanelsHoldTheirControlsAndShowTheMotifsAndProteases) {
  InstallPrositeFiles(DataPath("analyses/prosite-test.dat"), DataPath("analyses/prosite-test.doc"));
  for (int32_t id : {kPrositeFindID, kPrositeMotifSearchID, kProteinCleavageID}) {
    SCOPED_TRACE(id);
    auto analysis = std::make_unique<TAnalysis>(id, nullptr);
    TAnalysisArgs& args = *analysis->GetArgs();
    args.MakeView(true);
    TView* panel = args.GetView();
    ASSERT_NE(panel, nullptr);
    // The analysis set-up window's panel area is 430 high and 458 wide.
    EXPECT_LE(panel->GetSize().v, 430);
    EXPECT_LE(panel->GetSize().h, 458);
    auto window = std::make_unique<TWindow>(VPoint{panel->GetSize().v + 24, panel->GetSize().h + 24}, "Settings");
    window->AddSubView(panel);
    panel->SetLocation(VPoint{12, 12}, false);
    args.UpdateView();
    for (TView* control : panel->GetSubViews()) {
      EXPECT_GE(control->GetLocation().v, 0) << control->GetIdentifier();
      EXPECT_LE(control->GetLocation().v + control->GetSize().v, panel->GetSize().v) << control->GetIdentifier();
      EXPECT_LE(control->GetLocation().h + control->GetSize().h, panel->GetSize().h) << control->GetIdentifier();
    }
    if (id == kProteinCleavageID) {
      auto* available = dynamic_cast<TTextListView*>(panel->FindSubView('enzL'));
      ASSERT_NE(available, nullptr);
      EXPECT_GE(available->GetItemCount(), 25);  // the shipped list, chosen for a new analysis
      // Nothing chosen: the panel asks for a protease, in that word.
      auto* chooser = dynamic_cast<TNameChooserView*>(panel->FindSubView('args'));
      ASSERT_NE(chooser, nullptr);
      ASSERT_EQ(chooser->GetChosenList()->GetCount(), 0);
      EXPECT_FALSE(chooser->ValidateChoice());
      EXPECT_EQ(fAlerts, std::vector<std::string>{"Please choose at least one protease."});
      fAlerts.clear();
    }
    window->Open();
    Save(window.get(), "panel-" + std::to_string(id));
    window->RemoveSubView(panel);
    window->Close();
    window.release();
    args.DisposeView();
  }
  EXPECT_TRUE(fAlerts.empty());
}

TEST_F(ProteinTablesOnScreen, TheCleavageFilterRefusesAMinimumAboveTheMaximumAndACancelKeepsTheTable) {
  TSequence* protein = NewSequence(ResiduesOfDataFile("sequence/bio-P39896.sp"), 2, "P39896");
  TAnalysis* run = RunAnalysis(kProteinCleavageID, DocumentOf(protein), protein, [](TAnalysisArgs& args) {
    auto& cleavage = dynamic_cast<TProteinCleavageArgs&>(args);
    cleavage.fListFile = kShippedProteaseList;
    for (const char* name : {"Trypsin", "CNBr", "TEV protease"}) cleavage.fChosen->AddName(name);
  });
  auto& results = dynamic_cast<TProteinCleavageResults&>(*run->GetResultsItem(1));
  std::unique_ptr<TResultCellDrawer> made = results.MakeCellDrawer();
  auto& drawer = dynamic_cast<TProteinCleavageCellDrawer&>(*made);
  EXPECT_EQ(drawer.CountShownRows(), 3);
  // Minimum 2 and maximum 1: refused, said so, and the dialog comes back; Escape then.
  qttest::Later([&] {
    FillFilter(true, 2, true, 1, "Return", "cleavage-filter");
    qttest::Later([&] { FillFilter(true, 2, true, 1, "Escape"); }, 50);
  }, 50);
  EXPECT_FALSE(drawer.EditDrawOptions());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0], kMinimumAboveMaximumText);
  fAlerts.clear();
  EXPECT_FALSE(drawer.fFilter.minimumOn || drawer.fFilter.maximumOn);
  EXPECT_EQ(drawer.CountShownRows(), 3);
  // At least one site: TEV protease has none.
  qttest::Later([&] { FillFilter(true, 1, false, 100, "Return"); }, 50);
  EXPECT_TRUE(drawer.EditDrawOptions());
  EXPECT_EQ(drawer.CountShownRows(), 2);
}

// A finished run's table measures its rows against the widths its columns have, not as one number
// a line: Arg-C's 29 sites take a few lines, and the rows after it stay in the figure. The results
// stand in a window's figure container, as in a notebook, so that nothing but the end of the run
// lays the filled table out.
TEST_F(ProteinTablesOnScreen, AFinishedRunsRowsAreMeasuredAgainstTheirColumnsWidths) {
  TViewDocument notebook(nullptr);
  auto window = std::make_unique<TWindow>();
  window->Resize(VPoint{700, 900}, false);
  auto* host = new TFigureHostView(&notebook, VPoint{700, 900});
  window->AddSubView(host);
  window->Open();
  TRestrictionResultsView* view = nullptr;
  fNotebooks.place = [&](TView* placed) {
    view = dynamic_cast<TRestrictionResultsView*>(placed);
    host->AddFigure(dynamic_cast<TChildView*>(placed));
  };
  TSequence* protein = NewSequence(ResiduesOfDataFile("sequence/bio-P39896.sp"), 2, "P39896");
  RunAnalysis(kProteinCleavageID, DocumentOf(protein), protein, [](TAnalysisArgs& args) {
    auto& cleavage = dynamic_cast<TProteinCleavageArgs&>(args);
    cleavage.fListFile = kShippedProteaseList;
    for (const char* name : {"Arg-C", "Caspase-1", "CNBr"}) cleavage.fChosen->AddName(name);
  });
  ASSERT_NE(view, nullptr);
  TResultTableView* table = view->GetTableObject() != nullptr ? view->GetTableObject()->GetTableView() : nullptr;
  ASSERT_TRUE(table != nullptr && table->GetRowsPane() != nullptr && table->GetCellDrawer() != nullptr);
  ASSERT_EQ(table->GetRowsPane()->GetNumberOfRows(), 3);
  EXPECT_GT(table->GetCellDrawer()->GetStoredColumnWidth(2), 0);
  const int32_t sitesLine = table->GetRowsPane()->GetRowHeight(2);  // Caspase-1: no site, one line
  EXPECT_GT(sitesLine, 0);
  EXPECT_LT(table->GetRowsPane()->GetRowHeight(1), 15 * sitesLine);
}

TEST_F(ProteinTablesOnScreen, TheMotifFilterTakesItsBoundsAsTheyAreAndDocumentationOpensAWindowPerRow) {
  InstallPrositeFiles(DataPath("analyses/prosite-test.dat"), DataPath("analyses/prosite-test.doc"));
  TSequence* protein = NewSequence(ResiduesOfDataFile("sequence/bio-P39896.sp"), 2, "P39896");
  TAnalysis* run = RunAnalysis(kPrositeMotifSearchID, DocumentOf(protein), protein, [](TAnalysisArgs& args) {
    for (int32_t n : {102, 107, 109, 110}) dynamic_cast<TPrositeMotifArgs&>(args).GetChosenGroup()->Insert(n);
  });
  ASSERT_EQ(run->GetState(), kRunFinished);
  ASSERT_EQ(fNotebooks.placed.size(), 1u);
  auto* view = dynamic_cast<TPrositeResultsView*>(fNotebooks.placed.front().get());
  ASSERT_NE(view, nullptr);
  TResultTableView* table = view->GetTableObject()->GetTableView();
  auto* drawer = dynamic_cast<TPrositeCellDrawer*>(table->GetCellDrawer());
  ASSERT_NE(drawer, nullptr);
  EXPECT_EQ(drawer->CountShownRows(), 3);  // TEST_NO_HIT has no row
  // Each row is as high as its pattern line and its hits (TEST_BASIC_PAIR: 4 hits).
  TTableCellsView* cells = table->GetCellsPane();
  ASSERT_NE(cells, nullptr);
  EXPECT_GE(cells->GetRowHeight(1), 5 * 12) << cells->GetRowHeight(1);
  // A minimum above the maximum is taken as it stands: no row.
  qttest::Later([&] { FillFilter(true, 5, true, 1, "Return", "motif-filter"); }, 50);
  ASSERT_TRUE(view->HandleMenuCommand(cFilterTableRows));
  EXPECT_TRUE(fAlerts.empty());
  EXPECT_EQ(drawer->CountShownRows(), 0);
  qttest::Later([&] { FillFilter(false, 1, false, 0, "Return"); }, 50);
  ASSERT_TRUE(view->HandleMenuCommand(cFilterTableRows));
  ASSERT_EQ(drawer->CountShownRows(), 4);
  // Three rows selected: three windows, each titled with its motif.
  for (int32_t row : {1, 2, 4}) table->SelectRow(row);
  EXPECT_EQ(view->SelectedEntries().size(), 3u);
  const size_t before = fDispatcher->GetWindows().size();
  ASSERT_TRUE(view->HandleMenuCommand(cShowMotifDocumentation));
  std::vector<std::string> titles;
  for (TWindow* window : fDispatcher->GetWindows())
    if (window->GetTitle().rfind("TEST_", 0) == 0) titles.push_back(window->GetTitle());
  EXPECT_EQ(fDispatcher->GetWindows().size(), before + 3);
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"TEST_BASIC_PAIR", "TEST_HYDROPHOBIC", "TEST_SER_ACID"}));
  TWindow* documentation = Front();
  ASSERT_NE(documentation, nullptr);
  auto* text = dynamic_cast<TTEView*>(documentation->FindSubView('text'));
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->GetText().find("written for Quillon"), std::string::npos) << text->GetText();
  EXPECT_FALSE(text->fEditable);
  Save(documentation, "motif-documentation");
}

// The motif tables' columns are sized to what they hold, and the figure widened to its columns:
// every shown motif's name and pattern is drawn whole, when motifs without hits leave rows out
// (the sizing then asks for the rows shown, not for the entries behind them) and when a pattern
// is wider than its matches, its title and the figure first placed.
TEST_F(ProteinTablesOnScreen, TheMotifTablesColumnsHoldTheNamesAndPatternsWhole) {
  InstallPrositeFiles(DataPath("analyses/prosite-test.dat"), DataPath("analyses/prosite-test.doc"));
  const struct {
    int32_t analysis;
    const char* residues;  // empty: P39896
    bool rowsLeftOut;
  } cases[] = {{kPrositeMotifSearchID, "", true}, {kPrositeFindID, "MNGTANPSANKSVDEGHKALEAGAS", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.analysis);
    TSequence* protein = NewSequence(*c.residues ? c.residues : ResiduesOfDataFile("sequence/bio-P39896.sp"), 2, "prot");
    TAnalysis* run = RunAnalysis(c.analysis, DocumentOf(protein), protein, [](TAnalysisArgs& args) {
      if (auto* find = dynamic_cast<TPrositeFindArgs*>(&args)) find->fPattern = "N-{P}-[ST]-x(2,6)-[DE]-x(0,3)-[GAS]-x-[KR]-x(0,4)-[LIVMFYWC]-{P}-[AGSTCNQDEKRH]-x(0,2)-{W}";
      if (auto* motifs = dynamic_cast<TPrositeMotifArgs*>(&args))
        for (int32_t n = 101; n <= 114; ++n) motifs->GetChosenGroup()->Insert(n);
    });
    ASSERT_EQ(run->GetState(), kRunFinished);
    auto* view = dynamic_cast<TPrositeResultsView*>(fNotebooks.placed.back().get());
    ASSERT_NE(view, nullptr);
    TResultTableView* table = view->GetTableObject()->GetTableView();
    auto* drawer = dynamic_cast<TPrositeCellDrawer*>(table->GetCellDrawer());
    ASSERT_NE(drawer, nullptr);
    auto* results = dynamic_cast<TPrositeResults*>(drawer->GetResults());
    ASSERT_NE(results, nullptr);
    ASSERT_GE(drawer->CountShownRows(), 1);
    EXPECT_EQ(drawer->CountShownRows() < results->CountEntries(), c.rowsLeftOut);

    TWindow window(VPoint{1000, 1400}, "Notebook");
    window.AddSubView(view);
    view->SetLocation(VPoint{10, 10}, false);
    view->LayoutParts(false);
    PicHandle picture = view->MakePictureOfArea(view->GetExtent());
    window.RemoveSubView(view);
    struct CTexts : MPictureVisitor {
      void DrawText(const CPictureState&, Point, const std::string& text) override { drawn.insert(text); }
      std::set<std::string> drawn;
    } texts;
    ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), texts);
    if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES"))
      ExportPictureAsImage(picture, std::filesystem::path(folder) / ("motif-table-" + std::to_string(c.analysis) + ".png"),
                           "png", 1.0);
    KillPicture(picture);
    for (int32_t row = 1; row <= drawer->CountShownRows(); ++row) {
      const PrositeEntryHeader header = results->ReadEntryHeader(drawer->ShownEntry(row));
      SCOPED_TRACE(header.name);
      if (!header.name.empty()) EXPECT_EQ(texts.drawn.count(header.name), 1u);
      EXPECT_EQ(texts.drawn.count(header.pattern), 1u) << header.pattern;
    }
  }
}

// The documentation command is for database motifs: a motif search's selected row has it, the
// pattern find's row (the user's own pattern) has none, and asking for it there opens nothing.
TEST_F(ProteinTablesOnScreen, OnlyAMotifSearchsRowsHaveDocumentation) {
  InstallPrositeFiles(DataPath("analyses/prosite-test.dat"), DataPath("analyses/prosite-test.doc"));
  TSequence* protein = NewSequence("MNGTANPSANKSV", 2, "glyco");
  static std::map<CommandNumber, bool> enabled;
  TEventHandler::SetCommandEnabler([](CommandNumber command, bool on) { enabled[command] = on; });
  const struct {
    int32_t analysis;
    bool documented;
  } cases[] = {{kPrositeMotifSearchID, true}, {kPrositeFindID, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.analysis);
    RunAnalysis(c.analysis, DocumentOf(protein), protein, [](TAnalysisArgs& args) {
      if (auto* find = dynamic_cast<TPrositeFindArgs*>(&args)) find->fPattern = "N-{P}-[ST]-{P}";
      if (auto* motifs = dynamic_cast<TPrositeMotifArgs*>(&args)) motifs->GetChosenGroup()->Insert(101);
    });
    auto* view = dynamic_cast<TPrositeResultsView*>(fNotebooks.placed.back().get());
    ASSERT_NE(view, nullptr);
    view->GetTableObject()->GetTableView()->SelectRow(1);
    ASSERT_EQ(view->SelectedEntries().size(), 1u);
    enabled.clear();
    view->EnableMenuCommands();
    EXPECT_EQ(enabled[cShowMotifDocumentation], c.documented);
    const size_t before = fDispatcher->GetWindows().size();
    EXPECT_TRUE(view->HandleMenuCommand(cShowMotifDocumentation));
    EXPECT_EQ(fDispatcher->GetWindows().size(), before + (c.documented ? 1 : 0));
  }
  TEventHandler::SetCommandEnabler(nullptr);
}

}  // namespace
}  // namespace quillon::test
