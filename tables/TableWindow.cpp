// The stored tables in their windows: binding a table to the window's table view with the layout
// its file keeps, and reading the window's settings back before saving.
#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Window.h"
#include "tables/FiledTable.h"
#include "tables/TableDataView.h"
#include "tables/TableEntry.h"
#include "tables/TableFile.h"
#include "tables/TableGridView.h"
#include "tables/TableServer.h"

namespace {

constexpr IDType kWindowFlagBox = kWindowFlagBoxID;

// The window part of a table file (false when it has none); the file is opened for the reading
// and closed again when it was closed before.
bool ReadWindowPart(TFile& file, CTableWindowLayout& layout) {
  const bool wasOpen = file.IsOpen();
  if (!wasOpen) {
    file.SetPermissions(fsRdPerm);
    if (file.OpenFile() != noErr) return false;
  }
  bool found = false;
  try {
    FileStream stream(&file);
    found = ReadTableFileWindowLayout(stream, layout);
  } catch (...) {
    if (!wasOpen) file.CloseFile();
    throw;
  }
  if (!wasOpen) file.CloseFile();
  return found;
}

}  // namespace

void TFiledTable::LoadIntoWindow(TWindow& window, TFile* file) {
  if (auto* box = RequireCast<TCheckBox>(window.FindSubView(kWindowFlagBox))) box->SetOn(false, false);
  auto* view = RequireCast<TTableDataView>(window.FindSubView(kTableViewID));
  Require(view != nullptr);
  view->SetTableData(this, false, true);
  view->MakePrinter(GetName());
  CTableWindowLayout layout;
  if (file != nullptr && file->HasLocation() && ReadWindowPart(*file, layout)) {
    // Widths of columns 0 to N; columns the view does not have are left out.
    const TableRange range = view->GetTableRange();
    for (size_t column = 0; column < layout.columnWidths.size(); ++column) {
      if (int32_t(column) < range.left || int32_t(column) >= range.right) continue;
      int16_t minimum = 0, maximum = 0;
      view->GetColumnWidthLimits(int32_t(column), minimum, maximum);
      view->SetColumnWidth(int32_t(column), std::clamp(layout.columnWidths[column], minimum, maximum));
    }
    CMemoryStream_AC format(layout.formatData);
    view->ReadFormatData(format, 0, true);
  }
  window.SetTitle(GetName());
  if (TView* entry = window.FindSubView('entr')) entry->DispatchEvent(kTableChangedEvent, entry, nullptr);
}

void TFiledTable::ReadWindowSettings(TWindow& window) {
  if (auto* box = RequireCast<TCheckBox>(window.FindSubView(kWindowFlagBox))) SetWindowFlag(box->IsOn());
}

void TPeptideSimTable::LoadIntoWindow(TWindow& window, TFile* file) {
  TFiledTable::LoadIntoWindow(window, file);
  CTableWindowLayout layout;
  if (file != nullptr && file->HasLocation() && ReadWindowPart(*file, layout)) return;
  auto* view = RequireCast<TTableDataView>(window.FindSubView(kTableViewID));
  view->SetTableData(this, false, true);
  for (int32_t column = 1; column <= 21; ++column) view->SetColumnWidth(column, 32);
}
