/*
 * Checks the records that hold text and drawing attributes, their conversion to and from format
 * strings, and the table that shares equal records. A record has two masks: definedMask says which
 * attributes it sets, validMask which ones are uniform, not mixed, and the tests turn on that
 * difference. Stored forms are compared as bytes in memory streams, then read back. Readers choose
 * a layout from the global gStreamVersion, so a test sets it before reading.
 */
#include <gtest/gtest.h>

#include "app/VersionStamp.h"
#include "platform/core/Streams.h"
#include "platform/gfx/BoxFont.h"
#include "platform/gfx/FontBackend.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "tests/support/TestSupport.h"
#include "ui/FormatDefinition.h"
#include "ui/FormatString.h"

using quillon::test::HexBytes;
using quillon::test::ToHex;

namespace {

// Expected hex is decoded and encoded again, so the spaces that group fields vanish and the result
// compares directly with ToHex of the real bytes.
std::string H(const std::string& hex) { return ToHex(HexBytes(hex)); }

// Starts from Init so that the other fields hold known values, then sets both masks to the same
// three bits. The record is therefore uniform in font, face and size, and a test makes an
// attribute mixed by clearing its bit in validMask alone.
FormatDefinition TextFormat(int16_t font, int32_t face, int32_t size) {
  FormatDefinition d;
  d.Init();
  d.textFont = font;
  d.textFace = face;
  d.textSize = size;
  d.definedMask = d.validMask = kDefinesTextFont | kDefinesTextFace | kDefinesTextSize;
  return d;
}

// The stream version is global, so a test that lowers it would change how later tests read.
// Restoring it in TearDown also covers a test that stops early at an ASSERT.
class StreamVersion : public ::testing::Test {
 protected:
  void TearDown() override { gStreamVersion = kCurrentStreamVersion; }
};

TEST(FormatDefinition, StoredFormIsNinetyBytesInOrder) {
  FormatDefinition d;
  d.reserved = 0x01020304;
  d.definedMask = 0xFFFF;
  d.validMask = 0x00F0;
  d.saveMark = 3;
  d.penSize = 2;
  for (int i = 0; i < 8; ++i) d.penPattern.pat[i] = uint8_t(0xA0 + i);
  d.foreColor = {1, 2, 3};
  d.backColor = {4, 5, 6};
  d.textFont = 21;
  d.textFace = 0x105;
  d.textSize = 12;
  d.textColor = {7, 8, 9};
  // These fields differ in width: the first two are stored in two bytes each, 0x400 in four, and
  // the 800 group in one, one and two. The values differ so that a swapped or resized field shows
  // in the hex.
  d.reserved100 = 0x100;
  d.reserved200 = 0x200;
  d.reserved400 = 0x400;
  d.reserved800a = 0x08;
  d.reserved800b = 0x09;
  d.reserved800c = 0x0A0B;
  d.reserved1000 = 0x1000;
  d.reserved2000 = 0x2000;
  d.reserved4000 = 0x4000;
  d.reserved8000 = 0x8000;
  d.applicableFaces = 127;
  d.uniformFaces = 1;
  CMemoryStream_AC out;
  WriteFormatDefinition(out, d);
  EXPECT_EQ(ToHex(out.BytesAsString()),
            H("01020304 0000FFFF 000000F0 00000003 0002 A0A1A2A3A4A5A6A7 000100020003 000400050006"
              "0015 00000105 0000000C 000700080009 0100 0200 00000400 08 09 0A0B"
              "00001000 00002000 00004000 00008000 0000007F 00000001"));
  ASSERT_EQ(out.GetSize(), kFormatDefinitionSize);
  gStreamVersion = kCurrentStreamVersion;
  CMemoryStream_AC in(out.BytesAsString());
  FormatDefinition r;
  ReadFormatDefinition(in, r);
  // Writing the copy again compares every stored field. Equals would not do, because it skips
  // attributes that are not defined.
  CMemoryStream_AC again;
  WriteFormatDefinition(again, r);
  EXPECT_EQ(again.BytesAsString(), out.BytesAsString());
}

TEST_F(StreamVersion, OldDefinitionsCarryThirtySixMoreBytes) {
  // Four bytes more than the old form needs (90 + 36 + 4 = 130), so the final position shows what
  // the reader consumed and not where the data ran out.
  std::string record(kFormatDefinitionSize + kOldFormatDefinitionExtra + 4, '\0');
  // Two adjacent versions pin the boundary: 0x01507FFF still has the extra bytes, 0x01508000 is
  // the first without them.
  for (int32_t version : {0x01507FFF, 0x01508000}) {
    gStreamVersion = version;
    CMemoryStream_AC in(record);
    FormatDefinition d;
    ReadFormatDefinition(in, d);
    EXPECT_EQ(in.GetPosition(), version == 0x01507FFF ? 126 : 90) << std::hex << version;
  }
}

TEST(FormatDefinition, EqualityLooksAtDefinedAttributesOnly) {
  FormatDefinition a = TextFormat(3, 1, 12);
  FormatDefinition b = a;
  // Neither validMask, saveMark nor uniformFaces takes part in equality. The penSize difference is
  // ignored for another reason: its bit is missing from definedMask.
  b.validMask = 0;
  b.saveMark = 7;
  b.uniformFaces = 0;
  b.penSize = 9;  // not defined
  EXPECT_TRUE(a.Equals(b));
  b.textSize = 10;
  EXPECT_FALSE(a.Equals(b));
  b = a;
  // The pen sizes are equal again here, so the differing definedMask alone makes the records
  // unequal.
  b.definedMask |= kDefinesPenSize;
  EXPECT_FALSE(a.Equals(b));
  // The 0x800 attribute is compared as four bytes.
  a.definedMask = b.definedMask = kDefinesReserved800;
  // One mask bit governs the whole group, so a difference in its second byte must count.
  b.reserved800b = 1;
  EXPECT_FALSE(a.Equals(b));
}

// Faces merge by the bits both sides share. Bold with bold and italic shares bold, so the face
// stays valid with bold as its uniform part. Normal with bold shares nothing and the face becomes
// mixed. Two normal faces share no set bit either, yet they agree, so the face stays valid and
// uniformFaces stays all ones. The receiver's textFace is kept in each case.
TEST(FormatDefinition, MergingFaces) {
  struct Case {
    int32_t first, second;
    bool faceValid;
    uint32_t uniform;
  } cases[] = {
      {bold, bold | italic, true, bold},
      {normal, bold, false, 0},
      {normal, normal, true, 0xFFFFFFFF},
      {bold, bold, true, bold},
  };
  for (const auto& c : cases) {
    FormatDefinition d = TextFormat(3, c.first, 12);
    d.MergeFrom(TextFormat(3, c.second, 12));
    EXPECT_EQ((d.validMask & kDefinesTextFace) != 0, c.faceValid) << c.first << " " << c.second;
    EXPECT_EQ(d.uniformFaces, c.uniform) << c.first << " " << c.second;
    EXPECT_EQ(d.textFace, c.first);
    EXPECT_NE(d.validMask & kDefinesTextFont, 0u);
  }
  // A conflict clears only the valid bit of the attribute concerned; the equal sizes stay valid.
  FormatDefinition d = TextFormat(3, bold, 12);
  d.MergeFrom(TextFormat(4, bold, 12));
  EXPECT_EQ(d.validMask & kDefinesTextFont, 0u);
  EXPECT_NE(d.validMask & kDefinesTextSize, 0u);
  // Merging an entry into its own copy changes nothing.
  FormatDefinition e = TextFormat(3, bold | italic, 12);
  FormatDefinition copy = e;
  copy.MergeFrom(e);
  EXPECT_EQ(copy.validMask, e.validMask);
}

// Each attribute is written as a code byte, a length byte and its data. The mixed font gives 05
// with length 00; the face gives 06 with 0C, twelve bytes for applicable, set and uniform faces;
// the size gives 08 with 02 and 000C, which is 12.
TEST(FormatDefinition, ToFormatStringWritesDefinedAttributesMixedWhereNotValid) {
  FormatDefinition d = TextFormat(3, bold, 12);
  d.validMask &= ~kDefinesTextFont;
  d.applicableFaces = 127;
  TFormatString f;
  d.ToFormatString(f);
  EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(f.GetData()), size_t(f.GetSize()))),
            H("0500 060C 0000007F 00000001 FFFFFFFF 0802000C"));
  // An invalid face gives the short form; undefined attributes are not written.
  d.validMask &= ~kDefinesTextFace;
  // Undefined differs from mixed: the size disappears altogether, whereas a mixed font still
  // leaves its code with length zero.
  d.definedMask &= ~kDefinesTextSize;
  TFormatString g;
  d.ToFormatString(g);
  EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(g.GetData()), size_t(g.GetSize()))),
            H("0500 0604 0000007F"));
}

TEST(FormatDefinition, ApplyFormatStringTakesTheTextAttributes) {
  FormatDefinition d;
  d.Init();
  // Underline is outside the uniform set given below, so it must survive. Only bold and italic are
  // decided by the format string: bold | underline becomes italic | underline.
  d.textFace = bold | underline;
  TFormatString f;
  SetFormatShort(f, kFormatFont, 22);
  SetFormatTextFace(f, TextFaceRecord{127, italic, bold | italic});  // bold off, italic on
  f.SetAttribute(kFormatSize, 0, nullptr);                            // mixed: valid, not defined
  SetFormatRGB(f, kFormatColor, RGBColor{1, 2, 3});                  // fallback of the text colour
  SetFormatShort(f, kFormatPenWidth, 5);                             // never taken
  d.ApplyFormatString(f);
  EXPECT_EQ(d.textFont, 22);
  EXPECT_EQ(d.textFace, italic | underline);
  EXPECT_EQ(d.textColor, (RGBColor{1, 2, 3}));
  EXPECT_EQ(d.definedMask, kDefinesTextFont | kDefinesTextFace | kDefinesTextColor);
  EXPECT_EQ(d.validMask, kDefinesTextFont | kDefinesTextFace | kDefinesTextSize | kDefinesTextColor);
  EXPECT_EQ(d.penSize, 0);
}

TEST(FormatDefinition, ApplyToPortAndMeasuring) {
  CBoxFontBackend font(7);
  SetFontBackend(&font);
  CGrafPtr port = CreateNewPort();
  {
    // ApplyToPort takes no port and draws on the current one, which the saver sets. The block ends
    // the saver's life before the port is disposed.
    CPortSaver saver(port);
    FormatDefinition none;
    none.Init();
    none.ApplyToPort();
    EXPECT_EQ(port->txFont, 0);
    FormatDefinition d = TextFormat(kFontIDCourier, 0x0102, 0x1000A);
    d.penSize = 3;
    d.foreColor = {0xFFFF, 0, 0};
    d.textColor = {0, 0, 0xFFFF};
    d.definedMask |= kDefinesPenSize | kDefinesForeColor | kDefinesTextColor;
    d.ApplyToPort();
    EXPECT_EQ(port->pnSize, (Point{3, 3}));
    EXPECT_EQ(port->txFont, kFontIDCourier);
    EXPECT_EQ(port->txFace, 0x02);  // low bits of the face
    EXPECT_EQ(port->txSize, 10);    // low 16 bits of the size
    EXPECT_EQ(port->rgbFgColor, (RGBColor{0, 0, 0xFFFF}));  // the text colour comes last
    EXPECT_EQ(d.MaxCharWidth("abc"), 7);
    EXPECT_EQ(d.MaxCharWidth(""), 0);
    EXPECT_TRUE(d.IsFixedPitch("abc"));
    EXPECT_FALSE(d.IsFixedPitch(""));
    // The literal is split because a hex escape takes every hex digit that follows, so "\x01b"
    // would be one character. The widths are 7, 0 and 7, hence not fixed pitch.
    EXPECT_FALSE(d.IsFixedPitch("a\x01" "b"));  // control characters are 0 wide
    // Measuring leaves the current port alone.
    EXPECT_EQ(GetQDGlobalsThePort(), port);
  }
  DisposePort(port);
  // The backend is a local object, so the global pointer to it must be cleared before it goes out
  // of scope.
  SetFontBackend(nullptr);
}

// Indexes start at 1, which leaves 0 free to mean not found. Lookup follows Equals, so a record
// that differs only in validMask shares the existing entry.
TEST(FormatArray, FindOrAddSharesEqualEntries) {
  TFormatArray table;
  EXPECT_EQ(table.FindOrAddDefinition(TextFormat(3, 0, 9)), 1);
  EXPECT_EQ(table.FindOrAddDefinition(TextFormat(3, 0, 12)), 2);
  FormatDefinition d = TextFormat(3, 0, 12);
  d.validMask = 0;
  EXPECT_EQ(table.FindOrAddDefinition(d), 2);
  EXPECT_EQ(table.GetCount(), 2);
  EXPECT_EQ(table.FindDefinition(TextFormat(4, 0, 12)), 0);

  FormatDefinition got = TextFormat(9, 9, 9);
  got.validMask = 0;
  // The table's own entry is made mixed, yet the copy handed out must come back with every defined
  // attribute valid.
  table.At(2).validMask = 0;
  table.GetDefinition(2, got);
  EXPECT_EQ(got.textSize, 12);
  EXPECT_EQ(got.validMask, got.definedMask);
  for (ArrayIndex_AC outside : {0, 3}) {
    FormatDefinition empty = TextFormat(9, 9, 9);
    table.GetDefinition(outside, empty);
    EXPECT_EQ(empty.definedMask, 0u);
    EXPECT_EQ(empty.validMask, 0u);
    EXPECT_EQ(empty.textFont, 9);  // the caller's record otherwise
  }
}

TEST_F(StreamVersion, TableKeepsOnlyMarkedEntries) {
  TFormatArray table;
  for (int32_t size : {9, 10, 11}) table.FindOrAddDefinition(TextFormat(3, 0, size));
  table.ClearSaveMarks();
  CMemoryStream_AC none;
  table.WriteTable(none);
  EXPECT_EQ(ToHex(none.BytesAsString()), H("00000000"));

  EXPECT_EQ(table.MarkForSave(3).textSize, 11);
  CMemoryStream_AC out;
  table.WriteTable(out);
  EXPECT_EQ(out.GetSize(), 4 + kFormatDefinitionSize);

  TFormatArray read;
  // An entry already present shows that ReadTable replaces the contents and does not append.
  read.FindOrAddDefinition(TextFormat(1, 1, 1));
  gStreamVersion = kCurrentStreamVersion;
  CMemoryStream_AC in(out.BytesAsString());
  read.ReadTable(in);
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_EQ(read.At(1).textSize, 11);
  // The entry was third in the table that wrote it but is first here, so saved index 3 maps to 1.
  // Entry 2 was not marked, hence not written, and asking for it throws.
  EXPECT_EQ(read.IndexForSavedIndex(3), 1);
  EXPECT_THROW(read.IndexForSavedIndex(2), std::logic_error);

  CMemoryStream_AC empty(none.BytesAsString());
  read.ReadTable(empty);
  EXPECT_EQ(read.GetCount(), 0);
}

TEST_F(StreamVersion, OldTablesAndDamagedCounts) {
  // An old table: the 8-byte header, then definitions of 126 bytes.
  std::string old = HexBytes("0102030405060708 00000002") + std::string(2 * 126, '\0');
  gStreamVersion = 0x01507FFF;
  TFormatArray table;
  CMemoryStream_AC in(old);
  table.ReadTable(in);
  EXPECT_EQ(table.GetCount(), 2);
  // The whole input is consumed: 8 header bytes, 4 for the count and 2 * 126 for the definitions,
  // 264 in all.
  EXPECT_EQ(in.GetPosition(), int64_t(old.size()));
  // The last entry carrying a saved index answers.
  EXPECT_EQ(table.IndexForSavedIndex(0), 2);

  gStreamVersion = kCurrentStreamVersion;
  // One count is far beyond the 90 bytes that follow, the other is negative when read as signed.
  // Both must throw.
  for (const char* count : {"7FFFFFFF", "FFFFFFFF"}) {
    CMemoryStream_AC damaged(HexBytes(count) + std::string(90, '\0'));
    EXPECT_THROW(table.ReadTable(damaged), CException_AC) << count;
  }
}

}  // namespace
