#include "platform/files/SafeWrite.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/core/Exceptions.h"

namespace fs = std::filesystem;

namespace {

const char kScratchSuffix[] = ".saving";
constexpr size_t kMaxBaseName = 200;  // leaves room for the rest within 255 bytes
constexpr int kNameAttempts = 100;

std::atomic<long> gScratchCounter{0};
SyncObserver gSyncObserver;

void WillSync(const fs::path& path) {
  if (gSyncObserver) gSyncObserver(path);
}

// The digits of text[begin, end) as a number; -1 when they are not all digits or too many.
long DigitsValue(const std::string& text, size_t begin, size_t end) {
  if (begin >= end || end - begin > 10) return -1;
  long value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string SaveScratchName(const std::string& name, long process, long n) {
  std::string base = name.substr(0, kMaxBaseName);
  return "." + base + "-" + std::to_string(process) + "-" + std::to_string(n) + kScratchSuffix;
}

long ProcessOfSaveScratchName(const std::string& name) {
  const size_t suffix = sizeof kScratchSuffix - 1;
  if (name.size() < suffix + 6 || name[0] != '.' ||
      name.compare(name.size() - suffix, suffix, kScratchSuffix) != 0)
    return -1;
  const size_t end = name.size() - suffix;
  const size_t counterDash = name.rfind('-', end - 1);
  if (counterDash == std::string::npos || counterDash < 2 || DigitsValue(name, counterDash + 1, end) < 0)
    return -1;
  const size_t processDash = name.rfind('-', counterDash - 1);
  if (processDash == std::string::npos || processDash < 2) return -1;  // the name needs a base
  const long process = DigitsValue(name, processDash + 1, counterDash);
  return process > 0 ? process : -1;
}

CSafeFileWrite::CSafeFileWrite(const fs::path& target, OSType fileType, OSType creator)
    : fTarget(target) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(fTarget, ec))) {
    fs::path resolved = fs::weakly_canonical(fTarget, ec);
    if (!ec) fTarget = resolved;
  }
  if (!fTarget.has_filename()) FailFileError(bdNamErr, fTarget);
  const fs::path folder = fTarget.parent_path();
  const std::string name = fTarget.filename().string();
  for (int attempt = 0;; ++attempt) {
    auto file = std::make_unique<TFile>(fileType, creator);
    const fs::path scratch = folder / SaveScratchName(name, long(::getpid()), ++gScratchCounter);
    FailFileError(file->SpecifyPath(scratch), fTarget);
    OSErr err = file->CreateAndOpen(FileAccess::Usual);
    if (err == dupFNErr && attempt < kNameAttempts) continue;  // taken: never another's file
    FailFileError(err, fTarget);
    // The mode the umask gives a new file is kept for the end; until then only the owner may
    // read what is written (the file it replaces may be private).
    struct stat st;
    if (::fstat(file->GetDescriptor(), &st) != 0 || ::fchmod(file->GetDescriptor(), 0600) != 0) {
      err = OSErrFromErrno(errno);
      file->DeleteFile();
      FailFileError(err, fTarget);
    }
    fNewFileMode = st.st_mode & 0777;
    fScratch = scratch;
    fFile = std::move(file);
    return;
  }
}

CSafeFileWrite::~CSafeFileWrite() {
  if (!fCommitted && fFile) fFile->DeleteFile();
}

void CSafeFileWrite::Commit() {
  Require(!fCommitted && fFile != nullptr);
  TFile& file = *fFile;
  OSErr err = file.IsOpen() ? OSErr(noErr) : OSErr(fnOpnErr);
  if (err == noErr) {
    WillSync(fScratch);
    err = file.FlushData();
  }
  struct stat old;
  const mode_t mode = ::stat(fTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 0777)
                                                                                   : mode_t(fNewFileMode);
  if (err == noErr && ::fchmod(file.GetDescriptor(), mode) != 0) err = OSErrFromErrno(errno);
  if (err == noErr) err = file.CloseFile();  // a network file system may report a failed write here
  if (err == noErr && ::rename(fScratch.c_str(), fTarget.c_str()) != 0) err = OSErrFromErrno(errno);
  fCommitted = true;
  if (err != noErr) {
    file.DeleteFile();
    FailFileError(err, fTarget);
  }
  SyncFolder(fTarget.parent_path());
}

namespace {

// The path with a link at its end followed, as a safe write replaces what a link points at.
fs::path WrittenThrough(const fs::path& target) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
  fs::path resolved = fs::weakly_canonical(target, ec);
  return ec ? target : resolved;
}

// A scratch name beside target that nothing has taken yet, made by make (0, or the errno of a
// failure; EEXIST tries another name).
fs::path MakeScratchBeside(const fs::path& target, const std::function<int(const fs::path&)>& make) {
  if (!target.has_filename()) FailFileError(bdNamErr, target);
  for (int attempt = 0;; ++attempt) {
    const fs::path scratch =
        target.parent_path() / SaveScratchName(target.filename().string(), long(::getpid()), ++gScratchCounter);
    const int error = make(scratch);
    if (error == 0) return scratch;
    if (error == EEXIST && attempt < kNameAttempts) continue;
    FailFileError(error == ENOENT ? OSErr(dirNFErr) : OSErrFromErrno(error), target);
  }
}

// Puts the folder from in the place of the file to, and removes the file; errno on failure, when
// nothing has moved.
int ReplaceFileWithFolder(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(from.c_str());  // the file now has the folder's scratch name
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the exchange: the file steps aside under a scratch name, and comes back
  // when the folder cannot take its place.
  const fs::path aside = MakeScratchBeside(to, [&](const fs::path& name) {
    return ::renameat2(AT_FDCWD, to.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
  });
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    ::rename(aside.c_str(), to.c_str());
    return error;
  }
  ::unlink(aside.c_str());
  return 0;
}

}  // namespace

CSafeFolderWrite::CSafeFolderWrite(const fs::path& target) : fTarget(WrittenThrough(target)) {
  // A folder there is refused before anything is written (the commit checks again).
  struct stat there;
  if (::lstat(fTarget.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) FailFileError(dupFNErr, fTarget);
  fScratch = MakeScratchBeside(fTarget, [](const fs::path& name) { return ::mkdir(name.c_str(), 0777) == 0 ? 0 : errno; });
  // The mode the umask gives a new folder is kept for the end; until then only the owner may look
  // into what is written.
  struct stat st;
  if (::stat(fScratch.c_str(), &st) != 0 || ::chmod(fScratch.c_str(), 0700) != 0) {
    const OSErr err = OSErrFromErrno(errno);
    std::error_code ec;
    fs::remove_all(fScratch, ec);
    FailFileError(err, fTarget);
  }
  fNewFolderMode = st.st_mode & 0777;
}

CSafeFolderWrite::~CSafeFolderWrite() {
  if (fCommitted) return;
  std::error_code ec;
  fs::remove_all(fScratch, ec);
}

void CSafeFolderWrite::Commit() {
  Require(!fCommitted);
  SyncFolder(fScratch);
  int error = ::chmod(fScratch.c_str(), mode_t(fNewFolderMode)) == 0 ? 0 : errno;
  struct stat old;
  const bool replaces = ::lstat(fTarget.c_str(), &old) == 0;
  if (error == 0 && replaces && S_ISDIR(old.st_mode)) error = EEXIST;
  if (error == 0 && replaces) {
    error = ReplaceFileWithFolder(fScratch, fTarget);
  } else if (error == 0 && ::renameat2(AT_FDCWD, fScratch.c_str(), AT_FDCWD, fTarget.c_str(), RENAME_NOREPLACE) != 0) {
    error = errno;
    // File systems without the no-replace form: nothing was there a moment ago.
    if ((error == EINVAL || error == ENOSYS) && ::rename(fScratch.c_str(), fTarget.c_str()) == 0) error = 0;
  }
  if (error != 0) FailFileError(error == EEXIST ? OSErr(dupFNErr) : OSErrFromErrno(error), fTarget);
  fCommitted = true;
  SyncFolder(fTarget.parent_path());
}

void WriteFileSafely(const fs::path& target, const void* bytes, size_t count, OSType fileType,
                     OSType creator) {
  CSafeFileWrite write(target, fileType, creator);
  int64_t n = int64_t(count);
  FailFileError(write.File().WriteDataAt(0, bytes, n), target);
  write.Commit();
}

bool ProcessIsRunning(long pid) {
  if (pid <= 0) return false;
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

namespace {

// Whether a file within folder (at any depth) is held open for writing; links are not followed.
bool HoldsFileOpenForWriting(const fs::path& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec))
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && IsFileOpenForWriting(it->path())) return true;
  // A folder that cannot be looked through whole counts as busy: nothing in it is removed.
  return static_cast<bool>(ec);
}

}  // namespace

int RemoveLeftoverFiles(const fs::path& folder, const std::function<long(const std::string& name)>& processOf,
                        LeftoverFolders folders) {
  std::vector<fs::path> leftovers, leftoverFolders;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    const long process = processOf(path.filename().string());
    if (process < 0 || process == long(::getpid()) || ProcessIsRunning(process)) continue;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    // A folder must name the process that made it: an empty one has no lock to tell that a run
    // is still filling it.
    if (S_ISDIR(st.st_mode) && folders == LeftoverFolders::kRemoved && process > 0) {
      if (!HoldsFileOpenForWriting(path)) leftoverFolders.push_back(path);
      continue;
    }
    if (!S_ISREG(st.st_mode) || IsFileOpenForWriting(path)) continue;
    leftovers.push_back(path);
  }
  std::sort(leftovers.begin(), leftovers.end());
  int removed = 0;
  for (auto it = leftovers.rbegin(); it != leftovers.rend(); ++it)
    if (::unlink(it->c_str()) == 0) ++removed;
  for (const fs::path& path : leftoverFolders) {
    std::error_code removing;
    fs::remove_all(path, removing);
    if (!removing) ++removed;
  }
  return removed;
}

int RemoveLeftoverSaveFiles(const fs::path& folder) {
  return RemoveLeftoverFiles(folder, [](const std::string& name) { return ProcessOfSaveScratchName(name); },
                             LeftoverFolders::kRemoved);
}

void SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  WillSync(folder);
  ::fsync(fd);
  ::close(fd);
}

void SetSyncObserver(SyncObserver observer) { gSyncObserver = std::move(observer); }
