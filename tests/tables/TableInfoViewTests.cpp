// The table windows with real windows (Qt, headless): a table's Info window shows and edits the
// two header lines beside the general fields, and the saved codon table is chosen in its window.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/InfoView.h"
#include "platform/core/Streams.h"
#include "platform/framework/Application.h"
#include "platform/framework/ControlPainter.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtPlatform.h"
#include "platform/resources/Resources.h"
#include "tables/FiledTable.h"
#include "tables/SavedTableWindow.h"
#include "tables/TableInfo.h"
#include "tables/TableInfoView.h"
#include "tests/app/TestCommentCodec.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/tables/TablesTestSupport.h"
#include "tools/rescomp/ResourceCompiler.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

// Counts the edits an Info window tells its dependents of.
class CEditCounter : public MDependable_AC {
 public:
  void DoUpdate(ChangeID_AC change, MDependable_AC*, void*) override {
    if (change == kInfoEditsApplied) ++fEdits;
  }
  int fEdits = 0;
};

class TableWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareTables();
    InitQtPlatformForTests();
    RegisterFrameworkViewClasses();
    RegisterInfoViewClasses();
    RegisterTableInfoClasses();
    fApp = std::make_unique<TApplication>();
  }
  void TearDown() override {
    fApp.reset();
    qttest::Settle();
    ShutdownQtPlatform();
  }
  static TWindow* WindowOf(TFiledTable& table) { return table.GetInfo().GetInfoView()->GetWindow(); }
  // Runs f with only the layouts of the text open as the views resource file.
  void WithLayouts(const char* text, const std::function<void()>& f) {
    ResourceFileImage image;
    CompileResourceText(text, ".", "layouts.qrs", image);
    const fs::path path = fDir.Path() / "Layouts.rsrc";
    image.Save(path);
    const ResFileRefNum ref = OpenResourceFile(path, fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    f();
    CloseResFile(ref);
  }

  TempDir fDir;
  std::unique_ptr<TApplication> fApp;
};

TEST_F(TableWindows, TheInfoWindowEditsTheHeaderLines) {
  TPeptideSimTable table;
  table.SetName("Hydrophobicity");
  table.GetInfo().OpenInfoWindow();
  TWindow* window = WindowOf(table);
  auto* pane = dynamic_cast<TTableInfoView*>(window->FindSubView('info'));
  ASSERT_NE(pane, nullptr);
  CEditCounter counter;
  pane->AddDependent(&counter);
  EXPECT_EQ(StaticTextIn(window, 'desc'), table.GetKindTitle());
  EXPECT_EQ(FindIn<TEditText>(window, 'MinA')->GetText(), "");
  EXPECT_EQ(FindIn<TEditText>(window, 'MaxA')->GetText(), "");
  EXPECT_EQ(window->FindSubView(' mem'), nullptr);  // a table shows no sizes

  TypeIntoField(window, 'MinA', "Hydrophilic");
  FindIn<TEditText>(window, 'MaxA')->SetText(std::string(300, 'h'), false);  // longer than a line
  SnapshotWindow(window, "TableInfoWindow.png");
  fApp->CloseWindowByUser(window);
  qttest::Settle();
  EXPECT_FALSE(table.GetInfo().IsInfoWindowOpen());
  EXPECT_EQ(counter.fEdits, 1);  // header lines alone are edits the table hears of
  Str255 line;
  table.GetInfo().GetHeaderLine1(line);
  EXPECT_EQ(line, "Hydrophilic");
  table.GetInfo().GetHeaderLine2(line);
  EXPECT_EQ(line, std::string(255, 'h'));

  // Kept through the stored form and shown again.
  CMemoryStream_AC stream;
  table.GetInfo().WriteTo(stream);
  stream.SetPosition(0);
  TPeptideSimTable reloaded;
  reloaded.GetInfo().ReadFrom(stream);
  reloaded.GetInfo().OpenInfoWindow();
  window = WindowOf(reloaded);
  EXPECT_EQ(FindIn<TEditText>(window, 'MinA')->GetText(), "Hydrophilic");
  EXPECT_EQ(FindIn<TEditText>(window, 'MaxA')->GetText(), std::string(255, 'h'));

  // Closing the table closes its Info window; what was typed there is not lost.
  FindIn<TEditText>(window, 'MinA')->SetText("Polar", false);
  reloaded.CloseInfoWindow();
  qttest::Settle();
  EXPECT_FALSE(reloaded.GetInfo().IsInfoWindowOpen());
  reloaded.GetInfo().GetHeaderLine1(line);
  EXPECT_EQ(line, "Polar");
  reloaded.CloseInfoWindow();  // nothing open: nothing happens
}

TEST_F(TableWindows, LayoutsWithoutHeaderFieldsOrPane) {
  TDNASimTable table;
  table.SetName("Transitions");
  table.SetHeaderLine1("low");
  WithLayouts(R"(
resource 'View' 20015 "general fields only" {
  view TInfoWindow 'WIND' { size 200 300
    view TTableInfoView 'info' { size 200 300
      view TInfoNameField 'name' { location 10 10  size 24 200  wantstarget }
      view TTEView 'comm' { location 40 10  size 100 280 } } }
}
)", [&] {
    table.GetInfo().OpenInfoWindow();
    TWindow* window = WindowOf(table);
    FindIn<TEditText>(window, 'name')->SetText("Transversions", false);
    bool sizes = false;
    EXPECT_TRUE(RequireCast<TTableInfoView>(window->FindSubView('info'))->ApplyEdits(sizes));
    EXPECT_EQ(table.GetName(), "Transversions");
    Str255 line;
    table.GetInfo().GetHeaderLine1(line);
    EXPECT_EQ(line, "low");
    table.GetInfo().CloseInfoWindow();
  });
  // A window without the table pane is a broken contract.
  WithLayouts(R"(resource 'View' 20015 { view TInfoWindow 'WIND' { size 100 100 } })",
              [&] { EXPECT_THROW(table.GetInfo().OpenInfoWindow(), std::logic_error); });
  WithLayouts(R"(resource 'View' 20015 { view TInfoWindow 'WIND' { size 100 100  view TInfoView 'info' { size 100 100 } } })",
              [&] { EXPECT_THROW(table.GetInfo().OpenInfoWindow(), std::logic_error); });
  EXPECT_FALSE(table.GetInfo().IsInfoWindowOpen());
}

TEST_F(TableWindows, TheSavedCodonTableIsChosenInItsWindow) {
  const std::vector<Str255> items = {"Ecoli", "Yeast", "-", "Mine"};
  // The user opens the popup, takes the second table and pushes the choose button.
  SetPopupMenuChooser([](const std::vector<std::string>&, int16_t) -> int16_t { return 2; });
  bool separatorOff = false;
  int16_t shownFirst = 0;
  qttest::Later([&] {
    TWindow* window = TDispatcher::Get()->GetFrontWindow();
    auto* popup = FindIn<TPopup>(window, 'tpop');
    shownFirst = popup->GetCurrentItem();
    separatorOff = !popup->IsItemEnabled(3);
    SnapshotWindow(window, "SavedCodonTable.png");
    ClickView(window, 'tpop');
    ClickView(window, 'okbt');
  });
  int chosen = 0;
  EXPECT_TRUE(ChooseSavedTableInWindow(items, 4, chosen));
  EXPECT_EQ(shownFirst, 4);
  EXPECT_TRUE(separatorOff);
  EXPECT_EQ(chosen, 2);
  SetPopupMenuChooser(nullptr);

  // Cancelled: no table.
  qttest::Later([] { ClickView(TDispatcher::Get()->GetFrontWindow(), 'cncl'); });
  chosen = 0;
  EXPECT_FALSE(ChooseSavedTableInWindow(items, 1, chosen));
  EXPECT_EQ(chosen, 0);
  qttest::Settle();
  for (TWindow* w : TDispatcher::Get()->GetWindows()) EXPECT_FALSE(w->IsOpen());
}

}  // namespace
