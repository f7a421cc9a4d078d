// The program's motif files as their readers meet them (a file of the data folder may be damaged
// or of another version): byte 0 even, "PrositeData.ls2" read by every reader (header and title,
// the chooser's list, the chosen-motif reader over every number the index names, each entry's
// record); odd, "PrositeComments.ls3" with its generation stamp and each of its texts.
#include <string>

#include "analyses/protein/PrositeFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"

using namespace quillon::fuzz;

namespace {

// The most entries and texts read of one input (a large count is read lazily, not sized by).
constexpr int32_t kMostRead = 512;

void ReadData(const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  const PrositeDataHeader header = ReadPrositeDataHeader(stream);
  const int64_t indexStart = stream.GetPosition();
  TGroupList group;
  for (int32_t e = 1; e <= header.entryCount && e <= kMostRead; ++e) {
    stream.SetPosition(indexStart + 6 * int64_t(e - 1));
    PrositeDataIndex index;
    RunReader([&] { index.ReadFrom(stream); });
    group.Insert(index.motifNumber);
    PrositeMotifRecord record;
    RunReader([&] { ReadPrositeEntry(stream, e, record); });
  }
  TPrositeList chosen;
  RunReader([&] { ReadPrositeGroupList(chosen, &stream, &group, nullptr); });
  for (int32_t i = 1; i <= chosen.GetCount(); ++i) (void)chosen.At(i).Name();
  ReadPrositeMotifList(stream);
}

void ReadComments(const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  RunReader([&] { ReadPrositeCommentsGeneration(stream); });
  std::string text;
  for (int32_t k = 1; k <= kMostRead && ReadPrositeComment(stream, k, text); ++k) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunReader([&] { (data[0] % 2 == 0) ? ReadData(bytes) : ReadComments(bytes); });
  return 0;
}
