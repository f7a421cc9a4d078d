// The file-tree iterator (order, depth limits, filters, roots that are files or empty), the
// search settings' stored form, and the drop-target window's search for the view under a drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DragDropWindow.h"
#include "app/FileTreeIterator.h"
#include "app/SearchState.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Ports.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using quillon::test::ErrorOf;

// root/a.txt, root/b/c.txt, root/b/d/e.txt, root/b/d/x.seq, root/empty/, root/f.seq
class FileTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path r = fTemp.Path() / "root";
    fs::create_directories(r / "b" / "d");
    fs::create_directories(r / "empty");
    for (const char* f : {"a.txt", "b/c.txt", "b/d/e.txt", "b/d/x.seq", "f.seq"})
      quillon::test::WriteFileBytes(r / f, "x");
    fRoot = SpecFromPath(r);
  }
  static std::vector<std::string> Walk(CFileTreeIterator& it) {
    std::vector<std::string> names;
    for (FSSpec s = it.GetCurrent(); !s.name.empty(); s = it.Next()) names.push_back(s.name);
    return names;
  }
  quillon::test::TempDir fTemp;
  FSSpec fRoot;
};

TEST_F(FileTreeTest, WalksDepthFirstDownToTheDepthLimit) {
  struct Case {
    int16_t limit, clamped;
    std::vector<std::string> names;
  } cases[] = {
      {1, 1, {"a.txt", "f.seq"}},
      {0, 1, {"a.txt", "f.seq"}},
      {-4, 1, {"a.txt", "f.seq"}},
      {2, 2, {"a.txt", "c.txt", "f.seq"}},
      {3, 3, {"a.txt", "c.txt", "e.txt", "x.seq", "f.seq"}},
      {40, 32, {"a.txt", "c.txt", "e.txt", "x.seq", "f.seq"}},
  };
  for (const Case& c : cases) {
    CFileTreeIterator it(fRoot, c.limit);
    EXPECT_EQ(it.GetDepthLimit(), c.clamped);
    EXPECT_EQ(Walk(it), c.names) << c.limit;
  }
  // The specs name the files where they are.
  CFileTreeIterator it(fRoot, 3);
  it.Next();
  FSSpec c = it.GetCurrent();
  EXPECT_EQ(PathOfSpec(c), fTemp.Path() / "root" / "b" / "c.txt");
  // First starts again.
  EXPECT_EQ(it.First().name, "a.txt");
}

class CSeqFileIterator : public CFileTreeIterator {
 public:
  CSeqFileIterator(const FSSpec& root, int16_t depth) : CFileTreeIterator(root, depth) { First(); }
  bool Accept(const CatalogInfo& info) override {
    return info.name.size() > 4 && info.name.compare(info.name.size() - 4, 4, ".seq") == 0;
  }
};

TEST_F(FileTreeTest, ASubclassFilterSkipsTheFilesItRefuses) {
  CSeqFileIterator it(fRoot, 5);
  EXPECT_EQ(Walk(it), (std::vector<std::string>{"x.seq", "f.seq"}));
}

TEST_F(FileTreeTest, RootsThatAreFilesEmptyFoldersOrMissing) {
  FSSpec file = SpecFromPath(fTemp.Path() / "root" / "a.txt");
  CFileTreeIterator once(file, 3);
  EXPECT_EQ(once.GetCurrent().name, "a.txt");
  EXPECT_TRUE(once.Next().name.empty());
  CSeqFileIterator refused(file, 3);
  EXPECT_TRUE(refused.IsDone());
  CFileTreeIterator empty(SpecFromPath(fTemp.Path() / "root" / "empty"), 3);
  EXPECT_TRUE(empty.IsDone());
  EXPECT_EQ(ErrorOf([&] { CFileTreeIterator missing(SpecFromPath(fTemp.Path() / "nothing"), 3); }), fnfErr);
}

TEST(SearchState, StoresItsFourFlagsAsBytes) {
  CSearchState s;
  EXPECT_FALSE(s.fWholeWords || s.fCaseSensitive || s.fWrapAround || s.fBackwards);
  s.fCaseSensitive = true;
  s.fBackwards = true;
  CMemoryStream_AC out;
  s.WriteTo(out);
  EXPECT_EQ(out.BytesAsString(), quillon::test::HexBytes("00 01 00 01"));
  CMemoryStream_AC in(quillon::test::HexBytes("07 00 FF 01"));
  CSearchState r;
  r.ReadFrom(in);
  EXPECT_TRUE(r.fWholeWords);
  EXPECT_FALSE(r.fCaseSensitive);
  EXPECT_TRUE(r.fWrapAround);
  EXPECT_TRUE(r.fBackwards);
}

// ---- The drop-target window ----

// A drop target that takes files, counts how often it was asked, and is round when asked to be.
class TDropView : public TView, public MDropTarget {
 public:
  TDropView(TView* super, VPoint loc, VPoint size, bool round = false) : TView(super, loc, size), fRound(round) {}
  bool WillAcceptDrag(const CDragContents& drag) override {
    ++asked;
    return drag.HasFlavor(kDragFlavorFiles);
  }
  bool DoDrop(const CDragContents& drag, const VPoint&) override {
    dropped = drag.GetFiles();
    return true;
  }
  bool ContainsMouse(const VPoint& p) const override {
    if (!TView::ContainsMouse(p)) return false;
    if (!fRound) return true;
    // The ellipse inscribed in the extent.
    double a = fSize.h / 2.0, b = fSize.v / 2.0, x = p.h + 0.5 - a, y = p.v + 0.5 - b;
    return x * x / (a * a) + y * y / (b * b) <= 1.0;
  }
  int asked = 0;
  std::vector<fs::path> dropped;
  bool fRound;
};

class DragDropWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fWindow.SetFrame(VRect{100, 200, 400, 600}, false);
    fWindow.Show(true, false);
    fOuter = new TDropView(&fWindow, VPoint{10, 10}, VPoint{200, 300});
    fInner = new TDropView(fOuter, VPoint{50, 50}, VPoint{100, 100}, true);
    fWindow.AddDragTarget(fOuter);
    fWindow.AddDragTarget(fInner);
    fFiles.AddFile("/data/pBR322.gb");
    fFiles.AddFile("/data/phiX174.fasta");
  }
  // A screen point for a point of a view.
  VPoint Global(TView* v, VPoint p) {
    v->LocalToGlobal(p);
    return p;
  }
  TDragDropWindow fWindow;
  TDropView* fOuter;
  TDropView* fInner;
  CDragContents fFiles;
};

TEST_F(DragDropWindowTest, TheInnermostAcceptingViewUnderTheMouseWinsByItsShape) {
  VPoint where;
  EXPECT_EQ(fWindow.FindListedViewAt(fFiles, Global(fInner, VPoint{50, 50}), where), fInner);
  EXPECT_EQ(where, (VPoint{50, 50}));
  // The inner view's corner is inside its rectangle but outside its shape: the outer view wins.
  EXPECT_EQ(fWindow.FindListedViewAt(fFiles, Global(fInner, VPoint{2, 2}), where), fOuter);
  EXPECT_EQ(where, (VPoint{52, 52}));
  // The framework's rectangle test alone takes the corner.
  EXPECT_EQ(fWindow.TDragWindow::FindListedViewAt(fFiles, Global(fInner, VPoint{2, 2}), where), fInner);
  // Each view was asked once for the whole drag.
  EXPECT_EQ(fInner->asked, 1);
  EXPECT_EQ(fOuter->asked, 1);
  // Outside every view: none.
  EXPECT_EQ(fWindow.FindListedViewAt(fFiles, Global(&fWindow, VPoint{290, 390}), where), nullptr);
}

TEST_F(DragDropWindowTest, DroppedFilesGoToTheViewThatTakesThemAndRefusalsAreRemembered) {
  fWindow.DragEntered(fFiles, Global(fInner, VPoint{50, 50}));
  EXPECT_EQ(fWindow.GetDragTargetView(), fInner);
  EXPECT_TRUE(fWindow.Drop(fFiles, Global(fInner, VPoint{40, 60})));
  EXPECT_EQ(fInner->dropped, (std::vector<fs::path>{"/data/pBR322.gb", "/data/phiX174.fasta"}));
  EXPECT_TRUE(fOuter->dropped.empty());

  // Text is refused, once per drag; hidden views are not candidates at all.
  CDragContents text;
  text.AddFlavor(0, 'TEXT', "GATTACA");
  fWindow.DragEntered(text, Global(fInner, VPoint{50, 50}));
  fWindow.DragMoved(text, Global(fInner, VPoint{51, 50}));
  EXPECT_EQ(fWindow.GetDragTargetView(), nullptr);
  EXPECT_FALSE(fWindow.Drop(text, Global(fInner, VPoint{52, 50})));
  EXPECT_EQ(fInner->asked, 2);
  fInner->Show(false, false);
  fWindow.DragEntered(fFiles, Global(fOuter, VPoint{100, 100}));
  EXPECT_EQ(fWindow.GetDragTargetView(), fOuter);
  EXPECT_EQ(fWindow.GetDragList()[1].state, kDragRefuses);
  EXPECT_EQ(fInner->asked, 2);
}

TEST(DragDropWindow, TheStandardStateRectangle) {
  Rect savedScreen = GetMainScreenBounds();
  SetMainScreenBounds(Rect{0, 0, 800, 1200});
  TDragDropWindow w;
  w.SetFrame(VRect{50, 50, 350, 450}, false);  // 400 wide, 300 high
  EXPECT_EQ(w.GetStandardStateRect(), (Rect{4, -296, 1096, 1496}));
  w.fStdStateRect = Rect{20, 30, 0, 700};
  EXPECT_EQ(w.GetStandardStateRect(), (Rect{20, -270, 1096, 1000}));
  SetMainScreenBounds(savedScreen);
}

}  // namespace
