// Data sets: their bytes live in block streams of the notebook and come back by stream id when
// the notebook is read again; on the clipboard they travel inline; a data set frees its stream
// when it goes, opened or not; points, grids, match tables, indexed entries and labels.
#include <gtest/gtest.h>

#include <cmath>

#include <cfloat>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>

#include "analysis/AnalysisResults.h"
#include "analysis/DataSets.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/files/File.h"
#include "tests/analysis/AnalysisTestSupport.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

// A notebook stand-in whose main stream holds one notebook result.
class TResultsDocument : public TBlockStreamDocument {
 public:
  explicit TResultsDocument(const fs::path& path = {})
      : TBlockStreamDocument(path.empty() ? nullptr : MakeFile(path)) {
    SetFileType('Ntbk');
  }
  static TFile* MakeFile(const fs::path& path) {
    auto* file = new TFile('Ntbk', 'Quil');
    file->SpecifyPath(path);
    return file;
  }
  void WriteContent() override {
    auto main = MainStream();
    main->SetPosition(0);
    main->WriteObject(fResults.get());
    main->SetSize(main->GetPosition());
  }
  void ReadContent() override {
    auto main = MainStream();
    main->SetPosition(0);
    fResults.reset(dynamic_cast<TNotebookResults*>(main->ReadObject()));
  }
  std::unique_ptr<TNotebookResults> fResults;
};

using DataSets = AnalysisTest;

T2DGraphPoints* AddPoints(TNotebookResults& results, TBlockStreamDocument& owner, int32_t count) {
  auto* points = new T2DGraphPoints(&owner);
  for (int32_t i = 1; i <= count; ++i) points->AddPoint(GraphPoint{float(i), float(i) / 2, 0});
  results.DataSets().Append(points);
  return points;
}

// A notebook of results holding one data set of 2,000 points, saved at path.
void SaveResultsOfTwoThousandPoints(const fs::path& path) {
  TResultsDocument notebook;
  notebook.fResults = std::make_unique<TNotebookResults>(&notebook, 17, "t");
  AddPoints(*notebook.fResults, notebook, 2000);
  notebook.SaveAs(SpecFromPath(path));
}

}  // namespace

TEST_F(DataSets, PointSetsKeepTheirBoundsAndFindX) {
  TGraphPoints points(fNotebook.get(), kDataSetBlockKind, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX);
  EXPECT_EQ(points.GetMinY(), 0.0f);
  EXPECT_EQ(points.GetMaxY(), 1.0f);
  points.AddPoint(GraphPoint{5, -2, 7});
  EXPECT_EQ(points.GetMinX(), 5.0f);
  EXPECT_EQ(points.GetMaxX(), 5.0f);
  EXPECT_EQ(points.GetMinY(), -2.0f);
  EXPECT_EQ(points.GetMaxY(), -2.0f);
  EXPECT_EQ(points.GetPoint(1).tag, 7);
  EXPECT_THROW(points.GetPoint(0), std::logic_error);
  EXPECT_THROW(points.GetPoint(2), std::logic_error);
  points.Clear();
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) points.AddPoint(GraphPoint{x, -x - 1, 0});
  EXPECT_EQ(points.GetMaxY(), -2.0f);  // all negative: the largest of them
  struct Case {
    float x;
    int32_t index;
  };
  for (Case c : {Case{3, 2}, Case{3.5f, 3}, Case{0.5f, 1}, Case{9, 5}}) EXPECT_EQ(points.FindIndexOfX(c.x), c.index) << c.x;
  float low = 0, high = 0;
  points.GetYRange(2, 5, low, high);  // points 2, 3, 4
  EXPECT_EQ(low, -5.0f);
  EXPECT_EQ(high, -3.0f);
  points.GetYRange(1, 5, low, high);
  EXPECT_EQ(low, -5.0f);
  EXPECT_EQ(high, -2.0f);
  T2DGraphPoints even(fNotebook.get());
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) even.AddPoint(GraphPoint{x, x, 9});
  even.SetXStep(1);
  EXPECT_EQ(even.FindIndexOfX(3), 3);
  EXPECT_EQ(even.GetPoint(2).tag, 0);
  EXPECT_EQ(even.GetForm(), PointForm::kSingle);  // float32 x, float32 y: what older versions read
  EXPECT_EQ(even.GetDataLength(), 40);
  // A fraction that float32 holds keeps the single form; the first x that it would change turns the
  // set exact (a fraction: not whole), its points kept.
  even.AddPoint(GraphPoint{5.5, 1, 0});
  EXPECT_EQ(even.GetForm(), PointForm::kSingle);
  even.AddPoint(GraphPoint{5.1, 1, 0});
  EXPECT_EQ(even.GetForm(), PointForm::kExact);
  EXPECT_EQ(even.GetDataLength(), 84);
  EXPECT_EQ(even.GetPoint(5).x, 5.0);
  EXPECT_EQ(even.GetPoint(6).x, 5.5);
  EXPECT_EQ(even.GetPoint(7).x, 5.1);
  EXPECT_EQ(even.GetMaxX(), 5.5);
  // A NaN asked for, or a NaN step stored in a document, names the first point as bisecting does;
  // it never reaches the integer conversion.
  EXPECT_EQ(even.FindIndexOfX(NAN), 1);
  EXPECT_EQ(points.FindIndexOfX(NAN), 1);
  even.SetXStep(NAN);
  EXPECT_EQ(even.FindIndexOfX(3.5f), 3);
  EXPECT_EQ(even.FindIndexOfX(NAN), 1);
}

// Positions past 2^24, where a float32 turns an odd whole number even, stay exact in every form a
// point set is made in: read back point by point and in runs, from a notebook saved and opened
// again, and from the clipboard. The packed form keeps y as exactly as x.
TEST_F(DataSets, PositionsPast2To24StayExactSavedAndPasted) {
  constexpr double kOdd = 16777217;  // 2^24 + 1
  const std::vector<GraphPoint> points = {
      {kOdd, 5, 3}, {kOdd + 2, kOdd + 2, 0}, {kOdd - 6, kOdd + 296, 0}, {2147483647.0, 7, 0}, {-kOdd, kOdd, 0}};
  const fs::path path = Dir() / "Exact.nbk";
  auto check = [&](TGraphPoints& set, bool exactY, const char* where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(set.GetCount(), int32_t(points.size()));
    std::vector<GraphPoint> run;
    set.GetPoints(2, 4, run);
    for (int32_t n = 1; n <= set.GetCount(); ++n) {
      const GraphPoint want = points[size_t(n - 1)], got = set.GetPoint(n);
      EXPECT_EQ(got.x, want.x) << n;
      EXPECT_EQ(got.y, exactY ? want.y : double(float(want.y))) << n;
      if (n >= 2) EXPECT_EQ(run[size_t(n - 2)].x, want.x) << n;
    }
    EXPECT_EQ(set.GetMinX(), -kOdd);
    EXPECT_EQ(set.GetMaxX(), 2147483647.0);
  };
  const struct {
    const char* name;
    std::function<TGraphPoints*(TBlockStreamDocument&)> make;
    ClassID_AC id;
    bool exactY;
  } forms[] = {
      {"exact", [](TBlockStreamDocument& d) { return new TGraphPoints(&d, 0, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX); },
       kExactGraphPointsClassID, false},
      {"whole 2D", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d); }, kWhole2DGraphPointsClassID, false},
      {"exact 2D", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d, 0, PointForm::kExact); },
       kExact2DGraphPointsClassID, false},
      {"packed 2D", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d, 0, PointForm::kPacked); },
       kPacked2DGraphPointsClassID, true},
  };
  {
    TResultsDocument notebook;
    notebook.fResults = std::make_unique<TNotebookResults>(&notebook, 17, "Exact");
    for (const auto& form : forms) {
      TGraphPoints* set = form.make(notebook);
      set->AddPoint(points[0]);
      set->AddPoints(points.data() + 1, int32_t(points.size() - 1));
      EXPECT_EQ(set->GetClassID(), form.id) << form.name;
      check(*set, form.exactY, form.name);
      notebook.fResults->DataSets().Append(set);
    }
    // Pasted into another notebook, the sets carry their bytes and forms.
    TResultsDocument target;
    CHandleOwner bytes(NewHandle(0));
    {
      TClippingStream clip(bytes.Get(), &notebook);
      clip.WriteObject(notebook.fResults.get());
    }
    TClippingStream paste(bytes.Get(), &target);
    paste.SetPosition(0);
    std::unique_ptr<TNotebookResults> pasted(dynamic_cast<TNotebookResults*>(paste.ReadObject()));
    ASSERT_NE(pasted, nullptr);
    for (int32_t n = 1; n <= 4; ++n)
      check(*dynamic_cast<TGraphPoints*>(pasted->GetDataSet(n)), forms[n - 1].exactY, "pasted");
    notebook.SaveAs(SpecFromPath(path));
  }
  TResultsDocument reopened(path);
  reopened.Open();
  ASSERT_EQ(reopened.fResults->DataSets().GetCount(), 4);
  for (int32_t n = 1; n <= 4; ++n) {
    auto* set = dynamic_cast<TGraphPoints*>(reopened.fResults->GetDataSet(n));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetClassID(), forms[n - 1].id);
    check(*set, forms[n - 1].exactY, forms[n - 1].name);
  }
  EXPECT_NE(dynamic_cast<T2DGraphPoints*>(reopened.fResults->GetDataSet(4)), nullptr);
}

// The single form older versions wrote (float32 x and y, class 0x40005) still reads, as it was
// written; a set of that form is written back in it.
TEST_F(DataSets, TheSingleFormOfOlderDocumentsStillReads) {
  const fs::path path = Dir() / "Older.nbk";
  {
    TResultsDocument notebook;
    notebook.fResults = std::make_unique<TNotebookResults>(&notebook, 17, "Older");
    auto* set = new T2DGraphPoints(&notebook, 0, PointForm::kSingle);
    set->AddPoint(GraphPoint{1.5, 2, 0});
    set->AddPoint(GraphPoint{16777217, 4, 0});  // as an older version kept it: rounded
    set->SetXStep(3);
    notebook.fResults->DataSets().Append(set);
    // The bytes of the data are those older versions wrote: float32 x, float32 y.
    std::vector<uint8_t> data(8);
    set->DataStream().SetPosition(0);
    set->DataStream().ReadBytes(data.data(), 8);
    EXPECT_EQ(data, (std::vector<uint8_t>{0x3F, 0xC0, 0, 0, 0x40, 0, 0, 0}));
    notebook.SaveAs(SpecFromPath(path));
  }
  TResultsDocument reopened(path);
  reopened.Open();
  auto* set = dynamic_cast<T2DGraphPoints*>(reopened.fResults->GetDataSet(1));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetForm(), PointForm::kSingle);
  EXPECT_EQ(set->GetClassID(), k2DGraphPointsClassID);
  EXPECT_EQ(set->GetXStep(), 3);
  EXPECT_EQ(set->GetPoint(1).x, 1.5);
  EXPECT_EQ(set->GetPoint(2).x, 16777216);
  EXPECT_EQ(set->GetMaxX(), 16777216);
}

// A new set keeps the single form, under the class ids older versions read, while float32 holds
// its points (and its step): what it writes for a sequence below 2^24 is what older versions
// wrote. The first point that float32 would change (a position past 2^24, a fraction it rounds, for
// the packed ORF sets a y too) turns it into its wide form, its points so far written again into
// a stream that replaces the old one (whose blocks are freed); saved and opened again, every point
// and bound comes back exactly. Cleared, a set starts in the single form again.
TEST_F(DataSets, ASetKeepsTheSingleFormUntilAPointNeedsMore) {
  const fs::path path = Dir() / "Widened.nbk";
  const struct {
    const char* name;
    std::function<TGraphPoints*(TBlockStreamDocument&)> make;
    ClassID_AC single, wide;
    GraphPoint needing;  // the first point float32 cannot hold
    double step;         // set before the points (0: none)
  } kinds[] = {
      {"tagged", [](TBlockStreamDocument& d) { return new TGraphPoints(&d, 0, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX); },
       kGraphPointsClassID, kExactGraphPointsClassID, {16777217, 3, 5}, 0},
      {"positions", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d, kLargeDataSetBlockKind); },
       k2DGraphPointsClassID, kWhole2DGraphPointsClassID, {16777219, 2, 0}, 1},
      {"fractions", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d); }, k2DGraphPointsClassID,
       kExact2DGraphPointsClassID, {12.1, 7, 0}, 0.04f},
      {"packed by x", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d, 0, PointForm::kPacked); },
       k2DGraphPointsClassID, kPacked2DGraphPointsClassID, {16777219, 16777220, 0}, 0},
      {"packed by y", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d, 0, PointForm::kPacked); },
       k2DGraphPointsClassID, kPacked2DGraphPointsClassID, {900, 16777221, 0}, 0},
      {"by its step", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d); }, k2DGraphPointsClassID,
       kWhole2DGraphPointsClassID, {16, 1, 0}, 1.0 / 3},
  };
  std::vector<std::vector<GraphPoint>> written;
  {
    TResultsDocument notebook;
    notebook.fResults = std::make_unique<TNotebookResults>(&notebook, 17, "Widened");
    for (const auto& kind : kinds) {
      SCOPED_TRACE(kind.name);
      TGraphPoints* set = kind.make(notebook);
      notebook.fResults->DataSets().Append(set);
      std::vector<GraphPoint> points;
      for (int32_t i = 0; i < 700; ++i) points.push_back(GraphPoint{double(16776500 + i), double(i) + 0.5, i});
      if (kind.wide != kExactGraphPointsClassID) {
        for (GraphPoint& p : points) p.tag = 0;  // 2D points carry none
        if (kind.wide == kPacked2DGraphPointsClassID) for (GraphPoint& p : points) p.y = p.x + 9;
      }
      if (kind.step != 0) set->SetXStep(kind.step);
      set->AddPoints(points.data(), 300);
      for (int32_t i = 300; i < 700; ++i) set->AddPoint(points[size_t(i)]);
      const bool stepNeedsMore = kind.step != 0 && double(float(kind.step)) != kind.step;
      EXPECT_EQ(set->GetClassID(), stepNeedsMore ? kind.wide : kind.single);
      // What older versions wrote: float32 x and y (then the tag).
      if (!stepNeedsMore) EXPECT_EQ(set->GetDataLength(), 700 * (kind.single == kGraphPointsClassID ? 12 : 8));
      const int32_t streams = notebook.CountActiveStreams();
      set->AddPoint(kind.needing);
      points.push_back(kind.needing);
      EXPECT_EQ(set->GetClassID(), kind.wide);
      EXPECT_EQ(notebook.CountActiveStreams(), streams) << "the old stream is freed";
      for (int32_t n : {1, 256, 257, 700, 701}) {
        EXPECT_EQ(set->GetPoint(n).x, points[size_t(n - 1)].x) << n;
        EXPECT_EQ(set->GetPoint(n).y, points[size_t(n - 1)].y) << n;
        EXPECT_EQ(set->GetPoint(n).tag, points[size_t(n - 1)].tag) << n;
      }
      written.push_back(points);
    }
    notebook.SaveAs(SpecFromPath(path));
  }
  TResultsDocument reopened(path);
  reopened.Open();
  for (int32_t k = 1; k <= int32_t(std::size(kinds)); ++k) {
    SCOPED_TRACE(kinds[k - 1].name);
    auto* set = dynamic_cast<TGraphPoints*>(reopened.fResults->GetDataSet(k));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetClassID(), kinds[k - 1].wide);
    const std::vector<GraphPoint>& points = written[size_t(k - 1)];
    std::vector<GraphPoint> read;
    set->GetPoints(1, set->GetCount(), read);
    ASSERT_EQ(read.size(), points.size());
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].x, points[i].x) << i;
      EXPECT_EQ(read[i].y, points[i].y) << i;
    }
    EXPECT_EQ(set->GetMaxX(), std::max(points.back().x, points[699].x));
    if (auto* even = dynamic_cast<T2DGraphPoints*>(set)) EXPECT_EQ(even->GetXStep(), kinds[k - 1].step);
    set->Clear();
    set->AddPoint(GraphPoint{1, 2, 0});
    EXPECT_EQ(set->GetClassID(), kinds[k - 1].single);
  }
}

// Points appended one at a time, in runs of every length and in one long run are stored alike,
// byte for byte, in every form, with the same bounds.
TEST_F(DataSets, PointsAppendedInRunsOfAnyLengthAreStoredAlike) {
  constexpr double k2To24 = 16777216;
  const struct {
    const char* name;
    std::function<TGraphPoints*(TBlockStreamDocument&)> make;
    std::function<GraphPoint(int32_t)> point;
    PointForm form;
  } kinds[] = {
      {"single, tagged", [](TBlockStreamDocument& d) { return new TGraphPoints(&d, 0, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX); },
       [](int32_t i) { return GraphPoint{1000.0 + i, i * 0.25, i}; }, PointForm::kSingle},
      {"exact, tagged", [](TBlockStreamDocument& d) { return new TGraphPoints(&d, 0, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX); },
       [](int32_t i) { return GraphPoint{k2To24 + 1 + i, i * 0.25, -i}; }, PointForm::kExact},
      {"single", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d); },
       [](int32_t i) { return GraphPoint{1.0 + i, i * 0.5, 0}; }, PointForm::kSingle},
      {"whole", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d); },
       [](int32_t i) { return GraphPoint{k2To24 + 1 + i, -i * 0.5, 0}; }, PointForm::kWhole},
      {"exact", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d, 0, PointForm::kExact); },
       [](int32_t i) { return GraphPoint{0.1 + i, i * 0.5, 0}; }, PointForm::kExact},
      {"packed", [](TBlockStreamDocument& d) { return new T2DGraphPoints(&d, 0, PointForm::kPacked); },
       [](int32_t i) { return GraphPoint{k2To24 + 1 + 3 * i, k2To24 + 10 + 3 * i, 0}; }, PointForm::kPacked},
  };
  auto bytesOf = [](TGraphPoints& set) {
    std::string bytes(size_t(set.GetDataLength()), '\0');
    set.DataStream().SetPosition(0);
    set.DataStream().ReadBytes(bytes.data(), int64_t(bytes.size()));
    return bytes;
  };
  // Runs of 1 to 107 points, 300 in all.
  const int32_t runs[] = {1, 63, 64, 65, 107};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::vector<GraphPoint> points;
    for (int32_t i = 0; i < 300; ++i) points.push_back(kind.point(i));
    std::unique_ptr<TGraphPoints> single(kind.make(*fNotebook)), inRuns(kind.make(*fNotebook)),
        whole(kind.make(*fNotebook));
    for (const GraphPoint& p : points) single->AddPoint(p);
    int32_t at = 0;
    for (int32_t n : runs) {
      inRuns->AddPoints(points.data() + at, n);
      at += n;
    }
    whole->AddPoints(points.data(), int32_t(points.size()));
    for (TGraphPoints* set : {single.get(), inRuns.get(), whole.get()}) {
      EXPECT_EQ(set->GetForm(), kind.form);
      EXPECT_EQ(set->GetCount(), 300);
      EXPECT_EQ(bytesOf(*set), bytesOf(*single));
      EXPECT_EQ(set->GetMinX(), single->GetMinX());
      EXPECT_EQ(set->GetMaxY(), single->GetMaxY());
      EXPECT_EQ(set->GetPoint(300).x, points.back().x);
    }
  }
}

// A packed set reads any point directly, across the marks it keeps every 256 points, after being
// read from a document too, where appending goes on from its last point; data that ends early or
// holds a number longer than any the writer makes is a damaged document.
TEST_F(DataSets, PackedPointsReadAnywhereAndRefuseDamage) {
  const fs::path path = Dir() / "Packed.nbk";
  std::mt19937 random(7);
  std::vector<GraphPoint> points;
  double x = 16777000;
  for (int32_t i = 0; i < 1000; ++i) {
    x += double(int32_t(random() % 400) - 100);
    points.push_back(GraphPoint{x, i % 3 == 0 ? x + double(random() % 5000) : x, 0});
  }
  {
    TResultsDocument notebook;
    notebook.fResults = std::make_unique<TNotebookResults>(&notebook, 17, "Packed");
    auto* set = new T2DGraphPoints(&notebook, kLargeDataSetBlockKind, PointForm::kPacked);
    for (size_t at = 0; at < 700; at += 100) set->AddPoints(points.data() + at, 100);
    notebook.fResults->DataSets().Append(set);
    notebook.SaveAs(SpecFromPath(path));
  }
  TResultsDocument reopened(path);
  reopened.Open();
  auto* set = dynamic_cast<T2DGraphPoints*>(reopened.fResults->GetDataSet(1));
  ASSERT_NE(set, nullptr);
  set->AddPoints(points.data() + 700, 300);
  ASSERT_EQ(set->GetCount(), 1000);
  for (int32_t n : {1000, 1, 257, 256, 513, 700, 701, 999, 300}) {
    EXPECT_EQ(set->GetPoint(n).x, points[size_t(n - 1)].x) << n;
    EXPECT_EQ(set->GetPoint(n).y, points[size_t(n - 1)].y) << n;
  }
  std::vector<GraphPoint> run;
  set->GetPoints(250, 600, run);
  for (size_t i = 0; i < run.size(); ++i) EXPECT_EQ(run[i].y, points[249 + i].y) << i;
  // A fraction cannot be packed: a broken contract of the caller.
  EXPECT_THROW(set->AddPoint(GraphPoint{0.5, 1, 0}), std::logic_error);
  // Damage: fewer points than the count says, and a number of eleven bytes.
  for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{0x04}, std::vector<uint8_t>(11, 0x80)}) {
    T2DGraphPoints damaged(fNotebook.get(), 0, PointForm::kPacked);
    damaged.AddPoints(points.data(), 2);
    damaged.DataStream().SetSize(0);
    damaged.DataStream().SetPosition(0);
    damaged.DataStream().WriteBytes(data.data(), int64_t(data.size()));
    std::unique_ptr<TDataSet> reread(damaged.Clone(fNotebook.get()));
    try {
      dynamic_cast<T2DGraphPoints&>(*reread).GetPoint(2);
      FAIL() << "damage read";
    } catch (const CException_AC& failure) {
      EXPECT_EQ(failure.GetError(), badFileFormat);
    }
  }
}

// Bounds read from a document must be what an axis shows, and a grid's rows and columns residue
// positions in int32: a stored set beyond them is a damaged document (the dot matrix's view counts
// its rows and columns from them). An empty set's bounds are float32's extremes, and read.
TEST_F(DataSets, StoredBoundsBeyondWhatTheAxesShowAreDamage) {
  enum Kind { kTagged, kEven, kGrid };
  const struct {
    const char* name;
    Kind kind;
    bool exact;
    double maxX, maxY, minX, minY;
    int32_t count, rowLength;
    bool read;
  } cases[] = {
      {"points", kTagged, false, 71, 7, 4, -2, 3, 0, true},
      {"empty", kEven, false, -FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX, 0, 0, true},
      {"exact past 2^24", kEven, true, 2147483647.0, 1, -16777217, 0, 2, 0, true},
      {"a NaN", kTagged, false, 71, 7, 4, NAN, 3, 0, false},
      {"an infinity", kEven, false, INFINITY, 7, 4, 1, 3, 0, false},
      {"past float32", kEven, true, 1e39, 7, 4, 1, 3, 0, false},
      {"grid", kGrid, false, 71, 71, 4, 4, 4624, 68, true},
      {"grid far off", kGrid, false, 71, 71, 4, 2.77e20, 4624, 68, false},
      {"grid rows past int32", kGrid, false, 2147483000.0, 71, 2147483000.0, 4, 68 * 1000, 68, false},
      {"grid columns past int32", kGrid, false, 71, 2147483600.0, 4, 2147483600.0, 68, 68, false},
      {"grid before int32", kGrid, false, 71, 71, -3e9, 4, 68, 68, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMemoryStream_AC stored;
    stored.WriteShort(0);
    for (double bound : {c.maxX, c.maxY, c.minX, c.minY}) {
      if (c.exact) stored.WriteDouble(bound);
      else stored.WriteFloat(float(bound));
    }
    stored.WriteLong(c.count);
    if (c.kind == kEven) {
      if (c.exact) stored.WriteDouble(1);
      else stored.WriteFloat(1);
    }
    if (c.kind == kGrid) {
      stored.WriteLong(4 * c.rowLength);
      stored.WriteLong(c.rowLength);
    }
    uint16_t streamID = 0;
    std::unique_ptr<TBlockStream> block = fNotebook->NewStream(streamID, 0);
    block->WriteBytes(stored.Bytes().data(), int64_t(stored.Bytes().size()));
    block->SetPosition(0);
    const PointForm form = c.exact ? PointForm::kExact : PointForm::kSingle;
    std::unique_ptr<TGraphPoints> set(c.kind == kGrid    ? new T3DGraphPoints
                                      : c.kind == kEven ? static_cast<TGraphPoints*>(new T2DGraphPoints(form))
                                                        : new TGraphPoints(form));
    try {
      set->ReadFrom(*block);
      EXPECT_TRUE(c.read) << "read";
      EXPECT_EQ(set->GetMinY(), c.count > 0 ? double(c.exact ? c.minY : float(c.minY)) : 0.0);
    } catch (const CException_AC& failure) {
      EXPECT_FALSE(c.read) << "refused";
      EXPECT_EQ(failure.GetError(), badFileFormat);
    }
    set->ReleaseStream();
    DeleteBlockStream(*block);
  }
}

TEST_F(DataSets, GridsMatchTablesIndexesAndLabels) {
  T3DGraphPoints grid(fNotebook.get(), 10, 12, 0, 3);
  ASSERT_EQ(grid.GetRowLength(), 4);
  const int32_t row0[4] = {1, 2, 3, 4}, row1[4] = {5, 6, 7, 8};
  grid.AddRow(row0);
  grid.AddRow(row1);
  EXPECT_EQ(grid.GetCount(), 8);
  int32_t read[4] = {};
  grid.GetRow(11.5f, read);
  EXPECT_EQ(read[3], 8);
  const GraphPoint p = grid.GetPoint(6);
  EXPECT_EQ(p.x, 11.0f);
  EXPECT_EQ(p.y, 1.0f);
  EXPECT_EQ(p.tag, 6);

  const MatchColumn templates[2] = {{5, 6, "Name"}, {1, 1, "Where!"}};
  TMatchList matches(fNotebook.get(), 2, templates);
  // Columns start at 16; "Name" (even) takes 9 + 4 + 1, "Where!" 9 + 6 + 1.
  EXPECT_EQ(matches.GetOffsets().At(1), 16);
  EXPECT_EQ(matches.GetOffsets().At(2), 30);
  EXPECT_EQ(matches.GetRecordSize(), 46);
  EXPECT_EQ(matches.GetColumn(0, 1).text, "Name");
  EXPECT_EQ(matches.GetColumn(0, 1).first, 0);
  const MatchColumn row[2] = {{10, 20, "EcoRI and more"}, {3, 4, "x"}};
  EXPECT_EQ(matches.AppendRecord(MatchHead{false, 1, 2, 3}, row), 1);
  EXPECT_EQ(matches.GetColumn(1, 1).text, "EcoRI");  // cut to the column's room (14 bytes)
  EXPECT_EQ(matches.GetColumn(1, 2).second, 4);
  const MatchColumn beyond = matches.GetColumn(1, 3);
  EXPECT_EQ(beyond.first, 3);
  EXPECT_EQ(beyond.second, 3);
  EXPECT_FALSE(matches.GetRecordHead(1).flag);
  EXPECT_TRUE(matches.GetRecordHead(0).flag);

  TIndexedStream entries(fNotebook.get(), 3);
  EXPECT_EQ(entries.GetDataLength(), 12);
  for (int32_t n = 1; n <= 3; ++n) {
    entries.MarkEntry(n);
    entries.SeekToEntry(n);
    entries.DataStream().WriteLong(n * 100);
  }
  entries.SeekToEntry(2);
  EXPECT_EQ(entries.DataStream().GetPosition(), 16);
  EXPECT_EQ(entries.DataStream().ReadLong(), 200);

  TLabelData labels(fNotebook.get());
  labels.AddLabel(3, "three");
  labels.AddLabel(-1, "minus one");
  int64_t offset = 0;
  int32_t position = 0;
  Str255 text;
  labels.GetLabel(position, text, offset);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(text, "three");
  EXPECT_TRUE(labels.HasMoreLabels(offset));
  labels.GetLabel(position, text, offset);
  EXPECT_EQ(text, "minus one");
  EXPECT_FALSE(labels.HasMoreLabels(offset));
}

// Saved with the notebook, a data set stores only its stream id; read again, it finds its bytes
// in the document being read, and only opens its stream when they are used.
TEST_F(DataSets, DataSetsFindTheirStreamsAgainAfterReopening) {
  const fs::path path = Dir() / "Results.nbk";
  int16_t id = 0;
  {
    TResultsDocument notebook;
    notebook.fResults = std::make_unique<TNotebookResults>(&notebook, 17, "Profile: seq");
    id = AddPoints(*notebook.fResults, notebook, 300)->GetStreamID();
    ASSERT_NE(id, 0);
    notebook.SaveAs(SpecFromPath(path));
  }
  TResultsDocument reopened(path);
  reopened.Open();
  ASSERT_NE(reopened.fResults, nullptr);
  EXPECT_EQ(reopened.fResults->GetViewKind(), 17);
  ASSERT_NE(reopened.fResults->GetTitleFormat(), nullptr);
  EXPECT_EQ(reopened.fResults->GetTitleFormat()->GetTitle(), "Profile: seq");
  ASSERT_EQ(reopened.fResults->DataSets().GetCount(), 1);
  auto* points = dynamic_cast<T2DGraphPoints*>(reopened.fResults->GetDataSet(1));
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->GetStreamID(), id);
  EXPECT_FALSE(points->HasOpenStream());
  EXPECT_EQ(points->GetOwner(), &reopened);
  EXPECT_EQ(points->GetCount(), 300);
  EXPECT_EQ(points->GetPoint(250).y, 125.0f);
}

// A data set read from a saved notebook and never drawn still owns its stream: deleting it frees
// the stream's blocks, so a notebook does not keep the data of results it no longer holds.
TEST_F(DataSets, DeletingADataSetFreesItsStreamOpenedOrNot) {
  const fs::path path = Dir() / "Dead blocks.nbk";
  SaveResultsOfTwoThousandPoints(path);
  TResultsDocument reopened(path);
  reopened.Open();
  const int32_t streams = reopened.CountActiveStreams();
  ASSERT_FALSE(reopened.fResults->GetDataSet(1)->HasOpenStream());
  reopened.fResults.reset();
  EXPECT_EQ(reopened.CountActiveStreams(), streams - 1);
  reopened.Save();
  TResultsDocument again(path);
  again.Open();
  EXPECT_EQ(again.CountActiveStreams(), streams - 1);
  // One whose document is already gone leaves it alone.
  auto orphan = std::make_unique<T2DGraphPoints>(nullptr);
  {
    TResultsDocument scratch;
    orphan->SetOwner(&scratch);
    orphan->AddPoint(GraphPoint{1, 1, 0});
  }
  orphan.reset();
}

// Mend: a data set of results that a revert let go of (a figure of a notebook window deleted
// after the event) opened its stream by id in the store the revert had read, and freed it there,
// where that id names the data of the results read again. Such a data set frees nothing.
TEST_F(DataSets, ADataSetOfResultsARevertLetGoOfFreesNothing) {
  const fs::path path = Dir() / "Reverted.nbk";
  SaveResultsOfTwoThousandPoints(path);
  TResultsDocument reopened(path);
  reopened.Open();
  // The results read before the revert outlive it, as the views of a closed window do.
  std::unique_ptr<TNotebookResults> before = std::move(reopened.fResults);
  ASSERT_FALSE(before->GetDataSet(1)->HasOpenStream());
  reopened.Revert();
  ASSERT_NE(reopened.fResults, nullptr);
  const int32_t streams = reopened.CountActiveStreams();
  before.reset();
  EXPECT_EQ(reopened.CountActiveStreams(), streams);
  auto* set = dynamic_cast<T2DGraphPoints*>(reopened.fResults->GetDataSet(1));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetPoint(2000).x, 2000);
}

// On the clipboard a data set carries its bytes; pasted into another notebook it gets a stream
// of that notebook, and the data set copied keeps its own.
TEST_F(DataSets, OnTheClipboardDataTravelsInline) {
  TResultsDocument source, target;
  TNotebookResults results(&source, 20, "Copied");
  T2DGraphPoints* points = AddPoints(results, source, 50);
  const int16_t sourceID = points->GetStreamID();
  CHandleOwner bytes(NewHandle(0));
  {
    TClippingStream clip(bytes.Get(), &source);
    clip.WriteObject(&results);
  }
  TClippingStream paste(bytes.Get(), &target);
  paste.SetPosition(0);
  std::unique_ptr<TNotebookResults> pasted(dynamic_cast<TNotebookResults*>(paste.ReadObject()));
  ASSERT_NE(pasted, nullptr);
  auto* copy = dynamic_cast<T2DGraphPoints*>(pasted->GetDataSet(1));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetOwner(), &target);
  EXPECT_TRUE(copy->HasOpenStream());
  EXPECT_EQ(copy->GetCount(), 50);
  EXPECT_EQ(copy->GetPoint(50).y, 25.0f);
  EXPECT_EQ(points->GetStreamID(), sourceID);
  EXPECT_EQ(points->GetPoint(50).y, 25.0f);
  // Copies made with Clone go into new streams of the receiving document.
  std::unique_ptr<TNotebookResults> clone(results.Clone(&source));
  auto* cloned = dynamic_cast<T2DGraphPoints*>(clone->GetDataSet(1));
  EXPECT_NE(cloned->GetStreamID(), sourceID);
  EXPECT_EQ(cloned->GetPoint(10).x, 10.0f);
}

TEST_F(DataSets, OldLayoutsAndOldNamesStillRead) {
  // A match table up to 0x01507FFF holds 4 bytes before its offset table.
  for (int32_t version : {0x01507FFF, 0x01508000}) {
    CMemoryStream_AC stored;
    stored.WriteShort(0);
    stored.WriteLong(1);
    stored.WriteLong(30);
    if (version == 0x01507FFF) stored.WriteLong(0x7E7E7E7E);
    stored.WriteLong(2);
    stored.WriteLong(16);
    stored.WriteLong(30);
    stored.WriteLong(0x12345678);  // what follows the record
    TBlockStreamDocument holder(nullptr);
    uint16_t streamID = 0;
    std::unique_ptr<TBlockStream> block = holder.NewStream(streamID, 0);
    block->WriteBytes(stored.Bytes().data(), int64_t(stored.Bytes().size()));
    block->SetPosition(0);
    gStreamVersion = version;
    TMatchList list;
    list.ReadFrom(*block);
    EXPECT_EQ(block->ReadLong(), 0x12345678) << version;
    EXPECT_EQ(list.GetColumnCount(), 1);
    list.ReleaseStream();
  }
  gStreamVersion = kCurrentStreamVersion;
  // An object made by the old name TPoints is written back under the id of TGraphPoints.
  std::unique_ptr<TObject> old(NewObjectByClassName("TPoints"));
  ASSERT_NE(dynamic_cast<TPoints*>(old.get()), nullptr);
  EXPECT_EQ(dynamic_cast<MStreamable_AC*>(old.get())->GetStreamSignature(), kGraphPointsClassID);
  std::unique_ptr<TObject> labels(NewObjectByClassName("TLabels"));
  EXPECT_NE(dynamic_cast<TLabelData*>(labels.get()), nullptr);
}
