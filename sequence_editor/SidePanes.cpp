/*
 * Draws the columns beside the residue pane, their headers, the overview strip and the ruler, and
 * turns clicks in them into selection, scrolling or events. The columns share the file-local label
 * helpers, and read and store their justification in the pane's format. The overview treats all
 * shown sequences as a single line as long as the longest; drawing, hit testing and its marker
 * rest on that scale, which GetGeometry refreshes. The marker is framed in exclusive-or mode, so
 * its rectangles must not change between drawing it and erasing it.
 */
#include "sequence_editor/SidePanes.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/framework/Events.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/ResidueRenderer.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "ui/ColorState.h"
#include "ui/DrawingUtilities.h"
#include "ui/FormatString.h"

namespace {

constexpr int16_t kRightJustified = -1;
// In overview pixels: a marker edge this near the strip's edge is moved onto it, and a marker
// piece no taller than this is left out.
constexpr int32_t kMarkerSnap = 3;
constexpr int32_t kOverviewRowHeight = 8;
constexpr int32_t kOverviewMinimumHeight = 48;

int32_t ShownCount(const TSequenceTree& tree) { return tree.CountEntries(kTreeShown); }

// Rows with their label on every line only when several sequences are shown; otherwise on the
// first line alone.
bool LabelledLine(const TSequenceTree& tree, int32_t first, int32_t end) {
  // The first line is labelled even for an empty sequence, where first and end are both 0. A later
  // line needs a residue of its own, so the blank lines after a short sequence's end stay
  // unlabelled.
  return first == 0 || (first < end && ShownCount(tree) >= 2);
}

// Measures with the port's current font, so the caller must have applied the row's text style
// before. The text comes by value, and shortening it leaves the caller's string as it was.
void DrawRowLabel(TSequencePartView& pane, const VRect& rowRect, Str255 text, uint32_t decoration,
                  int16_t justification) {
  const TSequenceFormat& format = pane.NeedFormat();
  VRect inset = rowRect;
  inset.left += 4;
  inset.right -= 4;
  // A row of 8 pixels or less has nothing left between the two margins and gets no label.
  if (inset.IsEmpty()) return;
  const Rect r = pane.ViewToQDRect(inset);
  const bool outline = pane.GetOutlinePreferred();
  if (StringWidth(text) > r.right - r.left)
    TruncateStringToWidth(text, int16_t(r.right - r.left), justification != kRightJustified, outline);
  DrawJustifiedString(text, r, format.ascent, justification, decoration, outline);
}

// Tree indices start at 1. An index outside the tree, or an entry without a sequence, fails the
// Require instead of being dereferenced.
TSequence& SequenceOfIndex(const TSequenceTree& tree, int32_t index) {
  Require(index >= 1 && index <= tree.GetCount() && tree.SequenceAt(index) != nullptr);
  return *tree.SequenceAt(index);
}

// The justification attribute (13) of a format value as a menu index; false when absent or mixed.
bool JustificationOf(const TFormatString* format, int32_t& index) {
  if (format == nullptr) return false;
  uint8_t value = 0;
  bool hasValue = false;
  // On failure the index is left untouched, so callers must test the result before they use it.
  if (!format->GetAttribute(kFormatJustification, 1, &value, hasValue) || !hasValue) return false;
  // A stored value above 4 is taken as 4, the last menu index.
  index = std::min<int32_t>(value, 4);
  return true;
}

void PutJustification(TFormatString& format, int32_t index) {
  // Limited before the conversion to a byte: -1 becomes 0 here, whereas a bare conversion would
  // make it 255.
  const uint8_t value = uint8_t(std::clamp(index, 0, 4));
  format.SetAttribute(kFormatJustification, 1, &value);
}

}  // namespace

// ---- Drawing the columns ----

void DrawSequenceName(TSequencePartView& pane, const VRect& rowRect, int32_t index, int32_t first, int32_t end,
                      uint32_t decoration, int16_t justification) {
  const TSequenceTree& tree = pane.NeedTree();
  pane.NeedFormat();
  if (!LabelledLine(tree, first, end)) return;
  DrawRowLabel(pane, rowRect, SequenceOfIndex(tree, index).GetName(), decoration, justification);
}

void DrawSequenceNumber(TSequencePartView& pane, const VRect& rowRect, int32_t index, int32_t first, int32_t end,
                        uint32_t decoration, int16_t justification) {
  const TSequenceTree& tree = pane.NeedTree();
  pane.NeedFormat();
  // Unlike the name, the number stands on later lines even when a single sequence is shown, since
  // it differs from line to line. Lines past the sequence's end are left blank, and the first line
  // is numbered even when the sequence is empty.
  if (first != 0 && first >= end) return;
  const TSequence& sequence = SequenceOfIndex(tree, index);
  DrawRowLabel(pane, rowRect, std::to_string(sequence.IndexToNumber(first)), decoration, justification);
}

void DrawIndexMark(TSequencePartView& pane, const VRect& rowRect, int32_t index, int32_t first, int32_t end) {
  const TSequenceTree& tree = pane.NeedTree();
  pane.NeedFormat();
  if (!LabelledLine(tree, first, end)) return;
  Require(index >= 1 && index <= tree.GetCount());
  const int32_t side = IndexMarkSide(rowRect.Width(), rowRect.Height());
  // A column too narrow or a row too low for a circle shows none.
  if (side <= 0) return;
  Rect mark = pane.ViewToQDRect(rowRect);
  // The 6 is the 4 pixel margin plus the 2 pixel inset. FittingWidth counts the same 6 on both
  // sides, so the two must change together.
  mark.left = int16_t(mark.left + 6);
  mark.top = int16_t(mark.top + 2);
  mark.right = int16_t(mark.left + side);
  mark.bottom = int16_t(mark.top + side);
  // Each level moves the circle by its own width: with a side of 12, an entry at depth 2 is drawn
  // 24 pixels further right than one at depth 0.
  OffsetRect(&mark, int16_t(tree.Depth(index) * side), 0);
  CPenAndColorsSaver saver;
  PenNormal();
  ForeColor(blackColor);
  FrameOval(&mark);
  if (!tree.HasChildren(index)) return;
  // One pixel smaller all round, so that the fill leaves the black outline standing.
  InsetRect(&mark, 1, 1);
  Pattern fill{};
  if (tree.IsExpanded(index)) GetQDGlobalsGray(&fill);
  else GetQDGlobalsBlack(&fill);
  PenPat(&fill);
  PaintOval(&mark);
}

// A row 40 wide and 16 high gives min(32, 16) - 4 = 12. The result is zero or negative for a width
// up to 12 or a height up to 4, and callers must test for that.
int32_t IndexMarkSide(int32_t rowWidth, int32_t rowHeight) { return std::min(rowWidth - 8, rowHeight) - 4; }

// ---- Name and number columns ----

int16_t TLabelColumnView::GetRowTextStyle(int32_t index, RowTextStyle& style) const {
  const int16_t size = TSequenceCorridorView::GetRowTextStyle(index, style);
  // The format holds a menu index, not a drawing constant, so it is converted here. It replaces
  // whatever justification the inherited style brought, and must therefore be set after the
  // inherited call.
  style.justification = MenuIndexToJustification(int16_t(Justification(NeedFormat())));
  return size;
}

void TLabelColumnView::DrawSegment(const VRect& rowRect, int32_t index, int32_t first, int32_t end) {
  RowTextStyle style;
  GetRowTextStyle(index, style);
  CPenAndColorsSaver saver;
  ApplyRowTextStyle(style);
  DrawLabel(rowRect, index, first, end, style.decoration, style.justification);
}

void TLabelColumnView::GetSelectionFormat(TFormatString& format, int16_t) {
  if (GetFormat() != nullptr) PutJustification(format, Justification(*GetFormat()));
}

void TLabelColumnView::ApplyFormat(const TFormatString* format, int16_t, bool redraw) {
  int32_t index = 0;
  if (GetFormat() == nullptr || !JustificationOf(format, index)) return;
  // Justification returns a reference into the format, so this assignment changes the format
  // itself and not a copy.
  Justification(*GetFormat()) = index;
  if (redraw) ForceRedraw();
}

void TLabelColumnView::HandleRowClick(const VPoint& where, TToolboxEvent* event) {
  // The first click of a pair arrives with a count of 1 and takes the ordinary path below, so the
  // row has had its normal click before the details open. Without an event or an editor the
  // ordinary path is taken too.
  if (TSequenceEditorView* editor = GetEditorView(); editor != nullptr && event != nullptr && event->fClickCount > 1)
    editor->ShowSequenceDetails(DetailField());
  else
    TSequenceCorridorView::HandleRowClick(where, event);
}

TSequenceNameView::~TSequenceNameView() = default;

// Returned by reference because the base class both reads the value and assigns to it through this
// one method.
int32_t& TSequenceNameView::Justification(TSequenceFormat& format) const { return format.nameJustification; }

void TSequenceNameView::DrawLabel(const VRect& rowRect, int32_t index, int32_t first, int32_t end, uint32_t decoration,
                                  int16_t justification) {
  DrawSequenceName(*this, rowRect, index, first, end, decoration, justification);
}

TSequenceNumberView::~TSequenceNumberView() = default;

int32_t& TSequenceNumberView::Justification(TSequenceFormat& format) const { return format.numberJustification; }

void TSequenceNumberView::DrawLabel(const VRect& rowRect, int32_t index, int32_t first, int32_t end,
                                    uint32_t decoration, int16_t justification) {
  DrawSequenceNumber(*this, rowRect, index, first, end, decoration, justification);
}

// ---- Index column ----

TSequenceIndexView::~TSequenceIndexView() = default;

void TSequenceIndexView::DrawSegment(const VRect& rowRect, int32_t index, int32_t first, int32_t end) {
  DrawIndexMark(*this, rowRect, index, first, end);
}

// Finds the width by repeated measuring, as the circle's side depends on the width and the width
// on the side. With rows 16 high, a width of 20 and a deepest level of 1, the side is 8 and 28 is
// needed; at 28 the side is 12 and 36 is needed; at 36 the side stays 12, so 36 is the answer.
int32_t TSequenceIndexView::FittingWidth() const {
  const TSequenceTree* tree = GetTree();
  const int32_t width = GetFrame().Width();
  if (tree == nullptr || GetFormat() == nullptr) return width;
  int32_t deepest = -1;
  // Entries that are not shown do not count, so a deep branch hidden in the tree does not widen
  // the column.
  for (int32_t i = 1; i <= tree->GetCount(); ++i)
    if (TreeFilterMatches(tree->Flags(i), kTreeShown)) deepest = std::max<int32_t>(deepest, tree->Depth(i));
  // Still -1 when no entry is shown, and 0 when all shown ones are at the top level; either way no
  // indentation needs room.
  if (deepest <= 0) return width;
  // A wider column may give a larger mark (up to the row's height): measured again at the width
  // found until it holds.
  const int32_t rowHeight = GetGeometry().rowHeight;
  int32_t fitting = width;
  for (int pass = 0; pass < 4; ++pass) {
    const int32_t side = IndexMarkSide(fitting, rowHeight);
    if (side <= 0) return width;
    // Left inset, one circle for each level from 0 to the deepest, and the right inset.
    const int32_t needed = 6 + (deepest + 1) * side + 6;
    if (needed <= fitting) break;
    fitting = needed;
  }
  return fitting;
}

void TSequenceIndexView::HandleRowClick(const VPoint& where, TToolboxEvent* event) {
  TSequenceEditorView* editor = GetEditorView();
  if (editor == nullptr || event == nullptr || event->fClickCount <= 1) {
    TSequenceCorridorView::HandleRowClick(where, event);
    return;
  }
  TSequenceTree& tree = NeedTree();
  const int32_t index = RowToIndex(GetGeometry().HitTest(where.v).row);
  // Index 0 means that the click hit no row. An entry without children has nothing to open or
  // close.
  if (index == 0 || !tree.HasChildren(index)) return;
  int32_t offset = 0, row = 0, line = 0;
  // Read while the old rows are still laid out. Collapsing or expanding changes the number of
  // rows, so the position is put back only after the panes have been arranged anew.
  GetScrollAnchor(offset, row, line);
  if (tree.IsExpanded(index)) tree.Collapse(index);
  else tree.Expand(index);
  editor->ForceRedraw();
  editor->RelayoutPanes();
  RestoreScrollAnchor(offset, row, line);
}

// ---- Headers ----

void THeaderView::AdjustHeight(bool invalidate) {
  if (GetFormat() == nullptr) return;
  VRect frame = GetFrame();
  frame.bottom = frame.top + GetFormat()->lineHeight + 4;
  SetFrame(frame, invalidate);
}

bool THeaderView::HandleMouseDown(const VPoint&, TToolboxEvent*, const VPoint&) {
  // The place of the press does not matter: the subclass's event number alone tells the receiver
  // which header was hit.
  DispatchEvent(ClickEvent(), this, nullptr);
  return true;
}

TIndexHeaderView::~TIndexHeaderView() = default;
EventNumber TIndexHeaderView::ClickEvent() const { return kIndexHeaderClickEvent; }
TNumberHeaderView::~TNumberHeaderView() = default;
EventNumber TNumberHeaderView::ClickEvent() const { return kNumberHeaderClickEvent; }
TNameHeaderView::~TNameHeaderView() = default;
EventNumber TNameHeaderView::ClickEvent() const { return kNameHeaderClickEvent; }

void TNameHeaderView::SetTitle(const std::string& title, bool redraw) {
  // Drawing passes the title on as a Str255, which holds no more than 255 characters.
  fTitle = title.substr(0, 255);
  if (!redraw) return;
  ForceRedraw();
  // Shows the new text at once instead of at the next regular update.
  if (TWindow* window = GetWindow()) window->UpdateNow();
}

void TNameHeaderView::Draw(const VRect&) {
  if (fTitle.empty() || GetFormat() == nullptr || GetTree() == nullptr) return;
  RowTextStyle style;
  // Index 0 is no tree entry, as those start at 1: the header asks for a style that belongs to no
  // sequence.
  GetRowTextStyle(0, style);
  ApplyRowTextStyle(style);
  DrawRowLabel(*this, GetExtent(), fTitle, style.decoration, style.justification);
}

// ---- The overview strip ----

TSequenceOverView::~TSequenceOverView() = default;

// Besides returning the geometry this refreshes fLongest, which is mutable for that reason.
// DrawSegment uses the value left by the latest call, while OverviewResidueAt and RefreshMarker
// call this first to have a current one.
CorridorGeometry TSequenceOverView::GetGeometry() const {
  CorridorGeometry g;
  const TSequenceTree* tree = GetTree();
  g.rowCount = tree != nullptr ? ShownRowCount() : 0;
  g.rowHeight = kOverviewRowHeight;
  g.width = GetSize().h;
  fLongest = tree != nullptr ? LongestShownLength() : 0;
  g.residuesPerLine = fLongest;  // every sequence fits one line
  g.lineCount = 1;
  // All rows make up the one line: five sequences give 5 * 8 + 4 = 44 pixels.
  g.lineHeight = g.rowCount * kOverviewRowHeight + 4;
  g.linesPerPage = 1;
  return g;
}

VRect TSequenceOverView::ComputeFrame() const {
  VRect frame = GetFrame();
  frame.bottom = frame.top + GetGeometry().ContentHeight();
  // The pane is at least as tall as its scroller, so the space below a few rows still belongs to
  // it and receives clicks.
  if (TScroller* scroller = GetScroller(true)) frame.bottom = std::max(frame.bottom, frame.top + scroller->GetSize().v);
  return frame;
}

void TSequenceOverView::GetSizeLimits(VPoint& minimum, VPoint& maximum) const {
  TSequenceCorridorView::GetSizeLimits(minimum, maximum);
  // Few rows need no more than their own height: five give 44, while ten would need 84 and are
  // held to 48, the rest being reached by scrolling.
  minimum.v = std::min(GetGeometry().lineHeight, kOverviewMinimumHeight);
}

void TSequenceOverView::EnsureMinimumHeight() {
  TScroller* scroller = GetScroller(true);
  if (scroller == nullptr) return;
  VPoint minimum, maximum;
  GetSizeLimits(minimum, maximum);
  // Only ever grows the scroller. The event below is sent just when the size changed, so a strip
  // already tall enough causes no new arrangement.
  if (scroller->GetSize().v >= minimum.v) return;
  scroller->Resize(VPoint{minimum.v, scroller->GetSize().h}, false);
  DispatchEvent(kArrangePanesEvent, this, nullptr);
}

void TSequenceOverView::RedrawNow() {
  ForceRedraw();
  if (TWindow* window = GetWindow()) window->UpdateNow();
}

void TSequenceOverView::DrawContent(const VRect& area) {
  // The marker is drawn afresh over what is drawn now.
  fMarkerShown = false;
  TSequenceCorridorView::DrawContent(area);
  // An empty list means that the marker was dropped by ResiduePaneMoved without redrawing, or
  // never worked out, so it is computed now.
  if (fMarker.empty()) RefreshMarker();
  // FrameMarker flips this flag, so it has to be false here for the flag to end up true once the
  // frame is drawn.
  fMarkerShown = false;
  FrameMarker();
}

void TSequenceOverView::DrawSegment(const VRect& rowRect, int32_t index, int32_t first, int32_t end) {
  // An empty sequence gets no bar, and the test on fLongest keeps the divisions below from
  // dividing by zero.
  if (first >= end || fLongest <= 0) return;
  RowTextStyle style;
  GetRowTextStyle(index, style);
  CPenAndColorsSaver saver;
  ApplyRowTextStyle(style);
  VRect bar = rowRect;
  bar.top += 1;
  bar.bottom -= 1;
  bar.left += 4;
  bar.right -= 4;
  // The products below are taken in 64 bits: 100,000,000 residues times 200 pixels would overflow
  // 32. With 200 pixels and a longest sequence of 1000, one of 500 residues gets a bar of 100
  // pixels.
  const uint64_t d = uint64_t(std::max(0, bar.Width()));
  const int32_t x0 = bar.left + int32_t(uint64_t(first) * d / uint64_t(fLongest));
  const int32_t x1 = x0 + int32_t(uint64_t(end) * d / uint64_t(fLongest));
  const Rect r = ViewToQDRect(bar);
  const Rect ends = ViewToQDRect(VRect{bar.top, x0, bar.bottom, x1});
  // The top of a line two pixels thick: for a bar from 1 to 7 this is 3, so the line fills pixels
  // 3 and 4, with two free above and two below.
  const int16_t middle = int16_t((r.top + r.bottom - 2) / 2);
  PenNormal();
  PenSize(1, 2);
  MoveTo(ends.left, middle);
  // The QuickDraw pen hangs to the right of its position, so the last position is one before the
  // edge.
  LineTo(int16_t(ends.right - 1), middle);
  PenSize(1, 1);
  const TSequence& sequence = SequenceOfIndex(NeedTree(), index);
  // A sequence with the direction flag set has its upright stroke at the left and the arrow head
  // at the right; otherwise the two are mirrored.
  if (sequence.GetDirection()) {
    MoveTo(ends.left, r.top);
    LineTo(ends.left, int16_t(r.bottom - 2));
    DrawCursorImage(kArrowRightCursor, Point{middle, ends.right}, srcBic, srcOr);
  } else {
    DrawCursorImage(kArrowLeftCursor, Point{middle, ends.left}, srcBic, srcOr);
    MoveTo(int16_t(ends.right - 1), r.top);
    LineTo(int16_t(ends.right - 1), int16_t(r.bottom - 2));
  }
}

int32_t TSequenceOverView::OverviewResidueAt(int32_t x) const {
  // Must come before the test of fLongest, which this call brings up to date.
  const CorridorGeometry g = GetGeometry();
  if (fLongest <= 0) return 0;
  const int32_t w = g.LineRect(1).Width() - 8;
  if (w <= 0) return 0;
  // Positions in or beyond the margins count as the nearest end. With 200 pixels between the
  // margins and a longest sequence of 1000, x = 104 gives 100 * 1000 / 200 = 500, and x = 204 or
  // more gives 1000.
  const int32_t a = std::min(std::max(x - 4, 0), w);
  if (a == 0) return 0;
  return int32_t(uint64_t(a) * uint64_t(fLongest) / uint64_t(w));
}

// Builds one rectangle for each line of the residue pane that is in view: its left and right come
// from the line's residues, its top and bottom from how much of the line's height is visible. The
// list is cleared first, so an early return leaves no marker.
bool TSequenceOverView::RefreshMarker() {
  fMarker.clear();
  TSequenceEditorView* editor = GetEditorView();
  TSequenceCodonView* residues = editor != nullptr ? editor->GetResiduePane() : nullptr;
  const TSequenceTree* tree = GetTree();
  const CorridorGeometry g = GetGeometry();
  if (tree == nullptr || tree->GetCount() == 0 || fLongest <= 0 || residues == nullptr) return false;
  VRect band = g.LineRect(1);
  band.left += 4;
  band.right -= 4;
  const int64_t top = band.top, bottom = band.bottom, height = band.Height(), width = band.Width();
  const CorridorGeometry rg = residues->GetGeometry();
  VRect visible;
  if (!residues->GetVisibleRect(visible) || rg.lineHeight <= 0) return false;
  CorridorLineWalk walk;
  for (walk.Start(rg, visible.top, visible.bottom, true); !walk.Done(); walk.Next()) {
    const VRect line = walk.CurrentLineRect();
    int64_t markTop = line.top < visible.top ? top + height * (visible.top - line.top) / rg.lineHeight : top;
    if (markTop - top <= kMarkerSnap) markTop = top;
    // Likewise at the bottom: with 25 of 100 pixels hidden below, the mark ends at 40 * 75 / 100 =
    // 30 under the strip's top.
    int64_t markBottom = line.bottom > visible.bottom
                             ? top + height * (rg.lineHeight + visible.bottom - line.bottom) / rg.lineHeight
                             : bottom;
    if (bottom - markBottom <= kMarkerSnap) markBottom = bottom;
    if (markBottom - markTop <= kMarkerSnap) continue;
    const ResidueSpan span = walk.CurrentResidueRange();
    // A line that starts past the longest sequence has no place on the scale; one that merely ends
    // past it is cut at the longest length.
    if (span.start >= fLongest) continue;
    const int64_t s = span.start, e = std::min<int64_t>(fLongest, span.end);
    // One pixel is added on either side, so where one line's residues end at the start of the next
    // line's, the two rectangles overlap and unite without a seam.
    const int64_t left = band.left + uint64_t(width) * uint64_t(s) / uint64_t(fLongest) - 1;
    const int64_t right = band.left + uint64_t(width) * uint64_t(e) / uint64_t(fLongest) + 1;
    fMarker.push_back(VRect{int32_t(markTop), int32_t(left), int32_t(markBottom), int32_t(right)});
  }
  return !fMarker.empty();
}

// Draws the marker or erases it: in exclusive-or mode a second call with the same rectangles
// restores the pixels, and the flag records which state the screen is in. Calls must therefore
// come in pairs around anything that changes the list or the pixels below.
void TSequenceOverView::FrameMarker() {
  if (fMarker.empty()) return;
  CTempRegion region;
  for (const VRect& r : fMarker) {
    const Rect qd = ViewToQDRect(r);
    CTempRegion piece(qd);
    UnionRgn(region, piece, region);
  }
  // Widens the outline by one pixel left and right, and pulls it in by one at the top and bottom.
  InsetRgn(region, -1, 1);
  CPenAndColorsSaver saver;
  Pattern gray{};
  GetQDGlobalsGray(&gray);
  PenNormal();
  ForeColor(blackColor);
  PenPat(&gray);
  PenMode(patXor);
  FrameRgn(region);
  fMarkerShown = !fMarkerShown;
}

void TSequenceOverView::ResiduePaneMoved(bool redraw) {
  FocusSaver saver;
  if (redraw && Focus()) {
    // The old frame has to be erased before RefreshMarker replaces the rectangles, because erasing
    // needs the very ones it was drawn with.
    if (fMarkerShown) FrameMarker();
    fMarkerShown = false;
    RefreshMarker();
    FrameMarker();
    return;
  }
  // Drawn afresh at the next update.
  fMarker.clear();
  fMarkerShown = false;
}

void TSequenceOverView::HighlightSequence(int32_t index, HLState from, HLState to) {
  // Kept in a local because the first FrameMarker flips the flag. The marker is lifted while the
  // row's pixels change and then put back; otherwise a later exclusive-or would not erase it
  // cleanly.
  const bool shown = fMarkerShown;
  if (shown) FrameMarker();
  TSequenceCorridorView::HighlightSequence(index, from, to);
  if (shown) FrameMarker();
}

void TSequenceOverView::HandleRowClick(const VPoint& where, TToolboxEvent* event) {
  // The selector's constructor uses the editor without a test, so none may be made without one.
  if (GetEditorView() == nullptr) return;
  PostCommand(new TOverViewSelector(this, where, event));
}

// ---- TOverViewSelector ----

TOverViewSelector::TOverViewSelector(TSequenceOverView* pane, const VPoint& where, TToolboxEvent* event)
    : TTracker(121, pane, false, false, nullptr, pane, pane->GetScroller(true), where),
      fPane(pane),
      fPlain(event == nullptr || !(event->IsShiftKeyPressed() || event->IsCommandKeyPressed())) {
  // The row's sequence is selected as by a row click in the other panes; a drag here never
  // drags rows.
  TSequenceEditorView* editor = pane->GetEditorView();
  // Zero for a press outside the rows; a plain press there still clears the selection below.
  const int32_t index = pane->RowToIndex(pane->GetGeometry().HitTest(where.v).row);
  if (!fPlain) {
    // Shift acts like Command here: it toggles the one row and selects no range.
    if (index != 0) editor->SetSequenceSelected(index, (pane->NeedTree().Flags(index) & kTreeSelected) == 0, true);
  } else {
    editor->DeselectAllSequences(true);
    if (index != 0) editor->SetSequenceSelected(index, true, true);
  }
  editor->SelectionChanged();
}

// Runs for the press, the moves and the release alike, so a simple click scrolls too. The row is
// looked up anew each time: a drag onto another row reveals that sequence, while the selection
// stays as the press made it.
TTracker* TOverViewSelector::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool) {
  if (fPlain) {
    TSequenceEditorView* editor = fPane->GetEditorView();
    TSequenceCodonView* residues = editor != nullptr ? editor->GetResiduePane() : nullptr;
    const int32_t index = fPane->RowToIndex(fPane->GetGeometry().HitTest(next.v).row);
    if (residues != nullptr && index != 0) {
      residues->RevealResidue(index, fPane->OverviewResidueAt(next.h), true);
      // Draws the scrolled residues now, so that the pane keeps up with the mouse during the drag.
      if (TWindow* window = fPane->GetWindow()) window->UpdateNow();
    }
  }
  // Returning null ends the tracking.
  return phase == trackRelease ? nullptr : this;
}

// ---- The ruler ----

TSequenceRulerView::~TSequenceRulerView() = default;

VRect TSequenceRulerView::ComputeRulerFrame() const {
  VRect frame = GetFrame();
  if (const TSequenceFormat* format = GetFormat()) {
    frame.bottom = frame.top + format->lineHeight + 4;
    frame.right = frame.left + format->lineWidth + 8;
  }
  return frame;
}

void TSequenceRulerView::AdjustFrame(bool invalidate) {
  // The frame is set first, so that the scroller's limits are then updated with the ruler's new
  // width in place.
  SetFrame(ComputeRulerFrame(), invalidate);
  TView::UpdateScrollerLimits(invalidate);
}

void TSequenceRulerView::Draw(const VRect&) {
  const TSequenceFormat& format = NeedFormat();
  RowTextStyle style;
  GetRowTextStyle(0, style);
  // Set before the style is applied, so the ruler's own colour takes the place of the text colour.
  style.colour = format.rulerColor;
  CPenAndColorsSaver saver;
  ApplyRowTextStyle(style);
  DrawRuler(GetExtent());
}

bool TSequenceRulerView::HandleMouseDown(const VPoint&, TToolboxEvent*, const VPoint&) {
  DispatchEvent(kRulerClickEvent, this, nullptr);
  return true;
}

void TSequenceRulerView::GetSelectionFormat(TFormatString& format, int16_t) {
  if (GetFormat() == nullptr) return;
  const RGBColor& c = GetFormat()->rulerColor;
  // Each component goes out high byte first: a red of 0x1234 becomes 0x12, 0x34. ApplyFormat reads
  // the bytes in this same order, so the two must change together.
  const uint8_t bytes[6] = {uint8_t(c.red >> 8), uint8_t(c.red), uint8_t(c.green >> 8), uint8_t(c.green),
                            uint8_t(c.blue >> 8), uint8_t(c.blue)};
  format.SetAttribute(kFormatTextForeColor, 6, bytes);
}

void TSequenceRulerView::ApplyFormat(const TFormatString* format, int16_t, bool redraw) {
  if (GetFormat() == nullptr || format == nullptr) return;
  uint8_t b[6] = {};
  bool hasValue = false;
  // A selection without a single agreed colour leaves the ruler's colour as it is.
  if (!format->GetAttribute(kFormatTextForeColor, 6, b, hasValue) || !hasValue) return;
  GetFormat()->rulerColor = RGBColor{uint16_t(b[0] << 8 | b[1]), uint16_t(b[2] << 8 | b[3]), uint16_t(b[4] << 8 | b[5])};
  if (redraw) ForceRedraw();
}
