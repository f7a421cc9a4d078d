/*
 * Writes view resources as text, compiles them and opens them as a resource file, so that the
 * graph tests can create results views without the application's own resources. Creating a view
 * needs its classes registered and that file open, so SetUp must run before MakeView. MakeView
 * then places a view in the host figure container, Show hands it results, and Record draws it into
 * a picture that a visitor turns into plain lists of lines, texts and shapes to compare.
 */
#include "tests/analysis/GraphTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "analysis/DataSets.h"
#include "analysis/GraphResultsView.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/Resources.h"
#include "tools/rescomp/ResourceCompiler.h"
#include "ui/FigureRegistration.h"

namespace quillon::test {

namespace {

// One graph group: labels, axes, a grid, the plots and (with a legend) the legend.
std::string Group(const std::string& id, int32_t user, const std::string& plot, bool legend) {
  // The text closes the group but not the view around it: each caller appends the braces that end
  // the view and the resource. The plots' user values 1 to 3 pick the data sets that MakeProfile
  // fills.
  std::string out = "    view TOutputGroup '" + id + "' { location 0 0  size 200 400  user " + std::to_string(user) + "\n";
  out += "      view TAxisLabel 'xlab' { location 0 0  size 20 100  user 1 }\n";
  out += "      view TAxisLabel 'ylab' { location 0 0  size 100 20  user 2 }\n";
  out += "      view TGeneralAxis 'xaxs' { location 0 0  size 30 100  user 1 }\n";
  out += "      view TGeneralAxis 'yaxs' { location 0 0  size 100 30  user 2 }\n";
  out += "      view TGraphGrid 'ygrd' { location 0 0  size 100 100  user 2 }\n";
  out += "      view " + plot + " 'grph' { location 0 0  size 100 100  user 1 }\n";
  if (legend) {
    out += "      view TLinePlot 'grp2' { location 0 0  size 100 100  user 2 }\n";
    out += "      view TLinePlot 'grp3' { location 0 0  size 100 100  user 3 }\n";
    out += "      view TTestLegend 'Lege' { location 0 0  size 20 100 }\n";
  }
  out += "    }\n";
  return out;
}

}  // namespace

std::string GraphTestResources() {
  std::string out;
  out += "resource 'View' 27003 \"Graph of kind 19\" {\n  view TGraphResultsView 'resv' { location 0 0  size 300 500\n";
  out += "    view TOutputTitle 'titl' { location 0 0  size 20 500 }\n";
  out += Group("grp1", 65537, "TLinePlot", true) + "  }\n}\n";
  out += "resource 'View' 27004 \"Partial graph of kind 20\" {\n  view TGraphResultsView 'resv' { location 0 0  size 300 500  user 65536\n";
  out += Group("grp1", 65537, "TLinePlot", true) + "  }\n}\n";
  out += "resource 'View' 27005 \"Bars of kind 21\" {\n  view TGraphResultsView 'resv' { location 0 0  size 300 500\n";
  out += Group("grp1", 65537, "TBarPlot", false) + "  }\n}\n";
  out += "resource 'View' 27006 \"Stacked groups of kind 22\" {\n  view TGraphResultsView 'resv' { location 0 0  size 100 200\n";
  for (int i = 1; i <= 4; ++i) {
    // The user value packs two indexes: i = 2 gives 131073, which the part reads as results index
    // 2 (high word) and data set index 1 (low word).
    out += "    view TOutputGroup 'grp" + std::to_string(i) + "' { location 0 0  size 10 200  user " +
           std::to_string(65536 * i + 1) + (i == 3 ? "  hidden" : "") +
           "\n      view TOutputTitle 'ttl ' { location 0 0  size 10 200 } }\n";
  }
  out += "  }\n}\n";
  out += "resource 'View' 27007 \"Coloured line of kind 23\" {\n  view TGraphResultsView 'resv' { location 0 0  size 300 500\n";
  // Each of the four groups has its own 'grph', so a test has to find the group first and search
  // inside it.
  for (int i = 1; i <= 4; ++i)
    out += Group("grp" + std::to_string(i), 65536 * i + 1, i == 4 ? "TColoredLinePlot" : "TLinePlot", false);
  out += "  }\n}\n";
  // The number and the three strings must agree with TTestLegend, which returns 27100 and an entry
  // count of 3.
  out += "resource 'STR#' 27100 \"Legend entries\" { stringlist { \"Hydropathy\" \"Flexibility\" \"Surface\" } }\n";
  return out;
}

namespace {

class CDrawingReader : public MPictureVisitor {
 public:
  // Keeps a reference, so the drawing must outlive the reader.
  explicit CDrawingReader(CRecordedDrawing& out) : fOut(out) {}
  void DrawLine(const CPictureState& s, Point from, Point to) override {
    fOut.lines.push_back(CRecordedDrawing::Line{from, to, s.fg, s.penSize});
  }
  void DrawText(const CPictureState& s, Point pen, const std::string& text) override {
    fOut.texts.push_back(CRecordedDrawing::Text{pen, text, s.txFont, s.txFace, s.txSize});
  }
  void DrawShape(const CPictureState& s, GrafVerb verb, PicShape shape, const Rect& r, int16_t, int16_t,
                 const Pattern*) override {
    // Counts shapes of every kind but keeps only rectangles, with their verb, so that a test can
    // tell filled ones from framed ones.
    ++fOut.shapes;
    if (shape == PicShape::kRect) fOut.rects.push_back(CRecordedDrawing::Shape{verb, r, s.fg});
  }
  void DrawBits(const CPictureState&, const CPictureBits&) override { ++fOut.bits; }
  void Comment(int16_t kind, const std::string& data) override { fOut.comments.emplace_back(kind, data); }

 private:
  CRecordedDrawing& fOut;
};

}  // namespace

bool CRecordedDrawing::HasText(const std::string& text) const {
  // Joins the texts without a separator, so a phrase drawn in several pieces is found. A match can
  // also span unrelated neighbours: "ab" followed by "cd" contains "bc".
  std::string all;
  for (const Text& t : texts) all += t.text;
  return all.find(text) != std::string::npos;
}

CRecordedDrawing ReadDrawing(PicHandle picture) {
  CRecordedDrawing out;
  CDrawingReader reader(out);
  ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), reader);
  return out;
}

void GraphViewTest::SetUp() {
  AnalysisTest::SetUp();
  RegisterFigureClasses();
  RegisterClass<TTestLegend>("TTestLegend");
  SetMainScreenBounds(Rect{0, 0, 900, 1440});
  ResourceFileImage image;
  CompileResourceText(GraphTestResources(), ".", "graph-test.qrs", image);
  const std::filesystem::path path = Dir() / "GraphTest.rsrc";
  image.Save(path);
  fGraphResources = OpenResourceFile(path, fsRdPerm);
  // A failure here leaves SetUp with the window still null, which TearDown tolerates.
  ASSERT_NE(fGraphResources, kResFileNotOpened);
  fHostDocument = std::make_unique<TViewDocument>(nullptr);
  fWindow = new TWindow();
  fWindow->Resize(VPoint{700, 900}, false);
  fHost = new TFigureHostView(fHostDocument.get(), VPoint{700, 900});
  fWindow->AddSubView(fHost);
  fWindow->Open();
  // This value outlives a single test, so it is put back to the first page here.
  ResultsFormatPart() = 1;
}

void GraphViewTest::TearDown() {
  // The window goes first because its views point at the results, and the results go before the
  // document they were made with.
  delete fWindow;
  fWindow = nullptr;
  fResults.clear();
  fHostDocument.reset();
  if (fGraphResources != kResFileNotOpened) CloseResFile(fGraphResources);
  AnalysisTest::TearDown();
}

TResultsView* GraphViewTest::MakeView(ResID id, const VRect& bounds) {
  TView* made = gViewServer->DoCreateViews(fHostDocument.get(), nullptr, id);
  auto* view = dynamic_cast<TResultsView*>(made);
  if (view == nullptr) {
    // Covers both a view of another class and no view at all, since deleting null does nothing.
    // The failure recorded next does not stop the test, so callers must check for null.
    delete made;
    ADD_FAILURE() << "no results view in 'View' " << id;
    return nullptr;
  }
  fHost->AddFigure(view);
  view->SetBounds(bounds, false);
  view->LayoutParts(false);
  return view;
}

TResidueResults* GraphViewTest::MakeProfile(int32_t count, float yMin, float yMax, float (*y)(int32_t)) {
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  numbering.totalLength = numbering.firstPartLength = count;
  auto* results = new TResidueResults(fHostDocument.get(), kGraphViewKind, "Hydropathy: test", 3, numbering, count, yMin, yMax);
  // The fixture owns the results; the returned pointer is good until TearDown.
  fResults.emplace_back(results);
  for (int32_t n = 1; n <= 3; ++n) {
    auto* points = static_cast<TGraphPoints*>(results->GetDataSet(n));
    // Where y(5) is 12, the three sets get 12, 6 and 4 at x = 4. Values are not clamped to yMin
    // and yMax.
    for (int32_t i = 1; i <= count; ++i) points->AddPoint(GraphPoint{float(i - 1), y(i) / float(n), 0});
  }
  return results;
}

void GraphViewTest::Show(TResultsView& view, TAnalysisResults* results) {
  // Results come before the layout because part sizes, such as the title's height, depend on them.
  for (TOutputView* part : view.Parts()) part->SetResultsItem(results);
  view.LayoutParts(true);
}

CRecordedDrawing GraphViewTest::Record(TResultsView& view) {
  PicHandle picture = view.MakePictureOfArea(view.GetShapeRect());
  CRecordedDrawing drawing = ReadDrawing(picture);
  // The drawing holds its own copies, so the picture can be freed before returning.
  KillPicture(picture);
  return drawing;
}

}  // namespace quillon::test
