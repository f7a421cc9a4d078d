/*
 * Draws a string running upwards from a start position in a rectangle, in the font of the current
 * port. DrawVerticalText cuts and places the string through FitVerticalText, then hands it with
 * its start to one of two routes: turned text for a plain port, or recorded text plus a bitmap for
 * a picture. Both routes put the baseline the font's ascent to the right of the rectangle's left
 * edge, so their results line up. The caller sets the font, size and face in the port beforehand.
 */
#include "analysis/VerticalText.h"

#include <algorithm>

#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/View.h"
#include "platform/gfx/QuickDraw.h"

namespace {

// Justifications of the framework: 0 default (left to right here), -2 left, 1 centre, -1 right.
enum : int16_t { kJustifyDefault = 0, kJustifyCenter = 1, kJustifyRight = -1, kJustifyLeft = -2 };

void Comment(int16_t kind, const std::vector<uint8_t>& data) {
  Handle h = data.empty() ? nullptr : NewHandleFromBytes(data.data(), data.size());
  PicComment(kind, int16_t(data.size()), h);
  if (h != nullptr) DisposeHandle(h);
}

void DrawVerticalTextBox(const Str255& text, const Rect& rect, int16_t start) {
  FontInfo info;
  GetFontInfo(&info);
  DrawTextRotated90(text.data(), int16_t(text.size()), Point{start, int16_t(rect.left + info.ascent)});
}

void DrawRotatedTextBitmap(const Str255& text, const Rect& rect, int16_t start) {
  const CRotatedTextBitmap bitmap = MakeRotatedTextBitmap(text);
  if (bitmap.rows == 0 || bitmap.rowBytes == 0) return;
  BitMap source;
  source.baseAddr = reinterpret_cast<Ptr>(const_cast<uint8_t*>(bitmap.bits.data()));
  source.rowBytes = bitmap.rowBytes;
  source.bounds = Rect{0, 0, bitmap.rows, int16_t(8 * bitmap.rowBytes)};
  // The bitmap's last row holds the first column of the text, so its bottom edge goes at start and
  // the rest reaches upwards.
  const Rect destination{int16_t(start - bitmap.rows), rect.left, start, int16_t(rect.left + 8 * bitmap.rowBytes)};
  CGrafPtr port = nullptr;
  GetPort(&port);
  // srcOr adds the set bits and leaves what lies behind the letters as it was.
  CopyBits(&source, GetPortBitMapForCopyBits(port), &source.bounds, &destination, srcOr, nullptr);
}

void DrawVerticalTextInPicture(const Str255& text, const Rect& rect, int16_t start) {
  // The angle is stored high byte first: 270 would go as 1, 14.
  Comment(kTextBeginComment, {0, 0, uint8_t(kTurnedTextAngle >> 8), uint8_t(kTurnedTextAngle & 0xFF), 1, 0});
  Comment(kTextCenterComment, std::vector<uint8_t>(8, 0));
  FontInfo info;
  GetFontInfo(&info);
  MoveTo(int16_t(rect.left + info.ascent), start);
  {
    // The block ends before the bitmap is drawn, so that the guard has put the clip back by then;
    // under the empty clip the bitmap would vanish too.
    RgnHandle saved = NewRgn();
    GetClip(saved);
    ScopeGuard restore([&] {
      SetClip(saved);
      DisposeRgn(saved);
    });
    const Rect nothing{0, 0, 0, 0};
    ClipRect(&nothing);
    DrawString(text);
  }
  DrawRotatedTextBitmap(text, rect, start);
  Comment(kTextEndComment, {});
}

}  // namespace

int16_t FitVerticalText(Str255& text, const Rect& rect, int16_t justification) {
  const int32_t height = int32_t(rect.bottom) - rect.top;
  int32_t width = StringWidth(text);
  while (!text.empty() && width > height) {
    text.pop_back();
    width = StringWidth(text);
  }
  // With top 20, bottom 120 and a width of 40, 60 are left over: left starts at 120, right at 60
  // so that the text ends at the top, centre at 90.
  if (width == height || justification == kJustifyDefault || justification == kJustifyLeft) return rect.bottom;
  if (justification == kJustifyRight) return int16_t(rect.bottom - (height - width));
  return int16_t(rect.bottom - (height - width) / 2);
}

void DrawVerticalText(const Str255& text, const Rect& rect, int16_t justification, bool outline) {
  const bool savedOutline = GetOutlinePreferred();
  // Set before the fitting, so that the widths are measured under the same preference as the
  // drawing.
  SetOutlinePreferred(outline);
  ScopeGuard restore([&] { SetOutlinePreferred(savedOutline); });
  if (text.empty()) return;
  Str255 fitted = text;
  const int16_t start = FitVerticalText(fitted, rect, justification);
  // Into a picture when the views are being drawn into one or a picture records in this port.
  const bool recording = GetQDGlobalsThePort() != nullptr && GetQDGlobalsThePort()->picSave != nullptr;
  if (recording || framework::IsDrawingIntoPicture()) DrawVerticalTextInPicture(fitted, rect, start);
  else DrawVerticalTextBox(fitted, rect, start);
}

CRotatedTextBitmap MakeRotatedTextBitmap(const Str255& text) {
  CRotatedTextBitmap out;
  CGrafPtr port = nullptr;
  GetPort(&port);
  FontInfo info;
  GetFontInfo(&info);
  // Read while the caller's port is current; the offscreen world has settings of its own.
  const int16_t font = GetPortTextFont(port), size = GetPortTextSize(port), mode = GetPortTextMode(port);
  const Style face = GetPortTextFace(port);
  const int32_t h = info.ascent + info.descent + info.leading;
  const int32_t w = StringWidth(text);
  if (w <= 0 || h <= 0) return out;
  out.rowBytes = int16_t((h + 7) / 8);
  out.rows = int16_t((w + 7) / 8 * 8);
  out.bits.assign(size_t(out.rowBytes) * size_t(out.rows), 0);
  const Rect bounds{0, 0, int16_t(h), int16_t(w)};
  OffscreenGWorld world(1, bounds);  // current until it goes; the previous port comes back then
  world.Erase();
  TextFont(font);
  TextFace(StyleParameter(face));
  TextMode(mode);
  TextSize(size);
  MoveTo(0, info.ascent);
  DrawString(text);
  // Pixel (x, y) goes to row rows - 1 - x, column y. With w = 13 and h = 12 there are 16 rows of 2
  // bytes: x = 0 fills row 15, x = 12 row 3, and rows 0 to 2 stay blank.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (GetPixel(int16_t(x), int16_t(y)))
        out.bits[size_t(out.rows - 1 - x) * size_t(out.rowBytes) + size_t(y / 8)] |= uint8_t(0x80 >> (y % 8));
  return out;
}
