// The selection of a document: a caret or one or more ranges. Clicks become selections in three
// phases (press, move, release) with word, line, paragraph and style-run units, extension and
// discontiguous ranges; the caret is drawn, blinked and hidden with an XOR line; the highlight is
// switched between active and inactive; the arrow keys move the selection; the bounds of a range
// and the caret rectangle are reported.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/Ticks.h"
#include "textengine/Layout.h"

namespace {

// The program-wide blink phase and the tick of the last phase change.
int16_t gBlinkPhase = 0;

// Range i occupies records 2i and 2i+1, and a caret uses record 0 with a copy in record 1. Code
// here fetches the pointer again after a resize or a call that may touch the array, and new code
// should do the same.
SelectionRecord* Records(StyledDoc doc) { return RecordsOf<SelectionRecord>(DocRecord(doc)->selection); }

// Either inactive bit alone makes this false, so the caret and the range highlight go inactive
// together even though each has its own bit.
bool BothActive(StyledDoc doc) {
  return (DocRecord(doc)->attributes & (kAttrSelectionInactive | kAttrCaretInactive)) == 0;
}

bool IsCaret(StyledDoc doc) { return DocRecord(doc)->rangeCount == 0; }

// The index of the last range's end record (record 0 for a caret).
int32_t LastRecordIndex(StyledDoc doc) {
  // With three ranges the records are numbered 0 to 5, and 2 * 3 - 1 gives 5.
  StyledDocRecord* d = DocRecord(doc);
  return d->rangeCount == 0 ? 0 : 2 * d->rangeCount - 1;
}

// What is added to a document coordinate to get a port coordinate before scaling. With origin.v 10
// and drawScroll.v 200 the offset is -190, so a line at 250 is drawn at 60.
LongPoint DrawingOffset(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  return LongPoint{d->device.origin.v - d->drawScroll.v, d->device.origin.h - d->drawScroll.h};
}

// The record's lineIndex counts lines within the text block that holds its offset, so the block is
// looked up first. The returned pointer leads into the block's line array and is for use before
// the layout changes.
const LineRecord* LineOf(StyledDoc doc, const SelectionRecord& sel, const TextBlock** blockOut) {
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, sel.offset, &index, 1, 1);
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  // The block is fetched again by its index after the unlock rather than kept from the locked
  // lookup.
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  if (blockOut != nullptr) *blockOut = block;
  const LineRecord* lines = RecordsOf<LineRecord>(block->lines);
  int32_t n = 0;
  while (lines[n].flags != kLineTerminator) ++n;
  // A lineIndex left over from an earlier layout may lie past the end, so it is held to the last
  // line. With no lines at all this yields entry 0, the terminator itself.
  return &lines[std::min<int32_t>(sel.lineIndex, std::max(0, n - 1))];
}

// Draws (XOR) or only measures the caret line of record 0.
void DrawCaretLine(StyledDoc doc, int16_t verb) {
  StyledDocRecord* d = DocRecord(doc);
  SelectionRecord& sel = Records(doc)[0];
  // The pinned offset is written back to record 0, so a caret left beyond the text is corrected
  // here, before the layout and the position depend on it.
  sel.offset = PinTextOffset(doc, sel.offset);
  LayOutStyledDocThrough(doc, sel.offset, 0);
  // The layout must reach the caret before its position is worked out. The record is fetched again
  // because the layout call may have marked it stale.
  if ((Records(doc)[0].state & kSelectionStale) != 0) UpdateCaretPosition(doc, &Records(doc)[0]);
  SelectionRecord s = Records(doc)[0];
  const TextBlock* block = nullptr;
  const LineRecord* line = LineOf(doc, s, &block);
  d = DocRecord(doc);
  int32_t ascent = 0;
  int32_t height = 0;
  {
    // The caret takes its height from the style of the character before it, or from the first
    // character at offset 0, so it matches the text just typed and not the text that follows.
    StyleWalkScope scope(doc, std::max(0, s.offset - 1), false);
    const StyleInfo* style = scope.Walker().style;
    ascent = style->ascent;
    height = style->ascent + style->descent;
  }
  // The line's baseline is measured upwards from the bottom of its box. With bottom 120, baseline
  // 4, ascent 10 and descent 3, the baseline is at 116 and the caret runs from 106 to 119.
  const int32_t baseline = line->box.bottom - line->baseline;
  LongRect caret{baseline - ascent, line->box.left + s.caretPosition, baseline - ascent + height,
                 line->box.left + s.caretPosition2};
  // Inside the page rectangle of the line's container.
  LongPoint repeat{0, 0};
  if (CountShapeRects(d->pageArea) > 0) {
    int16_t n = PageRepeatOffset(doc, int32_t(line->container), &repeat);
    // The repeat number is held to the last page rectangle, and the 1 added turns the zero-based
    // number into the one GetShapeRect takes.
    LongRect page = GetShapeRect(d->pageArea, std::min<int32_t>(n, CountShapeRects(d->pageArea) - 1) + 1);
    OffsetLongRect(&page, repeat.h, repeat.v);
    // Inside a sub-document its own bounds take the place of the page rectangle.
    if (d->currentSubDoc != nullptr) page = CurrentSubDocRecord(d->currentSubDoc)->bounds;
    // Both edges are held between page.left and page.right - 1, so a caret after a full line still
    // falls on the last column inside the page and is not lost beyond it.
    caret.left = std::max(page.left, std::min(caret.left, page.right - 1));
    caret.right = std::max(page.left, std::min(caret.right, page.right - 1));
  }
  // Verb 9 stops before the port is touched: it leaves the caret's vertical middle and its left
  // edge in caretAnchor. Other functions here clear the anchor by setting both values to 0, and a
  // left edge of 0 is stored as 1.
  if (verb == 9) {
    d->caretAnchor[0] = caret.top + height / 2;
    d->caretAnchor[1] = caret.left == 0 ? 1 : caret.left;
    return;
  }
  LongPoint offset = DrawingOffset(doc);
  LongRect r = caret;
  OffsetLongRect(&r, offset.h, offset.v);
  // The rectangle is moved into port coordinates first and then scaled about that same offset.
  // WindowPointFromDoc uses the same order.
  MapRectThroughScale(d->scale, &offset, &r);
  CStyledTextPort* port = d->device.port != nullptr ? d->device.port : GetCurrentTextPort();
  if (port == nullptr) return;
  // The erase hook is called twice around the drawing, with 0 before the line and 1 after it.
  d->hooks.erase(doc, int16_t(line->container + 1), &caret, &d->device.lastScale, &offset, 0, nullptr);
  port->PenNormal();
  // The line is inverted, so drawing it a second time at the same place removes it. That works
  // only while position and height are unchanged between the two, which is why callers hide the
  // caret before they move it.
  port->SetPenMode(10);
  const int32_t top = PinCoordinate16(r.top);
  const int32_t bottom = PinCoordinate16(r.bottom - 1);
  const int32_t middle = PinCoordinate16(r.top + (r.bottom - r.top) / 2);
  // Different left and right positions give a split caret, the upper half at the left one and the
  // lower half at the right one. From 100 to 120 the middle is 110, so the halves cover rows 100
  // to 109 and 110 to 119.
  if (r.left == r.right) {
    port->MoveTo(PinCoordinate16(r.left), top);
    port->LineTo(PinCoordinate16(r.left), bottom);
  } else {
    port->MoveTo(PinCoordinate16(r.left), top);
    port->LineTo(PinCoordinate16(r.left), middle - 1);
    port->MoveTo(PinCoordinate16(r.right), middle);
    port->LineTo(PinCoordinate16(r.right), bottom);
  }
  port->PenNormal();
  DocRecord(doc)->hooks.erase(doc, int16_t(line->container + 1), &caret, nullptr, &offset, 1, nullptr);
}

// Whole records change places, so the state and unit bounds travel with each offset.
void SwapSelectionPair(SelectionRecord* records, int32_t pair) {
  std::swap(records[2 * pair], records[2 * pair + 1]);
}

// The unit around an offset for the selection flags (the offset itself when no unit applies).
void GetUnitBounds(StyledDoc doc, int16_t flags, int32_t offset, int32_t* start, int32_t* end, int16_t leading) {
  // Of the flags only the unit bits 0x02, 0x04, 0x08, 0x40 and 0x80 count here. The style-run bit
  // 0x40 gives way to the others; without that step 0x00C0 would take the 0x40 branch, which is
  // tested before 0x80.
  int32_t f = flags & 0x00CE;
  if ((f & 0x008E) != 0) f &= ~0x0040;
  StyledDocRecord* d = DocRecord(doc);
  *start = *end = offset;
  if ((f & 0x02) != 0) {
    GetWordBounds(doc, offset, start, end, leading, int16_t((d->attributes & kAttrWordsWithoutBlanks) == 0 ? 1 : 0));
  } else if ((f & 0x04) != 0) {
    GetParagraphBounds(doc, offset, start, end);
  } else if ((f & 0x08) != 0) {
    GetLineBounds(doc, offset, start, end);
  } else if ((f & 0x40) != 0) {
    // The call is made for the run bounds it leaves in the pair; the flags it returns are not
    // used. The pair starts as the offset itself, so it is an empty unit if nothing is filled in.
    int32_t pair[2] = {offset, offset};
    GetStyleFlagsAt(doc, offset, pair);
    *start = pair[0];
    *end = pair[1];
  } else if ((f & 0x80) != 0) {
    GetSentenceBounds(doc, offset, start, end, leading);
  }
}

// Call this after the records and rangeCount have changed, with a copy of the records taken
// beforehand. It compares the two states and redraws the smallest span it can name, falling back
// to the whole text. A caret before and after draws nothing.
void HighlightChange(StyledDoc doc, const std::vector<SelectionRecord>& before, int32_t beforeCount) {
  StyledDocRecord* d = DocRecord(doc);
  if (!BothActive(doc)) return;
  const int32_t afterCount = d->rangeCount;
  const SelectionRecord* now = Records(doc);
  auto redraw = [&](int32_t a, int32_t b) {
    // The ends may come in either order, since a range dragged backwards has its moving end below
    // its anchor. Equal ends mean there is nothing to draw.
    int32_t pair[2] = {std::min(a, b), std::max(a, b)};
    if (pair[0] == pair[1]) return;
    RedrawSelectionRange(doc, 0, pair, 8);
  };
  // Ranges before the last that kept their ends need no drawing: a discontiguous selection whose
  // last range grows or shrinks redraws only what that range gained or lost.
  auto samePairsBelow = [&](int32_t pairs) {
    for (int32_t i = 0; i < 2 * pairs; ++i)
      if (before[size_t(i)].offset != now[i].offset) return false;
    return true;
  };
  if (beforeCount == 0 && afterCount > 0) {
    RedrawSelectionRange(doc, 0, nullptr, 8);
  } else if (beforeCount > 0 && afterCount == 0) {
    // The old ranges are gone from the document by now, so the span to clear is taken from the
    // copy, from the lowest old offset to the highest.
    int32_t lo = before[0].offset;
    int32_t hi = before[0].offset;
    for (int32_t i = 0; i < 2 * beforeCount; ++i) {
      lo = std::min(lo, before[size_t(i)].offset);
      hi = std::max(hi, before[size_t(i)].offset);
    }
    redraw(lo, hi);
  } else if (beforeCount > 0 && beforeCount == afterCount && samePairsBelow(beforeCount - 1)) {
    // Only the last range differs, so its old ends (s0, e0) are set against its new ones (s1, e1).
    // Growing from 10-20 to 10-25 redraws 20-25 alone.
    const size_t last = size_t(2 * (beforeCount - 1));
    int32_t s0 = std::min(before[last].offset, before[last + 1].offset);
    int32_t e0 = std::max(before[last].offset, before[last + 1].offset);
    int32_t s1 = std::min(now[last].offset, now[last + 1].offset);
    int32_t e1 = std::max(now[last].offset, now[last + 1].offset);
    if (s0 == s1 && e0 != e1) {
      redraw(e0, e1);
    } else if (s0 != s1 && e0 == e1) {
      redraw(s0, s1);
    } else if (s0 != s1 && e0 != e1) {
      // Both ends moved, as when a drag crosses its anchor: 10-20 turning into 5-10 redraws 5-20.
      redraw(std::min(s0, s1), std::max(e0, e1));
    }
  } else if (afterCount > 0 && beforeCount == afterCount + 1 && samePairsBelow(afterCount)) {
    // The last range was dropped and the others kept, so its old span is all that needs drawing.
    const size_t last = size_t(2 * afterCount);
    redraw(before[last].offset, before[last + 1].offset);
  } else if (beforeCount != afterCount || beforeCount > 0) {
    // Any other change, such as a range added to existing ones, redraws the whole text.
    int32_t all[2] = {0, d->textLength};
    RedrawSelectionRange(doc, 0, all, 8);
  }
}

}  // namespace

// False when the document shows its hidden text, and for offsets outside the text, so a caret at
// the very end is not taken as hidden.
bool IsHiddenAt(StyledDoc doc, int32_t offset) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->attributes & kAttrHideHidden) == 0 || offset < 0 || offset >= d->textLength) return false;
  StyleInfo* s = StyleInfoAt(doc, offset);
  // The attribute is read out before the style array is unlocked, because the style pointer should
  // not be used afterwards.
  bool hidden = s->attributes[kAttrHidden] != 0;
  UnlockRecordArray(DocRecord(doc)->styles);
  return hidden;
}

// ---- caret and hooks --------------------------------------------------------------------------

void SignalCaretHook(StyledDoc doc, int16_t verb) {
  // Unlike DrawCaretWithVerb this does not ask whether the selection is active. SetHighlightStates
  // relies on that to hide the caret after it has already set the inactive bits.
  StyledDocRecord* d = DocRecord(doc);
  if (d->rangeCount != 0) return;
  d->hooks.prepareCaret(doc, verb, Records(doc));
}

void DrawCaretWithVerb(StyledDoc doc, int16_t verb) {
  if (!IsCaret(doc) || !BothActive(doc)) return;
  DocRecord(doc)->hooks.prepareCaret(doc, verb, Records(doc));
}

// The kAttrCaretShown bit records whether the inverted line is on the screen, and the verbs are
// judged against it so that showing twice or hiding twice does not invert the line again. Verbs
// without a case, such as the 2 sent by BlinkCaret and the 8 sent by SetHighlightStates, do
// nothing.
int32_t DefaultPrepareCaretHook(StyledDoc doc, int16_t verb, SelectionRecord* records) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->attributes & kAttrNoEditing) != 0 || (d->attributes & kAttrNoScreen) != 0) return 0;
  // A caret that belongs to another sub-document than the current one is left alone, since its
  // offset would be looked up in the wrong text.
  if (records != nullptr && records[0].subDocument != d->currentSubDoc) return 0;
  const bool drawn = (d->attributes & kAttrCaretShown) != 0;
  auto flip = [&]() { DocRecord(doc)->attributes ^= kAttrCaretShown; };
  switch (verb) {
    case 1:
      DrawCaretLine(doc, 1);
      flip();
      break;
    case 3:
      if (!drawn) {
        DrawCaretLine(doc, 3);
        DocRecord(doc)->attributes |= kAttrCaretShown;
        // Restarting the clock lets a caret that has just been shown stay for a full blink
        // interval.
        DocRecord(doc)->caretBlinkTime = int32_t(TickCount());
      }
      break;
    case 4:
    case 5:
      if (drawn) {
        DrawCaretLine(doc, verb);
        flip();
      }
      break;
    case 6:
      if (!drawn) d->caretBlinkTime = int32_t(TickCount());
      break;
    case 7:
      // Verb 7 inverts the line but leaves the shown bit set, so it does not count as hiding the
      // caret.
      if (drawn) DrawCaretLine(doc, 7);
      break;
    case 9:
      DrawCaretLine(doc, 9);
      break;
    default:
      break;
  }
  return 0;
}

// Does nothing for a range or for a caret that is already hidden. Pass preparePort as 0 when the
// port is already prepared; otherwise the hook is called with 0 and 1 around the drawing.
void HideCaretForEdit(StyledDoc doc, int16_t preparePort) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->attributes & kAttrCaretShown) == 0 || d->rangeCount != 0) return;
  if (preparePort != 0) d->hooks.preparePort(doc, 0);
  SignalCaretHook(doc, 4);
  if (preparePort != 0) DocRecord(doc)->hooks.preparePort(doc, 1);
}

bool IsCaretShown(StyledDoc doc) { return (DocRecord(doc)->attributes & kAttrCaretShown) != 0; }

void SetCaretOffset(StyledDoc doc, int32_t offset) {
  StyledDocRecord* d = DocRecord(doc);
  offset = PinTextOffset(doc, offset);
  // A range collapsing to a caret counts as a move even when the offset equals that of record 0.
  const bool moved = d->rangeCount != 0 || Records(doc)[0].offset != offset;
  ResizeRecordArray(d->selection, 2);
  d->rangeCount = 0;
  SelectionRecord& r = Records(doc)[0];
  if (moved) {
    // Clearing the record drops the old line index, caret position and unit bounds; the stale bit
    // makes the next drawing work them out. Nothing is drawn here, so a visible caret has to be
    // hidden by the caller first.
    r = SelectionRecord{};
    r.offset = offset;
    r.unitStart = r.unitEnd = offset;
    r.subDocument = d->currentSubDoc;
    r.state = kSelectionStale;
    d->caretAnchor[0] = d->caretAnchor[1] = 0;
  }
  Records(doc)[1] = Records(doc)[0];
  // storedPair[1] is the anchor that MoveSelectionBy and ExtendSelectionTo consult under flag
  // 0x4000, so it has to follow the caret.
  d->storedPair[1] = offset;
  // The style of the next typed characters belongs to where the caret now stands.
  if (moved) RefreshInsertionStyle(doc);
}

void MarkSelectionStale(StyledDoc doc, int16_t hideCaret) {
  StyledDocRecord* d = DocRecord(doc);
  // The caret is hidden while its stored position is still valid. Once marked stale, the position
  // would be recomputed at the next drawing, and the inversion could land elsewhere and leave the
  // old line behind.
  if (hideCaret != 0 && d->rangeCount == 0 && (d->attributes & kAttrCaretShown) != 0 &&
      (Records(doc)[0].state & kSelectionStale) == 0)
    HideCaretForEdit(doc, 1);
  DocRecord(doc)->attributes |= kAttrPending;
  MarkSelectionsStale(doc);
}

void UpdateCaretPosition(StyledDoc doc, SelectionRecord* sel) {
  // Only the bits in 0x003E survive, and they are taken from before the computation, so whatever
  // ComputeCaretPosition does to the state is discarded. A state of 0x0013 comes out as 0x0012.
  uint16_t kept = uint16_t(sel->state & 0x003C);
  uint16_t previous = uint16_t(sel->state & 0x0002);
  ComputeCaretPosition(doc, sel);
  // Both positions are made equal, so a caret updated here is drawn as one straight line and not
  // split.
  sel->caretPosition2 = sel->caretPosition;
  sel->state = uint16_t(kept | previous);
}

// The result is in document coordinates. A stale record is updated in place, so passing a pointer
// into the selection array also refreshes the document's own record.
int32_t GetCaretHorizontal(StyledDoc doc, SelectionRecord* sel) {
  if ((sel->state & kSelectionStale) != 0) UpdateCaretPosition(doc, sel);
  const LineRecord* line = LineOf(doc, *sel, nullptr);
  return line->box.left + sel->caretPosition;
}

// Moves an offset to a place where a selection may end. Direction 0 first rounds to the nearest
// unit boundary and then goes forward, 1 goes forward, and 2 steps backward over marked
// characters.
bool SkipUnselectableChars(StyledDoc doc, int16_t direction, int32_t* offset) {
  StyledDocRecord* d = DocRecord(doc);
  const int32_t length = d->textLength;
  int32_t o = std::clamp(*offset, 0, length);
  const int32_t original = o;
  int32_t step = direction == 2 ? -1 : 1;
  if (o < length) {
    StyleWalkScope scope(doc, o, false);
    const StyleWalker& w = scope.Walker();
    int32_t k = w.style->unitLength;
    if (direction == 0 && k > 0) {
      // In a style with unitLength k, boundaries lie every k + 1 characters from the start of the
      // run. With k 3 and a run at 10, offset 15 is 1 past a boundary and goes back to 14, while
      // 17 is 3 past and goes on to 18. A tie, such as 16, goes forward.
      int32_t position = (o - w.styleRun->start) % (k + 1);
      if (position != 0) {
        if (2 * position < k + 1) {
          o -= position;
        } else {
          o += k + 1 - position;
        }
      }
    }
  }
  // Hidden text is skipped forwards whatever the direction; only the marked characters after it
  // are passed in the direction of the step.
  if ((d->attributes & kAttrHideHidden) != 0) {
    while (o < length && IsHiddenAt(doc, o)) ++o;
  }
  while (o > 0 && o < length && (CharInfoAt(doc, o, 0x3000) & 0x3000) != 0) o += step;
  o = std::clamp(o, 0, length);
  *offset = o;
  // The comparison is with the offset after clamping, so an input of -5 that ends at 0 reports no
  // change.
  return o != original;
}

// ---- setting and reading the selection ----------------------------------------------------------

void GetStyledDocSelection(StyledDoc doc, int32_t* lowest, int32_t* highest) {
  StyledDocRecord* d = DocRecord(doc);
  const SelectionRecord* s = Records(doc);
  int32_t lo = s[0].offset;
  int32_t hi = s[0].offset;
  if (d->rangeCount > 0) {
    for (int32_t i = 0; i < 2 * d->rangeCount && i < d->selection->count; ++i) {
      lo = std::min(lo, s[i].offset);
      hi = std::max(hi, s[i].offset);
    }
  }
  if (lowest != nullptr) *lowest = lo;
  if (highest != nullptr) *highest = hi;
}

int16_t CountSelectionRanges(StyledDoc doc) { return DocRecord(doc)->rangeCount; }

// The old caret or highlight is taken off the screen before the records change, and the new one is
// drawn after. Flag 0x0001 limits unit widening to the ends that were given, 0x0020 adds a range,
// and -1 stands for an end not given.
void SetStyledDocSelection(StyledDoc doc, int32_t start, int32_t end, int16_t flags, int16_t draw) {
  StyledDocRecord* d = DocRecord(doc);
  d->caretAnchor[0] = d->caretAnchor[1] = 0;
  const bool drawing = draw != 0 && BothActive(doc);
  if (drawing) {
    PreparePortForDoc(doc, nullptr, nullptr, 1);
    if (IsCaret(doc)) {
      SignalCaretHook(doc, 4);
    } else {
      RedrawSelectionRange(doc, 1, nullptr, 4);
    }
  }
  d = DocRecord(doc);
  const bool givenStart = start != -1;
  const bool givenEnd = end != -1;
  const bool extend = (flags & 0x0001) != 0;
  int32_t s = PinTextOffset(doc, start);
  int32_t e = PinTextOffset(doc, end);
  // The ends are put in order here except when a range is being added.
  if (s > e && (flags & 0x0020) == 0) std::swap(s, e);
  // The start is rounded to the nearest unit boundary, while the end moves forward only.
  SkipUnselectableChars(doc, 0, &s);
  SkipUnselectableChars(doc, 1, &e);
  uint16_t startState = kSelectionStale;
  uint16_t endState = kSelectionStale;
  int32_t us = 0;
  int32_t ue = 0;
  auto unit = [&](int16_t f, bool blanks) {
    if (givenStart || !extend) {
      GetUnitBounds(doc, f, s, &us, &ue, 0);
      s = us;
    }
    if (givenEnd || !extend) {
      // The end looks at the last character inside the range, so an end already on a boundary does
      // not pull in the next unit. With units 0-5 and 5-9, the range 2-5 looks at 4 and stays at
      // 5. A caret at 7 first moves its start to 5, then looks at 6 and ends at 9.
      int32_t at = e > s ? e - 1 : e;
      GetUnitBounds(doc, f, at, &us, &ue, 0);
      e = std::max(s, ue);
    }
    (void)blanks;
  };
  if ((flags & 0x0002) != 0) {
    unit(0x0002, true);
    if (s != e) {
      // 0x0010 is the bit ExtendSelectionTo also gives to ends placed by a unit. An end that was
      // not given while extending goes without it, as it was not widened.
      startState = 0x0011;
      endState = (!givenEnd && extend) ? 0x0001 : 0x0011;
    }
  } else if ((flags & 0x0004) != 0) {
    unit(0x0004, false);
  } else if ((flags & 0x0008) != 0) {
    unit(0x0008, false);
  } else if ((flags & 0x0080) != 0) {
    unit(0x0080, false);
  } else if ((flags & 0x0040) != 0) {
    unit(0x0040, false);
  }
  d = DocRecord(doc);
  int32_t pairIndex = 0;
  // Flag 0x0020 adds to existing ranges only; from a caret it starts a new selection like any
  // other call.
  if ((flags & 0x0020) != 0 && d->rangeCount > 0) {
    pairIndex = d->rangeCount;
    ResizeRecordArray(d->selection, 2 * (d->rangeCount + 1));
    ++DocRecord(doc)->rangeCount;
  } else {
    ResizeRecordArray(d->selection, 2);
    // Equal ends make a caret, which is stored as a count of 0 with both records still filled in.
    DocRecord(doc)->rangeCount = s != e ? 1 : 0;
  }
  d = DocRecord(doc);
  SelectionRecord* r = Records(doc);
  r[2 * pairIndex] = SelectionRecord{};
  r[2 * pairIndex + 1] = SelectionRecord{};
  r[2 * pairIndex].offset = s;
  r[2 * pairIndex + 1].offset = e;
  r[2 * pairIndex].unitStart = r[2 * pairIndex + 1].unitStart = s;
  r[2 * pairIndex].unitEnd = r[2 * pairIndex + 1].unitEnd = e;
  r[2 * pairIndex].state = startState;
  r[2 * pairIndex + 1].state = endState;
  r[2 * pairIndex].subDocument = r[2 * pairIndex + 1].subDocument = d->currentSubDoc;
  // The new range begins at its start: the keys that extend a selection move its end first.
  d->storedPair[1] = s;
  if (drawing) {
    RedrawSelectionRange(doc, 0, nullptr, 8);
    if (IsCaret(doc)) {
      DocRecord(doc)->caretAnchor[0] = DocRecord(doc)->caretAnchor[1] = 0;
      SignalCaretHook(doc, 3);
    }
    DocRecord(doc)->hooks.preparePort(doc, 1);
  }
  // This runs whether or not anything is drawn, because the style for the next typed text depends
  // on the caret and not on the screen.
  if (IsCaret(doc)) RefreshInsertionStyle(doc);
}

// ---- click tracking ---------------------------------------------------------------------------

LongPoint DocPointFromWindow(StyledDoc doc, const LongPoint& window) {
  StyledDocRecord* d = DocRecord(doc);
  LongPoint offset = DrawingOffset(doc);
  LongPoint p = window;
  if (d->device.lastScale.code != 0) {
    ScaleRecord inverse = d->device.lastScale;
    // Negating the code turns the scale into its inverse. The scale is undone about the offset
    // first and the offset is taken away after, the reverse of WindowPointFromDoc; swapping the
    // steps would shift every point of a scaled document.
    inverse.code = -inverse.code;
    MapPointThroughScale(inverse, &offset, &p);
  }
  p.v -= offset.v;
  p.h -= offset.h;
  return p;
}

LongPoint WindowPointFromDoc(StyledDoc doc, const LongPoint& point) {
  StyledDocRecord* d = DocRecord(doc);
  LongPoint offset = DrawingOffset(doc);
  LongPoint p{point.v + offset.v, point.h + offset.h};
  MapPointThroughScale(d->device.lastScale, &offset, &p);
  return p;
}

// Copies the old records, changes the selection and lets HighlightChange redraw the difference.
// Within the last pair, record 2 * pair is the anchor and 2 * pair + 1 the moving end, which may
// lie below the anchor until the release puts them in order.
void ExtendSelectionTo(StyledDoc doc, SelectionRecord* newRecord, int16_t flags, int16_t extend) {
  StyledDocRecord* d = DocRecord(doc);
  SelectionRecord R = *newRecord;
  const bool unit = (flags & 0x00CE) != 0;
  if (unit) R.state |= 0x0010;
  R.unitStart = R.unitEnd = R.offset;
  R.subDocument = d->currentSubDoc;
  const int32_t beforeCount = d->rangeCount;
  // At least two records are copied, because a caret also keeps two. The copy has to come before
  // any resize or swap below.
  std::vector<SelectionRecord> before(Records(doc), Records(doc) + std::max<int32_t>(2, 2 * beforeCount));
  // The caret is removed while record 0 still holds its old place. A plain click on the same
  // offset leaves it alone, and the show request at the end then finds it already drawn.
  if (BothActive(doc) && IsCaret(doc) && (unit || R.offset != Records(doc)[0].offset)) SignalCaretHook(doc, 4);
  d = DocRecord(doc);
  if (extend == 0) {
    // A new selection, or with 0x0020 a new range after the existing ones.
    const bool adding = (flags & 0x0020) != 0 && d->rangeCount > 0;
    // An added range goes into the pair after the last one; with two ranges that is pair 2,
    // records 4 and 5.
    int32_t last = adding ? d->rangeCount : 0;
    ResizeRecordArray(d->selection, 2 * last + 2);
    SelectionRecord* r = Records(doc);
    r[2 * last] = R;
    r[2 * last + 1] = R;
    if (unit) {
      int32_t us = 0;
      int32_t ue = 0;
      GetUnitBounds(doc, flags, R.offset, &us, &ue, 0);
      r = Records(doc);
      r[2 * last].unitStart = r[2 * last + 1].unitStart = us;
      r[2 * last].unitEnd = r[2 * last + 1].unitEnd = ue;
      r[2 * last].offset = us;
      r[2 * last + 1].offset = ue;
      r[2 * last].state = kSelectionStale | 0x0010;
      r[2 * last + 1].state = uint16_t(kSelectionStale | 0x0010 | ((flags & 0x0080) != 0 ? 0x0002 : 0));
      d = DocRecord(doc);
      // units[0] and units[1] keep the unit first pressed, units[2] and units[3] the one last
      // reached. Later moves use the first two to keep the original unit selected.
      d->units[0] = d->units[2] = us;
      d->units[1] = d->units[3] = ue;
    }
    d = DocRecord(doc);
    // A range added to the others begins where this press is: it is the anchor of what the
    // extending keys do next.
    if (adding) d->storedPair[1] = Records(doc)[2 * last].offset;
    if (adding) {
      // An added range is counted even while it is empty, so that the moves that follow have a
      // pair to extend. The release drops it if it stayed empty.
      d->rangeCount = int16_t(last + 1);
    } else {
      d->rangeCount = Records(doc)[0].offset != Records(doc)[1].offset ? 1 : 0;
    }
  } else {
    if (d->rangeCount == 0) {
      // Extending a caret: the anchor is the caret.
      ResizeRecordArray(d->selection, 2);
      Records(doc)[1] = Records(doc)[0];
      DocRecord(doc)->rangeCount = 1;
    }
    d = DocRecord(doc);
    // Extension works on the last range; earlier ones stay as they are.
    int32_t pair = d->rangeCount - 1;
    SelectionRecord* r = Records(doc);
    if ((flags & 0x0001) != 0 && (flags & 0x0010) == 0) {
      if ((flags & 0x4000) != 0) {
        // With 0x4000 the stored anchor decides: if the pair's first record lies below it, that
        // record is the free end and the two change places.
        if (r[2 * pair].offset < d->storedPair[1]) SwapSelectionPair(r, pair);
      } else {
        // Otherwise the end nearer to the new offset moves. For 10-30 and a click at 14 the
        // distances are 4 and 16, so the pair is swapped and 30 becomes the anchor, giving 14-30.
        // A tie keeps the order.
        int32_t toStart = AbsLong(R.offset - r[2 * pair].offset);
        int32_t toEnd = AbsLong(R.offset - r[2 * pair + 1].offset);
        if (toStart < toEnd) SwapSelectionPair(r, pair);
      }
    }
    r = Records(doc);
    if (!unit) {
      // The unit bit of the old end is carried over to the new record.
      uint16_t keep = r[2 * pair + 1].state & 0x0010;
      r[2 * pair + 1] = R;
      r[2 * pair + 1].state = uint16_t(R.state | keep);
    } else {
      const bool backwards = R.offset < r[2 * pair].offset;
      int32_t us = 0;
      int32_t ue = 0;
      // Only word and style-run units ask for the leading side when the drag goes backwards.
      int16_t leading = int16_t(backwards && (flags & 0x0042) != 0 ? 1 : 0);
      GetUnitBounds(doc, flags, R.offset, &us, &ue, leading);
      d = DocRecord(doc);
      r = Records(doc);
      r[2 * pair + 1].unitStart = us;
      r[2 * pair + 1].unitEnd = ue;
      if (us != d->units[2] || ue != d->units[3]) {
        d->units[2] = us;
        d->units[3] = ue;
      }
      if (backwards) {
        // A unit wholly before the first one is taken from its start. With a first unit 10-15 and
        // a drag back into 4-8, the moving end becomes 4.
        r[2 * pair + 1].offset = ue <= d->units[0] ? us : ue;
        if (ue <= d->units[0]) r[2 * pair + 1].offset = us;
      } else {
        // A unit wholly after the first is taken to its end, so a drag from 10-15 into 20-26 moves
        // the end to 26.
        r[2 * pair + 1].offset = us >= d->units[1] ? ue : us;
      }
      r[2 * pair].state &= uint16_t(~0x0002);
      r[2 * pair + 1].state = kSelectionStale;
      // The first unit stays whole.
      if (r[2 * pair + 1].offset < r[2 * pair].offset || backwards) {
        // Going backwards the anchor becomes the end of the first unit, so 10-15 dragged into 4-8
        // selects 4-15. The moving end is held at or below the unit's start, which keeps the unit
        // whole while the drag is still inside it.
        r[2 * pair].offset = std::max(r[2 * pair].offset, d->units[1]);
        r[2 * pair].state |= kSelectionStale;
        if (r[2 * pair + 1].offset > d->units[0]) r[2 * pair + 1].offset = d->units[0];
        if ((flags & 0x0080) != 0) r[2 * pair].state |= 0x0002;
      } else {
        // Going forwards the anchor returns to the start of the first unit, even if an earlier
        // backward move had put it at the end, and the moving end is held at or beyond the unit's
        // end.
        r[2 * pair].offset = std::min(r[2 * pair].offset, d->units[0]);
        if (r[2 * pair + 1].offset < d->units[1]) r[2 * pair + 1].offset = d->units[1];
        if ((flags & 0x0080) != 0) r[2 * pair + 1].state |= 0x0003;
      }
      r[2 * pair].state |= 0x0010;
      r[2 * pair + 1].state |= 0x0010;
    }
    if ((flags & 0x0010) != 0) {
      uint16_t marks = (flags & 0x0080) != 0 ? 0x000D : 0x0005;
      r[2 * pair].state |= marks;
      r[2 * pair + 1].state |= marks;
    }
    d = DocRecord(doc);
    // A single range that shrinks to nothing turns into a caret at once. One of several stays as
    // an empty pair until the release.
    if (d->rangeCount == 1 && Records(doc)[0].offset == Records(doc)[1].offset) {
      d->rangeCount = 0;
      Records(doc)[1] = Records(doc)[0];
    }
  }
  d = DocRecord(doc);
  if (d->rangeCount == 0) {
    Records(doc)[0].state |= kSelectionStale;
    Records(doc)[1] = Records(doc)[0];
  }
  // The highlight is settled before the caret is shown, so no range drawing follows on top of a
  // freshly inverted caret.
  HighlightChange(doc, before, beforeCount);
  if (BothActive(doc) && IsCaret(doc)) {
    DocRecord(doc)->hooks.preparePort(doc, 0);
    SignalCaretHook(doc, 3);
    DocRecord(doc)->hooks.preparePort(doc, 1);
  }
}

// Hands the click to the hook of the style at the start of the last range, with the walker,
// characters and line it may need. In TrackTextClick a result of 0 on a press or a move lets
// ordinary selection go on.
int32_t TrackSpecialStyleClick(StyledDoc doc, SelectionRecord* newRecord, int32_t value, int16_t flags,
                               int16_t phase) {
  StyledDocRecord* d = DocRecord(doc);
  // A press that does not extend first turns the selection into a caret at the clicked record, so
  // the hook is chosen from the clicked run and not from the old selection.
  if (phase == 0 && (flags & 0x0001) == 0) {
    ResizeRecordArray(d->selection, 2);
    DocRecord(doc)->rangeCount = 0;
    Records(doc)[0] = *newRecord;
    Records(doc)[1] = *newRecord;
  }
  d = DocRecord(doc);
  int32_t lastStart = d->rangeCount == 0 ? 0 : 2 * (d->rangeCount - 1);
  SelectionRecord start = Records(doc)[lastStart];
  int32_t runIndex = 0;
  RunRecord* run = StyleRunAt(doc, start.offset, &runIndex);
  // The run's start is copied out before the array is unlocked, and the run pointer is not used
  // again.
  int32_t runStart = run->start;
  UnlockRecordArray(DocRecord(doc)->styleRuns);
  StyleWalkScope scope(doc, runStart, true);
  StyleWalker& w = scope.Walker();
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, runStart, &index, 1, 1);
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  // The text passed on begins at the start of the run, not at the click; it is null when the block
  // has no characters.
  const uint8_t* chars = block->chars != nullptr ? block->chars->records + (runStart - block->start) : nullptr;
  const LineRecord* line = LineOf(doc, start, nullptr);
  return w.style->hooks.specialClick(doc, phase, &start, newRecord, &w, chars, line, flags, value);
}

// Phase 0 is the press, 1 a move and 2 the release, to be called in that order for one click.
// Press and move share the path that turns the point into an offset and extends; the release
// tidies the records and returns early without looking at the point.
int32_t TrackTextClick(StyledDoc doc, const LongPoint& point, int16_t phase, int16_t flags, int32_t value,
                       int16_t autoScroll) {
  // Typed characters still waiting are inserted first, so that offsets found from the point refer
  // to the complete text.
  FlushStyledKeyBuffer(doc);
  StyledDocRecord* d = DocRecord(doc);
  int32_t result = 0;
  if (phase == 0) {
    d->stateFlags |= kStateTrackingClick;
    if (d->rangeCount == 0) d->storedPair[1] = Records(doc)[0].offset;
    // Unless the press extends or adds, the old caret or highlight goes first, while the current
    // sub-document is still the one it belongs to. Entering the one under the point comes after.
    if ((flags & 0x0021) == 0) {
      if (IsCaret(doc)) {
        HideCaretForEdit(doc, 1);
      } else if (BothActive(doc)) {
        d->hooks.preparePort(doc, 0);
        RedrawSelectionRange(doc, 1, nullptr, 4);
        DocRecord(doc)->hooks.preparePort(doc, 1);
      }
      LongPoint p = DocPointFromWindow(doc, point);
      EnterSubDocumentAtPoint(doc, &p);
    }
  }
  d = DocRecord(doc);
  d->hooks.preparePort(doc, 0);
  SetDocumentClip(doc, 0, nullptr);
  const SelectionRecord last = Records(doc)[LastRecordIndex(doc)];
  // A press cannot be judged yet, as the record under the point is not known; moves and the
  // release go by the last record. Flag 0x8000 turns special clicks off.
  const bool special = phase != 0 && (flags & 0x8000) == 0 && (last.state & 0x0020) != 0;
  if (phase == 2) {
    if (special) {
      SelectionRecord r = last;
      result = TrackSpecialStyleClick(doc, &r, value, flags, phase);
    }
    d = DocRecord(doc);
    // Empty ranges go, touching ranges join.
    for (int32_t i = 0; i + 1 < 2 * d->rangeCount;) {
      SelectionRecord* r = Records(doc);
      if (r[i].offset == r[i + 1].offset && d->rangeCount > 0) {
        if (d->rangeCount == 1) {
          d->rangeCount = 0;
          r[1] = r[0];
          break;
        }
        DeleteRecords(d->selection, i, 2);
        --d->rangeCount;
        continue;
      }
      ++i;
    }
    d = DocRecord(doc);
    SelectionRecord* r = Records(doc);
    // A drag that ended before its anchor left the pair reversed, and it is put in order here.
    for (int32_t p = 0; p < d->rangeCount; ++p)
      if (r[2 * p + 1].offset < r[2 * p].offset) SwapSelectionPair(r, p);
    if (d->rangeCount == 0) {
      RefreshInsertionStyle(doc);
      DocRecord(doc)->caretAnchor[0] = DocRecord(doc)->caretAnchor[1] = 0;
    }
    DocRecord(doc)->stateFlags &= ~kStateTrackingClick;
    DocRecord(doc)->hooks.clickNotice(doc, phase, flags, result, &Records(doc)[0],
                                      &Records(doc)[LastRecordIndex(doc)]);
    DocRecord(doc)->hooks.preparePort(doc, 1);
    // The markers are asked only if the style hook answered 0; selector 0 comes before 1, and the
    // first answer other than 0 is returned.
    if (result == 0) {
      for (int16_t selector : {int16_t(0), int16_t(1)}) {
        if ((flags & 0x8000) != 0) break;
        int32_t answer = ClickMarkerRun(doc, selector, 2);
        if (answer != 0) {
          result = answer;
          break;
        }
      }
    }
    return result;
  }
  LongPoint window = point;
  // Scrolling happens on moves only, and not while a special style handles the drag.
  if (phase == 1 && autoScroll != 0 && !special) {
    LongRect area;
    GetRectShapeBounds(d->visibleArea, &area);
    // The visible area is brought into the coordinates of the point, scaled if need be, before the
    // two are compared.
    OffsetLongRect(&area, d->device.origin.h, d->device.origin.v);
    if ((d->attributes & kAttrScaledHits) != 0) MapRectThroughScale(d->device.lastScale, nullptr, &area);
    LongPoint probe = window;
    if ((d->stateFlags & kStateNoHorizontalMargin) == 0) {
      // Scrolling starts two units inside the edge, so it works even when the pointer cannot leave
      // the window. An area of 0-200 becomes 2-198, and a probe at 199 gives a dh of -1.
      area.left += 2;
      if (area.right != 1) area.right -= 2;
    } else {
      // Without a margin the probe is put inside the area on this axis, so no horizontal scrolling
      // results. The vertical axis is treated the same way below.
      probe.h = area.left + 1;
    }
    if ((d->stateFlags & kStateNoVerticalMargin) == 0) {
      area.top += 2;
      if (area.bottom != 1) area.bottom -= 2;
    } else {
      probe.v = area.top + 1;
    }
    if (!PtInLongRect(probe, area)) {
      int16_t dh = probe.h < area.left ? 1 : probe.h >= area.right ? -1 : 0;
      int16_t dv = probe.v < area.top ? 1 : probe.v >= area.bottom ? -1 : 0;
      d->hooks.autoScroll(doc, dh, dv, &window, d->autoScrollDrawMode);
      // The port is released and prepared again after the scroll, and the clip is set anew, before
      // the point is turned into an offset.
      DocRecord(doc)->hooks.preparePort(doc, 1);
      DocRecord(doc)->hooks.preparePort(doc, 0);
      SetDocumentClip(doc, 0, nullptr);
    }
  }
  LongPoint p = DocPointFromWindow(doc, window);
  SelectionRecord fresh{};
  int32_t cell[2] = {0, 0};
  // A table cell under the point supplies the record first. If there is none, the record is
  // cleared of anything the attempt left and the hook fills it.
  if (GetTableCellAtPoint(doc, &p, cell, nullptr, &fresh) == 0) {
    fresh = SelectionRecord{};
    int16_t hookFlag = int16_t((flags & 0x0180) != 0 ? 0x1 : 0);
    DocRecord(doc)->hooks.pointToOffset(doc, &p, hookFlag, &fresh);
  }
  d = DocRecord(doc);
  d->caretAnchor[0] = d->caretAnchor[1] = 0;
  // Text whose style has flag 0x0008 is selected by whole runs. A word, line, paragraph or
  // sentence flag still wins, because GetUnitBounds then ignores 0x0040.
  if (fresh.offset < d->textLength && (GetStyleFlagsAt(doc, fresh.offset, nullptr) & 0x0008) != 0) flags |= 0x0040;
  bool startSpecial = special;
  if (phase == 0) {
    startSpecial = (fresh.state & 0x0020) != 0 && (flags & 0x8000) == 0;
    DocRecord(doc)->attributes |= kAttrPending;
  }
  if (startSpecial) result = TrackSpecialStyleClick(doc, &fresh, value, flags, phase);
  if (!startSpecial || result == 0) {
    fresh.state ^= 0x0020;
    // A move extends whatever the flags say; a press does so only with 0x0001.
    ExtendSelectionTo(doc, &fresh, flags, int16_t(((flags & 0x0001) != 0 || phase != 0) ? 1 : 0));
  }
  d = DocRecord(doc);
  d->hooks.clickNotice(doc, phase, flags, result, &Records(doc)[0], &Records(doc)[LastRecordIndex(doc)]);
  DocRecord(doc)->hooks.preparePort(doc, 1);
  if (phase == 0 && result == 0 && (flags & 0x8000) == 0) {
    for (int16_t selector : {int16_t(0), int16_t(1)}) {
      // On a press the marker verb is 1 when the word flag 0x0002 is set and 0 otherwise; the
      // release uses 2.
      int32_t answer = ClickMarkerRun(doc, selector, int16_t((flags & 0x0002) >> 1));
      if (answer != 0) {
        result = answer;
        break;
      }
    }
  }
  return result;
}

int32_t ClickMarkerRun(StyledDoc doc, int16_t selector, int16_t verb) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray list = d->markers[selector != 0 ? 1 : 0];
  int32_t at = Records(doc)[0].offset;
  int32_t i = 0;
  MarkerRun* m = FindMarkerRun(list, at, &i);
  UnlockRecordArray(list);
  // The last entry of the list is not treated as a run. A run holds its start but not its end, so
  // one of 10-20 answers at 10 and not at 20. The index is tested before the run's fields are
  // read.
  if (i >= list->count - 1 || m->start > at || m->end <= at || m->proc == nullptr) return 0;
  return m->proc(doc, m, verb, 0, m->start, m->name);
}

int32_t MarkerAtPoint(int16_t selector, StyledDoc doc, const LongPoint* point) {
  int32_t offset = OffsetAtPoint(doc, point, nullptr);
  return MarkerAtOffset(selector, doc, offset);
}

// ---- arrows, blinking and highlight states ----------------------------------------------------

void MoveSelectionBy(StyledDoc doc, int32_t delta, int16_t flags, int16_t track) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->rangeCount == 0) d->storedPair[1] = Records(doc)[0].offset;
  // The keys work on the last range (the caret when there is none), whose ends are taken in order:
  // one end stays put and the other, the free end, moves by the delta.
  const int32_t count = d->rangeCount;
  const int32_t pair = count > 0 ? count - 1 : 0;
  const SelectionRecord* r = Records(doc);
  const int32_t lo = std::min(r[2 * pair].offset, r[2 * pair + 1].offset);
  const int32_t hi = std::max(r[2 * pair].offset, r[2 * pair + 1].offset);
  // Normally the direction picks the end: +1 turns 10-20 into 10-21. With 0x4000 the stored anchor
  // picks it: if that is 20, the low end is free and +1 shrinks the range to 11-20.
  bool highMoves = delta > 0;
  if ((flags & 0x4000) != 0 && count > 0) highMoves = d->storedPair[1] <= lo;
  const int32_t anchor = count == 0 ? r[0].offset : highMoves ? lo : hi;
  int32_t offset = std::clamp((count == 0 ? r[0].offset : highMoves ? hi : lo) + delta, 0, d->textLength);
  // A step backwards that lands on a character marked 0x1000 goes one further.
  if (delta < 0 && offset > 0 && (CharInfoAt(doc, offset, 0x1000) & 0x1000) != 0) --offset;
  if (track == 0) {
    SetStyledDocSelection(doc, std::min(anchor, offset), std::max(anchor, offset), 0, 0);
    // SetStyledDocSelection stored the lower offset as the anchor, which is wrong for a range made
    // backwards, so the true one is put back.
    DocRecord(doc)->storedPair[1] = anchor;
    return;
  }
  // Unit flags act only when a range exists; a caret is moved or extended by the plain delta
  // below.
  if (count > 0 && (flags & 0x004E) != 0) {
    // Unit keys extend as a drag to the new end would.
    SelectionRecord fresh{};
    fresh.offset = offset;
    fresh.state = kSelectionStale;
    ExtendSelectionTo(doc, &fresh, int16_t(flags | 0x0001), 1);
  } else {
    // The highlight update compares the ranges as they were with the ranges as they become, so the
    // copy is taken before any record changes: only the span between the old and the new free end
    // is redrawn, and the other ranges of a discontiguous selection stay as they are.
    std::vector<SelectionRecord> before(Records(doc), Records(doc) + std::max<int32_t>(2, 2 * count));
    // The caret has to be hidden before its record changes, as it is drawn again at the position
    // the record then gives.
    if (count == 0 && offset != anchor && BothActive(doc)) HideCaretForEdit(doc, 1);
    d = DocRecord(doc);
    SelectionRecord start = Records(doc)[2 * pair];
    start.offset = std::min(anchor, offset);
    start.state = kSelectionStale;
    // The end begins as a copy of the start, so the sub-document and other fields agree in both
    // records.
    SelectionRecord end = start;
    end.offset = std::max(anchor, offset);
    if (anchor == offset && count > 1) {
      // An emptied range of several goes, as a click's release drops it.
      ResizeRecordArray(d->selection, 2 * pair);
      DocRecord(doc)->rangeCount = int16_t(pair);
    } else {
      ResizeRecordArray(d->selection, 2 * pair + 2);
      Records(doc)[2 * pair] = start;
      Records(doc)[2 * pair + 1] = anchor != offset ? end : start;
      DocRecord(doc)->rangeCount = int16_t(anchor != offset ? pair + 1 : 0);
    }
    DocRecord(doc)->hooks.preparePort(doc, 0);
    HighlightChange(doc, before, count);
    if (IsCaret(doc) && BothActive(doc)) SignalCaretHook(doc, 3);
    DocRecord(doc)->hooks.preparePort(doc, 1);
  }
  DocRecord(doc)->storedPair[1] = anchor;
  if (IsCaret(doc)) RefreshInsertionStyle(doc);
}

bool BlinkCaret(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  int16_t verb = 2;
  uint32_t now = TickCount();
  // A caret blinks, and blinking text turns, only while what is drawn on the clock moves.
  if (now - uint32_t(d->caretBlinkTime) >= GetCaretTime() && ClockDrawingMoves()) {
    gBlinkPhase = int16_t(1 - gBlinkPhase);
    d->caretBlinkTime = int32_t(now);
    verb = 1;
  }
  // The idle hook runs before the test for inactive documents, because blinking text may go on
  // there when kStateKeepBlinking is set.
  d->hooks.idle(doc, verb);
  d = DocRecord(doc);
  if ((d->attributes & (kAttrNoEditing | kAttrSelectionInactive | kAttrCaretInactive)) != 0) return false;
  // Idle time is also when waiting keystrokes go into the text, and the return value reports
  // whether any did.
  bool inserted = FlushStyledKeyBuffer(doc) != 0;
  if (IsCaret(doc)) {
    PreparePortForDoc(doc, nullptr, nullptr, 1);
    // Verb 1 toggles the caret; verb 2, sent when no blink is due, leaves it alone in the default
    // hook.
    SignalCaretHook(doc, verb);
    DocRecord(doc)->hooks.preparePort(doc, 1);
  }
  return inserted;
}

int16_t GetBlinkPhase() { return gBlinkPhase; }

void DefaultIdleHook(StyledDoc doc, int16_t verb) {
  StyledDocRecord* d = DocRecord(doc);
  if (verb != 1 || (!BothActive(doc) && (d->stateFlags & kStateKeepBlinking) == 0)) return;
  RecordArray runs = d->styleRuns;
  // The last run has no successor to give its end, so the loop stops before it.
  for (int32_t i = 0; i + 1 < runs->count; ++i) {
    d = DocRecord(doc);
    // The run is copied and the document record fetched on each pass, because redisplaying may
    // move them.
    const RunRecord r = RunsOf(d->styleRuns)[i];
    if (r.start >= d->textLength) break;
    // A style index beyond the table falls back to style 0.
    int32_t index = r.index < d->styles->count ? r.index : 0;
    if (StylesOf(doc)[index].attributes[kAttrBlink] == 0) continue;
    int32_t end = std::min(int32_t(RunsOf(d->styleRuns)[i + 1].start), d->textLength);
    RedisplayStyledDoc(doc, nullptr, r.start, end, d->currentSubDoc, nullptr, nullptr, 1, 1);
  }
}

// For each state 2 makes it inactive, 1 makes it active, and other values leave it as it is.
// Drawing follows the combined state: with the selection already inactive, making the caret
// inactive too draws nothing.
void SetHighlightStates(StyledDoc doc, int16_t selection, int16_t caret, int16_t draw) {
  StyledDocRecord* d = DocRecord(doc);
  const bool wasActive = BothActive(doc);
  if (selection == 2) d->attributes |= kAttrSelectionInactive;
  if (selection == 1) d->attributes &= ~kAttrSelectionInactive;
  if (caret == 2) d->attributes |= kAttrCaretInactive;
  if (caret == 1) d->attributes &= ~kAttrCaretInactive;
  const bool nowActive = BothActive(doc);
  if (wasActive != nowActive) {
    if (draw != 0) PreparePortForDoc(doc, nullptr, nullptr, 1);
    if (nowActive) {
      // Going active, the style runs are told before the highlight is drawn; going inactive, they
      // are told after it is removed.
      DispatchStyleRunHooks(doc, 0, 6, 0, DocRecord(doc)->textLength, 0, selection, caret);
      if (draw != 0) RedrawSelectionRange(doc, 0, nullptr, 6);
    } else {
      if (draw != 0) {
        // The caret is hidden; the lines of a range are drawn again without their highlight.
        if (IsCaret(doc)) {
          SignalCaretHook(doc, 4);
        } else {
          RedrawSelectionRange(doc, 0, nullptr, 5);
        }
      }
      DispatchStyleRunHooks(doc, 0, 5, 0, DocRecord(doc)->textLength, 0, selection, caret);
    }
    if (draw != 0) DocRecord(doc)->hooks.preparePort(doc, 1);
  } else if (nowActive && draw != 0 && IsCaret(doc)) {
    SignalCaretHook(doc, 8);
  }
}

// The values match those SetHighlightStates takes, so a saved pair can be handed back to restore
// the state.
void GetHighlightStates(StyledDoc doc, int16_t* selection, int16_t* caret) {
  uint32_t a = DocRecord(doc)->attributes;
  if (selection != nullptr) *selection = (a & kAttrSelectionInactive) != 0 ? 2 : 1;
  if (caret != nullptr) *caret = (a & kAttrCaretInactive) != 0 ? 2 : 1;
}

// ---- bounds -----------------------------------------------------------------------------------

bool GetRangeBounds(StyledDoc doc, const int32_t* pair, int16_t scrolled, int16_t scaled, LongRect* rect) {
  RecordArray list = nullptr;
  if (pair != nullptr) {
    // A given pair is wrapped in a list with one 8-byte record, two offsets in order, so that it
    // and the selection's own ranges go through the same loop. Both lists are disposed of after
    // it.
    list = NewRecordArray(DocMemory(doc), 8, 1, 0, 0);
    RecordsOf<int32_t>(list)[0] = std::min(pair[0], pair[1]);
    RecordsOf<int32_t>(list)[1] = std::max(pair[0], pair[1]);
  } else {
    list = GetSelectionRanges(doc, nullptr, 0, 0);
  }
  bool any = false;
  LongRect u{};
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    int32_t s = RecordsOf<int32_t>(list)[2 * i];
    int32_t e = RecordsOf<int32_t>(list)[2 * i + 1];
    LayOutStyledDocThrough(doc, e, 0);
    SelectionRecord a{};
    a.offset = s;
    UpdateCaretPosition(doc, &a);
    SelectionRecord b{};
    b.offset = e;
    int32_t lineStart = 0;
    int32_t lineEnd = 0;
    GetLineBounds(doc, s, &lineStart, &lineEnd);
    if (e == lineEnd && e != DocRecord(doc)->textLength && e > s) b.state = 0x0002;
    UpdateCaretPosition(doc, &b);
    // The line rectangles from the start's line to the end's line.
    for (int32_t o = s;;) {
      int32_t ls = 0;
      int32_t le = 0;
      GetLineBounds(doc, o, &ls, &le);
      SelectionRecord at{};
      at.offset = o;
      UpdateCaretPosition(doc, &at);
      int32_t blockIndex = 0;
      FindTextBlock(doc, o, &blockIndex, 1, 1);
      UnlockRecordArray(DocRecord(doc)->textBlocks);
      TextBlock* block = &BlocksOf(DocRecord(doc)->textBlocks)[blockIndex];
      LongRect line;
      GetSelectionLineRect(doc, block, &at, &line, nullptr);
      // The first line begins at the range's start; later lines keep the full left edge of their
      // rectangle.
      if (o == s) line.left = GetCaretHorizontal(doc, &a);
      // Besides reaching the end, a line that does not advance past o also stops the loop, which
      // would otherwise run forever.
      bool lastLine = le >= e || le <= o || le >= DocRecord(doc)->textLength;
      if (lastLine) line.right = std::max(line.left, GetCaretHorizontal(doc, &b));
      if (!any) {
        u = line;
        any = true;
      } else {
        UnionLongRects(u, line, &u);
      }
      if (lastLine) break;
      o = le;
    }
  }
  DisposeRecordArrayIfAny(list);
  StyledDocRecord* d = DocRecord(doc);
  if (any && scrolled != 0) OffsetLongRect(&u, -d->drawScroll.h, -d->drawScroll.v);
  if (any && scaled != 0) {
    // When the scroll was taken off, the scaling is centred on the scrolled origin to match;
    // otherwise no centre is passed.
    LongPoint minus{-d->drawScroll.v, -d->drawScroll.h};
    MapRectThroughScale(d->device.lastScale, scrolled != 0 ? &minus : nullptr, &u);
  }
  *rect = any ? u : LongRect{};
  return any;
}

// An offset of -1 asks for the selection: the caret, or the lowest end of the ranges. The result
// tells whether the document has a caret, even when another offset was asked for.
bool GetCaretRect(StyledDoc doc, int32_t offset, LongRect* rect) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t o = offset == -1 ? Records(doc)[0].offset : offset;
  if (offset == -1 && d->rangeCount > 0) GetStyledDocSelection(doc, &o, nullptr);
  o = PinTextOffset(doc, o);
  LayOutStyledDocThrough(doc, o, 0);
  // The work is done on a copy, so the document's record keeps its state. Starting from record 0
  // carries over the bits that UpdateCaretPosition preserves.
  SelectionRecord s = offset == -1 && d->rangeCount == 0 ? Records(doc)[0] : SelectionRecord{};
  s.offset = o;
  s.state |= kSelectionStale;
  UpdateCaretPosition(doc, &s);
  const LineRecord* line = LineOf(doc, s, nullptr);
  d = DocRecord(doc);
  int32_t left = line->box.left + s.caretPosition;
  *rect = LongRect{line->box.top - d->drawScroll.v, left - d->drawScroll.h, line->box.bottom - d->drawScroll.v,
                   left + 1 - d->drawScroll.h};
  return d->rangeCount == 0;
}

bool GetVisibleSelectionSpan(StyledDoc doc, int32_t* range, const LongRect* lineRect, LongRect* highlight) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->attributes & (kAttrNoEditing | kAttrSelectionInactive | kAttrCaretInactive)) != 0 || d->rangeCount == 0)
    return false;
  // The highlight starts with no width at the left edge, so it is empty if no range meets the
  // line.
  if (highlight != nullptr && lineRect != nullptr) *highlight = LongRect{lineRect->top, lineRect->left, lineRect->bottom, lineRect->left};
  SelectionRecord* r = Records(doc);
  if (r[0].subDocument != d->currentSubDoc) {
    // The selection of an enclosing text: this sub-document is highlighted when it sits inside.
    SubDocHandle sub = d->currentSubDoc;
    // The parents are climbed until one lies directly in the text that holds the selection. Its
    // anchor offset there decides, and the whole line is then highlighted or none of it.
    while (sub != nullptr) {
      SubDocument* s = CurrentSubDocRecord(sub);
      if (s->parent == r[0].subDocument) {
        int32_t at = s->anchorOffset;
        for (int32_t p = 0; p < d->rangeCount; ++p) {
          int32_t lo = std::min(r[2 * p].offset, r[2 * p + 1].offset);
          int32_t hi = std::max(r[2 * p].offset, r[2 * p + 1].offset);
          if (at >= lo && at < hi) {
            if (highlight != nullptr && lineRect != nullptr) *highlight = *lineRect;
            return true;
          }
        }
        return false;
      }
      sub = s->parent;
    }
    return false;
  }
  bool any = false;
  int32_t from = range[0];
  int32_t to = range[1];
  for (int32_t p = 0; p < d->rangeCount; ++p) {
    int32_t lo = std::min(r[2 * p].offset, r[2 * p + 1].offset);
    int32_t hi = std::max(r[2 * p].offset, r[2 * p + 1].offset);
    // A range that merely touches the line's ends does not count, nor does an empty one.
    if (hi <= from || lo >= to || lo == hi) continue;
    any = true;
    if (highlight != nullptr && lineRect != nullptr) *highlight = *lineRect;
    if (lo > from) {
      from = lo;
      // During a drag the records may be reversed, so the one that holds the lower offset is
      // looked up. It is passed by reference, and its stored position is refreshed on the way.
      SelectionRecord& rec = r[2 * p].offset == lo ? r[2 * p] : r[2 * p + 1];
      if (highlight != nullptr) highlight->left = GetCaretHorizontal(doc, &rec);
      r = Records(doc);
    }
    if (hi < to) {
      to = hi;
      SelectionRecord& rec = r[2 * p].offset == hi ? r[2 * p] : r[2 * p + 1];
      if (highlight != nullptr) highlight->right = GetCaretHorizontal(doc, &rec);
      r = Records(doc);
    }
    // One call reports a single range, the first in record order that overlaps.
    break;
  }
  range[0] = from;
  range[1] = to;
  return any;
}

// ---- the drawing notice ------------------------------------------------------------------------

void DefaultDrawNoticeHook(StyledDoc doc, int16_t verb, DrawingDevice* device, const LongRect*, int32_t extra) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray record = d->hook16Record;
  // The two fields read below end at byte 198, 4 bytes at 192 and 2 at 196, so a shorter record is
  // turned away before the copies. The callback is made only when both are 0.
  if (record == nullptr || record->count * record->recordSize < 198) return;
  int32_t word = 0;
  int16_t half = 0;
  std::memcpy(&word, record->records + 192, 4);
  std::memcpy(&half, record->records + 196, 2);
  if (word != 0 || half != 0) return;
  d->hooks.drawNoticeCallback(doc, record, device->measuringPort, 0, 0, 0, extra);
  (void)verb;
}
