// Scratch files of the program: the working files of block-stream documents, temporary sequence
// files and the scratch data of analyses. A TTempFile is created, open for reading and writing,
// when it is made, and closed and deleted from the disk when it is destroyed.
//
// The files live in the user's private temporary folder (mode 0700, FindFolder 'temp'). A name
// is the prefix of string list 27000 item 2, the number of the creating process, "-", four digits
// of a counter of the run and the suffix (with a "." unless it begins with one), for example
// "Quillon Temp 4711-0003.html". Files are created exclusively: a name that is taken is skipped,
// never reused. The first temporary file of a run removes what runs that have ended left behind:
// prefixed files whose process is gone and that no process holds open for writing; files of
// runs still going are left alone.
#pragma once

#include <string>

#include "platform/core/PathForward.h"
#include "platform/files/File.h"

class TTempFile : public TFile {
 public:
  // The near file names the volume; there is one volume, so both forms use the same folder.
  TTempFile(const TFile* nearFile, OSType fileType, OSType creator, const std::string& suffix = {});
  TTempFile(OSType fileType, OSType creator, const std::string& suffix = {});
  ~TTempFile() override;

  // The number of temporary files named so far in this run.
  static int32_t GetCount();

 private:
  void Make(const std::string& suffix);
};

// The prefix of temporary file names (string list 27000 item 2, or a built-in one when the views
// resource file is not open).
std::string TempFilePrefix();
// The name of the number-th temporary file of this process.
std::string TempFileName(int32_t number, const std::string& suffix);
// Removes the prefixed files of the folder that ended runs left behind (see above); answers how
// many it removed. Errors on single files are ignored.
int RemoveLeftoverTempFiles(const std::filesystem::path& folder, const std::string& prefix);
