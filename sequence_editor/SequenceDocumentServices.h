// What the sequence documents give the modules below them and the application: the document
// services the sequence module reaches open documents and saved files through, the import
// commands' dialog and its caller, and the start-up registration of the documents' classes.
#pragma once

#include "platform/core/Types.h"
#include "sequence/SequenceAcquisition.h"

// The open sequence documents (in the order they were made), the front one (the first window,
// front to back, that belongs to one), new documents made as the application makes them, and the
// tree and residues of a saved sequence file read without opening it.
class CSequenceDocumentServices : public MSequenceDocumentServices {
 public:
  std::vector<MSequenceDocument*> OpenSequenceDocuments() override;
  MSequenceDocument* FrontSequenceDocument() override;
  MSequenceDocument* NewSequenceDocument(int32_t kind, const Str255& title) override;
  // The tree stored at the start of the document's content; its sequences keep their stream ids.
  TSequenceTree* ReadSavedFileTree(const FSSpec& file, int32_t kind) override;
  // The copy reads its residues from the original's block stream in the closed file.
  void AttachToSavedFile(TSequence* copy, const TSequence& original, const FSSpec& file) override;
};

// The import dialog of command 26 (DNA) or 27 (peptide); false for other commands. Its caller reads
// the chosen file into the chosen document, or into a new one made for the command; a new document
// that received nothing is closed.
bool RunSequenceImportCommand(CommandNumber command);

// Installs the services (SetSequenceDocumentServices) and the site searches' pattern message
// (alert 1002); Remove takes them away again.
void InstallSequenceDocumentServices();
void RemoveSequenceDocumentServices();

// Registers the document makers and the view classes of the documents' windows and dialogs.
void RegisterSequenceDocumentClasses();
