/*
 * Loads the tools' input files into memory, cuts text into lines and fields, and turns exceptions
 * into exit codes. No state is kept between calls, and a read failure travels as an exception up
 * to RunTool.
 */
#include "tools/support/SourceFiles.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // An empty file inserts nothing and sets failbit on bytes alone, so the result is an empty
  // string.
  bytes << in.rdbuf();
  return bytes.str();
}

void ForEachDataLine(const std::string& text, const std::function<void(const std::string&)>& each) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    each(line);
  }
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  // Adjacent TABs keep their empty field: "a\t\tb" gives three.
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::map<std::string, std::string> ReadOptions(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  return options;
}

int RunTool(const char* tool, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    std::cerr << tool << ": " << e.what() << "\n";
    return 1;
  }
}
