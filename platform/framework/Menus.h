// Menus: the menu bar and the menus of the program, built from 'MENU' resources, with command
// numbers, key equivalents, enabling, check marks and item texts that change at run time. The
// window system shows them (the Qt layer as a menu bar) through MMenuBarHost and reports the
// item chosen as its command number (TApplication::MenuCommandChosen).
//
// 'MENU' resource layout (big-endian, our own):
//   int16   layout version (1)
//   pstring title ("^appName" and other substitutions are applied when the menu is loaded)
//   int16   item count, then for each item:
//     pstring text       "-" makes a separator
//     int32   command    the command number; 0: the item answers MenuItemCommand(menu, item)
//     pstring key        the key equivalent: empty for none, else one character
//     uint8   modifiers  of the key equivalent: 1 Shift, 2 Option (Alt), 4 Control (Meta),
//                        8 no Command key (the Command key is Ctrl)
//     uint8   mark       0 none, 0x12 a check mark, else the character shown
//     int16   submenu    the id of a hierarchical menu shown by the item, 0 for none
// 'MBAR' resource: int16 count, then the menu ids in order.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Types.h"

class TToolboxEvent;

enum : int16_t {
  kFileMenuID = 2,
  kEditMenuID = 3,
  kWindowsMenuID = 4,
  kHelpMenuID = 5,
  kContextMenuID = 90,  // the framework's contextual menu (the edit commands)
  kInsertHierarchicalMenu = -1,
};
constexpr ResID kMenuBarID = 128;

// Modifiers of key equivalents (as in the resource).
enum : uint8_t {
  kMenuShiftModifier = 1,
  kMenuOptionModifier = 2,
  kMenuControlModifier = 4,
  kMenuNoCommandModifier = 8,
};
constexpr uint8_t kCheckMark = 0x12;

struct CMenuItem {
  std::string text;            // Mac OS Roman
  CommandNumber command = 0;   // 0: MenuItemCommand(menu, item)
  uint8_t key = 0;             // key equivalent, 0 none (letters upper case)
  uint8_t modifiers = 0;       // kMenu…Modifier bits
  uint8_t mark = 0;
  bool enabled = true;
  bool separator = false;
  int16_t submenu = 0;
  int16_t icon = 0;
};

class MMenuDefinition;

class TMenu {
 public:
  TMenu(int16_t id, const std::string& title);
  int16_t GetID() const { return fID; }
  const std::string& GetTitle() const { return fTitle; }
  void SetTitle(const std::string& title);
  bool IsEnabled() const { return fEnabled; }
  void SetEnabled(bool enabled);

  int16_t CountItems() const { return int16_t(fItems.size()); }
  // Items are numbered from 1; an index out of range is a broken contract.
  const CMenuItem& GetItem(int16_t index) const;
  // The command an item answers (its own number, or MenuItemCommand when it has none).
  CommandNumber GetItemCommand(int16_t index) const;
  // The item with a command (the first), 0 when none.
  int16_t FindCommand(CommandNumber command) const;

  // Appends an item; answers its index. The text is taken as it is (no metacharacters).
  int16_t AppendItem(const std::string& text, CommandNumber command = 0, uint8_t key = 0, uint8_t modifiers = 0);
  // Inserts after item afterIndex (0: at the top).
  void InsertItem(int16_t afterIndex, const std::string& text, CommandNumber command = 0);
  void AppendSeparator();
  void DeleteItem(int16_t index);
  void DeleteAllItems();
  void SetItemText(int16_t index, const std::string& text);
  void EnableItem(int16_t index, bool enable);
  void SetItemMark(int16_t index, uint8_t mark);
  void CheckItem(int16_t index, bool checked) { SetItemMark(index, checked ? kCheckMark : 0); }
  void SetItemModifiers(int16_t index, uint8_t modifiers);
  void SetItemKey(int16_t index, uint8_t key);
  void SetItemIcon(int16_t index, int16_t icon);
  void SetItemCommand(int16_t index, CommandNumber command);
  void SetItemSubmenu(int16_t index, int16_t submenu);

  // Counts changes: structure (items added or removed) and appearance (texts, marks, enabling).
  uint32_t GetStructureStamp() const { return fStructure; }

  // A menu the program draws itself (palettes of patterns, colours, lines): its definition
  // answers the menu messages (not owned; null for a menu of texts).
  void SetDefinition(MMenuDefinition* definition) { fDefinition = definition; }
  MMenuDefinition* GetDefinition() const { return fDefinition; }
  // The size its definition gave it (the size message).
  int16_t GetMenuWidth() const { return fWidth; }
  int16_t GetMenuHeight() const { return fHeight; }
  void SetMenuSize(int16_t width, int16_t height) {
    fWidth = width;
    fHeight = height;
  }

 private:
  CMenuItem& Item(int16_t index);
  void Touched(bool structure);

  int16_t fID;
  std::string fTitle;
  bool fEnabled = true;
  std::vector<CMenuItem> fItems;
  uint32_t fStructure = 0;
  MMenuDefinition* fDefinition = nullptr;
  int16_t fWidth = 0;
  int16_t fHeight = 0;
};

// ---- Menus the program draws ----
// The messages of a custom menu definition, as the window system sends them while it shows the
// menu: draw it (0), give its size (2), the rectangle of an item (5), whether it draws in the
// theme's manner (7), the item under the mouse (10), move the highlight (11), draw some items
// (12). menuRect is the menu's rectangle in the current port; data points at the message's
// record below (an int16 item number for 5; the answer 0x7473 for 7).
enum : int16_t {
  kMenuDrawMsg = 0,
  kMenuSizeMsg = 2,
  kMenuPopUpMsg = 3,
  kMenuCalcItemMsg = 5,
  kMenuThemeSavvyMsg = 7,
  kMenuInitMsg = 8,
  kMenuDisposeMsg = 9,
  kMenuFindItemMsg = 10,
  kMenuHiliteItemMsg = 11,
  kMenuDrawItemsMsg = 12,
};
constexpr int16_t kThemeSavvyMenuResponse = 0x7473;

// Find item: the enabled item under the mouse (0 when none or disabled) and the item under it.
struct MenuTrackingData {
  int16_t itemSelected = 0;
  int16_t itemUnderMouse = 0;
  Rect itemRect{};
};
// Hilite item: the item highlighted so far and the one to highlight (0 for none).
struct MDEFHiliteItemData {
  int16_t previousItem = 0;
  int16_t newItem = 0;
};
// Draw items: the first and last item to draw.
struct MDEFDrawItemsData {
  int16_t firstItem = 0;
  int16_t lastItem = 0;
};

class MMenuDefinition {
 public:
  virtual ~MMenuDefinition();
  virtual void DoMenuMessage(int16_t message, TMenu* menu, Rect& menuRect, Point hitPt, void* data) = 0;
};
// Asks a menu's definition for its size (message 2) and answers it as width and height; false for
// a menu without a definition.
bool CalcCustomMenuSize(TMenu* menu, int16_t& width, int16_t& height);

// Reads a 'MENU' resource into a new menu (owned by the caller); null when missing. A damaged
// resource throws badFileFormat.
TMenu* ReadMenuResource(ResID id);
// Parses the bytes of a 'MENU' resource; false when they are damaged.
bool ParseMenuResource(int16_t id, const std::string& bytes, TMenu& menu);

// ---- The menu bar manager ----
// The table of menus (every menu made or loaded, owned by the manager) and the menus shown in
// the bar, in order.
// Loads the 'MBAR' resource's menus into the bar (menus already in the table are reused).
void SetUpMenuBarFromResource(ResID mbarID = kMenuBarID);
// The menu with the id from the table, loaded from its 'MENU' resource the first time; null when
// there is none.
TMenu* GetMenuById(int16_t id);
// Makes popups built from a view resource with a menu id take that menu's item texts (from the
// table, loaded from its 'MENU' resource the first time).
void InstallMenuTablePopupLoader();
// Adds a menu made by the program to the table (the manager owns it); a menu of the same id is
// replaced.
void AddMenuToTable(TMenu* menu);
// Puts a menu of the table into the bar before the menu beforeID (0 or an id not in the bar:
// at the end; kInsertHierarchicalMenu: among the hierarchical menus). Inserting a menu that is
// already there does nothing.
void InsertMenu(TMenu* menu, int16_t beforeID);
// Takes the menu out of the bar (it stays in the table).
void DeleteMenu(int16_t id);
bool IsMenuInBar(int16_t id);
std::vector<TMenu*> GetMenuBarMenus();
// Empties the bar and the table.
void ClearMenuBar();

// The menus must be set up again (enabling) before they are next shown.
void MarkMenusNeedSetup();
bool MenusNeedSetup();
void MenusWereSetUp();

// By command number, over the bar's menus, their hierarchical menus and the contextual menus
// in the table.
void EnableCommand(CommandNumber command, bool enable);
void CheckCommand(CommandNumber command, bool checked);
void EnableCheck(CommandNumber command, bool enable, bool checked);
bool IsCommandEnabled(CommandNumber command);
bool IsCommandChecked(CommandNumber command);
void SetMenuCommandText(CommandNumber command, const std::string& text);
std::string GetMenuCommandText(CommandNumber command);
// The text the item had when its menu was loaded (Undo and Redo go back to it).
std::string GetOriginalCommandText(CommandNumber command);
bool FindMenuCommand(CommandNumber command, int16_t& menuID, int16_t& item);
// Disables every item of every menu (before the target chain enables what it can do).
void DisableAllMenuItems();

// The enabled command whose key equivalent the key event is; 0 when none. matchedDisabled is set
// when an item has the equivalent but is disabled. A command key with Shift that no item bears
// with Shift is the equivalent of the item without it (that command reads Shift itself).
CommandNumber MenuKeyCommand(const TToolboxEvent& event, bool* matchedDisabled = nullptr);
// The text a key equivalent is shown with: "Ctrl+N", "Ctrl+Shift+Z".
std::string KeyEquivalentText(uint8_t key, uint8_t modifiers);

// What the program's main window shows below its menu bar: a heading, a line of text and buttons
// that choose menu commands (as the menu items do). Texts are Mac OS Roman.
struct CMainWindowContent {
  struct Button {
    std::string title;
    CommandNumber command = 0;
  };
  std::string heading;
  std::string text;
  std::vector<Button> buttons;
};

// What shows the menus: the window system's main window, which holds the menu bar. Closing it
// asks the application to quit (TApplication::MainWindowCloseRequested).
class MMenuBarHost {
 public:
  virtual ~MMenuBarHost();
  // The bar or a menu changed (structure, texts, marks or enabling): show it as it is now.
  virtual void MenuBarChanged() = 0;
  // Shows a pop-up menu at a screen point and answers the command chosen (0 when none).
  virtual CommandNumber PopUpMenu(TMenu* menu, Point globalWhere) = 0;
  // What the main window shows below the bar (nothing by default).
  virtual void SetMainWindowContent(const CMainWindowContent& content) { (void)content; }
};
void SetMenuBarHost(MMenuBarHost* host);  // not owned
MMenuBarHost* GetMenuBarHost();
// Tells the host that the menus changed (after a setup, or a change made outside one).
void MenuBarChanged();
