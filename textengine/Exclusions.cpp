// Exclusion rectangles that text flows around, their references and anchors, the spans they
// block on a line, and positioned items (framed objects kept in exclusion rectangles).
#include <algorithm>
#include <cstring>

#include "textengine/Layout.h"

namespace {

// Unpacked form of one anchor record: a text offset and the 1-based number of the exclusion
// rectangle tied to it. The stored records are 6 bytes long with no padding, while this struct
// normally takes 8, so the array can't be indexed as Anchor.
struct Anchor {
  int32_t offset;
  int16_t number;
};

// Copies the fields bytewise because record i starts at byte 6 * i, which for odd i is not a
// multiple of 4. Record 1 keeps its offset in bytes 6..9 and its number in bytes 10..11.
Anchor AnchorAt(RecordArray anchors, int32_t i) {
  Anchor a{};
  std::memcpy(&a.offset, anchors->records + 6 * i, 4);
  std::memcpy(&a.number, anchors->records + 6 * i + 4, 2);
  return a;
}

void SetAnchorNumber(RecordArray anchors, int32_t i, int16_t number) {
  std::memcpy(anchors->records + 6 * i + 4, &number, 2);
}

intptr_t* Refs(StyledDoc doc) { return RecordsOf<intptr_t>(DocRecord(doc)->exclusionRefs); }

// Keeps one reference per rectangle, slot n - 1 belonging to rectangle n. New slots are zeroed and
// so read as "no reference"; surplus slots are cut off without releasing what they refer to.
void SyncExclusionRefs(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t n = CountShapeRects(d->exclusionArea);
  int32_t old = d->exclusionRefs->count;
  if (old == n) return;
  ResizeRecordArray(d->exclusionRefs, n);
  if (n > old) std::memset(Refs(doc) + old, 0, size_t(n - old) * sizeof(intptr_t));
}

// The live item of a reference, in positioned-item mode.
PositionedItem* ItemOf(StyledDoc doc, int32_t index) {
  StyledDocRecord* d = DocRecord(doc);
  // The index is 0-based, one less than the rectangle number. Outside positioned-item mode a
  // reference is a plain number from the caller, so the flag has to be tested before the value is
  // treated as a record array.
  if ((d->stateFlags & kStatePositionedItems) == 0 || index < 0 || index >= d->exclusionRefs->count)
    return nullptr;
  auto item = reinterpret_cast<RecordArray>(Refs(doc)[index]);
  return item != nullptr ? RecordsOf<PositionedItem>(item) : nullptr;
}

// Scope guard that leaves the sub-documents on construction and restores them on destruction, so a
// function holding one restores them on each return path. Copying is disabled because two guards
// would restore the same list twice.
class LeftSubDocuments {
 public:
  explicit LeftSubDocuments(StyledDoc doc) : fDoc(doc), fList(LeaveAllSubDocuments(doc, 1)) {}
  ~LeftSubDocuments() { RestoreSubDocuments(fDoc, fList); }
  LeftSubDocuments(const LeftSubDocuments&) = delete;
  LeftSubDocuments& operator=(const LeftSubDocuments&) = delete;

 private:
  StyledDoc fDoc;
  RecordArray fList;
};

// Mode 0 draws nothing, though the callers have already invalidated the layout. Mode 1 is passed
// on as 5, other modes unchanged.
void RedrawFrom(StyledDoc doc, int32_t from, int16_t drawMode) {
  if (drawMode == 0) return;
  RedisplayStyledDoc(doc, from, DocRecord(doc)->textLength, drawMode == 1 ? 5 : drawMode);
}

}  // namespace

int32_t CountExclusionRects(StyledDoc doc) {
  RectShape area = DocRecord(doc)->exclusionArea;
  return IsRectShapeEmpty(area) ? 0 : CountShapeRects(area);
}

void GetExclusionRect(StyledDoc doc, int16_t n, int16_t scrolled, int16_t scaled,
                      LongRect* destination) {
  GetDocShapeRect(doc, DocRecord(doc)->exclusionArea, n, scrolled, scaled, destination);
}

// Finds where text near the rectangle begins and invalidates the layout from there to the end.
// Callers use the result as the start of their redraw. When no block comes near, the layout is
// kept, the text bounds are updated and the text length is returned, which makes the redraw range
// empty.
int32_t FirstOffsetNearRect(StyledDoc doc, const LongRect* rect) {
  LeftSubDocuments left(doc);
  StyledDocRecord* d = DocRecord(doc);
  d->device.clipCache.invalid |= 0x4;
  LongRect grown = *rect;
  InsetLongRect(&grown, -16, -16);
  RecordArray blocks = d->textBlocks;
  LongRect seen{};
  bool set = false;
  for (int32_t i = 0; i < blocks->count; ++i) {
    const TextBlock& b = BlocksOf(blocks)[i];
    if (!set) {
      seen = b.bounds;
      set = true;
    } else {
      // The inclusive union is needed here: a block with height but no width still moves the
      // bottom edge down, where UnionLongRects would ignore it.
      UnionLongRectsInclusive(seen, b.bounds, &seen);
    }
    LongRect overlap;
    // The bottom test also stops at text that reaches the rectangle's level without overlapping it
    // sideways. A block already marked for relayout stops the search too, since its bounds can't
    // be relied on.
    if ((b.flags & kBlockRelayout) != 0 || SectLongRects(&seen, &grown, &overlap) ||
        seen.bottom >= grown.top) {
      // Starts one block early. With rect->top at 100 the grown top is 84; for blocks ending at
      // 40, 80 and 120 the third one stops the loop and the start of the second is returned.
      int32_t result = i > 0 ? BlocksOf(blocks)[i - 1].start : b.start;
      InvalidateLayoutFrom(doc, result, DocRecord(doc)->textLength);
      return result;
    }
  }
  UpdateTextBounds(doc, 0);
  return DocRecord(doc)->textLength;
}

// The new rectangle becomes number n + 1, so 0 puts it first. In an empty area n is ignored and
// SetRectShape overwrites the placeholder record; inserting instead would keep that empty record
// as a rectangle.
void InsertExclusionRect(StyledDoc doc, const LongRect* rect, int16_t n, intptr_t reference,
                         int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  SyncExclusionRefs(doc);
  if (IsRectShapeEmpty(d->exclusionArea)) {
    SetRectShape(d->exclusionArea, rect);
    ResizeRecordArray(d->exclusionRefs, 0);
    n = 0;
  } else {
    auto* slot = static_cast<LongRect*>(InsertRecords(d->exclusionArea, n + 1, 1));
    *slot = *rect;
    UnlockRecordArray(d->exclusionArea);
    // Anchors name rectangles by number, so those behind the insertion move up by one. Inserting
    // after 1 turns an anchor on 2 into one on 3, while an anchor on 1 stays.
    for (int32_t i = 0; i < d->anchors->count; ++i) {
      Anchor a = AnchorAt(d->anchors, i);
      if (a.number > n) SetAnchorNumber(d->anchors, i, int16_t(a.number + 1));
    }
  }
  auto* ref = static_cast<intptr_t*>(InsertRecords(d->exclusionRefs, n, 1));
  *ref = reference;
  UnlockRecordArray(d->exclusionRefs);
  d->device.clipCache.invalid |= 0x4;
  // ExclusionSpansForLine tests the bounds before the single rectangles, so they have to include
  // the new one before text is laid out again.
  RecomputeShapeBounds(d->exclusionArea);
  int32_t f = FirstOffsetNearRect(doc, rect);
  RedrawFrom(doc, f, drawMode);
  ++DocRecord(doc)->changeCount;
}

// Removing the last rectangle resets area, references and anchors together and invalidates the
// whole text. Otherwise the layout is invalidated just from the text near the removed rectangle.
void DeleteExclusionRect(StyledDoc doc, int16_t n, int16_t drawMode) {
  LeftSubDocuments left(doc);
  StyledDocRecord* d = DocRecord(doc);
  int32_t f = 0;
  if (CountExclusionRects(doc) <= 1) {
    if ((d->stateFlags & kStatePositionedItems) != 0) DisposePositionedItems(doc);
    SetRectShape(d->exclusionArea, nullptr);
    ResizeRecordArray(d->exclusionRefs, 0);
    ResizeRecordArray(d->anchors, 0);
    InvalidateLayoutFrom(doc, 0, d->textLength);
  } else {
    // A copy, because the item's procedure and the search for nearby text both need the rectangle,
    // the latter after its record is gone.
    LongRect removed = GetShapeRect(d->exclusionArea, n);
    if (PositionedItem* item = ItemOf(doc, n - 1)) {
      LongPoint minus{-d->drawScroll.v, -d->drawScroll.h};
      // Verb 3 makes the item give up its object. It has to run before the item's record array is
      // disposed of.
      item->proc(doc, item, &removed, &minus, 3);
      DisposeLockedRecordArray(reinterpret_cast<RecordArray>(Refs(doc)[n - 1]));
      Refs(doc)[n - 1] = 0;
    }
    SyncExclusionRefs(doc);
    DeleteRecords(d->exclusionArea, n, 1);
    DeleteRecords(d->exclusionRefs, n - 1, 1);
    RecomputeShapeBounds(d->exclusionArea);
    f = FirstOffsetNearRect(doc, &removed);
    d = DocRecord(doc);
    for (int32_t i = 0; i < d->anchors->count;) {
      Anchor a = AnchorAt(d->anchors, i);
      if (a.number == n) {
        // The next record slides into position i, so i is not advanced; stepping on would skip it.
        DeleteRecords(d->anchors, i, 1);
        continue;
      }
      if (a.number > n) SetAnchorNumber(d->anchors, i, int16_t(a.number - 1));
      ++i;
    }
  }
  d->device.clipCache.invalid |= 0x4;
  RecomputeShapeBounds(d->exclusionArea);
  RedrawFrom(doc, f, drawMode);
  ++DocRecord(doc)->changeCount;
}

// Gives -1 when the rectangle has no anchor and also while a sub-document is active. With several
// anchors on one rectangle the first in the array is given.
int32_t GetExclusionRectAnchor(StyledDoc doc, int16_t n) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc != nullptr) return -1;
  for (int32_t i = 0; i < d->anchors->count; ++i) {
    Anchor a = AnchorAt(d->anchors, i);
    if (a.number == n) return a.offset;
  }
  return -1;
}

// Text near both the old and the new place must flow again, so the search runs once for each and
// the smaller offset starts the redraw. The number stays the same, so references and anchors need
// no change.
void ReplaceExclusionRect(StyledDoc doc, const LongRect* rect, int16_t n, int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t anchor = GetExclusionRectAnchor(doc, n);
  LongRect old = GetShapeRect(d->exclusionArea, n);
  int32_t e = FirstOffsetNearRect(doc, &old);
  d = DocRecord(doc);
  SetShapeRect(d->exclusionArea, n, *rect);
  int32_t g = std::min(e, FirstOffsetNearRect(doc, rect));
  d = DocRecord(doc);
  // The rectangle blocks lines from its anchor on, which may lie before either place. With 120 and
  // 80 from the searches and an anchor at 60, drawing starts at 60.
  if (anchor != -1) {
    InvalidateLayoutFrom(doc, anchor, d->textLength);
    g = std::min(g, anchor);
  }
  d->device.clipCache.invalid |= 0x4;
  RecomputeShapeBounds(d->exclusionArea);
  RedrawFrom(doc, g, drawMode);
  ++DocRecord(doc)->changeCount;
}

intptr_t GetExclusionRectRef(StyledDoc doc, int16_t n) {
  SyncExclusionRefs(doc);
  StyledDocRecord* d = DocRecord(doc);
  if (n < 1 || n > d->exclusionRefs->count) return 0;
  return Refs(doc)[n - 1];
}

// Inserts behind the records with the same or a smaller offset, which keeps the array ordered:
// adding 9 to offsets 5, 9, 12 puts it at index 2.
void AddExclusionAnchor(StyledDoc doc, int32_t offset, int16_t number) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t at = 0;
  while (at < d->anchors->count && AnchorAt(d->anchors, at).offset <= offset) ++at;
  uint8_t* p = static_cast<uint8_t*>(InsertRecords(d->anchors, at, 1));
  std::memcpy(p, &offset, 4);
  std::memcpy(p + 4, &number, 2);
  UnlockRecordArray(d->anchors);
}

// Collects the parts of a line blocked by exclusions, ordered by left edge, and narrows the line
// where an end is too small for text of width w. k is the text offset the anchors are compared
// with. The early returns of 0 leave result and nearestBottom untouched, so a caller must check
// the count first.
int32_t ExclusionSpansForLine(StyledDoc doc, LongRect* line, int32_t w, int32_t* nearestBottom,
                              int32_t k, uint16_t lineFlags, RecordArray result) {
  StyledDocRecord* d = DocRecord(doc);
  RectShape area = d->exclusionArea;
  if (d->currentSubDoc != nullptr || IsRectShapeEmpty(area)) return 0;
  LongRect bounds;
  GetRectShapeBounds(area, &bounds);
  const bool fullWidth = (lineFlags & 0x2000) != 0;
  if (fullWidth) {
    bounds.left = -16000;
    bounds.right = 16000;
  }
  LongRect overlap;
  if (!SectLongRects(&bounds, line, &overlap)) return 0;
  ResizeRecordArray(result, 1);
  // An end marker whose left edge lies one past the line's right edge. It stays behind the spans,
  // at index spans.
  RecordsOf<LongRect>(result)[0] = LongRect{0x7FFFFFFF - line->top, line->right + 1, 0, 0};
  *nearestBottom = 0x7FFFFFFF - line->top;
  int32_t spans = 0;
  int32_t n = CountShapeRects(area);
  for (int32_t f = 1; f <= n; ++f) {
    LongRect r = GetShapeRect(area, f);
    if (fullWidth) {
      r.left = -32000;
      r.right = 32000;
    }
    LongRect o;
    if (!SectLongRects(&r, line, &o)) continue;
    bool later = false;
    for (int32_t i = 0; i < d->anchors->count; ++i) {
      Anchor a = AnchorAt(d->anchors, i);
      // A rectangle anchored in text after k does not block this line yet.
      if (a.number == f && a.offset > k) later = true;
    }
    if (later) continue;
    *nearestBottom = std::min(*nearestBottom, r.bottom);
    if (o.left - line->left < w) line->left = std::max(line->left, o.right);
    if (line->right - o.right < w) line->right = std::min(line->right, o.left);
    LongRect* list = RecordsOf<LongRect>(result);
    bool merged = false;
    for (int32_t i = 0; i < spans; ++i) {
      // Spans also join when the gap between them is under w: with w 36, 100..200 and 220..300
      // become 100..300.
      if (AbsLong(list[i].left - o.right) < w || AbsLong(list[i].right - o.left) < w ||
          (o.left < list[i].right && o.right > list[i].left)) {
        UnionLongRects(list[i], o, &list[i]);
        merged = true;
        break;
      }
    }
    if (!merged) {
      // The new span takes the marker's place and the marker moves to the appended record. The
      // list pointer is fetched again for the next rectangle, as the array has grown.
      LongRect sentinel = list[spans];
      list[spans] = o;
      auto* next = static_cast<LongRect*>(AppendRecords(result, 1, 0));
      *next = sentinel;
      UnlockRecordArray(result);
      ++spans;
    }
  }
  LongRect* list = RecordsOf<LongRect>(result);
  for (bool swapped = true; swapped;) {
    swapped = false;
    // Stops at the last span, so the marker is not sorted in.
    for (int32_t i = 0; i + 1 < spans; ++i) {
      if (list[i + 1].left < list[i].left) {
        std::swap(list[i], list[i + 1]);
        swapped = true;
      }
    }
  }
  return spans;
}

// ---- positioned items ---------------------------------------------------------------------------------

void GetPositionedItemRects(const PositionedItem* item, StyledDoc doc, const LongRect* exclusion,
                            LongRect* outer, LongRect* content, LongRect* inner) {
  StyledDocRecord* d = DocRecord(doc);
  // Moves the item so that inner's top left lands on the exclusion's, less the scroll offset. With
  // inner.left 100, exclusion left 150 and scroll 20 the shift is 30, giving 130; outer moves by
  // the same amount.
  int32_t dh = exclusion->left - d->drawScroll.h - item->inner.left;
  int32_t dv = exclusion->top - d->drawScroll.v - item->inner.top;
  LongRect o = item->outer;
  LongRect i = item->inner;
  OffsetLongRect(&o, dh, dv);
  OffsetLongRect(&i, dh, dv);
  // Bits 16..23 of the flags hold the margin between inner and content: 0x080000 means 8 on each
  // side.
  int32_t margin = int32_t((item->flags >> 16) & 0xFF);
  LongRect c = i;
  InsetLongRect(&c, margin, margin);
  if (outer != nullptr) *outer = o;
  if (content != nullptr) *content = c;
  if (inner != nullptr) *inner = i;
}

void DefaultPositionedItemProc(StyledDoc doc, PositionedItem* item, const LongRect* exclusion,
                               const LongPoint* offset, int16_t verb) {
  StyledDocRecord* d = DocRecord(doc);
  // Release needs no rectangle, so it is handled before the test for a null exclusion.
  if (verb == 3) {
    // Only an object this session made is released; an item read back carries the stored
    // number of its object, which never names a live object.
    if (item->external == 0 && item->object != nullptr) {
      RecordArray object = item->object;
      item->object = nullptr;
      if (--RecordsOf<EmbeddedObject>(object)->useCount <= 0) DisposeEmbeddedObjectRecord(doc, object);
    }
    return;
  }
  if (exclusion == nullptr) return;
  // Verb 2 is an update: it has work only for an item with a pending redraw (0x4) or a frame to
  // show (0x2).
  if (verb == 2 && (item->flags & 0x2) == 0 && (item->flags & 0x4) == 0) return;
  DrawingDevice* device = d->globals->currentDevice != nullptr ? d->globals->currentDevice : &d->device;
  LongRect outer, content, inner;
  GetPositionedItemRects(item, doc, exclusion, &outer, &content, &inner);
  // The item's rectangles (placed less the scroll offset) in the port: moved by its origin.
  (void)offset;
  for (LongRect* r : {&outer, &content, &inner}) OffsetLongRect(r, d->device.origin.h, d->device.origin.v);
  if (verb == 1 || (verb == 2 && (item->flags & 0x4) != 0)) {
    LongRect visible;
    GetRectShapeBounds(d->visibleArea, &visible);
    LongRect grown = inner;
    InsetLongRect(&grown, -8, -8);
    LongRect meet;
    if (item->external == 0 && (IsRectShapeEmpty(d->visibleArea) || SectLongRects(&grown, &visible, &meet))) {
      uint32_t background = PackRGB(d->background);
      uint32_t fill = (item->flags & 0x400) == 0 ? (item->fillColor & 0xFFFFFF) : background;
      RegionHandle saved = ClipToLongRect(device, inner, IsRectShapeEmpty(d->visibleArea) ? nullptr : &visible);
      PaintColorShape(device, inner, 0, 0, background);
      if (fill != background) PaintColorShape(device, outer, 0, 0, fill);
      if (item->object != nullptr) {
        const int32_t type = RecordsOf<EmbeddedObject>(item->object)->typeWord & 0xFFFF;
        DefaultEmbeddedObjectProc(doc, item->object, type, 1, 0, &outer, 0);
      } else {
        // No live object (an item read back): a placeholder frame stands in for it.
        FrameColorRect(device, content, 0x808080, 1);
      }
      LongRect box;
      if (item->borderWord != 0 && SectLongRects(&outer, &inner, &box))
        DrawBorderBox(device, item->borderWord, 0, 0, box, 0, 1);
      RestoreDeviceClip(device, saved);
      // The pending mark is cleared only after real drawing, so an item out of view keeps it for a
      // later update.
      item->flags &= ~0x4u;
    }
  }
  if ((item->flags & 0x2) != 0) FrameColorRect(device, inner, 0x400000, 2);
}

// Moves the item sideways only. For a page 0..600 and an item 200 wide, free is 400: flag 0x100
// centres it at 200, 0x200 puts it at 400, and 0x80 alone at 0. An item wider than the page makes
// free negative and sticks out on the left when centred.
void AlignPositionedItem(StyledDoc doc, PositionedItem* item) {
  StyledDocRecord* d = DocRecord(doc);
  if ((item->flags & 0x380) == 0) return;
  LongRect b;
  GetRectShapeBounds(d->pageArea, &b);
  if ((d->info.flags & 0x40000000) != 0) {
    b.left += d->info.margins[1].left;
    b.right -= d->info.margins[1].right;
  }
  int32_t free = b.Width() - item->inner.Width();
  int32_t target = b.left + ((item->flags & 0x100) != 0 ? free / 2 : (item->flags & 0x200) != 0 ? free : 0);
  int32_t dh = target - item->inner.left;
  OffsetLongRect(&item->inner, dh, 0);
  OffsetLongRect(&item->outer, dh, 0);
}

void RealignPositionedItems(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->stateFlags & kStatePositionedItems) == 0) return;
  int32_t n = std::min(CountExclusionRects(doc), d->exclusionRefs->count);
  for (int32_t i = 0; i < n; ++i) {
    PositionedItem* item = ItemOf(doc, i);
    if (item == nullptr || (item->flags & 0x380) == 0) continue;
    AlignPositionedItem(doc, item);
    LongRect inner = item->inner;
    // The exclusion takes over the item's inner rectangle, top included, so text flows around the
    // new place. Mode 0 suppresses drawing, but the layout is still invalidated and the change
    // count raised for each item.
    ReplaceExclusionRect(doc, &inner, int16_t(i + 1), 0);
  }
}

// Leaves the sub-documents before preparing the port, so the items are drawn in the main
// document's state. The preparePort call at the end follows the PreparePortForDoc here; a new
// early return between them would skip it.
void DrawPositionedItems(StyledDoc doc, int16_t verb) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->stateFlags & kStatePositionedItems) == 0) return;
  LeftSubDocuments left(doc);
  PreparePortForDoc(doc);
  d = DocRecord(doc);
  LongPoint minus{-d->drawScroll.v, -d->drawScroll.h};
  int32_t n = std::min(CountExclusionRects(doc), d->exclusionRefs->count);
  for (int32_t i = 0; i < n; ++i) {
    PositionedItem* item = ItemOf(doc, i);
    if (item == nullptr || item->proc == nullptr) continue;
    LongRect r = GetShapeRect(d->exclusionArea, i + 1);
    item->proc(doc, item, &r, &minus, verb);
  }
  d->hooks.preparePort(doc, 1);
}
