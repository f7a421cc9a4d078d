/*
 * Plays and records sampled sounds through two devices that can be installed from outside, an
 * output and an input. The channel calls hold no playing state of their own: each one looks up the
 * current output through GetSoundOutput, so all channels share one device. SndRecord runs a modal
 * dialog whose buttons reach CRecordingBehavior, which moves frames from the input into its sound
 * and redraws the dialog after each change of state. While the dialog is up a timer polls the
 * length of the recording; after Save the sound is encoded into the caller's handle.
 */
#include "platform/framework/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/framework/Yield.h"
#include "platform/resources/Resources.h"

namespace {

// Both devices are plain pointers that are never deleted here, so whoever installs one must keep
// it alive until it is replaced.
MSoundOutput* gOutput = nullptr;
MSoundInput* gInput = nullptr;

// Built on first use and kept until the program ends, so GetSoundOutput has an object to refer to
// even when nothing is installed.
CSilentSoundOutput& SilentOutput() {
  static CSilentSoundOutput silent;
  return silent;
}

}  // namespace

// ---- devices ----------------------------------------------------------------------------------

void SetSoundOutput(MSoundOutput* output) { gOutput = output; }
MSoundOutput& GetSoundOutput() { return gOutput != nullptr ? *gOutput : SilentOutput(); }
void SetSoundInput(MSoundInput* input) { gInput = input; }
MSoundInput* GetSoundInput() { return gInput; }

CSilentSoundOutput::CSilentSoundOutput() : clock(&TickCount) {}

bool CSilentSoundOutput::Play(const SampledSound& sound) {
  // A sound still marked as playing gets its stop event before the new play event, so the event
  // list keeps the order in which things happened.
  if (fPlaying) Stop();
  const uint32_t now = clock();
  fEvents.push_back(Event{Event::Kind::kPlay, now, sound});
  fEnds = now + sound.DurationTicks();
  fPlaying = true;
  return true;
}

void CSilentSoundOutput::Stop() {
  if (!fPlaying) return;
  fPlaying = false;
  fEvents.push_back(Event{Event::Kind::kStop, clock(), {}});
}

bool CSilentSoundOutput::IsPlaying() {
  // The signed difference keeps the comparison right when the tick counter wraps. With fEnds at 5
  // after the wrap and the clock at 0xFFFFFFFE the difference is -7, so the sound still plays; at
  // tick 5 it is 0 and the sound has ended.
  if (fPlaying && int32_t(clock() - fEnds) >= 0) fPlaying = false;
  return fPlaying;
}

void CSilentSoundOutput::WaitUntilDone(uint32_t maximumTicks) {
  if (!IsPlaying()) return;
  // IsPlaying has just checked the end, so fEnds lies ahead of the clock. With 90 ticks left and a
  // maximum of 60, the wait is 60.
  const uint32_t left = std::min(maximumTicks, fEnds - clock());
  if (wait) wait(left);
  // Cleared without calling Stop, so a sound that was waited for leaves no kStop event.
  fPlaying = false;
}

std::vector<SampledSound> CSilentSoundOutput::PlayedSounds() const {
  std::vector<SampledSound> sounds;
  for (const Event& e : fEvents)
    if (e.kind == Event::Kind::kPlay) sounds.push_back(e.sound);
  return sounds;
}

bool CScriptedSoundInput::Start(uint32_t sampleRate) {
  fRate = sampleRate;
  fRecording = true;
  fStarted = true;
  return true;
}

// ---- the channel calls ------------------------------------------------------------------------

struct SndChannel {
  bool open = true;
};

OSErr SndNewChannel(SndChannelPtr* channel, int16_t synth, int32_t) {
  if (channel == nullptr) return paramErr;
  if (synth != sampledSynth && synth != 0) return badChannel;
  *channel = new SndChannel;
  return noErr;
}

OSErr SndDoImmediate(SndChannelPtr channel, const SndCommand& command) {
  if (channel == nullptr) return badChannel;
  // The stop reaches the shared output, whichever channel is given. Other commands are accepted
  // and do nothing.
  if (command.cmd == quietCmd || command.cmd == flushCmd) GetSoundOutput().Stop();
  return noErr;
}

OSErr SndPlay(SndChannelPtr channel, Handle sound, bool async) {
  if (sound == nullptr) return nilHandleErr;
  SampledSound sampled;
  // The bytes are copied with the handle's size, so zero bytes inside the sound do not cut it
  // short.
  if (!ParseSoundResource(std::string(*sound, GetHandleSize(sound)), sampled)) return badFormat;
  MSoundOutput& output = GetSoundOutput();
  if (!output.Play(sampled)) return notEnoughHardwareErr;
  // Without a channel the call waits even when async is true. The 30 extra ticks leave the device
  // some slack: a sound of 60 ticks is waited for at most 90.
  if (channel == nullptr || !async) output.WaitUntilDone(sampled.DurationTicks() + 30);
  return noErr;
}

OSErr SndDisposeChannel(SndChannelPtr channel, bool quietNow) {
  if (channel == nullptr) return badChannel;
  // Takes the channel over, so it is freed on leaving the function, also when stopping or waiting
  // throws.
  std::unique_ptr<SndChannel> owned(channel);
  MSoundOutput& output = GetSoundOutput();
  // The wait is bounded at 10 * 60 + 30 = 630 ticks, so disposing returns even if the device never
  // reports an end.
  if (quietNow) output.Stop();
  else output.WaitUntilDone(kMaximumRecordingSeconds * 60 + 30);
  return noErr;
}

// ---- recording --------------------------------------------------------------------------------

namespace {

constexpr IDType kRecordButton = 'reco';
constexpr IDType kStopButton = 'stop';
constexpr IDType kPlayButton = 'play';
constexpr IDType kSaveButton = 'ok  ';
constexpr IDType kStatusText = 'stat';
constexpr ResID kRecordStrings = 32014;
enum : int16_t { kReadyItem = 1, kRecordingItem = 2, kRecordedItem = 3, kNoMicrophoneItem = 4, kSecondsItem = 5 };

// The buttons of the recording dialog: Record starts, Stop ends (and the recording is kept), Play
// plays what was recorded; Save stays dimmed until there is something to keep.
class CRecordingBehavior : public TBehavior {
 public:
  CRecordingBehavior(TWindow* window, uint32_t rate) : fWindow(window), fRate(rate) {}
  ~CRecordingBehavior() override {
    if (fRecording) StopRecording();
  }

  // Answers false for hits on other controls, Save among them, which leaves them to the rest of
  // the dialog's handling.
  bool DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*) override {
    if (eventNumber != mButtonHit || source == nullptr) return false;
    switch (source->GetIdentifier()) {
      case kRecordButton: StartRecording(); return true;
      case kStopButton: StopRecording(); return true;
      case kPlayButton: Play(); return true;
      default: return false;
    }
  }

  // Works out every button and the status line from fRecording, fNoDevice and fSound alone, so it
  // must run after any change to them.
  void Refresh() {
    Dim(kRecordButton, fRecording || fNoDevice);
    Dim(kStopButton, !fRecording);
    Dim(kPlayButton, fRecording || fSound.samples.empty());
    Dim(kSaveButton, fRecording || fSound.samples.empty());
    std::string status;
    // The missing device is tested first, so its message shows even while an earlier recording is
    // still kept and can be saved.
    if (fNoDevice) status = GetIndString(kRecordStrings, kNoMicrophoneItem);
    else if (fRecording) status = GetIndString(kRecordStrings, kRecordingItem);
    else if (!fSound.samples.empty()) status = GetIndString(kRecordStrings, kRecordedItem) + Seconds() + GetIndString(kRecordStrings, kSecondsItem);
    else status = GetIndString(kRecordStrings, kReadyItem);
    if (auto* text = dynamic_cast<TStaticText*>(fWindow->FindSubView(kStatusText))) text->SetText(status, true);
  }

  void Tick() {
    if (!fRecording) return;
    MSoundInput* input = GetSoundInput();
    // The product is taken in size_t: at 22050 frames a second the limit is 220500 frames.
    if (input != nullptr && input->Samples().size() >= size_t(fRate) * kMaximumRecordingSeconds) StopRecording();
  }

  const SampledSound& GetSound() const { return fSound; }
  bool HasNoDevice() const { return fNoDevice; }
  bool IsRecording() const { return fRecording; }

 private:
  void Dim(IDType id, bool dimmed) {
    if (auto* control = dynamic_cast<TControl*>(fWindow->FindSubView(id))) control->DimState(dimmed, true);
  }
  std::string Seconds() const {
    // Tenths are cut, not rounded: 33075 frames at 22050 give 15, shown as "1.5". A rate of 0
    // gives 0 instead of a division by zero.
    const uint32_t tenths = fRate != 0 ? uint32_t(uint64_t(fSound.samples.size()) * 10 / fRate) : 0;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  }
  void StartRecording() {
    MSoundInput* input = GetSoundInput();
    // Playback ends first, so that the microphone does not pick it up.
    GetSoundOutput().Stop();
    // A missing input and one that fails to start are treated alike. The earlier fSound stays
    // untouched in both cases.
    fRecording = input != nullptr && input->Start(fRate);
    fNoDevice = !fRecording;
    Refresh();
  }
  void StopRecording() {
    MSoundInput* input = GetSoundInput();
    // Without a running recording fSound is left alone, so an extra stop cannot replace what was
    // kept.
    if (fRecording && input != nullptr) {
      input->Stop();
      fSound.sampleRate = fRate;
      fSound.channels = 1;
      fSound.samples = input->Samples();
      // The limit is polled by Tick, so some frames may arrive past it before the stop; they are
      // cut off here.
      if (fSound.samples.size() > size_t(fRate) * kMaximumRecordingSeconds)
        fSound.samples.resize(size_t(fRate) * kMaximumRecordingSeconds);
    }
    fRecording = false;
    Refresh();
  }
  void Play() {
    if (!fSound.samples.empty()) GetSoundOutput().Play(fSound);
  }

  TWindow* fWindow;
  uint32_t fRate;
  SampledSound fSound;
  bool fRecording = false;
  bool fNoDevice = false;
};

}  // namespace

OSErr SndRecord(OSType quality, Handle* sound) {
  if (sound == nullptr) return paramErr;
  // 'good' and better: 22 kHz; lower qualities half that.
  const uint32_t rate = quality == siGoodQuality || quality == 'best' ? 22050 : 11025;
  TWindow* window = NewTemplateWindow(kRecordSoundDialog, nullptr);
  if (window == nullptr) return memFullErr;
  // Runs on every return from here on, after the return value and the recorded sound have been
  // read from the behavior.
  ScopeGuard close([&] { window->Close(); });
  auto* behavior = new CRecordingBehavior(window, rate);
  window->AddBehavior(behavior);
  behavior->Refresh();
  // The callback holds a bare pointer to the behavior, so the timer has to be stopped before the
  // window closes.
  TTimer timer(6, [behavior] { behavior->Tick(); });
  timer.Start();
  const IDType dismisser = PoseModally(window);
  timer.Stop();
  GetSoundOutput().Stop();
  // Any dismissal but Save gives up the recording. The error then depends on whether the last try
  // to record found a device.
  if (dismisser != kSaveButton || behavior->GetSound().samples.empty())
    return behavior->HasNoDevice() ? OSErr(notEnoughHardwareErr) : OSErr(userCanceledErr);
  const std::string bytes = EncodeSoundResource(behavior->GetSound());
  // A null handle is replaced by a new one that the caller then owns; an existing one is resized
  // and overwritten.
  if (*sound == nullptr) *sound = NewHandle(0);
  SetHandleSize(*sound, bytes.size());
  // The data pointer is read after the resize, because resizing a handle may move its block.
  std::memcpy(**sound, bytes.data(), bytes.size());
  return noErr;
}
