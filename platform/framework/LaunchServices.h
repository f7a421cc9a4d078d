// Opening addresses with the desktop's own handlers: web pages in the user's browser, documents
// (a PDF manual) in their viewer. The Qt layer installs the opener; tests install their own.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Types.h"

// No handler could open the address (or no opener is installed).
constexpr OSStatus kLSApplicationNotFoundErr = -10814;

// Opens a URL given as UTF-8 text; answers 0 or an error.
using URLOpener = std::function<OSStatus(const std::string& url)>;
void SetURLOpener(URLOpener opener);  // an empty function removes it
OSStatus LSOpenURL(const std::string& url);
