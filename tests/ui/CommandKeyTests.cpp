// Keys that press dialog buttons: the key's two forms, the stored form, and a dialog from a
// 'View' resource driven by real key presses (command keys, keys alone, dimmed buttons, repeats).
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "tests/ui/QtFixture.h"
#include "ui/CommandKeyBehaviors.h"

namespace {

// The lower form folds A to Z to small letters and leaves other bytes alone; the upper form is the
// lower one less 0x20, kept to a byte. So 'a' (0x61) gives 0x41, '1' (0x31) gives 0x11, and 0x10
// wraps round to 0xF0. The odd-looking values for keys that are not letters are therefore
// expected.
TEST(CommandKeyBehavior, SetKeyStoresBothFormsOfTheKey) {
  struct Case {
    uint8_t key, lower, upper;
  } cases[] = {{'a', 'a', 'A'}, {'A', 'a', 'A'}, {'Z', 'z', 'Z'}, {'1', '1', 0x11}, {0x10, 0x10, 0xF0}, {'.', '.', 0x0E}};
  for (const Case& c : cases) {
    TCmdKeyBehavior b;
    b.SetKey(c.key);
    EXPECT_EQ(b.GetKey(), c.lower) << int(c.key);
    EXPECT_EQ(b.GetUpperKey(), c.upper) << int(c.key);
  }
  // An unset behaviour has four spaces as its identifier, not zero, and no target until it is
  // added to a view.
  TCmdKeyBehavior fresh;
  EXPECT_EQ(fresh.GetIdentifier(), IDType('    '));
  EXPECT_EQ(fresh.GetKey(), 0);
  EXPECT_FALSE(fresh.IsCommandOnly());
  EXPECT_EQ(fresh.GetTarget(), nullptr);
}

TEST(CommandKeyBehavior, StoredFormRoundTripsThroughSetKey) {
  TCmdKeyBehavior b;
  b.SetIdentifier('ckdn');
  b.SetEnabled(false);
  b.SetIdleFreq(30);
  b.SetKey('D');
  b.SetCommandOnly(true);
  CMemoryStream_AC stream;
  b.WriteTo(stream);
  // Eleven bytes in order: identifier (4), enabled (1), idle frequency (4, 30 is 0x1E), key (1),
  // command-only (1). The key was set as 'D' but is stored in its lower form, 0x64.
  EXPECT_EQ(stream.BytesAsString(), quillon::test::HexBytes("636B646E 00 0000001E 64 01"));
  // Any byte read goes through SetKey; a non-zero flag is true.
  std::string bytes = quillon::test::HexBytes("20202020 01 7FFFFFFF 58 07");
  // 0x58 is 'X', so the 'x' that comes back shows that reading folds the key as setting it does.
  CMemoryStream_AC in(bytes);
  TCmdKeyBehavior read;
  read.ReadFrom(in);
  EXPECT_EQ(read.GetIdentifier(), IDType('    '));
  EXPECT_TRUE(read.IsEnabled());
  EXPECT_EQ(read.GetKey(), 'x');
  EXPECT_EQ(read.GetUpperKey(), 'X');
  EXPECT_TRUE(read.IsCommandOnly());
  EXPECT_EQ(read.GetStreamSignature(), ClassID_AC('ckey'));
}

// The check box's key has no 'conl', so it works alone; 'dont' sets it and needs the command key.
// Cancel carries no key behaviour, so Escape reaches it through the dialog behaviour's cancel
// entry.
constexpr const char* kKeyDialog = R"(
resource 'View' 2301 {
  view TWindow 'WIND' {
    size 150 340  title "Save Changes"  kind modal
    environment "TThemeDialogEnvironment"
    behavior TDialogBehavior 'dlgb' { default 'save'  cancel 'cncl' }
    behavior TBroadcastCmdKey 'bcst' { }
    view TStaticText 'msg ' { location 16 20  size 36 300  text "Save the changes to the document before closing it?" }
    view TCheckBox 'keep' { location 58 20  size 20 300  title "Keep a backup copy"
      behavior TCmdKeyBehavior 'ckkp' { field 'ckey' "k" } }
    view TButton 'dont' { location 104 20  size 28 100  title "Don't Save"  dismisses
      behavior TCmdKeyBehavior 'ckdn' { field 'ckey' "d"  field 'conl' 1 } }
    view TButton 'cncl' { location 104 146  size 28 80  title "Cancel"  dismisses }
    view TButton 'save' { location 104 238  size 28 80  title "Save"  dismisses  default true
      behavior TCmdKeyBehavior 'cksv' { field 'ckey' "s" } }
  }
}
)";

// Records the numbered events that reach the window.
class TEventRecorder : public TBehavior {
 public:
  // Returning false lets the event travel on, so recording does not change what the dialog does
  // with it. An event without a source is kept with identifier 0.
  bool DoEvent(EventNumber n, TEventHandler* source, TEvent*) override {
    events.emplace_back(n, source ? source->GetIdentifier() : 0);
    return false;
  }
  std::vector<std::pair<EventNumber, IDType>> events;
};

// Opens the template window before each test and adds the recorder to it. The resources must be
// open first, since the window is built from 'View' 2301.
class CommandKeyDialogTest : public QtUiTest {
 protected:
  void SetUp() override {
    QtUiTest::SetUp();
    OpenResources(kKeyDialog);
    fWindow = NewTemplateWindow(2301, nullptr);
    fRecorder = new TEventRecorder;
    fWindow->AddBehavior(fRecorder);
  }
  void TearDown() override {
    // The window has to close while the base fixture still stands, so this comes before its
    // TearDown.
    if (fWindow) fWindow->Close();
    QtUiTest::TearDown();
  }
  template <class T>
  T* Find(IDType id) {
    return RequireCast<T>(fWindow->FindSubView(id));
  }
  TWindow* fWindow = nullptr;
  TEventRecorder* fRecorder = nullptr;
};

TEST_F(CommandKeyDialogTest, BehavioursComeFromTheResource) {
  auto* b = dynamic_cast<TCmdKeyBehavior*>(Find<TButton>('dont')->GetBehaviorWithIdentifier('ckdn'));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetKey(), 'd');
  EXPECT_TRUE(b->IsCommandOnly());
  EXPECT_EQ(b->GetTarget(), Find<TButton>('dont'));
  SaveImage(fWindow, "command-key-dialog");
}

TEST_F(CommandKeyDialogTest, CommandKeysPressTheirButtonsThroughTheBroadcast) {
  // The keys are queued first because PoseModally returns only when a button dismisses the dialog,
  // giving that button's identifier.
  qttest::Later([&] {
    qttest::Key(fWindow, "d");          // command only: the key alone does nothing
    qttest::Key(fWindow, "k");          // the check box's key alone toggles it
    qttest::Key(fWindow, "d", cmdKey);  // Ctrl+D: Don't Save
  });
  EXPECT_EQ(PoseModally(fWindow), IDType('dont'));
  EXPECT_TRUE(Find<TCheckBox>('keep')->IsOn());
  // The list is compared whole, so a bare "d" that pressed the button would show up as an extra
  // event at the front.
  std::vector<std::pair<EventNumber, IDType>> expected = {{mCheckBoxHit, 'keep'}, {mButtonHit, 'dont'}};
  EXPECT_EQ(fRecorder->events, expected);

  // The upper-case form presses too, with or without the command key.
  qttest::Later([&] { qttest::Type(fWindow, "S"); });
  EXPECT_EQ(PoseModally(fWindow), IDType('save'));
  qttest::Later([&] { qttest::Key(fWindow, "s", cmdKey | shiftKey); });
  EXPECT_EQ(PoseModally(fWindow), IDType('save'));
}

TEST_F(CommandKeyDialogTest, ADimmedButtonIsNotPressedByItsKey) {
  // Escape follows the dimmed button's key so that the dialog still ends; if the key had worked,
  // the answer would be 'dont' instead of 'cncl'.
  Find<TButton>('dont')->DimState(true, false);
  qttest::Later([&] {
    qttest::Key(fWindow, "d", cmdKey);
    qttest::Key(fWindow, "Escape");
  });
  EXPECT_EQ(PoseModally(fWindow), IDType('cncl'));
}

TEST_F(CommandKeyDialogTest, AHiddenControlIsNotPressedByItsKey) {
  Find<TButton>('dont')->Show(false, false);
  Find<TCheckBox>('keep')->Show(false, false);
  qttest::Later([&] {
    qttest::Key(fWindow, "d", cmdKey);
    qttest::Key(fWindow, "k");
    qttest::Key(fWindow, "Escape");
  });
  EXPECT_EQ(PoseModally(fWindow), IDType('cncl'));
  EXPECT_FALSE(Find<TCheckBox>('keep')->IsOn());
  // Pressed directly, as the behaviour's own key handling does, a hidden target stays untouched.
  auto* keep = dynamic_cast<TCmdKeyBehavior*>(Find<TCheckBox>('keep')->GetBehaviorWithIdentifier('ckkp'));
  ASSERT_NE(keep, nullptr);
  keep->Press();
  EXPECT_FALSE(Find<TCheckBox>('keep')->IsOn());
}

TEST_F(CommandKeyDialogTest, TheBroadcastIgnoresRepeatsButABehaviourOnTheTargetDoesNot) {
  TCheckBox* keep = Find<TCheckBox>('keep');
  // Opened without a modal loop, as the events are handed over directly below.
  fWindow->Open();
  TToolboxEvent repeat;
  repeat.fWhat = autoKey;
  repeat.fIsRepeat = true;
  repeat.fCharacter = 'k';
  repeat.fWindow = fWindow;
  // Through the window's broadcast: ignored.
  EXPECT_FALSE(fWindow->HandleKeyEvent(&repeat));
  EXPECT_FALSE(keep->IsOn());
  // The check box as the target sees the repeats itself: each one presses it.
  EXPECT_TRUE(keep->HandleKeyEvent(&repeat));
  // Two repeats are sent, so the box goes on and then off again; one ignored repeat would leave it
  // in the wrong state.
  EXPECT_TRUE(keep->IsOn());
  EXPECT_TRUE(keep->HandleKeyEvent(&repeat));
  EXPECT_FALSE(keep->IsOn());
}

}  // namespace
