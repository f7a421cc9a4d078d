// Which certificate authorities the Qt transport trusts: a site's own authority, named by
// SSL_CERT_FILE or by a folder of SSL_CERT_DIR under its hashed name, is trusted as other programs
// on Linux trust it; without them a server it issued is refused, and a certificate issued for
// another host is refused whatever authority issued it. Against a local HTTPS server whose
// certificate a throw-away authority of the test issued.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/framework/HTTPTransfer.h"
#include "platform/qt/QtHTTP.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtURLFetch.h"
#include "tests/analyses/HTTPSTestServer.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace quillon::test;

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Sets or clears the two variables; the network thread reads them when it starts again.
void SetTrustEnvironment(const std::optional<std::string>& file, const std::optional<std::string>& folders) {
  QtStopNetwork();
  if (file) setenv("SSL_CERT_FILE", file->c_str(), 1);
  else unsetenv("SSL_CERT_FILE");
  if (folders) setenv("SSL_CERT_DIR", folders->c_str(), 1);
  else unsetenv("SSL_CERT_DIR");
}

class HTTPSTrust : public testing::Test {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    ASSERT_TRUE(fAuthority.IsValid());
    WriteFileBytes(fDir.Path() / "site-ca.pem", fAuthority.CertificatePEM());
    // A folder as "openssl rehash" leaves it, and one holding the same file under a plain name.
    fs::create_directories(fDir.Path() / "hashed");
    fs::create_directories(fDir.Path() / "plain");
    WriteFileBytes(fDir.Path() / "hashed" / fAuthority.HashedFileName(), fAuthority.CertificatePEM());
    WriteFileBytes(fDir.Path() / "plain" / "site-ca.pem", fAuthority.CertificatePEM());
  }
  // The suite's own setting comes back for the tests that follow.
  void TearDown() override { SetTrustEnvironment(fOwnFile, fOwnFolders); }
  // The outcome of a request to the server.
  static HTTPFailure Fetch(const HTTPSTestServer& server) {
    CHTTPRequest request;
    request.url = "https://" + server.Host() + "/";
    request.idleTimeoutMs = 5000;
    request.totalTimeoutMs = 10000;
    std::unique_ptr<MHTTPTransfer> transfer = QtStartHTTPTransfer(request);
    if (!transfer->Wait(15000)) return HTTPFailure::kTimedOut;
    return transfer->Result().failure;
  }
  std::string Path(const char* name) const { return (fDir.Path() / name).string(); }

  TestAuthority fAuthority;
  TempDir fDir;
  const std::optional<std::string> fOwnFile = Variable("SSL_CERT_FILE");
  const std::optional<std::string> fOwnFolders = Variable("SSL_CERT_DIR");
};

TEST_F(HTTPSTrust, ASitesAuthorityIsTrustedWhenTheEnvironmentNamesIt) {
  auto answer = [](const TestRequest&) { return TestResponse{200, "hello"}; };
  HTTPSTestServer server(answer, IssuedCertificate{fAuthority});
  ASSERT_TRUE(server.IsRunning());
  struct Case {
    const char* what;
    std::optional<std::string> file, folders;
    HTTPFailure expected;
    bool systemStore;
  };
  const std::string missing = Path("missing");
  const Case cases[] = {
      {"nothing named", std::nullopt, std::nullopt, HTTPFailure::kSecurity, true},
      {"the file", Path("site-ca.pem"), std::nullopt, HTTPFailure::kNone, true},
      {"a folder of hashed names, after one that is not there", std::nullopt, missing + ":" + Path("hashed"),
       HTTPFailure::kNone, true},
      {"a folder whose file has no hashed name", std::nullopt, Path("plain"), HTTPFailure::kSecurity, true},
      {"an empty file name", std::string(), std::nullopt, HTTPFailure::kSecurity, true},
      // Both stand in for the system's places: only what they name is trusted.
      {"both", Path("site-ca.pem"), Path("plain"), HTTPFailure::kNone, false},
  };
  for (const Case& c : cases) {
    SetTrustEnvironment(c.file, c.folders);
    EXPECT_EQ(Fetch(server), c.expected) << c.what;
    const QtTrustedAuthorities trusted = QtDescribeTrustedAuthorities();
    EXPECT_EQ(trusted.systemStore, c.systemStore) << c.what;
    EXPECT_EQ(trusted.named.size(), c.expected == HTTPFailure::kNone ? 1u : 0u) << c.what;
  }
  EXPECT_EQ(server.Requests().size(), 3u);  // only the trusted connections sent their request
}

TEST_F(HTTPSTrust, TheHostIsCheckedAgainstACertificateOfATrustedAuthority) {
  HTTPSTestServer server([](const TestRequest&) { return TestResponse{200, "hello"}; },
                         IssuedCertificate{fAuthority, "DNS:blast.example.org"});
  ASSERT_TRUE(server.IsRunning());
  SetTrustEnvironment(Path("site-ca.pem"), std::nullopt);
  EXPECT_EQ(Fetch(server), HTTPFailure::kSecurity);
  EXPECT_TRUE(server.Requests().empty());
}

// The update check fetches through a fetcher of its own, which trusts the same authorities.
TEST_F(HTTPSTrust, TheUpdateCheckTrustsWhatTheEnvironmentNamesToo) {
  HTTPSTestServer server([](const TestRequest&) { return TestResponse{200, "hello"}; }, IssuedCertificate{fAuthority});
  ASSERT_TRUE(server.IsRunning());
  const std::string url = "https://" + server.Host() + "/";
  std::string data;
  SetTrustEnvironment(std::nullopt, std::nullopt);
  EXPECT_NE(QtFetchURL(url, data), noErr);
  SetTrustEnvironment(Path("site-ca.pem"), std::nullopt);
  EXPECT_EQ(QtFetchURL(url, data), noErr);
  EXPECT_EQ(data, "hello");
}

}  // namespace
