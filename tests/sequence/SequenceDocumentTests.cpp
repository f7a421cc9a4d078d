// Sequences whose residues live in the block streams of real document files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/BlockStreamDocument.h"
#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceInfo.h"
#include "tests/sequence/SequenceModel.h"
#include "tests/sequence/SequenceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using quillon::test::TempDir;

namespace {

constexpr OSType kTestType = 'SeqD';

// A view document that keeps sequences: their records in its main stream after the unique-id
// counter, their residues in block streams of their own.
class TSequenceTestDocument : public TViewDocument {
 public:
  explicit TSequenceTestDocument(const fs::path& path = {})
      : TViewDocument(path.empty() ? nullptr : MakeFile(path), kDNADocumentKind) {
    SetFileType(kTestType);
  }
  ~TSequenceTestDocument() override { sequences.clear(); }

  static TFile* MakeFile(const fs::path& path) {
    auto* file = new TFile(kTestType, kApplicationSignature);
    file->SpecifyPath(path);
    return file;
  }
  TNucleotideSequence& Add(const std::string& residues) {
    auto s = std::make_unique<TNucleotideSequence>("seq " + std::to_string(sequences.size()));
    s->AttachToDocument(&host);
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    sequences.push_back(std::move(s));
    return static_cast<TNucleotideSequence&>(*sequences.back());
  }
  TNucleotideSequence& At(size_t i) { return static_cast<TNucleotideSequence&>(*sequences.at(i)); }

  void WriteDocumentData(CStream_AC& main) override {
    TViewDocument::WriteDocumentData(main);
    main.WriteLong(int32_t(sequences.size()));
    for (const auto& s : sequences) {
      main.WriteShort(s->GetKind());
      s->WriteTo(main);
    }
  }
  void ReadDocumentData(CStream_AC& main) override {
    TViewDocument::ReadDocumentData(main);
    sequences.clear();
    const int32_t count = main.ReadLong();
    if (count < 0 || count > main.GetRemaining()) ThrowCException(badFileFormat);
    for (int32_t i = 0; i < count; ++i) {
      std::unique_ptr<TSequence> s(NewSequenceOfKind(main.ReadShort()));
      s->ReadFrom(main);  // a stream of this document: the sequence attaches to it
      sequences.push_back(std::move(s));
    }
  }
  bool IsUniqueIDUsed(int32_t id) override {
    for (const auto& s : sequences)
      if (s->GetUniqueID() == id) return true;
    return id == takenID;
  }

  CBlockDocumentSequenceHost host{*this};
  std::vector<std::unique_ptr<TSequence>> sequences;
  int32_t takenID = 0;  // an id that another element of the document uses
};

std::string AllResidues(TSequence& s, int16_t flags = 0) {
  std::string out(size_t(s.GetLength(flags)), '\0');
  s.GetResidues(out.data(), int32_t(out.size()), 0, flags);
  return out;
}

class SequenceDocuments : public ::testing::Test {
 protected:
  void SetUp() override { quillon::test::PrepareResidueTables(); }
  TempDir dir;
};

// The model check with the residues in a document file that is saved, closed and opened again.
class DocumentBacking : public quillon::test::SequenceModelBacking {
 public:
  DocumentBacking(const fs::path& path, int32_t count) : fPath(path) {
    fDocument = std::make_unique<TSequenceTestDocument>();
    for (int32_t i = 0; i < count; ++i) fDocument->Add(i == 0 ? "" : "ACGT-acgt");
    fDocument->SaveAs(SpecFromPath(fPath));
  }
  int32_t Count() override { return int32_t(fDocument->sequences.size()); }
  TNucleotideSequence& Sequence(int32_t i) override { return fDocument->At(size_t(i)); }
  void Save() override { fDocument->Save(); }
  void SaveAndReopen() override {
    fDocument->Save();
    fDocument.reset();
    fDocument = std::make_unique<TSequenceTestDocument>(fPath);
    fDocument->Open();
  }

 private:
  fs::path fPath;
  std::unique_ptr<TSequenceTestDocument> fDocument;
};

TEST_F(SequenceDocuments, RandomisedModelAgainstSavedFiles) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    DocumentBacking backing(dir.Path() / ("model " + std::to_string(seed)), 1 + int32_t(seed % 3));
    quillon::test::RunSequenceModel(backing, seed * 7919, 400);
    if (HasFatalFailure()) return;
  }
}

TEST_F(SequenceDocuments, RecordsInTheDocumentKeepOnlyTheStreamID) {
  const fs::path path = dir.Path() / "two";
  {
    TSequenceTestDocument doc;
    doc.Add("ACGTACGT").SetNucleicType(kNucleicRNA);
    doc.Add(std::string(5000, 'g'));
    EXPECT_NE(doc.At(0).GetResidueStreamID(), doc.At(1).GetResidueStreamID());
    EXPECT_NE(doc.At(0).GetUniqueID(), doc.At(1).GetUniqueID());
    doc.SaveAs(SpecFromPath(path));
  }
  TSequenceTestDocument reopened(path);
  reopened.Open();
  ASSERT_EQ(reopened.sequences.size(), 2u);
  EXPECT_EQ(AllResidues(reopened.At(0)), "ACGUACGU");
  EXPECT_TRUE(reopened.At(0).IsRNA());
  EXPECT_EQ(AllResidues(reopened.At(1)), std::string(5000, 'g'));
  EXPECT_EQ(reopened.At(0).GetDocument(), &reopened.host);
  // The main stream holds two records without their residues.
  EXPECT_LT(LocateDocumentDataInFile(SpecFromPath(path)).length, 300);
  // The counter came back: a new sequence takes an id neither of the others has.
  TNucleotideSequence& third = reopened.Add("A");
  EXPECT_GT(third.GetUniqueID(), std::max(reopened.At(0).GetUniqueID(), reopened.At(1).GetUniqueID()));

  // A sequence read from the closed file reads its residues from the file's part.
  Common::Range range = LocateStreamInClosedFile(SpecFromPath(path), uint16_t(reopened.At(1).GetResidueStreamID()));
  TNucleotideSequence closed;
  closed.AttachToFilePart(std::make_unique<PartOfFileStream>(SpecFromPath(path), range));
  EXPECT_EQ(AllResidues(closed), std::string(5000, 'g'));
  // Its copy into an open document gets a block stream of that document.
  std::unique_ptr<TSequence> copy(closed.CloneForHandler(&reopened.host));
  EXPECT_EQ(AllResidues(*copy), std::string(5000, 'g'));
  EXPECT_EQ(copy->GetDocument(), &reopened.host);

  // Deleting a sequence frees its residue stream.
  const int32_t streams = reopened.CountActiveStreams();
  copy.reset();
  EXPECT_EQ(reopened.CountActiveStreams(), streams - 1);
}

TEST_F(SequenceDocuments, CopiesBetweenDocuments) {
  TSequenceTestDocument a, b;
  TNucleotideSequence& s = a.Add("AC--GTTT");
  const int32_t streams = b.CountActiveStreams();
  s.SetStoredSelection(2, 6);
  std::unique_ptr<TSequence> clone(s.CloneForHandler(&b.host));
  EXPECT_EQ(AllResidues(*clone), "AC--GTTT");
  EXPECT_EQ(clone->GetDocument(), &b.host);
  std::unique_ptr<TSequence> part(s.CopyRange(&b.host, 2, 6, 0));
  EXPECT_EQ(AllResidues(*part), "--GT");
  EXPECT_EQ(part->GetFirstNumber(), 3);
  std::unique_ptr<TSequence> residues(s.CopyRange(&b.host, 1, 4, kLockUngapped));
  EXPECT_EQ(AllResidues(*residues), "CGT");
  // The source is unchanged and both documents read their own streams.
  EXPECT_EQ(AllResidues(s), "AC--GTTT");
  EXPECT_EQ(b.CountActiveStreams(), streams + 3);
}

TEST_F(SequenceDocuments, ClipboardDataCarriesResiduesInline) {
  TSequenceTestDocument source, target;
  const std::string residues = std::string(3000, 'a') + "CGT-N";
  TNucleotideSequence& s = source.Add(residues);
  s.SetFirstNumber(-2);
  // The id is taken in the target document.
  const int32_t taken = s.GetUniqueID();
  target.takenID = taken;

  const int32_t streams = target.CountActiveStreams();
  CHandleOwner bytes(NewHandle(0));
  {
    TClippingStream clip(bytes.Get(), &target);
    WriteCurrentVersionStamp(clip);
    s.WriteTo(clip);
    EXPECT_GT(clip.GetSize(), int64_t(residues.size()));
  }
  TClippingStream clip(bytes.Get(), &target);
  clip.SetPosition(0);
  ReadCurrentVersionStamp(clip);
  TNucleotideSequence pasted;
  pasted.ReadFrom(clip);
  EXPECT_EQ(AllResidues(pasted), residues);
  EXPECT_EQ(pasted.GetFirstNumber(), -2);
  EXPECT_EQ(pasted.GetDocument(), &target.host);
  EXPECT_NE(pasted.GetUniqueID(), taken);
  EXPECT_EQ(target.CountActiveStreams(), streams + 1);  // its new residue stream

  // Without a document to keep the residues, the clipboard data cannot be read.
  TClippingStream orphan(bytes.Get(), nullptr);
  orphan.SetPosition(0);
  ReadCurrentVersionStamp(orphan);
  TNucleotideSequence lost;
  EXPECT_THROW(lost.ReadFrom(orphan), std::logic_error);
}

TEST_F(SequenceDocuments, UniqueIDsComeFromTheDocument) {
  TSequenceTestDocument doc;
  TNucleotideSequence& first = doc.Add("A");
  doc.takenID = first.GetUniqueID() + 1;
  EXPECT_TRUE(doc.host.IsUniqueIDUsed(first.GetUniqueID()));
  EXPECT_EQ(doc.host.NewUniqueID(), first.GetUniqueID() + 2);  // the view document's counter
  EXPECT_EQ(doc.GetUniqueIDCounter(), first.GetUniqueID() + 2);

  // A block-stream document that is no view document: the host counts, skipping 0.
  TBlockStreamDocument plain(nullptr);
  CBlockDocumentSequenceHost host(plain);
  host.SetUniqueIDCounter(0xFFFFFFFE);
  EXPECT_EQ(host.NewUniqueID(), -1);
  EXPECT_EQ(host.NewUniqueID(), 1);
  EXPECT_FALSE(host.IsUniqueIDUsed(1));
  TNucleotideSequence s("plain");
  s.AttachToDocument(&host);
  EXPECT_EQ(s.GetUniqueID(), 2);
  s.InsertResidues(0, "ACGT", 4);
  EXPECT_EQ(AllResidues(s), "ACGT");
}

TEST_F(SequenceDocuments, InformationChangesCountAsDocumentChanges) {
  // Views of the document find the sequence by the information object the change carries.
  struct Listener : MDependable_AC {
    void DoUpdate(ChangeID_AC change, MDependable_AC*, void* data) override {
      if (change == kInfoEditsApplied) infos.push_back(data);
    }
    std::vector<void*> infos;
  } listener;
  TSequenceTestDocument doc;
  doc.AddDependent(&listener);
  TNucleotideSequence& s = doc.Add("ACGT");
  const int32_t before = doc.GetChangeCount();
  s.SetCircular(true);
  EXPECT_GT(doc.GetChangeCount(), before);
  const int32_t afterEdit = doc.GetChangeCount();
  s.GetInfo()->MarkChanged(false, true);  // an Info window applied an edit
  EXPECT_GT(doc.GetChangeCount(), afterEdit);
  ASSERT_EQ(listener.infos.size(), 2u);
  EXPECT_EQ(listener.infos[1], static_cast<TGeneralInfo*>(s.GetInfo()));
  doc.RemoveDependent(&listener);
}

TEST(SequenceBlockKinds, SmallBlocksForShortSequencesOnly) {
  struct Case {
    int64_t length;
    int16_t kind;
  } cases[] = {{0, 2}, {(1 << 20) - 1, 2}, {1 << 20, 4}, {65535LL * 16384 - 1, 4}, {65535LL * 16384, 0}};
  for (const Case& c : cases) EXPECT_EQ(SequenceBlockKindForLength(c.length), c.kind) << c.length;
}

// A sequence passing 1 MB moves into a stream of larger blocks, dirty window bytes and all; past
// 65,535 blocks of 1 KB it goes on growing, and keeps every residue through saving and reopening.
TEST_F(SequenceDocuments, MovesIntoLargerBlocksAsItGrows) {
  const fs::path path = dir.Path() / "long";
  std::string model(size_t(kLargeSequenceLength - 100), 'a');
  for (size_t i = 0; i < model.size(); i += 7) model[i] = "CGT-"[i % 4];
  const int32_t streams = [&] {
    TSequenceTestDocument doc;
    TNucleotideSequence& s = doc.Add(model);
    const int16_t smallID = s.GetResidueStreamID();
    const int32_t before = doc.CountActiveStreams();
    const int32_t end = int32_t(model.size());
    std::memset(s.LockRange(end - 50, end, true), 'N', 50);  // dirty, not yet written back
    s.UnlockRange(true);
    model.replace(model.size() - 50, 50, 50, 'N');
    const std::string inserted(300, 'G');
    s.InsertResidues(1000, inserted.data(), int32_t(inserted.size()));
    model.insert(1000, inserted);
    EXPECT_NE(s.GetResidueStreamID(), smallID);
    EXPECT_EQ(doc.CountActiveStreams(), before);  // the small stream's blocks were freed
    EXPECT_EQ(AllResidues(s), model);

    // Far past what 1 KB blocks could number.
    s.InsertFill(2, 'n', 65535 * 1024);
    model.insert(2, size_t(65535 * 1024), 'n');
    s.InsertResidues(s.GetLength(0), "TTAA", 4);
    model += "TTAA";
    doc.SaveAs(SpecFromPath(path));
    return doc.CountActiveStreams();
  }();
  TSequenceTestDocument reopened(path);
  reopened.Open();
  EXPECT_EQ(reopened.CountActiveStreams(), streams - 1);  // the main stream goes once read
  EXPECT_EQ(AllResidues(reopened.At(0)), model);
}

}  // namespace
