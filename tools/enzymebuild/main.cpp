// Builds the shipped restriction enzyme lists from their readable source with the DNA analyses'
// own list writer.
//
//   quillon-enzymebuild --manifest manifest.txt --out <folder>
//
// The manifest names one list a line: the list's name, the source file (relative to the
// manifest) and which of its enzymes the list holds ("all", or "sold": those with a supplier),
// separated by TAB. A source line is an enzyme: name, recognition site, top cut, bottom cut and
// the letters of its suppliers, separated by TAB; lines beginning with '#' are comments. Each list
// is written to <folder>/<list name>.ls0.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/dna/EnzymeList.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Files.h"
#include "platform/files/SafeWrite.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

int16_t Cut(const std::string& text, const std::string& line) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < -32768 || value > 32767) throw std::runtime_error("bad cut in: " + line);
  return int16_t(value);
}

struct SourceEnzyme {
  EnzymeRecord record;
  bool sold = false;
};

std::vector<SourceEnzyme> ReadSource(const fs::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::vector<SourceEnzyme> enzymes;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() < 4 || fields[0].empty() || fields[0].size() > size_t(kMaxChosenName) || fields[1].empty())
      throw std::runtime_error("bad enzyme line: " + line);
    SourceEnzyme enzyme;
    enzyme.record.name = UTF8ToMacRoman(fields[0]);
    enzyme.record.site = fields[1];
    enzyme.record.topCut = Cut(fields[2], line);
    enzyme.record.bottomCut = Cut(fields[3], line);
    enzyme.sold = fields.size() > 4 && !fields[4].empty();
    enzymes.push_back(enzyme);
  }
  return enzymes;
}

int Run(int argc, char** argv) {
  fs::path manifest, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--manifest") manifest = argv[i + 1];
    else if (option == "--out") out = argv[i + 1];
  }
  if (manifest.empty() || out.empty()) {
    std::cerr << "usage: quillon-enzymebuild --manifest <file> --out <folder>\n";
    return 2;
  }
  fs::create_directories(out);
  std::ifstream lines(manifest);
  if (!lines) throw std::runtime_error("cannot read " + manifest.string());
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() != 3 || (fields[2] != "all" && fields[2] != "sold"))
      throw std::runtime_error("bad manifest line: " + line);
    std::vector<EnzymeRecord> records;
    for (const SourceEnzyme& enzyme : ReadSource(manifest.parent_path() / fields[1]))
      if (fields[2] == "all" || enzyme.sold) records.push_back(enzyme.record);
    CMemoryStream_AC bytes;
    WriteEnzymeListFile(bytes, records);
    const std::vector<uint8_t>& data = static_cast<CMemoryStreamRep_AC*>(bytes.GetRep())->Bytes();
    WriteFileSafely(out / (fields[0] + ".ls0"), data.data(), data.size(), kEnzymeListFileType, kApplicationSignature);
    std::cout << "quillon-enzymebuild: " << records.size() << " enzymes in " << fields[0] << "\n";
    ++count;
  }
  std::cout << "quillon-enzymebuild: " << count << " lists written to " << out << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "quillon-enzymebuild: " << e.what() << "\n";
    return 1;
  }
}
