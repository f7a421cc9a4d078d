// How numbers are shown: a style (floating, fixed or none), a number of digits and an affix
// character ('$' in front, any other character behind), and the two conversions between text and
// numbers that every numeric display of the program uses.
//
// The record is 4 bytes: uint8 style, uint8 affix, int16 digits. Inside a format value
// (kFormatNumeric) the digits are big-endian.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

class TFormatString;

enum : uint8_t {
  kFloatingNumbers = 0,  // digits = significant digits, scientific form
  kFixedNumbers = 1,     // digits = digits after the point
  kNumbersAsEntered = 2, // the text is shown as entered, not reformatted
};

struct NumericFormat {
  uint8_t style = kNumbersAsEntered;
  uint8_t affix = 0;
  int16_t digits = 3;
  friend bool operator==(const NumericFormat&, const NumericFormat&) = default;
};

// The initial format of table grids, the start value of the format dialogs and the format of the
// fixed items of the numeric-format menu.
inline constexpr NumericFormat kDefaultNumericFormat{kNumbersAsEntered, 0, 3};

// Reads a number from a text. Answers -1 when a number was read (also minus infinity), 1 for plus
// infinity, otherwise the position (from 0) at which reading stopped; value is 0 whenever the
// answer is not -1 or 1. Commas are ignored anywhere; a '$' affix may lead the text, any other
// affix may end it. An empty text answers 0.
int8_t ParseNumberWithFormat(const NumericFormat& format, const Str255& text, double& value);
// Writes a number: scientific with the format's significant digits (floating), or plain decimal
// with its digits after the point (fixed), rounded to nearest; blanks removed; the affix added.
// Callers show the text as entered for the style kNumbersAsEntered and do not call this.
void FormatNumberToString(const NumericFormat& format, double value, Str255& text);

// The format as attribute kFormatNumeric of a format value.
void SetFormatNumeric(TFormatString& format, const NumericFormat& numeric, bool hasValue = true);
bool GetFormatNumeric(const TFormatString& format, NumericFormat& numeric, bool& hasValue);

// What the numeric-format dialog shows for a format: the choice of the style cluster ('flot',
// 'fixd', 'none', four blanks for another style), the choice of the affix cluster (' sgn' for
// none, else blank, 's', 'g' and the character), and back. An unknown style choice leaves the
// style as it was; an affix choice of ' sgn' is no affix (so the affix 'n' reads back as none).
IDType NumericStyleChoice(uint8_t style);
IDType NumericAffixChoice(uint8_t affix);
void NumericStyleFromChoice(IDType choice, uint8_t& style);
uint8_t NumericAffixFromChoice(IDType choice);
// The item of string list 9107 that labels the digits field: 11 for fixed, 12 for floating, 0 for
// another style (the label is then dimmed).
int16_t NumericDigitsLabelItem(uint8_t style);
// The dialog's sample: the sample text as entered for style 2, else the sample value formatted.
Str255 NumericSampleText(const NumericFormat& format, const Str255& sampleText, double sampleValue);
