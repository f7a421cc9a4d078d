/*
 * Keeps an ordered map from block keys to block locations as a tree of 512-byte nodes in a random
 * access file, with equal keys allowed. The tree works on raw node bytes that the node file lends
 * from a small cache, where position 0 is meant for the root and the rest run from newest to
 * oldest use. A lent pointer lasts until its slot is reused, so the tree fetches a node again
 * after calls that may load others, and must mark a node changed while it is still cached. Inserts
 * split full nodes and removals refill thin ones on the way down, so neither has to climb back up.
 * A checkpoint notes the old bytes of the nodes handed out, which a rollback puts back. Saving and
 * loading copy the nodes in bulk past the cache, and loading then checks the whole tree.
 */
#include "app/BlocksTree.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "app/StorageErrors.h"
#include "platform/core/Exceptions.h"
#include "platform/files/FileStream.h"

// Node layout, the same offsets in the node file (machine order) and on disk (big-endian):
//   byte 0 leaf flag (1 leaf, 0 interior), byte 1 reserved, bytes 2-3 int16 count.
//   interior: child i at 4 + 8i (i = 0..63), key i at 8 + 8i (i = 0..62).
//   leaf: entry j at 4 + 10j (j = 0..49): key uint32, flag uint8, reserved uint8, offset int32;
//         bytes 504-511 reserved, copied as they stand.
namespace {

constexpr int kNodeSize = BlocksTreeNodeFile::kNodeSize;
constexpr int kEntrySize = 10;
constexpr int kMaxLeaf = BlocksTree::kMaxLeafEntries;
constexpr int kMaxKeys = BlocksTree::kMaxInteriorKeys;

// Fields go through memcpy because they are not all aligned: leaf entries are 10 bytes long, so
// the key of entry 1 starts at byte 14.
template <class T>
T Get(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Put(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

bool IsLeaf(const uint8_t* n) { return n[0] != 0; }
int Count(const uint8_t* n) { return Get<int16_t>(n + 2); }
void SetCount(uint8_t* n, int count) { Put<int16_t>(n + 2, int16_t(count)); }
// Clearing the whole node also sets the count to 0, and removes whatever a reused node held
// before.
void InitNode(uint8_t* n, bool leaf) {
  std::memset(n, 0, kNodeSize);
  n[0] = leaf ? 1 : 0;
}

uint32_t Child(const uint8_t* n, int i) { return Get<uint32_t>(n + 4 + 8 * i); }
void SetChild(uint8_t* n, int i, uint32_t child) { Put<uint32_t>(n + 4 + 8 * i, child); }
BlockKey Key(const uint8_t* n, int i) { return Get<uint32_t>(n + 8 + 8 * i); }
void SetKey(uint8_t* n, int i, BlockKey key) { Put<uint32_t>(n + 8 + 8 * i, key); }

uint8_t* Entry(uint8_t* n, int j) { return n + 4 + kEntrySize * j; }
const uint8_t* Entry(const uint8_t* n, int j) { return n + 4 + kEntrySize * j; }
BlockKey EntryKey(const uint8_t* n, int j) { return Get<uint32_t>(Entry(n, j)); }
BlockLocation EntryValue(const uint8_t* n, int j) {
  const uint8_t* e = Entry(n, j);
  return BlockLocation{e[4], e[5], Get<int32_t>(e + 6)};
}
void SetEntry(uint8_t* n, int j, BlockKey key, const BlockLocation& value) {
  uint8_t* e = Entry(n, j);
  Put<uint32_t>(e, key);
  e[4] = value.inSavedFile;
  e[5] = value.reserved;
  Put<int32_t>(e + 6, value.offset);
}
void SetEntryValue(uint8_t* n, int j, const BlockLocation& value) {
  SetEntry(n, j, EntryKey(n, j), value);
}

// First index whose key is >= key (lower) or > key (upper), among the count keys or entries.
template <class KeyAt>
int Bound(int count, BlockKey key, bool upper, KeyAt keyAt) {
  int lo = 0, hi = count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    BlockKey k = keyAt(mid);
    if (upper ? k <= key : k < key) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
int LeafBound(const uint8_t* n, BlockKey key, bool upper) {
  return Bound(Count(n), key, upper, [n](int j) { return EntryKey(n, j); });
}
int InteriorBound(const uint8_t* n, BlockKey key, bool upper) {
  return Bound(Count(n), key, upper, [n](int i) { return Key(n, i); });
}

bool IsFull(const uint8_t* n) { return Count(n) >= (IsLeaf(n) ? kMaxLeaf : kMaxKeys); }
int MinimumOf(const uint8_t* n) {
  return IsLeaf(n) ? BlocksTree::kMinLeafEntries : BlocksTree::kMinInteriorKeys;
}

// Interior nodes keep (key i, child i + 1) pairs side by side from byte 8.
void ShiftPairsRight(uint8_t* n, int from) {
  int count = Count(n);
  std::memmove(n + 16 + 8 * from, n + 8 + 8 * from, size_t(8 * (count - from)));
}
// Closes the gap over key to and child to + 1. It reads the count before the removal, so the
// caller lowers the count afterwards.
void ShiftPairsLeft(uint8_t* n, int to) {
  int count = Count(n);
  std::memmove(n + 8 + 8 * to, n + 16 + 8 * to, size_t(8 * (count - to - 1)));
}

// Byte order of the stored form.
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t Swap16(uint16_t v) { return __builtin_bswap16(v); }
constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

// Converts a node between the node file's order and the stored big-endian order (the same
// operation both ways). Every slot is converted whatever the count: entries beyond the count are
// written as they stand.
void ConvertNode(uint8_t* n) {
  if constexpr (kHostIsBigEndian) return;
  Put<uint16_t>(n + 2, Swap16(Get<uint16_t>(n + 2)));
  if (IsLeaf(n)) {
    for (int j = 0; j < kMaxLeaf; ++j) {
      uint8_t* e = Entry(n, j);
      Put<uint32_t>(e, Swap32(Get<uint32_t>(e)));
      Put<uint32_t>(e + 6, Swap32(Get<uint32_t>(e + 6)));
    }
  } else {
    // The 127 words from byte 4 to byte 511 are the 64 children and 63 keys, all 32 bits wide, so
    // one loop covers both.
    for (int off = 4; off < kNodeSize; off += 4) Put<uint32_t>(n + off, Swap32(Get<uint32_t>(n + off)));
  }
}

std::string NodeText(uint32_t node) { return "blocks tree node " + std::to_string(node); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Node file

BlocksTreeNodeFile::BlocksTreeNodeFile(std::unique_ptr<CRandomAccessStream_AC> file)
    : fFile(std::move(file)) {
  FailNIL(fFile.get());
  // Only the pointers in fOrder are rearranged later. The slots stay where they are, so a buffer
  // pointer survives a change of order.
  for (int k = 0; k < kSlots; ++k) fOrder[size_t(k)] = &fSlotStore[size_t(k)];
}

BlocksTreeNodeFile::~BlocksTreeNodeFile() = default;

// Empty slots carry node 0, so callers rule out 0 before searching, or an empty slot would match.
int BlocksTreeNodeFile::FindSlot(uint32_t node) const {
  for (int k = 0; k < kSlots; ++k)
    if (fOrder[size_t(k)]->node == node) return k;
  return -1;
}

// Takes one slot out of the order and puts it in at another place, shifting those between by one.
// Moving 4 to 1 turns a b c d e into a e b c d.
void BlocksTreeNodeFile::MoveSlot(int from, int to) {
  Slot* s = fOrder[size_t(from)];
  if (from > to) {
    for (int k = from; k > to; --k) fOrder[size_t(k)] = fOrder[size_t(k - 1)];
  } else {
    for (int k = from; k < to; ++k) fOrder[size_t(k)] = fOrder[size_t(k + 1)];
  }
  fOrder[size_t(to)] = s;
}

// Nodes are numbered from 1, so node 1 lies at offset 0 and node 3 at offset 1024.
void BlocksTreeNodeFile::WriteBack(Slot& slot) {
  if (slot.node == 0 || !slot.changed) return;
  fFile->SetPosition(int64_t(slot.node - 1) * kNodeSize);
  fFile->WriteBytes(slot.buffer.data(), kNodeSize);
  slot.changed = false;
  // The bytes just written are newer than any restored copy, which would otherwise hide them at
  // the next read.
  fRestored.erase(slot.node);
}

void BlocksTreeNodeFile::ReadInto(Slot& slot, uint32_t node) {
  // The slot is empty until the bytes are in. If the read throws, no slot claims a node whose
  // contents are incomplete.
  slot.node = 0;
  slot.changed = false;
  // After a rollback the file may hold bytes from the undone change, so a restored copy takes
  // precedence over it.
  if (auto restored = fRestored.find(node); restored != fRestored.end()) {
    slot.buffer = restored->second;
  } else {
    fFile->SetPosition(int64_t(node - 1) * kNodeSize);
    fFile->ReadBytes(slot.buffer.data(), kNodeSize);
  }
  slot.node = node;
}

// The caller gets a pointer it can write through, so during a checkpoint the bytes are noted
// before it is returned. try_emplace keeps the first copy, the one from before the change, however
// often the node is fetched. Nodes numbered above the checkpoint's count did not exist then and
// need no copy.
uint8_t* BlocksTreeNodeFile::HandOut(Slot& slot) {
  if (fCheckpoint != nullptr && slot.node <= uint32_t(fCheckpoint->nodeCount))
    fCheckpoint->before.try_emplace(slot.node, slot.buffer);
  return slot.buffer.data();
}

// The restored nodes go to the file together, and are forgotten only once the file took them all:
// when it refuses them, what was gathered of them is dropped and they go on standing in for the
// file's bytes, so that nothing left gathered makes a later read of the file fail, or is dropped
// by a later rollback after the nodes were forgotten.
void BlocksTreeNodeFile::WriteBackRestored() {
  if (fRestored.empty()) return;
  WriteOutGatheredWrites(*fFile);  // what came before is not dropped with them
  try {
    for (const auto& [node, bytes] : fRestored) {
      fFile->SetPosition(int64_t(node - 1) * kNodeSize);
      fFile->WriteBytes(bytes.data(), kNodeSize);
    }
    WriteOutGatheredWrites(*fFile);
  } catch (...) {
    DropGatheredWrites(*fFile);
    throw;
  }
  fRestored.clear();
}

// Everything cached, restored or gathered goes out first, so the file holds the state to return to
// and a rollback can drop whatever was gathered since. The checkpoint is installed last, so a
// failure on the way leaves none open.
void BlocksTreeNodeFile::BeginCheckpoint() {
  Require(fCheckpoint == nullptr);
  WriteBackAll();
  WriteOutGatheredWrites(*fFile);
  auto checkpoint = std::make_unique<Checkpoint>();
  checkpoint->nodeCount = fNodeCount;
  checkpoint->freeList = fFreeList;
  fCheckpoint = std::move(checkpoint);
}

void BlocksTreeNodeFile::RollBack() noexcept {
  if (fCheckpoint == nullptr) return;
  // What the change gathered for the file and left in the slots goes; the nodes it touched come
  // back from the notes. A node not noted was not touched: the file holds it as it was.
  DropGatheredWrites(*fFile);
  for (Slot* s : fOrder) {
    s->node = 0;
    s->changed = false;
  }
  // The old bytes are kept in memory rather than written here, because a write could fail. They
  // reach the file when their slot is written back or through WriteBackRestored.
  for (auto& [node, bytes] : fCheckpoint->before) fRestored[node] = bytes;
  fNodeCount = fCheckpoint->nodeCount;
  fFreeList = std::move(fCheckpoint->freeList);
  fCheckpoint.reset();
  try {
    fFile->SetSize(int64_t(fNodeCount) * kNodeSize);  // the nodes the change added go
  } catch (...) {
    // They stay in the file unused, beyond the count.
  }
}

void BlocksTreeNodeFile::EndCheckpoint() noexcept { fCheckpoint.reset(); }

// Reuses the most recently freed node, or else grows the file by one node. The contents are
// whatever was there, so the caller must run InitNode.
uint32_t BlocksTreeNodeFile::AllocateNode() {
  if (!fFreeList.empty()) {
    uint32_t node = fFreeList.back();
    fFreeList.pop_back();
    return node;
  }
  Require(fNodeCount < INT32_MAX);
  // The file grows before the count does, so a failure here leaves the count unchanged. Growing it
  // at once also lets AccessNode read the new node.
  fFile->SetSize(int64_t(fNodeCount + 1) * kNodeSize);
  return uint32_t(++fNodeCount);
}

void BlocksTreeNodeFile::FreeNode(uint32_t node) {
  Require(node != 0);
  int k = FindSlot(node);
  Require(k != 0);  // the root is never freed while it is the root
  if (k > 0) {
    Slot& s = *fOrder[size_t(k)];
    // The contents of a free node no longer matter, so pending changes are dropped without a
    // write.
    s.changed = false;
    s.node = 0;
    MoveSlot(k, kSlots - 1);  // an empty slot is the first to be reused
  }
  fFreeList.push_back(node);
}

// Returns the node's bytes, loading them if needed. Positions 0 and 1 are left as they are, a node
// found further back moves to 1, and a miss takes over the last slot, the one longest unused,
// after writing back its changes. Position 0 is not given up here, so the root stays cached while
// others come and go.
uint8_t* BlocksTreeNodeFile::AccessNode(uint32_t node) {
  Require(node != 0);
  int k = FindSlot(node);
  if (k == 0 || k == 1) return HandOut(*fOrder[size_t(k)]);
  if (k > 1) {
    MoveSlot(k, 1);
    return HandOut(*fOrder[1]);
  }
  MoveSlot(kSlots - 1, 1);
  Slot& s = *fOrder[1];
  WriteBack(s);
  ReadInto(s, node);
  return HandOut(s);
}

// Brings the node to position 0. If it is cached elsewhere the two slots trade places, so the
// former root stays cached; if not, the former root is written back and its slot reloaded.
uint8_t* BlocksTreeNodeFile::AccessRoot(uint32_t node) {
  Require(node != 0);
  int k = FindSlot(node);
  if (k > 0) std::swap(fOrder[0], fOrder[size_t(k)]);
  if (k < 0) {
    WriteBack(*fOrder[0]);
    ReadInto(*fOrder[0], node);
  }
  return HandOut(*fOrder[0]);
}

void BlocksTreeNodeFile::MarkNodeChanged(uint32_t node) {
  Require(node != 0);
  int k = FindSlot(node);
  // A node that has left the cache can't be marked. The change made to its buffer would already be
  // lost, so this stops instead.
  Require(k >= 0);
  fOrder[size_t(k)]->changed = true;
}

void BlocksTreeNodeFile::WriteBackAll() {
  for (Slot* s : fOrder) WriteBack(*s);
  WriteBackRestored();
}

// Drops unsaved changes as well, without writing them.
void BlocksTreeNodeFile::ForgetCache() {
  for (Slot* s : fOrder) {
    s->node = 0;
    s->changed = false;
  }
}

void BlocksTreeNodeFile::ReadNodes(uint32_t first, uint32_t count, uint8_t* buffer) {
  // This reads the file directly and would miss restored nodes, so WriteBackAll has to come first.
  Require(fRestored.empty());
  fFile->SetPosition(int64_t(first - 1) * kNodeSize);
  fFile->ReadBytes(buffer, int64_t(count) * kNodeSize);
}

// Goes straight to the file, so cached copies of these nodes would be stale. Load resets the cache
// before and after using it.
void BlocksTreeNodeFile::WriteNodes(uint32_t first, uint32_t count, const uint8_t* buffer) {
  fFile->SetPosition(int64_t(first - 1) * kNodeSize);
  fFile->WriteBytes(buffer, int64_t(count) * kNodeSize);
}

// Starts over with the given node count and free list. Cached changes and restored nodes are
// discarded, not written.
void BlocksTreeNodeFile::Reset(int32_t nodeCount, std::vector<uint32_t> freeList) {
  Require(fCheckpoint == nullptr);
  ForgetCache();
  fRestored.clear();
  fNodeCount = nodeCount;
  fFreeList = std::move(freeList);
  fFile->SetSize(int64_t(nodeCount) * kNodeSize);
}

// ---------------------------------------------------------------------------------------------
// Tree

BlocksTree::TestFunctor::~TestFunctor() = default;

BlocksTree::BlocksTree(std::unique_ptr<CRandomAccessStream_AC> nodeFile)
    : fNodeFile(std::make_unique<BlocksTreeNodeFile>(std::move(nodeFile))) {
  fRoot = fNodeFile->AllocateNode();
  // The node just allocated is formatted as an empty leaf, which is the whole tree until the root
  // first fills up.
  InitNode(fNodeFile->AccessRoot(fRoot), true);
  fNodeFile->MarkNodeChanged(fRoot);
}

BlocksTree::~BlocksTree() = default;

// Serves both Lookup and Update, and acts on the first entry in key order that has the key. Update
// replaces the value in place and never changes the shape of the tree.
bool BlocksTree::LookupIn(uint32_t node, BlockKey key, BlockLocation* value, bool update,
                          const BlockLocation* newValue, int depth) {
  if (depth > kMaxDepth) FailDamagedDocument("the blocks tree is too deep");
  uint8_t* n = fNodeFile->AccessNode(node);
  if (IsLeaf(n)) {
    int j = LeafBound(n, key, false);
    if (j >= Count(n) || EntryKey(n, j) != key) return false;
    if (value != nullptr) *value = EntryValue(n, j);
    if (update) {
      SetEntryValue(n, j, *newValue);
      fNodeFile->MarkNodeChanged(node);
    }
    return true;
  }
  // Equal keys may run over several children: the children from the lower bound on are tried
  // while the separator after them still equals the key.
  for (int i = InteriorBound(n, key, false);; ++i) {
    if (LookupIn(Child(n, i), key, value, update, newValue, depth + 1)) return true;
    n = fNodeFile->AccessNode(node);
    if (i >= Count(n) || Key(n, i) != key) return false;
  }
}

bool BlocksTree::Lookup(BlockKey key, BlockLocation* value) {
  return LookupIn(fRoot, key, value, false, nullptr, 0);
}

bool BlocksTree::Update(BlockKey key, const BlockLocation& value) {
  return LookupIn(fRoot, key, nullptr, true, &value, 0);
}

// Splits a full child in two and hangs the new right half in the parent behind it. The child must
// be full and the parent must have room for one more key. The child, the new node and the parent
// are used together, so the cache must hold all three at once.
void BlocksTree::SplitChild(uint32_t parent, int index, uint32_t child) {
  uint32_t fresh = fNodeFile->AllocateNode();
  uint8_t* c = fNodeFile->AccessNode(child);
  uint8_t* f = fNodeFile->AccessNode(fresh);
  uint8_t* p = fNodeFile->AccessNode(parent);
  BlockKey separator;
  if (IsLeaf(c)) {
    InitNode(f, true);
    const int keep = kMaxLeaf / 2;  // 25 stay, 25 move
    std::memcpy(Entry(f, 0), Entry(c, keep), size_t(kEntrySize * (kMaxLeaf - keep)));
    SetCount(f, kMaxLeaf - keep);
    SetCount(c, keep);
    // A leaf split copies the first key of the right half upwards. The entry itself stays in the
    // leaf, since interior nodes hold no values.
    separator = EntryKey(f, 0);
  } else {
    InitNode(f, false);
    const int keep = kMaxKeys / 2;  // keys 0-30 stay, key 31 rises, keys 32-62 move
    separator = Key(c, keep);
    // Child 32 onwards and keys 32 onwards: bytes from child 32 to the end.
    std::memcpy(f + 4, c + 4 + 8 * (keep + 1), size_t(kNodeSize - (4 + 8 * (keep + 1))));
    SetCount(f, kMaxKeys - keep - 1);
    SetCount(c, keep);
  }
  ShiftPairsRight(p, index);
  SetKey(p, index, separator);
  SetChild(p, index + 1, fresh);
  SetCount(p, Count(p) + 1);
  fNodeFile->MarkNodeChanged(child);
  fNodeFile->MarkNodeChanged(fresh);
  fNodeFile->MarkNodeChanged(parent);
}

// Adds an entry even if the key is already there, placing it after its equals, so lookups go on
// finding the oldest one first. Full nodes are split before the descent enters them, so a split
// always finds room in the parent.
void BlocksTree::Insert(BlockKey key, const BlockLocation& value) {
  if (IsFull(fNodeFile->AccessRoot(fRoot))) {
    uint32_t oldRoot = fRoot;
    uint32_t newRoot = fNodeFile->AllocateNode();
    uint8_t* r = fNodeFile->AccessRoot(newRoot);
    // The new root has one child and no keys until SplitChild gives it the second child. The tree
    // grows only here, at the top, which keeps the leaves at one depth.
    InitNode(r, false);
    SetChild(r, 0, oldRoot);
    fNodeFile->MarkNodeChanged(newRoot);
    fRoot = newRoot;
    SplitChild(newRoot, 0, oldRoot);
  }
  uint32_t node = fRoot;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) FailDamagedDocument("the blocks tree is too deep");
    uint8_t* n = fNodeFile->AccessNode(node);
    if (IsLeaf(n)) {
      int j = LeafBound(n, key, true);
      int count = Count(n);
      std::memmove(Entry(n, j + 1), Entry(n, j), size_t(kEntrySize * (count - j)));
      SetEntry(n, j, key, value);
      SetCount(n, count + 1);
      fNodeFile->MarkNodeChanged(node);
      return;
    }
    int i = InteriorBound(n, key, true);
    uint32_t child = Child(n, i);
    if (IsFull(fNodeFile->AccessNode(child))) {
      SplitChild(node, i, child);
      n = fNodeFile->AccessNode(node);
      // The split put a new separator at i, so the choice between the halves is made again. An
      // equal key goes right, in line with the upper bound used above.
      child = key >= Key(n, i) ? Child(n, i + 1) : Child(n, i);
    }
    node = child;
  }
}

// Refills a child that is at its minimum, using its left sibling, or the right one for child 0.
// The two are merged if they fit in one node, otherwise entries move over to even them out.
// Returns the node to continue from: the parent, or the merged node if the root collapsed.
uint32_t BlocksTree::FixChild(uint32_t parent, int index) {
  uint8_t* p = fNodeFile->AccessNode(parent);
  if (Count(p) == 0) FailDamagedDocument("an interior node of the blocks tree has no keys");
  const bool childIsRight = index > 0;
  const int sepIndex = childIsRight ? index - 1 : 0;
  const uint32_t left = Child(p, sepIndex);
  const uint32_t right = Child(p, sepIndex + 1);
  const BlockKey separator = Key(p, sepIndex);
  uint8_t* l = fNodeFile->AccessNode(left);
  uint8_t* r = fNodeFile->AccessNode(right);
  p = fNodeFile->AccessNode(parent);
  if (IsLeaf(l) != IsLeaf(r)) FailDamagedDocument("blocks tree siblings differ in kind");
  const int lc = Count(l), rc = Count(r);
  bool merged = false;
  if (IsLeaf(l)) {
    if (lc + rc <= kMaxLeaf) {
      std::memcpy(Entry(l, lc), Entry(r, 0), size_t(kEntrySize * rc));
      SetCount(l, lc + rc);
      merged = true;
    } else if (childIsRight) {
      // Moves half the difference, rounded up. With 41 on the left and 25 on the right, 8 move and
      // both hold 33; with 26 and 25, one still moves.
      const int m = (lc - rc + 1) / 2;
      std::memmove(Entry(r, m), Entry(r, 0), size_t(kEntrySize * rc));
      std::memcpy(Entry(r, 0), Entry(l, lc - m), size_t(kEntrySize * m));
      SetCount(l, lc - m);
      SetCount(r, rc + m);
      // The right leaf begins with a different entry now, so the separator has to follow it.
      SetKey(p, sepIndex, EntryKey(r, 0));
    } else {
      const int m = (rc - lc + 1) / 2;
      std::memcpy(Entry(l, lc), Entry(r, 0), size_t(kEntrySize * m));
      std::memmove(Entry(r, 0), Entry(r, m), size_t(kEntrySize * (rc - m)));
      SetCount(l, lc + m);
      SetCount(r, rc - m);
      SetKey(p, sepIndex, EntryKey(r, 0));
    }
  } else {
    // The separator comes down into the merged node, so the two counts may total at most 62 for
    // the result to fit in 63 keys.
    if (lc + rc <= kMaxKeys - 1) {
      // left := left keys, separator, right keys, with all children.
      SetKey(l, lc, separator);
      std::memcpy(l + 4 + 8 * (lc + 1), r + 4, size_t(8 * rc + 4));
      SetCount(l, lc + rc + 1);
      merged = true;
    } else if (childIsRight) {
      // The right node (the child) takes the left sibling's last l children and keys.
      const int m = lc, k = (lc - rc + 1) / 2;
      uint8_t moved[kNodeSize];
      // Child m-k+1 .. m and keys m-k+1 .. m-1 of the left node, then the old separator.
      std::memcpy(moved, l + 4 + 8 * (m - k + 1), size_t(8 * (k - 1) + 4));
      Put<uint32_t>(moved + 8 * (k - 1) + 4, separator);
      std::memmove(r + 4 + 8 * k, r + 4, size_t(8 * rc + 4));
      std::memcpy(r + 4, moved, size_t(8 * k));
      SetKey(p, sepIndex, Key(l, m - k));
      SetCount(l, m - k);
      SetCount(r, rc + k);
    } else {
      // The left node (the child) takes the separator, then the right sibling's first children
      // and keys.
      const int m = rc, k = (rc - lc + 1) / 2;
      SetKey(l, lc, separator);
      std::memcpy(l + 4 + 8 * (lc + 1), r + 4, size_t(8 * (k - 1) + 4));
      // Must come before the memmove below, which overwrites this key.
      SetKey(p, sepIndex, Key(r, k - 1));
      std::memmove(r + 4, r + 4 + 8 * k, size_t(8 * (m - k) + 4));
      SetCount(l, lc + k);
      SetCount(r, m - k);
    }
  }
  fNodeFile->MarkNodeChanged(left);
  fNodeFile->MarkNodeChanged(parent);
  if (!merged) {
    fNodeFile->MarkNodeChanged(right);
    return parent;
  }
  // Takes out the separator and the pointer to the right node, whose contents are now in the left
  // one.
  ShiftPairsLeft(p, sepIndex);
  SetCount(p, Count(p) - 1);
  fNodeFile->FreeNode(right);
  if (parent == fRoot && Count(p) == 0) {
    // The root ran out of keys and has a single child left, which becomes the root. It has to take
    // position 0 first, because FreeNode refuses the node that stands there.
    fNodeFile->AccessRoot(left);
    fRoot = left;
    fNodeFile->FreeNode(parent);
    return left;
  }
  return parent;
}

// Removes the first entry with the key. Thin children are refilled before the descent enters them,
// so even a call that finds nothing and returns false may have rearranged and changed nodes.
bool BlocksTree::RemoveFrom(uint32_t node, BlockKey key, BlockLocation* value, int depth) {
  if (depth > kMaxDepth) FailDamagedDocument("the blocks tree is too deep");
  for (;;) {
    uint8_t* n = fNodeFile->AccessNode(node);
    if (IsLeaf(n)) {
      int j = LeafBound(n, key, false);
      int count = Count(n);
      if (j >= count || EntryKey(n, j) != key) return false;
      if (value != nullptr) *value = EntryValue(n, j);
      std::memmove(Entry(n, j), Entry(n, j + 1), size_t(kEntrySize * (count - j - 1)));
      SetCount(n, count - 1);
      fNodeFile->MarkNodeChanged(node);
      return true;
    }
    bool restart = false;
    for (int i = InteriorBound(n, key, false); !restart; ++i) {
      n = fNodeFile->AccessNode(node);
      uint32_t child = Child(n, i);
      uint8_t* c = fNodeFile->AccessNode(child);
      if (Count(c) <= MinimumOf(c)) {
        // Make room first so that the removal cannot leave the child below the minimum, then
        // look again from this node (or from the new root when the root collapsed).
        node = FixChild(node, i);
        restart = true;
        break;
      }
      if (RemoveFrom(child, key, value, depth + 1)) return true;
      n = fNodeFile->AccessNode(node);
      if (i >= Count(n) || Key(n, i) != key) return false;
    }
  }
}

bool BlocksTree::Remove(BlockKey key, BlockLocation* value) {
  return RemoveFrom(fRoot, key, value, 0);
}

// Visits entries in key order from start. While searching is true the first entry has not been
// found yet; it is shared by the whole recursion, so a false result means "not here" while it is
// set and "the functor stopped" once it is cleared.
bool BlocksTree::Walk(uint32_t node, BlockKey start, bool exact, bool& searching,
                      TestFunctor& functor, int depth) {
  if (depth > kMaxDepth) FailDamagedDocument("the blocks tree is too deep");
  const uint8_t* n = fNodeFile->AccessNode(node);
  if (IsLeaf(n)) {
    int from = 0, count = Count(n);
    if (searching) {
      from = LeafBound(n, start, false);
      // Without exact, a start key beyond this leaf's last entry is not the end. With leaves 1, 3
      // and 7, 9 and start 5, the first leaf gives up and the next one begins at 7.
      if (from >= count || (exact && EntryKey(n, from) != start)) return false;
      searching = false;
    }
    // The functor may look things up in this tree: work from a copy of the entries.
    uint8_t entries[kNodeSize];
    std::memcpy(entries, n, kNodeSize);
    for (int j = from; j < count; ++j)
      if (!functor(EntryKey(entries, j), EntryValue(entries, j))) return false;
    return true;
  }
  // Once the start is found, later subtrees are walked from their first child. The loop goes on by
  // index, so the functor must not insert or remove entries in this tree.
  for (int i = searching ? InteriorBound(n, start, false) : 0;; ++i) {
    if (!Walk(Child(n, i), start, exact, searching, functor, depth + 1) && !searching) return false;
    n = fNodeFile->AccessNode(node);  // the walk may have moved it in the cache
    if (i >= Count(n)) return !searching;
    // Still searching: the next child can hold the start key only when the separator equals it.
    if (searching && exact && Key(n, i) != start) return false;
  }
}

// Needs an entry with exactly the start key. Returns false if there is none or if the functor
// stopped the walk.
bool BlocksTree::Traverse(BlockKey start, TestFunctor& functor) {
  bool searching = true;
  return Walk(fRoot, start, true, searching, functor, 0);
}

// Begins at the first key not below start. Returns false if no such key exists or if the functor
// stopped.
bool BlocksTree::TraverseFrom(BlockKey start, TestFunctor& functor) {
  bool searching = true;
  return Walk(fRoot, start, false, searching, functor, 0);
}

// Returns 0 for an empty tree as well as for a first key of 0; IsEmpty tells them apart.
BlockKey BlocksTree::FirstKey() {
  BlockKey first = 0;
  TraverseFrom(0, [&first](BlockKey key, const BlockLocation&) {
    first = key;
    return false;
  });
  return first;
}

bool BlocksTree::IsEmpty() {
  bool any = false;
  TraverseFrom(0, [&any](BlockKey, const BlockLocation&) {
    any = true;
    return false;
  });
  return !any;
}

// Writes the root, the node count, the nodes in order, then the free-node count and list. Free
// nodes are written too, so node numbers stay valid as positions.
void BlocksTree::Save(CStream_AC& stream) {
  // ReadNodes takes the bytes from the file, so changes still in the cache have to be there first.
  fNodeFile->WriteBackAll();
  const int32_t nodes = fNodeFile->GetNodeCount();
  stream.WriteLong(int32_t(fRoot));
  stream.WriteLong(nodes);
  constexpr uint32_t kChunk = 128;
  std::vector<uint8_t> buffer(size_t(kChunk) * kNodeSize);
  for (uint32_t first = 1; first <= uint32_t(nodes); first += kChunk) {
    // The last chunk may be short: 300 nodes go out as 128, 128 and 44.
    uint32_t count = std::min<uint32_t>(kChunk, uint32_t(nodes) - first + 1);
    fNodeFile->ReadNodes(first, count, buffer.data());
    for (uint32_t k = 0; k < count; ++k) ConvertNode(buffer.data() + size_t(k) * kNodeSize);
    stream.WriteBytes(buffer.data(), int64_t(count) * kNodeSize);
  }
  const std::vector<uint32_t>& freeList = fNodeFile->GetFreeList();
  stream.WriteLong(int32_t(freeList.size()));
  for (uint32_t node : freeList) stream.WriteLong(int32_t(node));
}

// Carries the findings of one check through the recursion. Both vectors are indexed by node
// number, so they have one element more than there are nodes.
struct BlocksTree::CheckState {
  std::vector<bool> visited;
  std::vector<bool> isFree;
  const std::function<bool(BlockKey, const BlockLocation&)>* acceptEntry = nullptr;
  bool requireFill = false;
  int leafDepth = -1;
  Shape shape;
};

// Replaces the tree with the stored one. Older versions keep the nodes one node size after the
// start and give the offset of the free list; later ones store everything in sequence. Every
// failure is passed on after the tree has been made empty, so the former contents are gone either
// way.
void BlocksTree::Load(CStream_AC& stream, int32_t fileVersion,
                      const std::function<bool(BlockKey, const BlockLocation&)>& acceptEntry) {
  try {
    fNodeFile->ForgetCache();
    const int64_t start = stream.GetPosition();
    const int64_t size = stream.GetSize();
    const bool older = fileVersion < kCompactTreeAreaVersion;
    const int32_t root = stream.ReadLong();
    if (older) stream.ReadLong();
    const int32_t nodes = stream.ReadLong();
    int32_t freeOffset = 0;
    if (older) {
      freeOffset = stream.ReadLong();
      if (start + kNodeSize > size) FailDamagedDocument("the blocks tree header is cut short");
      stream.SetPosition(start + kNodeSize);
    }
    // Tested before the node file is resized, so a damaged count can't make it grow beyond what
    // the stream could supply.
    if (nodes < 1 || int64_t(nodes) > (size - stream.GetPosition()) / kNodeSize)
      FailDamagedDocument("the blocks tree's node count " + std::to_string(nodes) +
                          " does not fit in the file");
    if (root < 1 || root > nodes) FailDamagedDocument("the blocks tree's root is out of range");

    fNodeFile->Reset(nodes, {});
    constexpr uint32_t kChunk = 128;
    std::vector<uint8_t> buffer(size_t(kChunk) * kNodeSize);
    for (uint32_t first = 1; first <= uint32_t(nodes); first += kChunk) {
      uint32_t count = std::min<uint32_t>(kChunk, uint32_t(nodes) - first + 1);
      stream.ReadBytes(buffer.data(), int64_t(count) * kNodeSize);
      for (uint32_t k = 0; k < count; ++k) ConvertNode(buffer.data() + size_t(k) * kNodeSize);
      fNodeFile->WriteNodes(first, count, buffer.data());
    }

    if (older) {
      if (freeOffset < 0 || start + int64_t(freeOffset) + 4 > size)
        FailDamagedDocument("the blocks tree's free-node list lies outside the file");
      stream.SetPosition(start + freeOffset);
    }
    const int32_t freeCount = stream.ReadLong();
    // At least the root is in use, so the free nodes must be fewer than the nodes.
    if (freeCount < 0 || freeCount >= nodes || int64_t(freeCount) * 4 > stream.GetRemaining())
      FailDamagedDocument("the blocks tree's free-node count is out of range");
    std::vector<uint32_t> freeList(static_cast<size_t>(freeCount));
    std::vector<bool> isFree(size_t(nodes) + 1, false);
    for (uint32_t& node : freeList) {
      int32_t n = stream.ReadLong();
      // A node listed twice would later be allocated twice and shared by two places in the tree.
      if (n < 1 || n > nodes || isFree[size_t(n)])
        FailDamagedDocument("the blocks tree's free-node list is damaged");
      isFree[size_t(n)] = true;
      node = uint32_t(n);
    }
    fNodeFile->Reset(nodes, std::move(freeList));
    fRoot = uint32_t(root);
    fNodeFile->AccessRoot(fRoot);

    CheckState state;
    state.isFree = std::move(isFree);
    state.acceptEntry = &acceptEntry;
    // Fill is not required here, so stored nodes below the usual minimum are accepted.
    CheckShapeWith(state, false);
  } catch (...) {
    // Leave an empty tree behind rather than a half-loaded one.
    fNodeFile->Reset(0, {});
    fRoot = fNodeFile->AllocateNode();
    InitNode(fNodeFile->AccessRoot(fRoot), true);
    fNodeFile->MarkNodeChanged(fRoot);
    throw;
  }
}

void BlocksTree::Swap(BlocksTree& other) {
  // The checkpoint's root is not exchanged, so an open checkpoint would end up paired with the
  // wrong node file.
  Require(!fNodeFile->HasCheckpoint() && !other.fNodeFile->HasCheckpoint());
  std::swap(fNodeFile, other.fNodeFile);
  std::swap(fRoot, other.fRoot);
}

void BlocksTree::BeginCheckpoint() {
  fNodeFile->BeginCheckpoint();
  // Noted only after the node file has opened its checkpoint, since that call can throw.
  fCheckpointRoot = fRoot;
}

void BlocksTree::RollBackToCheckpoint() noexcept {
  // Without an open checkpoint the noted root may be out of date and must not be put back.
  if (!fNodeFile->HasCheckpoint()) return;
  fNodeFile->RollBack();
  fRoot = fCheckpointRoot;
}

void BlocksTree::EndCheckpoint() noexcept { fNodeFile->EndCheckpoint(); }

BlocksTree::Shape BlocksTree::CheckShape(bool requireFill) {
  CheckState state;
  return CheckShapeWith(state, requireFill);
}

BlocksTree::Shape BlocksTree::CheckShapeWith(CheckState& state, bool requireFill) {
  const int32_t nodes = fNodeFile->GetNodeCount();
  state.visited.assign(size_t(nodes) + 1, false);
  // Load passes in the free marks it has already built; for other callers they are still empty and
  // are made here.
  if (state.isFree.size() != size_t(nodes) + 1) {
    state.isFree.assign(size_t(nodes) + 1, false);
    for (uint32_t n : fNodeFile->GetFreeList())
      if (n <= uint32_t(nodes)) state.isFree[n] = true;
  }
  state.requireFill = requireFill;
  CheckNode(fRoot, 0, UINT32_MAX, 0, state);
  state.shape.depth = state.leafDepth + 1;
  return state.shape;
}

// Checks a node and everything below it. Keys must lie between low and high, both included,
// because equal keys may stand on either side of a separator. With keys 10 and 20 the children get
// the ranges low to 10, 10 to 20 and 20 to high.
void BlocksTree::CheckNode(uint32_t node, BlockKey low, BlockKey high, int depth,
                           CheckState& state) {
  // The range test comes first because the number indexes the vectors below. The visited test also
  // ends any loop of nodes.
  if (node == 0 || node > uint32_t(fNodeFile->GetNodeCount()))
    FailDamagedDocument(NodeText(node) + " is out of range");
  if (state.visited[node]) FailDamagedDocument(NodeText(node) + " is reached twice");
  if (state.isFree[node]) FailDamagedDocument(NodeText(node) + " is in use and free");
  if (depth > kMaxDepth) FailDamagedDocument("the blocks tree is too deep");
  state.visited[node] = true;
  state.shape.nodesInUse += 1;
  uint8_t n[kNodeSize];
  // Works from a copy, since checking the children may reuse the slot this node is in.
  std::memcpy(n, fNodeFile->AccessNode(node), kNodeSize);
  if (n[0] > 1) FailDamagedDocument(NodeText(node) + " is of no known kind");
  const bool isRoot = node == fRoot;
  const int count = Count(n);
  const int capacity = IsLeaf(n) ? kMaxLeaf : kMaxKeys;
  // Only a root that is a leaf may be empty. An interior root needs one key, and other nodes need
  // one or, if fill is required, their minimum.
  const int least = isRoot ? (IsLeaf(n) ? 0 : 1) : (state.requireFill ? MinimumOf(n) : 1);
  if (count < least || count > capacity)
    FailDamagedDocument(NodeText(node) + " holds " + std::to_string(count) + " entries");
  const bool leaf = IsLeaf(n);
  BlockKey previous = low;
  for (int i = 0; i < count; ++i) {
    BlockKey key = leaf ? EntryKey(n, i) : Key(n, i);
    if (key < previous || key > high)
      FailDamagedDocument(NodeText(node) + " has its keys out of order");
    previous = key;
    if (leaf && state.acceptEntry != nullptr && *state.acceptEntry &&
        !(*state.acceptEntry)(key, EntryValue(n, i)))
      FailDamagedDocument(NodeText(node) + " has an entry that does not fit the file");
  }
  if (leaf) {
    // The first leaf reached sets the depth that the others must match.
    if (state.leafDepth < 0) state.leafDepth = depth;
    if (state.leafDepth != depth) FailDamagedDocument("the blocks tree's leaves differ in depth");
    state.shape.entries += count;
    return;
  }
  for (int i = 0; i <= count; ++i)
    CheckNode(Child(n, i), i == 0 ? low : Key(n, i - 1), i == count ? high : Key(n, i), depth + 1,
              state);
}
