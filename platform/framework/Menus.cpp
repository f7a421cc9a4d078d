/*
 * Keeps the program's menus in one table by id and finds their items by command number or by key.
 * The bar and the hierarchical list hold ids that refer to the table. Menus enter the table from
 * resources, loaded by GetMenuById on first use, or from callers who hand over a TMenu. Enabling
 * and checking by command reach matching items throughout the table, while key lookup keeps to the
 * menus that the two lists lead to. Inserting or deleting a menu marks the menus as needing setup
 * and notifies the installed host.
 */
#include "platform/framework/Menus.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Events.h"
#include "platform/resources/Resources.h"

namespace {

// The table owns the menus; the host is a plain pointer and is not owned. An id in either list
// needs its entry in the table, because lookups such as MenuKeyCommand use the entry without
// testing it for null. needSetup starts true so that a first setup is asked for.
struct MenuBarState {
  std::map<int16_t, std::unique_ptr<TMenu>> table;
  std::vector<int16_t> bar;
  std::vector<int16_t> hierarchical;
  bool needSetup = true;
  MMenuBarHost* host = nullptr;
};

MenuBarState& State() {
  static MenuBarState state;
  return state;
}

// Every menu that takes part in enabling and key equivalents: the bar's, the hierarchical ones
// and the others of the table (contextual menus, menus of views not shown now).
std::vector<TMenu*> AllMenus() {
  std::vector<TMenu*> out;
  for (auto& [id, menu] : State().table) out.push_back(menu.get());
  return out;
}

// The menus a key equivalent or a command is looked up in, in order: the bar's, the hierarchical
// ones, then the submenus their items lead to (a submenu's keys work while its menu is in the bar).
std::vector<int16_t> BarMenuOrder() {
  auto& s = State();
  std::vector<int16_t> order = s.bar;
  for (int16_t id : s.hierarchical)
    if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
  // The list grows while it is walked, hence the index instead of an iterator, and submenus of
  // submenus are reached too. With 1 and 2 in the bar, 1 leading to 10 and 10 to 11, the order is
  // 1, 2, 10, 11. The test for ids already present also ends loops between menus.
  for (size_t k = 0; k < order.size(); ++k) {
    auto it = s.table.find(order[k]);
    if (it == s.table.end()) continue;
    TMenu* m = it->second.get();
    for (int16_t i = 1; i <= m->CountItems(); ++i) {
      const int16_t sub = m->GetItem(i).submenu;
      if (sub != 0 && s.table.count(sub) != 0 && std::find(order.begin(), order.end(), sub) == order.end())
        order.push_back(sub);
    }
  }
  return order;
}

// Calls f for each item that bears the command, since several menus may share one. The menu
// pointers are gathered beforehand, so f must not remove menus.
template <class F>
void ForEachItemWithCommand(CommandNumber command, F f) {
  for (TMenu* m : AllMenus())
    for (int16_t i = 1; i <= m->CountItems(); ++i)
      if (m->GetItemCommand(i) == command) f(*m, i);
}

// Texts as loaded, by command, for Undo and Redo.
std::map<CommandNumber, std::string>& OriginalTexts() {
  static std::map<CommandNumber, std::string> texts;
  return texts;
}

}  // namespace

// ---- TMenu ----

TMenu::TMenu(int16_t id, const std::string& title) : fID(id), fTitle(title) {}

MMenuDefinition::~MMenuDefinition() = default;

// The definition's answer is read back from the menu's own width and height after the size
// message. Without a definition the outputs are left as they were.
bool CalcCustomMenuSize(TMenu* menu, int16_t& width, int16_t& height) {
  if (menu == nullptr || menu->GetDefinition() == nullptr) return false;
  Rect none{0, 0, 0, 0};
  menu->GetDefinition()->DoMenuMessage(kMenuSizeMsg, menu, none, Point{0, 0}, nullptr);
  width = menu->GetMenuWidth();
  height = menu->GetMenuHeight();
  return true;
}

// The count lets a holder of an older value see that the menu has to be rebuilt. Changes of an
// item's text, mark, command or enabled state do not raise it.
void TMenu::Touched(bool structure) {
  if (structure) ++fStructure;
}

void TMenu::SetTitle(const std::string& title) {
  fTitle = title;
  Touched(true);
}

void TMenu::SetEnabled(bool enabled) { fEnabled = enabled; }

CMenuItem& TMenu::Item(int16_t index) {
  // Items are numbered from 1, so item 1 is fItems[0], and 0 is not a valid index.
  Require(index >= 1 && index <= CountItems());
  return fItems[size_t(index - 1)];
}

const CMenuItem& TMenu::GetItem(int16_t index) const {
  Require(index >= 1 && index <= CountItems());
  return fItems[size_t(index - 1)];
}

CommandNumber TMenu::GetItemCommand(int16_t index) const {
  const CMenuItem& item = GetItem(index);
  if (item.separator) return cNoCommand;
  // An item with command 0 has a number derived from its menu's id and its position, so inserting
  // or deleting items above it can change the command it answers to.
  return item.command != 0 ? item.command : MenuItemCommand(fID, index);
}

int16_t TMenu::FindCommand(CommandNumber command) const {
  for (int16_t i = 1; i <= CountItems(); ++i)
    if (GetItemCommand(i) == command) return i;
  return 0;
}

// The key is stored as given. Pass letters in upper case, since MenuKeyCommand compares with the
// upper-case character; SetItemKey does the conversion itself.
int16_t TMenu::AppendItem(const std::string& text, CommandNumber command, uint8_t key, uint8_t modifiers) {
  CMenuItem item;
  item.text = text;
  item.command = command;
  item.key = key;
  item.modifiers = modifiers;
  fItems.push_back(item);
  Touched(true);
  return CountItems();
}

void TMenu::InsertItem(int16_t afterIndex, const std::string& text, CommandNumber command) {
  // With five items, 0 puts the new item first, and 9 is cut to 5, which puts it last.
  afterIndex = std::clamp<int16_t>(afterIndex, 0, CountItems());
  CMenuItem item;
  item.text = text;
  item.command = command;
  fItems.insert(fItems.begin() + afterIndex, item);
  Touched(true);
}

void TMenu::AppendSeparator() {
  CMenuItem item;
  item.separator = true;
  item.enabled = false;
  item.text = "-";
  fItems.push_back(item);
  Touched(true);
}

void TMenu::DeleteItem(int16_t index) {
  // Called for its range check alone, which has to come before the erase.
  Item(index);
  fItems.erase(fItems.begin() + (index - 1));
  Touched(true);
}

void TMenu::DeleteAllItems() {
  fItems.clear();
  Touched(true);
}

void TMenu::SetItemText(int16_t index, const std::string& text) { Item(index).text = text; }
void TMenu::EnableItem(int16_t index, bool enable) { Item(index).enabled = enable; }
void TMenu::SetItemMark(int16_t index, uint8_t mark) { Item(index).mark = mark; }
void TMenu::SetItemModifiers(int16_t index, uint8_t modifiers) {
  Item(index).modifiers = modifiers;
  Touched(true);
}
void TMenu::SetItemKey(int16_t index, uint8_t key) {
  Item(index).key = uint8_t(std::toupper(key));
  Touched(true);
}
void TMenu::SetItemIcon(int16_t index, int16_t icon) {
  Item(index).icon = icon;
  Touched(true);
}
void TMenu::SetItemCommand(int16_t index, CommandNumber command) { Item(index).command = command; }
void TMenu::SetItemSubmenu(int16_t index, int16_t submenu) {
  Item(index).submenu = submenu;
  Touched(true);
}

// ---- Resources ----

bool ParseMenuResource(int16_t id, const std::string& bytes, TMenu& menu) {
  try {
    CMemoryStream_AC stream(bytes);
    if (stream.ReadShort() != 1) return false;
    std::string title = stream.ReadPString(256);
    // The caller's menu is replaced here, before the items are read, so a false answer later on
    // can leave it partly filled.
    menu = TMenu(id, title);
    int16_t count = stream.ReadShort();
    if (count < 0 || count > 255) return false;
    for (int16_t i = 0; i < count; ++i) {
      std::string text = stream.ReadPString(256);
      int32_t command = stream.ReadLong();
      std::string key = stream.ReadPString(256);
      uint8_t modifiers = stream.ReadByte();
      uint8_t mark = stream.ReadByte();
      int16_t submenu = stream.ReadShort();
      if (key.size() > 1 || command < 0) return false;
      // This test comes after all of the item's fields have been read, so that the stream stands
      // at the next item even when the separator's other fields are dropped.
      if (text == "-") {
        menu.AppendSeparator();
        continue;
      }
      int16_t index = menu.AppendItem(text, command, key.empty() ? 0 : uint8_t(std::toupper(uint8_t(key[0]))),
                                      uint8_t(modifiers & 0x0F));
      menu.SetItemMark(index, mark);
      menu.SetItemSubmenu(index, submenu);
    }
    // Bytes left over after the last item make the resource malformed.
    return stream.GetPosition() == stream.GetSize();
  } catch (const CException_AC&) {
    return false;
  }
}

// Answers null when the resource does not exist and throws badFileFormat when it cannot be parsed.
// The caller owns the menu returned.
TMenu* ReadMenuResource(ResID id) {
  Handle h = GetResource('MENU', id);
  if (h == nullptr) return nullptr;
  std::string bytes(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
  auto menu = std::make_unique<TMenu>(id, "");
  if (!ParseMenuResource(id, bytes, *menu)) ThrowCException(badFileFormat, 0, "MENU " + std::to_string(id));
  for (int16_t i = 1; i <= menu->CountItems(); ++i) {
    const CMenuItem& item = menu->GetItem(i);
    // emplace keeps the text that was stored first, so a later menu with the same command does not
    // replace it.
    if (!item.separator && item.command != 0) OriginalTexts().emplace(item.command, item.text);
  }
  return menu.release();
}

// ---- The bar ----

TMenu* GetMenuById(int16_t id) {
  auto& table = State().table;
  auto it = table.find(id);
  if (it != table.end()) return it->second.get();
  TMenu* menu = ReadMenuResource(id);
  if (menu == nullptr) return nullptr;
  // The menu goes into the table before its submenus are loaded. If menu 5 leads to 6 and 6 back
  // to 5, the inner call then finds 5 here and the recursion ends.
  table[id].reset(menu);
  // Hierarchical menus of the new menu come with it.
  for (int16_t i = 1; i <= menu->CountItems(); ++i)
    if (int16_t sub = menu->GetItem(i).submenu; sub != 0 && sub != id) GetMenuById(sub);
  return menu;
}

// The table takes ownership of the menu, and a different menu held under the same id is destroyed.
void AddMenuToTable(TMenu* menu) {
  Require(menu != nullptr);
  State().table[menu->GetID()].reset(menu);
  MarkMenusNeedSetup();
}

void SetUpMenuBarFromResource(ResID mbarID) {
  Handle h = GetResource('MBAR', mbarID);
  if (h == nullptr) ThrowCException(resNotFound, 0, "MBAR " + std::to_string(mbarID));
  std::string bytes(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
  CMemoryStream_AC stream(bytes);
  int16_t count = stream.ReadShort();
  // The size must match the count exactly: three ids need 3 * 2 + 2 = 8 bytes.
  if (count < 0 || int64_t(count) * 2 + 2 != int64_t(bytes.size()))
    ThrowCException(badFileFormat, 0, "MBAR " + std::to_string(mbarID));
  std::vector<int16_t> ids;
  for (int16_t i = 0; i < count; ++i) ids.push_back(stream.ReadShort());
  // The ids have been read in full by now, so a resource with a wrong size leaves the old bar in
  // place. The hierarchical list and the table are kept.
  State().bar.clear();
  // Ids without a menu resource are passed over. As long as no menu has the id 0, inserting before
  // 0 appends, which keeps the resource's order.
  for (int16_t id : ids)
    if (TMenu* m = GetMenuById(id)) InsertMenu(m, 0);
  MarkMenusNeedSetup();
  MenuBarChanged();
}

void InsertMenu(TMenu* menu, int16_t beforeID) {
  Require(menu != nullptr);
  auto& s = State();
  // The pointer comparison matters: resetting an entry to the pointer it already holds would
  // delete the menu being inserted.
  if (s.table.find(menu->GetID()) == s.table.end() || s.table[menu->GetID()].get() != menu)
    s.table[menu->GetID()].reset(menu);
  std::vector<int16_t>& list = beforeID == kInsertHierarchicalMenu ? s.hierarchical : s.bar;
  // A menu already in the list keeps its place, and the host is not notified.
  if (std::find(list.begin(), list.end(), menu->GetID()) != list.end()) return;
  // An id that is not found gives the end of the list. With 1, 2, 3 in the bar, inserting 9 before
  // 3 gives 1, 2, 9, 3; before an absent 7 it gives 1, 2, 3, 9.
  auto at = std::find(list.begin(), list.end(), beforeID);
  list.insert(beforeID == kInsertHierarchicalMenu ? list.end() : at, menu->GetID());
  MarkMenusNeedSetup();
  MenuBarChanged();
}

// The menu leaves the list but stays in the table, so GetMenuById still finds it and its items can
// still be enabled or checked by command.
void DeleteMenu(int16_t id) {
  auto& s = State();
  auto drop = [&](std::vector<int16_t>& list) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  };
  if (drop(s.bar) || drop(s.hierarchical)) {
    MarkMenusNeedSetup();
    MenuBarChanged();
  }
}

bool IsMenuInBar(int16_t id) {
  const auto& bar = State().bar;
  return std::find(bar.begin(), bar.end(), id) != bar.end();
}

std::vector<TMenu*> GetMenuBarMenus() {
  std::vector<TMenu*> out;
  for (int16_t id : State().bar) out.push_back(State().table[id].get());
  return out;
}

// Unlike DeleteMenu, this destroys the menus themselves, so TMenu pointers obtained earlier are no
// longer valid. Both lists are emptied along with the table so that no id is left without its
// menu.
void ClearMenuBar() {
  auto& s = State();
  s.bar.clear();
  s.hierarchical.clear();
  s.table.clear();
  OriginalTexts().clear();
  MenuBarChanged();
}

void MarkMenusNeedSetup() { State().needSetup = true; }
bool MenusNeedSetup() { return State().needSetup; }
void MenusWereSetUp() { State().needSetup = false; }

// ---- By command ----

void EnableCommand(CommandNumber command, bool enable) {
  // Separators answer cNoCommand, so without this test a call with that number would enable them.
  if (command == cNoCommand) return;
  ForEachItemWithCommand(command, [&](TMenu& m, int16_t i) { m.EnableItem(i, enable); });
}

void CheckCommand(CommandNumber command, bool checked) {
  if (command == cNoCommand) return;
  ForEachItemWithCommand(command, [&](TMenu& m, int16_t i) { m.CheckItem(i, checked); });
}

void EnableCheck(CommandNumber command, bool enable, bool checked) {
  EnableCommand(command, enable);
  CheckCommand(command, checked);
}

// One enabled item is enough for true, and a command that no item bears answers false. The enabled
// state of the menu itself is not considered.
bool IsCommandEnabled(CommandNumber command) {
  bool enabled = false;
  ForEachItemWithCommand(command, [&](TMenu& m, int16_t i) { enabled = enabled || m.GetItem(i).enabled; });
  return enabled;
}

bool IsCommandChecked(CommandNumber command) {
  bool checked = false;
  ForEachItemWithCommand(command, [&](TMenu& m, int16_t i) { checked = checked || m.GetItem(i).mark == kCheckMark; });
  return checked;
}

void SetMenuCommandText(CommandNumber command, const std::string& text) {
  ForEachItemWithCommand(command, [&](TMenu& m, int16_t i) { m.SetItemText(i, text); });
}

// When several items bear the command, the text comes from the first that FindMenuCommand meets,
// so the bar's menus come before contextual ones.
std::string GetMenuCommandText(CommandNumber command) {
  int16_t menuID = 0, item = 0;
  if (!FindMenuCommand(command, menuID, item)) return {};
  return State().table[menuID]->GetItem(item).text;
}

std::string GetOriginalCommandText(CommandNumber command) {
  auto it = OriginalTexts().find(command);
  // Commands whose text was not recorded from a resource, such as those of items added by code,
  // fall back to their present text.
  return it != OriginalTexts().end() ? it->second : GetMenuCommandText(command);
}

// The outputs are set only when an item is found.
bool FindMenuCommand(CommandNumber command, int16_t& menuID, int16_t& item) {
  if (command == cNoCommand) return false;
  auto& s = State();
  // The bar's menus first, in order, then the rest of the table.
  std::vector<int16_t> order = BarMenuOrder();
  for (auto& [id, m] : s.table)
    if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
  for (int16_t id : order) {
    int16_t i = s.table[id]->FindCommand(command);
    if (i != 0) {
      menuID = id;
      item = i;
      return true;
    }
  }
  return false;
}

// Turns off the items but leaves each menu's own enabled state alone.
void DisableAllMenuItems() {
  for (TMenu* m : AllMenus())
    for (int16_t i = 1; i <= m->CountItems(); ++i) m->EnableItem(i, false);
}

CommandNumber MenuKeyCommand(const TToolboxEvent& event, bool* matchedDisabled) {
  if (matchedDisabled) *matchedDisabled = false;
  uint8_t ch = event.fCharacter;
  // Some events carry the key only as text; a single byte of it is taken, and longer text matches
  // no item.
  if (ch == 0 && event.fText.size() == 1) ch = uint8_t(event.fText[0]);
  if (ch == 0) return cNoCommand;
  uint8_t key = uint8_t(std::toupper(ch));
  uint8_t mods = 0;
  if (event.fModifiers & shiftKey) mods |= kMenuShiftModifier;
  if (event.fModifiers & optionKey) mods |= kMenuOptionModifier;
  if (event.fModifiers & controlKey) mods |= kMenuControlModifier;
  // The missing command key is itself a modifier bit, so a plain key press matches an item only if
  // that item asks for no command key.
  if (!(event.fModifiers & cmdKey)) mods |= kMenuNoCommandModifier;
  // The bar's menus first (and their hierarchical menus and submenus), not the contextual ones.
  auto& s = State();
  const std::vector<int16_t> order = BarMenuOrder();
  // The enabled item with the key and the modifiers (0 when none); whether any item bears them.
  auto find = [&](uint8_t have, bool& borne) -> CommandNumber {
    borne = false;
    for (int16_t id : order) {
      TMenu* m = s.table[id].get();
      for (int16_t i = 1; i <= m->CountItems(); ++i) {
        const CMenuItem& item = m->GetItem(i);
        if (item.separator || item.key == 0 || item.key != key) continue;
        // Shift may be needed to type the character itself: an item without Shift also takes a
        // shifted key whose character differs from the unshifted one (punctuation).
        uint8_t want = item.modifiers;
        uint8_t with = have;
        if (!(want & kMenuShiftModifier) && (with & kMenuShiftModifier) && !std::isalpha(key))
          with &= uint8_t(~kMenuShiftModifier);
        if (want != with) continue;
        borne = true;
        if (!item.enabled || !m->IsEnabled()) {
          // The search goes on past a disabled item, because another menu may bear the same key
          // enabled. matchedDisabled can therefore be true together with a command returned.
          if (matchedDisabled) *matchedDisabled = true;
          continue;
        }
        return m->GetItemCommand(i);
      }
    }
    return cNoCommand;
  };
  // Tells a key that no item bears from one whose item is disabled; find answers cNoCommand for
  // both.
  bool borne = false;
  CommandNumber command = find(mods, borne);
  // A letter with Shift that no item bears goes to the item without Shift: the command reads
  // Shift itself (Shift+Ctrl+V pastes keeping the gaps of a pasted text). An item that bears
  // Shift (Redo) is never taken for its unshifted neighbour, enabled or not.
  if (command == cNoCommand && !borne && (mods & kMenuShiftModifier) && !(mods & kMenuNoCommandModifier))
    command = find(uint8_t(mods & ~kMenuShiftModifier), borne);
  return command;
}

// The command bit works in reverse: "Ctrl+" is written unless kMenuNoCommandModifier is set. Key
// 'Z' with only the Shift bit gives "Ctrl+Shift+Z".
std::string KeyEquivalentText(uint8_t key, uint8_t modifiers) {
  if (key == 0) return {};
  std::string out;
  if (!(modifiers & kMenuNoCommandModifier)) out += "Ctrl+";
  if (modifiers & kMenuControlModifier) out += "Meta+";
  if (modifiers & kMenuOptionModifier) out += "Alt+";
  if (modifiers & kMenuShiftModifier) out += "Shift+";
  out.push_back(char(key));
  return out;
}

// ---- The host ----

MMenuBarHost::~MMenuBarHost() = default;

// The host is not owned, so it has to stay alive until another host or null is set here.
void SetMenuBarHost(MMenuBarHost* host) { State().host = host; }
MMenuBarHost* GetMenuBarHost() { return State().host; }

void MenuBarChanged() {
  if (MMenuBarHost* h = State().host) h->MenuBarChanged();
}

void InstallMenuTablePopupLoader() {
  // The texts are in item order, so entry 0 belongs to item 1. A menu not yet in the table is
  // loaded by this lookup, and a missing one gives an empty list.
  SetPopupMenuLoader([](int16_t id) {
    std::vector<std::string> texts;
    if (TMenu* menu = GetMenuById(id))
      for (int16_t i = 1; i <= menu->CountItems(); ++i) texts.push_back(menu->GetItem(i).text);
    return texts;
  });
}
