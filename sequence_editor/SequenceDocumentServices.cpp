/*
 * Connects the sequence module and the application to the open sequence documents and to saved
 * sequence files. Once installed, one shared services object answers requests for open, front and
 * new documents, and reads trees and residues out of closed files by locating a byte range and
 * streaming just that part. An import command starts a dialog object that calls back for each
 * chosen file; the callback finds or makes the target document and passes the file to it.
 * Installing the services and registering the classes are separate start-up steps.
 */
#include "sequence_editor/SequenceDocumentServices.h"
#include "sequence_editor/FeatureMapView.h"

#include <algorithm>
#include <memory>

#include "app/BlockStreamDocument.h"
#include "app/DocumentKinds.h"
#include "app/Quillon.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Application.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/SearchPattern.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceDialogs.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/ScoreAdornmentDialog.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceFigure.h"
#include "sequence_editor/SequencePrinter.h"
#include "ui/FeatureView.h"

namespace {

constexpr ResID kMessageAlert = 1002;
constexpr int16_t kNoSequencesItem = 35;  // string list 11007

// Installed by address, which is also how removal recognises it, so there is one instance with
// static lifetime.
CSequenceDocumentServices gServices;

// Reads the global at each call, so a version that changes after installation is still reported
// correctly.
int32_t StreamVersion() { return gStreamVersion; }

// A site pattern that cannot be searched for: the message and what it concerns, in alert 1002.
void ShowPatternMessage(const Str255& message, const Str255& text) {
  ParamText(message, text);
  Alert(kMessageAlert);
}

// The import commands' caller, for one command (26 DNA, 27 peptide).
class CSequenceImporterCaller : public SequenceImporterCaller {
 public:
  explicit CSequenceImporterCaller(CommandNumber command) : fCommand(command) {}
  void ImportChosenFile(SequenceImporter& importer) override;

 private:
  // Decides the kind of document opened when the import has no target yet.
  CommandNumber fCommand;
};

}  // namespace

// ---- CSequenceDocumentServices ----

std::vector<MSequenceDocument*> CSequenceDocumentServices::OpenSequenceDocuments() {
  std::vector<MSequenceDocument*> documents;
  // Each pointer is converted to its second base class here, so the list can't be returned as it
  // is.
  for (TSequenceDocument* document : AllSequenceDocuments()) documents.push_back(document);
  return documents;
}

MSequenceDocument* CSequenceDocumentServices::FrontSequenceDocument() {
  const std::vector<TSequenceDocument*>& all = AllSequenceDocuments();
  if (TDispatcher* dispatcher = TDispatcher::Get()) {
    for (TWindow* window : dispatcher->GetWindows()) {
      auto* document = dynamic_cast<TSequenceDocument*>(window->GetDocument());
      // The window's document must also be in the list of open sequence documents; otherwise the
      // search goes on to the next window.
      if (document != nullptr && std::find(all.begin(), all.end(), document) != all.end()) return document;
    }
  }
  return nullptr;
}

MSequenceDocument* CSequenceDocumentServices::NewSequenceDocument(int32_t kind, const Str255& title) {
  Require(kind == kDNASequenceDocument || kind == kPeptideSequenceDocument);
  const CommandNumber command = kind == kDNASequenceDocument ? kNewDNACommand : kNewPeptideCommand;
  if (TQuillon* quillon = GetQuillon())
    return RequireCast<TSequenceDocument>(quillon->NewDocumentWithTitle(command, title));
  // Any other application makes it as the framework makes new documents.
  TApplication* app = GetApplication();
  Require(app != nullptr);
  auto* document = new TSequenceDocument(nullptr, kind);
  app->AddDocument(document);
  // The application already knows the document here, so a failure in any later step closes its
  // windows first and then has the application drop it, before the error goes on.
  try {
    document->SetTitle(title.empty() ? document->GetDefaultTitle() : title);
    document->DoInitialState();
    document->MakeViews(false);
    document->ShowWindows();
  } catch (...) {
    document->CloseWindows();
    app->DocumentClosed(document);
    throw;
  }
  return document;
}

TSequenceTree* CSequenceDocumentServices::ReadSavedFileTree(const FSSpec& file, int32_t kind) {
  const Common::Range range = LocateDocumentDataInFile(file);
  PartOfFileStream stream(file, range);
  // The tree has no document behind it. It is held by the smart pointer while reading, so a failed
  // read frees it; after that the caller owns it.
  auto tree = std::make_unique<TSequenceTree>(kind, nullptr);
  tree->ReadFrom(stream);
  return tree.release();
}

void CSequenceDocumentServices::AttachToSavedFile(TSequence* copy, const TSequence& original, const FSSpec& file) {
  Require(copy != nullptr);
  const Common::Range range = LocateStreamInClosedFile(file, uint16_t(original.GetResidueStreamID()));
  copy->AttachToFilePart(std::make_unique<PartOfFileStream>(file, range));
}

// ---- Importing ----

void CSequenceImporterCaller::ImportChosenFile(SequenceImporter& importer) {
  const int32_t format = importer.ChosenFormatCode();
  // A refused non-file ends the import at once, so the alert below is shown only for the remaining
  // cases.
  if (format == kSeqFormatNone) {
    // Nothing is read: no document is made for it.
    if (TSequenceTree::RefuseImportOfNonFile(importer.GetChosenFile())) return;
    ParamText(GetIndString(kSequenceFileMessages, kNoSequencesItem), importer.GetChosenFile().name);
    Alert(kMessageAlert);
    return;
  }
  // The cast gives null both for no target and for a target of another class; either way a new
  // document is made.
  auto* document = dynamic_cast<TSequenceDocument*>(importer.GetTargetDocument());
  bool made = false;
  if (document == nullptr) {
    TApplication* app = GetApplication();
    Require(app != nullptr);
    document = RequireCast<TSequenceDocument>(app->OpenNewDocument(fCommand));
    Require(document != nullptr);
    made = true;
  }
  // The other files of the same import go into this document too.
  importer.SetTargetDocument(document);
  try {
    document->ImportFile(importer.GetChosenFile(), format);
  } catch (...) {
    // A document made for this import that received nothing goes again.
    if (made && document->GetTree().GetCount() == 0) {
      importer.SetTargetDocument(nullptr);
      document->Close(true);
    }
    throw;
  }
}

bool RunSequenceImportCommand(CommandNumber command) {
  if (command != kImportDNACommand && command != kImportPeptideCommand) return false;
  // Static because the importer keeps a pointer to its caller and may outlive this call.
  static CSequenceImporterCaller dnaCaller(kImportDNACommand);
  static CSequenceImporterCaller peptideCaller(kImportPeptideCommand);
  const bool dna = command == kImportDNACommand;
  // The importer deletes itself when its dialog ends.
  auto* importer = new SequenceImporter(dna ? &dnaCaller : &peptideCaller, dna ? kDNAHandlerID : kPeptideHandlerID);
  try {
    importer->RunImporter();
  } catch (...) {
    // Without a dialog nothing would end the importer, so it is deleted here. With one, the
    // dialog's end deletes it, and deleting it here too would free it twice.
    if (importer->GetDialog() == nullptr) delete importer;
    throw;
  }
  return true;
}

// ---- Start-up ----

void InstallSequenceDocumentServices() {
  SetStreamVersionProvider(&StreamVersion);
  SetSequenceDocumentServices(&gServices);
  SetSearchPatternAlertProc(&ShowPatternMessage);
}

void RemoveSequenceDocumentServices() {
  SetSearchPatternAlertProc(nullptr);
  // Services that someone else has installed since are left in place.
  if (GetSequenceDocumentServices() == &gServices) SetSequenceDocumentServices(nullptr);
}

void RegisterSequenceDocumentClasses() {
  RegisterSequenceDocumentMakers();
  RegisterSequenceEditorClasses();
  RegisterClass<TSequencePrintingView>("TSequencePrintingView");
  RegisterScoreAdornmentClasses();
  RegisterFeatureMapClasses();
  RegisterSequenceFigureClasses();
  SetSequenceClipReader(&ReadDroppedSequenceClip);
}
