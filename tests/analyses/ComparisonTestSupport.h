// The fixture of the comparison tests: the analyses' fixture with a run over a pair of sequences
// (one document holding both, one run per pair as the Analysis menu makes it), the real sequences
// of the test data read from FASTA files, and the choice of a shipped table by name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/BlockStream.h"
#include "tests/analyses/AnalysesTestSupport.h"

namespace quillon::test {

class ComparisonTest : public AnalysesTest {
 protected:
  // Runs the analysis over the pair (kind 1 DNA, 2 protein) with its parameters set up by
  // `setup`; answers the run (owned by its results view), finished or failed.
  TAnalysis* RunPair(int32_t analysisID, const std::string& first, const std::string& second, int32_t kind,
                     const std::function<void(TAnalysisArgs&)>& setup = nullptr,
                     const std::string& firstName = "first", const std::string& secondName = "second");
  // The parameters use the shipped table of that name.
  static void ChooseShippedTable(TAnalysisArgs& args, const std::string& name);
  // A new block stream of the notebook holding the bytes, positioned at its start: stored data
  // sets are read from streams of the document that holds their data.
  std::unique_ptr<TBlockStream> NotebookStream(const std::string& bytes);
  // The stored form of an object written into a stream of the notebook (data sets write there).
  std::string StoredBytes(const MStreamable_AC& object);
  // Lets the data sets of a copy read back forget their streams, which belong to the original.
  static void ReleaseDataSets(TNotebookResults& results);
};

// The bytes of a shipped table file (Tables/<name> of the shared-support folder).
std::string ShippedTableFileBytes(const std::string& name);
// A table file's bytes with the score of the cell record (row letter, column letter) replaced.
std::string TableWithScore(const std::string& table, char row, char column, float score);

// The entries of a FASTA file of the test data, by name (the first word of the title line).
std::map<std::string, std::string> ReadFastaFile(const std::string& relative);

}  // namespace quillon::test
