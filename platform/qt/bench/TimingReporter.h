// The console reporter of the Qt-side benchmarks, keeping each benchmark's real time per iteration
// so that a benchmark can compare pairs and print its goals at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class CTimingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        fTimes[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration of a benchmark that ran; -1 when it did not.
  double Time(const std::string& name) const {
    auto it = fTimes.find(name);
    return it == fTimes.end() ? -1.0 : it->second;
  }

 private:
  std::map<std::string, double> fTimes;
};

// Runs the benchmarks asked for on the command line, then prints their goals.
template <class PrintGoals>
int RunBenchmarksWithGoals(int argc, char** argv, PrintGoals printGoals) {
  benchmark::Initialize(&argc, argv);
  CTimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printGoals(reporter);
  benchmark::Shutdown();
  return 0;
}
