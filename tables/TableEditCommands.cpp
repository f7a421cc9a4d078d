/*
 * Carries out Cut, Copy, Paste and Clear on the cells of a table view. The base Perform prepares a
 * block of new texts, the set of target cells and a block of the old texts, then grows the table
 * and writes; Paste replaces the first two of these steps and Cut puts a clipboard copy in front.
 * Paste sizes its targets from the new block, and the old texts are read at the targets, so the
 * steps must keep their order. Undo and Redo work from the stored blocks, targets and size,
 * without going back to the clipboard.
 */
#include "tables/TableEditCommands.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/core/Streams.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/ViewServer.h"
#include "tables/TableDataView.h"
#include "tables/TableGridView.h"

namespace {

// The block cell of a table cell, the bounds' top-left standing at {1, 1}.
TableCell BlockCell(const GridCellRect& bounds, int32_t row, int32_t column) {
  // With bounds that start at row 3, column 2, the table cell {5, 2} is the block cell {3, 1}.
  return TableCell{row - bounds.top + 1, column - bounds.left + 1};
}

// Each rectangle is shifted by itself, so the gaps in a scattered selection keep their shape.
TGridViewDesignator Moved(const TGridViewDesignator& cells, int32_t dv, int32_t dh) {
  TGridViewDesignator moved;
  for (const GridCellRect& r : cells.Rects())
    moved.AppendRect(GridCellRect{r.top + dv, r.left + dh, r.bottom + dv, r.right + dh});
  return moved;
}

// Calls f for every cell of the bounds that belongs to the set, row by row.
template <class F>
void ForEachCell(const TGridViewDesignator& cells, const GridCellRect& bounds, F f) {
  for (const GridCellRect& r : cells.Rects()) {
    // Going through the rectangles skips the gaps of a scattered set; the row order holds within
    // one rectangle, not across the whole set.
    const GridCellRect part = r.Intersection(bounds);
    for (int32_t row = part.top; row < part.bottom; ++row)
      for (int32_t column = part.left; column < part.right; ++column) f(row, column);
  }
}

}  // namespace

// ---- TTableEditCommand ----------------------------------------------------------------------------

TTableEditCommand::TTableEditCommand(CommandNumber number, TTableDataView* view)
    : TCommand(number, view, number != cTableCopy, number != cTableCopy, view ? view->GetDocument() : nullptr),
      fView(view) {
  SetChangesClipboard(number == cTableCut || number == cTableCopy);
  // Selection and size are taken when the command is made, before the edit can change them, since
  // Undo goes back to both.
  if (fView != nullptr) {
    CMemoryStream_AC stream;
    fView->WriteSelection(stream);
    fSavedSelection = stream.BytesAsString();
    fSizeBefore = fView->GetTableSize();
  }
}

TTableEditCommand::~TTableEditCommand() = default;

// No text is put into the block, so writing it to the targets is what clears them. The max turns a
// negative extent into 0.
void TTableEditCommand::MakeNewCells() {
  const GridCellRect bounds = fView->GetSelection().Bounds();
  fNewCells = std::make_unique<TTextTableData>(std::max(0, bounds.bottom - bounds.top),
                                               std::max(0, bounds.right - bounds.left));
}

// These targets can have smaller bounds than the selection that sized the new block; as the base
// block is blank throughout, the shift between the two does not matter.
void TTableEditCommand::ComputeTargetCells() { fTargetCells = fView->EditableCellsWithin(fView->GetSelection()); }

// The bounds are half-open while the size names the last row, hence the + 1: with 10 rows before,
// targets over rows 9 to 12 (bottom 13) are cut to bottom 11, rows 9 and 10. Targets that start
// beyond the old size give empty bounds.
GridCellRect TTableEditCommand::ClippedBounds() const {
  GridCellRect bounds = fTargetCells.Bounds();
  bounds.bottom = std::min(bounds.bottom, fSizeBefore.row + 1);
  bounds.right = std::min(bounds.right, fSizeBefore.column + 1);
  return bounds;
}

void TTableEditCommand::SaveOldCells() {
  const GridCellRect bounds = ClippedBounds();
  fOldCells = std::make_unique<TTextTableData>(std::max(0, bounds.bottom - bounds.top),
                                               std::max(0, bounds.right - bounds.left));
  // The block is made even when there is nothing to save, because Undo takes a null block to mean
  // that the edit never got this far.
  if (bounds.IsEmpty()) return;
  ForEachCell(fTargetCells, bounds, [&](int32_t row, int32_t column) {
    fOldCells->SetCellText(BlockCell(bounds, row, column), fView->GetCellText(TableCell{row, column}));
  });
}

// The last target row is bottom - 1. A table of 10 rows and 4 columns with targets up to row 12,
// column 3 becomes 12 by 4: the max keeps either side from shrinking.
void TTableEditCommand::GrowForTargets() {
  const GridCellRect bounds = fTargetCells.Bounds();
  if (fTargetCells.IsEmpty()) return;
  const TableCell size{std::max(bounds.bottom - 1, fSizeBefore.row), std::max(bounds.right - 1, fSizeBefore.column)};
  if (!(size == fView->GetTableSize())) fView->SetTableSize(size);
}

// Unlike the old block, the new one is indexed from the unclipped target bounds, so GrowForTargets
// has to run first to make room for the cells beyond the old size.
void TTableEditCommand::PutNewCells() {
  const GridCellRect bounds = fTargetCells.Bounds();
  if (!fTargetCells.IsEmpty())
    ForEachCell(fTargetCells, bounds, [&](int32_t row, int32_t column) {
      Str255 text;
      fNewCells->GetCellText(BlockCell(bounds, row, column), text);
      // A text the table refuses leaves the cell as it was; the other cells are still set.
      (void)fView->SetCellText(TableCell{row, column}, text, false);
    });
  // The cells were set without redrawing; one redraw and one event follow for the whole edit.
  // TTableEntryBehavior reloads an untouched entry on that event.
  fView->SetSelection(fTargetCells, false);
  fView->ForceRedraw();
  fView->DispatchEvent(kTableChangedEvent, fView, nullptr);
}

void TTableEditCommand::Perform() {
  if (CausesChange()) {
    MakeNewCells();
    ComputeTargetCells();
    SaveOldCells();
  }
  // For Copy, CausesChange is false and no block was made, so there is nothing to write.
  if (!fNewCells) return;
  fView->CommitEntry(false);
  GrowForTargets();
  PutNewCells();
}

void TTableEditCommand::Undo() {
  if (!fOldCells) return;
  fView->CommitEntry(false);
  // The size goes back first, which drops the rows and columns the edit added. ClippedBounds then
  // gives the same bounds as in SaveOldCells, since targets and old size have not changed, so each
  // saved text returns to its own cell.
  if (!(fView->GetTableSize() == fSizeBefore)) fView->SetTableSize(fSizeBefore);
  const GridCellRect bounds = ClippedBounds();
  if (!bounds.IsEmpty())
    ForEachCell(fTargetCells, bounds, [&](int32_t row, int32_t column) {
      Str255 text;
      fOldCells->GetCellText(BlockCell(bounds, row, column), text);
      (void)fView->SetCellText(TableCell{row, column}, text, false);
    });
  // PutNewCells had selected the targets; the selection stored by the constructor replaces that.
  CMemoryStream_AC stream(fSavedSelection);
  fView->ReadSelection(stream, false);
  fView->ForceRedraw();
  fView->DispatchEvent(kTableChangedEvent, fView, nullptr);
}

// The table is grown again because Undo shrank it. The block and targets of the first Perform are
// used as they are, even if clipboard or selection have changed since.
void TTableEditCommand::Redo() {
  if (!fNewCells) return;
  fView->CommitEntry(false);
  GrowForTargets();
  PutNewCells();
}

// ---- Cut and Copy ----------------------------------------------------------------------------------

TTableCutCopyCommand::TTableCutCopyCommand(CommandNumber number, TTableDataView* view)
    : TTableEditCommand(number, view) {}

namespace {

// A block of the cells' bounds holding the texts of the cells of the set.
std::unique_ptr<TTextTableData> CopyOfCells(const TTableDataView& from, const TGridViewDesignator& cells) {
  const GridCellRect bounds = cells.Bounds();
  auto block = std::make_unique<TTextTableData>(std::max(0, bounds.bottom - bounds.top), std::max(0, bounds.right - bounds.left));
  ForEachCell(cells, bounds, [&](int32_t row, int32_t column) {
    block->SetCellText(BlockCell(bounds, row, column), from.GetCellText(TableCell{row, column}));
  });
  return block;
}

}  // namespace

// An empty set writes nothing at all to the stream.
void WriteCellsAsText(const TTableDataView& from, const TGridViewDesignator& cells, CStream_AC& stream) {
  if (!cells.IsEmpty()) CopyOfCells(from, cells)->ExportText(stream);
}

TTableDataView* MakeClipboardTableView(TTableDataView& from) {
  const TGridViewDesignator& selection = from.GetSelection();
  const GridCellRect bounds = selection.Bounds();
  // The release hands the block over to the new view.
  TTableDataView* clip = NewTableViewFromResource(kClipboardTableView, CopyOfCells(from, selection).release());
  clip->ShowHeaderPanes(false, false, false);
  // A selection that starts at {3, 2} is moved by -2 and -1. Its gaps survive, and a Shift paste
  // reads them back from this view.
  clip->SetSelection(Moved(selection, 1 - bounds.top, 1 - bounds.left), false);
  return clip;
}

void TTableCutCopyCommand::Perform() {
  if (fView == nullptr) ThrowCException(memFullErr);
  fView->CommitEntry(false);
  // The copy has to be taken before the base Perform blanks the cells, or Cut would put empty
  // texts on the clipboard.
  ClaimClipboard(MakeClipboardTableView(*fView));
  if (CausesChange()) TTableEditCommand::Perform();
}

// ---- Paste ------------------------------------------------------------------------------------

TTablePasteCommand::TTablePasteCommand(TTableDataView* view, bool shiftDown, bool optionDown)
    : TTableEditCommand(cTablePaste, view), fShift(shiftDown), fOption(optionDown) {}

void TTablePasteCommand::MakeNewCells() {
  if (CanPaste(kTableClipFlavor)) {
    auto* clip = RequireCast<TTableDataView>(GetClipboardView());
    Require(clip != nullptr && clip->GetTableData() != nullptr);
    // A copy of its own keeps the command independent of the clipboard view, so Redo still has the
    // texts after something else is copied.
    TTableData* copy = clip->GetTableData()->Clone();
    auto* text = dynamic_cast<TTextTableData*>(copy);
    if (text == nullptr) {
      // Another kind of table: its cells are copied into a plain table of its size.
      const TableCell size = copy->GetSize();
      text = new TTextTableData(std::max(0, size.row), std::max(0, size.column));
      for (int32_t row = 1; row <= size.row; ++row)
        for (int32_t column = 1; column <= size.column; ++column) {
          Str255 cell;
          copy->GetCellText(TableCell{row, column}, cell);
          text->SetCellText(TableCell{row, column}, cell);
        }
      delete copy;
    }
    fNewCells.reset(text);
    return;
  }
  // With neither flavour present the block stays null, which the Require in ComputeTargetCells
  // does not accept.
  if (!CanPaste(kTextFlavor)) return;
  std::string bytes;
  const OSStatus status = GetScrapFlavorData(kTextFlavor, bytes);
  // Only a negative status whose low 16 bits are not all zero is thrown; -65536, for one, passes.
  if (status < 0 && (status & 0xFFFF) != 0) ThrowCException(status);
  fNewCells = std::make_unique<TTextTableData>(0, 0);
  CMemoryStream_AC stream(bytes);
  fNewCells->ImportText(stream);
}

// The top-left of the selection places the paste and the block gives its extent: a 3 by 2 block at
// {4, 2} covers rows 4 to 6 and columns 2 to 3, whatever the size of the selection.
void TTablePasteCommand::ComputeTargetCells() {
  Require(fView != nullptr && fNewCells != nullptr);
  const GridCellRect selection = fView->GetSelection().Bounds();
  const TableCell size = fNewCells->GetSize();
  GridCellRect target{selection.top, selection.left, selection.top + std::max(0, size.row),
                      selection.left + std::max(0, size.column)};
  fTargetCells.Clear();
  if (target.IsEmpty()) return;
  fTargetCells.SetRect(target);
  // A table of fixed size must not grow, so the targets are cut to its range here, before
  // GrowForTargets looks at them.
  if (fView->GetOptions() & kTableFixedSize)
    fTargetCells = fTargetCells.Intersection(TGridViewDesignator(fView->GetTableRange()));
  // Option keeps the paste inside the selected cells. Shift, below, keeps it to the cells selected
  // in the clipboard view; those count from {1, 1}, so for a target at row 4 they move down by 3.
  if (fOption) fTargetCells = fTargetCells.Intersection(fView->GetSelection());
  if (fShift && CanPaste(kTableClipFlavor))
    if (auto* clip = dynamic_cast<TTableDataView*>(GetClipboardView()))
      fTargetCells = fTargetCells.Intersection(Moved(clip->GetSelection(), target.top - 1, target.left - 1));
}
