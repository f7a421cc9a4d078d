// Pages and containers: the cursor that carries lines from one page-area rectangle to the next,
// page insets, the default line-fit hook and container breaks.
#include <algorithm>

#include "textengine/Layout.h"

namespace {

// Gives a bottom so far down that lines do not run out of room. The sum is made in 64 bits because
// adding the top first can pass the 32-bit limit: top 40 and bottom 740 give 2147483632 + 40 - 740
// = 2147482932.
int32_t Bottomless(const LongRect& bounds, int32_t bottom) {
  return int32_t(int64_t(0x7FFFFFF0) + bounds.top - bottom);
}

// Left and right insets that apply to container k.
void SideInsets(StyledDoc doc, const LineLayoutState* state, int32_t k, int32_t* left,
                int32_t* right) {
  *left = *right = 0;
  // In a repeating area the left inset belongs to a page's first container and the right one to
  // its last. With 3 per page, container 3 gets the left inset, 4 gets neither and 5 gets the
  // right; with 1 per page it gets both.
  if (state->repeating != 0) {
    int32_t r = state->perPage > 0 ? k % state->perPage : 0;
    if (r == 0) *left = state->insets.left;
    if (r == state->perPage - 1) *right = state->insets.right;
  } else if ((DocRecord(doc)->info.flags & 0x40000004) == 0x40000000) {
    *left = state->insets.left;
    *right = state->insets.right;
  }
}

// Keeps the container number, its rectangle and its repeat offset in step. The available rectangle
// still describes the old container afterwards, so callers have to rebuild it.
void SetContainer(StyledDoc doc, LineLayoutState* state, int32_t k) {
  state->container = k;
  GetLineContainerRect(doc, k, state, &state->currentRect, &state->repeatOffset, 0);
}

bool IsLastContainer(const LineLayoutState* state) {
  // A repeating area has no last container, so loops that wait for one need a limit of their own.
  return state->repeating == 0 && state->container >= state->lastContainer;
}

// Available rectangle from the current container with its insets (top inset applied when asked).
void AvailableFromContainer(StyledDoc doc, LineLayoutState* state, int16_t applyTop) {
  state->available = state->currentRect;
  // The insets must be applied before the bottom is set, since UsableBottom reads the bottom inset
  // fetched here.
  ApplyContainerInsets(doc, state->container, state, applyTop);
  state->available.bottom = UsableBottom(state, state->container);
}

// The first record of the table row that the state's current line belongs to.
LineRecord* RowFirstRecord(LineLayoutState* state, LineRecord* lineFirst) {
  // Walks back while the record before is in a cell and does not end a paragraph; a paragraph end
  // there closes the previous row. The start of the line array stops the walk as well.
  LineRecord* start = RecordsOf<LineRecord>(state->lineArray);
  LineRecord* r = lineFirst;
  while (r > start && (r - 1)->cell != 0 && ((r - 1)->flags & kLineParagraphEnd) == 0) --r;
  return r;
}

// The lowest bottom of the records from `from` up to the state's record.
int32_t RecordsBottom(const LineRecord* from, const LineRecord* to) {
  // Cells of a row differ in height, so the last record need not be the lowest. The end pointer is
  // exclusive, but the first record is read in any case.
  int32_t bottom = from->box.bottom;
  for (const LineRecord* r = from; r < to; ++r) bottom = std::max(bottom, r->box.bottom);
  return bottom;
}

// Carries a table row that does not fit into its container whole into the container now current:
// every record of the row moves by (dh, dv), and each cell's first line takes the top border that
// a row continued in another container shows (the cell's later lines move down with it).
void CarryRowOver(LineLayoutState* state, LineRecord* rowFirst, LineRecord* lineFirst, int32_t dh,
                  int32_t dv) {
  const ParagraphInfo* p = state->walker != nullptr ? state->walker->paragraph : nullptr;
  // Holds the growth of each cell, indexed by the low 8 bits of the cell field, hence 256 entries.
  int32_t grown[256] = {};
  for (LineRecord* r = rowFirst; r < state->record; ++r) {
    OffsetLongRect(&r->box, dh, dv);
    r->container = uint32_t(state->container);
    const uint16_t cell = uint16_t(r->cell);
    const int32_t c = cell & 0xFF;
    if ((cell & 0x8000) != 0) {
      // Bit 0x2000 records that the top border has been added, so a row carried over a second time
      // does not grow again.
      if ((cell & 0x2000) == 0 && p != nullptr) {
        LongRect widths;
        GetCellBorders(p, c, &widths);
        grown[c] = widths.top;
        r->cell = int16_t(cell | 0x2000);
      }
      // With a border of 3, a first line from 100 to 112 becomes 100 to 115, and the line below
      // it, 112 to 124, moves to 115 to 127 in the other branch.
      r->box.bottom += grown[c];
    } else {
      OffsetLongRect(&r->box, 0, grown[c]);
    }
  }
  const int32_t bottom = RecordsBottom(rowFirst, state->record);
  // Top and bottom are read from records that have already moved, so the line itself then needs
  // the horizontal shift alone.
  state->line.top = lineFirst->box.top;
  state->line.bottom = RecordsBottom(lineFirst, state->record);
  OffsetLongRect(&state->line, dh, 0);
  OffsetLongRect(&state->rowRect, dh, dv);
  OffsetLongRect(&state->cellRect, dh, dv);
  state->rowRect.bottom = std::max(state->rowRect.top, bottom);
  state->rowBottom = bottom;
  state->rowLeft += dh;
  state->rowRight += dh;
  // The whole row now belongs to the new container, and so does its bookkeeping; the next cell
  // continues from there.
  state->rowStartContainer = state->rowHighContainer = state->container;
  state->lineContainer = state->container;
}

}  // namespace

// The hook is called with phase 0 when a block's layout state is ready and with phase 2 when it
// ends. The default does nothing in either.
void DefaultLinePhaseHook(StyledDoc, LineLayoutState*, int16_t) {}

// Finds the rectangle of a container that may lie on a repeated page, and returns its index within
// the page area. Either output pointer may be null.
int32_t GetLineContainerRect(StyledDoc doc, int32_t container, LineLayoutState* state,
                             LongRect* rect, LongPoint* repeatOffset, int16_t) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t n = std::max(1, CountShapeRects(d->pageArea));
  LongPoint offset{0, 0};
  int32_t index = PageRepeatOffset(doc, container, &offset);
  // Without repetition there are no further pages, so a container number past the end means the
  // last rectangle.
  if ((d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) == 0) index = std::min(container, n - 1);
  // Rectangles are numbered from 1 here, hence the + 1; number 0 is used when the area counts
  // none.
  LongRect r = CountShapeRects(d->pageArea) > 0 ? GetShapeRect(d->pageArea, index + 1)
                                                : GetShapeRect(d->pageArea, 0);
  // The last rectangle of an area that does not repeat is opened downwards so that text can run
  // on. This relies on StartBlockLayoutState setting perPage to 0; callers that pass no state get
  // the real bottom.
  if (state != nullptr && state->repeating == 0 && index == n - 1 && state->perPage == 0) {
    LongRect bounds;
    GetRectShapeBounds(d->pageArea, &bounds);
    r.bottom = Bottomless(bounds, state->lastBottom);
  }
  OffsetLongRect(&r, offset.h, offset.v);
  if (rect != nullptr) *rect = r;
  if (repeatOffset != nullptr) *repeatOffset = offset;
  return index;
}

int32_t UsableBottom(const LineLayoutState* state, int32_t container) {
  (void)container;
  // Reads the current rectangle and insets whatever container is named, so SetContainer and
  // ApplyContainerInsets must have run for the container meant.
  return state->currentRect.bottom - state->insets.bottom;
}

void ApplyContainerInsets(StyledDoc doc, int32_t k, LineLayoutState* state, int16_t applyTop) {
  StyledDocRecord* d = DocRecord(doc);
  if (state->repeating != 0) {
    // The hook is asked once per container, and insetContainer remembers for which. The top inset
    // is added on that same occasion, so a second call for the same container does not add it
    // again.
    if (k != state->insetContainer) {
      state->insets = (d->info.flags & 0x40000000) != 0 ? d->info.margins[1] : LongRect{};
      // The hook gets a container number counted from 1 and may change the margins it is handed.
      d->hooks.pageInsets(doc, int16_t(k + 1), &state->insets);
      state->insetContainer = k;
      if (applyTop != 0) state->available.top += state->insets.top;
    }
  } else if ((d->info.flags & 0x40000004) == 0x40000000) {
    state->insets = d->info.margins[1];
    if (applyTop != 0) state->available.top += state->insets.top;
  } else {
    state->insets = LongRect{};
  }
  int32_t left = 0;
  int32_t right = 0;
  // The side insets are derived from state->insets, so they come after it has been brought up to
  // date.
  SideInsets(doc, state, k, &left, &right);
  state->available.left += left;
  state->available.right -= right;
}

// Returns true when the container did not have to change, false when it moved.
// StartBlockLayoutState uses false to start at the new container's top.
bool SkipNarrowContainers(StyledDoc doc, LineLayoutState* state) {
  int32_t minWidth = MinContainerWidth(DocGlobals(doc));
  bool moved = false;
  // Bounds the search in a repeating area, which has no last container and might consist of narrow
  // rectangles alone.
  int32_t guard = 0;
  while (state->currentRect.Width() < minWidth && !IsLastContainer(state) && ++guard < 10000) {
    SetContainer(doc, state, state->container + 1);
    moved = true;
  }
  return !moved;
}

// Prepares the state for laying out from state->record, by finding where the line before it ended.
// The caller must have set block and record, with the record inside the block's line array.
// EndBlockLayoutState is its counterpart and releases the span array.
void StartBlockLayoutState(StyledDoc doc, LineLayoutState* state) {
  StyledDocRecord* d = DocRecord(doc);
  state->doc = doc;
  int32_t n = std::max(1, CountShapeRects(d->pageArea));
  state->touching = int16_t((ClassifyRectShape(d->pageArea) & 0x10) != 0 ? 1 : 0);
  state->repeating = int16_t((d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) != 0 ? 1 : 0);
  state->containerCount = n;
  state->perPage = n;
  state->lastContainer = n - 1;
  state->lastBottom = GetShapeRect(d->pageArea, CountShapeRects(d->pageArea) > 0 ? n : 0).bottom;
  // A zero here tells GetLineContainerRect that the last rectangle has no bottom limit, so it must
  // be set before the first container is fetched.
  if (state->repeating == 0) state->perPage = 0;
  GetRectShapeBounds(d->pageArea, &state->pageBounds);
  state->spanCursor = -1;

  // Where the previous line ended.
  TextBlock* block = state->block;
  LineRecord* lines = RecordsOf<LineRecord>(block->lines);
  int32_t r = int32_t(state->record - lines);
  uint16_t prevFlags = 0xC000;
  int32_t container = 0;
  LongRect firstRect = CountShapeRects(d->pageArea) > 0 ? GetShapeRect(d->pageArea, 1)
                                                       : GetShapeRect(d->pageArea, 0);
  // An empty box at the first rectangle's top left stands in for a previous line when there is
  // none.
  LongRect prevBox{firstRect.top, firstRect.left, firstRect.top, firstRect.left};
  bool firstLine = true;
  if (r > 0) {
    // Records of hidden text do not count as the line before, so the search goes back past them,
    // though not beyond the block's first record.
    int32_t k = r - 1;
    while (k > 0 && (lines[k].flags & kLineHiddenText) != 0) --k;
    const LineRecord& p = lines[k];
    prevFlags = p.flags;
    container = int32_t(p.container);
    prevBox = p.box;
    prevBox.bottom += p.rowFill;
    if ((p.flags & kLineTab) != 0 && p.cell != 0) {
      // After a record in a row cell with kLineTab, the position is taken from the row's first
      // record instead of that cell. The row starts after the last paragraph end.
      int32_t s = k;
      while (s > 0 && (lines[s - 1].flags & kLineParagraphEnd) == 0) --s;
      if (s == 0) {
        prevBox.bottom = prevBox.top = lines[0].box.top;
      } else {
        prevBox = lines[s].box;
      }
    }
    firstLine = false;
  } else {
    RecordArray blocks = d->textBlocks;
    int32_t index = int32_t(block - BlocksOf(blocks));
    // With no earlier record in this block, the last record of the nearest earlier block that is
    // not hidden is used. If there is none either, this is the first line of the text.
    int32_t b = index - 1;
    while (b >= 0 && (BlocksOf(blocks)[b].flags & kBlockHidden) != 0) --b;
    if (b >= 0) {
      const LineRecord& p = BlocksOf(blocks)[b].lastRecord;
      prevFlags = p.flags;
      container = int32_t(p.container);
      prevBox = p.box;
      firstLine = false;
    }
  }
  state->flags = prevFlags;
  state->savedFlags = prevFlags;
  state->previousBox = prevBox;
  // A line that continues starts level with the previous box; any other starts below it.
  int32_t y = (prevFlags & kLineContinues) != 0 ? prevBox.top : prevBox.bottom;

  // No container has this number, so the next call in a repeating area has to fetch fresh insets.
  state->insetContainer = -1;
  SetContainer(doc, state, container);
  if (!SkipNarrowContainers(doc, state)) y = state->currentRect.top;
  state->available = state->currentRect;
  ApplyContainerInsets(doc, state->container, state, 0);
  // The insets above were applied without their top, because y already says where the line starts.
  // Only the very first line still needs the top inset.
  if (firstLine) y += state->insets.top;
  state->available.top = y;
  state->available.bottom = UsableBottom(state, state->container);
  // Unless the previous flags have 0x8000 set and 0x0001 clear, the new line goes on to the right
  // of the previous box. The initial 0xC000 passes the test and keeps the full width.
  if ((prevFlags & 0x8001) != 0x8000) state->available.left = prevBox.right;
  state->lineContainer = state->container;
  // Kept for RestoreLineLayoutState, which puts it back before a line is computed again.
  state->savedInsetContainer = state->insetContainer;
  {
    OwnerScope owner(DocMemory(doc), d->docId);
    state->spans = NewRecordArray(DocMemory(doc), sizeof(LongRect), 0, 16, 1);
  }
  if (state->touching != 0) SpanTouchingContainers(doc, state, 1);
  state->leftLimit = state->currentRect.left;
  state->rightLimit = state->currentRect.right;
  DocRecord(doc)->hooks.linePhase(doc, state, 0);
}

void EndBlockLayoutState(StyledDoc doc, LineLayoutState* state) {
  DisposeRecordArrayIfAny(state->spans);
  state->spans = nullptr;
  DocRecord(doc)->hooks.linePhase(doc, state, 2);
}

// Decides whether the next line has to start in a new container whatever room is left. Without
// repetition downwards or a fixed size, break characters have no such effect.
bool BreaksToNextContainer(StyledDoc doc, LineLayoutState* state, uint16_t lineFlags,
                           int32_t offset) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->info.flags & (kInfoRepeatDown | kInfoFixedSize)) == 0) return false;
  if ((lineFlags & (kLineContainerBreak | kLinePageBreak)) != 0) return true;
  if ((lineFlags & kLineParagraphEnd) == 0 || (state != nullptr && state->inRow != 0) ||
      offset <= 0 || offset >= d->textLength)
    return false;
  ParagraphInfo* p = ParagraphInfoAt(doc, offset);
  // The flag is copied out before the unlocks below, since p points into the locked paragraph
  // data.
  bool before = (p->paragraphFlags & 0x0004) != 0;
  UnlockRecordArray(DocRecord(doc)->paragraphs);
  UnlockRecordArray(DocRecord(doc)->paragraphRuns);
  return before;
}

void AdvanceToNextLine(StyledDoc doc, LineLayoutState* state) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t previous = state->container;
  // A line that spans touching rectangles may have ended in a later one, and the next line goes on
  // from there.
  state->container = state->lineContainer;
  if (state->container != previous) SetContainer(doc, state, state->container);
  int32_t needed = state->line.bottom;
  int32_t nextOffset = state->block->start + state->record->offset;
  // At the end of the text, room for one more line of the same height is asked for. A line from
  // 700 to 712 then needs 724 and leaves a container whose usable bottom is 720.
  if (nextOffset >= d->textLength) needed += state->line.Height();
  bool changed = false;
  if (BreaksToNextContainer(doc, state, state->flags, nextOffset) &&
      (state->repeating != 0 || !IsLastContainer(state))) {
    SetContainer(doc, state, state->container + 1);
    // A break other than a container break goes to the first container of the next page. With 3
    // per page, a break in container 4 steps to 5 and then to 6.
    if ((state->flags & kLineContainerBreak) == 0 && state->repeating != 0 && state->perPage > 0) {
      while (state->container % state->perPage != 0) SetContainer(doc, state, state->container + 1);
    }
    changed = true;
  } else if (needed <= UsableBottom(state, state->container) || state->inRow != 0 ||
             (d->info.flags & 0x10) != 0 || IsLastContainer(state)) {
    // The line's bottom becomes the next line's top. Rows, documents with info flag 0x10 and the
    // last container stay here even when the height does not fit.
    state->available.top = state->line.bottom;
    state->available.bottom = UsableBottom(state, state->container);
  } else {
    SetContainer(doc, state, state->container + 1);
    changed = true;
  }
  if (changed) {
    SkipNarrowContainers(doc, state);
    AvailableFromContainer(doc, state, 1);
  }
  state->lineContainer = state->container;
  int32_t left = 0;
  int32_t right = 0;
  SideInsets(doc, state, state->container, &left, &right);
  // The previous line may have been narrowed, so the next one starts again from the container's
  // full width less its side insets.
  state->available.left = state->currentRect.left + left;
  state->available.right = state->currentRect.right - right;
  if (state->touching != 0) SpanTouchingContainers(doc, state, 1);
  state->leftLimit = state->currentRect.left;
  state->rightLimit = state->currentRect.right;
  state->lineRect = state->currentRect;
}

void MoveToUsableContainer(StyledDoc doc, LineLayoutState* state) {
  // Stands for an empty line at the current top, so that AdvanceToNextLine judges the position
  // without any text height.
  state->line = LongRect{state->available.top, state->available.left, state->available.top,
                         state->available.right};
  int32_t guard = 0;
  while (state->available.top >= UsableBottom(state, state->lineContainer) &&
         !IsLastContainer(state) && ++guard < 10000) {
    state->line.top = state->line.bottom = state->available.top;
    uint16_t flags = state->flags;
    state->flags = 0x8000;  // no break character: only the height decides
    AdvanceToNextLine(doc, state);
    // The real flags go back after each step, because the next line still needs to know how the
    // previous one ended.
    state->flags = flags;
    state->line = LongRect{state->available.top, state->available.left, state->available.top,
                           state->available.right};
  }
}

// Takes back the records of a line that was refused, so that it can be computed again from its
// first character.
void RestoreLineLayoutState(LineLayoutState* state) {
  state->record->offset = state->savedRecordOffset;
  state->record -= state->recordCount;
  state->recordsLeft = uint16_t(state->recordsLeft + state->recordCount);
  state->recordCount = 0;
  // Positions, types and the remaining length all come from the record's offset, so the record
  // pointer must have stepped back first.
  state->positions = state->blockPositions + state->record->offset;
  state->types = state->blockTypes + state->record->offset;
  state->remaining = uint32_t(state->block->end - state->block->start - state->record->offset);
  state->flags = state->savedFlags;
  state->insetContainer = state->savedInsetContainer;
  if (state->inRow != 0) {
    state->available.left = state->cellRect.left;
    state->available.right = state->cellRect.right;
  } else {
    int32_t left = 0;
    int32_t right = 0;
    SideInsets(state->doc, state, state->container, &left, &right);
    state->available.left = state->currentRect.left + left;
    state->available.right = state->currentRect.right - right;
  }
  // Narrows the width to the limits the line-fit hook left behind. Without them the retry would
  // have the same width as the refused line.
  state->available.left = std::max(state->available.left, state->leftLimit);
  state->available.right = std::min(state->available.right, state->rightLimit);
}

// Fits the line into rectangles that touch one another, so that it can run across their common
// edge. A fresh line has no measured height yet and uses that of the walker's style; otherwise the
// height of the line just built counts.
void SpanTouchingContainers(StyledDoc doc, LineLayoutState* state, int16_t freshLine) {
  if (state->touching == 0) return;
  StyledDocRecord* d = DocRecord(doc);
  int32_t height = state->line.Height();
  if (freshLine != 0 && state->walker != nullptr) {
    LineRecord* r = state->record;
    r->baseline = 0;
    r->box = LongRect{state->available.top, state->available.left, state->available.top,
                      state->available.left};
    const StyleInfo* s = state->walker->style;
    height = s->ascent + s->descent + s->leading;
  }
  // A height of at least 1 keeps the rectangle from being empty when it is fitted.
  state->available.bottom = state->available.top + std::max(1, height);
  if ((d->info.flags & 0x10) != 0) return;
  int32_t minWidth = MinContainerWidth(d->globals);
  int32_t guard = 0;
  while (++guard < 10000) {
    LongRect lineRect = state->available;
    int16_t number = int16_t((state->container % state->containerCount) + 1);
    LongPoint offset{state->repeatOffset.v, state->repeatOffset.h};
    if (FitRectInShape(d->pageArea, &lineRect, minWidth, &number, &offset)) {
      // The fitted rectangle can only make the available width smaller, not undo limits already in
      // force.
      state->available.left = std::max(state->available.left, lineRect.left);
      state->available.right = std::min(state->available.right, lineRect.right);
      // The fit reports a rectangle number within the page, counted from 1. With 3 containers per
      // page and container 4, the number starts at 2; if it comes back as 3, the line ends in
      // container 4 + (3 - 1 - 1) = 5.
      state->lineContainer = state->container + (number - 1 - state->container % state->containerCount);
      return;
    }
    if (IsLastContainer(state)) return;
    SetContainer(doc, state, state->container + 1);
    state->available = state->currentRect;
    ApplyContainerInsets(doc, state->container, state, 1);
    // Copying the new container's rectangle replaced the bottom, so it is set back to the line's
    // height before the next try.
    state->available.bottom = state->available.top + std::max(1, height);
  }
}

// Returns 1 to accept the line, possibly after moving it to another container, and 0 to have it
// computed again within the limits now in the state. The line's records run from first up to, but
// not including, state->record.
int16_t DefaultLineFitHook(StyledDoc doc, LineLayoutState* state) {
  StyledDocRecord* d = DocRecord(doc);
  LineRecord* first = state->record - state->recordCount;
  if (state->inRow != 0) AddCellBorders(doc, state);
  int32_t minWidth = MinContainerWidth(d->globals);
  // Limits shared by the containers the line straddles. They are the state's: a rejected line is
  // computed again within them (RestoreLineLayoutState), so the retry is narrower than the refusal.
  state->leftLimit = state->currentRect.left;
  state->rightLimit = state->currentRect.right;
  for (int32_t k = state->container + 1; k <= state->lineContainer; ++k) {
    LongRect r;
    GetLineContainerRect(doc, k, state, &r, nullptr, 0);
    // A line lying across two rectangles has to fit both, so the limits are their common part: 10
    // to 200 and 30 to 220 leave 30 to 200.
    state->leftLimit = std::max(state->leftLimit, r.left);
    state->rightLimit = std::min(state->rightLimit, r.right);
  }
  const int32_t leftLimit = state->leftLimit;
  const int32_t rightLimit = state->rightLimit;
  int32_t limit = UsableBottom(state, state->container);
  if (state->lineContainer > state->container) {
    // The line crosses touching rectangles (their span was fitted to its height): it ends where
    // the last of them ends.
    LongRect last;
    GetLineContainerRect(doc, state->lineContainer, state, &last, nullptr, 0);
    limit = last.bottom - state->insets.bottom;
  }
  // Cells after the first are accepted without a test until the row's closing record arrives,
  // because part of a row cannot be judged alone.
  if (state->inRow != 0 && (first->cell & 0xFF) != 0 &&
      ((state->record - 1)->flags & kLineParagraphEnd) == 0)
    return 1;
  if (d->forcedBreak >= 0 && d->forcedBreak != 0 &&
      state->block->start + first->offset == d->forcedBreak) {
    // Puts the limit just above the line's bottom so that the height test fails. Resetting
    // forcedBreak makes this happen once; 0 or a negative value means no forced break.
    limit = state->line.bottom - 1;
    d->forcedBreak = -1;
  }
  if (state->mode == -3) return 0;
  if (state->mode != 0) return state->line.bottom <= limit ? 1 : 0;
  // Mirroring has to come first, since the tests below compare the line's left and right with the
  // limits.
  MirrorLineForDirection(doc, state, first, state->recordCount, &state->line);
  bool tookChars = state->lineLength > 0;
  if (tookChars) {
    if (d->currentSubDoc != nullptr) return 1;
    if ((d->info.flags & kInfoFixedSize) == 0) return 1;
    // Placed on a fresh page (its container's insets are not the ones fetched last): taken there
    // when it starts at the page's top, or when no page could hold it. Below a figure, or after
    // other lines of the page, it is judged as any line: the inset container stays behind once a
    // line moved on was computed again, and a line taken for it alone would run past the foot.
    if (state->repeating != 0 && state->inRow == 0 && state->container != state->insetContainer &&
        (state->line.top <= state->currentRect.top + state->insets.top ||
         state->line.Height() > limit - state->currentRect.top - state->insets.top))
      return 1;
    // A row of a repeating page area is judged whole, by the lowest of its cells, when its last
    // line is done.
    // A row taller than a page stays where it starts: moving it would only leave a page empty.
    const bool rowMoves = state->repeating != 0 && state->inRow != 0;
    if (rowMoves) {
      const LineRecord* row = RowFirstRecord(state, first);
      if (RecordsBottom(row, state->record) <= limit || row->box.top <= state->currentRect.top + state->insets.top)
        return 1;
    } else {
      bool within = state->line.left >= leftLimit && state->line.right <= rightLimit;
      if (state->line.bottom <= limit && within) return 1;
      // The height fits but the sides do not: a narrower line is asked for, provided the limits
      // leave the minimum width. A line refused for its sides alone stays in this container.
      if (state->line.bottom <= limit && rightLimit - leftLimit >= minWidth && !within) return 0;
      if ((d->info.flags & 0x10) != 0) return 1;
    }
  }
  // There is nowhere further to go, so the line is taken as it is, even beyond the bottom.
  if (IsLastContainer(state)) return 1;
  // Move on to the next container.
  LongRect oldAvailable = state->available;
  const LongRect oldRect = state->currentRect;
  int32_t height = state->line.Height();
  if (state->touching == 0 || !tookChars) {
    SetContainer(doc, state, state->container + 1);
    SkipNarrowContainers(doc, state);
    AvailableFromContainer(doc, state, 1);
    state->lineContainer = state->container;
    state->leftLimit = state->currentRect.left;
    state->rightLimit = state->currentRect.right;
    state->lineRect = state->currentRect;
    if (state->inRow != 0 && tookChars) {
      // The row goes over whole, its cells side by side at the new top.
      LineRecord* row = RowFirstRecord(state, first);
      CarryRowOver(state, row, first, state->currentRect.left - oldRect.left, state->available.top - row->box.top);
      return 1;
    }
  } else {
    state->available.bottom = state->available.top + height;
    SpanTouchingContainers(doc, state, 0);
  }
  // With the width unchanged the line would break at the same place, so it can be shifted as it
  // stands instead of being computed again.
  bool sameWidth = state->available.Width() == oldAvailable.Width();
  bool movable = (sameWidth && tookChars && state->touching == 0) ||
                 (state->repeating != 0 && height > state->available.Height());
  if (!movable) return 0;
  int32_t dh = state->available.left - oldAvailable.left;
  // The shift is measured from the line's old top to the new available top, and the line and its
  // records get the same one so they stay aligned.
  int32_t dv = state->available.top - state->line.top;
  OffsetLongRect(&state->line, dh, dv);
  for (LineRecord* r = first; r < state->record; ++r) {
    OffsetLongRect(&r->box, dh, dv);
    r->container = uint32_t(state->container);
  }
  state->available.top += height;
  LongRect test = state->line;
  // The line is tested against the exclusion area with at least the minimum height. If it meets
  // that area at its new place, it has to be computed again around it.
  if (test.Height() < minWidth) test.bottom = test.top + minWidth;
  if (!IsRectShapeEmpty(d->exclusionArea) && ShapeMeetsRect(d->exclusionArea, &test, nullptr, nullptr))
    return 0;
  return 1;
}

// Changes nothing unless the paragraph's direction is negative. The walker is moved to the line's
// first character to find that paragraph, and it stays there afterwards.
void MirrorLineForDirection(StyledDoc doc, LineLayoutState* state, LineRecord* first,
                            int32_t count, LongRect* line) {
  if (count <= 0 || state->walker == nullptr) return;
  MoveStyleWalkTo(state->walker, state->block->start + first->offset);
  if (GetParagraphDirection(doc, state->walker->paragraph) >= 0) return;
  // Right to left: the first record in text order ends up rightmost within the page bounds.
  ReorderRightToLeftSegments(first, count);
  for (int32_t i = 0; i < count; ++i) MirrorRectHorizontally(&state->pageBounds, &first[i].box);
  // The line's own rectangle is mirrored about the same bounds, so it still encloses its records.
  if (line != nullptr) MirrorRectHorizontally(&state->pageBounds, line);
}

// An empty record may have no width, so a probe box of the minimum width is tested against the
// exclusion area in its place. At alignment 2 the probe extends to the left from the right edge.
void PlaceEmptyLineRecord(StyledDoc doc, LineRecord* record, LineLayoutState* state) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t minWidth = MinContainerWidth(d->globals);
  bool right = state->walker != nullptr && state->walker->paragraph != nullptr &&
               state->walker->paragraph->alignment == 2;
  LongRect box = record->box;
  if (right) {
    box.left = box.right - minWidth;
  } else {
    box.right = box.left + minWidth;
  }
  if (!IsRectShapeEmpty(d->exclusionArea) && d->currentSubDoc == nullptr &&
      ShapeMeetsRect(d->exclusionArea, &box, nullptr, nullptr)) {
    LongRect full{box.top, state->available.left, box.bottom, state->available.right};
    int32_t nearest = 0;
    int32_t count = ExclusionSpansForLine(doc, &full, minWidth, &nearest, -1, 0, state->spans);
    const LongRect* spans = RecordsOf<LongRect>(state->spans);
    bool placed = false;
    int32_t x = state->available.left;
    // Looks at the gap before each span and, in the extra last pass, at the one after them. With 0
    // to 300 available, a minimum of 20 and spans 0 to 50 and 60 to 120, the gaps are 0, 10 and
    // 180, so the record goes to 120.
    for (int32_t i = 0; i <= count && !placed; ++i) {
      int32_t gapEnd = i < count ? spans[i].left : state->available.right;
      if (gapEnd - x >= minWidth) {
        int32_t w = record->box.Width();
        record->box.left = right ? gapEnd - std::max(w, 0) : x;
        record->box.right = record->box.left + w;
        placed = true;
      }
      // The maximum keeps x from going back when spans overlap.
      if (i < count) x = std::max(x, spans[i].right);
    }
    // With no gap wide enough the record moves down to the reported position, if that lies below
    // the current top and is a real one.
    if (!placed && nearest > box.top && nearest < kNoLimit) {
      int32_t h = record->box.Height();
      record->box.top = nearest;
      record->box.bottom = nearest + h;
    }
  }
  MirrorLineForDirection(doc, state, record, 1, nullptr);
  // The bottom is checked after the record may have moved down, because that move can itself push
  // it out of the container.
  if (record->box.bottom > UsableBottom(state, state->lineContainer) && (d->info.flags & 0x10) == 0 &&
      (d->info.flags & kInfoFixedSize) != 0 && !IsLastContainer(state)) {
    int32_t h = record->box.Height();
    int32_t w = record->box.Width();
    SetContainer(doc, state, state->container + 1);
    state->available = state->currentRect;
    ApplyContainerInsets(doc, state->container, state, 1);
    record->box = LongRect{state->available.top, state->available.left, state->available.top + h,
                           state->available.left + w};
    record->container = uint32_t(state->container);
    // The record and the state must name the same container, since the next line is placed from
    // the state's.
    state->lineContainer = state->container;
  }
}

// The bottom is left untouched: only the top and the sides come from the page area.
void ResetTextBoundsFromPageArea(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  LongRect b;
  GetRectShapeBounds(d->pageArea, &b);
  d->textBounds.top = b.top;
  d->textBounds.left = b.left;
  d->textBounds.right = b.right;
}
