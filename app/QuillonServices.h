// What the application object needs of the modules above the application shell: the program-wide
// managers and servers (analysis scheduler and server, table server, format and style-sheet
// managers, sequence searcher, typing monitor, notebook searcher, drawing tools), the format and
// style-sheet commands, the clipboard view of a view kind, the alias-resolution rules dialog and
// the import dialogs. The program's entry installs one implementation before it makes the
// application (SetQuillonServices); every operation of this base does nothing, so that the
// application runs with the subsystems that exist.
#pragma once

#include "platform/core/Types.h"

#include <string>

class CStream_AC;
class TDocument;
class TFile;
class TQuillon;
class TView;

class MQuillonServices {
 public:
  virtual ~MQuillonServices();

  // Makes the managers and servers, in this order: the analysis scheduler; the table server and
  // the analysis server, each appended to the application's behaviours; the format manager and
  // the style-sheet manager; the sequence searcher, the typing monitor (a co-handler of the
  // application) and the notebook searcher; the drawing tools with their prototype list.
  virtual void MakeServices(TQuillon& application) { (void)application; }
  // Takes the table server and then the analysis server out of the application's behaviours and
  // deletes, each when it exists: the notebook searcher, the sequence searcher, the style-sheet
  // manager, the format manager, the analysis server, the table server, the analysis scheduler.
  virtual void DeleteServices(TQuillon& application) { (void)application; }

  // A style-sheet command, else a format command, performed by its manager; false for others.
  virtual bool DoApplicationCommand(CommandNumber command) { (void)command; return false; }
  // The style-sheet manager's and the format manager's enabling of their application commands.
  virtual void EnableApplicationCommands() {}
  // The program came to the front again: style-sheet names reloaded, the analysis server's resume,
  // the table server's recount of the table folders.
  virtual void Resume() {}
  // After the event loop ended: the format manager writes its changed lists.
  virtual void Terminate() {}
  // The drawing tools' palette closed (the first step of the application's FreeResources).
  virtual void TearDownDrawingTools() {}
  // The prototype list emptied and deleted (after the preferences file was closed).
  virtual void FreeDrawingPrototypes() {}
  // The data folder is about to move: the drawing tools torn down, the format manager's palette
  // windows closed and its lists written.
  virtual void DataFolderWillMove() {}
  // The data folder moved: the drawing tools set up again, the format lists and the style-sheet
  // names read from the new place.
  virtual void DataFolderMoved() {}

  // The view of a view kind made from its view resource for the document, without superview,
  // its data read from the stream; null when the kind has no view here.
  virtual TView* MakeClipboardView(TDocument& document, int16_t viewKind, CStream_AC& stream) {
    (void)document; (void)viewKind; (void)stream;
    return nullptr;
  }
  // The view of the scrap's data in flavours other than the private one (sequences copied in
  // another program, or before the system clipboard changed); null when there is none.
  virtual TView* MakeClipboardViewFromScrap() { return nullptr; }
  // The alias-resolution rules dialog (command 1235); false when it cannot be shown here.
  virtual bool ShowAliasResolutionRulesDialog() { return false; }
  // The import dialogs: text files into a notebook (25), DNA (26) or peptide (27) sequence files
  // into sequence documents; false when the importer is not part of the program.
  virtual bool ImportFiles(CommandNumber command) { (void)command; return false; }
  // The name of the sequence format the file is written in, with its article ("a GenBank", "an
  // EMBL"; Mac OS Roman), for the message that refuses to open it as a document; empty when it
  // holds no sequences the program can read.
  virtual std::string SequenceFileFormatName(TFile& file) { (void)file; return {}; }
};

// Installs the implementation (not owned); null goes back to doing nothing.
void SetQuillonServices(MQuillonServices* services);
MQuillonServices& GetQuillonServices();
