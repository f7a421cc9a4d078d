// Magnification codes and the scaling of coordinates by them.
//
// A magnification code is a ratio packed in 32 bits: the numerator 255 in the high 16 bits, the
// denominator 255 x the size divisor (natural size / displayed size), truncated, in the low 16
// bits; displayed size = natural size x 255 / denominator. 0xFF00FF is 100 %, 0xFF01FE 50 %,
// 0xFF007F 200 %. The denominator is read as a signed 16-bit value, so codes are meaningful for
// divisors from about 1/255 to 128. Every stored magnification (figures, text views, notebooks)
// uses this code.
//
// Scaling uses the zoom as the 16.16 value FixRatio(255, denominator): towards the display a value
// becomes FixMul(zoom, value), back it becomes FixDiv(value, zoom), rounded as those round (100
// at 200 % becomes 201). A code of 0 leaves values unchanged.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

constexpr int32_t kMagnification100 = 0xFF00FF;

int32_t MakeMagnificationCode(double divisor);
double GetMagnificationDivisor(int32_t code);

// Whether a stored code is one: 0 (none), or 255 over a denominator of 1 to 0x7FFF.
bool IsValidMagnificationCode(int32_t code);
// Whether every coordinate of the rectangle, shown at a valid code, stays within +/-limit
// (computed exactly, without the saturation of the fixed-point scaling).
bool RectFitsAtMagnification(const VRect& rect, int32_t code, int32_t limit);

int32_t ScaleLongValue(int32_t code, bool toDisplay, int32_t& value);
void ScaleLongPoint(int32_t code, bool toDisplay, VPoint& point);
void ScaleLongRect(int32_t code, bool toDisplay, VRect& rect);
// Scaled as 32-bit values, then saturated to 16 bits.
void ScaleShortValue(int32_t code, bool toDisplay, int16_t& value);
void ScaleQDRect(int32_t code, bool toDisplay, Rect& rect);

// Maps from one reference rectangle to another, each coordinate relative to its own edge (a
// point's v and a rectangle's top to the top edges, a bottom to the bottom edges, h and left to
// the left edges, right to the right edges), scaled by the ratio of the extents when neither the
// from-extent nor the distance is 0, truncated toward zero.
void MapPointBetween(VPoint& point, const VRect& from, const VRect& to);
void MapRectBetween(VRect& rect, const VRect& from, const VRect& to);
