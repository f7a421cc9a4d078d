/*
 * Raises failures of two kinds and turns error codes into text. Operating failures become a
 * CException_AC with an error code and a message number, thrown through ThrowCException; broken
 * contracts become a std::logic_error through Require. DescribeError and DescribeKnownError give
 * the wording for a code, and differ only when there is none.
 */
#include "Exceptions.h"

#include <cstdio>

CException_AC::CException_AC(int32_t error, int32_t message, std::string detail)
    : fError(error), fMessage(message), fDetail(std::move(detail)) {
  // The error prints in decimal and the message in hex: error -43, message 0 and detail "x" give
  // "error -43 (message 0x00000000): x".
  char buf[96];
  std::snprintf(buf, sizeof buf, "error %d (message 0x%08X)", int(error), unsigned(message));
  fWhat = buf;
  // Reads the member, because the parameter has been moved from.
  if (!fDetail.empty()) fWhat += ": " + fDetail;
}

void ThrowCException(int32_t error, int32_t message, std::string detail) {
  throw CException_AC(error, message, std::move(detail));
}

void FailOSErr(int32_t err, int32_t message) {
  // Any nonzero code throws, positive ones too.
  if (err != 0) ThrowCException(err, message);
}

void FailNIL(const void* p, int32_t message) {
  // A null pointer is reported as lack of memory whatever produced it, so this suits allocation
  // results.
  if (p == nullptr) ThrowCException(memFullErr, message);
}

// Carries error 0, which FailOSErr never throws, so kSilentMessage is what marks this exception.
void FailSilently() { ThrowCException(0, kSilentMessage); }

void Require(bool condition) {
  if (!condition) RequireThrow();
}

void RequireThrow() { throw std::logic_error("require_throw"); }

void LogProgramFault(const std::exception& e) noexcept {
  // C stdio does not throw, as noexcept demands: an exception escaping from here would end the
  // program.
  std::fprintf(stderr, "Quillon: internal error: %s\n", e.what());
}

std::string DescribeError(int32_t error) {
  // An empty answer means there is no wording, and the number is shown instead.
  std::string known = DescribeKnownError(error);
  return !known.empty() ? known : "error " + std::to_string(error);
}

std::string DescribeKnownError(int32_t error) {
  switch (error) {
    case noErr: return "no error";
    case userCanceledErr: return "the operation was cancelled";
    case paramErr: return "a value is out of range or malformed";
    case memFullErr: return "there is not enough memory";
    case eofErr: return "the data ended too early";
    case fnfErr: return "the file or folder was not found";
    case dupFNErr: return "a file of that name already exists";
    case fBsyErr: return "the file is busy";
    case opWrErr: return "the file is already open for writing";
    case ioErr: return "a read or write error occurred";
    case dskFulErr: return "the disk is full";
    case fsDataTooBigErr: return "the file is too large: it would pass the largest size a file may have here";
    case permErr: case wrPermErr: return "permission was denied";
    case dirNFErr: return "the folder was not found";
    case bdNamErr: return "the name is not valid";
    case fnOpnErr: return "the file is not open";
    case -1302: return "it is a folder, a named pipe or a device, not a file";  // notAFileErr (platform/files)
    case posErr: return "a position before the start of the file was asked for";
    case resNotFound: return "a resource was not found";
    case resFNotFound: return "the resource file was not found";
    case mapReadErr: return "the resource file is damaged";
    case badFileFormat: return "the file is damaged or of the wrong kind";
    case kindNotAvailableErr: return "it needs a part that this version of the program does not have";
    case kLSApplicationNotFoundErr: return "no program on this computer could open it";
    case kURLNetworkErr: return "the connection failed: this computer may not be connected to the network";
    case kURLHostNotFoundErr: return "the server could not be found: this computer may not be connected to the network";
    case kURLTimedOutErr: return "the server did not answer in time";
    case kURLServerErr: return "the server answered with an error";
    case kURLSecurityErr: return "the server's certificate is not trusted, or it belongs to another server";
    case kURLConnectionEndedErr: return "the server ended the connection before its whole answer came";
    default: break;
  }
  // Empty tells the caller that the code has no wording, so each case above must return some text,
  // as even noErr does.
  return {};
}
