/*
 * Plays sampled 16-bit sound through a QAudioSink and records mono 16-bit sound through a
 * QAudioSource. Play copies the samples, converted when the device does not support their format,
 * into a buffer that the sink reads while the event loop runs; without a device, or when the sink
 * fails to start, the sound goes to one shared silent output. A recording gathers in fSamples as
 * the source reports data, and stays there after Stop until the next Start.
 */
#include "platform/qt/QtSound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QByteArray>
#include <QEventLoop>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

QAudioFormat SoundInt16Format(uint32_t rate, uint16_t channels) {
  QAudioFormat format;
  format.setSampleRate(int(rate));
  format.setChannelCount(channels);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

// The frames at another rate and channel count (linear interpolation; channels mixed or copied).
std::vector<int16_t> ConvertSoundFrames(const SampledSound& sound, uint32_t rate, uint16_t channels) {
  const int32_t frames = sound.FrameCount();
  // The product needs 64 bits: 100000 frames at 48000 pass the 32-bit range. 100 frames from 22050
  // to 44100 give 200; there i = 3 lies at 1.5, so it gets half of frame 1 and half of frame 2.
  const int64_t out = sound.sampleRate != 0 ? int64_t(frames) * rate / sound.sampleRate : 0;
  std::vector<int16_t> samples(size_t(out) * channels);
  auto frame = [&](int32_t f, uint16_t c) -> int32_t {
    // The interpolation asks for frame f + 1 even at the end, where the clamp repeats the last
    // frame.
    f = std::clamp(f, 0, std::max(0, frames - 1));
    if (frames == 0) return 0;
    if (sound.channels == 1) return sound.samples[size_t(f)];
    if (channels == 1) return (sound.samples[size_t(f) * 2] + sound.samples[size_t(f) * 2 + 1]) / 2;
    return sound.samples[size_t(f) * sound.channels + std::min<uint16_t>(c, uint16_t(sound.channels - 1))];
  };
  for (int64_t i = 0; i < out; ++i) {
    const double at = double(i) * sound.sampleRate / rate;
    const int32_t f = int32_t(at);
    const double t = at - f;
    for (uint16_t c = 0; c < channels; ++c)
      samples[size_t(i) * channels + c] = int16_t(frame(f, c) * (1 - t) + frame(f + 1, c) * t);
  }
  return samples;
}

class CQtSoundOutput : public MSoundOutput {
 public:
  ~CQtSoundOutput() override { Stop(); }

  bool Play(const SampledSound& sound) override {
    Stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return GetSilent().Play(sound);
    QAudioFormat format = SoundInt16Format(sound.sampleRate, sound.channels);
    std::vector<int16_t> samples = sound.samples;
    if (!device.isFormatSupported(format)) {
      // The device's own rate and channels, still 16-bit.
      const QAudioFormat preferred = device.preferredFormat();
      // A device preferring 48000 Hz and 8 channels gets 48000 Hz stereo.
      format = SoundInt16Format(uint32_t(std::max(preferred.sampleRate(), 8000)), uint16_t(std::clamp(preferred.channelCount(), 1, 2)));
      samples = ConvertSoundFrames(sound, uint32_t(format.sampleRate()), uint16_t(format.channelCount()));
    }
    // QByteArray copies the samples, so the local vector may go. QBuffer only points to fData,
    // which must stay unchanged until Stop has removed the buffer.
    fData = QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(int16_t)));
    fBuffer = std::make_unique<QBuffer>(&fData);
    fBuffer->open(QIODevice::ReadOnly);
    fSink = std::make_unique<QAudioSink>(device, format);
    fSink->start(fBuffer.get());
    if (fSink->error() != QAudio::NoError) {
      Stop();
      return GetSilent().Play(sound);
    }
    return true;
  }

  void Stop() override {
    // The sink goes before the buffer, since it reads from it.
    if (fSink) fSink->stop();
    fSink.reset();
    fBuffer.reset();
  }

  bool IsPlaying() override {
    if (!fSink) return false;
    const QAudio::State state = fSink->state();
    // The buffer is at its end once the sink has taken the last bytes, so this can turn false
    // while the device still sounds them.
    return state == QAudio::ActiveState && fBuffer != nullptr && !fBuffer->atEnd();
  }

  void WaitUntilDone(uint32_t maximumTicks) override {
    if (!fSink) return;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(fSink.get(), &QAudioSink::stateChanged, &loop, [&loop](QAudio::State state) {
      if (state != QAudio::ActiveState) loop.quit();
    });
    // Ticks are sixtieths of a second: 90 give 1500 ms. The loop ends at this limit or as soon as
    // the sink leaves the active state, as it does when the buffer runs dry; either way the sound
    // is then stopped.
    timeout.start(int(maximumTicks * 1000 / 60));
    // Input waits: keys typed meanwhile come after the sound, in order.
    if (fSink->state() == QAudio::ActiveState) loop.exec(QEventLoop::ExcludeUserInputEvents);
    Stop();
  }

 private:
  static CSilentSoundOutput& GetSilent() {
    static CSilentSoundOutput silent;
    return silent;
  }
  QByteArray fData;
  std::unique_ptr<QBuffer> fBuffer;
  std::unique_ptr<QAudioSink> fSink;
};

class CQtSoundInput : public MSoundInput {
 public:
  ~CQtSoundInput() override { Stop(); }

  bool Start(uint32_t sampleRate) override {
    Stop();
    fSamples.clear();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return false;
    QAudioFormat format = SoundInt16Format(sampleRate, 1);
    // Nothing converts a recording, so a rate the device does not support fails here.
    if (!device.isFormatSupported(format)) return false;
    fSource = std::make_unique<QAudioSource>(device, format);
    fDevice = fSource->start();
    if (fDevice == nullptr || fSource->error() != QAudio::NoError) {
      Stop();
      return false;
    }
    // With fDevice as the context the connection ends with the device, so Drain is not called
    // through it afterwards.
    QObject::connect(fDevice, &QIODevice::readyRead, fDevice, [this] { Drain(); });
    return true;
  }

  void Stop() override {
    if (fSource) {
      // Takes what the device still holds before the source stops. The source owns fDevice, so the
      // pointer is cleared before the source is deleted.
      Drain();
      fSource->stop();
    }
    fDevice = nullptr;
    fSource.reset();
  }

  std::vector<int16_t> Samples() override {
    Drain();
    return fSamples;
  }

 private:
  void Drain() {
    if (fDevice == nullptr) return;
    const QByteArray bytes = fDevice->readAll();
    const size_t n = size_t(bytes.size()) / sizeof(int16_t);
    const size_t at = fSamples.size();
    fSamples.resize(at + n);
    std::memcpy(fSamples.data() + at, bytes.constData(), n * sizeof(int16_t));
  }

  std::unique_ptr<QAudioSource> fSource;
  QIODevice* fDevice = nullptr;
  std::vector<int16_t> fSamples;
};

}  // namespace

std::unique_ptr<MSoundOutput> NewQtSoundOutput() { return std::make_unique<CQtSoundOutput>(); }
std::unique_ptr<MSoundInput> NewQtSoundInput() { return std::make_unique<CQtSoundInput>(); }
