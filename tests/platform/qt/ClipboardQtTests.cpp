// The clipboard through the system's: text and private flavours round trip, text and pictures
// reach other programs in their forms and come back from them; pictures written as image files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/core/Handles.h"
#include "platform/files/SafeWrite.h"
#include "platform/framework/Application.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Window.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/View.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "tests/support/PromisingClipView.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr OSType kSequenceFlavor = 'SEQV';
constexpr OSType kOddFlavor = 'a b\xA5';

// A red 30 x 20 rectangle inset by 5 in a 40 x 30 frame.
PicHandle RedBoxPicture() {
  Rect frame{0, 0, 30, 40};
  OffscreenGWorld world(32, frame);
  PicHandle pic = OpenPicture(&frame);
  RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  Rect box{5, 5, 25, 35};
  PaintRect(&box);
  ClosePicture();
  return pic;
}

// The view a Copy would claim the clipboard with.
class TCopiedView : public TView {
 public:
  bool HasScrapFlavor(OSType type) override { return type == kTextFlavor() || type == kSequenceFlavor; }
  void PutOnScrap() override {
    PutScrapFlavor('TEXT', 0, "ACGT\rCaf\x8E");
    PutScrapFlavor(kSequenceFlavor, 0, std::string("\x00\x01seq\xFF", 6));
    PutScrapFlavor(kOddFlavor, 0, "odd");
    PicHandle pic = RedBoxPicture();
    PutScrapFlavor('PICT', 0, HandleToString(pic));
    KillPicture(pic);
  }
  static OSType kTextFlavor() { return 'TEXT'; }
};

class TClipApplication : public TApplication {
 public:
  TView* MakeViewForClipboard() override {
    ++made;
    return nullptr;
  }
  int made = 0;
};

class QtClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { InitQtPlatformForTests(); }
  void TearDown() override { ClearClipboardView(); }
  TClipApplication fApp;
};

TEST_F(QtClipboardTest, TextAndPrivateFlavoursRoundTripAndReachOtherPrograms) {
  auto* view = new TCopiedView;
  ClaimClipboard(view);
  qttest::Settle();
  EXPECT_EQ(GetClipboardView(), view) << "the program still owns the clipboard";
  EXPECT_TRUE(CanPaste(kSequenceFlavor));
  std::string bytes;
  ASSERT_EQ(GetScrapFlavorData(kSequenceFlavor, bytes), noErr);
  EXPECT_EQ(bytes, std::string("\x00\x01seq\xFF", 6));
  ASSERT_EQ(GetScrapFlavorData(kOddFlavor, bytes), noErr);
  EXPECT_EQ(bytes, "odd");
  ASSERT_EQ(GetScrapFlavorData('TEXT', bytes), noErr);
  EXPECT_EQ(bytes, "ACGT\rCaf\x8E");
  // Other programs see UTF-8 text with their line ends, and the picture as an image.
  EXPECT_EQ(qttest::SystemClipboardText(), "ACGT\nCaf\xC3\xA9");
  int w = 0, h = 0;
  ASSERT_TRUE(qttest::SystemClipboardImageSize(w, h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  // The picture flavour is our picture's bytes as they were.
  ASSERT_EQ(GetScrapFlavorData('PICT', bytes), noErr);
  EXPECT_TRUE(IsPicture(bytes.data(), bytes.size()));
  EXPECT_EQ(fApp.made, 0);
}

TEST_F(QtClipboardTest, WhatAnotherProgramCopiesReplacesTheClipboardView) {
  ClaimClipboard(new TCopiedView);
  qttest::SetSystemClipboardText("first line\r\nsecond \xE2\x80\x9Cline\xE2\x80\x9D\n");
  qttest::Settle();
  EXPECT_EQ(GetClipboardView(), nullptr);
  EXPECT_EQ(fApp.made, 1) << "the application was asked for a view of the new content";
  EXPECT_FALSE(CanPaste(kSequenceFlavor));
  EXPECT_TRUE(CanPaste('TEXT'));
  std::string text;
  ASSERT_EQ(GetScrapFlavorData('TEXT', text), noErr);
  EXPECT_EQ(text, "first line\rsecond \xD2line\xD3\r");
  int64_t size = 0;
  EXPECT_EQ(GetScrapFlavorSize(kSequenceFlavor, size), noTypeErr);

  // An image from another program reads as a picture of its pixels.
  qttest::SetSystemClipboardImage(12, 7, 0x00FF00);
  qttest::Settle();
  ASSERT_TRUE(CanPaste('PICT'));
  std::string bytes;
  ASSERT_EQ(GetScrapFlavorData('PICT', bytes), noErr);
  Handle pic = StringToHandle(bytes);
  EXPECT_EQ(GetPictureFrame(pic).right, 12);
  CPixelImage image = RenderPictureImage(pic);
  ASSERT_EQ(image.pixels.size(), 84u);
  EXPECT_EQ(image.pixels[40] & 0xFFFFFF, 0x00FF00u);
  DisposeHandle(pic);
}

// A promised picture is drawn only when it is read, by this program or another, and once; a
// clipboard view that goes while the scrap still holds its promise makes it first, and one whose
// scrap was replaced is never asked.
TEST_F(QtClipboardTest, APromisedPictureIsMadeWhenFirstAskedFor) {
  PicHandle box = RedBoxPicture();
  const std::string boxBytes = HandleToString(box);
  KillPicture(box);
  using TPromisingView = quillon::test::TPromisingClipView;
  auto picture = [&] { return boxBytes; };
  int made = 0;
  ClaimClipboard(new TPromisingView(made, picture, "ACGT"));
  qttest::Settle();
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(CanPaste('PICT'));
  EXPECT_EQ(qttest::SystemClipboardText(), "ACGT");
  EXPECT_EQ(made, 0) << "reading the text draws no picture";
  int w = 0, h = 0;
  ASSERT_TRUE(qttest::SystemClipboardImageSize(w, h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  std::string bytes;
  ASSERT_EQ(GetScrapFlavorData('PICT', bytes), noErr);
  EXPECT_EQ(bytes, boxBytes);
  EXPECT_EQ(made, 1);

  int second = 0;
  ClaimClipboard(new TPromisingView(second, picture, "ACGT"));
  ClearClipboardView();
  EXPECT_EQ(second, 1) << "made before its view went";
  ASSERT_EQ(GetScrapFlavorData('PICT', bytes), noErr);
  EXPECT_EQ(bytes, boxBytes);
  ASSERT_TRUE(qttest::SystemClipboardImageSize(w, h));
  EXPECT_EQ(second, 1);

  int replaced = 0;
  ClaimClipboard(new TPromisingView(replaced, picture, "ACGT"));
  int next = 0;
  ClaimClipboard(new TPromisingView(next, picture, "ACGT"));
  qttest::SetSystemClipboardText("another program's");
  qttest::Settle();
  EXPECT_EQ(GetClipboardView(), nullptr);
  EXPECT_EQ(replaced + next, 0) << "a promise no longer on the scrap is not kept";
}

// At quit the window system goes after the program's windows: the clipboard view's promised text
// is made before the scrap host goes, and what other programs read from the system clipboard
// afterwards is that text, never a call into the view that is gone.
TEST_F(QtClipboardTest, PromisesAreKeptBeforeTheWindowSystemGoesAtQuit) {
  static std::set<const TView*> live;
  static int askedWhenGone = 0;
  class TPromisedTextView : public TView {
   public:
    TPromisedTextView() { live.insert(this); }
    ~TPromisedTextView() override { live.erase(this); }
    void PutOnScrap() override {
      PromiseScrapFlavor(kScrapFlavorTypeText, [this]() -> std::string {
        if (live.count(this) == 0) {
          ++askedWhenGone;
          return {};
        }
        return "GATTACA\rTAG";
      });
    }
  };
  askedWhenGone = 0;
  ClaimClipboard(new TPromisedTextView);
  qttest::Settle();
  ShutdownQtPlatform();  // the quit order: the scrap host goes, then the windows and the rest
  EXPECT_TRUE(live.empty()) << "the clipboard view went with the host";
  EXPECT_EQ(qttest::SystemClipboardText(), "GATTACA\nTAG");
  EXPECT_EQ(askedWhenGone, 0);
  InitQtPlatformForTests();
}

// Greek letters have no Mac OS Roman byte: the UTF-8 flavour carries them both ways. Put beside
// 'TEXT', it is the plain text other programs get; their text is offered as it too.
TEST_F(QtClipboardTest, TheUTF8FlavourCarriesGreekLettersToAndFromOtherPrograms) {
  class TGreekView : public TView {
   public:
    void PutOnScrap() override {
      PutScrapFlavor(kScrapFlavorTypeText, 0, "b-lactamase\r5 \xB5g");
      PutScrapFlavor(kScrapFlavorTypeUnicodeText, 0, "\xCE\xB2-lactamase\r5 \xC2\xB5g");
    }
  };
  ClaimClipboard(new TGreekView);
  qttest::Settle();
  EXPECT_EQ(qttest::SystemClipboardText(), "\xCE\xB2-lactamase\n5 \xC2\xB5g");
  std::string bytes;
  ASSERT_EQ(GetScrapFlavorData(kScrapFlavorTypeText, bytes), noErr);
  EXPECT_EQ(bytes, "b-lactamase\r5 \xB5g") << "the program's own 'TEXT' is kept as it was put";

  qttest::SetSystemClipboardText("\xCE\xB1-helix \xC3\x97 2\r\nnext\n");
  qttest::Settle();
  EXPECT_TRUE(CanPaste(kScrapFlavorTypeUnicodeText));
  ASSERT_EQ(GetScrapFlavorData(kScrapFlavorTypeUnicodeText, bytes), noErr);
  EXPECT_EQ(bytes, "\xCE\xB1-helix \xC3\x97 2\rnext\r");
  ASSERT_EQ(GetScrapFlavorData(kScrapFlavorTypeText, bytes), noErr);
  EXPECT_EQ(bytes, "?-helix ? 2\rnext\r");
}

TEST_F(QtClipboardTest, PicturesAreWrittenAsImageFiles) {
  quillon::test::TempDir dir;
  PicHandle pic = RedBoxPicture();
  auto png = dir.Path() / "box.png";
  ASSERT_EQ(ExportPictureAsImage(pic, png, "PNG", 2.0), noErr);
  std::string bytes = quillon::test::ReadFileBytes(png);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  auto jpeg = dir.Path() / "box.jpg";
  EXPECT_EQ(ExportPictureAsImage(pic, jpeg, "JPEG"), noErr);
  EXPECT_EQ(quillon::test::ReadFileBytes(jpeg).substr(0, 2), "\xFF\xD8");
  // A format nobody writes fails and leaves no file, and an existing file as it was.
  auto bad = dir.Path() / "box.xyz";
  EXPECT_NE(ExportPictureAsImage(pic, bad, "XYZ"), noErr);
  EXPECT_FALSE(std::filesystem::exists(bad));
  EXPECT_NE(ExportPictureAsImage(pic, png, "XYZ"), noErr);
  EXPECT_EQ(quillon::test::ReadFileBytes(png), bytes);
  // The image drawn at twice the size: the box's middle is red, the margin white.
  CPixelImage image = RenderPictureImage(pic, 2.0);
  ASSERT_EQ(image.width, 80);
  EXPECT_EQ(image.pixels[30 * 80 + 40] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixels[2 * 80 + 2] & 0xFFFFFF, 0xFFFFFFu);
  KillPicture(pic);
}

TEST_F(QtClipboardTest, ImageFilesAreWrittenSafely) {
  quillon::test::TempDir dir;
  PicHandle pic = RedBoxPicture();
  const auto png = dir.Path() / "box.png";
  // Whatever stands under a name that an earlier writer used for its partial files is not
  // touched: the writer makes a file of its own.
  quillon::test::WriteFileBytes(dir.Path() / "victim", "precious");
  std::filesystem::create_symlink(dir.Path() / "victim", dir.Path() / "box.png.partial");
  std::vector<std::filesystem::path> flushed;
  bool flushedBeforeInPlace = false;
  SetSyncObserver([&](const std::filesystem::path& p) {
    flushed.push_back(p);
    if (flushed.size() == 1) flushedBeforeInPlace = !std::filesystem::exists(png);
  });
  const OSErr err = ExportPictureAsImage(pic, png, "PNG");
  SetSyncObserver({});
  KillPicture(pic);
  ASSERT_EQ(err, noErr);
  EXPECT_EQ(quillon::test::ReadFileBytes(png).substr(1, 3), "PNG");
  EXPECT_EQ(quillon::test::ReadFileBytes(dir.Path() / "victim"), "precious");
  // The image reached the disk under its scratch name before it took its place; then the folder.
  ASSERT_EQ(flushed.size(), 2u);
  EXPECT_EQ(flushed[0].parent_path(), dir.Path());
  EXPECT_EQ(ProcessOfSaveScratchName(flushed[0].filename().string()), long(::getpid()));
  EXPECT_TRUE(flushedBeforeInPlace);
  EXPECT_EQ(flushed[1], dir.Path());
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"box.png", "box.png.partial", "victim"}));
}

// Takes dropped text, noting it.
class TDropView : public TView {
 public:
  TDropView(TView* super) : TView(super, VPoint{0, 0}, VPoint{100, 100}) {}
  bool WillAcceptDrag(TDragSession& drag) override { return drag.HasFlavor('TEXT'); }
  TCommand* MakeDropCommand(CommandNumber, TDragSession& drag) override {
    for (TDragItem& item : drag.GetItems()) item.GetFlavorData('TEXT', fDropped);
    return nullptr;
  }
  std::string fDropped;
};

TEST_F(QtClipboardTest, TextDroppedByAnotherProgramReachesTheDropView) {
  auto* window = new TWindow(VPoint{100, 200}, "Drops");
  auto* view = new TDropView(window);
  window->AddDropView(view);
  window->Open();
  qttest::Settle();
  qttest::DropFromOtherProgram(window, VPoint{50, 50}, "GAATTC\nline \xE2\x80\x9C" "2\xE2\x80\x9D");
  EXPECT_EQ(view->fDropped, "GAATTC\rline \xD2" "2\xD3");
  // Off the view nothing takes text.
  view->fDropped.clear();
  EXPECT_FALSE(qttest::DropFromOtherProgram(window, VPoint{50, 150}, "x"));
  EXPECT_TRUE(view->fDropped.empty());
  window->Close();
}

}  // namespace
