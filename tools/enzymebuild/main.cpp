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
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "analyses/dna/EnzymeList.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Files.h"
#include "platform/files/SafeWrite.h"
#include "tools/support/SourceFiles.h"

namespace fs = std::filesystem;

namespace {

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
  std::vector<SourceEnzyme> enzymes;
  ForEachDataLine(ReadWholeFile(path), [&](const std::string& line) {
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < 4 || fields[0].empty() || fields[0].size() > size_t(kMaxChosenName) || fields[1].empty())
      throw std::runtime_error("bad enzyme line: " + line);
    SourceEnzyme enzyme;
    enzyme.record.name = UTF8ToMacRoman(fields[0]);
    enzyme.record.site = fields[1];
    enzyme.record.topCut = Cut(fields[2], line);
    enzyme.record.bottomCut = Cut(fields[3], line);
    enzyme.sold = fields.size() > 4 && !fields[4].empty();
    enzymes.push_back(enzyme);
  });
  return enzymes;
}

int Run(int argc, char** argv) {
  std::map<std::string, std::string> options = ReadOptions(argc, argv);
  const fs::path manifest = options["--manifest"], out = options["--out"];
  if (manifest.empty() || out.empty()) {
    std::cerr << "usage: quillon-enzymebuild --manifest <file> --out <folder>\n";
    return 2;
  }
  fs::create_directories(out);
  int count = 0;
  ForEachDataLine(ReadWholeFile(manifest), [&](const std::string& line) {
    const std::vector<std::string> fields = SplitFields(line);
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
  });
  std::cout << "quillon-enzymebuild: " << count << " lists written to " << out << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunTool("quillon-enzymebuild", [&] { return Run(argc, argv); }); }
