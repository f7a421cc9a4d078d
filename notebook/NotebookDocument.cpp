#include "notebook/NotebookDocument.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <utility>

#include "app/DocumentKinds.h"
#include "app/StorageErrors.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "notebook/ProseCommands.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileTypes.h"
#include "platform/files/Files.h"
#include "platform/files/SafeWrite.h"
#include "platform/framework/Application.h"
#include "platform/framework/Command.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/ChildView.h"
#include "ui/Shapes.h"

namespace {

constexpr int16_t kNotebookStreamKind = 3;
constexpr ResID kConfirmAlert = 1001;
constexpr ResID kLostCharactersAlert = 1002;
constexpr int16_t kPrintAppendixesItem = 50;

// The notebook's plain text (UTF-8, paragraphs ended by returns) as a text file of the system
// (lines ended by line feeds), and a text file as the notebook's text: its characters that Mac OS
// Roman lacks in Symbol-font runs, what cannot be kept left out and counted.
std::string ToExportedText(std::string utf8) {
  std::replace(utf8.begin(), utf8.end(), '\r', '\n');
  return utf8;
}

StoredText FromImportedText(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i] == '\n' ? '\r' : bytes[i]);
  }
  return UTF8ToStoredText(text);
}

}  // namespace

// ---- the printer ------------------------------------------------------------------------------

TNotebookPrinter::TNotebookPrinter(TDocument* document, TNotebookView* view)
    : TStdPrintHandler(document, view, true, true), fNotebook(view) {}

int16_t TNotebookPrinter::CountPages() {
  const PageLayout& layout = fNotebook->GetPageLayout();
  const int64_t pages = int64_t(CountSheetsDown(layout)) * layout.pageCount * CountSheetsAcross(layout);
  return int16_t(std::clamp<int64_t>(pages, 0, 0x7FFF));
}

VRect TNotebookPrinter::GetPageArea(int16_t page) {
  if (page < 1 || page > CountPages()) return VRect{};
  const PageLayout& layout = fNotebook->GetPageLayout();
  const VPoint origin = GetSheetOrigin(layout, page);
  return VRect{origin.v, origin.h, origin.v + PrintableHeight(layout), origin.h + PrintableWidth(layout)};
}

void TNotebookPrinter::SetCurrentPage(int16_t page) { TStdPrintHandler::SetCurrentPage(page); }

void TNotebookPrinter::SetPrintInfo(const TPrintInfo& info) {
  TStdPrintHandler::SetPrintInfo(info);
  fNotebook->PrintSetupChanged();
}

TPrintInfo TNotebookPrinter::GetJobPrintInfo() {
  TPrintInfo info = GetPrintInfo();
  const PageLayout& layout = fNotebook->GetPageLayout();
  const VRect paper = info.GetPaperRect();
  if (paper.Height() != layout.paperHeight || paper.Width() != layout.paperWidth) {
    // Another paper: its name is the printing system's to give.
    const bool landscape = layout.paperWidth > layout.paperHeight;
    info.SetOrientation(landscape ? TPrintInfo::kLandscape : TPrintInfo::kPortrait);
    info.SetPaper(std::string(), landscape ? layout.paperWidth : layout.paperHeight,
                  landscape ? layout.paperHeight : layout.paperWidth);
  }
  info.SetMargins(std::max(0, layout.insets.top), std::max(0, layout.insets.left), std::max(0, -layout.insets.bottom),
                  std::max(0, -layout.insets.right));
  info.SetScale(100);
  info.Validate();
  return info;
}

void TNotebookPrinter::Print(const CPrintJobSettings& settings) {
  // A figure being worked in shows what the work needs (scroll bars over its edges) in place of
  // what it shows otherwise (a map's note of the residues it shows), and is drawn over the text:
  // the notebook prints as it shows with no figure worked in, and the figure is worked in again
  // after, with its selection as it was.
  TChildView* worked = fNotebook->GetTargetChild();
  std::string selection;
  if (worked != nullptr) {
    CMemoryStream_AC saved;
    worked->WriteSelection(saved);
    selection = saved.BytesAsString();
    fNotebook->SetTargetChild(nullptr);
  }
  ScopeGuard workAgain([&] {
    if (worked == nullptr) return;
    // Runs while a failed print unwinds too: a figure that cannot be worked in again stays as it
    // printed, which the user puts right with a click, rather than ending the program.
    try {
      fNotebook->SetTargetChild(worked);
      CMemoryStream_AC saved(selection);
      worked->ReadSelection(saved, true);
    } catch (...) {
    }
  });
  const int32_t zoom = fNotebook->GetScale();
  if (zoom != kMagnification100) {
    fSavedMagnification = zoom;
    fNotebook->SetScale(kMagnification100, false);
  }
  ScopeGuard restore([&] {
    if (fSavedMagnification != 0 && fSavedMagnification != kMagnification100) fNotebook->SetScale(fSavedMagnification, false);
    fSavedMagnification = 0;
  });
  // The pages are counted from the whole text laid out, not from the height estimated for the
  // part not shown yet, which may leave the last pages unprinted.
  if (StyledDoc doc = fNotebook->GetDoc()) ProseTextHeight(doc, true);
  fNotebook->AdjustFrame();
  TStdPrintHandler::Print(settings);
}

bool TNotebookPrinter::HandlePrintCommand(CommandNumber command) {
  if (command == cShowBreaks) return true;
  if (command == cPrintWithAppendixes) {
    ParamText(GetIndString(kNotebookStrings, kPrintAppendixesItem));
    if (Alert(kConfirmAlert) != 1) return true;
    TStdPrintHandler::HandlePrintCommand(cPrint);
    if (TAppendixList* appendixes = fNotebook->GetAppendixes())
      for (int32_t n = 1; n <= appendixes->GetCount(); ++n) {
        TChildView* figure = appendixes->GetFigure(n);
        if (figure == nullptr) RequireThrow();
        figure->PrintFigure();
      }
    return true;
  }
  return TStdPrintHandler::HandlePrintCommand(command);
}

void TNotebookPrinter::EnablePrintCommands() {
  TStdPrintHandler::EnablePrintCommands();
  EnableCheck(cShowBreaks, false, false);
}

// ---- the document -----------------------------------------------------------------------------

TNotebookDocument::TNotebookDocument(TFile* file) : TViewDocument(file, kNotebookDocumentKind) {
  SetFileType(kNotebookFileType);
  SetCreator(kApplicationSignature);
  SetIdentifier(kNotebookViewID);
}

TNotebookDocument::~TNotebookDocument() {
  TDispatcher::RunReportingLater([this] { CloseWindows(); });
}

void TNotebookDocument::RefuseDamagedNotebook() {
  if (TFile* file = GetFile(); file != nullptr && file->HasLocation()) RefuseDamagedFile(*file);
  FailDamagedDocument("the notebook's pages cannot be read");
}

TWindow* TNotebookDocument::NewNotebookWindow(TNotebookView*& view) {
  TWindow* window = NewTemplateWindow(kNotebookWindow, this);
  if (window == nullptr) ThrowCException(memFullErr);
  // Closing runs in a guard's destructor: what fails in it is told later.
  ScopeGuard close([window] { TDispatcher::RunReportingLater([window] { window->Close(); }); });
  view = dynamic_cast<TNotebookView*>(window->FindSubView(kNotebookViewID));
  if (view == nullptr) ThrowCException(memFullErr);
  new TNotebookPrinter(this, view);
  close.Disarm();
  return window;
}

void TNotebookDocument::ReadPages(TNotebookView& view) {
  if (fNotebookStreamID == 0) {
    view.PrintSetupChanged();
    return;
  }
  uint16_t id = fNotebookStreamID;
  std::unique_ptr<TBlockStream> stream = NewBlockStream(id, kNotebookStreamKind);
  view.ReadFrom(*stream);
}

void TNotebookDocument::MakeViews(bool) {
  TNotebookView* view = nullptr;
  AddWindow(NewNotebookWindow(view));
  fNotebookView = view;
  try {
    ReadPages(*view);
  } catch (const CException_AC& e) {
    // What the user was told already, and a lack of memory, are no damage.
    if (e.IsSilent() || e.GetError() == memFullErr) throw;
    RefuseDamagedNotebook();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    RefuseDamagedNotebook();
  }
}

void TNotebookDocument::WriteDocumentData(CStream_AC& main) {
  if (fNotebookView != nullptr) {
    std::unique_ptr<TBlockStream> stream = NewBlockStream(fNotebookStreamID, kNotebookStreamKind);
    stream->SetPosition(0);
    const std::set<uint16_t>& leftOut = StreamsLeftOut();
    if (leftOut.empty()) fNotebookView->WriteTo(*stream);
    else fNotebookView->WriteLeavingOut(*stream, [&](TChildView& figure) { return figure.KeepsDataInStreams(leftOut); });
    // A shorter notebook leaves nothing of the longer one behind.
    stream->SetSize(stream->GetPosition());
  }
  TViewDocument::WriteDocumentData(main);
  main.WriteShort(int16_t(fNotebookStreamID));
}

std::set<uint16_t> TNotebookDocument::StreamsWrittenAnew() {
  std::set<uint16_t> streams = TViewDocument::StreamsWrittenAnew();
  if (fNotebookView != nullptr && fNotebookStreamID != 0) streams.insert(fNotebookStreamID);
  return streams;
}

namespace {

// The figures that keep data in the streams, within the figure as it stands: a group's members
// (each named, the whole ones written), a placeholder's original; with each one's bounds in the
// container's coordinates.
void CollectFiguresUsing(TChildView& figure, const std::set<uint16_t>& streams, const VPoint& origin,
                         std::vector<std::pair<TChildView*, VRect>>& found) {
  const VRect bounds = figure.GetBounds();
  if (auto* group = dynamic_cast<TGroupView*>(&figure); group != nullptr && !group->GetMembers().empty()) {
    for (TChildView* member : group->GetMembers())
      CollectFiguresUsing(*member, streams, VPoint{origin.v + bounds.top, origin.h + bounds.left}, found);
    return;
  }
  if (auto* placeholder = dynamic_cast<TSubstituteView*>(&figure); placeholder != nullptr && !placeholder->IsOriginal()) {
    TChildView* original = placeholder->GetOriginal();
    // The original stands where its placeholder does.
    const VRect at = original->GetBounds();
    CollectFiguresUsing(*original, streams, VPoint{origin.v + bounds.top - at.top, origin.h + bounds.left - at.left}, found);
    return;
  }
  if (!figure.KeepsDataInStreams(streams)) return;
  VRect placed = bounds;
  OffsetVRect(placed, origin.h, origin.v);
  found.emplace_back(&figure, placed);
}

}  // namespace

std::optional<std::vector<std::string>> TNotebookDocument::PartsUsingStreams(const std::set<uint16_t>& streams) {
  std::vector<std::string> names;
  if (streams.empty() || fNotebookView == nullptr) return names;
  // A figure is found by its kind, its name when it has one, and where it stands (Mac OS Roman,
  // as the alert's other words).
  auto name = [](TChildView& figure, const std::string& where) {
    std::string text = figure.GetDescription();
    const Str255 own = figure.GetInfo() != nullptr ? figure.GetInfo()->GetName() : Str255{};
    if (!own.empty()) text += " \xD2" + own + "\xD3";
    return text + " " + where;
  };
  const PageLayout& layout = fNotebookView->GetPageLayout();
  std::vector<std::pair<TChildView*, VRect>> found;
  for (TChildView* figure : fNotebookView->GetChildren()) CollectFiguresUsing(*figure, streams, VPoint{}, found);
  for (const auto& [figure, bounds] : found)
    names.push_back(name(*figure, "on page " + std::to_string(GetPageNumberAt(layout, bounds.top))));
  if (const TAppendixList* appendixes = fNotebookView->GetAppendixes())
    for (int32_t n = 1; n <= appendixes->GetCount(); ++n) {
      found.clear();
      if (TChildView* figure = appendixes->GetAppendix(n)) CollectFiguresUsing(*figure, streams, VPoint{}, found);
      for (const auto& [figure, bounds] : found) names.push_back(name(*figure, "among the appendixes"));
    }
  return names;
}

void TNotebookDocument::ExchangeContent(CContent& content) noexcept {
  std::swap(fNotebookStreamID, static_cast<NotebookContent&>(content).notebookStreamID);
  TViewDocument::ExchangeContent(content);
}

namespace {

// A window of pages read for a revert that does not take place goes once the revert is over. Its
// figures hold nothing typed (what a figure's text pane holds came from the file): they drop it
// rather than store it, for their sequences' streams are the document's own, not the file's.
void CloseWindowReadAside(TWindow* window) {
  TDispatcher::RunReportingLater([window] {
    window->DropPendingEdits();
    window->Close();
  });
}

}  // namespace

void TNotebookDocument::ReadContentAside() {
  TViewDocument::ReadContentAside();
  // The pages go into a window of their own; the document's window stays as it is meanwhile.
  TNotebookView* view = nullptr;
  TWindow* window = NewNotebookWindow(view);
  ScopeGuard close([window] { CloseWindowReadAside(window); });
  // The view is the notebook's while it is read (the ids its figures hold are the document's).
  TNotebookView* shown = std::exchange(fNotebookView, view);
  ScopeGuard showing([this, shown] { fNotebookView = shown; });
  view->SetReopensStoredAppendixes(false);
  ReadPages(*view);
  view->SetReopensStoredAppendixes(true);
  close.Disarm();
  fRevertWindow = window;
  fRevertView = view;
}

void TNotebookDocument::ReadDocumentData(CStream_AC& main) {
  TViewDocument::ReadDocumentData(main);
  const int16_t id = main.ReadShort();
  if (id < 0) ThrowCException(badFileFormat);
  fNotebookStreamID = uint16_t(id);
}

TScroller* TNotebookDocument::GetScrollingView() {
  return fNotebookView != nullptr ? fNotebookView->GetScroller(true) : nullptr;
}

bool TNotebookDocument::IsUniqueIDUsed(int32_t id) {
  return fNotebookView != nullptr && fNotebookView->FindChildById(id) != nullptr;
}

TFile* TNotebookDocument::MakeFileForCommand(CommandNumber command) {
  if (command == kNewCommand || command == kImportNotebookCommand) command = kNewNotebookCommand;
  else if (command == kOpenCommand) command = kOpenNotebookCommand;
  else if (command >= cSave && command <= cSaveCopy) command = kNotebookFileCommand;
  return TViewDocument::MakeFileForCommand(command);
}

bool TNotebookDocument::DoMenuCommand(CommandNumber command) {
  if (command == cExportText || command == cExportAllText || command == cExportNotebookText) {
    ExportAsText();
    return true;
  }
  if (command == cPrintWithAppendixes) {
    if (fNotebookView != nullptr)
      if (auto* printer = dynamic_cast<TNotebookPrinter*>(fNotebookView->GetBehaviorWithIdentifier('prnt')))
        printer->HandlePrintCommand(cPrintWithAppendixes);
    return true;
  }
  return TViewDocument::DoMenuCommand(command);
}

void TNotebookDocument::EnableMenuCommands() {
  TViewDocument::EnableMenuCommands();
  Enable(cExportMenu, true);
  Enable(cExportNotebookText, true);
  Enable(cPrintWithAppendixes, GetPrintHost() != nullptr && fNotebookView != nullptr);
}

void TNotebookDocument::Close(bool doNotAsk) {
  TViewDocument::Close(doNotAsk);
  CloseWindows();
  fNotebookView = nullptr;
}

void TNotebookDocument::CloseWindows() {
  if (fNotebookView != nullptr) fNotebookView->WillClose();
  TViewDocument::CloseWindows();
  // The windows took the view with them.
  fNotebookView = nullptr;
}

void TNotebookDocument::FreeData() {
  // The notebook's pages are its views: they go with its windows.
  CloseWindows();
  TViewDocument::FreeData();
}

void TNotebookDocument::Revert() {
  // A window of pages read for a revert that fails goes.
  ScopeGuard drop([this] {
    fRevertView = nullptr;
    if (TWindow* window = std::exchange(fRevertWindow, nullptr)) CloseWindowReadAside(window);
  });
  TViewDocument::Revert();
  if (fRevertWindow == nullptr) return;
  // The document's window closed with its data (FreeData): the pages read take its place.
  AddWindow(std::exchange(fRevertWindow, nullptr));
  fNotebookView = std::exchange(fRevertView, nullptr);
  // The appendixes stored open open again as they do with the file: before the pages are shown,
  // which then come in front of them, where the notebook was when the revert was chosen (shown
  // after it, an appendix's window came in front of it).
  fNotebookView->ReopenStoredOpenAppendixes();
  ShowWindows();
}

void TNotebookDocument::RunCommandStep(const TCommand& command, const std::function<void()>& step) {
  // Copies, selections and scrolling change nothing: a caret stays where it is typed.
  TEventHandler* context = command.CausesChange() ? command.GetContext() : nullptr;
  RunAtomically([&] {
    if (context != nullptr) {
      TCommandStepEvent beginning(command);
      context->DispatchEvent(kCommandStepBeginningEvent, nullptr, &beginning);
    }
    step();
  });
}

bool TNotebookDocument::IsNotebookFile(TFile& file) {
  file.ReadTypeAndCreator();
  return file.GetFileType() == kNotebookFileType;
}

void TNotebookDocument::ImportTextFile(CommandNumber, TFile& file) {
  if (fNotebookView == nullptr) RequireThrow();
  FailFileError(file.OpenFile(), file);
  ScopeGuard close([&] { file.CloseFile(); });
  int64_t length = 0;
  FailFileError(file.GetDataLength(length), file);
  std::string bytes(size_t(std::max<int64_t>(0, length)), '\0');
  int64_t count = length;
  if (length > 0) FailFileError(file.ReadDataAt(0, bytes.data(), count), file);
  const StoredText text = FromImportedText(bytes);
  // An edit of the text as typing and pasting are: Undo takes it out again, and what Redo could do
  // before it (an undone step at an offset the imported text may now hold) ends. The command
  // counts the change, so closing offers to save it.
  TApplication* application = GetApplication();
  if (application == nullptr) RequireThrow();
  application->PerformCommand(new TProseAppendCommand(kImportNotebookCommand, fNotebookView, text));
  TellDependents(kTextImportedChange, this);
  const std::string lost = DescribeLeftOutCharacters(text, "\xD2" + file.GetName() + "\xD3");
  if (!lost.empty()) {
    ParamText(lost);
    CautionAlert(kLostCharactersAlert);
  }
}

std::string TNotebookDocument::DefaultExportName() const { return NameWithExtension(GetTitle().substr(0, 251), "txt"); }

void TNotebookDocument::WriteTextExport(const std::filesystem::path& file) {
  if (fNotebookView == nullptr) RequireThrow();
  const std::string exported = ToExportedText(fNotebookView->PlainTextUTF8());
  WriteFileSafely(file, exported.data(), exported.size(), 'TEXT', kUnknownType);
}

void TNotebookDocument::ExportAsText() {
  CFileDialogOptions options;
  if (TApplication* application = GetApplication()) options = application->GetSaveDialogOptions(cExportNotebookText);
  options.command = cExportNotebookText;
  options.windowTitle = "Export as Text File";
  options.message = "Export as text file...";
  options.defaultName = DefaultExportName();
  options.saveType = 'TEXT';
  options.own = {this, OwnFileChoice::kIsExportedOnto};
  std::filesystem::path file;
  if (!ChooseSaveFile(options, file)) return;
  try {
    WriteTextExport(file);
  } catch (const CException_AC& e) {
    // The user hears why the export failed; the notebook is unchanged.
    if (e.IsSilent()) return;
    TApplication* application = GetApplication();
    if (application == nullptr) throw;
    application->ReportFailure(e);
  }
}

void RegisterNotebookDocumentMaker() {
  RegisterDocumentMaker(DocumentKind::kNotebook, [](TFile* file) -> TViewDocument* { return new TNotebookDocument(file); });
  // A notebook's data is the id of the stream that holds its pages (ReadDocumentData), nothing
  // more: a sequence document's holds its tree and settings.
  RegisterDocumentRecognizer(DocumentKind::kNotebook, [](CStream_AC& data, DocumentKind) {
    return data.GetSize() == 2 && data.ReadShort() >= 0;
  });
}
