/*
 * Gives each table view test a fresh platform, application and data folders, and helpers to drive
 * table windows. A typical test passes a NumberedTable to MakeWindow, fetches the view with View
 * and clicks at a CellPoint. SetUp and TearDown bracket each test, so the helpers rely on the
 * application and classes SetUp has made ready.
 */
#include "tests/tables/TableViewSupport.h"

#include <cstdlib>
#include <filesystem>

#include "app/DataFolderRegistry.h"
#include "app/PanelScrollers.h"
#include "app/Preferences.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"
#include "tables/TableDataView.h"
#include "tables/TableServer.h"
#include "tests/tables/TablesTestSupport.h"
#include "ui/DependentControls.h"

namespace fs = std::filesystem;

void TableViewTest::SetUp() {
  InitQtPlatformForTests();
  RegisterFrameworkViewClasses();
  quillon::test::PrepareTables();
  RegisterPanelScrollerClasses();
  RegisterDependentControlClasses();
  RegisterTableServerClasses();
  fApp = std::make_unique<TApplication>();
  // Alerts answer their default button at once.
  SetAlertPresenter([](const AlertContent&) { return int16_t(1); });
  // Tests such as the refused-value one expect a last alert id of 0, so an earlier test's alert
  // must not linger.
  ClearLastAlert();

  fBundle = std::make_unique<quillon::test::CTestBundle>(fHome.Path());
  const fs::path shipped = fBundle->ShippedTables();
  TPeptideSimTable blosum;
  blosum.SetName("BLOSUM62");
  // The conversion test reads this 4 to tell the shipped table from its replacement, whose first
  // cell is 9.
  blosum.SetCellText({1, 1}, "4");
  blosum.SetCellText({2, 1}, "-1");
  TFile file('Tab6', 'Quil');
  file.SpecifyPath(shipped / "BLOSUM62.tb6");
  blosum.SaveToFile(file);
  TCodonFrequencyTable yeast;
  yeast.SetName("Yeast");
  TFile yeastFile('Tab5', 'Quil');
  yeastFile.SpecifyPath(shipped / "Yeast.tb5");
  yeast.SaveToFile(yeastFile);
  // Comes after both saves, so the shipped tables are on disk when the data folders are set up.
  InitPreferencesAndDataFolders();
}

void TableViewTest::TearDown() {
  FreePreferencesAndDataFolders();
  fBundle.reset();
  // A test may have installed a presenter that captures its own locals, which are gone by now.
  SetAlertPresenter({});
  fApp.reset();
  qttest::Settle();
  ShutdownQtPlatform();
}

// The id must name a template with a 'tabv' table view, because View's result is used unchecked.
// The test closes the window itself.
TWindow* TableViewTest::MakeWindow(TTableData* table, ResID id) {
  TWindow* window = NewTemplateWindow(id, nullptr);
  View(window)->SetTableData(table, true, false);
  window->Open();
  window->UpdateNow();
  qttest::Settle();
  return window;
}

TTableDataView* TableViewTest::View(TWindow* window) const {
  return dynamic_cast<TTableDataView*>(window->FindSubView('tabv'));
}

VPoint TableViewTest::CellPoint(TTableDataView* view, TableCell cell) const {
  const VRect r = view->GetCellRect(cell);
  // VPoint takes v before h: a cell with top 20, bottom 40, left 80 and right 160 gives v 30, h
  // 120.
  VPoint p{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
  view->LocalToWindow(p);
  return p;
}

// Body cells count from 1, since index 0 holds the titles. The caller owns the result until
// MakeWindow hands it to a view.
TTextTableData* TableViewTest::NumberedTable(int32_t rows, int32_t columns) {
  auto* table = new TTextTableData(rows, columns);
  for (int32_t r = 1; r <= rows; ++r) table->SetRowTitle(r, "R" + std::to_string(r));
  for (int32_t c = 1; c <= columns; ++c) table->SetColumnTitle(c, "C" + std::to_string(c));
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t c = 1; c <= columns; ++c) table->SetCellText({r, c}, std::to_string(r) + "," + std::to_string(c));
  return table;
}

void TableViewTest::SaveImage(TWindow* window, const std::string& name) {
  const char* folder = std::getenv("QUILLON_SAVE_IMAGES");
  // Without the variable no image is written, so ordinary runs leave no files.
  if (folder == nullptr) return;
  window->UpdateNow();
  qttest::Settle();
  qttest::SaveWindowImage(window, (fs::path(folder) / (name + ".png")).string());
}

void TableViewTest::SetClipboardText(const std::string& utf8) { qttest::SetSystemClipboardText(utf8); }
std::string TableViewTest::ClipboardText() { return qttest::SystemClipboardText(); }
