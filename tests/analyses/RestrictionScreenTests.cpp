// What a person sees of the restriction map, drawn by the Qt layer: its settings panel with the
// enzyme chooser, its results as a table of cut positions and as a map, and the filter dialog.
// With QUILLON_SAVE_IMAGES naming a folder, the windows and pictures are saved there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyses/dna/Restriction.h"
#include "analysis/ResultTableView.h"
#include "analysis/ResultsView.h"
#include "analysis/TableResultsView.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "tables/TablePanes.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"
#include "ui/WorkPort.h"
#include "platform/gfx/Text.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/NucleotideSequence.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "ui/DependentControls.h"
#include "ui/NameChooser.h"

namespace quillon::test {
namespace {

class CTextCollector : public MPictureVisitor {
 public:
  void DrawText(const CPictureState&, Point, const std::string& text) override { texts += text + "|"; }
  std::string texts;
};

class RestrictionOnScreen : public AnalysesTest {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    AnalysesTest::SetUp();
    fDispatcher = std::make_unique<TDispatcher>();
  }
  void TearDown() override {
    AnalysesTest::TearDown();
    fDispatcher.reset();
    qttest::Settle();
    ShutdownQtPlatform();
  }
  TRestrictionResultsView& MapPlasmid(int16_t display) {
    TSequence* dna = NewSequence(ResiduesOfDataFile("sequence/bio-NC_005816.gb"), 1, "pPCP1");
    static_cast<TNucleotideSequence*>(dna)->SetCircular(true);
    RunAnalysis(kRestrictionAnalysisID, DocumentOf(dna), dna, [display](TAnalysisArgs& a) {
      auto& args = dynamic_cast<TDnaRestrictionArgs&>(a);
      args.fEnzymeFile = "REBASE Enzymes";
      args.fDisplayMode = display;
      for (const char* name : {"EcoRI", "PstI", "SalI", "TaqI"}) args.GetChosen().AddName(name);
    });
    auto* view = dynamic_cast<TRestrictionResultsView*>(fNotebooks.placed.back().get());
    if (view == nullptr) throw std::logic_error("no restriction results view");
    if (view->IsEditing()) view->EndEditing();
    return *view;
  }
  // The EcoRI sites of the sequence, shown as the display mode says.
  TRestrictionResultsView& MapEcoRI(TSequence* sequence, int16_t display) {
    RunAnalysis(kRestrictionAnalysisID, DocumentOf(sequence), sequence, [display](TAnalysisArgs& a) {
      auto& args = dynamic_cast<TDnaRestrictionArgs&>(a);
      args.fEnzymeFile = "REBASE Enzymes";
      args.fDisplayMode = display;
      args.GetChosen().AddName("EcoRI");
    });
    auto* view = dynamic_cast<TRestrictionResultsView*>(fNotebooks.placed.back().get());
    if (view == nullptr) throw std::logic_error("no restriction results view");
    if (view->IsEditing()) view->EndEditing();
    return *view;
  }
  // The texts the view's figure draws, in order, each followed by '|'.
  static std::string Picture(TResultsView& view, const std::string& name) {
    CTextCollector collector;
    ReadResultsViewPicture(view, name, collector);
    return collector.texts;
  }
  std::unique_ptr<TDispatcher> fDispatcher;
};

TEST_F(RestrictionOnScreen, ThePanelOffersTheShippedListsAndReadsTheChoiceBack) {
  // Only the shipped lists: those other tests of this process saved go.
  for (const auto& entry : std::filesystem::directory_iterator(gDataFolderRegistry->LocateFolderPath(kEnzymeFolderKey)))
    if (entry.path().filename() != "Commercial Enzymes.ls0" && entry.path().filename() != "REBASE Enzymes.ls0")
      std::filesystem::remove(entry.path());
  auto analysis = std::make_unique<TAnalysis>(kRestrictionAnalysisID, nullptr);
  auto& args = dynamic_cast<TDnaRestrictionArgs&>(*analysis->GetArgs());
  args.MakeView(true);
  TView* panel = args.GetView();
  ASSERT_NE(panel, nullptr);
  auto window = std::make_unique<TWindow>(VPoint{panel->GetSize().v + 24, panel->GetSize().h + 24}, "Settings");
  window->AddSubView(panel);
  // The panel belongs to the parameters, whatever way the test ends.
  ScopeGuard release([&] {
    window->RemoveSubView(panel);
    args.DisposeView();
  });
  panel->SetLocation(VPoint{12, 12}, false);
  args.UpdateView();
  // The lists by their names, without the files' extension; the first is loaded.
  TMenu* lists = GetMenuById(kSavedSetsMenu);
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->CountItems(), 4);
  EXPECT_EQ(lists->GetItem(3).text, "Commercial Enzymes");
  EXPECT_EQ(lists->GetItem(4).text, "REBASE Enzymes");
  auto* chooser = dynamic_cast<TNameChooserView*>(panel);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->GetSetName(), "Commercial Enzymes");
  ASSERT_NE(chooser->GetAvailableList(), nullptr);
  EXPECT_EQ(chooser->GetAvailableList()->GetCount(), int32_t(LoadEnzymeList("Commercial Enzymes").size()));
  // Nothing chosen: the panel asks for an enzyme, in that word.
  ASSERT_EQ(chooser->GetChosenList()->GetCount(), 0);
  EXPECT_FALSE(chooser->ValidateChoice());
  EXPECT_EQ(fAlerts, std::vector<std::string>{"Please choose at least one enzyme."});
  fAlerts.clear();
  // Two enzymes chosen and the table of cut positions: read back into the parameters.
  chooser->GetChosenList()->AddName("HindIII");
  chooser->GetChosenList()->AddName("BamHI");
  dynamic_cast<TCluster*>(panel->FindSubView('rcCl'))->SelectById('mcMK', false);
  if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES")) {
    window->Open();
    qttest::Settle();
    qttest::SaveWindowImage(window.get(), (std::filesystem::path(folder) / "restriction-panel.png").string());
  }
  EXPECT_TRUE(args.Validate());
  args.UpdateFromView();
  EXPECT_EQ(args.fEnzymeFile, "Commercial Enzymes");
  EXPECT_EQ(args.fDisplayMode, kCutSiteDisplay);
  ASSERT_EQ(args.GetChosen().GetCount(), 2);
  EXPECT_EQ(args.GetChosen().GetNameInfo(1), "BamHI");
  EXPECT_TRUE(fAlerts.empty());
}

TEST_F(RestrictionOnScreen, TheTableOfCutPositionsAndTheMapDrawTheirSites) {
  TRestrictionResultsView& view = MapPlasmid(kCutSiteDisplay);
  // As placed: TaqI's 20 cuts take several lines of its row; EcoRI's 3 fit on one line of the
  // column as wide as it shows (its last column fills the view).
  TTableCellsView* cells = view.GetTableObject()->GetTableView()->GetCellsPane();
  ASSERT_EQ(cells->GetNumberOfRows(), 4);
  EXPECT_EQ(cells->GetRowHeight(1), cells->GetRowHeight(3));
  EXPECT_GE(cells->GetRowHeight(4), 3 * cells->GetRowHeight(1) - 4);
  const std::string table = Picture(view, "restriction-table");
  EXPECT_EQ(cells->GetRowHeight(1), cells->GetRowHeight(3));
  // Titles, names in order, counts, and EcoRI's cuts (Bio.Restriction: 547, 1963, 8754).
  for (const char* text : {"Restriction Map: pPCP1|", "Number of sites|Cut site|", "EcoRI|PstI|SalI|TaqI|",
                           "|3|547|1963|8754|1|1096|0|20|434|"})
    EXPECT_NE(table.find(text), std::string::npos) << text << " in " << table;
  const std::string map = Picture(MapPlasmid(kRestrictionMapDisplay), "restriction-map");
  EXPECT_NE(map.find("EcoRI|PstI|SalI|TaqI|"), std::string::npos) << map;
  EXPECT_EQ(map.find("1096"), std::string::npos) << map;  // no cut positions on the map
  EXPECT_EQ(map.find("Work in progress"), std::string::npos) << map;
}

// Cut positions of ten digits (a sequence numbered from 2,147,483,000) are drawn whole, each in a
// box as wide as the longest, not cut to the nine digits of the usual box.
TEST_F(RestrictionOnScreen, CutPositionsOfTenDigitsAreDrawnWhole) {
  std::string dna(200, 'C');
  for (size_t at : {20, 90, 160}) dna.replace(at, 6, "GAATTC");
  TSequence* sequence = NewSequence(dna, 1, "far");
  sequence->SetFirstNumber(2147483000);
  const std::string table = Picture(MapEcoRI(sequence, kCutSiteDisplay), "restriction-ten-digits");
  EXPECT_NE(table.find("|3|2147483021|2147483091|2147483161|"), std::string::npos) << table;
}

// The numbers of the map's position axis are drawn whole, inside the cell that holds the axis: over
// a genome of 1,000,001 bases the last one (1000001, at the axis's end) as well as the first, none
// cut at the edge.
TEST_F(RestrictionOnScreen, TheMapsAxisDrawsItsNumbersWhole) {
  std::string dna(1000001, 'C');
  for (size_t at : {1000u, 500000u, 990000u}) dna.replace(at, 6, "GAATTC");
  TRestrictionResultsView& view = MapEcoRI(NewSequence(dna, 1, "genome"), kRestrictionMapDisplay);
  // Each number drawn, with where it starts and ends and the cell it is clipped to.
  struct Number {
    std::string text;
    int32_t left, right;
    Rect32 clip;
  };
  class CNumbers : public MPictureVisitor {
   public:
    void DrawText(const CPictureState& s, Point pen, const std::string& text) override {
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return;
      CPortSaver port(GetWorkPort());
      const bool outline = GetOutlinePreferred();
      SetOutlinePreferred(true);
      TextFont(s.txFont);
      TextSize(s.txSize);
      TextFace(StyleParameter(s.txFace));
      const int32_t width = StringWidth(text);
      SetOutlinePreferred(outline);
      numbers.push_back({text, pen.h, pen.h + width, s.hasClip ? s.clip.Bounds() : Rect32{-32768, -32768, 32767, 32767}});
    }
    std::vector<Number> numbers;
  } drawn;
  ReadResultsViewPicture(view, "restriction-genome-axis", drawn);
  bool last = false;
  for (const Number& n : drawn.numbers) {
    SCOPED_TRACE(n.text);
    EXPECT_GE(n.left, n.clip.left);
    EXPECT_LE(n.right, n.clip.right);
    last = last || n.text == "1000001";
  }
  EXPECT_TRUE(last) << "the last tick's number is not drawn";
}

TEST_F(RestrictionOnScreen, TheFilterDialogChangesTheFilterOnlyWhenConfirmed) {
  TRestrictionResultsView& view = MapPlasmid(kCutSiteDisplay);
  auto* drawer = dynamic_cast<TDnaRestrictionCellDrawer*>(view.GetTableObject()->GetTableView()->GetCellDrawer());
  ASSERT_NE(drawer, nullptr);
  auto answer = [](const std::string& key) {
    qttest::Later([key] {
      TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
      ASSERT_NE(dialog, nullptr);
      // At most 1 cut.
      dynamic_cast<TDependentCheck*>(dialog->FindSubView('chk2'))->SetStateAndAnnounce(1, true);
      dynamic_cast<TNumberText*>(dialog->FindSubView('maxH'))->SetValue(1, true);
      qttest::Key(dialog, key);
    });
  };
  answer("Escape");
  EXPECT_FALSE(view.FilterRows());
  EXPECT_FALSE(drawer->GetFilter().useMaximum);
  EXPECT_EQ(drawer->CountShownRows(), 4);
  answer("Return");
  EXPECT_TRUE(view.FilterRows());
  EXPECT_TRUE(drawer->GetFilter().useMaximum);
  EXPECT_EQ(drawer->GetFilter().maximum, 1);
  // PstI cuts once and SalI never; the table shows them alone.
  EXPECT_EQ(drawer->CountShownRows(), 2);
  EXPECT_EQ(view.GetTableObject()->GetTableView()->GetCellsPane()->GetNumberOfRows(), 2);
  Str255 name;
  drawer->GetCellString(TableCell{1, 0}, name);
  EXPECT_EQ(name, "PstI");
}

}  // namespace
}  // namespace quillon::test
