// The user's PROSITE files as the installation reads them: the bytes up to the first zero byte
// are prosite.dat, the rest prosite.doc. What the conversion accepts is written as the program's
// motif files and must read back as it was made.
#include <string>

#include "analyses/protein/PrositeConvert.h"
#include "analyses/protein/PrositeFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"

using namespace quillon::fuzz;

namespace {

void Convert(const std::string& dat, const std::string& doc) {
  const PrositeConversion conversion = ConvertProsite(dat, doc);
  CMemoryStream_AC data(WritePrositeData(conversion.data));
  CMemoryStream_AC comments(WritePrositeComments(conversion.data.title, conversion.texts));
  try {
    if (ReadPrositeTitle(data) != conversion.data.title) __builtin_trap();
    if (ReadPrositeMotifList(data).size() != conversion.data.list.size()) __builtin_trap();
    for (size_t e = 0; e < conversion.data.entries.size(); ++e) {
      PrositeMotifRecord record;
      if (!ReadPrositeEntry(data, int32_t(e + 1), record)) __builtin_trap();
      if (record.pattern != conversion.data.entries[e].record.pattern) __builtin_trap();
      std::string text;
      if (record.commentIndex > 0 && !ReadPrositeComment(comments, record.commentIndex, text)) __builtin_trap();
    }
  } catch (const CException_AC&) {
    __builtin_trap();  // motif files the program wrote could not be read again
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find('\0');
  RunReader([&] { Convert(bytes.substr(0, split), split == std::string::npos ? std::string() : bytes.substr(split + 1)); });
  return 0;
}
