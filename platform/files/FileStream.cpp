/*
 * Passes stream calls on to a TFile's data fork and can hold back small writes that follow one
 * another in a single buffer. While bytes are gathered, the file's mark already stands past them
 * although the file does not hold them yet. Reads, cuts and flushes therefore write the buffer out
 * first. The stream classes add the check or opening of the file and, for the owning kind, its
 * deletion.
 */
#include "platform/files/FileStream.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"

namespace {
constexpr size_t kGatherSize = size_t(64) << 10;
}  // namespace

CFileStreamRep_AC::~CFileStreamRep_AC() { WriteOutQuietly(); }

void CFileStreamRep_AC::WriteOut() {
  if (fGathered.empty()) return;
  int64_t count = int64_t(fGathered.size());
  // Bytes the file refused stay gathered: dropping them would lose writes that the writer was
  // told had been made, and a later write-out would leave stale bytes in their place.
  FailFileError(fFile->WriteDataAt(fGatheredAt, fGathered.data(), count), *fFile);
  fGathered.clear();
}

void CFileStreamRep_AC::WriteOutQuietly() noexcept {
  try {
    WriteOut();
  } catch (...) {
    // Emptying the buffer also matters to AutoFileStream: the representation's destructor comes
    // here again after the file object is deleted, and returns before touching it only because
    // nothing is left.
    fGathered.clear();
  }
}

int64_t CFileStreamRep_AC::ReadSome(void* buffer, int64_t count) {
  WriteOut();
  OSErr err = fFile->ReadData(buffer, count);
  // The end of the file is not thrown here; the caller sees it in the shorter count.
  if (err != noErr && err != eofErr) FailFileError(err, *fFile);
  return count;
}

void CFileStreamRep_AC::Write(const void* buffer, int64_t count) {
  const int64_t mark = fFile->GetDataMark();
  // With 100 bytes gathered at 1000, only a write at mark 1100 continues them. SetPosition leaves
  // the buffer alone, so a move shows up here.
  if (!fGathered.empty() && fGatheredAt + int64_t(fGathered.size()) != mark) WriteOut();
  if (!fGathers || count >= int64_t(kGatherSize) || !fFile->IsWritable() || count < 0) {
    WriteOut();
    FailFileError(fFile->WriteData(buffer, count), *fFile);
    return;
  }
  if (fGathered.empty()) {
    fGathered.reserve(kGatherSize);
    fGatheredAt = mark;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  fGathered.insert(fGathered.end(), bytes, bytes + count);
  FailFileError(fFile->SetDataMark(mark + count), *fFile);
  // The buffer can pass 65536 before it goes: 65000 bytes gathered plus 1000 make one piece of
  // 66000.
  if (fGathered.size() >= kGatherSize) WriteOut();
}

void CFileStreamRep_AC::SetPosition(int64_t position) {
  FailFileError(fFile->SetDataMark(position), *fFile);
}

int64_t CFileStreamRep_AC::GetLength() const {
  int64_t length = 0;
  FailFileError(fFile->GetDataLength(length), *fFile);
  // The gathered bytes count as written.
  return fGathered.empty() ? length : std::max(length, fGatheredAt + int64_t(fGathered.size()));
}

void CFileStreamRep_AC::SetLength(int64_t length) {
  // Written after the cut, gathered bytes beyond the new end would lengthen the file again.
  WriteOut();
  FailFileError(fFile->SetDataLength(length), *fFile);
}

void CFileStreamRep_AC::Flush() {
  WriteOut();
  if (fFile->IsWritable()) FailFileError(fFile->FlushData(), *fFile);
}

namespace {
TFile* RequireOpen(TFile* file) {
  Require(file != nullptr);
  if (!file->IsOpen()) FailFileError(fnOpnErr, *file);
  return file;
}
}  // namespace

FileStream::FileStream(TFile* file)
    : CRandomAccessStream_AC(new CFileStreamRep_AC(RequireOpen(file))), fFile(file) {
  AddBigEndianFilter();
}

FileStream::~FileStream() = default;

void FileStream::GatherWrites() { FileRep().GatherWrites(); }

namespace {
TFile* OpenForStream(TFile* file) {
  Require(file != nullptr);
  FailFileError(file->OpenFile(), *file);
  return file;
}
}  // namespace

// A failed open throws before the body runs, so the caller's pointer is still set.
AutoFileStream::AutoFileStream(TFile*& file) : FileStream(OpenForStream(file)) { file = nullptr; }

AutoFileStream::~AutoFileStream() {
  // The file goes before the stream's representation: what was gathered goes to it first.
  FileRep().WriteOutQuietly();
  delete fFile;
}

TFile* GetStreamFile(CStream_AC& stream) {
  auto* fileStream = dynamic_cast<FileStream*>(&stream);
  if (fileStream == nullptr) return nullptr;
  fileStream->FileRep().WriteOut();
  return fileStream->GetFile();
}

void WriteOutGatheredWrites(CStream_AC& stream) {
  if (auto* fileStream = dynamic_cast<FileStream*>(&stream)) fileStream->FileRep().WriteOut();
}

void DropGatheredWrites(CStream_AC& stream) noexcept {
  if (auto* fileStream = dynamic_cast<FileStream*>(&stream)) fileStream->FileRep().DropGathered();
}
