#include "platform/framework/Document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/core/Exceptions.h"

namespace fs = std::filesystem;

namespace {

// Flushes a folder's entries to the disk, so that a rename in it survives a crash.
void SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A new, hidden file beside target, created exclusively, to be written and then renamed over it.
std::unique_ptr<TFile> NewSaveFile(const fs::path& target, OSType fileType, OSType creator) {
  static int32_t counter = 0;
  std::string base = target.filename().string();
  if (base.size() > 200) base.resize(200);
  for (int attempt = 0;; ++attempt) {
    const std::string name = "." + base + "-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++counter) + ".saving";
    auto file = std::make_unique<TFile>(fileType, creator);
    FailFileError(file->SpecifyPath(target.parent_path() / name), target);
    OSErr err = file->CreateFile();
    if (err == dupFNErr && attempt < 100) continue;
    FailFileError(err, target);
    file->SetPermissions(fsRdWrPerm);
    err = file->OpenFile();
    if (err != noErr) {
      file->DeleteFile();
      FailFileError(err, target);
    }
    return file;
  }
}

}  // namespace

TDocument::TDocument(OSType documentKind) : fDocumentKind(documentKind) {}

TDocument::~TDocument() = default;

void TDocument::Close() { FreeData(); }

TFileBasedDocument::TFileBasedDocument(TFile* file, OSType documentKind)
    : TDocument(documentKind),
      fFile(file),
      fFileType(file != nullptr ? file->GetFileType() : kUnknownType),
      fCreator(file != nullptr ? file->GetCreator() : kApplicationSignature) {}

TFileBasedDocument::~TFileBasedDocument() = default;

void TFileBasedDocument::SetFile(TFile* file) { fFile.reset(file); }

Str255 TFileBasedDocument::GetTitle() const {
  if (HasFileLocation()) return fFile->GetName();
  return TDocument::GetTitle();
}

void TFileBasedDocument::Open() {
  Require(HasFileLocation());
  ReadFromFile(*fFile, false);
  SetChangeCount(0);
}

void TFileBasedDocument::Revert() {
  Require(HasFileLocation());
  FreeData();
  ReadFromFile(*fFile, false);
  SetChangeCount(0);
}

void TFileBasedDocument::Save() {
  Require(HasFileLocation());
  SafeSave(fFile->GetSpec(), false);
}

void TFileBasedDocument::SaveAs(const FSSpec& target) { SafeSave(target, false); }

void TFileBasedDocument::SaveACopy(const FSSpec& target) { SafeSave(target, true); }

void TFileBasedDocument::ComputeDiskSpace(TFile&, int64_t& dataBytes, int64_t& rsrcBytes) {
  dataBytes = 0;
  rsrcBytes = 0;
}

uint64_t TFileBasedDocument::FreeSpaceNearFile() const {
  fs::path folder;
  if (HasFileLocation()) folder = fFile->GetPath().parent_path();
  else if (FindFolderPath(kTemporaryFolderType, true, folder) != noErr) return 0;
  uint64_t bytes = 0;
  return GetFreeSpace(folder, bytes) == noErr ? bytes : 0;
}

void TFileBasedDocument::ReadFromFile(TFile&, bool) {}

void TFileBasedDocument::WriteToFile(TFile&, bool) {}

void TFileBasedDocument::DidWriteFile(TFile&, const TFile&, bool) {}

void TFileBasedDocument::AbandonWrite(bool) {}

void TFileBasedDocument::SafeSave(const FSSpec& targetSpec, bool makingCopy) {
  fs::path targetPath;
  FailOSErr(PathFromSpec(targetSpec, targetPath));
  std::error_code ec;
  // A link is saved through: the new file takes the place of the file it points at.
  if (fs::is_symlink(fs::symlink_status(targetPath, ec))) {
    fs::path resolved = fs::weakly_canonical(targetPath, ec);
    if (!ec) targetPath = resolved;
  }
  // A file the user may not write, or that its owner made read-only, is not replaced.
  struct stat st;
  if (::stat(targetPath.c_str(), &st) == 0 &&
      (::access(targetPath.c_str(), W_OK) != 0 || (st.st_uid == ::geteuid() && !(st.st_mode & S_IWUSR))))
    ThrowCException(permErr, 0, targetPath.filename().string());
  const OSType fileType = fFileType;
  const OSType creator = fCreator;
  TFile target(fileType, creator);
  FailFileError(target.SpecifyPath(targetPath), targetPath);

  // Room for the whole new file beside the old one, which stays until the new one is complete.
  int64_t dataBytes = 0, rsrcBytes = 0;
  ComputeDiskSpace(target, dataBytes, rsrcBytes);
  uint64_t freeBytes = 0;
  if (GetFreeSpace(targetPath.parent_path(), freeBytes) != noErr ||
      freeBytes < uint64_t(std::max<int64_t>(dataBytes, 0) + std::max<int64_t>(rsrcBytes, 0)))
    ThrowCException(dskFulErr, 0, targetPath.filename().string());

  std::unique_ptr<TFile> written = NewSaveFile(targetPath, fileType, creator);
  const fs::path writtenPath = written->GetPath();
  try {
    WriteToFile(*written, makingCopy);
    FailFileError(written->FlushData(), targetPath);
    // The new file keeps the permissions of the one it replaces.
    ec.clear();
    fs::file_status old = fs::status(targetPath, ec);
    if (!ec && fs::is_regular_file(old)) fs::permissions(writtenPath, old.permissions(), ec);
    ec.clear();
    fs::rename(writtenPath, targetPath, ec);
    if (ec) FailFileError(OSErrFromErrno(ec.value()), targetPath);
  } catch (...) {
    AbandonWrite(makingCopy);
    written->DeleteFile();
    throw;
  }
  SyncFolder(targetPath.parent_path());
  DidWriteFile(*written, target, makingCopy);
  if (makingCopy) return;
  if (!fFile || !SameSpec(fFile->GetSpec(), target.GetSpec())) {
    auto file = std::make_unique<TFile>(fileType, creator);
    file->Specify(target.GetSpec());
    fFile = std::move(file);
  }
  SetChangeCount(0);
}
