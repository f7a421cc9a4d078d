#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/files/SafeWrite.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::ReadFileBytes;
using quillon::test::TempDir;
using quillon::test::WriteFileBytes;

namespace {

mode_t ModeOf(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Sets the umask for a scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : fOld(::umask(mask)) {}
  ~Umask() { ::umask(fOld); }

 private:
  mode_t fOld;
};

void Write(TFile& file, const std::string& bytes) {
  int64_t n = int64_t(bytes.size());
  ASSERT_EQ(file.WriteDataAt(0, bytes.data(), n), noErr);
}

TEST(SafeWrite, ReplacesTheFileOnlyWhenCommittedAndKeepsItsPermissions) {
  TempDir dir;
  Umask mask(022);
  const fs::path target = dir.Path() / "notes.txt";
  WriteFileBytes(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    CSafeFileWrite write(target);
    const fs::path scratch = write.GetScratchPath();
    EXPECT_EQ(scratch.parent_path(), dir.Path());
    EXPECT_EQ(ProcessOfSaveScratchName(scratch.filename().string()), long(::getpid()));
    EXPECT_EQ(ModeOf(scratch), 0600u);  // private while it is written
    Write(write.File(), "new");
    EXPECT_EQ(ReadFileBytes(target), "old");
    write.Commit();
  }
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"notes.txt"});

  // Not committed: the scratch file goes, the file stays.
  {
    CSafeFileWrite write(target);
    Write(write.File(), "lost");
  }
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"notes.txt"});

  // A new file gets the permissions the umask allows; a link is written through.
  WriteFileSafely(dir.Path() / "fresh", "abc", 3);
  EXPECT_EQ(ModeOf(dir.Path() / "fresh"), 0644u);
  fs::create_symlink("notes.txt", dir.Path() / "link");
  WriteFileSafely(dir.Path() / "link", "through", 7);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.Path() / "link")));
  EXPECT_EQ(ReadFileBytes(target), "through");
}

TEST(SafeWrite, AFailedWriteLeavesTheOldFileAndNoScratchFile) {
  TempDir dir;
  const fs::path target = dir.Path() / "data.bin";
  WriteFileBytes(target, "old");
  const std::string big(4096, 'x');
  {
    quillon::test::FileSizeLimit full(100);
    EXPECT_THROW(WriteFileSafely(target, big.data(), big.size()), CException_AC);
  }
  EXPECT_EQ(ReadFileBytes(target), "old");
  EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"data.bin"});
}

TEST(SafeWrite, TheDataReachesTheDiskBeforeTheRenameAndTheFolderAfter) {
  TempDir dir;
  const fs::path target = dir.Path() / "table";
  WriteFileBytes(target, "old");
  std::vector<std::pair<fs::path, std::string>> flushed;  // what was flushed, and the target then
  SetSyncObserver([&](const fs::path& p) { flushed.emplace_back(p, ReadFileBytes(target)); });
  fs::path scratch;
  {
    CSafeFileWrite write(target);
    scratch = write.GetScratchPath();
    Write(write.File(), "new");
    write.Commit();
  }
  SetSyncObserver({});
  ASSERT_EQ(flushed.size(), 2u);
  EXPECT_EQ(flushed[0].first, scratch);
  EXPECT_EQ(flushed[0].second, "old");
  EXPECT_EQ(flushed[1].first, dir.Path());
  EXPECT_EQ(flushed[1].second, "new");
}

TEST(SafeWrite, NamesThatAreTakenAreSkippedNeverOpened) {
  TempDir dir;
  const fs::path target = dir.Path() / "doc";
  long next = 0;
  {
    CSafeFileWrite probe(target);
    const std::string name = probe.GetScratchPath().filename().string();
    // ".doc-<pid>-<n>.saving": the next write of this process takes n + 1.
    const size_t end = name.size() - std::string(".saving").size();
    next = std::stol(name.substr(name.rfind('-', end) + 1)) + 1;
  }
  // Another's file and a link to a file of the user stand under the next two names.
  WriteFileBytes(dir.Path() / "victim", "precious");
  fs::create_symlink(dir.Path() / "victim", dir.Path() / SaveScratchName("doc", ::getpid(), next));
  WriteFileBytes(dir.Path() / SaveScratchName("doc", ::getpid(), next + 1), "theirs");
  WriteFileSafely(target, "mine", 4);
  EXPECT_EQ(ReadFileBytes(target), "mine");
  EXPECT_EQ(ReadFileBytes(dir.Path() / "victim"), "precious");
  EXPECT_EQ(ReadFileBytes(dir.Path() / SaveScratchName("doc", ::getpid(), next + 1)), "theirs");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.Path() / SaveScratchName("doc", ::getpid(), next))));
}

// A folder written whole takes the place of what stood there: nothing, a file (removed), or the
// file a link points at (the link stays); a folder there stays and the write fails. Until the
// commit, and when it is not committed, target is as it was.
TEST(SafeWrite, AFolderTakesThePlaceOfAFileOnlyWhenCommitted) {
  Umask mask(022);
  enum class There { kNothing, kFile, kLink, kFolder };
  for (const There there : {There::kNothing, There::kFile, There::kLink, There::kFolder}) {
    SCOPED_TRACE(int(there));
    TempDir place;
    const fs::path target = place.Path() / "export", linked = place.Path() / "linked";
    if (there == There::kFile) WriteFileBytes(target, "old");
    if (there == There::kLink) {
      WriteFileBytes(linked, "old");
      fs::create_symlink("linked", target);
    }
    if (there == There::kFolder) fs::create_directory(target);
    const std::set<std::string> before = NamesIn(place.Path());
    const fs::path written = there == There::kLink ? linked : target;
    if (there == There::kFolder) {
      EXPECT_THROW(CSafeFolderWrite{target}, CException_AC);
      fs::remove(target);  // and one made while the files are written
    }
    for (const bool commits : {false, true}) {
      CSafeFolderWrite folder(target);
      EXPECT_EQ(folder.GetScratchPath().parent_path(), place.Path());
      EXPECT_EQ(ModeOf(folder.GetScratchPath()), 0700u);  // private while it is written
      WriteFileBytes(folder.GetScratchPath() / "a", "new");
      EXPECT_EQ(NamesIn(place.Path()).size(), before.size() + (there == There::kFolder ? 0 : 1));
      if (!commits) continue;
      if (there == There::kFolder) {
        fs::create_directory(target);
        EXPECT_THROW(folder.Commit(), CException_AC);
        continue;
      }
      folder.Commit();
    }
    if (there == There::kFolder) {
      EXPECT_EQ(NamesIn(place.Path()), before);
      EXPECT_TRUE(fs::is_empty(target));
      continue;
    }
    EXPECT_EQ(ReadFileBytes(written / "a"), "new");
    EXPECT_EQ(ModeOf(written), 0755u);
    EXPECT_EQ(NamesIn(place.Path()), before.empty() ? std::set<std::string>{"export"} : before);
  }
}

TEST(SafeWrite, ScratchNames) {
  EXPECT_EQ(SaveScratchName("a", 12, 3), ".a-12-3.saving");
  EXPECT_EQ(SaveScratchName(std::string(300, 'n'), 1, 1).size(), 200u + std::string(".-1-1.saving").size());
  const std::vector<std::pair<std::string, long>> cases = {
      {".a-12-3.saving", 12},
      {".my-file-4711-20.saving", 4711},
      {".Scale.tb9-99-1.saving", 99},
      {"a-12-3.saving", -1},        // not hidden: a name of the user's
      {".a-12.saving", -1},         // no counter
      {".-12-3.saving", -1},        // no name
      {".a-x-3.saving", -1},
      {".a-12-3.saving.bak", -1},
      {".a-0-3.saving", -1},        // no process
      {".a-12345678901-3.saving", -1},
      {".notes.saving", -1},
  };
  for (const auto& [name, process] : cases) EXPECT_EQ(ProcessOfSaveScratchName(name), process) << name;
}

TEST(SafeWrite, OnlyTheLeftoversOfEndedRunsAreRemoved) {
  TempDir dir;
  const long ended = quillon::test::EndedProcess();
  quillon::test::RunningProcess running;
  const fs::path& d = dir.Path();
  WriteFileBytes(d / SaveScratchName("doc", ended, 1), "");
  WriteFileBytes(d / SaveScratchName("doc", ended, 2), "");
  WriteFileBytes(d / SaveScratchName("doc", running.Pid(), 1), "");
  WriteFileBytes(d / SaveScratchName("doc", ::getpid(), 1), "");
  WriteFileBytes(d / ("doc-" + std::to_string(ended) + "-1.saving"), "");  // the user's own name
  fs::create_symlink("doc", d / SaveScratchName("link", ended, 1));
  WriteFileBytes(d / SaveScratchName("busy", ended, 1), "");
  TFile busy;
  busy.SpecifyPath(d / SaveScratchName("busy", ended, 1));
  ASSERT_EQ(busy.OpenFile(), noErr);  // a writer holds it
  // The folders of exports of one file per sequence, with the files written into them (and a
  // scratch file of one of those) until the run ended.
  const fs::path killed = d / SaveScratchName("export", ended, 3);
  fs::create_directories(killed / "inner");
  WriteFileBytes(killed / "seq 1", "ACGT");
  WriteFileBytes(killed / SaveScratchName("seq 2", ended, 4), "AC");
  fs::create_symlink(d / SaveScratchName("doc", running.Pid(), 1), killed / "link out");
  fs::create_directory(d / SaveScratchName("empty", ended, 5));
  for (long process : {long(running.Pid()), long(::getpid())}) {
    fs::create_directory(d / SaveScratchName("export", process, 1));
    WriteFileBytes(d / SaveScratchName("export", process, 1) / "seq 1", "ACGT");
  }
  fs::create_directory(d / SaveScratchName("writing", ended, 1));
  WriteFileBytes(d / SaveScratchName("writing", ended, 1) / "seq 1", "AC");
  TFile writing;
  writing.SpecifyPath(d / SaveScratchName("writing", ended, 1) / "seq 1");
  ASSERT_EQ(writing.OpenFile(), noErr);  // a writer its number does not tell of (another pid namespace)
  fs::create_directory(d / "kept");
  fs::create_directory_symlink("kept", d / SaveScratchName("folder link", ended, 1));
  const bool root = ::geteuid() == 0;
  if (root) {
    WriteFileBytes(d / SaveScratchName("other", ended, 1), "");
    ASSERT_EQ(::chown((d / SaveScratchName("other", ended, 1)).c_str(), 65534, 65534), 0);
    fs::create_directory(d / SaveScratchName("other folder", ended, 1));
    ASSERT_EQ(::chown((d / SaveScratchName("other folder", ended, 1)).c_str(), 65534, 65534), 0);
  }

  EXPECT_EQ(RemoveLeftoverSaveFiles(d), 4);
  std::set<std::string> left = {SaveScratchName("doc", running.Pid(), 1), SaveScratchName("doc", ::getpid(), 1),
                                "doc-" + std::to_string(ended) + "-1.saving", SaveScratchName("link", ended, 1),
                                SaveScratchName("busy", ended, 1), SaveScratchName("export", running.Pid(), 1),
                                SaveScratchName("export", ::getpid(), 1), SaveScratchName("writing", ended, 1),
                                "kept", SaveScratchName("folder link", ended, 1)};
  if (root) left.insert({SaveScratchName("other", ended, 1), SaveScratchName("other folder", ended, 1)});
  EXPECT_EQ(NamesIn(d), left);
  // What the kept folders hold, and what a removed one's link pointed at, are untouched.
  EXPECT_EQ(ReadFileBytes(d / SaveScratchName("export", running.Pid(), 1) / "seq 1"), "ACGT");
  EXPECT_EQ(ReadFileBytes(d / SaveScratchName("writing", ended, 1) / "seq 1"), "AC");
}

}  // namespace
