// Letter sounds and the typing monitor's settings: 'snd ' resources as a user's letter-sound file
// holds them (what is accepted is written in the program's form and must read back the same), and
// the settings block of the preferences in its old and new forms (what is accepted is written and
// must read back the same).
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/resources/SoundResource.h"
#include "sequence_editor/TypingMonitor.h"

using namespace quillon::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RunReader([&] {
    SampledSound sound;
    if (!ParseSoundResource(bytes, sound)) return;
    SampledSound again;
    if (!ParseSoundResource(EncodeSoundResource(sound), again) || !(again == sound)) __builtin_trap();
  });
  RunReader([&] {
    MonitorSettings settings;
    if (!ReadMonitorSettings(bytes, settings)) return;
    MonitorSettings again;
    if (!ReadMonitorSettings(WriteMonitorSettings(settings), again) || !(again == settings)) __builtin_trap();
  });
  return 0;
}
