/*
 * Turns cell text into a float, with 0 for anything unusable.
 */
#include "tables/TableNumbers.h"

#include <cmath>

float CellTextToFloat(const Str255& text) {
  double value = 0;
  if (ParseNumberWithFormat(kNumericCellFormat, text, value) != -1 || !std::isfinite(value))
    return 0.0f;
  return float(value);
}
