/*
 * Finds the value of a setting in three places, in this order: what was set during this run, the
 * string block in the preferences, and the built-in default. Setting a value fills the first place
 * and, with preferences open, the second too, so without them the value still holds until
 * ForgetNetworkSettings. The host check stands apart and judges the text alone, without looking up
 * any name.
 */
#include "app/NetworkSettings.h"

#include <map>

#include "app/Preferences.h"

namespace {

std::map<NetworkSetting, std::string>& Kept() {
  static std::map<NetworkSetting, std::string> kept;
  return kept;
}

ResID BlockOf(NetworkSetting which) {
  switch (which) {
    case NetworkSetting::kBlastHost:
      return kBlastHostBlock;
    case NetworkSetting::kUpdateInfoAddress:
      return kUpdateInfoAddressBlock;
    case NetworkSetting::kDownloadPage:
      return kDownloadPageBlock;
    case NetworkSetting::kWebPage:
      return kWebPageBlock;
    case NetworkSetting::kSupportPage:
      return kSupportPageBlock;
  }
  return kBlastHostBlock;
}

}  // namespace

std::string DefaultNetworkSetting(NetworkSetting which) {
  return which == NetworkSetting::kBlastHost ? std::string(kDefaultBlastHost) : std::string();
}

std::string GetNetworkSetting(NetworkSetting which) {
  // An empty string kept here counts as set and hides both the stored block and the default.
  if (const auto kept = Kept().find(which); kept != Kept().end()) return kept->second;
  // A string block: a length byte and the characters.
  std::string bytes;
  // The length byte is read as unsigned, so lengths from 128 to 255 work. Length 3 needs at least
  // 4 bytes; a shorter block gives the default, while length 0 gives an empty value.
  if (ReadPreferenceBlock(bytes, BlockOf(which)) == 0 && !bytes.empty() && size_t(uint8_t(bytes[0])) + 1 <= bytes.size())
    return bytes.substr(1, uint8_t(bytes[0]));
  return DefaultNetworkSetting(which);
}

void SetNetworkSetting(NetworkSetting which, const std::string& value) {
  Kept()[which] = value;
  if (gPreferencesHolder != nullptr) SetPreferenceString(BlockOf(which), value);
}

void ForgetNetworkSettings() { Kept().clear(); }

bool IsValidServiceHost(const std::string& host) {
  // The limit covers the whole text, port included.
  if (host.empty() || host.size() > 253) return false;
  size_t end = host.size();
  // Only the last colon starts a port. An earlier one stays in the host part and fails the
  // character test below, so "a:b:80" is refused.
  if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
    const std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port)
      if (c < '0' || c > '9') return false;
    // Having at most five characters, all digits, std::stoi can neither throw nor overflow here.
    // "00080" passes as 80.
    if (std::stoi(port) < 1 || std::stoi(port) > 65535) return false;
    end = colon;
  }
  // An empty host part, as in ":80", is caught first, before end - 1 could wrap round.
  if (end == 0 || host[0] == '.' || host[0] == '-' || host[end - 1] == '.' || host[end - 1] == '-') return false;
  for (size_t i = 0; i < end; ++i) {
    const char c = host[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}
