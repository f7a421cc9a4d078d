#include "tests/analyses/AnalysesTestSupport.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "analyses/comparison/ComparisonRegistration.h"
#include "analyses/dna/Composition.h"
#include "analyses/dna/Restriction.h"
#include "analyses/dna/SegmentSearch.h"
#include "analyses/protein/ProfileScales.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResultsView.h"
#include "analysis/HelpViews.h"
#include "analysis/ResultTableView.h"
#include "analysis/TableResults.h"
#include "analysis/TableResultsView.h"
#include "app/PanelScrollers.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/core/Handles.h"
#include "platform/resources/Alerts.h"
#include "sequence/SequenceSupport.h"
#include "tables/TableData.h"
#include "tables/TableDataView.h"
#include "tables/TableGridView.h"
#include "platform/framework/Window.h"
#include "tests/support/TestSupport.h"
#include "ui/ChildView.h"
#include "ui/DependentControls.h"
#include "ui/RequiredTextFields.h"
#include "ui/FigureRegistration.h"
#include "ui/NameChooser.h"

namespace quillon::test {

void AnalysesTest::SetUp() {
  // Set before the base set-up, so that whatever it loads already finds the test bundle; the 1
  // replaces a value inherited from the environment.
  setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1);
  AnalysisTest::SetUp();
  RegisterFigureClasses();
  RegisterGraphOutputClasses();
  RegisterDependentControlClasses();
  RegisterPanelScrollerClasses();  // the scrolled lists of the panels, with their type-ahead
  RegisterDialogControlClasses();  // the number fields that check what is typed
  RegisterHelpViewClasses();
  // The table results of the compositions and their views.
  RegisterTableResultsClasses();
  RegisterTableDataClasses();
  RegisterTableViewClasses();
  RegisterTableGridClasses();
  RegisterResultTableViewClasses();
  RegisterTableResultsViewClasses();
  RegisterAnalysisChooserClasses();
  InitPreferencesAndDataFolders();
  InstallMenuTablePopupLoader();
  // The presenter holds this fixture's address, so TearDown has to remove it before the fixture
  // goes away.
  SetAlertPresenter([this](const AlertContent& alert) {
    fAlerts.push_back(alert.message);
    return fAlertAnswer;
  });
}

void AnalysesTest::TakeOutOfOwnWindow(TView* view) {
  // A null view, a view that is no TChildView and a figure in no window all leave the window null
  // and nothing happens. A figure deeper in a window that is no TFigureWindow also stays where it
  // is.
  auto* figure = dynamic_cast<TChildView*>(view);
  TWindow* window = figure != nullptr ? figure->GetWindow() : nullptr;
  if (window == nullptr) return;
  if (figure->GetSuperView() == window) {
    figure->CloseOwnWindow();
    window->Close();
  } else if (auto* figureWindow = dynamic_cast<TFigureWindow*>(window)) {
    // Held deeper in a figure window: the window is closed (it lets go of the view, which the
    // stand-in notebook owns).
    figureWindow->Close();
  }
}

void AnalysesTest::TearDown() {
  // Comes first, while the placed views still exist: their windows have to let go of them before
  // the base tear-down.
  for (auto& placed : fNotebooks.placed) TakeOutOfOwnWindow(placed.get());
  SetAlertPresenter({});
  SetPopupMenuLoader({});
  // Each test made its own (InitPreferencesAndDataFolders replaces them without freeing them).
  FreePreferencesAndDataFolders();
  AnalysisTest::TearDown();
  FreePreferencesAndDataFolders();  // each test sets them up again
}

void AnalysesTest::RegisterArgsClasses() {
  RegisterCompositionClasses();
  RegisterProfileClasses();
  RegisterNameChooserClasses();
  RegisterRestrictionClasses();
  RegisterComparisonClasses();
  RegisterSegmentSearchClasses();
}

TSequence* AnalysesTest::NewSequence(const std::string& residues, int32_t kind, const std::string& name) {
  // The number of documents makes the name, doc0 when there are none yet, so that a further
  // sequence gets a document of another name.
  FakeSequenceDocument& document = OpenDocument("doc" + std::to_string(fDocuments.size()), kind);
  return Add(document, name, residues);
}

FakeSequenceDocument& AnalysesTest::DocumentOf(TSequence* sequence) {
  for (auto& document : fDocuments)
    if (document->fTree.IndexOf(sequence) > 0) return *document;
  // The result is a reference and cannot stand for "not found", so a sequence from elsewhere ends
  // the test here.
  throw std::logic_error("the sequence is in no document of the test");
}

TAnalysis* AnalysesTest::RunAnalysis(int32_t analysisID, FakeSequenceDocument& document, TSequence* sequence,
                                     const std::function<void(TAnalysisArgs&)>& setup) {
  // This object only serves as the pattern: RunForInputs makes the runs as objects of their own,
  // so it may be destroyed on return.
  auto analysis = std::make_unique<TAnalysis>(analysisID, InputOf(document, {sequence}).release());
  analysis->SetOutputArgs(OutputToNotebook());
  if (setup) setup(*analysis->GetArgs());
  // What the set-up checks before it makes the runs: the input is there and the table loaded (an
  // empty sequence is refused there; the tests run it all the same).
  const int32_t runnable = analysis->CheckRunnable();
  if (sequence->GetLength(0) > 0) {
    EXPECT_EQ(runnable, 0);
  }
  std::vector<TAnalysis*> runs;
  analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
  EXPECT_EQ(runs.size(), 1u);
  // The queued work is finished first and the delayed notifications are delivered after it, so the
  // caller sees the run with both done.
  RunTasks();
  PerformDelayedNotifies();
  // Reports what fAlerts holds, which includes alerts shown earlier in the same test, not just
  // those of this run.
  for (const std::string& alert : fAlerts) ADD_FAILURE() << "alert: " << alert;
  return runs.empty() ? nullptr : runs.front();
}

TAnalysis* AnalysesTest::RunPrepared(TAnalysis& analysis) {
  analysis.SetOutputArgs(OutputToNotebook());
  // Stricter than RunAnalysis: the input must be runnable even when the sequence is empty.
  EXPECT_EQ(analysis.CheckRunnable(), 0);
  std::vector<TAnalysis*> runs;
  analysis.RunForInputs(runs, analysis.GetInputArgs(), analysis.GetOutputArgs());
  RunTasks();
  PerformDelayedNotifies();
  for (const std::string& alert : fAlerts) ADD_FAILURE() << "alert: " << alert;
  return runs.size() == 1 ? runs.front() : nullptr;
}

TAnalysis* AnalysesTest::RunRange(int32_t analysisID, TSequence* sequence, int32_t start, int32_t end,
                                  const std::function<void(TAnalysisArgs&)>& setup, bool whole) {
  FakeSequenceDocument& document = DocumentOf(sequence);
  std::unique_ptr<TSequenceReference> reference = Reference(document, sequence);
  reference->SetRange(whole, start, end);
  TSequenceSpecifierList list;
  list.AppendSpecifier(reference.release());
  TAnalysis analysis(analysisID, new TInputArgs(&list, document.GetSequenceKind()));
  // The parameters are set before RunPrepared makes its check, so the check sees the values that
  // the run will use.
  if (setup) setup(*analysis.GetArgs());
  return RunPrepared(analysis);
}

TGraphResults& AnalysesTest::Graph(TAnalysis& run) {
  auto* graph = dynamic_cast<TGraphResults*>(run.GetResultsItem(1));
  if (graph == nullptr) throw std::logic_error("the run made no graph");
  return *graph;
}

std::vector<GraphPoint> AnalysesTest::Points(TAnalysis& run) {
  auto* points = dynamic_cast<TGraphPoints*>(Graph(run).GetDataSet(1));
  if (points == nullptr) throw std::logic_error("the graph has no point set");
  std::vector<GraphPoint> out;
  // Points count from 1, so the last index is the count itself.
  for (int32_t i = 1; i <= points->GetCount(); ++i) out.push_back(points->GetPoint(i));
  return out;
}

void ReadResultsViewPicture(TResultsView& view, const std::string& name, MPictureVisitor& visitor) {
  AnalysesTest::TakeOutOfOwnWindow(&view);
  // Leaves a margin of 10 on every side of the view: its frame runs from 10 to 330 in a height of
  // 340 and from 10 to 570 in a width of 580.
  TWindow window(VPoint{340, 580}, "Notebook");
  window.AddSubView(&view);
  view.SetLocation(VPoint{10, 10}, false);
  view.SetBounds(VRect{0, 0, 320, 560}, false);
  view.SetFrame(VRect{10, 10, 330, 570}, false);
  view.LayoutParts(false);
  PicHandle picture = view.MakePictureOfArea(view.GetExtent());
  // The window is a local and the view belongs to the notebook, so the view has to leave before
  // the window is destroyed.
  window.RemoveSubView(&view);
  if (const char* folder = std::getenv("QUILLON_SAVE_IMAGES"))
    ExportPictureAsImage(picture, std::filesystem::path(folder) / (name + ".png"), "png", 1.0);
  ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), visitor);
  // Released last, since both the export and the visitor read from the picture's memory.
  KillPicture(picture);
}

std::string ResiduesOfDataFile(const std::string& relative) {
  std::istringstream in(ReadFileBytes(DataPath(relative)));
  std::string line, residues;
  bool inSequence = false;
  while (std::getline(in, line)) {
    if (line.rfind("ORIGIN", 0) == 0 || line.rfind("SQ ", 0) == 0) {
      // The heading line itself is not searched, so its letters do not end up among the residues.
      inSequence = true;
      continue;
    }
    if (line.rfind("//", 0) == 0) break;
    if (!inSequence) continue;
    // Numbers and blanks drop out: "1 gatcc tccat" gives GATCCTCCAT. The casts are needed because
    // isalpha and toupper are undefined for negative char values.
    for (char c : line)
      if (std::isalpha(static_cast<unsigned char>(c))) residues += char(std::toupper(static_cast<unsigned char>(c)));
  }
  return residues;
}

std::vector<std::vector<std::string>> EmbossRows(const std::string& relative) {
  std::istringstream in(ReadFileBytes(DataPath(relative)));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) row.push_back(field);
    // A line of nothing but blanks gets past the test for empty lines but has no fields, so it is
    // dropped here and callers can rely on row[0].
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

}  // namespace quillon::test
