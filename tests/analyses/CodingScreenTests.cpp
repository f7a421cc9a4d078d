// What a person sees of the ORF and coding analyses, drawn by the Qt layer: their panels, the ORF
// map with its frame rows, arrows and titles, the curves above the ORFs with their plot areas lined
// up, and ORFs selected by clicking and exported from the Results menu. With QUILLON_SAVE_IMAGES
// naming a folder, the pictures are saved there for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "analyses/dna/CodingTest.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "app/InfoView.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/framework/WorkProgress.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"
#include "tests/analyses/CodingTestSupport.h"

namespace quillon::test {
namespace {

// Counts the drawing records of a picture and the pixel columns its painted rectangles cover.
class CRecordCounter : public MPictureVisitor {
 public:
  void DrawLine(const CPictureState&, Point, Point) override { ++records; }
  void DrawShape(const CPictureState&, GrafVerb verb, PicShape shape, const Rect& r, int16_t, int16_t,
                 const Pattern*) override {
    ++records;
    if (verb == kQDGrafVerbPaint && shape == PicShape::kRect) paintedColumns += r.right - r.left;
  }
  void DrawPoly(const CPictureState&, GrafVerb, const std::vector<Point>&, const Pattern*) override { ++records; }
  int32_t records = 0;
  int32_t paintedColumns = 0;
};

class CTextCollector : public MPictureVisitor {
 public:
  void DrawText(const CPictureState&, Point, const std::string& text) override { texts += text + "|"; }
  std::string texts;
};

class CodingOnScreen : public CodingTest {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    CodingTest::SetUp();
    fDispatcher = std::make_unique<TDispatcher>();
  }
  void TearDown() override {
    CodingTest::TearDown();
    fDispatcher.reset();
    qttest::Settle();
    ShutdownQtPlatform();
  }
  // The results view of the last run, laid out in a window as in a notebook.
  TResultsView& Shown(int16_t height = 420) {
    auto* view = dynamic_cast<TResultsView*>(fNotebooks.placed.back().get());
    if (view == nullptr) throw std::logic_error("no results view");
    fWindow = std::make_unique<TWindow>(VPoint{int16_t(height + 20), 580}, "Notebook");
    TakeOutOfOwnWindow(view);
    fWindow->AddSubView(view);
    view->SetLocation(VPoint{10, 10}, false);
    view->SetBounds(VRect{0, 0, height, 560}, false);
    view->SetFrame(VRect{10, 10, 10 + height, 570}, false);
    view->LayoutParts(false);
    return *view;
  }
  // The texts the view's picture draws, one after another (the picture saved for looking at).
  std::string Texts(TResultsView& view, const std::string& name) {
    PicHandle picture = view.MakePictureOfArea(view.GetExtent());
    if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES"))
      ExportPictureAsImage(picture, std::filesystem::path(folder) / (name + ".png"), "png", 1.0);
    CTextCollector collector;
    ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), collector);
    KillPicture(picture);
    return collector.texts;
  }
  void Release(TResultsView& view) { fWindow->RemoveSubView(&view); }

  std::unique_ptr<TDispatcher> fDispatcher;
  std::unique_ptr<TWindow> fWindow;
};

TEST_F(CodingOnScreen, EveryPanelHoldsItsControls) {
  for (int32_t id : {kORFID, kCodonPreferenceID, kTestCodeID, kGCCodingID}) {
    SCOPED_TRACE(id);
    TAnalysis analysis(id, nullptr);
    TAnalysisArgs& args = *analysis.GetArgs();
    UseTable(args, TestTable());
    args.MakeView(true);
    TView* panel = args.GetView();
    ASSERT_NE(panel, nullptr);
    args.UpdateView();
    for (TView* control : panel->GetSubViews()) {
      EXPECT_LE(control->GetLocation().v + control->GetSize().v, panel->GetSize().v) << control->GetIdentifier();
      EXPECT_LE(control->GetLocation().h + control->GetSize().h, panel->GetSize().h) << control->GetIdentifier();
    }
    // The table chosen is in the codon table's popup; the rare-codon field follows its radio.
    auto* tables = dynamic_cast<TPopup*>(panel->FindSubView('yPop'));
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->GetItemText(tables->GetCurrentItem()), "Test table");
    EXPECT_TRUE(args.Validate());
    args.DisposeView();
  }
  EXPECT_TRUE(fAlerts.empty());
}

// Before any table was chosen, the codon table's menu offers the shipped tables (its last item,
// which opens the table browser, cannot be chosen while it is the one shown).
TEST_F(CodingOnScreen, AFirstUseOffersTheShippedCodonTables) {
  TAnalysis analysis(kORFID, nullptr);
  TAnalysisArgs& args = *analysis.GetArgs();
  args.MakeView(true);
  args.UpdateView();
  auto* tables = dynamic_cast<TPopup*>(args.GetView()->FindSubView('yPop'));
  ASSERT_NE(tables, nullptr);
  const std::vector<std::string>& items = tables->GetItems();
  EXPECT_NE(std::find(items.begin(), items.end(), "E. coli K12.tb5"), items.end());
  EXPECT_EQ(tables->GetCurrentItem(), tables->CountItems());  // none chosen yet
  args.DisposeView();
}

TEST_F(CodingOnScreen, TheORFMapShowsItsRowsArrowsAndPositions) {
  TSequence* plasmid = NewSequence(ResiduesOfDataFile("sequence/bio-NC_005816.gb"), 1, "NC_005816");
  RunAnalysis(kORFID, DocumentOf(plasmid), plasmid, [](TAnalysisArgs& args) { UseTable(args, ShippedTable("E. coli K12")); });
  TResultsView& view = Shown(260);
  const std::string texts = Texts(view, "orfs");
  for (const char* text : {"ORFs : NC_005816|", "+1|+2|+3|-1|-2|-3|", "2001|"}) EXPECT_NE(texts.find(text), std::string::npos) << text << " in " << texts;
  EXPECT_EQ(texts.find("Work in progress"), std::string::npos);
  Release(view);
}

// Click on an ORF: it is selected and the export commands act on it; shift-click adds another; a
// click on empty space selects the plot for a range and drops the ORFs.
TEST_F(CodingOnScreen, ClickingSelectsORFsThatTheResultsMenuExports) {
  TSequence* plasmid = NewSequence(ResiduesOfDataFile("sequence/bio-NC_005816.gb"), 1, "NC_005816");
  RunAnalysis(kORFID, DocumentOf(plasmid), plasmid, [](TAnalysisArgs& args) { UseTable(args, ShippedTable("E. coli K12")); });
  auto& view = dynamic_cast<TORFResultsView&>(Shown(260));
  std::vector<TORFPlot*> plots = view.ExportPlots();
  ASSERT_EQ(plots.size(), 1u);
  TORFPlot& plot = *plots[0];
  plot.SetUpMappingQuietly();
  // The first ORF of forward frame 1 and of reverse frame 1, clicked in their middle.
  auto* results = dynamic_cast<TORFResults*>(view.GetAnalysis()->GetResultsItem(1));
  auto middleOf = [&](int32_t row) {
    auto* set = dynamic_cast<TGraphPoints*>(results->GetDataSet(row + 1));
    for (int32_t n = 1; n <= set->GetCount(); ++n) {
      const GraphPoint p = set->GetPoint(n);
      if (p.x >= p.y) continue;
      Rect first, second;
      ComputeORFRects(*results->GetXAxis(), plot.GetRowRect(row), p.x, p.y, row < 3, first, second);
      const Rect& piece = first.right > first.left ? first : second;
      if (piece.right - piece.left < 6) continue;
      return std::make_pair(plot.QDToViewPt(Point{int16_t((piece.top + piece.bottom) / 2), int16_t((piece.left + piece.right) / 2)}), p);
    }
    throw std::logic_error("no ORF wide enough to click");
  };
  const auto [forwardAt, forwardORF] = middleOf(0);
  const auto [reverseAt, reverseORF] = middleOf(3);
  TToolboxEvent click;
  click.fWhat = mouseDown;
  EXPECT_TRUE(plot.HandleMouseDown(forwardAt, &click, VPoint{}));
  ASSERT_EQ(plot.GetSelectedORFs().GetCount(), 1);
  EXPECT_EQ(plot.GetSelectedORFs().At(1).from, int32_t(forwardORF.x));
  EXPECT_EQ(plot.GetSelectedORFs().At(1).to, int32_t(forwardORF.y));
  EXPECT_TRUE(plot.IsPartHighlighted());
  EXPECT_FALSE(plot.HasSelection());  // ORFs, not a range
  TToolboxEvent shiftClick = click;
  shiftClick.fModifiers = uint16_t(shiftClick.fModifiers | shiftKey);
  EXPECT_TRUE(plot.HandleMouseDown(reverseAt, &shiftClick, VPoint{}));
  ASSERT_EQ(plot.GetSelectedORFs().GetCount(), 2);
  EXPECT_GT(plot.GetSelectedORFs().At(2).from, plot.GetSelectedORFs().At(2).to);  // reverse strand
  // The commands come with the view and export the two ORFs in selection order.
  view.DoActivate(true);
  TMenu* menu = GetMenuById(kResultsMenuID);
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->FindCommand(cExportORFTranslations), 0);
  EXPECT_TRUE(view.HandleMenuCommand(cExportORFTranslations));
  ASSERT_EQ(fMadeDocuments.size(), 1u);
  ASSERT_EQ(fMadeDocuments[0]->fTree.GetCount(), 2);
  // A codon per residue, the stop codon's mark included.
  EXPECT_EQ(fMadeDocuments[0]->fTree.SequenceAt(1)->GetLength(0), int32_t(forwardORF.y - forwardORF.x + 1) / 3);
  view.DoActivate(false);
  EXPECT_EQ(menu->FindCommand(cExportORFTranslations), 0);
  // A plain click on an empty stretch of a row drops the ORFs.
  TToolboxEvent empty = click;
  const Rect row = plot.GetRowRect(2);
  plot.HandleMouseDown(plot.QDToViewPt(Point{int16_t(row.bottom - 2), int16_t(row.left + 1)}), &empty, VPoint{});
  EXPECT_EQ(plot.GetSelectedORFs().GetCount(), 0);
  Release(view);
}

// New DNA Document from Selected ORFs says how far it has come once it lasts (here at once), and
// Escape in its window stops it: the half-made document is closed. Left alone, it runs to the end.
TEST_F(CodingOnScreen, ExportingORFsShowsItsProgressAndCancelLeavesNoDocument) {
  TSequence* plasmid = NewSequence(ResiduesOfDataFile("sequence/bio-NC_005816.gb"), 1, "NC_005816");
  RunAnalysis(kORFID, DocumentOf(plasmid), plasmid, [](TAnalysisArgs& args) { UseTable(args, ShippedTable("E. coli K12")); });
  auto& view = dynamic_cast<TORFResultsView&>(Shown(260));
  view.DoActivate(true);
  ASSERT_TRUE(view.HandleMenuCommand(cSelectAll));
  const int32_t all = view.ExportPlots().at(0)->GetSelectedORFs().GetCount();
  ASSERT_GT(all, 6);
  CWorkProgress::SetTiming(0, 0);
  ScopeGuard timing([] { CWorkProgress::SetTiming(30, 12); });
  std::string shown;
  qttest::Later([&] {
    TWindow* front = TDispatcher::Get()->GetFrontWindow();
    ASSERT_NE(front, nullptr);
    shown = front->GetTitle();
    qttest::Key(front, "Escape");
  });
  bool cancelled = false;
  try {
    view.HandleMenuCommand(cExportORFSegments);
  } catch (const CException_AC& e) {
    cancelled = e.GetError() == userCanceledErr && e.IsSilent();
  }
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(shown, "Working");
  ASSERT_EQ(fMadeDocuments.size(), 1u);
  EXPECT_TRUE(fMadeDocuments[0]->closed) << "the half-made document is left open";
  EXPECT_LT(fMadeDocuments[0]->fTree.GetCount(), all);
  qttest::Settle();
  const TWindow* front = TDispatcher::Get()->GetFrontWindow();
  EXPECT_TRUE(front == nullptr || front->GetTitle() != "Working") << "the progress window stays";
  EXPECT_TRUE(view.HandleMenuCommand(cExportORFSegments));
  ASSERT_EQ(fMadeDocuments.size(), 2u);
  EXPECT_FALSE(fMadeDocuments[1]->closed);
  EXPECT_EQ(fMadeDocuments[1]->fTree.GetCount(), all);
  view.DoActivate(false);
  Release(view);
}

// Select All selects every ORF of the map, not only the plot: the export commands come on and
// export them all; a click then selects one again. The figure's Info window says how many ORFs
// each frame holds.
TEST_F(CodingOnScreen, SelectAllSelectsEveryORFAndTheInfoWindowCountsThem) {
  TSequence* plasmid = NewSequence(ResiduesOfDataFile("sequence/bio-NC_005816.gb"), 1, "NC_005816");
  RunAnalysis(kORFID, DocumentOf(plasmid), plasmid, [](TAnalysisArgs& args) { UseTable(args, ShippedTable("E. coli K12")); });
  auto& view = dynamic_cast<TORFResultsView&>(Shown(260));
  auto& results = dynamic_cast<TORFResults&>(*view.GetAnalysis()->GetResultsItem(1));
  std::array<int32_t, 6> counts{};
  for (int32_t set = 0; set < 6; ++set) {
    auto& points = dynamic_cast<TGraphPoints&>(*results.GetDataSet(set + 1));
    for (int32_t n = 1; n <= points.GetCount(); ++n) counts[size_t(set)] += points.GetPoint(n).x != points.GetPoint(n).y;
  }
  const int32_t all = std::accumulate(counts.begin(), counts.end(), 0);
  ASSERT_GT(all, 6);
  EXPECT_EQ(CountORFsByFrame(results), counts);
  static std::map<CommandNumber, bool> enabled;
  TEventHandler::SetCommandEnabler([](CommandNumber c, bool on) { enabled[c] = on; });
  ScopeGuard noEnabler([] { TEventHandler::SetCommandEnabler(nullptr); });
  view.DoActivate(true);
  view.EnableMenuCommands();
  EXPECT_FALSE(enabled[cExportORFSegments]);
  EXPECT_TRUE(view.HandleMenuCommand(cSelectAll));
  TORFPlot& plot = *view.ExportPlots().at(0);
  EXPECT_EQ(plot.GetSelectedORFs().GetCount(), all);
  EXPECT_TRUE(plot.IsPartHighlighted());
  EXPECT_FALSE(plot.HasSelection());  // ORFs, not a range
  view.EnableMenuCommands();
  EXPECT_TRUE(enabled[cExportORFSegments]);
  EXPECT_TRUE(enabled[cExportORFTranslations]);
  EXPECT_TRUE(view.HandleMenuCommand(cExportORFTranslations));
  ASSERT_EQ(fMadeDocuments.size(), 1u);
  EXPECT_EQ(fMadeDocuments[0]->fTree.GetCount(), all);
  // The highlight is the plot's own, not thousands of pieces.
  RgnHandle region = NewRgn();
  plot.GetHighlightRegion(region);
  Rect box;
  GetRegionBounds(region, &box);
  DisposeRgn(region);
  EXPECT_EQ(box, plot.ViewToQDRect(plot.GetExtent()));
  view.DoActivate(false);
  // The Info window: each frame's ORFs and their sum.
  view.MakeInfo();
  auto* info = dynamic_cast<TORFInfo*>(view.GetInfo());
  ASSERT_NE(info, nullptr);
  TInfoView* pane = info->MakeInfoView();
  ASSERT_NE(pane, nullptr);
  std::unique_ptr<TWindow> infoWindow(pane->GetWindow());
  pane->ShowAll(false);
  auto* shown = dynamic_cast<TStaticText*>(pane->FindSubView('ORFn'));
  ASSERT_NE(shown, nullptr);
  std::string expected;
  for (size_t frame = 0; frame < 3; ++frame)
    expected += "+" + std::to_string(frame + 1) + ": " + std::to_string(counts[frame]) + "      -" +
                std::to_string(frame + 1) + ": " + std::to_string(counts[frame + 3]) + "\r";
  EXPECT_EQ(shown->GetText(), expected + std::to_string(all) + " in all");
  EXPECT_EQ(DescribeORFCounts(nullptr), "Not Available");
  Release(view);
}

// ORF points no scan records over the run's range of L residues (a damaged notebook or paste):
// past int32, beyond twice the length or before -(L + 3), a fraction or no number. Select All
// fails as a damaged document instead of making int32 positions of them, and the map drawn says
// once that the results could not be read. An ORF through the origin of a circle, which ends
// before 2L, is taken.
TEST_F(CodingOnScreen, ORFPositionsNoScanRecordsAreDamage) {
  TSequence* dna = NewSequence("CCATGAAACCCGGGTTTAAACCCGGGTAGCCATGCCCTGACC");
  RunAnalysis(kORFID, DocumentOf(dna), dna, [](TAnalysisArgs& args) { UseTable(args, TestTable()); });
  auto& view = dynamic_cast<TORFResultsView&>(Shown(260));
  TORFPlot& plot = *view.ExportPlots().at(0);
  auto& results = dynamic_cast<TORFResults&>(*view.GetAnalysis()->GetResultsItem(1));
  const double length = 42;
  // Forward frame 1 holds one ORF at the points given.
  auto holdOnly = [&](double x, double y) {
    auto* set = new T2DGraphPoints(results.GetOwner(), kDataSetBlockKind, PointForm::kExact);
    set->AddPoint(GraphPoint{x, y, 0});
    results.DataSets().DeleteElementAt(1);
    results.DataSets().InsertBefore(1, set);
    plot.SetResultsItem(&results);
  };
  const struct {
    const char* name;
    double x, y;
    bool damaged;
  } cases[] = {
      {"through the origin", 10, 2 * length - 1, false},
      {"past int32", 1e30, 40, true},
      {"past twice the length", 10, 2 * length + 1, true},
      {"before a reverse ORF's reach", -(length + 4), 10, true},
      {"a fraction", 10.5, 40, true},
      {"no number", NAN, 40, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    holdOnly(c.x, c.y);
    try {
      plot.SelectAllORFs();
      ASSERT_FALSE(c.damaged) << "taken";
      ASSERT_EQ(plot.GetSelectedORFs().GetCount(), 1);
      EXPECT_EQ(plot.GetSelectedORFs().At(1).from, int64_t(c.x));
      EXPECT_EQ(plot.GetSelectedORFs().At(1).to, int64_t(c.y));
    } catch (const CException_AC& failure) {
      EXPECT_TRUE(c.damaged) << "refused";
      EXPECT_EQ(failure.GetError(), badFileFormat);
    }
  }
  // Drawn, the map tells once that the results could not be read; the run is marked failed. It
  // tells it when the event that drew it is over, not from inside the drawing (an alert posed
  // there would be drawn into the picture and come up blank).
  holdOnly(1e30, 40);
  int toldWhileDrawing = 0;
  for (int drawing = 0; drawing < 2; ++drawing)
    fDispatcher->RunGuarded([&] {
      const size_t before = fAlerts.size();
      PicHandle picture = view.MakePictureOfArea(view.GetExtent());
      KillPicture(picture);
      if (fAlerts.size() != before) ++toldWhileDrawing;
    });
  EXPECT_EQ(toldWhileDrawing, 0);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("could not be read"), std::string::npos) << fAlerts[0];
  EXPECT_EQ(view.GetAnalysis()->GetState(), kRunFailed);
  fAlerts.clear();
  Release(view);
}

// A genome's rare codons run into hundreds of thousands: the map draws one tick per pixel column
// that holds any, not one per codon.
TEST_F(CodingOnScreen, AMillionRareCodonsDrawAsOneTickPerColumn) {
  const std::string table = TestTable([](TCodonFrequencyTable& t) {
    t.SetCellText({CodonToIndex("AAA") + 1, 2}, "1");
    t.SetCellText({CodonToIndex("AAG") + 1, 2}, "99");
  });
  TSequence* sequence = NewSequence(std::string(900000, 'A'));  // AAA, rare, in all three frames
  RunAnalysis(kORFID, DocumentOf(sequence), sequence, [&](TAnalysisArgs& args) { UseTable(args, table); });
  TResultsView& view = Shown(260);
  auto* results = dynamic_cast<TORFResults*>(view.GetAnalysis()->GetResultsItem(1));
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(dynamic_cast<TGraphPoints*>(results->GetDataSet(1))->GetCount(), 300000 + 1);
  PicHandle picture = view.MakePictureOfArea(view.GetExtent());
  CRecordCounter counter;
  ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), counter);
  KillPicture(picture);
  // Three rows of ticks across a plot some 500 pixels wide (neighbouring columns' ticks painted
  // together), the ORFs, rows and axis: a few hundred records, not one per codon.
  EXPECT_GT(counter.paintedColumns, 3 * 400);
  EXPECT_LT(counter.records, 3 * 600 + 500);
  Release(view);
}

// A genome seen whole: every ORF, though narrower than a pixel, shows in its frame's row at its
// place (an arrow head at least one pixel wide), and the stretches between the ORFs stay empty.
// Here 48 stretches of 120 codons without a stop in any frame lie in 600 kb whose every frame
// meets a stop every fourth codon: 48 ORFs in each row, each about a third of a pixel wide.
TEST_F(CodingOnScreen, EveryORFOfAGenomeSeenWholeShowsInItsRow) {
  std::string residues;
  for (int32_t n = 0; n < 37500; ++n) residues += "TAATTAATTAATTAAT";  // TAA in every frame, on both strands
  std::vector<size_t> places;
  for (size_t n = 0; n < 48; ++n) places.push_back(9000 + n * 12000 + (n * n * 37) % 4000);
  for (auto it = places.rbegin(); it != places.rend(); ++it) residues.insert(*it, std::string(360, 'C'));
  TSequence* genome = NewSequence(residues, 1, "genome");
  RunAnalysis(kORFID, DocumentOf(genome), genome, [](TAnalysisArgs& args) { UseTable(args, TestTable()); });
  auto& view = dynamic_cast<TORFResultsView&>(Shown(260));
  TORFPlot& plot = *view.ExportPlots().at(0);
  auto& results = dynamic_cast<TORFResults&>(*view.GetAnalysis()->GetResultsItem(1));
  plot.SetUpMappingQuietly();
  const Rect plotRect = plot.ViewToQDRect(plot.GetExtent());
  OffscreenGWorld world(32, Rect{0, 0, int16_t(plotRect.bottom + 10), int16_t(plotRect.right + 10)});
  plot.Draw(plot.GetExtent());
  const TAxisFormat& axis = *results.GetXAxis();
  for (int32_t row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    const Rect r = plot.GetRowRect(row);
    // Whether any pixel of the column between the row's frame lines is dark.
    auto marked = [&](int32_t h) {
      for (int32_t v = r.top + 1; v < r.bottom - 1; ++v)
        if (GetPixel(int16_t(h), int16_t(v))) return true;
      return false;
    };
    auto& points = dynamic_cast<TGraphPoints&>(*results.GetDataSet(row + 1));
    ASSERT_EQ(points.GetCount(), 48);
    std::vector<bool> near(size_t(r.right), false);
    for (int32_t n = 1; n <= points.GetCount(); ++n) {
      const GraphPoint orf = points.GetPoint(n);
      const int32_t from = r.left + axis.PositionToPixel(orf.x), to = r.left + axis.PositionToPixel(orf.y);
      ASSERT_LE(to - from, 1) << "ORF " << n << " is no narrower than a pixel";
      bool shown = false;
      for (int32_t h = from; h <= to + 1; ++h) shown = shown || marked(h);
      EXPECT_TRUE(shown) << "ORF " << n << " from " << orf.x << " to " << orf.y << " at column " << from;
      for (int32_t h = std::max(from - 2, 0); h <= to + 3 && h < r.right; ++h) near[size_t(h)] = true;
    }
    // Nothing between them (the frame's left and right lines aside).
    for (int32_t h = r.left + 1; h < r.right - 2; ++h) {
      if (!near[size_t(h)]) EXPECT_FALSE(marked(h)) << "column " << h;
    }
  }
  Release(view);
}

// A stored Staden variant that never computed anything says so in its place in the notebook.
TEST_F(CodingOnScreen, TheSecondStadenVariantShowsThatItIsNotAvailable) {
  auto staden = std::make_unique<TStaden2Args>();
  UseTable(*staden, TestTable());
  ASSERT_NE(RunWithArgs(kTestCodeID, NewSequence(std::string(300, 'A'), 1, "seq"), std::move(staden)), nullptr);
  TResultsView& view = Shown(120);
  const std::string texts = Texts(view, "staden-2");
  EXPECT_NE(texts.find("Staden Coding Test 2: seq|"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Not available"), std::string::npos) << texts;
  Release(view);
}

TEST_F(CodingOnScreen, TheCurvesStandAboveTheirORFsWithTheirPlotAreasLinedUp) {
  const std::string residues = ResiduesOfDataFile("sequence/bio-NC_005816.gb");
  const struct {
    int32_t id;
    const char* name;
    std::vector<const char*> texts;
  } cases[] = {
      // The curves' values can be read off their y axes, at round ticks written exactly.
      {kCodonPreferenceID, "codon-preference", {"Codon Preference: NC_005816|", "Frame 1|", "Frame 3|", "0.75|", "1.00|"}},
      {kTestCodeID, "coding-test", {"Coding Test: NC_005816|", "TESTCODE|", "+1|", "0.5|", "1.0|"}},
      {kGCCodingID, "gc-coding",
       {"GC Coding: NC_005816|", "GC at position 1|", "GC at position 3|", "-3|", "0.25|", "0.50|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSequence* plasmid = NewSequence(residues, 1, "NC_005816");
    RunAnalysis(c.id, DocumentOf(plasmid), plasmid, [](TAnalysisArgs& args) { UseTable(args, ShippedTable("E. coli K12")); });
    TResultsView& view = Shown(560);
    const std::string texts = Texts(view, c.name);
    for (const char* text : c.texts) EXPECT_NE(texts.find(text), std::string::npos) << text << " in " << texts;
    // Every curve has its points: no part says that it has none (codon preference's shared axes,
    // an item without points by design, under the frames included).
    EXPECT_EQ(texts.find("nothing to plot"), std::string::npos) << texts;
    // Every flexible part's plot starts and ends at the same pixel.
    std::vector<VRect> plots;
    for (TOutputView* part : view.Parts())
      if (TView* plot = part->FindSubView('grph')) {
        VRect r = plot->GetFrame();
        part->LocalToWindow(r);
        plots.push_back(r);
      }
    ASSERT_GE(plots.size(), 2u);
    for (const VRect& r : plots) {
      EXPECT_EQ(r.left, plots[0].left);
      EXPECT_EQ(r.right, plots[0].right);
    }
    Release(view);
  }
}

}  // namespace
}  // namespace quillon::test
