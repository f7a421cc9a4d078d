// What every benchmark program shares: its main, and the small-input mode.
//
// Each program runs its benchmarks as Google Benchmark does, and also takes --small: the same
// benchmarks over small inputs, each run once. CTest runs every program that way, so a benchmark
// that stops working (an exception, a failed step reported with SkipWithError, an input it can
// no longer read) fails the test run at once, while no time is checked there.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillon::bench {

// True when the program was started with --small.
bool SmallInputs();

// The full size, or the small one when the program runs with --small.
template <class T>
T Sized(T full, T small) {
  return SmallInputs() ? small : full;
}

// A folder of this run's own in the temporary folder (made when first asked for, removed with
// what it holds when the program ends): every file a benchmark writes goes into it, so that two
// runs at once never share one.
std::filesystem::path RunFolder();

// Runs a program (found on PATH) with the arguments given one by one, never through a shell, so
// that no character of a path (quotes, blanks, '$', ';') can change what runs; waits for it to
// end. Answers its exit status, or -1 when it could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& arguments);

// Runs a file mode of a benchmark program (the peer comparisons' whole-process runs); a failure,
// such as a file that cannot be read, is reported as "<program>: <what>" and answers 1.
int RunFileMode(const char* program, const std::function<int()>& mode);

// The console output, counting the runs that ended in an error. A program that reports more
// derives from it.
class CheckingReporter : public benchmark::ConsoleReporter {
 public:
  CheckingReporter();
  void ReportRuns(const std::vector<Run>& runs) override;
  int Errors() const { return fErrors; }

 private:
  int fErrors = 0;
};

// The whole main of a benchmark program: reads --small and the benchmark flags (an unknown
// argument is an error), runs the benchmarks through the reporter (a CheckingReporter of its own
// when none is given) and answers the exit status, 1 when a benchmark reported an error.
int RunBenchmarks(int argc, char** argv, CheckingReporter* reporter = nullptr);

}  // namespace quillon::bench
