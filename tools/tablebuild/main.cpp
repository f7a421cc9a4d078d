// Builds the shipped table files from their readable sources with the program's own importers
// and writers.
//
//   quillon-tablebuild --views QuillonViews.rsrc --manifest manifest.txt --out <folder>
//
// The manifest names one table a line: kind, source file (relative to the manifest), table name,
// separated by TAB. Kinds: codon-frequency ('Tab5'), codon-map ('Tab4'), peptide-similarity
// ('Tab6'), dna-similarity ('Tab7'), peptide-scoring ('Tab9'). Each table is written to
// <folder>/<table name><extension of its type>.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <map>
#include <string>

#include "app/StyledCommentCodec.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"
#include "tables/SavedTables.h"
#include "tables/TableTextImport.h"
#include "tools/support/SourceFiles.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TFiledTable> BuildTable(const std::string& kind, const std::string& text) {
  CMemoryStream_AC stream(text);
  if (kind == "codon-frequency") {
    auto table = std::make_unique<TCodonFrequencyTable>();
    ImportCodonFrequencyText(stream, *table);
    return table;
  }
  if (kind == "codon-map") {
    auto table = std::make_unique<TCodonMap>();
    ImportCodonMapText(stream, *table);
    return table;
  }
  if (kind == "peptide-similarity" || kind == "dna-similarity") {
    std::unique_ptr<TOnlyNumTableData> table;
    if (kind == "peptide-similarity") table = std::make_unique<TPeptideSimTable>();
    else table = std::make_unique<TDNASimTable>();
    ImportSimilarityText(stream, *table);
    return table;
  }
  if (kind == "peptide-scoring") {
    auto table = std::make_unique<TPepScoreTable>();
    ImportScoringText(stream, *table);
    return table;
  }
  throw std::runtime_error("unknown table kind " + kind);
}

int Run(int argc, char** argv) {
  std::map<std::string, std::string> options = ReadOptions(argc, argv);
  const fs::path views = options["--views"], manifest = options["--manifest"], out = options["--out"];
  if (views.empty() || manifest.empty() || out.empty()) {
    std::cerr << "usage: quillon-tablebuild --views <rsrc> --manifest <file> --out <folder>\n";
    return 2;
  }
  // The comments of the sources are stored as the styled text the Info windows show.
  InstallTextEngineCommentCodec();
  BuildResidueTables();
  OpenResourceFileOrThrow(views, fsRdPerm);
  RegisterFiledTableClasses();
  fs::create_directories(out);

  int count = 0;
  ForEachDataLine(ReadWholeFile(manifest), [&](const std::string& line) {
    size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos)
      throw std::runtime_error("bad manifest line: " + line);
    const std::string kind = line.substr(0, a);
    const fs::path source = manifest.parent_path() / line.substr(a + 1, b - a - 1);
    const Str255 name = UTF8ToMacRoman(line.substr(b + 1));
    std::unique_ptr<TFiledTable> table = BuildTable(kind, ReadWholeFile(source));
    table->SetName(name);
    const fs::path target =
        out / (MacRomanToUTF8(name) + MacRomanToUTF8(GetExtensionForFileType(table->GetFileType())));
    TFile file(table->GetFileType(), 'Quil');
    FailFileError(file.SpecifyPath(target), target);
    table->SaveToFile(file);
    ++count;
  });
  std::cout << "quillon-tablebuild: " << count << " tables written to " << out << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunTool("quillon-tablebuild", [&] { return Run(argc, argv); }); }
