// Helpers shared by the app suite.
#pragma once

#include <functional>

#include "platform/core/Exceptions.h"

namespace quillon::test {

// The error number of the CException_AC that f throws, 0 when it throws none.
inline int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CException_AC& e) {
    return e.GetError();
  }
  return 0;
}

}  // namespace quillon::test
