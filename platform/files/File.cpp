/*
 * Gives access to one file's bytes at given positions or at a moving mark, on top of a POSIX
 * descriptor. Specify or SpecifyPath sets the location first, then OpenFile or CreateAndOpen sets
 * the descriptor, the writable flag and the mark, and CloseFile resets them. Small reads go
 * through a few cached pages, which this object's writes and length changes keep in step with the
 * file, so that a read after a write sees the new bytes. A file opened for writing asks for a lock
 * that lasts until it is closed. The write-fault counters are shared by all files of the process.
 */
#include "platform/files/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"

namespace fs = std::filesystem;

namespace {

// Reads go through pages of this size, at most kCachedPages of them per open file (64 KB): a
// blocks tree's nodes as a document appends to several streams at once fit, and a read of a page
// or more goes to the file directly.
constexpr int64_t kPageSize = 8192;
constexpr size_t kCachedPages = 8;

// Takes a write lock over the whole file; false when another open file description holds a lock.
// File systems without locks are treated as unlocked.
bool TakeWriteLock(int fd) {
  struct flock lock;
  // Zeroing makes l_start and l_len 0, which covers the file to any length, and l_pid 0, which
  // open file description locks require.
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  return !(errno == EAGAIN || errno == EACCES);
}

FileWriteFaults gWriteFaults;
int64_t gCountedWrites = 0;

// Counts a write or a growth while faults are set; answers the error it must fail with (noErr
// when it goes through).
OSErr NextWriteFault() {
  if (gWriteFaults.failAt <= 0) return noErr;
  const int64_t n = ++gCountedWrites;
  // With failAt 3 and failCount 2, calls 3 and 4 fail and call 5 goes through. Subtracting avoids
  // the overflow that failAt + failCount could have.
  const bool fails = n >= gWriteFaults.failAt && n - gWriteFaults.failAt < gWriteFaults.failCount;
  return fails ? gWriteFaults.error : OSErr(noErr);
}

}  // namespace

void SetFileWriteFaults(const FileWriteFaults& faults) {
  gWriteFaults = faults;
  gCountedWrites = 0;
}

int64_t CountedFileWrites() { return gCountedWrites; }

TFile::TFile(OSType fileType, OSType creator, bool usesDataFork, bool usesRsrcFork,
             bool keepsDataOpen)
    : fFileType(fileType),
      fCreator(creator),
      fUsesDataFork(usesDataFork),
      fUsesRsrcFork(usesRsrcFork),
      fKeepsDataOpen(keepsDataOpen) {}

TFile::~TFile() { CloseFile(); }

// The copy has the location and permissions but takes over no descriptor, mark or pages from this
// object. The caller owns it.
TFile* TFile::Clone() const {
  auto* copy = new TFile(fFileType, fCreator, fUsesDataFork, fUsesRsrcFork, fKeepsDataOpen);
  copy->fSpec = fSpec;
  copy->fHasLocation = fHasLocation;
  copy->fDataPermission = fDataPermission;
  copy->fRsrcPermission = fRsrcPermission;
  return copy;
}

OSErr TFile::Specify(const FSSpec& spec) {
  CloseFile();
  fs::path p;
  OSErr err = PathFromSpec(spec, p);
  if (err != noErr) return err;
  fSpec = spec;
  fSpec.vRefNum = kQuillonVolumeRefNum;
  fHasLocation = true;
  return noErr;
}

OSErr TFile::SpecifyPath(const fs::path& path) { return Specify(SpecFromPath(path)); }

OSErr TFile::GetFileSpec(FSSpec& spec) const {
  if (!fHasLocation) return fnfErr;
  spec = fSpec;
  return noErr;
}

fs::path TFile::GetPath() const { return fHasLocation ? PathOfSpec(fSpec) : fs::path(); }

Str255 TFile::GetName() const { return fHasLocation ? fSpec.name : Str255(); }

OSErr TFile::GetFinderInfo(FInfo& info) const {
  if (!fHasLocation) return fnfErr;
  return FSpGetFInfo(fSpec, info);
}

OSErr TFile::ReadTypeAndCreator() {
  FInfo info;
  OSErr err = GetFinderInfo(info);
  if (err == noErr) {
    fFileType = info.fdType;
    fCreator = info.fdCreator;
  }
  return err;
}

OSErr TFile::WriteTypeAndCreator() {
  if (!fHasLocation) return fnfErr;
  FInfo info;
  info.fdType = fFileType;
  info.fdCreator = fCreator;
  return FSpSetFInfo(fSpec, info);
}

bool TFile::IsInvisible() const {
  return fHasLocation && !NativeNameOf(fSpec).empty() && NativeNameOf(fSpec)[0] == '.';
}

bool TFile::Exists() const { return fHasLocation && FSpExists(fSpec); }

OSErr TFile::CreateFile() {
  if (!fHasLocation) return fnfErr;
  return FSpCreate(fSpec, fCreator, fFileType);
}

OSErr TFile::CreateAndOpen(FileAccess access) {
  if (!fHasLocation) return fnfErr;
  CloseFile();
  fs::path p = GetPath();
  if (p.empty()) return bdNamErr;
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  // O_EXCL makes the call fail when anything already has the name, so an existing file is never
  // taken over. As the file itself need not exist, ENOENT means that a folder on the way is
  // missing.
  int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) return errno == ENOENT ? OSErr(dirNFErr) : OSErrFromErrno(errno);
  TakeWriteLock(fd);  // nobody else can hold a lock on a file that did not exist
  fFD = fd;
  fWritable = true;
  fDataPermission = fsRdWrPerm;
  fMark = 0;
  DropCachedPages();
  if (OSErr err = WriteTypeAndCreator(); err != noErr) {
    DeleteFile();
    return err;
  }
  return noErr;
}

OSErr TFile::DeleteFile() {
  if (!fHasLocation) return fnfErr;
  CloseFile();
  fs::path fork = GetResourceForkPath();
  OSErr err = FSpDelete(fSpec);
  if (err == noErr) {
    std::error_code ec;
    // The status is taken without following links, so only a real file beside the data is removed
    // as its fork. Its removal does not affect the answer.
    if (fs::is_regular_file(fs::symlink_status(fork, ec))) fs::remove(fork, ec);
  }
  return err;
}

OSErr TFile::Rename(const Str255& newName) {
  if (!fHasLocation) return fnfErr;
  // Taken before the name changes, since the fork's path is derived from fSpec.
  fs::path oldFork = GetResourceForkPath();
  OSErr err = FSpRename(fSpec, newName);
  if (err != noErr) return err;
  fSpec.name = newName;
  fSpec.nativeName.clear();
  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(oldFork, ec))) {
    fs::path newFork = GetResourceForkPath();
    // A rename would silently replace a file already there, so in that case the old fork stays
    // under its old name.
    if (!fs::exists(fs::symlink_status(newFork, ec))) fs::rename(oldFork, newFork, ec);
  }
  return noErr;
}

OSErr TFile::GetModificationDate(uint32_t& date) const {
  if (!fHasLocation) return fnfErr;
  return FSpGetModDate(fSpec, date);
}

OSErr TFile::SetModificationDate(uint32_t date) {
  if (!fHasLocation) return fnfErr;
  return FSpSetModDate(fSpec, date);
}

fs::path TFile::GetResourceForkPath() const {
  fs::path p = GetPath();
  if (p.empty()) return p;
  return p.parent_path() / (p.filename().string() + ".rsrc");
}

void TFile::SetPermissions(int8_t dataPermission, int8_t rsrcPermission) {
  fDataPermission = dataPermission;
  fRsrcPermission = rsrcPermission;
}

OSErr TFile::OpenWith(int flags) {
  fs::path p = GetPath();
  if (p.empty()) return fHasLocation ? OSErr(bdNamErr) : OSErr(fnfErr);
  // Only an ordinary file is taken: a folder, a named pipe or a device is refused before it is
  // opened (a pipe's open would wait for a writer, for ever; a device's may act on the device).
  // The open does not wait either, should the name have changed to one of them meanwhile; the
  // file is then read and written as usual.
  struct stat st;
  if (::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notAFileErr;
  int fd = ::open(p.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENXIO ? OSErr(notAFileErr) : OSErrFromErrno(errno);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return notAFileErr;
  }
  bool writable = (flags & O_ACCMODE) != O_RDONLY;
  // Only writers take the lock, so a file held for writing can still be opened for reading.
  // Closing the descriptor gives it up.
  if (writable && !TakeWriteLock(fd)) {
    ::close(fd);
    return opWrErr;
  }
  fFD = fd;
  fWritable = writable;
  fMark = 0;
  DropCachedPages();
  return noErr;
}

OSErr TFile::OpenFile() {
  if (!fHasLocation) return fnfErr;
  if (fFD >= 0) return noErr;
  switch (fDataPermission) {
    case fsRdPerm:
      return OpenWith(O_RDONLY);
    case fsWrPerm:
    case fsRdWrPerm:
      return OpenWith(O_RDWR);
    default: {
      OSErr err = OpenWith(O_RDWR);
      // Only a refusal of write access falls back to reading. A file locked by another writer
      // gives opWrErr, which is passed on rather than opened read-only.
      if (err == permErr || err == wPrErr) err = OpenWith(O_RDONLY);
      return err;
    }
  }
}

// Compares device and inode numbers, not paths, so another link to the file matches and a new file
// put under the old name does not.
bool TFile::HoldsFileAt(const fs::path& path) const {
  struct stat held, there;
  return fFD >= 0 && !path.empty() && ::fstat(fFD, &held) == 0 && ::stat(path.c_str(), &there) == 0 &&
         held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

OSErr TFile::CloseFile() {
  if (fFD < 0) return noErr;
  // The descriptor is forgotten whatever close answers: Linux has released it even on an error,
  // and closing the number again could hit another file.
  int rc = ::close(fFD);
  fFD = -1;
  fWritable = false;
  fMark = 0;
  DropCachedPages();
  return rc == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
}

// Fills the buffer piece by piece. Reading 500 bytes at 8000 takes 192 from the page at 0 and 308
// from the page at 8192, while reading 10000 uncached bytes goes straight to the buffer. On return
// count is what was really read, also on failure, and a short read at the file's end answers
// eofErr with the bytes it got.
OSErr TFile::ReadDataAt(int64_t position, void* buffer, int64_t& count) {
  if (fFD < 0) {
    count = 0;
    return fnOpnErr;
  }
  if (position < 0 || count < 0) {
    count = 0;
    return position < 0 ? OSErr(posErr) : OSErr(paramErr);
  }
  auto* out = static_cast<uint8_t*>(buffer);
  const int64_t wanted = count;
  int64_t done = 0;
  while (done < wanted) {
    const int64_t at = position + done;
    const int64_t rest = wanted - done;
    const int64_t pageStart = at - at % kPageSize;
    CachedPage* page = FindPage(pageStart);
    // A page that ends short of where the read is was read at the file's end then: the file may
    // have grown since.
    if (page != nullptr && at >= page->start + page->length) page = nullptr;
    if (page == nullptr && rest >= kPageSize) {
      ++fReadsFromFile;
      ssize_t n = ::pread(fFD, out + done, size_t(rest), off_t(at));
      if (n < 0) {
        if (errno == EINTR) continue;
        count = done;
        return OSErrFromErrno(errno);
      }
      if (n == 0) break;
      done += n;
      continue;
    }
    if (page == nullptr) {
      OSErr err = noErr;
      page = LoadPage(pageStart, err);
      if (err != noErr) {
        count = done;
        return err;
      }
      if (page == nullptr || at >= page->start + page->length) break;
    }
    const int64_t n = std::min(rest, page->start + page->length - at);
    std::memcpy(out + done, page->bytes.get() + (at - page->start), size_t(n));
    page->lastUse = ++fPageClock;
    done += n;
  }
  count = done;
  return done == wanted ? OSErr(noErr) : OSErr(eofErr);
}

TFile::CachedPage* TFile::FindPage(int64_t start) const {
  for (CachedPage& page : fPages)
    if (page.start == start) return &page;
  return nullptr;
}

// Adds a slot while there are fewer than kCachedPages, else reuses one. A null answer with err
// untouched means that the file has nothing at start.
TFile::CachedPage* TFile::LoadPage(int64_t start, OSErr& err) const {
  CachedPage* page = nullptr;
  if (fPages.size() < kCachedPages) {
    page = &fPages.emplace_back();
  } else {
    page = &fPages.front();
    for (CachedPage& p : fPages)
      if (p.start < 0 || p.lastUse < page->lastUse) page = &p;
  }
  if (!page->bytes) page->bytes = std::make_unique<uint8_t[]>(size_t(kPageSize));
  // Marked empty before reading, because the slot must not keep its old identity if the read
  // fails.
  page->start = -1;
  ++fReadsFromFile;
  for (;;) {
    ssize_t n = ::pread(fFD, page->bytes.get(), size_t(kPageSize), off_t(start));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = OSErrFromErrno(errno);
      return nullptr;
    }
    if (n == 0) return nullptr;
    page->start = start;
    page->length = n;
    page->lastUse = ++fPageClock;
    return page;
  }
}

// Brings the pages that a write touched up to date. Writing 400 bytes at 8000 puts 192 into the
// page at 0 and 208 into the page at 8192, if they are cached and filled that far. With a page at
// 0 that holds 100 bytes, a write of 100 at 50 extends it to 150, while one at 200 drops it.
void TFile::CopyIntoPages(int64_t position, const uint8_t* bytes, int64_t count) {
  const int64_t end = position + count;
  for (CachedPage& page : fPages) {
    if (page.start < 0 || page.start >= end || position >= page.start + kPageSize) continue;
    // Bytes that would leave a gap after what the page holds are not known to it: the page goes.
    if (position > page.start + page.length) {
      page.start = -1;
      continue;
    }
    const int64_t from = std::max(position, page.start);
    const int64_t to = std::min(end, page.start + kPageSize);
    std::memcpy(page.bytes.get() + (from - page.start), bytes + (from - position), size_t(to - from));
    page.length = std::max(page.length, to - page.start);
  }
}

void TFile::DropCachedPages() const {
  for (CachedPage& page : fPages) page.start = -1;
}

OSErr TFile::WriteDataAt(int64_t position, const void* buffer, int64_t& count) {
  if (fFD < 0) {
    count = 0;
    return fnOpnErr;
  }
  if (!fWritable) {
    count = 0;
    return wrPermErr;
  }
  if (position < 0 || count < 0) {
    count = 0;
    return position < 0 ? OSErr(posErr) : OSErr(paramErr);
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  const OSErr fault = NextWriteFault();
  int64_t wanted = count;
  // A set fault still lets half through: of 100 bytes 50 are written, count says 50 and the error
  // follows.
  if (fault != noErr) wanted = count / 2;
  while (done < wanted) {
    ssize_t n = ::pwrite(fFD, in + done, size_t(wanted - done), off_t(position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // The part that did reach the file must reach the pages too, or later reads would give old
      // bytes.
      CopyIntoPages(position, in, done);
      count = done;
      return OSErrFromErrno(errno);
    }
    done += n;
  }
  CopyIntoPages(position, in, done);
  if (fault != noErr) {
    count = done;
    return fault;
  }
  return noErr;
}

OSErr TFile::ReadData(void* buffer, int64_t& count) {
  OSErr err = ReadDataAt(fMark, buffer, count);
  // By now count is the bytes really read, 0 when the call was refused, so the mark follows
  // partial reads too.
  fMark += count;
  return err;
}

OSErr TFile::WriteData(const void* buffer, int64_t& count) {
  OSErr err = WriteDataAt(fMark, buffer, count);
  fMark += count;
  return err;
}

OSErr TFile::SetDataMark(int64_t mark) {
  if (fFD < 0) return fnOpnErr;
  if (mark < 0) return posErr;
  fMark = mark;
  return noErr;
}

OSErr TFile::GetDataLength(int64_t& length) const {
  struct stat st;
  if (fFD >= 0) {
    if (::fstat(fFD, &st) != 0) return OSErrFromErrno(errno);
  } else {
    fs::path p = GetPath();
    if (p.empty()) return fnfErr;
    if (::stat(p.c_str(), &st) != 0) return OSErrFromErrno(errno);
  }
  length = int64_t(st.st_size);
  return noErr;
}

OSErr TFile::SetDataLength(int64_t length) {
  if (fFD < 0) return fnOpnErr;
  if (!fWritable) return wrPermErr;
  if (length < 0) return paramErr;
  if (gWriteFaults.failAt > 0) {
    struct stat st;
    // Shrinking is not counted as a write; only growth can meet a fault.
    if (::fstat(fFD, &st) == 0 && length > int64_t(st.st_size)) {
      if (OSErr fault = NextWriteFault(); fault != noErr) return fault;
    }
  }
  if (::ftruncate(fFD, off_t(length)) != 0) {
    DropCachedPages();
    return OSErrFromErrno(errno);
  }
  // Pages past the new end go, the one it cuts is cut; one that ended at the old end may have
  // grown by zeros and goes too.
  for (CachedPage& page : fPages) {
    if (page.start < 0) continue;
    // With length 10000, a full page at 8192 is cut to 1808 bytes and one at 16384 goes.
    if (page.start >= length || page.length < kPageSize) page.start = -1;
    else page.length = std::min(page.length, length - page.start);
  }
  return noErr;
}

OSErr TFile::FlushData() {
  if (fFD < 0) return fnOpnErr;
  if (fWritable && ::fsync(fFD) != 0) return OSErrFromErrno(errno);
  return noErr;
}

void FailFileError(OSErr err, const TFile& file) {
  if (err != noErr) ThrowCException(err, 0, MacRomanToUTF8(file.GetName()));
}

void FailFileError(OSErr err, const fs::path& path) {
  if (err != noErr) ThrowCException(err, 0, path.filename().string());
}

// Asks whether a lock stands in the way without taking one. Files that this process holds through
// a TFile count too, since these locks belong to the open file description; for the same reason
// closing fd here does not drop them. A path that cannot be opened for writing, or is a symbolic
// link, answers false.
bool IsFileOpenForWriting(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  bool held = false;
  if (::fcntl(fd, F_OFD_GETLK, &lock) == 0) held = lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}
