// The numbers that table cells hold as text, read and written with the program's numeric
// formats: numeric cells are checked as typed numbers (style "as entered", no affix), codon
// values and totals use the fixed format with two digits.
#pragma once

#include "platform/core/Types.h"
#include "ui/NumericFormat.h"

// The format numeric cells are checked with, and the one of codon values and totals.
inline constexpr NumericFormat kNumericCellFormat = kDefaultNumericFormat;
inline constexpr NumericFormat kCodonValueFormat{kFixedNumbers, 0, 2};

// A cell's text as the number the cell-value blocks of table files hold: what the cell check
// reads (thousands separators ignored), and 0 for a text that is not wholly a finite number.
float CellTextToFloat(const Str255& text);
