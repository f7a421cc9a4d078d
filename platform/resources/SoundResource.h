// Sampled sounds in the classic 'snd ' resource format: reading them (they come from users'
// letter-sound files, so every count and offset is checked against the bytes there are) and
// writing the form the program stores.
//
// 'snd ' resources (big-endian): format 1 (int16 1, int16 number of synthesizers, each an int16 id
// and an int32 init word, then the commands) or format 2 (int16 2, int16 reference count, then
// the commands). Commands: int16 count, each uint16 command, int16 param1, int32 param2. The sound
// is the header at the offset of the first sound or buffer command whose data-offset bit (0x8000)
// is set: a standard header (8-bit offset-binary mono: samplePtr, length, 16.16 rate, loop start
// and end, encode 0x00, base frequency, the samples) or an extended one (encode 0xFF: channels,
// frames, and 8- or 16-bit big-endian samples). Compressed sounds are not read. The program writes
// format 1 with the sampled synthesizer (5, mono 0x80) and one buffer command over an extended
// 16-bit header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"

constexpr ResType kSoundResourceType = 'snd ';
// The sampled-sound synthesizer in mono, and the commands that point at a sound header.
enum : int16_t { sampledSynth = 5 };
enum : int32_t { initMono = 0x80 };
enum : uint16_t { soundCmd = 80, bufferCmd = 81, dataOffsetFlag = 0x8000 };

struct SampledSound {
  uint32_t sampleRate = 22050;   // frames per second
  uint16_t channels = 1;
  std::vector<int16_t> samples;  // interleaved frames
  int32_t FrameCount() const { return channels > 0 ? int32_t(samples.size() / channels) : 0; }
  // The duration in ticks (1/60 s), rounded up.
  uint32_t DurationTicks() const;
  bool operator==(const SampledSound&) const = default;
};

// False for bytes that are not a readable sampled sound.
[[nodiscard]] bool ParseSoundResource(const std::string& bytes, SampledSound& sound);
std::string EncodeSoundResource(const SampledSound& sound);

