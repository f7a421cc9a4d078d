/*
 * Opens the program's own resource file in the user's preferences folder and keeps small numbered
 * blocks of bytes in it. Start-up works out the folder and the versioned file name, opens or makes
 * the file, and leaves its reference number in the global holder, through which the block
 * functions reach it. Single bytes, strings and the dialogs' last folder are thin layers over one
 * pair of read and write functions. Reading reports trouble by a return code, writing by an
 * exception, and the layers depend on that difference.
 */
#include "app/Preferences.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/DataFolderRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/FileDialogs.h"

namespace fs = std::filesystem;

CPreferencesHolder* gPreferencesHolder = nullptr;
DataFolderRegistry* gDataFolderRegistry = nullptr;

namespace {

constexpr ResID kStorageNames = 27000;
constexpr int16_t kPreferencesFileItem = 1;
constexpr int16_t kSubfolderPathItem = 4;
constexpr size_t kMaxSubfolderPath = 63;

// Makes the preferences file current for a scope; none open is resFNotFound.
class CUsePreferences {
 public:
  // Throws before anything is switched, so a use without an open file leaves the current resource
  // file alone. Once built, fUse keeps the switch in force until this object goes out of scope.
  CUsePreferences() {
    if (gPreferencesHolder == nullptr || gPreferencesHolder->GetRefNum() == kResFileNotOpened)
      ThrowCException(resFNotFound);
    fUse = std::make_unique<CUseResFile>(gPreferencesHolder->GetRefNum());
  }

 private:
  std::unique_ptr<CUseResFile> fUse;
};

void FailResError(const char* what) {
  OSErr err = ResError();
  if (err != noErr) ThrowCException(err, 0, what);
}

// The first free name "<name> (damaged)", "<name> (damaged 2)", … beside the file.
fs::path AsideName(const fs::path& file) {
  for (int n = 1;; ++n) {
    std::string suffix = n == 1 ? " (damaged)" : " (damaged " + std::to_string(n) + ")";
    fs::path p = file.parent_path() / (file.filename().string() + suffix);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) return p;
  }
}

// The names come from the views resource file; without it there is no safe place to use.
void RequireStorageNames() {
  if (CountIndStrings(kStorageNames) < kSubfolderPathItem)
    ThrowCException(resNotFound, 0, "string list 27000 (is the views resource file open?)");
}

}  // namespace

CPreferencesHolder::CPreferencesHolder() : fFile(kUnknownType, kUnknownType, false, true) {}

CPreferencesHolder::~CPreferencesHolder() {
  if (fRefNum != kResFileNotOpened) CloseResFile(fRefNum);
}

// Walks the subfolder path one colon-separated component at a time, starting in the Preferences
// folder; after each step dirID is the folder in which the next component is looked up. Empty
// components, as in "A::B" or after a leading colon, are skipped.
void LocatePreferencesPath(int16_t& vRefNum, int32_t& dirID) {
  RequireStorageNames();
  FailOSErr(FindFolder(kOnSystemDisk, kPreferencesFolderType, true, &vRefNum, &dirID));
  std::string path = GetIndString(kStorageNames, kSubfolderPathItem).substr(0, kMaxSubfolderPath);
  size_t start = 0;
  while (start <= path.size()) {
    size_t colon = path.find(':', start);
    if (colon == std::string::npos) colon = path.size();
    Str255 component = path.substr(start, colon - start);
    start = colon + 1;
    if (component.empty()) continue;
    FSSpec spec;
    OSErr err = FSMakeFSSpec(vRefNum, dirID, component, spec);
    if (err == fnfErr) err = FSpDirCreate(spec, nullptr, FileAccess::OwnerOnly);
    if (err != noErr) ThrowCException(err, 0, MacRomanToUTF8(component));
    CatalogInfo info;
    err = GetCatInfoOfSpec(spec, info);
    if (err == noErr && !info.isDirectory) err = dupFNErr;
    if (err != noErr) ThrowCException(err, 0, MacRomanToUTF8(component));
    dirID = info.dirID;
  }
}

Str255 PreferencesFileName() {
  RequireStorageNames();
  // For 0x01509005 the top byte gives 1; shifting by 20 leaves 0x15, whose low four bits give 5.
  int major = (kProgramVersion >> 24) & 0xFF;
  int minor = (kProgramVersion >> 20) & 0x0F;
  return TruncatePString(GetIndString(kStorageNames, kPreferencesFileItem) + " " +
                         std::to_string(major) + "." + std::to_string(minor));
}

void OpenPreferencesResourceFile(CPreferencesHolder& holder) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocatePreferencesPath(vRefNum, dirID);
  Str255 name = PreferencesFileName();
  TFile& file = holder.GetFile();
  FSSpec spec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, name, spec);
  if (err != noErr && err != fnfErr) ThrowCException(err, 0, MacRomanToUTF8(name));
  FailFileError(file.Specify(spec), file);
  file.SetPermissions(fsRdWrPerm, fsRdWrPerm);
  fs::path path = file.GetPath();

  // Opening makes the file current; the file that was current stays so.
  ResFileRefNum previous = CurResFile();
  ResFileRefNum ref = OpenResourceFile(path, fsRdWrPerm);
  if (ref == kResFileNotOpened) {
    err = ResError();
    // Only two failures lead on to making a new file: a damaged one, once it is out of the way,
    // and a missing one. Any other error is thrown with the file left as it is.
    if (err == mapReadErr) {
      // A damaged file is kept under another name for whoever wants to look at it.
      fs::path aside = AsideName(path);
      std::error_code ec;
      fs::rename(path, aside, ec);
      if (ec) ThrowCException(mapReadErr, 0, path.string());
      std::fprintf(stderr, "Quillon: the preferences file %s was damaged; it is kept as %s and a new one is used.\n",
                   path.c_str(), aside.c_str());
    } else if (err != fnfErr) {
      ThrowCException(err, 0, path.string());
    }
    CreateResourceFile(path);
    // dupFNErr means the file is already there; the second opening then decides whether it is
    // usable.
    if (ResError() != noErr && ResError() != dupFNErr) ThrowCException(ResError(), 0, path.string());
    ref = OpenResourceFile(path, fsRdWrPerm);
    if (ref == kResFileNotOpened) ThrowCException(ResError(), 0, path.string());
  }
  holder.SetRefNum(ref);
  if (previous != kResFileNotOpened) UseResFile(previous);
}

void InitPreferencesAndDataFolders() {
  // A second call (a start that points the program at another bundle) replaces what the first one
  // opened rather than dropping it.
  FreePreferencesAndDataFolders();
  try {
    gPreferencesHolder = new CPreferencesHolder;
    OpenPreferencesResourceFile(*gPreferencesHolder);
    gDataFolderRegistry = new DataFolderRegistry;
  } catch (...) {
    FreePreferencesAndDataFolders();
    throw;
  }
}

void FreePreferencesAndDataFolders() {
  delete gDataFolderRegistry;
  gDataFolderRegistry = nullptr;
  delete gPreferencesHolder;
  gPreferencesHolder = nullptr;
}

int16_t ReadPreferenceBlock(std::string& bytes, ResID id) {
  try {
    CUsePreferences use;
    Handle h = GetResource(kPreferenceBlockType, id);
    // Callers test for 0 alone, so a missing block without a resource error must still answer
    // something else, here 1.
    if (h == nullptr) return ResError() != noErr ? ResError() : int16_t(1);
    bytes = HandleToString(h);
    ReleaseResource(h);
    return 0;
  } catch (const CException_AC& e) {
    return e.GetError() != 0 ? int16_t(e.GetError()) : int16_t(1);
  }
}

int16_t ReadPreferenceBlock(void* buffer, int32_t length, ResID id) {
  if (length <= 0) return paramErr;
  std::string bytes;
  int16_t err = ReadPreferenceBlock(bytes, id);
  if (err != 0) return err;
  // A longer block is accepted and its tail ignored. Every failure returns before the copy, so
  // buffer is then unchanged.
  if (bytes.size() < size_t(length)) return 1;
  std::memcpy(buffer, bytes.data(), size_t(length));
  return 0;
}

void WritePreferenceBlock(const void* data, int32_t length, ResID id, const std::string& name) {
  Require(length >= 0);
  CUsePreferences use;
  // Get1Resource looks in the preferences file alone, unlike the chain-wide lookup used for
  // reading. A default found further along the chain is therefore not altered; the preferences
  // file gets a block of its own.
  Handle h = Get1Resource(kPreferenceBlockType, id);
  if (h != nullptr) {
    SetHandleSize(h, size_t(length));
    if (length > 0) std::memcpy(*h, data, size_t(length));
    ChangedResource(h);
    FailResError("preference block");
  } else {
    // The new handle is this function's to dispose of until AddResource succeeds; after that it
    // belongs to the resource file and is released, not disposed.
    h = NewHandleFromBytes(data, size_t(length));
    AddResource(h, kPreferenceBlockType, id, name);
    if (ResError() != noErr) {
      DisposeHandle(h);
      FailResError("preference block");
    }
  }
  WriteResource(h);
  // Kept before the release, which can set a resource error of its own.
  OSErr err = ResError();
  ReleaseResource(h);
  if (err != noErr) ThrowCException(err, 0, "preference block");
}

uint8_t GetPreferenceByte(ResID id, uint8_t defaultValue) {
  uint8_t value = 0;
  if (ReadPreferenceBlock(&value, 1, id) == 0) return value;
  // Any failed read ends up here, not just a missing block. A failure to store the default is
  // thrown to the caller.
  if (gPreferencesHolder != nullptr) SetPreferenceByte(defaultValue, id);
  return defaultValue;
}

void SetPreferenceByte(uint8_t value, ResID id) { WritePreferenceBlock(&value, 1, id); }

// The stored form is a length byte followed by the characters: 3, 'a', 'b', 'c' gives "abc", and
// the size test sees 3 + 1 <= 4. A block that claims more characters than it holds is treated as
// missing and replaced by an empty text.
void GetPreferenceString(ResID id, std::string& text) {
  std::string bytes;
  if (ReadPreferenceBlock(bytes, id) == 0 && !bytes.empty() &&
      size_t(uint8_t(bytes[0])) + 1 <= bytes.size()) {
    text = bytes.substr(1, uint8_t(bytes[0]));
    return;
  }
  text.clear();
  if (gPreferencesHolder != nullptr) SetPreferenceString(id, text);
}

void SetPreferenceString(ResID id, const std::string& text) {
  std::string bytes = TruncatePString(text);
  bytes.insert(bytes.begin(), char(uint8_t(bytes.size())));
  WritePreferenceBlock(bytes.data(), int32_t(bytes.size()), id);
}

namespace {

class CDialogFolderPreference : public MDialogFolderMemory {
 public:
  std::filesystem::path Recall() override {
    std::string bytes;
    if (gPreferencesHolder == nullptr || ReadPreferenceBlock(bytes, kDialogFolderBlock) != 0) return {};
    // Only an absolute path without NULs is a folder of ours; anything else is ignored.
    if (bytes.empty() || bytes[0] != '/' || bytes.find('\0') != std::string::npos) return {};
    return std::filesystem::path(bytes);
  }
  void Keep(const std::filesystem::path& folder) override {
    if (gPreferencesHolder == nullptr) return;
    const std::string bytes = folder.string();
    try {
      WritePreferenceBlock(bytes.data(), int32_t(bytes.size()), kDialogFolderBlock);
    } catch (const CException_AC&) {
      // A full disk or a read-only preferences file: the next run starts in the home folder.
    }
  }
};

// SetDialogFolderMemory is handed this object's address, so it lives at file scope rather than
// inside the installing function.
CDialogFolderPreference gDialogFolderPreference;

}  // namespace

void InstallDialogFolderMemory() { SetDialogFolderMemory(&gDialogFolderPreference); }

void RemoveDialogFolderMemory() { SetDialogFolderMemory(nullptr); }
