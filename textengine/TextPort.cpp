/*
 * Supplies the default behaviour of a text port and a port that draws nothing but records each
 * drawing operation it overrides as a line of text. Regions here are heap-allocated rectangles
 * behind an opaque handle, so the region operations come down to rectangle arithmetic and clipping
 * is one stored rectangle. In the recording port, measuring and drawing share one width
 * calculation, which keeps the pen in step with measured positions. Two file-level pointers hold
 * the maker of offscreen ports and the current port; neither owns what it points to.
 */
#include "textengine/TextPort.h"

#include <algorithm>

#include "platform/core/TextUtils.h"

namespace {

NewOffscreenPortProc gOffscreenProc = nullptr;
CStyledTextPort* gCurrentPort = nullptr;

// Encodes each 16-bit unit by itself in one, two or three bytes. For example 0xE9 becomes 0xC0 | 3
// = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string UTF16ToUTF8(const uint16_t* chars, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    char32_t c = chars[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Division drops the fraction toward zero, so -1.5 (-0x18000) gives -1, where an arithmetic right
// shift would give -2.
int32_t Fix2LongTrunc(Fixed f) { return f / 65536; }

std::string RectText(const LongRect& r) {
  return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) +
         " " + std::to_string(r.right);
}

}  // namespace

CStyledTextPort::~CStyledTextPort() = default;

bool CStyledTextPort::GetFontNumber(const std::string&, int16_t*) { return false; }
std::string CStyledTextPort::GetFontName(int16_t) { return {}; }

// Tests run from most to least specific: blanks, including control characters, then digits,
// letters, listed ASCII symbols, and last the remaining bytes, which are symbols from 0x80 up and
// normal punctuation below. Digits carry the punctuation type and are told apart only by class. A
// letter counts as upper case when lowercasing changes it, so 'A' gives 0x4001 and 'a' gives
// 0x0001.
int16_t RomanCharacterType(uint8_t c) {
  if (c <= 32 || c == 0xCA) return kCharTypePunct | kCharClassBlank;
  if (MacRomanIsDigit(c)) return kCharTypePunct | kCharClassNumber;
  if (MacRomanIsLetter(c)) {
    int16_t t = c < 0x80 ? kCharTypeAscii : kCharTypeEuro;
    if (MacRomanToLower(c) != c) t |= kCharUpper;
    return t;
  }
  switch (c) {
    case '$': case '%': case '&': case '*': case '+': case '<': case '=': case '>': case '@':
    case '^': case '|': case '~': case '#':
      return kCharTypePunct | kCharClassSymbol;
    default:
      break;
  }
  if (c >= 0x80) return kCharTypePunct | kCharClassSymbol;
  return kCharTypePunct | kCharClassNormal;
}

int16_t CStyledTextPort::CharacterType(const uint8_t* text, int32_t length, int32_t offset,
                                       int16_t) {
  // An offset outside the text reads as a blank, so callers may probe one position before the
  // start or past the end.
  if (offset < 0 || offset >= length) return kCharTypePunct | kCharClassBlank;
  return RomanCharacterType(text[offset]);
}

int16_t CStyledTextPort::CharacterByteType(const uint8_t*, int32_t, int32_t, int16_t) { return 0; }

RegionHandle CStyledTextPort::NewRegion() { return new LongRect{}; }
// The cast back to LongRect is required, since deleting through a void pointer is undefined. A
// null handle is harmless here.
void CStyledTextPort::DisposeRegion(RegionHandle region) { delete static_cast<LongRect*>(region); }

namespace {

LongRect& R(RegionHandle region) { return *static_cast<LongRect*>(region); }

// Collapses any rectangle without height or width to the default one, so empty regions made
// through it all hold the same value.
LongRect Normalized(const LongRect& r) {
  return r.bottom <= r.top || r.right <= r.left ? LongRect{} : r;
}

}  // namespace

void CStyledTextPort::SetRegionToRect(RegionHandle region, const LongRect& r) {
  if (region != nullptr) R(region) = Normalized(r);
}

void CStyledTextPort::CopyRegion(RegionHandle from, RegionHandle to) {
  if (from != nullptr && to != nullptr) R(to) = R(from);
}

// The result is built in a local before it is stored, so out may be the same region as a or b. An
// empty operand is skipped, otherwise its coordinates would stretch the bounding rectangle. Out
// must not be null.
void CStyledTextPort::UnionRegions(RegionHandle a, RegionHandle b, RegionHandle out) {
  LongRect u;
  if (IsRegionEmpty(a)) {
    u = R(b);
  } else if (IsRegionEmpty(b)) {
    u = R(a);
  } else {
    UnionLongRects(R(a), R(b), &u);
  }
  R(out) = u;
}

void CStyledTextPort::IntersectRegions(RegionHandle a, RegionHandle b, RegionHandle out) {
  LongRect s;
  // When the two do not overlap, s is reset so that out receives an empty region whatever the call
  // left in s.
  if (!SectLongRects(&R(a), &R(b), &s)) s = LongRect{};
  R(out) = s;
}

void CStyledTextPort::DiffRegions(RegionHandle a, RegionHandle b, RegionHandle out) {
  // The bounding rectangle of what is left: a band of a that b does not cover across its width.
  LongRect r = R(a);
  const LongRect& c = R(b);
  LongRect s;
  if (!IsRegionEmpty(b) && SectLongRects(&r, &c, &s)) {
    // Only a b that spans the full width of a can shorten it; a narrower one leaves pieces whose
    // bounds are still all of a. With a running from 0 to 100 and b from 0 to 30, 30 to 100
    // remains. A b from 40 to 60 changes nothing, as the parts above and below still span 0 to
    // 100. If b covers a entirely, top and bottom meet and the result is empty.
    if (c.left <= r.left && c.right >= r.right) {
      if (c.top <= r.top) r.top = std::min(r.bottom, c.bottom);
      if (c.bottom >= r.bottom) r.bottom = std::max(r.top, c.top);
    }
  }
  R(out) = Normalized(r);
}

bool CStyledTextPort::IsRegionEmpty(RegionHandle region) {
  return region == nullptr || R(region).bottom <= R(region).top || R(region).right <= R(region).left;
}

bool CStyledTextPort::IsRegionRectangular(RegionHandle) { return true; }

LongRect CStyledTextPort::RegionBounds(RegionHandle region) {
  return region == nullptr ? LongRect{} : R(region);
}

// Goes through SetRegionToRect, so a null out is ignored and a clip without area comes back as the
// default rectangle.
void CStyledTextPort::GetClip(RegionHandle out) { SetRegionToRect(out, fClip); }

void CStyledTextPort::SetClip(RegionHandle clip) { fClip = RegionBounds(clip); }

void CStyledTextPort::ClipToRect(const LongRect& r) { fClip = r; }

void CStyledTextPort::ScrollRect(const LongRect& r, int32_t dh, int32_t dv, RegionHandle update) {
  if (update == nullptr) return;
  // The uncovered strip: above or below for a vertical move, left or right for a horizontal one.
  LongRect strip = r;
  // With r from 0 to 100, dv = 10 uncovers 0 to 10 and dv = -10 uncovers 90 to 100. The min and
  // max keep the strip inside r when the move is longer than r itself.
  if (dv > 0) strip.bottom = std::min(r.bottom, r.top + dv);
  if (dv < 0) strip.top = std::max(r.top, r.bottom + dv);
  if (dh > 0) strip.right = std::min(r.right, r.left + dh);
  if (dh < 0) strip.left = std::max(r.left, r.right + dh);
  if (dv == 0 && dh == 0) strip = LongRect{};
  SetRegionToRect(update, strip);
}

CFixedMetricsTextPort::CFixedMetricsTextPort(int32_t advance, int16_t ascent, int16_t descent,
                                             int16_t leading)
    : fAdvance(advance) {
  fMetrics.ascent = ascent;
  fMetrics.descent = descent;
  fMetrics.leading = leading;
  fMetrics.widMax = int16_t(advance);
  fFonts[0] = {"Chicago", 0};
  fFonts[2] = {"New York", 0};
  fFonts[3] = {"Geneva", 0};
  fFonts[4] = {"Monaco", 0};
  fFonts[20] = {"Times", 0};
  fFonts[21] = {"Helvetica", 0};
  fFonts[22] = {"Courier", 0};
}

CFixedMetricsTextPort::~CFixedMetricsTextPort() = default;

void CFixedMetricsTextPort::AddFont(int16_t family, const std::string& name, int16_t script) {
  fFonts[family] = {name, script};
}

TextFontMetrics CFixedMetricsTextPort::GetFontMetrics() { return fMetrics; }

// A width set for the character replaces the common advance, then the extras are added, each
// truncated to whole pixels separately. With advance 7, character extra 1.5 and space extra 2.0, a
// space is 7 + 1 + 2 = 10 wide and other characters 8.
int32_t CFixedMetricsTextPort::Width(uint16_t ch) const {
  auto it = fWidths.find(ch);
  int32_t w = it != fWidths.end() ? it->second : fAdvance;
  w += Fix2LongTrunc(fCharExtra);
  if (ch == ' ') w += Fix2LongTrunc(fSpaceExtra);
  return w;
}

// Writes count + 1 entries, so positions needs room for one more than the characters; a count of 0
// still sets positions[0].
void CFixedMetricsTextPort::MeasureChars(const uint16_t* chars, int32_t count, int32_t* positions) {
  positions[0] = 0;
  for (int32_t i = 0; i < count; ++i) positions[i + 1] = positions[i] + Width(chars[i]);
  fMeasured += count;
}

void CFixedMetricsTextPort::DrawChars(const uint16_t* chars, int32_t count) {
  // Logged before the pen advances, so the entry holds the point where the text starts.
  fLog.push_back("text " + std::to_string(fPen.h) + " " + std::to_string(fPen.v) + " " +
                 UTF16ToUTF8(chars, count));
  for (int32_t i = 0; i < count; ++i) fPen.h += Width(chars[i]);
}

void CFixedMetricsTextPort::EraseRect(const LongRect& r) { fLog.push_back("erase " + RectText(r)); }
void CFixedMetricsTextPort::InvertRect(const LongRect& r) {
  fLog.push_back("invert " + RectText(r));
}

// The colour is not part of the log entry, so fills that differ only in colour read the same.
void CFixedMetricsTextPort::FillRect(const LongRect& r, const RGBColor&) {
  fLog.push_back("fill " + RectText(r));
}

void CFixedMetricsTextPort::FrameRect(const LongRect& r, int16_t penSize, const RGBColor&) {
  fLog.push_back("frame " + RectText(r) + " " + std::to_string(penSize));
}

void CFixedMetricsTextPort::LineTo(int32_t h, int32_t v) {
  // The starting point comes from fPen, so this entry must be written before the base call moves
  // the pen to (h, v).
  fLog.push_back("line " + std::to_string(fPen.h) + " " + std::to_string(fPen.v) + " " +
                 std::to_string(h) + " " + std::to_string(v) + " " + std::to_string(fPenMode));
  CStyledTextPort::LineTo(h, v);
}

void CFixedMetricsTextPort::PaintRect(const LongRect& r) { fLog.push_back("paint " + RectText(r)); }
void CFixedMetricsTextPort::FrameOval(const LongRect& r) { fLog.push_back("frameoval " + RectText(r)); }
void CFixedMetricsTextPort::PaintOval(const LongRect& r) { fLog.push_back("oval " + RectText(r)); }
// Uses the same "frame" word as FrameRect, with the current pen's width in place of the penSize
// argument.
void CFixedMetricsTextPort::FramePenRect(const LongRect& r) {
  fLog.push_back("frame " + RectText(r) + " " + std::to_string(fPenSize.h));
}
// Overridden because the base version forwards to InvertRect, which would log the highlight as
// "invert".
void CFixedMetricsTextPort::HighlightRect(const LongRect& r) { fLog.push_back("hilite " + RectText(r)); }

void CFixedMetricsTextPort::ScrollRect(const LongRect& r, int32_t dh, int32_t dv, RegionHandle update) {
  fLog.push_back("scroll " + RectText(r) + " " + std::to_string(dh) + " " + std::to_string(dv));
  // The base call works out the uncovered strip; the log entry is written even when update is
  // null.
  CStyledTextPort::ScrollRect(r, dh, dv, update);
}

// The map is walked in ascending family number, so the lowest family wins when several names
// match. On failure the output is left untouched.
bool CFixedMetricsTextPort::GetFontNumber(const std::string& name, int16_t* family) {
  for (const auto& [number, entry] : fFonts) {
    if (EqualString(entry.first, name, false, true)) {
      *family = number;
      return true;
    }
  }
  return false;
}

std::string CFixedMetricsTextPort::GetFontName(int16_t family) {
  auto it = fFonts.find(family);
  return it != fFonts.end() ? it->second.first : std::string();
}

int16_t CFixedMetricsTextPort::FontScript(int16_t family) {
  auto it = fFonts.find(family);
  return it != fFonts.end() ? it->second.second : 0;
}

// Counts regions handed out; DisposeRegion counts them back in, so LiveRegions returns to 0 once
// every region has been disposed of.
RegionHandle CFixedMetricsTextPort::NewRegion() {
  ++fLiveRegions;
  return CStyledTextPort::NewRegion();
}

void CFixedMetricsTextPort::DisposeRegion(RegionHandle region) {
  // Returning early keeps a null handle from lowering the live count.
  if (region == nullptr) return;
  --fLiveRegions;
  CStyledTextPort::DisposeRegion(region);
}

void SetOffscreenPortProc(NewOffscreenPortProc proc) { gOffscreenProc = proc; }

// Both paths hand back a raw pointer, and the fallback is a fresh heap object on each call. The
// installed maker is looked up at call time, so changing it affects only ports made afterwards.
CStyledTextPort* NewOffscreenPort() {
  return gOffscreenProc != nullptr ? gOffscreenProc() : new CFixedMetricsTextPort();
}

CStyledTextPort* GetCurrentTextPort() { return gCurrentPort; }
// Stores the pointer without taking ownership, so a port must be replaced here before it is
// deleted. Until the first call the current port is null.
void SetCurrentTextPort(CStyledTextPort* port) { gCurrentPort = port; }
