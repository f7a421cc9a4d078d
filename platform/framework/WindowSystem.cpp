/*
 * Keeps the one window system the framework uses, null until SetWindowSystem installs it.
 */
#include "platform/framework/WindowSystem.h"

namespace {
MWindowSystem* gSystem = nullptr;
}

MWindowHost::~MWindowHost() = default;
MWindowSystem::~MWindowSystem() = default;

void SetWindowSystem(MWindowSystem* system) { gSystem = system; }
MWindowSystem* GetWindowSystem() { return gSystem; }
