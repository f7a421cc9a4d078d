// Saved name sets as the name chooser of the restriction and cleavage panels keeps them: the
// sorted name list stored in documents and setups (the current layout with an int32 count and
// length-prefixed names, and the older one with an int16 count and 32-byte fields). A list that
// was read is written and read back with the same names.
#include <string>

#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "ui/NameChooser.h"

using namespace quillon::fuzz;

namespace {

std::string Written(const TNameList& list) {
  CMemoryStream_AC stream;
  list.WriteTo(stream);
  return stream.BytesAsString();
}

void ReadNames(const std::string& bytes, int32_t version) {
  gStreamVersion = version;
  TNameList list;
  CMemoryStream_AC stream(bytes);
  list.ReadFrom(stream);
  for (int32_t i = 1; i <= list.GetCount(); ++i) (void)list.FindName(list.GetNameInfo(i));
  gStreamVersion = kCurrentStreamVersion;
  const std::string first = Written(list);
  TNameList again;
  CMemoryStream_AC written(first);
  try {
    again.ReadFrom(written);
  } catch (const CException_AC&) {
    __builtin_trap();  // a list the program wrote could not be read
  }
  if (again.GetCount() != list.GetCount() || written.GetRemaining() != 0 || Written(again) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int32_t version : {kCurrentStreamVersion, kNameListNewLayoutVersion - 1}) RunReader([&] { ReadNames(bytes, version); });
  gStreamVersion = kCurrentStreamVersion;
  return 0;
}
