// The font backend over Qt's raw fonts: advances rounded to whole pixels, glyphs rendered once
// into coverage images.
#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <cmath>
#include <memory>

#include "platform/gfx/FontBackend.h"
#include "platform/qt/QtFonts.h"

namespace {

// Supplies font faces from three sources: the installed families, the bytes of one font file, or
// up to four files for the styles. Whichever backend is asked, MakeFace ends in a CQtFontFace,
// which holds one raw font at one size. The face computes its metrics once when made, then answers
// advances and coverage images, both through the same glyph lookup.
constexpr const char* kFallbackFamily = "DejaVu Sans";

class CQtFontFace : public MFontFace {
 public:
  CQtFontFace(const QString& family, int16_t size, bool bold, bool italic) {
    QFont font(family);
    // Qt accepts only pixel sizes above zero, so zero or less becomes 1.
    font.setPixelSize(std::max<int>(1, size));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferFullHinting);
    // Keeps Qt from borrowing absent characters from another family; the glyph numbers used below
    // have meaning only within fRaw.
    font.setStyleStrategy(QFont::NoFontMerging);
    fRaw = QRawFont::fromFont(font);
    SetMetrics();
  }
  explicit CQtFontFace(const QRawFont& raw) : fRaw(raw) { SetMetrics(); }

  // Ascent and descent round up so that a line has room for the whole glyph (11.2 gives 12);
  // leading rounds to the nearest pixel.
  void SetMetrics() {
    fMetrics.ascent = int16_t(std::ceil(fRaw.ascent()));
    fMetrics.descent = int16_t(std::ceil(fRaw.descent()));
    fMetrics.leading = int16_t(std::lround(fRaw.leading()));
    fMetrics.widMax = int16_t(std::ceil(fRaw.maxCharWidth()));
  }

  CFontMetrics Metrics() const override { return fMetrics; }

  // Control characters take no room, except the tab, which gets the width of whatever glyph the
  // font has for it.
  int16_t Advance(char32_t c) override {
    if (c < 0x20 && c != '\t') return 0;
    quint32 glyph = Glyph(c);
    QList<QPointF> adv = fRaw.advancesForGlyphIndexes(QList<quint32>{glyph});
    return adv.isEmpty() ? 0 : int16_t(std::lround(adv[0].x()));
  }

  void RenderGlyph(char32_t c, CGlyphImage& out) override {
    out = CGlyphImage{};
    // Blank characters leave the empty image set above; their width still comes from Advance.
    if (c <= 0x20 || c == 0x7F || c == 0xA0) return;
    quint32 glyph = Glyph(c);
    QRectF br = fRaw.boundingRect(glyph);
    if (br.isEmpty()) return;
    // One pixel is added on each side for antialiased edges: bounds from 0.6 to 7.2 give left -1
    // and right 9, a width of 10.
    int left = int(std::floor(br.left())) - 1, top = int(std::floor(br.top())) - 1;
    int right = int(std::ceil(br.right())) + 1, bottom = int(std::ceil(br.bottom())) + 1;
    int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0 || w > 2000 || h > 2000) return;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      // The painter ends with this block, before the pixels are read.
      QPainter p(&img);
      p.setRenderHint(QPainter::TextAntialiasing, true);
      p.setPen(Qt::black);
      QGlyphRun run;
      run.setRawFont(fRaw);
      run.setGlyphIndexes(QList<quint32>{glyph});
      // Moves the glyph's origin so that its box starts at pixel (0, 0): left -1 and top -9 put
      // the origin at (1, 9).
      run.setPositions(QList<QPointF>{QPointF(-left, -top)});
      p.drawGlyphRun(QPointF(0, 0), run);
    }
    out.left = int16_t(left);
    // The sign turns: Qt counts downwards from the baseline, so a top of -9 is stored as 9 rows
    // above it.
    out.top = int16_t(-top);
    out.width = int16_t(w);
    out.height = int16_t(h);
    out.alpha.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      // Only the alpha is kept, as coverage, in rows of exactly w bytes.
      for (int x = 0; x < w; ++x) out.alpha[size_t(y) * size_t(w) + size_t(x)] = uint8_t(qAlpha(row[x]));
    }
  }

 private:
  // Gives glyph 0, the font's glyph for missing characters, when Qt returns none.
  quint32 Glyph(char32_t u) {
    QString s = QString::fromUcs4(&u, 1);
    QList<quint32> g = fRaw.glyphIndexesForString(s);
    return g.isEmpty() ? 0 : g[0];
  }

  QRawFont fRaw;
  CFontMetrics fMetrics;
};

// Every family from the one font of a file.
class CFileFontBackend : public MFontBackend {
 public:
  explicit CFileFontBackend(QByteArray data) : fData(std::move(data)) {}
  bool HasFamily(const std::string&) override { return true; }
  std::vector<std::string> Families() override { return {}; }
  std::unique_ptr<MFontFace> MakeFace(const std::string&, int16_t size, bool, bool) override {
    return std::make_unique<CQtFontFace>(QRawFont(fData, std::max<int>(1, size), QFont::PreferFullHinting));
  }

 private:
  // Kept for the backend's life, since each MakeFace builds a raw font from it at the size asked
  // for.
  QByteArray fData;
};

}  // namespace

std::unique_ptr<MFontBackend> MakeFontFileBackend(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QByteArray data = file.readAll();
  // A trial font at size 12 proves the bytes usable before a backend is made.
  if (!QRawFont(data, 12).isValid()) return nullptr;
  return std::make_unique<CFileFontBackend>(std::move(data));
}

bool CQtFontBackend::HasFamily(const std::string& family) {
  return QFontDatabase::families().contains(QString::fromStdString(family), Qt::CaseInsensitive);
}

std::vector<std::string> CQtFontBackend::Families() {
  std::vector<std::string> out;
  for (const QString& f : QFontDatabase::families()) {
    // Private families are left out of the list, though HasFamily does not filter them.
    if (QFontDatabase::isPrivateFamily(f)) continue;
    out.push_back(f.toStdString());
  }
  return out;
}

std::unique_ptr<MFontFace> CQtFontBackend::MakeFace(const std::string& family, int16_t size, bool bold, bool italic) {
  QString name = HasFamily(family) ? QString::fromStdString(family) : QString(kFallbackFamily);
  return std::make_unique<CQtFontFace>(name, size, bold, italic);
}

CQtFontFileBackend::CQtFontFileBackend(std::string regular, std::string bold, std::string italic,
                                       std::string boldItalic)
    : fFiles{std::move(regular), std::move(bold), std::move(italic), std::move(boldItalic)} {}

CQtFontFileBackend::~CQtFontFileBackend() = default;

bool CQtFontFileBackend::IsValid() const {
  return QRawFont(QString::fromStdString(fFiles[0]), 12, QFont::PreferFullHinting).isValid();
}

bool CQtFontFileBackend::HasFamily(const std::string&) { return true; }

std::vector<std::string> CQtFontFileBackend::Families() {
  QRawFont raw(QString::fromStdString(fFiles[0]), 12);
  return {raw.familyName().toStdString()};
}

std::unique_ptr<MFontFace> CQtFontFileBackend::MakeFace(const std::string&, int16_t size, bool bold, bool italic) {
  // Indexes fFiles in the constructor's order: regular 0, bold 1, italic 2, both 1 + 2 = 3. An
  // empty name takes the regular file.
  int which = (bold ? 1 : 0) + (italic ? 2 : 0);
  const std::string& file = fFiles[which].empty() ? fFiles[0] : fFiles[which];
  QRawFont raw(QString::fromStdString(file), std::max<int>(1, size), QFont::PreferFullHinting);
  return std::make_unique<CQtFontFace>(std::move(raw));
}
