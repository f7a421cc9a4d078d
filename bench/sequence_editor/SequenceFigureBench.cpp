// The sequence figure of a large set of sequences in a notebook (offscreen Qt): eight sequences
// of 1 Mb each (with --small, 50 kb each), as a paste of them from a sequence document makes it.
//   BM_SequenceFigurePaste  the figure made from the copied sequences: their residues copied into
//                           the notebook's streams, the editor laid out and sized to its content
//   BM_SequenceFigureOpen   a stored figure read back from its stream (residues inline, as the
//                           clipboard and drags carry it) and laid out
//   BM_SequenceFigureEdit   editing in place begun and ended (scroll bars added and taken away)
// The goal of each step is under 1 s; the program prints whether it is met.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/ClippingStream.h"
#include "app/ViewDocument.h"
#include "bench/sequence_editor/BenchProgram.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/TimingReporter.h"
#include "app/VersionStamp.h"
#include "platform/core/Handles.h"
#include "platform/framework/Dispatcher.h"
#include "platform/qt/QtPlatform.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceFigure.h"
#include "ui/ViewKinds.h"

namespace {

constexpr int kSequences = 8;

struct Scene {
  std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>();
  std::unique_ptr<TSequenceClipView> clip;
  TViewDocument notebook{nullptr, 'Ntbk'};

  Scene() {
    const int32_t length = quillon::bench::Sized(1000 * 1000, 50 * 1000);
    clip = MakeSequenceClipView(1);
    std::string residues(size_t(length), 'A');
    for (size_t i = 0; i < residues.size(); ++i) residues[i] = "ACGT"[(i * 7 + i / 13) % 4];
    for (int k = 0; k < kSequences; ++k) {
      TSequence* s = clip->GetClipDocument()->GetTree().AddNewSequence(0, "strain " + std::to_string(k + 1),
                                                                        kTreeNewEntryFlags, 0);
      residues[size_t(k * 97) % residues.size()] = 'G';  // the strains differ a little
      s->InsertResidues(0, residues.data(), length);
    }
    clip->SetTitle("Strains");
    clip->FitFrame();
  }
};

Scene& TheScene() {
  PrepareProgramForBench();
  static Scene scene;
  return scene;
}

std::unique_ptr<TSequenceView> Paste(Scene& scene) {
  return std::unique_ptr<TSequenceView>(
      TSequenceEditorView::MakeSequenceFigure(*scene.clip, &scene.notebook, VPoint{32767, 342}));
}

void BM_SequenceFigurePaste(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    std::unique_ptr<TSequenceView> figure = Paste(scene);
    state.PauseTiming();
    if (figure->GetSequenceTree()->GetCount() != kSequences) state.SkipWithError("the figure lost sequences");
    figure.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SequenceFigurePaste)->Unit(benchmark::kMillisecond);

void BM_SequenceFigureOpen(benchmark::State& state) {
  Scene& scene = TheScene();
  CHandleOwner bytes(NewHandle(0));
  {
    std::unique_ptr<TSequenceView> prototype = Paste(scene);
    TClippingStream out(bytes.Get(), &scene.notebook);
    prototype->WriteTo(out);
  }
  gStreamVersion = kCurrentStreamVersion;  // as the clipboard's stamp sets it
  for (auto _ : state) {
    std::unique_ptr<TChildView> figure(MakeFigureOfKind(kSequenceViewKind, &scene.notebook));
    TClippingStream in(bytes.Get(), &scene.notebook);
    figure->ReadFrom(in);
    state.PauseTiming();
    auto* sequences = dynamic_cast<TSequenceView*>(figure.get());
    if (sequences == nullptr || sequences->GetSequenceTree()->GetCount() != kSequences)
      state.SkipWithError("the figure was not read");
    figure.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SequenceFigureOpen)->Unit(benchmark::kMillisecond);

void BM_SequenceFigureEdit(benchmark::State& state) {
  Scene& scene = TheScene();
  std::unique_ptr<TSequenceView> figure = Paste(scene);
  for (auto _ : state) {
    figure->BeginEditing();
    figure->EndEditing();
  }
}
BENCHMARK(BM_SequenceFigureEdit)->Unit(benchmark::kMillisecond);

void PrintGoals(const CTimingReporter& reporter) {
  for (const char* name : {"BM_SequenceFigurePaste", "BM_SequenceFigureOpen", "BM_SequenceFigureEdit"}) {
    const double seconds = reporter.Time(name);
    if (seconds > 0)
      std::printf("%s takes %.1f ms (goal: under 1000 ms): %s\n", name, seconds * 1000, seconds < 1.0 ? "met" : "NOT met");
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitQtPlatformForTests();
  return RunBenchmarksWithGoals(argc, argv, PrintGoals);
}
