// Styled notes in the engine's stored form: the comments of Get-Info models (sequences, tables,
// figures) are styled-text documents kept as bytes. These functions make such bytes from plain
// text in one style and give back the plain text of stored bytes, so that code below the engine
// (the Get-Info model of app/GeneralInfo.h) can read and write comments through its codec hook.
//
// Stored form (big-endian): int32 end position (the byte offset just past the data, counted from
// the start of the bytes), then the engine's keyed data with the keys of the program's text
// object (kTextObjectKeys).
#pragma once

#include <string>

#include "app/GeneralInfo.h"
#include "platform/core/Handles.h"

// A new handle (the caller's) holding a document with the text (Mac OS Roman) in the style: the
// font named by the style's font number, its face bits, point size and colour. An empty text
// stores the style as the document's default style.
Handle MakeStyledCommentData(const std::string& text, const CommentStyle& style);
// The same with the font given by its name (the engine's records name their fonts; an empty
// name keeps the engine's default font). The style's font number is not used.
Handle MakeStyledCommentDataInFont(const std::string& text, const std::string& fontName,
                                   const CommentStyle& style);
// The plain text of stored comment bytes. Bytes that are not a whole stored document fail with
// badFileFormat (memFullErr when the engine runs out of memory); nothing is left behind.
std::string StyledCommentPlainText(Handle data);

// Installs the two functions above as the Get-Info models' comment codec. The program's start-up
// and the tools that write Get-Info models call it once.
void InstallTextEngineCommentCodec();
