// Qt's own drawing and text layout behind plain values, the half the drawing and text benchmarks
// measure against: it must draw the shapes and text it is given where they belong, and lay out
// and type into the text it is given, or the comparison measures something else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/QtReferencePeers.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kFill = 0x4080C0;

bool IsDark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128; }

// Dark pixels in a band of rows of the canvas, from column `fromX` on.
int DarkPixels(const CQtReferenceCanvas& canvas, int fromX, int toX, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = fromX; x < toX; ++x) n += IsDark(canvas.Pixel(x, y)) ? 1 : 0;
  return n;
}

struct ShapeCase {
  const char* name;
  ReferenceShapeKind kind;
  uint32_t corner;  // the shape's top-left pixel
};

class ReferenceCanvasShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ReferenceCanvasShapes, FillsInsideAndFramesWithinTheBounds) {
  CQtReferenceCanvas canvas(64, 64);
  canvas.DrawShapes({{10, 20, 40, 50, GetParam().kind}}, {0x40, 0x80, 0xC0}, 3);
  EXPECT_EQ(canvas.Pixel(35, 25), kFill);   // the middle is filled
  EXPECT_EQ(canvas.Pixel(35, 10), kBlack);  // top edge framed
  EXPECT_EQ(canvas.Pixel(20, 25), kBlack);  // left edge framed
  EXPECT_EQ(canvas.Pixel(35, 39), kBlack);  // the frame's bottom is the last row inside
  EXPECT_EQ(canvas.Pixel(49, 25), kBlack);  // and its right the last column inside
  EXPECT_EQ(canvas.Pixel(35, 40), kWhite);  // nothing below the bounds
  EXPECT_EQ(canvas.Pixel(50, 25), kWhite);  // nor right of them
  EXPECT_EQ(canvas.Pixel(20, 10), GetParam().corner);
}

INSTANTIATE_TEST_SUITE_P(EachKind, ReferenceCanvasShapes,
                         ::testing::Values(ShapeCase{"Rectangle", ReferenceShapeKind::Rectangle, kBlack},
                                           ShapeCase{"Oval", ReferenceShapeKind::Oval, kWhite},
                                           ShapeCase{"RoundedRectangle", ReferenceShapeKind::RoundedRectangle, kWhite}),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(ReferenceCanvas, TextLinesStartAgainAtTheTopPastTheBottom) {
  // Baselines 12 and 26 fit a 30-pixel image; the third line goes back to 12, and being the
  // longest it leaves ink on the first row where the first line has none.
  CQtReferenceCanvas canvas(200, 30);
  canvas.SetTextLines({"I", "I", "WWWWWWWWWW"}, "DejaVu Sans Mono", 12);
  canvas.DrawTextLines(2, 12, 14);
  EXPECT_GT(DarkPixels(canvas, 40, 200, 0, 14), 0);
  EXPECT_EQ(DarkPixels(canvas, 40, 200, 15, 30), 0);
  EXPECT_GT(DarkPixels(canvas, 0, 20, 15, 30), 0);  // the second line's "I"
}

TEST(ReferenceFont, MeasuresTheFaceAndSizeAsked) {
  const CQtReferenceFont plain("DejaVu Sans", 12, ReferenceFace::Plain);
  const CQtReferenceFont bold("DejaVu Sans", 12, ReferenceFace::Bold);
  const CQtReferenceFont large("DejaVu Sans", 24, ReferenceFace::Plain);
  EXPECT_GT(plain.Ascent(), plain.Descent());
  EXPECT_GT(plain.Descent(), 0);
  EXPECT_GT(plain.Advance(u'W'), plain.Advance(u'i'));
  EXPECT_GT(bold.Advance(u'm'), plain.Advance(u'm'));
  EXPECT_NEAR(large.Advance(u'm'), 2 * plain.Advance(u'm'), 1.0);
  EXPECT_GE(plain.MaxWidth(), plain.Advance(u'W'));
}

std::vector<ReferenceParagraph> TwoParagraphs() {
  return {{{{"left ", 12, ReferenceFace::Plain}, {"bold", 12, ReferenceFace::Bold}}, ReferenceAlignment::Left},
          {{{"centred", 18, ReferenceFace::Italic}}, ReferenceAlignment::Centre}};
}

TEST(ReferenceTextDocument, HoldsTheParagraphsWithTheirAlignments) {
  CQtReferenceTextDocument doc("DejaVu Sans", 468, 648);
  doc.Fill({{{{"replaced", 12, ReferenceFace::Plain}}, ReferenceAlignment::Centre}});
  doc.Fill(TwoParagraphs());
  EXPECT_EQ(doc.PlainText(), "left bold\ncentred");
  EXPECT_EQ(doc.CharacterCount(), 18);  // 16 characters, one paragraph end, the closing one
  EXPECT_EQ(doc.AlignmentAt(0), ReferenceAlignment::Left);
  EXPECT_EQ(doc.AlignmentAt(12), ReferenceAlignment::Centre);
  EXPECT_EQ(doc.PageCount(), 1);
}

TEST(ReferenceTextDocument, PaginatesLongTextAndKeepsItsPagesWhenLaidOutAgain) {
  CQtReferenceTextDocument doc("DejaVu Sans", 200, 100);
  std::vector<ReferenceParagraph> paragraphs(40, {{{"sequence primer codon site", 12, ReferenceFace::Plain}}});
  doc.Fill(paragraphs);
  const int pages = doc.PageCount();
  EXPECT_GT(pages, 5);
  doc.LayOutAgain();
  EXPECT_EQ(doc.PageCount(), pages);
}

TEST(ReferenceTextDocument, TypesAtTheCaretAndPastTheEndAtTheEnd) {
  CQtReferenceTextDocument doc("DejaVu Sans", 468, 648);
  doc.Fill(TwoParagraphs());
  doc.PlaceCaret(4);
  doc.Type('x');
  doc.Type('y');
  EXPECT_EQ(doc.PlainText(), "leftxy bold\ncentred");
  doc.PlaceCaret(1000);
  doc.Type('!');
  EXPECT_EQ(doc.PlainText(), "leftxy bold\ncentred!");
}

TEST(ReferenceTextDocument, TypingRepaintsTheChangedParagraphInTheWindow) {
  CQtReferenceTextDocument doc("DejaVu Sans", 468, 648);
  doc.Fill(TwoParagraphs());
  doc.PlaceCaret(12);
  doc.ShowCaretInWindow(300, 200, 20, 50);
  EXPECT_EQ(doc.WindowPixel(150, 60), kWhite);
  doc.TypeAndRedraw('W');
  // The centred paragraph is drawn 50 pixels down, inside the page that starts 20 pixels in; the
  // first paragraph, above it and unchanged, is not drawn.
  int inkInParagraph = 0, inkAbove = 0;
  for (int x = 0; x < 300; ++x) {
    for (int y = 50; y < 75; ++y) inkInParagraph += IsDark(doc.WindowPixel(x, y)) ? 1 : 0;
    for (int y = 0; y < 50; ++y) inkAbove += IsDark(doc.WindowPixel(x, y)) ? 1 : 0;
  }
  EXPECT_GT(inkInParagraph, 20);
  EXPECT_EQ(inkAbove, 0);
  for (int y = 0; y < 200; ++y) EXPECT_EQ(doc.WindowPixel(10, y), kWhite) << "left of the page at row " << y;
}

}  // namespace
