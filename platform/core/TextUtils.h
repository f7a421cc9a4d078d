// Text in the program's stored data is Mac OS Roman. This unit converts it to and from UTF-8 at
// the platform's edges and compares, folds and converts it the way the classic text utilities did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Mac OS Roman <-> UTF-8. Characters that Mac OS Roman lacks become the replacement byte.
std::string MacRomanToUTF8(std::string_view macRoman);
std::string UTF8ToMacRoman(std::string_view utf8, char replacement = '?');
char32_t MacRomanToUnicode(uint8_t c);
// The Mac OS Roman byte of a code point, or -1 when it has none.
int UnicodeToMacRoman(char32_t c);
// The code point at byte i of UTF-8 text, i moved past it; a byte that starts no well-formed
// character gives U+FFFD and moves i by one.
char32_t DecodeUTF8(std::string_view utf8, size_t& i);
void AppendUTF8(std::string& out, char32_t c);
// Whether the bytes are well-formed UTF-8 (ASCII is).
bool IsValidUTF8(std::string_view bytes);
// Text read from a text file as Mac OS Roman: decoded when it is UTF-8 (as the program writes its
// text files, and as other programs do), else taken as Mac OS Roman already (the text files the
// program's earlier versions wrote).
std::string MacRomanFromTextFile(std::string_view bytes);

// The classic Symbol font (font number 23) shows its bytes as other characters: Greek letters on
// the Latin letters ('a' alpha, 'b' beta, 'g' gamma, 'd' delta, 'k' kappa, 'l' lambda, 'm' mu,
// 'W' Omega...) and mathematical signs, arrows and the card suits above 0x80 (0xB4 the
// multiplication sign). Stored text keeps a character that Mac OS Roman lacks as the byte that
// shows it in a run of that font.
char32_t SymbolToUnicode(uint8_t c);
// The Symbol font byte of a code point, or -1 when the font does not show it.
int UnicodeToSymbol(char32_t c);
// The Symbol font byte of one typed character (UTF-8) that Mac OS Roman lacks but that font shows
// (a Greek letter, the multiplication sign; the Greek mu, which Mac OS Roman only has a
// look-alike of), else -1.
int SymbolByteOfTypedCharacter(std::string_view utf8);

// Byte ranges [start, end) of a text that are set in the Symbol font.
struct TextRun {
  int32_t start = 0;
  int32_t end = 0;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// UTF-8 text made ready for the program's stored text: each character becomes the Mac OS Roman
// byte that is that character, else (a Greek letter, the multiplication sign) the byte that shows
// it in the Symbol font, listed in symbolRuns; what neither holds (a Chinese character, an emoji)
// is left out and counted. Characters keep their order; adjacent Symbol bytes share one run.
struct StoredText {
  std::string text;
  std::vector<TextRun> symbolRuns;
  std::u32string leftOut;  // each character left out, once, in order of first appearance
  int32_t leftOutCount = 0;
  int32_t firstLeftOutLine = 0;  // 1-based line of the first one (lines end at LF or CR)
};
StoredText UTF8ToStoredText(std::string_view utf8);
// Stored text back to UTF-8: the bytes of the Symbol runs as the characters that font shows.
std::string StoredTextToUTF8(std::string_view macRoman, const std::vector<TextRun>& symbolRuns);
// The characters as people can name them: "U+2603, U+1F600".
std::string DescribeCodePoints(std::u32string_view characters);

uint8_t MacRomanToUpper(uint8_t c);
uint8_t MacRomanToLower(uint8_t c);
uint8_t MacRomanStripDiacritic(uint8_t c);  // the letter without its mark ('é' -> 'e')
bool MacRomanIsLetter(uint8_t c);
bool MacRomanIsDigit(uint8_t c);
std::string MacRomanUpperString(std::string_view s);
std::string MacRomanLowerString(std::string_view s);

// Equality with case and marks significant or not.
bool EqualString(std::string_view a, std::string_view b, bool caseSensitive,
                 bool diacriticSensitive);
// Ordering of texts for lists shown to people: letters compare without case and marks first,
// then by marks, then by case. Answers -1, 0 or 1.
int CompareText(std::string_view a, std::string_view b);
// Byte-wise ordering with case and marks significant or folded. Answers -1, 0 or 1.
int RelString(std::string_view a, std::string_view b, bool caseSensitive, bool diacriticSensitive);

// Decimal conversions of the classic toolbox.
std::string NumToString(int32_t n);
int32_t StringToNum(std::string_view s);  // leading sign; stops at the first non-digit

// Cuts a text to at most n bytes.
std::string TruncatePString(std::string_view s, size_t n = 255);

// Text substitution of dialog parameters ^0..^3 in a message.
std::string SubstituteParams(std::string_view text, const std::string params[4]);
