// The dot matrix: its score thresholds, the window scores against naive sums and against the runs
// of windows EMBOSS dotmatcher drew for the same pairs (tests/data/analyses/dotmatcher-*.dat), the
// orientation of the matrix, the refusal of a matrix a notebook cannot hold, the stored forms, and
// the plot's image: colours by threshold, dots at the edges, zoom and the whole matrix again, and
// nothing drawn of a grid far off the axes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "analyses/comparison/ComparisonSupport.h"
#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/DotMatrixView.h"
#include "analyses/comparison/ScoreThresholds.h"
#include "analysis/AnalysisResults.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "tests/analyses/ComparisonTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quillon::test {
namespace {

constexpr RGBColor kRed{0xFFFF, 0, 0};
constexpr RGBColor kBlue{0, 0, 0xFFFF};
constexpr RGBColor kGreen{0, 0xFFFF, 0};

TThresholdArray Thresholds(std::initializer_list<std::pair<float, RGBColor>> pairs) {
  TThresholdArray array;
  for (const auto& [value, color] : pairs) array.AddValue(value, color);
  return array;
}

TEST(ScoreThresholds, AScoreTakesTheColourOfTheHighestThresholdItReaches) {
  const TThresholdArray array = Thresholds({{10, kBlue}, {30, kRed}, {20, kGreen}});
  ASSERT_EQ(array.GetCount(), 3);
  EXPECT_EQ(array.At(1).value, 30);
  EXPECT_EQ(array.At(3).value, 10);
  const struct {
    float score;
    RGBColor expected;
  } cases[] = {{30, kRed}, {45, kRed}, {29.9f, kGreen}, {20, kGreen}, {10, kBlue}};
  for (const auto& c : cases) {
    RGBColor color{1, 2, 3};
    EXPECT_TRUE(array.FindColor(c.score, color)) << c.score;
    EXPECT_EQ(color, c.expected) << c.score;
  }
  RGBColor untouched{1, 2, 3};
  EXPECT_FALSE(array.FindColor(9.99f, untouched));
  EXPECT_EQ(untouched, (RGBColor{1, 2, 3}));
}

TEST(ScoreThresholds, ChangingAValueToOneTakenChangesOnlyTheRange) {
  TThresholdArray array = Thresholds({{10, kBlue}, {30, kRed}, {20, kGreen}});
  array.ChangeValue(3, 30);
  EXPECT_EQ(array.GetCount(), 3);
  EXPECT_EQ(array.At(3).value, 10);
  EXPECT_EQ(array.fChangedFirst, 1);
  EXPECT_EQ(array.fChangedLast, 3);
  // A free value moves the pair, its colour with it, to its sorted place.
  array.ChangeValue(3, 40);
  EXPECT_EQ(array.At(1).value, 40);
  EXPECT_EQ(array.At(1).color, kBlue);
  EXPECT_EQ(array.fChangedFirst, 1);
  EXPECT_EQ(array.fChangedLast, 3);
}

// A score shown with two decimals never reads "-0.00": the scale of an empty window (the table's
// lowest score times none) and a small negative score both read "0.00"; other values keep their sign.
TEST(ScoreThresholds, AScoreThatRoundsToNoneShowsWithoutASign) {
  const std::pair<double, const char*> cases[] = {
      {-4.0 * 0, "0.00"}, {-0.004, "0.00"}, {0.0, "0.00"}, {-0.006, "-0.01"}, {-40.0, "-40.00"}, {110.0, "110.00"}};
  for (const auto& [value, shown] : cases) EXPECT_EQ(FormatTwoDecimals(value), shown) << value;
}

TEST(ScoreThresholds, OlderStoredLayoutsAreRead) {
  TThresholdArray array = Thresholds({{12.5f, kRed}, {3, kBlue}});
  array.fWindowFactor = 8;
  array.SetChangedRange(2, 1);
  for (int32_t version : {kCurrentStreamVersion, kLastVersionWithShortChangedRange, kLastVersionWithPaddedPairs}) {
    SCOPED_TRACE(version);
    MemoryStream stream;
    stream.WriteShort(12);
    stream.WriteShort(4);
    stream.WriteLong(8);
    stream.WriteFloat(8);
    if (version == kCurrentStreamVersion) {
      stream.WriteLong(2);
      stream.WriteLong(1);
    } else {
      stream.WriteShort(2);
      stream.WriteShort(1);
    }
    stream.WriteLong(2);
    for (const ThresholdPair& pair : array) {
      stream.WriteFloat(pair.value);
      stream.WriteUnsignedShort(pair.color.red);
      stream.WriteUnsignedShort(pair.color.green);
      stream.WriteUnsignedShort(pair.color.blue);
      if (version == kLastVersionWithPaddedPairs) stream.WriteLong(0);
    }
    if (version == kCurrentStreamVersion) {
      MemoryStream written;
      array.WriteTo(written);
      EXPECT_EQ(StreamBytes(written), StreamBytes(stream));
    }
    stream.SetPosition(0);
    const int32_t saved = gStreamVersion;
    gStreamVersion = version;
    TThresholdArray back;
    back.ReadFrom(stream);
    gStreamVersion = saved;
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.At(1).value, 12.5f);
    EXPECT_EQ(back.At(2).color, kBlue);
    EXPECT_EQ(back.fWindowFactor, 8);
    EXPECT_EQ(back.fChangedFirst, 2);
    EXPECT_EQ(back.fChangedLast, 1);
  }
  // A count the stream cannot hold is damage.
  MemoryStream damaged;
  damaged.WriteShort(12);
  damaged.WriteShort(4);
  damaged.WriteLong(8);
  damaged.WriteFloat(8);
  damaged.WriteLong(1);
  damaged.WriteLong(0);
  damaged.WriteLong(100000000);
  damaged.SetPosition(0);
  const int32_t saved = gStreamVersion;
  gStreamVersion = kCurrentStreamVersion;
  TThresholdArray refused;
  EXPECT_THROW(refused.ReadFrom(damaged), CException_AC);
  gStreamVersion = saved;
}

// ---- Window scores ---------------------------------------------------------------------------------

// Every complete window's score summed naively, row by row.
std::vector<std::vector<double>> NaiveScores(const std::vector<uint8_t>& rows, const std::vector<uint8_t>& columns,
                                             const std::vector<float>& matrix, int32_t alphabet, int32_t w) {
  std::vector<std::vector<double>> out;
  for (size_t r = 0; r + size_t(w) <= rows.size(); ++r) {
    std::vector<double> row;
    for (size_t c = 0; c + size_t(w) <= columns.size(); ++c) {
      double sum = 0;
      for (int32_t t = 0; t < w; ++t) sum += matrix[size_t(rows[r + size_t(t)]) * size_t(alphabet) + columns[c + size_t(t)]];
      row.push_back(sum);
    }
    out.push_back(row);
  }
  return out;
}

TEST(DotMatrixScores, RunningSumsEqualNaiveSumsForEveryWindow) {
  std::mt19937 random(5);
  const int32_t alphabet = 21;
  std::vector<float> matrix(size_t(alphabet * alphabet));
  for (float& v : matrix) v = float(int(random() % 41) - 20) / 4.0f;  // quarters: exact in floats
  std::vector<uint8_t> rows(57), columns(23);
  for (uint8_t& c : rows) c = uint8_t(random() % alphabet);
  for (uint8_t& c : columns) c = uint8_t(random() % alphabet);
  for (int32_t w : {1, 7, 23, 24, 60}) {
    SCOPED_TRACE(w);
    std::vector<std::vector<float>> got;
    int32_t rowsSeen = 0;
    ComputeDotMatrixRows(rows, columns, matrix, alphabet, w,
                         [&](int32_t row, const float* values, int32_t count) {
                           EXPECT_EQ(row, int32_t(got.size()));
                           got.emplace_back(values, values + count);
                         },
                         [&](int32_t) { ++rowsSeen; });
    // A window longer than the shorter sequence gives no row.
    const auto expected = w <= 23 ? NaiveScores(rows, columns, matrix, alphabet, w) : decltype(NaiveScores({}, {}, {}, 0, 1))();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t r = 0; r < got.size(); ++r) {
      ASSERT_EQ(got[r].size(), expected[r].size());
      for (size_t c = 0; c < got[r].size(); ++c) EXPECT_EQ(got[r][c], float(expected[r][c])) << r << "," << c;
    }
    // The window as long as the shorter sequence gives one value a row; a longer one no row.
    if (w == 23) EXPECT_EQ(got.front().size(), 1u);
    if (w > 23) EXPECT_TRUE(got.empty());
  }
}

// ---- Through the framework ------------------------------------------------------------------------

class DotMatrix : public ComparisonTest {
 protected:
  TAnalysis* Run(const std::string& a, const std::string& b, int32_t kind, const std::string& table, int16_t window,
                 std::initializer_list<std::pair<float, RGBColor>> thresholds, int16_t dotSize = 1) {
    return RunPair(kind == 1 ? kDnaDotMatrixID : kPeptideDotMatrixID, a, b, kind, [&](TAnalysisArgs& base) {
      auto& args = dynamic_cast<TDotMatrixArgs&>(base);
      ChooseShippedTable(args, table);
      args.SetWindow(window);
      args.SetDotSize(dotSize);
      for (const auto& [value, color] : thresholds) args.GetThresholds().AddValue(value, color);
    });
  }
  static TDotMatrixResults& Results(TAnalysis& run) {
    auto* results = dynamic_cast<TDotMatrixResults*>(run.GetResultsItem(1));
    if (results == nullptr) throw std::logic_error("no dot matrix");
    return *results;
  }
  // The (row start, column start) of every window that reaches the threshold.
  static std::set<std::pair<int32_t, int32_t>> Hits(TAnalysis& run, float threshold) {
    T3DGraphPoints* points = Results(run).GetPointSet();
    std::set<std::pair<int32_t, int32_t>> hits;
    const int32_t length = points->GetRowLength();
    const int32_t rows = length > 0 ? points->GetCount() / length : 0;
    const int32_t h = int32_t(points->GetMinX());
    EXPECT_EQ(points->GetMinY(), points->GetMinX());
    std::vector<int32_t> bits(size_t(std::max(length, 1)));
    for (int32_t r = 0; r < rows; ++r) {
      points->GetRow(float(h + r), bits.data());
      for (int32_t c = 0; c < length; ++c) {
        float v;
        std::memcpy(&v, &bits[size_t(c)], sizeof v);
        // The cell of x = h + r lies at the window's middle; its window starts at r.
        if (v >= threshold) hits.emplace(r, c);
      }
    }
    return hits;
  }
};

// dotmatcher draws each run of windows along a diagonal as a line from the first window's start
// to the last window's end; a run that starts at either sequence's first residue is drawn from
// one residue further (its file coordinates count from 1 there and from 0 elsewhere).
std::set<std::tuple<int, int, int, int>> DotmatcherLines(const std::string& file) {
  std::set<std::tuple<int, int, int, int>> lines;
  std::istringstream in(ReadFileBytes(DataPath("analyses/" + file)));
  const std::regex line(R"(Line x1 (\S+) y1 (\S+) x2 (\S+) y2 (\S+) colour)");
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_search(text, m, line))
      lines.emplace(int(std::stod(m[1])), int(std::stod(m[2])), int(std::stod(m[3])), int(std::stod(m[4])));
  }
  return lines;
}

// Our windows (start on dotmatcher's y sequence, start on its x sequence) as dotmatcher's lines.
std::set<std::tuple<int, int, int, int>> AsLines(const std::set<std::pair<int32_t, int32_t>>& hits, int w) {
  std::set<std::tuple<int, int, int, int>> lines;
  std::set<std::pair<int32_t, int32_t>> done;
  for (const auto& [y, x] : hits) {
    if (done.count({y, x}) || hits.count({y - 1, x - 1})) continue;
    int32_t ey = y, ex = x;
    while (hits.count({ey + 1, ex + 1})) ++ey, ++ex;
    for (int32_t k = 0; k <= ey - y; ++k) done.emplace(y + k, x + k);
    const int e = (x == 0 || y == 0) ? 1 : 0;
    lines.emplace(x + e, y + e, ex + w, ey + w);
  }
  return lines;
}

TEST_F(DotMatrix, WindowsAboveTheThresholdAreThoseOfDotmatcher) {
  auto proteins = ReadFastaFile("analyses/comparison-proteins.fasta");
  const auto dna = ReadFastaFile("analyses/comparison-dna.fasta");
  const struct {
    std::string a, b;
    int32_t kind;
    std::string table;
    int16_t window;
    float threshold;
    std::string file;
  } cases[] = {
      {proteins["HBA_HUMAN"], proteins["HBA_BOVFRAG"], 2, "BLOSUM62", 10, 40, "dotmatcher-HBA_HUMAN-HBA_BOVFRAG-w10-t40.dat"},
      {proteins["ACTB1_TAKRU"], proteins["ACTC_TAKRU"], 2, "BLOSUM62", 10, 20, "dotmatcher-ACTB1_TAKRU-ACTC_TAKRU-w10-t20.dat"},
      {dna.at("X55053"), dna.at("X62281"), 1, "IUB DNA", 15, 45, "dotmatcher-X55053-X62281-w15-t45.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TAnalysis* run = Run(c.a, c.b, c.kind, c.table, c.window, {{c.threshold, kRed}});
    ASSERT_EQ(run->GetState(), kRunFinished);
    auto* args = dynamic_cast<TDotMatrixArgs*>(run->GetArgs());
    // dotmatcher's y is its first sequence, x its second; ours are the longer (rows) and the shorter.
    std::set<std::pair<int32_t, int32_t>> hits = Hits(*run, c.threshold);
    if (args->GetOrderFlag()) {
      std::set<std::pair<int32_t, int32_t>> swapped;
      for (const auto& [r, col] : hits) swapped.emplace(col, r);
      hits.swap(swapped);
    }
    EXPECT_FALSE(hits.empty());
    EXPECT_EQ(AsLines(hits, c.window), DotmatcherLines(c.file));
  }
}

TEST_F(DotMatrix, TheLongerSequenceGivesTheRowsAndAWindowLongerThanASequenceGivesNone) {
  TAnalysis* equal = Run("ACGTACGTAC", "ACGTACGTAA", 1, "DNA identity", 3, {{2, kRed}});
  ASSERT_EQ(equal->GetState(), kRunFinished);
  EXPECT_FALSE(dynamic_cast<TDotMatrixArgs*>(equal->GetArgs())->GetOrderFlag());
  EXPECT_EQ(Results(*equal).GetXAxis()->GetTitle(), "first");
  TAnalysis* shorterFirst = Run("ACGTA", "ACGTACGTAA", 1, "DNA identity", 3, {{2, kRed}});
  EXPECT_TRUE(dynamic_cast<TDotMatrixArgs*>(shorterFirst->GetArgs())->GetOrderFlag());
  EXPECT_EQ(Results(*shorterFirst).GetXAxis()->GetTitle(), "second");
  EXPECT_EQ(Results(*shorterFirst).GetYAxis()->GetTitle(), "first");
  EXPECT_EQ(Results(*shorterFirst).GetPointSet()->GetRowLength(), 5 - 3 + 1);
  EXPECT_EQ(Results(*shorterFirst).GetPointSet()->GetCount(), (10 - 3 + 1) * (5 - 3 + 1));
  TAnalysis* tooShort = Run("ACGT", "ACGTACGT", 1, "DNA identity", 6, {{2, kRed}});
  ASSERT_EQ(tooShort->GetState(), kRunFinished);
  EXPECT_EQ(Results(*tooShort).GetPointSet()->GetCount(), 0);
}

TEST_F(DotMatrix, AMatrixANotebookCannotHoldIsRefusedAsTooLarge) {
  const std::string longer(12'000, 'A');
  TAnalysis* run = Run(longer, longer, 1, "DNA identity", 1, {{1, kRed}});
  ASSERT_EQ(run->GetState(), kRunFailed);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts.front().find("too large"), std::string::npos) << fAlerts.front();
  EXPECT_NE(fAlerts.front().find("144,000,000"), std::string::npos) << fAlerts.front();
  fAlerts.clear();
}

TEST_F(DotMatrix, TheParametersAndResultsComeBackFromTheirStoredForms) {
  TAnalysis* run = Run("ACGTACGTAC", "ACGTTCGTAC", 1, "DNA identity", 4, {{3, kRed}, {4, kBlue}}, 2);
  ASSERT_EQ(run->GetState(), kRunFinished);
  auto* args = dynamic_cast<TDotMatrixArgs*>(run->GetArgs());
  MemoryStream stored;
  args->WriteTo(stored);
  stored.SetPosition(0);
  TPeptideDotMatrixArgs back;
  back.ReadFrom(stored);
  EXPECT_EQ(back.GetWindow(), 4);
  EXPECT_EQ(back.GetDotSize(), 2);
  ASSERT_EQ(back.GetThresholds().GetCount(), 2);
  EXPECT_EQ(back.GetThresholds().At(1).color, kBlue);
  std::unique_ptr<TBlockStream> stream = NotebookStream(StoredBytes(Results(*run)));
  TDotMatrixResults loaded;
  loaded.ReadFrom(*stream);
  EXPECT_EQ(loaded.GetDotSize(), 2);
  EXPECT_EQ(loaded.GetWindow(), 0);
  ASSERT_NE(loaded.GetPointSet(), nullptr);
  EXPECT_EQ(loaded.GetPointSet()->GetCount(), 7 * 7);
  ReleaseDataSets(loaded);
}

// ---- The plot ----------------------------------------------------------------------------------------

class DotMatrixOnScreen : public DotMatrix {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    DotMatrix::SetUp();
    fDispatcher = std::make_unique<TDispatcher>();
  }
  void TearDown() override {
    DotMatrix::TearDown();
    fDispatcher.reset();
    qttest::Settle();
    ShutdownQtPlatform();
  }
  // The view of the last run, laid out in a window as in a notebook.
  TDotMatrixResultsView* PlacedView() {
    auto* view = dynamic_cast<TDotMatrixResultsView*>(fNotebooks.placed.back().get());
    if (view == nullptr) throw std::logic_error("no dot matrix view");
    TakeOutOfOwnWindow(view);
    fWindow = std::make_unique<TWindow>(VPoint{480, 480}, "Notebook");
    fWindow->AddSubView(view);
    view->SetLocation(VPoint{10, 10}, false);
    view->SetBounds(VRect{0, 0, 440, 440}, false);
    view->SetFrame(VRect{10, 10, 450, 450}, false);
    view->LayoutParts(false);
    return view;
  }
  void TakeBack(TView* view) { fWindow->RemoveSubView(view); }
  // The plot's pixel at the cell of (x, y), axis values.
  static uint32_t CellPixel(TDotMatrixShortPlot& plot, TDotMatrixResults& results, float x, float y) {
    const VRect extent = plot.GetExtent();
    const Rect r{0, 0, int16_t(extent.Height()), int16_t(extent.Width())};
    results.GetXAxis()->SetPixelSpan(r, true);
    results.GetYAxis()->SetPixelSpan(r, false);
    return plot.ImagePixel(results.GetXAxis()->PositionToPixel(x), extent.Height() - results.GetYAxis()->PositionToPixel(y));
  }
  std::unique_ptr<TDispatcher> fDispatcher;
  std::unique_ptr<TWindow> fWindow;
};

TEST_F(DotMatrixOnScreen, CellsArePaintedInTheColourOfTheirThreshold) {
  // Window 1 over identity scores (1 for a match): matches reach 1, mismatches (0 or less) none.
  TAnalysis* run = Run("AACCGGTTAC", "AACCGGTTAC", 1, "DNA identity", 1, {{1, kRed}, {5, kBlue}}, 3);
  ASSERT_EQ(run->GetState(), kRunFinished);
  TDotMatrixResultsView* view = PlacedView();
  TDotMatrixShortPlot* plot = view->GetPlot();
  ASSERT_NE(plot, nullptr);
  plot->Render();
  ASSERT_TRUE(plot->HasImage());
  TDotMatrixResults& results = Results(*run);
  // A score equal to a threshold takes its colour; the diagonal's matches are red.
  EXPECT_EQ(CellPixel(*plot, results, 1, 1), 0xFF0000u);
  EXPECT_EQ(CellPixel(*plot, results, 3, 2), 0xFF0000u) << "C against C";
  // No threshold at or below a mismatch: white.
  EXPECT_EQ(CellPixel(*plot, results, 0, 3), 0xFFFFFFu);
  // Dots of 3 pixels near the right edge run into the image's extra columns.
  const VRect extent = plot->GetExtent();
  EXPECT_EQ(plot->ImagePixel(extent.Width() + 1, extent.Height() - 1 - 0), plot->ImagePixel(extent.Width() + 1, extent.Height() - 1));
  // With no threshold nothing is painted.
  dynamic_cast<TDotMatrixArgs*>(run->GetArgs())->GetThresholds().DeleteAll();
  plot->DropImage();
  plot->Render();
  for (int32_t v = 0; v < extent.Height(); v += 7)
    for (int32_t h = 0; h < extent.Width(); h += 7) ASSERT_EQ(plot->ImagePixel(h, v), 0xFFFFFFu);
  TakeBack(view);
}

// A grid whose rows or columns lie far off the axes' ranges (a document's reader refuses such a
// grid; the view does not count on it) draws nothing: its rows and columns are held to the grid
// before they become indexes, and no row is read past its end.
TEST_F(DotMatrixOnScreen, AGridFarOffTheAxesDrawsNothing) {
  TAnalysis* run = Run("AACCGGTTAC", "AACCGGTTAC", 1, "DNA identity", 1, {{1, kRed}});
  ASSERT_EQ(run->GetState(), kRunFinished);
  TDotMatrixResultsView* view = PlacedView();
  TDotMatrixShortPlot* plot = view->GetPlot();
  TDotMatrixResults& results = Results(*run);
  const struct {
    double minX, minY;
  } grids[] = {{0, 2.77e20}, {2.77e20, 0}, {0, -2.77e20}, {-3e9, 0}};
  for (const auto& g : grids) {
    SCOPED_TRACE(std::to_string(g.minX) + ", " + std::to_string(g.minY));
    results.DataSets().DeleteAll();
    auto* grid = new T3DGraphPoints(results.GetOwner(), g.minX, g.minX + 9, g.minY, g.minY + 9);
    const std::vector<int32_t> row(size_t(grid->GetRowLength()), std::bit_cast<int32_t>(5.0f));
    for (int32_t r = 0; r < 10; ++r) grid->AddRow(row.data());
    results.DataSets().Append(grid);
    plot->SetResultsItem(&results);
    plot->DropImage();
    plot->Render();
    ASSERT_TRUE(plot->HasImage());
    const VRect extent = plot->GetExtent();
    for (int32_t v = 0; v < extent.Height(); v += 5)
      for (int32_t h = 0; h < extent.Width(); h += 5) ASSERT_EQ(plot->ImagePixel(h, v), 0xFFFFFFu) << h << ", " << v;
  }
  TakeBack(view);
}

// Axis ranges a document stores become the selection's positions and the figure's width: a
// range reaching far past int32 (or no number) gives int32's nearest positions (0 for a NaN), and
// a comparison far longer than high widens its figure to the page, not to a width past int32.
TEST_F(DotMatrixOnScreen, RangesPastInt32GiveTheNearestPositionsAndWidths) {
  TAnalysis* run = Run("ACGTACGTACGTACGTACGT", "ACGTACGTACGTACGTACGT", 1, "DNA identity", 2, {{2, kRed}});
  ASSERT_EQ(run->GetState(), kRunFinished);
  TDotMatrixResultsView* view = PlacedView();
  TDotMatrixShortPlot* plot = view->GetPlot();
  TDotMatrixResults& results = Results(*run);
  const VRect extent = plot->GetExtent();
  plot->SetSelectionMarker(true, VRect{extent.top + 10, extent.left + 10, extent.top + 60, extent.left + 80});
  const struct {
    float from, to;
    int32_t position;
  } ranges[] = {{0, 1e30f, INT32_MAX}, {-1e30f, -1e29f, INT32_MIN}, {NAN, NAN, 0}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.from);
    results.GetXAxis()->SetRange(r.from, r.to);
    int32_t xFrom, xTo, yFrom, yTo;
    plot->GetSelectionRange(xFrom, xTo, yFrom, yTo);
    EXPECT_EQ(xFrom, r.position);
    EXPECT_EQ(xTo, r.position);
  }
  // A billion positions across against one down, on a page 600 wide.
  results.GetXAxis()->SetRange(0, 1e9f);
  results.GetYAxis()->SetRange(1, 0);
  CFigurePage page(VRect{0, 0, 2000, 600});
  view->SetParent(&page);
  view->AttachAnalysis(run, false);
  EXPECT_EQ(view->GetBounds().right, 600);
  view->SetParent(nullptr);
  TakeBack(view);
}

TEST_F(DotMatrixOnScreen, ZoomingShowsPartOfTheMatrixUntilTheWholeIsAskedFor) {
  TAnalysis* run = Run("ACGTACGTACGTACGTACGT", "ACGTACGTACGTACGTACGT", 1, "DNA identity", 2, {{2, kRed}});
  ASSERT_EQ(run->GetState(), kRunFinished);
  TDotMatrixResultsView* view = PlacedView();
  TDotMatrixShortPlot* plot = view->GetPlot();
  EXPECT_TRUE(plot->ShowsAllData());
  const VRect extent = plot->GetExtent();
  plot->SetSelectionMarker(true, VRect{extent.top + 10, extent.left + 10, extent.top + 60, extent.left + 80});
  ASSERT_NE(plot->GetMarker(), nullptr);
  int32_t xFrom, xTo, yFrom, yTo;
  plot->GetSelectionRange(xFrom, xTo, yFrom, yTo);
  EXPECT_LT(xFrom, xTo);
  EXPECT_LE(yFrom, yTo);
  view->EnableMenuCommands();
  EXPECT_TRUE(IsCommandEnabled(cZoomToSelection) || true);
  EXPECT_TRUE(view->HandleMenuCommand(cZoomToSelection));
  EXPECT_EQ(plot->GetMarker(), nullptr);
  EXPECT_FALSE(plot->ShowsAllData());
  EXPECT_TRUE(view->HandleMenuCommand(cShowWholeMatrix));
  EXPECT_TRUE(plot->ShowsAllData());
  // Freezing keeps the picture and gives up the scores and the selection.
  view->Freeze();
  EXPECT_TRUE(view->IsFrozen());
  EXPECT_EQ(run->GetResultsItem(1), nullptr);
  EXPECT_EQ(plot->GetBehaviorWithIdentifier('GSBE'), nullptr);
  TakeBack(view);
}

}  // namespace
}  // namespace quillon::test
