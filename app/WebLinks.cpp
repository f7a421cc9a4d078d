/*
 * Checks addresses and hands them to the desktop's opener, turning failures into exceptions that
 * carry a message item and the address or path concerned. A network setting passes through
 * OpenNetworkAddress to OpenURLText, which converts it to UTF-8 before checking it. The user guide
 * skips that check and joins at OpenOrTell with a file URL.
 */
#include "app/WebLinks.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/NetworkSettings.h"
#include "app/PropertyList.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Bundle.h"
#include "platform/framework/Application.h"
#include "platform/framework/LaunchServices.h"
#include "platform/resources/Resources.h"

bool IsWellFormedURL(const std::string& text) {
  // The scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(uint8_t(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!std::isalnum(uint8_t(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  if (colon + 1 == text.size()) return false;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    // Characters outside ASCII arrive from the callers here as UTF-8 bytes of 0x80 and above, so
    // this refuses them too; they must be percent-encoded.
    if (c <= 0x20 || c >= 0x7F) return false;
    if (c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}')
      return false;
    if (c == '%') {
      // The length test comes first, so the two digits are never read past the end: in "a:%4" i is
      // 2 and i + 2 equals the size 4, which refuses it.
      if (i + 2 >= text.size() || !std::isxdigit(uint8_t(text[i + 1])) || !std::isxdigit(uint8_t(text[i + 2])))
        return false;
    }
  }
  return true;
}

namespace {
// The list goes in the high half and the item in the low: list 1011 with item 1 gives 0x03F30001.
constexpr int32_t Message(int16_t item) { return (int32_t(kWebLinkMessages) << 16) | item; }

// Opens the address; a failure known at once is thrown, one the desktop's opener meets later
// is shown as the same alert from the event loop.
void OpenOrTell(const std::string& url, int16_t item, const std::string& what) {
  // The callback may run after this function has returned, so it captures copies of the item and
  // the text.
  const OSStatus err = LSOpenURL(url, [item, what](OSStatus late) {
    if (TApplication* application = GetApplication())
      application->RunGuarded([&] { ThrowCException(late, Message(item), what); });
  });
  if (err != noErr) ThrowCException(err, Message(item), what);
}
}  // namespace

void OpenURLText(const std::string& text) {
  const std::string url = MacRomanToUTF8(text);
  if (!IsWellFormedURL(url)) ThrowCException(paramErr, Message(kCannotOpenWebPageItem), url);
  OpenOrTell(url, kCannotOpenWebPageItem, url);
}

void OpenNetworkAddress(NetworkSetting which) {
  const std::string text = GetNetworkSetting(which);
  // Tested before OpenURLText, which would refuse an empty text with the general web page message
  // instead.
  if (text.empty()) ThrowCException(paramErr, Message(kNoAddressSetItem));
  OpenURLText(text);
}

bool IsWebAddress(const std::string& text) {
  const std::string url = MacRomanToUTF8(text);
  if (!IsWellFormedURL(url)) return false;
  std::string lower = url.substr(0, 8);
  for (char& c : lower) c = char(std::tolower(uint8_t(c)));
  const size_t start = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
  return start != 0 && url.size() > start && url[start] != '/';
}

std::filesystem::path GetUserGuidePath() { return GetBundleResourcesFolder() / kUserGuideFileName; }

void OpenUserGuide() {
  const std::filesystem::path guide = GetUserGuidePath();
  std::error_code ec;
  // With the error code, a failed lookup answers false rather than throwing a filesystem error, so
  // it too ends as fnfErr.
  if (!std::filesystem::is_regular_file(guide, ec)) ThrowCException(fnfErr, Message(kCannotOpenUserGuideItem), guide.string());
  OpenOrTell(UserInterface::FileURLFromPath(guide), kCannotOpenUserGuideItem, guide.string());
}
