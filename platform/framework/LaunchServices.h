// Opening addresses with the desktop's own handlers: web pages in the user's browser, documents
// (a PDF manual) in their viewer; and fetching what an address holds (the update information).
// The Qt layer installs the opener and the fetcher; tests install their own.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Types.h"

// No handler could open the address (or no opener is installed): kLSApplicationNotFoundErr
// (platform/core/Types.h).

// Opens a URL given as UTF-8 text; answers 0 or an error. The desktop's handler runs on its own
// and may fail only after the answer (no browser behind the desktop's opener, say): `failed` is
// then called on the main thread with the error, so that the caller can still tell the user.
using URLOpenFailed = std::function<void(OSStatus error)>;
using URLOpener = std::function<OSStatus(const std::string& url, const URLOpenFailed& failed)>;
void SetURLOpener(URLOpener opener);  // an empty function removes it
OSStatus LSOpenURL(const std::string& url, const URLOpenFailed& failed = {});

// Fetches what a URL (UTF-8) holds, waiting for it: noErr with the bytes, or an error that says
// why (platform/core/Types.h): the server's name could not be looked up (kURLHostNotFoundErr), no
// answer came in time (kURLTimedOutErr), the server answered with an error, a missing page or a
// failure of its own (kURLServerErr), the connection failed otherwise (kURLNetworkErr); fnfErr
// for a missing file, paramErr for an address the fetcher does not take. file: URLs
// are read here; other schemes go to the installed fetcher (the Qt layer's: HTTP and HTTPS), and
// fail with kLSApplicationNotFoundErr without one.
using URLFetcher = std::function<OSStatus(const std::string& url, std::string& data)>;
void SetURLFetcher(URLFetcher fetcher);  // an empty function removes it
OSStatus FetchURLData(const std::string& url, std::string& data);
