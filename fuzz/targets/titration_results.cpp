// The pH titration's results as a notebook's clipboard data carries them (their point sets
// inline): byte 0 odd reads them as streams before version 5 stored them (no isoelectric point),
// even as the current form; then the object record. What is read is used as the figure and its
// Get-Info pane use it (the point marked on the x axis, every point of the three curves) and then
// copied, written and read again: the isoelectric point must come back as it was.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "analyses/protein/PhysChar.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "app/BlockStreamDocument.h"
#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"

using namespace quillon::fuzz;

namespace {

constexpr int32_t kMostPoints = 4096;
constexpr int32_t kVersionBeforeThePoint = 4;

TBlockStreamDocument& Notebook() {
  static TBlockStreamDocument notebook(nullptr);
  return notebook;
}

std::unique_ptr<TObject> ReadObject(const std::string& bytes, int32_t version) {
  Handle handle = NewHandle(int32_t(bytes.size()));
  ScopeGuard dispose([&] { DisposeHandle(handle); });
  if (!bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
  TClippingStream stream(handle, &Notebook());
  gStreamVersion = version;
  ScopeGuard restored([] { gStreamVersion = kCurrentStreamVersion; });
  return std::unique_ptr<TObject>(stream.ReadObject());
}

std::string WriteObject(const TPHPIResults& results) {
  Handle handle = NewHandle(0);
  ScopeGuard dispose([&] { DisposeHandle(handle); });
  {
    TClippingStream stream(handle, &Notebook());
    stream.WriteObject(&results);
  }
  return std::string(*handle, size_t(GetHandleSize(handle)));
}

bool SameValue(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void UseResults(TPHPIResults& results) {
  const float pI = results.GetIsoelectricPoint();
  results.SetIsoelectricPoint(pI);  // what the figure marks, NaN included
  if (TAxisFormat* x = results.GetXAxis()) {
    float minimum = 0, maximum = 0;
    x->GetRange(minimum, maximum);
  }
  for (int32_t n = 1; n <= std::min<int32_t>(int32_t(results.DataSets().GetCount()), 3); ++n) {
    auto* points = dynamic_cast<TGraphPoints*>(results.GetDataSet(n));
    if (points == nullptr) continue;
    const int32_t count = std::min(points->GetCount(), kMostPoints);
    for (int32_t i = 1; i <= count; ++i) (void)points->GetPoint(i);
  }
  (void)FormatIsoelectricPoint(nullptr);

  std::unique_ptr<TPHPIResults> copy(results.Clone(&Notebook()));
  std::unique_ptr<TObject> again = ReadObject(WriteObject(*copy), kCurrentStreamVersion);
  auto* back = dynamic_cast<TPHPIResults*>(again.get());
  if (back == nullptr || !SameValue(back->GetIsoelectricPoint(), pI)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterPhysCharClasses(), true);
  (void)registered;
  if (size < 1) return 0;
  const int32_t version = data[0] % 2 != 0 ? kVersionBeforeThePoint : kCurrentStreamVersion;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunReader([&] {
    std::unique_ptr<TObject> object = ReadObject(bytes, version);
    if (auto* results = dynamic_cast<TPHPIResults*>(object.get())) UseResults(*results);
  });
  return 0;
}
