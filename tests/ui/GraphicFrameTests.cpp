#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeDialogs.h"
#include "tests/support/TestSupport.h"
#include "ui/FormatString.h"
#include "ui/GraphicFrame.h"

namespace fs = std::filesystem;
using quillon::test::FakeDialog;
using quillon::test::FakeDialogs;
using quillon::test::FakeMenus;
using quillon::test::HexBytes;
using quillon::test::ToHex;
using quillon::test::WriteFileBytes;

namespace {

std::string Stored(const GraphicFrame& frame) {
  CMemoryStream_AC stream;
  WriteGraphicFrame(stream, frame);
  return stream.BytesAsString();
}

GraphicFrame Read(const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  GraphicFrame frame;
  ReadGraphicFrame(stream, frame);
  return frame;
}

TEST(GraphicFrames, TheDefaultRecordIsStoredFieldByFieldIn80Bytes) {
  const std::string bytes = Stored(GraphicFrame());
  ASSERT_EQ(bytes.size(), 80u);
  // Count 0; widths 1 1 1; gaps 3 1 1; three black colours; three solid patterns; shadow off and
  // the unused byte; shadow size 1; black; solid; the spare colour white.
  EXPECT_EQ(ToHex(bytes), ToHex(HexBytes("0000" "000100010001" "000300010001" + std::string(36, '0') +
                                         std::string(48, 'F') + "00" "00" "0001" + std::string(12, '0') +
                                         std::string(16, 'F') + std::string(12, 'F'))));
}

TEST(GraphicFrames, ReadingTakesAnyNonZeroShadowByteAndSkipsTheUnusedOne) {
  GraphicFrame frame;
  frame.lineCount = 2;
  frame.width[1] = 4;
  frame.shadow = true;
  frame.shadowSize = 3;
  frame.color[0] = RGBColor{1, 2, 3};
  std::string bytes = Stored(frame);
  bytes[56] = char(7);
  bytes[57] = char(0x55);
  const GraphicFrame back = Read(bytes);
  EXPECT_TRUE(back.shadow);
  EXPECT_TRUE(EqualGraphicFrames(back, frame));
  EXPECT_EQ(Stored(back), Stored(frame));
}

TEST(GraphicFrames, Comparison) {
  GraphicFrame a, b;
  b.shadow = true;  // no lines: nothing else is compared
  EXPECT_TRUE(EqualGraphicFrames(a, b));
  a.lineCount = b.lineCount = 1;
  b.shadow = false;
  b.shadowPattern.pat[3] = 0;  // the shadow pattern is never compared
  EXPECT_TRUE(EqualGraphicFrames(a, b));
  b.pattern[0].pat[0] = 0x55;  // a line in use differs
  EXPECT_FALSE(EqualGraphicFrames(a, b));
  b = a;
  b.pattern[2].pat[0] = 0x55;  // a line not in use
  EXPECT_TRUE(EqualGraphicFrames(a, b));
  b.spareColor = RGBColor{};
  EXPECT_FALSE(EqualGraphicFrames(a, b));
}

TEST(GraphicFrames, Margins) {
  struct Case {
    int16_t lines;
    bool shadow;
    VRect margins;
  } cases[] = {
      {0, false, {0, 0, 0, 0}},
      {1, false, {-4, -4, 4, 4}},     // a one-line frame grows the bounds by 4
      {0, true, {0, 0, 1, 1}},        // the shadow counts without lines
      {3, true, {-8, -8, 9, 9}},      // (1 + 3) + (1 + 1) + (1 + 1), shadow 1
      {7, false, {-8, -8, 8, 8}},     // a stored count above 3 uses the three lines
  };
  for (const Case& c : cases) {
    GraphicFrame frame;
    frame.lineCount = c.lines;
    frame.shadow = c.shadow;
    EXPECT_EQ(GetGraphicFrameMargins(frame), c.margins) << c.lines << " " << c.shadow;
  }
}

TEST(GraphicFrames, TheFormatAttributeCarriesTheStoredBytesOrIsMixed) {
  GraphicFrame frame;
  frame.lineCount = 1;
  frame.gap[0] = 9;
  TFormatString format;
  PutGraphicFrameAttribute(frame, format, true);
  GraphicFrame back;
  bool hasValue = false;
  ASSERT_TRUE(GetGraphicFrameAttribute(back, format, hasValue));
  EXPECT_TRUE(hasValue);
  EXPECT_EQ(Stored(back), Stored(frame));
  int32_t length = 80;
  uint8_t bytes[80];
  ASSERT_TRUE(format.GetAttributeValue(kFormatGraphicFrame, length, bytes));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 80), Stored(frame));
  PutGraphicFrameAttribute(frame, format, false);
  GraphicFrame untouched;
  ASSERT_TRUE(GetGraphicFrameAttribute(untouched, format, hasValue));
  EXPECT_FALSE(hasValue);
  EXPECT_EQ(untouched.gap[0], 3);
}

// Widths, gaps and shadow sizes that the drawing's 16-bit insets cannot take, or negative pens,
// are damage when read from a store; in a format value they count as no frame.
TEST(GraphicFrames, MeasuresOutOfRangeAreRefusedOnReading) {
  struct Case {
    int offset;  // of the int16 in the stored record
    int16_t value;
    bool valid;
  } cases[] = {{2, 999, true}, {2, 1000, false}, {6, 32767, false}, {8, 0, true}, {12, -1, false},
               {10, 32000, false}, {58, -3, false}, {58, 999, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string bytes = Stored(GraphicFrame());
    bytes[size_t(c.offset)] = char(uint16_t(c.value) >> 8);
    bytes[size_t(c.offset) + 1] = char(uint16_t(c.value) & 0xFF);
    if (c.valid) {
      EXPECT_NO_THROW(Read(bytes));
    } else {
      EXPECT_THROW(Read(bytes), CException_AC);
    }
    TFormatString format;
    format.SetAttribute(kFormatGraphicFrame, 80, reinterpret_cast<const uint8_t*>(bytes.data()));
    GraphicFrame frame;
    bool hasValue = false;
    ASSERT_TRUE(GetGraphicFrameAttribute(frame, format, hasValue));
    EXPECT_EQ(hasValue, c.valid);
  }
}

// The list file in a throw-away data folder, menu 99 with its four fixed items.
class GraphicFrameList : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPreferencesAndDataFolders();
    fMenus.menus[kGraphicFrameMenuID] = std::vector<Str255>(4, "fixed");
    SetAlertPresenter([this](const AlertContent&) {
      ++fAlerts;
      return int16_t(1);
    });
    fs::remove(ListFile());
  }
  void TearDown() override {
    SetAlertPresenter({});
    FreePreferencesAndDataFolders();
  }
  static fs::path ListFile() {
    return gDataFolderRegistry->LocateFolderPath(kMiscDataFolder) / MacRomanToUTF8(GetIndString(kFormatListFileNames, 3));
  }
  FakeMenus fMenus;
  FakeDialogs fDialogs;
  int fAlerts = 0;
};

TEST_F(GraphicFrameList, FramesAreSortedMirroredSavedAndReadBack) {
  GraphicFrame thick;
  thick.lineCount = 2;
  thick.width[1] = 5;
  {
    TGraphicFrameList list;
    list.AddFrame("B", thick);
    list.AddFrame("A", GraphicFrame());
    EXPECT_EQ(fMenus.menus[kGraphicFrameMenuID][4], "A");  // item 5
    EXPECT_EQ(fMenus.menus[kGraphicFrameMenuID][5], "B");  // item 6
    EXPECT_TRUE(list.IsChanged());
    list.Save();
    EXPECT_FALSE(list.IsChanged());
  }
  const std::string file = quillon::test::ReadFileBytes(ListFile());
  // Stamp, count 2, then "A" and its frame, "B" and its frame.
  ASSERT_EQ(file.size(), 8u + 4 + 2 * (2 + 80));
  CMemoryStream_AC head(file.substr(0, 16));
  EXPECT_EQ(head.ReadLong(), kCurrentStreamVersion);
  EXPECT_EQ(head.ReadLong(), 6);
  EXPECT_EQ(head.ReadLong(), 2);
  EXPECT_EQ(file.substr(12, 2), std::string("\x01" "A", 2));
  EXPECT_EQ(file.substr(14 + 80, 2), std::string("\x01" "B", 2));
  fMenus.menus[kGraphicFrameMenuID].resize(4);
  TGraphicFrameList again;
  again.Load();
  ASSERT_EQ(again.GetCount(), 2);
  EXPECT_TRUE(EqualGraphicFrames(again.GetEntryFrame(2), thick));
  EXPECT_EQ(fMenus.menus[kGraphicFrameMenuID].size(), 6u);
}

TEST_F(GraphicFrameList, OldFilesHold512ByteRecords) {
  CMemoryStream_AC file;
  WriteVersionStamp(file, 0x01507FFF, 6);
  file.WriteLong(2);
  for (const char* name : {"First", "Second"}) {
    std::string field(256, '\0');
    field[0] = char(std::strlen(name));
    field.replace(1, std::strlen(name), name);
    file.WriteBytes(field.data(), 256);
    GraphicFrame frame;
    frame.lineCount = name[0] == 'F' ? 1 : 3;
    WriteGraphicFrame(file, frame);
    const std::string spare(176, 'x');
    file.WriteBytes(spare.data(), 176);
  }
  WriteFileBytes(ListFile(), file.BytesAsString());
  TGraphicFrameList list;
  list.Load();
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItemName(2), "Second");
  EXPECT_EQ(list.GetEntryFrame(1).lineCount, 1);
  EXPECT_EQ(list.GetEntryFrame(2).lineCount, 3);
}

TEST_F(GraphicFrameList, ACountTheFileCannotHoldIsRefusedBeforeAnythingIsMade) {
  CMemoryStream_AC file;
  WriteVersionStamp(file, kCurrentStreamVersion, 6);
  file.WriteLong(0x7FFFFFFF);
  file.WriteByte(1);
  file.WriteByte('A');
  WriteGraphicFrame(file, GraphicFrame());
  WriteFileBytes(ListFile(), file.BytesAsString());
  TGraphicFrameList list;
  EXPECT_THROW(list.Load(), CException_AC);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(fMenus.menus[kGraphicFrameMenuID].size(), 4u);
}

TEST_F(GraphicFrameList, TheNameDialogWithPickOffKeepsTheSelectionsFrame) {
  FakeDialog named;
  named.user = [](FakeDialog& d) { d.texts['name'] = "Thin"; };
  named.dismisser = 'ok  ';
  fDialogs.Expect(named);
  TGraphicFrameList list;
  Str255 name;
  GraphicFrame frame;
  frame.lineCount = 2;
  EXPECT_TRUE(list.AskNewFrame(false, name, frame));
  EXPECT_EQ(name, "Thin");
  EXPECT_EQ(frame.lineCount, 2);
  ASSERT_EQ(fDialogs.Posed().size(), 1u);
  EXPECT_EQ(fDialogs.Posed()[0].view, kAskFrameNameView);
  EXPECT_TRUE(fDialogs.Posed()[0].on.at('sele'));
  // With an empty name the short text for new things is offered.
  EXPECT_EQ(fDialogs.Posed()[0].shownTexts.at('name'), GetIndString(1007, 1));
}

}  // namespace
