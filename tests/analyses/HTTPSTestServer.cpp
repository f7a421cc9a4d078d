/*
 * Runs an HTTPS server on the loopback address and makes the certificates it needs in memory.
 * Start builds a key, a certificate and a TLS context, binds a socket and only then starts the
 * thread that runs Serve, which accepts connections one after another and hands each to Answer.
 * Answer reads one request, records it, asks the handler for a response and sends it as the
 * response's flags direct. The request list is shared with the test's thread under a mutex, and an
 * atomic flag ends the loop. The handler runs on the server's thread.
 */
#include "tests/analyses/HTTPSTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace quillon::test {

namespace {

// A new P-256 key and a certificate for it, valid for a day: signed by the issuer (key and
// certificate), or by itself when there is none. An authority's has CA:TRUE; a server's the
// subject alternative name given (a self-signed server certificate is its own authority).
bool MakeCertificate(EVP_PKEY*& key, X509*& certificate, const char* commonName, const char* altName, bool authority,
                     EVP_PKEY* issuerKey = nullptr, X509* issuer = nullptr) {
  // Both objects go straight into the caller's variables, so the caller has to free them even when
  // this returns false.
  key = EVP_EC_gen("P-256");
  certificate = X509_new();
  if (key == nullptr || certificate == nullptr) return false;
  // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), long(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff));
  // Starting a minute in the past keeps the certificate valid for a client whose clock is slightly
  // behind.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // Self-signed: the certificate becomes its own issuer. The comparison of issuer and certificate
  // below relies on this, and the subject name must already be set because it is copied as the
  // issuer's name.
  if (issuer == nullptr) {
    issuer = certificate;
    issuerKey = key;
  }
  X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The extensions take their values from this context: "hash" digests the subject's public key,
  // set above, and "keyid" copies the issuer's key identifier.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  std::vector<std::pair<int, const char*>> extensions = {{NID_subject_key_identifier, "hash"}};
  if (issuer != certificate) extensions.push_back({NID_authority_key_identifier, "keyid:always"});
  if (altName != nullptr) extensions.push_back({NID_subject_alt_name, altName});
  if (authority) {
    extensions.push_back({NID_basic_constraints, "critical,CA:TRUE"});
    extensions.push_back({NID_key_usage, "critical,digitalSignature,keyCertSign"});
  } else {
    extensions.push_back({NID_basic_constraints, "critical,CA:FALSE"});
    extensions.push_back({NID_key_usage, "critical,digitalSignature"});
    extensions.push_back({NID_ext_key_usage, "serverAuth"});
  }
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) return false;
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
  }
  // Signing comes last because the signature covers every field and extension. X509_sign returns
  // the signature's size, or 0 on failure.
  return X509_sign(certificate, issuerKey, EVP_sha256()) > 0;
}

std::string ToPEM(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate);
  char* data = nullptr;
  // The pointer leads into the BIO's own memory, so the text is copied before the BIO is freed.
  const long length = BIO_get_mem_data(bio, &data);
  std::string pem(data, size_t(length));
  BIO_free(bio);
  return pem;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

TestAuthority::TestAuthority() {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  const bool made = MakeCertificate(key, certificate, "Quillon Test Authority", nullptr, true);
  // Kept even after a failure, so that the destructor frees whatever was made; the empty PEM text
  // is what marks the authority as invalid.
  fKey = key;
  fCertificate = certificate;
  if (made) fCertificatePEM = ToPEM(certificate);
}

TestAuthority::~TestAuthority() {
  X509_free(static_cast<X509*>(fCertificate));
  EVP_PKEY_free(static_cast<EVP_PKEY*>(fKey));
}

std::string TestAuthority::HashedFileName() const {
  char name[16];
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(static_cast<X509*>(fCertificate)));
  return name;
}

HTTPSTestServer::HTTPSTestServer(Handler handler, int maxConnections) : fHandler(std::move(handler)) {
  Start(nullptr, maxConnections);
}

HTTPSTestServer::HTTPSTestServer(Handler handler, const IssuedCertificate& certificate, int maxConnections)
    : fHandler(std::move(handler)) {
  Start(&certificate, maxConnections);
}

void HTTPSTestServer::Start(const IssuedCertificate* issued, int maxConnections) {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  // The chain stops at the first failure. Key and certificate may then still be null, which the
  // free calls below accept.
  const bool made =
      context != nullptr &&
      (issued == nullptr ? MakeCertificate(key, certificate, "127.0.0.1", "IP:127.0.0.1", true)
                         : MakeCertificate(key, certificate, "Quillon test server", issued->altName.c_str(), false,
                                           static_cast<EVP_PKEY*>(issued->issuer.Key()),
                                           static_cast<X509*>(issued->issuer.Certificate()))) &&
      SSL_CTX_use_certificate(context, certificate) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
  if (made) fCertificatePEM = ToPEM(certificate);
  // The context holds its own references to both, so these can be dropped on success as well.
  X509_free(certificate);
  EVP_PKEY_free(key);
  if (!made) {
    SSL_CTX_free(context);
    return;
  }
  fContext = context;
  fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which lets the system choose a free one; getsockname then reads it back.
  // A failure here leaves fPort at 0, so IsRunning is false and no thread starts.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fSocket < 0 || ::bind(fSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fSocket, 8) != 0 ||
      ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  fPort = ntohs(address.sin_port);
  fThread = std::thread([this, maxConnections] { Serve(maxConnections); });
}

HTTPSTestServer::~HTTPSTestServer() {
  // The order matters: the thread uses the socket and the context until it is joined, so they are
  // released after that.
  fStop = true;
  if (fThread.joinable()) fThread.join();
  if (fSocket >= 0) ::close(fSocket);
  SSL_CTX_free(static_cast<SSL_CTX*>(fContext));
}

std::vector<TestRequest> HTTPSTestServer::Requests() const {
  std::lock_guard lock(fMutex);
  return fRequests;
}

void HTTPSTestServer::Serve(int maxConnections) {
  for (int served = 0; served < maxConnections && !fStop;) {
    pollfd waiting{fSocket, POLLIN, 0};
    // The 50 ms limit lets the loop look at fStop again when no client comes. Such empty rounds
    // don't count towards maxConnections.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int client = ::accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++served;
    Answer(client);
    ::close(client);
  }
}

void HTTPSTestServer::Answer(int client) {
  // A client that goes silent makes a read fail after five seconds, so it can't block the loop, or
  // the destructor's join, for good.
  timeval limit{5, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(fContext));
  SSL_set_fd(ssl, client);
  if (SSL_accept(ssl) != 1) {  // a client that refused the certificate ends here
    SSL_free(ssl);
    return;
  }
  // The request: its head, then as many body bytes as it announces.
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  size_t bodyLength = 0;
  while (true) {
    if (headEnd == std::string::npos) {
      // Searched from the start of the data each time, since the blank line may be split between
      // two reads.
      headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        std::string head = data.substr(0, headEnd);
        // Header names may come in any case, so the search runs on a lower-cased copy; data keeps
        // its original bytes.
        for (char& c : head) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const size_t at = head.find("content-length:");
        if (at != std::string::npos) bodyLength = size_t(std::strtoul(head.c_str() + at + 15, nullptr, 10));
      }
    }
    // With headEnd at 50 and a body of 10 bytes, reading ends at 64 bytes or more. Without a
    // length header the body counts as empty.
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) break;
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) {
      SSL_free(ssl);
      return;
    }
    data.append(buffer, size_t(n));
  }
  TestRequest request;
  const size_t lineEnd = data.find("\r\n");
  const std::string line = data.substr(0, lineEnd);
  const size_t space = line.find(' ');
  const size_t space2 = line.find(' ', space + 1);
  request.method = line.substr(0, space);
  // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so 4 characters from position 4 give
  // "/a?b".
  request.target = line.substr(space + 1, space2 - space - 1);
  request.body = data.substr(headEnd + 4, bodyLength);
  {
    // The lock is released before the handler runs, so the handler may call Requests itself and
    // will find this request there.
    std::lock_guard lock(fMutex);
    fRequests.push_back(request);
  }
  const TestResponse response = fHandler(request);
  // Waiting in steps of 10 ms lets a stop cut the delay short; 25 ms becomes three steps. The
  // answer still goes out after a stop.
  for (int waited = 0; waited < response.delayMs && !fStop; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (response.noAnswer) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
    return;
  }
  // The length announced is that of the whole body, even when half of it is sent, so the client
  // can tell that bytes are missing.
  const std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) +
                           "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(response.body.size()) +
                           "\r\nConnection: close\r\n" +
                           (response.location.empty() ? std::string() : "Location: " + response.location + "\r\n") + "\r\n";
  const std::string body = response.cutShort ? response.body.substr(0, response.body.size() / 2) : response.body;
  const std::string out = head + body;
  // Called before the write, so it has returned before the client can receive any byte of the
  // answer.
  if (response.answering) response.answering();
  SSL_write(ssl, out.data(), int(out.size()));
  for (int waited = 0; waited < response.holdOpenMs && !fStop; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A cut-short answer ends without the TLS closing message, as a broken connection would.
  if (!response.cutShort) SSL_shutdown(ssl);
  SSL_free(ssl);
}

}  // namespace quillon::test
