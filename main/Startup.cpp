#include "main/Startup.h"
#include "ui/FigureRegistration.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <system_error>

#include "analyses/dna/CodingTest.h"
#include "analyses/comparison/ComparisonRegistration.h"
#include "analyses/comparison/WebPageView.h"
#include "analyses/dna/Composition.h"
#include "analyses/dna/Restriction.h"
#include "analyses/dna/SegmentSearch.h"
#include "analyses/dna/ShuffleTransforms.h"
#include "analyses/protein/Cleavage.h"
#include "analyses/protein/PhysChar.h"
#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/ProfileScales.h"
#include "analyses/protein/SecondaryStructure.h"
#include "analyses/protein/PrositeSearch.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/AnalysisServer.h"
#include "analysis/HelpViews.h"
#include "analysis/SequenceSpecifierViews.h"
#include "analysis/SummaryResults.h"
#include "analysis/ResultTableView.h"
#include "analysis/TableBrowser.h"
#include "analysis/TableResults.h"
#include "analysis/TableResultsView.h"
#include "app/BundleInfo.h"
#include "app/Copyable.h"
#include "app/DocumentAlias.h"
#include "app/DragDropWindow.h"
#include "app/InfoView.h"
#include "app/ItemListView.h"
#include "app/PanelScrollers.h"
#include "app/Preferences.h"
#include "app/Quillon.h"
#include "main/ProgramServices.h"
#include "notebook/NotebookRegistration.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Bundle.h"
#include "platform/framework/Application.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/HIEvents.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceInfoView.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/TempSequenceFiles.h"
#include "sequence_editor/SequenceDocumentServices.h"
#include "tables/FiledTable.h"
#include "tables/SavedTableWindow.h"
#include "tables/TableData.h"
#include "tables/TableDataView.h"
#include "tables/TableInfoView.h"
#include "tables/TableServer.h"
#include "textresults/InternetResultsView.h"
#include "ui/CommandKeyBehaviors.h"
#include "ui/ControlPanelItem.h"
#include "ui/ControlPanelWindow.h"
#include "ui/DependentControls.h"
#include "ui/FontPanel.h"
#include "ui/DocumentFormatTable.h"
#include "ui/DocumentView.h"
#include "ui/FormatViewClasses.h"
#include "ui/HierarchicalPopup.h"
#include "ui/MenuView.h"
#include "ui/NameChooser.h"
#include "ui/RequiredTextFields.h"
#include "ui/StyleSheetManager.h"
#include "ui/SwitchableClusters.h"
#include "ui/PrimaryWindow.h"

namespace fs = std::filesystem;

void ReadProgramBundleName() { ReadBundleName(); }

std::vector<std::string> ProgramIconFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const fs::path file = GetBundleResourcesFolder() / "icons" / ("quillon-" + std::to_string(size) + ".png");
    if (fs::is_regular_file(file, ec)) files.push_back(file.string());
  }
  return files;
}

namespace {
// Whether an argument before "--" passes the test.
template <class Test>
bool AnOptionIs(int argc, char** argv, Test test) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") break;
    if (test(argument)) return true;
  }
  return false;
}
}  // namespace

bool AsksToQuitOnceStarted(int argc, char** argv) {
  return AnOptionIs(argc, argv, [](const std::string& argument) { return argument == kStartAndQuitOption; });
}

bool KeepsItsOwnProcess(int argc, char** argv) {
  return AnOptionIs(argc, argv, [](const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; });
}

std::vector<fs::path> CommandLineFiles(int argc, char** argv) {
  std::vector<fs::path> files;
  for (const fs::path& file : TApplication::FilesFromCommandLine(argc, argv)) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    files.push_back(ec ? file : absolute);
  }
  return files;
}

void OpenViewsResourceFile() {
  const fs::path resources = GetBundleResourcesFolder();
  std::error_code ec;
  if (!fs::is_directory(resources, ec)) ThrowCException(fnfErr, 0, resources.string());
  const ResFileRefNum refNum = OpenResourceFileOrThrow(resources / kViewsResourceFileName, fsRdPerm);
  UseResFile(refNum);
}

void RegisterProgramClasses() {
  // Each unit registers its classes by name (the first registration of a name wins). Units of
  // modules that are not part of the program yet are named where they join, in order.
  RegisterNameChooserClasses();  // TNameList, TNameChooserView, TNameListView, TMenuListView
  BuildResidueTables();
  //   The analysis framework: the table results and the result-table views first, then:
  RegisterTableResultsClasses();
  RegisterResultTableViewClasses();
  RegisterTableResultsViewClasses();
  RegisterTableBrowserClasses();
  SetTableBrowserRunner(&RunTableBrowser);
  RegisterAnalysisFrameworkClasses();  // TAnalysis to TSequenceStream, and the title format
  //   TAxisFormat with the axis classes, TGraphResults, the graph output parts and the graph-selection adorner; then the analyses'
  //   parameter classes (TChouFasmanArgs to TTestCodeArgs), with the sequence transforms:
  RegisterDnaTransformClasses();
  RegisterCompositionClasses();  // composition along the sequence, base and amino-acid composition
  RegisterProfileClasses();      // the sliding-window profiles and their results view
  RegisterRestrictionClasses();  // the restriction map, its enzyme lists, results and view
  RegisterPrositeClasses();      // the PROSITE motif search and pattern find, their files, results and views
  RegisterCleavageClasses();     // the protein cleavage, the protease list, its results and view
  RegisterSegmentSearchClasses();  // finding sequence segments, the repeats, their tables
  RegisterCodingRegionClasses();  // ORFs, codon preference, the coding test and GC coding
  RegisterComparisonClasses();   // dot matrices, global alignment and the other comparisons
  InstallForeignAddressQuestion();  // stored BLAST results ask before opening other hosts
  RegisterInternetResultsViewClasses();  // the figure of an older network request's exchange
  RegisterPhysCharClasses();     // physical characteristics, the pH titration, its results and view
  RegisterSecondaryStructureClasses();  // Chou-Fasman and Garnier-Robson, their views and older names
  RegisterHelicalWheelClasses();  // the helical wheel, its results, display parts and preferences
  RegisterSummaryResultsClasses();  // TSummaryResults, TLocationList, TSummaryList
  SetSummaryResultsMaker(&MakeSummaryResults);
  //   the internet analyses, TInternetResults, TWebPageResults; then
  //   TControlPanelItem:
  RegisterControlPanelItemClasses();
  RegisterCopyableClasses();  // TCloneableList
  RegisterTableInfoClasses();  // TTableInfoView
  RegisterDialogControlClasses();  // TNeedsCharsEditText to TCheckBoxCluster, TPrimaryWindow
  RegisterPrimaryWindowClasses();
  RegisterItemListViewClasses();
  RegisterInfoViewClasses();
  RegisterPanelScrollerClasses();
  RegisterDragDropWindowClasses();
  RegisterHierarchicalPopupClasses();
  RegisterMenuWindowClasses();
  RegisterFormatViewClasses();  // TNumericFormatDialog, TColorListView
  RegisterClusterDialogClasses();  // TMultiCheckBoxCluster, TColorIndicatorView
  RegisterStyleSheetClasses();  // TStyleNameWindow
  RegisterFontPanelClasses();
  RegisterFigureClasses();  // the graphic-frame controls, TChildView and the figures
  //   TAliasIcon joins here.
  CreateDeclinedAliasList();
  //   TAlignmentDialog, the appendix dialogs and TAnalysisView join here; the text views, the
  //   ruler, text boxes, page layouts, TParentView and TNotebookView:
  RegisterNotebookClasses();
  InstallDocumentFormatTable();
  CreateSelectionFormat();
  //   TFindDialogView, TDataView, TFeatureView, TSequenceView, TSequenceViewer and TTableView
  //   join here.
  RegisterTableViewClasses();  // TTableDataView, its panes, entry and the codon panes
  RegisterTableDataClasses();  // TTableData
  RegisterSequenceInfoClasses();  // TSequenceInfoView
  DeleteLeftoverTokenFiles();
  //   TMonitorDialogView, TSearchDialogView, the editor's side panes and panes,
  //   TSequenceEditorView, TSequenceFeatureView, TSequenceDocumentView, TNameList, TFilterArgs and
  //   TEditSpeechDialog join here; until the editor comes, the documents show their sequences in
  //   a list:
  RegisterSequenceDocumentClasses();  // the document kinds, the sequence editor, TScoreAdornmentDialog
  RegisterCommandKeyBehaviors();  // TCmdKeyBehavior
  RegisterHelpViewClasses();  // THelpView, TAnalysisReferenceView
  RegisterTableServerClasses();  // TTableChooser, TTableListView
  RegisterDependentControlClasses();
  RegisterControlPanelClasses();
  RegisterSequenceClasses();
  RegisterSequenceSpecifierClasses();
  RegisterSequenceSpecifierViewClasses();  // the input panel's views
  RegisterFiledTableClasses();  // TFiledTable and the codon tables
  InstallSavedTableChooserWindow();
  //   TAnalysisArgs joined with the framework's classes above.
  RegisterAnalysisServerClasses();  // TAnalysisSetup, TAnalysisChooser, TAnalysisMonitorView
  BuildAnalysisPrototypes();  // one parameters object per analysis the program has
  //   TTableListView joins here.
}

void ReportWritesPastTheFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

void KeepFreedMemoryForReuse() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
