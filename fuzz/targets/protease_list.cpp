// Protease lists: byte 0 even, a list file (type 'Lis1') read by the name chooser's reader and by
// the cleavage analysis's, each site pattern then compiled with its cut mark and fed residues;
// odd, the readable source the build writes the shipped list from, whose accepted entries must
// make a list file that reads back the same.
#include <string>

#include "analyses/protein/ProteaseList.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "sequence/PatternMatcher.h"

using namespace quillon::fuzz;

namespace {

void CountHit(void* hits, int32_t, int32_t, int32_t, const Str255&) { ++*static_cast<int32_t*>(hits); }

void ReadListFile(const std::string& bytes) {
  CMemoryStream_AC names(bytes);
  TProteinEnzymeList list;
  RunReader([&] { list.ReadListFile(names); });
  CMemoryStream_AC stream(bytes);
  for (const ProteaseEntry& entry : ReadProteaseEntries(stream)) {
    PatternMatcher matcher;
    int32_t hits = 0;
    InitPatternMatcher(matcher, &hits, 1, &CountHit);
    StartPatternMatcher(matcher, entry.sitePattern, true);
    FeedPatternMatcher(matcher, reinterpret_cast<const uint8_t*>("MKWVTFISLLFLFSSAYSRGVFRRDAHKSEVAHRFKDLGE"), 40);
    FinishPatternMatcher(matcher);
  }
}

void ReadSource(const std::string& text) {
  const std::vector<ProteaseEntry> entries = ParseProteaseSource(text);
  CMemoryStream_AC file(WriteProteaseListFile(entries));
  try {
    if (ReadProteaseEntries(file).size() != entries.size()) __builtin_trap();
  } catch (const CException_AC&) {
    __builtin_trap();  // a list the builder wrote could not be read again
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  gStreamVersion = kCurrentStreamVersion;
  RunReader([&] { (data[0] % 2 == 0) ? ReadListFile(bytes) : ReadSource(bytes); });
  return 0;
}
