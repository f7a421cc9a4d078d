// An exclusive lock that processes (and threads) of the program take on a file or a folder, so
// that work spanning several steps on shared files, such as putting two files in place one after
// the other, is never interleaved with the same work of another process.
//
// The lock is an flock(2) lock on an open file description: it excludes other descriptions of the
// same file in this process as well as in others, and it goes when its holder closes it or ends
// (a killed holder blocks no one). Taking it waits for as long as another holds it. On a file
// system without locks nothing is held and the work goes on unguarded, as it did before locks.
#pragma once

#include <filesystem>
#include <functional>

class CExclusiveLock {
 public:
  enum class Target { kFolder, kFile };
  // Waits for the lock on path: an existing folder, or a file that is made (mode 0600) when
  // missing. Throws CException_AC (the file system's error, the name as detail) when path cannot
  // be opened.
  CExclusiveLock(const std::filesystem::path& path, Target target);
  ~CExclusiveLock();
  CExclusiveLock(const CExclusiveLock&) = delete;
  CExclusiveLock& operator=(const CExclusiveLock&) = delete;

  // Whether the lock is held (false on a file system without locks).
  bool IsHeld() const { return fHeld; }

 private:
  int fDescriptor = -1;
  bool fHeld = false;
};

// For the tests: called when a lock is about to be waited for because another holds it; none by
// default.
void SetExclusiveLockWaitObserver(std::function<void()> observer);
