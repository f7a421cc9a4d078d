// What the result tables of the PROSITE search and of the protein cleavage share: the filter of
// rows by their number of hits with its dialog, and the graphic presentation, in which a cell
// shows its hits as ticks along a line standing for the sequence and the column title is a
// residue axis over the same span.
//
// Filter dialogs (views 20011 and 20009): check box 'chk1' with the number field 'minH' (the
// minimum) and the texts 'tex2' and 'tex4' around it, check box 'chk2' with 'maxH' (the maximum)
// and 'tex5' and 'tex3', buttons 'okbt' and 'cncl'. The texts (and the fields) are dimmed while
// their box is off.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/ResultCellDrawers.h"

class TScratchTableResults;
class TTableResults;
struct Pattern;

// The filter command of the results views whose tables filter their rows.
enum : CommandNumber {
  cFilterTableRows = 21052,
};

struct ProteinHit {
  int32_t position = 0;   // 0-based, in the input read by the run
  int32_t cutOffset = 0;  // cleavage sites: the cut's offset in the match
  Str255 text;            // PROSITE hits: the matched residues
};

struct HitCountFilter {
  bool minimumOn = false;
  bool maximumOn = false;
  int32_t minimum = 1;
  int32_t maximum = 0;
  bool Accepts(int32_t hits) const {
    return (!minimumOn || hits >= minimum) && (!maximumOn || hits <= maximum);
  }
};

// Whether the dialog refuses a minimum above the maximum (both boxes on).
enum class FilterBounds { Unchecked, MinimumNotAboveMaximum };
// The message the cleavage filter shows for a minimum above the maximum (alert 1002).
inline constexpr char kMinimumAboveMaximumText[] = "Setting Min value greater than max not allowed";

// Poses the filter dialog of the view resource over the filter; true when it was confirmed (the
// filter then holds the values read). Cancelling, or a refusal followed by a cancel, leaves the
// filter as it was before the dialog.
bool RunHitCountFilterDialog(ResID viewID, HitCountFilter& filter, FilterBounds bounds);

// The height of a line of the style.
int16_t CellLineHeight(const CellTextStyle& style);
// The cell narrowed on both sides by half the width of the residue axis's first label.
Rect NarrowForAxisLabels(TResultCellDrawer& drawer, const CellTextStyle& style, const Rect& cell);
// A line across the middle of the narrowed cell (1 x 1 pen, RGB 32700 grey, in the pattern),
// then a tick 5 pixels high, from 3 above the line, at each position scaled along the cell over
// the input length. The port's colour and pattern are restored (black pattern).
void DrawHitTicks(const Rect& narrowed, const std::vector<int64_t>& positions, int32_t inputLength,
                  const Pattern& linePattern);
// The graphic presentation's column title: the residue axis in the narrowed cell, nothing when
// the cell is narrower than the axis's first label.
void DrawAxisColumnTitle(TResultCellDrawer& drawer, const CellTextStyle& style, const Rect& cell);
// The height of that title's row: a line, the longer tick and 5.
int16_t AxisTitleRowHeight(const TTableResults& results, const CellTextStyle& style);
// The width of the text in the style plus the cells' margin of 8.
int16_t MeasuredTextWidth(const Str255& text, const CellTextStyle& style);
// Draws the text in the rectangle cut to its width with the justification.
void DrawCellText(const Str255& text, const Rect& rect, int16_t justification);
// The residue number of a 0-based position in the results' numbering, as text.
Str255 ResidueNumberText(const TTableResults& results, int64_t position);

// The drawer both tables share: a row per entry whose number of hits the filter accepts; in the
// text presentation two data columns, in the graphic one a single column under a residue axis.
// Subclasses read their entries and draw their body cells.
class THitTableDrawer : public TResultCellDrawer {
 public:
  THitTableDrawer(TScratchTableResults* results, const HitCountFilter& filter, ResID filterView, FilterBounds bounds);
  // The entries (1 without results).
  int32_t CountRows() override;
  bool IsRowShown(int32_t row) override;
  int32_t CountColumns() override;
  bool DrawsPlainText() override { return false; }
  // The filter dialog; true when confirmed (the shown rows are then made again).
  bool EditDrawOptions() override;
  // The column titles (text, or the residue axis), the body cells and the row titles.
  void DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                int16_t justification) override;

  // The entry shown in displayed row n; 0 when none is.
  int32_t ShownEntry(int32_t row);
  bool HasTextCells() const;
  HitCountFilter fFilter;

 protected:
  virtual int32_t CountEntries() = 0;
  virtual int32_t EntryHits(int32_t entry) = 0;
  virtual Str255 EntryName(int32_t entry) = 0;
  // The text presentation's title of data column c.
  virtual Str255 ColumnTitle(int32_t column) = 0;
  virtual void DrawBodyCell(int32_t entry, int32_t column, const Rect& rect, const CellTextStyle& style,
                            int16_t justification) = 0;
  // The graphic presentation's row heights: the axis title's, a line for the others.
  int16_t GraphicRowHeight(TableCell cell, const CellTextStyle& style);

 private:
  ResID fFilterView;
  FilterBounds fBounds;
};

// The filter command's handling by the results views of these tables: enabled once the run has
// finished; it runs the drawer's dialog and lays the table out again, confirmed or not.
class TTableResultsView;
void EnableFilterCommand(TTableResultsView& view);
bool HandleFilterCommand(TTableResultsView& view, CommandNumber command);
