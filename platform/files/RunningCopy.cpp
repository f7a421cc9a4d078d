/*
 * Chooses a private folder, and packs a list of absolute paths into one length-prefixed byte
 * string and unpacks it again. WriteOpenRequest and ReadOpenRequest share the integer helpers, the
 * limits and the path check, so what one writes the other accepts. The reader keeps no state
 * between calls, so its caller passes all the bytes received so far each time.
 */
#include "platform/files/RunningCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>

#include "platform/files/Files.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[] = "QLop";
constexpr size_t kMagicSize = 4;
constexpr size_t kHeaderSize = kMagicSize + 4;

// A folder, not a link, of this user's own, that no one else may enter.
bool IsPrivateFolder(const fs::path& folder) {
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
         (status.st_mode & 077) == 0;
}

void PutUInt32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(uint8_t(value >> shift));
}

// Four bytes must lie at that place, as the indexing is unchecked; both callers below test the
// size first.
uint32_t GetUInt32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[at + i]);
  return value;
}

bool IsAcceptablePath(std::string_view path) {
  return !path.empty() && path.size() <= kMaxOpenRequestPath && path.front() == '/' &&
         path.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<fs::path> RunningCopyFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime))
    return fs::path(runtime);
  // Else the program's own temporary folder, which is checked the same way.
  fs::path folder;
  if (FindFolderPath(kTemporaryFolderType, true, folder) == noErr) return folder;
  return std::nullopt;
}

std::optional<std::string> WriteOpenRequest(const std::vector<fs::path>& files) {
  if (files.size() > kMaxOpenRequestFiles) return std::nullopt;
  std::string body;
  PutUInt32(body, uint32_t(files.size()));
  for (const fs::path& file : files) {
    const std::string& path = file.native();
    if (!IsAcceptablePath(path)) return std::nullopt;
    PutUInt32(body, uint32_t(path.size()));
    body += path;
    if (body.size() > kMaxOpenRequestBody) return std::nullopt;
  }
  std::string request(kMagic, kMagicSize);
  PutUInt32(request, uint32_t(body.size()));
  return request + body;
}

OpenRequestState ReadOpenRequest(std::string_view bytes, std::vector<fs::path>& files) {
  files.clear();
  // Only the bytes present are compared, so a wrong start is refused before the header is whole,
  // while no bytes at all count as incomplete.
  const size_t magic = std::min(bytes.size(), kMagicSize);
  if (bytes.substr(0, magic) != std::string_view(kMagic, magic)) return OpenRequestState::kDamaged;
  if (bytes.size() < kHeaderSize) return OpenRequestState::kIncomplete;
  const uint32_t bodySize = GetUInt32(bytes, kMagicSize);
  if (bodySize < 4 || bodySize > kMaxOpenRequestBody) return OpenRequestState::kDamaged;
  if (bytes.size() < kHeaderSize + bodySize) return OpenRequestState::kIncomplete;
  // For the one path /a the body is 4 + 4 + 2 = 10 bytes and the request 18; a 19th byte makes it
  // damaged.
  if (bytes.size() > kHeaderSize + bodySize) return OpenRequestState::kDamaged;
  const std::string_view body = bytes.substr(kHeaderSize);
  const uint32_t count = GetUInt32(body, 0);
  if (count > kMaxOpenRequestFiles) return OpenRequestState::kDamaged;
  size_t at = 4;
  // Collected apart, so that files stays empty unless the request is whole.
  std::vector<fs::path> read;
  for (uint32_t i = 0; i < count; ++i) {
    // The position never passes the body's end: it starts at 4 in a body of at least 4 bytes, and
    // a length is checked before it is added. The subtraction thus cannot wrap round.
    if (body.size() - at < 4) return OpenRequestState::kDamaged;
    const uint32_t length = GetUInt32(body, at);
    at += 4;
    if (length > body.size() - at) return OpenRequestState::kDamaged;
    const std::string_view path = body.substr(at, length);
    if (!IsAcceptablePath(path)) return OpenRequestState::kDamaged;
    read.emplace_back(std::string(path));
    at += length;
  }
  if (at != body.size()) return OpenRequestState::kDamaged;
  files = std::move(read);
  return OpenRequestState::kComplete;
}
