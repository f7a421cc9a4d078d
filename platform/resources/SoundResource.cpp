/*
 * Turns a stored sound resource into 16-bit samples and back. Parsing walks the command list to
 * the first sound or buffer command that carries a data offset, then reads the header there with a
 * second reader and widens or byte-swaps the samples into a SampledSound. Encoding emits one fixed
 * layout that the parser accepts, appending big-endian fields in order to a string. All reads go
 * through a bounds-checked cursor, so truncated input ends in false rather than in a read past the
 * end.
 */
#include "platform/resources/SoundResource.h"

#include <algorithm>
#include <cmath>

namespace {

// ---- big-endian fields -------------------------------------------------------------------------

class CReader {
 public:
  // Keeps a reference, not a copy: the string must outlive the reader and stay unchanged while it
  // is used.
  explicit CReader(const std::string& bytes) : fBytes(bytes) {}
  bool Seek(size_t at) {
    // Seeking exactly to the end is allowed. The position never passes the size, which is what
    // keeps the unsigned subtraction in Remaining from wrapping.
    if (at > fBytes.size()) return false;
    fAt = at;
    return true;
  }
  size_t Position() const { return fAt; }
  size_t Remaining() const { return fBytes.size() - fAt; }
  // The reads change neither the position nor the output value when too few bytes remain.
  bool U8(uint8_t& v) {
    if (Remaining() < 1) return false;
    v = uint8_t(fBytes[fAt++]);
    return true;
  }
  bool U16(uint16_t& v) {
    if (Remaining() < 2) return false;
    // Each char goes through uint8_t first: where char is signed, a byte of 0x80 or more would
    // otherwise sign-extend and spoil the high bits.
    v = uint16_t(uint8_t(fBytes[fAt]) << 8 | uint8_t(fBytes[fAt + 1]));
    fAt += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (Remaining() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | uint8_t(fBytes[fAt + size_t(i)]);
    fAt += 4;
    return true;
  }
  bool Skip(size_t n) {
    // Compares against what remains instead of adding n to the position, so a huge n cannot
    // overflow the test.
    if (Remaining() < n) return false;
    fAt += n;
    return true;
  }
  const char* Here() const { return fBytes.data() + fAt; }

 private:
  const std::string& fBytes;
  size_t fAt = 0;
};

void PutU16(std::string& out, uint16_t v) {
  out.push_back(char(v >> 8));
  out.push_back(char(v & 0xFF));
}
void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

// The 80-bit extended float of AIFF headers, for the sample rate.
void PutExtended80(std::string& out, double value) {
  uint16_t exponent = 0;
  uint64_t mantissa = 0;
  if (value > 0) {
    int e = 0;
    const double m = std::frexp(value, &e);  // value = m * 2^e, 0.5 <= m < 1
    // Since m is at least 0.5, the mantissa's top bit is set, as this format's explicit integer
    // bit requires. 22050 is about 0.673 * 2^15, giving exponent 15 - 1 + 16383 = 16397. Zero is
    // written as ten zero bytes.
    exponent = uint16_t(e - 1 + 16383);
    mantissa = uint64_t(std::ldexp(m, 64));
  }
  PutU16(out, exponent);
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(char((mantissa >> shift) & 0xFF));
}

constexpr uint8_t kStandardHeader = 0x00;
constexpr uint8_t kExtendedHeader = 0xFF;
constexpr uint32_t kMaximumRate = 192000;
constexpr uint32_t kMaximumChannels = 2;

// The header at the offset, its samples following it.
bool ParseSoundHeader(CReader& in, SampledSound& sound) {
  uint32_t samplePointer = 0, length = 0, rate = 0, loopStart = 0, loopEnd = 0;
  uint8_t encode = 0, base = 0;
  if (!in.U32(samplePointer) || !in.U32(length) || !in.U32(rate) || !in.U32(loopStart) || !in.U32(loopEnd) ||
      !in.U8(encode) || !in.U8(base))
    return false;
  // A sample pointer is an address in the old system's memory: stored sounds have their samples
  // after the header.
  if (samplePointer != 0) return false;
  // Keeps the whole hertz of the 16.16 rate and drops the fraction; a rate below 1 Hz becomes 0
  // and is refused.
  const uint32_t hz = rate >> 16;
  if (hz == 0 || hz > kMaximumRate) return false;
  // Filled separately and moved out at the end, so a failed parse leaves the caller's sound
  // untouched.
  SampledSound result;
  result.sampleRate = hz;
  if (encode == kStandardHeader) {
    // 8-bit offset binary, mono; length counts the samples.
    if (length > in.Remaining()) return false;
    result.channels = 1;
    result.samples.resize(length);
    const auto* p = reinterpret_cast<const uint8_t*>(in.Here());
    // Silence is 128: byte 128 gives 0, 0 gives -32768 and 255 gives 32512.
    for (uint32_t i = 0; i < length; ++i) result.samples[i] = int16_t((int32_t(p[i]) - 128) << 8);
  } else if (encode == kExtendedHeader) {
    // Here the length field holds the channel count.
    const uint32_t channels = length;
    uint32_t frames = 0;
    uint16_t bits = 0;
    // The first skip passes the 80-bit rate and three 32-bit fields; the rate was already taken
    // from the 16.16 field.
    if (!in.U32(frames) || !in.Skip(10 + 4 + 4 + 4) || !in.U16(bits) || !in.Skip(2 + 4 + 4 + 4)) return false;
    if (channels == 0 || channels > kMaximumChannels || (bits != 8 && bits != 16)) return false;
    // Computed in 64 bits, because 32-bit frames times two channels can exceed 32 bits. The size
    // test must come before the resize, so that a false count cannot cause a huge allocation.
    const uint64_t count = uint64_t(frames) * channels;
    const uint64_t bytes = count * (bits / 8);
    if (bytes > in.Remaining()) return false;
    result.channels = uint16_t(channels);
    result.samples.resize(size_t(count));
    const auto* p = reinterpret_cast<const uint8_t*>(in.Here());
    for (uint64_t i = 0; i < count; ++i) {
      if (bits == 8) result.samples[size_t(i)] = int16_t((int32_t(p[i]) - 128) << 8);
      else result.samples[size_t(i)] = int16_t(uint16_t(p[2 * i] << 8 | p[2 * i + 1]));
    }
  } else {
    return false;  // compressed sounds are not read
  }
  sound = std::move(result);
  return true;
}

}  // namespace

uint32_t SampledSound::DurationTicks() const {
  if (sampleRate == 0) return 0;
  // Adding sampleRate - 1 rounds up: at 22050 Hz, one frame lasts 1 tick and 22050 frames last 60.
  return uint32_t((uint64_t(FrameCount()) * 60 + sampleRate - 1) / sampleRate);
}

bool ParseSoundResource(const std::string& bytes, SampledSound& sound) {
  CReader in(bytes);
  uint16_t format = 0;
  if (!in.U16(format)) return false;
  if (format == 1) {
    uint16_t synthesizers = 0;
    if (!in.U16(synthesizers) || synthesizers > 16 || !in.Skip(size_t(synthesizers) * 6)) return false;
  } else if (format == 2) {
    if (!in.Skip(2)) return false;
  } else {
    return false;
  }
  uint16_t commands = 0;
  if (!in.U16(commands)) return false;
  for (uint16_t i = 0; i < commands; ++i) {
    uint16_t command = 0, param1 = 0;
    uint32_t param2 = 0;
    if (!in.U16(command) || !in.U16(param1) || !in.U32(param2)) return false;
    const uint16_t kind = command & ~uint16_t(dataOffsetFlag);
    // Other commands are passed over. The first match decides the result: if its header cannot be
    // read, no later command is tried.
    if ((command & dataOffsetFlag) == 0 || (kind != soundCmd && kind != bufferCmd)) continue;
    // param2 counts from the start of the resource, so a fresh reader seeks there.
    CReader header(bytes);
    if (!header.Seek(param2)) return false;
    return ParseSoundHeader(header, sound);
  }
  return false;
}

std::string EncodeSoundResource(const SampledSound& sound) {
  std::string out;
  // Format 1, the sampled synthesizer in mono, one buffer command pointing at the header.
  PutU16(out, 1);
  PutU16(out, 1);
  PutU16(out, uint16_t(sampledSynth));
  PutU32(out, uint32_t(initMono));
  PutU16(out, 1);
  PutU16(out, uint16_t(bufferCmd | dataOffsetFlag));
  PutU16(out, 0);
  PutU32(out, 20);  // the header follows the 20 bytes written so far
  // At least 1, so the division below is defined for a sound with zero channels.
  const uint32_t channels = std::clamp<uint32_t>(sound.channels, 1, kMaximumChannels);
  // Rounds down to whole frames: 5 stereo samples give 2 frames, and the last sample is not
  // written.
  const uint32_t frames = uint32_t(sound.samples.size() / channels);
  PutU32(out, 0);                          // samples follow the header
  PutU32(out, channels);
  // The integer part has 16 bits; without the limit, 65536 shifted left would become 0.
  PutU32(out, std::min<uint32_t>(sound.sampleRate, 0xFFFF) << 16);
  PutU32(out, 0);                          // loop start and end
  PutU32(out, 0);
  out.push_back(char(kExtendedHeader));
  out.push_back(char(60));                 // base frequency: middle C
  PutU32(out, frames);
  PutExtended80(out, double(sound.sampleRate));
  PutU32(out, 0);                          // marker chunk, instrument chunks, AES recording
  PutU32(out, 0);
  PutU32(out, 0);
  PutU16(out, 16);                         // bits per sample
  PutU16(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  for (uint32_t i = 0; i < frames * channels; ++i) PutU16(out, uint16_t(sound.samples[i]));
  return out;
}

