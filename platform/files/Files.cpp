/*
 * Maps the classic volume, folder id and name triples onto POSIX paths and does catalogue, file,
 * link and special-folder work on them. An operation on an FSSpec first turns it into a path with
 * PathFromSpec, which looks the folder id up in a shared, mutex-guarded table. DirIDForPath fills
 * that table, so apart from the root's fixed ids an id works only after some call in this run has
 * handed it out. In the other direction SpecFromPath and FillInfo turn paths into names and ids,
 * registering folders as they go. Failures of system calls leave as OSErr by way of
 * OSErrFromErrno, and type and creator codes live in extended attributes with a guess as fallback.
 */
#include "platform/files/Files.h"
#include "platform/files/FreeSpace.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/core/Dates.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileTypes.h"

namespace fs = std::filesystem;

namespace {

// Linux lets ordinary processes keep attributes of their own under the "user." prefix. Changing
// either name would cut files off from the codes already stored on them.
const char kTypeAttribute[] = "user.quillon.type";
const char kCreatorAttribute[] = "user.quillon.creator";

// The maps ids and paths are two directions of one relation: entries are added to both together
// and are not removed, so an id outlives its folder on disk. The lock guards the kept listing as
// well as the maps.
struct DirTable {
  std::mutex lock;
  std::unordered_map<std::string, int32_t> ids;
  std::unordered_map<int32_t, std::string> paths;
  // Starting at 100 keeps assigned ids clear of the fixed ids 1 and 2, and of 0, which in
  // listedDir means that no listing is held.
  int32_t next = 100;
  // The listing of the folder enumerated last, taken again when index 1 is asked for.
  int32_t listedDir = 0;
  std::vector<std::string> listedNames;
};

// A function-local static is built on first use, and the language makes that construction
// thread-safe.
DirTable& Table() {
  static DirTable table;
  return table;
}

// An absolute, lexically normal path without a trailing separator.
fs::path Normalize(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  if (ec) a = p;
  // This works on the text alone: "/a/link/../b" becomes "/a/b" wherever the link leads. Links are
  // not resolved, so a folder reached through a link has an id of its own.
  a = a.lexically_normal();
  // "/a/b/" has an empty last component, and its parent path is "/a/b". Without this step the two
  // spellings of one folder would get two ids.
  if (!a.has_filename() && a != a.root_path()) a = a.parent_path();
  return a;
}

bool IsAcceptedVolume(int16_t vRefNum) {
  return vRefNum == 0 || vRefNum == kQuillonVolumeRefNum || vRefNum == kOnSystemDisk;
}

bool IsInvisibleName(const std::string& native) { return !native.empty() && native[0] == '.'; }

uint32_t MacDate(const struct timespec& t) { return MacSecondsFromUnix(t.tv_sec); }

// Succeeds only for a value of exactly four bytes: a shorter one gives a smaller count, a longer
// one makes getxattr fail. The code is then left untouched and the caller can guess instead. The
// first byte is the most significant, so the bytes T, E, X, T give 0x54455854.
bool ReadCode(const fs::path& path, const char* attribute, OSType& code) {
  unsigned char bytes[4];
  ssize_t n = ::getxattr(path.c_str(), attribute, bytes, sizeof bytes);
  if (n != 4) return false;
  code = (OSType(bytes[0]) << 24) | (OSType(bytes[1]) << 16) | (OSType(bytes[2]) << 8) | bytes[3];
  return true;
}

// WriteCode counts these errors as success: a file system or kind of file that takes no such
// attributes should not make the whole operation fail. ENODATA comes from removing an attribute
// that was not there.
bool AttributesUnsupported(int err) {
  return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM || err == ENODATA;
}

OSErr WriteCode(const fs::path& path, const char* attribute, OSType code) {
  if (code == 0 || code == kUnknownType) {
    if (::removexattr(path.c_str(), attribute) != 0 && !AttributesUnsupported(errno))
      return OSErrFromErrno(errno);
    return noErr;
  }
  // Shifting the bytes out, most significant first, matches ReadCode and keeps the stored form
  // independent of the machine's byte order.
  unsigned char bytes[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8),
                            uint8_t(code)};
  if (::setxattr(path.c_str(), attribute, bytes, sizeof bytes, 0) != 0 &&
      !AttributesUnsupported(errno))
    return OSErrFromErrno(errno);
  return noErr;
}

// Folders made with mode 0700, as the places of one user's settings should be.
OSErr MakeFolders(const fs::path& folder, mode_t mode) {
  fs::path partial;
  // The path grows by one component a turn: for "/home/u/.config" the calls make "/home",
  // "/home/u" and "/home/u/.config". The mode applies to the folders made here; those already
  // there keep theirs.
  for (const fs::path& part : folder) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return OSErrFromErrno(errno);
  }
  // EEXIST above is also the answer when a plain file holds the name, so the end of the path is
  // looked at once more.
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return OSErrFromErrno(errno);
  return S_ISDIR(st.st_mode) ? OSErr(noErr) : OSErr(dupFNErr);
}

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  // A HOME that is unset or relative is passed over in favour of the password database. The
  // strings of that entry live in the local buffer, so the returned path has to be built from them
  // before the function ends.
  if (home != nullptr && home[0] == '/') return home;
  struct passwd pw;
  struct passwd* result = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr)
    return result->pw_dir;
  return "/";
}

fs::path XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  return HomeFolder() / fallback;
}

OSErr PrivateTemporaryFolder(bool create, fs::path& folder) {
  const char* tmp = std::getenv("TMPDIR");
  fs::path base = (tmp != nullptr && tmp[0] == '/') ? fs::path(tmp) : fs::path("/tmp");
  // The user id in the name keeps users who share /tmp apart: user 1000 gets "/tmp/quillon-1000".
  folder = Normalize(base / ("quillon-" + std::to_string(::geteuid())));
  // Only the last component is made, so ENOENT means that the base folder is missing. A name
  // already taken goes on to the checks below.
  if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return errno == ENOENT ? OSErr(dirNFErr) : OSErrFromErrno(errno);
  struct stat st;
  // lstat looks at the item itself, so a link in this place shows up as a link and is refused even
  // when it leads to a suitable folder. A folder of mode 0755 fails too, since 0755 & 077 is 055.
  if (::lstat(folder.c_str(), &st) != 0) return OSErrFromErrno(errno);
  // Only a real folder of this user that nobody else may enter is used: another user could
  // otherwise read the scratch copies of documents or place links in it.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    std::fprintf(stderr,
                 "Quillon: the temporary folder %s is not private to this user (it must be a "
                 "folder of yours with mode 0700); it is not used.\n",
                 folder.c_str());
    return permErr;
  }
  return noErr;
}

// Builds the entry for one path and registers its parent, and the folder itself if it is one, in
// the id table. DirIDForPath takes the table's lock, so this must not be called while that lock is
// held.
OSErr FillInfo(const fs::path& p, CatalogInfo& info) {
  struct stat lst;
  if (::lstat(p.c_str(), &lst) != 0) return OSErrFromErrno(errno);
  info = CatalogInfo{};
  bool isRoot = p == p.root_path();
  info.nativeName = isRoot ? std::string() : p.filename().string();
  info.name = isRoot ? GetVolumeName() : MacNameFromNative(info.nativeName);
  info.parID = isRoot ? fsRtParID : DirIDForPath(p.parent_path());
  // From here lst describes the item itself and st what it leads to; the two differ only for a
  // link whose target can be reached.
  struct stat st = lst;
  bool dangling = false;
  if (S_ISLNK(lst.st_mode)) {
    info.finderInfo.fdFlags |= kIsAlias;
    if (::stat(p.c_str(), &st) != 0) {
      dangling = true;
      // A failed stat leaves nothing usable in st, so a dangling link falls back to its own data:
      // it keeps its own date, and its type, creator and length stay 0.
      st = lst;
    }
  }
  if (IsInvisibleName(info.nativeName)) info.finderInfo.fdFlags |= kIsInvisible;
  info.modDate = MacDate(st.st_mtim);
  info.createDate = info.modDate;
  struct statx sx;
  // Not every file system records a birth time, and the mask tells whether this one did. Otherwise
  // the modification date set above stands in for it.
  if (::statx(AT_FDCWD, p.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    info.createDate = MacSecondsFromUnix(sx.stx_btime.tv_sec);
  if (!dangling && S_ISDIR(st.st_mode)) {
    info.isDirectory = true;
    info.attributes |= kioFlAttribDirMask;
    info.dirID = DirIDForPath(p);
  } else if (!dangling) {
    // Only the two codes are taken over; the flags have already been worked out above.
    FInfo f = ReadFinderInfo(p);
    info.finderInfo.fdType = f.fdType;
    info.finderInfo.fdCreator = f.fdCreator;
    info.dataLength = int64_t(st.st_size);
  }
  return noErr;
}

OSErr FolderPath(int16_t vRefNum, int32_t dirID, fs::path& folder) {
  if (!IsAcceptedVolume(vRefNum)) return nsvErr;
  if (!PathForDirID(dirID, folder)) return dirNFErr;
  return noErr;
}

// Gives names as they are on disk, without "." and "..", which the iterator leaves out. The
// iterator promises no order, so the sort is what makes index lookups repeatable; it goes by
// bytes, with "Z" before "a".
std::vector<std::string> SortedNames(const fs::path& folder, OSErr& err) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    err = OSErrFromErrno(ec.value());
    return names;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  err = noErr;
  return names;
}

}  // namespace

const std::string& GetVolumeName() {
  static const std::string name = "Computer";
  return name;
}

// The volume numbers are compared as they stand, so 0 and kQuillonVolumeRefNum differ here
// although both lead to the one volume. nativeName takes no part.
bool SameSpec(const FSSpec& a, const FSSpec& b) {
  return a.vRefNum == b.vRefNum && a.parID == b.parID && a.name == b.name;
}

namespace {
// The path with its links and "." and ".." resolved as far as it leads through existing folders.
fs::path ResolvedPath(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : resolved;
}
}  // namespace

bool IsSameFile(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  // Inode numbers are unique only within one file system, hence the device is compared too.
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return ResolvedPath(a) == ResolvedPath(b);
}

// The normalized path is the key, and nothing checks that the folder exists. Search and insertion
// happen under one lock, so two threads asking for the same new folder get the same id. The first
// folder gets 100, the next 101.
int32_t DirIDForPath(const fs::path& folder) {
  fs::path n = Normalize(folder);
  if (n == n.root_path()) return fsRtDirID;
  DirTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.ids.find(n.string());
  if (it != t.ids.end()) return it->second;
  int32_t id = t.next++;
  t.ids.emplace(n.string(), id);
  t.paths.emplace(id, n.string());
  return id;
}

// Answers from the table without looking at the disk, so a path returned here may no longer exist.
// An id that was never assigned gives false and leaves folder unchanged; that includes fsRtParID,
// which callers must handle themselves.
bool PathForDirID(int32_t dirID, fs::path& folder) {
  if (dirID == fsRtDirID) {
    folder = "/";
    return true;
  }
  DirTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.paths.find(dirID);
  if (it == t.paths.end()) return false;
  folder = it->second;
  return true;
}

// The conversion can lose information, by characters or by length, so different names on disk may
// share one result. That is why specs carry nativeName as well.
Str255 MacNameFromNative(const std::string& native) {
  return TruncatePString(UTF8ToMacRoman(native), kMaxPString);
}

std::string NativeNameOf(const FSSpec& spec) {
  // Once the name has been changed, the old disk bytes no longer convert to it and are ignored, so
  // code that assigns a new name need not clear nativeName for the new one to count.
  if (!spec.nativeName.empty() && MacNameFromNative(spec.nativeName) == spec.name)
    return spec.nativeName;
  return MacRomanToUTF8(spec.name);
}

// "/home/u/gel.nbk" becomes the id of "/home/u" with the name "gel.nbk". The root has no parent
// folder, so it is expressed as the volume's name under fsRtParID.
FSSpec SpecFromPath(const fs::path& path) {
  fs::path n = Normalize(path);
  FSSpec spec;
  spec.vRefNum = kQuillonVolumeRefNum;
  if (n == n.root_path()) {
    spec.parID = fsRtParID;
    spec.name = GetVolumeName();
    return spec;
  }
  spec.parID = DirIDForPath(n.parent_path());
  spec.nativeName = n.filename().string();
  spec.name = MacNameFromNative(spec.nativeName);
  return spec;
}

OSErr PathFromSpec(const FSSpec& spec, fs::path& path) {
  if (!IsAcceptedVolume(spec.vRefNum)) return nsvErr;
  // The only item under the root's parent is the volume itself, so any other name there is taken
  // as another volume.
  if (spec.parID == fsRtParID) {
    if (!spec.name.empty() && !EqualString(spec.name, GetVolumeName(), false, true)) return nsvErr;
    path = "/";
    return noErr;
  }
  fs::path folder;
  if (!PathForDirID(spec.parID, folder)) return dirNFErr;
  if (spec.name.empty()) {
    path = folder;
    return noErr;
  }
  std::string native = NativeNameOf(spec);
  // A slash would make the name lead into another folder, "." and ".." would leave the item meant,
  // and a zero byte would cut the path short in the system calls.
  if (native.empty() || native == "." || native == ".." || native.find('/') != std::string::npos ||
      native.find('\0') != std::string::npos)
    return bdNamErr;
  path = folder / native;
  return noErr;
}

fs::path PathOfSpec(const FSSpec& spec) {
  fs::path p;
  if (PathFromSpec(spec, p) != noErr) return {};
  return p;
}

OSErr FSMakeFSSpec(int16_t vRefNum, int32_t dirID, const Str255& name, FSSpec& spec) {
  fs::path folder;
  if (OSErr err = FolderPath(vRefNum, dirID, folder); err != noErr) return err;
  struct stat st;
  // An id stays in the table after its folder is gone, so the disk has to be asked as well.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dirNFErr;
  if (name.empty()) {
    spec = SpecFromPath(folder);
    return noErr;
  }
  FSSpec s;
  s.vRefNum = kQuillonVolumeRefNum;
  s.parID = dirID;
  s.name = name;
  fs::path p;
  if (OSErr err = PathFromSpec(s, p); err != noErr) return err;
  s.nativeName = p.filename().string();
  // The spec is handed over before the existence test, so that a caller answered fnfErr can go on
  // to create the file with it.
  spec = s;
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT ? OSErr(fnfErr) : OSErrFromErrno(errno);
  return noErr;
}

OSErr GetCatInfo(int16_t vRefNum, int32_t dirID, const Str255& name, int16_t index,
                 CatalogInfo& info) {
  fs::path folder;
  if (OSErr err = FolderPath(vRefNum, dirID, folder); err != noErr) return err;
  if (index < 0 || (index == 0 && name.empty())) return FillInfo(folder, info);
  if (index == 0) {
    FSSpec s{kQuillonVolumeRefNum, dirID, name, {}};
    fs::path p;
    if (OSErr err = PathFromSpec(s, p); err != noErr) return err;
    return FillInfo(p, info);
  }
  std::string entry;
  {
    // This block ends, and releases the lock, before FillInfo runs. FillInfo calls DirIDForPath,
    // which takes the same mutex, and holding it across that call would deadlock.
    DirTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Counting up from 1 walks one snapshot, so files added or removed meanwhile do not shift the
    // indexes. Only one folder's listing is kept: alternating between two folders reads the disk
    // at each change.
    if (index == 1 || t.listedDir != dirID) {
      OSErr err;
      t.listedNames = SortedNames(folder, err);
      t.listedDir = err == noErr ? dirID : 0;
      if (err != noErr) return err;
    }
    // Indexes count from 1: with three names, index 3 reads element 2 and index 4 gives fnfErr.
    if (size_t(index) > t.listedNames.size()) return fnfErr;
    entry = t.listedNames[size_t(index) - 1];
  }
  return FillInfo(folder / entry, info);
}

OSErr GetCatInfoOfSpec(const FSSpec& spec, CatalogInfo& info) {
  fs::path p;
  if (OSErr err = PathFromSpec(spec, p); err != noErr) return err;
  return FillInfo(p, info);
}

OSErr ListFolder(int32_t dirID, std::vector<CatalogInfo>& entries) {
  fs::path folder;
  if (OSErr err = FolderPath(kQuillonVolumeRefNum, dirID, folder); err != noErr) return err;
  OSErr err;
  std::vector<std::string> names = SortedNames(folder, err);
  if (err != noErr) return err;
  for (const std::string& n : names) {
    CatalogInfo info;
    // An entry that can no longer be looked at is left out rather than ending the listing. Results
    // are appended, so what the caller already had in entries stays.
    if (FillInfo(folder / n, info) == noErr) entries.push_back(std::move(info));
  }
  return noErr;
}

OSErr FSpCreate(const FSSpec& spec, OSType creator, OSType fileType) {
  fs::path p;
  if (OSErr err = PathFromSpec(spec, p); err != noErr) return err;
  // O_EXCL makes the test for a taken name and the creation one step; an existing file is never
  // opened or emptied.
  int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  // With O_CREAT, ENOENT points to a missing folder on the way rather than a missing file, hence
  // dirNFErr.
  if (fd < 0) return errno == ENOENT ? OSErr(dirNFErr) : OSErrFromErrno(errno);
  ::close(fd);
  // The two codes change places here: this function takes the creator first, WriteTypeAndCreator
  // the type. Both are OSType, so the compiler would not notice a mix-up.
  return WriteTypeAndCreator(p, fileType, creator);
}

OSErr FSpDirCreate(const FSSpec& spec, int32_t* createdDirID, FileAccess access) {
  fs::path p;
  if (OSErr err = PathFromSpec(spec, p); err != noErr) return err;
  if (::mkdir(p.c_str(), access == FileAccess::OwnerOnly ? 0700 : 0777) != 0) return errno == ENOENT ? OSErr(dirNFErr) : OSErrFromErrno(errno);
  if (createdDirID != nullptr) *createdDirID = DirIDForPath(p);
  return noErr;
}

OSErr FSpDelete(const FSSpec& spec) {
  fs::path p;
  if (OSErr err = PathFromSpec(spec, p); err != noErr) return err;
  struct stat st;
  // lstat keeps a link to a folder from being taken for a folder: the link goes to unlink, and its
  // target is not touched.
  if (::lstat(p.c_str(), &st) != 0) return OSErrFromErrno(errno);
  int rc = S_ISDIR(st.st_mode) ? ::rmdir(p.c_str()) : ::unlink(p.c_str());
  return rc == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
}

OSErr FSpRename(const FSSpec& spec, const Str255& newName) {
  fs::path from;
  if (OSErr err = PathFromSpec(spec, from); err != noErr) return err;
  FSSpec target = spec;
  target.name = newName;
  // The new name has no bytes on disk yet, so it must be converted from Mac OS Roman.
  target.nativeName.clear();
  fs::path to;
  if (OSErr err = PathFromSpec(target, to); err != noErr) return err;
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return OSErrFromErrno(errno);
  // Renaming an item to its own name would otherwise come back as dupFNErr, because the name is
  // taken by the item itself. The test stands after lstat, so a missing item is still reported.
  if (from == to) return noErr;
  // The kernel refuses a taken name and renames in one step. EINVAL or ENOSYS means that the file
  // system or the kernel lacks this form, and only then is the fallback below used.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return noErr;
  if (errno != EINVAL && errno != ENOSYS) return OSErrFromErrno(errno);
  // File systems without the no-replace form: test first (a race here can only lose to a file
  // made in the same instant, and then the rename below replaces nothing of the user's).
  if (::lstat(to.c_str(), &st) == 0) return dupFNErr;
  return ::rename(from.c_str(), to.c_str()) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
}

FInfo ReadFinderInfo(const fs::path& path) {
  FInfo info;
  std::string native = path.filename().string();
  if (IsInvisibleName(native)) info.fdFlags |= kIsInvisible;
  struct stat lst;
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) info.fdFlags |= kIsAlias;
  struct stat st;
  // A folder, a missing item or a dangling link gets flags only, with both codes 0.
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return info;
  // The type must be settled first, because the creator's guess is made from it. Each code falls
  // back on its own, so a stored type can go with a guessed creator.
  if (!ReadCode(path, kTypeAttribute, info.fdType)) info.fdType = GuessFileType(path);
  if (!ReadCode(path, kCreatorAttribute, info.fdCreator)) info.fdCreator = GuessCreator(info.fdType);
  return info;
}

bool HasStoredFileType(const fs::path& path) {
  OSType type = 0;
  return ReadCode(path, kTypeAttribute, type);
}

OSErr WriteTypeAndCreator(const fs::path& path, OSType fileType, OSType creator) {
  // If the type cannot be written, the creator is left as it was.
  if (OSErr err = WriteCode(path, kTypeAttribute, fileType); err != noErr) return err;
  return WriteCode(path, kCreatorAttribute, creator);
}

OSErr FSpGetFInfo(const FSSpec& spec, FInfo& info) {
  fs::path p;
  if (OSErr err = PathFromSpec(spec, p); err != noErr) return err;
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return OSErrFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return fnfErr;
  info = ReadFinderInfo(p);
  return noErr;
}

OSErr FSpSetFInfo(const FSSpec& spec, const FInfo& info) {
  fs::path p;
  if (OSErr err = PathFromSpec(spec, p); err != noErr) return err;
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return OSErrFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return fnfErr;
  // fdFlags is not written: the flags are derived from the leading dot and from being a link, so
  // setting them in info has no effect.
  return WriteTypeAndCreator(p, info.fdType, info.fdCreator);
}

OSErr FSpGetModDate(const FSSpec& spec, uint32_t& modDate) {
  fs::path p;
  if (OSErr err = PathFromSpec(spec, p); err != noErr) return err;
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return OSErrFromErrno(errno);
  modDate = MacDate(st.st_mtim);
  return noErr;
}

OSErr FSpSetModDate(const FSSpec& spec, uint32_t modDate) {
  fs::path p;
  if (OSErr err = PathFromSpec(spec, p); err != noErr) return err;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time alone; only the modification time changes. As in
  // FSpGetModDate, a link is followed to its target.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = UnixFromMacSeconds(modDate);
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, p.c_str(), times, 0) == 0 ? OSErr(noErr) : OSErrFromErrno(errno);
}

bool FSpExists(const FSSpec& spec) {
  fs::path p;
  if (PathFromSpec(spec, p) != noErr) return false;
  struct stat st;
  // A link counts as existing even when its target is missing. A spec that gives no valid path
  // counts as not existing.
  return ::lstat(p.c_str(), &st) == 0;
}

OSErr ResolveAliasFile(FSSpec& spec, bool resolveChains, bool& targetIsFolder, bool& wasAliased) {
  targetIsFolder = false;
  wasAliased = false;
  fs::path p;
  if (OSErr err = PathFromSpec(spec, p); err != noErr) return err;
  struct stat lst;
  if (::lstat(p.c_str(), &lst) != 0) return OSErrFromErrno(errno);
  if (!S_ISLNK(lst.st_mode)) {
    targetIsFolder = S_ISDIR(lst.st_mode);
    return noErr;
  }
  wasAliased = true;
  std::error_code ec;
  fs::path target;
  if (resolveChains) {
    // canonical follows the whole chain, and links among the folders of the path too. It fails
    // when the end is missing or the links go in a circle.
    target = fs::canonical(p, ec);
    if (ec) return fnfErr;
  } else {
    fs::path link = fs::read_symlink(p, ec);
    if (ec) return OSErrFromErrno(ec.value());
    // A relative link counts from the folder that holds it, not from the working directory: "../c"
    // in "/a/b/link" leads to "/a/c".
    target = Normalize(link.is_absolute() ? link : p.parent_path() / link);
    struct stat tst;
    // Only one step is followed here, so the target may itself be a link; lstat asks just whether
    // it is there.
    if (::lstat(target.c_str(), &tst) != 0) return fnfErr;
  }
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) targetIsFolder = S_ISDIR(st.st_mode);
  spec = SpecFromPath(target);
  return noErr;
}

OSErr FindFolderPath(OSType folderType, bool createFolder, fs::path& folder) {
  switch (folderType) {
    case kTemporaryFolderType:
      // Returns at once because this folder has its own creation and privacy checks; the general
      // steps after the switch do not test owner or mode.
      return PrivateTemporaryFolder(createFolder, folder);
    case kPreferencesFolderType:
      folder = Normalize(XdgFolder("XDG_CONFIG_HOME", ".config"));
      break;
    case kApplicationSupportFolderType:
      folder = Normalize(XdgFolder("XDG_DATA_HOME", ".local/share"));
      break;
    case kCurrentUserFolderType:
      folder = Normalize(HomeFolder());
      break;
    default:
      return fnfErr;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? OSErr(noErr) : OSErr(dupFNErr);
  if (!createFolder) return fnfErr;
  // Missing folders above the last one are made with mode 0700 as well.
  return MakeFolders(folder, 0700);
}

OSErr FindFolder(int16_t vRefNum, OSType folderType, bool createFolder, int16_t* foundVRefNum,
                 int32_t* foundDirID) {
  if (!IsAcceptedVolume(vRefNum)) return nsvErr;
  fs::path folder;
  if (OSErr err = FindFolderPath(folderType, createFolder, folder); err != noErr) return err;
  if (foundVRefNum != nullptr) *foundVRefNum = kQuillonVolumeRefNum;
  if (foundDirID != nullptr) *foundDirID = DirIDForPath(folder);
  return noErr;
}

namespace {
FreeSpaceProbe gFreeSpaceProbe = nullptr;
}  // namespace

// A probe replaces the system call entirely, and null brings it back. The pointer has no lock, so
// it should be set while no other thread asks for free space.
void SetFreeSpaceProbe(FreeSpaceProbe probe) { gFreeSpaceProbe = probe; }

OSErr GetFreeSpace(const fs::path& path, uint64_t& bytes) {
  if (gFreeSpaceProbe != nullptr) return gFreeSpaceProbe(path, bytes);
  struct statvfs v;
  if (::statvfs(path.c_str(), &v) != 0) return OSErrFromErrno(errno);
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // bytes give 4,096,000. Widening both factors first keeps the product from overflowing 32 bits.
  bytes = uint64_t(v.f_bavail) * uint64_t(v.f_frsize);
  return noErr;
}

PlaceKind KindOfPlace(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // The system's answer for a link that leads round to itself is "too many levels of links".
  if (ec == std::errc::too_many_symbolic_link_levels) return PlaceKind::kLinkLoop;
  switch (status.type()) {
    case fs::file_type::regular:
      return PlaceKind::kFile;
    case fs::file_type::directory:
      return PlaceKind::kFolder;
    case fs::file_type::fifo:
      return PlaceKind::kPipe;
    case fs::file_type::character:
    case fs::file_type::block:
      return PlaceKind::kDevice;
    case fs::file_type::not_found:
    case fs::file_type::none:
      return PlaceKind::kNothing;
    default:
      return ec ? PlaceKind::kNothing : PlaceKind::kOther;
  }
}

// Several causes share one number, and an errno not listed becomes ioErr. ENOENT gives fnfErr, so
// callers that know a folder is what is missing answer dirNFErr themselves. Pass errno on before
// another call can change it.
OSErr OSErrFromErrno(int err) {
  switch (err) {
    case 0: return noErr;
    case ENOENT: return fnfErr;
    case EEXIST: return dupFNErr;
    case EACCES: case EPERM: return permErr;
    case EROFS: return wPrErr;
    case ENOSPC: case EDQUOT: return dskFulErr;
    case EFBIG: return fsDataTooBigErr;
    case EISDIR: return notAFileErr;
    case ENOTDIR: return dirNFErr;
    case ENAMETOOLONG: return bdNamErr;
    case EINVAL: return paramErr;
    case EBUSY: case ETXTBSY: case ENOTEMPTY: return fBsyErr;
    case EMFILE: case ENFILE: return tmfoErr;
    case ENOMEM: return memFullErr;
    case EAGAIN: return opWrErr;
    case ELOOP: return fnfErr;
    default: return ioErr;
  }
}
