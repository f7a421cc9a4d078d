// The Qt layer's web transport, installed as the framework's HTTP transfer starter: Qt Network
// on a thread of its own, so the program's main thread never waits on a transfer. HTTPS is
// checked as browsers do (certificate chain and host name); redirections are followed only to
// addresses at least as safe. No Qt type here.
#pragma once

#include <memory>
#include <string>

#include "platform/framework/HTTPTransfer.h"

[[nodiscard]] std::unique_ptr<MHTTPTransfer> QtStartHTTPTransfer(const CHTTPRequest& request);
// Adds certificates (PEM) that the transport trusts as authorities besides the system's: for a
// test's own local server. Answers false when the text holds no certificate.
bool QtTrustCertificates(const std::string& pem);
void QtForgetTrustedCertificates();
// Ends the network thread (every running transfer is cancelled first); the next transfer starts
// it again.
void QtStopNetwork();
