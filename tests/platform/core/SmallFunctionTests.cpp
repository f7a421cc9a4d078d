/*
 * Checks reading of fixed-width Pascal string fields, building of string handles with a leading
 * length byte, and comparison of a given number of bytes.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/core/SmallFunctions.h"
#include "platform/core/Streams.h"

namespace {

TEST(SmallFunctions, FixedPascalStringFields) {
  // A 5-character name in a 34-byte field, then the next field.
  std::string field = std::string("\x05Hello") + std::string(28, '\0') + "\x12\x34";
  CMemoryStream_AC s(field);
  // The 33 counts the bytes after the length byte, so the read moves 1 + 33 = 34 bytes on, however
  // short the text is.
  EXPECT_EQ(ReadFixedPascalString(s, 33), "Hello");
  EXPECT_EQ(s.GetPosition(), 34);
  EXPECT_EQ(s.ReadUnsignedShort(), 0x1234);

  std::string full = std::string(1, char(32)) + std::string(32, 'x') + std::string(1, '\0');
  CMemoryStream_AC ok(full);
  EXPECT_EQ(ReadFixedPascalString(ok, 33), std::string(32, 'x'));
  EXPECT_EQ(ok.GetPosition(), 34);

  // The 33 characters are present, so paramErr comes from the length byte: with a maximum of 33,
  // the longest text accepted is 32.
  std::string tooLong = std::string(1, char(33)) + std::string(33, 'x');
  CMemoryStream_AC bad(tooLong);
  try {
    ReadFixedPascalString(bad, 33);
    FAIL();
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), paramErr);
  }
}

TEST(SmallFunctions, StringHandlesAndByteComparison) {
  CHandleOwner h(NewStringHandle("abc"));
  // The literal is split because \x03abc would be read as one hex escape.
  EXPECT_EQ(HandleToString(h.Get()), std::string("\x03" "abc"));
  CHandleOwner empty(NewStringHandle(""));
  EXPECT_EQ(GetHandleSize(empty.Get()), 1u);

  const char a[] = "abcdefghi";
  const char b[] = "abcdefghX";
  EXPECT_TRUE(EqualBytes(a, b, 0));
  EXPECT_TRUE(EqualBytes(a, b, 8));
  EXPECT_FALSE(EqualBytes(a, b, 9));  // differs in the remainder after two words
  EXPECT_FALSE(EqualBytes("Xbcd", "abcd", 4));
}

}  // namespace
