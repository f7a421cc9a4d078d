// Text in the program's stored data is Mac OS Roman. This unit converts it to and from UTF-8 at
// the platform's edges and compares, folds and converts it the way the classic text utilities did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Mac OS Roman <-> UTF-8. Characters that Mac OS Roman lacks become the replacement byte.
std::string MacRomanToUTF8(std::string_view macRoman);
std::string UTF8ToMacRoman(std::string_view utf8, char replacement = '?');
char32_t MacRomanToUnicode(uint8_t c);
// The Mac OS Roman byte of a code point, or -1 when it has none.
int UnicodeToMacRoman(char32_t c);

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
