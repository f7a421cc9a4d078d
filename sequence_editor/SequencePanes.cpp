/*
 * Draws, highlights and scrolls editor panes in which each shown sequence has a row, repeated for
 * every line of residues. Nearly every corridor method takes fresh metrics from GetGeometry, which
 * combines the shared format with the tree's shown entries, and then walks the lines that meet the
 * wanted area. Tree indexes and row numbers both start at 1, but hidden entries have no row, so
 * the two are converted by scanning the tree, or through tables while a CFrozenRows lives.
 * Highlighting is painted by xor over finished drawing, so the tree's flags and the screen must
 * change in step.
 */
#include "sequence_editor/SequencePanes.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/framework/Events.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Toolbox.h"
#include "platform/gfx/QuickDraw.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/ResidueRenderer.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceSelection.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SidePanes.h"
#include "ui/ColorState.h"

namespace {

// The diagonal stripes of the page-break marks.
constexpr Pattern kPageBreakPattern{{0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99}};

// Compares heights only, with the bottom edge outside: a row from 12 to 24 does not meet an area
// that starts at 24.
bool Meets(const VRect& r, const VRect& area) { return area.top < r.bottom && r.top < area.bottom; }

VRect Union(const VRect& a, const VRect& b) {
  // An empty rectangle adds nothing, so a union can be built up from a default VRect without its
  // zero corner being drawn in.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return VRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
               std::max(a.right, b.right)};
}

}  // namespace

// Changes the current port and puts nothing back. The decoration bits of the style are not applied
// here.
void ApplyRowTextStyle(const RowTextStyle& style) {
  TextFont(style.font);
  TextFace(StyleParameter(style.face));
  TextSize(style.size);
  RGBForeColor(&style.colour);
}

// Dim counts as off, so a change between those two gives 0 and paints nothing. The sum is the same
// in both directions, so turning a highlight off uses the pattern that turned it on, as xor needs.
int16_t HighlightPatternFor(HLState from, HLState to) {
  const int f = from == hlDim ? hlOff : from;
  const int t = to == hlDim ? hlOff : to;
  if (f == t) return 0;
  switch (f + t) {
    case 3: return kHighlightPatternOffDim;
    case 6: return kHighlightPatternDimOn;
    case 5: return kHighlightPatternOffOn;
    default: return 0;
  }
}

// Painting the same rectangle a second time removes the highlight, so a change must be painted
// exactly once, and over the same rectangle that was lit.
void PaintHighlight(const TView& view, const VRect& rect, HLState from, HLState to) {
  const int16_t number = HighlightPatternFor(from, to);
  if (number == 0 || rect.IsEmpty()) return;
  Pattern pattern{};
  GetIndPattern(&pattern, kEditorPatterns, number);
  CPenAndColorsSaver saver;
  // With this bit cleared QuickDraw swaps the background with the user's highlight colour instead
  // of inverting every pixel. It sets the bit again after a drawing call, so it has to be cleared
  // for each paint.
  LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteModeBit));
  PenMode(patXor);
  PenPat(&pattern);
  const Rect r = view.ViewToQDRect(rect);
  PaintRect(&r);
}

// ---- TSequencePartView ----

TSequencePartView::TSequencePartView(const TSequencePartView& other, TEventHandler* handler)
    : TDocumentView(other, handler), fActive(other.fActive) {}

TSequencePartView::~TSequencePartView() {
  if (fEditor != nullptr) fEditor->PaneDestroyed(this);
}

// For methods that cannot work without a tree. Those that can do without one, such as GetGeometry,
// call GetTree and test for null.
TSequenceTree& TSequencePartView::NeedTree() const {
  Require(fTree != nullptr);
  return *fTree;
}

TSequenceFormat& TSequencePartView::NeedFormat() const {
  Require(fFormat != nullptr);
  return *fFormat;
}

// Font and size come from the shared format, so all rows measure alike; face, decoration and
// colour come from the sequence. Index 0, or one outside the tree, gives the plain format style,
// which DrawContent uses as its starting point.
int16_t TSequencePartView::GetRowTextStyle(int32_t index, RowTextStyle& style) const {
  const TSequenceTree& tree = NeedTree();
  const TSequenceFormat& format = NeedFormat();
  style = RowTextStyle{};
  style.font = format.font;
  style.size = format.size;
  if (index != 0 && index >= 1 && index <= tree.GetCount()) {
    if (const TSequence* sequence = tree.SequenceAt(index)) {
      const ResidueStyle& name = sequence->GetDefaultStyle();
      // The low seven bits are the QuickDraw face and the bits above them the decoration: 0x81
      // splits into face 1 and decoration 0x80.
      style.face = int16_t(name.face & 0x7F);
      style.decoration = uint32_t(name.face) & 0x7FFFFF80u;
      style.colour = name.color;
    }
  }
  return style.size;
}

void TSequencePartView::SetPaneActive(bool active, bool redraw) {
  // Asking for the state the pane already has must paint nothing, since a second xor would take
  // the highlight off again.
  if (active == fActive) return;
  fActive = active;
  if (!redraw) return;
  FocusSaver saver;
  if (Focus()) DrawPaneHighlight(active ? hlOff : hlOn, active ? hlOn : hlOff);
}

void TSequencePartView::DrawPaneHighlight(HLState from, HLState to) { PaintHighlight(*this, GetExtent(), from, to); }

void TSequencePartView::HighlightPane(HLState from, HLState to) {
  if (fActive) DrawPaneHighlight(from, to);
}

void TSequencePartView::GetSizeLimits(VPoint& minimum, VPoint& maximum) const {
  // 32767 is the largest coordinate a 16-bit QuickDraw rectangle can hold.
  minimum = VPoint{4, 4};
  maximum = VPoint{32767, 32767};
}

bool TSequencePartView::DoMouseWheel(const VPoint& where, TToolboxEvent* event) {
  TSequenceEditorView* editor = GetEditorView();
  TSequenceCodonView* residues = editor != nullptr ? editor->GetResiduePane() : nullptr;
  // A scrolling side pane hands the wheel to the residue pane's scroller instead of moving by
  // itself. The overview and the residue pane keep their own scrolling.
  const bool follows = residues != nullptr && residues != this && GetScroller(true) != nullptr &&
                       this != editor->GetOverview();
  if (follows && residues->GetScroller(true) != nullptr) return residues->GetScroller(true)->DoMouseWheel(where, event);
  return TDocumentView::DoMouseWheel(where, event);
}

void TSequencePartView::DrawRuler(const VRect& area) {
  // Called only for its check that there is a tree.
  NeedTree();
  const TSequenceFormat& format = NeedFormat();
  Rect r = ViewToQDRect(area);
  r.left = int16_t(r.left + 4);
  r.right = int16_t(r.right - 4);
  FontInfo info{};
  // Measures whatever font the port has now, so the text style must be set before the ruler is
  // drawn.
  GetFontInfo(&info);
  DrawTickRuler(r, 4, info.descent, format);
}

// ---- TSequenceCorridorView ----

template <typename F>
void TSequenceCorridorView::ForEachShown(F&& f) const {
  // Rows count shown entries only: with entry 3 of 4 hidden, indexes 1, 2 and 4 get rows 1, 2 and
  // 3. The callback returns false to end the scan early.
  const TSequenceTree& tree = NeedTree();
  int32_t row = 0;
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if ((tree.Flags(i) & kTreeShown) != 0)
      if (!f(i, ++row)) return;
}

// While one of these lives, row lookups use tables instead of scanning the tree for each sequence
// drawn. Entries must not be added, removed, shown or hidden meanwhile, because the tables are not
// refreshed. A null pane is allowed.
TSequenceCorridorView::CFrozenRows::CFrozenRows(const TSequenceCorridorView* pane) : fPane(pane) {
  if (fPane != nullptr) ++fPane->fFrozen;
}

TSequenceCorridorView::CFrozenRows::~CFrozenRows() {
  // Freezes nest, as when DrawContent calls HighlightPane; only the last one to end drops the
  // tables. The longest length goes back to -1 because 0 is a real length.
  if (fPane == nullptr || --fPane->fFrozen > 0) return;
  fPane->fRowOfIndex.clear();
  fPane->fIndexOfRow.clear();
  fPane->fKeptLongest = -1;
}

void TSequenceCorridorView::KeepRows() const {
  // Slot 0 of both tables is a filler, so they are non-empty once built, even for an empty tree.
  // With entry 3 of 4 hidden, the row table holds 0, 1, 2, 0, 3 and the index table 0, 1, 2, 4.
  if (!fIndexOfRow.empty() || !fRowOfIndex.empty()) return;
  const TSequenceTree& tree = NeedTree();
  fRowOfIndex.assign(size_t(tree.GetCount()) + 1, 0);
  fIndexOfRow.assign(1, 0);
  ForEachShown([&](int32_t index, int32_t row) {
    fRowOfIndex[size_t(index)] = row;
    fIndexOfRow.push_back(index);
    return true;
  });
}

int32_t TSequenceCorridorView::ShownRowCount() const {
  const TSequenceTree* tree = GetTree();
  if (tree == nullptr) return 0;
  if (fFrozen == 0) return tree->CountEntries(kTreeShown);
  KeepRows();
  return int32_t(fIndexOfRow.size()) - 1;
}

int32_t TSequenceCorridorView::LongestShownLength() const {
  const TSequenceTree* tree = GetTree();
  if (tree == nullptr) return 0;
  if (fFrozen == 0) return tree->MaxLength(kTreeShown);
  if (fKeptLongest < 0) fKeptLongest = tree->MaxLength(kTreeShown);
  return fKeptLongest;
}

// Gives 0 for a hidden entry or an index outside the tree; callers take that as "no row".
int32_t TSequenceCorridorView::IndexToRow(int32_t treeIndex) const {
  if (fFrozen > 0) {
    KeepRows();
    return treeIndex >= 1 && size_t(treeIndex) < fRowOfIndex.size() ? fRowOfIndex[size_t(treeIndex)] : 0;
  }
  int32_t found = 0;
  ForEachShown([&](int32_t index, int32_t row) {
    if (index == treeIndex) found = row;
    // Stops at the first shown entry at or past the wanted one. If that entry lies past it, the
    // wanted one is hidden and the answer stays 0.
    return index < treeIndex;
  });
  return found;
}

int32_t TSequenceCorridorView::RowToIndex(int32_t wanted) const {
  int32_t found = 0;
  if (wanted < 1) return 0;
  if (fFrozen > 0) {
    KeepRows();
    return size_t(wanted) < fIndexOfRow.size() ? fIndexOfRow[size_t(wanted)] : 0;
  }
  ForEachShown([&](int32_t index, int32_t row) {
    if (row == wanted) found = index;
    return row < wanted;
  });
  return found;
}

CorridorGeometry TSequenceCorridorView::GetGeometry() const {
  CorridorGeometry g;
  const TSequenceFormat* format = GetFormat();
  const TSequenceTree* tree = GetTree();
  // Without a format the pane still gets a usable layout of 100 residues a line and rows 9 pixels
  // high.
  g.residuesPerLine = format != nullptr ? format->residuesPerLine : 100;
  Require(g.residuesPerLine > 0);
  g.rowHeight = format != nullptr ? format->lineHeight : 9;
  g.rowCount = tree != nullptr ? ShownRowCount() : 0;
  // With two or more rows a line is one pixel taller, which leaves room for its separator: 3 rows
  // of 12 pixels make 37.
  g.lineHeight = g.rowCount * g.rowHeight + (g.rowCount > 1 ? 1 : 0);
  const int32_t longest = tree != nullptr ? LongestShownLength() : 0;
  // Rounds up to whole lines: at 50 residues a line, 100 residues take 2 lines and 101 take 3.
  // When nothing has residues one line remains, so empty sequences keep their rows.
  g.lineCount = longest <= 0 ? 1 : (longest - 1) / g.residuesPerLine + 1;
  g.width = GetSize().h;
  return g;
}

VRect TSequenceCorridorView::VisibleExtent() const {
  VRect visible;
  return GetVisibleRect(visible) ? visible : VRect{};
}

void TSequenceCorridorView::GetVisibleLines(int32_t& first, int32_t& last) const {
  // Lines start at 1, so 0 means there are none; GetVisibleResidueRange relies on this.
  first = last = 0;
  if (NeedTree().GetCount() == 0) return;
  const CorridorGeometry g = GetGeometry();
  const VRect visible = VisibleExtent();
  first = g.HitTest(visible.top).line;
  last = g.HitTest(visible.bottom).line;
}

void TSequenceCorridorView::GetVisibleRows(int32_t line, int32_t& first, int32_t& last) const {
  first = last = 0;
  if (NeedTree().GetCount() == 0) return;
  const CorridorGeometry g = GetGeometry();
  const VRect visible = VisibleExtent();
  const CorridorHit top = g.HitTest(visible.top);
  const CorridorHit bottom = g.HitTest(visible.bottom);
  if (line < top.line || line > bottom.line) return;
  first = line == top.line ? top.row : 1;
  last = line == bottom.line ? bottom.row : g.rowCount;
}

ResidueSpan TSequenceCorridorView::GetVisibleResidueRange() const {
  int32_t first = 0, last = 0;
  GetVisibleLines(first, last);
  if (first == 0) return {};
  const CorridorGeometry g = GetGeometry();
  return ResidueSpan{g.LineResidueRange(first).start, g.LineResidueRange(last).end};
}

VRect TSequenceCorridorView::GetSequenceBounds(int32_t treeIndex) const {
  const CorridorGeometry g = GetGeometry();
  // With every shown sequence empty no line holds residues: there is nothing to bound.
  if (g.residuesPerLine <= 0) return {};
  const int32_t row = IndexToRow(treeIndex);
  const TSequence* sequence = treeIndex >= 1 && treeIndex <= NeedTree().GetCount() ? GetTree()->SequenceAt(treeIndex) : nullptr;
  if (row == 0 || sequence == nullptr) return {};
  // An empty sequence still occupies its first row. The division gives 1 for it by rounding
  // towards zero, except at one residue a line, where it gives 0 and the maximum is needed.
  const int32_t lines = std::max(1, (sequence->GetLength(0) - 1) / g.residuesPerLine + 1);
  // The box runs from the first row to the last, so for a sequence of several lines it also covers
  // other sequences' rows in between.
  return Union(g.RowRect(1, row), g.RowRect(lines, row));
}

// ---- Drawing ----

void TSequenceCorridorView::DrawContent(const VRect& area) {
  // Each DrawSequence looks up its row and the geometry again; without the freeze every one of
  // those calls would scan the whole tree.
  CFrozenRows frozen(this);
  RowTextStyle style;
  GetRowTextStyle(0, style);
  ApplyRowTextStyle(style);
  ForEachShown([&](int32_t index, int32_t) {
    DrawSequence(index, area);
    return true;
  });
  DrawLineSeparators(area);
  TSequenceEditorView* editor = GetEditorView();
  if (editor != nullptr && !editor->IsPrinting())
    if (TStdPrintHandler* handler = editor->GetPrintHandler(); handler != nullptr && handler->GetShowBreaks())
      DrawPageBreaks(GetGeometry());
  // The selection shows over what was drawn.
  HighlightPane(hlOff, hlOn);
}

void TSequenceCorridorView::DrawPageBreaks(const CorridorGeometry& g) {
  CPenAndColorsSaver saver;
  ForeColor(blackColor);
  const int32_t pages = std::max(1, g.PageCount());
  const VRect visible = VisibleExtent();
  for (int32_t page = 1; page <= pages; ++page) {
    const VRect p = g.PageRect(page);
    // Pages run downwards: those ending above the view are skipped, and the first whose two-pixel
    // stripe starts below it ends the loop.
    if (p.bottom < visible.top) continue;
    if (p.bottom - 2 > visible.bottom) break;
    const Rect stripe = ViewToQDRect(VRect{p.bottom - 2, p.left, p.bottom, p.right});
    FillRect(&stripe, &kPageBreakPattern);
  }
}

void TSequenceCorridorView::DrawSequence(int32_t treeIndex, const VRect& area) {
  const TSequence* sequence = NeedTree().SequenceAt(treeIndex);
  if (sequence == nullptr) return;
  const int32_t length = sequence->GetLength(0);
  const int32_t row = IndexToRow(treeIndex);
  const CorridorGeometry g = GetGeometry();
  CorridorLineWalk walk;
  for (walk.Start(g, area.top, area.bottom, true); !walk.Done(); walk.Next()) {
    const ResidueSpan line = walk.CurrentResidueRange();
    // The lines are counted for the longest shown sequence, so a shorter one is cut at its own
    // length.
    const int32_t end = std::min(length, line.end);
    if (end < line.start) break;  // the sequence ended before this line
    const VRect r = g.RowRect(walk.Current(), row);
    if (!Meets(r, area)) continue;
    try {
      DrawSegment(r, treeIndex, line.start, end);
    } catch (const CException_AC& failure) {
      // Printed pages fail whole; on the screen the segment stays blank and the others are drawn.
      TSequenceEditorView* editor = GetEditorView();
      // Without an editor there is nobody to tell, so the failure is passed on as it is in
      // printing.
      if (editor == nullptr || editor->IsPrinting()) throw;
      editor->TellDrawingFailure(failure);
    }
  }
}

// Draws nothing by itself; a pane overrides it to draw one sequence's part of one line, given the
// row's rectangle, the tree index and the first and last residue positions.
void TSequenceCorridorView::DrawSegment(const VRect&, int32_t, int32_t, int32_t) {}

void TSequenceCorridorView::DrawLineSeparators(const VRect& area) {
  const CorridorGeometry g = GetGeometry();
  CorridorLineWalk walk;
  for (walk.Start(g, area.top, area.bottom, true); !walk.Done(); walk.Next())
    DrawLineSeparator(walk.Current(), walk.CurrentLineRect());
}

void TSequenceCorridorView::DrawLineSeparator(int32_t, const VRect& band) {
  // A single row has no separator, matching GetGeometry, which adds the extra pixel only from two
  // rows on.
  if (GetGeometry().rowCount < 2) return;
  CPenAndColorsSaver saver;
  Pattern light{};
  GetQDGlobalsLightGray(&light);
  PenNormal();
  PenPat(&light);
  ForeColor(blackColor);
  const Rect r = ViewToQDRect(VRect{band.bottom - 1, band.left, band.bottom, band.right});
  MoveTo(r.left, r.top);
  // The QuickDraw pen hangs to the right of its point, so the line ends one short of the edge to
  // stay inside the band.
  LineTo(int16_t(r.right - 1), r.top);
}

// ---- Highlight ----

template <typename F>
void TSequenceCorridorView::ForEachVisibleRowRect(int32_t treeIndex, F&& f) const {
  // A hidden sequence has no row and is passed over, so InvalidateSequence does nothing for an
  // entry that has already been hidden.
  const int32_t row = IndexToRow(treeIndex);
  if (row == 0) return;
  const CorridorGeometry g = GetGeometry();
  const VRect visible = VisibleExtent();
  CorridorLineWalk walk;
  for (walk.Start(g, visible.top, visible.bottom, true); !walk.Done(); walk.Next()) {
    const VRect r = walk.CurrentRowRect(row);
    if (Meets(r, visible)) f(r);
  }
}

void TSequenceCorridorView::HighlightSequence(int32_t treeIndex, HLState from, HLState to) {
  ForEachVisibleRowRect(treeIndex, [&](const VRect& r) { DrawRowHighlight(r, from, to); });
}

void TSequenceCorridorView::DrawRowHighlight(const VRect& rowRect, HLState from, HLState to) {
  PaintHighlight(*this, rowRect, from, to);
}

// Works from the selection flags as they are now. To take a highlight off, call it before the
// flags or the layout change, or other rows than the lit ones are painted.
void TSequenceCorridorView::HighlightPane(HLState from, HLState to) {
  CFrozenRows frozen(this);
  if (IsPaneActive()) DrawPaneHighlight(from, to);
  ForEachShown([&](int32_t index, int32_t) {
    if ((GetTree()->Flags(index) & kTreeSelected) != 0) HighlightSequence(index, from, to);
    return true;
  });
}

void TSequenceCorridorView::InvalidateSequence(int32_t treeIndex) {
  ForEachVisibleRowRect(treeIndex, [&](const VRect& r) { InvalidateVRect(r); });
}

// ---- Frame and scrolling ----

VRect TSequenceCorridorView::ComputeFrame() const {
  VRect frame = GetFrame();
  frame.bottom = frame.top + GetGeometry().ContentHeight();
  return frame;
}

void TSequenceCorridorView::AdjustFrame(bool invalidate) {
  // The frame is set first, so that the scroller limits are worked out with the new height.
  SetFrame(ComputeFrame(), invalidate);
  TView::UpdateScrollerLimits(invalidate);
}

void TSequenceCorridorView::RevealSelectedSequences(bool redraw) {
  const CorridorGeometry g = GetGeometry();
  if (g.residuesPerLine <= 0) return;
  VRect all;
  int32_t firstTop = INT32_MAX, lastTop = INT32_MIN;
  ForEachShown([&](int32_t index, int32_t) {
    if ((GetTree()->Flags(index) & kTreeSelected) == 0) return true;
    const VRect bounds = GetSequenceBounds(index);
    if (bounds.IsEmpty()) return true;
    all = Union(all, bounds);
    firstTop = std::min(firstTop, bounds.top);
    lastTop = std::max(lastTop, bounds.top);
    return true;
  });
  if (all.IsEmpty()) return;
  // The whole selection may be taller than the view, so the part that has to show reaches from the
  // top of the first selected row to the bottom of the last one's first line. With rows of 12
  // pixels and tops at 24 and 60 that is 48 pixels.
  RevealRect(all, VPoint{lastTop + g.rowHeight - firstTop, all.Width()}, redraw);
}

void TSequenceCorridorView::GetScrollAnchor(int32_t& offset, int32_t& row, int32_t& line) const {
  offset = row = line = 0;
  const CorridorGeometry g = GetGeometry();
  if (g.rowCount == 0) return;
  const int32_t top = VisibleExtent().top;
  const CorridorHit hit = g.HitTest(top);
  line = hit.line;
  row = hit.row;
  // Remembers how far the view cuts into its top row: a view starting at 53 over a row starting at
  // 48 gives 5. Line and row keep their meaning when the row height changes, which a pixel
  // position would not.
  offset = top - g.RowRect(line, row).top;
}

void TSequenceCorridorView::RestoreScrollAnchor(int32_t offset, int32_t row, int32_t line) {
  const CorridorGeometry g = GetGeometry();
  // Zeros are what GetScrollAnchor leaves when there were no rows, so there is no place to return
  // to.
  if (row == 0 || line == 0 || g.rowCount == 0) return;
  TScroller* scroller = GetScroller(true);
  if (scroller == nullptr) return;
  // Fewer rows may be shown than when the anchor was taken; the last one then stands in.
  const int32_t top = g.RowRect(line, std::min(row, g.rowCount)).top + offset;
  scroller->ScrollTo(VPoint{std::max(0, top), scroller->GetTranslation().h}, true);
}

// ---- Clicks and cursor ----

bool TSequenceCorridorView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint&) {
  HandleRowClick(where, event);
  return true;
}

void TSequenceCorridorView::HandleRowClick(const VPoint& where, TToolboxEvent* event) {
  TSequenceEditorView* editor = GetEditorView();
  if (editor == nullptr || GetTree() == nullptr) return;
  // Panes are made inactive before the selector is posted, so a row selection does not start
  // beside an active pane.
  editor->DeactivatePanes(true);
  const bool shift = event != nullptr && event->IsShiftKeyPressed();
  const bool command = event != nullptr && event->IsCommandKeyPressed();
  const bool option = event != nullptr && event->IsOptionKeyPressed();
  PostCommand(new TSequenceSelector(this, editor, where, shift, command, option));
}

bool TSequenceCorridorView::CanDragRows() const {
  // Called only for its check; dragging needs at least two entries, or there is no other place to
  // drop a row.
  NeedFormat();
  return NeedTree().GetCount() > 1;
}

int16_t TSequenceCorridorView::GetPaneCursorId(const VPoint& where) const {
  // Tree and format are tested first because CanDragRows requires both, and a cursor may be asked
  // for before the pane has them.
  if (GetTree() != nullptr && GetFormat() != nullptr && CanDragRows() && (GetCurrentKeyModifiers() & optionKey) != 0)
    return kRowDragCursor;
  return TDocumentView::GetCursorId(where);
}
