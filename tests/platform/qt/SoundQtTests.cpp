// The Qt sound devices, where the machine may have no audio device at all (as on a build
// machine): a sound still "plays" (into the silent sink when there is no device) and waiting for
// it ends with the sound stopped; a recording without a microphone says so.
#include <gtest/gtest.h>

#include "platform/qt/QtSound.h"

namespace {

TEST(QtSound, PlayingWorksWithOrWithoutAnAudioDevice) {
  std::unique_ptr<MSoundOutput> output = NewQtSoundOutput();
  SampledSound beep;
  beep.sampleRate = 11025;
  for (int i = 0; i < 1100; ++i) beep.samples.push_back(int16_t((i % 25) * 1000 - 12000));
  ASSERT_TRUE(output->Play(beep));
  output->WaitUntilDone(30);  // the sound lasts 6 ticks; at most half a second is waited
  EXPECT_FALSE(output->IsPlaying());
  // A sound at a rate the device may not take is converted, and stopping at once is safe.
  beep.sampleRate = 7000;
  beep.channels = 2;
  ASSERT_TRUE(output->Play(beep));
  output->Stop();
  EXPECT_FALSE(output->IsPlaying());
}

TEST(QtSound, ARecordingStartsOnlyWithAMicrophone) {
  std::unique_ptr<MSoundInput> input = NewQtSoundInput();
  if (input->Start(22050)) {
    (void)input->Samples();
    input->Stop();
  } else {
    EXPECT_TRUE(input->Samples().empty());
  }
}

}  // namespace
