// The parameters of one analysis and the run protocol every analysis implements. TAnalysisArgs is
// a settings item shown in the analysis panel window; it carries its registry codes (analysis id,
// sequence kind, batch mode, table kind, reference id), the choice of style sheet for the results
// views, the choice of a score or codon table (with the remembered table lists in the application
// preferences), and the summary-mode flag.
//
// Run protocol, on the main thread and in this order, driven by the analysis run:
//   SetRunData      the run, the output document, the results list, one input stream per sequence
//   CreateResults   the empty result objects into the results list (the first a TAnalysisResults)
//   Analyse         Prepare, Compute, Finish (with the results list), CleanUp; a failure of any of
//                   them runs CleanUp and passes on
// During Compute an analysis reads its inputs (GetInputStreams), its table (OpenTableStream),
// fills its results, reports progress through the run and calls its YieldAndCheckCancel in long
// loops; a cancel arrives as CException_AC with error 0.
//
// An analysis that waits on something outside the program (a network request waits minutes for
// its service) computes in steps instead, so that the main thread is free while it waits and the
// other runs go on: BeginCompute starts the work and ContinueCompute looks in on it, each
// answering kWaiting until the work is done, neither ever waiting itself. The run calls them from
// the event loop's idle time through BeginAnalyse and ContinueAnalyse, which wrap them as Analyse
// wraps Compute (Prepare first; Finish and CleanUp once done; CleanUp on a failure).
//
// Remembered tables: one dictionary per table kind under "AllAnalysisTablePrefs" (0),
// "PeptideScoreTablePrefs", "CodonFrequencyTablePrefs", "DNASimTablePrefs",
// "PeptideSimTablePrefs", "CodonMapTablePrefs" (1-5), holding "CurrentName", "CurrentLocation",
// "UserTables", "StandardTables" and "CachedTable". The table popup 'zPop' lists, per section
// present, a header, the names indented (each with its list key as reference: 'CTab', 'UTab',
// 'Tabl') and a separator "-"; its last item (from the view resource) opens the table browser,
// and while it is selected no table is chosen.
//
// Stored form (big-endian), after the settings-item part: int16 default style id; int16 style
// choice; byte style-name flag; style name (length byte, characters); int32 style sheet present;
// the style sheet in place when present; byte sequence kind; int16 batch mode; byte table kind;
// int16 reference id; byte 0; int32 table list key; the table data as a memory block (int32
// length, -1 for none, the bytes); table name; byte 0; byte summary mode (from version 8); byte
// analysis id (from version 0x01506001; older ones take it from the registry by class).
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/SequenceInputStream.h"
#include "platform/core/Arrays.h"
#include "platform/core/Handles.h"
#include "ui/ControlPanelItem.h"

class TAnalysis;
class TAnalysisResults;
class TBlockStreamDocument;
class TCloneableList;
class TFile;
class TPopup;
class TSequenceReference;
class TSequenceSpecifierList;
class TStyleSheet;
class TView;
struct AnalysisRegistryEntry;

constexpr ClassID_AC kAnalysisArgsClassID = 0x20000;
constexpr ClassID_AC kDoubleArgsClassID = 0x20001;
constexpr ClassID_AC kMultiArgsClassID = 0x20002;
constexpr ClassID_AC kSimpleArgsClassID = 0x20003;

// The notes of results that hold nothing (string list 23811): 1 a table's, 2 a graph's.
constexpr ResID kNothingFoundTexts = 23811;
enum : int16_t { kNothingFoundItem = 1, kNothingToPlotItem = 2 };

// Style choices: items of menu 29004.
enum : int16_t { kDefaultStyle = 1, kStoredStyle = 2, kNoStyle = 3, kFirstNamedStyle = 4 };
// Table list keys.
constexpr OSType kShippedTablesKey = 'Tabl';
constexpr OSType kUserTablesKey = 'UTab';
constexpr OSType kCachedTableKey = 'CTab';
constexpr OSType kAllTablesKey = 'ATab';
constexpr OSType kNoTableWanted = 0xFFFFFFFF;
// String list 29003: item 4 follows the name of an analysis run in summary mode.
constexpr ResID kArgsStrings = 29003;
constexpr int16_t kSummarySuffixItem = 4;

// How far a computation in steps has come.
enum class ComputeStep : uint8_t { kDone, kWaiting };

// Inside a class of analysis parameters: its copy for a new owner (Clone, as the panel and a run
// make one, typed as the class itself) and the class id it is stored under. The class has
// a constructor Name(const Name& other, TEventHandler* handler). A macro rather than a
// base template, because a template base could not answer the class's own type from Clone: the
// class is not complete where its base is.
#define QL_ARGS_COPYING(Name, ClassID)                                                    \
  Name* Clone(TEventHandler* handler) const override { return new Name(*this, handler); } \
  int32_t GetClassID() const override { return int32_t(ClassID); }

// The same for a class of parameters that only changes what its base computes: its copying
// constructor is the base's.
#define QL_ARGS_VARIANT_COPYING(Name, Base, ClassID)                         \
  Name(const Name& other, TEventHandler* handler) : Base(other, handler) {} \
  QL_ARGS_COPYING(Name, ClassID)

class TAnalysisArgs : public TControlPanelItem {
 public:
  TAnalysisArgs();
  TAnalysisArgs(const TAnalysisArgs& other, TEventHandler* handler = nullptr);
  ~TAnalysisArgs() override;
  TAnalysisArgs& operator=(const TAnalysisArgs&) = delete;

  // ---- Settings item ----
  TAnalysisArgs* Clone(TEventHandler* handler) const override;
  // The settings item of the first registry entry of the class; none is the logic error.
  int16_t GetPanelResourceID() const override;
  int32_t GetClassID() const override { return int32_t(kAnalysisArgsClassID); }
  void UpdateView() override;
  void UpdateFromView() override;
  // Invalid when the table popup is active with its last item selected (alert -29998).
  bool Validate() override;
  // 0 when no table is wanted or the chosen one is there; 2 when it is missing.
  int32_t CheckAvailability() override;
  // In summary mode followed by item 4 of string list 29003.
  virtual Str255 GetArgsName();
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void MakeView(bool makePanel) override;
  virtual void AddMemorySize(int64_t& memory, bool includeSelf) const;

  // ---- Registry and questions ----
  // Copies the registry codes; answers the reference id. Null is the logic error.
  virtual int16_t InitFromRegistryEntry(const AnalysisRegistryEntry* entry);
  // The table files of the type from 'Tabl' (unless key is 'Tabl') then 'UTab' (unless 'UTab').
  virtual void GetTableList(OSType key, OSType fileType, TemplateAutoList_AC<TFile>& list);
  // The user picked an item of a table popup of the panel: the last one runs the table browser
  // (a table chosen there goes into the popup; none chosen selects the table held again); any
  // other names the table.
  void TableChoiceMade(TPopup* popup);
  // A table chosen in the table browser goes into the active table popup.
  virtual void SelectTable(TFile* tableFile, OSType fileType);
  virtual bool ProducesNotebookResults() { return true; }
  virtual bool IsSequenceFind() { return false; }
  virtual bool IsPatternFind() { return false; }
  virtual bool IsInternetRequest() { return false; }
  virtual Str255 GetTableName() { return fTableName; }
  // What the figure of a finished run shows where a result holds nothing (a table without rows, a
  // graph without points): in plain words what was not found and, where the parameters tell,
  // why. The default says that nothing was found (tables) or that there is nothing to plot.
  virtual Str255 DescribeNothingFound(const TAnalysisResults& item);
  // A big-endian stream over the loaded table data; null when none is held.
  virtual std::unique_ptr<CStream_AC> OpenTableStream();
  // A stream over the table chosen in the panel's popup; null when none can be had.
  virtual std::unique_ptr<CStream_AC> ChooseTableStream(TView* panel);

  // ---- Run protocol ----
  virtual void Analyse();
  virtual void CreateResults() {}
  virtual void Prepare() {}
  virtual void Compute() {}
  // Clears the run data and, unless the analysis keeps it, the table data.
  virtual void CleanUp();
  virtual bool Finish(TCloneableList* results) {
    (void)results;
    return true;
  }
  virtual bool KeepsTableData() { return false; }

  // ---- Computing in steps (see above) ----
  virtual bool ComputesInSteps() { return false; }
  // By default the whole computation: Compute.
  virtual ComputeStep BeginCompute() {
    Compute();
    return ComputeStep::kDone;
  }
  virtual ComputeStep ContinueCompute() { return ComputeStep::kDone; }
  // Prepare, then BeginCompute.
  ComputeStep BeginAnalyse();
  // The run's cancel check (a stop request fails with the silent cancel), then ContinueCompute.
  ComputeStep ContinueAnalyse();

  // ---- Table popup ----
  virtual void AddChosenTableToMenu(TPopup* popup, TFile* tableFile);
  virtual void FillTableMenu(TPopup* popup, int32_t tableKind);
  virtual void ReadTableMenu(TPopup* popup, int32_t tableKind);

  // ---- Run data ----
  void SetRunData(TAnalysis* run, TBlockStreamDocument* output, TCloneableList* results,
                  const TSequenceSpecifierList* input);
  void SetRunDataForSequence(TAnalysis* run, TBlockStreamDocument* output, const TSequenceReference& reference,
                             TCloneableList* results);
  TAnalysis* GetRunAnalysis() const { return fRunAnalysis; }
  TBlockStreamDocument* GetOutputDocument() const { return fOutputDocument; }
  TCloneableList* GetRunResults() const { return fRunResults; }
  TSequenceStreamList* GetInputStreams() const { return fInputStreams.get(); }
  TSequenceStream* GetInputStream(int32_t n) const;  // from 1; null when there is none
  // The residue numbering and length of the first input, which the results' axes and columns
  // follow; the default numbering and length 0 when the run has no input.
  void DescribeFirstInput(ResidueNumbering& numbering, int32_t& length) const;

  // ---- Style and table ----
  std::unique_ptr<TStyleSheet> MakeStyleSheet();
  void SetStoredStyleSheet(const TStyleSheet* sheet);
  // Loads the whole chosen table file into the table data (an empty name drops it); a file that
  // cannot be opened is reported (alert 20002) and fails silently, the fields unchanged.
  void LoadChosenTable();

  int32_t GetAnalysisID() const { return fAnalysisID; }
  int32_t GetSequenceKind() const { return fSequenceKind; }
  int32_t GetBatchMode() const { return fBatchMode; }
  int32_t GetTableKind() const { return fTableKind; }
  int16_t GetAuxiliaryID() const { return fAuxiliaryID; }
  int16_t GetDefaultStyleID() const { return fDefaultStyleID; }
  int16_t GetStyleChoice() const { return fStyleChoice; }
  const Str255& GetStyleName() const { return fStyleName; }
  bool IsStyleNameSet() const { return fStyleNameSet; }
  TStyleSheet* GetStoredStyleSheet() const { return fStyleSheet.get(); }
  OSType GetTableListKey() const { return fTableListKey; }
  void SetTableListKey(OSType key) { fTableListKey = key; }
  void SetTableName(const Str255& name) { fTableName = name.substr(0, kMaxPString); }
  Handle GetTableData() const { return fTableData; }
  void SetTableData(Handle data);  // owned from now on; the old block is disposed of
  bool IsSummaryMode() const { return fSummaryMode; }
  // The item of that identifier in the parameters' panel; null without a panel or such an item.
  TView* PanelSubView(IDType id) const;
  void SetSummaryMode(bool summary) { fSummaryMode = summary; }

 protected:
  int32_t fAnalysisID = 0;
  int32_t fSequenceKind = 0;
  int32_t fBatchMode = 0;
  int32_t fTableKind = 0;

 private:
  void ClearRunData();
  bool TableFileExists(OSType key, const Str255& name) const;

  int16_t fStyleChoice = kDefaultStyle;
  std::unique_ptr<TStyleSheet> fStyleSheet;
  Str255 fStyleName;
  bool fStyleNameSet = false;
  int16_t fDefaultStyleID = 0;
  OSType fTableListKey = 0;
  int16_t fAuxiliaryID = 0;
  bool fSummaryMode = false;
  TAnalysis* fRunAnalysis = nullptr;
  TBlockStreamDocument* fOutputDocument = nullptr;
  TCloneableList* fRunResults = nullptr;
  std::unique_ptr<TSequenceStreamList> fInputStreams;
  Str255 fTableName;
  Handle fTableData = nullptr;
};

// Older class names of the parameters base, kept so that older documents that name them load;
// they add nothing.
class TSimpleArgs : public TAnalysisArgs {};
class TDoubleArgs : public TAnalysisArgs {};
class TMultiArgs : public TAnalysisArgs {};

// The table browser (its window belongs to the results views' module): shown modally for the
// caller and the file type; answers the chosen table file (the caller owns it) or null when the
// user chose none.
using TableBrowserRunner = TFile* (*)(TAnalysisArgs& caller, OSType fileType);
void SetTableBrowserRunner(TableBrowserRunner runner);

// The preference key of a table kind (0-5); empty for another kind.
const char* TablePreferenceKey(int32_t tableKind);
// The table server's menu: the shipped names of the kind's file type (extensions removed) in text
// order, a separator when user tables exist too, the user names in text order; all enabled.
class TMenu;
void FillTableMenu(TMenu* menu, int32_t tableKind);

void RegisterAnalysisArgsClasses();
