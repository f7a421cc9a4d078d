// The storable name of an analysis input: all sequences of one file, all sequence files under one
// folder, one sequence of a sequence document (whole or a residue range), or one sequence of an
// open document that was never saved. A specifier is a document reference extended with which
// sequence is meant, which range, and a few facts cached about the sequence. A reference
// (TSequenceReference) names exactly one sequence and is made by the program when it expands a
// specifier into its sequences.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/Copyable.h"
#include "app/DocumentAlias.h"
#include "platform/core/Object.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/TempSequenceFiles.h"

enum : ClassID_AC {
  kSequenceSpecifierClassID = 0x1000D,
  kSequenceSpecifierListClassID = 0x1000E,
  kSequenceReferenceClassID = 0x1000F,
  kSequenceReferenceListClassID = 0x10010,
};

// Target kinds of a specifier's alias.
enum : int16_t { kSpecifierTargetNone = 0, kSpecifierTargetFolder = 1, kSpecifierTargetFile = 2 };

struct EffectiveRange {
  int32_t start = 0;
  int32_t length = 0;
  int32_t wrapLength = 0;
  bool truncated = false;
};

class TSequenceSpecifier : public TObject, public TDocumentAlias, public MSequenceSource {
 public:
  TSequenceSpecifier();  // the defaults, no owner (the registry's creation function)
  TSequenceSpecifier(int32_t kind, const FSSpec& file, int32_t sequenceId);
  TSequenceSpecifier(int32_t kind, MDocumentReferences* openDocument, int32_t sequenceId);
  TSequenceSpecifier(const TSequenceSpecifier& other);
  ~TSequenceSpecifier() override;

  TSequenceSpecifier* Clone(TEventHandler* handler) const override;
  // The token file of the open document it is attached to, else the file of its alias.
  FSSpec GetFileSpec(bool allowInteraction) override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  // True as soon as one referenced sequence is gone or has another modification date.
  virtual bool HasTargetChanged();
  Str255 GetName() override;
  Str255 GetDisplayName() override;
  // Finds or opens the document and brings its window forward; in a sequence document's open
  // editor the named sequence is then selected and shown (with id 0, every sequence is selected).
  MDocumentReferences* OpenTarget(bool doNotOpen) override;
  virtual ClassID_AC GetClassID() const { return kSequenceSpecifierClassID; }
  ClassID_AC GetStreamSignature() const override { return GetClassID(); }
  void AddMemorySize(int64_t& total, bool includeOwnSize) const override;
  virtual bool DescribeSequence(SequenceSummary& summary);

  // MSequenceSource: the temporary sequence streams read and write through the specifier.
  MSequenceSource* CloneSource() const override;
  TSequence* AcquireSequence() override;
  void ReleaseSequence(TSequence* sequence) override;

  // ---- Fields ----
  int32_t GetSequenceId() const { return fSequenceId; }
  uint32_t GetModificationDate() const { return fModificationDate; }
  void RecordModificationDate(uint32_t date) { fModificationDate = date; }
  int32_t GetSequenceKind() const { return fKind; }
  void SetSequenceKind(int32_t kind) { fKind = kind; }
  bool IsWholeRange() const { return fWhole; }
  int32_t GetRangeStart() const { return fStart; }
  int32_t GetRangeEnd() const { return fEnd; }
  void SetRange(bool whole, int32_t start, int32_t end);
  int16_t GetFolderDepth() const { return fFolderDepth; }
  void SetFolderDepth(int16_t depth) { fFolderDepth = depth; }
  bool HasStoredName() const { return fHasName; }
  const Str255& GetStoredName() const { return fName; }
  int32_t GetCachedFirstNumber() const { return fFirstNumber; }
  int32_t GetCachedLength() const { return fLength; }

  // ---- Ranges ----
  void SetRangeFromSelection(const SequenceSummary& summary);
  EffectiveRange GetEffectiveRange();
  void GetEffectiveBounds(int32_t& start, int32_t& end);
  int32_t GetEffectiveLength();
  int32_t ValidateRange();
  int32_t CheckSpecifier();     // alert 1002 for a range that does not fit
  bool ConfirmSpecifierRange(); // alert 11044 when the range stops early
  int32_t CountSequences(uint16_t treeFilter);
  int32_t RefreshFirstNumber();
  int32_t RefreshLength();
  int16_t GetTargetKind();
  // The file the specifier stands for (token file when attached), with the sequence id; false for
  // an empty name; a type other than the sequence types fails with fnfErr.
  bool ResolveFile(FSSpec& file);

 protected:
  virtual bool DescribeForRange(SequenceSummary& summary) { return DescribeSequence(summary); }
  // The length of start..start+length before the first run that begins with a stop symbol.
  virtual int32_t LengthBeforeStop(int32_t start, int32_t length);

 private:
  void ApplyRangeRule(int32_t sequenceId);

  int32_t fSequenceId = 0;
  uint32_t fModificationDate = 0;
  int32_t fKind = 0;
  bool fWhole = true;
  int32_t fStart = 0;
  int32_t fEnd = 0;
  int16_t fFolderDepth = 32;
  bool fHasName = false;
  Str255 fName;
  int32_t fFirstNumber = 1;
  int32_t fLength = 0;
};

class TSequenceReference : public TSequenceSpecifier {
 public:
  TSequenceReference() = default;
  TSequenceReference(int32_t kind, const FSSpec& file, int32_t sequenceId)
      : TSequenceSpecifier(kind, file, sequenceId) {}
  TSequenceReference(int32_t kind, MDocumentReferences* openDocument, int32_t sequenceId)
      : TSequenceSpecifier(kind, openDocument, sequenceId) {}
  TSequenceReference(const TSequenceReference& other) = default;
  TSequenceReference* Clone(TEventHandler* handler) const override;
  Str255 GetDisplayName() override;
  ClassID_AC GetClassID() const override { return kSequenceReferenceClassID; }
  // Resolves token files and open documents itself; a missing volume or file answers false.
  bool DescribeSequence(SequenceSummary& summary) override;
};

class TSequenceSpecifierList : public TCloneableList {
 public:
  TSequenceSpecifierList() = default;
  TSequenceSpecifierList(const TSequenceSpecifierList& other, TEventHandler* handler)
      : TCloneableList(other, handler) {}
  // Takes over every element of the other list.
  explicit TSequenceSpecifierList(TSequenceSpecifierList&& other);
  TSequenceSpecifierList* Clone(TEventHandler* handler) const override;
  virtual ClassID_AC GetClassID() const { return kSequenceSpecifierListClassID; }
  ClassID_AC GetStreamSignature() const override { return GetClassID(); }
  TSequenceSpecifier* SpecifierAt(int32_t index) const;  // 1-based
  void AppendSpecifier(TSequenceSpecifier* specifier);   // owned from now on
  int32_t CountSequences(uint16_t treeFilter) const;
};

class TSequenceReferenceList : public TSequenceSpecifierList {
 public:
  TSequenceReferenceList() = default;
  TSequenceReferenceList(const TSequenceReferenceList& other, TEventHandler* handler)
      : TSequenceSpecifierList(other, handler) {}
  TSequenceReferenceList* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kSequenceReferenceListClassID; }
  TSequenceReference* ReferenceAt(int32_t index) const;
};

void RegisterSequenceSpecifierClasses();

// A reference of the tree's kind to one sequence of a file (bound to the open document for a
// token file), carrying the sequence's modification date; fnfErr when the sequence is missing.
TSequenceReference* ReferenceForSequence(const FSSpec& file, int32_t sequenceId);
// References to the entries of the file's tree matching the filter (any id when sequenceId is 0).
TSequenceReferenceList* ReferencesForFile(const FSSpec& file, uint16_t filter, int32_t sequenceId);
// References to the sequences of the front sequence document of the kind: those in the text
// pane, else the selected ones, else those marked by the codon pane; null when none.
TSequenceReferenceList* ReferencesToFrontDocumentSequences(int32_t kind);
TSequenceReferenceList* ExpandToReferences(const TSequenceSpecifierList& specifiers,
                                           uint16_t treeFilter);

// Walks the sequence files a specifier stands for: its one file, or the folder tree down to its
// depth ('SeqD' and 'SeqP' files of its kind; token files only when named directly). A file's
// type is the one stored with it, else its content's (StoredOrContentFileType).
class CSequenceFileIterator {
 public:
  explicit CSequenceFileIterator(TSequenceSpecifier& specifier);
  virtual ~CSequenceFileIterator() = default;
  virtual bool AcceptFile(const CatalogInfo& entry, bool inFolder) const;
  // The next accepted file; false at the end.
  bool NextFile(FSSpec& file);

 protected:
  TSequenceSpecifier& fSpecifier;

 private:
  void Start();
  bool fStarted = false;
  std::vector<FSSpec> fFiles;
  size_t fNext = 0;
};

// Walks the references of every sequence a specifier stands for; a specifier naming one sequence
// gives its range to that reference.
class CSequenceRefIterator : public CSequenceFileIterator {
 public:
  CSequenceRefIterator(TSequenceSpecifier& specifier, uint16_t treeFilter);
  ~CSequenceRefIterator() override;
  TSequenceReference* First();
  TSequenceReference* Next();  // null at the end

 private:
  bool LoadNextFile(bool first);
  uint16_t fFilter;
  std::unique_ptr<TSequenceReferenceList> fList;
  int32_t fIndex = 0;
  bool fUsedToken = false;
};
