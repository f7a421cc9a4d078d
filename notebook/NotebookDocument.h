// The notebook document: a view document (kind 'NTBK', files of type 'Ntbk', ".nbk") whose main
// stream carries, after the view document's data, the int16 id of one further block stream that
// holds the whole notebook view (text, figures, bookmarks, appendixes). Its window is view 10001,
// whose 'note' is the notebook view; a TNotebookPrinter prints the notebook sheet by sheet along
// its page layout. The document exports the notebook's text as a plain text file (its menu's
// Export Text, 1203; the export commands 1201 and 1202 are answered too) and appends text files
// for the importer. 1202 is also the File menu's Export All Sequences: the notebook handles it but
// does not enable it, so that item stays grey while a notebook is in front.
//
// A notebook view stream that cannot be opened or read makes the document fail to open: the file
// is named and called damaged, as other files that cannot be opened are (RefuseDamagedFile), and
// the failure is then silent. Exports and imports that fail are reported in an alert.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ViewDocument.h"
#include "ui/ViewPrinter.h"

class TNotebookView;

constexpr ResID kNotebookWindow = 10001;
constexpr ChangeID_AC kTextImportedChange = 1100;

enum : CommandNumber {
  cExportMenu = 1200,
  cExportText = 1201,
  cExportAllText = 1202,
  cExportNotebookText = 1203,  // the notebook menu's Export Text
  cPrintWithAppendixes = 250,
};

class TNotebookPrinter : public TStdPrintHandler {
 public:
  TNotebookPrinter(TDocument* document, TNotebookView* view);
  int16_t CountPages() override;
  VRect GetPageArea(int16_t page) override;
  void SetCurrentPage(int16_t page) override;
  void SetPrintInfo(const TPrintInfo& info) override;
  // The settings with the paper and printable area of the notebook's page layout, at 100 per
  // cent: each page prints one sheet whole at its place on the paper, as the notebook shows it,
  // also when the layout was made for other settings than the handler holds (a stored notebook
  // whose print settings are the defaults, a style's stored layout taken in the Page Layout
  // dialog).
  TPrintInfo GetJobPrintInfo() override;
  void Print(const CPrintJobSettings& settings) override;
  bool HandlePrintCommand(CommandNumber command) override;
  void EnablePrintCommands() override;

 private:
  TNotebookView* fNotebook;
  int32_t fSavedMagnification = 0;
};

class TNotebookDocument : public TViewDocument {
 public:
  explicit TNotebookDocument(TFile* file);
  ~TNotebookDocument() override;

  TNotebookView* GetNotebookView() const { return fNotebookView; }
  int16_t GetNotebookStreamID() const { return int16_t(fNotebookStreamID); }

  void MakeViews(bool forPrinting) override;
  void WriteDocumentData(CStream_AC& main) override;
  void ReadDocumentData(CStream_AC& main) override;
  TScroller* GetScrollingView() override;
  bool IsUniqueIDUsed(int32_t id) override;
  TFile* MakeFileForCommand(CommandNumber command) override;
  bool DoMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;
  void Close(bool doNotAsk = false) override;
  // The notebook view hands find and replace to another notebook before its window goes.
  void CloseWindows() override;
  // The windows close: the notebook's pages are its views.
  void FreeData() override;
  // The file and the pages are read into a new window on the side (ReadContentAside) before
  // anything is let go of: pages that cannot be read leave the notebook and its window as they
  // were. The document's window closes with its data, and the new one takes its place.
  void Revert() override;
  // A step of a command that changes data first tells the command's context, up its handler chain,
  // within the step's change (kCommandStepBeginningEvent): a sequence figure whose residues are
  // being typed in stores them and lets go of their row, unless the command is its text pane's
  // own, so that a refused step takes the typed row back with every other.
  void RunCommandStep(const TCommand& command, const std::function<void()>& step) override;

  static bool IsNotebookFile(TFile& file);
  // Appends the file's characters to the notebook's text; tells the dependents 1100.
  virtual void ImportTextFile(CommandNumber command, TFile& file);
  // Asks where to export the text and writes it (a failure is shown in an alert).
  virtual void ExportAsText();
  // Writes the notebook's plain text into the file (safely: it replaces the file whole).
  void WriteTextExport(const std::filesystem::path& file);
  // The name the export proposes: the title with ".txt" unless it ends so already.
  std::string DefaultExportName() const;

 private:
  // The notebook's pages cannot be read: its file is refused as damaged.
  [[noreturn]] void RefuseDamagedNotebook();
  // Window 10001 with its notebook view (stored in view) and the view's printer; not yet one of
  // the document's windows.
  TWindow* NewNotebookWindow(TNotebookView*& view);
  // The pages from the notebook's stream into the view; a new notebook (no stream) takes the
  // paper and printable area of the print settings.
  void ReadPages(TNotebookView& view);

 protected:
  // The notebook stream's id is read on the side in a revert; so are the pages, into a new window
  // kept until the revert puts it in place of the document's own.
  struct NotebookContent : ViewContent {
    uint16_t notebookStreamID = 0;
  };
  std::unique_ptr<CContent> NewContent() override { return std::make_unique<NotebookContent>(); }
  void ExchangeContent(CContent& content) noexcept override;
  void ReadContentAside() override;

  // After another program spoiled the notebook's file, Save As writes the notebook whole but for
  // the figures (on its pages and among its appendixes) that keep data in the streams lost: those
  // are named by their kind, their Get-Info name when they have one, and their page (or the
  // appendixes). The notebook's pages are written anew from the view.
  std::optional<std::vector<std::string>> PartsUsingStreams(const std::set<uint16_t>& streams) override;
  std::set<uint16_t> StreamsWrittenAnew() override;
  StorageMessage PartsLeftOutMessage() const override { return kMsgSavedWithoutFigures; }

 private:
  TNotebookView* fNotebookView = nullptr;
  uint16_t fNotebookStreamID = 0;
  // The window of the pages a revert read, and its view, until they take the old ones' place.
  TWindow* fRevertWindow = nullptr;
  TNotebookView* fRevertView = nullptr;
};

// Registers the notebook document maker for the document commands of notebooks.
void RegisterNotebookDocumentMaker();
