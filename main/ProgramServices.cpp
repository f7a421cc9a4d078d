#include "main/ProgramServices.h"

#include "analysis/AnalysisScheduler.h"
#include <filesystem>
#include "analysis/AnalysisServer.h"
#include "app/DocumentAlias.h"
#include "app/DocumentKinds.h"
#include "app/Preferences.h"
#include "app/Quillon.h"
#include "app/StyledCommentCodec.h"
#include "notebook/DrawingTools.h"
#include "notebook/NotebookImporter.h"
#include "notebook/NotebookRegistration.h"
#include "notebook/NotebookSearcher.h"
#include "platform/core/Exceptions.h"
#include "platform/files/File.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceTextFiles.h"
#include "tables/TableServer.h"
#include "ui/AliasResolutionRulesDialog.h"
#include "ui/DocumentView.h"
#include "ui/FormatMenus.h"
#include "ui/ViewKinds.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceDocumentServices.h"
#include "sequence_editor/SequenceSearch.h"
#include "sequence_editor/TypingMonitor.h"

namespace {

// The application's documents as references between documents see them.
class CApplicationDocumentOpener : public MDocumentOpener {
 public:
  MDocumentReferences* FindOpenDocument(const FSSpec& file) override {
    TApplication* app = GetApplication();
    const std::filesystem::path path = PathOfSpec(file);
    if (app == nullptr || path.empty()) return nullptr;
    return dynamic_cast<MDocumentReferences*>(app->FindDocumentForFile(path));
  }
  MDocumentReferences* OpenDocument(const FSSpec& file) override {
    TApplication* app = GetApplication();
    Require(app != nullptr);
    const std::filesystem::path path = PathOfSpec(file);
    std::unique_ptr<TFile> document(app->MakeFile(cOpen));
    FailFileError(document->SpecifyPath(path), path);
    if (!document->Exists()) FailFileError(fnfErr, path);
    document->ReadTypeAndCreator();
    auto* references = dynamic_cast<MDocumentReferences*>(app->OpenOld(cOpen, document.release()));
    if (references == nullptr) FailFileError(badFileFormat, path);
    return references;
  }
};

CApplicationDocumentOpener gDocumentOpener;

// Find and replace in notebooks; made with the services.
std::unique_ptr<TNotebookSearcher> gNotebookSearcher;

// The drawing tools made with the services; a failure to make them leaves notebooks without
// tools rather than the program without a start.
void SetUpDrawingTools() {
  try {
    SetUpToolPrototypes();
  } catch (const CException_AC& e) {
    if (TApplication* application = GetApplication(); application != nullptr && !e.IsSilent())
      application->ShowError(e.GetError(), e.GetMessage(), e.GetDetail());
  }
}

// Runs the analyses; made with the services and deleted last.
std::unique_ptr<TAnalysisScheduler> gScheduler;
// The Analysis menu and the setups; a behaviour of the application while the services exist.
std::unique_ptr<TAnalysisServer> gServer;
// Find in sequence, for the front sequence document.
std::unique_ptr<TSequenceSearcher> gSearcher;

// A document view made from a view resource for a document, without superview.
TDocumentView* MakeDocumentViewFromResource(ResID resource, TDocument* document) {
  TView* view = DoCreateViews(resource, document, nullptr);
  if (auto* documentView = dynamic_cast<TDocumentView*>(view)) return documentView;
  delete view;
  return nullptr;
}

OSErr EncodeJPEG(const uint32_t* pixels, int32_t rowBytes, int32_t width, int32_t height, const std::string& path) {
  if (pixels == nullptr || width <= 0 || height <= 0 || rowBytes < width * 4) return paramErr;
  CPixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(pixels) + size_t(y) * size_t(rowBytes));
    for (int32_t x = 0; x < width; ++x) image.pixels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | row[x];
  }
  return WriteImageFile(image, "JPEG", std::filesystem::path(path));
}

}  // namespace

CProgramServices& GetProgramServices() {
  static CProgramServices services;
  return services;
}

void CProgramServices::MakeServices(TQuillon& application) {
  // The managers and servers, in this order, join here as their modules become part of the
  // program:
  // The analysis scheduler, a co-handler of the application that executes the runs' bodies
  // and delivers delayed notifications from its idle time:
  gScheduler = std::make_unique<TAnalysisScheduler>();
  gScheduler->Install();
  // The table server TTableServer, appended to the application's behaviours:
  gTableServer = new TTableServer;
  application.AddBehavior(gTableServer);
  //   the analysis server, appended to the application's behaviours:
  gServer = std::make_unique<TAnalysisServer>();
  application.AddBehavior(gServer.get());
  //   the format manager TFormatManager and the style-sheet manager TStyleSheetManager (ui):
  MakeFormatMenus();
  //   the sequence searcher TSequenceSearcher and the typing monitor TSequenceMonitor (sequence
  //   editor; the monitor is a co-handler of the application, deleted with the others when the
  //   application terminates), the notebook searcher TNotebookSearcher (notebooks):
  gSearcher = std::make_unique<TSequenceSearcher>();
  (new TSequenceMonitor)->Install();
  gNotebookSearcher = std::make_unique<TNotebookSearcher>();
  //   the drawing tools: the prototype list, the tool extensions and the palette.
  SetUpDrawingTools();
}

void CProgramServices::DeleteServices(TQuillon& application) {
  // In this order, each when it exists: the table server and then the analysis server taken out
  // of the application's behaviours; the notebook searcher, the sequence searcher, the
  // style-sheet manager, the format manager, the analysis server, the table server and the
  // analysis scheduler deleted.
  if (gTableServer != nullptr) application.RemoveBehavior(gTableServer);
  if (gServer != nullptr) application.RemoveBehavior(gServer.get());
  // The tools, when the application's freeing of its resources did not take them down (a run that
  // never reached its event loop's end).
  TearDownToolPrototypes();
  FreeToolPrototypes();
  gNotebookSearcher.reset();
  DeleteFormatMenus();
  gSearcher.reset();
  // Terminate deleted the monitor with the other co-handlers; without it, it goes here.
  delete GetSequenceMonitor();
  gServer.reset();
  delete gTableServer;
  gTableServer = nullptr;
  if (gScheduler != nullptr) gScheduler->AbortAllRuns();
  gScheduler.reset();
}

bool CProgramServices::DoApplicationCommand(CommandNumber command) { return DoFormatApplicationCommand(command); }
void CProgramServices::EnableApplicationCommands() { EnableFormatApplicationCommands(); }
void CProgramServices::Resume() {
  FormatMenusResume();
  // Setups saved or deleted meanwhile (by another copy of the program) show in the menu.
  if (gServer != nullptr) gServer->RebuildSetupsMenu();
  if (gTableServer != nullptr) gTableServer->CountTables();
}
void CProgramServices::Terminate() {
  // Runs still queued when the program ends stop at their next yield point.
  if (gScheduler != nullptr) gScheduler->AbortAllRuns();
  FormatMenusTerminate();
}
void CProgramServices::TearDownDrawingTools() { TearDownToolPrototypes(); }
void CProgramServices::FreeDrawingPrototypes() { FreeToolPrototypes(); }
void CProgramServices::DataFolderWillMove() {
  // The tool extensions live in the data folder: they are saved and let go, and read again from
  // the new place.
  TearDownToolPrototypes();
  FormatMenusDataFolderWillMove();
}
void CProgramServices::DataFolderMoved() {
  SetUpDrawingTools();
  FormatMenusDataFolderMoved();
}

TView* CProgramServices::MakeClipboardView(TDocument& document, int16_t viewKind, CStream_AC& stream) {
  if (viewKind < 1 || viewKind > kLastViewKind) return nullptr;
  std::unique_ptr<TDocumentView> view(MakeDocumentViewFromResource(ViewKindToResourceID(viewKind), &document));
  if (!view) return nullptr;
  view->SetStoredKind(viewKind);
  view->ReadFrom(stream);
  return view.release();
}

TView* CProgramServices::MakeClipboardViewFromScrap() { return MakeSequenceClipViewFromScrap(); }

bool CProgramServices::ShowAliasResolutionRulesDialog() {
  ::ShowAliasResolutionRulesDialog();
  return true;
}

bool CProgramServices::ImportFiles(CommandNumber command) {
  if (command == kImportNotebookCommand) return RunNotebookImportCommand();
  return RunSequenceImportCommand(command);
}

std::string CProgramServices::SequenceFileFormatName(TFile& file) {
  if (!file.HasLocation()) return {};
  file.ReadTypeAndCreator();
  const int32_t format = ClassifySequenceFile(file.GetFileType(), file.GetSpec());
  if (format == kSeqFormatNone || format == kSeqFormatUnrecognised) return {};
  return GetIndString(kSequenceFormatNames, int16_t(format));
}

void InstallProgramHooks() {
  SetViewFromResourceMaker(&MakeDocumentViewFromResource);
  SetJPEGEncoder(&EncodeJPEG);
  SetDocumentOpener(&gDocumentOpener);
  InstallTextEngineCommentCodec();
  InstallNotebookServicesOfProgram();
  InstallSequenceDocumentServices();
  SetQuillonServices(&GetProgramServices());
  InstallDialogFolderMemory();
}

void RemoveProgramHooks() {
  RemoveDialogFolderMemory();
  SetQuillonServices(nullptr);
  RemoveNotebookServicesOfProgram();
  RemoveSequenceDocumentServices();
  SetDocumentOpener(nullptr);
  SetJPEGEncoder({});
  SetViewFromResourceMaker({});
}
