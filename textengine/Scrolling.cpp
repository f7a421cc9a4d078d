// Scrolling: a document's scroll position limited to its page area or text, steps made multiples
// of a granule, the pixels already drawn moved and only the uncovered strips drawn again, and the
// caret kept at its place in the window while the text moves under it.
#include <algorithm>
#include <cstring>

#include "textengine/Layout.h"

namespace {

// Entries 0 and 1 are fixed steps for a one-unit scroll, where zero means that the step is worked
// out from the view or the lines. Entries 2 and 3 widen the scrollable extent in GetScrollLimits.
int16_t HorizontalStep(StyledDoc doc) { return DocRecord(doc)->scrollSteps[0]; }
int16_t VerticalStep(StyledDoc doc) { return DocRecord(doc)->scrollSteps[1]; }
int16_t ExtraHorizontal(StyledDoc doc) { return DocRecord(doc)->scrollSteps[2]; }
int16_t ExtraVertical(StyledDoc doc) { return DocRecord(doc)->scrollSteps[3]; }

LongRect VisibleBounds(StyledDoc doc) {
  LongRect v;
  GetRectShapeBounds(DocRecord(doc)->visibleArea, &v);
  return v;
}

// Negating the scale code undoes the mapping that ScrollPixelsAndRedraw applies with the positive
// code, so a length on the port becomes one in document units.
int32_t Inverse(StyledDoc doc, int32_t value) {
  MapValueThroughScale(-DocRecord(doc)->device.lastScale.code, 0, &value);
  return value;
}

// Rounds a distance's magnitude up to the next multiple of the granule.
int32_t ToGranule(int32_t distance, int32_t granule) {
  if (granule == -1) return distance;
  // A granule is kept as a mask, the negative of its unit: -8 gives unit 8. Masks that yield a
  // unit of 1 or less leave the distance alone.
  int32_t unit = ~granule + 1;
  if (unit <= 1) return distance;
  int32_t m = AbsLong(distance);
  // With granule -8, a distance of 13 has 5 left over, so it becomes 8 + 8 = 16, and -13 becomes
  // -16. Working on the magnitude rounds both directions away from zero, so a small nonzero
  // request still moves by a whole unit.
  if ((m & ~granule) != 0) m = (m & granule) + unit;
  return distance < 0 ? -m : m;
}

}  // namespace

void GetScrollableBounds(StyledDoc doc, LongRect* bounds) {
  StyledDocRecord* d = DocRecord(doc);
  // Both bits must be set for the page area to count; with only one of them the text bounds are
  // used.
  if ((d->info.flags & 0x24) == 0x24) {
    GetRectShapeBounds(d->pageArea, bounds);
    if ((d->info.flags & kInfoRepeatDown) != 0) {
      LongPoint step{0, 0};
      LongPoint p{d->textBounds.bottom + ExtraVertical(doc), d->textBounds.right};
      PageIndexAtPoint(doc, p, &step);
      int32_t pitch = bounds->Height() + d->info.vRepeatGap;
      int32_t k = pitch > 0 ? step.v / pitch : 0;
      // The bottom is that of the page holding the end of the text, without the gap after it. With
      // top 0, height 700, gap 20 and k = 2, the pitch is 720 and the bottom is 3 * 720 - 20 =
      // 2140. A pitch of zero or less leaves k at 0 and avoids the division.
      bounds->bottom = (k + 1) * pitch + bounds->top - d->info.vRepeatGap;
    }
    return;
  }
  *bounds = d->textBounds;
}

// A limit is the largest scroll position, never below zero, so content that fits the view cannot
// scroll. Either result pointer may be null.
void GetScrollLimits(StyledDoc doc, int32_t* horizontal, int32_t* vertical) {
  StyledDocRecord* d = DocRecord(doc);
  LongRect s;
  GetScrollableBounds(doc, &s);
  LongRect v = VisibleBounds(doc);
  // The visible area's far edges in document units, from the document's origin in the port.
  int32_t bottom = v.bottom - d->device.origin.v;
  int32_t right = v.right - d->device.origin.h;
  if ((d->attributes & kAttrScaledHits) == 0) {
    bottom = Inverse(doc, bottom);
    right = Inverse(doc, right);
  }
  int32_t vLimit = std::max(0, s.bottom + ExtraVertical(doc) - bottom);
  int32_t hLimit = std::max(0, s.right + ExtraHorizontal(doc) - right);
  // Masking rounds the limit down to a granule. A content bottom of 1000 with a view bottom of 300
  // leaves 700, which granule -16 cuts to 688.
  if (vertical != nullptr) *vertical = vLimit & d->scrollGranules[1];
  if (horizontal != nullptr) *horizontal = hLimit & d->scrollGranules[0];
}

// Returns how much of a line lies inside the view at the given edge, taking the smallest amount
// that qualifies, or 0 when no line does. The edge must equal visible.top or visible.bottom,
// because that comparison selects the case. The top case also reads block 0, so the document needs
// at least one block.
int32_t LineEdgeDistance(const LongRect& visible, StyledDoc doc, int32_t edge, int16_t pageMode) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t e8 = visible.Height() / 8;
  int32_t top = visible.top + d->drawScroll.v - d->device.origin.v;
  int32_t bottom = visible.bottom + d->drawScroll.v - d->device.origin.v;
  const bool atBottom = edge == visible.bottom;
  int32_t E = atBottom ? bottom : top;
  // Only lines close to the edge count: at the bottom those starting in the lowest eighth of the
  // view, at the top those ending in the highest eighth.
  int32_t low = atBottom ? bottom - e8 : BlocksOf(d->textBlocks)[0].bounds.top - 2;
  int32_t high = atBottom ? INT32_MAX : top + e8;
  int32_t bandTop = atBottom ? bottom - 2 : top - 1;
  int32_t bandBottom = atBottom ? bottom + 1 : top + 2;
  int32_t best = 0;
  for (int32_t b = 0; b < DocRecord(doc)->textBlocks->count; ++b) {
    const TextBlock& block = BlocksOf(DocRecord(doc)->textBlocks)[b];
    if (block.bounds.bottom < bandTop || block.bounds.top > bandBottom) continue;
    UpdateBlockLayout(doc, b, nullptr, 1);
    // The block is looked up again after its layout is updated, so the lines read are the ones the
    // update left.
    const TextBlock& k = BlocksOf(DocRecord(doc)->textBlocks)[b];
    const LineRecord* lines = RecordsOf<LineRecord>(k.lines);
    for (int32_t i = 0; lines[i].flags != kLineTerminator; ++i) {
      // A line may span several records. Measuring starts at its first record and runs to its
      // last, so later records of the same line are skipped; record 0 starts a line even without
      // the flag.
      if ((lines[i].flags & kLineFirst) == 0 && i > 0) continue;
      int32_t t = lines[i].box.top;
      int32_t j = i;
      while (lines[j + 1].flags != kLineTerminator && (lines[j].flags & kLineLast) == 0) ++j;
      int32_t bb = lines[j].box.bottom;
      int32_t candidate = 0;
      bool taken = false;
      if (atBottom) {
        candidate = E - t;
        // In page mode more than half the line must be inside the view. For a bottom edge at 800,
        // a line from 790 to 806 gives 10, which passes against 8; one from 795 to 811 gives 5 and
        // passes only outside page mode.
        taken = t >= low && (pageMode != 0 ? candidate > (bb - t) / 2 : candidate > 0);
      } else {
        candidate = bb - E;
        taken = bb <= high && t >= low && (pageMode != 0 ? candidate > (bb - t) / 2 : candidate > 0);
      }
      if (taken && (best == 0 || candidate < best)) best = candidate;
    }
  }
  return best;
}

int32_t LineStepDown(StyledDoc doc, int16_t flag) {
  LongRect v = VisibleBounds(doc);
  int32_t d = LineEdgeDistance(v, doc, v.bottom, 0);
  // Zero means no line qualified near the edge; the flag chooses between a fixed step of 16 and
  // reporting that nothing was found.
  if (d == 0) return flag != 0 ? 16 : 0;
  return d;
}

int32_t LineStepUp(StyledDoc doc) {
  LongRect v = VisibleBounds(doc);
  int32_t d = LineEdgeDistance(v, doc, v.top, 0);
  return d == 0 ? 16 : d;
}

// Positive distances lead back towards the start, because the new position is the old one minus
// the distance. Codes other than 1 to 4 give 0.
int32_t HorizontalScrollDistance(StyledDoc doc, int16_t units) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t u = AbsLong(units);
  int32_t distance = 0;
  LongRect v = VisibleBounds(doc);
  int32_t limit = 0;
  switch (u) {
    case 1:
      distance = HorizontalStep(doc);
      // An eighth of a view narrower than 8 would be 0 and never move, so the step is then 1. A
      // width of 640 gives 80.
      if (distance == 0) distance = (v.Width() > -8 && v.Width() < 8) ? 1 : v.Width() / 8;
      break;
    case 2: distance = Inverse(doc, v.Width()); break;
    // The start and the end are reached whichever way the code is signed.
    case 3: return d->scroll.h;
    // Minus the full limit reaches the end from anywhere, since ScrollStyledDocByDistance clamps
    // the overshoot.
    case 4:
      GetScrollLimits(doc, &limit, nullptr);
      return -limit;
    default: break;
  }
  return units < 0 ? -distance : distance;
}

int32_t VerticalScrollDistance(StyledDoc doc, int16_t units) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t u = AbsLong(units);
  LongRect v = VisibleBounds(doc);
  int32_t limit = 0;
  switch (u) {
    case 1:
      if (VerticalStep(doc) != 0) return units < 0 ? -VerticalStep(doc) : VerticalStep(doc);
      return units > 0 ? LineStepUp(doc) : -LineStepDown(doc, 1);
    case 2: {
      // A page is shortened by the part of the edge line already in view, so that line stays
      // visible after the move. With a height of 800 and 10 units of a line showing at the bottom,
      // the page is 790 and that line begins at the new top.
      int32_t distance = Inverse(doc, v.Height()) - LineEdgeDistance(v, doc, units > 0 ? v.top : v.bottom, 1);
      return units < 0 ? -distance : distance;
    }
    // The start and the end are reached whichever way the code is signed.
    case 3: return d->scroll.v;
    case 4:
      GetScrollLimits(doc, nullptr, &limit);
      return -limit;
    default: return 0;
  }
}

// Runs after the scroll has been drawn. It places the caret in the text now lying under the window
// position that ScrollStyledDocByDistance saved in caretAnchor[2] and [3]; selected ranges or an
// inactive selection or caret are left untouched.
void KeepCaretAnchor(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->rangeCount != 0 || (d->attributes & (kAttrSelectionInactive | kAttrCaretInactive)) != 0) return;
  if ((d->info.flags & 0x400) != 0) {
    LongRect v = VisibleBounds(doc);
    // Moving the anchor can land on another line with a different caret height, so the hit test is
    // repeated, but at most three times so that a caret too tall for the view cannot loop forever.
    for (int tries = 0; tries < 3; ++tries) {
      d = DocRecord(doc);
      LongPoint p{v.top + d->caretAnchor[2] + d->drawScroll.v - d->device.origin.v,
                  v.left + d->caretAnchor[3] + d->drawScroll.h - d->device.origin.h};
      SelectionRecord r{};
      d->hooks.pointToOffset(doc, &p, 0, &r);
      d = DocRecord(doc);
      SelectionRecord* s = RecordsOf<SelectionRecord>(d->selection);
      s[0] = r;
      s[0].subDocument = d->currentSubDoc;
      // Both ends get the same record, which makes the selection an empty one at the hit offset.
      s[1] = s[0];
      d->caretAnchor[0] = d->caretAnchor[2] + v.top;
      d->caretAnchor[1] = d->caretAnchor[3] + v.left;
      LongRect caret;
      GetCaretRect(doc, -1, &caret);
      d = DocRecord(doc);
      OffsetLongRect(&caret, d->device.origin.h, d->device.origin.v);
      if (caret.top - 2 < v.top) {
        // The caret needs 2 units of margin. With the view top at 100 and the caret top at 97, the
        // anchor moves down by 100 - 95 + 1 = 6 before the next try.
        d->caretAnchor[2] += v.top - (caret.top - 2) + 1;
        continue;
      }
      if (caret.bottom + 2 > v.bottom) {
        d->caretAnchor[2] -= caret.bottom + 2 - v.bottom + 1;
        continue;
      }
      break;
    }
  }
  SignalCaretHook(doc, 8);
}

// Needs previousScroll to hold the old position and scroll the new one, since the pixel distance
// comes from their difference. A drawMode of 0 moves and draws nothing but still calls the hooks.
void ScrollPixelsAndRedraw(int16_t notify, StyledDoc doc, int16_t drawMode, int16_t caretFlag) {
  StyledDocRecord* d = DocRecord(doc);
  d->device.clipCache.invalid |= 0x10;
  d->hooks.preparePort(doc, 0);
  SetDocumentClip(doc, 0, nullptr);
  d = DocRecord(doc);
  LongPoint before = d->previousScroll;
  LongPoint now = d->scroll;
  MapValueThroughScale(d->device.lastScale.code, 0, &before.v);
  MapValueThroughScale(d->device.lastScale.code, 0, &before.h);
  MapValueThroughScale(d->device.lastScale.code, 0, &now.v);
  MapValueThroughScale(d->device.lastScale.code, 0, &now.h);
  // Each position is scaled before subtracting, so rounding errors do not add up over a series of
  // scrolls.
  int32_t dv = before.v - now.v;
  int32_t dh = before.h - now.h;
  LongRect strip{};
  bool any = false;
  if (dv != 0 || dh != 0) {
    LongRect area = VisibleBounds(doc);
    if ((d->attributes & kAttrScaledHits) != 0) MapRectThroughScale(d->device.lastScale, nullptr, &area);
    InsetLongRect(&area, d->info.words[1], d->info.words[1]);
    // The vertical move goes first, then the horizontal one. The uncovered strips are joined into
    // one enclosing rectangle, so a diagonal scroll may redraw far more than the two strips.
    for (int pass = 0; pass < 2; ++pass) {
      int32_t mv = pass == 0 ? dv : 0;
      int32_t mh = pass == 0 ? 0 : dh;
      if (mv == 0 && mh == 0) continue;
      if (notify != 0) DocRecord(doc)->hooks.scrollNotice(doc, mh, mv, drawMode);
      if (drawMode != 0) {
        LongRect uncovered;
        // Clamping comes before the narrowing cast because 40000 would otherwise wrap to -25536
        // and move the pixels the wrong way.
        ScrollLongRect(doc, &area, int16_t(std::clamp(mh, -32767, 32767)), int16_t(std::clamp(mv, -32767, 32767)),
                       &uncovered);
        if (!IsLongRectEmpty(uncovered)) {
          if (!any) {
            strip = uncovered;
          } else {
            UnionLongRects(strip, uncovered, &strip);
          }
          any = true;
        }
      }
      if (notify != 0) DocRecord(doc)->hooks.scrollNotice(doc, 0, 0, drawMode);
    }
  }
  d = DocRecord(doc);
  RectShape shape = NewRectShape(DocMemory(doc), any ? &strip : nullptr);
  if (drawMode != 0 && any) {
    // The text is redisplayed from 0 to textLength with all subdocuments left; the returned array
    // must go to RestoreSubDocuments afterwards to enter them again.
    RecordArray left = LeaveAllSubDocuments(doc, 1);
    if (drawMode != 5) DrawPageBackground(doc, nullptr, nullptr, shape, drawMode == 1 ? 9 : drawMode);
    SetDocumentClip(doc, 0, nullptr);
    DocRecord(doc)->hooks.scrollRedraw(doc, shape, &DocRecord(doc)->scroll, 0);
    // Mode 5 skips the background pass before the text and sets this flag for the redisplay
    // instead. It is cleared straight afterwards so that later drawing is unaffected.
    if (drawMode == 5) DocRecord(doc)->stateFlags |= kStateEraseBelowText;
    DocRecord(doc)->device.clipCache.invalid |= 0x2;
    RedisplayStyledDoc(doc, nullptr, 0, DocRecord(doc)->textLength, nullptr, shape, nullptr,
                       drawMode == 1 ? 9 : drawMode, caretFlag);
    DrawPageBackground(doc, nullptr, nullptr, shape, drawMode == 1 ? 9 : drawMode);
    DocRecord(doc)->stateFlags &= ~kStateEraseBelowText;
    DocRecord(doc)->device.clipCache.invalid |= 0x2;
    RestoreSubDocuments(doc, left);
  }
  SetDocumentClip(doc, 0, nullptr);
  DocRecord(doc)->hooks.scrollRedraw(doc, shape, &DocRecord(doc)->scroll, 1);
  DisposeRectShape(shape);
  d = DocRecord(doc);
  d->device.clipCache.invalid |= 0x10;
  if (drawMode != 0 && d->rangeCount == 0) KeepCaretAnchor(doc);
  DocRecord(doc)->hooks.preparePort(doc, 1);
}

// The distances are read and then overwritten with what was really moved, and a null pointer
// counts as 0. Returns 0, with no hook called and nothing drawn, when the position does not
// change.
int32_t ScrollStyledDocByDistance(int32_t* dhInOut, StyledDoc doc, int32_t* dvInOut, int16_t exactH, int16_t exactV,
                                  int16_t notify, int16_t drawMode, int16_t caretFlag) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t hLimit = 0;
  int32_t vLimit = 0;
  GetScrollLimits(doc, &hLimit, &vLimit);
  int32_t dh = dhInOut != nullptr ? *dhInOut : 0;
  int32_t dv = dvInOut != nullptr ? *dvInOut : 0;
  if (exactH == 0) {
    hLimit &= d->scrollGranules[0];
    dh = ToGranule(dh, d->scrollGranules[0]);
  }
  if (exactV == 0) {
    vLimit &= d->scrollGranules[1];
    dv = ToGranule(dv, d->scrollGranules[1]);
  }
  // The clamp follows the rounding, so an edge is reached even off a granule: at position 10 a
  // distance of 16 stops at 0, and 10 is reported back.
  int32_t newH = std::clamp(d->scroll.h - dh, 0, std::max(0, hLimit));
  int32_t newV = std::clamp(d->scroll.v - dv, 0, std::max(0, vLimit));
  dh = d->scroll.h - newH;
  dv = d->scroll.v - newV;
  if (dhInOut != nullptr) *dhInOut = dh;
  if (dvInOut != nullptr) *dvInOut = dv;
  if (dh == 0 && dv == 0) return 0;
  if (d->rangeCount == 0 && (d->attributes & (kAttrSelectionInactive | kAttrCaretInactive)) == 0) {
    d->hooks.preparePort(doc, 0);
    if ((DocRecord(doc)->info.flags & 0x400) != 0) {
      if (DocRecord(doc)->caretAnchor[0] == 0) SignalCaretHook(doc, 9);
      StyledDocRecord* r = DocRecord(doc);
      LongRect v = VisibleBounds(doc);
      // The caret's place relative to the view must be saved while drawScroll still holds the old
      // position; KeepCaretAnchor uses it once the text has moved.
      r->caretAnchor[2] = r->caretAnchor[0] - (v.top + r->drawScroll.v - r->device.origin.v);
      r->caretAnchor[3] = r->caretAnchor[1] - (v.left + r->drawScroll.h - r->device.origin.h);
    }
    if ((DocRecord(doc)->attributes & kAttrCaretShown) != 0) SignalCaretHook(doc, 4);
    DocRecord(doc)->hooks.preparePort(doc, 1);
  }
  d = DocRecord(doc);
  d->attributes |= kAttrPending;
  d->scroll = LongPoint{newV, newH};
  // With kAttrNoScrollDrawing set, scroll changes but drawScroll keeps its value, so the two may
  // differ from here on.
  if ((d->attributes & kAttrNoScrollDrawing) == 0) d->drawScroll = d->scroll;
  ScrollPixelsAndRedraw(notify, doc, drawMode, caretFlag);
  return 1;
}

void ScrollStyledDocBy(StyledDoc doc, int16_t hUnits, int16_t vUnits, int16_t drawMode) {
  RecordArray left = LeaveAllSubDocuments(doc, 1);
  StyledDocRecord* d = DocRecord(doc);
  // This must be stored before the move, as ScrollPixelsAndRedraw measures the pixel shift from
  // it.
  d->previousScroll = d->scroll;
  int32_t dh = HorizontalScrollDistance(doc, hUnits);
  int32_t dv = VerticalScrollDistance(doc, vUnits);
  int32_t hLimit = 0;
  int32_t vLimit = 0;
  GetScrollLimits(doc, &hLimit, &vLimit);
  d = DocRecord(doc);
  // A target at or beyond the limit skips granule rounding and is clamped onto the limit: from 680
  // with distance -20 and limit 688, the result is 688.
  int16_t exactH = int16_t(d->scroll.h - dh >= hLimit ? 1 : 0);
  int16_t exactV = int16_t(d->scroll.v - dv >= vLimit ? 1 : 0);
  ScrollStyledDocByDistance(&dh, doc, &dv, exactH, exactV, 1, drawMode == 1 ? 9 : drawMode,
                            int16_t(d->rangeCount > 0 ? 1 : 0));
  RestoreSubDocuments(doc, left);
}

void DefaultAutoScrollHook(StyledDoc doc, int16_t h, int16_t v, const LongPoint* point, int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  LongPoint before = d->scroll;
  ScrollStyledDocBy(doc, h, v, drawMode);
  d = DocRecord(doc);
  if ((d->attributes & kAttrNoScrollDrawing) != 0 && point != nullptr) {
    auto* p = const_cast<LongPoint*>(point);
    // The point is shifted against the scroll: moving from 100 to 120 turns a v of 300 into 280.
    // It is written through the const pointer, so the caller sees the change and must pass a
    // modifiable point.
    p->v -= d->scroll.v - before.v;
    p->h -= d->scroll.h - before.h;
  }
}
