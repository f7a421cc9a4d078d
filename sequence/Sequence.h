// One biological sequence: name and notes, residues, first position number, per-residue styles,
// a stored selection, a unique id and dates. The residues are bytes of a random-access stream
// (normally a block stream of the owning document) reached only by locking a range into one cache
// window per sequence; writes collect in a dirty range and are written back when the window moves
// or is flushed, so memory stays at one window whatever the sequence's length.
//
// Every edit of the residues is made whole or not at all (RunChange): it runs as one change of the
// document's storage, which the sequence joins before it alters anything, noting its length,
// styles, dates and the dirty bytes of its window. When the edit fails (the disk is full), the
// storage is taken back and so is all of that: the residues are as they were and the failure
// passes on. Writing back dirty bytes is a change of its own, so bytes the disk refuses stay in the
// window rather than being lost.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/Dependencies.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "sequence/SequenceHost.h"
#include "sequence/SequencePositions.h"
#include "sequence/SequenceStream.h"
#include "sequence/StyleRuns.h"
#include "sequence/TextChangeMap.h"

class CStream_AC;
class MSequenceTextView;
class TSequenceInfo;

// Lock flags of TSequence::LockResidues.
enum : int16_t {
  kLockUngapped = 1,  // positions are ungapped indexes; the window holds residues only
  kLockUpperCase = 2, // letters upper-cased
  kLockRNAAsT = 4,    // RNA's U shown as T (nucleotides)
  kLockAnalysis = 3,
  kLockAnalysisT = 7,
};

// Sequence kinds by number.
enum : int16_t { kSequenceKindNone = 0, kSequenceKindNucleotide = 1, kSequenceKindPeptide = 2 };

// The search pattern of the editor's find: the shortest text it matches, its search of a
// residue buffer (0 found with the position inside the buffer, 1 not found, 2 text empty or
// shorter than the pattern) and whether U is searched as written.
class MSequenceSearchPattern {
 public:
  virtual ~MSequenceSearchPattern() = default;
  virtual int32_t MinimumLength() const = 0;
  virtual int16_t Search(const uint8_t* buffer, int32_t length, int32_t& position) const = 0;
  virtual bool UsesWrittenU() const = 0;
};

// The version of the stream being read, set by the version-stamp readers; the sequence record
// and its style runs read older layouts by it. The application installs its provider.
using StreamVersionProvider = int32_t (*)();
void SetStreamVersionProvider(StreamVersionProvider provider);
int32_t StreamVersionBeingRead();

struct ResidueRange {
  int32_t start = 0;
  int32_t end = 0;
  bool Empty() const { return start >= end; }
};

class TSequence : public TObject, public MDependable_AC, public MStreamable_AC, private MStoreChangeParticipant {
 public:
  explicit TSequence(const Str255& name = {});
  ~TSequence() override;
  TSequence(const TSequence&) = delete;
  TSequence& operator=(const TSequence&) = delete;

  // ---- Copies ----
  // A copy bound to another document, with its own copy of the residue stream.
  virtual TSequence* CloneForHandler(MSequenceHost* host) const;
  // A description of the sequence without residues (no document, no stream).
  virtual TSequence* Clone() const;
  // A new sequence in the document holding start..end (ungapped indexes with flag 1).
  virtual TSequence* CopyRange(MSequenceHost* host, int32_t start, int32_t end, int16_t flags);

  // ---- Information ----
  virtual TSequenceInfo* MakeInfo(const Str255& name);
  TSequenceInfo* GetInfo() const { return fInfo.get(); }
  Str255 GetName() const;
  void SetName(const Str255& name);
  virtual void AddMemoryUse(int32_t& memory, int32_t& disk, bool includeSelf) const;
  virtual void GetSelection(int32_t& start, int32_t& end) const;
  void SetStoredSelection(int32_t start, int32_t end);
  virtual void MarkChanged(int32_t reason);
  virtual uint32_t GetModificationDate() const { return fModificationDate; }
  uint32_t GetPreviousModificationDate() const { return fPreviousModificationDate; }
  virtual int32_t GetUniqueID() const { return fUniqueID; }
  // Takes ids from the host until it has one that is not 0 and that `held` does not answer true
  // for: a tree whose host does not know its entries (a notebook's figure) keeps each entry's id
  // its own, which the host's count could otherwise give again to a sequence made there. The
  // sequence keeps its id while the candidates are asked about.
  void TakeUniqueIDNotHeld(MSequenceHost& host, const std::function<bool(int32_t id)>& held);
  virtual void GetTypeName(Str255& name) const;

  // ---- Stored record ----
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // Tagged text: $name, %first number, #C/L and @R/D (nucleotides) or @P, residues, !, notes, &;
  // the name and notes in UTF-8, the residues as text (a stop as '*').
  virtual void ExportText(CStream_AC& stream);

  // ---- Kind ----
  virtual bool IsValidResidue(uint8_t c) const;
  virtual bool IsGap(uint8_t c) const;
  virtual uint8_t GetStopSymbol() const { return '0'; }
  // Text read from elsewhere into this sequence's residues: a peptide takes '*' as its stop
  // (ResidueTables.h); a nucleotide has no stop letter and keeps the text as it is.
  virtual void TakeTextStops(uint8_t* bytes, size_t count) const {
    (void)bytes;
    (void)count;
  }
  virtual uint8_t GetUnknownResidue() const { return ' '; }
  virtual int32_t GetAmbiguityCount();
  virtual int16_t GetKind() const { return kSequenceKindNone; }
  virtual bool IsCircular() const { return false; }
  // The strand the residues read along: true (forward) when the sequence is made; reversing the
  // whole sequence turns it. The editor's overview draws its arrow head by it. Not stored.
  bool GetDirection() const { return fDirection; }
  void SetDirection(bool forward) { fDirection = forward; }
  virtual bool IsRNA() const { return false; }
  virtual bool IsAmbiguous(uint8_t) const { return false; }
  virtual int32_t CountAmbiguous(const uint8_t* buffer, int32_t length) const;
  virtual void FillRandomResidues(uint8_t* buffer, int32_t length);
  const uint8_t* GetResidueTable() const { return fResidueTable; }

  // ---- Styles ----
  SequenceStyleRuns& GetStyleRuns() { return fStyleRuns; }
  const SequenceStyleRuns& GetStyleRuns() const { return fStyleRuns; }
  const ResidueStyle& GetDefaultStyle() const { return fDefaultStyle; }
  void SetDefaultStyle(const ResidueStyle& style) { fDefaultStyle = style; }
  // The selection's format as the Format menu's attributes, and a face/colour applied to it.
  virtual SelectionFormat GetSelectionFormat() const;
  virtual bool ApplySelectionFormat(bool faceGiven, int32_t faceSet, int32_t faceMask,
                                    bool colorGiven, const RGBColor& color);
  virtual void ReadStyleRuns(CStream_AC& stream);
  virtual void WriteStyleRuns(CStream_AC& stream) const;

  // ---- Document and residue holder ----
  void AttachToDocument(MSequenceHost* host);
  MSequenceHost* GetDocument() const { return fDocument; }
  // Makes a read-only stream over a part of a closed file the residue stream (the caller opens
  // it at the located byte range with the big-endian filter).
  virtual void AttachToFilePart(std::unique_ptr<CStream_AC> stream);
  // Makes any stream the residue stream (free-standing sequences, tests, tools).
  void AdoptResidueStream(std::unique_ptr<CStream_AC> stream);
  bool HasResidueStream() const { return fResidueStream != nullptr; }
  // Reads the residue stream through, as a reader that takes stored data whole does: false when it
  // holds a byte no sequence of the kind holds (a residue of either nucleic alphabet, or of the
  // peptide alphabet with the unreadable codon's '?', or a gap), or a count of residues that is
  // neither the length the record read with it gave nor that length with the gaps (the stream of
  // another id, or of none, which reads empty).
  bool HoldsTheResiduesRead();
  // The residue count the record read gave (the residue stream's length, with or without its gaps).
  int32_t GetRecordedLength() const { return fStoredLength; }
  int16_t GetResidueStreamID() const { return fResidueStreamID; }
  // Whether the residues lie in one of the document's block streams of the ids.
  bool KeepsResiduesInAnyOf(const std::set<uint16_t>& streams) const {
    return HasResidueStream() && streams.count(uint16_t(fResidueStreamID)) != 0;
  }
  // The residue stream of an attached text-edit pane flushes through on every modifying unlock.
  void SetWriteThrough(bool writeThrough) { fWriteThrough = writeThrough; }
  // Attaches a text view that edits the residues as text (its text becomes the residue stream and
  // its faces the residue styles), or with none takes them back into the document's block stream.
  virtual void SetTextEditView(MSequenceTextView* view);
  // Lets go of the text-edit view without taking its text back: the residues are again those its
  // block stream kept from before the text took them (for a document that closes or reverts when
  // taking the text back failed).
  void DropTextEditView();
  MSequenceTextView* GetTextEditView() const { return fTextEditView; }
  // While a text view edits the sequence: copies its residues and styles into the document's
  // block stream, as taking them back would, and leaves the view on the sequence. A document is
  // written so without closing and reopening the view (which copies the residues out of the text
  // and back in and lays the text out again). Nothing without a text view.
  void StoreTextEditResidues();
  // The same with every block of the stream written from the text and none of its blocks read:
  // for a save that cannot take the document's file as it was (another program changed it or cut
  // it short), the residues the text holds then lie wholly in what the document itself wrote.
  void StoreTextEditResiduesWhole();
  // For such a save too, without a text view: the residues the cache window holds (read from the
  // stream before the file was spoiled, each block checked by its digest, or changed since) go
  // into the stream's blocks afresh, none of the blocks the window covers whole read from the
  // file; a block it covers in part keeps its other bytes only when they can be read as the
  // document's. Where the window held the bytes, what another program did to the file is then
  // no longer the stream's. Answers whether they were stored (false, nothing changed, when the
  // window holds nothing, is locked, or a block it covers in part cannot be read).
  bool StoreCachedResiduesWhole();
  // The text-edit view's text changed by its own editing (typing, a paste, a drop) at the offset:
  // characters inserted (distance > 0) or -distance removed there. The cache window goes and the
  // position table notes the shift, to bring itself up to date over the changed part only.
  // Changes the sequence makes itself through its residue stream are noted already and ignored
  // there; every edit, those included, goes into the map of what the text changed since its
  // residues were last stored (a view that reports its edits tells each of them here).
  void NoteTextEdit(int32_t offset, int32_t distance);
  // Forgets the cache window's bounds (the text-edit view's text is read again when next locked).
  void ResetCache();

  // ---- Lengths and numbering ----
  // With flag 1 and a position table, the residue count; else the raw (stored) length.
  int32_t GetLength(int16_t flags) const;
  int32_t GetStoredLength() const;
  int32_t GetFirstNumber() const { return fFirstNumber; }
  void SetFirstNumber(int32_t number) { fFirstNumber = number; }
  int32_t IndexToNumber(int32_t rawPosition) const;
  int32_t NumberToIndex(int32_t number) const;
  bool RebuildPositions();
  // The table of residue runs between gaps. A sequence read from a document builds it when it is
  // first needed, not while the document opens, so opening costs nothing per residue; position
  // numbers near the start are counted from the residues before them without the table.
  const TSequencePositions* GetPositions() const { return Positions(); }
  void SetKeepsPositions(bool keep);
  bool GetContainsStop() const;

  // ---- Cache window (raw positions) ----
  uint8_t* LockRange(int32_t start, int32_t end, bool read);
  // Copies the stored bytes [start, end) without moving the cache window, so a range locked by a
  // caller stays valid.
  void ReadStoredResidues(int32_t start, int32_t end, uint8_t* out) const;
  void UnlockRange(bool modified);
  void FlushCache();
  void SetStoredLength(int32_t length);
  void InvalidateCache();
  ResidueRange GetLockedRange() const { return fLocked; }
  ResidueRange GetCachedRange() const { return fCached; }
  ResidueRange GetDirtyRange() const { return fDirty; }
  size_t GetWindowSize() const { return fWindow.size(); }
  int32_t GetLockCount() const { return fLockCount; }

  // ---- Residue access ----
  virtual uint8_t* LockResidues(int32_t start, int32_t end, int16_t flags);
  virtual void UnlockResidues();
  int32_t GetResidues(void* destination, int32_t count, int32_t start, int16_t flags);
  void CopyResiduesToStream(CStream_AC& stream, int32_t start, int32_t count, int16_t flags);
  // As CopyResiduesToStream, for text other programs read: the stop written as '*'.
  void CopyResiduesAsText(CStream_AC& stream, int32_t start, int32_t count, int16_t flags);
  // The stored residues, gaps included, as they are kept (the document's own storage).
  virtual int32_t ExportResidues(CStream_AC& stream);
  // The stored residues as plain text for other programs (copies, drags): the stop written as '*'.
  int32_t ExportResiduesAsText(CStream_AC& stream);
  // Replaces the residues by those of a text: a peptide takes '*' as its stop; characters that
  // are no residue of the sequence are left out.
  virtual void ImportResidues(CStream_AC& stream);
  int32_t StripGaps(uint8_t* buffer, int32_t length) const;
  int32_t StripInvalidResidues(uint8_t* buffer, int32_t length) const;

  // ---- Editing ----
  // Runs change, edits of this sequence (and of others of its document), as one change of the
  // document's storage: when it fails, every sequence it touched is as it was before it, and the
  // failure passes on. Each edit below is one such change by itself; inside another, it is part
  // of that one. A sequence without a document just runs it.
  void RunChange(const std::function<void()>& change);
  void ShiftResidues(int32_t position, int32_t count);
  int32_t MoveResidues(int32_t start, int32_t end, int32_t shift);
  void InsertResidues(int32_t position, const void* bytes, int32_t count);
  void InsertResiduesFromStream(CStream_AC& stream, int32_t position, int32_t count, int16_t flags);
  void DeleteRange(int32_t start, int32_t count, int16_t flags);
  void InsertFill(int32_t position, uint8_t byte, int32_t count);
  void InsertRandomResidues(int32_t position, int32_t count);
  void RemoveGaps(int32_t start, int32_t end);

  // ---- Search ----
  virtual int16_t FindPattern(const MSequenceSearchPattern& pattern, int32_t from, int32_t to,
                              bool backwards, int32_t& position);
  // The matches of a circular sequence that run on through its origin: those that start at an
  // ungapped index in [firstStart, lastStart] (at most minimum length - 1 before the end) and
  // end in its first residues, the first in the pattern's own direction. 0 found (position: the
  // match's start), 1 none (always for a linear sequence, or one shorter than the match).
  int16_t FindPatternThroughOrigin(const MSequenceSearchPattern& pattern, int32_t firstStart,
                                   int32_t lastStart, int32_t& position);

 protected:
  TSequence(const TSequence& source, int);  // the copy every Clone starts from
  virtual TSequence* NewOfSameKind() const;
  void ReplaceInfo(std::unique_ptr<TSequenceInfo> info);
  int16_t RecordedLockFlags() const { return fLastLockFlags; }
  // Marks the last lock's window as altered, so that unlocking drops it.
  void SetLockAltered() { fLockAltered = true; }
  bool LockAltered() const { return fLockAltered; }
  // What a kind of sequence keeps about its residues beyond the base's (a nucleotide sequence's
  // type, which decides its T or U): noted when the sequence joins a change and put back when the
  // change is rolled back.
  virtual int32_t GetKindState() const { return 0; }
  virtual void RestoreKindState(int32_t) {}
  const uint8_t* fResidueTable = nullptr;

 private:
  // The text-edit view's residues and styles copied into the sequence's block stream, which is
  // answered, open: only the pieces the stream does not hold already, or every block afresh.
  enum class TextCopy { kChangedPieces, kEveryBlock };
  std::unique_ptr<CStream_AC> CopyTextToBlockStream(TextCopy copy = TextCopy::kChangedPieces);
  // The block stream that holds the text's residues as they are, opened again without a change
  // of the storage (nothing is written): the text was not edited since it took the residues from
  // that stream or last stored them there, and the stream is still the document's. Null when that
  // is not known.
  std::unique_ptr<CStream_AC> ReopenUnchangedBlockStream();
  // Brings the stream, which holds the base of the text's change map, to the text: the kept runs
  // move to their places and the new pieces are written from the text. Answers the ambiguous
  // residues of the text, or -1 when the base's count was not known.
  int32_t WriteTextChangesTo(CStream_AC& blocks);
  // Moves the stream's bytes [start, end) by shift within its length, where they lie when it is a
  // block stream of the document.
  void MoveStoredBytes(CStream_AC& stream, int32_t start, int32_t end, int32_t shift);
  // The text's residues are now those of the block stream of the id (length and ambiguity count
  // as given): the base of the change map from here.
  void TextStoredIn(int16_t streamID, int32_t length, int32_t ambiguity);
  struct ChangeSnapshot;
  // The participant's side of a change (app/StoreChange.h).
  void StoreChangeCommitting() override;
  void StoreChangeRolledBack() noexcept override;
  void StoreChangeEnded() noexcept override;
  // Whether the residues live in the document's storage (not in a text pane, not free-standing).
  bool KeepsResiduesInStore() const;
  // Joins the document's change in progress, once, noting the state a rollback brings back.
  void JoinStoreChange();
  // Runs an edit as a change of the document's storage (see RunChange), this sequence joined.
  template <class Edit>
  void Changing(Edit edit);
  void ChangeStoredLength(int32_t length);
  // The residues are now those of the stream: a text view's (written through) or a block stream.
  void HoldResiduesIn(std::unique_ptr<CStream_AC> stream, MSequenceTextView* view);
  // Writes back the dirty bytes outside [start, end) (LockRange's new window).
  void WriteBackOutside(int32_t start, int32_t end);
  // A lock failed half-way: the window keeps its dirty bytes only, which lie windowStart-based.
  void KeepOnlyDirtyBytes(int32_t windowStart) noexcept;
  template <class Fill>
  void FillRoom(int32_t position, int32_t count, Fill fill);
  void WriteWindow(int32_t start, int32_t end);
  void ReadWindow(int32_t start, int32_t end, int32_t cachedStart);
  void DropWindow();
  void WriteBackDirty();
  void TakeUniqueIDFrom(MSequenceHost* host);
  // What changed in the residues since the position table was last brought up to date: one raw
  // range of the current residues, those after it having moved by the summed shift; or all.
  void NoteResiduesChanged(int32_t start, int32_t end);
  void NoteResiduesShifted(int32_t position, int32_t count);
  void NoteAllResiduesChanged();
  // The table is built at its first use (or now, when the sequence keeps none).
  void DeferPositions();
  const TSequencePositions* Positions() const;
  // The residues (bytes not in the gap table) before a raw position, counted from the residues.
  int32_t ResiduesBeforeByScan(int32_t raw) const;
  // Positions up to here are counted without the table.
  static constexpr int32_t kPrefixCountLimit = 1 << 16;
  // Runs an edit that notes its change itself; a failed one leaves everything noted as changed.
  template <class Edit>
  void QuietEdit(Edit edit);

  std::unique_ptr<TSequenceInfo> fInfo;
  std::unique_ptr<TSequencePositions> fPositions;
  bool fPositionsDeferred = false;  // the residues changed since the table was built
  // The bytes InsertResidues has just stored, while it brings the position table up to date: the
  // table's scan takes them from here rather than reading them back from the stream.
  const uint8_t* fJustInserted = nullptr;
  ResidueRange fJustInsertedRange;
  SequenceStyleRuns fStyleRuns;
  MSequenceHost* fDocument = nullptr;
  int32_t fFirstNumber = 1;
  uint8_t fStoredFlagA = 1;
  uint8_t fStoredFlagB = 1;
  int32_t fSelectionStart = 0;
  int32_t fSelectionEnd = 0;
  ResidueStyle fDefaultStyle;
  bool fDirection = true;
  int16_t fResidueStreamID = 0;
  int32_t fUniqueID = 0;
  uint32_t fModificationDate = 0;
  uint32_t fPreviousModificationDate = 0;
  int32_t fStoredLength = 0;
  int32_t fAmbiguityCount = 0;
  bool fContainsStop = false;
  bool fKeepsPositions = true;
  bool fWriteThrough = false;
  MSequenceTextView* fTextEditView = nullptr;
  // While a text view edits the residues: how its text came from the residues of the block stream
  // it took them from or last stored them in (that stream's id and ambiguity count beside it), told
  // of every edit the view reports (NoteTextEdit) and of the sequence's own writes into the text.
  // Unknown for a view that does not report its edits, and for residues that came from elsewhere.
  CTextChangeMap fTextChanges;
  int16_t fTextBaseStreamID = 0;
  int32_t fTextBaseAmbiguity = -1;
  std::unique_ptr<CStream_AC> fResidueStream;
  std::vector<uint8_t> fWindow;
  int32_t fLockCount = 0;
  ResidueRange fLocked;
  ResidueRange fCached;
  ResidueRange fDirty;
  int16_t fLastLockFlags = 0;
  bool fLockAltered = false;
  bool fAllResiduesChanged = true;
  bool fResiduesChanged = false;
  ResidueRange fChangedRange;
  int32_t fChangeShift = 0;
  // Above 0 while an edit notes its own change (moves and relabelled windows are not changes).
  int32_t fQuietEdits = 0;
  // Above 0 while the sequence writes its residue stream itself.
  int32_t fOwnWrites = 0;
  // What the sequence was when it joined the change in progress (null when it has not).
  std::unique_ptr<ChangeSnapshot> fChangeSnapshot;
};

// Unlocks residues on every path out of a scope.
class CResidueUnlocker {
 public:
  explicit CResidueUnlocker(TSequence* sequence) : fSequence(sequence) {}
  ~CResidueUnlocker() {
    if (fSequence != nullptr) fSequence->UnlockResidues();
  }
  CResidueUnlocker(const CResidueUnlocker&) = delete;
  CResidueUnlocker& operator=(const CResidueUnlocker&) = delete;

 private:
  TSequence* fSequence;
};

// Removes, in place and in order, every byte b with table[b] == value; answers the new length.
int32_t CompactByTable(uint8_t* buffer, int32_t length, const uint8_t* table, uint8_t value);

// A read stream over an ungapped range of a sequence, with residues upper-cased and RNA shown
// with T. The stream does not own the sequence: its callers keep it alive while reading.
class TQuickSequenceStream : public TAbstractSequenceStream {
 public:
  TQuickSequenceStream(TSequence* sequence, int32_t start, int32_t end);
  int32_t GetPosition() const override { return fPosition; }
  void SetPosition(int32_t position) override;
  int32_t GetLength() const override { return fEnd - fStart; }
  bool AtEnd() const override { return fPosition >= fEnd; }
  void Read(void* buffer, int32_t count) override;
  uint8_t ReadResidue() override;

 private:
  TSequence* fSequence;
  int32_t fStart;
  int32_t fEnd;
  int32_t fPosition;
  int32_t fSnapshotLength;
};
