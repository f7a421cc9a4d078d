// Default hooks that complete fonts and styles, install them in the text port, measure and draw
// runs, convert characters, and find paragraph bounds; plus the neutral layout and drawing slots.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/FixedMath.h"
#include "platform/core/TextUtils.h"
#include "textengine/EngineInternal.h"

namespace {

// Prefers the port that is current and falls back to the document's measuring port, so the
// install, measure and draw hooks below work the same on screen and when nothing is being drawn.
CStyledTextPort* TargetPort(StyledDoc doc) {
  CStyledTextPort* p = GetCurrentTextPort();
  return p != nullptr ? p : DocGlobals(doc)->measuringPort;
}

// Rewrites a 64-byte name buffer in place as a length byte followed by characters, whichever form
// it came in. The text goes through a separate string because source and destination are the same
// buffer. Clearing the buffer first leaves zeros after the name, so no stale bytes remain behind a
// shortened one. "Geneva" as a C string becomes 6, then the six letters, then zeros.
void TrimName(uint8_t* name, bool cString) {
  std::string n;
  if (cString) {
    n.assign(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), 64));
    if (n.size() > 62) n.resize(62);
  } else {
    n.assign(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], 63));
  }
  std::memset(name, 0, 64);
  name[0] = uint8_t(n.size());
  std::memcpy(name + 1, n.data(), n.size());
}

}  // namespace

// ---- fonts and styles -------------------------------------------------------------------------

void SetFontRecordLanguage(StyledDoc, FontInfo* font) {
  // Language is -1 only for a record that stands in the default font (0x0002) and has a version
  // with bits above the low byte; otherwise it is 0. The flag must therefore be settled before
  // this is called.
  if ((font->version & 0x0FFFFF00) != 0 && (font->flags & 0x0002) != 0) {
    font->language = -1;
  } else {
    font->language = 0;
  }
  // Marks a script whose low 12 bits are not zero. Tests for a script number have to mask with
  // 0x0FFF, as DefaultFontInfoHook does, or this bit gets in the way: 1 becomes 0x4001.
  if ((font->script & 0x0FFF) != 0) font->script |= 0x4000;
}

// Completes a font record by trying, in order, its name, a family already marked valid, its
// alternate name, and then the family numbers or the document's default font. Flag 0x0004 says
// that family is usable; without it DefaultStyleInstallHook takes altFamily, which is why the
// fallbacks that pick a font store it there.
void DefaultFontHook(StyledDoc doc, FontInfo* font) {
  // These two tests together leave a record with an empty name untouched, in either string form.
  if (font->name[0] == 0 && (font->flags & 0x0001) == 0) return;
  if ((font->flags & 0x0001) != 0 && font->name[0] == 0) return;
  StyledTextGlobals* g = DocGlobals(doc);
  CStyledTextPort* port = g->measuringPort;
  font->flags &= uint16_t(~0x0020);
  if (font->version == 0) font->version = 1;
  // Flags 0x0001 and 0x0040 tell which form each name is in, so they must be read here before they
  // are cleared below. They must then be cleared, because both names now start with a length byte
  // and a second pass would take that byte for a character.
  TrimName(font->name, (font->flags & 0x0001) != 0);
  TrimName(font->name2, (font->flags & 0x0040) != 0);
  // A record that already stands in the default font keeps standing in it: completing it again
  // (as reading it back does) changes nothing.
  const bool wasDefault = (font->flags & 0x0002) != 0;
  font->flags &= uint16_t(~(0x0001 | 0x0040 | 0x0002 | 0x0008));
  std::string name(reinterpret_cast<const char*>(font->name + 1), font->name[0]);
  std::string alt(reinterpret_cast<const char*>(font->name2 + 1), font->name2[0]);
  int16_t family = 0;
  bool wasValid = (font->flags & 0x0004) != 0;
  if (port->GetFontNumber(name, &family)) {
    font->family = family;
    font->script = port->FontScript(family);
    font->flags |= 0x0004;
  } else if (wasValid) {
    // The name is unknown to the port, but the record was marked valid before. The family number
    // and flag 0x0004 stay, and just the script is looked up again.
    font->script = port->FontScript(font->family);
  } else if (!alt.empty() && port->GetFontNumber(alt, &family)) {
    font->altFamily = family;
    font->script = port->FontScript(family);
    font->flags |= 0x0020;
  } else if ((font->version & 0x0FFFFF00) == 0) {
    // For versions that fit in the low byte, an unresolved family number moves to altFamily under
    // flag 0x0008. With neither number usable, the default font steps in under flag 0x0002.
    if (font->family != 0) {
      font->altFamily = font->family;
      font->flags |= 0x0008;
      font->script = port->FontScript(font->family);
    } else if (font->altFamily != 0 && !wasDefault) {
      font->flags |= 0x0008;
      font->script = port->FontScript(font->altFamily);
    } else {
      font->altFamily = g->defaultFont.family;
      font->script = g->defaultFont.script;
      font->flags |= 0x0002;
    }
  } else if (font->altFamily == 0) {
    font->altFamily = g->defaultFont.family;
    font->script = g->defaultFont.script;
    font->flags |= 0x0002;
  }
  // Comes last because it reads the 0x0002 flag and the script chosen above.
  SetFontRecordLanguage(doc, font);
}

uint32_t GetRunDecorBits(const StyleInfo* s, const StyleInfo* c) {
  uint32_t bits = 0;
  bool doubleByte = (s->styleFlags & kStyleDoubleByte) != 0;
  bool object = c->userWords[7] != 0;
  if (s->attributes[kAttrDoubleUnderline] != 0) bits |= 0x01;
  if (s->attributes[kAttrDottedUnderline] != 0) bits |= 0x02;
  if (s->attributes[kAttrWordUnderline] != 0 && !doubleByte && !object) bits |= 0x04;
  if (s->attributes[kAttrOverline] != 0) bits |= 0x10;
  if (bits == 0 && (doubleByte || object)) {
    const StyleInfo* t = object ? c : s;
    if (t->attributes[kAttrUnderline] != 0 || t->attributes[kAttrWordUnderline] != 0) bits |= 0x08;
  }
  return bits;
}

// Returns whole points as a Fixed, taking 12 points when the style has no size. The relative size
// counts twelfths: 10 points with a relative size of 8 gives 6.67, cut to 6. A nested size without
// a relative one counts as 12 twelfths, which is the full size.
Fixed GetStylePointSize(StyledDoc, const StyleInfo* style) {
  Fixed base = style->pointSize != 0 ? style->pointSize : 12 * kFixedOne;
  int32_t r = style->attributes[kAttrRelativeSize];
  if (r == 0 && style->attributes[kAttrNestedSize] != 0) r = 12;
  if (r == 0) return base & ~0xFFFF;
  // The product is formed in 64 bits because a 16.16 size times the ratio can pass the 32-bit
  // range before the division. The two shifts then drop the fraction.
  return Fixed(((int64_t(base) * r / 12) >> 16) << 16);
}

// Sets font, face, size and spacing on the target port. With an overlay, style and font are
// resolved into local copies, so the caller's records stay as they were, and copyOut receives the
// resolved style. The face comes from faceBits, which must have been computed earlier by the font
// info hook.
void DefaultStyleInstallHook(StyledDoc doc, StyleInfo* style, FontInfo* font, StyleInfo* copyOut,
                             int16_t overlay, int16_t) {
  StyleInfo resolved;
  const StyleInfo* s = style;
  FontInfo f = *font;
  if (overlay != 0) {
    ResolveNamedStyle(doc, style, &resolved, &f, overlay);
    s = &resolved;
  }
  if (copyOut != nullptr) std::memcpy(static_cast<void*>(copyOut), s, sizeof(StyleInfo));
  StyledTextGlobals* g = DocGlobals(doc);
  DrawingDevice* saved = g->currentDevice;
  // The document's device is in place while the port is picked and set up, and the previous one is
  // put back at the end. An early return added in between would leave the wrong device current.
  g->currentDevice = &DocRecord(doc)->device;
  CStyledTextPort* port = TargetPort(doc);
  port->SetTextFont((f.flags & 0x0004) != 0 ? f.family : f.altFamily);
  port->SetTextFace(int16_t(s->faceBits & 0x7F));
  port->SetTextSize(int16_t(GetStylePointSize(doc, s) >> 16));
  port->SetSpaceExtra(s->spaceExtra);
  port->SetCharExtra(s->charExtra);
  g->currentDevice = saved;
}

// Fills in the derived fields of a style: face bits, vertical metrics, script flags, slant
// overhang and shifts. It returns the extra height reserved for decorations. The order matters,
// since install reads faceBits, and the metrics depend on the font that install has set.
int32_t DefaultFontInfoHook(StyledDoc doc, StyleInfo* style, FontInfo* font) {
  uint32_t face = 0;
  for (int i = 0; i < 32; ++i)
    if (style->attributes[i] != 0) face |= 1u << i;
  // Double, dotted and word underlines are drawn by the engine, so the port's own underline is
  // switched off here to avoid a second line in the same place.
  if ((GetRunDecorBits(style, style) & 0x7) != 0) face &= ~(1u << kAttrUnderline);
  style->faceBits = face;
  StyledTextGlobals* g = DocGlobals(doc);
  BeginMeasuringPort(g);
  style->hooks.install(doc, style, font, nullptr, 0, 0);
  // Metrics and slant belong to the font just installed, so both are read before the measuring
  // port is ended.
  TextFontMetrics m = g->measuringPort->GetFontMetrics();
  int32_t slant = (face & 0x7F) != 0 ? g->measuringPort->FaceSlantPixels() : 0;
  EndMeasuringPort(g);
  style->ascent = m.ascent;
  style->descent = m.descent;
  style->leading = (DocRecord(doc)->attributes & kAttrNoLeading) != 0 ? 0 : m.leading;
  bool underlineRoom = false;
  if (font->script != 0) {
    style->styleFlags |= kStyleScript;
    // Scripts 1 to 3, looking at the low 12 bits only, count as double-byte: 0x4001 qualifies,
    // 0x4004 does not. An underline in such a run asks for one extra pixel of room below.
    if ((font->script & 0xFFC) == 0 && (font->script & 0xFFF) <= 3 && (font->script & 0xFFF) != 0) {
      style->styleFlags |= kStyleDoubleByte;
      underlineRoom = style->attributes[kAttrUnderline] != 0 ||
                      style->attributes[kAttrWordUnderline] != 0 ||
                      style->attributes[kAttrDottedUnderline] != 0;
    }
  } else {
    style->styleFlags &= ~kStyleScript;
  }
  if (font->script < 0) {
    style->styleFlags |= kStyleRightToLeft;
  } else {
    style->styleFlags &= ~kStyleRightToLeft;
  }
  // Slant is counted per 32 pixels of height, and adding 16 rounds to the nearest pixel. With
  // ascent 12, descent 4 and slant 8 this is (15 * 8 + 16) / 32 = 4. It uses the font's own
  // metrics, before any superscript or subscript shift.
  style->slantOverhang = slant != 0 ? (((m.ascent + m.descent) - 1) * slant + 16) / 32 : 0;
  int32_t height = style->ascent + style->descent;
  int32_t sup = style->attributes[kAttrSuperscript];
  int32_t sub = style->attributes[kAttrSubscript];
  // With shiftUnit 1 the shifts are percentages of the unshifted height; otherwise they are used
  // as they are. At ascent 12 and descent 4, a superscript of 25 gives 4 and raises the ascent to
  // 16. The height is taken before either shift so that one does not enlarge the other.
  if (style->shiftUnit == 1) {
    sup = sup * height / 100;
    sub = sub * height / 100;
  }
  style->ascent = int16_t(style->ascent + sup);
  style->descent = int16_t(style->descent + sub);
  int32_t extra = 0;
  if ((DocRecord(doc)->attributes & kAttrLazyLayout) == 0) {
    // Room for decorations: 1 for an underlined double-byte run plus 2 for a double underline. It
    // goes above the text when there is an overline and into the leading otherwise, so it can make
    // the leading nonzero even under kAttrNoLeading.
    extra = (underlineRoom ? 1 : 0) + (style->attributes[kAttrDoubleUnderline] != 0 ? 2 : 0);
    if (style->attributes[kAttrOverline] != 0) {
      style->ascent = int16_t(style->ascent + extra);
    } else {
      style->leading = int16_t(style->leading + extra);
    }
  }
  return extra;
}

// Returns the number of 16-bit units written. An even count that opens with a byte order mark is
// copied as it stands, mark included and without swapping. Any other input, including an odd
// count, is read as Mac Roman, one unit per byte, so out needs room for count units.
int32_t BytesToUTF16(StyledDoc, StyleInfo*, const uint8_t* bytes, int32_t count, uint16_t* out) {
  if (count >= 2 && count % 2 == 0 &&
      ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
    std::memcpy(out, bytes, size_t(count));
    return count / 2;
  }
  for (int32_t i = 0; i < count; ++i) out[i] = uint16_t(MacRomanToUnicode(bytes[i]));
  return count;
}

// A leading byte order mark selects the byte order and is not written out; without one the data is
// read as big-endian. FF FE 41 00 gives the single byte 0x41. An odd byte at the end is ignored.
int32_t UTF16ToBytes(StyledDoc, StyleInfo*, const uint8_t* data, int32_t byteCount, uint8_t* out) {
  bool bigEndian = true;
  int32_t i = 0;
  if (byteCount >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    i = 2;
  } else if (byteCount >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    bigEndian = false;
    i = 2;
  }
  int32_t n = 0;
  for (; i + 1 < byteCount; i += 2) {
    uint16_t c = bigEndian ? uint16_t(data[i] << 8 | data[i + 1]) : uint16_t(data[i + 1] << 8 | data[i]);
    int b = UnicodeToMacRoman(c);
    // A character with no Mac Roman equivalent keeps its low byte, so the output has one byte per
    // unit and lengths stay predictable.
    out[n++] = b >= 0 ? uint8_t(b) : uint8_t(c & 0xFF);
  }
  return n;
}

namespace {

bool ZeroWidth(const StyleInfo* s) { return (s->styleFlags & (kStyleZeroWidth1 | kStyleZeroWidth2)) != 0; }

// The characters as they are shown: upper or lower case for the case-changing styles.
std::vector<uint8_t> TransliterateRun(const StyleInfo* s, const uint8_t* text, int32_t count) {
  // One byte in gives one byte out, so offsets and positions worked out on the original text also
  // fit the shown text. A negative count yields an empty run. Lower case wins when both kinds of
  // case change are set.
  std::vector<uint8_t> out(text, text + std::max(count, 0));
  if (s == nullptr || (s->styleFlags & kStyleNoCaseChange) != 0) return out;
  if (s->attributes[kAttrLowerCase] != 0) {
    for (uint8_t& c : out) c = MacRomanToLower(c);
  } else if (s->attributes[kAttrAllCaps] != 0 || s->attributes[kAttrSmallCaps] != 0) {
    for (uint8_t& c : out) c = MacRomanToUpper(c);
  }
  return out;
}

// Segments of a small-capitals run: characters that were upper case before the case change keep
// the style, the others are shown in the smaller companion style.
struct Segment {
  int32_t start;
  int32_t count;
  bool companion;
};

// Must be given the text before the case change, since afterwards no lower case is left to find.
// Digits, blanks and punctuation have no upper form and stay in the main style: "Ab 1" splits into
// "A", "b" as companion, and " 1". The segments are contiguous and in order, which the measure
// hook relies on.
std::vector<Segment> CaseSegments(const StyleInfo* s, const uint8_t* original, int32_t count) {
  std::vector<Segment> out;
  if (s == nullptr || s->attributes[kAttrSmallCaps] == 0 || s->companion <= 0 ||
      (s->styleFlags & kStyleNoCaseChange) != 0) {
    out.push_back(Segment{0, count, false});
    return out;
  }
  for (int32_t i = 0; i < count;) {
    const bool lower = MacRomanToUpper(original[i]) != original[i];
    int32_t j = i + 1;
    while (j < count && (MacRomanToUpper(original[j]) != original[j]) == lower) ++j;
    out.push_back(Segment{i, j - i, lower});
    i = j;
  }
  return out;
}

// An index that is zero, negative or past the style table gives the style itself, so callers can
// install the result without a check.
const StyleInfo* CompanionOf(StyledDoc doc, const StyleInfo* s) {
  StyledDocRecord* d = DocRecord(doc);
  if (s->companion <= 0 || s->companion >= d->styles->count) return s;
  return &StylesOf(doc)[s->companion];
}

// Leaves running totals rather than single widths: widths[i] is the distance from the start to the
// place before character i. The array must therefore hold count + 1 entries.
void MeasureChars(CStyledTextPort* port, const uint8_t* text, int32_t count, int32_t* widths) {
  std::vector<uint16_t> wide(size_t(std::max(count, 1)));
  for (int32_t i = 0; i < count; ++i) wide[size_t(i)] = uint16_t(MacRomanToUnicode(text[i]));
  port->MeasureChars(wide.data(), count, widths);
}

}  // namespace

// Takes the run's start from positions[0], which the caller must set, and writes positions[1] to
// positions[count]. Widths are gathered segment by segment from the shown characters, then
// adjusted for justification and soft hyphens. The types array is optional.
void DefaultMeasureHook(StyledDoc doc, StyleWalker* walker, const uint8_t* text, int32_t count,
                        int16_t justExtra, int32_t* positions, uint16_t* types, int16_t directionFlags, int32_t,
                        int16_t, int16_t) {
  const int32_t start = positions[0];
  StyledTextGlobals* g = DocGlobals(doc);
  const StyleInfo* style = walker != nullptr ? walker->style : nullptr;
  if (style != nullptr && ZeroWidth(style)) {
    FillEqualPositions(types, positions, count);
    return;
  }
  CStyledTextPort* port = TargetPort(doc);
  const std::vector<uint8_t> shown = TransliterateRun(style, text, count);
  std::vector<int32_t> widths(size_t(count) + 1, 0);
  const std::vector<Segment> segments = CaseSegments(style, text, count);
  for (const Segment& seg : segments) {
    const StyleInfo* segStyle = seg.companion ? CompanionOf(doc, style) : style;
    // The companion style has to be on the port while its characters are measured. The run's own
    // style is put back afterwards, so the next segment and the hyphen below are measured in it.
    if (seg.companion) segStyle->hooks.install(doc, const_cast<StyleInfo*>(segStyle), StyleFont(doc, segStyle),
                                               nullptr, 0, 0);
    std::vector<int32_t> part(size_t(seg.count) + 1);
    MeasureChars(port, shown.data() + seg.start, seg.count, part.data());
    // Each segment is measured from zero, so its totals are added to the end of the segment before
    // it, which is already in widths[seg.start].
    for (int32_t i = 1; i <= seg.count; ++i) widths[size_t(seg.start + i)] = widths[size_t(seg.start)] + part[size_t(i)];
    if (seg.companion) style->hooks.install(doc, const_cast<StyleInfo*>(style), StyleFont(doc, style), nullptr, 0, 0);
  }
  // A justification extra spread over the characters (the spread flag): each non-blank character
  // adds its share after it.
  Fixed perChar = 0;
  if ((uint16_t(directionFlags) & 0x8000) != 0 && justExtra != 0 && count > 0)
    perChar = Fixed((int64_t(justExtra) << 16) / count);
  int32_t shift = 0;
  Fixed accumulated = 0;
  uint16_t soft = SpecialCharCode(g, kCharSoftHyphen);
  for (int32_t i = 0; i < count; ++i) {
    if (types != nullptr && text[i] == soft) {
      uint16_t hyphen = SpecialStringChar(g, kStrHyphen);
      int32_t hw[2] = {0, 0};
      port->MeasureChars(&hyphen, 1, hw);
      // When types are wanted, a soft hyphen takes the width of the hyphen string instead of its
      // own. The difference stays in shift, so the characters after it move along too.
      shift += hw[1] - (widths[size_t(i) + 1] - widths[size_t(i)]);
    }
    if (perChar != 0 && text[i] != ' ') accumulated += perChar;
    positions[i + 1] = start + widths[size_t(i) + 1] + shift + int32_t((accumulated + 0x8000) >> 16);
  }
  if (types != nullptr) {
    const bool units = style != nullptr && style->unitLength > 0;
    for (int32_t i = count - 1; i >= 0; --i) {
      uint8_t c = text[i];
      uint16_t t = 0;
      // A run whose style has a unit length gets type 0 throughout, so a blank or control code
      // inside it is not classified as one.
      if (units) {
        t = 0;
      } else if (c == ' ') {
        // Type bits: blanks are 0x0001, and codes below 32 carry 0x0040, with one further bit for
        // the special ones. The special characters are compared only in that range, so other
        // characters come out as 0.
        t = 0x0001;
      } else if (c < 32) {
        if (c == SpecialCharCode(g, kCharParagraphEnd)) t = 0x0140;
        else if (c == SpecialCharCode(g, kCharLineBreak)) t = 0x0240;
        else if (c == SpecialCharCode(g, kCharTab)) t = 0x0440;
        else if (c == SpecialCharCode(g, kCharContainerBreak)) t = 0x4040;
        else if (c == SpecialCharCode(g, kCharPageBreak)) t = 0x8040;
        else if (c == soft) t = 0x0048;
        else t = 0x0040;
      }
      types[i] = t;
    }
  }
}

namespace {

// Takes horizontal before vertical, whereas LongPoint and LongRect are built vertical first. Take
// care when passing values from one to the other.
void Line(CStyledTextPort* port, int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
  port->MoveTo(h1, v1);
  port->LineTo(h2, v2);
}

// Draws a run from the pen. Under a magnification each character is drawn at the mapped size
// where the layout (kept in document units, measured at the style's size) puts it, mapped: the
// reduced glyphs' own advances, whole pixels, differ from the mapped ones, and drawn one after the
// other they drifted from the places the caret and the highlight use, closing the spaces between
// words. The pen ends at the run's mapped end; the port's size is put back.
void DrawRunAsLaidOut(StyledDoc doc, CStyledTextPort* port, const uint16_t* chars, int32_t count) {
  const int32_t code = EffectiveScaleCode(DocRecord(doc)->scale.code);
  if (code == 0 || count <= 0) {
    port->DrawChars(chars, count);
    return;
  }
  std::vector<int32_t> positions(size_t(count) + 1, 0);
  // Measured before the size changes, so the positions are in document units and already include
  // the character extra. That is why the extra is set to zero for drawing the single characters.
  port->MeasureChars(chars, count, positions.data());
  const LongPoint start = port->GetPen();
  // Maps the whole distance from the run's start rather than adding up mapped widths. At half size
  // a character at 14 lands at 7, while two widths of 7 each cut to 3 would put it at 6.
  const auto placeOf = [&](int32_t i) {
    int32_t h = positions[size_t(i)];
    MapValueThroughScale(code, 0, &h);
    return start.h + h;
  };
  const int16_t size = port->GetTextSize();
  const Fixed extra = port->GetCharExtra();
  int32_t mapped = size;
  MapValueThroughScale(code, 0, &mapped);
  port->SetTextSize(int16_t(std::clamp(mapped, 1, 0x7FFF)));
  port->SetCharExtra(0);
  for (int32_t i = 0; i < count; ++i) {
    port->MoveTo(placeOf(i), start.v);
    port->DrawChars(chars + i, 1);
  }
  // The draw hook reads the pen to learn where the run ended, so the pen must stop at the mapped
  // end and not after the last glyph's own advance.
  port->MoveTo(placeOf(count), start.v);
  port->SetTextSize(size);
  port->SetCharExtra(extra);
}

}  // namespace

uint32_t DrawTextDecorLine(CStyledTextPort* port, const LongPoint& point, int32_t width, int32_t ascent,
                           uint32_t bits) {
  if (width <= 0) return 0;
  port->SetPenMode(9);
  if ((bits & 0x10) != 0) {
    Line(port, point.h, point.v - ascent + 1, point.h + width - 1, point.v - ascent + 1);
    port->PenNormal();
    return bits & ~0x10u;
  }
  if ((bits & 0x02) != 0) {
    const uint8_t dotted[8] = {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88};
    port->SetPenPattern(dotted);
  }
  Line(port, point.h, point.v + 1, point.h + width - 1, point.v + 1);
  if ((bits & 0x01) != 0) Line(port, point.h, point.v + 3, point.h + width - 1, point.v + 3);
  port->PenNormal();
  return 0;
}

// Draws count characters from record->pen and moves the pen to the run's end. The walker's work
// style supplies colors and decorations, while walker->style supplies the companion and the object
// test. Zero-width and rule runs return at once with the pen unmoved.
void DefaultDrawTextHook(StyledDoc doc, StyleWalker* walker, const uint8_t* text, int16_t offset,
                         int16_t count, DrawRecord* record, int16_t drawMode) {
  StyleInfo* style = walker != nullptr ? &walker->work : nullptr;
  if (style != nullptr && (ZeroWidth(style) || style->attributes[kAttrRule] != 0)) return;
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  CStyledTextPort* port = TargetPort(doc);
  // Saved because the style may set its own background; it is put back on the last line so later
  // runs do not inherit it.
  const RGBColor savedBack = port->GetBackColor();
  if (style != nullptr) {
    port->SetForeColor(RGBColor{style->textColor[0], style->textColor[1], style->textColor[2]});
    RGBColor back{style->backColor[0], style->backColor[1], style->backColor[2]};
    if (!IsDefaultBackgroundColor(g, back)) port->SetBackColor(back);
  }
  port->SetTextMode(drawMode == 4 ? 2 : 1);  // srcXor for the xor mode, else srcOr
  // Half the overhang is taken off before drawing and added back to the pen afterwards, which
  // centers slanted glyphs without changing the advance. With an overhang of 4, a run at 100 is
  // drawn from 98, and h still ends at 100 plus the run's width.
  const int32_t slant = style != nullptr ? style->slantOverhang / 2 : 0;
  const int32_t startH = record->pen.h;
  const std::vector<uint8_t> shown = TransliterateRun(style, text + offset, count);
  const std::vector<Segment> segments = CaseSegments(style, text + offset, count);
  int32_t h = record->pen.h;
  for (const Segment& seg : segments) {
    const StyleInfo* segStyle = style;
    if (seg.companion && walker != nullptr) {
      segStyle = CompanionOf(doc, walker->style);
      segStyle->hooks.install(doc, const_cast<StyleInfo*>(segStyle), StyleFont(doc, segStyle), nullptr, 0, 0);
    }
    port->MoveTo(PinCoordinate16(h - slant), PinCoordinate16(record->pen.v));
    std::vector<uint16_t> wide(size_t(std::max(seg.count, 1)));
    for (int32_t i = 0; i < seg.count; ++i) wide[size_t(i)] = uint16_t(MacRomanToUnicode(shown[size_t(seg.start + i)]));
    DrawRunAsLaidOut(doc, port, wide.data(), seg.count);
    h = port->GetPen().h + slant;
    // Restores the run's style with its overlay, so the next segment, the hyphen and the word
    // measurements below do not use the companion's size.
    if (seg.companion && walker != nullptr)
      walker->style->hooks.install(doc, walker->style, walker->font, nullptr, walker->overlay, 0);
  }
  // Broken after a soft hyphen: the hyphen is drawn at the line's end.
  if (record->line != nullptr && (record->line->flags & kLineHyphen) != 0 && (record->line->flags & kLineLast) != 0 &&
      record->block != nullptr && offset + count >= (record->line + 1)->offset) {
    uint16_t hyphen = uint16_t(MacRomanToUnicode(uint8_t(SpecialStringChar(g, kStrHyphen))));
    port->MoveTo(PinCoordinate16(h), PinCoordinate16(record->pen.v));
    DrawRunAsLaidOut(doc, port, &hyphen, 1);
    h = port->GetPen().h;
  }
  // The pen includes any hyphen drawn above, so the decorations, which span startH to h, cover it
  // as well.
  record->pen.h = h;
  record->pen.v = port->GetPen().v;
  if (style != nullptr) {
    const int32_t width = h - startH;
    const LongPoint at{record->pen.v, startH};
    // Heights measured in document units, drawn at the document's magnification.
    int32_t ascent = style->ascent;
    int32_t descent = style->descent;
    MapValueThroughScale(EffectiveScaleCode(d->scale.code), 0, &ascent);
    MapValueThroughScale(EffectiveScaleCode(d->scale.code), 0, &descent);
    // Decorations the engine draws itself.
    uint32_t bits = GetRunDecorBits(style, walker->style);
    while (bits != 0) bits = DrawTextDecorLine(port, at, width, ascent, bits & ~0x04u);
    if (style->attributes[kAttrWordUnderline] != 0 && (GetRunDecorBits(style, walker->style) & 0x04) != 0) {
      int32_t x = startH;
      for (int32_t i = 0; i < count;) {
        int32_t j = i;
        while (j < count && text[offset + j] != ' ' && text[offset + j] != '\t') ++j;
        std::vector<int32_t> widths(size_t(std::max(j - i, 0)) + 1, 0);
        MeasureChars(port, shown.data() + i, j - i, widths.data());
        int32_t word = widths[size_t(j - i)];
        // The port measures at document size, so word and blank widths are mapped before x moves
        // along the drawn text.
        MapValueThroughScale(EffectiveScaleCode(d->scale.code), 0, &word);
        DrawTextDecorLine(port, LongPoint{at.v, x}, word, ascent, 0);
        x += word;
        if (j < count) {
          int32_t blank[2] = {0, 0};
          MeasureChars(port, shown.data() + j, 1, blank);
          MapValueThroughScale(EffectiveScaleCode(d->scale.code), 0, &blank[1]);
          x += blank[1];
        }
        i = j + 1;
      }
    }
    const bool strike = style->attributes[kAttrStrike] != 0;
    // Hidden text is marked by a patterned line at a third of the ascent above the baseline, and
    // not while an overlay is in force. Strike uses the same place, so a run with both gets the
    // one patterned line.
    const bool hidden = style->attributes[kAttrHidden] != 0 && walker->overlay == 0;
    if (strike || hidden) {
      if (hidden) {
        const uint8_t gray[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        port->SetPenPattern(gray);
      }
      const int32_t v = record->pen.v - ascent / 3;
      Line(port, startH, v, h - 1, v);
      port->PenNormal();
    }
    if (style->attributes[kAttrBoxed] != 0 && record->line != nullptr) {
      const int32_t top = record->pen.v - ascent;
      const int32_t bottom = record->pen.v + descent;
      port->PenNormal();
      Line(port, startH, top, h - 1, top);
      Line(port, startH, bottom, h - 1, bottom);
      // Top and bottom edges are drawn for every boxed run, but the upright sides depend on the
      // line entry's first and last flags, so neighboring runs join into one box.
      if ((record->line->flags & kLineFirst) != 0) Line(port, startH, top, startH, bottom);
      if ((record->line->flags & kLineLast) != 0) Line(port, h - 1, top, h - 1, bottom);
    }
    // Inverting comes last so that the text and its decorations flip together.
    if (style->attributes[kAttrBlink] != 0 && GetBlinkPhase() == 1)
      port->InvertRect(LongRect{record->pen.v - ascent, startH, record->pen.v + descent, h});
  }
  port->SetBackColor(savedBack);
}

// Builds a record from a plain name, cut to 63 bytes to leave room for the length byte, and
// completes it through the document's font hook. Version 1 lets the default hook fall back to the
// default font when the name is unknown. An empty name comes back from that hook without a font
// chosen.
FontInfo MakeFontInfo(StyledDoc doc, const std::string& name) {
  FontInfo f;
  FillFontInfo(&f, 0);
  size_t n = std::min<size_t>(name.size(), 63);
  f.name[0] = uint8_t(n);
  std::memcpy(f.name + 1, name.data(), n);
  f.version = 1;
  DocRecord(doc)->hooks.font(doc, &f);
  return f;
}

// ---- paragraph bounds -------------------------------------------------------------------------

namespace {

// While hidden text is being suppressed, a paragraph end styled as hidden does not count, so the
// paragraphs on either side of it are treated as one. Otherwise the style is not looked up at all.
bool IsVisibleParagraphEnd(StyledDoc doc, int32_t offset) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->attributes & kAttrHideHidden) == 0) return true;
  StyleInfo* s = StyleInfoAt(doc, offset);
  bool hidden = s->attributes[kAttrHidden] != 0;
  UnlockRecordArray(DocRecord(doc)->styles);
  return !hidden;
}

}  // namespace

// With a pair, pair[0] is the offset going in, and the pair comes back as start and end, the end
// lying past the paragraph mark. The result tells whether a paragraph end stands just before the
// offset, and is 0 at offset 0. With null it answers for the caret instead: 1 at the document's
// start or after a visible paragraph end.
int16_t DefaultParagraphBoundsHook(StyledDoc doc, int32_t* pair) {
  StyledDocRecord* d = DocRecord(doc);
  uint8_t pe = uint8_t(SpecialCharCode(d->globals, kCharParagraphEnd));
  int32_t length = d->textLength;
  // Gives -1 when there is no text at the offset, which cannot match the paragraph end, a value
  // from 0 to 255.
  auto charAt = [&](int32_t o) -> int {
    RecordArray chars = nullptr;
    const uint8_t* p = GetTextPointerAt(doc, o, &chars, nullptr);
    if (p == nullptr) return -1;
    int c = *p;
    UnlockRecordArray(chars);
    return c;
  };
  if (pair == nullptr) {
    int32_t caret = GetCaretOffset(doc);
    if (caret <= 0) return 1;
    return charAt(caret - 1) == pe && IsVisibleParagraphEnd(doc, caret - 1) ? 1 : 0;
  }
  int32_t offset = std::clamp(pair[0], 0, length);
  // Backward through the blocks to the visible paragraph end before the offset.
  int32_t start = 0;
  // Starts one before the offset, so an offset on a paragraph end belongs to the paragraph it
  // closes. With ends at 2 and 5 in a text of length 6, offset 2 gives 0 to 3, offset 4 gives 3 to
  // 6, and offset 6 gives the empty paragraph 6 to 6.
  for (int32_t o = offset - 1; o >= 0;) {
    int32_t index = 0;
    TextBlock* block = FindTextBlock(doc, o, &index, 0, 1);
    // The block's start and characters are copied out before the block table is unlocked; the
    // block pointer is not used after that.
    int32_t blockStart = block->start;
    RecordArray chars = block->chars;
    UnlockRecordArray(DocRecord(doc)->textBlocks);
    int32_t found = -1;
    for (int32_t i = o - blockStart; chars != nullptr && i >= 0; --i) {
      if (chars->records[i] == pe && IsVisibleParagraphEnd(doc, blockStart + i)) {
        found = blockStart + i;
        break;
      }
    }
    if (found >= 0) {
      start = found + 1;
      break;
    }
    o = blockStart - 1;
  }
  // Forward to the first one at or after it.
  int32_t end = length;
  for (int32_t o = offset; o < length;) {
    RecordArray chars = nullptr;
    int32_t count = 0;
    const uint8_t* p = GetTextPointerAt(doc, o, &chars, &count);
    // Without this exit a missing or empty stretch of text would leave o where it is and the loop
    // would not end. The end then stays at the text length.
    if (p == nullptr || count <= 0) break;
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
      if (p[i] == pe && IsVisibleParagraphEnd(doc, o + i)) {
        found = o + i;
        break;
      }
    }
    UnlockRecordArray(chars);
    if (found >= 0) {
      end = found + 1;
      break;
    }
    o += count;
  }
  pair[0] = start;
  pair[1] = end;
  return offset > 0 && charAt(offset - 1) == pe ? 1 : 0;
}

// Goes through the document's hook, so a replaced paragraph rule applies here too. The offset is
// pinned to the text first, and either result pointer may be null.
void GetParagraphBounds(StyledDoc doc, int32_t offset, int32_t* start, int32_t* end) {
  int32_t pair[2] = {PinTextOffset(doc, offset), 0};
  DocRecord(doc)->hooks.paragraphBounds(doc, pair);
  if (start != nullptr) *start = pair[0];
  if (end != nullptr) *end = pair[1];
}

// ---- drawing slots ----------------------------------------------------------------------------

void InstallDrawingDocumentHooks(DocumentHooks* d) {
  d->prepareCaret = DefaultPrepareCaretHook;
  d->idle = DefaultIdleHook;
  d->drawInvisibles = DefaultDrawInvisiblesHook;
  d->autoScroll = DefaultAutoScrollHook;
  d->drawPage = DefaultDrawPageHook;
  d->drawNotice = DefaultDrawNoticeHook;
  d->erase = DefaultEraseHook;
}

void InstallDrawingParagraphHooks(ParagraphHooks* p) {
  p->draw = DefaultParagraphDrawHook;
  p->drawTabGap = DefaultDrawTabGapHook;
}
