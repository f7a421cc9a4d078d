// The blocks tree of a block-stream document: a B+ tree that maps every block key (stream id and
// block number) to the block's location (which file, which offset), and also holds the two pools of
// free space. Several entries may carry the same key (the pools); equal keys keep insertion order.
//
// While a document is open the tree's 512-byte nodes live in a node file of their own (a scratch
// file) behind a five-slot cache: slot 0 always holds the root, slots 1 to 4 the most recently used
// other nodes. Saving writes the tree into the document's file in big-endian form; loading reads it
// back into the node file and checks it thoroughly, because the file may be damaged or hostile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/Streams.h"

using BlockKey = uint32_t;

constexpr BlockKey MakeBlockKey(uint16_t streamID, uint16_t block) {
  return (BlockKey(streamID) << 16) | block;
}
constexpr uint16_t StreamIDOfKey(BlockKey key) { return uint16_t(key >> 16); }
constexpr uint16_t BlockOfKey(BlockKey key) { return uint16_t(key & 0xFFFF); }

// Where a block lies: in the document's saved file (flag 1) or in its working file (flag 0).
struct BlockLocation {
  uint8_t inSavedFile = 0;
  uint8_t reserved = 0;
  int32_t offset = 0;
  friend bool operator==(const BlockLocation&, const BlockLocation&) = default;
};

// The node file: node n occupies bytes (n - 1) * 512 to n * 512 - 1 of a scratch stream, in the
// machine's own byte order. The cache keeps the root in slot 0 and four other nodes in slots 1 to 4,
// most recently used first. A node's buffer stays where it is while the node is cached, so a pointer
// from AccessNode is good until four other nodes have been accessed.
class BlocksTreeNodeFile {
 public:
  static constexpr int32_t kNodeSize = 512;
  static constexpr int kSlots = 5;

  explicit BlocksTreeNodeFile(std::unique_ptr<CRandomAccessStream_AC> file);
  ~BlocksTreeNodeFile();
  BlocksTreeNodeFile(const BlocksTreeNodeFile&) = delete;
  BlocksTreeNodeFile& operator=(const BlocksTreeNodeFile&) = delete;

  uint32_t AllocateNode();
  void FreeNode(uint32_t node);
  uint8_t* AccessNode(uint32_t node);
  uint8_t* AccessRoot(uint32_t node);
  void MarkNodeChanged(uint32_t node);

  // Writes every changed slot back to the file.
  void WriteBackAll();
  // Empties every slot without writing anything back.
  void ForgetCache();
  // Raw access to a run of nodes in the file (the cache must have been written back first).
  void ReadNodes(uint32_t first, uint32_t count, uint8_t* buffer);
  void WriteNodes(uint32_t first, uint32_t count, const uint8_t* buffer);

  int32_t GetNodeCount() const { return fNodeCount; }
  const std::vector<uint32_t>& GetFreeList() const { return fFreeList; }
  // Replaces the node count and the free list (after a load); sizes the file to the count.
  void Reset(int32_t nodeCount, std::vector<uint32_t> freeList);
  CRandomAccessStream_AC& File() { return *fFile; }

  // Checkpoints, so that a change of the tree that fails half-way can be taken back whole.
  // BeginCheckpoint writes every changed node back; from then on each node of the file is noted
  // as it is first accessed (before its caller can change it), and the node count and the free
  // list are kept. RollBack brings all of it back and drops what was gathered for the file since:
  // the nodes noted stand in for the file's bytes, from memory, until they are written back (by
  // WriteBackAll), so taking back needs no write that could fail. EndCheckpoint keeps the changes.
  void BeginCheckpoint();
  void RollBack() noexcept;
  void EndCheckpoint() noexcept;
  bool HasCheckpoint() const { return fCheckpoint != nullptr; }

 private:
  struct Slot {
    uint32_t node = 0;  // 0: empty
    bool changed = false;
    std::array<uint8_t, kNodeSize> buffer{};
  };
  int FindSlot(uint32_t node) const;  // index into fOrder, -1 when not cached
  void WriteBack(Slot& slot);
  void ReadInto(Slot& slot, uint32_t node);
  // Moves the slot at position from to position to, shifting the ones in between.
  void MoveSlot(int from, int to);
  // The slot's node is about to be handed out: under a checkpoint its bytes are noted the first
  // time.
  uint8_t* HandOut(Slot& slot);
  void WriteBackRestored();

  using NodeBytes = std::array<uint8_t, kNodeSize>;
  struct Checkpoint {
    int32_t nodeCount = 0;
    std::vector<uint32_t> freeList;
    std::map<uint32_t, NodeBytes> before;  // nodes as they were, noted at first access
  };

  std::unique_ptr<CRandomAccessStream_AC> fFile;
  std::unique_ptr<Checkpoint> fCheckpoint;
  // Nodes taken back by a rollback that are not yet written to the file again.
  std::map<uint32_t, NodeBytes> fRestored;
  std::array<Slot, kSlots> fSlotStore;
  std::array<Slot*, kSlots> fOrder;  // fOrder[0] is the root's slot
  std::vector<uint32_t> fFreeList;
  int32_t fNodeCount = 0;
};

class BlocksTree {
 public:
  static constexpr int kMaxLeafEntries = 50;
  static constexpr int kMaxInteriorKeys = 63;
  static constexpr int kMinLeafEntries = 25;
  static constexpr int kMinInteriorKeys = 31;
  // The tree area of files before this version has a 512-byte header and a free part at a stated
  // offset.
  static constexpr int32_t kCompactTreeAreaVersion = 0x01508000;
  // Deeper trees cannot arise from any number of entries a file can hold: a stored tree that is
  // deeper is damaged (and walking it could exhaust the stack).
  static constexpr int kMaxDepth = 24;

  class TestFunctor {
   public:
    virtual ~TestFunctor();
    // Called for each entry in key order; answers false to end the walk.
    virtual bool operator()(BlockKey key, const BlockLocation& value) = 0;
  };
  // A functor made from a callable.
  template <class F>
  struct LambdaFunctor : TestFunctor {
    explicit LambdaFunctor(F& f) : fF(f) {}
    bool operator()(BlockKey key, const BlockLocation& value) override { return fF(key, value); }
    F& fF;
  };


  // A new empty tree (one empty leaf, node 1) in the given scratch stream, which the tree owns.
  explicit BlocksTree(std::unique_ptr<CRandomAccessStream_AC> nodeFile);
  ~BlocksTree();
  BlocksTree(const BlocksTree&) = delete;
  BlocksTree& operator=(const BlocksTree&) = delete;

  // The value of the first entry with the key.
  bool Lookup(BlockKey key, BlockLocation* value);
  // Replaces the value of the first entry with the key; nothing when absent.
  bool Update(BlockKey key, const BlockLocation& value);
  // Adds an entry after the existing entries with an equal key.
  void Insert(BlockKey key, const BlockLocation& value);
  // Removes the first entry with the key and gives its value (value may be null).
  bool Remove(BlockKey key, BlockLocation* value);
  // Calls the functor on every entry in key order from the first entry whose key equals start,
  // until it answers false. Visits nothing when no entry has the start key. Answers false when
  // the functor ended the walk or nothing was visited.
  bool Traverse(BlockKey start, TestFunctor& functor);
  // The same from the first entry whose key is start or more.
  bool TraverseFrom(BlockKey start, TestFunctor& functor);
  template <class F>
    requires(!std::is_base_of_v<TestFunctor, std::remove_cvref_t<F>>)
  bool TraverseFrom(BlockKey start, F&& f) {
    LambdaFunctor<F> functor(f);
    return TraverseFrom(start, functor);
  }
  // The smallest key (0 for an empty tree).
  BlockKey FirstKey();
  bool IsEmpty();

  // Writes the tree area at the stream's position.
  void Save(CStream_AC& stream);
  // Reads a tree area from the stream's position, in the layout of the given file version, into
  // this tree. Everything read is checked: node count and free list against the bytes the stream
  // holds, child numbers against the node count, counts against the node capacity, key order,
  // depth, and that every node is reached once. acceptEntry, when given, vets every entry that is
  // reachable from the root. A tree that fails a check is refused with the damaged-document error
  // and this tree is then empty.
  void Load(CStream_AC& stream, int32_t fileVersion,
            const std::function<bool(BlockKey, const BlockLocation&)>& acceptEntry = {});
  // Exchanges the node files and roots of two trees.
  void Swap(BlocksTree& other);

  // Checkpoints of the tree (its node file's, with the root): see BlocksTreeNodeFile.
  void BeginCheckpoint();
  void RollBackToCheckpoint() noexcept;
  void EndCheckpoint() noexcept;

  // The shape of the tree, checked from the root: throws the damaged-document error when a node
  // is out of order, out of range, reached twice or too deep; with requireFill also when a node
  // below the root holds fewer than the minimum. Answers the number of entries.
  struct Shape {
    int64_t entries = 0;
    int32_t depth = 0;
    int32_t nodesInUse = 0;
  };
  Shape CheckShape(bool requireFill);

  uint32_t GetRoot() const { return fRoot; }
  BlocksTreeNodeFile& NodeFile() { return *fNodeFile; }

 private:
  bool LookupIn(uint32_t node, BlockKey key, BlockLocation* value, bool update,
                const BlockLocation* newValue, int depth);
  void SplitChild(uint32_t parent, int index, uint32_t child);
  bool RemoveFrom(uint32_t node, BlockKey key, BlockLocation* value, int depth);
  // Brings child index of parent above the minimum by moving entries from, or merging with, a
  // sibling. Answers the node to continue at (the new root when the root collapsed).
  uint32_t FixChild(uint32_t parent, int index);
  bool Walk(uint32_t node, BlockKey start, bool exact, bool& searching, TestFunctor& functor,
            int depth);
  struct CheckState;
  Shape CheckShapeWith(CheckState& state, bool requireFill);
  void CheckNode(uint32_t node, BlockKey low, BlockKey high, int depth, CheckState& state);

  std::unique_ptr<BlocksTreeNodeFile> fNodeFile;
  uint32_t fRoot = 0;
  uint32_t fCheckpointRoot = 0;
};
