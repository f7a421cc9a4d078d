// Stored analysis parameters as notebooks keep them: the composition analyses, the sliding-window
// profiles, the PROSITE analyses and the protein cleavage. The first byte picks the class, the rest is its stored record. What a
// class accepted must be usable (its sizes make filters and counters) and must read back from
// what it writes.
#include <memory>
#include <string>

#include "analyses/dna/Composition.h"
#include "analyses/protein/Cleavage.h"
#include "analyses/protein/ProfileScales.h"
#include "analyses/protein/PrositeSearch.h"
#include "analysis/Analysis.h"
#include "analysis/DataFilters.h"
#include "analysis/DataSets.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/StoredReadBack.h"
#include "platform/core/Streams.h"
#include "tables/PeptideScorer.h"

using namespace quillon::fuzz;

namespace {

constexpr ClassID_AC kClasses[] = {
    kCompositionArgsClassID,     kBaseCompositionArgsClassID,   kAminoCompositionArgsClassID,
    kSlidingWindowArgsClassID,   kPeptideWindowArgsClassID,     kKnownTableArgsClassID,
    kClassOfTableArgsClassID,    kSurfaceProbabilityArgsClassID, kSideFlexibilityArgsClassID,
    kHydrophobicityArgsClassID,  kPrositeMotifArgsClassID,      kPrositeFindArgsClassID,
    kProteinCleavageArgsClassID,
};

std::unique_ptr<TAnalysisArgs> Make(ClassID_AC id) {
  return std::unique_ptr<TAnalysisArgs>(dynamic_cast<TAnalysisArgs*>(NewObjectByClassId(id)));
}

// The profile's filter over a stand-in scale, fed a few residues.
void UseSizes(TAnalysisArgs& args) {
  if (auto* profile = dynamic_cast<TSlidingWindowArgs*>(&args)) {
    static TBlockStreamDocument notebook(nullptr);
    TPeptideScorer scorer;
    T2DGraphPoints points(&notebook);
    std::unique_ptr<TDataFilter> filter = profile->MakeFilter(scorer, points, 0);
    if (filter != nullptr)
      for (char c : std::string("ACDEFGHIKLMNPQRSTVWYX*")) filter->AddResidue(uint8_t(c));
    points.Clear();
  }
}

void ReadArgs(ClassID_AC id, const std::string& bytes) {
  std::unique_ptr<TAnalysisArgs> args = Make(id);
  if (args == nullptr) __builtin_trap();
  gStreamVersion = kCurrentStreamVersion;
  CMemoryStream_AC stream(bytes);
  args->ReadFrom(stream);
  UseSizes(*args);
  std::unique_ptr<TAnalysisArgs> again = Make(id);
  ReadsBackInMemory(*args, *again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterCopyableClasses(), RegisterAnalysisFrameworkClasses(),
                                  RegisterCompositionClasses(), RegisterProfileClasses(), RegisterPrositeClasses(),
                                  RegisterCleavageClasses(), true);
  (void)registered;
  if (size < 1) return 0;
  const ClassID_AC id = kClasses[data[0] % (sizeof kClasses / sizeof kClasses[0])];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunReader([&] { ReadArgs(id, bytes); });
  return 0;
}
