// The notebook importer (File > Import Text into Notebook…, command 25): a get-file dialog that
// offers text files and carries, in its custom area, a popup of the notebooks open when it
// starts ("Import into:"; its last item, New Notebook, stays last). Confirming hands the chosen
// file and notebook to the caller, which appends the file's text to that notebook, or to a new
// notebook when the popup names none. The dialog is modeless; each command makes an importer of
// its own, which deletes itself when its dialog ends.
//
// Each listed notebook is kept as a document reference, not as its title: two notebooks of one
// title each get their own text, and a notebook closed meanwhile is opened again from its file
// (one that was never saved cannot be, and the user is told). A failed import is shown to the
// user in an alert.
#pragma once

#include <memory>
#include <vector>

#include "platform/files/Files.h"
#include "ui/NibWindows.h"

class TDocumentAlias;
class TNavDialog;
class TNotebookDocument;
class NotebookImporter;
enum class NavMessage;
struct NavCallbackData;

constexpr char kNotebookImporterNib[] = "NotebookImporter";
constexpr int32_t kImporterPaneControl = 101;
constexpr int32_t kImporterPopupControl = 102;

class NotebookImporterCaller {
 public:
  virtual ~NotebookImporterCaller() = default;
  virtual void ImportChosenFile(NotebookImporter& importer) = 0;
};

// The application's caller: the text goes to the chosen notebook, or to a new one.
class NotebookImporterCallerImpl : public NotebookImporterCaller {
 public:
  void ImportChosenFile(NotebookImporter& importer) override;
};

class NotebookImporter : public NibWindow, public CommandHandler {
 public:
  explicit NotebookImporter(NotebookImporterCaller* caller);
  ~NotebookImporter() override;

  // Creates and runs the file dialog; returns at once (the dialog is modeless).
  void RunImportDialog();

  const FSSpec& GetChosenFile() const { return fChosenFile; }
  // The notebook the popup names; null for a new notebook.
  TNotebookDocument* GetChosenNotebook() const { return fChosenNotebook; }
  TNavDialog* GetDialog() const { return fDialog; }
  bool DeletesOnClose() override { return false; }

  // The popup's notebooks as listed at the start (window order), each before its last item.
  void FillNotebookPopup();
  // The notebook of the popup's current item (opened again from its file when it was closed);
  // null for the popup's own items. A closed notebook that cannot be opened is the error.
  TNotebookDocument* ChosenNotebookOfPopup();

 private:
  void HandleNavEvent(TNavDialog& dialog, NavMessage message, NavCallbackData& data);
  void ConfirmImport(TNavDialog& dialog);

  NotebookImporterCaller* fCaller;
  NibControl fPane;
  PopupButton fNotebookPopup;
  TNavDialog* fDialog = nullptr;
  FSSpec fChosenFile;
  TNotebookDocument* fChosenNotebook = nullptr;
  // One reference per listed notebook, in popup order from item 1.
  std::vector<std::unique_ptr<TDocumentAlias>> fListed;
};

// Command 25: a new importer with the program's caller.
bool RunNotebookImportCommand();
