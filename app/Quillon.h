// The application object of Quillon: its document side.
//
// Which document class each command makes, which files open as which kind and the file objects
// made for saving come from the document kinds (app/DocumentKinds.h); the New command asks for a
// kind and a title in the New dialog and posts a TNewDocWithTitleCommand; the Windows menu lists
// the windows with the icon of their document's kind; Stack Windows (401) arranges them.
//
// The rest of the application object (start-up services, its other commands and menus) joins
// this class where the program's entry is built.
#pragma once

#include <string>

#include "platform/framework/Application.h"

class TQuillon : public TApplication {
 public:
  TQuillon();
  ~TQuillon() override;

  // ---- Making and opening documents ----
  TDocument* MakeDocument(CommandNumber command, TFile* file) override;
  TFile* MakeFile(CommandNumber command) override;
  bool CanOpenFile(CommandNumber command, TFile& file) override;
  CommandNumber RefineCommandForFile(CommandNumber command, TFile* file) override;
  std::vector<OSType> GetOpenFileTypes(CommandNumber command) override;
  CFileDialogOptions GetOpenDialogOptions(CommandNumber command) override;
  CFileDialogOptions GetSaveDialogOptions(CommandNumber command) override;
  // A file whose name says it is a document of the program but which is none (a text file named
  // "x.nuc") is refused with a message saying so.
  TDocument* OpenOld(CommandNumber command, TFile* file) override;
  // New (10) runs the New dialog and posts a TNewDocWithTitleCommand for the kind and title
  // chosen; other commands make their document as the framework does.
  void NewDocument(CommandNumber command) override;
  // Makes a document for the command, adds it to the documents, titles it (the default title
  // when title is empty), gives it its initial state and views and shows its windows. A command
  // that makes no document fails with memFullErr; a failure frees the half-made document and is
  // thrown again with its message, or with 0x00820005 when it carried none.
  virtual TDocument* NewDocumentWithTitle(CommandNumber command, const std::string& title);
  // The same with the default title, for results that need a new document while a modal dialog
  // may be in front: the dialog stays in front of the new windows. A command that makes no
  // document is a broken contract.
  virtual TDocument* NewDocumentBehindFront(CommandNumber command);

  // ---- Windows ----
  // Menu 4: its first two items, then the visible, non-floating windows with a title, front to
  // back, each with the icon of its document's kind (main windows only), the front one checked;
  // item 1 of STR# 1000 when there is none.
  void BuildWindowsMenu() override;
  virtual void StackWindows();

  bool DoMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;
};

// The application object when it is Quillon's (null otherwise).
TQuillon* GetQuillon();

// New with a title: the framework's new-document command, which makes the document through
// TQuillon::NewDocumentWithTitle when it is performed.
class TNewDocWithTitleCommand : public TNewDocumentCommand {
 public:
  TNewDocWithTitleCommand(CommandNumber command, const std::string& title);
  void Perform() override;
  const std::string& GetTitle() const { return fTitle; }
  TDocument* GetNewDocument() const { return fNewDocument; }

 private:
  std::string fTitle;
  TDocument* fNewDocument = nullptr;
};
