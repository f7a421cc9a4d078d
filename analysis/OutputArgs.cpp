/*
 * Keeps the choice of where an analysis puts its results and carries it between the settings
 * object and its panel. UpdateView fills the location popup and, for notebook results, ends in
 * SetReplaceMode, which shows the replace flag. ReadLocationFromPanel goes the other way and turns
 * the popup item back into a placement record. Both count the open notebooks from item 2, so they
 * depend on the services listing them in the same order.
 */
#include "analysis/OutputArgs.h"

#include <memory>

#include "analysis/AnalysisServer.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"
#include "platform/resources/Resources.h"

namespace {

constexpr IDType kLocationPopup = 'GLoc';
constexpr IDType kLocationCluster = 'gloc';
constexpr IDType kReplaceRadio = 'Repl';
constexpr IDType kCreateRadio = 'Crea';
constexpr IDType kReplacedName = 'nNam';
// The names of the places 'GLoc' offers first: a new notebook, or a new sequence document for an
// analysis that writes sequences rather than notebook results.
constexpr ResID kOutputPlaceStrings = 20202;
enum : int16_t { kNewNotebookItem = 1, kNewSequenceDocumentItem = 2 };

// A null panel is passed on as a null view, and callers test the result before using it.
template <class T>
T* PanelControl(TView* panel, IDType id) {
  return RequireCast<T>(panel != nullptr ? panel->FindSubView(id) : nullptr);
}

}  // namespace

Str255 WindowTitleOfView(TView* view) {
  TWindow* window = view != nullptr ? view->GetWindow() : nullptr;
  return window != nullptr ? window->GetTitle() : Str255();
}

TOutputArgs::TOutputArgs() = default;

TOutputArgs::TOutputArgs(bool replace, bool producesNotebookResults)
    : fReplace(replace), fProducesNotebookResults(producesNotebookResults) {}

TOutputArgs::TOutputArgs(const TOutputArgs& other, TEventHandler* handler)
    : TControlPanelItem(other, handler), fReplace(other.fReplace), fLocation(other.fLocation),
      fProducesNotebookResults(other.fProducesNotebookResults), fNewName(other.fNewName) {}

TOutputArgs* TOutputArgs::Clone(TEventHandler* handler) const { return new TOutputArgs(*this, handler); }

void TOutputArgs::SetReplaceMode(bool replace) {
  // Stored before the panel is looked up, so the mode also holds for settings that are not on
  // screen.
  fReplace = replace;
  TView* panel = GetView();
  if (panel == nullptr) return;
  auto* replaceRadio = PanelControl<TRadio>(panel, kReplaceRadio);
  auto* cluster = PanelControl<TCluster>(panel, kLocationCluster);
  auto* name = PanelControl<TStaticText>(panel, kReplacedName);
  if (replaceRadio != nullptr) replaceRadio->DimState(!replace, true);
  if (cluster != nullptr) cluster->SelectById(replace ? kReplaceRadio : kCreateRadio, true);
  if (name != nullptr) {
    name->DimState(!replace, true);
    if (replace) {
      TView* container = GetLocation();
      // Replace mode names the window of the view's notebook, so a location must be set before it
      // is turned on with a panel showing.
      Require(container != nullptr);
      name->SetText(WindowTitleOfView(container), true);
    } else {
      name->SetText(Str255(), true);
    }
  }
}

bool TOutputArgs::Validate() { return GetNotebookServices() != nullptr; }

void TOutputArgs::ReportInvalid() {
  if (GetNotebookServices() == nullptr) ShowAnalysisServerMessage(kNoNotebooksMessage);
}

// The container is read as an argument before PlaceInContainer clears the record, so it survives
// the reset.
void TOutputArgs::ResetLocation() { PlaceInContainer(fLocation, GetLocation()); }

void TOutputArgs::UpdateView() {
  TControlPanelItem::UpdateView();
  TView* panel = GetView();
  if (panel == nullptr) return;
  if (auto* popup = PanelControl<TPopup>(panel, kLocationPopup)) {
    while (popup->CountItems() > 1) popup->DeleteItem(popup->CountItems());
    // Sequences written by the analysis go into a new sequence document: no notebook is offered.
    popup->SetItemText(1, GetIndString(kOutputPlaceStrings, fProducesNotebookResults ? kNewNotebookItem : kNewSequenceDocumentItem),
                       false);
    // This branch leaves fReplace as it was and only shows "create"; ReadLocationFromPanel later
    // clears the flag from the cluster.
    if (!fProducesNotebookResults) {
      popup->SetCurrentItem(1, true);
      // Nothing to replace either: a recalculation makes a new document as well.
      if (auto* replaceRadio = PanelControl<TRadio>(panel, kReplaceRadio)) replaceRadio->DimState(true, true);
      if (auto* cluster = PanelControl<TCluster>(panel, kLocationCluster)) cluster->SelectById(kCreateRadio, true);
      return;
    }
    // Zero means that no listed notebook is the current location. With three notebooks open and
    // the second one current, the items are 1 to 4 and this becomes 3.
    int16_t current = 0;
    const std::vector<TView*> notebooks =
        GetNotebookServices() != nullptr ? GetNotebookServices()->CollectNotebookViews() : std::vector<TView*>{};
    for (TView* notebook : notebooks) {
      popup->AppendItem(WindowTitleOfView(notebook));
      if (notebook == GetLocation()) current = popup->CountItems();
    }
    // Without a match the last item is chosen: the last notebook listed, or item 1 when none is
    // open.
    popup->SetCurrentItem(current != 0 ? current : popup->CountItems(), true);
  }
  SetReplaceMode(fReplace);
}

void TOutputArgs::ReadLocationFromPanel() {
  TView* panel = GetView();
  auto* cluster = PanelControl<TCluster>(panel, kLocationCluster);
  // Replacing keeps the record as it is, since it already says where the old view sits.
  if (cluster != nullptr && cluster->GetSelectedId() == kReplaceRadio) {
    fReplace = true;
    return;
  }
  fReplace = false;
  // The analysis makes its own sequence document: a notebook made here would stay empty.
  if (!fProducesNotebookResults) return;
  auto* popup = PanelControl<TPopup>(panel, kLocationPopup);
  const int16_t item = popup != nullptr ? popup->GetCurrentItem() : 1;
  MNotebookServices& notebooks = RequireNotebookServices();
  if (item <= 1) {
    TView* notebook = notebooks.NewNotebookView();
    Require(notebook != nullptr);
    // The location is set before UpdateView, which compares each notebook with it and so selects
    // the new one in the rebuilt popup.
    PlaceInContainer(fLocation, notebook);
    UpdateView();
    return;
  }
  const std::vector<TView*> open = notebooks.CollectNotebookViews();
  // Item 1 is not a notebook, hence the shift by two: with three open, item 4 passes as 3 <= 3 and
  // picks index 2, while item 5 fails.
  Require(size_t(item - 1) <= open.size());
  PlaceInContainer(fLocation, open[size_t(item - 2)]);
}

std::unique_ptr<TOutputArgs> NewOutputArgs(bool producesNotebookResults) {
  return std::make_unique<TOutputArgs>(false, producesNotebookResults);
}

void RegisterOutputArgsClasses() {
  RegisterClass<TOutputArgs>("TOutputArgs", kOutputArgsClassID);
  RegisterClass<TOutputLocation>("TOutputLocation");
}
