/*
 * Pins down the byte layout of the streams and the error code for each kind of bad input. The
 * tests write values, compare the raw bytes as hex, then rewind and read them back in the same
 * order. Failing reads go through ErrorOf, which turns a thrown CException_AC into a number to
 * compare. Memory, handle-backed and counting streams are covered.
 */
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/support/TestSupport.h"

using quillon::test::HexBytes;
using quillon::test::ToHex;

namespace {

// Gives 0 when f finishes normally; an exception of another type passes through and fails the
// test.
int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CException_AC& e) {
    return e.GetError();
  }
  return 0;
}

TEST(Streams, NumbersAreStoredBigEndianForEveryWidth) {
  CMemoryStream_AC s;
  s.WriteChar(-2);
  s.WriteByte(0xAB);
  s.WriteShort(0x1234);
  s.WriteUnsignedShort(0xFEDC);
  s.WriteLong(0x01509005);
  s.WriteUnsignedLong(0x80000001u);
  s.WriteLongLong(0x0102030405060708LL);
  s.WriteFloat(1.0f);
  s.WriteDouble(-2.0);
  s.WriteOSType('Quil');
  s.WriteBoolean(true);
  EXPECT_EQ(ToHex(s.BytesAsString()),
            "FE AB 12 34 FE DC 01 50 90 05 80 00 00 01 01 02 03 04 05 06 07 08 3F 80 00 00 C0 00 "
            "00 00 00 00 00 00 51 75 69 6C 01");
  s.SetPosition(0);
  EXPECT_EQ(s.ReadChar(), -2);
  EXPECT_EQ(s.ReadByte(), 0xAB);
  EXPECT_EQ(s.ReadShort(), 0x1234);
  EXPECT_EQ(s.ReadUnsignedShort(), 0xFEDC);
  EXPECT_EQ(s.ReadLong(), 0x01509005);
  EXPECT_EQ(s.ReadUnsignedLong(), 0x80000001u);
  EXPECT_EQ(s.ReadLongLong(), 0x0102030405060708LL);
  EXPECT_EQ(s.ReadFloat(), 1.0f);
  EXPECT_EQ(s.ReadDouble(), -2.0);
  EXPECT_EQ(s.ReadOSType(), OSType('Quil'));
  EXPECT_TRUE(s.ReadBoolean());
  EXPECT_EQ(s.GetRemaining(), 0);
}

TEST(Streams, WithoutFilterNumbersKeepHostOrder) {
  // Passing false leaves out the byte swapping, so 0x0102 is stored low byte first; the expected
  // text holds on a little-endian host.
  CMemoryStream_AC s(false);
  s.WriteShort(0x0102);
  EXPECT_EQ(ToHex(s.BytesAsString()), "02 01");
}

TEST(Streams, RecordsKeepFieldOrder) {
  CMemoryStream_AC s;
  s.WriteRect(Rect{1, 2, 3, 4});
  s.WritePoint(Point{-1, 5});
  s.WriteRGBColor(RGBColor{0xFFFF, 0, 0x8000});
  EXPECT_EQ(ToHex(s.BytesAsString()), "00 01 00 02 00 03 00 04 FF FF 00 05 FF FF 00 00 80 00");
  s.SetPosition(0);
  EXPECT_EQ(s.ReadRect(), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(s.ReadPoint(), (Point{-1, 5}));
  EXPECT_EQ(s.ReadRGBColor(), (RGBColor{0xFFFF, 0, 0x8000}));
}

TEST(Streams, ReadingPastTheEndFailsWithEofForEveryWidth) {
  const std::vector<std::function<void(CStream_AC&)>> readers = {
      [](CStream_AC& s) { s.ReadByte(); },     [](CStream_AC& s) { s.ReadShort(); },
      [](CStream_AC& s) { s.ReadLong(); },     [](CStream_AC& s) { s.ReadLongLong(); },
      [](CStream_AC& s) { s.ReadDouble(); },   [](CStream_AC& s) { s.ReadPString(); },
      [](CStream_AC& s) { s.ReadRect(); }};
  for (size_t i = 0; i < readers.size(); ++i) {
    // A fresh stream for each reader keeps one failed read from affecting the next.
    CMemoryStream_AC empty;
    EXPECT_EQ(ErrorOf([&] { readers[i](empty); }), eofErr) << "reader " << i;
  }
  // One byte short of a long.
  CMemoryStream_AC s(HexBytes("01 02 03"));
  EXPECT_EQ(ErrorOf([&] { s.ReadLong(); }), eofErr);
}

TEST(Streams, PStringLimitsAndTruncation) {
  CMemoryStream_AC s;
  s.WritePString(std::string(300, 'x'));
  // The 300 characters are cut to the 255 a length byte can hold, plus that byte itself: 256.
  EXPECT_EQ(s.GetSize(), 256);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadPString().size(), 255u);

  CMemoryStream_AC t(HexBytes("05 41 42 43 44 45"));
  EXPECT_EQ(ErrorOf([&] { t.ReadPString(5); }), paramErr);  // the length reaches the maximum
  // Rewinds so that the second try starts at the length byte again. A length of 5 is refused for a
  // maximum of 5 and accepted for 6.
  t.SetPosition(0);
  EXPECT_EQ(t.ReadPString(6), "ABCDE");
  CMemoryStream_AC truncated(HexBytes("05 41 42"));
  EXPECT_EQ(ErrorOf([&] { truncated.ReadPString(); }), eofErr);
}

TEST(Streams, HandleBlocksRoundTripAndRefuseHostileLengths) {
  CMemoryStream_AC s;
  CHandleOwner h(NewHandleFromBytes("abc", 3));
  s.WriteHandle(h.Get());
  s.WriteHandle(nullptr);
  // A null handle is stored as length -1 with no data and comes back as null.
  EXPECT_EQ(ToHex(s.BytesAsString()), "00 00 00 03 61 62 63 FF FF FF FF");
  s.SetPosition(0);
  CHandleOwner back(s.ReadHandle());
  EXPECT_EQ(HandleToString(back.Get()), "abc");
  EXPECT_EQ(s.ReadHandle(), nullptr);

  // A length far beyond the data fails before any allocation is made.
  CMemoryStream_AC hostile(HexBytes("7F FF FF F0 00"));
  // The length is positive but only one byte follows it. DisposeHandle frees the result should the
  // read succeed after all.
  EXPECT_EQ(ErrorOf([&] { DisposeHandle(hostile.ReadHandle()); }), eofErr);
  CMemoryStream_AC negative(HexBytes("80 00 00 00"));
  // A negative length other than the -1 for null is a format error, not an end of file.
  EXPECT_EQ(ErrorOf([&] { DisposeHandle(negative.ReadHandle()); }), badFileFormat);
}

TEST(Streams, HandleStreamGrowsItsHandle) {
  CHandleOwner h(NewHandle(0));
  {
    // The stream works on the handle but h still owns it, so the handle can be checked after the
    // stream is gone.
    CHandleStream_AC s(h.Get());
    s.WriteLong(7);
    // Moves past the four bytes written. The write at position 10 grows the handle to 11 bytes,
    // and the gap from 4 to 9 is zero.
    s.SetPosition(10);
    s.WriteByte(1);
  }
  EXPECT_EQ(GetHandleSize(h.Get()), 11u);
  EXPECT_EQ(ToHex(HandleToString(h.Get())), "00 00 00 07 00 00 00 00 00 00 01");
}

TEST(Streams, CountingStreamCountsWithoutKeeping) {
  CCountingStream_AC c;
  c.WriteLong(1);
  c.WritePString("hello");
  // Four bytes for the long, then a length byte and five characters: 10.
  EXPECT_EQ(c.GetSize(), 10);
  // Nothing was kept to read back, so the error is paramErr and not eofErr.
  EXPECT_EQ(ErrorOf([&] { c.SetPosition(0), c.ReadByte(); }), paramErr);
}

TEST(Streams, NegativePositionIsRefused) {
  CMemoryStream_AC s;
  EXPECT_EQ(ErrorOf([&] { s.SetPosition(-1); }), posErr);
}

}  // namespace
