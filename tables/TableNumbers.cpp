#include "tables/TableNumbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/core/TextUtils.h"

namespace {

bool EqualsNoCase(const std::string& s, size_t at, const char* word) {
  size_t n = std::strlen(word);
  if (s.size() - at < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(uint8_t(s[at + i])) != word[i]) return false;
  return true;
}

// Scans a decimal number from the start of s: blanks, sign, digits with an optional point,
// an optional exponent, or INF. Answers the position after the number, or the position where
// reading failed with ok false.
size_t ScanDecimal(const std::string& s, bool& ok, bool& infinite, bool& negative) {
  ok = false;
  infinite = false;
  negative = false;
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (EqualsNoCase(s, i, "INF")) {
    ok = true;
    infinite = true;
    return i + 3;
  }
  size_t digits = 0;
  while (i < s.size() && std::isdigit(uint8_t(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(uint8_t(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return i;
  ok = true;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < s.size() && std::isdigit(uint8_t(s[j]))) ++j, ++expDigits;
    if (expDigits > 0) i = j;
  }
  return i;
}

// The value of a text that ScanDecimal accepted, independent of the C locale.
double DecimalValue(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && s[i] == '+') ++i;
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range) {
    bool negative = i < s.size() && s[i] == '-';
    // Too large gives infinity, too small gives zero.
    size_t e = s.find_first_of("eE");
    bool tiny = e != std::string::npos && e + 1 < s.size() && s[e + 1] == '-';
    return tiny ? 0.0 : negative ? -HUGE_VAL : HUGE_VAL;
  }
  return v;
}

}  // namespace

int8_t ParseTableNumber(const Str255& text, uint8_t suffix, double& value) {
  value = 0;
  if (text.empty()) return 0;
  std::string s;
  for (char c : text)
    if (c != ',') s.push_back(c);
  int adjustment = 0;
  if (suffix == '$' && !s.empty() && s[0] == '$') {
    s.erase(0, 1);
    adjustment = 1;
  } else if (suffix != 0 && uint8_t(text.back()) == suffix && !s.empty()) {
    s.pop_back();
  }
  bool ok, infinite, negative;
  size_t end = ScanDecimal(s, ok, infinite, negative);
  if (ok && end == s.size()) {
    if (infinite) {
      value = negative ? -HUGE_VAL : HUGE_VAL;
      return negative ? -1 : 1;
    }
    double v = DecimalValue(s);
    if (std::isinf(v)) {
      value = v;
      return v > 0 ? 1 : -1;
    }
    value = v;
    return -1;
  }
  return int8_t(std::min<size_t>(end + size_t(adjustment), 127));
}

float CellTextToFloat(const Str255& text) {
  bool ok, infinite, negative;
  size_t end = ScanDecimal(text, ok, infinite, negative);
  if (!ok || infinite || end != text.size()) return 0.0f;
  double v = DecimalValue(text);
  if (!std::isfinite(v)) return 0.0f;
  return float(v);
}

Str255 FormatFixedNumber(double value, int digits) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits < 0 ? 0 : digits > 30 ? 30 : digits, value);
  std::string s;
  for (const char* p = buffer; *p; ++p)
    if (*p != ' ') s.push_back(*p);
  return TruncatePString(s);
}
