// The list view of item lists: rows for the items and their limit, the events its clicks send,
// and the item-list dialogs made from their view resources, driven through their windows.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "app/DialogSession.h"
#include "app/ItemList.h"
#include "app/ItemListView.h"
#include "app/PanelScrollers.h"
#include "app/WindowDialogSession.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/Resources.h"
#include "tests/platform/framework/FakeWindowSystem.h"

using namespace frameworktest;

namespace {

// A list of names; deletions are recorded.
class Names : public TItemList {
 public:
  explicit Names(std::vector<Str255> names = {}) : names(std::move(names)) {}
  int32_t GetCount() const override { return int32_t(names.size()); }
  // Item numbers start at 1, and erasing item n moves every later item down by one. Numbers held
  // by a caller stay good only if it deletes from the highest down.
  void DeleteItem(int32_t n) override {
    deleted.push_back(n);
    names.erase(names.begin() + (n - 1));
  }
  // The checked at() throws for 0 or a number past the end, so a view that asks for a row the list
  // lacks fails the test instead of reading stray memory.
  Str255 GetItemName(int32_t n) const override { return names.at(size_t(n - 1)); }
  // Answers the number of the first match, counted from 1, which leaves 0 free to mean that no
  // item has the name.
  int32_t FindItem(const Str255& name) const override {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return int32_t(i + 1);
    return 0;
  }
  std::vector<Str255> names;
  std::vector<int32_t> deleted;
};

// A list that only says how many items it has.
class Counted : public TItemList {
 public:
  explicit Counted(int32_t n) : count(n) {}
  int32_t GetCount() const override { return count; }
  void DeleteItem(int32_t) override {}
  // Making the name from the number means that a list at the row limit needs no stored names.
  Str255 GetItemName(int32_t n) const override { return std::to_string(n); }
  int32_t FindItem(const Str255&) const override { return 0; }
  int32_t count;
};

// Records the numbered events that reach the window.
class TEventRecorder : public TBehavior {
 public:
  // Numbers are kept in order of arrival, so a test can check the sequence of events as well as
  // their presence.
  bool DoEvent(EventNumber n, TEventHandler*, TEvent*) override {
    events.push_back(n);
    return false;
  }
  std::vector<EventNumber> events;
};

// Holds what the tests run on: a fake window system and a dispatcher that Click and the dialogs
// reach. The dispatcher is declared after the system and reset in TearDown, so it goes first.
class ItemListViews : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkViewClasses();
    RegisterItemListViewClasses();
    RegisterPanelScrollerClasses();
  }
  void TearDown() override {
    fDispatcher.reset();
    // The presenter set by the name dialog test captures this fixture, so it must be dropped
    // before the fixture is destroyed.
    SetAlertPresenter({});
  }
  // The middle of a row of a list view, in its window's coordinates.
  static VPoint RowPoint(TItemListView* list, int32_t row) {
    VRect r = list->GetCellRect(GridCell{row, 1});
    // Points are vertical first: half way down the row, 20 in from the left.
    VPoint p{(r.top + r.bottom) / 2, 20};
    list->LocalToWindow(p);
    return p;
  }
  static VPoint Centre(TWindow* w, IDType id) {
    TView* v = w->FindSubView(id);
    VPoint p{v->GetSize().v / 2, v->GetSize().h / 2};
    v->LocalToWindow(p);
    return p;
  }
  // Sends a press and its release at the same point, so no drag comes between them. The release
  // carries btnState, the modifier bit that is set while the button is up.
  static void Click(TWindow* w, VPoint where, uint16_t modifiers = 0, int16_t clicks = 1) {
    TToolboxEvent e;
    e.fWhat = mouseDown;
    e.fWindow = w;
    e.fWhere = where;
    e.fModifiers = modifiers;
    e.fClickCount = clicks;
    TDispatcher::Get()->HandleToolboxEvent(e);
    e.fWhat = mouseUp;
    e.fModifiers = uint16_t(modifiers | btnState);
    TDispatcher::Get()->HandleToolboxEvent(e);
  }

  FakeWindowSystem fSystem;
  std::unique_ptr<TDispatcher> fDispatcher = std::make_unique<TDispatcher>();
  std::vector<ResID> alerts;
  int16_t fAlertAnswer = 1;
};

TEST_F(ItemListViews, RowsFollowTheListUpToTheLimit) {
  TItemListView view;
  EXPECT_EQ(view.GetItemText(1), "");
  Names names({"Alpha", "Beta", "Gamma"});
  view.SetItemList(&names);
  EXPECT_EQ(view.GetItemCount(), 3);
  EXPECT_EQ(view.GetItemText(2), "Beta");
  EXPECT_EQ(view.GetText(GridCell{3, 1}), "Gamma");
  EXPECT_EQ(view.GetItemText(4), "");

  // The list shrinks without the view being told, so row 3 can still be selected. Setting the same
  // list again recounts the rows and drops the selection that has no row left.
  names.names.pop_back();
  view.SelectItem(3, false, false);
  view.SetItemList(&names);
  EXPECT_EQ(view.GetItemCount(), 2);
  EXPECT_TRUE(view.GetSelectedItems().empty());

  Names none;
  view.SetItemList(&none);
  EXPECT_EQ(view.GetItemCount(), 0);
  view.SetItemList(nullptr);
  EXPECT_EQ(view.GetItemCount(), 0);

  // The limit itself is already too many: one item fewer is the largest list shown.
  Counted most(kItemListViewRowLimit - 1), tooMany(kItemListViewRowLimit);
  view.SetItemList(&most);
  EXPECT_EQ(view.GetItemCount(), kItemListViewRowLimit - 1);
  EXPECT_THROW(view.SetItemList(&tooMany), std::logic_error);
  EXPECT_EQ(view.GetItemList(), &most);  // a refused list is not shown

  // The copy points to the same list as the view, and deleting it must leave that list alone,
  // since the list is a local of this test.
  auto* copy = static_cast<TItemListView*>(view.Clone());
  EXPECT_EQ(copy->GetItemList(), &most);
  EXPECT_EQ(copy->GetItemCount(), view.GetItemCount());
  delete copy;
}

TEST_F(ItemListViews, ClicksSelectAndDoubleClicksOpenTheItem) {
  auto* window = new TWindow(VPoint{200, 200}, "List");
  auto* recorder = new TEventRecorder;
  window->AddBehavior(recorder);
  auto* list = new TItemListView;
  list->SetFrame(VRect{0, 0, 200, 200}, false);
  window->AddSubView(list);
  Names names({"a", "b", "c"});
  list->SetItemList(&names);
  window->Open();

  // A double click with nothing selected is a click: it selects.
  Click(window, RowPoint(list, 2), 0, 2);
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int32_t>{2}));
  EXPECT_EQ(recorder->events, (std::vector<EventNumber>{mListSelectionHit, kItemListSelectionChanged}));

  recorder->events.clear();
  Click(window, RowPoint(list, 3), 0, 2);
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int32_t>{2})) << "opening leaves the selection";
  // A double click while something is selected sends the open event alone, with no selection
  // events, even though row 3 is not the selected row.
  EXPECT_EQ(recorder->events, (std::vector<EventNumber>{kOpenItemEvent}));

  recorder->events.clear();
  Click(window, RowPoint(list, 3), cmdKey);
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(recorder->events.back(), kItemListSelectionChanged);
  window->Close();
}

TEST_F(ItemListViews, RemovalDialogDeletesTheChosenRowsFromTheLast) {
  Names names({"one", "two", "three", "four", "five"});
  // The action is queued before the dialog is asked for, because ChooseItemsToRemove returns only
  // after the dialog has been answered. A failed ASSERT in the action leaves the action, not the
  // test.
  fSystem.actions.push_back([&] {
    TWindow* w = fDispatcher->GetFrontWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetTitle(), "Remove Things");
    EXPECT_EQ(RequireCast<TStaticText>(w->FindSubView('text'))->GetText(), "Pick them:");
    auto* list = RequireCast<TItemListView>(w->FindSubView('list'));
    EXPECT_EQ(list->GetItemCount(), 5);
    Click(w, RowPoint(list, 2));
    Click(w, RowPoint(list, 4), cmdKey);
    Click(w, Centre(w, 'ok  '));
  });
  names.ChooseItemsToRemove("Pick them:", "Remove Things");
  // Rows 2 and 4 go as 4, then 2. Were 2 deleted first, "four" would become item 3 and deleting 4
  // would take "five".
  EXPECT_EQ(names.deleted, (std::vector<int32_t>{4, 2}));
  EXPECT_EQ(names.names, (std::vector<Str255>{"one", "three", "five"}));
  EXPECT_TRUE(fDispatcher->GetWindows().empty()) << "the dialog is closed";

  // Cancelled: nothing goes.
  fSystem.actions.push_back([&] {
    TWindow* w = fDispatcher->GetFrontWindow();
    Click(w, RowPoint(RequireCast<TItemListView>(w->FindSubView('list')), 1));
    Click(w, Centre(w, 'cncl'));
  });
  names.ChooseItemsToRemove("Pick them:", "Remove Things");
  EXPECT_EQ(names.names.size(), 3u);
}

TEST_F(ItemListViews, NameDialogProposesAndReturnsTheTypedName) {
  Names names({"Taken"});
  std::vector<std::string> seen;
  auto typeAndConfirm = [&](const std::string& typed) {
    // The text is captured by value because the caller's temporary string is gone when the action
    // runs; the rest outlives the dialog and is captured by reference.
    fSystem.actions.push_back([&, typed] {
      TWindow* w = fDispatcher->GetFrontWindow();
      ASSERT_NE(w, nullptr);
      auto* field = RequireCast<TEditText>(w->FindSubView('name'));
      // Noted before any typing, so it shows the name the dialog proposed.
      seen.push_back(w->GetTitle() + "|" + field->GetText());
      EXPECT_EQ(w->GetTarget(), field);
      for (char c : typed) SendKey(w, uint8_t(c));  // typing replaces the selected name
      SendKey(w, kReturnCharCode);
    });
  };
  fAlertAnswer = 1;
  SetAlertPresenter([this](const AlertContent& a) {
    alerts.push_back(a.id);
    return fAlertAnswer;
  });
  // One action for each round: "Taken" is in the list, so it brings the alert and a second round,
  // which "Fresh" ends.
  typeAndConfirm("Taken");
  typeAndConfirm("Fresh");
  Str255 name;
  EXPECT_TRUE(names.AskUniqueItemName("Name it:", name, "Add Thing"));
  EXPECT_EQ(name, "Fresh");
  EXPECT_EQ(alerts, (std::vector<ResID>{kNameConflictAlert}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "Add Thing|" + GetIndString(kShortTextsList, 1));
  EXPECT_EQ(seen[1], "Add Thing|Taken") << "asked again with the name as typed";
  EXPECT_TRUE(fDispatcher->GetWindows().empty());

  // Escape cancels; without a window system no dialog is made at all.
  fSystem.actions.push_back([&] { SendKey(fDispatcher->GetFrontWindow(), kEscapeCharCode); });
  EXPECT_FALSE(names.AskItemName("Name it:", name, "Add Thing"));
  // An empty queue shows that the dialog did run and took the Escape action.
  EXPECT_EQ(fSystem.actions.size(), 0u);
}

}  // namespace
