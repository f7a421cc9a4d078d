// The engine benchmarks' document as plain paragraphs for Qt's QTextDocument: the same text, the
// same styles (DejaVu Sans at the styles' sizes, bold and italic) and the same centred paragraphs,
// for comparing the engine with Qt's text layout in one run.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/qt/QtReferencePeers.h"
#include "textengine/EngineInternal.h"

inline const char* const kFamily = "DejaVu Sans";

inline ReferenceFace FaceOf(bool bold, bool italic) {
  return ReferenceFace(uint8_t(bold ? ReferenceFace::Bold : ReferenceFace::Plain) |
                       uint8_t(italic ? ReferenceFace::Italic : ReferenceFace::Plain));
}

// The paragraphs of a document, each split into runs where its style changes. Paragraph ends
// ('\r') are not part of the runs: each ends its paragraph.
inline std::vector<ReferenceParagraph> ReferenceParagraphsOf(StyledDoc source) {
  const std::string text = GetStyledDocText(source, 0, GetStyledDocTextLength(source));
  const int32_t length = int32_t(text.size());
  auto alignmentAt = [&](int32_t offset) {
    if (offset >= length) return ReferenceAlignment::Left;  // the empty paragraph after a final end
    const ParagraphInfo* p = ParagraphInfoAt(source, offset);
    const ReferenceAlignment a = p->alignment == 1 ? ReferenceAlignment::Centre : ReferenceAlignment::Left;
    UnlockRecordArray(DocRecord(source)->paragraphs);
    UnlockRecordArray(DocRecord(source)->paragraphRuns);
    return a;
  };
  std::vector<ReferenceParagraph> paragraphs(1);
  int32_t paragraphStart = 0;
  const RunRecord* styleRuns = RunsOf(DocRecord(source)->styleRuns);
  const StyleInfo* styles = StylesOf(source);
  int32_t run = 0;
  for (int32_t start = 0; start < length;) {
    while (styleRuns[run + 1].start <= start) ++run;
    const StyleInfo& s = styles[styleRuns[run].index];
    const int32_t nextRun = styleRuns[run + 1].start;  // a packed field: copied, not bound
    const int32_t end = std::min(nextRun, length);
    ReferenceTextRun piece{{}, int(GetStylePointSize(source, &s) >> 16),
                           FaceOf(s.attributes[kAttrBold] != 0, s.attributes[kAttrItalic] != 0)};
    for (int32_t i = start; i < end; ++i) {
      if (text[size_t(i)] != '\r') {
        piece.text += text[size_t(i)];
        continue;
      }
      if (!piece.text.empty()) paragraphs.back().runs.push_back(piece);
      piece.text.clear();
      paragraphs.back().alignment = alignmentAt(paragraphStart);
      paragraphs.emplace_back();
      paragraphStart = i + 1;
    }
    if (!piece.text.empty()) paragraphs.back().runs.push_back(std::move(piece));
    start = end;
  }
  paragraphs.back().alignment = alignmentAt(paragraphStart);
  return paragraphs;
}
