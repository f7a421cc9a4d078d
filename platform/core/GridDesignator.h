// A set of grid cells kept as rectangles of cell numbers (top row, left column, bottom, right;
// bottom and right exclusive). Grid selections and the cell sets of table formats are such sets.
//
// The rectangles are kept disjoint: adding a rectangle adds only the cells not yet in the set,
// removing one splits the rectangles it cuts. The set keeps its rectangles in the order they came,
// so a set built from one rectangle answers that rectangle as it was given.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

class CStream_AC;

// Cell numbers of a set lie from 0 (a table's titles) up to, not including, this limit: the cells
// of any grid lie below it, and it stays one short of the 32-bit edge so that a set moved by a row
// or column either way (a pane's cells taken to its table's, and back) stays in range.
constexpr int32_t kGridCellNumberLimit = std::numeric_limits<int32_t>::max() - 1;

struct GridCellRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
  friend bool operator==(const GridCellRect&, const GridCellRect&) = default;
  bool IsEmpty() const { return bottom <= top || right <= left; }
  bool Contains(int32_t row, int32_t column) const {
    return row >= top && row < bottom && column >= left && column < right;
  }
  bool Intersects(const GridCellRect& r) const;
  GridCellRect Intersection(const GridCellRect& r) const;  // empty (all 0) when they do not meet
  int64_t CellCount() const { return IsEmpty() ? 0 : int64_t(bottom - top) * (right - left); }
};

class TGridViewDesignator {
 public:
  TGridViewDesignator() = default;
  explicit TGridViewDesignator(const GridCellRect& r) { AddRect(r); }

  bool IsEmpty() const { return fRects.empty(); }
  void Clear() { fRects.clear(); }
  const std::vector<GridCellRect>& Rects() const { return fRects; }
  int64_t CellCount() const;

  // Set to exactly one rectangle (nothing when it is empty).
  void SetRect(const GridCellRect& r);
  // Adds the cells of the rectangle that are not in the set yet.
  void AddRect(const GridCellRect& r);
  // Appends the rectangle as it is, without removing overlaps with the set (callers that know
  // the rectangle is new or do not mind a cell counted twice).
  void AppendRect(const GridCellRect& r);
  void AddCell(int32_t row, int32_t column) { AddRect({row, column, row + 1, column + 1}); }
  void Add(const TGridViewDesignator& other);
  void RemoveRect(const GridCellRect& r);
  void Remove(const TGridViewDesignator& other);
  // The cells of both sets.
  TGridViewDesignator Intersection(const TGridViewDesignator& other) const;

  bool Contains(int32_t row, int32_t column) const;
  bool Intersects(const TGridViewDesignator& other) const;
  bool Intersects(const GridCellRect& r) const;
  bool ContainsAll(const TGridViewDesignator& other) const;  // every cell of other is in the set
  GridCellRect Bounds() const;  // all 0 when empty

  // Moves the cells at or after a row (column) by count rows (columns); a rectangle that straddles
  // the row is split. With a negative count the cells in [at, at - count) are dropped first.
  void InsertRows(int32_t at, int32_t count);
  void DeleteRows(int32_t at, int32_t count);
  void InsertColumns(int32_t at, int32_t count);
  void DeleteColumns(int32_t at, int32_t count);

  // Stored form: int16 element size (16), int16 size shift (4), int32 growth increment, int32
  // rectangle count, then each rectangle as four int32 in the processor's byte order (raw bytes,
  // not passed through the stream's filters). Reading replaces the set; a count or element size
  // that cannot be right fails with badFileFormat before anything is allocated, and each rectangle
  // keeps only its cells numbered below kGridCellNumberLimit, from 0 (no grid has others).
  void WriteTo(CStream_AC& stream) const;
  void ReadFrom(CStream_AC& stream);

  friend bool operator==(const TGridViewDesignator& a, const TGridViewDesignator& b) {
    return a.ContainsAll(b) && b.ContainsAll(a);
  }

 private:
  void InsertAlong(bool rows, int32_t at, int32_t count);
  void DeleteAlong(bool rows, int32_t at, int32_t count);
  std::vector<GridCellRect> fRects;
};
