/*
 * Takes a residue search from the find window or the Find commands to a selected match in the
 * document. FindNext reads the dialog's controls into fPattern, validates it, prepares the working
 * strings and hands the pattern to the target's sequence tree together with the current text
 * selection as the starting place. The pattern object does the matching on a plain residue buffer,
 * and Prepare must run before its Search. The searcher keeps the settings between find windows:
 * they are loaded into a new window, then read back before a search and when the window closes.
 */
#include "sequence_editor/SequenceSearch.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "sequence/SearchPattern.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceProseView.h"

namespace {

// Set by the searcher's constructor and cleared by its destructor; the pointer does not own the
// object.
TSequenceSearcher* gSearcher = nullptr;

// Controls of the find window.
constexpr IDType kFindContent = 'find';
constexpr IDType kPatternField = 'sExp';
constexpr IDType kBudgetField = 'miss';
constexpr IDType kWrapBox = 'wrap';
constexpr IDType kBackwardBox = 'back';
constexpr IDType kModePopup = 'mTyp';
constexpr IDType kScopeCluster = 'sTyp';
constexpr IDType kActiveRadio = 'sAct';
constexpr IDType kAllRadio = 'sAll';
constexpr IDType kBothStrandsBox = 'both';
constexpr IDType kDistinguishBox = 'dist';
constexpr IDType kNextButton = 'next';
constexpr IDType kPreviousButton = 'prev';

// The popup's items, by mode.
constexpr int16_t kExactItem = 1;
constexpr int16_t kAmbiguityItem = 2;
// While this item is chosen the pattern and mismatch fields are disabled, since that mode uses
// neither.
constexpr int16_t kAmbiguousResidueItem = 3;

// String lists: 11007 the window's texts, 32203 the refusals of a pattern, 10007 those of a
// selection to search for.
enum : int16_t {
  // This item and kActiveItem are the beginnings of titles, to which a quoted name is added;
  // kAllSequencesItem and kNoActiveItem stand alone when there is no name.
  kAllInItem = 20,
  kAllSequencesItem = 21,
  kActiveItem = 22,
  kNoActiveItem = 23,
  kExactDNAItem = 24,
  kExactPeptideItem = 25,
  kAmbiguityDNAItem = 26,
  kAmbiguityPeptideItem = 27,
  kNotFoundItem = 70,          // "^0 was not found in ^1."
  kNotFoundAfterItem = 71,     // … after the selection (no wrap around)
  kNotFoundBeforeItem = 72,    // … before the selection (backwards, no wrap around)
  kAmbiguousResidueNotFoundItem = 73,
  kNothingEditedItem = 74,     // the edited sequence alone, and none is
};
constexpr ResID kPatternMessages = 32203;
enum : int16_t { kBudgetUnusedItem = 6, kMatchesAnythingItem = 8 };
constexpr ResID kSelectionMessages = 10007;
enum : int16_t { kNoSelectionItem = 6, kSelectionTooLongItem = 7 };
constexpr ResID kMessageAlert = 1002;
// Limits the text read from the pattern field, the selection taken as a pattern and the mismatch
// budget alike.
constexpr int32_t kLongestPattern = 255;

// Mac OS Roman's curly double quotation marks.
constexpr char kOpenQuote = char(0xD2);
constexpr char kCloseQuote = char(0xD3);

// The dialog's controls are found below its content view, which has them also while its window
// is being taken down.
template <class T>
T* Control(TView* dialog, IDType id) {
  // A missing dialog is an error here, so methods that may run without a find window test fDialog
  // before they touch a control.
  if (dialog == nullptr) throw std::logic_error("require_throw");
  return RequireCast<T>(dialog->FindSubView(id));
}

void Alert1002(ResID list, int16_t item) {
  ParamText(GetIndString(list, item));
  Alert(kMessageAlert);
}

}  // namespace

// ---- the pattern ------------------------------------------------------------------------------

void SequenceSearchPattern::Prepare() {
  // The changes below are made to a copy, so the pattern shown again in the field stays as it was
  // typed.
  working = pattern;
  // The reverse complement is built from the converted copy, so this step has to come first. With
  // T and U not told apart, "aUG" becomes "aTG".
  if (kind == kSequenceKindNucleotide && !distinguishTU)
    for (char& c : working) {
      if (c == 'u') c = 't';
      else if (c == 'U') c = 'T';
    }
  // Reads the working pattern from its end, then complements it letter by letter: AAC is turned
  // round to CAA, which becomes GTT.
  auto reversed = [&] {
    Str255 r(working.rbegin(), working.rend());
    if (gDNAComplementTable != nullptr)
      for (char& c : r) c = char(gDNAComplementTable[uint8_t(c)]);
    return r;
  };
  auto upper = [](Str255 s) {
    // Clearing bit 0x20 turns an ASCII small letter into its capital: 'a' (0x61) becomes 'A'
    // (0x41). MatchesExactly folds the residues with the same mask, and the two must stay alike.
    for (char& c : s) c = char(uint8_t(c) & 0xDF);
    return s;
  };
  switch (mode) {
    case SearchMode::kAmbiguity:
      // When one strand is searched, reverse is mere filler of the same length; Search tests
      // BothStrands before it looks at it.
      reverse = BothStrands() ? reversed() : Str255(working.size(), ' ');
      // The folded copies serve exact matching alone, so none is left over from an earlier exact
      // search.
      upperWorking.clear();
      upperReverse.clear();
      break;
    case SearchMode::kExact:
      upperWorking = upper(working);
      // The unfolded reverse is kept beside upperReverse because MatchesExactly takes from it
      // which positions may mismatch.
      reverse = BothStrands() ? reversed() : Str255(working.size(), ' ');
      upperReverse = upper(reverse);
      break;
    case SearchMode::kAmbiguousResidue:
      // This mode tests residues one at a time and reads none of the working strings.
      break;
  }
}

int32_t SequenceSearchPattern::MinimumLength() const {
  // The next ambiguous residue is one residue, whatever the pattern field still holds.
  return mode == SearchMode::kAmbiguousResidue ? 1 : int32_t(working.size());
}

// The text must hold at least upper.size() residues, and typed must be as long as upper. The
// folded letters are compared, while typed tells by its case whether a difference is allowed. With
// "ACg" and a budget of 1, ACT matches, using up the budget at the g, but ATG fails at once at the
// capital C.
bool SequenceSearchPattern::MatchesExactly(const uint8_t* text, const Str255& typed, const Str255& upper) const {
  int32_t left = budget;
  for (size_t j = 0; j < upper.size(); ++j) {
    if (uint8_t(text[j] & 0xDF) == uint8_t(upper[j])) continue;
    // A lower-case pattern letter may differ while the budget lasts; an upper-case one may not.
    if ((uint8_t(typed[j]) & 0x20) == 0 || --left < 0) return false;
  }
  return true;
}

// The pattern goes to the matcher with its case as typed, along with the budget. The mismatch
// count that comes back is dropped, since Search needs just a yes or no.
bool SequenceSearchPattern::MatchesAmbiguously(const uint8_t* text, const Str255& p) const {
  int16_t mismatches = 0;
  if (kind == kSequenceKindNucleotide) return MatchNucleotidePattern(p, budget, text, nullptr, mismatches, nullptr);
  return MatchPeptidePattern(p, budget, text, nullptr, mismatches, nullptr);
}

// The position is written only when 0 is returned. An empty working pattern gives a minimum length
// of 0 and so ends with 2, like a text that is too short.
int16_t SequenceSearchPattern::Search(const uint8_t* residues, int32_t length, int32_t& position) const {
  const int32_t m = MinimumLength();
  if (length <= 0 || length < m || m <= 0) return 2;
  if (mode == SearchMode::kAmbiguousResidue) {
    auto ambiguous = [&](uint8_t c) {
      // Without the table no nucleotide counts as ambiguous, and the search ends as not found.
      if (kind == kSequenceKindNucleotide) return gNucleotideAmbiguityTable != nullptr && gNucleotideAmbiguityTable[c] != 0;
      return c == 'X';
    };
    for (int32_t k = 0; k < length; ++k) {
      // The counter rises in both directions and the index is derived from it: backwards over 10
      // residues, the first one tried is 9.
      const int32_t i = backward ? length - 1 - k : k;
      if (ambiguous(residues[i])) {
        position = i;
        return 0;
      }
    }
    return 1;
  }
  auto matchesAt = [&](int32_t i) {
    const uint8_t* text = residues + i;
    if (mode == SearchMode::kExact) {
      // Both strands are tried at one position before the next is looked at, so the nearest match
      // wins whichever strand it lies on.
      return MatchesExactly(text, working, upperWorking) || (BothStrands() && MatchesExactly(text, reverse, upperReverse));
    }
    return MatchesAmbiguously(text, working) || (BothStrands() && MatchesAmbiguously(text, reverse));
  };
  // The last start is length - m, where the pattern just fits. With 10 residues and a pattern of 3
  // the starts are 0 to 7, and backwards they run from 7 down to 0.
  for (int32_t k = 0; k <= length - m; ++k) {
    const int32_t i = backward ? length - m - k : k;
    if (matchesAt(i)) {
      position = i;
      return 0;
    }
  }
  return 1;
}

// ---- the searcher -----------------------------------------------------------------------------

TSequenceSearcher* GetSequenceSearcher() { return gSearcher; }

TSequenceSearcher::TSequenceSearcher() { gSearcher = this; }

// The view is detached before its window is closed, so that its destructor finds no searcher and
// does not call DialogClosed on an object that is itself being destroyed.
TSequenceSearcher::~TSequenceSearcher() {
  if (fDialog != nullptr) {
    fDialog->SetSearcher(nullptr);
    if (fDialogWindow != nullptr) fDialogWindow->Close();
  }
  // If another searcher has registered since, its registration stays.
  if (gSearcher == this) gSearcher = nullptr;
}

TView* TSequenceSearcher::DialogView() const { return fDialog; }

void TSequenceSearcher::SetTargetView(TSequenceDocumentView* view) {
  // The document the Find window leaves shows its selection as any window behind another does
  // (one closing is left alone).
  const std::vector<TSequenceDocumentView*>& open = OpenSequenceDocumentViews();
  // The old target may be gone by now, so its pointer is merely compared with the open views until
  // it is found among them.
  if (fTarget != nullptr && fTarget != view && std::find(open.begin(), open.end(), fTarget) != open.end())
    if (TSequenceProseView* pane = fTarget->GetTextPane()) pane->KeepSelectionShown(false);
  fTarget = view;
  // Kind 0 stands for no document or no tree; strand and T/U handling, which ask for nucleotides,
  // are then off.
  fPattern.kind = view != nullptr && view->GetTree() != nullptr ? view->GetTree()->GetKind() : 0;
  if (fDialog != nullptr) {
    SetDialogTitles(GetTargetTitle(), fPattern.kind, true);
    EnableFindButtons(view != nullptr, true);
  }
  TextEditChanged();
}

// Brings the name beside the active-sequence radio button up to date; with no find window there is
// nothing to change.
void TSequenceSearcher::TextEditChanged() {
  if (fDialog != nullptr) SetActiveSequenceText(GetActiveSequenceName(), true);
}

void TSequenceSearcher::EnableMenuCommands() {
  // Without a target the commands are not enabled, which matches DoMenuCommand, where a missing
  // target is an error.
  if (fTarget == nullptr) return;
  for (CommandNumber c : {kSequenceFindMenu, kSequenceFindCommand, kSequenceFindNextCommand, kSequenceFindSelectionCommand})
    TEventHandler::Enable(c, true);
}

// The range test relies on the three Find command numbers being consecutive. Other commands return
// false, so that the caller can pass them on.
bool TSequenceSearcher::DoMenuCommand(CommandNumber command) {
  if (command < kSequenceFindCommand || command > kSequenceFindSelectionCommand) return false;
  if (fTarget == nullptr) throw std::logic_error("require_throw");
  // From the Find window the command passes the document's editor by: the consensus columns still
  // being caught up after a key are completed here, as the editor completes them for its own.
  fTarget->CompleteConsensusBeforeCommand();
  switch (command) {
    case kSequenceFindCommand: OpenDialog(); break;
    case kSequenceFindNextCommand: FindNext(); break;
    // After the range test the only command left for this case is Find Selection.
    default: FindSelection(); break;
  }
  return true;
}

Str255 TSequenceSearcher::GetTargetTitle() const {
  if (fTarget == nullptr) return {};
  if (fTarget->GetDocument() == nullptr) throw std::logic_error("require_throw");
  return fTarget->GetDocument()->GetTitle();
}

// An empty name means that no sequence is being edited as text; SetActiveSequenceText and
// AlertNotFound both rely on that, so a sequence with an empty name is treated alike.
Str255 TSequenceSearcher::GetActiveSequenceName() const {
  TSequence* sequence = fTarget != nullptr ? fTarget->GetTextEditSequence() : nullptr;
  return sequence != nullptr ? sequence->GetName() : Str255();
}

void TSequenceSearcher::GetTargetSelection(int32_t& index, int32_t& start, int32_t& end) const {
  SavedTextSelection saved;
  // With no target the results are the initial values of the saved selection. FindNext takes index
  // 0 to mean that there is no selection to start from.
  if (fTarget != nullptr) fTarget->SaveTextSelection(saved);
  index = saved.treeIndex;
  start = saved.start;
  end = saved.end;
}

// The checks run from the cheapest to the most specific, and the first that fails ends the search
// with a beep or an alert: an empty pattern, a letter outside the alphabet, a budget that no
// letter can use, and a pattern that would match at any place.
bool TSequenceSearcher::ValidatePattern() {
  // The next ambiguous residue needs no pattern: the field is disabled then.
  if (fPattern.mode == SearchMode::kAmbiguousResidue) return true;
  if (fPattern.pattern.empty()) {
    SysBeep(1);
    return false;
  }
  // Kinds other than nucleotide, 0 included, are checked against the peptide alphabet.
  const int16_t alphabet = fPattern.kind == kSequenceKindNucleotide ? 0 : 1;
  PatternErrorRecord error;
  if (!ValidatePatternResidues(fPattern.pattern, alphabet, error)) {
    SysBeep(1);
    // The beep alone would not say which letter is wrong, so the letter is selected when there is
    // a field to show it in.
    if (fDialog != nullptr) SelectPatternCharacter(error.position);
    return false;
  }
  if (CountMismatchPositions(alphabet, fPattern.pattern) == 0 && fPattern.budget > 0) {
    // Only lower-case letters may mismatch: with none, the budget could never be used.
    Alert1002(kPatternMessages, kBudgetUnusedItem);
    return false;
  }
  // Exact mode skips this test, because there the ambiguity codes are compared as plain letters.
  if (fPattern.mode == SearchMode::kAmbiguity && PatternMatchesAnything(alphabet, fPattern.pattern, fPattern.budget)) {
    Alert1002(kPatternMessages, kMatchesAnythingItem);
    return false;
  }
  return true;
}

// Uses the dialog's settings when the find window is open, and otherwise those left in fPattern.
// The selection goes in as the starting position, and the same variable brings back the match,
// which then becomes the new selection; repeating the command therefore goes on from there.
bool TSequenceSearcher::FindNext() {
  if (fDialog != nullptr) {
    // This must come before ReadDialog, which would quietly keep the previous budget when the
    // field holds an unusable one.
    if (MismatchesFieldRefuses()) return false;
    ReadDialog();
  }
  if (!ValidatePattern()) return false;
  if (fTarget == nullptr || fTarget->GetTree() == nullptr) throw std::logic_error("require_throw");
  fPattern.kind = fTarget->GetTree()->GetKind();
  // The kind has to be set first, since it decides the U conversion and whether the reverse strand
  // is prepared.
  fPattern.Prepare();
  TreeSearchPosition position;
  GetTargetSelection(position.entry, position.start, position.end);
  TreeSearchPattern search;
  search.pattern = &fPattern;
  search.backwards = fPattern.backward;
  search.wrapAround = fPattern.wrap;
  search.filter = fPattern.scope;
  // The residues typed last are read, not those cached before them.
  if (TSequence* typed = fTarget->GetTextEditSequence()) typed->ResetCache();
  // Noted before the search, because FindInTree receives position by reference and may change it.
  const bool fromSelection = position.entry != 0;
  if (!fTarget->GetTree()->FindInTree(search, position)) {
    AlertNotFound(fromSelection);
    return false;
  }
  fTarget->RestoreTextSelection(SavedTextSelection{position.entry, position.start, position.end}, true);
  fTarget->RevealSelection(true);
  if (TWindow* window = fTarget->GetWindow()) {
    // The Find window belongs to the document it searched, which the window system keeps it in
    // front of: brought forward to show what was found, the document does not bury it.
    if (fDialogWindow != nullptr && fDialogWindow != window) fDialogWindow->SetOwnerWindow(window);
    TDispatcher* dispatcher = TDispatcher::Get();
    // A window already in front is not selected again.
    if (dispatcher != nullptr && dispatcher->GetFrontWindow() != window) window->Select();
  }
  // The match shows at once and stays shown: the Find window keeps (or takes back) the keys, and
  // the document's window behind it would show its text selection only once clicked.
  if (TSequenceProseView* pane = fTarget->GetTextPane()) pane->KeepSelectionShown(true);
  return true;
}

// Builds the message from what was searched for and where. With nothing being edited, the
// edited-sequence scope gets its own text. "After" or "before" the selection is said just when the
// search began at a selection and did not wrap, since otherwise the whole scope was covered.
void TSequenceSearcher::AlertNotFound(bool fromSelection) {
  const Str255 what = fPattern.mode == SearchMode::kAmbiguousResidue
                          ? GetIndString(kEditorStrings, kAmbiguousResidueNotFoundItem)
                          : Str255(1, kOpenQuote) + fPattern.pattern + kCloseQuote;
  const bool editedOnly = fPattern.scope == kSearchTextModeSequence;
  const Str255 where = editedOnly ? GetActiveSequenceName() : GetTargetTitle();
  // Without wrap around only the part after (or before) the selection was searched.
  const int16_t item = editedOnly && where.empty()        ? kNothingEditedItem
                       : !fromSelection || fPattern.wrap ? kNotFoundItem
                       : fPattern.backward               ? kNotFoundBeforeItem
                                                         : kNotFoundAfterItem;
  Str255 text = GetIndString(kEditorStrings, item);
  // Each mark is two characters long and its first occurrence is replaced; a text without the mark
  // is left as it is.
  for (const auto& [mark, value] : {std::pair<const char*, Str255>{"^0", what}, {"^1", kOpenQuote + where + kCloseQuote}})
    if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
  // ParamText takes Pascal strings, which hold at most 255 characters.
  ParamText(text.substr(0, 255));
  Alert(kMessageAlert);
}

// Makes the selected residues the pattern, leaves the other settings alone and goes on as Find
// Next, which starts from that same selection.
void TSequenceSearcher::FindSelection() {
  if (fTarget == nullptr || fTarget->GetTree() == nullptr) throw std::logic_error("require_throw");
  int32_t index = 0, start = 0, end = 0;
  GetTargetSelection(index, start, end);
  // A selection through the origin of a circular sequence: from its start to the end, then on.
  const bool throughOrigin = end < start;
  TSequenceProseView* pane = fTarget->GetTextPane();
  if (throughOrigin && pane == nullptr) throw std::logic_error("require_throw");
  // With 100 residues, a start of 95 and an end of 5, the length is 100 - 95 + 5 = 10.
  const int32_t length = throughOrigin ? pane->GetTextLength() - start + end : end - start;
  if (length <= 0) {
    Alert1002(kSelectionMessages, kNoSelectionItem);
    return;
  }
  if (length > kLongestPattern) {
    Alert1002(kSelectionMessages, kSelectionTooLongItem);
    return;
  }
  if (pane == nullptr) throw std::logic_error("require_throw");
  // The two pieces are joined in reading order, so the example of 95 to 5 gives residues 95 to 99
  // followed by 0 to 4.
  fPattern.pattern = throughOrigin ? pane->GetText(start, pane->GetTextLength()) + pane->GetText(0, end)
                                   : pane->GetText(start, end);
  // FindNext reads the dialog back into fPattern, so the field must be given the new pattern
  // first, or the old text would replace it.
  if (fDialog != nullptr) LoadDialog(true);
  FindNext();
}

// Brings an existing find window forward, or builds one and fills it from fPattern. Either way it
// ends with the pattern field selected, ready to be typed over.
void TSequenceSearcher::OpenDialog() {
  if (fDialogWindow != nullptr) {
    fDialogWindow->Select();
  } else {
    TWindow* made = NewTemplateWindow(kSequenceFindWindow, nullptr);
    if (made == nullptr) throw std::logic_error("require_throw");
    auto* view = dynamic_cast<TSearchDialogView*>(made->FindSubView(kFindContent));
    if (view == nullptr) {
      // The window is closed before the error is raised, so that a half-made one does not stay
      // behind; the members are still unset at this point.
      made->Close();
      throw std::logic_error("require_throw");
    }
    // Both members have to be set before the calls below, which reach the controls through
    // fDialog.
    fDialog = view;
    fDialogWindow = made;
    view->SetSearcher(this);
    SetDialogTitles(GetTargetTitle(), fPattern.kind, false);
    SetActiveSequenceText(GetActiveSequenceName(), false);
    LoadDialog(true);
    EnableFindButtons(fTarget != nullptr, false);
    // A position of 0, 0 means that none has been saved, and the placement is left to the window.
    if (fPattern.dialogH != 0 || fPattern.dialogV != 0) {
      made->SetScreenLocation(VPoint{fPattern.dialogV, fPattern.dialogH});
      made->SetAutomaticPlacement(false);
    }
    made->Open();
  }
  UpdatePatternFields(Control<TPopup>(DialogView(), kModePopup)->GetCurrentItem() != kAmbiguousResidueItem, true);
  auto* field = Control<TEditText>(DialogView(), kPatternField);
  fDialogWindow->SetTarget(field);
  field->SelectAll(true);
}

void TSequenceSearcher::DialogClosed(TSearchDialogView* dialog) {
  // A view other than the current dialog must not overwrite the settings or clear the members.
  if (dialog != fDialog) return;
  // The controls are reached through fDialog, so they are read before it is cleared.
  ReadDialog();
  if (fTarget != nullptr)
    if (TSequenceProseView* pane = fTarget->GetTextPane()) pane->KeepSelectionShown(false);
  fDialog = nullptr;
  fDialogWindow = nullptr;
}

// ---- the dialog's controls --------------------------------------------------------------------

void TSequenceSearcher::LoadDialog(bool redraw) {
  TView* window = DialogView();
  auto* field = Control<TEditText>(window, kPatternField);
  field->SetText(fPattern.pattern, redraw);
  field->SelectAll(redraw);
  Control<TNumberText>(window, kBudgetField)->SetValue(fPattern.budget, redraw);
  Control<TCheckBox>(window, kWrapBox)->SetOn(fPattern.wrap, redraw);
  Control<TCheckBox>(window, kBackwardBox)->SetOn(fPattern.backward, redraw);
  const int16_t item = fPattern.mode == SearchMode::kExact ? kExactItem
                       : fPattern.mode == SearchMode::kAmbiguity ? kAmbiguityItem : kAmbiguousResidueItem;
  Control<TPopup>(window, kModePopup)->SetCurrentItem(item, redraw);
  // A scope other than the edited sequence, including the initial 0, shows as all sequences, and
  // ReadDialog then stores it as kSearchAllSequences.
  Control<TCluster>(window, kScopeCluster)->SelectById(fPattern.scope == kSearchTextModeSequence ? kActiveRadio : kAllRadio, redraw);
  Control<TCheckBox>(window, kBothStrandsBox)->SetOn(fPattern.bothStrands, redraw);
  Control<TCheckBox>(window, kDistinguishBox)->SetOn(fPattern.distinguishTU, redraw);
}

// The reverse of LoadDialog: takes the controls into fPattern, along with the window's position
// for the next OpenDialog.
void TSequenceSearcher::ReadDialog() {
  TView* window = DialogView();
  fPattern.pattern = Control<TEditText>(window, kPatternField)->GetText().substr(0, kLongestPattern);
  // A count the field refuses (empty, letters, out of its range) leaves the last one in place.
  if (auto* budget = Control<TNumberText>(window, kBudgetField); budget->Validate() == 0)
    fPattern.budget = int16_t(std::clamp(budget->GetValue(), 0, int32_t(kLongestPattern)));
  fPattern.wrap = Control<TCheckBox>(window, kWrapBox)->IsOn();
  fPattern.backward = Control<TCheckBox>(window, kBackwardBox)->IsOn();
  switch (Control<TPopup>(window, kModePopup)->GetCurrentItem()) {
    case kAmbiguousResidueItem: fPattern.mode = SearchMode::kAmbiguousResidue; break;
    case kAmbiguityItem: fPattern.mode = SearchMode::kAmbiguity; break;
    case kExactItem: fPattern.mode = SearchMode::kExact; break;
    // With no known item chosen, the mode stays as it was.
    default: break;
  }
  fPattern.scope = Control<TCluster>(window, kScopeCluster)->GetSelectedId() == kActiveRadio ? kSearchTextModeSequence
                                                                                           : kSearchAllSequences;
  fPattern.bothStrands = Control<TCheckBox>(window, kBothStrandsBox)->IsOn();
  fPattern.distinguishTU = Control<TCheckBox>(window, kDistinguishBox)->IsOn();
  if (fDialogWindow != nullptr) {
    fPattern.dialogV = fDialogWindow->GetScreenLocation().v;
    fPattern.dialogH = fDialogWindow->GetScreenLocation().h;
  }
}

bool TSequenceSearcher::MismatchesFieldRefuses() {
  auto* budget = Control<TNumberText>(DialogView(), kBudgetField);
  // A disabled field belongs to the ambiguous-residue mode, which ignores the budget, so its
  // contents must not stop the search.
  if (!budget->IsEnabled()) return false;
  const int32_t code = budget->Validate();
  if (code == 0) return false;
  budget->ReportValidationError(code);
  return true;
}

void TSequenceSearcher::SetDialogTitles(const Str255& title, int32_t kind, bool redraw) {
  TView* window = DialogView();
  Str255 all = title.empty() ? GetIndString(kEditorStrings, kAllSequencesItem)
                             : GetIndString(kEditorStrings, kAllInItem) + kOpenQuote + title + kCloseQuote;
  Control<TControl>(window, kAllRadio)->SetTitle(all, redraw);
  // Kinds other than peptide, 0 included, get the DNA texts.
  const bool peptide = kind == kSequenceKindPeptide;
  auto* popup = Control<TPopup>(window, kModePopup);
  popup->SetItemText(kExactItem, GetIndString(kEditorStrings, peptide ? kExactPeptideItem : kExactDNAItem), redraw);
  popup->SetItemText(kAmbiguityItem, GetIndString(kEditorStrings, peptide ? kAmbiguityPeptideItem : kAmbiguityDNAItem), redraw);
}

void TSequenceSearcher::SetActiveSequenceText(const Str255& name, bool redraw) {
  TView* window = DialogView();
  auto* active = Control<TControl>(window, kActiveRadio);
  active->SetTitle(name.empty() ? GetIndString(kEditorStrings, kNoActiveItem)
                                : GetIndString(kEditorStrings, kActiveItem) + kOpenQuote + name + kCloseQuote,
                   redraw);
  active->DimState(name.empty(), redraw);
  auto* cluster = Control<TCluster>(window, kScopeCluster);
  // A dimmed radio button must not stay chosen, so the choice falls back to all sequences.
  if (name.empty() && cluster->GetSelectedId() == kActiveRadio) cluster->SelectById(kAllRadio, redraw);
}

void TSequenceSearcher::EnableFindButtons(bool hasTarget, bool redraw) {
  TView* window = DialogView();
  Control<TControl>(window, kNextButton)->DimState(!hasTarget, redraw);
  // The Previous button is optional: a layout without it is accepted, whereas the Next button is
  // required.
  if (auto* previous = dynamic_cast<TControl*>(window->FindSubView(kPreviousButton))) previous->DimState(!hasTarget, redraw);
}

void TSequenceSearcher::UpdatePatternFields(bool enabled, bool redraw) {
  TView* window = DialogView();
  auto* field = Control<TEditText>(window, kPatternField);
  auto* budget = Control<TNumberText>(window, kBudgetField);
  // The state is compared first, so that a field already as wanted is not set and redrawn again.
  if (field->IsEnabled() != enabled) field->SetEnabled(enabled, redraw);
  if (budget->IsEnabled() != enabled) budget->SetEnabled(enabled, redraw);
  // The keyboard goes to the pattern field just when it has been enabled; a disabled one could not
  // take the typing.
  if (enabled && fDialogWindow != nullptr) {
    fDialogWindow->SetTarget(field);
    field->SelectAll(redraw);
  }
}

// Positions count from 1, while the selection counts the gaps between characters: position 3
// selects from 2 to 3. Position 0 puts the caret at the start.
void TSequenceSearcher::SelectPatternCharacter(int32_t position) {
  auto* field = Control<TEditText>(DialogView(), kPatternField);
  if (fDialogWindow != nullptr) fDialogWindow->SetTarget(field);
  field->SetSelection(size_t(std::max(0, position - 1)), size_t(std::max(0, position)), true);
}

// ---- the find window's content view -----------------------------------------------------------

TSearchDialogView::~TSearchDialogView() {
  // The searcher detaches itself when it is destroyed first, and then there is nobody to keep the
  // settings.
  if (fSearcher == nullptr) return;
  // An exception must not leave a destructor, as that would end the program.
  try {
    fSearcher->DialogClosed(this);
  } catch (...) {
    // A control missing from a damaged layout: the settings are kept as they were.
  }
}

void TSearchDialogView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (fSearcher != nullptr && source != nullptr) {
    if (eventNumber == mPopupHit && source->GetIdentifier() == kModePopup) {
      auto* popup = dynamic_cast<TPopup*>(source);
      // If the source is not a popup after all, the fields are left enabled.
      fSearcher->UpdatePatternFields(popup == nullptr || popup->GetCurrentItem() != kAmbiguousResidueItem, true);
      return;
    }
    // The Find button (clicked, or pressed with Return) is Find Next: it takes the command's own
    // way, which first completes the consensus columns a key left to be caught up, so that the
    // two never search different letters.
    if (eventNumber == mButtonHit && source->GetIdentifier() == kNextButton) {
      // DoMenuCommand treats a missing target as an error, so the click is dropped here instead.
      if (fSearcher->GetTarget() != nullptr) fSearcher->DoMenuCommand(kSequenceFindNextCommand);
      return;
    }
  }
  TView::HandleEvent(eventNumber, source, event);
}

// Returning true marks a command as handled. The find window passes the searches to the searcher
// itself, and commands it does not know go to TView.
bool TSearchDialogView::HandleMenuCommand(CommandNumber command) {
  if (fSearcher == nullptr) throw std::logic_error("require_throw");
  if (command == kSequenceFindCommand) return true;  // the window is open already
  if (command == kSequenceFindNextCommand || command == kSequenceFindSelectionCommand) return fSearcher->DoMenuCommand(command);
  return TView::HandleMenuCommand(command);
}

void TSearchDialogView::EnableMenuCommands() {
  TView::EnableMenuCommands();
  if (fSearcher != nullptr) fSearcher->EnableMenuCommands();
}

// The name has to match the one the window's template uses, because OpenDialog insists on a
// content view of this class.
void RegisterSearchDialogClasses() { RegisterClass<TSearchDialogView>("TSearchDialogView"); }
