// Lines, shapes, polygons, regions and pixels, drawn into the current port.
//
// Every shape is drawn with one of five verbs: frame (the outline inside the shape, with the pen's
// size, pattern and mode), paint (the inside, with the pen's pattern and mode), erase (the inside
// with the background pattern in patCopy mode), invert (every pixel of the inside inverted) and
// fill (the inside with a given pattern in patCopy mode). Pattern bits that are 1 take the
// foreground colour, 0 bits the background colour. Drawing in an XOR mode, or inverting, while the
// highlight-mode bit is clear (LMSetHiliteMode) swaps the background and highlight colours
// instead, once.
//
// While a picture is open (Pictures.h) every call is also recorded; while a region is open
// (OpenRgn) frames and lines add their outlines to it; while a polygon is open (OpenPoly) lines
// add its points. Pen drawing (lines, frames, paint and text) shows nothing while the pen is
// hidden (HidePen).
#pragma once

#include "platform/gfx/QDTypes.h"

// Pen movement and lines: the pen (width x height, hanging below and right of the point) is
// dragged from the pen's position to the point; both ends are drawn.
void MoveTo(int16_t h, int16_t v);
void Move(int16_t dh, int16_t dv);
void LineTo(int16_t h, int16_t v);
void Line(int16_t dh, int16_t dv);

void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);

void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FillOval(const Rect* r, const Pattern* pat);

// Corner ovals of ovalWidth x ovalHeight.
void FrameRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void PaintRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void EraseRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void InvertRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void FillRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight, const Pattern* pat);

// Wedges of the oval inscribed in r: angles in degrees, 0 at the top, positive clockwise, measured
// in the rectangle's proportions (45 points at the top-right corner). FrameArc draws the oval's
// frame over the arc only.
void FrameArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void PaintArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void EraseArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void InvertArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void FillArc(const Rect* r, int16_t startAngle, int16_t arcAngle, const Pattern* pat);

// Polygons: OpenPoly starts recording; LineTo and Line add points (the pen does not draw);
// ClosePoly ends it. Painting fills the pixels whose centres lie inside (even-odd rule, closed);
// framing draws the recorded lines with the pen.
PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
void OffsetPoly(PolyHandle poly, int16_t dh, int16_t dv);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void InvertPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pat);

// Regions drawn. FrameRgn draws the region minus the region moved in by the pen size.
void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);

// Region recording: between OpenRgn and CloseRgn the outlines of framed shapes and of lines are
// collected (the pen is hidden); CloseRgn sets the region to what they enclose (outlines that
// overlap cancel each other, as the classic library's did).
void OpenRgn();
void CloseRgn(RgnHandle dst);

// Any shape with any verb: a = oval width or start angle, b = oval height or arc angle; fill is the
// pattern of the fill verb. The named calls above are this with fixed arguments.
void DrawShapeWithVerb(GrafVerb verb, PicShape shape, const Rect* r, int16_t a, int16_t b, const Pattern* fill);
void DrawPolyWithVerb(GrafVerb verb, PolyHandle poly, const Pattern* fill);
void DrawRgnWithVerb(GrafVerb verb, RgnHandle rgn, const Pattern* fill);

// Pixels.
void GetCPixel(int16_t h, int16_t v, RGBColor* c);
void SetCPixel(int16_t h, int16_t v, const RGBColor* c);
bool GetPixel(int16_t h, int16_t v);  // true for a dark pixel

// Scrolls the pixels of r (within the visible and clip regions) by dh, dv; the uncovered part is
// erased with the background and, when updateRgn is given, returned in it.
void ScrollRect(const Rect* r, int16_t dh, int16_t dv, RgnHandle updateRgn);
