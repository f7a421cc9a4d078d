// The plain driver of the fuzz targets: `quillon-fuzz-replay <target> <file or folder>...` runs
// every file named on the command line, and every file of every folder named (in name order,
// hidden files and notes ending in ".md" left out), through the named target once. Built with the ordinary compiler and registered with CTest, so the seed corpus
// and every saved reproducer are replayed by each test run: a mended fault stays mended.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ReplayTargets.h"

namespace fs = std::filesystem;

namespace {

bool IsInput(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] != '.' && path.extension() != ".md";
}

std::vector<fs::path> InputsOf(const fs::path& argument) {
  std::vector<fs::path> inputs;
  if (fs::is_directory(argument)) {
    for (const auto& entry : fs::directory_iterator(argument))
      if (entry.is_regular_file() && IsInput(entry.path())) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
  } else if (fs::is_regular_file(argument)) {
    inputs.push_back(argument);
  } else {
    std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", argument.c_str());
    std::exit(2);
  }
  return inputs;
}

const quillon::fuzz::ReplayTarget* TargetNamed(const char* name) {
  for (const auto& target : quillon::fuzz::ReplayTargets())
    if (std::strcmp(target.name, name) == 0) return &target;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const quillon::fuzz::ReplayTarget* target = argc > 1 ? TargetNamed(argv[1]) : nullptr;
  if (target == nullptr) {
    std::fprintf(stderr, "usage: %s <target> <file or folder>...\ntargets:", argv[0]);
    for (const auto& known : quillon::fuzz::ReplayTargets()) std::fprintf(stderr, " %s", known.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  LLVMFuzzerInitialize(&argc, &argv);
  int count = 0;
  for (int i = 2; i < argc; ++i) {
    for (const fs::path& input : InputsOf(argv[i])) {
      std::ifstream in(input, std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
        return 2;
      }
      std::fprintf(stderr, "replay: %s\n", input.c_str());
      target->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++count;
    }
  }
  std::printf("replayed %d inputs\n", count);
  return 0;
}
