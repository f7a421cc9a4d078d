// The fixture of the ORF, codon preference and coding-test tests: the analyses' fixture with the
// coding classes registered, codon tables made here (the standard code with ATG as the start
// codon, values the test sets), runs over a range of a sequence, and sequence document services
// that open the new documents the ORF exports make.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tests/analyses/AnalysesTestSupport.h"

class TCodonFrequencyTable;

namespace quillon::test {

// The analyses by registry id.
constexpr int32_t kORFID = 23;
constexpr int32_t kCodonPreferenceID = 31;
constexpr int32_t kGCCodingID = 32;
constexpr int32_t kTestCodeID = 38;

class CodingTest : public AnalysesTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  void RegisterArgsClasses() override;

  // The bytes of a codon frequency table file: the standard code, ATG the start codon, every value
  // 0 (so no codon is rare), then whatever `edit` changes.
  static std::string TestTable(const std::function<void(TCodonFrequencyTable&)>& edit = nullptr);
  // The bytes of a shipped table file ("E. coli K12").
  static std::string ShippedTable(const std::string& name);
  // The table held by the parameters as a cached table of that name.
  static void UseTable(TAnalysisArgs& args, const std::string& bytes, const std::string& name = "Test table");
  // Runs the analysis of the registry entry over the whole sequence with these parameters in place
  // of the entry's own (the stored variants that have no entry of their own).
  TAnalysis* RunWithArgs(int32_t analysisID, TSequence* sequence, std::unique_ptr<TAnalysisArgs> args);
  // The documents the exports made, in order.
  std::vector<FakeSequenceDocument*> fMadeDocuments;
};

}  // namespace quillon::test
