/*
 * Names one sequence, a file of sequences or a folder of such files, and turns that name into
 * ranges, counts and references to single sequences. A sequence id of 0 stands for the file or
 * folder as a whole; any other id picks one sequence, whose facts are looked up through the
 * resolved file. While the target document is open, the file is that document's token file. To
 * expand a specifier, one iterator gathers the files, and the one derived from it builds a list of
 * references per file and hands them out singly, First before Next. Ranges are 0-based with an
 * exclusive end, and the stored form depends on writing and reading keeping the same field order.
 */
#include "sequence/SequenceSpecifier.h"

#include <algorithm>
#include <filesystem>

#include "app/DocumentKinds.h"
#include "app/VersionStamp.h"
#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"

namespace {

constexpr ResID kRangeMessages = 32209;
constexpr ResID kMessageAlert = 1002;
constexpr ResID kRangeStopsAlert = 11044;
constexpr int32_t kVersionWithFields = 8;
constexpr int32_t kVersionKindAsShort = 0x01507FFF;      // and below: the kind in two bytes
constexpr int32_t kVersionRawTokenSpec = 0x01509004;     // and below: the 70-byte record
constexpr int32_t kVersionWithCachedFacts = 0x01506003;  // from here on: first number, length

// File not found and no such volume both count as an absent target; callers rethrow other errors,
// so a real failure is not mistaken for a missing sequence.
bool IsMissing(int32_t error) { return error == fnfErr || error == nsvErr; }

// The token file of a sequence document: volume, parent folder and a name of at most 63 bytes.
void WriteTokenSpec(CStream_AC& stream, const FSSpec& spec) {
  stream.WriteShort(spec.vRefNum);
  stream.WriteLong(spec.parID);
  // Keeping the name to 63 bytes matches the limit of 64 that ReadTokenSpec passes, at which a
  // longer name would fail the read.
  stream.WritePString(spec.name.substr(0, 63));
}

// Must consume exactly the bytes its version wrote, because more fields follow the record in the
// stream.
FSSpec ReadTokenSpec(CStream_AC& stream, int32_t version) {
  FSSpec spec;
  spec.vRefNum = stream.ReadShort();
  spec.parID = stream.ReadLong();
  if (version <= kVersionRawTokenSpec) {
    // The old record is 2 + 4 + 64 = 70 bytes, with the name in a fixed field whose first byte is
    // its length. All 64 bytes are read whatever the length, and a length byte such as 200 is cut
    // to 63 so that the copy stays inside the field.
    uint8_t field[64];
    stream.ReadBytes(field, 64);
    spec.name.assign(reinterpret_cast<const char*>(field + 1), std::min<size_t>(field[0], 63));
  } else {
    spec.name = stream.ReadPString(64);  // a length of 64 or more fails with paramErr
  }
  return spec;
}

// A specifier whose file is the token file of an open document is attached to that document: it
// follows the document, and its stored form names the document's saved file (or, for a document
// never saved, its token file as an untitled document's), never the token file itself, which goes
// when the document closes.
void FollowOpenDocument(TSequenceSpecifier& specifier) {
  // Only a token file can name an open document; without open sequence documents there is none.
  MSequenceDocumentServices* services = GetSequenceDocumentServices();
  // These tests come first because they spare resolving the alias. A specifier that already has a
  // target is left attached to it.
  if (specifier.HasTarget() || !specifier.HasAliasRecord() || services == nullptr ||
      services->OpenSequenceDocuments().empty())
    return;
  FSSpec file;
  try {
    // The qualified call goes to the base class and so skips the override in TSequenceSpecifier;
    // passing false keeps the lookup from asking the user anything.
    file = specifier.TDocumentAlias::GetFileSpec(false);
  } catch (const CException_AC&) {
    return;  // a file that cannot be found is no open document's token
  }
  if (file.name.empty()) return;
  MSequenceDocument* document = FindDocumentOfTokenFile(file);
  if (document == nullptr) return;
  try {
    // Matching a document is not enough: the file itself must also prove to be a token file. If
    // that cannot be determined, the specifier stays an ordinary file alias.
    if (!IsTokenFile(file)) return;
  } catch (const CException_AC&) {
    return;
  }
  specifier.AttachToOpenDocument(document->GetDocumentReferences());
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

TSequenceSpecifier::TSequenceSpecifier() : TDocumentAlias(nullptr) {}

// The order matters: the file is set first, then swapped for the open document where there is one,
// and only then is the sequence described to choose the range.
TSequenceSpecifier::TSequenceSpecifier(int32_t kind, const FSSpec& file, int32_t sequenceId)
    : TDocumentAlias(nullptr), fSequenceId(sequenceId), fKind(kind) {
  SetFileSpec(file);
  FollowOpenDocument(*this);
  ApplyRangeRule(sequenceId);
}

TSequenceSpecifier::TSequenceSpecifier(int32_t kind, MDocumentReferences* openDocument,
                                       int32_t sequenceId)
    : TDocumentAlias(nullptr), fSequenceId(sequenceId), fKind(kind) {
  AttachToOpenDocument(openDocument);
  ApplyRangeRule(sequenceId);
}

// Each base and field is copied by name, so a field added to the class must be added here too, or
// clones will silently carry its default. The range is copied as it stands and not worked out
// again from the selection.
TSequenceSpecifier::TSequenceSpecifier(const TSequenceSpecifier& other)
    : TObject(other),
      TDocumentAlias(other),
      MSequenceSource(other),
      fSequenceId(other.fSequenceId),
      fModificationDate(other.fModificationDate),
      fKind(other.fKind),
      fWhole(other.fWhole),
      fStart(other.fStart),
      fEnd(other.fEnd),
      fFolderDepth(other.fFolderDepth),
      fHasName(other.fHasName),
      fName(other.fName),
      fFirstNumber(other.fFirstNumber),
      fLength(other.fLength) {}

TSequenceSpecifier::~TSequenceSpecifier() = default;

// Id 0 keeps the default range, as there is no single sequence to measure. Called from a
// constructor, DescribeSequence is this class's version even when a TSequenceReference is being
// built, so a missing file can throw here.
void TSequenceSpecifier::ApplyRangeRule(int32_t sequenceId) {
  SequenceSummary summary;
  if (sequenceId != 0 && DescribeSequence(summary)) SetRangeFromSelection(summary);
}

TSequenceSpecifier* TSequenceSpecifier::Clone(TEventHandler*) const {
  return new TSequenceSpecifier(*this);
}

MSequenceSource* TSequenceSpecifier::CloneSource() const { return Clone(nullptr); }

// Stores the values unchecked; ValidateRange is what judges them later, against the sequence's
// current length. For a whole circular sequence the start still counts, as the point where reading
// begins.
void TSequenceSpecifier::SetRange(bool whole, int32_t start, int32_t end) {
  fWhole = whole;
  fStart = start;
  fEnd = end;
}

// ---- The file ---------------------------------------------------------------------------------

FSSpec TSequenceSpecifier::GetFileSpec(bool allowInteraction) {
  // An open target is asked for its token file each time, so the answer reflects the live document
  // and not the file recorded in the alias.
  if (GetState() == kAliasOpen && HasTarget()) {
    MSequenceDocument* document = FindDocumentOfReferences(GetTargetDocument());
    Require(document != nullptr);
    return document->GetTokenFileSpec();
  }
  return TDocumentAlias::GetFileSpec(allowInteraction);
}

// Answers false only when resolving gives an empty name; errors from finding the file or reading
// its type pass to the caller as exceptions.
bool TSequenceSpecifier::ResolveFile(FSSpec& file) {
  file = GetFileSpec(true);
  if (file.name.empty()) return false;
  // The type is not kept; the call is here so that a failure to determine it surfaces before the
  // file is used.
  SequenceFileTypeOf(file);
  return true;
}

// A target that cannot be resolved, has an empty name or has no catalog entry answers
// kSpecifierTargetNone, so callers need no exception handling of their own.
int16_t TSequenceSpecifier::GetTargetKind() {
  FSSpec file;
  try {
    file = GetFileSpec(true);
  } catch (const CException_AC&) {
    return kSpecifierTargetNone;
  }
  if (file.name.empty()) return kSpecifierTargetNone;
  CatalogInfo info;
  if (GetCatInfoOfSpec(file, info) != noErr) return kSpecifierTargetNone;
  return info.isDirectory ? kSpecifierTargetFolder : kSpecifierTargetFile;
}

// Answers false for id 0 or an empty file name, but lets resolving errors through.
// TSequenceReference has a version that turns a missing file into false.
bool TSequenceSpecifier::DescribeSequence(SequenceSummary& summary) {
  if (fSequenceId == 0) return false;
  FSSpec file = GetFileSpec(true);
  if (file.name.empty()) return false;
  return DescribeSequenceInFile(file, fSequenceId, summary);
}

// Each sequence obtained here is to be handed back through ReleaseSequence. Unlike
// DescribeSequence, this throws fnfErr when no file results.
TSequence* TSequenceSpecifier::AcquireSequence() {
  FSSpec file;
  if (!ResolveFile(file)) ThrowCException(fnfErr);
  return AcquireSequenceInFile(file, fSequenceId);
}

void TSequenceSpecifier::ReleaseSequence(TSequence* sequence) { ReleaseAcquiredSequence(sequence); }

// ---- Names ------------------------------------------------------------------------------------

Str255 TSequenceSpecifier::GetName() {
  if (fSequenceId == 0) return TDocumentAlias::GetName();
  SequenceSummary summary;
  if (DescribeSequence(summary)) {
    fName = summary.name;
    fHasName = true;
    return fName;
  }
  return fHasName ? fName : Str255();
}

Str255 TSequenceSpecifier::GetDisplayName() {
  Str255 text = TDocumentAlias::GetDisplayName();
  SequenceSummary summary;
  if (fSequenceId != 0 && DescribeSequence(summary)) text += ", \"" + summary.name + "\"";
  // The cut keeps the text within the 255 bytes a Str255 can hold, since a long file name and
  // sequence name together may exceed it.
  return text.substr(0, 255);
}

MDocumentReferences* TSequenceSpecifier::OpenTarget(bool doNotOpen) {
  MDocumentReferences* document = TDocumentAlias::OpenTarget(doNotOpen);
  // Sequence documents additionally bring the named sequence into view; for any other result of
  // the base call the lookup gives null and nothing more happens.
  if (MSequenceDocument* sequences = FindDocumentOfReferences(document)) sequences->RevealSequence(fSequenceId);
  return document;
}

void TSequenceSpecifier::AddMemorySize(int64_t& total, bool includeOwnSize) const {
  if (includeOwnSize) total += 68;
  // The base is told not to add its own size because the figure above already accounts for the
  // whole object when it is wanted.
  TDocumentAlias::AddMemorySize(total, false);
  if (fHasName) total += int64_t(fName.size()) + 1;
}

// Compares the recorded date with that of each sequence the specifier covers, stopping at the
// first that differs or can no longer be described. A missing file or volume counts as a change,
// while other errors are thrown on.
bool TSequenceSpecifier::HasTargetChanged() {
  try {
    CSequenceRefIterator references(*this, kFilterOrdinary);
    for (TSequenceReference* r = references.First(); r != nullptr; r = references.Next()) {
      SequenceSummary summary;
      if (!r->DescribeSequence(summary) || summary.modificationDate != fModificationDate)
        return true;
    }
  } catch (const CException_AC& e) {
    if (IsMissing(e.GetError())) return true;
    throw;
  }
  return false;
}

// ---- Stored form ------------------------------------------------------------------------------

void TSequenceSpecifier::WriteTo(CStream_AC& stream) const {
  TDocumentAlias::WriteTo(stream);
  stream.WriteLong(fSequenceId);
  stream.WriteUnsignedLong(fModificationDate);
  stream.WriteByte(uint8_t(fKind));
  stream.WriteByte(fWhole ? 1 : 0);
  // A filler byte; ReadFrom reads and drops it, so it must stay to keep the later fields in place.
  stream.WriteByte(0);
  stream.WriteLong(fStart);
  stream.WriteLong(fEnd);
  stream.WriteShort(fFolderDepth);
  stream.WritePString(fHasName ? fName : Str255());
  auto* self = const_cast<TSequenceSpecifier*>(this);
  // Only a target that is an untitled document gets a token record, announced by a flag byte. The
  // flag is written in either case, so the reader knows whether the record follows.
  MSequenceDocument* untitled = nullptr;
  if (self->HasTarget() && self->TargetIsUntitled())
    untitled = FindDocumentOfReferences(self->GetTargetDocument());
  stream.WriteByte(untitled != nullptr ? 1 : 0);
  if (untitled != nullptr) WriteTokenSpec(stream, untitled->GetTokenFileSpec());
  stream.WriteLong(fFirstNumber);
  stream.WriteLong(fLength);
}

void TSequenceSpecifier::ReadFrom(CStream_AC& stream) {
  // The version is taken once, before the base class reads its part, and decides every layout
  // choice below.
  const int32_t version = gStreamVersion;
  TDocumentAlias::ReadFrom(stream);
  // An older stored form may name a token file: while its document is open, the specifier follows
  // the document.
  FollowOpenDocument(*this);
  fSequenceId = stream.ReadLong();
  fModificationDate = stream.ReadUnsignedLong();
  // Forms older than this hold nothing past the id and date, so reading on would eat into the next
  // object. The remaining fields keep the values they had.
  if (version < kVersionWithFields) return;
  fKind = version <= kVersionKindAsShort ? stream.ReadShort() : stream.ReadByte();
  fWhole = stream.ReadByte() != 0;
  stream.ReadByte();
  fStart = stream.ReadLong();
  fEnd = stream.ReadLong();
  fFolderDepth = stream.ReadShort();
  fName = stream.ReadPString();
  fHasName = !fName.empty();
  if (stream.ReadByte() != 0) {
    // The record is read even if no open document matches it, because the cached facts come right
    // after it in the stream.
    const FSSpec token = ReadTokenSpec(stream, version);
    if (MSequenceDocument* document = FindDocumentOfTokenFile(token))
      AttachToOpenDocument(document->GetDocumentReferences());
  }
  // In these older forms the first number and length are absent and stay unchanged until
  // RefreshFirstNumber or RefreshLength looks them up.
  if (version < kVersionWithCachedFacts) return;
  fFirstNumber = stream.ReadLong();
  fLength = stream.ReadLong();
}

// ---- Ranges -----------------------------------------------------------------------------------

void TSequenceSpecifier::SetRangeFromSelection(const SequenceSummary& summary) {
  bool token = false;
  try {
    const OSType type = SequenceFileTypeOf(summary.file);
    // If the type cannot be read, token stays false and the whole sequence is used.
    token = type == 'TmpD' || type == 'TmpP';
  } catch (const CException_AC&) {
  }
  if (summary.wholeSelection == 0 && summary.selectionEnd > summary.selectionStart && token) {
    SetRange(false, summary.selectionStart, summary.selectionEnd);
  } else {
    SetRange(true, 0, summary.length);
  }
}

// Splits the range into a first piece from start and a wrapped piece from position 0, then
// shortens it at the first stop if the sequence is flagged as having one. If the sequence cannot
// be described, the default range is returned.
EffectiveRange TSequenceSpecifier::GetEffectiveRange() {
  EffectiveRange range;
  SequenceSummary summary;
  if (!DescribeForRange(summary)) return range;
  const int32_t length = summary.length;
  if (fWhole) {
    if (summary.circular != 0) {
      // A whole circle is read from fStart round to fStart again: length 100 and start 30 give 70
      // residues from 30, then 30 from 0. With start 0 there is no wrapped piece.
      range = {fStart, length - fStart, fStart, false};
    } else {
      range = {0, length, 0, false};
    }
  } else if (fStart < fEnd) {
    range = {fStart, fEnd - fStart, 0, false};
  } else {
    // A start at or past the end means the range runs through the origin: start 90, end 10 and
    // length 100 give 10 residues from 90, then 10 from 0. Whether the sequence is circular is not
    // asked here; ValidateRange does that.
    range = {fStart, length - fStart, fEnd, false};
  }
  if (summary.stopFlag != 0) {
    const int32_t cut = LengthBeforeStop(range.start, range.length);
    // A stop in the first piece ends the reading there, so the wrapped piece is dropped
    // altogether. Only when the first piece has no stop is the wrapped one searched.
    if (cut < range.length) {
      range.length = cut;
      range.wrapLength = 0;
      range.truncated = true;
    } else if (range.wrapLength != 0) {
      const int32_t wrapCut = LengthBeforeStop(0, range.wrapLength);
      if (wrapCut < range.wrapLength) {
        range.wrapLength = wrapCut;
        range.truncated = true;
      }
    }
  }
  return range;
}

int32_t TSequenceSpecifier::LengthBeforeStop(int32_t start, int32_t length) {
  FSSpec file;
  Require(ResolveFile(file));
  return LengthBeforeStopInFile(file, fSequenceId, start, length);
}

// For a range through the origin the end comes out as the wrapped length, so it may be less than
// the start: 90 and 10 in a range from 90 round to 10. Use GetEffectiveLength for the size instead
// of subtracting.
void TSequenceSpecifier::GetEffectiveBounds(int32_t& start, int32_t& end) {
  const EffectiveRange range = GetEffectiveRange();
  start = range.start;
  end = range.wrapLength != 0 ? range.wrapLength : range.start + range.length;
}

int32_t TSequenceSpecifier::GetEffectiveLength() {
  const EffectiveRange range = GetEffectiveRange();
  return range.length + range.wrapLength;
}

// Answers 0 for a usable range, otherwise a code that CheckSpecifier turns into a message, so the
// numbers must stay in step with the message strings. The order of the tests matters: the bounds
// are known to be good before start and end are compared.
int32_t TSequenceSpecifier::ValidateRange() {
  if (fSequenceId == 0) return 0;
  SequenceSummary summary;
  if (!DescribeForRange(summary)) return 1;
  const int32_t length = summary.length;
  if (length == 0) return 2;
  if (fWhole) return summary.circular != 0 && (fStart < 0 || fStart >= length) ? 3 : 0;
  if (fStart < 0 || fStart >= length) return 4;
  if (fEnd <= 0 || fEnd > length) return 5;
  // On a circular sequence an end at or before the start is a legitimate range through the origin,
  // so the two tests below apply to linear ones only.
  if (summary.circular != 0) return 0;
  if (fStart == fEnd) return 6;
  if (fEnd < fStart) return 7;
  return 0;
}

// Returns 0 when the specifier can be used. A file or folder only has to exist, and its failure
// answers 1 without an alert; a single sequence has its range checked, and a failure is shown to
// the user.
int32_t TSequenceSpecifier::CheckSpecifier() {
  if (fSequenceId == 0) {
    const int16_t target = GetTargetKind();
    return target == kSpecifierTargetFile || target == kSpecifierTargetFolder ? 0 : 1;
  }
  const int32_t code = ValidateRange();
  if (code != 0) {
    // Strings 1 and 2 frame the name and the reason strings start at 3, hence the offset: code 4
    // picks string 6.
    ParamText(GetIndString(kRangeMessages, 1), GetName(), GetIndString(kRangeMessages, 2),
              GetIndString(kRangeMessages, int16_t(code + 2)));
    Alert(kMessageAlert);
  }
  return code;
}

// Asks the user only if a stop shortens the range; answers true to go on, and false if the
// sequence cannot be described.
bool TSequenceSpecifier::ConfirmSpecifierRange() {
  if (fSequenceId == 0) return true;
  SequenceSummary summary;
  if (!DescribeForRange(summary)) return false;
  const EffectiveRange range = GetEffectiveRange();
  if (!range.truncated) return true;
  // The exclusive end of the shortened range is also the 0-based index where the reading stopped,
  // taken from the wrapped piece if there is one.
  const int32_t index = range.wrapLength != 0 ? range.wrapLength : range.start + range.length;
  int32_t number = summary.firstNumber + index;
  // Numbering that starts below zero skips from -1 to 1. With a first number of -5, index 4 gives
  // -1 and stays, while index 5 gives 0 and is shown as 1.
  if (summary.firstNumber < 0 && number >= 0) ++number;  // there is no position 0
  ParamText(summary.name, std::to_string(number), {}, {});
  return Alert(kRangeStopsAlert) == 1;
}

// A specifier for one sequence counts as 1 without checking that it exists or passes the filter. A
// failure while gathering the files gives 0, unlike a failure within one file, which keeps the
// count so far.
int32_t TSequenceSpecifier::CountSequences(uint16_t treeFilter) {
  if (fSequenceId != 0) return 1;
  const int16_t target = GetTargetKind();
  if (target != kSpecifierTargetFile && target != kSpecifierTargetFolder) return 0;
  int32_t count = 0;
  try {
    CSequenceFileIterator files(*this);
    FSSpec file;
    while (files.NextFile(file)) {
      try {
        count += CountFileSequences(file, treeFilter);
      } catch (const CException_AC&) {
        break;  // a failure ends the walk with the count so far
      }
    }
  } catch (const CException_AC&) {
    return 0;
  }
  return count;
}

// Updates the cached number when the sequence can be described; otherwise the last known value is
// returned. RefreshLength works the same way.
int32_t TSequenceSpecifier::RefreshFirstNumber() {
  SequenceSummary summary;
  if (DescribeForRange(summary)) fFirstNumber = summary.firstNumber;
  return fFirstNumber;
}

int32_t TSequenceSpecifier::RefreshLength() {
  SequenceSummary summary;
  if (DescribeForRange(summary)) fLength = summary.length;
  return fLength;
}

// ---- References -------------------------------------------------------------------------------

TSequenceReference* TSequenceReference::Clone(TEventHandler*) const {
  return new TSequenceReference(*this);
}

// Overrides the specifier's lookup so that a vanished file or volume reads as "no such sequence";
// HasTargetChanged then sees a change instead of an exception.
bool TSequenceReference::DescribeSequence(SequenceSummary& summary) {
  if (GetSequenceId() == 0) return false;
  try {
    FSSpec file;
    if (!ResolveFile(file)) return false;
    return DescribeSequenceInFile(file, GetSequenceId(), summary);
  } catch (const CException_AC& e) {
    if (IsMissing(e.GetError())) return false;
    throw;
  }
}

Str255 TSequenceReference::GetDisplayName() {
  Str255 text = TSequenceSpecifier::GetDisplayName();
  SequenceSummary summary;
  if (DescribeSequence(summary))
    text += " (" + DateText(summary.modificationDate, false) + ", " +
            TimeText(summary.modificationDate, false) + ")";
  return text.substr(0, 255);
}

// Builds a reference the caller owns, after proving that the id exists; an unknown id throws
// fnfErr. A token file is attached through its open document, so the reference follows the
// document instead of the temporary file.
TSequenceReference* ReferenceForSequence(const FSSpec& file, int32_t sequenceId) {
  const OSType type = SequenceFileTypeOf(file);
  std::unique_ptr<TSequenceReference> reference;
  if (type == 'TmpD' || type == 'TmpP') {
    MSequenceDocument* document = FindDocumentOfTokenFile(file);
    Require(document != nullptr);
    TSequenceTree* tree = document->GetSequenceTree();
    Require(tree != nullptr);
    if (tree->FindSequenceById(sequenceId) == nullptr) ThrowCException(fnfErr);
    reference = std::make_unique<TSequenceReference>(tree->GetKind(),
                                                     document->GetDocumentReferences(), sequenceId);
  } else {
    // The live tree when the saved file is open as a document (a sequence added there since the
    // file was written is present).
    TSequenceTree* tree = GetTreeForFile(file);
    // Everything needed is taken from the tree before it is released, and the throw waits until
    // after the release so that the tree is given back on both paths.
    const int32_t kind = tree->GetKind();
    const bool present = tree->FindSequenceById(sequenceId) != nullptr;
    ReleaseTree(tree);
    if (!present) ThrowCException(fnfErr);
    reference = std::make_unique<TSequenceReference>(kind, file, sequenceId);
  }
  SequenceSummary summary;
  // The date recorded here is the baseline that HasTargetChanged compares with later.
  if (reference->DescribeSequence(summary)) reference->RecordModificationDate(summary.modificationDate);
  return reference.release();
}

// Id 0 takes each sequence that passes the filter; another id takes only that one, and only if it
// passes too. The caller owns the list, which may be empty.
TSequenceReferenceList* ReferencesForFile(const FSSpec& file, uint16_t filter, int32_t sequenceId) {
  auto list = std::make_unique<TSequenceReferenceList>();
  TSequenceTree* tree = GetTreeForFile(file);
  Require(tree != nullptr);  // a token file whose document is not open has no tree
  // Ids are collected first and the tree released before any reference is built, because
  // ReferenceForSequence looks up the tree for itself.
  std::vector<int32_t> ids;
  for (int32_t i = 1; i <= tree->GetCount(); ++i) {
    TSequence* s = tree->SequenceAt(i);
    if (s == nullptr || !TreeFilterMatches(tree->Flags(i), filter)) continue;
    if (sequenceId == 0 || s->GetUniqueID() == sequenceId) ids.push_back(s->GetUniqueID());
  }
  ReleaseTree(tree);
  for (int32_t id : ids) list->AppendSpecifier(ReferenceForSequence(file, id));
  return list.release();
}

TSequenceReferenceList* ReferencesToFrontDocumentSequences(int32_t kind) {
  MSequenceDocumentServices* services = GetSequenceDocumentServices();
  if (services == nullptr) return nullptr;
  MSequenceDocument* front = services->FrontSequenceDocument();
  if (front == nullptr || front->IsClipboardDocument() || front->GetSequenceKind() != kind)
    return nullptr;
  // The filters are tried in order and the first that matches anything decides the result; matches
  // are not merged across filters. If none matches, the answer is null, not an empty list.
  for (uint16_t filter : {uint16_t(0x4050), uint16_t(0x4044), uint16_t(0x40C0)}) {
    std::unique_ptr<TSequenceReferenceList> list(
        ReferencesForFile(front->GetTokenFileSpec(), filter, 0));
    if (list->GetCount() > 0) return list.release();
  }
  return nullptr;
}

TSequenceReferenceList* ExpandToReferences(const TSequenceSpecifierList& specifiers,
                                           uint16_t treeFilter) {
  auto list = std::make_unique<TSequenceReferenceList>();
  for (int32_t i = 1; i <= specifiers.GetCount(); ++i) {
    CSequenceRefIterator references(*specifiers.SpecifierAt(i), treeFilter);
    // The iterator drops its own list as it moves to the next file, so the result takes clones and
    // not the iterator's references.
    for (TSequenceReference* r = references.First(); r != nullptr; r = references.Next())
      list->AppendSpecifier(r->Clone(nullptr));
  }
  return list.release();
}

// ---- Lists ------------------------------------------------------------------------------------

TSequenceSpecifierList::TSequenceSpecifierList(TSequenceSpecifierList&& other) {
  while (other.GetCount() > 0) Append(other.RemoveElementAt(1));
}

TSequenceSpecifierList* TSequenceSpecifierList::Clone(TEventHandler* handler) const {
  return new TSequenceSpecifierList(*this, handler);
}

// Indexes are 1-based, as in the loops over GetCount in this code.
TSequenceSpecifier* TSequenceSpecifierList::SpecifierAt(int32_t index) const {
  return RequireCast<TSequenceSpecifier>(At(index));
}

void TSequenceSpecifierList::AppendSpecifier(TSequenceSpecifier* specifier) {
  Require(specifier != nullptr);
  Append(specifier);
}

int32_t TSequenceSpecifierList::CountSequences(uint16_t treeFilter) const {
  int32_t count = 0;
  for (int32_t i = 1; i <= GetCount(); ++i) count += SpecifierAt(i)->CountSequences(treeFilter);
  return count;
}

TSequenceReferenceList* TSequenceReferenceList::Clone(TEventHandler* handler) const {
  return new TSequenceReferenceList(*this, handler);
}

TSequenceReference* TSequenceReferenceList::ReferenceAt(int32_t index) const {
  return RequireCast<TSequenceReference>(At(index));
}

void RegisterSequenceSpecifierClasses() {
  RegisterClass<TSequenceSpecifier>("TSequenceSpecifier", kSequenceSpecifierClassID);
  RegisterClass<TSequenceSpecifierList>("TSequenceSpecifierList", kSequenceSpecifierListClassID);
  RegisterClass<TSequenceReference>("TSequenceReference", kSequenceReferenceClassID);
  RegisterClass<TSequenceReferenceList>("TSequenceReferenceList", kSequenceReferenceListClassID);
}

// ---- Iterators --------------------------------------------------------------------------------

CSequenceFileIterator::CSequenceFileIterator(TSequenceSpecifier& specifier)
    : fSpecifier(specifier) {}

// Token files are accepted only when named directly: one found while listing a folder gets kind 0
// and is refused. A specifier of kind 0 takes both kinds of file, otherwise the kinds must match.
bool CSequenceFileIterator::AcceptFile(const CatalogInfo& entry, bool inFolder) const {
  int32_t kind = 0;
  switch (entry.finderInfo.fdType) {
    case 'SeqD': kind = 1; break;
    case 'SeqP': kind = 2; break;
    case 'TmpD': kind = inFolder ? 0 : 1; break;
    case 'TmpP': kind = inFolder ? 0 : 2; break;
    default: break;
  }
  if (kind == 0) return false;
  return fSpecifier.GetSequenceKind() == 0 || fSpecifier.GetSequenceKind() == kind;
}

void CSequenceFileIterator::Start() {
  // Set before anything can fail, so a failed start is not tried again; later calls to NextFile
  // then find an empty list.
  fStarted = true;
  FSSpec target = fSpecifier.GetFileSpec(true);
  if (target.name.empty()) return;
  CatalogInfo info;
  if (GetCatInfoOfSpec(target, info) != noErr) return;
  if (!info.isDirectory) {
    // The type is replaced by the stored or content-based one before the test, since AcceptFile
    // looks at nothing else in the entry to tell the kind.
    info.finderInfo.fdType = StoredOrContentFileType(target);
    if (AcceptFile(info, false)) fFiles.push_back(target);
    return;
  }
  // Depth 1 is the folder itself, so a setting of 0 still searches it, and a setting of 2 adds its
  // direct subfolders. The upper bound keeps a bad stored value from causing an endless descent.
  const int depthLimit = std::clamp<int>(fSpecifier.GetFolderDepth(), 1, 32);
  // Breadth of each folder in name order, its subfolders searched down to the depth limit.
  std::vector<std::pair<int32_t, int>> folders{{info.dirID, 1}};
  // The vector grows while it is walked, so it must be indexed afresh each time; an iterator or
  // reference into it could be left dangling by push_back. A folder that cannot be listed is
  // skipped and the rest still searched.
  for (size_t f = 0; f < folders.size(); ++f) {
    std::vector<CatalogInfo> entries;
    if (ListFolder(folders[f].first, entries) != noErr) continue;
    for (const CatalogInfo& entry : entries) {
      if (entry.isDirectory) {
        if (folders[f].second < depthLimit) folders.push_back({entry.dirID, folders[f].second + 1});
      } else {
        FSSpec spec;
        FSMakeFSSpec(kQuillonVolumeRefNum, folders[f].first, entry.name, spec);
        CatalogInfo file = entry;
        file.finderInfo.fdType = StoredOrContentFileType(spec);
        if (AcceptFile(file, true)) fFiles.push_back(spec);
      }
    }
  }
}

bool CSequenceFileIterator::NextFile(FSSpec& file) {
  if (!fStarted) Start();
  if (fNext >= fFiles.size()) return false;
  file = fFiles[fNext++];
  return true;
}

CSequenceRefIterator::CSequenceRefIterator(TSequenceSpecifier& specifier, uint16_t treeFilter)
    : CSequenceFileIterator(specifier), fFilter(treeFilter) {}

CSequenceRefIterator::~CSequenceRefIterator() = default;

// Moves on to the next file that yields at least one reference, passing over files with no match.
// On success fIndex is 1; when the files run out the list is cleared, which makes later calls to
// Next answer null.
bool CSequenceRefIterator::LoadNextFile(bool first) {
  FSSpec file;
  while (NextFile(file)) {
    fList.reset(ReferencesForFile(file, fFilter, fSpecifier.GetSequenceId()));
    fIndex = 1;
    if (fList->GetCount() > 0) break;
  }
  if (fList == nullptr || fIndex > fList->GetCount()) {
    fList.reset();
    return false;
  }
  // References get a range from the current selection when built, so for a specifier of one
  // sequence its own stored range is put back over it.
  if (first && fSpecifier.GetSequenceId() != 0)
    fList->ReferenceAt(1)->SetRange(fSpecifier.IsWholeRange(), fSpecifier.GetRangeStart(),
                                    fSpecifier.GetRangeEnd());
  return true;
}

TSequenceReference* CSequenceRefIterator::First() {
  fList.reset();
  fIndex = 0;
  if (!LoadNextFile(true)) return nullptr;
  return fList->ReferenceAt(fIndex);
}

// The reference returned belongs to the current file's list, so a caller must not keep it across
// calls; crossing to the next file discards that list.
TSequenceReference* CSequenceRefIterator::Next() {
  if (fList == nullptr) return nullptr;
  ++fIndex;
  if (fIndex <= fList->GetCount()) return fList->ReferenceAt(fIndex);
  fList.reset();
  if (!LoadNextFile(false)) return nullptr;
  return fList->ReferenceAt(fIndex);
}
