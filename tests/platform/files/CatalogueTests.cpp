/*
 * Checks the Mac-style file calls against a real POSIX file system, where folders are known by
 * numeric ids, items by FSSpec records of volume, folder id and name, and failures by OSErr codes.
 * Tests lay out files and links in a temporary folder, get ids from DirIDForPath or specs from
 * SpecFromPath, make the call, and often turn the answer back into a path with PathOfSpec to
 * compare. Names are UTF-8 on disk but Mac OS Roman in a spec, so accented ones are spelled out as
 * bytes. Some tests change the environment or the working directory, which the whole process
 * shares, and restore it at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/core/TextUtils.h"
#include "platform/files/Bundle.h"
#include "platform/core/Exceptions.h"
#include "platform/files/Files.h"
#include "platform/files/FolderSpecs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::TempDir;
using quillon::test::WriteFileBytes;

namespace {

TEST(FileSpecs, PathsAndSpecsConvertBothWays) {
  TempDir dir;
  fs::create_directories(dir.Path() / "Folder");
  WriteFileBytes(dir.Path() / "Folder" / "Caf\xC3\xA9.nuc", "");  // é in UTF-8
  WriteFileBytes(dir.Path() / "Folder" / "\xE6\x97\xA5.nuc", "");  // not in Mac OS Roman

  EXPECT_EQ(DirIDForPath("/"), fsRtDirID);
  int32_t id = DirIDForPath(dir.Path() / "Folder");
  // A trailing slash gives the same id, and so does "x/.." although no folder "x" exists, so code
  // may compare folders by id however the path was written.
  EXPECT_EQ(DirIDForPath(dir.Path() / "Folder" / ""), id);
  EXPECT_EQ(DirIDForPath(dir.Path() / "x" / ".." / "Folder"), id);

  FSSpec cafe = SpecFromPath(dir.Path() / "Folder" / "Caf\xC3\xA9.nuc");
  EXPECT_EQ(cafe.parID, id);
  EXPECT_EQ(cafe.name, "Caf\x8E.nuc");  // é in Mac OS Roman
  // A spec made from its Mac OS Roman name alone finds the same file.
  FSSpec byName;
  EXPECT_EQ(FSMakeFSSpec(0, id, "Caf\x8E.nuc", byName), noErr);
  EXPECT_EQ(PathOfSpec(byName), dir.Path() / "Folder" / "Caf\xC3\xA9.nuc");
  // A name Mac OS Roman cannot hold still leads back to its file through the FSSpec.
  FSSpec foreign = SpecFromPath(dir.Path() / "Folder" / "\xE6\x97\xA5.nuc");
  EXPECT_TRUE(FSpExists(foreign));
  // Changing the name drops the bytes on disk that no longer match it.
  foreign.name = "other";
  EXPECT_EQ(PathOfSpec(foreign), dir.Path() / "Folder" / "other");

  FSSpec spec;
  // With fnfErr the spec is still filled in with folder and name, so it can be used to create the
  // missing item. A folder id that is not known gives dirNFErr instead.
  EXPECT_EQ(FSMakeFSSpec(0, id, "missing", spec), fnfErr);
  EXPECT_EQ(spec.parID, id);
  EXPECT_EQ(spec.name, "missing");
  EXPECT_EQ(FSMakeFSSpec(0, 999999, "x", spec), dirNFErr);
  // An empty name is rewritten as the folder's own entry, so the spec comes back with the name
  // "Folder" rather than an empty one.
  EXPECT_EQ(FSMakeFSSpec(0, id, "", spec), noErr);  // the folder itself
  EXPECT_EQ(spec.name, "Folder");
  fs::path p;
  // A name is one step inside its folder: ".." and "a/b" would lead elsewhere and are refused
  // before any lookup of a file. Volumes 0 and -1 are accepted in these tests, while 5 gives
  // nsvErr.
  EXPECT_EQ(PathFromSpec(FSSpec{-1, id, "..", {}}, p), bdNamErr);
  EXPECT_EQ(PathFromSpec(FSSpec{-1, id, "a/b", {}}, p), bdNamErr);
  EXPECT_EQ(PathFromSpec(FSSpec{5, id, "a", {}}, p), nsvErr);
  FSSpec root = SpecFromPath("/");
  // The root has no parent folder on disk, so its spec carries the special parent id and the
  // volume's name, and must still lead back to "/".
  EXPECT_EQ(root.parID, fsRtParID);
  EXPECT_EQ(root.name, GetVolumeName());
  EXPECT_EQ(PathOfSpec(root), fs::path("/"));
}

// Two paths lead to one file through a link, "..", or a hard link, and a file not there yet is
// compared by where its path leads; another file with the same bytes is another file.
TEST(FileSpecs, SameFileIsTheFileItselfHoweverItIsReached) {
  TempDir dir;
  const fs::path file = dir.Path() / "pbr2.nuc";
  WriteFileBytes(file, "GATC");
  WriteFileBytes(dir.Path() / "other.nuc", "GATC");
  fs::create_directories(dir.Path() / "sub");
  fs::create_symlink(file, dir.Path() / "link.nuc");
  // This link points back to the folder that holds "sub", so "sub/up/pbr2.nuc" leads to "pbr2.nuc"
  // itself.
  fs::create_directory_symlink(dir.Path(), dir.Path() / "sub" / "up");
  // A hard link has a path of its own that no link resolution turns into the other one; only the
  // identity of the file on disk shows that they are the same.
  fs::create_hard_link(file, dir.Path() / "hard.nuc");
  const struct {
    fs::path a, b;
    bool same;
  } cases[] = {
      {file, file, true},
      {file, dir.Path() / "link.nuc", true},
      {file, dir.Path() / "sub" / ".." / "pbr2.nuc", true},
      {file, dir.Path() / "sub" / "up" / "pbr2.nuc", true},
      {file, dir.Path() / "hard.nuc", true},
      {file, dir.Path() / "other.nuc", false},
      {dir.Path() / "new.nuc", dir.Path() / "sub" / ".." / "new.nuc", true},
      {dir.Path() / "new.nuc", dir.Path() / "sub" / "up" / "new.nuc", true},
      {dir.Path() / "new.nuc", dir.Path() / "newer.nuc", false},
      {file, fs::path(), false},
  };
  // Both orders are tried because the two sides may differ in kind, such as a file that exists
  // against an empty path, and the answer must not depend on which comes first.
  for (const auto& c : cases) {
    EXPECT_EQ(IsSameFile(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(IsSameFile(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

TEST(Catalogue, LookupsByNameIndexAndFolderId) {
  TempDir dir;
  fs::create_directories(dir.Path() / "b-folder");
  WriteFileBytes(dir.Path() / "a.txt", "hello");
  WriteFileBytes(dir.Path() / ".hidden", "");
  fs::create_symlink(dir.Path() / "b-folder", dir.Path() / "c-link");
  fs::create_symlink(dir.Path() / "gone", dir.Path() / "d-dangling");
  int32_t id = DirIDForPath(dir.Path());

  CatalogInfo info;
  // Index 0 looks the item up by its name; the calls further down pass an empty name and let the
  // index choose.
  ASSERT_EQ(GetCatInfo(0, id, "a.txt", 0, info), noErr);
  EXPECT_FALSE(info.isDirectory);
  EXPECT_EQ(info.attributes & kioFlAttribDirMask, 0);
  EXPECT_EQ(info.dataLength, 5);
  EXPECT_EQ(info.finderInfo.fdType, OSType('TEXT'));
  EXPECT_EQ(info.parID, id);
  EXPECT_EQ(GetCatInfo(0, id, "nothing", 0, info), fnfErr);

  // Index -1: the folder itself, with its parent's id.
  ASSERT_EQ(GetCatInfo(0, id, "", -1, info), noErr);
  EXPECT_TRUE(info.attributes & kioFlAttribDirMask);
  EXPECT_EQ(info.dirID, id);
  EXPECT_EQ(info.parID, DirIDForPath(dir.Path().parent_path()));
  EXPECT_EQ(info.nativeName, dir.Path().filename().string());

  // By index from 1, in byte order of the names, until fnfErr.
  std::vector<std::string> names;
  std::vector<uint16_t> flags;
  std::vector<bool> folders;
  // The five entries answer for i = 1 to 5, and i = 6 gives fnfErr, which ends the loop. Any other
  // error stops the test, since the loop has no other bound.
  for (int16_t i = 1;; ++i) {
    OSErr err = GetCatInfo(0, id, "", i, info);
    if (err == fnfErr) break;
    ASSERT_EQ(err, noErr);
    names.push_back(info.nativeName);
    flags.push_back(info.finderInfo.fdFlags);
    folders.push_back(info.isDirectory);
  }
  // The dot (0x2E) sorts before the letters, so ".hidden" comes first. Hidden files and links that
  // lead nowhere are listed too, not skipped.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.txt", "b-folder", "c-link", "d-dangling"}));
  EXPECT_TRUE(flags[0] & kIsInvisible);
  // A link counts as a folder when its target is one, so "c-link" does and "d-dangling", with no
  // target, does not. Both carry the alias flag.
  EXPECT_EQ(folders, (std::vector<bool>{false, false, true, true, false}));
  EXPECT_TRUE(flags[3] & kIsAlias);
  EXPECT_TRUE(flags[4] & kIsAlias);
  std::vector<CatalogInfo> all;
  ASSERT_EQ(ListFolder(id, all), noErr);
  EXPECT_EQ(all.size(), 5u);
}

TEST(Catalogue, LinksResolveAndOnlyTheLinkIsEverDeleted) {
  TempDir dir;
  fs::create_directories(dir.Path() / "target");
  WriteFileBytes(dir.Path() / "precious", "keep me");
  fs::create_symlink(dir.Path() / "target", dir.Path() / "to-folder");
  fs::create_symlink(dir.Path() / "precious", dir.Path() / "to-file");
  // The target is relative, so it is looked up beside the link. Resolving "chain" takes two steps,
  // to "to-file" and then to "precious".
  fs::create_symlink("to-file", dir.Path() / "chain");
  fs::create_symlink(dir.Path() / "gone", dir.Path() / "dangling");

  bool isFolder = false, aliased = false;
  FSSpec s = SpecFromPath(dir.Path() / "to-folder");
  ASSERT_EQ(ResolveAliasFile(s, true, isFolder, aliased), noErr);
  EXPECT_TRUE(isFolder);
  EXPECT_TRUE(aliased);
  EXPECT_EQ(PathOfSpec(s), dir.Path() / "target");

  s = SpecFromPath(dir.Path() / "chain");
  ASSERT_EQ(ResolveAliasFile(s, true, isFolder, aliased), noErr);
  EXPECT_FALSE(isFolder);
  EXPECT_EQ(PathOfSpec(s), dir.Path() / "precious");

  FSSpec dangling = SpecFromPath(dir.Path() / "dangling");
  s = dangling;
  EXPECT_EQ(ResolveAliasFile(s, true, isFolder, aliased), fnfErr);
  // A failed resolution leaves the spec on the link itself, so the caller can still name the item
  // that could not be followed.
  EXPECT_TRUE(SameSpec(s, dangling));

  s = SpecFromPath(dir.Path() / "plain");
  EXPECT_EQ(ResolveAliasFile(s, true, isFolder, aliased), fnfErr);

  EXPECT_EQ(FSpDelete(SpecFromPath(dir.Path() / "to-file")), noErr);
  EXPECT_EQ(quillon::test::ReadFileBytes(dir.Path() / "precious"), "keep me");
  // symlink_status looks at the link without following it, which proves that the link is gone and
  // not merely its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "to-file")));
  fs::create_directories(dir.Path() / "full" / "inner");
  // Deleting is not recursive: "full" still holds "inner" and stays.
  EXPECT_EQ(FSpDelete(SpecFromPath(dir.Path() / "full")), fBsyErr);
  int32_t made = 0;
  EXPECT_EQ(FSpDirCreate(SpecFromPath(dir.Path() / "new"), &made), noErr);
  EXPECT_EQ(made, DirIDForPath(dir.Path() / "new"));
  EXPECT_EQ(FSpDirCreate(SpecFromPath(dir.Path() / "new"), &made), dupFNErr);
  // Only the last folder of the path is made; the absent parent "no" is an error and is not
  // created on the way.
  EXPECT_EQ(FSpDirCreate(SpecFromPath(dir.Path() / "no" / "new"), &made), dirNFErr);
}

TEST(SpecialFolders, XdgPlacesAndAPrivateTemporaryFolder) {
  fs::path home = std::getenv("HOME");
  fs::path folder;
  ASSERT_EQ(FindFolderPath(kPreferencesFolderType, true, folder), noErr);
  EXPECT_EQ(folder, fs::path(std::getenv("XDG_CONFIG_HOME")));
  ASSERT_EQ(FindFolderPath(kApplicationSupportFolderType, true, folder), noErr);
  EXPECT_EQ(folder, fs::path(std::getenv("XDG_DATA_HOME")));

  fs::path tmpBase = home / "tmp-special";
  fs::create_directories(tmpBase);
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  std::string savedTmp = std::getenv("TMPDIR");
  setenv("TMPDIR", tmpBase.c_str(), 1);
  // Without the create flag a missing folder is only reported; the next call, with the flag set,
  // makes it.
  EXPECT_EQ(FindFolderPath(kTemporaryFolderType, false, folder), fnfErr);
  ASSERT_EQ(FindFolderPath(kTemporaryFolderType, true, folder), noErr);
  EXPECT_EQ(folder.parent_path(), tmpBase);
  struct stat st;
  // lstat rather than stat, so that a link in the folder's place would be seen as a link. The mode
  // must be 0700, open to its owner alone.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int16_t vRef = 0;
  int32_t dirID = 0;
  ASSERT_EQ(FindFolder(kOnSystemDisk, kTemporaryFolderType, true, &vRef, &dirID), noErr);
  EXPECT_EQ(dirID, DirIDForPath(folder));

  // A folder others may enter, or a link in its place, is refused.
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(FindFolderPath(kTemporaryFolderType, true, folder), permErr);
  fs::remove(folder);
  // The link's target gets mode 0700, so the refusal that follows can come only from the link and
  // not from the permissions.
  fs::create_directories(tmpBase / "elsewhere");
  ::chmod((tmpBase / "elsewhere").c_str(), 0700);
  fs::create_directory_symlink(tmpBase / "elsewhere", folder);
  EXPECT_EQ(FindFolderPath(kTemporaryFolderType, true, folder), permErr);
  setenv("TMPDIR", savedTmp.c_str(), 1);
}

TEST(Bundle, FoundThroughTheEnvironmentFirst) {
  TempDir dir;
  // The pointer is used later only to tell whether the variable was set; its text is kept in a
  // string, since setenv may invalidate what getenv returned.
  const char* saved = std::getenv("QUILLON_BUNDLE");
  std::string keep = saved ? saved : "";
  setenv("QUILLON_BUNDLE", dir.Path().c_str(), 1);
  EXPECT_EQ(GetBundleResourcesFolder(), dir.Path() / "Resources");
  EXPECT_EQ(GetBundleSharedSupportFolder(), dir.Path() / "SharedSupport");
  unsetenv("QUILLON_BUNDLE");
  // Without the variable the bundle is sought next to the program's folder: for a program
  // /opt/q/bin/app, "/opt/q/bin/../bundle" becomes "/opt/q/bundle".
  EXPECT_EQ(GetBundleFolder(), (GetApplicationPath().parent_path() / ".." / "bundle").lexically_normal());
  if (saved) setenv("QUILLON_BUNDLE", keep.c_str(), 1);
}

}  // namespace

namespace {

TEST(FolderSpecs, PathNamesWalksAndComparisons) {
  TempDir dir;
  fs::create_directories(dir.Path() / "Top");
  WriteFileBytes(dir.Path() / "Top" / "file", "");
  FSSpec file = SpecFromPath(dir.Path() / "Top" / "file");
  Str255 path;
  EXPECT_EQ(GetFolderPathName(file, path), noErr);
  std::string expected = GetVolumeName() + ":";
  // The expected text is built as the volume's name and then each folder, all followed by a colon.
  // The item's own name ends the path without one.
  for (const fs::path& part : dir.Path().relative_path()) expected += part.string() + ":";
  EXPECT_EQ(path, expected + "Top:file");
  // A file in a folder at the top of the volume.
  EXPECT_EQ(GetFolderPathName(FSSpec{-1, DirIDForPath("/tmp"), "x", {}}, path), noErr);
  EXPECT_EQ(path, GetVolumeName() + ":tmp:x");
  // When the folder id is unknown the path falls back to the bare name, whereas GetDisplayPathName
  // empties its text in the same case.
  EXPECT_EQ(GetFolderPathName(FSSpec{-1, 987654, "x", {}}, path), dirNFErr);
  EXPECT_EQ(path, "x");

  // Starts as true so that the false below proves the call wrote it. The later missing item
  // likewise has to clear the true left by "Top".
  bool isFolder = true;
  EXPECT_EQ(IsFolderSpec(file, isFolder), noErr);
  EXPECT_FALSE(isFolder);
  FSSpec top = SpecFromPath(dir.Path() / "Top");
  EXPECT_EQ(IsFolderSpec(top, isFolder), noErr);
  EXPECT_TRUE(isFolder);
  EXPECT_EQ(IsFolderSpec(SpecFromPath(dir.Path() / "none"), isFolder), fnfErr);
  EXPECT_FALSE(isFolder);

  FSSpec s = file;
  // A plain file cannot be entered, and the spec must stay as it was.
  EXPECT_EQ(DescendIntoFolder(s, "inner"), fnfErr);
  EXPECT_TRUE(SameSpec(s, file));
  s = top;
  ASSERT_EQ(DescendIntoFolder(s, "file"), noErr);
  EXPECT_EQ(PathOfSpec(s), dir.Path() / "Top" / "file");
  // Going up changes only the folder and keeps the name, so "Top/file" becomes "file" beside
  // "Top", a path with nothing at it.
  ASSERT_EQ(AscendToParentFolder(s), noErr);
  EXPECT_EQ(PathOfSpec(s), dir.Path() / "file");

  FSSpec a{-1, 100, "R\x8Esum\x8E", {}};  // Résumé
  FSSpec b{-1, 100, "r\x83SUM\x83", {}};  // rÉSUMÉ
  FSSpec c{-1, 100, "Resume", {}};
  // Case is ignored for accented letters too, so 0x8E matches 0x83, but an accent still counts and
  // "Resume" differs. The folder ids must be equal as well.
  EXPECT_TRUE(EqualFolderSpecs(a, b));
  EXPECT_FALSE(EqualFolderSpecs(a, c));
  b.parID = 101;
  EXPECT_FALSE(EqualFolderSpecs(a, b));
}

// What the user is shown of a place is the path they know, not the colon-separated folder path
// that documents store.
TEST(FolderSpecs, PlacesAreShownAsPaths) {
  TempDir dir;
  fs::create_directories(dir.Path() / "Top");
  WriteFileBytes(dir.Path() / "Top" / "Caf\xC3\xA9.nuc", "");  // é in UTF-8
  Str255 shown = "old";
  EXPECT_EQ(GetDisplayPathName(SpecFromPath(dir.Path() / "Top" / "Caf\xC3\xA9.nuc"), shown), noErr);
  EXPECT_EQ(shown, UTF8ToMacRoman((dir.Path() / "Top").string()) + "/Caf\x8E.nuc");  // é in Mac OS Roman
  EXPECT_EQ(GetDisplayPathName(SpecFromPath(dir.Path() / "Top"), shown), noErr);
  EXPECT_EQ(shown, UTF8ToMacRoman((dir.Path() / "Top").string()));
  EXPECT_EQ(GetDisplayPathName(FSSpec{-1, DirIDForPath("/tmp"), "x", {}}, shown), noErr);
  EXPECT_EQ(shown, "/tmp/x");
  EXPECT_EQ(GetDisplayPathName(FSSpec{-1, 987654, "x", {}}, shown), dirNFErr);
  EXPECT_EQ(shown, "");
  // Too long for a string of 255: the end, with the item's name, is kept.
  const std::string deep = "/" + std::string(300, 'd');
  EXPECT_EQ(GetDisplayPathName(FSSpec{-1, DirIDForPath(deep), "plasmids", {}}, shown), noErr);
  // The whole path is 301 + 9 = 310 bytes. Cutting from 310 - 254 = 56 keeps the last 254, and the
  // one-byte ellipsis 0xC9 in front makes exactly 255.
  EXPECT_EQ(shown, "\xC9" + (deep + "/plasmids").substr(deep.size() + 9 - 254));

  struct Case {
    std::string stored;
    std::string shown;
  };
  // The first part, whatever volume it names, is dropped and the colons become slashes; text
  // without a colon passes unchanged. The last case would be 302 bytes, so its last 254 are kept:
  // 253 letters and the closing slash, behind the ellipsis.
  const Case cases[] = {
      {GetVolumeName() + ":tmp:run:", "/tmp/run/"},
      {GetVolumeName() + ":", "/"},
      {"Macintosh HD:Users:ann:", "/Users/ann/"},  // a document from another machine
      {"", ""},
      {"no colon", "no colon"},
      {GetVolumeName() + ":" + std::string(300, 'a') + ":", "\xC9" + std::string(253, 'a') + "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayPathOfFolderPath(c.stored), c.shown) << c.stored;
}

TEST(FolderSpecs, DefaultFolderAndWorkingDirectory) {
  TempDir dir;
  fs::path saved = fs::current_path();
  fs::create_directories(dir.Path() / "work");
  WriteFileBytes(dir.Path() / "work" / "f", "");
  // For a file, the working directory becomes the folder that holds it.
  EXPECT_EQ(SetWorkingDirectoryFromSpec(SpecFromPath(dir.Path() / "work" / "f")), 0);
  EXPECT_EQ(fs::current_path(), dir.Path() / "work");
  FSSpec def;
  ASSERT_EQ(GetDefaultFolderSpec(def), noErr);
  EXPECT_EQ(def.parID, DirIDForPath(dir.Path() / "work"));
  // The default folder is given as its own id with an empty name, ready for a name to be filled
  // in.
  EXPECT_TRUE(def.name.empty());
  EXPECT_EQ(SetWorkingDirectoryFromSpec(SpecFromPath(dir.Path() / "work" / "f")), 0);
  // An item that does not exist throws instead of returning a code, even though its parent folder
  // is there.
  EXPECT_THROW(SetWorkingDirectoryFromSpec(SpecFromPath(dir.Path() / "missing")), CException_AC);
  fs::current_path(saved);
}

}  // namespace
