// A console reporter that keeps each benchmark's real time per iteration,
// so that a benchmark can compare pairs and print its goals at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/support/BenchSupport.h"

class CTimingReporter : public quillon::bench::CheckingReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        fTimes[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
    CheckingReporter::ReportRuns(runs);
  }
  // Seconds per iteration of a benchmark that ran; -1 when it did not.
  double Time(const std::string& name) const {
    auto it = fTimes.find(name);
    return it == fTimes.end() ? -1.0 : it->second;
  }

 private:
  std::map<std::string, double> fTimes;
};

// Runs the benchmarks asked for on the command line (the shared main, --small included), then
// prints their goals; answers the exit status.
template <class PrintGoals>
int RunBenchmarksWithGoals(int argc, char** argv, PrintGoals printGoals) {
  CTimingReporter reporter;
  const int status = quillon::bench::RunBenchmarks(argc, argv, &reporter);
  printGoals(reporter);
  return status;
}
