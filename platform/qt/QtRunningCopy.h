// One running copy of the program per user: a start finds the copy that runs already and hands it
// its files (platform/files/RunningCopy.h gives the meeting place and the request), or becomes the
// copy that later starts hand theirs to. This header holds no Qt type.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/core/PathForward.h"

enum class StartOutcome {
  kHandedOver,  // a running copy took the files: this start is done
  kServing,     // no copy runs: this start runs and takes the files of later starts
  kOnItsOwn,    // this start runs, but neither hands over nor takes files
};
using FilesReceiver = std::function<void(const std::vector<std::filesystem::path>& files)>;

// After InitQtPlatform. Two starts at once decide one after the other, under the lock file of the
// meeting place in folder. When a copy listens there, it is sent the files (absolute paths) and
// this start is handed over once that copy has answered that it has them and the start has
// confirmed. When none does (no socket, or one that a killed copy left behind, which is removed),
// this start listens: each later start's files are passed to received in the event loop once that
// start confirms (a start that gave up waiting sends no confirmation, and its files are dropped).
// A copy that does not answer within a few seconds (it hangs, or is stopped), a folder where no
// socket can be made, or more files than a request holds: on its own. A start that listens keeps the lock until its event
// loop first runs: later starts wait for it there.
StartOutcome QtHandOverOrServe(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files,
                               FilesReceiver received);
// Stops listening; the socket goes, under the lock. Nothing when not listening.
void QtStopServing();

// How many connections of later starts that are not done (their request not whole, or answered
// and not confirmed) a serving copy keeps at once: a new one drops the oldest, so that clients
// that never finish cannot make the program hold more than this many requests' bytes.
constexpr size_t kMaxWaitingHandOvers = 8;
// What the serving copy holds for those connections: how many, and the bytes of their requests
// (those received, and the file paths read from them).
struct HandOverBacklog {
  size_t connections = 0;
  size_t bytes = 0;
};
HandOverBacklog QtHandOverBacklog();
// Brings the program's windows in front of other programs' windows and activates its front
// window (the main window when it has none).
void QtBringProgramToFront();
