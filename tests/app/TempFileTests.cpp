/*
 * Checks temporary files on the real disk: how they are named, who may read them, when they
 * vanish, and which leftovers a sweep may delete. The first two tests work in the real temporary
 * folder and depend on a file counter shared by the whole run, so they read the counter instead of
 * assuming they run first. The last test calls the sweep directly on a folder of its own, where
 * the expected survivors can be listed exactly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <set>

#include "app/TempFile.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileStream.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::ReadFileBytes;
using quillon::test::WriteFileBytes;

namespace {

// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns a
// value; after a failure the caller still gets whatever path was filled in.
fs::path TempFolder() {
  fs::path folder;
  EXPECT_EQ(FindFolderPath(kTemporaryFolderType, true, folder), noErr);
  return folder;
}

TEST(TTempFile, UniqueOpenPrivateAndDeletedWithTheObject) {
  // The first temporary file of the run clears what ended runs left behind.
  fs::path leftover = TempFolder() / (TempFilePrefix() + std::to_string(quillon::test::EndedProcess()) + "-0001");
  // Read before any file is made here, since making one changes the count. If an earlier test has
  // already made one, the leftover is not expected to be gone.
  bool first = TTempFile::GetCount() == 0;
  WriteFileBytes(leftover, "");
  std::set<std::string> names;
  fs::path kept;
  {
    std::vector<std::unique_ptr<TTempFile>> files;
    for (int i = 0; i < 5; ++i) {
      files.push_back(std::make_unique<TTempFile>('TEMP', 'Quil'));
      EXPECT_TRUE(files.back()->IsOpen());
      EXPECT_TRUE(files.back()->IsWritable());
      names.insert(files.back()->GetName());
    }
    EXPECT_EQ(names.size(), 5u);
    if (first) {
      EXPECT_FALSE(fs::exists(leftover));
    }
    // Clears the leftover when this was not the first file of the run; removing a missing file is
    // no error.
    fs::remove(leftover);
    kept = files[0]->GetPath();
    EXPECT_EQ(kept.parent_path(), TempFolder());
    EXPECT_EQ(files[0]->GetName().rfind(TempFilePrefix() + std::to_string(::getpid()) + "-", 0), 0u);
    struct stat st;
    ASSERT_EQ(::stat(kept.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the file too: it may hold a copy of a private document
    EXPECT_TRUE(fs::exists(kept));
  }
  EXPECT_FALSE(fs::exists(kept));

  // Through an AutoFileStream, as block-stream documents keep their working files.
  TFile* file = new TTempFile('TEMP', 'Quil');
  // Copied now because the file object does not outlive the stream's block.
  fs::path p = file->GetPath();
  {
    AutoFileStream stream(file);
    stream.WriteLong(42);
    EXPECT_EQ(stream.GetSize(), 4);
  }
  EXPECT_FALSE(fs::exists(p));
}

TEST(TTempFile, SuffixesAndTakenNamesAreNeverReused) {
  TTempFile dotted('TEXT', kUnknownType, ".html");
  TTempFile plain('TEXT', kUnknownType, "html");
  EXPECT_EQ(fs::path(MacRomanToUTF8(dotted.GetName())).extension(), ".html");
  EXPECT_EQ(fs::path(MacRomanToUTF8(plain.GetName())).extension(), ".html");
  EXPECT_EQ(TempFileName(3, "html"), TempFileName(3, ".html"));
  // 10003 modulo 10000 is 3, so both numbers give the same name.
  EXPECT_EQ(TempFileName(10003, ""), TempFileName(3, ""));  // four digits of the counter

  // A file already standing under the next name (a leftover of an earlier run with this
  // process number) is skipped, not reused or emptied.
  fs::path planted = TempFolder() / MacRomanToUTF8(TempFileName(TTempFile::GetCount() + 1, ""));
  // The content is there so that emptying the file would show, not only replacing it.
  WriteFileBytes(planted, "theirs");
  {
    TTempFile next('TEMP', 'Quil');
    EXPECT_NE(next.GetPath(), planted);
    EXPECT_EQ(ReadFileBytes(planted), "theirs");
  }
  fs::remove(planted);
}

TEST(TTempFile, OnlyLeftoversOfEndedRunsAreCleaned) {
  quillon::test::TempDir dir;
  const std::string prefix = "Quillon Temp ";
  const long ended = quillon::test::EndedProcess();
  quillon::test::RunningProcess process;
  const long running = process.Pid();
  auto name = [&](long pid, const char* rest) { return prefix + std::to_string(pid) + rest; };
  WriteFileBytes(dir.Path() / name(ended, "-0001"), "");
  WriteFileBytes(dir.Path() / name(ended, "-0002.html"), "");
  WriteFileBytes(dir.Path() / name(running, "-0001"), "");
  WriteFileBytes(dir.Path() / name(::getpid(), "-0001"), "");
  WriteFileBytes(dir.Path() / (prefix + "old"), "");  // no process named: kept only while open
  WriteFileBytes(dir.Path() / (prefix + "busy"), "");
  WriteFileBytes(dir.Path() / "Other 0001", "");
  fs::create_directories(dir.Path() / name(ended, "-0003"));  // folders stay
  // Stays open across the sweep, which is what spares "busy" while "old" goes.
  TFile busy;
  busy.SpecifyPath(dir.Path() / (prefix + "busy"));
  ASSERT_EQ(busy.OpenFile(), noErr);

  // The three are the two files of the ended process and "old"; five of the eight entries remain.
  EXPECT_EQ(RemoveLeftoverTempFiles(dir.Path(), prefix), 3);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.Path())) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{name(running, "-0001"), name(::getpid(), "-0001"),
                                         prefix + "busy", "Other 0001", name(ended, "-0003")}));
}

}  // namespace
