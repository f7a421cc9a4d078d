// File specifications, the catalogue and the special folders, over std::filesystem.
//
// The program names files the way the classic File Manager did: a volume reference number, the
// id of the folder that holds the item and the item's name (FSSpec). Here there is one volume,
// the whole file system, and folder ids come from a process-wide table that gives every folder
// path an id the first time it is seen (the root folder has id 2, the root's parent id 1). Ids
// are stable for the run; they are never stored.
//
// Names in a FSSpec are Mac OS Roman, as everywhere in the program's data. A name on disk may
// hold characters that Mac OS Roman lacks; the FSSpec then also carries the name's bytes on disk
// (nativeName), which are used as long as the Mac OS Roman name still matches them, so that
// specs made from the disk always find their file again.
//
// Type and creator codes of a file are kept in the extended attributes user.quillon.type and
// user.quillon.creator where the file system allows; a file without them gets the type of its
// name's extension (FileTypes.h). Names that begin with '.' are invisible, as the Finder's
// invisible flag made them. Modification dates are seconds since 1904 (platform/core/Dates.h).
// There are no resource forks: data kept in a resource fork goes to a resource file beside the
// file (TFile::GetResourceForkPath).
//
// Errors are the classic numbers (fnfErr, dupFNErr, permErr, …), answered as OSErr by the
// functions here and thrown as CException_AC by the callers that cannot go on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/PathForward.h"
#include "platform/core/Types.h"

// Errors of the file system besides those in platform/core/Types.h.
enum : int16_t {
  notAFileErr = -1302,  // a folder, a named pipe or a device where a file was expected
  dirFulErr = -33,
  afpAccessDenied = -5000,
};

constexpr int16_t kOnSystemDisk = -32768;  // "the volume of the system" for FindFolder
constexpr int16_t kQuillonVolumeRefNum = -1;  // the one volume's reference number
constexpr int32_t fsRtParID = 1;           // the parent id of the root folder
constexpr int32_t fsRtDirID = 2;           // the root folder's id
constexpr uint8_t kioFlAttribDirMask = 0x10;  // catalogue attribute bit of folders

// Finder flags kept for a file.
enum : uint16_t { kIsInvisible = 0x4000, kIsAlias = 0x8000 };

// Four-character codes with a fixed meaning.
constexpr OSType kUnknownType = MakeOSType('?', '?', '?', '?');  // '????'
constexpr OSType kApplicationSignature = 'Quil';

// The volume's name: the first component of colon-separated folder paths.
const std::string& GetVolumeName();

struct FSSpec {
  int16_t vRefNum = 0;
  int32_t parID = 0;
  Str255 name;             // Mac OS Roman; empty names the folder parID itself
  std::string nativeName;  // the name's bytes on disk when the FSSpec was made from the disk
};
// Same volume, folder and name (byte for byte).
bool SameSpec(const FSSpec& a, const FSSpec& b);
// Whether two paths lead to one file: the same device and inode when both are there (a link, a
// path through "..", a hard link count as the file), else the same canonical path (a file that is
// not there yet, or no longer).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

struct FInfo {
  OSType fdType = 0;
  OSType fdCreator = 0;
  uint16_t fdFlags = 0;
};

// Folder ids.
int32_t DirIDForPath(const std::filesystem::path& folder);  // assigns one the first time
bool PathForDirID(int32_t dirID, std::filesystem::path& folder);

// Names: Mac OS Roman <-> the bytes on disk (UTF-8).
Str255 MacNameFromNative(const std::string& native);
std::string NativeNameOf(const FSSpec& spec);

// Conversions. SpecFromPath never fails (the FSSpec may name a missing item). PathFromSpec answers
// dirNFErr for an unknown folder id, nsvErr for another volume, bdNamErr for a name that cannot
// be a file name ("/", ".", "..").
FSSpec SpecFromPath(const std::filesystem::path& path);
OSErr PathFromSpec(const FSSpec& spec, std::filesystem::path& path);
std::filesystem::path PathOfSpec(const FSSpec& spec);  // empty when PathFromSpec fails

// What stands at a path, looked at without opening it (the open of a named pipe waits for a
// writer): nothing (or what cannot be looked at), an ordinary file, a folder, a named pipe, a
// device, a symbolic link that leads round to itself, or something else (a socket).
enum class PlaceKind { kNothing, kFile, kFolder, kPipe, kDevice, kLinkLoop, kOther };
PlaceKind KindOfPlace(const std::filesystem::path& path);

// The FSSpec of a name in a folder: noErr when the item exists, fnfErr when only the folder does
// (the FSSpec is then filled in all the same), dirNFErr when the folder does not exist.
OSErr FSMakeFSSpec(int16_t vRefNum, int32_t dirID, const Str255& name, FSSpec& spec);

// One catalogue entry.
struct CatalogInfo {
  Str255 name;
  std::string nativeName;
  uint8_t attributes = 0;  // kioFlAttribDirMask for folders
  bool isDirectory = false;
  int32_t dirID = 0;       // a folder's own id (0 for files)
  int32_t parID = 0;
  FInfo finderInfo;        // files: type, creator; flags of files and folders
  uint32_t createDate = 0;
  uint32_t modDate = 0;
  int64_t dataLength = 0;
};

// Catalogue lookup in folder dirID: index > 0 the index-th entry (entries in byte order of their
// names, fnfErr after the last); index 0 the entry of that name (the folder itself when the name
// is empty); index < 0 the folder dirID itself. A link counts as what it points at (with the
// alias flag); a link whose target is missing is a file of length 0.
OSErr GetCatInfo(int16_t vRefNum, int32_t dirID, const Str255& name, int16_t index,
                 CatalogInfo& info);
OSErr GetCatInfoOfSpec(const FSSpec& spec, CatalogInfo& info);
// Every entry of folder dirID at once, in the order of the index lookups.
OSErr ListFolder(int32_t dirID, std::vector<CatalogInfo>& entries);

// Who may use a file or folder that is made: everyone the umask allows, or its owner only (the
// program's own settings, data and scratch files).
enum class FileAccess { Usual, OwnerOnly };

// Files and folders.
OSErr FSpCreate(const FSSpec& spec, OSType creator, OSType fileType);  // dupFNErr when taken
OSErr FSpDirCreate(const FSSpec& spec, int32_t* createdDirID = nullptr,
                   FileAccess access = FileAccess::Usual);
// Deletes a file, an empty folder (fBsyErr when not empty) or a link itself, never what a link
// points at.
OSErr FSpDelete(const FSSpec& spec);
// Renames within its folder; dupFNErr when the new name is taken.
OSErr FSpRename(const FSSpec& spec, const Str255& newName);
OSErr FSpGetFInfo(const FSSpec& spec, FInfo& info);
OSErr FSpSetFInfo(const FSSpec& spec, const FInfo& info);  // type and creator
OSErr FSpGetModDate(const FSSpec& spec, uint32_t& modDate);
OSErr FSpSetModDate(const FSSpec& spec, uint32_t modDate);
bool FSpExists(const FSSpec& spec);

// Path forms of the type and creator codes (what FSpGetFInfo reads and FSpSetFInfo writes).
FInfo ReadFinderInfo(const std::filesystem::path& path);
// Whether the file carries its type in its attributes. A copy made by a program that drops them
// (cp, a zip archive, scp, a USB stick) does not: its type is then a guess (GuessFileType).
bool HasStoredFileType(const std::filesystem::path& path);
OSErr WriteTypeAndCreator(const std::filesystem::path& path, OSType fileType, OSType creator);

// Follows links from spec to what they finally point at: noErr with the FSSpec replaced by the
// target's, or fnfErr (spec unchanged) when the item or a link's target is missing. wasAliased
// tells whether the FSSpec named a link; targetIsFolder whether the end is a folder.
OSErr ResolveAliasFile(FSSpec& spec, bool resolveChains, bool& targetIsFolder, bool& wasAliased);

// Special folders (FindFolder). Folder types:
//   'pref' preferences: $XDG_CONFIG_HOME (default ~/.config)
//   'asup' application support: $XDG_DATA_HOME (default ~/.local/share)
//   'temp' temporary items: a private folder of this user, $TMPDIR/quillon-<uid> (default /tmp),
//          mode 0700; refused (permErr) when it is a link, belongs to someone else or is open to
//          the group or others
//   'cusr' the user's home folder
// A missing folder is made when createFolder is set, else fnfErr.
constexpr OSType kPreferencesFolderType = 'pref';
constexpr OSType kApplicationSupportFolderType = 'asup';
constexpr OSType kTemporaryFolderType = 'temp';
constexpr OSType kCurrentUserFolderType = 'cusr';
OSErr FindFolder(int16_t vRefNum, OSType folderType, bool createFolder, int16_t* foundVRefNum,
                 int32_t* foundDirID);
OSErr FindFolderPath(OSType folderType, bool createFolder, std::filesystem::path& folder);

// Bytes free for this user on the volume that holds the path.
OSErr GetFreeSpace(const std::filesystem::path& path, uint64_t& bytes);

// The classic error number of a failed system call's errno.
OSErr OSErrFromErrno(int err);
