// 16.16 fixed-point arithmetic with the classic rounding and overflow rules: results that do not
// fit are pinned to the largest positive or negative value; division by zero gives the pinned
// value with the dividend's sign.
#pragma once

#include "Types.h"

constexpr Fixed kFixedOne = 0x00010000;
constexpr Fixed kFixedMax = 0x7FFFFFFF;
constexpr Fixed kFixedMin = int32_t(0x80000000);

Fixed FixMul(Fixed a, Fixed b);     // rounded
Fixed FixDiv(Fixed a, Fixed b);     // rounded
Fixed FixRatio(int16_t numer, int16_t denom);
Fixed Long2Fix(int32_t x);          // pinned
int32_t Fix2Long(Fixed x);          // rounded to nearest
int16_t FixRound(Fixed x);          // rounded to nearest, halves away from zero for positives
Fixed X2Fix(double x);              // pinned, rounded
double Fix2X(Fixed x);
Fract FracMul(Fract a, Fract b);
Fract FracDiv(Fract a, Fract b);
