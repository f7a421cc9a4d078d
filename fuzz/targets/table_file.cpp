// Table files (score and codon tables): the whole-table loader with every cell and title read and
// the table written again (what the program accepted it reads back), the header, header lines
// and window part read by seeking, and the two readers that seek straight to the cell values
// (the peptide scorer and the codon mapper).
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"
#include "tables/PeptideScorer.h"
#include "tables/TableFile.h"

using namespace quillon::fuzz;

namespace {

void UseTable(TFiledTable& table) {
  const TableCell size = table.GetSize();
  Str255 text;
  for (int32_t row = 1; row <= size.row; ++row) {
    table.GetRowTitle(row, text);
    for (int32_t column = 1; column <= size.column; ++column) table.GetCellText({row, column}, text);
  }
  for (int32_t column = 1; column <= size.column; ++column) table.GetColumnTitle(column, text);
  table.GetCornerTitle(text);
  table.GetName();
  table.GetHeaderLine1();
  table.GetHeaderLine2();
  CMemoryStream_AC exported;
  table.ExportText(exported);
}

void LoadWholeTable(const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  std::unique_ptr<TFiledTable> table(LoadTableFromStream(stream));
  if (table == nullptr) return;
  UseTable(*table);
  CMemoryStream_AC written;
  WriteTableFile(*table, written);
  written.SetPosition(0);
  try {
    std::unique_ptr<TFiledTable> again(LoadTableFromStream(written));
    if (again == nullptr) __builtin_trap();
  } catch (const CException_AC&) {
    __builtin_trap();  // a table the program accepted and wrote could not be read again
  }
}

void ReadParts(const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  TableFileHeader header;
  ReadTableFileHeader(stream, header);
  Str255 line1, line2;
  ReadTableFileHeaderLines(stream, line1, line2);
  CTableWindowLayout layout;
  ReadTableFileWindowLayout(stream, layout);
  SeekTableFileInformation(stream);
}

void ReadScorer(const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  TPeptideScorer scorer(stream);
  for (int letter = 0; letter < 256; ++letter) scorer.GetScore(uint8_t(letter));
}

void ReadCodonMapper(const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  TCodonMapper mapper;
  mapper.ReadWithThreshold(stream, 10.0f);
  for (int codon = 0; codon <= 64; ++codon) {
    mapper.AminoAcidOfCodon(codon);
    mapper.IsRareCodon(codon);
    mapper.IsStartCodon(codon);
    mapper.IsStopCodon(codon);
  }
  mapper.Normalize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RunReader([&] { LoadWholeTable(bytes); });
  RunReader([&] { ReadParts(bytes); });
  RunReader([&] { ReadScorer(bytes); });
  RunReader([&] { ReadCodonMapper(bytes); });
  return 0;
}
