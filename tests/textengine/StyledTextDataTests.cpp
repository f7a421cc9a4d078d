// Plain text in one style as the engine's stored document (the form of Get-Info comments): the
// same text comes out, the style is the one run of the stored document, and bytes that are not a
// stored document are refused with an error rather than read.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "textengine/StyledTextData.h"
#include "EngineTestSupport.h"

namespace {

std::string Bytes(Handle h) { return HandleToString(h); }

Handle InGeneva(const std::string& text, const PlainTextStyle& style = {}) {
  return MakeStyledTextData(text, "Geneva", style);
}

// Reads stored comment bytes into the document through the engine's own file procedure.
int16_t ReadInto(StyledDoc doc, const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  int32_t position = 4;
  return ReadStyledDoc(doc, &position, kTextObjectKeys, int32_t(std::size(kTextObjectKeys)), ReadFileIOProc, &stream);
}

// The error of a read of the bytes, 0 when they read.
int32_t ReadError(const std::string& bytes) {
  CHandleOwner data(StringToHandle(bytes));
  try {
    (void)StyledTextDataPlainText(data.Get());
  } catch (const CException_AC& e) {
    return e.GetError();
  }
  return 0;
}

}  // namespace

TEST(StyledTextData, TextsComeBackAsTheyWent) {
  std::string paragraphs;
  for (int i = 0; i < 2000; ++i) paragraphs += "Line " + std::to_string(i) + " of a long note.\r";
  const std::string cases[] = {
      "",
      "x",
      "pBR322 cloning vector\rampicillin and tetracycline resistance",
      std::string("Mac Roman \x8A\xA5\xD0 and a tab\there"),
      paragraphs,
      std::string(70000, 'n'),  // one paragraph longer than a text block
  };
  for (const std::string& text : cases) {
    CHandleOwner data(InGeneva(text));
    const std::string bytes = Bytes(data.Get());
    ASSERT_GT(bytes.size(), 24u);
    // The stored end position is the size of the data.
    CMemoryStream_AC stream(bytes);
    EXPECT_EQ(stream.ReadLong(), int32_t(bytes.size()));
    EXPECT_EQ(bytes.substr(4, 4), "FFFF");  // the version item comes first
    EXPECT_EQ(StyledTextDataPlainText(data.Get()), text) << text.size();
  }
}

TEST_F(EngineTest, TheStyleIsTheOneRunOfTheText) {
  PlainTextStyle style;
  style.face = 3;  // bold and italic
  style.size = 14;
  style.color = RGBColor{0xFFFF, 0x1234, 0};
  CHandleOwner data(InGeneva("Promoter region", style));
  const std::string bytes = Bytes(data.Get());

  StyledDoc doc = NewStyledDoc(&fGlobals);
  ASSERT_EQ(ReadInto(doc, bytes), 0);
  EXPECT_EQ(GetStyledDocText(doc, 0, GetStyledDocTextLength(doc)), "Promoter region");
  // One run over the text, then the sentinel.
  ASSERT_EQ(DocRecord(doc)->styleRuns->count, 2);
  for (int32_t at : {0, 7, 14}) {
    const StyleInfo* s = StyleInfoAt(doc, at);
    EXPECT_EQ(GetFontInfoName(StyleFont(doc, s)), "Geneva");
    EXPECT_NE(s->attributes[kAttrBold], 0);
    EXPECT_NE(s->attributes[kAttrItalic], 0);
    EXPECT_EQ(s->attributes[kAttrUnderline], 0);
    EXPECT_EQ(s->pointSize, 14 << 16);
    EXPECT_EQ(s->textColor[0], 0xFFFF);
    EXPECT_EQ(s->textColor[1], 0x1234);
    EXPECT_EQ(s->textColor[2], 0);
  }
  DisposeStyledDoc(doc);

  // An empty note keeps the style as the one typing starts in.
  CHandleOwner empty(InGeneva("", style));
  StyledDoc blank = NewStyledDoc(&fGlobals);
  ASSERT_EQ(ReadInto(blank, Bytes(empty.Get())), 0);
  EXPECT_EQ(GetStyledDocTextLength(blank), 0);
  EXPECT_EQ(StylesOf(blank)[0].pointSize, 14 << 16);
  DisposeStyledDoc(blank);
}

TEST(StyledTextData, BrokenCommentsFailCleanly) {
  CHandleOwner data(InGeneva("a comment that will be broken\rin several ways"));
  const std::string good = Bytes(data.Get());
  auto withEnd = [&](int32_t end) {
    CMemoryStream_AC s(good);
    s.WriteLong(end);
    return s.BytesAsString();
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"shorter than the end position", good.substr(0, 3)},
      {"end position past the data", withEnd(int32_t(good.size()) + 1)},
      {"end position inside the header", withEnd(2)},
      {"negative end position", withEnd(-5)},
      {"another codec's bytes", "STYLplain text where engine data belongs"},
      {"not hexadecimal", good.substr(0, 4) + "FFZZ" + good.substr(8)},
      {"a bad version check", good.substr(0, 25) + "77AB" + good.substr(29)},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.bytes), badFileFormat) << c.what;
  // Every cut of the data is refused: the stored end then lies past it.
  for (size_t cut = 0; cut < good.size(); cut += 7) EXPECT_EQ(ReadError(good.substr(0, cut)), badFileFormat) << cut;
  // A data item whose stored length runs past the end position is refused as well.
  std::string longItem = good;
  longItem.replace(8, 8, "7FFFFFFF");
  EXPECT_EQ(ReadError(longItem), badFileFormat);
  // The intact data still reads.
  EXPECT_EQ(ReadError(good), 0);
}
