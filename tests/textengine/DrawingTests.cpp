// The engine drawing through the drawing library with real glyphs: a short styled paragraph with
// its caret, and with a highlighted selection, compared with golden images; the caret and the
// highlight stand where the font's own advances put the characters. Drawn with the DejaVu Sans
// files of tests/data/fonts (not the installed fonts), so the images are the same everywhere.
// QUILLON_UPDATE_GOLDEN=1 rewrites the golden images (look at them before committing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/FontBackend.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPlatform.h"
#include "textengine/EngineInternal.h"
#include "tests/textengine/StyleEdits.h"
#include "textengine/mac/GrafTextPort.h"

namespace {

std::string DataPath(const std::string& relative) {
  const char* root = std::getenv("QUILLON_TEST_DATA");
  return std::string(root != nullptr ? root : "tests/data") + "/" + relative;
}

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  bool operator==(const Image&) const = default;
};

// Binary PPM (P6), 8 bits per channel.
bool ReadPPM(const std::string& path, Image* image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  if (!(in >> magic >> image->width >> image->height >> max) || magic != "P6" || max != 255) return false;
  in.get();
  image->rgb.resize(size_t(image->width) * size_t(image->height) * 3);
  return bool(in.read(reinterpret_cast<char*>(image->rgb.data()), std::streamsize(image->rgb.size())));
}

void WritePPM(const std::string& path, const Image& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
}

class DrawingTest : public ::testing::Test {
 protected:
  static constexpr int16_t kWidth = 300;
  static constexpr int16_t kHeight = 64;

  void SetUp() override {
    InitQtPlatformForTests();
    fFonts = std::make_unique<CQtFontFileBackend>(DataPath("fonts/DejaVuSans.ttf"), DataPath("fonts/DejaVuSans-Bold.ttf"),
                                                  DataPath("fonts/DejaVuSans-Oblique.ttf"));
    ASSERT_TRUE(fFonts->IsValid());
    SetFontBackend(fFonts.get());
    InstallGrafTextPorts();
    InitRecordMemory(&fMemory, 0);
    InitStyledTextGlobals(&fGlobals, &fMemory);
    fCanvas = std::make_unique<CGrafCanvas>(kWidth, kHeight);
    LongRect page{4, 6, 1000, kWidth - 6};
    LongRect visible{0, 0, kHeight, kWidth};
    RectShape pageShape = NewRectShape(&fMemory, &page);
    RectShape visibleShape = NewRectShape(&fMemory, &visible);
    fDoc = NewStyledDocWithAreas(&fGlobals, fCanvas->TextPort(), visibleShape, pageShape, nullptr, 0);
    DisposeRectShape(pageShape);
    DisposeRectShape(visibleShape);
    const std::string text = "Styled text: some bold, some italic, and plain words that wrap.";
    InsertStyledText(fDoc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0, kInsertData, 0, 0);
    SetSize(14);
    SetAttribute(18, 22, kAttrBold);
    SetAttribute(29, 35, kAttrItalic);
    SetAttribute(0, 6, kAttrUnderline);
  }
  void TearDown() override {
    DisposeStyledDoc(fDoc);
    DisposeStyledTextMachine(&fGlobals);
    DisposeRecordMemory(&fMemory);
    fCanvas.reset();
    SetOffscreenPortProc(nullptr);
    SetFontBackend(nullptr);
  }
  void SetSize(int32_t points) { SetSizeOf(fDoc, points); }
  void SetSizeOf(StyledDoc doc, int32_t points) {
    StyleInfo style;
    FillStyleInfo(&style, 0);
    style.pointSize = points << 16;
    StyleMask mask;
    FillStyleInfo(&mask, 0);
    mask.pointSize = -1;
    int32_t all[2] = {0, GetStyledDocTextLength(doc)};
    SetStyleInfoOverRange(doc, all, &style, &mask, 0);
  }
  void SetAttribute(int32_t start, int32_t end, int attribute) { SetAttributeOverRange(fDoc, start, end, attribute, 1); }
  Image Snapshot() {
    Image image;
    image.width = kWidth;
    image.height = kHeight;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        uint32_t p = fCanvas->Pixel(x, y);
        image.rgb.push_back(uint8_t(p >> 16));
        image.rgb.push_back(uint8_t(p >> 8));
        image.rgb.push_back(uint8_t(p));
      }
    }
    return image;
  }
  // What the edits drew, caret hidden, against the whole document drawn again.
  void ExpectSameAsDrawingEverythingAgain() {
    HideCaretForEdit(fDoc, 1);
    const Image incremental = Snapshot();
    fCanvas->Clear();
    DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
    HideCaretForEdit(fDoc, 1);
    EXPECT_TRUE(incremental == Snapshot());
  }
  void ExpectGolden(const std::string& name) {
    const Image actual = Snapshot();
    const std::string path = DataPath("textengine/" + name + ".ppm");
    if (std::getenv("QUILLON_UPDATE_GOLDEN") != nullptr) {
      WritePPM(path, actual);
      return;
    }
    Image golden;
    ASSERT_TRUE(ReadPPM(path, &golden)) << path;
    if (!(golden == actual)) {
      WritePPM(name + ".actual.ppm", actual);
      ADD_FAILURE() << name << " differs from its golden image; the drawing is in " << name << ".actual.ppm";
    }
  }
  // A document drawn into the whole canvas, on one page rectangle that repeats downwards gap
  // apart when a gap is given.
  StyledDoc NewDocumentOn(CGrafCanvas& canvas, const LongRect& page, int32_t repeatGap = -1) {
    const LongRect visible{0, 0, canvas.Height(), canvas.Width()};
    RectShape pageShape = NewRectShape(&fMemory, &page);
    RectShape visibleShape = NewRectShape(&fMemory, &visible);
    StyledDoc doc = NewStyledDocWithAreas(&fGlobals, canvas.TextPort(), visibleShape, pageShape, nullptr, 0);
    DisposeRectShape(pageShape);
    DisposeRectShape(visibleShape);
    if (repeatGap >= 0) {
      StyledDocInfo info;
      GetStyledDocInfo(doc, &info);
      info.flags = kInfoRepeatDown | kInfoFixedSize;
      info.vRepeatGap = repeatGap;
      SetStyledDocInfo(doc, &info, 1, 0);
    }
    return doc;
  }
  // The width of characters through the font backend itself, at the paragraph's size.
  int32_t BackendWidth(const std::string& text, bool bold) {
    std::unique_ptr<MFontFace> face = fFonts->MakeFace("DejaVu Sans", 14, bold, false);
    int32_t w = 0;
    for (char c : text) w += face->Advance(uint8_t(c));
    return w;
  }
  int32_t DarkestColumnIn(int32_t top, int32_t bottom, int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x) {
      bool allDark = true;
      for (int32_t y = top; y < bottom; ++y)
        if (fCanvas->Pixel(x, y) != 0) allDark = false;
      if (allDark) return x;
    }
    return -1;
  }

  std::unique_ptr<CQtFontFileBackend> fFonts;
  RecordMemoryGlobals fMemory;
  StyledTextGlobals fGlobals;
  std::unique_ptr<CGrafCanvas> fCanvas;
  bool fRepeatingPages = false;
  int fParagraphs = 40;
  int32_t fCaret = 30;
  int32_t fScroll = 0;
  int fTyped = 300;
  void TypeManyAndCompare();
  StyledDoc fDoc = nullptr;
};

TEST_F(DrawingTest, StyledParagraphWithItsCaret) {
  SetCaretOffset(fDoc, 12);
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  DrawCaretWithVerb(fDoc, 3);
  ASSERT_TRUE(IsCaretShown(fDoc));
  // The caret stands where the font's advances put offset 12: the page's left plus the width of
  // "Styled text:" measured by the font itself.
  const int32_t x = 6 + BackendWidth("Styled text:", false);
  EXPECT_EQ(DarkestColumnIn(8, 16, x - 2, x + 3), x);
  ExpectGolden("styled-paragraph-caret");
}

TEST_F(DrawingTest, StyledParagraphWithAHighlightedSelection) {
  SetStyledDocSelection(fDoc, 13, 28, 0, 0);
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  // The highlight starts where the caret of offset 13 would stand.
  const int32_t left = 6 + BackendWidth("Styled text: ", false);
  const uint32_t h = fCanvas->HighlightColor();
  EXPECT_NE(fCanvas->Pixel(left - 1, 6), h);
  EXPECT_EQ(fCanvas->Pixel(left, 6), h);
  ExpectGolden("styled-paragraph-selection");
}

TEST_F(DrawingTest, BoldingAWordAfterItWasMeasuredMovesTheRestOfTheLineByTheBoldWidths) {
  // "some" before "italic" is measured and drawn plain first, then made bold: what follows moves
  // right by the difference of the font's bold and plain widths.
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  const auto left = [&](int32_t offset) {
    const int32_t pair[2] = {offset, offset + 1};
    LongRect bounds{};
    EXPECT_TRUE(GetRangeBounds(fDoc, pair, 0, 0, &bounds));
    return bounds.left;
  };
  const int32_t before = left(29);
  SetAttribute(24, 28, kAttrBold);
  EXPECT_EQ(left(29) - before, BackendWidth("some", true) - BackendWidth("some", false));
}

// At half size the characters are drawn at half their size, where the layout (mapped) puts them:
// the ink of the paragraph takes half its width and half its height, and lines do not overlap.
TEST_F(DrawingTest, ZoomedOutTextIsDrawnAtTheReducedSize) {
  const auto inkBounds = [&]() {
    LongRect ink{kHeight, kWidth, 0, 0};
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        if (fCanvas->Pixel(x, y) != 0xFFFFFFu) {
          ink.top = std::min(ink.top, y);
          ink.left = std::min(ink.left, x);
          ink.bottom = std::max(ink.bottom, y + 1);
          ink.right = std::max(ink.right, x + 1);
        }
    return ink;
  };
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  const LongRect full = inkBounds();
  ASSERT_GT(full.right - full.left, 100);
  ScaleRecord half{};
  half.code = 0x00FF0000 + 255 * 2;  // shown at 1/2
  SetStyledDocScale(fDoc, &half, 0);
  fCanvas->Clear();
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  const LongRect reduced = inkBounds();
  EXPECT_NEAR(reduced.right - reduced.left, (full.right - full.left) / 2, 4);
  EXPECT_NEAR(reduced.bottom - reduced.top, (full.bottom - full.top) / 2, 3);
}

// Reduced, text that runs beside a figure (an exclusion rectangle), below it and on the pages
// after it is drawn whole where the layout, mapped, puts it: the page and exclusion areas that
// clip the drawing are mapped as the lines are, so every letter keeps its ink, and the figure's
// place stays free of text.
TEST_F(DrawingTest, ZoomedOutTextBesideAndBelowAFigureIsDrawnWhole) {
  CGrafCanvas window(300, 300);
  StyledDoc doc = NewDocumentOn(window, LongRect{4, 6, 150, 294}, 20);
  const LongRect figure{10, 6, 100, 180};
  InsertExclusionRect(doc, &figure, 0, 1, 0);
  std::string text;
  for (int i = 0; i < 12; ++i) text += "Note HBB beta sheet line " + std::to_string(i) + " of plain words.\r";
  InsertStyledText(doc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0, kInsertData, 0, 0);
  ScaleRecord half{};
  half.code = 0x00FF0000 + 255 * 2;  // shown at 1/2
  SetStyledDocScale(doc, &half, 0);
  DrawStyledDoc(doc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  const auto inkIn = [&](const LongRect& r) {
    for (int32_t y = std::max(0, r.top); y < std::min(window.Height(), r.bottom); ++y)
      for (int32_t x = std::max(0, r.left); x < std::min(window.Width(), r.right); ++x)
        if (window.Pixel(x, y) != 0xFFFFFFu) return true;
    return false;
  };
  int32_t lettersSeen = 0;
  for (int32_t offset = 0; offset < int32_t(text.size()); ++offset) {
    if (!std::isalnum(static_cast<unsigned char>(text[size_t(offset)]))) continue;
    LongRect r;
    GetCharBoundsAt(doc, offset, 1, 1, &r);
    if (r.bottom > window.Height()) break;
    ASSERT_TRUE(inkIn(r)) << "no ink for '" << text[size_t(offset)] << "' at offset " << offset << " (" << r.top
                          << ", " << r.left << ", " << r.bottom << ", " << r.right << ")";
    ++lettersSeen;
  }
  // Beside the figure, below it and on the third page (which starts at 168 pixels).
  EXPECT_GT(lettersSeen, 200);
  LongRect shown = figure;
  MapRectThroughScale(half, nullptr, &shown);
  InsetLongRect(&shown, 1, 1);
  EXPECT_FALSE(inkIn(shown));
  DisposeStyledDoc(doc);
}

// Reduced, every word starts where the layout, mapped, puts it: the characters keep their laid-out
// places (squeezed into the run's width, the reduced glyphs drifted by pixels and words ran into
// the spaces between them).
TEST_F(DrawingTest, ZoomedOutWordsStartWhereTheLayoutPutsThem) {
  CGrafCanvas window(300, 200);
  StyledDoc doc = NewDocumentOn(window, LongRect{4, 6, 1000, 294});
  const std::string text = "beta sheet content of the protein is low according to both predictions run earlier";
  InsertStyledText(doc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0, kInsertData, 0, 0);
  SetSizeOf(doc, 24);
  ScaleRecord half{};
  half.code = 0x00FF0000 + 255 * 2;  // shown at 1/2
  SetStyledDocScale(doc, &half, 0);
  DrawStyledDoc(doc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  int32_t words = 0;
  for (int32_t offset = 1; offset < int32_t(text.size()); ++offset) {
    if (text[size_t(offset - 1)] != ' ') continue;
    LongRect r;
    GetCharBoundsAt(doc, offset, 1, 1, &r);
    const auto inkAt = [&](int32_t x) {
      for (int32_t y = r.top; y < r.bottom; ++y)
        if (window.Pixel(x, y) != 0xFFFFFFu) return true;
      return false;
    };
    // Where the word's ink begins: left of the place while the column has ink, else right of it.
    int32_t x = r.left;
    if (inkAt(x)) {
      while (x > 0 && inkAt(x - 1)) --x;
    } else {
      while (x < r.right && !inkAt(x)) ++x;
    }
    EXPECT_NEAR(x, r.left, 1) << "the word at offset " << offset;
    ++words;
  }
  EXPECT_GT(words, 10);
  DisposeStyledDoc(doc);
}

TEST_F(DrawingTest, TypingMatchesDrawingTheWholeLineAgain) {
  SetCaretOffset(fDoc, 12);
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  const std::string typed = " x";
  for (char c : typed) {
    uint8_t k = uint8_t(c);
    InsertStyledText(fDoc, &k, 1, -1, kInsertTyped, 0, kDrawEngineChoice);
  }
  ExpectSameAsDrawingEverythingAgain();
}

}  // namespace

namespace {

TEST_F(DrawingTest, TypingOnRepeatingPagesMatchesDrawingTheWholeWindowAgain) {
  fRepeatingPages = true;
  fCaret = 200;
  TypeManyAndCompare();
}

TEST_F(DrawingTest, TypingInABlockFollowedByOthersMatchesDrawingTheWholeWindowAgain) {
  fParagraphs = 400;
  fCaret = 40;
  TypeManyAndCompare();
}

TEST_F(DrawingTest, TypingAcrossBlocksOnScrolledPagesMatchesDrawingTheWholeWindowAgain) {
  fRepeatingPages = true;
  fParagraphs = 400;
  fCaret = 4100;
  fScroll = 2000;
  TypeManyAndCompare();
}

TEST_F(DrawingTest, TypingManyCharactersMatchesDrawingTheWholeWindowAgain) { TypeManyAndCompare(); }

void DrawingTest::TypeManyAndCompare() {
  // A taller window with forty more paragraphs below the first.
  CGrafCanvas window(300, 400);
  StyledDoc doc = fRepeatingPages ? NewDocumentOn(window, LongRect{4, 6, 150, 294}, 20)
                                  : NewDocumentOn(window, LongRect{4, 6, 2000, 294});
  std::string text;
  for (int i = 0; i < fParagraphs; ++i) text += "Paragraph " + std::to_string(i) + " of plain words.\r";
  InsertStyledText(doc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0, kInsertData, 0, 0);
  auto snapshot = [&]() {
    Image image;
    image.width = window.Width();
    image.height = window.Height();
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) {
        uint32_t p = window.Pixel(x, y);
        image.rgb.insert(image.rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
      }
    }
    return image;
  };
  SetCaretOffset(doc, fCaret);
  if (fScroll != 0) {
    int32_t dh = 0;
    int32_t dv = -fScroll;
    ScrollStyledDocByDistance(&dh, doc, &dv, 1, 1, 0, 0, 0);
  }
  DrawStyledDoc(doc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  // After every tenth keystroke the window must show what drawing it all again shows.
  for (int i = 0; i < fTyped; ++i) {
    uint8_t k = uint8_t("the primer binds "[i % 17]);
    InsertStyledText(doc, &k, 1, -1, kInsertTyped, 0, kDrawEngineChoice);
    if (i % 10 != 9) continue;
    HideCaretForEdit(doc, 1);
    const Image incremental = snapshot();
    window.Clear();
    DrawStyledDoc(doc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
    HideCaretForEdit(doc, 1);
    const Image whole = snapshot();
    if (!(incremental == whole)) {
      WritePPM("typing-incremental.ppm", incremental);
      WritePPM("typing-whole.ppm", whole);
      ADD_FAILURE() << "after keystroke " << i << " the window differs from a whole redraw";
      break;
    }
  }
  DisposeStyledDoc(doc);
}

}  // namespace

namespace {

TEST_F(DrawingTest, DataInsertedAtALineEndMatchesDrawingTheWholeLineAgain) {
  SetCaretOffset(fDoc, 12);
  DrawStyledDoc(fDoc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
  InsertStyledText(fDoc, reinterpret_cast<const uint8_t*>("!!"), 2, GetStyledDocTextLength(fDoc), kInsertData, 0,
                   kDrawEngineChoice);
  ExpectSameAsDrawingEverythingAgain();
}

}  // namespace
