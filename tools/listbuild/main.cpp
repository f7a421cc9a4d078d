// Writes the shipped protease list file from its readable source with the cleavage analysis's own
// reader of the source and writer of list files.
//
//   quillon-listbuild --proteases proteases.txt --out "<folder>/Proteases.ls1"
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "analyses/protein/ProteaseList.h"
#include "platform/core/Exceptions.h"
#include "tools/support/SourceFiles.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::map<std::string, std::string> options = ReadOptions(argc, argv);
  const fs::path source = options["--proteases"], out = options["--out"];
  if (source.empty() || out.empty()) {
    std::cerr << "usage: quillon-listbuild --proteases <source> --out <list file>\n";
    return 2;
  }
  try {
    const std::string bytes = WriteProteaseListFile(ParseProteaseSource(ReadWholeFile(source)));
    fs::create_directories(out.parent_path());
    const fs::path scratch = out.string() + ".new";
    std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + scratch.string());
    fs::rename(scratch, out);
    return 0;
  } catch (const CException_AC& e) {
    std::cerr << source.string() << ": a line cannot be used: " << e.GetDetail() << "\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
  }
  return 1;
}
