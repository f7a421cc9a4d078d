// Stored parameters of the ORF analysis, codon preference, the coding test, GC coding and the
// Staden variants, as notebooks keep them. The first byte picks the class, the rest is its stored
// record. What a class accepted must be usable (a minimum length of a codon or more, a threshold
// that is a percentage, a window and a replacement base the window machinery can take) and must
// read back from what it writes.
#include <cmath>
#include <memory>
#include <string>

#include "analyses/dna/CodingTest.h"
#include "analysis/Analysis.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/StoredReadBack.h"
#include "tables/TableFile.h"
#include "platform/core/Streams.h"

using namespace quillon::fuzz;

namespace {

constexpr ClassID_AC kClasses[] = {
    kORFArgsClassID,    kCodonPreferenceArgsClassID, kTestCodeArgsClassID, kGCCodingArgsClassID,
    kStadenArgsClassID, kStaden2ArgsClassID,         kStaden3ArgsClassID,
};

std::unique_ptr<TORFArgs> Make(ClassID_AC id) {
  return std::unique_ptr<TORFArgs>(dynamic_cast<TORFArgs*>(NewObjectByClassId(id)));
}

void CheckUsable(const TORFArgs& args) {
  if (args.fMinimumCodons < 1 || !(args.fRareThreshold >= 0 && args.fRareThreshold <= 100)) __builtin_trap();
  if (auto* windowed = dynamic_cast<const TWindowedORFArgs*>(&args)) {
    if (windowed->fWindow < 0 || windowed->fWindow > kMaxCodingWindow) __builtin_trap();
    if (windowed->fReplacementBase < 1 || windowed->fReplacementBase > 4) __builtin_trap();
  }
}

void ReadArgs(ClassID_AC id, const std::string& bytes) {
  std::unique_ptr<TORFArgs> args = Make(id);
  if (args == nullptr) __builtin_trap();
  gStreamVersion = kCurrentStreamVersion;
  CMemoryStream_AC stream(bytes);
  args->ReadFrom(stream);
  CheckUsable(*args);
  if (args->GetTableKind() == kCodonMapTableKind) __builtin_trap();  // older codon maps are converted
  std::unique_ptr<TORFArgs> again = Make(id);
  ReadsBackInMemory(*args, *again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (RegisterCopyableClasses(), RegisterAnalysisFrameworkClasses(), RegisterCodingRegionClasses(), true);
  (void)registered;
  if (size < 1) return 0;
  const ClassID_AC id = kClasses[data[0] % (sizeof kClasses / sizeof kClasses[0])];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunReader([&] { ReadArgs(id, bytes); });
  return 0;
}
