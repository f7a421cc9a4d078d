// Property lists: the plain-text form of the preferences and list files (parsed, written, and the
// written text parsed again to the same tree), the preferences file loaded from disk with its
// accessors asked, and the XML form of the update information.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/PropertyList.h"
#include "app/UpdateCheck.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"

using namespace quillon::fuzz;
using UserInterface::TPreferencesFile;
using UserInterface::TPropertyListFile;

namespace {

std::string Written(TPropertyListFile& list) {
  CMemoryStream_AC stream;
  list.WriteTree(stream);
  return stream.BytesAsString();
}

void ParseWriteParse(const std::string& text) {
  TPropertyListFile list;
  list.Parse(text);
  const std::string written = Written(list);
  TPropertyListFile again;
  try {
    again.Parse(written);
  } catch (const CException_AC&) {
    __builtin_trap();  // what the writer wrote, the parser refused
  }
  if (Written(again) != written) __builtin_trap();
}

void LoadPreferences(const std::string& path) {
  TPreferencesFile preferences;
  preferences.Load(SpecFromPath(path));
  preferences.HasContent();
  preferences.GetBool("QuillonFuzzKey");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RunReader([&] { ParseWriteParse(text); });
  const std::string path = WriteScratchFile(data, size, "input.plist");
  RunReader([&] { LoadPreferences(path); });
  RunReader([&] {
    std::vector<std::pair<std::string, std::string>> strings;
    ParsePropertyListStrings(text, strings);
  });
  return 0;
}
