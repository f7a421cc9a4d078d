/*
 * Imports a chosen text file into a notebook through a modeless get-file dialog.
 * RunNotebookImportCommand makes an importer on the heap, and the dialog then drives it through
 * HandleNavEvent: the start event fills the popup, a confirmed choice stores the file and notebook
 * and calls the caller, and the end event deletes the importer. The popup's items and fListed
 * share one order, which ties a chosen item to its document reference. A null notebook stands for
 * a new one, so a listed notebook that cannot be had must end in an exception, not in null.
 */
#include "notebook/NotebookImporter.h"

#include <algorithm>

#include "app/BundleInfo.h"
#include "app/DocumentAlias.h"
#include "app/DocumentKinds.h"
#include "notebook/NotebookDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/files/File.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

constexpr ResID kMessageAlert = 1002;
constexpr ResID kImporterTexts = 10012;

// The notebook a reference names, open now (or opened again from its file when asked).
TNotebookDocument* NotebookOf(TDocumentAlias& reference, bool open) {
  MDocumentReferences* document = open ? reference.OpenTarget(false) : reference.GetTargetDocument();
  return document != nullptr ? dynamic_cast<TNotebookDocument*>(&document->ReferencedDocument()) : nullptr;
}

}  // namespace

// ---- the caller ----

void NotebookImporterCallerImpl::ImportChosenFile(NotebookImporter& importer) {
  TFile file(kUnknownType, kUnknownType);
  FailOSErr(file.Specify(importer.GetChosenFile()));
  TNotebookDocument* notebook = importer.GetChosenNotebook();
  if (notebook == nullptr) {
    TApplication* application = GetApplication();
    if (application == nullptr) RequireThrow();
    notebook = dynamic_cast<TNotebookDocument*>(application->OpenNewDocument(kImportNotebookCommand));
    if (notebook == nullptr) RequireThrow();
  }
  notebook->ImportTextFile(kImportNotebookCommand, file);
}

// ---- the importer ----

NotebookImporter::NotebookImporter(NotebookImporterCaller* caller)
    : NibWindow(kNotebookImporterNib),
      fCaller(caller),
      fPane(GetWindowRef(), kImporterPaneControl),
      fNotebookPopup(GetWindowRef(), kImporterPopupControl) {}

NotebookImporter::~NotebookImporter() { AttachToWindow(nullptr); }

void NotebookImporter::RunImportDialog() {
  NavDialogOptions options;
  options.flags = kNavNoTypePopup;
  options.clientName = GetBundleName();
  options.windowTitle = "Import Text into Notebook";
  options.actionButtonLabel = "Import";
  options.message = "Select text files to import into Notebook:";
  options.modality = NavModality::kModeless;
  // The callback holds a bare pointer to the importer, which therefore has to live until the
  // dialog's end event.
  TNavDialog* dialog = TNavDialog::NewGetFile(options, {'TEXT'}, [this](TNavDialog& d, NavMessage m, NavCallbackData& data) {
    HandleNavEvent(d, m, data);
  });
  fDialog = dialog;
  try {
    dialog->Run();
  } catch (...) {
    // The dialog never ran (it closed itself): the importer stays the caller's to delete.
    fDialog = nullptr;
    throw;
  }
}

void NotebookImporter::HandleNavEvent(TNavDialog& dialog, NavMessage message, NavCallbackData& data) {
  LendNibContainer(*this, fPane, *this, dialog, message, data);
  switch (message) {
    case NavMessage::kStart:
      FillNotebookPopup();
      // Item 1 is the first listed notebook, or the popup's own first item when no notebook is
      // open.
      if (TPopup* popup = fNotebookPopup.GetPopup()) popup->SetCurrentItem(1, false);
      return;
    case NavMessage::kUserAction:
      if (data.action == NavUserAction::kOpen) ReportingDialogFailures([&] { ConfirmImport(dialog); });
      return;
    case NavMessage::kTerminate:
      fDialog = nullptr;
      // No member may be touched after this, hence the immediate return.
      delete this;
      return;
    default:
      return;
  }
}

void NotebookImporter::FillNotebookPopup() {
  TPopup* popup = fNotebookPopup.GetPopup();
  if (popup == nullptr) RequireThrow();
  TDispatcher* dispatcher = TDispatcher::Get();
  if (dispatcher == nullptr) return;
  std::vector<const TDocument*> listed;
  for (TWindow* window : dispatcher->GetWindows()) {
    auto* notebook = dynamic_cast<TNotebookDocument*>(window->GetDocument());
    // A notebook with two windows turns up twice in the window list but gets one popup item; a
    // hidden one gets none.
    if (notebook == nullptr || notebook->IsHidden() || std::find(listed.begin(), listed.end(), notebook) != listed.end())
      continue;
    auto reference = std::make_unique<TDocumentAlias>(nullptr);
    reference->AttachToOpenDocument(notebook);
    // Inserting at the count less one keeps the popup's last item last. From a popup of one item,
    // the first notebook goes in at 0 and becomes item 1, the second at 1 and becomes item 2,
    // matching fListed.
    popup->InsertItem(int16_t(popup->CountItems() - 1), notebook->GetTitle().substr(0, 255));
    fListed.push_back(std::move(reference));
    listed.push_back(notebook);
  }
  popup->SetMaximum(popup->CountItems(), false);
}

TNotebookDocument* NotebookImporter::ChosenNotebookOfPopup() {
  TPopup* popup = fNotebookPopup.GetPopup();
  if (popup == nullptr) return nullptr;
  const int16_t item = popup->GetCurrentItem();
  // With two notebooks listed, item 2 takes fListed[1], while item 3 gives null and so a new
  // notebook.
  if (item < 1 || size_t(item) > fListed.size()) return nullptr;
  TDocumentAlias& reference = *fListed[size_t(item - 1)];
  if (TNotebookDocument* notebook = NotebookOf(reference, true)) return notebook;
  // Closed before it was ever saved: there is nothing to open again.
  ParamText(GetIndString(kImporterTexts, 1) + popup->GetItemText(item) + GetIndString(kImporterTexts, 2));
  Alert(kMessageAlert);
  // This throws, so ConfirmImport stops before it reaches the caller; a null result would put the
  // text into a new notebook.
  FailSilently();
}

void NotebookImporter::ConfirmImport(TNavDialog& dialog) {
  const NavReply reply = dialog.GetReply();
  if (!reply.valid || reply.selection.empty()) return;
  fChosenFile = SpecFromPath(reply.selection.front().path);
  fChosenNotebook = ChosenNotebookOfPopup();
  if (fCaller != nullptr) fCaller->ImportChosenFile(*this);
}

bool RunNotebookImportCommand() {
  // One caller for the whole run; the importer deletes itself when its dialog ends.
  static NotebookImporterCallerImpl caller;
  auto* importer = new NotebookImporter(&caller);
  try {
    importer->RunImportDialog();
  } catch (...) {
    // A null dialog means that making or running it failed, so no end event will delete the
    // importer. While one is still set, deletion belongs to that event, and deleting here as well
    // would free the importer twice.
    if (importer->GetDialog() == nullptr) delete importer;
    throw;
  }
  return true;
}
