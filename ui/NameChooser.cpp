/*
 * Lets the user pick names from an available list into a chosen list, and load or save the
 * available names as sets in a data folder. The chooser view owns both name lists, while the list
 * views only borrow them. After a change it hands the list to its view again and lets
 * UpdateButtons work out which controls apply. SetAvailable supplies the folder key and file type,
 * so it has to come before SetChosen, which rebuilds the popup of sets from that folder.
 * ValidateChoice checks the chosen names against the available ones.
 */
#include "ui/NameChooser.h"

#include <filesystem>
#include <memory>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/core/ScopeGuard.h"
#include "platform/files/FileTypes.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/ControlPanelItem.h"
#include "ui/RequiredTextFields.h"

namespace {

// One handler serves all views of the program. It is empty until SetTableChoiceHandler is called,
// so callers test it first.
TAnalysisArgsView::TableChoiceHandler& TableHandler() {
  static TAnalysisArgsView::TableChoiceHandler handler;
  return handler;
}

// A record of the old stream layout is 32 bytes, 1 << 5: a length byte and up to 31 characters.
// WriteTo still puts these figures in the header, and ReadFrom skips them.
constexpr int16_t kNameRecordSize = 32;
constexpr int16_t kNameRecordShift = 5;
constexpr int32_t kNameListGrowth = 8;
// The first two items of the saved sets menu are fixed, and the files follow them: file i is item
// i + 2, so the first saved set is item 3.
constexpr int16_t kFixedSetItems = 2;

// Both AddName and AppendName cut through here, so no name they store is longer than
// kMaxChosenName.
Str255 CutName(const Str255& name) { return name.substr(0, size_t(kMaxChosenName)); }

constexpr ResID kReplaceQuestionAlert = 1005;  // Yes (item 1) or No

void SetControlEnabled(TView* view, bool enabled) {
  if (view != nullptr) view->SetEnabled(enabled, true);
}

}  // namespace

// ---- TNameList ----

TNameList::~TNameList() = default;

int TNameList::CompareNames(const Str255& a, const Str255& b) { return CompareText(a, b); }

// Looks at the names one by one instead of halving the range, because AppendName can leave the
// list in any order. Positions start at 1, and 0 means not found.
int32_t TNameList::FindName(const Str255& name) const {
  for (int32_t i = 1; i <= GetCount(); ++i)
    if (CompareNames(fNames.At(i), name) == 0) return i;
  return 0;
}

// Inserts by binary search, which needs the list to be in CompareNames order already. Adding D to
// A, C, E starts with low 1 and high 4; C at 2 moves low to 3, E at 3 moves high to 3, and D goes
// in before 3. The cut name is what is compared, so two long names that agree up to the cut count
// as duplicates and the second is refused with false.
bool TNameList::AddName(const Str255& name) {
  const Str255 cut = CutName(name);
  int32_t low = 1, high = GetCount() + 1;
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    const int order = CompareNames(fNames.At(middle), cut);
    if (order == 0) return false;
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  fNames.InsertBefore(low, cut);
  return true;
}

// Keeps the order of the calls and accepts duplicates, unlike AddName.
void TNameList::AppendName(const Str255& name) { fNames.Append(CutName(name)); }

// The base list cannot save and this never returns; callers ask CanSaveSets first, and a list that
// can save overrides it.
Str255 TNameList::SaveSet(const Str255&, const Str255&, const TNameList&) { RequireThrow(); }

void TNameList::ReadFrom(CStream_AC& stream) {
  fNames.DeleteAll();
  stream.ReadShort();  // element size
  stream.ReadShort();  // size shift
  stream.ReadLong();   // growth increment
  // Newer streams hold a 32-bit count and names of varying length; older ones hold a 16-bit count
  // and fixed records. In both, the count is checked against the bytes left before any name is
  // read.
  if (gStreamVersion >= kNameListNewLayoutVersion) {
    const int32_t count = stream.ReadLong();
    // Each name takes at least its length byte.
    if (count < 0 || count > stream.GetSize() - stream.GetPosition()) ThrowCException(badFileFormat);
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t length = stream.ReadByte();
      std::string text(length, '\0');
      if (length != 0) stream.ReadBytes(text.data(), length);
      AppendName(text);
    }
  } else {
    const int16_t count = stream.ReadShort();
    // Three records, for example, need 96 bytes to be left in the stream.
    if (count < 0 || int64_t(count) * kNameRecordSize > stream.GetSize() - stream.GetPosition())
      ThrowCException(badFileFormat);
    for (int16_t i = 0; i < count; ++i) {
      uint8_t field[kNameRecordSize];
      stream.ReadBytes(field, kNameRecordSize);
      // The length byte is limited to 31, so a larger value cannot make the name run past the
      // 32-byte record.
      const uint8_t length = std::min<uint8_t>(field[0], kNameRecordSize - 1);
      AppendName(std::string(reinterpret_cast<const char*>(field + 1), length));
    }
  }
}

// Writes only the newer layout, so the text can be read back only with gStreamVersion at
// kNameListNewLayoutVersion or above.
void TNameList::WriteTo(CStream_AC& stream) const {
  stream.WriteShort(kNameRecordSize);
  stream.WriteShort(kNameRecordShift);
  stream.WriteLong(kNameListGrowth);
  stream.WriteLong(GetCount());
  for (const Str255& name : fNames) stream.WritePString(name);
}

// ---- TNameListView ----

TNameListView::TNameListView() { fDoubleClickEvent = kNameListDoubleClick; }

// The list is borrowed and must outlive its use here. A redraw follows only when the count
// differs; a caller that swaps three names for three others has to call ForceRedraw itself.
void TNameListView::SetNameList(TNameList* list) {
  if (list == nullptr) ThrowCException(memFullErr);
  fList = list;
  if (GetItemCount() != list->GetCount()) {
    SetItemCount(list->GetCount(), false);
    ForceRedraw();
  }
}

std::string TNameListView::GetItemText(int32_t item) const {
  // A row with no name behind it gives empty text, since the list can change before the view's row
  // count is set again.
  return fList != nullptr && item >= 1 && item <= fList->GetCount() ? fList->GetNameInfo(item) : std::string();
}

void TNameListView::SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) {
  const std::vector<GridCellRect> before = fSelection.Rects();
  TTextListView::SetSelection(cells, extend, highlight);
  // The event goes out only if the selected cells really changed; the chooser view answers it by
  // updating its buttons.
  if (before != fSelection.Rects()) DispatchEvent(kNameListSelectionChanged, this, nullptr);
}

// ---- TMenuListView ----

TMenuListView::TMenuListView() { fDoubleClickEvent = kMenuListOpenEvent; }

// The offset hides the first items: a menu of seven items with offset 2 gives five rows, and row 1
// shows item 3. A zero id or an unknown menu gives an empty list.
void TMenuListView::SetMenu(int16_t menuID, int16_t offset) {
  fMenuID = menuID;
  fOffset = offset;
  TMenu* menu = menuID != 0 ? GetMenuById(menuID) : nullptr;
  const int32_t count = menu != nullptr ? std::max(0, menu->CountItems() - offset) : 0;
  fItems.clear();
  SetItemCount(count, false);
  ForceRedraw();
  if (count >= 1) SelectItem(1, false, true);
}

// The text is read from the menu at each call, so a changed item text needs no copying into the
// view.
std::string TMenuListView::GetItemText(int32_t item) const {
  TMenu* menu = fMenuID != 0 ? GetMenuById(fMenuID) : nullptr;
  const int32_t index = item + fOffset;
  return menu != nullptr && index >= 1 && index <= menu->CountItems() ? menu->GetItem(int16_t(index)).text
                                                                       : std::string();
}

// ---- TAnalysisArgsView ----

void TAnalysisArgsView::SetTableChoiceHandler(TableChoiceHandler handler) { TableHandler() = std::move(handler); }

void TAnalysisArgsView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  const IDType id = source != nullptr ? source->GetIdentifier() : kNoIdentifier;
  // The handler is called before the event goes on to TView, which gets every event, handled here
  // or not.
  if (eventNumber == mPopupHit && (id == 'zPop' || id == 'yPop') && TableHandler()) TableHandler()(*this, id);
  if (eventNumber == mCheckBoxHit && id == 'smry')
    if (TWindow* window = GetWindow()) window->Changed(kSummaryClicked, nullptr);
  TView::HandleEvent(eventNumber, source, event);
}

// ---- TNameChooserView ----

TNameChooserView::TNameChooserView() = default;

TNameChooserView::TNameChooserView(const TNameChooserView& other)
    : TAnalysisArgsView(other), fFolderKey(other.fFolderKey), fSetFileType(other.fSetFileType), fSetName(other.fSetName) {
  // The lists are duplicated, not shared, because each view deletes its own in the destructor.
  if (other.fAvailable != nullptr) fAvailable = new TNameList(*other.fAvailable);
  if (other.fChosen != nullptr) fChosen = new TNameList(*other.fChosen);
}

TNameChooserView::~TNameChooserView() {
  delete fAvailable;
  delete fChosen;
}

void TNameChooserView::DidCreateFromResource() {
  TAnalysisArgsView::DidCreateFromResource();
  fAvailableView = RequireCast<TNameListView>(FindSubView('enzL'));
  fChosenView = RequireCast<TNameListView>(FindSubView('enz2'));
  Require(fAvailableView != nullptr && fChosenView != nullptr);
  // The chosen list is made here so that its view has a list, though an empty one, before anything
  // is picked.
  delete fChosen;
  fChosen = new TNameList;
  fChosenView->SetNameList(fChosen);
}

// Takes ownership of the list. Passing the list already held is allowed, which is why the old one
// is deleted only when it differs.
void TNameChooserView::SetAvailable(TNameList* list, OSType folderKey, OSType setFileType) {
  if (list != fAvailable) delete fAvailable;
  fAvailable = list;
  fFolderKey = folderKey;
  fSetFileType = setFileType;
  if (fAvailableView != nullptr && fAvailable != nullptr) fAvailableView->SetNameList(fAvailable);
  UpdateButtons();
}

void TNameChooserView::UpdateButtons() {
  const bool availableSelected = fAvailableView != nullptr && !fAvailableView->GetSelection().IsEmpty();
  const bool chosenSelected = fChosenView != nullptr && !fChosenView->GetSelection().IsEmpty();
  const bool anyChosen = fChosen != nullptr && fChosen->GetCount() > 0;
  SetControlEnabled(FindSubView('move'), availableSelected);
  SetControlEnabled(FindSubView('remv'), chosenSelected);
  SetControlEnabled(FindSubView('cler'), anyChosen);
  // The popup of sets works only while nothing is chosen, so that the user cannot switch the
  // available names under names already picked from them.
  SetControlEnabled(FindSubView('epop'), !anyChosen);
  SetControlEnabled(FindSubView('svst'),
                    anyChosen && !fSetName.empty() && fAvailable != nullptr && fAvailable->CanSaveSets());
}

void TNameChooserView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  const IDType id = source != nullptr ? source->GetIdentifier() : kNoIdentifier;
  // Events handled in this method end here and do not reach the base class. A double click in the
  // chosen list ('enz2') is not among these ids and goes on to it.
  if ((eventNumber == mButtonHit || eventNumber == kNameListDoubleClick) &&
      (id == 'cler' || id == 'move' || id == 'enzL' || id == 'mval' || id == 'remv')) {
    if (fChosen == nullptr || fChosenView == nullptr) return;
    if (id == 'cler') {
      // The selection is dropped before the names, so that it does not refer to rows that are
      // gone.
      fChosenView->DeselectAll(true);
      fChosen->DeleteAll();
      fChosenView->SetNameList(fChosen);
    } else if (id == 'move' || id == 'enzL') {
      if (fAvailable != nullptr && fAvailableView != nullptr && !fAvailableView->GetSelection().IsEmpty()) {
        bool added = false;
        for (;;) {
          // Each round takes the first selected row, deselects it and then adds its name, so the
          // loop ends when the selection is empty: with 2, 5 and 7 selected, 2 is added and 5 and
          // 7 stay for the next rounds.
          const std::vector<int32_t> rows = fAvailableView->GetSelectedItems();
          if (rows.empty()) break;
          const int32_t row = rows.front();
          TGridViewDesignator rest;
          for (size_t i = 1; i < rows.size(); ++i) rest.AddCell(rows[i], 1);
          fAvailableView->SetSelection(rest, false, true);
          if (row <= fAvailable->GetCount()) added |= fChosen->AddName(fAvailable->GetNameInfo(row));
        }
        fChosenView->SetNameList(fChosen);
        if (added) fChosenView->ForceRedraw();
      }
    } else if (id == 'mval') {
      // Everything chosen is replaced by the available names in their own order, through
      // AppendName and not the sorting AddName.
      fChosen->DeleteAll();
      if (fAvailable != nullptr)
        for (int32_t i = 1; i <= fAvailable->GetCount(); ++i) fChosen->AppendName(fAvailable->GetNameInfo(i));
      fChosenView->SetNameList(fChosen);
      fChosenView->ForceRedraw();
    } else if (id == 'remv') {
      for (;;) {
        std::vector<int32_t> rows = fChosenView->GetSelectedItems();
        if (rows.empty()) break;
        // Rows are taken from the back, so that deleting one does not renumber those still to go:
        // with 2 and 5 selected, 5 is deleted first and 2 is still the right row.
        const int32_t row = rows.back();
        rows.pop_back();
        TGridViewDesignator rest;
        for (int32_t r : rows) rest.AddCell(r, 1);
        fChosenView->SetSelection(rest, false, true);
        if (row <= fChosen->GetCount()) fChosen->DeleteName(row);
      }
      fChosenView->SetNameList(fChosen);
      fChosenView->ForceRedraw();
    }
    UpdateButtons();
    return;
  }
  if (eventNumber == kNameListSelectionChanged) {
    UpdateButtons();
    return;
  }
  if (eventNumber == mButtonHit && id == 'svst') {
    SaveChosenAsSet();
    UpdateButtons();
    return;
  }
  if (eventNumber == mPopupHit && id == 'epop') {
    if (auto* popup = dynamic_cast<TPopup*>(source)) LoadSavedSet(popup->GetCurrentItem());
    UpdateButtons();
    return;
  }
  TAnalysisArgsView::HandleEvent(eventNumber, source, event);
}

void TNameChooserView::LoadSavedSet(int16_t item) {
  if (item <= kFixedSetItems) return;
  TMenu* menu = GetMenuById(kSavedSetsMenu);
  Require(menu != nullptr);
  if (item > menu->CountItems()) return;
  const Str255 name = menu->GetItem(item).text;
  // The set already loaded is not read again. SaveChosenAsSet clears fSetName to get past this
  // test.
  if (CompareText(name, fSetName) == 0) return;
  Require(gDataFolderRegistry != nullptr);
  // The popup shows names without their extension.
  std::unique_ptr<CStream_AC> stream = gDataFolderRegistry->OpenListForReading(fFolderKey, name, fSetFileType);
  if (fAvailable == nullptr) fAvailable = new TNameList;
  fAvailable->DeleteAll();
  fAvailable->ReadSetFile(*stream);
  if (fAvailableView != nullptr) {
    fAvailableView->SetNameList(fAvailable);
    fAvailableView->ForceRedraw();
  }
  // Recorded only after the file has been read, so an exception on the way leaves the previous set
  // name in place.
  fSetName = name;
  SetControlEnabled(FindSubView('mval'), true);
}

void TNameChooserView::BuildSetPopup(const Str255& setName) {
  TemplateAutoList_AC<TFile> files;
  if (gDataFolderRegistry != nullptr) {
    try {
      gDataFolderRegistry->ListFiles(fFolderKey, fSetFileType, files);
    } catch (const CException_AC&) {
      // No folder: no saved sets.
    }
  }
  TMenu* menu = GetMenuById(kSavedSetsMenu);
  if (menu != nullptr) {
    while (menu->CountItems() > kFixedSetItems) menu->DeleteItem(menu->CountItems());
    for (ArrayIndex_AC i = 1; i <= files.GetCount(); ++i) menu->AppendItem(SetNameOfFile(files.At(i)->GetName()));
  }
  // With no files the choice is item 1. Otherwise a file matching the name, with or without its
  // extension, is chosen: "B" among A, B, C is file 2, so item 4. Failing that, an empty name
  // takes the first saved set, item 3, and an unknown name item 1.
  int16_t chosen = files.GetCount() == 0 ? 1 : 0;
  for (ArrayIndex_AC i = 1; i <= files.GetCount() && chosen == 0; ++i)
    if (files.At(i)->GetName() == setName || SetNameOfFile(files.At(i)->GetName()) == setName)
      chosen = int16_t(i + kFixedSetItems);
  if (chosen == 0) chosen = setName.empty() ? 3 : 1;
  if (auto* popup = dynamic_cast<TPopup*>(FindSubView('epop'))) {
    popup->SetMenuID(kSavedSetsMenu, false);
    popup->SetCurrentItem(chosen, true);
  }
  // The set is loaded directly here; the fixed items load nothing and leave the available names
  // alone.
  if (chosen >= 3) LoadSavedSet(chosen);
}

Str255 TNameChooserView::SetNameOfFile(const Str255& fileName) const {
  const Str255 extension = ExtensionOfFileType(fSetFileType);
  // The name must be longer than the extension, so a file called just by its extension keeps its
  // full name and does not become empty.
  if (!extension.empty() && fileName.size() > extension.size() &&
      CompareText(fileName.substr(fileName.size() - extension.size()), extension) == 0)
    return fileName.substr(0, fileName.size() - extension.size());
  return fileName.substr(0, kMaxPString);
}

bool TNameChooserView::IsShippedSet(const Str255& setName) const {
  if (gDataFolderRegistry == nullptr) return false;
  const std::filesystem::path shipped =
      gDataFolderRegistry->GetSharedSupportPath() / MacRomanToUTF8(gDataFolderRegistry->FolderNameForKey(fFolderKey));
  // With an error code, exists does not throw; a path that cannot be examined counts as not
  // shipped.
  std::error_code ignored;
  return std::filesystem::exists(shipped / MacRomanToUTF8(setName), ignored) ||
         std::filesystem::exists(shipped / MacRomanToUTF8(setName + ExtensionOfFileType(fSetFileType)), ignored);
}

bool TNameChooserView::SaveChosenAsSet() {
  if (fAvailable == nullptr || fChosen == nullptr || !fAvailable->CanSaveSets() || fChosen->GetCount() == 0 ||
      fSetName.empty())
    return false;
  std::unique_ptr<TWindow> window(NewTemplateWindow(kSaveSetView, nullptr));
  FailNIL(window.get());
  // The guard is declared after the window pointer and so runs first on every way out, exceptions
  // included. release gives up ownership before Close, so the pointer does not delete the window
  // as well.
  ScopeGuard close([&] { window.release()->Close(); });
  auto* field = RequireCast<TEditText>(window->FindSubView('name'));
  FailNIL(field);
  Str255 name;
  for (;;) {
    // The last name typed is put back each round, so a refused name can be corrected and not typed
    // again.
    field->SetText(name, false);
    field->BecomeTarget();
    field->SelectAll(false);
    if (PoseModally(window.get()) != 'okbt') return false;
    name = field->GetText();
    // The name becomes a file name in the data folder.
    int16_t message = 0;
    // A slash would make the name a path and not a single file name. These tests come before
    // IsShippedSet, so that only a usable name is looked up.
    if (name.empty() || name.size() > 63 || name[0] == '.' || name.find('/') != Str255::npos)
      message = 1;
    else if (IsShippedSet(name))
      message = 2;
    if (message != 0) {
      ParamText(GetIndString(kSaveSetMessages, message), {}, {}, {});
      Alert(kFieldMessageAlert);
      continue;
    }
    // The call gets a copy, so the name as typed is what gets saved whatever the call does to its
    // argument.
    Str255 existing = name;
    if (gDataFolderRegistry != nullptr &&
        gDataFolderRegistry->FileExistsWithExtension(fFolderKey, ExtensionOfFileType(fSetFileType), existing)) {
      ParamText(GetIndString(kSaveSetMessages, 3), {}, {}, {});
      // Anything but Yes goes back to the dialog with the name still in the field.
      if (Alert(kReplaceQuestionAlert) != 1) continue;
    }
    break;
  }
  const Str255 saved = fAvailable->SaveSet(name, fSetName, *fChosen);
  // The new set is offered in the popup and chosen; the chosen names stay.
  const TNameList chosen(*fChosen);
  // Saving over the current set would otherwise leave the old available names, as LoadSavedSet
  // skips a name equal to fSetName. The chosen names were copied first because SetChosen empties
  // fChosen before it fills it.
  fSetName.clear();
  SetChosen(saved, chosen);
  return true;
}

// The list passed in must not be fChosen itself, which is emptied before the names are copied. The
// popup comes first, as it may load another available set.
void TNameChooserView::SetChosen(const Str255& setName, const TNameList& list) {
  BuildSetPopup(setName);
  if (fChosen == nullptr) fChosen = new TNameList;
  fChosen->DeleteAll();
  for (int32_t i = 1; i <= list.GetCount(); ++i) fChosen->AppendName(list.GetNameInfo(i));
  if (fChosenView != nullptr) {
    fChosenView->SetNameList(fChosen);
    fChosenView->ForceRedraw();
  }
  UpdateButtons();
}

// Hands out copies, so the caller may change them freely; whatever the given list held is
// discarded.
void TNameChooserView::GetChosen(Str255& setName, TNameList& list) const {
  setName = fSetName;
  list.DeleteAll();
  if (fChosen != nullptr)
    for (int32_t i = 1; i <= fChosen->GetCount(); ++i) list.AppendName(fChosen->GetNameInfo(i));
}

bool TNameChooserView::ValidateChoice() {
  int16_t message = 0;
  if (fChosen == nullptr || fChosen->GetCount() == 0) {
    // The available list decides which message stands for an empty choice; without one,
    // kChooseNameItem is used. A message of 0 means that all tests passed.
    message = fAvailable != nullptr ? fAvailable->NothingChosenItem() : kChooseNameItem;
  } else if (fSetName.empty()) {
    message = 2;
  } else {
    bool cleared = false;
    // Selects each chosen name that the available list lacks, clearing the old selection once at
    // the first. With A, X, Y chosen and A, B available, rows 2 and 3 end up selected. Without an
    // available list every name fails.
    for (int32_t i = 1; i <= fChosen->GetCount(); ++i) {
      if (fAvailable != nullptr && fAvailable->FindName(fChosen->GetNameInfo(i)) != 0) continue;
      if (!cleared && fChosenView != nullptr) fChosenView->DeselectAll(true);
      cleared = true;
      if (fChosenView != nullptr) fChosenView->SelectItem(i, true, true);
      message = 3;
    }
  }
  if (message == 0) return true;
  ParamText(GetIndString(kChoiceMessages, message), {}, {}, {});
  Alert(kFieldMessageAlert);
  return false;
}

// Must run before a window template that names one of these classes is built.
void RegisterNameChooserClasses() {
  RegisterClass<TNameList>("TNameList", kNameListClassID);
  RegisterClass<TNameChooserView>("TNameChooserView");
  RegisterClass<TNameListView>("TNameListView");
  RegisterClass<TMenuListView>("TMenuListView");
  RegisterClass<TAnalysisArgsView>("TAnalysisArgsView");
}
