#include "app/TempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/SafeWrite.h"
#include "platform/resources/Resources.h"

namespace fs = std::filesystem;

namespace {

constexpr ResID kStorageNames = 27000;
constexpr int16_t kTempPrefixItem = 2;
constexpr int32_t kNamesPerRun = 10000;
constexpr OSType kScratchDataFolder = 'Itch';

int32_t gTempFileCount = 0;
// The folders cleared of leftovers in this run.
std::set<std::string> gClearedFolders;

// The creating process named in a temporary file's name after the prefix ("4711-0003" and a
// suffix), or -1 when the name has none.
long CreatorOfName(const std::string& rest) {
  size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 10) return -1;
  if (rest.size() < dash + 5 || (rest.size() > dash + 5 && rest[dash + 5] != '.')) return -1;
  for (size_t i = dash + 1; i < dash + 5; ++i)
    if (rest[i] < '0' || rest[i] > '9') return -1;
  long pid = 0;
  for (size_t i = 0; i < dash; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return -1;
    pid = pid * 10 + (rest[i] - '0');
  }
  return pid;
}

// Below this much room beside a document its scratch files go to the temporary folder when that
// has more: opening a document writes its blocks tree into a node file at once, and edits go to
// the working file, so a document on a full disk could not even be opened from beside it.
constexpr uint64_t kScratchRoomWanted = uint64_t(16) << 20;

// Whether the near folder has room enough for scratch files, or at least as much as the temporary
// folder. A folder whose room cannot be told is taken to have it.
bool RoomForScratchFiles(const fs::path& nearFolder, const fs::path& temporary) {
  uint64_t nearRoom = 0, temporaryRoom = 0;
  if (GetFreeSpace(nearFolder, nearRoom) != noErr || nearRoom >= kScratchRoomWanted) return true;
  return GetFreeSpace(temporary, temporaryRoom) != noErr || nearRoom >= temporaryRoom;
}

bool SameFileSystem(const fs::path& a, const fs::path& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// The data folder 'Itch', or nothing while there is no registry or the folder cannot be had.
fs::path ScratchDataFolder() {
  if (gDataFolderRegistry == nullptr) return {};
  try {
    return gDataFolderRegistry->LocateFolderPath(kScratchDataFolder);
  } catch (const CException_AC&) {
    return {};
  }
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

int RemoveLeftoverTempFiles(const fs::path& folder, const std::string& prefix, TempNames names) {
  if (prefix.empty()) return 0;
  return RemoveLeftoverFiles(folder, [&](const std::string& native) -> long {
    const Str255 name = MacNameFromNative(native);
    if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    const long pid = CreatorOfName(name.substr(prefix.size()));
    if (pid > 0) return pid;
    return names == TempNames::AnyPrefixed ? 0 : -1;
  });
}

void RemoveLeftoverTempFilesNear(const TFile& file) {
  const fs::path path = file.GetPath();
  if (!path.empty()) RemoveLeftoverTempFiles(path.parent_path(), "." + TempFilePrefix(), TempNames::NamingAProcess);
}

TTempFile::TTempFile(const TFile* nearFile, OSType fileType, OSType creator, const std::string& suffix)
    : TFile(fileType, creator) {
  if (nearFile != nullptr && nearFile->HasLocation() && !nearFile->GetPath().empty())
    Make(nearFile->GetPath().parent_path(), suffix);
  else
    Make(ScratchDataFolder(), suffix);
}

TTempFile::TTempFile(OSType fileType, OSType creator, const std::string& suffix)
    : TFile(fileType, creator) {
  Make(ScratchDataFolder(), suffix);
}

TTempFile::TTempFile(InPrivateFolder, OSType fileType, OSType creator, const std::string& suffix)
    : TFile(fileType, creator) {
  Make(fs::path(), suffix);
}

TTempFile::~TTempFile() {
  CloseFile();
  DeleteFile();
}

int32_t TTempFile::GetCount() { return gTempFileCount; }

void TTempFile::Make(const fs::path& nearFolder, const std::string& suffix) {
  fs::path temporary;
  const OSErr found = FindFolderPath(kTemporaryFolderType, true, temporary);
  if (!nearFolder.empty() &&
      (found != noErr || (!SameFileSystem(nearFolder, temporary) && RoomForScratchFiles(nearFolder, temporary))) &&
      MakeIn(nearFolder, true, suffix) == noErr)
    return;
  if (found != noErr) ThrowCException(found, 0, temporary.string());
  OSErr err = MakeIn(temporary, false, suffix);
  if (err != noErr) ThrowCException(err, 0, temporary.string());
}

OSErr TTempFile::MakeIn(const fs::path& folder, bool hidden, const std::string& suffix) {
  const std::string prefix = (hidden ? "." : "") + TempFilePrefix();
  if (gClearedFolders.insert(folder.string()).second)
    RemoveLeftoverTempFiles(folder, prefix, hidden ? TempNames::NamingAProcess : TempNames::AnyPrefixed);
  for (int attempt = 0; attempt < kNamesPerRun; ++attempt) {
    ++gTempFileCount;
    const std::string name = (hidden ? "." : "") + MacRomanToUTF8(TempFileName(gTempFileCount, suffix));
    OSErr err = SpecifyPath(folder / name);
    if (err == noErr) err = CreateAndOpen(FileAccess::OwnerOnly);
    if (err != dupFNErr) return err;  // taken: never reuse another file
  }
  return dupFNErr;
}
