// Small helpers the comparison units share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Types.h"
#include "ui/NumericFormat.h"

// A number as the panels and results show scores: fixed point with two decimals.
inline Str255 FormatTwoDecimals(double value) {
  Str255 text;
  FormatNumberToString(NumericFormat{kFixedNumbers, 0, 2}, value, text);
  return text;
}

// A score given as a real, in hundredths truncated toward zero (the product in single precision,
// as the settings keep floats); a value that is no number counts as 0.
inline int32_t ScoreHundredths(float value) {
  const float scaled = value * 100.0f;
  return std::isfinite(scaled) ? int32_t(std::clamp(std::trunc(scaled), -1.0e9f, 1.0e9f)) : 0;
}
