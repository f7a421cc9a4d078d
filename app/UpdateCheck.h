// The update check (command 2): the update information, a small XML property list on the maker's
// web server, is fetched; when its version differs from the running one, the user is offered the
// download page. All of it runs on the main thread, which waits for the fetch.
//
// The update information is a dictionary with the strings "productVersion" (the latest version's
// text) and "productReleaseNotes". The addresses are 'STR ' resources: 1002 the download page,
// 1003 the update information; the alerts' texts 'STR ' 1005 (an update is available, alert 1009
// whose first button accepts) and 1006 (no update, alert 1007).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Types.h"

constexpr ResID kDownloadPageString = 1002;
constexpr ResID kUpdateInfoAddressString = 1003;
constexpr ResID kUpdateAvailableString = 1005;
constexpr ResID kNoUpdateString = 1006;
constexpr ResID kUpdateAvailableAlert = 1009;
constexpr ResID kNoUpdateAlert = 1007;

// The string values of the top-level dictionary of an XML property list. Bytes that are no
// property list are memFullErr (nothing came out); a top level that is not a dictionary answers
// false.
bool ParsePropertyListStrings(const std::string& xml, std::vector<std::pair<std::string, std::string>>& strings);

// Fetches the update information at the address (Mac OS Roman) and answers whether it offers an
// update: a latest version that differs from current in any byte. A fetch that fails, or a
// reply without "productVersion", is no update; a reply that is no property list is memFullErr.
bool FetchUpdateInfo(const std::string& address, const std::string& current, std::string& latest,
                     std::string& releaseNotes);
// The alert of the outcome (1009 with the text of 'STR ' 1005, or 1007 with 1006); answers
// whether the user accepted (item 1).
bool ShowUpdateAlert(bool available);
// Command 2: fetch, tell, and open the download page when an update was accepted.
void CheckForUpdates();
