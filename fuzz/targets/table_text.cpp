// Tables imported from text: the plain-text score and codon tables that the Convert commands turn
// into table files (codon frequencies, peptide similarity and scoring tables, genetic codes), a
// tab-separated text file read into a new table of each kind (New Table from Tab-Separated Text),
// and tabbed text pasted into a cell table. Every table filled is written as its table file and
// loaded back.
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"
#include "tables/TableCommands.h"
#include "tables/TableFile.h"
#include "tables/TableTextImport.h"

using namespace quillon::fuzz;

namespace {

// The table written as the program saves it, and loaded as it opens table files.
void SaveAndLoad(TFiledTable& table) {
  CMemoryStream_AC file;
  WriteTableFile(table, file);
  file.SetPosition(0);
  try {
    std::unique_ptr<TFiledTable> back(LoadTableFromStream(file));
    if (!back || !(back->GetSize() == table.GetSize())) __builtin_trap();
  } catch (const CException_AC&) {
    __builtin_trap();  // a table the program wrote could not be loaded
  }
}

template <class Table, class Importer>
void Import(const std::string& bytes, Importer importer) {
  Table table;
  CMemoryStream_AC stream(bytes);
  importer(stream, table);
  SaveAndLoad(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RunReader([&] { Import<TCodonFrequencyTable>(bytes, ImportCodonFrequencyText); });
  RunReader([&] { Import<TPeptideSimTable>(bytes, ImportSimilarityText); });
  RunReader([&] { Import<TPepScoreTable>(bytes, ImportScoringText); });
  RunReader([&] { Import<TCodonMap>(bytes, ImportCodonMapText); });
  const std::string path = WriteScratchFile(data, size, "table.txt");
  for (OSType type : {OSType('Tab4'), OSType('Tab5'), OSType('Tab6'), OSType('Tab7'), OSType('Tab9')})
    RunReader([&] {
      TFile text('TEXT', 'Quil');
      FailOSErr(text.SpecifyPath(std::filesystem::path(path)));
      std::unique_ptr<TFiledTable> table = NewTableFromTabbedText(type, text);
      if (table) SaveAndLoad(*table);
    });
  RunReader([&] {
    TTextTableData pasted;
    CMemoryStream_AC stream(bytes);
    pasted.ImportText(stream);
    CMemoryStream_AC out;
    pasted.ExportText(out);
  });
  return 0;
}
