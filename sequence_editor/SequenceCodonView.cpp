/*
 * Maps points of a residue pane to sequence rows and residue positions and back, and on that
 * builds the pane's selections, drawing, clicks, keys and drags. Two selections are held here: a
 * block (some rows over a residue span) and a column range (a span over the rows), and where both
 * are tested the block comes first. The selection setters erase the old highlight, store the new
 * value, draw it, mark the residues in the tree and move the key target. The outline and the drop
 * caret are drawn in XOR, so each drawing has to be matched by one erasing at the same place. The
 * scroller at the end keeps the overview's marker in step with scrolling and resizing.
 */
#include "sequence_editor/SequenceCodonView.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "sequence_editor/SequenceClipboard.h"
#include "platform/core/Handles.h"
#include "platform/framework/DragDrop.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Events.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Controls.h"
#include "platform/gfx/QuickDraw.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/CorridorEditing.h"
#include "sequence_editor/ResidueRenderer.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SequenceProseView.h"
#include "sequence_editor/SidePanes.h"
#include "ui/ColorState.h"

namespace {

constexpr Pattern kPageBreakPattern{{0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99}};

// An empty rectangle counts as nothing, so that its zero edges do not stretch the result to the
// origin.
VRect Union(const VRect& a, const VRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return VRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

}  // namespace

TSequenceCodonView::~TSequenceCodonView() = default;

// The answer is a boundary between residues, as a caret needs, not a cell. With cells 10 wide,
// groups of 10 and a gap of 8, h = 139 gives x = 135: one whole group of 108 is passed (residue
// 10), 27 is left, cell 2 is hit, and 7 lies past its middle, so the offset in the line is 13.
ResidueHit TSequenceCodonView::HitTestResidue(const VPoint& where) const {
  const TSequenceFormat& format = NeedFormat();
  const CorridorGeometry g = GetGeometry();
  const CorridorHit hit = g.HitTest(where.v);
  ResidueHit result;
  result.treeIndex = RowToIndex(hit.row);
  const int32_t lineStart = g.LineResidueRange(std::max(hit.line, 1)).start;
  const int32_t perLine = format.residuesPerLine;
  // At least 1, because the position is divided by it below.
  const int32_t cell = std::max<int32_t>(format.cellWidth, 1);
  const bool grouped = format.grouping != 0 && format.groupSize > 0;
  // Without grouping the whole line acts as one group, so the group-end case below is reached only
  // past the last cell of the line.
  const int32_t group = grouped ? format.groupSize : perLine;
  int32_t residue = 0;
  // The residues begin 4 in from the pane's left edge; a point in that margin counts as the start
  // of the line.
  int32_t x = std::max(0, where.h - 4);
  if (grouped) {
    const int32_t groupWidth = format.groupSize * cell + format.groupGap;
    residue += format.groupSize * (x / groupWidth);
    x %= groupWidth;
  }
  const int32_t c = x / cell;
  if (c >= group) residue += group;  // in the gap after a group: the group's end
  else residue += c + (x - c * cell > (cell - 1) / 2 ? 1 : 0);
  // Stops at the line's end, but not at the sequence's: with 60 residues a line, a line starting
  // at 60 answers 60 to 120 even over a shorter row. DragWithin does its own limiting for that
  // reason.
  result.residue = lineStart + std::min(residue, perLine);
  return result;
}

VRect TSequenceCodonView::GetResidueRect(int32_t treeIndex, int32_t residue) const {
  const TSequenceFormat& format = NeedFormat();
  const CorridorGeometry g = GetGeometry();
  VRect r = g.RowRect(g.LineOfResidue(residue), IndexToRow(treeIndex));
  r.left = GetResidueX(format, residue);
  r.right = r.left + format.cellWidth;
  return r;
}

// A tree index of 0 means every row: the rectangle then spans from the first sequence's cell to
// the last one's in the residue's line. An empty tree has nothing to reveal.
void TSequenceCodonView::RevealResidue(int32_t treeIndex, int32_t residue, bool redraw) {
  VRect r;
  if (treeIndex != 0) {
    r = GetResidueRect(treeIndex, residue);
  } else {
    const int32_t count = NeedTree().GetCount();
    if (count == 0) return;
    r = Union(GetResidueRect(1, residue), GetResidueRect(count, residue));
  }
  RevealRect(r, VPoint{r.Height(), r.Width()}, redraw);
}

VRect TSequenceCodonView::ComputeFrame() const {
  VRect frame = TSequenceCorridorView::ComputeFrame();
  // The width follows the format's line and not the base class's answer; until there is a format
  // the base frame stands.
  if (const TSequenceFormat* format = GetFormat()) frame.right = frame.left + format->lineWidth + kResiduePaneInset;
  return frame;
}

// ---- Selections ----

void TSequenceCodonView::SetBlockSelection(const BlockSelection& given, bool redraw) {
  // Corners in order, whichever way the mouse went.
  const BlockSelection block = NormalizedBlock(given);
  // An unchanged block leaves the outline, the marks and the key target untouched.
  if (block == fBlock) return;
  FocusSaver saver;
  const bool draw = redraw && Focus();
  // HighlightPane draws whatever fBlock holds, so the erasing call has to run before the
  // assignment and the drawing call after it; the other way round the old outline would stay on
  // the screen.
  if (draw) HighlightPane(hlOn, hlOff);
  fBlock = block;
  if (draw) HighlightPane(hlOff, hlOn);
  MarkBlockResidues(NeedTree(), fBlock);
  // The moving outline needs idle calls at half the caret time, never below 1: a caret time of 30
  // gives 15, and one of 1 gives 0, raised to 1. Without a block the pane goes back to the longest
  // interval.
  SetIdleFreq(fBlock.Empty() ? kMaxIdleTime : int32_t(std::max<uint32_t>(GetCaretTime() / 2, 1)));
  BecomeTarget(!fBlock.Empty());
}

// Moves the outline one step along its eight patterns without erasing it first. The phase runs 0
// to 7 and wraps, so after 7 the step is made from the last pattern and the first.
void TSequenceCodonView::StepSelectionOutline() {
  const int32_t phase = fOutlinePhase % 8;
  const int32_t next = (phase + 1) % 8;
  FocusSaver saver;
  if (!fBlock.Empty() && IsShown() && Focus()) {
    // The outline drawn with pattern p, framed again with p XOR p+1 in XOR mode, is drawn with p+1.
    Pattern from{}, to{}, step{};
    // Pattern lists are counted from 1, hence phase 0 takes item 1 and phase 7 item 8.
    GetIndPattern(&from, kEditorPatterns, int16_t(1 + phase));
    GetIndPattern(&to, kEditorPatterns, int16_t(1 + next));
    for (int i = 0; i < 8; ++i) step.pat[i] = uint8_t(from.pat[i] ^ to.pat[i]);
    CPenAndColorsSaver pen;
    PenNormal();
    PenMode(patXor);
    PenPat(&step);
    const Rect r = ViewToQDRect(GetBlockSelectionRect());
    FrameRect(&r);
  }
  fOutlinePhase = next;
}

bool TSequenceCodonView::DoIdle(IdlePhase phase) {
  // Steps only in the continuing phase, not when idling begins or ends, and only while a block
  // exists to outline.
  if (phase == idleContinue && !fBlock.Empty() && ClockDrawingMoves()) StepSelectionOutline();
  return TSequenceCorridorView::DoIdle(phase);
}

// Takes the ends in either order, so a drag to the left works as one to the right. Equal ends mean
// that no columns are selected, which is the test used throughout.
void TSequenceCodonView::SetColumnSelection(ResidueSpan columns, bool redraw) {
  if (columns.end < columns.start) std::swap(columns.start, columns.end);
  if (columns == fColumns) return;
  FocusSaver saver;
  const bool draw = redraw && Focus();
  // As with the block, the old columns are unpainted while fColumns still holds them.
  if (draw) HighlightPane(hlOn, hlOff);
  fColumns = columns;
  if (draw) HighlightPane(hlOff, hlOn);
  MarkColumnResidues(NeedTree(), fColumns);
  BecomeTarget(fColumns.start != fColumns.end);
}

void TSequenceCodonView::BecomeTarget(bool pane) {
  // The pane takes the keys and the Edit menu while it holds a residue selection, else the editor.
  TEventHandler* target = pane ? static_cast<TEventHandler*>(this) : GetEditorView();
  // A pane that is not in a window leaves the target alone.
  if (target != nullptr && GetWindow() != nullptr) target->BecomeTarget();
}

// The base class sets its items first, then a selection held here overrides them. A block can be
// copied but not cut or cleared, as it is copied as a picture; columns allow all three.
void TSequenceCodonView::EnableMenuCommands() {
  TSequenceCorridorView::EnableMenuCommands();
  const bool columns = fColumns.start != fColumns.end;
  if (!columns && fBlock.Empty()) return;
  Enable(kSequenceCutCommand, columns);
  Enable(kSequenceClearCommand, columns);
  Enable(kSequenceCopyCommand, true);
  Enable(kSelectAllCommand, true);
  Enable(kSequencePasteCommand, false);
  Enable(9300, false);
  Enable(9500, false);
}

bool TSequenceCodonView::HandleMenuCommand(CommandNumber command) {
  // The copies made here read the consensus row: its columns waiting for a pause are made first.
  if (TSequenceEditorView* editor = GetEditorView()) editor->CompleteConsensusBeforeCommand();
  // The block is asked first, so its commands win if columns are selected as well. A command
  // neither selection handles goes on to the base class.
  if (!fBlock.Empty()) {
    if (command == kSelectAllCommand) {
      const CorridorGeometry g = GetGeometry();
      const ResidueSpan line = g.LineResidueRange(g.LineOfResidue(fBlock.first));
      // Select All on a block grows it to all rows of the line it starts in, not to the whole
      // alignment: with full lines of 60 and a block starting at 75, it covers residues 60 to 120.
      SetBlockSelection(BlockSelection{RowToIndex(1), RowToIndex(g.rowCount), line.start, line.end}, true);
      return true;
    }
    if (command == kSequenceCopyCommand) {
      PostCommand(new TCodonPictCopyCommand(this));
      return true;
    }
  } else if (fColumns.start != fColumns.end) {
    switch (command) {
      case kSequenceCutCommand:
      case kSequenceCopyCommand: PostCommand(new TCorridorCutCopyCommand(command, this)); return true;
      case kSequenceClearCommand: PostCommand(new TCorridorEditCommand(kSequenceClearCommand, this)); return true;
      // The range reaches to the longest of the shown rows, so shorter rows are covered past their
      // ends.
      case kSelectAllCommand: SetColumnSelection(ResidueSpan{0, NeedTree().MaxLength(kTreeShown)}, true); return true;
      default: break;
    }
  }
  return TSequenceCorridorView::HandleMenuCommand(command);
}

bool TSequenceCodonView::DoKeyEvent(TToolboxEvent* event) { return HandleResidueKey(event); }

bool TSequenceCodonView::HandleResidueKey(TToolboxEvent* event) {
  // Backspace clears selected columns only; with just a block it passes on like any other key.
  if (event != nullptr && event->fCharacter == kBackspaceCharCode && fColumns.start != fColumns.end) {
    PostCommand(new TCorridorEditCommand(kSequenceClearCommand, this));
    return true;
  }
  return TSequenceCorridorView::DoKeyEvent(event);
}

// Empties both selections but keeps where they started. Going through the setters also removes the
// highlight, renews the marks in the tree and hands the keys back to the editor.
void TSequenceCodonView::CollapseSelections(bool redraw) {
  if (!fBlock.Empty()) {
    BlockSelection collapsed = fBlock;
    collapsed.end = collapsed.first;
    SetBlockSelection(collapsed, redraw);
  }
  if (fColumns.start != fColumns.end) SetColumnSelection(ResidueSpan{fColumns.start, fColumns.start}, redraw);
}

VRect TSequenceCodonView::GetBlockSelectionRect() const {
  if (fBlock.Empty()) return {};
  // The block's end is exclusive, so its last cell is end - 1: a block from 10 to 20 is framed
  // around cells 10 to 19.
  return Union(GetResidueRect(fBlock.firstIndex, fBlock.first), GetResidueRect(fBlock.lastIndex, fBlock.end - 1));
}

// ---- Drawing ----

void TSequenceCodonView::DrawSequence(int32_t treeIndex, const VRect& area) {
  // The sequence being edited as text is drawn by the text-mode pane.
  if (TSequenceEditorView* editor = GetEditorView(); editor != nullptr && editor->GetTextEditIndex() == treeIndex) return;
  TSequenceCorridorView::DrawSequence(treeIndex, area);
}

void TSequenceCodonView::DrawSegment(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end) {
  TSequenceEditorView* editor = GetEditorView();
  TSequence* score = editor != nullptr ? editor->GetScoreSequence() : nullptr;
  // The score row is known by its sequence object, not by its index. The null test comes first so
  // that an index without a sequence is not taken for the score row when there is no score.
  if (score != nullptr && NeedTree().SequenceAt(treeIndex) == score) DrawScoreRow(*this, rowRect, treeIndex, first, end);
  else DrawResidueRow(*this, rowRect, treeIndex, first, end);
}

void TSequenceCodonView::DrawContent(const VRect& area) {
  TSequenceCorridorView::DrawContent(area);
  // Vertical page-break marks: where the printed page's width ends a line.
  TSequenceEditorView* editor = GetEditorView();
  // The marks are a screen aid and are left out of the printed page itself.
  if (editor == nullptr || editor->IsPrinting()) return;
  TStdPrintHandler* handler = editor->GetPrintHandler();
  if (handler == nullptr || !handler->GetShowBreaks()) return;
  const int32_t width = handler->GetPageInteriorSize().h;
  // A width of zero or less would keep the loop below from ever reaching the right edge.
  if (width <= 0) return;
  const VRect extent = GetExtent();
  CPenAndColorsSaver saver;
  ForeColor(blackColor);
  // With a page 500 wide and the extent starting at 0, x is 504, then 1004, and each stripe covers
  // the 2 units before it; the 4 is the margin before the first residue.
  for (int32_t x = width + extent.left + 4; x < extent.right; x += width) {
    const Rect stripe = ViewToQDRect(VRect{extent.top, x - 2, extent.bottom, x});
    FillRect(&stripe, &kPageBreakPattern);
  }
}

void TSequenceCodonView::HighlightPane(HLState from, HLState to) {
  if (!fBlock.Empty()) {
    const int sum = int(from) + int(to);
    // With no change of state there is nothing to invert: a second XOR frame would wipe out the
    // outline already there.
    if (from == to || (sum != 5 && sum != 3)) return;
    Pattern outline{};
    // The current phase picks the pattern, so erasing uses the one last drawn; any other would
    // leave specks behind.
    GetIndPattern(&outline, kEditorPatterns, int16_t(1 + fOutlinePhase % 8));
    CPenAndColorsSaver saver;
    PenNormal();
    PenMode(patXor);
    PenPat(&outline);
    const Rect r = ViewToQDRect(GetBlockSelectionRect());
    FrameRect(&r);
    return;
  }
  if (fColumns.start != fColumns.end) {
    HighlightColumns(from, to);
    return;
  }
  TSequenceCorridorView::HighlightPane(from, to);
}

// Paints the column range line by line, for the visible lines only. With 60 residues a line,
// columns 50 to 130 become three bands: from 50 to the end of the first line, the whole second
// line, and the third up to 130.
void TSequenceCodonView::HighlightColumns(HLState from, HLState to) {
  if (HighlightPatternFor(from, to) == 0) return;
  const TSequenceFormat& format = NeedFormat();
  const CorridorGeometry g = GetGeometry();
  VRect visible;
  if (!GetVisibleRect(visible)) return;
  CorridorLineWalk walk;
  for (walk.Start(g, visible.top, visible.bottom, true); !walk.Done(); walk.Next()) {
    const ResidueSpan line = walk.CurrentResidueRange();
    // Both spans exclude their end, so a range that merely touches a line has no band in it.
    if (fColumns.end <= line.start || fColumns.start >= line.end) continue;
    VRect band = walk.CurrentLineRect();
    band.left += 4;
    band.right -= 4;
    if (fColumns.start > line.start) band.left = GetResidueX(format, fColumns.start);
    // When the range ends exactly at the line's end the band keeps its right edge, because that
    // residue number already belongs to the start of the next line.
    if (fColumns.end < line.end) band.right = GetResidueX(format, fColumns.end);
    PaintHighlight(*this, band, from, to);
  }
}

// The order of the tests matters: the double clicks with a modifier come before the single ones,
// which would otherwise catch them, and the option key is asked before the command key.
void TSequenceCodonView::HandleRowClick(const VPoint& where, TToolboxEvent* event) {
  TSequenceEditorView* editor = GetEditorView();
  if (editor == nullptr || GetTree() == nullptr) return;
  const bool twice = event != nullptr && event->fClickCount > 1;
  if (event != nullptr && event->IsOptionKeyPressed() && twice) {
    // The whole band under the point.
    editor->DeactivatePanes(true);
    editor->DeselectAllSequences(true);
    const CorridorGeometry g = GetGeometry();
    const ResidueSpan line = g.LineResidueRange(std::max(1, g.HitTest(where.v).line));
    SetBlockSelection(BlockSelection{RowToIndex(1), RowToIndex(g.rowCount), line.start, line.end}, true);
    return;
  }
  if (event != nullptr && event->IsCommandKeyPressed() && twice) {
    // Other selections are dropped only when a column selection begins; an existing one is just
    // replaced, or extended by the selector.
    if (fColumns.start == fColumns.end) {
      editor->DeactivatePanes(true);
      editor->DeselectAllSequences(true);
    }
    SetColumnSelection(ResidueSpan{0, NeedTree().MaxLength(kTreeShown)}, true);
    return;
  }
  if (event != nullptr && event->IsOptionKeyPressed()) {
    editor->DeactivatePanes(true);
    editor->DeselectAllSequences(true);
    // Index 0 ends text editing, so that this pane draws the row again; DrawSequence skips the row
    // being edited.
    editor->SetTextEditSequence(0, true);
    PostCommand(new TCodonSelector(this, where));
    return;
  }
  if (event != nullptr && event->IsCommandKeyPressed()) {
    if (fColumns.start == fColumns.end) {
      editor->DeactivatePanes(true);
      editor->DeselectAllSequences(true);
    }
    editor->SetTextEditSequence(0, true);
    // Shift extends a range, so it counts only if there is one.
    PostCommand(new TCorridorSelector(this, where, event->IsShiftKeyPressed() && fColumns.start != fColumns.end));
    return;
  }
  // A plain click edits the sequence under it as text, the click placing the caret there.
  if (TSequenceProseView* text = editor->GetTextPane(); text != nullptr) {
    const int32_t index = RowToIndex(GetGeometry().HitTest(where.v).row);
    if (index != 0) {
      // A click in the sequence already being edited must not deselect anything, as the text pane
      // handles it itself.
      if (editor->GetTextEditIndex() != index) {
        editor->DeselectAll(true);
        editor->SetTextEditSequence(index, false);
      }
      // Asked again because the editor may not have taken the sequence into text mode; the click
      // then falls through to the base class.
      if (editor->GetTextEditIndex() == index) {
        VPoint local = where;
        // The point is in this pane's coordinates and the text pane expects its own, so its
        // frame's corner is subtracted.
        local.v -= text->GetFrame().top;
        local.h -= text->GetFrame().left;
        text->HandleMouseDown(local, event, VPoint{2, 2});
        return;
      }
    }
  }
  TSequenceCorridorView::HandleRowClick(where, event);
}

bool TSequenceCodonView::DispatchClicksToSubviews() {
  // The text pane takes plain clicks; with Alt or Ctrl the pane itself selects blocks and columns.
  return (GetCurrentKeyModifiers() & (optionKey | cmdKey)) == 0;
}

// ---- Residue drags ----

namespace {

// The source of a drag of the residue selection: its flavours are made when a destination asks.
class TCodonDragTracker : public TDragTracker {
 public:
  TCodonDragTracker(TSequenceCodonView* pane, const VPoint& start, std::vector<TDragItem> items)
      : TDragTracker(pane, start, std::move(items)), fPane(pane) {}
  bool SendFlavorData(TDragItem&, OSType type, std::string& data) override { return fPane->WriteResidueDragFlavor(type, data); }

 private:
  // Not owned. The data is read from the pane's selection at the moment of the request, so the
  // pane has to outlast the drag.
  TSequenceCodonView* fPane;
};

}  // namespace

// The visible parts of the selection: at most one rectangle for a block, one for each visible line
// of a column range. It serves both as the area where a drag can start and as the bounds of the
// dragged item.
std::vector<VRect> TSequenceCodonView::GetResidueDragOutline() const {
  std::vector<VRect> outline;
  if (GetTree() == nullptr || GetFormat() == nullptr) return outline;
  VRect visible;
  if (!GetVisibleRect(visible)) return outline;
  if (!fBlock.Empty()) {
    VRect r;
    if (SectVRect(GetBlockSelectionRect(), visible, r)) outline.push_back(r);
    return outline;
  }
  if (fColumns.start == fColumns.end) return outline;
  const TSequenceFormat& format = NeedFormat();
  const CorridorGeometry g = GetGeometry();
  CorridorLineWalk walk;
  for (walk.Start(g, visible.top, visible.bottom, true); !walk.Done(); walk.Next()) {
    const ResidueSpan line = walk.CurrentResidueRange();
    if (fColumns.end <= line.start || fColumns.start >= line.end) continue;
    VRect band = walk.CurrentLineRect();
    // The same edges as HighlightColumns paints, so the draggable area matches the highlight.
    band.left = fColumns.start > line.start ? GetResidueX(format, fColumns.start) : band.left + 4;
    band.right = fColumns.end < line.end ? GetResidueX(format, fColumns.end) : band.right - 4;
    VRect r;
    if (SectVRect(band, visible, r)) outline.push_back(r);
  }
  return outline;
}

bool TSequenceCodonView::CanStartResidueDrag(const VPoint& where) const {
  // With Alt a press makes a new block, with Ctrl a new column range, with Shift extends one.
  if (!HasDragManager() || (GetCurrentKeyModifiers() & (shiftKey | cmdKey | optionKey)) != 0) return false;
  for (const VRect& r : GetResidueDragOutline())
    if (VPtInRect(where, r)) return true;
  return false;
}

// Only promises the flavours; WriteResidueDragFlavor makes them and has to know each one promised
// here. A block offers its picture alone. Columns add the one-sequence flavour and text for a tree
// of one sequence, or the tree flavour for any other count.
void TSequenceCodonView::AddResidueDragFlavors(std::vector<TDragItem>& items) {
  TDragItem item(1);
  item.PromiseFlavor(kPictureFlavor);
  TSequenceEditorView* editor = GetEditorView();
  if (fBlock.Empty() && fColumns.start != fColumns.end && editor != nullptr) {
    if (NeedTree().GetCount() == 1) {
      item.PromiseFlavor(GetSingleSequenceFlavor(*editor));
      item.PromiseFlavor(kTextFlavor);
    } else {
      item.PromiseFlavor(GetSequenceFlavor(*editor));
    }
  }
  for (const VRect& r : GetResidueDragOutline()) {
    VRect w = r;
    LocalToWindow(w);
    // The first rectangle replaces the empty bounds, the others widen them, in window coordinates.
    item.fBounds = item.fBounds.IsEmpty() ? w : UnionVRect(item.fBounds, w);
  }
  items.push_back(std::move(item));
}

// Answers false for a flavour the present selection does not give, leaving the data as it was.
bool TSequenceCodonView::WriteResidueDragFlavor(OSType flavor, std::string& data) {
  if (!fBlock.Empty()) {
    if (flavor != kPictureFlavor) return false;
    CHandleOwner picture(reinterpret_cast<Handle>(MakePictureOfArea(GetBlockSelectionRect())));
    // The bytes are copied into the string while the owner object still holds the picture's
    // handle.
    data = HandleToString(picture.Get());
    return true;
  }
  TSequenceEditorView* editor = GetEditorView();
  if (fColumns.start == fColumns.end || editor == nullptr) return false;
  const bool sequences = flavor == GetSequenceFlavor(*editor) || flavor == GetSingleSequenceFlavor(*editor);
  if (!sequences && flavor != kTextFlavor && flavor != kPictureFlavor) return false;
  // A clip view is made from the columns for each request, so the drag gives the same data as the
  // clipboard flavours.
  data = CopyColumnsToClipView(*this)->FlavorBytes(flavor);
  return true;
}

bool TSequenceCodonView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  // A press inside the selection becomes a drag only once the mouse moves; otherwise it goes on as
  // an ordinary click.
  if (event != nullptr && CanStartResidueDrag(where) && WaitMouseMoved(VPoint{event->fGlobal.v, event->fGlobal.h})) {
    std::vector<TDragItem> items;
    AddResidueDragFlavors(items);
    PostCommand(new TCodonDragTracker(this, where, std::move(items)));
    return true;
  }
  return TSequenceCorridorView::HandleMouseDown(where, event, clickParam);
}

// Takes a single item carrying residues or text, and nothing dragged from this editor's own view.
bool TSequenceCodonView::CanAcceptResidueDrop(TDragSession& drag) {
  TSequenceEditorView* editor = GetEditorView();
  if (!HasDragManager() || editor == nullptr || editor->GetTextPane() == nullptr || GetTree() == nullptr) return false;
  if (drag.CountItems() != 1 || drag.GetSourceView() == editor) return false;
  TDragItem& item = drag.GetItem(1);
  const OSType own = GetSingleSequenceFlavor(*editor);
  const OSType other = own == kNucleotideSequenceFlavor ? kPeptideSequenceFlavor : kNucleotideSequenceFlavor;
  // The other kind is refused even when the item also offers text: a DNA pane does not take a
  // 'PEP1' item through its 'TEXT'.
  if (item.HasFlavor(other)) return false;
  return item.HasFlavor(own) || item.HasFlavor(kStyledTextFlavor) || item.HasFlavor(kTextFlavor);
}

void TSequenceCodonView::InvertDropCaret(const ResidueHit& at) {
  if (at.treeIndex == 0) return;
  FocusSaver saver;
  if (!Focus()) return;
  VRect cell = GetResidueRect(at.treeIndex, at.residue);
  cell.right = cell.left + 1;
  CPenAndColorsSaver pen;
  PenNormal();
  PenMode(patXor);
  const Rect r = ViewToQDRect(cell);
  PaintRect(&r);
}

void TSequenceCodonView::DragEnter(TDragSession& drag, const VPoint& where) {
  fDropPosition = ResidueHit{};
  // Cleared first, so that DragWithin does not try to erase a caret left from an earlier drag.
  fCaretShown = false;
  DragWithin(drag, where);
}

void TSequenceCodonView::DragWithin(TDragSession&, const VPoint& where) {
  if (GetTree() == nullptr || GetFormat() == nullptr) return;
  ResidueHit at = HitTestResidue(where);
  if (at.treeIndex != 0) {
    // The caret stops at the end of the sequence it is over.
    TSequence* sequence = NeedTree().SequenceAt(at.treeIndex);
    // Over a sequence of 45 residues a hit at 58 becomes 45; a row without residues gives 0.
    at.residue = std::min(at.residue, sequence != nullptr && sequence->HasResidueStream() ? sequence->GetLength(0) : 0);
  }
  if (at == fDropPosition && fCaretShown) return;
  // The old caret is erased before fDropPosition changes, since the erasing needs the old place.
  if (fCaretShown) InvertDropCaret(fDropPosition);
  fDropPosition = at;
  fCaretShown = at.treeIndex != 0;
  if (fCaretShown) InvertDropCaret(fDropPosition);
}

// The position stays for the drop command, which the framework asks for after the leave.
void TSequenceCodonView::DragLeave(TDragSession&) {
  if (fCaretShown) InvertDropCaret(fDropPosition);
  fCaretShown = false;
}

TCommand* TSequenceCodonView::MakeDropCommand(CommandNumber number, TDragSession& drag) {
  TSequenceEditorView* editor = GetEditorView();
  switch (number) {
    case kDropCommand:
    case kDragMoveCommand: {
      // A move from elsewhere in the window copies: the residues the drag came from stay.
      TSequenceProseView* text = editor != nullptr ? editor->GetTextPane() : nullptr;
      const ResidueHit at = fDropPosition;
      // The position is used up by one drop, so a later command cannot reuse it.
      fDropPosition = ResidueHit{};
      if (text == nullptr || at.treeIndex == 0 || drag.CountItems() < 1) return nullptr;
      return new TSegmentDragDropCommand(text, drag.GetItem(1), at.treeIndex, at.residue, true);
    }
    case kDragRemoveCommand:
      // Only columns can be taken out after a drag; a block, which is dragged as a picture,
      // removes nothing.
      if (fColumns.start == fColumns.end) return nullptr;
      return new TCorridorEditCommand(kDragRemoveCommand, this);
    default:
      return nullptr;
  }
}

// ---- TCodonPrimaryScroller ----

TSequenceOverView* TCodonPrimaryScroller::GetOverview() const {
  TView* super = GetSuperView();
  // Looked up beside the scroller in the parent view; a missing view or one of another class gives
  // null.
  return super != nullptr ? dynamic_cast<TSequenceOverView*>(super->FindSubView(IDType(EditorPaneID::kOverview))) : nullptr;
}

void TCodonPrimaryScroller::RefreshOverviewMarker(bool redraw) {
  // The overview is optional: without one there is no marker to keep.
  TSequenceOverView* overview = GetOverview();
  if (overview != nullptr && overview->IsVisible()) overview->ResiduePaneMoved(redraw);
}

void TCodonPrimaryScroller::DoScroll(const VPoint& delta, bool redraw) {
  // The base class scrolls first, so that the marker is set from the new position; SetFrame keeps
  // the same order.
  TPanelPrimaryScroller::DoScroll(delta, redraw);
  RefreshOverviewMarker(redraw);
}

void TCodonPrimaryScroller::SetFrame(const VRect& frame, bool invalidate) {
  TPanelPrimaryScroller::SetFrame(frame, invalidate);
  RefreshOverviewMarker(invalidate);
}

// The bars lie outside the scroller's frame and start 1 before it. For a frame of 300 by 400 at
// the origin, the vertical bar runs from -1 to 300 at h = 400, the horizontal one from -1 to 400
// at v = 300.
void TCodonPrimaryScroller::SyncScrollBars(bool redraw) {
  const VRect f = GetFrame();
  if (TScrollBar* bar = GetScrollBar(vSel))
    bar->SetFrame(VRect{f.top - 1, f.right, f.bottom, f.right + kPanelScrollBarThickness}, redraw);
  if (TScrollBar* bar = GetScrollBar(hSel))
    bar->SetFrame(VRect{f.bottom, f.left - 1, f.bottom + kPanelScrollBarThickness, f.right}, redraw);
}
