// The analysis server: the application's entry point to the analyses. A behaviour of the
// application object ('aSrv'), so it sees the application's menu commands: it owns the Analysis
// menu (menu 6), makes the setups the analysis panel edits, runs the chooser, keeps the analysis
// monitor window, and stores and reopens setups in files. Results views ask it to recalculate a
// run; the sequence document asks it to run an alignment with a one-item panel.
//
// The Analysis menu: items 1 to 14 come from its resource; from item 15 on, one item per saved
// setup, named as its file. Commands: 20002 show the monitor (or hide it when it is the front
// window), 22000 new analysis, 22003 manage saved setups, 22005 open the previous setup, items
// 15-31 open that saved setup (later items stay disabled). 22001, 22002, 22004 and 22006 belong
// to the analysis panel window.
//
// Setup files: "PreviousSetup" in the data folder 'Itch' (the last setup used), named setups in
// the data folder 'AStp', one file per setup named as the setup; file type 'pref', creator
// 'Quil'; a version stamp (0x01509005, oldest readable 6) followed by the setup's stream. Files
// are written beside and renamed into place, so a setup saved again never keeps bytes of its
// older, longer self. A name the user types becomes a file name: names that are empty, longer
// than 63 characters, start with a period, or hold a slash or a NUL are refused.
//
// Where results go: notebooks belong to a higher module, which installs MNotebookServices. Until
// it does, running a setup that makes notebook results is refused with a plain message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/ResultsView.h"
#include "platform/framework/EventHandler.h"
#include "ui/ControlPanelWindow.h"

class CStream_AC;
class TAnalysis;
class TAnalysisMonitorView;
class TAnalysisSetup;
class TMenu;
class TWindow;

constexpr IDType kAnalysisServerID = 'aSrv';
constexpr int16_t kAnalysisMenuID = 6;
// Items up to this one come from the menu's resource; the saved setups follow.
constexpr int16_t kLastFixedAnalysisItem = 14;
// The last item of a saved setup that can be chosen.
constexpr int16_t kLastEnabledSetupItem = 31;

enum : CommandNumber {
  cShowAnalysisMonitor = 20002,
  cNewAnalysis = 22000,
  cManageSetups = 22003,
  cOpenPreviousSetup = 22005,
};

enum : ResID {
  kAnalysisChooserView = 20000,
  kManageSetupsView = 20004,  // shared with the style sheets: 'mLst' a menu list, 'okBt' deletes
  kSetupNameView = 20005,     // the field 'dets', the buttons 'okbt' and 'cncl'
  kBusyDialogView = 20031,
  kAnalysisMonitorView = 29000,
};
// String list 22001: 1 the monitor command's text while the monitor is in front, 2 otherwise.
constexpr ResID kMonitorCommandTexts = 22001;
// String list 22002: the messages of the server (see the items below).
constexpr ResID kAnalysisServerMessages = 22002;
enum : int16_t {
  kBadSetupNameMessage = 1,   // a name that cannot be a setup's file name
  kNoNotebooksMessage = 2,    // notebook results while the program has no notebooks
  kNoAnalysesMessage = 3,     // the chooser has nothing to offer
};

constexpr OSType kSetupFileType = 'pref';
constexpr OSType kPreviousSetupFolder = 'Itch';
constexpr OSType kNamedSetupsFolder = 'AStp';
constexpr const char* kPreviousSetupName = "PreviousSetup";
// The oldest version that can read a setup file.
constexpr int32_t kOldestSetupReader = 6;

// Whether a name the user typed may name a setup (and so a file of the setups folder).
bool IsAcceptableSetupName(const Str255& name);
// A setup file's content: the version stamp and the setup's stream.
void WriteSetupStream(CStream_AC& stream, const TAnalysisSetup& setup);
// Reads a setup file's content into the setup (its settings and analyses replaced). A refused
// stamp is reported to the user and fails silently; damaged bytes fail with CException_AC.
void ReadSetupStream(CStream_AC& stream, TAnalysisSetup& setup);

class TAnalysisServer : public TBehavior, public MAnalysisPanelServices, public MRecalculator {
 public:
  // Makes the monitor window (not shown), becomes gAnalysisServer and the results views' recalculator,
  // builds the setups menu.
  TAnalysisServer();
  // Deletes the monitor window; gAnalysisServer becomes null.
  ~TAnalysisServer() override;
  TAnalysisServer(const TAnalysisServer&) = delete;
  TAnalysisServer& operator=(const TAnalysisServer&) = delete;

  bool DoMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;

  // A new setup for the analysis (for its parameters' sequence kind and output), the analysis
  // added, the panel shown; answers whether the user ran it.
  virtual bool SetUpAnalysis(std::unique_ptr<TAnalysis> analysis);
  // A one-item settings window for the parameters, confirmed with "Align": the run is queued and
  // prepared (a failure aborts it and passes on). Answers whether the window was confirmed.
  virtual bool RunWithOnePanel(TAnalysis& analysis);
  // Runs the run again in its place, without the panel: 0, or the code that says why its input
  // or table is not available (nothing runs then).
  virtual int32_t Recalculate(TAnalysis& run);
  // The panel for a run, whose parameters the user may change before it runs again in its place;
  // answers whether the user ran it.
  virtual bool ModifyRun(TAnalysis& run);
  // The chooser, then the panel for the analysis chosen; answers whether a setup was run.
  virtual bool NewAnalysis();
  // The chooser for the sequence kind (0 any): the analysis id chosen, 0 when cancelled.
  virtual int32_t ChooseAnalysis(int32_t sequenceKind);
  virtual void RebuildSetupsMenu();
  // The Analysis menu's items after item 14: one per file of the setups folder, in listing order.
  virtual void BuildSetupsMenu();
  // An empty name stores "PreviousSetup"; another name becomes the setup's name and a file of
  // the setups folder (refused when IsAcceptableSetupName says so). Failures are thrown.
  virtual void SaveSetup(const Str255& name, TAnalysisSetup& setup);
  // The window that deletes saved setups.
  virtual void ManageSetups();
  // The stored setup (empty: "PreviousSetup") in its panel.
  virtual void OpenSetup(const Str255& name);
  // Asks for a setup name (the field shows the name given); a refused name is explained and
  // asked again. Answers false when the user cancels.
  virtual bool AskSetupName(Str255& name);
  virtual void EnableSavedSetups() override;
  virtual bool IsMonitorShown() const;
  virtual void SetMonitorCommandText();
  virtual void ShowMonitor(bool bringToFront);
  virtual void HideMonitor();

  TAnalysisMonitorView* GetMonitorWindow() const { return fMonitorWindow; }

  // What results views ask for (MRecalculator): with the panel, ModifyRun; else Recalculate,
  // whose refusal is told to the user.
  bool RunAgain(TAnalysis& run, bool withPanel) override;

  // The panel's needs (MAnalysisPanelServices).
  void SetUpLocationMenu(TControlPanelItem& outputSettings, bool flag) override;
  // The output settings read where the results go; notebook results while no notebook can take
  // them are refused with a plain message.
  void PrepareOutputLocation(TControlPanelItem& outputSettings) override;

 protected:
  // The setup file of the name (empty: "PreviousSetup" in 'Itch'), and its folder's key.
  static std::string SetupFileName(const Str255& name, OSType& folder);
  // Inserts the name among the setup items in text order (nothing when it is there already).
  void InsertSetupItem(const Str255& name);

 private:
  TAnalysisMonitorView* fMonitorWindow = nullptr;
};

extern TAnalysisServer* gAnalysisServer;

// The dialog that says a long piece of work is under way (dialog resource 20031), made and drawn
// on first use; HideBusyDialog disposes of it.
TWindow* ShowBusyDialog();
void HideBusyDialog();

// Shows item n of string list 22002 in the message alert (1002).
void ShowAnalysisServerMessage(int16_t item);

void RegisterAnalysisServerClasses();
