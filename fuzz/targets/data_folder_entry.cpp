// The data-folder entries of the preferences (blocks 3001, the chosen location, and 3003, the
// location in use): a stored file reference, resolved to the folder it names as the data-folder
// registry does at start-up. A reference that leads nowhere is an answer, not a failure.
#include <filesystem>
#include <string>

#include "app/DataFolderRegistry.h"
#include "fuzz/FuzzSupport.h"

using namespace quillon::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunReader([&] {
    std::filesystem::path folder;
    const OSErr err = ResolveFolderReference(std::string(reinterpret_cast<const char*>(data), size), folder);
    if (err == noErr && !std::filesystem::is_directory(folder)) __builtin_trap();
  });
  return 0;
}
