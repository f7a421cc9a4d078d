// Opening addresses in the desktop's own applications through its opener (xdg-open), installed as
// the framework's URLOpener. No Qt type here.
#pragma once

#include <string>

#include "platform/framework/LaunchServices.h"

// Starts the desktop's opener on the address and answers at once, without waiting for it:
// paramErr for text that is no address, kLSApplicationNotFoundErr when no opener can be started
// (none on the PATH, or it cannot run), noErr once it runs. An opener that then exits with an
// error (no application for the address, no browser installed) is reported through `failed`
// from the event loop: fnfErr for a file that is not there, kLSApplicationNotFoundErr otherwise.
OSStatus QtOpenURLOnDesktop(const std::string& url, const URLOpenFailed& failed);
