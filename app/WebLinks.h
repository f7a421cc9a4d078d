// The application's links to the outside: web addresses opened in the user's browser and the
// user guide shipped in the bundle, opened in the desktop's browser.
//
// The web addresses are texts of 'STR ' resources of the views resource file (so that they can be
// changed without touching the program): 1007 the maker's web page, 1008 the online support page.
#pragma once

#include <string>

#include "platform/core/PathForward.h"
#include "platform/core/Types.h"

constexpr ResID kMakerWebPageString = 1007;
constexpr ResID kOnlineSupportString = 1008;
// The user guide: an HTML page in the bundle's Resources folder (resources/help/ holds its source).
constexpr const char* kUserGuideFileName = "UserGuide.html";

// String list of the messages of the links and of the update check (UpdateCheck.h): item 1 a
// web page, item 2 the user guide that could not be opened.
constexpr ResID kWebLinkMessages = 1011;
constexpr int16_t kCannotOpenWebPageItem = 1;
constexpr int16_t kCannotOpenUserGuideItem = 2;

// Opens the address (Mac OS Roman text). A text that is no well-formed address is paramErr; an
// address no handler can open (no browser) throws the opener's error. Both carry the message
// "the web page could not be opened" and the address.
void OpenURLText(const std::string& text);
// Opens the address held by an 'STR ' resource; a missing or empty resource is resNotFound.
void OpenURLResource(ResID id);
// Whether the text is a well-formed absolute address ("scheme:rest", printable ASCII without
// blanks, every '%' followed by two hexadecimal digits).
bool IsWellFormedURL(const std::string& text);

// The user guide's place: <bundle>/Resources/UserGuide.html.
std::filesystem::path GetUserGuidePath();
// Opens the user guide; a missing guide is fnfErr, an opener failure (no browser) its error, both
// with the message "the user guide could not be opened" and the guide's path.
void OpenUserGuide();
