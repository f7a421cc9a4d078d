// Rectangle and point arithmetic of the drawing library. Rectangles are (top, left, bottom,
// right); a rectangle is empty when bottom <= top or right <= left.
#pragma once

#include "platform/gfx/QDTypes.h"

void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
void OffsetRect(Rect* r, int16_t dh, int16_t dv);
// Moves the sides in by dh and dv (out for negative values); a rectangle that would turn inside
// out becomes the empty rectangle (0, 0, 0, 0).
void InsetRect(Rect* r, int16_t dh, int16_t dv);
// The intersection; answers whether it is not empty (an empty result is set to 0, 0, 0, 0).
bool SectRect(const Rect* a, const Rect* b, Rect* dst);
// The smallest rectangle holding both (empty rectangles count like any other, as the toolbox did).
void UnionRect(const Rect* a, const Rect* b, Rect* dst);
// Whether the pixel below and right of the point lies in the rectangle.
bool PtInRect(Point pt, const Rect* r);
// The rectangle with the two points as opposite corners.
void Pt2Rect(Point a, Point b, Rect* dst);
// Angle of the point about the rectangle's centre, in degrees 0-359, 0 at the top, growing
// clockwise, measured in the rectangle's proportions (45 points at the top-right corner).
void PtToAngle(const Rect* r, Point pt, int16_t* angle);
bool EqualRect(const Rect* a, const Rect* b);
bool EmptyRect(const Rect* r);
void SetPt(Point* pt, int16_t h, int16_t v);
bool EqualPt(Point a, Point b);
void AddPt(Point src, Point* dst);
void SubPt(Point src, Point* dst);
Point MakePoint(int16_t v, int16_t h);
Rect MakeRect(int16_t top, int16_t left, int16_t bottom, int16_t right);

// Mapping from one rectangle onto another, coordinate by coordinate:
// h' = (h - src.left) * width(dst) / width(src) + dst.left (integer, truncated toward zero).
void MapPt(Point* pt, const Rect* srcRect, const Rect* dstRect);
void MapRect(Rect* r, const Rect* srcRect, const Rect* dstRect);
void MapPoly(PolyHandle poly, const Rect* srcRect, const Rect* dstRect);
// Scales a size (width h, height v) from one rectangle's size to another's.
void ScalePt(Point* pt, const Rect* srcRect, const Rect* dstRect);

// Conversions between the stored 16-bit rectangles and the 32-bit view rectangles.
VRect RectToVRect(const Rect& r);
Rect VRectToRect(const VRect& r);  // each coordinate clamped to 16 bits
