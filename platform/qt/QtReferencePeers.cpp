/*
 * Each of the three classes keeps its Qt objects in an Impl behind the header, so callers pass
 * plain values and get plain numbers back. The canvas holds an image and prepared strings: text
 * must be set before it is drawn, and shapes, text and pixel reads share that image. The font
 * answers from metrics built once. The text document keeps a caret, a window image and a scroll
 * offset between calls: filling drops the caret, showing the window fixes the scroll, and each
 * redraw paints with those stored values.
 */
#include "platform/qt/QtReferencePeers.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

#include "platform/qt/QtPlatform.h"

namespace {

// Fonts and images need the application object; the Qt layer's own start-up makes it (and its
// font backend) when nothing has yet.
void EnsureReferenceApplication() {
  if (QCoreApplication::instance() == nullptr) InitQtPlatformForTests();
}

// The face is a pair of bits, so BoldItalic (3) passes both tests and Plain (0) neither. Qt
// refuses a pixel size of zero or less, hence the floor of 1.
QFont ReferenceQFont(const std::string& family, int pixelSize, ReferenceFace face) {
  QFont f(QString::fromStdString(family));
  f.setPixelSize(std::max(1, pixelSize));
  f.setBold((uint8_t(face) & uint8_t(ReferenceFace::Bold)) != 0);
  f.setItalic((uint8_t(face) & uint8_t(ReferenceFace::Italic)) != 0);
  return f;
}

// A point outside the image, or any point of a null image, reads as white. The mask drops the
// alpha byte that pixel() returns on top, so black 0xFF000000 comes back as 0.
uint32_t ReferencePixelAt(const QImage& image, int x, int y) {
  if (!image.valid(x, y)) return 0xFFFFFF;
  return uint32_t(image.pixel(x, y)) & 0xFFFFFFu;
}

}  // namespace

// --- Canvas ---------------------------------------------------------------------------------

struct CQtReferenceCanvas::Impl {
  QImage image;
  QFont font;
  std::vector<QString> lines;
};

CQtReferenceCanvas::CQtReferenceCanvas(int width, int height) : fImpl(std::make_unique<Impl>()) {
  EnsureReferenceApplication();
  // An image with a zero side would be null and no painter could open on it, so each side is at
  // least one pixel.
  fImpl->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  fImpl->image.fill(Qt::white);
}

CQtReferenceCanvas::~CQtReferenceCanvas() = default;

void CQtReferenceCanvas::DrawShapes(const std::vector<ReferenceShape>& shapes, ReferenceColor fill,
                                    int cornerRadius) {
  const QColor colour(fill.red, fill.green, fill.blue);
  QPainter p(&fImpl->image);
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const ReferenceShape& s : shapes) {
    // Right and bottom are exclusive: left 10 and right 20 give a width of 10, pixels 10 to 19.
    // The frame's rectangle is 9 wide, and its outline again ends on pixel 19.
    const QRect r(s.left, s.top, s.right - s.left, s.bottom - s.top);
    // A one-pixel pen draws a rectangle's outline one pixel wider and taller than the rectangle:
    // the frame's rectangle is one smaller so that the frame stays inside the shape.
    const QRect inner(s.left, s.top, s.right - s.left - 1, s.bottom - s.top - 1);
    switch (s.kind) {
      case ReferenceShapeKind::Rectangle: p.fillRect(r, colour); break;
      case ReferenceShapeKind::Oval:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(r);
        break;
      case ReferenceShapeKind::RoundedRectangle:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(r, cornerRadius, cornerRadius);
        break;
    }
    // The painter keeps its state from shape to shape. The pen must come back after a fill made
    // without one, and the brush must go, or the frame would fill the shape again in whatever
    // brush was left.
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    switch (s.kind) {
      case ReferenceShapeKind::Rectangle: p.drawRect(inner); break;
      case ReferenceShapeKind::Oval: p.drawEllipse(inner); break;
      case ReferenceShapeKind::RoundedRectangle: p.drawRoundedRect(inner, cornerRadius, cornerRadius); break;
    }
  }
}

void CQtReferenceCanvas::SetTextLines(const std::vector<std::string>& lines, const std::string& family,
                                      int pixelSize) {
  fImpl->font = ReferenceQFont(family, pixelSize, ReferenceFace::Plain);
  fImpl->lines.clear();
  fImpl->lines.reserve(lines.size());
  for (const std::string& l : lines) fImpl->lines.push_back(QString::fromLatin1(l.data(), qsizetype(l.size())));
}

void CQtReferenceCanvas::DrawTextLines(int left, int firstBaseline, int lineStep) {
  QPainter p(&fImpl->image);
  p.setFont(fImpl->font);
  p.setPen(Qt::black);
  const int bottom = fImpl->image.height();
  int y = firstBaseline;
  for (const QString& line : fImpl->lines) {
    p.drawText(left, y, line);
    y += lineStep;
    // With height 100, first baseline 20 and step 30, lines land on 20, 50 and 80; 110 is past the
    // bottom, so the fourth goes to 20 again, over the first. A baseline equal to the height is
    // still used.
    if (y > bottom) y = firstBaseline;
  }
}

uint32_t CQtReferenceCanvas::Pixel(int x, int y) const { return ReferencePixelAt(fImpl->image, x, y); }

// --- Font -----------------------------------------------------------------------------------

struct CQtReferenceFont::Impl {
  explicit Impl(const QFont& font) : metrics(font) {}
  QFontMetricsF metrics;
};

CQtReferenceFont::CQtReferenceFont(const std::string& family, int pixelSize, ReferenceFace face) {
  EnsureReferenceApplication();
  // Impl measures its font as it is constructed, so it is made here, after the application exists,
  // and not in an initialiser list.
  fImpl = std::make_unique<Impl>(ReferenceQFont(family, pixelSize, face));
}

CQtReferenceFont::~CQtReferenceFont() = default;

double CQtReferenceFont::Ascent() const { return fImpl->metrics.ascent(); }
double CQtReferenceFont::Descent() const { return fImpl->metrics.descent(); }
double CQtReferenceFont::Leading() const { return fImpl->metrics.leading(); }
double CQtReferenceFont::MaxWidth() const { return fImpl->metrics.maxWidth(); }
double CQtReferenceFont::Advance(char16_t c) const { return fImpl->metrics.horizontalAdvance(QChar(c)); }

// --- Text document --------------------------------------------------------------------------

struct CQtReferenceTextDocument::Impl {
  std::string family;
  QTextDocument doc;
  // Empty until a caret is placed; Type and ShowCaretInWindow then put it at the end of the text.
  std::optional<QTextCursor> caret;
  QImage window;
  int pageLeft = 0;
  qreal scrollTop = 0;

  // For the text "abc" Qt counts 4 characters, so positions 0 to 3 are allowed and 9 becomes 3,
  // just after the c.
  int ClampedPosition(int position) const {
    // The document's closing paragraph end is not a place to type at.
    return std::clamp(position, 0, std::max(0, doc.characterCount() - 1));
  }
};

CQtReferenceTextDocument::CQtReferenceTextDocument(const std::string& family, int pageWidth, int pageHeight)
    : fImpl(std::make_unique<Impl>()) {
  EnsureReferenceApplication();
  fImpl->family = family;
  fImpl->doc.setDocumentMargin(0);
  fImpl->doc.setDefaultFont(ReferenceQFont(family, 12, ReferenceFace::Plain));
  fImpl->doc.setPageSize(QSizeF(pageWidth, pageHeight));
}

CQtReferenceTextDocument::~CQtReferenceTextDocument() = default;

void CQtReferenceTextDocument::Fill(const std::vector<ReferenceParagraph>& paragraphs) {
  fImpl->caret.reset();
  fImpl->doc.clear();
  QTextCursor cursor(&fImpl->doc);
  // The edit block groups the insertions, so the layout hears of one change at its end and not of
  // one for each run.
  cursor.beginEditBlock();
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const ReferenceParagraph& paragraph = paragraphs[i];
    for (const ReferenceTextRun& run : paragraph.runs) {
      QTextCharFormat format;
      format.setFont(ReferenceQFont(fImpl->family, run.pixelSize, run.face));
      cursor.insertText(QString::fromLatin1(run.text.data(), qsizetype(run.text.size())), format);
    }
    QTextBlockFormat block;
    block.setAlignment(paragraph.alignment == ReferenceAlignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft);
    // A block made by insertBlock inherits the format of the one before, so the alignment is set
    // for left paragraphs too; otherwise they would stay centred after a centred one.
    cursor.setBlockFormat(block);
    // A cleared document already has one block, so three paragraphs need only two insertions, and
    // an empty list leaves one empty block.
    if (i + 1 < paragraphs.size()) cursor.insertBlock();
  }
  cursor.endEditBlock();
  // The size itself is not wanted: Qt lays out lazily, and asking for it forces the layout to run
  // to the end.
  fImpl->doc.documentLayout()->documentSize();
}

int CQtReferenceTextDocument::CharacterCount() const { return fImpl->doc.characterCount(); }

int CQtReferenceTextDocument::PageCount() const { return fImpl->doc.pageCount(); }

std::string CQtReferenceTextDocument::PlainText() const { return fImpl->doc.toPlainText().toStdString(); }

ReferenceAlignment CQtReferenceTextDocument::AlignmentAt(int position) const {
  const QTextBlock block = fImpl->doc.findBlock(fImpl->ClampedPosition(position));
  return (block.blockFormat().alignment() & Qt::AlignHCenter) != 0 ? ReferenceAlignment::Centre
                                                                    : ReferenceAlignment::Left;
}

void CQtReferenceTextDocument::LayOutAgain() {
  fImpl->doc.markContentsDirty(0, fImpl->doc.characterCount());
  fImpl->doc.documentLayout()->documentSize();
}

void CQtReferenceTextDocument::PlaceCaret(int position) {
  fImpl->caret.emplace(&fImpl->doc);
  fImpl->caret->setPosition(fImpl->ClampedPosition(position));
}

void CQtReferenceTextDocument::Type(char c) {
  if (!fImpl->caret) PlaceCaret(fImpl->doc.characterCount() - 1);
  fImpl->caret->insertText(QString(QChar::fromLatin1(c)));
  fImpl->doc.documentLayout()->documentSize();
}

void CQtReferenceTextDocument::ShowCaretInWindow(int width, int height, int pageLeft, int marginAbove) {
  if (!fImpl->caret) PlaceCaret(fImpl->doc.characterCount() - 1);
  fImpl->window = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  fImpl->window.fill(Qt::white);
  fImpl->pageLeft = pageLeft;
  // A paragraph whose top is at 300 with a margin of 40 gives 260, so it appears at 40 in the
  // window. For the first paragraph the value is negative, which moves the page down.
  fImpl->scrollTop = fImpl->doc.documentLayout()->blockBoundingRect(fImpl->caret->block()).top() - marginAbove;
}

void CQtReferenceTextDocument::TypeAndRedraw(char c) {
  if (fImpl->window.isNull()) ShowCaretInWindow(1, 1, 0, 0);
  fImpl->caret->insertText(QString(QChar::fromLatin1(c)));
  QAbstractTextDocumentLayout* layout = fImpl->doc.documentLayout();
  // Taken after the insertion, so the rectangle includes a line that the new character caused to
  // wrap.
  const QRectF changed = layout->blockBoundingRect(fImpl->caret->block());
  QPainter painter(&fImpl->window);
  // The rectangle is in document coordinates, so the painter must be moved before the clip and the
  // fill use it.
  painter.translate(fImpl->pageLeft, -fImpl->scrollTop);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = changed;
  painter.setClipRect(changed);
  // The old text is erased first, since the layout draws glyphs over whatever is there. The
  // context's clip lets the layout pass over other paragraphs; the painter's clip limits the
  // pixels touched.
  painter.fillRect(changed, Qt::white);
  layout->draw(&painter, context);
}

uint32_t CQtReferenceTextDocument::WindowPixel(int x, int y) const { return ReferencePixelAt(fImpl->window, x, y); }
