// The helical wheel: its geometry, the values it takes from a scale, its stored forms and its
// display options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/HelicalWheelViews.h"
#include "analysis/Analysis.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QuickDraw.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "ui/ChildView.h"
#include "ui/FormatString.h"

namespace quillon::test {
namespace {

constexpr int32_t kHelicalWheelID = 25;

// Kyte and Doolittle (1982) hydropathy, A R N D C Q E G H I L K M F P S T W Y V.
const float kKyteDoolittle[20] = {1.8f, -4.5f, -3.5f, -3.5f, 2.5f, -3.5f, -3.5f, -0.4f, -3.2f, 4.5f,
                                  3.8f, -3.9f, 1.9f, 2.8f, -1.6f, -0.8f, -0.7f, -0.9f, -1.3f, 4.2f};
const char kOrder[] = "ARNDCQEGHILKMFPSTWYV";

float KyteDoolittle(char letter) {
  const char* at = std::strchr(kOrder, letter);
  return at != nullptr && letter != 0 ? kKyteDoolittle[at - kOrder] : 0.0f;
}

class HelicalWheel : public AnalysesTest {
 protected:
  void RegisterArgsClasses() override {
    AnalysesTest::RegisterArgsClasses();
    RegisterHelicalWheelClasses();
  }
  static void UseScale(TAnalysisArgs& args, const char* name) {
    args.SetTableListKey(kShippedTablesKey);
    args.SetTableName(name);
    args.LoadChosenTable();
    args.SetTableListKey(kCachedTableKey);  // run with the loaded copy
  }
  TAnalysis* Wheel(const std::string& residues, const std::function<void(TAnalysisArgs&)>& setup) {
    TSequence* sequence = NewSequence(residues, 2, "helix");
    TAnalysis* run = RunAnalysis(kHelicalWheelID, DocumentOf(sequence), sequence, setup);
    EXPECT_NE(run, nullptr);
    if (run != nullptr) {
      EXPECT_EQ(run->GetState(), kRunFinished);
    }
    return run;
  }
  static THelicalResults& Results(TAnalysis& run) { return dynamic_cast<THelicalResults&>(*run.GetResultsItem(1)); }
};

TEST_F(HelicalWheel, ResiduesTurnAHundredDegreesAndEighteenMakeARing) {
  EXPECT_EQ(HelicalAngle(1), 0);
  EXPECT_EQ(HelicalAngle(2), 100);
  EXPECT_EQ(HelicalAngle(4), 300);
  EXPECT_EQ(HelicalAngle(5), 40);
  // Residues 1, 19 and 37 share a direction, on rings 0, 1 and 2.
  const int16_t s = HelicalRingSpacing(37, 300), r0 = HelicalInnerRadius(37, 300);
  for (int32_t i : {1, 19, 37}) {
    const int32_t ring = (i - 1) / kResiduesPerRing;
    const Point p = HelicalPoint(150, 150, r0 + 2.0 * s * ring, HelicalAngle(i));
    EXPECT_EQ(p.h, 150) << i;
    EXPECT_EQ(p.v, 150 - (r0 + 2 * s * ring)) << i;
  }
  for (int32_t i = 1; i < 60; ++i) EXPECT_EQ((HelicalAngle(i + 1) - HelicalAngle(i) + 360) % 360, 100) << i;
  // One ring (18 residues or fewer): no room kept for further rings.
  for (int32_t n : {1, 18}) {
    EXPECT_EQ(HelicalRingSpacing(n, 301), 150 * 2 / 21 + 1);
    EXPECT_EQ(HelicalInnerRadius(n, 301), 150 * 9 / 19 * 2);
  }
  EXPECT_EQ(HelicalRingSpacing(19, 301), 150 * 2 / 23 + 1);
  EXPECT_EQ(HelicalInnerRadius(36, 301), 150 * 9 / 28 * 2);
  // A residue at 100 degrees lies right of and below the centre.
  const Point second = HelicalPoint(0, 0, 100, 100);
  EXPECT_EQ(second.h, 98);
  EXPECT_EQ(second.v, 17);
}

// Letters the scale file does not give (J, O, U, the stop mark) score 0.
TEST_F(HelicalWheel, EachResidueTakesItsScaleValueOverTheLargestOfTheTwenty) {
  const std::string helix = "LKKLLKLLKKLLKLAEELLKKLAEEWJOU*IVFMAG";  // 36 residues
  ASSERT_EQ(helix.size(), 36u);
  TAnalysis* run = Wheel(helix, [](TAnalysisArgs& args) { UseScale(args, "Kyte-Doolittle"); });
  ASSERT_NE(run, nullptr);
  THelicalResults& wheel = Results(*run);
  T2DGraphPoints* points = wheel.GetPoints();
  ASSERT_EQ(points->GetCount(), 36);
  for (int32_t i = 1; i <= 36; ++i) {
    const GraphPoint p = points->GetPoint(i);
    EXPECT_FLOAT_EQ(p.x, 4.5f) << "isoleucine's 4.5 is the largest |value|";
    EXPECT_FLOAT_EQ(p.y, KyteDoolittle(helix[size_t(i - 1)])) << i << " " << helix[size_t(i - 1)];
  }
  EXPECT_EQ(wheel.fFirst, 1);
  EXPECT_EQ(wheel.fLast, 36);
  ASSERT_NE(wheel.GetLegendSpec(), nullptr);
  EXPECT_EQ(wheel.GetLegendSpec()->GetPositiveText(), "Hydrophobic");
  EXPECT_EQ(wheel.GetLegendSpec()->GetNegativeText(), "Hydrophilic");
}

TEST_F(HelicalWheel, LongInputsAreReadInChunksAndKeepTheirOrder) {
  std::string protein;
  for (int i = 0; i < 300; ++i) protein += kOrder[(i * 7) % 20];
  TAnalysis* run = Wheel(protein, [](TAnalysisArgs& args) { UseScale(args, "Kyte-Doolittle"); });
  ASSERT_NE(run, nullptr);
  T2DGraphPoints* points = Results(*run).GetPoints();
  ASSERT_EQ(points->GetCount(), 300);
  for (int32_t i = 1; i <= 300; ++i) EXPECT_FLOAT_EQ(points->GetPoint(i).y, KyteDoolittle(protein[size_t(i - 1)]));
}

// However many rings a protein makes, the wheel, its guide rings and its largest marks stay inside
// the plot, and the wheel still reaches the plot's edge (it is not shrunk further than needed).
TEST_F(HelicalWheel, EveryRingOfALongProteinLiesInsideThePlot) {
  const Rect world{0, 0, 600, 660};
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  GWorldPtr offscreen = nullptr;
  ASSERT_EQ(NewGWorld(&offscreen, 32, &world, nullptr, nullptr, 0), 0);
  CGrafPtr oldPort = nullptr;
  GDHandle oldDevice = nullptr;
  GetGWorld(&oldPort, &oldDevice);
  SetGWorld(offscreen, nullptr);
  const Rect box{100, 100, 500, 560};  // 400 high, 460 wide: the height sets the wheel
  THelicalPrefs options;
  options.fGuideRings = true;
  options.fNumbers = false;
  const CPartTextStyle text = CPartTextStyle::OfSize(9);
  for (int32_t n : {5, 18, 36, 120, 400, 900, 3000}) {
    TBlockStreamDocument notebook(nullptr);
    THelicalResults results(&notebook, "Helical Wheel: protein", "Hydrophobic", "Hydrophilic");
    // Every residue at the scale's extreme: every mark as large as marks get.
    for (int32_t i = 0; i < n; ++i) results.GetPoints()->AddPoint(GraphPoint{4.5f, i % 2 == 0 ? 4.5f : -4.5f, 0});
    RGBForeColor(&white);
    PaintRect(&world);
    ForeColor(blackColor);
    (void)DrawHelicalWheel(box, *results.GetPoints(), results, options, text);
    int32_t outside = 0, top = world.bottom;
    for (int16_t v = world.top; v < world.bottom; ++v)
      for (int16_t h = world.left; h < world.right; ++h) {
        RGBColor c;
        GetCPixel(h, v, &c);
        if (c == white) continue;
        top = std::min<int32_t>(top, v);
        if (v < box.top || v >= box.bottom || h < box.left || h >= box.right) ++outside;
      }
    EXPECT_EQ(outside, 0) << n << " residues";
    // A wheel that fits keeps its sizes; one shrunk to fit reaches the plot's edge.
    const HelicalWheelSize fit = HelicalWheelFit(n, 400);
    const double s = HelicalRingSpacing(n, 400), r0 = HelicalInnerRadius(n, 400);
    if (r0 + (2.0 * HelicalExtraRings(n) + 1.0) * s <= 200.0) {
      EXPECT_EQ(fit.spacing, s) << n;
      EXPECT_EQ(fit.inner, r0) << n;
    } else {
      EXPECT_LT(fit.spacing, s) << n;
      EXPECT_DOUBLE_EQ(fit.inner / fit.spacing, r0 / s) << n;
      EXPECT_LE(top, box.top + 2) << n << " residues";
    }
  }
  SetGWorld(oldPort, oldDevice);
  DisposeGWorld(offscreen);
}

// The wheel numbers its residues as their sequence does, from the first number the results keep:
// no 0 after -1, and no number past int32's end whatever first number a document stores.
TEST_F(HelicalWheel, TheNumbersCountOnFromTheFirstAsTheSequenceCounts) {
  struct CTexts : MPictureVisitor {
    void DrawText(const CPictureState&, Point, const std::string& text) override { texts += text + "|"; }
    std::string texts;
  };
  OffscreenGWorld world(32, Rect{0, 0, 400, 400});
  THelicalPrefs options;
  options.fNumbers = true;
  options.fNumbersOnMarks = true;
  const struct {
    int32_t first;
    const char* numbers;
  } cases[] = {
      {1, "1|2|3|4|"},
      {-2, "-2|-1|1|2|"},
      {INT32_MAX - 1, "2147483646|2147483647|2147483647|2147483647|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    TBlockStreamDocument notebook(nullptr);
    THelicalResults results(&notebook, "Helical Wheel: protein", "Hydrophobic", "Hydrophilic");
    for (int32_t i = 0; i < 4; ++i) results.GetPoints()->AddPoint(GraphPoint{4.5f, 1.0f, 0});
    results.fFirst = c.first;
    const Rect box{0, 0, 400, 400};
    PicHandle picture = OpenPicture(&box);
    (void)DrawHelicalWheel(box, *results.GetPoints(), results, options, CPartTextStyle::OfSize(9));
    ClosePicture();
    CTexts drawn;
    ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), drawn);
    KillPicture(picture);
    EXPECT_EQ(drawn.texts, c.numbers);
  }
}

TEST_F(HelicalWheel, ALetterMissingFromTheScaleScoresZeroAndABrokenTableIsRefused) {
  // The Kyte-Doolittle file with its tryptophan cell renamed to a letter no residue uses.
  TAnalysis* run = Wheel("WWAIW", [](TAnalysisArgs& args) {
    UseScale(args, "Kyte-Doolittle");
    Handle data = args.GetTableData();
    ASSERT_NE(data, nullptr);
    bool patched = false;
    for (size_t at = 0; at + 6 <= GetHandleSize(data) && !patched; ++at)
      if ((*data)[at] == 'Z' && (*data)[at + 1] == 'W') {
        (*data)[at + 1] = 'j';
        patched = true;
      }
    ASSERT_TRUE(patched);
    args.SetTableListKey(kCachedTableKey);
  });
  ASSERT_NE(run, nullptr);
  T2DGraphPoints* points = Results(*run).GetPoints();
  ASSERT_EQ(points->GetCount(), 5);
  EXPECT_EQ(points->GetPoint(1).y, 0.0f);
  EXPECT_FLOAT_EQ(points->GetPoint(3).y, 1.8f);
  EXPECT_FLOAT_EQ(points->GetPoint(4).x, 4.5f);

  // Bytes that hold no table header are a damaged table, not a wheel of zeros.
  CMemoryStream_AC empty;
  EXPECT_THROW((void)THelicalWheelArgs::LoadValues(empty), CException_AC);
}

TEST_F(HelicalWheel, ResultsAndSettingsKeepTheirFieldsThroughTheirStreams) {
  THelicalPrefs prefs;
  EXPECT_TRUE(prefs.fGuideRings);
  EXPECT_FALSE(prefs.fNumbers);
  EXPECT_TRUE(prefs.fNumbersOnMarks);
  prefs.fGuideRings = false;
  prefs.fNumbers = true;
  CMemoryStream_AC item, format;
  prefs.WriteTo(item);
  prefs.WriteFormat(format);
  // The same three flags, in two orders: rings, numbers, on marks / numbers, on marks, rings.
  const std::vector<uint8_t>& itemBytes = item.Bytes();
  ASSERT_GE(itemBytes.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(itemBytes.end() - 3, itemBytes.end()), (std::vector<uint8_t>{0, 1, 1}));
  EXPECT_EQ(format.Bytes(), (std::vector<uint8_t>{1, 1, 0}));
  EXPECT_EQ(prefs.OptionBits(), 0x03);
  THelicalPrefs read;
  item.SetPosition(0);
  read.ReadFrom(item);
  EXPECT_FALSE(read.fGuideRings);
  EXPECT_TRUE(read.fNumbers);
  read.SetOptionBits(0x10);
  EXPECT_TRUE(read.fGuideRings);
  EXPECT_FALSE(read.fNumbers);
  EXPECT_FALSE(read.fNumbersOnMarks);

  THelicalLegendSpec spec("Hydrophobic", "Hydrophilic");
  CMemoryStream_AC specStream;
  spec.WriteTo(specStream);
  specStream.SetPosition(0);
  THelicalLegendSpec specRead;
  specRead.ReadFrom(specStream);
  EXPECT_EQ(specRead.GetPositiveText(), "Hydrophobic");
  EXPECT_EQ(specRead.GetNegativeText(), "Hydrophilic");
  std::unique_ptr<THelicalLegendSpec> extreme(TExtremeLegend().Clone(nullptr));
  EXPECT_EQ(typeid(*extreme), typeid(TExtremeLegend));

  THelicalWheelArgs args;
  args.fChunkSize = 64;
  args.fPositiveLabel = "Out";
  CMemoryStream_AC argsStream;
  args.WriteTo(argsStream);
  argsStream.SetPosition(0);
  THelicalWheelArgs argsRead;
  argsRead.ReadFrom(argsStream);
  EXPECT_EQ(argsRead.fChunkSize, 64);
  EXPECT_EQ(argsRead.fPositiveLabel, "Out");
  EXPECT_EQ(argsRead.fNegativeLabel, "Hydrophilic");
  // A chunk size no program writes would size the reading buffer: refused as damage.
  args.fChunkSize = -5;
  CMemoryStream_AC bad;
  args.WriteTo(bad);
  bad.SetPosition(0);
  EXPECT_THROW(argsRead.ReadFrom(bad), CException_AC);
}

TEST_F(HelicalWheel, ANotebookKeepsTheWheelAndItsLegend) {
  TAnalysis* run = Wheel("LKKLLKLLKKLLKLAEELLKKLAEEWBXZKIVFMAG", [](TAnalysisArgs& args) {
    UseScale(args, "Kyte-Doolittle");
  });
  ASSERT_NE(run, nullptr);
  THelicalResults& wheel = Results(*run);
  wheel.fEdited = true;
  wheel.GetLegendSpec()->SetNegativeText("Polar");
  std::unique_ptr<THelicalResults> copy(wheel.Clone(wheel.GetOwner()));
  EXPECT_EQ(copy->fLast, 36);
  EXPECT_TRUE(copy->fEdited);
  EXPECT_EQ(copy->GetLegendSpec()->GetNegativeText(), "Polar");
  EXPECT_EQ(copy->GetPoints()->GetCount(), 36);
  EXPECT_NE(copy->GetLegendSpec(), wheel.GetLegendSpec());
}

// The fill colours of the marks the picture paints, each once.
class CFillColours : public MPictureVisitor {
 public:
  void DrawShape(const CPictureState& s, GrafVerb verb, PicShape shape, const Rect&, int16_t, int16_t,
                 const Pattern*) override {
    if (verb != kQDGrafVerbPaint && verb != kQDGrafVerbFill) return;
    if (shape != PicShape::kOval) return;
    const std::tuple<uint16_t, uint16_t, uint16_t> colour{s.fg.red, s.fg.green, s.fg.blue};
    if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
  }
  bool Has(const RGBColor& c) const {
    return std::find(colours.begin(), colours.end(), std::make_tuple(c.red, c.green, c.blue)) != colours.end();
  }
  std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> colours;
};

// Colours and fills are no part of the results' stream: they travel with the legend entries'
// format data, which a notebook reads before the results reach the view. A wheel saved and opened
// again still paints its marks and legend samples in the colours and fills it had.
TEST_F(HelicalWheel, AWheelOpenedAgainKeepsTheColoursAndFillsOfBothSigns) {
  TAnalysis* run = Wheel("LKKLLKLLKKLLKLAEELLKKLAEEW", [](TAnalysisArgs& args) { UseScale(args, "Kyte-Doolittle"); });
  ASSERT_NE(run, nullptr);
  auto* view = dynamic_cast<TResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  THelicalLegend* positive = nullptr;
  for (TView* sub : view->GetSubViews())
    if (auto* legend = dynamic_cast<THelicalLegend*>(sub); legend != nullptr && legend->IsPositiveEntry()) positive = legend;
  ASSERT_NE(positive, nullptr);
  // The positive entry recoloured green and hatched through the format menus.
  const RGBColor green{0x1000, 0xA000, 0x2000};
  FillPatternRecord hatched;
  hatched.filled = 1;
  for (int i = 0; i < 8; ++i) hatched.pattern.pat[i] = uint8_t(i % 2 == 0 ? 0xAA : 0x55);
  TFormatString format;
  SetFormatRGB(format, kFormatTextForeColor, green);
  SetFormatFillPattern(hatched, format, true);
  positive->ApplyFormat(&format, 0, false);
  const RGBColor negativeColour = Results(*run).Color(false);
  ASSERT_EQ(Results(*run).Color(true), green);

  // Stored and read back as a notebook keeps its figures: the kind, then the view.
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  stream->WriteShort(view->GetClipboardKind());
  view->WriteTo(*stream);
  stream->SetPosition(0);
  std::unique_ptr<TChildView> figure(MakeStoredFigure(stream->ReadShort(), fNotebook.get()));
  auto* reopened = dynamic_cast<TResultsView*>(figure.get());
  ASSERT_NE(reopened, nullptr);
  reopened->ReadFrom(*stream);
  ASSERT_NE(reopened->GetAnalysis(), nullptr);
  THelicalResults& again = Results(*reopened->GetAnalysis());
  EXPECT_EQ(again.Color(true), green);
  EXPECT_EQ(again.Color(false), negativeColour);
  EXPECT_EQ(std::memcmp(&again.Fill(true).pattern, &hatched.pattern, sizeof(Pattern)), 0);
  CFillColours painted;
  ReadResultsViewPicture(*reopened, "helical-wheel-reopened", painted);
  EXPECT_TRUE(painted.Has(green));
  EXPECT_TRUE(painted.Has(negativeColour));
  // The copy read shares the points' stream with the original: it must not free it.
  again.GetPoints()->ReleaseStream();
}

TEST_F(HelicalWheel, SwitchingNumbersOffDimsThePlacementAndKeepsIt) {
  THelicalPrefs prefs;
  prefs.MakeView(true);
  ASSERT_NE(prefs.GetView(), nullptr);
  prefs.UpdateView();
  auto& view = dynamic_cast<THelicalPrefsView&>(*prefs.GetView());
  auto& numbers = dynamic_cast<TCheckBox&>(*view.FindSubView('DLab'));
  auto& onMarks = dynamic_cast<TControl&>(*view.FindSubView('bean'));
  auto& inner = dynamic_cast<TControl&>(*view.FindSubView('cent'));
  EXPECT_FALSE(numbers.IsOn());
  EXPECT_FALSE(onMarks.IsEnabled());
  numbers.SetOn(true, false);
  view.HandleEvent(mCheckBoxHit, &numbers, nullptr);
  EXPECT_TRUE(onMarks.IsEnabled());
  EXPECT_TRUE(inner.IsEnabled());
  dynamic_cast<TCluster&>(*view.FindSubView('clst')).SelectById('cent', false);
  numbers.SetOn(false, false);
  view.HandleEvent(mCheckBoxHit, &numbers, nullptr);
  EXPECT_FALSE(inner.IsEnabled());
  prefs.UpdateFromView();
  EXPECT_FALSE(prefs.fNumbers);
  EXPECT_FALSE(prefs.fNumbersOnMarks) << "the placement chosen stays while numbers are off";
  prefs.DisposeView();
}

}  // namespace
}  // namespace quillon::test
