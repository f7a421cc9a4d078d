#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/BlockStreamDocument.h"
#include "app/StorageErrors.h"
#include "app/TempFile.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/files/FileStream.h"
#include "platform/files/FreeSpace.h"
#include "platform/files/SafeWrite.h"
#include "platform/framework/Dispatcher.h"
#include "platform/resources/Alerts.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Failures.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using quillon::test::ErrorOf;
using quillon::test::FailureOf;
using quillon::test::ReadAll;
using quillon::test::ReadFileBytes;
using quillon::test::SameBytes;
using quillon::test::TempDir;
using quillon::test::WriteFileBytes;

constexpr OSType kTestType = 'QTST';

// A document whose content is a text kept in its main stream, and that can be told to fail while
// it writes its content.
class TTestDocument : public TBlockStreamDocument {
 public:
  explicit TTestDocument(const fs::path& path = {})
      : TBlockStreamDocument(path.empty() ? nullptr : MakeFile(path)) {
    SetFileType(kTestType);
  }
  static TFile* MakeFile(const fs::path& path) {
    auto* file = new TFile(kTestType, kApplicationSignature);
    file->SpecifyPath(path);
    return file;
  }
  void ReadContent() override {
    auto main = MainStream();
    fText.assign(size_t(main->GetSize()), '\0');
    if (!fText.empty()) main->ReadBytes(fText.data(), int64_t(fText.size()));
  }
  void WriteContent() override {
    auto main = MainStream();
    main->SetPosition(0);
    main->WriteBytes(fText.data(), int64_t(fText.size()));
    main->SetSize(int64_t(fText.size()));
    if (fFailWriting) ThrowCException(ioErr);
  }
  std::string fText;
  bool fFailWriting = false;
  TFile* fReadFrom = nullptr;  // the file the last open reads the saved blocks from

 protected:
  std::unique_ptr<CRandomAccessStream_AC> OpenFileForReading(const TFile& file) override {
    auto stream = TBlockStreamDocument::OpenFileForReading(file);
    fReadFrom = GetStreamFile(*stream);
    return stream;
  }
};

// Stream content that can be made again from the id and the position, so that large documents
// are checked without keeping a copy.
std::string ContentOf(uint16_t id, size_t length) {
  std::string s(length, '\0');
  uint32_t x = id * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = char(x);
  }
  return s;
}

void WriteStream(TBlockStreamDocument& doc, uint16_t& id, int16_t kind, const std::string& bytes) {
  auto s = doc.NewStream(id, kind);
  s->SetPosition(0);
  s->WriteBytes(bytes.data(), int64_t(bytes.size()));
  s->SetSize(int64_t(bytes.size()));
}

// A new stream of the kind holding ContentOf(its id, length); answers the id.
uint16_t NewStreamOf(TBlockStreamDocument& doc, int16_t kind, size_t length) {
  uint16_t id = 0;
  auto s = doc.NewStream(id, kind);
  const std::string bytes = ContentOf(id, length);
  s->WriteBytes(bytes.data(), int64_t(bytes.size()));
  return id;
}

std::string ReadStream(TBlockStreamDocument& doc, uint16_t id) {
  auto s = doc.NewStream(id, 0);
  return ReadAll(*s);
}

std::vector<std::pair<BlockKey, BlockLocation>> EntriesOf(CBlockStore& store, uint16_t id) {
  std::vector<std::pair<BlockKey, BlockLocation>> entries;
  store.Tree().TraverseFrom(MakeBlockKey(id, 0), [&](BlockKey k, const BlockLocation& at) {
    if (StreamIDOfKey(k) != id) return false;
    entries.emplace_back(k, at);
    return true;
  });
  return entries;
}

int CountEntries(CBlockStore& store, uint16_t id) {
  int n = 0;
  store.Tree().TraverseFrom(MakeBlockKey(id, 0), [&](BlockKey k, const BlockLocation&) {
    if (StreamIDOfKey(k) != id) return false;
    ++n;
    return true;
  });
  return n;
}

// Files left in a folder, hidden ones (unfinished saves) included.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A thousand streams of every kind and of sizes up to 200 KB save, reopen and read back whole.
TEST(BlockStreamDocument, ThousandStreamsSaveReopenAndReadBack) {
  TempDir dir;
  const fs::path path = dir.Path() / "Many streams";
  std::mt19937 random(1000);
  std::map<uint16_t, size_t> sizes;
  {
    TTestDocument doc;
    for (int i = 0; i < 1000; ++i) {
      const size_t length = random() % (200 * 1024 + 1);
      sizes[NewStreamOf(doc, int16_t(i % 5), length)] = length;
    }
    doc.SaveAs(SpecFromPath(path));
    EXPECT_EQ(doc.GetChangeCount(), 0);
    EXPECT_EQ(doc.Store().GetWorkingFileLength(), 0);
    EXPECT_EQ(CountEntries(doc.Store(), kPoolWorkingFile) + CountEntries(doc.Store(), kPoolSavedFile), 0);
    // The document goes on from its new file.
    uint16_t some = sizes.begin()->first;
    EXPECT_TRUE(SameBytes(ReadStream(doc, some), ContentOf(some, sizes[some])));
  }
  TTestDocument reopened(path);
  reopened.Open();
  EXPECT_EQ(reopened.CountActiveStreams(), 1001);  // and the main stream, empty
  for (const auto& [id, length] : sizes) ASSERT_TRUE(SameBytes(ReadStream(reopened, id), ContentOf(id, length))) << id;
  for (uint16_t id : {uint16_t(3), uint16_t(500), uint16_t(1002)}) {
    Common::Range range = LocateStreamInClosedFile(SpecFromPath(path), id);
    PartOfFileStream part(SpecFromPath(path), range);
    EXPECT_TRUE(SameBytes(ReadAll(part), ContentOf(id, sizes[id])));
  }
}

// A document of many small streams, whose headers lie a kilobyte apart, reads them in a few large
// pieces as it opens, not a page of the file for each; its streams read back whole.
TEST(BlockStreamDocument, ManySmallStreamsOpenInAFewReadsOfTheFile) {
  TempDir dir;
  const fs::path path = dir.Path() / "Small streams";
  std::vector<uint16_t> ids;
  {
    TTestDocument doc;
    for (int i = 0; i < 1000; ++i) ids.push_back(NewStreamOf(doc, 0, 1000));  // a header and a 1 KB block each
    doc.SaveAs(SpecFromPath(path));
  }
  TTestDocument reopened(path);
  reopened.Open();
  ASSERT_NE(reopened.fReadFrom, nullptr);
  const uint64_t pages = fs::file_size(path) / 8192;  // the file's 8 KB pages, the size of the file's reads
  EXPECT_LT(reopened.fReadFrom->CountReadsFromFile(), pages / 8) << pages << " pages";
  for (const uint16_t id : {ids.front(), ids[500], ids.back()})
    EXPECT_TRUE(SameBytes(ReadStream(reopened, id), ContentOf(id, 1000))) << id;
}

TEST(BlockStreamDocument, EmptyDocumentSavesAndReopens) {
  TempDir dir;
  const fs::path path = dir.Path() / "Empty";
  {
    TTestDocument doc;
    doc.SaveAs(SpecFromPath(path));
  }
  const std::string bytes = ReadFileBytes(path);
  // Stamp, header, the main stream (written by the content: header and one empty block), the
  // tree and a table of one entry.
  EXPECT_EQ(bytes.substr(0, 10), quillon::test::HexBytes("01509005 00000006 0003"));
  TTestDocument reopened(path);
  reopened.Open();
  EXPECT_EQ(reopened.fText, "");
  EXPECT_EQ(reopened.CountActiveStreams(), 1);
  FInfo info = ReadFinderInfo(path);
  EXPECT_EQ(info.fdType, kTestType);
}

TEST(BlockStreamDocument, SaveACopyLeavesTheDocumentAsItWas) {
  TempDir dir;
  const fs::path path = dir.Path() / "Original";
  const fs::path copyPath = dir.Path() / "Copy";
  TTestDocument doc;
  doc.fText = "first";
  uint16_t a = 0, b = 0;
  WriteStream(doc, a, 3, ContentOf(1, 50000));
  WriteStream(doc, b, 1, ContentOf(2, 3000));
  doc.SaveAs(SpecFromPath(path));
  const std::string saved = ReadFileBytes(path);
  // Edit: blocks move out of the saved file.
  {
    auto s = doc.NewStream(a, 0);
    s->SetPosition(20000);
    s->WriteBytes("EDIT", 4);
  }
  doc.fText = "second";
  doc.Changed();
  doc.Store().FlushStreams();
  const auto entriesA = EntriesOf(doc.Store(), a), entriesB = EntriesOf(doc.Store(), b);
  const int savedPool = CountEntries(doc.Store(), kPoolSavedFile);
  ASSERT_GT(savedPool, 0);

  doc.SaveACopy(SpecFromPath(copyPath));
  // The copy's content was written into the document's streams, but its blocks and tree stay
  // with the document's own file and working file.
  EXPECT_EQ(doc.GetChangeCount(), 1);
  EXPECT_EQ(doc.GetFile()->GetPath(), path);
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), saved));
  EXPECT_EQ(EntriesOf(doc.Store(), a), entriesA);
  EXPECT_EQ(EntriesOf(doc.Store(), b), entriesB);
  EXPECT_GE(CountEntries(doc.Store(), kPoolSavedFile), savedPool);
  EXPECT_GT(doc.Store().GetWorkingFileLength(), 0);

  std::string edited = ContentOf(1, 50000);
  edited.replace(20000, 4, "EDIT");
  {
    TTestDocument copy(copyPath);
    copy.Open();
    EXPECT_EQ(copy.fText, "second");
    EXPECT_TRUE(SameBytes(ReadStream(copy, a), edited));
    EXPECT_TRUE(SameBytes(ReadStream(copy, b), ContentOf(2, 3000)));
  }
  // A later save of the document still works from its old file.
  doc.Save();
  EXPECT_EQ(doc.GetChangeCount(), 0);
  TTestDocument reopened(path);
  reopened.Open();
  EXPECT_EQ(reopened.fText, "second");
  EXPECT_TRUE(SameBytes(ReadStream(reopened, a), edited));
}

// A saved document holding the text and one stream of the kind with the bytes; answers the id.
uint16_t SaveNew(TTestDocument& doc, const fs::path& path, const std::string& text, int16_t kind,
                 const std::string& bytes) {
  doc.fText = text;
  uint16_t id = 0;
  WriteStream(doc, id, kind, bytes);
  doc.SaveAs(SpecFromPath(path));
  return id;
}

// SaveNew in a document of its own, which then goes.
uint16_t SaveNew(const fs::path& path, int16_t kind, const std::string& bytes) {
  TTestDocument doc;
  return SaveNew(doc, path, "text", kind, bytes);
}

// A save that fails keeps the old file as it was, leaves nothing behind and keeps the open
// document, which then saves once the cause is gone.
TEST(BlockStreamDocument, FailedSaveKeepsOldFileAndOpenDocument) {
  TempDir dir;
  const fs::path path = dir.Path() / "Precious";
  TTestDocument doc;
  uint16_t id = SaveNew(doc, path, "kept", 4, ContentOf(9, 3'000'000));
  const std::string before = ReadFileBytes(path);
  const auto filesBefore = FilesIn(dir.Path());

  std::string edited = ContentOf(9, 3'000'000);
  {
    auto s = doc.NewStream(id, 0);
    s->SetPosition(1'000'000);
    s->WriteBytes("changed", 7);
  }
  edited.replace(1'000'000, 7, "changed");
  doc.fText = "new text";
  doc.Changed();

  // The content fails while it is written.
  doc.fFailWriting = true;
  EXPECT_EQ(ErrorOf([&] { doc.Save(); }), ioErr);
  doc.fFailWriting = false;
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), before));
  EXPECT_EQ(FilesIn(dir.Path()), filesBefore);
  EXPECT_EQ(doc.GetChangeCount(), 1);
  EXPECT_TRUE(SameBytes(ReadStream(doc, id), edited));

  // The disk refuses the writes: files may not grow beyond 1 MB.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = old;
  small.rlim_cur = 1'000'000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t error = ErrorOf([&] { doc.Save(); });
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_NE(error, 0);
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), before));
  EXPECT_EQ(FilesIn(dir.Path()), filesBefore);
  EXPECT_TRUE(SameBytes(ReadStream(doc, id), edited));

  doc.Save();
  TTestDocument reopened(path);
  reopened.Open();
  EXPECT_EQ(reopened.fText, "new text");
  EXPECT_TRUE(SameBytes(ReadStream(reopened, id), edited));
}

// Numbers from 1 to last: all of them when they are few, else an even spread from 1 to last.
std::vector<int64_t> SpreadUpTo(int64_t last, int64_t most = 40) {
  std::vector<int64_t> numbers;
  const int64_t count = std::min(last, most);
  for (int64_t k = 0; k < count; ++k) numbers.push_back(count == 1 ? 1 : 1 + k * (last - 1) / (count - 1));
  return numbers;
}

// A change of the store that fails at any one of its writes, or at a file-size limit, is taken
// back whole: the stream reads as before, a stream the change made is gone, the tree is sound, the
// change count and the working file's length are as they were, and the failure says that the
// change was not made. The same change made then holds exactly its bytes, saved and reopened. The
// blocks the change writes again lie in the saved file, or, after an earlier change, in the
// working file, where the change writes over them in place. The bytes after the insert move up by
// being written again, or by a move of the stream's bytes in place.
TEST(BlockStreamDocument, AChangeThatFailsAnywhereIsTakenBackWhole) {
  TempDir dir;
  const fs::path path = dir.Path() / "Genome";
  const std::string original = ContentOf(7, 700'000);
  uint16_t id = 0;
  {
    TTestDocument doc;
    id = SaveNew(doc, path, "text", 2, original);
  }
  // 20000 bytes go in at 1000, the bytes after them move up, and a stream is made.
  const std::string inserted = ContentOf(11, 20'000);
  auto insert = [&](std::string bytes) {
    bytes.insert(1000, inserted);
    return bytes;
  };
  bool moving = false;
  auto change = [&](TTestDocument& doc, const std::string& before) {
    doc.Store().RunChange([&] {
      const std::string after = insert(before);
      auto s = doc.NewStream(id, 0);
      if (moving) {
        s->SetSize(int64_t(after.size()));
        MoveBlockStreamBytes(*s, 1000, int64_t(before.size()), int64_t(inserted.size()));
        s->SetPosition(1000);
        s->WriteBytes(inserted.data(), int64_t(inserted.size()));
      } else {
        s->SetPosition(1000);
        s->WriteBytes(after.data() + 1000, int64_t(after.size() - 1000));
      }
      NewStreamOf(doc, 1, 3000);
      doc.Changed();
    });
  };
  // The saved document; an earlier change, kept, moves the stream's blocks into the working file.
  auto open = [&](bool earlier, std::string& before) {
    auto doc = std::make_unique<TTestDocument>(path);
    doc->Open();
    before = original;
    if (earlier) {
      before.replace(100, 600'000, 600'000, 'e');
      WriteStream(*doc, id, 0, before);
    }
    return doc;
  };
  // What the change must leave as it was. Noting it reads the tree, which decides which of its
  // nodes are cached: a count of the change's writes is made after the same reads.
  struct Noted {
    int32_t streams, changes;
    int64_t working;
  };
  auto note = [](TTestDocument& doc) {
    return Noted{doc.CountActiveStreams(), doc.GetChangeCount(), doc.Store().GetWorkingFileLength()};
  };
  // Fails the change as failing makes it fail, and checks that it was taken back.
  auto failAndCheck = [&](TTestDocument& doc, const std::string& before, const std::function<void()>& failing,
                          const std::string& what) {
    const Noted was = note(doc);
    const auto [error, message] = FailureOf(failing);
    EXPECT_NE(error, 0) << what;
    EXPECT_EQ(message, StorageMessageNumber(kMsgChangeNotMade)) << what;
    EXPECT_TRUE(SameBytes(ReadStream(doc, id), before)) << what;
    EXPECT_EQ(doc.CountActiveStreams(), was.streams) << what;
    EXPECT_EQ(doc.GetChangeCount(), was.changes) << what;
    EXPECT_EQ(doc.Store().GetWorkingFileLength(), was.working) << what;
    EXPECT_NO_THROW(doc.Store().Tree().CheckShape(false)) << what;
  };
  for (const bool earlier : {false, true}) for (const bool move : {false, true}) {
    moving = move;
    const std::string state = std::string(move ? ", moved" : ", written") + (earlier ? " after a change" : "");
    int64_t writes = 0;
    {
      std::string before;
      auto doc = open(earlier, before);
      note(*doc);
      quillon::test::CountingWrites counting;
      change(*doc, before);
      writes = counting.Count();
    }
    ASSERT_GT(writes, 5);
    for (int64_t n : SpreadUpTo(writes)) {
      std::string before;
      auto doc = open(earlier, before);
      failAndCheck(*doc, before, [&] {
        quillon::test::FailingWrites full(n);
        change(*doc, before);
      }, "write " + std::to_string(n) + state);
      // Made again, the change holds.
      change(*doc, before);
      ASSERT_TRUE(SameBytes(ReadStream(*doc, id), insert(before))) << n;
      if (n == 1) {
        doc->SaveAs(SpecFromPath(dir.Path() / "Edited"));
        TTestDocument reopened(dir.Path() / "Edited");
        reopened.Open();
        EXPECT_TRUE(SameBytes(ReadStream(reopened, id), insert(before))) << n << state;
        EXPECT_EQ(reopened.CountActiveStreams(), 3);
      }
    }
    // A file-size limit stops the working file half-way through the change.
    std::string before;
    auto doc = open(earlier, before);
    failAndCheck(*doc, before, [&] {
      quillon::test::FileSizeLimit limit(earlier ? 710'000 : 200'000);
      change(*doc, before);
    }, "size limit" + state);
  }
}

// What took a stream id in a change that failed may hold it still (a document keeps the ids of
// its own streams from save to save): the id is not handed out again, so that the next new stream
// and the stream of the held id are two streams, saved and reopened as two.
TEST(BlockStreamDocument, AStreamIdTakenByAChangeThatFailedIsNotHandedOutAgain) {
  TempDir dir;
  TTestDocument doc;
  uint16_t held = 0;
  EXPECT_EQ(ErrorOf([&] {
    doc.Store().RunChange([&] {
      WriteStream(doc, held, 1, "made by the change");
      ThrowCException(ioErr);
    });
  }), ioErr);
  ASSERT_NE(held, 0);
  EXPECT_EQ(doc.CountActiveStreams(), 0);
  const uint16_t made = NewStreamOf(doc, 1, 500);
  EXPECT_NE(made, held);
  WriteStream(doc, held, 1, "written by its holder");
  doc.SaveAs(SpecFromPath(dir.Path() / "Two"));
  TTestDocument reopened(dir.Path() / "Two");
  reopened.Open();
  EXPECT_EQ(ReadStream(reopened, held), "written by its holder");
  EXPECT_TRUE(SameBytes(ReadStream(reopened, made), ContentOf(made, 500)));
}

// A change taken back puts back the whole change mark, not only the count: a document whose count
// came back to 0 (Save, then the undo of an earlier command) but that was then changed outside the
// command history differs from its file, and still reads changed after a change that the disk
// refused.
TEST(BlockStreamDocument, AChangeTakenBackPutsBackTheWholeChangeMark) {
  TempDir dir;
  const fs::path path = dir.Path() / "Marked";
  uint16_t id = SaveNew(path, 0, "saved");
  TTestDocument doc(path);
  doc.Open();
  doc.CountCommandChange(-1);  // the undo after the save
  doc.Changed();               // and a change outside the history: the count is 0 again
  ASSERT_EQ(doc.GetChangeCount(), 0);
  ASSERT_TRUE(doc.IsChanged());
  const auto [error, message] = FailureOf([&] {
    doc.Store().RunChange([&] {
      WriteStream(doc, id, 0, "refused");
      doc.Changed();
      ThrowCException(ioErr);
    });
  });
  EXPECT_EQ(error, ioErr);
  EXPECT_EQ(ReadStream(doc, id), "saved");
  EXPECT_EQ(doc.GetChangeCount(), 0);
  EXPECT_TRUE(doc.IsChanged());
}

// A change the disk refuses part-way, whose old bytes it then refuses to take back as well (it
// refuses every write), is taken back all the same: the tree, the lengths and the change count at
// once, and the old bytes are written back before anything changes the stream's blocks again.
// Until the disk takes them, the stream reads as it was (from the old bytes the store holds),
// another change and a save fail, and the saved file stays as it was; then a stream opened before
// the change reads on where it was, and the next change writes the old bytes back first.
// (Mend: every read of the stream failed too, a window's redraw among them, each with an alert.)
TEST(BlockStreamDocument, OldBytesTheDiskRefusesToTakeBackGoBackBeforeTheBlocksAreUsed) {
  TempDir dir;
  const fs::path path = dir.Path() / "Refusing";
  uint16_t id = SaveNew(path, 2, ContentOf(5, 300'000));
  const std::string saved = ReadFileBytes(path);
  TTestDocument doc(path);
  doc.Open();
  // An earlier change puts the stream's blocks into the working file.
  std::string before = ContentOf(5, 300'000);
  before.replace(50, 200'000, 200'000, 'e');
  doc.Store().RunChange([&] { WriteStream(doc, id, 0, before); });
  auto reader = doc.NewStream(id, 0);
  reader->SetPosition(150'000);
  const int32_t changes = doc.GetChangeCount();
  // The bytes after 10 move up in place, and 7 go in.
  auto change = [&] {
    doc.Store().RunChange([&] {
      auto s = doc.NewStream(id, 0);
      s->SetSize(int64_t(before.size()) + 7);
      MoveBlockStreamBytes(*s, 10, int64_t(before.size()), 7);
      s->SetPosition(10);
      s->WriteBytes("GATTACA", 7);
      doc.Changed();
    });
  };
  {
    quillon::test::FailingWrites full(1);  // the move's first write, then every write
    EXPECT_NE(ErrorOf(change), noErr);
    ASSERT_TRUE(doc.Store().IsTakingBackChange());
    EXPECT_EQ(doc.GetChangeCount(), changes);
    EXPECT_NO_THROW(doc.Store().Tree().CheckShape(false));
    std::string read;
    EXPECT_EQ(ErrorOf([&] { read = ReadStream(doc, id); }), noErr);
    EXPECT_TRUE(SameBytes(read, before));
    EXPECT_NE(ErrorOf(change), noErr);
    EXPECT_NE(ErrorOf([&] { doc.Save(); }), noErr);
    EXPECT_TRUE(doc.Store().IsTakingBackChange());
  }
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), saved));
  std::string rest(before.size() - 150'000, '\0');
  reader->ReadBytes(rest.data(), int64_t(rest.size()));
  EXPECT_TRUE(SameBytes(rest, before.substr(150'000)));
  EXPECT_TRUE(SameBytes(ReadStream(doc, id), before));
  reader.reset();
  change();
  EXPECT_FALSE(doc.Store().IsTakingBackChange());
  before.insert(10, "GATTACA");
  doc.Save();
  TTestDocument reopened(path);
  reopened.Open();
  EXPECT_TRUE(SameBytes(ReadStream(reopened, id), before));
}

// A change taken back leaves the tree nodes it touched to be written back to the node file by the
// next change. When the disk refuses that too, the next change says that it was not made, and
// nothing of the nodes is left half written: the stream reads as it was while the disk refuses
// every write, a change then says again that it was not made, and once the disk takes writes a
// change holds, saved and reopened. The first change fails at each of a few of its writes.
TEST(BlockStreamDocument, TreeNodesAChangeTookBackThatTheDiskRefusesAreNotLeftHalfWritten) {
  TempDir dir;
  const fs::path path = dir.Path() / "Nodes";
  uint16_t id = SaveNew(path, 2, ContentOf(5, 400'000));
  const std::string before = ContentOf(5, 400'000), after = ContentOf(6, 400'000);
  auto change = [&](TTestDocument& doc) {
    doc.Store().RunChange([&] {
      WriteStream(doc, id, 0, after);
      NewStreamOf(doc, 1, 3000);
      doc.Changed();
    });
  };
  int64_t writes = 0;
  {
    TTestDocument doc(path);
    doc.Open();
    quillon::test::CountingWrites counting;
    change(doc);
    writes = counting.Count();
  }
  for (int64_t n : SpreadUpTo(writes, 6)) {
    const std::string what = "write " + std::to_string(n) + " of " + std::to_string(writes);
    TTestDocument doc(path);
    doc.Open();
    {
      quillon::test::FailingWrites once(n, 1);
      ASSERT_NE(ErrorOf([&] { change(doc); }), noErr) << what;
    }
    {
      quillon::test::FailingWrites full(1);
      for (int attempt = 0; attempt < 2; ++attempt) {
        const auto [error, message] = FailureOf([&] { change(doc); });
        EXPECT_NE(error, noErr) << what;
        EXPECT_EQ(message, StorageMessageNumber(kMsgChangeNotMade)) << what;
        std::string read;
        EXPECT_EQ(ErrorOf([&] { read = ReadStream(doc, id); }), noErr) << what;
        EXPECT_TRUE(SameBytes(read, before)) << what;
      }
    }
    EXPECT_NO_THROW(doc.Store().Tree().CheckShape(false)) << what;
    change(doc);
    const fs::path copy = dir.Path() / "Copy";
    doc.SaveAs(SpecFromPath(copy));
    TTestDocument reopened(copy);
    reopened.Open();
    EXPECT_TRUE(SameBytes(ReadStream(reopened, id), after)) << what;
    EXPECT_EQ(reopened.CountActiveStreams(), 3) << what;
  }
}

// A change that writes over more of the working file than its journal keeps in memory (every byte
// of a 9 MB stream that an earlier change put there) keeps the rest of the old bytes in a scratch
// file: failing at any of its writes, those to that file included, it is taken back whole.
TEST(BlockStreamDocument, AChangeWritingOverMegabytesInPlaceIsTakenBackWhole) {
  TempDir dir;
  const fs::path path = dir.Path() / "Large";
  constexpr size_t kLength = 9 << 20;
  uint16_t id = 0;
  {
    TTestDocument doc;
    id = SaveNew(doc, path, "text", 4, ContentOf(3, kLength));
  }
  const std::string before = ContentOf(4, kLength), after = ContentOf(5, kLength);
  auto open = [&] {
    auto doc = std::make_unique<TTestDocument>(path);
    doc->Open();
    doc->Store().RunChange([&] { WriteStream(*doc, id, 4, before); });
    return doc;
  };
  auto change = [&](TTestDocument& doc) { doc.Store().RunChange([&] { WriteStream(doc, id, 4, after); }); };
  int64_t writes = 0;
  {
    auto doc = open();
    quillon::test::CountingWrites counting;
    change(*doc);
    writes = counting.Count();
    EXPECT_TRUE(SameBytes(ReadStream(*doc, id), after));
  }
  for (int64_t n : SpreadUpTo(writes, 12)) {
    auto doc = open();
    EXPECT_NE(ErrorOf([&] {
      quillon::test::FailingWrites full(n);
      change(*doc);
    }), noErr) << n;
    EXPECT_TRUE(SameBytes(ReadStream(*doc, id), before)) << "write " << n << " of " << writes;
  }
}

TEST(BlockStreamDocument, SaveKeepsPermissionsFollowsLinksAndSparesReadOnlyFiles) {
  TempDir dir;
  const fs::path real = dir.Path() / "Real";
  const fs::path link = dir.Path() / "Link";
  TTestDocument doc;
  SaveNew(doc, real, "one", 0, "bytes");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, link);
  TTestDocument linked(link);
  linked.Open();
  linked.fText = "two";
  linked.Save();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  TTestDocument reread(real);
  reread.Open();
  EXPECT_EQ(reread.fText, "two");

  fs::permissions(real, fs::perms::owner_read);
  const std::string before = ReadFileBytes(real);
  linked.fText = "three";
  EXPECT_EQ(ErrorOf([&] { linked.Save(); }), permErr);
  EXPECT_TRUE(SameBytes(ReadFileBytes(real), before));
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(BlockStreamDocument, RevertDropsTheChanges) {
  TempDir dir;
  const fs::path path = dir.Path() / "Reverted";
  TTestDocument doc;
  uint16_t id = SaveNew(doc, path, "saved", 0, "saved stream");
  WriteStream(doc, id, 0, "edited stream");
  uint16_t extra = 0;
  WriteStream(doc, extra, 0, "new");
  doc.fText = "edited";
  doc.Changed();
  doc.Revert();
  EXPECT_EQ(doc.fText, "saved");
  EXPECT_EQ(ReadStream(doc, id), "saved stream");
  EXPECT_EQ(doc.CountActiveStreams(), 2);
  EXPECT_EQ(doc.GetChangeCount(), 0);
}

// Mend: a revert let go of the document's data before it read the file, so a file it could not
// read left the document empty. The file is read into a new store first: a file cut short, gone
// or renamed fails the revert with the document's content, its streams and its change count as
// they were, and a revert once the file is back reads it.
TEST(BlockStreamDocument, ARevertThatCannotReadTheFileChangesNothing) {
  struct Damage {
    const char* what;
    std::function<void(const fs::path&)> apply;
    std::function<void(const fs::path&)> undo;
  };
  // A document that lets go of its content before a revert reads the file, as every kind does.
  struct TFreeingDocument : TTestDocument {
    void FreeData() override { fText.clear(); }
  };
  const std::string whole = "whole";
  const std::vector<Damage> damages = {
      {"cut short", [&](const fs::path& p) { fs::copy_file(p, p.string() + whole); fs::resize_file(p, fs::file_size(p) / 2); },
       [&](const fs::path& p) { fs::rename(p.string() + whole, p); }},
      {"removed", [&](const fs::path& p) { fs::rename(p, p.string() + whole); },
       [&](const fs::path& p) { fs::rename(p.string() + whole, p); }},
      {"not a document", [](const fs::path& p) { fs::rename(p, p.string() + " moved"); WriteFileBytes(p, "plain text"); },
       [](const fs::path& p) { fs::rename(p.string() + " moved", p); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    TempDir dir;
    const fs::path path = dir.Path() / "Reverted";
    TFreeingDocument doc;
    uint16_t id = SaveNew(doc, path, "saved", 0, "saved stream");
    WriteStream(doc, id, 0, "edited stream");
    doc.fText = "edited";
    doc.Changed();
    const int32_t count = doc.GetChangeCount();
    damage.apply(path);
    EXPECT_NE(ErrorOf([&] { doc.Revert(); }), 0);
    EXPECT_EQ(doc.fText, "edited");
    EXPECT_EQ(ReadStream(doc, id), "edited stream");
    EXPECT_EQ(doc.GetChangeCount(), count);
    EXPECT_TRUE(doc.IsChanged());
    damage.undo(path);
    doc.Revert();
    EXPECT_EQ(doc.fText, "saved");
    EXPECT_EQ(ReadStream(doc, id), "saved stream");
    EXPECT_FALSE(doc.IsChanged());
  }
}

// Mend: a file holding a stream whose header does not fit its blocks opened without a word (a
// stream is read only when first used; a view document's window state at its next save), after
// which neither Save nor Save As could keep the document. Every stream's header is checked when a
// file is read: such a file is refused when opened and when reverted to (the document is then as it
// was), and a save never copies such a header into a new file (the saved file changed by another
// program since it was read), so that no file the program writes is one it refuses. The damage
// written into the open document's file is seen as such a change (its time moves), or not (its
// time is put back, as a write within the same tick of the clock leaves it).
TEST(BlockStreamDocument, AFileWhoseStreamsDoNotFitTheirBlocksIsRefused) {
  struct Damage {
    const char* what;
    int at;  // in the stream's 8-byte header: int32 length, uint16 block size, uint16 count
    const char* hex;
  };
  const Damage damages[] = {
      {"longer than its blocks", 0, "00100000"},
      {"a negative length", 0, "FFFFFFF0"},
      {"a block size of 0", 4, "0000"},
      {"blocks larger than the file holds", 4, "2000"},
  };
  struct Refusal {
    int32_t error;
    StorageMessage message;
  };
  auto expectRefused = [](const std::function<void()>& f, const char* when, Refusal refusal) {
    try {
      f();
      ADD_FAILURE() << when << ": not refused";
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), refusal.error) << when;
      EXPECT_EQ(e.GetMessage(), StorageMessageNumber(refusal.message)) << when << ": " << e.GetDetail();
    }
  };
  for (const Damage& damage : damages)
    for (const bool seen : {true, false}) {
      SCOPED_TRACE(std::string(damage.what) + (seen ? ", the write seen" : ", the write unseen"));
      TempDir dir;
      const fs::path path = dir.Path() / "Damaged";
      TTestDocument doc;
      uint16_t id = SaveNew(doc, path, "saved", 0, ContentOf(3, 3000));  // the last stream: 3 blocks of 1 KB
      const std::string whole = ReadFileBytes(path);
      std::string bytes = whole;
      const Common::Range range = LocateStreamInClosedFile(SpecFromPath(path), id);
      bytes.replace(size_t(range.start - kStreamHeaderSize + damage.at), std::strlen(damage.hex) / 2,
                    quillon::test::HexBytes(damage.hex));
      const auto written = fs::last_write_time(path);
      WriteFileBytes(path, bytes);
      fs::last_write_time(path, seen ? written + std::chrono::seconds(2) : written);
      {
        TTestDocument opened(path);
        expectRefused([&] { opened.Open(); }, "open", {badFileFormat, kMsgDocumentDamaged});
      }
      // The document edited since its save is as it was after a revert to the damaged file.
      doc.fText = "edited";
      doc.Changed();
      const int32_t count = doc.GetChangeCount();
      expectRefused([&] { doc.Revert(); }, "revert",
                    seen ? Refusal{paramErr, kMsgRevertFileChanged} : Refusal{badFileFormat, kMsgRevertDamaged});
      EXPECT_EQ(doc.fText, "edited");
      EXPECT_EQ(doc.GetChangeCount(), count);
      // Nor is the damaged header copied into a new file.
      const fs::path copy = dir.Path() / "Copy";
      expectRefused([&] { doc.SaveAs(SpecFromPath(copy)); }, "save as",
                    seen ? Refusal{paramErr, kMsgFileChanged} : Refusal{badFileFormat, kMsgDocumentDamaged});
      EXPECT_FALSE(fs::exists(copy));
    }
}

// Mend: a document's file that another program wrote into while the document was open (another
// document copied over it in place) was read as the document's own: the blocks read from it went
// into the document, a save copied them into the new file, and the edits that followed met an
// internal error. Reading a block of such a file and saving now fail, saying that another program
// changed the file and that what the document had not changed since its save is lost; the file is
// left as the other program wrote it, and a Revert reads it. A file only touched, or written again
// with the bytes it held, is still the document's: it reads and saves whole.
TEST(BlockStreamDocument, AFileAnotherProgramWroteIntoIsNoLongerReadAsTheDocuments) {
  struct Write {
    const char* what;
    bool other;   // another document's bytes, or the file's own
    bool writes;  // written, or only touched
  };
  for (const Write write : {Write{"another document copied over it", true, true},
                            Write{"its own bytes written again", false, true}, Write{"touched", false, false}}) {
    SCOPED_TRACE(write.what);
    TempDir dir;
    const fs::path path = dir.Path() / "Written into", other = dir.Path() / "Other";
    TTestDocument doc;
    const uint16_t kept = SaveNew(doc, path, "saved", 4, ContentOf(5, 400'000));
    TTestDocument another;
    SaveNew(another, other, "another", 4, ContentOf(6, 300'000));
    TTestDocument opened(path);
    opened.Open();
    uint16_t edited = 0;
    WriteStream(opened, edited, 0, "edited");
    opened.fText = "edited";
    opened.Changed();
    const auto written = fs::last_write_time(path);
    const std::string bytes = ReadFileBytes(write.other ? other : path);
    if (write.writes) WriteFileBytes(path, bytes);  // in place, as a copy over it does
    fs::last_write_time(path, written + std::chrono::seconds(2));
    if (!write.other) {
      EXPECT_TRUE(SameBytes(ReadStream(opened, kept), ContentOf(5, 400'000)));
      opened.Save();
      TTestDocument reopened(path);
      reopened.Open();
      EXPECT_EQ(reopened.fText, "edited");
      EXPECT_TRUE(SameBytes(ReadStream(reopened, kept), ContentOf(5, 400'000)));
      EXPECT_EQ(ReadStream(reopened, edited), "edited");
      continue;
    }
    const auto changed = std::make_pair(int32_t(paramErr), StorageMessageNumber(kMsgFileChanged));
    EXPECT_EQ(FailureOf([&] { ReadStream(opened, kept); }), changed);
    EXPECT_EQ(ReadStream(opened, edited), "edited");
    // An edit of a part unchanged since the save needs its blocks: it is refused the same way and
    // changes nothing; the parts changed since are still edited.
    const int32_t count = opened.GetChangeCount();
    EXPECT_EQ(FailureOf([&] {
                opened.Store().RunChange([&] {
                  uint16_t id = kept;
                  auto s = opened.NewStream(id, 0);
                  s->SetPosition(1000);
                  s->WriteBytes("GATTACA", 7);
                  opened.Changed();
                });
              }),
              changed);
    EXPECT_EQ(opened.GetChangeCount(), count);
    opened.Store().RunChange([&] { WriteStream(opened, edited, 0, "edited again"); });
    EXPECT_EQ(ReadStream(opened, edited), "edited again");
    EXPECT_EQ(FailureOf([&] { opened.Save(); }), changed);
    const fs::path copy = dir.Path() / "Copy";
    EXPECT_EQ(FailureOf([&] { opened.SaveAs(SpecFromPath(copy)); }), changed);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));
    EXPECT_TRUE(opened.IsChanged());
    opened.Revert();
    EXPECT_EQ(opened.fText, "another");
    EXPECT_FALSE(opened.IsChanged());
  }
}

// Mend: bytes another program wrote into the blocks of a document's file in place, its stream
// headers left as they were (64 bytes written over, or an earlier version of the same document
// copied over it, as a backup tool does), went unseen: the document read them as its own and a
// save copied them into the new file. Each data block the document read from its file, or that a
// save wrote there, is now known by a digest, checked when the file's state moved: a save and the
// read of such a block say, naming the file, that another program changed it. A file only touched,
// or written again with its own bytes, is still the document's.
TEST(BlockStreamDocument, BytesAnotherProgramWroteIntoTheBlocksAreTold) {
  enum class Known { kRead, kSaved };  // the block read from the file, or written there by the save
  enum class Write { kSomeBytes, kEarlierVersion, kOwnBytes, kTouched };
  struct Case {
    const char* what;
    Known known;
    Write write;
  };
  const Case cases[] = {
      {"64 bytes into a block read", Known::kRead, Write::kSomeBytes},
      {"64 bytes into a block saved", Known::kSaved, Write::kSomeBytes},
      {"an earlier version over a file read", Known::kRead, Write::kEarlierVersion},
      {"an earlier version over a file saved", Known::kSaved, Write::kEarlierVersion},
      {"its own bytes over a file read", Known::kRead, Write::kOwnBytes},
      {"its own bytes over a file saved", Known::kSaved, Write::kOwnBytes},
      {"a file read touched", Known::kRead, Write::kTouched},
      {"a file saved touched", Known::kSaved, Write::kTouched},
  };
  const auto changed = std::make_pair(int32_t(paramErr), StorageMessageNumber(kMsgFileChanged));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path path = dir.Path() / "Doc";
    // The earlier version: the same streams of the same lengths, other bytes.
    TTestDocument saving;
    const uint16_t kept = SaveNew(saving, path, "first", 4, ContentOf(7, 300'000));
    const std::string earlier = ReadFileBytes(path);
    saving.fText = "later";
    saving.Store().RunChange([&] {
      uint16_t id = kept;
      WriteStream(saving, id, 4, ContentOf(5, 300'000));
      saving.Changed();
    });
    saving.Save();
    const std::string own = ReadFileBytes(path);
    ASSERT_EQ(own.size(), earlier.size());
    TTestDocument opened(path);
    TTestDocument* doc = &saving;
    if (c.known == Known::kRead) {
      opened.Open();
      doc = &opened;
      EXPECT_TRUE(SameBytes(ReadStream(opened, kept), ContentOf(5, 300'000)));
    }
    uint16_t edited = 0;
    doc->Store().RunChange([&] {
      WriteStream(*doc, edited, 0, "edited");
      doc->fText = "after";
      doc->Changed();
    });
    const auto written = fs::last_write_time(path);
    std::string bytes = own;
    if (c.write == Write::kSomeBytes) {
      const Common::Range range = LocateStreamInClosedFile(SpecFromPath(path), kept);
      bytes.replace(size_t(range.start + 100'000), 64, std::string(64, 'X'));
    } else if (c.write == Write::kEarlierVersion) {
      bytes = earlier;
    }
    if (c.write != Write::kTouched) WriteFileBytes(path, bytes);  // in place
    fs::last_write_time(path, written + std::chrono::seconds(2));
    if (c.write == Write::kOwnBytes || c.write == Write::kTouched) {
      doc->Save();
      TTestDocument reopened(path);
      reopened.Open();
      EXPECT_EQ(reopened.fText, "after");
      EXPECT_TRUE(SameBytes(ReadStream(reopened, kept), ContentOf(5, 300'000)));
      EXPECT_EQ(ReadStream(reopened, edited), "edited");
      continue;
    }
    EXPECT_EQ(FailureOf([&] { doc->Save(); }), changed);
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));
    EXPECT_EQ(FailureOf([&] { ReadStream(*doc, kept); }), changed);
    EXPECT_EQ(ReadStream(*doc, edited), "edited");
    EXPECT_TRUE(doc->IsChanged());
  }
}

// Mend: a data block of the document's file that the document had not read since it opened (or
// last saved) the file had no digest, so bytes another program wrote into it in place before its
// first read (an earlier version copied over it, 64 bytes written over it) were taken as the
// document's own: read, and copied into a save. The blocks without a digest are now digested from
// the file while it is as the document left it, in idle time for a document too large to digest
// as it opens: their change is told by name at their first read and at a save. A file only
// touched, written again with its own bytes, or moved away and back is still the document's.
// The digests of a file the document leaves (a save, a revert) before the digesting ends are
// taken of the file it reads from next, never carried over to the new file's offsets.
TEST(BlockStreamDocument, BytesAnotherProgramWroteIntoBlocksNeverReadAreTold) {
  enum class Write { kSomeBytes, kEarlierVersion, kOwnBytes, kTouched, kMovedAwayAndBack };
  enum class Then { kRead, kSave };
  enum class Digesting { kWhole, kSavedMidway, kRevertedMidway };  // the file left before it ended
  struct Case {
    const char* what;
    Write write;
    Then then;
    Digesting digesting;
  };
  const Case cases[] = {
      {"64 bytes, then a read", Write::kSomeBytes, Then::kRead, Digesting::kWhole},
      {"64 bytes, then a save", Write::kSomeBytes, Then::kSave, Digesting::kWhole},
      {"an earlier version, then a read", Write::kEarlierVersion, Then::kRead, Digesting::kWhole},
      {"an earlier version, then a save", Write::kEarlierVersion, Then::kSave, Digesting::kWhole},
      {"64 bytes into a file saved midway, then a read", Write::kSomeBytes, Then::kRead, Digesting::kSavedMidway},
      {"64 bytes into a file reverted to midway, then a save", Write::kSomeBytes, Then::kSave, Digesting::kRevertedMidway},
      {"its own bytes", Write::kOwnBytes, Then::kSave, Digesting::kWhole},
      {"touched", Write::kTouched, Then::kSave, Digesting::kWhole},
      {"moved away and back", Write::kMovedAwayAndBack, Then::kSave, Digesting::kWhole},
      {"its own bytes into a file saved midway", Write::kOwnBytes, Then::kSave, Digesting::kSavedMidway},
  };
  // More than the document digests as it opens: the rest waits for idle time.
  constexpr size_t kLength = 4'000'000;
  static_assert(kLength > CBlockStore::kOpenDigestBudget + CBlockStore::kIdleDigestSlice);
  const auto changed = std::make_pair(int32_t(paramErr), StorageMessageNumber(kMsgFileChanged));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path path = dir.Path() / "Doc";
    TDispatcher dispatcher;  // whose idle time the test gives
    auto idleUntilDigested = [&](TTestDocument& doc) {
      for (int pass = 0; pass < 100 && doc.Store().IsDigestingSavedFile(); ++pass) dispatcher.DoIdleTime();
      EXPECT_FALSE(doc.Store().IsDigestingSavedFile());
    };
    // The earlier version: the same streams of the same lengths, other bytes.
    uint16_t kept = 0;
    std::string earlier, own;
    {
      TTestDocument saving;
      kept = SaveNew(saving, path, "first", 4, ContentOf(7, kLength));
      earlier = ReadFileBytes(path);
      saving.Store().RunChange([&] {
        uint16_t id = kept;
        WriteStream(saving, id, 4, ContentOf(5, kLength));
        saving.fText = "later";
        saving.Changed();
      });
      saving.Save();
      own = ReadFileBytes(path);
      ASSERT_EQ(own.size(), earlier.size());
    }
    TTestDocument opened(path);
    opened.Open();
    EXPECT_TRUE(opened.Store().IsDigestingSavedFile());
    if (c.digesting == Digesting::kWhole) {
      // Digesting changes nothing of the document.
      const int32_t count = opened.GetChangeCount();
      idleUntilDigested(opened);
      EXPECT_EQ(opened.GetChangeCount(), count);
      EXPECT_FALSE(opened.IsChanged());
    } else {
      dispatcher.DoIdleTime();
      ASSERT_TRUE(opened.Store().IsDigestingSavedFile());
      if (c.digesting == Digesting::kSavedMidway) {
        // A main stream of another length: the kept stream's blocks lie elsewhere in the new file.
        opened.fText = std::string(5000, 'm');
        opened.Changed();
        opened.Save();
        own = ReadFileBytes(path);
      } else {
        opened.Revert();
      }
      idleUntilDigested(opened);
    }
    const std::string text = opened.fText;
    uint16_t edited = 0;
    opened.Store().RunChange([&] {
      WriteStream(opened, edited, 0, "edited");
      opened.fText = text + " after";
      opened.Changed();
    });
    // Other programs write the file: no block of the kept stream was read since it was opened.
    const auto written = fs::last_write_time(path);
    std::string bytes = own;
    if (c.write == Write::kSomeBytes) {
      const Common::Range range = LocateStreamInClosedFile(SpecFromPath(path), kept);
      bytes.replace(size_t(range.start) + kLength - 400'000, 64, std::string(64, 'X'));
    } else if (c.write == Write::kEarlierVersion) {
      bytes = earlier;
    }
    if (c.write == Write::kMovedAwayAndBack) {
      fs::rename(path, dir.Path() / "Away");
      fs::rename(dir.Path() / "Away", path);
    } else {
      if (c.write != Write::kTouched) WriteFileBytes(path, bytes);  // in place
      fs::last_write_time(path, written + std::chrono::seconds(2));
    }
    if (c.write == Write::kOwnBytes || c.write == Write::kTouched || c.write == Write::kMovedAwayAndBack) {
      EXPECT_TRUE(SameBytes(ReadStream(opened, kept), ContentOf(5, kLength)));
      opened.Save();
      TTestDocument reopened(path);
      reopened.Open();
      EXPECT_EQ(reopened.fText, text + " after");
      EXPECT_TRUE(SameBytes(ReadStream(reopened, kept), ContentOf(5, kLength)));
      EXPECT_EQ(ReadStream(reopened, edited), "edited");
      continue;
    }
    if (c.then == Then::kRead) {
      EXPECT_EQ(FailureOf([&] { ReadStream(opened, kept); }), changed);
    }
    // Nothing of the other program's bytes goes into a save, into the file or into another.
    EXPECT_EQ(FailureOf([&] { opened.Save(); }), changed);
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));
    const fs::path copy = dir.Path() / "Copy";
    EXPECT_EQ(FailureOf([&] { opened.SaveAs(SpecFromPath(copy)); }), changed);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(FailureOf([&] { ReadStream(opened, kept); }), changed);
    EXPECT_EQ(ReadStream(opened, edited), "edited");
    EXPECT_TRUE(opened.IsChanged());
  }
}

// Mend: a revert refused because another program cut the document's file short said that the
// document was as it was, with its changes, but the parts it had not changed lay in the lost end
// of that file, so no save could keep them (Save As failed at the end of the file). The revert now
// says plainly that what lay there is lost, and so does a save; a file cut only after the blocks
// (in its tree) loses nothing: the document is as it was and saves whole.
TEST(BlockStreamDocument, ARevertToAFileCutShortSaysWhatIsLost) {
  struct Cut {
    const char* what;
    bool intoTheBlocks;
  };
  for (const Cut cut : {Cut{"into the blocks", true}, Cut{"after the blocks", false}}) {
    SCOPED_TRACE(cut.what);
    TempDir dir;
    const fs::path path = dir.Path() / "Cut short";
    TTestDocument doc;
    const uint16_t id = SaveNew(doc, path, "saved", 4, ContentOf(5, 400'000));
    doc.fText = "edited";
    doc.Changed();
    // The blocks end where the tree begins (the header's int32 at 10).
    CMemoryStream_AC header(ReadFileBytes(path).substr(10, 4));
    const int64_t dataEnd = header.ReadLong();
    fs::resize_file(path, cut.intoTheBlocks ? uint64_t(dataEnd / 2) : uint64_t(dataEnd + 20));
    const auto [error, message] = FailureOf([&] { doc.Revert(); });
    EXPECT_NE(error, 0);
    EXPECT_EQ(doc.fText, "edited");
    EXPECT_TRUE(doc.IsChanged());
    const fs::path copy = dir.Path() / "Copy";
    if (cut.intoTheBlocks) {
      EXPECT_EQ(message, StorageMessageNumber(kMsgRevertFileCut));
      EXPECT_EQ(FailureOf([&] { doc.SaveAs(SpecFromPath(copy)); }),
                std::make_pair(int32_t(eofErr), StorageMessageNumber(kMsgFileCutShort)));
      EXPECT_FALSE(fs::exists(copy));
    } else {
      EXPECT_EQ(message, StorageMessageNumber(kMsgRevertDamaged));
      doc.SaveAs(SpecFromPath(copy));
      TTestDocument reopened(copy);
      reopened.Open();
      EXPECT_EQ(reopened.fText, "edited");
      EXPECT_TRUE(SameBytes(ReadStream(reopened, id), ContentOf(5, 400'000)));
    }
  }
}

TEST(BlockStreamDocument, ClosedFileStreamsAndTheirLimits) {
  TempDir dir;
  const fs::path path = dir.Path() / "Closed";
  uint16_t id = 0;
  {
    TTestDocument doc;
    doc.fText = "main data";
    WriteStream(doc, id, 2, ContentOf(4, 5000));
    doc.SaveAs(SpecFromPath(path));
  }
  gStreamVersion = 0;
  Common::Range main = LocateStreamInClosedFile(SpecFromPath(path), kMainStreamID);
  EXPECT_EQ(gStreamVersion, kCurrentStreamVersion);
  PartOfFileStream part(SpecFromPath(path), main);
  EXPECT_EQ(part.GetSize(), 9);
  EXPECT_EQ(ReadAll(part), "main data");
  char beyond;
  EXPECT_EQ(ErrorOf([&] { part.ReadBytes(&beyond, 1); }), eofErr);  // reading stops at the range
  part.WriteBytes("x", 1);  // does nothing
  EXPECT_EQ(ReadFileBytes(path).find("xain data"), std::string::npos);
  try {
    LocateStreamInClosedFile(SpecFromPath(path), uint16_t(id + 1));
    FAIL() << "no failure";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), 0);
    EXPECT_EQ(e.GetMessage(), 0);
  }
  EXPECT_EQ(ErrorOf([&] { PartOfFileStream(SpecFromPath(dir.Path() / "missing"), main); }), fnfErr);

  TTestDocument doc(path);
  uint64_t bytes = 1000;
  CheckVolumeSpace(doc, bytes);
  EXPECT_EQ(bytes, 1000u);
  bytes = UINT64_MAX;
  CheckVolumeSpace(doc, bytes);
  EXPECT_EQ(bytes, 0u);
}

// A file from a newer program that cannot be read, or one that is not a document at all, is
// refused with a message and nothing of it is read.
TEST(BlockStreamDocument, RefusesFilesItCannotRead) {
  TempDir dir;
  const fs::path path = dir.Path() / "Newer";
  {
    TTestDocument doc;
    doc.fText = "x";
    doc.SaveAs(SpecFromPath(path));
  }
  std::string bytes = ReadFileBytes(path);
  bytes.replace(0, 8, quillon::test::HexBytes("01509006 01509006"));
  WriteFileBytes(path, bytes);
  ClearLastAlert();
  TTestDocument newer(path);
  EXPECT_EQ(ErrorOf([&] { newer.Open(); }), 0);  // silent after the alert
  EXPECT_EQ(GetLastAlert().id, 1002);

  WriteFileBytes(path, "short");
  TTestDocument shortFile(path);
  try {
    shortFile.Open();
    FAIL() << "no failure";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), badFileFormat);
    EXPECT_EQ(e.GetMessage(), StorageMessageNumber(kMsgNotBlockStreamFile));
  }
}

// Truncated and bit-flipped files given to the opener are refused cleanly or read safely.
TEST(BlockStreamDocument, OpenerSurvivesDamagedFiles) {
  TempDir dir;
  const fs::path path = dir.Path() / "Fuzzed";
  {
    TTestDocument doc;
    doc.fText = "the main stream";
    for (int i = 0; i < 40; ++i) NewStreamOf(doc, int16_t(i % 5), size_t(i) * 1500);
    doc.SaveAs(SpecFromPath(path));
  }
  const std::string good = ReadFileBytes(path);
  const fs::path damaged = dir.Path() / "Damaged";
  std::mt19937 random(5);
  int opened = 0, refused = 0;
  auto tryOpen = [&](const std::string& bytes) {
    WriteFileBytes(damaged, bytes);
    try {
      TTestDocument doc(damaged);
      doc.Open();
      for (uint16_t id = doc.NextStreamID(0); id != 0; id = doc.NextStreamID(id)) ReadStream(doc, id);
      doc.fText += "!";
      doc.Save();
      ++opened;
    } catch (const CException_AC& e) {
      const int32_t error = e.GetError();
      EXPECT_TRUE(error == badFileFormat || error == eofErr || error == 0) << error;
      ++refused;
    }
  };
  for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 60) tryOpen(good.substr(0, cut));
  for (int i = 0; i < 200; ++i) {
    std::string bad = good;
    for (int f = 0; f < 3; ++f) {
      size_t at = random() % 3 == 0 ? random() % good.size() : good.size() - 1 - random() % 4000;
      bad[at] = char(bad[at] ^ (1 << (random() % 8)));
    }
    tryOpen(bad);
  }
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

// The hidden working files of this process in a folder.
std::vector<std::string> WorkingFilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  const std::string prefix = "." + TempFilePrefix() + std::to_string(::getpid()) + "-";
  for (const std::string& name : FilesIn(folder))
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  return names;
}

TEST(BlockStreamDocument, WorkingFilesLieOnTheFileSystemOfTheDocument) {
  quillon::test::TemporaryFolderElsewhere elsewhere;
  if (!elsewhere.Active()) GTEST_SKIP() << "needs /dev/shm on another file system than the home";
  TempDir dir;
  const fs::path path = dir.Path() / "Genome";
  {
    TTestDocument doc(path);
    doc.fText = "text";
    uint16_t id = 0;
    WriteStream(doc, id, 3, ContentOf(1, 200000));
    // The working file and the node file are beside the document, hidden and private.
    const std::vector<std::string> working = WorkingFilesIn(dir.Path());
    ASSERT_EQ(working.size(), 2u);
    for (const std::string& name : working) {
      struct stat st;
      ASSERT_EQ(::stat((dir.Path() / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    EXPECT_TRUE(FilesIn(elsewhere.Folder()).empty());
    // Saving keeps them there (the new tree's node file goes near the file written); a second
    // document in the folder has files of its own.
    doc.Save();
    EXPECT_EQ(WorkingFilesIn(dir.Path()).size(), 2u);
    TTestDocument second(dir.Path() / "Plasmid");
    EXPECT_EQ(WorkingFilesIn(dir.Path()).size(), 4u);
    EXPECT_TRUE(FilesIn(elsewhere.Folder()).empty());
  }
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"Genome"});

  // A document on the temporary folder's own file system keeps them in the temporary folder, as
  // does one whose folder cannot take them.
  const fs::path near = elsewhere.Base() / "documents";
  fs::create_directories(near);
  {
    TTestDocument onTheSameDisk(near / "Notes");
    TTestDocument inAMissingFolder(dir.Path() / "gone" / "Notes");
    EXPECT_TRUE(WorkingFilesIn(near).empty());
    EXPECT_EQ(FilesIn(elsewhere.Folder()).size(), 4u);
  }
  EXPECT_TRUE(FilesIn(elsewhere.Folder()).empty());
}

// The folder whose disk the free-space probe says is full (a full disk cannot be made without
// root); every other folder has the room the file system says.
fs::path gFullFolder;

OSErr FullDiskProbe(const fs::path& path, uint64_t& bytes) {
  std::error_code ec;
  if (fs::equivalent(path, gFullFolder, ec)) {
    bytes = 0;
    return noErr;
  }
  SetFreeSpaceProbe(nullptr);
  const OSErr err = GetFreeSpace(path, bytes);
  SetFreeSpaceProbe(FullDiskProbe);
  return err;
}

// A document whose folder lies on a full disk opens, is edited and read from scratch files in the
// temporary folder; saving there says that the disk is full and leaves the file as it was.
TEST(BlockStreamDocument, DocumentOnAFullDiskOpensWithItsWorkingFilesInTheTemporaryFolder) {
  quillon::test::TemporaryFolderElsewhere elsewhere;
  if (!elsewhere.Active()) GTEST_SKIP() << "needs /dev/shm on another file system than the home";
  TempDir dir;
  const fs::path path = dir.Path() / "Genome";
  uint16_t id = 0;
  {
    TTestDocument doc(path);
    doc.fText = "saved";
    WriteStream(doc, id, 3, ContentOf(1, 300000));
    doc.Save();
  }
  const std::string before = ReadFileBytes(path);
  gFullFolder = dir.Path();
  SetFreeSpaceProbe(FullDiskProbe);
  ScopeGuard restore([] { SetFreeSpaceProbe(nullptr); });
  TTestDocument reopened(path);
  reopened.Open();
  EXPECT_EQ(reopened.fText, "saved");
  EXPECT_TRUE(WorkingFilesIn(dir.Path()).empty());
  EXPECT_EQ(FilesIn(elsewhere.Folder()).size(), 2u);  // the working file and the node file
  std::string edited = ContentOf(1, 300000);
  {
    auto s = reopened.NewStream(id, 0);
    s->SetPosition(1000);
    s->WriteBytes("changed", 7);
  }
  edited.replace(1000, 7, "changed");
  EXPECT_TRUE(SameBytes(ReadStream(reopened, id), edited));
  reopened.fText = "new text";
  reopened.Changed();
  EXPECT_EQ(ErrorOf([&] { reopened.Save(); }), dskFulErr);
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), before));
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"Genome"});
  EXPECT_EQ(reopened.GetChangeCount(), 1);
  // With room again, the save goes through.
  SetFreeSpaceProbe(nullptr);
  reopened.Save();
  TTestDocument again(path);
  again.Open();
  EXPECT_EQ(again.fText, "new text");
  EXPECT_TRUE(SameBytes(ReadStream(again, id), edited));
}

TEST(BlockStreamDocument, OpeningRemovesWhatKilledSavesAndRunsLeftBesideIt) {
  quillon::test::TemporaryFolderElsewhere elsewhere;  // so that working files go beside documents, where possible
  TempDir dir;
  const fs::path path = dir.Path() / "Genome";
  {
    TTestDocument doc;
    doc.fText = "saved";
    doc.SaveAs(SpecFromPath(path));
  }
  const long ended = quillon::test::EndedProcess();
  quillon::test::RunningProcess running;
  const std::string temp = TempFilePrefix();
  const std::vector<std::string> leftovers = {SaveScratchName("Genome", ended, 1),
                                              SaveScratchName("Other", ended, 4),
                                              "." + temp + std::to_string(ended) + "-0001",
                                              "." + temp + std::to_string(ended) + "-0002"};
  const std::vector<std::string> kept = {SaveScratchName("Genome", running.Pid(), 1),
                                         "." + temp + std::to_string(running.Pid()) + "-0001",
                                         temp + std::to_string(ended) + "-0001",  // not hidden: the user's
                                         ".Genome.saving", "Genome"};
  for (const std::string& name : leftovers) WriteFileBytes(dir.Path() / name, "half");
  for (const std::string& name : kept)
    if (name != "Genome") WriteFileBytes(dir.Path() / name, "half");
  TTestDocument reopened(path);
  reopened.Open();
  EXPECT_EQ(reopened.fText, "saved");
  std::vector<std::string> left;
  for (const std::string& name : FilesIn(dir.Path()))
    if (name.rfind("." + temp + std::to_string(::getpid()) + "-", 0) != 0) left.push_back(name);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST(BlockStreamDocument, ScratchDocumentKeepsItsFilesOnlyWhileItLives) {
  fs::path folder;
  ASSERT_EQ(FindFolderPath(kTemporaryFolderType, true, folder), noErr);
  const size_t before = FilesIn(folder).size();
  {
    TTestDocument scratch;
    uint16_t id = 0;
    WriteStream(scratch, id, 3, ContentOf(1, 100000));
    EXPECT_TRUE(SameBytes(ReadStream(scratch, id), ContentOf(1, 100000)));
    EXPECT_EQ(FilesIn(folder).size(), before + 2);  // the working file and the node file
    auto s = scratch.NewStream(id, 0);
    EXPECT_EQ(GetBlockStreamDocument(*s), &scratch);
    auto copy = CopyBlockStreamToDocument(*s, scratch);
    EXPECT_TRUE(SameBytes(ReadAll(*copy), ContentOf(1, 100000)));
  }
  EXPECT_EQ(FilesIn(folder).size(), before);
}

}  // namespace
