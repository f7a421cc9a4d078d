// Sequence trees: the outline's depth rules, removal, collapse and expand, outdent, filters, the
// stored form of older streams, copies and the find across entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceTree.h"
#include "tests/sequence/SequenceFileTestSupport.h"

using namespace quillon::test;

namespace {

class SequenceTrees : public SequenceFileTest {
 protected:
  // A tree whose entries have the depths given, each with a one-letter name.
  void Build(TSequenceTree& tree, std::initializer_list<int16_t> depths) {
    char name = 'a';
    for (int16_t depth : depths) {
      TSequence* s = tree.AddNewSequence(0, std::string(1, name++), kTreeNewEntryFlags, 0);
      tree.SetFlags(tree.GetCount(), kTreeNewEntryFlags);
      // Depths are set directly to lay out the outline under test.
      while (tree.Depth(tree.IndexOf(s)) < depth) tree.Indent(tree.IndexOf(s));
    }
  }
  static std::string Outline(const TSequenceTree& tree) {
    std::string text;
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      text += tree.SequenceAt(i)->GetName() + std::to_string(tree.Depth(i)) + " ";
    return text;
  }
};

TEST_F(SequenceTrees, InsertedDepthsFollowTheirNeighbours) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 1, 2});
  tree.InsertEntry(1, NewSequenceOfKind(1, "x"), kTreeNewEntryFlags, 5);
  EXPECT_EQ(tree.Depth(1), 0);  // nothing before: at most 0
  TSequenceTree second(kSequenceKindNucleotide, &Host());
  Build(second, {0, 1});
  second.InsertEntry(3, NewSequenceOfKind(1, "y"), kTreeNewEntryFlags, 3);
  EXPECT_EQ(second.Depth(3), 2);  // one deeper than the entry before
  second.InsertEntry(2, NewSequenceOfKind(1, "z"), kTreeNewEntryFlags, 0);
  EXPECT_EQ(second.Depth(2), 1);  // as deep as the entry it goes before
}

TEST_F(SequenceTrees, RemovingAnEntryMovesItsDescendantsUp) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 1, 2, 0});
  tree.RemoveEntry(1);
  EXPECT_EQ(Outline(tree), "b0 c1 d0 ");
  EXPECT_EQ(tree.ParentOf(2), 1);
  EXPECT_TRUE(tree.HasChildren(1));
  EXPECT_EQ(tree.DescendantCount(1), 1);
}

// Cut and Clear take out the entries of the selection's tree: each goes, and what descended from
// it moves up a level for each ancestor that went, as removing them one by one leaves it.
TEST_F(SequenceTrees, RemovingTheEntriesOfAnotherTreeMovesTheirDescendantsUp) {
  struct Case {
    std::initializer_list<int16_t> depths;
    std::string going;  // the names of the entries the other tree holds
    std::string outline;
  };
  const Case cases[] = {
      {{0, 1, 2, 1, 0}, "a", "b0 c1 d0 e0 "},
      {{0, 1, 2, 1, 0}, "ab", "c0 d0 e0 "},
      {{0, 1, 2, 1, 0}, "ac", "b0 d0 e0 "},
      {{0, 1, 2, 3, 0, 1}, "bd", "a0 c1 e0 f1 "},
      {{0, 2, 1, 2}, "a", "b1 c0 d1 "},  // a jump of two levels keeps its step
      {{0, 1, 0, 1}, "abcd", ""},
      {{0, 1, 0, 1}, "", "a0 b1 c0 d1 "},
  };
  for (const Case& c : cases) {
    TSequenceTree tree(kSequenceKindNucleotide, &Host());
    Build(tree, c.depths);
    std::unique_ptr<TSequenceTree> other(tree.Clone());  // shares the sequences
    for (int32_t i = other->GetCount(); i >= 1; --i)
      if (c.going.find(other->SequenceAt(i)->GetName()) == std::string::npos) other->RemoveEntry(i);
    std::vector<TSequence*> removed;
    for (int32_t i = 1; i <= other->GetCount(); ++i) removed.push_back(other->SequenceAt(i));
    tree.RemoveEntriesOf(*other);
    EXPECT_EQ(Outline(tree), c.outline) << "removing " << c.going;
    for (TSequence* s : removed) delete s;  // the tree gave them up
  }
}

TEST_F(SequenceTrees, CollapseHidesAndExpandShowsDownToCollapsedChildren) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 1, 2, 1});
  tree.SetFlags(2, kTreeOrdinary | kTreeShown | kTreeSelected);  // b collapsed and selected
  tree.Collapse(1);
  for (int32_t i = 2; i <= 4; ++i) {
    EXPECT_EQ(tree.Flags(i) & (kTreeShown | kTreeSelected), 0) << i;
  }
  EXPECT_FALSE(tree.IsExpanded(1));
  tree.Expand(1);
  EXPECT_NE(tree.Flags(2) & kTreeShown, 0);
  EXPECT_EQ(tree.Flags(3) & kTreeShown, 0);  // below the collapsed b
  EXPECT_NE(tree.Flags(4) & kTreeShown, 0);
}

TEST_F(SequenceTrees, OutdentMovesTheSubtreeAfterItsSiblings) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 1, 2, 1, 1, 0});
  const int32_t moved = tree.Outdent(2);
  EXPECT_EQ(moved, 4);
  EXPECT_EQ(Outline(tree), "a0 d1 e1 b0 c1 f0 ");
  EXPECT_THROW(tree.Outdent(1), std::logic_error);  // no parent
}

TEST_F(SequenceTrees, InsertTreeKeepsTheShapeAtTheBaseDepth) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 1});
  TSequenceTree other(kSequenceKindNucleotide, &Host());
  Build(other, {1, 2, 1});
  tree.InsertTree(3, 5, other);
  EXPECT_EQ(Outline(tree), "a0 b1 a2 b3 c2 ");
  tree.RemoveEntriesOf(other);
  EXPECT_EQ(Outline(tree), "a0 b1 ");
  // The sequences belong to the other tree still.
  EXPECT_EQ(other.GetCount(), 3);
}

TEST_F(SequenceTrees, FiltersTestTheMaskedBits) {
  struct Case {
    uint16_t flags;
    uint16_t filter;
    bool matches;
  };
  const Case cases[] = {
      {0x0043, 0, true},        {0x0000, 0, true},       {0x0043, 0x0040, true},
      {0x0003, 0x0040, false},  {0x0041, 0x4041, true},  {0x0040, 0x4041, false},
      {0x0020, 0xC020, false},  {0x0043, 0xC020, true},  {0x0005, 0x8005, false},
      {0x0004, 0x8005, true},   {0x0001, 0x8005, true},  {0x0100, 0x0040, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TreeFilterMatches(c.flags, c.filter), c.matches) << std::hex << c.flags << " " << c.filter;
  }
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 0, 0});
  tree.SetFlags(2, kTreeComputedRow);
  EXPECT_EQ(tree.CountEntries(kFilterOrdinary), 2);
  EXPECT_EQ(tree.CountEntries(0), 3);
}

TEST_F(SequenceTrees, StoredFormOfOlderStreams) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 1});
  tree.SetFlags(1, kTreeShown | kTreeTransient);
  tree.SetFlags(2, kTreeNewEntryFlags | kTreeTransient);
  tree.SequenceAt(1)->InsertResidues(0, "ACGT", 4);
  CMemoryStream_AC stream;
  tree.WriteTo(stream);
  // The tree asks for the version once, before its entries; the sequences' own records are of
  // the current layout here, so only that first answer is an older version.
  static int calls = 0;
  static int32_t treeVersion = 0;
  for (int32_t version : {5, 6}) {
    calls = 0;
    treeVersion = version;
    SetStreamVersionProvider([]() -> int32_t {
      return calls++ == 0 ? treeVersion : 0x01509005;  // the current layout
    });
    stream.SetPosition(0);
    TSequenceTree back(kSequenceKindNucleotide, nullptr);
    back.ReadFrom(stream);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.Flags(1), version == 5 ? kTreeShown | kTreeOrdinary : kTreeShown);
    EXPECT_EQ(back.Flags(2), kTreeNewEntryFlags);
    EXPECT_EQ(back.Depth(2), 1);
    EXPECT_EQ(back.SequenceAt(1)->GetName(), "a");
  }
  SetStreamVersionProvider(nullptr);
  // A count the stream cannot hold is refused before anything is sized by it.
  CMemoryStream_AC bad;
  bad.WriteLong(0x10000000);
  bad.SetPosition(0);
  TSequenceTree none(kSequenceKindNucleotide, nullptr);
  EXPECT_ANY_THROW(none.ReadFrom(bad));
}

TEST_F(SequenceTrees, CopiesAndNameTrees) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 1, 0});
  tree.SequenceAt(1)->InsertResidues(0, "ACGTAC", 6);
  tree.SetFlags(1, kTreeOrdinary | kTreeSelected | kTreeShown);  // collapsed: copies its child
  tree.SetFlags(3, kTreeOrdinary | kTreeSelected | kTreeExpanded | kTreeTextPane);
  TSequenceTree copies(kSequenceKindNucleotide, &Host());
  tree.CopyEntries(0x4044, false, copies, &Host());
  EXPECT_EQ(Outline(copies), "a0 b1 c0 ");
  EXPECT_NE(copies.SequenceAt(1), tree.SequenceAt(1));
  EXPECT_EQ(Letters(copies.SequenceAt(1)), "ACGTAC");
  TSequenceTree shared(kSequenceKindNucleotide, &Host());
  tree.CollectEntries(0x4044, true, shared);
  EXPECT_EQ(shared.GetCount(), 2);
  EXPECT_EQ(shared.SequenceAt(1), tree.SequenceAt(1));
  tree.CopyRangeEntry(1, 1, 4, kLockUngapped, copies, &Host());
  EXPECT_EQ(Letters(copies.SequenceAt(4)), "CGT");
  tree.CopyRangeEntry(3, 0, 0, kLockUngapped, copies, &Host());
  EXPECT_EQ(copies.Flags(5) & kTreeTextPane, 0);
  std::unique_ptr<TSequenceTree> deep(tree.CloneForHandler(&Host()));
  EXPECT_EQ(deep->GetCount(), 3);
  std::unique_ptr<TSequenceTree> shallow(tree.Clone());
  EXPECT_EQ(shallow->SequenceAt(2), tree.SequenceAt(2));
  shallow.reset();  // must not delete the shared sequences
  EXPECT_EQ(tree.SequenceAt(2)->GetName(), "b");
  // The collected tree shares them too; it gives them up before it goes.
  shared.RemoveEntriesOf(tree);
  TSequenceNameTree names;
  FillNameTreeFromTree(tree, 0x4044, names);
  ASSERT_EQ(names.GetCount(), 2);
  EXPECT_EQ(names.GetName(2), "c");
  EXPECT_EQ(names.GetId(1), tree.SequenceAt(1)->GetUniqueID());
  EXPECT_EQ(tree.MaxLength(0), 6);
  EXPECT_EQ(tree.FindSequenceById(tree.SequenceAt(3)->GetUniqueID()), tree.SequenceAt(3));
  EXPECT_EQ(tree.IndexOfId(tree.SequenceAt(3)->GetUniqueID()), 3);
  EXPECT_EQ(tree.IndexOfId(tree.SequenceAt(1)->GetUniqueID()), 1);
  EXPECT_EQ(tree.IndexOfId(-12345), 0);
}

// A selected collapsed entry brings its descendants along, and a descendant selected and shown too
// (as one indented under it stays) comes once: a tree collecting them owns each sequence once. A
// tree refuses to take a sequence it holds already, or one twice, changing nothing.
TEST_F(SequenceTrees, EachSequenceIsTakenAndHeldOnce) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 1, 2, 0});
  tree.SetFlags(2, kTreeOrdinary | kTreeSelected | kTreeShown);  // collapsed
  tree.SetFlags(3, kTreeOrdinary | kTreeSelected | kTreeShown);
  TSequenceTree collected(kSequenceKindNucleotide, &Host());
  tree.CollectEntries(kFilterShownAndSelected, false, collected);
  EXPECT_EQ(Outline(collected), "b1 c2 ");
  TSequenceTree copies(kSequenceKindNucleotide, &Host());
  tree.CopyEntries(kFilterShownAndSelected, false, copies, &Host());
  EXPECT_EQ(Outline(copies), "b1 c2 ");
  // The collected entries are the tree's sequences: they are given up, not freed.
  collected.DetachAll();

  std::unique_ptr<TSequenceTree> twice(tree.Clone());
  twice->DetachAll();
  for (int32_t index : {2, 2}) twice->InsertEntry(1, tree.SequenceAt(index), kTreeNewEntryFlags, 0);
  EXPECT_THROW(tree.InsertTree(5, 0, *twice), std::logic_error);
  EXPECT_THROW(tree.RemoveEntriesOf(*twice), std::logic_error);
  EXPECT_EQ(Outline(tree), "a0 b1 c2 d0 ");
  std::unique_ptr<TSequenceTree> held(tree.Clone());
  EXPECT_THROW(tree.InsertTree(1, 0, *held), std::logic_error);
  EXPECT_EQ(Outline(tree), "a0 b1 c2 d0 ");
}

// While a tree keeps its ids whole it answers every id as a look at each entry would, however
// its entries came and went.
TEST_F(SequenceTrees, IdsKeptWholeAreAnsweredAsTheEntriesHoldThem) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  TSequenceTree other(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 1, 0});
  Build(other, {0, 0});
  // The newest ids first: a hit makes the tree look at every entry, which would hide a new one
  // missing from the record.
  auto answersAsEntries = [](const TSequenceTree& t, const char* step) {
    for (int32_t id = 40; id >= -1; --id) {
      TSequence* held = nullptr;
      for (int32_t i = 1; i <= t.GetCount() && held == nullptr; ++i)
        if (t.SequenceAt(i)->GetUniqueID() == id) held = t.SequenceAt(i);
      EXPECT_EQ(t.FindSequenceById(id), held) << step << ", id " << id;
    }
  };
  tree.KeepIdsWhole(true);
  tree.KeepIdsWhole(true);
  tree.KeepIdsWhole(false);  // calls nest: still kept
  answersAsEntries(tree, "kept");
  tree.AddNewSequence(2, "d", kTreeNewEntryFlags, 0);
  tree.InsertEntry(1, NewSequenceOfKind(1, "e"), kTreeNewEntryFlags, 0);
  answersAsEntries(tree, "added");
  tree.RemoveEntry(3);
  answersAsEntries(tree, "removed");
  std::unique_ptr<TSequenceTree> moved(other.CloneForHandler(&Host()));
  tree.InsertTree(2, 0, *moved);
  moved->DetachAll();
  answersAsEntries(tree, "tree inserted");
  std::unique_ptr<TSequenceTree> lent(tree.Clone());  // shares the sequences
  lent->RemoveEntry(1);
  tree.RemoveEntriesOf(*lent);
  for (int32_t i = 1; i <= lent->GetCount(); ++i) delete lent->SequenceAt(i);  // no longer the tree's
  answersAsEntries(tree, "entries of another removed");
  other.CopyEntries(0, true, tree, &Host());
  other.CopyRangeEntry(1, 0, 0, kLockUngapped, tree, &Host());
  other.CollectEntries(0, true, tree);
  answersAsEntries(tree, "copied in");
  tree.RemoveEntriesOf(other);
  answersAsEntries(tree, "shared ones given back");
  tree.RemoveAll();
  answersAsEntries(tree, "emptied");
  Build(tree, {0});
  answersAsEntries(tree, "refilled");
  tree.KeepIdsWhole(false);
  Build(tree, {0});
  answersAsEntries(tree, "no longer kept");
}

// Of two stored entries holding one id, the sequence read just before a row with the editor's mark
// (a consensus or score row, which the settings name by that id) takes a new id, one no entry
// holds, though its host (a notebook's, which knows nothing of a figure's entries) offers first
// the ids of the entries read.
TEST_F(SequenceTrees, ASequenceGivingItsIdToARowTakesAnIdNoEntryHolds) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 0, 0});
  tree.SetFlags(3, kTreeShown | kTreeEditorMark);
  const int32_t shared = tree.SequenceAt(2)->GetUniqueID();
  CMemoryStream_AC stream;
  tree.WriteTo(stream);
  // The row's stored id (followed by its modification date) becomes the sequence's before it.
  std::string stored = stream.BytesAsString();
  auto field = [](int32_t id, uint32_t date) {
    std::string bytes;
    for (uint32_t value : {uint32_t(id), date})
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char(value >> shift));
    return bytes;
  };
  const TSequence* row = tree.SequenceAt(3);
  const size_t at = stored.find(field(row->GetUniqueID(), row->GetModificationDate()));
  ASSERT_NE(at, std::string::npos);
  stored.replace(at, 8, field(shared, row->GetModificationDate()));
  Host().lastUniqueID = 0;
  CMemoryStream_AC in(stored);
  TSequenceTree back(kSequenceKindNucleotide, &Host());
  back.ReadFrom(in);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back.SequenceAt(3)->GetUniqueID(), shared);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(back.IndexOfId(back.SequenceAt(i)->GetUniqueID()), i) << "entry " << i;
}

// Finds a literal text of residues.
class LiteralPattern : public MSequenceSearchPattern {
 public:
  explicit LiteralPattern(std::string text) : fText(std::move(text)) {}
  int32_t MinimumLength() const override { return int32_t(fText.size()); }
  int16_t Search(const uint8_t* buffer, int32_t length, int32_t& position) const override {
    if (length < MinimumLength()) return 2;
    const std::string_view hay(reinterpret_cast<const char*>(buffer), size_t(length));
    const size_t at = hay.find(fText);
    if (at == std::string_view::npos) return 1;
    position = int32_t(at);
    return 0;
  }
  bool UsesWrittenU() const override { return false; }

 private:
  std::string fText;
};

TEST_F(SequenceTrees, FindRunsAcrossEntriesAndWraps) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  Build(tree, {0, 0, 0});
  tree.SequenceAt(1)->InsertResidues(0, "GATTACA", 7);
  tree.SequenceAt(2)->InsertResidues(0, "CCCCCC", 6);
  tree.SequenceAt(3)->InsertResidues(0, "TTGATTA", 7);
  LiteralPattern pattern("GATTA");
  TreeSearchPattern search{&pattern, false, false, 0};
  TreeSearchPosition at{1, 0, 0};
  ASSERT_TRUE(tree.FindInTree(search, at));
  EXPECT_EQ(at.entry, 1);
  EXPECT_EQ(at.start, 0);
  EXPECT_EQ(at.end, 5);
  ASSERT_TRUE(tree.FindInTree(search, at));
  EXPECT_EQ(at.entry, 3);
  EXPECT_EQ(at.start, 2);
  EXPECT_FALSE(tree.FindInTree(search, at));
  search.wrapAround = true;
  ASSERT_TRUE(tree.FindInTree(search, at));
  EXPECT_EQ(at.entry, 1);
}

}  // namespace
