// Table views' stored data: a table view's stream (the table's cells, the panes' format data with
// their cell formats, the column widths) read into a table view of the clipboard's layout, and
// the format data and the saved selection read on their own. What the view accepted it writes,
// and that reads back.
#include <memory>
#include <string>

#include "app/PanelScrollers.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/ViewServer.h"
#include "tables/TableDataView.h"
#include "tables/TableFile.h"
#include "tables/TableServer.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "ui/DependentControls.h"

using namespace quillon::fuzz;

namespace {

std::unique_ptr<TTableDataView> NewView() {
  return std::unique_ptr<TTableDataView>(NewTableViewFromResource(kClipboardTableView, new TTextTableData));
}

void ReadView(const std::string& bytes) {
  std::unique_ptr<TTableDataView> view = NewView();
  gStreamVersion = kTableFileVersion;
  CMemoryStream_AC stream(bytes);
  view->ReadFrom(stream);
  view->SelectAll(false);
  view->GetSelection();
  CMemoryStream_AC written;
  view->WriteTo(written);
  written.SetPosition(0);
  try {
    NewView()->ReadFrom(written);
  } catch (const CException_AC&) {
    __builtin_trap();  // a view the program read and wrote could not be read again
  }
}

void ReadFormatsAndSelection(const std::string& bytes) {
  std::unique_ptr<TTableDataView> view = NewView();
  view->SetTableSize({4, 4});
  CMemoryStream_AC formats(bytes);
  RunReader([&] { view->ReadFormatData(formats, 0, false); });
  CMemoryStream_AC selection(bytes);
  RunReader([&] { view->ReadSelection(selection, false); });
  view->GetSelection();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static frameworktest::FakeWindowSystem windows;
  static TDispatcher dispatcher;
  static const bool registered = (RegisterFrameworkViewClasses(), RegisterPanelScrollerClasses(),
                                  RegisterDependentControlClasses(), RegisterTableServerClasses(), true);
  (void)registered;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RunReader([&] { ReadView(bytes); });
  ReadFormatsAndSelection(bytes);
  return 0;
}
