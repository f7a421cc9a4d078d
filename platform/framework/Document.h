// Documents of the framework.
//
// TDocument is what every document has: a kind, a title, a change count and dependents that are
// told of its changes. TFileBasedDocument adds the file the document is kept in and the protocol
// that reads and saves it. A save is always a safe save: the document is written into a new file
// beside the target, that file is flushed to the disk and then put in the target's place in one
// rename. A save that fails at any step leaves the old file as it was and the open document as it
// was; the subclass is told to drop what it prepared for the new file. The new file keeps the old
// one's permissions; a link is saved through to the file it points at; a file the user may not
// write is not replaced.
//
// Subclasses override ReadFromFile (read the document's data from a file), WriteToFile (write it
// into a file), DidWriteFile and AbandonWrite (the written file is in place, or the save failed),
// FreeData (let go of the data before a revert or close) and ComputeDiskSpace (what a save needs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Dependencies.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "platform/files/File.h"

class TDocument : public TObject, public MDependable_AC {
 public:
  explicit TDocument(OSType documentKind = 0);
  ~TDocument() override;
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  OSType GetDocumentKind() const { return fDocumentKind; }

  virtual Str255 GetTitle() const { return fTitle; }
  virtual void SetTitle(const Str255& title) { fTitle = title; }

  // The change count: 0 when the document holds what its file holds.
  int32_t GetChangeCount() const { return fChangeCount; }
  void SetChangeCount(int32_t count) { fChangeCount = count; }
  bool IsChanged() const { return fChangeCount != 0; }
  // Counts one more change (an edit, or its undo).
  void Changed() { ++fChangeCount; }
  using MDependable_AC::Changed;

  // Hidden documents are left out when the framework walks the documents the user sees.
  bool IsHidden() const { return fHidden; }
  void SetHidden(bool hidden) { fHidden = hidden; }

  // Lets go of the document's data (before a revert, and when it closes).
  virtual void FreeData() {}
  // Closing: the data goes; the document object is then deleted by its owner.
  virtual void Close();

 private:
  OSType fDocumentKind;
  Str255 fTitle;
  int32_t fChangeCount = 0;
  bool fHidden = false;
};

class TFileBasedDocument : public TDocument {
 public:
  // file may be null (a new untitled document, or a scratch document that is never saved); the
  // document owns it.
  TFileBasedDocument(TFile* file, OSType documentKind = 0);
  ~TFileBasedDocument() override;

  TFile* GetFile() const { return fFile.get(); }
  // Type and creator given to the files the document is saved in: the file's when the document
  // was made with one, else '????' and 'Quil' until set.
  OSType GetFileType() const { return fFileType; }
  void SetFileType(OSType type) { fFileType = type; }
  OSType GetCreator() const { return fCreator; }
  void SetCreator(OSType creator) { fCreator = creator; }
  // Replaces the file object (the document owns the new one).
  void SetFile(TFile* file);
  bool HasFileLocation() const { return fFile != nullptr && fFile->HasLocation(); }
  // The file's name when the document has one, else the title set.
  Str255 GetTitle() const override;

  // Reads the document from its file (open): ReadFromFile, then the change count is 0.
  void Open();
  // Reads the document again from its file, dropping the changes.
  virtual void Revert();
  // Saves into the document's own file. The document must have a file location.
  virtual void Save();
  // Saves into another file, which becomes the document's file.
  virtual void SaveAs(const FSSpec& target);
  // Writes the document into another file; the document keeps its own file and its changes.
  virtual void SaveACopy(const FSSpec& target);

  // What a save into file needs on the disk: bytes of data and of resources.
  virtual void ComputeDiskSpace(TFile& file, int64_t& dataBytes, int64_t& rsrcBytes);
  // Bytes free where the document's file is (for a document without a file: the temporary
  // folder); 0 on any error.
  uint64_t FreeSpaceNearFile() const;

 protected:
  // Reads the document's data from the file (its location is set; it is not open).
  virtual void ReadFromFile(TFile& file, bool forPrinting);
  // Writes the document's data into file: a new, empty file, open for reading and writing, that
  // will be put in the target's place. makingCopy is set for a copy.
  virtual void WriteToFile(TFile& file, bool makingCopy);
  // The file written by WriteToFile is now in the target's place; written is still open (it reads
  // the new target), target names the target.
  virtual void DidWriteFile(TFile& written, const TFile& target, bool makingCopy);
  // The save failed after WriteToFile began: drop what was prepared for the new file.
  virtual void AbandonWrite(bool makingCopy);

  // The framework's safe save into target.
  void SafeSave(const FSSpec& target, bool makingCopy);

 private:
  std::unique_ptr<TFile> fFile;
  OSType fFileType;
  OSType fCreator;
};
