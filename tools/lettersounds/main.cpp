// quillon-lettersounds <espeak-ng> <output folder>
//
// Makes the typing monitor's default voice: espeak-ng says the name of each letter A to Z (as a
// letter, not a word), the silence around it is cut, and the sound is written in the program's own
// 'snd ' form (platform/resources/SoundResource.h) as snd-<id>.snd, the id being the letter's
// code; id 1, the sound of any other character, is a short tone. LetterSounds.qrs lists them as
// resources for the resource compiler. espeak-ng runs without a shell, one process per letter.
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/resources/SoundResource.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool Fail(const std::string& message) {
  std::fprintf(stderr, "quillon-lettersounds: %s\n", message.c_str());
  return false;
}

uint32_t Little32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Little16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// A RIFF WAVE file of 16-bit PCM, mono, as espeak-ng writes it.
bool ReadWave(const fs::path& path, SampledSound& sound) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return Fail(path.string() + " is not a WAVE file");
  size_t at = 12;
  bool format = false;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = Little32(bytes, at + 4);
    const size_t body = at + 8;
    if (size > bytes.size() - body) return Fail(path.string() + ": a chunk runs past the end");
    if (id == "fmt " && size >= 16) {
      if (Little16(bytes, body) != 1 || Little16(bytes, body + 2) != 1 || Little16(bytes, body + 14) != 16)
        return Fail(path.string() + ": not 16-bit mono PCM");
      sound.sampleRate = Little32(bytes, body + 4);
      sound.channels = 1;
      format = true;
    } else if (id == "data" && format) {
      sound.samples.resize(size / 2);
      for (size_t i = 0; i < sound.samples.size(); ++i) sound.samples[i] = int16_t(Little16(bytes, body + 2 * i));
      return true;
    }
    at = body + size + (size & 1);
  }
  return Fail(path.string() + ": no sound data");
}

// The sound without the near-silence before and after it (a few milliseconds kept).
void Trim(SampledSound& sound) {
  constexpr int kQuiet = 300;
  const size_t margin = sound.sampleRate / 200;
  size_t first = 0, last = sound.samples.size();
  while (first < last && std::abs(sound.samples[first]) < kQuiet) ++first;
  while (last > first && std::abs(sound.samples[last - 1]) < kQuiet) --last;
  first = first > margin ? first - margin : 0;
  last = std::min(sound.samples.size(), last + margin);
  sound.samples = std::vector<int16_t>(sound.samples.begin() + long(first), sound.samples.begin() + long(last));
}

bool Speak(const std::string& espeak, char letter, const fs::path& wave) {
  const std::string ssml = std::string("<speak><say-as interpret-as=\"characters\">") + letter + "</say-as></speak>";
  const std::string output = wave.string();
  std::vector<std::string> args = {espeak, "-m", "-v", "en-us", "-s", "150", "-w", output, ssml};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, espeak.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return Fail("cannot run " + espeak);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail(espeak + " failed for the letter " + letter);
  return true;
}

// The sound of characters that are not letters: a short, soft tone.
SampledSound Tone() {
  SampledSound tone;
  tone.sampleRate = 22050;
  const int frames = int(tone.sampleRate) / 8;
  for (int i = 0; i < frames; ++i) {
    const double envelope = std::sin(M_PI * i / frames);
    tone.samples.push_back(int16_t(6000 * envelope * std::sin(2 * M_PI * 660.0 * i / tone.sampleRate)));
  }
  return tone;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return out.good() || Fail("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quillon-lettersounds <espeak-ng> <output folder>\n");
    return 2;
  }
  const std::string espeak = argv[1];
  const fs::path folder = argv[2];
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string qrs = "# The typing monitor's letter sounds, made by quillon-lettersounds with espeak-ng.\n";
  auto add = [&](int id, const std::string& name, const SampledSound& sound) {
    const std::string file = "snd-" + std::to_string(id) + ".snd";
    if (!WriteFile(folder / file, EncodeSoundResource(sound))) return false;
    qrs += "resource 'snd ' " + std::to_string(id) + " \"" + name + "\" { file \"" + file + "\" }\n";
    return true;
  };
  if (!add(1, "Other", Tone())) return 1;
  const fs::path wave = folder / "letter.wav";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    SampledSound sound;
    if (!Speak(espeak, letter, wave) || !ReadWave(wave, sound)) return 1;
    Trim(sound);
    if (sound.samples.empty()) return Fail(std::string("espeak-ng said nothing for ") + letter), 1;
    if (!add(letter, std::string(1, letter), sound)) return 1;
  }
  fs::remove(wave, ec);
  return WriteFile(folder / "LetterSounds.qrs", qrs) ? 0 : 1;
}
