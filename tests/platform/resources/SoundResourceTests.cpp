// Sampled sounds in 'snd ' resources: what the program writes reads back the same; the old 8-bit
// form users' files hold is read; damaged or unsupported resources are refused, never read past
// their end.
#include <gtest/gtest.h>

#include <string>

#include "platform/resources/SoundResource.h"

namespace {

void Put16(std::string& out, uint16_t v) {
  out.push_back(char(v >> 8));
  out.push_back(char(v & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, uint16_t(v >> 16));
  Put16(out, uint16_t(v & 0xFFFF));
}

// A format 2 resource with one sound command over a standard header of 8-bit samples.
std::string EightBitSound(const std::string& samples, uint32_t hz, uint8_t encode = 0x00) {
  std::string out;
  Put16(out, 2);
  Put16(out, 0);  // reference count
  Put16(out, 1);
  Put16(out, uint16_t(80 | 0x8000));
  Put16(out, 0);
  Put32(out, 14);  // the header follows these 14 bytes
  Put32(out, 0);
  Put32(out, uint32_t(samples.size()));
  Put32(out, hz << 16);
  Put32(out, 0);
  Put32(out, 0);
  out.push_back(char(encode));
  out.push_back(char(60));
  return out + samples;
}

TEST(SoundResource, WhatIsWrittenReadsBackTheSame) {
  for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
    SampledSound sound;
    sound.sampleRate = 22050;
    sound.channels = channels;
    for (int i = 0; i < 1000; ++i) sound.samples.push_back(int16_t(i * 97 - 30000));
    SampledSound read;
    ASSERT_TRUE(ParseSoundResource(EncodeSoundResource(sound), read)) << channels;
    EXPECT_EQ(read, sound) << channels;
  }
}

TEST(SoundResource, OldEightBitSoundsAreRead) {
  SampledSound sound;
  ASSERT_TRUE(ParseSoundResource(EightBitSound(std::string("\x80\xFF\x00\x90", 4), 11025), sound));
  EXPECT_EQ(sound.sampleRate, 11025u);
  EXPECT_EQ(sound.channels, 1);
  // Offset binary: 0x80 is silence.
  EXPECT_EQ(sound.samples, (std::vector<int16_t>{0, 127 * 256, -128 * 256, 16 * 256}));
  // 11025 frames last 60 ticks; one frame more starts the 61st.
  sound.samples.assign(11025, 0);
  EXPECT_EQ(sound.DurationTicks(), 60u);
  sound.samples.push_back(0);
  EXPECT_EQ(sound.DurationTicks(), 61u);
}

TEST(SoundResource, DamagedOrUnsupportedResourcesAreRefused) {
  const std::string good = EightBitSound(std::string(40, '\x80'), 22050);
  SampledSound sound;
  ASSERT_TRUE(ParseSoundResource(good, sound));
  // Cut anywhere: the samples or the header run past the end.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(ParseSoundResource(good.substr(0, n), sound)) << n;
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string format3 = good;
  format3[1] = 3;
  std::string pastTheEnd = good;
  pastTheEnd[13] = char(0xF0);  // the header offset
  std::string noOffsetFlag = good;
  noOffsetFlag[6] = 0;  // a sound command without the data-offset bit
  std::string samplePointer = good;
  samplePointer[17] = 1;
  const Case cases[] = {
      {"format 3", format3},
      {"header past the end", pastTheEnd},
      {"no command with a header", noOffsetFlag},
      {"samples elsewhere in memory", samplePointer},
      {"compressed", EightBitSound(std::string(40, '\x80'), 22050, 0xFE)},
      {"rate 0", EightBitSound(std::string(40, '\x80'), 0)},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseSoundResource(c.bytes, sound)) << c.what;
}

}  // namespace
