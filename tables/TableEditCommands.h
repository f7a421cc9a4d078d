// Cut, Copy, Paste and Clear of a table view: undoable commands that change cells through the
// view's SetCellText, grow the table when pasted cells reach beyond it, and keep the old cells
// and the old selection for undo.
//
// Cell blocks: the old and the new cells live in a plain TTextTableData whose cell {1, 1} stands
// for the top-left cell of the bounds of the target cells (header cells of the view are ordinary
// cells of the block).
//
// The clipboard: Cut and Copy claim the clipboard with a table view made from view resource 8002
// (no document, header panes hidden) holding the copied cells. Inside the program it answers the
// flavours 'TEXT' and 'TABC'; other programs get 'TEXT': the cells as tab-separated text (TAB
// between cells, a line end after each row). Paste takes 'TABC' from that view, else 'TEXT'
// (lines ended by CR, LF or CR LF).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/GridDesignator.h"
#include "platform/framework/Command.h"
#include "tables/TableData.h"

class TTableDataView;

enum : CommandNumber {
  cTableCut = 103,
  cTableCopy = 104,
  cTablePaste = 105,
  cTableClear = 106,
};

class TTableEditCommand : public TCommand {
 public:
  TTableEditCommand(CommandNumber number, TTableDataView* view);
  ~TTableEditCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;

  const TGridViewDesignator& GetTargetCells() const { return fTargetCells; }
  TTextTableData* GetNewCells() const { return fNewCells.get(); }
  TTextTableData* GetOldCells() const { return fOldCells.get(); }

 protected:
  // The texts to put into the target cells (the base: empty cells of the selection's size).
  virtual void MakeNewCells();
  // The cells the command changes (the base: the selection's editable cells).
  virtual void ComputeTargetCells();
  virtual void SaveOldCells();
  // The bounds of the target cells clipped to the cells that existed before the edit.
  GridCellRect ClippedBounds() const;
  // Grows the table when the target cells reach beyond the size before.
  void GrowForTargets();
  // Puts the new cells into the target cells, selects them and redraws.
  void PutNewCells();

  TTableDataView* fView;
  std::string fSavedSelection;
  TableCell fSizeBefore = kNullTableCell;
  TGridViewDesignator fTargetCells;
  std::unique_ptr<TTextTableData> fOldCells;
  std::unique_ptr<TTextTableData> fNewCells;
};

class TTableClearCommand : public TTableEditCommand {
 public:
  explicit TTableClearCommand(TTableDataView* view) : TTableEditCommand(cTableClear, view) {}
};

class TTableCutCopyCommand : public TTableEditCommand {
 public:
  TTableCutCopyCommand(CommandNumber number, TTableDataView* view);
  // Copies the selected cells to the clipboard; Cut then clears them.
  void Perform() override;
};

class TTablePasteCommand : public TTableEditCommand {
 public:
  TTablePasteCommand(TTableDataView* view, bool shiftDown, bool optionDown);

 protected:
  void MakeNewCells() override;
  void ComputeTargetCells() override;

 private:
  bool fShift;
  bool fOption;
};

// A clipboard table view for the selected cells of a view (its own table, header panes hidden,
// the copied selection selected from {1, 1}); the caller owns it.
TTableDataView* MakeClipboardTableView(TTableDataView& from);
// The text a copy of the cells puts on the clipboard, as the clipboard table view of the cells
// writes it: the cells of their bounds, TAB between cells, CR after each row (a cell of the bounds
// outside the set empty).
void WriteCellsAsText(const TTableDataView& from, const TGridViewDesignator& cells, CStream_AC& stream);
