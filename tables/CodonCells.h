// Codon table editing: in a codon table window the start and stop markers are not typed. The
// user clicks a marker cell, which toggles a coloured dot (green start, red stop) and keeps the
// row consistent: a codon is never both start and stop, a new stop codon loses its amino acid,
// and a codon left without an amino acid sends the entry to its amino-acid cell.
//
// TCodonCellsView is the cells pane of the codon windows; TMapCells (codon maps: start column 2,
// stop column 3) and TFreqCells (codon frequencies: start 4, stop 5, amino-acid totals in 3) are
// its two configured kinds. The marker columns are never selected or entered, and are 40 pixels
// wide. A click is an undoable TCodonTracker, which Undo and Redo name by the column clicked:
// a start codon mark (cStartCodonMark) or a stop codon mark (cStopCodonMark).
#pragma once

#include <cstdint>

#include "platform/framework/Tracker.h"
#include "tables/TablePanes.h"

// The numbers of a click in the start and the stop column (named in the menu of command names).
enum : CommandNumber {
  cStartCodonMark = 356,
  cStopCodonMark = 357,
};

class TCodonCellsView : public TTableCellsView {
 public:
  TCodonCellsView(int32_t startColumn = 0, int32_t stopColumn = 0, int32_t totalColumn = 0);
  TCodonCellsView(const TCodonCellsView& other) = default;
  TEventHandler* Clone() override { return new TCodonCellsView(*this); }

  int32_t GetStartColumn() const { return fStartColumn; }
  int32_t GetStopColumn() const { return fStopColumn; }
  int32_t GetTotalColumn() const { return fTotalColumn; }
  bool IsMarkerColumn(int32_t column) const { return column == fStartColumn || column == fStopColumn; }

  void SetTableView(TTableDataView* view) override;
  void RemoveInvalidCells(TGridViewDesignator& cells) const override;
  void InsColBefore(int32_t before, int32_t count, int32_t width) override;
  int16_t GetCursorId(const VPoint& where) const override;
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;

 private:
  int32_t fStopColumn;
  int32_t fStartColumn;
  int32_t fTotalColumn;
};

class TMapCells : public TCodonCellsView {
 public:
  TMapCells() : TCodonCellsView(2, 3, 0) {}
  TEventHandler* Clone() override { return new TMapCells(*this); }
};

class TFreqCells : public TCodonCellsView {
 public:
  TFreqCells() : TCodonCellsView(4, 5, 3) {}
  TEventHandler* Clone() override { return new TFreqCells(*this); }
};

// A click in a marker cell: performed when the mouse is released inside the cell.
class TCodonTracker : public TTracker {
 public:
  TCodonTracker(TCodonCellsView* pane, const GridCell& cell, const VPoint& where);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  void DrawFeedback(const VPoint&, const VPoint&, const VPoint&, bool, bool) override {}
  void Perform() override;
  void Redo() override { Perform(); }
  void Undo() override;
  // Redraws the row's value cell and the totals of its amino acid.
  void RefreshGroup();

 private:
  void FrameCell(bool inside);
  void Set(int32_t column, const Str255& text);
  Str255 Text(int32_t column) const;

  TCodonCellsView* fPane;
  int32_t fStartColumn, fStopColumn, fTotalColumn;
  bool fInside = true;
  GridCell fCell;
  Str255 fAminoAcid, fTotal, fStart, fStop;
};

void RegisterCodonCellClasses();
