// The arithmetic of the sequence editor's corridor layout. The shown sequences are wrapped into
// lines of a fixed number of residues; every line is a band that holds one row per shown
// sequence (a one-pixel separator under the band when there are several rows); for printing the
// bands are cut into pages, whole bands per page, or, when one band does not fit a page, whole
// rows per page. Every corridor pane, tracker and the printing view compute positions only
// through this record, so screen and paper agree.
//
// Positions in a line are 0-based residue indexes; lines, rows and pages are numbered from 1.
// Pixel positions are 32-bit: they are worked out in 64 bits and held at the largest 32-bit value,
// so an absurd layout (hundreds of millions of one-residue lines) ends at the bottom of the
// coordinate space instead of wrapping round.
//
// A band split over pages takes whole pages: its rows fill pages-per-band × rows-per-page rows.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// A residue range [start, end).
struct ResidueSpan {
  int32_t start = 0;
  int32_t end = 0;
  bool operator==(const ResidueSpan&) const = default;
};

// The line band and the row within it under a vertical position.
struct CorridorHit {
  int32_t line = 0;
  int32_t row = 0;
  bool operator==(const CorridorHit&) const = default;
};

struct CorridorGeometry {
  int32_t residuesPerLine = 0x7FFFFFFF;
  int32_t rowHeight = 0;
  int32_t rowCount = 0;     // rows in a band: the shown sequences
  int32_t lineHeight = 0;   // pixel height of a band
  int32_t lineCount = 0;
  int32_t width = 0;        // every rectangle spans 0..width
  bool paged = false;       // only the printing view's record
  int32_t linesPerPage = 0;     // whole bands per page (0 when a band does not fit a page)
  int32_t rowsPerPage = 0;      // rows per page when a band does not fit (0 otherwise)
  int32_t pageHeaderSpace = 0;  // reserved at the top of every page
  int32_t pageFooterSpace = 0;  // reserved at the bottom of every page

  ResidueSpan LineResidueRange(int32_t line) const;
  // The line holding the residue (1 when a line holds no residues).
  int32_t LineOfResidue(int32_t index) const;
  // The height of a page: its bands or rows and the reserved spaces; 0 when unpaged.
  int32_t PagePitch() const;
  int32_t PageOfRow(int32_t line, int32_t row) const;
  VRect LineRect(int32_t line) const;
  VRect RowRect(int32_t line, int32_t row) const;
  // The band (not clamped: below the last band gives a line beyond lineCount) and the row
  // (clamped to 1..rowCount, 0 when there are no rows) at a vertical position. A spaced record
  // whose page pitch is not positive is a broken contract.
  CorridorHit HitTest(int32_t v) const;
  VRect PageRect(int32_t page) const;
  int32_t ContentHeight() const;
  // Pages on which the bands are laid out (for page-break marks); 0 when unpaged.
  int32_t PageCount() const;

  // Pages one band takes when it is split over pages (0 when it is not).
  int32_t PagesPerBand() const;
  // The rows a split band reserves: whole pages of rows.
  int32_t BandRows() const;
  // Paged with a band height and reserved page space.
  bool Spaced() const;
};

// A walk over the line bands between two vertical positions, forwards or backwards.
class CorridorLineWalk {
 public:
  // first = the line at top, last = the line at bottom; positioned on the first line of the walk
  // (0 when there is none).
  void Start(const CorridorGeometry& geometry, int32_t top, int32_t bottom, bool forward);
  // Moves on; false (and current 0) when the walk is finished.
  bool Next();
  bool Done() const { return fCurrent == 0; }
  int32_t Current() const { return fCurrent; }
  ResidueSpan CurrentResidueRange() const { return fGeometry.LineResidueRange(fCurrent); }
  VRect CurrentLineRect() const { return fGeometry.LineRect(fCurrent); }
  VRect CurrentRowRect(int32_t row) const { return fGeometry.RowRect(fCurrent, row); }

 private:
  CorridorGeometry fGeometry;
  int32_t fCurrent = 0;
  int32_t fFirst = 0;
  int32_t fLast = 0;
  bool fForward = true;
};
