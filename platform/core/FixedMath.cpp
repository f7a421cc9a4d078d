/*
 * Products and shifted dividends are formed in 64 bits, divided with rounding, then pinned to the
 * 32-bit range. Zero divisors are answered before the division is reached.
 */
#include "FixedMath.h"

#include <cmath>

namespace {
int32_t Pin(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

// Divides rounding to nearest, halves away from zero.
int64_t RoundedDivide(int64_t n, int64_t d) {
  bool negative = (n < 0) != (d < 0);
  uint64_t un = uint64_t(n < 0 ? -n : n);
  uint64_t ud = uint64_t(d < 0 ? -d : d);
  // Adding half the divisor before the truncating division rounds to nearest, and working on
  // magnitudes sends halves away from zero: -3 / 2 gives q = (3 + 1) / 2 = 2, answered as -2. d
  // must not be 0.
  uint64_t q = (un + ud / 2) / ud;
  return negative ? -int64_t(q) : int64_t(q);
}
}  // namespace

Fixed FixMul(Fixed a, Fixed b) { return Pin(RoundedDivide(int64_t(a) * int64_t(b), 1 << 16)); }

Fixed FixDiv(Fixed a, Fixed b) {
  if (b == 0) return a < 0 ? kFixedMin : kFixedMax;
  return Pin(RoundedDivide(int64_t(a) << 16, b));
}

Fixed FixRatio(int16_t numer, int16_t denom) {
  if (denom == 0) return numer < 0 ? kFixedMin : kFixedMax;
  return Pin(RoundedDivide(int64_t(numer) << 16, denom));
}

Fixed Long2Fix(int32_t x) { return Pin(int64_t(x) << 16); }

// The shift rounds down, so adding a half first sends halves upward: -1.5 is -98304, which becomes
// -65536 >> 16 = -1.
int32_t Fix2Long(Fixed x) { return int32_t((int64_t(x) + 0x8000) >> 16); }

int16_t FixRound(Fixed x) { return int16_t((int64_t(x) + 0x8000) >> 16); }

Fixed X2Fix(double x) {
  double scaled = std::round(x * 65536.0);
  // Pinning comes before the cast, because converting a double outside the integer's range is
  // undefined.
  if (scaled >= 2147483647.0) return kFixedMax;
  if (scaled <= -2147483648.0) return kFixedMin;
  return Fixed(scaled);
}

double Fix2X(Fixed x) { return double(x) / 65536.0; }

Fract FracMul(Fract a, Fract b) { return Pin(RoundedDivide(int64_t(a) * int64_t(b), int64_t(1) << 30)); }

Fract FracDiv(Fract a, Fract b) {
  if (b == 0) return a < 0 ? INT32_MIN : INT32_MAX;
  return Pin(RoundedDivide(int64_t(a) << 30, b));
}
