/*
 * Measures and draws text in the current port, and maps font numbers to names and installed
 * families. A TextStyle is built from the port's text fields for one call; it borrows a cached
 * FontInstance, whose advances and glyph images fill in on first use. Measuring and drawing add up
 * the same 16.16 advances, so a measured width agrees with the distance the pen moves. Drawing
 * then passes glyph coverage through the port's clip into its pixels, and also hands the text to
 * any open picture recorders. The family table and the instance cache are globals tied to the
 * current backend, and SetFontBackend discards both.
 */
#include "platform/gfx/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <tuple>

#include "platform/core/FixedMath.h"
#include "platform/core/TextUtils.h"
#include "platform/gfx/BoxFont.h"
#include "platform/gfx/DrawingInternal.h"
#include "platform/gfx/FontBackend.h"
#include "platform/gfx/PictureRecorder.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Raster.h"

using namespace gfxraster;

namespace {

// ---- Font families ----

struct ClassicFamily {
  // The number is what a port stores in txFont, the name is what callers ask for without regard to
  // case, and the installed name is the family requested from the backend.
  int16_t number;
  const char* name;
  const char* installed;
};

// These entries take precedence over the backend's families: Families() leaves out an installed
// family that has one of these names. applFont has no row, so lookups turn it into Geneva first or
// test for it separately.
constexpr ClassicFamily kClassic[] = {
    {systemFont, "Chicago", "DejaVu Sans"},
    {kFontIDNewYork, "New York", "DejaVu Serif"},
    {kFontIDGeneva, "Geneva", "DejaVu Sans"},
    {kFontIDMonaco, "Monaco", "DejaVu Sans Mono"},
    {kFontIDVenice, "Venice", "DejaVu Serif"},
    {kFontIDLondon, "London", "DejaVu Serif"},
    {kFontIDAthens, "Athens", "DejaVu Serif"},
    {kFontIDSanFrancisco, "San Francisco", "DejaVu Sans"},
    {kFontIDToronto, "Toronto", "DejaVu Sans"},
    {kFontIDCairo, "Cairo", "DejaVu Sans"},
    {kFontIDLosAngeles, "Los Angeles", "DejaVu Sans"},
    {kFontIDTimes, "Times", "Liberation Serif"},
    {kFontIDHelvetica, "Helvetica", "Liberation Sans"},
    {kFontIDCourier, "Courier", "Liberation Mono"},
    {kFontIDSymbol, "Symbol", "DejaVu Sans"},
    {kFontIDMobile, "Mobile", "DejaVu Sans"},
};
constexpr int16_t kFirstInstalledNumber = 1024;

// Null selects the built-in box font backend. The pointer is borrowed; nothing here deletes it.
MFontBackend* gBackend = nullptr;
bool gOutlinePreferred = true;

MFontBackend& Backend() { return gBackend ? *gBackend : DefaultBoxFontBackend(); }

std::string Lower(const std::string& s) {
  std::string r = s;
  // The cast to uint8_t matters: std::tolower is undefined for negative values other than EOF, and
  // a plain char above 0x7F may be negative.
  for (char& c : r) c = char(std::tolower(uint8_t(c)));
  return r;
}

// Numbers of the installed families, made once per backend.
struct FamilyTable {
  // The two maps mirror each other and must be filled together. byNumber keeps the backend's
  // spelling; byLowerName holds the search key.
  std::map<int16_t, std::string> byNumber;
  std::map<std::string, int16_t> byLowerName;
};

FamilyTable* gFamilies = nullptr;

const FamilyTable& Families() {
  if (gFamilies) return *gFamilies;
  auto* t = new FamilyTable();
  std::vector<std::string> names = Backend().Families();
  // Sorting makes the numbers independent of the order in which the backend lists its families:
  // when two names want the same number, the one that sorts first gets it.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string lower = Lower(name);
    bool classic = false;
    for (const ClassicFamily& c : kClassic)
      if (Lower(c.name) == lower) classic = true;
    // Of several names that differ only in case, the first in sorted order is kept.
    if (classic || t->byLowerName.count(lower)) continue;
    // The number is derived from a hash of the lower-case name rather than from a list position,
    // so adding a family leaves the other numbers alone unless they collide.
    uint32_t h = 2166136261u;
    for (char c : lower) h = (h ^ uint8_t(c)) * 16777619u;
    // h % 30000 is 0 to 29999, so n runs from 1024 to 31023 and fits an int16_t. A taken number
    // moves on to the next one, wrapping from 31023 to 1024; this ends as long as fewer than 30000
    // families are listed.
    int16_t n = int16_t(kFirstInstalledNumber + h % 30000);
    while (t->byNumber.count(n)) n = n >= 31023 ? kFirstInstalledNumber : int16_t(n + 1);
    t->byNumber[n] = name;
    t->byLowerName[lower] = n;
  }
  gFamilies = t;
  return *t;
}

// ---- Font instances ----

enum GlyphVariant { kPlain = 0, kOutline = 1, kShadow = 2 };

// One face at one size and style, with caches indexed by the raw text byte. The encoding decides
// which character a byte stands for, so it must be set before the first advance or glyph is asked
// for.
struct FontInstance {
  std::unique_ptr<MFontFace> face;
  CFontMetrics metrics;
  FontEncoding encoding = FontEncoding::kMacRoman;
  std::array<int16_t, 256> advance{};
  // A separate flag is needed because 0 is a valid advance and cannot mean "not yet asked".
  std::array<bool, 256> haveAdvance{};
  // The first index is a GlyphVariant, so those values must stay 0 to 2.
  std::array<std::unique_ptr<CGlyphImage>, 256> glyphs[3];

  // The character the font shows at a byte.
  char32_t Character(uint8_t c) const {
    return encoding == FontEncoding::kSymbol ? SymbolToUnicode(c) : MacRomanToUnicode(c);
  }
  int16_t Advance(uint8_t c) {
    if (!haveAdvance[c]) {
      advance[c] = face->Advance(Character(c));
      haveAdvance[c] = true;
    }
    return advance[c];
  }
  const CGlyphImage& Glyph(uint8_t c, GlyphVariant v);
};

// Outline: the glyph grown by one pixel less the glyph; shadow adds the grown glyph moved down
// and right by one.
void MakeHollow(const CGlyphImage& g, bool shadowed, CGlyphImage& out) {
  // The result has a margin of one pixel at the left and top, and of one (outline) or two (shadow)
  // at the right and bottom. A glyph 5 pixels wide becomes 7 wide outlined and 8 wide shadowed.
  // The top goes up by adding 1, because it is measured upwards from the baseline.
  int16_t grow = shadowed ? 2 : 1;
  out.left = int16_t(g.left - 1);
  out.top = int16_t(g.top + 1);
  out.width = int16_t(g.width + 1 + grow);
  out.height = int16_t(g.height + 1 + grow);
  out.alpha.assign(size_t(out.width) * size_t(out.height), 0);
  auto src = [&](int32_t x, int32_t y) -> int32_t {
    // Reads beyond the glyph count as no coverage, so the 3 by 3 neighbourhoods below may run over
    // its edges.
    if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
    return g.alpha[size_t(y) * size_t(g.width) + size_t(x)];
  };
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      // (x, y) in out is (x - 1, y - 1) in the glyph.
      int32_t gx = x - 1, gy = y - 1;
      int32_t grown = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) grown = std::max(grown, src(gx + dx, gy + dy));
      // Looking one pixel up and left in the glyph places a second copy of the grown shape one
      // pixel down and right.
      if (shadowed)
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) grown = std::max(grown, src(gx - 1 + dx, gy - 1 + dy));
      // The maximum includes the pixel itself, so the difference is not negative. A solid interior
      // gives 255 - 255 = 0, while an edge pixel of coverage 100 beside a solid one gives 155.
      int32_t v = grown - src(gx, gy);
      out.alpha[size_t(y) * size_t(out.width) + size_t(x)] = uint8_t(std::max(0, v));
    }
}

const CGlyphImage& FontInstance::Glyph(uint8_t c, GlyphVariant v) {
  // The reference stays valid through the nested call for the plain glyph, since the arrays have a
  // fixed size and that call fills a different slot.
  auto& slot = glyphs[v][c];
  if (!slot) {
    auto img = std::make_unique<CGlyphImage>();
    if (v == kPlain) {
      face->RenderGlyph(Character(c), *img);
    } else {
      const CGlyphImage& plain = Glyph(c, kPlain);
      // A blank glyph keeps its empty image; hollowing it would produce a small image made only of
      // margin.
      if (plain.width > 0 && plain.height > 0) MakeHollow(plain, v == kShadow, *img);
    }
    slot = std::move(img);
  }
  return *slot;
}

using InstanceKey = std::tuple<std::string, FontEncoding, int16_t, bool, bool>;
// The key holds the installed family, not the font number, so Chicago and Geneva share an instance
// at the same size and style. The encoding is part of the key because Symbol uses that same family
// with different characters.
std::map<InstanceKey, std::unique_ptr<FontInstance>>* gInstances = nullptr;

// The reference lasts until the cache is emptied, either here when it is full or by
// SetFontBackend. Do not keep it, or a TextStyle built on it, from one text call to the next.
FontInstance& Instance(const std::string& family, FontEncoding encoding, int16_t size, bool bold, bool italic) {
  if (!gInstances) gInstances = new std::map<InstanceKey, std::unique_ptr<FontInstance>>();
  InstanceKey key{family, encoding, size, bold, italic};
  auto it = gInstances->find(key);
  if (it != gInstances->end()) return *it->second;
  // A full cache is dropped as a whole, before the new instance goes in, so the one returned
  // survives. Instances obtained earlier become dangling at this point.
  if (gInstances->size() >= 256) gInstances->clear();
  auto inst = std::make_unique<FontInstance>();
  inst->face = Backend().MakeFace(family, size, bold, italic);
  inst->metrics = inst->face->Metrics();
  inst->encoding = encoding;
  FontInstance& ref = *inst;
  (*gInstances)[key] = std::move(inst);
  return ref;
}

// A size of 0 or less means 12. The port keeps the value as it was set; the substitution happens
// only when a style is built.
int16_t EffectiveSize(int16_t size) { return size <= 0 ? 12 : std::min(size, kMaxTextSize); }

// Everything measuring and drawing needs from a port's text state.
struct TextStyle {
  FontInstance* inst;
  int32_t faceExtra;  // pixels added to every character by the face
  GlyphVariant variant;
  bool fUnderline;
  Fixed spExtra, chExtra;

  TextStyle(int16_t font, Style face, int16_t size, Fixed sp, Fixed ch) {
    // Bold and italic are passed to the backend and belong to the cache key. The remaining styles
    // are produced here, through extra width, hollow glyphs and a drawn line.
    inst = &Instance(GetInstalledFamilyForFont(font), GetFontEncoding(font), EffectiveSize(size), (face & bold) != 0,
                     (face & italic) != 0);
    faceExtra = 0;
    // Shadow wins over outline, in step with the choice of variant below. Shadow, outline and
    // condense together give 2 - 1 = 1 extra pixel and the shadow variant.
    if (face & shadow) faceExtra += 2;
    else if (face & outline) faceExtra += 1;
    if (face & condense) faceExtra -= 1;
    if (face & extend) faceExtra += 1;
    variant = (face & shadow) ? kShadow : (face & outline) ? kOutline : kPlain;
    fUnderline = (face & underline) != 0;
    spExtra = sp;
    chExtra = ch;
  }
  explicit TextStyle(const CGrafPort& p) : TextStyle(p.txFont, p.txFace, p.txSize, p.spExtra, p.chExtra) {}

  // A character's advance as a 16.16 value; in 64 bits, since the extras alone may fill a Fixed.
  int64_t CharFixed(uint8_t c) {
    int32_t w = inst->Advance(c);
    // A control character without an advance of its own gets no face extra, whereas a printing
    // character gets it even at zero width. The character extra is added in both cases.
    if (w > 0 || c >= 0x20) w += faceExtra;
    int64_t f = int64_t(w) << 16;
    f += chExtra;
    if (c == ' ') f += spExtra;
    return f;
  }
};

// Halves round away from zero, the same on both sides: 1.5 gives 2 and -1.5 gives -2. Negating
// first avoids shifting a negative number.
int32_t RoundFixed(int64_t f) {
  return f >= 0 ? int32_t((f + 0x8000) >> 16) : -int32_t((-f + 0x8000) >> 16);
}

CGrafPort& Port() { return *GetQDGlobalsThePort(); }

// ---- Compositing ----

inline uint32_t Lerp(uint32_t d, uint32_t c, uint32_t a) {
  // Coverage 0 returns the destination untouched, top byte included; other results have the top
  // byte set to 0xFF.
  if (a == 0) return d;
  if (a >= 255) return c | 0xFF000000u;
  uint32_t inv = 255 - a;
  // Red and blue are blended together, each in its own 16-bit lane. The largest sum, 255 * 255 +
  // 128 = 65153, still fits, so nothing carries into the next lane.
  uint32_t rb = ((d & 0x00FF00FFu) * inv + (c & 0x00FF00FFu) * a + 0x00800080u);
  // Adding the high byte and shifting divides by 255 with rounding. Blending 0 towards 255 at
  // coverage 128 gives 32768; adding 128 and shifting by 8 gives 128.
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t g = ((d & 0x0000FF00u) * inv + (c & 0x0000FF00u) * a + 0x00008000u);
  g = ((g + ((g >> 8) & 0x0000FF00u)) >> 8) & 0x0000FF00u;
  return 0xFF000000u | rb | g;
}

// Writes a coverage image (area in pixel coordinates, alpha(x, y) giving the coverage) through the
// clip with a text mode.
template <class Alpha>
void CompositeCoverage(CPixelBuffer& buf, const CClip& clip, const Rect32& area, int16_t mode, const CInk& ink,
                       Alpha alpha) {
  bool inverse = mode >= notSrcCopy && mode <= notSrcBic;
  if (buf.Depth() == 32) {
    ForEachClippedRow(clip, area, [&](int32_t y, int32_t x1, int32_t x2) {
      uint32_t* row = buf.Row32(y);
      for (int32_t x = x1; x < x2; ++x) {
        uint32_t a = alpha(x, y);
        if (inverse) a = 255 - a;
        if (a == 0) continue;
        uint32_t d = row[x];
        switch (mode) {
          case srcOr: case notSrcOr: case srcCopy: row[x] = Lerp(d, ink.fg, a); break;
          case notSrcCopy: row[x] = Lerp(d, ink.fg, a); break;
          case srcBic: case notSrcBic: row[x] = Lerp(d, ink.bg, a); break;
          // Inverting cannot be blended by degrees, so coverage of half or more counts as a full
          // pixel and less is left alone. Hilite follows the same rule.
          case srcXor: case notSrcXor: if (a >= 128) row[x] = (d ^ 0x00FFFFFFu) | 0xFF000000u; break;
          case hilite: if (a >= 128) row[x] = ApplyModeBit(hilite, true, d, ink); break;
          default: row[x] = Lerp(d, ApplyModeBit(mode, true, d, ink), a); break;
        }
      }
    });
  } else {
    int16_t bitMode = mode;
    if (mode == srcCopy) bitMode = srcOr;            // the cell was filled first
    if (mode == notSrcCopy) bitMode = srcBic;
    ForEachClippedRow(clip, area, [&](int32_t y, int32_t x1, int32_t x2) {
      uint8_t* row = buf.Row1(y);
      for (int32_t x = x1; x < x2; ++x) {
        bool s = alpha(x, y) >= 128;
        // Uncovered pixels can be skipped except in the inverted modes, where they are the ones
        // that draw.
        if (!s && !(bitMode >= notSrcCopy && bitMode <= notSrcBic)) continue;
        // The leftmost pixel is the high bit of its byte: x = 10 is in byte 1 under mask 0x20.
        bool d = (row[x >> 3] >> (7 - (x & 7))) & 1;
        bool r = ApplyModeBit1(bitMode, s, d, ink);
        if (r) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        else row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
      }
    });
  }
  // The mark uses the clip's rectangle and ignores its region, so it may cover more than was
  // written.
  buf.MarkDirty(area.Sect(clip.rect));
}

int16_t TextTransferMode(int16_t mode) {
  // Pattern modes map to the source mode 8 below them, so patCopy draws text as srcCopy. Other
  // modes pass through.
  if (mode >= patCopy && mode <= notPatBic) return int16_t(mode - 8);
  return mode;
}

// Draws a run at pixel position (x, baseline y) of the port; answers nothing (the caller moves
// the pen). positions: n + 1 character edges relative to x.
void RenderRun(CGrafPort& p, TextStyle& st, const uint8_t* t, int32_t n, const std::vector<int32_t>& pos,
               int32_t x, int32_t baseline) {
  if (!p.HasPixels()) return;
  const CClip& clip = p.EffectiveClip();
  if (clip.IsEmpty()) return;
  CPixelBuffer& buf = *p.Pixels();
  int16_t mode = TextTransferMode(p.txMode);
  CInk ink;
  gfxinternal::SetInkColours(p, ink);
  ink.mode = mode;
  const CFontMetrics& m = st.inst->metrics;
  // Negative extras can make the width, and the step between two edges, negative. Code using pos
  // must not assume that the edges rise.
  int32_t width = pos[size_t(n)];
  Rect32 cell{baseline - m.ascent, x, baseline + m.descent, x + width};
  if (mode == srcCopy || mode == notSrcCopy) {
    // The character cells take the background (or, inverted, the foreground) first.
    CInk box = ink;
    box.mode = patCopy;
    box.pat = mode == srcCopy ? qd.white : qd.black;
    // The whole run is filled before the first glyph is drawn. Filling cell by cell would erase
    // parts of a glyph that hang over into the next cell.
    ForEachClippedRow(clip, cell, [&](int32_t y, int32_t x1, int32_t x2) { FillSpan(buf, y, x1, x2, box); });
    buf.MarkDirty(cell.Sect(clip.rect));
  }
  // A glyph is rendered only when it can reach the clip: its image lies within an em of its
  // character cell. Text far outside a small port (or spread wide by huge extras) costs nothing.
  const int32_t em = std::max(1, m.ascent + m.descent);
  auto canShow = [&](int32_t i) {
    const int32_t a = x + pos[size_t(i)], b = x + pos[size_t(i) + 1];
    // The smaller and larger edge are sorted out here because a negative advance puts the next
    // edge to the left of this one.
    const Rect32 reach{baseline - m.ascent - em, std::min(a, b) - em, baseline + m.descent + em, std::max(a, b) + em};
    return !reach.Sect(clip.rect).IsEmpty();
  };
  bool inverse = mode >= notSrcOr && mode <= notSrcBic;
  if (inverse) {
    // The whole cell is the source; glyph coverage is looked up per pixel, over the part of the
    // cell that can show.
    const Rect32 shown = cell.Sect(clip.rect);
    if (shown.IsEmpty()) return;
    const size_t shownWidth = size_t(shown.Width());
    // Coverage is gathered for the whole run before compositing. Done glyph by glyph, the inverse
    // of one glyph would paint over its neighbour wherever their images overlap. The buffer has
    // the size of the visible part, so a very wide run does not need memory for its full width.
    std::vector<uint8_t> cov(shownWidth * size_t(shown.Height()), 0);
    for (int32_t i = 0; i < n; ++i) {
      if (!canShow(i)) continue;
      const CGlyphImage& g = st.inst->Glyph(t[i], st.variant);
      const int32_t gx = x + pos[size_t(i)] + g.left, gy = baseline - g.top;
      const Rect32 area = Rect32{gy, gx, gy + g.height, gx + g.width}.Sect(shown);
      for (int32_t py = area.top; py < area.bottom; ++py)
        for (int32_t px = area.left; px < area.right; ++px) {
          uint8_t& c = cov[size_t(py - shown.top) * shownWidth + size_t(px - shown.left)];
          c = std::max(c, g.alpha[size_t(py - gy) * size_t(g.width) + size_t(px - gx)]);
        }
    }
    CompositeCoverage(buf, clip, shown, mode, ink, [&](int32_t px, int32_t py) -> uint32_t {
      return cov[size_t(py - shown.top) * shownWidth + size_t(px - shown.left)];
    });
  } else {
    for (int32_t i = 0; i < n; ++i) {
      if (!canShow(i)) continue;
      const CGlyphImage& g = st.inst->Glyph(t[i], st.variant);
      if (g.width <= 0 || g.height <= 0) continue;
      Rect32 area{baseline - g.top, x + pos[size_t(i)] + g.left, 0, 0};
      area.bottom = area.top + g.height;
      area.right = area.left + g.width;
      const uint8_t* alpha = g.alpha.data();
      int32_t w = g.width, ax = area.left, ay = area.top;
      // This path must give the same pixels as CompositeCoverage, which blends towards the
      // foreground in these two modes. It applies only when the clip is a plain rectangle.
      if (buf.Depth() == 32 && clip.rgn == nullptr && (mode == srcOr || mode == srcCopy)) {
        // The common case, written out for speed.
        Rect32 a = area.Sect(clip.rect);
        for (int32_t y = a.top; y < a.bottom; ++y) {
          uint32_t* row = buf.Row32(y);
          // The row is offset by -ax so that it can be indexed with the buffer's own x; xx = ax
          // reads the first byte of the glyph row.
          const uint8_t* arow = alpha + size_t(y - ay) * size_t(w) - ax;
          for (int32_t xx = a.left; xx < a.right; ++xx) {
            uint32_t cov = arow[xx];
            if (cov) row[xx] = Lerp(row[xx], ink.fg, cov);
          }
        }
        if (!a.IsEmpty()) buf.MarkDirty(a);
        continue;
      }
      CompositeCoverage(buf, clip, area, mode, ink, [&](int32_t px, int32_t py) -> uint32_t {
        return alpha[size_t(py - ay) * size_t(w) + size_t(px - ax)];
      });
    }
  }
  if (st.fUnderline && width > 0) {
    Rect32 line{baseline + 1, x, baseline + 2, x + width};
    CompositeCoverage(buf, clip, line, mode, ink, [](int32_t, int32_t) -> uint32_t { return 255; });
  }
}

void Positions(TextStyle& st, const uint8_t* t, int32_t n, std::vector<int32_t>& pos) {
  pos.resize(size_t(n) + 1);
  int64_t acc = 0;
  pos[0] = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The sum is rounded, not the single advance, so errors do not build up. Three characters of
    // 7.5 pixels end at 8, 15 and 23; rounding them separately would end at 24.
    acc += st.CharFixed(t[i]);
    pos[size_t(i) + 1] = RoundFixed(acc);
  }
}

}  // namespace

// Cached faces and family numbers come from the previous backend, so both caches must go with it.
// They are rebuilt on demand, and an installed family's number may then differ.
void SetFontBackend(MFontBackend* backend) {
  gBackend = backend;
  delete gInstances;
  gInstances = nullptr;
  delete gFamilies;
  gFamilies = nullptr;
}

MFontBackend* GetFontBackend() { return gBackend; }

// The setters store values without checking them; font, size and mode are interpreted when text is
// measured or drawn.
void TextFont(int16_t font) { Port().txFont = font; }
// The mask keeps the seven style bits from bold to extend.
void TextFace(StyleParameter face) { Port().txFace = Style(face & 0x7F); }
void TextSize(int16_t size) { Port().txSize = size; }
void TextMode(int16_t mode) { Port().txMode = mode; }
void SpaceExtra(Fixed extra) { Port().spExtra = extra; }
void CharExtra(Fixed extra) { Port().chExtra = extra; }
int16_t GetPortTextFont(CGrafPtr port) { return port->txFont; }
Style GetPortTextFace(CGrafPtr port) { return port->txFace; }
int16_t GetPortTextSize(CGrafPtr port) { return port->txSize; }
int16_t GetPortTextMode(CGrafPtr port) { return port->txMode; }

// Only the low byte of ch counts. The result is rounded on its own, so the widths of several
// characters may not add up to TextWidth: three of 7.5 give 24 here and 23 there.
int16_t CharWidth(int16_t ch) {
  TextStyle st(Port());
  return ClampToShort(RoundFixed(st.CharFixed(uint8_t(ch))));
}

int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount) {
  if (byteCount <= 0 || textBuf == nullptr) return 0;
  TextStyle st(Port());
  const uint8_t* t = static_cast<const uint8_t*>(textBuf) + firstByte;
  int64_t acc = 0;
  for (int32_t i = 0; i < byteCount; ++i) acc += st.CharFixed(t[i]);
  return ClampToShort(RoundFixed(acc));
}

int16_t StringWidth(const Str255& s) {
  return TextWidth(s.data(), 0, int16_t(std::min<size_t>(s.size(), kMaxPString)));
}

// The caller provides room for count + 1 entries. The first is written even when count is 0 or
// less. Unlike TextWidth, the results are not clamped to 16 bits.
void TextPositions(const void* textBuf, int16_t count, int32_t* positions) {
  positions[0] = 0;
  if (count <= 0) return;
  TextStyle st(Port());
  const uint8_t* t = static_cast<const uint8_t*>(textBuf);
  int64_t acc = 0;
  for (int32_t i = 0; i < count; ++i) {
    acc += st.CharFixed(t[i]);
    positions[i + 1] = RoundFixed(acc);
  }
}

void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount) {
  if (byteCount <= 0 || textBuf == nullptr) return;
  CGrafPort& p = Port();
  const uint8_t* t = static_cast<const uint8_t*>(textBuf) + firstByte;
  Point pen = p.pnLoc;
  // Recording uses the pen position from before the move and reaches the enclosing pictures too. A
  // hidden pen (negative pnVis) suppresses both recording and drawing, but the pen still advances
  // below.
  if (p.pnVis >= 0)
    for (CPictureRecorder* r = p.picSave; r != nullptr; r = r->Outer()) r->Text(p, pen, t, byteCount);
  TextStyle st(p);
  std::vector<int32_t> pos;
  Positions(st, t, byteCount, pos);
  if (p.pnVis >= 0) RenderRun(p, st, t, byteCount, pos, pen.h + p.PixelDX(), pen.v + p.PixelDY());
  p.pnLoc.h = ClampToShort(int32_t(pen.h) + pos[size_t(byteCount)]);
}

void DrawChar(int16_t ch) {
  uint8_t c = uint8_t(ch);
  DrawText(&c, 0, 1);
}

void DrawString(const Str255& s) { DrawText(s.data(), 0, int16_t(std::min<size_t>(s.size(), kMaxPString))); }

// Lays the line out horizontally in a coverage buffer and turns it by looking pixels up through
// alphaAt. The port's pen is not moved.
void DrawTextRotated90(const void* textBuf, int16_t byteCount, Point start) {
  if (byteCount <= 0 || textBuf == nullptr) return;
  CGrafPort& p = Port();
  const uint8_t* t = static_cast<const uint8_t*>(textBuf);
  TextStyle st(p);
  std::vector<int32_t> pos;
  Positions(st, t, byteCount, pos);
  const CFontMetrics& m = st.inst->metrics;
  int32_t w = pos[size_t(byteCount)], h = m.ascent + m.descent;
  if (w <= 0 || h <= 0) return;
  // The line's coverage, horizontal: (x, y) with y = 0 at the top of the ascent.
  std::vector<uint8_t> line(size_t(w) * size_t(h), 0);
  for (int32_t i = 0; i < byteCount; ++i) {
    const CGlyphImage& g = st.inst->Glyph(t[i], st.variant);
    for (int32_t yy = 0; yy < g.height; ++yy)
      for (int32_t xx = 0; xx < g.width; ++xx) {
        int32_t lx = pos[size_t(i)] + g.left + xx, ly = m.ascent - g.top + yy;
        // Parts of a glyph outside the line's box are dropped, so overhang at the ends is cut off.
        if (lx < 0 || ly < 0 || lx >= w || ly >= h) continue;
        uint8_t& c = line[size_t(ly) * size_t(w) + size_t(lx)];
        c = std::max(c, g.alpha[size_t(yy) * size_t(g.width) + size_t(xx)]);
      }
  }
  // The underline is one row below the baseline, as in RenderRun, and appears only if the descent
  // is at least 2.
  if (st.fUnderline)
    for (int32_t x = 0; x < w; ++x)
      if (m.ascent + 1 < h) line[size_t(m.ascent + 1) * size_t(w) + size_t(x)] = 255;
  // Turned counter-clockwise: line pixel (x, y) goes to (start.h - ascent + y, start.v - 1 - x).
  Rect32 local{start.v - w, start.h - m.ascent, start.v, start.h - m.ascent + h};
  auto alphaAt = [&](int32_t lh, int32_t lv) -> uint32_t {
    int32_t y = lh - (start.h - m.ascent), x = start.v - 1 - lv;
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return line[size_t(y) * size_t(w) + size_t(x)];
  };
  // The turned line is recorded as a one-bit image in port coordinates, with coverage of half or
  // more as a set bit. Rows are padded to whole bytes, so a width of 13 takes 2.
  if (p.picSave && p.pnVis >= 0) {
    CPictureBits bits;
    bits.srcRect = Rect{0, 0, int16_t(local.Height()), int16_t(local.Width())};
    bits.dstRect = local.ToRect();
    bits.mode = srcOr;
    bits.depth = 1;
    bits.width = int16_t(local.Width());
    bits.height = int16_t(local.Height());
    int32_t rb = (bits.width + 7) / 8;
    bits.bits.assign(size_t(rb) * size_t(bits.height), 0);
    for (int32_t v = 0; v < bits.height; ++v)
      for (int32_t hh = 0; hh < bits.width; ++hh)
        if (alphaAt(local.left + hh, local.top + v) >= 128)
          bits.bits[size_t(v) * size_t(rb) + size_t(hh >> 3)] |= uint8_t(0x80 >> (hh & 7));
    for (CPictureRecorder* r = p.picSave; r != nullptr; r = r->Outer()) r->Bits(p, bits);
  }
  if (p.pnVis < 0 || !p.HasPixels()) return;
  const CClip& clip = p.EffectiveClip();
  CInk ink;
  gfxinternal::SetInkColours(p, ink);
  int16_t mode = TextTransferMode(p.txMode);
  // No background box is filled for turned text, so srcCopy draws just the glyphs, as srcOr does.
  if (mode == srcCopy) mode = srcOr;
  ink.mode = mode;
  int32_t dx = p.PixelDX(), dy = p.PixelDY();
  CompositeCoverage(*p.Pixels(), clip, local.Offset(dx, dy), mode, ink,
                    [&](int32_t px, int32_t py) { return alphaAt(px - dx, py - dy); });
}

void GetFontInfo(FontInfo* info) {
  TextStyle st(Port());
  const CFontMetrics& m = st.inst->metrics;
  info->ascent = m.ascent;
  info->descent = m.descent;
  info->leading = m.leading;
  // Condensing does not reduce the reported maximum; only a positive face extra changes it.
  info->widMax = int16_t(m.widMax + std::max(0, st.faceExtra));
}

// The result lives in a static record that the next call overwrites, so callers must copy what
// they want to keep.
FMOutput* FMSwapFont(const FMInput* in) {
  static FMOutput out;
  Style face = in->face;
  TextStyle st(in->family, face, in->size, 0, 0);
  const CFontMetrics& m = st.inst->metrics;
  out = FMOutput{};
  // The fields are one byte wide; clamping turns an ascent of 300 into 255 where a bare cast would
  // give 44.
  out.ascent = uint8_t(std::clamp<int>(m.ascent, 0, 255));
  out.descent = uint8_t(std::clamp<int>(m.descent, 0, 255));
  out.leading = int8_t(std::clamp<int>(m.leading, -128, 127));
  out.widMax = uint8_t(std::clamp<int>(m.widMax + std::max(0, st.faceExtra), 0, 255));
  out.extra = int8_t(st.faceExtra);
  out.italicPixels = (face & italic) ? 5 : 0;
  out.shadowPixels = (face & shadow) ? 2 : (face & outline) ? 1 : 0;
  out.numer = in->numer;
  out.denom = in->denom;
  return &out;
}

// Case is ignored and the classic table is searched first. An unknown name yields 0 rather than an
// error.
void GetFNum(const Str255& name, int16_t* familyID) {
  std::string lower = Lower(name);
  for (const ClassicFamily& c : kClassic)
    if (Lower(c.name) == lower) {
      *familyID = c.number;
      return;
    }
  const FamilyTable& t = Families();
  auto it = t.byLowerName.find(lower);
  *familyID = it == t.byLowerName.end() ? 0 : it->second;
}

void GetFontName(int16_t familyID, Str255& name) {
  if (familyID == applFont) familyID = kFontIDGeneva;
  for (const ClassicFamily& c : kClassic)
    if (c.number == familyID) {
      name = c.name;
      return;
    }
  const FamilyTable& t = Families();
  auto it = t.byNumber.find(familyID);
  // An unknown number gives an empty name, which is how a caller can tell it apart.
  name = it == t.byNumber.end() ? std::string() : it->second;
}

// The size parameter is ignored; the answer depends on the number alone.
bool RealFont(int16_t fontNum, int16_t) {
  std::string family;
  if (fontNum == applFont) return true;
  for (const ClassicFamily& c : kClassic)
    if (c.number == fontNum) return true;
  return Families().byNumber.count(fontNum) != 0;
}

int16_t GetAppFont() { return applFont; }
int16_t GetSysFont() { return systemFont; }
int16_t GetDefFontSize() { return 12; }

FontEncoding GetFontEncoding(int16_t familyID) {
  return familyID == kFontIDSymbol ? FontEncoding::kSymbol : FontEncoding::kMacRoman;
}

char32_t FontCharToUnicode(int16_t familyID, uint8_t c) {
  return GetFontEncoding(familyID) == FontEncoding::kSymbol ? SymbolToUnicode(c) : MacRomanToUnicode(c);
}

// Unlike GetFontName, this gives a usable family for an unknown number too, so a style can be
// built from whatever txFont holds.
std::string GetInstalledFamilyForFont(int16_t familyID) {
  if (familyID == applFont) familyID = kFontIDGeneva;
  for (const ClassicFamily& c : kClassic)
    if (c.number == familyID) return c.installed;
  const FamilyTable& t = Families();
  auto it = t.byNumber.find(familyID);
  return it == t.byNumber.end() ? std::string("DejaVu Sans") : it->second;
}

std::vector<std::string> ListFontFamilies() {
  std::vector<std::string> names;
  for (const ClassicFamily& c : kClassic) names.push_back(c.name);
  std::vector<std::string> installed;
  for (const auto& [n, name] : Families().byNumber) installed.push_back(name);
  // The table is ordered by number, which follows the name hash, so the names need sorting here.
  // The classic names stay in front in table order.
  std::sort(installed.begin(), installed.end());
  names.insert(names.end(), installed.begin(), installed.end());
  return names;
}

void SetOutlinePreferred(bool outlinePreferred) { gOutlinePreferred = outlinePreferred; }
bool GetOutlinePreferred() { return gOutlinePreferred; }
