/*
 * Checks the magnification arithmetic and the helpers that draw text, colours and cursors against
 * exact numbers. The magnification tests are pure calculation. The drawing tests share a fixture
 * that installs a fixed-width font and an offscreen world; they draw, then read back pixels, the
 * pen or port settings, so the expected values can be worked out by hand. Points and rectangles
 * list vertical before horizontal, whereas MoveTo takes horizontal first.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/BoxFont.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "ui/ColorState.h"
#include "ui/DrawingUtilities.h"
#include "ui/Magnification.h"

namespace {

TEST(Magnification, CodesAndDivisors) {
  EXPECT_EQ(MakeMagnificationCode(1.0), 0xFF00FF);
  EXPECT_EQ(MakeMagnificationCode(2.0), 0xFF01FE);
  EXPECT_EQ(MakeMagnificationCode(0.5), 0xFF007F);  // truncated, not rounded
  EXPECT_EQ(GetMagnificationDivisor(0xFF00FF), 1.0);
  EXPECT_EQ(GetMagnificationDivisor(0xFF01FE), 2.0);
}

TEST(Magnification, ScalingRoundsAsFixedPoint) {
  // Going to the display divides by the factor, the other way multiplies, and code 0 changes
  // nothing. With 0xFF007F, 100 * 255 / 127 = 200.8 gives 201, and 201 * 127 / 255 = 100.1 gives
  // 100 again.
  struct Case {
    int32_t code;
    bool toDisplay;
    int32_t value, expected;
  } cases[] = {
      {0xFF01FE, true, 100, 50},   {0xFF007F, true, 100, 201}, {0xFF007F, false, 201, 100},
      {0xFF00FF, true, -77, -77},  {0xFF01FE, false, 50, 100}, {0, true, 1234, 1234},
      {0xFF007F, true, -100, -201},
  };
  for (const auto& c : cases) {
    int32_t v = c.value;
    EXPECT_EQ(ScaleLongValue(c.code, c.toDisplay, v), c.expected) << std::hex << c.code << " " << c.value;
    EXPECT_EQ(v, c.expected);
  }
  VRect r{10, 20, 30, 40};
  ScaleLongRect(0xFF01FE, true, r);
  EXPECT_EQ(r, (VRect{5, 10, 15, 20}));
  VPoint p{7, 9};
  ScaleLongPoint(0, true, p);
  EXPECT_EQ(p, (VPoint{7, 9}));
}

TEST(Magnification, SixteenBitResultsSaturate) {
  // 20000 * 255 / 127 is about 40157, which does not fit in 16 bits, so the result stops at the
  // limit instead of wrapping.
  int16_t v = 20000;
  ScaleShortValue(0xFF007F, true, v);
  EXPECT_EQ(v, 32767);
  v = -20000;
  ScaleShortValue(0xFF007F, true, v);
  EXPECT_EQ(v, -32768);
  Rect r{-20000, 0, 100, 20000};
  ScaleQDRect(0xFF007F, true, r);
  EXPECT_EQ(r, (Rect{-32768, 0, 201, 32767}));
}

TEST(Magnification, MappingBetweenRectangles) {
  VRect from{0, 0, 100, 200}, to{10, 20, 60, 420};
  VPoint p{50, 100};
  MapPointBetween(p, from, to);
  EXPECT_EQ(p, (VPoint{35, 220}));
  // The from-rectangle itself lands on the to-rectangle exactly.
  VRect odd{3, 7, 10, 20}, target{-5, 100, 1000, 103};
  VRect r = odd;
  MapRectBetween(r, odd, target);
  EXPECT_EQ(r, target);
  // A from-rectangle of zero height keeps vertical distances.
  VRect flat{40, 0, 40, 10};
  // The zero height cannot serve as a divisor, so the distance 47 - 40 = 7 is added unscaled to
  // the target's top: 17. The width still scales: 20 + 5 * 400 / 10 = 220.
  VPoint q{47, 5};
  MapPointBetween(q, flat, to);
  EXPECT_EQ(q, (VPoint{17, 220}));
  // Each edge of a rectangle follows its own edge; results are truncated toward zero.
  VRect s{0, 0, 100, 200};
  MapRectBetween(s, VRect{0, 0, 3, 3}, VRect{0, 0, 1, 1});
  EXPECT_EQ(s, (VRect{0, 0, 33, 66}));
}

// Text drawn with the box font (every character 10 pixels wide, size 12: ascent 10, descent 3) in
// a white 32-bit world.
class TextDrawing : public ::testing::Test {
 protected:
  // TextFont and TextSize act on the current port, so they come after the world is made; called
  // earlier, they would set up some other port.
  void SetUp() override {
    SetFontBackend(&fFont);
    fWorld = std::make_unique<OffscreenGWorld>(32, Rect{0, 0, 40, 200});
    TextFont(kFontIDGeneva);
    TextSize(12);
  }
  // The backend was given by address and fFont is part of the fixture, so it has to be taken out
  // before the fixture is destroyed.
  void TearDown() override {
    fWorld.reset();
    SetFontBackend(nullptr);
  }
  static bool Black(int16_t h, int16_t v) { return GetPixel(h, v); }
  // The black pixels of a row between two columns, as a string of '#' and '.'.
  static std::string Row(int16_t v, int16_t from, int16_t to) {
    std::string s;
    for (int16_t h = from; h < to; ++h) s += Black(h, v) ? '#' : '.';
    return s;
  }

  CBoxFontBackend fFont{10};
  std::unique_ptr<OffscreenGWorld> fWorld;
};

TEST_F(TextDrawing, TruncationWithTheEllipsis) {
  // A text that fits exactly stays whole (60 in 60), but a shortened one must be narrower than the
  // width: at 40, three characters and the ellipsis would fill it, so only two remain. The
  // ellipsis stays even where it does not fit. 0xC9 is the Mac Roman ellipsis; its literal is
  // split before def, whose letters would otherwise be read as more hex digits.
  struct Case {
    const char* text;
    int16_t width;
    bool keepStart;
    std::string expected;
  } cases[] = {
      {"abcdef", 45, true, "abc\xC9"},   {"abcdef", 45, false, "\xC9" "def"},
      {"abcdef", 40, true, "ab\xC9"},    {"abcdef", 60, true, "abcdef"},
      {"abcdef", 5, true, "\xC9"},       {"", 5, true, ""},
  };
  for (const auto& c : cases) {
    Str255 s = c.text;
    TruncateStringToWidth(s, c.width, c.keepStart, true);
    EXPECT_EQ(s, c.expected) << c.text << " " << c.width;
  }
  // The outline preference is restored.
  SetOutlinePreferred(true);
  Str255 s = "abcdef";
  TruncateStringToWidth(s, 45, true, false);
  EXPECT_TRUE(GetOutlinePreferred());
}

TEST_F(TextDrawing, WordUnderlineSkipsBlanks) {
  MoveTo(10, 20);
  const char* run = "ab  cd";
  DrawTextDecorations(run, 6, kDecorationWordUnderline, 0);
  // Under "ab" (10..30, both ends drawn), nothing under the blanks, under "cd" (50..70).
  EXPECT_EQ(Row(21, 9, 72), "." + std::string(21, '#') + std::string(19, '.') + std::string(21, '#') + ".");
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen, (Point{20, 70}));

  // Blanks only: nothing.
  MoveTo(10, 30);
  DrawTextDecorations("    ", 4, kDecorationWordUnderline, 0);
  EXPECT_EQ(Row(31, 0, 200), std::string(200, '.'));
  int16_t offset = 0, penH = 0;
  EXPECT_EQ(NextWordExtent("  ", 2, offset, penH), 0);
}

TEST_F(TextDrawing, NextWordExtentMeasuresWordsAndGaps) {
  // The call moves penH to the start of the word and offset past its end; adding the word's width
  // is left to the caller. So 100 + 2 * 10 = 120, then 120 + 30 for the word, then three skipped
  // characters make 180. A digit may continue a word, and 0 means none is left.
  const char* run = ", ab1 2 c";
  int16_t offset = 0, penH = 100;
  EXPECT_EQ(NextWordExtent(run, 9, offset, penH), 30);  // "ab1"
  EXPECT_EQ(penH, 120);
  EXPECT_EQ(offset, 5);
  penH += 30;
  EXPECT_EQ(NextWordExtent(run, 9, offset, penH), 10);  // " 2 " is skipped: digits do not start words
  EXPECT_EQ(penH, 180);
  EXPECT_EQ(offset, 9);
  EXPECT_EQ(NextWordExtent(run, 9, offset, penH), 0);
}

TEST_F(TextDrawing, StrikeThroughSolidWinsAndDoubleUnderline) {
  MoveTo(0, 20);
  DrawTextDecorations("abcd", 4, kDecorationStrike | kDecorationGrayStrike, 0);
  // (descent - ascent) / 2 = (3 - 10) / 2 = -3: a solid line at v 17.
  EXPECT_EQ(Row(17, 0, 41), std::string(41, '#'));
  MoveTo(100, 20);
  DrawDecorationsForWidth(20, kDecorationUnderline | kDecorationDoubleUnderline, 0);
  EXPECT_EQ(Row(21, 99, 122), "." + std::string(21, '#') + ".");
  EXPECT_EQ(Row(23, 99, 122), "." + std::string(21, '#') + ".");
  EXPECT_EQ(Row(22, 99, 122), std::string(23, '.'));
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen, (Point{20, 120}));
}

TEST_F(TextDrawing, BoxSides) {
  MoveTo(20, 20);
  // Unlike an underline, the box leaves out the pixel at the end position. Only the left side is
  // asked for, so column 49 stays open.
  DrawDecorationsForWidth(30, kDecorationBox, kBoxLeftSide);
  // Top at v - ascent = 10, bottom at v + descent - 1 = 22, from 20 to 49.
  EXPECT_EQ(Row(10, 19, 51), "." + std::string(30, '#') + ".");
  EXPECT_EQ(Row(22, 19, 51), "." + std::string(30, '#') + ".");
  EXPECT_TRUE(Black(20, 15));
  EXPECT_FALSE(Black(49, 15));
}

TEST_F(TextDrawing, CaseAndReverse) {
  std::string s = "Mixed Case é";
  ConvertDecorationCase(s, kDecorationUpperCase | kDecorationLowerCase);
  EXPECT_EQ(s, "MIXED CASE é");
  ConvertDecorationCase(s, kDecorationLowerCase);
  EXPECT_EQ(s, "mixed case é");

  // Reverse paints the box in the foreground colour; the foreground comes back afterwards.
  RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  MoveTo(0, 20);
  DrawDecoratedText("  ", 2, kDecorationReverse, 0);
  RGBColor c;
  GetCPixel(5, 15, &c);
  EXPECT_EQ(c, red);
  GetForeColor(&c);
  EXPECT_EQ(c, red);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen, (Point{20, 20}));
}

TEST_F(TextDrawing, JustifiedStringsStayInsideOnTheLeft) {
  // The rectangle is 50 wide, from 10 to 60. The 20 wide text ends at 60 on the right, at 10 + 15
  // + 20 = 45 when centred and at 30 on the left. The 60 wide text would start at 0 or 5, so it is
  // held at 10 and ends at 70.
  struct Case {
    const char* text;
    int16_t justification;
    int16_t penEnd;
  } cases[] = {
      {"ab", -1, 60},     {"ab", 1, 45},     {"ab", 0, 30},      {"ab", -2, 30},
      {"abcdef", -1, 70}, {"abcdef", 1, 70},
  };
  for (const auto& c : cases) {
    DrawJustifiedString(c.text, Rect{0, 10, 30, 60}, 20, c.justification, 0, true);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen, (Point{20, c.penEnd})) << c.text << " " << c.justification;
  }
  MoveTo(1, 1);
  DrawJustifiedString("", Rect{0, 10, 30, 60}, 20, 0, 0, true);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen, (Point{1, 1}));
}

TEST_F(TextDrawing, CenteredCharactersAndMeasuring) {
  MoveTo(0, 20);
  DrawCenteredChar('x', 15, 0, 0);
  Point pen;
  GetPen(&pen);
  // The pen advances by the cell width of 15, not by the character's 10.
  EXPECT_EQ(pen, (Point{20, 15}));
  EXPECT_FALSE(Black(2, 15));  // the character starts (15 - 10 + 1) / 2 = 3 pixels in
  EXPECT_TRUE(Black(3, 15));
  float width = 0;
  EXPECT_EQ(MeasureText("abcdef", 1, 3, &width), 30);
  EXPECT_EQ(width, 30.0f);
}

TEST_F(TextDrawing, XorPaintRestoresThePen) {
  PenMode(patCopy);
  XorPaintRect(Rect{0, 0, 10, 10});
  RGBColor once;
  GetCPixel(5, 5, &once);
  EXPECT_NE(once, (RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
  XorPaintRect(Rect{0, 0, 10, 10});
  RGBColor twice;
  GetCPixel(5, 5, &twice);
  EXPECT_EQ(twice, (RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(GetPortPenMode(GetQDGlobalsThePort()), patCopy);
}

TEST_F(TextDrawing, MissingCursorIsZeros) {
  CursorData cursor = GetCursorData(32000);
  for (uint8_t b : cursor.data) EXPECT_EQ(b, 0);
  EXPECT_EQ(cursor.hotSpot, (Point{0, 0}));
  DrawCursorImage(32000, Point{20, 20}, srcOr, srcOr);
  EXPECT_EQ(Row(20, 0, 200), std::string(200, '.'));
}

TEST_F(TextDrawing, ColorStateRestoresBothColours) {
  RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, green{0, 0xFFFF, 0};
  RGBForeColor(&red);
  RGBBackColor(&blue);
  {
    // Both colours are kept on construction and come back when the scope ends, so the back colour
    // set later is undone as well.
    CColorState state(green);
    RGBColor c;
    GetForeColor(&c);
    EXPECT_EQ(c, green);
    state.SetBackColor(red);
    GetBackColor(&c);
    EXPECT_EQ(c, red);
  }
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  EXPECT_EQ(fore, red);
  EXPECT_EQ(back, blue);

  SavedTextAndColors saved;
  TextFont(kFontIDCourier);
  TextFace(bold);
  SaveTextAndColors(saved);
  TextFont(kFontIDTimes);
  TextFace(italic);
  RGBForeColor(&green);
  RestoreTextAndColors(saved);
  EXPECT_EQ(GetPortTextFont(GetQDGlobalsThePort()), kFontIDCourier);
  EXPECT_EQ(GetPortTextFace(GetQDGlobalsThePort()), bold);
  GetForeColor(&fore);
  EXPECT_EQ(fore, red);
}

}  // namespace
