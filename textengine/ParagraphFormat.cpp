// Text units (words, control-bounded units, lines around an offset) and the default hooks through
// which paragraph formatting reaches the layout: line adjust (alignment, spacing, borders,
// justification), tabs, layout done (paragraphs kept together across pages, widows, orphans,
// overflow) and quote substitution.
#include <algorithm>
#include <cstring>

#include "platform/core/FixedMath.h"
#include "textengine/Layout.h"

namespace {

// Set while DefaultLayoutDoneHook lays a block out again, so that the hook call which that layout
// triggers returns at once instead of recursing. It is one flag for the whole program, not one per
// document.
bool LayoutDoneBusy = false;

// The hook that answers belongs to the character's own style, so the walker has to be moved before
// its style is read. The walker stays there for the caller, and the block's characters must
// already be loaded.
uint32_t InfoOfBlockChar(StyledDoc doc, StyleWalker* walker, const TextBlock* block, int32_t rel,
                         uint32_t wanted) {
  MoveStyleWalkTo(walker, block->start + rel);
  return walker->style->hooks.charInfo(doc, walker, block->chars->records, block->start, 0,
                                       block->end - block->start, rel, wanted);
}

}  // namespace

// The low three bits give the base width w, and without them the other bits count for nothing.
// 0x42 gives 2 * 2 + 1 = 5, 0x0A gives 2 + 3 = 5, and 0x22 gives 2, or 4 at the bottom where bit
// 0x20 adds w once more.
int32_t BorderByteWidth(uint32_t byte, bool bottom) {
  int32_t w = int32_t(byte & 0x7);
  if (w == 0) return 0;
  int32_t width = (byte & 0x40) != 0 ? 2 * w + 1 : (byte & 0x08) != 0 ? w + 3 : w;
  if (bottom && (byte & 0x20) != 0) width += w;
  return width;
}

// Division drops the half of a positive odd value, so one is added back: 5 becomes 2 + 1 = 3,
// while 4 becomes 2.
void HalfRoundUp(int32_t* value) { *value = *value / 2 + (*value % 2 != 0 ? 1 : 0); }

int32_t LineRecordExtra(const LineRecord* line) {
  // An embedded sub-document (0x2000) or a tab's information (0x8000) is no justification extra.
  if ((uint16_t(line->extraFlags) & 0xA000) != 0) return 0;
  // The extra is stored as a magnitude in the low 13 bits with 0x4000 as its sign, the form
  // DefaultLineAdjustHook writes: 0x4005 reads as -5.
  int32_t v = line->extraFlags & 0x1FFF;
  return (line->extraFlags & 0x4000) != 0 ? -v : v;
}

// Returns the index of the first anchor, in array order, that lies at or after the offset, or -1
// when there is none. The count receives the total number of anchors, not the number passed over.
int32_t FindAnchorAt(StyledDoc doc, int32_t offset, int32_t* count) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t n = d->anchors != nullptr ? d->anchors->count : 0;
  if (count != nullptr) *count = n;
  for (int32_t i = 0; i < n; ++i) {
    int32_t at = 0;
    // Records are 6 bytes long with the offset in the first four, so every second one is not
    // aligned for a direct 32-bit read; hence the copy.
    std::memcpy(&at, d->anchors->records + 6 * i, 4);
    if (at >= offset) return i;
  }
  return -1;
}

// A tabOrigin of zero or more is used as it is, -1 means the left edge of the page area, and other
// negative values leave the caller's givenLeft in force. The left page inset is added in each
// case.
int32_t TabOrigin(StyledDoc doc, int32_t givenLeft) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t origin = givenLeft;
  if (d->tabOrigin >= 0) {
    origin = d->tabOrigin;
  } else if (d->tabOrigin == -1) {
    LongRect b;
    GetRectShapeBounds(d->pageArea, &b);
    origin = b.left;
  }
  LongRect insets = (d->info.flags & 0x40000000) != 0 ? d->info.margins[1] : LongRect{};
  // The hook receives the margins already filled in, or zeros when the flag is off, and may change
  // them before the left one is used.
  d->hooks.pageInsets(doc, 1, &insets);
  return origin + insets.left;
}

// The result packs one border byte per side: left in the lowest byte, then right, top and bottom.
// Each output pointer may be null, and rect is filled only when a line is given.
uint32_t GetParagraphBorders(StyledDoc doc, int32_t, const LineRecord* line,
                             const ParagraphInfo* paragraph, LongRect* rect, LongRect* widths,
                             uint32_t* colors) {
  StyledDocRecord* d = DocRecord(doc);
  uint32_t word = uint32_t(paragraph->tableWords1[1]);
  int cell = line != nullptr ? (line->cell & 0xFF) : 0;
  // Cells are numbered from 1 in the low byte, with 0 meaning no cell. A cell's own nonzero border
  // word replaces that of the row, and the limit of 32 keeps the index within the tab array.
  if (paragraph->columnCount != 0 && cell > 0 && cell <= std::min<int>(paragraph->tabCount, 32) &&
      paragraph->tabs[cell - 1].leader != 0)
    word = uint32_t(paragraph->tabs[cell - 1].leader);
  if (paragraph->columnCount != 0 && (d->attributes & 0x20) == 0 && (d->info.flags & 0x8) == 0)
    word |= uint32_t(paragraph->tableWords1[5]);
  // Outside tables the top border belongs to the paragraph's first line and the bottom border to
  // its last, so lines in between keep only left and right. Without a line all four sides stay.
  if (line != nullptr && paragraph->columnCount == 0) {
    if ((line->flags & kLineParagraphStart) == 0) word &= ~0x00FF0000u;
    if ((line->flags & kLineParagraphEnd) == 0) word &= ~0xFF000000u;
  }
  if (widths != nullptr) {
    widths->left = BorderByteWidth(word & 0xFF, false);
    widths->right = BorderByteWidth((word >> 8) & 0xFF, false);
    widths->top = BorderByteWidth((word >> 16) & 0xFF, false);
    widths->bottom = BorderByteWidth((word >> 24) & 0xFF, true);
  }
  if (colors != nullptr) {
    for (int i = 0; i < 4; ++i) {
      uint32_t c = uint32_t(paragraph->tableWords2[2 + i]);
      bool hasByte = ((word >> (8 * i)) & 0xFF) != 0;
      // In a table, a side without a border byte gets a fixed grey instead of its stored colour.
      colors[i] = paragraph->columnCount != 0 && !hasByte ? 0x909090 : c;
    }
  }
  if (rect != nullptr && line != nullptr) {
    LongRect r;
    GetRectShapeBounds(d->pageArea, &r);
    if (d->pageArea->count > 1) {
      int32_t n = CountShapeRects(d->pageArea);
      LongPoint offset{0, 0};
      int32_t index = PageRepeatOffset(doc, int32_t(line->container), &offset);
      // Shape rectangles count from 1 while index counts from 0. An index past the last rectangle
      // is held to the last one, and the offset then moves it to the repeated page.
      r = GetShapeRect(d->pageArea, std::min(index, n - 1) + 1);
      OffsetLongRect(&r, offset.h, offset.v);
    }
    LongRect insets{};
    d->hooks.pageInsets(doc, int16_t(line->container + 1), &insets);
    r.left += insets.left + paragraph->leftIndent;
    r.right -= insets.right + paragraph->rightIndent;
    // The sides come from the container and the indents, but top and bottom come from this line
    // alone, so a paragraph of several lines yields one rectangle per line.
    r.top = line->box.top;
    r.bottom = line->box.bottom;
    *rect = r;
  }
  return word;
}

// Works on the records first to first + count - 1, which together form one visual line. Vertical
// extras come first because they apply to every alignment; the early returns after them concern
// only horizontal placement.
void DefaultLineAdjustHook(StyledDoc doc, LineLayoutState* state, LineRecord* first,
                           int32_t count, LongRect* lineRect, ParagraphInfo* paragraph) {
  if (count <= 0) return;
  LineRecord* last = first + count - 1;
  int16_t a = paragraph->alignment;
  if (state->inRow != 0 && (first->cell & 0xFF) != 0) a = state->cellAlignment;
  // Vertical extras.
  int32_t h = last->box.bottom - first->box.top;
  int32_t spacingExtra = 0;
  // lineSpacing is a 16.16 multiplier: a height of 20 with 0x18000 (1.5) gives 30 - 20 = 10 extra.
  // The product is formed in 64 bits because it can exceed 32.
  if (paragraph->lineSpacing != 0) spacingExtra = ((int64_t(h) * paragraph->lineSpacing) >> 16) - h;
  int32_t before = 0;
  int32_t after = 0;
  int32_t topBorder = 0;
  int32_t bottomBorder = 0;
  if (state->rowFillExtra == 0) {
    if (paragraph->tableWords1[1] != 0 && paragraph->columnCount == 0) {
      LongRect widths;
      GetParagraphBorders(doc, state->block->start, first, paragraph, nullptr, &widths, nullptr);
      topBorder = widths.top;
      bottomBorder = widths.bottom;
    }
    if (paragraph->columnCount == 0) {
      if ((first->flags & kLineParagraphStart) != 0) before = paragraph->spacing[3];
      if ((last->flags & kLineParagraphEnd) != 0) after = paragraph->spacing[4];
    }
  }
  state->heightAdjust = 0;
  state->belowAdjust = 0;
  int32_t total = spacingExtra + before + after + topBorder + bottomBorder;
  if (total != 0) {
    state->heightAdjust += total;
    state->belowAdjust += bottomBorder + after;
    for (LineRecord* r = first; r <= last; ++r) {
      // All records of the line grow by the same total, but the baseline takes only the part that
      // lies below. With 6 before and 4 after, the bottom moves by 10 and the baseline value by 4.
      r->box.bottom += total;
      r->baseline = int16_t(r->baseline + bottomBorder + after);
    }
    lineRect->bottom += total;
  }
  if (a == 0 || a >= 4) return;
  int32_t d = lineRect->right - last->box.right;
  // A line that overruns its right limit has no room to share and is not moved left. Only a
  // paragraph whose own alignment is 3 keeps the negative room, which is then stored as a negative
  // extra.
  if (d < 0 && paragraph->alignment != 3) d = 0;
  if (a == 1 || a == 2) {
    int32_t shift = a == 1 ? d / 2 : d;
    for (LineRecord* r = first; r <= last; ++r) OffsetLongRect(&r->box, shift, 0);
    return;
  }
  // Full justification.
  StyledDocRecord* dr = DocRecord(doc);
  if (paragraph->columnCount != 0 && (last->flags & kLineTab) != 0) return;
  if (state->block->start + state->record->offset >= dr->textLength) return;
  if (d == 0 || (last->flags & 0x600C) != 0) return;
  // A single record takes all the room: 12 is stored as 12, and -5 as 0x4005, which
  // LineRecordExtra turns back into -5.
  if (count == 1) {
    first->extraFlags = int16_t(d > 0 ? d : (-d | 0x4000));
    first->box.right += d;
    return;
  }
  // Only records after the last tab share the room. Stretching text before a tab would move what
  // follows away from its stop.
  int32_t k = -1;
  for (int32_t i = 0; i < count; ++i)
    if ((first[i].flags & kLineTab) != 0) k = i;
  if (k == count - 1) return;
  LineRecord* sharing = first + k + 1;
  int32_t W = int16_t(last->box.right - sharing->box.left);
  // W divides each record's share below, so a zero width has to leave here.
  if (W == 0) return;
  int32_t shift = 0;
  Fixed fraction = 0;
  bool previousSoft = false;
  for (LineRecord* r = sharing; r <= last; ++r) {
    r->box.left += shift;
    r->box.right += shift;
    int32_t w = int16_t(r->box.right - r->box.left);
    if (w == 0) continue;
    // Each record gets room in proportion to its width. With d = 5 and two records of 30, neither
    // soft, each share is 2.5: the first takes 2 and carries the half, the second takes 2 plus the
    // carried 1, and 2 + 3 uses up all 5.
    Fixed share = FixMul(FixRatio(int16_t(w), int16_t(W)), Fixed(d) << 16);
    int32_t i;
    bool soft = (r->flags & kLineSoftEnd) != 0;
    // The second of two soft-ended records in a row gets no extra. Its whole share goes into
    // fraction, to be picked up by the next record that is not soft.
    if (soft && previousSoft) {
      r->extraFlags = 0;
      fraction += share;
      i = 0;
    } else {
      i = share >> 16;
      fraction += share > 0 ? (share & 0xFFFF) : share;
      if (!soft) {
        i += fraction >> 16;
        if (fraction > 0) fraction &= 0xFFFF;
      }
      r->extraFlags = int16_t(i > 0 ? i : ((-i) | 0x4000));
      if (i == 0) r->extraFlags = 0;
    }
    // Extras handed out so far push every later record to the right. Only the record with
    // kLineLast has its own extra added to its box here.
    shift += i;
    if ((r->flags & kLineLast) != 0) r->box.right += i;
    previousSoft = soft;
  }
}

// Returns the x at which the text after the tab begins. The nearest usable tab stop is preferred,
// then the paragraph indent, then the default grid; tabInfo stays 0 unless a tab of the paragraph
// was chosen.
int32_t DefaultTabHook(StyledDoc doc, StyleWalker* walker, int32_t x, int32_t offsetAfterTab,
                       int32_t lineLeft, int32_t rightLimit, const uint8_t* text, int32_t count,
                       const int32_t* positions, int16_t* tabInfo) {
  StyledDocRecord* d = DocRecord(doc);
  const ParagraphInfo* p = walker->paragraph;
  *tabInfo = 0;
  if (p == nullptr) return x;
  if (p->columnCount != 0) return x;
  int32_t spacing = p->defaultTabSpacing != 0 ? p->defaultTabSpacing : 0;
  if ((d->attributes & 0x10000000) != 0) return x + spacing;
  int32_t origin = TabOrigin(doc, lineLeft);
  // The indent acts as an extra tab stop. A negative first-line indent is ignored, so that text
  // after a hanging label lines up with the left indent.
  int32_t indentStop = origin + p->leftIndent + std::max(0, p->firstIndent);
  int chosen = -1;
  for (int i = 0; i < std::min<int>(p->tabCount, 32); ++i) {
    int32_t at = p->tabs[i].position + origin;
    // A stop must lie more than one unit beyond x, so that a tab starting right on a stop goes on
    // to the next. The tabs need not be sorted, as the nearest match wins.
    if (at > x + 1 && at < rightLimit && (chosen < 0 || at < p->tabs[chosen].position + origin))
      chosen = i;
  }
  if (chosen < 0) {
    if (indentStop > 0 && indentStop > x + 1) return indentStop;
    // A step of 1 stands in for missing spacing and keeps the division below from dividing by
    // zero.
    int32_t step = spacing != 0 ? spacing : 1;
    int32_t rel = x + 1 - origin;
    // Finds the next grid line after x. With origin 10, step 36 and x = 49, rel is 40, next is (1
    // + 1) * 36 = 72 and the result is 82. Left of the origin the quotient can land on rel itself,
    // which the following line corrects by one step.
    int32_t next = (rel >= 0 ? rel / step + 1 : -((-rel) / step)) * step;
    if (next <= rel) next += step;
    return next + origin;
  }
  int32_t stop = p->tabs[chosen].position + origin;
  if (indentStop > 0 && indentStop > x + 1 && indentStop < stop) return indentStop;
  *tabInfo = int16_t(chosen | 0x8000);
  int32_t kind = p->tabs[chosen].kind;
  if (kind == 1) return stop;
  // Centre, right and decimal stops measure the text that follows, up to the next tab or control
  // character (or decimal point).
  int32_t n = 0;
  // A copy is moved over the following text, so the caller's walker keeps its place.
  StyleWalker probe = *walker;
  for (; n < count; ++n) {
    MoveStyleWalkTo(&probe, offsetAfterTab + n);
    uint32_t info = probe.style->hooks.charInfo(doc, &probe, text, -1, 0, count, n, 0x80440);
    if ((info & 0x440) != 0) break;
    if (kind == 4 && (info & 0x80000) != 0) break;
  }
  if (n == 0) return stop;
  int32_t w = positions[n] - positions[0];
  if (kind == 2) w /= 2;
  // The text is pulled left of the stop by its measured width, or half of it, but never back over
  // the tab's start: with x = 100, stop 120 and width 30, a right stop would give 90 and yields
  // 100.
  return std::max(x, stop - w);
}

void DefaultLayoutDoneHook(StyledDoc doc, TextBlock* blockIn, ChangeRecord* change,
                           int32_t first, int32_t end, int16_t) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc != nullptr || LayoutDoneBusy) return;
  RecordArray blocks = d->textBlocks;
  // The block is remembered by index, since the layout further down works on the document's block
  // array by index; blockIn must therefore point into that array.
  int32_t index = int32_t(blockIn - BlocksOf(blocks));
  if (index < 0 || index >= blocks->count) return;
  if ((d->info.flags & kInfoRepeatDown) != 0 && first != end && d->forcedBreak <= 0 &&
      (blockIn->flags & kBlockHidden) == 0) {
    // Paragraphs that cross into another container: kept together, or moved for widows and
    // orphans, by a forced break at the paragraph's start.
    const LineRecord* lines = RecordsOf<LineRecord>(blockIn->lines);
    int32_t n = blockIn->lines->count;
    int32_t blockStart = blockIn->start;
    int32_t breakAt = -1;
    int32_t paragraphStart = 0;
    int32_t paragraphLineStart = 0;
    // Paragraphs that began in an earlier block are left where they fall.
    bool startsHere = n > 0 && (lines[0].flags & kLineParagraphStart) != 0;
    int16_t widows = d->info.words[1];
    int16_t orphans = d->info.words[0];
    for (int32_t i = 0; i < n && lines[i].flags != kLineTerminator && breakAt < 0; ++i) {
      if ((lines[i].flags & kLineFirst) == 0) continue;
      if ((lines[i].flags & kLineParagraphStart) != 0) {
        paragraphStart = i;
        paragraphLineStart = lines[i].offset;
        startsHere = true;
      }
      // A visual line may consist of several records, so this walks back to the first record of
      // the line before.
      int32_t prev = i - 1;
      while (prev >= 0 && (lines[prev].flags & kLineFirst) == 0) --prev;
      if (prev < 0 || lines[prev].container == lines[i].container) continue;
      if ((lines[prev].flags & (kLinePageBreak | kLineContainerBreak | kLineParagraphEnd)) != 0) continue;
      // Line i starts a new container in the middle of a paragraph.
      if (!startsHere || blockStart + paragraphLineStart == 0) continue;
      ParagraphInfo* p = ParagraphInfoAt(doc, blockStart + lines[i].offset);
      bool keep = (p->paragraphFlags & 0x0001) != 0;
      // These calls release the locks left by ParagraphInfoAt, so the keep flag has to be read
      // from p before them.
      UnlockRecordArray(DocRecord(doc)->paragraphs);
      UnlockRecordArray(DocRecord(doc)->paragraphRuns);
      int32_t before = 0;
      for (int32_t k = paragraphStart; k < i; ++k)
        if ((lines[k].flags & kLineFirst) != 0) ++before;
      int32_t afterLines = 0;
      for (int32_t k = i; k < n && lines[k].flags != kLineTerminator; ++k) {
        if ((lines[k].flags & kLineFirst) != 0) ++afterLines;
        if ((lines[k].flags & kLineParagraphEnd) != 0) break;
      }
      // With orphans = 2 and a single line left in the old container, the break goes to the
      // paragraph's start and the whole paragraph moves on. Widows test the lines after the split
      // in the same way, and a setting of 0 switches its test off.
      if (keep || (orphans > 0 && before < orphans) || (widows > 0 && afterLines < widows))
        breakAt = blockStart + paragraphLineStart;
    }
    if (breakAt > 0) {
      LayoutDoneBusy = true;
      d->forcedBreak = breakAt;
      BlocksOf(d->textBlocks)[index].flags |= kBlockFullLayout | kBlockRelayout;
      try {
        LayOutTextBlock(doc, index, nullptr);
      } catch (...) {
        // Both settings are undone before the exception goes on; a flag left set would make every
        // later call of this hook return at once.
        LayoutDoneBusy = false;
        DocRecord(doc)->forcedBreak = 0;
        throw;
      }
      LayoutDoneBusy = false;
      d = DocRecord(doc);
      d->forcedBreak = 0;
      // Moving the paragraph shifts whatever follows it, so the changed range is extended to the
      // end of the text.
      if (change != nullptr) change->last = d->textLength;
    }
  }
  d = DocRecord(doc);
  if ((d->info.flags & kInfoFixedSize) != 0 && d->textLength > 0 && (d->stateFlags & 0x2000) != 0) {
    blocks = d->textBlocks;
    LongRect bounds;
    GetRectShapeBounds(d->pageArea, &bounds);
    const TextBlock& lastBlock = BlocksOf(blocks)[blocks->count - 1];
    d->overflowCount = 0;
    if (lastBlock.bounds.bottom > bounds.bottom) {
      for (int32_t b = 0; b < blocks->count; ++b) {
        const TextBlock& bl = BlocksOf(blocks)[b];
        // Blocks still waiting to be laid out or moved have no final line positions, so the count
        // stays at 0 for now.
        if ((bl.flags & (kBlockRelayout | kBlockMoved)) != 0) return;
        const LineRecord* lines = RecordsOf<LineRecord>(bl.lines);
        for (int32_t i = 0; i < bl.lines->count && lines[i].flags != kLineTerminator; ++i) {
          if (lines[i].box.bottom > bounds.bottom) {
            // Counts the characters from the first line that passes the bottom: a text of 500 with
            // that line at 420 gives 80. If no characters remain, -1 still tells overflow from the
            // 0 that means everything fits.
            int32_t rest = d->textLength - (bl.start + lines[i].offset);
            d->overflowCount = rest == 0 ? -1 : rest;
            return;
          }
        }
      }
    }
  }
}

// Returns 1 with the replacement in chars, or 0 when the character is not marked as a quote. A
// quote opens at the start of a block or after a character with bit 0x1, and closes otherwise.
int16_t DefaultQuoteSubstituteHook(StyledDoc doc, int32_t offset, uint32_t info, uint8_t* chars,
                                   int16_t* count) {
  if ((info & 0x04000000) == 0) return 0;
  StyledDocRecord* d = DocRecord(doc);
  bool opens = true;
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, std::max(0, offset - 1), &index, 0, 1);
  if (offset > block->start && block->chars != nullptr) {
    StyleWalkScope scope(doc, offset - 1, false);
    // Characters with a 0x3000 bit are stepped over backwards, so that the test for bit 0x1 is
    // made on the one they belong to.
    int32_t p = offset - 1 - block->start;
    while (p > 0 && (InfoOfBlockChar(doc, &scope.Walker(), block, p, 0x3000) & 0x3000) != 0) --p;
    opens = (InfoOfBlockChar(doc, &scope.Walker(), block, p, 0x1) & 0x1) != 0;
  }
  UnlockRecordArray(d->textBlocks);
  bool single = (info & 0x08000000) != 0;
  SpecialString which = single ? (opens ? kStrLeftSingleQuote : kStrRightSingleQuote)
                               : (opens ? kStrLeftDoubleQuote : kStrRightDoubleQuote);
  const uint8_t* s = d->globals->machine.strings[which];
  // The first byte of the string is its length. At most 3 bytes are copied, so chars must have
  // room for 3.
  int16_t n = std::min<int16_t>(s[0], 3);
  for (int16_t i = 0; i < n; ++i) chars[i] = s[1 + i];
  *count = n;
  return 1;
}

// ---- units around an offset -------------------------------------------------------------------------

void SkipInsideUnits(StyleWalker* walker, StyledDoc doc, const uint8_t*, int32_t blockStart,
                     int32_t count, int32_t* offset) {
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, *offset, &index, 0, 1);
  (void)blockStart;
  // Moves the offset forward past characters with bit 0x1000, never beyond the block's end. An
  // offset at the block's start is left alone.
  while (*offset - block->start < std::min(count, block->end - block->start) &&
         *offset > block->start &&
         (InfoOfBlockChar(doc, walker, block, *offset - block->start, 0x3000) & 0x3000) != 0 &&
         (InfoOfBlockChar(doc, walker, block, *offset - block->start, 0x1000) & 0x1000) != 0)
    ++*offset;
  UnlockRecordArray(DocRecord(doc)->textBlocks);
}

// Scans backwards and forwards from the offset for characters that match the mask, staying within
// one text block. Bit 0x1 of the mask is no boundary; it only asks for trailing blanks to be added
// to the end.
void FindUnitBounds(int32_t offset, StyledDoc doc, uint32_t mask, int32_t* start, int32_t* end,
                    int16_t backward) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t length = d->textLength;
  if (length == 0) {
    *start = *end = 0;
    return;
  }
  int32_t o = std::clamp(offset, 0, length);
  StyleWalkScope scope(doc, o, true);
  StyleWalker& w = scope.Walker();
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, std::min(o, length - 1), &index, 0, 1);
  // The block is copied so that the lock on the block array can be released before the scans call
  // style hooks.
  TextBlock b = *block;
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  int32_t unit = w.style->unitLength;
  if ((mask & 0x4) != 0 && unit != 0 && o < length) {
    int32_t runStart = std::max(int32_t(w.styleRun->start), b.start);
    *start = runStart + (unit + 1) * ((o - runStart) / (unit + 1));
    *end = *start + unit + 1;
    return;
  }
  uint32_t asked = mask & ~0x1u;
  int32_t rel = o - b.start;
  int32_t st = b.start;
  for (int32_t p = rel - 1; p >= 0; --p) {
    uint32_t info = InfoOfBlockChar(doc, &w, &b, p, mask | 0x3000);
    if ((info & 0x3000) != 0) continue;
    if ((info & asked) != 0 || ((mask & 0x4) != 0 && w.style->unitLength != 0)) {
      st = b.start + p + 1;
      break;
    }
  }
  int32_t en = b.end;
  int32_t L = b.end - b.start;
  for (int32_t p = rel; p < L; ++p) {
    uint32_t info = InfoOfBlockChar(doc, &w, &b, p, mask | 0x3020);
    if ((mask & 0x4) != 0 && w.style->unitLength != 0) {
      en = b.start + p;
      break;
    }
    if ((info & asked) != 0 && (info & 0x3000) == 0) {
      // A boundary matched through 0x140 belongs to the unit it ends. A word boundary stays
      // outside unless the character also carries 0x20.
      bool include = (mask & 0x140) != 0 || ((mask & 0x4) != 0 && (info & 0x20) != 0);
      en = b.start + p + (include ? 1 : 0);
      if (p == rel && !include) en = b.start + p;
      break;
    }
  }
  if ((mask & 0x1) != 0) {
    while (en < b.end) {
      uint32_t info = InfoOfBlockChar(doc, &w, &b, en - b.start, 0x3041);
      // Blanks are taken in only while they lack bit 0x40, so the end stops before a control
      // character.
      if ((info & 0x41) == 0x01 || (info & 0x3000) != 0) {
        ++en;
      } else {
        break;
      }
    }
  }
  // An empty unit is widened to one character, or one whole piece of a style with a unit length,
  // before or after the offset as backward asks. Going forward at the end of the text it stays
  // empty.
  if (st == en) {
    MoveStyleWalkTo(&w, st);
    int32_t u = w.style->unitLength;
    if (backward != 0) {
      st = std::max(0, st - (u != 0 ? u + 1 : 1));
    } else if (en < length) {
      en = std::min(length, en + (u != 0 ? u + 1 : 1));
    }
  }
  *start = st;
  *end = en;
}

void GetWordBounds(StyledDoc doc, int32_t offset, int32_t* start, int32_t* end, int16_t backward,
                   int16_t blanks) {
  FindUnitBounds(PinTextOffset(doc, offset), doc, blanks != 0 ? 0x5 : 0x4, start, end, backward);
}

// The units found here end at characters with bit 0x40, and that character is included in the
// unit.
void GetSentenceBounds(StyledDoc doc, int32_t offset, int32_t* start, int32_t* end,
                       int16_t backward) {
  FindUnitBounds(PinTextOffset(doc, offset), doc, 0x40, start, end, backward);
}
