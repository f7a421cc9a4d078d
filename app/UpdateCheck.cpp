/*
 * Fetches a property list from the configured address, takes the latest version and release notes
 * from its top dictionary and tells the user whether that version differs from the running one.
 * CheckForUpdates drives it: FetchUpdateInfo downloads and judges the data,
 * ParsePropertyListStrings reads it through CXMLReader, and one of the two alert functions reports
 * the outcome. Parse errors are thrown as badFileFormat and become a reason item inside
 * FetchUpdateInfo, so its caller gets a status and a reason instead.
 */
#include "app/UpdateCheck.h"

#include <vector>

#include "app/BundleInfo.h"
#include "app/NetworkSettings.h"
#include "app/WebLinks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/LaunchServices.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

// A small reader of the XML elements of a property list: tags and the text between them.
class CXMLReader {
 public:
  explicit CXMLReader(const std::string& text) : fText(text) {}

  // Skips declarations, comments, processing instructions and blanks; answers the next tag's name
  // (with a leading '/' for a closing tag) and whether it closes itself; false at the end.
  bool NextTag(std::string& name, bool& selfClosing) {
    while (true) {
      const size_t open = fText.find('<', fPos);
      if (open == std::string::npos) return false;
      // A comment may hold a '>', so it is skipped up to its full end mark; one that never ends
      // counts as the end of the text.
      if (fText.compare(open, 4, "<!--") == 0) {
        const size_t end = fText.find("-->", open + 4);
        if (end == std::string::npos) return false;
        fPos = end + 3;
        continue;
      }
      const size_t close = fText.find('>', open + 1);
      if (close == std::string::npos) ThrowCException(badFileFormat);
      fPos = close + 1;
      if (fText[open + 1] == '?' || fText[open + 1] == '!') continue;
      std::string inside = fText.substr(open + 1, close - open - 1);
      selfClosing = !inside.empty() && inside.back() == '/';
      if (selfClosing) inside.pop_back();
      // Attributes are cut off, so a tag reading plist version="1.0" is named plist; without a
      // blank, npos makes substr take everything.
      const size_t blank = inside.find_first_of(" \t\r\n");
      name = inside.substr(0, blank);
      fTextStart = fPos;
      return true;
    }
  }
  // The text up to the closing tag of the element just opened, its entities decoded.
  std::string TextUntil(const std::string& name) {
    // Valid just after NextTag opened this element. Reading resumes behind the closing tag, so
    // NextTag does not report that tag to the caller.
    const std::string closing = "</" + name + ">";
    const size_t end = fText.find(closing, fTextStart);
    if (end == std::string::npos) ThrowCException(badFileFormat);
    fPos = end + closing.size();
    return Decode(fText.substr(fTextStart, end - fTextStart));
  }
  // Skips the element just opened, with what it holds.
  void SkipElement(const std::string& name) {
    // Counts nested elements of the same name: an array within an array takes depth from 1 to 2,
    // then 1, then 0.
    int depth = 1;
    std::string tag;
    bool self = false;
    while (depth > 0) {
      if (!NextTag(tag, self)) ThrowCException(badFileFormat);
      if (self) continue;
      if (tag == name) ++depth;
      else if (tag == "/" + name) --depth;
    }
  }

 private:
  // Decodes in one pass without rescanning its output, so &amp;lt; yields &lt; and not a bare
  // less-than sign. Numeric references such as &#65; pass through unchanged.
  static std::string Decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '&') {
        out += s[i];
        continue;
      }
      const size_t semi = s.find(';', i);
      if (semi == std::string::npos) {
        out += s[i];
        continue;
      }
      const std::string entity = s.substr(i + 1, semi - i - 1);
      if (entity == "amp") out += '&';
      else if (entity == "lt") out += '<';
      else if (entity == "gt") out += '>';
      else if (entity == "quot") out += '"';
      else if (entity == "apos") out += '\'';
      else {
        out += s.substr(i, semi - i + 1);  // kept as it stands
      }
      i = semi;
    }
    return out;
  }

  // Held by reference: the text must outlive the reader.
  const std::string& fText;
  size_t fPos = 0;
  size_t fTextStart = 0;
};

}  // namespace

// Answers false when the plist's root is not a dictionary and throws badFileFormat for malformed
// text. Pairs keep file order and duplicates; after a throw, strings may hold those read so far.
bool ParsePropertyListStrings(const std::string& xml, std::vector<std::pair<std::string, std::string>>& strings) {
  strings.clear();
  CXMLReader reader(xml);
  std::string tag;
  bool self = false;
  if (!reader.NextTag(tag, self) || tag != "plist" || self) ThrowCException(badFileFormat);
  if (!reader.NextTag(tag, self)) ThrowCException(badFileFormat);
  if (tag != "dict") return false;
  if (self) return true;
  std::string key;
  bool haveKey = false;
  while (reader.NextTag(tag, self)) {
    if (tag == "/dict") return true;
    // An empty element uses up the pending key, so the next string cannot be paired with it.
    if (self) {
      haveKey = false;
      continue;
    }
    if (tag == "key") {
      key = reader.TextUntil("key");
      haveKey = true;
    } else if (tag == "string") {
      std::string value = reader.TextUntil("string");
      if (haveKey) strings.emplace_back(key, value);
      haveKey = false;
    } else {
      // Skipping the whole element keeps the keys and strings of a nested dictionary out of the
      // result.
      reader.SkipElement(tag);
      haveKey = false;
    }
  }
  ThrowCException(badFileFormat);  // the dictionary never ends
}

int16_t ReasonForFetchError(OSStatus error) {
  switch (error) {
    case kURLTimedOutErr:
      return kServerTooSlowItem;
    case kURLServerErr:
      return kServerErrorItem;
    case fnfErr:
      return kUpdateInfoMissingItem;
    case kLSApplicationNotFoundErr:
      return kNoNetworkAccessItem;
    case paramErr:
      return kBadUpdateAddressItem;
    default:
      return kServerUnreachableItem;  // no network, no server of that name, the connection failed
  }
}

UpdateInfo FetchUpdateInfo(const std::string& address, const std::string& current) {
  UpdateInfo info;
  const std::string url = MacRomanToUTF8(address);
  if (!IsWellFormedURL(url)) {
    info.reason = kBadUpdateAddressItem;
    return info;
  }
  std::string data;
  if (const OSStatus err = FetchURLData(url, data); err != noErr) {
    info.reason = ReasonForFetchError(err);
    return info;
  }
  // What came back must be the update information: a property list with the latest version.
  info.reason = kNotUpdateInfoItem;
  std::vector<std::pair<std::string, std::string>> strings;
  try {
    if (!ParsePropertyListStrings(data, strings)) return info;
  } catch (const CException_AC&) {
    return info;
  }
  bool found = false;
  std::string notes;
  for (const auto& [key, value] : strings) {
    // The first productVersion counts, whereas a later productReleaseNotes replaces an earlier
    // one.
    if (key == "productVersion" && !found) {
      info.latest = UTF8ToMacRoman(value);
      found = true;
    } else if (key == "productReleaseNotes") {
      notes = UTF8ToMacRoman(value);
    }
  }
  if (!found || info.latest.empty()) return info;
  info.reason = 0;
  // Versions are compared as whole strings for equality, with no ordering: 2.1 against 2.1.0 gives
  // kAvailable.
  info.status = info.latest == current ? UpdateInfo::kLatest : UpdateInfo::kAvailable;
  if (info.status == UpdateInfo::kAvailable) info.releaseNotes = notes;
  return info;
}

bool ShowUpdateAlert(bool available) {
  ParamText(GetStringResource(available ? kUpdateAvailableString : kNoUpdateString));
  // A note either way (alert 1007 is also the program's stop message).
  return NoteAlert(available ? kUpdateAvailableAlert : kNoUpdateAlert) == 1;
}

void ShowUpdateCheckFailure(int16_t reason) {
  ParamText(GetIndString(kWebLinkMessages, kCannotCheckItem), GetIndString(kWebLinkMessages, reason));
  CautionAlert(kUpdateCheckFailedAlert);
}

void CheckForUpdates() {
  // Converted to Mac OS Roman like the fetched version, so that the two strings compare alike.
  const std::string current = UTF8ToMacRoman(GetBundleShortVersion());
  const std::string address = GetNetworkSetting(NetworkSetting::kUpdateInfoAddress);
  if (address.empty()) {
    ShowUpdateCheckFailure(kNoUpdateAddressItem);
    return;
  }
  const UpdateInfo info = FetchUpdateInfo(address, current);
  if (info.status == UpdateInfo::kFailed) {
    ShowUpdateCheckFailure(info.reason);
    return;
  }
  const bool available = info.status == UpdateInfo::kAvailable;
  // The alert stands first in the condition because it must show in both cases; the download page
  // opens only on answer 1 with an update available.
  if (ShowUpdateAlert(available) && available) OpenNetworkAddress(NetworkSetting::kDownloadPage);
}
