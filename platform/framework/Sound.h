// Sounds: sampled sounds in the classic 'snd ' resource format, the channel calls that play them,
// recording with a dialog, and the devices behind them.
//
// The format of the sounds is SoundResource.h's.
//
// The device a channel plays to is MSoundOutput, and the one recording reads is MSoundInput. The
// Qt layer installs its own (Qt Multimedia); without them (or without an audio device) sounds are
// played into a silent sink that records what it was given and when, which is also what tests
// install to see what would have been heard.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Handles.h"
#include "platform/core/Types.h"
#include "platform/resources/SoundResource.h"

// ---- devices ----------------------------------------------------------------------------------

class MSoundOutput {
 public:
  virtual ~MSoundOutput() = default;
  // Starts playing the sound, after stopping what plays; false when there is no device.
  virtual bool Play(const SampledSound& sound) = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  // Waits until the sound has played (at most the ticks given), handling no user input meanwhile.
  virtual void WaitUntilDone(uint32_t maximumTicks) = 0;
};

class MSoundInput {
 public:
  virtual ~MSoundInput() = default;
  // Starts recording mono 16-bit frames at the rate; false when there is no device.
  virtual bool Start(uint32_t sampleRate) = 0;
  virtual void Stop() = 0;
  // What was recorded since the start (the recording goes on).
  virtual std::vector<int16_t> Samples() = 0;
};

// The devices in use (the silent sink and no input when none is installed).
void SetSoundOutput(MSoundOutput* output);
MSoundOutput& GetSoundOutput();
void SetSoundInput(MSoundInput* input);
MSoundInput* GetSoundInput();

// The sink that plays nothing: it records each sound with the time it was given, and each stop,
// and takes as long as the sound would have taken. Its clock and its waiting can be given (tests
// give a clock that moves only when told).
class CSilentSoundOutput : public MSoundOutput {
 public:
  struct Event {
    enum class Kind { kPlay, kStop } kind;
    uint32_t tick;
    SampledSound sound;
  };
  CSilentSoundOutput();
  bool Play(const SampledSound& sound) override;
  void Stop() override;
  bool IsPlaying() override;
  void WaitUntilDone(uint32_t maximumTicks) override;
  const std::vector<Event>& GetEvents() const { return fEvents; }
  std::vector<SampledSound> PlayedSounds() const;
  void Clear() { fEvents.clear(); }
  // The clock (TickCount by default) and how waiting passes time (not at all by default: nothing
  // is heard, so nothing needs to be waited for).
  std::function<uint32_t()> clock;
  std::function<void(uint32_t ticks)> wait;

 private:
  std::vector<Event> fEvents;
  uint32_t fEnds = 0;
  bool fPlaying = false;
};

// A microphone for tests: hands out the samples it was given.
class CScriptedSoundInput : public MSoundInput {
 public:
  explicit CScriptedSoundInput(std::vector<int16_t> samples) : fSamples(std::move(samples)) {}
  bool Start(uint32_t sampleRate) override;
  void Stop() override { fRecording = false; }
  std::vector<int16_t> Samples() override { return fStarted ? fSamples : std::vector<int16_t>{}; }
  uint32_t GetSampleRate() const { return fRate; }

 private:
  std::vector<int16_t> fSamples;
  uint32_t fRate = 0;
  bool fRecording = false;
  bool fStarted = false;
};

// ---- the channel calls ------------------------------------------------------------------------

struct SndChannel;
using SndChannelPtr = SndChannel*;
struct SndCommand {
  uint16_t cmd = 0;
  int16_t param1 = 0;
  int32_t param2 = 0;
};
enum : uint16_t { quietCmd = 3, flushCmd = 4 };
enum : OSErr { badFormat = -206, notEnoughHardwareErr = -201, badChannel = -205 };
constexpr OSType siGoodQuality = 'good';

[[nodiscard]] OSErr SndNewChannel(SndChannelPtr* channel, int16_t synth, int32_t init);
// quietCmd stops what the channel plays; flushCmd too.
OSErr SndDoImmediate(SndChannelPtr channel, const SndCommand& command);
// Plays a 'snd ' handle: on the channel (returning at once when async), or without one to its end.
[[nodiscard]] OSErr SndPlay(SndChannelPtr channel, Handle sound, bool async);
// Disposes the channel; unless quietNow, after what it plays has ended.
OSErr SndDisposeChannel(SndChannelPtr channel, bool quietNow);

// Records a sound with the recording dialog (view 32014 of the framework's resources): Record,
// Stop, Play and Save; the recording (at most 10 seconds, 22050 frames a second for 'good') goes
// into the handle as a 'snd ' resource. userCanceledErr when the dialog is cancelled,
// notEnoughHardwareErr when there is no microphone (after the dialog said so).
[[nodiscard]] OSErr SndRecord(OSType quality, Handle* sound);
constexpr ResID kRecordSoundDialog = 32014;
constexpr uint32_t kMaximumRecordingSeconds = 10;
