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
        // A benchmark given its count of iterations is named with it ("/iterations:20"): the
        // goals know it without.
        std::string name = r.benchmark_name();
        if (const size_t at = name.find("/iterations:"); at != std::string::npos) name.erase(at);
        fTimes[name] = r.real_accumulated_time / double(r.iterations);
        fCpuTimes[name] = r.cpu_accumulated_time / double(r.iterations);
        for (const auto& [counter, value] : r.counters) fCounters[name + "/" + counter] = value.value;
      }
    CheckingReporter::ReportRuns(runs);
  }
  // Seconds per iteration of a benchmark that ran; -1 when it did not.
  double Time(const std::string& name) const { return Find(fTimes, name); }
  // Processor seconds per iteration of the benchmark's thread; -1 when it did not run. What a
  // goal about the work of the code compares: unlike the real time, it does not take in the
  // time spent waiting for the disk or for a core that other processes hold.
  double CpuTime(const std::string& name) const { return Find(fCpuTimes, name); }
  // A counter the benchmark set (as it was set: not divided by the iterations unless asked);
  // -1 when it did not run.
  double Counter(const std::string& name, const std::string& counter) const { return Find(fCounters, name + "/" + counter); }

 private:
  static double Find(const std::map<std::string, double>& times, const std::string& name) {
    auto it = times.find(name);
    return it == times.end() ? -1.0 : it->second;
  }

  std::map<std::string, double> fTimes;
  std::map<std::string, double> fCpuTimes;
  std::map<std::string, double> fCounters;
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
