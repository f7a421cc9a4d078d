// Style-sheet files of the data folder 'Styl': a version stamp, then the sheet (an int32 count,
// then per entry a four-character key and a format value), as choosing a sheet from the
// style-sheet menu reads it. Every format read is turned into a format definition (what applying
// the sheet to a view does with it); a sheet that was read is written as its file and read back
// with the same entries.
#include <string>

#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "ui/FormatDefinition.h"
#include "ui/StyleSheet.h"

using namespace quillon::fuzz;

namespace {

std::string Written(const TStyleSheet& sheet) {
  CMemoryStream_AC stream;
  WriteVersionStamp(stream, kCurrentStreamVersion, kOldestFileReader);
  sheet.WriteTo(stream);
  return stream.BytesAsString();
}

void ReadSheet(const std::string& bytes) {
  TStyleSheet sheet;
  CMemoryStream_AC stream(bytes);
  sheet.ReadFromFileStream(stream, "Fuzzed");
  for (ArrayIndex_AC i = 1; i <= sheet.GetCount(); ++i) {
    FormatDefinition definition;
    definition.Init();
    definition.ApplyFormatString(sheet.At(i)->format);
    TFormatString back;
    definition.ToFormatString(back);
  }
  const std::string first = Written(sheet);
  TStyleSheet again;
  CMemoryStream_AC written(first);
  try {
    again.ReadFromFileStream(written, "Fuzzed");
  } catch (const CException_AC&) {
    __builtin_trap();  // a sheet the program wrote could not be read
  }
  if (again.GetCount() != sheet.GetCount() || written.GetRemaining() != 0 || Written(again) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunReader([&] { ReadSheet(std::string(reinterpret_cast<const char*>(data), size)); });
  return 0;
}
