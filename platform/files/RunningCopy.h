// What a start of the program needs to find the copy of it that already runs for the same user,
// and the request by which it hands that copy the files it was given.
//
// The meeting place is a folder only the user can enter: the user's runtime folder
// ($XDG_RUNTIME_DIR), or, where the session sets none, "quillon-<user id>" in the temporary
// folder, made with mode 0700 when missing. A folder that is a link, is not the user's own or is
// open to others is not used: another user could otherwise answer in the running copy's place or
// read the names of the files handed over. In it lie the running copy's local socket and the lock
// file that makes two starts at once decide one after the other which of them runs.
//
// The request, all integers big-endian:
//   "QLop"                      4 bytes
//   body length                 uint32 (at most kMaxOpenRequestBody)
//   body: file count            uint32 (at most kMaxOpenRequestFiles)
//         per file: length      uint32 (1 to kMaxOpenRequestPath)
//                   path        the bytes of an absolute path, no zero byte
// and nothing after it. The running copy answers one byte, kOpenRequestAccepted, once it has the
// request whole; the start, if it still waits for that answer, confirms with one byte,
// kOpenRequestConfirmed, and is then done: the files are the copy's to open. A start that has
// given up waiting (the copy was busy for longer than it waits) runs on its own and sends no
// confirmation; the copy drops a request whose connection ends unconfirmed, so that the files are
// not opened twice, once in each copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* kRunningCopySocketName = "quillon.socket";
constexpr const char* kRunningCopyLockName = "quillon.lock";
constexpr uint32_t kMaxOpenRequestFiles = 10000;
constexpr uint32_t kMaxOpenRequestPath = 4096;
constexpr uint32_t kMaxOpenRequestBody = 4 * 1024 * 1024;
constexpr char kOpenRequestAccepted = '\x06';
constexpr char kOpenRequestConfirmed = '\x11';

// The folder of the meeting place (see above); none when no folder fit for it can be had.
std::optional<std::filesystem::path> RunningCopyFolder();

// The request for those files (absolute paths); none when they are more, or longer, than a
// request holds.
std::optional<std::string> WriteOpenRequest(const std::vector<std::filesystem::path>& files);

enum class OpenRequestState { kIncomplete, kDamaged, kComplete };
// Reads the bytes received so far: kIncomplete while they may still become a request, kDamaged as
// soon as they cannot, kComplete with the files when they are one request whole.
OpenRequestState ReadOpenRequest(std::string_view bytes, std::vector<std::filesystem::path>& files);
