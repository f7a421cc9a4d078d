// The update check (command 2): the update information, a small XML property list on the maker's
// web server, is fetched; when its version differs from the running one, the user is offered the
// download page. All of it runs on the main thread, which waits for the fetch.
//
// The update information is a dictionary with the strings "productVersion" (the latest version's
// text) and "productReleaseNotes". The addresses are 'STR ' resources: 1002 the download page,
// 1003 the update information; the alerts' texts 'STR ' 1005 (an update is available, alert 1009
// whose first button accepts) and 1006 (no update, alert 1007).
//
// A check that could not be made (no network, no answer, an answer that is no update
// information) is said to have failed, with the reason, in alert 1006: it is never taken for
// "this is the latest version".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/WebLinks.h"
#include "platform/core/Types.h"

constexpr ResID kUpdateAvailableString = 1005;
constexpr ResID kNoUpdateString = 1006;
constexpr ResID kUpdateAvailableAlert = 1009;
constexpr ResID kNoUpdateAlert = 1007;
constexpr ResID kUpdateCheckFailedAlert = 1006;  // ^0 the heading, ^1 the reason
// Items of the links' string list (kWebLinkMessages, WebLinks.h) for the update check.
enum : int16_t {
  kCannotCheckItem = 3,           // the failed check's heading; the reasons follow
  kServerUnreachableItem = 4,     // no network, no server of that name, no connection
  kServerTooSlowItem = 5,
  kServerErrorItem = 6,           // the server answered with an error
  kNotUpdateInfoItem = 7,         // the answer is no update information
  kUpdateInfoMissingItem = 8,     // nothing at a file address
  kNoNetworkAccessItem = 9,       // no fetcher in this program
  kBadUpdateAddressItem = 10,     // the address of the update information is no address
  kNoUpdateAddressItem = 14,      // no address is set for the update information
};

// The string values of the top-level dictionary of an XML property list. Bytes that are no
// property list are badFileFormat; a top level that is not a dictionary answers false.
bool ParsePropertyListStrings(const std::string& xml, std::vector<std::pair<std::string, std::string>>& strings);

// What the check found.
struct UpdateInfo {
  enum Status { kLatest, kAvailable, kFailed };
  Status status = kFailed;
  std::string latest;        // the server's version (Mac OS Roman)
  std::string releaseNotes;  // with kAvailable
  int16_t reason = 0;        // with kFailed: the item of string list 1011 that says why
};
// Fetches the update information at the address (Mac OS Roman): an update is available when
// the latest version differs from current in any byte. A fetch that fails, a reply that is no
// property list or holds no "productVersion", and an address that is none make kFailed.
UpdateInfo FetchUpdateInfo(const std::string& address, const std::string& current);
// The item of string list 1011 for a fetch's error.
int16_t ReasonForFetchError(OSStatus error);
// The alert of the outcome (1009 with the text of 'STR ' 1005, or 1007 with 1006); answers
// whether the user accepted (item 1).
bool ShowUpdateAlert(bool available);
// Alert 1006: the check could not be made, and why (an item of string list 1011).
void ShowUpdateCheckFailure(int16_t reason);
// Command 2: fetch, tell, and open the download page when an update was accepted.
void CheckForUpdates();
