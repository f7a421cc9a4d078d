// The Qt layer's sound devices (Qt Multimedia), installed as the framework's sound output and
// input. Nothing of Qt Multimedia is touched until a sound is first played or recorded, so a
// program that never sounds (or a test) pays nothing for it. Without an audio device a sound goes
// to the framework's silent sink and a recording reports that there is no microphone.
#pragma once

#include <memory>

#include "platform/framework/Sound.h"

std::unique_ptr<MSoundOutput> NewQtSoundOutput();
std::unique_ptr<MSoundInput> NewQtSoundInput();
