#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "app/AliasResolution.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/TempFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Aliases.h"
#include "platform/files/SafeWrite.h"
#include "platform/framework/FileDialogs.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::ReadFileBytes;
using quillon::test::TempDir;
using quillon::test::WriteFileBytes;

namespace {

// A throw-away home with its own configuration folder and a bundle whose SharedSupport holds a
// folder per entry of the folder list, with a few shipped files.
class DataFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    fSavedConfig = std::getenv("XDG_CONFIG_HOME");
    fSavedBundle = std::getenv("QUILLON_BUNDLE");
    setenv("XDG_CONFIG_HOME", (fHome.Path() / "config").c_str(), 1);
    setenv("QUILLON_BUNDLE", (fHome.Path() / "bundle").c_str(), 1);
    for (const auto& e : DataFolderRegistry::ReadFolderList())
      fs::create_directories(Shipped(e.name));
    Ship("Tables", "Yeast.tb5", "yeast codons", 3000000000u);
    Ship("Enzyme Lists", "Enzymes.ls0", "EcoRI", 3000000000u);
    Ship("Tables", ".hidden", "not shipped", 3000000000u);
  }
  void TearDown() override {
    FreePreferencesAndDataFolders();
    setenv("XDG_CONFIG_HOME", fSavedConfig.c_str(), 1);
    setenv("QUILLON_BUNDLE", fSavedBundle.c_str(), 1);
  }

  fs::path Prefs() const { return fHome.Path() / "config" / "Quillon"; }
  fs::path Shipped(const std::string& folder) const {
    return fHome.Path() / "bundle" / "SharedSupport" / folder;
  }
  void Ship(const std::string& folder, const std::string& name, const std::string& bytes,
            uint32_t date) {
    WriteFileBytes(Shipped(folder) / name, bytes);
    FSpSetModDate(SpecFromPath(Shipped(folder) / name), date);
  }
  static uint32_t DateOf(const fs::path& p) {
    uint32_t d = 0;
    FSpGetModDate(SpecFromPath(p), d);
    return d;
  }
  void Restart() {
    FreePreferencesAndDataFolders();
    InitPreferencesAndDataFolders();
  }
  DataFolderRegistry& Registry() { return *gDataFolderRegistry; }
  static bool ExtendedAttributes(const fs::path& dir) {
    WriteFileBytes(dir / "probe", "");
    bool ok = ::setxattr((dir / "probe").c_str(), "user.quillon.probe", "1", 1, 0) == 0;
    fs::remove(dir / "probe");
    return ok;
  }

  TempDir fHome;
  std::string fSavedConfig, fSavedBundle;
};

void ExpectError(int32_t error, const std::function<void()>& f, int32_t message = -1) {
  try {
    f();
    ADD_FAILURE() << "no failure, expected " << error;
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), error);
    if (message != -1) {
      EXPECT_EQ(e.GetMessage(), message);
    }
  }
}

TEST(FolderList, EveryFolderIsShippedByTheBuild) {
  auto folders = DataFolderRegistry::ReadFolderList();
  std::vector<OSType> keys;
  for (const auto& e : folders) {
    keys.push_back(e.key);
    EXPECT_TRUE(fs::is_directory(quillon::test::BundlePath() / "SharedSupport" / MacRomanToUTF8(e.name)))
        << e.name;
  }
  EXPECT_EQ(keys, (std::vector<OSType>{'Tabl', 'UTab', 'Misc', 'Styl', 'Itch', 'AStp', 'Enzl', 'Toke', 'Usrc',
                                          'Bsrc'}));
}

TEST_F(DataFolders, FirstStartMakesEverythingAndRepairsOnce) {
  bool attributes = false;
  fs::create_directories(Prefs() / "Tables");
  attributes = ExtendedAttributes(Prefs() / "Tables");
  if (attributes) {
    // A file of an older version with its type and creator the wrong way round.
    WriteFileBytes(Prefs() / "Tables" / "Old", "");
    WriteTypeAndCreator(Prefs() / "Tables" / "Old", 'Quil', 'Tab5');
  }
  InitPreferencesAndDataFolders();
  EXPECT_TRUE(fs::is_regular_file(Prefs() / "Quillon Preferences 1.5"));
  EXPECT_EQ(MacRomanToUTF8(PreferencesFileName()), "Quillon Preferences 1.5");
  for (const auto& e : Registry().GetFolderList())
    EXPECT_TRUE(fs::is_directory(Prefs() / MacRomanToUTF8(e.name))) << e.name;
  EXPECT_EQ(ReadFileBytes(Prefs() / "Tables" / "Yeast.tb5"), "yeast codons");
  EXPECT_EQ(DateOf(Prefs() / "Tables" / "Yeast.tb5"), 3000000000u);
  EXPECT_EQ(ReadFileBytes(Prefs() / "Enzyme Lists" / "Enzymes.ls0"), "EcoRI");
  EXPECT_FALSE(fs::exists(Prefs() / "Tables" / ".hidden"));
  EXPECT_EQ(GetPreferenceByte(kFileTypesRepairedBlock, 0), 1);
  if (attributes) {
    FInfo info = ReadFinderInfo(Prefs() / "Tables" / "Old");
    EXPECT_EQ(info.fdType, OSType('Tab5'));
    EXPECT_EQ(info.fdCreator, OSType('Quil'));
    // The second start repairs nothing.
    WriteTypeAndCreator(Prefs() / "Tables" / "Old", 'Quil', 'Tab5');
    Restart();
    EXPECT_EQ(ReadFinderInfo(Prefs() / "Tables" / "Old").fdType, OSType('Quil'));
  }
}

TEST_F(DataFolders, ShippedNewerReplacesInstalledNewerOrEqualIsKept) {
  InitPreferencesAndDataFolders();
  fs::path installed = Prefs() / "Tables" / "Yeast.tb5";
  struct Case {
    const char* what;
    uint32_t installedDate;
    bool replaced;
  };
  for (Case c : {Case{"older copy", 2999999000u, true}, Case{"edited by the user", 3000000500u, false},
                 Case{"equally old", 3000000000u, false}}) {
    WriteFileBytes(installed, "the user's own numbers, longer than the shipped file");
    FSpSetModDate(SpecFromPath(installed), c.installedDate);
    Restart();
    EXPECT_EQ(ReadFileBytes(installed) == "yeast codons", c.replaced) << c.what;
  }
  // Nothing of the copying is left beside the files.
  size_t entries = std::distance(fs::directory_iterator(Prefs() / "Tables"), fs::directory_iterator());
  EXPECT_EQ(entries, 1u);
}

TEST_F(DataFolders, InstalledFilesReachTheDiskBeforeTheyTakeTheirPlace) {
  fs::create_directories(Prefs() / "Tables");
  std::vector<std::pair<fs::path, bool>> flushed;  // what was flushed, and whether it was in place
  SetSyncObserver([&](const fs::path& p) { flushed.emplace_back(p, fs::exists(Prefs() / "Tables" / "Yeast.tb5")); });
  InitPreferencesAndDataFolders();
  SetSyncObserver({});
  EXPECT_EQ(ReadFileBytes(Prefs() / "Tables" / "Yeast.tb5"), "yeast codons");
  size_t file = flushed.size();
  for (size_t i = 0; i < flushed.size(); ++i)
    if (flushed[i].first.parent_path() == Prefs() / "Tables" &&
        flushed[i].first.filename().string().rfind(".Yeast.tb5-", 0) == 0)
      file = i;
  ASSERT_LT(file + 1, flushed.size()) << "the installed file was never flushed";
  EXPECT_FALSE(flushed[file].second);
  EXPECT_EQ(flushed[file + 1].first, Prefs() / "Tables");  // the folder, after the rename
  EXPECT_TRUE(flushed[file + 1].second);
}

// Every folder the program makes for one user's settings and data is closed to others, whatever
// the umask: the configuration folder itself when it was missing, the preferences folder (made by
// the preferences and, when it comes first, by the alias-resolution rules), and the data folders.
TEST_F(DataFolders, TheProgramsFoldersAreOpenToTheUserOnly) {
  auto mode = [](const fs::path& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
  };
  const mode_t oldMask = ::umask(022);
  // The alias-resolution rules' file, looked for before anything else was made.
  const fs::path otherConfig = fHome.Path() / "other-config";
  setenv("XDG_CONFIG_HOME", otherConfig.c_str(), 1);
  LocateAliasResolutionSettingsFile();
  setenv("XDG_CONFIG_HOME", (fHome.Path() / "config").c_str(), 1);
  InitPreferencesAndDataFolders();
  // A link to nothing in place of a folder: a new folder takes its place when it is asked for.
  fs::remove_all(Prefs() / "Style Sheets");
  fs::create_symlink(fHome.Path() / "gone", Prefs() / "Style Sheets");
  Registry().LocateFolderPath('Styl');
  ::umask(oldMask);
  EXPECT_EQ(mode(otherConfig), 0700u);
  EXPECT_EQ(mode(otherConfig / "Quillon"), 0700u);
  EXPECT_EQ(mode(fHome.Path() / "config"), 0700u);
  EXPECT_EQ(mode(Prefs()), 0700u);
  for (const auto& e : Registry().GetFolderList()) EXPECT_EQ(mode(Prefs() / MacRomanToUTF8(e.name)), 0700u) << e.name;
}

// The folder the file dialogs were last in is kept in the preferences, so that the next run's
// dialogs start there.
TEST_F(DataFolders, TheFileDialogsLastFolderIsKeptForTheNextRun) {
  InitPreferencesAndDataFolders();
  const fs::path folder = fHome.Path() / "sequences";
  fs::create_directories(folder);
  InstallDialogFolderMemory();
  RememberDialogFolder(folder);
  RemoveDialogFolderMemory();
  EXPECT_EQ(LastDialogFolder(), fs::path()) << "without the memory, nothing is recalled";
  Restart();
  InstallDialogFolderMemory();
  EXPECT_EQ(LastDialogFolder(), folder);
  EXPECT_EQ(FileDialogStartFolder(), folder);
  RemoveDialogFolderMemory();
}

TEST_F(DataFolders, StartingRemovesWhatKilledWritesLeftBehind) {
  fs::create_directories(Prefs() / "Tables");
  const long ended = quillon::test::EndedProcess();
  quillon::test::RunningProcess running;
  const std::vector<fs::path> leftovers = {Prefs() / SaveScratchName("Quillon Preferences 1.5", ended, 1),
                                           Prefs() / "Tables" / SaveScratchName("Yeast.tb5", ended, 7)};
  const std::vector<fs::path> kept = {Prefs() / SaveScratchName("Quillon Preferences 1.5", running.Pid(), 1),
                                      Prefs() / "Tables" / ("Yeast.tb5-" + std::to_string(ended) + "-1.saving")};
  for (const fs::path& p : leftovers) WriteFileBytes(p, "half");
  for (const fs::path& p : kept) WriteFileBytes(p, "half");
  InitPreferencesAndDataFolders();
  for (const fs::path& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

TEST_F(DataFolders, ScratchFilesWithoutADocumentLieOnTheFileSystemOfTheScratchFolder) {
  quillon::test::TemporaryFolderElsewhere elsewhere;
  if (!elsewhere.Active()) GTEST_SKIP() << "needs /dev/shm on another file system than the home";
  InitPreferencesAndDataFolders();
  const fs::path itch = Prefs() / MacRomanToUTF8(Registry().FolderNameForKey('Itch'));
  {
    TTempFile scratch('TEMP', 'Quil');
    EXPECT_EQ(scratch.GetPath().parent_path(), itch);
    EXPECT_EQ(scratch.GetPath().filename().string().rfind("." + TempFilePrefix(), 0), 0u);
  }
  EXPECT_TRUE(fs::is_empty(itch));
  FreePreferencesAndDataFolders();  // without the registry: the private temporary folder
  TTempFile scratch('TEMP', 'Quil');
  EXPECT_EQ(scratch.GetPath().parent_path(), elsewhere.Folder());
}

TEST_F(DataFolders, FoldersThatMayOnlyBeFilledWhenNew) {
  InitPreferencesAndDataFolders();
  Ship("Style Sheets", "Plain", "style", 3000000000u);  // 'Styl' installs only into new folders
  Restart();
  EXPECT_FALSE(fs::exists(Prefs() / "Style Sheets" / "Plain"));
  // A folder deleted while the program runs: asking for it fails; the next start makes it again
  // and, being new, fills it.
  fs::remove_all(Prefs() / "Style Sheets");
  ExpectError(fnfErr, [&] { Registry().LocateFolderPath('Styl'); });
  Restart();
  EXPECT_EQ(ReadFileBytes(Prefs() / "Style Sheets" / "Plain"), "style");
}

TEST_F(DataFolders, LinksAreFollowedReplacedOrLeftButNeverDeleteAFile) {
  fs::create_directories(Prefs());
  fs::create_directories(fHome.Path() / "elsewhere" / "tables");
  WriteFileBytes(fHome.Path() / "precious.txt", "the user's file");
  fs::create_directory_symlink(fHome.Path() / "elsewhere" / "tables", Prefs() / "Tables");
  fs::create_symlink(fHome.Path() / "gone", Prefs() / "Enzyme Lists");
  fs::create_symlink(fHome.Path() / "precious.txt", Prefs() / "Miscellaneous");
  WriteFileBytes(Prefs() / "Style Sheets", "a file of the user's");
  InitPreferencesAndDataFolders();

  // A folder reached through a link is filled and used through it.
  EXPECT_EQ(ReadFileBytes(fHome.Path() / "elsewhere" / "tables" / "Yeast.tb5"), "yeast codons");
  EXPECT_EQ(Registry().LocateFolderPath('Tabl'), fs::canonical(fHome.Path() / "elsewhere" / "tables"));
  EXPECT_TRUE(Registry().FileExists('Tabl', "Yeast.tb5"));

  // A link to nothing becomes a new empty folder; only the link is replaced.
  fs::path enzymes = Registry().LocateFolderPath('Enzl');
  EXPECT_EQ(enzymes, Prefs() / "Enzyme Lists");
  EXPECT_FALSE(fs::is_symlink(Prefs() / "Enzyme Lists"));
  EXPECT_TRUE(fs::is_empty(enzymes));
  EXPECT_FALSE(fs::exists(fHome.Path() / "gone"));

  // A link to a file: the link gives way to a folder, the file stays.
  EXPECT_EQ(Registry().LocateFolderPath('Misc'), Prefs() / "Miscellaneous");
  EXPECT_TRUE(fs::is_directory(Prefs() / "Miscellaneous"));
  EXPECT_EQ(ReadFileBytes(fHome.Path() / "precious.txt"), "the user's file");

  // A real file in the folder's place is never deleted.
  ExpectError(dupFNErr, [&] { Registry().LocateFolderPath('Styl'); }, kFileInTheWayMessage);
  EXPECT_EQ(ReadFileBytes(Prefs() / "Style Sheets"), "a file of the user's");
  EXPECT_FALSE(GetIndString(kDataFolderMessages, 1).empty());
  ExpectError(fnfErr, [&] { Registry().LocateFolderPath('Nope'); });
}

TEST_F(DataFolders, FilesOfAFolder) {
  InitPreferencesAndDataFolders();
  DataFolderRegistry& r = Registry();
  EXPECT_EQ(r.FolderNameForKey('UTab'), "User Tables");
  EXPECT_EQ(r.FolderNameForKey('None'), "");

  std::unique_ptr<TFile> made(r.OpenFile('UTab', "Mine.tb9", 'Tab9', true, true));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->IsOpen());
  EXPECT_EQ(made->GetCreator(), kApplicationSignature);
  made.reset();
  std::unique_ptr<TFile> absent(r.OpenFile('UTab', "Absent.tb9", 'Tab9', false, true));
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->IsOpen());
  EXPECT_FALSE(absent->Exists());
  WriteFileBytes(Prefs() / "User Tables" / ".invisible", "");
  fs::create_directories(Prefs() / "User Tables" / "folder.tb9");
  WriteFileBytes(Prefs() / "User Tables" / "Notes.txt", "text");

  EXPECT_EQ(r.CountFiles('UTab', 0), 2);
  EXPECT_EQ(r.CountFiles('UTab', 'Tab9'), 1);
  EXPECT_EQ(r.CountFiles('Nope', 0), 0);
  TemplateAutoList_AC<TFile> list;
  r.ListFiles('UTab', 'Tab9', list);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.At(1)->GetName(), "Mine.tb9");
  EXPECT_EQ(list.At(1)->GetFileType(), OSType('Tab9'));
  EXPECT_EQ(r.FindKeyOfFileName(*list.At(1)), OSType('UTab'));
  EXPECT_TRUE(r.HasFileType('UTab', "Notes.txt", 'TEXT'));
  EXPECT_FALSE(r.HasFileType('UTab', "Notes.txt", 'Tab9'));

  Str255 name = "Yeast..";
  EXPECT_TRUE(r.FileExistsWithExtension('Tabl', ".tb5", name));
  EXPECT_EQ(name, "Yeast.tb5");
  name = "Human";
  EXPECT_FALSE(r.FileExistsWithExtension('Tabl', ".tb5", name));
  EXPECT_EQ(name, "Human.tb5");

  EXPECT_TRUE(r.CanCreateFile('UTab', "New table"));
  EXPECT_TRUE(fs::exists(Prefs() / "User Tables" / "New table"));
  EXPECT_TRUE(r.CanCreateFile('UTab', "New table"));
  EXPECT_FALSE(r.CanCreateFile('UTab', "bad/name"));

  r.DeleteFile('UTab', "New table");
  EXPECT_FALSE(fs::exists(Prefs() / "User Tables" / "New table"));
  ExpectError(fnfErr, [&] { r.DeleteFile('UTab', "New table"); });
}

TEST_F(DataFolders, PreferenceBlocksAndTheDataFolderLocation) {
  InitPreferencesAndDataFolders();
  uint8_t bytes[10];
  EXPECT_NE(ReadPreferenceBlock(bytes, 10, 30001), 0);
  EXPECT_EQ(GetPreferenceByte(20000, 7), 7);  // stored as the block
  EXPECT_EQ(ReadPreferenceBlock(bytes, 1, 20000), 0);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(ReadPreferenceBlock(bytes, 2, 20000), 1);  // shorter than asked: a missing block
  SetPreferenceByte(3, 20000);
  std::string text = "x";
  GetPreferenceString(25000, text);
  EXPECT_EQ(text, "");
  SetPreferenceString(25000, "Yeast.tb5");
  Restart();
  EXPECT_EQ(GetPreferenceByte(20000, 7), 3);
  GetPreferenceString(25000, text);
  EXPECT_EQ(text, "Yeast.tb5");

  // Without a stored location the location is where the data folders are: the preferences path.
  // No other folder is made for it.
  FSSpec location;
  Registry().ReadLocationAlias(location);
  EXPECT_EQ(PathOfSpec(location), Prefs());
  EXPECT_EQ(Registry().GetDataLocation(), Prefs());
  EXPECT_EQ(Registry().LocateFolderPath('Tabl').parent_path(), Prefs());
  EXPECT_FALSE(fs::exists(Prefs() / "Quillon Data"));
  fs::create_directories(fHome.Path() / "Research");
  FSSpec folder = SpecFromPath(fHome.Path() / "Research");
  FSSpec asFolderItself{kQuillonVolumeRefNum, DirIDForPath(fHome.Path() / "Research"), "", {}};
  Registry().WriteLocationAlias(asFolderItself);
  Restart();
  Registry().ReadLocationAlias(location);
  EXPECT_TRUE(SameSpec(location, folder));
  std::string block;
  ASSERT_EQ(ReadPreferenceBlock(block, kDataFolderLocationBlock), 0);
  CFileReference ref;
  EXPECT_EQ(CFileReference::Decode(block, ref), noErr);
  ResFileRefNum saved = CurResFile();
  {
    CUseResFile use(gPreferencesHolder->GetRefNum());
    Handle h = Get1Resource(kPreferenceBlockType, kDataFolderLocationBlock);
    std::string name;
    GetResInfo(h, nullptr, nullptr, &name);
    EXPECT_EQ(name, "QL Data Folder Location");
    ReleaseResource(h);
  }
  EXPECT_EQ(CurResFile(), saved);
}

// A location chosen for the data folders is used from the next start: the folders are made there
// and filled with the shipped files, the user's own files come along (copied: the old folders
// stay as they were), and scratch files stay behind. A chosen place that is gone does not stop
// the start.
TEST_F(DataFolders, ANewLocationIsUsedFromTheNextStart) {
  InitPreferencesAndDataFolders();
  WriteFileBytes(Prefs() / "User Tables" / "Mine.tb9", "my scale");
  WriteFileBytes(Prefs() / "Tables" / "Yeast.tb5", "yeast codons as I corrected them");
  FSpSetModDate(SpecFromPath(Prefs() / "Tables" / "Yeast.tb5"), 3000000500u);  // edited after shipping
  WriteFileBytes(Prefs() / "Temporary Sequences" / "scratch.tnD", "scratch");
  const fs::path research = fHome.Path() / "Research";
  fs::create_directories(research);
  Registry().WriteLocationAlias(SpecFromPath(research));

  // This run goes on with the folders where they are; the choice is what the dialog shows next.
  FSSpec chosen;
  Registry().ReadLocationAlias(chosen);
  EXPECT_EQ(PathOfSpec(chosen), research);
  EXPECT_EQ(Registry().GetDataLocation(), Prefs());
  EXPECT_EQ(Registry().LocateFolderPath('UTab'), Prefs() / "User Tables");
  EXPECT_TRUE(fs::is_empty(research));

  Restart();
  EXPECT_EQ(Registry().GetDataLocation(), research);
  for (const auto& e : Registry().GetFolderList())
    EXPECT_EQ(Registry().LocateFolderPath(e.key), research / MacRomanToUTF8(e.name)) << e.name;
  EXPECT_EQ(ReadFileBytes(research / "Enzyme Lists" / "Enzymes.ls0"), "EcoRI");
  EXPECT_EQ(ReadFileBytes(research / "User Tables" / "Mine.tb9"), "my scale");
  EXPECT_EQ(ReadFileBytes(research / "Tables" / "Yeast.tb5"), "yeast codons as I corrected them");
  EXPECT_FALSE(fs::exists(research / "Temporary Sequences" / "scratch.tnD"));
  EXPECT_TRUE(Registry().FileExists('UTab', "Mine.tb9"));
  // Nothing was taken from the old place.
  EXPECT_EQ(ReadFileBytes(Prefs() / "User Tables" / "Mine.tb9"), "my scale");
  EXPECT_EQ(ReadFileBytes(Prefs() / "Temporary Sequences" / "scratch.tnD"), "scratch");

  // Settled: later starts copy nothing more from the old place.
  WriteFileBytes(Prefs() / "User Tables" / "Later.tb9", "made in the old place afterwards");
  Restart();
  EXPECT_EQ(Registry().GetDataLocation(), research);
  EXPECT_FALSE(fs::exists(research / "User Tables" / "Later.tb9"));

  // Back to the preferences folder: what was made in the new place comes back with the user.
  WriteFileBytes(research / "User Tables" / "Field.tb9", "made in the new place");
  Registry().WriteLocationAlias(SpecFromPath(Prefs()));
  Restart();
  EXPECT_EQ(Registry().GetDataLocation(), Prefs());
  EXPECT_EQ(ReadFileBytes(Prefs() / "User Tables" / "Field.tb9"), "made in the new place");

  // A chosen place that is gone: the start goes on with the folders in the preferences path.
  Registry().WriteLocationAlias(SpecFromPath(research));
  fs::remove_all(research);
  Restart();
  EXPECT_EQ(Registry().GetDataLocation(), Prefs());
  EXPECT_EQ(Registry().LocateFolderPath('Tabl'), Prefs() / "Tables");
  Registry().ReadLocationAlias(chosen);
  EXPECT_EQ(PathOfSpec(chosen), Prefs());
}

TEST_F(DataFolders, DamagedPreferencesAreSetAsideAndAMissingBundleStopsTheStart) {
  fs::create_directories(Prefs());
  WriteFileBytes(Prefs() / "Quillon Preferences 1.5", "not a resource file at all");
  InitPreferencesAndDataFolders();
  EXPECT_EQ(ReadFileBytes(Prefs() / "Quillon Preferences 1.5 (damaged)"), "not a resource file at all");
  EXPECT_EQ(GetPreferenceByte(kFileTypesRepairedBlock, 0), 1);
  FreePreferencesAndDataFolders();

  fs::remove_all(fHome.Path() / "bundle" / "SharedSupport");
  ExpectError(fnfErr, [] { InitPreferencesAndDataFolders(); });
  EXPECT_EQ(gPreferencesHolder, nullptr);
  EXPECT_EQ(gDataFolderRegistry, nullptr);
  EXPECT_NE(ReadPreferenceBlock(nullptr, 1, 20000), 0);  // no preferences file: a missing block
}

}  // namespace
