#include "main/Startup.h"
#include "ui/FigureRegistration.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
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
#include "analyses/protein/PrositeConvert.h"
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
#include "platform/qt/QtPlatform.h"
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

namespace {

// Whether alerts can be shown in windows yet.
bool gAlertsReady = false;

// The start-up alerts as they are shown when the views resource file, which holds them, could
// not be read.
AlertContent StartupAlertFallback(short id) {
  AlertContent alert;
  alert.kind = kStopAlert;
  alert.buttons = {"Quit"};
  alert.message = id == kStartupMemoryAlert
                      ? "Quillon cannot start: there is not enough memory, or the information file of its bundle "
                        "(Info.plist) is missing or has no name in it.\r^0"
                      : "Quillon cannot start because a part of it is missing or damaged. Installing it again may "
                        "help.\r^0";
  return alert;
}

// The reason shown in a start-up alert: the error's description and what it concerns.
std::string FailureReason(int32_t error, const std::string& detail) {
  std::string reason = error != 0 ? DescribeError(error) : std::string();
  if (!detail.empty()) reason = reason.empty() ? detail : reason + " (" + detail + ")";
  if (!reason.empty()) {
    reason[0] = char(std::toupper(uint8_t(reason[0])));
    if (reason.back() != '.' && reason.back() != ')') reason += '.';
  }
  return UTF8ToMacRoman(reason);
}

void ReportStartupFailure(short alertID, const std::string& reason) {
  std::fprintf(stderr, "Quillon cannot start (alert %d): %s\n", int(alertID), MacRomanToUTF8(reason).c_str());
  if (!gAlertsReady) {
    SysBeep(2);
    return;
  }
  // Before the application exists, a plain framework application hosts the alert's modal loop.
  std::unique_ptr<TApplication> host;
  if (TDispatcher::Get() == nullptr) host = std::make_unique<TApplication>();
  ParamText(reason);
  AlertOrFallback(alertID, StartupAlertFallback(alertID));
}

}  // namespace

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

bool AsksToQuitOnceStarted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") break;
    if (argument == kStartAndQuitOption) return true;
  }
  return false;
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

namespace {

int RunSteps(int argc, char** argv) {
  std::unique_ptr<TQuillon> application;
  ReportWritesPastTheFileSizeLimit();
  try {
    // 1. The framework: the window system, the alerts in windows, the framework's view classes.
    InitQtPlatform(argc, argv);
    InstallWindowedAlertPresenter();
    InstallMenuTablePopupLoader();
    gAlertsReady = true;
    RegisterFrameworkViewClasses();
    RegisterHIViewClasses();
    // 2. The bundle's name, which the desktop shows for the program, with its icon.
    ReadProgramBundleName();
    SetQtProgramIdentity(MacRomanToUTF8(GetBundleName()), kDesktopEntryName, ProgramIconFiles());
    // 3. The views resource file, which holds every view, string and alert of the program.
    OpenViewsResourceFile();
    // 4. The framework's services: the default print settings.
    GetDefaultPrintInfo();
    // 5. The preferences file and the data folders, with what a run killed part-way left there:
    //    the leftovers of safe writes cleared, a PROSITE installation's old files put back.
    InitPreferencesAndDataFolders();
    RecoverInterruptedPrositeInstall();
    // 6. The classes of every unit, and the hooks through which the lower modules reach the
    //    higher ones.
    RegisterProgramClasses();
    InstallProgramHooks();
    // 7. The signature of the control ids of the program's dialogs.
    SetProgramControlSignature(kApplicationSignature);
    // 8. The application.
    application = std::make_unique<TQuillon>();
    application->SetLaunchFiles(TApplication::FilesFromCommandLine(argc, argv));
    if (AsksToQuitOnceStarted(argc, argv)) application->PostQuitEvent();
    // 9. The event loop, until the user quits.
    application->RunApplication();
    // 10. The application and the managers it made.
    application.reset();
    // 11. The sequence tree kept from the last file read.
    FreeTreeCache();
    //   12. The list of sequence document views (sequence editor) is freed here once it exists.
  } catch (const CException_AC& e) {
    application.reset();
    if (e.GetError() == memFullErr)  // the alert's text says it all; the detail names the file
      ReportStartupFailure(kStartupMemoryAlert, FailureReason(0, e.GetDetail()));
    else
      ReportStartupFailure(kStartupFailureAlert, FailureReason(e.GetError(), e.GetDetail()));
    return 1;
  } catch (const std::exception& e) {
    application.reset();
    ReportStartupFailure(kStartupFailureAlert, UTF8ToMacRoman(e.what()));
    return 1;
  } catch (...) {
    application.reset();
    ReportStartupFailure(kStartupFailureAlert, {});
    return 1;
  }
  // 14. The default print settings are let go.
  GetDefaultPrintInfo().Reset();
  RemoveProgramHooks();
  return 0;
}

}  // namespace

int RunQuillon(int argc, char** argv) {
  const int status = RunSteps(argc, argv);
  // The window system goes while Qt still runs (not in the process's exit handlers, where Qt's
  // own state may already be gone).
  gAlertsReady = false;
  ShutdownQtPlatform();
  return status;
}
