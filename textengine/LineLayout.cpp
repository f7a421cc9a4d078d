// One line of a text block: which characters fit, where each run of them goes, how tall the line
// is and where it ends. Positions and types come from the block's position cache; the
// character-information hook is asked only near the break.
#include <algorithm>
#include <cstring>

#include "platform/core/FixedMath.h"
#include "textengine/Layout.h"

namespace {

// Records are held by index across steps that can grow the array, and this base is taken again
// afterwards, because a pointer from before a resize may no longer be good.
LineRecord* LinesBase(const LineLayoutState* state) {
  return RecordsOf<LineRecord>(state->lineArray);
}

bool IsHidden(StyledDoc doc, const StyleInfo* style) {
  return (DocRecord(doc)->attributes & kAttrHideHidden) != 0 && style->attributes[kAttrHidden] != 0;
}

// Leaves the walker at rel. Code that needs the style of another character has to move the walker
// back after asking.
uint32_t InfoAt(StyledDoc doc, StyleWalker* walker, const TextBlock* block, int32_t rel,
                uint32_t wanted) {
  MoveStyleWalkTo(walker, block->start + rel);
  return walker->style->hooks.charInfo(doc, walker, block->chars->records, block->start, 0,
                                       block->end - block->start, rel, wanted);
}

// At least 1, so a forced step of this length makes progress; a unitLength of 1 gives 2.
int32_t UnitOf(const StyleWalker* walker) { return std::max(1, walker->style->unitLength + 1); }

LineSegment* Segments(const LineLayoutState* state) {
  return RecordsOf<LineSegment>(state->segments);
}

// Leaves just the terminator. Its position lies beyond any character, so loops that compare
// positions stop there without checking the count.
void ResetSegments(LineLayoutState* state) {
  ResizeRecordArray(state->segments, 1);
  LineSegment& t = Segments(state)[0];
  std::memset(&t, 0, sizeof(t));
  t.position = kSegmentEnd;
}

// Inserts a segment before the terminator (segments are made in position order).
LineSegment* AddSegment(LineLayoutState* state, int32_t position) {
  int32_t n = state->segments->count;
  // Going in at n - 1 keeps the terminator last.
  InsertRecords(state->segments, n - 1, 1);
  UnlockRecordArray(state->segments);
  LineSegment* s = &Segments(state)[n - 1];
  std::memset(s, 0, sizeof(*s));
  s->position = position;
  return s;
}

// Tells the two kinds apart by the high half of tabInfo: segments made for a character store its
// nonzero type there, while a span segment keeps the zero it was cleared to.
bool IsSpanSegment(const LineSegment& s) { return (s.tabInfo >> 16) == 0 && s.position != kSegmentEnd; }

// Alignment of the records of one stretch of a split line (before an exclusion span).
void AlignStretch(LineRecord* first, int32_t count, int32_t right, int16_t alignment) {
  // Alignment 1 centers and 2 sets to the right; other values leave the stretch where it is. With
  // right at 200 and the last record ending at 150, the records move by 25 or by 50. Text already
  // past the right edge stays put.
  if (count <= 0 || (alignment != 1 && alignment != 2)) return;
  int32_t d = std::max(0, right - first[count - 1].box.right);
  int32_t shift = alignment == 1 ? d / 2 : d;
  for (int32_t i = 0; i < count; ++i) OffsetLongRect(&first[i].box, shift, 0);
}

}  // namespace

// The result is either the walker's style or scratch itself, so scratch has to live as long as the
// result is used.
const StyleInfo* StyleAsDrawn(StyledDoc doc, StyleWalker* walker, StyleInfo* scratch) {
  const StyleInfo* s = walker->style;
  if (walker->overlay != 0 || s->attributes[kAttrNamedStyle] != 0) {
    ResolveNamedStyle(doc, s, scratch, nullptr, walker->overlay);
    return scratch;
  }
  return s;
}

// Both bits of 0x00C0 must be set; one alone does not mark an embedded item. Answers count when
// there is none, so the result serves directly as a run length.
int32_t CountUntilEmbedded(const uint16_t* types, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if ((types[i] & 0x00C0) == 0x00C0) return i;
  return count;
}

// Handles are matched to the text by order: the number of characters with code 7 before position
// is the index of the handle. With one such character before it, the second one gets handle 1.
// Answers null when the block has too few handles.
SubDocHandle GetEmbeddedSubDocument(LineLayoutState* state, int32_t position) {
  const TextBlock* block = state->block;
  if (block->subDocuments == nullptr || block->chars == nullptr) return nullptr;
  int32_t k = 0;
  for (int32_t i = 0; i < position; ++i)
    if (block->chars->records[i] == 7) ++k;
  if (k >= block->subDocuments->count) return nullptr;
  return RecordsOf<SubDocHandle>(block->subDocuments)[k];
}

// Moves exclusion rectangles anchored at the line's first character so that their tops meet the
// line's top. It has to run before the line is tested against the exclusions, or the test would
// see the old places.
void MoveAnchoredExclusions(StyledDoc doc, LineLayoutState* state) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc != nullptr || d->anchors == nullptr || d->anchors->count == 0) return;
  int32_t offset = state->block->start + state->record->offset;
  bool moved = false;
  for (int32_t i = 0; i < d->anchors->count; ++i) {
    int32_t at = 0;
    int16_t number = 0;
    // An anchor is a packed 6-byte record: a 4-byte text offset and a 2-byte rectangle number
    // counted from 1. Copying avoids reads at odd alignments.
    std::memcpy(&at, d->anchors->records + 6 * i, 4);
    std::memcpy(&number, d->anchors->records + 6 * i + 4, 2);
    // Relies on the anchors being sorted by offset.
    if (at > offset) break;
    if (at != offset || number < 1 || number > CountShapeRects(d->exclusionArea)) continue;
    LongRect r = GetShapeRect(d->exclusionArea, number);
    // A rectangle already in place is not counted as moved, so laying out the same line again does
    // not mark the clip cache and the document once more.
    if (r.top == state->available.top) continue;
    OffsetLongRect(&r, 0, state->available.top - r.top);
    SetShapeRect(d->exclusionArea, number, r);
    moved = true;
  }
  if (moved) {
    RecomputeShapeBounds(d->exclusionArea);
    d->device.clipCache.invalid |= 0x4;
    d->attributes |= kAttrPending;
  }
}

void ApplyParagraphIndents(LineLayoutState* state, StyledDoc doc, LongRect* rect,
                           LineRecord* record) {
  const ParagraphInfo* p = state->walker->paragraph;
  int32_t left = 0;
  int32_t right = 0;
  int32_t first = 0;
  // Inside a table row no paragraph indents apply; the cell's insets do that work.
  if (state->inRow == 0 && p != nullptr) {
    left = p->leftIndent + p->spacing[5];
    right = p->rightIndent + p->spacing[6];
    first = p->firstIndent;
    // With columns, a negative first indent is folded into the left indent for every line: left 40
    // and first -10 give 30, and first lines get nothing extra.
    if (p->columnCount != 0) {
      if (first < 0) left += first;
      first = 0;
    } else if (p->tableWords1[1] != 0) {
      // The low byte of the word holds the left border and the next byte the right one; each side
      // gets its border width plus the spacing.
      uint32_t word = uint32_t(p->tableWords1[1]);
      int32_t spacing = p->spacing[7];
      left += spacing + BorderByteWidth(word & 0xFF, false);
      right += spacing + BorderByteWidth((word >> 8) & 0xFF, false);
    }
    if ((p->paragraphFlags & 0x0010) != 0) left += DocGlobals(doc)->bulletSize + 5;
  }
  // Clamped before the first indent is added, so a negative first indent can still reach out to
  // the left of the other lines.
  left = std::max(0, left);
  right = std::max(0, right);
  rect->left += left;
  // The second condition covers the document's first character, which has no previous line to mark
  // it as a paragraph start.
  if ((record->flags & kLineParagraphStart) != 0 ||
      (record->offset == 0 && state->block->start == 0))
    rect->left += first;
  rect->right -= right;
}

// Merges one record's style into the height of the line. The walker must stand on the record's
// characters. The line keeps the largest ascent, descent and leading separately and adds them up,
// so the records before this one have to be brought into step whenever the sum changes.
void AddRecordHeight(LineLayoutState* state, StyledDoc doc, LineRecord* record,
                     int32_t recordCount, LongRect* line, SubDocHandle sub) {
  StyleInfo scratch;
  const StyleInfo* s = StyleAsDrawn(doc, state->walker, &scratch);
  // Hidden text adds no height; the record keeps the box its caller gave it.
  if (IsHidden(doc, s)) return;
  const ParagraphInfo* p = state->walker->paragraph;
  int32_t cellTop = state->inRow != 0 ? state->cellInsets.top : 0;
  int32_t cellBottom = state->inRow != 0 ? state->cellInsets.bottom : 0;
  int32_t a = s->ascent + (s->sizeValues[0] >> 16) + cellTop;
  int32_t dsc = s->descent + cellBottom;
  int32_t second = s->sizeValues[1] >> 16;
  int32_t l = std::max(0, s->leading + second + (p != nullptr ? p->spacing[0] : 0));
  // A negative second size value first reduces the leading, which stops at 0, and also cuts the
  // descent: -5 with a descent of 3 leaves a descent of 0.
  if (second < 0) dsc = std::max(0, dsc + second);
  int32_t up = s->attributes[kAttrSuperscript];
  int32_t down = s->attributes[kAttrSubscript];
  // With unit 1 the shifts are percentages of ascent plus descent: 33 with a sum of 12 gives 3.
  if (s->shiftUnit == 1) {
    up = up * (a + dsc) / 100;
    down = down * (a + dsc) / 100;
  }
  // Tallest single style, which can be less than the line: styles of 10 + 2 and 8 + 4 without
  // leading give 12 here, but a line of 10 + 4 = 14. It is taken before an embedded sub-document
  // enlarges the parts.
  state->lineHeight = int16_t(std::max<int32_t>(state->lineHeight, l + a + dsc));
  if (sub != nullptr) {
    SubDocument* sd = CurrentSubDocRecord(sub);
    down += sd->verticalShift;
    if ((sd->placementFlags & 0x20) != 0) down += sd->sixValues[0];
    a = std::max<int32_t>(a, sd->sixValues[1]);
    dsc = std::max<int32_t>(dsc, down + sd->sixValues[0]);
  }
  int32_t before = line->bottom - line->top;
  // Kept to find g, the growth of the part below the baseline, once the maxima are updated.
  int32_t oldDescentLeading = state->lineDescent + state->lineLeading;
  state->lineAscent = std::max(state->lineAscent, a);
  state->lineDescent = std::max(state->lineDescent, dsc);
  state->lineLeading = std::max(state->lineLeading, l);
  int32_t g = state->lineDescent + state->lineLeading - oldDescentLeading;
  int32_t leading = state->lineLeading;
  int32_t h = state->lineLeading + state->lineAscent + state->lineDescent;
  int32_t minimum = p != nullptr ? p->spacing[2] : 0;
  int32_t atLeast = p != nullptr ? p->spacing[1] : 0;
  // A line raised to the minimum drops its leading from this record's baseline, so the added
  // height ends up above the text.
  if (h < minimum) {
    h = minimum;
    leading = 0;
  } else if (atLeast != 0) {
    h = std::max(atLeast, h);
  }
  // Without an at-least height the line does not shrink below what earlier records gave it.
  if (atLeast == 0) h = std::max(h, before);
  line->bottom = line->top + h;
  record->box.bottom = line->bottom;
  // Baselines are measured up from the box's bottom. If the first record had descent 3 and this
  // one has 5, g is 2 and the first record's baseline goes from 3 to 5, so both stay on one
  // baseline.
  if (recordCount > 0 && (g > 0 || h != before)) {
    for (LineRecord* r = record - recordCount; r < record; ++r) {
      r->box.bottom = line->bottom;
      r->baseline = int16_t(r->baseline + g);
    }
  }
  // Superscript raises the distance from the bottom and subscript lowers it. The shifts are this
  // record's own and do not pass to its neighbors.
  record->baseline = int16_t(leading + state->lineDescent + up - down);
}

void StartNextLine(LineLayoutState* state, LineRecord* last, int32_t lineStart, int32_t lineEnd) {
  LineRecord* next = AppendLineRecord(state, last);
  // Read before the next statement overwrites it: the record may still hold the offset of an
  // earlier layout.
  state->savedRecordOffset = next->offset;
  // Offsets are stored in 16 bits, so a block's length has to fit in them.
  next->offset = uint16_t(lineEnd);
  next->flags = kLineValid;
  state->record = next;
  state->lineLength = lineEnd - lineStart;
  state->positions = state->blockPositions + lineEnd;
  state->types = state->blockTypes + lineEnd;
  state->remaining = uint32_t(state->block->end - state->block->start - lineEnd);
}

// Makes the record after the given one ready and answers it. The array may be resized here, so
// other record pointers must be taken again. Just the cell word and the row fill are set; offset,
// flags and box are left to the caller.
LineRecord* AppendLineRecord(LineLayoutState* state, LineRecord* record) {
  int32_t index = int32_t(record - LinesBase(state));
  if (state->recordCount > 0 && record->box.left > record->box.right)
    std::swap(record->box.left, record->box.right);
  // Counts the appends since the line began, so the index of the line's first record plus this
  // count is its last record until StartNextLine appends another.
  ++state->recordCount;
  // Keeps at least one record beyond the new one: with 20 records and index 18 the array grows to
  // 38. The added records are cleared because callers fill in just some of the fields.
  if (index + 2 >= state->lineArray->count) {
    int32_t old = state->lineArray->count;
    ResizeRecordArray(state->lineArray, old + 18);
    std::memset(static_cast<void*>(LinesBase(state) + old), 0, 18 * sizeof(LineRecord));
  }
  LineRecord* base = LinesBase(state);
  state->recordsLeft = uint16_t(std::max(0, state->lineArray->count - (index + 2)));
  LineRecord* next = base + index + 1;
  next->cell = state->cellWord;
  next->rowFill = 0;
  return next;
}

// Accepts the proposed length as it is. A hook can shorten a record: DefaultLineHook ignores
// answers of 0 or less and those not below the proposal.
int32_t DefaultSegmentLengthHook(StyledDoc, LineLayoutState*, const uint8_t*, LineRecord*, int32_t,
                                 int32_t count) {
  return count;
}

// Finds where to break a line starting at s. On entry breakPosition is one past the character that
// did not fit, so the search walks back from that character itself. It answers 1 when the break
// needs a visible hyphen. The resulting position equals s just when spansPresent is set, which
// tells the caller that nothing fits here.
int16_t DefaultLineEndHook(StyledDoc doc, TextBlock* block, StyleWalker* walker,
                           const uint8_t*, int32_t s, int32_t* breakPosition,
                           const int32_t* positions, const uint16_t*, int32_t* hyphenWidth,
                           int16_t spansPresent) {
  StyledDocRecord* d = DocRecord(doc);
  const int32_t length = block->end - block->start;
  const int32_t e = *breakPosition;
  MoveStyleWalkTo(walker, block->start + std::max(s, e - 1));
  // Says whether the overflow happened inside a run with style flag 0x0008. If so, the search
  // steps back through such text instead of breaking behind it.
  const bool beforeProtected = (walker->style->styleFlags & 0x0008) != 0;
  // Attribute 0x2000 switches soft hyphens off; with m at 0 they drop out of the tests below.
  const uint32_t m = (d->attributes & 0x2000) != 0 ? 0 : 0x8;
  const uint32_t candidates = m | 0x2;
  int32_t b = s;
  int16_t h = 0;
  for (int32_t p = e - 1; p >= s; --p) {
    MoveStyleWalkTo(walker, block->start + p);
    uint32_t sf = walker->style->styleFlags;
    if ((sf & 0x0002) != 0) continue;
    if ((sf & 0x0008) != 0) {
      if (walker->styleRun->start == block->start + p || walker->styleRun->start < block->start) break;
      // The run lies wholly before the overflow, so the line may end right behind it.
      if (!beforeProtected) {
        b = p + 1;
        h = 0;
        break;
      }
      continue;
    }
    uint32_t info = InfoAt(doc, walker, block, p, 0x3301B);
    if ((info & 0x2000) != 0) continue;  // second byte: step back to the first
    if ((info & 0x3000) != 0 || (info & candidates) == 0) continue;
    if ((info & 0x8) != 0 && m == 0) continue;  // soft hyphens are no break points
    if ((info & 0x1) != 0) {
      // The break goes before the whole row of blanks. With "ab  cd" and the second blank at 3 as
      // break point, b becomes 2; DefaultLineHook then adds both blanks to the line and the next
      // one starts at 4.
      int32_t q = p;
      while (q > s && (InfoAt(doc, walker, block, q - 1, 0x3001) & 0x3001) == 0x1) --q;
      // A soft hyphen or a character with 0x10 stays on this line, so the break lies behind it: at
      // position 5 it gives 6. Otherwise the character itself starts the next line.
      b = q;
    } else if ((info & (0x10 | m)) != 0 && (info & 0x30000) == 0) {
      b = p + 1;
    } else {
      b = p;
    }
    h = (info & m & 0x8) != 0 ? 1 : 0;
    // Never leave the break between the two bytes of a character.
    if (b < length && b > 0 && (InfoAt(doc, walker, block, b, 0x2000) & 0x2000) != 0)
      b = b < e ? b + 1 : b - 1;
    break;
  }
  // Moves the break back while the character before it may not end a line (0x10000) or the one
  // after it may not begin one (0x20000). Each step can expose another such character, hence the
  // loop. A moved break loses its hyphen.
  while (b > s) {
    int32_t c = b - 1;
    while (c > s && (InfoAt(doc, walker, block, c, 0x2000) & 0x2000) != 0) --c;
    if ((InfoAt(doc, walker, block, c, 0x10000) & 0x10000) != 0) {
      b = c;
      h = 0;
      continue;
    }
    if (b < length && (InfoAt(doc, walker, block, b, 0x20000) & 0x20000) != 0) {
      b = c;
      h = 0;
      continue;
    }
    break;
  }
  // No break point was found, so the word is cut before the character that did not fit. If that is
  // the line's first character, one unit is taken anyway: s = 10 and e = 11 give 11. Without this
  // the line would take nothing and layout would not move on.
  if (b <= s && spansPresent == 0) {
    b = e - 1;
    while (b > s && (InfoAt(doc, walker, block, b, 0x2000) & 0x2000) != 0) --b;
    if (b <= s) {
      MoveStyleWalkTo(walker, block->start + s);
      b = s + UnitOf(walker);
      while (b < length && (InfoAt(doc, walker, block, b, 0x2000) & 0x2000) != 0) ++b;
    }
    b = std::min(std::max(b, s + 1), length);
    h = 0;
  }
  *breakPosition = b;
  // The width of the soft hyphen itself, the character just before the break.
  if (h != 0 && b > 0 && hyphenWidth != nullptr) *hyphenWidth = positions[b] - positions[b - 1];
  return h;
}

// Lays out one line, moves the state on to the next and answers the number of characters taken. An
// attempt first measures over the full width; if exclusions cut into the resulting box, the state
// is restored and the line is tried again around their spans or further down. The loop is bounded
// so that an arrangement that never settles still ends.
int32_t DefaultLineHook(StyledDoc doc, LineLayoutState* state) {
  StyledDocRecord* d = DocRecord(doc);
  TextBlock* block = state->block;
  StyleWalker* walker = state->walker;
  const int32_t length = block->end - block->start;
  const uint8_t* chars = block->chars != nullptr ? block->chars->records : nullptr;
  const int32_t* P = state->blockPositions;
  const uint16_t* T = state->blockTypes;
  const uint32_t attributes = d->attributes;
  const int32_t minWidth = MinContainerWidth(d->globals);
  // An index, since appending records can move the array.
  int32_t rIndex = int32_t(state->record - LinesBase(state));
  const int32_t s = state->record->offset;

  state->previousParagraphFlags = 0;
  // Fetched before the walker moves to this line; the exclusion test further down receives these
  // flags.
  if ((state->flags & kLineParagraphEnd) != 0 && s > 0) {
    MoveStyleWalkTo(walker, block->start + s - 1);
    if (walker->paragraph != nullptr) state->previousParagraphFlags = int16_t(walker->paragraph->paragraphFlags);
  }
  MoveStyleWalkTo(walker, block->start + s);
  if (d->currentSubDoc == nullptr) MoveAnchoredExclusions(doc, state);

  state->spanCursor = -1;
  // The block's first line may go on from the previous block's last line, after what that holds.
  // The block boundary is no break point: when nothing up to a break point of this block fits
  // there, the line starts afresh below, so that a word at the boundary wraps whole.
  bool continuing = s == 0 && state->inRow == 0 && (state->flags & kLineContinues) != 0 &&
                    state->available.top == state->previousBox.top;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    LineRecord* R = LinesBase(state) + rIndex;
    // Another attempt needs the previous line's flags to decide about kLineParagraphStart, but
    // state->flags takes this line's flags further down.
    state->savedFlags = state->flags;
    state->savedInsetContainer = state->insetContainer;
    state->recordCount = 0;
    ResetSegments(state);
    R->offset = uint16_t(s);
    R->flags = uint16_t(kLineValid | kLineFirst |
                        ((state->flags & (kLineParagraphEnd | kLineContainerBreak)) != 0
                             ? kLineParagraphStart : 0));
    R->extraFlags = 0;
    R->container = uint32_t(state->container);
    R->rowFill = 0;
    R->cell = state->cellWord;
    const int32_t X0 = P[s];
    // The terminating record is not a span.
    const int32_t spanCount = state->spans != nullptr ? state->spans->count - 1 : 0;
    const LongRect* spans = state->spans != nullptr ? RecordsOf<LongRect>(state->spans) : nullptr;
    const bool usingSpans = state->spanCursor >= 0 && spanCount > 0;
    if (usingSpans) {
      int32_t c = state->spanCursor;
      if (spans[spanCount - 1].right >= state->available.right)
        state->available.right = std::min(state->available.right, spans[spanCount - 1].left);
      // A span over the left edge pushes the start of the line to the span's right side.
      if (c < spanCount && spans[c].left <= state->available.left) {
        state->available.left = std::max(state->available.left, spans[c].right);
        ++c;
      }
      int32_t firstWidth = s < length ? P[s + 1] - P[s] : 0;
      // Gaps too narrow for the first character are skipped: with 6 free before the span and a
      // character 9 wide, the line starts behind that span.
      while (c < spanCount && spans[c].left - state->available.left < firstWidth) {
        state->available.left = std::max(state->available.left, spans[c].right);
        ++c;
      }
      state->spanCursor = c;
    }
    // Indents go into this copy; state->available keeps the area without them.
    LongRect line = state->available;
    ApplyParagraphIndents(state, doc, &line, R);
    // Going on after the previous block's part, the line starts where that ends: its left
    // indent (and the borders' and bullet's room) lies before that part already.
    if (continuing) line.left = state->available.left;
    // The line starts with no height and AddRecordHeight makes it grow.
    line.bottom = line.top;
    state->line = line;
    state->lineHeight = 0;
    state->lineAscent = state->lineDescent = state->lineLeading = 0;
    const int32_t cellLeft = state->inRow != 0 ? state->cellInsets.left : 0;
    const int32_t cellRight = state->inRow != 0 ? state->cellInsets.right : 0;
    const int32_t XO = line.left + cellLeft;
    int32_t e = s;
    int16_t hyphen = 0;
    int32_t hyphenWidth = 0;
    bool cellEnd = false;
    // Sum of the segment shifts so far. Positions in P run through the whole block, so the x of
    // character i is XO - X0 + A + P[i]: with XO 100, X0 40, P[i] 70 and no shifts it is 130.
    int32_t A = 0;
    int32_t lastOverhang = 0;

    if (state->remaining > 0) {
      const int32_t W = (attributes & kAttrNoWrap) != 0 ? kNoLimit
                                                        : line.right - line.left - cellLeft - cellRight;
      int32_t cursor = state->spanCursor;
      // Distance from the line's left to the next span, or no limit.
      int32_t B = usingSpans && cursor < spanCount ? spans[cursor].left - line.left : kNoLimit;
      const int32_t end = s + int32_t(state->remaining);
      MoveStyleWalkTo(walker, block->start + s);
      int32_t E = walker->nextStyleRun->start - block->start;
      int32_t overhang = walker->style->slantOverhang;
      const bool inRow = state->inRow != 0;
      e = end;
      int32_t i = s;
      while (i < end) {
        if (i >= E) {
          MoveStyleWalkTo(walker, block->start + i);
          E = walker->nextStyleRun->start - block->start;
          overhang = walker->style->slantOverhang;
        }
        const uint16_t t = T[i];
        // Types 0 and 1 need no special care, which keeps the common case short.
        if (t > 1) {
          // A character that ends the line is taken without a width test. Outside table rows, a
          // 0x0200 break under kAttrLineBreakJoins does not end the line; it becomes a segment of
          // no width below.
          if ((t & 0xC300) != 0 &&
              !((t & 0x0200) != 0 && (attributes & kAttrLineBreakJoins) != 0 && !inRow)) {
            e = i + 1;
            break;
          }
          if ((t & 0x0608) != 0) {
            // Inside a table row a tab ends the cell, so it ends the line and is not expanded.
            if ((t & 0x0400) != 0 && inRow) {
              cellEnd = true;
              e = i + 1;
              break;
            }
            const int32_t w = P[i + 1] - P[i];
            // Cancels the character's own width, so line breaks and soft hyphens inside the line
            // take no room.
            int32_t shift = -w;
            int16_t info = 0;
            if ((t & 0x0400) != 0) {
              const int32_t tabX = XO + A - X0 + P[i];
              MoveStyleWalkTo(walker, block->start + i);
              const ParagraphInfo* p = walker->paragraph;
              TabHook tab = p != nullptr ? p->hooks.tab : DefaultTabHook;
              int32_t newX = tab(doc, walker, tabX, block->start + i + 1, line.left, line.right,
                                 chars + i + 1, length - i - 1, P + i + 1, &info);
              // Places the next character at the tab stop: a tab at 50 that is 4 wide, with the
              // stop at 72, gets shift 18, and 50 + 4 + 18 = 72.
              shift = newX - tabX - w;
            }
            LineSegment* seg = AddSegment(state, i + 1);
            seg->shift = shift;
            seg->charWidth = w;
            seg->tabInfo = int32_t((uint32_t(t) << 16) | uint16_t(info));
            A += shift;
          }
        }
        // Width of the text through character i, with room for the style's slant. The limits are
        // strict: a character that ends exactly on the edge does not fit.
        const int32_t x = A - X0 + overhang + P[i + 1];
        if (x < W && x < B) {
          ++i;
          continue;
        }
        // Character i does not fit.
        MoveStyleWalkTo(walker, block->start + std::min(i + 1, length));
        int32_t b = i + 1;
        hyphenWidth = 0;
        // The last argument lets the hook answer s. That is allowed around spans and after a
        // previous block's part, where there is another place to try.
        hyphen = d->hooks.lineEnd(doc, block, walker, chars, s, &b, P, T, &hyphenWidth,
                                  int16_t(usingSpans || continuing ? 1 : 0));
        b = std::min(b, end);
        // Blanks and soft hyphens behind the break stay on this line, even beyond its edge, so
        // that the next line does not start with them. A tab ends this unless it is the line's
        // first character.
        while (b < end) {
          uint32_t info = InfoAt(doc, walker, block, b, 0x449);
          if ((info & 0x9) == 0) break;
          if ((info & 0x400) != 0 && b != s) break;
          ++b;
          if ((info & 0x40) != 0) break;
        }
        // Segments at or after the break are undone.
        while (state->segments->count > 1) {
          LineSegment& last = Segments(state)[state->segments->count - 2];
          // A segment exactly at the break is undone as well. That gives a soft hyphen ending the
          // line its width back, so it can show.
          if (last.position < b) break;
          A -= last.shift;
          DeleteRecords(state->segments, state->segments->count - 2, 1);
        }
        // At the right limit the line is done. If just the next span was reached, the line goes on
        // behind it.
        if (x >= W || x < B || b < s) {
          e = std::max(b, s);
          break;
        }
        // The text continues after the span on the same line.
        const int32_t textEnd = XO - X0 + A + P[b];
        LineSegment* seg = AddSegment(state, b);
        seg->spanLeft = spans[cursor].left - line.left;
        seg->spanStart = spans[cursor].left;
        seg->textEnd = textEnd;
        // Makes the character at b start at the span's right edge: text ending at 140 before a
        // span that ends at 180 gives shift 40.
        seg->shift = spans[cursor].right - textEnd;
        A += seg->shift;
        hyphen = 0;
        hyphenWidth = 0;
        ++cursor;
        B = cursor < spanCount ? spans[cursor].left - line.left : kNoLimit;
        // Measuring resumes at the break, so characters already passed are measured again and
        // segments undone above are made anew.
        i = b;
      }
      lastOverhang = overhang;
      // Take at least one unit when there is no other place to try, so that the line is not empty
      // while text remains.
      if (e <= s && !usingSpans && !continuing) {
        MoveStyleWalkTo(walker, block->start + s);
        e = std::min(end, s + UnitOf(walker));
      }
    }

    // Reached at the block's end, or when nothing fitted. The style at s still gives the line a
    // height, but its box has no width.
    if (state->remaining == 0 || e <= s) {
      // An empty line.
      e = s;
      MoveStyleWalkTo(walker, block->start + std::min(s, length));
      R = LinesBase(state) + rIndex;
      R->flags |= kLineLast;
      R->box = LongRect{line.top, line.left, line.top, line.left};
      AddRecordHeight(state, doc, R, 0, &line, nullptr);
      state->line = line;
    } else {
      // Cut the characters into records.
      int32_t k = s;
      int32_t segIndex = 0;
      int32_t accumulated = 0;
      int32_t recIndex = rIndex;
      int32_t stretchStart = rIndex;
      int16_t alignment = walker->paragraph != nullptr ? walker->paragraph->alignment : 0;
      while (k < e) {
        // The shifts of the segments before this record (tabs, zero-width breaks, spans).
        while (Segments(state)[segIndex].position <= k) {
          // Applied once a record starts at or after the segment's position; the sum then stays in
          // force for the rest of the line.
          accumulated += Segments(state)[segIndex].shift;
          ++segIndex;
        }
        MoveStyleWalkTo(walker, block->start + k);
        LineRecord* rec = LinesBase(state) + recIndex;
        rec->offset = uint16_t(k);
        rec->box.top = line.top;
        rec->box.bottom = line.bottom;
        rec->box.left = rec->box.right = XO - X0 + accumulated + P[k];
        rec->extraFlags = 0;
        rec->baseline = 0;
        rec->container = uint32_t(state->container);
        // The first record keeps the line-start flags set at the top of the attempt.
        if (recIndex != rIndex) rec->flags = kLineValid;
        const StyleInfo* style = walker->style;
        if ((style->styleFlags & 0x0020) != 0) rec->flags |= kLineZeroWidth;
        if ((style->styleFlags & kStyleRightToLeft) != 0) rec->flags |= kLineRightToLeft;
        if (IsHidden(doc, style)) rec->flags |= kLineHiddenText;
        SubDocHandle sub = nullptr;
        int32_t n;
        // An embedded sub-document gets a record of its own, one character long, so that its size
        // can enter the line's height.
        if ((T[k] & 0x00C0) == 0x00C0) {
          n = 1;
          rec->extraFlags = 0x2000;
          sub = GetEmbeddedSubDocument(state, k);
        } else {
          // A record stops at whichever comes first: the line's end, an embedded item, a style
          // change, a marker's start or end, or a segment. Its text can then be drawn in one style
          // from one x.
          n = e - k;
          n = std::min(n, CountUntilEmbedded(T + k, n));
          n = std::min(n, walker->nextStyleRun->start - block->start - k);
          for (MarkerRun* m : {walker->markerA, walker->markerB}) {
            if (m == nullptr) continue;
            int32_t pos = block->start + k;
            int32_t boundary = m->start > pos ? m->start : m->end;
            if (boundary > pos) n = std::min(n, boundary - pos);
          }
          n = std::min(n, Segments(state)[segIndex].position - k);
          // A record takes at least one character, or the loop would not advance.
          n = std::max(1, n);
          int32_t proposed = n;
          int32_t given = d->hooks.segmentLength(doc, state, chars, rec, k, n);
          if (given > 0 && given < proposed) {
            e -= proposed - given;
            n = given;
          }
        }
        AddRecordHeight(state, doc, rec, recIndex - rIndex, &line, sub);
        rec = LinesBase(state) + recIndex;
        state->line = line;
        if (alignment == 3) {
          bool blank = false;
          // Stretching needs a blank with something after it in the same record: "ab cd" is
          // marked, while "ab " is not, so trailing blanks do not count.
          for (int32_t j = k; j < k + n; ++j) {
            if ((T[j] & 0x1) != 0) {
              blank = true;
            } else if (blank) {
              rec->flags |= kLineStretch;
              break;
            }
          }
        }
        const int32_t recEnd = k + n;
        rec->box.right = XO - X0 + accumulated + P[recEnd];
        const LineSegment seg = Segments(state)[segIndex];
        if (recEnd == seg.position) {
          if (IsSpanSegment(seg)) {
            // The box ends with the text, not with the span, which leaves the gap free.
            rec->box.right = seg.textEnd;
            rec->flags |= kLineSoftEnd;
            // The stretch before the span is aligned by itself.
            AlignStretch(LinesBase(state) + stretchStart, recIndex - stretchStart + 1,
                         line.left + seg.spanLeft, alignment);
            // The next stretch begins behind the span and is aligned apart from this one.
            stretchStart = recIndex + 1;
          } else {
            // The room a tab makes belongs to the record that ends with the tab.
            rec->box.right += seg.shift;
            rec->extraFlags = int16_t(seg.tabInfo & 0xFFFF);
            rec->flags |= (seg.tabInfo & 0x04000000) != 0 ? kLineTab : kLineSoftEnd;
          }
        }
        // A rule runs to the edge of the available area, past the paragraph's right indent.
        if (style->attributes[kAttrRule] != 0) rec->box.right = state->available.right;
        k = recEnd;
        if (k < e) {
          LineRecord* next = AppendLineRecord(state, rec);
          recIndex = int32_t(next - LinesBase(state));
          next->flags = kLineValid;
        }
      }
      // The line's end.
      LineRecord* rec = LinesBase(state) + recIndex;
      int32_t afterLast = XO - X0 + accumulated + P[e];
      MoveStyleWalkTo(walker, block->start + e - 1);
      // When the last character is the soft hyphen, its width is already in P[e] and is not added
      // again.
      rec->box.right = std::max(rec->box.right, afterLast + ((T[e - 1] & 0x0008) != 0 ? 0 : hyphenWidth) +
                                                     lastOverhang);
      if ((rec->flags & kLineHiddenText) == 0 || hyphen != 0) rec->flags |= kLineLast;
      if (hyphen != 0) rec->flags |= kLineHyphen;
      const uint16_t lt = T[e - 1];
      if ((lt & 0x0100) != 0) {
        rec->flags |= kLineParagraphEnd;
        // A 0x0200 break right after the paragraph end is drawn into this line; otherwise it would
        // start a line of its own.
        if ((attributes & kAttrLineBreakJoins) != 0 && e < length && (T[e] & 0x0200) != 0) {
          ++e;
          rec->flags |= kLineBreakEnd;
        }
      } else if ((lt & 0x0200) != 0 && (attributes & kAttrLineBreakJoins) == 0) {
        rec->flags |= kLineBreakEnd;
      } else if ((lt & 0x4000) != 0 && (lt & 0x40) != 0) {
        rec->flags |= kLineContainerBreak;
      } else if ((lt & 0x8000) != 0) {
        rec->flags |= kLinePageBreak;
      }
      if (cellEnd) rec->flags |= kLineTab;
      if ((rec->flags & kLineLast) == 0) rec->flags |= kLineLast;  // the line still ends here
      // Alignment, spacing and borders of the last stretch (the whole line without spans).
      LineRecord* first = LinesBase(state) + stretchStart;
      int32_t count = recIndex - stretchStart + 1;
      LongRect adjust{line.top, first->box.left, line.bottom, line.right};
      // Without spans the stretch is the whole line and is adjusted from the line's left edge.
      if (stretchStart == rIndex) adjust.left = line.left;
      int32_t bottomBefore = rec->box.bottom;
      int16_t baseBefore = rec->baseline;
      MoveStyleWalkTo(walker, block->start + s);
      // The hook sees just the last stretch. What it adds to the height and baseline is passed on
      // to the stretches before it below, so the parts around the spans keep one height and one
      // baseline.
      d->hooks.lineAdjust(doc, state, first, count, &adjust,
                          walker->paragraph != nullptr ? walker->paragraph : ParagraphsOf(doc));
      rec = LinesBase(state) + recIndex;
      int32_t grow = rec->box.bottom - bottomBefore;
      int16_t rise = int16_t(rec->baseline - baseBefore);
      for (LineRecord* r = LinesBase(state) + rIndex; r < first; ++r) {
        r->box.bottom += grow;
        r->baseline = int16_t(r->baseline + rise);
      }
      line.bottom = std::max(line.bottom, rec->box.bottom);
      // On a repeating page area a line taller than a page could not fit on any of the repeats, so
      // it is cut to the page's height.
      if (state->repeating != 0 && line.Height() > state->pageBounds.Height()) {
        line.bottom = line.top + state->pageBounds.Height();
        for (LineRecord* r = LinesBase(state) + rIndex; r <= rec; ++r) r->box.bottom = line.bottom;
      }
      state->line = line;
      state->flags = rec->flags;
    }
    if (state->remaining == 0 || e == s) {
      LineRecord* r0 = LinesBase(state) + rIndex;
      state->flags = r0->flags;
    }

    // The state moves on even if the attempt is dropped below; the paths that try again call
    // RestoreLineLayoutState first.
    StartNextLine(state, LinesBase(state) + rIndex + int32_t(state->recordCount), s, e);

    if (continuing && e == s) {
      // Nothing fits after the previous block's part of the line: a line of its own below it.
      RestoreLineLayoutState(state);
      state->line = state->previousBox;
      state->spanCursor = -1;
      AdvanceToNextLine(doc, state);
      continuing = false;
      continue;
    }

    // Exclusions.
    if (usingSpans) {
      // Around spans any text taken settles the line. If nothing fitted, the line goes down to the
      // exclusions' bottom, and by at least 1, so that repeated attempts make progress.
      if (e > s) return state->lineLength;
      RestoreLineLayoutState(state);
      state->available.top = std::max(state->available.top + 1, state->exclusionBottom);
      MoveToUsableContainer(doc, state);
      state->spanCursor = -1;
      continue;
    }
    // An empty line is not tested against exclusions, and neither is a line in a sub-document.
    if (e == s || IsRectShapeEmpty(d->exclusionArea) || d->currentSubDoc != nullptr)
      return state->lineLength;
    // The test works on a copy, which may come back narrower. It needs the measured height, so it
    // can run just after a full attempt.
    LongRect test = state->line;
    int32_t nearest = kNoLimit;
    int32_t spanN = ExclusionSpansForLine(doc, &test, minWidth, &nearest, block->start + s,
                                          uint16_t(state->previousParagraphFlags), state->spans);
    if (spanN == 0) return state->lineLength;
    RestoreLineLayoutState(state);
    state->exclusionBottom = nearest;
    // Makes the next attempt use the spans found here.
    state->spanCursor = 0;
    block->flags |= kBlockExcluded;
    // Too little width is left beside the exclusions, so the line moves below the nearest bottom
    // and is measured there afresh, without spans.
    if (test.Width() < minWidth) {
      state->available.top = std::max(state->available.top + 1, nearest);
      MoveToUsableContainer(doc, state);
      state->spanCursor = -1;
      continuing = false;
    } else if (continuing) {
      // Tried again around the exclusions, still after the previous block's part of the line.
      state->available.left = state->previousBox.right;
    }
  }
  return state->lineLength;
}

void SpreadJustification(const uint8_t* chars, int16_t count, int32_t extra, int16_t overChars,
                         Fixed* spaceExtra, Fixed* charExtra) {
  *spaceExtra = 0;
  *charExtra = 0;
  // Nothing to spread, and no division by a zero count.
  if (count == 0 || extra == 0) return;
  // The extra is handled in 16 bits, so it has to fit in them.
  int16_t e = int16_t(extra);
  if (overChars != 0) {
    *charExtra = FixRatio(e, count);
    return;
  }
  int16_t blanks = 0;
  for (int16_t i = 0; i < count; ++i)
    if (chars[i] == ' ') ++blanks;
  // An extra of 12 over 4 blanks gives 3.0 for each blank. Without blanks both results stay 0 and
  // the text is not stretched.
  if (blanks > 0) *spaceExtra = FixRatio(e, blanks);
}

// Accepts any record of the line: it steps back to the line's first record, then goes forward
// through the last one and takes the largest descent plus leading of a single style.
int32_t MaxLineDescentLeading(int32_t blockStart, const LineRecord* line, StyleWalker* walker) {
  int32_t saved = walker->offset;
  const LineRecord* r = line;
  while ((r->flags & kLineFirst) == 0 && r->offset != 0) --r;
  int32_t best = 0;
  for (;; ++r) {
    MoveStyleWalkTo(walker, blockStart + r->offset);
    best = std::max<int32_t>(best, walker->style->descent + walker->style->leading);
    // The terminator check ends the walk when no record is marked as the line's last.
    if ((r->flags & kLineLast) != 0 || r->flags == kLineTerminator) break;
  }
  // The caller's walker is put back where it stood.
  MoveStyleWalkTo(walker, saved);
  return best;
}
