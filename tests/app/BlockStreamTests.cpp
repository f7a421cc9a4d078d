#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/BlockStore.h"
#include "app/BlockStream.h"
#include "app/StorageErrors.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using quillon::test::ErrorOf;
using quillon::test::FailureOf;
using quillon::test::ReadAll;
using quillon::test::ToHex;

std::unique_ptr<CRandomAccessStream_AC> Memory() { return std::make_unique<CMemoryStream_AC>(); }

std::unique_ptr<CBlockStore> NewStore() { return std::make_unique<CBlockStore>(Memory(), Memory()); }

// Saves the store into a memory file (stamp, then the store's part) and answers its bytes.
std::string SaveBytes(CBlockStore& store, bool commit) {
  auto file = std::make_unique<CMemoryStream_AC>();
  file->WriteLong(0x01509005);
  file->WriteLong(6);
  CBlockStore::PendingSave pending = store.WriteFile(*file, Memory());
  std::string bytes = file->BytesAsString();
  if (commit) store.CommitSave(std::move(pending), std::move(file));
  return bytes;
}

// Opens the bytes of a saved file as a store.
std::unique_ptr<CBlockStore> Open(const std::string& bytes, int32_t version = 0x01509005) {
  auto store = NewStore();
  auto file = std::make_unique<CMemoryStream_AC>(bytes);
  file->SetPosition(8);
  store->ReadFile(std::move(file), version, Memory());
  return store;
}

std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  std::mt19937 random(seed);
  for (char& c : s) c = char(random());
  return s;
}

// Entries of a pool (0 working file, 1 saved file) with the given size.
int CountPool(CBlockStore& store, uint16_t pool, uint16_t size) {
  int n = 0;
  store.Tree().TraverseFrom(MakeBlockKey(pool, size), [&](BlockKey k, const BlockLocation&) {
    if (k != MakeBlockKey(pool, size)) return false;
    ++n;
    return true;
  });
  return n;
}

// Makes a stream (128-byte blocks) of every id the store has left, each holding its id.
void FillEveryStreamID(CBlockStore& store) {
  for (;;) {
    uint16_t id = 0;
    const auto failure = FailureOf([&] { store.NewStream(id, 1)->WriteShort(int16_t(id)); });
    if (failure.second == StorageMessageNumber(kMsgTooManyStreams)) return;
  }
}

bool HasBlock(CBlockStore& store, uint16_t id, uint16_t block) {
  BlockLocation at;
  return store.Tree().Lookup(MakeBlockKey(id, block), &at);
}

TEST(BlockStream, NewStreamOfKindOneHasHeaderAndFirstBlock) {
  auto store = NewStore();
  uint16_t id = 0;
  auto s = store->NewStream(id, 1);
  EXPECT_EQ(id, kFirstStreamID);
  EXPECT_EQ(GetBlockStreamID(*s), kFirstStreamID);
  EXPECT_EQ(GetBlockStreamBlockSize(*s), 128);
  EXPECT_EQ(s->Rep().GetBlockCount(), 1);
  EXPECT_TRUE(HasBlock(*store, id, 1));
  s->WriteBytes(Pattern(128, 1).data(), 128);
  EXPECT_EQ(s->GetSize(), 128);
  EXPECT_EQ(s->Rep().GetBlockCount(), 2);  // a length that is a multiple of the size ends with an empty block
  EXPECT_EQ(s->GetDocument(), nullptr);
  EXPECT_FALSE(s->IsSelfContained());
  // The stored header after a flush: length 128, size 128, count 2.
  s->Flush();
  BlockLocation at;
  ASSERT_TRUE(store->Tree().Lookup(MakeBlockKey(id, 0), &at));
  std::string saved = SaveBytes(*store, false);
  auto reopened = Open(saved);
  uint16_t same = id;
  auto again = reopened->NewStream(same, 0);
  EXPECT_EQ(GetBlockStreamBlockSize(*again), 128);  // the header's size, whatever kind is asked
  EXPECT_EQ(ReadAll(*again), Pattern(128, 1));
}

TEST(BlockStream, BlockSizesByKind) {
  const struct {
    int16_t kind;
    int32_t size;
  } cases[] = {{0, 1024}, {1, 128}, {2, 1024}, {3, 8192}, {4, 16384}, {5, 1024}, {-1, 1024}};
  for (const auto& c : cases) EXPECT_EQ(BlockSizeForKind(c.kind), c.size) << c.kind;
  EXPECT_EQ(BlockSizeForKind(9, 16384), 16384);
}

TEST(BlockStream, PositionsBeyondTheEndFail) {
  auto store = NewStore();
  uint16_t id = 0;
  auto s = store->NewStream(id, 0);
  EXPECT_EQ(ErrorOf([&] { s->SetPosition(1024); }), eofErr);
  EXPECT_EQ(s->GetPosition(), 0);
  EXPECT_EQ(ErrorOf([&] { s->SetPosition(-1); }), posErr);
  s->WriteLong(0x01020304);  // writing at the end extends the stream
  EXPECT_EQ(s->GetSize(), 4);
  s->SetPosition(2);
  char two[3];
  EXPECT_EQ(ErrorOf([&] { s->ReadBytes(two, 3); }), eofErr);
  EXPECT_EQ(s->GetPosition(), 2);  // nothing read
  s->ReadBytes(two, 2);
  EXPECT_EQ(std::string(two, 2), "\x03\x04");
}

TEST(BlockStream, ShorteningFreesBlocksOnlyWhenPositionedBeyondTheNewEnd) {
  struct Case {
    const char* what;
    bool positionedAtEnd;
    bool fromSavedFile;
    int expectedBlocks;
    int workingPool;
    int savedPool;
  };
  const Case cases[] = {
      {"at the end, blocks in the working file", true, false, 1, 4, 0},
      {"at the end, blocks in the saved file", true, true, 1, 0, 4},
      {"at 0", false, false, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = NewStore();
    uint16_t id = 0;
    {
      auto s = store->NewStream(id, 0);
      s->WriteBytes(Pattern(5000, 2).data(), 5000);
    }
    if (c.fromSavedFile) SaveBytes(*store, true);
    auto s = store->NewStream(id, 0);
    ASSERT_EQ(s->Rep().GetBlockCount(), 5);
    if (c.positionedAtEnd) s->SetPosition(5000);
    s->SetSize(0);
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(s->GetSize(), 0);
    EXPECT_EQ(s->Rep().GetBlockCount(), c.expectedBlocks);
    EXPECT_EQ(CountPool(*store, kPoolWorkingFile, 1024), c.workingPool);
    EXPECT_EQ(CountPool(*store, kPoolSavedFile, 1024), c.savedPool);
    for (int b = 1; b <= 5; ++b) EXPECT_EQ(HasBlock(*store, id, uint16_t(b)), b <= c.expectedBlocks);
  }
}

TEST(BlockStream, FreedHeaderIsReusedByTheNextStream) {
  auto store = NewStore();
  uint16_t first = 0, second = 0;
  auto a = store->NewStream(first, 0);
  a->WriteBytes("abc", 3);
  BlockLocation header;
  ASSERT_TRUE(store->Tree().Lookup(MakeBlockKey(first, 0), &header));
  DeleteBlockStream(*a);
  EXPECT_EQ(GetBlockStreamID(*a), 0);
  EXPECT_EQ(CountPool(*store, kPoolWorkingFile, 8), 1);
  EXPECT_EQ(CountPool(*store, kPoolWorkingFile, 1024), 1);
  EXPECT_THROW(a->WriteByte(1), std::logic_error);
  a.reset();  // destroying a deleted stream writes nothing
  auto b = store->NewStream(second, 0);
  EXPECT_EQ(second, first + 1);  // ids are not handed out again
  BlockLocation reused;
  ASSERT_TRUE(store->Tree().Lookup(MakeBlockKey(second, 0), &reused));
  EXPECT_EQ(reused, header);
  EXPECT_EQ(CountPool(*store, kPoolWorkingFile, 8), 0);
  EXPECT_EQ(CountPool(*store, kPoolWorkingFile, 1024), 0);  // block 1 came from the pool too
}

// A stream is open while any object of its id is: two objects of one id, one of them gone, leave
// it open; a deleted stream is open no more, nor one whose objects all went.
TEST(BlockStream, AStreamIsOpenWhileAnObjectOfItsIdIs) {
  auto store = NewStore();
  uint16_t id = 0, other = 0;
  auto a = store->NewStream(id, 0);
  auto b = store->NewStream(other, 0);
  EXPECT_TRUE(store->IsStreamOpen(id));
  uint16_t same = id;
  auto again = store->NewStream(same, 0);
  a.reset();
  EXPECT_TRUE(store->IsStreamOpen(id));
  again.reset();
  EXPECT_FALSE(store->IsStreamOpen(id));
  EXPECT_TRUE(store->IsStreamOpen(other));
  DeleteBlockStream(*b);
  EXPECT_FALSE(store->IsStreamOpen(other));
  b.reset();
  EXPECT_FALSE(store->IsStreamOpen(other));
  uint16_t third = 0;
  auto c = store->NewStream(third, 0);
  EXPECT_TRUE(store->IsStreamOpen(third));
}

TEST(BlockStream, DeletingTheMainStreamAlsoThroughItsOpenObject) {
  for (bool keepOpen : {false, true}) {
    SCOPED_TRACE(keepOpen);
    auto store = NewStore();
    auto main = store->MainStream();
    main->WriteBytes(Pattern(3000, 6).data(), 3000);
    if (!keepOpen) main.reset();
    store->DeleteMainStream();
    EXPECT_FALSE(HasBlock(*store, kMainStreamID, 0));
    EXPECT_FALSE(HasBlock(*store, kMainStreamID, 1));
    EXPECT_EQ(CountPool(*store, kPoolWorkingFile, 1024), 3);
    if (keepOpen) {
      EXPECT_THROW(main->ReadByte(), std::logic_error);
    }
    main.reset();
    EXPECT_FALSE(HasBlock(*store, kMainStreamID, 0));  // destroying it wrote nothing back
    store->DeleteMainStream();                         // nothing left to delete
  }
}

TEST(BlockStream, WritingIntoASavedBlockMovesItToTheWorkingFile) {
  auto store = NewStore();
  uint16_t id = 0;
  {
    auto s = store->NewStream(id, 3);
    s->WriteBytes(Pattern(20000, 3).data(), 20000);
  }
  SaveBytes(*store, true);
  EXPECT_EQ(store->GetWorkingFileLength(), 0);
  auto s = store->NewStream(id, 0);
  BlockLocation before;
  ASSERT_TRUE(store->Tree().Lookup(MakeBlockKey(id, 2), &before));
  EXPECT_EQ(before.inSavedFile, 1);
  s->SetPosition(9000);
  s->WriteByte('x');
  s->Flush();
  EXPECT_EQ(CountPool(*store, kPoolSavedFile, 8192), 1);
  EXPECT_EQ(CountPool(*store, kPoolSavedFile, 8), 1);  // the header moved too
  BlockLocation after;
  ASSERT_TRUE(store->Tree().Lookup(MakeBlockKey(id, 2), &after));
  EXPECT_EQ(after.inSavedFile, 0);
  EXPECT_EQ(store->GetWorkingFileLength(), 8192 + 8);
  std::string expected = Pattern(20000, 3);
  expected[9000] = 'x';
  EXPECT_EQ(ReadAll(*s), expected);
}

TEST(BlockStream, CopyKeepsBlockSizeBytesAndSourcePosition) {
  auto source = NewStore();
  auto target = NewStore();
  for (size_t length : {size_t(0), size_t(1), size_t(8192), size_t(30000)}) {
    SCOPED_TRACE(length);
    uint16_t id = 0;
    auto s = source->NewStream(id, 3);
    s->WriteBytes(Pattern(length, 4).data(), int64_t(length));
    if (length > 0) s->SetPosition(1);
    const uint16_t expectedID = target->GetNextStreamID();
    auto copy = CopyBlockStreamToStore(*s, *target);
    EXPECT_EQ(GetBlockStreamID(*copy), expectedID);
    EXPECT_EQ(target->GetNextStreamID(), expectedID + 1);
    EXPECT_EQ(GetBlockStreamBlockSize(*copy), 8192);
    EXPECT_FALSE(copy->HasFilters());
    EXPECT_EQ(s->GetPosition(), length > 0 ? 1 : 0);
    EXPECT_EQ(ReadAll(*copy), Pattern(length, 4));
  }
}

// A missing data block fails the read with the damaged-document error instead of leaving stale
// bytes in the buffer.
TEST(BlockStream, MissingBlockIsADamagedDocument) {
  auto store = NewStore();
  uint16_t id = 0;
  auto s = store->NewStream(id, 1);
  s->WriteBytes(Pattern(1000, 5).data(), 1000);
  s->Flush();
  ASSERT_TRUE(store->Tree().Remove(MakeBlockKey(id, 4), nullptr));
  s->SetPosition(0);
  try {
    s->SetPosition(3 * 128 + 5);
    FAIL() << "no failure";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), badFileFormat);
    EXPECT_EQ(e.GetMessage(), StorageMessageNumber(kMsgDocumentDamaged));
  }
}

// The stored format's 16-bit block counts and stream ids are limits, refused with a message.
TEST(BlockStream, FormatLimitsAreRefusedNotWrapped) {
  auto store = NewStore();
  uint16_t id = 0;
  auto s = store->NewStream(id, 1);  // 128-byte blocks: at most 65535 * 128 - 1 bytes
  const int64_t largest = int64_t(kMaxDataBlocks) * 128 - 1;
  try {
    s->SetSize(largest + 1);
    FAIL() << "no failure";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetMessage(), StorageMessageNumber(kMsgStreamTooLong));
  }
  EXPECT_EQ(s->GetSize(), 0);
  EXPECT_EQ(s->Rep().GetBlockCount(), 1);
  s->SetSize(largest);
  EXPECT_EQ(s->Rep().GetBlockCount(), kMaxDataBlocks);
  s->SetPosition(largest);
  EXPECT_EQ(ErrorOf([&] { s->WriteByte(1); }), paramErr);
  EXPECT_EQ(s->GetSize(), largest);

  // Stream ids: every one is handed out, then the document refuses.
  auto ids = NewStore();
  FillEveryStreamID(*ids);
  uint16_t none = 0;
  try {
    ids->NewStream(none, 1);
    FAIL() << "no failure";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetMessage(), StorageMessageNumber(kMsgTooManyStreams));
  }
  // The next id is stored in 16 bits and survives a save.
  auto reopened = Open(SaveBytes(*ids, false));
  EXPECT_EQ(reopened->GetNextStreamID(), kLastStreamID + 1);
  // Ids 0 and 1 key the pools; a stream id read from a file naming one is damage.
  uint16_t pool = kPoolSavedFile;
  EXPECT_EQ(ErrorOf([&] { store->NewStream(pool, 0); }), badFileFormat);
}

// Stream ids are given back once no stream has them and nothing can bring their streams back: a
// store that handed out every id takes the id of a stream deleted outside a change or in one that
// was kept, also after a save and a reopening; not that of a stream whose deletion is still in
// progress or was taken back, nor an id that a change taken back had handed out, nor a held one.
// Ids kept back go only to the streams they are kept for.
TEST(BlockStore, StreamIDsAreGivenBackOnlyWhenNothingCanBringTheirStreamsBack) {
  auto store = NewStore();
  FillEveryStreamID(*store);
  auto take = [&](CBlockStore::StreamIDUse use = CBlockStore::StreamIDUse::kOrdinary) {
    uint16_t id = 0;
    const auto failure = FailureOf([&] { id = store->TakeNextStreamID(use); });
    EXPECT_TRUE(failure.second == 0 || failure.second == StorageMessageNumber(kMsgTooManyStreams));
    return id;
  };
  auto remove = [&](uint16_t id) {
    auto stream = store->NewStream(id, 1);
    DeleteBlockStream(*stream);
  };
  auto failing = [&](const std::function<void()>& change) {
    EXPECT_EQ(ErrorOf([&] {
      store->RunChange([&] {
        change();
        ThrowCException(ioErr);
      });
    }), ioErr);
  };
  failing([&] { remove(10); });
  EXPECT_EQ(take(), 0);
  store->RunChange([&] {
    remove(10);
    EXPECT_EQ(take(), 0);
  });
  uint16_t id = 0;
  auto reused = store->NewStream(id, 1);
  EXPECT_EQ(id, 10);
  EXPECT_EQ(reused->GetSize(), 0);
  remove(20);
  failing([&] { EXPECT_EQ(store->NewStream(id = 0, 1)->Rep().GetID(), 20); });
  EXPECT_EQ(take(), 0);
  remove(30);
  store->HoldStreamID(30);
  EXPECT_EQ(take(), 0);
  remove(40);
  remove(41);
  store->SetKeptStreamIDs(1);
  EXPECT_EQ(take(), 40);
  EXPECT_EQ(take(), 0);
  EXPECT_EQ(take(CBlockStore::StreamIDUse::kKept), 41);
  EXPECT_EQ(take(CBlockStore::StreamIDUse::kKept), 0);
  // Reopened, the store has every id without a stream to give back: nothing holds one any more.
  remove(50);
  store = Open(SaveBytes(*store, false));
  for (uint16_t expected : {20, 30, 40, 41, 50}) EXPECT_EQ(take(), expected);
  EXPECT_EQ(take(), 0);
  // Every other stream holds what it held.
  for (uint16_t other : {uint16_t(3), uint16_t(11), uint16_t(49), kLastStreamID}) {
    auto stream = store->NewStream(id = other, 1);
    EXPECT_EQ(stream->ReadShort(), int16_t(other)) << other;
  }
}

// A stream that the store flushed and that is written again is flushed again, however the store
// flushed it (alone, at the end of a change kept, or at the start of one taken back): a save made
// while the stream is still open holds the later write, whether it wrote inside the block in
// memory, began another block or lengthened the stream.
TEST(BlockStore, AStreamWrittenAfterAFlushIsFlushedAgain) {
  const std::string first = Pattern(3000, 3);
  const struct {
    const char* name;
    int64_t at;
    int64_t count;
  } writes[] = {{"inside the block", 2100, 40}, {"in another block", 100, 50}, {"past the end", 2990, 30}};
  enum class Flush { kAlone, kKeptChange, kChangeTakenBack };
  for (Flush flush : {Flush::kAlone, Flush::kKeptChange, Flush::kChangeTakenBack}) {
    for (const auto& write : writes) {
      SCOPED_TRACE(std::string(write.name) + ", flush " + std::to_string(int(flush)));
      auto store = NewStore();
      uint16_t id = 0;
      auto s = store->NewStream(id, 0);
      s->WriteBytes(first.data(), int64_t(first.size()));
      std::string expected = first;
      if (flush == Flush::kAlone) {
        store->FlushStreams();
      } else {
        const bool keep = flush == Flush::kKeptChange;
        EXPECT_EQ(ErrorOf([&] {
                    store->RunChange([&] {
                      s->SetPosition(2500);
                      s->WriteBytes("kept", 4);
                      if (!keep) ThrowCException(ioErr);
                    });
                  }),
                  keep ? noErr : ioErr);
        if (keep) expected.replace(2500, 4, "kept");
      }
      const std::string later = Pattern(size_t(write.count), 4);
      s->SetPosition(write.at);
      s->WriteBytes(later.data(), write.count);
      expected.resize(std::max(expected.size(), size_t(write.at + write.count)));
      expected.replace(size_t(write.at), later.size(), later);
      auto reopened = Open(SaveBytes(*store, false));
      EXPECT_EQ(ReadAll(*reopened->OpenStream(id, 1024)), expected);
    }
  }
}

TEST(BlockStore, EmptyDocumentSavesHeaderEmptyTreeAndEmptyTable) {
  auto store = NewStore();
  std::string bytes = SaveBytes(*store, true);
  // stamp, next id 3, tree at 18, table at 18 + 8 + 512 + 4
  std::string expected = quillon::test::HexBytes("01509005 00000006 0003 00000012 0000021E");
  expected += quillon::test::HexBytes("00000001 00000001");  // root 1, one node
  std::string leaf(512, '\0');
  leaf[0] = 1;
  expected += leaf;
  expected += std::string(4, '\0');  // no free nodes
  expected += std::string(4, '\0');  // no streams
  EXPECT_EQ(ToHex(bytes), ToHex(expected));
}

// A memory stream that counts the times it is cut to length 0.
class TruncationCountingStream : public CMemoryStream_AC {
 public:
  void SetSize(int64_t size) override {
    if (size == 0) ++fTruncations;
    CMemoryStream_AC::SetSize(size);
  }
  int fTruncations = 0;
};

// An empty working file is not truncated when a store is made over it or reads a saved file: on
// ext4 a truncation to length 0 makes closing the file write it to the disk, and deleting it wait
// for that. One that holds bytes is emptied.
TEST(BlockStore, EmptyWorkingFileIsLeftUntouchedAndAFullOneIsEmptied) {
  const std::string saved = SaveBytes(*NewStore(), false);
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "working file holding bytes" : "empty working file");
    auto working = std::make_unique<TruncationCountingStream>();
    if (full) working->WriteLong(42);
    TruncationCountingStream* seen = working.get();
    CBlockStore store(std::move(working), Memory());
    EXPECT_EQ(seen->fTruncations, full ? 1 : 0);
    EXPECT_EQ(seen->GetSize(), 0);
    auto file = std::make_unique<CMemoryStream_AC>(saved);
    file->SetPosition(8);
    store.ReadFile(std::move(file), 0x01509005, Memory());
    EXPECT_EQ(seen->fTruncations, full ? 1 : 0);
  }
}

TEST(BlockStore, StreamWalkingSkipsPools) {
  auto store = NewStore();
  for (uint16_t id : {3, 4, 7}) {
    auto s = store->NewStream(id, 0);
    s->WriteLong(id);
  }
  EXPECT_EQ(store->NextStreamID(0), 3);
  EXPECT_EQ(store->NextStreamID(3), 4);
  EXPECT_EQ(store->NextStreamID(4), 7);
  EXPECT_EQ(store->NextStreamID(7), 0);
  EXPECT_EQ(store->CountActiveStreams(), 3);
  // Pools of both kinds: they are not streams.
  SaveBytes(*store, true);
  {
    uint16_t id = 4;
    auto s = store->NewStream(id, 0);
    s->WriteLong(5);
    DeleteBlockStream(*s);
  }
  {
    uint16_t id = 3;
    auto s = store->NewStream(id, 0);
    s->WriteLong(9);  // moves a saved block: pool 1
  }
  EXPECT_GT(CountPool(*store, kPoolSavedFile, 1024), 0);
  EXPECT_EQ(store->CountActiveStreams(), 2);
  EXPECT_EQ(store->NextStreamID(0), 3);
  EXPECT_EQ(store->NextStreamID(3), 7);
  EXPECT_EQ(store->GetNextStreamID(), 8);
  EXPECT_EQ(store->SumBlockSizes(), 2 * (8 + 1024));
}

// Streams of every kind against a byte-vector oracle over random writes, reads and length changes,
// with saves (committed and copies) and reopenings along the way.
TEST(BlockStore, RandomEditsSavesAndReopeningsKeepEveryByte) {
  std::mt19937 random(99);
  auto store = NewStore();
  std::map<uint16_t, std::string> oracle;
  std::map<uint16_t, std::unique_ptr<TBlockStream>> open;
  auto stream = [&](uint16_t id) -> TBlockStream& {
    auto& s = open[id];
    if (!s) {
      uint16_t same = id;
      s = store->NewStream(same, 0);
    }
    return *s;
  };
  for (int round = 0; round < 12; ++round) {
    for (int step = 0; step < 300; ++step) {
      const int action = int(random() % 10);
      if (action == 0 || oracle.empty()) {
        uint16_t id = 0;
        auto s = store->NewStream(id, int16_t(random() % 5));
        oracle[id];
        open[id] = std::move(s);
        continue;
      }
      auto it = oracle.begin();
      std::advance(it, random() % oracle.size());
      const uint16_t id = it->first;
      std::string& bytes = it->second;
      TBlockStream& s = stream(id);
      if (action <= 5) {  // write somewhere inside or at the end
        const size_t at = bytes.empty() ? 0 : random() % (bytes.size() + 1);
        const size_t n = 1 + random() % (random() % 4 == 0 ? 40000 : 600);
        std::string data = Pattern(n, random());
        s.SetPosition(int64_t(at));
        s.WriteBytes(data.data(), int64_t(n));
        if (bytes.size() < at + n) bytes.resize(at + n);
        bytes.replace(at, n, data);
      } else if (action <= 7) {  // read a part
        if (bytes.empty()) continue;
        const size_t at = random() % bytes.size();
        const size_t n = 1 + random() % (bytes.size() - at);
        std::string got(n, '\0');
        s.SetPosition(int64_t(at));
        s.ReadBytes(got.data(), int64_t(n));
        ASSERT_EQ(got, bytes.substr(at, n));
      } else if (action == 8) {  // change the length, positioned anywhere
        const size_t length = random() % (bytes.size() + 3000);
        s.SetPosition(int64_t(random() % (bytes.size() + 1)));
        s.SetSize(int64_t(length));
        bytes.resize(length, '\0');
        if (length > 0) {  // grown parts are unspecified: make them known
          s.SetPosition(0);
          s.WriteBytes(bytes.data(), int64_t(length));
        }
      } else {  // delete the stream
        DeleteBlockStream(s);
        open.erase(id);
        oracle.erase(id);
      }
    }
    // Save: a copy every third round, otherwise in place; every fourth round reopen from the bytes.
    const bool copy = round % 3 == 2;
    std::string bytes = SaveBytes(*store, !copy);
    if (!copy) {
      EXPECT_EQ(store->GetWorkingFileLength(), 0);
      EXPECT_EQ(CountPool(*store, kPoolWorkingFile, 1024) + CountPool(*store, kPoolSavedFile, 1024), 0);
    }
    auto check = Open(bytes);
    EXPECT_EQ(check->CountActiveStreams(), int32_t(oracle.size()));
    for (const auto& [id, expected] : oracle) {
      uint16_t same = id;
      auto s = check->NewStream(same, 0);
      ASSERT_EQ(ReadAll(*s), expected) << "stream " << id;
      // The stream table locates the same bytes.
      CMemoryStream_AC file(bytes);
      file.SetPosition(8);
      Common::Range range = CBlockStore::LocateStream(file, id);
      EXPECT_EQ(bytes.substr(size_t(range.Start()), size_t(range.length)), expected);
    }
    if (round % 4 == 3) {
      open.clear();
      store = Open(bytes);
    }
    store->Tree().CheckShape(true);
  }
}

TEST(BlockStore, LocateStreamFailsSilentlyForAnAbsentId) {
  auto store = NewStore();
  for (uint16_t id : {2, 5}) {
    auto s = store->NewStream(id, 0);
    s->WriteLong(id);
  }
  std::string bytes = SaveBytes(*store, false);
  for (uint16_t id : {3, 6, 1}) {
    CMemoryStream_AC file(bytes);
    file.SetPosition(8);
    try {
      CBlockStore::LocateStream(file, id);
      FAIL() << id;
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), 0);
      EXPECT_EQ(e.GetMessage(), 0);
    }
  }
  CMemoryStream_AC file(bytes);
  file.SetPosition(8);
  Common::Range main = CBlockStore::LocateStream(file, kMainStreamID);
  EXPECT_EQ(main.length, 4);
  EXPECT_EQ(main.Start(), 18 + 8);  // right after stream 2's header
}

// Truncated and bit-flipped files are refused cleanly, or open and read without crashing.
TEST(BlockStore, DamagedFilesAreRefusedOrReadSafely) {
  auto store = NewStore();
  for (int i = 0; i < 30; ++i) {
    uint16_t id = 0;
    auto s = store->NewStream(id, int16_t(i % 5));
    std::string data = Pattern(size_t(i) * 3000, uint32_t(i));
    s->WriteBytes(data.data(), int64_t(data.size()));
  }
  const std::string good = SaveBytes(*store, false);
  std::mt19937 random(7);
  auto tryOpen = [](const std::string& bytes) {
    try {
      auto opened = Open(bytes);
      for (uint16_t id = opened->NextStreamID(0); id != 0; id = opened->NextStreamID(id)) {
        uint16_t same = id;
        auto s = opened->NewStream(same, 0);
        std::string all(size_t(s->GetSize()), '\0');
        if (!all.empty()) s->ReadBytes(all.data(), int64_t(all.size()));
        s->SetPosition(0);
        s->WriteBytes("edit", 4);
      }
      SaveBytes(*opened, true);
      CMemoryStream_AC file(bytes);
      file.SetPosition(8);
      CBlockStore::LocateStream(file, 3);
    } catch (const CException_AC& e) {
      const int32_t error = e.GetError();
      EXPECT_TRUE(error == badFileFormat || error == eofErr || error == 0) << error;
    }
  };
  for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 300) tryOpen(good.substr(0, cut));
  for (int i = 0; i < 1500; ++i) {
    std::string bad = good;
    const int flips = 1 + int(random() % 4);
    for (int f = 0; f < flips; ++f) {
      // Mostly in the header, the tree and the table, where the damage matters most.
      size_t at = random() % 2 ? 8 + random() % 10 : good.size() - 1 - random() % 6000;
      if (random() % 4 == 0) at = random() % good.size();
      bad[at] = char(bad[at] ^ (1 << (random() % 8)));
    }
    tryOpen(bad);
  }
}

}  // namespace
