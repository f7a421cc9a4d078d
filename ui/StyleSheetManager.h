// Style sheets kept as files and the menus that list them.
//
// Each sheet the user defines is a file of the data folder 'Styl' named by the sheet's name (type
// 'pref', creator 'Quil'): a version stamp (current 0x01509005, oldest readable 6) and the stored
// sheet. Menus 39 (the style-sheet menu, also a tear-off palette) and 29004 (the analysis panel's
// style popup) list the files after their three fixed items, in the same order. A sheet may also
// be stored as an 'AStl' resource (no stamp) of the data file 'Itch', where analyses find their
// default styles.
//
// Names become file names, so a name is refused when it could leave the folder or hide the file:
// empty, longer than 63 characters, holding '/' or a NUL byte, or starting with '.'. Reading never
// makes a file or a resource; saving writes beside the old file and renames over it; a file that
// cannot be written is reported.
#pragma once

#include <memory>

#include "platform/core/Types.h"
#include "platform/framework/Window.h"

class TStyleSheet;
class TextMenuView;
class TMenu;

enum : int16_t {
  kStyleSheetMenu = 39,
  kStylePopupMenu = 29004,
  kStyleSheetFixedItems = 3,
};
enum : CommandNumber {
  cStyleSheetMenu = 3900,
  cDefineStyleSheet = 3901,
  cRemoveStyleSheets = 3902,
  cShowStyleSheetPalette = 3990,
};
enum : ResID {
  kReplaceStyleSheetView = 20001,  // 'repl' replaces
  kStyleSheetNameScopeView = 20002,  // 'dets' name, 'csrs' store as resource, 'sulc' scope ('full', 'part')
  kRemoveStyleSheetsView = 20004,  // 'mLst' the sheets (a TMenuListView), 'okBt' removes
  kStyleSheetNameView = 20012,  // 'dets', 'csrs'
};
constexpr OSType kStyleSheetFolder = 'Styl';
constexpr OSType kStyleDataFolder = 'Itch';
constexpr ResType kStyleSheetResourceType = 'AStl';
constexpr int32_t kMaxStyleSheetName = 63;
// The message shown for a name that cannot be a sheet's name (string list 1008).
constexpr int16_t kBadStyleSheetNameText = 7;

// Whether the name can name a style-sheet file (see above).
bool IsValidStyleSheetName(const Str255& name);

// Inserts the text after item afterItem, before the first later item whose text sorts after it
// (an equal text keeps the new item after it), or at the end.
void InsertMenuItemSorted(TMenu* menu, const Str255& name, int16_t afterItem);

class TStyleSheetManager {
 public:
  // Makes the palette view of menu 39 and lists the sheets; becomes the program-wide manager.
  TStyleSheetManager();
  virtual ~TStyleSheetManager();
  TStyleSheetManager(const TStyleSheetManager&) = delete;
  TStyleSheetManager& operator=(const TStyleSheetManager&) = delete;

  // The menus list the visible files of 'Styl', in listing order.
  void LoadStyleSheetNames();
  void EnableMenus(bool canDefine, bool canApply);
  void EnableRemoveCommand();
  static bool IsStyleSheetCommand(CommandNumber command);
  // 3901 defines a sheet from the one given, 3902 removes sheets, an item of menu 39 reads its
  // file into the sheet (emptied first).
  void DoStyleSheetCommand(CommandNumber command, TStyleSheet& sheet);
  bool DoApplicationCommand(CommandNumber command);

  // The name dialog; true when confirmed, with the name, whether to store a resource too and
  // (with the scope choice) whether only part of the view's styles is wanted.
  bool AskStyleSheetName(bool withScope, Str255& name, bool& storeAsResource, bool& partial);
  // Asks for a name until the sheet is saved or the user cancels.
  void DefineStyleSheet(const TStyleSheet& sheet);
  // False when the name is refused or the user declines to replace an existing sheet; a file
  // that cannot be written is thrown.
  bool SaveStyleSheet(const Str255& name, const TStyleSheet& sheet);
  void RemoveStyleSheets();
  void StoreStyleSheetResource(const TStyleSheet& sheet, const Str255& name);
  TextMenuView* GetPaletteView() const { return fPalette.get(); }

 private:
  void RedrawPalette();
  std::unique_ptr<TextMenuView> fPalette;
};

TStyleSheetManager* GetStyleSheetManager();

// The window class of the style-sheet dialogs: closing it ends the dialog as a cancel does.
class TStyleNameWindow : public TWindow {
 public:
  TStyleNameWindow() = default;
  void EnableMenuCommands() override;
  void Close() override;
};

void RegisterStyleSheetClasses();
