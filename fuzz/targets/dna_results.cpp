// The results of the ORF scan and of the segment and repeat searches as a notebook's clipboard
// data carries them (their point sets and match lists inline). The first byte picks the class (0
// ORF results, 1 segment-search results, 2 repeat results), the rest is the object record. ORFs
// are measured as their plot draws them (every frame's ORFs and rare codons placed in the rows of
// a plot); a search's table is shown as its table shows it, counted, measured and drawn in both
// presentations, with its summary. What was read must read back from what it writes.
#include <algorithm>
#include <memory>
#include <string>

#include "analyses/dna/CodingTest.h"
#include "analyses/dna/ORFResults.h"
#include "analyses/dna/SegmentResults.h"
#include "analyses/dna/SegmentSearch.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/SummaryResults.h"
#include "app/BlockStreamDocument.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/StoredReadBack.h"
#include "fuzz/TableResultsShown.h"

using namespace quillon::fuzz;

namespace {

enum class Kind { kORFs, kSegments, kRepeats };
constexpr int kKinds = 3;
constexpr int32_t kMostPoints = 4096;

// The plot's six rows in a plot rectangle of 600 by 300 pixels, the x axis mapped onto it, and
// every ORF of each frame placed in its row.
void MeasureORFs(TORFResults& results) {
  TAxisFormat* axis = results.GetXAxis();
  if (axis == nullptr) return;
  const Rect plot{20, 40, 320, 640};
  axis->SetPixelSpan(plot, true);
  Rect rows[6];
  LayOutORFRows(plot, rows);
  for (int32_t row = 0; row < 6 && row < results.DataSets().GetCount(); ++row) {
    auto* points = dynamic_cast<TGraphPoints*>(results.GetDataSet(row + 1));
    if (points == nullptr) continue;
    for (int32_t n = 1; n <= std::min(points->GetCount(), kMostPoints); ++n) {
      const GraphPoint p = points->GetPoint(n);
      Rect first, second;
      ComputeORFRects(*axis, rows[row], p.x, p.y, row < 3, first, second);
    }
  }
}

void ReadResults(Kind kind, const std::string& bytes) {
  static TBlockStreamDocument notebook(nullptr);
  const std::unique_ptr<TObject> object = ReadClippedObject(bytes, notebook);
  if (kind == Kind::kORFs) {
    if (auto* results = dynamic_cast<TORFResults*>(object.get())) {
      MeasureORFs(*results);
      ReadsBack(notebook, *results);
    }
    return;
  }
  auto* results = dynamic_cast<TCompundFindResults*>(object.get());
  auto* repeats = dynamic_cast<TFindRepeatResults*>(object.get());
  if (results == nullptr || (kind == Kind::kRepeats) != (repeats != nullptr)) return;
  ShowTableResults(*results);
  Str255 count;
  TLocationList locations;
  results->CollectSummary(count, &locations);
  if (repeats != nullptr) ReadsBack(notebook, *repeats);
  else ReadsBack(notebook, *results);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterCodingRegionClasses(), RegisterSegmentSearchClasses(), true);
  (void)registered;
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunReader([&] { ReadResults(Kind(data[0] % kKinds), bytes); });
  return 0;
}
