/*
 * Checks the format value down to its bytes: a block of items, each a tag byte, a length byte and
 * that many bytes of data, big-endian. An item of length 0 is a mixed attribute, present but
 * without a value. The getters therefore give two answers, whether the attribute is there and,
 * through hasValue, whether it has a value. The small helpers turn a block or its stream into hex
 * to compare with literals, and the tests take the value through setting, merging, copying,
 * streaming and the typed accessors.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/FormatString.h"

using quillon::test::ErrorOf;
using quillon::test::HexBytes;
using quillon::test::ToHex;

namespace {

// Sends the expected text through the same two conversions as the real bytes, so the spaces that
// separate items in the literals do not matter.
std::string H(const std::string& hex) { return ToHex(HexBytes(hex)); }

// IsEmpty is asked first because GetData throws on a value that has never had a block.
std::string Bytes(const TFormatString& f) {
  return f.IsEmpty() ? std::string() : std::string(reinterpret_cast<char*>(f.GetData()), size_t(f.GetSize()));
}

// Unlike Bytes, this includes the four-byte count in front of the items.
std::string Streamed(const TFormatString& f) {
  CMemoryStream_AC s;
  f.WriteTo(s);
  return s.BytesAsString();
}

TFormatString Font(int16_t font) {
  TFormatString f;
  SetFormatShort(f, kFormatFont, font);
  return f;
}

TEST(FormatString, NewValueIsEmptyAndStreamsAsZeroCount) {
  TFormatString f;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int tag = 0; tag < 256; ++tag) EXPECT_FALSE(f.HasAttribute(uint8_t(tag)));
  EXPECT_FALSE(f.HasAnyValue());
  EXPECT_EQ(ToHex(Streamed(f)), H("00000000"));
  // A value that has never had a block has no data to point at.
  EXPECT_THROW(f.GetData(), std::logic_error);
  // Clear gives the value an empty block, so the size is still 0 but GetData no longer throws.
  f.Clear();
  EXPECT_EQ(f.GetSize(), 0);
  EXPECT_NO_THROW(f.GetData());
}

TEST(FormatString, ItemsKeepTheOrderTheirTagsWereFirstSet) {
  TFormatString f;
  SetFormatShort(f, kFormatFont, 3);
  SetFormatShort(f, kFormatSize, 12);
  SetFormatShort(f, kFormatFont, 20);
  // The second font, 20 (hex 14), took the place of the first and did not move behind the size.
  EXPECT_EQ(ToHex(Bytes(f)), H("05 02 0014  08 02 000C"));
  // Growing and shrinking an item in the middle moves the ones after it.
  RGBColor red{0xFFFF, 0, 0};
  // The same tag now holds six bytes where it held two, so the size item has to shift by four and
  // arrive unharmed.
  SetFormatRGB(f, kFormatFont, red);
  EXPECT_EQ(ToHex(Bytes(f)), H("05 06 FFFF00000000  08 02 000C"));
  f.SetAttribute(kFormatFont, 0, nullptr);
  EXPECT_EQ(ToHex(Bytes(f)), H("05 00  08 02 000C"));
  f.RemoveAttribute(kFormatFont);
  EXPECT_EQ(ToHex(Bytes(f)), H("08 02 000C"));
  f.RemoveAttribute(kFormatFont);  // absent: nothing
  // One item is left: two header bytes and two of data.
  EXPECT_EQ(f.GetSize(), 4);
}

TEST(FormatString, MixedAttributeIsPresentWithoutValue) {
  TFormatString f;
  f.SetAttribute(kFormatPenWidth, 0, nullptr);
  EXPECT_EQ(ToHex(Bytes(f)), H("0200"));
  // Filled with known bytes so that a write by the getter would show.
  uint8_t buffer[2] = {0xAB, 0xCD};
  bool hasValue = true;
  EXPECT_TRUE(f.GetAttribute(kFormatPenWidth, 2, buffer, hasValue));
  EXPECT_FALSE(hasValue);
  EXPECT_EQ(buffer[0], 0xAB);  // the caller's default stays
  EXPECT_FALSE(f.HasAnyValue());
  // Absent attributes leave the buffer too and answer false.
  EXPECT_FALSE(f.GetAttribute(kFormatSize, 2, buffer, hasValue));
  EXPECT_FALSE(hasValue);
}

TEST(FormatString, GetAttributeCopiesAtMostMaxLength) {
  TFormatString f;
  SetFormatRGB(f, kFormatColor, RGBColor{0x1122, 0x3344, 0x5566});
  uint8_t buffer[6] = {};
  bool hasValue = false;
  // Asked for three of the six bytes, the getter copies 11 22 33 and leaves the rest of the buffer
  // at 0.
  EXPECT_TRUE(f.GetAttribute(kFormatColor, 3, buffer, hasValue));
  EXPECT_TRUE(hasValue);
  EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(buffer), 6)), H("112233000000"));
  // With room for nothing no value can be handed over, so hasValue is false although the attribute
  // has one.
  EXPECT_TRUE(f.GetAttribute(kFormatColor, 0, buffer, hasValue));
  EXPECT_FALSE(hasValue);

  int32_t length = 0;
  // A null buffer asks only for the stored length, which comes back in length.
  EXPECT_TRUE(f.GetAttributeValue(kFormatColor, length, nullptr));
  EXPECT_EQ(length, 6);
  // With a buffer, length is the room on the way in and the number of bytes copied on the way out:
  // 4 of the 6 here.
  length = 4;
  EXPECT_TRUE(f.GetAttributeValue(kFormatColor, length, buffer));
  EXPECT_EQ(length, 4);
  length = 9;
  EXPECT_FALSE(f.GetAttributeValue(kFormatSize, length, buffer));
  EXPECT_EQ(length, 0);
}

// Merging the formats of a selection: rows are (this value, other value, expected result).
TEST(FormatString, MergeRules) {
  TFormatString mixedFont;
  mixedFont.SetAttribute(kFormatFont, 0, nullptr);
  TFormatString sizeOnly;
  SetFormatShort(sizeOnly, kFormatSize, 9);
  TFormatString empty;
  TFormatString fontAndSize = Font(3);
  SetFormatShort(fontAndSize, kFormatSize, 9);
  TFormatString longFont;
  // The number is also 3, but stored in four bytes instead of two. Merging compares the stored
  // items and not what they mean, so the two count as different.
  SetFormatLong(longFont, kFormatFont, 3);
  struct Case {
    const char* what;
    TFormatString mine, other;
    std::string expected;
  } cases[] = {
      {"equal values stay", Font(3), Font(3), "05020003"},
      {"different values become mixed", Font(3), Font(4), "0500"},
      {"mixed stays mixed", mixedFont, Font(3), "0500"},
      {"an attribute only here stays", Font(3), sizeOnly, "05020003 08020009"},
      {"an empty other changes nothing", Font(3), empty, "05020003"},
      {"a mixed other is added as mixed", empty, mixedFont, "0500"},
      {"a mixed other makes a value mixed", Font(3), mixedFont, "0500"},
      {"different lengths become mixed", Font(3), longFont, "0500"},
      {"union in the other's order", empty, fontAndSize, "05020003 08020009"},
  };
  // Taken by reference and not const, since MergeFrom changes the left side. An attribute found on
  // one side only is kept as it is; one found on both keeps its value only if the two agree.
  for (auto& c : cases) {
    c.mine.MergeFrom(c.other);
    EXPECT_EQ(ToHex(Bytes(c.mine)), H(c.expected)) << c.what;
  }
}

TEST(FormatString, CopiesAreIndependentAndAssignCopiesBytes) {
  TFormatString a = Font(3);
  TFormatString b(a);
  SetFormatShort(b, kFormatFont, 4);
  int16_t font = 0;
  bool hasValue = false;
  GetFormatShort(a, kFormatFont, font, hasValue);
  EXPECT_EQ(font, 3);
  // Clone returns a new object that the caller owns.
  std::unique_ptr<TFormatString> clone(a.Clone());
  EXPECT_TRUE(clone->SameBytes(a));
  TFormatString none;
  TFormatString copyOfNone(none);
  EXPECT_THROW(copyOfNone.GetData(), std::logic_error);  // no block stays no block
  b.Assign(none);
  EXPECT_EQ(b.GetSize(), 0);
  EXPECT_NO_THROW(b.GetData());  // assigning an absent block leaves an empty one
}

TEST(FormatString, StreamRoundTripAndZeroCount) {
  TFormatString f = Font(21);
  f.SetAttribute(kFormatSize, 0, nullptr);
  std::string bytes = Streamed(f);
  // The count is 6: four bytes for the font item and two for the mixed size.
  EXPECT_EQ(ToHex(bytes), H("00000006 05020015 0800"));
  TFormatString g;
  CMemoryStream_AC in(bytes);
  g.ReadFrom(in);
  EXPECT_TRUE(g.SameBytes(f));
  // Four bytes of count and six of items, so the reader stops exactly at the end of its own data
  // and a following value could be read next.
  EXPECT_EQ(in.GetPosition(), 10);

  // A count of 0 leaves what the value holds.
  CMemoryStream_AC zero(HexBytes("00000000"));
  g.ReadFrom(zero);
  EXPECT_TRUE(g.SameBytes(f));
}

TEST(FormatString, DamagedStreamsAreRefusedAndLeaveTheValue) {
  // One value is used for all rows, so each refused stream must leave it whole for the next.
  TFormatString f = Font(3);
  struct Case {
    const char* bytes;
    int32_t error;
  } cases[] = {
      {"7FFFFFFF 0502", eofErr},           // count beyond the stream
      {"FFFFFFFF", badFileFormat},         // negative count
      {"00000003 050200", badFileFormat},  // item runs past the block
      {"00000001 05", badFileFormat},      // half an item header
  };
  for (const auto& c : cases) {
    CMemoryStream_AC in(HexBytes(c.bytes));
    // In the third row the item announces two data bytes but the block of three has room for one;
    // in the last the block ends after the tag, before any length byte.
    EXPECT_EQ(ErrorOf([&] { f.ReadFrom(in); }), c.error) << c.bytes;
    EXPECT_EQ(ToHex(Bytes(f)), H("05020003")) << c.bytes;
  }
}

TEST(FormatString, FaceAccessor) {
  // The short form: applicable bits only, no value.
  TFormatString f;
  // The last argument, false, stores only the first field, in four bytes (7F0). The two values of
  // 1 are dropped, and reading gives 0 and a mask of all bits in their place.
  SetFormatTextFace(f, TextFaceRecord{0x7F0, 1, 1}, false);
  EXPECT_EQ(ToHex(Bytes(f)), H("0604000007F0"));
  TextFaceRecord face;
  bool hasValue = false;
  EXPECT_TRUE(GetFormatTextFace(face, f, hasValue));
  EXPECT_FALSE(hasValue);
  EXPECT_EQ(face, (TextFaceRecord{0x7F0, 0, 0xFFFFFFFF}));

  SetFormatTextFace(f, TextFaceRecord{127, 1, 3});
  face = TextFaceRecord();
  EXPECT_TRUE(GetFormatTextFace(face, f, hasValue));
  EXPECT_TRUE(hasValue);
  EXPECT_EQ(face, (TextFaceRecord{127, 1, 3}));

  f.SetAttribute(kFormatFace, 0, nullptr);
  // Set to odd values beforehand, so the check below shows that a mixed face leaves the record
  // alone.
  face = TextFaceRecord{5, 6, 7};
  hasValue = true;
  EXPECT_TRUE(GetFormatTextFace(face, f, hasValue));
  EXPECT_FALSE(hasValue);
  EXPECT_EQ(face, (TextFaceRecord{5, 6, 7}));

  // Absent: neither the record nor hasValue is written.
  TFormatString none;
  hasValue = true;
  EXPECT_FALSE(GetFormatTextFace(face, none, hasValue));
  EXPECT_TRUE(hasValue);
}

TEST(FormatString, ColourFallbacks) {
  RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, green{0, 0xFFFF, 0};
  TFormatString f;
  SetFormatRGB(f, kFormatColor, red);
  RGBColor rgb;
  bool hasValue = false;
  // Only the general colour, tag 1, is set. The pen and text getters both fall back to it when
  // their own tag is absent.
  EXPECT_TRUE(GetFormatPenColor(rgb, f, hasValue));
  EXPECT_TRUE(hasValue);
  EXPECT_EQ(rgb, red);
  EXPECT_TRUE(GetFormatTextForeColor(rgb, f, hasValue));
  EXPECT_EQ(rgb, red);

  // A mixed pen colour wins over tag 1: present without a value.
  f.SetAttribute(kFormatPenColor, 0, nullptr);
  rgb = blue;
  EXPECT_TRUE(GetFormatPenColor(rgb, f, hasValue));
  EXPECT_FALSE(hasValue);
  EXPECT_EQ(rgb, blue);

  TFormatString g;
  SetFormatRGB(g, kFormatTextForeColor, green);
  SetFormatRGB(g, kFormatPenColor, blue);
  EXPECT_TRUE(GetFormatAnyColor(rgb, g, hasValue));
  EXPECT_EQ(rgb, blue);  // 4 before 9
  SetFormatRGB(g, kFormatColor, red);
  EXPECT_TRUE(GetFormatAnyColor(rgb, g, hasValue));
  EXPECT_EQ(rgb, red);  // 1 first
  // The text colour's own tag comes before the general one, so green is answered although red is
  // now set too.
  EXPECT_TRUE(GetFormatTextForeColor(rgb, g, hasValue));
  EXPECT_EQ(rgb, green);
  TFormatString none;
  EXPECT_FALSE(GetFormatAnyColor(rgb, none, hasValue));
  // Stored big-endian.
  EXPECT_EQ(ToHex(Bytes(g).substr(0, 8)), H("09060000FFFF0000"));
}

TEST(FormatString, FillPatterns) {
  FillPatternRecord a;
  a.filled = 1;
  a.zero = 0;
  // Gives the bytes 00, 11, 22 up to 77, so a byte out of place would be seen.
  for (int i = 0; i < 8; ++i) a.pattern.pat[i] = uint8_t(0x11 * i);
  TFormatString f;
  SetFormatFillPattern(a, f, true);
  // The length 0A is 10: the filled byte, the zero byte and eight of pattern.
  EXPECT_EQ(ToHex(Bytes(f)), H("030A01000011223344556677"));
  FillPatternRecord b;
  bool hasValue = false;
  EXPECT_TRUE(GetFormatFillPattern(b, f, hasValue));
  EXPECT_TRUE(hasValue);
  EXPECT_FALSE(FillPatternsDiffer(a, b));
  b.zero = 9;
  EXPECT_FALSE(FillPatternsDiffer(a, b));  // the second byte is not compared
  b.pattern.pat[7] = 0;
  EXPECT_TRUE(FillPatternsDiffer(a, b));
  b = a;
  b.filled = 0;
  EXPECT_TRUE(FillPatternsDiffer(a, b));
  // With false the pattern is not stored at all and the attribute is left as mixed.
  SetFormatFillPattern(a, f, false);
  EXPECT_EQ(ToHex(Bytes(f)), H("0300"));
}

TEST(FormatString, JustificationConversions) {
  // Indexes 0 to 3 have codes of their own except that 0 also serves for anything outside them,
  // such as 4, 5 and -1.
  const int16_t menuToCode[] = {0, -2, 1, -1, 0, 0};
  for (int16_t i = 0; i < 6; ++i) EXPECT_EQ(MenuIndexToJustification(i), menuToCode[i]) << i;
  EXPECT_EQ(MenuIndexToJustification(-1), 0);
  EXPECT_EQ(JustificationToMenuIndex(1), 2);
  EXPECT_EQ(JustificationToMenuIndex(-1), 3);
  EXPECT_EQ(JustificationToMenuIndex(-2), 1);
  EXPECT_EQ(JustificationToMenuIndex(0), 0);
  EXPECT_EQ(JustificationToMenuIndex(7), 0);
  // The two engine tables undo each other only for engine values 0 to 3. For example 2 gives 3 and
  // 3 gives 2 again, but 5 also gives 3 and so comes back as 2.
  const uint8_t fromEngine[] = {1, 2, 3, 4, 1, 3, 0, 0};
  for (int16_t i = 0; i < 8; ++i) EXPECT_EQ(JustificationFromTextEngine(i), fromEngine[i]) << i;
  const int16_t toEngine[] = {0, 0, 1, 2, 3, 0, 0, 0};
  for (uint8_t i = 0; i < 8; ++i) EXPECT_EQ(JustificationToTextEngine(i), toEngine[i]) << int(i);
}

TEST(FormatString, MemorySize) {
  TFormatString f = Font(3);
  int32_t total = 10;
  // The amount is added to the running total and does not replace it: 10 plus the four bytes of
  // the block is 14. With true the object itself counts as well, so the second call adds 4 and its
  // sizeof.
  f.AddMemorySize(total, false);
  EXPECT_EQ(total, 14);
  f.AddMemorySize(total, true);
  EXPECT_EQ(total, 18 + int32_t(sizeof(TFormatString)));
}

}  // namespace
