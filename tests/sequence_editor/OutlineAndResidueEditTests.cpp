// The editor's outline commands on the tree, and the residue changes of the manipulation
// commands (reverse complement, ranges in ungapped and raw positions, unspecified residues).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/ResidueEdits.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceOutline.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"

namespace quillon::test {
namespace {

// The outline as "name:depth" words with a '*' after selected entries and '-' after hidden ones.
std::string Outline(TSequenceTree& tree) {
  std::string out;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    if (!out.empty()) out += ' ';
    out += tree.SequenceAt(i)->GetName() + ":" + std::to_string(tree.Depth(i));
    if ((tree.Flags(i) & kTreeSelected) != 0) out += '*';
    if ((tree.Flags(i) & kTreeShown) == 0) out += '-';
  }
  return out;
}

class OutlineTest : public SequenceDocumentTest {
 protected:
  // Entries named by the letters at their depths; a '*' after a name selects the entry.
  void Build(const std::vector<std::pair<std::string, int16_t>>& entries) {
    fDocument = NewDocument(kDNASequenceDocument);
    TSequenceTree& tree = Tree();
    for (const auto& [name, depth] : entries) {
      const bool selected = name.back() == '*';
      TSequence* s = AddSequence(*fDocument, selected ? name.substr(0, name.size() - 1) : name, "ACGT");
      const int32_t index = tree.IndexOf(s);
      const uint16_t flags = uint16_t(tree.Flags(index) | (selected ? kTreeSelected : 0));
      // Appended entries take the depth asked for, at most one below the entry above.
      std::unique_ptr<TSequenceTree> one(tree.Clone());
      tree.RemoveEntriesOf(*one);
      for (int32_t i = 1; i < index; ++i) tree.InsertEntry(i, one->SequenceAt(i), one->Flags(i), one->Depth(i));
      tree.InsertEntry(index, s, flags, depth);
    }
  }
  TSequenceTree& Tree() { return fDocument->GetTree(); }

  std::unique_ptr<TSequenceDocument> fDocument;
};

TEST_F(OutlineTest, IndentMovesEachSelectedSubtreeOnceAndNeverTheFirstEntry) {
  struct Case {
    std::vector<std::pair<std::string, int16_t>> entries;
    std::string after;
    bool changed;
  };
  const std::vector<Case> cases = {
      // A selected child moves with its selected parent, once.
      {{{"a", 0}, {"b*", 0}, {"c*", 1}, {"d", 0}}, "a:0 b:1* c:2* d:0", true},
      // Two selected siblings both move under the entry before them.
      {{{"a", 0}, {"b*", 0}, {"c*", 0}}, "a:0 b:1* c:1*", true},
      // The first entry has no earlier sibling to go under.
      {{{"a*", 0}, {"b", 0}}, "a:0* b:0", false},
      // A first child cannot go deeper than one level below its parent.
      {{{"a", 0}, {"b*", 1}, {"c", 0}}, "a:0 b:1* c:0", false},
  };
  for (const Case& c : cases) {
    Build(c.entries);
    EXPECT_EQ(IndentSelectedEntries(Tree()), c.changed);
    EXPECT_EQ(Outline(Tree()), c.after);
  }
}

TEST_F(OutlineTest, OutdentMovesAParentWithItsSelectedChildOnce) {
  struct Case {
    std::vector<std::pair<std::string, int16_t>> entries;
    std::string after;
    bool moved;
  };
  const std::vector<Case> cases = {
      // Parent and child both selected: the parent leaves its own parent and carries the child.
      {{{"p", 0}, {"a*", 1}, {"b*", 2}, {"c", 1}}, "p:0 c:1 a:0* b:1*", true},
      // The last child outdents in place: no index changes.
      {{{"p", 0}, {"a", 1}, {"b*", 1}}, "p:0 a:1 b:0*", false},
      // Top-level entries stay where they are.
      {{{"a*", 0}, {"b*", 0}}, "a:0* b:0*", false},
  };
  for (const Case& c : cases) {
    Build(c.entries);
    EXPECT_EQ(OutdentSelectedEntries(Tree()), c.moved);
    EXPECT_EQ(Outline(Tree()), c.after);
  }
}

TEST_F(OutlineTest, CollapseAllHidesDescendantsAndExpandAllShowsThemAgain) {
  Build({{"p", 0}, {"a*", 1}, {"b", 2}, {"q", 0}});
  CollapseAllEntries(Tree());
  EXPECT_EQ(Outline(Tree()), "p:0 a:1- b:2- q:0");
  ExpandAllEntries(Tree());
  EXPECT_EQ(Outline(Tree()), "p:0 a:1 b:2 q:0");
  for (int32_t i = 1; i <= Tree().GetCount(); ++i) EXPECT_TRUE(Tree().IsExpanded(i));
}

class ResidueEditTest : public SequenceDocumentTest {
 protected:
  void SetUp() override {
    SequenceDocumentTest::SetUp();
    fDocument = NewDocument(kDNASequenceDocument);
  }
  std::unique_ptr<TSequenceDocument> fDocument;
};

TEST_F(ResidueEditTest, ReverseComplementKeepsCaseAndGapsAndTwiceIsIdentity) {
  TSequence* s = AddSequence(*fDocument, "x", "AcgT-NnRy~");
  ReverseComplementResidues(*s, 0, s->GetLength(0));
  EXPECT_EQ(ResiduesOf(*s), "~rYnN-AcgT");
  ReverseComplementResidues(*s, 0, s->GetLength(0));
  EXPECT_EQ(ResiduesOf(*s), "AcgT-NnRy~");
}

TEST_F(ResidueEditTest, ReverseComplementOfARangeLeavesTheRest) {
  TSequence* s = AddSequence(*fDocument, "x", "GGACGTTGG");
  ReverseComplementResidues(*s, 2, 7);
  EXPECT_EQ(ResiduesOf(*s), "GGAACGTGG");
}

TEST_F(ResidueEditTest, ReverseComplementOfALongRangeMatchesTheWholeReversal) {
  std::string residues;
  for (int i = 0; i < 5000; ++i) residues += "ACGTTGCA"[(i * 7 + i / 3) % 8];
  TSequence* s = AddSequence(*fDocument, "long", residues);
  ReverseComplementResidues(*s, 1, 4999);
  std::string expected = residues;
  for (int i = 1; i < 4999; ++i) {
    const char c = residues[size_t(4999 - i)];
    expected[size_t(i)] = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : 'A';
  }
  EXPECT_EQ(ResiduesOf(*s), expected);
}

TEST_F(ResidueEditTest, RNAComplementsToU) {
  TSequence* s = AddSequence(*fDocument, "r", "AACGU");
  static_cast<TNucleotideSequence*>(s)->SetNucleicTypeField(kNucleicRNA);
  ReverseComplementResidues(*s, 0, 5);
  EXPECT_EQ(ResiduesOf(*s), "ACGUU");
}

TEST_F(ResidueEditTest, UngappedRangesBecomeRawPositions) {
  TSequence* s = AddSequence(*fDocument, "g", "--AC--GT-");
  s->SetKeepsPositions(true);
  s->RebuildPositions();
  struct Case {
    int32_t start, end;
    int32_t rawStart, rawEnd;
  };
  // Residues: A 2, C 3, G 6, T 7; the stored length is 9.
  for (const Case& c : std::vector<Case>{{0, 4, 0, 9}, {1, 3, 3, 7}, {2, 4, 6, 9}, {4, 4, 9, 9}, {-3, 99, 0, 9}}) {
    const RawResidueRange raw = UngappedRangeToRaw(*s, c.start, c.end);
    EXPECT_EQ(raw.start, c.rawStart) << c.start << ".." << c.end;
    EXPECT_EQ(raw.end, c.rawEnd) << c.start << ".." << c.end;
  }
}

TEST_F(ResidueEditTest, UnknownResiduesAreTheKindsLetter) {
  TSequence* s = AddSequence(*fDocument, "u", "ACGT");
  InsertUnknownResidues(*s, 2, 3);
  EXPECT_EQ(ResiduesOf(*s), "ACnnnGT");
}

}  // namespace
}  // namespace quillon::test
