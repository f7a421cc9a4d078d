// Dialogs made from 'View' resources compiled from text, driven through real input: posing and
// dismissing by buttons and keys, controls changing value and sending their events, typing in
// fields, validation, and alerts in windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/support/TestSupport.h"
#include "tools/rescomp/ResourceCompiler.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitQtPlatformForTests(); }
  // The main window and its menus go while Qt still runs: once shown, their native windows
  // cannot be destroyed from the process's exit handlers, after the platform's own state.
  void TearDown() override { ShutdownQtPlatform(); }
};
::testing::Environment* const gQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr const char* kDialogSource = R"(
resource 'View' 2001 "Settings" {
  view TWindow 'WIND' {
    size 236 360  title "Sample Settings"  kind modal
    environment "TThemeDialogEnvironment"
    firsttarget 'name'
    behavior TDialogBehavior 'dlgb' { default 'ok  '  cancel 'cncl' }
    view TStaticText 'lbl1' { location 18 16  size 18 80  text "Name:" }
    view TEditText 'name' { location 12 100  size 26 240  text "pBR322" }
    view TStaticText 'lbl2' { location 50 16  size 18 80  text "Window:" }
    view TNumberText 'wind' { location 44 100  size 26 80  value 12  minimum 1  maximum 100 }
    view TCheckBox 'show' { location 80 16  size 22 200  title "Show the ruler"  value 1 }
    view TCluster 'strd' { location 106 16  size 70 190  title "Strand"
      view TRadio 'frwd' { location 22 10  size 20 160  title "Forward"  value 1 }
      view TRadio 'back' { location 44 10  size 20 160  title "Reverse" }
    }
    view TPopup 'kind' { location 118 220  size 28 124  items { "DNA" "Protein" "Text" } }
    view TSeparator 'sep1' { location 186 16  size 2 328 }
    view TButton 'cncl' { location 196 184  size 28 76  title "Cancel"  dismisses }
    view TButton 'ok  ' { location 196 268  size 28 76  title "OK"  dismisses }
  }
}
resource 'ALRT' 2101 {
  int16 1  int16 1  int16 1  int16 3
  cstring "Save the changes to \"^0\"?"
  stringlist { "Save" "Don't Save" "Cancel" }
}
resource 'ALRT' 2100 {
  int16 1  int16 1  int16 1  int16 2
  cstring "The file \"^0\" was changed. Save the changes?"
  stringlist { "Save" "Don't Save" }
}
)";

// Records the numbered events that reach the window.
class TEventRecorder : public TBehavior {
 public:
  bool DoEvent(EventNumber n, TEventHandler* source, TEvent*) override {
    events.emplace_back(n, source ? source->GetIdentifier() : 0);
    return false;
  }
  std::vector<std::pair<EventNumber, IDType>> events;
};

// Runs its action each time a check box of the window is clicked, as a button of a modal window
// (the analysis set-up's Run) poses an alert over it.
class TPoseOnClick : public TBehavior {
 public:
  bool DoEvent(EventNumber n, TEventHandler*, TEvent*) override {
    if (n == mCheckBoxHit && pose) pose();
    return false;
  }
  std::function<void()> pose;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkViewClasses();
    fDispatcher = std::make_unique<TDispatcher>();
    ResourceFileImage image;
    // The framework's own resources (the validation messages) come along.
    std::string framework =
        quillon::test::SourcePath("resources/framework/Framework.qrs").string();
    CompileResourceText(std::string(kDialogSource) + "include \"" + framework + "\"\n", ".", "dialog.qrs", image);
    fPath = fTemp.Path() / "Dialogs.rsrc";
    image.Save(fPath);
    fRefNum = OpenResourceFile(fPath, fsRdPerm);
    ASSERT_NE(fRefNum, kResFileNotOpened);
    fWindow = NewTemplateWindow(2001, nullptr);
    fRecorder = new TEventRecorder;
    fWindow->AddBehavior(fRecorder);
  }
  void TearDown() override {
    if (fWindow) fWindow->Close();
    fDispatcher.reset();
    qttest::Settle();
    CloseResFile(fRefNum);
    SetAlertPresenter({});
  }
  template <class T>
  T* Find(IDType id) {
    return RequireCast<T>(fWindow->FindSubView(id));
  }
  // The middle of a view, in window coordinates.
  VPoint Centre(IDType id) {
    TView* v = fWindow->FindSubView(id);
    VPoint p{v->GetSize().v / 2, std::min<int32_t>(v->GetSize().h / 2, 8)};
    if (!dynamic_cast<TCheckBox*>(v) && !dynamic_cast<TRadio*>(v)) p.h = v->GetSize().h / 2;
    v->LocalToWindow(p);
    return p;
  }

  quillon::test::TempDir fTemp;
  std::filesystem::path fPath;
  ResFileRefNum fRefNum = kResFileNotOpened;
  std::unique_ptr<TDispatcher> fDispatcher;
  TWindow* fWindow = nullptr;
  TEventRecorder* fRecorder = nullptr;
};

TEST_F(DialogTest, TheWindowIsBuiltFromItsResource) {
  EXPECT_EQ(fWindow->GetTitle(), "Sample Settings");
  EXPECT_EQ(fWindow->GetKind(), kModalWindow);
  EXPECT_EQ(fWindow->GetSize(), (VPoint{236, 360}));
  EXPECT_EQ(Find<TEditText>('name')->GetText(), "pBR322");
  EXPECT_EQ(Find<TNumberText>('wind')->GetValue(), 12);
  EXPECT_TRUE(Find<TCheckBox>('show')->IsOn());
  EXPECT_EQ(Find<TCluster>('strd')->GetSelectedId(), IDType('frwd'));
  EXPECT_EQ(Find<TPopup>('kind')->GetCurrentItem(), 1);
  EXPECT_EQ(Find<TPopup>('kind')->GetItemText(3), "Text");
  EXPECT_TRUE(Find<TButton>('ok  ')->DismissesDialog());
  // The first target named by the window, and the dialog behaviour from the resource.
  EXPECT_EQ(fWindow->GetTarget(), fWindow->FindSubView('name'));
  ASSERT_NE(GetDialogBehavior(fWindow), nullptr);
  EXPECT_EQ(GetDialogBehavior(fWindow)->GetDefaultItem(), IDType('ok  '));
}

TEST_F(DialogTest, AClickOnOKDismissesWithItsId) {
  qttest::Later([&] { qttest::Click(fWindow, Centre('ok  ')); });
  EXPECT_EQ(PoseModally(fWindow), IDType('ok  '));
}

TEST_F(DialogTest, ReturnPushesTheDefaultButtonAndEscapeTheCancelButton) {
  qttest::Later([&] { qttest::Key(fWindow, "Return"); });
  EXPECT_EQ(PoseModally(fWindow), IDType('ok  '));
  qttest::Later([&] { qttest::Key(fWindow, "Escape"); });
  EXPECT_EQ(PoseModally(fWindow), IDType('cncl'));
  qttest::Later([&] { qttest::Key(fWindow, ".", cmdKey); });
  EXPECT_EQ(PoseModally(fWindow), IDType('cncl'));
  qttest::Later([&] { qttest::Key(fWindow, "Enter"); });
  EXPECT_EQ(PoseModally(fWindow), IDType('ok  '));
}

TEST_F(DialogTest, ControlsChangeTheirValueAndSendTheirEvents) {
  SetPopupMenuChooser([](const std::vector<std::string>& items, int16_t current) -> int16_t {
    EXPECT_EQ(items.size(), 3u);
    EXPECT_EQ(current, 1);
    return 2;
  });
  qttest::Later([&] {
    qttest::Click(fWindow, Centre('show'));
    qttest::Click(fWindow, Centre('back'));
    qttest::Click(fWindow, Centre('back'));  // already on: nothing more
    qttest::Click(fWindow, Centre('kind'));
    // A press that leaves the button before the release does not push it.
    VPoint ok = Centre('ok  ');
    qttest::Drag(fWindow, ok, VPoint{ok.v - 60, ok.h}, 2);
    qttest::Click(fWindow, Centre('cncl'));
  });
  EXPECT_EQ(PoseModally(fWindow), IDType('cncl'));
  SetPopupMenuChooser(nullptr);
  EXPECT_FALSE(Find<TCheckBox>('show')->IsOn());
  EXPECT_EQ(Find<TCluster>('strd')->GetSelectedId(), IDType('back'));
  EXPECT_FALSE(Find<TRadio>('frwd')->IsOn());
  EXPECT_EQ(Find<TPopup>('kind')->GetCurrentItem(), 2);
  std::vector<std::pair<EventNumber, IDType>> expected = {
      {mCheckBoxHit, 'show'}, {mRadioHit, 'back'}, {mClusterHit, 'strd'}, {mPopupHit, 'kind'}, {mButtonHit, 'cncl'}};
  EXPECT_EQ(fRecorder->events, expected);
}

TEST_F(DialogTest, TypingEditsTheFieldAndTabMovesToTheNextOne) {
  TEditText* name = Find<TEditText>('name');
  TNumberText* number = Find<TNumberText>('wind');
  qttest::Later([&] {
    // The first field holds the keyboard with its text selected: typing replaces it.
    qttest::Type(fWindow, "pUC19");
    qttest::Key(fWindow, "Backspace");
    qttest::Key(fWindow, "Left");
    qttest::Key(fWindow, "Left", shiftKey);
    qttest::Type(fWindow, "X");
    qttest::Key(fWindow, "Tab");
    qttest::Type(fWindow, "42");
    qttest::Key(fWindow, "Return");
  });
  EXPECT_EQ(PoseModally(fWindow), IDType('ok  '));
  EXPECT_EQ(name->GetText(), "pUX1");
  EXPECT_EQ(number->GetValue(), 42);
  EXPECT_EQ(fWindow->GetTarget(), number);
  size_t edits = 0;
  for (auto& e : fRecorder->events) edits += e.first == mEditTextHit;
  EXPECT_GE(edits, 8u);
}

// Mend: a field that took the keyboard as its dialog was built and was given its text before the
// dialog was posed (Go to Position's number, Insert Unspecified Bases' count) opened with the caret
// after its text, so "4" then "3" typed over a 17 gave 1743. It opens with its text selected, and
// what is typed replaces it.
TEST_F(DialogTest, TheFieldThatHoldsTheKeyboardOpensWithItsTextSelected) {
  struct Case {
    const char* name;
    IDType field;
    std::function<void(TEditText*)> give;
    const char* expected;
  };
  const Case cases[] = {
      {"a text given to the first target", 'name', [](TEditText* f) { f->SetText("pAT153", false); }, "43"},
      {"a number given to a field made the target",  'wind',
       [](TEditText* f) {
         f->BecomeTarget();
         // Limits wide enough for any number typed: a number out of them would pose an alert.
         RequireCast<TNumberText>(f)->SetMaximum(1000000);
         RequireCast<TNumberText>(f)->SetValue(17, false);
       },
       "43"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEditText* field = Find<TEditText>(c.field);
    c.give(field);
    qttest::Later([&] {
      qttest::Type(fWindow, "4");
      qttest::Type(fWindow, "3");
      qttest::Key(fWindow, "Return");
    });
    EXPECT_EQ(PoseModally(fWindow), IDType('ok  '));
    EXPECT_EQ(field->GetText(), c.expected);
  }
}

TEST_F(DialogTest, FieldsCopyAndPasteThroughTheSystemClipboard) {
  TEditText* name = Find<TEditText>('name');
  TEditText* greek = new TEditText(fWindow, VPoint{150, 100}, VPoint{26, 120}, "");
  greek->fTakesGreek = true;
  std::string copied, cut, copiedGreek;
  qttest::Later([&] {
    // Another program's line: its line end is left out and the tab becomes a space in a one-line
    // field, the Greek letter it cannot hold is left out as typing it would be.
    qttest::SetSystemClipboardText("GAATTC\t\xCE\xB2-lactamase\n");
    qttest::Key(fWindow, "v", cmdKey);
    qttest::Key(fWindow, "Home");
    for (int i = 0; i < 6; ++i) qttest::Key(fWindow, "Right", shiftKey);
    qttest::Key(fWindow, "c", cmdKey);
    copied = qttest::SystemClipboardText();
    qttest::Key(fWindow, "Right");
    qttest::Key(fWindow, "End", shiftKey);
    qttest::Key(fWindow, "x", cmdKey);
    cut = qttest::SystemClipboardText();
    // A field that takes Greek letters keeps them, both ways.
    greek->BecomeTarget();
    qttest::SetSystemClipboardText("\xCE\xB1-helix");
    qttest::Key(fWindow, "v", cmdKey);
    greek->SelectAll(false);
    qttest::Key(fWindow, "c", cmdKey);
    copiedGreek = qttest::SystemClipboardText();
    qttest::Key(fWindow, "Escape");
  });
  EXPECT_EQ(PoseModally(fWindow), IDType('cncl'));
  EXPECT_EQ(copied, "GAATTC");
  EXPECT_EQ(cut, " -lactamase");
  EXPECT_EQ(name->GetText(), "GAATTC");
  const StoredText held = greek->GetStoredText();
  EXPECT_EQ(held.text, "a-helix");
  ASSERT_EQ(held.symbolRuns.size(), 1u);
  EXPECT_EQ(held.symbolRuns[0].start, 0);
  EXPECT_EQ(held.symbolRuns[0].end, 1);
  EXPECT_EQ(copiedGreek, "\xCE\xB1-helix");
}

TEST_F(DialogTest, TabVisitsEveryControlAndSpaceWorksTheOneThatHoldsTheKeyboard) {
  // A popup that holds the keyboard would open its menu on Space: this one answers at once.
  SetPopupMenuChooser([](const std::vector<std::string>&, int16_t) -> int16_t { return 3; });
  std::vector<IDType> visited;
  auto target = [&] {
    TView* v = dynamic_cast<TView*>(fWindow->GetTarget());
    return v != nullptr ? v->GetIdentifier() : kNoIdentifier;
  };
  auto keys = [&](const char* key, int times, uint16_t modifiers = 0) {
    for (int i = 0; i < times; ++i) qttest::Key(fWindow, key, modifiers);
    visited.push_back(target());
  };
  qttest::Later([&] {
    visited.push_back(target());  // the first field holds the keyboard
    for (int i = 0; i < 8; ++i) keys("Tab", 1);
    keys("Tab", 1, shiftKey);  // back round to OK
    keys("Tab", 3);            // the check box: Space turns it off
    qttest::Key(fWindow, "Space");
    keys("Tab", 1);            // the first radio button: Down turns the next one on and moves there
    keys("Down", 1);
    keys("Tab", 1);            // the popup: Space opens its menu
    qttest::Key(fWindow, "Space");
    keys("Tab", 1);            // Cancel: Space pushes it
    qttest::Key(fWindow, "Space");
  });
  // Escape ends the dialog too if Space did not (and nothing once this test is over).
  auto posing = std::make_shared<bool>(true);
  qttest::Later([posing, window = fWindow] {
    if (*posing) qttest::Key(window, "Escape");
  }, 500);
  const IDType dismisser = PoseModally(fWindow);
  *posing = false;
  SetPopupMenuChooser(nullptr);
  EXPECT_EQ(dismisser, IDType('cncl'));
  const std::vector<IDType> expected = {'name', 'wind', 'show', 'frwd', 'back', 'kind', 'cncl', 'ok  ', 'name',
                                        'ok  ', 'show', 'frwd', 'back', 'kind', 'cncl'};
  EXPECT_EQ(visited, expected);
  EXPECT_FALSE(Find<TCheckBox>('show')->IsOn());
  EXPECT_EQ(Find<TCluster>('strd')->GetSelectedId(), IDType('back'));
  EXPECT_EQ(Find<TPopup>('kind')->GetCurrentItem(), 3);
  const std::vector<std::pair<EventNumber, IDType>> events = {
      {mCheckBoxHit, 'show'}, {mRadioHit, 'back'}, {mClusterHit, 'strd'}, {mPopupHit, 'kind'}, {mButtonHit, 'cncl'}};
  std::vector<std::pair<EventNumber, IDType>> controlEvents;
  for (const auto& e : fRecorder->events)
    if (e.first != mEditTextHit) controlEvents.push_back(e);
  EXPECT_EQ(controlEvents, events);
}

TEST_F(DialogTest, TheControlThatHoldsTheKeyboardShowsIt) {
  fWindow->Open();
  fWindow->UpdateNow();
  qttest::Settle();
  int w = 0, h = 0;
  const std::vector<uint32_t> before = qttest::GrabWindow(fWindow, w, h);
  ASSERT_TRUE(Find<TCheckBox>('show')->BecomeTarget());
  fWindow->UpdateNow();
  const std::vector<uint32_t> after = qttest::GrabWindow(fWindow, w, h);
  // The check box's pixels change when it takes the keyboard.
  TView* box = fWindow->FindSubView('show');
  VRect frame{0, 0, box->GetSize().v, box->GetSize().h};
  box->LocalToWindow(frame);
  size_t changed = 0;
  for (int y = std::max(0, frame.top - 2); y < std::min(h, frame.bottom + 2); ++y)
    for (int x = std::max(0, frame.left - 2); x < std::min(w, frame.right + 2); ++x)
      changed += before[size_t(y * w + x)] != after[size_t(y * w + x)];
  EXPECT_GT(changed, 10u) << "the check box draws its focus mark";
}

TEST_F(DialogTest, AlertsTakeTheKeyboardOnTheirDefaultButtonAndTabMovesIt) {
  InstallWindowedAlertPresenter();
  ParamText("pBR322.seq");
  qttest::Later([&] {
    TWindow* a = GetAlertWindow();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetTarget(), a->FindSubView('bt01'));
    qttest::Key(a, "Tab");
    qttest::Key(a, "Space");  // Don't Save
  }, 20);
  // Escape (Cancel) ends it if the keys did not (and nothing once this test is over).
  auto posing = std::make_shared<bool>(true);
  qttest::Later([posing] {
    if (TWindow* a = GetAlertWindow(); a != nullptr && *posing) qttest::Key(a, "Escape");
  }, 600);
  EXPECT_EQ(CautionAlert(2101), 2);
  *posing = false;
}

TEST_F(DialogTest, AFieldOutsideItsLimitsKeepsTheDialogUpAndIsCorrected) {
  std::vector<std::string> messages;
  SetAlertPresenter([&](const AlertContent& a) -> int16_t {
    messages.push_back(a.message);
    return 1;
  });
  qttest::Later([&] {
    qttest::Key(fWindow, "Tab");
    qttest::Type(fWindow, "250");
    qttest::Key(fWindow, "Return");  // refused: the field gets its maximum
    qttest::Key(fWindow, "Return");  // now accepted
  });
  EXPECT_EQ(PoseModally(fWindow), IDType('ok  '));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The number must be at most 100.");
  EXPECT_EQ(Find<TNumberText>('wind')->GetValue(), 100);
}

TEST_F(DialogTest, CancellingSkipsValidation) {
  int alerts = 0;
  SetAlertPresenter([&](const AlertContent&) -> int16_t { return ++alerts; });
  Find<TNumberText>('wind')->SetText("abc", false);
  qttest::Later([&] { qttest::Key(fWindow, "Escape"); });
  EXPECT_EQ(PoseModally(fWindow), IDType('cncl'));
  EXPECT_EQ(alerts, 0);
}

TEST_F(DialogTest, ClosingTheWindowEndsTheDialogAsACancel) {
  TWindow* w = fWindow;
  fWindow = nullptr;
  qttest::Later([&] { w->Close(); });
  EXPECT_EQ(PoseModally(w), IDType('cncl'));
}

// Modal dialogs stay in front of the other windows (palettes never cover them): a window opened
// from one (a documentation window, the file dialog that a button of it opens) belongs to it, so
// that it comes in front of the dialog, and takes the clicks the dialog holds back from the rest.
// A palette opened meanwhile stays the program's own. (They opened behind the dialog.)
TEST_F(DialogTest, WindowsOpenedFromADialogComeInFrontOfIt) {
  TWindow* documentation = nullptr;
  TWindow* palette = nullptr;
  bool fileDialogShown = false;
  TWindow* fileDialogInFrontOf = nullptr;
  qttest::Later([&] {
    documentation = new TWindow(VPoint{200, 300}, "Documentation", kDocumentWindow);
    documentation->Open();
    palette = new TWindow(VPoint{100, 80}, "Tools", kFloatingWindow);
    palette->Open();
    qttest::Later([&] {
      fileDialogShown = qttest::SystemDialogShows(fileDialogInFrontOf);
      qttest::CancelSystemDialog();
    });
    std::vector<std::filesystem::path> files;
    EXPECT_FALSE(ChooseFilesToOpen(CFileDialogOptions{}, files));
    fWindow->Select();
    qttest::Click(fWindow, Centre('cncl'));
  });
  EXPECT_EQ(PoseModally(fWindow), IDType('cncl'));
  ASSERT_NE(documentation, nullptr);
  EXPECT_EQ(documentation->GetOwnerWindow(), fWindow);
  EXPECT_EQ(qttest::WindowKeptInFrontOf(documentation), fWindow);
  EXPECT_EQ(palette->GetOwnerWindow(), nullptr);
  EXPECT_TRUE(fileDialogShown);
  EXPECT_EQ(fileDialogInFrontOf, fWindow);
  // Once the dialog has gone, the window stays, on its own, among the other windows again.
  fWindow->Close();
  fWindow = nullptr;
  qttest::Settle();
  EXPECT_EQ(documentation->GetOwnerWindow(), nullptr);
  EXPECT_TRUE(documentation->IsShown());
  EXPECT_FALSE(qttest::KeptAboveOtherWindows(documentation));
  EXPECT_TRUE(qttest::KeptAboveOtherWindows(palette));
  documentation->Close();
  palette->Close();
}

TEST_F(DialogTest, AWindowWithoutADialogBehaviourCannotBePosed) {
  auto* plain = new TWindow(VPoint{50, 50});
  try {
    PoseModally(plain);
    ADD_FAILURE() << "posed";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), kNoDialogBehaviorErr);
  }
  delete plain;
}

TEST_F(DialogTest, TheDialogLooksNative) {
  fWindow->Open();
  fWindow->UpdateNow();
  qttest::Settle();
  int w = 0, h = 0;
  std::vector<uint32_t> px = qttest::GrabWindow(fWindow, w, h);
  ASSERT_EQ(w, 360);
  // The dialog background is the style's window colour, not white, and the controls drew.
  RGBColor bg = GetControlPainter().DialogBackgroundColor();
  uint32_t bgPixel = ((bg.red >> 8) << 16) | ((bg.green >> 8) << 8) | (bg.blue >> 8);
  EXPECT_EQ(px[size_t(5 * w + 5)], bgPixel);
  size_t dark = 0;
  for (uint32_t p : px) dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60;
  EXPECT_GT(dark, 300u) << "the texts were drawn";
  if (const char* dir = std::getenv("QUILLON_SCREENSHOT_DIR"))
    EXPECT_TRUE(qttest::SaveWindowImage(fWindow, std::string(dir) + "/dialog.png"));
}

TEST_F(DialogTest, AlertsPosedByAClickInADialogGoWhenTheyAreDismissed) {
  InstallWindowedAlertPresenter();
  auto* poser = new TPoseOnClick;
  fWindow->AddBehavior(poser);
  poser->pose = [] {
    qttest::Later([] { qttest::Key(GetAlertWindow(), "Return"); }, 20);
    StopAlert(2100);
  };
  int before = -1, after = -1;
  qttest::Later([&] {
    before = qttest::CountNativeWindows();
    for (int i = 0; i < 5; ++i) qttest::ClickThroughWindowSystem(fWindow, Centre('show'));
    after = qttest::CountNativeWindows();
    qttest::Key(fWindow, "Escape");
  });
  EXPECT_EQ(PoseModally(fWindow), IDType('cncl'));
  // Each alert's native window went with it, not when the dialog under it ends.
  EXPECT_GT(before, 0);
  EXPECT_LE(after, before);
  fWindow->RemoveBehavior(poser);
  delete poser;
}

TEST_F(DialogTest, AWindowClosedByAClickInItGoesOnceTheClickIsHandled) {
  // The window goes at the end of the click's dispatch, while its native window still handles
  // the click: that one must go after it (the sanitized build catches one freed too soon).
  fWindow->Open();
  auto* closer = new TPoseOnClick;
  closer->pose = [this] { fWindow->Close(); };
  fWindow->AddBehavior(closer);
  const int before = qttest::CountNativeWindows();
  TWindow* window = fWindow;
  const VPoint where = Centre('show');
  qttest::ClickThroughWindowSystem(window, where);
  fWindow = nullptr;
  EXPECT_EQ(qttest::CountNativeWindows(), before - 1);
}

TEST_F(DialogTest, AlertsBetweenPosingsOfADialogGoWhenTheyAreDismissed) {
  // As the analysis set-up does when Run finds something missing: an alert, then the dialog
  // posed again, all in the one dispatch (a menu command's) that runs the session.
  InstallWindowedAlertPresenter();
  int before = -1, after = -1;
  qttest::Later([&] {
    fDispatcher->RunGuarded([&] {
      auto pose = [this] {
        qttest::Later([this] { qttest::Key(fWindow, "Return"); }, 20);
        PoseModally(fWindow);
      };
      pose();
      before = qttest::CountNativeWindows();
      for (int i = 0; i < 5; ++i) {
        qttest::Later([] { qttest::Key(GetAlertWindow(), "Return"); }, 20);
        StopAlert(2100);
        pose();
      }
      after = qttest::CountNativeWindows();
    });
  });
  fDispatcher->RunModalLoop([&] { return after >= 0; });
  EXPECT_GT(before, 0);
  EXPECT_LE(after, before);
}

TEST_F(DialogTest, AlertsShowTheirTextWithParametersAndAnswerTheButton) {
  InstallWindowedAlertPresenter();
  ParamText("pBR322.seq");
  std::string shown;
  auto answer = [&](const char* key) {
    qttest::Later([&, key] {
      TWindow* a = GetAlertWindow();
      ASSERT_NE(a, nullptr);
      shown = RequireCast<TStaticText>(a->FindSubView('mesg'))->GetText();
      if (const char* dir = std::getenv("QUILLON_SCREENSHOT_DIR")) qttest::SaveWindowImage(a, std::string(dir) + "/alert.png");
      qttest::Key(a, key);
    }, 20);
  };
  answer("Escape");
  EXPECT_EQ(CautionAlert(2100), 2);
  EXPECT_EQ(shown, "The file \"pBR322.seq\" was changed. Save the changes?");
  answer("Return");
  EXPECT_EQ(Alert(2100), 1);
  EXPECT_EQ(GetAlertWindow(), nullptr);
}

}  // namespace
