/*
 * Answers the dialogs that code under test poses, using scripts queued beforehand. FakeDialogs
 * installs a factory, and a session made by it takes the front script, stores and returns control
 * values in it, and on Pose runs the script's user function and returns its dismisser. The factory
 * and the sessions point back at the FakeDialogs, so it must outlive them.
 */
#include "tests/app/FakeDialogs.h"

#include <gtest/gtest.h>

namespace quillon::test {

class FakeSession : public MDialogSession {
 public:
  FakeSession(FakeDialogs& owner, ResID view) : fOwner(owner) {
    // The script is used up when the session is made, so a session that is never posed still
    // consumes one. An empty queue fails the test and answers Cancel.
    if (!owner.fScripts.empty()) {
      fDialog = std::move(owner.fScripts.front());
      owner.fScripts.pop_front();
    } else {
      ADD_FAILURE() << "unexpected dialog " << view;
      fDialog.dismisser = kCancelButtonID;
    }
    EXPECT_EQ(fDialog.view == 0 ? view : fDialog.view, view);
    fDialog.view = view;
  }
  void SetTitle(const Str255& title) override { fDialog.title = title; }
  void SetText(IDType c, const Str255& text) override { fDialog.texts[c] = text; }
  Str255 GetText(IDType c) override { return fDialog.texts[c]; }
  void SetNumber(IDType c, int32_t v) override { fDialog.numbers[c] = v; }
  int32_t GetNumber(IDType c) override { return fDialog.numbers[c]; }
  void SetOn(IDType c, bool on) override { fDialog.on[c] = on; }
  bool IsOn(IDType c) override { return fDialog.on[c]; }
  void SetDimmed(IDType c, bool dimmed) override { fDialog.dimmed[c] = dimmed; }
  void SelectChoice(IDType cluster, IDType choice) override { fDialog.choices[cluster] = choice; }
  IDType GetSelectedChoice(IDType cluster) override { return fDialog.choices[cluster]; }
  void ShowItemList(IDType, TItemList* list) override { fDialog.shownList = list; }
  std::vector<int32_t> GetSelectedRows(IDType) override { return fDialog.selectedRows; }
  void SelectRows(IDType, const std::vector<int32_t>& rows) override { fDialog.selectedRows = rows; }
  IDType Pose() override {
    fDialog.shownTexts = fDialog.texts;
    if (fDialog.user) fDialog.user(fDialog);
    // This copy is taken after the user's changes; controls set after Pose don't reach the record.
    fOwner.fPosed.push_back(fDialog);
    return fDialog.dismisser;
  }

 private:
  FakeDialogs& fOwner;
  FakeDialog fDialog;
};

FakeDialogs::FakeDialogs() {
  SetDialogSessionFactory([this](ResID view) { return std::make_unique<FakeSession>(*this, view); });
}

FakeDialogs::~FakeDialogs() { SetDialogSessionFactory({}); }

}  // namespace quillon::test
