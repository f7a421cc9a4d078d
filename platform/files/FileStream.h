// Streams over a file's data fork, with the big-endian filter: every file of the program that is
// not plain text is read and written through one.
//
// FileStream uses an open file object and leaves it to the caller; its position is the file's
// mark, its size the data fork's length. Reading past the end fails with eofErr; other file
// system errors are thrown as CException_AC with the file's name as detail.
// AutoFileStream takes the file object over: it opens the file and, when that fails, throws and
// leaves the object with the caller; on success it clears the caller's pointer and deletes the
// object with the stream (a temporary file is thereby closed and removed from the disk).
#pragma once

#include "platform/core/Streams.h"
#include "platform/files/File.h"

class CFileStreamRep_AC : public CRandomAccessStreamRep_AC {
 public:
  explicit CFileStreamRep_AC(TFile* file) : fFile(file) {}
  int64_t ReadSome(void* buffer, int64_t count) override;
  void Write(const void* buffer, int64_t count) override;
  int64_t GetPosition() const override { return fFile->GetDataMark(); }
  void SetPosition(int64_t position) override;
  int64_t GetLength() const override;
  void SetLength(int64_t length) override;
  void Flush() override;
  TFile* GetFile() const { return fFile; }

 private:
  TFile* fFile;
};

class FileStream : public CRandomAccessStream_AC {
 public:
  explicit FileStream(TFile* file);  // the file must be open
  ~FileStream() override;
  TFile* GetFile() const { return fFile; }

 protected:
  TFile* fFile;
};

class AutoFileStream : public FileStream {
 public:
  explicit AutoFileStream(TFile*& file);
  ~AutoFileStream() override;
};

// The file of a stream when it is a file stream, else null.
TFile* GetStreamFile(CStream_AC& stream);
