// The Get-Info models' comment codec over the styled-text engine: a comment is the engine's stored
// document of its text in the comment style (app/GeneralInfo.h), made and read through the
// engine's plain-text data (textengine/StyledTextData.h).
#pragma once

#include <string>

#include "app/GeneralInfo.h"
#include "platform/core/Handles.h"

// Stored comment data for the text in the style (its font given by number).
Handle MakeStyledCommentData(const std::string& text, const CommentStyle& style);
// The same with the font given by its name; the style's font number is not used.
Handle MakeStyledCommentDataInFont(const std::string& text, const std::string& fontName,
                                   const CommentStyle& style);
// The plain text of stored comment data (badFileFormat for bytes that are not such data).
std::string StyledCommentPlainText(Handle data);

// Installs the functions above as the Get-Info models' comment codec. The program's start-up
// and the tools that write Get-Info models call it once.
void InstallTextEngineCommentCodec();
