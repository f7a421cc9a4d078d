/*
 * Shows one table through up to five cooperating views: the body cells, the row titles, the column
 * titles, the corner and the text entry. Table cells are numbered from (0, 0), while the panes
 * count their own rows and columns from 1, so requests are first routed to a pane and then
 * translated. Size changes go to the table before the grids; edits go to the table and then
 * invalidate what shows them. The selection lives in the panes, and a merged copy in table
 * coordinates is rebuilt when it is marked stale. WirePanes must have found the subviews before
 * sizing, layout or selection can have an effect. Printing and page breaks at the end work on the
 * same panes, temporarily resized to their full content.
 */
#include "tables/TableDataView.h"

#include <algorithm>
#include <typeinfo>

#include "platform/core/Exceptions.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/core/Streams.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "tables/TableEditCommands.h"
#include "tables/TableEntry.h"
#include "tables/TablePanes.h"
#include "tables/CodonCells.h"
#include "tables/TableFigure.h"

namespace {

// Copies the view trees under `from` into `to`, whose direct subviews may already be copies of
// some of from's (the document view's copy makes those): the framework copies no view trees, so
// every level is copied here. Views whose class makes no copies are left out.
void CopySubviewTrees(const TView& from, TView& to) {
  // j moves on only when a target matches, so existing copies must stand in the same order as
  // their sources. With sources A, B, C and targets A, C, A is matched, B is cloned, and C is then
  // matched against the second target.
  size_t j = 0;
  // The list is taken by value because AddSubView below extends the subviews of the view being
  // filled; the matching must see only those that were there at the start.
  const std::vector<TView*> targets = to.GetSubViews();
  for (TView* sub : from.GetSubViews()) {
    TView* copy = nullptr;
    if (j < targets.size() && targets[j]->GetIdentifier() == sub->GetIdentifier()) {
      copy = targets[j++];
    } else if (TEventHandler* made = sub->Clone()) {
      copy = dynamic_cast<TView*>(made);
      // Clone answers an event handler, which need not be a view. Such a copy has no place in the
      // tree and is deleted here, as nothing else would own it.
      if (copy == nullptr) {
        delete made;
        continue;
      }
      to.AddSubView(copy);
    }
    // Only a copy without subviews is filled. One that already has some keeps them as its own
    // copying made them.
    if (copy != nullptr && copy->GetSubViews().empty()) CopySubviewTrees(*sub, *copy);
  }
}

GridCellRect PaneRect(TableCell cell) { return GridCellRect{cell.row, cell.column, cell.row + 1, cell.column + 1}; }

// The part of a designator inside a rectangle.
TGridViewDesignator Within(const TGridViewDesignator& cells, const GridCellRect& r) {
  // A table without rows has a range with bottom 1, so its body rectangle runs from row 1 to row 1
  // and is empty. Such a rectangle answers no cells without being turned into a designator.
  if (r.IsEmpty()) return {};
  return cells.Intersection(TGridViewDesignator(r));
}

// The parts of a table's cells that its panes show: the row titles (column 0), the column titles
// (row 0) and the body; the corner {0, 0} belongs to none.
GridCellRect RowTitleCells(const TableRange& range) { return GridCellRect{1, 0, range.bottom, 1}; }
GridCellRect ColumnTitleCells(const TableRange& range) { return GridCellRect{0, 1, 1, range.right}; }
GridCellRect BodyCells(const TableRange& range) { return GridCellRect{1, 1, range.bottom, range.right}; }

// Moves every rectangle of a designator.
TGridViewDesignator Moved(const TGridViewDesignator& cells, int32_t dv, int32_t dh) {
  // Shifting by the same amount keeps separate rectangles separate, so they are appended without
  // being merged again. A row title selected in its pane as {3, 1, 4, 2} and moved by (0, -1)
  // becomes {3, 0, 4, 1} in table coordinates.
  TGridViewDesignator moved;
  for (const GridCellRect& r : cells.Rects())
    moved.AppendRect(GridCellRect{r.top + dv, r.left + dh, r.bottom + dv, r.right + dh});
  return moved;
}

// The top of the row one past the last is the bottom edge of the last, which gives the height of
// the whole grid, scrolled-out rows included. A missing pane counts as 0.
int32_t GridHeight(const TGridView* grid) { return grid ? grid->GetRowTop(grid->GetNumberOfRows() + 1) : 0; }
int32_t GridWidth(const TGridView* grid) { return grid ? grid->GetColumnLeft(grid->GetNumberOfColumns() + 1) : 0; }

}  // namespace

// ---- Making and copying -----------------------------------------------------------------------

TTableDataView::TTableDataView() = default;

// The pane pointers are not taken from the other view; they would point into its tree. They are
// looked up afresh among the copied subviews.
TTableDataView::TTableDataView(const TTableDataView& other, TEventHandler* handler)
    : TDocumentView(other, handler), fOptions(other.fOptions) {
  // The subviews must be in place before WirePanes searches for them by identifier.
  CopySubviewTrees(other, *this);
  if (other.fTable != nullptr) fTable = other.fTable->Clone(handler);
  // The copy owns its table even when the original only borrowed the one it shows, because the
  // clone was made for this view alone.
  fOwnsTable = true;
  WirePanes(true);
  // Fits the copied grids to the cloned table, whatever number of rows and columns they came with.
  if (fTable != nullptr) SetTableSize(fTable->GetSize());
}

TTableDataView::~TTableDataView() {
  // The panes and behaviours still refer to the view while the view tree is taken down.
  if (fOwnsTable) delete fTable;
  // With the pointer null, GetCellText, SetCellText and IsCellEditable take their exits for a view
  // without a table instead of reaching the deleted one.
  fTable = nullptr;
}

MCopyable* TTableDataView::Clone(TEventHandler* handler) const { return new TTableDataView(*this, handler); }

// Finds the parts in the view tree and connects them to this view. The code treats each part as
// optional, so a view may lack title panes, a corner or an entry.
void TTableDataView::WirePanes(bool addBehaviors) {
  fEntry = RequireCast<TTableEntryView>(FindSubView('entr'));
  fCells = RequireCast<TTableCellsView>(FindSubView('cell'));
  fRows = RequireCast<TTableRowsView>(FindSubView('rows'));
  fColumns = RequireCast<TTableColumnsView>(FindSubView('cols'));
  fCorner = RequireCast<TTableStateView>(FindSubView('stat'));
  if (fEntry != nullptr) fEntry->SetDocument(GetDocument());
  for (TTablePane* pane : {static_cast<TTablePane*>(fCells), static_cast<TTablePane*>(fRows),
                           static_cast<TTablePane*>(fColumns)})
    if (pane != nullptr) pane->SetTableView(this);
  if (fCorner != nullptr) fCorner->SetTableView(this);

  // Scrolling: the cells pane's scroller steps 16 pixels; the title panes follow it on one axis.
  TScroller* primary = fCells != nullptr ? fCells->GetScroller(true) : nullptr;
  if (primary != nullptr) primary->fScrollUnit = VPoint{16, 16};
  auto follow = [&](TView* pane, bool horizontally) {
    TScroller* scroller = pane != nullptr ? pane->GetScroller(true) : nullptr;
    // A pane inside the same scroller as the cells already moves with them; linking that scroller
    // would make it follow itself.
    if (scroller == nullptr || primary == nullptr || scroller == primary) return;
    // VPoint holds the vertical part first: the column titles step 16 pixels sideways and not at
    // all downwards, the row titles the other way round.
    scroller->fScrollUnit = horizontally ? VPoint{0, 16} : VPoint{16, 0};
    // A panel scroller takes its followers through a call of its own; any other scroller is linked
    // directly. The two flags say on which axis the pane follows.
    if (auto* panels = dynamic_cast<TPanelPrimaryScroller*>(primary))
      panels->AddSecondaryScroller(scroller, horizontally, !horizontally);
    else
      primary->LinkSecondary(scroller, horizontally, !horizontally);
  };
  follow(fRows, false);
  follow(fColumns, true);

  if (!addBehaviors) return;
  if (fCells != nullptr && fRows != nullptr) {
    for (IDType id : {kRowHeightBehaviorID, kHeightAndAscentBehaviorID}) {
      // Looked up by identifier first, so a view that already has the behaviour keeps it and does
      // not get a second one.
      auto* behavior = dynamic_cast<TTableCellGridBehavior*>(GetBehaviorWithIdentifier(id));
      if (behavior == nullptr) {
        if (id == kRowHeightBehaviorID) behavior = new TTableRowHeightBehavior;
        else behavior = new TTableHeightAndAscentBehavior;
        AddBehavior(behavior);
      }
      // The cells and the row titles share one behaviour, since a row must have the same height in
      // both panes to line up.
      behavior->AddGridPane(fCells);
      behavior->AddGridPane(fRows);
    }
  }
  // The entry view chooses the class of its behaviour. The identifier is set before the behaviour
  // is added, and GetEntryBehavior later finds it by that identifier.
  if (fEntry != nullptr && GetEntryBehavior() == nullptr) {
    TTableEntryBehavior* entry = fEntry->MakeEntryBehavior();
    entry->SetIdentifier(kTableEntryBehaviorID);
    AddBehavior(entry);
    entry->SetEntryView(fEntry);
  }
}

// The default constructor finds no panes, as a view built from a resource gets its subviews
// afterwards. The wiring is therefore done here, and listeners are told once the parts are
// connected.
void TTableDataView::DoPostCreate() {
  WirePanes(true);
  DispatchEvent(kTableChangedEvent, this, nullptr);
}

TTableEntryBehavior* TTableDataView::GetEntryBehavior() const {
  return dynamic_cast<TTableEntryBehavior*>(GetBehaviorWithIdentifier(kTableEntryBehaviorID));
}

void TTableDataView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // A pane can change its selection without going through this view; this event is how the merged
  // copy in GetSelection learns that it is out of date.
  if (eventNumber == kTableSelectionStaleEvent) fSelectionStale = true;
  else if (eventNumber == kTableLayoutEvent) LayoutPanes(true);
  // Both events are passed on as well, so handling them here does not hide them from the
  // framework.
  TDocumentView::HandleEvent(eventNumber, source, event);
}

void TTableDataView::SetDocument(TDocument* document) {
  TDocumentView::SetDocument(document);
  for (TView* view : {static_cast<TView*>(fCells), static_cast<TView*>(fRows), static_cast<TView*>(fColumns),
                      static_cast<TView*>(fEntry)})
    if (view != nullptr) view->SetDocument(document);
}

// ---- The table ----------------------------------------------------------------------------------

void TTableDataView::SetTableData(TTableData* table, bool owns, bool redraw) {
  // A pending entry belongs to the table it was typed for: it is stored before that table goes.
  if (fTable != nullptr && fTable != table) CommitEntry(redraw);
  // Setting the table already shown must not delete it. Such a call changes who owns the table and
  // fits the panes again.
  if (fOwnsTable && fTable != table) delete fTable;
  fTable = table;
  fOwnsTable = owns;
  if (table != nullptr) {
    // These bits are added to the options while SetOptions replaces the whole value, so a later
    // SetOptions has to include them to keep them.
    if (table->IsFiledTable()) fOptions |= kTableFixedSize;
    if (table->RestrictsEditing()) fOptions |= kTableRestrictedEditing;
    SetTableSize(table->GetSize());
  }
  // The new table may have a different range, so the merged selection is gathered again at the
  // next request.
  fSelectionStale = true;
  if (redraw) ForceRedraw();
}

TTableData* TTableDataView::ReleaseTableData() {
  // The view goes on showing the table after giving up ownership; the caller must keep it alive
  // for as long as the view refers to it.
  fOwnsTable = false;
  return fTable;
}

TableCell TTableDataView::GetTableSize() const { return fTable != nullptr ? fTable->GetSize() : kNullTableCell; }

void TTableDataView::PostToRowsPane(EventNumber event) {
  // The row behaviours are attached in WirePanes under the same condition, that both the cells and
  // the row titles exist; without them there is nobody to address.
  if (fCells != nullptr && fRows != nullptr) fRows->DispatchEvent(event, fRows, nullptr);
}

void TTableDataView::SetTableSize(TableCell size) {
  // A table without cells reports (-1, -1). That becomes (0, 0) here, which differs from the
  // table's own size, so SetSize is called and the header cells and the corner come into being.
  size.row = std::max(size.row, 0);
  size.column = std::max(size.column, 0);
  // A view without a table (the result tables, whose cells come from elsewhere) sizes its panes.
  if (fTable != nullptr && !(fTable->GetSize() == size)) fTable->SetSize(size);
  // Rows are added after the last one or taken from the end, so the ones that stay keep their
  // heights. From 5 rows to 8 it inserts 3 before row 6; from 5 to 3 it deletes 2 starting at row
  // 4.
  auto fitRows = [&](TGridView* grid, int32_t rows, int32_t height) {
    if (grid == nullptr) return;
    const int32_t now = grid->GetNumberOfRows();
    if (rows > now) grid->InsRowBefore(now + 1, rows - now, height);
    else if (rows < now) grid->DelRowAt(rows + 1, now - rows);
  };
  auto fitColumns = [&](TGridView* grid, int32_t columns, int32_t width) {
    if (grid == nullptr) return;
    const int32_t now = grid->GetNumberOfColumns();
    if (columns > now) grid->InsColBefore(now + 1, columns - now, width);
    else if (columns < now) grid->DelColAt(columns + 1, now - columns);
  };
  // The title panes first: a cells pane that gives some of its columns widths of their own (a
  // codon table's marker columns) gives them to the column titles too.
  fitColumns(fColumns, size.column, 80);
  // The column titles are a grid of a single row, made the first time the pane is sized and kept
  // afterwards. The row titles get their single column the same way below.
  if (fColumns != nullptr && fColumns->GetNumberOfRows() == 0) fColumns->InsRowBefore(1, 1, 16);
  fitRows(fRows, size.row, 16);
  if (fRows != nullptr && fRows->GetNumberOfColumns() == 0) fRows->InsColBefore(1, 1, 60);
  fitRows(fCells, size.row, 16);
  fitColumns(fCells, size.column, 80);
  for (TGridView* grid : {static_cast<TGridView*>(fCells), static_cast<TGridView*>(fRows),
                          static_cast<TGridView*>(fColumns)})
    if (grid != nullptr) grid->AdjustFrame();
  fSelectionStale = true;
  // Sent after the grids have their final number of rows and columns, since the row behaviours
  // work on both grids together.
  PostToRowsPane(kTableAllRowMetricsEvent);
  PostToRowsPane(kTableAllRowHeightsEvent);
  DispatchEvent(kTableChangedEvent, this, nullptr);
}

// Inserts rows or columns into the table and then into the grids that show them, and leaves the
// new ones selected. The same steps serve both directions, with the title pane chosen by the flag.
void TTableDataView::InsertAlong(bool rows, int32_t first, int32_t count) {
  if (fTable == nullptr || count <= 0) return;
  // The selection is dropped while the old numbering still holds; afterwards the same numbers
  // could mean other cells.
  DeselectAll(true);
  // Announced here with the table still in its old state, and again at the end when the table and
  // panes have the new one.
  DispatchEvent(kTableChangedEvent, this, nullptr);
  TGridView* titles = rows ? static_cast<TGridView*>(fRows) : static_cast<TGridView*>(fColumns);
  // The table changes before the grids, so a grid that draws its new cells finds them in the
  // table.
  if (rows) fTable->InsertRows(first, count);
  else fTable->InsertColumns(first, count);
  // The new rows (columns) take the size of the one now at first, or of the last one.
  int32_t size = rows ? 16 : 80;
  const int32_t existing = fCells == nullptr ? 0 : rows ? fCells->GetNumberOfRows() : fCells->GetNumberOfColumns();
  // The index is held to the existing ones. With 5 rows, inserting before row 2 takes the height
  // of row 2, and appending at row 6 takes that of row 5.
  if (existing > 0) size = rows ? fCells->GetRowHeight(std::min(first, existing)) : fCells->GetColWidth(std::min(first, existing));
  for (TGridView* grid : {static_cast<TGridView*>(fCells), titles}) {
    if (grid == nullptr) continue;
    // Cells and titles get the same size, which keeps each title beside its row or above its
    // column.
    if (rows) grid->InsRowBefore(first, count, size);
    else grid->InsColBefore(first, count, size);
    grid->AdjustFrame();
  }
  PostToRowsPane(kTableAllRowMetricsEvent);
  PostToRowsPane(kTableAllRowHeightsEvent);
  // The new rows (columns) are selected across the table, titles included.
  auto whole = [&](TGridView* grid) {
    // Half-open, and in pane coordinates. Inserting 2 rows at row 3 of a grid with 4 columns gives
    // {3, 1, 5, 5}; in the row titles, a grid of one column, it gives {3, 1, 5, 2}.
    return rows ? GridCellRect{first, 1, first + count, grid->GetNumberOfColumns() + 1}
                : GridCellRect{1, first, grid->GetNumberOfRows() + 1, first + count};
  };
  for (TGridView* grid : {static_cast<TGridView*>(fCells), titles})
    if (grid != nullptr) grid->SetSelection(TGridViewDesignator(whole(grid)), false, true);
  fSelectionStale = true;
  DispatchEvent(kTableChangedEvent, this, nullptr);
}

// Follows the order of InsertAlong: selection and announcement first, then the table, then the
// grids.
void TTableDataView::DeleteAlong(bool rows, int32_t first, int32_t count) {
  if (fTable == nullptr || count <= 0) return;
  DeselectAll(true);
  DispatchEvent(kTableChangedEvent, this, nullptr);
  if (rows) fTable->DeleteRows(first, count);
  else fTable->DeleteColumns(first, count);
  TGridView* titles = rows ? static_cast<TGridView*>(fRows) : static_cast<TGridView*>(fColumns);
  for (TGridView* grid : {static_cast<TGridView*>(fCells), titles}) {
    if (grid == nullptr) continue;
    if (rows) grid->DelRowAt(first, count);
    else grid->DelColAt(first, count);
    grid->AdjustFrame();
  }
  fSelectionStale = true;
  // A row's height can depend on any of its cells, so removing columns calls for new heights.
  // Removing rows leaves the cells of the remaining rows as they were.
  if (!rows) {
    PostToRowsPane(kTableAllRowMetricsEvent);
    PostToRowsPane(kTableAllRowHeightsEvent);
  }
}

// ---- Panes and layout ---------------------------------------------------------------------------

TView* TTableDataView::ContainerOf(const TView* view) const {
  if (view == nullptr) return nullptr;
  // Climbs from the pane to the direct subview of this view that holds it, usually a scroller or a
  // panel around it. A pane placed directly in this view is its own container; a view outside this
  // tree has none.
  const TView* v = view;
  while (v->GetSuperView() != nullptr && v->GetSuperView() != this) v = v->GetSuperView();
  return v->GetSuperView() == this ? const_cast<TView*>(v) : nullptr;
}

TScroller* TTableDataView::ScrollerOf(const TView* pane) const { return pane ? pane->GetScroller(true) : nullptr; }

bool TTableDataView::IsRowsPaneShown() const {
  // A title pane is hidden through its container, so the pane's own flag is not enough. A pane
  // without a container is judged by its own flag alone.
  TView* container = ContainerOf(fRows);
  return fRows != nullptr && fRows->IsShown() && (container == nullptr || container->IsShown());
}

bool TTableDataView::IsColumnsPaneShown() const {
  TView* container = ContainerOf(fColumns);
  return fColumns != nullptr && fColumns->IsShown() && (container == nullptr || container->IsShown());
}

TTablePane* TTableDataView::PaneOfCell(TableCell cell) const {
  // The corner has no grid, so callers handle it themselves or take the null answer. There is no
  // upper limit here: a row past the end still names a pane, and the caller compares it with the
  // pane's counts.
  if (cell.row < 0 || cell.column < 0 || (cell.row == 0 && cell.column == 0)) return nullptr;
  if (cell.row == 0) return fColumns;
  if (cell.column == 0) return fRows;
  return fCells;
}

void TTableDataView::ShowHeaderPanes(bool showRows, bool showColumns, bool redraw) {
  auto show = [&](TTablePane* pane, bool shown) {
    TView* container = ContainerOf(pane);
    // A missing pane has no container and ends here as well, which is what makes the use of pane
    // below valid.
    if (container == nullptr || container->IsShown() == shown) return;
    DispatchEvent(kTableChangedEvent, this, nullptr);
    container->Show(shown, false);
    // SetSelection skips title panes that are not shown, so a selection left in a pane being
    // hidden could not be cleared there and would still turn up in GetSelection.
    pane->DeselectAll(true);
    fSelectionStale = true;
  };
  show(fRows, showRows);
  show(fColumns, showColumns);
  // The corner fills the angle between both title panes and has no place when either is hidden.
  if (fCorner != nullptr) fCorner->Show(IsRowsPaneShown() && IsColumnsPaneShown(), false);
  LayoutPanes(redraw);
}

void TTableDataView::SetPaneFrame(TView* container, VCoordinate top, VCoordinate left, bool redraw) {
  if (container == nullptr) return;
  // Moves only the top and left edges; the bottom and right ones stay, so the container gives up
  // or gains the difference. With top going from 16 to 36 and bottom at 200, the height falls from
  // 184 to 164.
  VRect frame = container->GetFrame();
  if (frame.top == top && frame.left == left) return;
  frame.top = top;
  frame.left = left;
  // An edge moved past the opposite one takes that along, giving a container of zero size and
  // never a negative one.
  if (frame.bottom < top) frame.bottom = top;
  if (frame.right < left) frame.right = left;
  container->SetFrame(frame, redraw);
}

void TTableDataView::LayoutPanes(bool redraw) {
  TView* entry = ContainerOf(fEntry);
  // The strip the entry takes at the top. An entry that floats over the cell being edited, or one
  // that is hidden, takes none.
  const VCoordinate e = entry != nullptr && !fEntry->FloatsInCell() && entry->IsShown() ? entry->GetSize().v : 0;
  TView* rows = ContainerOf(fRows);
  TView* columns = ContainerOf(fColumns);
  const VCoordinate w = IsRowsPaneShown() && rows != nullptr ? rows->GetSize().h : 0;
  const VCoordinate h = IsColumnsPaneShown() && columns != nullptr ? columns->GetSize().v : 0;
  // With an entry 20 high, column titles 16 high and row titles 60 wide, the cells start at (36,
  // 60), the row titles at (36, 0) and the column titles at (20, 60). The corner gets {20, 0, 36,
  // 60}.
  SetPaneFrame(ContainerOf(fCells), e + h, w, redraw);
  SetPaneFrame(rows, e + h, 0, redraw);
  SetPaneFrame(columns, e, w, redraw);
  if (fCorner != nullptr) {
    TView* corner = ContainerOf(fCorner);
    const VRect frame{e, 0, e + h, w};
    if (corner != nullptr && !(corner->GetFrame() == frame)) corner->SetFrame(frame, redraw);
  }
}

void TTableDataView::SetOptions(uint16_t options) {
  fOptions = options;
  for (TTablePane* pane : {static_cast<TTablePane*>(fCells), static_cast<TTablePane*>(fColumns)}) {
    if (pane == nullptr) continue;
    if (options & kTableStretchLastColumn) {
      // Only the horizontal rule changes; the vertical one is read back and passed on unchanged.
      pane->SetSizeDeterminer(sizeSuperView, pane->GetSizeDeterminer(vSel));
      if (TView* super = pane->GetSuperView()) {
        VRect frame = pane->GetFrame();
        // The rule speaks of the superview's size, but the pane is given that width at once, so
        // that FitLastColumn below has the right room to fill.
        frame.right = frame.left + super->GetSize().h;
        pane->SetFrame(frame, true);
      }
      pane->FitLastColumn(true);
    } else if (pane == fCells) {
      pane->SetSizeDeterminer(sizeVariable, pane->GetSizeDeterminer(vSel));
      pane->AdjustFrame();
    }
  }
}

void TTableDataView::SetCornerLines(bool draws) {
  if (fCorner != nullptr) fCorner->SetDrawsLines(draws);
}

// ---- Cells --------------------------------------------------------------------------------------

TableRange TTableDataView::GetTableRange() const {
  if (fCells == nullptr && fRows == nullptr && fColumns == nullptr) return {};
  const int32_t rows = fCells ? fCells->GetNumberOfRows() : (fRows ? fRows->GetNumberOfRows() : 0);
  const int32_t columns = fCells ? fCells->GetNumberOfColumns() : (fColumns ? fColumns->GetNumberOfColumns() : 0);
  // Half-open, starting at 0 on an axis whose title pane exists, shown or not, and at 1 otherwise.
  // 4 rows and 3 columns with both title panes give {0, 0, 5, 4}. The counts come from the grids,
  // so views without a table have a range too.
  return TableRange{fColumns ? 0 : 1, fRows ? 0 : 1, rows + 1, columns + 1};
}

VRect TTableDataView::GetCellRect(TableCell cell) const {
  // The offset call is not const although it changes nothing this method promises to keep, hence
  // the cast. The result is in this view's coordinates; a cell without a pane gives an empty
  // rectangle.
  auto* self = const_cast<TTableDataView*>(this);
  if (cell.row == 0 && cell.column == 0) {
    if (fCorner == nullptr) return {};
    VRect r = fCorner->GetExtent();
    self->OffsetRectFromSubview(fCorner, r);
    return r;
  }
  TTablePane* pane = PaneOfCell(cell);
  if (pane == nullptr) return {};
  const GridCell paneCell = pane->ToPaneCell(cell);
  // PaneOfCell sets no upper limit, so the translated cell is checked before the grid is asked for
  // its position.
  if (paneCell.row < 1 || paneCell.row > pane->GetNumberOfRows() || paneCell.column < 1 ||
      paneCell.column > pane->GetNumberOfColumns())
    return {};
  VRect r = pane->GetCellRect(paneCell);
  self->OffsetRectFromSubview(pane, r);
  return r;
}

void TTableDataView::RevealCell(TableCell cell, bool) {
  if (TTablePane* pane = PaneOfCell(cell)) {
    const GridCell paneCell = pane->ToPaneCell(cell);
    // A cell outside the grid leaves the scroll position as it is.
    if (paneCell.row >= 1 && paneCell.row <= pane->GetNumberOfRows() && paneCell.column >= 1 &&
        paneCell.column <= pane->GetNumberOfColumns()) {
      // The whole cell comes into view, not only an edge of it.
      const VRect r = pane->GetCellRect(paneCell);
      pane->RevealRect(r, VPoint{r.Height(), r.Width()}, true);
    }
  }
}

void TTableDataView::GetCellText(TableCell cell, Str255& text) const {
  // Cleared first, so each early exit leaves an empty text and not whatever the caller had in it.
  text.clear();
  if (fTable == nullptr || cell.row < 0 || cell.column < 0) return;
  const TableCell size = fTable->GetSize();
  // The size is also the last valid index, as titles sit at 0; hence the comparison without
  // equality. A table without cells has size (-1, -1), and even the corner is refused.
  if (cell.row > size.row || cell.column > size.column) return;
  if (cell.row == 0 && cell.column == 0) fTable->GetCornerTitle(text);
  else if (cell.row == 0) fTable->GetColumnTitle(cell.column, text);
  else if (cell.column == 0) fTable->GetRowTitle(cell.row, text);
  else fTable->GetCellText(cell, text);
}

int8_t TTableDataView::SetCellText(TableCell cell, const Str255& text, bool invalidate) {
  // 0 differs from kCellTextStored and so tells the caller that the text was refused.
  if (fTable == nullptr || cell.row < 0 || cell.column < 0) return 0;
  const TableCell size = fTable->GetSize();
  if (cell.row > size.row || cell.column > size.column) return 0;
  int8_t result = 0;
  if (cell.row == 0 && cell.column == 0) {
    result = fTable->SetCornerTitle(text);
    if (result == kCellTextStored && invalidate && fCorner != nullptr) fCorner->ForceRedraw();
    return result;
  }
  if (cell.row == 0 || cell.column == 0) {
    result = cell.row == 0 ? fTable->SetColumnTitle(cell.column, text) : fTable->SetRowTitle(cell.row, text);
    TTablePane* pane = PaneOfCell(cell);
    // A title is shown in one place, so only that cell is redrawn, and only when the table took
    // the text.
    if (result == kCellTextStored && invalidate && pane != nullptr) pane->InvalidateCell(pane->ToPaneCell(cell));
    return result;
  }
  // Every cell that shows this value is redrawn (a symmetric table's mirror, a codon table's
  // totals).
  TGridViewDesignator shown;
  // The cells are gathered once, before the text changes, and the same set serves both passes
  // below. It is in table coordinates, which are also those of the cells pane.
  fTable->AddCellToSelection(cell, shown);
  auto invalidateShown = [&] {
    if (fCells == nullptr) return;
    for (const GridCellRect& r : shown.Rects())
      for (int32_t row = r.top; row < r.bottom; ++row)
        for (int32_t column = r.left; column < r.right; ++column) fCells->InvalidateCell(GridCell{row, column});
  };
  invalidateShown();
  result = fTable->SetCellText(cell, text);
  if (result == kCellTextStored && invalidate) invalidateShown();
  return result;
}

int16_t TTableDataView::GetColumnWidth(int32_t column) const {
  // Column 0 is the row titles, which their pane holds as its only column, number 1.
  if (column == 0) return int16_t(fRows != nullptr ? fRows->GetColWidth(1) : 0);
  int32_t width = 0;
  if (fCells != nullptr) width = std::max(width, fCells->GetColWidth(column));
  if (fColumns != nullptr) width = std::max(width, fColumns->GetColWidth(column));
  // The wider of the two panes counts; the clamp keeps it inside the 16 bits of the result.
  return int16_t(std::clamp(width, 0, 0x7FFF));
}

void TTableDataView::SetColumnWidth(int32_t column, int16_t width) {
  width = std::max<int16_t>(width, 0);
  if (column == 0) {
    if (fRows == nullptr) return;
    fRows->SetColumnWidthOf(1, width, true);
    // The width of the row titles decides where the cells and column titles begin, so the panes
    // are laid out again.
    LayoutPanes(true);
    return;
  }
  // Both panes get the same width, or the titles would drift away from their columns.
  for (TTablePane* pane : {static_cast<TTablePane*>(fColumns), static_cast<TTablePane*>(fCells)})
    if (pane != nullptr) pane->SetColumnWidthOf(column, width, true);
  // After any column has changed, the last one is fitted again to take up the remaining width.
  if (fOptions & kTableStretchLastColumn)
    for (TTablePane* pane : {static_cast<TTablePane*>(fColumns), static_cast<TTablePane*>(fCells)})
      if (pane != nullptr) pane->FitLastColumn(true);
}

void TTableDataView::GetColumnWidthLimits(int32_t column, int16_t& minimum, int16_t& maximum) const {
  // Narrows the full range by each pane's limits, so a width inside the result suits both the
  // cells and the titles.
  int32_t lowest = 0, highest = 0x7FFF;
  auto take = [&](const TTableGridView* pane) {
    if (pane == nullptr) return;
    lowest = std::max(lowest, pane->GetMinColumnWidth());
    highest = std::min(highest, pane->GetMaxColumnWidth());
  };
  if (column == 0) {
    take(fRows);
  } else {
    take(fCells);
    take(fColumns);
  }
  minimum = int16_t(lowest);
  // When the panes contradict each other, the minimum wins: 40 from one and at most 30 from the
  // other give 40 to 40. ReadFrom clamps with this pair, and std::clamp needs a lower limit no
  // greater than the upper.
  maximum = int16_t(std::max(lowest, highest));
}

VRect TTableDataView::GetColumnRect(int32_t column) const {
  auto* self = const_cast<TTableDataView*>(this);
  auto rectIn = [&](TTablePane* pane, int32_t paneColumn) {
    if (pane == nullptr || paneColumn < 1 || paneColumn > pane->GetNumberOfColumns()) return VRect{};
    const int32_t left = pane->GetColumnLeft(paneColumn);
    // Spans the height of the whole grid, not just the part scrolled into view.
    VRect r{0, left, GridHeight(pane), left + pane->GetColWidth(paneColumn)};
    self->OffsetRectFromSubview(pane, r);
    return r;
  };
  if (column == 0) return rectIn(fRows, 1);
  const VRect cells = rectIn(fCells, column), titles = IsColumnsPaneShown() ? rectIn(fColumns, column) : VRect{};
  // A pane without the column answers an empty rectangle at the origin. It is kept out of the
  // union, which joins only real parts.
  if (cells.Height() == 0 && cells.Width() == 0) return titles;
  if (titles.Height() == 0 && titles.Width() == 0) return cells;
  return UnionVRect(cells, titles);
}

int16_t TTableDataView::GetCellAscent(TableCell cell) const {
  TTablePane* pane = PaneOfCell(cell);
  return pane != nullptr ? pane->GetRowAscent(pane->ToPaneCell(cell).row) : 0;
}

void TTableDataView::GetCellTextStyle(TableCell cell, CellTextStyle& style, uint32_t& extraStyleBits,
                                      int16_t& justification) const {
  if (TTablePane* pane = PaneOfCell(cell)) {
    pane->GetCellTextStyle(pane->ToPaneCell(cell), style, extraStyleBits, justification);
    return;
  }
  // The corner and cells without a pane get fixed values, so the caller's three results are set on
  // each path.
  style = CellTextStyle{1, 0, 9, RGBColor{}};
  extraStyleBits = 0;
  justification = 0;
}

VPoint TTableDataView::GetPanesNaturalSize() const {
  // The full size of the grids laid side by side, without regard to scrolling. The printer uses it
  // to make room for the whole table.
  return VPoint{(fColumns ? GridHeight(fColumns) : 0) + (fCells ? GridHeight(fCells) : 0),
                (fRows ? GridWidth(fRows) : 0) + (fCells ? GridWidth(fCells) : 0)};
}

// ---- Selection ----------------------------------------------------------------------------------

const TGridViewDesignator& TTableDataView::GetSelection() const {
  if (!fSelectionStale) return fSelectionCache;
  fSelectionCache.Clear();
  // Row titles are column 1 in their pane but column 0 in the table, hence the shift by -1; the
  // column titles are shifted by one row for the same reason. The body needs no shift.
  if (fRows != nullptr) fSelectionCache.Add(Moved(fRows->GetSelection(), 0, -1));
  if (fColumns != nullptr) fSelectionCache.Add(Moved(fColumns->GetSelection(), -1, 0));
  if (fCells != nullptr) fSelectionCache.Add(fCells->GetSelection());
  fSelectionStale = false;
  return fSelectionCache;
}

TGridViewDesignator TTableDataView::SelectableCellsWithin(const TGridViewDesignator& cells) const {
  TGridViewDesignator selectable = Within(cells, GetTableRange());
  // Without the fixed-size option anything in range may be selected; otherwise the cells pane has
  // a say over the body.
  if (!(fOptions & kTableFixedSize) || fCells == nullptr) return selectable;
  // Only the cells the panes take: the body part goes through the cells pane.
  const TableRange range = GetTableRange();
  TGridViewDesignator body = Within(selectable, GridCellRect{1, 1, range.bottom, range.right});
  // The body is taken out, thinned by the pane and put back, so the title cells pass through
  // unchanged.
  selectable.Remove(body);
  fCells->RemoveInvalidCells(body);
  selectable.Add(body);
  return selectable;
}

TGridViewDesignator TTableDataView::EditableCellsWithin(const TGridViewDesignator& cells) const {
  TGridViewDesignator within = Within(cells, GetTableRange());
  // Without restricted editing the cells in range are taken as editable and the table is not asked
  // one by one.
  if (!(fOptions & kTableRestrictedEditing)) return within;
  // Runs of editable cells row by row: each run is new and disjoint, so it is appended as it is.
  TGridViewDesignator editable;
  for (const GridCellRect& r : within.Rects())
    for (int32_t row = r.top; row < r.bottom; ++row) {
      int32_t start = -1;
      // Runs one step past the last column so that a run reaching the edge is closed too. With
      // columns 1 to 4 and 2, 3 and 4 editable, column 5 ends the run as {row, 2, row + 1, 5}.
      for (int32_t column = r.left; column <= r.right; ++column) {
        const bool yes = column < r.right && IsCellEditable(TableCell{row, column});
        if (yes && start < 0) start = column;
        if (!yes && start >= 0) {
          editable.AppendRect(GridCellRect{row, start, row + 1, column});
          start = -1;
        }
      }
    }
  return editable;
}

void TTableDataView::SetSelection(const TGridViewDesignator& cells, bool redraw) {
  // The cells are first reduced to what may be selected; each shown pane then gets its own share,
  // replacing what it had selected.
  const TGridViewDesignator d = SelectableCellsWithin(cells);
  const TableRange range = GetTableRange();
  const GridCellRect bounds = d.Bounds();
  if (fRows != nullptr && IsRowsPaneShown()) {
    // A left bound other than 0 means that no cell of column 0 is in the set.
    if (d.IsEmpty() || bounds.left != 0) {
      fRows->DeselectAll(redraw);
    } else {
      // Back into pane coordinates, the reverse of the shift in GetSelection.
      TGridViewDesignator part = Moved(Within(d, RowTitleCells(range)), 0, 1);
      if (!part.IsEmpty()) fRows->SetSelection(part, false, redraw);
    }
  }
  if (fColumns != nullptr && IsColumnsPaneShown()) {
    if (d.IsEmpty() || bounds.top != 0) {
      fColumns->DeselectAll(redraw);
    } else {
      TGridViewDesignator part = Moved(Within(d, ColumnTitleCells(range)), 1, 0);
      if (!part.IsEmpty()) fColumns->SetSelection(part, false, redraw);
    }
  }
  if (fCells != nullptr && fCells->IsShown()) {
    // The bounds are half-open, so a bottom or right of 1 means that nothing lies beyond the title
    // row or column.
    if (d.IsEmpty() || bounds.bottom <= 1 || bounds.right <= 1) {
      fCells->DeselectAll(redraw);
    } else {
      TGridViewDesignator part = Within(d, BodyCells(range));
      if (!part.IsEmpty()) fCells->SetSelection(part, false, redraw);
    }
  }
  // Marked on each call, as the panes may have changed without this view comparing them.
  fSelectionStale = true;
}

void TTableDataView::SelectAll(bool redraw) { SetSelection(TGridViewDesignator(GetTableRange()), redraw); }

TGridViewDesignator TTableDataView::CellsOfSelectAll() const {
  const TableRange range = GetTableRange();
  // Works out what SelectAll would select without touching the panes. Parts that are not shown are
  // left out, and so is the corner, which belongs to none of them.
  const TGridViewDesignator d = SelectableCellsWithin(TGridViewDesignator(range));
  TGridViewDesignator all;
  if (fRows != nullptr && IsRowsPaneShown()) all.Add(Within(d, RowTitleCells(range)));
  if (fColumns != nullptr && IsColumnsPaneShown()) all.Add(Within(d, ColumnTitleCells(range)));
  if (fCells != nullptr && fCells->IsShown()) all.Add(Within(d, BodyCells(range)));
  return all;
}

void TTableDataView::SelectCell(TableCell cell, bool extend, bool hilite, bool select) {
  // The pane's own SetSelection below replaces the selection of that pane only; the others have to
  // be cleared here when the selection is not being extended.
  if (!extend && hilite) DeselectAll(select);
  TTablePane* pane = PaneOfCell(cell);
  if (pane == nullptr) return;
  const GridCell paneCell = pane->ToPaneCell(cell);
  pane->SetSelection(TGridViewDesignator(GridCellRect{paneCell.row, paneCell.column, paneCell.row + 1,
                                                      paneCell.column + 1}),
                     extend, hilite);
  fSelectionStale = true;
}

bool TTableDataView::IsCellSelected(TableCell cell) const {
  // Turns away the null cell (-1, -1), which stands for no cell.
  if (cell.row < 0 || cell.column < 0) return false;
  return GetSelection().Contains(cell.row, cell.column);
}

bool TTableDataView::IsCellEditable(TableCell cell) const {
  if (fTable == nullptr || cell.row < 0 || cell.column < 0) return false;
  const TableRange range = GetTableRange();
  // The tests go from cheap to specific: the cell must be in range, then its pane must be shown,
  // then the table decides.
  if (!range.Contains(cell.row, cell.column)) return false;
  if (cell.row == 0 && cell.column == 0) return fCorner != nullptr && fCorner->IsShown() && fTable->IsCornerEditable();
  if (cell.row == 0) return IsColumnsPaneShown() && fTable->IsColumnEditable(cell.column);
  if (cell.column == 0) return IsRowsPaneShown() && fTable->IsRowEditable(cell.row);
  if (fCells == nullptr || fCells->GetSize().h <= 0 || fCells->GetSize().v <= 0) return false;
  // The pane may rule out a body cell that the table itself would accept.
  if (!fCells->IsValidCell(GridCell{cell.row, cell.column})) return false;
  return fTable->IsCellEditable(cell);
}

bool TTableDataView::AreWholeRowsSelected() const {
  // The test is that both the row titles and the body hold selected cells, the state InsertAlong
  // leaves behind; the rows of the two are not compared.
  return fRows != nullptr && fCells != nullptr && !fRows->GetSelection().IsEmpty() && !fCells->GetSelection().IsEmpty();
}

bool TTableDataView::AreWholeColumnsSelected() const {
  return fColumns != nullptr && fCells != nullptr && !fColumns->GetSelection().IsEmpty() &&
         !fCells->GetSelection().IsEmpty();
}

void TTableDataView::CommitEntry(bool redraw) {
  // Moving the entry to no cell ends the editing, whereas StorePendingEntry below keeps the entry
  // where it is.
  if (TTableEntryBehavior* entry = GetEntryBehavior()) entry->MoveEntryTo(kNullTableCell, redraw);
}

void TTableDataView::StorePendingEntry(bool redraw) {
  if (TTableEntryBehavior* entry = GetEntryBehavior()) entry->StoreEntry(redraw);
}

void TTableDataView::RecomputeRowHeights() { PostToRowsPane(kTableAllRowHeightsEvent); }

bool TTableDataView::HasSelection() {
  // Asks the panes directly and stops at the first with a selection, so the merged copy need not
  // be rebuilt for a yes or no.
  for (TTablePane* pane : {static_cast<TTablePane*>(fCells), static_cast<TTablePane*>(fRows),
                           static_cast<TTablePane*>(fColumns)})
    if (pane != nullptr && !pane->GetSelection().IsEmpty()) return true;
  return false;
}

// An empty set makes SetSelection clear each pane that is shown.
void TTableDataView::DeselectAll(bool redraw) { SetSelection(TGridViewDesignator(), redraw); }

// ---- Stream ------------------------------------------------------------------------------------

void TTableDataView::WriteTo(CStream_AC& stream) {
  TDocumentView::WriteTo(stream);
  // What is being typed into a cell is written with the table; the entry stays where it is, as
  // a save in the middle of typing must not take away the field the next keys go to.
  StorePendingEntry(true);
  // The stream format has no form for a view without a table, so there must be one, both here and
  // in ReadFrom.
  Require(fTable != nullptr);
  fTable->WriteCells(stream);
  WriteFormatData(stream, 0);
  const TableRange range = GetTableRange();
  // The number of widths is not written; the reader derives it from the range. With row titles and
  // 3 data columns there are 4 values, the title column's first.
  for (int32_t column = range.left; column < range.right; ++column) stream.WriteShort(GetColumnWidth(column));
}

void TTableDataView::ReadFrom(CStream_AC& stream) {
  TDocumentView::ReadFrom(stream);
  // The table must be set beforehand: reading fills an existing one and does not make it.
  Require(fTable != nullptr);
  fTable->ReadCells(stream);
  // The grids must have their columns before the formats and widths are read, because the loop
  // below takes its count from them.
  SetTableSize(fTable->GetSize());
  ReadFormatData(stream, 0, false);
  const TableRange range = GetTableRange();
  for (int32_t column = range.left; column < range.right; ++column) {
    int16_t minimum = 0, maximum = 0;
    GetColumnWidthLimits(column, minimum, maximum);
    // A stored width is held to what the panes of this view allow, which may be narrower than when
    // it was written.
    SetColumnWidth(column, std::clamp(stream.ReadShort(), minimum, maximum));
  }
}

void TTableDataView::WriteText(CStream_AC& stream) {
  if (fTable != nullptr) fTable->ExportText(stream);
}

bool TTableDataView::ProvidesFlavor(OSType flavor) { return flavor == kTextFlavor || flavor == kTableClipFlavor; }

void TTableDataView::ReadSelection(CStream_AC& stream, bool redraw) {
  // The same pane order as in WriteSelection. A missing pane leaves no mark in the stream, so the
  // reading view needs the same panes as the one that wrote it.
  for (TTablePane* pane : {static_cast<TTablePane*>(fCells), static_cast<TTablePane*>(fRows),
                           static_cast<TTablePane*>(fColumns)})
    if (pane != nullptr) pane->ReadSelection(stream, redraw);
  fSelectionStale = true;
}

void TTableDataView::WriteSelection(CStream_AC& stream) {
  for (TTablePane* pane : {static_cast<TTablePane*>(fCells), static_cast<TTablePane*>(fRows),
                           static_cast<TTablePane*>(fColumns)})
    if (pane != nullptr) pane->WriteSelection(stream);
}

void TTableDataView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  // The base is told not to redraw, as the panes are still to be read; one redraw at the end
  // covers everything.
  TDocumentView::ReadFormatData(stream, part, false);
  for (TTablePane* pane : {static_cast<TTablePane*>(fCells), static_cast<TTablePane*>(fRows),
                           static_cast<TTablePane*>(fColumns)})
    if (pane != nullptr) pane->ReadFormatData(stream, false);
  // Formats can change the size of the title panes, on which the position of the others depends.
  LayoutPanes(false);
  if (redraw) ForceRedraw();
}

void TTableDataView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TDocumentView::WriteFormatData(stream, part);
  for (TTablePane* pane : {static_cast<TTablePane*>(fCells), static_cast<TTablePane*>(fRows),
                           static_cast<TTablePane*>(fColumns)})
    if (pane != nullptr) pane->WriteFormatData(stream);
}

// ---- Formats -------------------------------------------------------------------------------------

void TTableDataView::GetSelectionFormat(TFormatString& format, int16_t part) {
  for (TTablePane* pane : {static_cast<TTablePane*>(fCells), static_cast<TTablePane*>(fRows),
                           static_cast<TTablePane*>(fColumns)}) {
    // Title panes are hidden through their containers, so both are checked; for the cells pane its
    // own flag is enough.
    if (pane == nullptr || !pane->IsShown() || (pane != fCells && ContainerOf(pane) && !ContainerOf(pane)->IsShown()))
      continue;
    TFormatString paneFormat;
    pane->GetTextFormat(paneFormat, true);
    format.MergeFrom(paneFormat);
  }
  if (part == 0 && fCorner != nullptr && fCorner->IsShown()) {
    TFormatString corner;
    fCorner->GetCornerFormat(corner);
    format.MergeFrom(corner);
  }
}

void TTableDataView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  if (format == nullptr) return;
  for (TTablePane* pane : {static_cast<TTablePane*>(fCells), static_cast<TTablePane*>(fRows),
                           static_cast<TTablePane*>(fColumns)})
    if (pane != nullptr && pane->IsShown()) pane->SetTextFormat(*format, true, redraw);
  if (part == 0 && fCorner != nullptr) fCorner->ApplyCornerFormat(*format, part, redraw);
  // The event comes back to HandleEvent, which lays out the panes again, and other listeners hear
  // of the change as well.
  DispatchEvent(kTableLayoutEvent, this, nullptr);
}

void TTableDataView::AddToStyleSheet(TStyleSheet& sheet, int16_t part) {
  TFormatString format;
  GetSelectionFormat(format, part);
  // ApplyStyleSheet reads the format under the same key of four blanks, so the two must stay
  // alike. A format without any value adds no style.
  if (format.HasAnyValue()) sheet.AddStyle(int32_t('    '), format);
}

void TTableDataView::ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) {
  if (sheet == nullptr) return;
  TFormatString format;
  sheet->GetStyle(int32_t('    '), format);
  ApplyFormat(&format, part, redraw);
  DispatchEvent(kTableLayoutEvent, this, nullptr);
}

// ---- Menus and keys ----------------------------------------------------------------------------

void TTableDataView::EnableMenuCommands() {
  TDocumentView::EnableMenuCommands();
  const bool selection = HasSelection();
  // A read-only table can still be copied from and selected in; cutting, pasting and clearing are
  // off.
  const bool writable = !(fOptions & kTableReadOnly);
  Enable(cTableCut, selection && writable);
  Enable(cTableCopy, selection);
  Enable(cTablePaste, writable && (CanPaste(kTextFlavor) || CanPaste(kTableClipFlavor)));
  Enable(cTableClear, selection && writable);
  Enable(cSelectAll, !GetTableRange().IsEmpty());
}

bool TTableDataView::DoMenuCommand(CommandNumber command) {
  switch (command) {
    case cTableCut:
    case cTableCopy:
      PostCommand(new TTableCutCopyCommand(command, this));
      return true;
    case cTablePaste: {
      // With nothing suitable to paste, the command is left to the base class.
      if (!CanPaste(kTextFlavor) && !CanPaste(kTableClipFlavor)) break;
      // Without a dispatcher no modifier counts as pressed. Shift and Option are read now and
      // handed to the command, which need not look at the keyboard later.
      const uint16_t modifiers = TDispatcher::Get() != nullptr ? TDispatcher::Get()->GetCurrentModifiers() : 0;
      PostCommand(new TTablePasteCommand(this, (modifiers & shiftKey) != 0, (modifiers & optionKey) != 0));
      return true;
    }
    case cTableClear:
      PostCommand(new TTableClearCommand(this));
      return true;
    case cSelectAll:
      SelectAll(true);
      // SelectAll changes the panes but announces nothing itself, so listeners are told here.
      DispatchEvent(kTableSelectionChangedEvent, this, nullptr);
      return true;
    default:
      break;
  }
  return TDocumentView::DoMenuCommand(command);
}

bool TTableDataView::DoKeyEvent(TToolboxEvent* event) {
  // Backspace, and the forward Delete key of today's keyboards, clear the selected cells.
  if ((event->fCharacter == kBackspaceCharCode || event->fCharacter == kDeleteCharCode) &&
      !event->IsCommandKeyPressed() && HasSelection() && !(fOptions & kTableReadOnly)) {
    // Posts the same command as the Clear menu item. With the Command key held, no selection or a
    // read-only table, the key goes to the base class.
    PostCommand(new TTableClearCommand(this));
    return true;
  }
  return TDocumentView::DoKeyEvent(event);
}

// ---- Extents, printing and scroll bars ------------------------------------------------------------

VRect TTableDataView::GetContentExtent() const {
  VRect extent;
  bool any = false;
  for (TView* pane : {static_cast<TView*>(fCells), static_cast<TView*>(fRows), static_cast<TView*>(fColumns)}) {
    TView* container = ContainerOf(pane);
    if (container == nullptr || !container->IsShown()) continue;
    // The first container sets the extent and later ones widen it; starting from the empty
    // rectangle would pull the origin into the result.
    extent = any ? UnionVRect(extent, container->GetFrame()) : container->GetFrame();
    any = true;
  }
  return extent;
}

VRect TTableDataView::GetFrameExtent() const {
  VRect extent = GetContentExtent();
  if (HasScrollBars()) {
    // The same 15 pixels by which ShowScrollBars enlarges the view.
    extent.bottom += 15;
    extent.right += 15;
  }
  return extent;
}

TStdPrintHandler* TTableDataView::GetPrinter() const {
  for (TBehavior* behavior : GetBehaviors())
    if (auto* printer = dynamic_cast<TStdPrintHandler*>(behavior)) return printer;
  return nullptr;
}

void TTableDataView::MakePrinter(const std::string& title) {
  if (GetPrinter() == nullptr) new TTablePrinter(this, title);  // attaches itself to the view
}

void TTableDataView::RemovePrinter() {
  if (TStdPrintHandler* printer = GetPrinter()) {
    // Detached before it is deleted, so the list of behaviours never holds a dead pointer.
    RemoveBehavior(printer);
    delete printer;
  }
}

VCoordinate TTableDataView::AdjustPageBreak(VHSelect axis, VCoordinate previousBreak) {
  // Without cells there is no row or column to break between, and the break does not move.
  if (fCells == nullptr || fCells->GetNumberOfRows() < 1 || fCells->GetNumberOfColumns() < 1) return previousBreak;
  TStdPrintHandler* printer = GetPrinter();
  Require(printer != nullptr);
  const VPoint interior = printer->GetPageInteriorSize();
  const VCoordinate page = axis == vSel ? interior.v : interior.h;
  const VRect extent = GetContentExtent();
  const VCoordinate start = axis == vSel ? extent.top : extent.left;
  const VCoordinate end = axis == vSel ? extent.bottom : extent.right;
  // The cells pane's edges in this view's coordinates.
  VPoint origin{0, 0};
  AddSubviewOffset(fCells, origin);
  // Page breaks are in this view's coordinates and rows in the pane's, so the pane's two edges are
  // expressed in the view's.
  const VCoordinate paneStart = axis == vSel ? origin.v : origin.h;
  const VCoordinate paneEnd = paneStart + (axis == vSel ? GridHeight(fCells) : GridWidth(fCells));
  // The view may reach past its panes (the room it keeps for scroll bars): that rest goes with the
  // last page of the panes when it fits, else on a page of its own, never a pixel at a time.
  const VCoordinate viewEnd = std::max(end, axis == vSel ? GetSize().v : GetSize().h);
  // The cells are already behind the previous break; the rest is cut by whole pages up to the end
  // of the view.
  if (previousBreak >= paneEnd) return std::min(previousBreak + page, viewEnd);
  // A position moved back to the start of the row (column) it falls inside; past the last one,
  // the end of the view.
  auto snap = [&](VCoordinate candidate) {
    if (candidate >= paneEnd) return std::max(std::min(candidate, viewEnd), end);
    // Before the first cell, in the area of the titles or entry, there is no row to move back to.
    if (candidate <= paneStart) return candidate;
    const VCoordinate local = candidate - paneStart;
    const int32_t index = axis == vSel ? fCells->RowAt(local) : fCells->ColumnAt(local);
    // With rows 16 high and the pane starting at 16, a candidate of 700 lies at 684 in the pane,
    // inside row 43. That row starts at 672, so the break falls at 688 and row 43 goes whole onto
    // the next page.
    const VCoordinate edge = paneStart + (axis == vSel ? fCells->GetRowTop(index) : fCells->GetColumnLeft(index));
    return std::min(candidate, edge);
  };
  VCoordinate candidate = previousBreak + page;
  if (previousBreak == start) candidate = start + page;
  const VCoordinate snapped = snap(candidate);
  // A break must lie past the previous one, or the printer would never get to the end.
  if (snapped > previousBreak) return snapped;
  // A single row (column) at least a page long: moving the break back to its start would not
  // get past the previous break, so the page breaks inside it, a whole page on.
  return std::min(candidate, std::max(end, previousBreak + 1));
}

bool TTableDataView::HasScrollBars() const {
  auto* primary = dynamic_cast<TPanelPrimaryScroller*>(ScrollerOf(fCells));
  // One bar on either axis is enough to count as having scroll bars.
  return primary != nullptr && (primary->GetScrollBar(vSel) != nullptr || primary->GetScrollBar(hSel) != nullptr);
}

void TTableDataView::ShowScrollBars() {
  auto* primary = dynamic_cast<TPanelPrimaryScroller*>(ScrollerOf(fCells));
  // Only a panel scroller can carry bars, and an existing bar must not be replaced by a second
  // one.
  if (primary == nullptr || HasScrollBars()) return;
  for (VHSelect axis : {vSel, hSel}) {
    auto* bar = new TScrollBar;
    bar->Resize(axis == vSel ? VPoint{32, 16} : VPoint{16, 32}, false);
    AddSubView(bar);
    // Bar and scroller are told of each other, so each can move the other; HideScrollBars undoes
    // both links.
    bar->SetScroller(primary, axis);
    primary->SetScrollBar(axis, bar);
  }
  fHasOwnScrollBars = true;
  // The view grows by the bars; the panes keep their size meanwhile.
  std::vector<std::pair<TView*, std::pair<SizeDeterminer, SizeDeterminer>>> saved;
  for (TView* pane : {static_cast<TView*>(fCells), static_cast<TView*>(fRows), static_cast<TView*>(fColumns)})
    if (TView* container = ContainerOf(pane)) {
      saved.push_back({container, {container->GetSizeDeterminer(hSel), container->GetSizeDeterminer(vSel)}});
      // With fixed rules the resize below leaves the containers alone; their real rules are put
      // back after it.
      container->SetSizeDeterminer(sizeFixed, sizeFixed);
    }
  Resize(VPoint{fSize.v + 15, fSize.h + 15}, true);
  for (auto& [container, rules] : saved) container->SetSizeDeterminer(rules.first, rules.second);
  // Done last, when the view and panes have the sizes the bars must reflect.
  primary->SyncScrollBars(true);
}

void TTableDataView::HideScrollBars() {
  auto* primary = dynamic_cast<TPanelPrimaryScroller*>(ScrollerOf(fCells));
  if (primary == nullptr || !HasScrollBars()) return;
  for (VHSelect axis : {vSel, hSel}) {
    TScrollBar* bar = primary->GetScrollBar(axis);
    // The scroller lets go of the bar first, then the bar of the scroller and the view, and only
    // then is it deleted, so no pointer to it remains.
    primary->SetScrollBar(axis, nullptr);
    // HasScrollBars is true with a bar on a single axis, so the other may be missing.
    if (bar != nullptr) {
      bar->SetScroller(nullptr, axis);
      RemoveSubView(bar);
      delete bar;
    }
  }
  fHasOwnScrollBars = false;
  std::vector<std::pair<TView*, std::pair<SizeDeterminer, SizeDeterminer>>> saved;
  for (TView* pane : {static_cast<TView*>(fCells), static_cast<TView*>(fRows), static_cast<TView*>(fColumns)})
    if (TView* container = ContainerOf(pane)) {
      saved.push_back({container, {container->GetSizeDeterminer(hSel), container->GetSizeDeterminer(vSel)}});
      container->SetSizeDeterminer(sizeFixed, sizeFixed);
    }
  // Takes back the 15 pixels ShowScrollBars added, again with the containers held fixed, and stops
  // at zero for a very small view.
  Resize(VPoint{std::max(0, fSize.v - 15), std::max(0, fSize.h - 15)}, true);
  for (auto& [container, rules] : saved) container->SetSizeDeterminer(rules.first, rules.second);
}

// ---- The window part of table files ---------------------------------------------------------------

int16_t TTableDataView::GetTableColumnCount() const {
  // The right end of the range is one past the last column, so one less is the number of data
  // columns, the title column not counted. The clamp keeps the result between 0 and 32767.
  return int16_t(std::clamp(GetTableRange().right - 1, 0, 0x7FFF));
}

int16_t TTableDataView::GetTableColumnWidth(int16_t column) const { return GetColumnWidth(column); }

void TTableDataView::WriteTableFormatData(CStream_AC& stream) const {
  const_cast<TTableDataView*>(this)->WriteFormatData(stream, 0);
}

// ---- TTablePrinter ------------------------------------------------------------------------------

TTablePrinter::TTablePrinter(TTableDataView* view, const std::string& title)
    : TViewPrinter(view, title), fTableView(view) {}

// Brings the view into its printing state, lets the base class print, and relies on a local object
// to put everything back.
void TTablePrinter::Print(const CPrintJobSettings& settings) {
  // The whole table from its origin, header panes included, without scroll bars.
  TScroller* scroller = fTableView->GetCellsPane() ? static_cast<TView*>(fTableView->GetCellsPane())->GetScroller(true)
                                                   : nullptr;
  // Only bars that are visible now are collected, so bars hidden before printing stay hidden after
  // it.
  std::vector<TView*> bars;
  for (TView* sub : fTableView->GetSubViews())
    if (dynamic_cast<TScrollBar*>(sub) != nullptr && sub->IsShown()) bars.push_back(sub);
  for (TView* bar : bars) bar->Show(false, false);
  // Read before scrolling to the origin, as is the size before the resize below.
  const VPoint scroll = scroller ? scroller->GetTranslation() : VPoint{};
  if (scroller) scroller->ScrollTo(VPoint{}, false);
  const VPoint size = fTableView->GetSize();
  const VRect content = fTableView->GetContentExtent();
  const VPoint natural = fTableView->GetPanesNaturalSize();
  // The natural size covers the grids alone, so the offset at which the panes begin is added. An
  // entry strip of 20 above grids 500 high makes the view 520 high.
  fTableView->Resize(VPoint{natural.v + content.top, natural.h + content.left}, false);
  struct Restore {
    TTableDataView* view;
    TScroller* scroller;
    VPoint scroll, size;
    std::vector<TView*> bars;
    // Runs when printing ends normally and also when it throws. The steps undo the preparation in
    // reverse: size, scroll position, bars.
    ~Restore() {
      view->Resize(size, false);
      if (scroller) scroller->ScrollTo(scroll, false);
      for (TView* bar : bars) bar->Show(true, false);
      view->ForceRedraw();
    }
  } restore{fTableView, scroller, scroll, size, bars};
  TViewPrinter::Print(settings);
}

VCoordinate TTablePrinter::AdjustPageBreak(VHSelect vhs, VCoordinate previousBreak, VCoordinate proposed, bool automatic) {
  // A forced break stays where it was put, inside a row or not; automatic ones fall between rows.
  if (!automatic) return proposed;
  // The proposed position is not used for automatic breaks; the view works out its own from the
  // previous one.
  return fTableView->AdjustPageBreak(vhs, previousBreak);
}

TTableDataView* NewTableViewFromResource(ResID id, TTableData* table) {
  // Takes ownership at once, so the table is freed if the views cannot be made or are of another
  // class.
  std::unique_ptr<TTableData> owned(table);
  TView* made = DoCreateViews(id, nullptr, nullptr);
  auto* view = dynamic_cast<TTableDataView*>(made);
  if (view == nullptr) {
    // Whatever the resource made instead is deleted; deleting null is harmless if it made nothing.
    delete made;
    RequireThrow();
  }
  // Only now does the table pass from the local owner to the view, which will delete it. There is
  // no redraw, as the view is not yet in a window.
  view->SetTableData(owned.release(), true, false);
  return view;
}

void RegisterTableViewClasses() {
  RegisterClass<TTableDataView>("TTableDataView", kTableDataViewClassID);
  // The panes, grids and entry inside the view are classes of their own and are registered along
  // with it.
  RegisterTablePaneClasses();
  RegisterTableGridClasses();
  RegisterTableEntryClasses();
  RegisterCodonCellClasses();
  RegisterTableFigureClasses();
}
