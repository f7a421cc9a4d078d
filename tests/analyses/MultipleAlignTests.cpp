// The multiple alignment analysis through the framework: rows written over the inputs keep every
// original letter and one length, a damaged table refused by name, the k-tuple size check, and the
// stored parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "analyses/comparison/MultipleAlign.h"
#include "analyses/comparison/MultipleAlignEngine.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/OutputArgs.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceSupport.h"
#include "tests/analyses/ComparisonTestSupport.h"

namespace quillon::test {
namespace {

class MultipleAlignTest : public ComparisonTest {
 protected:
  // Aligns the sequences (kind 1 DNA, 2 protein) in place, with those parameters when given, and
  // with the shipped table of the kind or the table chooseTable gives the parameters; answers the
  // run.
  TAnalysis* AlignInPlace(int32_t kind, const std::vector<std::string>& residues,
                          std::unique_ptr<TMultipleAlignArgs> args = nullptr,
                          const std::function<void(TAnalysisArgs&)>& chooseTable = nullptr) {
    FakeSequenceDocument& document = OpenDocument("aligned" + std::to_string(fDocuments.size()), kind);
    fSequences.clear();
    for (size_t i = 0; i < residues.size(); ++i)
      fSequences.push_back(Add(document, "s" + std::to_string(i + 1), residues[i]));
    const int32_t id = kind == 1 ? kDnaMultipleAlignID : kPeptideMultipleAlignID;
    auto analysis = std::make_unique<TAnalysis>(id, InputOf(document, fSequences).release());
    if (args != nullptr) {
      args->InitFromRegistryEntry(FindRegistryEntry(id));
      analysis->SetArgs(std::move(args));
    }
    auto output = std::make_unique<TOutputArgs>(false, false);
    output->ClearNewName();
    analysis->SetOutputArgs(std::move(output));
    if (chooseTable) chooseTable(*analysis->GetArgs());
    else ChooseShippedTable(*analysis->GetArgs(), kind == 1 ? "DNA identity" : "PAM250");
    EXPECT_EQ(analysis->CheckRunnable(), 0);
    std::vector<TAnalysis*> runs;
    analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
    EXPECT_EQ(runs.size(), 1u);
    // A run that writes sequences has no results view to own it: the test does.
    for (TAnalysis* run : runs) fRuns.emplace_back(run);
    RunTasks();
    PerformDelayedNotifies();
    fAnalyses.push_back(std::move(analysis));
    return runs.empty() ? nullptr : runs.back();
  }

  void TearDown() override {
    fRuns.clear();
    fAnalyses.clear();
    ComparisonTest::TearDown();
  }

  static std::string Stored(TSequence* sequence) {
    const int32_t length = sequence->GetLength(0);
    std::string text(size_t(length), '\0');
    if (length > 0) sequence->GetResidues(text.data(), length, 0, 0);
    return text;
  }

  std::vector<TSequence*> fSequences;
  std::vector<std::unique_ptr<TAnalysis>> fRuns;
  std::vector<std::unique_ptr<TAnalysis>> fAnalyses;
};

struct InPlaceCase {
  const char* name;
  int32_t kind;
  std::vector<std::string> residues;
};

TEST_F(MultipleAlignTest, InPlaceRowsKeepEveryOriginalLetterAndOneLength) {
  const std::vector<InPlaceCase> cases = {
      {"RNA, IUPAC codes and lower case", 1,
       {"ACGUACGUNNRYacgtacgtTTGACC", "ACGTACGTRYacgtacgtTTGAC", "acgtacgtkmACGTTTGACCA", "NNNN"}},
      {"B, Z, U, X and lower case", 2,
       {"MKVLBZUWHEATLLKQ", "mkvlawheatllkq", "MKXLAWHHEATJLKQ", "BZX"}},
  };
  for (const InPlaceCase& c : cases) {
    TAnalysis* run = AlignInPlace(c.kind, c.residues);
    ASSERT_NE(run, nullptr) << c.name;
    EXPECT_NE(run->GetState(), kRunFailed) << c.name;
    const size_t length = Stored(fSequences[0]).size();
    EXPECT_GE(length, c.residues[0].size());
    for (size_t i = 0; i < fSequences.size(); ++i) {
      std::string row = Stored(fSequences[i]);
      EXPECT_EQ(row.size(), length) << c.name << " row " << i + 1;
      row.erase(std::remove(row.begin(), row.end(), '-'), row.end());
      EXPECT_EQ(row, c.residues[i]) << c.name << " row " << i + 1;
    }
  }
}

TEST_F(MultipleAlignTest, RealigningAnAlignedSetGivesTheSameRows) {
  TAnalysis* run = AlignInPlace(2, {"MKVLAWHEATLLKQ", "MKVAWHHEATLKQ", "MKVLAWHEATKQ"});
  ASSERT_NE(run, nullptr);
  std::vector<std::string> first;
  for (TSequence* s : fSequences) first.push_back(Stored(s));
  // The aligned rows (with their gaps) aligned again: the old gaps go and the same rows come back.
  AlignInPlace(2, first);
  for (size_t i = 0; i < fSequences.size(); ++i) EXPECT_EQ(Stored(fSequences[i]), first[i]);
}

// Parameters whose engine answers the last row one column short.
class TShortLastRowArgs : public TPeptideMultipleAlignArgs {
 public:
  TShortLastRowArgs() = default;
  QL_ARGS_VARIANT_COPYING(TShortLastRowArgs, TPeptideMultipleAlignArgs, kPeptideMultipleAlignArgsClassID)

 protected:
  void AlignRows(multialign::Work& work, CStream_AC* table) override {
    TPeptideMultipleAlignArgs::AlignRows(work, table);
    work.rows[size_t(work.count)].pop_back();
  }
};

// Rows of unequal lengths are found before any is written: the run fails, says so, and every
// sequence stays as it was (the first rows too).
TEST_F(MultipleAlignTest, UnequalRowsFailTheRunBeforeAnyRowIsWritten) {
  const std::vector<std::string> residues = {"MKVLAWHEATLLKQ", "MKVAWHHEATLKQ", "MKVLAWHEATKQ"};
  TAnalysis* run = AlignInPlace(2, residues, std::make_unique<TShortLastRowArgs>());
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetState(), kRunFailed);
  for (size_t i = 0; i < residues.size(); ++i) EXPECT_EQ(Stored(fSequences[i]), residues[i]) << "row " << i + 1;
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("different lengths"), std::string::npos) << fAlerts[0];
  fAlerts.clear();
}

// A table kept with the parameters (as a stored analysis keeps it) whose W-W score is no number:
// the run fails with a message naming the table, and no sequence changes.
TEST_F(MultipleAlignTest, DamagedTableFailsTheRunByNameAndChangesNoSequence) {
  const std::string damaged =
      TableWithScore(ShippedTableFileBytes("PAM250.tb6"), 'W', 'W', std::numeric_limits<float>::quiet_NaN());
  const std::vector<std::string> residues = {"MKVLAWHEATLLKQ", "MKVAWHHEATLKQ", "MKVLAWHEATKQ"};
  TAnalysis* run = AlignInPlace(2, residues, nullptr, [&](TAnalysisArgs& args) {
    args.SetTableName("My PAM");
    args.SetTableListKey(kCachedTableKey);
    args.SetTableData(StringToHandle(damaged));
  });
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetState(), kRunFailed);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("The similarity table \"My PAM\" holds a score that is not a number"), std::string::npos)
      << fAlerts[0];
  fAlerts.clear();
  for (size_t i = 0; i < residues.size(); ++i) EXPECT_EQ(Stored(fSequences[i]), residues[i]);
}

TEST_F(MultipleAlignTest, KtupleSizeIsCheckedByKind) {
  for (int32_t id : {kDnaMultipleAlignID, kPeptideMultipleAlignID}) {
    std::unique_ptr<TAnalysis> analysis = TAnalysis::NewWithDefaults(id);
    auto& args = dynamic_cast<TMultipleAlignArgs&>(*analysis->GetArgs());
    EXPECT_EQ(args.Settings().ktup, id == kDnaMultipleAlignID ? 2 : 1);
    args.Settings().ktup = 3;
    fAlerts.clear();
    EXPECT_EQ(args.Validate(), id == kDnaMultipleAlignID);
    EXPECT_EQ(fAlerts.size(), id == kDnaMultipleAlignID ? 0u : 1u);
    args.Settings().ktup = 0;
    EXPECT_FALSE(args.Validate());
    fAlerts.clear();
  }
}

TEST_F(MultipleAlignTest, ParametersAreStoredAndReadBack) {
  std::unique_ptr<TAnalysis> analysis = TAnalysis::NewWithDefaults(kPeptideMultipleAlignID);
  auto& args = dynamic_cast<TMultipleAlignArgs&>(*analysis->GetArgs());
  args.Settings() = MultipleAlignSettings{12, 3, 2, 7, 4, 6};
  CMemoryStream_AC stream;
  args.WriteTo(stream);
  TPeptideMultipleAlignArgs copy;
  stream.SetPosition(0);
  copy.ReadFrom(stream);
  EXPECT_EQ(copy.Settings().gapOpen, 12);
  EXPECT_EQ(copy.Settings().gapExtend, 3);
  EXPECT_EQ(copy.Settings().ktup, 2);
  EXPECT_EQ(copy.Settings().window, 7);
  EXPECT_EQ(copy.Settings().windowGap, 4);
  EXPECT_EQ(copy.Settings().topDiagonals, 6);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

}  // namespace
}  // namespace quillon::test
