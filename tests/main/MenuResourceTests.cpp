// The key equivalents of the program's menus: one key (with its modifiers) stands for one command.
// Every menu the program has may be in the bar together with the others (a notebook's menu beside
// the Analysis menu while a results figure is selected), so a key shared by two commands would do
// the one or the other depending on which menu the search meets first.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/TextUtils.h"
#include "platform/framework/Menus.h"
#include "platform/resources/Resources.h"
#include "tests/main/ProgramTestSupport.h"

namespace {

struct KeyUser {
  int16_t menu = 0;
  std::string text;
  CommandNumber command = 0;
};

// The ids of the program's 'MENU' resources.
std::vector<ResID> MenuIds() {
  std::vector<ResID> ids;
  for (int16_t i = 1; i <= CountResources('MENU'); ++i) {
    Handle h = GetIndResource('MENU', i);
    EXPECT_NE(h, nullptr);
    if (h == nullptr) continue;
    ResID id = 0;
    ResType type = 0;
    GetResInfo(h, &id, &type, nullptr);
    ReleaseResource(h);
    ids.push_back(id);
  }
  return ids;
}

TEST(MenuResources, NoTwoCommandsShareAKeyEquivalent) {
  quillon::test::PrepareProgram();
  std::map<std::pair<uint8_t, uint8_t>, KeyUser> users;
  int menus = 0;
  for (const ResID id : MenuIds()) {
    std::unique_ptr<TMenu> menu(ReadMenuResource(id));
    ASSERT_NE(menu, nullptr) << id;
    ++menus;
    for (int16_t item = 1; item <= menu->CountItems(); ++item) {
      const CMenuItem& entry = menu->GetItem(item);
      if (entry.separator || entry.key == 0) continue;
      const KeyUser user{id, MacRomanToUTF8(entry.text), menu->GetItemCommand(item)};
      const auto [at, fresh] = users.emplace(std::make_pair(entry.key, entry.modifiers), user);
      if (fresh) continue;
      EXPECT_EQ(at->second.command, user.command)
          << KeyEquivalentText(entry.key, entry.modifiers) << " is both \"" << at->second.text << "\" (menu "
          << at->second.menu << ") and \"" << user.text << "\" (menu " << id << ")";
    }
  }
  EXPECT_GT(menus, 20);
  EXPECT_GT(users.size(), 30u);
}

}  // namespace

namespace {

// The menu that only names commands for Undo and Redo names none that a menu item names: such a
// command takes its item's text, or the name of whichever menu was read first.
TEST(MenuResources, TheCommandNamesForUndoAreOfCommandsNoMenuItemNames) {
  constexpr ResID kCommandNamesMenu = 32100;
  quillon::test::PrepareProgram();
  std::unique_ptr<TMenu> names(ReadMenuResource(kCommandNamesMenu));
  ASSERT_NE(names, nullptr);
  ASSERT_GT(names->CountItems(), 0);
  for (const ResID id : MenuIds()) {
    if (id == kCommandNamesMenu) continue;
    std::unique_ptr<TMenu> menu(ReadMenuResource(id));
    ASSERT_NE(menu, nullptr) << id;
    for (int16_t item = 1; item <= names->CountItems(); ++item)
      EXPECT_EQ(menu->FindCommand(names->GetItemCommand(item)), 0)
          << "\"" << MacRomanToUTF8(names->GetItem(item).text) << "\" is also in menu " << id;
  }
}

}  // namespace
