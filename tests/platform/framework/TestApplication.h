// A small application for tests of the application framework: a document holding a text that is
// saved as the file's bytes, shown in a window whose view is the target and appends letters as an
// undoable command (Cut), with handlers along the chain that log the test commands they take.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/files/File.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace frameworktest {

constexpr CommandNumber cViewCommand = 5001, cDocumentCommand = 5002, cBehaviorCommand = 5003, cAppCommand = 5004,
                        cTwiceHandled = 5005;

// The log every handler of a test writes into.
inline std::vector<std::string>* gLog = nullptr;
inline void Log(const std::string& s) {
  if (gLog) gLog->push_back(s);
}

// A behaviour that takes one command and enables it.
class TLogBehavior : public TBehavior {
 public:
  TLogBehavior(const std::string& name, CommandNumber command) : fName(name), fCommand(command) {}
  bool DoMenuCommand(CommandNumber c) override {
    if (c != fCommand && c != cTwiceHandled) return false;
    Log(fName + ":" + std::to_string(c));
    return true;
  }
  void EnableMenuCommands() override { Enable(fCommand, true); }
  std::string fName;
  CommandNumber fCommand;
};

// Appends a letter to the text of its document; undoable.
class TAppendCommand : public TCommand {
 public:
  TAppendCommand(TEventHandler* context, std::string* text, char c, int* commits)
      : TCommand(cCut, context, true, true), fText(text), fChar(c), fCommits(commits) {}
  void Perform() override { fText->push_back(fChar); }
  void Undo() override { fText->pop_back(); }
  void Redo() override { fText->push_back(fChar); }
  void Commit() override { ++*fCommits; }
  std::string* fText;
  char fChar;
  int* fCommits;
};

class TTextView : public TView {
 public:
  TTextView(TView* super, std::string* text) : TView(super, VPoint{0, 0}, VPoint{100, 200}), fText(text) {}
  bool WantsToBeTarget() override { return true; }
  bool DoMenuCommand(CommandNumber c) override {
    if (c == cViewCommand || c == cTwiceHandled) {
      Log("view:" + std::to_string(c));
      return true;
    }
    if (c == cCut) {
      PostCommand(new TAppendCommand(this, fText, char('a' + fText->size() % 26), &fCommits));
      return true;
    }
    return TView::DoMenuCommand(c);
  }
  void EnableMenuCommands() override {
    TView::EnableMenuCommands();
    Enable(cViewCommand, true);
    Enable(cCut, true);
    Enable(cTwiceHandled, true);
  }
  TMenu* GetContextualMenu(const VPoint&, TToolboxEvent*) override { return GetMenuById(kContextMenuID); }
  std::string* fText;
  int fCommits = 0;
};

// A document holding a text, saved as the file's bytes.
class TTextDocument : public TFileBasedDocument {
 public:
  explicit TTextDocument(TFile* file) : TFileBasedDocument(file, 'TEXT') {
    SetFileType('TDoc');
    SetCreator('Quil');
  }
  void MakeViews(bool) override {
    auto* w = new TWindow(VPoint{200, 300});
    fView = new TTextView(w, &fText);
    AddWindow(w);
    fView->BecomeTarget();
  }
  bool DoMenuCommand(CommandNumber c) override {
    if (c == cDocumentCommand) {
      Log("document:" + std::to_string(c));
      return true;
    }
    return TFileBasedDocument::DoMenuCommand(c);
  }
  void EnableMenuCommands() override {
    TFileBasedDocument::EnableMenuCommands();
    Enable(cDocumentCommand, true);
  }
  void FreeData() override { fText.clear(); }
  void ComputeDiskSpace(TFile&, int64_t& dataBytes, int64_t& rsrcBytes) override {
    dataBytes = int64_t(fText.size());
    rsrcBytes = 0;
  }
  std::string fText;
  TTextView* fView = nullptr;

 protected:
  void ReadFromFile(TFile& file, bool) override {
    std::ifstream in(file.GetPath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    fText = ss.str();
  }
  void WriteToFile(TFile& file, bool) override {
    int64_t n = int64_t(fText.size());
    FailOSErr(file.WriteData(fText.data(), n));
  }
};

class TTestApplication : public TApplication {
 public:
  TTestApplication() : TApplication('TDoc', 'Quil') {}
  TDocument* MakeDocument(CommandNumber command, TFile* file) override {
    if (command == cNew || command == cOpen) return new TTextDocument(file);
    return nullptr;
  }
  std::vector<OSType> GetOpenFileTypes(CommandNumber) override { return {'TDoc', 'TEXT'}; }
  bool DoMenuCommand(CommandNumber c) override {
    if (c == cAppCommand || c == cTwiceHandled) {
      Log("app:" + std::to_string(c));
      return true;
    }
    if (c == 6000) ThrowCException(fnfErr, 0, "missing.seq");
    if (c == 6001) ThrowCException(userCanceledErr);
    if (c == 6002) RequireThrow();  // a broken internal contract
    return TApplication::DoMenuCommand(c);
  }
  void EnableMenuCommands() override {
    TApplication::EnableMenuCommands();
    Enable(cAppCommand, true);
    Enable(6000, true);
    Enable(6001, true);
    Enable(6002, true);
  }
};

// A menu holding the test commands, put in the bar.
inline void AddTestMenu() {
  auto* menu = new TMenu(300, "Test");
  for (CommandNumber c : {cViewCommand, cDocumentCommand, cBehaviorCommand, cAppCommand, cTwiceHandled, 5999, 6000, 6001, 6002})
    menu->AppendItem("Test " + std::to_string(c), c);
  AddMenuToTable(menu);
  InsertMenu(menu, 0);
}

// What every application test sets up: the views resource file (menus, alerts, texts), the test
// application with its services, menu bar and test menu, and an alert presenter that records the
// alerts and answers with `answer`.
class CTestApplicationScope {
 public:
  CTestApplicationScope(const char* viewsFile, std::vector<std::string>* log) {
    gLog = log;
    fRes = OpenResourceFile(viewsFile, fsRdPerm);
    Require(fRes != kResFileNotOpened);
    app = std::make_unique<TTestApplication>();
    app->InitializeServices();
    app->SetUpMenuBar();
    AddTestMenu();
    SetAlertPresenter([this](const AlertContent& a) {
      alerts.push_back(a);
      return answer;
    });
    ClearLastAlert();
  }
  ~CTestApplicationScope() {
    app.reset();
    ClearMenuBar();
    SetAlertPresenter({});
    CloseResFile(fRes);
    gLog = nullptr;
  }
  std::unique_ptr<TTestApplication> app;
  std::vector<AlertContent> alerts;
  int16_t answer = 1;

 private:
  ResFileRefNum fRes = kResFileNotOpened;
};

}  // namespace frameworktest
