// A promoter search and the repeats of a plasmid-sized sequence, as a person runs them, through the
// whole program headless: Analysis > New Analysis…, Find DNA Segments, the -35 and -10 boxes typed
// into the panel (one difference each, 15 to 19 bases apart, both strands) and saved as a search
// file; Run; the table in a notebook, saved, closed, opened again and recalculated. Then the
// inverted repeats of the same sequence in a table of their own, saved and opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "analyses/dna/SegmentPanel.h"
#include "analyses/dna/SegmentResults.h"
#include "analysis/ResultsView.h"
#include "app/DataFolderRegistry.h"
#include "app/DocumentAlias.h"
#include "app/Preferences.h"
#include "main/Startup.h"
#include "notebook/NotebookView.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/main/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"

namespace fs = std::filesystem;
using quillon::test::TempDir;
using namespace quillon::test;

namespace {

// 3 kb of random bases around a promoter whose -35 box (TTTACA) and -10 box (TATACT) each differ
// from the consensus in one base, 17 bases apart, and an EcoRI site twice.
std::string Plasmid() {
  std::mt19937 random(42);
  std::string s(3000, 'A');
  for (char& c : s) c = "ACGT"[random() % 4];
  s.replace(1000, 29, std::string("TTTACA") + "CTTTATGCTTCCGGCTC" + "TATACT");
  s.replace(200, 6, "GAATTC");
  s.replace(2500, 6, "GAATTC");
  return s;
}

template <class T>
T* In(TWindow* window, IDType id) {
  return dynamic_cast<T*>(window->FindSubView(id));
}

int32_t Matches() {
  auto* results = FinishedResult<TCompundFindResults>();
  return results != nullptr && dynamic_cast<TFindRepeatResults*>(results) == nullptr ? results->CountMatches() : -1;
}

TEST(Road, APromoterSearchIsTypedSavedAsASearchFileRunSavedReopenedAndRecalculatedAndInvertedRepeatsFollow) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const std::string plasmid = Plasmid();
  int step = 0;
  int32_t rows = -1, rowsReopened = -1, rowsRecalculated = -1, repeats = -1, repeatsReopened = -1;
  std::string firstText;
  bool searchFileSaved = false;

  qttest::Later([&] {
    MSequenceDocument* document = NewDocumentWith(1, "pLac", {{"pLac", plasmid}}, dir.Path() / "pLac.nuc");
    ASSERT_NE(document, nullptr);
    ChooseAndRun("Find DNA Segments", [&](TAnalysisPanelWindow* panel) {
      auto* view = In<TFindArgsView>(panel, 'args');
      ASSERT_NE(view, nullptr);
      In<TEditText>(panel, 'Sexp')->SetText("ttgaca", false);
      In<TNumberText>(panel, 'miss')->SetValue(1, false);
      In<TNumberText>(panel, 'minG')->SetValue(15, false);
      In<TCheckBox>(panel, 'max?')->SetOn(true, false);
      In<TNumberText>(panel, 'maxG')->SetValue(19, false);
      view->HandleEvent(mButtonHit, panel->FindSubView('Sadd'), nullptr);
      In<TEditText>(panel, 'Sexp')->SetText("tataat", false);
      In<TNumberText>(panel, 'miss')->SetValue(1, false);
      view->SaveListAs("sigma70 promoter");
      searchFileSaved = gDataFolderRegistry->FileExists(kUserSearchFolder, "sigma70 promoter");
      step = 1;
    });
    When([] { return Matches() >= 0; }, [&] {
      rows = Matches();
      auto* results = FinishedResult<TCompundFindResults>();
      for (int32_t r = 1; r <= rows; ++r)
        if (results->GetMatchHeader(r).b == 1000)
          firstText = results->GetSegmentEntry(r, 1).text + " " + results->GetSegmentEntry(r, 2).text;
      step = 2;
      SaveCloseAndReopenNotebooks(dir.Path(), "promoters", [] { return Matches() >= 0; }, [&] {
        rowsReopened = Matches();
        step = 3;
        TResultsView* view = FinishedViewOf<TCompundFindResults>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->Recalculate());
        When([&] { return Matches() >= 0 && FinishedViewOf<TCompundFindResults>() != nullptr; }, [&] {
          rowsRecalculated = Matches();
          CloseNotebooks();
          step = 4;
          ChooseAndRun("Inverted Repeats", [&](TAnalysisPanelWindow* panel) {
            In<TNumberText>(panel, 'wsiz')->SetValue(6, false);
            In<TNumberText>(panel, 'miss')->SetValue(0, false);
          });
          When([] { return FinishedResult<TFindRepeatResults>() != nullptr; }, [&] {
            repeats = FinishedResult<TFindRepeatResults>()->CountMatches();
            SaveCloseAndReopenNotebooks(dir.Path(), "repeats", [] { return FinishedResult<TFindRepeatResults>() != nullptr; }, [&] {
              auto* reopened = FinishedResult<TFindRepeatResults>();
              repeatsReopened = reopened->IsInverted() ? reopened->CountMatches() : -2;
              step = 5;
              CloseNotebooksAndQuit();
            });
          });
        });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 5);
  EXPECT_TRUE(searchFileSaved);
  EXPECT_GE(rows, 1);
  EXPECT_EQ(firstText, "TTtACA TATAcT");  // the differences in lower case
  EXPECT_EQ(rowsReopened, rows);
  EXPECT_EQ(rowsRecalculated, rows);
  EXPECT_GE(repeats, 1);  // the two EcoRI sites at least
  EXPECT_EQ(repeatsReopened, repeats);
  ClearMenuBar();
}

}  // namespace
