// The comment codec of the Get-Info models over the engine's plain-text data: the comment style's
// font number becomes the font's name, which the engine's records carry.
#include "app/StyledCommentCodec.h"

#include "platform/gfx/Text.h"
#include "textengine/StyledTextData.h"

Handle MakeStyledCommentDataInFont(const std::string& text, const std::string& fontName,
                                   const CommentStyle& style) {
  return MakeStyledTextData(text, fontName, PlainTextStyle{style.face, style.size, style.color});
}

Handle MakeStyledCommentData(const std::string& text, const CommentStyle& style) {
  Str255 fontName;
  GetFontName(style.font, fontName);
  return MakeStyledCommentDataInFont(text, fontName, style);
}

std::string StyledCommentPlainText(Handle data) { return StyledTextDataPlainText(data); }

void InstallTextEngineCommentCodec() {
  InstallStyledCommentCodec(MakeStyledCommentData, StyledCommentPlainText);
}
