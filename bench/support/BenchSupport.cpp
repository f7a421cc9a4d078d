/*
 * Takes a benchmark program from its command line to its exit status, and gives benchmarks a
 * scratch folder and a way to start other programs. RunBenchmarks strips --small and sets the
 * shared flag before the benchmarks run, so sizes read through SmallInputs while they run follow
 * it. Results pass through the reporter, whose error count decides the status.
 */
#include "bench/support/BenchSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace quillon::bench {

namespace {

bool gSmall = false;

}  // namespace

std::filesystem::path RunFolder() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "quillon-bench-run-XXXXXX").string();
      // mkdtemp replaces the X's in place, so the pattern must be a writable string.
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the run's files");
      path = pattern;
    }
    ~Folder() {
      // The error_code overload keeps a failed removal from throwing out of a destructor at exit.
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return folder.path;
}

CheckingReporter::CheckingReporter()
    : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void CheckingReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs)
    if (run.error_occurred) {
      ++fErrors;
      std::fprintf(stderr, "benchmark %s failed: %s\n", run.benchmark_name().c_str(),
                   run.error_message.c_str());
    }
  benchmark::ConsoleReporter::ReportRuns(runs);
}

bool SmallInputs() { return gSmall; }

int RunFileMode(const char* program, const std::function<int()>& mode) {
  try {
    return mode();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
}

int RunProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return -1;
  std::vector<char*> argv;
  // The pointers borrow from arguments, which outlives the spawn call.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait; only EINTR is retried.
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunBenchmarks(int argc, char** argv, CheckingReporter* reporter) {
  std::vector<char*> args;
  std::string minTime = "--benchmark_min_time=0";
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--small") == 0) {
      gSmall = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  // Small inputs are run once each: the shortest time a benchmark may take is none.
  if (gSmall) args.insert(args.begin() + 1, minTime.data());
  // Counted before the closing null, which argv needs but argc leaves out.
  int count = int(args.size());
  args.push_back(nullptr);
  // Initialize removes the flags it knows and lowers count, so what remains is unrecognized.
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CheckingReporter own;
  if (reporter == nullptr) reporter = &own;
  const size_t ran = benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
  // A filter that matches nothing would otherwise pass with zero errors.
  if (ran == 0) {
    std::fprintf(stderr, "no benchmark matched the filter\n");
    return 1;
  }
  return reporter->Errors() == 0 ? 0 : 1;
}

}  // namespace quillon::bench
