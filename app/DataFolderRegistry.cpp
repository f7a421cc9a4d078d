/*
 * Manages the data folders named in the FInf resource and the files in them. The constructor
 * settles where the folders lie, installs the shipped files there and brings files over from the
 * place used before; its steps build on each other and must keep their order. After that callers
 * name a folder by its key, and LocateFolder turns the key into a directory ID, creating the
 * folder when it is missing. The location is shared state, the pair fDataVRefNum and fDataDirID,
 * which UseLocation sets.
 */
#include "app/DataFolderRegistry.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/Preferences.h"
#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SmallFunctions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Aliases.h"
#include "platform/files/Bundle.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileTypes.h"
#include "platform/files/SafeWrite.h"
#include "platform/resources/Resources.h"

namespace fs = std::filesystem;

namespace {

constexpr ResType kFolderListType = 'FInf';
constexpr uint8_t kFolderNameField = 33;
constexpr int64_t kCopyChunk = 512;
constexpr OSType kTemporarySequencesKey = 'Toke';
const char kLocationName[] = "QL Data Folder Location";
const char kInUseName[] = "QL Data Folders In Use";

bool IsVisibleFile(const CatalogInfo& info) {
  return !info.isDirectory && !(info.finderInfo.fdFlags & kIsInvisible);
}

// The dupFNErr answered here passes through EnsureFolder to LocateFolder, which picks the
// file-in-the-way message by it.
OSErr ReportFileInTheWay(const fs::path& path) {
  std::fprintf(stderr, "Quillon: %s is a file where a data folder belongs; it is left alone.\n",
               path.c_str());
  return dupFNErr;
}

}  // namespace

DataFolderRegistry::DataFolderRegistry() {
  // Read first, because the cleaning, repairing, installing and carrying over below all loop over
  // this list.
  fFolders = ReadFolderList();
  fs::path shared = GetBundleSharedSupportFolder();
  FSSpec sharedSpec = SpecFromPath(shared);
  CatalogInfo info;
  // The shipped files come from this folder, so construction fails without it.
  if (GetCatInfoOfSpec(sharedSpec, info) != noErr || !info.isDirectory)
    ThrowCException(fnfErr, 0, shared.string());
  fSharedVRefNum = kQuillonVolumeRefNum;
  fSharedDirID = info.dirID;
  LocatePreferencesPath(fPrefsVRefNum, fPrefsDirID);
  fs::path preferences;
  PathForDirID(fPrefsDirID, preferences);

  // The data folders go where the user chose (Edit > Data Folder Location), else into the
  // preferences path. A chosen folder that is gone (an unmounted disk, say) leaves them where
  // they are for this run; the choice is kept for the next.
  fs::path location = preferences;
  fs::path chosen;
  // resNotFound means that no choice is stored, which is normal and goes unreported. With other
  // errors chosen may still hold the path decoded from the reference, for the message.
  if (OSErr err = ResolveStoredFolder(kDataFolderLocationBlock, chosen); err == noErr) location = chosen;
  else if (err != resNotFound) ReportLocationNotUsed(chosen, preferences, "it cannot be found");
  UseLocation(location);
  RemoveLeftoverSaveFiles();
  // Done once: the flag is set even if single files could not be changed, since RepairFileTypes
  // passes over such errors.
  if (GetPreferenceByte(kFileTypesRepairedBlock, 0) == 0) {
    RepairFileTypes();
    SetPreferenceByte(1, kFileTypesRepairedBlock);
  }
  try {
    InstallDataFiles();
  } catch (const CException_AC& e) {
    // With the preferences path already in use there is nowhere left to fall back to. The second
    // InstallDataFiles is not guarded either, so its failure ends construction.
    if (location == preferences) throw;
    ReportLocationNotUsed(location, preferences, DescribeError(e.GetError()));
    UseLocation(location = preferences);
    InstallDataFiles();
  }
  // Moved since the last start: the user's own files come along from the folders used then
  // (copies; nothing is taken away there), and this place is the one in use from now on.
  fs::path previous = preferences;
  // previous starts as the preferences path and keeps that value when nothing is recorded. On a
  // first start without a chosen folder, previous and location are therefore the same: moved is
  // false, nothing is copied, and the place is recorded because recorded is false.
  const bool recorded = ResolveStoredFolder(kDataFolderInUseBlock, previous) != resNotFound;
  std::error_code ec;
  const bool moved = !fs::equivalent(previous, location, ec);
  if (moved && !ec) CarryOverDataFiles(previous);  // ec: the old place is gone, nothing to bring
  if (moved || !recorded) RecordLocationInUse();
}

DataFolderRegistry::~DataFolderRegistry() = default;

// Cleans the preferences path itself and then the listed folders in the data location, so
// UseLocation must have run. Folders that do not exist are passed over, not created as
// LocateFolder would do.
void DataFolderRegistry::RemoveLeftoverSaveFiles() {
  fs::path folder;
  if (!PathForDirID(fPrefsDirID, folder)) return;
  ::RemoveLeftoverSaveFiles(folder);
  for (const FolderEntry& e : fFolders) {
    const fs::path data = PathOfSpec(SpecInLocation(e.name));
    std::error_code ec;
    if (!data.empty() && fs::is_directory(data, ec)) ::RemoveLeftoverSaveFiles(data);
  }
}

fs::path DataFolderRegistry::GetSharedSupportPath() const {
  fs::path p;
  PathForDirID(fSharedDirID, p);
  return p;
}

std::vector<DataFolderRegistry::FolderEntry> DataFolderRegistry::ReadFolderList() {
  Handle h = GetResource(kFolderListType, kFolderListID);
  if (h == nullptr) ThrowCException(ResError() != noErr ? ResError() : OSErr(resNotFound), 0, "FInf");
  // The bytes are copied out so that the resource can be released before the parsing, which may
  // throw.
  std::string bytes = HandleToString(h);
  ReleaseResource(h);
  CMemoryStream_AC s(bytes);
  int16_t count = s.ReadShort();
  // Checks the count against the bytes left, at 40 bytes a record, before any record is read: a
  // count of 3 needs at least 120 bytes. A negative count is refused as well.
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

// The result of FSMakeFSSpec is dropped, so the spec may name something that does not exist; the
// callers check for a folder themselves.
FSSpec DataFolderRegistry::SpecInLocation(const Str255& name) const {
  FSSpec spec;
  FSMakeFSSpec(fDataVRefNum, fDataDirID, name, spec);
  return spec;
}

void DataFolderRegistry::UseLocation(const fs::path& folder) {
  fDataVRefNum = kQuillonVolumeRefNum;
  fDataDirID = DirIDForPath(folder);
}

fs::path DataFolderRegistry::GetDataLocation() const {
  fs::path p;
  PathForDirID(fDataDirID, p);
  return p;
}

// Any failure to read the block counts as nothing stored and gives resNotFound, which the
// constructor tells apart from a stored folder that cannot be resolved.
OSErr DataFolderRegistry::ResolveStoredFolder(ResID block, fs::path& folder) const {
  std::string bytes;
  if (ReadPreferenceBlock(bytes, block) != 0) return resNotFound;
  return ResolveFolderReference(bytes, folder);
}

OSErr ResolveFolderReference(const std::string& bytes, fs::path& folder) {
  CFileReference reference;
  // The stored path goes into folder before the alias is resolved, so folder can be changed even
  // when an error is answered. Callers must go by the result, not by whether folder is empty.
  if (CFileReference::Decode(bytes, reference) == noErr) folder = reference.absolutePath;
  CHandleOwner alias(NewHandleFromBytes(bytes.data(), bytes.size()));
  FSSpec spec;
  bool changed = false;
  if (OSErr err = ResolveAlias(nullptr, alias.Get(), spec, changed); err != noErr) return err;
  fs::path resolved = PathOfSpec(spec);
  std::error_code ec;
  // A reference can resolve to something that is no longer a folder, which is refused here before
  // folder gets the resolved path.
  if (resolved.empty() || !fs::is_directory(resolved, ec)) return dirNFErr;
  folder = resolved;
  return noErr;
}

void DataFolderRegistry::ReportLocationNotUsed(const fs::path& chosen, const fs::path& used, const std::string& why) {
  std::fprintf(stderr, "Quillon: the data folder location %s is not used (%s); the data folders in %s are used instead.\n",
               chosen.c_str(), why.c_str(), used.c_str());
}

void DataFolderRegistry::RecordLocationInUse() {
  AliasHandle alias = nullptr;
  // Without an alias the earlier record stays in place, and the next start compares its location
  // with that one again.
  if (NewAliasMinimal(SpecFromPath(GetDataLocation()), &alias) != noErr) return;
  CHandleOwner owner(alias);
  WritePreferenceBlock(*alias, int32_t(GetHandleSize(alias)), kDataFolderInUseBlock, kInUseName);
}

// Failures are dealt with folder by folder and file by file, so one of them does not stop the
// rest. InstallFile leaves a file alone when the new place holds a copy of the same date or a
// later one. Invisible files and subfolders are not brought along.
void DataFolderRegistry::CarryOverDataFiles(const fs::path& previous) {
  for (const FolderEntry& e : fFolders) {
    if (e.key == kTemporarySequencesKey) continue;  // scratch files stay behind
    FSSpec old;
    if (FSMakeFSSpec(kQuillonVolumeRefNum, DirIDForPath(previous), e.name, old) != noErr) continue;
    const fs::path from = PathOfSpec(old);
    std::error_code ec;
    if (!fs::is_directory(from, ec)) continue;
    fs::path to;
    try {
      // Creates the folder in the new location when it is missing; a folder that cannot be had is
      // skipped.
      to = LocateFolderPath(e.key);
    } catch (const CException_AC&) {
      continue;
    }
    // Both locations may lead to the same folder, through a link for instance, and then there is
    // nothing to bring over.
    if (fs::equivalent(from, to, ec)) continue;
    std::vector<CatalogInfo> files;
    if (ListFolder(DirIDForPath(from), files) != noErr) continue;
    for (const CatalogInfo& f : files) {
      if (!IsVisibleFile(f)) continue;
      if (OSErr err = InstallFile(from / f.nativeName, f, to); err != noErr)
        std::fprintf(stderr, "Quillon: %s could not be copied to %s (%s).\n", (from / f.nativeName).c_str(), to.c_str(),
                     DescribeError(err).c_str());
    }
  }
}

// An unknown key gives the empty name, which LocateFolder turns into fnfErr.
Str255 DataFolderRegistry::FolderNameForKey(OSType key) const {
  for (const FolderEntry& e : fFolders)
    if (e.key == key) return e.name;
  return {};
}

// Makes spec name an actual folder: it follows a link or alias that leads to one, and creates a
// folder where there is nothing or just a link that leads to none. On an error spec is left as it
// was given.
OSErr DataFolderRegistry::EnsureFolder(FSSpec& spec) {
  fs::path item;
  if (OSErr err = PathFromSpec(spec, item); err != noErr) return err;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to nothing counts as present and as a link,
  // not as missing.
  fs::file_status status = fs::symlink_status(item, ec);
  bool isLink = fs::is_symlink(status);
  bool missing = ec || !fs::exists(status);
  FSSpec resolved = spec;
  bool isFolder = false, aliased = false;
  // A copy is resolved, because spec must go on naming the link for FSpDelete below.
  OSErr err = missing ? OSErr(fnfErr) : ResolveAliasFile(resolved, true, isFolder, aliased);
  if (err == noErr && isFolder) {
    spec = resolved;
    return noErr;
  }
  // fnfErr goes on to the creation below. Other errors do not tell what is there, so nothing is
  // deleted or created after them.
  if (err != noErr && err != fnfErr) return err;
  if (!missing && !isLink) return ReportFileInTheWay(item);  // a real file: never deleted
  // Missing, a link to nothing, or a link to a file: only the link goes; a folder takes its place.
  if (isLink) {
    if (OSErr e = FSpDelete(spec); e != noErr) return e;
  }
  int32_t dirID = 0;
  if (OSErr e = FSpDirCreate(spec, &dirID, FileAccess::OwnerOnly); e != noErr) return e;
  spec = SpecFromPath(item);
  return noErr;
}

// More than a lookup: it may create the folder or replace a dead link. vRefNum and dirID are set
// at the very end, so they keep their values when it throws, and dirID belongs to the folder
// itself even when a link led there.
void DataFolderRegistry::LocateFolder(OSType key, int16_t& vRefNum, int32_t& dirID) {
  Str255 name = FolderNameForKey(key);
  if (name.empty()) ThrowCException(fnfErr, 0, "data folder " + OSTypeToString(key));
  FSSpec spec;
  OSErr err = FSMakeFSSpec(fDataVRefNum, fDataDirID, name, spec);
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

// Goes by the name of the file's parent folder alone, not by where that folder lies. A file
// without a location, or in a folder whose name is not listed, gives 0.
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
    // A fileType of 0 lets files of all types through.
    if (!IsVisibleFile(e) || (fileType != 0 && e.finderInfo.fdType != fileType)) continue;
    auto file = std::make_unique<TFile>(e.finderInfo.fdType, e.finderInfo.fdCreator);
    FSSpec spec{kQuillonVolumeRefNum, dirID, e.name, e.nativeName};
    // The list takes over the TFile here; one that cannot be specified is deleted by its
    // unique_ptr and left out.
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
    // Capped so that the count fits the return type: 40000 files are answered as 32767, where a
    // bare cast would give -25536.
    return int16_t(std::min(count, 32767));
  } catch (const CException_AC&) {
    return 0;
  }
}

// A folder that cannot be located throws here, whereas CountFiles and CanCreateFile turn that into
// 0 or false.
bool DataFolderRegistry::FileExists(OSType key, const Str255& name) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocateFolder(key, vRefNum, dirID);
  FSSpec spec;
  return FSMakeFSSpec(vRefNum, dirID, name, spec) == noErr;
}

// name goes in and comes out: it is left alone when the first test succeeds, and otherwise holds
// the last name tried, even when the answer is false. Trailing dots are dropped before the
// extension is added, so "List.." with an extension of ".abc" is tried as "List.abc".
bool DataFolderRegistry::FileExistsWithExtension(OSType key, const Str255& extension, Str255& name) {
  if (FileExists(key, name)) return true;
  if (extension.empty()) return false;
  while (!name.empty() && name.back() == '.') name.pop_back();
  name = TruncatePString(name + extension);
  return FileExists(key, name);
}

Str255 DataFolderRegistry::ListFileName(OSType key, const Str255& shownName, OSType fileType) {
  // Works on a copy, so that the error below can give the name as it was shown.
  Str255 fileName = shownName;
  if (!FileExistsWithExtension(key, ExtensionOfFileType(fileType), fileName))
    ThrowCException(fnfErr, 0, MacRomanToUTF8(shownName));
  return fileName;
}

std::unique_ptr<CStream_AC> DataFolderRegistry::OpenListForReading(OSType key, const Str255& shownName,
                                                                   OSType fileType) {
  // With create and open both false the file comes back closed, and its permissions can still be
  // narrowed to reading before the stream opens it.
  TFile* file = OpenFile(key, ListFileName(key, shownName, fileType), fileType, false, false);
  FailNIL(file);
  file->SetPermissions(fsRdPerm, fsRdPerm);
  // The stream opens the file and owns it from here on, failures included.
  return std::make_unique<AutoFileStream>(file);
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

// The caller owns the TFile. For a missing file the outcome depends on create: when false, an
// unopened TFile comes back whatever open says; when true, the file is made first, and null is
// answered if that fails. Other errors are thrown.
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
    // The test is a real creation, so an answer of true for a missing name leaves a new file
    // behind. dupFNErr also means yes, because the file is there by then.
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
  // A missing name is an error too and is thrown below.
  if (err == noErr) err = FSpDelete(spec);
  if (err != noErr) ThrowCException(err, 0, MacRomanToUTF8(name));
  // The same name in the real folder of the data location, when the folder was reached through
  // a link.
  fs::path item = PathOfSpec(SpecInLocation(FolderNameForKey(key)));
  std::error_code ec;
  if (item.empty() || !fs::is_directory(fs::symlink_status(item, ec))) return;
  FSSpec local = SpecFromPath(item / NativeNameOf(spec));
  CatalogInfo info;
  if (GetCatInfoOfSpec(local, info) == noErr && !info.isDirectory) FSpDelete(local);
}

void DataFolderRegistry::ReadLocationAlias(FSSpec& spec) {
  fs::path chosen;
  // Tests the result and not the path, since ResolveStoredFolder may fill chosen and still fail.
  // The chosen folder can differ from the one in use when this run fell back to the preferences
  // path.
  spec = SpecFromPath(ResolveStoredFolder(kDataFolderLocationBlock, chosen) == noErr ? chosen : GetDataLocation());
}

// Stores the choice without touching fDataDirID, so this registry goes on using its present
// folders; the constructor reads the choice at the next start.
void DataFolderRegistry::WriteLocationAlias(const FSSpec& spec) {
  FSSpec target = spec;
  // A spec without a name stands for its parent directory; going through the path gives a spec
  // that names that folder, for the alias to be made from.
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
    FSSpec folder = SpecInLocation(e.name);
    CatalogInfo info;
    if (GetCatInfoOfSpec(folder, info) != noErr || !info.isDirectory) continue;
    std::vector<CatalogInfo> entries;
    if (ListFolder(info.dirID, entries) != noErr) continue;
    for (const CatalogInfo& item : entries) {
      if (item.isDirectory || item.finderInfo.fdType != kApplicationSignature) continue;
      FSSpec spec{kQuillonVolumeRefNum, info.dirID, item.name, item.nativeName};
      FInfo swapped = item.finderInfo;
      // A file of type kApplicationSignature and creator 'TEXT' becomes one of type 'TEXT' with
      // that signature as its creator, which is how OpenFile labels the files it makes.
      std::swap(swapped.fdType, swapped.fdCreator);
      FSpSetFInfo(spec, swapped);  // errors on single files are ignored
    }
  }
}

// Throws when a folder cannot be created or its shipped counterpart is missing, which sends the
// constructor back to the preferences path. A single file that fails to copy is merely reported.
void DataFolderRegistry::InstallDataFiles() {
  for (const FolderEntry& e : fFolders) {
    FSSpec folder;
    OSErr err = FSMakeFSSpec(fDataVRefNum, fDataDirID, e.name, folder);
    if (err == fnfErr) {
      FailOSErr(FSpDirCreate(folder, nullptr, FileAccess::OwnerOnly), 0);
    } else if (err == noErr) {
      // A folder made just now is filled whatever this flag says. In one that already exists the
      // flag keeps shipped files the user has deleted from coming back; without it missing files
      // are installed again and older ones replaced.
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
    // A file that cannot be copied (a full disk, a file-size limit) is said, and tried again at
    // the next start, which finds it missing.
    for (const CatalogInfo& f : files) {
      if (!IsVisibleFile(f)) continue;
      if (OSErr failed = InstallFile(source / f.nativeName, f, destination); failed != noErr)
        std::fprintf(stderr, "Quillon: the shipped file %s could not be installed in %s (%s).\n",
                     (source / f.nativeName).c_str(), destination.c_str(), DescribeError(failed).c_str());
    }
  }
}

// Copies one file unless the copy in folder is current. Failures while copying are answered as an
// OSErr instead of thrown, so that the loops in InstallDataFiles and CarryOverDataFiles can go on
// to the next file.
OSErr DataFolderRegistry::InstallFile(const fs::path& source, const CatalogInfo& listed, const fs::path& folder) {
  const FInfo& finder = listed.finderInfo;
  const uint32_t sourceDate = listed.modDate;
  fs::path destination = folder / source.filename();
  // The installed copy's date straight from the file system: most starts find every copy current.
  struct stat installed {};
  // Equal dates count as current, because a copy is given its source's date. With a source date of
  // 500, a copy dated 500 or 700 is kept and one dated 400 is replaced. The Unix time is converted
  // first so that both dates count from the same start.
  if (::stat(destination.c_str(), &installed) == 0 && sourceDate <= MacSecondsFromUnix(installed.st_mtim.tv_sec))
    return noErr;
  TFile in(finder.fdType, finder.fdCreator);
  in.SpecifyPath(source);
  in.SetPermissions(fsRdPerm, fsRdPerm);
  try {
    FailFileError(in.OpenFile(), source);
    CSafeFileWrite out(destination, finder.fdType, finder.fdCreator);
    int64_t length = 0;
    FailFileError(in.GetDataLength(length), source);
    FailFileError(out.File().SetDataLength(length), destination);
    char buffer[kCopyChunk];
    // A length of 1300 is copied as 512, 512 and 276 bytes; a length of 0 skips the loop and still
    // commits an empty file.
    for (int64_t done = 0; done < length;) {
      int64_t n = std::min(kCopyChunk, length - done);
      FailFileError(in.ReadData(buffer, n), source);
      FailFileError(out.File().WriteData(buffer, n), destination);
      done += n;
    }
    in.CloseFile();
    // The installed file carries the shipped file's date, by which a later start tells whether
    // the shipped one is newer.
    FailFileError(FSpSetModDate(out.File().GetSpec(), sourceDate), destination);
    // Comes last, after the date is set: a failure in any step above jumps to the handler and
    // leaves the write uncommitted.
    out.Commit();
  } catch (const CException_AC& e) {
    return OSErr(e.GetError());
  }
  return noErr;
}
