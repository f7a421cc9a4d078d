// The Qt layer's fetcher of web addresses (HTTP and HTTPS), installed as the framework's
// URLFetcher. No Qt type here.
#pragma once

#include <string>

#include "platform/core/Types.h"

// Fetches the address and waits for the answer (at most the timeout), handling no input
// meanwhile: noErr with the body of a successful reply; an error for no network, no server, an
// HTTP failure or the timeout.
OSStatus QtFetchURL(const std::string& url, std::string& data);
