// A small HTTPS server of the test suite on 127.0.0.1 (a port of the system's choosing) that plays
// a web service: each request is answered by the test's handler. Its certificate is made when the
// server starts (a new key, self-signed, for the address 127.0.0.1) and is trusted by the test
// alone, through the Qt transport's list of extra authorities; or it is issued by a certificate
// authority the test made, for the name the test gives, as a site's own authority issues its
// servers' certificates. It serves one connection at a time and stops when destroyed; a bounded
// number of connections at most.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon::test {

struct TestRequest {
  std::string method;
  std::string target;  // path and query
  std::string body;
};

struct TestResponse {
  int status = 200;
  std::string body;
  int delayMs = 0;        // wait before answering
  bool cutShort = false;  // announce the whole body, send half of it and close
  int holdOpenMs = 0;     // after answering, keep the connection open this long before closing it
  bool noAnswer = false;  // read the request, then close the connection without a word
  std::string location = {};  // a Location header (for a redirection)
  std::function<void()> answering = {};  // called on the server's thread as the answer goes out
};

// A throw-away certificate authority: a new key and a self-signed certificate for signing.
class TestAuthority {
 public:
  TestAuthority();
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;
  bool IsValid() const { return !fCertificatePEM.empty(); }
  const std::string& CertificatePEM() const { return fCertificatePEM; }
  // The name OpenSSL looks the authority up by in a folder of certificates, as "openssl rehash"
  // makes it: the hash of its subject in eight hexadecimal digits, then ".0".
  std::string HashedFileName() const;
  void* Key() const { return fKey; }                  // EVP_PKEY
  void* Certificate() const { return fCertificate; }  // X509

 private:
  void* fKey = nullptr;
  void* fCertificate = nullptr;
  std::string fCertificatePEM;
};

// The server's certificate issued by the authority for the subject alternative name given
// ("IP:127.0.0.1", "DNS:blast.example.org").
struct IssuedCertificate {
  const TestAuthority& issuer;
  std::string altName = "IP:127.0.0.1";
};

class HTTPSTestServer {
 public:
  using Handler = std::function<TestResponse(const TestRequest&)>;
  explicit HTTPSTestServer(Handler handler, int maxConnections = 64);
  HTTPSTestServer(Handler handler, const IssuedCertificate& certificate, int maxConnections = 64);
  ~HTTPSTestServer();
  HTTPSTestServer(const HTTPSTestServer&) = delete;
  HTTPSTestServer& operator=(const HTTPSTestServer&) = delete;

  bool IsRunning() const { return fPort != 0; }
  int Port() const { return fPort; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(fPort); }
  const std::string& CertificatePEM() const { return fCertificatePEM; }
  std::vector<TestRequest> Requests() const;

 private:
  void Start(const IssuedCertificate* certificate, int maxConnections);
  void Serve(int maxConnections);
  void Answer(int client);

  Handler fHandler;
  std::string fCertificatePEM;
  void* fContext = nullptr;  // SSL_CTX
  int fSocket = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  mutable std::mutex fMutex;
  std::vector<TestRequest> fRequests;
  std::thread fThread;
};

}  // namespace quillon::test
