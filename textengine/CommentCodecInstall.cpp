// The comment codec's side that knows the program's fonts by number; kept apart from the engine's
// records, whose font record shares its name with the drawing library's.
#include "platform/gfx/Text.h"
#include "textengine/CommentCodec.h"

Handle MakeStyledCommentData(const std::string& text, const CommentStyle& style) {
  Str255 fontName;
  GetFontName(style.font, fontName);
  return MakeStyledCommentDataInFont(text, fontName, style);
}

void InstallTextEngineCommentCodec() {
  InstallStyledCommentCodec(MakeStyledCommentData, StyledCommentPlainText);
}
