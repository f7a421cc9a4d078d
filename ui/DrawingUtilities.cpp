/*
 * Draws text runs with decorations beyond the font's own, fits strings into boxes, and puts cursor
 * images and XOR feedback into the current port. The string calls place the pen and hand over to
 * DrawDecoratedText, which changes case, draws the glyphs, then returns to the run's start for the
 * decorations. Text runs and blank stretches share one decoration routine, told apart by a null
 * text pointer. Widths come from the port's current font, so font, size and face must be set
 * before these calls. The pen carries the position from one run to the next.
 */
#include "ui/DrawingUtilities.h"

#include <cstring>
#include <string>

#include "platform/core/TextUtils.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Resources.h"
#include "ui/ColorState.h"

namespace {

// Sets the outline-font preference for a scope, restored also on failure.
class COutlinePreference {
 public:
  // The old preference is read in the initializer, before the body replaces it, so nested scopes
  // unwind correctly.
  explicit COutlinePreference(bool preferred) : fSaved(GetOutlinePreferred()) { SetOutlinePreferred(preferred); }
  ~COutlinePreference() { SetOutlinePreferred(fSaved); }
  COutlinePreference(const COutlinePreference&) = delete;
  COutlinePreference& operator=(const COutlinePreference&) = delete;

 private:
  bool fSaved;
};

// Letters start and make words; blanks, punctuation and digits between words are skipped. Within
// a word, letters and digits run together.
bool StartsWord(uint8_t c) { return MacRomanIsLetter(c); }
bool InWord(uint8_t c) { return MacRomanIsLetter(c) || MacRomanIsDigit(c); }

// After the first line the pen stands at x + width, so the second starts by moving back by width
// and down 2. The start is absolute, so the pen's position on entry doesn't matter.
void Segment(int16_t x, int16_t y, int16_t width, bool doubled) {
  MoveTo(x, y);
  Line(width, 0);
  if (doubled) {
    Move(int16_t(-width), 2);
    Line(width, 0);
  }
}

// The decorations of a run (text given) or of a blank stretch (text null) of the width.
void DrawDecorations(const uint8_t* text, int16_t length, int16_t width, TextDecorationFlags flags, int16_t sides) {
  if (width == 0 || (text != nullptr && length == 0)) return;
  // The lines below rely on a solid, one-pixel pen, whatever the caller had set.
  PenNormal();
  FontInfo info;
  GetFontInfo(&info);
  Point pen;
  GetPen(&pen);
  const int16_t v = pen.v, h = pen.h;

  if ((flags & kDecorationStrike) != 0) {
    Move(0, int16_t((info.descent - info.ascent) / 2));
    Line(width, 0);
  } else if ((flags & kDecorationGrayStrike) != 0) {
    // The gray pattern must end with this scope, because the box below is drawn with the same pen
    // and is meant to be solid.
    CPenAndColorsSaver saver;
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
    Move(0, int16_t((info.descent - info.ascent) / 2));
    Line(width, 0);
  }

  if ((flags & kDecorationBox) != 0) {
    // The pen hangs below and to the right of its point, hence the - 1 on bottom and right. With v
    // 100, ascent 9 and descent 3 the box runs from 91 to 102, exactly the 12 rows of the text.
    int16_t top = int16_t(v - info.ascent), bottom = int16_t(v + info.descent - 1);
    int16_t left = h, right = int16_t(h + width - 1);
    if ((sides & kBoxLeftSide) != 0) {
      MoveTo(left, top);
      LineTo(left, bottom);
    }
    MoveTo(left, top);
    LineTo(right, top);
    MoveTo(left, bottom);
    LineTo(right, bottom);
    if ((sides & kBoxRightSide) != 0) {
      MoveTo(right, top);
      LineTo(right, bottom);
    }
  }

  // A plain underline counts only for blank stretches, since the font has already underlined text.
  // Word underline counts only for text, since a blank stretch has no words.
  TextDecorationFlags underlineBits =
      kDecorationDoubleUnderline | kDecorationGrayUnderline | kDecorationOverline |
      (text != nullptr ? kDecorationWordUnderline : kDecorationUnderline);
  if ((flags & underlineBits) != 0) {
    if ((flags & kDecorationGrayUnderline) != 0) {
      Pattern ltGray;
      PenPat(GetQDGlobalsLightGray(&ltGray));
    }
    int16_t y = (flags & kDecorationOverline) != 0 ? int16_t(v - info.ascent + 1) : int16_t(v + 1);
    bool doubled = (flags & kDecorationDoubleUnderline) != 0;
    if (text == nullptr || (flags & kDecorationWordUnderline) == 0) {
      Segment(h, y, width, doubled);
    } else {
      int16_t offset = 0;
      int16_t x = h;
      while (true) {
        // On each pass x is the pen position of the character at offset. The call moves x over the
        // skipped characters to the word's start and offset to its end; adding w brings the two
        // together again.
        int16_t w = NextWordExtent(text, length, offset, x);
        if (w == 0) break;
        Segment(x, y, w, doubled);
        x = int16_t(x + w);
        if (offset >= length) break;
      }
    }
  }
  // Whatever was drawn, the pen ends at the run's end on the original baseline, so the next run
  // can follow directly.
  MoveTo(int16_t(h + width), v);
}

}  // namespace

int16_t MeasureText(const void* text, int16_t offset, int16_t length, float* out) {
  int16_t width = TextWidth(text, offset, length);
  if (out != nullptr) *out = float(width);
  return width;
}

void DrawTextDecorations(const void* text, int16_t length, TextDecorationFlags flags, int16_t sides) {
  if (length <= 0) return;
  DrawDecorations(static_cast<const uint8_t*>(text), length, TextWidth(text, 0, length), flags, sides);
}

void DrawDecorationsForWidth(int16_t width, TextDecorationFlags flags, int16_t sides) {
  DrawDecorations(nullptr, 0, width, flags, sides);
}

// Digits belong to a word only when joined to a letter. For "7 2nd" from offset 0 the first letter
// is the n at 3, the start backs up to the 2 at index 2, penH grows by the width of "7 ", and
// offset becomes 5. When 0 is returned for want of a word, offset and penH are unchanged.
int16_t NextWordExtent(const void* text, int16_t length, int16_t& offset, int16_t& penH) {
  if (offset >= length) return 0;
  const uint8_t* t = static_cast<const uint8_t*>(text);
  int16_t start = offset;
  while (start < length && !StartsWord(t[start])) ++start;
  if (start >= length) return 0;
  // The word around that letter: back over letters and digits it joins (not before the offset),
  // and on to its end.
  while (start > offset && InWord(t[start - 1])) --start;
  int16_t end = start;
  while (end < length && InWord(t[end])) ++end;
  // Must come before offset is moved, as it measures the skipped characters from the old offset.
  penH = int16_t(penH + TextWidth(text, offset, int16_t(start - offset)));
  offset = end;
  return TextWidth(text, start, int16_t(end - start));
}

// Bytes are replaced one for one, so the length holds; accented Mac Roman letters keep their case.
void ConvertDecorationCase(std::string& text, TextDecorationFlags flags) {
  if ((flags & kDecorationUpperCase) != 0) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  } else if ((flags & kDecorationLowerCase) != 0) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
}

void DrawDecoratedText(const void* text, int16_t length, TextDecorationFlags flags, int16_t sides) {
  if (length <= 0) return;
  // The case change works on a copy, leaving the caller's bytes alone. Everything below measures
  // and draws the copy, because capitals and small letters differ in width.
  std::string copy(static_cast<const char*>(text), size_t(length));
  ConvertDecorationCase(copy, flags);
  Point start;
  GetPen(&start);
  bool reverse = (flags & kDecorationReverse) != 0;
  RGBColor savedFore, savedBack;
  if (reverse) {
    GetForeColor(&savedFore);
    GetBackColor(&savedBack);
    FontInfo info;
    GetFontInfo(&info);
    Rect box{int16_t(start.v - info.ascent), start.h, int16_t(start.v + info.descent),
             int16_t(start.h + TextWidth(copy.data(), 0, length))};
    PaintRect(&box);
    // The foreground stays swapped until the end, so the decorations also appear in the background
    // colour and show against the painted box.
    RGBForeColor(&savedBack);
  }
  try {
    DrawText(copy.data(), 0, length);
    // Plain underline is absent because the font draws it along with the glyphs.
    constexpr TextDecorationFlags drawn = kDecorationDoubleUnderline | kDecorationWordUnderline |
                                          kDecorationGrayUnderline | kDecorationGrayStrike | kDecorationStrike |
                                          kDecorationOverline | kDecorationBox | kDecorationReverse;
    if ((flags & drawn) != 0) {
      MoveTo(start.h, start.v);
      DrawTextDecorations(copy.data(), length, flags, sides);
    }
  } catch (...) {
    if (reverse) RGBForeColor(&savedFore);
    throw;
  }
  if (reverse) RGBForeColor(&savedFore);
}

void DrawCenteredChar(uint8_t ch, int16_t width, TextDecorationFlags flags, int16_t sides) {
  Point start;
  GetPen(&start);
  // An odd spare pixel goes to the left: a 7-pixel character in a cell of 10 moves by (3 + 1) / 2
  // = 2. A character wider than the cell moves left and overhangs both sides.
  Move(int16_t(((width - CharWidth(ch)) + 1) / 2), 0);
  DrawDecoratedText(&ch, 1, flags, sides);
  MoveTo(int16_t(start.h + width), start.v);
}

void UseGenevaFont(int16_t size, StyleParameter face) {
  int16_t geneva = 0;
  GetFNum("geneva", &geneva);
  TextFont(geneva);
  TextSize(size);
  TextFace(face);
}

void DrawFigureNote(const Rect& box, const std::vector<Str255>& lines) {
  PenNormal();
  TextMode(srcOr);
  // The font must be chosen before GetFontInfo, which supplies the line height and baselines
  // below.
  UseGenevaFont(9, italic);
  ForeColor(blackColor);
  EraseRect(&box);
  FontInfo info;
  GetFontInfo(&info);
  const int16_t lineHeight = int16_t(info.ascent + info.descent + info.leading);
  Rect line = box;
  line.left = int16_t(line.left + 4);
  for (size_t n = 0; n < lines.size(); ++n) {
    Str255 text = lines[n];
    TruncateStringToWidth(text, int16_t(line.right - line.left), true, false);
    // With ascent 9, descent 2 and no leading, the baselines lie 11 and 22 pixels below the box's
    // top.
    DrawJustifiedString(text, line, int16_t(info.ascent + 2 + int16_t(n) * lineHeight), -2, 0, true);
  }
  TextFace(normal);
}

void DrawJustifiedString(const Str255& text, const Rect& rect, int16_t baselineOffset, int16_t justification,
                         TextDecorationFlags flags, bool outlinePreferred) {
  if (text.empty()) return;
  COutlinePreference preference(outlinePreferred);
  MoveTo(rect.left, int16_t(rect.top + baselineOffset));
  // The default is flush left on this left-to-right system.
  if (justification == 0) justification = -2;
  int16_t length = int16_t(std::min<size_t>(text.size(), kMaxPString));
  int32_t width = TextWidth(text.data(), 0, length);
  int32_t room = rect.right - rect.left;
  // Text as wide as the room or wider stays at the left edge, so its beginning remains visible.
  // With room 100 and width 40, centring moves it 30 and flush right 60.
  if (width < room) {
    if (justification == -1)
      Move(int16_t(room - width), 0);
    else if (justification == 1)
      Move(int16_t((room - width) / 2), 0);
  }
  DrawDecoratedText(text.data(), length, flags, kBoxBothSides);
}

void TruncateStringToWidth(Str255& text, int16_t maxWidth, bool keepStart, bool outlinePreferred) {
  if (text.empty()) return;
  COutlinePreference preference(outlinePreferred);
  if (StringWidth(text) <= maxWidth) return;
  // The ellipsis is counted first, so the loops find the character where the total reaches
  // maxWidth, and that one is replaced. With an ellipsis of 10, characters of 6 and maxWidth 30,
  // the totals are 16, 22, 28, 34: three characters and the ellipsis remain, 28 wide. If not even
  // one fits, the ellipsis stands alone, even when wider than maxWidth.
  int32_t w = CharWidth(kEllipsisChar);
  size_t length = text.size();
  if (keepStart) {
    size_t i = 1;
    for (; i <= length; ++i) {
      w += CharWidth(uint8_t(text[i - 1]));
      if (w >= maxWidth) break;
    }
    if (i > length) i = length;
    text.resize(i);
    text[i - 1] = char(kEllipsisChar);
  } else {
    size_t j = length;
    for (; j >= 1; --j) {
      w += CharWidth(uint8_t(text[j - 1]));
      if (w >= maxWidth) break;
    }
    // Keeps j a valid one-based position if the loop ran through the whole string; j is unsigned,
    // so j - 1 would wrap at 0.
    if (j < 1) j = 1;
    text.erase(0, j - 1);
    text[0] = char(kEllipsisChar);
  }
}

CursorData GetCursorData(int16_t id) {
  CursorData cursor;
  Handle h = GetResource(kCursorResourceType, id);
  if (h != nullptr && GetHandleSize(h) >= 68) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(*h);
    std::memcpy(cursor.data, b, 32);
    std::memcpy(cursor.mask, b + 32, 32);
    // The hot spot is stored big-endian, vertical first, and is assembled bytewise so that the
    // host's byte order doesn't matter.
    cursor.hotSpot.v = int16_t((b[64] << 8) | b[65]);
    cursor.hotSpot.h = int16_t((b[66] << 8) | b[67]);
  }
  return cursor;
}

namespace {

void CopyCursorBits(CursorData& cursor, const Rect& destination, int16_t maskMode, int16_t imageMode) {
  Rect source{0, 0, 16, 16};
  GrafPtr port = GetQDGlobalsThePort();
  const BitMap* portBits = GetPortBitMapForCopyBits(port);
  // The mask has to go first, as it prepares the pixels the image is then combined with.
  if (maskMode >= 0) {
    BitMap mask{reinterpret_cast<Ptr>(cursor.mask), 2, source};
    CopyBits(&mask, portBits, &source, &destination, maskMode, nullptr);
  }
  if (imageMode >= 0) {
    BitMap image{reinterpret_cast<Ptr>(cursor.data), 2, source};
    CopyBits(&image, portBits, &source, &destination, imageMode, nullptr);
  }
}

}  // namespace

void DrawCursorImage(int16_t id, Point point, int16_t maskMode, int16_t imageMode) {
  CursorData cursor = GetCursorData(id);
  // A point at v 50, h 80 with hot spot v 3, h 5 puts the image's top left at 47, 75.
  int16_t top = int16_t(point.v - cursor.hotSpot.v), left = int16_t(point.h - cursor.hotSpot.h);
  CopyCursorBits(cursor, Rect{top, left, int16_t(top + 16), int16_t(left + 16)}, maskMode, imageMode);
}

void DrawCursorCentered(int16_t id, const Rect& rect, int16_t maskMode, int16_t imageMode) {
  CursorData cursor = GetCursorData(id);
  // A rectangle 20 high leaves 2 pixels above the image; one 10 high gives -3, so the image sticks
  // out on both sides.
  int16_t top = int16_t(rect.top + (rect.bottom - rect.top - 16) / 2);
  int16_t left = int16_t(rect.left + (rect.right - rect.left - 16) / 2);
  CopyCursorBits(cursor, Rect{top, left, int16_t(top + 16), int16_t(left + 16)}, maskMode, imageMode);
}

namespace {

// Pen and colours saved; the next XOR drawing uses the highlight colour.
class CXorPaint {
 public:
  // The saver member is built before this body runs, so it holds the caller's pen. QuickDraw sets
  // the highlight bit again after a drawing call, so each object serves one paint only.
  CXorPaint() {
    LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteModeBit));
    PenMode(patXor);
  }

 private:
  CPenAndColorsSaver fSaver;
};

}  // namespace

void XorPaintRect(const Rect& rect) {
  // Must stay alive until the paint is done; its end restores the pen.
  CXorPaint xorPaint;
  PaintRect(&rect);
}

void XorPaintRegion(RgnHandle region) {
  CXorPaint xorPaint;
  PaintRgn(region);
}
