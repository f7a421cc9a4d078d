// Stand-ins for the window framework in tests: a menu table of plain texts and dialogs that
// answer from a script, recording what the code under test put into them.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/DialogSession.h"
#include "app/ItemList.h"

namespace quillon::test {

class FakeMenus : public MItemListMenuAccess {
 public:
  FakeMenus() { SetItemListMenuAccess(this); }
  ~FakeMenus() override { SetItemListMenuAccess(nullptr); }
  std::map<int16_t, std::vector<Str255>> menus;

  bool HasMenu(int16_t id) override { return menus.count(id) != 0; }
  int16_t CountMenuItems(int16_t id) override { return int16_t(menus[id].size()); }
  void InsertMenuItemText(int16_t id, int16_t after, const Str255& text) override {
    auto& m = menus[id];
    m.insert(m.begin() + after, text);
  }
  void DeleteMenuItem(int16_t id, int16_t item) override {
    auto& m = menus[id];
    m.erase(m.begin() + (item - 1));
  }
};

// One posed dialog as the test saw it and as it answers.
struct FakeDialog {
  ResID view = 0;
  Str255 title;
  std::map<IDType, Str255> texts;
  std::map<IDType, Str255> shownTexts;  // the texts as the dialog was posed, before the user
  std::map<IDType, int32_t> numbers;
  std::map<IDType, bool> on;
  std::map<IDType, bool> dimmed;
  std::map<IDType, IDType> choices;
  TItemList* shownList = nullptr;
  std::vector<int32_t> selectedRows;
  IDType dismisser = 'okbt';
  // Runs when the dialog is posed: the "user" changes the controls.
  std::function<void(FakeDialog&)> user;
};

// Dialogs are answered in order from a queue of scripts; every posed dialog is kept.
class FakeDialogs {
 public:
  FakeDialogs();
  ~FakeDialogs();
  void Expect(FakeDialog script) { fScripts.push_back(std::move(script)); }
  const std::vector<FakeDialog>& Posed() const { return fPosed; }
  size_t Pending() const { return fScripts.size(); }

 private:
  friend class FakeSession;
  std::deque<FakeDialog> fScripts;
  std::vector<FakeDialog> fPosed;
};

}  // namespace quillon::test
