// The feature map of a whole bacterial-size genome (offscreen Qt): a 5 Mb sequence with
// restriction sites every few hundred residues and a translated region over the whole of it.
//   BM_FeatureMapOpen     a stored map read back (residues and features, as a notebook's clipboard
//                         stream carries them), laid out at a width and its first screen drawn
//   BM_FeatureMapScrollToEnd  the last screen drawn (lines found by bisection, only their
//                         residues and features touched)
//   BM_FeatureMapResize   a new width: the whole map laid out again, then a screen drawn
// The goal of each step is under 0.1 s; the program prints whether it is met. With --small the
// genome is 200 kb.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Handles.h"
#include "bench/sequence_editor/BenchProgram.h"
#include "bench/support/BenchSupport.h"
#include "platform/framework/Dispatcher.h"
#include "platform/gfx/Ports.h"
#include "platform/qt/QtPlatform.h"
#include "bench/support/TimingReporter.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/FeatureMapView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceFormat.h"

namespace {

constexpr int32_t kScreenHeight = 800;

struct Scene {
  std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>();
  TSequenceDocument source{nullptr, kDNASequenceDocument};
  TViewDocument notebook{nullptr, 'Ntbk'};
  TSequence* sequence = nullptr;
  CGrafPtr port = CreateNewPort();

  Scene() {
    const int32_t length = quillon::bench::Sized(5 * 1000 * 1000, 200 * 1000);
    sequence = source.GetTree().AddNewSequence(0, "genome", kTreeNewEntryFlags, 0);
    std::string chunk(size_t(1) << 20, 'A');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = "ACGT"[(i * 7 + i / 13) % 4];
    for (int32_t at = 0; at < length; at += int32_t(chunk.size()))
      sequence->InsertResidues(at, chunk.data(), std::min<int32_t>(int32_t(chunk.size()), length - at));
    Rect bounds{0, 0, kScreenHeight, 700};
    SetPortBounds(port, &bounds);
  }
  ~Scene() { DisposePort(port); }
};

Scene& TheScene() {
  PrepareProgramForBench();
  static Scene scene;
  return scene;
}

// A map of the genome with a site every 400 residues and one region translated throughout.
std::unique_ptr<TSequenceFeatureView> MakeMap(Scene& scene, int32_t width) {
  auto map = std::make_unique<TSequenceFeatureView>();
  map->SetDocument(&scene.notebook);
  map->SetSequence(*scene.sequence);
  const int32_t length = map->GetSequence()->GetLength(0);
  TFeatureSites& sites = map->GetSites();
  const ArrayIndex_AC enzyme = sites.GetEnzymes().AddIfAbsent("EcoRI", 1, 5);
  for (int32_t at = 100; at + 6 < length; at += 400)
    (void)sites.AddSite(FeatureSite{at, at + 6, map->GetDefaultStyleIndex(), 0, 0, 0, 0, {}, enzyme, 0});
  FeatureRegion region;
  region.start = 0;
  region.end = length - length % 3;
  region.styleIndex = map->GetDefaultStyleIndex();
  // A translation of the right size: the drawing reads letters, not residues.
  region.texts[2] = std::string(size_t(region.end / 3), '\x0C');
  region.texts[3] = std::string(8, '\0');
  for (int k = 0; k < 4; ++k) (*region.texts[3])[size_t(4 + k)] = char(uint32_t(region.end) >> (24 - 8 * k));
  (void)map->GetRegions().AddRegion(region);
  map->SetLayoutWidth(width);
  return map;
}

void DrawScreenAt(Scene& scene, TSequenceFeatureView& map, int32_t top) {
  CPortSaver saver(scene.port);
  map.Draw(VRect{top, 0, top + kScreenHeight, 700});
}

// Opening a stored map: the map read from its stream (residues, sites and region as a notebook's
// clipboard or drag stream carries them), laid out at the figure's width, its first screen drawn.
void BM_FeatureMapOpen(benchmark::State& state) {
  Scene& scene = TheScene();
  CHandleOwner bytes(NewHandle(0));
  {
    auto prototype = MakeMap(scene, 700);
    TClippingStream out(bytes.Get(), &scene.notebook);
    prototype->WriteTo(out);
  }
  gStreamVersion = kCurrentStreamVersion;  // as the clipboard's stamp sets it
  for (auto _ : state) {
    auto map = std::make_unique<TSequenceFeatureView>();
    map->SetDocument(&scene.notebook);
    TClippingStream in(bytes.Get(), &scene.notebook);
    map->ReadFrom(in);
    map->SetLayoutWidth(700);
    DrawScreenAt(scene, *map, 0);
    state.PauseTiming();
    if (map->GetLines().GetCount() < 2 || map->GetSites().IsEmpty()) state.SkipWithError("the map was not laid out");
    map.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FeatureMapOpen)->Unit(benchmark::kMillisecond);

void BM_FeatureMapScrollToEnd(benchmark::State& state) {
  Scene& scene = TheScene();
  auto map = MakeMap(scene, 700);
  const int32_t end = map->GetLines().totalHeight;
  for (auto _ : state) {
    DrawScreenAt(scene, *map, std::max(0, end - kScreenHeight));
    DrawScreenAt(scene, *map, 0);
  }
}
BENCHMARK(BM_FeatureMapScrollToEnd)->Unit(benchmark::kMillisecond);

void BM_FeatureMapResize(benchmark::State& state) {
  Scene& scene = TheScene();
  auto map = MakeMap(scene, 700);
  int32_t width = 700;
  for (auto _ : state) {
    width = width == 700 ? 520 : 700;
    map->SetLayoutWidth(width);
    DrawScreenAt(scene, *map, 0);
  }
}
BENCHMARK(BM_FeatureMapResize)->Unit(benchmark::kMillisecond);

void PrintGoals(const CTimingReporter& reporter) {
  for (const char* name : {"BM_FeatureMapOpen", "BM_FeatureMapScrollToEnd", "BM_FeatureMapResize"}) {
    const double seconds = reporter.Time(name);
    if (seconds > 0)
      std::printf("%s takes %.1f ms (goal: under 100 ms): %s\n", name, seconds * 1000, seconds < 0.1 ? "met" : "NOT met");
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitQtPlatformForTests();
  return RunBenchmarksWithGoals(argc, argv, PrintGoals);
}
