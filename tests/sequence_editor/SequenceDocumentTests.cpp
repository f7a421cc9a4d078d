// The sequence document and its stored content: save and reopen keep the tree, the alignment
// settings, the format and the layout; older content; a save without a window is whole; the
// tree is read from closed files; damaged files are refused cleanly; a whole genome imports,
// saves and reopens with its residues behind the cache window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>

#include "app/BlockStore.h"
#include "app/BlockStreamDocument.h"
#include "app/StorageErrors.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/resources/Alerts.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceFormat.h"
#include "tests/app/AppTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/Failures.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

class SequenceDocuments : public SequenceDocumentTest {
 protected:
  // A DNA document with an outline of three sequences and settings that differ from the defaults.
  std::unique_ptr<TSequenceDocument> SampleDocument() {
    auto document = NewDocument(kDNASequenceDocument);
    TSequence* a = AddSequence(*document, "pBR322 ori", "ACGTACGTTT--GCA");
    AddSequence(*document, "child", "ggccaattggcc");
    TSequence* c = AddSequence(*document, "RNA piece", "ACGUUGCA");
    static_cast<TNucleotideSequence*>(c)->SetNucleicType(kNucleicRNA);
    a->GetInfo()->SetCommentText("cloned\rfrom pBR322", 18);
    TSequenceTree& tree = document->GetTree();
    tree.Indent(2);
    tree.SetFlags(3, tree.Flags(3) | kTreeSelected);
    // The settings name the first entry as the consensus row: it carries the editor's mark, as
    // only the rows the editor computes do.
    tree.SetFlags(1, tree.Flags(1) | kTreeEditorMark);
    TAlignmentInfo& info = *document->GetAlignmentInfo();
    info.consensusId = a->GetUniqueID();
    info.keepUpdated = true;
    info.adornment.flags = kAdornBoxDifferent;
    info.scoreColour = {1, 2, 3};
    TSequenceFormat& format = *document->GetSequenceFormat();
    format.residuesPerLine = 60;
    format.groupSize = 6;
    format.spacing = 50;
    format.ComputeMetrics();
    return document;
  }
  static std::string FormatBytes(const TSequenceFormat& f) {
    CMemoryStream_AC s;
    WriteSequenceFormat(f, s);
    return s.BytesAsString();
  }
  static std::string InfoBytes(const TAlignmentInfo& info) {
    CMemoryStream_AC s;
    WriteAlignmentInfo(info, s);
    return s.BytesAsString();
  }
  // The content of a saved file, from the tree on.
  static std::string ContentOf(const fs::path& path) {
    const Common::Range range = LocateDocumentDataInFile(SpecFromPath(path));
    PartOfFileStream stream(SpecFromPath(path), range);
    return ReadAll(stream);
  }
};

void ExpectSameDocument(TSequenceDocument& a, TSequenceDocument& b) {
  ASSERT_EQ(a.GetTree().GetCount(), b.GetTree().GetCount());
  for (int32_t i = 1; i <= a.GetTree().GetCount(); ++i) {
    SCOPED_TRACE(i);
    TSequence* x = a.GetTree().SequenceAt(i);
    TSequence* y = b.GetTree().SequenceAt(i);
    EXPECT_EQ(x->GetName(), y->GetName());
    EXPECT_EQ(x->GetUniqueID(), y->GetUniqueID());
    EXPECT_EQ(ResiduesOf(*x), ResiduesOf(*y));
    EXPECT_EQ(x->IsRNA(), y->IsRNA());
    EXPECT_EQ(a.GetTree().Depth(i), b.GetTree().Depth(i));
    EXPECT_EQ(a.GetTree().Flags(i) & ~kTreeTransient, b.GetTree().Flags(i));
  }
}

TEST_F(SequenceDocuments, SaveAndReopenKeepTheTreeSettingsFormatAndLayout) {
  const fs::path path = Dir() / "sample.nuc";
  auto document = SampleDocument();
  document->SaveAs(SpecFromPath(path));
  EXPECT_EQ(document->GetChangeCount(), 0);
  auto reopened = OpenDocument(path, kDNASequenceDocument);
  ExpectSameDocument(*document, *reopened);
  EXPECT_EQ(InfoBytes(*reopened->GetAlignmentInfo()), InfoBytes(*document->GetAlignmentInfo()));
  EXPECT_EQ(FormatBytes(*reopened->GetSequenceFormat()), FormatBytes(*document->GetSequenceFormat()));
  EXPECT_EQ(reopened->GetSequenceFormat()->lineWidth, document->GetSequenceFormat()->lineWidth);
  ASSERT_NE(reopened->GetLayoutRecord(), nullptr);
  EXPECT_EQ(*reopened->GetLayoutRecord(), SequenceEditorLayout());  // no editor: an empty layout
  // The comment and the file's type and creator.
  CHandleOwner comment(reopened->GetTree().SequenceAt(1)->GetInfo()->GetCommentText());
  EXPECT_EQ(HandleToString(comment.Get()), "cloned\rfrom pBR322");
  FInfo info;
  ASSERT_EQ(FSpGetFInfo(SpecFromPath(path), info), noErr);
  EXPECT_EQ(info.fdType, OSType('SeqD'));
  EXPECT_EQ(info.fdCreator, OSType('Quil'));
  // New ids do not collide with the sequences read.
  const int32_t id = reopened->NewUniqueID();
  EXPECT_EQ(reopened->GetTree().FindSequenceById(id), nullptr);
}

// The content is the tree, the settings, the format, three zero words and the layout; the three
// words never count when reading.
TEST_F(SequenceDocuments, TheReservedWordsAreZeroAndNeverRead) {
  const fs::path path = Dir() / "words.nuc";
  auto document = SampleDocument();
  document->SaveAs(SpecFromPath(path));
  std::string content = ContentOf(path);
  CMemoryStream_AC tree;
  document->GetTree().WriteTo(tree);
  const size_t words = tree.GetSize() + InfoBytes(*document->GetAlignmentInfo()).size() + kStoredSequenceFormatSize;
  const size_t layoutSize = content.size() - words - 12;
  EXPECT_TRUE(layoutSize == 67 || layoutSize == 68) << layoutSize;
  EXPECT_EQ(ToHex(content.substr(words, 12)), ToHex(std::string(12, '\0')));
  // Words changed in the file make no difference.
  std::string file = ReadFileBytes(path);
  const size_t at = file.find(content);
  ASSERT_NE(at, std::string::npos);
  for (size_t i = 0; i < 12; ++i) file[at + words + i] = char(0x5A);
  WriteFileBytes(path, file);
  auto reopened = OpenDocument(path, kDNASequenceDocument);
  ExpectSameDocument(*document, *reopened);
}

// A document written by a version before the layout record (0x01509002) or with the window state
// inline (0x01509003): the main stream in that version's layout.
class TOldLayoutDocument : public TSequenceDocument {
 public:
  // After the three words: the layout record written where it falls (when given), else the bytes.
  TOldLayoutDocument(int32_t version, const SequenceEditorLayout* layout, std::string trailing = {})
      : TSequenceDocument(nullptr, kDNASequenceDocument), fVersion(version), fTrailing(std::move(trailing)) {
    if (layout != nullptr) fLayoutToWrite = std::make_unique<SequenceEditorLayout>(*layout);
  }
  void WriteContent() override {
    std::unique_ptr<TBlockStream> main = MainStream();
    main->SetPosition(0);
    WriteVersionStamp(*main, fVersion, 6);
    main->WriteShort(0);  // no format table
    main->WriteLong(GetUniqueIDCounter());
    main->WriteByte(0);   // no print settings
    if (fVersion == kVersionWithInlineWindowState) WindowStateRecord().WriteTo(*main);
    GetTree().WriteTo(*main);
    WriteAlignmentInfo(*GetAlignmentInfo(), *main);
    WriteSequenceFormat(*GetSequenceFormat(), *main);
    for (int i = 0; i < 3; ++i) main->WriteLong(0);
    if (fLayoutToWrite) WriteSequenceEditorLayout(*main, *fLayoutToWrite);
    main->WriteBytes(fTrailing.data(), int64_t(fTrailing.size()));
    main->SetSize(main->GetPosition());
  }

 private:
  int32_t fVersion;
  std::string fTrailing;
  std::unique_ptr<SequenceEditorLayout> fLayoutToWrite;
};

// Saves the document and stamps the file with the document's version.
void SaveWithFileVersion(TSequenceDocument& document, const fs::path& path, int32_t version) {
  document.SaveAs(SpecFromPath(path));
  std::string bytes = ReadFileBytes(path);
  for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char(uint32_t(version) >> (24 - 8 * i));
  WriteFileBytes(path, bytes);
}

TEST_F(SequenceDocuments, OlderContentIsReadWithoutOrWithItsLayout) {
  SequenceEditorLayout layout;
  layout.Pane(EditorPane::kRuler) = {true, true, 20, 300};
  layout.selectionKind = LayoutSelection::kTextSelection;
  layout.selection = {1, 2, 5, 0};
  CMemoryStream_AC layoutBytes;
  WriteSequenceEditorLayout(layoutBytes, layout);
  {
    // 0x01509002: nothing after the three words is read, whatever follows.
    TOldLayoutDocument old(0x01509002, nullptr, layoutBytes.BytesAsString());
    AddSequence(old, "old one", "ACGTTGCA");
    const fs::path path = Dir() / "v2.nuc";
    SaveWithFileVersion(old, path, 0x01509002);
    auto reopened = OpenDocument(path, kDNASequenceDocument);
    ASSERT_EQ(reopened->GetTree().GetCount(), 1);
    EXPECT_EQ(ResiduesOf(*reopened->GetTree().SequenceAt(1)), "ACGTTGCA");
    EXPECT_EQ(reopened->GetLayoutRecord(), nullptr);
  }
  {
    // 0x01509003: the window state inline, and the layout after the three words.
    TOldLayoutDocument old(kVersionWithInlineWindowState, &layout);
    AddSequence(old, "newer", "GGGG");
    const fs::path path = Dir() / "v3.nuc";
    SaveWithFileVersion(old, path, kVersionWithInlineWindowState);
    auto reopened = OpenDocument(path, kDNASequenceDocument);
    ASSERT_EQ(reopened->GetTree().GetCount(), 1);
    ASSERT_NE(reopened->GetLayoutRecord(), nullptr);
    EXPECT_EQ(*reopened->GetLayoutRecord(), layout);
  }
}

// Saving a document that has no editor wrote everything up to the layout and then failed,
// leaving a cut-short document. The layout read with the document is written back instead.
TEST_F(SequenceDocuments, ASaveWithoutAnEditorIsWholeAndKeepsTheLayoutRead) {
  SequenceEditorLayout layout;
  layout.Pane(EditorPane::kName) = {true, true, 300, 120};
  layout.selectionKind = LayoutSelection::kSequences;
  layout.selection = {2, 0, 0, 0};
  const fs::path path = Dir() / "layout.nuc";
  {
    TOldLayoutDocument old(kVersionWithInlineWindowState, &layout);
    AddSequence(old, "one", "ACGT");
    AddSequence(old, "two", "TTTT");
    SaveWithFileVersion(old, path, kVersionWithInlineWindowState);
  }
  auto document = OpenDocument(path, kDNASequenceDocument);
  ASSERT_NE(document->GetLayoutRecord(), nullptr);
  EXPECT_EQ(*document->GetLayoutRecord(), layout);
  AddSequence(*document, "three", "CCCC");
  ASSERT_EQ(ErrorOf([&] { document->Save(); }), 0);
  auto reopened = OpenDocument(path, kDNASequenceDocument);
  EXPECT_EQ(reopened->GetTree().GetCount(), 3);
  ASSERT_NE(reopened->GetLayoutRecord(), nullptr);
  EXPECT_EQ(*reopened->GetLayoutRecord(), layout);
}

// The sequence services read the tree and the residues of a saved file without opening it.
TEST_F(SequenceDocuments, ClosedFilesGiveTheirTreeAndResidues) {
  const fs::path path = Dir() / "closed.nuc";
  int32_t id = 0;
  {
    auto document = SampleDocument();
    id = document->GetTree().SequenceAt(3)->GetUniqueID();
    document->SaveAs(SpecFromPath(path));
  }
  const FSSpec file = SpecFromPath(path);
  TSequenceNameTree names;
  FillNameTree(file, 0, names);
  ASSERT_EQ(names.GetCount(), 3);
  EXPECT_EQ(names.GetName(1), "pBR322 ori");
  EXPECT_EQ(names.GetDepth(2), 1);
  SequenceSummary summary;
  ASSERT_TRUE(DescribeSequenceInFile(file, id, summary));
  EXPECT_EQ(summary.name, "RNA piece");
  EXPECT_EQ(summary.length, 8);
  EXPECT_EQ(summary.nucleotideType, 1);
  TSequence* copy = AcquireSequenceInFile(file, id);
  EXPECT_EQ(ResiduesOf(*copy), "ACGUUGCA");
  ReleaseAcquiredSequence(copy);
  // A specifier of the sequence describes it from the file.
  TSequenceSpecifier specifier(1, file, id);
  EXPECT_EQ(specifier.GetName(), "RNA piece");
  EXPECT_EQ(specifier.GetEffectiveLength(), 8);
}

TEST_F(SequenceDocuments, ExportNamesAndEnablingFollowTheSelection) {
  auto document = SampleDocument();
  document->SetTitle("My clones.nuc");
  EXPECT_EQ(document->DefaultExportName(kFilterShownAndSelected), "RNA piece");
  EXPECT_EQ(document->DefaultExportName(0), "My clones");
  TSequenceTree& tree = document->GetTree();
  tree.SetFlags(1, tree.Flags(1) | kTreeSelected);
  EXPECT_EQ(document->DefaultExportName(kFilterShownAndSelected), "My clones");
  // The save commands give the kind's files.
  std::unique_ptr<TFile> file(document->MakeFileForCommand(32));
  EXPECT_EQ(file->GetFileType(), OSType('SeqD'));
  auto peptide = NewDocument(kPeptideSequenceDocument);
  std::unique_ptr<TFile> peptideFile(peptide->MakeFileForCommand(30));
  EXPECT_EQ(peptideFile->GetFileType(), OSType('SeqP'));
}

TEST_F(SequenceDocuments, FilesThatHoldNoSequencesAreReportedAndAddNothing) {
  auto document = NewDocument(kDNASequenceDocument);
  const fs::path text = Dir() / "letter.txt";
  WriteFileBytes(text, "Dear colleague,\n\nplease find the plasmid map enclosed.\n");
  const fs::path binary = Dir() / "picture.png";
  WriteFileBytes(binary, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  for (const fs::path& path : {text, binary}) {
    ClearLastAlert();
    const FSSpec spec = SpecFromPath(path);
    int32_t format = ClassifySequenceFile('TEXT', spec);
    document->ImportFiles({spec});
    (void)format;
    EXPECT_EQ(document->GetTree().GetCount(), 0) << path;
    EXPECT_NE(GetLastAlert().id, 0) << path;  // the user is told
  }
  // A peptide file imported into a DNA document: said so, nothing added.
  const fs::path protein = DataPath("sequence/emboss-prot.fasta");
  ClearLastAlert();
  document->ImportFiles({SpecFromPath(protein)});
  EXPECT_EQ(document->GetTree().GetCount(), 0);
  EXPECT_NE(GetLastAlert().text.find("none of the kind"), std::string::npos);
  // A real one is read, and the document counts the change.
  document->ImportFiles({SpecFromPath(DataPath("sequence/emboss-dna.embl"))});
  EXPECT_EQ(document->GetTree().GetCount(), 1);
  EXPECT_TRUE(document->IsChanged());
}

// Mend: a named pipe imported was read as a text of no known format ("No sequence in a format
// that can be read was found in this file"). What is not a file is refused for what it is, named,
// without being opened (the open of a pipe waits for a writer).
TEST_F(SequenceDocuments, WhatIsNotAFileIsRefusedForWhatItIs) {
  auto document = NewDocument(kDNASequenceDocument);
  const fs::path pipe = Dir() / "reads.fasta";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path folder = Dir() / "clones.fasta";
  ASSERT_TRUE(fs::create_directory(folder));
  const fs::path loop = Dir() / "loop.fasta";
  fs::create_symlink("loop.fasta", loop);
  const struct {
    fs::path path;
    std::string told;
  } cases[] = {
      {pipe, "This is a named pipe, not a file, so no sequences can be imported from it: reads.fasta"},
      {folder, "This is a folder, not a file, so no sequences can be imported from it: clones.fasta"},
      {"/dev/null", "This is a device, not a file, so no sequences can be imported from it: null"},
      {loop, "This is not a file, so no sequences can be imported from it: loop.fasta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    ClearLastAlert();
    document->ImportFiles({SpecFromPath(c.path)});
    EXPECT_EQ(document->GetTree().GetCount(), 0);
    EXPECT_EQ(GetLastAlert().text, c.told);
  }
}

// Cut-short and bit-flipped files are refused with a clear error, or read; nothing crashes.
TEST_F(SequenceDocuments, DamagedFilesAreRefusedCleanly) {
  const fs::path path = Dir() / "good.nuc";
  SampleDocument()->SaveAs(SpecFromPath(path));
  const std::string good = ReadFileBytes(path);
  const fs::path damaged = Dir() / "damaged.nuc";
  std::mt19937 random(11);
  auto tryOpen = [&](const std::string& bytes) {
    WriteFileBytes(damaged, bytes);
    try {
      auto document = OpenDocument(damaged, kDNASequenceDocument);
      for (int32_t i = 1; i <= document->GetTree().GetCount(); ++i) ResiduesOf(*document->GetTree().SequenceAt(i));
      EXPECT_GT(document->GetSequenceFormat()->lineWidth, 0);
    } catch (const CException_AC& e) {
      const int32_t error = e.GetError();
      EXPECT_TRUE(error == badFileFormat || error == eofErr || error == paramErr || error == 0) << error;
    }
  };
  for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 80) tryOpen(good.substr(0, cut));
  for (int i = 0; i < 300; ++i) {
    std::string bad = good;
    for (int f = 0; f < 3; ++f) bad[random() % bad.size()] ^= char(1 << (random() % 8));
    tryOpen(bad);
  }
}

// A stored sequence whose residue stream id names the main stream, a free-space pool, an id past
// the last, or another sequence's stream: once opened, the document deleted the main stream from
// under the sequence (or two sequences wrote over each other), and reading its residues broke.
// Such a document is refused as damaged; so is one that names the document's window state stream.
TEST_F(SequenceDocuments, AResidueStreamNamedTwiceIsRefusedAsDamage) {
  const fs::path path = Dir() / "streams.nuc";
  int16_t firstStream = 0;
  uint16_t windowState = 0;
  std::string idBytes;
  {
    auto document = NewDocument(kDNASequenceDocument);
    AddSequence(*document, "first", "ACGTACGTAC");
    TSequence* second = AddSequence(*document, "second", "GGGGCCCCAA");
    document->SaveAs(SpecFromPath(path));
    firstStream = document->GetTree().SequenceAt(1)->GetResidueStreamID();
    windowState = document->GetWindowStateStreamID();
    // The second sequence's record: unique id, modification date, then its stream id.
    const uint32_t words[2] = {uint32_t(second->GetUniqueID()), second->GetModificationDate()};
    for (uint32_t w : words)
      for (int shift = 24; shift >= 0; shift -= 8) idBytes.push_back(char(w >> shift));
    idBytes.push_back(char(uint16_t(second->GetResidueStreamID()) >> 8));
    idBytes.push_back(char(second->GetResidueStreamID()));
  }
  const std::string good = ReadFileBytes(path);
  const size_t at = good.find(idBytes);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(good.find(idBytes, at + 1), std::string::npos);
  ASSERT_NE(windowState, 0);
  for (int32_t id : {int32_t(kMainStreamID), 1, 0xFFFF, int32_t(firstStream), int32_t(windowState)}) {
    SCOPED_TRACE(id);
    std::string bad = good;
    bad[at + 8] = char(id >> 8);
    bad[at + 9] = char(id);
    WriteFileBytes(path, bad);
    EXPECT_EQ(ErrorOf([&] {
      auto document = OpenDocument(path, kDNASequenceDocument);
      for (int32_t i = 1; i <= document->GetTree().GetCount(); ++i) ResiduesOf(*document->GetTree().SequenceAt(i));
    }), badFileFormat);
  }
  // The file as saved opens.
  WriteFileBytes(path, good);
  auto document = OpenDocument(path, kDNASequenceDocument);
  EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(2)), "GGGGCCCCAA");
}

// Mend: a sequence whose residue stream header lied about the stream's length opened without a
// word, the sequence cut to 1 or 0 residues, padded with NULs or made of another block's bytes, and
// a save kept it so. Such a document is refused as damaged when opened and when reverted to, as a
// notebook refuses a figure of such a sequence; a row of an alignment, longer than its record by
// its gaps, still opens.
TEST_F(SequenceDocuments, AResidueStreamHeaderThatLiesAboutItsLengthIsRefusedAsDamage) {
  const fs::path path = Dir() / "lying.nuc";
  const std::string residues = "ACGTTGCAACGGATCCTTAAG";  // 21
  uint16_t stream = 0;
  auto document = NewDocument(kDNASequenceDocument);
  AddSequence(*document, "gapped", "AC--GT-A");
  stream = uint16_t(AddSequence(*document, "told", residues)->GetResidueStreamID());
  document->SaveAs(SpecFromPath(path));
  const std::string good = ReadFileBytes(path);
  const Common::Range range = LocateStreamInClosedFile(SpecFromPath(path), stream);
  ASSERT_EQ(range.length, int32_t(residues.size()));
  const auto damaged = std::make_pair(int32_t(badFileFormat), StorageMessageNumber(kMsgDocumentDamaged));
  for (const uint32_t length : {1u, 0u, 20u, 22u, 100u}) {
    SCOPED_TRACE("a header that says " + std::to_string(length));
    std::string bad = good;
    for (int k = 0; k < 4; ++k) bad[size_t(range.start - kStreamHeaderSize + k)] = char(length >> (24 - 8 * k));
    const auto written = fs::last_write_time(path);
    WriteFileBytes(path, bad);
    fs::last_write_time(path, written);  // unseen by the open document: its saved version is damaged
    EXPECT_EQ(FailureOf([&] { OpenDocument(path, kDNASequenceDocument); }), damaged);
    document->Changed();
    EXPECT_EQ(FailureOf([&] { document->Revert(); }),
              std::make_pair(int32_t(badFileFormat), StorageMessageNumber(kMsgRevertDamaged)));
    EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(2)), residues);
    WriteFileBytes(path, good);
    fs::last_write_time(path, written);
  }
  // The file as saved opens, the gapped row with it.
  auto opened = OpenDocument(path, kDNASequenceDocument);
  EXPECT_EQ(ResiduesOf(*opened->GetTree().SequenceAt(1)), "AC--GT-A");
  EXPECT_EQ(ResiduesOf(*opened->GetTree().SequenceAt(2)), residues);
  // A file damaged so by hand: its record says 21 residues, its stream header 1.
  const fs::path reproducer = Dir() / "one byte.nuc";
  WriteFileBytes(reproducer, ReadFileBytes(DataPath("sequence_editor/residue-stream-header-says-one-byte.nuc")));
  EXPECT_EQ(FailureOf([&] { OpenDocument(reproducer, kDNASequenceDocument); }), damaged);
}

// Mend: a residue stream header that told the length the record says, with a block size larger
// than its stream's blocks, opened without a word: the sequence read its later residues from
// another of its blocks, or from the next stream's header and blocks, and a save kept them so. Such
// a document is refused as damaged when opened and when reverted to, as one whose header lies
// about the length; the file as saved opens.
TEST_F(SequenceDocuments, AResidueStreamHeaderThatPointsAtAnotherBlocksBytesIsRefusedAsDamage) {
  const fs::path path = Dir() / "pointing.nuc";
  std::string residues;
  for (int i = 0; i < 300; ++i) residues += "ACGTTGCAAC";  // 3000: three blocks of 1024
  auto document = NewDocument(kDNASequenceDocument);
  const auto stream = uint16_t(AddSequence(*document, "long", residues)->GetResidueStreamID());
  AddSequence(*document, "after", "GGGGCCCCAA");
  document->SaveAs(SpecFromPath(path));
  const std::string good = ReadFileBytes(path);
  const Common::Range range = LocateStreamInClosedFile(SpecFromPath(path), stream);
  ASSERT_EQ(range.length, int32_t(residues.size()));
  const size_t blockSizeAt = size_t(range.start - kStreamHeaderSize + 4);
  ASSERT_EQ(uint8_t(good[blockSizeAt]) << 8 | uint8_t(good[blockSizeAt + 1]), 1024);
  const auto damaged = std::make_pair(int32_t(badFileFormat), StorageMessageNumber(kMsgDocumentDamaged));
  // Blocks enough for the length at each size: 1025 reads residue 1025 from the second block's
  // start, 2048 the last residues from the second block, 4096 the next stream's bytes after them.
  for (const uint16_t size : {1025, 2048, 4096}) {
    SCOPED_TRACE("a header that says blocks of " + std::to_string(size));
    std::string bad = good;
    bad[blockSizeAt] = char(size >> 8);
    bad[blockSizeAt + 1] = char(size);
    const auto written = fs::last_write_time(path);
    WriteFileBytes(path, bad);
    fs::last_write_time(path, written);  // unseen by the open document: its saved version is damaged
    EXPECT_EQ(FailureOf([&] { OpenDocument(path, kDNASequenceDocument); }), damaged);
    document->Changed();
    EXPECT_EQ(FailureOf([&] { document->Revert(); }),
              std::make_pair(int32_t(badFileFormat), StorageMessageNumber(kMsgRevertDamaged)));
    EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(1)), residues);
    WriteFileBytes(path, good);
    fs::last_write_time(path, written);
  }
  auto opened = OpenDocument(path, kDNASequenceDocument);
  EXPECT_EQ(ResiduesOf(*opened->GetTree().SequenceAt(1)), residues);
  EXPECT_EQ(ResiduesOf(*opened->GetTree().SequenceAt(2)), "GGGGCCCCAA");
  // The same damage made by hand, blocks of 2048.
  const fs::path reproducer = Dir() / "pointing elsewhere.nuc";
  WriteFileBytes(reproducer, ReadFileBytes(DataPath("sequence_editor/residue-stream-header-points-at-another-block.nuc")));
  EXPECT_EQ(FailureOf([&] { OpenDocument(reproducer, kDNASequenceDocument); }), damaged);
}

// The document's own streams (window state, print settings, formats) named by ids that are the
// main stream, a pool, past the last or each other's: the save wrote the print settings over the
// main stream and the saved file could not be opened again. They are taken as none and made anew.
TEST_F(SequenceDocuments, OwnStreamIdsThatAreNotStreamsOfTheirOwnAreMadeAnew) {
  const fs::path path = Dir() / "own.nuc";
  uint16_t windowState = 0;
  {
    auto document = NewDocument(kDNASequenceDocument);
    AddSequence(*document, "kept", "ACGTTGCAAC");
    document->SaveAs(SpecFromPath(path));
    windowState = document->GetWindowStateStreamID();
    ASSERT_EQ(document->GetPrintSettingsStreamID(), 0);
    ASSERT_EQ(document->GetFormatTableStreamID(), 0);
  }
  const std::string good = ReadFileBytes(path);
  // The main stream begins with the same stamp as the file, then the three ids.
  std::string ids = good.substr(0, 8);
  ids += {char(windowState >> 8), char(windowState), 0, 0, 0, 0};
  const size_t at = good.find(ids, 8);
  ASSERT_NE(at, std::string::npos);
  const struct {
    int item;  // 0 window state, 1 print settings, 2 formats
    uint16_t id;
  } cases[] = {{1, kMainStreamID}, {1, windowState}, {2, 1}, {0, 0xFFFF}, {2, kMainStreamID}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " " << c.id);
    std::string bad = good;
    bad[at + 8 + 2 * size_t(c.item)] = char(c.id >> 8);
    bad[at + 9 + 2 * size_t(c.item)] = char(c.id);
    WriteFileBytes(path, bad);
    // Saved in place and as another file: both open again whole.
    const fs::path copy = Dir() / "own copy.nuc";
    {
      auto document = OpenDocument(path, kDNASequenceDocument);
      const uint16_t taken[] = {document->GetWindowStateStreamID(), document->GetPrintSettingsStreamID(),
                                document->GetFormatTableStreamID()};
      EXPECT_EQ(taken[c.item], 0);
      ASSERT_EQ(ErrorOf([&] { document->SaveAs(SpecFromPath(copy)); }), 0);
    }
    {
      auto document = OpenDocument(path, kDNASequenceDocument);
      ASSERT_EQ(ErrorOf([&] { document->Save(); }), 0);
    }
    for (const fs::path& saved : {path, copy}) {
      auto reopened = OpenDocument(saved, kDNASequenceDocument);
      ASSERT_EQ(reopened->GetTree().GetCount(), 1);
      EXPECT_EQ(ResiduesOf(*reopened->GetTree().SequenceAt(1)), "ACGTTGCAAC");
    }
  }
}

// A whole bacterial genome: imported, saved and read back with the same residues, while the
// residues stay in the document's block streams behind the sequence's cache window.
TEST_F(SequenceDocuments, AWholeGenomeImportsSavesAndReopensWithinTheCacheWindow) {
  const fs::path genome = GenomeFile();
  const fs::path path = Dir() / "ecoli.nuc";
  {
    auto document = NewDocument(kDNASequenceDocument);
    ResetPeakMemory();
    const long before = PeakMemoryKB();
    document->ImportFile(SpecFromPath(genome), kSeqFormatGenBank);
    document->SaveAs(SpecFromPath(path));
    const long grown = PeakMemoryKB() - before;
    ASSERT_EQ(document->GetTree().GetCount(), 1);
    TSequence* s = document->GetTree().SequenceAt(1);
    EXPECT_EQ(s->GetLength(0), 4639675);
    EXPECT_LE(s->GetWindowSize(), size_t(1) << 20);
    // Reading and saving hold no copy of the genome: the process grew by far less than the
    // residues (4.5 MB) or the file (11 MB).
    if (kMemoryIsMeasured) {
      EXPECT_LT(grown, 4639675 / 1024 / 2) << "KB grown while importing and saving";
    }
  }
  ResetPeakMemory();
  const long before = PeakMemoryKB();
  auto reopened = OpenDocument(path, kDNASequenceDocument);
  ASSERT_EQ(reopened->GetTree().GetCount(), 1);
  TSequence* s = reopened->GetTree().SequenceAt(1);
  EXPECT_EQ(s->GetName(), "NC_000913");
  EXPECT_EQ(s->GetLength(0), 4639675);
  // Every residue read back, piece by piece, gives the genome's CRC-32 of independent readers.
  uint32_t crc = 0xFFFFFFFFu;
  std::string piece(1 << 16, '\0');
  for (int32_t at = 0; at < s->GetLength(0); at += int32_t(piece.size())) {
    const int32_t n = std::min<int32_t>(int32_t(piece.size()), s->GetLength(0) - at);
    s->GetResidues(piece.data(), n, at, kLockUpperCase);
    for (int32_t i = 0; i < n; ++i) {
      crc ^= uint8_t(piece[size_t(i)]);
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
  }
  EXPECT_EQ(~crc, 0xE40A5D02u);  // tests/data/sequence/expected.tsv
  EXPECT_LE(s->GetWindowSize(), size_t(1) << 20);
  if (kMemoryIsMeasured) {
    EXPECT_LT(PeakMemoryKB() - before, 4639675 / 1024 / 2) << "KB grown while reopening and reading";
  }
}

}  // namespace
