// Drawing a table view: a 100-row and a 100,000-row table shown in turn in the same table window
// (offscreen), each drawn whole window at a time; the large one scrolled to its middle, where a
// view that walked its rows from the top would pay for every row above.
//   bench_table_view        runs both and prints the ratio (goal: the large one at most twice
//                           the cost of the small one)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/PanelScrollers.h"
#include "bench/support/TimingReporter.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtPlatform.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "tables/FiledTable.h"
#include "tables/TableDataView.h"
#include "tables/TablePanes.h"
#include "tables/TableServer.h"
#include "ui/DependentControls.h"

namespace {

constexpr int32_t kColumns = 8;

TTextTableData* MakeTable(int32_t rows) {
  auto* table = new TTextTableData(rows, kColumns);
  for (int32_t r = 1; r <= rows; ++r) {
    table->SetRowTitle(r, std::to_string(r));
    for (int32_t c = 1; c <= kColumns; ++c) table->SetCellText({r, c}, std::to_string(r * 31 + c * 7) + ".25");
  }
  return table;
}

struct Scene {
  std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>();
  TWindow* window = nullptr;
  TTableDataView* view = nullptr;
  std::unique_ptr<TTextTableData> small{MakeTable(100)};
  std::unique_ptr<TTextTableData> large{MakeTable(100000)};

  Scene() {
    window = NewTemplateWindow(kTableWindowView, nullptr);
    view = dynamic_cast<TTableDataView*>(window->FindSubView('tabv'));
    window->Open();
  }
  // Shows a table scrolled to the fraction of its height, then draws once so that the first
  // timed drawing is like every other.
  void Show(TTextTableData* table, double fraction) {
    view->SetTableData(table, false, true);
    TScroller* scroller = static_cast<TView*>(view->GetCellsPane())->GetScroller(true);
    scroller->ScrollTo(VPoint{int32_t(scroller->GetScrollLimit().v * fraction), 0}, false);
    Draw();
  }
  void Draw() {
    window->ForceRedraw();
    window->UpdateNow();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_DrawSmallTable(benchmark::State& state) {
  Scene& scene = TheScene();
  scene.Show(scene.small.get(), 0.0);
  for (auto _ : state) scene.Draw();
}
BENCHMARK(BM_DrawSmallTable)->Unit(benchmark::kMicrosecond);

void BM_DrawLargeTable(benchmark::State& state) {
  Scene& scene = TheScene();
  scene.Show(scene.large.get(), 0.5);
  for (auto _ : state) scene.Draw();
}
BENCHMARK(BM_DrawLargeTable)->Unit(benchmark::kMicrosecond);

// Binding the table to the view (panes sized, row heights and baselines set for every row).
void BM_ShowLargeTable(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    scene.view->SetTableData(scene.small.get(), false, false);
    scene.view->SetTableData(scene.large.get(), false, false);
  }
}
BENCHMARK(BM_ShowLargeTable)->Unit(benchmark::kMillisecond);

void PrintGoal(const CTimingReporter& reporter) {
  const double small = reporter.Time("BM_DrawSmallTable"), large = reporter.Time("BM_DrawLargeTable");
  if (small <= 0 || large <= 0) return;
  std::printf("\nDrawing the 100,000-row table costs %.2f times the 100-row one (goal: at most 2): %s\n",
              large / small, large <= 2 * small ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  InitQtPlatformForTests();
  RegisterFrameworkViewClasses();
  RegisterPanelScrollerClasses();
  RegisterDependentControlClasses();
  BuildResidueTables();
  RegisterFiledTableClasses();
  RegisterTableServerClasses();
  OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  const int result = RunBenchmarksWithGoals(argc, argv, PrintGoal);
  TheScene().view->SetTableData(nullptr, false, false);
  return result;
}
