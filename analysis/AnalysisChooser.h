// The analysis chooser: the modal window (view resource 20000) in which the user picks an analysis
// to set up. It lists the analyses of the registry as settings items with their icons and names,
// filtered by sequence kind and by whether they run here or on a network service, and answers the
// analysis id of the one chosen.
//
// The list comes from the analysis prototypes: one parameters object per registry entry whose
// parameters class the program has (and whose settings item can be read), in registry order, made
// once the analyses' classes are registered (the table chooser reads the same list).
//
// Views by identifier: 'cpit' the list (TControlPanelListView), 'Help' the help of the selected
// analysis (a help view, dependent of the list), 'atyp' the kind cluster with the radios ' DNA'
// and ' PEP', the check boxes 'loca' (analyses run here), 'remo' (requests to network services)
// and 'tchk' (icons in the list), 'none' a text shown while the list is empty, 'ok  ' and 'cncl'.
//
// Preferences (one byte each): 20100 DNA was chosen last (1), 20000 icons shown (0), 20101 'loca'
// (1), 20102 'remo' (1). The FASTA, GRAIL, SIGNALP and BLOCKS requests (ids 56 to 61) are never
// listed.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/PrimaryWindow.h"

class TAnalysisArgs;
class TControlPanelListView;

enum : ResID {
  kChooserDNAPreference = 20100,
  kChooserIconsPreference = 20000,
  kChooserLocalPreference = 20101,
  kChooserRemotePreference = 20102,
};

// The prototypes, in registry order (owned by the program; they live until it ends).
const std::vector<TAnalysisArgs*>& AnalysisPrototypes();
// Makes the prototypes again from the registry and the classes registered now.
void BuildAnalysisPrototypes();
void FreeAnalysisPrototypes();

class TAnalysisChooser : public TPrimaryWindow {
 public:
  TAnalysisChooser();
  // The prototypes let go of their item data.
  ~TAnalysisChooser() override;
  TEventHandler* Clone() override { return nullptr; }
  // Takes its views; the prototypes load their names and icons.
  void DidCreateFromResource() override;
  // Set Up follows the list's selection.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // The kind radios and the filter boxes refill the list; 'tchk' shows or hides the icons.
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

  // Shows the window modally for the kind (0 any, 1 DNA, 2 protein) and answers the analysis id
  // chosen, 0 when the user cancelled or chose nothing. The filters are remembered.
  virtual int32_t PoseChooser(int32_t sequenceKind);
  virtual void OpenPrototypes();
  virtual void ClosePrototypes();
  // Lists the prototypes of the kind the cluster shows that the filters let through.
  void FillList();

  const std::vector<void*>& GetShown() const { return fShown; }
  TControlPanelListView* GetItemList() const { return fItemList; }
  // The analysis id of the selected row, 0 when none.
  int32_t GetSelectedID() const;

 private:
  bool IsBoxOn(IDType id) const;  // a missing box counts as on
  void StorePreferences();

  std::vector<void*> fShown;
  TControlPanelListView* fItemList = nullptr;
};

void RegisterAnalysisChooserClasses();
