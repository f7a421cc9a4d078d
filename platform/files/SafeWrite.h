// Safe writes, and the clearing of what ended runs left behind.
//
// A file is never written in place. Its new content goes into a scratch file beside it, which is
// flushed to the disk and then renamed over the file in one step; the folder is flushed after
// the rename so that the new name survives a crash too. A write that fails at any step leaves the
// old file as it was and no scratch file behind. A link is written through: the new file takes
// the place of the file the link points at.
//
// The scratch file is ".<name>-<process>-<n>.saving": the target's name (cut to 200 bytes), the
// number of the writing process and a counter of the run. It is created exclusively (a name that
// is taken, by a file or a link, is skipped, never opened), is open to its owner only while it is
// written, and takes the permissions of the file it replaces (those the umask gives a new file
// when there was none) just before the rename. The writing process holds a write lock on it.
//
// A run killed part-way leaves its scratch file (or folder). RemoveLeftoverSaveFiles removes those
// whose process has ended; the program calls it when it starts (on its own folders) and when it opens a
// document (on the document's folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/files/File.h"

class CSafeFileWrite {
 public:
  // Makes the scratch file beside target, open for reading and writing, with the codes. Throws
  // CException_AC (the file system's error, the target's name as detail).
  explicit CSafeFileWrite(const std::filesystem::path& target, OSType fileType = kUnknownType,
                          OSType creator = kUnknownType);
  // Deletes the scratch file unless it was committed.
  ~CSafeFileWrite();
  CSafeFileWrite(const CSafeFileWrite&) = delete;
  CSafeFileWrite& operator=(const CSafeFileWrite&) = delete;

  // The scratch file, open for writing. Data may also be written to it by its path (an image or
  // PDF writer of the window system); Commit flushes that too.
  TFile& File() { return *fFile; }
  const std::filesystem::path& GetScratchPath() const { return fScratch; }
  // The file that is replaced (a link's target when the path named a link).
  const std::filesystem::path& GetTarget() const { return fTarget; }

  // Flushes the scratch file to the disk, gives it the target's permissions, closes it, renames
  // it over the target and flushes the folder. Throws (the scratch file is then deleted).
  void Commit();

 private:
  std::filesystem::path fTarget;
  std::filesystem::path fScratch;
  std::unique_ptr<TFile> fFile;
  unsigned fNewFileMode = 0;
  bool fCommitted = false;
};

// A folder written as a whole, for an export of one file per item. Its files go into a scratch
// folder beside target (named as a scratch file, open to its owner only while it is written),
// which takes target's place in one step when committed: a file already there (one the user
// agreed to replace) is exchanged with it and then removed, so that a failure at any step leaves
// target as it was. A folder already at target is not replaced (dupFNErr, from the constructor
// already when it is there then). A link is written through, as a file's safe write does.
class CSafeFolderWrite {
 public:
  // Makes the scratch folder. Throws CException_AC (the target's name as detail).
  explicit CSafeFolderWrite(const std::filesystem::path& target);
  // Removes the scratch folder and what it holds unless it was committed.
  ~CSafeFolderWrite();
  CSafeFolderWrite(const CSafeFolderWrite&) = delete;
  CSafeFolderWrite& operator=(const CSafeFolderWrite&) = delete;

  // Where the folder's files are written.
  const std::filesystem::path& GetScratchPath() const { return fScratch; }
  // Flushes the scratch folder, gives it the mode of a new folder and puts it in target's place;
  // flushes the folder around. Throws (the scratch folder is then removed, target is as it was).
  void Commit();

 private:
  std::filesystem::path fTarget;
  std::filesystem::path fScratch;
  unsigned fNewFolderMode = 0;
  bool fCommitted = false;
};

// Writes count bytes as the whole new content of target, safely. Throws.
void WriteFileSafely(const std::filesystem::path& target, const void* bytes, size_t count,
                     OSType fileType = kUnknownType, OSType creator = kUnknownType);

// The scratch name of a safe write of a file named name by this process ("." name "-" process
// "-" n ".saving").
std::string SaveScratchName(const std::string& name, long process, long n);
// The process a scratch name of safe writes names; -1 when the name is not one.
long ProcessOfSaveScratchName(const std::string& name);

// Whether a process of that number runs on this machine (one of another user counts).
bool ProcessIsRunning(long pid);
// Whether RemoveLeftoverFiles removes folders as well as files.
enum class LeftoverFolders : uint8_t {
  kKept,     // only files are removed
  kRemoved,  // a folder whose name names its process goes too, with what it holds
};
// Removes the files of folder that runs of the program that have ended left behind. processOf
// answers, for an entry's name, the number of the process that made it, 0 for a name of ours
// that names no process, -1 for a name that is not ours. Only regular files of this user are
// removed (never a link), and never one of this process, of a process still running or that a
// process holds open for writing. With LeftoverFolders::kRemoved a folder of this user whose name
// names an ended process goes too, whole, unless a file within it is held open for writing.
// Answers how many were removed; errors on single entries are ignored.
int RemoveLeftoverFiles(const std::filesystem::path& folder,
                        const std::function<long(const std::string& name)>& processOf,
                        LeftoverFolders folders = LeftoverFolders::kKept);
// The scratch files and folders of safe writes (CSafeFileWrite, CSafeFolderWrite) that ended runs
// left in folder.
int RemoveLeftoverSaveFiles(const std::filesystem::path& folder);

// Flushes a folder's entries to the disk, so that a rename in it survives a crash.
void SyncFolder(const std::filesystem::path& folder);
// For the tests: told of every file (its scratch path) and folder that a safe write flushes to
// the disk, at the moment it is flushed; none by default.
using SyncObserver = std::function<void(const std::filesystem::path& flushed)>;
void SetSyncObserver(SyncObserver observer);
