// Results views and the graph output in a host document: the layout of the parts, condensed
// drawing, what the view shows while its run goes, after it and when stored mid-run, the legend's
// entries, the selection rules, style sheets over parts of one identifier, plots that grow while
// their run posts points, and vertical axis labels whose digits are raised (and capped).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>

#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/GraphAxes.h"
#include "analysis/GraphPlots.h"
#include "analysis/GraphSelection.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStream.h"
#include "app/VersionStamp.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Alerts.h"
#include "sequence/SequenceSupport.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Text.h"
#include "tests/analysis/GraphTestSupport.h"
#include "ui/StyleSheet.h"

using namespace quillon::test;

namespace {

float Rise(int32_t i) { return float(i % 40); }
float Wave(int32_t i) { return 10.0f + 8.0f * std::sin(float(i) / 30.0f); }

template <class T>
T* Part(TView& view, IDType id) {
  return dynamic_cast<T*>(view.FindSubView(id));
}

TToolboxEvent Click(int16_t clicks, bool shift = false) {
  TToolboxEvent event;
  event.fWhat = mouseDown;
  event.fClickCount = clicks;
  event.fModifiers = uint16_t(shift ? shiftKey : 0);
  return event;
}

// A graph result that notes which part its format panel was opened on.
class TRecordingResults : public TResidueResults {
 public:
  TRecordingResults(TBlockStreamDocument* owner, const ResidueNumbering& numbering)
      : TResidueResults(owner, kGraphViewKind, "Test results", 3, numbering, 400, 0, 40) {}
  bool EditFormat(int16_t part) override {
    opened.push_back(part);
    return true;
  }
  static inline std::vector<int16_t> opened;
};

class GraphViews : public GraphViewTest {
 protected:
  void SetUp() override {
    GraphViewTest::SetUp();
    fDocument = &OpenDocument("dna");
    fSequence = Add(*fDocument, "p53", std::string(400, 'A'));
    TRecordingResults::opened.clear();
    TTestArgs::ViewKind() = kGraphViewKind;
    TTestArgs::ResultsMaker() = [](TBlockStreamDocument* owner) -> TNotebookResults* {
      ResidueNumbering numbering;
      InitDefaultResidueNumbering(numbering);
      return new TRecordingResults(owner, numbering);
    };
  }
  void TearDown() override {
    SetAlertPresenter({});
    GraphViewTest::TearDown();
  }
  // A run of the test parameters over the sequence, posted: its view placed and attached.
  TResultsView* PostRun() {
    auto analysis = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(*fDocument, {fSequence}).release());
    analysis->SetOutputArgs(OutputToNotebook());
    std::vector<TAnalysis*> runs;
    analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(fNotebooks.placed.size(), 1u);
    auto* view = dynamic_cast<TResultsView*>(fNotebooks.placed.back().get());
    if (view == nullptr) return nullptr;
    view->SetBounds(VRect{0, 0, 300, 500}, false);
    PerformDelayedNotifies();  // 1101: the view takes the run
    EXPECT_EQ(view->GetAnalysis(), runs[0]);
    return view;
  }
  // The graph view showing a profile of the points.
  TResultsView* GraphOf(int32_t points) {
    TResultsView* view = MakeView(kGraphViewID, VRect{0, 0, 300, 500});
    if (view != nullptr) Show(*view, MakeProfile(points, 0, 40, Rise));
    return view;
  }
  FakeSequenceDocument* fDocument = nullptr;
  TSequence* fSequence = nullptr;
};

}  // namespace

// Flexible parts share the inner height by weight, from the top; a hidden one takes nothing, and
// the rest of the integer division stays at the bottom.
TEST_F(GraphViews, FlexiblePartsStackFromTheTop) {
  TResultsView* view = MakeView(kStackedGroupsViewID, VRect{0, 0, 100, 200});
  ASSERT_NE(view, nullptr);
  TNotebookResults results(fHostDocument.get(), 22, "Stack");
  results.GetTitleFormat()->SetShown(false);
  Show(*view, &results);
  const std::vector<TOutputView*> parts = view->Parts();
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0]->GetFrame(), (VRect{0, 0, 33, 200}));
  EXPECT_EQ(parts[1]->GetFrame(), (VRect{33, 0, 66, 200}));
  EXPECT_EQ(parts[3]->GetFrame(), (VRect{66, 0, 99, 200}));
  EXPECT_FALSE(parts[2]->IsShown());
  EXPECT_EQ(view->FindPartByID(2, 1), parts[1]);
  EXPECT_EQ(view->FindPartByID(5, 1), nullptr);
  EXPECT_EQ(parts[1]->GetResultsIndex(), 2);
  EXPECT_EQ(parts[1]->GetDataSetIndex(), 1);
  // Resizing the figure lays the parts out again.
  view->SetBounds(VRect{0, 0, 160, 200}, false);
  EXPECT_EQ(parts[3]->GetFrame(), (VRect{106, 0, 159, 200}));
  // Nothing flexible shown: nothing is stacked.
  for (TOutputView* part : parts) part->Show(false, false);
  view->LayoutParts(false);
  EXPECT_EQ(parts[3]->GetFrame(), (VRect{106, 0, 159, 200}));
}

// Inside a group: the title on top, the legend and the x label along the bottom, the y label on
// the left; the axes beside the plot area, whose edges the plots, the grid and the axis lines share.
TEST_F(GraphViews, GraphPartsLineUpAroundThePlotArea) {
  TResultsView* view = GraphOf(400);
  ASSERT_NE(view, nullptr);
  auto* title = Part<TOutputTitle>(*view, 'titl');
  auto* group = Part<TOutputGroup>(*view, 'grp1');
  auto* plot = Part<TGraphPlot>(*view, 'grph');
  auto* grid = Part<TGraphGrid>(*view, 'ygrd');
  auto* xAxis = Part<TGeneralAxis>(*view, 'xaxs');
  auto* yAxis = Part<TGeneralAxis>(*view, 'yaxs');
  auto* legend = Part<TGraphLegend>(*view, 'Lege');
  auto* xLabel = Part<TAxisLabel>(*view, 'xlab');
  auto* yLabel = Part<TAxisLabel>(*view, 'ylab');
  ASSERT_TRUE(title && group && plot && grid && xAxis && yAxis && legend && xLabel && yLabel);
  const int32_t line = title->GetTextHeight();
  EXPECT_GT(line, 0);
  EXPECT_EQ(title->GetFrame(), (VRect{0, 0, line, 500}));
  EXPECT_EQ(group->GetFrame(), (VRect{line, 0, 300, 500}));
  const VRect g = group->GetExtent();
  EXPECT_EQ(legend->GetFrame().bottom, g.bottom);
  EXPECT_EQ(legend->GetFrame().top, g.bottom - legend->GetTextHeight());
  // The x axis title sits just above the legend, not over it.
  EXPECT_EQ(xLabel->GetFrame().bottom, legend->GetFrame().top);
  EXPECT_EQ(yLabel->GetFrame().left, g.left);
  EXPECT_TRUE(xLabel->IsHorizontal());
  EXPECT_FALSE(yLabel->IsHorizontal());
  EXPECT_EQ(yLabel->GetText(), "Value");
  EXPECT_EQ(xLabel->GetText(), "Sequence Position");
  const VRect p = plot->GetFrame();
  EXPECT_EQ(grid->GetFrame(), p);
  // The x axis reaches its overhang past the plot on the left; its line spans the plot's width.
  const int16_t o = xAxis->GetOverhang();
  EXPECT_GT(o, 0);
  EXPECT_EQ(xAxis->GetFrame().left + o, p.left);
  EXPECT_EQ(xAxis->GetFrame().right - o, p.right);
  EXPECT_EQ(xAxis->GetFrame().top, p.bottom);
  EXPECT_EQ(xAxis->GetFrame().bottom, g.bottom - legend->GetTextHeight() - xLabel->GetTextHeight());
  // The y axis's line is the plot's left edge; its band ends one pixel right of it.
  EXPECT_EQ(yAxis->GetFrame().right, p.left + 1);
  EXPECT_EQ(yAxis->GetFrame().left, p.left + 1 - yAxis->GetThickness());
  EXPECT_EQ(yAxis->GetFrame().top + yAxis->GetOverhang(), p.top);
  EXPECT_EQ(p.right, g.right - 2 * o);
  // The parts know what their double-click opens.
  EXPECT_EQ(xAxis->GetSelectionKind(), 2);
  EXPECT_EQ(yLabel->GetSelectionKind(), 3);
  EXPECT_EQ(title->GetSelectionKind(), 1);
  EXPECT_EQ(plot->GetSelectionKind(), 4);
  // The drawing has the axis titles and the first and last labels.
  const CRecordedDrawing drawing = Record(*view);
  EXPECT_TRUE(drawing.HasText("Hydropathy: test"));
  EXPECT_TRUE(drawing.HasText("Sequence Position"));
  EXPECT_TRUE(drawing.HasText("Hydropathy"));
  EXPECT_TRUE(drawing.HasText("Surface"));
}

// With 1000 points in 100 pixel columns the plot draws one vertical stroke per column.
TEST_F(GraphViews, DensePointsDrawOneStrokePerPixelColumn) {
  TResultsView* view = MakeView(kGraphViewID, VRect{0, 0, 300, 500});
  ASSERT_NE(view, nullptr);
  TResidueResults* results = MakeProfile(1000, 0, 40, Rise);
  Show(*view, results);
  auto* plot = Part<TGraphPlot>(*view, 'grph');
  const int32_t width = plot->GetFrame().Width();
  ASSERT_GT(width, 100);
  // 1000 points over the first 100 pixels.
  results->SetAxisRange(false, 0, 10.0f * float(width), false);
  const VRect first100{0, 0, plot->GetFrame().Height(), 100};
  PicHandle picture = nullptr;
  {
    FocusSaver focus;
    ASSERT_TRUE(plot->Focus());
    const Rect frame = plot->ViewToQDRect(first100);
    picture = OpenPicture(&frame);
    plot->DrawPoints(true, first100);
    ClosePicture();
  }
  const CRecordedDrawing drawing = ReadDrawing(picture);
  KillPicture(picture);
  std::set<int16_t> columns;
  for (const auto& line : drawing.lines)
    if (line.from.h == line.to.h) columns.insert(line.from.h);
  EXPECT_EQ(columns.size(), 100u);
  EXPECT_LE(drawing.lines.size(), 200u);
  // A stroke spans the points of its column: ten points of a rising run here.
  const Rect plotRect = plot->GetPlotRectangle();
  int32_t tallest = 0;
  for (const auto& line : drawing.lines)
    if (line.from.h == line.to.h) tallest = std::max<int32_t>(tallest, std::abs(line.to.v - line.from.v));
  const int32_t perUnit = (plotRect.bottom - plotRect.top) / 40;
  EXPECT_GE(tallest, 9 * perUnit);
}

// Millions of points draw from the block summary: the strokes reach the same extremes as the
// points themselves.
TEST_F(GraphViews, HugeProfilesDrawFromTheirBlockSummary) {
  TResidueResults* results = MakeProfile(200000, 0, 40, Wave);
  TResultsView* view = MakeView(kGraphViewID, VRect{0, 0, 300, 500});
  ASSERT_NE(view, nullptr);
  Show(*view, results);
  auto* plot = Part<TGraphPlot>(*view, 'grph');
  const CRecordedDrawing drawing = Record(*view);
  // The plot rectangle in the view's coordinates, which the picture has.
  VRect frame = plot->GetExtent();
  plot->LocalToWindow(frame);
  view->WindowToLocal(frame);
  int16_t top = INT16_MAX, bottom = INT16_MIN;
  std::set<int16_t> columns;
  for (const auto& line : drawing.lines) {
    if (line.from.h != line.to.h || line.from.h <= frame.left || line.from.h > frame.right) continue;
    if (std::max(line.from.v, line.to.v) > frame.bottom || std::min(line.from.v, line.to.v) < frame.top) continue;
    columns.insert(line.from.h);
    top = std::min({top, line.from.v, line.to.v});
    bottom = std::max({bottom, line.from.v, line.to.v});
  }
  EXPECT_GE(int32_t(columns.size()), frame.Width() - 2);
  // The three sets reach from the wave's top (18) to the third set's bottom (2 / 3).
  const Rect r = plot->GetPlotRectangle();
  TAxisFormat* y = results->GetYAxis();
  y->SetPixelSpan(r, false);
  EXPECT_NEAR(bottom - top, y->PositionToPixel(18) - y->PositionToPixel(2.0f / 3), 2) << top << " " << bottom;
}

// A run's view shows its title and " Work in progress." while the run goes, then its parts; a
// view stored while its run went says so, with the parameters' name, until recalculated.
TEST_F(GraphViews, TheViewTellsWhereItsRunIs) {
  TResultsView* view = PostRun();
  ASSERT_NE(view, nullptr);
  TAnalysis* run = view->GetAnalysis();
  EXPECT_EQ(view->GetStatusMessage(), "Composition: p53 Work in progress.");
  CRecordedDrawing drawing = Record(*view);
  EXPECT_TRUE(drawing.HasText("Composition: p53 Work in progress."));
  EXPECT_FALSE(drawing.HasText("Sequence Position"));
  // Stored mid-run.
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  run->SetState(kRunRunning);
  view->WriteTo(*stream);
  stream->SetPosition(0);
  TView* made = gViewServer->DoCreateViews(fNotebook.get(), nullptr, kGraphViewID);
  std::unique_ptr<TResultsView> reopened(dynamic_cast<TResultsView*>(made));
  ASSERT_NE(reopened, nullptr);
  reopened->ReadFrom(*stream);
  ASSERT_NE(reopened->GetAnalysis(), nullptr);
  EXPECT_EQ(reopened->GetAnalysis()->GetState(), kRunSaved);
  EXPECT_EQ(reopened->GetStatusMessage(), "Composition was saved before it finished. Use Recalculate to run it again.");
  EXPECT_TRUE(Record(*reopened).HasText("Composition was saved before it finished. Use Recalculate to run it again."));
  reopened.reset();
  DeleteBlockStream(*stream);
  // The run ends: the parts are drawn.
  run->SetState(kRunStarted);
  RunTasks();
  PerformDelayedNotifies();
  EXPECT_EQ(run->GetState(), kRunFinished);
  EXPECT_EQ(view->GetStatusMessage(), "");
  drawing = Record(*view);
  EXPECT_FALSE(drawing.HasText("Work in progress."));
  EXPECT_TRUE(drawing.HasText("Sequence Position"));
  EXPECT_TRUE(drawing.HasText("Test results"));
  // The status badge is gone with the run's end; a view whose user value allows it draws its
  // parts while the run goes.
  Rect badge;
  view->GetStatusBadgeRect(badge);
  EXPECT_EQ(badge.right - badge.left, 35);
  EXPECT_EQ(badge.bottom - badge.top, 12);
}

// A run that ended before it finished says how in the view's own message, next to the analysis's
// name: a cancelled run says that it was cancelled (not that it failed), and no status badge is
// drawn apart from the message in the figure's corner.
TEST_F(GraphViews, AnUnfinishedRunSaysHowItEndedInTheViewsMessage) {
  TResultsView* view = PostRun();
  ASSERT_NE(view, nullptr);
  TAnalysis* run = view->GetAnalysis();
  EXPECT_TRUE(Record(*view).HasText("0 %"));  // the badge while the run goes
  run->Abort();
  PerformDelayedNotifies();
  ASSERT_EQ(run->GetState(), kRunFailed);
  EXPECT_TRUE(run->WasCancelled());
  const std::string message = "Composition was cancelled before it finished. Use Recalculate to run it again.";
  EXPECT_EQ(view->GetStatusMessage(), message);
  CRecordedDrawing drawing = Record(*view);
  EXPECT_TRUE(drawing.HasText(message));
  std::string all;
  for (const auto& text : drawing.texts) all += text.text;
  EXPECT_EQ(all, message);  // nothing else: no badge
  // A copy of the figure's run (copied or duplicated) says the same.
  const std::unique_ptr<TAnalysis> copy(run->Clone(nullptr));
  EXPECT_TRUE(copy->WasCancelled());
}

TEST_F(GraphViews, PartialDrawingShowsThePartsWhileTheRunGoes) {
  TTestArgs::ViewKind() = 20;
  TTestArgs::ResultsMaker() = [](TBlockStreamDocument* owner) -> TNotebookResults* {
    ResidueNumbering numbering;
    InitDefaultResidueNumbering(numbering);
    auto* results = new TResidueResults(owner, 20, "Partial", 3, numbering, 400, 0, 40);
    return results;
  };
  TResultsView* view = PostRun();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->CanDrawPartialResults());
  EXPECT_EQ(view->GetStatusMessage(), "");
  EXPECT_TRUE(Record(*view).HasText("Sequence Position"));
  // Stored while going, it is incomplete all the same.
  view->GetAnalysis()->SetState(kRunSaved);
  EXPECT_EQ(view->GetStatusMessage(), "Composition was saved before it finished. Use Recalculate to run it again.");
  view->GetAnalysis()->SetState(kRunStarted);
  RunTasks();
  PerformDelayedNotifies();
}

// Legend entries are columns of equal width; a click selects the entry under it after every
// other part of the view was deselected.
TEST_F(GraphViews, LegendEntriesAreHitByColumn) {
  TResultsView* view = GraphOf(400);
  ASSERT_NE(view, nullptr);
  auto* legend = Part<TGraphLegend>(*view, 'Lege');
  auto* axis = Part<TGeneralAxis>(*view, 'xaxs');
  ASSERT_TRUE(legend && axis);
  EXPECT_EQ(legend->GetBehaviorWithIdentifier(kGraphSelectorID), nullptr);
  legend->SetFrame(VRect{250, 0, 270, 301}, false);
  EXPECT_EQ(legend->GetEntryRect(2).left, 100);
  EXPECT_EQ(legend->GetEntryRect(2).right, 200);
  axis->SetPartSelected(true);
  TToolboxEvent one = Click(1);
  EXPECT_TRUE(legend->HandleMouseDown(VPoint{10, 150}, &one, VPoint{}));
  EXPECT_EQ(legend->GetSelectedEntry(), 2);
  EXPECT_TRUE(legend->IsPartSelected());
  EXPECT_FALSE(axis->IsPartSelected());
  // The last pixel column lies outside every entry: nothing stays selected.
  EXPECT_TRUE(legend->HandleMouseDown(VPoint{10, 300}, &one, VPoint{}));
  EXPECT_EQ(legend->GetSelectedEntry(), 0);
  EXPECT_FALSE(legend->IsPartSelected());
  // The format menus act on the selected entry's plot, whose change redraws the legend.
  legend->HandleMouseDown(VPoint{10, 50}, &one, VPoint{});
  TFormatString red;
  SetFormatRGB(red, kFormatPenColor, RGBColor{0xFFFF, 0, 0});
  SetFormatShort(red, kFormatPenWidth, 3);
  legend->ApplyFormat(&red, 1, true);
  auto* plot = Part<TGraphPlot>(*view, 'grph');
  EXPECT_EQ(plot->GetColor().red, 0xFFFF);
  EXPECT_EQ(plot->GetPenSize(), 3);
  EXPECT_EQ(Part<TGraphPlot>(*view, 'grp2')->GetPenSize(), 1);
  TFormatString format;
  legend->GetSelectionFormat(format, 1);
  int16_t size = 0;
  bool has = false;
  EXPECT_TRUE(GetFormatShort(format, kFormatPenWidth, size, has));
  EXPECT_EQ(size, 3);
}

// A plain click selects the part alone, unless it is selected already; a shift-click toggles it;
// a double-click opens the format panel on the part's own page, and the next command opens it on
// the first page again.
TEST_F(GraphViews, SelectingParts) {
  TResultsView* view = PostRun();
  ASSERT_NE(view, nullptr);
  RunTasks();
  PerformDelayedNotifies();
  auto* xAxis = Part<TGeneralAxis>(*view, 'xaxs');
  auto* yAxis = Part<TGeneralAxis>(*view, 'yaxs');
  auto* plot = Part<TGraphPlot>(*view, 'grph');
  auto click = [](TOutputPart* part, bool shift) {
    TGraphSelector selector(part, VPoint{1, 1}, shift);
    VPoint a{1, 1}, b{1, 1}, c{1, 1};
    EXPECT_EQ(selector.TrackMouse(trackPress, a, b, c, false), nullptr);
  };
  click(xAxis, false);
  EXPECT_TRUE(xAxis->IsPartSelected());
  EXPECT_NE(xAxis->FindAdorner(kGraphSelectionAdornerID), nullptr);
  click(plot, false);
  EXPECT_TRUE(plot->IsPartSelected());
  EXPECT_FALSE(xAxis->IsPartSelected());
  click(yAxis, true);
  EXPECT_TRUE(yAxis->IsPartSelected());
  EXPECT_TRUE(plot->IsPartSelected());
  click(plot, false);  // already selected: the others stay
  EXPECT_TRUE(yAxis->IsPartSelected());
  click(yAxis, true);  // toggled off alone
  EXPECT_FALSE(yAxis->IsPartSelected());
  EXPECT_TRUE(plot->IsPartSelected());
  EXPECT_TRUE(view->HasSelection());
  // The selection travels as one byte per view, depth first.
  CMemoryStream_AC selection;
  view->WriteSelection(selection);
  view->DeselectAll(true);
  EXPECT_FALSE(view->HasSelection());
  selection.SetPosition(0);
  view->ReadSelection(selection, true);
  EXPECT_TRUE(plot->IsPartSelected());
  EXPECT_FALSE(xAxis->IsPartSelected());
  // Select all, and the deselect event every plain click starts with.
  view->HandleMenuCommand(cSelectAll);
  EXPECT_TRUE(xAxis->IsPartSelected());
  plot->DispatchEvent(kDeselectAllPartsEvent, nullptr, nullptr);
  EXPECT_FALSE(view->HasSelection());
  // Double-clicks.
  TToolboxEvent twice = Click(2);
  ASSERT_NE(yAxis->GetSelector(), nullptr);
  EXPECT_TRUE(yAxis->GetSelector()->DoMouseDown(VPoint{1, 1}, &twice));
  view->HandleMenuCommand(cEditResultsFormat);
  EXPECT_TRUE(plot->GetSelector()->DoMouseDown(VPoint{1, 1}, &twice));
  EXPECT_EQ(TRecordingResults::opened, (std::vector<int16_t>{3, 1, 4}));
  EXPECT_EQ(ResultsFormatPart(), 1);
  TToolboxEvent thrice = Click(3);
  EXPECT_FALSE(plot->GetSelector()->DoMouseDown(VPoint{1, 1}, &thrice));
}

// Parts of one identifier take a sheet's entries under it in turn; with one entry left all take
// it, and a part without an entry of its own takes the four-blank one.
TEST_F(GraphViews, StyleSheetsGoToThePartsInTurn) {
  TResultsView* view = MakeView(kStackedGroupsViewID, VRect{0, 0, 200, 200});
  ASSERT_NE(view, nullptr);
  TNotebookResults results(fHostDocument.get(), 22, "Stack");
  Show(*view, &results);
  std::vector<TOutputLabel*> titles;
  for (TOutputView* group : view->Parts()) titles.push_back(Part<TOutputLabel>(*group, 'ttl '));
  TStyleSheet sheet;
  TFormatString small, large, general;
  SetFormatShort(small, kFormatSize, 9);
  SetFormatShort(large, kFormatSize, 14);
  SetFormatShort(general, kFormatSize, 20);
  sheet.AddStyle('ttl ', small);
  sheet.AddStyle('ttl ', large);
  view->ApplyStyleSheet(&sheet, 0, false);
  EXPECT_EQ(titles[0]->GetSize(), 9);
  EXPECT_EQ(titles[1]->GetSize(), 14);
  EXPECT_EQ(titles[2]->GetSize(), 14);
  EXPECT_EQ(titles[3]->GetSize(), 14);
  EXPECT_EQ(sheet.GetCount(), 2);  // the parts took entries out of a copy
  TStyleSheet blank;
  blank.AddStyle(kGeneralStyleKey, general);
  view->ApplyStyleSheet(&blank, 0, false);
  EXPECT_EQ(titles[0]->GetSize(), 20);
  // Defining a sheet from the view gives one entry per part, in the same order.
  TStyleSheet defined;
  view->AddToStyleSheet(defined, 0);
  int32_t entries = 0;
  for (ArrayIndex_AC i = 1; i <= defined.GetCount(); ++i)
    if (defined.At(i)->key == 'ttl ') ++entries;
  EXPECT_EQ(entries, 4);
}

// Points posted while the run goes are drawn at once at 100 %; at another magnification their
// area of the cached picture is marked out of date instead.
TEST_F(GraphViews, PlotsGrowAsPointsArePosted) {
  TResultsView* view = MakeView(kGraphViewID, VRect{0, 0, 300, 500});
  ASSERT_NE(view, nullptr);
  TResidueResults* results = MakeProfile(100, 0, 40, Rise);
  results->GetXAxis()->SetFullRange(0, 199);  // the whole sequence, of which the run has done half
  results->ResetAxes();
  Show(*view, results);
  auto* plot = Part<TGraphPlot>(*view, 'grph');
  auto* points = static_cast<TGraphPoints*>(results->GetDataSet(1));
  EXPECT_EQ(plot->GetNextIndex(), 1);
  points->Changed(kPointsAdded);
  EXPECT_EQ(plot->GetNextIndex(), 100);
  for (int32_t i = 0; i < 10; ++i) points->AddPoint(GraphPoint{float(100 + i), 5, 0});
  points->Changed(kPointsAdded);
  EXPECT_EQ(plot->GetNextIndex(), 110);
  view->SetMagnification(0xFF007F, false);
  view->MakeWholeCachedPicture();
  EXPECT_EQ(view->GetInvalidRegion(), nullptr);
  for (int32_t i = 0; i < 10; ++i) points->AddPoint(GraphPoint{float(110 + i), 5, 0});
  points->Changed(kPointsAdded);
  ASSERT_NE(view->GetInvalidRegion(), nullptr);
  EXPECT_FALSE(view->GetInvalidRegion()->IsEmpty());
  EXPECT_EQ(plot->GetNextIndex(), 110);
}

// Vertical tick labels get the digits it takes for neighbours to differ; labels that no digits
// tell apart (two ticks of one residue) stop the search at the cap instead of raising forever.
TEST_F(GraphViews, VerticalLabelsRaiseTheirDigitsUpToTheCap) {
  TResultsView* view = MakeView(kGraphViewID, VRect{0, 0, 300, 500});
  ASSERT_NE(view, nullptr);
  TResidueResults* results = MakeProfile(100, 0, 1, Rise);
  Show(*view, results);
  auto* yAxis = Part<TGeneralAxis>(*view, 'yaxs');
  TAxisFormat* y = results->GetYAxis();
  y->fMinorLabels = true;  // 0, 0.125, 0.25, ...: "0", "0", ... without digits, three write them exactly
  EXPECT_GT(yAxis->GetThickness(), 0);
  EXPECT_EQ(yAxis->GetWorkingFormat().digits, 3);
  EXPECT_EQ(yAxis->GetNumericFormat().digits, 0);
  // Mended: a residue axis on the left with half-residue ticks labels two ticks alike whatever
  // the digits; the search stops at the cap.
  // The format counts the passes of the search, so that a search without its cap fails here at
  // once instead of raising the digits for ever.
  class TCountingResidueAxis : public TResidueYAxisFormat {
   public:
    using TResidueYAxisFormat::TResidueYAxisFormat;
    std::unique_ptr<CAxisTickIterator> NewTickIterator(const NumericFormat& format) const override {
      if (++fPasses > 1000) throw std::runtime_error("the digit search does not stop");
      return TResidueYAxisFormat::NewTickIterator(format);
    }
    mutable int32_t fPasses = 0;
  };
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  auto* residues = new TCountingResidueAxis(numbering, 4);
  residues->SetAutomaticTicks(false);
  residues->SetTicks(1, 2);
  residues->fMinorLabels = true;
  results->SetAxis(true, residues);
  Show(*view, results);
  residues->fPasses = 0;
  int16_t thickness = 0;
  EXPECT_NO_THROW(thickness = yAxis->GetThickness());
  EXPECT_GT(thickness, 0);
  EXPECT_EQ(yAxis->GetWorkingFormat().digits, kMaxAxisLabelDigits);
  EXPECT_LE(residues->fPasses, kMaxAxisLabelDigits + 1);
}

// A label never rounds its tick's value: ticks 0.25 apart are written 0.25 and 0.75, not 0.3 and
// 0.8 (which neighbours would still tell apart); ticks 0.1 apart keep one digit however their
// float steps add up; whole steps none.
TEST_F(GraphViews, VerticalLabelsWriteTheirTicksExactly) {
  const struct {
    float minimum, maximum;
    int16_t digits;
  } cases[] = {{0, 1, 2}, {0.5f, 1.75f, 2}, {0, 0.4f, 1}, {0, 40, 0}, {0, 0.004f, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximum);
    TResultsView* view = MakeView(kGraphViewID, VRect{0, 0, 300, 500});
    ASSERT_NE(view, nullptr);
    TResidueResults* results = MakeProfile(100, c.minimum, c.maximum, Rise);
    results->GetYAxis()->SetFullRange(c.minimum, c.maximum);
    results->GetYAxis()->ResetRange();
    Show(*view, results);
    auto* yAxis = Part<TGeneralAxis>(*view, 'yaxs');
    EXPECT_GT(yAxis->GetThickness(), 0);
    EXPECT_EQ(yAxis->GetWorkingFormat().digits, c.digits);
  }
}

// Ticks are aligned to round values: one that falls outside the shown range (0 on an axis from 1
// to 330 in steps of 50) is neither drawn nor labelled, so that nothing stands beyond the ends of
// its axis, beside the next part of the figure.
TEST_F(GraphViews, TicksOutsideTheRangeAreLeftOut) {
  TResultsView* view = MakeView(kGraphViewID, VRect{0, 0, 300, 500});
  ASSERT_NE(view, nullptr);
  auto* results = new TGraphResults(fHostDocument.get(), 21, "Prediction", 1, 1, 330, 50, 150, 1, 1);
  fResults.emplace_back(results);
  for (int32_t x = 1; x <= 330; ++x)
    static_cast<TGraphPoints*>(results->GetDataSet(1))->AddPoint(GraphPoint{float(x), float(50 + x % 100), 0});
  Show(*view, results);
  const CRecordedDrawing drawing = Record(*view);
  auto labelled = [&](const std::string& label) {
    return std::any_of(drawing.texts.begin(), drawing.texts.end(), [&](const auto& t) { return t.text == label; });
  };
  for (const char* label : {"50", "100", "300", "150"}) EXPECT_TRUE(labelled(label)) << label;
  EXPECT_FALSE(labelled("0"));
  // The axis lines are the longest across and down; every tick of one stands between its ends.
  using Line = CRecordedDrawing::Line;
  auto length = [](const Line& l) { return std::abs(l.to.h - l.from.h) + std::abs(l.to.v - l.from.v); };
  const Line* across = nullptr;
  const Line* down = nullptr;
  for (const Line& l : drawing.lines) {
    const Line*& longest = l.from.v == l.to.v ? across : down;
    if (longest == nullptr || length(l) > length(*longest)) longest = &l;
  }
  ASSERT_TRUE(across != nullptr && down != nullptr);
  for (const Line& l : drawing.lines) {
    if (&l == across || &l == down || length(l) > 10) continue;
    SCOPED_TRACE(testing::Message() << "a tick from " << l.from.h << "," << l.from.v << " to " << l.to.h << "," << l.to.v);
    if (l.from.h == l.to.h) {
      EXPECT_GE(l.from.h, std::min(across->from.h, across->to.h));
      EXPECT_LE(l.from.h, std::max(across->from.h, across->to.h));
    } else {
      EXPECT_GE(l.from.v, std::min(down->from.v, down->to.v));
      EXPECT_LE(l.from.v, std::max(down->from.v, down->to.v));
    }
  }
}

// The position axis of a long sequence (17.7 Mb: labels of seven and eight digits every 2.5 Mb)
// in a narrow view: labels that would run into the one before are left out, so that those drawn
// stay a digit's width apart; a wide view draws them all.
TEST_F(GraphViews, LongAxesKeepTheirLabelsApart) {
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  auto* results = new TResidueResults(fHostDocument.get(), kGraphViewKind, "GC: chromosome", 3, numbering, 17700000, 0, 1);
  fResults.emplace_back(results);
  std::set<std::string> candidates;
  for (int32_t k = 0; k <= 7; ++k) candidates.insert(std::to_string(k * 2500000 + 1));
  for (const int32_t width : {300, 1400}) {
    SCOPED_TRACE(width);
    TResultsView* view = MakeView(kGraphViewID, VRect{0, 0, 300, width});
    ASSERT_NE(view, nullptr);
    Show(*view, results);
    const CRecordedDrawing drawing = Record(*view);
    const Rect area{0, 0, 20, 20};
    OffscreenGWorld world(32, area);
    std::vector<std::pair<int32_t, int32_t>> spans;
    int32_t digit = 0;
    for (const auto& text : drawing.texts) {
      if (candidates.count(text.text) == 0) continue;
      TextFont(text.font);
      TextSize(text.size);
      TextFace(StyleParameter(text.face));
      spans.emplace_back(text.pen.h, text.pen.h + StringWidth(text.text));
      digit = CharWidth('0');
    }
    ASSERT_GE(spans.size(), 3u);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) EXPECT_GE(spans[i].first, spans[i - 1].second + digit) << i;
    if (width == 1400) EXPECT_EQ(spans.size(), candidates.size());
    else EXPECT_LT(spans.size(), candidates.size());
  }
}

// A plot whose data ends early shows the error once, after the drawing, and marks its run failed.
TEST_F(GraphViews, UnreadablePointsFailTheRunOnce) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  TResultsView* view = PostRun();
  ASSERT_NE(view, nullptr);
  RunTasks();
  PerformDelayedNotifies();
  auto* results = dynamic_cast<TGraphResults*>(view->GetAnalysis()->GetResultsItem(1));
  ASSERT_NE(results, nullptr);
  auto* points = static_cast<TGraphPoints*>(results->GetDataSet(1));
  ASSERT_GT(points->GetCount(), 0);
  points->DataStream().SetSize(4);  // the data cut short
  auto* plot = Part<TGraphPlot>(*view, 'grph');
  // Told when the event that drew it is over, not from inside the drawing.
  TDispatcher dispatcher;
  int toldWhileDrawing = 0;
  for (int drawing = 0; drawing < 2; ++drawing)
    dispatcher.RunGuarded([&] {
      const size_t before = alerts.size();
      plot->Draw(plot->GetExtent());
      if (alerts.size() != before) ++toldWhileDrawing;
    });
  EXPECT_EQ(toldWhileDrawing, 0);
  EXPECT_EQ(view->GetAnalysis()->GetState(), kRunFailed);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("Composition"), std::string::npos);
}

// A stored graph view (its run, graph results with labelled axes, the parts' format data) read
// from damaged bytes is refused or read into something that draws in bounded time, never a crash
// or a hang.
TEST_F(GraphViews, DamagedStoredViewsAreRefusedOrDrawSafely) {
  TResultsView* view = PostRun();
  ASSERT_NE(view, nullptr);
  RunTasks();
  PerformDelayedNotifies();
  auto* results = dynamic_cast<TGraphResults*>(view->GetAnalysis()->GetResultsItem(1));
  ASSERT_NE(results, nullptr);
  results->GetYAxis()->AddLabel(fNotebook.get(), 10, "Site A");
  results->GetYAxis()->AddLabel(fNotebook.get(), 30, "Site B");
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  view->WriteTo(*stream);
  view->WriteFormatData(*stream, 0);
  const std::string good = StreamBytes(*stream);
  DeleteBlockStream(*stream);
  std::mt19937 random(21);
  int refused = 0;
  for (int round = 0; round < 160; ++round) {
    std::string bytes = good;
    if (round > 0) {
      const int kind = round % 3;
      if (kind == 0) {
        bytes.resize(random() % bytes.size());
      } else if (kind == 1) {
        for (int flips = 0; flips < 3; ++flips) bytes[random() % bytes.size()] ^= char(1 << (random() % 8));
      } else {
        const size_t at = random() % (bytes.size() - 4);
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = char(random() % 2 == 0 ? 0xFF : 0x7F);
      }
    }
    std::unique_ptr<TResultsView> read(dynamic_cast<TResultsView*>(gViewServer->DoCreateViews(fNotebook.get(), nullptr, kGraphViewID)));
    ASSERT_NE(read, nullptr);
    std::unique_ptr<TBlockStream> damaged = fNotebook->NewStream(id, 0);
    damaged->WriteBytes(bytes.data(), int64_t(bytes.size()));
    damaged->SetPosition(0);
    try {
      read->ReadFrom(*damaged);
      read->ReadFormatData(*damaged, 0, false);
      read->SetBounds(VRect{0, 0, 300, 500}, false);
      read->LayoutParts(false);
      const bool drewLabel = Record(*read).HasText("Site B");
      if (round == 0) {
        EXPECT_TRUE(drewLabel);
      }
    } catch (const CException_AC&) {
      ++refused;
    } catch (const std::logic_error&) {
      ++refused;
    }
    // The data sets read name streams of the original run: they must not free them.
    if (TAnalysis* run = read->GetAnalysis())
      if (auto* copy = dynamic_cast<TNotebookResults*>(run->GetResultsItem(1)))
        for (ArrayIndex_AC i = 1; i <= copy->DataSets().GetCount(); ++i) copy->GetDataSet(i)->ReleaseStream();
    // Damaged flags may have opened the view in a window of its own: the window goes with it.
    if (TWindow* window = read->GetWindow(); window != nullptr && (read->GetFlags() & kFigureOpenInOwnWindow) != 0) {
      read->CloseOwnWindow();
      window->Close();
    }
    read.reset();
    DeleteBlockStream(*damaged);
  }
  EXPECT_GT(refused, 0);
}

namespace {

// A plot of the kind over the first point set of the results, framed w x h, drawn whole into a
// picture of an offscreen world.
template <class Plot>
CRecordedDrawing DrawAlone(Plot& plot, TGraphResults& results, int32_t width, int32_t height) {
  plot.fUserValue = 1;
  plot.SetFrame(VRect{0, 0, height, width}, false);
  plot.SetResultsItem(&results);
  const Rect area{0, 0, int16_t(height), int16_t(width)};
  OffscreenGWorld world(32, area);
  PicHandle picture = OpenPicture(&area);
  plot.DrawPoints(true, plot.GetExtent());
  ClosePicture();
  CRecordedDrawing drawing = ReadDrawing(picture);
  KillPicture(picture);
  return drawing;
}

std::vector<Rect> Filled(const CRecordedDrawing& drawing) {
  std::vector<Rect> out;
  for (const auto& shape : drawing.rects)
    if (shape.verb == kQDGrafVerbFill) out.push_back(shape.rect);
  return out;
}

}  // namespace

// Bars stand side by side with a gap of one pixel from two pixels apart on, and touch when they
// are at most one pixel apart; binary points fill the bands of their set bits.
TEST_F(GraphViews, BarsAndBands) {
  TGraphResults two(fHostDocument.get(), 21, "Bars", 1, 0, 9, 0, 10, 1, 1);
  auto* points = static_cast<TGraphPoints*>(two.GetDataSet(1));
  points->AddPoint(GraphPoint{2, 5, 0});
  points->AddPoint(GraphPoint{4, 8, 0});
  TBarPlot bars;
  bars.DidCreateFromResource();
  // Two points: a step of 1.0, here 20 pixels wide (180 pixels over 9 units).
  DrawAlone(bars, two, 180, 100);
  EXPECT_EQ(bars.GetHalfWidth(), 10);
  EXPECT_EQ(bars.GetGap(), 1);
  std::vector<Rect> filled = Filled(DrawAlone(bars, two, 180, 100));
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_EQ(filled[0].bottom, 100);  // standing on the baseline at y = 0
  EXPECT_EQ(filled[0].top, 50);
  EXPECT_EQ(filled[1].left, filled[0].right + 1);
  // One pixel per unit: half width 1 and no gap.
  DrawAlone(bars, two, 9, 100);
  EXPECT_EQ(bars.GetHalfWidth(), 1);
  EXPECT_EQ(bars.GetGap(), 0);
  // Binary points: y = 5 fills bands 1 and 3; y = 0 nothing.
  TGraphResults flags(fHostDocument.get(), 21, "Flags", 1, 0, 9, 0, 4, 1, 1);
  auto* bits = static_cast<TGraphPoints*>(flags.GetDataSet(1));
  bits->AddPoint(GraphPoint{1, 5, 0});
  bits->AddPoint(GraphPoint{2, 0, 0});
  bits->AddPoint(GraphPoint{4, 2, 0});
  TBinaryPlot binary;
  binary.DidCreateFromResource();
  filled = Filled(DrawAlone(binary, flags, 90, 40));
  ASSERT_EQ(filled.size(), 3u);
  EXPECT_EQ(filled[0].top, 0);    // band 1: boundaries 0 and 10 (less 2)
  EXPECT_EQ(filled[0].bottom, 8);
  EXPECT_EQ(filled[1].top, 20);   // band 3
  EXPECT_EQ(filled[1].bottom, 28);
  EXPECT_EQ(filled[0].left, filled[1].left);
  // The point at 4 is 2.0 from the one before: a run of its own, not joined.
  EXPECT_EQ(filled[2].top, 10);
  EXPECT_EQ(filled[2].left, 40 - 5);
  // A NaN among stored flags sets no band (and never reaches an integer conversion).
  bits->AddPoint(GraphPoint{6, NAN, 0});
  EXPECT_EQ(Filled(DrawAlone(binary, flags, 90, 40)).size(), 3u);
}

// Results read without one of their axis formats (a damaged notebook or clipboard) give the points
// no place: a plot of them, with or without its reference line, draws nothing.
TEST_F(GraphViews, PlotsOfResultsWithoutAnAxisDrawNothing) {
  for (bool which : {false, true}) {
    TGraphResults results(fHostDocument.get(), 19, "No axis", 1, 0, 9, 0, 10, 1, 1);
    auto* points = static_cast<TGraphPoints*>(results.GetDataSet(1));
    points->AddPoint(GraphPoint{2, 5, 0});
    points->AddPoint(GraphPoint{4, 8, 0});
    TLinePlot line;
    line.DidCreateFromResource();
    ASSERT_FALSE(DrawAlone(line, results, 180, 100).lines.empty()) << which;
    results.SetAxis(which, nullptr);
    EXPECT_TRUE(DrawAlone(line, results, 180, 100).lines.empty()) << which;
    TLinePlotWithRef referenced;
    referenced.DidCreateFromResource();
    EXPECT_TRUE(DrawAlone(referenced, results, 180, 100).lines.empty()) << which;
  }
}

// Horizontal bars lie along the x axis, stacked one above the other with a gap; tick plots mark
// each x with a three-pixel tick on the bottom edge; a vertical reference line rises from the
// bottom to y = 0 at the x axis's reference value.
TEST_F(GraphViews, HorizontalBarsTicksAndAVerticalReference) {
  // Axes exchanged: x from 0 to 10 over 100 pixels carries the values, y from 0 to 4 over 40
  // pixels the positions.
  TGraphResults bars(fHostDocument.get(), 21, "Bars", 1, 0, 10, 0, 4, 1, 1);
  auto* points = static_cast<TGraphPoints*>(bars.GetDataSet(1));
  for (const GraphPoint& p : {GraphPoint{1, 3, 0}, GraphPoint{2, 6, 0}, GraphPoint{3, 2, 0}}) points->AddPoint(p);
  THorizontalBarPlot horizontal;
  horizontal.DidCreateFromResource();
  const std::vector<Rect> filled = Filled(DrawAlone(horizontal, bars, 100, 40));
  // Half width 5 (a step of 1 is 10 pixels), a gap of 1 under each bar after the first.
  const std::vector<Rect> expected{{25, 0, 35, 30}, {15, 0, 24, 60}, {5, 0, 14, 20}};
  EXPECT_EQ(filled, expected);

  TAmbiguousPlot ticks;
  ticks.DidCreateFromResource();
  const CRecordedDrawing marks = DrawAlone(ticks, bars, 100, 40);
  ASSERT_EQ(marks.lines.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const int16_t h = int16_t(10 * (i + 1));
    EXPECT_EQ(marks.lines[i].from, (Point{40, h}));
    EXPECT_EQ(marks.lines[i].to, (Point{37, h}));
  }

  TGraphResults profile(fHostDocument.get(), 21, "Profile", 1, 0, 10, -2, 2, 1, 1);
  static_cast<TGraphPoints*>(profile.GetDataSet(1))->AddPoint(GraphPoint{1, 1, 0});
  profile.GetXAxis()->SetReferenceValue(3);
  TLinePlotWithVerticalRef reference;
  reference.DidCreateFromResource();
  const CRecordedDrawing line = DrawAlone(reference, profile, 100, 40);
  ASSERT_FALSE(line.lines.empty());
  EXPECT_EQ(line.lines[0].from, (Point{40, 30}));
  EXPECT_EQ(line.lines[0].to, (Point{20, 30}));
  EXPECT_EQ(line.lines[0].color, (RGBColor{0, 0, 0}));
}

// A coloured line takes, point by point, the pen of the plot of the group its tag names (1 to 3,
// any other tag the fourth group's), stepping across or up so that the pen stays in the plot, and
// keeps a margin inside its part.
TEST_F(GraphViews, ColouredLinesTakeThePenOfTheGroupTheTagNames) {
  TResultsView* view = MakeView(kColouredLineViewID, VRect{0, 0, 300, 500});
  ASSERT_NE(view, nullptr);
  TGraphResults results(fHostDocument.get(), 23, "Coloured", 0, 0, 10, 0, 4, 1, 1);
  auto* points = new TGraphPoints(fHostDocument.get(), kDataSetBlockKind, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX);
  results.DataSets().Append(points);
  auto tag = [](float t) { return std::bit_cast<int32_t>(t); };
  for (const GraphPoint& p : {GraphPoint{1, 1, tag(1)}, GraphPoint{3, 1, tag(2)}, GraphPoint{3, 3, tag(3)},
                              GraphPoint{5, 3, tag(7)}})
    points->AddPoint(p);
  Show(*view, &results);
  FillPatternRecord solid;
  solid.filled = 1;
  GetQDGlobalsBlack(&solid.pattern);
  const RGBColor red{0xFFFF, 0, 0}, green{0, 0xFFFF, 0}, blue{0, 0, 0xFFFF};
  auto plotOf = [&](IDType group) { return dynamic_cast<TGraphPlot*>(view->FindSubView(group)->FindSubView('grph')); };
  plotOf('grp1')->SetPen(red, solid, 1);
  plotOf('grp2')->SetPen(green, solid, 3);
  plotOf('grp3')->SetPen(blue, solid, 2);
  auto* coloured = dynamic_cast<TColoredLinePlot*>(plotOf('grp4'));
  ASSERT_NE(coloured, nullptr);
  // The chain keeps its margin inside the part: 100 x 40 pixels of plot, kChainMargin in.
  constexpr int16_t m = TColoredLinePlot::kChainMargin;
  const CRecordedDrawing drawing = DrawAlone(*coloured, results, 100 + 2 * m, 40 + 2 * m);
  struct Step {
    Point from, to;
    RGBColor color;
    Point penSize;
  };
  // (10, 30) in red; across to (30, 30) with a 3-pixel pen lifted by 1; up to (30, 10) with a
  // 2-pixel pen moved left by 1; across to (50, 10) in the fourth group's black.
  const std::vector<Step> steps{{{30 + m, 10 + m}, {30 + m, 10 + m}, red, {1, 1}},
                                {{29 + m, 10 + m}, {29 + m, 30 + m}, green, {3, 1}},
                                {{30 + m, 29 + m}, {10 + m, 29 + m}, blue, {1, 2}},
                                {{10 + m, 30 + m}, {10 + m, 50 + m}, RGBColor{0, 0, 0}, {1, 1}}};
  ASSERT_EQ(drawing.lines.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drawing.lines[i].from, steps[i].from);
    EXPECT_EQ(drawing.lines[i].to, steps[i].to);
    EXPECT_EQ(drawing.lines[i].color, steps[i].color);
    EXPECT_EQ(drawing.lines[i].penSize, steps[i].penSize);
  }
}

// A copy of a results view (duplicate, copy and paste) takes a clone of the run, distributes it
// to its own parts, which can be selected, and hears the clone.
TEST_F(GraphViews, CopiesCarryACloneOfTheRun) {
  TResultsView* view = PostRun();
  ASSERT_NE(view, nullptr);
  RunTasks();
  PerformDelayedNotifies();
  Part<TGraphPlot>(*view, 'grph')->SetPartSelected(true);
  std::unique_ptr<TResultsView> copy(dynamic_cast<TResultsView*>(view->Clone(fNotebook.get())));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetAnalysis(), nullptr);
  EXPECT_NE(copy->GetAnalysis(), view->GetAnalysis());
  EXPECT_EQ(copy->GetAnalysis()->GetState(), kRunFinished);
  auto* plot = Part<TGraphPlot>(*copy, 'grph');
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->GetResultsItem(), copy->GetAnalysis()->GetResultsItem(1));
  EXPECT_FALSE(plot->IsPartSelected());
  ASSERT_NE(plot->GetSelector(), nullptr);
  plot->SetPartSelected(true);
  EXPECT_TRUE(copy->HasSelection());
  EXPECT_EQ(Part<TGraphLegend>(*copy, 'Lege')->GetBehaviorWithIdentifier(kGraphSelectorID), nullptr);
  EXPECT_TRUE(copy->GetAnalysis()->HasDependent(copy.get()));
}
