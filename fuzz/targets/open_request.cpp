// The request a later start of the program sends the running copy over its local socket, naming
// the files to open: read whole, and read as the bytes arrive in pieces, as the running copy reads
// them (it stops at the first answer that is not "incomplete"). What the reader promises:
//   - "complete" only for bytes that are one request whole, with its files, which write again
//     byte for byte; any other answer leaves no files;
//   - a prefix that reads complete is the request, and bytes after it are refused: the input
//     with them reads damaged, as a copy that got them in one piece refuses them;
//   - "damaged" is final: a prefix that reads damaged is never mended by the bytes after it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/files/RunningCopy.h"

namespace {

// Reads bytes as the reader is called: files left from an earlier read must be gone unless the
// bytes are one request whole, which then writes again as the same bytes.
OpenRequestState ReadChecked(std::string_view bytes) {
  std::vector<std::filesystem::path> files{"/left/over"};
  const OpenRequestState state = ReadOpenRequest(bytes, files);
  if (state != OpenRequestState::kComplete) {
    if (!files.empty()) __builtin_trap();
    return state;
  }
  const std::optional<std::string> again = WriteOpenRequest(files);
  if (!again || *again != bytes) __builtin_trap();
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const OpenRequestState whole = ReadChecked(bytes);
  if (size == 0) {
    if (whole != OpenRequestState::kIncomplete) __builtin_trap();  // nothing yet may become a request
    return 0;
  }
  // Piece by piece: the first answer that is not "incomplete" decides what the copy does.
  for (size_t received = 1; received < size; ++received) {
    const OpenRequestState state = ReadChecked(bytes.substr(0, received));
    if (state == OpenRequestState::kIncomplete) continue;
    // A whole request and bytes after it, or damaged bytes and more: either way the whole input
    // is refused, and so is the request with one byte more.
    if (whole != OpenRequestState::kDamaged) __builtin_trap();
    if (ReadChecked(bytes.substr(0, received + 1)) != OpenRequestState::kDamaged) __builtin_trap();
    return 0;
  }
  // Every shorter prefix may still become a request: the whole input answers for itself (above).
  return 0;
}
