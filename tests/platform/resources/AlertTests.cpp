/*
 * Checks alerts built from 'ALRT' resources. The fixture compiles three of them from text, saves
 * them and keeps the file open while a test runs, so that an alert call needs only the id. The
 * tests compare what reached the presenter with what GetLastAlert recorded.
 */
#include <gtest/gtest.h>

#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/support/TestSupport.h"
#include "tools/rescomp/ResourceCompiler.h"

using quillon::test::TempDir;

namespace {

class Alerts : public ::testing::Test {
 protected:
  void SetUp() override {
    ResourceFileImage image;
    CompileResourceText(R"(
      resource 'ALRT' 500 { int16 1  int16 1  int16 2  int16 1
                            cstring "Save ^0 before ^1?"  stringlist { "Cancel" "Save" } }
      resource 'ALRT' 501 { int16 1  int16 0  int16 3  int16 0
                            cstring "x"  stringlist { "OK" } }
      resource 'ALRT' 502 { int16 1  int16 0  int16 1  int16 0  hex "41 42" }
    )", fDir.Path(), "alerts", image);
    image.Save(fDir.Path() / "alerts.rsrc");
    fRef = OpenResourceFile(fDir.Path() / "alerts.rsrc", fsRdPerm);
    ASSERT_NE(fRef, kResFileNotOpened);
  }
  void TearDown() override {
    // The presenter a test installs may refer to a local of that test, which is gone by now, so it
    // must not stay installed.
    SetAlertPresenter({});
    CloseResFile(fRef);
  }
  TempDir fDir;
  ResFileRefNum fRef = kResFileNotOpened;
};

TEST_F(Alerts, ParametersButtonsAndThePresenter) {
  AlertContent seen;
  SetAlertPresenter([&seen](const AlertContent& a) {
    seen = a;
    // Button 1 is not the default, 2, so the result shows whose answer came back.
    return int16_t(1);
  });
  ParamText("Notes", "closing");
  EXPECT_EQ(Alert(500), 1);
  EXPECT_EQ(seen.id, 500);
  EXPECT_EQ(seen.kind, kCautionAlert);
  EXPECT_EQ(seen.message, "Save Notes before closing?");
  EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Cancel", "Save"}));
  EXPECT_EQ(seen.defaultButton, 2);
  EXPECT_EQ(seen.cancelButton, 1);
  EXPECT_EQ(StopAlert(500), 1);
  EXPECT_EQ(seen.kind, kStopAlert);
  EXPECT_EQ(GetLastAlert().id, 500);
  EXPECT_EQ(GetLastAlert().text, "Save Notes before closing?");

  // The default presenter answers the default button.
  SetAlertPresenter({});
  EXPECT_EQ(NoteAlert(500), 2);
  EXPECT_EQ(GetLastAlert().kind, kNoteAlert);
}

TEST_F(Alerts, MissingOrDamagedAlertsAnswerMinusOne) {
  // 501 makes button 3 the default but has one button, 502 ends in the bytes 41 42 with no closing
  // zero, and 999 does not exist.
  for (ResID id : {ResID(501), ResID(502), ResID(999)}) {
    ClearLastAlert();
    EXPECT_EQ(Alert(id), -1) << id;
    EXPECT_EQ(GetLastAlert().id, id);
  }
}

}  // namespace
