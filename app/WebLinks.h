// The application's links to the outside: web addresses opened in the user's browser and the
// user guide shipped in the bundle, opened in the desktop's browser.
//
// The web addresses are settings the user gives in Network Settings (NetworkSettings.h); a page
// whose address is not set is not opened, and the user is told where to set it.
#pragma once

#include <string>

#include "platform/core/PathForward.h"
#include "platform/core/Types.h"

// The user guide: an HTML page in the bundle's Resources folder (resources/help/ holds its source).
constexpr const char* kUserGuideFileName = "UserGuide.html";

// String list of the messages of the links and of the update check (UpdateCheck.h): item 1 a
// web page, item 2 the user guide that could not be opened.
constexpr ResID kWebLinkMessages = 1011;
constexpr int16_t kCannotOpenWebPageItem = 1;
constexpr int16_t kCannotOpenUserGuideItem = 2;
constexpr int16_t kNoAddressSetItem = 11;     // a page whose address is not set
constexpr int16_t kBadServiceHostItem = 12;   // Network Settings: ^0 is no host name
constexpr int16_t kBadWebAddressItem = 13;    // Network Settings: ^0 is no web address
constexpr ResID kStopMessageAlert = 1003;     // ^0 the message

// Opens the address (Mac OS Roman text). A text that is no well-formed address is paramErr; an
// address no handler can open (no browser) throws the opener's error. Both carry the message
// "the web page could not be opened" and the address.
void OpenURLText(const std::string& text);
enum class NetworkSetting : uint8_t;
// Opens the address of the setting; an address not set is paramErr with the message that says
// where to set it.
void OpenNetworkAddress(NetworkSetting which);
// A well-formed https or http address with a host.
bool IsWebAddress(const std::string& text);
// Whether the text is a well-formed absolute address ("scheme:rest", printable ASCII without
// blanks, every '%' followed by two hexadecimal digits).
bool IsWellFormedURL(const std::string& text);

// The user guide's place: <bundle>/Resources/UserGuide.html.
std::filesystem::path GetUserGuidePath();
// Opens the user guide; a missing guide is fnfErr, an opener failure (no browser) its error, both
// with the message "the user guide could not be opened" and the guide's path.
void OpenUserGuide();
