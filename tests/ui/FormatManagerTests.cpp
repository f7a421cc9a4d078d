// The format menus set up from a selection's merged format (checked, or nothing checked when
// mixed), the change set of a chosen item applied as one undoable command, and style sheets
// stored, refused, re-read and removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Menus.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeDialogs.h"
#include "ui/DocumentView.h"
#include "ui/FormatCommands.h"
#include "ui/FormatManager.h"
#include "ui/FormatMenus.h"
#include "ui/MenuPaletteKinds.h"
#include "ui/StyleSheet.h"
#include "ui/StyleSheetManager.h"

namespace fs = std::filesystem;
using quillon::test::ErrorOf;
using quillon::test::FakeDialog;
using quillon::test::FakeDialogs;

namespace {

// Gives every test freshly made format menus and an empty style sheet folder. Alerts raised on the
// way are not shown: their text lands in fAlerts and item 1 is answered. A test is itself a member
// of a class derived from this one, so it reaches the static helpers and Manager() directly.
class FormatMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    UseResFile(OpenResourceFile(quillon::test::BundlePath() / "Resources" / "QuillonViews.rsrc", fsRdPerm));
    InitPreferencesAndDataFolders();
    // The lambda holds this, so TearDown has to replace the presenter before the fixture is
    // destroyed.
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert.message);
      return int16_t(1);
    });
    ClearMenuBar();
    // Has to follow InitPreferencesAndDataFolders, since SheetFolder asks the registry for its
    // path, and precede MakeFormatMenus, so that sheets left by an earlier test cannot turn up as
    // menu items.
    fs::remove_all(SheetFolder());
    fs::create_directories(SheetFolder());
    MakeFormatMenus();
  }
  void TearDown() override {
    // The menus go first, while the registry and preferences they were built on still exist.
    DeleteFormatMenus();
    ClearMenuBar();
    SetAlertPresenter({});
    FreePreferencesAndDataFolders();
  }
  // The data folder of the style sheets, beside the others.
  static fs::path SheetFolder() {
    // Built from the parent of the 'Misc' folder plus the registered name, which is kept in
    // MacRoman and must become UTF-8 before it can be part of a path.
    return gDataFolderRegistry->LocateFolderPath('Misc').parent_path() /
           MacRomanToUTF8(gDataFolderRegistry->FolderNameForKey(kStyleSheetFolder));
  }
  static bool Checked(int16_t menu, int16_t item) { return GetMenuById(menu)->GetItem(item).mark == kCheckMark; }
  static bool Enabled(int16_t menu, int16_t item) { return GetMenuById(menu)->GetItem(item).enabled; }
  // Gives only the item number and drops the menu, so the caller must pair it with the menu that
  // really holds the command. Both numbers start at 0, which is no item.
  static int16_t ItemOf(CommandNumber command) {
    int16_t menu = 0, item = 0;
    FindMenuCommand(command, menu, item);
    return item;
  }
  TFormatManager& Manager() { return *GetFormatManager(); }
  std::vector<std::string> fAlerts;
};

TEST_F(FormatMenus, ASingleSizeIsCheckedAndAMixedOneIsNot) {
  TFormatString format;
  SetFormatShort(format, kFormatSize, 12);
  // Everything is switched off first, so an item found enabled below was enabled by the two
  // manager calls and not left on from before.
  DisableAllMenuItems();
  Manager().EnableApplicationCommands();
  Manager().SetUpMenus(format, nullptr, nullptr);
  EXPECT_TRUE(IsCommandEnabled(cOtherSize));
  // The size commands carry the points as an offset from 9500: 9512 is checked for size 12 here,
  // and 9518 sets size 18 in a later test.
  EXPECT_TRUE(Checked(kSizeMenu, ItemOf(9512)));
  EXPECT_FALSE(Checked(kSizeMenu, ItemOf(9510)));
  EXPECT_TRUE(Enabled(kSizeMenu, ItemOf(9524)));
  EXPECT_FALSE(IsCommandEnabled(cFirstStyleBit));  // no face in the format
  // With no style marks passed in, nothing is appended after the fixed items.
  EXPECT_EQ(GetMenuById(kFontMenu)->CountItems(), kFontMenuFixedItems);
  // Mixed: enabled, nothing checked.
  TFormatString mixed;
  // An attribute of length 0 is present but has no value, which is how a selection of several
  // sizes is described. The menu must stay usable while no single size can be called current.
  mixed.SetAttribute(kFormatSize, 0, nullptr);
  DisableAllMenuItems();
  Manager().EnableApplicationCommands();
  Manager().SetUpMenus(mixed, nullptr, nullptr);
  EXPECT_TRUE(Enabled(kSizeMenu, ItemOf(9512)));
  for (int16_t item = 1; item <= kSizeMenuWalkedItems; ++item) EXPECT_FALSE(Checked(kSizeMenu, item));
}

TEST_F(FormatMenus, FacesCheckTheirStylesAndPlain) {
  TFormatString format;
  // The three fields are the styles that apply, the styles that are on, and a mask of the styles
  // the second field speaks for. Here the mask is 1, so only bold is known; the plain case below
  // has no style on and a mask of all bits.
  SetFormatTextFace(format, TextFaceRecord{127, 1, 1});  // bold over the whole selection
  Manager().SetUpMenus(format, nullptr, nullptr);
  EXPECT_TRUE(Checked(kStyleMenu, ItemOf(9401)));
  EXPECT_FALSE(Checked(kStyleMenu, ItemOf(9402)));
  EXPECT_FALSE(Checked(kStyleMenu, 1));
  format.Clear();
  SetFormatTextFace(format, TextFaceRecord{127, 0, 0xFFFFFFFF});
  Manager().SetUpMenus(format, nullptr, nullptr);
  // Item 1 is Plain. It is checked when the face is 0 for all styles, and was not checked above
  // because bold was on.
  EXPECT_TRUE(Checked(kStyleMenu, 1));
  EXPECT_FALSE(Checked(kStyleMenu, ItemOf(9401)));
}

TEST_F(FormatMenus, StyleMarksBecomeFontItemsCheckedWhenTheyMatch) {
  TFormatString format;
  SetFormatShort(format, kFormatFont, 22);
  SetFormatShort(format, kFormatSize, 10);
  SetFormatTextFace(format, TextFaceRecord{127, 0, 0xFFFFFFFF});
  // A mark is font, face and size. The first equals the format in all three (22, 0, 10) and the
  // second in none, so exactly one of the two new items may be checked.
  std::vector<StyleMark> marks{StyleMark{22, 0, 10}, StyleMark{3, 1, 12}};
  Manager().SetUpMenus(format, nullptr, &marks);
  TMenu* font = GetMenuById(kFontMenu);
  ASSERT_EQ(font->CountItems(), kFontMenuFixedItems + 2);
  // Items 3 and 4 are the two marks, appended after the fixed items in the order of the vector.
  EXPECT_TRUE(Checked(kFontMenu, 3));
  EXPECT_FALSE(Checked(kFontMenu, 4));
  EXPECT_NE(font->GetItem(3).text.find("10 pt."), std::string::npos);
  // Choosing a mark gives its font, face and size.
  TFormatString change = format;
  // The change starts as a copy of the selection's format, font 22 and size 10, so finding 3 and
  // 12 afterwards shows that the command replaced those values and did not merely leave them.
  ASSERT_TRUE(Manager().ApplyCommand(font->GetItemCommand(4), change, nullptr));
  int16_t value = 0;
  bool single = false;
  EXPECT_TRUE(GetFormatShort(change, kFormatFont, value, single));
  EXPECT_EQ(value, 3);
  EXPECT_TRUE(GetFormatShort(change, kFormatSize, value, single));
  EXPECT_EQ(value, 12);
}

TEST_F(FormatMenus, ChangeSetsHoldOnlyWhatTheCommandChanges) {
  // Italic for a selection that is all bold: bold stays, italic joins.
  TFormatString format;
  SetFormatTextFace(format, TextFaceRecord{127, 1, 0xFFFFFFFF});
  SetFormatShort(format, kFormatSize, 12);
  // ApplyCommand works in place: the selection's format goes in and the change set comes out. The
  // face in is 1 (bold), italic is 2, so the face out is 1 + 2 = 3, with a mask of 2 because
  // italic is the only style being changed.
  ASSERT_TRUE(Manager().ApplyCommand(9402, format, nullptr));
  TextFaceRecord face;
  bool single = false;
  ASSERT_TRUE(GetFormatTextFace(face, format, single));
  EXPECT_EQ(face, (TextFaceRecord{127, 3, 2}));
  int16_t size = 0;
  // Size 12 was in the format on the way in. Had it stayed, choosing italic would also set the
  // size of the text.
  EXPECT_FALSE(GetFormatShort(format, kFormatSize, size, single));
  // A colour item: pen and text colours alike.
  TFormatString colour;
  ASSERT_TRUE(Manager().ApplyCommand(MenuItemCommand(kColourMenu, 7), colour, nullptr));
  RGBColor pen, text;
  EXPECT_TRUE(GetFormatRGB(colour, kFormatPenColor, pen, single));
  EXPECT_TRUE(GetFormatRGB(colour, kFormatTextForeColor, text, single));
  EXPECT_EQ(pen, (RGBColor{0xDD6B, 0x08C2, 0x06A2}));
  EXPECT_EQ(pen, text);
  // The last fill item: not filled, white pattern.
  TFormatString fill;
  // No fill is a value of its own and not a missing attribute, so the getter must answer true with
  // a record whose filled byte is 0.
  ASSERT_TRUE(Manager().ApplyCommand(MenuItemCommand(kFillMenu, kNoFillItem), fill, nullptr));
  FillPatternRecord record;
  ASSERT_TRUE(GetFormatFillPattern(record, fill, single));
  EXPECT_EQ(record.filled, 0);
  // A cancelled dialog leaves nothing to apply.
  FakeDialogs dialogs;
  // The answer is queued before the command, because the dialog runs inside ApplyCommand.
  dialogs.Expect(FakeDialog{.dismisser = 'cncl'});
  TFormatString other;
  // False tells the caller that there is no change set, so no command should be made from the
  // format.
  EXPECT_FALSE(Manager().ApplyCommand(cOtherSize, other, nullptr));
  EXPECT_TRUE(TFormatManager::IsFormatCommand(9219));
  EXPECT_TRUE(TFormatManager::IsFormatCommand(9512));
  EXPECT_FALSE(TFormatManager::IsFormatCommand(101));
}

// A view whose whole selection is one size of text, applied as the formats say.
class TSizedView : public TDocumentView {
 public:
  MCopyable* Clone(TEventHandler*) const override { return nullptr; }
  void GetSelectionFormat(TFormatString& format, int16_t) override { SetFormatShort(format, kFormatSize, fSize); }
  // A null format changes nothing. GetFormatShort writes fSize only if the format holds a size
  // with a value, so an absent or mixed size keeps the present one.
  void ApplyFormat(const TFormatString* format, int16_t, bool) override {
    bool single = false;
    if (format != nullptr) GetFormatShort(*format, kFormatSize, fSize, single);
  }
  // The size is the view's whole format state. The reader must take exactly the two bytes written
  // here.
  void WriteFormatData(CStream_AC& stream, int16_t) override { stream.WriteShort(fSize); }
  void ReadFormatData(CStream_AC& stream, int16_t, bool) override { fSize = stream.ReadShort(); }
  int16_t fSize = 12;
};

TEST_F(FormatMenus, AChosenSizeIsOneUndoableCommand) {
  TSizedView view;
  view.EnableMenuCommands();
  EXPECT_TRUE(Checked(kSizeMenu, ItemOf(9512)));
  // This is one format shared by the program, not a copy: ApplyCommand turns it into the change
  // set, and the command is then built from that same object. The leading :: picks the free
  // function.
  TFormatString& shared = ::GetSelectionFormat();
  ASSERT_TRUE(GetFormatMenus()->ApplyCommand(9518, shared, nullptr));
  TDocumentFormatCommand command(9518, &view, &shared);
  // The steps are called directly, without an application, and the size goes 12, 18, 12, 18.
  command.DoPerform();
  EXPECT_EQ(view.fSize, 18);
  command.DoUndo();
  EXPECT_EQ(view.fSize, 12);
  command.DoRedo();
  EXPECT_EQ(view.fSize, 18);
}

// A format chosen where no menu item has text of its own names its menu for Undo and Redo: a
// fill pattern, a line style or width, and a choice in the font panel. (Undo read "Undo *",
// "Undo %1", "Undo #4" and a bare "Undo".)
TEST_F(FormatMenus, FormatsWithoutTextOfTheirOwnAreNamedForUndoAndRedo) {
  TApplication app;
  app.SetUpMenuBar();
  ASSERT_NE(GetMenuBarMenus().size(), 0u);
  struct Case {
    // A function and not a plain number, because the font panel case must hand its choice to the
    // manager at the moment of choosing, after the view has set up the menus.
    std::function<CommandNumber()> choose;  // readies the choice and answers its command
    const char* name;
  };
  const Case cases[] = {
      {[] { return MenuItemCommand(kFillMenu, 3); }, "Fill"},
      {[] { return MenuItemCommand(kLinesMenu, 5); }, "Lines"},
      {[] { return MenuItemCommand(kLinesMenu, 12); }, "Lines"},
      {[this] {
         // Leaves the panel's choice with the manager, to be picked up when cFontPanelChoice is
         // handled.
         Manager().HandleFontPanelEvent(0, 0, 24);
         return cFontPanelChoice;
       },
       "Font"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSizedView view;
    view.EnableMenuCommands();
    ASSERT_TRUE(view.HandleMenuCommand(c.choose()));
    ASSERT_NE(app.GetLastCommand(), nullptr);
    // The Undo and Redo texts are refreshed when the menus are set up, so this is called after the
    // command and again after the undo.
    app.SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cUndo), std::string("Undo ") + c.name);
    app.UndoLastCommand();
    app.SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cRedo), std::string("Redo ") + c.name);
    // Ends the command while the view it was made for still exists; the view is local to one pass
    // of the loop.
    app.CommitLastCommand();
  }
}

TEST_F(FormatMenus, LineWalkersReadTheMarkedItems) {
  LineStyleItemIterator styles(kLinesMenu);
  std::vector<int16_t> values;
  // The walker's position is an item number counted from 1, so 0 can serve as the end.
  for (int16_t item = styles.GetCurrent(); item != 0; item = styles.Next()) values.push_back(styles.GetItemValue());
  EXPECT_EQ(values, (std::vector<int16_t>{0, 1, 2, 3}));
  LineWidthItemIterator widths(kLinesMenu);
  EXPECT_EQ(widths.GetCurrent(), 9);
  // A menu that does not exist gives 0 at once, so a loop like the one above would not run at all.
  MenuItemIterator none(12345, 1);
  EXPECT_EQ(none.GetCurrent(), 0);
  // The fill palette put one item per pattern in front of its own.
  EXPECT_EQ(GetMenuById(kFillMenu)->CountItems(), 37);
}

// ---- Style sheets ----

TStyleSheet SheetOfSize(int16_t size) {
  // The sheet holds a single style whose size acts as a fingerprint: after reading a file back,
  // the size tells which sheet was stored there.
  TStyleSheet sheet;
  TFormatString format;
  SetFormatShort(format, kFormatSize, size);
  sheet.AddStyle(kGeneralStyleKey, format);
  return sheet;
}

std::vector<Str255> SheetItems() {
  std::vector<Str255> names;
  TMenu* menu = GetMenuById(kStyleSheetMenu);
  // Menu items count from 1 and the fixed ones come first, so the sheet names run from just after
  // them to the last item.
  for (int16_t i = kStyleSheetFixedItems + 1; i <= menu->CountItems(); ++i) names.push_back(menu->GetItem(i).text);
  return names;
}

TEST_F(FormatMenus, StyleSheetsAreStoredSortedAndReadBack) {
  TStyleSheetManager& sheets = *GetStyleSheetManager();
  // Saved out of alphabetical order on purpose, so that the order of the menu can only come from
  // sorting.
  ASSERT_TRUE(sheets.SaveStyleSheet("Cyan", SheetOfSize(9)));
  ASSERT_TRUE(sheets.SaveStyleSheet("Amber", SheetOfSize(10)));
  ASSERT_TRUE(sheets.SaveStyleSheet("Beige", SheetOfSize(14)));
  EXPECT_EQ(SheetItems(), (std::vector<Str255>{"Amber", "Beige", "Cyan"}));
  // The popup menu has to follow the same list as the main one.
  EXPECT_EQ(GetMenuById(kStylePopupMenu)->CountItems(), kStyleSheetFixedItems + 3);
  TStyleSheet read;
  read.ReadFromFile("Beige");
  TFormatString format;
  ASSERT_TRUE(read.GetStyle(kGeneralStyleKey, format));
  int16_t size = 0;
  bool single = false;
  GetFormatShort(format, kFormatSize, size, single);
  EXPECT_EQ(size, 14);
  // The list is read again from the folder as the program comes to the front.
  sheets.LoadStyleSheetNames();
  EXPECT_EQ(SheetItems().size(), 3u);
  // Choosing a sheet's item reads its file.
  TStyleSheet chosen = SheetOfSize(1);
  // The first item after the fixed ones is Amber, the first name in sorted order.
  sheets.DoStyleSheetCommand(GetMenuById(kStyleSheetMenu)->GetItemCommand(kStyleSheetFixedItems + 1), chosen);
  EXPECT_EQ(chosen.GetCount(), 1);
}

TEST_F(FormatMenus, SavingUnderATakenNameAsksAndDecliningLetsTheUserRename) {
  TStyleSheetManager& sheets = *GetStyleSheetManager();
  ASSERT_TRUE(sheets.SaveStyleSheet("Report", SheetOfSize(9)));
  // The dialogs are answered in the order queued: the name Report is taken, replacing it is
  // declined, the naming dialog returns and Report 2 is accepted. Pending at 0 shows that all
  // three came up.
  FakeDialogs dialogs;
  dialogs.Expect(FakeDialog{.dismisser = 'okbt', .user = [](FakeDialog& d) { d.texts['dets'] = "Report"; }});
  dialogs.Expect(FakeDialog{.dismisser = 'cncl'});  // do not replace
  dialogs.Expect(FakeDialog{.dismisser = 'okbt', .user = [](FakeDialog& d) { d.texts['dets'] = "Report 2"; }});
  sheets.DefineStyleSheet(SheetOfSize(24));
  EXPECT_EQ(dialogs.Pending(), 0u);
  EXPECT_EQ(SheetItems(), (std::vector<Str255>{"Report", "Report 2"}));
  TStyleSheet kept;
  // Size 9 is the first sheet and 24 the refused one.
  kept.ReadFromFile("Report");
  TFormatString format;
  kept.GetStyle(kGeneralStyleKey, format);
  int16_t size = 0;
  bool single = false;
  GetFormatShort(format, kFormatSize, size, single);
  EXPECT_EQ(size, 9);  // the declined replacement left it alone
}

TEST_F(FormatMenus, NamesThatWouldLeaveTheFolderAreRefused) {
  TStyleSheetManager& sheets = *GetStyleSheetManager();
  for (const char* name : {"../escape", "a/b", ".hidden", "..", ""}) {
    EXPECT_FALSE(sheets.SaveStyleSheet(name, SheetOfSize(9))) << name;
    TStyleSheet sheet;
    // Reading applies the same rule as saving, but reports it as an error where saving answers
    // false.
    EXPECT_EQ(ErrorOf([&] { sheet.ReadFromFile(name); }), bdNamErr) << name;
  }
  // The length is given because the plain constructor would stop at the zero byte and leave "nul",
  // an acceptable name. The whole is 3 + 1 + 4 = 8 characters.
  EXPECT_FALSE(sheets.SaveStyleSheet(std::string("nul\0name", 8), SheetOfSize(9)));
  // This is where "../escape" would have landed, one level above the sheets.
  EXPECT_FALSE(fs::exists(SheetFolder().parent_path() / "escape"));
  EXPECT_TRUE(SheetItems().empty());
  // Typed in the dialog: the message, then the dialog again.
  FakeDialogs dialogs;
  dialogs.Expect(FakeDialog{.dismisser = 'okbt', .user = [](FakeDialog& d) { d.texts['dets'] = "../x"; }});
  // Answers the dialog that comes back after the message; cancelling is what ends the loop of
  // asking.
  dialogs.Expect(FakeDialog{.dismisser = 'cncl'});
  sheets.DefineStyleSheet(SheetOfSize(9));
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0], GetIndString(1008, kBadStyleSheetNameText));
}

TEST_F(FormatMenus, ReadingAMissingSheetMakesNothing) {
  TStyleSheet sheet;
  EXPECT_EQ(ErrorOf([&] { sheet.ReadFromFile("Nowhere"); }), fnfErr);
  // Opening for reading must not create an empty file that would later be listed as a sheet.
  EXPECT_FALSE(fs::exists(SheetFolder() / "Nowhere"));
  EXPECT_EQ(ErrorOf([&] { sheet.ReadFromResource(31000); }), resNotFound);
}

TEST_F(FormatMenus, ASheetThatCannotBeWrittenIsReportedNotAnsweredSaved) {
  // A folder where the file would go: the new file cannot take its place.
  fs::create_directories(SheetFolder() / "Blocked" / "inside");
  TStyleSheetManager& sheets = *GetStyleSheetManager();
  FakeDialogs dialogs;
  // The folder counts as an existing sheet of that name, so the question about replacing comes up.
  // Agreeing to it lets the save go on to the write that fails.
  dialogs.Expect(FakeDialog{.dismisser = 'repl'});
  // The failure has to arrive as an error; ErrorOf gives 0 when nothing is thrown.
  EXPECT_NE(ErrorOf([&] { sheets.SaveStyleSheet("Blocked", SheetOfSize(9)); }), 0);
  EXPECT_TRUE(fs::is_directory(SheetFolder() / "Blocked"));
  // No scratch file is left beside it.
  int files = 0;
  // Looks only at the top level and skips the Blocked folder itself, so a count above 0 would mean
  // a leftover file.
  for (const auto& entry : fs::directory_iterator(SheetFolder())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 0);
}

}  // namespace
