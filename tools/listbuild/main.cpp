// Writes the shipped protease list file from its readable source with the cleavage analysis's own
// reader of the source and writer of list files.
//
//   quillon-listbuild --proteases proteases.txt --out "<folder>/Proteases.ls1"
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "analyses/protein/ProteaseList.h"
#include "platform/core/Exceptions.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  fs::path source, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--proteases") source = argv[i + 1];
    else if (option == "--out") out = argv[i + 1];
  }
  if (source.empty() || out.empty()) {
    std::cerr << "usage: quillon-listbuild --proteases <source> --out <list file>\n";
    return 2;
  }
  try {
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + source.string());
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = WriteProteaseListFile(ParseProteaseSource(text.str()));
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
