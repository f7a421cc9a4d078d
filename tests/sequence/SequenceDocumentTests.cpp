// Sequences whose residues live in the block streams of real document files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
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
#include "tests/support/Failures.h"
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
  int32_t rollbacks = 0;  // changes of the store rolled back

 protected:
  void ChangeRolledBack() override {
    ++rollbacks;
    TViewDocument::ChangeRolledBack();
  }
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

// Mend: a sequence read before a revert and kept past it (a figure of a window deleted after the
// event) freed its residue stream through its document as it went: a change of the store the
// revert read, which failed on the stream of the store let go of and was rolled back, laying the
// document's windows out again. Such a sequence leaves the store read alone.
TEST_F(SequenceDocuments, ASequenceARevertLetGoOfLeavesTheStoreReadAlone) {
  const fs::path path = dir.Path() / "reverted";
  {
    TSequenceTestDocument doc;
    doc.Add("ACGTACGT");
    doc.Add(std::string(5000, 'g'));
    doc.SaveAs(SpecFromPath(path));
  }
  TSequenceTestDocument reopened(path);
  reopened.Open();
  std::vector<std::unique_ptr<TSequence>> before = std::move(reopened.sequences);
  reopened.Revert();
  ASSERT_EQ(reopened.sequences.size(), 2u);
  const int32_t streams = reopened.CountActiveStreams();
  before.clear();
  EXPECT_EQ(reopened.rollbacks, 0);
  EXPECT_EQ(reopened.CountActiveStreams(), streams);
  EXPECT_EQ(AllResidues(reopened.At(1)), std::string(5000, 'g'));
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

using quillon::test::ErrorOf;
using quillon::test::SameBytes;

// A saved document of one sequence of the residues.
void SaveSequence(const fs::path& path, const std::string& residues) {
  TSequenceTestDocument doc;
  doc.Add(residues);
  doc.SaveAs(SpecFromPath(path));
}

// The residues of the first sequence of the document saved at the path.
std::string SavedResidues(const fs::path& path) {
  TSequenceTestDocument saved(path);
  saved.Open();
  return AllResidues(saved.At(0));
}

std::string RandomResidues(std::mt19937& random, size_t length, bool gaps) {
  const std::string_view letters = gaps ? std::string_view("ACGTacgt--") : std::string_view("ACGTacgt");
  std::string residues(length, 'a');
  for (char& c : residues) c = letters[random() % letters.size()];
  return residues;
}

// Every edit of a long sequence that the disk refuses part-way, at any of its writes, leaves the
// sequence as it was: its residues, length, style runs and numbering, and its document's change
// count; saved and reopened, the document holds the old sequence. Made again, the edit holds. The
// sequences are those of saved documents of 3 Mb (and one just short of the 1 MB at which a
// sequence moves into larger blocks); 20000 to 80000 residues go in near the start, which moves
// every residue after them. Each edit is refused in the document just opened, whose residues the
// edit takes out of its saved file, and after an earlier edit that was kept, which put every
// residue after its place into the working file: the refused edit then writes over them where they
// lie, and the document must be as the earlier edit left it.
TEST_F(SequenceDocuments, EditsTheDiskRefusesPartWayLeaveTheSequenceAsItWas) {
  std::mt19937 random(58);
  const std::string inserted = RandomResidues(random, 50'000, false);
  const std::string replacement = RandomResidues(random, 80'000, false);
  const std::string kept = RandomResidues(random, 500, false);
  struct Case {
    std::string name;
    size_t length;
    std::function<void(TNucleotideSequence&)> edit;
    std::function<void(std::string&)> model;
  };
  const std::vector<Case> cases = {
      {"insert", 3'000'000, [&](TNucleotideSequence& s) { s.InsertResidues(1234, inserted.data(), int32_t(inserted.size())); },
       [&](std::string& m) { m.insert(1234, inserted); }},
      {"delete", 3'000'000, [](TNucleotideSequence& s) { s.DeleteRange(500, 30'000, 0); },
       [](std::string& m) { m.erase(500, 30'000); }},
      {"replace", 3'000'000,
       [&](TNucleotideSequence& s) {
         s.RunChange([&] {
           s.DeleteRange(700, 100, 0);
           s.InsertResidues(700, replacement.data(), int32_t(replacement.size()));
         });
       },
       [&](std::string& m) { m.replace(700, 100, replacement); }},
      {"remove gaps", 3'000'000, [](TNucleotideSequence& s) { s.RemoveGaps(0, s.GetLength(0)); },
       [](std::string& m) { m.erase(std::remove(m.begin(), m.end(), '-'), m.end()); }},
      {"make RNA", 3'000'000, [](TNucleotideSequence& s) { s.SetNucleicType(kNucleicRNA); },
       [](std::string& m) { std::replace(m.begin(), m.end(), 'T', 'U'), std::replace(m.begin(), m.end(), 't', 'u'); }},
      {"grow into larger blocks", (1 << 20) - 1000,
       [&](TNucleotideSequence& s) { s.InsertResidues(100, inserted.data(), 20'000); },
       [&](std::string& m) { m.insert(100, inserted, 0, 20'000); }},
  };
  for (const Case& c : cases) for (const bool afterAnEdit : {false, true}) {
    const std::string name = c.name + (afterAnEdit ? " after an edit" : "");
    const fs::path path = dir.Path() / name;
    std::string model = RandomResidues(random, c.length, true);
    {
      TSequenceTestDocument doc;
      TNucleotideSequence& s = doc.Add(model);
      s.SetStoredSelection(10, 5000);
      s.ApplySelectionFormat(true, kFaceBold, kFaceBold, false, {});
      doc.SaveAs(SpecFromPath(path));
    }
    // The document as it is opened, with the earlier edit made when there is one.
    auto open = [&](TSequenceTestDocument& doc) {
      doc.Open();
      if (afterAnEdit) doc.At(0).InsertResidues(321, kept.data(), int32_t(kept.size()));
    };
    if (afterAnEdit) model.insert(321, kept);
    std::string edited = model;
    c.model(edited);
    // What the edit must leave as it was. Noting it reads the sequence, which decides what is
    // cached: the edit's writes are counted after the same reads.
    struct Noted {
      std::vector<StyleRun> runs;
      int32_t residues, number, changes;
    };
    auto note = [&](TSequenceTestDocument& doc) {
      TNucleotideSequence& s = doc.At(0);
      return Noted{s.GetStyleRuns().runs, s.GetLength(kLockUngapped), s.IndexToNumber(int32_t(c.length / 2)),
                   doc.GetChangeCount()};
    };
    int64_t writes = 0;
    {
      TSequenceTestDocument doc(path);
      open(doc);
      note(doc);
      quillon::test::CountingWrites counting;
      c.edit(doc.At(0));
      writes = counting.Count();
      ASSERT_TRUE(SameBytes(AllResidues(doc.At(0)), edited)) << name;
    }
    ASSERT_GT(writes, 2) << name;
    for (int64_t n = 1; n <= writes; n += std::max<int64_t>(1, writes / 5)) {
      const std::string what = name + ", write " + std::to_string(n) + " of " + std::to_string(writes);
      // A copy of the saved document, which the save below writes over.
      const fs::path copy = dir.Path() / (name + " copy");
      fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
      TSequenceTestDocument doc(copy);
      open(doc);
      TNucleotideSequence& s = doc.At(0);
      const Noted was = note(doc);
      {
        quillon::test::FailingWrites full(n);
        EXPECT_NE(ErrorOf([&] { c.edit(s); }), noErr) << what;
      }
      EXPECT_TRUE(SameBytes(AllResidues(s), model)) << what;
      EXPECT_EQ(s.GetStyleRuns().runs, was.runs) << what;
      EXPECT_EQ(s.GetLength(kLockUngapped), was.residues) << what;
      EXPECT_EQ(s.IndexToNumber(int32_t(c.length / 2)), was.number) << what;
      EXPECT_FALSE(s.IsRNA()) << what;
      EXPECT_EQ(doc.GetChangeCount(), was.changes) << what;
      if (n == 1) {
        // What a save then writes is the sequence as it was.
        doc.Save();
        EXPECT_TRUE(SameBytes(SavedResidues(copy), model)) << what;
      } else {
        c.edit(s);
        EXPECT_TRUE(SameBytes(AllResidues(s), edited)) << what;
      }
    }
  }
}

// Residues inserted near the start of a saved 3 Mb sequence, again and again (30 inserts, 1.9 Mb
// in all), under a file-size limit: every insert is made whole until one fails, which leaves the
// residues as the inserts before it made them, and a save then keeps exactly those. Below the
// sequence's size the first insert, which moves every residue after it into the working file,
// fails; at 5 MB the working file holds the sequence grown by all of them, and each is made.
TEST_F(SequenceDocuments, InsertsUnderAFileSizeLimitAreWholeUntilOneFails) {
  struct Case {
    long limit;
    int made;
  };
  for (const Case c : {Case{2 << 20, 0}, Case{5 << 20, 30}}) {
    const std::string what = "limit " + std::to_string(c.limit);
    std::mt19937 random(34);
    const fs::path path = dir.Path() / ("limited " + std::to_string(c.limit));
    std::string model = RandomResidues(random, 3'000'000, true);
    SaveSequence(path, model);
    TSequenceTestDocument doc(path);
    doc.Open();
    TNucleotideSequence& s = doc.At(0);
    int32_t error = noErr;
    int made = 0;
    {
      quillon::test::FileSizeLimit limit(c.limit);
      for (int i = 0; i < 30 && error == noErr; ++i) {
        const std::string inserted = RandomResidues(random, 20'000 + 3'000 * size_t(i), false);
        error = ErrorOf([&] { s.InsertResidues(1000 + i, inserted.data(), int32_t(inserted.size())); });
        if (error == noErr) model.insert(1000 + size_t(i), inserted), ++made;
      }
    }
    EXPECT_EQ(made, c.made) << what;
    EXPECT_EQ(error, c.made < 30 ? fsDataTooBigErr : noErr) << what;
    EXPECT_TRUE(SameBytes(AllResidues(s), model)) << what;
    doc.Save();
    EXPECT_TRUE(SameBytes(SavedResidues(path), model)) << what;
  }
}

// Changed residues still in a sequence's window that the disk refuses when they are written back
// stay in the window: a later write puts them in place.
TEST_F(SequenceDocuments, ChangedResiduesTheDiskRefusesStayInTheWindow) {
  const fs::path path = dir.Path() / "window";
  std::string model(200'000, 'a');
  SaveSequence(path, model);
  TSequenceTestDocument doc(path);
  doc.Open();
  TNucleotideSequence& s = doc.At(0);
  std::memset(s.LockRange(100, 110, true), 'G', 10);
  s.UnlockRange(true);
  std::memset(s.LockRange(50'000, 50'010, true), 'C', 10);  // the first ten go back now
  s.UnlockRange(true);
  model.replace(100, 10, 10, 'G');
  model.replace(50'000, 10, 10, 'C');
  {
    quillon::test::FailingWrites full(1);
    EXPECT_NE(ErrorOf([&] {
      s.LockRange(150'000, 150'010, true);
      s.UnlockRange(false);
    }), noErr);
  }
  EXPECT_TRUE(SameBytes(AllResidues(s), model));
  doc.Save();
  EXPECT_TRUE(SameBytes(SavedResidues(path), model));
}

// A save that fails at any of its writes leaves the saved file and the open document as they
// were; the save made once the disk takes writes again holds the document.
TEST_F(SequenceDocuments, ASaveThatFailsAnywhereLeavesTheFileAsItWas) {
  std::mt19937 random(81);
  const fs::path path = dir.Path() / "saved";
  std::string model = RandomResidues(random, 1'500'000, true);
  SaveSequence(path, model);
  const std::string saved = quillon::test::ReadFileBytes(path);
  TSequenceTestDocument doc(path);
  doc.Open();
  TNucleotideSequence& s = doc.At(0);
  s.InsertResidues(100, "GATTACA", 7);
  model.insert(100, "GATTACA");
  doc.Changed();  // as the editor's command counts it
  int32_t error = noErr;
  int64_t n = 1;
  for (; n < 200; ++n) {
    {
      quillon::test::FailingWrites full(n);
      error = ErrorOf([&] { doc.Save(); });
    }
    if (error == noErr) break;
    ASSERT_TRUE(SameBytes(quillon::test::ReadFileBytes(path), saved)) << "write " << n;
    ASSERT_TRUE(SameBytes(AllResidues(s), model)) << "write " << n;
    ASSERT_TRUE(doc.IsChanged()) << "write " << n;
  }
  EXPECT_GT(n, 2);
  EXPECT_EQ(error, noErr);
  EXPECT_TRUE(SameBytes(SavedResidues(path), model));
}

}  // namespace
