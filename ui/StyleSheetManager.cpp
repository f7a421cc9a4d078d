/*
 * Stores named style sheets as files and lists them in two menus, where an item's text doubles as
 * the file name. Both menus hold three fixed items and then the sheets in one shared order, so a
 * single item number finds the same sheet in either; loading, saving and removing change both
 * together. Commands pick a sheet by menu item and read its file into the caller's sheet. The
 * constructor publishes the manager through a global pointer, which the destructor clears.
 */
#include "ui/StyleSheetManager.h"

#include <filesystem>
#include <memory>

#include "app/DataFolderRegistry.h"
#include "app/DialogSession.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/Resources.h"
#include "ui/MenuListFiles.h"
#include "ui/MenuPaletteKinds.h"
#include "ui/NameChooser.h"
#include "ui/RequiredTextFields.h"
#include "ui/StyleSheet.h"

namespace fs = std::filesystem;

namespace {

TStyleSheetManager* gStyleSheetManager = nullptr;

// The resource file of the 'Itch' folder where sheets stored as resources go (the data fork
// resource file stands in for the folder's resource fork).
constexpr const char* kStyleResourceFileName = "Analysis Styles.rsrc";
constexpr OSType kStyleFileType = 'pref';

DataFolderRegistry& Registry() {
  Require(gDataFolderRegistry != nullptr);
  return *gDataFolderRegistry;
}

TMenu* Menu(int16_t id) { return GetMenuById(id); }

// Deletes from the end, so no remaining item is renumbered: a menu of 6 loses items 6, 5 and 4.
void DeleteItemsAfterFixed(TMenu* menu) {
  if (menu == nullptr) return;
  while (menu->CountItems() > kStyleSheetFixedItems) menu->DeleteItem(menu->CountItems());
}

}  // namespace

bool IsValidStyleSheetName(const Str255& name) {
  if (name.empty() || name.size() > size_t(kMaxStyleSheetName) || name[0] == '.') return false;
  for (char c : name)
    if (c == '/' || c == '\0') return false;
  return true;
}

void InsertMenuItemSorted(TMenu* menu, const Str255& name, int16_t afterItem) {
  if (menu == nullptr) return;
  // The walk stops at the first item that sorts later, which gives sorted order only if the items
  // were sorted before. With Alpha as item 4 and Gamma as item 5, Beta stops at 5 and is inserted
  // after item 4.
  int16_t item = int16_t(afterItem + 1);
  while (item <= menu->CountItems() && CompareText(menu->GetItem(item).text, name) <= 0) ++item;
  menu->InsertItem(int16_t(item - 1), name);
}

TStyleSheetManager* GetStyleSheetManager() { return gStyleSheetManager; }

TStyleSheetManager::TStyleSheetManager() {
  Menu(kStylePopupMenu);
  fPalette = std::make_unique<TextMenuView>(kStyleSheetMenu);
  gStyleSheetManager = this;
  LoadStyleSheetNames();
}

TStyleSheetManager::~TStyleSheetManager() {
  fPalette.reset();
  // A newer manager may have taken the pointer, so it is cleared only when it still names this
  // one.
  if (gStyleSheetManager == this) gStyleSheetManager = nullptr;
}

void TStyleSheetManager::RedrawPalette() {
  if (fPalette == nullptr || fPalette->GetWindow() == nullptr) return;
  fPalette->AdjustToContent();
  fPalette->ForceRedraw();
}

void TStyleSheetManager::LoadStyleSheetNames() {
  TMenu* sheets = Menu(kStyleSheetMenu);
  TMenu* popup = Menu(kStylePopupMenu);
  DeleteItemsAfterFixed(sheets);
  DeleteItemsAfterFixed(popup);
  if (gDataFolderRegistry != nullptr) {
    TemplateAutoList_AC<TFile> files;
    try {
      Registry().ListFiles(kStyleSheetFolder, 0, files);
    } catch (const CException_AC&) {
      // A folder that cannot be listed lists no sheets.
    }
    // Each name goes in directly after item 3 and pushes earlier ones down, so the files are taken
    // last to first: inserting C, B, A ends as A, B, C in items 4 to 6.
    for (ArrayIndex_AC i = files.GetCount(); i >= 1; --i) {
      const Str255 name = files.At(i)->GetName().substr(0, kMaxPString);
      if (sheets != nullptr) sheets->InsertItem(kStyleSheetFixedItems, name);
      if (popup != nullptr) popup->InsertItem(kStyleSheetFixedItems, name);
    }
  }
  RedrawPalette();
}

void TStyleSheetManager::EnableMenus(bool canDefine, bool canApply) {
  TMenu* sheets = Menu(kStyleSheetMenu);
  if (canDefine) EnableCommand(cDefineStyleSheet, true);
  const int16_t count = sheets != nullptr ? sheets->CountItems() : 0;
  // Items 4 to 31 are enabled here, 28 sheets at most; later items are left as they are.
  if (canApply && sheets != nullptr)
    for (int16_t item = kStyleSheetFixedItems + 1; item <= std::min<int16_t>(count, 31); ++item)
      sheets->EnableItem(item, true);
  if (canDefine || (canApply && count > kStyleSheetFixedItems)) EnableCommand(cStyleSheetMenu, true);
  RedrawPalette();
}

void TStyleSheetManager::EnableRemoveCommand() {
  TMenu* sheets = Menu(kStyleSheetMenu);
  Require(sheets != nullptr);
  EnableCommand(cRemoveStyleSheets, sheets->CountItems() > kStyleSheetFixedItems);
  EnableCommand(cShowStyleSheetPalette, true);
}

bool TStyleSheetManager::IsStyleSheetCommand(CommandNumber command) {
  TMenu* sheets = Menu(kStyleSheetMenu);
  return sheets != nullptr && command != cNoCommand && sheets->FindCommand(command) != 0;
}

void TStyleSheetManager::DoStyleSheetCommand(CommandNumber command, TStyleSheet& sheet) {
  if (command == cRemoveStyleSheets) return RemoveStyleSheets();
  if (command == cDefineStyleSheet) return DefineStyleSheet(sheet);
  // Remove and define have returned by now, define needing the sheet's contents. From here the
  // sheet is emptied, and it stays empty when the command matches no listed sheet or the file is
  // refused.
  sheet.DeleteAll();
  TMenu* sheets = Menu(kStyleSheetMenu);
  if (sheets == nullptr) return;
  if (const int16_t item = sheets->FindCommand(command); item > kStyleSheetFixedItems)
    sheet.ReadFromFile(sheets->GetItem(item).text);
}

bool TStyleSheetManager::DoApplicationCommand(CommandNumber command) {
  if (command == cRemoveStyleSheets) {
    RemoveStyleSheets();
    return true;
  }
  if (command == cShowStyleSheetPalette) {
    if (TWindow* window = GetOrMakeMenuWindow(fPalette.get())) {
      if (!window->IsShown()) window->Show(true, true);
      window->Select();
    }
    return true;
  }
  return false;
}

// partial is read as well as written: false on entry, with the scope choice shown, preselects
// 'full' and dims 'part'. Cancelling returns before any of the three results is changed.
bool TStyleSheetManager::AskStyleSheetName(bool withScope, Str255& name, bool& storeAsResource, bool& partial) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(withScope ? kStyleSheetNameScopeView : kStyleSheetNameView);
  if (dialog == nullptr) return false;
  dialog->SetText('dets', name);
  if (withScope && !partial) {
    dialog->SelectChoice('sulc', 'full');
    dialog->SetDimmed('part', true);
  }
  if (dialog->Pose() != 'okbt') return false;
  name = TruncatePString(dialog->GetText('dets'));
  storeAsResource = dialog->IsOn('csrs');
  partial = withScope && dialog->GetSelectedChoice('sulc') != 'full';
  return true;
}

void TStyleSheetManager::DefineStyleSheet(const TStyleSheet& sheet) {
  // Kept outside the loop so that a refused name is shown again for correction.
  Str255 name;
  for (;;) {
    bool storeAsResource = false, partial = false;
    if (!AskStyleSheetName(false, name, storeAsResource, partial)) return;
    if (!IsValidStyleSheetName(name)) {
      ShowFieldMessage(GetIndString(kFieldMessagesList, kBadStyleSheetNameText));
      continue;
    }
    if (storeAsResource) StoreStyleSheetResource(sheet, name);
    // False here means the existing file was not to be replaced, so another name is asked for.
    if (SaveStyleSheet(name, sheet)) return;
  }
}

bool TStyleSheetManager::SaveStyleSheet(const Str255& name, const TStyleSheet& sheet) {
  if (!IsValidStyleSheetName(name)) return false;
  DataFolderRegistry& registry = Registry();
  if (registry.FileExists(kStyleSheetFolder, name)) {
    SysBeep(3);
    std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kReplaceStyleSheetView);
    if (dialog == nullptr || dialog->Pose() != 'repl') return false;
  }
  // The whole content is built in memory first, so a failure while writing the sheet out leaves
  // the existing file untouched. The stamp comes first because ReadFromFileStream expects it
  // there.
  CMemoryStream_AC content;
  WriteVersionStamp(content, kCurrentStreamVersion, kOldestFileReader);
  sheet.WriteTo(content);
  const bool isNew = WriteDataFolderFile(kStyleSheetFolder, name, kStyleFileType, content.BytesAsString());
  // A replaced sheet already has its items; inserting again would list it twice.
  if (isNew) {
    InsertMenuItemSorted(Menu(kStyleSheetMenu), name, kStyleSheetFixedItems);
    InsertMenuItemSorted(Menu(kStylePopupMenu), name, kStyleSheetFixedItems);
    RedrawPalette();
  }
  return true;
}

void TStyleSheetManager::RemoveStyleSheets() {
  std::unique_ptr<TWindow> window(NewTemplateWindow(kRemoveStyleSheetsView, nullptr));
  if (window == nullptr) ThrowCException(memFullErr);
  auto* list = RequireCast<TMenuListView>(window->FindSubView('mLst'));
  FailNIL(list);
  list->SetMenu(kStyleSheetMenu, kStyleSheetFixedItems);
  const IDType dismisser = PoseModally(window.get());
  if (dismisser == 'okBt' || dismisser == 'mLst') {
    const std::vector<int32_t> rows = list->GetSelectedItems();
    TMenu* sheets = Menu(kStyleSheetMenu);
    TMenu* popup = Menu(kStylePopupMenu);
    // Rows are taken from the end because each deletion renumbers the items after it. Rows 1 and 3
    // are items 4 and 6: deleting 4 first would turn 6 into 5. This relies on the rows arriving in
    // ascending order.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      const int16_t item = int16_t(*it + kStyleSheetFixedItems);
      if (sheets == nullptr || item > sheets->CountItems()) continue;
      const Str255 name = sheets->GetItem(item).text;
      sheets->DeleteItem(item);
      if (popup != nullptr && item <= popup->CountItems()) popup->DeleteItem(item);
      // Only names that can be sheet files are deleted; the menus never hold others.
      if (IsValidStyleSheetName(name) && Registry().FileExists(kStyleSheetFolder, name))
        Registry().DeleteFile(kStyleSheetFolder, name);
      RedrawPalette();
    }
  }
  window->Show(false, false);
}

void TStyleSheetManager::StoreStyleSheetResource(const TStyleSheet& sheet, const Str255& name) {
  const fs::path path = Registry().LocateFolderPath(kStyleDataFolder) / kStyleResourceFileName;
  std::error_code ec;
  if (!fs::exists(path, ec)) CreateResourceFile(path);
  // The current resource file is program-wide state, so it is put back on both the normal and the
  // throwing path below.
  const ResFileRefNum previous = CurResFile();
  const ResFileRefNum file = OpenResourceFileOrThrow(path, fsRdWrPerm);
  try {
    // Unique1ID and AddResource work on the current resource file, so the new one must be selected
    // first.
    UseResFile(file);
    ResID id = 0;
    do {
      id = Unique1ID(kStyleSheetResourceType);
    } while (id < 127);
    CMemoryStream_AC content;
    // No stamp goes in front, matching ReadFromResource, which starts straight with the count.
    sheet.WriteTo(content);
    Handle data = NewHandleFromBytes(content.Bytes().data(), content.Bytes().size());
    AddResource(data, kStyleSheetResourceType, id, name);
    // AddResource returns nothing; its failure shows only in ResError, which the next Resource
    // Manager call would overwrite.
    FailOSErr(ResError());
    CloseResFile(file);
    UseResFile(previous);
  } catch (...) {
    CloseResFile(file);
    UseResFile(previous);
    throw;
  }
}

// ---- TStyleNameWindow ----

void TStyleNameWindow::EnableMenuCommands() {
  TWindow::EnableMenuCommands();
  Enable(cClose, true);
}

void TStyleNameWindow::Close() {
  // Looked up before the window closes, and used afterwards to record the cancel item as what
  // ended the dialog.
  TDialogBehavior* dialog = GetDialogBehavior(this);
  TWindow::Close();
  if (dialog != nullptr) dialog->SetDismissed(dialog->GetCancelItem());
}

void RegisterStyleSheetClasses() { RegisterClass<TStyleNameWindow>("TStyleNameWindow"); }
