// The table browser: a small modal window (view resource 24006) that lists the table files of an
// analysis's table kind, from the shipped tables, from the user's tables, or from both, so that
// the user can pick one for the analysis's table popup (whose last item opens it).
//
// Views by identifier: 'popp' the folder choice (1 both folders, 2 the user's tables, 3 the shipped
// tables: the keys 'ATab', 'Tabl' and 'UTab' of the parameters' table lists, which name the folder
// left out), 'tnam' the list of file names (a TMyTableListView; a double click chooses), 'exst'
// the button that chooses, 'cncl'. The arrow keys move the selection in the list.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Arrays.h"
#include "platform/files/File.h"
#include "platform/framework/GridViews.h"
#include "ui/PrimaryWindow.h"

class TAnalysisArgs;

constexpr ResID kTableBrowserView = 24006;

class TMyTableListView : public TTextListView {
 public:
  TEventHandler* Clone() override { return new TMyTableListView(*this); }
  // Adds the arrow keys' behaviour; no rows yet.
  void DidCreateFromResource() override;
  void SetFileList(const TemplateAutoList_AC<TFile>* files) { fFiles = files; }
  // One row per file, the first selected when there is one.
  void ReloadItems();
  // The file's name, cut to 255 characters.
  std::string GetItemText(int32_t item) const override;

 private:
  const TemplateAutoList_AC<TFile>* fFiles = nullptr;  // the window's
};

// Up and down arrows move the selection of the grid it is attached to, within its rows.
class TUpDownKeyBehavior : public TBehavior {
 public:
  TUpDownKeyBehavior() : TBehavior('UPDO') {}
  bool DoKeyEvent(TToolboxEvent* event) override;
};

class TTableBrowserWindow : public TPrimaryWindow {
 public:
  TTableBrowserWindow();
  TEventHandler* Clone() override { return nullptr; }
  // Takes 'popp' and 'tnam' (a missing one fails the window's making).
  void DidCreateFromResource() override;
  // The folder popup refills the list.
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

  void SetOwner(TAnalysisArgs* owner) { fOwner = owner; }
  // Lists the tables of the kind (a table file type) from both folders.
  void SetTableKind(OSType kind);
  // The selected file, or null.
  TFile* GetSelectedFile() const;
  const TemplateAutoList_AC<TFile>& GetFiles() const { return fFiles; }
  TMyTableListView* GetList() const { return fList; }

 private:
  void ListTables(OSType key);

  TAnalysisArgs* fOwner = nullptr;
  TemplateAutoList_AC<TFile> fFiles;
  OSType fKind = 0;
  TControl* fPopup = nullptr;
  TMyTableListView* fList = nullptr;
};

// Runs the browser for the parameters and table file type; the file chosen (the caller's), or
// null when the user chose none. Installed as the parameters' table browser.
TFile* RunTableBrowser(TAnalysisArgs& caller, OSType fileType);

void RegisterTableBrowserClasses();
