/*
 * Keeps the outcome of a search as two byte strings, an address and a reply page, each filling the
 * stream of its own data set, and hands either one to the web browser. Storing replaces the whole
 * stream and getting reads the whole stream back, so nothing is cached between calls. An address
 * passes a check of its scheme and host before it is opened, and one on another host also needs
 * the installed confirmer's consent. A page is first written to a new file in the temporary
 * folder, and the browser is given that file's URL.
 */
#include "analyses/comparison/WebPageResults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/NetworkSettings.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "app/PropertyList.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/ScopeGuard.h"
#include "platform/files/Files.h"
#include "platform/framework/LaunchServices.h"

namespace {

// A function-local static is built on first use, so installing the confirmer does not depend on
// the order in which other static objects are set up.
ForeignAddressConfirmer& Confirmer() {
  static ForeignAddressConfirmer confirmer;
  return confirmer;
}

// The scheme and host of an address ("https", "host:port"), lower-cased; false when it has none.
bool SplitAddress(const std::string& url, std::string& scheme, std::string& host) {
  // A four-letter scheme puts the colon at 4, so the host starts at 7 and runs to the first slash,
  // question mark or hash, or to the end. A port stays part of the host.
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  scheme = url.substr(0, colon);
  const size_t start = colon + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  host = url.substr(start, end - start);
  if (host.empty() || host.find('@') != std::string::npos) return false;  // no user names
  // Only ASCII letters are folded, which keeps the result independent of the locale.
  for (auto* text : {&scheme, &host})
    for (char& c : *text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return true;
}

}  // namespace

void SetForeignAddressConfirmer(ForeignAddressConfirmer confirmer) { Confirmer() = std::move(confirmer); }

bool IsServiceAddress(const std::string& url) {
  std::string scheme, host;
  if (!SplitAddress(url, scheme, host) || (scheme != "https" && scheme != "http")) return false;
  std::string service = GetBlastServiceHost();
  for (char& c : service) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // The comparison is exact, port included: an address that names a port matches only if the
  // setting names the same one. An empty setting matches nothing.
  return !service.empty() && host == service;
}

// ---- TWebPageResults ----

TWebPageResults::TWebPageResults() = default;

TWebPageResults::TWebPageResults(TBlockStreamDocument* owner, const Str255& title)
    : TNotebookResults(owner, kWebPageViewKind, title) {
  // The order matters: URLSet() and PageSet() find these sets by position, 1 and 2, not by their
  // block kind.
  DataSets().Append(new TDataSet(owner, 1));
  DataSets().Append(new TDataSet(owner, 2));
}

// fSavedPage is not copied, so a clone has no saved file until its own OpenSavedPage.
TWebPageResults::TWebPageResults(const TWebPageResults& other, TBlockStreamDocument* newOwner)
    : TNotebookResults(other, newOwner) {}

TWebPageResults::~TWebPageResults() = default;

TWebPageResults* TWebPageResults::Clone(TEventHandler* handler) const {
  return new TWebPageResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

void TWebPageResults::ReadFrom(CStream_AC& stream) {
  TNotebookResults::ReadFrom(stream);
  // Every stored web page result holds its address and its page; a record with fewer data sets
  // is damaged.
  if (DataSets().GetCount() < 2) ThrowCException(badFileFormat);
}

TView* TWebPageResults::MakeView(TOutputArgs* output, const Str255& title) {
  return TNotebookResults::MakeView(output, title);
}

// The stream is cut to nothing before writing; otherwise a shorter text would leave the tail of a
// longer one behind it. Empty bytes leave an empty stream, which the getters return as an empty
// string.
void TWebPageResults::Replace(TDataSet* set, const std::string& bytes) {
  Require(set != nullptr);
  TBlockStream& stream = set->DataStream();
  stream.SetSize(0);
  stream.SetPosition(0);
  if (!bytes.empty()) stream.WriteBytes(bytes.data(), int64_t(bytes.size()));
  stream.Flush();
}

std::string TWebPageResults::ReadAll(TDataSet* set) {
  if (set == nullptr) return {};
  TBlockStream& stream = set->DataStream();
  std::string bytes(size_t(stream.GetSize()), '\0');
  // The stream has one position, which an earlier write leaves at the end, so reading has to start
  // by going back to 0.
  stream.SetPosition(0);
  if (!bytes.empty()) stream.ReadBytes(bytes.data(), int64_t(bytes.size()));
  return bytes;
}

void TWebPageResults::StoreURL(const std::string& url) { Replace(URLSet(), url); }
std::string TWebPageResults::GetURL() { return ReadAll(URLSet()); }
void TWebPageResults::StorePage(const std::string& page) { Replace(PageSet(), page); }
std::string TWebPageResults::GetPage() { return ReadAll(PageSet()); }

namespace {
// The opener's later failure, whatever its reason, as the caller's one "cannot open".
URLOpenFailed LateFailure(const std::function<void()>& failed) {
  // An empty function is passed on as empty. Wrapping it would give the opener something that
  // looks callable but throws when called.
  if (!failed) return {};
  // Captured by value because the call may come after OpenInBrowser or OpenSavedPage has returned.
  return [failed](OSStatus) { failed(); };
}
}  // namespace

bool TWebPageResults::OpenInBrowser(const std::function<void()>& failed) {
  const std::string url = GetURL();
  if (url.empty()) return false;
  // A stored notebook may hold any address: the service's own open at once, others only when
  // the user agrees, and never anything but a web address.
  if (!IsServiceAddress(url)) {
    std::string scheme, host;
    // The scheme is tested before the question, so the user is never asked about an address that
    // would be refused anyway.
    if (!SplitAddress(url, scheme, host) || (scheme != "https" && scheme != "http")) return false;
    if (!Confirmer() || !Confirmer()(url)) return false;
  }
  return LSOpenURL(url, LateFailure(failed)) == noErr;
}

bool TWebPageResults::OpenSavedPage(const std::function<void()>& failed) {
  const std::string page = GetPage();
  if (page.empty()) return false;
  std::filesystem::path folder;
  if (const OSErr err = FindFolderPath(kTemporaryFolderType, true, folder); err != noErr) ThrowCException(err);
  // Set before the browser is tried, so the path is known even if opening fails. If writing
  // throws, the previous path stays.
  fSavedPage = WriteNumberedPage(folder, page);
  return LSOpenURL(UserInterface::FileURLFromPath(fSavedPage), LateFailure(failed)) == noErr;
}

std::filesystem::path WriteNumberedPage(const std::filesystem::path& folder, const std::string& bytes) {
  for (int n = 1; n <= 10000; ++n) {
    char name[32];
    // The numbers run from 0001 to 9999, and the last try, n = 10000, gives 0000.
    std::snprintf(name, sizeof name, "QL_BLAST#%04d.html", n % 10000);
    const std::filesystem::path path = folder / name;
    // Made new, never through a link or over a file already there, and for this user only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A name that is taken, even by a dangling link, only moves on to the next number; any other
      // error ends the search.
      if (errno == EEXIST) continue;
      ThrowCException(OSErrFromErrno(errno));
    }
    bool written = false;
    // Runs on return and on a throw alike, so the descriptor is closed either way and a partly
    // written file is removed.
    ScopeGuard closeFile([&] {
      ::close(fd);
      if (!written) ::unlink(path.c_str());
    });
    size_t at = 0;
    while (at < bytes.size()) {
      // A write may take fewer bytes than offered, so the loop continues from where it stopped. An
      // interrupted call is simply repeated.
      const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowCException(OSErrFromErrno(errno));
      }
      at += size_t(n);
    }
    // Set only after the last byte, since this is what makes the guard keep the file.
    written = true;
    return path;
  }
  ThrowCException(dupFNErr);
}

void RegisterWebPageResultsClasses() { RegisterClass<TWebPageResults>("TWebPageResults", kWebPageResultsClassID); }
