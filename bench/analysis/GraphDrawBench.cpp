// Drawing profiles: a line plot of 5,000,000 points (a bacterial genome's sliding-window profile)
// and one of 5,000 points of the same curve, each drawn whole into the same 1000-pixel-wide plot
// of an offscreen world, again and again as scrolling and resizing do. The goal: the large one costs no more than
// twice the small one, since a plot condenses its points to the pixel columns shown. The first
// drawing of the large profile, which summarises its points once, is measured apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "analysis/GraphPlots.h"
#include "analysis/GraphResults.h"
#include "app/BlockStreamDocument.h"
#include "platform/gfx/QuickDraw.h"

namespace {

constexpr Rect kPlotArea{0, 0, 300, 1000};

// One profile in a scratch notebook with a line plot over it.
struct CProfile {
  explicit CProfile(int32_t count) : notebook(nullptr) {
    ResidueNumbering numbering;
    InitDefaultResidueNumbering(numbering);
    numbering.totalLength = numbering.firstPartLength = count;
    results = std::make_unique<TResidueResults>(&notebook, 19, "Profile", 1, numbering, count, -5, 5);
    auto* points = static_cast<TGraphPoints*>(results->GetDataSet(1));
    // The same curve at both densities: three slow waves with a ripple of 200 along the axis.
    const double kTwoPi = 6.283185307179586;
    for (int32_t i = 0; i < count; ++i) {
      const double t = double(i) / count;
      points->AddPoint(GraphPoint{float(i), float(4 * std::sin(kTwoPi * 3 * t) + std::sin(kTwoPi * 200 * t)), 0});
    }
    plot = std::make_unique<TLinePlot>();
    plot->fUserValue = 1;
    plot->SetFrame(VRect{0, 0, kPlotArea.bottom, kPlotArea.right}, false);
    plot->SetResultsItem(results.get());
  }
  void Draw() { plot->DrawPoints(true, plot->GetExtent()); }

  TBlockStreamDocument notebook;
  std::unique_ptr<TResidueResults> results;
  std::unique_ptr<TLinePlot> plot;
};

CProfile& Profile(int32_t count) {
  static std::unique_ptr<CProfile> small, large;
  std::unique_ptr<CProfile>& profile = count > 100000 ? large : small;
  if (profile == nullptr) {
    RegisterAnalysisFrameworkClasses();
    profile = std::make_unique<CProfile>(count);
  }
  return *profile;
}

void BM_DrawProfile(benchmark::State& state) {
  CProfile& profile = Profile(int32_t(state.range(0)));
  OffscreenGWorld world(32, kPlotArea);
  profile.Draw();  // as on the screen, the profile has been drawn before
  for (auto _ : state) {
    world.Erase();
    profile.Draw();
  }
  state.counters["points"] = double(state.range(0));
}
BENCHMARK(BM_DrawProfile)->Arg(5000)->Arg(5000000)->Unit(benchmark::kMicrosecond);

void BM_FirstDrawOfAHugeProfile(benchmark::State& state) {
  CProfile& profile = Profile(5000000);
  OffscreenGWorld world(32, kPlotArea);
  for (auto _ : state) {
    // A plot that has not drawn these points yet summarises them from the data stream.
    profile.plot->SetResultsItem(profile.results.get());
    profile.Draw();
  }
}
BENCHMARK(BM_FirstDrawOfAHugeProfile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
