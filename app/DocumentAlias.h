// References from a document to a file or to another document, kept across saving, reopening and
// renaming.
//
// TMinimalAlias is a stored reference to a file: a file reference record (absolute path, path
// relative to the referring document's folder, name; platform/files/Aliases.h) and the text of
// the folder path where the file was last seen. TDocumentAlias extends it into a reference to a
// document that may be open: while the referenced document is open the reference is attached to
// it directly and listed in the reference lists of the documents involved, so that saving,
// renaming and closing can rebind it. TDocumentAliasList is a sorted list of such references.
//
// The documents a reference involves are view documents; what a reference needs of them is the
// interface MDocumentReferences, which the view document implements. Opening a referenced
// document and finding an open one are the application's: it fills the MDocumentOpener hook at
// start-up. Choosing references from a list is a dialog the user interface fills in through a hook;
// without it the choice is "none". A file found on another volume than recorded is asked about
// with alert 1008.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/Copyable.h"
#include "platform/core/Handles.h"
#include "platform/core/Object.h"
#include "platform/files/Aliases.h"
#include "platform/files/Files.h"

class TDocumentAlias;
class TFile;
class TFileBasedDocument;

// Change code sent to a reference's owner document when the reference was attached or detached.
constexpr ChangeID_AC kDocumentReferenceChanged = 1003;

// States of a document reference.
constexpr OSType kAliasNone = 'none';      // no target
constexpr OSType kAliasSaved = 'savd';     // kept as a file reference record
constexpr OSType kAliasToOwner = 'ownd';   // reference to the document that holds it
constexpr OSType kAliasOpen = 'open';      // attached to an open document

// What a reference needs of the documents it involves (the view document implements it): the
// document itself, whether it has windows, bringing its main window forward, and its list of the
// references that involve it (made on demand, deleted when it becomes empty).
class MDocumentReferences {
 public:
  virtual ~MDocumentReferences();
  virtual TFileBasedDocument& ReferencedDocument() = 0;
  virtual bool HasWindows() const { return false; }
  // Selects the document's main window unless the front window already belongs to the document.
  virtual void SelectMainWindow() {}

  // Adds the reference unless it is listed already.
  void AddDocumentReference(TDocumentAlias* alias);
  void RemoveDocumentReference(TDocumentAlias* alias);
  // The references listed, null when there are none.
  const std::vector<TDocumentAlias*>* GetDocumentReferences() const;

 private:
  // The list in the order the references were added. A removed one leaves a hole (null) that
  // goes when the list is next read, and each listed one's place is kept: a document whose
  // thousands of sequences are referred to (the menus over a selection of all) adds and removes
  // each reference at once.
  mutable std::unique_ptr<std::vector<TDocumentAlias*>> fReferences;
  mutable std::unordered_map<TDocumentAlias*, size_t> fPlaces;
};

// Filled by the application: the open document of a file, and opening one (the open command).
class MDocumentOpener {
 public:
  virtual ~MDocumentOpener();
  virtual MDocumentReferences* FindOpenDocument(const FSSpec& file) = 0;
  // Opens the file as a document; throws on failure.
  virtual MDocumentReferences* OpenDocument(const FSSpec& file) = 0;
};
void SetDocumentOpener(MDocumentOpener* opener);
MDocumentOpener* GetDocumentOpener();

// Targets whose resolution the user cancelled or declined, not asked about again in this run.
void CreateDeclinedAliasList();
bool IsVolumeDeclined(const Str255& volume);
bool IsAliasTargetDeclined(const Str255& volume, const Str255& name);
void DeclineAliasTarget(const Str255& volume, const Str255& name);

class TMinimalAlias : public MCopyable {
 public:
  TMinimalAlias() = default;
  TMinimalAlias(const TMinimalAlias& other, TEventHandler* handler = nullptr);
  TMinimalAlias& operator=(const TMinimalAlias&) = delete;
  ~TMinimalAlias() override;

  TMinimalAlias* Clone(TEventHandler* handler) const override;
  // A fresh reference record to the file (relative to the referring document's file when there
  // is one); Alias errors are thrown. Then TargetChanged.
  virtual void SetFileSpec(const FSSpec& spec);
  // The file referred to, or an empty spec (name of length 0) when it cannot be found.
  virtual FSSpec GetFileSpec(bool allowInteraction);
  virtual void WriteTo(CStream_AC& stream) const;
  virtual void ReadFrom(CStream_AC& stream);
  virtual bool TestTarget() { return false; }
  // The target's name (at most 63 characters), empty without a record.
  virtual Str255 GetName();
  // Where the file is (its path, "/home/ann/plasmids"), or the last known place with a prefix
  // telling that it is missing; empty when nothing is known. For showing only.
  virtual Str255 GetDisplayName();
  virtual void AddMemorySize(int64_t& total, bool includeOwnSize) const;
  virtual void TargetChanged() {}

  // Finds the target by the record; true with its spec when found and the record is current.
  bool Resolve(bool allowInteraction, FSSpec& spec);
  // The target's path, for showing; without a found file the stored folder path (as a path) and
  // the name; otherwise text is left as given.
  void GetFullPath(Str255& text);
  // 0 nothing found, 1 a folder, 2 a file.
  int16_t ClassifyTarget();

  AliasHandle GetAliasRecord() const { return fAlias; }
  bool HasAliasRecord() const { return fAlias != nullptr; }
  const Str255& GetStoredFolderPath() const { return fFolderPath; }

 protected:
  // The file whose folder relative paths start from (the referring document's), or null.
  virtual const TFile* GetReferringFile() const { return nullptr; }
  void DisposeAlias();

  AliasHandle fAlias = nullptr;
  Str255 fFolderPath;  // "volume:folder:...:", empty when unknown
};

class TDocumentAlias : public TMinimalAlias, public MStreamable_AC {
 public:
  explicit TDocumentAlias(MDocumentReferences* owner);
  // Copies the record, folder path, state and target, without an owner; joins the target's list.
  TDocumentAlias(const TDocumentAlias& other, TEventHandler* handler = nullptr);
  ~TDocumentAlias() override;

  TDocumentAlias* Clone(TEventHandler* handler) const override;
  void SetFileSpec(const FSSpec& spec) override;
  FSSpec GetFileSpec(bool allowInteraction) override;
  // Writing an attached reference to a saved document turns it into a file reference record.
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  Str255 GetName() override;
  Str255 GetDisplayName() override;
  void TargetChanged() override;
  // The target, opened unless told not to, with its main window brought forward; null when none.
  virtual MDocumentReferences* OpenTarget(bool doNotOpen);

  void SetOwnerDocument(MDocumentReferences* owner);
  void AttachToOpenDocument(MDocumentReferences* document);
  void Detach();
  MDocumentReferences* GetTargetDocument();
  MDocumentReferences* GetOwnerDocument() const { return fOwner; }
  OSType GetState() const { return fState; }
  // Attached to an open document (its target), which may be the owner.
  bool HasTarget() const { return fTarget != nullptr; }
  bool IsReferenceToOwner() const { return HasTarget() && fTarget == fOwner; }
  bool TargetIsUntitled() const;
  MDocumentReferences* FindOpenDocument();
  MDocumentReferences* OpenTargetDocument();

 protected:
  const TFile* GetReferringFile() const override;

 private:
  OSType fState = kAliasNone;
  MDocumentReferences* fOwner = nullptr;
  MDocumentReferences* fTarget = nullptr;
};

// A sorted list of references by display name; it does not own them.
class TDocumentAliasList {
 public:
  int32_t GetCount() const { return int32_t(fItems.size()); }
  TDocumentAlias* At(int32_t index) const;  // 1-based
  void DeleteItem(int32_t index);            // the reference is not deleted
  Str255 GetItemName(int32_t index) const;
  int32_t FindItem(const Str255& text) const;  // 1-based, 0 when none
  int32_t InsertSorted(TDocumentAlias* alias);

  // Lets the user choose references of the list (dialog view 1107, through the chooser hook); a
  // new list of the chosen ones, or null when cancelled, nothing is chosen or there is no
  // chooser.
  using Chooser = std::function<bool(const TDocumentAliasList& list, bool singleSelection,
                                     std::vector<int32_t>& chosen)>;
  static void SetChooser(Chooser chooser);
  static std::unique_ptr<TDocumentAliasList> ChooseAliases(const TDocumentAliasList& list,
                                                           bool singleSelection);
  // Asks every reference, in order, for its target.
  void OpenAll(bool doNotOpen);

 private:
  std::vector<TDocumentAlias*> fItems;
};
