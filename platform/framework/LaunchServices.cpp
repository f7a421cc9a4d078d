/*
 * Opens addresses through an installed opener and fetches their contents, reading file URLs
 * directly and giving other schemes to an installed fetcher. Both hooks are function-local
 * statics, made on first use, and an empty one answers kLSApplicationNotFoundErr.
 */
#include "platform/framework/LaunchServices.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace {
URLOpener& Opener() {
  static URLOpener opener;
  return opener;
}
URLFetcher& Fetcher() {
  static URLFetcher fetcher;
  return fetcher;
}

// The path of a file URL ("file://" or "file:", host empty or localhost), percent escapes decoded;
// false for other URLs.
bool FileURLPath(const std::string& url, std::string& path) {
  std::string rest;
  if (url.rfind("file://", 0) == 0) {
    rest = url.substr(7);
    // Nine characters go, not ten, so the slash stays as the start of the path: "localhost/a"
    // becomes "/a".
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return false;
  } else if (url.rfind("file:/", 0) == 0) {
    rest = url.substr(5);
  } else {
    return false;
  }
  path.clear();
  for (size_t i = 0; i < rest.size(); ++i) {
    // An escape needs two hex digits after the percent sign: "%20" becomes the byte 32, while the
    // percent sign in "50%" or "%zz" is kept as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(uint8_t(rest[i + 1])) &&
        std::isxdigit(uint8_t(rest[i + 2]))) {
      path += char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return true;
}
}  // namespace

void SetURLFetcher(URLFetcher fetcher) { Fetcher() = std::move(fetcher); }

OSStatus FetchURLData(const std::string& url, std::string& data) {
  data.clear();
  std::string path;
  if (FileURLPath(url, path)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fnfErr;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? OSStatus(ioErr) : OSStatus(noErr);
  }
  return Fetcher() ? Fetcher()(url, data) : kLSApplicationNotFoundErr;
}

void SetURLOpener(URLOpener opener) { Opener() = std::move(opener); }

OSStatus LSOpenURL(const std::string& url, const URLOpenFailed& failed) {
  return Opener() ? Opener()(url, failed) : kLSApplicationNotFoundErr;
}
