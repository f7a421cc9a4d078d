// The framework's file object: a file's location, type and creator, and its data fork, opened
// with a permission and read and written at a mark.
//
// Opening for writing takes a write lock on the file (an open-file-description lock), so that a
// second writer, in this run or another, is refused with opWrErr, as the classic system refused
// a second writer. Reading never locks. Reads go through a few pages of the file kept in memory
// (read ahead, and kept for readers that come back to the same places, as a document's blocks
// tree does); the object's own writes go to the file first and then into the pages they touch,
// so the pages always hold what the file holds.
//
// There is no resource fork: where a file's data would go to its resource fork, it goes to a
// resource file beside it (GetResourceForkPath), which the file's rename and delete carry along.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/PathForward.h"
#include "platform/files/Files.h"

class TFile : public TObject {
 public:
  explicit TFile(OSType fileType = kUnknownType, OSType creator = kUnknownType,
                 bool usesDataFork = true, bool usesRsrcFork = false, bool keepsDataOpen = true);
  ~TFile() override;  // closes the file when open
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  // A new, unopened file object for the same location, type and creator.
  virtual TFile* Clone() const;

  // Location. A missing file is no error; an unknown folder is dirNFErr. Specifying closes an
  // open file first.
  virtual OSErr Specify(const FSSpec& spec);
  OSErr SpecifyPath(const std::filesystem::path& path);
  bool HasLocation() const { return fHasLocation; }
  const FSSpec& GetSpec() const { return fSpec; }
  OSErr GetFileSpec(FSSpec& spec) const;  // fnfErr when it has no location
  std::filesystem::path GetPath() const;  // empty when it has no location
  Str255 GetName() const;                 // Mac OS Roman; empty when it has no location

  // Type and creator held by the object (given to the file when it is created).
  OSType GetFileType() const { return fFileType; }
  void SetFileType(OSType t) { fFileType = t; }
  OSType GetCreator() const { return fCreator; }
  void SetCreator(OSType c) { fCreator = c; }
  // The codes stored with the file on disk, and storing the object's codes with it.
  OSErr GetFinderInfo(FInfo& info) const;
  OSErr ReadTypeAndCreator();   // object's codes := the file's
  OSErr WriteTypeAndCreator();  // file's codes := the object's
  bool UsesDataFork() const { return fUsesDataFork; }
  bool UsesRsrcFork() const { return fUsesRsrcFork; }
  bool KeepsDataOpen() const { return fKeepsDataOpen; }
  bool IsInvisible() const;

  // The file on disk.
  bool Exists() const;
  OSErr CreateFile();  // a new empty file with the object's codes; dupFNErr when the name is taken
  // Creates the file exclusively and opens it for reading and writing in one step, so that no
  // other file can take its place in between: dupFNErr when the name is taken (a link too).
  OSErr CreateAndOpen(FileAccess access = FileAccess::Usual);
  OSErr DeleteFile();  // closes it first; the resource file beside it goes too
  OSErr Rename(const Str255& newName);  // the object follows the file
  OSErr GetModificationDate(uint32_t& date) const;  // seconds since 1904
  OSErr SetModificationDate(uint32_t date);
  std::filesystem::path GetResourceForkPath() const;  // "<name>.rsrc" beside the file

  // Opening the data fork.
  void SetPermissions(int8_t dataPermission, int8_t rsrcPermission = fsRdWrPerm);
  int8_t GetDataPermission() const { return fDataPermission; }
  int8_t GetRsrcPermission() const { return fRsrcPermission; }
  virtual OSErr OpenFile();  // fnfErr, permErr, opWrErr (another writer), notAFileErr, …
  virtual OSErr CloseFile();
  bool IsOpen() const { return fFD >= 0; }
  // Whether path leads to the file this object holds open (the same device and inode); false when
  // it is closed. The open file stays the same when a shell or a file manager renames it, where
  // the object's location goes on naming the old place.
  bool HoldsFileAt(const std::filesystem::path& path) const;
  bool IsWritable() const { return fFD >= 0 && fWritable; }
  // The open data fork's descriptor (-1 when closed), for copying between files in the kernel.
  // Whoever writes through it sets the mark again afterwards. The pages kept in memory are
  // dropped, since what is written through it bypasses them.
  int GetDescriptor() const {
    DropCachedPages();
    return fFD;
  }

  // The data fork. Reading and writing start at the mark and move it; a short read answers
  // eofErr with count set to the bytes read.
  OSErr ReadData(void* buffer, int64_t& count);
  OSErr WriteData(const void* buffer, int64_t& count);
  OSErr ReadDataAt(int64_t position, void* buffer, int64_t& count);
  OSErr WriteDataAt(int64_t position, const void* buffer, int64_t& count);
  int64_t GetDataMark() const { return fMark; }
  OSErr SetDataMark(int64_t mark);  // posErr below 0; may lie past the end
  OSErr GetDataLength(int64_t& length) const;  // also of a closed file
  OSErr SetDataLength(int64_t length);
  OSErr FlushData();  // writes the file's data through to the disk
  // How many reads of the data fork went to the file rather than to the pages kept in memory: a
  // reader that must see another program's writes checks the file only when this moved.
  uint64_t CountReadsFromFile() const { return fReadsFromFile; }

 private:
  // A page of the data fork as last read or written: bytes [start, start + length) of the file,
  // start a multiple of the page size; length is short of the page size only where the file
  // ended.
  struct CachedPage {
    int64_t start = -1;  // -1: unused
    int64_t length = 0;
    uint64_t lastUse = 0;
    std::unique_ptr<uint8_t[]> bytes;
  };
  void DropCachedPages() const;
  CachedPage* FindPage(int64_t start) const;
  // Reads the page that starts there into the least recently used slot; null at the end of the
  // file (errors are in err).
  CachedPage* LoadPage(int64_t start, OSErr& err) const;
  // The bytes [position, position + count) just went to the file: the pages they touch take them.
  void CopyIntoPages(int64_t position, const uint8_t* bytes, int64_t count);
  OSErr OpenWith(int flags);

  FSSpec fSpec;
  bool fHasLocation = false;
  OSType fFileType;
  OSType fCreator;
  bool fUsesDataFork;
  bool fUsesRsrcFork;
  bool fKeepsDataOpen;
  int8_t fDataPermission = fsRdWrPerm;
  int8_t fRsrcPermission = fsRdWrPerm;
  int fFD = -1;
  bool fWritable = false;
  int64_t fMark = 0;
  mutable std::vector<CachedPage> fPages;  // at most kCachedPages, made at the first read
  mutable uint64_t fPageClock = 0;
  mutable uint64_t fReadsFromFile = 0;
};

// Throws the error as CException_AC with the file's name as detail when it is not noErr.
void FailFileError(OSErr err, const TFile& file);
void FailFileError(OSErr err, const std::filesystem::path& path);

// Failing writes on purpose, for tests of what a full disk or a file-size limit does to the
// program. Once faults are set, the writes to data forks (WriteData, WriteDataAt) and the growths
// of their length (SetDataLength past the end) of every file are counted from 1; those counted
// from failAt on, failCount of them, fail with error. A failing write first writes the first half
// of its bytes, as a write cut short by a full disk does; a failing growth changes nothing.
// Setting faults again starts the count again; the default value (failAt 0) fails nothing.
struct FileWriteFaults {
  int64_t failAt = 0;
  int64_t failCount = INT64_MAX;
  OSErr error = dskFulErr;
};
void SetFileWriteFaults(const FileWriteFaults& faults);
// The writes and growths counted since the faults were last set.
int64_t CountedFileWrites();

// Whether another open file description (of this run or another) holds a write lock on the
// file, as every file opened for writing by TFile does.
bool IsFileOpenForWriting(const std::filesystem::path& path);
