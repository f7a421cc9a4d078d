#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <memory>

#include "app/GeneralInfo.h"
#include "app/StorageErrors.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FigureHost.h"
#include "platform/framework/Scroller.h"
#include "platform/resources/ResourceFile.h"
#include "tools/rescomp/ResourceCompiler.h"
#include "ui/AnalysisView.h"
#include "ui/FeatureView.h"
#include "ui/ArrowView.h"
#include "ui/FigureRegistration.h"
#include "ui/PictView.h"
#include "ui/ShapeView.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"
#include "ui/ViewPrinter.h"

namespace fs = std::filesystem;

namespace {

std::string StreamOf(TChildView& figure) {
  CMemoryStream_AC stream;
  figure.WriteTo(stream);
  return stream.BytesAsString();
}

int64_t InfoSize() {
  TChildInfo info;
  CMemoryStream_AC stream;
  info.WriteTo(stream);
  return int64_t(stream.BytesAsString().size());
}

// The figure part after the document view's: id, magnification, standoff, text flow, flags.
constexpr int64_t kDocumentViewPart = 8;
constexpr int64_t kFigureFields = 4 + 4 + 2 + 2 + 1 + 2;
constexpr int64_t kShapeFields = 16 + 8 + 80;

// The bundle's views, the framework's classes and the figures, a dispatcher and a window system
// that shows nothing; windows get a main screen of 1440 x 900.
class Figures : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkViewClasses();
    RegisterFigureClasses();
    SetMainScreenBounds(Rect{0, 0, 900, 1440});
    fSavedVersion = gStreamVersion;
    gStreamVersion = kCurrentStreamVersion;  // as after reading a current document's stamp
  }
  void TearDown() override {
    delete fWindow;
    fLooseHost.reset();
    fDocument.reset();
    gStreamVersion = fSavedVersion;
  }
  // A host of 400 x 400 in an open window.
  TFigureHostView& Host() {
    if (fHost == nullptr) {
      fDocument = std::make_unique<TViewDocument>(nullptr);
      fWindow = new TWindow();
      fWindow->Resize(VPoint{400, 400}, false);
      fHost = new TFigureHostView(fDocument.get(), VPoint{400, 400});
      fWindow->AddSubView(fHost);
      fWindow->Open();
    }
    return *fHost;
  }
  // A host in no window: its figures cannot be focused.
  TFigureHostView& LooseHost() {
    if (!fLooseHost) {
      if (!fDocument) fDocument = std::make_unique<TViewDocument>(nullptr);
      fLooseHost = std::make_unique<TFigureHostView>(fDocument.get(), VPoint{400, 400});
    }
    return *fLooseHost;
  }
  template <class T>
  T* Make(int32_t kind) {
    TChildView* figure = MakeFigureOfKind(kind, fDocument ? fDocument.get() : nullptr);
    auto* typed = dynamic_cast<T*>(figure);
    EXPECT_NE(typed, nullptr);
    return typed;
  }
  // The figure read back into a fresh one of its kind, and written again.
  template <class T>
  std::unique_ptr<T> RoundTrip(T& figure, const std::string& bytes) {
    std::unique_ptr<T> back(Make<T>(figure.GetClipboardKind()));
    CMemoryStream_AC stream(bytes);
    back->ReadFrom(stream);
    EXPECT_EQ(stream.GetRemaining(), 0);
    EXPECT_EQ(StreamOf(*back), bytes);
    return back;
  }

  frameworktest::FakeWindowSystem fSystem;
  std::unique_ptr<TDispatcher> fDispatcher = std::make_unique<TDispatcher>();
  int32_t fSavedVersion = 0;
  std::unique_ptr<TViewDocument> fDocument;
  TWindow* fWindow = nullptr;
  TFigureHostView* fHost = nullptr;
  std::unique_ptr<TFigureHostView> fLooseHost;
};

// ---------------------------------------------------------------------------------------------
// Streams

TEST_F(Figures, EveryKindRoundTripsWithItsExactStoredSize) {
  const int64_t figure = kDocumentViewPart + kFigureFields + InfoSize();
  const int64_t shape = kShapeFields + figure;

  std::unique_ptr<TRectView> rect(Make<TRectView>(kRectViewKind));
  rect->SetBounds(VRect{10, 20, 60, 120}, false);
  rect->SetColor(RGBColor{0x1111, 0x2222, 0x3333});
  rect->SetPenWidth(3);
  std::string bytes = StreamOf(*rect);
  EXPECT_EQ(int64_t(bytes.size()), shape + 80 + 17);
  // The block after the second graphic frame: flag, pattern, red, green, blue, pen width.
  EXPECT_EQ(quillon::test::ToHex(bytes.substr(bytes.size() - 17)), quillon::test::ToHex(quillon::test::HexBytes("000000000000000000111122223333" "0003")));
  EXPECT_EQ(RoundTrip(*rect, bytes)->GetBounds(), (VRect{10, 20, 60, 120}));

  std::unique_ptr<TOvalView> oval(Make<TOvalView>(kOvalViewKind));
  EXPECT_EQ(int64_t(StreamOf(*oval).size()), shape + 80 + 17);
  RoundTrip(*oval, StreamOf(*oval));

  std::unique_ptr<TRoundRectView> round(Make<TRoundRectView>(kRoundRectViewKind));
  round->SetCornerRounding(5, 7);
  bytes = StreamOf(*round);
  EXPECT_EQ(int64_t(bytes.size()), shape + 80 + 21);
  // Pen width, red, green, blue, corner width, corner height.
  EXPECT_EQ(quillon::test::ToHex(bytes.substr(bytes.size() - 12)), quillon::test::ToHex(quillon::test::HexBytes("000100000000000000070005")));
  EXPECT_EQ(RoundTrip(*round, bytes)->GetCornerWidth(), 7);

  std::unique_ptr<TLineView> line(Make<TLineView>(kLineViewKind));
  line->SetPoints(ArrowPoints{{1, 2}, {3, 4}, {5, 6}}, false);
  line->RememberNaturalSize();
  bytes = StreamOf(*line);
  EXPECT_EQ(int64_t(bytes.size()), figure + 48 + 25);
  EXPECT_EQ(RoundTrip(*line, bytes)->GetPoints(), (ArrowPoints{{1, 2}, {3, 4}, {5, 6}}));

  std::unique_ptr<TPictView> pict(Make<TPictView>(kPictViewKind));
  EXPECT_EQ(int64_t(StreamOf(*pict).size()), shape + 4);  // no picture: size -1
  pict->SetPicture(StringToHandle("not drawn here"));
  bytes = StreamOf(*pict);
  EXPECT_EQ(int64_t(bytes.size()), shape + 4 + 14);

  std::unique_ptr<TSubstituteView> placeholder(Make<TSubstituteView>(kSubstituteViewKind));
  EXPECT_EQ(int64_t(StreamOf(*placeholder).size()), shape + 80 + 23 + 1);
  RoundTrip(*placeholder, StreamOf(*placeholder));
}

// A member of no kind could not be read again: rather than leaving it out (a save that says it
// succeeded but loses the figure), writing the group fails, with the message that the save was not
// made, before any member is written.
TEST_F(Figures, AGroupStoresItsMembersByKindAndRefusesToWriteOneWithout) {
  Host();
  auto* group = new TGroupView(VRect{0, 0, 100, 100}, kMagnification100);
  group->SetDocument(fDocument.get());
  auto* member = Make<TRectView>(kRectViewKind);
  member->SetBounds(VRect{10, 10, 40, 40}, false);
  group->AddSubView(member);
  Host().AddFigure(group);
  const std::string bytes = StreamOf(*group);
  const int64_t figure = kDocumentViewPart + kFigureFields + InfoSize();
  const int64_t rect = kShapeFields + figure + 80 + 17;
  EXPECT_EQ(int64_t(bytes.size()), kShapeFields + figure + 2 + (2 + rect) + 16 + 4);
  std::unique_ptr<TGroupView> back(Make<TGroupView>(kGroupViewKind));
  CMemoryStream_AC stream(bytes);
  back->ReadFrom(stream);
  ASSERT_EQ(back->GetMembers().size(), 1u);
  EXPECT_EQ(back->GetMembers()[0]->GetBounds(), (VRect{10, 10, 40, 40}));

  group->AddSubView(new TShapeView());  // kind 0
  CMemoryStream_AC refused;
  try {
    group->WriteTo(refused);
    ADD_FAILURE() << "a member of no kind was left out";
  } catch (const CException_AC& failure) {
    EXPECT_EQ(failure.GetMessage(), StorageMessageNumber(kMsgFigureNotStored));
  }
  EXPECT_EQ(int64_t(refused.GetSize()), kShapeFields + figure);  // the group's own part only
}

TEST_F(Figures, StoredCountsAreCheckedBeforeTheyMakeAnything) {
  std::unique_ptr<TGroupView> group(Make<TGroupView>(kGroupViewKind));
  std::string bytes = StreamOf(*group);
  // The member count follows the shape figure's part; make it one the stream cannot hold.
  const size_t countAt = bytes.size() - 2 - 16 - 4;
  for (int16_t count : {int16_t(30000), int16_t(-1)}) {
    bytes[countAt] = char(count >> 8);
    bytes[countAt + 1] = char(count);
    std::unique_ptr<TGroupView> back(Make<TGroupView>(kGroupViewKind));
    CMemoryStream_AC stream(bytes);
    EXPECT_EQ(quillon::test::ErrorOf([&] { back->ReadFrom(stream); }), badFileFormat) << count;
    EXPECT_TRUE(back->GetMembers().empty());
  }
}

TEST_F(Figures, StoredCoordinatesBeyondAnyPageAreRefused) {
  std::unique_ptr<TRectView> rect(Make<TRectView>(kRectViewKind));
  std::string bytes = StreamOf(*rect);
  bytes.replace(8, 4, std::string("\x7F\xFF\xFF\xF0", 4));  // the bottom of the bounds
  std::unique_ptr<TRectView> back(Make<TRectView>(kRectViewKind));
  CMemoryStream_AC stream(bytes);
  EXPECT_EQ(quillon::test::ErrorOf([&] { back->ReadFrom(stream); }), badFileFormat);
  std::unique_ptr<TLineView> line(Make<TLineView>(kLineViewKind));
  bytes = StreamOf(*line);
  const size_t points = bytes.size() - 25 - 48;
  bytes.replace(points + 4, 4, std::string("\x80\x00\x00\x03", 4));  // the start's h
  std::unique_ptr<TLineView> lineBack(Make<TLineView>(kLineViewKind));
  CMemoryStream_AC lineStream(bytes);
  EXPECT_EQ(quillon::test::ErrorOf([&] { lineBack->ReadFrom(lineStream); }), badFileFormat);
}

TEST_F(Figures, OldStreamsKeepTheMagnificationAsAFloat) {
  std::unique_ptr<TRectView> rect(Make<TRectView>(kRectViewKind));
  std::string bytes = StreamOf(*rect);
  const size_t at = kShapeFields + kDocumentViewPart + 4;  // after the id
  const std::string floatCode("\x4B\x7F\x00\xFF", 4);      // 16711935.0
  bytes.replace(at, 4, floatCode);
  const int32_t saved = gStreamVersion;
  gStreamVersion = 0x01507FFF;
  std::unique_ptr<TRectView> old(Make<TRectView>(kRectViewKind));
  CMemoryStream_AC oldStream(bytes);
  old->ReadFrom(oldStream);
  EXPECT_EQ(old->GetMagnification(), 0xFF00FF);
  // In a current stream the same bytes are a code, and not one a magnification can have.
  gStreamVersion = kCurrentStreamVersion;
  std::unique_ptr<TRectView> current(Make<TRectView>(kRectViewKind));
  CMemoryStream_AC currentStream(bytes);
  EXPECT_EQ(quillon::test::ErrorOf([&] { current->ReadFrom(currentStream); }), badFileFormat);
  gStreamVersion = saved;
}

// A stored magnification is 255 over a denominator of 1 to 0x7FFF, and the figure it shows must
// stay within the pages: the scaling saturates at the 32-bit ends, and a frame inset from
// INT_MIN or INT_MAX overflowed. Shapes, lines and text boxes alike.
TEST_F(Figures, StoredMagnificationsAndWhatTheyShowAreBounded) {
  const size_t codeAt = kShapeFields + kDocumentViewPart + 4;  // after the id
  auto withCode = [](std::string bytes, size_t at, uint32_t code) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(code >> (24 - 8 * i));
    return bytes;
  };
  std::unique_ptr<TRectView> small(Make<TRectView>(kRectViewKind));
  small->SetBounds(VRect{10, 10, 50, 90}, false);
  std::unique_ptr<TRectView> huge(Make<TRectView>(kRectViewKind));
  huge->SetBounds(VRect{0, 0, 0x1000000, 0x1000000}, false);
  struct Case {
    TRectView* figure;
    uint32_t code;
    bool read;
  } cases[] = {{small.get(), 0xFF00FF, true},    {small.get(), 0xFF0001, true},  {small.get(), 0xFF7FFF, true},
               {small.get(), 0, true},           {small.get(), 0xFF0000, false}, {small.get(), 0xFF8000, false},
               {small.get(), 0x10000FF, false},  {small.get(), 0xFFFFFFFF, false},
               {huge.get(), 0xFF01FE, true},     {huge.get(), 0xFF0001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string bytes = withCode(StreamOf(*c.figure), codeAt, c.code);
    std::unique_ptr<TRectView> back(Make<TRectView>(kRectViewKind));
    CMemoryStream_AC stream(bytes);
    const int32_t error = quillon::test::ErrorOf([&] { back->ReadFrom(stream); });
    EXPECT_EQ(error, c.read ? int32_t(noErr) : int32_t(badFileFormat));
    if (c.read) EXPECT_EQ(back->GetMagnification(), int32_t(c.code));
  }
  // A line's points come after its magnification: they are checked against it too.
  std::unique_ptr<TLineView> line(Make<TLineView>(kLineViewKind));
  line->MoveBy(VPoint{0x1000000, 0x1000000}, false);
  const std::string lineBytes = withCode(StreamOf(*line), kDocumentViewPart + 4, 0xFF0001);
  std::unique_ptr<TLineView> lineBack(Make<TLineView>(kLineViewKind));
  CMemoryStream_AC lineStream(lineBytes);
  EXPECT_EQ(quillon::test::ErrorOf([&] { lineBack->ReadFrom(lineStream); }), badFileFormat);
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST_F(Figures, AOneLineFrameGrowsTheBoundsByFourAndTheFrameCoversTheHandles) {
  auto* rect = Make<TRectView>(kRectViewKind);
  rect->SetBounds(VRect{10, 20, 60, 120}, false);
  GraphicFrame frame;
  frame.lineCount = 1;
  TFormatString format;
  PutGraphicFrameAttribute(frame, format, true);
  rect->ApplyFormat(&format, 0, false);
  Host().AddFigure(rect);
  EXPECT_EQ(rect->GetOuterBounds(), (VRect{6, 16, 64, 124}));
  EXPECT_EQ(rect->GetFrame(), (VRect{6, 16, 64, 124}));
  // The view point (0, 0) is the bounds' top-left: the frame lies at negative coordinates.
  EXPECT_EQ(rect->GetExtent(), (VRect{-4, -4, 54, 104}));
  // Without a frame, the display frame leaves 2 around the bounds for the handle squares.
  InitGraphicFrame(frame);
  PutGraphicFrameAttribute(frame, format, true);
  rect->ApplyFormat(&format, 0, false);
  EXPECT_EQ(rect->GetFrame(), (VRect{8, 18, 62, 122}));
  EXPECT_NE(rect->GetID(), 0);
}

TEST_F(Figures, HandleSquares) {
  const VRect r{0, 0, 10, 7};
  EXPECT_EQ(GetHandleRect(r, 1), (VRect{-2, -2, 3, 3}));
  EXPECT_EQ(GetHandleRect(r, 2), (VRect{-2, 1, 3, 6}));  // anchored 3 right of the left edge
  EXPECT_EQ(GetHandleRect(r, 9), (VRect{7, 4, 12, 9}));
  std::vector<int16_t> handles;
  for (CShapeResizerIterator it(r); it.More(); it.Next()) handles.push_back(it.GetHandle());
  EXPECT_EQ(handles, (std::vector<int16_t>{1, 2, 3, 4, 6, 7, 8, 9}));
}

namespace {

// The colour of a pixel of the offscreen world (local coordinates), without its alpha.
uint32_t PixelAt(const OffscreenGWorld& world, const Rect& bounds, int16_t v, int16_t h) {
  PixMapHandle pixels = GetGWorldPixMap(world.Get());
  const auto* row = reinterpret_cast<const uint32_t*>(GetPixBaseAddr(pixels) + (v - bounds.top) * GetPixRowBytes(pixels));
  return row[h - bounds.left] & 0xFFFFFF;
}

int CountMarked(const OffscreenGWorld& world, const Rect& bounds, int16_t v, int16_t fromH, int16_t toH) {
  int marked = 0;
  for (int16_t h = fromH; h < toH; ++h) marked += PixelAt(world, bounds, v, h) != 0xFFFFFF ? 1 : 0;
  return marked;
}

}  // namespace

// A selected figure shows hollow handle squares while dim and filled ones while fully
// highlighted; the active figure's ring is one pixel wide dim and two pixels wide full.
TEST_F(Figures, SelectedAndActiveHighlights) {
  auto* rect = Make<TRectView>(kRectViewKind);
  rect->SetBounds(VRect{40, 40, 80, 120}, false);
  Host().AddFigure(rect);
  const Rect bounds{-20, -20, 70, 110};
  const Rect content = rect->GetQDContentRect();
  for (const HLState to : {hlDim, hlOn}) {
    SCOPED_TRACE(int(to));
    {
      OffscreenGWorld world(32, bounds);
      GetShapeTargetAdorner()->Hilite(rect, rect->GetExtent(), hlOff, to);
      const int16_t middle = int16_t((content.left + content.right) / 2);
      EXPECT_GT(CountMarked(world, bounds, int16_t(content.top - 2), content.left, middle), 0);
      EXPECT_EQ(CountMarked(world, bounds, int16_t(content.top - 1), content.left, middle) > 0, to == hlOn);
      EXPECT_EQ(CountMarked(world, bounds, content.top, content.left, middle), 0);
    }
    {
      OffscreenGWorld world(32, bounds);
      GetShapeResizerAdorner()->Hilite(rect, rect->GetExtent(), hlOff, to);
      for (CShapeResizerIterator it(rect->GetDisplayRect()); it.More(); it.Next()) {
        const Rect square = rect->ViewToQDRect(it.GetHandleRect());
        EXPECT_NE(PixelAt(world, bounds, square.top, square.left), 0xFFFFFFu) << it.GetHandle();
        const int16_t v = int16_t((square.top + square.bottom) / 2), h = int16_t((square.left + square.right) / 2);
        EXPECT_EQ(PixelAt(world, bounds, v, h) != 0xFFFFFF, to == hlOn) << it.GetHandle();
      }
    }
  }
}

TEST_F(Figures, MagnifiedFiguresAreShownScaledAndPicturedAt100) {
  auto* rect = Make<TRectView>(kRectViewKind);
  rect->SetBounds(VRect{10, 10, 50, 90}, false);
  Host().AddFigure(rect);
  rect->SetMagnification(0xFF007F, false);  // 200 %
  EXPECT_EQ(rect->GetDisplayRect(), (VRect{0, 0, 80, 161}));
  PicHandle picture = rect->MakePictureOfArea(rect->GetShapeRect());
  const Rect pictureFrame = GetPictureFrame(picture);
  EXPECT_EQ(pictureFrame.bottom - pictureFrame.top, 40);
  EXPECT_EQ(pictureFrame.right - pictureFrame.left, 80);
  KillPicture(picture);
  EXPECT_EQ(rect->GetMagnification(), 0xFF007F);
}

// Drives a tracker through its steps as the dispatcher does (points in window coordinates).
TTracker* Track(TTracker* tracker, const std::vector<VPoint>& points, uint16_t modifiers = 0) {
  TToolboxEvent event;
  event.fModifiers = modifiers;
  TTracker* result = tracker->RunTrackingLoop(trackPress, points.front(), &event);
  for (size_t i = 1; i + 1 < points.size(); ++i) result = result->RunTrackingLoop(trackMove, points[i], &event);
  return result->RunTrackingLoop(trackRelease, points.back(), &event);
}

TEST_F(Figures, ShiftResizingKeepsTheShapeSquare) {
  auto* rect = Make<TRectView>(kRectViewKind);
  rect->SetBounds(VRect{20, 20, 80, 120}, false);  // 100 wide, 60 high
  Host().AddFigure(rect);
  // The bottom-right handle dragged 50 right and 10 down: 70 and 150 from the fixed corner.
  std::unique_ptr<TShapeResizer> resizer(new TShapeResizer(9, rect, VPoint{60, 100}));
  EXPECT_TRUE(resizer->LimitApplies());
  ASSERT_EQ(Track(resizer.get(), {{80, 120}, {85, 150}, {90, 170}}, shiftKey), resizer.get());
  EXPECT_EQ(resizer->GetNewBounds(), (VRect{20, 20, 90, 90}));
  resizer->DoPerform();
  EXPECT_EQ(rect->GetBounds(), (VRect{20, 20, 90, 90}));
  resizer->DoUndo();
  EXPECT_EQ(rect->GetBounds(), (VRect{20, 20, 80, 120}));
  resizer->DoRedo();
  EXPECT_EQ(rect->GetBounds(), (VRect{20, 20, 90, 90}));
}

TEST_F(Figures, ResizingStopsAtThePageEdgeAndIsFreeOutsideAnyPage) {
  auto* rect = Make<TRectView>(kRectViewKind);
  rect->SetBounds(VRect{300, 300, 380, 380}, false);
  Host().AddFigure(rect);  // page (10, 10, 390, 390)
  std::unique_ptr<TShapeResizer> resizer(new TShapeResizer(9, rect, VPoint{80, 80}));
  ASSERT_EQ(Track(resizer.get(), {{380, 380}, {500, 500}}), resizer.get());
  EXPECT_EQ(resizer->GetNewBounds(), (VRect{300, 300, 390, 390}));
  // A figure crossing the page edge is resized freely, and shift does not constrain it.
  rect->SetBounds(VRect{300, 300, 395, 380}, false);
  std::unique_ptr<TShapeResizer> free(new TShapeResizer(9, rect, VPoint{95, 80}));
  EXPECT_FALSE(free->LimitApplies());
  ASSERT_EQ(Track(free.get(), {{395, 380}, {500, 420}}, shiftKey), free.get());
  EXPECT_EQ(free->GetNewBounds(), (VRect{300, 300, 500, 420}));
  // Released where it was pressed: no command.
  std::unique_ptr<TShapeResizer> still(new TShapeResizer(9, rect, VPoint{95, 80}));
  EXPECT_EQ(Track(still.get(), {{395, 380}, {395, 380}}), nullptr);
}

TEST_F(Figures, SketchingMakesNormalisedSquaresWithShiftAndNaturalSizeOnAClick) {
  Host();
  std::unique_ptr<TChildView> prototype(MakeToolPrototype(kOvalViewKind));
  // Sketched from bottom-right to top-left, shift held: 30 and 60 from the anchor give 30 x 30.
  std::unique_ptr<TTracker> sketcher(prototype->MakeSketcher(&Host(), VPoint{160, 200}, kMagnification100));
  ASSERT_EQ(Track(sketcher.get(), {{160, 200}, {140, 150}, {130, 140}}, shiftKey), sketcher.get());
  auto* sketch = static_cast<TShapeSketcher*>(sketcher.get());
  EXPECT_EQ(sketch->GetNewFigure()->GetBounds(), (VRect{130, 170, 160, 200}));
  sketcher->DoPerform();
  ASSERT_EQ(Host().Figures().size(), 1u);
  EXPECT_TRUE(Host().Figures()[0]->IsSelected());
  sketcher->DoUndo();
  EXPECT_TRUE(Host().Figures().empty());
  sketcher.reset();  // deletes the undone figure
  // A click: the prototype's natural size (its resource frame less 2 on every side).
  std::unique_ptr<TTracker> click(prototype->MakeSketcher(&Host(), VPoint{50, 60}, kMagnification100));
  ASSERT_NE(Track(click.get(), {{50, 60}, {50, 60}}), nullptr);
  EXPECT_EQ(static_cast<TShapeSketcher*>(click.get())->GetNewFigure()->GetBounds(), (VRect{50, 60, 114, 164}));
}

TEST_F(Figures, AGroupResizedAwayAndBackRestoresItsMembersExactly) {
  auto* group = new TGroupView(VRect{0, 0, 100, 100}, kMagnification100);
  auto* a = Make<TRectView>(kRectViewKind);
  auto* b = Make<TLineView>(kLineViewKind);
  a->SetBounds(VRect{10, 20, 33, 77}, false);
  b->SetPoints(ArrowPoints{{1, 99}, {50, 50}, {99, 3}}, false);
  group->AddSubView(a);
  group->AddSubView(b);
  Host().AddFigure(group);
  group->MoveBy(VPoint{5, 5}, false);
  EXPECT_FALSE(group->HasSavedMemberBounds());  // a move keeps no geometry
  group->SetBounds(VRect{5, 5, 55, 205}, false);
  EXPECT_EQ(a->GetBounds(), (VRect{5, 40, 16, 154}));
  for (int i = 0; i < 5; ++i) {
    group->SetBounds(VRect{5, 5, 5 + 37 + i, 5 + 91 + 3 * i}, false);
    group->SetBounds(VRect{5, 5, 5 + 311, 5 + 7}, false);
  }
  group->SetBounds(VRect{5, 5, 105, 105}, false);
  EXPECT_EQ(a->GetBounds(), (VRect{10, 20, 33, 77}));
  EXPECT_EQ(b->GetPoints(), (ArrowPoints{{1, 99}, {50, 50}, {99, 3}}));
  EXPECT_EQ(group->GetReferenceRect(), (VRect{0, 0, 100, 100}));
}

// The group command sizes a new group before its members move in: nothing is saved then, and the
// first resize with members keeps their geometry. A group stored with a block that does not hold
// its members' bounds (saved before they moved in) resizes as one that saved none.
TEST_F(Figures, AGroupSizedBeforeItsMembersMovedInResizesThem) {
  auto makeMembers = [&](TGroupView& group) {
    auto* a = Make<TRectView>(kRectViewKind);
    auto* b = Make<TRectView>(kRectViewKind);
    a->SetBounds(VRect{0, 0, 50, 100}, false);
    b->SetBounds(VRect{50, 100, 100, 200}, false);
    group.AddSubView(a);
    group.AddSubView(b);
  };
  auto* grouped = Make<TGroupView>(kGroupViewKind);
  grouped->SetBounds(VRect{100, 100, 200, 300}, false);
  EXPECT_FALSE(grouped->HasSavedMemberBounds());
  makeMembers(*grouped);
  Host().AddFigure(grouped);

  auto* stored = new TGroupView(VRect{0, 0, 100, 200}, kMagnification100);
  makeMembers(*stored);
  std::string bytes = StreamOf(*stored);
  delete stored;
  bytes.replace(bytes.size() - 4, 4, std::string(4, '\0'));  // an empty saved block
  auto* read = Make<TGroupView>(kGroupViewKind);
  CMemoryStream_AC in(bytes);
  read->ReadFrom(in);
  ASSERT_TRUE(read->HasSavedMemberBounds());
  Host().AddFigure(read);

  for (TGroupView* group : {grouped, read}) {
    const VRect b = group->GetBounds();
    ASSERT_NO_THROW(group->SetBounds(VRect{b.top, b.left, b.top + 200, b.left + 400}, false));
    EXPECT_EQ(group->GetMembers()[1]->GetBounds(), (VRect{100, 200, 200, 400}));
    EXPECT_EQ(group->GetReferenceRect(), (VRect{0, 0, 100, 200}));
  }
}

TEST_F(Figures, AGroupTakesTheFrameAndPassesTheRestToItsMembers) {
  auto* group = new TGroupView(VRect{0, 0, 100, 100}, kMagnification100);
  auto* a = Make<TRectView>(kRectViewKind);
  auto* b = Make<TRectView>(kRectViewKind);
  b->SetColor(RGBColor{0xFFFF, 0, 0});
  group->AddSubView(a);
  group->AddSubView(b);
  Host().AddFigure(group);
  TFormatString mixed;
  group->GetSelectionFormat(mixed, 0);
  RGBColor color;
  bool hasValue = true;
  EXPECT_TRUE(GetFormatRGB(mixed, kFormatPenColor, color, hasValue));
  EXPECT_FALSE(hasValue);  // the members differ
  GraphicFrame frame;
  frame.lineCount = 2;
  TFormatString format;
  PutGraphicFrameAttribute(frame, format, true);
  group->ApplyFormat(&format, 0, false);
  EXPECT_EQ(group->GetGraphicFrame().lineCount, 2);
  EXPECT_EQ(a->GetGraphicFrame().lineCount, 0);
  EXPECT_FALSE(format.HasAttribute(kFormatGraphicFrame));
}

// ---------------------------------------------------------------------------------------------
// Lines

TEST_F(Figures, ArrowPolygons) {
  TLineView line;
  line.SetLineStyle(0);
  line.SetPoints(ArrowPoints{{10, 10}, {10, 30}, {10, 50}}, false);
  EXPECT_EQ(line.GetBounds(), (VRect{10, 10, 11, 51}));
  PolyHandle path = BuildArrowPolygon(Point{10, 10}, Point{10, 50}, LineMetrics{1, 0, 12, 12});
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->polyPoints, (std::vector<Point>{{10, 10}, {10, 10}, {10, 50}, {10, 50}}));
  KillPoly(path);
  // The default style: a head at the end, its base 12 back and 6 to each side of the line.
  PolyHandle arrow = BuildArrowPolygon(Point{0, 0}, Point{0, 100}, LineMetrics{1, 2, 12, 12});
  ASSERT_NE(arrow, nullptr);
  const std::vector<Point>& p = arrow->polyPoints;
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[3], (Point{6, 88}));
  EXPECT_EQ(p[4], (Point{0, 100}));
  EXPECT_EQ(p[5], (Point{-6, 88}));
  KillPoly(arrow);
  EXPECT_EQ(BuildArrowPolygon(Point{3, 3}, Point{3, 3}, LineMetrics{}), nullptr);
}

TEST_F(Figures, ShiftSnapsLinesToAxesOrDiagonals) {
  struct Case {
    int32_t f, g, snappedF, snappedG;
  } cases[] = {{40, 100, 0, 100}, {60, 100, 60, 60}, {-100, 45, -100, 0}, {-100, 70, -70, 70}, {0, 30, 0, 30}};
  for (const Case& c : cases) {
    int32_t f = c.f, g = c.g;
    SnapLine(f, g);
    EXPECT_EQ(f, c.snappedF) << c.f << "," << c.g;
    EXPECT_EQ(g, c.snappedG) << c.f << "," << c.g;
  }
}

TEST_F(Figures, SketchedLinesTakeTheMidpointAndEndHandlesWinOverlaps) {
  Host();
  std::unique_ptr<TChildView> prototype(MakeToolPrototype(kLineViewKind));
  std::unique_ptr<TTracker> sketcher(prototype->MakeSketcher(&Host(), VPoint{0, 0}, kMagnification100));
  ASSERT_EQ(Track(sketcher.get(), {{0, 0}, {3, 5}, {5, 9}}), sketcher.get());
  TArrowView* line = static_cast<TArrowSketcher*>(sketcher.get())->GetNewFigure();
  EXPECT_EQ(line->GetPoints(), (ArrowPoints{{0, 0}, {2, 4}, {5, 9}}));
  sketcher->DoPerform();
  line->SetSelected(true);
  // Shift-dragging the end handle 100 right and 40 down of the start: a horizontal line.
  line->SetPoints(ArrowPoints{{100, 100}, {100, 125}, {100, 150}}, false);
  const VPoint end = line->GetViewPoints().end;
  VPoint inHost = end;
  line->LocalToSuper(inHost);
  std::unique_ptr<TArrowResizer> resizer(new TArrowResizer(3, line, inHost));
  ASSERT_EQ(Track(resizer.get(), {inHost, {140, 200}}, shiftKey), resizer.get());
  EXPECT_EQ(resizer->GetNewPoints().end, (VPoint{100, 200}));
  std::unique_ptr<TArrowResizer> diagonal(new TArrowResizer(3, line, inHost));
  ASSERT_EQ(Track(diagonal.get(), {inHost, {160, 200}}, shiftKey), diagonal.get());
  EXPECT_EQ(diagonal->GetNewPoints().end, (VPoint{160, 160}));
}

// ---------------------------------------------------------------------------------------------
// Formats of the basic shapes

TEST_F(Figures, ShapesTakeTheColourFromThePenColourOrElseTheGeneralColour) {
  std::unique_ptr<TRectView> rect(Make<TRectView>(kRectViewKind));
  TFormatString general;
  SetFormatRGB(general, kFormatColor, RGBColor{1, 2, 3});
  rect->ApplyFormat(&general, 0, false);
  EXPECT_EQ(rect->GetColor(), (RGBColor{1, 2, 3}));
  TFormatString mixedPen;
  SetFormatRGB(mixedPen, kFormatPenColor, RGBColor{}, false);
  SetFormatRGB(mixedPen, kFormatColor, RGBColor{9, 9, 9});
  rect->ApplyFormat(&mixedPen, 0, false);
  EXPECT_EQ(rect->GetColor(), (RGBColor{1, 2, 3}));
}

// ---------------------------------------------------------------------------------------------
// Figures in windows of their own

TEST_F(Figures, AFigureOpenedInItsOwnWindowComesBackToItsPlaceholdersBounds) {
  auto* rect = Make<TRectView>(kRectViewKind);
  rect->SetBounds(VRect{40, 50, 240, 500}, false);  // larger than a figure window at its least
  rect->GetInfo()->SetName("Box");
  Host().AddFigure(rect);
  Host().AddFigure(Make<TOvalView>(kOvalViewKind));  // in front of the rectangle
  ASSERT_TRUE(rect->OpenInOwnWindow());
  TChildView* placeholder = rect->GetPlaceholder();
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(Host().Figures().front(), placeholder);  // the rectangle's place in the drawing order
  EXPECT_EQ(placeholder->GetParent(), &Host());
  EXPECT_EQ(placeholder->GetBounds(), (VRect{40, 50, 240, 500}));
  EXPECT_TRUE(placeholder->IsSelected());
  EXPECT_EQ(rect->GetParent(), nullptr);
  EXPECT_EQ(rect->GetBounds(), (VRect{0, 0, 200, 450}));
  TWindow* window = rect->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTitle(), "Box");
  EXPECT_EQ(window->GetSize(), (VPoint{200, 450}));
  // The window follows the figure, and the figure the window.
  window->SetFrame(VRect{0, 0, 230, 440}, false);
  EXPECT_EQ(rect->GetBounds(), (VRect{0, 0, 230, 440}));
  window->Close();
  EXPECT_EQ(rect->GetParent(), &Host());
  EXPECT_EQ(rect->GetPlaceholder(), nullptr);
  EXPECT_EQ(rect->GetBounds(), (VRect{40, 50, 240, 500}));
  EXPECT_TRUE(rect->IsSelected());
  EXPECT_EQ(Host().Figures().size(), 2u);
  EXPECT_EQ(Host().Figures().front(), rect);
}

TEST_F(Figures, AWideFigureIsFittedToTheScreen) {
  auto* rect = Make<TRectView>(kRectViewKind);
  rect->SetBounds(VRect{0, 0, 1000, 3000}, false);
  Host().AddFigure(rect);
  ASSERT_TRUE(rect->OpenInOwnWindow());
  EXPECT_EQ(rect->GetBounds(), (VRect{0, 0, 840, 1440}));
  rect->GetWindow()->Close();
}

// ---------------------------------------------------------------------------------------------
// Pictures and data figures

// A data figure that paints its area in the colour of the time it is drawn.
class TPaintedDataView : public TDataView {
 public:
  TPaintedDataView() { fBounds = VRect{0, 0, 40, 40}; }
  MCopyable* Clone(TEventHandler* handler) const override { return new TPaintedDataView(*this, handler); }
  TPaintedDataView(const TPaintedDataView& o, TEventHandler* h) : TDataView(o, h), fFrozen(o.fFrozen) {}
  void DrawShape() override {
    TDataView::DrawShape();
    RGBColor c = fColors[fDrawings % 2];
    RGBForeColor(&c);
    Rect r = GetQDDisplayRect();
    PaintRect(&r);
    ++fDrawings;
  }
  bool CanFreeze() override { return true; }
  void Freeze() override {
    if (GetPictureHandle() == nullptr) MakeWholeCachedPicture();
    fFrozen = true;
  }
  bool IsFrozen() override { return fFrozen; }
  int fDrawings = 0;
  bool fFrozen = false;
  RGBColor fColors[2] = {RGBColor{0, 0, 0}, RGBColor{0xFFFF, 0, 0}};
};

uint32_t CachePixel(TDataView& figure, int16_t v, int16_t h) {
  const CPixelImage image = RenderPictureImage(figure.GetPictureHandle());
  return image.pixels[size_t(v) * size_t(image.width) + size_t(h)] & 0xFFFFFF;
}

TEST_F(Figures, DataFiguresDrawAgainOnlyWhatWasInvalidated) {
  TFigureHostView* host = &Host();
  TWindow* window = fWindow;
  auto* figure = new TPaintedDataView();
  host->AddFigure(figure);
  figure->SetBounds(VRect{20, 20, 60, 60}, false);
  window->UpdateNow();
  ASSERT_NE(figure->GetPictureHandle(), nullptr);
  EXPECT_EQ(CachePixel(*figure, 5, 5), 0x000000u);
  const int drawings = figure->fDrawings;
  // A full update with a valid cache draws nothing again.
  window->ForceRedraw();
  window->UpdateNow();
  EXPECT_EQ(figure->fDrawings, drawings);
  // A 10 x 10 part invalidated: only that part is drawn again (in the next colour).
  MacRegion part(Rect32{0, 0, 10, 10});
  figure->InvalidateCache(&part, true);
  window->ForceRedraw();
  window->UpdateNow();
  EXPECT_EQ(figure->GetInvalidRegion(), nullptr);
  EXPECT_EQ(CachePixel(*figure, 5, 5), 0xFF0000u);
  EXPECT_EQ(CachePixel(*figure, 20, 20), 0x000000u);
  // The whole picture invalidated drops the cache instead.
  MacRegion whole(Rect32{0, 0, 40, 40});
  figure->InvalidateCache(&whole, false);
  EXPECT_EQ(figure->GetPictureHandle(), nullptr);
  // The stream holds the cache only while the figure draws from it.
  window->UpdateNow();
  EXPECT_EQ(int64_t(StreamOf(*figure).size()) - 4,
            int64_t(kShapeFields + kDocumentViewPart + kFigureFields + InfoSize() + GetHandleSize(figure->GetPictureHandle())));
  host->SetTargetChild(figure);  // edited: drawn live, stored without a picture
  EXPECT_EQ(int64_t(StreamOf(*figure).size()), int64_t(kShapeFields + kDocumentViewPart + kFigureFields + InfoSize() + 4));
  host->SetTargetChild(nullptr);
}

TEST_F(Figures, AFrozenFigureKeepsItsPicture) {
  Host();
  auto* figure = new TPaintedDataView();
  Host().AddFigure(figure);
  figure->Freeze();
  Handle picture = figure->GetPictureHandle();
  ASSERT_NE(picture, nullptr);
  TFormatString size;
  SetFormatShort(size, kFormatSize, 14);
  figure->ApplyFormat(&size, 1, false);
  figure->SetBounds(VRect{0, 0, 80, 80}, false);
  MacRegion part(Rect32{0, 0, 10, 10});
  figure->InvalidateCache(&part, false);
  EXPECT_EQ(figure->GetPictureHandle(), picture);
  EXPECT_EQ(figure->GetInvalidRegion(), nullptr);
  // Unfrozen, a change of size drops it; a move keeps it.
  figure->fFrozen = false;
  figure->MoveBy(VPoint{5, 5}, false);
  EXPECT_EQ(figure->GetPictureHandle(), picture);
  figure->SetBounds(VRect{0, 0, 80, 90}, false);
  EXPECT_EQ(figure->GetPictureHandle(), nullptr);
}

// A part of a data figure: a band of green across its extent.
class TGreenBand : public TView {
 public:
  TGreenBand(TView* figure, const VRect& frame)
      : TView(figure, VPoint{frame.top, frame.left}, VPoint{frame.Height(), frame.Width()}) {}
  void Draw(const VRect&) override {
    const RGBColor green{0, 0xFFFF, 0};
    RGBForeColor(&green);
    const VRect extent = GetExtent();
    Rect r = ViewToQDRect(extent);
    PaintRect(&r);
  }
};
constexpr uint32_t kGreen = 0x00FF00u;

// A figure is cached whole, whatever of it the window shows: its parts below the window's
// bottom, and those above its top when it is scrolled, are in its picture. (They were left out:
// the figure was drawn into its picture only as far as the window reached, and showed blank parts
// once scrolled into view.)
TEST_F(Figures, AFigurePartlyOutsideItsWindowIsCachedWhole) {
  CFigureHostWindow host(VPoint{400, 400});
  host.host->Resize(VPoint{1200, 400}, false);
  host.host->UpdateScrollerLimits(false);
  auto* figure = new TPaintedDataView();
  new TGreenBand(figure, VRect{10, 0, 30, 100});    // the figure's top band
  new TGreenBand(figure, VRect{170, 0, 190, 100});  // and its bottom band
  host.host->AddFigure(figure);
  host.host->DeselectAll(false);
  figure->SetBounds(VRect{300, 20, 500, 120}, false);
  for (int32_t scroll : {0, 400}) {  // the bottom band below the window; the top band above it
    SCOPED_TRACE(scroll);
    figure->DiscardCachedPicture();
    figure->GetScroller()->ScrollTo(VPoint{scroll, 0}, false);
    host.window->ForceRedraw();
    host.window->UpdateNow();
    ASSERT_NE(figure->GetPictureHandle(), nullptr);
    EXPECT_EQ(CachePixel(*figure, 20, 50), kGreen);
    EXPECT_EQ(CachePixel(*figure, 180, 50), kGreen);
  }
}

// At a zoom below 100 % the out-of-date part of a figure is drawn again at 100 %, where the
// figure is larger and further from the window's top-left than the window reaches: it is drawn
// all the same.
TEST_F(Figures, AnOutOfDatePartIsDrawnAgainAtAnyZoom) {
  CFigureHostWindow host(VPoint{400, 400}, MakeMagnificationCode(2.0));
  auto* figure = new TPaintedDataView();
  new TGreenBand(figure, VRect{170, 0, 190, 100});
  host.host->AddFigure(figure);
  host.host->DeselectAll(false);
  figure->SetBounds(VRect{300, 20, 500, 120}, false);  // shown at 150..250 of the window
  host.window->UpdateNow();
  ASSERT_NE(figure->GetPictureHandle(), nullptr);
  MacRegion part(Rect32{160, 0, 200, 100});
  figure->InvalidateCache(&part, true);
  host.window->ForceRedraw();
  host.window->UpdateNow();
  EXPECT_EQ(figure->GetInvalidRegion(), nullptr);
  EXPECT_EQ(CachePixel(*figure, 180, 50), kGreen);
  EXPECT_EQ(CachePixel(*figure, 5, 5), 0x000000u);  // the part kept from before
}

TEST_F(Figures, APartThatCouldNotBeDrawnStaysOutOfDate) {
  auto* figure = new TPaintedDataView();
  LooseHost().AddFigure(figure);  // in no window: the figure cannot be focused
  figure->MakeWholeCachedPicture();
  MacRegion part(Rect32{0, 0, 10, 10});
  figure->InvalidateCache(&part, false);
  figure->RenderIntoCache(&part);
  ASSERT_NE(figure->GetInvalidRegion(), nullptr);
  EXPECT_TRUE(EqualRgn(figure->GetInvalidRegion(), &part));
}

// The records of a picture by kind: drawing (lines, shapes, polygons, text) or pixels.
struct CRecordCount : MPictureVisitor {
  void DrawLine(const CPictureState&, Point, Point) override { ++drawing; }
  void DrawText(const CPictureState&, Point, const std::string&) override { ++drawing; }
  void DrawShape(const CPictureState&, GrafVerb, PicShape, const Rect&, int16_t, int16_t, const Pattern*) override { ++drawing; }
  void DrawPoly(const CPictureState&, GrafVerb, const std::vector<Point>&, const Pattern*) override { ++drawing; }
  void DrawRgn(const CPictureState&, GrafVerb, const MacRegion&, const Pattern*) override { ++drawing; }
  void DrawBits(const CPictureState&, const CPictureBits&) override { ++pixels; }
  int drawing = 0, pixels = 0;
};

CRecordCount CountRecords(const std::string& picture) {
  CRecordCount count;
  ReadPicture(reinterpret_cast<const uint8_t*>(picture.data()), picture.size(), count);
  return count;
}
CRecordCount CountRecords(Handle picture) { return CountRecords(HandleToString(picture)); }

std::string ClipboardPictureOf(TChildView& figure) {
  CMemoryStream_AC stream;
  figure.WritePicture(stream);
  return stream.BytesAsString();
}

// The picture of a figure (the clipboard's picture flavour, a printed or exported figure) is a
// drawing: a rectangle and a line with its arrow head stay lines and shapes at any scale. Only
// what a figure holds as pixels stays pixels.
TEST_F(Figures, FiguresPicturesAreDrawingsAndPixelImagesStayPixels) {
  auto* rect = new TRectView();
  rect->SetBounds(VRect{20, 20, 80, 120}, false);
  auto* line = new TLineView();
  line->SetLineStyle(2);  // a head at the end
  line->SetPoints(ArrowPoints{{120, 30}, {150, 130}, {180, 230}}, false);
  auto* image = new TPictView(VRect{200, 20, 220, 50}, kMagnification100);
  CPixelImage pixels;
  pixels.width = 30;
  pixels.height = 20;
  pixels.pixels.assign(600, 0xFF336699u);
  image->SetPicture(PictureFromImage(pixels));
  for (TChildView* f : std::vector<TChildView*>{rect, line, image}) Host().AddFigure(f);
  Host().DeselectAll(false);
  for (TChildView* figure : {static_cast<TChildView*>(rect), static_cast<TChildView*>(line)}) {
    const CRecordCount count = CountRecords(ClipboardPictureOf(*figure));
    EXPECT_GT(count.drawing, 0);
    EXPECT_EQ(count.pixels, 0);
  }
  const CRecordCount ofImage = CountRecords(ClipboardPictureOf(*image));
  EXPECT_EQ(ofImage.pixels, 1);
  EXPECT_EQ(ofImage.drawing, 0);
}

// A data figure's cache on the screen is made of pixels once part of it was drawn again; on a
// printed page (and in a PDF) the figure is a drawing all the same.
TEST_F(Figures, PrintedDataFiguresAreDrawingsWhateverTheirCacheIsMadeOf) {
  TWindow* window = nullptr;
  Host();
  window = fWindow;
  auto* figure = new TPaintedDataView();
  Host().AddFigure(figure);
  figure->SetBounds(VRect{20, 20, 60, 60}, false);
  window->UpdateNow();
  ASSERT_NE(figure->GetPictureHandle(), nullptr);
  EXPECT_EQ(CountRecords(figure->GetPictureHandle()).pixels, 0);  // the whole cache: a drawing
  MacRegion part(Rect32{0, 0, 10, 10});
  figure->InvalidateCache(&part, true);
  window->ForceRedraw();
  window->UpdateNow();
  ASSERT_GT(CountRecords(figure->GetPictureHandle()).pixels, 0);  // drawn again in part: pixels
  auto* printer = new TViewPrinter(&Host(), "Figures");  // the view's behaviour from now on
  CHandleOwner page(reinterpret_cast<Handle>(printer->DrawPagePicture(1)));
  const CRecordCount printed = CountRecords(page.Get());
  EXPECT_GT(printed.drawing, 0);
  EXPECT_EQ(printed.pixels, 0);
  // Frozen, it prints its picture, which it made whole: a drawing too.
  figure->DiscardCachedPicture();
  figure->Freeze();
  CHandleOwner frozenPage(reinterpret_cast<Handle>(printer->DrawPagePicture(1)));
  EXPECT_EQ(CountRecords(frozenPage.Get()).pixels, 0);
  EXPECT_GT(CountRecords(frozenPage.Get()).drawing, 0);
}

TEST_F(Figures, ACopyOfAPictureFigureDrawsAfterItsOriginalIsGone) {
  // A picture of a black 20 x 30 block.
  CPixelImage image;
  image.width = 30;
  image.height = 20;
  image.pixels.assign(600, 0xFF000000u);
  auto original = std::make_unique<TPictView>(VRect{0, 0, 20, 30}, kMagnification100);
  original->SetPicture(PictureFromImage(image));
  std::unique_ptr<TPictView> copy(static_cast<TPictView*>(original->Clone(nullptr)));
  EXPECT_EQ(copy->GetQDPict(), original->GetQDPict());  // shared, counted
  EXPECT_NE(copy->GetPictureHandle(), original->GetPictureHandle());
  original.reset();
  ASSERT_NE(copy->GetQDPict(), nullptr);
  PicHandle drawn = copy->MakePictureOfArea(copy->GetShapeRect());
  const CPixelImage back = RenderPictureImage(drawn);
  KillPicture(drawn);
  EXPECT_EQ(back.pixels[size_t(10) * 30 + 15] & 0xFFFFFF, 0x000000u);
}

TEST_F(Figures, ACopyOfADataFigureSharesTheDrawablePictureNotTheCache) {
  Host();
  auto original = std::make_unique<TPaintedDataView>();
  original->MakeWholeCachedPicture();
  std::unique_ptr<TPaintedDataView> copy(static_cast<TPaintedDataView*>(original->Clone(nullptr)));
  EXPECT_EQ(copy->GetPictureHandle(), nullptr);
  DrawablePicture shared = copy->GetQDPict();
  ASSERT_NE(shared, nullptr);
  original.reset();
  EXPECT_EQ(shared.use_count(), 2);  // the copy's and this one
  const Rect frame = shared->GetFrame();
  EXPECT_EQ(frame.bottom - frame.top, 40);
}

TEST_F(Figures, AnalysisFiguresStartWithTheDefaultBadge) {
  TAnalysisView figure;
  EXPECT_EQ(figure.GetBadgePictureID(), 10112);
  EXPECT_EQ(figure.GetRecalcState(), 0);
  figure.UpdateRecalcBadge();  // automatic recalculation is off
  EXPECT_EQ(figure.FindAdorner('rcad'), nullptr);
}

}  // namespace

namespace {

// Truncated and bit-flipped stores of every kind are refused cleanly or read safely.
TEST_F(Figures, DamagedFigureStreamsAreRefusedOrReadSafely) {
  TFigureHostView& host = LooseHost();
  auto* rect = Make<TRectView>(kRectViewKind);
  rect->SetBounds(VRect{10, 10, 50, 90}, false);
  GraphicFrame frame;
  frame.lineCount = 3;
  frame.shadow = true;
  rect->SetGraphicFrame(frame);
  host.AddFigure(rect);
  host.AddFigure(Make<TOvalView>(kOvalViewKind));
  host.AddFigure(Make<TRoundRectView>(kRoundRectViewKind));
  auto* line = Make<TLineView>(kLineViewKind);
  line->SetPoints(ArrowPoints{{5, 5}, {20, 40}, {35, 75}}, false);
  host.AddFigure(line);
  auto* curve = Make<TCurveView>(kChildViewKind);
  curve->SetPoints(ArrowPoints{{5, 5}, {40, 40}, {5, 75}}, false);
  host.AddFigure(curve);
  CPixelImage image;
  image.width = 8;
  image.height = 6;
  image.pixels.assign(48, 0xFF336699u);
  auto* pict = Make<TPictView>(kPictViewKind);
  pict->SetPicture(PictureFromImage(image));
  host.AddFigure(pict);
  auto* group = new TGroupView(VRect{100, 100, 200, 200}, kMagnification100);
  group->SetDocument(fDocument.get());
  auto* member = Make<TRectView>(kRectViewKind);
  member->SetBounds(VRect{0, 0, 20, 30}, false);
  group->AddSubView(member);
  host.AddFigure(group);
  group->SetBounds(VRect{100, 100, 150, 260}, false);  // a saved block too
  host.AddFigure(Make<TSubstituteView>(kSubstituteViewKind));
  CMemoryStream_AC stream;
  host.WriteTo(stream);
  const std::string good = stream.BytesAsString();

  std::mt19937 random(11);
  int read = 0, refused = 0;
  auto tryRead = [&](const std::string& bytes) {
    TFigureHostView back(fDocument.get(), VPoint{400, 400});
    CMemoryStream_AC in(bytes);
    try {
      back.ReadFrom(in);
      for (TChildView* figure : back.Figures()) {
        CMemoryStream_AC again;
        figure->WriteTo(again);
        const VRect extent = figure->GetExtent();
        if (extent.Height() > 1000 || extent.Width() > 1000) continue;  // drawn, but not here
        PicHandle picture = figure->MakePictureOfArea(extent);
        KillPicture(picture);
      }
      ++read;
    } catch (const CException_AC&) {
      ++refused;  // a damaged store is the program's failure, never a broken contract
    }
  };
  tryRead(good);
  EXPECT_EQ(read, 1);
  for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 80) tryRead(good.substr(0, cut));
  for (int i = 0; i < 300; ++i) {
    std::string bad = good;
    for (int f = 0; f < 4; ++f) bad[random() % bad.size()] ^= char(1 << (random() % 8));
    tryRead(bad);
  }
  EXPECT_GT(refused, 0);
}

}  // namespace

namespace {

class TRecalcFigure : public TAnalysisView {
 public:
  bool GetAutoRecalc() override { return fAuto; }
  int16_t GetInputStatus() override { return fStatus; }
  bool fAuto = false;
  int16_t fStatus = 0;
};

TEST_F(Figures, TheBadgeFollowsAutomaticRecalculationAndTheInputs) {
  auto* figure = new TRecalcFigure();
  figure->SetBounds(VRect{10, 10, 70, 110}, false);
  Host().AddFigure(figure);
  figure->fAuto = true;
  figure->fStatus = 2;
  figure->UpdateRecalcBadge();
  EXPECT_EQ(figure->GetBadgePictureID(), 10113);
  EXPECT_EQ(figure->GetRecalcState(), 2);
  EXPECT_EQ(figure->FindAdorner('rcad'), GetAutoRecalcAdorner());
  Rect badge;
  ASSERT_TRUE(figure->GetBadgeRect(badge));  // the shipped badge, 12 x 12 in the top-right corner
  EXPECT_EQ(badge, (Rect{0, 88, 12, 100}));
  figure->fAuto = false;
  figure->UpdateRecalcBadge();
  EXPECT_EQ(figure->GetRecalcState(), 0);
  EXPECT_EQ(figure->FindAdorner('rcad'), nullptr);
  EXPECT_EQ(figure->GetBadgePictureID(), 10113);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The feature-map figure, with a stand-in for the sequence editor's feature view

namespace {

class TFakeMapPane : public TFeatureMapPane {
 public:
  TFakeMapPane() = default;
  TFakeMapPane(const TFakeMapPane& other, TEventHandler* handler) : TFeatureMapPane(other, handler), fKind(other.fKind) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TFakeMapPane(*this, handler); }
  void SetLayoutWidth(int32_t width) override { fLayoutWidth = width; }
  int16_t GetSequenceKind() const override { return fKind; }
  void MeasurePositionColumns() override { fMeasured = true; }
  PositionColumns GetPositionColumns() const override { return fColumns; }
  int32_t WholeLinesBottom(int32_t v) const override { return v; }
  bool GetShownResidues(int32_t, int32_t, ShownResidues&) const override { return false; }
  int16_t fKind = 0;
  int32_t fLayoutWidth = 0;
  bool fMeasured = false;
  PositionColumns fColumns;
};

class CFakeClip : public MFeatureClip {
 public:
  int32_t CountSequences() override { return fCount; }
  uint32_t GetTreeFlags() override { return fFlags; }
  int16_t GetSequenceKind() override { return fKind; }
  void ShowSequenceIn(TFeatureMapPane& pane) override {
    static_cast<TFakeMapPane&>(pane).fKind = fKind;
    pane.Resize(VPoint{300, 450}, false);  // the laid-out map
  }
  VPoint GetContentSize() override { return VPoint{100, 200}; }
  Str255 GetSequenceName() override { return "pBR322"; }
  Handle CopyCommentData() override { return nullptr; }
  int32_t fCount = 1;
  uint32_t fFlags = 0;
  int16_t fKind = 1;
};

class FeatureFigures : public Figures {
 protected:
  void SetUp() override {
    Figures::SetUp();
    RegisterClass<TFakeMapPane>("TFakeMapPane");
    ResourceFileImage image;
    CompileResourceText(R"(resource 'View' 10113 "Feature map" {
        view TFeatureView 'figr' { location 0 0  size 104 204  determiners variable variable
          view TScroller 'scrl' { location 2 2  size 100 200
            view TFakeMapPane 'sqft' { location 0 0  size 100 200 }
          }
        }
      })", ".", "features.qrs", image);
    const fs::path path = fTemp.Path() / "Features.rsrc";
    image.Save(path);
    fResources = OpenResourceFile(path, fsRdPerm);
    ASSERT_NE(fResources, kResFileNotOpened);
  }
  void TearDown() override {
    CloseResFile(fResources);
    Figures::TearDown();
  }
  quillon::test::TempDir fTemp;
  ResFileRefNum fResources = kResFileNotOpened;
};

TEST_F(FeatureFigures, APastedSequenceBecomesAMapFittedAndLimited) {
  Host();
  CFakeClip clip;
  std::unique_ptr<TFeatureView> figure(MakeFeatureFigure(clip, fDocument.get(), VPoint{250, 1000}));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->GetViewMenuID(), kNucleotideViewMenu);
  EXPECT_EQ(figure->GetBounds(), (VRect{0, 0, 250, 450}));  // the map's size, 250 high at most
  EXPECT_EQ(figure->GetInfo()->GetName(), "pBR322");
  auto* pane = static_cast<TFakeMapPane*>(figure->GetPane());
  EXPECT_TRUE(pane->fMeasured);
  EXPECT_EQ(pane->fLayoutWidth, 450);
  EXPECT_EQ((figure->GetFlags() & 0x28), 0x28);
  clip.fKind = 2;
  std::unique_ptr<TFeatureView> peptide(MakeFeatureFigure(clip, fDocument.get(), VPoint{1000, 1000}));
  EXPECT_EQ(peptide->GetViewMenuID(), kPeptideViewMenu);
  EXPECT_EQ(peptide->GetBounds(), (VRect{0, 0, 300, 450}));
  clip.fFlags = kTreeFlagNoFeatureFigure;
  EXPECT_EQ(MakeFeatureFigure(clip, fDocument.get(), VPoint{1000, 1000}), nullptr);
  clip.fFlags = 0;
  clip.fCount = 2;
  EXPECT_THROW(MakeFeatureFigure(clip, fDocument.get(), VPoint{1000, 1000}), std::logic_error);
}

TEST_F(FeatureFigures, EditingInPlaceAddsScrollBarsAndRoomForThem) {
  Host();
  CFakeClip clip;
  TFeatureView* figure = MakeFeatureFigure(clip, fDocument.get(), VPoint{1000, 1000});
  ASSERT_NE(figure, nullptr);
  Host().AddFigure(figure);
  EXPECT_TRUE(figure->DrawsFromCache());
  figure->BeginEditing();
  ASSERT_TRUE(figure->IsEditing());
  EXPECT_EQ(figure->GetContentBounds(), (VRect{0, 0, 315, 465}));
  figure->SetContentBounds(VRect{0, 0, 315, 465}, false);
  EXPECT_EQ(figure->GetBounds(), (VRect{0, 0, 300, 450}));
  figure->EndEditing();
  EXPECT_FALSE(figure->IsEditing());
  // The stream carries the map after the data figure's part and reads back into a new figure.
  CMemoryStream_AC stream;
  figure->WriteTo(stream);
  std::unique_ptr<TFeatureView> back(dynamic_cast<TFeatureView*>(MakeFigureOfKind(kFeatureViewKind, fDocument.get())));
  ASSERT_NE(back, nullptr);
  stream.SetPosition(0);
  back->ReadFrom(stream);
  EXPECT_EQ(back->GetBounds(), (VRect{0, 0, 300, 450}));
  EXPECT_EQ(back->GetPane()->GetScroller()->GetFrame(), (VRect{0, 0, 300, 450}));
}

}  // namespace
