/*
 * Holds the settings of one analysis, shows them in a panel, stores them in documents and carries
 * them through a run. UpdateView copies the fields into the panel's popups and check box, and
 * UpdateFromView copies them back, building the chosen style sheet, loading the chosen table into
 * memory and rewriting the remembered table lists. WriteTo and ReadFrom are a matched pair that
 * must keep the same field order. A run first receives its pointers and input streams through
 * SetRunData or SetRunDataForSequence, then goes through Analyse, or through BeginAnalyse and
 * ContinueAnalyse, and both routes end in CleanUp. The table popup's item references carry the
 * state its methods share: a list key on table names, 0 on headers and separators, and the file
 * type on the last item.
 */
#include "analysis/AnalysisArgs.h"

#include <algorithm>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/GraphResults.h"
#include "analysis/InputArgs.h"
#include "app/AliasResolution.h"
#include "app/Copyable.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/PropertyList.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSpecifier.h"
#include "tables/SavedTables.h"
#include "ui/StyleSheet.h"
#include "ui/StyleSheetManager.h"
#include "ui/NameChooser.h"

using UserInterface::CPropertyArray;
using UserInterface::CPropertyMap;
using UserInterface::CPropertyNode;

namespace {

constexpr IDType kStylePopup = 'spop';
constexpr IDType kTablePopup = 'zPop';
constexpr IDType kSummaryBox = 'smry';
constexpr CommandNumber cDefineArgsStyle = 23000;
constexpr CommandNumber cUseStoredStyle = 23001;
// Stands in for the name of a stored sheet that has none. UpdateFromView and ReadFrom compare
// against this text, so changing it alters how names in existing documents are read.
constexpr const char* kExistingStyle = "Existing Style";
// Versions of the parameters' stored form.
constexpr int32_t kFirstVersionWithSummary = 8;
// Compared with the same stream version as the small number above, so versions from 8 up to this
// one have the summary byte but no analysis id.
constexpr int32_t kFirstVersionWithAnalysisID = 0x01506001;
// A section of the table popup keeps at most 9 names before a newly chosen one.
constexpr int16_t kMaxSectionSpread = 8;

// Null until SetTableBrowserRunner is called; TableChoiceMade then acts as if the user had chosen
// no table.
TableBrowserRunner gTableBrowser = nullptr;

// Indexed directly by table kind, 0 to 5, so the order is part of the meaning.
const char* const kTablePreferenceKeys[] = {"AllAnalysisTablePrefs", "PeptideScoreTablePrefs",
                                            "CodonFrequencyTablePrefs", "DNASimTablePrefs",
                                            "PeptideSimTablePrefs", "CodonMapTablePrefs"};

// Ties together the three names of a popup section: the reference its items carry, the key its
// list has in the preferences, and the header shown above it.
struct TableSection {
  OSType key;
  const char* preferenceKey;
  const char* title;
};
// In the order the popup lists them.
const TableSection kSections[] = {{kCachedTableKey, "CachedTable", "Cached Table"},
                                  {kUserTablesKey, "UserTables", "User Tables"},
                                  {kShippedTablesKey, "StandardTables", "Standard Tables"}};

// Null for a key without a section, which includes the 0 carried by headers and separators.
const TableSection* SectionOfKey(OSType key) {
  for (const TableSection& s : kSections)
    if (s.key == key) return &s;
  return nullptr;
}

const TableSection* SectionOfPreference(const std::string& name) {
  for (const TableSection& s : kSections)
    if (name == s.preferenceKey) return &s;
  return nullptr;
}

// The cached key names no folder, so callers that open a file pass 0 in its place.
bool IsFolderKey(OSType key) { return key == kShippedTablesKey || key == kUserTablesKey; }

// The string of a map entry; empty when the key is absent or holds something else.
std::string StringEntry(const CPropertyMap& map, const std::string& key) {
  auto it = map.find(key);
  return it != map.end() && it->second.GetKind() == CPropertyNode::kString ? it->second.GetString() : std::string();
}

// A missing entry and one that is not a map both give an empty map, which FillTableMenu treats as
// a first use.
CPropertyMap ReadTablePreferences(int32_t tableKind) {
  CPropertyNode node;
  if (CurrentApplicationPreferences().GetValue(TablePreferenceKey(tableKind), node) &&
      node.GetKind() == CPropertyNode::kMap)
    return node.GetMap();
  return CPropertyMap();
}

void WriteTablePreferences(int32_t tableKind, const CPropertyMap& map) {
  CApplicationPreferences& prefs = CurrentApplicationPreferences();
  // An empty map removes the entry instead of storing an empty one.
  if (map.empty()) prefs.RemoveValue(TablePreferenceKey(tableKind));
  else prefs.SetValue(TablePreferenceKey(tableKind), CPropertyNode(map));
  prefs.Synchronize();
}

// Inserts an item after `after` and answers its number.
int16_t InsertPopupItem(TPopup* popup, int16_t after, const std::string& text, OSType reference, int16_t indent,
                        bool enabled) {
  // The new item's number is `after` + 1, so an `after` of 0 puts it at the top of the popup.
  popup->InsertItem(after, text);
  const int16_t item = int16_t(after + 1);
  popup->SetItemReference(item, reference);
  popup->SetItemIndent(item, indent);
  popup->EnableItem(item, enabled);
  return item;
}

// A table's item: the file's name is its text (what the choice stands for, and is remembered
// by), and the menu shows it without the extension of the kind's file type.
int16_t InsertTableItem(TPopup* popup, int16_t after, const Str255& fileName, OSType key, OSType fileType) {
  // The label is shortened only when something remains in front of the extension. A 12-character
  // name with a 4-character extension has its characters from position 8 compared and shows its
  // first 8; a name that is nothing but the extension keeps its full text.
  const int16_t item = InsertPopupItem(popup, after, fileName, key, 1, true);
  const Str255 extension = fileType != 0 ? GetExtensionForFileType(fileType) : Str255();
  if (!extension.empty() && fileName.size() > extension.size() &&
      CompareText(fileName.substr(fileName.size() - extension.size()), extension) == 0)
    popup->SetItemLabel(item, fileName.substr(0, fileName.size() - extension.size()));
  return item;
}

Handle ReadWholeStream(CStream_AC& stream) {
  const int64_t length = stream.GetSize();
  // The stored form gives a table's length as an int32, so a longer stream is refused here before
  // any memory is requested.
  if (length < 0 || length > INT32_MAX) ThrowCException(memFullErr);
  CHandleOwner block(NewHandle(size_t(length)));
  stream.SetPosition(0);
  if (length > 0) stream.ReadBytes(*block.Get(), length);
  return block.Release();
}

}  // namespace

// ---- Construction ----------------------------------------------------------------------------------

TAnalysisArgs::TAnalysisArgs() = default;

// Copies the settings but not the run data: the run, document, results and input streams start out
// null in the copy and must be set again before it is run.
TAnalysisArgs::TAnalysisArgs(const TAnalysisArgs& other, TEventHandler* handler)
    : TControlPanelItem(other, handler),
      fAnalysisID(other.fAnalysisID),
      fSequenceKind(other.fSequenceKind),
      fBatchMode(other.fBatchMode),
      fTableKind(other.fTableKind),
      fStyleChoice(other.fStyleChoice),
      fStyleName(other.fStyleName),
      fStyleNameSet(other.fStyleNameSet),
      fDefaultStyleID(other.fDefaultStyleID),
      fTableListKey(other.fTableListKey),
      fAuxiliaryID(other.fAuxiliaryID),
      fSummaryMode(other.fSummaryMode),
      fTableName(other.fTableName) {
  // The sheet and the table block are duplicated because each object disposes of its own; sharing
  // them would free them twice.
  if (other.fStyleSheet != nullptr) fStyleSheet.reset(other.fStyleSheet->Clone());
  if (other.fTableData != nullptr) fTableData = HandToHand(other.fTableData);
}

TAnalysisArgs::~TAnalysisArgs() { DisposeHandle(fTableData); }

TAnalysisArgs* TAnalysisArgs::Clone(TEventHandler* handler) const { return new TAnalysisArgs(*this, handler); }

void TAnalysisArgs::SetTableData(Handle data) {
  // Handing back the block already held must not dispose of it, since it would then be kept as a
  // dangling handle.
  if (data == fTableData) return;
  DisposeHandle(fTableData);
  fTableData = data;
}

// ---- Settings item -------------------------------------------------------------------------------

int16_t TAnalysisArgs::GetPanelResourceID() const {
  const AnalysisRegistryEntry* entry = FindRegistryEntryForArgsClass(GetClassID());
  Require(entry != nullptr);
  return entry->panelItemID;
}

// Runs the base update first and stops there when no panel exists. Each control is looked up by
// identifier and skipped when the panel lacks it, so panels need not carry all of them.
void TAnalysisArgs::UpdateView() {
  TControlPanelItem::UpdateView();
  TView* panel = GetView();
  if (panel == nullptr) return;
  TEventHandler::Enable(cUseStoredStyle, fStyleSheet != nullptr);
  TEventHandler::Enable(cDefineArgsStyle, true);
  if (auto* styles = RequireCast<TPopup>(panel->FindSubView(kStylePopup))) {
    styles->SetItemText(kStoredStyle, fStyleNameSet ? fStyleName : Str255(kExistingStyle), false);
    // The item shown follows from whether a sheet is held, not from fStyleChoice: item 2 with a
    // sheet, item 1 without.
    styles->SetCurrentItem(fStyleSheet != nullptr ? kStoredStyle : kDefaultStyle, true);
  }
  if (auto* tables = RequireCast<TPopup>(panel->FindSubView(kTablePopup))) FillTableMenu(tables, fTableKind);
  if (auto* summary = RequireCast<TCheckBox>(panel->FindSubView(kSummaryBox))) summary->SetOn(fSummaryMode, true);
}

void TAnalysisArgs::UpdateFromView() {
  if (TView* panel = GetView()) {
    if (auto* styles = RequireCast<TPopup>(panel->FindSubView(kStylePopup))) {
      fStyleChoice = styles->GetCurrentItem();
      const Str255 text = styles->GetItemText(fStyleChoice);
      // Parentheses mark a name taken from the menu rather than given to the stored sheet.
      // Choosing item 5 with the text "Blue" gives "(Blue)", while a stored sheet named "Mine"
      // stays "Mine". ReadFrom takes the parentheses off again.
      fStyleName = fStyleChoice == kStoredStyle && text != kExistingStyle ? text : "(" + text + ")";
      fStyleNameSet = true;
      try {
        // MakeStyleSheet works from fStyleChoice, so the choice has to be set before this call.
        // The held sheet is replaced only after the new one has been built.
        fStyleSheet = MakeStyleSheet();
      } catch (const std::exception&) {
        // The sheet chosen cannot be read: the one held stays.
      }
    }
    if (auto* tables = RequireCast<TPopup>(panel->FindSubView(kTablePopup))) ReadTableMenu(tables, fTableKind);
    if (auto* summary = RequireCast<TCheckBox>(panel->FindSubView(kSummaryBox))) fSummaryMode = summary->IsOn();
  }
  TControlPanelItem::UpdateFromView();
}

bool TAnalysisArgs::Validate() {
  TView* panel = GetView();
  auto* tables = panel != nullptr ? RequireCast<TPopup>(panel->FindSubView(kTablePopup)) : nullptr;
  // A missing or dimmed popup means there is no table to choose, so the settings pass. Only an
  // active popup resting on its last item is refused.
  if (tables == nullptr || tables->IsDimmed() || tables->GetCurrentItem() != tables->CountItems()) return true;
  ShowAnalysisError(kNoTableChosenError, "Analysis");
  return false;
}

// Asks whether the folder behind the key still has the file. With a file type for the current kind
// both name and type must match; with type 0 the name alone decides. A failing lookup counts as
// absent, so that filling the popup or checking availability does not fail with it.
bool TAnalysisArgs::TableFileExists(OSType key, const Str255& name) const {
  if (gDataFolderRegistry == nullptr || name.empty()) return false;
  try {
    const OSType type = AnalysisTableKindToFileType(fTableKind);
    return type != 0 ? gDataFolderRegistry->HasFileType(key, name, type) : gDataFolderRegistry->FileExists(key, name);
  } catch (const std::exception&) {
    return false;
  }
}

int32_t TAnalysisArgs::CheckAvailability() {
  if (fTableKind == 0 || fTableListKey == kNoTableWanted) return 0;
  if (fTableName.empty()) return 2;
  // For a table from a folder the file itself must be there, even when its data is already loaded;
  // for other keys the loaded data is what counts.
  if (IsFolderKey(fTableListKey)) return TableFileExists(fTableListKey, fTableName) ? 0 : 2;
  return fTableData != nullptr ? 0 : 2;
}

Str255 TAnalysisArgs::GetArgsName() {
  Str255 name = GetName();
  if (fSummaryMode) name += GetIndString(kArgsStrings, kSummarySuffixItem);
  // The cut comes after the suffix is added, so a very long name can lose part of the suffix.
  return name.substr(0, kMaxPString);
}

// The type of the result decides which text is used; anything that is not a TGraphResults gets the
// table wording.
Str255 TAnalysisArgs::DescribeNothingFound(const TAnalysisResults& item) {
  const bool graph = dynamic_cast<const TGraphResults*>(&item) != nullptr;
  return GetIndString(kNothingFoundTexts, graph ? kNothingToPlotItem : kNothingFoundItem);
}

TView* TAnalysisArgs::PanelSubView(IDType id) const {
  TView* panel = GetView();
  return panel != nullptr ? panel->FindSubView(id) : nullptr;
}

void TAnalysisArgs::MakeView(bool makePanel) {
  TControlPanelItem::MakeView(makePanel);
  // The view needs this pointer to find its way back: HandleTableChoice reaches the parameters
  // through the view's GetArgs.
  if (TView* view = GetView()) RequireCast<TAnalysisArgsView>(view)->SetArgs(this);
}

void TAnalysisArgs::AddMemorySize(int64_t& memory, bool includeSelf) const {
  // The base class and the style sheet count in 32 bits while this total has 64, hence the local
  // counters added in afterwards.
  int32_t item = 0;
  TControlPanelItem::AddMemorySize(item, includeSelf);
  memory += item + int64_t(GetHandleSize(fTableData));
  if (fStyleSheet != nullptr) {
    int32_t sheet = 0;
    fStyleSheet->AddMemorySize(sheet, true);
    memory += sheet;
  }
}

// ---- Stored form ---------------------------------------------------------------------------------

void TAnalysisArgs::WriteTo(CStream_AC& stream) const {
  // ReadFrom takes these fields in exactly this order, so a new one belongs at the end, behind a
  // version test there. The run data is not stored.
  TControlPanelItem::WriteTo(stream);
  stream.WriteShort(fDefaultStyleID);
  stream.WriteShort(fStyleChoice);
  stream.WriteByte(fStyleNameSet ? 1 : 0);
  stream.WritePString(fStyleName);
  // Tells the reader whether a sheet follows; without it the fields after the sheet could not be
  // located.
  stream.WriteLong(fStyleSheet != nullptr ? 1 : 0);
  if (fStyleSheet != nullptr) fStyleSheet->WriteTo(stream);
  // Sequence kind, table kind and analysis id are each stored in one byte, so only values from 0
  // to 255 survive a round trip.
  stream.WriteByte(uint8_t(fSequenceKind));
  stream.WriteShort(int16_t(fBatchMode));
  stream.WriteByte(uint8_t(fTableKind));
  stream.WriteShort(fAuxiliaryID);
  // ReadFrom reads this byte and drops it; it must stay so that the fields after it keep their
  // places.
  stream.WriteByte(0);
  stream.WriteOSType(fTableListKey);
  stream.WriteHandle(fTableData);
  stream.WritePString(fTableName);
  stream.WriteByte(0);
  stream.WriteByte(fSummaryMode ? 1 : 0);
  stream.WriteByte(uint8_t(fAnalysisID));
}

void TAnalysisArgs::ReadFrom(CStream_AC& stream) {
  // Taken before the nested reads, so the tests further down do not depend on what the global
  // holds after them.
  const int32_t version = gStreamVersion;
  // The registry lookup comes first because the panel's resource id is found through the registry,
  // and GetPanelResourceID fails for a class without an entry.
  if (FindRegistryEntryForArgsClass(GetClassID()) != nullptr) {
    TControlPanelItem::ReadFrom(stream);
  } else {
    // Parameters without a registry entry (kept so that old documents load) have no settings
    // item resource: their stored name and ids stand.
    MStreamable_AC::ReadFrom(stream);
    if (version <= kLastLegacyItemVersion) {
      fName = stream.ReadPString();
      fAuxID = stream.ReadShort();
      fIconID = stream.ReadShort();
      fViewID = stream.ReadShort();
      ConvertLegacyFields();
    } else {
      ReadFields(stream);
    }
    fLoaded = true;
  }
  fDefaultStyleID = stream.ReadShort();
  fStyleChoice = stream.ReadShort();
  fStyleNameSet = stream.ReadByte() != 0;
  fStyleName = stream.ReadPString();
  const int32_t hasSheet = stream.ReadLong();
  if (hasSheet != 0) {
    // Read into a local first, so a failure part way through leaves the sheet held before in
    // place.
    auto sheet = std::make_unique<TStyleSheet>();
    sheet->ReadFrom(stream);
    fStyleSheet = std::move(sheet);
  } else {
    fStyleSheet.reset();
  }
  fSequenceKind = stream.ReadByte();
  fBatchMode = stream.ReadShort();
  fTableKind = stream.ReadByte();
  fAuxiliaryID = stream.ReadShort();
  stream.ReadByte();
  fTableListKey = stream.ReadOSType();
  SetTableData(stream.ReadHandle());
  fTableName = stream.ReadPString();
  stream.ReadByte();
  // Older streams do not contain this byte. Reading it regardless would shift what follows, so the
  // flag keeps the value it had.
  if (version >= kFirstVersionWithSummary) fSummaryMode = stream.ReadByte() != 0;
  if (version >= kFirstVersionWithAnalysisID) {
    fAnalysisID = stream.ReadByte();
  } else {
    const AnalysisRegistryEntry* entry = FindRegistryEntryForArgsClass(GetClassID());
    fAnalysisID = entry != nullptr ? entry->analysisID : 0;
  }
  // A sheet that came with the document outranks the stored choice. A choice of 6 is only a
  // position in a menu that may since have changed, so it becomes item 2, the sheet just read.
  if (fStyleSheet != nullptr) fStyleChoice = kStoredStyle;
  if (fStyleName.size() >= 2 && fStyleName.front() == '(' && fStyleName.back() == ')') {
    fStyleName = fStyleName.substr(1, fStyleName.size() - 2);
    if (fStyleName == "Default" || fStyleName == kExistingStyle) fStyleNameSet = false;
  }
}

// ---- Registry and tables -------------------------------------------------------------------------

int16_t TAnalysisArgs::InitFromRegistryEntry(const AnalysisRegistryEntry* entry) {
  Require(entry != nullptr);
  // Only the codes are taken over; the chosen table, the held style sheet and the summary flag
  // stay as they are.
  fAnalysisID = entry->analysisID;
  fDefaultStyleID = entry->defaultStyleSheetID;
  fBatchMode = entry->BatchMode();
  fSequenceKind = entry->SequenceKind();
  fTableKind = entry->TableKind();
  fAuxiliaryID = entry->auxiliaryID;
  return fAuxiliaryID;
}

void TAnalysisArgs::GetTableList(OSType key, OSType fileType, TemplateAutoList_AC<TFile>& list) {
  list.DeleteAll();
  Require(gDataFolderRegistry != nullptr);
  // The key names the folder to leave out: 'Tabl' lists user tables only, 'UTab' shipped ones
  // only, and any other key, such as 'ATab', lists both.
  if (key != kShippedTablesKey) gDataFolderRegistry->ListFiles(kShippedTablesKey, fileType, list);
  if (key != kUserTablesKey) gDataFolderRegistry->ListFiles(kUserTablesKey, fileType, list);
}

void TAnalysisArgs::SelectTable(TFile* tableFile, OSType fileType) {
  TView* panel = GetView();
  auto* tables = panel != nullptr ? RequireCast<TPopup>(panel->FindSubView(kTablePopup)) : nullptr;
  if (tables == nullptr || tables->IsDimmed()) return;
  // A file picked for another file type than that of the current table kind is ignored. The file
  // stays the caller's; only its folder key and name go into the popup.
  if (tableFile != nullptr && fileType == AnalysisTableKindToFileType(fTableKind))
    AddChosenTableToMenu(tables, tableFile);
}

std::unique_ptr<CStream_AC> TAnalysisArgs::OpenTableStream() {
  if (fTableData == nullptr) return nullptr;
  return std::make_unique<CHandleStream_AC>(fTableData);
}

// Works from what the popup shows at the moment and leaves the fields alone, so a table can be
// inspected before the panel is read back.
std::unique_ptr<CStream_AC> TAnalysisArgs::ChooseTableStream(TView* panel) {
  auto* tables = panel != nullptr ? RequireCast<TPopup>(panel->FindSubView(kTablePopup)) : nullptr;
  // With fewer than 2 items the popup holds nothing but its last item, which stands for no table.
  if (tables == nullptr || tables->CountItems() < 2 || tables->GetCurrentItem() == tables->CountItems())
    return nullptr;
  const int16_t item = tables->GetCurrentItem();
  const OSType key = tables->GetItemReference(item);
  if (key == kCachedTableKey && fTableData != nullptr) return std::make_unique<CHandleStream_AC>(fTableData);
  try {
    TFile* file = OpenTableFile(tables->GetItemText(item), false, IsFolderKey(key) ? key : 0,
                                AnalysisTableKindToFileType(fTableKind));
    if (file == nullptr) return nullptr;
    return std::make_unique<AutoFileStream>(file);
  } catch (const CException_AC& e) {
    // Only a silent failure becomes null; any other goes on to the caller.
    if (!e.IsSilent()) throw;
    return nullptr;  // the opener has shown its alert
  }
}

void TAnalysisArgs::LoadChosenTable() {
  // Asked through the virtual GetTableName, so a derived class can supply a different name from
  // fTableName.
  const Str255 name = GetTableName();
  if (name.empty()) {
    SetTableData(nullptr);
    return;
  }
  // A cached table is held only as data (its file is gone): there is nothing to load.
  if (fTableListKey == kCachedTableKey && fTableData != nullptr) return;
  TFile* file = OpenTableFile(name, false, IsFolderKey(fTableListKey) ? fTableListKey : 0,
                              AnalysisTableKindToFileType(fTableKind));
  Require(file != nullptr);
  AutoFileStream stream(file);
  // The file is read completely before the old data is given up, so a failed read leaves the
  // previous table loaded.
  SetTableData(ReadWholeStream(stream));
}

// ---- Run protocol --------------------------------------------------------------------------------

void TAnalysisArgs::SetRunData(TAnalysis* run, TBlockStreamDocument* output, TCloneableList* results,
                               const TSequenceSpecifierList* input) {
  // The run, document and results are borrowed and must outlive the run; the streams are owned
  // here. Without input the stream list is empty rather than null.
  fRunAnalysis = run;
  fOutputDocument = output;
  fRunResults = results;
  fInputStreams = input != nullptr ? MakeSequenceStreamList(*input, kInputTreeFilter)
                                   : std::make_unique<TSequenceStreamList>();
}

void TAnalysisArgs::SetRunDataForSequence(TAnalysis* run, TBlockStreamDocument* output,
                                          const TSequenceReference& reference, TCloneableList* results) {
  fRunAnalysis = run;
  fOutputDocument = output;
  fRunResults = results;
  fInputStreams = std::make_unique<TSequenceStreamList>();
  // The release hands the stream to the list, which from here on is its only holder.
  fInputStreams->Append(TSequenceStream::NewFromSpecifier(reference).release());
}

TSequenceStream* TAnalysisArgs::GetInputStream(int32_t n) const {
  if (fInputStreams == nullptr || n < 1 || n > fInputStreams->GetCount()) return nullptr;
  return fInputStreams->At(n);
}

void TAnalysisArgs::DescribeFirstInput(ResidueNumbering& numbering, int32_t& length) const {
  InitDefaultResidueNumbering(numbering);
  length = 0;
  if (TSequenceStream* input = GetInputStream(1)) {
    input->GetResidueNumbering(numbering);
    length = input->GetLength();
  }
}

// The borrowed pointers are merely forgotten; only the stream list is destroyed.
void TAnalysisArgs::ClearRunData() {
  fRunAnalysis = nullptr;
  fOutputDocument = nullptr;
  fRunResults = nullptr;
  fInputStreams.reset();
}

// CleanUp stands outside the try block, so a failure inside it on the normal path does not run it
// a second time. Finish must come before it, as CleanUp forgets the results list. The answer of
// Finish is not used.
void TAnalysisArgs::Analyse() {
  try {
    Prepare();
    Compute();
    Finish(fRunResults);
  } catch (...) {
    CleanUp();
    throw;
  }
  CleanUp();
}

namespace {

// One step of the work; once the work is done, Finish and CleanUp (CleanUp also on a failure).
template <class Step>
ComputeStep AnalyseStep(TAnalysisArgs& args, Step step) {
  try {
    // While the work is waiting, nothing is cleaned up: the next step still needs the run data and
    // the table.
    if (step() == ComputeStep::kWaiting) return ComputeStep::kWaiting;
    args.Finish(args.GetRunResults());
  } catch (...) {
    args.CleanUp();
    throw;
  }
  args.CleanUp();
  return ComputeStep::kDone;
}

}  // namespace

ComputeStep TAnalysisArgs::BeginAnalyse() {
  // Prepare runs inside the step, so that its failure also reaches CleanUp.
  return AnalyseStep(*this, [this] {
    Prepare();
    return BeginCompute();
  });
}

ComputeStep TAnalysisArgs::ContinueAnalyse() {
  return AnalyseStep(*this, [this] {
    // Made inside the step for the same reason: a cancel arrives as an exception and must pass
    // through CleanUp.
    if (fRunAnalysis != nullptr) fRunAnalysis->CheckCancel();
    return ContinueCompute();
  });
}

void TAnalysisArgs::CleanUp() {
  ClearRunData();
  // After this OpenTableStream answers null until a table is loaded again, unless the class keeps
  // its data.
  if (!KeepsTableData()) SetTableData(nullptr);
}

// ---- Style sheets --------------------------------------------------------------------------------

std::unique_ptr<TStyleSheet> TAnalysisArgs::MakeStyleSheet() {
  // The answer is a sheet in every case. It stays as newly constructed for kNoStyle, for a default
  // id of 0, for a stored choice with no sheet held, and for a named choice beyond the end of the
  // menu.
  auto sheet = std::make_unique<TStyleSheet>();
  if (fStyleChoice == kDefaultStyle) {
    if (fDefaultStyleID != 0) sheet->ReadFromResource(fDefaultStyleID);
  } else if (fStyleChoice == kStoredStyle) {
    // A clone, so the caller can change or replace its sheet without touching the one held here.
    if (fStyleSheet != nullptr) sheet.reset(fStyleSheet->Clone());
  } else if (fStyleChoice >= kFirstNamedStyle) {
    // Choices from 4 up are item numbers of this menu, whose text names the file to read. With 7
    // items, choice 7 is read and choice 8 leaves the sheet blank.
    TMenu* menu = GetMenuById(kStylePopupMenu);
    if (menu != nullptr && fStyleChoice <= menu->CountItems()) sheet->ReadFromFile(menu->GetItem(fStyleChoice).text);
  }
  return sheet;
}

void TAnalysisArgs::SetStoredStyleSheet(const TStyleSheet* sheet) {
  // The clone is made before the old sheet is deleted, so passing the sheet already held works.
  // Null drops the sheet, yet the choice still becomes the stored one.
  fStyleSheet.reset(sheet != nullptr ? sheet->Clone() : nullptr);
  fStyleNameSet = false;
  fStyleChoice = kStoredStyle;
}

// ---- Table popup ---------------------------------------------------------------------------------

void TAnalysisArgs::FillTableMenu(TPopup* popup, int32_t tableKind) {
  // Rebuilds the popup around its last item, which comes from the view resource and has to be
  // there already. Everything in front of it is deleted, then the sections are inserted from the
  // remembered lists.
  Require(popup != nullptr && popup->CountItems() >= 1);
  while (popup->CountItems() > 1) popup->DeleteItem(1);
  const OSType fileType = AnalysisTableKindToFileType(tableKind);
  // The last item's reference holds the file type; AddChosenTableToMenu and TableChoiceMade read
  // it back from there.
  popup->SetItemReference(1, fileType);

  CPropertyMap sections = ReadTablePreferences(tableKind);
  // A remembered cached section is dropped, since such a table exists only as the data of one
  // parameters object. It is rebuilt below when this object holds one.
  sections.RemoveKey("CachedTable");
  // Nothing remembered yet (a first use): the shipped tables of the kind are offered, since the
  // popup's last item, the only one otherwise, cannot be chosen while it is the one shown.
  if (sections.find("StandardTables") == sections.end() && sections.find("UserTables") == sections.end() &&
      gDataFolderRegistry != nullptr && fileType != 0) {
    TemplateAutoList_AC<TFile> shipped;
    gDataFolderRegistry->ListFiles(kShippedTablesKey, fileType, shipped);
    CPropertyArray names;
    for (int32_t i = 1; i <= shipped.GetCount(); ++i) names.push_back(CPropertyNode(shipped.At(i)->GetName()));
    std::sort(names.begin(), names.end(),
              [](const CPropertyNode& a, const CPropertyNode& b) { return a.GetString() < b.GetString(); });
    // Goes into the local map only; the preferences receive these names when ReadTableMenu saves
    // the popup's contents.
    if (!names.empty()) sections[std::string("StandardTables")] = CPropertyNode(names);
  }
  Str255 currentName;
  OSType currentKey = 0;
  // The table named in these parameters takes precedence over the remembered one. Its folder is
  // used while the file exists, then the loaded data; with neither, the key stays 0 and no item
  // can match.
  if (!fTableName.empty()) {
    currentName = fTableName;
    if (IsFolderKey(fTableListKey) && TableFileExists(fTableListKey, fTableName)) currentKey = fTableListKey;
    else if (fTableData != nullptr) currentKey = kCachedTableKey;
  } else {
    currentName = StringEntry(sections, "CurrentName");
    if (const TableSection* s = SectionOfPreference(StringEntry(sections, "CurrentLocation"))) currentKey = s->key;
  }
  // A table held only as data, its file gone, is offered in a section of its own.
  if (currentKey == kCachedTableKey) {
    CPropertyArray cached;
    cached.push_back(CPropertyNode(currentName));
    sections[std::string("CachedTable")] = CPropertyNode(cached);
  }

  int16_t selected = 0;
  for (const TableSection& section : kSections) {
    auto it = sections.find(section.preferenceKey);
    if (it == sections.end() || it->second.GetKind() != CPropertyNode::kArray) continue;
    // Inserts just before the last item. Starting from 1 item, `after` is 0: the header becomes
    // item 1, two names become 2 and 3, the separator 4, and the last item moves to 5.
    int16_t after = InsertPopupItem(popup, int16_t(popup->CountItems() - 1), section.title, 0, 0, false);
    for (const CPropertyNode& node : it->second.GetArray()) {
      if (node.GetKind() != CPropertyNode::kString) continue;
      const Str255 name = node.GetString();
      const bool present = section.key == kCachedTableKey ? fTableData != nullptr
                                                           : TableFileExists(section.key, name);
      // Files that have gone since the lists were saved are left out, and so disappear from the
      // preferences at the next ReadTableMenu.
      if (!present) continue;
      after = InsertTableItem(popup, after, name, section.key, fileType);
      // The key is compared as well as the name, because a user table and a shipped one may share
      // a name.
      if (section.key == currentKey && name == currentName) selected = after;
    }
    InsertPopupItem(popup, after, "-", 0, 0, false);
  }
  // With no match the last item is shown, which Validate refuses, so the user has to choose a
  // table.
  popup->SetCurrentItem(selected != 0 ? selected : popup->CountItems(), true);
  CurrentApplicationPreferences().Synchronize();
}

void TAnalysisArgs::ReadTableMenu(TPopup* popup, int32_t tableKind) {
  if (popup == nullptr || popup->IsDimmed()) return;
  const int16_t item = popup->GetCurrentItem();
  Str255 currentName;
  std::string currentLocation;
  // On the last item the table fields stay as they are, but the preferences are written without a
  // current name, so the remembered choice is forgotten.
  if (item != popup->CountItems()) {
    fTableName = popup->GetItemText(item);
    fTableListKey = popup->GetItemReference(item);
    // Name and key must be set before this call, which finds the file through them. A cached table
    // already has its data.
    if (fTableListKey != kCachedTableKey) LoadChosenTable();
    currentName = fTableName;
    if (const TableSection* s = SectionOfKey(fTableListKey)) currentLocation = s->preferenceKey;
  }
  CPropertyArray user, shipped;
  // The popup itself is the source of the saved lists. Headers, separators, cached tables and the
  // last item carry other references and are passed over.
  for (int16_t i = 1; i <= popup->CountItems(); ++i) {
    const OSType key = popup->GetItemReference(i);
    if (key == kUserTablesKey) user.push_back(CPropertyNode(popup->GetItemText(i)));
    else if (key == kShippedTablesKey) shipped.push_back(CPropertyNode(popup->GetItemText(i)));
  }
  CPropertyMap preferences;
  if (!currentName.empty()) preferences.SetString("CurrentName", currentName);
  if (!currentLocation.empty()) preferences.SetString("CurrentLocation", currentLocation);
  if (!user.empty()) preferences[std::string("UserTables")] = CPropertyNode(user);
  if (!shipped.empty()) preferences[std::string("StandardTables")] = CPropertyNode(shipped);
  WriteTablePreferences(tableKind, preferences);
}

// Selects the table if the popup already lists its name in any section; otherwise puts it at the
// top of its folder's section, creating that section when missing, and selects it there.
void TAnalysisArgs::AddChosenTableToMenu(TPopup* popup, TFile* tableFile) {
  Require(popup != nullptr && tableFile != nullptr && gDataFolderRegistry != nullptr);
  const OSType key = gDataFolderRegistry->FindKeyOfFileName(*tableFile);
  const Str255 name = tableFile->GetName();
  int16_t first = 0, last = 0;
  for (int16_t i = 1; i <= popup->CountItems(); ++i) {
    // Headers and separators have reference 0, so a file whose folder has no key must not be
    // matched with them.
    if (popup->GetItemReference(i) == key && key != 0) {
      if (first == 0) first = i;
      last = i;
    }
    if (popup->GetItemText(i) == name && popup->GetItemReference(i) != 0) {
      popup->SetCurrentItem(i, true);
      return;
    }
  }
  // Makes room by removing names from the end of the section. With names in items 2 to 11 the
  // spread is 9, so item 11 goes; the spread is then 8, and 9 names remain for the new one to
  // join.
  while (first != 0 && last - first > kMaxSectionSpread) {
    popup->DeleteItem(last);
    do {
      --last;
    } while (last > first && popup->GetItemReference(last) != key);
  }
  int16_t at = first;
  if (first == 0) {
    const TableSection* section = SectionOfKey(key);
    if (section == nullptr || key == kCachedTableKey) RequireThrow();
    InsertPopupItem(popup, 0, section->title, 0, 0, false);
    InsertPopupItem(popup, 1, "-", 0, 0, false);
    // The header is item 1 and the separator item 2, so inserting at 2 places the table between
    // them and pushes the separator to 3.
    at = 2;
  }
  const int16_t item = InsertTableItem(popup, int16_t(at - 1), name, key, popup->GetItemReference(popup->CountItems()));
  popup->SetCurrentItem(item, true);
}

// ---- The panel view ------------------------------------------------------------------------------

void TAnalysisArgs::TableChoiceMade(TPopup* popup) {
  if (popup == nullptr || popup->CountItems() == 0) return;
  if (popup->GetCurrentItem() != popup->CountItems()) {
    // Only the name changes here; the list key and the data follow when ReadTableMenu reads the
    // panel.
    SetTableName(popup->GetItemText(popup->GetCurrentItem()));
    return;
  }
  const OSType fileType = popup->GetItemReference(popup->CountItems());
  // The browser's file belongs to this function and is deleted on return, which is fine because
  // SelectTable keeps only its name and key.
  std::unique_ptr<TFile> chosen(gTableBrowser != nullptr ? gTableBrowser(*this, fileType) : nullptr);
  if (chosen != nullptr) {
    SelectTable(chosen.get(), fileType);
    return;
  }
  // Returns the popup to the table held. If that table is not listed, the last item stays selected
  // and Validate will refuse it.
  for (int16_t i = 1; i < popup->CountItems(); ++i)
    if (popup->GetItemReference(i) != 0 && popup->GetItemText(i) == fTableName) popup->SetCurrentItem(i, true);
}

namespace {
void HandleTableChoice(TAnalysisArgsView& view, IDType popup) {
  // Views whose parameters are not a TAnalysisArgs are ignored.
  if (auto* args = dynamic_cast<TAnalysisArgs*>(view.GetArgs()))
    args->TableChoiceMade(RequireCast<TPopup>(view.FindSubView(popup)));
}
}  // namespace

void SetTableBrowserRunner(TableBrowserRunner runner) { gTableBrowser = runner; }

const char* TablePreferenceKey(int32_t tableKind) {
  // The range test keeps other kinds from reading outside the key array.
  return tableKind >= 0 && tableKind <= 5 ? kTablePreferenceKeys[tableKind] : "";
}

void FillTableMenu(TMenu* menu, int32_t tableKind) {
  Require(menu != nullptr);
  const OSType fileType = AnalysisTableKindToFileType(tableKind);
  // Unlike the popup's version, a kind without a file type is an error here. The check precedes
  // the deletion, so a failure leaves the menu untouched.
  Require(fileType != 0);
  menu->DeleteAllItems();
  std::vector<Str255> shipped, user;
  ListStoredTableNames(fileType, shipped, user);
  for (const Str255& name : shipped) menu->AppendItem(name);
  if (!shipped.empty() && !user.empty()) menu->AppendItem("-");
  for (const Str255& name : user) menu->AppendItem(name);
  for (int16_t i = 1; i <= menu->CountItems(); ++i) menu->EnableItem(i, true);
}

void RegisterAnalysisArgsClasses() {
  RegisterClass<TAnalysisArgs>("TAnalysisArgs", kAnalysisArgsClassID);
  RegisterClass<TAnalysisArgsView>("TAnalysisArgsView");
  // Connects the view's popup to TableChoiceMade; the view calls back through this handler.
  TAnalysisArgsView::SetTableChoiceHandler(&HandleTableChoice);
  // The older class names inherit GetClassID from the base, so registry lookups by class treat
  // them as TAnalysisArgs.
  RegisterClass<TSimpleArgs>("TSimpleArgs", kSimpleArgsClassID);
  RegisterClass<TDoubleArgs>("TDoubleArgs", kDoubleArgsClassID);
  RegisterClass<TMultiArgs>("TMultiArgs", kMultiArgsClassID);
}
