// Streams over a file's data fork, with the big-endian filter: every file of the program that is
// not plain text is read and written through one.
//
// FileStream uses an open file object and leaves it to the caller; its position is the file's
// mark, its size the data fork's length. A stream may gather its writes (GatherWrites): writes
// that follow one another are then kept in memory and written to the file in pieces of 64 KB,
// which a writer of many small pieces (a block-stream document's working files) needs; the bytes
// written and where they go are the same. Reading past the end fails with eofErr; other file
// system errors are thrown as CException_AC with the file's name as detail.
// AutoFileStream takes the file object over: it opens the file and, when that fails, throws and
// leaves the object with the caller; on success it clears the caller's pointer and deletes the
// object with the stream (a temporary file is thereby closed and removed from the disk).
#pragma once

#include <vector>

#include "platform/core/Streams.h"
#include "platform/files/File.h"

class CFileStreamRep_AC : public CRandomAccessStreamRep_AC {
 public:
  explicit CFileStreamRep_AC(TFile* file) : fFile(file) {}
  // Writes out what was gathered; an error here is lost, so writers write out (or flush) first.
  ~CFileStreamRep_AC() override;
  int64_t ReadSome(void* buffer, int64_t count) override;
  void Write(const void* buffer, int64_t count) override;
  int64_t GetPosition() const override { return fFile->GetDataMark(); }
  void SetPosition(int64_t position) override;
  int64_t GetLength() const override;
  void SetLength(int64_t length) override;
  void Flush() override;
  TFile* GetFile() const { return fFile; }

  // From now on, writes that continue the previous one are gathered into pieces of up to 64 KB. A
  // piece goes to the file when it is full, when a write goes elsewhere, and before the file is
  // read, measured, cut, flushed or handed out through the stream (GetStreamFile); the file's
  // mark moves with every write as before.
  void GatherWrites() { fGathers = true; }
  // Writes what was gathered. File-system errors are thrown, and the gathered bytes are kept: they
  // were written as far as the writer knows, so a later write-out tries them again (a writer that
  // takes its writes back drops them with DropGathered).
  void WriteOut();
  // Writes what was gathered, or drops it when the file refuses it (for a file about to go).
  void WriteOutQuietly() noexcept;
  // Forgets what was gathered without writing it (the writer took those writes back).
  void DropGathered() noexcept { fGathered.clear(); }

 private:
  TFile* fFile;
  bool fGathers = false;
  std::vector<uint8_t> fGathered;
  int64_t fGatheredAt = 0;  // the file offset of fGathered[0]
};

class FileStream : public CRandomAccessStream_AC {
 public:
  explicit FileStream(TFile* file);  // the file must be open
  ~FileStream() override;
  TFile* GetFile() const { return fFile; }
  // See CFileStreamRep_AC::GatherWrites.
  void GatherWrites();
  CFileStreamRep_AC& FileRep() const { return *static_cast<CFileStreamRep_AC*>(fRep); }

 protected:
  TFile* fFile;
};

class AutoFileStream : public FileStream {
 public:
  explicit AutoFileStream(TFile*& file);
  ~AutoFileStream() override;
};

// The file of a stream when it is a file stream, else null. What the stream gathered is written to
// the file first, since the caller may use the file itself.
TFile* GetStreamFile(CStream_AC& stream);
// What a file stream gathered goes to its file (thrown errors keep it gathered), or is dropped;
// other streams gather nothing.
void WriteOutGatheredWrites(CStream_AC& stream);
void DropGatheredWrites(CStream_AC& stream) noexcept;
