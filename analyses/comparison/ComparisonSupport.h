// Small helpers the comparison units share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Types.h"
#include "ui/NumericFormat.h"

// A number as the panels and results show scores: fixed point with two decimals. A value that
// rounds to zero (a negative score times an empty window, -0.0) shows as "0.00", not "-0.00".
inline Str255 FormatTwoDecimals(double value) {
  Str255 text;
  FormatNumberToString(NumericFormat{kFixedNumbers, 0, 2}, std::abs(value) < 0.005 ? 0.0 : value, text);
  return text;
}

// Hundredths of a score as a whole number, truncated toward zero: held within +-10^9, where costs
// summed in 64 bits stay far from overflow, and a value that is no number (or an infinity, as a
// damaged document may store) counts as 0.
inline int32_t WholeHundredths(double scaled) {
  return std::isfinite(scaled) ? int32_t(std::clamp(std::trunc(scaled), -1.0e9, 1.0e9)) : 0;
}

// A score given as a real, in hundredths (the product in single precision, as the settings keep
// floats).
inline int32_t ScoreHundredths(float value) { return WholeHundredths(double(value * 100.0f)); }
