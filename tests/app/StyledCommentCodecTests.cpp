// The Get-Info models keep their comments as the engine's stored documents through the codec
// that start-up installs.
#include <gtest/gtest.h>

#include <string>

#include "app/GeneralInfo.h"
#include "app/StyledCommentCodec.h"
#include "platform/core/Streams.h"
#include "tests/textengine/EngineTestSupport.h"

namespace {

std::string Bytes(Handle h) { return HandleToString(h); }

int16_t ReadInto(StyledDoc doc, const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  int32_t position = 4;
  return ReadStyledDoc(doc, &position, kTextObjectKeys, int32_t(std::size(kTextObjectKeys)), ReadFileIOProc, &stream);
}

}  // namespace

TEST_F(EngineTest, GetInfoModelsStoreTheirCommentsThroughTheEngine) {
  InstallTextEngineCommentCodec();
  TGeneralInfo info(nullptr, "pUC19");
  const std::string text = "High copy number\rlacZ alpha";
  info.SetCommentText(text.data(), int32_t(text.size()));
  ASSERT_TRUE(info.HasComment());
  CHandleOwner plain(info.GetCommentText());
  EXPECT_EQ(Bytes(plain.Get()), text);
  // The comment is the engine's stored document in the default comment style, not the plain text.
  StyledDoc doc = NewStyledDoc(&fGlobals);
  ASSERT_EQ(ReadInto(doc, Bytes(info.GetComment())), 0);
  EXPECT_EQ(GetFontInfoName(StyleFont(doc, StyleInfoAt(doc, 0))), "Geneva");
  EXPECT_EQ(StyleInfoAt(doc, 0)->pointSize, 9 << 16);
  DisposeStyledDoc(doc);
  // Kept through the model's stream.
  CMemoryStream_AC stream;
  info.WriteTo(stream);
  stream.SetPosition(0);
  TGeneralInfo copy;
  copy.ReadFrom(stream);
  CHandleOwner copied(copy.GetCommentText());
  EXPECT_EQ(Bytes(copied.Get()), text);
  InstallStyledCommentCodec({}, {});
  EXPECT_EQ(GetStyledCommentCodec(), nullptr);
}
