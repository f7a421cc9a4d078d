#include "app/DataFolderRegistry.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SmallFunctions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Aliases.h"
#include "platform/files/Bundle.h"
#include "platform/resources/Resources.h"

namespace fs = std::filesystem;

namespace {

constexpr ResType kFolderListType = 'FInf';
constexpr uint8_t kFolderNameField = 33;
constexpr ResID kStorageNames = 27000;
constexpr int16_t kDefaultDataFolderItem = 3;
constexpr int64_t kCopyChunk = 512;
const char kLocationName[] = "QL Data Folder Location";

bool IsVisibleFile(const CatalogInfo& info) {
  return !info.isDirectory && !(info.finderInfo.fdFlags & kIsInvisible);
}

OSErr ReportFileInTheWay(const fs::path& path) {
  std::fprintf(stderr, "Quillon: %s is a file where a data folder belongs; it is left alone.\n",
               path.c_str());
  return dupFNErr;
}

}  // namespace

DataFolderRegistry::DataFolderRegistry() {
  fFolders = ReadFolderList();
  fs::path shared = GetBundleSharedSupportFolder();
  FSSpec sharedSpec = SpecFromPath(shared);
  CatalogInfo info;
  if (GetCatInfoOfSpec(sharedSpec, info) != noErr || !info.isDirectory)
    ThrowCException(fnfErr, 0, shared.string());
  fSharedVRefNum = kQuillonVolumeRefNum;
  fSharedDirID = info.dirID;
  LocatePreferencesPath(fPrefsVRefNum, fPrefsDirID);
  if (GetPreferenceByte(kFileTypesRepairedBlock, 0) == 0) {
    RepairFileTypes();
    SetPreferenceByte(1, kFileTypesRepairedBlock);
  }
  InstallDataFiles();
}

DataFolderRegistry::~DataFolderRegistry() = default;

fs::path DataFolderRegistry::GetSharedSupportPath() const {
  fs::path p;
  PathForDirID(fSharedDirID, p);
  return p;
}

std::vector<DataFolderRegistry::FolderEntry> DataFolderRegistry::ReadFolderList() {
  Handle h = GetResource(kFolderListType, kFolderListID);
  if (h == nullptr) ThrowCException(ResError() != noErr ? ResError() : OSErr(resNotFound), 0, "FInf");
  std::string bytes = HandleToString(h);
  ReleaseResource(h);
  CMemoryStream_AC s(bytes);
  int16_t count = s.ReadShort();
  if (count < 0 || int64_t(count) * 40 > s.GetRemaining()) ThrowCException(paramErr, 0, "FInf");
  std::vector<FolderEntry> entries;
  for (int16_t i = 0; i < count; ++i) {
    FolderEntry e;
    e.key = s.ReadOSType();
    e.name = ReadFixedPascalString(s, kFolderNameField);
    e.installOnlyIntoNewFolder = s.ReadByte() != 0;
    e.unused = s.ReadByte();
    entries.push_back(e);
  }
  return entries;
}

FSSpec DataFolderRegistry::SpecInPreferences(const Str255& name) const {
  FSSpec spec;
  FSMakeFSSpec(fPrefsVRefNum, fPrefsDirID, name, spec);
  return spec;
}

Str255 DataFolderRegistry::FolderNameForKey(OSType key) const {
  for (const FolderEntry& e : fFolders)
    if (e.key == key) return e.name;
  return {};
}

OSErr DataFolderRegistry::EnsureFolder(FSSpec& spec) {
  fs::path item;
  if (OSErr err = PathFromSpec(spec, item); err != noErr) return err;
  std::error_code ec;
  fs::file_status status = fs::symlink_status(item, ec);
  bool isLink = fs::is_symlink(status);
  bool missing = ec || !fs::exists(status);
  FSSpec resolved = spec;
  bool isFolder = false, aliased = false;
  OSErr err = missing ? OSErr(fnfErr) : ResolveAliasFile(resolved, true, isFolder, aliased);
  if (err == noErr && isFolder) {
    spec = resolved;
    return noErr;
  }
  if (err != noErr && err != fnfErr) return err;
  if (!missing && !isLink) return ReportFileInTheWay(item);  // a real file: never deleted
  // Missing, a link to nothing, or a link to a file: only the link goes; a folder takes its place.
  if (isLink) {
    if (OSErr e = FSpDelete(spec); e != noErr) return e;
  }
  int32_t dirID = 0;
  if (OSErr e = FSpDirCreate(spec, &dirID); e != noErr) return e;
  spec = SpecFromPath(item);
  return noErr;
}

void DataFolderRegistry::LocateFolder(OSType key, int16_t& vRefNum, int32_t& dirID) {
  Str255 name = FolderNameForKey(key);
  if (name.empty()) ThrowCException(fnfErr, 0, "data folder " + OSTypeToString(key));
  FSSpec spec;
  OSErr err = FSMakeFSSpec(fPrefsVRefNum, fPrefsDirID, name, spec);
  if (err != noErr) ThrowCException(err, 0, MacRomanToUTF8(name));
  err = EnsureFolder(spec);
  if (err != noErr)
    ThrowCException(err, err == dupFNErr ? kFileInTheWayMessage : 0, MacRomanToUTF8(name));
  CatalogInfo info;
  err = GetCatInfoOfSpec(spec, info);
  if (err == noErr && !info.isDirectory) err = dirNFErr;
  if (err != noErr) ThrowCException(err, 0, MacRomanToUTF8(name));
  vRefNum = kQuillonVolumeRefNum;
  dirID = info.dirID;
}

fs::path DataFolderRegistry::LocateFolderPath(OSType key) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocateFolder(key, vRefNum, dirID);
  fs::path p;
  PathForDirID(dirID, p);
  return p;
}

OSType DataFolderRegistry::FindKeyOfFileName(const TFile& file) const {
  CatalogInfo folder;
  if (!file.HasLocation() || GetCatInfo(0, file.GetSpec().parID, "", -1, folder) != noErr) return 0;
  for (const FolderEntry& e : fFolders)
    if (CompareText(folder.name, e.name) == 0) return e.key;
  return 0;
}

void DataFolderRegistry::ListFiles(OSType key, OSType fileType, TemplateAutoList_AC<TFile>& list) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocateFolder(key, vRefNum, dirID);
  std::vector<CatalogInfo> entries;
  FailOSErr(ListFolder(dirID, entries));
  for (const CatalogInfo& e : entries) {
    if (!IsVisibleFile(e) || (fileType != 0 && e.finderInfo.fdType != fileType)) continue;
    auto file = std::make_unique<TFile>(e.finderInfo.fdType, e.finderInfo.fdCreator);
    FSSpec spec{kQuillonVolumeRefNum, dirID, e.name, e.nativeName};
    if (file->Specify(spec) == noErr) list.Append(file.release());
  }
}

int16_t DataFolderRegistry::CountFiles(OSType key, OSType fileType) {
  try {
    int16_t vRefNum = 0;
    int32_t dirID = 0;
    LocateFolder(key, vRefNum, dirID);
    std::vector<CatalogInfo> entries;
    if (ListFolder(dirID, entries) != noErr) return 0;
    int count = 0;
    for (const CatalogInfo& e : entries)
      if (IsVisibleFile(e) && (fileType == 0 || e.finderInfo.fdType == fileType)) ++count;
    return int16_t(std::min(count, 32767));
  } catch (const CException_AC&) {
    return 0;
  }
}

bool DataFolderRegistry::FileExists(OSType key, const Str255& name) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocateFolder(key, vRefNum, dirID);
  FSSpec spec;
  return FSMakeFSSpec(vRefNum, dirID, name, spec) == noErr;
}

bool DataFolderRegistry::FileExistsWithExtension(OSType key, const Str255& extension, Str255& name) {
  if (FileExists(key, name)) return true;
  if (extension.empty()) return false;
  while (!name.empty() && name.back() == '.') name.pop_back();
  name = TruncatePString(name + extension);
  return FileExists(key, name);
}

bool DataFolderRegistry::HasFileType(OSType key, const Str255& name, OSType fileType) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocateFolder(key, vRefNum, dirID);
  FSSpec spec;
  FInfo info;
  return FSMakeFSSpec(vRefNum, dirID, name, spec) == noErr && FSpGetFInfo(spec, info) == noErr &&
         info.fdType == fileType;
}

TFile* DataFolderRegistry::OpenFile(OSType key, const Str255& name, OSType fileType, bool create,
                                    bool open) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocateFolder(key, vRefNum, dirID);
  FSSpec spec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, name, spec);
  auto file = std::make_unique<TFile>(fileType, kApplicationSignature);
  FailFileError(file->Specify(spec), *file);
  if (err == fnfErr) {
    if (!create) return file.release();
    if (file->CreateFile() != noErr) return nullptr;
  } else if (err != noErr) {
    FailFileError(err, *file);
  }
  file->SetPermissions(fsRdWrPerm, fsRdWrPerm);
  if (open) FailFileError(file->OpenFile(), *file);
  return file.release();
}

bool DataFolderRegistry::CanCreateFile(OSType key, const Str255& name) {
  try {
    int16_t vRefNum = 0;
    int32_t dirID = 0;
    LocateFolder(key, vRefNum, dirID);
    FSSpec spec;
    OSErr err = FSMakeFSSpec(vRefNum, dirID, name, spec);
    if (err == noErr) return true;
    if (err != fnfErr) return false;
    err = FSpCreate(spec, kApplicationSignature, 'TEXT');
    return err == noErr || err == dupFNErr;
  } catch (const CException_AC&) {
    return false;
  }
}

void DataFolderRegistry::DeleteFile(OSType key, const Str255& name) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocateFolder(key, vRefNum, dirID);
  FSSpec spec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, name, spec);
  if (err == noErr) err = FSpDelete(spec);
  if (err != noErr) ThrowCException(err, 0, MacRomanToUTF8(name));
  // The same name in the real folder of the preferences path, when the folder was reached
  // through a link.
  fs::path item = PathOfSpec(SpecInPreferences(FolderNameForKey(key)));
  std::error_code ec;
  if (item.empty() || !fs::is_directory(fs::symlink_status(item, ec))) return;
  FSSpec local = SpecFromPath(item / NativeNameOf(spec));
  CatalogInfo info;
  if (GetCatInfoOfSpec(local, info) == noErr && !info.isDirectory) FSpDelete(local);
}

void DataFolderRegistry::ReadLocationAlias(FSSpec& spec) {
  std::string bytes;
  if (ReadPreferenceBlock(bytes, kDataFolderLocationBlock) == 0) {
    CHandleOwner alias(NewHandleFromBytes(bytes.data(), bytes.size()));
    bool changed = false;
    if (ResolveAlias(nullptr, alias.Get(), spec, changed) == noErr) {
      if (spec.name.empty()) spec = SpecFromPath(PathOfSpec(spec));
      return;
    }
  }
  FSSpec folder;
  OSErr err = FSMakeFSSpec(fPrefsVRefNum, fPrefsDirID, GetIndString(kStorageNames, kDefaultDataFolderItem),
                           folder);
  if ((err == noErr || err == fnfErr) && EnsureFolder(folder) == noErr) {
    spec = folder;
    return;
  }
  spec = FSSpec{0, 0, {}, {}};
}

void DataFolderRegistry::WriteLocationAlias(const FSSpec& spec) {
  FSSpec target = spec;
  if (target.name.empty()) {
    fs::path folder;
    FailOSErr(PathFromSpec(target, folder));
    target = SpecFromPath(folder);
  }
  AliasHandle alias = nullptr;
  FailOSErr(NewAliasMinimal(target, &alias));
  CHandleOwner owner(alias);
  WritePreferenceBlock(*alias, int32_t(GetHandleSize(alias)), kDataFolderLocationBlock, kLocationName);
}

void DataFolderRegistry::RepairFileTypes() {
  for (const FolderEntry& e : fFolders) {
    FSSpec folder = SpecInPreferences(e.name);
    CatalogInfo info;
    if (GetCatInfoOfSpec(folder, info) != noErr || !info.isDirectory) continue;
    std::vector<CatalogInfo> entries;
    if (ListFolder(info.dirID, entries) != noErr) continue;
    for (const CatalogInfo& item : entries) {
      if (item.isDirectory || item.finderInfo.fdType != kApplicationSignature) continue;
      FSSpec spec{kQuillonVolumeRefNum, info.dirID, item.name, item.nativeName};
      FInfo swapped = item.finderInfo;
      std::swap(swapped.fdType, swapped.fdCreator);
      FSpSetFInfo(spec, swapped);  // errors on single files are ignored
    }
  }
}

void DataFolderRegistry::InstallDataFiles() {
  for (const FolderEntry& e : fFolders) {
    FSSpec folder;
    OSErr err = FSMakeFSSpec(fPrefsVRefNum, fPrefsDirID, e.name, folder);
    if (err == fnfErr) {
      FailOSErr(FSpDirCreate(folder), 0);
    } else if (err == noErr) {
      if (e.installOnlyIntoNewFolder) continue;
    } else {
      ThrowCException(err, 0, MacRomanToUTF8(e.name));
    }
    FSSpec shipped;
    err = FSMakeFSSpec(fSharedVRefNum, fSharedDirID, e.name, shipped);
    CatalogInfo info;
    if (err == noErr) err = GetCatInfoOfSpec(shipped, info);
    if (err == noErr && !info.isDirectory) err = dirNFErr;
    if (err != noErr) ThrowCException(err, 0, PathOfSpec(shipped).string());
    std::vector<CatalogInfo> files;
    FailOSErr(ListFolder(info.dirID, files));
    fs::path source = PathOfSpec(shipped);
    fs::path destination = PathOfSpec(folder);
    for (const CatalogInfo& f : files)
      if (IsVisibleFile(f)) InstallFile(source / f.nativeName, destination);
  }
}

OSErr DataFolderRegistry::InstallFile(const fs::path& source, const fs::path& folder) {
  FSSpec sourceSpec = SpecFromPath(source);
  FInfo finder;
  uint32_t sourceDate = 0;
  if (OSErr err = FSpGetFInfo(sourceSpec, finder); err != noErr) return err;
  if (OSErr err = FSpGetModDate(sourceSpec, sourceDate); err != noErr) return err;
  fs::path destination = folder / source.filename();
  FSSpec destinationSpec = SpecFromPath(destination);
  if (FSpExists(destinationSpec)) {
    uint32_t installedDate = 0;
    if (FSpGetModDate(destinationSpec, installedDate) == noErr && sourceDate <= installedDate) return noErr;
  }
  TFile in(finder.fdType, finder.fdCreator);
  in.SpecifyPath(source);
  in.SetPermissions(fsRdPerm, fsRdPerm);
  TFile out(finder.fdType, finder.fdCreator);
  out.SpecifyPath(folder / ("." + source.filename().string() + ".install-" + std::to_string(::getpid())));
  out.DeleteFile();
  OSErr err = in.OpenFile();
  if (err == noErr) err = out.CreateFile();
  if (err == noErr) err = out.OpenFile();
  if (err == noErr) {
    int64_t length = 0;
    err = in.GetDataLength(length);
    if (err == noErr) err = out.SetDataLength(length);
    char buffer[kCopyChunk];
    for (int64_t done = 0; err == noErr && done < length;) {
      int64_t n = std::min(kCopyChunk, length - done);
      err = in.ReadData(buffer, n);
      if (err == noErr) err = out.WriteData(buffer, n);
      done += n;
    }
  }
  in.CloseFile();
  if (err == noErr) err = out.CloseFile();
  if (err == noErr) err = FSpSetModDate(out.GetSpec(), sourceDate);
  if (err == noErr) {
    std::error_code ec;
    fs::rename(out.GetPath(), destination, ec);
    if (ec) err = OSErrFromErrno(ec.value());
  }
  if (err != noErr) out.DeleteFile();
  return err;
}
