#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Aliases.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileTypes.h"
#include "tests/support/Failures.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::ErrorOf;
using quillon::test::ReadFileBytes;
using quillon::test::TempDir;
using quillon::test::WriteFileBytes;

namespace {

bool ExtendedAttributesWork(const fs::path& dir) {
  fs::path probe = dir / "probe";
  WriteFileBytes(probe, "x");
  bool ok = ::setxattr(probe.c_str(), "user.quillon.probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return ok;
}

TEST(TFile, CreateWriteReadAtPositionsAndLength) {
  TempDir dir;
  TFile file('Ntbk', 'Quil');
  ASSERT_EQ(file.SpecifyPath(dir.Path() / "Notes.nbk"), noErr);
  EXPECT_FALSE(file.Exists());
  EXPECT_EQ(file.OpenFile(), fnfErr);
  ASSERT_EQ(file.CreateFile(), noErr);
  EXPECT_EQ(file.CreateFile(), dupFNErr);
  ASSERT_EQ(file.OpenFile(), noErr);

  int64_t n = 6;
  ASSERT_EQ(file.WriteData("abcdef", n), noErr);
  EXPECT_EQ(file.GetDataMark(), 6);
  n = 2;
  ASSERT_EQ(file.WriteDataAt(2, "XY", n), noErr);
  char buffer[16] = {};
  n = 4;
  ASSERT_EQ(file.ReadDataAt(1, buffer, n), noErr);
  EXPECT_EQ(std::string(buffer, 4), "bXYe");
  // A short read answers eofErr and the bytes it got.
  ASSERT_EQ(file.SetDataMark(4), noErr);
  n = 10;
  EXPECT_EQ(file.ReadData(buffer, n), eofErr);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::string(buffer, 2), "ef");

  ASSERT_EQ(file.SetDataLength(3), noErr);
  int64_t length = 0;
  ASSERT_EQ(file.GetDataLength(length), noErr);
  EXPECT_EQ(length, 3);
  // A read after the file shrank sees the new end, not stale read-ahead.
  n = 4;
  EXPECT_EQ(file.ReadDataAt(0, buffer, n), eofErr);
  EXPECT_EQ(std::string(buffer, size_t(n)), "abX");
  EXPECT_EQ(file.CloseFile(), noErr);
  EXPECT_EQ(ReadFileBytes(dir.Path() / "Notes.nbk"), "abX");
  EXPECT_EQ(file.GetDataLength(length), noErr);  // also when closed
}

// Reads come from pages kept in memory, which the object's own writes, length changes and writes
// through its descriptor must keep equal to the file: random reads, writes (short and long, in
// place, extending, past a gap), cuts, growths and descriptor writes, each read checked against a
// copy kept here, and the file checked at the end.
TEST(TFile, ReadsSeeEveryWriteAndLengthChangeWhateverWasReadBefore) {
  TempDir dir;
  TFile file;
  ASSERT_EQ(file.SpecifyPath(dir.Path() / "pages"), noErr);
  ASSERT_EQ(file.CreateAndOpen(), noErr);
  std::string model;
  std::mt19937 random(7);
  auto below = [&](int64_t n) { return int64_t(random() % uint64_t(std::max<int64_t>(n, 1))); };
  auto bytes = [&](int64_t n) {
    std::string s(size_t(n), '\0');
    for (char& c : s) c = char('a' + random() % 26);
    return s;
  };
  const int64_t lengths[] = {1, 7, 512, 4000, 8191, 8192, 8193, 20000};
  for (int step = 0; step < 3000; ++step) {
    const int64_t size = int64_t(model.size());
    const int64_t length = lengths[below(8)];
    switch (below(10)) {
      case 0: case 1: case 2: {  // a write in or beyond the file, perhaps past a gap
        const int64_t at = below(size + 9000);
        const std::string data = bytes(length);
        int64_t n = length;
        ASSERT_EQ(file.WriteDataAt(at, data.data(), n), noErr);
        if (int64_t(model.size()) < at + length) model.resize(size_t(at + length), '\0');
        model.replace(size_t(at), size_t(length), data);
        break;
      }
      case 3: {  // a cut or a growth by zeros
        const int64_t to = below(size + 12000);
        ASSERT_EQ(file.SetDataLength(to), noErr);
        model.resize(size_t(to), '\0');
        break;
      }
      case 4: {  // bytes written through the descriptor, as a copy in the kernel writes them
        const int64_t at = below(size + 100);
        const std::string data = bytes(length);
        ASSERT_EQ(::pwrite(file.GetDescriptor(), data.data(), data.size(), off_t(at)), ssize_t(length));
        if (int64_t(model.size()) < at + length) model.resize(size_t(at + length), '\0');
        model.replace(size_t(at), size_t(length), data);
        break;
      }
      default: {  // a read anywhere, past the end too
        const int64_t at = below(size + 100);
        std::string got(size_t(length), '\0');
        int64_t n = length;
        const OSErr err = file.ReadDataAt(at, got.data(), n);
        const int64_t expected = std::clamp<int64_t>(size - at, 0, length);
        ASSERT_EQ(err, expected == length ? OSErr(noErr) : OSErr(eofErr)) << "step " << step;
        ASSERT_EQ(n, expected) << "step " << step;
        if (n > 0) ASSERT_EQ(got.substr(0, size_t(n)), model.substr(size_t(at), size_t(n))) << "step " << step;
      }
    }
  }
  EXPECT_EQ(file.CloseFile(), noErr);
  EXPECT_EQ(ReadFileBytes(dir.Path() / "pages"), model);
}

// A write that the disk cuts short leaves in the pages what reached the file, and a later read of
// those places reads the file.
TEST(TFile, AWriteCutShortLeavesThePagesAsTheFile) {
  TempDir dir;
  TFile file;
  ASSERT_EQ(file.SpecifyPath(dir.Path() / "short"), noErr);
  ASSERT_EQ(file.CreateAndOpen(), noErr);
  const std::string before(10000, 'o');
  int64_t n = int64_t(before.size());
  ASSERT_EQ(file.WriteDataAt(0, before.data(), n), noErr);
  std::string got(10000, '\0');
  for (int64_t at = 0; at < 10000; at += 1000) {  // every page read, and kept
    n = 1000;
    ASSERT_EQ(file.ReadDataAt(at, got.data() + at, n), noErr);
  }
  const std::string after(4000, 'n');
  SetFileWriteFaults({.failAt = 1, .failCount = 1, .error = dskFulErr});
  n = 4000;
  EXPECT_EQ(file.WriteDataAt(6000, after.data(), n), dskFulErr);
  SetFileWriteFaults({});
  EXPECT_EQ(n, 2000);
  for (int64_t at = 0; at < 10000; at += 1000) {
    n = 1000;
    ASSERT_EQ(file.ReadDataAt(at, got.data() + at, n), noErr);
  }
  EXPECT_EQ(got, std::string(6000, 'o') + std::string(2000, 'n') + std::string(2000, 'o'));
  EXPECT_EQ(file.CloseFile(), noErr);
  EXPECT_EQ(ReadFileBytes(dir.Path() / "short"), got);
}

TEST(TFile, SecondWriterIsRefusedReadersAreNot) {
  TempDir dir;
  fs::path p = dir.Path() / "doc";
  WriteFileBytes(p, "data");
  TFile writer, second, reader;
  writer.SpecifyPath(p);
  second.SpecifyPath(p);
  reader.SpecifyPath(p);
  reader.SetPermissions(fsRdPerm);
  ASSERT_EQ(writer.OpenFile(), noErr);
  EXPECT_TRUE(IsFileOpenForWriting(p));
  EXPECT_EQ(second.OpenFile(), opWrErr);
  EXPECT_EQ(reader.OpenFile(), noErr);
  int64_t n = 1;
  EXPECT_EQ(reader.WriteData("z", n), wrPermErr);
  writer.CloseFile();
  EXPECT_FALSE(IsFileOpenForWriting(p));
  EXPECT_EQ(second.OpenFile(), noErr);
}

// What is not an ordinary file is not opened as one, and nothing waits on it: a named pipe (here
// with the test's own end open, so that an open taking it would succeed instead of waiting for
// ever) and a folder are refused, and the pipe's bytes are not taken to guess its type.
TEST(TFile, APipeOrAFolderIsRefusedWithoutOpeningIt) {
  TempDir dir;
  const fs::path pipe = dir.Path() / "pipe", folder = dir.Path() / "folder.nbk";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(folder);
  const int held = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ScopeGuard closing([held] { ::close(held); });
  ASSERT_EQ(::write(held, "GATTACA\n", 8), 8);
  for (const fs::path& path : {pipe, folder}) {
    for (int8_t permission : {fsRdPerm, fsRdWrPerm, fsCurPerm}) {
      SCOPED_TRACE(path.filename().string() + " " + std::to_string(permission));
      TFile file;
      file.SpecifyPath(path);
      file.SetPermissions(permission);
      EXPECT_EQ(file.OpenFile(), notAFileErr);
      EXPECT_FALSE(file.IsOpen());
    }
  }
  TFile typed;
  typed.SpecifyPath(pipe);
  typed.ReadTypeAndCreator();
  EXPECT_NE(typed.GetFileType(), OSType('TEXT'));
  char bytes[8];
  EXPECT_EQ(::read(held, bytes, sizeof bytes), 8) << "the pipe's bytes are still there";
}

// A named pipe that nobody holds is refused for reading without being opened: an open taking it
// would wait for a writer for ever. The open runs in a child process; the test watches, without
// a clock, for either of two things: the child's answer, or the child among the pipe's readers (a
// process waiting in its open is one already), whom the test's own end then lets go.
TEST(TFile, APipeNobodyHoldsIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const fs::path pipe = dir.Path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  int answer[2];
  ASSERT_EQ(::pipe2(answer, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TFile file;
    file.SpecifyPath(pipe);
    file.SetPermissions(fsRdPerm);
    const OSErr err = file.OpenFile();
    const bool open = file.IsOpen();
    file.CloseFile();
    const int16_t told = open ? int16_t(1) : int16_t(err);
    _exit(::write(answer[1], &told, sizeof told) == ssize_t(sizeof told) ? 0 : 1);
  }
  ::close(answer[1]);
  ::fcntl(answer[0], F_SETFL, O_NONBLOCK);
  int16_t told = 0;
  bool answered = false, waited = false;
  while (!answered && !waited) {
    answered = ::read(answer[0], &told, sizeof told) == ssize_t(sizeof told);
    if (answered) break;
    // A writer's end opens without waiting only when a reader is there: the child, in its open.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    waited = writer >= 0;
    if (waited) ::close(writer);
    else ::sched_yield();
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(answer[0]);
  EXPECT_FALSE(waited) << "the open took the pipe and waited for a writer";
  EXPECT_TRUE(answered);
  EXPECT_EQ(told, notAFileErr);
}

TEST(TFile, RenameAndDeleteCarryTheResourceFileBeside) {
  TempDir dir;
  TFile file;
  file.SpecifyPath(dir.Path() / "a.nuc");
  ASSERT_EQ(file.CreateFile(), noErr);
  WriteFileBytes(file.GetResourceForkPath(), "rsrc");
  WriteFileBytes(dir.Path() / "taken", "");
  EXPECT_EQ(file.Rename("taken"), dupFNErr);
  ASSERT_EQ(file.Rename("b.nuc"), noErr);
  EXPECT_EQ(file.GetName(), "b.nuc");
  EXPECT_TRUE(fs::exists(dir.Path() / "b.nuc"));
  EXPECT_TRUE(fs::exists(dir.Path() / "b.nuc.rsrc"));
  EXPECT_FALSE(fs::exists(dir.Path() / "a.nuc"));
  ASSERT_EQ(file.DeleteFile(), noErr);
  EXPECT_FALSE(fs::exists(dir.Path() / "b.nuc"));
  EXPECT_FALSE(fs::exists(dir.Path() / "b.nuc.rsrc"));
  EXPECT_EQ(file.DeleteFile(), fnfErr);
}

TEST(TFile, TypeAndCreatorFromAttributesElseFromTheName) {
  TempDir dir;
  // Without stored codes: the extension table, then a look at the bytes.
  struct Case {
    const char* name;
    std::string bytes;
    OSType type;
    OSType creator;
  };
  const Case cases[] = {
      {"Yeast.tb5", std::string("\x01\x50\x90\x05", 4), 'Tab5', 'Quil'},
      {"Notes.NBK", "x", 'Ntbk', 'Quil'},
      {"phix.fasta", ">phiX\nACGT\n", 'TEXT', kUnknownType},
      {"README", "plain words\n", 'TEXT', kUnknownType},
      {"blob", std::string("\x00\x01\x02", 3), 0, kUnknownType},
      {"pic.pct", "x", 'PICT', kUnknownType},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir.Path() / c.name, c.bytes);
    FInfo info = ReadFinderInfo(dir.Path() / c.name);
    EXPECT_EQ(info.fdType, c.type) << c.name;
    EXPECT_EQ(info.fdCreator, c.creator) << c.name;
  }
  if (!ExtendedAttributesWork(dir.Path())) GTEST_SKIP() << "no extended attributes here";
  TFile file('Tab9', 'Quil');
  file.SpecifyPath(dir.Path() / "Scores");  // no extension: only the attributes know
  ASSERT_EQ(file.CreateFile(), noErr);
  TFile again;
  again.SpecifyPath(dir.Path() / "Scores");
  ASSERT_EQ(again.ReadTypeAndCreator(), noErr);
  EXPECT_EQ(again.GetFileType(), OSType('Tab9'));
  EXPECT_EQ(again.GetCreator(), OSType('Quil'));
  again.SetFileType('Tab4');
  ASSERT_EQ(again.WriteTypeAndCreator(), noErr);
  FInfo info;
  ASSERT_EQ(file.GetFinderInfo(info), noErr);
  EXPECT_EQ(info.fdType, OSType('Tab4'));
}

TEST(TFile, ModificationDateInThe1904Epoch) {
  TempDir dir;
  TFile file;
  file.SpecifyPath(dir.Path() / "f");
  ASSERT_EQ(file.CreateFile(), noErr);
  uint32_t date = 0;
  ASSERT_EQ(file.GetModificationDate(date), noErr);
  EXPECT_NEAR(double(date), double(GetDateTime()), 5.0);
  ASSERT_EQ(file.SetModificationDate(3000000000u), noErr);
  ASSERT_EQ(file.GetModificationDate(date), noErr);
  EXPECT_EQ(date, 3000000000u);
}

TEST(FileStream, BigEndianNumbersAndEndOfFile) {
  TempDir dir;
  TFile file;
  file.SpecifyPath(dir.Path() / "numbers");
  ASSERT_EQ(file.CreateFile(), noErr);
  ASSERT_EQ(file.OpenFile(), noErr);
  {
    FileStream stream(&file);
    stream.WriteLong(0x01509005);
    stream.WriteShort(-2);
    stream.WritePString("ok");
    EXPECT_EQ(stream.GetSize(), 9);
    EXPECT_EQ(GetStreamFile(stream), &file);
    stream.SetPosition(4);
    EXPECT_EQ(stream.ReadShort(), -2);
    stream.SetPosition(8);
    try {
      stream.ReadLong();
      FAIL() << "read past the end";
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), eofErr);
    }
  }
  EXPECT_TRUE(file.IsOpen());  // the stream leaves the file to its owner
  file.CloseFile();
  EXPECT_EQ(quillon::test::ToHex(ReadFileBytes(dir.Path() / "numbers")),
            "01 50 90 05 FF FE 02 6F 6B");
  TFile closed;
  closed.SpecifyPath(dir.Path() / "numbers");
  EXPECT_THROW(FileStream unopened(&closed), CException_AC);
}

// A stream that gathers its writes leaves the same bytes in the file as one that writes each at
// once, and answers every read, size and position alike, whatever the writes, seeks, reads,
// cuts and flushes between them; the file handed out through the stream holds every byte.
TEST(FileStream, GatheredWritesLeaveTheSameBytes) {
  TempDir dir;
  std::mt19937 random(53);
  for (int round = 0; round < 40; ++round) {
    TFile plainFile, gatheredFile;
    plainFile.SpecifyPath(dir.Path() / "plain");
    gatheredFile.SpecifyPath(dir.Path() / "gathered");
    for (TFile* f : {&plainFile, &gatheredFile}) {
      f->DeleteFile();
      ASSERT_EQ(f->CreateFile(), noErr);
      ASSERT_EQ(f->OpenFile(), noErr);
    }
    {
      FileStream plain(&plainFile), gathered(&gatheredFile);
      gathered.GatherWrites();
      for (int step = 0; step < 300; ++step) {
        const uint32_t what = random() % 20;
        if (what < 12) {  // a write: small ones mostly, some larger than a gathered piece
          const size_t n = what == 0 ? 70000 + random() % 1000 : random() % 2000;
          std::string bytes(n, '\0');
          for (char& c : bytes) c = char(random());
          plain.WriteBytes(bytes.data(), int64_t(n));
          gathered.WriteBytes(bytes.data(), int64_t(n));
        } else if (what < 15) {  // a seek, within or past the end
          const int64_t to = int64_t(random() % uint32_t(plain.GetSize() + 3000));
          plain.SetPosition(to);
          gathered.SetPosition(to);
        } else if (what < 17) {  // a read from somewhere
          const int64_t size = plain.GetSize();
          const int64_t at = size == 0 ? 0 : int64_t(random() % uint32_t(size));
          const int64_t n = std::min<int64_t>(size - at, random() % 3000);
          std::string a(size_t(n), '\0'), b(size_t(n), '\0');
          plain.SetPosition(at);
          gathered.SetPosition(at);
          plain.ReadBytes(a.data(), n);
          gathered.ReadBytes(b.data(), n);
          ASSERT_EQ(a, b) << round << " " << step;
        } else if (what == 17) {
          const int64_t to = int64_t(random() % uint32_t(plain.GetSize() + 1));
          plain.SetSize(to);
          gathered.SetSize(to);
        } else if (what == 18) {
          ASSERT_EQ(GetStreamFile(gathered), &gatheredFile);
          int64_t length = 0;
          ASSERT_EQ(gatheredFile.GetDataLength(length), noErr);
          ASSERT_EQ(length, plain.GetSize()) << round << " " << step;
        } else {
          plain.Flush();
          gathered.Flush();
        }
        ASSERT_EQ(gathered.GetSize(), plain.GetSize()) << round << " " << step;
        ASSERT_EQ(gathered.GetPosition(), plain.GetPosition()) << round << " " << step;
      }
    }
    plainFile.CloseFile();
    gatheredFile.CloseFile();
    ASSERT_EQ(ReadFileBytes(dir.Path() / "gathered"), ReadFileBytes(dir.Path() / "plain")) << round;
  }
  // A stream that owns its file writes what it gathered before the file goes.
  TFile* owned = new TFile;
  owned->SpecifyPath(dir.Path() / "owned");
  ASSERT_EQ(owned->CreateFile(), noErr);
  {
    AutoFileStream stream(owned);
    stream.GatherWrites();
    stream.WriteLong(0x01020304);
  }
  EXPECT_EQ(quillon::test::ToHex(ReadFileBytes(dir.Path() / "owned")), "01 02 03 04");
}

// A new file at the path, open for reading and writing.
void CreateAndOpen(TFile& file, const fs::path& path) {
  file.SpecifyPath(path);
  ASSERT_EQ(file.CreateFile(), noErr);
  ASSERT_EQ(file.OpenFile(), noErr);
}

// Bytes gathered for a file that refuses them (a full disk) are not lost: the stream keeps them,
// and once the file takes writes again they all reach it, the half written before the refusal
// overwritten with the same bytes.
TEST(FileStream, GatheredBytesTheFileRefusedStayForTheNextWriteOut) {
  TempDir dir;
  TFile file;
  CreateAndOpen(file, dir.Path() / "working");
  std::string bytes(3000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
  {
    FileStream stream(&file);
    stream.GatherWrites();
    stream.WriteBytes(bytes.data(), 1000);
    stream.WriteBytes(bytes.data() + 1000, 2000);
    {
      quillon::test::FailingWrites full(1);
      EXPECT_EQ(ErrorOf([&] { stream.Flush(); }), dskFulErr);
      EXPECT_EQ(ErrorOf([&] { stream.SetPosition(0), stream.ReadLong(); }), dskFulErr);
    }
    EXPECT_EQ(stream.GetSize(), 3000);
    stream.Flush();
    // A writer that takes its writes back drops what it gathered instead.
    stream.SetPosition(3000);
    stream.WriteBytes("zz", 2);
    DropGatheredWrites(stream);
  }
  file.CloseFile();
  EXPECT_TRUE(quillon::test::SameBytes(ReadFileBytes(dir.Path() / "working"), bytes));
}

// The injected failures count writes and growths; a failing write leaves half of its bytes, a
// failing growth nothing. A real file-size limit (EFBIG) reads as a file that is too large.
TEST(TFile, FailingWritesAndTheFileSizeLimit) {
  TempDir dir;
  TFile file;
  CreateAndOpen(file, dir.Path() / "data");
  int64_t length = 0;
  {
    quillon::test::FailingWrites second(2, 2, ioErr);
    int64_t n = 4;
    EXPECT_EQ(file.WriteDataAt(0, "abcd", n), noErr);
    n = 4;
    EXPECT_EQ(file.WriteDataAt(4, "efgh", n), ioErr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(file.SetDataLength(100), ioErr);
    ASSERT_EQ(file.GetDataLength(length), noErr);
    EXPECT_EQ(length, 6);
    n = 2;
    EXPECT_EQ(file.WriteDataAt(6, "ij", n), noErr);  // the fourth: past the failing ones
    EXPECT_EQ(CountedFileWrites(), 4);
  }
  {
    quillon::test::FileSizeLimit limit(16);
    int64_t n = 32;
    const std::string big(32, 'x');
    EXPECT_EQ(file.WriteDataAt(0, big.data(), n), fsDataTooBigErr);
  }
  EXPECT_NE(DescribeError(fsDataTooBigErr).find("too large"), std::string::npos);
}

TEST(AutoFileStream, OwnsTheFileOnlyWhenItOpens) {
  TempDir dir;
  TFile* missing = new TFile;
  missing->SpecifyPath(dir.Path() / "absent");
  try {
    AutoFileStream s(missing);
    FAIL() << "opened a missing file";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), fnfErr);
  }
  ASSERT_NE(missing, nullptr);  // still the caller's
  delete missing;

  WriteFileBytes(dir.Path() / "present", "abcd");
  TFile* present = new TFile;
  present->SpecifyPath(dir.Path() / "present");
  {
    AutoFileStream s(present);
    EXPECT_EQ(present, nullptr);
    EXPECT_EQ(s.ReadLong(), 0x61626364);
    EXPECT_TRUE(IsFileOpenForWriting(dir.Path() / "present"));
  }
  EXPECT_FALSE(IsFileOpenForWriting(dir.Path() / "present"));  // closed with the stream
}

TEST(Aliases, ResolveByAbsolutePathThenRelativeAfterAMove) {
  TempDir dir;
  fs::create_directories(dir.Path() / "project" / "data");
  WriteFileBytes(dir.Path() / "project" / "doc.nbk", "");
  WriteFileBytes(dir.Path() / "project" / "data" / "seq.nuc", "");
  FSSpec doc = SpecFromPath(dir.Path() / "project" / "doc.nbk");
  FSSpec seq = SpecFromPath(dir.Path() / "project" / "data" / "seq.nuc");
  AliasHandle alias = nullptr;
  ASSERT_EQ(NewAlias(&doc, seq, &alias), noErr);
  CHandleOwner owner(alias);

  FSSpec found;
  bool changed = true;
  ASSERT_EQ(ResolveAlias(&doc, alias, found, changed), noErr);
  EXPECT_FALSE(changed);
  EXPECT_EQ(PathOfSpec(found), dir.Path() / "project" / "data" / "seq.nuc");
  Str255 text;
  EXPECT_EQ(GetAliasInfo(alias, asiAliasName, text), noErr);
  EXPECT_EQ(text, "seq.nuc");
  EXPECT_EQ(GetAliasInfo(alias, asiParentName, text), noErr);
  EXPECT_EQ(text, "data");

  fs::rename(dir.Path() / "project", dir.Path() / "moved");
  FSSpec movedDoc = SpecFromPath(dir.Path() / "moved" / "doc.nbk");
  ASSERT_EQ(ResolveAlias(&movedDoc, alias, found, changed), noErr);
  EXPECT_TRUE(changed);
  EXPECT_EQ(PathOfSpec(found), dir.Path() / "moved" / "data" / "seq.nuc");
  EXPECT_EQ(ResolveAlias(nullptr, alias, found, changed), fnfErr);  // no referring file

  ASSERT_EQ(UpdateAlias(&movedDoc, found, alias, changed), noErr);
  EXPECT_TRUE(changed);
  ASSERT_EQ(ResolveAlias(nullptr, alias, found, changed), noErr);
  EXPECT_FALSE(changed);

  // A damaged record is refused, not read past its end.
  std::string bytes = HandleToString(alias);
  for (size_t cut : {size_t(0), size_t(5), bytes.size() - 1}) {
    CHandleOwner damaged(NewHandleFromBytes(bytes.data(), cut));
    EXPECT_EQ(ResolveAlias(nullptr, damaged.Get(), found, changed), paramErr) << cut;
  }
  EXPECT_EQ(NewAliasMinimal(SpecFromPath(dir.Path() / "nothing"), &alias), fnfErr);
}

}  // namespace
