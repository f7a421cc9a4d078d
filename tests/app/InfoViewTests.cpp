// The Info window with real windows (Qt, headless): opened for a model, edited by typing, closed
// by its close box, and opened again with the comment kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/GeneralInfo.h"
#include "app/InfoView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/Text.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/rescomp/ResourceCompiler.h"

namespace fs = std::filesystem;

namespace {

// Styled data of a pretend text engine: "STYL", the style's size, then the text.
class CTaggedCodec : public MStyledCommentCodec {
 public:
  // The tag fills bytes 0 to 3, the size is byte 4 and the text starts at byte 5. PlainText and
  // the check of the stored style size below rely on these offsets.
  Handle MakeStyledData(const std::string& text, const CommentStyle& style) override {
    return StringToHandle("STYL" + std::string(1, char(style.size)) + text);
  }
  std::string PlainText(Handle data) override {
    const std::string bytes(*data, GetHandleSize(data));
    // Data without the tag is refused, so a comment that did not come from this codec fails the
    // test instead of passing as text.
    if (bytes.compare(0, 4, "STYL") != 0) ThrowCException(badFileFormat);
    return bytes.substr(5);
  }
};

// The described object: counts the edits it hears of.
class CDescribed : public MDependable_AC {
 public:
  void DoUpdate(ChangeID_AC change, MDependable_AC*, void*) override {
    // Other changes are ignored, so the count stands for applied edits alone.
    if (change == kInfoEditsApplied) ++fEdits;
  }
  int fEdits = 0;
};

// A model read from a stream with old dates, so that a new modification date shows.
void GiveOldDates(TGeneralInfo& info, const std::string& name) {
  // Spells out the model's stream by hand, so the order and widths must match what ReadFrom
  // expects. The block length counts the Pascal string's length byte: "Kinase" gives 7.
  CMemoryStream_AC stream;
  stream.WriteLong(int32_t(name.size() + 1));
  stream.WritePString(name);
  stream.WriteLong(3000000000u);  // creation
  stream.WriteLong(3000000100u);  // modification
  stream.WriteByte(1);            // sizes to be computed
  stream.WriteLong(-1);           // no comment
  // The window frame, four zeros.
  for (int i = 0; i < 4; ++i) stream.WriteLong(0);
  stream.SetPosition(0);
  info.ReadFrom(stream);
}

class InfoWindowTest : public ::testing::Test {
 protected:
  // The platform comes up first, then the view classes that layouts name, and the application
  // last.
  void SetUp() override {
    InitQtPlatformForTests();
    RegisterFrameworkViewClasses();
    RegisterInfoViewClasses();
    SetStyledCommentCodec(&fCodec);
    fApp = std::make_unique<TApplication>();
  }
  void TearDown() override {
    // Torn down in reverse: the application goes while the codec and the platform are still there,
    // and Qt settles before either is removed.
    fApp.reset();
    qttest::Settle();
    SetStyledCommentCodec(nullptr);
    ShutdownQtPlatform();
  }
  // Goes through the model's info view, so it may be called only while the Info window is open.
  static TWindow* WindowOf(TGeneralInfo& info) { return info.GetInfoView()->GetWindow(); }
  template <class T>
  static T* Find(TGeneralInfo& info, IDType id) {
    return RequireCast<T>(WindowOf(info)->FindSubView(id));
  }
  // Halves the view's size in its own coordinates, then converts the point in place, because the
  // simulated clicks take window coordinates.
  static VPoint Centre(TView* v) {
    VPoint p{v->GetSize().v / 2, v->GetSize().h / 2};
    v->LocalToWindow(p);
    return p;
  }

  CTaggedCodec fCodec;
  std::unique_ptr<TApplication> fApp;
};

TEST_F(InfoWindowTest, TheInfoWindowOpensEditsAndKeepsItsComment) {
  CDescribed described;
  TGeneralInfo info(&described, "pBR322");
  GiveOldDates(info, "pBR322");
  info.SetOwner(&described);
  // The length is passed separately; "cloning vector" has 14 characters.
  info.SetCommentText("cloning vector", 14);

  info.OpenInfoWindow();
  ASSERT_TRUE(info.IsInfoWindowOpen());
  TWindow* window = WindowOf(info);
  EXPECT_TRUE(window->IsOpen());
  EXPECT_EQ(window->GetTitle(), "pBR322 Info");
  EXPECT_EQ(Find<TEditText>(info, 'name')->GetText(), "pBR322");
  EXPECT_EQ(Find<TTEView>(info, 'comm')->GetText(), "cloning vector");
  const std::string modifiedShown = Find<TStaticText>(info, 'modi')->GetText();
  EXPECT_NE(modifiedShown.find(", "), std::string::npos);
  EXPECT_NE(Find<TStaticText>(info, 'crea')->GetText(), "");
  EXPECT_EQ(Find<TStaticText>(info, 'disk')->GetText(), "0");
  // Opening it again brings the same window forward.
  info.OpenInfoWindow();
  EXPECT_EQ(WindowOf(info), window);
  // Saves a picture only when the environment variable names a folder; the checks do not depend on
  // it.
  if (const char* folder = std::getenv("QUILLON_SNAPSHOTS")) {
    window->UpdateNow();
    qttest::Settle();
    qttest::SaveWindowImage(window, (fs::path(folder) / "InfoWindow.png").string());
  }

  // Leaving the name field applies a new name: a case change is an edit.
  TEditText* name = Find<TEditText>(info, 'name');
  // The click puts the focus in the field and Command-A selects the old name, so the typing
  // replaces it instead of adding to it. Tab then moves the focus away, which is what applies the
  // edit.
  qttest::Click(window, Centre(name));
  qttest::Key(window, "A", cmdKey);
  qttest::Type(window, "PBR322");
  qttest::Key(window, "Tab");
  qttest::Settle();
  EXPECT_EQ(info.GetName(), "PBR322");
  EXPECT_EQ(window->GetTitle(), "PBR322 Info");
  // One notification for the rename. It also shows that SetCommentText, called above with the
  // owner already set, did not count as an edit.
  EXPECT_EQ(described.fEdits, 1);
  uint32_t created = 0, modified = 0;
  info.GetDates(created, modified);
  // An edit moves the modification date forward and leaves the creation date as it was read.
  EXPECT_EQ(created, 3000000000u);
  EXPECT_GT(modified, 3000000100u);
  EXPECT_NE(Find<TStaticText>(info, 'modi')->GetText(), modifiedShown);

  // The comment typed is applied when the close box closes the window.
  TTEView* comment = Find<TTEView>(info, 'comm');
  qttest::Click(window, Centre(comment));
  // Equal start and end make a caret, here after the last character. The click in the middle of
  // the pane may have left it elsewhere, and the typed words must follow "vector".
  comment->SetSelection(comment->GetText().size(), comment->GetText().size(), true);
  qttest::Type(window, " with ampicillin resistance");
  fApp->CloseWindowByUser(window);
  qttest::Settle();
  EXPECT_FALSE(info.IsInfoWindowOpen());
  // Closing applied the comment as one further edit; the name, already applied, was not reported
  // again.
  EXPECT_EQ(described.fEdits, 2);
  CHandleOwner text(info.GetCommentText());
  EXPECT_EQ(std::string(*text.Get(), GetHandleSize(text.Get())), "cloning vector with ampicillin resistance");
  // Written back in the default comment style.
  EXPECT_EQ((*info.GetComment())[4], char(9));

  // Kept with the model, and shown again.
  CMemoryStream_AC stream;
  info.WriteTo(stream);
  stream.SetPosition(0);
  TGeneralInfo copy;
  copy.ReadFrom(stream);
  copy.OpenInfoWindow();
  // The copy has its own Info window, filled from what the stream carried and not from the first
  // model.
  EXPECT_EQ(Find<TTEView>(copy, 'comm')->GetText(), "cloning vector with ampicillin resistance");
  EXPECT_EQ(Find<TEditText>(copy, 'name')->GetText(), "PBR322");
  copy.CloseInfoWindow();
}

TEST_F(InfoWindowTest, ClosingWithoutEditsChangesNothing) {
  CDescribed described;
  TGeneralInfo info(&described, "Kinase");
  GiveOldDates(info, "Kinase");
  info.SetOwner(&described);
  info.OpenInfoWindow();
  // An empty comment is typed in the default comment style.
  TTEView* comment = Find<TTEView>(info, 'comm');
  int16_t geneva = 0;
  // The font is looked up by name, so the check does not depend on the number it has here.
  GetFNum("geneva", &geneva);
  EXPECT_EQ(comment->fTextStyle.font, geneva);
  EXPECT_EQ(comment->fTextStyle.size, 9);
  WindowOf(info)->Close();
  EXPECT_FALSE(info.IsInfoWindowOpen());
  uint32_t created = 0, modified = 0;
  info.GetDates(created, modified);
  // Closing must not write back fields nobody touched: the date stays as read, and no edit is
  // reported.
  EXPECT_EQ(modified, 3000000100u);
  EXPECT_EQ(described.fEdits, 0);
  // An empty pane must not be stored as an empty comment.
  EXPECT_FALSE(info.HasComment());
}

TEST_F(InfoWindowTest, TheWindowGrowsByItsCommentAndItsFrameIsKept) {
  TGeneralInfo info(nullptr, "Map");
  info.OpenInfoWindow();
  TWindow* window = WindowOf(info);
  TView* comment = window->FindSubView('comm');
  const VPoint size = window->GetSize();
  // Only the comment pane may shrink, down to a height of 48. It starts 116 high, so the window
  // can lose 68 in height and nothing in width.
  EXPECT_EQ(window->GetMinSize(), (VPoint{size.v - comment->GetSize().v + 48, size.h}));
  const VPoint at = window->GetScreenLocation();
  window->SetFrame(VRect{at.v, at.h, at.v + size.v + 100, at.h + size.h + 40}, false);
  // The pane takes up all the growth: 100 more in height and 40 more in width make it 216 by 356.
  EXPECT_EQ(comment->GetSize(), (VPoint{116 + 100, 316 + 40}));
  const int32_t* frame = info.GetWindowFrame();
  // The frame is stored as top, left, bottom, right, so entries 0 and 2 give the height, 1 and 3
  // the width. It is already up to date while the window is still open.
  EXPECT_EQ(frame[2] - frame[0], size.v + 100);
  EXPECT_EQ(frame[3] - frame[1], size.h + 40);
  // The model going closes its window.
  info.CloseInfoWindow();
  EXPECT_FALSE(info.IsInfoWindowOpen());
}

TEST_F(InfoWindowTest, BrokenLayoutsAreRefused) {
  constexpr const char* kLayouts = R"(
resource 'View' 1021 "no info view" {
  view TInfoWindow 'WIND' { size 100 100  view TView 'xxxx' { size 10 10 } }
}
)";
  constexpr const char* kWrongClass = R"(
resource 'View' 1021 "info view of another class" {
  view TInfoWindow 'WIND' { size 100 100  view TView 'info' { size 10 10 } }
}
)";
  constexpr const char* kNoComment = R"(
resource 'View' 1021 "no comment pane" {
  view TInfoWindow 'WIND' { size 100 100  view TInfoView 'info' { size 100 100 } }
}
)";
  quillon::test::TempDir dir;
  // Compiles a layout into a resource file and opens it, so that its View 1021 is found ahead of
  // one in a file opened earlier, then runs the check and closes the file. The same path is
  // written afresh for each layout, so the previous file must be closed by then. A failed ASSERT
  // leaves only this lambda, not the whole test.
  auto withLayout = [&](const char* text, const std::function<void()>& f) {
    ResourceFileImage image;
    CompileResourceText(text, ".", "info.qrs", image);
    const fs::path path = dir.Path() / "Info.rsrc";
    image.Save(path);
    const ResFileRefNum ref = OpenResourceFile(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    f();
    CloseResFile(ref);
  };
  TGeneralInfo info(nullptr, "x");
  // A layout without an 'info' view is reported as an error code, while the wrong class or a
  // missing comment pane is a logic_error.
  withLayout(kLayouts, [&] { EXPECT_EQ(quillon::test::ErrorOf([&] { info.OpenInfoWindow(); }), memFullErr); });
  withLayout(kWrongClass, [&] { EXPECT_THROW(info.OpenInfoWindow(), std::logic_error); });
  withLayout(kNoComment, [&] { EXPECT_THROW(info.OpenInfoWindow(), std::logic_error); });
  // None of the three failed openings may leave the model believing that its window is open.
  EXPECT_FALSE(info.IsInfoWindowOpen());
  // With a comment the pane is not needed to open the window.
  info.SetCommentText("note", 4);
  withLayout(kNoComment, [&] {
    info.OpenInfoWindow();
    EXPECT_TRUE(info.IsInfoWindowOpen());
    info.CloseInfoWindow();
  });
}

}  // namespace
