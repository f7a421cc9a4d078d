/*
 * Compiles short resource texts in memory and compares the bytes that come out, or the error
 * message, with values worked out by hand. The tests share one helper that returns the finished
 * image by value, and a bad source leaves it as a ResourceCompileError. The name test.qrs given
 * there is what the messages show before the line number.
 */
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tools/rescomp/ResourceCompiler.h"

using quillon::test::ToHex;

namespace {

ResourceFileImage Compile(const std::string& text) {
  ResourceFileImage image;
  CompileResourceText(text, ".", "test.qrs", image);
  return image;
}

TEST(ResourceCompiler, FieldsBecomeBigEndianBytes) {
  ResourceFileImage image = Compile(R"(
    define kTwo 2
    resource 'FInf' 20000 "folders" {
      list16 {
        item { ostype 'Tabl' fixedpstring 33 "Tables" uint8 0 uint8 kTwo }
      }
      int32 -1  rect 1 2 3 4  rgb 65535 0 32768  fixed 1.5
      hex "de ad"  cstring "cafe"  bool true
    }
    resource 'STR#' 5 { stringlist { "a" "\xA8" "" } }
  )");
  const ResourceEntry* f = image.Find('FInf', 20000);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->name, "folders");
  // The list takes 42 bytes, int32 4, rect 8, rgb 6, fixed 4, hex 2, cstring 5 and bool 1: 72 in
  // all.
  ASSERT_EQ(f->data.size(), 72u);
  // The letters of "cafe" are hex digits too, but after a hex field they must still be stored as
  // text with a closing zero.
  EXPECT_EQ(ToHex(f->data.substr(66)), "63 61 66 65 00 01");
  EXPECT_EQ(ToHex(f->data.substr(0, 8)), "00 01 54 61 62 6C 06 54");
  EXPECT_EQ(ToHex(f->data.substr(42, 4)), "FF FF FF FF");
  EXPECT_EQ(ToHex(f->data.substr(46, 8)), "00 01 00 02 00 03 00 04");
  // 1.5 is stored as 1.5 * 65536 = 0x00018000.
  EXPECT_EQ(ToHex(f->data.substr(60, 4)), "00 01 80 00");
  const ResourceEntry* s = image.Find('STR#', 5);
  ASSERT_NE(s, nullptr);
  // The source is a raw literal, so the resource compiler itself turns the escape into the byte
  // A8. The empty string is a lone length byte of 0.
  EXPECT_EQ(ToHex(s->data), "00 03 01 61 01 A8 00");
}

TEST(ResourceCompiler, ByteMapsFillA256ByteTable) {
  ResourceFileImage image = Compile(R"(
    resource 'HEXA' 1 { bytemap zero { "AC" 1 "-" 2 } }
    resource 'HEXA' 2 { bytemap identity { "AT" "TA" } }
  )");
  const ResourceEntry* a = image.Find('HEXA', 1);
  const ResourceEntry* b = image.Find('HEXA', 2);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->data.size(), 256u);
  EXPECT_EQ(a->data['A'], 1);
  EXPECT_EQ(a->data['C'], 1);
  EXPECT_EQ(a->data['-'], 2);
  EXPECT_EQ(a->data['G'], 0);
  ASSERT_EQ(b->data.size(), 256u);
  EXPECT_EQ(b->data['A'], 'T');
  EXPECT_EQ(b->data['T'], 'A');
  // Where plain char is signed, the byte A5 would compare as -91 without the cast.
  EXPECT_EQ(uint8_t(b->data[0xA5]), 0xA5);
  // The two strings pair up letter by letter, and here B has no partner.
  EXPECT_THROW(Compile("resource 'HEXA' 3 { bytemap identity { \"AB\" \"T\" } }"),
               ResourceCompileError);
}

TEST(ResourceCompiler, Utf8TextBecomesMacRoman) {
  ResourceFileImage image = Compile("resource 'STR ' 1 { pstring \"caf\xC3\xA9 \xC2\xAE\" }");
  // The eight bytes of UTF-8 become six, and the length byte counts those six.
  EXPECT_EQ(ToHex(image.Find('STR ', 1)->data), "06 63 61 66 8E 20 A8");
}

TEST(ResourceCompiler, ErrorsNameTheLine) {
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"resource 'STR#' 1 {}\nresource 'STR#' 1 {}", "test.qrs:2: resource 'STR#' 1 is defined twice"},
      {"resource 'STR#' 1 {\n int8 300 }", "test.qrs:2: value 300 out of range"},
      {"resource 'STR#' 1 { fixedpstring 3 \"abc\" }", "does not fit"},
      {"resource 'STR#' 1 { pstring \"unterminated }", "unterminated string"},
      {"resource 'STR#' 1 { int16 kMissing }", "unknown name 'kMissing'"},
      {"resource 'STR#' 1 { bogus 1 }", "unknown field 'bogus'"},
      {"resource 'STR#' 1 { pstring \"\xE4\xB8\xAD\" }", "no Mac OS Roman form"},
      {"resource 'STR#' 1 { int8 1", "missing '}'"},
  };
  for (const auto& c : cases) {
    try {
      Compile(c.source);
      ADD_FAILURE() << "accepted: " << c.source;
    } catch (const ResourceCompileError& e) {
      // A part of the message is enough, so only the cases that spell out test.qrs:2 check the
      // line number.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what() << " does not contain " << c.message;
    }
  }
}

}  // namespace
