// The services of the modules above the application shell as the application object reaches
// them (app/QuillonServices.h), and the hooks through which the lower modules reach the higher
// ones (views made from view resources, the JPEG encoder, opening referenced documents, the
// comment codec of the Get-Info panels), installed by the program's entry.
//
// Managers whose modules are not part of the program yet join MakeServices and DeleteServices in
// the places marked there: the sequence searcher and the typing monitor (sequence editor). The
// notebooks' placing of results and the styled comment pane are installed with the hooks.
#pragma once

#include "app/QuillonServices.h"

class CProgramServices : public MQuillonServices {
 public:
  void MakeServices(TQuillon& application) override;
  void DeleteServices(TQuillon& application) override;
  TView* MakeClipboardView(TDocument& document, int16_t viewKind, CStream_AC& stream) override;
  // Sequences put on the system clipboard ('NUCL', 'PEPT', 'NUC1', 'PEP1').
  TView* MakeClipboardViewFromScrap() override;
  bool ShowAliasResolutionRulesDialog() override;
  // The text import into a notebook (25) and the sequence imports (26, 27) through their dialogs.
  bool ImportFiles(CommandNumber command) override;
  void TearDownDrawingTools() override;
  void FreeDrawingPrototypes() override;
  bool DoApplicationCommand(CommandNumber command) override;
  void EnableApplicationCommands() override;
  void Resume() override;
  void Terminate() override;
  void DataFolderWillMove() override;
  void DataFolderMoved() override;
  // By the sequence-file classifier; the names are string list 11010, by format code.
  std::string SequenceFileFormatName(TFile& file) override;
};

// The names of the sequence-file formats, item n for format code n.
constexpr ResID kSequenceFormatNames = 11010;

// The one instance the entry installs.
CProgramServices& GetProgramServices();

// Installs the hooks of the lower modules (the view maker, the JPEG encoder, the document opener
// of references, the comment codec) and the application's services; RemoveProgramHooks takes
// them away again.
void InstallProgramHooks();
void RemoveProgramHooks();
