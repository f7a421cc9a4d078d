// Bookmarks and appendixes through their menu commands (the menus they keep, what is stored, what
// removing a figure takes with it), the notebook importer's references to the notebooks it lists
// and its failures, and the format menus over the chosen drawing tool's figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "notebook/ArrangeCommands.h"
#include "notebook/DrawingTools.h"
#include "notebook/NotebookImporter.h"
#include "notebook/NotebookLists.h"
#include "platform/core/Streams.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "tests/app/FakeDialogs.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/FormatString.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

namespace quillon::test {
namespace {

class NotebookListCommands : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    MakeNotebook();
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert);
      return int16_t(1);
    });
  }
  void TearDown() override {
    SetAlertPresenter({});
    NotebookTest::TearDown();
  }

  // A new notebook with three figures.
  void MakeNotebook() {
    fDocument = NewNotebook("Cloning");
    fView = ViewOf(fDocument);
    fFirst = MakeRectangleFigure(fView, VRect{20, 20, 120, 220});
    fSecond = MakeRectangleFigure(fView, VRect{3000, 20, 3100, 220});
    fLast = MakeRectangleFigure(fView, VRect{9000, 20, 9100, 220});  // room to scroll below fSecond
  }
  // The bookmarks' names, in their order.
  std::string Bookmarks() const {
    std::string names;
    for (int32_t n = 1; fView->GetBookmarks() != nullptr && n <= fView->GetBookmarks()->GetCount(); ++n)
      names += (n > 1 ? ", " : "") + fView->GetBookmarks()->GetItemName(n);
    return names;
  }
  void Select(TChildView* figure) {
    fView->DeselectAll(false);
    if (figure != nullptr) fView->SelectChild(figure, false, false, false);
  }
  // Chooses the command from the menus as a person would: the menus are set up first, and a
  // command that is grey does nothing.
  bool Choose(CommandNumber command) {
    fApp->SetUpMenus();
    if (!IsCommandEnabled(command)) return false;
    fApp->MenuCommandChosen(command);
    return true;
  }
  // The menu's items after its fixed ones, each with its check mark as "*".
  static std::vector<std::string> ListedItems(int16_t menuID, int16_t fixed) {
    std::vector<std::string> items;
    TMenu* menu = GetMenuById(menuID);
    if (menu == nullptr) return items;
    for (int16_t n = int16_t(fixed + 1); n <= menu->CountItems(); ++n)
      items.push_back(menu->GetItem(n).text + (menu->GetItem(n).mark != 0 ? "*" : ""));
    return items;
  }
  void AddBookmark(TChildView* figure, const std::string& name) {
    Select(figure);
    fDialogs.Expect(FakeDialog{.user = [name](FakeDialog& d) { d.texts['name'] = name; }});
    ASSERT_TRUE(Choose(cAddBookmark));
  }

  TNotebookDocument* fDocument = nullptr;
  TNotebookView* fView = nullptr;
  TChildView* fFirst = nullptr;
  TChildView* fSecond = nullptr;
  TChildView* fLast = nullptr;
  FakeDialogs fDialogs;
  std::vector<AlertContent> fAlerts;
};

// ---- bookmarks ----

TEST_F(NotebookListCommands, BookmarksAreListedByNameAndGoToTheirOwnFigure) {
  Select(nullptr);
  fApp->SetUpMenus();
  EXPECT_FALSE(IsCommandEnabled(cAddBookmark));
  AddBookmark(fSecond, "Gel; lane 2");
  AddBookmark(fFirst, "Digest");
  AddBookmark(fSecond, "Digest");
  ASSERT_NE(fView->GetBookmarks(), nullptr);
  EXPECT_EQ(fView->GetBookmarks()->GetCount(), 3);
  EXPECT_TRUE(fDocument->IsChanged());

  // Two of one name in name order, the semicolon shown as typed; the sole figure's items checked.
  Select(fFirst);
  fApp->SetUpMenus();
  const auto listed = ListedItems(kBookmarksMenu, kBookmarksMenuFixedItems);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2], "Gel; lane 2");
  EXPECT_EQ((listed[0] == "Digest*") + (listed[1] == "Digest*"), 1) << listed[0] << " " << listed[1];

  // Going to the far figure selects it alone and scrolls it 6 units below the window's top.
  Select(fFirst);
  fApp->MenuCommandChosen(MenuItemCommand(kBookmarksMenu, int16_t(kBookmarksMenuFixedItems + 3)));
  EXPECT_EQ(fView->GetSoleSelectedChild(), fSecond);
  VRect visible;
  ASSERT_TRUE(fView->GetVisibleRect(visible));
  EXPECT_EQ(visible.top, fSecond->GetFrame().top - 6);
  fApp->SetUpMenus();
  EXPECT_EQ(ListedItems(kBookmarksMenu, kBookmarksMenuFixedItems)[2], "Gel; lane 2*");
}

TEST_F(NotebookListCommands, CancellingTheFirstBookmarkLeavesNoListAndRemovingNoneChangesNothing) {
  Select(fFirst);
  fDialogs.Expect(FakeDialog{.dismisser = kCancelButtonID});
  ASSERT_TRUE(Choose(cAddBookmark));
  EXPECT_EQ(fView->GetBookmarks(), nullptr);
  EXPECT_FALSE(fDocument->IsChanged());
  fApp->SetUpMenus();
  EXPECT_FALSE(IsCommandEnabled(cRemoveBookmark));

  AddBookmark(fFirst, "Digest");
  const std::filesystem::path path = fDir.Path() / "cloning.qnb";
  SaveAs(fDocument, path);
  fDialogs.Expect(FakeDialog{});  // confirmed with nothing chosen
  ASSERT_TRUE(Choose(cRemoveBookmark));
  EXPECT_EQ(fView->GetBookmarks()->GetCount(), 1);
  EXPECT_FALSE(fDocument->IsChanged());

  fDialogs.Expect(FakeDialog{.selectedRows = {1}});
  ASSERT_TRUE(Choose(cRemoveBookmark));
  EXPECT_EQ(fView->GetBookmarks(), nullptr);
  EXPECT_TRUE(fDocument->IsChanged());
  fApp->SetUpMenus();
  EXPECT_TRUE(ListedItems(kBookmarksMenu, kBookmarksMenuFixedItems).empty());
}

TEST_F(NotebookListCommands, BookmarksAreStoredAndGoWithTheirFigure) {
  AddBookmark(fSecond, "Sequencing");
  AddBookmark(fFirst, "Digest");
  const std::filesystem::path path = fDir.Path() / "cloning.qnb";
  SaveAs(fDocument, path);
  Close(fDocument);

  TNotebookDocument* reopened = OpenNotebook(path);
  TNotebookView* view = ViewOf(reopened);
  TBookmarkList* bookmarks = view->GetBookmarks();
  ASSERT_NE(bookmarks, nullptr);
  ASSERT_EQ(bookmarks->GetCount(), 2);
  ASSERT_EQ(view->GetChildren().size(), 3u);
  EXPECT_EQ(bookmarks->GetItemName(1), "Digest");
  EXPECT_EQ(bookmarks->GetBookmarkChild(1), view->GetChildren()[0]);
  EXPECT_EQ(bookmarks->GetBookmarkChild(2), view->GetChildren()[1]);

  // Clearing the bookmarked figure takes its bookmark with it.
  view->DeselectAll(false);
  view->SelectChild(view->GetChildren()[1], false, false, false);
  fApp->SetUpMenus();
  fApp->MenuCommandChosen(cClear);
  ASSERT_EQ(view->GetBookmarks()->GetCount(), 1);
  EXPECT_EQ(view->GetBookmarks()->GetItemName(1), "Digest");
}

// Mend: a command that took bookmarked figures out of the notebook (Clear, Cut, Group, and Ungroup
// of a bookmarked group) dropped their bookmarks, and its Undo brought the figures back without
// them: the bookmarks were lost. Undo puts them back as they were, Redo takes them out again.
TEST_F(NotebookListCommands, UndoingACommandThatTookABookmarkedFigureOutBringsItsBookmarkBack) {
  const struct {
    const char* name;
    CommandNumber command;
    const char* after;  // the bookmarks after the command (before it: "Digest, Gel")
  } cases[] = {
      {"Clear", cClear, "Gel"},
      {"Cut", cCut, "Gel"},
      {"Group", cGroup, "Gel"},
      {"Ungroup of a bookmarked group", cUngroup, "Gel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Close(fDocument);
    MakeNotebook();
    std::vector<TChildView*> both{fFirst, fSecond};
    if (c.command == cUngroup) {
      fView->SelectChildren(&both, false);
      ASSERT_TRUE(Choose(cGroup));
      both = {fView->GetSoleSelectedChild()};
    }
    AddBookmark(both[0], "Digest");
    AddBookmark(fLast, "Gel");
    ASSERT_EQ(Bookmarks(), "Digest, Gel");
    if (c.command == cGroup) fView->SelectChildren(&both, false);
    else Select(both[0]);
    ASSERT_TRUE(Choose(c.command));
    EXPECT_EQ(Bookmarks(), c.after);
    ASSERT_TRUE(Choose(cUndo));
    EXPECT_EQ(Bookmarks(), "Digest, Gel");
    ASSERT_TRUE(Choose(cRedo));
    EXPECT_EQ(Bookmarks(), c.after);
  }
}

// ---- appendixes ----

TEST_F(NotebookListCommands, AFigureMovedWithAReferenceReturnsInTheReferencesPlace) {
  AddBookmark(fFirst, "Digest");
  Select(fFirst);
  fDialogs.Expect(FakeDialog{.user = [](FakeDialog& d) {
    d.texts['edit'] = "Restriction map";
    d.on['repl'] = true;
    d.texts['text'] = "See the map";
  }});
  ASSERT_TRUE(Choose(cMoveToAppendixes));
  TAppendixList* appendixes = fView->GetAppendixes();
  ASSERT_NE(appendixes, nullptr);
  ASSERT_EQ(appendixes->GetCount(), 1);
  EXPECT_EQ(appendixes->GetAppendix(1), fFirst);
  EXPECT_EQ(appendixes->GetItemName(1), "Restriction map");
  EXPECT_EQ(fFirst->GetSuperView(), nullptr);
  // The bookmark went with the figure.
  EXPECT_TRUE(fView->GetBookmarks() == nullptr || fView->GetBookmarks()->GetCount() == 0);
  ASSERT_EQ(fView->GetChildren().size(), 3u);
  TChildView* reference = fView->GetChildren()[0];
  EXPECT_NE(reference, fFirst);
  EXPECT_EQ(reference->GetOriginal(), fFirst);
  // Moving empties the command history: nothing is left to undo.
  fApp->SetUpMenus();
  EXPECT_FALSE(IsCommandEnabled(cUndo));
  EXPECT_EQ(ListedItems(kAppendixesMenu, kAppendixesMenuFixedItems), std::vector<std::string>{"Restriction map"});

  // Returned while its reference is the sole figure: the replace box is offered and on.
  Select(reference);
  fDialogs.Expect(FakeDialog{});
  ASSERT_TRUE(Choose(cReturnAppendix));
  const FakeDialog& posed = fDialogs.Posed().back();
  EXPECT_EQ(posed.selectedRows, std::vector<int32_t>{1});
  EXPECT_TRUE(posed.on.at('repl'));
  EXPECT_EQ(fView->GetAppendixes(), nullptr);
  ASSERT_EQ(fView->GetChildren().size(), 3u);
  EXPECT_EQ(fView->GetChildren()[0], fFirst);
  EXPECT_EQ(fFirst->GetSuperView(), fView);
}

TEST_F(NotebookListCommands, ReturningWithAnotherFigureSelectedOffersNoReplacing) {
  Select(fFirst);
  fDialogs.Expect(FakeDialog{});
  ASSERT_TRUE(Choose(cMoveToAppendixes));
  ASSERT_EQ(fView->GetChildren().size(), 2u);

  Select(fSecond);
  fDialogs.Expect(FakeDialog{.selectedRows = {1}, .user = [](FakeDialog& d) { d.on['repl'] = true; }});
  ASSERT_TRUE(Choose(cReturnAppendix));
  const FakeDialog& posed = fDialogs.Posed().back();
  EXPECT_TRUE(posed.dimmed.at('repl'));
  // The figure comes back beside the selected one, which stays.
  ASSERT_EQ(fView->GetChildren().size(), 3u);
  EXPECT_EQ(fSecond->GetSuperView(), fView);
  EXPECT_EQ(fFirst->GetSuperView(), fView);

  // A notebook whose last appendix came back stores none.
  const std::filesystem::path path = fDir.Path() / "returned.qnb";
  SaveAs(fDocument, path);
  Close(fDocument);
  EXPECT_EQ(ViewOf(OpenNotebook(path))->GetAppendixes(), nullptr);
}

TEST_F(NotebookListCommands, AppendixesAreStoredShownInAWindowAndRemovedWithIt) {
  Select(fSecond);
  fDialogs.Expect(FakeDialog{.user = [](FakeDialog& d) { d.texts['edit'] = "Trace ^0 (raw)"; }});
  ASSERT_TRUE(Choose(cMoveToAppendixes));
  const std::filesystem::path path = fDir.Path() / "appendix.qnb";
  SaveAs(fDocument, path);
  Close(fDocument);

  TNotebookDocument* reopened = OpenNotebook(path);
  TNotebookView* view = ViewOf(reopened);
  ASSERT_NE(view->GetAppendixes(), nullptr);
  ASSERT_EQ(view->GetAppendixes()->GetCount(), 1);
  EXPECT_EQ(view->GetChildren().size(), 2u);
  fApp->SetUpMenus();
  EXPECT_EQ(ListedItems(kAppendixesMenu, kAppendixesMenuFixedItems), std::vector<std::string>{"Trace ^0 (raw)"});

  // Chosen from the menu it opens in a window of its own; removing it closes that window.
  fApp->MenuCommandChosen(MenuItemCommand(kAppendixesMenu, int16_t(kAppendixesMenuFixedItems + 1)));
  TChildView* appendix = view->GetAppendixes()->GetAppendix(1);
  TWindow* own = appendix->GetWindow();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, WindowOf(reopened));
  const size_t windows = TDispatcher::Get()->GetWindows().size();
  WindowOf(reopened)->Select();  // back to the notebook, whose commands these are
  fDialogs.Expect(FakeDialog{.selectedRows = {1}});
  ASSERT_TRUE(Choose(cRemoveAppendix));
  EXPECT_EQ(view->GetAppendixes(), nullptr);
  EXPECT_EQ(TDispatcher::Get()->GetWindows().size(), windows - 1);
  EXPECT_TRUE(reopened->IsChanged());
}

TEST_F(NotebookListCommands, CancellingTheFirstMoveLeavesTheFigureAndNoList) {
  Select(fFirst);
  fDialogs.Expect(FakeDialog{.dismisser = kCancelButtonID});
  ASSERT_TRUE(Choose(cMoveToAppendixes));
  EXPECT_EQ(fView->GetAppendixes(), nullptr);
  EXPECT_EQ(fFirst->GetSuperView(), fView);
  fApp->SetUpMenus();
  EXPECT_FALSE(IsCommandEnabled(cReturnAppendix));
  EXPECT_FALSE(IsCommandEnabled(cRemoveAppendix));
}

// ---- the format menus over the chosen tool's figures ----

TEST_F(NotebookListCommands, WithADrawingToolChosenFormatsGoToTheFirstSelectedFigureOfEachTool) {
  TChildView* oval = MakeToolPrototype(kOvalViewKind);
  static_cast<TShapeView*>(oval)->SetBounds(VRect{200, 20, 260, 120}, false);
  fView->AddChild(oval, false, false);
  TChildView* unselected = MakeRectangleFigure(fView, VRect{300, 20, 360, 120});
  fView->DeselectAll(false);
  for (TChildView* figure : {fFirst, fSecond, oval}) fView->SelectChild(figure, true, false, false);
  fView->HandleMenuCommand(MenuItemCommand(kToolsMenu, 5));  // the rectangle tool

  std::vector<TChildView*> matches;
  fView->CollectPrototypeMatches(matches);
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_TRUE((matches == std::vector<TChildView*>{fFirst, oval}) || (matches == std::vector<TChildView*>{oval, fFirst}));

  auto penOf = [](TChildView* figure) { return static_cast<TBasicShapeView*>(figure)->GetPenWidth(); };
  TFormatString format;
  SetFormatShort(format, kFormatPenWidth, 7);
  fView->ApplyFormat(&format, 0, false);
  EXPECT_EQ(penOf(fFirst), 7);
  EXPECT_EQ(penOf(oval), 7);
  EXPECT_EQ(penOf(fSecond), 1);
  EXPECT_EQ(penOf(unselected), 1);

  // Written in the order of the tools, and read back into the same figures.
  CMemoryStream_AC written;
  fView->WriteFormatData(written, 0);
  CMemoryStream_AC expected;
  for (TChildView* figure : matches) figure->WriteFormatData(expected, 0);
  EXPECT_EQ(written.BytesAsString(), expected.BytesAsString());
  static_cast<TBasicShapeView*>(fFirst)->SetPenWidth(2);
  static_cast<TBasicShapeView*>(oval)->SetPenWidth(3);
  written.SetPosition(0);
  fView->ReadFormatData(written, 0, false);
  EXPECT_EQ(penOf(fFirst), 7);
  EXPECT_EQ(penOf(oval), 7);

  // With the selection tool the format goes to every selected figure.
  fView->HandleMenuCommand(MenuItemCommand(kToolsMenu, 1));
  SetFormatShort(format, kFormatPenWidth, 4);
  fView->ApplyFormat(&format, 0, false);
  EXPECT_EQ(penOf(fFirst), 4);
  EXPECT_EQ(penOf(fSecond), 4);
  EXPECT_EQ(penOf(unselected), 1);
}

// ---- the importer ----

class NotebookImport : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    fSource = fDir.Path() / "protocol.txt";
    WriteFileBytes(fSource, "Digest with EcoRI");
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert);
      return int16_t(1);
    });
  }
  void TearDown() override {
    SetAlertPresenter({});
    NotebookTest::TearDown();
  }
  // Starts File > Import Text into Notebook…, picks the file and the popup's item; answers the
  // dialog, still open, so the test can change things before it confirms.
  TNavDialog* StartImport(const std::string& fileName, int16_t popupItem) {
    EXPECT_TRUE(RunNotebookImportCommand());
    TNavDialog* dialog = dynamic_cast<TNavDialog*>(TDispatcher::Get()->GetFrontWindow());
    if (dialog == nullptr) return nullptr;
    dialog->SetLocation(fDir.Path());
    EXPECT_TRUE(dialog->SelectItemNamed(fileName));
    auto* popup = dialog->GetCustomArea() != nullptr ? dynamic_cast<TPopup*>(dialog->GetCustomArea()->FindSubView('targ')) : nullptr;
    EXPECT_NE(popup, nullptr);
    if (popup != nullptr) {
      fPopupItems.clear();
      for (int16_t n = 1; n <= popup->CountItems(); ++n) fPopupItems.push_back(popup->GetItemText(n));
      popup->SetCurrentItem(popupItem, false);
    }
    return dialog;
  }
  static std::string TextOf(TNotebookDocument* document) {
    TNotebookView* view = ViewOf(document);
    return view->GetText(0, view->GetTextLength());
  }

  std::filesystem::path fSource;
  std::vector<std::string> fPopupItems;
  std::vector<AlertContent> fAlerts;
};

TEST_F(NotebookImport, TwoNotebooksOfOneTitleEachGetTheirOwnText) {
  TNotebookDocument* back = NewNotebook("Notes");
  TNotebookDocument* front = NewNotebook("Notes");
  TNavDialog* dialog = StartImport("protocol.txt", 2);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(fPopupItems, (std::vector<std::string>{"Notes", "Notes", "New Notebook"}));
  dialog->DoAction();
  EXPECT_EQ(TextOf(back), "Digest with EcoRI");
  EXPECT_TRUE(back->IsChanged());
  EXPECT_EQ(TextOf(front), "");
  EXPECT_TRUE(fAlerts.empty());
}

TEST_F(NotebookImport, AListedNotebookClosedMeanwhileIsOpenedAgain) {
  TNotebookDocument* notebook = NewNotebook("Plasmids");
  const std::filesystem::path path = fDir.Path() / "plasmids.qnb";
  SaveAs(notebook, path);
  TNavDialog* dialog = StartImport("protocol.txt", 1);
  ASSERT_NE(dialog, nullptr);
  Close(notebook);
  dialog->DoAction();
  EXPECT_TRUE(fAlerts.empty());
  TNotebookDocument* reopened = nullptr;
  for (TWindow* window : TDispatcher::Get()->GetWindows())
    if (auto* document = dynamic_cast<TNotebookDocument*>(window->GetDocument())) reopened = document;
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(TextOf(reopened), "Digest with EcoRI");
}

TEST_F(NotebookImport, FailuresAreShownAndNothingIsImportedElsewhere) {
  // A notebook closed before it was ever saved cannot be found again: the user is told, and the
  // text does not go to another notebook of that title.
  TNotebookDocument* other = NewNotebook("Draft");
  TNotebookDocument* gone = NewNotebook("Draft");
  TNavDialog* dialog = StartImport("protocol.txt", 1);
  ASSERT_NE(dialog, nullptr);
  Close(gone);
  dialog->DoAction();
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].message.find("Draft"), std::string::npos) << fAlerts[0].message;
  EXPECT_EQ(TextOf(other), "");

  // A file that is gone by the time it is imported: the error is shown, the notebook unchanged.
  fAlerts.clear();
  dialog = StartImport("protocol.txt", 1);
  ASSERT_NE(dialog, nullptr);
  std::filesystem::remove(fSource);
  dialog->DoAction();
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].message.find("protocol.txt"), std::string::npos) << fAlerts[0].message;
  EXPECT_EQ(TextOf(other), "");
  EXPECT_FALSE(other->IsChanged());
}

}  // namespace
}  // namespace quillon::test
