#include "app/TempFile.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/resources/Resources.h"

namespace fs = std::filesystem;

namespace {

constexpr ResID kStorageNames = 27000;
constexpr int16_t kTempPrefixItem = 2;
constexpr int32_t kNamesPerRun = 10000;

int32_t gTempFileCount = 0;

bool ProcessIsRunning(long pid) {
  if (pid <= 0) return false;
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The creating process named in a temporary file's name, or -1 when the name has none.
long CreatorOfName(const std::string& rest) {
  size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 10) return -1;
  long pid = 0;
  for (size_t i = 0; i < dash; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return -1;
    pid = pid * 10 + (rest[i] - '0');
  }
  return pid;
}

}  // namespace

std::string TempFilePrefix() {
  std::string prefix = GetIndString(kStorageNames, kTempPrefixItem);
  return prefix.empty() ? std::string("Quillon Temp ") : prefix;
}

std::string TempFileName(int32_t number, const std::string& suffix) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%ld-%04d", long(::getpid()), int(number % kNamesPerRun));
  std::string name = TempFilePrefix() + digits;
  if (!suffix.empty()) name += (suffix[0] == '.' ? "" : ".") + suffix;
  return name;
}

int RemoveLeftoverTempFiles(const fs::path& folder, const std::string& prefix) {
  std::vector<CatalogInfo> entries;
  if (prefix.empty() || ListFolder(DirIDForPath(folder), entries) != noErr) return 0;
  std::vector<fs::path> leftovers;
  for (const CatalogInfo& e : entries) {
    if (e.isDirectory || (e.finderInfo.fdFlags & kIsAlias)) continue;
    if (e.name.size() < prefix.size() || e.name.compare(0, prefix.size(), prefix) != 0) continue;
    long pid = CreatorOfName(e.name.substr(prefix.size()));
    if (pid == long(::getpid()) || ProcessIsRunning(pid)) continue;
    fs::path p = folder / e.nativeName;
    if (IsFileOpenForWriting(p)) continue;
    leftovers.push_back(p);
  }
  int removed = 0;
  for (auto it = leftovers.rbegin(); it != leftovers.rend(); ++it)
    if (FSpDelete(SpecFromPath(*it)) == noErr) ++removed;
  return removed;
}

TTempFile::TTempFile(const TFile*, OSType fileType, OSType creator, const std::string& suffix)
    : TFile(fileType, creator) {
  Make(suffix);
}

TTempFile::TTempFile(OSType fileType, OSType creator, const std::string& suffix)
    : TFile(fileType, creator) {
  Make(suffix);
}

TTempFile::~TTempFile() {
  CloseFile();
  DeleteFile();
}

int32_t TTempFile::GetCount() { return gTempFileCount; }

void TTempFile::Make(const std::string& suffix) {
  fs::path folder;
  OSErr err = FindFolderPath(kTemporaryFolderType, true, folder);
  if (err != noErr) ThrowCException(err, 0, folder.string());
  if (gTempFileCount == 0) RemoveLeftoverTempFiles(folder, TempFilePrefix());
  for (int attempt = 0; attempt < kNamesPerRun; ++attempt) {
    ++gTempFileCount;
    FailFileError(SpecifyPath(folder / MacRomanToUTF8(TempFileName(gTempFileCount, suffix))), folder);
    err = CreateFile();
    if (err == dupFNErr) continue;  // taken: never reuse another file
    FailFileError(err, *this);
    SetPermissions(fsRdWrPerm, fsRdWrPerm);
    err = OpenFile();
    if (err == noErr) return;
    FSpDelete(GetSpec());
    if (err == opWrErr) continue;
    FailFileError(err, *this);
  }
  ThrowCException(dupFNErr, 0, folder.string());
}
