/*
 * Exercises document views through a small test view of cells with text sizes: clipboard flavours,
 * streams, scroll positions, undoable format commands, style sheets, menus, pictures, image
 * export, printing and copying. The fixture installs a maker that builds such a view for whatever
 * resource number is asked for, so pasted bytes become a cells view again. Fakes for the scrap,
 * the format menus and the menu bar register themselves globally when constructed and unregister
 * when destroyed, so they must live as long as the calls that use them. Much of the undo testing
 * rests on the selection, which decides which cells the format data covers.
 */
#include <gtest/gtest.h>

#include "platform/framework/Clipboard.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"

#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/files/File.h"
#include "platform/framework/Document.h"
#include "platform/framework/Scroller.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Alerts.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"
#include "ui/DocumentView.h"
#include "ui/FormatCommands.h"
#include "ui/ViewKinds.h"
#include "ui/ViewPrinter.h"

namespace fs = std::filesystem;

namespace {

// A figure of cells, each with a text size; the selection is a run of cells. Its stream adds the
// cells' sizes; its selection and format data are what undo needs.
class TCellsView : public TDocumentView {
 public:
  // Points are given vertical first, so this view is 40 high and 60 wide, the numbers the image
  // export test expects.
  TCellsView() : TDocumentView(nullptr, VPoint{}, VPoint{40, 60}, sizeVariable, sizeVariable) {}
  // A copy takes the sizes and the selection; its text, kind and counters start again at their
  // defaults.
  TCellsView(const TCellsView& other, TEventHandler* handler)
      : TDocumentView(other, handler), fSizes(other.fSizes), fFrom(other.fFrom), fTo(other.fTo) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TCellsView(*this, handler); }
  int16_t GetClipboardKind() override { return fKind; }
  bool ProvidesFlavor(OSType flavor) override { return flavor == kTextFlavor || TDocumentView::ProvidesFlavor(flavor); }
  void WriteText(CStream_AC& stream) override { stream.WriteBytes(fText.data(), int64_t(fText.size())); }
  void WritePicture(CStream_AC& stream) override {
    ++fPictures;
    TDocumentView::WritePicture(stream);
  }
  int fPictures = 0;  // how often the picture was drawn

  // The base part comes first, then the number of cells as a long and a short for each. ReadFrom
  // must take them in the same order, since the stream carries no tags to find them by.
  void WriteTo(CStream_AC& stream) override {
    TDocumentView::WriteTo(stream);
    stream.WriteLong(int32_t(fSizes.size()));
    for (int16_t s : fSizes) stream.WriteShort(s);
  }
  void ReadFrom(CStream_AC& stream) override {
    TDocumentView::ReadFrom(stream);
    fSizes.assign(size_t(stream.ReadLong()), 0);
    for (int16_t& s : fSizes) s = stream.ReadShort();
  }
  // Merges the formats of the selected cells one by one. Cells that differ leave the size
  // attribute present with length 0, and an empty selection adds nothing to the format.
  void GetSelectionFormat(TFormatString& format, int16_t) override {
    for (int i = fFrom; i < fTo; ++i) {
      TFormatString one;
      uint8_t bytes[2] = {uint8_t(fSizes[i] >> 8), uint8_t(fSizes[i])};
      one.SetAttribute(kFormatSize, 2, bytes);
      format.MergeFrom(one);
    }
  }
  // The call is counted before the format is looked at, so applying none still shows in fApplied.
  // A missing format, or one without a two-byte size, leaves the cells as they were.
  void ApplyFormat(const TFormatString* format, int16_t, bool) override {
    ++fApplied;
    int32_t length = 2;
    uint8_t bytes[2];
    if (format == nullptr || !format->GetAttributeValue(kFormatSize, length, bytes) || length != 2) return;
    for (int i = fFrom; i < fTo; ++i) fSizes[i] = int16_t((bytes[0] << 8) | bytes[1]);
  }
  void WriteSelection(CStream_AC& stream) override {
    stream.WriteLong(fFrom);
    stream.WriteLong(fTo);
  }
  void ReadSelection(CStream_AC& stream, bool) override {
    fFrom = stream.ReadLong();
    fTo = stream.ReadLong();
  }
  // Only the selected cells are written, with no count before them. Reading back therefore needs
  // the same selection in place first; with another one the sizes would land in the wrong cells or
  // not be read at all.
  void WriteFormatData(CStream_AC& stream, int16_t) override {
    for (int i = fFrom; i < fTo; ++i) stream.WriteShort(fSizes[i]);
  }
  void ReadFormatData(CStream_AC& stream, int16_t, bool) override {
    // Kept so that a test can see which stream version was in force during an undo.
    fVersionWhileReading = gStreamVersion;
    for (int i = fFrom; i < fTo; ++i) fSizes[i] = stream.ReadShort();
  }
  void Draw(const VRect&) override {
    Rect r{0, 0, 10, 10};
    PaintRect(&r);
  }

  std::vector<int16_t> fSizes{9, 10, 12, 14};
  // The selection runs from fFrom up to but not including fTo, counted from 0: here cells 1 and 2,
  // with 10 and 12 points.
  int fFrom = 1;
  int fTo = 3;
  int16_t fKind = kRectViewKind;
  std::string fText;
  int fApplied = 0;
  int32_t fVersionWhileReading = 0;
};

// The size goes in high byte first, as ApplyFormat reads it: 24 becomes 0x00 0x18.
TFormatString SizeFormat(int16_t size) {
  TFormatString format;
  uint8_t bytes[2] = {uint8_t(size >> 8), uint8_t(size)};
  format.SetAttribute(kFormatSize, 2, bytes);
  return format;
}

// Stands in for the system scrap while it exists. A non-zero fFail is returned before anything is
// stored, so the flavours of an earlier copy stay as they were.
class CRecordingScrap : public MScrapWriter {
 public:
  CRecordingScrap() { SetScrapWriter(this); }
  ~CRecordingScrap() override { SetScrapWriter(nullptr); }
  OSStatus PutScrapFlavor(OSType flavor, const std::string& bytes) override {
    if (fFail != 0) return fFail;
    fFlavors[flavor] = bytes;
    return 0;
  }
  std::map<OSType, std::string> fFlavors;
  OSStatus fFail = 0;
};

// The maker notes the resource number it was asked for, and 0 means it was never called. It
// captures the fixture, so the destructor must take it out; the encoder and alert presenter are
// global as well and are cleared for the next test. The window system is declared before the
// dispatcher and so outlives it.
class DocumentViewTest : public ::testing::Test {
 protected:
  DocumentViewTest() {
    SetViewFromResourceMaker([this](ResID resource, TDocument* document) -> TDocumentView* {
      fMadeFrom = resource;
      auto* view = new TCellsView();
      view->SetDocument(document);
      return view;
    });
  }
  ~DocumentViewTest() override {
    SetViewFromResourceMaker({});
    SetJPEGEncoder({});
    SetAlertPresenter({});
  }
  frameworktest::FakeWindowSystem fSystem;
  std::unique_ptr<TDispatcher> fDispatcher = std::make_unique<TDispatcher>();
  ResID fMadeFrom = 0;
};

TEST_F(DocumentViewTest, PrivateFlavorPastesBack) {
  CRecordingScrap scrap;
  TViewDocument document(nullptr);
  TCellsView view;
  view.SetDocument(&document);
  view.fSizes = {7, 8, 9};
  view.fText = "cells";
  view.CopyToClipboard();
  ASSERT_EQ(scrap.fFlavors.count(kPrivateFlavor), 1u);
  const std::string quil = scrap.fFlavors[kPrivateFlavor];
  // Stamp (current, 8), kind, then the view's stream.
  CMemoryStream_AC head(quil.substr(0, 10));
  EXPECT_EQ(head.ReadLong(), kCurrentStreamVersion);
  EXPECT_EQ(head.ReadLong(), 8);
  EXPECT_EQ(head.ReadShort(), kRectViewKind);
  EXPECT_EQ(scrap.fFlavors[kTextFlavor], "cells");
  EXPECT_TRUE(IsPicture(scrap.fFlavors[kPictureFlavor].data(), scrap.fFlavors[kPictureFlavor].size()));

  // Reading goes from the kind to a resource number, from there to the maker's new view, and then
  // lets that view read its own stream. The sizes 7, 8, 9 differ from the defaults, so they can
  // only have come from the bytes.
  std::unique_ptr<TDocumentView> pasted(ReadPrivateFlavor(quil, &document));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(fMadeFrom, ViewKindToResourceID(kRectViewKind));
  EXPECT_EQ(static_cast<TCellsView*>(pasted.get())->fSizes, (std::vector<int16_t>{7, 8, 9}));
  EXPECT_EQ(pasted->GetDocument(), &document);
}

TEST_F(DocumentViewTest, AClipboardViewPutsItsFlavoursOnTheFrameworksScrap) {
  TViewDocument document(nullptr);
  auto* view = new TCellsView();
  view->SetDocument(&document);
  view->fSizes = {4, 5};
  view->fText = "two cells";
  ClaimClipboard(view);
  EXPECT_EQ(GetClipboardView(), view);
  EXPECT_TRUE(CanPaste(kPictureFlavor));
  EXPECT_TRUE(CanPaste(kTextFlavor));
  // The picture is drawn when it is read, not before, and then once.
  EXPECT_EQ(view->fPictures, 0);
  std::string picture;
  ASSERT_EQ(GetScrapFlavorData(kPictureFlavor, picture), noErr);
  EXPECT_TRUE(IsPicture(picture.data(), picture.size()));
  ASSERT_EQ(GetScrapFlavorData(kPictureFlavor, picture), noErr);
  EXPECT_EQ(view->fPictures, 1);
  std::string text, quil;
  EXPECT_EQ(GetScrapFlavorData(kTextFlavor, text), noErr);
  EXPECT_EQ(text, "two cells");
  ASSERT_EQ(GetScrapFlavorData(kPrivateFlavor, quil), noErr);
  std::unique_ptr<TDocumentView> pasted(ReadPrivateFlavor(quil, &document));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(static_cast<TCellsView*>(pasted.get())->fSizes, (std::vector<int16_t>{4, 5}));
  // The pasted view was built from the bytes and does not depend on the clipboard's view, so it is
  // still used after this.
  ClearClipboardView();
  // A contextual click in a document view shows the framework's contextual menu.
  TMenu* menu = pasted->GetContextualMenu(VPoint{3, 3}, nullptr);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetID(), 90);
  EXPECT_NE(menu->FindCommand(104), 0);  // Copy
}

TEST_F(DocumentViewTest, TooNewPrivateFlavorShowsAlertAndPastesNothing) {
  CMemoryStream_AC bytes;
  // A version above the current one must be turned away before a view is made: the alert appears,
  // the result is null, and the maker's resource number stays 0.
  WriteVersionStamp(bytes, 0x01600000, 0x01600000);
  bytes.WriteShort(kRectViewKind);
  bytes.WriteLong(0);
  bytes.WriteLong(0);
  ClearLastAlert();
  EXPECT_EQ(ReadPrivateFlavor(bytes.BytesAsString(), nullptr), nullptr);
  EXPECT_EQ(GetLastAlert().id, 1002);
  EXPECT_EQ(fMadeFrom, 0);
}

TEST_F(DocumentViewTest, KindZeroPutsNoPrivateFlavorAndEmptyFlavorsAreLeftOut) {
  CRecordingScrap scrap;
  TCellsView view;
  // A kind of 0 marks a view that has no private form to paste back, so only its picture is left
  // to put on the scrap here.
  view.fKind = 0;
  view.CopyToClipboard();
  EXPECT_EQ(scrap.fFlavors.count(kPrivateFlavor), 0u);
  EXPECT_EQ(scrap.fFlavors.count(kTextFlavor), 0u);  // WriteText wrote nothing
  EXPECT_EQ(scrap.fFlavors.count(kPictureFlavor), 1u);
  scrap.fFail = -102;
  // The scrap's status must come out of the copy as an error instead of being dropped.
  EXPECT_EQ(quillon::test::ErrorOf([&] { view.CopyToClipboard(); }), -102);
  // A promised flavour counted without a handle has the size it has with one.
  CHandleOwner handle(NewHandle(0));
  EXPECT_EQ(view.WriteFlavorData(nullptr, kPictureFlavor), view.WriteFlavorData(handle.Get(), kPictureFlavor));
}

TEST_F(DocumentViewTest, StreamKeepsTheScrollPositionUntilAScrollerAdoptsIt) {
  TCellsView view;
  CMemoryStream_AC stream;
  // The stream is the vertical and horizontal scroll position, then a cell count of 0. The
  // comparison below takes the first eight bytes, which are the position alone.
  stream.WriteLong(25);
  stream.WriteLong(5);
  stream.WriteLong(0);
  stream.SetPosition(0);
  view.ReadFrom(stream);
  // Without a scroller the stored position is written back unchanged.
  CMemoryStream_AC out;
  view.WriteTo(out);
  EXPECT_EQ(out.BytesAsString().substr(0, 8), stream.BytesAsString().substr(0, 8));

  auto* window = new TWindow(VPoint{100, 100});
  auto* scroller = new TScroller(window, VPoint{}, VPoint{100, 100});
  auto* big = new TCellsView();
  // The view is made larger than the 100 by 100 scroller so that there is room to scroll to 300,
  // 40.
  big->Resize(VPoint{1000, 1000}, false);
  CMemoryStream_AC saved;
  saved.WriteLong(300);
  saved.WriteLong(40);
  saved.WriteLong(0);
  saved.SetPosition(0);
  big->ReadFrom(saved);
  scroller->AddSubView(big);
  big->AdoptScroller(scroller);
  EXPECT_EQ(scroller->GetTranslation(), (VPoint{300, 40}));
  scroller->ScrollTo(VPoint{100, 10}, false);
  CMemoryStream_AC again;
  big->WriteTo(again);
  again.SetPosition(0);
  // Once a scroller is adopted, its present position is written, 100 here, and no longer the 300
  // that was read.
  EXPECT_EQ(again.ReadLong(), 100);
  delete window;
}

TEST_F(DocumentViewTest, StyleSheetsUseTheGeneralKey) {
  TCellsView view;
  // Selects the first cell only, so the style gathered from the view has a single size, 9 points.
  view.fFrom = 0;
  view.fTo = 1;
  TStyleSheet sheet;
  view.AddToStyleSheet(sheet, 1);
  TFormatString got;
  ASSERT_TRUE(sheet.GetStyle(kGeneralStyleKey, got));
  EXPECT_TRUE(got.SameBytes(SizeFormat(9)));
  // No attribute with a value: nothing is added.
  view.fFrom = view.fTo = 0;
  // An empty selection has no size to offer, so the sheet must stay empty rather than gain a style
  // without attributes.
  TStyleSheet empty;
  view.AddToStyleSheet(empty, 1);
  EXPECT_EQ(empty.GetCount(), 0);
  // A sheet without the key applies an empty format.
  TStyleSheet other;
  other.AddStyle('abcd', SizeFormat(30));
  view.fFrom = 0;
  view.fTo = 4;
  // The sheet's 30 points stand under another key, so they must not reach the cells even though
  // all four are selected; the call itself is still made once.
  view.ApplyStyleSheet(&other, 1, false);
  EXPECT_EQ(view.fApplied, 1);
  EXPECT_EQ(view.fSizes, (std::vector<int16_t>{9, 10, 12, 14}));
}

TEST_F(DocumentViewTest, FormatCommandUndoesAndRedoesBetweenTheSameTwoStates) {
  TCellsView view;
  TFormatString big = SizeFormat(24);
  TDocumentFormatCommand command(3, &view, &big);
  command.DoPerform();
  const auto after = view.fSizes;
  // Only cells 1 and 2 were selected, so the 9 and the 14 around them stay.
  EXPECT_EQ(after, (std::vector<int16_t>{9, 24, 24, 14}));
  for (int round = 0; round < 2; ++round) {
    // With the selection moved to an empty run, the undo can restore the sizes only if it puts the
    // old selection back before reading the format data. The second round shows that undoing and
    // redoing leave both saved states intact.
    view.fFrom = 0;  // the user moved the selection meanwhile
    view.fTo = 0;
    const int32_t older = 0x01508000;
    // An older file may have left its version in the global. The undo data was written in the
    // current form, so the command must switch to the current version while reading and then put
    // the older one back.
    gStreamVersion = older;
    command.DoUndo();
    EXPECT_EQ(view.fSizes, (std::vector<int16_t>{9, 10, 12, 14}));
    EXPECT_EQ(view.fVersionWhileReading, kCurrentStreamVersion);
    EXPECT_EQ(gStreamVersion, older);
    EXPECT_EQ(view.fFrom, 1);
    EXPECT_EQ(view.fTo, 3);
    // Moves the selection again, to an empty run from 3 to 3, so that redo has to restore it too.
    view.fFrom = 3;
    command.DoRedo();
    EXPECT_EQ(view.fSizes, after);
    EXPECT_EQ(view.fFrom, 1);
  }
  // The version is global, and tests that run later expect the current one.
  gStreamVersion = kCurrentStreamVersion;
}

TEST_F(DocumentViewTest, StyleSheetCommandUndoesAndRedoes) {
  TCellsView view;
  TStyleSheet sheet;
  sheet.AddStyle(kGeneralStyleKey, SizeFormat(18));
  // The sheet's 18 points apply because they are stored under the general key; undo and redo then
  // go through the same saved states as a format command.
  TStyleSheetCommand command(3902, &view, &sheet);
  command.DoPerform();
  EXPECT_EQ(view.fSizes, (std::vector<int16_t>{9, 18, 18, 14}));
  command.DoUndo();
  EXPECT_EQ(view.fSizes, (std::vector<int16_t>{9, 10, 12, 14}));
  command.DoRedo();
  EXPECT_EQ(view.fSizes, (std::vector<int16_t>{9, 18, 18, 14}));
}

TEST_F(DocumentViewTest, CommandsDoNothingOnceTheirViewIsGone) {
  // The command belongs to the view's document, which outlives the view.
  TDocument document;
  // Held by pointer so that the view can be destroyed while both commands still exist.
  auto view = std::make_unique<TCellsView>();
  view->SetDocument(&document);
  TFormatString big = SizeFormat(24);
  TDocumentFormatCommand format(3, view.get(), &big);
  TStyleSheetCommand sheet(3902, view.get(), nullptr);
  EXPECT_EQ(format.GetContext(), &document);
  format.DoPerform();
  view.reset();
  EXPECT_EQ(format.GetView(), nullptr);
  EXPECT_EQ(sheet.GetView(), nullptr);
  EXPECT_FALSE(format.CanUndo());
  EXPECT_EQ(format.GetContext(), &document);
  // Nothing is compared after these calls: what matters is that a command whose view is gone
  // returns without touching it.
  format.DoUndo();
  format.DoRedo();
  sheet.DoPerform();
  sheet.DoUndo();
}

TEST_F(DocumentViewTest, FormatCommandWithoutFormatAppliesNone) {
  TCellsView view;
  TDocumentFormatCommand command(3, &view, nullptr);
  command.DoPerform();
  // A null format is still passed on to the view, which is called once and changes nothing.
  EXPECT_EQ(view.fApplied, 1);
  EXPECT_EQ(command.GetFormat(), nullptr);
}

// The format and style-sheet managers as the menus would answer.
class CFakeFormatMenus : public MFormatMenus {
 public:
  // Registers itself as the format manager while it lives. Command 500 counts as a format command
  // and 3901 as a style-sheet command, and other numbers belong to neither.
  CFakeFormatMenus() { SetFormatMenus(this); }
  ~CFakeFormatMenus() override { SetFormatMenus(nullptr); }
  void SetUpMenus(const TFormatString& format, TWindow*, const std::vector<StyleMark>&) override {
    fShown.Assign(format);
  }
  bool IsFormatCommand(CommandNumber command) override { return command == 500; }
  bool ApplyCommand(CommandNumber, TFormatString& format, TWindow*) override {
    // Declining leaves the format untouched, as a command that ends without a choice would.
    if (fDecline) return false;
    format = SizeFormat(36);
    return true;
  }
  void EnableStyleSheetMenus(bool, bool) override { ++fSheetMenus; }
  bool IsStyleSheetCommand(CommandNumber command) override { return command == 3901; }
  void DoStyleSheetCommand(CommandNumber, TStyleSheet&) override { ++fSheetCommands; }
  TFormatString fShown;
  bool fDecline = false;
  int fSheetMenus = 0;
  int fSheetCommands = 0;
};

TEST_F(DocumentViewTest, FormatMenusGoThroughTheManagers) {
  CFakeFormatMenus menus;
  auto* window = new TWindow(VPoint{100, 100});
  auto* view = new TCellsView();
  window->AddSubView(view);
  view->EnableMenuCommands();
  EXPECT_EQ(menus.fSheetMenus, 1);
  TFormatString mixed;
  // A size attribute of length 0 is how a mixed selection is shown to the menus.
  mixed.SetAttribute(kFormatSize, 0, nullptr);
  EXPECT_TRUE(menus.fShown.SameBytes(mixed));  // cells of 10 and 12 points

  menus.fDecline = true;
  // The view claims the command even when the manager declines it, so it does not go on to other
  // handlers. Number 501 below belongs to neither group and must come back unhandled.
  EXPECT_TRUE(view->HandleMenuCommand(500));  // handled, nothing posted
  menus.fDecline = false;
  EXPECT_TRUE(view->HandleMenuCommand(500));
  EXPECT_TRUE(view->HandleMenuCommand(3901));
  EXPECT_EQ(menus.fSheetCommands, 1);
  EXPECT_FALSE(view->HandleMenuCommand(501));
  delete window;
}

TEST_F(DocumentViewTest, PicturesOfViewsOutOfSight) {
  TCellsView view;  // in no window
  // 20 high and 30 wide; the picture's frame must have the same measures though no window ever
  // drew the view.
  view.Resize(VPoint{20, 30}, false);
  PicHandle picture = view.MakePictureOfArea(view.GetExtent());
  ASSERT_NE(picture, nullptr);
  const Rect frame = GetPictureFrame(picture);
  EXPECT_EQ(frame.bottom - frame.top, 20);
  EXPECT_EQ(frame.right - frame.left, 30);
  KillPicture(picture);
  CMemoryStream_AC stream;
  view.WritePicture(stream);
  EXPECT_TRUE(IsPicture(stream.Bytes().data(), stream.Bytes().size()));
}

TEST_F(DocumentViewTest, FailedImageExportIsReportedAndLeavesNoFile) {
  quillon::test::TempDir dir;
  TFile file;
  file.SpecifyPath(dir.Path() / "figure.jpg");
  TCellsView view;
  // The sides differ, 60 wide and 40 high, so swapped dimensions would be noticed. The encoder
  // leaves a partial file behind before failing, which gives the export something to clean up.
  SetJPEGEncoder([](const uint32_t* pixels, int32_t, int32_t width, int32_t height, const std::string& path) -> OSErr {
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 40);
    quillon::test::WriteFileBytes(path, "partial");
    return dskFulErr;
  });
  EXPECT_EQ(quillon::test::ErrorOf([&] { view.ExportAreaAsJPEG(view.GetExtent(), file); }), dskFulErr);
  EXPECT_FALSE(fs::exists(dir.Path() / "figure.jpg"));
  // Checks the whole folder, so a leftover under another name would be found as well.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  // An image that was there before survives a failed export untouched.
  quillon::test::WriteFileBytes(dir.Path() / "figure.jpg", "the earlier image");
  EXPECT_EQ(quillon::test::ErrorOf([&] { view.ExportAreaAsJPEG(view.GetExtent(), file); }), dskFulErr);
  // The encoder wrote "partial" to the path it was given, yet the earlier image is whole: a failed
  // export must not cost the user the old file.
  EXPECT_EQ(quillon::test::ReadFileBytes(dir.Path() / "figure.jpg"), "the earlier image");
  // A successful export replaces it.
  SetJPEGEncoder([](const uint32_t*, int32_t, int32_t, int32_t, const std::string& path) -> OSErr {
    quillon::test::WriteFileBytes(path, "new image");
    return noErr;
  });
  EXPECT_EQ(quillon::test::ErrorOf([&] { view.ExportAreaAsJPEG(view.GetExtent(), file); }), 0);
  EXPECT_EQ(quillon::test::ReadFileBytes(dir.Path() / "figure.jpg"), "new image");
  // Without an encoder the export fails too, rather than pretending it worked.
  SetJPEGEncoder({});
  EXPECT_NE(quillon::test::ErrorOf([&] { view.ExportAreaAsJPEG(view.GetExtent(), file); }), 0);
}

TEST_F(DocumentViewTest, SubviewGeometry) {
  auto* window = new TWindow(VPoint{300, 300});
  auto* root = new TCellsView();
  root->Resize(VPoint{200, 200}, false);
  window->AddSubView(root);
  auto* scroller = new TScroller(root, VPoint{10, 20}, VPoint{100, 100});
  auto* inner = new TView(scroller, VPoint{5, 5}, VPoint{50, 50});
  scroller->SetContentSize(VPoint{500, 500}, false);
  scroller->ScrollTo(VPoint{3, 4}, false);
  inner->SetIdentifier('innr');
  root->SetIdentifier('root');
  VPoint p{0, 0};
  root->AddSubviewOffset(inner, p);
  // Offsets add up along the way from the inner view to the root, less the scrolling: 10 + 5 - 3 =
  // 12 down and 20 + 5 - 4 = 21 across. Subtracting must give 0, 0 again.
  EXPECT_EQ(p, (VPoint{10 + 5 - 3, 20 + 5 - 4}));
  root->SubtractSubviewOffset(inner, p);
  EXPECT_EQ(p, (VPoint{0, 0}));
  // The answer is the root's own child on the way to the view, not the view itself; the window
  // lies outside the root, so there is none for it.
  EXPECT_EQ(root->DirectSubviewContaining(inner), scroller);
  EXPECT_EQ(root->DirectSubviewContaining(window), nullptr);
  EXPECT_EQ(root->FindAncestorByID('root'), root);
  // The root is 200 by 200, so 500, 500 misses it. The scroller ends at 110 down and 120 across,
  // so 150, 150 meets the root alone, and one pixel inside the inner view's corner finds that
  // view.
  EXPECT_EQ(root->FindDeepestSubviewAt(VPoint{500, 500}), nullptr);
  EXPECT_EQ(root->FindDeepestSubviewAt(VPoint{150, 150}), root);
  EXPECT_EQ(root->FindDeepestSubviewAt(VPoint{10 + 5 - 3 + 1, 20 + 5 - 4 + 1}), inner);
  delete window;
}

// Holds the menus as a set, which hides a second insertion of the same one; the count of marks is
// what reveals it.
class CFakeMenuBar : public MViewMenuBar {
 public:
  CFakeMenuBar() { SetViewMenuBar(this); }
  ~CFakeMenuBar() override { SetViewMenuBar(nullptr); }
  bool HasMenu(int16_t id) override { return fMenus.count(id) != 0; }
  void InsertMenu(int16_t id, int16_t) override { fMenus.insert(id); }
  void DeleteMenu(int16_t id) override { fMenus.erase(id); }
  void MarkMenusNeedSetup() override { ++fMarks; }
  bool MenusNeedSetup() override { return fMarks != 0; }
  std::set<int16_t> fMenus;
  int fMarks = 0;
};

TEST_F(DocumentViewTest, ViewMenusAreInsertedOnceAndRemoved) {
  CFakeMenuBar bar;
  TCellsView view;
  // Menu number 0 means the view has no menu, so the bar is not even marked.
  view.InstallViewMenu(0, true);
  EXPECT_EQ(bar.fMarks, 0);
  view.InstallViewMenu(111, true);
  view.InstallViewMenu(111, true);
  EXPECT_EQ(bar.fMenus.count(111), 1u);
  EXPECT_EQ(bar.fMarks, 1);
  view.InstallViewMenu(111, false);
  view.InstallViewMenu(111, false);
  EXPECT_TRUE(bar.fMenus.empty());
  // One mark for the insertion and one for the removal; the repeated calls in between add none.
  EXPECT_EQ(bar.fMarks, 2);
}

TEST_F(DocumentViewTest, AViewMenuGoesIntoTheProgramsMenuBarBeforeTheWindowsMenu) {
  SetUpMenuBarFromResource();
  AddMenuToTable(new TMenu(111, "Text Box"));
  // Clears the need for set-up, so that the flag found below can only come from inserting the
  // view's menu.
  MenusWereSetUp();
  TCellsView view;
  view.InstallViewMenu(111, true);
  std::vector<int16_t> ids;
  for (TMenu* m : GetMenuBarMenus()) ids.push_back(m->GetID());
  // The whole bar is compared, so 111 must come right before 4 and the other menus must keep their
  // order.
  EXPECT_EQ(ids, (std::vector<int16_t>{2, 3, 8, 93, 95, 94, 96, 6, 24, 111, 4, 5}));
  EXPECT_TRUE(MenusNeedSetup());
  view.InstallViewMenu(111, false);
  EXPECT_FALSE(IsMenuInBar(111));
  // The menu bar is shared by the whole program and would otherwise carry over into later tests.
  ClearMenuBar();
}

TEST_F(DocumentViewTest, AViewPrinterPrintsUnderItsOwnTitle) {
  TViewDocument document(nullptr);
  document.SetTitle("Digest");
  TCellsView view;
  view.SetDocument(&document);
  auto* titled = new TViewPrinter(&view, "Figure 2: EcoRI map");
  EXPECT_EQ(titled->GetJobName(), "Figure 2: EcoRI map");
  // Making the printer is enough to make it the document's print handler; no further call is
  // needed.
  EXPECT_EQ(document.GetPrintHandler(), titled);
  // Taken out of the view before being deleted, as the view would otherwise delete it a second
  // time.
  view.RemoveBehavior(titled);
  delete titled;
  // Without a title: the document's; titles are kept to 255 characters. The view deletes them.
  EXPECT_EQ((new TViewPrinter(&view))->GetJobName(), "Digest");
  EXPECT_EQ((new TViewPrinter(&view, std::string(300, 'x')))->GetTitle().size(), 255u);
}

TEST_F(DocumentViewTest, BlockStreamDocumentOfAView) {
  TCellsView view;
  EXPECT_EQ(view.GetBlockStreamDocument(), nullptr);
  TViewDocument document(nullptr);
  view.SetDocument(&document);
  EXPECT_EQ(view.GetBlockStreamDocument(), &document);
  TDocument plain;
  view.SetDocument(&plain);
  // A view without a document gives null, but a document of the wrong class is a programming error
  // and throws.
  EXPECT_THROW(view.GetBlockStreamDocument(), std::logic_error);
}

TEST_F(DocumentViewTest, CopiesKeepTheScrollPositionAndTheSubviews) {
  TCellsView view;
  auto* sub = new TCellsView();
  view.AddSubView(sub);
  CMemoryStream_AC saved;
  // The saved position is 7, 8, followed by a cell count of 0, so the view has no cells when it is
  // copied.
  saved.WriteLong(7);
  saved.WriteLong(8);
  saved.WriteLong(0);
  saved.SetPosition(0);
  view.ReadFrom(saved);
  // Copied for a document: the copy and its subviews' copies belong to it.
  TDocument owner;
  std::unique_ptr<MCopyable> copy(view.Clone(&owner));
  auto* cells = dynamic_cast<TCellsView*>(copy.get());
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->GetSavedScrollPosition(), (VPoint{7, 8}));
  ASSERT_EQ(cells->CountSubViews(), 1);
  // Subviews are counted from 1. The cast shows that the copy's subview is a cells view too, not a
  // plain one.
  EXPECT_NE(dynamic_cast<TCellsView*>(cells->GetSubViewAt(1)), nullptr);
  EXPECT_EQ(cells->GetDocument(), &owner);
  EXPECT_EQ(cells->GetSubViewAt(1)->GetDocument(), &owner);
  // Copied for a view: the copy belongs to that view's document.
  TCellsView holder;
  holder.SetDocument(&owner);
  std::unique_ptr<MCopyable> second(view.Clone(&holder));
  EXPECT_EQ(dynamic_cast<TView*>(second.get())->GetDocument(), &owner);
}

}  // namespace
