// Axis formats, their tick walks, title formats, residue position fields and graph results: the
// automatic steps, walks that always end, residue labels without 0, the stored forms and their
// older layouts, and the codes of the residue fields.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "analysis/TitleFormat.h"
#include "analysis/VerticalText.h"
#include "platform/gfx/QuickDraw.h"
#include "app/BlockStreamDocument.h"
#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "tests/analysis/AnalysisTestSupport.h"

using namespace quillon::test;

namespace {

using AxisFormats = AnalysisTest;

struct Walked {
  std::vector<float> values;
  std::vector<bool> majors;
  std::vector<std::string> labels;
};

Walked Walk(const TAxisFormat& format, const NumericFormat& numeric = NumericFormat{kFixedNumbers, 0, 1}) {
  Walked out;
  std::unique_ptr<CAxisTickIterator> ticks = format.NewTickIterator(numeric);
  AxisTick tick;
  // Far more than any walk below makes: a walk that did not end fails here instead of hanging.
  for (int32_t guard = 0; ticks->HasMore() && guard < 10000; ++guard) {
    ticks->GetTickAndNext(tick);
    out.values.push_back(tick.value);
    out.majors.push_back(tick.major);
    out.labels.push_back(tick.label);
  }
  return out;
}

ResidueNumbering NumberedFrom(int32_t first, int32_t length) {
  ResidueNumbering numbering;
  numbering.firstNumber = first;
  numbering.totalLength = length;
  numbering.firstPartLength = length;
  numbering.secondStart = first;
  return numbering;
}

}  // namespace

// A range widened to whole major steps has its automatic ticks on round values, also where the
// widening changes the step (0.35 to 1.32: a step of 0.1, then of 0.25 over 0.3 to 1.4).
TEST(AxisRanges, AWidenedRangeHasItsTicksOnWholeSteps) {
  const std::pair<float, float> cases[] = {{0.35f, 1.32f}, {0.0f, 1.0f}, {-0.7f, 2.2f}, {13.0f, 987.0f}, {0.92f, 1.08f}};
  for (auto [minimum, maximum] : cases) {
    SCOPED_TRACE(std::to_string(minimum) + " to " + std::to_string(maximum));
    const float first = minimum, last = maximum;
    WidenToWholeMajorSteps(minimum, maximum);
    EXPECT_LE(minimum, first);
    EXPECT_GE(maximum, last);
    const double step = AutomaticMajorStep(minimum, maximum);
    for (const float end : {minimum, maximum}) {
      const double steps = double(end) / step;
      EXPECT_NEAR(steps, std::round(steps), 1e-4) << end << " is not a whole number of steps of " << step;
    }
  }
}

TEST_F(AxisFormats, AutomaticStepsFollowTheShownRange) {
  struct Case {
    float minimum, maximum, step;
  };
  for (const Case& c : {Case{0, 100, 25}, Case{0, 1, 0.25f}, Case{0, 30, 5}, Case{-3, 7, 2.5f}, Case{0, 0, 2},
                        Case{3, 97, 10}, Case{100, 0, 25}}) {
    TAxisFormat format(kVerticalAxisID, c.minimum, c.maximum, kAxisTitlesList, 1);
    EXPECT_FLOAT_EQ(format.GetMajorStep(), c.step) << c.minimum << ".." << c.maximum;
    EXPECT_EQ(format.GetMinorCount(), 2);
  }
}

TEST_F(AxisFormats, TicksWalkTheShownRangeInMinorSteps) {
  TAxisFormat percent(kHorizontalAxisID, 0, 100, kAxisTitlesList, 1);
  Walked w = Walk(percent);
  EXPECT_EQ(w.values, (std::vector<float>{0, 12.5f, 25, 37.5f, 50, 62.5f, 75, 87.5f, 100}));
  EXPECT_EQ(w.majors, (std::vector<bool>{true, false, true, false, true, false, true, false, true}));
  EXPECT_EQ(w.labels[1], "12.5");
  // An automatic step above 1 aligns the first tick on a multiple of it, below the minimum.
  TAxisFormat aligned(kHorizontalAxisID, 3, 97, kAxisTitlesList, 1);
  w = Walk(aligned);
  EXPECT_EQ(w.values.front(), 0.0f);
  EXPECT_EQ(w.values.back(), 95.0f);
  EXPECT_EQ(w.values.size(), 20u);
  // A reversed range walks upwards; a step of 1 or less is never aligned.
  TAxisFormat reversed(kVerticalAxisID, 5, 2, kAxisTitlesList, 1);
  w = Walk(reversed);
  EXPECT_EQ(w.values.front(), 2.0f);
  EXPECT_LE(w.values.back(), 5.0f);
  TAxisFormat fine(kVerticalAxisID, 0.3f, 2.3f, kAxisTitlesList, 1);
  EXPECT_LE(fine.GetMajorStep(), 1.0f);
  EXPECT_FLOAT_EQ(Walk(fine).values.front(), 0.3f);
  // Reset starts again at the minimum, unaligned.
  std::unique_ptr<CAxisTickIterator> ticks = aligned.NewTickIterator(kDefaultNumericFormat);
  AxisTick tick;
  ticks->GetTickAndNext(tick);
  ticks->GetTickAndNext(tick);
  ticks->Reset();
  ticks->GetTick(tick);
  EXPECT_EQ(tick.value, 3.0f);
}

// Mended: a step below the float resolution of the values never moved the walk on, so drawing an
// axis zoomed far into positions above 2^24 hung. Such a walk now stops; so does one whose step
// is zero, negative or not a number (a count of 0 stored in a document).
TEST_F(AxisFormats, AWalkWhoseValueDoesNotAdvanceStops) {
  TAxisFormat zoomed(kHorizontalAxisID, 16777216.0f, 16777300.0f, kAxisTitlesList, 1);
  zoomed.SetAutomaticTicks(false);
  zoomed.SetTicks(0.5f, 2);  // minor steps of 0.25 where floats are 2 apart
  const Walked w = Walk(zoomed);
  EXPECT_EQ(w.values.size(), 1u);
  for (float step : {0.0f, -4.0f, NAN, INFINITY}) {
    TAxisFormat broken(kHorizontalAxisID, 0, 10, kAxisTitlesList, 1);
    broken.SetAutomaticTicks(false);
    broken.SetTicks(step, 2);
    EXPECT_LE(Walk(broken).values.size(), 1u) << step;
  }
  TAxisFormat noCount(kHorizontalAxisID, 0, 10, kAxisTitlesList, 1);
  noCount.SetAutomaticTicks(false);
  noCount.SetTicks(2, 0);
  EXPECT_LE(Walk(noCount).values.size(), 1u);
}

// A walk that would make millions of ticks (a manual step of 1 over ten million) stops after
// 65,536, more than any axis has pixels.
TEST_F(AxisFormats, AWalkEndsAfter65536Ticks) {
  TAxisFormat dense(kHorizontalAxisID, 0, 10000000.0f, kAxisTitlesList, 1);
  dense.SetAutomaticTicks(false);
  dense.SetTicks(2, 2);
  std::unique_ptr<CAxisTickIterator> ticks = dense.NewTickIterator(kDefaultNumericFormat);
  int64_t count = 0;
  AxisTick tick;
  for (; ticks->HasMore() && count < 20000000; ++count) ticks->GetTickAndNext(tick);
  EXPECT_EQ(count, kMaxAxisTicks);
  EXPECT_EQ(tick.value, float(kMaxAxisTicks - 1));
}

TEST_F(AxisFormats, ResidueTicksAreLabelledWithTheSequencesNumbersWithoutZero) {
  TResidueAxisFormat axis(NumberedFrom(-2, 4), 4, true);
  EXPECT_EQ(axis.GetAxisID(), kResidueAxisID);
  axis.SetAutomaticTicks(false);
  axis.SetTicks(1, 1);
  Walked w = Walk(axis);
  EXPECT_EQ(w.values, (std::vector<float>{0, 1, 2, 3}));
  EXPECT_EQ(w.labels, (std::vector<std::string>{"-2", "-1", "1", "2"}));
  EXPECT_EQ(w.majors, (std::vector<bool>{true, true, true, true}));
  // A sequence of 1000 numbered from 1: ticks every 50 residues from index 0, never aligned.
  TResidueAxisFormat plain(NumberedFrom(1, 1000), 1000, false);
  EXPECT_EQ(plain.GetAxisID(), kPositionAxisID);
  w = Walk(plain);
  EXPECT_EQ(w.labels.front(), "1");
  EXPECT_EQ(w.labels[1], "51");
  EXPECT_EQ(w.labels.back(), "951");
}

TEST_F(AxisFormats, LabelAxesWalkTheirLabels) {
  TBlockStreamDocument owner(nullptr);
  TAxisFormat none(kHorizontalAxisID, 0, 10, kAxisTitlesList, 1);
  none.AddLabel(&owner, 2.5f, "Ala");
  none.AddLabel(&owner, 7.5f, "Gly");
  Walked w = Walk(none);
  EXPECT_EQ(w.values, (std::vector<float>{2.5f, 7.5f}));
  EXPECT_EQ(w.labels, (std::vector<std::string>{"Ala", "Gly"}));
  EXPECT_EQ(w.majors, (std::vector<bool>{true, true}));
  // A label set without labels gives no tick.
  TLabelData bare(&owner);
  CLabelTickIterator nothing(bare);
  EXPECT_FALSE(nothing.HasMore());
}

TEST_F(AxisFormats, PixelsAndRanges) {
  TAxisFormat axis(kHorizontalAxisID, 0, 200, kAxisTitlesList, 1);
  EXPECT_EQ(axis.SetPixelSpan(Rect{0, 10, 50, 110}, true), 100);
  EXPECT_EQ(axis.PositionToPixel(100), 50);
  EXPECT_FLOAT_EQ(axis.PixelToPosition(25), 50);
  EXPECT_EQ(axis.SetPixelSpan(Rect{0, 10, 50, 10}, true), 0);
  EXPECT_FLOAT_EQ(axis.GetUnitsPerPixel(), 200);
  EXPECT_FLOAT_EQ(axis.GetPixelsPerUnit(), 0);
  EXPECT_FLOAT_EQ(axis.ClampToFullRange(500), 200);
  EXPECT_TRUE(axis.IsRangeValid());
  axis.SetRange(20, 80);
  EXPECT_FALSE(axis.IsRangeValid());
  EXPECT_FLOAT_EQ(axis.GetMajorStep(), 10);
  axis.ResetRange();
  EXPECT_TRUE(axis.IsRangeValid());
  // The vertical residue axis runs from the last residue down to the first.
  TResidueYAxisFormat y(NumberedFrom(1, 50), 50);
  float low = 0, high = 0;
  y.GetFullRange(low, high);
  EXPECT_EQ(low, 49.0f);
  EXPECT_EQ(high, 0.0f);
  EXPECT_TRUE(y.IsRangeValid());
  y.SetRange(40, 10);
  EXPECT_FALSE(y.IsRangeValid());
  y.SetRange(49, 0);
  EXPECT_TRUE(y.IsRangeValid());
  // Panels by axis id; an id not in the table has none.
  EXPECT_EQ(TAxisFormat(kHorizontalAxisID, 0, 1, 0, 0).GetPanelResourceID(), 20007);
  EXPECT_EQ(y.GetPanelResourceID(), 20018);
  EXPECT_EQ(TAxisFormat('Xyzw', 0, 1, 0, 0).GetPanelResourceID(), 0);
  // Without a title of its own an axis is called by item 2 of the default list.
  EXPECT_EQ(TAxisFormat(kHorizontalAxisID, 0, 1, 0, 0).GetTitle(), "Axis");
  EXPECT_EQ(TAxisFormat(kHorizontalAxisID, 0, 1, kAxisTitlesList, 2).GetTitle(), "Sequence Position");
}

// Every axis item of the Format dialog shows an icon beside its name, as its other items do.
TEST_F(AxisFormats, EveryAxisItemShowsAnIcon) {
  for (const OSType id : {kHorizontalAxisID, kVerticalAxisID, kHistogramYAxisID, kHistogramXAxisID, kPositionAxisID,
                          kResidueAxisID, kResidueYAxisID}) {
    TAxisFormat axis(id, 0, 1, kAxisTitlesList, 1);
    axis.MakeView(false);
    bool colour = false;
    EXPECT_NE(axis.GetIcon(colour), nullptr) << axis.GetName();
    axis.DisposeView();
  }
}

// Residue axes hold whole residue indexes, which the panel and the labels convert to integers: a
// stored end that is NaN or beyond 32 bits is damage.
TEST_F(AxisFormats, StoredResidueAxesWithEndsNoIndexCanBeAreRefused) {
  for (const float end : {NAN, INFINITY, 3e9f}) {
    SCOPED_TRACE(end);
    TResidueAxisFormat axis(NumberedFrom(1, 300), 300, true);
    axis.SetRange(0, end);
    CMemoryStream_AC stream;
    axis.WriteTo(stream);
    stream.SetPosition(0);
    TResidueAxisFormat read;
    EXPECT_THROW(read.ReadFrom(stream), CException_AC);
  }
}

// A figure saved and opened again shows the ticks it showed: the automatic flag is not stored, but
// a step and count that are the automatic ones for the shown range still start on a multiple of
// the step (a titration's charge axis of -60 to 60 keeps 50, 25, 0, -25, -50). An axis whose step
// the user chose walks from its minimum before and after.
TEST_F(AxisFormats, AReopenedAxisWalksTheTicksItWalkedBefore) {
  struct Case {
    float minimum, maximum;
    float step;  // 0: automatic
    float first;
  };
  for (const Case& c : {Case{-60, 60, 0, -75}, Case{3, 97, 0, 0}, Case{-3, 7, 0, -4.5f}, Case{-60, 60, 20, -60}}) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " step " << c.step);
    TAxisFormat axis(kVerticalAxisID, c.minimum, c.maximum, kAxisTitlesList, 1);
    if (c.step != 0) {
      axis.SetAutomaticTicks(false);
      axis.SetTicks(c.step, 2);
    }
    const Walked before = Walk(axis);
    ASSERT_FALSE(before.values.empty());
    EXPECT_EQ(before.values.front(), c.first);
    CMemoryStream_AC stream;
    stream.WriteObject(&axis);
    stream.SetPosition(0);
    std::unique_ptr<TObject> object(stream.ReadObject());
    auto* read = dynamic_cast<TAxisFormat*>(object.get());
    ASSERT_NE(read, nullptr);
    const Walked after = Walk(*read);
    EXPECT_EQ(after.labels, before.labels);
    EXPECT_EQ(after.majors, before.majors);
  }
}

TEST_F(AxisFormats, StoredFormatsComeBackWithTheirTicksFixed) {
  TResidueAxisFormat axis(NumberedFrom(-5, 300), 300, true);
  axis.SetTitle("Position in the gene");
  axis.fMajorGrid = true;
  axis.fMinorLabels = true;
  axis.SetReferenceValue(12.5f);
  axis.SetRange(10, 110);
  CMemoryStream_AC stream;
  stream.WriteObject(&axis);
  stream.SetPosition(0);
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* read = dynamic_cast<TResidueAxisFormat*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetClassID(), int32_t(kResidueAxisFormatClassID));
  EXPECT_EQ(read->GetAxisID(), kResidueAxisID);
  EXPECT_EQ(read->GetTitle(), "Position in the gene");
  EXPECT_TRUE(read->fMajorGrid);
  EXPECT_TRUE(read->fMinorLabels);
  EXPECT_FALSE(read->fMinorGrid);
  EXPECT_EQ(read->GetReferenceValue(), 12.5f);
  EXPECT_EQ(read->GetNumbering().firstNumber, -5);
  float low = 0, high = 0;
  read->GetRange(low, high);
  EXPECT_EQ(low, 10.0f);
  EXPECT_EQ(high, 110.0f);
  // Automatic ticks are not stored: a new range keeps the stored step.
  EXPECT_FALSE(read->GetAutomaticTicks());
  const float step = read->GetMajorStep();
  read->SetRange(0, 1);
  EXPECT_EQ(read->GetMajorStep(), step);
  // Copies are of the same class, the legacy names' copies of the modern one.
  std::unique_ptr<TAxisFormat> copy(read->CopyFormat());
  EXPECT_NE(dynamic_cast<TResidueAxisFormat*>(copy.get()), nullptr);
}

// Streams of version 7 hold the old item layout, from whose view id the axis id comes.
TEST_F(AxisFormats, OldStreamsTakeTheAxisIdFromTheViewId) {
  TAxisFormat source(kHorizontalAxisID, 0, 10, kAxisTitlesList, 1);
  CMemoryStream_AC fields;
  source.TAxisFormat::WriteTo(fields);
  const std::string bytes = StreamBytes(fields).substr(4);  // without the axis id of version 8
  CMemoryStream_AC old;
  old.WritePString("Y Axis");
  old.WriteShort(0);
  old.WriteShort(0);
  old.WriteShort(28003);  // the old vertical axis view
  old.WriteBytes(bytes.data(), int64_t(bytes.size()));
  old.SetPosition(0);
  gStreamVersion = 7;
  TAxisFormat legacy;
  legacy.ReadFrom(old);
  gStreamVersion = kCurrentStreamVersion;
  EXPECT_EQ(legacy.GetAxisID(), kVerticalAxisID);
  EXPECT_EQ(old.GetRemaining(), 0);
}

TEST_F(AxisFormats, TitleFormats) {
  TTitleFormat title("Hydropathy: seq");
  EXPECT_GT(title.GetTitleHeight(), 5);
  title.SetShown(false);
  EXPECT_EQ(title.GetTitleHeight(), 0);
  TitleTextStyle style;
  style.font = 21;
  style.size = 14;
  style.face = 1;
  style.color = RGBColor{0x1234, 0xFEDC, 0x0101};
  title.SetStyle(style);
  CMemoryStream_AC stream;
  stream.WriteObject(&title);
  stream.SetPosition(0);
  std::unique_ptr<TTitleFormat> read(ReadTitleFormatObject(stream));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetStyle().color.red, 0x1234);
  EXPECT_EQ(read->GetStyle().color.green, 0xFEDC);
  EXPECT_EQ(read->GetStyle().color.blue, 0x0101);
  EXPECT_FALSE(read->IsShown());
  // The old title classes load and copy as themselves.
  TGraphTitle graphTitle;
  std::unique_ptr<TTitleFormat> copy(graphTitle.CopyFormat());
  EXPECT_NE(dynamic_cast<TGraphTitle*>(copy.get()), nullptr);
}

TEST_F(AxisFormats, ResidueFieldsTakeTheSequencesNumbers) {
  TResidueText field;
  struct Case {
    const char* text;
    int32_t code;
  };
  // As a plain number field first, then over a 100-residue sequence numbered from 1.
  for (const Case& c : {Case{"12a", 4}, Case{"3.5", 4}, Case{"", 6}, Case{"17", 0}, Case{"0", 0}}) {
    field.SetText(c.text, false);
    EXPECT_EQ(field.Validate(), c.code) << c.text;
  }
  field.SetNumbering(NumberedFrom(1, 100), 0, 99, true);
  for (const Case& c : {Case{"12a", 4}, Case{"3.5", 4}, Case{"", 6}, Case{"0", kResidueZeroCode},
                        Case{"101", kResidueOutsideCode}, Case{"100", 0}, Case{"1", 0}, Case{"3.", 0}}) {
    field.SetText(c.text, false);
    EXPECT_EQ(field.Validate(), c.code) << c.text;
  }
  field.SetText("100", false);
  EXPECT_EQ(field.GetIndexValue(), 99);
  field.SetValue(500, false);
  EXPECT_EQ(field.GetText(), "100");
  field.SetValue(0, false);
  EXPECT_EQ(field.GetText(), "1");
  field.SetText("", false);
  EXPECT_EQ(field.GetValue(), 1);
  // A sequence numbered from -2 shows index 2 as 1 and skips 0.
  TResidueText negative;
  negative.SetNumbering(NumberedFrom(-2, 10), 0, 9, false);
  negative.SetIndexValue(2, false);
  EXPECT_EQ(negative.GetText(), "1");
  negative.ResetToBound();
  EXPECT_EQ(negative.GetIndexValue(), 9);
}

TEST_F(AxisFormats, GraphResultsKeepTheirAxesThroughCopiesAndStreams) {
  TBlockStreamDocument notebook(nullptr);
  TResidueResults residues(&notebook, 19, "Hydropathy: p53", 2, NumberedFrom(1, 393), 393, -4.5f, 4.5f);
  ASSERT_EQ(residues.DataSets().GetCount(), 2);
  std::unique_ptr<TGraphResults> copy(residues.Clone(&notebook));
  EXPECT_NE(dynamic_cast<TResidueResults*>(copy.get()), nullptr);
  CHandleOwner bytes(NewHandle(0));
  {
    TClippingStream out(bytes.Get(), &notebook);
    out.WriteObject(copy.get());
  }
  TClippingStream in(bytes.Get(), &notebook);
  in.SetPosition(0);
  std::unique_ptr<TObject> object(in.ReadObject());
  auto* read = dynamic_cast<TResidueResults*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->IsStored());
  ASSERT_NE(read->GetXAxis(), nullptr);
  EXPECT_EQ(read->GetXAxis()->GetClassID(), int32_t(kResidueAxisFormatClassID));
  EXPECT_EQ(read->GetYAxis()->GetClassID(), int32_t(kAxisFormatClassID));
  EXPECT_EQ(read->DataSets().GetCount(), 2);
  float low = 0, high = 0;
  read->GetYAxis()->GetRange(low, high);
  EXPECT_EQ(high, 4.5f);
  // Without axes two empty records are stored and nothing comes back.
  TGraphResults bare(&notebook, 17, "Bare");
  CHandleOwner bareBytes(NewHandle(0));
  {
    TClippingStream out(bareBytes.Get(), &notebook);
    out.WriteObject(&bare);
  }
  TClippingStream bareIn(bareBytes.Get(), &notebook);
  bareIn.SetPosition(0);
  std::unique_ptr<TObject> bareObject(bareIn.ReadObject());
  auto* bareRead = dynamic_cast<TGraphResults*>(bareObject.get());
  ASSERT_NE(bareRead, nullptr);
  EXPECT_EQ(bareRead->GetXAxis(), nullptr);
  EXPECT_EQ(bareRead->GetYAxis(), nullptr);
  // Ranges: valid while the shown range covers the data; reset brings it back.
  residues.SetAxisRange(false, 10, 20, false);
  EXPECT_FALSE(residues.AreRangesValid());
  residues.ResetAxes();
  EXPECT_TRUE(residues.AreRangesValid());
  // Triplet results: kind 35, no title, points of three words.
  TTripletResults triplets(&notebook, 3, 0, 10, -1, 1);
  EXPECT_EQ(triplets.GetViewKind(), kTripletResultsViewKind);
  EXPECT_EQ(triplets.DataSets().GetCount(), 3);
  EXPECT_EQ(dynamic_cast<T2DGraphPoints*>(triplets.GetDataSet(1)), nullptr);
}

// Streams of version 0x01506000 keep a data-set list of their own behind the axes' int32; its
// sets go behind those of the notebook part.
TEST_F(AxisFormats, OldGraphResultsMoveTheirOldDataSetsBehind) {
  TBlockStreamDocument notebook(nullptr);
  CHandleOwner bytes(NewHandle(0));
  {
    TClippingStream out(bytes.Get(), &notebook);
    out.WriteShort(17);  // the view kind; no data-set list before it at this version
    TTitleFormat title("Old");
    out.WriteObject(&title);
    out.WriteByte(1);
    out.WriteShort(0);
    out.WriteLong(0);
    TCloneableList old;
    auto* points = new T2DGraphPoints(&notebook);
    points->AddPoint(GraphPoint{1, 2, 0});
    old.Append(points);
    out.WriteObject(&old);
    TAxisFormat x(kHorizontalAxisID, 0, 1, kAxisTitlesList, 1);
    out.WriteObject(&x);
    out.WriteObject(nullptr);
  }
  gStreamVersion = 0x01506000;
  TClippingStream in(bytes.Get(), &notebook);
  in.SetPosition(0);
  TGraphResults read;
  read.ReadFrom(in);
  gStreamVersion = kCurrentStreamVersion;
  ASSERT_EQ(read.DataSets().GetCount(), 1);
  EXPECT_EQ(static_cast<TGraphPoints*>(read.GetDataSet(1))->GetPoint(1).y, 2.0f);
  EXPECT_NE(read.GetXAxis(), nullptr);
  EXPECT_EQ(read.GetYAxis(), nullptr);
  EXPECT_EQ(read.GetTitleFormat()->GetTitle(), "Old");
}

// Turned text is shortened from its end to fit the rectangle's height and justified along it; its
// bitmap turns each pixel a quarter turn, the first character at the bottom.
TEST_F(AxisFormats, VerticalTextFitsAndTurns) {
  OffscreenGWorld world(1, Rect{0, 0, 200, 200});
  TextFont(applFont);
  TextSize(12);
  Str255 text = "Hydropathy";
  const int16_t width = StringWidth(text);
  const Rect rect{10, 20, int16_t(10 + width + 60), 40};
  EXPECT_EQ(FitVerticalText(text, rect, 1), rect.bottom - 30);
  EXPECT_EQ(FitVerticalText(text, rect, -1), rect.bottom - 60);
  EXPECT_EQ(FitVerticalText(text, rect, -2), rect.bottom);
  EXPECT_EQ(FitVerticalText(text, rect, 0), rect.bottom);
  EXPECT_EQ(text, "Hydropathy");
  const Rect narrow{0, 0, int16_t(width - 1), 20};
  FitVerticalText(text, narrow, 1);
  EXPECT_EQ(text, "Hydropath");
  // The bitmap: rows of the width rounded to 8, as many set pixels as the text has.
  const CRotatedTextBitmap bitmap = MakeRotatedTextBitmap("Hydropathy");
  FontInfo info;
  GetFontInfo(&info);
  EXPECT_EQ(bitmap.rows, (width + 7) / 8 * 8);
  EXPECT_EQ(bitmap.rowBytes, (info.ascent + info.descent + info.leading + 7) / 8);
  int32_t turned = 0;
  for (int32_t row = 0; row < bitmap.rows; ++row)
    for (int32_t column = 0; column < 8 * bitmap.rowBytes; ++column) turned += bitmap.IsSet(row, column) ? 1 : 0;
  world.Erase();
  MoveTo(0, info.ascent);
  DrawString("Hydropathy");
  int32_t flat = 0;
  for (int16_t v = 0; v < info.ascent + info.descent + info.leading; ++v)
    for (int16_t h = 0; h < width; ++h) flat += GetPixel(h, v) ? 1 : 0;
  EXPECT_EQ(turned, flat);
  EXPECT_GT(turned, 0);
  // The first character's first column lands in the bottom row.
  bool bottomRow = false;
  for (int32_t column = 0; column < 8 * bitmap.rowBytes; ++column) bottomRow = bottomRow || bitmap.IsSet(bitmap.rows - 1, column);
  EXPECT_TRUE(bottomRow);
  // Nothing is drawn for an empty text.
  DrawVerticalText("", rect, 1, true);
}
