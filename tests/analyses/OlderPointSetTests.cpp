// Point sets saved by an earlier build (tests/data/analyses/README.md says how the file was
// made): the results of an ORF scan, a composition curve and a titration as the clipboard carries
// them, followed by their point sets alone. This build reads them; and the point sets it makes
// for the same runs today are written in the very same bytes, class ids and all, so that the
// earlier build reads a notebook saved now.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyses/dna/ORFResults.h"
#include "analyses/dna/ORFSearch.h"
#include "analyses/protein/PhysChar.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "app/BlockStreamDocument.h"
#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Handles.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"
#include "tests/analyses/CodingTestSupport.h"

namespace quillon::test {
namespace {

class OlderPointSets : public CodingTest {
 protected:
  static constexpr int32_t kCompositionAlongID = 7;
  static constexpr int32_t kTitrationID = 37;
  void RegisterArgsClasses() override {
    CodingTest::RegisterArgsClasses();
    RegisterPhysCharClasses();
  }
  // The runs the earlier build saved: ORFs of three codons or more (AAA a rare codon), the
  // composition along the same DNA with its default window, and the titration of a peptide.
  std::vector<TNotebookResults*> RunTheSavedAnalyses() {
    const std::string dna =
        "CCATGAAACCCGGGTTTAAATAGCCCATGGCATTTAAAGGGCCCAAATTTGGGCCCTGACCAAGCTTCATGCAT"
        "GGCTAGCTAGCATTTACCCATTTGGGAAATAAGGGCATGCCCTTTAA";
    const std::string table = TestTable([](TCodonFrequencyTable& t) {
      t.SetCellText({CodonToIndex("AAA") + 1, 2}, "1");
      t.SetCellText({CodonToIndex("AAG") + 1, 2}, "99");
    });
    TSequence* sequence = NewSequence(dna);
    TAnalysis* orfs = RunAnalysis(kORFID, DocumentOf(sequence), sequence, [&](TAnalysisArgs& args) {
      auto& a = dynamic_cast<TORFArgs&>(args);
      a.fShowRareCodons = true;
      a.fStopToStop = false;
      a.fMinimumCodons = 3;
      UseTable(args, table);
    });
    TSequence* curveSequence = NewSequence(dna, 1, "curve");
    TAnalysis* curve = RunAnalysis(kCompositionAlongID, DocumentOf(curveSequence), curveSequence);
    TSequence* protein = NewSequence("MKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFKDLGE", 2, "prot");
    TAnalysis* titration = RunAnalysis(kTitrationID, DocumentOf(protein), protein);
    if (orfs == nullptr || curve == nullptr || titration == nullptr) throw std::logic_error("a run failed");
    return {dynamic_cast<TNotebookResults*>(orfs->GetResultsItem(orfs->GetResults()->GetCount())),
            dynamic_cast<TNotebookResults*>(curve->GetResultsItem(1)),
            dynamic_cast<TNotebookResults*>(titration->GetResultsItem(1))};
  }
};

TEST_F(OlderPointSets, AreReadAndWrittenAgainInTheirForm) {
  const std::string saved = ReadFileBytes(DataPath("analyses/older-point-sets.quil"));
  const std::vector<TNotebookResults*> runs = RunTheSavedAnalyses();
  CHandleOwner bytes(NewHandleFromBytes(saved.data(), saved.size()));
  TClippingStream paste(bytes.Get(), fNotebook.get());
  paste.SetPosition(0);
  ReadCurrentVersionStamp(paste);
  size_t pointSets = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    TNotebookResults* run = runs[r];
    ASSERT_NE(run, nullptr);
    std::unique_ptr<TObject> object(paste.ReadObject());
    auto* read = dynamic_cast<TNotebookResults*>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetClassID(), run->GetClassID());
    ASSERT_EQ(read->DataSets().GetCount(), run->DataSets().GetCount());
    for (int32_t n = 1; n <= read->DataSets().GetCount(); ++n) {
      SCOPED_TRACE("results " + std::to_string(r + 1) + ", set " + std::to_string(n));
      auto* older = dynamic_cast<TGraphPoints*>(read->GetDataSet(n));
      auto* now = dynamic_cast<TGraphPoints*>(run->GetDataSet(n));
      ASSERT_TRUE(older != nullptr && now != nullptr);
      ++pointSets;
      EXPECT_EQ(older->GetForm(), PointForm::kSingle);
      EXPECT_EQ(older->GetClassID(), now->GetClassID());
      ASSERT_EQ(older->GetCount(), now->GetCount());
      std::vector<GraphPoint> a, b;
      older->GetPoints(1, older->GetCount(), a);
      now->GetPoints(1, now->GetCount(), b);
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x) << i;
        EXPECT_EQ(a[i].y, b[i].y) << i;
      }
    }
  }
  EXPECT_EQ(pointSets, 6u + 1u + 3u) << "six ORF frames, a curve, three titration curves";
  // The point sets alone, copied into a document of their own as the earlier build copied them.
  const auto split = size_t(paste.GetPosition());
  TBlockStreamDocument holder(nullptr);
  std::vector<std::unique_ptr<TDataSetList>> copies;
  CHandleOwner written(NewHandle(0));
  {
    TClippingStream clip(written.Get(), &holder);
    for (TNotebookResults* run : runs) {
      copies.push_back(std::make_unique<TDataSetList>());
      copies.back()->CopyFrom(run->DataSets(), &holder);
      copies.back()->WriteTo(clip);
    }
  }
  const std::string now(*written.Get(), size_t(GetHandleSize(written.Get())));
  EXPECT_TRUE(saved.substr(split) == now) << "the point sets are not written as the earlier build wrote them";
}

}  // namespace
}  // namespace quillon::test
