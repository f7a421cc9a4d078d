// Drawing styled text by hand, cursor images and XOR feedback, in the current port with its
// current font.
//
// TextDecorationFlags are the style bits of a text run as the drawers read them. The low seven
// bits are the font's face (bold 0x01 ... extend 0x40) and are applied by the font; the drawers
// act on these:
//   0x4       plain underline, drawn by hand only for a blank stretch (the font underlines text)
//   0x80      double underline: a second line 2 pixels below the first
//   0x100     word underline: under each word only (text runs only)
//   0x200     underlines drawn with the light-gray pen pattern
//   0x400     gray strike-through;  0x800 solid strike-through (wins over 0x400)
//   0x8000    upper case;  0x10000 lower case (only without 0x8000)
//   0x40000   overline: the underline drawn at the top of the text
//   0x80000   box around the run: top and bottom always, the left side with sides bit 0x1, the
//             right side with sides bit 0x2
//   0x100000  reverse: the run's box painted in the foreground colour and the text drawn in the
//             background colour
#pragma once

#include <cstdint>
#include <vector>
#include <string>

#include "platform/core/Types.h"
#include "platform/gfx/QDTypes.h"

using TextDecorationFlags = uint32_t;
enum : TextDecorationFlags {
  kDecorationUnderline = 0x4,
  kDecorationDoubleUnderline = 0x80,
  kDecorationWordUnderline = 0x100,
  kDecorationGrayUnderline = 0x200,
  kDecorationGrayStrike = 0x400,
  kDecorationStrike = 0x800,
  kDecorationUpperCase = 0x8000,
  kDecorationLowerCase = 0x10000,
  kDecorationOverline = 0x40000,
  kDecorationBox = 0x80000,
  kDecorationReverse = 0x100000,
};
// Box sides.
enum : int16_t { kBoxLeftSide = 0x1, kBoxRightSide = 0x2, kBoxBothSides = 0x3 };

constexpr uint8_t kEllipsisChar = 0xC9;

// The width of a range of text; also stored as a float when out is given.
int16_t MeasureText(const void* text, int16_t offset, int16_t length, float* out = nullptr);
// The case change of the flags applied to plain ASCII letters (upper case wins).
void ConvertDecorationCase(std::string& text, TextDecorationFlags flags);
// Draws a run at the pen with its decorations; the pen ends at the run's end.
void DrawDecoratedText(const void* text, int16_t length, TextDecorationFlags flags, int16_t sides);
// The decorations alone, for a run whose glyphs are drawn from the pen's position.
void DrawTextDecorations(const void* text, int16_t length, TextDecorationFlags flags, int16_t sides);
// The decorations of a blank stretch of the width from the pen; the pen ends width further on.
void DrawDecorationsForWidth(int16_t width, TextDecorationFlags flags, int16_t sides);
// The next word of a run from offset: skips characters that are not letters, adds the width of
// what it skipped to penH, moves offset to the word's end and answers the word's width (0 when no
// word is left).
int16_t NextWordExtent(const void* text, int16_t length, int16_t& offset, int16_t& penH);
// One character centred in a cell of the width from the pen; the pen ends at the cell's right edge.
void DrawCenteredChar(uint8_t ch, int16_t width, TextDecorationFlags flags, int16_t sides);
// A string in a rectangle on the baseline rect.top + baselineOffset, placed by the justification
// (0 default, -2 left, 1 centre, -1 right); never moved left of rect.left.
void DrawJustifiedString(const Str255& text, const Rect& rect, int16_t baselineOffset, int16_t justification,
                         TextDecorationFlags flags, bool outlinePreferred);
// The notes of figures that cannot show all they hold (string list 10013; a note of two lines,
// kFigureNoteHeight high, from the item a figure names and the one after it).
constexpr ResID kFigureNoteTexts = 10013;
constexpr int16_t kFigureNoteLines = 2;
constexpr int32_t kFigureNoteHeight = 26;
// The note a figure draws under what it cannot show (a table's rows, a map's residues): the box
// (port coordinates) erased, then each line in Geneva 9 italic, black, flush left 4 pixels in; a
// line the box is too narrow for is shortened with the ellipsis.
void DrawFigureNote(const Rect& box, const std::vector<Str255>& lines);
// Sets the port's text to Geneva of this size and face (the font of figure notes and badges).
void UseGenevaFont(int16_t size, StyleParameter face);

// Shortens a string wider than maxWidth with the ellipsis, keeping its start or its end.
void TruncateStringToWidth(Str255& text, int16_t maxWidth, bool keepStart, bool outlinePreferred);

// The 68-byte 'CURS' record: 16 x 16 image bits, 16 x 16 mask bits (2 bytes a row), hot spot.
struct CursorData {
  uint8_t data[32] = {};
  uint8_t mask[32] = {};
  Point hotSpot;
};
constexpr ResType kCursorResourceType = 'CURS';
// A copy of the resource, or all zeros when there is none (or it is too short).
CursorData GetCursorData(int16_t id);
// The mask, then the image, copied into the port in their modes (a negative mode skips it): with
// the hot spot on the point, or centred in the rectangle.
void DrawCursorImage(int16_t id, Point point, int16_t maskMode, int16_t imageMode);
void DrawCursorCentered(int16_t id, const Rect& rect, int16_t maskMode, int16_t imageMode);

// Paints in XOR with the highlight colour; pen and colours are restored.
void XorPaintRect(const Rect& rect);
void XorPaintRegion(RgnHandle region);
