// The Qt layer's web transport, installed as the framework's HTTP transfer starter: Qt Network
// on a thread of its own, so the program's main thread never waits on a transfer. HTTPS is
// checked as browsers do (certificate chain and host name); redirections are followed only to
// addresses at least as safe. No Qt type here but the one that QtTrustEnvironmentAuthorities sets.
//
// The certificate authorities trusted are the system's and, as in other programs on Linux (those
// built on OpenSSL), those of the file that SSL_CERT_FILE names (PEM, one certificate or many)
// and of the folders that SSL_CERT_DIR names (separated by ':'; only files under the hashed names
// that "openssl rehash" or c_rehash make, as OpenSSL looks them up). Each variable stands in for
// one of OpenSSL's two default places, so with both set the system's store is no longer used.
// They are read when the network thread starts (the first transfer).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/HTTPTransfer.h"

[[nodiscard]] std::unique_ptr<MHTTPTransfer> QtStartHTTPTransfer(const CHTTPRequest& request);
// Adds certificates (PEM) that the transport trusts as authorities besides the system's: for a
// test's own local server. Answers false when the text holds no certificate.
bool QtTrustCertificates(const std::string& pem);
void QtForgetTrustedCertificates();
// Ends the network thread (every running transfer is cancelled first); the next transfer starts
// it again, reading the environment's authorities again.
void QtStopNetwork();

// What the network thread trusts (it is started when it is not running): whether the system's
// store is in use, and the subjects of the authorities that SSL_CERT_FILE and SSL_CERT_DIR name.
struct QtTrustedAuthorities {
  bool systemStore = true;
  std::vector<std::string> named;
};
[[nodiscard]] QtTrustedAuthorities QtDescribeTrustedAuthorities();

class QSslConfiguration;
// Makes a connection of another fetcher (the update check's) trust what a transfer trusts, the
// environment read again: the authorities SSL_CERT_FILE and SSL_CERT_DIR name beside (or in place
// of) the system's.
void QtTrustEnvironmentAuthorities(QSslConfiguration& ssl);
