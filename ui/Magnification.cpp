/*
 * Packs a size ratio into a 32-bit code, scales coordinates by it, and maps points and rectangles
 * between two reference rectangles. The scaling of points, rectangles and 16-bit values all ends
 * in ScaleLongValue, which does the fixed-point arithmetic. The mapping functions use no code and
 * compute in double. No state is kept between calls.
 */
#include "ui/Magnification.h"

#include <algorithm>
#include <cmath>

#include "platform/core/FixedMath.h"

int32_t MakeMagnificationCode(double divisor) {
  // Divisors far outside the meaningful range are held to what the 32 bits can take.
  double denominator = std::trunc(divisor * 255);
  // Written as a negated test so that NaN, which fails every comparison, is caught too; the
  // conversion to int32_t below would be undefined for it.
  if (!(denominator >= -0xFF0000)) denominator = -0xFF0000;
  if (denominator > 0x7FFFFFFF - 0xFF0000) denominator = 0x7FFFFFFF - 0xFF0000;
  // Added, not or-ed: a denominator that is negative or exceeds 16 bits alters the high half, so
  // IsValidMagnificationCode refuses the code. Divisor -1 gives 0xFEFF01.
  return int32_t(denominator) + 0xFF0000;
}

double GetMagnificationDivisor(int32_t code) { return double(code - 0xFF0000) / 255; }

bool IsValidMagnificationCode(int32_t code) {
  const int32_t denominator = code & 0xFFFF;
  return code == 0 || ((code >> 16) == 0xFF && denominator >= 1 && denominator <= 0x7FFF);
}

bool RectFitsAtMagnification(const VRect& rect, int32_t code, int32_t limit) {
  const double zoom = code == 0 ? 1.0 : 255.0 / double(code & 0xFFFF);
  for (const int32_t v : {rect.top, rect.left, rect.bottom, rect.right})
    if (std::fabs(double(v) * zoom) > double(limit)) return false;
  return true;
}

int32_t ScaleLongValue(int32_t code, bool toDisplay, int32_t& value) {
  if (code == 0) return value;
  // At 0xFF01FE the zoom is 0x8000, one half: 100 becomes 50 towards the display and 200 back.
  Fixed zoom = FixRatio(int16_t(code >> 16), int16_t(code & 0xFFFF));
  value = toDisplay ? FixMul(zoom, value) : FixDiv(value, zoom);
  return value;
}

void ScaleLongPoint(int32_t code, bool toDisplay, VPoint& point) {
  ScaleLongValue(code, toDisplay, point.h);
  ScaleLongValue(code, toDisplay, point.v);
}

void ScaleLongRect(int32_t code, bool toDisplay, VRect& rect) {
  ScaleLongValue(code, toDisplay, rect.top);
  ScaleLongValue(code, toDisplay, rect.left);
  ScaleLongValue(code, toDisplay, rect.bottom);
  ScaleLongValue(code, toDisplay, rect.right);
}

void ScaleShortValue(int32_t code, bool toDisplay, int16_t& value) {
  int32_t v = value;
  ScaleLongValue(code, toDisplay, v);
  value = ClampToShort(v);
}

void ScaleQDRect(int32_t code, bool toDisplay, Rect& rect) {
  VRect r{rect.top, rect.left, rect.bottom, rect.right};
  ScaleLongRect(code, toDisplay, r);
  rect = Rect{ClampToShort(r.top), ClampToShort(r.left), ClampToShort(r.bottom), ClampToShort(r.right)};
}

namespace {

int32_t MapCoordinate(int32_t value, int32_t fromEdge, int32_t fromExtent, int32_t toEdge, int32_t toExtent) {
  // Subtracted as doubles, since the difference of two 32-bit coordinates can overflow int32_t.
  double d = double(value) - double(fromEdge);
  if (fromExtent != 0 && d != 0) d = d * double(toExtent) / double(fromExtent);
  return int32_t(std::trunc(double(toEdge) + d));
}

}  // namespace

void MapPointBetween(VPoint& point, const VRect& from, const VRect& to) {
  point.v = MapCoordinate(point.v, from.top, from.Height(), to.top, to.Height());
  point.h = MapCoordinate(point.h, from.left, from.Width(), to.left, to.Width());
}

void MapRectBetween(VRect& rect, const VRect& from, const VRect& to) {
  rect.top = MapCoordinate(rect.top, from.top, from.Height(), to.top, to.Height());
  // Measured from the bottom edge, so a rectangle equal to from lands exactly on to.
  rect.bottom = MapCoordinate(rect.bottom, from.bottom, from.Height(), to.bottom, to.Height());
  rect.left = MapCoordinate(rect.left, from.left, from.Width(), to.left, to.Width());
  rect.right = MapCoordinate(rect.right, from.right, from.Width(), to.right, to.Width());
}
