/*
 * Resolves a file spec, alone or with a sequence id, to a sequence tree, a sequence or a summary
 * of one. A request first gets a type from SequenceFileTypeOf; token types lead to an open
 * document's live tree, saved types to the live tree if that file is open and otherwise to a tree
 * read through the installed services. The last dated tree read from disk stays in a one-entry
 * cache shared by these functions. Trees and sequences may therefore be live, cached or private,
 * and callers hand them back through ReleaseTree or ReleaseAcquiredSequence, which work out
 * whether anything is to be deleted.
 */
#include "sequence/SequenceAcquisition.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "app/DocumentAlias.h"
#include "app/DocumentKinds.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Document.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequencePositions.h"
#include "sequence/SequenceTree.h"
#include "sequence/TempSequenceFiles.h"

namespace {

// Not owned: it is replaced by the setter and not deleted here, so the installed object must
// outlive its use.
MSequenceDocumentServices* gServices = nullptr;

// The one tree read from a saved file that is kept, with the file's modification date then.
struct TreeCache {
  // Owned by the cache; FreeTreeCache deletes it, and ReleaseTree passes over it.
  TSequenceTree* tree = nullptr;
  FSSpec file;
  uint32_t modificationDate = 0;
};
TreeCache gCache;
int32_t gTreeReads = 0;

// These two errors mean that the file or its volume is not there. Unsuitable types and unknown
// sequence ids are also thrown as fnfErr, so they count as missing too.
bool IsMissing(int32_t error) { return error == fnfErr || error == nsvErr; }

// Releases a tree on every path.
class CTreeHolder {
 public:
  explicit CTreeHolder(TSequenceTree* tree) : fTree(tree) {}
  // Because ReleaseTree spares live and cached trees, the holder can wrap whatever GetTreeForFile
  // or ReadSavedFileTree returns.
  ~CTreeHolder() { ReleaseTree(fTree); }
  CTreeHolder(const CTreeHolder&) = delete;
  CTreeHolder& operator=(const CTreeHolder&) = delete;
  TSequenceTree* Get() const { return fTree; }

 private:
  TSequenceTree* fTree;
};

// The type stored with a file; a copy that lost it (cp, a zip archive, scp, a USB stick) is taken
// for the kind its content is, whatever its name says. The tree cached from the unchanged file
// already says its kind, so that an analysis taking such a copy's sequences one by one does not
// read its content again for each.
OSType StoredOrContentType(const FSSpec& file) {
  // The shortcut applies just to files without a stored type; a stored type is looked up afresh
  // even when the tree is cached.
  if (gCache.tree != nullptr && SameSpec(gCache.file, file) && !HasStoredFileType(PathOfSpec(file))) {
    uint32_t date = 0;
    if (FSpGetModDate(file, date) == noErr && date == gCache.modificationDate)
      return gCache.tree->GetKind() == 1 ? 'SeqD' : 'SeqP';
  }
  return StoredOrContentFileType(file);
}

}  // namespace

void SetSequenceDocumentServices(MSequenceDocumentServices* services) { gServices = services; }
MSequenceDocumentServices* GetSequenceDocumentServices() { return gServices; }

OSType SequenceFileTypeOf(const FSSpec& file) {
  // The token of an open document stands for the document, which answers for it: its sequences
  // are found whether or not another program took the file away.
  if (!file.name.empty()) {
    if (MSequenceDocument* document = FindDocumentOfTokenFile(file)) {
      const OSType token = TokenFileType(document->GetSequenceKind());
      if (token == 'TmpD' || token == 'TmpP') return token;
    }
  }
  FInfo info;
  // The call is made for its error: a file that cannot be reached fails here with the file
  // system's own code, before its type is judged.
  FailOSErr(FSpGetFInfo(file, info));
  switch (const OSType type = StoredOrContentType(file)) {
    case 'SeqD':
    case 'SeqP':
    case 'TmpD':
    case 'TmpP':
      return type;
    default:
      ThrowCException(fnfErr);
  }
}

MSequenceDocument* FindDocumentOfTokenFile(const FSSpec& tokenFile) {
  if (gServices == nullptr) return nullptr;
  for (MSequenceDocument* document : gServices->OpenSequenceDocuments()) {
    if (document != nullptr && SameSpec(document->GetTokenFileSpec(), tokenFile)) return document;
  }
  return nullptr;
}

MSequenceDocument* FindDocumentOfSavedFile(const FSSpec& file) {
  if (gServices == nullptr) return nullptr;
  for (MSequenceDocument* document : gServices->OpenSequenceDocuments()) {
    if (document == nullptr || document->IsClipboardDocument()) continue;
    MDocumentReferences* references = document->GetDocumentReferences();
    if (references == nullptr) continue;
    const TFileBasedDocument& own = references->ReferencedDocument();
    // A document not yet saved has no file location, so that is tested before GetFile is used.
    if (own.HasFileLocation() && SameSpec(own.GetFile()->GetSpec(), file)) return document;
  }
  return nullptr;
}

MSequenceDocument* FindDocumentOfReferences(const MDocumentReferences* references) {
  if (gServices == nullptr || references == nullptr) return nullptr;
  for (MSequenceDocument* document : gServices->OpenSequenceDocuments()) {
    if (document != nullptr && document->GetDocumentReferences() == references) return document;
  }
  return nullptr;
}

// ---- Trees ----------------------------------------------------------------------------------------

TSequenceTree* OpenDocumentTree(const FSSpec& file) {
  const OSType type = SequenceFileTypeOf(file);
  if (type != 'TmpD' && type != 'TmpP') ThrowCException(fnfErr);
  MSequenceDocument* document = FindDocumentOfTokenFile(file);
  // Reached when a file on disk still has a token type but no open document claims it. The callers
  // differ: a summary answers false, a count answers 0, and the others fail.
  if (document == nullptr) return nullptr;
  TSequenceTree* tree = document->GetSequenceTree();
  Require(tree != nullptr);
  return tree;
}

TSequenceTree* ReadSavedFileTree(const FSSpec& file) {
  const OSType type = SequenceFileTypeOf(file);
  if (type != 'SeqD' && type != 'SeqP') ThrowCException(fnfErr);
  uint32_t date = 0;
  // The date is taken before the content is read. If the file changes during the read, the older
  // date is what gets cached, so the next call sees a mismatch and reads again.
  const bool dated = FSpGetModDate(file, date) == noErr;
  if (gCache.tree != nullptr && SameSpec(gCache.file, file) && dated &&
      gCache.modificationDate == date)
    return gCache.tree;
  if (gServices == nullptr) ThrowCException(fnfErr);
  // Held here so that a failed check below deletes the new tree.
  std::unique_ptr<TSequenceTree> tree(gServices->ReadSavedFileTree(file, type == 'SeqD' ? 1 : 2));
  // ReleaseTree takes a tree with a document for a live one and would not delete it, so a tree
  // read from a file must come without.
  Require(tree != nullptr && tree->GetDocument() == nullptr);
  ++gTreeReads;
  // Without a date a later call could not tell whether the tree is still current, so it is not
  // cached; the caller's ReleaseTree deletes it.
  if (!dated) return tree.release();
  // Done after the read has succeeded, so a failed read keeps the earlier cached tree. This
  // deletes that earlier tree, so a caller must be finished with one saved file's tree before
  // asking for another's.
  FreeTreeCache();
  // Ownership passes to the cache; the pointer returned below is borrowed.
  gCache = {tree.get(), file, date};
  return tree.release();
}

namespace {

// The live tree of the open document whose own file is the saved file, or null when that file is
// not open.
TSequenceTree* OpenSavedFileTree(const FSSpec& file) {
  MSequenceDocument* document = FindDocumentOfSavedFile(file);
  if (document == nullptr) return nullptr;
  TSequenceTree* tree = document->GetSequenceTree();
  // An open document without a tree is a failure, not a reason to fall back to the file's older
  // content.
  Require(tree != nullptr);
  return tree;
}

}  // namespace

TSequenceTree* GetTreeForFile(const FSSpec& file) {
  const OSType type = SequenceFileTypeOf(file);
  if (type == 'TmpD' || type == 'TmpP') return OpenDocumentTree(file);
  // The open document is asked before the disk, so unsaved changes are seen. Null can come out of
  // this function just for a token type whose document is not open.
  if (TSequenceTree* live = OpenSavedFileTree(file)) return live;
  return ReadSavedFileTree(file);
}

void ReleaseTree(TSequenceTree* tree) {
  if (tree == nullptr || tree == gCache.tree || tree->GetDocument() != nullptr) return;
  // A tree of an open document has no document pointer only while it is being built; those
  // trees are never handed out here.
  for (MSequenceDocument* document :
       gServices != nullptr ? gServices->OpenSequenceDocuments() : std::vector<MSequenceDocument*>{}) {
    if (document != nullptr && document->GetSequenceTree() == tree) return;
  }
  delete tree;
}

void FreeTreeCache() {
  delete gCache.tree;
  // Clearing the pointer makes the next lookup miss instead of finding the deleted tree.
  gCache = {};
}

int32_t TreeCacheReads() { return gTreeReads; }

// ---- Sequences ----------------------------------------------------------------------------------

TSequence* AcquireSequenceInFile(const FSSpec& file, int32_t sequenceId) {
  const OSType type = SequenceFileTypeOf(file);
  if (type == 'TmpD' || type == 'TmpP') {
    TSequenceTree* tree = OpenDocumentTree(file);
    Require(tree != nullptr);
    TSequence* live = tree->FindSequenceById(sequenceId);
    if (live == nullptr) ThrowCException(fnfErr);
    return live;
  }
  if (TSequenceTree* open = OpenSavedFileTree(file)) {
    TSequence* live = open->FindSequenceById(sequenceId);
    if (live == nullptr) ThrowCException(fnfErr);
    return live;
  }
  // Keeps an uncached tree alive until the copy has been attached, since the original belongs to
  // that tree.
  CTreeHolder tree(ReadSavedFileTree(file));
  TSequence* original = tree.Get()->FindSequenceById(sequenceId);
  if (original == nullptr) ThrowCException(fnfErr);
  // If attaching throws, the copy is deleted on the way out.
  std::unique_ptr<TSequence> copy(original->Clone());
  Require(gServices != nullptr);
  gServices->AttachToSavedFile(copy.get(), *original, file);
  return copy.release();
}

void ReleaseAcquiredSequence(TSequence* sequence) {
  if (sequence == nullptr) return;
  // The document pointer decides: a sequence without one is taken for a private copy and deleted
  // below.
  if (sequence->GetDocument() != nullptr) {
    // A document's own sequence: it must be one of an open sequence document. The trees of the
    // sequence's own document are looked through first, so that releasing a sequence does not
    // look at every entry of every other open document (a program that reads one sequence while
    // it fills a document of thousands would otherwise take time that grows as their square).
    const std::vector<MSequenceDocument*> documents =
        gServices != nullptr ? gServices->OpenSequenceDocuments() : std::vector<MSequenceDocument*>{};
    // With true it searches the trees of the sequence's own document, with false the remaining
    // ones, so the two calls together cover each tree once. IndexOf answers 0 for a sequence that
    // is not in the tree.
    auto held = [&](bool own) {
      for (MSequenceDocument* document : documents) {
        TSequenceTree* tree = document != nullptr ? document->GetSequenceTree() : nullptr;
        if (tree != nullptr && (tree->GetDocument() == sequence->GetDocument()) == own && tree->IndexOf(sequence) != 0)
          return true;
      }
      return false;
    };
    Require(held(true) || held(false));
    return;
  }
  delete sequence;
}

bool DescribeSequenceInFile(const FSSpec& file, int32_t sequenceId, SequenceSummary& summary) {
  try {
    TSequenceTree* found = GetTreeForFile(file);
    if (found == nullptr) return false;
    CTreeHolder tree(found);
    const int32_t index = tree.Get()->IndexOfId(sequenceId);
    if (index == 0) return false;
    TSequence* s = tree.Get()->SequenceAt(index);
    // Cleared once the sequence is found, so the early false returns above leave the caller's
    // summary as it was.
    summary = {};
    summary.kind = s->GetKind();
    summary.file = file;
    summary.treeIndex = index;
    summary.name = s->GetName().substr(0, 63);
    summary.length = s->GetLength(kLockAnalysisT);
    summary.modificationDate = s->GetModificationDate();
    summary.firstNumber = s->GetFirstNumber();
    summary.ambiguityCount = s->GetAmbiguityCount();
    summary.stopFlag = s->GetContainsStop() ? 1 : 0;
    summary.sequenceId = sequenceId;
    int32_t start = 0, end = 0;
    s->GetSelection(start, end);
    // The selection is held in gapped positions when there is a table; converting both ends makes
    // them comparable with the ungapped length.
    if (const TSequencePositions* table = s->GetPositions()) {
      start = GappedToUngapped(*table, start);
      end = GappedToUngapped(*table, end);
    }
    summary.selectionStart = start;
    summary.selectionEnd = end;
    // With length 120, a selection from 0 to 120 gives 1 and one from 0 to 119 gives 0. An empty
    // sequence with an empty selection also gives 1.
    summary.wholeSelection = end - start == summary.length ? 1 : 0;
    // For other kinds of sequence the type and circular fields keep the zeros set above.
    if (auto* nucleotide = dynamic_cast<TNucleotideSequence*>(s)) {
      summary.nucleotideType = nucleotide->GetNucleicType();
      summary.circular = nucleotide->IsCircular() ? 1 : 0;
    }
    return true;
  } catch (const CException_AC& e) {
    if (IsMissing(e.GetError())) return false;
    throw;
  }
}

int32_t CountFileSequences(const FSSpec& file, uint16_t filter) {
  TSequenceTree* found = GetTreeForFile(file);
  // Unlike DescribeSequenceInFile, a missing file is not answered with 0 here; its error reaches
  // the caller.
  if (found == nullptr) return 0;
  CTreeHolder tree(found);
  return tree.Get()->CountEntries(filter);
}

int32_t LengthBeforeStopInFile(const FSSpec& file, int32_t sequenceId, int32_t start,
                               int32_t length) {
  TSequence* s = AcquireSequenceInFile(file, sequenceId);
  Require(s != nullptr);
  int32_t result = length;
  // The end position is turned back into a length: with start 100 and length 50 the range searched
  // is 100 to 150, and a stop run at 130 gives 30. Without a table the length is returned
  // unchanged.
  if (const TSequencePositions* table = s->GetPositions())
    result = NextStopRun(*table, start, start + length) - start;
  ReleaseAcquiredSequence(s);
  return result;
}

void FillNameTree(const FSSpec& file, uint16_t filter, TSequenceNameTree& names) {
  TSequenceTree* found = GetTreeForFile(file);
  Require(found != nullptr);
  CTreeHolder tree(found);
  FillNameTreeFromTree(*tree.Get(), filter, names);
}

// ---- The front document and sequences made by the program ---------------------------------------

bool FrontSequenceDocumentKind(int32_t& kind) {
  MSequenceDocument* front = gServices != nullptr ? gServices->FrontSequenceDocument() : nullptr;
  if (front == nullptr) return false;
  kind = front->GetSequenceKind();
  return true;
}

bool FrontSequenceDocumentFile(int32_t kind, FSSpec& tokenFile) {
  MSequenceDocument* front = gServices != nullptr ? gServices->FrontSequenceDocument() : nullptr;
  // The clipboard document is refused here, although FrontSequenceDocumentKind does report its
  // kind.
  if (front == nullptr || front->IsClipboardDocument() || front->GetSequenceKind() != kind)
    return false;
  tokenFile = front->GetTokenFileSpec();
  return true;
}

MSequenceDocument* NewSequenceDocumentForKind(int32_t kind, const Str255& name, FSSpec& tokenFile) {
  Require(gServices != nullptr && (kind == 1 || kind == 2));
  MSequenceDocument* document = gServices->NewSequenceDocument(kind, name);
  Require(document != nullptr);
  tokenFile = document->GetTokenFileSpec();
  return document;
}

int32_t AddSequenceToTempDocument(const FSSpec& tokenFile, int32_t position, const Str255& name,
                                  int32_t firstNumber, int16_t nucleotideType, bool circular) {
  // A saved file's spec is refused even while that file is open; the caller must pass the
  // document's token file.
  const OSType type = SequenceFileTypeOf(tokenFile);
  if (type != 'TmpD' && type != 'TmpP') ThrowCException(fnfErr);
  MSequenceDocument* document = FindDocumentOfTokenFile(tokenFile);
  Require(document != nullptr);
  TSequenceTree* tree = document->GetSequenceTree();
  Require(tree != nullptr);
  TSequence* s = tree->AddNewSequence(
      position, name.empty() ? TSequenceTree::DefaultSequenceName() : name, kTreeNewEntryFlags, 0);
  try {
    s->SetFirstNumber(firstNumber);
    if (auto* nucleotide = dynamic_cast<TNucleotideSequence*>(s)) {
      nucleotide->SetNucleicType(nucleotideType);
      nucleotide->SetCircular(circular);
    }
    // A false answer, as from a document without an editor, becomes a failure and takes the new
    // sequence out again below.
    Require(document->SequencesAdded());
  } catch (...) {
    // The index is looked up again because the requested position may be 0, which means append and
    // is no index.
    tree->RemoveEntry(tree->IndexOf(s));
    throw;
  }
  return s->GetUniqueID();
}

void RefreshSequenceInFile(const FSSpec& file, int32_t sequenceId, int32_t reason,
                           bool redrawRows, bool updateConsensus) {
  TSequence* s = AcquireSequenceInFile(file, sequenceId);
  MSequenceDocument* document = FindDocumentOfTokenFile(file);
  if (document == nullptr) document = FindDocumentOfSavedFile(file);
  if (document == nullptr) {
    // Without an open document the sequence is a private copy, which must be deleted before the
    // failure is thrown.
    ReleaseAcquiredSequence(s);
    RequireThrow();  // only the sequences of open documents are refreshed
  }
  // Marked before the document is told, so that its editor redraws from a sequence already known
  // as changed.
  s->MarkChanged(reason);
  document->SequenceRefreshed(s, reason, redrawRows, updateConsensus);
}

void SetSequenceCommentInFile(const FSSpec& file, int32_t sequenceId, const std::string& text) {
  TSequence* s = AcquireSequenceInFile(file, sequenceId);
  try {
    TSequenceInfo* info = s->GetInfo();
    // The length is capped at INT32_MAX, since a larger size would not survive the cast to
    // int32_t.
    info->SetCommentText(text.data(), int32_t(std::min<size_t>(text.size(), INT32_MAX)));
    info->TouchAndRefresh(true, true);
  } catch (...) {
    ReleaseAcquiredSequence(s);
    throw;
  }
  ReleaseAcquiredSequence(s);
}
