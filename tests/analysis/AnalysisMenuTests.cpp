// The Analysis menu as a user drives it, through the real windows under the headless platform:
// which commands are enabled, the chooser and what it lists, the setup panel it leads to, the
// previous and named setups, deleting saved setups, and the monitor showing and cancelling runs.
// With QUILLON_SAVE_IMAGES naming a folder, the windows are saved there for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "analysis/AnalysisArgs.h"
#include "analysis/SequenceSpecifierViews.h"
#include "platform/framework/NavDialogs.h"
#include "analysis/TitleFormat.h"
#include "analysis/AxisFormat.h"
#include "sequence/SequenceSpecifier.h"
#include "analysis/InputArgs.h"
#include "ui/ChildView.h"
#include "tables/TableGridView.h"
#include "tables/TableDataView.h"
#include "app/InfoView.h"
#include "analysis/TableResultsView.h"
#include "analysis/TableResults.h"
#include "analysis/SummaryResults.h"
#include "analysis/ResultsView.h"
#include "analysis/ResultTableView.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/AnalysisMonitor.h"
#include "analysis/AnalysisServer.h"
#include "analysis/AnalysisSetup.h"
#include "app/Preferences.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/SequenceSupport.h"
#include "tests/analysis/AnalysisWindowSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "platform/framework/WindowPlacement.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"
#include "ui/NameChooser.h"

namespace fs = std::filesystem;
using namespace quillon::test;

namespace {

class AnalysisMenu : public AnalysisWindowTest {
 protected:
  static void SaveImage(TWindow* window, const std::string& name) {
    const char* folder = std::getenv("QUILLON_SAVE_IMAGES");
    if (folder == nullptr || window == nullptr) return;
    window->UpdateNow();
    qttest::Settle();
    qttest::SaveWindowImage(window, (fs::path(folder) / (name + ".png")).string());
  }
  // A setup of the composition analysis saved under the name.
  void SaveNamedSetup(const std::string& name) {
    TAnalysisSetup setup(1, true);
    setup.AddAnalysis(std::make_unique<TAnalysis>(kEachSequenceID, nullptr));
    fServer->SaveSetup(name, setup);
  }
  // What the chooser must list for a kind: every prototype of the registry's analyses that the
  // program has, of that kind, by name (every test analysis runs here).
  static std::vector<std::string> PrototypeNames(int32_t kind) {
    std::vector<std::string> names;
    for (TAnalysisArgs* prototype : AnalysisPrototypes())
      if (prototype->GetSequenceKind() == kind) names.push_back(prototype->GetName());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return names;
  }
  // Runs the checks on the panel, then closes it from the event loop once it is in front again,
  // whatever they found (a failed assertion must not leave its modal loop waiting). The headless
  // platform does not always give the activation back to the panel after a nested dialog.
  static void UseThePanel(const std::function<void()>& checks) {
    checks();
    WhenFront<TAnalysisPanelWindow>([](TAnalysisPanelWindow* panel) {
      panel->Select();
      qttest::Settle();
      qttest::Key(panel, "Escape");
    });
  }
  // The row of the chooser's list that shows the analysis.
  static int32_t RowOf(TAnalysisChooser* chooser, const std::string& name) {
    const std::vector<std::string> names = ListedNames(chooser);
    return int32_t(std::find(names.begin(), names.end(), name) - names.begin()) + 1;
  }
  static std::vector<std::string> ListedNames(TAnalysisChooser* chooser) {
    std::vector<std::string> names;
    for (void* item : chooser->GetShown()) names.push_back(static_cast<TControlPanelItem*>(item)->GetName());
    return names;
  }
};

TEST_F(AnalysisMenu, TheCommandsAreEnabledByWhatIsStored) {
  EXPECT_TRUE(IsEnabled(cNewAnalysis));
  EXPECT_TRUE(IsEnabled(cShowAnalysisMonitor));
  EXPECT_FALSE(IsEnabled(cOpenPreviousSetup));
  EXPECT_FALSE(IsEnabled(cManageSetups));
  // The panel's commands belong to the panel.
  EXPECT_FALSE(IsEnabled(cAddAnalysis));
  TAnalysisSetup setup(1, true);
  setup.Save(false, false);
  EXPECT_TRUE(fs::exists(PreviousSetupPath()));
  EXPECT_TRUE(IsEnabled(cOpenPreviousSetup));
  // Twenty saved setups: the first seventeen can be chosen.
  for (int i = 1; i <= 20; ++i) SaveNamedSetup("Setup " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  ASSERT_EQ(SetupItems().size(), 20u);
  EXPECT_TRUE(IsEnabled(cManageSetups));
  for (int16_t item = 15; item <= 34; ++item)
    EXPECT_EQ(IsCommandEnabled(MenuItemCommand(kAnalysisMenuID, item)), item <= 31) << item;
}

TEST_F(AnalysisMenu, TheMonitorCommandShowsTheMonitorAndHidesItWhenInFront) {
  TAnalysisMonitorView* monitor = fServer->GetMonitorWindow();
  ASSERT_NE(monitor, nullptr);
  EXPECT_FALSE(monitor->IsShown());
  IsEnabled(cShowAnalysisMonitor);
  EXPECT_EQ(GetMenuCommandText(cShowAnalysisMonitor), "Show Analysis Monitor");
  Choose(cShowAnalysisMonitor);
  qttest::Settle();
  EXPECT_TRUE(monitor->IsShown());
  EXPECT_EQ(FrontWindow(), monitor);
  IsEnabled(cShowAnalysisMonitor);
  EXPECT_EQ(GetMenuCommandText(cShowAnalysisMonitor), "Hide Analysis Monitor");
  SaveImage(monitor, "analysis-monitor-empty");
  Choose(cShowAnalysisMonitor);
  qttest::Settle();
  EXPECT_FALSE(monitor->IsShown());
  IsEnabled(cShowAnalysisMonitor);
  EXPECT_EQ(GetMenuCommandText(cShowAnalysisMonitor), "Show Analysis Monitor");
}

// The monitor watches the documents' runs: it opens beside the document worked in, as a palette
// does, and covers none of it. (It opened where a new document would, over the document's ruler
// and text.)
TEST_F(AnalysisMenu, TheMonitorOpensBesideTheFrontDocument) {
  // A 1600 x 1000 desktop whose main window holds the menu bar at its top; frames with a title bar
  // of 20 and borders of 1 (5 at the bottom).
  struct CDesktop : frameworktest::FakeWindowSystem {
    bool GetDesktopLayout(DesktopLayout& desk) const override {
      desk.freeArea = VRect{0, 0, 1000, 1600};
      desk.mainFrame = VRect{0, 0, 130, 640};
      desk.menuBarBottom = 40;
      desk.frameMargins = VRect{20, 1, 5, 1};
      return true;
    }
  };
  MWindowSystem* qt = GetWindowSystem();
  {
    CDesktop desktop;
    auto* document = new TWindow(VPoint{700, 900}, "Notebook", kDocumentWindow);
    document->SetScreenLocation(VPoint{160, 10});
    document->Open();
    Choose(cShowAnalysisMonitor);
    TAnalysisMonitorView* monitor = fServer->GetMonitorWindow();
    ASSERT_TRUE(monitor->IsShown());
    const VPoint at = monitor->GetScreenLocation(), size = monitor->GetSize();
    VRect overlap;
    EXPECT_FALSE(SectVRect(VRect{at.v, at.h, at.v + size.v, at.h + size.h}, VRect{160, 10, 860, 910}, overlap));
    // Right of the document, past its frame and a gap, level with its top.
    EXPECT_EQ(at, (VPoint{160, 920}));
    fServer->HideMonitor();
    document->Close();
  }
  SetWindowSystem(qt);
}

TEST_F(AnalysisMenu, TheChooserListsTheRegisteredAnalysesByKindAndFilter) {
  SetPreferenceByte(1, kChooserLocalPreference);
  bool looked = false;
  WhenFront<TAnalysisChooser>([&](TAnalysisChooser* chooser) {
    looked = true;
    // The DNA analyses the test program has, the three of its own among them.
    const std::vector<std::string> listed = ListedNames(chooser);
    EXPECT_EQ(listed, PrototypeNames(1));
    for (const char* name : {"Dot Matrix", "Composition", "Multiple Alignment"})
      EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    // The first letters of a name select it (letters typed a second apart start a new name).
    for (const char* name : {"Multiple Alignment", "Composition"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
      qttest::Type(chooser, std::string(name).substr(0, 2));
      const int32_t row = RowOf(chooser, name);
      ASSERT_LE(size_t(row), listed.size()) << name;
      EXPECT_EQ(chooser->GetSelectedID(), static_cast<TAnalysisArgs*>(chooser->GetShown()[size_t(row - 1)])->GetAnalysisID())
          << name;
    }
    EXPECT_FALSE(chooser->FindSubView('none')->IsShown());
    SaveImage(chooser, "analysis-chooser");
    ClickView(chooser, ' PEP');
    qttest::Settle();
    EXPECT_EQ(ListedNames(chooser), PrototypeNames(2));
    EXPECT_EQ(chooser->FindSubView('none')->IsShown(), PrototypeNames(2).empty());
    // Nothing to choose: Set Up is not offered.
    if (PrototypeNames(2).empty()) EXPECT_FALSE(chooser->FindSubView('ok  ')->IsEnabled());
    ClickView(chooser, ' DNA');
    ClickView(chooser, 'loca');  // analyses run here off: none of these is a network request
    qttest::Settle();
    EXPECT_TRUE(ListedNames(chooser).empty());
    qttest::Key(chooser, "Escape");
  });
  Choose(cNewAnalysis);
  EXPECT_TRUE(looked);
  // Cancelling made nothing, and the filters are remembered.
  EXPECT_FALSE(fs::exists(PreviousSetupPath()));
  EXPECT_EQ(GetPreferenceByte(kChooserLocalPreference, 9), 0);
  EXPECT_EQ(GetPreferenceByte(kChooserDNAPreference, 9), 1);
  EXPECT_EQ(fApp->failures, std::vector<int32_t>{});
}

TEST_F(AnalysisMenu, AChooserForOneKindDimsTheOther) {
  bool looked = false;
  WhenFront<TAnalysisChooser>([&](TAnalysisChooser* chooser) {
    looked = true;
    EXPECT_FALSE(chooser->FindSubView(' PEP')->IsEnabled());
    EXPECT_TRUE(chooser->FindSubView(' DNA')->IsEnabled());
    // Picking a row and confirming answers its analysis.
    qttest::Click(chooser, RowPoint(chooser->GetItemList(), RowOf(chooser, "Dot Matrix")));
    qttest::Settle();
    qttest::Key(chooser, "Return");
  });
  EXPECT_EQ(fServer->ChooseAnalysis(1), kPairsID);
  EXPECT_TRUE(looked);
}

TEST_F(AnalysisMenu, ANewAnalysisOpensItsPanelAndIsKeptAsThePreviousSetup) {
  int32_t step = 0;
  WhenFront<TAnalysisChooser>([&](TAnalysisChooser* chooser) {
    step = 1;
    qttest::Settle();
    qttest::Click(chooser, RowPoint(chooser->GetItemList(), RowOf(chooser, "Composition")));
    qttest::Settle();
    EXPECT_EQ(chooser->GetItemList()->GetSelectedRow(), RowOf(chooser, "Composition"));
    EXPECT_EQ(chooser->GetItemList()->GetNumberOfRows(), static_cast<int32_t>(PrototypeNames(1).size()));
    WhenFront<TAnalysisPanelWindow>([&](TAnalysisPanelWindow* panel) {
      step = 2;
      EXPECT_EQ(panel->GetTitle(), "Analysis Setup");
      ASSERT_EQ(panel->GetItems().size(), 3u);
      EXPECT_EQ(panel->GetItems()[0]->GetName(), "Composition");
      EXPECT_EQ(panel->GetItems()[1]->GetName(), "Input Sequences");
      EXPECT_EQ(panel->GetItems()[2]->GetName(), "Results");
      EXPECT_EQ(StaticTextIn(panel, 'aCnt'), "1");
      EXPECT_EQ(StaticTextIn(panel, 'iCnt'), "0");
      SaveImage(panel, "analysis-setup-parameters");
      panel->SelectItem(panel->GetItems()[1]);
      SaveImage(panel, "analysis-setup-input");
      panel->SelectItem(panel->GetItems()[2]);
      SaveImage(panel, "analysis-setup-results");
      // With icons: the input's and the results' items show theirs.
      ClickView(panel, 'tchk');
      EXPECT_TRUE(panel->GetListView()->GetShowIcons());
      bool colour = false;
      EXPECT_NE(panel->GetItems()[1]->GetIcon(colour), nullptr);
      EXPECT_NE(panel->GetItems()[2]->GetIcon(colour), nullptr);
      SaveImage(panel, "analysis-setup-icons");
      qttest::Key(panel, "Escape");
    });
    qttest::Key(chooser, "Return");
  });
  Choose(cNewAnalysis);
  EXPECT_EQ(step, 2);
  EXPECT_EQ(fApp->failures, std::vector<int32_t>{});
  // Closing the panel kept the setup; the previous setup opens it again.
  ASSERT_TRUE(fs::exists(PreviousSetupPath()));
  EXPECT_TRUE(IsEnabled(cOpenPreviousSetup));
  WhenFront<TAnalysisPanelWindow>([&](TAnalysisPanelWindow* panel) {
    step = 3;
    EXPECT_EQ(panel->GetItems().front()->GetName(), "Composition");
    qttest::Key(panel, "Escape");
  });
  Choose(cOpenPreviousSetup);
  EXPECT_EQ(step, 3);
}

TEST_F(AnalysisMenu, SaveAsAsksForANameAndRefusesOneThatCannotBeAFileName) {
  int32_t step = 0;
  auto isNameDialog = [](TWindow* w) { return w->FindSubView('dets') != nullptr; };
  WhenFront<TAnalysisPanelWindow>([&](TAnalysisPanelWindow* panel) {
    IsEnabled(cSaveSetupAs);
    EXPECT_TRUE(IsCommandEnabled(cSaveSetupAs));
    WhenFrontWindow(isNameDialog, [&](TWindow* dialog) {
      step = 1;
      EXPECT_EQ(FindIn<TEditText>(dialog, 'dets')->GetText(), "Analysis Setup");
      SaveImage(dialog, "setup-name");
      TypeIntoField(dialog, 'dets', "../elsewhere");
      // Told why (an alert), and asked again.
      auto toldAndAskedAgain = [&](TWindow* w) { return fAlerts.size() == 1 && isNameDialog(w); };
      WhenFrontWindow(toldAndAskedAgain, [&](TWindow* again) {
        step = 2;
        TypeIntoField(again, 'dets', "Histones");
        ClickView(again, 'okbt');
      }, 250);
      ClickView(dialog, 'okbt');
    }, 250);
    Choose(cSaveSetupAs);
    EXPECT_EQ(step, 2);
    EXPECT_EQ(panel->GetTitle(), "Histones");
    // Closed from the event loop, once the name dialog has gone.
    // (The headless platform does not always give the activation back to the panel by itself.)
    WhenFront<TAnalysisPanelWindow>([](TAnalysisPanelWindow* p) {
      p->Select();
      qttest::Settle();
      qttest::Key(p, "Escape");
    });
  });
  fServer->SetUpAnalysis(std::make_unique<TAnalysis>(kEachSequenceID, nullptr));
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts.front().find("must not begin with a period"), std::string::npos);
  EXPECT_TRUE(fs::exists(NamedSetupsFolder() / "Histones"));
  EXPECT_FALSE(fs::exists(NamedSetupsFolder().parent_path() / "elsewhere"));
  EXPECT_EQ(SetupItems(), std::vector<std::string>{"Histones"});
  // Chosen from the menu, it opens in its panel under its name.
  WhenFront<TAnalysisPanelWindow>([&](TAnalysisPanelWindow* panel) {
    step = 3;
    EXPECT_EQ(panel->GetTitle(), "Histones");
    qttest::Key(panel, "Escape");
  });
  Choose(MenuItemCommand(kAnalysisMenuID, 15));
  EXPECT_EQ(step, 3);
}

TEST_F(AnalysisMenu, DeletingSavedSetupsTakesTheirItemsAndFiles) {
  for (const char* name : {"Alpha", "Beta", "Gamma"}) SaveNamedSetup(name);
  bool looked = false;
  WhenFrontWindow([](TWindow* w) { return w->FindSubView('mLst') != nullptr; }, [&](TWindow* dialog) {
    looked = true;
    EXPECT_EQ(dialog->GetTitle(), "Delete Saved Setups");
    TView* list = dialog->FindSubView('mLst');
    qttest::Click(dialog, RowPoint(list, 1));
    qttest::Click(dialog, RowPoint(list, 3), cmdKey);
    qttest::Settle();
    SaveImage(dialog, "delete-saved-setups");
    ClickView(dialog, 'okBt');
  }, 250);
  Choose(cManageSetups);
  EXPECT_TRUE(looked);
  EXPECT_EQ(fApp->failures, std::vector<int32_t>{});
  EXPECT_EQ(SetupItems(), std::vector<std::string>{"Beta"});
  EXPECT_FALSE(fs::exists(NamedSetupsFolder() / "Alpha"));
  EXPECT_TRUE(fs::exists(NamedSetupsFolder() / "Beta"));
  EXPECT_FALSE(fs::exists(NamedSetupsFolder() / "Gamma"));
}

TEST_F(AnalysisMenu, RunningWithoutNotebooksIsRefusedPlainly) {
  SetNotebookServices(nullptr);
  FakeSequenceDocument& document = OpenDocument("plain-doc");
  TSequence* a = Add(document, "a", "ACGTACGT");
  bool looked = false;
  WhenFront<TAnalysisPanelWindow>([&](TAnalysisPanelWindow* panel) {
    qttest::Key(panel, "Return");
    WhenFront<TAnalysisPanelWindow>([&, panel](TAnalysisPanelWindow* still) {
      // The window stays up with the results item shown.
      looked = true;
      EXPECT_EQ(still, panel);
      EXPECT_EQ(panel->GetSelectedItem(), panel->GetItems().back());
      qttest::Key(panel, "Escape");
    });
  });
  EXPECT_FALSE(fServer->SetUpAnalysis(std::make_unique<TAnalysis>(kEachSequenceID, InputOf(document, {a}).release())));
  EXPECT_TRUE(looked);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts.front().find("has no notebooks"), std::string::npos);
  EXPECT_TRUE(fScheduler->GetDisplayRuns().empty());
  EXPECT_EQ(fApp->failures, std::vector<int32_t>{});
}

TEST_F(AnalysisMenu, RunningFromThePanelQueuesTheRuns) {
  FakeSequenceDocument& document = OpenDocument("run-doc");
  TSequence* a = Add(document, "a", "ACGTACGTAAAA");
  TSequence* b = Add(document, "b", "TTTTACGTAAAA");
  WhenFront<TAnalysisPanelWindow>([&](TAnalysisPanelWindow* panel) {
    EXPECT_EQ(StaticTextIn(panel, 'iCnt'), "2");
    EXPECT_EQ(StaticTextIn(panel, 'oCnt'), "2");
    ClickView(panel, 'hPri');
    qttest::Key(panel, "Return");
  });
  EXPECT_TRUE(fServer->SetUpAnalysis(std::make_unique<TAnalysis>(kEachSequenceID, InputOf(document, {a, b}).release())));
  ASSERT_EQ(fScheduler->GetForegroundRuns().size(), 2u);
  RunTasks();
  EXPECT_EQ(TTestArgs::GetLog().computed, 2);
  for (TAnalysis* run : std::vector<TAnalysis*>(fScheduler->GetDisplayRuns())) TAnalysis::Dispose(run);
}

TEST_F(AnalysisMenu, TheMonitorShowsAndCancelsAQueuedAndARunningRun) {
  FakeSequenceDocument& document = OpenDocument("monitor-doc");
  TSequence* a = Add(document, "a", std::string(400, 'A'));
  TSequence* b = Add(document, "b", std::string(400, 'C'));
  TAnalysisSetup setup(1, true);
  auto analysis = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(document, {a, b}).release());
  analysis->SetOutputArgs(OutputToNotebook());
  setup.AddAnalysis(std::move(analysis));
  setup.Run();
  const std::vector<TAnalysis*> runs = setup.GetRuns();
  ASSERT_EQ(runs.size(), 2u);
  // The runs belong to their results views; here the test keeps them.
  std::vector<std::unique_ptr<TAnalysis>> owned;
  for (TAnalysis* run : runs) owned.emplace_back(run);
  Choose(cShowAnalysisMonitor);
  PerformDelayedNotifies();
  TAnalysisMonitorView* monitor = fServer->GetMonitorWindow();
  TMonitorListView* list = monitor->GetList();
  ASSERT_EQ(list->GetNumberOfRows(), 2);
  EXPECT_FALSE(monitor->FindSubView(kMonitorCancelButton)->IsEnabled());
  bool looked = false;
  TTestArgs::StepHook() = [&](TAnalysis& run, int32_t step) {
    if (step != 2 || looked) return;
    looked = true;
    PerformDelayedNotifies();
    ASSERT_EQ(list->RunAt(1), &run);
    EXPECT_EQ(list->GetText(GridCell{1, kMonitorStateColumn}), "Run");
    EXPECT_EQ(list->GetText(GridCell{1, kMonitorStatusColumn}), "25 %");
    EXPECT_EQ(list->GetText(GridCell{1, kMonitorPriorityColumn}), "Low");
    EXPECT_EQ(list->GetText(GridCell{2, kMonitorStateColumn}), "");
    EXPECT_EQ(list->GetText(GridCell{1, kMonitorTitleColumn}), run.GetTitle());
    SaveImage(monitor, "analysis-monitor-running");
    // The queued run: selected and cancelled.
    qttest::Click(monitor, RowPoint(list, 2, kMonitorTitleColumn));
    qttest::Settle();
    EXPECT_TRUE(monitor->FindSubView(kMonitorCancelButton)->IsEnabled());
    ClickView(monitor, kMonitorCancelButton);
    EXPECT_EQ(runs[1]->GetState(), kRunFailed);
    PerformDelayedNotifies();
    EXPECT_EQ(list->GetNumberOfRows(), 1);
    EXPECT_FALSE(monitor->FindSubView(kMonitorCancelButton)->IsEnabled());
    // The running one: it stops at its next yield point.
    qttest::Click(monitor, RowPoint(list, 1, kMonitorTitleColumn));
    ClickView(monitor, kMonitorCancelButton);
  };
  RunTasks();
  EXPECT_TRUE(looked);
  EXPECT_EQ(runs[0]->GetState(), kRunFailed);
  EXPECT_LT(TTestArgs::GetLog().stepsDone, 4);
  PerformDelayedNotifies();
  EXPECT_EQ(list->GetNumberOfRows(), 0);
  EXPECT_EQ(fApp->failures, std::vector<int32_t>{});
}

TEST_F(AnalysisMenu, ASummaryAnalysesItsSelectedRowsAgainSeesChangedInputAndEditsItsFormats) {
  RegisterTableDataClasses();
  RegisterTableViewClasses();
  RegisterTableGridClasses();
  RegisterTableResultsClasses();
  RegisterSummaryResultsClasses();
  RegisterResultsViewClasses();
  RegisterChildViewClasses();
  RegisterInfoViewClasses();
  RegisterResultTableViewClasses();
  RegisterTableResultsViewClasses();
  SetSummaryResultsMaker(&MakeSummaryResults);
  FakeSequenceDocument& document = OpenDocument("summary-doc");
  std::vector<TSequence*> sequences;
  for (const char* name : {"alpha", "beta", "gamma", "delta"}) sequences.push_back(Add(document, name, "ACGTACGTAC"));
  TAnalysis composition(kEachSequenceID, InputOf(document, sequences).release());
  composition.SetOutputArgs(OutputToNotebook());
  composition.GetArgs()->SetSummaryMode(true);
  std::vector<TAnalysis*> runs;
  composition.RunForInputs(runs, composition.GetInputArgs(), composition.GetOutputArgs());
  ASSERT_EQ(runs.size(), 1u);
  RunTasks();
  PerformDelayedNotifies();
  ASSERT_EQ(fNotebooks.placed.size(), 1u);
  auto* view = dynamic_cast<TSummaryResultsView*>(fNotebooks.placed.front().get());
  ASSERT_NE(view, nullptr);
  TResultTableView* table = view->GetTableObject()->GetTableView();
  ASSERT_EQ(table->GetCellsPane()->GetNumberOfRows(), 4);
  // The commands act on the rows with a selected cell.
  EXPECT_TRUE(view->SelectedRows().empty());
  table->SelectRow(2);
  table->SelectRow(4);
  EXPECT_EQ(view->SelectedRows(), (std::vector<int32_t>{2, 4}));
  // Analysing them again sets up the analysis over those two sequences, not in summary mode.
  bool looked = false;
  WhenFront<TAnalysisPanelWindow>([&](TAnalysisPanelWindow* panel) {
    looked = true;
    // The checks end early on a failed assertion; the panel is closed in any case.
    [&] {
      ASSERT_EQ(panel->GetItems().size(), 3u);
      auto* args = dynamic_cast<TAnalysisArgs*>(panel->GetItems()[0]);
      ASSERT_NE(args, nullptr);
      EXPECT_FALSE(args->IsSummaryMode());
      auto* input = dynamic_cast<TInputArgs*>(panel->GetItems()[1]);
      ASSERT_NE(input, nullptr);
      ASSERT_EQ(input->GetSpecifiers()->GetCount(), 2);
      EXPECT_EQ(input->GetSpecifiers()->SpecifierAt(1)->GetSequenceId(), sequences[1]->GetUniqueID());
      EXPECT_EQ(input->GetSpecifiers()->SpecifierAt(2)->GetSequenceId(), sequences[3]->GetUniqueID());
      EXPECT_EQ(StaticTextIn(panel, 'iCnt'), "2");
    }();
    qttest::Key(panel, "Escape");
  });
  EXPECT_TRUE(view->HandleMenuCommand(cAnalyseSelectedSequences));
  EXPECT_TRUE(looked);
  // The summary's input is the sequences summarised: one changed since makes it out of date.
  EXPECT_EQ(view->GetInputStatus(), 0);
  TSequenceReference* third = view->GetSummaryResults()->GetReferences()->ReferenceAt(3);
  third->RecordModificationDate(sequences[2]->GetModificationDate() - 60);
  EXPECT_EQ(view->GetInputStatus(), 1);
  // Its Info window names the number of sequences summarised.
  auto* info = dynamic_cast<TSummaryInfo*>(view->GetInfo());
  ASSERT_NE(info, nullptr);
  TInfoView* pane = info->MakeInfoView();
  ASSERT_NE(pane, nullptr);
  std::unique_ptr<TWindow> infoWindow(pane->GetWindow());
  pane->ShowAll(false);
  infoWindow->Open();
  EXPECT_EQ(StaticTextIn(infoWindow.get(), 'numb'), "4");
  SaveImage(infoWindow.get(), "summary-info");
  infoWindow->Close();
  infoWindow.release();  // closing deletes it
  // Its formats: the residue axis and the title of the table, the title shown first when asked.
  auto* summary = view->GetSummaryResults();
  ResultsFormatPart() = 1;
  looked = false;
  WhenFront<TControlPanelWindow>([&](TControlPanelWindow* window) {
    looked = true;
    [&] {
      ASSERT_EQ(window->GetItems().size(), 2u);
      EXPECT_EQ(window->GetItems()[0], static_cast<TControlPanelItem*>(summary->GetAxisFormat()));
      EXPECT_EQ(window->GetItems()[1], static_cast<TControlPanelItem*>(summary->GetTitleFormat()));
      EXPECT_EQ(window->GetSelectedItem(), window->GetItems()[1]);
    }();
    qttest::Key(window, "Escape");
  });
  EXPECT_FALSE(view->EditResultsFormat());
  EXPECT_TRUE(looked);
  SetSummaryResultsMaker(nullptr);
  EXPECT_EQ(fApp->failures, std::vector<int32_t>{});
}

TEST_F(AnalysisMenu, TheOnePanelWindowQueuesItsRunOnlyWhenConfirmed) {
  FakeSequenceDocument& document = OpenDocument("align-doc");
  TSequence* a = Add(document, "a", "ACGTACGTAAAA");
  TSequence* b = Add(document, "b", "ACGTTCGTAAAA");
  auto makeRun = [&] {
    auto run = std::make_unique<TAnalysis>(kAllTogetherID, InputOf(document, {a, b}).release());
    run->SetOutputArgs(OutputToNotebook());
    return run;
  };
  // Cancelled: nothing is queued.
  std::unique_ptr<TAnalysis> cancelled = makeRun();
  bool looked = false;
  WhenFrontWindow([](TWindow* w) { return w->FindSubView('gold') != nullptr; }, [&](TWindow* window) {
    looked = true;
    EXPECT_EQ(window->GetTitle(), cancelled->GetArgs()->GetName());
    EXPECT_EQ(FindIn<TButton>(window, 'proc')->GetTitle(), "Align");
    qttest::Key(window, "Escape");
  }, 250);
  EXPECT_FALSE(fServer->RunWithOnePanel(*cancelled));
  EXPECT_TRUE(looked);
  EXPECT_TRUE(fScheduler->GetDisplayRuns().empty());
  // Confirmed with "Align": the run is queued and runs.
  std::unique_ptr<TAnalysis> confirmed = makeRun();
  WhenFrontWindow([](TWindow* w) { return w->FindSubView('gold') != nullptr; },
                  [](TWindow* window) { ClickView(window, 'proc'); }, 250);
  EXPECT_TRUE(fServer->RunWithOnePanel(*confirmed));
  ASSERT_EQ(fScheduler->GetDisplayRuns().size(), 1u);
  EXPECT_EQ(fScheduler->GetDisplayRuns().front(), confirmed.get());
  TAnalysis* run = confirmed.release();  // queued, then its results view's once posted
  RunTasks();
  EXPECT_EQ(run->GetState(), kRunFinished);
  PerformDelayedNotifies();
  EXPECT_TRUE(fScheduler->GetDisplayRuns().empty());
  // The finished run belongs to its results view alone: the view going frees it.
  ASSERT_EQ(fNotebooks.placed.size(), 1u);
  auto* view = dynamic_cast<TFakeResultsView*>(fNotebooks.placed.front().get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->fRun, run);
  struct Watcher : MDependable_AC {
    bool freed = false;
    void DoUpdate(ChangeID_AC change, MDependable_AC*, void*) override { freed = freed || change == kRunDestroyed; }
  } watcher;
  run->AddDependent(&watcher);
  fNotebooks.placed.clear();
  EXPECT_TRUE(watcher.freed);
  EXPECT_EQ(fApp->failures, std::vector<int32_t>{});
}

TEST_F(AnalysisMenu, TheInputItemsAddButtonTakesWhatTheSequenceChooserConfirms) {
  TempDir place;
  fs::create_directory(place.Path() / "plasmids");
  int32_t step = 0;
  WhenFront<TAnalysisPanelWindow>([&](TAnalysisPanelWindow* panel) {
    step = 1;
    UseThePanel([&] {
    auto* input = dynamic_cast<TInputArgs*>(panel->GetItems()[1]);
    ASSERT_NE(input, nullptr);
    panel->SelectItem(input);
    qttest::Settle();
    WhenFrontWindow([](TWindow* w) { return dynamic_cast<TNavDialog*>(w) != nullptr; }, [&](TWindow* window) {
      step = 2;
      auto* dialog = static_cast<TNavDialog*>(window);
      EXPECT_EQ(dialog->GetTitle(), "Choose Sequences");
      dialog->SetLocation(place.Path());
      ASSERT_TRUE(dialog->SelectItemNamed("plasmids"));
      ClickView(dialog, 'addo');
      ClickView(dialog, kNavActionID);
    }, 250);
    ClickView(panel, 'add ');
    qttest::Settle();
    // The folder is the input's one row, selected, and can be removed.
    ASSERT_EQ(input->GetSpecifiers()->GetCount(), 1);
    auto* list = FindIn<TSequenceSpecListView>(panel, 'lstg');
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetText(GridCell{1, 1}), "plasmids  (0 sequences)");
    EXPECT_EQ(list->GetSelectedRow(), 1);
    EXPECT_TRUE(panel->FindSubView('remo')->IsEnabled());
    SaveImage(panel, "analysis-setup-input-added");
    });
  });
  EXPECT_FALSE(fServer->SetUpAnalysis(std::make_unique<TAnalysis>(kEachSequenceID, nullptr)));
  EXPECT_EQ(step, 2);
  EXPECT_EQ(fApp->failures, std::vector<int32_t>{});
}

}  // namespace
