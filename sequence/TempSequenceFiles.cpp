/*
 * Keeps the marker files that give open documents a file identity, and the temporary stream that
 * carries residues between a sequence and an analysis. A token is created under a numbered name
 * and returned with the TFile that holds its lock; remaking, renaming and deleting then work from
 * its FSSpec. For a stream, the constructor clones the source and opens the file, and a fill call
 * records the range and may copy its residues in. WriteBack, called directly or by the destructor,
 * replaces that range in the sequence. The sequence is reached through CAcquired, which pairs
 * acquiring with releasing.
 */
#include "sequence/TempSequenceFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/TempFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/SafeWrite.h"
#include "sequence/Sequence.h"

namespace {

constexpr OSType kTokenFolderKey = 'Toke';
constexpr size_t kMaxTokenName = 63;
constexpr int32_t kResiduePiece = 1024;
// How many numbered names are tried before a token file is given up.
constexpr int32_t kMaxTokenNumber = 9999;

// The n-th name tried for a token file: the name itself first, then the name with " 2", " 3" and
// so on, shortened to leave room for the number.
Str255 NumberedTokenName(const Str255& name, int32_t n) {
  const Str255 whole = name.substr(0, kMaxTokenName);
  if (n <= 1) return whole;
  const std::string number = " " + std::to_string(n);
  // With n = 12 the number takes 3 characters, so a 63-character title keeps its first 60 and the
  // result is 63 again.
  return whole.substr(0, kMaxTokenName - number.size()) + number;
}

}  // namespace

// ---- Token files ----------------------------------------------------------------------------------

OSType TokenFileType(int32_t kind) {
  return kind == 1 ? OSType('TmpD') : kind == 2 ? OSType('TmpP') : OSType('    ');
}

OSType SavedFileType(int32_t kind) {
  return kind == 1 ? OSType('SeqD') : kind == 2 ? OSType('SeqP') : OSType('    ');
}

bool IsTokenFile(const FSSpec& fileSpec) {
  FInfo info;
  FailOSErr(FSpGetFInfo(fileSpec, info));
  // The same pair as TokenFileType gives and DeleteLeftoverTokenFiles tests: a further kind has to
  // be added in all three.
  return info.fdType == 'TmpD' || info.fdType == 'TmpP';
}

void LocateTokenFolder(int16_t& vRefNum, int32_t& dirID) {
  Require(gDataFolderRegistry != nullptr);
  gDataFolderRegistry->LocateFolder(kTokenFolderKey, vRefNum, dirID);
}

std::unique_ptr<TFile> CreateTokenFile(int32_t kind, const Str255& name, FSSpec& fileSpec) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocateTokenFolder(vRefNum, dirID);
  for (int32_t n = 1; n <= kMaxTokenNumber; ++n) {
    FSSpec spec;
    const OSErr made = FSMakeFSSpec(vRefNum, dirID, NumberedTokenName(name, n), spec);
    // fnfErr is the usual answer for a free name, and the spec is usable all the same. An existing
    // file is no error here either: the creation below settles whether the name is taken.
    if (made != noErr && made != fnfErr) FailOSErr(made);
    auto file = std::make_unique<TFile>(TokenFileType(kind), kApplicationSignature);
    FailOSErr(file->Specify(spec));
    // Made and locked in one step: no run that starts meanwhile takes it for a leftover.
    const OSErr err = file->CreateAndOpen();
    if (err == noErr) {
      fileSpec = spec;
      return file;
    }
    // Only a taken name leads to the next number; another error would come back for each name, so
    // it is thrown at once.
    if (err != dupFNErr) FailOSErr(err);
  }
  ThrowCException(dupFNErr);
}

void RemakeMissingTokenFile(int32_t kind, FSSpec& fileSpec, std::unique_ptr<TFile>& lock) {
  if (fileSpec.name.empty()) return;
  FInfo info;
  // A file of another type under the name counts as missing. When the token is still there, the
  // caller's lock is left alone.
  if (FSpGetFInfo(fileSpec, info) == noErr && info.fdType == TokenFileType(kind)) return;
  try {
    // The old file object goes before a new one is made. If both attempts fail, the lock stays
    // null and fileSpec keeps its old value.
    lock.reset();
    auto file = std::make_unique<TFile>(TokenFileType(kind), kApplicationSignature);
    if (file->Specify(fileSpec) == noErr && file->CreateAndOpen() == noErr) {
      lock = std::move(file);
      return;
    }
    FSSpec renewed;
    // Numbering starts from the token's present name, so "Actin 2", when taken, becomes "Actin 2
    // 2". The separate spec keeps fileSpec unchanged if this throws.
    lock = CreateTokenFile(kind, fileSpec.name, renewed);
    fileSpec = renewed;
  } catch (const CException_AC& e) {
    std::fprintf(stderr, "Quillon: the token file %s could not be made again (error %d).\n",
                 MacRomanToUTF8(fileSpec.name).c_str(), int(e.GetError()));
  }
}

void RenameTokenFile(FSSpec& fileSpec, const Str255& newName) {
  for (int32_t n = 1; n <= kMaxTokenNumber; ++n) {
    const Str255 name = NumberedTokenName(newName, n);
    const OSErr err = FSpRename(fileSpec, name);
    if (err == noErr) {
      FSSpec renamed;
      if (FSMakeFSSpec(fileSpec.vRefNum, fileSpec.parID, name, renamed) == noErr) fileSpec = renamed;
      return;
    }
    if (err != dupFNErr) return;
  }
}

OSErr DeleteTokenFile(const FSSpec& fileSpec) { return FSpDelete(fileSpec); }

int32_t DeleteLeftoverTokenFiles() {
  Require(gDataFolderRegistry != nullptr);
  const std::filesystem::path folder = gDataFolderRegistry->LocateFolderPath(kTokenFolderKey);
  // A token names no process: a run still going is told by the lock of its open token.
  return RemoveLeftoverFiles(folder, [&](const std::string& name) -> long {
    // The type is read from the file because a token's name is just a document title and tells
    // nothing of its kind.
    const OSType type = ReadFinderInfo(folder / name).fdType;
    return type == 'TmpD' || type == 'TmpP' ? 0 : -1;
  });
}

// ---- Temporary sequence streams -----------------------------------------------------------------

namespace {

// The temporary file: made before the stream over it, so that the base class gets an open file.
TFile* MakeTempFile() { return new TTempFile('TEMP', kApplicationSignature); }

// Pairs an acquisition with its release on every path.
class CAcquired {
 public:
  explicit CAcquired(MSequenceSource& source) : fSource(source), fSequence(source.AcquireSequence()) {
    // A throw here ends construction, so the destructor does not run and ReleaseSequence is not
    // handed the null.
    Require(fSequence != nullptr);
  }
  ~CAcquired() { fSource.ReleaseSequence(fSequence); }
  // A copy would release the same sequence twice.
  CAcquired(const CAcquired&) = delete;
  CAcquired& operator=(const CAcquired&) = delete;
  TSequence* Get() const { return fSequence; }

 private:
  MSequenceSource& fSource;
  TSequence* fSequence;
};

}  // namespace

// The clone lets the stream reach its sequence after the caller's source is gone, as the
// write-back in the destructor may need. A null source is accepted here, but filling and WriteBack
// both require one.
TTempSequenceFileStream::TTempSequenceFileStream(const MSequenceSource* source, int32_t mode)
    : FileStream(MakeTempFile()),
      fSource(source != nullptr ? source->CloneSource() : nullptr),
      fMode(mode) {
  // The residues are written a piece at a time: they go to the disk together.
  GatherWrites();
}

// The order matters: the write-back needs both the source and the file, so these go only
// afterwards. WriteBack marks itself done before it starts, so one that already failed for the
// caller is not tried again here.
TTempSequenceFileStream::~TTempSequenceFileStream() {
  if (fMode != kTempStreamInput && !fWrittenBack) {
    try {
      WriteBack();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Quillon: a result sequence could not be written back: %s\n", e.what());
    }
  }
  try {
    SetSize(0);
  } catch (...) {
  }
  fStart = fEnd = 0;
  fSource.reset();
  FileRep().WriteOutQuietly();  // nothing gathered may outlive the file
  delete fFile;  // closes and removes the temporary file
  fFile = nullptr;
}

void TTempSequenceFileStream::WriteResidues(TSequence* sequence, int32_t start, int32_t count) {
  constexpr int16_t kFlags = kLockUngapped | kLockUpperCase | kLockRNAAsT;
  // A count of 2500 from 100 goes out as pieces at 100, 1124 and 2148, of 1024, 1024 and 452
  // residues.
  for (int32_t at = start; at < start + count; at += kResiduePiece) {
    const int32_t n = std::min(kResiduePiece, start + count - at);
    const uint8_t* p = sequence->LockResidues(at, at + n, kFlags);
    // Declared before the write, so the residues are unlocked after each piece even when
    // WriteBytes throws; p is not used beyond that.
    CResidueUnlocker unlock(sequence);
    WriteBytes(p, n);
  }
}

void TTempSequenceFileStream::FillRange(int32_t start, int32_t end, bool fill) {
  SetSize(int64_t(end) - start >= 0 ? end - start : 0);
  SetPosition(0);
  if (fill) {
    Require(fSource != nullptr);
    CAcquired acquired(*fSource);
    TSequence* s = acquired.Get();
    Require(start >= 0 && end >= start && s->GetLength(kLockAnalysisT) >= end);
    WriteResidues(s, start, end - start);
    SetPosition(0);
  }
  // Set last, so a fill that throws leaves the former range. WriteBack takes both as ungapped
  // positions, the end exclusive.
  fStart = start;
  fEnd = end;
}

// Holds a range that runs on past the end of the sequence to its beginning. With length 5000,
// start 4800, count 200 and wrapEnd 300, it writes 4800 to 5000 and then 0 to 300, 500 residues in
// all, and records 4800 and 300. A wrapEnd of 0 means no wrap. WriteBack accepts only an end at or
// after the start.
int32_t TTempSequenceFileStream::FillWrappedRange(int32_t start, int32_t count, int32_t wrapEnd,
                                                  bool fill) {
  SetSize(0);
  SetPosition(0);
  if (fill) {
    Require(fSource != nullptr);
    CAcquired acquired(*fSource);
    TSequence* s = acquired.Get();
    const int32_t length = s->GetLength(kLockAnalysisT);
    Require(start >= 0 && count >= 0 && length >= start + count && wrapEnd <= length);
    if (count > 0) WriteResidues(s, start, count);
    if (wrapEnd > 0) WriteResidues(s, 0, wrapEnd);
    SetPosition(0);
  }
  fStart = start;
  fEnd = wrapEnd > 0 ? wrapEnd : start + count;
  return wrapEnd;
}

void TTempSequenceFileStream::WriteBack() {
  Require(fMode != kTempStreamInput && !fWrittenBack);
  fWrittenBack = true;
  Require(fSource != nullptr);
  CAcquired acquired(*fSource);
  TSequence* s = acquired.Get();
  Require(s->GetLength(kLockAnalysisT) >= fEnd && fEnd >= fStart && fStart >= 0);
  SetPosition(0);
  const int64_t total = GetSize();
  Require(total <= INT32_MAX);
  // The range is replaced whole, or (when the storage fails) stays as it was.
  s->RunChange([&] {
    s->DeleteRange(fStart, fEnd - fStart, kLockAnalysisT);
    // Ungapped index to the raw position where the residues go.
    const TSequencePositions* table = s->GetPositions();
    // Looked up after the deletion, since the table must describe the shortened sequence. In raw
    // AC--GT, ungapped index 3 is raw position 5. It is needed once: the inserted residues lie
    // side by side, so the position then just advances by each piece.
    int32_t at = table != nullptr ? UngappedToGapped(*table, fStart) : fStart;
    std::vector<uint8_t> piece(kResiduePiece);
    for (int64_t done = 0; done < total;) {
      const int32_t n = int32_t(std::min<int64_t>(kResiduePiece, total - done));
      ReadBytes(piece.data(), n);
      s->InsertResidues(at, piece.data(), n);
      at += n;
      done += n;
    }
    s->FlushCache();
  });
}

TTempSequenceFileStream* NewTempSequenceFileStream(const MSequenceSource* source, int32_t mode,
                                                   int32_t start, int32_t length) {
  auto stream = std::make_unique<TTempSequenceFileStream>(source, mode);
  // The end is exclusive: start 10 and length 5 give 10 to 15. The unique_ptr destroys the stream
  // if filling throws; afterwards the caller owns it.
  stream->FillRange(start, start + length, mode != kTempStreamOutput);
  return stream.release();
}

TTempSequenceFileStream* NewWrappedTempSequenceFileStream(const MSequenceSource* source,
                                                          int32_t mode, int32_t start,
                                                          int32_t count, int32_t wrapEnd) {
  auto stream = std::make_unique<TTempSequenceFileStream>(source, mode);
  stream->FillWrappedRange(start, count, wrapEnd, mode != kTempStreamOutput);
  return stream.release();
}
