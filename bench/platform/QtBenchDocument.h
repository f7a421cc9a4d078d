// The engine benchmarks' document as a QTextDocument: the same text, the same styles (DejaVu Sans
// at the styles' sizes, bold and italic) and the same centred paragraphs, paginated to the same
// page size, for comparing the engine with Qt's text layout in one run.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <string>

#include "textengine/EngineInternal.h"

inline const char* const kFamily = "DejaVu Sans";

inline QFont FontFor(int size, int face) {
  QFont f(kFamily);
  f.setPixelSize(size);
  f.setBold((face & 1) != 0);
  f.setItalic((face & 2) != 0);
  return f;
}

inline void FillQTextDocument(QTextDocument* doc, StyledDoc source, int pageWidth, int pageHeight) {
  QTextCursor cursor(doc);
  doc->setDocumentMargin(0);
  doc->setDefaultFont(FontFor(12, 0));
  doc->setPageSize(QSizeF(pageWidth, pageHeight));
  std::string text = GetStyledDocText(source, 0, GetStyledDocTextLength(source));
  StyledDocRecord* d = DocRecord(source);
  const RunRecord* styleRuns = RunsOf(d->styleRuns);
  const StyleInfo* styles = StylesOf(source);
  int32_t run = 0;
  int32_t paragraphStart = 0;
  cursor.beginEditBlock();
  for (int32_t start = 0; start < int32_t(text.size());) {
    while (styleRuns[run + 1].start <= start) ++run;
    const StyleInfo& s = styles[styleRuns[run].index];
    const int32_t nextRun = styleRuns[run + 1].start;  // a packed field: copied, not bound
    int32_t end = std::min<int32_t>(nextRun, int32_t(text.size()));
    QTextCharFormat format;
    format.setFont(FontFor(int(GetStylePointSize(source, &s) >> 16),
                           (s.attributes[kAttrBold] != 0 ? 1 : 0) | (s.attributes[kAttrItalic] != 0 ? 2 : 0)));
    std::string piece;
    for (int32_t i = start; i < end; ++i) {
      if (text[size_t(i)] == '\r') {
        cursor.insertText(QString::fromLatin1(piece.data(), int(piece.size())), format);
        piece.clear();
        ParagraphInfo* p = ParagraphInfoAt(source, paragraphStart);
        QTextBlockFormat block;
        block.setAlignment(p->alignment == 1 ? Qt::AlignHCenter : Qt::AlignLeft);
        UnlockRecordArray(DocRecord(source)->paragraphs);
        UnlockRecordArray(DocRecord(source)->paragraphRuns);
        cursor.setBlockFormat(block);
        cursor.insertBlock();
        paragraphStart = i + 1;
      } else {
        piece += text[size_t(i)];
      }
    }
    cursor.insertText(QString::fromLatin1(piece.data(), int(piece.size())), format);
    start = end;
  }
  cursor.endEditBlock();
  doc->documentLayout()->documentSize();
}
