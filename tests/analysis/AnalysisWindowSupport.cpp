/*
 * Drives the analysis windows as a user would, with an application, its menus and an analysis
 * server set on top of the analysis fixture. Helpers choose commands, look for the front window
 * and find the point to click in a list. A modal window holds up the code that opened it, so a
 * test queues its action with WhenFrontWindow before choosing the command. Alerts are answered at
 * once and their messages kept, and failures are kept as error numbers.
 */
#include "tests/analysis/AnalysisWindowSupport.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "analysis/AnalysisChooser.h"
#include "analysis/HelpViews.h"
#include "analysis/SequenceSpecifierViews.h"
#include "app/DataFolderRegistry.h"
#include "app/PanelScrollers.h"
#include "app/Preferences.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/SequenceSupport.h"
#include "ui/ControlPanelWindow.h"
#include "ui/DependentControls.h"
#include "ui/NameChooser.h"
#include "ui/PrimaryWindow.h"
#include "ui/RequiredTextFields.h"
#include "ui/StyleSheetManager.h"

namespace fs = std::filesystem;

namespace quillon::test {

// Exceptions that are not a CException_AC carry no error number here and are recorded as -1.
void CRecordingApplication::ReportFailure(const std::exception& e) {
  auto* ce = dynamic_cast<const CException_AC*>(&e);
  failures.push_back(ce != nullptr ? ce->GetError() : -1);
}

void AnalysisWindowTest::SetUp() {
  // Must come first: it sets the view kind to 0, which would undo the 17 set below.
  AnalysisTest::SetUp();
  // The runs made here place a results view in the notebook, which owns the run from then on.
  TTestArgs::ViewKind() = 17;
  InitQtPlatformForTests();
  RegisterFrameworkViewClasses();
  RegisterPanelScrollerClasses();
  RegisterDialogControlClasses();
  RegisterDependentControlClasses();
  RegisterPrimaryWindowClasses();
  RegisterControlPanelClasses();
  RegisterNameChooserClasses();
  RegisterStyleSheetClasses();  // the list dialog shared with the style sheets
  RegisterHelpViewClasses();
  RegisterSequenceSpecifierViewClasses();
  RegisterAnalysisServerClasses();
  // Needs the test parameters classes, which the base SetUp has registered by now.
  BuildAnalysisPrototypes();
  // The data folders are filled from the built bundle's shipped folders.
  setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1);
  InitPreferencesAndDataFolders();
  // The chooser's remembered choices as on a first start.
  SetPreferenceByte(1, kChooserDNAPreference);
  SetPreferenceByte(0, kChooserIconsPreference);
  SetPreferenceByte(1, kChooserLocalPreference);
  SetPreferenceByte(1, kChooserRemotePreference);
  std::error_code ec;
  // Setups left by an earlier test would show up in the menu. With the error code passed, a
  // missing folder gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator(NamedSetupsFolder(), ec)) fs::remove(entry.path(), ec);
  fs::remove(PreviousSetupPath(), ec);
  // The presenter captures this fixture, so TearDown has to replace it before the fixture goes.
  SetAlertPresenter([this](const AlertContent& alert) {
    fAlerts.push_back(alert.message);
    return alert.defaultButton;
  });
  fApp = std::make_unique<CRecordingApplication>();
  fApp->SetUpMenuBar();
  // The notebook is one of the application's open documents (runs stop when theirs closes).
  fApp->AddDocument(fNotebook.get());
  fServer = std::make_unique<TAnalysisServer>();
  // The application gets a plain pointer and fServer stays the owner, so the behavior must be
  // removed before the server is deleted.
  fApp->AddBehavior(fServer.get());
}

void AnalysisWindowTest::TearDown() {
  fApp->RemoveBehavior(fServer.get());
  fServer.reset();
  // Lets pending Qt events run while the application still exists.
  qttest::Settle();
  // Results posted meanwhile reach their views, which then free their runs with themselves.
  PerformDelayedNotifies();
  fNotebooks.placed.clear();
  fNotebookView.reset();
  fNotebook.release();  // the application deletes its documents
  // Deletes the notebook along with the application. The view on it is already gone, and the base
  // TearDown finds both pointers null.
  fApp.reset();
  ClearMenuBar();
  SetAlertPresenter({});
  FreePreferencesAndDataFolders();
  FreeAnalysisPrototypes();
  ShutdownQtPlatform();
  // Comes last, since the base removes the services and scheduler that everything above was built
  // on.
  AnalysisTest::TearDown();
}

fs::path AnalysisWindowTest::NamedSetupsFolder() { return gDataFolderRegistry->LocateFolderPath(kNamedSetupsFolder); }

fs::path AnalysisWindowTest::PreviousSetupPath() {
  return gDataFolderRegistry->LocateFolderPath(kPreviousSetupFolder) / kPreviousSetupName;
}

// Menu items count from 1, so the last index is included: with 14 fixed items and 16 in all, this
// gives items 15 and 16. Without the menu the list is empty.
std::vector<std::string> AnalysisWindowTest::SetupItems() {
  std::vector<std::string> items;
  TMenu* menu = GetMenuById(kAnalysisMenuID);
  for (int16_t i = kLastFixedAnalysisItem + 1; menu != nullptr && i <= menu->CountItems(); ++i)
    items.push_back(menu->GetItem(i).text);
  return items;
}

// The menus are set up anew on each call, so the answer reflects the present state and not that of
// an earlier call.
bool AnalysisWindowTest::IsEnabled(CommandNumber command) {
  fApp->SetUpMenus();
  return IsCommandEnabled(command);
}

// Sends the command straight to the application without asking whether it is enabled; a test that
// cares calls IsEnabled first.
void AnalysisWindowTest::Choose(CommandNumber command) { fApp->MenuCommandChosen(command); }

TWindow* AnalysisWindowTest::FrontWindow() {
  TDispatcher* dispatcher = TDispatcher::Get();
  return dispatcher != nullptr ? dispatcher->GetFrontWindow() : nullptr;
}

void AnalysisWindowTest::WhenFrontWindow(std::function<bool(TWindow*)> matches, std::function<void(TWindow*)> action,
                                         int triesLeft) {
  // Captures by value, because the look happens after the caller has returned. Each miss queues
  // another look with one try fewer: 250 tries give at most 251 looks 20 ms apart, about 5 s.
  qttest::Later([matches, action, triesLeft] {
    TWindow* front = FrontWindow();
    if (front != nullptr && matches(front)) return action(front);
    if (triesLeft > 0) return WhenFrontWindow(matches, action, triesLeft - 1);
    ADD_FAILURE() << "the window expected did not come to the front";
    if (front != nullptr) qttest::Key(front, "Escape");
  }, 20);
}

VPoint AnalysisWindowTest::RowPoint(TView* list, int32_t row, int32_t column) {
  auto* grid = dynamic_cast<TGridView*>(list);
  // The list must be a TGridView, as the cast is not checked. A cell from 20 to 36 down and 0 to
  // 100 across gives the point 28 down, 50 across, which is then converted in place to window
  // coordinates.
  const VRect cell = grid->GetCellRect(GridCell{row, column});
  VPoint p{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
  list->LocalToWindow(p);
  return p;
}

}  // namespace quillon::test
