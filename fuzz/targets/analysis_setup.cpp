// Analysis setup files ("PreviousSetup" and the saved setups): the version stamp, the setup's
// name, its input and output settings and its analyses, as the analysis server reads them when
// the user opens a setup. A setup that was read is written again and read back.
#include "analysis/Analysis.h"
#include "analysis/AnalysisServer.h"
#include "analysis/AnalysisSetup.h"
#include "app/Copyable.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "sequence/SequenceSpecifier.h"
#include "ui/ControlPanelItem.h"

using namespace quillon::fuzz;

namespace {

void ReadSetup(const uint8_t* data, size_t size) {
  TAnalysisSetup setup;
  CMemoryStream_AC bytes(std::string(reinterpret_cast<const char*>(data), size));
  ReadSetupStream(bytes, setup);
  CMemoryStream_AC again;
  WriteSetupStream(again, setup);
  TAnalysisSetup reread;
  ReadSetupStream(again, reread);
  if (reread.CountAnalyses() != setup.CountAnalyses() || reread.GetName() != setup.GetName()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterCopyableClasses();
    RegisterControlPanelItemClasses();
    RegisterSequenceSpecifierClasses();
    RegisterAnalysisFrameworkClasses();
    RegisterAnalysisSetupClasses();
    return true;
  }();
  (void)registered;
  RunReader([&] { ReadSetup(data, size); });
  return 0;
}
