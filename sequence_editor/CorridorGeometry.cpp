/*
 * Converts between residues, bands, rows, pages and vertical pixels by integer arithmetic on the
 * record's own fields. PagesPerBand and BandRows settle how a band is cut; LineRect and RowRect
 * add the page spaces and the unfilled rows, and HitTest takes them out again, so a change on one
 * side needs its counterpart on the other. CorridorLineWalk turns two pixel positions into lines
 * through HitTest, then steps over them; Start must come before Next.
 */
#include "sequence_editor/CorridorGeometry.h"

#include <algorithm>
#include <limits>

#include "platform/core/Exceptions.h"

namespace {

constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();

// Callers widen to 64 bits before multiplying, since clamping a product that had already
// overflowed would come too late.
int32_t Held(int64_t value) { return int32_t(std::clamp(value, kMin32, kMax32)); }

VRect Band(int64_t top, int64_t height, int32_t width) {
  return VRect{Held(top), 0, Held(top + height), width};
}

}  // namespace

ResidueSpan CorridorGeometry::LineResidueRange(int32_t line) const {
  const int64_t first = int64_t(line - 1) * residuesPerLine;
  return ResidueSpan{Held(first), Held(first + residuesPerLine)};
}

int32_t CorridorGeometry::LineOfResidue(int32_t index) const {
  // With no residues on a line (every shown sequence empty) everything lies on line 1.
  if (residuesPerLine <= 0) return 1;
  return index / residuesPerLine + 1;
}

int32_t CorridorGeometry::PagesPerBand() const {
  if (rowsPerPage <= 0) return 0;
  // Rounds up: 25 rows at 10 per page give 24 / 10 + 1 = 3 pages, so BandRows is 30.
  return std::max(0, (rowCount - 1) / rowsPerPage + 1);
}

int32_t CorridorGeometry::BandRows() const { return PagesPerBand() * rowsPerPage; }

bool CorridorGeometry::Spaced() const {
  return paged && lineHeight != 0 && (pageHeaderSpace != 0 || pageFooterSpace != 0);
}

int32_t CorridorGeometry::PagePitch() const {
  const int64_t spaces = int64_t(pageHeaderSpace) + pageFooterSpace;
  if (linesPerPage != 0) return Held(int64_t(linesPerPage) * lineHeight + spaces);
  if (rowsPerPage != 0) return Held(int64_t(rowsPerPage) * rowHeight + spaces);
  return 0;
}

int32_t CorridorGeometry::PageOfRow(int32_t line, int32_t row) const {
  if (linesPerPage != 0) return (line - 1) / linesPerPage + 1;
  if (rowsPerPage != 0) return Held((row - 1) / rowsPerPage + int64_t(line - 1) * PagesPerBand() + 1);
  return 0;
}

VRect CorridorGeometry::LineRect(int32_t line) const {
  if (lineHeight == 0) return VRect{};
  const int64_t i = line - 1;
  int64_t offset = 0;
  int64_t height = lineHeight;
  if (Spaced()) {
    if (linesPerPage != 0) {
      const int64_t page = i / linesPerPage;
      offset = int64_t(pageHeaderSpace) * (page + 1) + int64_t(pageFooterSpace) * page;
    } else {
      const int64_t firstPage = rowsPerPage != 0 ? i * PagesPerBand() + 1 : 0;
      offset = int64_t(pageHeaderSpace) * firstPage + int64_t(pageFooterSpace) * (firstPage - 1);
      if (rowsPerPage != 0) {
        // Each earlier band also pushes this one down by its unfilled rows: 30 reserved rows of 10
        // pixels under a 251-pixel band leave 49.
        offset += i * (int64_t(BandRows()) * rowHeight - lineHeight);
        // The rectangle runs through the footer and header at each page break inside the band.
        height = lineHeight + int64_t((rowCount - 1) / rowsPerPage) * (int64_t(pageHeaderSpace) + pageFooterSpace);
      }
    }
  }
  return Band(offset + int64_t(lineHeight) * i, height, width);
}

VRect CorridorGeometry::RowRect(int32_t line, int32_t row) const {
  int64_t offset = 0;
  if (Spaced()) {
    const int64_t page = PageOfRow(line, row);
    offset = int64_t(pageHeaderSpace) * page + int64_t(pageFooterSpace) * (page - 1);
    if (linesPerPage == 0 && rowsPerPage != 0) offset += int64_t(line - 1) * (int64_t(BandRows()) * rowHeight - lineHeight);
  }
  // The halved remainder centres the rows; a single spare pixel halves to 0 and so stays below
  // them.
  const int64_t top = offset + int64_t(line - 1) * lineHeight + int64_t(rowHeight) * (row - 1) +
                      (lineHeight - int64_t(rowHeight) * rowCount) / 2;
  return Band(top, rowHeight, width);
}

CorridorHit CorridorGeometry::HitTest(int32_t v) const {
  int64_t y = v;
  if (Spaced()) {
    const int64_t pitch = PagePitch();
    Require(pitch > 0);
    const int64_t spaces = int64_t(pageHeaderSpace) + pageFooterSpace;
    const int64_t page = y / pitch;  // 0-based
    const int64_t next = page + 1;
    // A point in the header counts as the first content pixel of its page.
    if (y - page * pitch < pageHeaderSpace) y = (pitch - spaces) * page;
    else if (next * pitch - y < pageFooterSpace) y = (pitch - spaces) * next;
    else y -= int64_t(pageHeaderSpace) * next + page * pageFooterSpace;
    // A band split over pages reserves whole pages of rows: the rows below the band's last row
    // on its last page are taken out for every band before this page's band.
    if (linesPerPage == 0 && rowsPerPage != 0) {
      const int64_t band = page / std::max(1, PagesPerBand());
      y -= band * (int64_t(BandRows()) * rowHeight - lineHeight);
    }
  }
  CorridorHit hit;
  hit.line = lineHeight > 0 ? Held(y / lineHeight + 1) : 0;
  if (rowHeight > 0) {
    const int64_t within = y - int64_t(hit.line - 1) * lineHeight - (lineHeight - int64_t(rowHeight) * rowCount) / 2;
    hit.row = Held(within / rowHeight + 1);
  }
  // A point on the separator under 25 rows works out as row 26 and is held at 25.
  hit.row = std::min(std::max(hit.row, 1), rowCount);
  if (rowCount <= 0) hit.row = 0;
  return hit;
}

VRect CorridorGeometry::PageRect(int32_t page) const {
  const int64_t pitch = PagePitch();
  int64_t bottom = int64_t(page) * pitch;
  int64_t top = bottom - pitch;
  // Unpaged bands follow each other without the unfilled rows, so these come off. With pitch 100,
  // 3 pages per band and 49 unused pixels, page 3 is 200 to 251 and page 4 starts at 251.
  if (!paged && linesPerPage == 0 && rowsPerPage != 0) {
    const int64_t pages = std::max(1, PagesPerBand());
    const int64_t band = (page - 1) / pages;
    const int64_t unused = int64_t(rowHeight) * BandRows() - lineHeight;
    top -= band * unused;
    bottom -= unused * (page % pages == 0 ? band + 1 : band);
  }
  return VRect{Held(top), 0, Held(bottom), width};
}

int32_t CorridorGeometry::ContentHeight() const { return LineRect(lineCount).bottom; }

int32_t CorridorGeometry::PageCount() const {
  if (linesPerPage != 0) return (lineCount - 1) / linesPerPage + 1;
  if (rowsPerPage != 0) return Held(int64_t(PagesPerBand()) * lineCount);
  return 0;
}

// ---- CorridorLineWalk ----

void CorridorLineWalk::Start(const CorridorGeometry& geometry, int32_t top, int32_t bottom, bool forward) {
  fGeometry = geometry;
  fFirst = geometry.HitTest(top).line;
  fLast = geometry.HitTest(bottom).line;
  fForward = forward;
  // Reversed positions or a missing band height give an empty walk. The last line is not held to
  // lineCount, so a walk can run past the final band.
  const bool none = fLast < fFirst || (forward ? fFirst == 0 : fLast == 0);
  fCurrent = none ? 0 : (forward ? fFirst : fLast);
}

bool CorridorLineWalk::Next() {
  if (fCurrent == 0) return false;
  if (fForward) fCurrent = fCurrent < fLast ? fCurrent + 1 : 0;
  else fCurrent = fFirst < fCurrent ? fCurrent - 1 : 0;
  return fCurrent != 0;
}
