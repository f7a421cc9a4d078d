// Scratch files of the program: the working files of block-stream documents, temporary sequence
// files and the scratch data of analyses. A TTempFile is created, open for reading and writing,
// when it is made, and closed and deleted from the disk when it is destroyed.
//
// A scratch file lives on the file system of what it is near: a document's file (its working file
// and node file), or, without one, the data folder 'Itch'. The user's private temporary folder
// (mode 0700, FindFolder 'temp') serves when it lies on that file system. Otherwise the file goes
// into the near file's folder (the 'Itch' folder) under a hidden name, so that a large document's
// working copy stays on the document's own disk: not in memory on a tmpfs /tmp, and not on a disk
// that the free-space check of a save does not look at. A folder there that cannot be written,
// or whose disk is (nearly) full while the temporary folder has more room, falls back to the
// private temporary folder: a document on a full disk opens and is edited from there. Scratch files are created exclusively and may be
// read and written by their owner only.
//
// A name is the prefix of string list 27000 item 2, the number of the creating process, "-", four
// digits of a counter of the run and the suffix (with a "." unless it begins with one), for
// example "Quillon Temp 4711-0003.html"; outside the private folder a "." goes in front. A name
// that is taken is skipped, never reused. The first temporary file that a run makes in a folder
// removes what runs that have ended left behind there: files of this user with our names whose
// process is gone and that no process holds open for writing (in the private folder also
// prefixed files that name no process); files of runs still going are left alone.
#pragma once

#include <string>

#include "platform/core/PathForward.h"
#include "platform/files/File.h"

class TTempFile : public TFile {
 public:
  // Near the file when it has a location, else as the overload below.
  TTempFile(const TFile* nearFile, OSType fileType, OSType creator, const std::string& suffix = {});
  // Near the data folder 'Itch' (the private temporary folder while there is no data-folder
  // registry).
  TTempFile(OSType fileType, OSType creator, const std::string& suffix = {});
  // Always in the user's private temporary folder (mode 0700): files that hold a run's working
  // data and must never lie in a folder others can write.
  struct InPrivateFolder {};
  TTempFile(InPrivateFolder, OSType fileType, OSType creator, const std::string& suffix = {});
  ~TTempFile() override;

  // The number of temporary files named so far in this run.
  static int32_t GetCount();

 private:
  void Make(const std::filesystem::path& nearFolder, const std::string& suffix);
  OSErr MakeIn(const std::filesystem::path& folder, bool hidden, const std::string& suffix);
};

// The prefix of temporary file names (string list 27000 item 2, or a built-in one when the views
// resource file is not open).
std::string TempFilePrefix();
// The name of the number-th temporary file of this process.
std::string TempFileName(int32_t number, const std::string& suffix);
// Which names RemoveLeftoverTempFiles takes for ours: every prefixed name (the private folder), or
// only those that name a process (a folder the user shares with the program).
enum class TempNames { AnyPrefixed, NamingAProcess };
// Removes the files with the prefix in the folder that ended runs left behind (see above);
// answers how many it removed. Errors on single files are ignored.
int RemoveLeftoverTempFiles(const std::filesystem::path& folder, const std::string& prefix,
                            TempNames names = TempNames::AnyPrefixed);
// Removes the hidden temporary files that ended runs left in the folder of the file (a document
// being opened), whether or not this run made scratch files there before.
void RemoveLeftoverTempFilesNear(const TFile& file);
