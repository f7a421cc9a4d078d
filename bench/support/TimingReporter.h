// A console reporter that keeps each benchmark's real and processor time per iteration,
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
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        fTimes[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        fCpuTimes[r.benchmark_name()] = r.cpu_accumulated_time / double(r.iterations);
      }
    CheckingReporter::ReportRuns(runs);
  }
  // Seconds per iteration of a benchmark that ran; -1 when it did not.
  double Time(const std::string& name) const { return Find(fTimes, name); }
  // Processor seconds per iteration of the benchmark's thread; -1 when it did not run. What a
  // goal about the work of the code compares: unlike the real time, it does not take in the
  // time spent waiting for the disk or for a core that other processes hold.
  double CpuTime(const std::string& name) const { return Find(fCpuTimes, name); }

 private:
  static double Find(const std::map<std::string, double>& times, const std::string& name) {
    auto it = times.find(name);
    return it == times.end() ? -1.0 : it->second;
  }

  std::map<std::string, double> fTimes;
  std::map<std::string, double> fCpuTimes;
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
