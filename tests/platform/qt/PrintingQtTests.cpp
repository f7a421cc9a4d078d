// Printing through Qt: a view of two pages printed into a PDF file, and the Symbol font's Greek
// letters in the PDF's text.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <regex>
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
  InitQtPlatformForTests();
  class TGreekView : public TView {
   public:
    explicit TGreekView(TView* super) : TView(super, VPoint{0, 0}, VPoint{100, 300}) {}
    void Draw(const VRect&) override {
      Point p = ViewToQDPt(VPoint{40, 20});
      MoveTo(p.h, p.v);
      TextSize(12);
      TextFont(kFontIDSymbol);
      DrawString("b");
      TextFont(kFontIDGeneva);
      DrawString("-lactamase");
    }
  };
  TDispatcher dispatcher;
  auto* window = new TWindow(VPoint{100, 300}, "Greek");
  auto* view = new TGreekView(window);
  window->Open();
  auto* printer = new TStdPrintHandler(nullptr, view, true, true);  // the view's behaviour from now on
  quillon::test::TempDir dir;
  printer->PrintToPDF(dir.Path() / "greek.pdf");
  const std::string text = InflatedStreams(quillon::test::ReadFileBytes(dir.Path() / "greek.pdf"));
  window->Close();
  std::smatch mapped;
  EXPECT_TRUE(std::regex_search(text, mapped, std::regex("<03[bB]2>"))) << "no glyph stands for the beta";
}

// A curve drawn through whole pixels on the screen prints through its exact points: at 72 points
// to the inch its pixel lines would print as stair steps. The PDF's path goes through the points
// between pixels (quarters of a point here), where the pixel lines have whole coordinates only.
TEST(QtPrintingCurves, ACurvePrintsThroughItsExactPointsNotItsPixels) {
  InitQtPlatformForTests();
  class TCurveView : public TView {
   public:
    explicit TCurveView(TView* super) : TView(super, VPoint{0, 0}, VPoint{200, 300}) {}
    void Draw(const VRect&) override {
      CFinePolyline curve;
      for (int i = 0; i <= 40; ++i) {
        const FinePoint exact{150 - 0.0625 * i * i + 0.25, 20 + 6.5 * i + 0.25};
        const Point pixel = ViewToQDPt(VPoint{VCoordinate(exact.v), VCoordinate(exact.h)});
        const Point offset{int16_t(pixel.v - VCoordinate(exact.v)), int16_t(pixel.h - VCoordinate(exact.h))};
        const FinePoint at{exact.v + offset.v, exact.h + offset.h};
        if (i == 0) curve.MoveTo(pixel, at);
        else curve.LineTo(pixel, at);
      }
    }
  };
  TDispatcher dispatcher;
  auto* window = new TWindow(VPoint{200, 300}, "Curve");
  auto* view = new TCurveView(window);
  window->Open();
  auto* printer = new TStdPrintHandler(nullptr, view, true, true);
  quillon::test::TempDir dir;
  printer->PrintToPDF(dir.Path() / "curve.pdf");
  const std::string text = InflatedStreams(quillon::test::ReadFileBytes(dir.Path() / "curve.pdf"));
  window->Close();
  std::regex between("[0-9]\\.(25|75)0*[^0-9]");
  const auto found = std::distance(std::sregex_iterator(text.begin(), text.end(), between), std::sregex_iterator());
  EXPECT_GT(found, 40) << text.substr(0, 2000);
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
