// Output settings: where the results of an analysis go: into a new notebook, into one of the open
// notebooks, or in place of the results view they recalculate. A settings item ('CPin' 20002)
// shown first in the analysis panel window: the location popup 'GLoc' (item 1 a new notebook,
// then every open notebook by window title; for analyses without notebook results only a new
// sequence document, which the analysis makes itself), the cluster 'gloc' with the radios 'Crea' (create
// a view) and 'Repl' (replace the recalculated one), and the static text 'nNam' naming the
// window of the view replaced.
//
// The place is a view-placement record (analysis/NotebookPlacement.h); its container is the
// notebook view whose document holds the run's data sets. Stored form: the settings-item part only,
// so settings read from a stream have no location, the replace flag clear, the notebook flag
// clear and the new-document flag set.
#pragma once

#include <cstdint>

#include "analysis/NotebookPlacement.h"
#include "ui/ControlPanelItem.h"

constexpr ClassID_AC kOutputArgsClassID = 0x10003;
constexpr int16_t kOutputArgsPanelID = 20002;

class TOutputArgs : public TControlPanelItem {
 public:
  TOutputArgs();  // for reading
  TOutputArgs(bool replace, bool producesNotebookResults);
  TOutputArgs(const TOutputArgs& other, TEventHandler* handler = nullptr);

  TOutputArgs* Clone(TEventHandler* handler) const override;
  int16_t GetPanelResourceID() const override { return kOutputArgsPanelID; }
  int32_t GetClassID() const override { return int32_t(kOutputArgsClassID); }
  void UpdateView() override;
  // Results need a notebook to go to: without the notebooks' services nothing can take them.
  bool Validate() override;
  // Says plainly that results cannot be placed in this program yet.
  void ReportInvalid() override;

  // The notebook view that will hold the results, or none.
  virtual TView* GetLocation() const { return GetViewPlacementContainer(fLocation); }
  virtual bool ReplacesPrevious() const { return fReplace; }
  virtual bool HasNewName() const { return fNewName; }
  virtual void ClearNewName() { fNewName = false; }
  virtual bool ProducesNotebookResults() const { return fProducesNotebookResults; }
  // Set by the setup from its analyses: without notebook results the first place is a new sequence
  // document and running makes no notebook.
  void SetProducesNotebookResults(bool produces) { fProducesNotebookResults = produces; }
  // Records the flag and shows it in the panel (replace mode names the location's window).
  virtual void SetReplaceMode(bool replace);
  // A new child of the same container, forgetting the place of a view to replace.
  virtual void ResetLocation();
  virtual void SetLocation(const ViewPlacement& placement) { fLocation = placement; }
  virtual ViewPlacement GetLocationRecord() const { return fLocation; }

  // Reads the panel's choice when the user runs: replace keeps the location; item 1 of 'GLoc'
  // makes a new notebook; item n a new child of the (n - 1)-th open notebook.
  void ReadLocationFromPanel();

 private:
  bool fReplace = false;
  ViewPlacement fLocation;
  bool fProducesNotebookResults = false;
  bool fNewName = true;
};

class TOutputLocation : public TOutputArgs {};

std::unique_ptr<TOutputArgs> NewOutputArgs(bool producesNotebookResults);
// The title of the window that holds the view ("" when none).
Str255 WindowTitleOfView(TView* view);

void RegisterOutputArgsClasses();
