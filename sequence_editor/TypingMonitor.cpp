/*
 * Follows a sequence residue by residue, either checking keys the user types against it or
 * speaking its letters, and lets chosen keys stand for nucleotide letters. The text pane passes
 * its typed characters here for checking and translation, while idle time drives the speech. Both
 * modes start and stop in SetMode, share the half-open selection fStart to fEnd, and move it with
 * Advance, which hands it back to the editor. Refresh ends a running mode unless fUpdating is set,
 * so the monitor raises that flag around its own changes to the editor. The window is optional:
 * the state lives in the monitor, and the window's view holds a pointer back that must be cut
 * before either side goes away.
 */
#include "sequence_editor/TypingMonitor.h"

#include <algorithm>

#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/LetterSounds.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SequenceProseView.h"

namespace {

// Set by the constructor and cleared by the destructor, so it is null before the monitor exists
// and after it is gone.
TSequenceMonitor* gMonitor = nullptr;

// String list 32212: the monitor's texts. String list 11007: the menu item of the window.
enum : int16_t {
  kNoSequenceItem = 2,
  kVerifyItem = 3,
  kStopVerifyItem = 4,
  kSpeakItem = 5,
  kStopSpeakItem = 6,
  kWrongKeysItem = 7,
};
enum : int16_t { kShowMonitorItem = 13, kHideMonitorItem = 14 };
constexpr ResID kMessageAlert = 1002;

// Items of the monitor window, the key-map dialog and the correction dialog.
constexpr IDType kMonitorContent = 'moni';
constexpr IDType kFileText = 'file';
constexpr IDType kNameText = 'name';
constexpr IDType kSelectionText = 'sele';
constexpr IDType kVerifyButton = 'conf';
constexpr IDType kSpeakButton = 'spkS';
constexpr IDType kSpeakTypedBox = 'spkT';
constexpr IDType kMapKeysButton = 'mapK';
constexpr IDType kSpeechButton = 'edit';
// Index i ties together this item, settings.keys[i] and fTargets[i]. The same identifiers name
// edit fields in the key dialog and static labels in the monitor window.
constexpr IDType kKeyItems[5] = {'map0', 'map1', 'map2', 'map3', 'map4'};
constexpr IDType kDialogContent = 'dlog';
constexpr IDType kConfirmItem = 'okbt';
constexpr IDType kOldResidue = 'oldC';
constexpr IDType kNewResidue = 'newC';

// More wrong keys in a row than this bring up the alert.
constexpr int16_t kWrongKeysBeforeAlert = 3;

// The caller must make sure that at + 1 lies inside the string. Going through uint8_t keeps a byte
// of 0x80 or more from being sign-extended over the other one; the bytes 01 2C give 300 here and
// 11265 in the little-endian reader below.
int16_t BigEndian16(const std::string& b, size_t at) { return int16_t(uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1]))); }
int16_t LittleEndian16(const std::string& b, size_t at) { return int16_t(uint16_t(uint8_t(b[at + 1]) << 8 | uint8_t(b[at]))); }

// Gives null for a null window, a missing item or an item of another class, so callers can update
// the window without first asking whether it is open.
template <class T>
T* Item(TWindow* window, IDType id) {
  return window != nullptr ? dynamic_cast<T*>(window->FindSubView(id)) : nullptr;
}

// A key of 0 means that no key is assigned and shows as an empty text; EditKeys turns an empty
// field back into 0.
std::string KeyLabel(uint8_t key) { return key == 0 ? std::string() : std::string(1, char(key)); }

}  // namespace

// ---- stored settings --------------------------------------------------------------------------

// The record's fields in stored order (after the new form's version word), for reading and
// writing alike: each 16-bit word, then each byte.
template <class Settings, class Word, class Byte>
void MonitorSettingsFields(Settings& settings, Word&& word, Byte&& byte) {
  // The order of these calls is the stored layout. Moving or adding a field changes what existing
  // records mean, so it needs a new version and size.
  word(settings.interval);
  word(settings.pause);
  for (auto& key : settings.keys) byte(key);
  byte(settings.reserved);
}

// Returns false and leaves the caller's settings untouched when the bytes match neither form. The
// size is tested before the version word is read, so a short string is not read past its end. The
// versioned form may be longer than expected, and its extra bytes are ignored, while the old form
// must match its size exactly.
bool ReadMonitorSettings(const std::string& bytes, MonitorSettings& settings) {
  bool bigEndian = true;
  size_t at = 0;
  if (bytes.size() >= kMonitorSettingsSize && BigEndian16(bytes, 0) == kMonitorSettingsVersion) {
    at = 2;
  } else if (bytes.size() == kOldMonitorSettingsSize) {
    // Written by the older program in its processor's (little-endian) order.
    bigEndian = false;
  } else {
    return false;
  }
  // The fields go into a local record first, so the caller's settings change only once the whole
  // record has been read and its ranges checked.
  MonitorSettings read;
  MonitorSettingsFields(
      read,
      [&](int16_t& v) {
        // Both lambdas advance the same offset, so the bytes after the words are picked up where
        // the last word ended.
        v = bigEndian ? BigEndian16(bytes, at) : LittleEndian16(bytes, at);
        at += 2;
      },
      [&](uint8_t& v) { v = uint8_t(bytes[at++]); });
  // Values no dialog can give are taken as the defaults.
  if (read.interval < 0 || read.interval > 600) read.interval = MonitorSettings{}.interval;
  // The two ranges are checked separately: an interval of 700 falls back to its default while a
  // pause of 120 in the same record is kept.
  if (read.pause < 0 || read.pause > 3600) read.pause = MonitorSettings{}.pause;
  settings = read;
  return true;
}

// The output is in the versioned big-endian form whatever form was read, so settings loaded from
// an old record are converted the next time they are stored.
std::string WriteMonitorSettings(const MonitorSettings& settings) {
  std::string bytes;
  auto word = [&](int16_t v) {
    bytes.push_back(char(uint16_t(v) >> 8));
    bytes.push_back(char(uint16_t(v) & 0xFF));
  };
  word(kMonitorSettingsVersion);
  MonitorSettingsFields(settings, word, [&](uint8_t v) { bytes.push_back(char(v)); });
  return bytes;
}

// ---- the monitor ------------------------------------------------------------------------------

TSequenceMonitor* GetSequenceMonitor() { return gMonitor; }

TSequenceMonitor::TSequenceMonitor() : TEventHandler(nullptr) {
  gMonitor = this;
  SetIdleFreq(kMaxIdleTime);
  if (gPreferencesHolder != nullptr) {
    std::string stored;
    // The result can be ignored because a record that is not recognised leaves fSettings at its
    // initial values.
    if (ReadPreferenceBlock(stored, kMonitorSettingsID) == noErr) ReadMonitorSettings(stored, fSettings);
  }
  BuildKeyTable();
}

// The view's pointer is cleared before the window is closed; otherwise the view's destructor would
// call WindowClosed on a monitor that is being destroyed.
TSequenceMonitor::~TSequenceMonitor() {
  if (TApplication* app = GetApplication()) app->InstallCohandler(this, false);
  if (fWindowView != nullptr) {
    fWindowView->SetMonitor(nullptr);
    if (TWindow* window = fWindowView->GetWindow()) window->Close();
    fWindowView = nullptr;
  }
  // If another monitor has been constructed since, the global points to that one and must stay.
  if (gMonitor == this) gMonitor = nullptr;
}

void TSequenceMonitor::Install() {
  if (TApplication* app = GetApplication()) app->InstallCohandler(this, true);
}

// Starts from a table in which each character stands for itself, then redirects the assigned keys
// in both cases. With 'j' as the first key and 'A' as its target, both 'J' and 'j' give 'A', while
// 'A' still gives 'A' unless it is assigned elsewhere. If two entries use the same key, the later
// one wins. The table depends on fSettings.keys and fTargets, so it must be rebuilt when either
// changes.
void TSequenceMonitor::BuildKeyTable() {
  for (int i = 0; i < 256; ++i) fKeyTable[size_t(i)] = uint8_t(i);
  for (size_t i = 0; i < 5; ++i) {
    uint8_t k = fSettings.keys[i];
    // An unassigned entry must not redirect character 0.
    if (k == 0) continue;
    if (k >= 'a' && k <= 'z') k = uint8_t(k - 32);
    fKeyTable[k] = fTargets[i];
    if (k >= 'A' && k <= 'Z') fKeyTable[size_t(k + 32)] = fTargets[i];
  }
}

void TSequenceMonitor::SetSettings(const MonitorSettings& settings) {
  fSettings = settings;
  BuildKeyTable();
  UpdateKeyLabels();
  StoreSettings();
}

// Without a preferences holder the settings still apply, but last only as long as the monitor.
void TSequenceMonitor::StoreSettings() const {
  if (gPreferencesHolder == nullptr) return;
  const std::string bytes = WriteMonitorSettings(fSettings);
  WritePreferenceBlock(bytes.data(), int32_t(bytes.size()), kMonitorSettingsID);
}

bool TSequenceMonitor::IsNucleotide() const {
  return fSequence != nullptr && fSequence->GetKind() == kSequenceKindNucleotide;
}

// The fourth target follows the sequence, so one key gives U in RNA and T otherwise. For other
// kinds the table is left as it was, which does no harm because its users ask IsNucleotide first.
void TSequenceMonitor::SetSequence(TSequence* sequence) {
  fSequence = sequence;
  if (IsNucleotide()) {
    fTargets = {'A', 'C', 'G', fSequence->IsRNA() ? uint8_t('U') : uint8_t('T'), 'N'};
    BuildKeyTable();
  }
}

// ---- the text pane's calls ----------------------------------------------------------------------

bool TSequenceMonitor::AcceptsTypedChar(uint8_t character) {
  // A sequence must be set. The translation here changes only the local copy, so the pane needs
  // TranslateTypedChar to get the character that is to be inserted.
  if (fSequence == nullptr) throw std::logic_error("require_throw");
  if (IsNucleotide()) character = fKeyTable[character];
  return fSequence->IsValidResidue(character);
}

void TSequenceMonitor::TranslateTypedChar(uint8_t& character) {
  if (fSequence == nullptr) throw std::logic_error("require_throw");
  // Backspace is an editing key, not a residue, and bypasses the table.
  if (character == kBackspaceCharCode) return;
  if (IsNucleotide()) character = fKeyTable[character];
}

void TSequenceMonitor::CharTyped(uint8_t character) {
  if (!fSpeakTyped) return;
  // Clearing bit 0x20 folds lower case to upper: 'a' is 0x61 and becomes 0x41, 'A'. The range test
  // then drops what is not a letter, such as '1', which becomes 0x11.
  const uint8_t upper = uint8_t(character & ~0x20);
  if (upper >= 'A' && upper <= 'Z') SpeakLetter(upper);
}

void TSequenceMonitor::RefuseTypedChar() { SysBeep(4); }

// Returns 0 when there is no sequence or the position is past the last residue.
uint8_t TSequenceMonitor::ExpectedResidue() const {
  if (fSequence == nullptr || fStart >= fSequence->GetLength(0)) return 0;
  uint8_t residue = 0;
  fSequence->GetResidues(&residue, 1, fStart, 0);
  return residue;
}

void TSequenceMonitor::HandleMonitorKey(uint8_t character, uint16_t) {
  if (character == kReturnCharCode || character == kEnterCharCode) {
    SetMode(MonitorMode::kOff);
    return;
  }
  switch (fMode) {
    case MonitorMode::kVerify: {
      // Tested before Backspace, so at the end there is nothing to correct and such keys only
      // beep; Return or Enter still ends the mode.
      if (fStart >= fLength) {
        SysBeep(4);
        return;
      }
      if (character == kBackspaceCharCode) {
        RunCorrectionDialog();
        return;
      }
      if (IsNucleotide()) character = fKeyTable[character];
      const uint8_t expected = ExpectedResidue();
      // The comparison ignores case: 'a' ^ 'A' is 0x20, which the mask removes, while 'a' ^ 'C' is
      // 0x22 and leaves 0x02. The validity test is needed as well, since the mask would also match
      // non-letters that differ in that bit alone.
      if (fSequence->IsValidResidue(character) && ((character ^ expected) & ~0x20) == 0) {
        Advance();
        fErrors = 0;
        if (fSpeakTyped) SpeakLetter(uint8_t(character & ~0x20));
        return;
      }
      // Three wrong keys in a row beep and the fourth brings up the alert, after which the count
      // starts again. A right key also resets it.
      if (++fErrors > kWrongKeysBeforeAlert) {
        ParamText(GetIndString(kMonitorStrings, kWrongKeysItem));
        Alert(kMessageAlert);
        fErrors = 0;
      } else {
        SysBeep(4);
      }
      return;
    }
    case MonitorMode::kSpeak:
      // While speaking, a key other than Return or Enter is not compared with anything; it just
      // stops the speech.
      SysBeep(4);
      SetMode(MonitorMode::kOff);
      return;
    case MonitorMode::kOff:
      return;
  }
}

// ---- the editor -------------------------------------------------------------------------------

void TSequenceMonitor::SetEditor(TSequenceEditorView* editor) {
  // Giving the same editor again does nothing, so a running mode survives it.
  if (editor == fEditor) return;
  if (fEditor != nullptr) {
    TSequenceProseView* pane = fEditor->GetTextPane();
    if (pane == nullptr) throw std::logic_error("require_throw");
    pane->SetMonitorMode(false);
  }
  if (editor != nullptr && editor->GetTextPane() == nullptr) throw std::logic_error("require_throw");
  fEditor = editor;
  // Set directly, because the old pane has already left monitor mode and SetMode would address the
  // pane of the new editor. The idle rate must therefore be put back by hand on the next line.
  fMode = MonitorMode::kOff;
  SetIdleFreq(kMaxIdleTime);
  if (TWindow* window = GetMonitorWindow()) {
    if (auto* keys = Item<TControl>(window, kMapKeysButton))
      keys->DimState(!(editor != nullptr && editor->GetTree() != nullptr && editor->GetTree()->GetKind() == kSequenceKindNucleotide), true);
    if (auto* file = Item<TStaticText>(window, kFileText))
      file->SetText(editor != nullptr && editor->GetDocument() != nullptr ? editor->GetDocument()->GetTitle() : std::string(), true);
  }
  Refresh();
}

void TSequenceMonitor::Refresh() {
  // A refresh from outside means that the sequence or selection may no longer be the one being
  // followed, so the mode ends. During the monitor's own updates fUpdating holds this off; without
  // it the first Advance could stop the mode.
  if (!fUpdating && fMode != MonitorMode::kOff) SetMode(MonitorMode::kOff);
  SetSequence(fEditor != nullptr ? fEditor->GetTextEditSequence() : nullptr);
  SavedTextSelection text;
  if (fEditor != nullptr && fEditor->SaveTextSelection(text)) {
    fSelectionIndex = text.treeIndex;
    fStart = text.start;
    fEnd = text.end;
  } else {
    fSelectionIndex = fStart = fEnd = 0;
  }
  TWindow* window = GetMonitorWindow();
  // The sequence and the selection are taken over before this test, because typing and commands
  // use them even when no window is open.
  if (window == nullptr) return;
  if (auto* name = Item<TStaticText>(window, kNameText))
    name->SetText(fSequence != nullptr ? fSequence->GetName() : GetIndString(kMonitorStrings, kNoSequenceItem), true);
  if (auto* selection = Item<TStaticText>(window, kSelectionText)) selection->SetText(SelectionText(), true);
  for (IDType id : {kSpeakButton, kVerifyButton, kSpeakTypedBox})
    if (auto* control = Item<TControl>(window, id)) control->DimState(fSequence == nullptr, true);
}

// Builds "left'right" for a caret and "first:last" for a range. Indexes are clamped to the length,
// not to length - 1, so that the position after the last residue also gets a number.
std::string TSequenceMonitor::SelectionText() const {
  if (fSequence == nullptr) return {};
  const int32_t length = fSequence->GetLength(0);
  auto number = [&](int32_t index) { return fSequence->IndexToNumber(std::clamp(index, 0, length)); };
  auto shown = [](int32_t n) { return n == 0 ? std::string() : std::to_string(n); };
  const int32_t a = number(fStart);
  if (fStart == fEnd) {
    // The caret between two residues: the number before it and the one after.
    int32_t left = a > fSequence->GetFirstNumber() ? a - 1 : a;
    // The numbering has no residue 0: a caret in front of residue 1, with negative numbers before
    // it, shows as -1'1.
    if (left == 0) left = -1;
    return shown(left) + "'" + shown(a);
  }
  const int32_t b = number(fEnd);
  // fEnd is exclusive, so the last residue is one number lower: numbers 5 and 9 show as 5:8. If b
  // is 1, the step lands on 0 and moves on to -1.
  const int32_t last = b - 1 == 0 ? b - 2 : b - 1;
  return shown(a) + ":" + shown(last);
}

// The guard drops the flag even if the editor throws. It sets it to false rather than to its
// earlier value, so a caller that raised fUpdating itself must raise it again or make this its
// last step.
void TSequenceMonitor::GiveSelectionToEditor() {
  if (fEditor == nullptr) return;
  fUpdating = true;
  ScopeGuard done([&] { fUpdating = false; });
  fEditor->RestoreTextSelection(SavedTextSelection{fSelectionIndex, fStart, fEnd}, true);
}

void TSequenceMonitor::Advance() {
  ++fStart;
  // The end stops at the length. In a sequence of 10, the selection 9 to 10 becomes the caret 10
  // to 10, and fStart >= fLength then marks the end for both modes.
  if (fEnd < fLength) ++fEnd;
  GiveSelectionToEditor();
  if (fEditor != nullptr) {
    // Raised again because GiveSelectionToEditor has just cleared it.
    fUpdating = true;
    ScopeGuard done([&] { fUpdating = false; });
    fEditor->RevealSelection(true);
  }
  if (TWindow* window = GetMonitorWindow())
    if (auto* selection = Item<TStaticText>(window, kSelectionText)) selection->SetText(SelectionText(), true);
}

// The one way to start or stop a mode; asking for the current mode does nothing. Verify and speak
// can replace each other directly, in which case the selection is read afresh.
void TSequenceMonitor::SetMode(MonitorMode mode) {
  if (mode == fMode) return;
  if (fMode == MonitorMode::kSpeak) SetIdleFreq(kMaxIdleTime);
  if (fEditor != nullptr)
    if (TSequenceProseView* pane = fEditor->GetTextPane()) pane->SetMonitorMode(mode != MonitorMode::kOff);
  if (mode != MonitorMode::kOff) {
    SavedTextSelection text;
    // A mode needs an editor, a sequence and a text selection to follow.
    if (fEditor == nullptr || fSequence == nullptr || !fEditor->SaveTextSelection(text))
      throw std::logic_error("require_throw");
    fSelectionIndex = text.treeIndex;
    fStart = text.start;
    fEnd = text.end;
    fLength = fSequence->GetLength(0);
    fErrors = 0;
    // Narrows the selection to its first residue, so 4 to 9 becomes 4 to 5. At the end of the
    // sequence it stays as it is: verifying then only beeps, and speaking stops at the next idle
    // call.
    if (fStart < fLength) {
      fEnd = fStart + 1;
      GiveSelectionToEditor();
    }
  }
  fMode = mode;
  UpdateWindowButtons();
  if (mode == MonitorMode::kSpeak) {
    // Setting fLastLetter one full pause back makes the test in DoIdle pass even if the first
    // residue begins a group.
    SetIdleFreq(fSettings.interval);
    // The first letter comes at once.
    fLastLetter = clock() - uint32_t(fSettings.pause);
  }
}

// Speaks at most one letter per call, so the idle interval sets the pace. It gives false whether
// or not a letter was spoken.
bool TSequenceMonitor::DoIdle(IdlePhase phase) {
  if (fMode != MonitorMode::kSpeak || phase != idleContinue) return false;
  if (fSequence == nullptr || fStart >= fLength) {
    SetMode(MonitorMode::kOff);
    return false;
  }
  const TSequenceFormat* format = fEditor != nullptr ? fEditor->GetFormat() : nullptr;
  const bool grouped = format != nullptr && format->grouping != 0 && format->groupSize > 0;
  // Only the first residue of a group waits for the pause. Groups count from the start of the
  // sequence, not from where speech began: with groups of 10 and a start at index 7, the pause
  // comes before index 10. Returning without advancing means that the same residue is tried again
  // at the next idle call.
  if (grouped && fStart % format->groupSize == 0 && clock() - fLastLetter < uint32_t(fSettings.pause)) return false;
  SpeakLetter(uint8_t(ExpectedResidue() & ~0x20));
  Advance();
  // Taken after the letter and the selection update, so the time they use is not counted as part
  // of the pause.
  fLastLetter = clock();
  return false;
}

// ---- commands ---------------------------------------------------------------------------------

void TSequenceMonitor::SetSpeakTypedLetters(bool on) {
  fSpeakTyped = on;
  // The box is brought in line here, so the menu command and the window show the same state.
  if (auto* box = Item<TCheckBox>(GetMonitorWindow(), kSpeakTypedBox)) box->SetOn(on, true);
}

void TSequenceMonitor::EnableCommands() {
  if (fEditor == nullptr || !fEditor->IsVisible()) return;
  EnableCheck(kSpeakTypedLettersCommand, true, fSpeakTyped);
  Enable(kSpeechSettingsCommand, true);
  Enable(kEditMonitorKeysCommand, fEditor->GetTree() != nullptr && fEditor->GetTree()->GetKind() == kSequenceKindNucleotide);
  Enable(kShowMonitorCommand, true);
  TWindow* window = GetMonitorWindow();
  // The item names what the command will do. A window that exists but is hidden counts as not
  // shown, matching the test in DoCommand.
  SetMenuCommandText(kShowMonitorCommand,
                     GetIndString(kEditorStrings, window != nullptr && window->IsShown() ? kHideMonitorItem : kShowMonitorItem));
}

bool TSequenceMonitor::DoCommand(CommandNumber command) {
  switch (command) {
    case kSpeakTypedLettersCommand: SetSpeakTypedLetters(!fSpeakTyped); return true;
    case kSpeechSettingsCommand: EditSpeech(); return true;
    case kEditMonitorKeysCommand: EditKeys(); return true;
    case kShowMonitorCommand: {
      TWindow* window = GetMonitorWindow();
      if (window != nullptr && window->IsShown()) CloseWindow();
      else ShowWindow();
      return true;
    }
    default: return false;
  }
}

// The dialog works on copies, so cancelling changes nothing. New values take effect during speech:
// the interval is passed on at once, and DoIdle reads the pause from fSettings each time.
bool TSequenceMonitor::EditSpeech() {
  int16_t interval = fSettings.interval;
  int16_t pause = fSettings.pause;
  if (!EditSpeechSettings(interval, pause)) return false;
  fSettings.interval = interval;
  fSettings.pause = pause;
  if (fMode == MonitorMode::kSpeak) SetIdleFreq(interval);
  StoreSettings();
  return true;
}

bool TSequenceMonitor::EditKeys() {
  TWindow* window = NewTemplateWindow(kMonitorKeysDialog, nullptr);
  if (window == nullptr || window->FindSubView(kDialogContent) == nullptr) {
    // The guard below does not exist yet, so a window without the expected content must be closed
    // here.
    if (window != nullptr) window->Close();
    ThrowCException(memFullErr);
  }
  ScopeGuard close([&] { window->Close(); });
  for (size_t i = 0; i < 5; ++i) RequireCast<TEditText>(window->FindSubView(kKeyItems[i]))->SetText(KeyLabel(fSettings.keys[i]), false);
  if (PoseModally(window) != kConfirmItem) return false;
  // Starts from the current settings so that the interval, the pause and the reserved byte are
  // kept.
  MonitorSettings settings = fSettings;
  for (size_t i = 0; i < 5; ++i) {
    const std::string text = RequireCast<TEditText>(window->FindSubView(kKeyItems[i]))->GetText();
    // Only a text of exactly one character assigns a key; an empty or longer one clears it.
    settings.keys[i] = text.size() == 1 ? uint8_t(text[0]) : uint8_t(0);
  }
  SetSettings(settings);
  return true;
}

// Replaces the residue being verified. An empty field deletes it, a single character is mapped and
// checked like a typed one, and a longer text is ignored.
void TSequenceMonitor::RunCorrectionDialog() {
  if (fEditor == nullptr || fSequence == nullptr) return;
  TWindow* window = NewTemplateWindow(kCorrectionDialog, nullptr);
  if (window == nullptr) ThrowCException(memFullErr);
  ScopeGuard close([&] { window->Close(); });
  std::string old = "*";
  old[0] = char(ExpectedResidue());
  RequireCast<TStaticText>(window->FindSubView(kOldResidue))->SetText(old, false);
  auto* field = RequireCast<TEditText>(window->FindSubView(kNewResidue));
  if (PoseModally(window) != kConfirmItem) return;
  std::string text = field->GetText();
  if (text.size() > 1) return;
  TSequenceProseView* pane = fEditor->GetTextPane();
  if (pane == nullptr) return;
  if (!text.empty()) {
    uint8_t c = uint8_t(text[0]);
    if (IsNucleotide()) c = fKeyTable[c];
    if (!fSequence->IsValidResidue(c)) {
      SysBeep(4);
      return;
    }
    text[0] = char(c);
  }
  // The residue in the selection is replaced, as the user typed it. The correction is made outside
  // the command history, so it ends the command before it: the typing, whose Undo would otherwise
  // take back residues at offsets the correction may have moved.
  fUpdating = true;
  // Without the flag, a refresh set off by the edit would end verification in the middle of the
  // correction.
  ScopeGuard done([&] { fUpdating = false; });
  fEditor->EndCommandHistory();
  pane->ReplaceText(fStart, fEnd, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), true, false);
  pane->NoteChange(cProseTyping);
  pane->DidEditText(cProseTyping);
  // A deletion shortens the sequence, so the length is read again before the end is set. Deleting
  // index 9 of 10 leaves length 9 and a caret at 9; a replacement leaves the new residue selected,
  // still to be typed.
  fLength = fSequence->GetLength(0);
  fEnd = std::min(fLength, fStart + 1);
  GiveSelectionToEditor();
}

// ---- the window -------------------------------------------------------------------------------

TWindow* TSequenceMonitor::GetMonitorWindow() const { return fWindowView != nullptr ? fWindowView->GetWindow() : nullptr; }

// Shows the existing window again if there is one. Otherwise it builds one from a template, the
// wide one if the Option key is held down.
void TSequenceMonitor::ShowWindow() {
  if (TWindow* window = GetMonitorWindow()) {
    window->Show(true, true);
    window->Select();
    return;
  }
  const bool wide = (GetCurrentKeyModifiers() & optionKey) != 0;
  TWindow* window = NewTemplateWindow(wide ? kMonitorWindowWide : kMonitorWindow, nullptr);
  if (window == nullptr) ThrowCException(memFullErr);
  TMonitorDialogView* view = dynamic_cast<TMonitorDialogView*>(window->FindSubView(kMonitorContent));
  if (view == nullptr) {
    window->Close();
    throw std::logic_error("require_throw");
  }
  view->SetMonitor(this);
  // Must come before FillWindow, which finds the window through this pointer. Filling before
  // opening lets the window appear with its contents in place.
  fWindowView = view;
  FillWindow();
  window->Open();
}

void TSequenceMonitor::CloseWindow() {
  if (TWindow* window = GetMonitorWindow()) window->Close();
}

void TSequenceMonitor::WindowClosed(TMonitorDialogView* view) {
  if (view != fWindowView) return;
  // Cleared before SetMode, so that its button update does not reach into a window that is going
  // away. A view that is not the current one is ignored above.
  fWindowView = nullptr;
  SetMode(MonitorMode::kOff);
}

void TSequenceMonitor::FillWindow() {
  TWindow* window = GetMonitorWindow();
  if (window == nullptr) return;
  if (auto* keys = Item<TControl>(window, kMapKeysButton))
    keys->DimState(!(fEditor != nullptr && fEditor->GetTree() != nullptr && fEditor->GetTree()->GetKind() == kSequenceKindNucleotide), false);
  if (auto* file = Item<TStaticText>(window, kFileText))
    file->SetText(fEditor != nullptr && fEditor->GetDocument() != nullptr ? fEditor->GetDocument()->GetTitle() : std::string(), false);
  if (auto* box = Item<TCheckBox>(window, kSpeakTypedBox)) box->SetOn(fSpeakTyped, false);
  UpdateKeyLabels();
  UpdateWindowButtons();
  // The earlier value is restored instead of false, so filling the window inside another update
  // does not end that update's protection. The flag also lets the window open without stopping a
  // running mode.
  const bool updating = fUpdating;
  fUpdating = true;
  Refresh();
  fUpdating = updating;
}

// Each title tells what a click will do, so the button of the running mode offers to stop it. With
// no window, Item finds nothing and the call has no effect.
void TSequenceMonitor::UpdateWindowButtons() {
  TWindow* window = GetMonitorWindow();
  if (auto* verify = Item<TControl>(window, kVerifyButton))
    verify->SetTitle(GetIndString(kMonitorStrings, fMode == MonitorMode::kVerify ? kStopVerifyItem : kVerifyItem), true);
  if (auto* speak = Item<TControl>(window, kSpeakButton))
    speak->SetTitle(GetIndString(kMonitorStrings, fMode == MonitorMode::kSpeak ? kStopSpeakItem : kSpeakItem), true);
}

void TSequenceMonitor::UpdateKeyLabels() {
  TWindow* window = GetMonitorWindow();
  for (size_t i = 0; i < 5; ++i)
    if (auto* label = Item<TStaticText>(window, kKeyItems[i])) label->SetText(KeyLabel(fSettings.keys[i]), true);
}

// ---- the window's content view ----------------------------------------------------------------

void TMonitorDialogView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // The mode buttons are toggles: a second click turns the mode off, and a click on the other one
  // switches over directly. Events not handled here go on to TView.
  if (fMonitor != nullptr && source != nullptr && (eventNumber == mButtonHit || eventNumber == mCheckBoxHit)) {
    switch (source->GetIdentifier()) {
      case kVerifyButton:
        fMonitor->SetMode(fMonitor->GetMode() == MonitorMode::kVerify ? MonitorMode::kOff : MonitorMode::kVerify);
        return;
      case kSpeakButton:
        fMonitor->SetMode(fMonitor->GetMode() == MonitorMode::kSpeak ? MonitorMode::kOff : MonitorMode::kSpeak);
        return;
      case kSpeechButton: fMonitor->EditSpeech(); return;
      case kMapKeysButton: fMonitor->EditKeys(); return;
      case kSpeakTypedBox: fMonitor->SetSpeakTypedLetters(!fMonitor->SpeaksTypedLetters()); return;
      default: break;
    }
  }
  TView::HandleEvent(eventNumber, source, event);
}

bool TMonitorDialogView::HandleMenuCommand(CommandNumber command) {
  // Command numbers in this range belong to the monitor alone: if DoCommand does not know one, the
  // result is false and TView is not asked.
  if (fMonitor != nullptr && command >= kSpeakTypedLettersCommand && command <= kEditMonitorKeysCommand)
    return fMonitor->DoCommand(command);
  return TView::HandleMenuCommand(command);
}

void TMonitorDialogView::EnableMenuCommands() {
  TView::EnableMenuCommands();
  if (fMonitor != nullptr) fMonitor->EnableCommands();
}

// An exception must not leave a destructor, as it would end the program. WindowClosed clears its
// pointer before the step that can throw, so the monitor does not keep a dead view. The pointer is
// null when the monitor itself closed the window.
TMonitorDialogView::~TMonitorDialogView() {
  if (fMonitor == nullptr) return;
  try {
    fMonitor->WindowClosed(this);
  } catch (...) {
    // Closing cannot fail: the monitor forgets the window in any case.
  }
}

void RegisterMonitorDialogClasses() {
  RegisterClass<TMonitorDialogView>("TMonitorDialogView");
  RegisterClass<TMapKeyDialogView>("TMapKeyDialogView");
}
