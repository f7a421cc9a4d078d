/*
 * Plays, records and configures the spoken letters of the sequence editor, keeping the user's
 * recordings as sound resources in a separate file. A CLetterSoundFile and a CLetterChannel,
 * created on the stack for a single letter or for the life of the settings dialog, publish
 * themselves through two globals, and the play and record functions pick them up there. Playback
 * prefers a recording from that file and falls back to the resource chain that was current before.
 * The scoped objects must therefore exist before a dialog button is pressed, and must be destroyed
 * in reverse order of creation.
 */
#include "sequence_editor/LetterSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/files/Files.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Sound.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace fs = std::filesystem;

namespace {

constexpr OSType kMiscFolder = 'Misc';
constexpr ResID kMessageAlert = 1002;
constexpr IDType kSpeedCluster = 'sped';
constexpr IDType kSlowRadio = 'slow';
constexpr IDType kMediumRadio = 'medi';
constexpr IDType kFastRadio = 'fast';
constexpr IDType kPauseField = 'paus';
constexpr IDType kActionCluster = 'EdRv';
constexpr IDType kRecordRadio = 'eSnd';
constexpr IDType kDialogContent = 'dlog';
constexpr IDType kConfirmItem = 'okbt';
constexpr int16_t kSlowInterval = 40;
constexpr int16_t kMediumInterval = 20;
constexpr int16_t kFastInterval = 0;
// Pauses are kept in sixtieths of a second, so this limit gives at most 3600, well within int16_t.
constexpr double kMaximumPauseSeconds = 60.0;

// Innermost live objects, not owned here. Each scoped object saves the earlier value and puts it
// back when destroyed, so nesting works only in last-in, first-out order.
CLetterSoundFile* gCurrentFile = nullptr;
SndChannelPtr gChannel = nullptr;

// Puts the current resource file back on every path out of a scope.
class CResFileKeeper {
 public:
  CResFileKeeper() : fSaved(CurResFile()) {}
  ~CResFileKeeper() {
    if (fSaved != kResFileNotOpened) UseResFile(fSaved);
  }
  CResFileKeeper(const CResFileKeeper&) = delete;
  CResFileKeeper& operator=(const CResFileKeeper&) = delete;
  ResFileRefNum Saved() const { return fSaved; }

 private:
  ResFileRefNum fSaved;
};

// The channel for one use, disposed (after its sound) when the scope ends.
class CLetterChannel {
 public:
  CLetterChannel() {
    // If no channel can be had, gChannel becomes null for this scope and PlayLetterSound plays
    // synchronously instead.
    if (SndNewChannel(&fChannel, sampledSynth, initMono) != noErr) fChannel = nullptr;
    fPrevious = gChannel;
    gChannel = fChannel;
  }
  ~CLetterChannel() {
    gChannel = fPrevious;
    if (fChannel != nullptr) SndDisposeChannel(fChannel, false);
  }
  CLetterChannel(const CLetterChannel&) = delete;
  CLetterChannel& operator=(const CLetterChannel&) = delete;

 private:
  SndChannelPtr fChannel = nullptr;
  SndChannelPtr fPrevious = nullptr;
};

fs::path LetterSoundFilePath() {
  if (gDataFolderRegistry == nullptr) ThrowCException(fnfErr);
  const Str255 name = GetIndString(kLetterSoundStrings, kLetterSoundFileNameItem);
  if (name.empty()) ThrowCException(bdNamErr);
  return gDataFolderRegistry->LocateFolderPath(kMiscFolder) / NativeNameOf(FSSpec{0, 0, name, {}});
}

// One decimal of a second: 90 gives "1.5", which EditSpeechSettings reads back as 90.
std::string PauseText(int16_t pause) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(pause) / 60.0);
  return text;
}

}  // namespace

// Capitals use their own ASCII code as resource ID ('B' is 66); anything else, lower-case letters
// included, shares ID 1.
int16_t LetterSoundID(uint8_t character) {
  return character >= 'A' && character <= 'Z' ? int16_t(character) : int16_t(1);
}

// ---- the letter-sound file --------------------------------------------------------------------

CLetterSoundFile::CLetterSoundFile() : fRefNum(kResFileNotOpened), fPrevious(gCurrentFile) {
  // Comes before gCurrentFile is touched: if the path lookup throws, the destructor does not run,
  // and the global must still hold the earlier file.
  const fs::path path = LetterSoundFilePath();
  CResFileKeeper keeper;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    CreateResourceFile(path);
    const OSErr err = ResError();
    if (err != noErr && err != dupFNErr) {
      // Registers even without a file, so that Current() returns an object whose IsOpen() is false
      // and the destructor's restore stays balanced.
      gCurrentFile = this;
      return;  // no letter-sound file this time
    }
    WriteTypeAndCreator(path, 'pref', kApplicationSignature);
  }
  fRefNum = OpenResourceFile(path, fsRdWrPerm);
  gCurrentFile = this;
}

CLetterSoundFile::~CLetterSoundFile() {
  gCurrentFile = fPrevious;
  if (fRefNum != kResFileNotOpened) {
    CResFileKeeper keeper;
    CloseResFile(fRefNum);
  }
}

bool CLetterSoundFile::IsOpen() const { return fRefNum != kResFileNotOpened; }

CLetterSoundFile* CLetterSoundFile::Current() { return gCurrentFile; }

Handle GetLetterSound(int16_t id) {
  CResFileKeeper keeper;
  if (CLetterSoundFile* file = CLetterSoundFile::Current(); file != nullptr && file->IsOpen()) {
    UseResFile(file->GetRefNum());
    // Get1Resource looks in the current file only, so a miss here means the user has no recording
    // for this ID.
    if (Handle h = Get1Resource(kSoundResourceType, id)) return h;
  }
  // The program's own voice, down the resource chain from the file that was current.
  if (keeper.Saved() != kResFileNotOpened) UseResFile(keeper.Saved());
  return GetResource(kSoundResourceType, id);
}

void PlayLetterSound(int16_t id) {
  Handle sound = id > 0 ? GetLetterSound(id) : nullptr;
  if (sound == nullptr) {
    SysBeep(4);
    return;
  }
  LockHandleNoPurge lock(sound);
  if (gChannel != nullptr) {
    // Cuts off the letter still sounding, so quick presses in the dialog don't queue up. The new
    // sound then plays asynchronously.
    SndDoImmediate(gChannel, SndCommand{quietCmd, 0, 0});
    if (SndPlay(gChannel, sound, true) != noErr) SysBeep(4);
  } else if (SndPlay(nullptr, sound, false) != noErr) {
    SysBeep(4);
  }
}

void SpeakLetter(uint8_t character) {
  // The order matters: the channel is destroyed first and waits for its sound to end, while the
  // file that supplied the sound resource is still open.
  CLetterSoundFile file;
  CLetterChannel channel;
  PlayLetterSound(LetterSoundID(character));
}

void RecordLetterSound(int16_t id) {
  CLetterSoundFile* file = CLetterSoundFile::Current();
  if (file == nullptr) return;
  if (!file->IsOpen()) {
    ParamText(GetIndString(kLetterSoundStrings, kNoLetterSoundForkItem));
    Alert(kMessageAlert);
    FailSilently();  // the alert said why
  }
  CHandleOwner recording(NewHandle(5000));
  Handle recorded = recording.Get();
  const OSErr err = SndRecord(siGoodQuality, &recorded);
  if (err == userCanceledErr) return;
  // Without a microphone the recording dialog has told the user so already.
  if (err == notEnoughHardwareErr) FailSilently();
  if (err != noErr) ThrowCException(err);
  CResFileKeeper keeper;
  // Makes the letter-sound file current, since both Get1Resource and AddResource work on the
  // current file.
  UseResFile(file->GetRefNum());
  if (Handle existing = Get1Resource(kSoundResourceType, id)) {
    LockHandleNoPurge lock(existing);
    SetHandleSize(existing, GetHandleSize(recorded));
    std::copy(*recorded, *recorded + GetHandleSize(recorded), *existing);
    // WriteResource writes only resources marked as changed, so this has to come first.
    ChangedResource(existing);
    if (ResError() != noErr) ThrowCException(ResError());
    WriteResource(existing);
  } else {
    // AddResource hands the handle over to the resource file, so it gets a copy; the recording
    // buffer stays with its own owner.
    Handle added = NewHandleFromBytes(*recorded, GetHandleSize(recorded));
    AddResource(added, kSoundResourceType, id, kRecordedSoundName);
    if (ResError() != noErr) {
      DisposeHandle(added);
      ThrowCException(ResError());
    }
    WriteResource(added);
  }
  UpdateResFile(file->GetRefNum());
  if (ResError() != noErr) ThrowCException(ResError());
}

// ---- the speech settings dialog ---------------------------------------------------------------

bool EditSpeechSettings(int16_t& interval, int16_t& pause) {
  // These two live as long as the dialog, because its buttons reach them through the globals. The
  // window guard, declared later, closes the window before either goes.
  CLetterSoundFile file;
  CLetterChannel channel;
  TWindow* window = NewTemplateWindow(kSpeechDialog, nullptr);
  if (window == nullptr) ThrowCException(memFullErr);
  ScopeGuard close([&] { window->Close(); });
  if (window->FindSubView(kDialogContent) == nullptr) ThrowCException(memFullErr);
  auto* speed = RequireCast<TCluster>(window->FindSubView(kSpeedCluster));
  auto* field = RequireCast<TEditText>(window->FindSubView(kPauseField));
  // An interval other than 40 or 20 shows as fast, so confirming the dialog turns 30, for example,
  // into 0.
  speed->SelectById(interval == kSlowInterval ? kSlowRadio : interval == kMediumInterval ? kMediumRadio : kFastRadio, false);
  field->SetText(PauseText(pause), false);
  if (!file.IsOpen())
    if (auto* record = dynamic_cast<TControl*>(window->FindSubView(kRecordRadio))) record->DimState(true, false);
  // Leaving any other way returns before interval or pause is assigned.
  if (PoseModally(window) != kConfirmItem) return false;
  switch (speed->GetSelectedId()) {
    case kSlowRadio: interval = kSlowInterval; break;
    case kMediumRadio: interval = kMediumInterval; break;
    case kFastRadio: interval = kFastInterval; break;
    default: break;
  }
  // A pause the field cannot be read as (or beyond a minute) keeps the one there was.
  const std::string text = field->GetText();
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // Only the start of the text has to be a number: "2.5 s" gives 150, while an empty field or
  // "abc" leaves end at the start and is rejected.
  if (end != text.c_str() && std::isfinite(seconds) && seconds >= 0.0 && seconds <= kMaximumPauseSeconds)
    pause = int16_t(std::trunc(seconds * 60.0));
  return true;
}

void TEditSpeechDialog::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == mButtonHit && source != nullptr) {
    const IDType id = source->GetIdentifier();
    if (dynamic_cast<TextBevelButton*>(source) != nullptr) {
      // The low byte of a button's four-character identifier is its letter: one ending in 'B'
      // gives 0x42, sound 66.
      const uint8_t last = uint8_t(id & 0xFF);
      const int16_t sound = last >= 'A' && last <= 'Z' ? int16_t(last) : int16_t(1);
      auto* action = dynamic_cast<TCluster*>(FindSubView(kActionCluster));
      if (action != nullptr && action->GetSelectedId() == kRecordRadio) RecordLetterSound(sound);
      else PlayLetterSound(sound);
      // A letter button's hit is used up here and doesn't reach TView; other events do.
      return;
    }
  }
  TView::HandleEvent(eventNumber, source, event);
}

// Chooses the bevel by button width: up to 21 gives 32, 22 to 39 gives 33, and 40 or more gives
// 34.
int16_t TextBevelButton::GetBevelKind() const {
  const int32_t width = GetSize().h;
  return width <= 21 ? int16_t(32) : width <= 39 ? int16_t(33) : int16_t(34);
}

void RegisterLetterSoundClasses() {
  RegisterClass<TEditSpeechDialog>("TEditSpeechDialog");
  RegisterClass<TextBevelButton>("TextBevelButton");
}
