// Analysis setups: a named group of analyses that share one input settings object and one output
// settings object. A setup is what the user edits in the analysis panel window (the output item,
// the input item and one parameters item per analysis); running it turns every analysis of the
// group into runs over the shared input and queues them. The analysis server keeps setups in
// files: the last one used as "PreviousSetup", named ones in the setups folder.
//
// Ownership: the setup owns its analyses (the templates of runs) and its settings. The runs it
// made last (fRuns) belong to their results views; the setup only refers to them and forgets a
// run as soon as the run tells it that it is being destroyed, so that it never reaches a run
// that someone else ended.
//
// Stored form (big-endian): the name (length byte and characters, at most 63; a length of 64 or
// more is paramErr); the input settings and the output settings as object records (the empty
// record for none; an object of another class reads as none); int32 number of analyses; that many
// object records of TAnalysis. Analyses read back never recalculate by themselves, and records of
// classes this program does not know are skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Dependencies.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"

class TAnalysis;
class TAnalysisPanelWindow;
class TInputArgs;
class TOutputArgs;

constexpr ClassID_AC kAnalysisSetupClassID = 0x10001;
// The name of a setup when it is made.
constexpr const char* kNewSetupName = "Analysis Setup";
// Names longer than this are refused when read.
constexpr int32_t kMaxSetupNameLength = 63;
// The window shown while the runs of a setup are made.
constexpr ResID kStartingAnalysesWindow = 20030;
// The panel's notice that the counts may have changed (the input pane sends it).
constexpr ChangeID_AC kPanelCountsChanged = 1404;

class TAnalysisSetup : public TObject, public MStreamable_AC, public MDependable_AC {
 public:
  TAnalysisSetup();  // for reading: no settings, no analyses
  // The input a new analysis of the kind starts with (the front document's marked sequences, or
  // an empty input of the kind), output settings with the notebook flag, no analyses, the name
  // "Analysis Setup".
  TAnalysisSetup(int32_t sequenceKind, bool producesNotebookResults);
  ~TAnalysisSetup() override;
  TAnalysisSetup(const TAnalysisSetup&) = delete;
  TAnalysisSetup& operator=(const TAnalysisSetup&) = delete;

  ClassID_AC GetStreamSignature() const override { return kAnalysisSetupClassID; }
  // Deletes the current analyses and forgets runs and window first.
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // Turns every analysis into runs over the input (from the last analysis to the first) and
  // queues them. Earlier runs are deleted first when the output replaces them. A failure leaves no
  // run of this attempt and passes on. An input that cannot be read is said in an alert, and
  // nothing is run.
  virtual void Run();
  // Run, with a failure shown to the user: the error alert with the error's number (a silent
  // cancel and other failures end quietly).
  void RunWithErrorAlert();
  // Unnamed: stored as "PreviousSetup". Named and asking: the user is asked for a name first
  // ("New Setup" is proposed as "Untitled"); cancelling saves nothing. Named: under fName.
  virtual void Save(bool named, bool askForName);
  // Shows the analysis panel window modally and answers whether the user ran the setup.
  virtual bool OpenPanel();
  // An analysis made without input (state 0) is appended as it is; any other is appended and the
  // setup takes its input and output settings, which replace its own. The setup owns it; when the
  // panel is open its parameters join the panel before the input item.
  virtual void AddAnalysis(std::unique_ptr<TAnalysis> analysis);
  // A run to be recalculated (it stays with its results view): the run is remembered among the
  // runs, and a copy without its results becomes the template, whose settings the setup takes;
  // with the panel open, the output is set to replace the run's results.
  virtual void AddRecalculatedRun(TAnalysis& run);
  // Remembers a run among the runs of the last attempt (until it is destroyed).
  void AddRun(TAnalysis* run);
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  virtual void UpdateCounts();
  // Takes the analysis out of the setup (and its item out of the open panel) and deletes it.
  virtual void RemoveAnalysis(TAnalysis* analysis);
  // Every analysis gets priority 1 (high) or 0.
  virtual void SetPriority(bool high);
  // Deletes every run of fRuns (their results views go with them) and empties the list.
  virtual void DeleteRuns();
  // The runs the setup makes for n input sequences.
  virtual int32_t CountRuns(int32_t sequences) const;

  const Str255& GetName() const { return fName; }
  void SetName(const Str255& name) { fName = name.substr(0, kMaxSetupNameLength); }
  TInputArgs* GetInputArgs() const { return fInputArgs.get(); }
  TOutputArgs* GetOutputArgs() const { return fOutputArgs.get(); }
  int32_t CountAnalyses() const { return int32_t(fAnalyses.size()); }
  TAnalysis* AnalysisAt(int32_t index) const { return fAnalyses[size_t(index)].get(); }  // from 0
  const std::vector<TAnalysis*>& GetRuns() const { return fRuns; }
  TAnalysisPanelWindow* GetWindow() const { return fWindow; }
  // The sequence kind of the input settings (0 without them).
  int32_t GetSequenceKind() const;

 private:
  void TakeSettingsOf(TAnalysis& analysis);
  void AnalysisAdded(TAnalysis& analysis);
  // The output settings offer a notebook only when an analysis of the setup makes notebook results
  // (settings read from a stream or taken from a stored run do not say).
  void MatchOutputToAnalyses();
  void ForgetRun(TAnalysis* run);
  void ForgetAllRuns();
  // The chooser for the input's kind; a chosen analysis is made without input and added.
  void AddChosenAnalysis();
  void RemoveSelectedAnalysis();
  void ReadBackSelectedItem();
  void RunFromPanel();

  std::vector<std::unique_ptr<TAnalysis>> fAnalyses;
  std::vector<TAnalysis*> fRuns;
  TAnalysisPanelWindow* fWindow = nullptr;
  std::unique_ptr<TInputArgs> fInputArgs;
  std::unique_ptr<TOutputArgs> fOutputArgs;
  Str255 fName;
};

void RegisterAnalysisSetupClasses();
