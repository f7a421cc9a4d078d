// quillon-rescomp -o <output.rsrc> [-d <depfile>] <source.qrs>...
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/Exceptions.h"
#include "tools/rescomp/ResourceCompiler.h"

// Every source is compiled into the one image, so a type and id repeated across two sources is an
// error too. Saving comes after the last source has compiled, so a compile error leaves an
// existing output file untouched. Bad usage answers 2, a caught compile or save failure 1.
int main(int argc, char** argv) {
  std::filesystem::path output, depfile;
  std::vector<std::filesystem::path> sources;
  for (int i = 1; i < argc; ++i) {
    // The bound check keeps argv[++i] inside the arguments; a final "-o" with no value falls
    // through and is taken as a source name.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) output = argv[++i];
    else if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc) depfile = argv[++i];
    else sources.emplace_back(argv[i]);
  }
  if (output.empty() || sources.empty()) {
    std::fprintf(stderr, "usage: quillon-rescomp -o output.rsrc source.qrs...\n");
    return 2;
  }
  try {
    ResourceFileImage image;
    std::vector<std::filesystem::path> dependencies;
    for (const auto& s : sources) CompileResourceSource(s, image, &dependencies);
    if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path());
    image.Save(output);
    if (!depfile.empty()) {
      // A make-style rule: the output depends on every file read.
      std::ofstream dep(depfile, std::ios::trunc);
      dep << output.string() << ":";
      // Each dependency goes on a continued line, as an absolute path.
      for (const auto& d : dependencies) dep << " \\\n  " << std::filesystem::absolute(d).string();
      dep << "\n";
      if (!dep) {
        std::fprintf(stderr, "quillon-rescomp: cannot write %s\n", depfile.c_str());
        return 1;
      }
    }
  } catch (const ResourceCompileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const CException_AC& e) {
    std::fprintf(stderr, "quillon-rescomp: cannot write %s: %s\n", output.c_str(),
                 DescribeError(e.GetError()).c_str());
    return 1;
  }
  return 0;
}
