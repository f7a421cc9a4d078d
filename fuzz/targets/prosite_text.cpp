// The user's PROSITE files as the installation reads them: the bytes up to the first zero byte
// are prosite.dat, the rest prosite.doc. What the conversion accepts is written as the program's
// motif files and must read back as it was made; each pattern accepted, fed the bytes of the
// documentation as residues, must find the same hits in a run of them (in pieces, as the motif
// search feeds them, passing over starts) as fed one byte at a time.
#include <algorithm>
#include <string>
#include <vector>

#include "analyses/protein/PrositeConvert.h"
#include "analyses/protein/PrositeFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "sequence/PatternMatcher.h"

using namespace quillon::fuzz;

namespace {

// The most patterns fed, and the most residues, of one input.
constexpr size_t kMostPatterns = 64;
constexpr size_t kMostResidues = 4096;

struct Hit {
  int32_t position;
  Str255 text;
  bool operator==(const Hit&) const = default;
};

void KeepHit(void* hits, int32_t, int32_t position, int32_t, const Str255& text) {
  static_cast<std::vector<Hit>*>(hits)->push_back({position, text});
}

std::vector<Hit> Hits(const Str255& pattern, const std::string& residues, size_t piece) {
  std::vector<Hit> hits;
  PatternMatcher matcher;
  InitPatternMatcher(matcher, &hits, 1, &KeepHit);
  StartPatternMatcher(matcher, pattern, false);
  const auto* bytes = reinterpret_cast<const uint8_t*>(residues.data());
  for (size_t at = 0; at < residues.size(); at += piece) {
    if (piece == 1) FeedPatternMatcher(matcher, bytes[at]);
    else FeedPatternMatcher(matcher, bytes + at, int32_t(std::min(piece, residues.size() - at)));
  }
  FinishPatternMatcher(matcher);
  FreePatternMatcher(matcher);
  return hits;
}

void FeedPatterns(const PrositeConversion& conversion, const std::string& doc) {
  const std::string residues = doc.substr(0, kMostResidues);
  for (size_t e = 0; e < conversion.data.entries.size() && e < kMostPatterns; ++e) {
    const Str255& pattern = conversion.data.entries[e].record.pattern;
    const std::vector<Hit> one = Hits(pattern, residues, 1);
    if (Hits(pattern, residues, 100) != one || Hits(pattern, residues, kMostResidues) != one) __builtin_trap();
  }
}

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
  FeedPatterns(conversion, doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find('\0');
  RunReader([&] { Convert(bytes.substr(0, split), split == std::string::npos ? std::string() : bytes.substr(split + 1)); });
  return 0;
}
