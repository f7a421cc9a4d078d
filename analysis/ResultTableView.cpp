/*
 * Joins a table view and its panes to a cell drawer. The view forwards drawing and row heights to
 * the drawer and keeps its column widths in step with those stored in the drawer's results. The
 * panes pass displayed rows to the drawer and translate them to the drawer's rows only for cell
 * formats, so that a format stays with its row when other rows are hidden. A drawer has to be set
 * before SetResultTableSize, which applies the stored widths or measures new ones; without a
 * drawer cells stay blank and widths are left alone.
 */
#include "analysis/ResultTableView.h"

#include "analysis/TableResults.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"
#include "platform/framework/Events.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "tables/TableGridView.h"
#include "ui/ColorState.h"

namespace {

// The style of a cell that belongs to no pane.
const CellTextStyle kNoPaneStyle{1, 0, 9, RGBColor{}};

}  // namespace

// ---- TResultTableView ----------------------------------------------------------------------------

TResultTableView::TResultTableView() { SetOptions(kResultTableReadOnly); }

// The copy takes over the saving of widths but not the drawer: it needs a SetCellDrawer of its own
// before it can show cells.
TResultTableView::TResultTableView(const TResultTableView& other, TEventHandler* handler)
    : TTableDataView(other, handler), fSavesWidths(other.fSavesWidths) {}

TResultTableView::~TResultTableView() = default;

MCopyable* TResultTableView::Clone(TEventHandler* handler) const { return new TResultTableView(*this, handler); }

void TResultTableView::DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                                int16_t justification) {
  if (fDrawer != nullptr) fDrawer->DrawCell(cell, rect, style, extraStyleBits, justification);
}

// The former drawer is given up here, so a pointer got from GetCellDrawer must not be kept across
// this call. Table size and column widths stay as they were until SetResultTableSize.
void TResultTableView::SetCellDrawer(std::unique_ptr<TResultCellDrawer> drawer, bool redraw) {
  fDrawer = std::move(drawer);
  if (redraw) ForceRedraw();
}

// The size comes first, so that the columns exist when their widths are set.
void TResultTableView::SetResultTableSize(TableCell size) {
  SetTableSize(size);
  ApplyColumnWidths();
}

// Takes a displayed row. Row 0 holds the column titles and is refused; otherwise the row's title
// in column 0 is selected along with its data cells.
void TResultTableView::SelectRow(int32_t row) {
  if (row <= 0 || fDrawer == nullptr) return;
  SelectCell(TableCell{row, 0}, true, true, true);
  for (int32_t column = 1; column <= fDrawer->CountColumns(); ++column)
    SelectCell(TableCell{row, column}, true, true, true);
}

void TResultTableView::SelectWholeRows() {
  // A copy is needed, as SelectRow changes the view's selection while the loop still reads the old
  // one.
  const TGridViewDesignator selection = GetSelection();
  const GridCellRect bounds = selection.Bounds();
  // Bottom and right are exclusive. With cells (2, 3) and (4, 1) selected the bounds run from row
  // 2 to 5: rows 2 and 4 are selected whole, while row 3 holds no selected cell and is passed
  // over.
  for (int32_t row = std::max(bounds.top, 1); row < bounds.bottom; ++row) {
    bool rowSelected = false;
    for (int32_t column = bounds.left; column < bounds.right && !rowSelected; ++column)
      rowSelected = selection.Contains(row, column);
    if (rowSelected) SelectRow(row);
  }
}

void TResultTableView::SetFrame(const VRect& frame, bool invalidate) {
  // Compared before the base class takes the new frame, as afterwards both widths would be the
  // same. A change of height alone stores nothing.
  const bool widthChanged = frame.Width() != GetFrame().Width();
  TTableDataView::SetFrame(frame, invalidate);
  if (widthChanged && fSavesWidths) {
    SaveColumnWidths();
    RefreshPanes();
  }
}

// The casts give null for a pane that is missing or of another class, which is then passed over.
void TResultTableView::SetGridLines(bool cellLines, bool titleLines) {
  if (auto* cells = dynamic_cast<TResultCellsView*>(GetCellsPane())) cells->SetDrawsLines(cellLines);
  if (auto* rows = dynamic_cast<TResultRowsView*>(GetRowsPane())) rows->SetDrawsLines(titleLines);
  if (auto* columns = dynamic_cast<TResultColumnsView*>(GetColumnsPane())) columns->SetDrawsLines(titleLines);
}

// The row events go out through the rows pane, so a table without one gets only the view's own
// change event.
void TResultTableView::RefreshPanes() {
  if (TTableRowsView* rows = GetRowsPane()) {
    rows->DispatchEvent(kTableAllRowMetricsEvent, rows, nullptr);
    rows->DispatchEvent(kTableAllRowHeightsEvent, rows, nullptr);
  }
  DispatchEvent(kTableChangedEvent, this, nullptr);
}

int16_t TResultTableView::GetRowHeight(TableCell cell, const CellTextStyle& style, uint32_t extraStyleBits,
                                       int16_t justification) {
  (void)extraStyleBits, (void)justification;
  // Without a drawer the height is 0, and a row measured by its cells is then only as high as the
  // row spacing.
  return fDrawer != nullptr ? fDrawer->GetRowHeight(cell, style) : 0;
}

void TResultTableView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // The widths are stored here whatever fSavesWidths says; the flag decides only about the
  // refresh. The event goes on to the base class in either case.
  if (eventNumber == kTableColumnWidthsEvent) {
    SaveColumnWidths();
    if (fSavesWidths) RefreshPanes();
  }
  TTableDataView::HandleEvent(eventNumber, source, event);
}

void TResultTableView::SaveColumnWidths() {
  if (fDrawer == nullptr) return;
  // Column 0, the row titles, is stored as well. A negative width is stored as 0.
  for (int32_t column = fDrawer->CountColumns(); column >= 0; --column)
    fDrawer->SetStoredColumnWidth(column, std::max<int16_t>(GetColumnWidth(column), 0));
}

void TResultTableView::ApplyColumnWidths() {
  if (fDrawer == nullptr || fDrawer->GetResults() == nullptr) return;
  TTableResults* results = fDrawer->GetResults();
  // Widths are kept for each display mode. An empty store means that this mode has none yet: the
  // columns are measured once and stored, and later calls take the other branch.
  if (results->GetStoredWidths(results->GetDisplayMode()).empty()) {
    AutoSizeColumns();
    SaveColumnWidths();
    return;
  }
  for (int32_t column = fDrawer->CountColumns(); column >= 0; --column)
    SetColumnWidth(column, fDrawer->GetStoredColumnWidth(column));
}

// Gives each column the width of its widest measured cell. Row 0 is asked first, so the title
// counts too, and the drawer can end a column early through last, which spares long tables a
// measurement of every row.
void TResultTableView::AutoSizeColumns() {
  if (fDrawer == nullptr) return;
  const int32_t rows = fDrawer->CountShownRows();
  fMeasuredWidth = 0;
  for (int32_t column = 0; column <= fDrawer->CountColumns(); ++column) {
    int16_t width = 0;
    bool last = false;
    for (int32_t row = 0; !last && row <= rows; ++row) {
      const TableCell cell{row, column};
      // Reset for every cell, so that a cell outside the panes is measured in this style and not
      // in that of the cell before it.
      CellTextStyle style = kNoPaneStyle;
      uint32_t extra = 0;
      int16_t justification = 0;
      if (PaneOfCell(cell) != nullptr) GetCellTextStyle(cell, style, extra, justification);
      // Asked with the displayed row, as every cell question is: a drawer that hides rows maps it
      // to its own row itself.
      width = std::max(width, fDrawer->MeasureCell(cell, style, last));
    }
    SetColumnWidth(column, width);
    // The row titles add to the total only when a pane shows them: widths of 40, 60 and 50 make
    // 150 with a rows pane and 110 without.
    if (column > 0 || GetRowsPane() != nullptr) fMeasuredWidth += width;
  }
}

// ---- The result panes ----------------------------------------------------------------------------

template <class Pane>
TResultPane<Pane>::TResultPane() {
  // Both modes start from the same default, so a first SwapModeFormats leaves an untouched default
  // as it was.
  fAlternateDefault = this->GetDefaultFormat();
}

// The formats of both modes are copied, so the copy can switch modes as the original does.
template <class Pane>
TResultPane<Pane>::TResultPane(const TResultPane& other)
    : Pane(other), fAlternateFormats(other.fAlternateFormats), fAlternateDefault(other.fAlternateDefault),
      fDrawsLines(other.fDrawsLines) {}

template <class Pane>
TResultTableView* TResultPane<Pane>::ResultView() const {
  return RequireCast<TResultTableView>(this->GetTableView());
}

template <class Pane>
bool TResultPane<Pane>::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) {
  // Sent before the base class handles the click, so listeners hear of the new selection before it
  // is made. A missing event counts as a click without Shift.
  if (event == nullptr || (event->fModifiers & shiftKey) == 0)
    this->DispatchEvent(kStartsNewSelectionEvent, this, nullptr);
  return Pane::DoMouseCommand(where, event, hysteresis);
}

template <class Pane>
void TResultPane<Pane>::DrawCell(const GridCell& cell, const VRect& rect) {
  TResultTableView* view = ResultView();
  if (view != nullptr) {
    SavedTextAndColors saved;
    // The drawer sets font and colour and leaves them so; they are saved here to keep one cell's
    // style out of the next.
    SaveTextAndColors(saved);
    CellTextStyle style;
    uint32_t extra = 0;
    int16_t justification = 0;
    this->GetCellTextStyle(cell, style, extra, justification);
    VRect inner = rect;
    // Half the column spacing and one more pixel are kept free on each side: a spacing of 6 takes
    // 4 from the left and 4 from the right, leaving 92 of a cell 100 wide.
    inner.left += this->GetColumnSpacing() / 2 + 1;
    inner.right -= this->GetColumnSpacing() / 2 + 1;
    const Rect qd = this->ViewToQDRect(inner);
    MacRegion savedClip, clip;
    GetClip(&savedClip);
    clip.SetRect(Rect32{qd.top, qd.left, qd.bottom, qd.right});
    // Cutting with the former clip keeps a partly visible cell from drawing outside the area that
    // was open before.
    clip.SectWith(savedClip);
    SetClip(&clip);
    // The drawer gets the unmapped cell: it maps displayed rows itself where it hides rows.
    view->DrawCell(this->ToTableCell(cell), qd, style, extra, justification);
    SetClip(&savedClip);
    RestoreTextAndColors(saved);
  }
  // Drawn last and with the full rectangle: the inset clip would cut off lines at the cell's
  // edges, and the drawer's colours must be gone again.
  if (fDrawsLines) this->DrawCellLines(rect);
}

template <class Pane>
void TResultPane<Pane>::MeasureCellStyled(const GridCell& cell, int16_t& lineHeight, int16_t& ascent) const {
  // The ascent comes from the pane in every case; only the line height is the drawer's.
  ascent = this->GetRowAscent(cell.row);
  TResultTableView* view = this->GetTableView() != nullptr ? ResultView() : nullptr;
  if (view == nullptr) {
    lineHeight = this->GetRowLineHeight(cell.row);
    return;
  }
  CellTextStyle style;
  uint32_t extra = 0;
  int16_t justification = 0;
  this->GetCellTextStyle(cell, style, extra, justification);
  lineHeight = view->GetRowHeight(this->ToTableCell(cell), style, extra, justification);
}

template <class Pane>
void TResultPane<Pane>::MeasureRow(int32_t row, int16_t& height, int16_t& ascent) {
  if (HasUniformRows()) return Pane::MeasureRow(row, height, ascent);
  height = 0;
  ascent = 0;
  // At least column 1 is measured, even in a pane without columns. The tallest cell decides: line
  // heights of 12, 24 and 16 with a row spacing of 2 make a row of 26.
  for (int32_t column = 1; column <= std::max(1, this->GetNumberOfColumns()); ++column) {
    int16_t h = 0, a = 0;
    MeasureCellStyled(GridCell{row, column}, h, a);
    height = std::max(height, h);
    ascent = std::max(ascent, a);
  }
  height = int16_t(height + this->GetRowSpacing());
}

template <class Pane>
bool TResultPane<Pane>::HasUniformRows() const {
  // Drawers that draw graphics measure every row by itself.
  TTableDataView* view = this->GetTableView();
  // The answer false sends MeasureRow through the cells one by one, at the cost of a question to
  // the drawer for each.
  if (view != nullptr && (view->GetOptions() & kResultTableMeasuresEveryRow) != 0) return false;
  return Pane::HasUniformRows();
}

// Takes a displayed cell and looks up the format under the drawer's row. With rows 2 and 3 of 6
// hidden, displayed row 2 uses the format of row 4. A caller must not map the row beforehand: 4
// would be mapped again, to 6.
template <class Pane>
void TResultPane<Pane>::GetCellTextStyle(const GridCell& cell, CellTextStyle& style, uint32_t& extraStyleBits,
                                         int16_t& justification) const {
  GridCell mapped = cell;
  TResultTableView* view = this->GetTableView() != nullptr ? dynamic_cast<TResultTableView*>(this->GetTableView()) : nullptr;
  // The column titles' row is the title row; the other panes' rows are the drawer's rows.
  if (view != nullptr && view->GetCellDrawer() != nullptr && this->ToTableCell(cell).row > 0)
    mapped.row = view->GetCellDrawer()->GetShownRow(cell.row);
  Pane::GetCellTextStyle(mapped, style, extraStyleBits, justification);
}

template <class Pane>
Str255 TResultPane<Pane>::GetCellText(const GridCell& cell) const {
  TResultTableView* view = dynamic_cast<TResultTableView*>(this->GetTableView());
  Str255 text;
  // As the copy command asks: the displayed cell, which the drawer maps where it hides rows.
  if (view != nullptr && view->GetCellDrawer() != nullptr) view->GetCellDrawer()->GetCellString(this->ToTableCell(cell), text);
  return text;
}

// Turns a selection of displayed cells into the cells under which their formats are kept. With
// rows 2 and 3 hidden, displayed rows 2 and 3 become 4 and 5.
template <class Pane>
TGridViewDesignator TResultPane<Pane>::MappedCells(const TGridViewDesignator& cells) const {
  TResultTableView* view = dynamic_cast<TResultTableView*>(this->GetTableView());
  TResultCellDrawer* drawer = view != nullptr ? view->GetCellDrawer() : nullptr;
  // The column titles' row is the title row; with every row shown the mapping changes nothing.
  if (cells.IsEmpty() || drawer == nullptr || this->ToTableCell(GridCell{1, 1}).row == 0 ||
      drawer->CountShownRows() == drawer->CountRows())
    return cells;
  TGridViewDesignator mapped;
  const GridCellRect bounds = cells.Bounds();
  for (int32_t row = bounds.top; row < bounds.bottom; ++row) {
    const int32_t shown = drawer->GetShownRow(row);
    // Cells are carried over one by one, so a selection with gaps keeps them and is not filled out
    // to its bounds.
    for (int32_t column = bounds.left; column < bounds.right; ++column)
      if (cells.Contains(row, column)) mapped.AddCell(shown, column);
  }
  return mapped;
}

template <class Pane>
void TResultPane<Pane>::GetCellsFormat(TFormatString& format, const TGridViewDesignator& cells) {
  Pane::GetCellsFormat(format, MappedCells(cells));
}

// Uses the same mapping as GetCellsFormat; if only one of them mapped, a format would be read from
// one row and set on another.
template <class Pane>
void TResultPane<Pane>::ApplyFormatString(const TFormatString& format, const TGridViewDesignator& cells, bool redraw) {
  Pane::ApplyFormatString(format, MappedCells(cells), redraw);
}

// After the pane's own data comes one byte, 1 or 0, and the alternate formats follow only after a
// 1. ReadFormatData depends on this order, so the two change together.
template <class Pane>
void TResultPane<Pane>::WriteFormatData(CStream_AC& stream) {
  Pane::WriteFormatData(stream);
  const bool alternates = fAlternateFormats.GetCount() > 0;
  stream.WriteByte(alternates ? 1 : 0);
  if (alternates) fAlternateFormats.WriteTo(stream);
}

template <class Pane>
void TResultPane<Pane>::ReadFormatData(CStream_AC& stream, bool redraw) {
  Pane::ReadFormatData(stream, redraw);
  // Cleared before the byte is read, so that data without alternates does not leave those of an
  // earlier read behind.
  fAlternateFormats.RemoveAllFormats();
  if (stream.ReadByte() == 1) fAlternateFormats.ReadFrom(stream);
}

// The call names TTableGridView, so any version of the function in Pane itself is bypassed; the
// three functions that follow do the same.
template <class Pane>
void TResultPane<Pane>::InsRowBefore(int32_t before, int32_t count, int32_t height) {
  TTableGridView::InsRowBefore(before, count, height);
}

template <class Pane>
void TResultPane<Pane>::DelRowAt(int32_t at, int32_t count) {
  TTableGridView::DelRowAt(at, count);
}

template <class Pane>
void TResultPane<Pane>::InsColBefore(int32_t before, int32_t count, int32_t width) {
  TTableGridView::InsColBefore(before, count, width);
}

template <class Pane>
void TResultPane<Pane>::DelColAt(int32_t at, int32_t count) {
  TTableGridView::DelColAt(at, count);
}

// Exchanges the formats in use with those of the other mode. A second call brings the first
// default back.
template <class Pane>
void TResultPane<Pane>::SwapModeFormats() {
  this->SwapCellFormats(fAlternateFormats);
  // Taken as a copy before the default is replaced, as it becomes the alternate at the end.
  const CellFormat current = this->GetDefaultFormat();
  CellFormat next = fAlternateDefault;
  // The number format is the pane's own, whatever the mode.
  next.numberStyle = current.numberStyle;
  // Carried over like the style: with 2 digits in use and 0 in the alternate, the new default
  // still shows 2.
  next.numberSuffix = current.numberSuffix;
  next.numberDigits = current.numberDigits;
  this->SetDefaultFormat(next);
  fAlternateDefault = current;
}

// The member templates are defined in this source file, so other files can link only to the panes
// instantiated here; a further pane type needs a line of its own.
template class TResultPane<TTableCellsView>;
template class TResultPane<TTableRowsView>;
template class TResultPane<TTableColumnsView>;

// The names are plain strings, so renaming a class in the code does not change the name it is
// registered under.
void RegisterResultTableViewClasses() {
  RegisterClass<TResultTableView>("TResultTableView");
  RegisterClass<TResultCellsView>("TResultCellsView");
  RegisterClass<TResultRowsView>("TResultRowsView");
  RegisterClass<TResultColumnsView>("TResultColumnsView");
}
