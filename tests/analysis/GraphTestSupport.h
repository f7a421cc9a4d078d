// The fixture of the graph output's tests: the analysis fixture, the figure classes, a host
// document standing for the notebook (a figure container in an open window of a window system
// that shows nothing), and graph results views built from test view resources:
//   27003 (kind 19): a title above one group holding axis labels, two axes, a grid, a line plot
//                    'grph' and a legend of three entries with plots 'grph', 'grp2' and 'grp3';
//   27004 (kind 20): the same group in a view that draws partial results (user value 65536);
//   27005 (kind 21): a group with a bar plot, its axes and no legend;
//   27006 (kind 22): three flexible title-only groups and a hidden one, for the layout;
//   27007 (kind 23): four groups, line plots in the first three and a coloured line plot in the
//                    fourth, whose pens it takes.
// Drawing is recorded into pictures whose records the tests read back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/GraphLegend.h"
#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
#include "app/ViewDocument.h"
#include "platform/resources/Resources.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/ui/FigureHost.h"

namespace quillon::test {

constexpr ResID kGraphViewID = 27003;
constexpr ResID kPartialGraphViewID = 27004;
constexpr ResID kBarGraphViewID = 27005;
constexpr ResID kStackedGroupsViewID = 27006;
constexpr ResID kColouredLineViewID = 27007;
constexpr int16_t kGraphViewKind = 19;

// A legend of three entries ("Hydropathy", "Flexibility", "Surface") from string list 27100.
class TTestLegend : public TGraphLegend {
 public:
  TTestLegend() = default;
  TTestLegend(const TTestLegend& other, TEventHandler* handler) : TGraphLegend(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TTestLegend(*this, handler); }
  int32_t GetEntryCount() override { return 3; }
  ResID GetStringListID() override { return 27100; }
};

// The text of the test view resources above.
std::string GraphTestResources();

// What a picture recorded: its lines and texts, in order.
struct CRecordedDrawing {
  struct Line {
    Point from, to;
    RGBColor color;
    Point penSize;
  };
  struct Text {
    Point pen;
    std::string text;
    int16_t font = 0, face = 0, size = 0;  // as recorded, to measure the text again
  };
  std::vector<Line> lines;
  std::vector<Text> texts;
  struct Shape {
    GrafVerb verb;
    Rect rect;
    RGBColor color;
  };
  std::vector<Shape> rects;
  std::vector<std::pair<int16_t, std::string>> comments;
  int32_t bits = 0;
  int32_t shapes = 0;
  bool HasText(const std::string& text) const;
};
CRecordedDrawing ReadDrawing(PicHandle picture);

class GraphViewTest : public AnalysisTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A results view of the resource, placed in the host with the bounds.
  TResultsView* MakeView(ResID id, const VRect& bounds);
  // A residue profile in the host document: count points, y = f(i), x = i - 1.
  TResidueResults* MakeProfile(int32_t count, float yMin, float yMax, float (*y)(int32_t));
  // Gives every part of the view the results (as distributing a run's results does).
  void Show(TResultsView& view, TAnalysisResults* results);
  // The view drawn into a picture and read back.
  CRecordedDrawing Record(TResultsView& view);

  std::unique_ptr<TViewDocument> fHostDocument;
  TWindow* fWindow = nullptr;
  TFigureHostView* fHost = nullptr;
  std::vector<std::unique_ptr<TAnalysisResults>> fResults;
  ResFileRefNum fGraphResources = kResFileNotOpened;
};

}  // namespace quillon::test
