/*
 * Resolves a numbered entry of a table list into a scale's file name, default window and help id,
 * and runs the profile panels on the result. UpdateView carries parameters to the panel, Validate
 * refuses a scale whose file can't be found, and UpdateFromView loads the scale before the
 * inherited code takes its turn. Single-scale profiles hold their entry in fEntry; a family reads
 * it from the panel's pop-up and gives its list id to TClassOfTableArgsView, which then follows
 * new picks by itself. A window of 0 marks parameters that still need proposed sizes.
 */
#include "analyses/protein/ProfileScales.h"

#include <memory>

#include "analysis/DataFilters.h"
#include "analysis/HelpViews.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/SmallFunctions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Events.h"
#include "platform/framework/View.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tables/PeptideScorer.h"

namespace {

constexpr IDType kWindowCaption = 'wstx';
constexpr IDType kMedianCaption = 'mstx';
constexpr IDType kScalePopup = 'tNam';
constexpr IDType kReferenceView = 'refI';

// The 34-byte name field and two int16 values make 38.
constexpr int32_t kEntrySize = 38;
// The window and reference are read right after the name without repositioning, so reading the
// name must leave the stream 34 bytes into the entry.
constexpr uint8_t kEntryNameField = 33;
constexpr const char* kScaleExtension = ".tb9";
constexpr ResID kMessageAlert = 1002;
constexpr ResID kTableMessages = 23000;

// Each radio button governs its caption and its number field; the cluster governs the radios.
void LinkFilterControls(TView* panel) {
  if (panel == nullptr) return;
  // A control the panel lacks is skipped, so panels with only some of the filter controls can use
  // the same helper.
  auto link = [panel](IDType notifier, IDType dependent) {
    TView* from = panel->FindSubView(notifier);
    TView* to = panel->FindSubView(dependent);
    if (from != nullptr && to != nullptr) from->AddDependent(to);
  };
  link(kFilterCluster, kAverageRadio);
  link(kFilterCluster, kMedianRadio);
  link(kAverageRadio, kWindowCaption);
  link(kAverageRadio, kWindowField);
  link(kMedianRadio, kMedianCaption);
  link(kMedianRadio, kMedianField);
}

// The window fields take a scale's defaults: w and (w + 1) / 2.
void ProposeSizes(TView* panel, int16_t window) {
  if (panel == nullptr) return;
  if (auto* field = RequireCast<TNumberText>(panel->FindSubView(kWindowField))) field->SetValue(window, true);
  // Integer division rounds down after the 1 is added: a window of 10 gives 5, and 11 gives 6.
  // Only the panel's fields change here, not fWindow or fMedianSize.
  if (auto* field = RequireCast<TNumberText>(panel->FindSubView(kMedianField))) field->SetValue((window + 1) / 2, true);
}

// The panel's help view shows the help text that cites the scale's source.
void ShowScaleReference(TView* panel, int16_t reference) {
  if (panel == nullptr) return;
  if (auto* help = RequireCast<THelpView>(panel->FindSubView(kReferenceView))) help->SetHelpID(reference);
}

// ParamText sets the text that Alert puts into its message, so it has to run first.
void ShowScaleMessage(int16_t item) {
  ParamText(GetIndString(kTableMessages, item));
  Alert(kMessageAlert);
}

// Loads the scale of the entry into the parameters from the shipped tables.
void LoadScale(TAnalysisArgs& args) {
  // The folder key is set before the load, because LoadChosenTable takes no arguments and depends
  // on what args already holds.
  args.SetTableListKey(kShippedTablesKey);
  args.LoadChosenTable();
}

}  // namespace

// ---- Table lists ---------------------------------------------------------------------------------

TableListEntry ReadTableListEntry(ResID listID, int16_t entry) {
  Handle resource = GetResource(kTableListType, listID);
  if (resource == nullptr) {
    // GetResource can return null while ResError reports noErr; that case becomes resNotFound. The
    // error is fetched at once, before another Resource Manager call can replace it.
    const OSErr error = ResError();
    ThrowCException(error != noErr ? int32_t(error) : int32_t(resNotFound));
  }
  // Releases the resource on every way out, the throw below included. It is declared before the
  // stream, so the stream is destroyed first and never outlives its handle. A Handle is a char**,
  // hence the char* as the pointer's element type.
  std::unique_ptr<char*, void (*)(Handle)> owner(resource, ReleaseResource);
  CHandleStream_AC stream(resource);
  stream.ReadShort();  // the count: the entry number is not compared with it
  // Entry 1 starts at offset 2 and entry 3 at 2 + 38 * 2 = 78, so reading entry 3 needs a resource
  // of at least 116 bytes.
  const int64_t at = 2 + int64_t(kEntrySize) * (entry - 1);
  // An entry outside the list would be read from beyond the resource.
  if (entry < 1 || at + kEntrySize > stream.GetSize()) ThrowCException(badFileFormat);
  stream.SetPosition(at);
  TableListEntry result;
  result.name = ReadFixedPascalString(stream, kEntryNameField);
  result.window = stream.ReadShort();
  result.reference = stream.ReadShort();
  return result;
}

// Answers false for an empty name or while there is no folder registry, so callers may pass the
// empty name of a family without a list.
bool ScaleFileExists(const Str255& name) {
  if (gDataFolderRegistry == nullptr || name.empty()) return false;
  // The lookup works on a copy, which keeps the caller's name as it was.
  Str255 fileName = name;
  try {
    return gDataFolderRegistry->FileExistsWithExtension(kShippedTablesKey, kScaleExtension, fileName);
  } catch (const std::exception&) {
    // A failed lookup counts as a missing file, so the caller reports the scale as missing and no
    // exception reaches it from here. ReadTableListEntry, often called in the same expression, can
    // still throw.
    return false;
  }
}

// ---- The sliding window --------------------------------------------------------------------------

TPeptideWindowArgs::TPeptideWindowArgs() {
  // No list entry proposes sizes for this class, so it starts with usable ones; 5 is what
  // ProposeSizes would derive from 10.
  fWindow = 10;
  fMedianSize = 5;
}

void TPeptideWindowArgs::UpdateView() {
  TSlidingWindowArgs::UpdateView();
  TView* panel = GetView();
  // The links must exist before the radio is selected below, or the selection would have no
  // dependents to notify.
  LinkFilterControls(panel);
  // Selecting the radio again tells its dependents which of them apply.
  if (auto* cluster = panel != nullptr ? RequireCast<TCluster>(panel->FindSubView(kFilterCluster)) : nullptr)
    cluster->SelectById(fMedian ? kMedianRadio : kAverageRadio, false);
}

// ---- Known tables --------------------------------------------------------------------------------

Str255 TKnownTableArgs::GetTableName() { return ReadTableListEntry(kKnownScalesList, fEntry).name; }

// A missing scale file is only reported here and the panel still opens; it is Validate that
// refuses to go on. An entry number outside the list throws from ReadTableListEntry instead.
void TKnownTableArgs::UpdateView() {
  TSlidingWindowArgs::UpdateView();
  TView* panel = GetView();
  LinkFilterControls(panel);
  const TableListEntry entry = ReadTableListEntry(kKnownScalesList, fEntry);
  if (!ScaleFileExists(entry.name)) ShowScaleMessage(kScaleMissingOnOpen);
  ShowScaleReference(panel, entry.reference);
  // Sizes already chosen are kept. The proposal comes after the inherited UpdateView, so it has
  // the last word on the fields.
  if (fWindow == 0) ProposeSizes(panel, entry.window);
  if (auto* cluster = panel != nullptr ? RequireCast<TCluster>(panel->FindSubView(kFilterCluster)) : nullptr)
    cluster->SelectById(fMedian ? kMedianRadio : kAverageRadio, false);
}

// The panel offers no choice of scale, so fEntry is used as it stands, unlike in
// TClassOfTableArgs, which must first read its pop-up.
void TKnownTableArgs::UpdateFromView() {
  LoadScale(*this);
  TSlidingWindowArgs::UpdateFromView();
}

bool TKnownTableArgs::Validate() {
  // The inherited check goes first, so a panel it refuses does not also bring up the message about
  // the scale.
  if (!TSlidingWindowArgs::Validate()) return false;
  if (ScaleFileExists(ReadTableListEntry(kKnownScalesList, fEntry).name)) return true;
  ShowScaleMessage(kScaleMissingOnConfirm);
  return false;
}

// Returns 0 when the profile can run and 2 when its scale is missing. The || binds tighter than
// ?:, so either condition alone gives 0, and with a scale in hand the list resource isn't read at
// all.
int32_t TKnownTableArgs::CheckAvailability() {
  // The scale held with the parameters is enough; else its file must be there to be loaded.
  return GetTableData() != nullptr || ScaleFileExists(GetTableName()) ? 0 : 2;
}

void TKnownTableArgs::WriteTo(CStream_AC& stream) const {
  TSlidingWindowArgs::WriteTo(stream);
  // Only the number is stored, not the name. Reordering the list's entries would therefore make
  // stored parameters refer to another scale.
  stream.WriteShort(fEntry);
}

void TKnownTableArgs::ReadFrom(CStream_AC& stream) {
  TSlidingWindowArgs::ReadFrom(stream);
  // The number is taken unchecked; one outside the list shows up as badFileFormat when the entry
  // is next looked up.
  fEntry = stream.ReadShort();
}

std::unique_ptr<TDataFilter> TSurfaceProbabilityArgs::MakeFilter(const TPeptideScorer& scorer, TGraphPoints& points,
                                                                 int32_t position) {
  // A window below 1 has no residues to multiply, so the caller gets null in place of a filter.
  if (fWindow < 1) return nullptr;
  // The filter is given the addresses of the scorer and the points, so the caller must keep both
  // alive while it is in use.
  return std::make_unique<TProductFilter>(fWindow, &scorer, &points, position);
}

std::unique_ptr<TDataFilter> TSideFlexibilityArgs::MakeFilter(const TPeptideScorer&, TGraphPoints& points,
                                                              int32_t position) {
  // Neither the scorer nor fWindow has a part in this filter; it gets just the points and the
  // position.
  return std::make_unique<TSideFlexFilter>(&points, position);
}

// ---- Scale families ------------------------------------------------------------------------------

Str255 TClassOfTableArgs::GetTableName() {
  // Default-constructed parameters have no list. The empty name makes ScaleFileExists answer
  // false, where looking up list 0 would throw.
  if (fListID == 0 || fMenuID == 0) return Str255();
  return ReadTableListEntry(fListID, fEntry).name;
}

void TClassOfTableArgs::UpdateView() {
  TSlidingWindowArgs::UpdateView();
  TView* panel = GetView();
  if (panel == nullptr || fListID == 0 || fMenuID == 0) return;
  // The pop-up is set before SetScaleList is called, because the view finds the entry to show by
  // asking the pop-up.
  if (auto* popup = RequireCast<TPopup>(panel->FindSubView(kScalePopup)); popup != nullptr && fEntry != 0)
    popup->SetCurrentItem(fEntry, false);
  if (auto* view = dynamic_cast<TClassOfTableArgsView*>(panel)) view->SetScaleList(fListID, fWindow == 0);
}

void TClassOfTableArgs::UpdateFromView() {
  // The pop-up's choice has to reach fEntry before the load, since GetTableName resolves fEntry;
  // otherwise the name would still be that of the previous scale.
  if (TView* panel = GetView())
    if (auto* popup = RequireCast<TPopup>(panel->FindSubView(kScalePopup))) fEntry = popup->GetCurrentItem();
  LoadScale(*this);
  TSlidingWindowArgs::UpdateFromView();
}

bool TClassOfTableArgs::Validate() {
  if (!TSlidingWindowArgs::Validate()) return false;
  // The choice on screen is checked through a local copy. A refused panel thus leaves fEntry
  // unchanged; UpdateFromView is what stores the choice.
  int16_t entry = fEntry;
  if (TView* panel = GetView())
    if (auto* popup = RequireCast<TPopup>(panel->FindSubView(kScalePopup))) entry = popup->GetCurrentItem();
  if (fListID != 0 && ScaleFileExists(ReadTableListEntry(fListID, entry).name)) return true;
  ShowScaleMessage(kScaleMissingOnConfirm);
  return false;
}

int32_t TClassOfTableArgs::CheckAvailability() {
  return GetTableData() != nullptr || ScaleFileExists(GetTableName()) ? 0 : 2;
}

void TClassOfTableArgs::WriteTo(CStream_AC& stream) const {
  // The order is list, entry, menu, which is not the order of the members' declaration; ReadFrom
  // must follow it exactly.
  TSlidingWindowArgs::WriteTo(stream);
  stream.WriteShort(fListID);
  stream.WriteShort(fEntry);
  stream.WriteShort(fMenuID);
}

void TClassOfTableArgs::ReadFrom(CStream_AC& stream) {
  TSlidingWindowArgs::ReadFrom(stream);
  fListID = stream.ReadShort();
  fEntry = stream.ReadShort();
  fMenuID = stream.ReadShort();
}

void TClassOfTableArgsView::DidCreateFromResource() {
  // The panel links its controls once, on creation, so TClassOfTableArgs::UpdateView does not link
  // them again.
  LinkFilterControls(this);
  TAnalysisArgsView::DidCreateFromResource();
}

void TClassOfTableArgsView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // A pick replaces the sizes even if the user has edited them, whereas SetScaleList leaves them
  // alone when its caller passes false. The event goes on to the inherited handler in either case.
  if (eventNumber == mPopupHit && source != nullptr && source->GetIdentifier() == kScalePopup) ShowSelectedScale(true);
  TAnalysisArgsView::HandleEvent(eventNumber, source, event);
}

void TClassOfTableArgsView::SetScaleList(int16_t listID, bool setDefaults) {
  // The id must be stored first: ShowSelectedScale does nothing while it is 0, so picks made
  // before a list is set have no effect.
  fListID = listID;
  ShowSelectedScale(setDefaults);
}

void TClassOfTableArgsView::ShowSelectedScale(bool setDefaults) {
  if (fListID == 0) return;
  auto* popup = RequireCast<TPopup>(FindSubView(kScalePopup));
  // Pop-up items and list entries both count from 1 and the item number is used directly, so the
  // menu must keep the list's order. Without a pop-up, entry 1 is shown.
  const TableListEntry entry = ReadTableListEntry(fListID, popup != nullptr ? popup->GetCurrentItem() : 1);
  if (setDefaults) ProposeSizes(this, entry.window);
  ShowScaleReference(this, entry.reference);
}

// ---- Registration --------------------------------------------------------------------------------

void RegisterProfileClasses() {
  RegisterClass<TClassOfTableArgsView>("TClassOfTableArgsView");
  RegisterClass<TSlidingWindowResultsView>("TSlidingWindowResultsView");
  RegisterClass<TSlidingWindowArgs>("TSlidingWindowArgs", kSlidingWindowArgsClassID);
  RegisterClass<TKnownTableArgs>("TKnownTableArgs", kKnownTableArgsClassID);
  RegisterClass<TClassOfTableArgs>("TClassOfTableArgs", kClassOfTableArgsClassID);
  RegisterClass<TSurfaceProbabilityArgs>("TSurfaceProbabilityArgs", kSurfaceProbabilityArgsClassID);
  RegisterClass<TTransmembraneHeliceArgs>("TTransmembraneHeliceArgs", kTransmembraneHeliceArgsClassID);
  RegisterClass<TAntigenicityArgs>("TAntigenicityArgs", kAntigenicityArgsClassID);
  RegisterClass<THydrophobicityArgs>("THydrophobicityArgs", kHydrophobicityArgsClassID);
  RegisterClass<TOptimalMatchHydroArgs>("TOptimalMatchHydroArgs", kOptimalMatchHydroArgsClassID);
  RegisterClass<TAccessibleSurfaceArgs>("TAccessibleSurfaceArgs", kAccessibleSurfaceArgsClassID);
  RegisterClass<TSideChainProtrusionArgs>("TSideChainProtrusionArgs", kSideChainProtrusionArgsClassID);
  RegisterClass<THydrationPotentialArgs>("THydrationPotentialArgs", kHydrationPotentialArgsClassID);
  RegisterClass<TBuriedMembraneArgs>("TBuriedMembraneArgs", kBuriedMembraneArgsClassID);
  RegisterClass<TProteinInteriorArgs>("TProteinInteriorArgs", kProteinInteriorArgsClassID);
  RegisterClass<TSideFlexibilityArgs>("TSideFlexibilityArgs", kSideFlexibilityArgsClassID);
  RegisterClass<TAminoMobilityArgs>("TAminoMobilityArgs", kAminoMobilityArgsClassID);
  RegisterClass<TTemperatureFactorArgs>("TTemperatureFactorArgs", kTemperatureFactorArgsClassID);
  RegisterClass<THydroMomentArgs>("THydroMomentArgs", kHydroMomentArgsClassID);
  RegisterClass<TSurroundingHydroArgs>("TSurroundingHydroArgs", kSurroundingHydroArgsClassID);
  RegisterClass<TSignalSequenceArgs>("TSignalSequenceArgs", kSignalSequenceArgsClassID);
  RegisterClass<TPeptideWindowArgs>("TPeptideWindowArgs", kPeptideWindowArgsClassID);
  // Shares table entry 6 with TSideChainProtrusionArgs but has a class ID of its own, so both need
  // registering.
  RegisterClass<TUNUSEDSideChainProtrusionArgs>("TUNUSEDSideChainProtrusionArgs",
                                                kUnusedSideChainProtrusionArgsClassID);
  // These names have no class ID of their own and are registered by name alone.
  RegisterClass<TPepWindowArgs>("TPepWindowArgs");
  RegisterClass<TTransHeliceArgs>("TTransHeliceArgs");
  RegisterClass<TOptMatchHydroArgs>("TOptMatchHydroArgs");
  RegisterClass<TSurfProbArgs>("TSurfProbArgs");
  RegisterClass<TTempFactorArgs>("TTempFactorArgs");
}
