// A bacterial genome through the ORF and coding analyses, as a person runs them, through the whole
// program headless: the E. coli K-12 genome (GenBank, 4.6 Mb) imported into a DNA sequence document;
// Analysis > New Analysis…, ORFs picked, the codon table chosen in the table browser, Run; the
// six-frame map in a notebook, where two ORFs are clicked and exported from the Results menu as
// translations and as DNA into new sequence documents. Then codon preference, the coding test and
// GC coding over the same genome; every notebook saved, closed and opened again, and the coding
// test recalculated with another window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analyses/dna/CodingTest.h"
#include "analysis/AnalysisServer.h"
#include "analysis/DataSets.h"
#include "analysis/TableBrowser.h"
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
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceDocument.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/main/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"

namespace fs = std::filesystem;

namespace quillon::test {
namespace {

// The finished results view of a run of these parameters, when there is one.
template <class Args>
TResultsView* FinishedRunOf() {
  for (TResultsView* view : AllNotebookResults())
    if (Finished(view) && typeid(*view->GetAnalysis()->GetArgs()) == typeid(Args)) return view;
  return nullptr;
}

int32_t SetCount(TResultsView* view, int32_t item, int32_t set) {
  auto* graph = view != nullptr ? dynamic_cast<TGraphResults*>(view->GetAnalysis()->GetResultsItem(item)) : nullptr;
  auto* points = graph != nullptr ? dynamic_cast<TGraphPoints*>(graph->GetDataSet(set)) : nullptr;
  return points != nullptr ? points->GetCount() : -1;
}

// The window point in the middle of the first ORF of a row of the plot wide enough to click.
VPoint ORFToClick(TORFPlot& plot, TORFResults& results, int32_t row) {
  plot.SetUpMappingQuietly();
  auto* set = dynamic_cast<TGraphPoints*>(results.GetDataSet(row + 1));
  for (int32_t n = 1; n <= set->GetCount(); ++n) {
    const GraphPoint p = set->GetPoint(n);
    if (p.x >= p.y) continue;
    Rect first, second;
    ComputeORFRects(*results.GetXAxis(), plot.GetRowRect(row), p.x, p.y, row < 3, first, second);
    const Rect& piece = first.right > first.left ? first : second;
    const Rect& shown = plot.GetRowRect(row);
    if (piece.right - piece.left < 8 || piece.left < shown.left || piece.right > shown.right) continue;
    VPoint where = plot.QDToViewPt(Point{int16_t((piece.top + piece.bottom) / 2), int16_t((piece.left + piece.right) / 2)});
    plot.LocalToWindow(where);
    return where;
  }
  ADD_FAILURE() << "no ORF wide enough to click in row " << row;
  return VPoint{};
}

// A click in a notebook as a person makes it: the press waits to see whether the mouse moves (a
// drag) while the release comes from the event loop.
// A second press at once is the window system's double click.
void ClickInNotebook(TWindow* window, VPoint where, uint16_t modifiers = 0,
                     void (*press)(TWindow*, VPoint, uint16_t) = &qttest::Press) {
  bool released = false;
  qttest::Later([&] {
    qttest::Release(window, where, modifiers);
    released = true;
  });
  press(window, where, modifiers);
  while (!released) qttest::Settle();
}

TEST(Road, TheORFsOfAGenomeAreClickedAndExportedAndItsCodingStatisticsAreSavedReopenedAndRecalculated) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const fs::path genome = dir.Path() / "NC_000913.gbk";
  const std::string unzip = "gzip -dc '" + DataPath("sequence/cct-NC_000913.gbk.gz").string() + "' > '" + genome.string() + "'";
  ASSERT_EQ(std::system(unzip.c_str()), 0);
  int step = 0;
  int32_t length = 0, orfs = 0, selected = 0, translations = 0, segments = 0;
  int32_t preference = 0, testcode = 0, gc = 0, preferenceReopened = 0, testcodeReopened = 0, gcReopened = 0;
  int32_t recalculated = 0;
  std::string tableShown;
  TSequenceDocument* genomeDocument = nullptr;

  qttest::Later([&] {
    // The genome in a DNA document, read by the program's GenBank reader, selected and saved.
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(1, "E. coli");
    auto* sequences = dynamic_cast<TSequenceDocument*>(document);
    ASSERT_NE(sequences, nullptr);
    genomeDocument = sequences;
    const FSSpec file = SpecFromPath(genome);
    sequences->ImportFile(file, ClassifySequenceFile('TEXT', file));
    TSequenceTree& tree = sequences->GetTree();
    ASSERT_EQ(tree.GetCount(), 1);
    tree.SetFlags(1, uint16_t(tree.Flags(1) | kTreeSelected));
    length = tree.SequenceAt(1)->GetLength(0);
    document->GetDocumentReferences()->ReferencedDocument().SaveAs(SpecFromPath(dir.Path() / "genome.nuc"));
    // ORFs: the codon table chosen through the popup's last item, the table browser.
    ChooseAndRun("ORFs", [&](TAnalysisPanelWindow* panel) {
      auto* tables = dynamic_cast<TPopup*>(panel->FindSubView('yPop'));
      ASSERT_NE(tables, nullptr);
      When([] { return Front<TTableBrowserWindow>() != nullptr; }, [] {
        TTableBrowserWindow* browser = Front<TTableBrowserWindow>();
        TMyTableListView* list = browser->GetList();
        for (int32_t row = 1; row <= list->GetNumberOfRows(); ++row)
          if (list->GetItemText(row) == "E. coli K12.tb5") {
            const VRect cell = list->GetCellRect(GridCell{row, 1});
            VPoint where{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
            list->LocalToWindow(where);
            qttest::Click(browser, where);
          }
        qttest::Key(browser, "Return");
      });
      tables->SetCurrentItem(tables->CountItems(), true);
      tables->SendControlEvent(nullptr);
      tableShown = tables->GetItemText(tables->GetCurrentItem());
      step = 1;
    });
    When([] { return FinishedRunOf<TORFArgs>() != nullptr; }, [&] {
      TResultsView* view = FinishedRunOf<TORFArgs>();
      auto* results = dynamic_cast<TORFResults*>(view->GetAnalysis()->GetResultsItem(1));
      ASSERT_NE(results, nullptr);
      for (int32_t set = 1; set <= 6; ++set) orfs += SetCount(view, 1, set) > 0;
      // Zoomed to the first 20 kb (as through Edit Results Format…), the map is double-clicked on
      // its title to work in it; then an ORF of forward frame 1 is clicked, one of reverse frame 1
      // shift-clicked.
      results->SetAxisRange(false, 0, 20000, true);
      auto* plot = dynamic_cast<TORFPlot*>(view->FindPartByID(1, 1)->FindSubView('grph'));
      ASSERT_NE(plot, nullptr);
      TWindow* window = view->GetWindow();
      ASSERT_NE(window, nullptr);
      window->UpdateNow();
      VPoint title{6, view->GetSize().h / 2};
      view->LocalToWindow(title);
      // A double click works in the figure.
      ClickInNotebook(window, title);
      ClickInNotebook(window, title, 0, &qttest::PressAgain);
      step = 2;
    });
    // After the double-click interval, the ORFs.
    When([&] { return step == 2; }, [&] {
      qttest::Later([&] {
        TResultsView* view = FinishedRunOf<TORFArgs>();
        auto* results = dynamic_cast<TORFResults*>(view->GetAnalysis()->GetResultsItem(1));
        auto* plot = dynamic_cast<TORFPlot*>(view->FindPartByID(1, 1)->FindSubView('grph'));
        TWindow* window = view->GetWindow();
        ClickInNotebook(window, ORFToClick(*plot, *results, 0));
        step = 3;
      }, 600);
    });
    // A moment later (not a double click), the second ORF, and the exports.
    When([&] { return step == 3; }, [&] {
      qttest::Later([&] {
        TResultsView* view = FinishedRunOf<TORFArgs>();
        auto* results = dynamic_cast<TORFResults*>(view->GetAnalysis()->GetResultsItem(1));
        auto* plot = dynamic_cast<TORFPlot*>(view->FindPartByID(1, 1)->FindSubView('grph'));
        ClickInNotebook(view->GetWindow(), ORFToClick(*plot, *results, 3), shiftKey);
        selected = plot->GetSelectedORFs().GetCount();
      // Results > New Protein Document from Selected ORFs, then New DNA Document…
      const std::vector<MSequenceDocument*> before = GetSequenceDocumentServices()->OpenSequenceDocuments();
      GetApplication()->MenuCommandChosen(cExportORFTranslations);
      // The new document came to the front: back to the notebook for the second command.
      view->GetWindow()->Select();
      GetApplication()->MenuCommandChosen(cExportORFSegments);
      for (MSequenceDocument* made : GetSequenceDocumentServices()->OpenSequenceDocuments()) {
        if (std::find(before.begin(), before.end(), made) != before.end()) continue;
        if (made->GetSequenceKind() == 2) translations = made->GetSequenceTree()->GetCount();
        else segments = made->GetSequenceTree()->GetCount();
      }
      step = 4;
      // The coding statistics of the genome (its window brought to the front again), the table
      // remembered.
      if (TWindow* genomeWindow = genomeDocument->GetMainWindow()) genomeWindow->Select();
      ChooseAndRun("Codon Preference", [](TAnalysisPanelWindow*) {});
      When([] { return FinishedRunOf<TCodonPreferenceArgs>() != nullptr; }, [&] {
        preference = SetCount(FinishedRunOf<TCodonPreferenceArgs>(), 1, 1);
        ChooseAndRun("Coding Test", [](TAnalysisPanelWindow*) {});
        When([] { return FinishedRunOf<TTestCodeArgs>() != nullptr; }, [&] {
          testcode = SetCount(FinishedRunOf<TTestCodeArgs>(), 1, 1);
          ChooseAndRun("GC Coding", [](TAnalysisPanelWindow*) {});
          When([] { return FinishedRunOf<TGCCodingArgs>() != nullptr; }, [&] {
            gc = SetCount(FinishedRunOf<TGCCodingArgs>(), 1, 1);
            step = 5;
            // Every notebook saved, closed and opened again.
            SaveCloseAndReopenNotebooks(dir.Path(), "coding", [] {
              return FinishedRunOf<TCodonPreferenceArgs>() != nullptr && FinishedRunOf<TTestCodeArgs>() != nullptr &&
                     FinishedRunOf<TGCCodingArgs>() != nullptr;
            }, [&] {
              preferenceReopened = SetCount(FinishedRunOf<TCodonPreferenceArgs>(), 1, 1);
              testcodeReopened = SetCount(FinishedRunOf<TTestCodeArgs>(), 1, 1);
              gcReopened = SetCount(FinishedRunOf<TGCCodingArgs>(), 1, 1);
              step = 6;
              // The coding test recalculated with a window of 99 bases.
              TResultsView* test = FinishedRunOf<TTestCodeArgs>();
              dynamic_cast<TTestCodeArgs*>(test->GetAnalysis()->GetArgs())->fWindow = 99;
              ASSERT_TRUE(test->Recalculate());
              When([&] { return SetCount(FinishedRunOf<TTestCodeArgs>(), 1, 1) == (length - 99) / 3 + 1; }, [&] {
                recalculated = SetCount(FinishedRunOf<TTestCodeArgs>(), 1, 1);
                step = 7;
                CloseNotebooks();
                // The documents the exports made were never saved: closed without asking.
                for (MSequenceDocument* open : GetSequenceDocumentServices()->OpenSequenceDocuments())
                  open->GetDocumentReferences()->ReferencedDocument().Close(true);
                GetApplication()->MenuCommandChosen(kQuitCommand);
              });
            });
          });
        });
      });
      }, 600);
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 7);
  EXPECT_EQ(length, 4639675);
  EXPECT_EQ(tableShown, "E. coli K12.tb5");
  EXPECT_EQ(orfs, 6);  // every frame has ORFs
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(translations, 2);
  EXPECT_EQ(segments, 2);
  EXPECT_EQ(preference, (length - 3 * 25) / 3 + 1);  // frame 1: a point per codon from the 25th on
  EXPECT_EQ(testcode, (length - 198) / 3 + 1);
  EXPECT_EQ(gc, (length - 75) / 3 + 1);
  EXPECT_EQ(preferenceReopened, preference);
  EXPECT_EQ(testcodeReopened, testcode);
  EXPECT_EQ(gcReopened, gc);
  EXPECT_EQ(recalculated, (length - 99) / 3 + 1);
  ClearMenuBar();
}

}  // namespace
}  // namespace quillon::test
