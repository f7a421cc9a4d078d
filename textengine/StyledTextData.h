// One plain text in one style as the engine's stored document, and back: the form in which the
// program keeps short styled notes (the comments of its Get-Info models) as bytes.
//
// Stored form (big-endian): int32 end position (the byte offset just past the data, counted from
// the start of the bytes), then the engine's keyed data with the keys of the program's text
// object (kTextObjectKeys).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Handles.h"
#include "platform/core/Types.h"

// The one style of such a text: face bits (bit n sets style attribute n), point size and colour.
struct PlainTextStyle {
  int16_t face = 0;
  int16_t size = 9;
  RGBColor color;
};

// A new handle (the caller's) holding a document with the text (Mac OS Roman) in the style, its
// font named by fontName (an empty name keeps the engine's default font). An empty text stores
// the style as the document's default style.
Handle MakeStyledTextData(const std::string& text, const std::string& fontName,
                          const PlainTextStyle& style);
// The plain text of stored bytes. Bytes that are not a whole stored document fail with
// badFileFormat (memFullErr when the engine runs out of memory); nothing is left behind.
std::string StyledTextDataPlainText(Handle data);
