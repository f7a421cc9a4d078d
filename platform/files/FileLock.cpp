#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/Exceptions.h"
#include "platform/files/File.h"
#include "platform/files/Files.h"

namespace {

std::function<void()> gWaitObserver;

// flock, again when a signal interrupts it.
int Flock(int descriptor, int operation) {
  int result = 0;
  do {
    result = ::flock(descriptor, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

CExclusiveLock::CExclusiveLock(const std::filesystem::path& path, Target target) {
  const int flags = target == Target::kFolder ? O_RDONLY | O_DIRECTORY : O_RDWR | O_CREAT | O_NOFOLLOW;
  fDescriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fDescriptor < 0) FailFileError(OSErrFromErrno(errno), path);
  if (Flock(fDescriptor, LOCK_EX | LOCK_NB) == 0) {
    fHeld = true;
    return;
  }
  if (errno != EWOULDBLOCK) return;  // no locks on this file system
  if (gWaitObserver) gWaitObserver();
  fHeld = Flock(fDescriptor, LOCK_EX) == 0;
}

CExclusiveLock::~CExclusiveLock() {
  // Closing the only description of the open file lets the lock go.
  if (fDescriptor >= 0) ::close(fDescriptor);
}

void SetExclusiveLockWaitObserver(std::function<void()> observer) { gWaitObserver = std::move(observer); }
