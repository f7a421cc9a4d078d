// The ordered list of the sequences of one sequence document or one saved sequence file. Every
// entry holds one sequence, a 16-bit flag word and a depth; the depths make the list an outline
// in which an entry's children are the entries after it with a greater depth. The tree owns its
// sequences (a shallow Clone does not). It reads sequences from text and construct files and
// writes them in the interchange formats and the program's tagged text.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Handles.h"
#include "platform/core/Types.h"
#include "platform/files/Files.h"

class CStream_AC;
class MSequenceHost;
class MSequenceSearchPattern;
class TFile;
class TSequence;

// Entry flags.
enum : uint16_t {
  kTreeShown = 0x0001,
  kTreeExpanded = 0x0002,
  kTreeSelected = 0x0004,
  kTreeTransient = 0x0008,     // cleared whenever a tree is read from a stream
  kTreeTextPane = 0x0010,      // edited in the editor's text pane
  kTreeEditorMark = 0x0020,
  kTreeOrdinary = 0x0040,      // a sequence that analyses, the chooser and references take
  kTreeCodonMark = 0x0080,
  kTreeComputedRow = 0x0100,   // the editor's score row (its consensus row carries only the mark)
  kTreeEditorState = 0x4000,
  kTreeNewEntryFlags = 0x0043, // ordinary, expanded, shown
};

// Filter words: the low 14 bits a mask of flags, the two high bits the test.
enum : uint16_t {
  kFilterAny = 0x0000,
  kFilterAll = 0x4000,
  kFilterNotAll = 0x8000,
  kFilterNone = 0xC000,
  kFilterOrdinary = 0x0040,
  kFilterShownAndSelected = 0x4005,  // shown and selected: what the editor treats as selected
};
bool TreeFilterMatches(uint16_t flags, uint16_t filter);

struct CSequenceTreeElement {
  int16_t flags = 0;
  int16_t depth = 0;
  TSequence* sequence = nullptr;
};

// A place in a tree for the editor's find: entry index (from 1) and a gapped range.
struct TreeSearchPosition {
  int32_t entry = 1;
  int32_t start = 0;
  int32_t end = 0;
};
struct TreeSearchPattern {
  const MSequenceSearchPattern* pattern = nullptr;
  bool backwards = false;
  bool wrapAround = false;
  uint16_t filter = 0;
};

// Message items of string list 11007 and 1007 used by the import and export.
enum : int16_t {
  kNoEntriesItem = 35,
  kNoEntriesOfKindItem = 36,
  kUnterminatedEntryItem = 37,
  kDuplicateExportNameItem = 39,
  kNoResiduesReadItem = 42,
  kEntryWithoutResiduesItem = 43,
  kImportedPipeItem = 44,  // 44-47: a file imported is a named pipe, a folder, a device or another non-file
  kImportedFolderItem = 45,
  kImportedDeviceItem = 46,
  kImportedNonFileItem = 47,
  kDroppedFromPastedItem = 65,
  kDefaultSequenceNameItem = 1,
  kDroppedCharactersItem = 7,
  kOneDroppedCharacterItem = 15,
};

// What an imported entry states about its sequence.
struct ImportedEntryFields {
  bool hasName = false;
  Str255 name;
  std::string comment;
  bool hasFirstNumber = false;
  int32_t firstNumber = 1;
  bool hasType = false;
  int16_t type = 0;
  bool hasCircular = false;
  uint8_t circular = 0;
};

class TSequenceTree {
 public:
  TSequenceTree(int32_t kind, MSequenceHost* document);
  virtual ~TSequenceTree();  // deletes the sequences it owns
  TSequenceTree(const TSequenceTree&) = delete;
  TSequenceTree& operator=(const TSequenceTree&) = delete;

  // A deep copy bound to another document (each sequence copied with its residues).
  virtual TSequenceTree* CloneForHandler(MSequenceHost* document) const;
  // A second tree over the same sequence objects; it never deletes them.
  virtual TSequenceTree* Clone() const;

  int32_t GetKind() const { return fKind; }
  MSequenceHost* GetDocument() const { return fDocument; }
  bool OwnsSequences() const { return fOwnsSequences; }

  // Reference counting (a tree read from a saved file lives while it is used).
  void AddReference() { ++fReferences; }
  int32_t RemoveReference() { return --fReferences; }
  int32_t GetReferenceCount() const { return fReferences; }

  // ---- Entries by index, from 1 ----
  int32_t GetCount() const { return int32_t(fEntries.size()); }
  TSequence* SequenceAt(int32_t index) const { return At(index).sequence; }
  uint16_t Flags(int32_t index) const { return uint16_t(At(index).flags); }
  void SetFlags(int32_t index, uint16_t flags) { At(index).flags = int16_t(flags); }
  int16_t Depth(int32_t index) const { return At(index).depth; }
  bool IsExpanded(int32_t index) const { return (Flags(index) & kTreeExpanded) != 0; }
  int32_t IndexOf(const TSequence* sequence) const;
  TSequence* FindSequenceById(int32_t id) const;
  // While kept (calls nest), the tree records the id of every entry's sequence as entries come
  // and go, and an id that no entry holds is answered at once instead of after a look at every
  // entry: a program adding thousands of new sequences, each of which takes an id no other holds,
  // does so in time that grows as their number does. Meanwhile the ids of the sequences in the
  // tree are to change only by their entries coming and going.
  void KeepIdsWhole(bool keep);
  // The index (from 1) of the entry holding the sequence of the id, 0 when none does.
  int32_t IndexOfId(int32_t id) const;
  int32_t DescendantCount(int32_t index) const;
  int32_t ParentOf(int32_t index) const;
  bool HasChildren(int32_t index) const;

  int32_t CountEntries(uint16_t filter) const;
  int32_t MaxLength(uint16_t filter) const;
  // What is written for other programs (export, and the text a copy or a drag gives them) holds
  // residue letters only: the editor's score row (kTreeComputedRow), whose residues are score
  // bytes from 0 to 255, is left out. The consensus row is letters and is written.
  static bool IsExported(uint16_t flags, uint16_t filter) {
    return (flags & kTreeComputedRow) == 0 && TreeFilterMatches(flags, filter);
  }
  int32_t CountExportedEntries(uint16_t filter) const;

  // ---- The outline ----
  void InsertEntry(int32_t position, TSequence* sequence, uint16_t flags, int16_t requestedDepth);
  // A new sequence of the tree's document, with an id no entry holds.
  TSequence* AddNewSequence(int32_t position, const Str255& name, uint16_t flags, int16_t depth);
  static Str255 DefaultSequenceName();
  void RemoveEntry(int32_t index);
  void RemoveAll();
  // Empties the tree without deleting any sequence (a tree that lends its entries to another).
  void DetachAll();
  // Deletes every entry's sequence, whether the tree owns them or not, and empties the tree.
  void ReleaseAll();
  void RemoveEntriesOf(const TSequenceTree& other);
  void InsertTree(int32_t position, int16_t requestedDepth, TSequenceTree& other);
  void Indent(int32_t index);
  int32_t Outdent(int32_t index);
  void Expand(int32_t index);
  void Collapse(int32_t index);

  // ---- Copying entries into another tree ----
  // beforeEach, when given, is called before each entry of the filter is copied, with the number
  // of them copied so far (a caller's progress; a failure it throws ends the copy there).
  void CopyEntries(uint16_t filter, bool entriesOnly, TSequenceTree& destination, MSequenceHost* document,
                   const std::function<void(int32_t done)>& beforeEach = {}) const;
  void CollectEntries(uint16_t filter, bool entriesOnly, TSequenceTree& destination) const;
  void CopyRangeEntry(int32_t index, int32_t start, int32_t end, int16_t numberingFlag,
                      TSequenceTree& destination, MSequenceHost* document) const;

  // ---- Stored form ----
  // Appends the stored entries. With a document, every entry's id is made its own: of two entries
  // holding one, the one read later takes a new id, unless it is the one with the editor's mark
  // (a consensus or score row, which the editor's settings name by its id).
  void ReadFrom(CStream_AC& stream);
  void WriteTo(CStream_AC& stream) const;
  // Writes the tree as WriteTo does, the residues being typed in a text pane stored into their
  // sequences first and each such entry written as with its pane closed. The panes stay open on
  // their sequences: closing and reopening one would copy a genome out of the text and back.
  // Entries whose sequence leftOut answers true for are not written (nor their typed residues
  // stored).
  void WriteWithTypedResidues(CStream_AC& stream, const std::function<bool(const TSequence&)>& leftOut = {}) const;

  // ---- Files ----
  // What stands at the file's place when it is not a file (a named pipe, a folder, a device) is
  // refused for what it is, without being opened (a pipe's open waits for a writer).
  void ImportFile(const FSSpec& file, int32_t formatCode);
  // When what stands at the file's place is not a file, says so, naming it, and answers true.
  static bool RefuseImportOfNonFile(const FSSpec& file);
  void ReadTextFile(const FSSpec& file, int32_t formatCode);
  void ReadConstructFile(TFile& file);
  // A pasted or dropped text (the stream's bytes) as new sequences at the end: one for each
  // record of the text (PastedSequenceText.h), a FASTA text's sequences named by their headers,
  // the others by DefaultSequenceName; gaps go unless kept. One alert tells of the characters
  // that were left out. Answers the number of sequences added.
  int32_t AddPastedText(std::string_view text, bool keepGaps);
  void ImportResidues(CStream_AC& stream);
  // Every exported sequence's residues as plain text (TSequence::ExportResiduesAsText), one line
  // each when there are several.
  void ExportResidues(CStream_AC& stream);
  void ExportFile(const FSSpec& file, int32_t formatCode, uint16_t filter);

  // The next match after (or before) the position's range among the entries of the filter; with
  // wrap around the search goes on from the other end of the tree up to the range itself, so that
  // a match that is the only one is found again. False when there is none.
  bool FindInTree(const TreeSearchPattern& pattern, TreeSearchPosition& position);

 private:
  // Writes the entries, each with the flags given left out of its own.
  void WriteEntries(CStream_AC& stream, uint16_t flagsLeftOut,
                    const std::function<bool(const TSequence&)>& leftOut = {}) const;
  CSequenceTreeElement& At(int32_t index);
  const CSequenceTreeElement& At(int32_t index) const;
  TSequence* NewSequence(const Str255& name) const;
  void AppendImported(TSequence* sequence);
  void FillFromEntry(TSequence* sequence, const ImportedEntryFields& entry);
  void OutdentDescendants(int32_t index);
  // Runs a deletion of the tree's sequences as one change of the document's storage; a failure
  // there deletes them all the same.
  void DeleteInOneChange(const std::function<void()>& deletion) const;

  std::vector<CSequenceTreeElement> fEntries;
  // Where FindSequenceById found each id (an entry index from 0), checked before it is used.
  mutable std::unordered_map<int32_t, size_t> fIdEntries;
  // While KeepIdsWhole keeps them (fWholeIds > 0), how many entries hold each id, complete.
  int32_t fWholeIds = 0;
  std::unordered_map<int32_t, int32_t> fHeldIds;
  void Entered(const CSequenceTreeElement& entry);
  void Left(const CSequenceTreeElement& entry);
  // The entry index (from 0) of the id, or fEntries.size() when no entry holds it.
  size_t EntryOfId(int32_t id) const;
  bool HoldsId(int32_t id) const;
  // While the entries are read: a sequence read whose id an entry holds already, or that has none,
  // takes a new one; when it is a row with the editor's mark and the other entry is not, the
  // other entry takes the new id instead.
  void GiveSharedIdOnce(TSequence& read, uint16_t flags);
  int32_t fKind;
  MSequenceHost* fDocument;
  bool fOwnsSequences = true;
  int32_t fReferences = 0;
};

// Strips gap characters and then everything that is not a residue of the sequence, and appends
// what is left. Large texts go in pieces so that memory stays bounded.
class CResidueAppender {
 public:
  explicit CResidueAppender(TSequence* sequence);
  ~CResidueAppender() = default;
  void Append(const uint8_t* bytes, int32_t count);
  void Finish();
  int64_t Dropped() const { return fDropped; }

 private:
  TSequence* fSequence;
  std::array<uint8_t, 256> fKeep{};  // 1 for the bytes that are kept
  // The batch buffer, left uninitialised: its first fUsed bytes are taken, and a short text
  // touches only the pages it fills.
  std::unique_ptr<uint8_t[]> fPending;
  size_t fUsed = 0;
  int64_t fDropped = 0;
  int64_t fKept = 0;
};

// A name fit to be a file's name: no '/', NUL or other control characters, never "." or "..",
// no leading '.', at most maxLength characters; an empty name becomes "Untitled".
Str255 SafeExportFileName(const Str255& name, size_t maxLength);

// ---- Name trees ----

struct CSequenceNameTreeElement {
  int32_t id = 0;
  int16_t depth = 0;
  Str255 name;  // at most 63 characters
};

class TSequenceNameTree {
 public:
  int32_t GetCount() const { return int32_t(fElements.size()); }
  int32_t GetId(int32_t index) const;
  const Str255& GetName(int32_t index) const;
  int16_t GetDepth(int32_t index) const;
  void Append(const CSequenceNameTreeElement& element) { fElements.push_back(element); }
  void Reserve(int32_t count) { fElements.reserve(size_t(std::max(count, 0))); }
  void Clear() { fElements.clear(); }

 private:
  std::vector<CSequenceNameTreeElement> fElements;
};

// Appends an element for every entry of the tree matching the filter; empties the name tree and
// passes the failure on when anything fails.
void FillNameTreeFromTree(const TSequenceTree& tree, uint16_t filter, TSequenceNameTree& names);
