// From the name of a sequence (a file's FSSpec and a sequence id) to what it stands for: the
// sequence tree of the file, a summary of one sequence, a live sequence to read or change, and
// the references to the sequences of a file. Two kinds of file are served alike: a token file
// ('TmpD', 'TmpP') stands for an open sequence document, whose live tree and sequences are used;
// a saved sequence file ('SeqD', 'SeqP') is read without opening it, and each sequence handed
// out is a private copy whose residues come from the file.
//
// The sequence documents and their editor belong to a higher module, which installs the
// MSequenceDocumentServices hook at start-up; without it token files have no document and saved
// files cannot be read (fnfErr).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/files/Files.h"

class MDocumentReferences;
class TSequence;
class TSequenceTree;
class TView;

struct SequenceSummary {
  int32_t kind = 0;
  FSSpec file;
  int32_t treeIndex = 0;
  Str255 name;  // at most 63 characters
  int32_t length = 0;  // ungapped
  uint32_t modificationDate = 0;
  int32_t firstNumber = 1;
  int32_t ambiguityCount = 0;
  uint8_t stopFlag = 0;
  int32_t sequenceId = 0;
  int32_t wholeSelection = 0;
  int32_t selectionStart = 0;  // ungapped
  int32_t selectionEnd = 0;
  int16_t nucleotideType = 0;
  uint8_t circular = 0;
};

// One open sequence document, as resolution sees it.
class MSequenceDocument {
 public:
  virtual ~MSequenceDocument() = default;
  virtual int32_t GetSequenceKind() const = 0;  // 1 for 'nucl', 2 for 'amin'
  virtual const FSSpec& GetTokenFileSpec() const = 0;
  virtual TSequenceTree* GetSequenceTree() = 0;  // null when it has none
  virtual MDocumentReferences* GetDocumentReferences() = 0;
  virtual bool IsClipboardDocument() const { return false; }
  // The sequence editor of the document's main window as a view (what an analysis that writes into
  // the document makes a dependent of its run); null when no window is open.
  virtual TView* GetMainEditorView() { return nullptr; }
  // Sequences were added by a program: the editor updates and lays out its panes (false when the
  // document has no editor).
  virtual bool SequencesAdded() = 0;
  // A sequence changed: the document hears the change, and its editor (when open) relays out,
  // redraws the sequence's rows and rebuilds the consensus as asked.
  virtual void SequenceRefreshed(TSequence* sequence, int32_t reason, bool redrawRows,
                                 bool updateConsensus) = 0;
  // Shows a sequence in the document's open editor: with id 0 text-mode editing ends and every
  // sequence is selected; otherwise the sequence alone is selected and scrolled into view.
  // Nothing happens without an editor or when the sequence is not in the document (so a document
  // that never has one need not answer it).
  virtual void RevealSequence(int32_t sequenceId) { (void)sequenceId; }
  // A program about to add many sequences one by one defers the editor's layout (true), and ends
  // that when it is done (false): in between SequencesAdded and SequenceRefreshed leave the layout,
  // which grows with the sequences, to the end, where it is done once; and the document's tree
  // keeps a whole record of its ids (TSequenceTree::KeepIdsWhole), so that the id each new
  // sequence takes is known to be free at once. Calls nest.
  virtual void DeferLayout(bool defer) { (void)defer; }
  // Runs a program's writes into the document's sequences (an analysis writing its rows in
  // place). Writes that a command of the document's history is waiting to take in are counted by
  // that command alone; others are changes made outside the history.
  virtual void RunProgramWrites(const std::function<void()>& writes) { writes(); }
};

// Defers the document's layout for its lifetime (MSequenceDocument::DeferLayout).
class CDeferredLayout {
 public:
  explicit CDeferredLayout(MSequenceDocument& document) : fDocument(document) { fDocument.DeferLayout(true); }
  ~CDeferredLayout() { fDocument.DeferLayout(false); }
  CDeferredLayout(const CDeferredLayout&) = delete;
  CDeferredLayout& operator=(const CDeferredLayout&) = delete;

 private:
  MSequenceDocument& fDocument;
};

class MSequenceDocumentServices {
 public:
  virtual ~MSequenceDocumentServices() = default;
  virtual std::vector<MSequenceDocument*> OpenSequenceDocuments() = 0;  // in the application's order
  virtual MSequenceDocument* FrontSequenceDocument() = 0;                // null when none
  virtual MSequenceDocument* NewSequenceDocument(int32_t kind, const Str255& title) = 0;
  // The tree stored in a saved sequence file, read without opening the document (a new tree of
  // the kind, without document, owning its sequences); failures are thrown.
  virtual TSequenceTree* ReadSavedFileTree(const FSSpec& file, int32_t kind) = 0;
  // Gives a copy of a saved file's sequence its residues from the file's block range.
  virtual void AttachToSavedFile(TSequence* copy, const TSequence& original, const FSSpec& file) = 0;
};

void SetSequenceDocumentServices(MSequenceDocumentServices* services);
MSequenceDocumentServices* GetSequenceDocumentServices();

// The file type of a sequence file: 'SeqD', 'SeqP', 'TmpD' or 'TmpP'; another type fails with
// fnfErr, a file-system error is thrown. A copy that lost its stored type has the type of the kind
// its content is (StoredOrContentFileType): a notebook or damaged bytes are none. An open
// document's token answers its kind's token type without the file system, so that the document's
// sequences never depend on the file.
OSType SequenceFileTypeOf(const FSSpec& file);
// The open sequence document of a token file, or null.
MSequenceDocument* FindDocumentOfTokenFile(const FSSpec& tokenFile);
// The open sequence document whose own file is the saved file, or null. While a saved file is open,
// its name stands for that document: its tree, its sequences and their summaries are the live
// ones, as the editor shows them (changed and added sequences included), never the older bytes
// of the file. A name written for a saved document (a stored setup's input) thus still reads what
// is on screen.
MSequenceDocument* FindDocumentOfSavedFile(const FSSpec& file);
MSequenceDocument* FindDocumentOfReferences(const MDocumentReferences* document);

// ---- Trees ----
// The live tree of an open document (named by its token file or by its own saved file), else the
// tree stored in the saved file.
TSequenceTree* GetTreeForFile(const FSSpec& file);
TSequenceTree* OpenDocumentTree(const FSSpec& file);  // null when no document is open for it
// The saved file's tree, read once while the file keeps its modification date.
TSequenceTree* ReadSavedFileTree(const FSSpec& file);
// Deletes a tree that belongs to no document and is not the cached one.
void ReleaseTree(TSequenceTree* tree);
void FreeTreeCache();
int32_t TreeCacheReads();  // trees read from saved files so far (for the tests)

// ---- Sequences ----
// The live sequence of an open document (by its token file or its own saved file), or a private
// copy of a saved file's sequence; fnfErr
// when the file or the sequence is missing.
TSequence* AcquireSequenceInFile(const FSSpec& file, int32_t sequenceId);
// Deletes a copy; leaves a document's own sequence alone; null is accepted.
void ReleaseAcquiredSequence(TSequence* sequence);
// Fills the summary; false when the file, its volume or the sequence is missing.
bool DescribeSequenceInFile(const FSSpec& file, int32_t sequenceId, SequenceSummary& summary);
int32_t CountFileSequences(const FSSpec& file, uint16_t filter);
// Appends the names, ids and depths of the file's entries matching the filter.
class TSequenceNameTree;
void FillNameTree(const FSSpec& file, uint16_t filter, TSequenceNameTree& names);

// ---- The front document and sequences made by the program ----
bool FrontSequenceDocumentKind(int32_t& kind);
bool FrontSequenceDocumentFile(int32_t kind, FSSpec& tokenFile);
// A new sequence document of the kind (titled by name when not empty); tokenFile receives its
// token file.
MSequenceDocument* NewSequenceDocumentForKind(int32_t kind, const Str255& name, FSSpec& tokenFile);
// Adds a new sequence to the open document of the token file (position 0 appends) and answers
// the unique id of the new sequence; a failure after the insertion removes it again.
int32_t AddSequenceToTempDocument(const FSSpec& tokenFile, int32_t position, const Str255& name,
                                  int32_t firstNumber, int16_t nucleotideType, bool circular);
// Marks a document's sequence changed and has its editor refresh it.
void RefreshSequenceInFile(const FSSpec& file, int32_t sequenceId, int32_t reason,
                           bool redrawRows, bool updateConsensus);
// Replaces the sequence's comment and refreshes its information.
void SetSequenceCommentInFile(const FSSpec& file, int32_t sequenceId, const std::string& text);

// The sequence's ungapped range start..start+length cut at the first run that begins with a stop.
int32_t LengthBeforeStopInFile(const FSSpec& file, int32_t sequenceId, int32_t start,
                               int32_t length);
