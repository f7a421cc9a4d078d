// The keyed data folders: tables, user tables, miscellaneous files, style sheets, analysis
// setups, enzyme lists and temporary sequence files, each a folder named by the 'FInf' 20000 list
// in the data location, filled at start-up from the bundle's SharedSupport folder.
//
// The data location is the preferences path, unless the user chose another folder (Edit > Data
// Folder Location, block 3001). A new choice takes effect at the next start: the folders are
// made there and filled with the shipped files, and the user's own files are copied over from
// the folders used before (block 3003 records where that was; the old folders are left as they
// are, and temporary sequence files stay behind). A chosen folder that cannot be used (gone, not
// writable) leaves the data folders in the preferences path for that run.
//
// 'FInf' 20000 (big-endian): int16 count, then per entry 40 bytes: the key (four characters),
// the folder name (a length byte and 33 bytes of room, at most 32 characters), a flag byte that
// allows installing only into a folder that was just made, and a byte that is not used.
//
// A data folder may be a link to a folder elsewhere and is then used through it. A link whose
// target is gone is replaced by a new empty folder. A link to a file is replaced by a folder, the
// file left alone; a real file standing where a data folder should be is never deleted: asking
// for that folder fails with dupFNErr and message kFileInTheWayMessage, which asks the user to
// move the file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Arrays.h"
#include "platform/core/PathForward.h"
#include "platform/files/File.h"

class CStream_AC;

constexpr ResID kFolderListID = 20000;
constexpr ResID kDataFolderMessages = 27050;  // 'STR#' of the registry's messages
constexpr int32_t kFileInTheWayMessage = (int32_t(kDataFolderMessages) << 16) | 1;

class DataFolderRegistry {
 public:
  struct FolderEntry {
    OSType key = 0;
    Str255 name;
    bool installOnlyIntoNewFolder = false;
    uint8_t unused = 0;
  };

  // Finds SharedSupport and the preferences path, removes the leftovers of killed writes, runs the
  // one-time repair of file types when block 3002 is not set, and installs missing data files.
  // Failures are thrown.
  DataFolderRegistry();
  virtual ~DataFolderRegistry();
  DataFolderRegistry(const DataFolderRegistry&) = delete;
  DataFolderRegistry& operator=(const DataFolderRegistry&) = delete;

  // The keyed folder (links resolved; a link to a missing target replaced by a new folder);
  // fnfErr when the folder is missing from the preferences path or the key is unknown.
  void LocateFolder(OSType key, int16_t& vRefNum, int32_t& dirID);
  std::filesystem::path LocateFolderPath(OSType key);
  Str255 FolderNameForKey(OSType key) const;  // empty when no entry has the key
  OSType FindKeyOfFileName(const TFile& file) const;  // 0 when none
  // Appends one file object (the file's own type and creator) per visible file of the folder,
  // of that type when it is not 0.
  void ListFiles(OSType key, OSType fileType, TemplateAutoList_AC<TFile>& list);
  int16_t CountFiles(OSType key, OSType fileType);  // 0 when the folder cannot be listed
  bool FileExists(OSType key, const Str255& name);
  // As FileExists; when not found and an extension is given, trailing points are cut from the
  // name and the extension appended (the caller's name changes) and the test is repeated.
  bool FileExistsWithExtension(OSType key, const Str255& extension, Str255& name);
  bool HasFileType(OSType key, const Str255& name, OSType fileType);
  // The file of a list (enzymes, proteases) that the choosers and their popups show by name, that
  // is without the extension of its file type (".ls0", ".ls1"): the name itself when a file of the
  // folder has it (settings stored earlier hold the whole file name), else the name with that
  // extension. A list with neither name fails with fnfErr naming the list as shown.
  Str255 ListFileName(OSType key, const Str255& shownName, OSType fileType);
  // That list's file opened for reading, as a stream that owns it (failures thrown).
  std::unique_ptr<CStream_AC> OpenListForReading(OSType key, const Str255& shownName, OSType fileType);
  // A file object of that type with creator 'Quil' for the name in the folder: a missing file is
  // created when create is set (null when that fails), else the object points at it unopened;
  // with open set an existing or created file is opened for reading and writing (errors thrown).
  TFile* OpenFile(OSType key, const Str255& name, OSType fileType, bool create, bool open);
  bool CanCreateFile(OSType key, const Str255& name);
  // Deletes the named file of the folder (errors thrown), and a file of that name in the real
  // folder of the key's name in the preferences path when the folder is reached through a link.
  void DeleteFile(OSType key, const Str255& name);
  // The data location chosen (block 3001) when it names a folder, else the one in use.
  void ReadLocationAlias(FSSpec& spec);
  // Stores the chosen location; the data folders move there at the next start.
  void WriteLocationAlias(const FSSpec& spec);
  // The folder that holds the data folders in this run.
  std::filesystem::path GetDataLocation() const;
  // Makes sure the FSSpec's item is a folder (see above) and replaces the FSSpec by the folder's;
  // dupFNErr for a real file in the way.
  OSErr EnsureFolder(FSSpec& spec);

  const std::vector<FolderEntry>& GetFolderList() const { return fFolders; }
  std::filesystem::path GetSharedSupportPath() const;

  // The steps of construction, public for the tests of their parts.
  static std::vector<FolderEntry> ReadFolderList();
  // Removes what writes of runs that were killed part-way left in the preferences path and the
  // data folders (platform/files/SafeWrite.h).
  void RemoveLeftoverSaveFiles();
  void RepairFileTypes();
  void InstallDataFiles();
  // Installs one shipped file into a data folder: a missing file is copied, an older one replaced
  // by the shipped one, a newer or equally old one kept. The copy is a safe write
  // (platform/files/SafeWrite.h). The source's type, creator and date are taken from its entry
  // in its folder's listing, so that a start reads each shipped file's information once.
  [[nodiscard]] OSErr InstallFile(const std::filesystem::path& source, const CatalogInfo& listed, const std::filesystem::path& folder);
  // Copies the visible files of the data folders under previous into this location's folders (a
  // missing or older copy replaced, as shipped files are), all but the temporary sequence files.
  void CarryOverDataFiles(const std::filesystem::path& previous);

 private:
  FSSpec SpecInLocation(const Str255& name) const;
  void UseLocation(const std::filesystem::path& folder);
  // The folder a file-reference block names: noErr; resNotFound without the block; another
  // error when it does not lead to a folder (folder then holds the path recorded, if any).
  OSErr ResolveStoredFolder(ResID block, std::filesystem::path& folder) const;
  void RecordLocationInUse();
  static void ReportLocationNotUsed(const std::filesystem::path& chosen, const std::filesystem::path& used,
                                    const std::string& why);
  std::vector<FolderEntry> fFolders;
  int16_t fSharedVRefNum = 0;
  int32_t fSharedDirID = 0;
  int16_t fPrefsVRefNum = 0;
  int32_t fPrefsDirID = 0;
  int16_t fDataVRefNum = 0;
  int32_t fDataDirID = 0;
};

// The bytes of a data-folder entry of the preferences (the file reference of blocks 3001 and
// 3003) resolved to a folder: noErr when it leads to one; otherwise the error, folder then holding
// the path recorded, if any.
OSErr ResolveFolderReference(const std::string& bytes, std::filesystem::path& folder);
