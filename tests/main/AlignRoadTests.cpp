// The Align command of a sequence document as a person runs it: proteins in a document, Sequence >
// Align Sequences…, the panel confirmed with Align, the rows aligned in place with every letter
// kept; Undo puts them back as they were and Redo aligns them again; the document is saved and
// opened again with its aligned rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "app/DocumentAlias.h"
#include "app/Preferences.h"
#include "main/Startup.h"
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

std::vector<std::pair<std::string, std::string>> ProteinsInOrder() {
  std::istringstream in(ReadFileBytes(DataPath("analyses/comparison-proteins.fasta")));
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

}  // namespace

TEST(Road, ProteinsOfADocumentAreAlignedInPlaceUndoneRedoneSavedAndOpenedAgain) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const fs::path documentPath = dir.Path() / "proteins.pep";
  std::vector<std::pair<std::string, std::string>> proteins = ProteinsInOrder();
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
  ASSERT_EQ(aligned.size(), proteins.size());
  for (size_t i = 0; i < aligned.size(); ++i) {
    EXPECT_EQ(aligned[i].size(), aligned[0].size()) << proteins[i].first;
    std::string letters = aligned[i];
    letters.erase(std::remove(letters.begin(), letters.end(), '-'), letters.end());
    EXPECT_EQ(letters, proteins[i].second) << proteins[i].first;
  }
  EXPECT_GT(aligned[0].size(), proteins[0].second.size());
  EXPECT_EQ(undone, original);
  EXPECT_EQ(redone, aligned);
  EXPECT_EQ(reopened, aligned);
  ClearMenuBar();
}
