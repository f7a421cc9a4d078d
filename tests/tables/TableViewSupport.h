// A fixture for the table view tests: the Qt platform headless (offscreen), an application for
// the command history, the program's views resource file and the table classes, and data folders
// in a throw-away home with two shipped tables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/framework/Application.h"
#include "platform/framework/Window.h"
#include "tables/TableData.h"
#include "tests/support/TestSupport.h"
#include "tests/tables/TablesTestSupport.h"

class TTableDataView;

class TableViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A window of view resource id (24000 unless said), open, with its table view bound to a table
  // the view owns.
  TWindow* MakeWindow(TTableData* table, ResID id = 24000);
  TTableDataView* View(TWindow* window) const;
  // The middle of a table cell in window coordinates.
  VPoint CellPoint(TTableDataView* view, TableCell cell) const;
  // A plain table of rows x columns whose cells read "r,c" and whose titles read "Rr" and "Cc".
  static TTextTableData* NumberedTable(int32_t rows, int32_t columns);
  void SaveImage(TWindow* window, const std::string& name);
  // Puts text on the system clipboard as another program would, and reads it back.
  static void SetClipboardText(const std::string& utf8);
  static std::string ClipboardText();

  quillon::test::TempDir fHome;
  std::unique_ptr<TApplication> fApp;
  std::unique_ptr<quillon::test::CTestBundle> fBundle;
};
