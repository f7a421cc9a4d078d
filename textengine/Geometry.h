// The engine's 32-bit geometry: long points and rectangles (vertical before horizontal), scale
// mapping with 16.16 fixed point, and rectangle-list shapes (`RectShape`): a record array of long
// rectangles whose record 0 is the bounds of records 1..n.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "textengine/RecordMemory.h"

using LongPoint = VPoint;  // v, h
using LongRect = VRect;    // top, left, bottom, right

// Origin and magnification: numerator in the high 16 bits of the code, denominator in the low 16
// bits; 0 means no mapping; a negative code maps by the inverse of the negated code.
struct ScaleRecord {
  int32_t vOrigin = 0;
  int32_t hOrigin = 0;
  int32_t code = 0;
};

using RectShape = RecordArray;

// The code that maps: 0 (no magnification) for a code whose numerator equals its denominator or
// whose numerator or denominator is 0 (such a code, set or read from a file, cannot map).
int32_t EffectiveScaleCode(int32_t code);

constexpr int32_t MakeScaleCode(int16_t numerator, int16_t denominator) {
  return int32_t((uint32_t(uint16_t(numerator)) << 16) | uint16_t(denominator));
}

// Shapes.
RectShape NewRectShape(RecordMemoryGlobals* memory, const LongRect* rect);
void SetRectShape(RectShape shape, const LongRect* rect);
void DisposeRectShape(RectShape shape);
bool IsRectShapeEmpty(RectShape shape);
void GetRectShapeBounds(RectShape shape, LongRect* destination);
int32_t CountShapeRects(RectShape shape);  // records 1..n; 0 for the empty shape
LongRect GetShapeRect(RectShape shape, int32_t n);  // n = 0 gives the bounds
void SetShapeRect(RectShape shape, int32_t n, const LongRect& rect);
void RecomputeShapeBounds(RectShape shape);
void AddRectToRectShape(RectShape shape, const LongRect* rect);
void UnionRectIntoShape(RectShape shape, const LongRect* rect);
bool IntersectRectShapes(RectShape a, RectShape b, RectShape result);
void SubtractRectShapes(RectShape subtrahend, RectShape shape, RectShape result);
void OffsetRectShape(RectShape shape, int32_t h, int32_t v);
bool ShapeMeetsRect(RectShape shape, const LongRect* rect, const LongPoint* offset,
                    LongRect* intersection);
int16_t FindRectAtPoint(RectShape shape, const LongPoint& point, const LongPoint* offset,
                        const LongPoint* inset, const ScaleRecord* scale);
bool FitRectInShape(RectShape shape, LongRect* lineRect, int32_t minWidth, int16_t* rectNumber,
                    const LongPoint* offset);
int32_t ClassifyRectShape(RectShape shape);
void AppendRectMerging(RectShape shape, const LongRect& rect);
void NormalizeRectShape(RectShape shape);
int16_t FindMergeableRect(RectShape shape, const LongRect& rect);
int16_t FindTouchingRect(RectShape shape, const LongRect& rect);
// The parts of r outside cut: above, left and right in the overlap band, below. Answers the number
// of parts; -1 when r lies wholly inside cut, 0 when they do not meet.
int RectLessRect(const LongRect& r, const LongRect& cut, LongRect parts[4]);
// The parts of r outside the overlap o (above, below, left, right); answers the number.
int RectOutsideRect(const LongRect& r, const LongRect& o, LongRect parts[4]);
// The pieces that cover old and added without overlaps; answers the number (at most 9).
int SplitOverlappingRects(const LongRect& old, const LongRect& added, LongRect pieces[9]);
// The next rectangle of b (after index *j of rectangle *i of a) that meets a rectangle of a.
bool NextMeetingRect(RectShape a, RectShape b, int32_t* i, int32_t* j, LongRect* overlap);
// Also caller-facing names.
inline void SubtractRectShape(RectShape removed, RectShape shape, RectShape result) {
  SubtractRectShapes(removed, shape, result);
}
inline int16_t PointInRectShape(RectShape shape, const LongPoint& point, const LongPoint* offset,
                                const LongPoint* inset = nullptr,
                                const ScaleRecord* scale = nullptr) {
  return FindRectAtPoint(shape, point, offset, inset, scale);
}

// Rectangles and points.
void OffsetLongRect(LongRect* r, int32_t h, int32_t v);
void InsetLongRect(LongRect* r, int32_t h, int32_t v);
bool IsLongRectEmpty(const LongRect& r);
bool IsPointRect(const LongRect& r);
bool SectLongRects(const LongRect* a, const LongRect* b, LongRect* result);
bool SectTouchingLongRects(const LongRect& a, const LongRect& b, LongRect* result);
void UnionLongRects(const LongRect& a, const LongRect& b, LongRect* result);
void UnionLongRectsInclusive(const LongRect& a, const LongRect& b, LongRect* result);
bool LongRectContains(const LongRect& outer, const LongRect& inner);
bool PtInLongRect(const LongPoint& p, const LongRect& r);
bool PtInAdjustedLongRect(const LongPoint& p, const LongRect& r, const LongPoint* inset,
                          const ScaleRecord* scale);
void MapValueThroughScale(int32_t code, int32_t origin, int32_t* value);
void MapShortThroughScale(int32_t code, int32_t origin, int16_t* value);
void MapPointThroughScale(const ScaleRecord& scale, const LongPoint* offset, LongPoint* point);
void MapRectThroughScale(const ScaleRecord& scale, const LongPoint* offset, LongRect* rect);
void CopyMappedLongRect(const ScaleRecord* scale, const LongRect& source, LongRect* destination,
                        const LongPoint* offset);
void MapRectAboutOffset(const ScaleRecord* scale, const LongPoint* offset, LongRect* rect,
                        int16_t after);
// The stored coordinates a document's geometry is built from (its drawing origin, the corners of
// its page and exclusion areas) lie within ±2^28: far beyond the pages of any notebook, and near
// enough to zero that an origin, an area and a scroll added together stay inside 32 bits. A stored
// document outside them is damaged; an area rescaled past them is pinned to them.
constexpr int32_t kMaxStoredCoordinate = 1 << 28;
bool IsStoredCoordinate(int32_t value);
int32_t PinStoredCoordinate(int32_t value);
int32_t PinCoordinate16(int32_t value);
int32_t AbsLong(int32_t value);
bool IsAllZero16(const void* block, int32_t byteLength);
