// The editing entry points: every character that reaches a document passes through
// InsertStyledText and every removal through DeleteStyledText. Typed characters are told apart from
// editing keys (backspace, forward delete, arrows, the cell tab), may be buffered while the host
// says more keys are coming, and are drawn straight onto their line when nothing else moves; data
// is inserted in chunks of at most MaxBlockLength characters.
#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/Layout.h"

namespace {

// The pointer goes straight into the selection array, so the code here fetches it again after
// calls that may resize or move that array.
SelectionRecord* Selection(StyledDoc doc) { return RecordsOf<SelectionRecord>(DocRecord(doc)->selection); }

uint16_t Special(StyledDoc doc, SpecialChar c) { return SpecialCharCode(DocGlobals(doc), c); }

bool HighlightInactive(StyledDoc doc) {
  return (DocRecord(doc)->attributes & (kAttrSelectionInactive | kAttrCaretInactive)) != 0;
}

// The redisplay after an edit, then the page count check.
void RedisplayAfterEdit(StyledDoc doc, int32_t start, int32_t end, SubDocHandle sub, int16_t drawMode) {
  if (drawMode == 0) return;
  RedisplayStyledDoc(doc, nullptr, start, end, sub, nullptr, nullptr, drawMode, 1);
  CheckPageCount(doc, drawMode);
}

// Removes [start, end) block by block.
void DeleteRange(StyledDoc doc, int32_t start, int32_t end) {
  // DeleteBlockChars lowers pieceEnd to where it stopped, and the text behind closes up to start.
  // So start stays put and only end shrinks: for 10 to 50 with a first piece ending at 30, 20
  // characters go and the next pass removes 10 to 30.
  while (end > start) {
    int32_t pieceEnd = end;
    DeleteBlockChars(doc, start, &pieceEnd, nullptr);
    // A call that removes nothing would otherwise repeat forever.
    if (pieceEnd <= start) break;
    end -= pieceEnd - start;
  }
}

// The ends of the last range (the caret for none), in order: the range the extending keys change.
void LastRangeEnds(StyledDoc doc, int32_t* low, int32_t* high) {
  // Records come in pairs, one pair for each range. With three ranges the last pair is records 4
  // and 5; with none, pair 0 holds the caret. Either record of a pair may be the lower one, hence
  // the min and max below.
  const int32_t pair = std::max<int32_t>(0, DocRecord(doc)->rangeCount - 1);
  const SelectionRecord* s = Selection(doc);
  if (low != nullptr) *low = std::min(s[2 * pair].offset, s[2 * pair + 1].offset);
  if (high != nullptr) *high = std::max(s[2 * pair].offset, s[2 * pair + 1].offset);
}

}  // namespace

int32_t GetCaretSelectionOffset(StyledDoc doc) { return Selection(doc)[0].offset; }

// Compares the pages the text needs now with the stored count and redraws the page background only
// when they differ. When the count shrinks, the area below the last remaining page is erased
// first. Nothing happens without kInfoRepeatDown or with draw mode 0.
void CheckPageCount(StyledDoc doc, int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  if (drawMode == 0 || (d->info.flags & kInfoRepeatDown) == 0) return;
  int16_t needed = CountPagesNeeded(doc);
  d = DocRecord(doc);
  int16_t old = d->info.words[3];
  if (needed == old) return;
  d->device.clipCache.invalid |= 0x1;
  if (needed < old) {
    LongRect visible;
    GetRectShapeBounds(d->visibleArea, &visible);
    // The count is kept in rectangles: the last page still needed is the one that holds rectangle
    // needed - 1, and it ends with its own last rectangle, placed on that page.
    const int32_t perPage = std::max(1, CountShapeRects(d->pageArea));
    // Works back to the first rectangle of the last page. With 2 rectangles a page and 4 needed,
    // lastNeeded is 3 and the repeat offset is taken for rectangle 2.
    const int32_t lastNeeded = std::max(0, needed - 1);
    LongPoint repeat{0, 0};
    PageRepeatOffset(doc, lastNeeded - lastNeeded % perPage, &repeat);
    LongRect page = GetShapeRect(d->pageArea, CountShapeRects(d->pageArea) > 0 ? perPage : 0);
    // Adding the origin and subtracting the scroll gives the page bottom in the same coordinates
    // as the visible area, which the comparison below needs.
    int32_t bottom = page.bottom + repeat.v + d->device.origin.v - d->drawScroll.v;
    if (bottom < visible.bottom) {
      // The strip starts at the visible top at the earliest, since the last page may end above the
      // view altogether.
      LongRect strip{std::max(bottom, visible.top), visible.left, visible.bottom, visible.right};
      d->hooks.preparePort(doc, 0);
      EraseLongRect(d->globals, &strip, nullptr, nullptr);
      DocRecord(doc)->hooks.preparePort(doc, 1);
    }
  }
  DrawPageBackground(doc, nullptr, nullptr, nullptr, drawMode);
}

// Inserts the waiting keys at the selection, with the draw mode they were typed in. A nonzero
// keyBufferDrawMode is the sign that keys are waiting. Insert mode 3 tells InsertStyledText that
// these keys come from the buffer, so that it does not buffer them again.
int16_t FlushStyledKeyBuffer(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->keyBufferDrawMode == 0) return 0;
  int16_t drawMode = d->keyBufferDrawMode;
  // Reset before the insertion, because InsertStyledText and DeleteStyledText both flush on their
  // way. The nested call finds 0 here and returns at once.
  d->keyBufferDrawMode = 0;
  // The keys are copied out because the buffer is emptied before they are inserted.
  std::vector<uint8_t> keys(d->keyBuffer->records, d->keyBuffer->records + d->keyBuffer->count);
  ResizeRecordArray(d->keyBuffer, 0);
  if (keys.empty()) return 0;
  return InsertStyledText(doc, keys.data(), int32_t(keys.size()), -1, 3, 0, drawMode);
}

// Tells whether a character acts as a key rather than as text, and may rewrite it. At an offset
// inside a table cell a tab becomes a container break, which moves to another cell, and a
// paragraph end becomes a line break, which is still typed as text. A negative offset skips the
// cell test and leaves the character unchanged.
bool IsEditingKey(StyledDoc doc, int32_t offset, uint8_t* c) {
  uint16_t tab = Special(doc, kCharTab);
  uint16_t pe = Special(doc, kCharParagraphEnd);
  if (offset >= 0 && (*c == tab || *c == pe)) {
    int32_t cell[2] = {0, 0};
    if (GetTableCellRange(doc, offset, cell)) {
      if (*c == tab) {
        *c = uint8_t(Special(doc, kCharContainerBreak));
        return true;
      }
      *c = uint8_t(Special(doc, kCharLineBreak));
      return false;
    }
  }
  return *c == Special(doc, kCharBackspace) || *c == Special(doc, kCharLeft) ||
         *c == Special(doc, kCharRight) || *c == Special(doc, kCharUp) ||
         *c == Special(doc, kCharDown) || *c == Special(doc, kCharForwardDelete);
}

// Inserts one run at the caret, replacing the selected ranges if there are some, and picks the
// cheapest redraw that is still right. An empty run returns before anything is touched, so callers
// may pass one freely, and a selection then stays.
void InsertTypedRun(StyledDoc doc, const StyleInfo* styleBuffer, const uint8_t* chars, int32_t start,
                    int32_t count, int16_t drawMode) {
  if (count <= 0) return;
  StyledDocRecord* d = DocRecord(doc);
  ++d->changeCount;
  const bool hadRanges = d->rangeCount > 0;
  // Deleted without drawing; hadRanges then forces one redisplay of the whole text, which covers
  // both the deletion and the insertion.
  if (hadRanges) DeleteStyledText(doc, nullptr, 0);
  d = DocRecord(doc);
  const int32_t heightBefore = d->textBounds.bottom;
  const int32_t caret = Selection(doc)[0].offset;
  ChangeRecord change{};
  InsertBlockChars(doc, chars + start, count, caret, drawMode != 0 ? &change : nullptr, 0);
  Selection(doc)[0].state &= uint16_t(~0x2);
  d = DocRecord(doc);
  bool redrawAll = hadRanges;
  // Block maintenance waits until more than 256 characters have been inserted. If it reports a
  // change, the range noted by InsertBlockChars is no longer enough and everything is redrawn.
  if (!redrawAll && d->insertedCount > 256) redrawAll = MaintainTextBlocks(doc);
  d = DocRecord(doc);
  if (drawMode != 0 && redrawAll) {
    change.first = 0;
    change.last = d->textLength;
    change.subDocument = d->currentSubDoc;
    change.flags = 0;
  }
  if (drawMode != 0 && drawMode != 1) {
    RedisplayStyledDoc(doc, nullptr, change.first, change.last, change.subDocument, nullptr, nullptr,
                       drawMode, 1);
  } else if (drawMode == 1) {
    const bool plain = styleBuffer == nullptr || (styleBuffer->styleFlags & kStyleScript) == 0;
    // Drawing only the new characters is allowed when the insertion reported flag 0x2, the style
    // has no script bit, invisibles are not shown, the scale code is 0 and no guard is set on the
    // device. In other cases the changed range is redisplayed in mode 5.
    if (plain && !redrawAll && (change.flags & 0x2) != 0 && (d->attributes & kAttrShowInvisibles) == 0 &&
        d->device.lastScale.code == 0 && d->device.directDrawGuard == 0) {
      DrawTypedRunDirect(doc, caret, count);
    } else {
      RedisplayStyledDoc(doc, nullptr, change.first, change.last, change.subDocument, nullptr, nullptr, 5, 1);
    }
  }
  // A change in text height can expose or cover page background that the redisplay of the text
  // range does not reach.
  if (drawMode != 0 && DocRecord(doc)->textBounds.bottom != heightBefore)
    DrawPageBackground(doc, nullptr, nullptr, nullptr, drawMode);
}

// Moves one character, or by a larger unit with modifier 0x0200, or extends the selection with
// 0x0001, and returns the resulting offset. With draw 0 and no modifiers it only computes the
// neighbouring position and leaves the selection alone; the deleting keys rely on this to find the
// other end of their range.
int32_t MoveCaretByChar(StyledDoc doc, int16_t direction, int16_t modifiers, int16_t draw) {
  StyledDocRecord* d = DocRecord(doc);
  if ((modifiers & 0x0200) != 0) {
    // Verb 4 goes forward and 5 backward; the 0x8000 bit asks for extending.
    int16_t verb = int16_t((direction > 0 ? 4 : 5) | ((modifiers & 0x0001) != 0 ? 0x8000 : 0));
    MoveCaretToUnit(doc, verb, draw);
    return Selection(doc)[0].offset;
  }
  if ((modifiers & 0x0001) != 0) {
    MoveSelectionBy(doc, direction, modifiers, draw);
    d = DocRecord(doc);
    const SelectionRecord* s = Selection(doc);
    return direction < 0 ? s[std::min<int32_t>(d->rangeCount, d->selection->count - 1)].offset : s[0].offset;
  }
  int32_t caret = Selection(doc)[0].offset;
  if (draw != 0 && d->rangeCount > 0) {
    int32_t low = 0;
    int32_t high = 0;
    GetStyledDocSelection(doc, &low, &high);
    d->hooks.preparePort(doc, 0);
    // The old ranges are redrawn while they are still in the selection; the next call replaces
    // them.
    RedrawSelectionRange(doc, 1, nullptr, 4);
    SetStyledDocSelection(doc, direction < 0 ? low : high, direction < 0 ? low : high, 0, 0);
    DocRecord(doc)->hooks.preparePort(doc, 1);
    // A range collapses to the end the key points to, and the caret goes no further.
    caret = direction < 0 ? low : high;
    SetStyledDocSelection(doc, caret, caret, 0, 1);
    return caret;
  }
  d = DocRecord(doc);
  const int32_t length = d->textLength;
  const uint32_t attributes = d->attributes;
  int32_t position = std::clamp(caret + (direction < 0 ? -1 : 1), 0, length);
  // A character flagged 0x8 is passed together with the one after it: from 4, with the flag on
  // character 4, the position goes to 5 and then 6.
  if (direction > 0 && position > 0 && (CharInfoAt(doc, position - 1, 0x8) & 0x8) != 0 && position < length)
    ++position;
  // Keeps going in the same direction past positions where the caret may not rest: those with
  // 0x3000 information bits, hidden text while it is not shown, and line breaks that join. The
  // start and end of the text are accepted as they are.
  while (position > 0 && position < length) {
    uint32_t info = CharInfoAt(doc, position, 0x3200);
    bool inside = (info & 0x3000) != 0;
    bool hidden = (attributes & kAttrHideHidden) != 0 && IsHiddenAt(doc, position);
    bool joinedBreak = (attributes & kAttrLineBreakJoins) != 0 && (info & 0x200) != 0;
    if (!inside && !hidden && !joinedBreak) break;
    position += direction < 0 ? -1 : 1;
  }
  // The backward half of the 0x8 rule, tested after the skipping so that it applies to the
  // position finally reached.
  if (direction < 0 && position > 0 && (CharInfoAt(doc, position, 0x8) & 0x8) != 0) --position;
  position = std::clamp(position, 0, length);
  if (draw != 0) SetStyledDocSelection(doc, position, position, 0, 1);
  return position;
}

// Finds the line above or below, builds a point just inside its top at the caret's horizontal
// position, and hands that point to TrackTextClick, which sets or extends the selection according
// to the modifiers. With no line in that direction the target stays in the current line.
void MoveCaretByLine(StyledDoc doc, int16_t modifiers, int16_t direction) {
  StyledDocRecord* d = DocRecord(doc);
  SelectionRecord start = Selection(doc)[0];
  const bool extend = (modifiers & 0x0001) != 0;
  if (!extend) {
    SelectionRecord first = Selection(doc)[0];
    SelectionRecord second = d->selection->count > 1 ? Selection(doc)[1] : first;
    const bool hadRanges = d->rangeCount > 0;
    d->hooks.preparePort(doc, 0);
    SetDocumentClip(doc, 0, nullptr);
    RedrawSelectionRange(doc, 1, nullptr, 4);
    DocRecord(doc)->hooks.preparePort(doc, 1);
    // Without extending, a selection is left from one of its ends: down starts at the second
    // record of the first pair, up at the first.
    start = hadRanges && direction > 0 ? second : first;
    start.state |= kSelectionStale;
    d = DocRecord(doc);
    // The selection is cut to one pair holding the same record twice, which together with a
    // rangeCount of 0 is how a plain caret is stored.
    ResizeRecordArray(d->selection, 2);
    Selection(doc)[0] = start;
    Selection(doc)[1] = start;
    DocRecord(doc)->rangeCount = 0;
  } else if (d->rangeCount > 0) {
    const SelectionRecord* s = Selection(doc);
    // With 0x4000 the moving end is the one away from the anchor in storedPair[1]. With the anchor
    // at 10, a range of 10 to 25 moves from 25, because 10 is not below the anchor, while a range
    // of 4 to 10 moves from 4.
    bool fromEnd = (modifiers & 0x4000) != 0 ? s[0].offset >= d->storedPair[1] : direction > 0;
    start = fromEnd ? s[2 * d->rangeCount - 1] : s[0];
  }
  d = DocRecord(doc);
  start.offset = std::clamp(start.offset, 0, d->textLength);
  // Layout has to reach the offset before the caret is updated, since lineIndex and caretPosition
  // are read against the line records below.
  LayOutStyledDocThrough(doc, start.offset, 0);
  UpdateCaretPosition(doc, &start);
  // The target line: the line before the start record's line, or the one after it.
  d = DocRecord(doc);
  int32_t index = 0;
  FindTextBlock(doc, start.offset, &index, 1, 1);
  UnlockRecordArray(d->textBlocks);
  // An offset equal to a block's end belongs to the next block, unless state 0x2 keeps the caret
  // at the end of the line before.
  if ((start.state & 0x2) == 0 && index + 1 < DocRecord(doc)->textBlocks->count &&
      start.offset == BlocksOf(DocRecord(doc)->textBlocks)[index].end)
    ++index;
  const TextBlock* block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  const LineRecord* lines = RecordsOf<LineRecord>(block->lines);
  const int32_t lineLeft = lines[start.lineIndex].box.left;
  const int32_t caretX = lineLeft + start.caretPosition;
  uint32_t startContainer = lines[start.lineIndex].container;
  int32_t targetBlock = index;
  int32_t targetRecord = start.lineIndex;
  // One line can be made of several records, from kLineFirst to kLineLast. Going up first backs up
  // to the line's first record and then takes the record before it, if necessary the last one of
  // the previous block, which is laid out first.
  if (direction < 0) {
    while (targetRecord > 0 && (lines[targetRecord].flags & kLineFirst) == 0) --targetRecord;
    if (targetRecord > 0) {
      --targetRecord;
    } else if (index > 0) {
      targetBlock = index - 1;
      LayOutTextBlockIfNeeded(doc, targetBlock);
      const TextBlock* prev = &BlocksOf(DocRecord(doc)->textBlocks)[targetBlock];
      int32_t n = 0;
      while (RecordsOf<LineRecord>(prev->lines)[n].flags != kLineTerminator) ++n;
      // n is the index of the terminator, so the last real record is n - 1; the max covers a block
      // that holds only the terminator.
      targetRecord = std::max(0, n - 1);
    }
  } else {
    // Going down runs to the last record of the current line, then takes the record after it or
    // the first one of the next block.
    while (lines[targetRecord + 1].flags != kLineTerminator && (lines[targetRecord].flags & kLineLast) == 0)
      ++targetRecord;
    if (lines[targetRecord + 1].flags != kLineTerminator) {
      ++targetRecord;
    } else if (index + 1 < DocRecord(doc)->textBlocks->count) {
      targetBlock = index + 1;
      LayOutTextBlockIfNeeded(doc, targetBlock);
      targetRecord = 0;
    }
  }
  d = DocRecord(doc);
  // The block is looked up afresh because laying out a neighbouring block may have moved the
  // records.
  const TextBlock* target = &BlocksOf(d->textBlocks)[targetBlock];
  const LineRecord& line = RecordsOf<LineRecord>(target->lines)[targetRecord];
  int32_t unit = 1;
  // Turns one unit of the scaled view back into document units, so that the point falls inside the
  // line and not on its edge. It is kept at 1 or more.
  MapValueThroughScale(-d->device.lastScale.code, 0, &unit);
  unit = std::max(1, unit);
  LongPoint point{line.box.top + unit, caretX};
  // A line in another container may lie in a different column or page, so the old horizontal
  // position is brought inside that container's rectangle.
  if (line.container != startContainer) {
    LongPoint repeat{0, 0};
    int16_t n = PageRepeatOffset(doc, int32_t(line.container), &repeat);
    LongRect page = GetShapeRect(d->pageArea, n + 1);
    OffsetLongRect(&page, repeat.h, repeat.v);
    // The inner max keeps the upper bound from falling below the lower one in a very narrow
    // rectangle, a case std::clamp does not allow. With left 100, right 101 and unit 1, both
    // bounds become 101.
    point.h = std::clamp(point.h, page.left + unit, std::max(page.left + unit, page.right - unit));
  }
  point.v += d->device.origin.v - d->drawScroll.v;
  point.h += d->device.origin.h - d->drawScroll.h;
  ScaleRecord last = d->device.lastScale;
  MapPointThroughScale(last, &d->device.origin, &point);
  TrackTextClick(doc, point, 0, modifiers, 0, 0);
  TrackTextClick(doc, point, 2, modifiers, 0, 0);
}

// Carries out the single key at index. The caller must already have inserted the characters typed
// before it. Each path leaves through finish, which clears caretAnchor and signals the caret hook
// if no range is selected. The key codes are looked up for the document, so they are compared one
// after another instead of in a switch.
void HandleEditingKey(StyledDoc doc, const uint8_t* chars, int32_t index, int16_t modifiers,
                      int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  const uint8_t key = chars[index];
  // A caret shown at the end of a wrapped line stays on that line for the line keys; every other
  // key takes it at its offset.
  if (key != Special(doc, kCharUp) && key != Special(doc, kCharDown)) Selection(doc)[0].state &= uint16_t(~0x2);
  const int32_t caret = Selection(doc)[0].offset;
  const int32_t length = d->textLength;
  auto signalCaret = [&]() {
    if (DocRecord(doc)->rangeCount == 0) SignalCaretHook(doc, 8);
  };
  auto finish = [&]() {
    StyledDocRecord* r = DocRecord(doc);
    r->caretAnchor[0] = r->caretAnchor[1] = 0;
    signalCaret();
  };
  const bool backspace = key == Special(doc, kCharBackspace);
  const bool forward = key == Special(doc, kCharForwardDelete);
  if (backspace || forward) {
    if (d->rangeCount > 0) {
      DeleteStyledText(doc, nullptr, 0);
      if (drawMode != 0)
        RedisplayAfterEdit(doc, 0, DocRecord(doc)->textLength, DocRecord(doc)->currentSubDoc,
                           drawMode == 1 ? 5 : drawMode);
      finish();
      return;
    }
    if ((backspace && caret == 0) || (forward && caret >= length)) {
      finish();
      return;
    }
    // The neighbour comes from MoveCaretByChar with draw 0, so the range takes in paired
    // characters and the positions the caret skips.
    int32_t start = backspace ? MoveCaretByChar(doc, -1, 0, 0) : caret;
    int32_t end = backspace ? caret : MoveCaretByChar(doc, 1, 0, 0);
    if (end <= start || IsHiddenAt(doc, start)) {
      finish();
      return;
    }
    ++DocRecord(doc)->changeCount;
    // Deleting keys never cross a cell separator: the range stays in the cell it starts in.
    if (ClipRangeToCell(doc, &start, &end)) SetCaretOffset(doc, backspace ? end : start);
    if (end > start) {
      int32_t first = start;
      ChangeRecord change{};
      bool drew = drawMode != 0;
      bool firstPiece = true;
      while (end > start) {
        int32_t pieceEnd = end;
        int32_t f = DeleteBlockChars(doc, start, &pieceEnd, drew ? &change : nullptr);
        // Only the first piece's result counts as the start of the redraw, as later pieces are
        // removed at the same offset.
        if (firstPiece) first = f;
        firstPiece = false;
        if (pieceEnd <= start) break;
        end -= pieceEnd - start;
      }
      if (drew) {
        StyledDocRecord* r = DocRecord(doc);
        // A negative lineCount means the change reaches to the end of the text.
        int32_t last = change.lineCount < 0 ? r->textLength : std::max(change.last, first);
        RedisplayAfterEdit(doc, std::min(first, change.first), last, r->currentSubDoc, 5);
      }
    }
    finish();
    return;
  }
  if (key == Special(doc, kCharLeft)) {
    if (caret == 0 && d->rangeCount == 0) {
      finish();
      return;
    }
    // The left key looks at the lowest selected offset, or when extending at the low end of the
    // last range, because that is the range an extension changes.
    int32_t low = 0;
    GetStyledDocSelection(doc, &low, nullptr);
    if ((modifiers & 0x0001) != 0) LastRangeEnds(doc, &low, nullptr);
    if (low == 0 && d->rangeCount > 0) {
      if ((modifiers & 0x0001) != 0) {
        // The free end is already at 0 unless the anchor is there.
        if (d->storedPair[1] != 0) return finish();
        MoveCaretByChar(doc, -1, int16_t(modifiers | 0x4000), 1);
      } else {
        // With the range already starting at 0, the selection collapses there.
        SetStyledDocSelection(doc, 0, 0, 0, 1);
      }
      return finish();
    }
    // The added 0x4000 marks a move made by a key, as it does for MoveCaretByLine.
    MoveCaretByChar(doc, -1, int16_t(modifiers | 0x4000), 1);
    return finish();
  }
  if (key == Special(doc, kCharRight)) {
    int32_t high = 0;
    GetStyledDocSelection(doc, nullptr, &high);
    if ((modifiers & 0x0001) != 0) LastRangeEnds(doc, nullptr, &high);
    if (high >= length) {
      if (d->rangeCount == 0) return finish();
      if ((modifiers & 0x0001) != 0) {
        // The free end is already at the text end unless the anchor is there.
        if (d->storedPair[1] < high) return finish();
        MoveCaretByChar(doc, 1, int16_t(modifiers | 0x4000), 1);
      } else {
        // Mirrors the left key: a range that reaches the text end collapses to that end.
        SetStyledDocSelection(doc, high, high, 0, 1);
      }
      return finish();
    }
    MoveCaretByChar(doc, 1, int16_t(modifiers | 0x4000), 1);
    return finish();
  }
  if (key == Special(doc, kCharUp) || key == Special(doc, kCharDown)) {
    MoveCaretByLine(doc, int16_t(modifiers | 0xC000), key == Special(doc, kCharUp) ? -1 : 1);
    return finish();
  }
  // Usually a tab that IsEditingKey rewrote inside a cell. Shift (0x0001) goes backward, and
  // nothing moves when there is no text in the chosen direction.
  if (key == Special(doc, kCharContainerBreak)) {
    const bool backward = (modifiers & 0x0001) != 0;
    if ((!backward && caret < length) || (backward && caret > 0)) {
      MoveCaretToNextCell(doc, int16_t(backward ? 1 : 0));
      if (drawMode != 0) {
        int32_t at = Selection(doc)[0].offset;
        RedisplayAfterEdit(doc, 0, DocRecord(doc)->textLength, DocRecord(doc)->currentSubDoc, 0);
        (void)at;
      }
    }
    return finish();
  }
  finish();
}

// Insert modes above 1, except 3, put data in at offset; modes 0 and 1 are typed keys and 3 is a
// buffer flush. An offset of -1 means the selection, which is replaced. The result counts
// insertions made with drawing, including the one from a flush, so it is 0 when keys were merely
// buffered.
int16_t InsertStyledText(StyledDoc doc, const uint8_t* chars, int32_t length, int32_t offset,
                         int16_t insertMode, int16_t modifiers, int16_t drawMode) {
  if (length <= 0) return 0;
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  const bool flushing = insertMode == 3;
  if (insertMode > 1 && !flushing) {
    SubDocHandle sub = d->currentSubDoc;
    // Waiting keys go in first, so that they keep their place before the data in the order of
    // input.
    int16_t result = FlushStyledKeyBuffer(doc);
    if (drawMode != 0 && !HighlightInactive(doc)) HideCaretForEdit(doc, 1);
    d = DocRecord(doc);
    Selection(doc)[0].state &= uint16_t(~0x2);
    ++d->changeCount;
    if (offset == -1) {
      if (d->rangeCount > 0) DeleteStyledText(doc, nullptr, 0);
      offset = Selection(doc)[0].offset;
    }
    offset = std::clamp(offset, 0, DocRecord(doc)->textLength);
    if (drawMode != 0) ++result;
    const int32_t maxBlock = MaxBlockLength(g);
    // Mode 1 depends on a single insertion that reports its change. Data longer than one block
    // goes in by chunks without such a report and is redisplayed whole in mode 5.
    int16_t effective = drawMode == 1 && length > maxBlock ? int16_t(5) : drawMode;
    int32_t start = 0;
    int32_t end = -1;
    int16_t mode = effective;
    if (effective == 1) {
      ChangeRecord change{};
      InsertBlockChars(doc, chars, length, offset, &change, 2);
      start = change.first;
      end = change.lineCount < 0 ? DocRecord(doc)->textLength : change.last;
      sub = change.subDocument;
      // The changed line is drawn again in its band: drawing anti-aliased glyphs over themselves
      // (or-ing, draw mode 3) would darken their edges.
      mode = 5;
      d = DocRecord(doc);
      if (d->insertedCount > 256 && (d->stateFlags & kStateCopying) == 0 && MaintainTextBlocks(doc)) start = 0;
    } else {
      if (length > maxBlock) InvalidateDocPositions(doc);
      // If MaxBlockLength were 1000, 2500 characters would go in as 1000, 1000 and 500, at offset,
      // offset + 1000 and offset + 2000.
      for (int32_t done = 0; done < length;) {
        int32_t n = std::min(length - done, maxBlock);
        int32_t blockLength = InsertBlockChars(doc, chars + done, n, offset + done, nullptr, 2);
        done += n;
        if (blockLength > maxBlock && MaintainTextBlocks(doc)) InvalidateDocPositions(doc);
      }
      d = DocRecord(doc);
      // One more than the 256 tested elsewhere. If copying holds maintenance back here, the next
      // typed run still finds it due.
      d->insertedCount = 257;
      if ((d->stateFlags & kStateCopying) == 0) MaintainTextBlocks(doc);
      start = 0;
      end = DocRecord(doc)->textLength;
    }
    if (drawMode != 0) RedisplayAfterEdit(doc, start, end, sub, mode);
    return result;
  }

  // Typed keys.
  if ((d->attributes & (kAttrNoEditing | kAttrSelectionInactive | kAttrCaretInactive)) != 0 ||
      (d->stateFlags & kStateTrackingClick) != 0)
    return 0;
  // A private copy, because IsEditingKey rewrites characters in place.
  std::vector<uint8_t> input(chars, chars + length);
  if (!flushing) {
    // Mode 1 buffers without asking the host; mode 0 buffers only if the hook answers 1. The
    // length passed is capped to what an int16_t can hold.
    bool allowed = insertMode == 1 || d->hooks.keyBuffer(doc, chars, int16_t(std::min(length, 0x7FFF))) == 1;
    bool anyKey = false;
    for (int32_t i = 0; i < length && !anyKey; ++i) {
      uint8_t c = input[size_t(i)];
      // Checked on a copy and without an offset, so a tab is not taken for a key yet. Whether it
      // moves between cells is decided at the caret when the buffer is flushed.
      anyKey = IsEditingKey(doc, -1, &c);
    }
    if (allowed && !anyKey && modifiers == 0 && drawMode != 0) {
      d = DocRecord(doc);
      // Read before the append, since it separates the first buffered keys, which only start the
      // wait, from later ones, which may end it.
      const bool waiting = d->keyBufferDrawMode != 0;
      {
        OwnerScope owner(DocMemory(doc), d->docId);
        void* p = AppendRecords(d->keyBuffer, length, 0);
        std::memcpy(p, chars, size_t(length));
        UnlockRecordArray(d->keyBuffer);
      }
      if (!waiting) {
        DocRecord(doc)->keyBufferDrawMode = drawMode;
        return 0;
      }
      if (insertMode == 1) return 0;
      // The host is asked again after the new keys are stored; an answer of 0 means no more are
      // coming, and the buffer is inserted.
      if (DocRecord(doc)->hooks.keyBuffer(doc, chars, int16_t(std::min(length, 0x7FFF))) != 0) return 0;
      return FlushStyledKeyBuffer(doc);
    }
  }
  int16_t result = FlushStyledKeyBuffer(doc);
  if (offset != -1) SetCaretOffset(doc, offset);
  d = DocRecord(doc);
  if (d->rangeCount == 0 && drawMode != 0 && (d->attributes & kAttrCaretShown) != 0) HideCaretForEdit(doc, 1);

  d = DocRecord(doc);
  int32_t caret = Selection(doc)[0].offset;
  StyleInfo styleBuffer;
  FillStyleInfo(&styleBuffer, 0);
  const bool substitute = (d->attributes & kAttrSubstitute) != 0;
  // The character information of the typed characters comes from the insertion style: a walker at
  // the caret whose style is that record (and whose run counts from 0 unless the run at the caret
  // holds the insertion style itself).
  std::vector<uint8_t> pending;
  int32_t pendingStart = 0;
  int32_t pendingCount = 0;
  // Ordinary characters are gathered and inserted as one run, which saves a layout and redraw for
  // each. The run must go in before a key acts or a substitution is made, as both depend on the
  // caret being up to date.
  auto insertPending = [&]() {
    InsertTypedRun(doc, substitute ? &styleBuffer : nullptr, input.data(), pendingStart, pendingCount,
                   drawMode);
    pendingCount = 0;
  };
  for (int32_t i = 0; i < length; ++i) {
    uint8_t& c = input[size_t(i)];
    if (IsEditingKey(doc, caret, &c)) {
      insertPending();
      HandleEditingKey(doc, input.data(), i, modifiers, drawMode);
      pendingStart = i + 1;
      caret = Selection(doc)[0].offset;
      continue;
    }
    if (substitute) {
      d = DocRecord(doc);
      // An insertion style outside the style table falls back to style 0.
      int32_t insertion = d->insertionStyle >= 0 && d->insertionStyle < d->styles->count ? d->insertionStyle : 0;
      std::memcpy(static_cast<void*>(&styleBuffer), &StylesOf(doc)[insertion], sizeof(StyleInfo));
      uint32_t info = 0;
      {
        StyleWalkScope scope(doc, caret, false);
        StyleWalker walker = scope.Walker();
        RunRecord run = *walker.styleRun;
        if (run.index != insertion) run.start = 0;
        walker.styleRun = &run;
        walker.style = &styleBuffer;
        walker.font = StyleFont(doc, &styleBuffer);
        info = styleBuffer.hooks.charInfo(doc, &walker, input.data(), -1, 0, length, i, 0x3C000000);
      }
      // Nonzero information hands the character to the substitution hook, which may change the
      // bytes and their number. With 0x800 the following character is passed along too and then
      // skipped in the input.
      if (info != 0) {
        insertPending();
        caret = Selection(doc)[0].offset;
        uint8_t buffer[4] = {c, 0, 0, 0};
        int16_t count = 1;
        if (length - i >= 2 && (info & 0x800) != 0) {
          buffer[1] = input[size_t(i) + 1];
          count = 2;
        }
        DocRecord(doc)->hooks.quoteSubstitute(doc, caret, info, buffer, &count);
        // The result is held to 0 to 3 bytes, within the four-byte buffer. With 0 the typed
        // character is dropped.
        count = int16_t(std::clamp<int16_t>(count, 0, 3));
        InsertTypedRun(doc, &styleBuffer, buffer, 0, count, drawMode);
        i += (length - i >= 2 && (info & 0x800) != 0) ? 1 : 0;
        pendingStart = i + 1;
        caret = Selection(doc)[0].offset;
        continue;
      }
    }
    if (pendingCount == 0) pendingStart = i;
    ++pendingCount;
  }
  insertPending();
  if (drawMode == 0) return result;
  ++result;
  CheckPageCount(doc, drawMode);
  return result;
}

// Removes the listed ranges, or the selection when rangeList is null, and leaves a caret at the
// lowest deleted start if it was beyond that. The caller keeps ownership of rangeList; only the
// list obtained from RangeListOf is disposed here.
void DeleteStyledText(StyledDoc doc, RecordArray rangeList, int16_t drawMode) {
  FlushStyledKeyBuffer(doc);
  StyledDocRecord* d = DocRecord(doc);
  ++d->changeCount;
  if (drawMode == 1) drawMode = 5;
  RecordArray ranges = RangeListOf(doc, rangeList);
  if (ranges == nullptr || ranges->count == 0) {
    DisposeRecordArrayIfAny(ranges);
    return;
  }
  // Ranges that reach into table cells leave the cell separators alone.
  RecordArray pieces = NewRecordArray(DocMemory(doc), 8, 0, 4, 0);
  for (int32_t i = 0; i < ranges->count; ++i) {
    const int32_t* pair = RecordsOf<int32_t>(ranges) + 2 * i;
    RecordArray split = SplitRangeAtCells(doc, pair);
    if (split != nullptr) {
      for (int32_t k = 0; k < split->count; ++k) {
        auto* p = static_cast<int32_t*>(AppendRecords(pieces, 1, 0));
        std::memcpy(p, RecordsOf<int32_t>(split) + 2 * k, 8);
        UnlockRecordArray(pieces);
      }
      DisposeRecordArray(split);
    } else {
      auto* p = static_cast<int32_t*>(AppendRecords(pieces, 1, 0));
      std::memcpy(p, pair, 8);
      UnlockRecordArray(pieces);
    }
  }
  DisposeRecordArray(ranges);
  d = DocRecord(doc);
  // The selection is collapsed before text goes, so that no range is left pointing at deleted
  // characters.
  ResizeRecordArray(d->selection, 2);
  SelectionRecord* s = Selection(doc);
  s[0].state |= kSelectionStale;
  s[1] = s[0];
  d->caretAnchor[0] = d->caretAnchor[1] = 0;
  d->rangeCount = 0;
  int32_t deleted = 0;
  for (int32_t i = 0; i < pieces->count; ++i) {
    // The pieces hold offsets from before the deletion, so each is shifted by what has already
    // gone: after 5 to 10 is removed, 20 to 25 becomes 15 to 20. This needs the pieces in
    // ascending order without overlap.
    int32_t start = RecordsOf<int32_t>(pieces)[2 * i] - deleted;
    int32_t end = RecordsOf<int32_t>(pieces)[2 * i + 1] - deleted;
    start = std::max(0, start);
    end = std::min(end, DocRecord(doc)->textLength);
    if (end <= start) continue;
    if (start < Selection(doc)[0].offset) Selection(doc)[0].offset = start;
    DeleteRange(doc, start, end);
    deleted += end - start;
  }
  DisposeRecordArray(pieces);
  d = DocRecord(doc);
  // The anchor follows the caret, as later extending keys compare against it.
  if (d->rangeCount == 0) d->storedPair[1] = Selection(doc)[0].offset;
  if (drawMode != 0)
    RedisplayAfterEdit(doc, 0, DocRecord(doc)->textLength, DocRecord(doc)->currentSubDoc, drawMode);
}

// Wraps the two offsets in a one-pair list, so that the cell splitting and selection handling of
// DeleteStyledText apply here as well.
void DeleteStyledRange(StyledDoc doc, int32_t start, int32_t end, int16_t drawMode) {
  RecordArray list = NewRecordArray(DocMemory(doc), 8, 1, 0, 0);
  RecordsOf<int32_t>(list)[0] = start;
  RecordsOf<int32_t>(list)[1] = end;
  DeleteStyledText(doc, list, drawMode);
  DisposeRecordArray(list);
}
