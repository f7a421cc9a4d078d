// The results of the PROSITE analyses and of the protein cleavage as a notebook's clipboard data
// carries them (their match list inline): byte 0 even, PROSITE results, odd, cleavage results,
// then the object record. What is read is shown as the tables show it: every row counted and
// filtered, every cell's text, height and width measured and the cell drawn, in both
// presentations.
#include <memory>
#include <string>

#include "analyses/protein/CleavageResults.h"
#include "analyses/protein/PrositeResults.h"
#include "analyses/protein/PrositeSearch.h"
#include "analyses/protein/Cleavage.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/StoredReadBack.h"
#include "fuzz/TableResultsShown.h"

using namespace quillon::fuzz;

namespace {

void ReadResults(bool cleavage, const std::string& bytes) {
  static TBlockStreamDocument notebook(nullptr);
  const std::unique_ptr<TObject> object = ReadClippedObject(bytes, notebook);
  if (auto* results = dynamic_cast<TPrositeResults*>(object.get()); results != nullptr && !cleavage)
    ShowTableResults(*results);
  if (auto* results = dynamic_cast<TProteinCleavageResults*>(object.get()); results != nullptr && cleavage)
    ShowTableResults(*results);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterPrositeClasses(), RegisterCleavageClasses(), true);
  (void)registered;
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunReader([&] { ReadResults(data[0] % 2 != 0, bytes); });
  return 0;
}
