// Failures travel as exceptions. Operating-system errors and the program's own errors are
// CException_AC objects carrying an error code and a message number (string list in the high 16
// bits, item in the low 16 bits). Broken internal contracts throw std::logic_error("require_throw").
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "Types.h"

class CException_AC : public std::exception {
 public:
  CException_AC(int32_t error, int32_t message = 0, std::string detail = {});
  int32_t GetError() const { return fError; }
  int32_t GetMessage() const { return fMessage; }
  // Extra words for the report (a file name, say); never shown in place of the message itself.
  const std::string& GetDetail() const { return fDetail; }
  // True for the failures the event loop shows nothing for: error 0 and user-cancelled.
  bool IsSilent() const { return fError == 0 || fError == userCanceledErr; }
  const char* what() const noexcept override { return fWhat.c_str(); }

 private:
  int32_t fError;
  int32_t fMessage;
  std::string fDetail;
  std::string fWhat;
};

[[noreturn]] void ThrowCException(int32_t error, int32_t message = 0, std::string detail = {});
// Throws when err is not 0.
void FailOSErr(int32_t err, int32_t message = 0);
// Throws memFullErr when p is null.
void FailNIL(const void* p, int32_t message = 0);
// Throws the silent failure (error 0, message 0x00820000).
[[noreturn]] void FailSilently();
// Throws std::logic_error("require_throw") when the condition does not hold.
void Require(bool condition);
[[noreturn]] void RequireThrow();

// Checked down-cast: null passes as null; an object of another class throws the logic error.
template <class T, class U>
T* RequireCast(U* p) {
  if (p == nullptr) return nullptr;
  T* t = dynamic_cast<T*>(p);
  if (t == nullptr) RequireThrow();
  return t;
}

// A fault of the program itself (a broken internal contract, an exception nobody expected) means
// nothing to the user, whose alert only says that one happened: its own words go to standard error
// here, where a developer finds them. Every handler that turns such a fault into an alert calls it.
void LogProgramFault(const std::exception& e) noexcept;

// A short readable text for an error number, for logs and alerts when no string list has one;
// "error N" for a number it has no words for.
std::string DescribeError(int32_t error);
// The same words, or empty text for a number it has no words for (the program's own codes, whose
// meaning their own messages tell).
std::string DescribeKnownError(int32_t error);
