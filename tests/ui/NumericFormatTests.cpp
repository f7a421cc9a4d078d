/*
 * Tests reading, printing and storing numbers under a NumericFormat, which joins a style, an affix
 * character and a digit count. Parsing answers -1 for a number read whole, else the place of the
 * first bad character, with 1 also standing for plus infinity. Tables of cases cover the two
 * directions separately, and a round trip then feeds printed text back to the parser. The last
 * test covers the bytes kept in a format value and the four-character choices that stand for
 * styles and affixes in a dialog.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/TestSupport.h"
#include "ui/FormatString.h"
#include "ui/NumericFormat.h"

namespace {

NumericFormat WithAffix(char affix) { return NumericFormat{kFixedNumbers, uint8_t(affix), 2}; }

TEST(NumericFormat, Parsing) {
  struct Case {
    char affix;
    std::string text;
    int result;
    double value;
  } cases[] = {
      {0, "1,234.5", -1, 1234.5},
      {0, "-12", -1, -12},
      {0, "1e3", -1, 1000},
      {0, "  .5", -1, 0.5},
      {0, "", 0, 0},
      {0, "12a", 2, 0},
      {0, "abc", 0, 0},
      {0, "1e", 1, 0},
      {0, "12 ", 2, 0},
      {0, "1e999", 1, 0},  // plus infinity answers 1 (value checked below)
      {'$', "$12", -1, 12},
      {'$', "12$", -1, 12},
      {'$', "$12$", 3, 0},
      {'$', "$12a", 3, 0},
      {'%', "12%", -1, 12},
      {'%', "%12", 0, 0},
      {'%', "1,2%", -1, 12},
      // The place of the first bad character is answered as at most 127: a place of 128 or more
      // would wrap round to a negative byte, which callers take for a number read whole.
      {0, std::string(150, '1') + "x", 127, 0},
      {'$', "$" + std::string(253, '1') + "x", 127, 0},  // a whole Str255
  };
  for (const auto& c : cases) {
    // 99 is no expected value, so a case that wants 0 shows that the parser writes the value even
    // when it refuses the text.
    double value = 99;
    int8_t result = ParseNumberWithFormat(WithAffix(c.affix), c.text, value);
    EXPECT_EQ(result, c.result) << c.text.substr(0, 20);
    // A result of 1 has two meanings: "1e" breaks off at place 1, while "1e999" overflows to
    // infinity, which the table's 0 does not describe. Both skip the value check.
    if (result != 1) {
      EXPECT_EQ(value, c.value) << c.text.substr(0, 20);
    }
  }
  double value = 0;
  EXPECT_EQ(ParseNumberWithFormat(kDefaultNumericFormat, "INF", value), 1);
  EXPECT_TRUE(std::isinf(value) && value > 0);
  EXPECT_EQ(ParseNumberWithFormat(kDefaultNumericFormat, "-inf", value), -1);
  EXPECT_TRUE(std::isinf(value) && value < 0);
  EXPECT_EQ(ParseNumberWithFormat(kDefaultNumericFormat, "NAN(17)", value), -1);
  EXPECT_TRUE(std::isnan(value));
}

// The digit count means places after the point in the fixed style and significant digits in the
// floating one: 1234.5678 gives 1234.57 with 2 and 1.23e+3 with 3. A negative count rounds to the
// left of the point, so -2 makes 1234 into 1200.
TEST(NumericFormat, Printing) {
  struct Case {
    NumericFormat format;
    double value;
    const char* text;
  } cases[] = {
      {{kFixedNumbers, '%', 2}, 1234.5678, "1234.57%"},
      {{kFixedNumbers, '$', 2}, 1234.5678, "$1234.57"},
      {{kFixedNumbers, 0, 0}, 2.5, "2"},  // to nearest, ties to even
      {{kFixedNumbers, 0, 1}, -0.25, "-0.2"},
      {{kFixedNumbers, 0, -2}, 1234.0, "1200"},
      {{kFloatingNumbers, 0, 3}, 1234.5678, "1.23e+3"},
      {{kFloatingNumbers, 0, 1}, 0.000123, "1e-4"},
      {{kFloatingNumbers, 0, 4}, -5.0, "-5.000e+0"},
      {{kFloatingNumbers, 'g', 2}, 12.0, "1.2e+1g"},
      {{kFloatingNumbers, 0, 3}, INFINITY, "INF"},
      {{kFixedNumbers, 0, 2}, 1e300, "1.0000000000000001e+300"},  // too long for the fixed form
  };
  for (const auto& c : cases) {
    Str255 text;
    FormatNumberToString(c.format, c.value, text);
    EXPECT_EQ(text, c.text) << c.value;
  }
  // The whole stays within 255 characters.
  Str255 text;
  FormatNumberToString(NumericFormat{kFixedNumbers, '$', 400}, 1.0, text);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 3), "$1.");
  // "1." and 252 zeros make 254 characters, so the affix just fits as the 255th; one more digit
  // takes its place.
  FormatNumberToString(NumericFormat{kFixedNumbers, '%', 252}, 1.0, text);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.back(), '%');
  FormatNumberToString(NumericFormat{kFixedNumbers, '%', 253}, 1.0, text);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.back(), '0');  // no room for the affix
}

TEST(NumericFormat, PrintedNumbersParseBack) {
  for (double v : {0.0, 1.5, -273.15, 6.02e23, 1e-9}) {
    for (NumericFormat f : {NumericFormat{kFloatingNumbers, '$', 17}, NumericFormat{kFixedNumbers, '%', 12}}) {
      Str255 text;
      FormatNumberToString(f, v, text);
      double back = 0;
      EXPECT_EQ(ParseNumberWithFormat(f, text, back), -1) << text;
      EXPECT_NEAR(back, v, std::fabs(v) * 1e-12 + 1e-12) << text;
    }
  }
}

TEST(NumericFormat, InFormatValuesAndDialogChoices) {
  TFormatString f;
  // The two bytes of 0x0102 differ, so a swapped order would show. They are stored high byte
  // first, after style 01 and 24, the code of '$'.
  SetFormatNumeric(f, NumericFormat{kFixedNumbers, '$', 0x0102});
  EXPECT_EQ(quillon::test::ToHex(std::string(reinterpret_cast<char*>(f.GetData()), 6)),
            quillon::test::ToHex(quillon::test::HexBytes("0F04 0124 0102")));
  NumericFormat n;
  bool hasValue = false;
  EXPECT_TRUE(GetFormatNumeric(f, n, hasValue));
  EXPECT_TRUE(hasValue);
  EXPECT_EQ(n, (NumericFormat{kFixedNumbers, '$', 0x0102}));

  EXPECT_EQ(NumericStyleChoice(0), IDType('flot'));
  EXPECT_EQ(NumericStyleChoice(1), IDType('fixd'));
  EXPECT_EQ(NumericStyleChoice(2), IDType('none'));
  EXPECT_EQ(NumericStyleChoice(3), IDType('    '));
  uint8_t style = 7;
  NumericStyleFromChoice('    ', style);
  EXPECT_EQ(style, 7);
  NumericStyleFromChoice('fixd', style);
  EXPECT_EQ(style, 1);
  // The affix is the last character of the choice, and 0 is written as 'n', giving ' sgn'.
  EXPECT_EQ(NumericAffixChoice(0), IDType(' sgn'));
  EXPECT_EQ(NumericAffixChoice('$'), IDType(' sg$'));
  EXPECT_EQ(NumericAffixFromChoice(' sg%'), '%');
  // 'n' cannot be told from none.
  EXPECT_EQ(NumericAffixFromChoice(NumericAffixChoice('n')), 0);
  EXPECT_EQ(NumericDigitsLabelItem(1), 11);
  EXPECT_EQ(NumericDigitsLabelItem(0), 12);
  EXPECT_EQ(NumericDigitsLabelItem(2), 0);
  EXPECT_EQ(NumericSampleText(kDefaultNumericFormat, "1,234.5", 1234.5), "1,234.5");
  EXPECT_EQ(NumericSampleText(NumericFormat{kFixedNumbers, 0, 1}, "1,234.5", 1234.5), "1234.5");
}

}  // namespace
