// The interface-builder window layer: a dialog made of a nib window of the program's resources,
// its controls found by control id, its commands from real clicks, the close box, command
// handlers moving between windows, and the failures of the nib services.
#include <gtest/gtest.h>

#include "ui/CommandKeyBehaviors.h"

#include <stdexcept>

#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Resources.h"
#include "tests/ui/QtFixture.h"
#include "ui/NibWindows.h"

namespace {

struct Rules {
  bool mount = true, noUI = false, searchMany = true;
};

// A dialog as the program's dialogs are written: the three check boxes of the rules window; OK
// copies them into the record, both OK and Cancel delete the dialog.
class TRulesDialog : public NibWindow, public CommandHandler {
 public:
  TRulesDialog(Rules& rules, bool* deleted)
      : NibWindow("AliasResolutionRules"),
        fRules(rules),
        fDeleted(deleted),
        fMount(GetWindowRef(), 1, rules.mount),
        fNoUI(GetWindowRef(), 2, rules.noUI),
        fSearch(GetWindowRef(), 3, rules.searchMany) {
    AttachToWindow(GetWindowRef());
  }
  ~TRulesDialog() override {
    if (fDeleted) *fDeleted = true;
  }
  OSStatus HandleCommand(EventHandlerCallRef next, CarbonEvent& event) override {
    OSStatus status = CommandHandler::HandleCommand(next, event);
    switch (GetCommandID(event)) {
      case kHICommandOK:
        fRules = Rules{fMount.GetValue() == 1, fNoUI.GetValue() == 1, fSearch.GetValue() == 1};
        delete this;
        return noErr;
      case kHICommandCancel:
        delete this;
        return noErr;
      default:
        return status;
    }
  }
  bool DeletesOnClose() override { return fDeletesOnClose; }
  bool fDeletesOnClose = true;
  Rules& fRules;
  bool* fDeleted;
  CheckBox fMount, fNoUI, fSearch;
};

class NibWindowTest : public QtUiTest {
 protected:
  void SetUp() override {
    QtUiTest::SetUp();
    RegisterCommandKeyBehaviors();
    SetProgramControlSignature('Quil');
  }
  static VPoint Centre(TView* v) {
    VPoint p{v->GetSize().v / 2, std::min<int32_t>(v->GetSize().h / 2, 10)};
    if (dynamic_cast<TButton*>(v)) p.h = v->GetSize().h / 2;
    v->LocalToWindow(p);
    return p;
  }
};

TEST_F(NibWindowTest, ControlsAreFoundByTheirIdsAndOKCopiesThemIntoTheRecord) {
  Rules rules;
  bool deleted = false;
  auto* dialog = new TRulesDialog(rules, &deleted);
  THIWindow* window = dialog->GetWindowRef();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(dialog->fMount.HasControl());
  EXPECT_TRUE(dialog->fSearch.HasControl());
  EXPECT_EQ(dialog->fMount.GetValue(), 1);
  EXPECT_EQ(dialog->fNoUI.GetValue(), 0);
  // An id the nib lacks leaves the wrapper without a control; a lookup reads the program's
  // signature, so another signature finds nothing either.
  EXPECT_FALSE(NibControl(window, 9).HasControl());
  SetProgramControlSignature('Othr');
  EXPECT_FALSE(NibControl(window, 1).HasControl());
  SetProgramControlSignature('Quil');
  EXPECT_EQ(GetControlCommandID(window->FindSubView('ok  ')), kHICommandOK);

  dialog->Show();
  SaveImage(window, "finding-referenced-files");
  TView* noUI = dialog->fNoUI.GetControlRef();
  TView* mount = dialog->fMount.GetControlRef();
  qttest::Click(window, Centre(noUI));
  qttest::Click(window, Centre(mount));
  EXPECT_FALSE(deleted);
  qttest::Click(window, Centre(window->FindSubView('ok  ')));
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(rules.mount);
  EXPECT_TRUE(rules.noUI);
  EXPECT_TRUE(rules.searchMany);
}

TEST_F(NibWindowTest, CancelAndTheEscapeKeyLeaveTheRecordAsItWas) {
  Rules rules;
  bool deleted = false;
  auto* dialog = new TRulesDialog(rules, &deleted);
  THIWindow* window = dialog->GetWindowRef();
  dialog->Show();
  qttest::Click(window, Centre(dialog->fSearch.GetControlRef()));
  qttest::Key(window, "Escape");
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(rules.searchMany);
}

TEST_F(NibWindowTest, TheCloseBoxHidesTheWindowAndDeletesTheDialogUnlessItKeepsItself) {
  Rules rules;
  bool deleted = false;
  auto* dialog = new TRulesDialog(rules, &deleted);
  dialog->Show();
  dialog->GetWindowRef()->CloseByUser();
  EXPECT_TRUE(deleted);

  deleted = false;
  auto* kept = new TRulesDialog(rules, &deleted);
  kept->fDeletesOnClose = false;
  kept->Show();
  kept->GetWindowRef()->CloseByUser();
  EXPECT_FALSE(deleted);
  EXPECT_FALSE(kept->IsVisible());
  ASSERT_NE(kept->GetWindowRef(), nullptr);
  delete kept;
  EXPECT_TRUE(deleted);
}

TEST_F(NibWindowTest, AttachingToASecondWindowLetsGoOfTheFirst) {
  NibWindow first("AliasResolutionRules");
  NibWindow second("AliasResolutionRules");
  CommandHandler handler;
  handler.AttachToWindow(first.GetWindowRef());
  EXPECT_EQ(first.GetWindowRef()->GetRetainCount(), 2);
  int32_t before = first.GetWindowRef()->GetEventTarget().CountHandlers();
  handler.AttachToWindow(second.GetWindowRef());
  EXPECT_EQ(first.GetWindowRef()->GetRetainCount(), 1);
  EXPECT_EQ(first.GetWindowRef()->GetEventTarget().CountHandlers(), before - 1);
  EXPECT_EQ(second.GetWindowRef()->GetRetainCount(), 2);
  EXPECT_EQ(handler.GetAttachedWindow(), second.GetWindowRef());
  handler.AttachToWindow(nullptr);
  EXPECT_EQ(second.GetWindowRef()->GetRetainCount(), 1);
}

TEST_F(NibWindowTest, CommandIdsOfEventsAndFailuresInsideHandlers) {
  CarbonEvent bare(kEventClassCommand, kEventProcessCommand);
  EXPECT_EQ(GetCommandID(bare), 0u);
  HICommand ok;
  ok.commandID = kHICommandOK;
  EXPECT_EQ(GetCommandID(MakeCommandEvent(ok)), kHICommandOK);
  auto errorOf = [](const CarbonEvent& e) {
    try {
      GetCommandID(e);
    } catch (const CException_AC& x) {
      return x.GetError();
    }
    return int32_t(0);
  };
  EXPECT_EQ(errorOf(CarbonEvent(kEventClassWindow, kEventWindowClose)), eventClassIncorrectErr);
  EXPECT_EQ(errorOf(CarbonEvent(kEventClassCommand, 2)), eventKindIncorrectErr);

  // A handler that fails answers the internal error; the failure does not leave the event.
  struct TFailing : CommandHandler {
    OSStatus HandleCommand(EventHandlerCallRef, CarbonEvent&) override { throw std::runtime_error("broken"); }
  };
  NibWindow window("AliasResolutionRules");
  TFailing failing;
  failing.AttachToWindow(window.GetWindowRef());
  EXPECT_EQ(ProcessHICommand(window.GetWindowRef(), ok), eventInternalErr);
}

TEST_F(NibWindowTest, MissingNibsAndWindowsFailWithTheNibServicesErrors) {
  auto errorOf = [](auto make) {
    try {
      make();
    } catch (const CException_AC& x) {
      return x.GetError();
    }
    return int32_t(0);
  };
  EXPECT_EQ(errorOf([] { NibWindow w("NoSuchNib"); }), kIBCarbonRuntimeCantFindNibFile);
  EXPECT_EQ(errorOf([] { NibWindow w("AliasResolutionRules", "NoSuchWindow"); }), kIBCarbonRuntimeCantFindObject);
}

TEST_F(NibWindowTest, APopupButtonWithoutAChoiceReportsItsMenuTitle) {
  OpenResources(R"(
resource 'View' 2401 "Chooser/Chooser" {
  view THIWindow 'WIND' { size 80 240  title "Chooser"
    view TPopup 'kind' { location 20 20  size 24 200  menu 2402
      behavior THIViewBehavior 'hivw' { field 'cid ' 102 } }
    view TPopup 'frmt' { location 50 20  size 24 200  items { "FASTA" "GenBank" }
      behavior THIViewBehavior 'hivw' { field 'cid ' 103 } } } }
)");
  auto* menu = new TMenu(2402, "Sequence Kind");
  AddMenuToTable(menu);
  NibWindow window("Chooser");
  PopupButton empty(window.GetWindowRef(), 102);
  ASSERT_TRUE(empty.HasControl());
  EXPECT_EQ(empty.GetValue(), 0);
  EXPECT_EQ(empty.GetSelectedItemText(), "Sequence Kind");
  PopupButton format(window.GetWindowRef(), 103);
  format.SetValue(2);
  EXPECT_EQ(format.GetSelectedItemText(), "GenBank");
  ClearMenuBar();
}

}  // namespace
