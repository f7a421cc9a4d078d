// What notebooks keep of the secondary-structure predictions and the helical wheel: byte 0 picks
// the record (0 wheel results as the clipboard carries them, 1 wheel parameters, 2 legend description,
// 3 wheel preferences as a settings item, 4 their format data, 5 Chou-Fasman and 6 Garnier-Robson
// parameters), the rest is the record. Accepted wheel results are measured as the wheel draws
// them; accepted records must read back from what they write.
#include <cmath>
#include <memory>
#include <string>

#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/SecondaryStructure.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/StoredReadBack.h"
#include "platform/core/Streams.h"

using namespace quillon::fuzz;

namespace {

constexpr int32_t kMostPoints = 4096;

// The sizes the wheel takes from the results: ring, spacing, mark radius of every point.
void MeasureWheel(THelicalResults& results) {
  T2DGraphPoints* points = results.GetPoints();
  if (points == nullptr) return;
  const int32_t n = points->GetCount();
  const int16_t s = HelicalRingSpacing(n, 400), r0 = HelicalInnerRadius(n, 400);
  for (int32_t i = 1; i <= std::min(n, kMostPoints); ++i) {
    const GraphPoint p = points->GetPoint(i);
    const double ratio = p.x != 0 && std::isfinite(p.y / p.x) ? std::fabs(p.y / p.x) : 0.0;
    (void)HelicalPoint(200, 200, double(r0) + 2.0 * s * ((i - 1) / kResiduesPerRing), HelicalAngle(i));
    (void)int16_t(std::min(ratio * s, 32767.0));
  }
  if (THelicalLegendSpec* spec = results.GetLegendSpec()) (void)spec->GetPositiveText();
}

void ReadWheelResults(const std::string& bytes) {
  static TBlockStreamDocument notebook(nullptr);
  const std::unique_ptr<TObject> object = ReadClippedObject(bytes, notebook);
  if (auto* results = dynamic_cast<THelicalResults*>(object.get())) MeasureWheel(*results);
}

// Reads the record into a new T, writes it and reads it back.
template <class T, class Read, class Write>
void RoundTrip(const std::string& bytes, Read read, Write write) {
  gStreamVersion = kCurrentStreamVersion;
  T item;
  CMemoryStream_AC stream(bytes);
  read(item, stream);
  CMemoryStream_AC written;
  write(item, written);
  written.SetPosition(0);
  T again;
  read(again, written);
}

template <class T>
void RoundTripItem(const std::string& bytes) {
  RoundTrip<T>(bytes, [](T& item, CStream_AC& s) { item.ReadFrom(s); }, [](T& item, CStream_AC& s) { item.WriteTo(s); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterSecondaryStructureClasses(), RegisterHelicalWheelClasses(), true);
  (void)registered;
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunReader([&] {
    switch (data[0] % 7) {
      case 0: ReadWheelResults(bytes); break;
      case 1: RoundTripItem<THelicalWheelArgs>(bytes); break;
      case 2: RoundTripItem<THelicalLegendSpec>(bytes); break;
      case 3: RoundTripItem<THelicalPrefs>(bytes); break;
      case 4:
        RoundTrip<THelicalPrefs>(bytes, [](THelicalPrefs& p, CStream_AC& s) { p.ReadFormat(s); },
                                 [](THelicalPrefs& p, CStream_AC& s) { p.WriteFormat(s); });
        break;
      case 5: RoundTripItem<TChouFasmanArgs>(bytes); break;
      default: RoundTripItem<TGarnierRobsonArgs>(bytes); break;
    }
  });
  return 0;
}
