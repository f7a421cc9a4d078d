// The request a later start of the program sends the running copy over its local socket, naming
// the files to open: read whole, and read as the bytes arrive in pieces (which must end as the
// whole read does, never claiming a request whole before its last byte). A request read whole is
// written again byte for byte.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/files/RunningCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::filesystem::path> files;
  const OpenRequestState whole = ReadOpenRequest(bytes, files);
  if (whole == OpenRequestState::kComplete) {
    const std::optional<std::string> again = WriteOpenRequest(files);
    if (!again || *again != bytes) __builtin_trap();
  }
  // Piece by piece, as the running copy reads: it stops at the first answer that is not
  // "incomplete", which only the whole bytes may give as "complete".
  for (size_t received = 1; received <= size; ++received) {
    std::vector<std::filesystem::path> partial;
    const OpenRequestState state = ReadOpenRequest(bytes.substr(0, received), partial);
    if (state == OpenRequestState::kIncomplete) continue;
    if (state != whole || (state == OpenRequestState::kComplete && received != size)) __builtin_trap();
    break;
  }
  return 0;
}
