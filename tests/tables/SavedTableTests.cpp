// Stored tables by name: extensions of file types, opening table files in the data folders, the
// saved codon table choice and its mapper, and the texts of translations.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/resources/Alerts.h"
#include "tables/CodonTable.h"
#include "tables/PeptideScorer.h"
#include "tables/SavedTables.h"
#include "tables/TableCommands.h"
#include "tables/TableFile.h"
#include "tables/TableTextImport.h"
#include "tests/support/TestSupport.h"
#include "tests/tables/TablesTestSupport.h"

namespace fs = std::filesystem;

// These tests follow stored tables from a bare name to a file and back into the objects that use
// them. The StoredTables fixture builds a bundle holding two shipped tables, then starts the data
// folders, so a lookup by name meets the shipped folder 'Tabl' and the user's folder 'UTab'. Codon
// table choice, mappers, the peptide scorer, text conversion, the list and saving all go through
// those two folders. The chooser callback, the last alert and the folder registry are shared by
// the whole program, so SetUp and TearDown reset them around each fixture test.
TEST(FileTypes, ExtensionsOfFileTypes) {
  EXPECT_EQ(GetExtensionForFileType('Tab5'), ".tb5");
  EXPECT_EQ(GetExtensionForFileType('TEXT'), ".txt");
  EXPECT_EQ(GetExtensionForFileType('PICT'), ".PCT");
  EXPECT_EQ(GetExtensionForFileType('zzzz'), ".???");
}

TEST(FileTypes, StrippingAndRecognisingExtensions) {
  struct Case {
    const char* name;
    const char* stripped;
    bool has;
  } cases[] = {
      {"Yeast.tb5", "Yeast", true},   {"Yeast", "Yeast", false},
      {"Yeast.table", "Yeast.table", false}, {"Human.tb5", "Human", true},
      {"a.b", "a", false},            {"name.", "name.", false},
      {"a.b.cd", "a", true},          {"", "", false},
  };
  // Only short endings count as extensions: "Yeast.table" and "name." stay whole, while "a.b.cd"
  // loses both endings and becomes "a". The two functions must agree, so a name has an extension
  // exactly when stripping changes it.
  for (const Case& c : cases) {
    EXPECT_EQ(StripFileExtension(Str255(c.name)), c.stripped) << c.name;
    EXPECT_EQ(HasFileExtension(c.name), c.has) << c.name;
  }
}

namespace {

// A program bundle whose shipped tables folder holds two codon frequency tables, and the data
// folders made from it in a throw-away home.
class StoredTables : public ::testing::Test {
 protected:
  // The table files are written before the data folders are initialised, so the folders are made
  // from a bundle that already holds them. Clearing the alert last means that an alert a test
  // reads was raised by the test itself.
  void SetUp() override {
    quillon::test::PrepareTables();
    fBundle = std::make_unique<quillon::test::CTestBundle>(fHome.Path());
    Write(fBundle->ShippedTables() / "Yeast.tb5", "CTT", "4");
    Write(fBundle->ShippedTables() / "Ecoli.tb5", "CTG", "50");
    InitPreferencesAndDataFolders();
    ClearLastAlert();
  }
  // The data folders are freed while the bundle they came from still exists. The chooser is
  // cleared because a test may have installed a lambda that refers to its own local variables,
  // which are gone by now.
  void TearDown() override {
    FreePreferencesAndDataFolders();
    fBundle.reset();
    SetSavedTableChooser(nullptr);
  }
  static void Write(const fs::path& path, const char* codon, const char* value) {
    TCodonFrequencyTable t;
    // CodonToIndex counts from 0 and row 0 holds the titles, hence the + 1. Column 2 is the value
    // that a codon mapper later returns for the codon.
    t.SetCellText({CodonToIndex(codon) + 1, 2}, value);
    TFile file('Tab5', 'Quil');
    // A failed ASSERT leaves only this helper, so SetUp would carry on without the file.
    ASSERT_EQ(file.SpecifyPath(path), noErr);
    t.SaveToFile(file);
  }

  // Declared before fBundle, so the folder exists before the bundle and is removed after it.
  quillon::test::TempDir fHome;
  std::unique_ptr<quillon::test::CTestBundle> fBundle;
};

}  // namespace

TEST_F(StoredTables, OpenTableFileLooksInShippedThenUserTables) {
  // The bare name gets ".tb5" from the type 'Tab5', and folder 0 leaves the search to find the
  // file among the shipped tables.
  std::unique_ptr<TFile> file(OpenTableFile("Yeast", false, 0, 'Tab5'));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->GetName(), "Yeast.tb5");
  EXPECT_EQ(file->GetPath().parent_path(), gDataFolderRegistry->LocateFolderPath('Tabl'));

  // With true as the second argument a name found nowhere is created, and the new file goes to the
  // user's folder, not the shipped one.
  std::unique_ptr<TFile> made(OpenTableFile("Mine.tb5", true, 0, 'Tab5'));
  EXPECT_EQ(made->GetPath().parent_path(), gDataFolderRegistry->LocateFolderPath('UTab'));
  EXPECT_TRUE(made->Exists());

  // A try block is used instead of EXPECT_THROW because the exception itself is examined. It must
  // be silent: the alert checked below has already told the user which table is absent.
  try {
    OpenTableFile("Nowhere", false);
    ADD_FAILURE() << "no failure";
  } catch (const CException_AC& e) {
    EXPECT_TRUE(e.IsSilent());
  }
  EXPECT_EQ(GetLastAlert().id, 20002);
  EXPECT_NE(GetLastAlert().text.find("Nowhere"), std::string::npos);
}

TEST_F(StoredTables, SavedCodonTableChoice) {
  std::vector<Str255> shipped, user;
  ListStoredTableNames('Tab5', shipped, user);
  // Names come without extensions and in alphabetical order, although Yeast was written first.
  EXPECT_EQ(shipped, (std::vector<Str255>{"Ecoli", "Yeast"}));
  EXPECT_TRUE(user.empty());
  std::vector<Str255> menu = SavedCodonTableMenu();
  // Positions count from 1. A name that is not in the menu selects the last item, here 2 of 2.
  EXPECT_EQ(PreselectedSavedTable(menu, "gone"), 2);
  EXPECT_EQ(PreselectedSavedTable(menu, "Ecoli"), 1);

  int offered = 0;
  // The chooser stands in for the window. It records the preselected position and picks item 1,
  // which is "Ecoli".
  SetSavedTableChooser([&](const std::vector<Str255>& items, int preselected, int& chosen) {
    offered = preselected;
    EXPECT_EQ(items, menu);
    chosen = 1;
    return true;
  });
  Str255 name;
  ASSERT_TRUE(ChooseSavedCodonTable(name));
  EXPECT_EQ(offered, 2);  // nothing remembered yet: the last item
  EXPECT_EQ(name, "Ecoli");
  ASSERT_TRUE(ChooseSavedCodonTable(name));
  EXPECT_EQ(offered, 1);  // the remembered table

  // Returning false means that the user cancelled, and no table is chosen.
  SetSavedTableChooser([](const std::vector<Str255>&, int, int&) { return false; });
  EXPECT_FALSE(ChooseSavedCodonTable(name));
}

TEST_F(StoredTables, NoStoredCodonTableIsReported) {
  // Both shipped files have to go, since one table left in either folder would still give a menu
  // to choose from.
  gDataFolderRegistry->DeleteFile('Tabl', "Yeast.tb5");
  gDataFolderRegistry->DeleteFile('Tabl', "Ecoli.tb5");
  Str255 name;
  EXPECT_FALSE(ChooseSavedCodonTable(name));
  EXPECT_EQ(GetLastAlert().id, 1002);
}

TEST_F(StoredTables, CodonMappersFromStoredTables) {
  // Translation keeps the stored count of 4 as it is, while back-translation scales the values.
  // CTT holds the only count of its amino acid, so its share is 4 / 4 = 1.
  std::unique_ptr<TCodonMapper> translate = LoadCodonMapper(kTranslateMode, "Yeast");
  EXPECT_FALSE(translate->IsNormalized());
  EXPECT_FLOAT_EQ(translate->GetValue(CodonToIndex("CTT")), 4.0f);
  std::unique_ptr<TCodonMapper> back = LoadCodonMapper(kBackTranslateMode, "Yeast");
  EXPECT_TRUE(back->IsNormalized());
  EXPECT_FLOAT_EQ(back->GetValue(CodonToIndex("CTT")), 1.0f);
  // Amino acid 10, counted from 0, is leucine. The random pick is certain here because CTT is its
  // only codon with a value.
  EXPECT_EQ(back->RandomCodonFor(10), CodonToIndex("CTT"));
}

TEST_F(StoredTables, PeptideScorerOfAStoredTable) {
  TPepScoreTable scale;
  // Rows count from 1 in the residue order ARNDCQEGHI, so row 10 is isoleucine.
  scale.SetCellText({10, 1}, "4.5");
  std::unique_ptr<TFile> file(OpenTableFile("Scale", true, 'UTab', 'Tab9'));
  scale.SaveToFile(*file);
  std::unique_ptr<TPeptideScorer> scorer = LoadPeptideScorer("Scale");
  EXPECT_FLOAT_EQ(scorer->GetScore('I'), 4.5f);
  // The residues left empty score 0, so the midpoint is (0 + 4.5) / 2 = 2.25.
  EXPECT_FLOAT_EQ(scorer->GetMidpoint(), 2.25f);
}

TEST(Translations, DescriptionsAndNames) {
  quillon::test::PrepareTables();
  TranslationSource source{true, 12, 340, "pBR322"};
  EXPECT_EQ(DescribeTranslation(source, "Ecoli"),
            "Translation of residues 12 to 340 of pBR322 with the codon table Ecoli.");
  // The same source read as a protein turns the text into a back-translation. The first 16
  // characters are just that word.
  source.nucleotide = false;
  EXPECT_EQ(DescribeTranslation(source, "Ecoli").substr(0, 16), "Back-translation");
  EXPECT_EQ(TranslatedSequenceName(kTranslateMode, 2), "Translation 2");
  EXPECT_EQ(TranslatedSequenceName(kBackTranslateMode, 1), "Back-translation 1");
}

TEST_F(StoredTables, ConvertingTextTables) {
  const fs::path user = gDataFolderRegistry->LocateFolderPath('UTab');
  quillon::test::WriteFileBytes(user / "Scale",
                                "Comment\nENDCOMMENT\nLow\nHigh\n2.5\n-1\n");
  // Writing the bytes gives the file no type, so the type is stamped on it separately. "Scale" is
  // marked as text and is converted, whereas "Other" is already marked 'Tab6' and must not turn up
  // among the shipped tables.
  TFile text('TEXT', 'Quil');
  ASSERT_EQ(text.SpecifyPath(user / "Scale"), noErr);
  ASSERT_EQ(text.WriteTypeAndCreator(), noErr);
  quillon::test::WriteFileBytes(user / "Other", "Comment\nENDCOMMENT\nLow\nHigh\n7\n");
  TFile other('Tab6', 'Quil');
  ASSERT_EQ(other.SpecifyPath(user / "Other"), noErr);
  ASSERT_EQ(other.WriteTypeAndCreator(), noErr);

  ConvertTextTables('Tab9', {});
  std::unique_ptr<TFile> file(OpenTableFile("Scale", false, 'Tabl', 'Tab9'));
  std::unique_ptr<TFiledTable> table(LoadTableFile(*file));
  ASSERT_TRUE(table);
  Str255 value;
  // "Low" and "High" are the two header lines and take no cells. The values start at row 1, so 2.5
  // is in row 1 and -1 in row 2.
  table->GetCellText({2, 1}, value);
  EXPECT_EQ(value, "-1");
  EXPECT_EQ(table->GetName(), "Scale");
  EXPECT_FALSE(gDataFolderRegistry->FileExists('Tabl', "Other"));
}

TEST_F(StoredTables, TableListRowsAndChoices) {
  std::unique_ptr<TFile> mine(OpenTableFile("Mine", true, 'UTab', 'Tab5'));
  TCodonFrequencyTable().SaveToFile(*mine);
  CTableList list;
  list.SetFileType('Tab5', false);
  // One row for the empty entry, two shipped tables and one user table make four.
  ASSERT_EQ(list.CountRows(), 4);
  EXPECT_EQ(list.GetRowText(1), "<Empty>");
  EXPECT_EQ(list.GetRowText(4), "Mine");  // shipped tables first, then the user's
  const int32_t yeast = list.FindRowByName("Yeast.tb5");
  ASSERT_GT(yeast, 1);

  std::unique_ptr<TFiledTable> table;
  std::unique_ptr<TFile> file;
  // The empty entry yields a new table with no file behind it, so the file pointer must stay null.
  list.ChooseTable(1, table, file, false);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetName(), "Empty Table");
  EXPECT_FALSE(file);

  // With true as the last argument the table comes back as a copy, its name extended by " Copy".
  list.ChooseTable(yeast, table, file, true);
  ASSERT_TRUE(table);
  ASSERT_TRUE(file);
  EXPECT_EQ(table->GetName(), " Copy");  // the shipped file's table had no name
  EXPECT_EQ(list.CountRows(), 3);        // the chosen file left the list

  // Passing true limits the list to the user's tables. Hiding the empty entry then leaves "Mine"
  // as row 1.
  list.SetFileType('Tab5', true);
  list.HideEmptyEntry();
  EXPECT_EQ(list.CountRows(), 1);
  EXPECT_EQ(list.GetRowText(1), "Mine");
  // Filled beforehand, so an empty result proves that the call wrote to the string.
  Str255 l1 = "x", l2 = "x";
  list.GetHeaderLines(1, l1, l2);
  EXPECT_EQ(l1, "");
}

TEST_F(StoredTables, SavingFromTheWindowChecksTheName) {
  TPepScoreTable table;
  std::unique_ptr<TFile> file;
  table.SetName(std::string(28, 'n'));  // 32 characters with ".tb9"
  EXPECT_EQ(SaveTableFromWindow(table, file, TableSaveMode::kNew), 3);
  // 27 characters and the four of ".tb9" make 31, the longest file name accepted.
  table.SetName(std::string(27, 'n'));
  EXPECT_EQ(SaveTableFromWindow(table, file, TableSaveMode::kNew), 0);
  EXPECT_TRUE(gDataFolderRegistry->FileExists('UTab', std::string(27, 'n') + ".tb9"));
  // Saving as new never overwrites: the name is taken by the save just made, so the result is 1.
  EXPECT_EQ(SaveTableFromWindow(table, file, TableSaveMode::kNew), 1);
  table.SetName("");
  EXPECT_EQ(SaveTableFromWindow(table, file, TableSaveMode::kNew), 4);
  // A name that could lead out of the tables folder is refused with the same result as an empty
  // one. The count of 1 below shows that no refused save left a file there.
  table.SetName("../escape");
  EXPECT_EQ(SaveTableFromWindow(table, file, TableSaveMode::kNew), 4);
  EXPECT_EQ(CountStoredTables('UTab'), 1);

  // Editing under a new name writes the new file first and then removes the old one.
  table.SetName("Renamed");
  table.SetCellText({1, 1}, "3");
  ASSERT_EQ(SaveTableFromWindow(table, file, TableSaveMode::kEdit), 0);
  EXPECT_EQ(file->GetName(), "Renamed.tb9");
  EXPECT_FALSE(gDataFolderRegistry->FileExists('UTab', std::string(27, 'n') + ".tb9"));
  // Reading the file again proves that the edited cell reached the disk, not just the table in
  // memory.
  std::unique_ptr<TFiledTable> back(LoadTableFile(*file));
  Str255 value;
  back->GetCellText({1, 1}, value);
  EXPECT_EQ(value, "3");

  // The name is given without its extension, which follows from the type.
  DeleteUserTable("Renamed", 'Tab9');
  EXPECT_EQ(CountStoredTables('UTab'), 0);
}
