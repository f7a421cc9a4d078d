// Short-lived files between analyses and the sequences they read and write.
//
// Token files are empty marker files, one per open sequence document, in the 'Toke' data folder:
// they give an open document, saved or not, a file identity that a sequence specifier can name
// like any sequence file. Types 'TmpD' (DNA) and 'TmpP' (peptide), creator 'Quil'. Several runs
// of the program share the folder: a run keeps each of its tokens open for writing while the
// document is open, and the write lock of the open file tells a run that starts which tokens are
// in use and which an ended run left behind.
//
// TTempSequenceFileStream is a stream over a temporary working file holding the ungapped residues
// of one sequence range, upper case, U written as T. An input stream is filled when made; an
// output stream starts empty and writes its content back into the named sequence when it goes.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/files/FileStream.h"
#include "platform/files/Files.h"

class TFile;
class TSequence;

// ---- Token files ----

OSType TokenFileType(int32_t kind);  // 'TmpD', 'TmpP' or four blanks
OSType SavedFileType(int32_t kind);  // 'SeqD', 'SeqP' or four blanks
// Whether the file's type is 'TmpD' or 'TmpP'; a file-system error is thrown.
bool IsTokenFile(const FSSpec& fileSpec);
void LocateTokenFolder(int16_t& vRefNum, int32_t& dirID);
// Makes an empty token file named by the document's title (at most 63 characters), made unique
// in the folder by a number (" 2", " 3", ...; the title shortened to leave room for it); dupFNErr
// once 9999 names are taken. The file is made open for writing: the answered file object holds
// its write lock while the caller keeps it (it only holds the lock; the token's name is the one
// fileSpec gives, which RenameTokenFile keeps up to date).
std::unique_ptr<TFile> CreateTokenFile(int32_t kind, const Str255& name, FSSpec& fileSpec);
// Makes the token file again, open for writing as CreateTokenFile makes it, when it is gone (a
// program took it away): under its name, else under a new numbered one (fileSpec follows). Never
// fails visibly: an open document's sequences are found without its token file.
void RemakeMissingTokenFile(int32_t kind, FSSpec& fileSpec, std::unique_ptr<TFile>& lock);
// Renames, numbering the name as CreateTokenFile does while it is taken; never fails visibly.
void RenameTokenFile(FSSpec& fileSpec, const Str255& newName);
OSErr DeleteTokenFile(const FSSpec& fileSpec);
// Deletes the token files that ended runs left in the token folder: those of this user that no
// run holds open (the tokens of the documents open in runs still going stay); answers how many.
int32_t DeleteLeftoverTokenFiles();

// ---- Temporary sequence streams ----

// Where a temporary stream gets its sequence: the specifier that names it acquires the sequence
// (a private copy of a saved file's sequence, or the live one of an open document) and releases
// it after use. The specifiers of the analysis framework implement it.
class MSequenceSource {
 public:
  virtual ~MSequenceSource() = default;
  virtual MSequenceSource* CloneSource() const = 0;
  virtual TSequence* AcquireSequence() = 0;           // never null: failures are thrown
  virtual void ReleaseSequence(TSequence* sequence) = 0;  // also on failure paths
};

enum : int32_t { kTempStreamInput = 0, kTempStreamOutput = 1 };

class TTempSequenceFileStream : public FileStream {
 public:
  // Makes the temporary file and the stream over it, with a clone of the source (none when null).
  TTempSequenceFileStream(const MSequenceSource* source, int32_t mode);
  // An output stream writes its content back into the sequence (errors are reported to stderr,
  // since a destructor cannot throw; call WriteBack first to see them).
  ~TTempSequenceFileStream() override;

  void FillRange(int32_t start, int32_t end, bool fill);
  int32_t FillWrappedRange(int32_t start, int32_t count, int32_t wrapEnd, bool fill);
  // Replaces the range of the sequence by the stream's content; done once.
  void WriteBack();

  int32_t GetMode() const { return fMode; }
  int32_t GetStart() const { return fStart; }
  int32_t GetEnd() const { return fEnd; }
  const MSequenceSource* GetSource() const { return fSource.get(); }

 private:
  void WriteResidues(TSequence* sequence, int32_t start, int32_t count);

  std::unique_ptr<MSequenceSource> fSource;
  int32_t fMode;
  int32_t fStart = 0;
  int32_t fEnd = 0;
  bool fWrittenBack = false;
};

TTempSequenceFileStream* NewTempSequenceFileStream(const MSequenceSource* source, int32_t mode,
                                                   int32_t start, int32_t length);
TTempSequenceFileStream* NewWrappedTempSequenceFileStream(const MSequenceSource* source,
                                                          int32_t mode, int32_t start,
                                                          int32_t count, int32_t wrapEnd);
