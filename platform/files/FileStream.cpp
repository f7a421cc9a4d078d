#include "platform/files/FileStream.h"

#include "platform/core/Exceptions.h"

int64_t CFileStreamRep_AC::ReadSome(void* buffer, int64_t count) {
  OSErr err = fFile->ReadData(buffer, count);
  if (err != noErr && err != eofErr) FailFileError(err, *fFile);
  return count;
}

void CFileStreamRep_AC::Write(const void* buffer, int64_t count) {
  FailFileError(fFile->WriteData(buffer, count), *fFile);
}

void CFileStreamRep_AC::SetPosition(int64_t position) {
  FailFileError(fFile->SetDataMark(position), *fFile);
}

int64_t CFileStreamRep_AC::GetLength() const {
  int64_t length = 0;
  FailFileError(fFile->GetDataLength(length), *fFile);
  return length;
}

void CFileStreamRep_AC::SetLength(int64_t length) {
  FailFileError(fFile->SetDataLength(length), *fFile);
}

void CFileStreamRep_AC::Flush() {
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

namespace {
TFile* OpenForStream(TFile* file) {
  Require(file != nullptr);
  FailFileError(file->OpenFile(), *file);
  return file;
}
}  // namespace

AutoFileStream::AutoFileStream(TFile*& file) : FileStream(OpenForStream(file)) { file = nullptr; }

AutoFileStream::~AutoFileStream() { delete fFile; }

TFile* GetStreamFile(CStream_AC& stream) {
  auto* fileStream = dynamic_cast<FileStream*>(&stream);
  return fileStream != nullptr ? fileStream->GetFile() : nullptr;
}
