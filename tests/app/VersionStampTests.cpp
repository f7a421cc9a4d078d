/*
 * Checks how version stamps are written and read back in memory streams and files, and how a
 * refused stamp is reported. The plain reader answers a code, fills in the version and leaves the
 * stream just past the stamp; the file and clipboard readers turn a refusal into an alert and then
 * a silent exception. The program-wide gStreamVersion is shared state that the file reader sets,
 * so its value carries over from one step to the next. The byte swaps at the end are tested by
 * swapping the same bytes twice.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/support/TestSupport.h"

using quillon::test::HexBytes;
using quillon::test::TempDir;

namespace {

constexpr int32_t kCurrent = kCurrentStreamVersion;

std::string Stamp(int32_t version, int32_t oldest) {
  CMemoryStream_AC s;
  WriteVersionStamp(s, version, oldest);
  return s.BytesAsString();
}

TEST(VersionStamp, ReadingTheEdgeCases) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t oldestReadable;
    int16_t code;
    int32_t version;
    int64_t consumed;
  };
  // A first long below 0x00090000, compared as signed, is the packed form: 0x00080006 holds
  // version 8 in its high half and oldest reader 6 in its low half. From 0x00090000 on, a second
  // long holds the oldest reader. So 0xFFFE0001 is packed too, as version -2 with oldest reader 1,
  // and an oldest reader above the version makes the stamp inconsistent.
  const Case cases[] = {
      {"packed 8/6", HexBytes("00 08 00 06  FF FF FF FF"), 0, 0, 8, 4},
      {"two values from 0x00090000", HexBytes("00 09 00 00  00 00 00 05"), 0, 0, 0x90000, 8},
      {"negative first value is packed", HexBytes("FF FE 00 01"), 0, kStampInconsistent, -2, 4},
      {"current", Stamp(kCurrent, 6), 0, 0, kCurrent, 8},
      {"current but oldest above it", Stamp(kCurrent, kCurrent + 1), 0, kStampInconsistent, kCurrent, 8},
      {"newer, readable by this one", Stamp(kCurrent + 1, kCurrent), 0, 0, kCurrent + 1, 8},
      {"newer, not readable", Stamp(kCurrent + 1, kCurrent + 1), 0, kStampTooNew, kCurrent + 1, 8},
      {"7 where 8 is the oldest read", HexBytes("00 07 00 06"), 8, kStampTooOld, 7, 4},
      {"7 where every older is read", HexBytes("00 07 00 06"), 0, 0, 7, 4},
  };
  for (const Case& c : cases) {
    CMemoryStream_AC s(c.bytes);
    int32_t version = 0;
    // The version is filled in and the whole stamp consumed even when the code refuses it, so a
    // caller can still name the version it met.
    EXPECT_EQ(ReadVersionStamp(s, c.oldestReadable, kCurrent, version), c.code) << c.what;
    EXPECT_EQ(version, c.version) << c.what;
    EXPECT_EQ(s.GetPosition(), c.consumed) << c.what;
    // Skipping must make the same choice between 4 and 8 bytes as reading does, or whatever
    // follows the stamp would be read from the wrong place.
    CMemoryStream_AC skip(c.bytes);
    SkipVersionStamp(skip);
    EXPECT_EQ(skip.GetPosition(), c.consumed) << c.what;
  }
  // ReadVersionStampCode leaves the program-wide version alone; naming it as the variable fills it.
  gStreamVersion = 123;
  CMemoryStream_AC s(Stamp(kCurrent + 1, kCurrent));
  EXPECT_EQ(ReadVersionStampCode(s, 0, kCurrent), 0);
  EXPECT_EQ(gStreamVersion, 123);
  s.SetPosition(0);
  EXPECT_EQ(ReadVersionStamp(s, 0, kCurrent, gStreamVersion), 0);
  EXPECT_GT(gStreamVersion, kCurrent);
  // A stream that ends inside the stamp fails with end-of-file.
  CMemoryStream_AC cut(HexBytes("01 50 90 05 00 00"));
  // The first long, 0x01509005, calls for a second one, but only two bytes are left.
  try {
    ReadVersionStampCode(cut, 0, kCurrent);
    FAIL();
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), eofErr);
  }
}

TEST(VersionStamp, WritersPutTheStampsTheFormatsNeed) {
  CMemoryStream_AC s;
  s.WriteLong(0x77777777);
  WriteCurrentVersionStamp(s);
  EXPECT_EQ(quillon::test::ToHex(s.BytesAsString()), "77 77 77 77 01 50 90 05 00 00 00 08");
  WriteFileVersionStamp(s, kCurrent, kOldestFileReader);  // goes to offset 0
  // The eight bytes cover the filler and the first half of the earlier stamp, whose second half,
  // 00 00 00 08, is still there at the end.
  EXPECT_EQ(quillon::test::ToHex(s.BytesAsString()), "01 50 90 05 00 00 00 06 00 00 00 08");
}

// Error 0 together with kSilentMessage marks a failure that has already been shown to the user;
// callers check the alert itself afterwards.
void ExpectSilentFailure(const std::function<void()>& f) {
  try {
    f();
    ADD_FAILURE() << "no failure";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), 0);
    EXPECT_EQ(e.GetMessage(), kSilentMessage);
  }
}

TEST(VersionStamp, RefusedFileStampsAreReportedWithTheFileName) {
  TempDir dir;
  TFile file;
  file.SpecifyPath(dir.Path() / "Future.nbk");
  ASSERT_EQ(file.CreateFile(), noErr);
  ASSERT_EQ(file.OpenFile(), noErr);
  FileStream stream(&file);
  struct Case {
    int32_t version, oldest;
    int16_t item;
  };
  // The first stamp needs a newer reader than this one (item 3); the second names an oldest reader
  // above its own version, which is inconsistent (item 1).
  for (Case c : {Case{kCurrent + 1, kCurrent + 1, 3}, Case{0x00100000, 0x00200000, 1}}) {
    WriteFileVersionStamp(stream, c.version, c.oldest);
    // Leaves the position in the middle of the stamp: the file reader has to go back to offset 0
    // by itself.
    stream.SetPosition(6);
    ClearLastAlert();
    ExpectSilentFailure([&] { ReadFileVersionStamp(stream, 0, kCurrent); });
    EXPECT_EQ(gStreamVersion, c.version);  // set before the decision
    EXPECT_EQ(GetLastAlert().id, 1002);
    EXPECT_EQ(GetLastAlert().text, GetIndString(32213, c.item) + "Future.nbk");
  }
  // Too old for a reader that asks for 8 or later: item 2.
  stream.SetPosition(0);
  stream.WriteLong(0x00070006);  // the packed form of version 7
  // Only the first four bytes were replaced. The old second long is still in the file but plays no
  // part, since 0x00070006 is below 0x00090000 and is read as packed.
  ExpectSilentFailure([&] { ReadFileVersionStamp(stream, 8, kCurrent); });
  EXPECT_EQ(GetLastAlert().text, GetIndString(32213, 2) + "Future.nbk");
  EXPECT_FALSE(GetIndString(32213, 2).empty());

  WriteFileVersionStamp(stream, kCurrent, 6);
  ClearLastAlert();
  ReadFileVersionStamp(stream, 0, kCurrent);
  EXPECT_EQ(GetLastAlert().id, 0);
  EXPECT_EQ(stream.GetPosition(), 8);
}

TEST(VersionStamp, RefusedClipboardStampsAndReportedErrors) {
  CMemoryStream_AC s(Stamp(kCurrent + 1, kCurrent + 1));
  // The alert is put together from two strings: item 5 as the context, then the reason by code, 2
  // for too new, 3 for too old and 1 for inconsistent.
  ExpectSilentFailure([&] { ReadCurrentVersionStamp(s); });
  EXPECT_EQ(GetLastAlert().text, GetIndString(1009, 5) + GetIndString(1009, 2));
  CMemoryStream_AC old(HexBytes("00 07 00 06"));
  ExpectSilentFailure([&] { ReadCurrentVersionStamp(old); });
  EXPECT_EQ(GetLastAlert().text, GetIndString(1009, 5) + GetIndString(1009, 3));

  ReportVersionStampError(kStampInconsistent, GetIndString(9109, 1));
  EXPECT_EQ(GetLastAlert().text, GetIndString(9109, 1) + GetIndString(1009, 1));
  // A code with no reason string of its own leaves just the context.
  ReportVersionStampError(-1, "context ");
  EXPECT_EQ(GetLastAlert().text, "context ");
}

TEST(VersionStamp, ByteSwapsReverseEachValueAndUndoThemselves) {
  struct Case {
    const char* name;
    void* (*swap)(void*);
    std::string before, after;
  };
  const Case cases[] = {
      {"short", ByteSwapShort, "0102", "0201"},
      {"long", ByteSwapLong, "01020304", "04030201"},
      {"point", ByteSwapPoint, "01020304", "02010403"},
      {"colour", ByteSwapRGBColor, "010203040506", "020104030605"},
      {"rect", ByteSwapRect, "0102030405060708", "0201040306050807"},
      {"second short", ByteSwapSecondShort, "01020304", "01020403"},
      {"three longs", ByteSwapThreeLongs, "0102030405060708090A0B0C", "04030201080706050C0B0A09"},
  };
  for (const Case& c : cases) {
    std::string bytes = HexBytes(c.before);
    // Each swap works in place and returns the pointer it was given.
    EXPECT_EQ(c.swap(bytes.data()), bytes.data()) << c.name;
    EXPECT_EQ(bytes, HexBytes(c.after)) << c.name;
    c.swap(bytes.data());
    EXPECT_EQ(bytes, HexBytes(c.before)) << c.name;
  }
  // The graphic frame: 16-bit values at 0-13, 14-31, 58-59, 60-65 and 74-79; patterns and the
  // bytes 56-57 stay.
  std::string frame(80, '\0');
  std::iota(frame.begin(), frame.end(), char(0));
  std::string swapped = frame;
  ByteSwapGraphicFrame(swapped.data());
  for (size_t i = 0; i < 80; ++i) {
    // The swapped ranges start and end on even offsets, so i ^ 1 stays inside them: byte 58 trades
    // with 59, while byte 40 stays. As the 80 bytes all differ, a misplaced one shows.
    bool swaps = i < 32 || (i >= 58 && i < 66) || i >= 74;
    size_t partner = swaps ? (i ^ 1) : i;
    EXPECT_EQ(swapped[i], frame[partner]) << "byte " << i;
  }
  ByteSwapGraphicFrame(swapped.data());
  EXPECT_EQ(swapped, frame);
}

}  // namespace
