// Tool extensions: figures the user saved as drawing tools of their own ("Add Tool Extension…" of
// the notebook menu), kept program-wide in a list sorted by name and stored in a preferences
// document in the data folder 'Misc' (file type 'pref', the name of item 1 of string list 10008).
//
// The list is mirrored into the extensions menu 103 (after its three fixed items) and into menu
// 10001 (the palette's menu of extensions, after its one fixed item); every change marks the
// extension document changed, and a changed document saves itself without asking when it closes
// (at quit). The document's main stream (stream 2) holds the list in the stored form of
// TChildItemList; an empty list leaves the stream empty.
//
// An older form of the extensions, the plain file "Tool Extension Data" (a version stamp, then the
// list), is read once and moved into the document file; the old file is deleted only when the new
// one is written. A document file that cannot be read is renamed aside (so the saved tools are not
// lost), the user is told, and the extensions start empty.
#pragma once

#include <cstdint>
#include <string>

#include "app/BlockStreamDocument.h"
#include "notebook/ChildItemLists.h"
#include "notebook/PageLayout.h"  // kNotebookFileNames: item 1 names the extension file

constexpr int16_t kExtensionsMenu = 103;
constexpr int16_t kExtensionsMenuFixedItems = 3;  // Add, Remove, a separator
constexpr int16_t kExtensionToolsMenu = 10001;
constexpr ResID kToolExtensionTexts = 10009;  // item 1: context of a stamp error; item 2: file set aside
constexpr OSType kPrefFileType = 'pref';
constexpr OSType kMiscFolderKey = 'Misc';
// The name of the older file of the extensions.
inline constexpr char kOldExtensionFileName[] = "Tool Extension Data";

class TExtensionList : public TChildItemList {
 public:
  TExtensionList();
  void DeleteItem(int32_t n) override;
  int32_t AddItem(const ChildItemListElement& element) override;
  void RemoveItemsFromMenu() override;
  void AppendItemsToMenu() override;

  // Reads the older file when it is in the data folder: an empty one is deleted; a bad version
  // stamp is reported and ends the load silently. Answers whether the file was read.
  bool LoadOldFile();
  // The name dialog (string list 10007 item 2, "Add Extension") asking until the name is unique.
  bool AskExtensionName(Str255& name);
  // The removal dialog (item 3, "Remove Extension"); the chosen extensions are deleted.
  void ChooseExtensionsToRemove();

 private:
  void MarkDocumentChanged();
};

class TToolExtensionDocument : public TBlockStreamDocument {
 public:
  // file may be null (no extension file yet; one is made when the document is saved).
  explicit TToolExtensionDocument(TFile* file);
  ~TToolExtensionDocument() override;

  // A file whose version stamp this version cannot read fails silently: the caller sets it aside
  // with one alert that says so (the stamp's own alert would be a second, and for a damaged file
  // a wrong one).
  void ReadFromFile(TFile& file, bool forPrinting) override;
  void ReadContent() override;
  void WriteContent() override;
  // The extension file in the data folder; made when missing only for the save at closing (31)
  // and for moving the older file's extensions in.
  TFile* MakeFileForCommand(CommandNumber command) override;
  // Saves when changed (without asking), then closes; the program-wide reference is cleared.
  void Close(bool doNotAsk = false) override;
  // Saves into the extension file, making it when there is none.
  void SaveExtensions();
};

// The program-wide extension list and document (null before the tools are set up and after).
TExtensionList* GetExtensionList();
TToolExtensionDocument* GetToolExtensionDocument();

// Makes the list and the document and reads the extensions (see above).
void OpenToolExtensions();
// The document closes (saving itself when changed) and goes; the list leaves its menus, its
// figures are deleted and it goes.
void CloseToolExtensions();
