/*
 * Passes web requests to whatever transport is installed and supplies the one transfer type that
 * needs none: a result wrapped as already ended. StartHTTPTransfer uses that wrapper when no
 * starter is set, so callers wait on and read this failure through the same interface as a running
 * transfer.
 */
#include "platform/framework/HTTPTransfer.h"

#include <utility>

MHTTPTransfer::~MHTTPTransfer() = default;

namespace {

HTTPTransferStarter& Starter() {
  static HTTPTransferStarter starter;
  return starter;
}

class CEndedTransfer final : public MHTTPTransfer {
 public:
  explicit CEndedTransfer(CHTTPResult result) : fResult(std::move(result)) {}
  bool Wait(uint32_t) override { return true; }
  void Cancel() override {}
  const CHTTPResult& Result() const override { return fResult; }

 private:
  CHTTPResult fResult;
};

}  // namespace

void SetHTTPTransferStarter(HTTPTransferStarter starter) { Starter() = std::move(starter); }

std::unique_ptr<MHTTPTransfer> MakeEndedHTTPTransfer(CHTTPResult result) {
  return std::make_unique<CEndedTransfer>(std::move(result));
}

std::unique_ptr<MHTTPTransfer> StartHTTPTransfer(const CHTTPRequest& request) {
  if (!Starter()) {
    CHTTPResult result;
    result.failure = HTTPFailure::kNoTransport;
    return MakeEndedHTTPTransfer(std::move(result));
  }
  return Starter()(request);
}

std::string PercentEncode(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // The unsigned cast keeps bytes above 0x7F from turning negative, so both halves are valid
    // indexes into kHex: 0xE9 gives 14 and 9, written as "%E9".
    const auto c = uint8_t(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
