/*
 * Drives an analysis over two sequences and prepares the bytes its tests compare. A run goes from
 * a new document through the input arguments and caller's setup to the queued tasks, which are
 * finished before the run is handed back. Stored objects pass through streams of the fixture's
 * notebook, which have to be rewound between writing and reading. The free functions work on files
 * and plain byte strings and share no state with the fixture.
 */
#include "tests/analyses/ComparisonTestSupport.h"

#include <cctype>
#include <sstream>

#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisResults.h"
#include "app/BlockStreamDocument.h"
#include "platform/core/Streams.h"
#include "sequence/SequenceSupport.h"
#include "tables/TableFile.h"
#include "tests/support/TestSupport.h"

namespace quillon::test {

TAnalysis* ComparisonTest::RunPair(int32_t analysisID, const std::string& first, const std::string& second,
                                   int32_t kind, const std::function<void(TAnalysisArgs&)>& setup,
                                   const std::string& firstName, const std::string& secondName) {
  FakeSequenceDocument& document = OpenDocument("pair" + std::to_string(fDocuments.size()), kind);
  TSequence* a = Add(document, firstName, first);
  TSequence* b = Add(document, secondName, second);
  // The input leaves its unique_ptr through release(), so from here the raw pointer is the
  // analysis's to deal with.
  auto analysis = std::make_unique<TAnalysis>(analysisID, InputOf(document, {a, b}).release());
  analysis->SetOutputArgs(OutputToNotebook());
  if (setup) setup(*analysis->GetArgs());
  EXPECT_EQ(analysis->CheckRunnable(), 0);
  std::vector<TAnalysis*> runs;
  analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
  // EXPECT is used because ASSERT returns no value and cannot stand in a function returning a
  // pointer; a missing run reaches the caller as null.
  EXPECT_EQ(runs.size(), 1u);
  RunTasks();
  PerformDelayedNotifies();
  return runs.empty() ? nullptr : runs.front();
}

void ComparisonTest::ChooseShippedTable(TAnalysisArgs& args, const std::string& name) {
  // Shipped table files are named by the table and the extension of their kind.
  const int32_t kind = args.GetTableKind();
  args.SetTableName(name + (kind == 3 ? ".tb7" : kind == 4 ? ".tb6" : ".tb9"));
  args.SetTableListKey(kShippedTablesKey);
}

std::unique_ptr<TBlockStream> ComparisonTest::NotebookStream(const std::string& bytes) {
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  if (!bytes.empty()) stream->WriteBytes(bytes.data(), int64_t(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

std::string ComparisonTest::StoredBytes(const MStreamable_AC& object) {
  std::unique_ptr<TBlockStream> stream = NotebookStream("");
  object.WriteTo(*stream);
  std::string bytes(size_t(stream->GetSize()), '\0');
  stream->SetPosition(0);
  if (!bytes.empty()) stream->ReadBytes(bytes.data(), int64_t(bytes.size()));
  return bytes;
}

void ComparisonTest::ReleaseDataSets(TNotebookResults& results) {
  for (TDataSet* set : results.DataSets()) set->ReleaseStream();
}

std::map<std::string, std::string> ReadFastaFile(const std::string& relative) {
  std::istringstream in(ReadFileBytes(DataPath(relative)));
  std::map<std::string, std::string> entries;
  std::string line, name;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '>') {
      // For ">abc some title" the first blank is at 4, so three characters are taken. Without a
      // blank, npos - 1 is still larger than the line and the rest of it is taken.
      name = line.substr(1, line.find_first_of(" \t\r") - 1);
      // Makes the entry even when no residues follow; a repeated name goes on appending to the
      // same entry.
      entries[name];
      continue;
    }
    for (char c : line)
      if (std::isalpha(static_cast<unsigned char>(c))) entries[name] += char(std::toupper(static_cast<unsigned char>(c)));
  }
  return entries;
}

std::string ShippedTableFileBytes(const std::string& name) {
  return ReadFileBytes(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / name);
}

std::string TableWithScore(const std::string& table, char row, char column, float score) {
  CMemoryStream_AC stream(table);
  int16_t rows = 0, columns = 0;
  ReadTableFileDimensions(stream, rows, columns);
  SeekTableFileCells(stream);
  for (int32_t n = 0; n < int32_t(rows) * columns; ++n) {
    const char a = char(stream.ReadByte()), b = char(stream.ReadByte());
    if (a == row && b == column) {
      // Reading the two letters has left the position on the score, so the write replaces it in
      // place and the byte count stays the same.
      stream.WriteFloat(score);
      return stream.BytesAsString();
    }
    stream.ReadFloat();
  }
  ADD_FAILURE() << "the table has no record " << row << column;
  return table;
}

}  // namespace quillon::test
