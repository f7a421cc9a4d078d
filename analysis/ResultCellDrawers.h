// Cell drawers: what a result table asks about its cells. A drawer is made by its table results
// (TTableResults::MakeCellDrawer) and answers how many rows and columns the table has, which rows
// are shown, how high a row is, how wide a cell's content is, how to draw it and what text it
// holds for copying. TTextResultCellDrawer draws the texts of a TTextTableData; analyses with
// data of their own subclass TResultCellDrawer. Drawers are deleted through this base, so its
// destructor is virtual: a subclass may hold what it needs to free.
//
// Cells are addressed as in the cell tables: row 0 the column titles, column 0 the row titles,
// data from (1, 1). Shown rows: displayed row n is the drawer's n-th row for which IsRowShown is
// true; the list is made on first use and again after MarkShownRowsStale. DrawCell, GetRowHeight,
// MeasureCell and GetCellString are asked with displayed rows: a drawer that hides rows maps them
// with GetShownRow itself. The panes keep cell formats under the drawer's rows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "tables/CellFormat.h"
#include "tables/TableData.h"

class TResidueAxisFormat;
class TTableResults;

// Drawing helpers of drawers.
// The text shortened to the rectangle's width with an ellipsis (cut at its start when right
// justified, -1; else at its end) and drawn in the rectangle with the justification (-1 right,
// 0 or -2 left, 1 centre), in the current port's text style.
void DrawTextFittedInRect(const Str255& text, const Rect& rect, int16_t justification, bool outlinePreferred);
// A residue axis along the rectangle's bottom edge: a baseline, major and minor ticks upward and
// the labels above them, by the format's settings; nothing without a format. The labels stand
// centred on their ticks: a cell keeps GetAxisLabelHalfWidth on each side of the axis for them.
void DrawResidueAxis(const TResidueAxisFormat* format, const CellTextStyle& style, const Rect& rect);
// Sets the current port's font, face, size and colour.
void ApplyCellTextStyle(const CellTextStyle& style);
// The line height of the style, and the width of a text in it plus the cell margin (8), both
// measured in the work port.
int16_t MeasureStyleLineHeight(const CellTextStyle& style);
int16_t MeasureStyledTextWidth(const Str255& text, const CellTextStyle& style);
// The width in the style, plus the cell margin, of the widest residue number of the results' input
// in their numbering (the numbers at the ends of its parts): a column of positions that wide shows
// every position whole, however long the sequence (up to ten digits and a sign).
int16_t MeasureResidueNumbers(const TTableResults& results, const CellTextStyle& style);

class TResultCellDrawer {
 public:
  explicit TResultCellDrawer(TTableResults* results) : fResults(results) {}
  virtual ~TResultCellDrawer();
  TResultCellDrawer(const TResultCellDrawer&) = delete;
  TResultCellDrawer& operator=(const TResultCellDrawer&) = delete;

  // Rows and columns of the table, titles not counted.
  virtual int32_t CountRows() { return 5; }
  virtual bool IsRowShown(int32_t row) {
    (void)row;
    return true;
  }
  int32_t CountShownRows();
  virtual int32_t CountColumns() { return 5; }
  // False for drawers that draw graphics in their cells.
  virtual bool DrawsPlainText() { return true; }
  // Drawers with display options show their dialog and answer whether the user confirmed.
  virtual bool EditDrawOptions() { return false; }
  virtual void DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                        int16_t justification) {
    (void)cell, (void)rect, (void)style, (void)extraStyleBits, (void)justification;
  }
  // 24 for an odd row, 16 for an even one.
  virtual int16_t GetRowHeight(TableCell cell, const CellTextStyle& style);
  // The width the cell's content needs; setting last ends the measuring of its column.
  virtual int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last);
  // The cell's content as plain text (for copying).
  virtual void GetCellString(TableCell cell, Str255& text) {
    (void)cell;
    text.clear();
  }
  // The results' stored width of the column for their current display mode; and storing it.
  virtual int16_t GetStoredColumnWidth(int32_t column);
  virtual void SetStoredColumnWidth(int32_t column, int16_t width);

  // The drawer's row of displayed row n (1-based); the row itself when n is outside.
  int32_t GetShownRow(int32_t n);
  // The shown rows are made again on their next use.
  void MarkShownRowsStale() { fShownRowsMade = false; }
  TTableResults* GetResults() const { return fResults; }
  // Half the width of the wider of the first and the last label of the results' residue axis in
  // the style (the room the axis keeps from each edge of its cell); 0 without labels; thrown -108
  // (memory) without an axis format.
  int16_t GetAxisLabelHalfWidth(const CellTextStyle& style);

 protected:
  TTableResults* fResults;  // not owned

 private:
  void MakeShownRows();
  std::vector<int32_t> fShownRows;
  bool fShownRowsMade = false;
};

class TTextResultCellDrawer : public TResultCellDrawer {
 public:
  TTextResultCellDrawer(TTableResults* results, TTextTableData* table)
      : TResultCellDrawer(results), fTable(table) {}
  int32_t CountRows() override;
  int32_t CountColumns() override;
  void DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                int16_t justification) override;
  // The line height of the style.
  int16_t GetRowHeight(TableCell cell, const CellTextStyle& style) override;
  // The text's width in the style plus 8; it settles the column.
  int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) override;
  // The cell's text; the corner gives the table's corner title.
  void GetCellString(TableCell cell, Str255& text) override;
  TTextTableData* GetTable() const { return fTable; }

 protected:
  // The text shown in a cell: a column's title in row 0, a row's title in column 0, else the
  // cell's text; the corner and cells outside give an empty text.
  Str255 CellText(TableCell cell) const;

 private:
  TTextTableData* fTable;  // not owned
};
