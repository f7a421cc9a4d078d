// Where fonts come from. The drawing library measures and draws text through a font backend:
// the Qt layer installs one that uses the installed fonts (whole-pixel advances, glyph coverage
// images); without one the built-in box font (BoxFont.h) is used, whose metrics are fixed and
// independent of the machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A glyph's coverage image, placed relative to the pen on the baseline.
struct CGlyphImage {
  int16_t left = 0;    // columns from the pen's h to the image's left edge
  int16_t top = 0;     // rows from the image's top edge down to the baseline
  int16_t width = 0;
  int16_t height = 0;
  std::vector<uint8_t> alpha;  // width * height coverage values, 0 none, 255 full
};

struct CFontMetrics {
  int16_t ascent = 0;
  int16_t descent = 0;
  int16_t leading = 0;
  int16_t widMax = 0;
};

// One family at one size, plain or bold and/or italic. Characters are Unicode code points: the
// drawing library turns each byte of a text into the character its font shows there (Mac OS
// Roman, or the Symbol font's own characters).
class MFontFace {
 public:
  virtual ~MFontFace();
  virtual CFontMetrics Metrics() const = 0;
  // The character's advance in whole pixels.
  virtual int16_t Advance(char32_t character) = 0;
  virtual void RenderGlyph(char32_t character, CGlyphImage& out) = 0;
};

class MFontBackend {
 public:
  virtual ~MFontBackend();
  virtual bool HasFamily(const std::string& family) = 0;
  // The installed families, sorted by name.
  virtual std::vector<std::string> Families() = 0;
  // A face of a family (a family the backend lacks gives its default family's face).
  virtual std::unique_ptr<MFontFace> MakeFace(const std::string& family, int16_t size, bool bold,
                                              bool italic) = 0;
};

// Installs a backend (not owned; null returns to the box font). Faces made by the previous
// backend are dropped.
void SetFontBackend(MFontBackend* backend);
MFontBackend* GetFontBackend();
