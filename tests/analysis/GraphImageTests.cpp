// Graphs as people see them, drawn by the Qt layer with the font shipped in the test data (so the
// images do not depend on the fonts installed): a line plot with its legend, the legend alone and
// a bar plot, against golden images; a picture replayed at twice the size keeps its turned axis
// title smooth; printing to PDF works. QUILLON_UPDATE_GOLDENS writes the golden images again;
// QUILLON_SAVE_IMAGES names a folder that receives the images and the PDF for looking at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "analysis/Analysis.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/GraphLegend.h"
#include "analysis/GraphPlots.h"
#include "analysis/GraphResults.h"
#include "app/ViewDocument.h"
#include "app/VersionStamp.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/FontBackend.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/Resources.h"
#include "app/Copyable.h"
#include "ui/ControlPanelItem.h"
#include "tests/analysis/GraphTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FigureHost.h"
#include "tests/ui/QtFixture.h"
#include "tools/rescomp/ResourceCompiler.h"
#include "ui/DependentControls.h"
#include "ui/FigureRegistration.h"
#include "ui/RequiredTextFields.h"
#include "ui/ViewPrinter.h"

namespace fs = std::filesystem;
using namespace quillon::test;

namespace {

class GraphImages : public QtUiTest {
 protected:
  void SetUp() override {
    QtUiTest::SetUp();
    gStreamVersion = kCurrentStreamVersion;
    fViews = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
    RegisterCopyableClasses();
    RegisterControlPanelItemClasses();
    RegisterAnalysisFrameworkClasses();
    RegisterFigureClasses();
    RegisterDependentControlClasses();
    RegisterDialogControlClasses();
    RegisterClass<TTestLegend>("TTestLegend");
    OpenResources(GraphTestResources());
    fFonts = MakeFontFileBackend(DataPath("fonts/DejaVuSans.ttf").string());
    ASSERT_NE(fFonts, nullptr);
    fSavedFonts = GetFontBackend();
    SetFontBackend(fFonts.get());
    fHost = std::make_unique<CFigureHostWindow>(VPoint{700, 900});
  }
  void TearDown() override {
    fHost.reset();
    fResults.clear();
    SetFontBackend(fSavedFonts);
    CloseResFile(fViews);
    QtUiTest::TearDown();
  }

  TResultsView* MakeView(ResID id, const VRect& bounds) {
    auto* view = dynamic_cast<TResultsView*>(gViewServer->DoCreateViews(fHost->document.get(), nullptr, id));
    if (view == nullptr) return nullptr;
    fHost->host->AddFigure(view);
    view->SetBounds(bounds, false);
    return view;
  }

  // A hydropathy-like profile of 400 residues in three sets (the second and third halved and
  // thirded) and a bar chart of 20 values.
  TResidueResults* Profile() {
    ResidueNumbering numbering;
    InitDefaultResidueNumbering(numbering);
    auto* results = new TResidueResults(fHost->document.get(), kGraphViewKind, "Hydropathy: p53", 3, numbering, 400, -4, 4);
    fResults.emplace_back(results);
    for (int32_t n = 1; n <= 3; ++n) {
      auto* points = static_cast<TGraphPoints*>(results->GetDataSet(n));
      for (int32_t i = 0; i < 400; ++i)
        points->AddPoint(GraphPoint{float(i), float(3.5 * std::sin(i / 23.0) * std::cos(i / 71.0)) / float(n), 0});
    }
    results->GetYAxis()->SetTitle("Hydropathy");
    return results;
  }
  TGraphResults* Bars() {
    auto* results = new TGraphResults(fHost->document.get(), 21, "Composition: p53", 1, 0, 19, 0, 12, 8, 9);
    fResults.emplace_back(results);
    auto* points = static_cast<TGraphPoints*>(results->GetDataSet(1));
    for (int32_t i = 0; i < 20; ++i) points->AddPoint(GraphPoint{float(i), float(2 + (i * 7) % 10), 0});
    return results;
  }
  static void Show(TResultsView& view, TAnalysisResults* results) {
    for (TOutputView* part : view.Parts()) part->SetResultsItem(results);
    view.LayoutParts(true);
  }
  // The view (or one of its parts) as a picture rendered at the scale, compared with the golden
  // image of that name.
  void ExpectLooksAsBefore(TDocumentView& view, const VRect& area, const std::string& name) {
    PicHandle picture = view.MakePictureOfArea(area);
    const CPixelImage image = RenderPictureImage(picture);
    KillPicture(picture);
    if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES")) {
      std::vector<uint32_t> pixels;
      for (uint32_t p : image.pixels) pixels.push_back(p & 0xFFFFFF);
      qttest::WritePNGFile((fs::path(folder) / (name + ".png")).string(), pixels, image.width, image.height);
    }
    ExpectMatchesGoldenImage(image, "graphs/" + name + ".png");
  }

  ResFileRefNum fViews = kResFileNotOpened;
  std::unique_ptr<MFontBackend> fFonts;
  MFontBackend* fSavedFonts = nullptr;
  std::unique_ptr<CFigureHostWindow> fHost;
  std::vector<std::unique_ptr<TAnalysisResults>> fResults;
};

}  // namespace

TEST_F(GraphImages, ALinePlotWithItsLegendLooksAsItShould) {
  TResultsView* view = MakeView(kGraphViewID, VRect{10, 10, 330, 570});
  ASSERT_NE(view, nullptr);
  TResidueResults* results = Profile();
  Show(*view, results);
  auto* second = dynamic_cast<TGraphPlot*>(view->FindSubView('grp2'));
  auto* third = dynamic_cast<TGraphPlot*>(view->FindSubView('grp3'));
  FillPatternRecord solid;
  solid.filled = 1;
  GetQDGlobalsBlack(&solid.pattern);
  second->SetPen(RGBColor{0xDD6B, 0x08C2, 0x06A2}, solid, 2);
  third->SetPen(RGBColor{0x0000, 0x8000, 0x11B0}, solid, 1);
  results->GetYAxis()->fMajorGrid = true;
  view->LayoutParts(false);
  ExpectLooksAsBefore(*view, view->GetShapeRect(), "line-plot");
  auto* legend = dynamic_cast<TGraphLegend*>(view->FindSubView('Lege'));
  ASSERT_NE(legend, nullptr);
  ExpectLooksAsBefore(*legend, legend->GetExtent(), "legend");
  // Spot checks that need no image: the legend's second sample is red and two pixels thick.
  PicHandle picture = legend->MakePictureOfArea(legend->GetExtent());
  const CPixelImage image = RenderPictureImage(picture);
  KillPicture(picture);
  const Rect entry = legend->GetEntryRect(2);
  const int32_t middle = (entry.top + entry.bottom) / 2 - 1;
  const uint32_t sample = image.pixels[size_t(middle - entry.top) * size_t(image.width) + size_t(entry.left + 10)] & 0xFFFFFF;
  EXPECT_EQ(sample, 0xDD0806u);
  // Twice the size: the turned title of the y axis is drawn as text again, not as pixels.
  picture = view->MakePictureOfArea(view->GetShapeRect());
  const CRecordedDrawing drawing = ReadDrawing(picture);
  bool turned = false;
  for (const auto& comment : drawing.comments) turned = turned || comment.first == kTextBeginComment;
  EXPECT_TRUE(turned);
  const CPixelImage big = RenderPictureImage(picture, 2.0);
  KillPicture(picture);
  if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES")) {
    std::vector<uint32_t> pixels;
    for (uint32_t p : big.pixels) pixels.push_back(p & 0xFFFFFF);
    qttest::WritePNGFile((fs::path(folder) / "line-plot-2x.png").string(), pixels, big.width, big.height);
  }
  // Smooth: the turned title has grey edge pixels at twice the size, as text has.
  auto* yLabel = view->FindSubView('ylab');
  VRect label = yLabel->GetExtent();
  yLabel->LocalToWindow(label);
  view->WindowToLocal(label);
  int32_t grey = 0;
  for (int32_t v = 2 * label.top; v < 2 * label.bottom; ++v)
    for (int32_t h = 2 * label.left; h < 2 * label.right; ++h) {
      const uint32_t p = big.pixels[size_t(v) * size_t(big.width) + size_t(h)] & 0xFF;
      if (p > 0x20 && p < 0xE0) ++grey;
    }
  EXPECT_GT(grey, 20);
}

TEST_F(GraphImages, ABarPlotLooksAsItShould) {
  TResultsView* view = MakeView(kBarGraphViewID, VRect{10, 10, 290, 470});
  ASSERT_NE(view, nullptr);
  Show(*view, Bars());
  ExpectLooksAsBefore(*view, view->GetShapeRect(), "bar-plot");
}

TEST_F(GraphImages, GraphsPrintToPDF) {
  TResultsView* view = MakeView(kGraphViewID, VRect{10, 10, 330, 570});
  ASSERT_NE(view, nullptr);
  Show(*view, Profile());
  fHost->host->DeselectAll(true);
  quillon::test::TempDir dir;
  const fs::path pdf = dir.Path() / "graph.pdf";
  auto* printer = new TViewPrinter(fHost->host, "Graph");  // the view's behaviour from now on
  printer->PrintToPDF(pdf);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_GT(fs::file_size(pdf), 1000u);
  if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES"))
    fs::copy_file(pdf, fs::path(folder) / "graph.pdf", fs::copy_options::overwrite_existing);
}

// The axis panels as the result-formatting window shows them: every control inside the panel,
// the values of the format in the fields, and the residue axis in the sequence's numbers.
TEST_F(GraphImages, AxisPanelsShowTheirFormats) {
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  numbering.firstNumber = -9;
  numbering.totalLength = numbering.firstPartLength = 500;
  TResidueAxisFormat residues(numbering, 500, true);
  residues.SetRange(100, 200);
  TAxisFormat values(kVerticalAxisID, -2.5f, 7.5f, kAxisTitlesList, 1);
  for (TAxisFormat* format : {static_cast<TAxisFormat*>(&residues), &values}) {
    format->MakeView(true);
    TView* panel = format->GetView();
    ASSERT_NE(panel, nullptr);
    auto window = std::make_unique<TWindow>(VPoint{panel->GetSize().v + 24, panel->GetSize().h + 24}, "Format");
    window->AddSubView(panel);
    panel->SetLocation(VPoint{12, 12}, false);
    format->UpdateView();
    VPoint origin{0, 0};
    panel->LocalToGlobal(origin);
    for (TView* control : panel->GetSubViews()) {
      VPoint corner{0, 0};
      control->LocalToGlobal(corner);
      EXPECT_LE(corner.v + control->GetSize().v, origin.v + panel->GetSize().v) << control->GetIdentifier();
      EXPECT_LE(corner.h + control->GetSize().h, origin.h + panel->GetSize().h) << control->GetIdentifier();
    }
    auto* minimum = dynamic_cast<TEditText*>(panel->FindSubView('minV'));
    ASSERT_NE(minimum, nullptr);
    if (format == &residues) {
      EXPECT_EQ(minimum->GetText(), "92");  // index 100 of a sequence numbered from -9 (no 0)
      // Read back unchanged, the range stays.
      format->UpdateFromView();
      float low = 0, high = 0;
      format->GetRange(low, high);
      EXPECT_EQ(low, 100.0f);
      EXPECT_EQ(high, 200.0f);
      SaveImage(window.get(), "residue-axis-panel");
    } else {
      EXPECT_EQ(minimum->GetText(), "-2.500");
      SaveImage(window.get(), "axis-panel");
    }
    window->RemoveSubView(panel);
    format->DisposeView();
  }
}
