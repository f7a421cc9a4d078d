// Printing through Qt: pages go to a PDF file (QPdfWriter) or a printer (QPrinter); each page's
// picture is replayed onto the painter as vector drawing (lines, shapes, regions, text at the
// whole-pixel positions the screen uses, pixel images). XOR and inversion have no place on paper
// and are left out. A filled area's pattern prints as its shade; a line drawn with a pattern (a
// dashed or dotted marker line) prints the pattern's cells the screen lays along it, each a
// square of the picture's pixel, so that its dashes stay dashes.
#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegion>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/TextUtils.h"
#include "platform/files/SafeWrite.h"
#include "platform/gfx/FineLines.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/qt/QtPrinting.h"

namespace {

QColor ToQColor(const RGBColor& c, double alpha = 1.0) {
  QColor q = QColor::fromRgb(c.red >> 8, c.green >> 8, c.blue >> 8);
  q.setAlphaF(float(alpha));
  return q;
}

// The share of an 8 x 8 pattern's pixels that are set.
double Density(const Pattern& p) {
  int bits = 0;
  for (uint8_t row : p.pat) bits += std::popcount(row);
  return bits / 64.0;
}

QColor Blend(const RGBColor& fg, const RGBColor& bg, double t) {
  auto mix = [t](uint16_t a, uint16_t b) { return uint16_t(std::lround(a * t + b * (1 - t))); };
  return ToQColor(RGBColor{mix(fg.red, bg.red), mix(fg.green, bg.green), mix(fg.blue, bg.blue)});
}

// The colour that a pattern in a transfer mode gives on paper; false when it leaves the paper as
// it is (XOR, or a pattern with nothing to draw).
bool PatternColor(const CPictureState& s, const Pattern& pat, int16_t mode, QColor& out) {
  double d = Density(pat);
  int16_t m = mode >= patCopy ? int16_t(mode - patCopy) : mode;  // 0 copy, 1 or, 2 xor, 3 bic, 4.. not forms
  if (m >= 4) {
    d = 1 - d;
    m = int16_t(m - 4);
  }
  switch (m) {
    case 0:
      out = Blend(s.fg, s.bg, d);
      return true;
    case 1:
      if (d <= 0) return false;
      out = ToQColor(s.fg, d);
      return true;
    case 3:
      if (d <= 0) return false;
      out = ToQColor(s.bg, d);
      return true;
    default:
      return false;
  }
}

// The pattern and transfer mode a pen draws a line with, as paper takes them: the pattern with the
// "not" forms turned over, and the colour its set bits put down (none for XOR, which leaves the
// paper as it is); the bits that are not set put down the background in the copy modes only.
struct LineInk {
  Pattern pattern;
  QColor set;
  bool clearsToBackground = false;
};

bool LineInkOf(const CPictureState& s, LineInk& ink) {
  int16_t m = s.penMode >= patCopy ? int16_t(s.penMode - patCopy) : s.penMode;
  ink.pattern = s.penPat;
  if (m >= 4) {
    for (uint8_t& row : ink.pattern.pat) row = uint8_t(~row);
    m = int16_t(m - 4);
  }
  switch (m) {
    case 0:
      ink.set = ToQColor(s.fg);
      ink.clearsToBackground = true;
      return true;
    case 1:
      ink.set = ToQColor(s.fg);
      return true;
    case 3:
      ink.set = ToQColor(s.bg);
      return true;
    default:
      return false;
  }
}

// Whether the pattern's bit is set at a whole pixel of the picture: the pattern repeats from the
// picture's alignment, as the screen lays it.
bool PatternBit(const Pattern& pattern, Point align, int64_t x, int64_t y) {
  return ((pattern.pat[size_t((y + align.v) & 7)] >> (7 - ((x + align.h) & 7))) & 1) != 0;
}

// The least and most x of a convex polygon within the band of rows top..bottom; false when it has
// no part there.
bool BandExtent(const QPolygonF& hull, double top, double bottom, double& low, double& high) {
  low = INFINITY;
  high = -INFINITY;
  auto take = [&](double x) {
    low = std::min(low, x);
    high = std::max(high, x);
  };
  for (qsizetype i = 0; i < hull.size(); ++i) {
    const QPointF a = hull[i], b = hull[(i + 1) % hull.size()];
    if (a.y() >= top && a.y() <= bottom) take(a.x());
    for (double edge : {top, bottom})
      if ((a.y() - edge) * (b.y() - edge) < 0) take(a.x() + (b.x() - a.x()) * (edge - a.y()) / (b.y() - a.y()));
  }
  return low <= high;
}

// Pattern cells of a line beyond this count print as the pattern's shade instead.
constexpr int64_t kMostLineCells = 1 << 20;

// The pixels of the picture within the hulls (convex polygons) whose pattern bit is set, as one
// rectangle for each run of them along a row: what the pen lays down on the screen. False when
// there would be more than kMostLineCells.
bool PatternRuns(const Pattern& pattern, Point align, const std::vector<QPolygonF>& hulls, QPainterPath& runs) {
  std::map<int64_t, std::vector<std::pair<int64_t, int64_t>>> rows;  // cells [first, end) of each row
  int64_t cells = 0;
  for (const QPolygonF& hull : hulls) {
    const QRectF box = hull.boundingRect();
    for (auto y = int64_t(std::floor(box.top())); y < int64_t(std::ceil(box.bottom())); ++y) {
      double low = 0, high = 0;
      if (!BandExtent(hull, double(y), double(y + 1), low, high)) continue;
      const auto first = int64_t(std::floor(low)), end = std::max(int64_t(std::ceil(high)), first + 1);
      rows[y].emplace_back(first, end);
      if ((cells += end - first) > kMostLineCells) return false;
    }
  }
  for (auto& [y, spans] : rows) {
    std::sort(spans.begin(), spans.end());
    int64_t done = INT64_MIN;  // cells before this one are drawn
    for (const auto& [first, end] : spans) {
      for (int64_t x = std::max(first, done); x < end; ++x) {
        if (!PatternBit(pattern, align, x, y)) continue;
        int64_t last = x;
        while (last + 1 < end && PatternBit(pattern, align, last + 1, y)) ++last;
        runs.addRect(QRectF(double(x), double(y), double(last + 1 - x), 1));
        x = last;
      }
      done = std::max(done, end);
    }
  }
  return true;
}

QRectF ToQRectF(const Rect& r) { return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top); }

QRegion ToQRegion(const MacRegion& rgn) {
  QRegion out;
  rgn.ForEachBand([&](int32_t top, int32_t bottom, const int32_t* spans, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out += QRect(spans[2 * i], top, spans[2 * i + 1] - spans[2 * i], bottom - top);
  });
  return out;
}

// The convex hull of points (the area a rectangular pen sweeps along a line).
QPolygonF Hull(std::vector<QPointF> pts) {
  std::sort(pts.begin(), pts.end(), [](const QPointF& a, const QPointF& b) {
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
  });
  auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
  };
  std::vector<QPointF> h(pts.size() * 2);
  size_t k = 0;
  for (const QPointF& p : pts) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p) <= 0) --k;
    h[k++] = p;
  }
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  h.resize(k > 0 ? k - 1 : 0);
  return QPolygonF(QList<QPointF>(h.begin(), h.end()));
}

class CPainterVisitor : public MPictureVisitor {
 public:
  CPainterVisitor(QPainter& painter, const QRectF& destination) : fPainter(painter), fDest(destination) {}

  void Begin(const Rect& frame, Fixed, Fixed) override {
    fPainter.save();
    double fw = std::max(1, frame.right - frame.left), fh = std::max(1, frame.bottom - frame.top);
    fPainter.translate(fDest.left(), fDest.top());
    fPainter.scale(fDest.width() / fw, fDest.height() / fh);
    fPainter.translate(-frame.left, -frame.top);
    fFrame = ToQRectF(frame);
    fPainter.setClipRect(fFrame);
    fPainter.setPen(Qt::NoPen);
  }
  void End() override { fPainter.restore(); }

  void DrawLine(const CPictureState& s, Point from, Point to) override {
    // The whole-pixel lines of a curve whose exact points follow are left for those points.
    if (fInFineLines) {
      fFineState = s;
      fFineStateSeen = true;
      return;
    }
    DrawPolyline(s, {QPointF(from.h, from.v), QPointF(to.h, to.v)});
  }

  // Text between the rotation comments of turned text (150 with the angle 270 ... 151) is drawn
  // turned a quarter turn counter-clockwise, reading upwards, as vector text; the bitmap that
  // stands for it in readers without the comments is skipped. A curve between the fine-line
  // comments is drawn through its exact points, at the printer's resolution, with the pen of the
  // lines that stand for it.
  void Comment(int16_t kind, const std::string& data) override {
    if (kind == kTextBeginComment && data.size() >= 4)
      fTurned = ((uint8_t(data[2]) << 8) | uint8_t(data[3])) == kTurnedTextAngle;
    else if (kind == kTextEndComment)
      fTurned = false;
    else if (kind == kFineLinesBeginComment) {
      fInFineLines = true;
      fFineStateSeen = false;
    } else if (kind == kFineLinesEndComment && fInFineLines) {
      fInFineLines = false;
      if (!fFineStateSeen) return;
      std::vector<QPointF> points;
      for (const FinePoint& p : ReadFinePoints(data)) points.emplace_back(p.h, p.v);
      DrawPolyline(fFineState, points);
    }
  }

  void DrawText(const CPictureState& s, Point pen, const std::string& text) override {
    if (text.empty()) return;
    if (fTurned) fPainter.setClipRect(fFrame);
    else Clip(s);
    int16_t font = s.txFont;
    if (!s.txFontName.empty()) {
      int16_t byName = 0;
      GetFNum(s.txFontName, &byName);
      if (byName != 0 || s.txFontName == "Chicago") font = byName;
    }
    int16_t size = s.txSize > 0 ? s.txSize : 12;
    // The characters go where the screen puts them: the drawing library's own whole-pixel
    // positions for this font, face, size and spacing.
    std::vector<int32_t> positions(text.size() + 1);
    {
      Rect r{0, 0, 1, 1};
      OffscreenGWorld measure(32, r);
      TextFont(font);
      TextFace(StyleParameter(s.txFace));
      TextSize(size);
      SpaceExtra(s.spExtra);
      CharExtra(s.chExtra);
      TextPositions(text.data(), int16_t(std::min<size_t>(text.size(), 32767)), positions.data());
    }
    QFont qf(QString::fromStdString(GetInstalledFamilyForFont(font)));
    qf.setPixelSize(size);
    qf.setBold(s.txFace & bold);
    qf.setItalic(s.txFace & italic);
    qf.setUnderline(s.txFace & underline);
    qf.setKerning(false);
    fPainter.setFont(qf);
    fPainter.setPen(ToQColor(s.fg));
    QPointF origin(pen.h, pen.v);
    if (fTurned) {
      fPainter.save();
      fPainter.translate(pen.h, pen.v);
      fPainter.rotate(-90);
      origin = QPointF(0, 0);
    }
    for (size_t i = 0; i < text.size() && i < 32767; ++i) {
      char32_t u = FontCharToUnicode(font, uint8_t(text[i]));
      if (u <= 0x20) continue;
      fPainter.drawText(origin + QPointF(positions[i], 0), QString::fromUcs4(&u, 1));
    }
    if (fTurned) fPainter.restore();
    fPainter.setPen(Qt::NoPen);
  }

  void DrawShape(const CPictureState& s, GrafVerb verb, PicShape shape, const Rect& r, int16_t a, int16_t b,
                 const Pattern* fill) override {
    QColor c;
    if (!VerbColor(s, verb, fill, c)) return;
    Clip(s);
    QPainterPath outer = ShapePath(shape, ToQRectF(r), a, b, verb == kQDGrafVerbFrame);
    if (verb == kQDGrafVerbFrame) {
      if (shape == PicShape::kArc) {
        fPainter.strokePath(outer, QPen(c, std::max(s.penSize.h, s.penSize.v)));
        return;
      }
      QRectF in = ToQRectF(r).adjusted(s.penSize.h, s.penSize.v, -s.penSize.h, -s.penSize.v);
      if (in.width() > 0 && in.height() > 0) {
        outer = outer.subtracted(
            ShapePath(shape, in, int16_t(std::max(0, a - 2 * s.penSize.h)), int16_t(std::max(0, b - 2 * s.penSize.v)), false));
      }
    }
    fPainter.fillPath(outer, c);
  }

  void DrawPoly(const CPictureState& s, GrafVerb verb, const std::vector<Point>& points, const Pattern* fill) override {
    if (points.size() < 2) return;
    if (verb == kQDGrafVerbFrame) {
      for (size_t i = 1; i < points.size(); ++i) DrawLine(s, points[i - 1], points[i]);
      return;
    }
    QColor c;
    if (!VerbColor(s, verb, fill, c)) return;
    Clip(s);
    QPolygonF poly;
    for (Point p : points) poly << QPointF(p.h, p.v);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(poly);
    fPainter.fillPath(path, c);
  }

  void DrawRgn(const CPictureState& s, GrafVerb verb, const MacRegion& rgn, const Pattern* fill) override {
    QColor c;
    if (!VerbColor(s, verb, fill, c)) return;
    Clip(s);
    MacRegion area = rgn;
    if (verb == kQDGrafVerbFrame) {
      MacRegion inner = rgn;
      inner.Inset(s.penSize.h, s.penSize.v);
      area.DiffWith(inner);
    }
    QPainterPath path;
    path.addRegion(ToQRegion(area));
    fPainter.fillPath(path, c);
  }

  void DrawBits(const CPictureState& s, const CPictureBits& bits) override {
    if (bits.width <= 0 || bits.height <= 0 || fTurned) return;
    Clip(s);
    QImage image;
    if (bits.depth == 32) {
      if (bits.pixels.size() < size_t(bits.width) * size_t(bits.height)) return;
      image = QImage(bits.width, bits.height, QImage::Format_RGB32);
      for (int y = 0; y < bits.height; ++y)
        std::copy_n(&bits.pixels[size_t(y) * size_t(bits.width)], bits.width, reinterpret_cast<uint32_t*>(image.scanLine(y)));
    } else {
      size_t rowBytes = (size_t(bits.width) + 7) / 8;
      if (bits.bits.size() < rowBytes * size_t(bits.height)) return;
      image = QImage(bits.width, bits.height, QImage::Format_ARGB32);
      bool transparentZeros = bits.mode == srcOr || bits.mode == patOr;
      QRgb one = ToQColor(s.fg).rgba(), zero = transparentZeros ? 0 : ToQColor(s.bg).rgba();
      for (int y = 0; y < bits.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bits.width; ++x)
          row[x] = (bits.bits[size_t(y) * rowBytes + size_t(x / 8)] & (0x80 >> (x % 8))) ? one : zero;
      }
    }
    if (bits.hasMask) {
      QPainterPath mask;
      mask.addRegion(ToQRegion(bits.mask));
      fPainter.setClipPath(mask, Qt::IntersectClip);
    }
    fPainter.drawImage(ToQRectF(bits.dstRect), image);
  }

 private:
  // The lines through the points with the state's pen: the area its rectangle (pen size, hanging
  // below and right of the point) sweeps along each of them, filled once, so that joints are not
  // drawn twice. A pen of one colour fills it; a pen whose pattern mixes set and clear bits puts
  // down the cells of the pattern that fall in it (the background under it first in the copy
  // modes), as the screen does.
  void DrawPolyline(const CPictureState& s, const std::vector<QPointF>& points) {
    LineInk ink;
    if (points.size() < 2 || s.penSize.h <= 0 || s.penSize.v <= 0 || !LineInkOf(s, ink)) return;
    Clip(s);
    const double w = s.penSize.h, h = s.penSize.v;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    std::vector<QPolygonF> hulls;
    for (size_t i = 1; i < points.size(); ++i) {
      std::vector<QPointF> pts;
      for (const QPointF& p : {points[i - 1], points[i]}) {
        pts.emplace_back(p.x(), p.y());
        pts.emplace_back(p.x() + w, p.y());
        pts.emplace_back(p.x(), p.y() + h);
        pts.emplace_back(p.x() + w, p.y() + h);
      }
      hulls.push_back(Hull(pts));
      path.addPolygon(hulls.back());
      path.closeSubpath();
    }
    const double density = Density(ink.pattern);
    QPainterPath runs;
    if (density > 0 && density < 1 && PatternRuns(ink.pattern, s.patAlign, hulls, runs)) {
      if (ink.clearsToBackground) fPainter.fillPath(path, ToQColor(s.bg));
      fPainter.setClipPath(path, Qt::IntersectClip);
      fPainter.fillPath(runs, ink.set);
      return;
    }
    QColor c;
    if (PatternColor(s, s.penPat, s.penMode, c)) fPainter.fillPath(path, c);
  }

  // The picture's clip (with the frame) for the next record.
  void Clip(const CPictureState& s) {
    fPainter.setClipRect(fFrame);
    if (s.hasClip) {
      QPainterPath clip;
      clip.addRegion(ToQRegion(s.clip));
      fPainter.setClipPath(clip, Qt::IntersectClip);
    }
  }

  bool VerbColor(const CPictureState& s, GrafVerb verb, const Pattern* fill, QColor& c) {
    switch (verb) {
      case kQDGrafVerbFrame:
      case kQDGrafVerbPaint:
        return s.penSize.h > 0 && s.penSize.v > 0 && PatternColor(s, s.penPat, s.penMode, c);
      case kQDGrafVerbErase:
        c = Blend(s.bg, s.fg, 1.0 - Density(s.bkPat));
        return true;
      case kQDGrafVerbFill:
        c = Blend(s.fg, s.bg, Density(fill ? *fill : s.penPat));
        return true;
      case kQDGrafVerbInvert:
      default:
        return false;
    }
  }

  static QPainterPath ShapePath(PicShape shape, const QRectF& r, int16_t a, int16_t b, bool frame) {
    QPainterPath path;
    switch (shape) {
      case PicShape::kRect:
        path.addRect(r);
        break;
      case PicShape::kRoundRect:
        path.addRoundedRect(r, a / 2.0, b / 2.0);
        break;
      case PicShape::kOval:
        path.addEllipse(r);
        break;
      case PicShape::kArc:
        // Angles: from 12 o'clock, clockwise (the classic way); Qt's: from 3 o'clock, anticlockwise.
        if (frame) {
          path.arcMoveTo(r, 90.0 - a);
          path.arcTo(r, 90.0 - a, -double(b));
        } else {
          path.moveTo(r.center());
          path.arcTo(r, 90.0 - a, -double(b));
          path.closeSubpath();
        }
        break;
    }
    return path;
  }

  QPainter& fPainter;
  QRectF fDest;
  QRectF fFrame;
  bool fTurned = false;
  bool fInFineLines = false;
  bool fFineStateSeen = false;
  CPictureState fFineState;
};

QPageLayout LayoutOf(const TPrintInfo& info) {
  // The whole paper, without margins: the pages are placed on it in paper coordinates.
  VRect paper = info.GetPaperRect();
  bool landscape = info.GetOrientation() == TPrintInfo::kLandscape;
  double w = landscape ? paper.bottom : paper.right, h = landscape ? paper.right : paper.bottom;
  QPageSize size(QSizeF(w, h), QPageSize::Point, QString::fromStdString(info.GetPaperName()), QPageSize::FuzzyMatch);
  QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Point);
  layout.setMode(QPageLayout::FullPageMode);
  return layout;
}

// The settings that a page layout chosen in a dialog gives.
void ApplyLayout(const QPageLayout& layout, TPrintInfo& info) {
  QSizeF portrait = layout.pageSize().size(QPageSize::Point);
  info.SetOrientation(layout.orientation() == QPageLayout::Landscape ? TPrintInfo::kLandscape : TPrintInfo::kPortrait);
  info.SetPaper(layout.pageSize().name().toStdString(), int32_t(std::lround(portrait.height())),
                int32_t(std::lround(portrait.width())));
  QMarginsF m = layout.margins(QPageLayout::Point);
  if (m.top() > 0 || m.left() > 0 || m.bottom() > 0 || m.right() > 0)
    info.SetMargins(int32_t(std::lround(m.top())), int32_t(std::lround(m.left())), int32_t(std::lround(m.bottom())),
                    int32_t(std::lround(m.right())));
  info.Validate();
}

void SetUpPrinter(QPrinter& printer, const TPrintInfo& info) {
  VRect paper = info.GetPaperRect();
  VRect page = info.GetPageRect();
  QPageLayout layout = LayoutOf(info);
  layout.setMode(QPageLayout::StandardMode);
  layout.setMargins(QMarginsF(page.left, page.top, paper.right - page.right, paper.bottom - page.bottom));
  printer.setPageLayout(layout);
  printer.setCopyCount(info.GetCopies());
}

class CQtPrintJob : public MPrintJob {
 public:
  CQtPrintJob(const TPrintInfo& info, const CPrintJobSettings& settings) : fPdfPath(settings.pdfFile) {
    if (!fPdfPath.empty()) {
      // The PDF is written safely (platform/files/SafeWrite.h): into a scratch file beside the
      // target that takes its place only when the job is complete.
      fOut = std::make_unique<CSafeFileWrite>(fPdfPath);
      fPdf = std::make_unique<QPdfWriter>(QString::fromStdString(fOut->GetScratchPath().string()));
      fPdf->setResolution(72);
      fPdf->setPageLayout(LayoutOf(info));
      fPdf->setTitle(QString::fromStdString(MacRomanToUTF8(settings.jobName)));
      fPdf->setCreator(QStringLiteral("Quillon"));
      fDevice = fPdf.get();
      fUnitsPerPoint = 1.0;
    } else {
      fPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
      if (!settings.printerName.empty()) fPrinter->setPrinterName(QString::fromStdString(settings.printerName));
      SetUpPrinter(*fPrinter, info);
      fPrinter->setFullPage(true);
      fPrinter->setCopyCount(std::max<int>(settings.copies, info.GetCopies()));
      fPrinter->setDocName(QString::fromStdString(MacRomanToUTF8(settings.jobName)));
      fDevice = fPrinter.get();
      fUnitsPerPoint = fPrinter->resolution() / 72.0;
    }
  }
  ~CQtPrintJob() override {
    if (!fFinished) Abort();
  }

  void BeginPage() override {
    if (!fPainter.isActive()) {
      if (!fPainter.begin(fDevice)) ThrowCException(ioErr, 0, fPdfPath.empty() ? "printer" : fPdfPath.filename().string());
      fPainter.setRenderHint(QPainter::Antialiasing, true);
      fPainter.setRenderHint(QPainter::TextAntialiasing, true);
    } else {
      bool ok = fPdf ? fPdf->newPage() : fPrinter->newPage();
      if (!ok) ThrowCException(ioErr);
    }
    fPainter.save();
    fPainter.scale(fUnitsPerPoint, fUnitsPerPoint);
  }

  void DrawPicture(PicHandle picture, const VRect& d) override {
    CPainterVisitor visitor(fPainter, QRectF(d.left, d.top, d.right - d.left, d.bottom - d.top));
    ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), visitor);
  }

  void EndPage() override { fPainter.restore(); }

  void Finish() override {
    fFinished = true;
    if (fPainter.isActive() && !fPainter.end()) ThrowCException(ioErr);
    if (fPdf) {
      fPdf.reset();  // the file is complete once the writer is gone
      fOut->Commit();
    }
  }

  void Abort() override {
    fFinished = true;
    if (fPrinter && fPainter.isActive()) fPrinter->abort();
    if (fPainter.isActive()) fPainter.end();
    fPdf.reset();
    fOut.reset();  // the scratch file goes
  }

 private:
  std::filesystem::path fPdfPath;
  std::unique_ptr<CSafeFileWrite> fOut;
  std::unique_ptr<QPdfWriter> fPdf;
  std::unique_ptr<QPrinter> fPrinter;
  QPaintDevice* fDevice = nullptr;
  QPainter fPainter;
  double fUnitsPerPoint = 1.0;
  bool fFinished = false;
};

}  // namespace

bool CQtPrintHost::HasPrinter() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

bool CQtPrintHost::RunPageSetupDialog(TPrintInfo& info) {
  QPrinter printer;
  SetUpPrinter(printer, info);
  QPageSetupDialog dialog(&printer);
  if (dialog.exec() != QDialog::Accepted) return false;
  ApplyLayout(printer.pageLayout(), info);
  return true;
}

bool CQtPrintHost::RunPrintDialog(TPrintInfo& info, CPrintJobSettings& settings) {
  QPrinter printer;
  SetUpPrinter(printer, info);
  printer.setDocName(QString::fromStdString(MacRomanToUTF8(settings.jobName)));
  QPrintDialog dialog(&printer);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  ApplyLayout(printer.pageLayout(), info);
  settings.printerName = printer.printerName().toStdString();
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
    settings.pdfFile = printer.outputFileName().toStdString();
  if (printer.printRange() == QPrinter::PageRange) {
    settings.firstPage = int16_t(std::clamp(printer.fromPage(), 1, 0x7FFF));
    settings.lastPage = int16_t(std::clamp(printer.toPage(), 1, 0x7FFF));
  }
  settings.copies = int16_t(std::clamp(printer.copyCount(), 1, 999));
  return true;
}

std::unique_ptr<MPrintJob> CQtPrintHost::StartJob(const TPrintInfo& info, const CPrintJobSettings& settings) {
  return std::make_unique<CQtPrintJob>(info, settings);
}
