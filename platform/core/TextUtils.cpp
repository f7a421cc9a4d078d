#include "TextUtils.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

#include <unicode/uchar.h>

namespace {

// Code points of Mac OS Roman 0x80..0xFF.
constexpr char32_t kHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

struct Tables {
  std::array<uint8_t, 256> upper{}, lower{}, base{};
  std::array<bool, 256> letter{};
  std::unordered_map<char32_t, uint8_t> fromUnicode;
  Tables() {
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = base[i] = uint8_t(i);
    for (int c = 'a'; c <= 'z'; ++c) {
      upper[c] = uint8_t(c - 32);
      lower[c - 32] = uint8_t(c);
      letter[c] = letter[c - 32] = true;
    }
    // Upper/lower pairs of the accented letters.
    const uint8_t pairs[][2] = {{0x80, 0x8A}, {0x81, 0x8C}, {0x82, 0x8D}, {0x83, 0x8E}, {0x84, 0x96},
                                {0x85, 0x9A}, {0x86, 0x9F}, {0xCB, 0x88}, {0xCC, 0x8B}, {0xCD, 0x9B},
                                {0xCE, 0xCF}, {0xD9, 0xD8}, {0xE5, 0x89}, {0xE6, 0x90}, {0xE7, 0x87},
                                {0xE8, 0x91}, {0xE9, 0x8F}, {0xEA, 0x92}, {0xEB, 0x94}, {0xEC, 0x95},
                                {0xED, 0x93}, {0xEE, 0x97}, {0xEF, 0x99}, {0xF1, 0x98}, {0xF2, 0x9C},
                                {0xF3, 0x9E}, {0xF4, 0x9D}, {0xAE, 0xBE}, {0xAF, 0xBF}};
    for (auto& p : pairs) {
      upper[p[1]] = p[0];
      lower[p[0]] = p[1];
      letter[p[0]] = letter[p[1]] = true;
    }
    letter[0xA7] = letter[0xF5] = true;  // ß, dotless i
    // Letters without their marks.
    const char* bases =
        "AACENOUaaaaaaceeeeiiiinooooouuuu";  // 0x80..0x9F
    for (int i = 0; i < 32; ++i) base[0x80 + i] = uint8_t(bases[i]);
    const std::pair<uint8_t, char> more[] = {
        {0xCB, 'A'}, {0xCC, 'A'}, {0xCD, 'O'}, {0xD8, 'y'}, {0xD9, 'Y'}, {0xE5, 'A'}, {0xE6, 'E'},
        {0xE7, 'A'}, {0xE8, 'E'}, {0xE9, 'E'}, {0xEA, 'I'}, {0xEB, 'I'}, {0xEC, 'I'}, {0xED, 'I'},
        {0xEE, 'O'}, {0xEF, 'O'}, {0xF1, 'O'}, {0xF2, 'U'}, {0xF3, 'U'}, {0xF4, 'U'}, {0xAF, 'O'},
        {0xBF, 'o'}, {0xF5, 'i'}};
    for (auto& m : more) base[m.first] = uint8_t(m.second);
    for (int i = 0; i < 128; ++i) fromUnicode.emplace(char32_t(i), uint8_t(i));
    for (int i = 0; i < 128; ++i) fromUnicode.emplace(kHigh[i], uint8_t(0x80 + i));
    fromUnicode.emplace(0x00A4, 0xDB);  // the currency sign had the euro's place before 8.5
    fromUnicode.emplace(0x03BC, 0xB5);  // Greek mu
    fromUnicode.emplace(0x2126, 0xBD);  // ohm sign
  }
};

const Tables& T() {
  static const Tables tables;
  return tables;
}


// What the Symbol font shows at 0x20..0xFF (Apple's mapping of the font). Its own glyph pieces
// (brackets, extenders) are the Unicode pieces, the arrow extenders lines of box drawing and the
// angle brackets the mathematical ones, all of which the installed family that shows the font has;
// its serif and sans-serif copies of the registered, copyright and trade mark signs are those
// signs. 0 marks the bytes the font leaves empty.
constexpr char32_t kSymbol[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x2502, 0x2500, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
    0x23A7, 0x23A8, 0x23A9, 0x23AA, 0xF8FF, 0x27E9, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0};

// Code points the Symbol font shows that Mac OS Roman lacks, to their bytes (the first byte of
// a character the font shows twice).
const std::unordered_map<char32_t, uint8_t>& SymbolBytes() {
  static const std::unordered_map<char32_t, uint8_t> bytes = [] {
    std::unordered_map<char32_t, uint8_t> map;
    for (int c = 0x20; c <= 0xFF; ++c)
      if (const char32_t u = kSymbol[c - 0x20]; u != 0) map.emplace(u, uint8_t(c));
    return map;
  }();
  return bytes;
}

// The Mac OS Roman byte that is exactly the character (not a look-alike such as the micro sign
// for the Greek mu), or -1.
int ExactMacRoman(char32_t c) {
  const int m = UnicodeToMacRoman(c);
  return m >= 0 && MacRomanToUnicode(uint8_t(m)) == c ? m : -1;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

char32_t MacRomanToUnicode(uint8_t c) { return c < 0x80 ? char32_t(c) : kHigh[c - 0x80]; }

int UnicodeToMacRoman(char32_t c) {
  if (c < 0x80) return int(c);  // ASCII is itself
  auto it = T().fromUnicode.find(c);
  return it == T().fromUnicode.end() ? -1 : it->second;
}

std::string MacRomanToUTF8(std::string_view macRoman) {
  std::string out;
  out.reserve(macRoman.size());
  for (char ch : macRoman) AppendUTF8(out, MacRomanToUnicode(uint8_t(ch)));
  return out;
}

void AppendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

bool IsValidUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = uint8_t(s[i]);
    const size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    if (more == 4 || i + more >= s.size() + (more == 0 ? 1 : 0)) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

std::string MacRomanFromTextFile(std::string_view bytes) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 0x80; });
  if (ascii || !IsValidUTF8(bytes)) return std::string(bytes);
  return UTF8ToMacRoman(bytes);
}

char32_t DecodeUTF8(std::string_view utf8, size_t& i) {
  constexpr char32_t kInvalid = 0xFFFD;
  const uint8_t b = uint8_t(utf8[i]);
  char32_t c;
  size_t n;
  if (b < 0x80) {
    c = b;
    n = 1;
  } else if ((b & 0xE0) == 0xC0) {
    c = b & 0x1F;
    n = 2;
  } else if ((b & 0xF0) == 0xE0) {
    c = b & 0x0F;
    n = 3;
  } else if ((b & 0xF8) == 0xF0) {
    c = b & 0x07;
    n = 4;
  } else {
    ++i;
    return kInvalid;
  }
  bool ok = i + n <= utf8.size();
  for (size_t k = 1; ok && k < n; ++k) {
    const uint8_t cb = uint8_t(utf8[i + k]);
    if ((cb & 0xC0) != 0x80) ok = false;
    else c = (c << 6) | (cb & 0x3F);
  }
  if (!ok) {
    ++i;
    return kInvalid;
  }
  i += n;
  return c;
}

std::string UTF8ToMacRoman(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // ASCII, most of any text and all of a pasted sequence, is itself in both.
    if (uint8_t(utf8[i]) < 0x80) {
      out.push_back(utf8[i++]);
      continue;
    }
    const int m = UnicodeToMacRoman(DecodeUTF8(utf8, i));
    out.push_back(m < 0 ? replacement : char(m));
  }
  return out;
}

char32_t SymbolToUnicode(uint8_t c) {
  if (c < 0x20) return c;
  const char32_t u = kSymbol[c - 0x20];
  // The bytes the font leaves empty show as the same bytes of other text.
  return u != 0 ? u : MacRomanToUnicode(c);
}

int UnicodeToSymbol(char32_t c) {
  const auto it = SymbolBytes().find(c);
  return it == SymbolBytes().end() ? -1 : it->second;
}

int SymbolByteOfTypedCharacter(std::string_view utf8) {
  size_t at = 0;
  const char32_t typed = utf8.empty() ? 0 : DecodeUTF8(utf8, at);
  // One character beyond ASCII that is not exactly a Mac OS Roman byte.
  if (at != utf8.size() || typed < 0x80 || ExactMacRoman(typed) >= 0) return -1;
  return UnicodeToSymbol(typed);
}

StoredText UTF8ToStoredText(std::string_view utf8) {
  StoredText out;
  out.text.reserve(utf8.size());
  int32_t line = 1;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = DecodeUTF8(utf8, i);
    if (c == '\n' || (c == '\r' && (i >= utf8.size() || utf8[i] != '\n'))) ++line;
    // Mac OS Roman first, exactly; then the Symbol font; then a Mac OS Roman look-alike.
    int byte = ExactMacRoman(c);
    const bool symbol = byte < 0 && (byte = UnicodeToSymbol(c)) >= 0;
    if (byte < 0) byte = c == 0xFFFD ? -1 : UnicodeToMacRoman(c);
    if (byte < 0) {
      if (out.leftOutCount++ == 0) out.firstLeftOutLine = line;
      if (out.leftOut.find(c) == std::u32string::npos) out.leftOut.push_back(c);
      continue;
    }
    const auto offset = int32_t(out.text.size());
    out.text.push_back(char(byte));
    if (!symbol) continue;
    if (!out.symbolRuns.empty() && out.symbolRuns.back().end == offset) out.symbolRuns.back().end = offset + 1;
    else out.symbolRuns.push_back(TextRun{offset, offset + 1});
  }
  return out;
}

std::string StoredTextToUTF8(std::string_view macRoman, const std::vector<TextRun>& symbolRuns) {
  std::string out;
  out.reserve(macRoman.size());
  size_t run = 0;
  for (size_t i = 0; i < macRoman.size(); ++i) {
    while (run < symbolRuns.size() && size_t(std::max(symbolRuns[run].end, 0)) <= i) ++run;
    const bool symbol = run < symbolRuns.size() && size_t(std::max(symbolRuns[run].start, 0)) <= i;
    const auto byte = uint8_t(macRoman[i]);
    AppendUTF8(out, symbol ? SymbolToUnicode(byte) : MacRomanToUnicode(byte));
  }
  return out;
}

namespace {

// The character's Unicode name as a message says it ("superscript six", "cjk unified
// ideograph-4E2D"): words of letters in lower case, words with digits as they are. Empty for a
// character without a name (unassigned, private use, controls).
std::string CharacterName(char32_t c) {
  char name[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_charName(UChar32(c), U_UNICODE_CHAR_NAME, name, int32_t(sizeof name), &status);
  if (U_FAILURE(status) || length <= 0 || size_t(length) >= sizeof name) return {};
  std::string text(name, size_t(length));
  size_t wordStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ' && text[i] != '-') continue;
    const auto word = text.begin() + std::ptrdiff_t(wordStart);
    const auto end = text.begin() + std::ptrdiff_t(i);
    if (std::none_of(word, end, [](char ch) { return ch >= '0' && ch <= '9'; }))
      std::transform(word, end, word, [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; });
    wordStart = i + 1;
  }
  return text;
}

}  // namespace

// Each character by its Unicode name and its code: "snowman (U+2603), grinning face (U+1F600)";
// the code alone for a character without a name.
std::string DescribeCodePoints(std::u32string_view characters) {
  std::string out;
  for (const char32_t c : characters) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    if (!out.empty()) out += ", ";
    // Mac OS Roman cannot show the character itself (that is why it is named): its name says
    // what it looks like, the code finds it in a character table.
    const std::string name = CharacterName(c);
    out += name.empty() ? std::string(code) : name + " (" + code + ")";
  }
  return out;
}

uint8_t MacRomanToUpper(uint8_t c) { return T().upper[c]; }
uint8_t MacRomanToLower(uint8_t c) { return T().lower[c]; }
uint8_t MacRomanStripDiacritic(uint8_t c) { return T().base[c]; }
bool MacRomanIsLetter(uint8_t c) { return T().letter[c]; }
bool MacRomanIsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

std::string MacRomanUpperString(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(MacRomanToUpper(uint8_t(c)));
  return out;
}

std::string MacRomanLowerString(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(MacRomanToLower(uint8_t(c)));
  return out;
}

namespace {
uint8_t Fold(uint8_t c, bool caseSensitive, bool diacriticSensitive) {
  if (!diacriticSensitive) c = MacRomanStripDiacritic(c);
  if (!caseSensitive) c = MacRomanToUpper(c);
  return c;
}
}  // namespace

int RelString(std::string_view a, std::string_view b, bool caseSensitive, bool diacriticSensitive) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = Fold(uint8_t(a[i]), caseSensitive, diacriticSensitive);
    uint8_t y = Fold(uint8_t(b[i]), caseSensitive, diacriticSensitive);
    if (x != y) return x < y ? -1 : 1;
  }
  return Sign(int(a.size()) - int(b.size()));
}

bool EqualString(std::string_view a, std::string_view b, bool caseSensitive,
                 bool diacriticSensitive) {
  return a.size() == b.size() && RelString(a, b, caseSensitive, diacriticSensitive) == 0;
}

int CompareText(std::string_view a, std::string_view b) {
  int r = RelString(a, b, false, false);
  if (r != 0) return r;
  r = RelString(a, b, false, true);
  if (r != 0) return r;
  return RelString(a, b, true, true);
}

std::string NumToString(int32_t n) { return std::to_string(n); }

int32_t StringToNum(std::string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  v = negative ? -v : v;
  if (v > INT32_MAX) v = INT32_MAX;
  return int32_t(v);
}

std::string TruncatePString(std::string_view s, size_t n) {
  return std::string(s.substr(0, std::min(s.size(), n)));
}

std::string SubstituteParams(std::string_view text, const std::string params[4]) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      out += params[text[i + 1] - '0'];
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}
