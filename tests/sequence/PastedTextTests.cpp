// Text pasted or dropped from other programs: a FASTA text split into its records (a table of
// cases), and a tree making one sequence of each, named by its header, whose letters never become
// residues.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/GeneralInfo.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/PastedSequenceText.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTree.h"
#include "tests/sequence/SequenceFileTestSupport.h"

using namespace quillon::test;

namespace {

class PastedText : public SequenceFileTest {};

// The records as one line: name=residues, records separated by " | ".
std::string Records(const ::PastedText& pasted) {
  std::string out;
  for (const PastedRecord& r : pasted.records) out += (out.empty() ? "" : " | ") + r.name + "=" + r.residues;
  return out;
}

TEST_F(PastedText, HeaderAndCommentLinesNeverBecomeResidues) {
  struct Case {
    const char* text;
    bool fasta;
    const char* records;
  };
  for (const Case& c : {
           // The issue's own text: the header's letters m y s a s t d are not residues.
           Case{">myseq pasted\nACGT\nTTGA\n", true, "myseq=ACGTTTGA"},
           Case{">a first\r\nAC\r\n>b,second\r\nGG\r\nTT", true, "a=AC | b=GGTT"},
           Case{"\r>one\r;a comment\rAC\r; another\rGT\r", true, "one=ACGT"},
           // Blanks before the mark still make a header; a header alone is a record of no residues.
           Case{"  >indented\nCC\n>empty\n", true, "indented=CC | empty="},
           // Residues before the first header are a record of their own, without a name.
           Case{"GATTACA\n>named\nAC", true, "=GATTACA | named=AC"},
           Case{"\n  \n>only\nAC", true, "only=AC"},
           // Any other text is one record: all of it residues (the caller filters them).
           Case{"ACGT\nAC-GT 12\n", false, "=ACGT\nAC-GT 12\n"},
           Case{"AC>GT", false, "=AC>GT"},
           Case{"", false, "="},
       }) {
    SCOPED_TRACE(c.text);
    const ::PastedText pasted = ReadPastedText(c.text);
    EXPECT_EQ(pasted.fasta, c.fasta);
    EXPECT_EQ(Records(pasted), c.records);
  }
  // The header is kept whole, and with the comment lines as the record's comment.
  const ::PastedText pasted = ReadPastedText(">sp|P1| a protein\n;made by hand\nMKV\n");
  EXPECT_EQ(pasted.records.at(0).name, "sp|P1|");
  EXPECT_EQ(pasted.records.at(0).header, "sp|P1| a protein");
  EXPECT_EQ(pasted.records.at(0).comment, ">sp|P1| a protein\r;made by hand\r");
}

// The stored residues, gaps included.
std::string ResiduesOf(TSequence& sequence) {
  std::string bytes(size_t(sequence.GetLength(0)), '\0');
  if (!bytes.empty()) sequence.GetResidues(bytes.data(), int32_t(bytes.size()), 0, 0);
  return bytes;
}

std::string CommentOf(TSequence& sequence) {
  CHandleOwner text(sequence.GetInfo()->GetCommentText());
  return std::string(*text.Get(), GetHandleSize(text.Get()));
}

TEST_F(PastedText, EachRecordBecomesASequenceNamedByItsHeader) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  ClearLastAlert();
  EXPECT_EQ(tree.AddPastedText(">myseq pasted\nACGT\nTT-GA\n>second\nGGCC\n", false), 2);
  ASSERT_EQ(tree.GetCount(), 2);
  EXPECT_EQ(tree.SequenceAt(1)->GetName(), "myseq");
  EXPECT_EQ(ResiduesOf(*tree.SequenceAt(1)), "ACGTTTGA");
  EXPECT_EQ(CommentOf(*tree.SequenceAt(1)), ">myseq pasted\r");
  EXPECT_EQ(tree.SequenceAt(2)->GetName(), "second");
  EXPECT_EQ(ResiduesOf(*tree.SequenceAt(2)), "GGCC");
  // Nothing was left out but the gap: no alert.
  EXPECT_EQ(GetLastAlert().id, 0);
  // Plain residues make one sequence of the default name, gaps kept when asked.
  EXPECT_EQ(tree.AddPastedText("AC-GT\n", true), 1);
  EXPECT_EQ(tree.SequenceAt(3)->GetName(), TSequenceTree::DefaultSequenceName());
  EXPECT_EQ(ResiduesOf(*tree.SequenceAt(3)), "AC-GT");
}

TEST_F(PastedText, CharactersLeftOutAreCountedInOneAlert) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  // In one sequence: it is named.
  ClearLastAlert();
  tree.AddPastedText(">one\nAC9T\n>two\nGG\n", false);
  EXPECT_EQ(GetParamText(0), "1");
  EXPECT_EQ(GetParamText(1), " character that is not a residue was left out of the sequence ");
  EXPECT_EQ(GetParamText(2), "one");
  // In several: one alert for all of them.
  ClearLastAlert();
  tree.AddPastedText(">three\nA!C\n>four\nG?G#\n", false);
  EXPECT_EQ(GetParamText(0), "3");
  EXPECT_EQ(GetParamText(1), GetIndString(11007, kDroppedFromPastedItem));
  // The figure's paste slot reads the same way.
  CMemoryStream_AC stream(std::string(">five\nACGT\n>six\nTT\n"));
  tree.ImportResidues(stream);
  ASSERT_EQ(tree.GetCount(), 6);
  EXPECT_EQ(tree.SequenceAt(5)->GetName(), "five");
  EXPECT_EQ(ResiduesOf(*tree.SequenceAt(6)), "TT");
}

// Other programs write a protein's stop as '*': every way text becomes a peptide's residues takes
// it as the stop (the stored bullet, 0xA5), and a nucleotide, which has no stop, leaves it out.
TEST_F(PastedText, AStarOfAPeptidesTextIsItsStop) {
  using Read = std::function<std::string(int32_t kind, const std::string& text)>;
  const std::vector<std::pair<const char*, Read>> readers = {
      {"paste",
       [&](int32_t kind, const std::string& text) {
         TSequenceTree tree(kind, &Host());
         tree.AddPastedText(">p\n" + text, false);
         return ResiduesOf(*tree.SequenceAt(1));
       }},
      {"residues imported into a sequence",
       [&](int32_t kind, const std::string& text) {
         TSequenceTree tree(kind, &Host());
         TSequence* s = tree.AddNewSequence(0, "p", kTreeNewEntryFlags, 0);
         CMemoryStream_AC stream(text);
         s->ImportResidues(stream);
         return ResiduesOf(*s);
       }},
      {"appended from a file",
       [&](int32_t kind, const std::string& text) {
         TSequenceTree tree(kind, &Host());
         TSequence* s = tree.AddNewSequence(0, "p", kTreeNewEntryFlags, 0);
         CResidueAppender appender(s);
         appender.Append(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
         appender.Finish();
         return ResiduesOf(*s);
       }},
  };
  for (const auto& [how, read] : readers) {
    SCOPED_TRACE(how);
    EXPECT_EQ(read(kSequenceKindPeptide, "MK*W*\n"), "MK\xA5W\xA5");
    EXPECT_EQ(read(kSequenceKindNucleotide, "AC*GT\n"), "ACGT");
  }
}

}  // namespace
