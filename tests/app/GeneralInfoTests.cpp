/*
 * Tests the model that holds an object's name, dates, comment, sizes and window frame, and the
 * stream layout that carries them. Comments pass through one globally installed codec, so a test
 * that sets a comment installs a codec first. The layout is checked by adding up block sizes and
 * by seeking to offsets worked out from the lengths of the names used.
 */
#include <gtest/gtest.h>

#include "app/GeneralInfo.h"
#include "platform/core/Dates.h"
#include "platform/core/Streams.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Engine data stand-in: a style marker byte, then the text.
class CTestCommentCodec : public MStyledCommentCodec {
 public:
  CTestCommentCodec() { SetStyledCommentCodec(this); }
  ~CTestCommentCodec() override { SetStyledCommentCodec(nullptr); }
  // Keeps the style it was handed, so a test can check the default style the model chooses.
  Handle MakeStyledData(const std::string& text, const CommentStyle& style) override {
    fStyle = style;
    return StringToHandle("S" + text);
  }
  std::string PlainText(Handle data) override { return HandleToString(data).substr(1); }
  CommentStyle fStyle;
};

class CSizedInfo : public TGeneralInfo {
 public:
  using TGeneralInfo::TGeneralInfo;
  void ComputeSizes() override {
    ++fComputed;
    fMemorySize = 100;
    fDiskSize = 200;
  }
  int fComputed = 0;
};

TEST(GeneralInfo, ModelsOfOneSecondGetDistinctDates) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const uint32_t before = GetDateTime();
    TGeneralInfo a, b, c;
    // The expected dates hold only if all three models were made within the second read into
    // before.
    if (GetDateTime() != before) continue;  // crossed a second: try again
    uint32_t ca, cb, cc, m;
    a.GetDates(ca, m);
    b.GetDates(cb, m);
    c.GetDates(cc, m);
    // Each model's date differs from the one made just before it: the second's own value and the
    // next one take turns (which comes first depends on the models made earlier in that second).
    EXPECT_TRUE(ca == before || ca == before + 1) << ca - before;
    // With before at 1000, the three dates are 1000, 1001, 1000 or 1001, 1000, 1001.
    EXPECT_EQ(cb, ca == before ? before + 1 : before);
    EXPECT_EQ(cc, ca);
    return;
  }
  FAIL() << "the clock never stayed within one second";
}

TEST(GeneralInfo, StreamRoundTripWithAndWithoutSizes) {
  CTestCommentCodec codec;
  CSizedInfo info(nullptr, "Figure 1");
  info.SetCommentText("note", 4);
  info.SetWindowFrame(1, 2, 3, 4);
  CMemoryStream_AC outOfDate;
  info.WriteTo(outOfDate);
  // name block (4 + 9), dates (8), flag 1 and no sizes, comment (4 + 5), frame (16)
  EXPECT_EQ(outOfDate.GetSize(), 13 + 8 + 1 + 9 + 16);

  int32_t memory = 0, disk = 0;
  info.GetSizes(memory, disk);
  // Writing did not compute the sizes; the first GetSizes does, and the second reuses the result.
  EXPECT_EQ(info.fComputed, 1);
  info.GetSizes(memory, disk);
  EXPECT_EQ(info.fComputed, 1);
  CMemoryStream_AC current;
  info.WriteTo(current);
  // The two sizes now follow the flag at four bytes each, so 47 bytes become 55.
  EXPECT_EQ(current.GetSize(), outOfDate.GetSize() + 8);

  current.SetPosition(0);
  CSizedInfo back;
  back.ReadFrom(current);
  EXPECT_EQ(back.GetName(), "Figure 1");
  EXPECT_FALSE(back.SizesOutOfDate());
  back.GetSizes(memory, disk);
  EXPECT_EQ(memory, 100);
  // Sizes that came with the stream count as current, so nothing is recomputed.
  EXPECT_EQ(back.fComputed, 0);
  CHandleOwner text(back.GetCommentText());
  EXPECT_EQ(HandleToString(text.Get()), "note");
  EXPECT_EQ(back.GetWindowFrame()[2], 3);

  outOfDate.SetPosition(0);
  back.ReadFrom(outOfDate);
  // The shorter stream's flag also discards the sizes this model already held; they are not
  // carried over from the previous read.
  EXPECT_TRUE(back.SizesOutOfDate());
  back.GetSizes(memory, disk);
  EXPECT_EQ(back.fComputed, 1);
}

TEST(GeneralInfo, ClearedCommentIsStoredAsNone) {
  CTestCommentCodec codec;
  TGeneralInfo info(nullptr, "x");
  info.SetCommentText("abc", 3);
  EXPECT_EQ(codec.fStyle.size, 9);
  EXPECT_EQ(codec.fStyle.face, 0);
  ASSERT_TRUE(info.HasComment());
  // A length of 0 clears the comment, whatever the text pointer holds.
  info.SetCommentText("abc", 0);
  EXPECT_FALSE(info.HasComment());
  CMemoryStream_AC stream;
  info.WriteTo(stream);
  stream.SetPosition(4 + 2 + 8 + 1);  // name, dates, flag
  // Where a comment's length would stand, -1 means there is none.
  EXPECT_EQ(stream.ReadLong(), -1);
  CHandleOwner text(info.GetCommentText());
  EXPECT_EQ(GetHandleSize(text.Get()), 0u);
}

TEST(GeneralInfo, CopiesKeepContentAndTakeANewModificationDate) {
  TGeneralInfo info(nullptr, "Seq");
  CMemoryStream_AC stream;
  info.WriteTo(stream);
  // Date the original back so that the copy's date visibly moves.
  stream.SetPosition(4 + 4 + 4);
  // Offset 12 is the modification date: 4 bytes of block length, 4 for "Seq" with its length byte,
  // and 4 of creation date.
  stream.WriteUnsignedLong(1000);
  stream.SetPosition(0);
  info.ReadFrom(stream);
  std::unique_ptr<TGeneralInfo> copy(info.Clone());
  uint32_t created = 0, modified = 0;
  copy->GetDates(created, modified);
  EXPECT_EQ(copy->GetName(), "Seq");
  EXPECT_NE(modified, 1000u);
  EXPECT_EQ(copy->GetOwner(), nullptr);
}

TEST(GeneralInfo, DamagedStreamsLeaveTheModelAlone) {
  TGeneralInfo info(nullptr, "Keep");
  CMemoryStream_AC stream;
  stream.WriteLong(0x7FFFFFF0);  // a name longer than the stream
  stream.SetPosition(0);
  // The read must fail before it changes the model, so the old name is checked after the error.
  EXPECT_NE(quillon::test::ErrorOf([&] { info.ReadFrom(stream); }), 0);
  EXPECT_EQ(info.GetName(), "Keep");
}

}  // namespace

namespace {

TEST(GeneralInfo, ACodecOfTwoFunctionsWritesAndReadsComments) {
  InstallStyledCommentCodec(
      [](const std::string& text, const CommentStyle& style) { return StringToHandle(char(style.size) + text); },
      [](Handle data) { return HandleToString(data).substr(1); });
  TGeneralInfo info(nullptr, "x");
  info.SetCommentText("primer site", 11);
  // The leading byte is the default style size, 9, which this codec puts before the text.
  EXPECT_EQ(HandleToString(info.GetComment()), "\x09primer site");
  CHandleOwner text(info.GetCommentText());
  EXPECT_EQ(HandleToString(text.Get()), "primer site");
  InstallStyledCommentCodec({}, {});
  EXPECT_EQ(GetStyledCommentCodec(), nullptr);
  // The model still has its styled data, but without a codec it cannot be turned into text, and
  // asking for it is an error rather than an empty comment.
  EXPECT_EQ(quillon::test::ErrorOf([&] { CHandleOwner again(info.GetCommentText()); }), paramErr);
}

}  // namespace
