#include "ui/NumericFormat.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "ui/FormatString.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool MatchesWord(const std::string& s, size_t at, const char* word) {
  for (size_t k = 0; word[k] != 0; ++k) {
    if (at + k >= s.size()) return false;
    char c = s[at + k];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != word[k]) return false;
  }
  return true;
}

// The decimal scanner: leading blanks and tabs, an optional sign, then digits with an optional
// point (at least one digit) and an optional exponent, or INF, or NAN with an optional "(digits)".
// Answers whether a number was found, the index after it, and its value.
bool ScanDecimal(const std::string& s, size_t& end, double& value) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (MatchesWord(s, i, "INF")) {
    end = i + 3;
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (MatchesWord(s, i, "NAN")) {
    end = i + 3;
    size_t j = end;
    if (j < s.size() && s[j] == '(') {
      ++j;
      while (j < s.size() && IsDigit(s[j])) ++j;
      if (j < s.size() && s[j] == ')') end = j + 1;
    }
    value = negative ? -NAN : NAN;
    return true;
  }
  size_t start = i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) {
    end = 0;
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  end = i;
  // The conversion in the C locale, whatever the user's: overflow gives infinity, underflow 0.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  std::string number = s.substr(start, i - start);
  double magnitude = strtod_l(number.c_str(), nullptr, cLocale);
  value = negative ? -magnitude : magnitude;
  return true;
}

// Scientific form with one digit before the point: "1.23e+3", "-5e-12".
std::string Scientific(double value, int significant) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                         significant - 1);
  std::string s(buffer, r.ptr);
  size_t e = s.find('e');
  if (e != std::string::npos && e + 2 < s.size()) {
    // The exponent without leading zeros.
    size_t digits = e + 2;
    while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
  }
  return s;
}

// Plain decimal form with the given digits after the point; negative digits round to tens,
// hundreds and so on. Empty when the digits before the point alone would not fit a
// length-prefixed string.
std::string PlainDecimal(double value, int digits) {
  if (digits < 0) {
    double scale = std::pow(10.0, -digits);
    value = std::nearbyint(value / scale) * scale;
    digits = 0;
  }
  if (std::fabs(value) >= 1e250) return {};
  char buffer[600];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  if (r.ec != std::errc()) return {};
  return std::string(buffer, r.ptr);
}

}  // namespace

int8_t ParseNumberWithFormat(const NumericFormat& format, const Str255& text, double& value) {
  value = 0;
  if (text.empty()) return 0;
  std::string s;
  for (char c : text)
    if (c != ',') s += c;
  int adjustment = 0;
  char affix = char(format.affix);
  if (format.affix != 0) {
    if (affix == '$' && !s.empty() && s.front() == '$') {
      s.erase(0, 1);
      adjustment = 1;
    } else if (!s.empty() && s.back() == affix) {
      s.pop_back();
    }
  }
  size_t end = 0;
  double read = 0;
  if (ScanDecimal(s, end, read) && end == s.size()) {
    value = read;
    return read == HUGE_VAL ? 1 : -1;
  }
  return int8_t(std::min<size_t>(end + size_t(adjustment), 127));
}

void FormatNumberToString(const NumericFormat& format, double value, Str255& text) {
  std::string s;
  if (std::isnan(value)) {
    s = "NAN";
  } else if (std::isinf(value)) {
    s = value < 0 ? "-INF" : "INF";
  } else if (format.style == kFixedNumbers) {
    s = PlainDecimal(value, std::min<int>(format.digits, 300));
    // Too large for a text of 255 characters: the floating form says the same.
    if (s.empty()) s = Scientific(value, 17);
  } else {
    s = Scientific(value, std::clamp<int>(format.digits, 1, 19));
  }
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  if (format.affix == '$') {
    s = "$" + s.substr(0, 254);
  } else if (format.affix != 0 && s.size() < kMaxPString) {
    s += char(format.affix);
  }
  text = s.substr(0, kMaxPString);
}

void SetFormatNumeric(TFormatString& format, const NumericFormat& numeric, bool hasValue) {
  uint8_t b[4] = {numeric.style, numeric.affix, 0, 0};
  PutBigEndian16(b + 2, uint16_t(numeric.digits));
  format.SetAttribute(kFormatNumeric, hasValue ? 4 : 0, b);
}

bool GetFormatNumeric(const TFormatString& format, NumericFormat& numeric, bool& hasValue) {
  uint8_t b[4];
  int32_t length = 4;
  bool present = format.GetAttributeValue(kFormatNumeric, length, b);
  hasValue = present && length == 4;
  if (hasValue) numeric = NumericFormat{b[0], b[1], int16_t(GetBigEndian16(b + 2))};
  return present;
}

IDType NumericStyleChoice(uint8_t style) {
  switch (style) {
    case kFloatingNumbers: return 'flot';
    case kFixedNumbers: return 'fixd';
    case kNumbersAsEntered: return 'none';
    default: return '    ';
  }
}

IDType NumericAffixChoice(uint8_t affix) { return affix == 0 ? ' sgn' : (IDType(' sg') << 8) | affix; }

void NumericStyleFromChoice(IDType choice, uint8_t& style) {
  if (choice == 'none')
    style = kNumbersAsEntered;
  else if (choice == 'flot')
    style = kFloatingNumbers;
  else if (choice == 'fixd')
    style = kFixedNumbers;
}

uint8_t NumericAffixFromChoice(IDType choice) { return choice == ' sgn' ? 0 : uint8_t(choice & 0xFF); }

int16_t NumericDigitsLabelItem(uint8_t style) {
  return style == kFixedNumbers ? 11 : style == kFloatingNumbers ? 12 : 0;
}

Str255 NumericSampleText(const NumericFormat& format, const Str255& sampleText, double sampleValue) {
  if (format.style == kNumbersAsEntered) return sampleText;
  Str255 text;
  FormatNumberToString(format, sampleValue, text);
  return text;
}
