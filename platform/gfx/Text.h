// Fonts and text: measuring and drawing Mac OS Roman text in the current port. In the Symbol font
// (23) the same bytes are that font's Greek letters and signs, drawn with an installed family
// that has them.
//
// Font numbers are the classic ones (systemFont 0 "Chicago", applFont 1, New York 2, Geneva 3,
// Monaco 4, Times 20, Helvetica 21, Courier 22, ...); each classic family is shown with an
// installed family: Geneva and Chicago with DejaVu Sans, New York with DejaVu Serif, Helvetica
// with Liberation Sans, Times with Liberation Serif, Courier with Liberation Mono, Monaco with
// DejaVu Sans Mono, the others with DejaVu Sans. Every installed family also has a number of its
// own (from 1024 up), found by GetFNum from its name and stable while the installed fonts stay
// the same; unknown numbers draw with the application font.
//
// Every character advances by a whole number of pixels, so widths add up exactly: the width of a
// text is the sum of its characters' widths plus the extras. Faces: bold and italic use the
// family's bold and italic fonts; underline draws a line one pixel below the baseline; outline
// draws the glyphs hollow and shadow adds a shadow below-right (1 and 2 extra pixels a character);
// condense takes 1 pixel from and extend adds 1 pixel to every character. SpaceExtra adds to each
// space and CharExtra to each character (both Fixed; the total is rounded once).
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/QDTypes.h"

void TextFont(int16_t font);
void TextFace(StyleParameter face);
// Size in points (= pixels); 0 (and a negative size) means the default size 12. Text is measured
// and drawn at most kMaxTextSize points: a larger size gives that size.
constexpr int16_t kMaxTextSize = 2000;
void TextSize(int16_t size);
// Text transfer mode: srcOr (the default), srcCopy (the character cells are filled with the
// background colour first), srcXor (inverts the glyphs: drawing twice restores), srcBic, their
// not-forms, grayishTextOr, hilite and the arithmetic modes.
void TextMode(int16_t mode);
void SpaceExtra(Fixed extra);
void CharExtra(Fixed extra);
int16_t GetPortTextFont(CGrafPtr port);
Style GetPortTextFace(CGrafPtr port);
int16_t GetPortTextSize(CGrafPtr port);
int16_t GetPortTextMode(CGrafPtr port);

int16_t CharWidth(int16_t ch);
int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount);
int16_t StringWidth(const Str255& s);
// The positions of a text's character edges: positions[0] = 0 and positions[i] the width of the
// first i characters, for i up to count (count + 1 values).
void TextPositions(const void* textBuf, int16_t count, int32_t* positions);
// Draws at the pen on its baseline and moves the pen right by the text's width.
void DrawChar(int16_t ch);
void DrawString(const Str255& s);
void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount);
// Draws the text turned a quarter turn counter-clockwise, reading upwards: its baseline starts at
// the point and runs up. The pen does not move. Recorded in pictures as a bitmap.
void DrawTextRotated90(const void* textBuf, int16_t byteCount, Point baselineStart);

void GetFontInfo(FontInfo* info);
// The metrics of a font at a size and face; the result stays valid until the next call.
FMOutput* FMSwapFont(const FMInput* input);

// Font numbers and names (names are Mac OS Roman; lookups ignore case). GetFNum answers 0 for a
// name it does not know; GetFontName answers an empty name for a number it does not know.
void GetFNum(const Str255& name, int16_t* familyID);
void GetFontName(int16_t familyID, Str255& name);
// Whether the number names a font that can be shown (a classic family or an installed one).
bool RealFont(int16_t fontNum, int16_t size);
int16_t GetAppFont();      // applFont's number (1)
int16_t GetSysFont();      // systemFont's number (0)
int16_t GetDefFontSize();  // 12
// The installed family that shows a font number (for the Qt layer and for exports).
std::string GetInstalledFamilyForFont(int16_t familyID);
// Which characters a font's bytes are: Mac OS Roman, except the Symbol font (23), whose bytes are
// Greek letters and signs (TextUtils.h). The Symbol font is shown with an installed family that
// has those characters.
enum class FontEncoding : uint8_t { kMacRoman, kSymbol };
FontEncoding GetFontEncoding(int16_t familyID);
char32_t FontCharToUnicode(int16_t familyID, uint8_t c);
// The names a font menu lists: the classic family names, then the installed families.
std::vector<std::string> ListFontFamilies();

// The outline-font preference (every font here is an outline font; the preference is kept so
// that callers can save and restore it).
void SetOutlinePreferred(bool outlinePreferred);
bool GetOutlinePreferred();
