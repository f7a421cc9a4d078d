#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "app/BlocksTree.h"
#include "app/StorageErrors.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/app/AppTestSupport.h"

namespace {

using quillon::test::ErrorOf;

std::unique_ptr<CRandomAccessStream_AC> MemoryFile() {
  return std::make_unique<CMemoryStream_AC>(false);
}

BlockLocation Loc(int32_t offset, uint8_t saved = 0) { return BlockLocation{saved, 0, offset}; }

// Node fields read straight from a node buffer (machine order in the node file).
struct NodeView {
  const uint8_t* n;
  bool leaf() const { return n[0] != 0; }
  int count() const {
    int16_t c;
    std::memcpy(&c, n + 2, 2);
    return c;
  }
  uint32_t child(int i) const {
    uint32_t v;
    std::memcpy(&v, n + 4 + 8 * i, 4);
    return v;
  }
  BlockKey key(int i) const {
    uint32_t v;
    std::memcpy(&v, n + 8 + 8 * i, 4);
    return v;
  }
};

NodeView View(BlocksTree& tree, uint32_t node) { return NodeView{tree.NodeFile().AccessNode(node)}; }

std::vector<std::pair<BlockKey, BlockLocation>> Entries(BlocksTree& tree, BlockKey from = 0) {
  std::vector<std::pair<BlockKey, BlockLocation>> all;
  tree.TraverseFrom(from, [&all](BlockKey k, const BlockLocation& v) {
    all.emplace_back(k, v);
    return true;
  });
  return all;
}

// The tree against a multimap over a long random run of inserts and removes, with many duplicate
// keys: every step keeps the node fill, the order and the first-of-equals rule.
TEST(BlocksTree, MatchesMultimapOverLongRandomRun) {
  BlocksTree tree(MemoryFile());
  std::multimap<BlockKey, BlockLocation> oracle;
  std::mt19937 random(20240611);
  int32_t nextValue = 1;
  // A few keys repeat a lot (like the free-space pools); the rest spread widely.
  auto pickKey = [&random]() -> BlockKey {
    switch (random() % 4) {
      case 0: return MakeBlockKey(0, uint16_t(8 << (random() % 3)));
      case 1: return MakeBlockKey(1, 1024);
      default: return MakeBlockKey(uint16_t(2 + random() % 40), uint16_t(random() % 300));
    }
  };
  auto step = [&](bool grow) {
    BlockKey key = pickKey();
    if (grow) {
      BlockLocation v = Loc(nextValue++);
      tree.Insert(key, v);
      oracle.emplace(key, v);  // after equal keys, like the tree
    } else {
      if (!oracle.empty() && random() % 3 != 0) {
        // Mostly remove keys that exist.
        auto it = oracle.begin();
        std::advance(it, random() % oracle.size());
        key = it->first;
      }
      BlockLocation got;
      bool found = tree.Remove(key, &got);
      auto it = oracle.find(key);
      ASSERT_EQ(found, it != oracle.end());
      if (found) {
        ASSERT_EQ(got, it->second);
        oracle.erase(it);
      }
    }
    BlockLocation seen;
    auto it = oracle.find(key);
    ASSERT_EQ(tree.Lookup(key, &seen), it != oracle.end());
    if (it != oracle.end()) {
      ASSERT_EQ(seen, it->second);
    }
    BlocksTree::Shape shape = tree.CheckShape(true);
    ASSERT_EQ(shape.entries, int64_t(oracle.size()));
  };
  for (int phase = 0; phase < 4; ++phase) {
    for (int i = 0; i < 6000; ++i) step(random() % 10 < 8);  // grow
    for (int i = 0; i < 7000; ++i) step(random() % 10 < 2);  // shrink
    for (int i = 0; i < 3000; ++i) step(random() % 2 == 0);  // mix
    auto all = Entries(tree);
    ASSERT_EQ(all.size(), oracle.size());
    size_t k = 0;
    for (const auto& [key, value] : oracle) {
      ASSERT_EQ(all[k].first, key);
      ASSERT_EQ(all[k].second, value);
      ++k;
    }
  }
  // Drain: removing every remaining key returns the values in insertion order per key.
  while (!oracle.empty()) {
    auto it = oracle.begin();
    BlockLocation got;
    ASSERT_TRUE(tree.Remove(it->first, &got));
    ASSERT_EQ(got, it->second);
    oracle.erase(it);
    tree.CheckShape(true);
  }
  EXPECT_TRUE(tree.IsEmpty());
  EXPECT_TRUE(View(tree, tree.GetRoot()).leaf());
}

TEST(BlocksTree, FiftyFirstEntryMakesInteriorRootWithTwoLeaves) {
  BlocksTree tree(MemoryFile());
  for (int i = 0; i < 50; ++i) tree.Insert(MakeBlockKey(2, uint16_t(i)), Loc(i));
  EXPECT_TRUE(View(tree, tree.GetRoot()).leaf());
  tree.Insert(MakeBlockKey(2, 50), Loc(50));
  NodeView root = View(tree, tree.GetRoot());
  ASSERT_FALSE(root.leaf());
  ASSERT_EQ(root.count(), 1);
  uint32_t left = root.child(0), right = root.child(1);
  EXPECT_EQ(root.key(0), MakeBlockKey(2, 25));
  EXPECT_EQ(View(tree, left).count(), 25);
  EXPECT_EQ(View(tree, right).count(), 26);
}

TEST(BlocksTree, FiveEqualKeysComeBackInInsertionOrder) {
  BlocksTree tree(MemoryFile());
  const BlockKey pool = MakeBlockKey(0, 1024);
  for (int i = 1; i <= 5; ++i) tree.Insert(pool, Loc(i * 1024));
  BlockLocation v;
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(tree.Remove(pool, &v));
    EXPECT_EQ(v.offset, i * 1024);
  }
  EXPECT_FALSE(tree.Remove(pool, &v));
  EXPECT_FALSE(tree.Lookup(pool, &v));
}

TEST(BlocksTree, TraverseStartsOnlyAtAnExistingKey) {
  BlocksTree tree(MemoryFile());
  int visits = 0;
  auto count = [&visits](BlockKey, const BlockLocation&) {
    ++visits;
    return true;
  };
  BlocksTree::LambdaFunctor<decltype(count)> counter(count);
  EXPECT_FALSE(tree.Traverse(0, counter));  // empty tree
  EXPECT_EQ(visits, 0);
  for (int i = 0; i < 300; ++i) tree.Insert(MakeBlockKey(uint16_t(2 + i / 100), uint16_t(i % 100 * 2)), Loc(i));
  EXPECT_FALSE(tree.Traverse(MakeBlockKey(2, 1), counter));  // absent: odd block numbers
  EXPECT_EQ(visits, 0);
  EXPECT_TRUE(tree.Traverse(tree.FirstKey(), counter));
  EXPECT_EQ(visits, 300);
  visits = 0;
  EXPECT_TRUE(tree.Traverse(MakeBlockKey(3, 0), counter));
  EXPECT_EQ(visits, 200);
  // A functor that stops ends the walk.
  int seen = 0;
  EXPECT_FALSE(tree.TraverseFrom(MakeBlockKey(2, 1), [&seen](BlockKey k, const BlockLocation&) {
    EXPECT_EQ(k, MakeBlockKey(2, 2));
    return ++seen < 1;
  }));
}

// Builds a two-level tree whose root has the given leaf sizes, by inserting increasing keys and
// then removing from the right end of chosen leaves.
TEST(BlocksTree, RemovingFromMinimalLeafBorrowsFromLeftSibling) {
  BlocksTree tree(MemoryFile());
  for (int i = 0; i < 51; ++i) tree.Insert(MakeBlockKey(2, uint16_t(i)), Loc(i));
  // Leaves now hold 25 (keys 0-24) and 26 (keys 25-50). Make the right one 25 and the left 26.
  ASSERT_TRUE(tree.Remove(MakeBlockKey(2, 50), nullptr));
  tree.Insert(MakeBlockKey(2, 10), Loc(1000));  // goes into the left leaf (after key 10)
  NodeView root = View(tree, tree.GetRoot());
  uint32_t left = root.child(0), right = root.child(1);
  ASSERT_EQ(View(tree, left).count(), 26);
  ASSERT_EQ(View(tree, right).count(), 25);
  ASSERT_TRUE(tree.Remove(MakeBlockKey(2, 30), nullptr));
  root = View(tree, tree.GetRoot());
  EXPECT_EQ(View(tree, left).count(), 25);
  EXPECT_EQ(View(tree, right).count(), 25);
  EXPECT_EQ(root.key(0), MakeBlockKey(2, 24));  // the entry moved over is the new separator
  tree.CheckShape(true);
}

TEST(BlocksTree, CollapsingRootFreesItAndItsNumberIsReusedFirst) {
  BlocksTree tree(MemoryFile());
  for (int i = 0; i < 51; ++i) tree.Insert(MakeBlockKey(2, uint16_t(i)), Loc(i));
  uint32_t oldRoot = tree.GetRoot();
  uint32_t left = View(tree, oldRoot).child(0);
  ASSERT_TRUE(tree.Remove(MakeBlockKey(2, 50), nullptr));  // leaves of 25 and 25
  EXPECT_EQ(tree.GetRoot(), oldRoot);
  ASSERT_TRUE(tree.Remove(MakeBlockKey(2, 0), nullptr));  // merge into 50, then remove: 49
  EXPECT_EQ(tree.GetRoot(), left);
  EXPECT_TRUE(View(tree, left).leaf());
  EXPECT_EQ(View(tree, left).count(), 49);
  const auto& freeList = tree.NodeFile().GetFreeList();
  ASSERT_EQ(freeList.size(), 2u);  // the right leaf, then the old root
  EXPECT_EQ(freeList.back(), oldRoot);
  EXPECT_EQ(tree.NodeFile().AllocateNode(), oldRoot);
}

TEST(BlocksTree, NodeNumberZeroIsABrokenContract) {
  BlocksTree tree(MemoryFile());
  EXPECT_THROW(tree.NodeFile().AccessNode(0), std::logic_error);
  EXPECT_THROW(tree.NodeFile().FreeNode(0), std::logic_error);
}

// Save and load: the stored form, freed nodes among the N nodes, the free list back as it was.
TEST(BlocksTree, SaveAndLoadKeepEntriesAndFreeList) {
  BlocksTree tree(MemoryFile());
  for (int i = 0; i < 400; ++i) tree.Insert(MakeBlockKey(uint16_t(2 + i % 7), uint16_t(i)), Loc(100 + i, 1));
  for (int i = 0; i < 300; i += 2) tree.Remove(MakeBlockKey(uint16_t(2 + i % 7), uint16_t(i)), nullptr);
  std::vector<uint32_t> freeList = tree.NodeFile().GetFreeList();
  ASSERT_FALSE(freeList.empty());
  auto before = Entries(tree);
  CMemoryStream_AC file;
  file.WriteLong(0x11223344);  // the tree area need not start at 0
  tree.Save(file);
  const int32_t nodes = tree.NodeFile().GetNodeCount();
  EXPECT_EQ(file.GetSize(), 4 + 8 + int64_t(nodes) * 512 + 4 + 4 * int64_t(freeList.size()));
  // Stored big-endian: the root number follows the marker.
  std::vector<uint8_t>& bytes = file.Bytes();
  EXPECT_EQ(uint32_t(bytes[4] << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7]), tree.GetRoot());

  BlocksTree loaded(MemoryFile());
  file.SetPosition(4);
  loaded.Load(file, 0x01509005);
  EXPECT_EQ(loaded.GetRoot(), tree.GetRoot());
  EXPECT_EQ(loaded.NodeFile().GetNodeCount(), nodes);
  EXPECT_EQ(loaded.NodeFile().GetFreeList(), freeList);
  auto after = Entries(loaded);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < after.size(); ++k) {
    EXPECT_EQ(after[k].first, before[k].first);
    EXPECT_EQ(after[k].second, before[k].second);
  }
  loaded.CheckShape(true);
}

TEST(BlocksTree, EmptyTreeSavesOneEmptyLeaf) {
  BlocksTree tree(MemoryFile());
  CMemoryStream_AC file;
  tree.Save(file);
  std::string expected(8 + 512 + 4, '\0');
  expected[3] = 1;      // root 1
  expected[7] = 1;      // one node
  expected[8] = 1;      // a leaf, count 0
  EXPECT_EQ(file.BytesAsString(), expected);
}

// Files before 0x01508000: a 512-byte tree header (root, unused, N, free-part offset), node n at
// n * 512, the free part at its stated offset.
TEST(BlocksTree, LoadsTheOlderTreeArea) {
  BlocksTree source(MemoryFile());
  for (int i = 0; i < 120; ++i) source.Insert(MakeBlockKey(3, uint16_t(i)), Loc(i * 8, 1));
  source.Remove(MakeBlockKey(3, 5), nullptr);
  CMemoryStream_AC compact;
  source.Save(compact);
  compact.SetPosition(0);
  int32_t root = compact.ReadLong(), nodes = compact.ReadLong();
  std::string nodeBytes(size_t(nodes) * 512, '\0');
  compact.ReadBytes(nodeBytes.data(), int64_t(nodeBytes.size()));
  int32_t freeCount = compact.ReadLong();

  CMemoryStream_AC older;
  older.WriteLong(root);
  older.WriteLong(0);
  older.WriteLong(nodes);
  const int32_t freeOffset = 512 + nodes * 512 + 64;  // a gap before the free part
  older.WriteLong(freeOffset);
  older.SetSize(512);
  older.SetPosition(512);
  older.WriteBytes(nodeBytes.data(), int64_t(nodeBytes.size()));
  older.SetSize(freeOffset);
  older.SetPosition(freeOffset);
  older.WriteLong(freeCount);
  for (int32_t i = 0; i < freeCount; ++i) older.WriteLong(int32_t(source.NodeFile().GetFreeList()[size_t(i)]));

  BlocksTree loaded(MemoryFile());
  older.SetPosition(0);
  loaded.Load(older, 0x01507000);
  EXPECT_EQ(Entries(loaded).size(), 119u);
  EXPECT_EQ(loaded.NodeFile().GetFreeList(), source.NodeFile().GetFreeList());
}

// Damaged tree areas are refused with the damaged-document error and leave an empty tree.
TEST(BlocksTree, LoadRefusesDamagedTreeAreas) {
  BlocksTree source(MemoryFile());
  for (int i = 0; i < 200; ++i) source.Insert(MakeBlockKey(4, uint16_t(i)), Loc(i, 1));
  CMemoryStream_AC good;
  source.Save(good);
  const std::string bytes = good.BytesAsString();
  const uint32_t root = source.GetRoot();
  auto put32 = [](std::string& s, size_t at, uint32_t v) {
    s[at] = char(v >> 24), s[at + 1] = char(v >> 16), s[at + 2] = char(v >> 8), s[at + 3] = char(v);
  };
  auto nodeAt = [](uint32_t n) { return size_t(8 + (n - 1) * 512); };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"node count beyond the file", [&](std::string& s) { put32(s, 4, 1000000); }},
      {"negative node count", [&](std::string& s) { put32(s, 4, 0x80000000u); }},
      {"root zero", [&](std::string& s) { put32(s, 0, 0); }},
      {"root beyond the nodes", [&](std::string& s) { put32(s, 0, 99); }},
      {"child out of range", [&](std::string& s) { put32(s, nodeAt(root) + 4, 77); }},
      {"child is the root (a cycle)", [&](std::string& s) { put32(s, nodeAt(root) + 4, root); }},
      {"two children the same", [&](std::string& s) {
         std::string c = s.substr(nodeAt(root) + 4, 4);
         s.replace(nodeAt(root) + 12, 4, c);
       }},
      {"count above the capacity", [&](std::string& s) { s[nodeAt(root) + 2] = 0x7F; }},
      {"unknown node kind", [&](std::string& s) { s[nodeAt(root)] = 7; }},
      {"keys out of order", [&](std::string& s) { put32(s, nodeAt(root) + 8, 0xFFFFFFFFu); }},
      {"free count beyond the file", [&](std::string& s) { put32(s, s.size() - 4, 5000); }},
      {"cut short", [&](std::string& s) { s.resize(s.size() - 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = bytes;
    c.damage(damaged);
    CMemoryStream_AC stream(damaged);
    BlocksTree tree(MemoryFile());
    int32_t error = ErrorOf([&] { tree.Load(stream, 0x01509005); });
    EXPECT_TRUE(error == badFileFormat || error == eofErr) << error;
    EXPECT_TRUE(tree.IsEmpty());
    tree.Insert(MakeBlockKey(2, 0), Loc(1));  // still usable
  }
  // A freed node that is also in use.
  {
    BlocksTree freed(MemoryFile());
    for (int i = 0; i < 60; ++i) freed.Insert(MakeBlockKey(4, uint16_t(i)), Loc(i, 1));
    CMemoryStream_AC s;
    freed.Save(s);
    std::string damaged = s.BytesAsString();
    damaged.resize(damaged.size() - 4);  // free count 0 -> 1, naming the root
    damaged.append(std::string("\0\0\0\1", 4));
    damaged.append(std::string(3, '\0') + char(freed.GetRoot()));
    CMemoryStream_AC stream(damaged);
    BlocksTree tree(MemoryFile());
    EXPECT_EQ(ErrorOf([&] { tree.Load(stream, 0x01509005); }), badFileFormat);
  }
  // An entry that the caller refuses.
  {
    CMemoryStream_AC stream(bytes);
    BlocksTree tree(MemoryFile());
    EXPECT_EQ(ErrorOf([&] {
                tree.Load(stream, 0x01509005,
                          [](BlockKey k, const BlockLocation&) { return BlockOfKey(k) != 150; });
              }),
              badFileFormat);
  }
}

}  // namespace
