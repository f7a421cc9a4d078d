// The grids of text cells that make up a table view's panes: the cells, the row titles and the
// column titles (tables/TablePanes.h).
//
// TTableGridView draws every cell in one text format, with gridlines along each cell's bottom
// and right edges, a number format that can show numeric texts reformatted, separator hit
// testing, column resizing by dragging (TTableColumnTracker) and automatic row heights.
// TStyleGridView adds per-cell formats (TCellFormatArray) with per-row text metrics.
//
// Cells are separated by a row spacing and a column spacing: the halves of that space at each
// edge of a cell are its border zones (a press there resizes the column), the rest holds the
// text.
//
// Format data (WriteFormatData, big-endian): int16 font, uint8 face, uint8 filler, int16 size,
// 3 x uint16 text colour, int32 extra style bits, int16 justification code, uint8 number style,
// uint8 number suffix, int16 number digits. TStyleGridView appends one byte, 1 when cell formats
// follow (the TCellFormatArray's stored form), else 0.
//
// Selection data (WriteSelection): one byte, 1 when the selection is not empty, then the
// selection as a cell set (the designator's stored form).
//
// Events the grids dispatch through their behaviours and up the handler chain (the table view
// listens): 8004 the selection's bounds changed; 8007 then 8006 after a format was applied to
// the selection (row metrics, row heights); 8009 and 8008 after format data was read.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/framework/GridViews.h"
#include "platform/framework/Tracker.h"
#include "tables/CellFormat.h"
#include "ui/NumericFormat.h"

class CStream_AC;
class TFormatString;

// Events of the table views' panes, entry and behaviours.
enum : EventNumber {
  kTableSelectionStaleEvent = 8004,
  kTableRowHeightsEvent = 8006,
  kTableRowMetricsEvent = 8007,
  kTableAllRowHeightsEvent = 8008,
  kTableAllRowMetricsEvent = 8009,
  kTableChangedEvent = 8010,
  kTableSelectionChangedEvent = 8011,
  kTableColumnWidthsEvent = 8012,
  kTableLayoutEvent = 8013,
  kTableFigureActiveEvent = 8014,
  kTableFigureInactiveEvent = 8015,
};

// Answers of the grids' hit test.
enum TableHit : int16_t {
  kHitCell = 0,
  kHitColumnBorder = 1,
  kHitRowBorder = 2,
  kHitLeadingEdge = 3,
  kHitTopEdge = 4,
  kHitNothing = 5,
};

// Cursors: the column-resize cursor and the cursor over a codon table's marker cells.
constexpr int16_t kColumnResizeCursor = 1002;
constexpr int16_t kMarkerCellCursor = 1003;
// The pattern of the column trackers' feedback.
constexpr ResID kColumnFeedbackPattern = 10101;

class TTableGridView : public TTextGridView {
 public:
  TTableGridView();
  TTableGridView(const TTableGridView& other);
  TEventHandler* Clone() override { return new TTableGridView(*this); }
  void ReadViewFields(const CViewFields& fields) override;
  void DidCreateFromResource() override;

  // ---- Formats ----
  // Reads font (5), face (6), size (8), text colour (9, else 1), justification (13) and number
  // format (15) from the value; without selectionOnly also the line colour (4, else 1). Absent
  // or mixed attributes stay. With selectionOnly and no selection nothing happens.
  virtual void SetTextFormat(const TFormatString& format, bool selectionOnly, bool redraw);
  virtual void GetTextFormat(TFormatString& format, bool selectionOnly);
  virtual void ReadSelection(CStream_AC& stream, bool redraw);
  virtual void WriteSelection(CStream_AC& stream);
  virtual void ReadFormatData(CStream_AC& stream, bool redraw);
  virtual void WriteFormatData(CStream_AC& stream);

  // ---- Geometry ----
  virtual TableHit HitTest(const VPoint& where, GridCell& cell) const;
  virtual int32_t GetMinColumnWidth() const { return 16; }
  virtual int32_t GetMaxColumnWidth() const { return 16000; }
  virtual int32_t GetMinRowHeight() const { return 12; }
  virtual int32_t GetMaxRowHeight() const { return 16000; }
  // The row's line height plus the row spacing.
  virtual int32_t GetNeededRowHeight(int32_t row);
  // The line height (with the row spacing) and ascent of the row's text.
  virtual void MeasureRow(int32_t row, int16_t& height, int16_t& ascent);
  virtual void SetRowHeightOf(int32_t row, int32_t height, bool redraw);
  virtual void SetColumnWidthOf(int32_t column, int32_t width, bool redraw);
  // The last column takes what the other columns leave of the view's width.
  virtual void FitLastColumn(bool redraw);
  virtual int16_t GetRowAscent(int32_t row) const;
  virtual int16_t GetRowLineHeight(int32_t row) const;
  virtual void SetRowAscent(int32_t row, int16_t value, bool redraw);
  virtual void SetRowLineHeight(int32_t row, int16_t value, bool redraw);
  virtual void GetCellTextStyle(const GridCell& cell, CellTextStyle& style, uint32_t& extraStyleBits,
                                int16_t& justification) const;
  virtual void GetCellNumberFormat(const GridCell& cell, NumericFormat& format) const;
  virtual void SelectAll(bool redraw);
  virtual bool HasUniformRows() const { return true; }
  // Each row of first..last gets its needed height within the limits; only changed rows are
  // set. Uniform rows are measured once.
  virtual void RecalcRowHeights(int32_t first, int32_t last, bool redraw);

  // ---- The grid's own text, spacing and lines ----
  // The cell's text (the table panes answer the table's).
  virtual Str255 GetCellText(const GridCell& cell) const;
  std::string GetText(const GridCell& cell) const override { return GetCellText(cell); }
  int16_t GetRowSpacing() const { return fRowSpacing; }
  int16_t GetColumnSpacing() const { return fColumnSpacing; }
  void SetLeadingEdge(bool sizes) { fLeadingEdge = sizes; }
  bool GetLeadingEdge() const { return fLeadingEdge; }
  void SetHorizontalLinePattern(const Pattern& pattern) { fHLinePattern = pattern; }
  void SetVerticalLinePattern(const Pattern& pattern) { fVLinePattern = pattern; }
  const RGBColor& GetLineColor() const { return fLineColor; }
  // The grid's own text style (the default of every cell).
  CellTextStyle GetTextStyle() const;
  void SetTextStyle(const CellTextStyle& style);
  uint32_t GetExtraStyleBits() const { return fExtraStyleBits; }
  int16_t GetJustification() const { return fJustification; }
  const NumericFormat& GetNumberFormat() const { return fNumberFormat; }
  // The text shown in a cell: its text, reformatted by its number format when that is not
  // "as typed" and the whole text reads as a number.
  Str255 GetShownText(const GridCell& cell) const;

  // Measures a text style in a scratch port: line height (ascent + descent + leading) and ascent.
  static void MeasureStyle(const CellTextStyle& style, int16_t& lineHeight, int16_t& ascent);

  // ---- Framework overrides ----
  void Draw(const VRect& area) override;
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  void HighlightCell(const GridCell& cell, const VRect& rect) override;
  int16_t GetCursorId(const VPoint& where) const override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  // Event 8004 goes out whenever the bounds of the selection change.
  void SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) override;

 protected:
  // Copies the grid's shape, rows, columns, selection and formats (the framework copies no view
  // trees: the copy has no superview, subviews or behaviours).
  void CopyGridFrom(const TTableGridView& other);
  // The plain grid's click: selection by the framework's cell tracker.
  bool DoGridMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) {
    return TTextGridView::DoMouseCommand(where, event, hysteresis);
  }
  void ApplyTextStyle(const CellTextStyle& style, uint32_t extraStyleBits) const;
  // The cell drawn showing the text in its style, then its gridlines.
  void DrawCellShowing(const GridCell& cell, const VRect& rect, Str255 text);
  // The gridlines of a cell: along its bottom and right edges, in the line colour.
  void DrawCellLines(const VRect& rect);
  // Recomputes the grid's line height and ascent from its text style.
  void RecomputeTextMetrics();
  // Takes the format value's attributes into a format; answers the flags of those present.
  static uint16_t ReadFormatValue(const TFormatString& value, CellFormat& format);

  Pattern fHLinePattern;
  Pattern fVLinePattern;
  RGBColor fLineColor{};
  RGBColor fTextColor{};
  uint32_t fExtraStyleBits = 0;
  bool fLeadingEdge = false;
  NumericFormat fNumberFormat = kDefaultNumericFormat;
  int16_t fJustification = 0;
  int16_t fLineHeight = 12;
  int16_t fAscent = 9;
  int16_t fRowSpacing = 2;
  int16_t fColumnSpacing = 6;
};

class TStyleGridView : public TTableGridView {
 public:
  TStyleGridView() = default;
  TStyleGridView(const TStyleGridView& other);
  TEventHandler* Clone() override { return new TStyleGridView(*this); }
  void DidCreateFromResource() override;

  void SetTextFormat(const TFormatString& format, bool selectionOnly, bool redraw) override;
  void GetTextFormat(TFormatString& format, bool selectionOnly) override;
  void ReadFormatData(CStream_AC& stream, bool redraw) override;
  void WriteFormatData(CStream_AC& stream) override;
  void MeasureRow(int32_t row, int16_t& height, int16_t& ascent) override;
  int16_t GetRowAscent(int32_t row) const override;
  int16_t GetRowLineHeight(int32_t row) const override;
  void SetRowAscent(int32_t row, int16_t value, bool redraw) override;
  void SetRowLineHeight(int32_t row, int16_t value, bool redraw) override;
  void GetCellTextStyle(const GridCell& cell, CellTextStyle& style, uint32_t& extraStyleBits,
                        int16_t& justification) const override;
  void GetCellNumberFormat(const GridCell& cell, NumericFormat& format) const override;
  bool HasUniformRows() const override { return !HasCellFormats(); }
  // Rows and columns keep their metrics and cell formats in step.
  void InsRowBefore(int32_t before, int32_t count, int32_t height) override;
  void DelRowAt(int32_t at, int32_t count) override;
  void InsColBefore(int32_t before, int32_t count, int32_t width) override;
  void DelColAt(int32_t at, int32_t count) override;

  // The selection, or every cell.
  virtual TGridViewDesignator GetFormatTarget(bool selectionOnly) const;
  virtual void GetCellsFormat(TFormatString& format, const TGridViewDesignator& cells);
  virtual void ApplyFormatString(const TFormatString& format, const TGridViewDesignator& cells, bool redraw);
  // Applies the change; when every cell then has one format it becomes the default.
  virtual void ApplyCellFormat(const TGridViewDesignator& cells, uint16_t flags, const CellFormat& change,
                               const CellFormat& defaultFormat);
  virtual void GetFormat(const TGridViewDesignator& cells, uint16_t& mask, CellFormat& format) const;
  bool HasCellFormats() const { return fCellFormats.GetCount() > 0; }
  bool HasNoCellFormats() const { return !HasCellFormats(); }
  // The line height and ascent of the cell's own text style.
  virtual void MeasureCellStyled(const GridCell& cell, int16_t& lineHeight, int16_t& ascent) const;
  virtual void RecalcStyledRowHeights(int32_t first, int32_t last, bool redraw);
  // The grid's default format (text style, extra bits, justification, number format).
  CellFormat GetDefaultFormat() const;
  void SetDefaultFormat(const CellFormat& format);
  const TCellFormatArray& GetCellFormats() const { return fCellFormats; }
  // Exchanges the per-cell formats with another set (the result tables keep one per display mode).
  void SwapCellFormats(TCellFormatArray& other) { std::swap(fCellFormats, other); }
  // Row heights, line heights and ascents from a row on, set in runs of equal values (so that a
  // hundred thousand equal rows cost one change), the frame adjusted once.
  void SetRowHeights(int32_t first, const std::vector<int32_t>& heights, bool redraw);
  void SetRowMetrics(int32_t first, const std::vector<int16_t>& lineHeights, const std::vector<int16_t>& ascents,
                     bool redraw);

 private:
  // Per-row metrics (index row - 1); empty rows use the grid's uniform values.
  std::vector<int16_t> fRowAscents;
  std::vector<int16_t> fRowLineHeights;
  TCellFormatArray fCellFormats;
};

// Resizes a column of a grid by dragging its right separator; undoable, numbered as a column width
// (cColumnWidth), which Undo and Redo name.
class TTableColumnTracker : public TTracker {
 public:
  TTableColumnTracker(TTableGridView* grid, int32_t column, const VPoint& where);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next,
                       bool mouseDidMove) override;
  void Perform() override;
  void Undo() override;
  void Redo() override { Perform(); }
  int32_t GetNewWidth() const { return fNewWidth; }

 private:
  TTableGridView* fGrid;
  int16_t fStartWidth;
  int16_t fNewWidth;
  int32_t fColumn;
  Pattern fPattern;
};

// The feedback pattern of the column trackers ('PAT ' 10101 when present, else gray).
Pattern ColumnFeedbackPattern();
// Registers the grid classes by name for view resources.
void RegisterTableGridClasses();
