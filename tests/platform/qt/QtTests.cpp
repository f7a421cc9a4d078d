// The Qt layer: installed fonts with whole-pixel advances, windows shown by Qt widgets, input
// delivered through QTest reaching views, trackers and targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/framework/ControlPainter.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Tracker.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"
#include "platform/gfx/FontBackend.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"

namespace {

// The Qt application is made once, lazily, before any test touches a font.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitQtPlatformForTests(); }
};
::testing::Environment* const gQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class GWorld {
 public:
  explicit GWorld(Rect bounds) {
    GetPort(&fSaved);
    EXPECT_EQ(NewGWorld(&fWorld, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetPort(fWorld);
  }
  ~GWorld() {
    SetPort(fSaved);
    DisposeGWorld(fWorld);
  }
  GWorldPtr fWorld = nullptr;
  GrafPtr fSaved = nullptr;
};

TEST(QtFileDialogs, FiltersNameEachTypeOnceWithItsPatterns) {
  CFileDialogOptions options;
  options.fileTypes = {'SeqD', 'SeqP', 'Ntbk'};
  const std::vector<std::string> documents = {"All readable files (*.nuc *.pep *.nbk)", "DNA Sequence (*.nuc)",
                                              "Peptide Sequence (*.pep)", "Notebook (*.nbk)"};
  EXPECT_EQ(FileDialogFilters(options), documents);
  // An extension the table writes in capitals matches either way (names have case on Linux).
  options.fileTypes = {'PICT'};
  options.flags = kNavAllFilesInPopup;
  const std::vector<std::string> pictures = {"PICT (*.PCT *.pct)", "All files (*)"};
  EXPECT_EQ(FileDialogFilters(options), pictures);
}

// Mend: plain text and GenBank share the type 'TEXT'; a text export (the save dialog asks for its
// type with "All files") and a text import offer text patterns only.
TEST(QtFileDialogs, EachFilterNamesOnlyItsOwnKindOfFile) {
  struct Case {
    std::vector<OSType> types;
    std::vector<std::string> filters;
  };
  const Case cases[] = {
      {{'TEXT'}, {"Text (*.txt)", "All files (*)"}},
      {{'Ntbk'}, {"Notebook (*.nbk)", "All files (*)"}},
      {{'TEXT', 'Ntbk'}, {"All readable files (*.txt *.nbk)", "Text (*.txt)", "Notebook (*.nbk)", "All files (*)"}},
      {{'Usrc'}, {"All files (*)"}},  // a type without an extension shows every file
  };
  for (const Case& c : cases) {
    CFileDialogOptions options;
    options.fileTypes = c.types;
    options.flags = kNavAllFilesInPopup;
    EXPECT_EQ(FileDialogFilters(options), c.filters) << OSTypeToString(c.types.front());
  }
}

TEST(QtFonts, TheClassicFamiliesMapToInstalledFontsWithWholePixelAdvances) {
  ASSERT_NE(GetFontBackend(), nullptr);
  EXPECT_TRUE(GetFontBackend()->HasFamily("DejaVu Sans Mono"));
  GWorld world(Rect{0, 0, 40, 600});
  // A monospace line of 60 characters is 60 advances.
  TextFont(kFontIDMonaco);
  TextSize(12);
  std::string line = "ACGTACGTAC GGTTAACCGG ttaaccggtt MWVKLLIAAA --..**++ 0123456789";
  line.resize(60);
  int16_t w1 = CharWidth('A');
  EXPECT_GT(w1, 4);
  EXPECT_EQ(TextWidth(line.data(), 0, 60), 60 * w1);
  for (char c : line) EXPECT_EQ(CharWidth(uint8_t(c)), w1) << c;
  // A proportional font: widths still add up exactly, pair by pair.
  TextFont(kFontIDGeneva);
  EXPECT_EQ(TextWidth("AV", 0, 2), CharWidth('A') + CharWidth('V'));
  EXPECT_NE(CharWidth('i'), CharWidth('W'));
  FontInfo fi;
  GetFontInfo(&fi);
  EXPECT_GE(fi.ascent, 9);
  EXPECT_GE(fi.descent, 2);
  // Bold uses the bold font.
  TextFace(bold);
  EXPECT_GE(StringWidth("Quillon"), [] {
    TextFace(normal);
    return StringWidth("Quillon");
  }());
  TextFace(normal);

  // Drawing puts ink where the text is, and the pen moves by its width.
  MoveTo(10, 25);
  DrawString("Sequence");
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 10 + StringWidth("Sequence"));
  int ink = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 600; ++x)
      if ((world.fWorld->Pixels()->GetPixel32(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        ++ink;
        EXPECT_TRUE(x >= 9 && x < pen.h + 1 && y < 30) << x << "," << y;
      }
  EXPECT_GT(ink, 40);

  // Installed families have numbers of their own.
  int16_t n = 0;
  GetFNum("DejaVu Serif", &n);
  EXPECT_GE(n, 1024);
  Str255 name;
  GetFontName(n, name);
  EXPECT_EQ(name, "DejaVu Serif");
}

// The installed family that shows the Symbol font has a glyph for every character the font's
// bytes stand for: none is drawn as the box of a character the family lacks.
TEST(QtFonts, TheFamilyShowingTheSymbolFontHasAllItsCharacters) {
  ASSERT_NE(GetFontBackend(), nullptr);
  const std::string family = GetInstalledFamilyForFont(kFontIDSymbol);
  ASSERT_TRUE(GetFontBackend()->HasFamily(family)) << family;
  std::unique_ptr<MFontFace> face = GetFontBackend()->MakeFace(family, 24, false, false);
  CGlyphImage missing;
  face->RenderGlyph(U'\uE000', missing);  // a private character no family has
  ASSERT_GT(missing.width, 0);
  for (int byte = 0x21; byte <= 0xFE; ++byte) {
    const char32_t c = FontCharToUnicode(kFontIDSymbol, uint8_t(byte));
    if (c == U'\uF8FF') continue;  // the maker's logo, which Mac OS Roman has too and no free font
    CGlyphImage glyph;
    face->RenderGlyph(c, glyph);
    EXPECT_FALSE(glyph.width == missing.width && glyph.height == missing.height && glyph.alpha == missing.alpha)
        << "byte " << byte << " U+" << std::hex << uint32_t(c);
  }
}

class TColorView : public TView {
 public:
  TColorView(TView* super, VPoint loc, VPoint size, RGBColor c) : TView(super, loc, size), fColor(c) {}
  void Draw(const VRect& area) override {
    RGBForeColor(&fColor);
    Rect r = ViewToQDRect(area);
    PaintRect(&r);
    ForeColor(blackColor);
    MoveTo(4, 14);
    DrawString("Quillon");
  }
  RGBColor fColor;
};

struct Track {
  std::vector<std::pair<TrackPhase, VPoint>> steps;
  int performed = 0;
};

class TDragTracker : public TTracker {
 public:
  TDragTracker(TView* v, VPoint start, Track* t) : TTracker(121, v, false, false, nullptr, v, nullptr, start), fT(t) {}
  TTracker* TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool) override {
    fT->steps.push_back({phase, next});
    return this;
  }
  void Perform() override { ++fT->performed; }
  Track* fT;
};

class TInputView : public TColorView {
 public:
  using TColorView::TColorView;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* e, const VPoint&) override {
    fClicks.push_back(where);
    fClickCount = e->fClickCount;
    PostCommand(new TDragTracker(this, where, &fTrack));
    return true;
  }
  bool WantsToBeTarget() override { return true; }
  bool DoKeyEvent(TToolboxEvent* e) override {
    fKeys.push_back({e->fCharacter, e->fModifiers & (cmdKey | shiftKey | optionKey)});
    return true;
  }
  std::vector<VPoint> fClicks;
  int fClickCount = 0;
  Track fTrack;
  std::vector<std::pair<uint8_t, uint16_t>> fKeys;
};

class QtWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fDispatcher = std::make_unique<TDispatcher>();
    fWindow = new TWindow(VPoint{120, 200}, "Qt test");
    fTop = new TInputView(fWindow, VPoint{0, 0}, VPoint{60, 200}, RGBColor{0xFFFF, 0xCCCC, 0xCCCC});
    fBottom = new TInputView(fWindow, VPoint{60, 0}, VPoint{60, 200}, RGBColor{0xCCCC, 0xCCCC, 0xFFFF});
    fWindow->SetScreenLocation(VPoint{50, 50});
    fWindow->Open();
    qttest::Settle();
  }
  void TearDown() override {
    fDispatcher.reset();
    qttest::Settle();
  }
  std::unique_ptr<TDispatcher> fDispatcher;
  TWindow* fWindow = nullptr;
  TInputView *fTop = nullptr, *fBottom = nullptr;
};

TEST_F(QtWindowTest, TheWidgetShowsWhatTheViewsDrew) {
  int w = 0, h = 0;
  std::vector<uint32_t> shown = qttest::GrabWindow(fWindow, w, h);
  ASSERT_EQ(w, 200);
  ASSERT_EQ(h, 120);
  // Every pixel the widget shows is the backing image's.
  CPixelBuffer* buf = fWindow->GetPort()->Pixels();
  int text = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t img = buf->GetPixel32(x, y) & 0xFFFFFF;
      ASSERT_EQ(shown[size_t(y * w + x)], img) << x << "," << y;
      text += img != 0xFFCCCC && img != 0xCCCCFF;
    }
  EXPECT_EQ(buf->GetPixel32(150, 30) & 0xFFFFFF, 0xFFCCCCu);
  EXPECT_EQ(buf->GetPixel32(150, 90) & 0xFFFFFF, 0xCCCCFFu);
  EXPECT_GT(text, 20) << "the views' text was drawn";
  if (const char* dir = std::getenv("QUILLON_SCREENSHOT_DIR")) {
    EXPECT_TRUE(qttest::SaveWindowImage(fWindow, std::string(dir) + "/qt-window.png"));
  }
}

TEST_F(QtWindowTest, ClicksAndDragsReachTheRightViewAndTracker) {
  qttest::Click(fWindow, VPoint{80, 30});
  ASSERT_EQ(fBottom->fClicks.size(), 1u);
  EXPECT_TRUE(fTop->fClicks.empty());
  EXPECT_EQ(fBottom->fClicks[0], (VPoint{20, 30}));
  EXPECT_EQ(fBottom->fTrack.performed, 1);

  qttest::Drag(fWindow, VPoint{10, 10}, VPoint{40, 90}, 3);
  const auto& s = fTop->fTrack.steps;
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s.front(), (std::pair{trackPress, VPoint{10, 10}}));
  EXPECT_EQ(s.back(), (std::pair{trackRelease, VPoint{40, 90}}));
  for (size_t i = 1; i + 1 < s.size(); ++i) EXPECT_EQ(s[i].first, trackMove);
  EXPECT_EQ(fTop->fTrack.performed, 1);

  qttest::DoubleClick(fWindow, VPoint{20, 20});
  EXPECT_EQ(fTop->fClickCount, 2);
}

TEST_F(QtWindowTest, KeysAreTranslatedAndReachTheTarget) {
  ASSERT_TRUE(fTop->BecomeTarget());
  qttest::Type(fWindow, "aZ");
  qttest::Key(fWindow, "c", cmdKey);
  qttest::Key(fWindow, "Left");
  qttest::Key(fWindow, "Return");
  qttest::Type(fWindow, "\xC3\xA9");  // é is 0x8E in Mac OS Roman
  ASSERT_EQ(fTop->fKeys.size(), 6u);
  EXPECT_EQ(fTop->fKeys[0], (std::pair<uint8_t, uint16_t>{'a', 0}));
  EXPECT_EQ(fTop->fKeys[1].first, 'Z');
  EXPECT_EQ(fTop->fKeys[2], (std::pair<uint8_t, uint16_t>{'c', cmdKey}));
  EXPECT_EQ(fTop->fKeys[3].first, kLeftArrowCharCode);
  EXPECT_EQ(fTop->fKeys[4].first, kReturnCharCode);
  EXPECT_EQ(fTop->fKeys[5].first, 0x8E);
  EXPECT_TRUE(fBottom->fKeys.empty());
}

TEST_F(QtWindowTest, TheWheelScrollsTheScrollerUnderTheMouse) {
  auto* w = new TWindow(VPoint{100, 100}, "Wheel");
  auto* s = new TScroller(w, VPoint{0, 0}, VPoint{100, 100}, sizeSuperView, sizeSuperView);
  auto* content = new TColorView(s, VPoint{0, 0}, VPoint{5000, 100}, RGBColor{0xFFFF, 0xFFFF, 0xCCCC});
  s->SetContentSize(content->GetSize(), false);
  w->Open();
  qttest::Settle();
  qttest::Wheel(w, VPoint{50, 50}, 2);
  EXPECT_GT(s->GetTranslation().v, 0);
  VCoordinate down = s->GetTranslation().v;
  qttest::Wheel(w, VPoint{50, 50}, -1);
  EXPECT_LT(s->GetTranslation().v, down);
}

// The thumb of a scroll bar shows where the view is from the first drawing on: it is darker than
// the track beside it (a light thumb vanished beside a white list, and the grey track under a
// thumb at the top read as a thumb at the bottom), at the top before any scrolling and at the
// bottom once scrolled to the end.
TEST_F(QtWindowTest, TheScrollBarThumbStandsOutWhereItIs) {
  auto* w = new TWindow(VPoint{200, 100}, "Bar");
  auto* s = new TScroller(w, VPoint{0, 0}, VPoint{200, 84}, sizeFixed, sizeFixed);
  auto* content = new TColorView(s, VPoint{0, 0}, VPoint{1000, 84}, RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
  auto* bar = new TScrollBar;
  bar->SetFrame(VRect{0, 84, 200, 100}, false);
  w->AddSubView(bar);
  bar->SetScroller(s, vSel);
  s->SetContentSize(content->GetSize(), false);
  w->Open();
  qttest::Settle();
  auto meanBrightness = [&](const Rect& r) {
    CPixelBuffer* px = w->GetPort()->Pixels();
    int64_t sum = 0, n = 0;
    for (int y = r.top + 3; y < r.bottom - 3; ++y)
      for (int x = r.left + 3; x < r.right - 3; ++x) {
        const uint32_t p = px->GetPixel32(x, y);
        sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        n += 3;
      }
    return n == 0 ? -1.0 : double(sum) / double(n);
  };
  const Rect frame{0, 84, 200, 100};
  for (const bool atEnd : {false, true}) {
    if (atEnd) s->ScrollTo(VPoint{1000 - 200, 0}, true);
    w->UpdateNow();
    EXPECT_EQ(bar->GetValue(), atEnd ? 800 : 0);
    CPortSaver saver(w->GetPort());
    const ScrollBarLook look = bar->MakeBarLook();
    const Rect thumb = GetControlPainter().ScrollBarPartRect(frame, look, kScrollThumb);
    const Rect track = GetControlPainter().ScrollBarPartRect(frame, look, atEnd ? kScrollPageUp : kScrollPageDown);
    // The thumb lies at the end the view shows, the track on its other side.
    if (atEnd) EXPECT_GT(thumb.bottom, 160);
    else EXPECT_LT(thumb.top, 40);
    EXPECT_LT(meanBrightness(thumb) + 20, meanBrightness(track)) << (atEnd ? "at the end" : "at the start");
    if (const char* dir = std::getenv("QUILLON_SCREENSHOT_DIR"))
      qttest::SaveWindowImage(w, std::string(dir) + (atEnd ? "/scroll-bar-end.png" : "/scroll-bar-start.png"));
  }
}

}  // namespace

