// Web requests that run beside the program: a transfer is started, goes on by itself (the main
// thread never waits on the network), and is asked now and then whether it has ended. The Qt
// layer installs the transport (HTTPS with certificate and host-name checks); tests install
// their own or use the Qt one against a local server. No Qt type here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct CHTTPRequest {
  enum class Method : uint8_t { kGet, kPost };
  Method method = Method::kGet;
  std::string url;          // UTF-8, its query already percent-encoded
  std::string contentType;  // of the body (POST)
  std::string body;
  uint32_t idleTimeoutMs = 60000;    // no byte sent or received for this long ends the transfer
  uint32_t totalTimeoutMs = 300000;  // the transfer as a whole
  uint64_t maxBodyBytes = 64ull << 20;  // a longer answer ends the transfer
};

// Why a transfer failed. Only kNone means the whole body of a 2xx answer came.
enum class HTTPFailure : uint8_t {
  kNone,
  kBadAddress,    // not an http(s) address the transport takes
  kHostNotFound,  // the server's name could not be looked up
  kConnection,    // refused, reset, or the network is unreachable
  kClosed,        // the server closed the connection before any answer came; a POST is never
                  // sent again by the transport (the server may have acted on it)
  kSecurity,      // the certificate or the secure connection failed its checks
  kTimedOut,      // the idle or total time ran out
  kHTTPStatus,    // the server answered with a status other than 2xx
  kCutShort,      // the connection ended before the whole body came
  kTooLarge,      // the body went past the request's limit
  kCancelled,     // Cancel was called
  kNoTransport,   // no transport is installed
};

struct CHTTPResult {
  HTTPFailure failure = HTTPFailure::kNone;
  int32_t status = 0;  // the HTTP status when the server answered
  std::string body;    // what came (on failure, the part received)
  std::string detail;  // the transport's own words about a failure, for messages
};

class MHTTPTransfer {
 public:
  virtual ~MHTTPTransfer();  // a transfer still running is cancelled
  // Waits at most this long for the end; answers whether the transfer has ended (0 only asks).
  [[nodiscard]] virtual bool Wait(uint32_t milliseconds) = 0;
  // Ends the transfer at once with kCancelled (nothing when it has ended already).
  virtual void Cancel() = 0;
  // The outcome; valid once Wait has answered true.
  [[nodiscard]] virtual const CHTTPResult& Result() const = 0;
};

using HTTPTransferStarter = std::function<std::unique_ptr<MHTTPTransfer>(const CHTTPRequest&)>;
void SetHTTPTransferStarter(HTTPTransferStarter starter);  // an empty function removes it
// Starts the request; without a transport the transfer has ended already with kNoTransport.
[[nodiscard]] std::unique_ptr<MHTTPTransfer> StartHTTPTransfer(const CHTTPRequest& request);
// A transfer that has ended with the given result (for transports that fail before starting).
[[nodiscard]] std::unique_ptr<MHTTPTransfer> MakeEndedHTTPTransfer(CHTTPResult result);

// Percent-encodes every byte but the unreserved ones (letters, digits, '-', '.', '_', '~').
[[nodiscard]] std::string PercentEncode(const std::string& bytes);
