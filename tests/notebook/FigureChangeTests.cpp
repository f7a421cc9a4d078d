// Display and format commands on the figures of a notebook change what the notebook stores: each
// counts as a change of the notebook (Save is offered, Close asks), and Save then Open keeps what
// it chose. The figures are those a person makes: analyses run from sequence documents into the
// notebook, a sequence pasted as a map.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/DotMatrixView.h"
#include "analyses/comparison/GlobalAlign.h"
#include "analyses/comparison/GlobalAlignPlot.h"
#include "analyses/comparison/GlobalAlignView.h"
#include "analyses/dna/Restriction.h"
#include "analyses/dna/RestrictionResultsView.h"
#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/PrositeSearch.h"
#include "analyses/protein/SecondaryStructureViews.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisScheduler.h"
#include "analysis/InputArgs.h"
#include "analysis/NotebookPlacement.h"
#include "analysis/OutputArgs.h"
#include "analysis/OutputParts.h"
#include "analysis/ResultTableView.h"
#include "tables/TableDataView.h"
#include "tables/TablePanes.h"
#include "analysis/ResultsView.h"
#include "analysis/TableResults.h"
#include "analysis/TableResultsView.h"
#include "analysis/TitleFormat.h"
#include "app/Preferences.h"
#include "notebook/NotebookView.h"
#include "platform/core/Dependencies.h"
#include "platform/files/Files.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceSupport.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/FeatureMapCommands.h"
#include "sequence_editor/FeatureMapView.h"
#include "sequence_editor/SequenceClipboard.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/DependentControls.h"
#include "ui/ControlPanelWindow.h"
#include "ui/FeatureView.h"

namespace quillon::test {
namespace {

// Runs the action from the event loop once the front window holds a view of the id (looking every
// 20 ms for at most 5 s); when none comes the test fails and the front window is sent Escape so
// that the modal loop waiting on it ends.
void WhenFrontHas(IDType id, std::function<void(TWindow*)> action, int triesLeft = 250) {
  qttest::Later([id, action, triesLeft] {
    TDispatcher* dispatcher = TDispatcher::Get();
    TWindow* front = dispatcher != nullptr ? dispatcher->GetFrontWindow() : nullptr;
    if (front != nullptr && front->FindSubView(id) != nullptr) return action(front);
    if (triesLeft > 0) return WhenFrontHas(id, action, triesLeft - 1);
    ADD_FAILURE() << "the window expected did not come to the front";
    if (front != nullptr) qttest::Key(front, "Escape");
  }, 20);
}

class FigureChanges : public BundledNotebookTest {
 public:
  // A sequence document of the kind (1 DNA, 2 protein) holding the sequences, each selected, saved
  // in the scratch folder (so that the notebook keeps its references to them) and in front.
  void NewSequences(int32_t kind, const std::vector<std::pair<std::string, std::string>>& sequences) {
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(kind, "Input");
    ASSERT_NE(document, nullptr);
    for (const auto& [name, residues] : sequences) {
      TSequence* sequence = document->GetSequenceTree()->AddNewSequence(0, name, kTreeNewEntryFlags | kTreeSelected, 0);
      sequence->InsertResidues(0, residues.data(), int32_t(residues.size()));
    }
    document->SequencesAdded();
    document->GetDocumentReferences()->ReferencedDocument().SaveAs(
        SpecFromPath(fDir.Path() / (kind == 1 ? "input.nuc" : "input.pep")));
    qttest::Settle();
  }

  // Runs the analysis with its defaults (changed by `setup`) over the selected sequences of the
  // front sequence document into the notebook; answers its figure once the run finished.
  TResultsView* Run(TNotebookDocument* document, int32_t analysisID, int32_t kind,
                    const std::function<void(TAnalysisArgs&)>& setup = nullptr) {
    std::unique_ptr<TAnalysis> analysis = TAnalysis::NewWithDefaults(analysisID);
    if (analysis == nullptr) {
      ADD_FAILURE() << "no analysis " << analysisID;
      return nullptr;
    }
    std::unique_ptr<TInputArgs> input = NewInputForKind(kind);
    if (input == nullptr) {
      ADD_FAILURE() << "no input sequences";
      return nullptr;
    }
    analysis->SetInputArgs(std::move(input));
    auto output = std::make_unique<TOutputArgs>(false, true);
    ViewPlacement placement;
    PlaceInContainer(placement, ViewOf(document));
    output->SetLocation(placement);
    analysis->SetOutputArgs(std::move(output));
    if (setup) setup(*analysis->GetArgs());
    // What the set-up checks before it makes the runs (it loads the table chosen).
    (void)analysis->CheckRunnable();
    const size_t before = ViewOf(document)->GetChildren().size();
    std::vector<TAnalysis*> runs;
    analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
    if (runs.size() != 1) {
      ADD_FAILURE() << runs.size() << " runs made";
      return nullptr;
    }
    for (int turns = 0; turns < 2000; ++turns) {
      if (gAnalysisScheduler != nullptr) gAnalysisScheduler->RunPendingTasks();
      PerformDelayedNotifies();
      qttest::Settle();
      if (ViewOf(document)->GetChildren().size() > before) {
        auto* view = dynamic_cast<TResultsView*>(ViewOf(document)->GetChildren().back());
        if (view != nullptr && view->GetAnalysis() != nullptr && view->GetAnalysis()->GetState() == kRunFinished)
          return view;
      }
    }
    ADD_FAILURE() << "the run did not finish: state " << runs[0]->GetState() << " children " << ViewOf(document)->GetChildren().size()
                  << " scheduler " << (gAnalysisScheduler != nullptr) << " documents " << GetApplication()->GetDocuments().size();
    return nullptr;
  }

  // The figure of the reopened notebook that stands where the first figure stood.
  template <class T>
  static T* SoleFigure(TNotebookDocument* document) {
    if (document == nullptr || ViewOf(document)->GetChildren().empty()) return nullptr;
    return dynamic_cast<T*>(ViewOf(document)->GetChildren().front());
  }
};

// A sequence pasted into the notebook as Edit > Paste does; its map figure.
TFeatureView* PasteMap(TNotebookDocument* document, const std::string& residues) {
  std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(1);
  TSequence* s = clip->GetClipDocument()->GetTree().AddNewSequence(0, "insert", kTreeNewEntryFlags, 0);
  s->InsertResidues(0, residues.data(), int32_t(residues.size()));
  clip->FitFrame();
  ClaimClipboard(clip.release());
  return dynamic_cast<TFeatureView*>(PasteIntoNotebook(document));
}

// The rows the restriction table of the notebook's first figure shows.
int32_t ShownRows(TNotebookDocument* document) {
  auto* view = document != nullptr && !document->GetNotebookView()->GetChildren().empty()
                   ? dynamic_cast<TTableResultsView*>(document->GetNotebookView()->GetChildren().front())
                   : nullptr;
  TTableObject* table = view != nullptr ? view->GetTableObject() : nullptr;
  TResultTableView* cells = table != nullptr ? table->GetTableView() : nullptr;
  return cells != nullptr && cells->GetCellsPane() != nullptr ? cells->GetCellsPane()->GetNumberOfRows() : -1;
}

// The display mode of the table of the notebook's first figure (-1 when it has none).
int32_t DisplayModeOf(TNotebookDocument* document) {
  auto* view = document != nullptr && !document->GetNotebookView()->GetChildren().empty()
                   ? dynamic_cast<TTableResultsView*>(document->GetNotebookView()->GetChildren().front())
                   : nullptr;
  TTableObject* table = view != nullptr ? view->GetTableObject() : nullptr;
  return table != nullptr && table->GetTableResults() != nullptr ? table->GetTableResults()->GetDisplayMode() : -1;
}

std::string Repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

const std::string kProtein = "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQFEVVHSLAKWKRQTLGQHDFSAGEGLYTHMKALRPDEDRLSPLHSVYVDQWDWERVMGDGERQFSTLKSTVEAIWAGIKATEAAVSEEFGLAPFLPDQIHFVHSQELLSRYPDLDAKGRERAIAKDLGAVFLVGIGGKLSDGHRHDVRAPDYDDWSTPSELGHAGLNGDILVWNPVLEDAFELSSMGIRVDADTLKHQLALTGDEDRLELEWHQALLRGEMPQTIGGGIGQSRLTMLLLQLPHIGQVQAGVWPAACRESVPALL";
const std::string kDna = Repeat("ACGTACGTAAGAATTCTTACGTACGGATCCACGTGAATTCAA", 6);

// Each command, done on a figure of a notebook that was saved, leaves the notebook changed (Save
// enabled, Close asking) and is kept through Save and Open. (These commands told the notebook's
// dependents of the change without counting it: the notebook read unchanged and closed without
// asking, losing what they chose.) A results format edit cancelled is no change, nor is a
// restriction table's row filter, which the notebook does not store, nor a recalculation setting
// chosen as it was, nor Recalculate Selected finding nothing to recalculate (these read changed).
TEST_F(FigureChanges, ADisplayOrFormatCommandOnAFigureIsAChangeKeptThroughSaveAndOpen) {
  struct Case {
    std::string name;
    // Makes the notebook's one figure; answers false when it could not.
    std::function<bool(FigureChanges&, TNotebookDocument*)> make;
    // Chooses the command on the figure (the notebook's first child).
    std::function<void(TNotebookDocument*)> command;
    // Whether the reopened notebook shows what the command chose.
    std::function<bool(TNotebookDocument*)> kept;
    // False for a command whose choice the notebook does not store: it is no change of it.
    bool stored = true;
  };
  bool breaksBefore = false, rulerBefore = false;
  int32_t filteredRows = -1, modeBefore = -1;
  auto run = [](int32_t id, int32_t kind, std::vector<std::pair<std::string, std::string>> input,
                std::function<void(TAnalysisArgs&)> setup = nullptr) {
    return [=](FigureChanges& test, TNotebookDocument* notebook) {
      test.NewSequences(kind, input);
      return test.Run(notebook, id, kind, setup) != nullptr;
    };
  };
  auto menu = [](CommandNumber command) {
    return [command](TNotebookDocument* notebook) {
      auto* view = SoleFigure<TView>(notebook);
      ASSERT_NE(view, nullptr);
      EXPECT_TRUE(view->HandleMenuCommand(command));
    };
  };
  // A command of the notebook's menu on its figure, selected.
  auto onTheFigure = [](CommandNumber command) {
    return [command](TNotebookDocument* notebook) {
      auto* figure = SoleFigure<TChildView>(notebook);
      ASSERT_NE(figure, nullptr);
      ViewOf(notebook)->SelectChild(figure, false, false, true);
      EXPECT_TRUE(ViewOf(notebook)->HandleMenuCommand(command));
    };
  };
  const std::vector<Case> cases = {
      {"Results > View As Squiggles on a Garnier-Robson figure", run(8, 2, {{"P1", kProtein}}),
       menu(cToggleSquiggles),
       [](TNotebookDocument* d) {
         auto* view = SoleFigure<TSecondaryStructureResultsView>(d);
         return view != nullptr && view->AreSquigglesShown();
       }},
      {"Results > Edit Results Format with a new helical-wheel title",
       run(25, 2, {{"P1", kProtein.substr(0, 36)}}),
       [](TNotebookDocument* d) {
         auto* view = SoleFigure<TResultsView>(d);
         ASSERT_NE(view, nullptr);
         ResultsFormatPart() = kFormatTitlePart;
         WhenFrontHas('titl', [](TWindow* window) {
           TypeIntoField(window, 'titl', "Wheel of the first turns");
           qttest::Key(window, "Return");
         });
         EXPECT_TRUE(view->HandleMenuCommand(cEditResultsFormat));
       },
       [](TNotebookDocument* d) {
         auto* view = SoleFigure<TResultsView>(d);
         auto* results = view != nullptr ? dynamic_cast<TNotebookResults*>(view->GetAnalysis()->GetResultsItem(1)) : nullptr;
         return results != nullptr && results->GetTitleFormat() != nullptr &&
                results->GetTitleFormat()->GetTitle() == "Wheel of the first turns";
       }},
      {"Results > Edit Results Format cancelled on a composition graph", run(7, 1, {{"a", kDna}}),
       [](TNotebookDocument* d) {
         auto* view = SoleFigure<TResultsView>(d);
         ASSERT_NE(view, nullptr);
         ResultsFormatPart() = kFormatTitlePart;
         WhenFrontHas('titl', [](TWindow* window) {
           TypeIntoField(window, 'titl', "Never kept");
           qttest::Key(window, "Escape");
         });
         EXPECT_TRUE(view->HandleMenuCommand(cEditResultsFormat));
       },
       [](TNotebookDocument*) { return true; },
       false},
      {"Table > Show as Graphics on a PROSITE table", run(kPrositeFindID, 2, {{"P1", kProtein}},
           [](TAnalysisArgs& args) { dynamic_cast<TPrositeFindArgs&>(args).fPattern = "N-{P}-[ST]-{P}"; }),
       [&](TNotebookDocument* d) {
         modeBefore = DisplayModeOf(d);
         menu(cToggleTableDisplay)(d);
       },
       [&](TNotebookDocument* d) { return modeBefore >= 0 && DisplayModeOf(d) == 1 - modeBefore; }},
      {"Alignment > Show Match Symbols unticked on a global alignment",
       run(kDnaGlobalAlignID, 1, {{"a", kDna}, {"b", kDna.substr(5, 180)}}), menu(cShowClassSymbols),
       [](TNotebookDocument* d) {
         auto* view = SoleFigure<TGlobalAlignResultsView>(d);
         return view != nullptr && view->GetPlot() != nullptr && !view->GetPlot()->Styles().showSymbols;
       }},
      {"Results > Freeze on a dot matrix", run(kDnaDotMatrixID, 1, {{"a", kDna}, {"b", kDna.substr(3, 150)}},
           [](TAnalysisArgs& args) {
             args.SetTableName(args.GetTableKind() == 3 ? "DNA identity.tb7" : "DNA identity.tb9");
             args.SetTableListKey(kShippedTablesKey);
             auto& matrix = dynamic_cast<TDotMatrixArgs&>(args);
             matrix.SetWindow(6);
             matrix.GetThresholds().AddValue(4, RGBColor{65535, 0, 0});
           }),
       [](TNotebookDocument* d) {
         auto* view = SoleFigure<TResultsView>(d);
         ASSERT_NE(view, nullptr);
         WhenFrontHas('data', [](TWindow* window) {
           if (auto* box = dynamic_cast<TCheckBox*>(window->FindSubView('data'))) box->SetOn(true, true);
           qttest::Key(window, "Return");
         });
         EXPECT_TRUE(view->HandleMenuCommand(cFreezeResults));
       },
       [](TNotebookDocument* d) {
         auto* view = SoleFigure<TDotMatrixResultsView>(d);
         return view != nullptr && view->IsFrozen();
       }},
      {"Table > Filter Rows on a restriction table",
       run(kRestrictionAnalysisID, 1, {{"a", kDna}},
           [](TAnalysisArgs& a) {
             auto& args = dynamic_cast<TDnaRestrictionArgs&>(a);
             args.fEnzymeFile = "REBASE Enzymes";
             for (const char* name : {"EcoRI", "BamHI", "NotI"}) args.GetChosen().AddName(name);
           }),
       [&](TNotebookDocument* d) {
         auto* view = SoleFigure<TResultsView>(d);
         ASSERT_NE(view, nullptr);
         WhenFrontHas('chk1', [](TWindow* window) {
           if (auto* box = dynamic_cast<TDependentCheck*>(window->FindSubView('chk1'))) box->SetStateAndAnnounce(1, true);
           qttest::Key(window, "Return");
         });
         EXPECT_TRUE(view->HandleMenuCommand(cFilterEnzymes));
         filteredRows = ShownRows(d);
       },
       [&](TNotebookDocument*) {
         EXPECT_EQ(filteredRows, 2) << "the enzyme without a site is left out";
         return true;
       },
       false},
      {"Map > Fit on a map figure",
       [](FigureChanges&, TNotebookDocument* d) {
         TFeatureView* map = PasteMap(d, kDna);
         if (map == nullptr) return false;
         map->SetBounds(VRect{map->GetBounds().top, map->GetBounds().left, map->GetBounds().top + 60,
                              map->GetBounds().left + 200}, false);
         return true;
       },
       [](TNotebookDocument* d) {
         auto* map = SoleFigure<TFeatureView>(d);
         ASSERT_NE(map, nullptr);
         EXPECT_TRUE(map->HandleMenuCommand(cFitFeatureMap));
       },
       [](TNotebookDocument* d) {
         auto* map = SoleFigure<TFeatureView>(d);
         return map != nullptr && map->GetBounds().Height() > 60;
       }},
      {"Map > Group by 3 on a map figure",
       [](FigureChanges&, TNotebookDocument* d) { return PasteMap(d, kDna) != nullptr; },
       [](TNotebookDocument* d) {
         auto* map = SoleFigure<TFeatureView>(d);
         ASSERT_NE(map, nullptr);
         auto* pane = dynamic_cast<TSequenceFeatureView*>(map->GetPane());
         ASSERT_NE(pane, nullptr);
         EXPECT_TRUE(HandleFeatureMapCommand(*pane, cFeatureGroupBy3));
       },
       [](TNotebookDocument* d) {
         auto* map = SoleFigure<TFeatureView>(d);
         auto* pane = map != nullptr ? dynamic_cast<TSequenceFeatureView*>(map->GetPane()) : nullptr;
         int32_t size = 0;
         return pane != nullptr && pane->GetSegments().GetGroupSize(size, 1) && size == 3;
       }},
      {"Notebook > Show Sheet Breaks", [](FigureChanges&, TNotebookDocument*) { return true; },
       [&](TNotebookDocument* d) {
         breaksBefore = ViewOf(d)->GetDisplayPrefs().showBreaks;
         EXPECT_TRUE(ViewOf(d)->HandleMenuCommand(cShowSheetBreaks));
       },
       [&](TNotebookDocument* d) { return ViewOf(d)->GetDisplayPrefs().showBreaks != breaksBefore; }},
      {"Notebook > Show Ruler", [](FigureChanges&, TNotebookDocument*) { return true; },
       [&](TNotebookDocument* d) {
         rulerBefore = ViewOf(d)->IsRulerShown();
         EXPECT_TRUE(ViewOf(d)->HandleMenuCommand(cShowRuler));
       },
       [&](TNotebookDocument* d) { return ViewOf(d)->IsRulerShown() != rulerBefore; }},
      {"Notebook > Recalculate > Automatically on a helical wheel", run(25, 2, {{"P1", kProtein.substr(0, 36)}}),
       onTheFigure(cAutoRecalcOn),
       [](TNotebookDocument* d) {
         auto* view = SoleFigure<TResultsView>(d);
         return view != nullptr && view->GetAutoRecalc();
       }},
      {"Notebook > Recalculate > Manually on a helical wheel that is so", run(25, 2, {{"P1", kProtein.substr(0, 36)}}),
       onTheFigure(cAutoRecalcOff),
       [](TNotebookDocument* d) {
         auto* view = SoleFigure<TResultsView>(d);
         return view != nullptr && !view->GetAutoRecalc();
       },
       false},
      {"Notebook > Recalculate Selected with nothing to recalculate", run(25, 2, {{"P1", kProtein.substr(0, 36)}}),
       onTheFigure(cRecalculateSelected), [](TNotebookDocument* d) { return SoleFigure<TResultsView>(d) != nullptr; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = fDir.Path() / "Figures.nbk";
    [&] {
      TNotebookDocument* notebook = NewNotebook("Figures");
      ASSERT_NE(notebook, nullptr);
      ASSERT_TRUE(c.make(*this, notebook));
      SaveAs(notebook, path);
      ASSERT_FALSE(notebook->IsChanged());
      WindowOf(notebook)->Select();
      qttest::Settle();
      c.command(notebook);
      qttest::Settle();
      EXPECT_EQ(notebook->IsChanged(), c.stored) << (c.stored ? "the command left the notebook unchanged"
                                                              : "a choice the notebook does not store changed it");
      fApp->SetUpMenus();
      EXPECT_EQ(IsCommandEnabled(cSave), c.stored);
      notebook->Save();
      Close(notebook);
      TNotebookDocument* reopened = OpenNotebook(path);
      ASSERT_NE(reopened, nullptr);
      EXPECT_TRUE(c.kept(reopened)) << "the choice is not kept";
      EXPECT_FALSE(reopened->IsChanged());
    }();
    while (!fApp->GetDocuments().empty()) fApp->GetDocuments().back()->Close(true);
    qttest::Settle();
  }
}

// A title set with Results > Edit Results Format is drawn at once, on the figure still being worked
// on: the graph's, the table's and the titration figure's alike, not only once the figure is left.
TEST_F(FigureChanges, ATitleSetInTheResultsFormatIsDrawnAtOnce) {
  struct Case {
    const char* what;
    int32_t analysisID;
    int32_t kind;
    std::function<void(TAnalysisArgs&)> setup;
  };
  const Case cases[] = {
      {"a composition graph", 7, 1, nullptr},
      {"a PROSITE table", kPrositeFindID, 2,
       [](TAnalysisArgs& args) { dynamic_cast<TPrositeFindArgs&>(args).fPattern = "N-{P}-[ST]-{P}"; }},
      {"the titration figure", 37, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    [&] {
      TNotebookDocument* notebook = NewNotebook("Titles");
      ASSERT_NE(notebook, nullptr);
      NewSequences(c.kind, {{"a", c.kind == 1 ? kDna : kProtein}});
      TResultsView* view = Run(notebook, c.analysisID, c.kind, c.setup);
      ASSERT_NE(view, nullptr);
      TWindow* window = WindowOf(notebook);
      window->Select();
      ViewOf(notebook)->SetTargetChild(view);
      qttest::Settle();
      window->UpdateNow();
      ASSERT_FALSE(window->NeedsUpdate());
      ResultsFormatPart() = kFormatTitlePart;
      WhenFrontHas('titl', [](TWindow* format) {
        TypeIntoField(format, 'titl', "A title of my own");
        qttest::Key(format, "Return");
      });
      EXPECT_TRUE(view->HandleMenuCommand(cEditResultsFormat));
      auto* results = dynamic_cast<TNotebookResults*>(view->GetAnalysis()->GetResultsItem(1));
      ASSERT_NE(results, nullptr);
      ASSERT_EQ(results->GetTitleFormat()->GetTitle(), "A title of my own");
      auto* title = dynamic_cast<TOutputTitle*>(view->FindSubView('titl'));
      ASSERT_NE(title, nullptr);
      VRect where = title->GetExtent();
      title->LocalToWindow(where);
      EXPECT_TRUE(window->GetInvalidRegion().Intersects(Rect32{where.top, where.left, where.bottom, where.right}))
          << "the title is not drawn again";
    }();
    while (!fApp->GetDocuments().empty()) fApp->GetDocuments().back()->Close(true);
    qttest::Settle();
  }
}

}  // namespace
}  // namespace quillon::test
