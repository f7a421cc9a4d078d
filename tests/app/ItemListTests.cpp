/*
 * Tests lists of named items that stay sorted and are mirrored into a menu below its fixed items.
 * The fixture replaces the menus with a table of plain texts, the dialogs with queued scripts and
 * the alerts with a recorder; the last test uses the framework's menu table instead. A test queues
 * its scripts before the call that asks something, then reads the posed dialogs and the alerts.
 */
#include <gtest/gtest.h>

#include "app/ItemList.h"
#include "platform/framework/Menus.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/app/FakeDialogs.h"

using quillon::test::FakeDialog;
using quillon::test::FakeDialogs;
using quillon::test::FakeMenus;

namespace {

struct Named {
  Str255 name;
  int32_t value = 0;
};

class NamedList : public TemplateMenuItemList<Named> {
 public:
  using TemplateMenuItemList::TemplateMenuItemList;
  int32_t Add(const char* name) { return AddItem(Named{name, 0}); }
};

class Listener : public MMenuChangeListener {
 public:
  void MenuItemsChanged() override { ++changes; }
  int changes = 0;
};

class ItemLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // These texts are in place before a list is made, so the list counts four fixed items and puts
    // its own after them.
    fMenus.menus[96] = {"Other...", "Add...", "Remove...", "-"};
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert);
      return fAlertAnswer;
    });
  }
  // The presenter captures the fixture, so it must be removed before the fixture goes.
  void TearDown() override { SetAlertPresenter({}); }
  std::vector<Str255>& Menu() { return fMenus.menus[96]; }

  FakeMenus fMenus;
  FakeDialogs fDialogs;
  std::vector<AlertContent> fAlerts;
  // The button that answers the name conflict alert: 1 asks for a name again, 2 gives up.
  int16_t fAlertAnswer = 1;
};

TEST_F(ItemLists, SortedInsertionMirrorsIntoTheMenu) {
  Listener listener;
  NamedList list(96, &listener);
  EXPECT_EQ(list.GetFixedItemCount(), 4);
  // Positions count from 1 within the list, without the fixed menu items.
  EXPECT_EQ(list.Add("beta"), 1);
  EXPECT_EQ(list.Add("Alpha"), 1);  // the system's text order ignores case first
  EXPECT_EQ(list.Add("gamma"), 3);
  EXPECT_EQ(list.Add("Beta"), 2);   // in front of the equal name
  EXPECT_EQ(Menu(), (std::vector<Str255>{"Other...", "Add...", "Remove...", "-", "Alpha", "Beta", "beta", "gamma"}));
  EXPECT_EQ(listener.changes, 4);
  // Sorting ignores case first, but finding needs the exact spelling; 0 means not found.
  EXPECT_EQ(list.FindItem("BETA"), 0);
  EXPECT_EQ(list.FindItem("Beta"), 2);
  EXPECT_EQ(list.FindItem("delta"), 0);

  // List position 3 is "beta", the menu's item 7 after the four fixed ones.
  list.DeleteItem(3);
  EXPECT_EQ(Menu(), (std::vector<Str255>{"Other...", "Add...", "Remove...", "-", "Alpha", "Beta", "gamma"}));
  list.RemoveItemsFromMenu();
  EXPECT_EQ(Menu().size(), 4u);
  // Removing the items from the menu leaves them in the list, so all three can be put back.
  list.AppendItemsToMenu();
  EXPECT_EQ(Menu().back(), "gamma");
  EXPECT_EQ(Menu().size(), 7u);
}

TEST_F(ItemLists, MenuTextsAreShownAsTyped) {
  NamedList list(96);
  // In classic menu strings "(" dims an item, ";" separates items and "/" sets a key. Both ways
  // into the menu, adding and appending again, must take them literally: splitting at ";" would
  // give six items, not five.
  list.Add("(dimmed;two/K");
  EXPECT_EQ(Menu().back(), "(dimmed;two/K");
  list.RemoveItemsFromMenu();
  list.AppendItemsToMenu();
  EXPECT_EQ(Menu().size(), 5u);
  EXPECT_EQ(Menu().back(), "(dimmed;two/K");
}

TEST_F(ItemLists, WithoutAMenuNothingIsMirrored) {
  NamedList list(0);
  list.Add("a");
  NamedList other(55);  // no menu 55
  other.Add("b");
  other.DeleteItem(1);
  EXPECT_EQ(Menu().size(), 4u);
  // The list itself still adds and deletes when it has no menu.
  EXPECT_EQ(other.GetCount(), 0);
}

TEST_F(ItemLists, UniqueNameAsksAgainAfterAConflict) {
  NamedList list(96);
  list.Add("red");
  Str255 name;
  FakeDialog first;
  // Plays the user typing a name that is taken; the default alert answer then brings up the second
  // dialog.
  first.user = [](FakeDialog& d) { d.texts['name'] = "red"; };
  fDialogs.Expect(first);
  FakeDialog second;
  second.user = [](FakeDialog& d) { d.texts['name'] = "scarlet"; };
  fDialogs.Expect(second);
  EXPECT_TRUE(list.AskUniqueItemName("Name:", name, "Add Unique Color"));
  EXPECT_EQ(name, "scarlet");
  ASSERT_EQ(fDialogs.Posed().size(), 2u);
  EXPECT_EQ(fDialogs.Posed()[0].view, kItemNameDialogView);
  EXPECT_EQ(fDialogs.Posed()[0].title, "Add Unique Color");
  EXPECT_EQ(fDialogs.Posed()[0].texts.at('text'), "Name:");
  EXPECT_EQ(fDialogs.Posed()[0].shownTexts.at('name'), GetIndString(kShortTextsList, 1));  // preset
  EXPECT_EQ(fDialogs.Posed()[1].shownTexts.at('name'), "red");  // the name as typed
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0].id, kNameConflictAlert);
  EXPECT_EQ(fAlerts[0].message, GetStringResource(kNameConflictAlert));
  EXPECT_FALSE(fAlerts[0].message.empty());
}

TEST_F(ItemLists, UniqueNameEndsWhenTheUserGivesUp) {
  NamedList list(96);
  list.Add("red");
  Str255 name = "red";
  fAlertAnswer = 2;
  // A script with nothing set accepts the dialog as shown, so the name stays "red" and conflicts.
  fDialogs.Expect(FakeDialog{});
  EXPECT_FALSE(list.AskUniqueItemName("Name:", name, "t"));
  FakeDialog cancelled;
  cancelled.dismisser = kCancelButtonID;
  fDialogs.Expect(cancelled);
  name = "blue";
  EXPECT_FALSE(list.AskUniqueItemName("Name:", name, "t"));
  // Giving up at the alert and cancelling the dialog each took one script and asked no more.
  EXPECT_EQ(fDialogs.Pending(), 0u);
  fDialogs.Expect(FakeDialog{});
  EXPECT_TRUE(list.AskUniqueItemName("Name:", name, "t"));  // a new name: one dialog
  EXPECT_EQ(name, "blue");
}

TEST_F(ItemLists, RemovingChosenRowsFromTheLast) {
  struct Deleting : NamedList {
    using NamedList::NamedList;
    // Records the order of the deletions, then lets the list carry them out.
    void DeleteItem(int32_t n) override {
      order.push_back(n);
      NamedList::DeleteItem(n);
    }
    std::vector<int32_t> order;
  };
  Deleting watched(96);
  for (const char* n : {"a", "b", "c", "d", "e"}) watched.Add(n);
  FakeDialog chooser;
  chooser.selectedRows = {2, 4};
  fDialogs.Expect(chooser);
  watched.ChooseItemsToRemove("Remove:", "Remove Numeric Format");
  // Deleting from the end keeps the remaining row numbers valid. With row 2 removed first, "d"
  // would move up to row 3 and deleting row 4 would take "e".
  EXPECT_EQ(watched.order, (std::vector<int32_t>{4, 2}));
  EXPECT_EQ(fDialogs.Posed()[0].view, kRemoveItemsDialogView);
  EXPECT_EQ(fDialogs.Posed()[0].shownList, &watched);
  EXPECT_EQ(Menu(), (std::vector<Str255>{"Other...", "Add...", "Remove...", "-", "a", "c", "e"}));

  FakeDialog cancelled;
  // A row is selected, but Cancel must leave it in the list.
  cancelled.selectedRows = {1};
  cancelled.dismisser = kCancelButtonID;
  fDialogs.Expect(cancelled);
  watched.ChooseItemsToRemove("Remove:", "t");
  EXPECT_EQ(watched.GetCount(), 3);
}

TEST_F(ItemLists, WithoutDialogsNothingIsAsked) {
  // Takes away the factory the fixture installed; asking for a name then returns false, as if
  // cancelled.
  SetDialogSessionFactory({});
  NamedList list(96);
  Str255 name;
  EXPECT_FALSE(list.AskItemName("p", name, "t"));
}

// Without another access installed, lists mirror into the framework's menu table.
TEST(ItemListsInFrameworkMenus, MirrorIntoTheMenuTable) {
  auto* menu = new TMenu(77, "Things");
  menu->AppendItem("Add...");
  menu->AppendItem("Remove...");
  AddMenuToTable(menu);
  auto texts = [menu] {
    std::vector<std::string> t;
    for (int16_t i = 1; i <= menu->CountItems(); ++i) t.push_back(menu->GetItem(i).text);
    return t;
  };
  NamedList list(77);
  EXPECT_EQ(list.GetFixedItemCount(), 2);
  // Clears the mark that menus need setup, so that finding it set below is due to the added items.
  MenusWereSetUp();
  list.Add("b;");
  list.Add("(a");
  EXPECT_EQ(texts(), (std::vector<std::string>{"Add...", "Remove...", "(a", "b;"}));
  EXPECT_TRUE(MenusNeedSetup());
  list.DeleteItem(2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Add...", "Remove...", "(a"}));
  list.RemoveItemsFromMenu();
  EXPECT_EQ(menu->CountItems(), 2);
  list.AppendItemsToMenu();
  EXPECT_EQ(texts().back(), "(a");
  // A list whose menu does not exist must not create one by adding an item.
  NamedList none(78);  // no menu 78 in the table or the resources
  none.Add("x");
  EXPECT_EQ(GetMenuById(78), nullptr);
  ClearMenuBar();
}

}  // namespace
