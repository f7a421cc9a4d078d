// Reading and writing the numbers that table cells hold as text.
//
// A cell's number is read the way the program's numeric formats read typed numbers: commas
// (thousands separators) are ignored, a '$' in front or the format's suffix character at the end
// is dropped, and the rest must read wholly as a decimal number. The result is the numeric
// format's status: -1 a finite number was read, 1 plus infinity, 0 an empty text, otherwise the
// position (from 0) at which reading stopped.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Types.h"

int8_t ParseTableNumber(const Str255& text, uint8_t suffix, double& value);
// A cell's whole text read as a plain decimal number (no commas, no affix), 0 when it is not one.
// This is how the cell-value blocks of table files read their cells.
float CellTextToFloat(const Str255& text);
// Fixed-point text with the given number of digits after the point ("12.50").
Str255 FormatFixedNumber(double value, int digits);
