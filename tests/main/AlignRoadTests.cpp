// The Align command of a sequence document as a person runs it: proteins in a document, Sequence >
// Align Sequences…, the panel confirmed with Align, the rows aligned in place with every letter
// kept; Undo puts them back as they were and Redo aligns them again; the document is saved and
// opened again with its aligned rows. The same through Analysis > New Analysis… with the rows going
// into a new document: the input document stays as it was, the new one takes every row, aligns
// again over its own rows and keeps them through saving and opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisScheduler.h"
#include "app/DocumentAlias.h"
#include "app/Preferences.h"
#include "main/Startup.h"
#include "notebook/NotebookView.h"
#include "platform/files/Files.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Document.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceEditorView.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/main/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"

namespace fs = std::filesystem;
using namespace quillon::test;

namespace {

constexpr CommandNumber kAlignCommand = 7501;

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries FastaInOrder(const std::string& name) {
  std::istringstream in(ReadFileBytes(DataPath(name)));
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '>') entries.emplace_back(line.substr(1), "");
    else if (!entries.empty()) entries.back().second += line;
  }
  return entries;
}

std::vector<std::string> Rows(TSequenceTree& tree) {
  std::vector<std::string> rows;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    TSequence* sequence = tree.SequenceAt(i);
    std::string text(size_t(sequence->GetLength(0)), '\0');
    if (!text.empty()) sequence->GetResidues(text.data(), int32_t(text.size()), 0, 0);
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> Names(TSequenceTree& tree) {
  std::vector<std::string> names;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) names.push_back(tree.SequenceAt(i)->GetName());
  return names;
}

// Every row as long as the first, with a gap somewhere, and holding the input's letters in order.
void ExpectAligned(const std::vector<std::string>& rows, const Entries& inputs, const char* when) {
  ASSERT_EQ(rows.size(), inputs.size()) << when;
  bool gapped = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].size(), rows[0].size()) << when << ": " << inputs[i].first;
    std::string letters = rows[i];
    letters.erase(std::remove(letters.begin(), letters.end(), '-'), letters.end());
    EXPECT_EQ(letters, inputs[i].second) << when << ": " << inputs[i].first;
    gapped = gapped || letters.size() < rows[i].size();
  }
  EXPECT_TRUE(gapped) << when;
}

}  // namespace

TEST(Road, ProteinsOfADocumentAreAlignedInPlaceUndoneRedoneSavedAndOpenedAgain) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const fs::path documentPath = dir.Path() / "proteins.pep";
  Entries proteins = FastaInOrder("analyses/comparison-proteins.fasta");
  // A row in lower case and one with letters outside the code table come back as they were.
  proteins.emplace_back("lower", "mvlspadktnvkaawgkvgahageygaealermflsfpttktyfphf");
  proteins.emplace_back("odd", "MVLSPBDKTNZKAAWGKUGAHAGEYGAEXLERMF");
  std::vector<std::string> original, aligned, undone, redone, reopened;
  std::string progressTitle;
  int step = 0;
  TSequenceDocumentView* view = nullptr;
  auto runEnded = [&] {
    auto* run = view != nullptr && view->GetAlignmentInfo() != nullptr
                    ? dynamic_cast<TAnalysis*>(view->GetAlignmentInfo()->GetAlignmentRun())
                    : nullptr;
    return run != nullptr && run->GetState() == kRunFinished;
  };

  qttest::Later([&] {
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(2, "Proteins");
    ASSERT_NE(document, nullptr);
    TSequenceTree& tree = *document->GetSequenceTree();
    for (const auto& [name, residues] : proteins) {
      TSequence* sequence = tree.AddNewSequence(0, name, kTreeNewEntryFlags, 0);
      sequence->InsertResidues(0, residues.data(), int32_t(residues.size()));
    }
    document->SequencesAdded();
    original = Rows(tree);
    ASSERT_FALSE(OpenSequenceDocumentViews().empty());
    view = OpenSequenceDocumentViews().front();
    // The panel comes up titled by the analysis: Align confirms it.
    When([] { return Front<TWindow>() != nullptr && Front<TWindow>()->GetTitle() == "Multiple Alignment (Protein)"; },
         [] { qttest::Key(Front<TWindow>(), "Return"); });
    ASSERT_TRUE(view->HandleMenuCommand(kAlignCommand));
    step = 1;
    When(runEnded, [&, document] {
      aligned = Rows(*document->GetSequenceTree());
      step = 2;
      GetApplication()->MenuCommandChosen(cUndo);
      When([&, document] { return Rows(*document->GetSequenceTree()) == original; }, [&, document] {
        undone = Rows(*document->GetSequenceTree());
        step = 3;
        GetApplication()->MenuCommandChosen(cRedo);
        When([&, document] { return Rows(*document->GetSequenceTree()) == aligned; }, [&, document] {
          redone = Rows(*document->GetSequenceTree());
          step = 4;
          TFileBasedDocument& file = document->GetDocumentReferences()->ReferencedDocument();
          file.SaveAs(SpecFromPath(documentPath));
          file.Close(true);
          GetApplication()->OpenDocumentsEvent({documentPath});
          When([] { return !OpenSequenceDocumentViews().empty(); }, [&] {
            reopened = Rows(*OpenSequenceDocumentViews().front()->GetTree());
            step = 5;
            GetApplication()->MenuCommandChosen(kQuitCommand);
          });
        });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 5);
  ExpectAligned(aligned, proteins, "aligned");
  EXPECT_GT(aligned[0].size(), proteins[0].second.size());
  EXPECT_EQ(undone, original);
  EXPECT_EQ(redone, aligned);
  EXPECT_EQ(reopened, aligned);
  ClearMenuBar();
}

namespace {

struct NewDocumentCase {
  const char* label;
  int32_t kind;
  const char* fasta;
  const char* analysis;
  const char* extension;
  std::pair<std::string, std::string> odd;  // a row in lower case and letters outside the code tables
};

class AlignIntoNewDocument : public ::testing::TestWithParam<NewDocumentCase> {};

// The editor view of the open sequence document that is not `input`, when there is one.
TSequenceDocumentView* OtherDocumentView(MSequenceDocument* input) {
  for (TSequenceDocumentView* view : OpenSequenceDocumentViews())
    if (view->GetTree() != input->GetSequenceTree()) return view;
  return nullptr;
}

bool NoRunsLeft() { return gAnalysisScheduler == nullptr || gAnalysisScheduler->GetDisplayRuns().empty(); }

TEST_P(AlignIntoNewDocument, SelectedSequencesAreAlignedIntoANewDocumentThatIsAlignedAgainSavedAndOpenedAgain) {
  const NewDocumentCase& c = GetParam();
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const fs::path inputPath = dir.Path() / (std::string("inputs") + c.extension);
  const fs::path outputPath = dir.Path() / (std::string("aligned") + c.extension);
  Entries inputs = FastaInOrder(c.fasta);
  inputs.push_back(c.odd);
  std::vector<std::string> original, inputAfterRun, inputAfterAgain, aligned, alignedAgain, reopened, names;
  int step = 0;
  int32_t documentsAfterAgain = 0, notebooksAfterRun = -1;
  bool runKept = false;
  MSequenceDocument* input = nullptr;
  TSequenceDocumentView* output = nullptr;
  // The new document holds every row once the run has left the scheduler.
  auto outputDone = [&] {
    output = OtherDocumentView(input);
    return NoRunsLeft() && output != nullptr && output->GetTree()->GetCount() == int32_t(inputs.size());
  };

  qttest::Later([&] {
    input = NewDocumentWith(c.kind, "Inputs", inputs, inputPath);
    ASSERT_NE(input, nullptr);
    original = Rows(*input->GetSequenceTree());
    // The panel as it comes: the rows go into a new document.
    ChooseAndRun(c.analysis, [&](TAnalysisPanelWindow*) { step = 1; });
    When(outputDone, [&] {
      step = 2;
      aligned = Rows(*output->GetTree());
      names = Names(*output->GetTree());
      inputAfterRun = Rows(*input->GetSequenceTree());
      notebooksAfterRun = int32_t(CollectOpenNotebookViews().size());
      // The new document keeps the run: Sequence > Align there aligns its own rows again.
      runKept = output->GetAlignmentInfo() != nullptr && output->GetAlignmentInfo()->GetAlignmentRun() != nullptr;
      When([] { return Front<TWindow>() != nullptr && Front<TWindow>()->GetTitle().find("Multiple Alignment") == 0; },
           [] { qttest::Key(Front<TWindow>(), "Return"); });
      ASSERT_TRUE(output->HandleMenuCommand(kAlignCommand));
      step = 3;
      When([&] { return NoRunsLeft() && output->GetAlignmentInfo()->GetAlignmentRun() != nullptr &&
                        dynamic_cast<TAnalysis*>(output->GetAlignmentInfo()->GetAlignmentRun())->GetState() == kRunFinished; },
           [&] {
             step = 4;
             alignedAgain = Rows(*output->GetTree());
             inputAfterAgain = Rows(*input->GetSequenceTree());
             documentsAfterAgain = int32_t(OpenSequenceDocumentViews().size());
             auto* file = dynamic_cast<MSequenceDocument*>(output->GetDocument());
             ASSERT_NE(file, nullptr);
             TFileBasedDocument& saved = file->GetDocumentReferences()->ReferencedDocument();
             saved.SaveAs(SpecFromPath(outputPath));
             saved.Close(true);
             GetApplication()->OpenDocumentsEvent({outputPath});
             When([&] { return OtherDocumentView(input) != nullptr; }, [&] {
               reopened = Rows(*OtherDocumentView(input)->GetTree());
               step = 5;
               GetApplication()->MenuCommandChosen(kQuitCommand);
             });
           });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 5);
  std::vector<std::string> inputNames;
  for (const auto& entry : inputs) inputNames.push_back(entry.first);
  EXPECT_EQ(names, inputNames);
  ExpectAligned(aligned, inputs, "aligned");
  EXPECT_EQ(inputAfterRun, original);
  EXPECT_EQ(notebooksAfterRun, 0);  // the rows have their own document: no empty notebook beside it
  EXPECT_TRUE(runKept);
  // Aligned again over its own rows: the inputs stay as they were and no other document comes.
  ExpectAligned(alignedAgain, inputs, "aligned again");
  EXPECT_EQ(inputAfterAgain, original);
  EXPECT_EQ(documentsAfterAgain, 2);
  EXPECT_EQ(reopened, alignedAgain);
  ClearMenuBar();
}

INSTANTIATE_TEST_SUITE_P(
    Road, AlignIntoNewDocument,
    ::testing::Values(
        NewDocumentCase{"Proteins", 2, "analyses/comparison-proteins.fasta", "Multiple Alignment (Protein)", ".pep",
                        {"odd", "mvlspadktnvkaawgkvgBZUahageygaealermflsfpttktyfphf"}},
        NewDocumentCase{"DNA", 1, "analyses/comparison-dna.fasta", "Multiple Alignment (DNA)", ".nuc",
                        {"odd", "atgcgtRYKMacgtnnacgtSWacgtacgtHBVDacgtacgtacgtacgt"}}),
    [](const ::testing::TestParamInfo<NewDocumentCase>& info) { return std::string(info.param.label); });

}  // namespace
