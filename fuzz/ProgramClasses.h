// What the targets that make any of the program's views share (they link the program's library):
// the preferences and data folders of a throw-away home, every unit's classes registered and the
// program's hooks installed, as the program's start does them.
#pragma once

#include <cstdlib>

#include "app/Preferences.h"
#include "main/ProgramServices.h"
#include "main/Startup.h"
#include "platform/framework/ViewServer.h"

namespace quillon::fuzz {

// Once per process (later calls do nothing).
inline void PrepareProgramClasses() {
  static const bool prepared = [] {
    setenv("QUILLON_BUNDLE", QUILLON_BUNDLE_DIR, 1);
    RegisterFrameworkViewClasses();
    InitPreferencesAndDataFolders();
    RegisterProgramClasses();
    InstallProgramHooks();
    return true;
  }();
  (void)prepared;
}

}  // namespace quillon::fuzz
