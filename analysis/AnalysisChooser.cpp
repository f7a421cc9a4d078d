/*
 * Keeps a program-wide set of analysis parameters objects built from the registry, and runs the
 * modal window that lets the user pick one of them. The set must be built before the window is
 * created, because the window lists those shared objects and makes none of its own. Posing the
 * window sets its controls from the requested kind and the preferences, fills the list, waits for
 * the user, then reads the selection and stores the controls. The list's rows are bare pointers
 * into the shared set, so rebuilding or freeing the set invalidates them.
 */
#include "analysis/AnalysisChooser.h"

#include <algorithm>
#include <memory>

#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/HelpViews.h"
#include "app/Preferences.h"
#include "ui/DependentControls.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "sequence/SequenceAcquisition.h"
#include "ui/ControlPanelWindow.h"

namespace {

constexpr IDType kItemList = 'cpit';
constexpr IDType kHelpView = 'Help';
constexpr IDType kKindCluster = 'atyp';
constexpr IDType kDNARadio = ' DNA';
constexpr IDType kPeptideRadio = ' PEP';
constexpr IDType kLocalBox = 'loca';
constexpr IDType kRemoteBox = 'remo';
constexpr IDType kIconsBox = 'tchk';
constexpr IDType kEmptyListText = 'none';
constexpr IDType kCancelButton = 'cncl';
constexpr IDType kChooseButton = 'ok  ';
// Network requests that are never offered.
constexpr int32_t kFirstHiddenRequest = 56;
constexpr int32_t kLastHiddenRequest = 61;

// Owns the prototypes. PrototypeList holds the same objects in the same order as plain pointers,
// so the two are changed together.
std::vector<std::unique_ptr<TAnalysisArgs>>& PrototypeStore() {
  static std::vector<std::unique_ptr<TAnalysisArgs>> store;
  return store;
}

std::vector<TAnalysisArgs*>& PrototypeList() {
  static std::vector<TAnalysisArgs*> list;
  return list;
}

}  // namespace

const std::vector<TAnalysisArgs*>& AnalysisPrototypes() { return PrototypeList(); }

void FreeAnalysisPrototypes() {
  // The plain pointers go first, so the list never holds the address of a destroyed prototype.
  PrototypeList().clear();
  PrototypeStore().clear();
}

// Destroys the previous prototypes before making new ones, so pointers taken from
// AnalysisPrototypes earlier must not be used afterwards.
void BuildAnalysisPrototypes() {
  FreeAnalysisPrototypes();
  for (int32_t i = 0; i < kRegistryEntryCount; ++i) {
    const AnalysisRegistryEntry& entry = RegistryEntryAt(i);
    std::unique_ptr<TObject> object(NewObjectByClassId(ClassID_AC(entry.argsClassID)));
    if (object == nullptr) continue;  // an analysis this program does not have
    // The type is checked while the first smart pointer still owns the object, so a throw here
    // destroys it. Ownership then passes to a pointer of the derived type.
    auto* args = dynamic_cast<TAnalysisArgs*>(object.get());
    if (args == nullptr) RequireThrow();
    object.release();
    std::unique_ptr<TAnalysisArgs> prototype(args);
    args->InitFromRegistryEntry(&entry);
    // An entry that fails here is left out of both vectors, and its prototype is destroyed as the
    // loop goes on to the next entry.
    try {
      args->LoadPanelResource();
    } catch (const CException_AC&) {
      continue;  // without its settings item it cannot be shown
    }
    // Moving the smart pointer does not move the object, so args stays valid for the second
    // vector.
    PrototypeStore().push_back(std::move(prototype));
    PrototypeList().push_back(args);
  }
}

// ---- TAnalysisChooser ----

TAnalysisChooser::TAnalysisChooser() { fFreeOnClosing = false; }

TAnalysisChooser::~TAnalysisChooser() { ClosePrototypes(); }

// Each prototype has its own try block, so one that cannot make its view does not keep the others
// from being opened.
void TAnalysisChooser::OpenPrototypes() {
  for (TAnalysisArgs* prototype : AnalysisPrototypes()) {
    try {
      prototype->MakeView(false);
    } catch (const CException_AC&) {
      // An item without its resources is listed by what it has (its name may be empty).
    }
  }
}

void TAnalysisChooser::ClosePrototypes() {
  for (TAnalysisArgs* prototype : AnalysisPrototypes()) prototype->DisposeView();
}

void TAnalysisChooser::DidCreateFromResource() {
  TPrimaryWindow::DidCreateFromResource();
  fFreeOnClosing = false;
  // FillList sorts by name, so the prototypes must have loaded their names before it first runs.
  OpenPrototypes();
  fItemList = RequireCast<TControlPanelListView>(FindSubView(kItemList));
  FailNIL(fItemList);
  // fShown is still empty at this point; PoseChooser fills it once the kind and the filters are
  // set.
  fItemList->DoUpdate(kListViewTakeList, nullptr, &fShown);
  if (TView* help = FindSubView(kHelpView)) fItemList->AddDependent(help);
  fItemList->AddDependent(this);
}

void TAnalysisChooser::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  // Set Up is offered only while an analysis is selected.
  if (change == kSelectionAnnounced && changedObject == fItemList) {
    // The change data is tested for null and not followed: null means that no row is selected.
    if (auto* ok = dynamic_cast<TControl*>(FindSubView(kChooseButton))) ok->SetEnabled(changeData != nullptr, true);
    return;
  }
  TPrimaryWindow::DoUpdate(change, changedObject, changeData);
}

bool TAnalysisChooser::IsBoxOn(IDType id) const {
  auto* box = dynamic_cast<TCheckBox*>(const_cast<TAnalysisChooser*>(this)->FindSubView(id));
  return box == nullptr || box->IsOn();
}

void TAnalysisChooser::FillList() {
  fShown.clear();
  auto* cluster = dynamic_cast<TCluster*>(FindSubView(kKindCluster));
  // Without a cluster, or with any radio but the peptide one selected, the kind is DNA.
  const int32_t kind = cluster != nullptr && cluster->GetSelectedId() == kPeptideRadio ? kProteinAnalysis : kDNAAnalysis;
  const bool local = IsBoxOn(kLocalBox);
  const bool remote = IsBoxOn(kRemoteBox);
  for (TAnalysisArgs* prototype : AnalysisPrototypes()) {
    if (prototype->GetSequenceKind() != kind) continue;
    const int32_t id = prototype->GetAnalysisID();
    // Both ends of the hidden range are excluded: with 'remo' on, requests 55 and 62 are listed
    // but 56, 58 and 61 are not. An analysis that is no network request depends on 'loca' alone,
    // whatever its id.
    const bool listed = prototype->IsInternetRequest()
                            ? remote && (id < kFirstHiddenRequest || id > kLastHiddenRequest)
                            : local;
    // The rows are untyped, so the pointer is converted to TControlPanelItem first. The sort below
    // and GetSelectedID cast back to exactly that type; storing another type here would break both
    // casts.
    if (listed) fShown.push_back(static_cast<TControlPanelItem*>(prototype));
  }
  // By name, as people look for them (the registry's order follows no rule they can see); typing
  // the first letters of a name selects it, which needs the rows in that order.
  std::stable_sort(fShown.begin(), fShown.end(), [](void* a, void* b) {
    // Items whose names compare equal, empty names included, stay in registry order because the
    // sort is stable.
    return CompareText(static_cast<TControlPanelItem*>(a)->GetName(), static_cast<TControlPanelItem*>(b)->GetName()) < 0;
  });
  if (fItemList != nullptr) {
    fItemList->DoUpdate(kListViewTakeList, nullptr, &fShown);
    fItemList->ForceRedraw();
  }
  if (TView* none = FindSubView(kEmptyListText)) none->Show(fShown.empty(), true);
  // The button is set here from the list's current selection, without relying on a selection
  // notice after the refill.
  if (auto* ok = dynamic_cast<TControl*>(FindSubView(kChooseButton))) ok->SetEnabled(GetSelectedID() != 0, true);
}

int32_t TAnalysisChooser::GetSelectedID() const {
  if (fItemList == nullptr) return 0;
  auto* item = static_cast<TControlPanelItem*>(fItemList->GetSelectedObject());
  // A null item gives a null cast, so an empty selection answers 0. The value 0 is therefore
  // reserved for "nothing chosen".
  auto* args = dynamic_cast<TAnalysisArgs*>(item);
  return args != nullptr ? args->GetAnalysisID() : 0;
}

void TAnalysisChooser::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  const IDType id = source != nullptr ? source->GetIdentifier() : kNoIdentifier;
  if ((eventNumber == mRadioHit || eventNumber == mCheckBoxHit) &&
      (id == kDNARadio || id == kPeptideRadio || id == kLocalBox || id == kRemoteBox)) {
    // The base class handles the event before the refill, so FillList reads the controls as that
    // handling leaves them.
    TPrimaryWindow::HandleEvent(eventNumber, source, event);
    return FillList();
  }
  if (eventNumber == mCheckBoxHit && id == kIconsBox) {
    // Icons affect how rows are shown and not which rows are listed, so fShown is left alone.
    if (fItemList != nullptr) fItemList->SetShowIcons(IsBoxOn(kIconsBox));
    return;
  }
  TPrimaryWindow::HandleEvent(eventNumber, source, event);
}

void TAnalysisChooser::StorePreferences() {
  auto* cluster = dynamic_cast<TCluster*>(FindSubView(kKindCluster));
  // Anything but a selected peptide radio is stored as DNA, in line with how FillList reads the
  // cluster. Missing check boxes are stored as on.
  SetPreferenceByte(cluster == nullptr || cluster->GetSelectedId() != kPeptideRadio ? 1 : 0, kChooserDNAPreference);
  SetPreferenceByte(IsBoxOn(kIconsBox) ? 1 : 0, kChooserIconsPreference);
  SetPreferenceByte(IsBoxOn(kLocalBox) ? 1 : 0, kChooserLocalPreference);
  SetPreferenceByte(IsBoxOn(kRemoteBox) ? 1 : 0, kChooserRemotePreference);
}

int32_t TAnalysisChooser::PoseChooser(int32_t sequenceKind) {
  // The kind asked for dims the other kind's radio; without one the front sequence document's
  // kind, else the kind chosen last.
  if (sequenceKind == kDNAAnalysis || sequenceKind == kProteinAnalysis) {
    if (auto* other = dynamic_cast<TControl*>(FindSubView(sequenceKind == kDNAAnalysis ? kPeptideRadio : kDNARadio)))
      other->DimState(true, false);
  } else if (int32_t front = 0; FrontSequenceDocumentKind(front) && (front == 1 || front == 2)) {
    // The document's kind uses the same numbers as the chooser's, 1 for DNA and 2 for protein, so
    // it is taken over directly. Neither radio is dimmed in this case, and the user can still
    // switch.
    sequenceKind = front;
  } else {
    sequenceKind = GetPreferenceByte(kChooserDNAPreference, 1) != 0 ? kDNAAnalysis : kProteinAnalysis;
  }
  if (auto* cluster = dynamic_cast<TCluster*>(FindSubView(kKindCluster)))
    cluster->SelectById(sequenceKind == kDNAAnalysis ? kDNARadio : kPeptideRadio, false);
  // Each box is paired with its preference and the value used when none is stored: icons start
  // off, both filters start on.
  const std::pair<IDType, std::pair<ResID, uint8_t>> boxes[] = {
      {kIconsBox, {kChooserIconsPreference, 0}},
      {kLocalBox, {kChooserLocalPreference, 1}},
      {kRemoteBox, {kChooserRemotePreference, 1}}};
  for (const auto& [id, preference] : boxes)
    if (auto* box = dynamic_cast<TCheckBox*>(FindSubView(id)))
      box->SetOn(GetPreferenceByte(preference.first, preference.second) != 0, false);
  if (fItemList != nullptr) fItemList->SetShowIcons(IsBoxOn(kIconsBox));
  // The list is filled after the cluster and boxes are set, since FillList takes its criteria from
  // those controls.
  FillList();
  const IDType dismisser = PoseModally(this);
  // Any dismisser other than the cancel button counts as a choice. The selection is read from the
  // list after the modal loop, so the window must survive its own closing, which is why
  // fFreeOnClosing is false.
  const int32_t chosen = dismisser != kCancelButton ? GetSelectedID() : 0;
  // This runs after a cancel too, so changed filters are kept even when no analysis was chosen.
  StorePreferences();
  return chosen;
}

void RegisterAnalysisChooserClasses() {
  RegisterClass<TAnalysisChooser>("TAnalysisChooser");
  // So that view resources can give their lists type-ahead.
  RegisterClass<TKeySelectionBehavior>("TKeySelectionBehavior");
}
