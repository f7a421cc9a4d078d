// A view document's text-format table, as a notebook or sequence document stores it in its own
// block stream, read under the layouts of the current and older versions: an int32 count (after
// an 8-byte header in the oldest streams) and the format definitions (with their extra bytes in
// older ones). Every definition is turned into the format value a view asks for; what was read is
// marked for saving, written and read back to the same table.
#include <string>

#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "ui/FormatDefinition.h"
#include "ui/FormatString.h"

using namespace quillon::fuzz;

namespace {

std::string Written(const TFormatArray& table) {
  CMemoryStream_AC stream;
  table.WriteTable(stream);
  return stream.BytesAsString();
}

void ReadTable(const std::string& bytes, int32_t version) {
  gStreamVersion = version;
  TFormatArray table;
  CMemoryStream_AC stream(bytes);
  table.ReadTable(stream);
  for (ArrayIndex_AC i = 0; i <= table.GetCount() + 1; ++i) {
    FormatDefinition definition;
    definition.Init();
    table.GetDefinition(i, definition);
    TFormatString format;
    definition.ToFormatString(format);
    FormatDefinition merged;
    merged.Init();
    merged.MergeFrom(definition);
  }
  for (ArrayIndex_AC i = 1; i <= table.GetCount(); ++i) table.MarkForSave(i);
  const std::string first = Written(table);
  gStreamVersion = kCurrentStreamVersion;
  TFormatArray again;
  CMemoryStream_AC written(first);
  try {
    again.ReadTable(written);
  } catch (const CException_AC&) {
    __builtin_trap();  // a table the program wrote could not be read
  }
  for (ArrayIndex_AC i = 1; i <= again.GetCount(); ++i) again.MarkForSave(i);
  if (again.GetCount() != table.GetCount() || written.GetRemaining() != 0 || Written(again) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int32_t version : {kCurrentStreamVersion, kLastVersionWithDefinitionExtra})
    RunReader([&] { ReadTable(bytes, version); });
  gStreamVersion = kCurrentStreamVersion;
  return 0;
}
