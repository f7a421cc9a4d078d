// The program's bundle: Resources/ (QuillonViews.rsrc) and SharedSupport/ (the shipped data
// folders). It is found through $QUILLON_BUNDLE, else beside the executable in the build tree
// (<executable dir>/../bundle), else where an installation puts it (<executable dir>/../share/quillon).
#pragma once

#include "platform/core/PathForward.h"

// The executable of this process (the application's own file).
std::filesystem::path GetApplicationPath();
// The bundle folder: the first of the places above that exists; the value of $QUILLON_BUNDLE
// when it is set, whether or not it exists; else the build-tree place.
std::filesystem::path GetBundleFolder();
std::filesystem::path GetBundleResourcesFolder();      // <bundle>/Resources
std::filesystem::path GetBundleSharedSupportFolder();  // <bundle>/SharedSupport
