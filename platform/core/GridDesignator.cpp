/*
 * Does set arithmetic on grid cells by cutting rectangles against each other. Adding and removing
 * both rest on Subtract, and containment and intersection are in turn built on those two. Row and
 * column edits share one routine per direction, which picks the pair of edges to shift. Operations
 * that rework existing rectangles build a new list and swap it in, so the list being walked is not
 * changed under the loop.
 */
#include "platform/core/GridDesignator.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

bool GridCellRect::Intersects(const GridCellRect& r) const {
  // The strict comparisons follow from the exclusive bottom and right edges: rows 0 to 2 and rows
  // 2 to 4 touch but share no cell.
  return !IsEmpty() && !r.IsEmpty() && top < r.bottom && r.top < bottom && left < r.right &&
         r.left < right;
}

GridCellRect GridCellRect::Intersection(const GridCellRect& r) const {
  if (!Intersects(r)) return {};
  return {std::max(top, r.top), std::max(left, r.left), std::min(bottom, r.bottom),
          std::min(right, r.right)};
}

namespace {

// The parts of a that lie outside b, as up to four disjoint rectangles.
void Subtract(const GridCellRect& a, const GridCellRect& b, std::vector<GridCellRect>& out) {
  if (!a.Intersects(b)) {
    out.push_back(a);
    return;
  }
  GridCellRect i = a.Intersection(b);
  // The bands above and below take a's full width, while the side pieces span only the rows of the
  // overlap, so no cell lands in two pieces. Cutting {1,1,3,3} out of {0,0,4,4} gives {0,0,1,4},
  // {3,0,4,4}, {1,0,3,1} and {1,3,3,4}: 12 cells, which is 16 less 4. When b covers a, nothing is
  // added.
  if (a.top < i.top) out.push_back({a.top, a.left, i.top, a.right});
  if (i.bottom < a.bottom) out.push_back({i.bottom, a.left, a.bottom, a.right});
  if (a.left < i.left) out.push_back({i.top, a.left, i.bottom, i.left});
  if (i.right < a.right) out.push_back({i.top, i.right, i.bottom, a.right});
}

}  // namespace

int64_t TGridViewDesignator::CellCount() const {
  // Each rectangle is counted in full, so cells that overlap through AppendRect count more than
  // once.
  int64_t n = 0;
  for (const GridCellRect& r : fRects) n += r.CellCount();
  return n;
}

void TGridViewDesignator::SetRect(const GridCellRect& r) {
  fRects.clear();
  if (!r.IsEmpty()) fRects.push_back(r);
}

void TGridViewDesignator::AddRect(const GridCellRect& r) {
  if (r.IsEmpty()) return;
  // The new rectangle is whittled down by each existing one, and what survives goes at the end,
  // leaving the stored rectangles as they were. Adding {0,0,2,4} to a set holding {0,0,2,2}
  // appends only {0,2,2,4}.
  std::vector<GridCellRect> pieces{r};
  for (const GridCellRect& existing : fRects) {
    std::vector<GridCellRect> rest;
    for (const GridCellRect& p : pieces) Subtract(p, existing, rest);
    pieces.swap(rest);
    if (pieces.empty()) return;
  }
  fRects.insert(fRects.end(), pieces.begin(), pieces.end());
}

void TGridViewDesignator::AppendRect(const GridCellRect& r) {
  if (!r.IsEmpty()) fRects.push_back(r);
}

void TGridViewDesignator::Add(const TGridViewDesignator& other) {
  for (const GridCellRect& r : other.fRects) AddRect(r);
}

void TGridViewDesignator::RemoveRect(const GridCellRect& r) {
  if (r.IsEmpty()) return;
  std::vector<GridCellRect> rest;
  for (const GridCellRect& existing : fRects) Subtract(existing, r, rest);
  fRects.swap(rest);
}

void TGridViewDesignator::Remove(const TGridViewDesignator& other) {
  for (const GridCellRect& r : other.fRects) RemoveRect(r);
}

TGridViewDesignator TGridViewDesignator::Intersection(const TGridViewDesignator& other) const {
  // Pairs that do not meet yield an empty rectangle, which AddRect ignores. AddRect also keeps the
  // result disjoint when either set holds overlaps.
  TGridViewDesignator result;
  for (const GridCellRect& a : fRects)
    for (const GridCellRect& b : other.fRects) result.AddRect(a.Intersection(b));
  return result;
}

bool TGridViewDesignator::Contains(int32_t row, int32_t column) const {
  for (const GridCellRect& r : fRects)
    if (r.Contains(row, column)) return true;
  return false;
}

bool TGridViewDesignator::Intersects(const GridCellRect& r) const {
  for (const GridCellRect& a : fRects)
    if (a.Intersects(r)) return true;
  return false;
}

bool TGridViewDesignator::Intersects(const TGridViewDesignator& other) const {
  for (const GridCellRect& r : other.fRects)
    if (Intersects(r)) return true;
  return false;
}

bool TGridViewDesignator::ContainsAll(const TGridViewDesignator& other) const {
  // Several rectangles of this set may cover one of other's only between them, so the test removes
  // this set from a copy and looks for leftovers. An empty other is therefore contained in every
  // set.
  TGridViewDesignator rest = other;
  rest.Remove(*this);
  return rest.IsEmpty();
}

GridCellRect TGridViewDesignator::Bounds() const {
  if (fRects.empty()) return {};
  // Starts from a real rectangle, since a default one would pull the bounds to row 0 and column 0.
  GridCellRect b = fRects.front();
  for (const GridCellRect& r : fRects) {
    b.top = std::min(b.top, r.top);
    b.left = std::min(b.left, r.left);
    b.bottom = std::max(b.bottom, r.bottom);
    b.right = std::max(b.right, r.right);
  }
  return b;
}

void TGridViewDesignator::InsertAlong(bool rows, int32_t at, int32_t count) {
  if (count <= 0 || fRects.empty()) return;
  std::vector<GridCellRect> result;
  for (GridCellRect r : fRects) {
    // lo and hi refer into the loop's own copy r, so one body serves both directions and fRects
    // stays unchanged until the swap.
    int32_t& lo = rows ? r.top : r.left;
    int32_t& hi = rows ? r.bottom : r.right;
    if (lo >= at) {
      lo += count;
      hi += count;
      result.push_back(r);
    } else if (hi > at) {
      // Straddles the insertion point: the part from `at` on moves, the rest stays.
      GridCellRect moved = r;
      (rows ? moved.top : moved.left) = at + count;
      (rows ? moved.bottom : moved.right) = hi + count;
      // Shortened only after moved has taken its far edge from hi. Inserting 2 rows at 3 splits
      // rows 1 to 5 into 1 to 3 and 5 to 7. A rectangle ending exactly at the insertion point does
      // not grow.
      hi = at;
      result.push_back(r);
      result.push_back(moved);
    } else {
      result.push_back(r);
    }
  }
  fRects.swap(result);
}

void TGridViewDesignator::DeleteAlong(bool rows, int32_t at, int32_t count) {
  if (count <= 0 || fRects.empty()) return;
  const int32_t end = at + count;
  std::vector<GridCellRect> result;
  for (GridCellRect r : fRects) {
    int32_t& lo = rows ? r.top : r.left;
    int32_t& hi = rows ? r.bottom : r.right;
    // New extent: the part before `at` stays, the part at or after `end` moves back by count.
    int32_t newLo = lo < at ? lo : (lo < end ? at : lo - count);
    // hi is exclusive, hence <= here where newLo uses <. Deleting 3 rows at 2 (end = 5) turns rows
    // 1 to 7 into 1 to 4 and rows 3 to 8 into 2 to 5.
    int32_t newHi = hi <= at ? hi : (hi <= end ? at : hi - count);
    lo = newLo;
    hi = newHi;
    // A rectangle wholly inside the deleted range has both edges collapsed to `at` and is dropped;
    // IsEmpty of the set relies on no empty rectangle being stored.
    if (!r.IsEmpty()) result.push_back(r);
  }
  fRects.swap(result);
}

void TGridViewDesignator::InsertRows(int32_t at, int32_t count) { InsertAlong(true, at, count); }
void TGridViewDesignator::DeleteRows(int32_t at, int32_t count) { DeleteAlong(true, at, count); }
void TGridViewDesignator::InsertColumns(int32_t at, int32_t count) {
  InsertAlong(false, at, count);
}
void TGridViewDesignator::DeleteColumns(int32_t at, int32_t count) {
  DeleteAlong(false, at, count);
}

void TGridViewDesignator::WriteTo(CStream_AC& stream) const {
  stream.WriteShort(16);
  stream.WriteShort(4);
  stream.WriteLong(8);
  stream.WriteLong(int32_t(fRects.size()));
  for (const GridCellRect& r : fRects) {
    int32_t raw[4] = {r.top, r.left, r.bottom, r.right};
    stream.WriteBytes(raw, sizeof raw);
  }
}

// The cells a stored rectangle may name; the rest of a rectangle, which no grid has, is dropped on
// reading (a rectangle at the 32-bit edge overflowed when the table view moved its panes' cells).
constexpr GridCellRect kStoredCellBounds{0, 0, kGridCellNumberLimit, kGridCellNumberLimit};

void TGridViewDesignator::ReadFrom(CStream_AC& stream) {
  int16_t elementSize = stream.ReadShort();
  stream.ReadShort();  // size shift
  stream.ReadLong();   // growth increment
  int32_t count = stream.ReadLong();
  // The product is taken in 64 bits because a large count would wrap in 32: 0x10000000 * 16 is
  // 2^32. A header rejected here leaves the current set untouched, as clearing comes afterwards.
  if (elementSize != 16 || count < 0 || int64_t(count) * 16 > stream.GetRemaining())
    ThrowCException(badFileFormat);
  fRects.clear();
  fRects.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    int32_t raw[4];
    stream.ReadBytes(raw, sizeof raw);
    // Appending keeps the stored rectangles and their order without merging overlaps. One that is
    // empty after clipping is skipped, so the set may end up with fewer than count rectangles.
    AppendRect(GridCellRect{raw[0], raw[1], raw[2], raw[3]}.Intersection(kStoredCellBounds));
  }
}
