// Redisplay: everything the engine draws in a document's port goes through DrawTextRange, which
// walks the laid-out blocks and lines that meet the visible area and draws each line run by run
// through the style hooks, directly (draw modes 2 to 4) or inside a drawing band erased first
// (mode 5) or not (6, 7); erases what lies between and below the lines; and draws the page-area
// background through document hook 15. Also the highlight and caret around a redraw, the default
// erase, page, paragraph-frame, invisibles and tab-gap hooks, and typed characters drawn straight
// onto their line.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/FixedMath.h"
#include "platform/core/TextUtils.h"
#include "textengine/Layout.h"

namespace {

// The last line dealt with, as EraseBetweenLines needs it: the box in laid-out coordinates, before
// scrolling and scaling, the zero-based page, and the low byte of the line's cell. A page of -1
// means that no line has come before, so there is no strip to erase yet.
struct LineState {
  LongRect box{};
  int32_t page = -1;
  int32_t cell = 0;
};

// Modes 3, 4, 6 and 7 draw over what is there; a no-screen document and a highlight being
// collected must not erase either. DrawTextRange asks with the caller's mode, before 8 to 10 are
// folded into 2 to 4, so mode 9 draws its lines as mode 3 and still erases between them.
bool NoEraseMode(StyledDoc doc, int16_t mode) {
  StyledDocRecord* d = DocRecord(doc);
  return mode == 3 || mode == 4 || mode == 6 || mode == 7 || (d->attributes & kAttrNoScreen) != 0 ||
         d->device.collectedHighlight != nullptr;
}

LineRecord* LinesOf(const TextBlock* block) { return RecordsOf<LineRecord>(block->lines); }

// The device's own port wins, then the current port, and the measuring port is the last resort.
CStyledTextPort* DrawPort(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->device.port != nullptr) return d->device.port;
  return GetCurrentTextPort() != nullptr ? GetCurrentTextPort() : d->globals->measuringPort;
}

// Gives a page's rect in laid-out coordinates, without scroll. In a nested document its bounds
// stand for the page, and without page rects the bounds of the visible area do. Callers pass
// zero-based page numbers, which may run past the page area's rects when pages repeat.
LongRect PageRect(StyledDoc doc, int32_t container) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc != nullptr) return CurrentSubDocRecord(d->currentSubDoc)->bounds;
  int32_t n = CountShapeRects(d->pageArea);
  if (n == 0) {
    LongRect r;
    GetRectShapeBounds(d->visibleArea, &r);
    return r;
  }
  LongPoint repeat{0, 0};
  int16_t k = PageRepeatOffset(doc, container, &repeat);
  // PageRepeatOffset gives a zero-based rect index while GetShapeRect counts from 1, hence the
  // added one. With two rects, index 1 takes rect 2, and a higher index is held to that last rect.
  LongRect r = GetShapeRect(d->pageArea, std::min<int32_t>(k, n - 1) + 1);
  OffsetLongRect(&r, repeat.h, repeat.v);
  return r;
}

// Shifts first, then scales with the same offset as reference. The offset is the device origin
// less the scroll: with origin 10 and scroll 100 it is -90, so a line whose top is 120 lands at 30
// before scaling.
LongRect ToPort(StyledDoc doc, const LongRect& r, const LongPoint& offset) {
  LongRect out = r;
  OffsetLongRect(&out, offset.h, offset.v);
  MapRectThroughScale(DocRecord(doc)->scale, &offset, &out);
  return out;
}

// Erases the strip between two lines (or between a line and a page edge), page by page.
void EraseBetweenLines(StyledDoc doc, LineState& previous, const LineState& next, const LongPoint& offset) {
  StyledDocRecord* d = DocRecord(doc);
  // Without a previous line there is nothing to clear from. Two lines that both lie in numbered
  // cells of a nested document get no strip between them either. In both cases the new line still
  // becomes the previous one.
  if (previous.page < 0 || (previous.cell != 0 && next.cell != 0 && d->currentSubDoc != nullptr)) {
    previous = next;
    return;
  }
  bool erased = false;
  // On the previous line's page the strip starts at that line's bottom, on the next line's page it
  // ends at that line's top, and pages between are cleared whole. From 700 on page 0 to 40 on page
  // 2 this gives 700 to the page bottom, all of page 1, and the top of page 2 down to 40.
  for (int32_t page = previous.page; page <= std::max(previous.page, next.page); ++page) {
    LongRect pr = PageRect(doc, page);
    int32_t top = page == previous.page ? previous.box.bottom : pr.top;
    int32_t bottom = page == next.page ? next.box.top : pr.bottom;
    LongRect strip{top, pr.left, bottom, pr.right};
    // Lines that touch or overlap leave an empty or inverted strip, for which the hook is not
    // called.
    if (strip.top >= strip.bottom) continue;
    // The hook is told of the strip twice: verb 0 with the scale of the last drawing, then verb 2
    // with the present scale. DefaultEraseHook acts on verb 2 alone. The document record is
    // fetched anew after a hook call instead of being kept across it.
    d->hooks.erase(doc, int16_t(page + 1), &strip, &d->device.lastScale, &offset, 0, nullptr);
    DocRecord(doc)->hooks.erase(doc, int16_t(page + 1), &strip, &DocRecord(doc)->scale, &offset, 2, nullptr);
    erased = true;
    d = DocRecord(doc);
    // Limits the work when two lines lie very far apart: the loop ends once it has erased a strip
    // more than 64 pages past the previous line.
    if (page - previous.page > 64) break;
  }
  // Verb 1 closes the group of erases and comes with a null rect and scale, so a replacement hook
  // has to test the verb before it reads the rect.
  if (erased) DocRecord(doc)->hooks.erase(doc, 0, nullptr, nullptr, &offset, 1, nullptr);
  previous = next;
}

// The characters of a segment that are drawn: trailing blanks of a line end, or one trailing
// control character, are left out.
int32_t TrimInvisibleTail(StyledDoc doc, const LineRecord* segment, StyleWalker* walker, const uint8_t* chars,
                          int32_t offset, int32_t count, int16_t flag) {
  if (count <= 0) return 0;
  // In a style with a unit length the characters are kept whole, blanks included.
  if (walker->style->unitLength != 0) return count;
  const int32_t length = offset + count;
  auto info = [&](int32_t i, uint32_t mask) {
    return walker->style->hooks.charInfo(doc, walker, chars, -1, 0, length, i, mask);
  };
  // At the end of a line, or at a soft end when the caller sets flag, trailing blanks go.
  // Elsewhere blanks must stay, since more text follows them on the same line.
  if ((segment->flags & kLineLast) != 0 || (flag != 0 && (segment->flags & kLineSoftEnd) != 0)) {
    while (count > 0) {
      // Bit 0x1 of the answer marks a blank and 0x1000 one that takes two bytes, which is why the
      // count can drop by 2. Ten characters ending in three single-byte blanks leave 7.
      uint32_t w = info(offset + count - 1, 0x1001);
      if ((w & 0x1) == 0) break;
      count -= (w & 0x1000) != 0 ? 2 : 1;
    }
    // A two-byte step can carry the count to -1, which is brought back to zero here.
    return std::max(0, count);
  }
  if ((info(offset + count - 1, 0x40) & 0x40) != 0) --count;
  return count;
}

// Draws the characters of one line record, one call of the style's drawText per style run. The
// record after it must exist, as its offset is where this one ends; the terminator record serves
// for the last.
void DrawOneSegment(StyledDoc doc, TextBlock* block, LineRecord* segment, StyleWalker* walker,
                    DrawRecord* record, int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  const uint8_t* chars = block->chars->records;
  int32_t start = segment->offset;
  int32_t end = (segment + 1)->offset;
  if (end <= start) return;
  int32_t length = block->end - block->start;
  end = std::min(end, length);
  // Tested before the tail is trimmed and before the return for a collected highlight, so an
  // embedded document is still entered when highlights are being gathered and its own lines can
  // add to them.
  if (chars[start] == 7 && HasSubDocumentAt(block, start)) {
    DrawEmbeddedSubDocument(doc, block, segment, record, walker);
    return;
  }
  int32_t count = TrimInvisibleTail(doc, segment, walker, chars, start, end - start, 1);
  // While a highlight is collected no text is drawn; the rectangles come from the paragraph draw
  // hook.
  if (count <= 0 || d->device.collectedHighlight != nullptr) return;
  // Justified records spread their extra over their blanks.
  int32_t extra = LineRecordExtra(segment);
  Fixed spaceExtra = 0;
  Fixed charExtra = 0;
  // Spread over the trimmed count, so blanks left out at the line's end take no share of the extra
  // width.
  if (extra != 0) SpreadJustification(chars + start, int16_t(count), extra, 0, &spaceExtra, &charExtra);
  int32_t at = start;
  while (at < start + count) {
    MoveStyleWalkTo(walker, block->start + at);
    // A run ends at the next style run or at the end of the drawn characters. For a record at 10
    // with 20 characters and a style change at 18, the loop draws 10 to 18 and then 18 to 30.
    int32_t runEnd = std::min(start + count, walker->nextStyleRun->start - block->start);
    // Guarantees progress: if the next style run does not lie beyond the present position, the
    // rest is drawn in one go instead of looping forever.
    if (runEnd <= at) runEnd = start + count;
    StyleInfo scratch;
    const StyleInfo* style = StyleAsDrawn(doc, walker, &scratch);
    walker->style->hooks.install(doc, walker->style, walker->font, &walker->work, walker->overlay, 0);
    (void)style;
    // The justification is added to the run's own spacing after its style is installed, and the
    // port gets the sums right before the text is drawn.
    walker->work.spaceExtra += spaceExtra;
    walker->work.charExtra += charExtra;
    CStyledTextPort* port = DrawPort(doc);
    port->SetSpaceExtra(walker->work.spaceExtra);
    port->SetCharExtra(walker->work.charExtra);
    walker->style->hooks.drawText(doc, walker, chars, int16_t(at), int16_t(runEnd - at), record, drawMode);
    at = runEnd;
  }
}

// Draws one line; gives the number of records it consumed.
int32_t DrawTextLine(TextBlock* block, StyledDoc doc, int32_t first, StyleWalker* walker, const LongPoint& offset,
                     const LongRect& visible, LineState* state, int16_t drawMode) {
  // A line is one or more records, from first up to the one flagged kLineLast or the one before
  // the terminator. The caller must pass the index of a line's first record and advance by the
  // returned count.
  LineRecord* lines = LinesOf(block);
  int32_t last = first;
  while (lines[last + 1].flags != kLineTerminator && (lines[last].flags & kLineLast) == 0) ++last;
  const int32_t consumed = last - first + 1;
  StyledDocRecord* d = DocRecord(doc);
  const LineRecord& head = lines[first];
  const LineRecord& tail = lines[last];
  LongRect page = PageRect(doc, int32_t(head.container));
  // Reaches across the whole page, not just the text, and down to the lower of the first and last
  // records' bottoms plus the row fill.
  LongRect lineRect{head.box.top, page.left, std::max(head.box.bottom, tail.box.bottom) + tail.rowFill, page.right};
  int32_t slack = 24;
  MoveStyleWalkTo(walker, block->start + head.offset);
  if ((head.flags & kLineParagraphStart) != 0 && walker->paragraph != nullptr) slack += walker->paragraph->spacing[3];
  // Filled in before the visibility test, so a line that is skipped still tells the caller where
  // it lies and the strips around it come out right.
  state->box = lineRect;
  state->page = int32_t(head.container);
  state->cell = head.cell & 0xFF;
  LongRect r = ToPort(doc, lineRect, offset);
  // A margin of 24 units, plus the paragraph's spacing[3] above a paragraph's first line, keeps
  // lines that are just out of view. With the visible bottom at 500 and no extra spacing, a line
  // starting at 520 is still drawn and one at 530 is not.
  bool skip = IsLongRectEmpty(r) || r.top - slack > visible.bottom || r.bottom + 24 < visible.top;
  // In a no-screen document a line of the main text must lie wholly inside the visible area, so
  // one cut by the edge is left out entirely.
  if (!skip && d->currentSubDoc == nullptr && (d->attributes & kAttrNoScreen) != 0 &&
      !LongRectContains(visible, r))
    skip = true;
  if (skip) return consumed;
  DrawRecord record{};
  record.block = block;
  record.offset = offset;
  record.lineRect = lineRect;
  record.lineRecords = consumed;
  record.line = &lines[first];
  record.lineLeft = head.box.left;
  record.drawMode = drawMode;
  StyledTextGlobals* g = d->globals;
  bool band = false;
  int16_t segmentMode = drawMode;
  // A band is opened for modes 5 to 7 unless one is already open, since bands do not nest. Inside
  // the new band the segments are drawn with mode 3, as plain text over what the band holds.
  if (drawMode >= 5 && drawMode <= 7 && g->offscreenBandState == 0) {
    LongRect bandOut;
    LongPoint bandOffset;
    BeginOffscreenDrawing(doc, &r, &bandOut, &bandOffset, &head, drawMode);
    band = true;
    segmentMode = 3;
  }
  // The paragraph hook is called in a fixed order: verb 3 before the text for the fill, then after
  // it either verb 2 for borders and highlight together, or, with a band, verb 0 for the borders
  // inside it and verb 1 for the highlight once it is closed.
  if ((head.flags & kLineHiddenText) == 0 && walker->paragraph != nullptr)
    walker->paragraph->hooks.draw(doc, &lines[first], &record, 3);
  for (int32_t i = first; i <= last; ++i) {
    LineRecord& segment = lines[i];
    MoveStyleWalkTo(walker, block->start + segment.offset);
    // The pen sits on the baseline, which is stored as a distance up from the bottom of the box.
    // LongPoint takes the vertical value first.
    LongPoint pen{segment.box.bottom - segment.baseline, segment.box.left};
    pen.v += offset.v;
    pen.h += offset.h;
    MapPointThroughScale(d->scale, &offset, &pen);
    record.pen = pen;
    record.line = &segment;
    if (block->chars != nullptr) DrawOneSegment(doc, block, &segment, walker, &record, segmentMode);
    d = DocRecord(doc);
    if (d->device.collectedHighlight == nullptr) d->hooks.drawInvisibles(doc, block, &segment, &record);
    if ((segment.flags & kLineTab) != 0 && walker->paragraph != nullptr && walker->paragraph->columnCount == 0) {
      // The gap runs from this record's right edge to the next record's left edge. The line's last
      // record has no neighbour on the same line, so its gap is given no width.
      LongRect gap{segment.box.top, segment.box.right, segment.box.bottom, lines[i + 1].box.left};
      if (i == last) gap.right = segment.box.right;
      TabStop tab{};
      // Bit 0x8000 says that the low five bits name the tab stop: 0x8003 selects tabs[3]. Without
      // the bit, or with an index past tabCount, the hook gets a default-built stop.
      int32_t k = (segment.extraFlags & 0x8000) != 0 ? (segment.extraFlags & 0x1F) : -1;
      if (k >= 0 && k < walker->paragraph->tabCount) tab = walker->paragraph->tabs[k];
      OffsetLongRect(&gap, offset.h, offset.v);
      walker->paragraph->hooks.drawTabGap(doc, &gap, &tab, walker);
    }
  }
  // The loop left the record and the walker at the last segment; both go back to the line's head,
  // because the paragraph verbs below concern the line as a whole.
  record.line = &lines[first];
  MoveStyleWalkTo(walker, block->start + head.offset);
  ParagraphInfo* paragraph = walker->paragraph;
  if (!band) {
    if (paragraph != nullptr) paragraph->hooks.draw(doc, &lines[first], &record, 2);
  } else {
    if (paragraph != nullptr) paragraph->hooks.draw(doc, &lines[first], &record, 0);
    LongRect bandOut;
    LongPoint bandOffset;
    // The band must be closed before verb 1, so that the highlight goes onto the port itself and
    // not into the band.
    EndOffscreenDrawing(doc, &head, &bandOffset, &bandOut, drawMode);
    if (paragraph != nullptr) paragraph->hooks.draw(doc, &lines[first], &record, 1);
  }
  return consumed;
}

// The text's top or bottom: erases what a shorter text left behind.
void UpdateTextBottom(bool noErase, StyledDoc doc, int16_t after, const LongPoint& offset) {
  StyledDocRecord* d = DocRecord(doc);
  // drawnExtent describes the main text, so nested documents neither read nor change it. Entries 0
  // and 1 hold the top and its page, 2 and 3 the bottom and its page, as they were at the last
  // drawing.
  if (d->currentSubDoc != nullptr) return;
  RecordArray blocks = d->textBlocks;
  if (after == 0) {
    const TextBlock& b = BlocksOf(blocks)[0];
    if (b.lines == nullptr) return;
    const LineRecord& first = LinesOf(&b)[0];
    int32_t top = first.box.top;
    // Erases when the text now starts lower, or on a later page, than it did last time. A negative
    // page or a zero top in the stored extent suppresses this.
    if ((top > d->drawnExtent[0] || int32_t(first.container) > d->drawnExtent[1]) && !noErase &&
        d->drawnExtent[1] >= 0 && d->drawnExtent[0] != 0) {
      // For ErasePagesBetween the first member of a point is a page number and the second a
      // vertical position on it, not the usual pair of coordinates.
      LongPoint s{d->drawnExtent[1], d->drawnExtent[0]};
      LongPoint e{int32_t(first.container), top};
      ErasePagesBetween(doc, &d->device.lastScale, &offset, &s, &e);
    }
    DocRecord(doc)->drawnExtent[0] = top;
    DocRecord(doc)->drawnExtent[1] = int32_t(first.container);
    return;
  }
  const TextBlock& b = BlocksOf(blocks)[blocks->count - 1];
  // With one of these flags on the last block its bottom is not used, and the stored extent stays
  // as it was for a later drawing.
  if ((b.flags & 0x008B) != 0) return;
  const LineRecord& last = b.lastRecord;
  int32_t bottom = last.box.bottom + last.rowFill;
  int32_t container = int32_t(last.container);
  int32_t keptBottom = d->drawnExtent[2];
  int32_t keptContainer = d->drawnExtent[3];
  const bool redraw = (d->stateFlags & (kStateRedrawBackground | kStateEraseBelowText)) != 0;
  // Erasing is due when the text ends higher on the same or an earlier page, ends on an earlier
  // page, or a state flag asks for it. If it last ended at 900 and now ends at 700 on the same
  // page, 700 to 900 is cleared.
  if ((bottom < keptBottom && container <= keptContainer) || container < keptContainer || redraw) {
    if (!noErase) {
      LongRect visible;
      GetRectShapeBounds(d->visibleArea, &visible);
      // The visible bottom is in port coordinates, so the offset is taken off before it is
      // compared with the kept bottom.
      if ((d->stateFlags & kStateRedrawBackground) != 0) keptBottom = std::max(keptBottom, visible.bottom - offset.v);
      LongPoint s{container, bottom};
      if ((d->stateFlags & kStateEraseBelowText) != 0) {
        // No end point is given here, unlike the call below, which stops at the old bottom.
        ErasePagesBetween(doc, &d->device.lastScale, &offset, &s, nullptr);
      } else {
        LongPoint e{std::max(keptContainer, container), keptBottom};
        ErasePagesBetween(doc, &d->device.lastScale, &offset, &s, &e);
      }
    }
  }
  d = DocRecord(doc);
  // Stored even when erasing was not allowed, so the next drawing compares with this layout.
  d->drawnExtent[2] = bottom;
  d->drawnExtent[3] = container;
}

}  // namespace

// ---- the default drawing hooks ------------------------------------------------------------------

void DefaultEraseHook(StyledDoc doc, int16_t, const LongRect* rect, const ScaleRecord* scale,
                      const LongPoint* offset, int16_t drawMode, void*) {
  // Of the verbs that callers send, this hook acts on 2; the others bracket a group of strips or a
  // page and can arrive with a null rect.
  if (drawMode != 2 || rect == nullptr || IsLongRectEmpty(*rect)) return;
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  // Erases straight away when no banding is asked for or when a band is already open. The second
  // test also keeps an erase made inside a band from opening another.
  if ((d->attributes & kAttrBanding) == 0 || g->offscreenBandState != 0) {
    EraseLongRect(g, rect, scale, offset);
    return;
  }
  LongRect r;
  CopyMappedLongRect(scale, *rect, &r, offset);
  LongRect visible;
  GetRectShapeBounds(d->visibleArea, &visible);
  LongRect meet;
  if (!SectLongRects(&r, &visible, &meet)) return;
  LongRect bandOut;
  LongPoint bandOffset;
  // The loop body is empty because there is nothing to draw: opening a mode 5 band erases it, and
  // closing it puts the cleared area on the port. It repeats until EndOffscreenDrawing gives a
  // nonzero result.
  BeginOffscreenDrawing(doc, &r, &bandOut, &bandOffset, nullptr, 5);
  while (EndOffscreenDrawing(doc, nullptr, &bandOffset, &bandOut, 5) == 0) {
  }
}

// Paints the desk around the pages, frames the pages and draws the positioned items.
// DrawPageBackground may call it for several page repeats, but it acts just on the call flagged -1
// and works out the visible pages by itself, so the desk is not painted over a page drawn earlier.
void DefaultDrawPageHook(StyledDoc doc, RectShape, int16_t, int16_t, const LongPoint*, int16_t, int16_t lastFlag) {
  if (lastFlag != -1) return;
  StyledDocRecord* d = DocRecord(doc);
  if ((d->info.deskColor != 0 || d->info.pageBorderWord != 0) && (d->attributes & kAttrNoScreen) == 0) {
    LongRect visible;
    GetRectShapeBounds(d->visibleArea, &visible);
    LongPoint offset{d->device.origin.v - d->drawScroll.v, d->device.origin.h - d->drawScroll.h};
    LongRect outline;
    GetRectShapeBounds(d->pageArea, &outline);
    // Without a fixed size the page grows with its text. Its bottom is pushed at least 8 units
    // past the visible bottom, so no desk or lower border shows beneath a short text.
    if ((d->info.flags & kInfoFixedSize) == 0) {
      outline = d->textBounds;
      outline.bottom = std::max(outline.bottom, d->info.margins[0].bottom + outline.top);
      outline.bottom = std::max(outline.bottom, visible.bottom - offset.v + 8);
    }
    RectShape shape = NewRectShape(DocMemory(doc), nullptr);
    if ((d->info.flags & (kInfoRepeatDown | kInfoFixedSize)) == (kInfoRepeatDown | kInfoFixedSize)) {
      LongPoint step{0, 0};
      int32_t page = PageIndexAtPoint(doc, LongPoint{visible.top - offset.v, visible.left - offset.h}, &step);
      int32_t n = std::max(1, CountShapeRects(d->pageArea));
      // Starts at the page under the top left of the visible area and steps by whole sets of page
      // rects, until a copy begins below the visible bottom or 64 copies are gathered.
      for (int32_t k = 0; k < 64; ++k) {
        LongPoint repeat{0, 0};
        PageRepeatOffset(doc, page + k * n, &repeat);
        LongRect r = outline;
        OffsetLongRect(&r, repeat.h, repeat.v);
        if (r.top + offset.v > visible.bottom) break;
        AddRectToRectShape(shape, &r);
      }
    } else {
      SetRectShape(shape, &outline);
    }
    // The pages were built in laid-out coordinates; they must be shifted before they are compared
    // with the visible area, which is already in port coordinates.
    OffsetRectShape(shape, offset.h, offset.v);
    DrawingDevice* device = d->globals->currentDevice != nullptr ? d->globals->currentDevice : &d->device;
    if (d->info.deskColor != 0) {
      RectShape visibleShape = NewRectShape(DocMemory(doc), &visible);
      RectShape desk = NewRectShape(DocMemory(doc), nullptr);
      if (IsRectShapeEmpty(shape)) {
        PaintColorShape(device, visible, 0, 0, d->info.deskColor);
      } else {
        // What remains of the visible area once the pages are taken away is the desk, so page
        // interiors are not touched.
        SubtractRectShapes(shape, visibleShape, desk);
        for (int32_t i = 1; i <= CountShapeRects(desk); ++i) {
          LongRect r = GetShapeRect(desk, i);
          PaintColorShape(device, r, 0, 0, d->info.deskColor);
        }
      }
      DisposeRectShape(desk);
      DisposeRectShape(visibleShape);
    }
    if (d->info.pageBorderWord != 0) {
      for (int32_t i = 1; i <= CountShapeRects(shape); ++i) {
        LongRect r = GetShapeRect(shape, i);
        // The outset of 1 puts the border outside the page rect, where it takes no room from the
        // text.
        DrawBorderBox(device, d->info.pageBorderWord, 0, 0, r, 1, 0);
      }
    }
    DisposeRectShape(shape);
  }
  // Outside the condition above, so positioned items are drawn even when there is neither a desk
  // colour nor a page border.
  DrawPositionedItems(doc, 1);
}

// Draws a line's paragraph decoration according to verb: 3 paints the fill, 0 the border, 1 the
// selection highlight, 2 the border and then the highlight. The line passed must be the first
// record of its line, since record->lineRecords is counted from it.
void DefaultParagraphDrawHook(StyledDoc doc, LineRecord* line, DrawRecord* record, int16_t verb) {
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  TextBlock* block = record->block;
  const int32_t lineStart = block->start + line->offset;
  // An empty last line starts at the text length, where there is no character, so the lookup is
  // held to the last one; in an empty text it falls back to 0.
  ParagraphInfo* paragraph = ParagraphInfoAt(doc, std::min(lineStart, std::max(0, d->textLength - 1)));
  UnlockRecordArray(d->paragraphs);
  DrawingDevice* device = g->currentDevice != nullptr ? g->currentDevice : &d->device;
  LongRect borderRect;
  LongRect widths;
  uint32_t colors[4] = {};
  uint32_t word = GetParagraphBorders(doc, block->start, line, paragraph, &borderRect, &widths, colors);
  uint32_t shading = uint32_t(paragraph->tableWords2[1]);
  (void)shading;
  if (verb != 1 && device->collectedHighlight == nullptr && (word != 0 || paragraph->tableWords1[4] != 0)) {
    // The border's own bottom is replaced by the line's, which includes the row fill, so that
    // fills of successive lines meet.
    LongRect r = borderRect;
    r.bottom = record->lineRect.bottom;
    MapRectAboutOffset(&d->scale, &record->offset, &r, 0);
    uint32_t fill = uint32_t(paragraph->tableWords1[4]);
    if (verb == 3) {
      if (fill != 0) PaintColorShape(device, r, 0, 0, fill);
      return;
    }
    if (word != 0) DrawBorderBox(device, word, colors[0], 0, r, 0, 0);
  }
  if (verb == 3 || verb == 0 || (d->attributes & kAttrNoScreen) != 0) return;
  // The part of the line that the selection covers.
  int32_t range[2] = {lineStart, block->start + (line + record->lineRecords)->offset};
  LongRect lineRect = borderRect;
  lineRect.top = record->lineRect.top;
  lineRect.bottom = record->lineRect.bottom;
  LongRect highlight;
  if (!GetVisibleSelectionSpan(doc, range, &lineRect, &highlight)) return;
  if (highlight.right <= highlight.left) return;
  LongRect r = highlight;
  MapRectAboutOffset(&DocRecord(doc)->scale, &record->offset, &r, 0);
  d = DocRecord(doc);
  // This is how GetRangeHighlightShape gets its result: the mapped rectangle joins the shape and
  // nothing is drawn.
  if (d->device.collectedHighlight != nullptr) {
    UnionRectIntoShape(d->device.collectedHighlight, &r);
    return;
  }
  CStyledTextPort* port = DrawPort(doc);
  port->HighlightRect(r);
}

// Draws one side from its border byte. The low three bits are the thickness, 0x08 makes a two-tone
// edge, 0x10 sets bit 24 of the colour, 0x20 thickens the right and bottom sides, and 0x40 adds a
// second line. Sides are 0 left, 1 right, 2 top, 3 bottom.
void DrawBorderSide(const LongPoint& start, DrawingDevice* device, const LongPoint& end, uint32_t color,
                    uint8_t border, int32_t, int32_t, int16_t side) {
  int16_t w = int16_t(border & 7);
  // A zero thickness draws nothing, even with the two-tone bit set.
  if (w == 0) return;
  if ((border & 0x08) != 0) {
    // A colour of zero is replaced by mid grey, from which both a lighter and a darker shade can
    // be made.
    RGBColor base = color != 0 ? UnpackRGB(color) : RGBColor{0x8000, 0x8000, 0x8000};
    uint32_t light = ContrastingPackedRGB(base, 13);
    uint32_t dark = ContrastingPackedRGB(base, -54);
    bool lightOutside = side == 0 || side == 2;
    LongPoint a = start;
    LongPoint b = end;
    // Two lines of one unit lie side by side, the second one unit right or down. Left and top have
    // light then dark, right and bottom dark then light.
    DrawColorLine(device, a, b, lightOutside ? light : dark, 1);
    if (side == 0 || side == 1) {
      ++a.h;
      ++b.h;
    } else {
      ++a.v;
      ++b.v;
    }
    DrawColorLine(device, a, b, lightOutside ? dark : light, 1);
    return;
  }
  uint32_t c = color | ((border & 0x10) != 0 ? 0x1000000u : 0u);
  DrawColorLine(device, start, end, c, w);
  if ((border & 0x40) != 0) {
    LongPoint a = start;
    LongPoint b = end;
    // The second line goes towards the inside of the box with one unit left clear. For 0x41 the
    // lines are 1 thick and the second starts 2 units further in.
    int32_t shift = w + 1;
    if (side == 0 || side == 1) {
      a.h += side == 0 ? shift : -shift;
      b.h += side == 0 ? shift : -shift;
    } else {
      a.v += side == 2 ? shift : -shift;
      b.v += side == 2 ? shift : -shift;
    }
    DrawColorLine(device, a, b, c, w);
  }
  // The extra line follows directly on the first, to the right or below. As DrawBorderBox starts
  // these sides their own thickness inside the rect, it falls just outside the rect's edge.
  if ((border & 0x20) != 0 && (side == 1 || side == 3)) {
    LongPoint a = start;
    LongPoint b = end;
    if (side == 1) {
      a.h += w;
      b.h += w;
    } else {
      a.v += w;
      b.v += w;
    }
    DrawColorLine(device, a, b, c, w);
  }
}

// The border word packs one byte per side: left in the lowest, then right, top and bottom.
// 0x02010100 therefore means no left side, right and top 1 thick, and bottom 2.
void DrawBorderBox(DrawingDevice* device, uint32_t word, uint32_t pen1, uint32_t, const LongRect& rect,
                   int16_t outset, int16_t inset) {
  uint8_t left = uint8_t(word & 0xFF);
  uint8_t right = uint8_t((word >> 8) & 0xFF);
  uint8_t top = uint8_t((word >> 16) & 0xFF);
  uint8_t bottom = uint8_t(word >> 24);
  // A two-tone side counts 3 units more than its low bits, so 0x09 takes 4.
  auto width = [](uint8_t b) { return int32_t(b & 7) + ((b & 0x08) != 0 ? 3 : 0); };
  LongRect r = rect;
  // An inset pulls in just the right and bottom edges, while an outset moves the four sides
  // outwards by their own widths.
  if (inset != 0) {
    r.right -= width(right);
    r.bottom -= width(bottom);
  }
  if (outset != 0) {
    r.left -= width(left);
    r.right += width(right);
    r.top -= width(top);
    r.bottom += width(bottom);
  }
  // Lines stop one unit short of the rect's far edges, and the bottom and right sides start their
  // own thickness inside them, so the strokes stay within the rect.
  if (top != 0) DrawBorderSide(LongPoint{r.top, r.left}, device, LongPoint{r.top, r.right - 1}, pen1, top, 0, 0, 2);
  if (bottom != 0)
    DrawBorderSide(LongPoint{r.bottom - (bottom & 7), r.left}, device, LongPoint{r.bottom - (bottom & 7), r.right - 1},
                   pen1, bottom, 0, 0, 3);
  if (left != 0) DrawBorderSide(LongPoint{r.top, r.left}, device, LongPoint{r.bottom - 1, r.left}, pen1, left, 0, 0, 0);
  if (right != 0)
    DrawBorderSide(LongPoint{r.top, r.right - (right & 7)}, device, LongPoint{r.bottom - 1, r.right - (right & 7)}, pen1,
                   right, 0, 0, 1);
}

// Despite its name this hook draws more than invisibles: the rule across a segment and the
// paragraph bullet appear whether or not kAttrShowInvisibles is set, and just the symbols after
// them depend on it.
void DefaultDrawInvisiblesHook(StyledDoc doc, TextBlock* block, LineRecord* line, DrawRecord* record) {
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  if ((d->attributes & kAttrNoScreen) != 0) return;
  CStyledTextPort* port = DrawPort(doc);
  // A rule style shows a line across the segment at the middle of the line's height.
  if (block->start + line->offset < d->textLength) {
    StyleWalkScope scope(doc, block->start + line->offset, false);
    const int16_t rule = scope.Walker().style->attributes[kAttrRule];
    if (rule != 0 && line->box.right > line->box.left) {
      const int32_t v = (line->box.top + line->box.bottom) / 2 + record->offset.v;
      const int16_t pen = int16_t(std::clamp<int32_t>(rule, 1, 8));
      port->PenNormal();
      port->SetPenSize(pen, pen);
      // The pen hangs down and to the right of its point, so it is raised by half its size and
      // stopped one pen width early. With a box from 100 to 120 and a pen of 4, the rule covers
      // 108 to 112.
      port->MoveTo(line->box.left + record->offset.h, v - pen / 2);
      port->LineTo(line->box.right + record->offset.h - pen, v - pen / 2);
      port->PenNormal();
    }
  }
  // A paragraph's bullet, left of its first line.
  if ((line->flags & kLineParagraphStart) != 0 && line->offset < (line + 1)->offset && block->chars != nullptr &&
      block->chars->records[line->offset] != 7) {
    StyleWalkScope scope(doc, block->start + line->offset, true);
    const StyleWalker& w = scope.Walker();
    // Bullets need paragraph flag 0x0010 and are left out where the style already draws a rule.
    if (w.paragraph != nullptr && (w.paragraph->paragraphFlags & 0x0010) != 0 && w.style->attributes[kAttrRule] == 0) {
      int32_t size = g->bulletSize;
      MapValueThroughScale(d->scale.code, 0, &size);
      const int32_t baseline = line->box.bottom - line->baseline + record->offset.v;
      // Centres the bullet on the ascent: with size 6, ascent 12 and the baseline at 100 the top
      // is 91, so it covers 91 to 97 between 88 and 100.
      const int32_t top = baseline - size - (w.style->ascent - size) / 2;
      const int32_t left = line->box.left - g->bulletSize - 5 + record->offset.h;
      const uint32_t color = PackRGB(RGBColor{w.style->textColor[0], w.style->textColor[1], w.style->textColor[2]});
      DrawParagraphBullet(g->currentDevice != nullptr ? g->currentDevice : &d->device,
                          LongRect{top, left, top + size, left + size}, 0, color);
    }
  }
  if ((d->attributes & kAttrShowInvisibles) == 0) return;
  // Font, size and face are saved because the symbols change them on the port that the text itself
  // is drawn with; they are put back at the end.
  int16_t oldFont = port->GetTextFont();
  int16_t oldSize = port->GetTextSize();
  int16_t oldFace = port->GetTextFace();
  int32_t size = 12;
  MapValueThroughScale(d->scale.code, 0, &size);
  port->SetTextSize(int16_t(size));
  port->SetTextFace(0);
  port->SetTextFont(g->machine.symbolFont);
  auto symbol = [&](SpecialString which, int32_t h) {
    // The symbols are kept as single Mac Roman bytes, while DrawChars takes 16-bit characters.
    uint16_t c = uint16_t(MacRomanToUnicode(uint8_t(SpecialStringChar(g, which))));
    port->MoveTo(h, record->pen.v);
    port->DrawChars(&c, 1);
  };
  LongPoint offset = record->offset;
  int32_t right = line->box.right + offset.h;
  // One mark at most is drawn after the segment, by the first flag that matches: a record that
  // ends a paragraph shows the paragraph symbol even if it carries a tab flag as well.
  if ((line->flags & kLineParagraphEnd) != 0) {
    symbol(kStrParagraphSymbol, right);
  } else if ((line->flags & kLineBreakEnd) != 0) {
    symbol(kStrLineBreakSymbol, right);
  } else if ((line->flags & kLineTab) != 0) {
    symbol(kStrTabLineSymbol, right);
  } else if ((line->flags & kLineContainerBreak) != 0) {
    symbol(kStrContainerBreakSymbol, right);
  } else if ((line->flags & kLineLast) != 0 && block->start + (line + 1)->offset >= d->textLength &&
             (line + 1)->flags == kLineTerminator) {
    // Reached when this record closes the last line of its block and its end is the end of the
    // text.
    symbol(kStrEndOfText, right);
  }
  if (g->machine.strings[kStrSpaceSymbol][0] != 0 && block->chars != nullptr) {
    RecordArray positions = nullptr;
    RecordArray types = nullptr;
    const int32_t* P = GetBlockPositions(doc, block, &positions, &types);
    for (int32_t k = line->offset; k < (line + 1)->offset && k < block->end - block->start; ++k) {
      if (block->chars->records[k] != ' ') continue;
      // Positions run from the start of the block, so the segment's own start is subtracted. With
      // P at 200 for the segment, 236 for the blank and a box at 72, the symbol goes to 108 plus
      // the offset.
      int32_t h = line->box.left + P[k] - P[line->offset] + offset.h;
      symbol(kStrSpaceSymbol, h);
    }
    UnlockRecordArray(positions);
    UnlockRecordArray(types);
    // The arrays are unlocked before their slot is given back; P must not be used beyond this
    // point.
    ReleasePositionSlot(doc, positions);
  }
  port->SetTextFont(oldFont);
  port->SetTextSize(oldSize);
  port->SetTextFace(oldFace);
}

// Kinds 2 and 4 are framed and take no account of the colour; 3 and other values are filled with
// it. DefaultDrawInvisiblesHook passes 0 and so gets the default case.
void DrawParagraphBullet(DrawingDevice* device, const LongRect& rect, int16_t kind, uint32_t color) {
  switch (kind) {
    case 2: FrameBorderShape(device, rect, 0, 1, 2); break;
    case 3: PaintColorShape(device, rect, 0, 0, color); break;
    case 4: FrameBorderShape(device, rect, 0, 0, 2); break;
    default: PaintColorShape(device, rect, 0, 1, color); break;
  }
}

// Fills a tab's gap with its leader character. The leader has to fit in one byte, from 1 to 255,
// since it is converted from Mac Roman; a stop without one draws nothing.
void DefaultDrawTabGapHook(StyledDoc doc, const LongRect* gap, const TabStop* tab, StyleWalker* walker) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->device.collectedHighlight != nullptr || tab == nullptr || tab->leader <= 0 || tab->leader > 255) return;
  CStyledTextPort* port = DrawPort(doc);
  uint8_t leader = uint8_t(tab->leader);
  // At least 1, as it is the divisor for the count below.
  int32_t w = std::max<int32_t>(1, TextWidthOf(port, &leader, 1));
  int32_t width = std::max<int32_t>(1, gap->Width());
  int32_t count = width / w;
  if (count <= 0) return;
  std::vector<uint16_t> chars(size_t(count), uint16_t(MacRomanToUnicode(leader)));
  int32_t baseline = walker != nullptr ? gap->bottom - walker->style->descent - walker->style->leading : gap->bottom;
  // The leaders are set against the right end of the gap, so they line up at the tab stop from
  // line to line. A gap of 100 with a leader 7 wide holds 14, covering 98 and starting 2 in from
  // the left.
  port->MoveTo(gap->right - count * w, baseline);
  port->DrawChars(chars.data(), count);
}

// ---- drawing entry points -----------------------------------------------------------------------

int32_t DrawTextRange(const DrawingDevice* device, StyledDoc doc, int32_t start, int32_t end, SubDocHandle sub,
                      RectShape visibleArea, const LongPoint* scroll, int16_t drawMode, int16_t restoreCaret) {
  if (drawMode == 0) return start;
  StyledDocRecord* d = DocRecord(doc);
  RecordArray left = nullptr;
  // An end of -1 asks for the whole main text, so nested documents are left first and the length
  // is read after that. Otherwise nested documents are left until sub is the current one.
  if (end == -1) {
    left = LeaveAllSubDocuments(doc, 1);
    end = DocRecord(doc)->textLength;
  } else if (sub != d->currentSubDoc) {
    RecordArray all = nullptr;
    while (DocRecord(doc)->currentSubDoc != nullptr && DocRecord(doc)->currentSubDoc != sub) {
      // Taken once, before the first level is left, because RestoreSubDocuments needs the nesting
      // as it was at the start.
      if (all == nullptr) all = LeaveAllSubDocuments(doc, 0);
      LeaveSubDocument(doc);
    }
    left = all;
  }
  d = DocRecord(doc);
  // The device is kept by value because the one passed in replaces it as a whole for this drawing;
  // it comes back at the end.
  DrawingDevice savedDevice = d->device;
  if (device != nullptr) d->device = *device;
  d->attributes &= ~kAttrRunsChanged;
  if ((d->stateFlags & kStateLayOutAll) != 0) LayOutStyledDocThrough(doc, d->textLength, 0);
  d = DocRecord(doc);
  // The caller's mode is kept apart because mode is folded to a smaller set below, while erasing,
  // banding, caret hiding and the notices depend on the original value.
  const int16_t given = drawMode;
  const bool noErase = NoEraseMode(doc, given);
  if (given >= 5 && given <= 10) d->attributes |= kAttrBanding;
  RecomputeDirectionFlags(doc);
  d = DocRecord(doc);
  RectShape visibleShape = visibleArea != nullptr ? visibleArea : d->visibleArea;
  LongPoint savedScroll = d->drawScroll;
  if (scroll != nullptr) {
    // Scroll is subtracted: with drawScroll at 100 and scroll at 20 the text is drawn as for 80,
    // that is 20 units lower. The saved value returns at the end.
    d->drawScroll.v -= scroll->v;
    d->drawScroll.h -= scroll->h;
  }
  LongPoint offset{d->device.origin.v - d->drawScroll.v, d->device.origin.h - d->drawScroll.h};
  // Opens the port for drawing; the call with 1 near the end is its counterpart, so no return may
  // be added between them.
  d->hooks.preparePort(doc, 0);
  SetDocumentClip(doc, 0, visibleArea);
  d = DocRecord(doc);
  LongRect visible;
  GetRectShapeBounds(visibleShape, &visible);
  if ((d->attributes & kAttrScaledHits) != 0) MapRectThroughScale(d->device.lastScale, &d->device.origin, &visible);
  int16_t mode = drawMode;
  if (mode >= 8 && mode <= 10) {
    // Modes 8 to 10 are 2 to 4 with a notice before and after: 9 draws as 3.
    mode = int16_t(mode - 6);
    d->hooks.drawNotice(doc, 0, &d->device, &visible, 0);
  }
  if (mode == 1) mode = 2;
  bool caretWasShown = false;
  d = DocRecord(doc);
  if ((given == 1 || given == 2 || given == 5) && d->rangeCount == 0 && (d->attributes & kAttrNoScreen) == 0) {
    // The flag has to be read before the caret is hidden, so that the end of the method knows
    // whether to show it again. Hiding comes before the first drawing.
    caretWasShown = (d->attributes & kAttrCaretShown) != 0;
    HideCaretForEdit(doc, 0);
  }
  d = DocRecord(doc);
  int32_t result = d->textLength;
  bool drewAny = false;
  if (d->textLength == 0) {
    if (!noErase && ((given >= 8 && given <= 10) || (d->attributes & kAttrBanding) != 0))
      ErasePagesBetween(doc, &d->device.lastScale, &offset, nullptr, nullptr);
  } else {
    // The top is checked before the lines are drawn, since the erase covers the area from the old
    // top to the new one.
    UpdateTextBottom(noErase, doc, 0, offset);
    d = DocRecord(doc);
    // The top page margin above the first line (documents that keep one).
    if (!noErase && (d->info.flags & 0x40000000) != 0 && d->currentSubDoc == nullptr && d->info.words[0] > 0) {
      LongRect page;
      GetRectShapeBounds(d->pageArea, &page);
      LongRect strip{page.top, page.left, page.top + d->info.words[0], page.right};
      OffsetLongRect(&strip, -d->drawScroll.h, -d->drawScroll.v);
      // Strip and visible area are compared without the device origin; the origin is then handed
      // to the hook as the offset, which adds it back.
      LongRect docVisible = visible;
      OffsetLongRect(&docVisible, -d->device.origin.h, -d->device.origin.v);
      if (SectLongRects(&strip, &docVisible, &strip)) {
        LongPoint none{d->device.origin.v, d->device.origin.h};
        d->hooks.erase(doc, 1, &strip, &d->scale, &none, 2, nullptr);
      }
    }
  }
  d = DocRecord(doc);
  LineState previous;
  int32_t lastPage = -1;
  int32_t walkEnd = d->textLength;
  int32_t b = 0;
  // The block index is what the walk keeps; block pointers are fetched again from it, because
  // layout and hooks run between uses.
  FindTextBlock(doc, std::clamp(start, 0, d->textLength), &b, 0, 0);
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  for (; b < DocRecord(doc)->textBlocks->count; ++b) {
    if (b > 0) {
      const TextBlock& prev = BlocksOf(DocRecord(doc)->textBlocks)[b - 1];
      // The walk ends once the block before it has reached the end of the range. If that block
      // stops exactly at end and text follows, one more block is entered, so an empty range at a
      // block boundary can still have its line drawn.
      if (prev.end > end || prev.end >= DocRecord(doc)->textLength) {
        if (!(prev.end == end && prev.end < DocRecord(doc)->textLength)) break;
      }
    }
    // Layout comes first, as the bounds tested below are meaningful just for a laid-out block.
    UpdateBlockLayout(doc, b, nullptr, 1);
    d = DocRecord(doc);
    TextBlock* block = &BlocksOf(d->textBlocks)[b];
    if ((block->flags & kBlockBelowPages) != 0) break;
    LongRect bounds = block->bounds;
    // A block without height gets one unit, since an empty rect would not meet the visible area.
    if (bounds.bottom == bounds.top) bounds.bottom = bounds.top + 1;
    LongRect mapped = ToPort(doc, bounds, offset);
    LongRect meet;
    const bool meets = SectLongRects(&mapped, &visible, &meet) ||
                       (mapped.top < visible.bottom && mapped.bottom > visible.top && block->end == block->start);
    if ((block->flags & kBlockHidden) == 0 && meets) {
      if ((d->device.clipCache.invalid & 0x4) != 0) SetDocumentClip(doc, 0, visibleArea);
      d->hooks.loadBlock(doc, block);
      block = &BlocksOf(DocRecord(doc)->textBlocks)[b];
      LineRecord* lines = LinesOf(block);
      int32_t first = 0;
      // Finds the record that holds start, then steps back to the first record of its line,
      // because lines are drawn whole. A range that begins in the middle of a line redraws it from
      // its left end.
      int32_t relStart = std::max(0, start - block->start);
      while (lines[first + 1].flags != kLineTerminator && lines[first + 1].offset <= relStart) ++first;
      while (first > 0 && (lines[first].flags & kLineFirst) == 0) --first;
      StyleWalkScope scope(doc, block->start + lines[first].offset, true);
      StyleWalker& walker = scope.Walker();
      for (int32_t i = first; lines[i].flags != kLineTerminator;) {
        block = &BlocksOf(DocRecord(doc)->textBlocks)[b];
        lines = LinesOf(block);
        // Lines from end onwards are not drawn, except for an empty range, which still gets the
        // line that starts at it. For a range of 0 to 40 the line at 40 stops the loop.
        if (block->start + lines[i].offset >= end && !(block->start + lines[i].offset == end && end == start)) {
          if (block->start + lines[i].offset > start || lines[i].offset > 0) break;
        }
        if (int32_t(lines[i].container) != lastPage) {
          LongPoint none{0, 0};
          d = DocRecord(doc);
          LongRect pr = PageRect(doc, int32_t(lines[i].container));
          // Verbs 0 and 3 announce a new page to the erase hook with its whole rect; verb 1 after
          // the walk closes the last one. The default hook ignores these.
          d->hooks.erase(doc, int16_t(lines[i].container + 1), &pr, &d->scale, &none, 0, nullptr);
          DocRecord(doc)->hooks.erase(doc, int16_t(lines[i].container + 1), &pr, &DocRecord(doc)->scale, &none, 3,
                                      nullptr);
          lastPage = int32_t(lines[i].container);
        }
        // Before the very first line an artificial previous line is set at the top of page 0, as
        // high as the kept margin or without height. EraseBetweenLines then clears the space from
        // there down to the first line.
        if (!noErase && block->start == 0 && lines[i].offset == 0) {
          d = DocRecord(doc);
          LongRect page1 = PageRect(doc, 0);
          int32_t margin = (d->info.flags & 0x40000000) != 0 ? d->info.words[0] : 0;
          previous.box = LongRect{page1.top, page1.left, page1.top + margin, page1.right};
          previous.page = 0;
        }
        int16_t lineMode = mode;
        // In plain mode 2, a zero-width record somewhere in the line switches that line to mode 5,
        // provided no band is open yet. The scan stops at the line's last record.
        if (mode == 2 && (DocRecord(doc)->attributes & kAttrNoScreen) == 0) {
          for (int32_t k = i; lines[k].flags != kLineTerminator; ++k) {
            if ((lines[k].flags & kLineZeroWidth) != 0) lineMode = 5;
            if ((lines[k].flags & kLineLast) != 0) break;
          }
        }
        if (lineMode == 5 && mode == 2) lineMode = DocRecord(doc)->globals->offscreenBandState == 0 ? 5 : 2;
        LineState next;
        int32_t consumed = DrawTextLine(block, doc, i, &walker, offset, visible, &next, lineMode);
        drewAny = true;
        if (!noErase) EraseBetweenLines(doc, previous, next, offset);
        previous = next;
        i += consumed;
        // Where the drawn text ended: the strip after it is erased only when the next block
        // starts right there.
        const TextBlock* drawn = &BlocksOf(DocRecord(doc)->textBlocks)[b];
        // After the block's last line i stands at the terminator, whose offset is the end of the
        // block's text.
        walkEnd = drawn->start + LinesOf(drawn)[i].offset;
      }
      continue;
    }
    // Not visible: go on while something later can still be.
    d = DocRecord(doc);
    // The block is above or left of the view, so later blocks may still come into it.
    if (mapped.top <= visible.bottom && mapped.left <= visible.right) continue;
    if ((d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) != 0) {
      // With repeating pages a block below the view does not end the walk: a later page may stand
      // beside this one, so the walk goes on for one page height and gap further down.
      if (mapped.top < visible.bottom + (PageRect(doc, 0).Height() + d->info.vRepeatGap)) continue;
    } else if ((d->info.flags & kInfoFixedSize) != 0 && CountShapeRects(d->pageArea) > 1) {
      bool later = false;
      // With several separate page rects a later one may lie higher or further left, so the rects
      // from this block's last page onwards are checked.
      for (int32_t k = int32_t(block->lastRecord.container); k < CountShapeRects(d->pageArea); ++k) {
        LongRect pr = ToPort(doc, PageRect(doc, k), offset);
        if (pr.top < visible.bottom && pr.left < visible.right) later = true;
      }
      if (later) continue;
    }
    // The result is normally the text length; when the walk stops below the view after something
    // was drawn, it is the start of the first block not reached.
    if (drewAny) result = std::min(result, block->start);
    break;
  }
  d = DocRecord(doc);
  if (!noErase && d->currentSubDoc == nullptr && b < d->textBlocks->count && b > 0) {
    UpdateBlockLayout(doc, b, nullptr, 1);
    const TextBlock& stop = BlocksOf(DocRecord(doc)->textBlocks)[b];
    // The strip up to the next block is cleared when the drawing ran right to that block's start.
    // If a range inside a block ending at 40 drew its lines up to 40, the gap before the block at
    // 40 is erased; had it stopped at 25, undrawn lines would lie between.
    if ((stop.flags & kBlockHidden) == 0 && stop.start > 0 && stop.start == walkEnd && stop.lines != nullptr) {
      const LineRecord& line = LinesOf(&stop)[0];
      LineState next;
      next.box = LongRect{line.box.top, line.box.left, line.box.bottom, line.box.right};
      next.page = int32_t(line.container);
      EraseBetweenLines(doc, previous, next, offset);
    }
  }
  if (lastPage >= 0) {
    LongPoint none{0, 0};
    LongRect pr = PageRect(doc, lastPage);
    DocRecord(doc)->hooks.erase(doc, int16_t(lastPage + 1), &pr, &DocRecord(doc)->scale, &none, 1, nullptr);
  }
  if (DocRecord(doc)->textLength > 0 || (DocRecord(doc)->info.flags & kInfoFixedSize) == 0) {
    UpdateTextBottom(noErase, doc, 1, offset);
  } else {
    DocRecord(doc)->drawnExtent[2] = BlocksOf(DocRecord(doc)->textBlocks)[0].bounds.bottom + offset.v;
  }
  // The nesting is restored before the caret test, which compares the selection's nested document
  // with the current one.
  if (left != nullptr) RestoreSubDocuments(doc, left);
  d = DocRecord(doc);
  if (restoreCaret != 0 && (d->attributes & (kAttrSelectionInactive | kAttrCaretInactive | kAttrNoScreen)) == 0 &&
      d->rangeCount == 0 && RecordsOf<SelectionRecord>(d->selection)[0].subDocument == d->currentSubDoc) {
    SignalCaretHook(doc, 8);
    if (caretWasShown) {
      // The caret is drawn again where it stands now.
      DocRecord(doc)->attributes &= ~kAttrCaretShown;
      SignalCaretHook(doc, 3);
    }
    SignalCaretHook(doc, 7);
  }
  d = DocRecord(doc);
  if (given >= 8 && given <= 10) d->hooks.drawNotice(doc, 1, &d->device, &visible, 0);
  DocRecord(doc)->hooks.preparePort(doc, 1);
  d = DocRecord(doc);
  d->attributes &= ~kAttrBanding;
  if (device != nullptr) {
    // The clip cache made during this drawing is kept, not the older saved one, and is marked with
    // 0x8 since the device it belongs to changes back.
    savedDevice.clipCache = d->device.clipCache;
    savedDevice.clipCache.invalid |= 0x8;
    d->device = savedDevice;
  }
  d->drawScroll = savedScroll;
  d->attributes &= ~kAttrPending;
  return result;
}

// Draws the text and then, if asked for, the page background. The order matters: UpdateTextBottom
// reads kStateRedrawBackground while the text is drawn, and DrawPageBackground clears it.
int32_t RedisplayStyledDoc(StyledDoc doc, const DrawingDevice* device, int32_t start, int32_t end, SubDocHandle sub,
                           RectShape visibleArea, const LongPoint* scroll, int16_t drawMode, int16_t restoreCaret) {
  if (drawMode == 0) return start;
  int32_t result = DrawTextRange(device, doc, start, end, sub, visibleArea, scroll, drawMode, restoreCaret);
  if ((DocRecord(doc)->stateFlags & kStateRedrawBackground) != 0)
    DrawPageBackground(doc, device, scroll, visibleArea, drawMode);
  return result;
}

// The short form: redraws a range of the current nested or main text on the document's own device,
// with its own visible area and scroll, and restores the caret.
void RedisplayStyledDoc(StyledDoc doc, int32_t start, int32_t end, int16_t drawMode) {
  if (drawMode == 0) return;
  RedisplayStyledDoc(doc, nullptr, start, end, DocRecord(doc)->currentSubDoc, nullptr, nullptr, drawMode, 1);
}

// Draws the main text from start to end together with its background, optionally laid out for
// another page area. Nested documents are left for the time and restored afterwards.
void DrawStyledDoc(StyledDoc doc, const DrawingDevice* device, RectShape visibleArea, RectShape pageArea,
                   const LongPoint* scroll, int16_t drawMode) {
  if (drawMode == 0) return;
  StyledDocRecord* d = DocRecord(doc);
  RectShape savedPage = nullptr;
  if (pageArea != nullptr) {
    // The contents of the page area are swapped, not its handle, so a copy is needed to put them
    // back. The layout depends on the page area and is invalidated after both changes.
    savedPage = DuplicateRecordArray(d->pageArea);
    CopyRecordArray(pageArea, d->pageArea);
    InvalidateLayoutFrom(doc, 0, DocRecord(doc)->textLength);
    DocRecord(doc)->device.clipCache.invalid |= 0x1;
  }
  if (visibleArea != nullptr) DocRecord(doc)->device.clipCache.invalid |= 0x2;
  RecordArray left = LeaveAllSubDocuments(doc, 1);
  DrawTextRange(device, doc, 0, DocRecord(doc)->textLength, nullptr, visibleArea, scroll, drawMode, 1);
  DrawPageBackground(doc, device, scroll, visibleArea, drawMode);
  if (savedPage != nullptr) {
    CopyRecordArray(savedPage, DocRecord(doc)->pageArea);
    DisposeRecordArray(savedPage);
    InvalidateLayoutFrom(doc, 0, DocRecord(doc)->textLength);
  }
  if (left != nullptr) {
    RestoreSubDocuments(doc, left);
    d = DocRecord(doc);
    if ((d->attributes & (kAttrSelectionInactive | kAttrCaretInactive | kAttrNoScreen)) == 0) {
      // The caret hook needs an open port, and the drawing above has already closed its own.
      d->hooks.preparePort(doc, 0);
      SignalCaretHook(doc, 8);
      DocRecord(doc)->hooks.preparePort(doc, 1);
    }
  }
}

// Calls the draw-page hook for the pages in view, or erases them when the mode is -32. Device and
// scroll are replaced for the duration in the same way as in DrawTextRange.
void DrawPageBackground(StyledDoc doc, const DrawingDevice* device, const LongPoint* scroll, RectShape visibleArea,
                        int16_t drawMode) {
  if (drawMode == 0) return;
  StyledDocRecord* d = DocRecord(doc);
  DrawingDevice savedDevice = d->device;
  if (device != nullptr) d->device = *device;
  LongPoint savedScroll = d->drawScroll;
  if (scroll != nullptr) {
    d->drawScroll.v -= scroll->v;
    d->drawScroll.h -= scroll->h;
  }
  d->hooks.preparePort(doc, 0);
  SetDocumentClip(doc, 0, visibleArea);
  d = DocRecord(doc);
  // Stored before the page hooks run, so they find an up-to-date number of pages.
  d->info.words[3] = CountPagesNeeded(doc);
  if (drawMode == 1) drawMode = 5;
  LongPoint offset{d->device.origin.v - d->drawScroll.v, d->device.origin.h - d->drawScroll.h};
  RectShape pages = d->pageArea;
  int16_t count = int16_t(CountShapeRects(pages));
  if ((d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) != 0) {
    LongRect visible;
    GetRectShapeBounds(visibleArea != nullptr ? visibleArea : d->visibleArea, &visible);
    LongPoint step{0, 0};
    int32_t page = PageIndexAtPoint(doc, LongPoint{visible.top - offset.v, visible.left - offset.h}, &step);
    int32_t n = std::max(1, CountShapeRects(pages));
    for (int32_t k = 0; k < 256; ++k) {
      LongPoint repeat{0, 0};
      PageRepeatOffset(doc, page + k * n, &repeat);
      LongRect bounds;
      GetRectShapeBounds(pages, &bounds);
      OffsetLongRect(&bounds, repeat.h + offset.h, repeat.v + offset.v);
      // The first copy to reach the visible bottom or right edge is the last one and gets the flag
      // -1, which DefaultDrawPageHook waits for before it draws.
      const bool last = bounds.bottom >= visible.bottom || bounds.right >= visible.right;
      LongPoint pageOffset{repeat.v + offset.v, repeat.h + offset.h};
      if (drawMode == -32) {
        LongPoint s{page + k * n, bounds.top - offset.v};
        ErasePagesBetween(doc, &DocRecord(doc)->scale, &offset, &s, nullptr);
      } else {
        DocRecord(doc)->hooks.drawPage(doc, pages, count, int16_t(page + k * n), &pageOffset, drawMode,
                                       int16_t(last ? -1 : 0));
      }
      if (last) break;
    }
  } else if (drawMode == -32) {
    ErasePagesBetween(doc, &d->scale, &offset, nullptr, nullptr);
  } else {
    // Without repeats a single call covers the page area and so carries the last-page flag at
    // once.
    d->hooks.drawPage(doc, pages, count, 0, &offset, drawMode, -1);
  }
  DocRecord(doc)->hooks.preparePort(doc, 1);
  d = DocRecord(doc);
  if (device != nullptr) {
    savedDevice.clipCache = d->device.clipCache;
    d->device = savedDevice;
  }
  d->drawScroll = savedScroll;
  d->stateFlags &= ~kStateRedrawBackground;
}

int32_t SnapOffsetToLineEdge(int32_t offset, StyledDoc doc, int16_t toNextLine) {
  StyledDocRecord* d = DocRecord(doc);
  if (offset <= 0 || offset >= d->textLength) return offset;
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, offset, &index, 0, 0);
  UnlockRecordArray(d->textBlocks);
  // A block that is flagged or has no lines cannot be searched, so the offset comes back
  // unchanged.
  if ((block->flags & 0x81) != 0 || block->lines == nullptr) return offset;
  const LineRecord* lines = LinesOf(block);
  int32_t rel = offset - block->start;
  int32_t i = 0;
  while (lines[i + 1].flags != kLineTerminator && lines[i + 1].offset <= rel) ++i;
  if (toNextLine != 0) {
    while (lines[i].flags != kLineTerminator && (lines[i].flags & kLineLast) == 0) ++i;
    // The block ran out without a line-end flag, so its end serves as the edge.
    if (lines[i].flags == kLineTerminator) return block->end;
    return block->start + lines[i + 1].offset;
  }
  while (i > 0 && (lines[i].flags & kLineFirst) == 0) --i;
  return block->start + lines[i].offset;
}

// Brings the screen in line with the selection in one of three ways: collapse a range to its start
// and redraw where it was, redraw the lines of a range, or, with neither, just signal the caret
// hook.
void RedrawSelectionRange(StyledDoc doc, int16_t collapse, const int32_t* range, int16_t caretVerb) {
  StyledDocRecord* d = DocRecord(doc);
  if (collapse != 0) {
    HideCaretForEdit(doc, 0);
    d = DocRecord(doc);
    if (d->rangeCount > 0) {
      int32_t lo = 0;
      int32_t hi = 0;
      GetStyledDocSelection(doc, &lo, &hi);
      // A caret is kept as two equal records. The selection is changed before the redraw, so the
      // lines come out without the old highlight.
      ResizeRecordArray(d->selection, 2);
      SelectionRecord* r = RecordsOf<SelectionRecord>(d->selection);
      r[0].offset = lo;
      r[0].state |= kSelectionStale;
      r[1] = r[0];
      d->rangeCount = 0;
      int32_t from = SnapOffsetToLineEdge(lo, doc, 0);
      int32_t to = SnapOffsetToLineEdge(hi, doc, 1);
      RedisplayStyledDoc(doc, nullptr, from, to, d->currentSubDoc, nullptr, nullptr, 5, 0);
      return;
    }
  }
  d = DocRecord(doc);
  // Without collapse a non-empty range passed in is redrawn even if no selection range exists. Its
  // two ends may come in either order.
  if (d->rangeCount > 0 || (collapse == 0 && range != nullptr && range[0] != range[1])) {
    int32_t lo = 0;
    int32_t hi = d->textLength;
    if (range != nullptr) {
      lo = std::min(range[0], range[1]);
      hi = std::max(range[0], range[1]);
    } else {
      GetStyledDocSelection(doc, &lo, &hi);
    }
    int32_t from = SnapOffsetToLineEdge(lo, doc, 0);
    int32_t to = SnapOffsetToLineEdge(hi, doc, 1);
    RedisplayStyledDoc(doc, nullptr, from, to, DocRecord(doc)->currentSubDoc, nullptr, nullptr, 5, 0);
    return;
  }
  if (caretVerb == 7) SignalCaretHook(doc, 8);
  SignalCaretHook(doc, caretVerb);
}

// The caller owns the returned shape and disposes of it. A null pair stands for the present
// selection, and an empty range gives an empty shape.
RectShape GetRangeHighlightShape(StyledDoc doc, const int32_t* pair) {
  StyledDocRecord* d = DocRecord(doc);
  RectShape shape = NewRectShape(DocMemory(doc), nullptr);
  // The highlight of a range as a shape: the selection is that range for one redisplay that only
  // collects the highlighted rectangles.
  int32_t saved = d->selection->count;
  // A full copy of the records, as setting the temporary range overwrites them and may change
  // their number.
  std::vector<SelectionRecord> keep(RecordsOf<SelectionRecord>(d->selection),
                                    RecordsOf<SelectionRecord>(d->selection) + saved);
  int16_t savedCount = d->rangeCount;
  uint32_t savedAttributes = d->attributes;
  if (pair != nullptr) {
    int32_t p[2] = {std::min(pair[0], pair[1]), std::max(pair[0], pair[1])};
    SetSelectionRanges(doc, p, 1, 0, 0);
    RecordsOf<SelectionRecord>(DocRecord(doc)->selection)[0].subDocument = DocRecord(doc)->currentSubDoc;
    RecordsOf<SelectionRecord>(DocRecord(doc)->selection)[1].subDocument = DocRecord(doc)->currentSubDoc;
  }
  d = DocRecord(doc);
  // An inactive selection would not be highlighted, so these flags are off for the pass; the saved
  // word restores them with the other attributes.
  d->attributes &= ~(kAttrSelectionInactive | kAttrCaretInactive | kAttrNoEditing);
  d->device.collectedHighlight = shape;
  int32_t lo = 0;
  int32_t hi = 0;
  GetStyledDocSelection(doc, &lo, &hi);
  // Mode 3 keeps the pass from erasing. The device must be null here, because one passed in would
  // replace d->device and the collector just set in it.
  if (hi > lo) DrawTextRange(nullptr, doc, lo, hi, d->currentSubDoc, nullptr, nullptr, 3, 0);
  d = DocRecord(doc);
  d->device.collectedHighlight = nullptr;
  d->attributes = savedAttributes;
  // The array goes back to its old count before the records are copied in, so that they fit.
  ResizeRecordArray(d->selection, saved);
  std::memcpy(static_cast<void*>(RecordsOf<SelectionRecord>(d->selection)), keep.data(),
              keep.size() * sizeof(SelectionRecord));
  d->rangeCount = savedCount;
  return shape;
}

// Draws the nested document that stands at a character 7, then lets the hook add to it and moves
// the pen past it. Nested text can hold further nested documents, so this can recurse through
// DrawEmbeddedSubText.
void DrawEmbeddedSubDocument(StyledDoc doc, TextBlock* block, LineRecord* segment, DrawRecord* record,
                             StyleWalker* walker) {
  SubDocHandle sub = nullptr;
  int32_t rel = segment->offset;
  // The count of characters 7 up to this place is the index into subDocuments, so the array must
  // stay in the order of those characters in the text.
  if (block->subDocuments != nullptr && CountChar7(block, rel) < block->subDocuments->count)
    sub = RecordsOf<SubDocHandle>(block->subDocuments)[CountChar7(block, rel)];
  if (sub == nullptr) return;
  // A nested document without this flag has its block's embedded documents placed first, since its
  // box is used below.
  if ((CurrentSubDocRecord(sub)->flags & 0x20000000u) == 0) {
    RecordArray blocks = DocRecord(doc)->textBlocks;
    const int32_t index = int32_t(block - BlocksOf(blocks));
    if (index >= 0 && index < blocks->count) PlaceSubDocuments(doc, index);
  }
  // Where it sits in the enclosing text (a selection there highlights it whole) and the box it is
  // drawn in: the record's box less the left and bottom insets, where the drawing puts it.
  SubDocument* s = CurrentSubDocRecord(sub);
  s->anchorOffset = block->start + rel;
  LongRect box = segment->box;
  box.left += s->sixValues[2];
  box.bottom -= s->sixValues[5];
  s->drawnBox = box;
  const int32_t width = s->bounds.right - s->bounds.left;
  LongPoint point = record->offset;
  EnterSubDocument(doc, sub);
  try {
    LongRect drawn;
    DrawEmbeddedSubText(doc, &drawn, nullptr, &record->offset, 3);
  } catch (...) {
    // The nested document is left on an exception too; otherwise it would stay current and later
    // calls would work on the wrong text.
    LeaveSubDocument(doc);
    throw;
  }
  LeaveSubDocument(doc);
  OffsetLongRect(&box, point.h, point.v);
  // Set again, now with the drawing offset added; until here it held the box in the enclosing
  // text's own coordinates.
  CurrentSubDocRecord(sub)->drawnBox = box;
  DocRecord(doc)->hooks.drawSubDocument(doc, record, &box, &point, walker);
  record->pen.h += width;
  // The nested text installed its own styles in the port: the enclosing run's style comes back.
  if (walker != nullptr && walker->style != nullptr)
    walker->style->hooks.install(doc, walker->style, walker->font, &walker->work, walker->overlay, 0);
}

// Draws the whole of the current nested document without erasing between its lines; outside a
// nested document it does nothing. An offset that is passed in takes the place of device origin
// less scroll, which ties the nested text to the place of the enclosing line.
void DrawEmbeddedSubText(StyledDoc doc, LongRect* rectOut, RectShape visibleArea, const LongPoint* offsetIn,
                         int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc == nullptr) return;
  if (d->rangeCount == 0 && (d->attributes & kAttrNoScreen) == 0) HideCaretForEdit(doc, 0);
  LongPoint offset = offsetIn != nullptr ? *offsetIn
                                         : LongPoint{d->device.origin.v - d->drawScroll.v,
                                                     d->device.origin.h - d->drawScroll.h};
  LongRect visible;
  GetRectShapeBounds(visibleArea != nullptr ? visibleArea : d->visibleArea, &visible);
  bool any = false;
  LongRect u{};
  for (int32_t b = 0; b < DocRecord(doc)->textBlocks->count; ++b) {
    UpdateBlockLayout(doc, b, nullptr, 1);
    TextBlock* block = &BlocksOf(DocRecord(doc)->textBlocks)[b];
    if (block->chars == nullptr || block->lines == nullptr) continue;
    StyleWalkScope scope(doc, block->start, true);
    LineRecord* lines = LinesOf(block);
    for (int32_t i = 0; lines[i].flags != kLineTerminator;) {
      LineState state;
      int32_t consumed = DrawTextLine(block, doc, i, &scope.Walker(), offset, visible, &state, drawMode);
      // DrawTextLine fills the state for lines out of view as well, so the union covers the full
      // text, not just what was drawn. The first box starts it, because a zero rect would pull the
      // union to the origin.
      if (!any) {
        u = state.box;
        any = true;
      } else {
        UnionLongRects(u, state.box, &u);
      }
      block = &BlocksOf(DocRecord(doc)->textBlocks)[b];
      lines = LinesOf(block);
      i += consumed;
    }
  }
  // The caller gets the top and bottom alone; left and right of its rect are not written.
  if (rectOut != nullptr) {
    rectOut->top = u.top;
    rectOut->bottom = u.bottom;
  }
  DocRecord(doc)->attributes &= ~kAttrPending;
}

// Draws count characters that are already in the text from caretBefore on, without redrawing or
// erasing the line. They must be laid out on the line and follow directly on what is shown.
void DrawTypedRunDirect(StyledDoc doc, int32_t caretBefore, int32_t count) {
  StyledDocRecord* d = DocRecord(doc);
  d->hooks.preparePort(doc, 0);
  SetDocumentClip(doc, 0, nullptr);
  d = DocRecord(doc);
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, caretBefore, &index, 1, 1);
  UnlockRecordArray(d->textBlocks);
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  LineRecord* lines = LinesOf(block);
  int32_t rel = caretBefore - block->start;
  int32_t r = 0;
  while (lines[r + 1].flags != kLineTerminator && lines[r + 1].offset <= rel) ++r;
  if (r > 0 && lines[r].offset == rel && (lines[r].flags & kLineFirst) != 0 && rel > 0) {
    // Typed at the start of a wrapped line: the characters belong to the line above only when
    // the layout put them there; the record that holds them decides.
  }
  RecordArray positions = nullptr;
  RecordArray types = nullptr;
  const int32_t* P = GetBlockPositions(doc, block, &positions, &types);
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  lines = LinesOf(block);
  d = DocRecord(doc);
  LongPoint offset{d->device.origin.v - d->drawScroll.v, d->device.origin.h - d->drawScroll.h};
  // The pen starts at the record's left edge plus the width of the characters before the typed
  // ones, on the record's baseline.
  LongPoint pen{lines[r].box.bottom - lines[r].baseline + offset.v,
                lines[r].box.left + P[rel] - P[lines[r].offset] + offset.h};
  MapPointThroughScale(d->scale, &offset, &pen);
  // The positions are needed just for the pen, so they are released before drawing starts.
  UnlockRecordArray(positions);
  UnlockRecordArray(types);
  ReleasePositionSlot(doc, positions);
  DrawRecord record{};
  record.pen = pen;
  record.line = &lines[r];
  record.block = block;
  record.lineLeft = lines[r].box.left;
  record.offset = offset;
  record.drawMode = 3;
  if (block->chars->records[rel] == 7 && HasSubDocumentAt(block, rel)) {
    StyleWalkScope scope(doc, caretBefore, true);
    DrawEmbeddedSubDocument(doc, block, &lines[r], &record, &scope.Walker());
  } else {
    int32_t at = rel;
    StyleWalkScope scope(doc, caretBefore, true);
    StyleWalker& walker = scope.Walker();
    // Split at style changes in the same way as in DrawOneSegment, including the step that forces
    // progress.
    while (at < rel + count) {
      MoveStyleWalkTo(&walker, block->start + at);
      int32_t runEnd = std::min(rel + count, walker.nextStyleRun->start - block->start);
      if (runEnd <= at) runEnd = rel + count;
      walker.style->hooks.install(doc, walker.style, walker.font, &walker.work, walker.overlay, 0);
      walker.style->hooks.drawText(doc, &walker, block->chars->records, int16_t(at), int16_t(runEnd - at), &record, 3);
      at = runEnd;
    }
  }
  SignalCaretHook(doc, 8);
  DocRecord(doc)->hooks.preparePort(doc, 1);
}

// Passes one page's rect to the erase hook with the caller's verb. The offset is added to the rect
// here and the hook gets null in its place, so it is not applied twice. The page index is
// zero-based, while the hook receives it counted from 1.
void EraseRepeatedPageRect(StyledDoc doc, int32_t pageIndex, const LongPoint* offset, int16_t drawMode,
                           const ScaleRecord* scale, void* extra) {
  StyledDocRecord* d = DocRecord(doc);
  LongPoint repeat{0, 0};
  int16_t n = PageRepeatOffset(doc, pageIndex, &repeat);
  if (CountShapeRects(d->pageArea) == 0) return;
  LongRect r = GetShapeRect(d->pageArea, n + 1);
  OffsetLongRect(&r, repeat.h, repeat.v);
  if (offset != nullptr) OffsetLongRect(&r, offset->h, offset->v);
  d->hooks.erase(doc, int16_t(pageIndex + 1), &r, scale, nullptr, drawMode, extra);
}
