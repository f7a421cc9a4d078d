/*
 * Lets the user build a list of search segments, edit one at a time, and keep lists as files in
 * the user's folder. The panel owns the list; the list view borrows a pointer to it, and the entry
 * fields hold a working copy of the segment whose number is in fEdited. Selecting a row raises an
 * event, on which the panel stores the fields into the old segment and loads the new one.
 * Operations that change or save the list therefore store or drop the fields first, then show the
 * list and select a row again. Choosing, saving or deleting a file ends with the list being loaded
 * afresh.
 */
#include "analyses/dna/SegmentPanel.h"

#include <algorithm>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Events.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/DependentControls.h"

namespace {

constexpr ResID kMessageAlert = 1002;
constexpr int32_t kSearchFileVersion = 0x01509005;
constexpr int32_t kSearchFileOldestReader = 6;
// Also the length to which popup texts are cut when they are turned back into file names.
constexpr int32_t kLongestFileName = 31;
constexpr int32_t kLongestMenuText = 63;
constexpr IDType kCancelButton = 'cabt';

void ShowMessage(ResID list, int16_t item) {
  ParamText(GetIndString(list, item));
  Alert(kMessageAlert);
}

// Whether a letter belongs to the kind's search alphabet.
bool IsSearchLetter(uint8_t c, int32_t kind) {
  static const std::string kNucleotides = "ACGTURYMKSWNBDHV";
  static const std::string kPeptides = "ARNDCQEGHILKMFPSTWYVX";
  // Callers cast to uint8_t because a plain char may be signed, and 0xA5 would then be negative
  // and not match here.
  if (kind != 0 && c == 0xA5) return true;  // the stop symbol
  // Lower case is folded by hand, without the locale: 'n' (0x6E) becomes 'N' (0x4E), which both
  // alphabets hold, while 'e' becomes 'E', which passes for peptides and fails for kind 0.
  const char upper = char(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  return (kind == 0 ? kNucleotides : kPeptides).find(upper) != std::string::npos;
}

// The standard error alert (through the application when there is one).
void ShowErrorAlert(int32_t error, int32_t message) {
  if (TApplication* application = GetApplication()) return application->ShowError(error, message);
  // Without an application the message number is dropped and just the error's own description is
  // shown.
  ParamText(DescribeError(error));
  Alert(kMessageAlert);
}

// Gives null both when there is no such view and when it is of another class, so callers test the
// result and treat most fields as optional.
template <class T>
T* Sub(TView& view, IDType id) {
  return dynamic_cast<T*>(view.FindSubView(id));
}

}  // namespace

OSType SearchFileType(int32_t kind) { return kind == 0 ? kNucleotideSearchFileType : kPeptideSearchFileType; }

bool IsUsableSearchFileName(const Str255& name) {
  // The empty test comes first because name[0] is read afterwards. A name of 31 characters passes,
  // one of 32 does not.
  if (name.empty() || name.size() > size_t(kLongestFileName) || name[0] == '.') return false;
  // The length 3 is given so that the NUL counts as one of the refused characters; built from the
  // literal alone, the string would end before it.
  return name.find_first_of(std::string(":/\0", 3)) == std::string::npos;
}

// The stamp has to come first, as ReadSearchFileStream takes the two parts in the same order.
void WriteSearchFileStream(CStream_AC& stream, const TSegmentList& list) {
  WriteFileVersionStamp(stream, kSearchFileVersion, kSearchFileOldestReader);
  list.WriteSegments(stream);
}

void ReadSearchFileStream(CStream_AC& stream, const Str255& name, TSegmentList& list) {
  (void)name;
  // Checked before any segment is read, so a refused stamp leaves the list as it was.
  ReadFileVersionStamp(stream, kSearchFileOldestReader, kCurrentStreamVersion);
  list.ReadSegments(stream);
}

OSErr SaveSearchFile(const Str255& name, int32_t kind, const TSegmentList& list) {
  if (!IsUsableSearchFileName(name)) return bdNamErr;
  // Stands outside the try, so a missing registry is thrown to the caller and not turned into an
  // error code like the failures below.
  Require(gDataFolderRegistry != nullptr);
  try {
    std::unique_ptr<TFile> file(gDataFolderRegistry->OpenFile(kUserSearchFolder, name, SearchFileType(kind), true, true));
    if (file == nullptr) return ioErr;
    // Declared after the file and before the stream: on leaving, the stream goes first, then the
    // file is closed, then the TFile is deleted. This holds for exceptions too.
    ScopeGuard close([&] { file->CloseFile(); });
    FileStream stream(file.get());
    WriteSearchFileStream(stream, list);
    // An existing file may be longer than the new list. If 300 bytes are written over a file of
    // 500, the last 200 would otherwise stay behind the segments.
    FailOSErr(file->SetDataLength(stream.GetPosition()));
  } catch (const CException_AC& e) {
    return OSErr(e.GetError());
  }
  return noErr;
}

void ReadSearchFile(OSType folder, const Str255& name, int32_t kind, TSegmentList& list) {
  Require(gDataFolderRegistry != nullptr);
  std::unique_ptr<TFile> file(gDataFolderRegistry->OpenFile(folder, name, SearchFileType(kind), false, false));
  FailNIL(file.get());
  // Set before OpenFile so that the file is opened with read permission alone.
  file->SetPermissions(fsRdPerm, fsRdPerm);
  FailOSErr(file->OpenFile());
  ScopeGuard close([&] { file->CloseFile(); });
  FileStream stream(file.get());
  ReadSearchFileStream(stream, name, list);
}

// The kind plays no part: the file is found by its name in the user's folder, whatever its type.
// The name is tested before it reaches the registry.
OSErr DeleteSearchFile(const Str255& name, int32_t kind) {
  (void)kind;
  if (!IsUsableSearchFileName(name)) return bdNamErr;
  Require(gDataFolderRegistry != nullptr);
  try {
    gDataFolderRegistry->DeleteFile(kUserSearchFolder, name);
  } catch (const CException_AC& e) {
    return OSErr(e.GetError());
  }
  return noErr;
}

// ---- TSegmentListView ----------------------------------------------------------------------------

void TSegmentListView::SetSegmentList(TSegmentList* list) {
  fList = list;
  const int32_t count = list != nullptr ? list->GetCount() : 0;
  // The count is set just when it differs, but the redraw is unconditional, since the patterns may
  // have changed while their number stayed the same.
  if (GetItemCount() != count) SetItemCount(count, false);
  ForceRedraw();
}

std::string TSegmentListView::GetItemText(int32_t item) const {
  if (fList == nullptr || item < 1 || item > fList->GetCount()) return {};
  const Str255& pattern = fList->At(item).pattern;
  // An empty pattern still needs a visible row: the third segment shows as "<empty segment 3>".
  return pattern.empty() ? "<empty segment " + std::to_string(item) + ">" : pattern;
}

void TSegmentListView::SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) {
  // A copy, because the inherited call changes the selection it is compared with. Selecting the
  // same cells again raises no event, so code that wants the fields reloaded for a row has to
  // deselect it first, as DeselectEdited does.
  const std::vector<GridCellRect> before = GetSelection().Rects();
  TTextListView::SetSelection(cells, extend, highlight);
  if (before != GetSelection().Rects()) DispatchEvent(kSegmentSelectionChanged, this, nullptr);
}

// ---- TEditSearchExp ------------------------------------------------------------------------------

int32_t TEditSearchExp::Validate() {
  // Letters are tested before the inherited check, so a bad letter wins over whatever that check
  // would report. Empty text passes this loop.
  for (char c : GetText())
    if (!IsSearchLetter(uint8_t(c), fKind)) return 6;
  return TEditText::Validate();
}

void TEditSearchExp::ReportValidationError(int32_t code) {
  if (code != 6) return TEditText::ReportValidationError(code);
  // Searches again because the code 6 does not say where the bad letter is. For "ACGE" with kind 0
  // the loop stops at i = 3 and selects from 3 to 4, the "E".
  const std::string& text = GetText();
  for (size_t i = 0; i < text.size(); ++i)
    if (!IsSearchLetter(uint8_t(text[i]), fKind)) return SetSelection(i, i + 1, true);
}

// ---- TFileNameEditText ---------------------------------------------------------------------------

bool TFileNameEditText::DoKeyEvent(TToolboxEvent* event) {
  if (event != nullptr && (event->fCharacter == ':' || event->fCharacter == '/')) return true;
  return TEditText::DoKeyEvent(event);
}

int32_t TFileNameEditText::Validate() {
  // Empty text has its own code and must be tested first, because IsUsableSearchFileName refuses
  // it as well and it would be reported as a bad name.
  if (GetText().empty()) return 6;
  if (!IsUsableSearchFileName(GetText())) return 7;
  return TEditText::Validate();
}

void TFileNameEditText::ReportValidationError(int32_t code) {
  if (code == 6) {
    // The field stays empty, with the keyboard, so that the name typed next fills it: a "???" put
    // in its place would be taken as the name of the search file by a second Save.
    SetText({}, true);
    BecomeTarget();
    ShowMessage(kSearchFileMessages, kNoNameItem);
  } else if (code == 7) {
    SelectAll(true);
    ShowMessage(kSearchFileMessages, kBadNameItem);
  } else {
    TEditText::ReportValidationError(code);
  }
}

// ---- TFindArgsView -------------------------------------------------------------------------------

TFindArgsView::TFindArgsView() : fSegments(std::make_unique<TSegmentList>()) {}

// The list is copied in full, so each panel edits its own segments. fListView keeps its null
// default, as the other's pointer leads to the other panel's subview; ShowList, SelectRow and
// DeselectEdited allow for null.
TFindArgsView::TFindArgsView(const TFindArgsView& other)
    : TAnalysisArgsView(other),
      fKind(other.fKind),
      fSegments(std::make_unique<TSegmentList>(*other.fSegments)),
      fEdited(other.fEdited),
      fFirstBuiltIn(other.fFirstBuiltIn),
      fFirstUser(other.fFirstUser) {}

void TFindArgsView::DidCreateFromResource() {
  TAnalysisArgsView::DidCreateFromResource();
  fListView = dynamic_cast<TSegmentListView*>(FindSubView('Slis'));
  if (fListView == nullptr) RequireThrow();
  fListView->SetSegmentList(fSegments.get());
  if (auto* box = Sub<TCheckBox>(*this, 'max?'))
    if (auto* maximum = Sub<TView>(*this, 'maxG')) box->AddDependent(maximum);
}

TPopup* TFindArgsView::FilePopup() { return Sub<TPopup>(*this, 'epop'); }

void TFindArgsView::SetKind(int32_t kind) {
  fKind = kind;
  if (auto* field = Sub<TEditSearchExp>(*this, 'Sexp')) field->fKind = kind;
  RebuildFilePopup();
}

void TFindArgsView::RebuildFilePopup() {
  TPopup* popup = FilePopup();
  if (popup == nullptr) return;
  while (popup->CountItems() > 1) popup->DeleteItem(popup->CountItems());
  for (OSType folder : {kBuiltInSearchFolder, kUserSearchFolder}) {
    // Skips the separator to come. With 4 built-in files the first is item 3 and the last item 6;
    // the separator is 7 and the user's files start at 8. For an empty folder no separator is
    // added and the number lies past the items present, so tests against fFirstUser fail for every
    // item when the user has no files.
    const int16_t first = int16_t(popup->CountItems() + 2);
    (folder == kBuiltInSearchFolder ? fFirstBuiltIn : fFirstUser) = first;
    if (gDataFolderRegistry == nullptr) continue;
    TemplateAutoList_AC<TFile> files;
    gDataFolderRegistry->ListFiles(folder, SearchFileType(fKind), files);
    if (files.GetCount() == 0) continue;
    popup->AppendItem("-");
    for (ArrayIndex_AC i = 1; i <= files.GetCount(); ++i) {
      // Appended with a placeholder and then renamed, so that no character of a name acts as a
      // menu control character.
      popup->AppendItem(" ");
      popup->SetItemText(popup->CountItems(), files.At(i)->GetName().substr(0, kLongestMenuText), false);
    }
  }
}

int16_t TFindArgsView::FindPopupItem(const Str255& name, bool preferUser) {
  TPopup* popup = FilePopup();
  if (popup == nullptr || name.empty()) return 1;
  int16_t found = 0;
  for (int16_t i = 2; i <= popup->CountItems(); ++i) {
    // A separator's text must not be taken for a file name.
    if (i == fFirstBuiltIn - 1 || i == fFirstUser - 1) continue;  // separators
    if (CompareText(popup->GetItemText(i), name) != 0) continue;
    found = i;
    // Built-in files come first, so stopping at the first match prefers them. With preferUser the
    // loop goes on and the last match wins, though a built-in file is still found when no user
    // file has the name.
    if (!preferUser) break;
  }
  return found != 0 ? found : 1;
}

// Needs SetKind to have run, since the file name is looked up in the popup that SetKind fills; a
// name not found there selects item 1.
void TFindArgsView::SetContents(const TSegmentList& segments, int32_t strands, const Str255& fileName, bool userFile) {
  for (const SearchSegment& segment : segments.Segments()) fSegments->Append(segment);
  if (TPopup* popup = FilePopup()) popup->SetCurrentItem(FindPopupItem(fileName, userFile), false);
  // The panel keeps at least one segment so that there is a row to edit; 'Sdel' and
  // ApplyFileChoice hold to the same rule.
  if (fSegments->GetCount() == 0) fSegments->Append(SearchSegment());
  ShowList();
  fEdited = 0;
  SelectRow(1);
  if (auto* popup = Sub<TPopup>(*this, 'strp')) popup->SetCurrentItem(int16_t(std::clamp(strands, 1, 3)), false);
}

// Takes the edited segment out of the fields first, which leaves no row selected. Where a popup is
// absent, the caller's strands, or fileName and userFile, stay unchanged.
void TFindArgsView::ReadBack(TSegmentList& segments, int32_t& strands, Str255& fileName, bool& userFile) {
  DeselectEdited();
  segments = *fSegments;
  if (auto* popup = Sub<TPopup>(*this, 'strp')) strands = popup->GetCurrentItem();
  if (TPopup* popup = FilePopup()) {
    const int16_t item = popup->GetCurrentItem();
    fileName = item > 1 ? popup->GetItemText(item).substr(0, kLongestFileName) : Str255();
    userFile = item > 1 && item >= fFirstUser;
  }
}

SegmentCheck TFindArgsView::Check() {
  if (fEdited > 0) StoreFields(fEdited);
  return CheckSegments(*fSegments, fKind);
}

void TFindArgsView::ShowList() {
  if (fListView != nullptr) fListView->SetSegmentList(fSegments.get());
}

void TFindArgsView::SelectRow(int32_t row) {
  if (fListView == nullptr) return;
  if (row >= 1 && row <= fSegments->GetCount())
    fListView->SelectItem(row, false, true);
  else
    fListView->DeselectAll(true);
}

void TFindArgsView::DeselectEdited() {
  if (fEdited > 0) StoreFields(fEdited);
  fEdited = 0;
  if (fListView != nullptr) fListView->DeselectAll(true);
}

// Builds a whole new segment from the fields and puts it in place of the old one, so a value whose
// field is absent falls back to its default. A number outside the list is ignored.
void TFindArgsView::StoreFields(int32_t segment) {
  if (segment < 1 || segment > fSegments->GetCount()) return;
  auto* minimum = Sub<TNumberText>(*this, 'minG');
  auto* maximum = Sub<TNumberText>(*this, 'maxG');
  if (minimum == nullptr || maximum == nullptr) RequireThrow();
  SearchSegment stored;
  if (auto* pattern = Sub<TEditText>(*this, 'Sexp')) stored.pattern = pattern->GetText().substr(0, kMaxPString);
  if (auto* mismatches = Sub<TNumberText>(*this, 'miss')) stored.mismatches = int16_t(mismatches->GetValue());
  stored.minimum = minimum->GetValue();
  auto* box = Sub<TCheckBox>(*this, 'max?');
  stored.noMaximum = box == nullptr || !box->IsOn();
  // An empty field is kept as kNoTypedMaximum, apart from the check box, so that LoadFields can
  // show it empty again and not as a number.
  stored.maximum = maximum->GetText().empty() ? kNoTypedMaximum : maximum->GetValue();
  fSegments->At(segment) = stored;
  if (fListView != nullptr) fListView->ForceRedraw();
}

void TFindArgsView::LoadFields(int32_t segment) {
  const SearchSegment& loaded = fSegments->At(segment);
  if (auto* pattern = Sub<TEditText>(*this, 'Sexp')) pattern->SetText(loaded.pattern, true);
  if (auto* mismatches = Sub<TNumberText>(*this, 'miss')) mismatches->SetValue(loaded.mismatches, true);
  if (auto* minimum = Sub<TNumberText>(*this, 'minG')) minimum->SetValue(loaded.minimum, true);
  if (auto* box = Sub<TDependentCheck>(*this, 'max?'))
    box->SetStateAndAnnounce(loaded.noMaximum ? 0 : 1, true);
  else if (auto* plain = Sub<TCheckBox>(*this, 'max?'))
    plain->SetOn(!loaded.noMaximum, true);
  if (auto* maximum = Sub<TNumberText>(*this, 'maxG')) {
    if (loaded.maximum == kNoTypedMaximum)
      maximum->SetText("", true);
    else
      maximum->SetValue(loaded.maximum, true);
  }
  // Set last: until the fields hold this segment, a store would write a mixture of old and new
  // values.
  fEdited = int16_t(segment);
}

void TFindArgsView::UpdateButtons() {
  const int32_t n = fSegments->GetCount();
  for (IDType id : {IDType('Sadd'), IDType('Sins')})
    if (TView* button = FindSubView(id)) button->SetEnabled(n < kMaxSearchSegments, true);
  if (TView* button = FindSubView('Sdel')) button->SetEnabled(n > 1, true);
}

void TFindArgsView::ApplyFileChoice(int16_t item) {
  fSegments->DeleteAll();
  // Reset without storing, because the fields describe a segment of the list just emptied. A
  // number kept here would let the next store write the old pattern into the new list.
  fEdited = 0;
  TPopup* popup = FilePopup();
  if (item <= 1 || popup == nullptr) {
    fSegments->Append(SearchSegment());
  } else {
    const Str255 name = popup->GetItemText(item).substr(0, kLongestFileName);
    try {
      // With the user's files starting at item 8, item 5 is read from the built-in folder and item
      // 9 from the user's.
      ReadSearchFile(item >= fFirstUser ? kUserSearchFolder : kBuiltInSearchFolder, name, fKind, *fSegments);
    } catch (const CException_AC& e) {
      // A file that cannot be read (gone, damaged, refused) leaves an empty list to edit; what
      // went wrong has been said unless the failure was silent.
      fSegments->DeleteAll();
      if (!e.IsSilent()) ShowErrorAlert(e.GetError(), e.GetMessage());
    }
    // Also covers a file that was read without error but holds no segments.
    if (fSegments->GetCount() == 0) fSegments->Append(SearchSegment());
  }
  ShowList();
  SelectRow(1);
}

// On failure the list and the popup stay as they are. On success the popup is rebuilt, because the
// name may be new, and the list is read back from the saved file.
void TFindArgsView::SaveListAs(const Str255& name) {
  if (fEdited > 0) StoreFields(fEdited);  // what is typed in the fields is part of the list
  const OSErr err = SaveSearchFile(name, fKind, *fSegments);
  if (err != noErr) {
    ShowErrorAlert(err, 0);
    return;
  }
  RebuildFilePopup();
  const int16_t item = FindPopupItem(name, true);
  if (TPopup* popup = FilePopup()) popup->SetCurrentItem(item, true);
  ApplyFileChoice(item);
  UpdateButtons();
}

void TFindArgsView::DeleteChosenFile() {
  TPopup* popup = FilePopup();
  // Built-in files and "none" lie below fFirstUser and are left alone.
  if (popup == nullptr || popup->GetCurrentItem() < fFirstUser) return;
  const OSErr err = DeleteSearchFile(popup->GetItemText(popup->GetCurrentItem()).substr(0, kLongestFileName), fKind);
  if (err != noErr) {
    ShowErrorAlert(err, 0);
    return;
  }
  RebuildFilePopup();
  popup->SetCurrentItem(1, true);
  ApplyFileChoice(1);
  UpdateButtons();
}

void TFindArgsView::RunFileDialog() {
  // Stores the fields before anything is saved and clears the selection, so that selecting row 1
  // afterwards counts as a change and loads the fields.
  DeselectEdited();
  TPopup* popup = FilePopup();
  if (popup == nullptr) return;
  std::unique_ptr<TWindow> window(NewTemplateWindow(kSearchFileDialog, nullptr));
  if (window == nullptr) ThrowCException(memFullErr);
  // Runs before the window's unique_ptr is destroyed; the release keeps that pointer from deleting
  // the window after Close.
  ScopeGuard close([&] {
    window->Close();
    window.release();
  });
  const int16_t item = popup->GetCurrentItem();
  const Str255 chosen = item > 1 ? popup->GetItemText(item).substr(0, kLongestFileName) : Str255();
  if (auto* current = Sub<TStaticText>(*window, 'pnam')) current->SetText(item > 1 ? chosen : "(none)", false);
  auto* name = Sub<TEditText>(*window, 'name');
  if (name != nullptr) name->SetText(chosen, false);
  // With 9 items and the user's files starting at 8 this gives 2. With 6 items and no user files
  // the start is 8 and the result -1, which still passes the limit below.
  const int32_t userFiles = item >= 0 && fFirstUser > 0 ? popup->CountItems() - fFirstUser + 1 : 0;
  auto* add = Sub<TDependentRadio>(*window, 'Madd');
  if (add != nullptr) {
    add->SetEnabled(userFiles < kMaxUserSearchFiles, false);
    if (name != nullptr) add->AddDependent(name);
  }
  const bool userChoice = item > 1 && item >= fFirstUser;
  for (IDType id : {IDType('Mrep'), IDType('Mdel')})
    if (TView* radio = window->FindSubView(id)) radio->SetEnabled(userChoice, false);
  auto* cluster = Sub<TCluster>(*window, 'clus');
  // A refused name shows its message and poses the same window again with the typed text in place;
  // every other outcome leaves the loop.
  for (;;) {
    if (PoseModally(window.get()) == kCancelButton || cluster == nullptr) break;
    const IDType choice = cluster->GetSelectedId();
    if (choice == 'Madd' && name != nullptr) {
      const Str255 typed = name->GetText().substr(0, kLongestFileName);
      if (!IsUsableSearchFileName(typed)) {
        ShowMessage(kSearchFileMessages, typed.empty() ? kNoNameItem : kBadNameItem);
        continue;
      }
      if (gDataFolderRegistry != nullptr && gDataFolderRegistry->FileExists(kUserSearchFolder, typed) &&
          CompareText(typed, chosen) != 0) {
        ShowMessage(kSearchFileMessages, kNameTakenItem);
        continue;
      }
      SaveListAs(typed);
    } else if (choice == 'Mrep' && userChoice) {
      SaveListAs(chosen);
    } else if (choice == 'Mdel' && userChoice) {
      DeleteChosenFile();
    }
    break;
  }
  // Saving and deleting select a row themselves through ApplyFileChoice. After Cancel nothing is
  // selected, so row 1 is taken.
  if (fEdited == 0) SelectRow(1);
}

void TFindArgsView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  const IDType id = source != nullptr ? source->GetIdentifier() : kNoIdentifier;
  if (eventNumber == mButtonHit && (id == 'Sadd' || id == 'Sins' || id == 'Sdel' || id == 'edit')) {
    // Remembered here because DeselectEdited sets fEdited to 0, and inserting and deleting work
    // from the segment that was being edited.
    const int32_t edited = fEdited;
    if (id == 'edit') {
      RunFileDialog();
      UpdateButtons();
      return;
    }
    DeselectEdited();
    int32_t select = 1;
    if (id == 'Sadd' && fSegments->GetCount() < kMaxSearchSegments) {
      fSegments->Append(SearchSegment());
      select = fSegments->GetCount();
    } else if (id == 'Sins' && fSegments->GetCount() < kMaxSearchSegments) {
      const int32_t before = std::max(edited, 1);
      fSegments->InsertBefore(before, SearchSegment());
      // With segment 2 of 3 being edited, the empty segment becomes number 2 and the selection
      // goes to 3, the one edited before. With none edited, the new segment goes to the front and
      // is selected.
      select = edited > 0 ? before + 1 : 1;
    } else if (id == 'Sdel' && edited > 0 && fSegments->GetCount() > 1) {
      fSegments->Delete(edited);
      // Deleting 2 of 3 selects the segment that moved up to 2; deleting 3 of 3 selects 2, the new
      // last one.
      select = std::min(edited, fSegments->GetCount());
    } else {
      // Nothing was changed, so the row that DeselectEdited cleared is selected again.
      select = std::max(edited, 1);
    }
    ShowList();
    SelectRow(select);
    UpdateButtons();
    return;
  }
  if (eventNumber == mPopupHit && id == 'epop') {
    if (TPopup* popup = FilePopup()) ApplyFileChoice(popup->GetCurrentItem());
    UpdateButtons();
    return;
  }
  // Nothing to do now: ReadBack takes the strands straight from the popup.
  if (eventNumber == mPopupHit && id == 'strp') return;
  if (eventNumber == kSegmentSelectionChanged && source == fListView) {
    const std::vector<int32_t> rows = fListView->GetSelectedItems();
    const int32_t row = rows.empty() ? 0 : rows.front();
    // The selection has already moved, so the fields are stored under fEdited and not under the
    // new row.
    if (fEdited > 0) StoreFields(fEdited);
    if (row != fEdited) {
      // Stays 0 while LoadFields fills the fields, and remains 0 when no row is selected.
      fEdited = 0;
      if (row > 0) LoadFields(row);
      UpdateButtons();
    }
    // The keyboard goes to the pattern just while the panel is visible; a list filled beforehand
    // must not take it from another view.
    if (fEdited > 0 && IsShown())
      if (auto* pattern = Sub<TEditText>(*this, 'Sexp')) {
        pattern->BecomeTarget();
        pattern->SelectAll(true);
      }
    return;
  }
  TAnalysisArgsView::HandleEvent(eventNumber, source, event);
}

// Has to run before the panel is built from its resource. The subviews are looked up by class, and
// DidCreateFromResource throws when 'Slis' is not a TSegmentListView.
void RegisterSegmentPanelClasses() {
  RegisterClass<TFindArgsView>("TFindArgsView");
  RegisterClass<TSegmentListView>("TSegmentListView");
  RegisterClass<TEditSearchExp>("TEditSearchExp");
  RegisterClass<TFileNameEditText>("TFileNameEditText");
}
