// The analyses' reads of a table file's cells, as a run reads the table it was given (a shipped
// or user's table, or the copy kept with stored parameters). The first byte picks the reader: 0
// and 1 the global alignment's DNA and peptide scoring tables (then their ambiguity scores), 2
// and 3 the DNA and peptide dot matrices (then the window scores of two short sequences), 4 and 5
// the peptide and DNA multiple alignments (then two groups aligned with the costs made), 6 the
// helical wheel's values; the rest is the table file. What a reader accepted must be usable.
#include <memory>
#include <string>
#include <vector>

#include "analyses/comparison/AlignmentMatrix.h"
#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/MultipleAlignEngine.h"
#include "analyses/protein/HelicalWheel.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"

using namespace quillon::fuzz;

namespace {

enum class Reader { kAlignDna, kAlignPeptide, kDotsDna, kDotsPeptide, kMultiPeptide, kMultiDna, kWheel };
constexpr int kReaders = 7;

void ReadScoringTable(TScoringTable& table, const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  table.ReadTable(stream);
  table.DeriveAmbiguityScores();
}

void ReadDots(TDotMatrixArgs& args, const std::string& bytes) {
  args.SetTableData(StringToHandle(bytes));
  const std::vector<float> matrix = args.ReadScoreMatrix();
  std::vector<uint8_t> rows, columns;
  for (char letter : std::string("ACGTNWKMLACRY")) rows.push_back(args.ResidueIndex(uint8_t(letter)));
  for (char letter : std::string("GATTACAWYKH")) columns.push_back(args.ResidueIndex(uint8_t(letter)));
  ComputeDotMatrixRows(rows, columns, matrix, args.AlphabetSize(), 3, [](int32_t, const float*, int32_t) {},
                       [](int32_t) {});
}

void ReadMultipleAlignment(bool dna, const std::string& bytes) {
  multialign::Work work;
  work.tableName = "fuzzed table";
  const std::vector<std::string> letters = dna ? std::vector<std::string>{"ACGTTGCA", "ACGGTA", "TTGCAN"}
                                               : std::vector<std::string>{"MKVLAWHE", "MKWHHEAX", "CSTPW"};
  std::vector<std::vector<int8_t>> coded;
  for (const std::string& s : letters) {
    std::vector<int8_t> codes(s.size());
    const auto* residues = reinterpret_cast<const uint8_t*>(s.data());
    if (dna) multialign::CodeDnaResidues(residues, codes.data(), int32_t(codes.size()));
    else multialign::CodePeptideResidues(residues, codes.data(), int32_t(codes.size()));
    coded.push_back(std::move(codes));
  }
  multialign::MultiAlignAllocSequences(work, coded, dna);
  CMemoryStream_AC table(bytes);
  multialign::MultiAlignBuildScoreMatrix(work, &table);
  multialign::MultiAlignAlignGroups(work, {0, 1, 1, 2});
}

void Read(Reader reader, const std::string& bytes) {
  switch (reader) {
    case Reader::kAlignDna: {
      TDnaScoringTable table;
      ReadScoringTable(table, bytes);
      break;
    }
    case Reader::kAlignPeptide: {
      TPepScoringTable table;
      ReadScoringTable(table, bytes);
      break;
    }
    case Reader::kDotsDna: {
      TDotMatrixArgs args;
      ReadDots(args, bytes);
      break;
    }
    case Reader::kDotsPeptide: {
      TPeptideDotMatrixArgs args;
      ReadDots(args, bytes);
      break;
    }
    case Reader::kMultiPeptide:
    case Reader::kMultiDna:
      ReadMultipleAlignment(reader == Reader::kMultiDna, bytes);
      break;
    case Reader::kWheel: {
      CMemoryStream_AC table(bytes);
      (void)THelicalWheelArgs::LoadValues(table);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunReader([&] { Read(Reader(data[0] % kReaders), bytes); });
  return 0;
}
