// Text measuring and drawing with the box font (fixed metrics, no installed fonts needed), and the
// font-number table with the Symbol font's characters.
#include <gtest/gtest.h>

#include "platform/gfx/BoxFont.h"
#include "platform/gfx/FontBackend.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "tests/platform/gfx/GfxTestSupport.h"

using gfxtest::World;

namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFontBackend(&fBox); }
  void TearDown() override { SetFontBackend(nullptr); }
  CBoxFontBackend fBox{10};  // every character 10 pixels wide
};

TEST_F(TextTest, WidthsAddUpExactly) {
  World w(32, 10, 10);
  std::string line(60, 'm');
  EXPECT_EQ(TextWidth(line.data(), 0, 60), 600);
  EXPECT_EQ(CharWidth('m'), 10);
  EXPECT_EQ(StringWidth("abc"), 30);
  std::vector<int32_t> pos(61);
  TextPositions(line.data(), 60, pos.data());
  for (int i = 0; i <= 60; ++i) EXPECT_EQ(pos[size_t(i)], 10 * i);

  // Faces add whole pixels per character; extras are added and rounded once for the whole text.
  struct Case {
    StyleParameter face;
    Fixed space, chr;
    int want;
  } cases[] = {
      {normal, 0, 0, 50},           {condense, 0, 0, 45},        {extend, 0, 0, 55},
      {outline, 0, 0, 55},          {shadow, 0, 0, 60},          {bold | underline, 0, 0, 50},
      {normal, 3 << 16, 0, 53},     {normal, 0, 0x8000, 53},     {normal, 0, 0x4000, 51},
  };
  for (const Case& c : cases) {
    TextFace(c.face);
    SpaceExtra(c.space);
    CharExtra(c.chr);
    EXPECT_EQ(TextWidth("ab de", 0, 5), c.want) << int(c.face) << " " << c.space << " " << c.chr;
  }
}

// A size read from a document or picture may be up to 32767: glyphs beyond the largest text size
// are not made (they took gigabytes and minutes each); such text measures and draws at that size.
TEST(TextSizes, TextLargerThanTheLargestSizeMeasuresAndDrawsAtIt) {
  CBoxFontBackend scaled;  // characters 6/10 of the size wide
  SetFontBackend(&scaled);
  World w(32, 40, 40);
  TextSize(kMaxTextSize);
  const int16_t largest = CharWidth('m');
  EXPECT_EQ(largest, kMaxTextSize * 6 / 10);
  for (int16_t size : {int16_t(kMaxTextSize + 1), int16_t(25856), int16_t(32767)}) {
    TextSize(size);
    EXPECT_EQ(GetPortTextSize(GetQDGlobalsThePort()), size);
    EXPECT_EQ(CharWidth('m'), largest) << size;
  }
  MoveTo(0, 30);
  DrawString("Wm");
  EXPECT_TRUE(w.Dark(0, 29));
  SetFontBackend(nullptr);
}

TEST_F(TextTest, DrawingMovesThePenByTheWidthAndXorTwiceRestores) {
  World w(32, 120, 30);
  MoveTo(5, 20);
  DrawString("Hello");
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 5 + StringWidth("Hello"));
  EXPECT_EQ(pen.v, 20);
  // Ink lies within the text's columns and above the baseline.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x)
      if (w.Dark(x, y)) {
        EXPECT_TRUE(x >= 5 && x < 55 && y < 20) << x << "," << y;
      }
  EXPECT_GT(w.Count(0), 0);

  World x(32, 120, 30);
  gfxtest::Scribble(3, 120, 30);
  auto before = x.Snapshot();
  TextMode(srcXor);
  TextFace(underline | outline);
  for (int i = 0; i < 2; ++i) {
    MoveTo(2, 18);
    DrawString("Quillon");
  }
  EXPECT_EQ(x.Snapshot(), before);
}

TEST_F(TextTest, SourceCopyFillsTheCharacterCells) {
  World w(32, 60, 30);
  Rect all{0, 0, 30, 60};
  PaintRect(&all);
  TextMode(srcCopy);
  MoveTo(10, 20);
  DrawString("  ");  // blanks: only the cells' background shows
  FontInfo fi;
  GetFontInfo(&fi);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      bool cell = x >= 10 && x < 30 && y >= 20 - fi.ascent && y < 20 + fi.descent;
      EXPECT_EQ(w.At(x, y), cell ? 0xFFFFFFu : 0u) << x << "," << y;
    }
}

TEST_F(TextTest, RotatedTextReadsUpwards) {
  World w(32, 40, 60);
  DrawTextRotated90("ab", 2, Point{50, 20});
  FontInfo fi;
  GetFontInfo(&fi);
  int inkRows = 0;
  for (int y = 0; y < 60; ++y) {
    bool any = false;
    for (int x = 0; x < 40; ++x)
      if (w.Dark(x, y)) {
        any = true;
        EXPECT_TRUE(y < 50 && y >= 30 && x >= 20 - fi.ascent && x < 20 + fi.descent) << x << "," << y;
      }
    inkRows += any;
  }
  EXPECT_GT(inkRows, 10);
}

// The Symbol font's bytes are its own characters: "abg" in it asks the installed font for alpha,
// beta and gamma, and 0xB4 for the multiplication sign; in other fonts they stay Mac OS Roman.
TEST(Fonts, TheSymbolFontShowsGreekLettersOnItsLatinBytes) {
  class CRecordingBackend : public CBoxFontBackend {
   public:
    std::unique_ptr<MFontFace> MakeFace(const std::string&, int16_t size, bool, bool) override {
      return std::make_unique<Face>(*this, CBoxFontBackend::MakeFace("Box", size, false, false));
    }
    std::u32string asked;

   private:
    class Face : public MFontFace {
     public:
      Face(CRecordingBackend& owner, std::unique_ptr<MFontFace> box) : fOwner(owner), fBox(std::move(box)) {}
      CFontMetrics Metrics() const override { return fBox->Metrics(); }
      int16_t Advance(char32_t c) override {
        fOwner.asked.push_back(c);
        return fBox->Advance(c);
      }
      void RenderGlyph(char32_t c, CGlyphImage& out) override { fBox->RenderGlyph(c, out); }

     private:
      CRecordingBackend& fOwner;
      std::unique_ptr<MFontFace> fBox;
    };
  } fonts;
  SetFontBackend(&fonts);
  World w(32, 20, 60);
  TextFont(kFontIDSymbol);
  TextSize(11);
  EXPECT_EQ(TextWidth("abg\xB4", 0, 4), 4 * CharWidth('a'));
  EXPECT_EQ(fonts.asked, (std::u32string{U'\u03B1', U'\u03B2', U'\u03B3', U'\u00D7'}));
  EXPECT_EQ(FontCharToUnicode(kFontIDSymbol, 'm'), U'\u03BC');
  fonts.asked.clear();
  TextFont(kFontIDGeneva);
  (void)TextWidth("abg\xB4", 0, 4);
  EXPECT_EQ(fonts.asked, (std::u32string{U'a', U'b', U'g', U'\u00A5'}));  // 0xB4 is the yen sign
  EXPECT_EQ(GetFontEncoding(kFontIDGeneva), FontEncoding::kMacRoman);
  SetFontBackend(nullptr);
}

TEST(Fonts, NumbersAndNamesOfTheClassicFamilies) {
  int16_t n = -1;
  GetFNum("geneva", &n);
  EXPECT_EQ(n, kFontIDGeneva);
  GetFNum("Monaco", &n);
  EXPECT_EQ(n, kFontIDMonaco);
  GetFNum("No Such Font", &n);
  EXPECT_EQ(n, 0);
  Str255 name;
  GetFontName(kFontIDTimes, name);
  EXPECT_EQ(name, "Times");
  GetFontName(applFont, name);
  EXPECT_EQ(name, "Geneva");
  GetFontName(777, name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(GetInstalledFamilyForFont(kFontIDMonaco), "DejaVu Sans Mono");
  EXPECT_EQ(GetInstalledFamilyForFont(kFontIDCourier), "Liberation Mono");
  EXPECT_EQ(GetInstalledFamilyForFont(kFontIDHelvetica), "Liberation Sans");
  EXPECT_EQ(GetInstalledFamilyForFont(systemFont), "DejaVu Sans");
  EXPECT_TRUE(RealFont(kFontIDCourier, 12));
  EXPECT_FALSE(RealFont(777, 12));

  // Installed families get numbers of their own that lead back to their names.
  class ThreeFamilies : public CBoxFontBackend {
   public:
    std::vector<std::string> Families() override { return {"DejaVu Sans", "Liberation Serif", "Zapf"}; }
  } backend;
  SetFontBackend(&backend);
  GetFNum("zapf", &n);
  EXPECT_GE(n, 1024);
  GetFontName(n, name);
  EXPECT_EQ(name, "Zapf");
  int16_t again = 0;
  SetFontBackend(&backend);  // a new table from the same fonts gives the same number
  GetFNum("Zapf", &again);
  EXPECT_EQ(again, n);
  SetFontBackend(nullptr);
}

}  // namespace
