// Printing through Qt: a view of two pages printed into a PDF file, and the Symbol font's Greek
// letters in the PDF's text.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/files/SafeWrite.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Window.h"
#include "platform/gfx/FineLines.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/qt/QtPlatform.h"
#include "tests/support/TestSupport.h"

namespace {

// A line of text, a frame and an oval every 200 points, over 1200 points.
class TSampleView : public TView {
 public:
  TSampleView(TView* super) : TView(super, VPoint{0, 0}, VPoint{1200, 500}) {}
  void Draw(const VRect& area) override {
    for (VCoordinate v = 0; v < GetSize().v; v += 200) {
      if (v + 200 < area.top || v > area.bottom) continue;
      Rect r = ViewToQDRect(VRect{v + 20, 20, v + 180, 480});
      FrameRect(&r);
      InsetRect(&r, 40, 40);
      PaintOval(&r);
      Point p = ViewToQDPt(VPoint{v + 15, 24});
      MoveTo(p.h, p.v);
      TextFont(kFontIDGeneva);
      TextSize(12);
      DrawString("GAATTC at 1,234: EcoRI");
    }
  }
};

// The text of the PDF's streams, each inflated where it is compressed, in one string.
std::string InflatedStreams(const std::string& pdf) {
  std::string out;
  for (size_t at = pdf.find("stream"); at != std::string::npos; at = pdf.find("stream", at + 6)) {
    if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) continue;
    size_t start = at + 6;
    if (start < pdf.size() && pdf[start] == '\r') ++start;
    if (start < pdf.size() && pdf[start] == '\n') ++start;
    const size_t end = pdf.find("endstream", start);
    if (end == std::string::npos) break;
    const std::string data = pdf.substr(start, end - start);
    std::vector<unsigned char> inflated(data.size() * 20 + 4096);
    uLongf size = uLongf(inflated.size());
    if (uncompress(inflated.data(), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())) == Z_OK)
      out.append(reinterpret_cast<const char*>(inflated.data()), size);
    else
      out += data;
  }
  return out;
}

int CountPages(const std::string& pdf) {
  std::regex page("/Type\\s*/Page[^s]");
  return int(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// A view of 300 x `height` pixels that draws with `draw` printed into a PDF file: the text of the
// file's streams.
std::string PrintedStreams(VCoordinate height, const std::function<void(TView&)>& draw) {
  InitQtPlatformForTests();
  class TDrawnView : public TView {
   public:
    TDrawnView(TView* super, VCoordinate height, const std::function<void(TView&)>& draw)
        : TView(super, VPoint{0, 0}, VPoint{height, 300}), fDraw(draw) {}
    void Draw(const VRect&) override { fDraw(*this); }

   private:
    std::function<void(TView&)> fDraw;
  };
  TDispatcher dispatcher;
  auto* window = new TWindow(VPoint{height, 300}, "Printed");
  auto* view = new TDrawnView(window, height, draw);
  window->Open();
  auto* printer = new TStdPrintHandler(nullptr, view, true, true);  // the view's behaviour from now on
  quillon::test::TempDir dir;
  printer->PrintToPDF(dir.Path() / "printed.pdf");
  std::string text = InflatedStreams(quillon::test::ReadFileBytes(dir.Path() / "printed.pdf"));
  window->Close();
  return text;
}

// A window showing the sample view, with a print handler for it.
class QtPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    ASSERT_NE(GetPrintHost(), nullptr);
    window = new TWindow(VPoint{300, 500}, "Sample");
    auto* view = new TSampleView(window);
    window->Open();
    printer = new TStdPrintHandler(nullptr, view, true, true);
  }
  void TearDown() override { window->Close(); }

  TDispatcher dispatcher;
  TWindow* window = nullptr;
  TStdPrintHandler* printer = nullptr;
};

TEST_F(QtPrinting, AViewPrintsIntoAPdfFileOfItsPages) {
  quillon::test::TempDir dir;
  auto pdf = dir.Path() / "sample.pdf";
  printer->PrintToPDF(pdf);
  std::string bytes = quillon::test::ReadFileBytes(pdf);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_EQ(CountPages(bytes), 2) << "1200 points of view on pages of 770";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  // The text went in as text: the font is embedded.
  EXPECT_NE(bytes.find("/FontFile"), std::string::npos);
}

// A Greek letter kept as the Symbol font's Latin byte prints as the Greek letter: the PDF's text
// maps the glyph to U+03B2, not to the "b" it is stored as.
TEST(QtPrintingText, TheSymbolFontPrintsGreekLetters) {
  const std::string text = PrintedStreams(100, [](TView& view) {
    Point p = view.ViewToQDPt(VPoint{40, 20});
    MoveTo(p.h, p.v);
    TextSize(12);
    TextFont(kFontIDSymbol);
    DrawString("b");
    TextFont(kFontIDGeneva);
    DrawString("-lactamase");
  });
  std::smatch mapped;
  EXPECT_TRUE(std::regex_search(text, mapped, std::regex("<03[bB]2>"))) << "no glyph stands for the beta";
}

// A curve drawn through whole pixels on the screen prints through its exact points: at 72 points
// to the inch its pixel lines would print as stair steps. The PDF's path goes through the points
// between pixels (quarters of a point here), where the pixel lines have whole coordinates only.
TEST(QtPrintingCurves, ACurvePrintsThroughItsExactPointsNotItsPixels) {
  const std::string text = PrintedStreams(200, [](TView& view) {
    CFinePolyline curve;
    for (int i = 0; i <= 40; ++i) {
      const FinePoint exact{150 - 0.0625 * i * i + 0.25, 20 + 6.5 * i + 0.25};
      const Point pixel = view.ViewToQDPt(VPoint{VCoordinate(exact.v), VCoordinate(exact.h)});
      const Point offset{int16_t(pixel.v - VCoordinate(exact.v)), int16_t(pixel.h - VCoordinate(exact.h))};
      const FinePoint at{exact.v + offset.v, exact.h + offset.h};
      if (i == 0) curve.MoveTo(pixel, at);
      else curve.LineTo(pixel, at);
    }
  });
  std::regex between("[0-9]\\.(25|75)0*[^0-9]");
  const auto found = std::distance(std::sregex_iterator(text.begin(), text.end(), between), std::sregex_iterator());
  EXPECT_GT(found, 40) << text.substr(0, 2000);
}

// The bounding boxes of the subpaths of the PDF's drawing (moveto, lineto, curveto, rectangle), in
// the units the content writes them in.
struct Box {
  double left, top, right, bottom;
};
std::vector<Box> SubpathBoxes(const std::string& content) {
  std::vector<Box> boxes;
  std::vector<double> numbers;
  std::istringstream words(content);
  std::string word;
  auto take = [&boxes](double x, double y) {
    Box& b = boxes.back();
    b = Box{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
  };
  while (words >> word) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (end != word.c_str() && *end == '\0') {
      numbers.push_back(value);
      continue;
    }
    const size_t n = numbers.size();
    if (word == "m" && n >= 2) boxes.push_back(Box{numbers[n - 2], numbers[n - 1], numbers[n - 2], numbers[n - 1]});
    else if (word == "l" && n >= 2 && !boxes.empty()) take(numbers[n - 2], numbers[n - 1]);
    else if (word == "c" && n >= 6 && !boxes.empty())
      for (size_t i = n - 6; i < n; i += 2) take(numbers[i], numbers[i + 1]);
    else if (word == "re" && n >= 4) {
      boxes.push_back(Box{numbers[n - 4], numbers[n - 3], numbers[n - 4], numbers[n - 3]});
      take(numbers[n - 4] + numbers[n - 2], numbers[n - 3] + numbers[n - 1]);
    }
    numbers.clear();
  }
  return boxes;
}

// A marker line drawn with a dashed pen pattern (a graph's reference line, the pI line of a
// titration) prints dashed, as the screen shows it: the pattern's cells along the line print as
// squares of the picture's pixel, a dash for each run of set bits; not one bar in the pattern's
// shade of grey. A solid line still prints as one piece.
TEST(QtPrintingLines, ADashedLinePrintsItsDashes) {
  const std::string text = PrintedStreams(200, [](TView& view) {
    PenNormal();
    Pattern across{{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}};  // 4 pixels on, 4 off
    PenPat(&across);
    Point from = view.ViewToQDPt(VPoint{40, 20});
    MoveTo(from.h, from.v);
    LineTo(int16_t(from.h + 99), from.v);
    Pattern down{{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}};  // 4 rows on, 4 off
    PenPat(&down);
    from = view.ViewToQDPt(VPoint{60, 200});
    MoveTo(from.h, from.v);
    LineTo(from.h, int16_t(from.v + 99));
    PenNormal();
    from = view.ViewToQDPt(VPoint{180, 20});
    MoveTo(from.h, from.v);
    LineTo(int16_t(from.h + 59), from.v);
  });
  // Each line's whole area (the pen's sweep, under the dashes and about them) and the cells of
  // its pattern, a pixel high (across) or a pixel square (down); the solid line is one piece.
  const std::vector<Box> boxes = SubpathBoxes(text);
  auto sized = [&boxes](double w, double h) {
    std::vector<Box> found;
    for (const Box& b : boxes)
      if (std::abs(b.right - b.left - w) < 1e-6 && std::abs(b.bottom - b.top - h) < 1e-6) found.push_back(b);
    return found;
  };
  // The columns (or rows) inked along a line: those of its cells, every one within the line.
  auto inked = [](const std::vector<Box>& cells, const Box& line, bool across) {
    std::set<int> at;
    for (const Box& c : cells) {
      if (across ? c.top != line.top || c.left < line.left || c.right > line.right
                 : c.left != line.left || c.top < line.top || c.bottom > line.bottom)
        continue;
      for (double v = across ? c.left : c.top; v < (across ? c.right : c.bottom) - 1e-6; ++v) at.insert(int(v));
    }
    return at;
  };
  // 4 of every 8, at one of the pattern's phases.
  auto dashed = [](const std::set<int>& at, int from, int length) {
    for (int phase = 0; phase < 8; ++phase) {
      bool all = true;
      for (int v = from; v < from + length && all; ++v) all = ((v + phase) % 8 < 4) == (at.count(v) != 0);
      if (all) return true;
    }
    return false;
  };
  const std::vector<Box> across = sized(100, 1), down = sized(1, 100);
  ASSERT_FALSE(across.empty());
  ASSERT_FALSE(down.empty());
  std::vector<Box> runs = sized(4, 1);
  for (const Box& b : boxes)
    if (b.bottom - b.top == 1 && b.right - b.left < 4) runs.push_back(b);  // cut by the line's ends
  const std::set<int> columns = inked(runs, across[0], true), rows = inked(sized(1, 1), down[0], false);
  EXPECT_GE(columns.size(), 48u) << text.substr(0, 2000);
  EXPECT_TRUE(dashed(columns, int(across[0].left), 100)) << "the line across prints 4 of every 8 pixels";
  EXPECT_GE(rows.size(), 48u);
  EXPECT_TRUE(dashed(rows, int(down[0].top), 100)) << "the line down prints 4 of every 8 pixels";
  EXPECT_EQ(sized(60, 1).size(), 1u) << "a solid line prints whole";
}

TEST_F(QtPrinting, APdfFileIsWrittenSafely) {
  quillon::test::TempDir dir;
  const auto pdf = dir.Path() / "sample.pdf";
  quillon::test::WriteFileBytes(pdf, "the earlier file");
  // Whatever stands under a name that an earlier writer used for its partial files is not
  // touched: the writer makes a file of its own.
  quillon::test::WriteFileBytes(dir.Path() / "victim", "precious");
  std::filesystem::create_symlink(dir.Path() / "victim", dir.Path() / "sample.pdf.partial");
  std::vector<std::filesystem::path> flushed;
  std::string targetWhenFlushed;
  SetSyncObserver([&](const std::filesystem::path& p) {
    flushed.push_back(p);
    if (flushed.size() == 1) targetWhenFlushed = quillon::test::ReadFileBytes(pdf);
  });
  printer->PrintToPDF(pdf);
  SetSyncObserver({});
  EXPECT_EQ(quillon::test::ReadFileBytes(pdf).substr(0, 5), "%PDF-");
  EXPECT_EQ(quillon::test::ReadFileBytes(dir.Path() / "victim"), "precious");
  // The PDF reached the disk under its scratch name before it took its place; then the folder.
  ASSERT_EQ(flushed.size(), 2u);
  EXPECT_EQ(flushed[0].parent_path(), dir.Path());
  EXPECT_EQ(ProcessOfSaveScratchName(flushed[0].filename().string()), long(::getpid()));
  EXPECT_EQ(targetWhenFlushed, "the earlier file");
  EXPECT_EQ(flushed[1], dir.Path());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

}  // namespace
