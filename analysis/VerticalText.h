// Vertical text: the title of a vertical axis, turned a quarter turn counter-clockwise so that it
// reads from bottom to top, fitted into its rectangle and justified along it.
//
// On the screen and when printing the text is drawn turned, smoothed like any text. Into a
// picture (the clipboard, exports, a figure's cached picture) it goes as picture text between the
// rotation comments (150 text begin with the angle 270, 154 the rotation centre, 151 text end),
// drawn with an empty clip, followed by a 1-bit bitmap of the turned text: a reader that knows the
// comments draws the text turned (this program's replay and its printing do, so labels stay
// smooth at every scale) and skips the bitmap; one that ignores them shows the bitmap.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "platform/gfx/QDTypes.h"


// Draws the text turned, fitted and justified (0 default and -2 left, 1 centre, -1 right) in
// the rectangle of the current port, with the port's font. The outline-font preference is set
// to the flag for the call. An empty text draws nothing.
void DrawVerticalText(const Str255& text, const Rect& rect, int16_t justification, bool outline);
// Shortens the text from its end until its width fits the rectangle's height; answers where its
// baseline starts (it runs upwards from there).
int16_t FitVerticalText(Str255& text, const Rect& rect, int16_t justification);

// A 1-bit bitmap of the text turned a quarter turn counter-clockwise: rows of rowBytes bytes,
// (h + 7) / 8 with h the line height, and rows = width + 7 rounded down to a multiple of 8.
struct CRotatedTextBitmap {
  int16_t rowBytes = 0;
  int16_t rows = 0;
  std::vector<uint8_t> bits;
  bool IsSet(int32_t row, int32_t column) const {
    return (bits[size_t(row) * size_t(rowBytes) + size_t(column / 8)] & (0x80 >> (column % 8))) != 0;
  }
};
CRotatedTextBitmap MakeRotatedTextBitmap(const Str255& text);
