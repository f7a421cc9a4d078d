/*
 * Exercises references from one document to another: how they are written to and read from
 * streams, how they find a moved file, and how they attach to open documents. Two helper documents
 * usually play owner and target, and a stub application opens documents by path. An alias enters
 * its owner's list when built and its target's list when attached, so many checks compare those
 * lists before and after a step. Stream version, document opener, declined list and chooser are
 * shared global state, so tests that change them put them back before they end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "app/ClippingStream.h"
#include "app/DocumentAlias.h"
#include "app/VersionStamp.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Document.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using quillon::test::TempDir;
using quillon::test::WriteFileBytes;

// A document that keeps references, as view documents do.
class TRefDocument : public TFileBasedDocument, public MDocumentReferences {
 public:
  // An empty path leaves the document without a file, which makes it untitled; any other path
  // gives it a file location even when nothing exists there on disk.
  explicit TRefDocument(const fs::path& path = {}) : TFileBasedDocument(nullptr) {
    if (!path.empty()) {
      auto* file = new TFile();
      file->SpecifyPath(path);
      SetFile(file);
    }
  }
  TFileBasedDocument& ReferencedDocument() override { return *this; }
  bool HasWindows() const override { return fHasWindows; }
  void SelectMainWindow() override { ++fSelected; }
  // The list pointer is null while nothing is listed, so null has to count as zero references.
  size_t CountReferences() const {
    return GetDocumentReferences() == nullptr ? 0 : GetDocumentReferences()->size();
  }
  bool Lists(TDocumentAlias* alias) const {
    const auto* list = GetDocumentReferences();
    return list != nullptr && std::find(list->begin(), list->end(), alias) != list->end();
  }
  // Tests switch this off to imitate a document that is open but shows no window.
  bool fHasWindows = true;
  int fSelected = 0;
};

// Counts the reference changes a document is told of.
class CChangeCounter : public MDependable_AC {
 public:
  // A document can announce other changes too, so the count goes up only for the reference change.
  void DoUpdate(ChangeID_AC change, MDependable_AC*, void*) override {
    if (change == kDocumentReferenceChanged) ++fCount;
  }
  int fCount = 0;
};

// The application's side: documents open by path.
class COpener : public MDocumentOpener {
 public:
  // HasFileLocation is asked first so that untitled documents are skipped before their file is
  // touched.
  MDocumentReferences* FindOpenDocument(const FSSpec& file) override {
    for (TRefDocument* doc : fOpen)
      if (doc->HasFileLocation() && doc->GetFile()->GetPath() == PathOfSpec(file)) return doc;
    return nullptr;
  }
  // The new document also goes into fOpen, so the next search for the same path finds it instead
  // of making a second one.
  MDocumentReferences* OpenDocument(const FSSpec& file) override {
    ++fOpened;
    fMade.push_back(std::make_unique<TRefDocument>(PathOfSpec(file)));
    fOpen.push_back(fMade.back().get());
    return fMade.back().get();
  }
  // Plain pointers; documents made here are owned by fMade. Growth of fMade moves only the
  // unique_ptrs, not the documents, so these pointers stay valid.
  std::vector<TRefDocument*> fOpen;
  std::vector<std::unique_ptr<TRefDocument>> fMade;
  int fOpened = 0;
};

// Reads the state tag, the first four bytes an alias writes.
OSType TagOf(const std::string& bytes) { return StringToOSType(bytes.substr(0, 4)); }

TEST(DocumentAlias, FolderPathIsStoredFromVersionEight) {
  TempDir dir;
  const fs::path file = dir.Path() / "Target";
  WriteFileBytes(file, "x");
  TMinimalAlias alias;
  alias.SetFileSpec(SpecFromPath(file));
  CMemoryStream_AC stream;
  alias.WriteTo(stream);
  const size_t recordLength = GetHandleSize(alias.GetAliasRecord());
  // Skips the record, a four-byte length followed by recordLength bytes, to land on the folder
  // path behind it.
  stream.SetPosition(int64_t(4 + recordLength));
  const Str255 path = stream.ReadPString();
  // Stored in the colon form documents have always held, whatever the user is shown.
  EXPECT_EQ(path.rfind(GetVolumeName() + ":", 0), 0u) << path;
  EXPECT_EQ(path.back(), ':');
  EXPECT_EQ(stream.GetRemaining(), 0);

  // Reading follows the global stream version, so it is set before each ReadFrom and restored once
  // both layouts have been read.
  gStreamVersion = 8;
  stream.SetPosition(0);
  TMinimalAlias read8;
  read8.ReadFrom(stream);
  EXPECT_EQ(read8.GetStoredFolderPath(), path);
  EXPECT_EQ(read8.GetFileSpec(false).name, "Target");

  // Version 7: the record alone.
  CMemoryStream_AC older;
  // Writing the handle by itself gives the older layout, with no path behind the record. Reading
  // must stop at its end, hence the check that nothing remains.
  older.WriteHandle(alias.GetAliasRecord());
  older.SetPosition(0);
  gStreamVersion = 7;
  TMinimalAlias read7;
  read7.ReadFrom(older);
  EXPECT_EQ(read7.GetStoredFolderPath(), "");
  EXPECT_EQ(older.GetRemaining(), 0);
  gStreamVersion = kCurrentStreamVersion;
  // The target exists here, which gives 2; the test that deletes its file expects 0.
  EXPECT_EQ(read7.ClassifyTarget(), 2);
  EXPECT_EQ(read7.GetName(), "Target");

  // With nothing known, the path is stored empty.
  TMinimalAlias empty;
  CMemoryStream_AC none;
  empty.WriteTo(none);
  EXPECT_EQ(quillon::test::ToHex(none.BytesAsString()), "FF FF FF FF 00");
}

TEST(DocumentAlias, StateWrittenDependsOnTargetAndStream) {
  TempDir dir;
  TRefDocument untitled;
  TRefDocument saved(dir.Path() / "Saved");
  WriteFileBytes(dir.Path() / "Saved", "doc");

  struct Case {
    const char* what;
    TRefDocument* owner;
    TRefDocument* target;
    bool clipboard;
    OSType tag;
  };
  // The owner tag carries no file and is resolved against whichever document reads it. On the
  // clipboard a saved owner is therefore written as a file record, and an untitled one, having no
  // file, as no reference at all.
  const Case cases[] = {
      {"reference to its owner, in the document", &saved, &saved, false, kAliasToOwner},
      {"reference to its owner, on the clipboard", &saved, &saved, true, kAliasSaved},
      {"reference to its untitled owner, on the clipboard", &untitled, &untitled, true, kAliasNone},
      {"reference to an untitled document", &saved, &untitled, false, kAliasNone},
      {"reference to a saved document", &untitled, &saved, false, kAliasSaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDocumentAlias alias(c.owner);
    alias.AttachToOpenDocument(c.target);
    CHandleOwner bytes(NewHandle(0));
    std::unique_ptr<CStream_AC> stream;
    if (c.clipboard) stream = std::make_unique<TClippingStream>(bytes.Get(), c.owner);
    else stream = std::make_unique<CHandleStream_AC>(bytes.Get());
    alias.WriteTo(*stream);
    EXPECT_EQ(TagOf(HandleToString(bytes.Get())), c.tag);
    if (c.tag == kAliasSaved) {
      // Writing changes the alias itself: it lets go of the open document. In the second case
      // owner and target are the same document, and even its list must no longer hold the alias.
      EXPECT_EQ(alias.GetState(), kAliasSaved);  // writing made it a record of the file
      EXPECT_FALSE(alias.HasTarget());
      EXPECT_FALSE(c.target->Lists(&alias));
    }
  }
}

TEST(DocumentAlias, ReadingOwnedAndSavedStates) {
  TempDir dir;
  WriteFileBytes(dir.Path() / "Other", "x");
  TRefDocument owner(dir.Path() / "Owner");
  {
    CMemoryStream_AC stream;
    stream.WriteOSType(kAliasToOwner);
    stream.SetPosition(0);
    TDocumentAlias alias(&owner);
    alias.ReadFrom(stream);
    EXPECT_EQ(alias.GetState(), kAliasOpen);
    EXPECT_TRUE(alias.IsReferenceToOwner());
    EXPECT_EQ(owner.CountReferences(), 1u);  // as owner, not as target
    // The same bytes read without an owner have nothing to refer to, so the state falls back to
    // none.
    TDocumentAlias orphan(nullptr);
    stream.SetPosition(0);
    orphan.ReadFrom(stream);
    EXPECT_EQ(orphan.GetState(), kAliasNone);
  }
  EXPECT_EQ(owner.CountReferences(), 0u);
  {
    TDocumentAlias writer(&owner);
    writer.SetFileSpec(SpecFromPath(dir.Path() / "Other"));
    CMemoryStream_AC stream;
    writer.WriteTo(stream);
    stream.SetPosition(0);
    TDocumentAlias reader(&owner);
    reader.ReadFrom(stream);
    EXPECT_EQ(reader.GetState(), kAliasSaved);
    EXPECT_EQ(PathOfSpec(reader.GetFileSpec(false)), dir.Path() / "Other");
    CMemoryStream_AC odd;
    // An unknown tag is kept as the state, replacing the saved state the reader held before.
    odd.WriteOSType('abcd');
    odd.SetPosition(0);
    reader.ReadFrom(odd);
    EXPECT_EQ(reader.GetState(), 'abcd');
  }
}

TEST(DocumentAlias, ListsFollowAttachingDetachingAndDestruction) {
  TRefDocument owner, target;
  CChangeCounter counter;
  owner.AddDependent(&counter);
  auto alias = std::make_unique<TDocumentAlias>(&owner);
  EXPECT_TRUE(owner.Lists(alias.get()));
  alias->AttachToOpenDocument(&target);
  EXPECT_TRUE(target.Lists(alias.get()));
  // Building the alias and attaching it add up to one notice to the owner. The copy below has no
  // owner, and after Detach the total is two.
  EXPECT_EQ(counter.fCount, 1);
  EXPECT_TRUE(alias->TargetIsUntitled());
  EXPECT_EQ(alias->GetDisplayName(), target.GetTitle());
  {
    TDocumentAlias copy(*alias);
    EXPECT_EQ(copy.GetOwnerDocument(), nullptr);
    EXPECT_TRUE(target.Lists(&copy));
    EXPECT_EQ(target.CountReferences(), 2u);
  }
  EXPECT_EQ(target.CountReferences(), 1u);
  alias->Detach();
  EXPECT_EQ(alias->GetState(), kAliasNone);
  EXPECT_EQ(counter.fCount, 2);
  EXPECT_THROW(alias->AttachToOpenDocument(nullptr), std::logic_error);
  alias->AttachToOpenDocument(&target);
  alias.reset();
  EXPECT_EQ(owner.CountReferences(), 0u);
  EXPECT_EQ(target.CountReferences(), 0u);
  EXPECT_EQ(owner.GetDocumentReferences(), nullptr);  // the empty list goes
}

// A document lists the references to it in the order they came, once each, also after some in
// the middle went and one came back.
TEST(DocumentAlias, TheListKeepsTheOrderReferencesCameIn) {
  TRefDocument target;
  std::vector<TDocumentAlias*> aliases;
  // These are made-up addresses with no alias behind them, so the list may only store and compare
  // them.
  for (int i = 0; i < 4; ++i) aliases.push_back(reinterpret_cast<TDocumentAlias*>(std::intptr_t(16 * (i + 1))));
  for (TDocumentAlias* alias : aliases) target.AddDocumentReference(alias);
  // Adding a listed entry again changes nothing, and neither does removing an absent one. From
  // 0,1,2,3 the removals leave 0,3, and entry 1 then returns at the end: 0,3,1.
  target.AddDocumentReference(aliases[0]);
  target.RemoveDocumentReference(aliases[1]);
  target.RemoveDocumentReference(aliases[2]);
  target.RemoveDocumentReference(aliases[2]);
  target.AddDocumentReference(aliases[1]);
  ASSERT_NE(target.GetDocumentReferences(), nullptr);
  EXPECT_EQ(*target.GetDocumentReferences(), (std::vector<TDocumentAlias*>{aliases[0], aliases[3], aliases[1]}));
  target.RemoveDocumentReference(aliases[0]);
  EXPECT_EQ(*target.GetDocumentReferences(), (std::vector<TDocumentAlias*>{aliases[3], aliases[1]}));
  target.AddDocumentReference(aliases[0]);
  EXPECT_EQ(*target.GetDocumentReferences(), (std::vector<TDocumentAlias*>{aliases[3], aliases[1], aliases[0]}));
  for (TDocumentAlias* alias : aliases) target.RemoveDocumentReference(alias);
  EXPECT_EQ(target.GetDocumentReferences(), nullptr);
}

// A document moved together with the file it refers to still finds it, and the record is brought
// up to date.
TEST(DocumentAlias, MovedTogetherTheReferenceFollows) {
  gStreamVersion = kCurrentStreamVersion;  // the record is read back as this version wrote it
  TempDir dir;
  fs::create_directories(dir.Path() / "A");
  WriteFileBytes(dir.Path() / "A" / "Data", "data");
  TRefDocument owner(dir.Path() / "A" / "Notebook");
  TDocumentAlias alias(&owner);
  alias.SetFileSpec(SpecFromPath(dir.Path() / "A" / "Data"));
  CMemoryStream_AC stream;
  alias.WriteTo(stream);

  // Renaming the folder makes the stored path under A invalid, while the file keeps its place
  // beside the owner.
  fs::rename(dir.Path() / "A", dir.Path() / "B");
  TRefDocument moved(dir.Path() / "B" / "Notebook");
  TDocumentAlias reread(&moved);
  stream.SetPosition(0);
  reread.ReadFrom(stream);
  EXPECT_EQ(PathOfSpec(reread.GetFileSpec(false)), dir.Path() / "B" / "Data");
  // The user is shown the path they know.
  const Str255 path = UTF8ToMacRoman((dir.Path() / "B" / "Data").string());
  Str255 full;
  reread.GetFullPath(full);
  EXPECT_EQ(full, path);
  EXPECT_EQ(reread.GetDisplayName(), path);

  // Gone altogether: the place last stored, with the missing-file prefix.
  fs::remove(dir.Path() / "B" / "Data");
  // The fallback is the path under A, as written to the stream, although the last successful
  // search found the file under B.
  const Str255 stored = UTF8ToMacRoman((dir.Path() / "A" / "Data").string());
  EXPECT_EQ(reread.GetDisplayName(), GetIndString(1007, 11) + " (" + stored + ")");
  full.clear();
  reread.GetFullPath(full);
  EXPECT_EQ(full, stored);
  EXPECT_EQ(reread.ClassifyTarget(), 0);
  EXPECT_TRUE(reread.GetFileSpec(true).name.empty());
}

TEST(DocumentAlias, OpeningTargetsThroughTheApplication) {
  TempDir dir;
  const fs::path path = dir.Path() / "Sequence doc";
  WriteFileBytes(path, "doc");
  TRefDocument owner;
  TDocumentAlias alias(&owner);
  alias.SetFileSpec(SpecFromPath(path));
  EXPECT_EQ(alias.OpenTarget(false), nullptr);  // no application yet

  COpener opener;
  SetDocumentOpener(&opener);
  EXPECT_EQ(alias.OpenTarget(true), nullptr);  // not open, and told not to open
  MDocumentReferences* opened = alias.OpenTarget(false);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opener.fOpened, 1);
  EXPECT_EQ(alias.OpenTarget(false), opened);  // found open this time
  EXPECT_EQ(opener.fOpened, 1);
  // Selected once when opened and once when found already open.
  EXPECT_EQ(static_cast<TRefDocument*>(opened)->fSelected, 2);
  static_cast<TRefDocument*>(opened)->fHasWindows = false;  // open without windows: not found
  EXPECT_EQ(alias.FindOpenDocument(), nullptr);
  // The opener is a local object, so the global pointer must be cleared before it goes away.
  SetDocumentOpener(nullptr);
}

TEST(DocumentAlias, DeclinedVolumesAreResolvedWithoutAsking) {
  TempDir dir;
  WriteFileBytes(dir.Path() / "One", "1");
  CreateDeclinedAliasList();
  TMinimalAlias alias;
  alias.SetFileSpec(SpecFromPath(dir.Path() / "One"));
  EXPECT_FALSE(IsAliasTargetDeclined(GetVolumeName(), "One"));
  DeclineAliasTarget(GetVolumeName(), "Something else");
  EXPECT_TRUE(IsVolumeDeclined(GetVolumeName()));
  FSSpec found;
  EXPECT_TRUE(alias.Resolve(true, found));  // still found, without interaction
  // This name was not declined itself, yet the answer has turned from false to true after its
  // volume was declined and the alias resolved.
  EXPECT_TRUE(IsAliasTargetDeclined(GetVolumeName(), "One"));
  // Starts a fresh list so the declined volume does not carry over into later tests.
  CreateDeclinedAliasList();
}

TEST(DocumentAliasList, SortedByDisplayNameAndChosenFrom) {
  TDocumentAliasList list;
  // Positions count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(list.FindItem("anything"), 0);
  TRefDocument owner, b, a, c;
  b.SetTitle("Beta");
  a.SetTitle("alpha");
  c.SetTitle("Gamma");
  TDocumentAlias toB(&owner), toA(&owner), toC(&owner);
  toB.AttachToOpenDocument(&b);
  toA.AttachToOpenDocument(&a);
  toC.AttachToOpenDocument(&c);
  EXPECT_EQ(list.InsertSorted(&toB), 1);
  EXPECT_EQ(list.InsertSorted(&toC), 2);
  // The order ignores case: by byte value "alpha" would come after "Gamma", but it goes first and
  // moves Beta to 2 and Gamma to 3.
  EXPECT_EQ(list.InsertSorted(&toA), 1);
  EXPECT_EQ(list.GetItemName(1), "alpha");
  EXPECT_EQ(list.FindItem("Gamma"), 3);

  EXPECT_EQ(TDocumentAliasList::ChooseAliases(list, false), nullptr);  // no chooser
  TDocumentAliasList::SetChooser([](const TDocumentAliasList&, bool, std::vector<int32_t>&) { return false; });
  EXPECT_EQ(TDocumentAliasList::ChooseAliases(list, false), nullptr);  // cancelled
  EXPECT_EQ(list.GetCount(), 3);
  TDocumentAliasList::SetChooser([](const TDocumentAliasList&, bool single, std::vector<int32_t>& rows) {
    EXPECT_FALSE(single);
    // Rows are picked as 3 then 1, yet the result holds alpha before Gamma, so it follows list
    // order and not picking order.
    rows = {3, 1};
    return true;
  });
  auto chosen = TDocumentAliasList::ChooseAliases(list, false);
  ASSERT_NE(chosen, nullptr);
  ASSERT_EQ(chosen->GetCount(), 2);
  EXPECT_EQ(chosen->At(1), &toA);
  EXPECT_EQ(chosen->At(2), &toC);
  TDocumentAliasList::SetChooser(nullptr);
  chosen->OpenAll(true);
  EXPECT_EQ(a.fSelected, 1);
  EXPECT_EQ(c.fSelected, 1);
  // Row 2 is Beta. Only the row goes; toB stays attached, so its document still counts one
  // reference.
  list.DeleteItem(2);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(b.CountReferences(), 1u);  // the list does not own references
}

}  // namespace
