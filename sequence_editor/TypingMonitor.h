// The typing monitor: helps a user enter and proof-read sequences by keyboard and ear.
//
// One TSequenceMonitor exists in the program, an event handler made at start-up and installed as
// a co-handler of the application. It follows the active sequence editor and, through that
// editor's text-mode pane, sees the characters typed into a sequence:
// - five keys of the user's choice (1 to 5 at first) type A, C, G, T (U in RNA) and N into
//   nucleotide sequences;
// - each typed letter can be spoken (the letter sounds of LetterSounds.h);
// - verify mode: the user types the sequence again; a right key moves the selection on by one
//   residue, a wrong one beeps, and after more than three wrong keys in a row an alert says so;
//   Backspace opens a correction dialog for the current residue;
// - speak mode: the residues are read aloud from the selection on, with a pause between groups.
// A small window (view 32008) shows the document, the sequence, the selection and the mode
// buttons; a dialog (32010) sets the five keys.
//
// Settings (the speaking interval, the group pause and the five keys) are kept in the preferences
// as block 'aPrf' 30000: MonitorSettings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/framework/EventHandler.h"
#include "platform/core/Ticks.h"
#include "platform/framework/View.h"

class CStream_AC;
class TSequence;
class TSequenceEditorView;
class TWindow;

enum : CommandNumber {
  kSpeakTypedLettersCommand = 11006,
  kSpeechSettingsCommand = 11007,
  kEditMonitorKeysCommand = 11008,
  kShowMonitorCommand = 11009,
};

// The monitor's resources.
constexpr ResID kMonitorWindow = 32008;
constexpr ResID kMonitorWindowWide = 32009;  // with the option key held
constexpr ResID kMonitorKeysDialog = 32010;
constexpr ResID kCorrectionDialog = 32013;
constexpr ResID kMonitorStrings = 32212;
constexpr ResType kMonitorSettingsType = 'aPrf';
constexpr ResID kMonitorSettingsID = 30000;

enum class MonitorMode : int32_t { kOff = 0, kVerify = 1, kSpeak = 2 };

// The stored settings. The old form (10 bytes, written in the processor's byte order by the
// program this one replaces) is read as it is; the new form is big-endian like every other record
// of the program and starts with a version word, so that the two cannot be mistaken:
//   new: int16 version (0x5101), int16 interval, int16 pause, five key bytes, one reserved byte
//   old: int16 interval, int16 pause (both little-endian), five key bytes, one reserved byte
struct MonitorSettings {
  int16_t interval = 20;   // ticks between spoken letters in speak mode
  int16_t pause = 120;     // ticks of pause before each group
  std::array<uint8_t, 5> keys{'1', '2', '3', '4', '5'};  // 0 = no key
  uint8_t reserved = 0;
  bool operator==(const MonitorSettings&) const = default;
};
constexpr int16_t kMonitorSettingsVersion = 0x5101;
constexpr size_t kOldMonitorSettingsSize = 10;
constexpr size_t kMonitorSettingsSize = 12;
// The settings of stored bytes, old or new form; false (settings untouched) for bytes of neither.
bool ReadMonitorSettings(const std::string& bytes, MonitorSettings& settings);
std::string WriteMonitorSettings(const MonitorSettings& settings);

class TMonitorDialogView;

class TSequenceMonitor : public TEventHandler {
 public:
  // Becomes the program's monitor, reads the stored settings over the defaults and builds the key
  // table; installed as a co-handler of the application by Install.
  TSequenceMonitor();
  ~TSequenceMonitor() override;
  void Install();

  // ---- Calls of the text-mode pane ----
  // Whether the current sequence takes the key (after the key map for nucleotides).
  virtual bool AcceptsTypedChar(uint8_t character);
  virtual void TranslateTypedChar(uint8_t& character);
  virtual void CharTyped(uint8_t character);
  virtual void RefuseTypedChar();
  // Every key while a mode is on but the navigation keys.
  virtual void HandleMonitorKey(uint8_t character, uint16_t modifiers);

  // ---- Calls of the sequence document view ----
  void SetEditor(TSequenceEditorView* editor);
  TSequenceEditorView* GetEditor() const { return fEditor; }
  void Refresh();
  void EnableCommands();
  bool DoCommand(CommandNumber command);

  // ---- State ----
  MonitorMode GetMode() const { return fMode; }
  void SetMode(MonitorMode mode);
  bool SpeaksTypedLetters() const { return fSpeakTyped; }
  void SetSpeakTypedLetters(bool on);
  const MonitorSettings& GetSettings() const { return fSettings; }
  void SetSettings(const MonitorSettings& settings);
  TSequence* GetCurrentSequence() const { return fSequence; }
  int32_t GetErrorCount() const { return fErrors; }
  uint8_t MapKey(uint8_t key) const { return fKeyTable[key]; }
  // The selection as the window shows it ("L'R" for an insertion point, "a:E" for a range).
  std::string SelectionText() const;
  TWindow* GetMonitorWindow() const;

  // ---- Dialogs and the window ----
  void ShowWindow();
  void CloseWindow();
  void WindowClosed(TMonitorDialogView* view);
  bool EditKeys();
  bool EditSpeech();
  void RunCorrectionDialog();
  // The idle step of speak mode: speaks the next residue when its time has come.
  bool DoIdle(IdlePhase phase) override;
  // The clock speak mode keeps time by (TickCount; tests give one that moves when they say).
  void SetClock(std::function<uint32_t()> clock) { fClock = std::move(clock); }

 private:
  uint32_t clock() const { return fClock ? fClock() : TickCount(); }
  void BuildKeyTable();
  void SetSequence(TSequence* sequence);
  void StoreSettings() const;
  void Advance();
  uint8_t ExpectedResidue() const;
  bool IsNucleotide() const;
  void GiveSelectionToEditor();
  void FillWindow();
  void UpdateWindowButtons();
  void UpdateKeyLabels();

  TSequence* fSequence = nullptr;
  MonitorSettings fSettings;
  int16_t fErrors = 0;
  TSequenceEditorView* fEditor = nullptr;
  TMonitorDialogView* fWindowView = nullptr;
  bool fSpeakTyped = false;
  MonitorMode fMode = MonitorMode::kOff;
  int32_t fSelectionIndex = 0, fStart = 0, fEnd = 0;
  int32_t fLength = 0;
  uint32_t fLastLetter = 0;
  std::array<uint8_t, 256> fKeyTable{};
  std::array<uint8_t, 5> fTargets{'A', 'C', 'G', 'T', 'N'};
  bool fUpdating = false;
  std::function<uint32_t()> fClock;
};

// The program's monitor (null before it is made and after it goes).
TSequenceMonitor* GetSequenceMonitor();

// The content view of the monitor window.
class TMonitorDialogView : public TView {
 public:
  // A window that goes (closed by the user or with the program) tells the monitor.
  ~TMonitorDialogView() override;
  void SetMonitor(TSequenceMonitor* monitor) { fMonitor = monitor; }
  TSequenceMonitor* GetMonitor() const { return fMonitor; }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool HandleMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;

 private:
  TSequenceMonitor* fMonitor = nullptr;
};

// The content view of the key-map dialog; it has nothing of its own.
class TMapKeyDialogView : public TView {};

void RegisterMonitorDialogClasses();
