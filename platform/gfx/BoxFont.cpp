/*
 * Supplies a font made of boxes whose measures follow from the size, or from a fixed advance.
 * CBoxFontBackend accepts whatever family is asked for and hands out CBoxFace objects, which work
 * out their metrics once in the constructor and draw glyphs from them on request.
 */
#include "platform/gfx/BoxFont.h"

#include <algorithm>

MFontFace::~MFontFace() = default;
MFontBackend::~MFontBackend() = default;

namespace {

class CBoxFace : public MFontFace {
 public:
  CBoxFace(int16_t size, int16_t advance, bool bold) : fSize(std::max<int16_t>(size, 1)), fBold(bold) {
    // Tenths are rounded to the nearest pixel: size 12 gives advance 7, ascent 10 and descent 3,
    // the last with an extra pixel from size 10 up.
    fAdvance = advance > 0 ? advance : std::max<int16_t>(1, int16_t((fSize * 6 + 5) / 10));
    fAscent = std::max<int16_t>(1, int16_t((fSize * 8 + 5) / 10));
    fDescent = std::max<int16_t>(1, int16_t(fSize - fAscent + (fSize >= 10 ? 1 : 0)));
  }
  CFontMetrics Metrics() const override {
    return CFontMetrics{fAscent, fDescent, int16_t(fSize >= 12 ? 1 : 0), fAdvance};
  }
  int16_t Advance(char32_t c) override { return (c < 0x20 && c != '\t') || c == 0x7F ? 0 : fAdvance; }
  void RenderGlyph(char32_t c, CGlyphImage& out) override {
    out = CGlyphImage{};
    if (c <= 0x20 || c == 0x7F || c == 0xA0) return;  // blanks and controls leave no ink
    // One column less than the advance keeps neighbouring boxes apart; at size 12 with the default
    // advance the box is 6 wide and 8 high.
    int16_t w = std::max<int16_t>(1, int16_t(fAdvance - 1));
    int16_t h = std::max<int16_t>(1, int16_t(fAscent - fAscent / 4));
    out.left = 0;
    out.top = h;
    out.width = w;
    out.height = h;
    out.alpha.assign(size_t(w) * size_t(h), 0);
    // A hollow box (solid for bold), so that characters stay told apart by their positions.
    for (int16_t y = 0; y < h; ++y)
      for (int16_t x = 0; x < w; ++x)
        if (fBold || y == 0 || y == h - 1 || x == 0 || x == w - 1) out.alpha[size_t(y) * size_t(w) + size_t(x)] = 255;
  }

 private:
  int16_t fSize, fAdvance, fAscent, fDescent;
  bool fBold;
};

}  // namespace

bool CBoxFontBackend::HasFamily(const std::string&) { return true; }

std::vector<std::string> CBoxFontBackend::Families() { return {"Box"}; }

std::unique_ptr<MFontFace> CBoxFontBackend::MakeFace(const std::string&, int16_t size, bool bold, bool) {
  return std::make_unique<CBoxFace>(size, fAdvance, bold);
}

MFontBackend& DefaultBoxFontBackend() {
  static CBoxFontBackend backend;
  return backend;
}
