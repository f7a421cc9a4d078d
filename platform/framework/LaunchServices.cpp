#include "platform/framework/LaunchServices.h"

namespace {
URLOpener& Opener() {
  static URLOpener opener;
  return opener;
}
}  // namespace

void SetURLOpener(URLOpener opener) { Opener() = std::move(opener); }

OSStatus LSOpenURL(const std::string& url) {
  return Opener() ? Opener()(url) : kLSApplicationNotFoundErr;
}
