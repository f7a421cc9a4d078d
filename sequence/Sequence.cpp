#include "sequence/Sequence.h"
#include "sequence/SequenceTextView.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/StorageErrors.h"
#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceInfo.h"

// ---- Hosts and stream versions ---------------------------------------------------------------

namespace {
// Never destroyed: documents freed at exit (the clipboard's, holding a copied figure) still
// unregister their hosts after the other statics are gone.
std::map<const TDocument*, MSequenceHost*>& Hosts() {
  static auto* hosts = new std::map<const TDocument*, MSequenceHost*>;
  return *hosts;
}
StreamVersionProvider gVersionProvider = nullptr;
// The version a record written now carries.
constexpr int32_t kCurrentSequenceVersion = 0x01509005;
// Moving residues relabels the window piece by piece. Every piece costs a write-back and a read
// at the block stream, and an edit near the start of a chromosome moves all residues after it, so
// the pieces are larger than those of the other bulk loops: still one bounded window, with far
// fewer trips to the file (64 KB pieces move a 100 Mb tail about twice as fast as 1 KB pieces).
constexpr int32_t kMovePieceSize = 64 * 1024;
}  // namespace

void RegisterSequenceHost(const TDocument* document, MSequenceHost* host) {
  Hosts()[document] = host;
}
void UnregisterSequenceHost(const TDocument* document) { Hosts().erase(document); }

MSequenceHost* SequenceHostOfDocument(const TDocument* document) {
  auto it = Hosts().find(document);
  return it == Hosts().end() ? nullptr : it->second;
}

MSequenceHost* SequenceHostOfStream(CStream_AC& stream) {
  MStreamInfo* info = GetStreamInfo(stream);
  if (info == nullptr || info->GetDocument() == nullptr) return nullptr;
  auto it = Hosts().find(info->GetDocument());
  return it == Hosts().end() ? nullptr : it->second;
}

void SetStreamVersionProvider(StreamVersionProvider provider) { gVersionProvider = provider; }
int32_t StreamVersionBeingRead() {
  return gVersionProvider != nullptr ? gVersionProvider() : kCurrentSequenceVersion;
}

int32_t CompactByTable(uint8_t* buffer, int32_t length, const uint8_t* table, uint8_t value) {
  Require(buffer != nullptr || length == 0);
  Require(table != nullptr);
  int32_t out = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (table[buffer[i]] != value) buffer[out++] = buffer[i];
  }
  return out;
}

// ---- Construction and copies --------------------------------------------------------------------

TSequence::TSequence(const Str255& name) {
  fModificationDate = fPreviousModificationDate = GetDateTime();
  fInfo.reset(new TSequenceInfo(name));
  fInfo->SetOwner(this);
  InitStyleRuns(fStyleRuns, 0, fDefaultStyle);
  fWindow.resize(1024);
}

TSequence::TSequence(const TSequence& s, int)
    : TObject(s), MDependable_AC(s), MStreamable_AC(s),
      fResidueTable(s.fResidueTable),
      fInfo(s.fInfo->Clone()),
      fStyleRuns(s.fStyleRuns),
      fFirstNumber(s.fFirstNumber),
      fStoredFlagA(s.fStoredFlagA),
      fStoredFlagB(s.fStoredFlagB),
      fDefaultStyle(s.fDefaultStyle),
      fResidueStreamID(s.fResidueStreamID),
      fModificationDate(s.fModificationDate),
      fPreviousModificationDate(s.fPreviousModificationDate),
      fStoredLength(s.fStoredLength),
      fAmbiguityCount(s.fAmbiguityCount),
      fContainsStop(s.fContainsStop),
      fKeepsPositions(s.fKeepsPositions) {
  fInfo->SetOwner(this);
  fWindow.resize(1024);
}

TSequence::~TSequence() {
  if (fChangeSnapshot != nullptr && fDocument != nullptr) fDocument->LeaveChange(*this);
  // A stream of storage its document let go of (a revert read the file into new storage) is
  // not freed: an id of the new storage may name another sequence's residues.
  if (fResidueStream != nullptr && fDocument != nullptr && !fWriteThrough && fDocument->HoldsBlockStream(*fResidueStream)) {
    try {
      fDocument->RunChange([this] { fDocument->DeleteBlockStream(fResidueStream.get()); });
    } catch (...) {
      // The document is going too, or its storage refused: the blocks stay unused.
    }
  }
}

// ---- Changes made whole or not at all ---------------------------------------------------------

struct TSequence::ChangeSnapshot {
  int16_t streamID = 0;
  int32_t firstNumber = 0;
  int32_t selectionStart = 0;
  int32_t selectionEnd = 0;
  int32_t storedLength = 0;
  int32_t ambiguityCount = 0;
  bool containsStop = false;
  bool direction = true;
  uint32_t modificationDate = 0;
  uint32_t previousModificationDate = 0;
  SequenceStyleRuns styleRuns;
  ResidueStyle defaultStyle;
  int32_t kindState = 0;
  // The window's dirty bytes (not yet in the store), in a buffer that can become the window.
  ResidueRange dirty;
  std::vector<uint8_t> dirtyBytes;
};

bool TSequence::KeepsResiduesInStore() const {
  return fDocument != nullptr && fResidueStream != nullptr && !fWriteThrough;
}

void TSequence::JoinStoreChange() {
  if (fChangeSnapshot != nullptr || !KeepsResiduesInStore() || !fDocument->IsChanging()) return;
  auto snapshot = std::make_unique<ChangeSnapshot>();
  snapshot->streamID = fResidueStreamID;
  snapshot->firstNumber = fFirstNumber;
  snapshot->selectionStart = fSelectionStart;
  snapshot->selectionEnd = fSelectionEnd;
  snapshot->storedLength = fStoredLength;
  snapshot->ambiguityCount = fAmbiguityCount;
  snapshot->containsStop = fContainsStop;
  snapshot->direction = fDirection;
  snapshot->modificationDate = fModificationDate;
  snapshot->previousModificationDate = fPreviousModificationDate;
  snapshot->styleRuns = fStyleRuns;
  snapshot->defaultStyle = fDefaultStyle;
  snapshot->kindState = GetKindState();
  if (fDirty.start < fDirty.end) {
    snapshot->dirty = fDirty;
    const uint8_t* from = fWindow.data() + (fDirty.start - fCached.start);
    snapshot->dirtyBytes.assign(from, from + (fDirty.end - fDirty.start));
    // Large enough to serve as a window as it is: taking it back then allocates nothing.
    snapshot->dirtyBytes.resize(std::max<size_t>(snapshot->dirtyBytes.size(), 1024));
  }
  fDocument->JoinChange(*this);
  fChangeSnapshot = std::move(snapshot);
}

template <class Edit>
void TSequence::Changing(Edit edit) {
  if (!KeepsResiduesInStore()) {
    edit();
    return;
  }
  fDocument->RunChange([&] {
    JoinStoreChange();
    edit();
  });
}

void TSequence::RunChange(const std::function<void()>& change) { Changing(change); }

void TSequence::StoreChangeCommitting() {
  if (KeepsResiduesInStore()) WriteBackDirty();
}

void TSequence::StoreChangeRolledBack() noexcept {
  if (fChangeSnapshot == nullptr) return;
  ChangeSnapshot& was = *fChangeSnapshot;
  if (fResidueStreamID != was.streamID && fDocument != nullptr) {
    // The edit moved the residues into another stream (one with larger blocks), which the
    // rollback took away: the old stream is there again.
    try {
      int16_t id = was.streamID;
      std::unique_ptr<CStream_AC> stream(fDocument->NewBlockStream(id, kSequenceBlockKind));
      fResidueStream = std::move(stream);
      fResidueStreamID = id;
    } catch (...) {
      // The stream object left cannot be used; reading the residues fails and says so.
    }
  }
  fFirstNumber = was.firstNumber;
  fSelectionStart = was.selectionStart;
  fSelectionEnd = was.selectionEnd;
  fStoredLength = was.storedLength;
  fAmbiguityCount = was.ambiguityCount;
  fContainsStop = was.containsStop;
  fDirection = was.direction;
  fModificationDate = was.modificationDate;
  fPreviousModificationDate = was.previousModificationDate;
  fStyleRuns = std::move(was.styleRuns);
  fDefaultStyle = was.defaultStyle;
  RestoreKindState(was.kindState);
  fLocked = {};
  fJustInserted = nullptr;
  if (was.dirty.start < was.dirty.end) {
    fWindow = std::move(was.dirtyBytes);
    fCached = fDirty = was.dirty;
  } else {
    fCached = fDirty = {};
  }
  NoteAllResiduesChanged();
  fPositionsDeferred = fKeepsPositions;
}

void TSequence::StoreChangeEnded() noexcept { fChangeSnapshot.reset(); }

TSequence* TSequence::NewOfSameKind() const { return new TSequence(*this, 0); }

void TSequence::ReplaceInfo(std::unique_ptr<TSequenceInfo> info) {
  fInfo = std::move(info);
  fInfo->SetOwner(this);
}

TSequenceInfo* TSequence::MakeInfo(const Str255& name) { return new TSequenceInfo(name); }

Str255 TSequence::GetName() const { return fInfo->GetName(); }
void TSequence::SetName(const Str255& name) { fInfo->SetName(name); }

TSequence* TSequence::Clone() const {
  TSequence* copy = NewOfSameKind();
  copy->fUniqueID = 0;
  return copy;
}

void TSequence::TakeUniqueIDFrom(MSequenceHost* host) {
  if (host != nullptr && (fUniqueID == 0 || host->IsUniqueIDUsed(fUniqueID)))
    fUniqueID = host->NewUniqueID();
}

void TSequence::TakeUniqueIDNotHeld(MSequenceHost& host, const std::function<bool(int32_t id)>& held) {
  // Each candidate is checked before the sequence takes it: a sequence in the tree asked about
  // would otherwise be found holding the candidate itself, and any id would pass.
  int32_t id = fUniqueID;
  while (id == 0 || held(id)) id = host.NewUniqueID();
  fUniqueID = id;
}

TSequence* TSequence::CloneForHandler(MSequenceHost* host) const {
  Require(host != nullptr);
  auto* self = const_cast<TSequence*>(this);
  self->FlushCache();
  std::unique_ptr<TSequence> copy(NewOfSameKind());
  copy->fUniqueID = fUniqueID;
  copy->fAmbiguityCount = fAmbiguityCount;
  if (fResidueStream != nullptr) {
    host->RunChange([&] {
      int16_t id = 0;
      copy->fResidueStream.reset(host->CopyBlockStream(*fResidueStream, id));
      copy->fResidueStreamID = id;
    });
  }
  copy->fDocument = host;
  copy->TakeUniqueIDFrom(host);
  copy->RebuildPositions();
  return copy.release();
}

TSequence* TSequence::CopyRange(MSequenceHost* host, int32_t start, int32_t end, int16_t flags) {
  Require(host != nullptr && fResidueStream != nullptr && start >= 0 && start <= end);
  Require(end <= GetLength(flags));
  if (fTextEditView != nullptr) TakeStyleRunsFromText(fStyleRuns, *fTextEditView);
  std::unique_ptr<TSequence> copy(NewOfSameKind());
  copy->fStyleRuns = SequenceStyleRuns();
  if ((flags & kLockUngapped) != 0) {
    int32_t first = start + fFirstNumber;
    if (fFirstNumber < 0 && first >= 0) ++first;
    copy->fFirstNumber = first;
  } else {
    copy->fFirstNumber = IndexToNumber(start);
  }
  // Style runs are kept in raw positions: cut the raw span the range covers, and for a copy
  // without gaps renumber the runs by residue.
  int32_t rawStart = start, rawEnd = end;
  const bool ungapped = (flags & kLockUngapped) != 0 && Positions() != nullptr;
  if (ungapped) {
    rawStart = UngappedToGapped(*Positions(), start);
    rawEnd = UngappedToGapped(*Positions(), end);
  }
  FitStyleRuns(fStyleRuns, GetLength(0), fDefaultStyle);
  CopyStyleRunsRange(copy->fStyleRuns, fStyleRuns, rawStart, rawEnd);
  if (ungapped) {
    auto& runs = copy->fStyleRuns.runs;
    std::vector<StyleRun> kept;
    for (StyleRun r : runs) {
      r.start = GappedToUngapped(*Positions(), r.start + rawStart) - start;
      if (!kept.empty() && r.start <= kept.back().start) continue;
      if (!kept.empty() && r.start >= end - start) break;
      kept.push_back(r);
    }
    runs = std::move(kept);
    if (!runs.empty()) runs.front().start = 0;
  }
  FlushCache();
  host->RunChange([&] {
    int16_t id = 0;
    copy->fResidueStream.reset(host->NewBlockStream(id, kSequenceBlockKind));
    copy->fResidueStreamID = id;
    copy->fDocument = host;
    copy->fUniqueID = host->NewUniqueID();
    copy->fResidueStream->SetSize(0);
    copy->SetStoredLength(end - start);
    uint8_t piece[kResiduePieceSize];
    for (int32_t a = start; a < end;) {
      int32_t n = std::min(kResiduePieceSize, end - a);
      GetResidues(piece, n, a, flags);
      copy->fResidueStream->SetPosition(a - start);
      copy->fResidueStream->WriteBytes(piece, n);
      a += n;
    }
  });
  copy->fStoredLength = end - start;
  MergeStyleRuns(copy->fStyleRuns);
  FitStyleRuns(copy->fStyleRuns, end - start, fDefaultStyle);
  if (fSelectionStart == start && fSelectionEnd == end && start < end) {
    copy->fSelectionStart = 0;
    copy->fSelectionEnd = end - start;
  } else {
    copy->fSelectionStart = copy->fSelectionEnd = 0;
  }
  copy->RebuildPositions();
  return copy.release();
}

// ---- Information, dates, selection ------------------------------------------------------------

void TSequence::AddMemoryUse(int32_t& memory, int32_t& disk, bool includeSelf) const {
  if (includeSelf) memory += int32_t(sizeof(TSequence));
  fInfo->AddMemorySize(memory);
  memory += int32_t(fStyleRuns.runs.size() * 6 + fStyleRuns.styles.size() * 10) + 24;
  memory += int32_t(fWindow.capacity());
  if (fResidueStream != nullptr) {
    memory += 32;
    disk += int32_t(std::min<int64_t>(fResidueStream->GetSize(), INT32_MAX));
  }
  if (fPositions != nullptr) memory += 34 + fPositions->GetCount() * 12;
}

void TSequence::GetSelection(int32_t& start, int32_t& end) const {
  if (fSelectionStart < fSelectionEnd) {
    start = fSelectionStart;
    end = fSelectionEnd;
  } else {
    start = 0;
    end = GetLength(0);
  }
}

void TSequence::SetStoredSelection(int32_t start, int32_t end) {
  fSelectionStart = start;
  fSelectionEnd = end;
}

void TSequence::MarkChanged(int32_t reason) {
  fAmbiguityCount = -1;
  if (reason == 101) {
    fModificationDate = fPreviousModificationDate;
  } else {
    fPreviousModificationDate = fModificationDate;
    fModificationDate = GetDateTime();
  }
  fInfo->TouchAndRefresh(true, true);
  RebuildPositions();
}

void TSequence::GetTypeName(Str255& name) const { name.clear(); }

// ---- Kind -------------------------------------------------------------------------------------

bool TSequence::IsValidResidue(uint8_t c) const {
  return fResidueTable != nullptr && fResidueTable[c] != 0;
}

bool TSequence::IsGap(uint8_t c) const { return gGapTable != nullptr && gGapTable[c] != 0; }

int32_t TSequence::CountAmbiguous(const uint8_t* buffer, int32_t length) const {
  int32_t n = 0;
  for (int32_t i = 0; i < length; ++i)
    if (IsAmbiguous(buffer[i])) ++n;
  return n;
}

void TSequence::FillRandomResidues(uint8_t*, int32_t) {}

int32_t TSequence::GetAmbiguityCount() {
  if (fAmbiguityCount >= 0 || fResidueStream == nullptr) return fAmbiguityCount;
  const int32_t length = GetStoredLength();
  int32_t count = 0;
  for (int32_t a = 0; a < length; a += kResiduePieceSize) {
    const int32_t m = std::min(a + kResiduePieceSize, length);
    const uint8_t* p = LockRange(a, m, true);
    count += CountAmbiguous(p, m - a);
    UnlockRange(false);
  }
  fAmbiguityCount = count;
  return count;
}

// ---- Styles -------------------------------------------------------------------------------------

SelectionFormat TSequence::GetSelectionFormat() const {
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  return GetStyleRunsFormat(fStyleRuns, start, end);
}

bool TSequence::ApplySelectionFormat(bool faceGiven, int32_t faceSet, int32_t faceMask,
                                     bool colorGiven, const RGBColor& color) {
  if (!faceGiven && !colorGiven) return false;
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  if (start >= end) return false;
  FitStyleRuns(fStyleRuns, GetLength(0), fDefaultStyle);
  ApplyStyleToRange(fStyleRuns, start, end, faceGiven, faceSet, faceMask, colorGiven, color);
  return true;
}

void TSequence::WriteStyleRuns(CStream_AC& stream) const {
  WriteResidueStyle(stream, fDefaultStyle);
  ::WriteStyleRuns(stream, fStyleRuns);
}

void TSequence::ReadStyleRuns(CStream_AC& stream) {
  try {
    fDefaultStyle = ReadResidueStyle(stream);
    ::ReadStyleRuns(stream, fStyleRuns, StreamVersionBeingRead());
  } catch (...) {
    ResetStyleRuns(fStyleRuns, fStoredLength, fDefaultStyle);
    throw;
  }
}

// ---- Stored record ----------------------------------------------------------------------------

void TSequence::WriteTo(CStream_AC& stream) const {
  auto* self = const_cast<TSequence*>(this);
  self->FlushCache();
  fInfo->WriteTo(stream);
  stream.WriteLong(fFirstNumber);
  WriteStyleRuns(stream);
  stream.WriteByte(fStoredFlagA ? 1 : 0);
  stream.WriteByte(fStoredFlagB ? 1 : 0);
  stream.WriteLong(fUniqueID);
  stream.WriteUnsignedLong(fModificationDate);
  stream.WriteShort(fResidueStreamID);
  stream.WriteLong(GetLength(kLockAnalysisT));
  stream.WriteLong(self->GetAmbiguityCount());
  stream.WriteByte(fKeepsPositions ? 1 : 0);
  stream.WriteLong(fSelectionStart);
  stream.WriteLong(fSelectionEnd);
  stream.WriteByte(GetContainsStop() ? 1 : 0);
  MStreamInfo* info = GetStreamInfo(stream);
  if (info != nullptr && info->IsSelfContained()) {
    const int32_t length = fResidueStream != nullptr ? GetStoredLength() : 0;
    stream.WriteLong(length);
    if (length > 0) self->ExportResidues(stream);
  }
}

void TSequence::ReadFrom(CStream_AC& stream) {
  const int32_t version = StreamVersionBeingRead();
  fInfo->ReadFrom(stream);
  fFirstNumber = stream.ReadLong();
  ReadStyleRuns(stream);
  fStoredFlagA = stream.ReadByte() != 0;
  fStoredFlagB = stream.ReadByte() != 0;
  fUniqueID = stream.ReadLong();
  fModificationDate = stream.ReadUnsignedLong();
  fResidueStreamID = stream.ReadShort();
  fStoredLength = stream.ReadLong();
  if (fStoredLength < 0) ThrowCException(badFileFormat);
  fAmbiguityCount = stream.ReadLong();
  if (version > 0) fKeepsPositions = stream.ReadByte() != 0;
  if (version > 5) {
    fSelectionStart = stream.ReadLong();
    fSelectionEnd = stream.ReadLong();
    fContainsStop = stream.ReadByte() != 0;
  } else {
    fContainsStop = true;
  }
  fPreviousModificationDate = fModificationDate;

  MStreamInfo* info = GetStreamInfo(stream);
  if (info == nullptr) return;  // a file stream: the caller attaches the residues
  MSequenceHost* host = SequenceHostOfStream(stream);
  if (info->IsSelfContained()) {
    Require(host != nullptr && fResidueStream == nullptr);
    fDocument = host;
    TakeUniqueIDFrom(host);
    host->RunChange([&] {
      int16_t id = 0;
      fResidueStream.reset(host->NewBlockStream(id, kSequenceBlockKind));
      fResidueStreamID = id;
      fResidueStream->SetSize(0);
    });
    NoteAllResiduesChanged();
    const int32_t count = stream.ReadLong();
    if (count < 0 || count > stream.GetRemaining()) ThrowCException(badFileFormat);
    // The runs read describe the residues about to be inserted: keep them out of the shift.
    SequenceStyleRuns runs = std::move(fStyleRuns);
    InitStyleRuns(fStyleRuns, 0, fDefaultStyle);
    InsertResiduesFromStream(stream, 0, count, 0);
    fStyleRuns = std::move(runs);
    FitStyleRuns(fStyleRuns, GetLength(0), fDefaultStyle);
  } else if (host != nullptr) {
    AttachToDocument(host);
  }
}

void TSequence::ExportText(CStream_AC& stream) {
  // A text file: its text in UTF-8, as the readers of text files take it (MacRomanFromTextFile).
  auto line = [&stream](const std::string& text) {
    const std::string utf8 = MacRomanToUTF8(text);
    stream.WriteBytes(utf8.data(), int64_t(utf8.size()));
    stream.WriteByte(0x0D);
  };
  line("$" + GetName());
  line("%" + std::to_string(fFirstNumber));
  if (GetKind() == kSequenceKindNucleotide) {
    line(std::string("#") + (IsCircular() ? "C" : "L"));
    line(std::string("@") + (IsRNA() ? "R" : "D"));
  } else {
    line("@P");
  }
  if (fResidueStream != nullptr) CopyResiduesAsText(stream, 0, GetLength(kLockAnalysis), kLockAnalysis);
  stream.WriteByte(0x0D);
  line("!");
  CHandleOwner notes(fInfo->GetCommentText());
  if (GetHandleSize(notes.Get()) > 0) line(HandleToString(notes.Get()));
  line("&");
}

bool TSequence::HoldsTheResiduesRead() {
  if (fResidueStream == nullptr) return true;
  auto storable = [this](uint8_t c) {
    if (IsGap(c)) return true;
    if (GetKind() == kSequenceKindNucleotide) return gDNAResidueTable[c] != 0 || gRNAResidueTable[c] != 0;
    return IsValidResidue(c) || c == AminoAcidIndexToLetter(kAminoAcidUnreadable);
  };
  FlushCache();
  const int64_t size = fResidueStream->GetSize();
  int64_t gaps = 0;
  uint8_t piece[kResiduePieceSize];
  fResidueStream->SetPosition(0);
  for (int64_t at = 0; at < size;) {
    const int32_t n = int32_t(std::min<int64_t>(kResiduePieceSize, size - at));
    fResidueStream->ReadBytes(piece, n);
    for (int32_t i = 0; i < n; ++i) {
      if (!storable(piece[i])) return false;
      gaps += IsGap(piece[i]) ? 1 : 0;
    }
    at += n;
  }
  return fStoredLength == size || fStoredLength == size - gaps;
}

// ---- Document and holder --------------------------------------------------------------------------

void TSequence::AttachToDocument(MSequenceHost* host) {
  if (host == nullptr) return;
  int16_t id = fResidueStreamID;
  std::unique_ptr<CStream_AC> stream;
  host->RunChange([&] { stream.reset(host->NewBlockStream(id, kSequenceBlockKind)); });
  fResidueStreamID = id;
  DropWindow();
  fDirty = {};
  fResidueStream = std::move(stream);
  NoteAllResiduesChanged();
  TakeUniqueIDFrom(host);
  fDocument = host;
  FitStyleRuns(fStyleRuns, GetLength(0), fDefaultStyle);
  DeferPositions();
}

void TSequence::AttachToFilePart(std::unique_ptr<CStream_AC> stream) {
  Require(stream != nullptr);
  DropWindow();
  fDirty = {};
  fResidueStream = std::move(stream);
  NoteAllResiduesChanged();
  fDocument = nullptr;
  FitStyleRuns(fStyleRuns, GetLength(0), fDefaultStyle);
  DeferPositions();
}

void TSequence::AdoptResidueStream(std::unique_ptr<CStream_AC> stream) {
  AttachToFilePart(std::move(stream));
}

// ---- Lengths and numbering ----------------------------------------------------------------------

int32_t TSequence::GetLength(int16_t flags) const {
  if ((flags & kLockUngapped) != 0 && Positions() != nullptr) return Positions()->UngappedLength();
  if (fResidueStream != nullptr) return int32_t(fResidueStream->GetSize());
  if (fTextEditView != nullptr) return fTextEditView->TextLength();
  return fStoredLength;
}

// ---- Text-edit view -------------------------------------------------------------------------------

// The text's residues go to the block stream in pieces of this size, straight from the text's
// stream: the text is read once, not a window at a time.
constexpr int32_t kTextCopyPieceSize = 1 << 16;

std::unique_ptr<CStream_AC> TSequence::CopyTextToBlockStream(TextCopy copy) {
  Require(fDocument != nullptr && fTextEditView != nullptr);
  int16_t id = fResidueStreamID;
  std::unique_ptr<CStream_AC> blocks;
  int32_t ambiguous = 0;
  int32_t length = 0;
  // The text's residues go into the stream whole or not at all. When the pane lets go of its text
  // afterwards, nothing could take this step back: a change it is part of keeps it at once. They
  // are counted on the way (a document written next stores the count of ambiguous residues, which
  // would otherwise read the text again).
  try {
    fDocument->RunChange([&] {
      blocks.reset(fDocument->NewBlockStream(id, kSequenceBlockKind));
      FlushCache();  // nothing of the window is held back: the text's stream is written through
      length = GetStoredLength();
      if (copy == TextCopy::kEveryBlock) {
        std::vector<uint8_t> piece(size_t(std::min(length, kTextCopyPieceSize)));
        for (int32_t a = 0; a < length; a += kTextCopyPieceSize) {
          const int32_t n = std::min(kTextCopyPieceSize, length - a);
          fResidueStream->SetPosition(a);
          fResidueStream->ReadBytes(piece.data(), n);
          ambiguous += CountAmbiguous(piece.data(), n);
        }
        fResidueStream->SetPosition(0);
        if (fDocument->OverwriteBlockStream(*blocks, *fResidueStream, length)) {
          fDocument->SettleChange();
          return;
        }
        ambiguous = 0;  // counted again as the pieces are written below
      }
      // The stream holds the text's base: only what the edits changed is moved and written.
      if (copy == TextCopy::kChangedPieces && fTextChanges.IsKnown() && id == fTextBaseStreamID &&
          fTextChanges.GetLength() == length && blocks->GetSize() == fTextChanges.GetBaseLength()) {
        ambiguous = WriteTextChangesTo(*blocks);
        fDocument->SettleChange();
        return;
      }
      // What the stream holds from before the text took the residues, or from the last time they
      // were stored: a piece it holds already is left as it is (after a few keystrokes, most of a
      // long sequence is), so that its blocks are neither written nor copied into the working file.
      const int64_t held = copy == TextCopy::kEveryBlock ? 0 : std::min<int64_t>(blocks->GetSize(), length);
      blocks->SetSize(length);
      std::vector<uint8_t> piece(size_t(std::min(length, kTextCopyPieceSize)));
      std::vector<uint8_t> stored(piece.size());
      for (int32_t a = 0; a < length;) {
        const int32_t n = std::min(kTextCopyPieceSize, length - a);
        fResidueStream->SetPosition(a);
        fResidueStream->ReadBytes(piece.data(), n);
        ambiguous += CountAmbiguous(piece.data(), n);
        blocks->SetPosition(a);
        if (a + n <= held) {
          blocks->ReadBytes(stored.data(), n);
          if (std::memcmp(stored.data(), piece.data(), size_t(n)) == 0) {
            a += n;
            continue;
          }
          blocks->SetPosition(a);
        }
        blocks->WriteBytes(piece.data(), n);
        a += n;
      }
      fDocument->SettleChange();
    });
  } catch (const CException_AC& e) {
    // The residues stay in the text, still edited there and shown as typed: the alert says so,
    // not that the document is as it was before the typing.
    if (e.GetMessage() == StorageMessageNumber(kMsgChangeNotMade))
      ThrowCException(e.GetError(), StorageMessageNumber(kMsgTypedResiduesKept));
    throw;
  }
  fResidueStreamID = id;
  fAmbiguityCount = ambiguous;
  TextStoredIn(id, length, ambiguous);
  TakeStyleRunsFromText(fStyleRuns, *fTextEditView);
  FitStyleRuns(fStyleRuns, int32_t(blocks->GetSize()), fDefaultStyle);
  return blocks;
}

void TSequence::TextStoredIn(int16_t streamID, int32_t length, int32_t ambiguity) {
  if (fTextEditView == nullptr || !fTextEditView->ReportsEdits() || streamID == 0) {
    fTextChanges.Forget();
    return;
  }
  fTextChanges.Reset(length);
  fTextBaseStreamID = streamID;
  fTextBaseAmbiguity = ambiguity;
}

std::unique_ptr<CStream_AC> TSequence::ReopenUnchangedBlockStream() {
  if (fDocument == nullptr || fTextEditView == nullptr || !fTextChanges.IsUnchanged() ||
      fTextEditView->TextLength() != fTextChanges.GetLength() || fTextBaseStreamID != fResidueStreamID ||
      !fDocument->HasBlockStream(fResidueStreamID))
    return nullptr;
  int16_t id = fResidueStreamID;
  std::unique_ptr<CStream_AC> blocks(fDocument->NewBlockStream(id, kSequenceBlockKind));
  if (id != fResidueStreamID || blocks->GetSize() != fTextChanges.GetBaseLength()) return nullptr;
  return blocks;
}

void TSequence::MoveStoredBytes(CStream_AC& stream, int32_t start, int32_t end, int32_t shift) {
  if (start >= end || shift == 0 || fDocument->MoveBlockStreamBytes(stream, start, end, shift)) return;
  // Piece by piece, from the end that the move leaves first.
  std::vector<uint8_t> piece(size_t(std::min(end - start, kTextCopyPieceSize)));
  for (int32_t done = 0; done < end - start;) {
    const int32_t n = std::min(kTextCopyPieceSize, end - start - done);
    const int32_t from = shift < 0 ? start + done : end - done - n;
    stream.SetPosition(from);
    stream.ReadBytes(piece.data(), n);
    stream.SetPosition(from + shift);
    stream.WriteBytes(piece.data(), n);
    done += n;
  }
}

int32_t TSequence::WriteTextChangesTo(CStream_AC& blocks) {
  struct Run {
    int32_t at = 0;  // in the text
    CTextChangeMap::Piece piece;
  };
  std::vector<Run> runs;
  int32_t at = 0;
  for (const CTextChangeMap::Piece& piece : fTextChanges.GetPieces()) {
    runs.push_back(Run{at, piece});
    at += piece.length;
  }
  const int32_t baseLength = fTextChanges.GetBaseLength();
  const int32_t length = fTextChanges.GetLength();
  std::vector<uint8_t> bytes(size_t(std::min(std::max(length, baseLength), kTextCopyPieceSize)));
  // Counts the ambiguous residues of the stream's or the text's bytes [from, to).
  auto count = [&](CStream_AC& stream, int32_t from, int32_t to) {
    int32_t n = 0;
    for (int32_t a = from; a < to;) {
      const int32_t m = std::min(kTextCopyPieceSize, to - a);
      stream.SetPosition(a);
      stream.ReadBytes(bytes.data(), m);
      n += CountAmbiguous(bytes.data(), m);
      a += m;
    }
    return n;
  };
  // The base's residues that the text no longer holds leave its count, read before the moves
  // write over them (the kept runs lie in the base in order).
  int32_t ambiguous = fTextBaseAmbiguity;
  if (ambiguous >= 0) {
    int32_t kept = 0;
    for (const Run& run : runs) {
      if (run.piece.base < 0) continue;
      ambiguous -= count(blocks, kept, run.piece.base);
      kept = run.piece.base + run.piece.length;
    }
    ambiguous -= count(blocks, kept, baseLength);
  }
  // The kept runs move to their places: those that move towards the start first, in order, then
  // those that move towards the end, from the last; neither writes over a run still to move.
  if (length > baseLength) blocks.SetSize(length);
  for (const Run& run : runs)
    if (run.piece.base >= 0 && run.at < run.piece.base)
      MoveStoredBytes(blocks, run.piece.base, run.piece.base + run.piece.length, run.at - run.piece.base);
  for (auto run = runs.rbegin(); run != runs.rend(); ++run)
    if (run->piece.base >= 0 && run->at > run->piece.base)
      MoveStoredBytes(blocks, run->piece.base, run->piece.base + run->piece.length, run->at - run->piece.base);
  if (length < baseLength) {
    // A block stream frees the blocks past its new end only when positioned beyond it.
    blocks.SetPosition(baseLength);
    blocks.SetSize(length);
  }
  // The new pieces from the text.
  for (const Run& run : runs) {
    if (run.piece.base >= 0) continue;
    for (int32_t a = run.at; a < run.at + run.piece.length;) {
      const int32_t m = std::min(kTextCopyPieceSize, run.at + run.piece.length - a);
      fResidueStream->SetPosition(a);
      fResidueStream->ReadBytes(bytes.data(), m);
      if (ambiguous >= 0) ambiguous += CountAmbiguous(bytes.data(), m);
      blocks.SetPosition(a);
      blocks.WriteBytes(bytes.data(), m);
      a += m;
    }
  }
  return ambiguous;
}

void TSequence::StoreTextEditResidues() {
  if (fTextEditView != nullptr) CopyTextToBlockStream();
}

void TSequence::StoreTextEditResiduesWhole() {
  if (fTextEditView != nullptr) CopyTextToBlockStream(TextCopy::kEveryBlock);
}

bool TSequence::StoreCachedResiduesWhole() {
  // A locked window may hold the residues as the lock shows them (complemented, upper-cased,
  // without their gaps) rather than as they are stored.
  if (!KeepsResiduesInStore() || fTextEditView != nullptr || fLockCount > 0) return false;
  const int32_t start = fCached.start;
  const int32_t end = std::min(fCached.end, GetStoredLength());
  if (start >= end) return false;
  // The window and its dirty bytes stay as they are: they hold what the stream now holds, and
  // when the change is taken back, the stream holds what it held before while the dirty bytes
  // still wait in the window to be written.
  bool stored = false;
  fDocument->RunChange(
      [&] { stored = fDocument->WriteBlockStreamBytesAfresh(*fResidueStream, start, fWindow.data(), end - start); });
  return stored;
}

void TSequence::SetTextEditView(MSequenceTextView* view) {
  if (fTextEditView != nullptr) {
    // The residues go back out of the text into the document's block stream. A text not edited
    // since the stream last held its residues goes back to that stream as it is: nothing is
    // stored, so nothing of the document's storage is written (its other pending writes stay
    // pending) and nothing can fail there.
    MSequenceTextView* old = fTextEditView;
    old->SetHighlightStates(0, 2);
    FlushCache();
    std::unique_ptr<CStream_AC> blocks = ReopenUnchangedBlockStream();
    if (blocks != nullptr) {
      fAmbiguityCount = fTextBaseAmbiguity;
      TakeStyleRunsFromText(fStyleRuns, *old);
      FitStyleRuns(fStyleRuns, int32_t(blocks->GetSize()), fDefaultStyle);
    } else {
      blocks = CopyTextToBlockStream();
    }
    fTextChanges.Forget();
    fResidueStream->SetSize(0);
    HoldResiduesIn(std::move(blocks), nullptr);
  }
  if (view == nullptr) return;
  view->SetActive(false, false);
  try {
    view->EmptyText();
    view->SetDefaultStyle(fDefaultStyle);
    const int32_t length = HasResidueStream() ? GetStoredLength() : 0;
    const int32_t growth = view->SetTextGrowth(std::max(16, length / 100));
    // The residues come from the document's block stream: the text's changes are mapped from it.
    const bool fromBlockStream = fDocument != nullptr && fResidueStream != nullptr && !fWriteThrough &&
                                 fResidueStreamID != 0 && fDocument->HoldsBlockStream(*fResidueStream);
    const int32_t ambiguity = fAmbiguityCount;
    std::unique_ptr<CStream_AC> text;
    try {
      text = view->NewTextStream();
      text->AddBigEndianFilter();
      if (HasResidueStream()) {
        FlushCache();
        // From here the pane holds the residues: what a change in progress did to them so far
        // is kept, since taking it back would no longer reach them.
        if (KeepsResiduesInStore() && fDocument->IsChanging()) fDocument->SettleChange();
        ExportResidues(*text);
      }
    } catch (...) {
      view->SetTextGrowth(growth);
      throw;
    }
    view->SetTextGrowth(growth);
    ApplyStyleRunsToText(fStyleRuns, *view);
    // The block stream object closes; its blocks stay in the document for the way back.
    HoldResiduesIn(std::move(text), view);
    fTextChanges.Forget();
    if (fromBlockStream) TextStoredIn(fResidueStreamID, length, ambiguity);
  } catch (...) {
    view->SetActive(true, true);
    throw;
  }
  view->SetActive(true, true);
  view->SetHighlightStates(0, 1);
}

void TSequence::DropTextEditView() {
  if (fTextEditView == nullptr) return;
  fTextChanges.Forget();
  std::unique_ptr<CStream_AC> blocks;
  if (fDocument != nullptr) {
    try {
      int16_t id = fResidueStreamID;
      blocks.reset(fDocument->NewBlockStream(id, kSequenceBlockKind));
    } catch (...) {
      // Without its stream the sequence holds no residues; it is about to go.
    }
  }
  HoldResiduesIn(std::move(blocks), nullptr);
}

void TSequence::HoldResiduesIn(std::unique_ptr<CStream_AC> stream, MSequenceTextView* view) {
  DropWindow();
  fDirty = {};
  fResidueStream = std::move(stream);
  fWriteThrough = view != nullptr;
  fTextEditView = view;
  NoteAllResiduesChanged();
}

int32_t TSequence::GetStoredLength() const {
  Require(fResidueStream != nullptr);
  return int32_t(fResidueStream->GetSize());
}

int32_t TSequence::IndexToNumber(int32_t raw) const {
  Require(raw >= 0 && raw <= GetLength(0));
  int32_t index = raw;
  if (fPositionsDeferred && raw <= kPrefixCountLimit) index = ResiduesBeforeByScan(raw);
  else if (Positions() != nullptr) index = GappedToUngapped(*Positions(), raw);
  return IndexToPosition(fFirstNumber, index, 0);
}

int32_t TSequence::ResiduesBeforeByScan(int32_t raw) const {
  Require(gGapTable != nullptr);
  std::vector<uint8_t> bytes(size_t(std::max(raw, 0)));
  ReadStoredResidues(0, raw, bytes.data());
  int32_t residues = 0;
  for (uint8_t b : bytes) residues += gGapTable[b] == 0 ? 1 : 0;
  return residues;
}

void TSequence::ReadStoredResidues(int32_t start, int32_t end, uint8_t* out) const {
  Require(fResidueStream != nullptr && start >= 0 && start <= end);
  if (start == end) return;
  if (fJustInserted != nullptr && start >= fJustInsertedRange.start && end <= fJustInsertedRange.end) {
    std::memcpy(out, fJustInserted + (start - fJustInsertedRange.start), size_t(end - start));
    return;
  }
  // What was changed in the window goes to the stream first; the window itself stays as it is.
  auto* self = const_cast<TSequence*>(this);
  if (fDirty.start < fDirty.end) self->Changing([self] { self->WriteBackDirty(); });
  Require(end <= GetStoredLength());
  fResidueStream->SetPosition(start);
  fResidueStream->ReadBytes(out, end - start);
}

void TSequence::DeferPositions() {
  if (fKeepsPositions && fResidueStream != nullptr) fPositionsDeferred = true;
  else RebuildPositions();
}

const TSequencePositions* TSequence::Positions() const {
  if (fPositionsDeferred) const_cast<TSequence*>(this)->RebuildPositions();
  return fPositions.get();
}

int32_t TSequence::NumberToIndex(int32_t number) const {
  int32_t index = PositionToIndex(fFirstNumber, number, 0);
  if (Positions() != nullptr) index = UngappedToGapped(*Positions(), index);
  return index;
}

bool TSequence::RebuildPositions() {
  fPositionsDeferred = false;
  if (!fKeepsPositions) return false;
  if (fResidueStream == nullptr) return false;
  if (fPositions == nullptr) {
    fPositions = std::make_unique<TSequencePositions>(this);
    fAllResiduesChanged = true;
  }
  try {
    bool changed = false;
    if (fAllResiduesChanged) {
      changed = fPositions->Rebuild();
    } else if (fResiduesChanged) {
      changed = fPositions->Update(fChangedRange.start, fChangedRange.end, fChangeShift);
    }
    fAllResiduesChanged = fResiduesChanged = false;
    fChangedRange = {};
    fChangeShift = 0;
    fContainsStop = fPositions->ContainsStop();
    return changed;
  } catch (...) {
    fPositions.reset();
    return false;
  }
}

void TSequence::NoteAllResiduesChanged() {
  fAllResiduesChanged = true;
  fResiduesChanged = false;
  fChangedRange = {};
  fChangeShift = 0;
}

void TSequence::NoteResiduesChanged(int32_t start, int32_t end) {
  if (fAllResiduesChanged || start >= end) return;
  if (!fResiduesChanged) {
    fChangedRange = {start, end};
  } else {
    fChangedRange.start = std::min(fChangedRange.start, start);
    fChangedRange.end = std::max(fChangedRange.end, end);
  }
  fResiduesChanged = true;
}

// Room of count bytes opened at position (count > 0), or the -count bytes before it removed:
// the bytes before the edit stay where they were and those after it move by count, and so does
// the end of the range changed before.
void TSequence::NoteResiduesShifted(int32_t position, int32_t count) {
  if (fAllResiduesChanged || count == 0) return;
  const int32_t editStart = std::min(position, position + count);
  const int32_t editEnd = position + count;
  if (!fResiduesChanged) {
    fChangedRange = {editStart, editEnd};
  } else {
    int32_t end = fChangedRange.end;
    if (count > 0 && end > position) end += count;
    else if (count < 0 && end > editEnd) end = std::max(end + count, editEnd);
    fChangedRange.start = std::min(fChangedRange.start, editStart);
    fChangedRange.end = std::max(end, editEnd);
  }
  fChangeShift += count;
  fResiduesChanged = true;
}

void TSequence::SetKeepsPositions(bool keep) {
  fKeepsPositions = keep;
  if (!keep) fPositions.reset();
  NoteAllResiduesChanged();
}

bool TSequence::GetContainsStop() const {
  return Positions() != nullptr ? Positions()->ContainsStop() : fContainsStop;
}

// ---- Cache window ---------------------------------------------------------------------------------

void TSequence::WriteWindow(int32_t start, int32_t end) {
  Require(start >= fCached.start && end <= fCached.end && start <= end &&
          size_t(end - fCached.start) <= fWindow.size());
  if (start == end) return;
  ++fOwnWrites;
  ScopeGuard written([this] { --fOwnWrites; });
  fResidueStream->SetPosition(start);
  fResidueStream->WriteBytes(fWindow.data() + (start - fCached.start), end - start);
  // Bytes written over in a text: new there (an append beyond its end was told as an insertion).
  if (fTextEditView != nullptr) fTextChanges.Written(start, end - start);
}

void TSequence::ReadWindow(int32_t start, int32_t end, int32_t windowStart) {
  if (start >= end) return;
  fResidueStream->SetPosition(start);
  fResidueStream->ReadBytes(fWindow.data() + (start - windowStart), end - start);
}

void TSequence::DropWindow() {
  fLocked = {};
  fCached = {};
}

void TSequence::WriteBackOutside(int32_t start, int32_t end) {
  if (fDirty.start < start) {
    int32_t e = std::min(fDirty.end, start);
    WriteWindow(fDirty.start, e);
    fDirty.start = e;
  }
  if (end < fDirty.end) {
    int32_t s = std::max(end, fDirty.start);
    WriteWindow(s, fDirty.end);
    fDirty.end = s;
  }
  if (fDirty.start >= fDirty.end) fDirty = {};
}

void TSequence::KeepOnlyDirtyBytes(int32_t windowStart) noexcept {
  fLocked = {};
  if (fDirty.start >= fDirty.end) {
    fCached = fDirty = {};
    return;
  }
  std::memmove(fWindow.data(), fWindow.data() + (fDirty.start - windowStart), size_t(fDirty.end - fDirty.start));
  fCached = fDirty;
}

uint8_t* TSequence::LockRange(int32_t start, int32_t end, bool read) {
  Require(fResidueStream != nullptr && start >= 0 && start <= end);
  JoinStoreChange();
  const int32_t W = end - start > 1023 ? end - start : 1024;
  int32_t c = start, d = end;
  const int32_t cs = fCached.start, ce = fCached.end;
  const bool haveCache = cs < ce;
  // Reuse cached bytes next to the request, within one window.
  if (haveCache && cs < c && c <= ce) c = std::min(c, std::max(cs, d - W));
  if (haveCache && cs <= d && d < ce) d = std::min(ce, std::max(d, c + W));
  // The dirty bytes that fall outside the new window are written back first, as a change: when
  // that fails, the window is as it was, dirty bytes and all.
  if (fDirty.start < fDirty.end && (fDirty.start < c || d < fDirty.end))
    Changing([&] { WriteBackOutside(c, d); });
  // The stream position of the window's first byte, for putting the dirty bytes back in order
  // when a later step fails.
  int32_t windowStart = haveCache ? cs : c;
  try {
    fLocked = {start, end};
    if (fWindow.size() < size_t(W)) fWindow.resize(size_t(W));
    uint8_t* w = fWindow.data();
    if (haveCache) {
      if (cs < c && ce >= d) {
        std::memmove(w, w + (c - cs), size_t(d - c));
      } else if (cs < c && c < ce && ce < d) {
        std::memmove(w, w + (c - cs), size_t(ce - c));
      } else if (c <= cs && cs < d && d <= ce) {
        std::memmove(w + (cs - c), w, size_t(d - cs));
      } else if (c < cs && ce <= d) {
        std::memmove(w + (cs - c), w, size_t(ce - cs));
      }
    }
    windowStart = c;
    if (fWindow.size() > size_t(W)) {
      fWindow.resize(size_t(W));
      if (fWindow.capacity() > 2 * size_t(W)) fWindow.shrink_to_fit();
    }
    if (read) {
      if (!haveCache || ce <= c || d <= cs) {
        ReadWindow(c, d, c);
      } else {
        if (c < cs) ReadWindow(c, std::min(cs, d), c);
        if (ce < d) ReadWindow(std::max(ce, c), d, c);
      }
    }
    ++fLockCount;
    fCached = {c, d};
    // Dirty bytes stay inside the window.
    if (fDirty.start < fDirty.end) {
      fDirty.start = std::max(fDirty.start, c);
      fDirty.end = std::min(fDirty.end, d);
      if (fDirty.start >= fDirty.end) fDirty = {};
    }
    return fWindow.data() + (fLocked.start - c);
  } catch (...) {
    // The bytes read are not to be trusted, but the dirty ones are not in the store yet.
    fLockCount = 0;
    KeepOnlyDirtyBytes(windowStart);
    throw;
  }
}

void TSequence::UnlockRange(bool modified) {
  Require(!fWindow.empty());
  if (modified && fLocked.start < fLocked.end) {
    if (fQuietEdits == 0) NoteResiduesChanged(fLocked.start, fLocked.end);
    if (fDirty.start >= fDirty.end) {
      fDirty = fLocked;
    } else {
      fDirty.start = std::min(fDirty.start, fLocked.start);
      fDirty.end = std::max(fDirty.end, fLocked.end);
    }
  }
  if (fLockCount > 0) --fLockCount;
  if (modified && fWriteThrough) FlushCache();
}

void TSequence::WriteBackDirty() {
  if (fResidueStream != nullptr && fDirty.start < fDirty.end) {
    WriteWindow(fDirty.start, fDirty.end);
  }
  fDirty = {};
}

void TSequence::FlushCache() {
  if (fResidueStream == nullptr) return;
  if (fDirty.start < fDirty.end) Changing([this] { WriteBackDirty(); });
  if (fDocument != nullptr && !fWriteThrough) {
    try {
      fDocument->FlushBlockStream(*fResidueStream);
    } catch (...) {
      // A failed flush of the document's stream leaves the bytes in its cache (and fails the
      // change in progress, which is then taken back): nothing is lost.
    }
  }
}

void TSequence::SetStoredLength(int32_t length) {
  Changing([&] { ChangeStoredLength(length); });
}

void TSequence::ChangeStoredLength(int32_t length) {
  Require(fResidueStream != nullptr && length >= 0);
  const int64_t current = fResidueStream->GetSize();
  if (length > current && fDocument != nullptr && !fWriteThrough) {
    // The document may move the residues into a stream with larger blocks. Positions stay, so
    // the window and its dirty bytes are as valid for the new stream as they were for the old.
    int16_t id = fResidueStreamID;
    if (CStream_AC* larger = fDocument->MakeRoomInBlockStream(*fResidueStream, id, length)) {
      fResidueStream.reset(larger);
      fResidueStreamID = id;
    }
  }
  // A block stream frees the blocks past its new end only when positioned beyond it.
  if (length < current) fResidueStream->SetPosition(current);
  {
    ++fOwnWrites;
    ScopeGuard written([this] { --fOwnWrites; });
    fResidueStream->SetSize(length);
  }
  if (fQuietEdits == 0) NoteResiduesShifted(int32_t(current), length - int32_t(current));
  auto clip = [length](ResidueRange& r) {
    r.start = std::min(r.start, length);
    r.end = std::min(r.end, length);
  };
  clip(fLocked);
  clip(fCached);
  clip(fDirty);
  if (fDirty.start >= fDirty.end) fDirty = {};
}

void TSequence::NoteTextEdit(int32_t offset, int32_t distance) {
  if (distance > 0) fTextChanges.Inserted(offset, distance);
  else fTextChanges.Removed(offset, -distance);
  if (fOwnWrites > 0 || distance == 0) return;
  DropWindow();
  fDirty = {};
  // Insertion opens room at the offset; a deletion removes the -distance characters after it.
  if (distance > 0) NoteResiduesShifted(offset, distance);
  else NoteResiduesShifted(offset - distance, distance);
}

void TSequence::ResetCache() {
  DropWindow();
  fDirty = {};
}

void TSequence::InvalidateCache() {
  DropWindow();
  fDirty = {};
  NoteAllResiduesChanged();
}

// ---- Residue access --------------------------------------------------------------------------

namespace {

// Upper-cases the lower-case letters of the range that are no gap symbols. Only letters change:
// clearing bit 0x20 of other bytes would turn the stop symbol and marks into unrelated characters.
// Stored residues are mostly upper case already, so the range is looked at eight bytes at a time
// and eight without a lower-case letter are passed over in one test.
void UpperCaseLetters(uint8_t* p, int32_t count) {
  const uint8_t* gaps = gGapTable;
  auto change = [&](int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
      const uint8_t b = p[i];
      if (uint8_t(b - 'a') < 26 && (gaps == nullptr || gaps[b] == 0)) p[i] = uint8_t(b - 0x20);
    }
  };
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (LowerCaseLetterBytes(word) != 0) change(i, i + 8);
  }
  change(i, count);
}

}  // namespace


uint8_t* TSequence::LockResidues(int32_t start, int32_t end, int16_t flags) {
  Require(fResidueStream != nullptr);
  fLockAltered = false;
  if ((flags & kLockAnalysis) != 0) FlushCache();
  const int32_t count = end - start;
  int32_t s = start, e = end;
  if ((flags & kLockUngapped) != 0 && Positions() != nullptr) {
    s = UngappedToGapped(*Positions(), start);
    e = UngappedToGapped(*Positions(), end);
  }
  uint8_t* p = LockRange(s, e, true);
  int16_t recorded = flags;
  if ((flags & kLockUngapped) != 0) {
    Require(gGapTable != nullptr);
    int32_t kept = CompactByTable(p, e - s, gGapTable, 1);
    if (kept == e - s) recorded = int16_t(recorded & ~kLockUngapped);
  }
  if ((flags & kLockUpperCase) != 0) UpperCaseLetters(p, count);
  fLastLockFlags = recorded;
  if ((recorded & kLockAnalysis) != 0) fLockAltered = true;
  return p;
}

void TSequence::UnlockResidues() {
  UnlockRange(false);
  if (fLockAltered) {
    DropWindow();
    fLockAltered = false;
  }
}

int32_t TSequence::GetResidues(void* destination, int32_t count, int32_t start, int16_t flags) {
  Require(fResidueStream != nullptr && count >= 0 && start >= 0 &&
          start + count <= GetLength(flags));
  auto* out = static_cast<uint8_t*>(destination);
  for (int32_t done = 0; done < count;) {
    int32_t n = std::min(kResiduePieceSize, count - done);
    const uint8_t* p = LockResidues(start + done, start + done + n, flags);
    CResidueUnlocker unlock(this);
    std::memcpy(out + done, p, size_t(n));
    done += n;
  }
  return start + count;
}

void TSequence::CopyResiduesToStream(CStream_AC& stream, int32_t start, int32_t count,
                                     int16_t flags) {
  for (int32_t done = 0; done < count;) {
    int32_t n = std::min(kResiduePieceSize, count - done);
    const uint8_t* p = LockResidues(start + done, start + done + n, flags);
    CResidueUnlocker unlock(this);
    stream.WriteBytes(p, n);
    done += n;
  }
}

void TSequence::CopyResiduesAsText(CStream_AC& stream, int32_t start, int32_t count, int16_t flags) {
  std::vector<uint8_t> piece(size_t(std::clamp(count, 0, kResiduePieceSize)));
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(kResiduePieceSize, count - done);
    const uint8_t* p = LockResidues(start + done, start + done + n, flags);
    {
      CResidueUnlocker unlock(this);
      std::memcpy(piece.data(), p, size_t(n));
    }
    StopsToText(piece.data(), size_t(n));
    stream.WriteBytes(piece.data(), n);
    done += n;
  }
}

int32_t TSequence::ExportResiduesAsText(CStream_AC& stream) {
  const int32_t length = GetStoredLength();
  CopyResiduesAsText(stream, 0, length, 0);
  return length;
}

int32_t TSequence::ExportResidues(CStream_AC& stream) {
  const int32_t length = GetStoredLength();
  for (int32_t a = 0; a < length; a += kResiduePieceSize) {
    const int32_t m = std::min(a + kResiduePieceSize, length);
    const uint8_t* p = LockRange(a, m, true);
    try {
      stream.WriteBytes(p, m - a);
    } catch (...) {
      UnlockRange(false);
      throw;
    }
    UnlockRange(false);
  }
  return length;
}

void TSequence::ImportResidues(CStream_AC& stream) {
  Changing([&] {
    Require(fResidueStream != nullptr && fResidueTable != nullptr);
    InvalidateCache();
    SetStoredLength(0);
    int64_t remaining = stream.GetRemaining();
    int32_t kept = 0;
    uint8_t piece[kResiduePieceSize];
    while (remaining > 0) {
      int32_t n = int32_t(std::min<int64_t>(kResiduePieceSize, remaining));
      stream.ReadBytes(piece, n);
      remaining -= n;
      TakeTextStops(piece, size_t(n));
      int32_t k = CompactByTable(piece, n, fResidueTable, 0);
      if (k == 0) continue;
      SetStoredLength(kept + k);
      uint8_t* p = LockRange(kept, kept + k, false);
      std::memcpy(p, piece, size_t(k));
      UnlockRange(true);
      kept += k;
    }
    FlushCache();
    ResetStyleRuns(fStyleRuns, kept, fDefaultStyle);
    fStoredLength = kept;
    fAmbiguityCount = -1;  // all residues replaced: counted again when asked
    RebuildPositions();
  });
}

int32_t TSequence::StripGaps(uint8_t* buffer, int32_t length) const {
  Require(gGapTable != nullptr);
  return CompactByTable(buffer, length, gGapTable, 1);
}

int32_t TSequence::StripInvalidResidues(uint8_t* buffer, int32_t length) const {
  Require(fResidueTable != nullptr);
  return CompactByTable(buffer, length, fResidueTable, 0);
}

// ---- Editing --------------------------------------------------------------------------------------

template <class Edit>
void TSequence::QuietEdit(Edit edit) {
  ++fQuietEdits;
  try {
    edit();
  } catch (...) {
    --fQuietEdits;
    NoteAllResiduesChanged();
    throw;
  }
  --fQuietEdits;
}

int32_t TSequence::MoveResidues(int32_t start, int32_t end, int32_t shift) {
  const int32_t stored = GetStoredLength();
  Require(start >= 0 && start < stored && end > 0 && end <= stored && start <= end);
  Require(fResidueStream->GetSize() >= int64_t(end) + shift && start + shift >= 0);
  auto relabel = [this, shift]() {
    fLocked.start += shift;
    fLocked.end += shift;
    fCached.start += shift;
    fCached.end += shift;
    if (fDirty.start < fDirty.end) {
      fDirty.start += shift;
      fDirty.end += shift;
    }
    UnlockRange(true);
  };
  // Each piece is relabelled whole: the window must hold exactly the piece and no dirty bytes
  // of other positions, so what the window held is written back and dropped first.
  auto lockPiece = [this](int32_t a, int32_t b) {
    WriteBackDirty();
    DropWindow();
    LockRange(a, b, true);
  };
  const bool noted = fQuietEdits == 0;
  Changing([&] {
    QuietEdit([&] {
      if (KeepsResiduesInStore()) {
        // The document's block stream moves the residues where they lie, each block read and
        // written once, without passing them through the window.
        WriteBackDirty();
        DropWindow();
        if (fDocument->MoveBlockStreamBytes(*fResidueStream, start, end, shift)) return;
      }
      if (shift < 0) {
        for (int32_t a = start; a < end;) {
          int32_t m = std::min(a + kMovePieceSize, end);
          lockPiece(a, m);
          relabel();
          a = m;
        }
      } else if (shift > 0) {
        for (int32_t b = end; b > start;) {
          int32_t a = std::max(b - kMovePieceSize, start);
          lockPiece(a, b);
          relabel();
          b = a;
        }
      }
    });
  });
  if (noted) NoteResiduesChanged(std::min(start, start + shift), std::max(end, end + shift));
  return start + shift;
}

void TSequence::ShiftResidues(int32_t p, int32_t n) {
  Changing([&] {
    Require(fResidueStream != nullptr);
    const int32_t L = GetStoredLength();
    Require(p >= 0 && p <= L && (n >= 0 || p + n >= 0));
    QuietEdit([&] {
      if (n > 0) SetStoredLength(L + n);
      if (p < L && n != 0) MoveResidues(p, L, n);
      if (n < 0) SetStoredLength(L + n);
    });
    NoteResiduesShifted(p, n);
    // Residues came or went: the cached count of ambiguous ones no longer holds (a sequence read
    // from a file would otherwise keep the 0 it was made with, whatever its residues).
    if (n != 0) fAmbiguityCount = -1;
    FitStyleRuns(fStyleRuns, fStyleRuns.length, fDefaultStyle);
    ShiftStyleRuns(fStyleRuns, p, n);
  });
}

// Room is filled through the cache window in pieces that end on multiples of 64 KB in the stream:
// the residue stream then takes whole blocks (every block size divides 64 KB), which it need not
// read before overwriting them. A piece that ended inside a block would have the stream read that
// block's old bytes first, once for every piece.
constexpr int32_t kFillPieceSize = 1 << 16;

template <class Fill>
void TSequence::FillRoom(int32_t position, int32_t count, Fill fill) {
  ShiftResidues(position, count);
  const int32_t end = position + count;
  for (int32_t a = position; a < end;) {
    int32_t m = int32_t(std::min<int64_t>((int64_t(a) / kFillPieceSize + 1) * kFillPieceSize, end));
    uint8_t* p = LockRange(a, m, false);
    try {
      fill(p, a - position, m - a);
    } catch (...) {
      UnlockRange(false);
      throw;
    }
    UnlockRange(true);
    a = m;
  }
}

void TSequence::InsertResidues(int32_t position, const void* bytes, int32_t count) {
  Changing([&] {
    Require(fResidueStream != nullptr && position >= 0 && position <= GetStoredLength() &&
            count >= 0 && (bytes != nullptr || count == 0));
    if (count == 0) return;
    const auto* src = static_cast<const uint8_t*>(bytes);
    FillRoom(position, count,
             [src](uint8_t* p, int32_t offset, int32_t n) { std::memcpy(p, src + offset, size_t(n)); });
    // The table's scan of the new residues reads them from the caller's bytes, which the stream now
    // holds at [position, position + count).
    fJustInserted = src;
    fJustInsertedRange = {position, position + count};
    try {
      RebuildPositions();
    } catch (...) {
      fJustInserted = nullptr;
      throw;
    }
    fJustInserted = nullptr;
  });
}

void TSequence::InsertResiduesFromStream(CStream_AC& stream, int32_t position, int32_t count,
                                         int16_t flags) {
  Changing([&] {
    Require(fResidueStream != nullptr && count >= 0);
    if ((flags & kLockUngapped) != 0 && Positions() != nullptr && position > 0)
      position = UngappedToGapped(*Positions(), position);
    Require(position >= 0 && position <= GetStoredLength());
    if (count > 0) {
      FillRoom(position, count,
               [&stream](uint8_t* p, int32_t, int32_t n) { stream.ReadBytes(p, n); });
    }
    RebuildPositions();
  });
}

void TSequence::DeleteRange(int32_t start, int32_t count, int16_t flags) {
  Changing([&] {
    Require(fResidueStream != nullptr && start >= 0 && count >= 0);
    int32_t end = start + count;
    if ((flags & kLockUngapped) != 0 && Positions() != nullptr) {
      const int32_t ungapped = Positions()->UngappedLength();
      Require(end <= ungapped);
      if (start > 0) start = UngappedToGapped(*Positions(), start);
      end = end < ungapped ? UngappedToGapped(*Positions(), end) : GetStoredLength();
    }
    Require(end <= GetStoredLength() && start <= end);
    if (end > start) ShiftResidues(end, start - end);
    RebuildPositions();
  });
}

void TSequence::InsertFill(int32_t position, uint8_t byte, int32_t count) {
  Changing([&] {
    Require(fResidueStream != nullptr && position >= 0 && position <= GetStoredLength() &&
            count >= 0);
    if (count == 0) return;
    FillRoom(position, count, [byte](uint8_t* p, int32_t, int32_t n) { std::memset(p, byte, size_t(n)); });
  });
}

void TSequence::InsertRandomResidues(int32_t position, int32_t count) {
  Changing([&] {
    Require(fResidueStream != nullptr && position >= 0 && position <= GetStoredLength() &&
            count >= 0);
    if (count == 0) return;
    FillRoom(position, count, [this](uint8_t* p, int32_t, int32_t n) { FillRandomResidues(p, n); });
  });
}

void TSequence::RemoveGaps(int32_t start, int32_t end) {
  Changing([&] {
    Require(fResidueStream != nullptr && gGapTable != nullptr);
    Require(start >= 0 && end <= GetStoredLength());
    if (start < end) {
      FlushCache();
      int32_t removed = 0;
      for (int32_t a = start; a < end;) {
        const int32_t m = std::min(a + kResiduePieceSize, end);
        WriteBackDirty();
        DropWindow();
        uint8_t* p = LockRange(a, m, true);
        const int32_t k = CompactByTable(p, m - a, gGapTable, 1);
        if (removed == 0 && k == m - a) {
          UnlockRange(false);
        } else {
          // The k kept bytes are now the positions from a - removed on.
          const int32_t dropped = m - a - k;
          fLocked.start -= removed;
          fCached.start -= removed;
          fLocked.end -= removed + dropped;
          fCached.end -= removed + dropped;
          if (fDirty.start < fDirty.end) {
            fDirty.start = std::max(fDirty.start, fCached.start);
            fDirty.end = std::min(fDirty.end, fCached.end);
            if (fDirty.start >= fDirty.end) fDirty = {};
          }
          removed += dropped;
          UnlockRange(true);
        }
        a = m;
      }
      if (removed > 0) ShiftResidues(end, -removed);
    }
    RebuildPositions();
  });
}

// ---- Search -------------------------------------------------------------------------------------

int16_t TSequence::FindPattern(const MSequenceSearchPattern& pattern, int32_t from, int32_t to,
                               bool backwards, int32_t& position) {
  Require(to >= from && to <= GetLength(kLockAnalysis));
  const int32_t d = std::max<int32_t>(1, pattern.MinimumLength());
  const int16_t flags = pattern.UsesWrittenU() ? kLockAnalysis : kLockAnalysisT;
  const int32_t W = to - from > 1024 ? std::max(1024, 2 * d) : 1024;
  int16_t result = 1;
  if (to - from < d) return 1;
  // Searches one window a..b; a hit's position is made absolute.
  auto searchWindow = [&](int32_t a, int32_t b) {
    const uint8_t* p = LockResidues(a, b, flags);
    CResidueUnlocker unlock(this);
    int32_t found = 0;
    int16_t r = pattern.Search(p, b - a, found);
    if (r == 0) position = a + found;
    return r;
  };
  do {
    if (backwards) {
      // The next window overlaps this one by d - 1 so that matches across the border are found.
      const int32_t s = std::max(from, to - W);
      result = searchWindow(s, to);
      if (result != 0) to = s + d - 1;
    } else {
      const int32_t e = std::min(from + W, to);
      result = searchWindow(from, e);
      if (result != 0) from = e + 1 - d;
    }
  } while (result == 1 && to - from >= d);
  return result;
}

int16_t TSequence::FindPatternThroughOrigin(const MSequenceSearchPattern& pattern, int32_t firstStart,
                                            int32_t lastStart, int32_t& position) {
  const int32_t d = std::max<int32_t>(1, pattern.MinimumLength());
  const int16_t flags = pattern.UsesWrittenU() ? kLockAnalysis : kLockAnalysisT;
  const int32_t length = GetLength(flags);
  if (!IsCircular() || d < 2 || length < d) return 1;
  // Only a start in the last d - 1 residues reaches past the end.
  firstStart = std::max(firstStart, length - d + 1);
  lastStart = std::min(lastStart, length - 1);
  if (firstStart > lastStart) return 1;
  // The residues from the first start round through the origin to the last start's match end.
  const int32_t tail = length - firstStart;
  const int32_t head = lastStart + d - length;
  std::string text(size_t(tail + head), '\0');
  GetResidues(text.data(), tail, firstStart, flags);
  GetResidues(text.data() + tail, head, 0, flags);
  int32_t found = 0;
  if (pattern.Search(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), found) != 0) return 1;
  position = firstStart + found;
  return 0;
}

// ---- Quick sequence stream -----------------------------------------------------------------------

TQuickSequenceStream::TQuickSequenceStream(TSequence* sequence, int32_t start, int32_t end)
    : TAbstractSequenceStream(sequence != nullptr ? sequence->GetKind() : int16_t(0),
                              sequence != nullptr && sequence->IsCircular(),
                              sequence != nullptr && sequence->IsRNA()),
      fSequence(sequence), fStart(start), fEnd(end), fPosition(start),
      fSnapshotLength(sequence != nullptr ? sequence->GetLength(kLockAnalysisT) : 0) {}

void TQuickSequenceStream::SetPosition(int32_t position) {
  fPosition = std::clamp(position, fStart, fEnd);
}

void TQuickSequenceStream::Read(void* buffer, int32_t count) {
  Require(fSequence != nullptr && count >= 0 &&
          fSequence->GetLength(kLockAnalysisT) == fSnapshotLength);
  auto* out = static_cast<uint8_t*>(buffer);
  if (fSequence->IsCircular() && fSnapshotLength > 0) {
    int32_t done = 0;
    int32_t at = fPosition % fSnapshotLength;
    while (done < count) {
      int32_t n = std::min(count - done, fSnapshotLength - at);
      fSequence->GetResidues(out + done, n, at, kLockAnalysisT);
      done += n;
      at = 0;
    }
  } else {
    fSequence->GetResidues(out, count, fPosition, kLockAnalysisT);
  }
  fPosition += count;
}

uint8_t TQuickSequenceStream::ReadResidue() {
  uint8_t c = 0;
  Read(&c, 1);
  return c;
}
