// A stand-in for the file system's answer about free space, for tests: a full disk cannot be made
// without root. While a probe is set, GetFreeSpace (Files.h) answers what it answers; null goes
// back to the file system.
#pragma once

#include <cstdint>

#include "platform/core/PathForward.h"
#include "platform/core/Types.h"

using FreeSpaceProbe = OSErr (*)(const std::filesystem::path& path, uint64_t& bytes);
void SetFreeSpaceProbe(FreeSpaceProbe probe);
