// Sequence specifiers and references: stored forms by version, effective ranges and their
// checks, and acquisition from saved files and open documents through a stand-in for the
// sequence documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"
#include "platform/framework/Document.h"
#include "platform/resources/Alerts.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTree.h"
#include "sequence/TempSequenceFiles.h"
#include "tests/app/TestCommentCodec.h"
#include "tests/sequence/SequenceDocumentFakes.h"
#include "tests/sequence/SequenceFileTestSupport.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kCurrentVersion = 0x01509005;

class Specifiers : public SequenceFileTest {
 protected:
  void SetUp() override {
    SequenceFileTest::SetUp();
    fServices = std::make_unique<FakeServices>();
    SetSequenceDocumentServices(fServices.get());
    FreeTreeCache();
    gStreamVersion = kCurrentVersion;
  }
  void TearDown() override {
    FreeTreeCache();
    SetSequenceDocumentServices(nullptr);
    SequenceFileTest::TearDown();
  }
  // A saved sequence file holding the tree.
  FSSpec SavedFile(const std::string& name, TSequenceTree& tree) {
    const fs::path path = Dir() / name;
    WriteFileBytes(path, "saved");
    WriteTypeAndCreator(path, tree.GetKind() == 1 ? 'SeqD' : 'SeqP', 'Quil');
    fServices->saved[path.string()] = &tree;
    return SpecFromPath(path);
  }
  FakeSequenceDocument& OpenDocument(const std::string& token, int32_t kind = 1) {
    const fs::path path = Dir() / token;
    WriteFileBytes(path, "");
    WriteTypeAndCreator(path, kind == 1 ? 'TmpD' : 'TmpP', 'Quil');
    fDocuments.push_back(std::make_unique<FakeSequenceDocument>(Host(), kind, SpecFromPath(path)));
    fServices->documents.push_back(fDocuments.back().get());
    return *fDocuments.back();
  }
  // Gives the open document a saved file holding a copy of its first sequence (filled into the
  // tree given, whose sequences live in fFileHost); answers the file.
  FSSpec SaveDocument(FakeSequenceDocument& document, const std::string& name, TSequenceTree& stored) {
    stored.InsertEntry(1, document.fTree.SequenceAt(1)->CloneForHandler(&fFileHost), kTreeNewEntryFlags, 0);
    const FSSpec file = SavedFile(name, stored);
    auto* own = new TFile('SeqD', 'Quil');
    EXPECT_EQ(own->SpecifyPath(PathOfSpec(file)), noErr);
    document.SetFile(own);
    return file;
  }
  TSequence* Add(TSequenceTree& tree, const std::string& name, const std::string& residues) {
    TSequence* s = tree.AddNewSequence(0, name, kTreeNewEntryFlags, 0);
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    return s;
  }
  MemorySequenceHost fFileHost;  // the sequences of the saved files' trees
  std::unique_ptr<FakeServices> fServices;
  std::vector<std::unique_ptr<FakeSequenceDocument>> fDocuments;
};

// ---- Stored form --------------------------------------------------------------------------------

TEST_F(Specifiers, StoredFormFollowsTheStreamVersion) {
  auto aliasBytes = [] {
    CMemoryStream_AC s;
    TDocumentAlias(nullptr).WriteTo(s);
    return s.BytesAsString();
  };
  struct Case {
    int32_t version;
    bool kindAsShort;
    bool hasFields;
    bool hasFacts;
  };
  for (const Case& c : {Case{7, true, false, false}, Case{0x01506002, true, true, false},
                        Case{0x01506003, true, true, true}, Case{0x01507FFF, true, true, true},
                        Case{0x01508000, false, true, true}}) {
    SCOPED_TRACE(c.version);
    CMemoryStream_AC s;
    const std::string alias = aliasBytes();
    s.WriteBytes(alias.data(), int64_t(alias.size()));
    s.WriteLong(17);
    s.WriteUnsignedLong(1234);
    if (c.hasFields) {
      if (c.kindAsShort) s.WriteShort(2); else s.WriteByte(2);
      s.WriteByte(0);
      s.WriteByte(0);
      s.WriteLong(5);
      s.WriteLong(9);
      s.WriteShort(4);
      s.WritePString("seq");
      s.WriteByte(0);
      if (c.hasFacts) {
        s.WriteLong(-3);
        s.WriteLong(99);
      }
    }
    s.WriteLong(0x7E7E7E7E);  // what follows the record
    s.SetPosition(0);
    gStreamVersion = c.version;
    TSequenceSpecifier spec;
    spec.ReadFrom(s);
    EXPECT_EQ(s.ReadLong(), 0x7E7E7E7E);
    EXPECT_EQ(spec.GetSequenceId(), 17);
    EXPECT_EQ(spec.GetModificationDate(), 1234u);
    EXPECT_EQ(spec.GetSequenceKind(), c.hasFields ? 2 : 0);
    EXPECT_EQ(spec.IsWholeRange(), !c.hasFields);
    EXPECT_EQ(spec.GetFolderDepth(), c.hasFields ? 4 : 32);
    EXPECT_EQ(spec.HasStoredName(), c.hasFields);
    EXPECT_EQ(spec.GetCachedFirstNumber(), c.hasFacts ? -3 : 1);
    EXPECT_EQ(spec.GetCachedLength(), c.hasFacts ? 99 : 0);
  }
  // The current layout round-trips through an object record.
  gStreamVersion = kCurrentVersion;
  RegisterSequenceSpecifierClasses();
  TSequenceReference reference;
  reference.SetRange(false, 3, 8);
  CMemoryStream_AC s;
  s.WriteObject(&reference);
  s.SetPosition(0);
  std::unique_ptr<TObject> back(s.ReadObject());
  auto* read = dynamic_cast<TSequenceReference*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->IsWholeRange());
  EXPECT_EQ(read->GetRangeEnd(), 8);
}

TEST_F(Specifiers, UntitledOpenDocumentComesBackWhileOpen) {
  FakeSequenceDocument& document = OpenDocument("Untitled 1");
  TSequence* s = Add(document.fTree, "open one", "ACGT");
  TSequenceSpecifier spec(1, &document, s->GetUniqueID());
  CMemoryStream_AC stream;
  spec.WriteTo(stream);
  stream.SetPosition(0);
  TSequenceSpecifier back;
  back.ReadFrom(stream);
  EXPECT_EQ(back.GetState(), kAliasOpen);
  EXPECT_EQ(back.GetName(), "open one");
  // Once the document has closed, the stream names nothing open.
  fServices->documents.clear();
  stream.SetPosition(0);
  TSequenceSpecifier closed;
  closed.ReadFrom(stream);
  EXPECT_NE(closed.GetState(), kAliasOpen);
  closed.Detach();
  back.Detach();
  spec.Detach();
}

// A sequence chosen in the token folder (the chooser lists open documents there by their token
// files) follows its document: a setup stores it as the document's saved file, which finds it
// after the document and its token file have gone, or as an untitled document, which finds the
// document while it is open. A stored form that names a token file (as older setups do) still
// reads, and follows the document while it is open.
TEST_F(Specifiers, AChosenTokenFileIsStoredAsItsDocument) {
  FakeSequenceDocument& untitled = OpenDocument("Untitled 1");
  const int32_t draft = Add(untitled.fTree, "draft", "ACGTTT")->GetUniqueID();
  FakeSequenceDocument& saved = OpenDocument("plasmid");
  TSequence* live = Add(saved.fTree, "plasmid", "ACGTACGTAA");
  const int32_t id = live->GetUniqueID();
  TSequenceTree stored(kSequenceKindNucleotide, &fFileHost);
  const FSSpec file = SaveDocument(saved, "plasmid.nuc", stored);

  auto write = [](TSequenceSpecifier& specifier) {
    CMemoryStream_AC stream;
    specifier.WriteTo(stream);
    return stream.BytesAsString();
  };
  auto read = [](const std::string& bytes, int32_t version = kCurrentVersion) {
    CMemoryStream_AC stream;
    stream.WriteBytes(bytes.data(), int32_t(bytes.size()));
    stream.SetPosition(0);
    gStreamVersion = version;
    auto specifier = std::make_unique<TSequenceSpecifier>();
    specifier->ReadFrom(stream);
    gStreamVersion = kCurrentVersion;
    return specifier;
  };
  TSequenceSpecifier chosen(1, saved.GetTokenFileSpec(), id);
  TSequenceSpecifier chosenUntitled(1, untitled.GetTokenFileSpec(), draft);
  EXPECT_EQ(chosen.GetState(), kAliasOpen);
  // It shows as the document's file, as the document's own references do.
  std::unique_ptr<TSequenceReference> reference(ReferenceForSequence(saved.GetTokenFileSpec(), id));
  for (TSequenceSpecifier* attached : {static_cast<TSequenceSpecifier*>(reference.get()), &chosen}) {
    const std::string shown = attached->GetDisplayName();
    EXPECT_EQ(shown.rfind(PathOfSpec(file).string() + ", \"plasmid\"", 0), 0u) << shown;
  }
  TSequenceSpecifier wholeDocument(1, saved.GetDocumentReferences(), 0);
  EXPECT_EQ(wholeDocument.GetName(), "plasmid.nuc");
  const std::string savedBytes = write(chosen);
  const std::string untitledBytes = write(chosenUntitled);
  // An older setup's form: the token file's own record, then the sequence id and date.
  CMemoryStream_AC old;
  TDocumentAlias tokenAlias(nullptr);
  tokenAlias.SetFileSpec(saved.GetTokenFileSpec());
  tokenAlias.WriteTo(old);
  old.WriteLong(id);
  old.WriteUnsignedLong(0);
  const std::unique_ptr<TSequenceSpecifier> oldWhileOpen = read(old.BytesAsString(), 7);
  EXPECT_EQ(oldWhileOpen->GetState(), kAliasOpen);
  EXPECT_EQ(PathOfSpec(read(write(*oldWhileOpen))->GetFileSpec(false)), PathOfSpec(file));
  // The untitled document is found while it is open.
  const std::unique_ptr<TSequenceSpecifier> draftBack = read(untitledBytes);
  EXPECT_EQ(draftBack->GetState(), kAliasOpen);
  EXPECT_EQ(draftBack->GetName(), "draft");

  // Both documents close: their token files go.
  fServices->documents.clear();
  for (FakeSequenceDocument* document : {&saved, &untitled}) fs::remove(PathOfSpec(document->GetTokenFileSpec()));
  const std::unique_ptr<TSequenceSpecifier> back = read(savedBytes);
  EXPECT_EQ(back->GetState(), kAliasSaved);
  EXPECT_EQ(PathOfSpec(back->GetFileSpec(false)), PathOfSpec(file));
  SequenceSummary summary;
  ASSERT_TRUE(back->DescribeSequence(summary));
  EXPECT_EQ(summary.name, "plasmid");
  EXPECT_EQ(back->GetEffectiveLength(), 10);
  EXPECT_NE(read(untitledBytes)->GetState(), kAliasOpen);
  const std::unique_ptr<TSequenceSpecifier> oldClosed = read(old.BytesAsString(), 7);
  EXPECT_FALSE(oldClosed->DescribeSequence(summary));  // its token file is gone
  for (TSequenceSpecifier* attached :
       {&chosen, &chosenUntitled, oldWhileOpen.get(), draftBack.get(), &wholeDocument, static_cast<TSequenceSpecifier*>(reference.get())})
    attached->Detach();
}

// ---- Ranges -------------------------------------------------------------------------------------

// A specifier of a sequence with the given facts, without any file behind it.
class FixedSpecifier : public TSequenceSpecifier {
 public:
  FixedSpecifier(int32_t length, bool circular, int32_t firstNumber = 1, int32_t stopAt = -1)
      : fLength(length), fCircular(circular), fFirst(firstNumber), fStopAt(stopAt) {}
  bool DescribeForRange(SequenceSummary& summary) override {
    summary = {};
    summary.length = fLength;
    summary.circular = fCircular ? 1 : 0;
    summary.firstNumber = fFirst;
    summary.stopFlag = fStopAt >= 0 ? 1 : 0;
    summary.name = "s";
    return true;
  }
  int32_t LengthBeforeStop(int32_t start, int32_t length) override {
    return fStopAt >= start && fStopAt < start + length ? fStopAt - start : length;
  }

 private:
  int32_t fLength;
  bool fCircular;
  int32_t fFirst;
  int32_t fStopAt;
};

// Names one sequence: the id comes in through the oldest stored form, which holds little else.
void GiveSequenceId(TSequenceSpecifier& spec, int32_t id) {
  CMemoryStream_AC s;
  TDocumentAlias(nullptr).WriteTo(s);
  s.WriteLong(id);
  s.WriteUnsignedLong(0);
  s.SetPosition(0);
  gStreamVersion = 7;
  spec.ReadFrom(s);
  gStreamVersion = kCurrentVersion;
}

TEST_F(Specifiers, EffectiveRangesAndTheirChecks) {
  struct Case {
    bool circular;
    bool whole;
    int32_t start, end;
    EffectiveRange expected;
    int32_t validation;
  };
  const Case cases[] = {
      {true, true, 40, 0, {40, 60, 40, false}, 0},
      {false, true, 40, 0, {0, 100, 0, false}, 0},
      {true, false, 80, 20, {80, 20, 20, false}, 0},
      {false, false, 80, 20, {80, 20, 20, false}, 7},
      {false, false, 30, 30, {30, 70, 30, false}, 6},
      {false, false, 10, 101, {10, 91, 0, false}, 5},
      {false, false, -1, 10, {-1, 11, 0, false}, 4},
      {true, true, 100, 0, {100, 0, 100, false}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    FixedSpecifier spec(100, c.circular);
    // A one-sequence specifier (the id only matters for the checks).
    TSequenceSpecifier& base = spec;
    base.SetRange(c.whole, c.start, c.end);
    const EffectiveRange r = spec.GetEffectiveRange();
    EXPECT_EQ(r.start, c.expected.start);
    EXPECT_EQ(r.length, c.expected.length);
    EXPECT_EQ(r.wrapLength, c.expected.wrapLength);
  }
  // Validation needs a sequence id.
  for (const auto& c : cases) {
    FixedSpecifier spec(100, c.circular);
    GiveSequenceId(spec, 5);
    spec.SetRange(c.whole, c.start, c.end);
    EXPECT_EQ(spec.ValidateRange(), c.validation) << c.start << ".." << c.end;
    ClearLastAlert();
    EXPECT_EQ(spec.CheckSpecifier(), c.validation);
    EXPECT_EQ(GetLastAlert().id, c.validation != 0 ? 1002 : 0);
  }
}

TEST_F(Specifiers, RangeCutAtAStopNamesTheFirstPositionLeftOut) {
  FixedSpecifier spec(100, false, -5, 5);
  GiveSequenceId(spec, 5);
  const EffectiveRange r = spec.GetEffectiveRange();
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.length, 5);
  ClearLastAlert();
  EXPECT_TRUE(spec.ConfirmSpecifierRange());  // the default button goes on
  EXPECT_EQ(GetLastAlert().id, 11044);
  EXPECT_NE(GetLastAlert().text.find("position 1 "), std::string::npos);  // there is no 0
}

// ---- Acquisition --------------------------------------------------------------------------------

TEST_F(Specifiers, SavedFilesAreReadOnceWhileUnchanged) {
  TSequenceTree stored(kSequenceKindNucleotide, &Host());
  TSequence* s = Add(stored, "saved one", "ACGTACGTAA");
  const FSSpec file = SavedFile("saved.seq", stored);
  const int32_t reads = TreeCacheReads();
  SequenceSummary summary;
  ASSERT_TRUE(DescribeSequenceInFile(file, s->GetUniqueID(), summary));
  ASSERT_TRUE(DescribeSequenceInFile(file, s->GetUniqueID(), summary));
  EXPECT_EQ(TreeCacheReads(), reads + 1);
  EXPECT_EQ(summary.name, "saved one");
  EXPECT_EQ(summary.length, 10);
  EXPECT_EQ(summary.kind, 1);
  ASSERT_EQ(FSpSetModDate(file, summary.modificationDate + 100), noErr);
  ASSERT_TRUE(DescribeSequenceInFile(file, s->GetUniqueID(), summary));
  EXPECT_EQ(TreeCacheReads(), reads + 2);
  // Each acquisition is a new private copy with the file's residues.
  TSequence* a = AcquireSequenceInFile(file, s->GetUniqueID());
  TSequence* b = AcquireSequenceInFile(file, s->GetUniqueID());
  EXPECT_NE(a, b);
  EXPECT_EQ(Letters(a), "ACGTACGTAA");
  ReleaseAcquiredSequence(a);
  ReleaseAcquiredSequence(b);
  ReleaseAcquiredSequence(nullptr);
  // A missing sequence or file.
  EXPECT_FALSE(DescribeSequenceInFile(file, 999, summary));
  EXPECT_FALSE(DescribeSequenceInFile(SpecFromPath(Dir() / "gone.seq"), 1, summary));
  try {
    AcquireSequenceInFile(file, 999);
    ADD_FAILURE();
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), fnfErr);
  }
  // A file of another type is not a sequence file.
  WriteFileBytes(Dir() / "text.txt", "x");
  EXPECT_THROW(SequenceFileTypeOf(SpecFromPath(Dir() / "text.txt")), CException_AC);
}

TEST_F(Specifiers, OpenDocumentsGiveTheirLiveSequences) {
  FakeSequenceDocument& document = OpenDocument("Doc");
  TSequence* live = Add(document.fTree, "live", "ACGT");
  TSequence* got = AcquireSequenceInFile(document.GetTokenFileSpec(), live->GetUniqueID());
  EXPECT_EQ(got, live);
  ReleaseAcquiredSequence(got);  // left alone
  EXPECT_EQ(document.fTree.SequenceAt(1), live);
  // A sequence deleted from the document is gone.
  const int32_t id = live->GetUniqueID();
  document.fTree.RemoveEntry(1);
  SequenceSummary summary;
  EXPECT_FALSE(DescribeSequenceInFile(document.GetTokenFileSpec(), id, summary));
  EXPECT_THROW(AcquireSequenceInFile(document.GetTokenFileSpec(), id), CException_AC);
}

TEST_F(Specifiers, ASavedFileOpenInAnEditorIsReadAsItStandsThere) {
  // A document open in an editor, saved with one linear sequence.
  FakeSequenceDocument& document = OpenDocument("plasmid.nuc");
  TSequence* live = Add(document.fTree, "plasmid", "ACGTACGTAA");
  const int32_t id = live->GetUniqueID();
  TSequenceTree stored(kSequenceKindNucleotide, &fFileHost);
  const FSSpec file = SaveDocument(document, "plasmid.nuc", stored);
  // Changed since: the sequence made circular, and one more imported.
  static_cast<TNucleotideSequence*>(live)->SetCircular(true);
  const int32_t imported = Add(document.fTree, "imported", "GGGGCCCC")->GetUniqueID();

  TSequenceSpecifier bySavedFile(1, file, id);
  SequenceSummary summary;
  ASSERT_TRUE(bySavedFile.DescribeSequence(summary));
  EXPECT_EQ(summary.circular, 1);
  // A reference to the imported sequence, written as a stored setup writes it (which names the
  // saved file from then on), still reads the document's own sequence.
  std::unique_ptr<TSequenceReference> reference(ReferenceForSequence(document.GetTokenFileSpec(), imported));
  CMemoryStream_AC stream;
  reference->WriteTo(stream);
  EXPECT_EQ(reference->GetState(), kAliasSaved);
  ASSERT_TRUE(reference->DescribeSequence(summary));
  EXPECT_EQ(summary.length, 8);
  TSequence* got = reference->AcquireSequence();
  EXPECT_EQ(got, document.fTree.SequenceAt(2));
  reference->ReleaseSequence(got);
  std::unique_ptr<TSequenceReferenceList> all(ReferencesForFile(file, 0x0040, 0));
  EXPECT_EQ(all->GetCount(), 2);
  // Once the document has closed, the file is read as it was saved.
  fServices->documents.clear();
  ASSERT_TRUE(bySavedFile.DescribeSequence(summary));
  EXPECT_EQ(summary.circular, 0);
  EXPECT_FALSE(reference->DescribeSequence(summary));
}

TEST_F(Specifiers, ProgramsAddAndChangeSequencesOfOpenDocuments) {
  FakeSequenceDocument& document = OpenDocument("Results");
  FSSpec token;
  ASSERT_TRUE(FrontSequenceDocumentFile(1, token));
  EXPECT_FALSE(FrontSequenceDocumentFile(2, token));
  const int32_t id = AddSequenceToTempDocument(token, 0, "", -10, kNucleicRNA, true);
  ASSERT_EQ(document.fTree.GetCount(), 1);
  auto* s = static_cast<TNucleotideSequence*>(document.fTree.SequenceAt(1));
  EXPECT_EQ(s->GetUniqueID(), id);
  EXPECT_EQ(s->GetName(), TSequenceTree::DefaultSequenceName());
  EXPECT_EQ(s->GetFirstNumber(), -10);
  EXPECT_TRUE(s->IsRNA());
  EXPECT_TRUE(s->IsCircular());
  EXPECT_EQ(document.fTree.Flags(1), kTreeNewEntryFlags);
  SetSequenceCommentInFile(token, id, "from an analysis");
  EXPECT_EQ(CommentTextOf(*s->GetInfo()), "from an analysis");
  RefreshSequenceInFile(token, id, 77, true, false);
  EXPECT_EQ(document.lastReason, 77);
  TSequenceNameTree names;
  FillNameTree(token, 0, names);
  EXPECT_EQ(names.GetId(1), id);
  // A document without its editor takes no new sequence and keeps none half-made.
  document.hasEditor = false;
  EXPECT_THROW(AddSequenceToTempDocument(token, 0, "x", 1, 0, false), std::logic_error);
  EXPECT_EQ(document.fTree.GetCount(), 1);
}

TEST_F(Specifiers, ReferencesFollowTheTreeFilters) {
  FakeSequenceDocument& document = OpenDocument("Front");
  TSequence* a = Add(document.fTree, "a", "ACGT");
  Add(document.fTree, "b", "ACGT");
  TSequence* c = Add(document.fTree, "c", "ACGT");
  Add(document.fTree, "consensus", "ACGT");
  document.fTree.SetFlags(4, kTreeComputedRow | kTreeShown);
  document.fTree.SetFlags(1, kTreeNewEntryFlags | kTreeSelected);
  document.fTree.SetFlags(3, kTreeNewEntryFlags | kTreeSelected);
  std::unique_ptr<TSequenceReferenceList> all(
      ReferencesForFile(document.GetTokenFileSpec(), kFilterOrdinary, 0));
  EXPECT_EQ(all->GetCount(), 3);  // the consensus row is left out
  std::unique_ptr<TSequenceReferenceList> front(ReferencesToFrontDocumentSequences(1));
  ASSERT_NE(front, nullptr);
  ASSERT_EQ(front->GetCount(), 2);
  EXPECT_EQ(front->ReferenceAt(1)->GetSequenceId(), a->GetUniqueID());
  EXPECT_EQ(front->ReferenceAt(2)->GetSequenceId(), c->GetUniqueID());
  EXPECT_EQ(ReferencesToFrontDocumentSequences(2), nullptr);
  // A specifier of the whole document expands into its ordinary sequences.
  TSequenceSpecifierList specifiers;
  specifiers.AppendSpecifier(new TSequenceSpecifier(1, &document, 0));
  EXPECT_EQ(specifiers.CountSequences(kFilterOrdinary), 3);
  std::unique_ptr<TSequenceReferenceList> expanded(ExpandToReferences(specifiers, kFilterOrdinary));
  EXPECT_EQ(expanded->GetCount(), 3);
  EXPECT_FALSE(expanded->ReferenceAt(1)->HasTargetChanged());
  for (int32_t i = 1; i <= all->GetCount(); ++i) all->ReferenceAt(i)->Detach();
  for (int32_t i = 1; i <= front->GetCount(); ++i) front->ReferenceAt(i)->Detach();
  for (int32_t i = 1; i <= expanded->GetCount(); ++i) expanded->ReferenceAt(i)->Detach();
  specifiers.SpecifierAt(1)->Detach();
}

TEST_F(Specifiers, FoldersCountTheirSavedFilesOfTheKind) {
  TSequenceTree dna(kSequenceKindNucleotide, &Host());
  Add(dna, "d1", "ACGT");
  Add(dna, "d2", "ACGT");
  TSequenceTree peptides(kSequenceKindPeptide, &Host());
  Add(peptides, "p", "MKV");
  fs::create_directories(Dir() / "lib" / "deep");
  const FSSpec top = SavedFile("lib/one.seq", dna);
  SavedFile("lib/deep/two.seq", dna);
  SavedFile("lib/pep.seq", peptides);
  (void)top;
  TSequenceSpecifier folder(1, SpecFromPath(Dir() / "lib"), 0);
  EXPECT_EQ(folder.GetTargetKind(), kSpecifierTargetFolder);
  EXPECT_EQ(folder.CountSequences(kFilterOrdinary), 4);
  folder.SetFolderDepth(1);
  EXPECT_EQ(folder.CountSequences(kFilterOrdinary), 2);
  TSequenceSpecifier either(0, SpecFromPath(Dir() / "lib"), 0);
  EXPECT_EQ(either.CountSequences(kFilterOrdinary), 5);
  TSequenceSpecifier nothing;  // no file at all
  EXPECT_EQ(nothing.CountSequences(kFilterOrdinary), 0);
  EXPECT_EQ(nothing.CheckSpecifier(), 1);
}

TEST_F(Specifiers, TemporaryStreamsReadThroughASpecifier) {
  TSequenceTree stored(kSequenceKindNucleotide, &Host());
  TSequence* s = Add(stored, "saved", "aaccggttAACCGGTT");
  const FSSpec file = SavedFile("stream.seq", stored);
  TSequenceReference reference(1, file, s->GetUniqueID());
  std::unique_ptr<TTempSequenceFileStream> stream(
      NewTempSequenceFileStream(&reference, kTempStreamInput, 4, 8));
  std::string bytes(8, '\0');
  stream->ReadBytes(bytes.data(), 8);
  EXPECT_EQ(bytes, "GGTTAACC");
}

}  // namespace
