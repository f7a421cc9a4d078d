/*
 * Drives the lists of custom colours and numeric formats through their files, menus and dialogs
 * without a user. A list keeps its entries, the tail of its menu and, after a save, its file in
 * step, so a test changes one of them and checks the others. Dialogs are queued with Expect in the
 * order the code will pose them, and what they showed is read back from Posed(). Alerts are
 * recorded and answered by the fixture, while load failures arrive as exceptions.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeDialogs.h"
#include "tests/support/TestSupport.h"
#include "ui/Colors.h"
#include "ui/NumericFormatList.h"

namespace fs = std::filesystem;
using quillon::test::FakeDialog;
using quillon::test::FakeDialogs;
using quillon::test::FakeMenus;
using quillon::test::HexBytes;
using quillon::test::ReadFileBytes;
using quillon::test::ToHex;
using quillon::test::WriteFileBytes;

namespace {

// Puts expected bytes into the same form as ToHex gives for a file, so literals can be spaced by
// field.
std::string H(const std::string& hex) { return ToHex(HexBytes(hex)); }

// The data folders of a throw-away preferences path, the colour and numeric-format menus with
// their fixed items, scripted dialogs and recorded alerts.
class FormatLists : public ::testing::Test {
 protected:
  // The data folders come first because ListFile needs the registry. The menus get 12 and 4 fixed
  // items, so a list's own entries start at item 13 in the colour menu and item 5 in the format
  // menu.
  void SetUp() override {
    InitPreferencesAndDataFolders();
    fMenus.menus[kColorMenu] = std::vector<Str255>(12, "fixed");
    fMenus.menus[kNumericFormatMenu] = std::vector<Str255>(4, "fixed");
    // The handler reads fAlertAnswer when an alert appears, so a test can change its answer
    // midway. It captures the fixture, which is why TearDown has to remove it.
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert);
      return fAlertAnswer;
    });
    fs::remove(ListFile(1));
    fs::remove(ListFile(2));
  }
  void TearDown() override {
    SetAlertPresenter({});
    SetColorPicker({});
    // The list files (some of them damaged on purpose) go, so that the next test to read the
    // data folders finds none of them.
    std::vector<fs::path> lists;
    // The paths are found through the registry, so they are collected before the folders are
    // freed. The null check covers a setup that did not get as far as creating it.
    if (gDataFolderRegistry != nullptr) lists = {ListFile(1), ListFile(2)};
    FreePreferencesAndDataFolders();
    for (const fs::path& list : lists) fs::remove(list);
  }
  // Item 1 is the colour file and item 2 the numeric-format file. The name comes from a string
  // list in Mac Roman and is converted for the file system.
  static fs::path ListFile(int16_t item) {
    return gDataFolderRegistry->LocateFolderPath(kMiscDataFolder) /
           MacRomanToUTF8(GetIndString(kFormatListFileNames, item));
  }
  static std::vector<Str255> Names(const TItemList& list) {
    std::vector<Str255> names;
    for (int32_t i = 1; i <= list.GetCount(); ++i) names.push_back(list.GetItemName(i));
    return names;
  }
  // Returns the menu items after the fixed ones, in menu order. The menu must hold at least that
  // many items, or the start iterator would lie beyond the end.
  std::vector<Str255> Mirrored(int16_t menu, size_t fixed) {
    auto& m = fMenus.menus[menu];
    return std::vector<Str255>(m.begin() + long(fixed), m.end());
  }
  // Gives 0 when nothing was thrown. An exception whose own code is 0 is reported as 1, so that it
  // can't be mistaken for success. The silent flag is written only when a CException_AC is caught;
  // other exceptions pass through and fail the test.
  static int32_t ErrorOfLoad(const std::function<void()>& load, bool& silent) {
    try {
      load();
    } catch (const CException_AC& e) {
      silent = e.IsSilent();
      return e.GetError() == 0 ? 1 : e.GetError();
    }
    return 0;
  }

  FakeMenus fMenus;
  FakeDialogs fDialogs;
  std::vector<AlertContent> fAlerts;
  int16_t fAlertAnswer = 1;
};

// The names are added out of order and differ in case: by byte value "B" (0x42) would precede "a"
// (0x61), so the result shows a sort that ignores case. Positions count from 1, and each colour
// moves with its name.
TEST_F(FormatLists, ColoursAreSortedAndMirroredAfterTheFixedItems) {
  TCustomColorList colors;
  colors.AddColor("B", RGBColor{1, 1, 1});
  colors.AddColor("a", RGBColor{2, 2, 2});
  EXPECT_EQ(Names(colors), (std::vector<Str255>{"a", "B"}));
  EXPECT_EQ(Mirrored(kColorMenu, 12), (std::vector<Str255>{"a", "B"}));
  EXPECT_TRUE(colors.IsChanged());
  EXPECT_EQ(colors.GetEntryColor(2), (RGBColor{1, 1, 1}));
  colors.DeleteColor(1);
  EXPECT_EQ(Mirrored(kColorMenu, 12), (std::vector<Str255>{"B"}));
}

TEST_F(FormatLists, ColourFileRoundTrip) {
  TCustomColorList colors;
  colors.AddColor("Sky", RGBColor{0x1111, 0x2222, 0x3333});
  colors.AddColor("Ash", RGBColor{0x4444, 0x5555, 0x6666});
  // The file holds eight stamp bytes, a four-byte count, then for each entry a length byte, the
  // name and three 16-bit colour parts. Ash is written first because entries are saved in sorted
  // order, not in the order added.
  colors.Save();
  EXPECT_FALSE(colors.IsChanged());
  EXPECT_EQ(ToHex(ReadFileBytes(ListFile(1))),
            H("01509005 00000006 00000002 03 417368 444455556666 03 536B79 111122223333"));
  FInfo info;
  ASSERT_EQ(FSpGetFInfo(SpecFromPath(ListFile(1)), info), noErr);
  EXPECT_EQ(info.fdType, kListFileType);

  // The first list is still alive, so its items must leave the menu before a second list fills the
  // same one; otherwise the menu would hold both sets.
  colors.RemoveItemsFromMenu();  // one list per menu
  TCustomColorList again;
  again.Load();
  EXPECT_EQ(Names(again), (std::vector<Str255>{"Ash", "Sky"}));
  EXPECT_EQ(again.GetEntryColor(2), (RGBColor{0x1111, 0x2222, 0x3333}));
  EXPECT_FALSE(again.IsChanged());
  // Loading again replaces what the list and its menu hold.
  again.Load();
  EXPECT_EQ(Mirrored(kColorMenu, 12), (std::vector<Str255>{"Ash", "Sky"}));
  // An unchanged list writes nothing.
  fs::remove(ListFile(1));
  again.Save();
  EXPECT_FALSE(fs::exists(ListFile(1)));
}

// Adding sorts but loading does not: "z" stays ahead of "a", in the list and in the menu.
TEST_F(FormatLists, RecordsAreReadInFileOrder) {
  WriteFileBytes(ListFile(1), HexBytes("01509005 00000006 00000002 01 7A 000000000000 01 61 FFFFFFFFFFFF"));
  TCustomColorList colors;
  colors.Load();
  EXPECT_EQ(Names(colors), (std::vector<Str255>{"z", "a"}));
  EXPECT_EQ(Mirrored(kColorMenu, 12), (std::vector<Str255>{"z", "a"}));
}

TEST_F(FormatLists, OldColourFilesHoldFixedRecords) {
  // Builds a 512-byte record: a length byte and name padded to 256 bytes, the colour at offset
  // 256, then filler. The filler is non-zero, so a reader using a wrong offset or record size gets
  // visibly wrong values.
  auto record = [](const std::string& name, const std::string& rgb) {
    std::string r(1, char(name.size()));
    r += name;
    r.resize(256, '\0');
    r += HexBytes(rgb);
    r.resize(512, '\x7F');
    return r;
  };
  WriteFileBytes(ListFile(1), HexBytes("01507FFF 00000006 00000002") + record("Rose", "FFFF00008000") +
                                  record("Moss", "0000 8000 0000"));
  TCustomColorList colors;
  colors.Load();
  ASSERT_EQ(colors.GetCount(), 2);
  EXPECT_EQ(colors.GetItemName(1), "Rose");
  EXPECT_EQ(colors.GetEntryColor(1), (RGBColor{0xFFFF, 0, 0x8000}));
  EXPECT_EQ(colors.GetItemName(2), "Moss");
}

TEST_F(FormatLists, BadStampShowsOneAlertAndLeavesTheListEmpty) {
  TCustomColorList colors;
  // An entry is present beforehand so that the test can tell a list emptied by the failed load
  // from one that never held anything.
  colors.AddColor("Kept", RGBColor{});
  // Written by a version that this one cannot read.
  WriteFileBytes(ListFile(1), HexBytes("7FFF0000 7FFF0000 00000001 01 61 000000000000"));
  bool silent = false;
  // The 1 stands for an exception without an error code of its own. It is silent because the alert
  // has already been shown, so whoever catches it need not report it again.
  EXPECT_EQ(ErrorOfLoad([&] { colors.Load(); }, silent), 1);
  EXPECT_TRUE(silent);
  EXPECT_EQ(colors.GetCount(), 0);
  EXPECT_TRUE(Mirrored(kColorMenu, 12).empty());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0].id, 1002);
  EXPECT_NE(fAlerts[0].message.find(GetIndString(kFormatListContexts, 1)), std::string::npos);
  EXPECT_TRUE(fs::exists(ListFile(1)));  // the file is left for the version that wrote it
}

// A list whose file this version could not read starts empty; saving the user's additions would
// lose what the file holds, so the file is replaced only when the user agrees.
TEST_F(FormatLists, AListFileThatCouldNotBeReadIsReplacedOnlyWhenTheUserAgrees) {
  const std::string newer = HexBytes("7FFF0000 7FFF0000 00000001 01 61 000000000000");
  TCustomColorList colors;
  WriteFileBytes(ListFile(1), newer);
  bool silent = false;
  ErrorOfLoad([&] { colors.Load(); }, silent);
  EXPECT_TRUE(colors.IsFileUnreadable());
  // Save writes only a changed list, so an entry is added to make it reach the question about the
  // file.
  colors.AddColor("Mine", RGBColor{1, 2, 3});
  // Drops the alert raised by the load, so that the counts below concern saving only.
  fAlerts.clear();
  fAlertAnswer = 1;  // keep the file
  colors.Save();
  EXPECT_EQ(ReadFileBytes(ListFile(1)), newer);
  // Keeping the file leaves the list marked as changed, so the next Save asks again instead of
  // losing the addition unnoticed.
  EXPECT_TRUE(colors.IsChanged());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0].id, kReplaceUnreadableListAlert);
  EXPECT_EQ(fAlerts[0].message.find(GetIndString(kFormatListContexts, 1)), 0u);

  fAlertAnswer = 2;  // replace it
  colors.Save();
  EXPECT_FALSE(colors.IsChanged());
  EXPECT_FALSE(colors.IsFileUnreadable());
  TCustomColorList again(0);
  again.Load();
  EXPECT_EQ(Names(again), (std::vector<Str255>{"Mine"}));
  // Once replaced, later saves ask nothing.
  colors.AddColor("More", RGBColor{});
  colors.Save();
  // One alert for each of the first two saves, none for the third: replacing the file cleared the
  // unreadable mark.
  EXPECT_EQ(fAlerts.size(), 2u);

  // A damaged file is protected the same way; a file read well again clears the mark.
  TNumericFormatList formats(0);
  // The count promises two entries, but the file ends after the first name, before its format.
  WriteFileBytes(ListFile(2), HexBytes("01509005 00000006 00000002 01 61"));
  ErrorOfLoad([&] { formats.Load(); }, silent);
  formats.AddFormat("f", kDefaultNumericFormat);
  fAlertAnswer = 1;
  formats.Save();
  EXPECT_EQ(ToHex(ReadFileBytes(ListFile(2))), H("01509005 00000006 00000002 01 61"));
  // With the file gone there is nothing left to protect, so loading a missing file clears the mark
  // as well.
  fs::remove(ListFile(2));
  formats.Load();
  EXPECT_FALSE(formats.IsFileUnreadable());
}

TEST_F(FormatLists, MissingEmptyAndDamagedFiles) {
  TCustomColorList colors;
  colors.AddColor("x", RGBColor{});
  // A missing file is not an error: the load empties the list and clears its changed flag.
  colors.Load();  // no file
  EXPECT_EQ(colors.GetCount(), 0);
  EXPECT_FALSE(colors.IsChanged());

  // A file of no bytes is treated as no list at all, and Load deletes it without throwing.
  WriteFileBytes(ListFile(1), "");
  colors.Load();
  EXPECT_FALSE(fs::exists(ListFile(1)));

  // Starts as true so that the check below proves the exception really set it to false.
  bool silent = true;
  // The first two counts can't be met by the bytes present. In the third, one entry is complete
  // and the next claims a five-character name with one byte left; the good entry must be dropped
  // too, so a failed load leaves no partial list.
  for (const char* damaged : {"01509005 00000006 7FFFFFFF 01 61", "01509005 00000006 FFFFFFFF",
                              "01509005 00000006 00000002 01 61 000000000000 05 61"}) {
    WriteFileBytes(ListFile(1), HexBytes(damaged));
    EXPECT_NE(ErrorOfLoad([&] { colors.Load(); }, silent), 0) << damaged;
    EXPECT_FALSE(silent);
    EXPECT_EQ(colors.GetCount(), 0) << damaged;
    EXPECT_TRUE(Mirrored(kColorMenu, 12).empty());
  }
  // Unlike a bad stamp, damage raises no alert from the list itself; the exception is not silent,
  // and reporting is left to its catcher.
  EXPECT_TRUE(fAlerts.empty());
}

// Items 1 to 4 have no colour, 5 to 12 have built-in ones, and from 13 on they map to list
// entries, so item 13 is entry 1. The map consults the list at each call and sees colours added
// after it was built.
TEST_F(FormatLists, MenuColorMap) {
  TCustomColorList colors;
  MenuColorMap map(&colors);
  for (int16_t item = 1; item <= 4; ++item) EXPECT_FALSE(map.HasItemColor(item));
  for (int16_t item = 5; item <= 12; ++item) EXPECT_TRUE(map.HasItemColor(item)) << item;
  EXPECT_EQ(map.GetItemColor(5), (RGBColor{0, 0, 0}));
  EXPECT_EQ(map.GetItemColor(6), (RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_FALSE(map.HasItemColor(13));
  colors.AddColor("teal", RGBColor{0, 0x8000, 0x8000});
  EXPECT_TRUE(map.HasItemColor(13));
  EXPECT_EQ(map.GetItemColor(13), (RGBColor{0, 0x8000, 0x8000}));
  // GetItemColor gives a default colour for an item without one, so only HasItemColor can tell
  // whether the item really has a colour.
  EXPECT_FALSE(map.HasItemColor(14));
  EXPECT_EQ(map.GetItemColor(14), (RGBColor{}));

  // A later entry for the same item replaces an earlier one; items up to the largest named.
  std::string table = HexBytes("0003") + HexBytes("0060 0005 111111111111") + std::string(20, '\0') +
                      HexBytes("0060 0007 222222222222") + std::string(20, '\0') +
                      HexBytes("0000 0005 333333333333") + std::string(20, '\0');
  std::vector<RGBColor> colours = MenuColorMap::ParseColorTable(table);
  // The result is indexed by item number, so a largest item of 7 needs eight elements, and items
  // not named keep the default colour. An entry takes 30 bytes. The shortened table below claims
  // nine entries but has 32 bytes, enough for one entry, which names item 5 and so gives six
  // elements.
  ASSERT_EQ(colours.size(), 8u);
  EXPECT_EQ(colours[5], (RGBColor{0x3333, 0x3333, 0x3333}));
  EXPECT_EQ(colours[6], (RGBColor{}));
  // A count beyond the bytes reads only the whole entries.
  EXPECT_EQ(MenuColorMap::ParseColorTable(HexBytes("0009") + table.substr(2, 32)).size(), 6u);
  EXPECT_TRUE(MenuColorMap::ParseColorTable("").empty());
}

// Follows the path of a name conflict: the name dialog returns "Rust", the list already has it,
// the alert is answered with its first button, and a second dialog asks for another name.
TEST_F(FormatLists, NewColourWithATakenNameAsksForAUniqueName) {
  TCustomColorList colors;
  colors.AddColor("Rust", RGBColor{});
  FakeDialog named;
  named.user = [](FakeDialog& d) { d.texts['name'] = "Rust"; };
  fDialogs.Expect(named);
  FakeDialog unique;
  unique.user = [](FakeDialog& d) { d.texts['name'] = "Rust 2"; };
  fDialogs.Expect(unique);
  Str255 name;
  RGBColor rgb{1, 2, 3};
  // Passing false means that a selection exists. Its colour comes in through rgb and 'sele' starts
  // switched on, so no picker is needed.
  EXPECT_TRUE(colors.AskNewColor(false, name, rgb));
  EXPECT_EQ(name, "Rust 2");
  EXPECT_EQ(rgb, (RGBColor{1, 2, 3}));  // the selection's colour stays
  ASSERT_EQ(fDialogs.Posed().size(), 2u);
  EXPECT_EQ(fDialogs.Posed()[0].view, kAskColorNameView);
  EXPECT_TRUE(fDialogs.Posed()[0].on.at('sele'));
  EXPECT_EQ(fDialogs.Posed()[1].view, kItemNameDialogView);
  EXPECT_EQ(fDialogs.Posed()[1].title, "Add Unique Color");
  EXPECT_EQ(fDialogs.Posed()[1].texts.count('text'), 1u);
  EXPECT_EQ(fAlerts.size(), 1u);

  // Declining the conflict alert's first button ends it.
  fAlertAnswer = 2;
  // Only one dialog is queued, because the answer 2 ends the request before a unique name is asked
  // for.
  fDialogs.Expect(named);
  name.clear();
  EXPECT_FALSE(colors.AskNewColor(false, name, rgb));
}

TEST_F(FormatLists, PickingAColourWithoutASelection) {
  SetColorPicker([](const Str255& prompt, RGBColor& rgb) {
    EXPECT_EQ(prompt, GetIndString(kFormatPromptsList, 5));
    rgb = RGBColor{9, 9, 9};
    return true;
  });
  TCustomColorList colors;
  FakeDialog named;
  named.user = [](FakeDialog& d) { d.texts['name'] = "Slate"; };
  fDialogs.Expect(named);
  Str255 name;
  RGBColor rgb;
  // Passing true means there is no selection to take a colour from, so 'sele' is dimmed, 'pick' is
  // on, and the picker supplies the colour.
  EXPECT_TRUE(colors.AskNewColor(true, name, rgb));
  EXPECT_EQ(rgb, (RGBColor{9, 9, 9}));
  EXPECT_TRUE(fDialogs.Posed()[0].on.at('pick'));
  EXPECT_TRUE(fDialogs.Posed()[0].dimmed.at('sele'));
  FakeDialog cancelled;
  cancelled.dismisser = kCancelButtonID;
  fDialogs.Expect(cancelled);
  EXPECT_FALSE(colors.AskColorName(true, name, rgb));
}

TEST_F(FormatLists, RemovingColours) {
  TCustomColorList colors;
  for (const char* n : {"a", "b", "c"}) colors.AddColor(n, RGBColor{});
  // Saving clears the changed flag, so that the checks below see only the effect of the removals.
  colors.Save();
  fDialogs.Expect(FakeDialog{});  // nothing selected
  colors.RemoveColors();
  EXPECT_FALSE(colors.IsChanged());
  EXPECT_EQ(fDialogs.Posed()[0].view, kRemoveColorsView);
  EXPECT_EQ(fDialogs.Posed()[0].shownList, &colors);
  FakeDialog chosen;
  // The rows refer to the list as it was shown. If row 1 went first and the numbers were then
  // applied to the shorter list, "c" would have moved to 2 and row 3 would miss it.
  chosen.selectedRows = {1, 3};
  fDialogs.Expect(chosen);
  colors.RemoveColors();
  EXPECT_TRUE(colors.IsChanged());
  EXPECT_EQ(Names(colors), (std::vector<Str255>{"b"}));
  EXPECT_EQ(Mirrored(kColorMenu, 12), (std::vector<Str255>{"b"}));
}

TEST_F(FormatLists, NumericFormatFileRoundTripAndOldRecords) {
  TNumericFormatList formats;
  formats.AddFormat("Money", NumericFormat{kFixedNumbers, '$', 2});
  formats.AddFormat("Exact", NumericFormat{kFloatingNumbers, 0, 17});
  formats.Save();
  // After each name come four bytes: style, sign character and a 16-bit digit count. Money is 01
  // for fixed, 24 for '$' and 0002; Exact is 00 for floating, 00 for no sign and 0011, which is
  // 17.
  EXPECT_EQ(ToHex(ReadFileBytes(ListFile(2))),
            H("01509005 00000006 00000002 05 4578616374 00000011 05 4D6F6E6579 01240002"));
  EXPECT_EQ(Mirrored(kNumericFormatMenu, 4), (std::vector<Str255>{"Exact", "Money"}));
  TNumericFormatList again;
  again.Load();
  EXPECT_EQ(again.GetEntryFormat(2), (NumericFormat{kFixedNumbers, '$', 2}));

  std::string old = HexBytes("01507FFF 00000006 00000001");
  std::string record = std::string(1, '\4') + "Pct%";
  // The old layout pads the name to 256 bytes and the whole record to 512, with the same four
  // format bytes at offset 256.
  record.resize(256, '\0');
  record += HexBytes("0125 0001");
  record.resize(512, '\0');
  WriteFileBytes(ListFile(2), old + record);
  again.Load();
  ASSERT_EQ(again.GetCount(), 1);
  EXPECT_EQ(again.GetItemName(1), "Pct%");
  EXPECT_EQ(again.GetEntryFormat(1), (NumericFormat{kFixedNumbers, '%', 1}));

  WriteFileBytes(ListFile(2), HexBytes("01509005 01600000 00000000"));  // damaged stamp
  bool silent = false;
  EXPECT_EQ(ErrorOfLoad([&] { again.Load(); }, silent), 1);
  // The entry read just before is gone: a rejected stamp empties this list too, and the alert
  // names it by the second context string.
  EXPECT_EQ(again.GetCount(), 0);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].message.find(GetIndString(kFormatListContexts, 2)), std::string::npos);
}

TEST_F(FormatLists, NumericFormatDialog) {
  FakeDialog dialog;
  dialog.texts['samp'] = "1234.5678";
  // The callback plays the user. Its codes are translated back into a format: 'flot' gives the
  // floating style, ' sg%' the percent sign and 'numb' the digits.
  dialog.user = [](FakeDialog& d) {
    d.choices['styl'] = 'flot';
    d.choices['sign'] = ' sg%';
    d.numbers['numb'] = 4;
  };
  fDialogs.Expect(dialog);
  NumericFormat format{kFixedNumbers, '$', 2};
  EXPECT_TRUE(AskNumericFormat(format));
  EXPECT_EQ(format, (NumericFormat{kFloatingNumbers, '%', 4}));
  const FakeDialog& shown = fDialogs.Posed()[0];
  EXPECT_EQ(shown.view, kNumericFormatDialogView);
  // The sample is shown in the format passed in, not the one chosen afterwards: 1234.5678 with '$'
  // and two fixed digits is rounded to $1234.57.
  EXPECT_EQ(shown.shownTexts.at('samp'), "$1234.57");
  EXPECT_EQ(shown.shownTexts.at('digs'), GetIndString(kFormatPromptsList, 11));
  EXPECT_FALSE(shown.dimmed.at('digs'));

  FakeDialog cancelled;
  cancelled.texts['samp'] = "1,234.5";
  cancelled.dismisser = kCancelButtonID;
  fDialogs.Expect(cancelled);
  format = kDefaultNumericFormat;
  // Cancelling returns false and leaves the caller's format as it was.
  EXPECT_FALSE(AskNumericFormat(format));
  EXPECT_EQ(format, kDefaultNumericFormat);
  EXPECT_EQ(fDialogs.Posed()[1].shownTexts.at('samp'), "1,234.5");  // shown as entered
  EXPECT_TRUE(fDialogs.Posed()[1].dimmed.at('digs'));
  EXPECT_EQ(fDialogs.Posed()[1].choices.at('sign'), IDType(' sgn'));
}

// Three dialogs are posed in the order queued: the name, then the format because 'pick' was
// switched on, and last a unique name because "Money" is taken. The alert between them gets the
// default answer 1, which lets the request go on.
TEST_F(FormatLists, NamingAndRemovingNumericFormats) {
  TNumericFormatList formats;
  formats.AddFormat("Money", NumericFormat{kFixedNumbers, '$', 2});
  formats.Save();
  FakeDialog named;
  named.user = [](FakeDialog& d) {
    d.texts['name'] = "Money";
    d.on['pick'] = true;
  };
  fDialogs.Expect(named);
  FakeDialog format;
  format.user = [](FakeDialog& d) {
    d.choices['styl'] = 'fixd';
    d.choices['sign'] = ' sgn';
    d.numbers['numb'] = 0;
  };
  fDialogs.Expect(format);
  FakeDialog unique;
  unique.user = [](FakeDialog& d) { d.texts['name'] = "Whole"; };
  fDialogs.Expect(unique);
  Str255 name;
  NumericFormat chosen = kDefaultNumericFormat;
  EXPECT_TRUE(formats.AskNewFormat(true, name, chosen));
  EXPECT_EQ(name, "Whole");
  // The ' sgn' choice means no sign character, so the sign field becomes 0.
  EXPECT_EQ(chosen, (NumericFormat{kFixedNumbers, 0, 0}));
  ASSERT_EQ(fDialogs.Posed().size(), 3u);
  EXPECT_EQ(fDialogs.Posed()[0].view, kAskFormatNameView);
  EXPECT_EQ(fDialogs.Posed()[1].view, kNumericFormatDialogView);
  EXPECT_EQ(fDialogs.Posed()[2].title, "Add Unique Numeric");
  EXPECT_EQ(fDialogs.Posed()[2].shownTexts.at('text'), GetIndString(kFormatPromptsList, 7));

  FakeDialog remove;
  remove.selectedRows = {1};
  fDialogs.Expect(remove);
  formats.RemoveFormats();
  EXPECT_EQ(fDialogs.Posed()[3].title, "Remove Numeric Format");
  // Removing one row empties the list, which shows that AskNewFormat only returned the name and
  // format and did not add "Whole" itself.
  EXPECT_EQ(formats.GetCount(), 0);
  EXPECT_TRUE(formats.IsChanged());
}

}  // namespace
