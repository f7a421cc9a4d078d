// The drawing side of a document's device: the prepare-port hook that brackets every drawing and
// measuring path, the document clip (visible area, page area, exclusion area and the device's
// update region), drawing bands, erasing and scrolling pixels, regions made from shapes, the
// small primitives that borders, rules and embedded objects draw with, colour packing, and the
// pages under a point.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/TextUtils.h"
#include "textengine/Layout.h"

namespace {

// One level of the prepare-port hook.
struct SavedPortState {
  // The globals' currentDevice as it was before this level, put back on exit; it need not be the
  // device whose stack holds this record.
  DrawingDevice* device;
  // The port that was current on entry. The clip, pen, text and colour fields below are read from
  // the port being prepared, which may be a different one.
  CStyledTextPort* port;
  // Owned by the record: made on entry, and disposed either by the matching exit or by
  // DisposeDeviceStates.
  RegionHandle clip;
  LongPoint origin;
  LongPoint penLocation;
  LongPoint penSize;
  int16_t penMode;
  uint8_t penPattern[8];
  int16_t textMode;
  int16_t textFont;
  int16_t textFace;
  int16_t textSize;
  RGBColor fore;
  RGBColor back;
};

// The device's own port wins, then the current port, then the measuring port; the result is null
// only when all three are.
CStyledTextPort* DevicePort(const DrawingDevice* device, StyledTextGlobals* g) {
  if (device != nullptr && device->port != nullptr) return device->port;
  return GetCurrentTextPort() != nullptr ? GetCurrentTextPort() : g->measuringPort;
}

// What to add to a document position to place it on the device. With an origin of 10 and a scroll
// of 200 the offset is -190, so a line at 250 lands at 60.
LongPoint DrawingOffset(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  return LongPoint{d->device.origin.v - d->drawScroll.v, d->device.origin.h - d->drawScroll.h};
}

// Red sits in the low byte. Multiplying by 257 repeats the byte in both halves, so 0xFF becomes
// 0xFFFF and 0x80 becomes 0x8080. Bits 24 and up are ignored, which leaves them free for flags
// such as the one DrawColorLine tests.
RGBColor Unpack(uint32_t packed) {
  return RGBColor{uint16_t((packed & 0xFF) * 257), uint16_t(((packed >> 8) & 0xFF) * 257),
                  uint16_t(((packed >> 16) & 0xFF) * 257)};
}

void Segment(RecordArray list, const LongPoint& from, const LongPoint& to) {
  // A line list: an 8-byte header (design width, design height, a word, the point count) and
  // 16-byte segments of two long points.
  if (list->count < 8) {
    // A new list gets a zeroed header. Only the point count is kept up here; DrawScaledPolyline
    // draws nothing while the design width or height is still zero.
    ResizeRecordArray(list, 8);
    std::memset(list->records, 0, 8);
  }
  int16_t points = 0;
  std::memcpy(&points, list->records + 6, 2);
  // Each segment stores both of its ends, so the count grows by two even where one segment starts
  // at the end of the last.
  points = int16_t(points + 2);
  std::memcpy(list->records + 6, &points, 2);
  int32_t at = list->count;
  // The old count is the byte offset of the new segment. The records pointer is read again after
  // the resize instead of being kept across it.
  ResizeRecordArray(list, at + 16);
  int32_t values[4] = {from.v, from.h, to.v, to.h};
  std::memcpy(list->records + at, values, 16);
}

}  // namespace

// The saved-state stack has to be created with this record size, because the code below indexes it
// as an array of SavedPortState.
uint16_t SavedPortStateSize() { return uint16_t(sizeof(SavedPortState)); }

// Drops the saved levels without restoring any of them: it frees the clip regions they own and
// empties the stack, but keeps the stack itself for later use.
void DisposeDeviceStates(DrawingDevice* device) {
  RecordArray stack = device->savedStates;
  if (stack == nullptr) return;
  CStyledTextPort* port = device->port != nullptr ? device->port : device->measuringPort;
  for (int32_t i = 0; i < stack->count; ++i) {
    SavedPortState& s = RecordsOf<SavedPortState>(stack)[i];
    if (port != nullptr && s.clip != nullptr) port->DisposeRegion(s.clip);
    s.clip = nullptr;
  }
  ResizeRecordArray(stack, 0);
}

// ---- the prepare-port hook --------------------------------------------------------------------

void DefaultPreparePortHook(StyledDoc doc, int16_t verb) {
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  DrawingDevice* device = &d->device;
  RecordArray stack = device->savedStates;
  // Without a stack both verbs do nothing, so an entry and its exit still match.
  if (stack == nullptr) return;
  // The port is worked out afresh on entry and on exit. For a device with no port of its own, the
  // exit finds the same port only because the entry made it current, so code between the two must
  // leave that port current.
  CStyledTextPort* port = DevicePort(device, g);
  if (verb == 0) {
    // Must be read before the append below, which makes the count nonzero.
    const bool outermost = stack->count == 0;
    SavedPortState s{};
    s.device = g->currentDevice;
    s.port = GetCurrentTextPort();
    s.clip = port->NewRegion();
    port->GetClip(s.clip);
    s.origin = port->GetOrigin();
    s.penLocation = port->GetPen();
    s.penSize = port->GetPenSize();
    s.penMode = port->GetPenMode();
    std::memcpy(s.penPattern, port->GetPenPattern(), 8);
    s.textMode = port->GetTextMode();
    s.textFont = port->GetTextFont();
    s.textFace = port->GetTextFace();
    s.textSize = port->GetTextSize();
    s.fore = port->GetForeColor();
    s.back = port->GetBackColor();
    auto* slot = static_cast<SavedPortState*>(AppendRecords(stack, 1, 0));
    *slot = s;
    UnlockRecordArray(stack);
    g->currentDevice = device;
    SetCurrentTextPort(port);
    // Only the outermost entry records the clip the port came with. A nested entry may find the
    // clip already narrowed by SetDocumentClip, and recording that would shrink every later
    // document clip that is intersected with savedClip.
    if ((d->attributes & 0x200) == 0 && outermost && device->savedClip != nullptr) port->GetClip(device->savedClip);
    // With this flag the device's background is set even when it is the default one; otherwise a
    // default background leaves the port's own colour in place.
    if ((d->info.flags & 0x10000000) != 0) {
      port->SetBackColor(device->background);
    } else if (!IsDefaultBackgroundColor(g, device->background)) {
      port->SetBackColor(device->background);
    }
    return;
  }
  // An exit with nothing on the stack is ignored, as is any verb other than 0 and 1.
  if (verb != 1 || stack->count == 0) return;
  // Copied out by value, since the next line removes the record from the stack.
  SavedPortState s = RecordsOf<SavedPortState>(stack)[stack->count - 1];
  ResizeRecordArray(stack, stack->count - 1);
  g->currentDevice = s.device;
  // The origin goes back before the clip, so the clip is set under the same origin it was read
  // under.
  port->SetOrigin(s.origin);
  port->SetClip(s.clip);
  port->DisposeRegion(s.clip);
  // MoveTo and SetPenSize take the horizontal value first, while LongPoint stores the vertical one
  // first.
  port->MoveTo(s.penLocation.h, s.penLocation.v);
  port->SetPenSize(int16_t(s.penSize.h), int16_t(s.penSize.v));
  port->SetPenMode(s.penMode);
  port->SetPenPattern(s.penPattern);
  port->SetTextMode(s.textMode);
  port->SetTextFont(s.textFont);
  port->SetTextFace(s.textFace);
  port->SetTextSize(s.textSize);
  port->SetForeColor(s.fore);
  port->SetBackColor(s.back);
  // Done last, once the prepared port has all its settings back; the port made current here may be
  // another one.
  SetCurrentTextPort(s.port);
}

// Opens a level on the saved-state stack; the caller has to close it by calling the same hook with
// verb 1.
void PreparePortForDoc(StyledDoc doc) { DocRecord(doc)->hooks.preparePort(doc, 0); }

void PreparePortForDoc(StyledDoc doc, const DrawingDevice* device, SubDocHandle, int16_t clipFlag) {
  (void)device;
  // The hook has to run before the clip is set: the outermost entry is what fills savedClip, and
  // SetDocumentClip intersects with it.
  DocRecord(doc)->hooks.preparePort(doc, 0);
  if (clipFlag != 0) SetDocumentClip(doc, 0, nullptr);
}

// ---- pages ------------------------------------------------------------------------------------

int32_t PageIndexAtPoint(StyledDoc doc, const LongPoint& point, LongPoint* step) {
  // Returns the index of the first page of the repetition holding the point, and in step the
  // distance of that repetition from the first one. With pages 700 high, a gap of 20 and two
  // rectangles in the page area, a point 1500 below the top gives repetition 1500 / 720 = 2, a
  // step of 1440 and page index 4.
  StyledDocRecord* d = DocRecord(doc);
  if (step != nullptr) *step = LongPoint{0, 0};
  if ((d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) == 0 || IsRectShapeEmpty(d->pageArea)) return 0;
  LongRect b;
  GetRectShapeBounds(d->pageArea, &b);
  int32_t n = std::max(1, CountShapeRects(d->pageArea));
  int32_t r = 0;
  // Repeating down takes precedence when both flags are set.
  if ((d->info.flags & kInfoRepeatDown) != 0) {
    // The pitch is kept at 1 or more so that an empty height or a negative gap cannot lead to a
    // division by zero. The gap after a page counts as part of that page.
    int32_t pitch = std::max(1, b.Height() + d->info.vRepeatGap);
    r = std::max(0, (point.v - b.top) / pitch);
    if (step != nullptr) step->v = r * pitch;
  } else {
    int32_t pitch = std::max(1, b.Width() + d->info.hRepeatGap);
    // A point before the first page is treated as being on it.
    r = std::max(0, (point.h - b.left) / pitch);
    if (step != nullptr) step->h = r * pitch;
  }
  return r * n;
}

int16_t CountPagesNeeded(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) == 0) return 1;
  // The last position covered by text, hence the -1: with a pitch of 720, a top of 0 and no extra
  // height, text ending at 720 needs one page and text ending at 721 needs two.
  LongPoint p{d->textBounds.bottom + d->info.extraPageHeight - 1, d->textBounds.right - 1};
  int32_t n = std::max(1, CountShapeRects(d->pageArea));
  int32_t index = PageIndexAtPoint(doc, p, nullptr);
  // The repetition under the point counts as many pages as the page area has rectangles.
  return int16_t(std::clamp(index + n, 1, 0x7FFF) / (n > 1 ? 1 : 1));
}

// In start and end, v holds a zero-based page index and h a vertical position on that page, not a
// horizontal one. Either may be null, which leaves that side unlimited within the pages covered.
void ErasePagesBetween(StyledDoc doc, const ScaleRecord* scale, const LongPoint* offset, const LongPoint* start,
                       const LongPoint* end) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t n = CountShapeRects(d->pageArea);
  const bool repeating = (d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) != 0;
  LongRect visible;
  GetRectShapeBounds(d->visibleArea, &visible);
  int32_t first = start != nullptr ? start->v : 0;
  // The range is inclusive. With no end given, a repeating area runs n pages past the first, so n
  // = 1 starting at page 3 covers pages 3 and 4.
  int32_t last = end != nullptr ? end->v : (repeating ? n + first : n - 1);
  if (n == 0) {
    // No page area: the visible area is the page.
    n = 1;
    last = 0;
  }
  bool erased = false;
  for (int32_t page = start != nullptr ? start->v : 0; page <= last; ++page) {
    LongRect r;
    if (CountShapeRects(d->pageArea) == 0 || (d->info.flags & 0x10000000) != 0) {
      r = visible;
      LongPoint o = offset != nullptr ? *offset : LongPoint{};
      // The visible area is in device pixels, so the offset is taken off here because the erase
      // hook receives the same offset along with the rectangle.
      OffsetLongRect(&r, -o.h, -o.v);
    } else {
      LongPoint repeat{0, 0};
      int16_t k = PageRepeatOffset(doc, page, &repeat);
      // Shape rectangles are numbered from 1. With two rectangles, k = 5 picks number 5 % 2 + 1 =
      // 2.
      r = GetShapeRect(d->pageArea, (k % CountShapeRects(d->pageArea)) + 1);
      if ((d->info.flags & kInfoFixedSize) != 0) {
        OffsetLongRect(&r, repeat.h, repeat.v);
      } else {
        int32_t vOffset = offset != nullptr ? offset->v : 0;
        // A page without a fixed size is stretched to the end of the text or to 8 past the visible
        // bottom, whichever is lower. A visible bottom of 600 with an offset of -200 gives 808, so
        // the space below short text is erased too.
        r.bottom = std::max(d->textBounds.bottom, visible.bottom + 8 - vOffset);
      }
    }
    if (start != nullptr && page == start->v) r.top = std::max(r.top, start->h);
    if (end != nullptr && page == end->v) r.bottom = std::min(r.bottom, end->h);
    // Trimming to start and end can leave nothing of a page; such a page makes no hook call.
    if (r.top < r.bottom) {
      d->hooks.erase(doc, int16_t(page + 1), &r, scale, offset, 0, nullptr);
      // The record is looked up again after each hook call instead of relying on d across it. This
      // second call passes the document's own scale, not the caller's.
      DocRecord(doc)->hooks.erase(doc, int16_t(page + 1), &r, &DocRecord(doc)->scale, offset, 2, nullptr);
      erased = true;
    }
    d = DocRecord(doc);
    // Without repetition the page area's last rectangle ends the loop, even if end names a later
    // page. With no rectangles at all, the loop stops after its first pass.
    if (!repeating && page >= CountShapeRects(d->pageArea) - 1) break;
    // Repeating pages have no natural end, so a distant end is cut off after page first + 65.
    if (repeating && page > first + 64) break;
  }
  // The closing call, with page 0 and no rectangle, is made only if some page was actually erased.
  if (erased) DocRecord(doc)->hooks.erase(doc, 0, nullptr, scale, offset, 1, nullptr);
}

// ---- regions and the document clip ------------------------------------------------------------

void RectShapeToRegion(CStyledTextPort* port, RectShape shape, int32_t dh, int32_t dv, const ScaleRecord* scale,
                       int16_t inset, const LongRect* limit, RegionHandle region) {
  // The region is emptied first, so a null or empty shape yields an empty region and not the
  // previous contents.
  port->SetRegionToRect(region, LongRect{});
  if (shape == nullptr || IsRectShapeEmpty(shape)) return;
  int32_t n = CountShapeRects(shape);
  RegionHandle piece = port->NewRegion();
  LongPoint offset{dv, dh};
  // A shape that is not empty but counts no rectangles still gets one pass, asking for rectangle
  // 0.
  for (int32_t i = 1; i <= std::max<int32_t>(1, n); ++i) {
    LongRect r = GetShapeRect(shape, n == 0 ? 0 : i);
    // The limit is applied before mapping, so it must be in the shape's own units.
    if (limit != nullptr && !SectLongRects(&r, limit, &r)) continue;
    // A scale code of 0 means no magnification, and the rectangle is only shifted.
    if (scale != nullptr && scale->code != 0) {
      CopyMappedLongRect(scale, r, &r, &offset);
    } else {
      OffsetLongRect(&r, dh, dv);
    }
    // Inset after mapping, so the amount is in device units and does not change with the
    // magnification.
    InsetLongRect(&r, inset, inset);
    port->SetRegionToRect(piece, r);
    port->UnionRegions(region, piece, region);
  }
  port->DisposeRegion(piece);
}

// Tells whether the document clip has to be rebuilt. When store is nonzero it also records the
// present state as current, so such a caller must rebuild at once. The exclusion area is not
// compared, and the other two areas only by their bounds; changes beyond that need the invalid
// mark set.
bool CheckClipCache(StyledDoc doc, int16_t store) {
  StyledDocRecord* d = DocRecord(doc);
  ClipCache& c = d->device.clipCache;
  LongRect page;
  LongRect visible;
  GetRectShapeBounds(d->pageArea, &page);
  GetRectShapeBounds(d->visibleArea, &visible);
  bool changed = c.invalid != 0 || c.code != d->device.lastScale.code || !(c.scroll == d->drawScroll) ||
                 !(c.origin == d->device.origin) || !(c.visibleBounds == visible) ||
                 ((d->info.flags & kInfoGrows) == 0 && !(c.pageBounds == page));
  if (store != 0) {
    c.code = d->device.lastScale.code;
    c.scroll = d->drawScroll;
    c.origin = d->device.origin;
    c.visibleBounds = visible;
    c.pageBounds = page;
    c.invalid = 0;
  }
  return changed;
}

// Narrows the region to the page less its insets. The insets are taken off in document units
// before the mapping, so they scale with the page; the hook is given the page number counted from
// 1.
void IntersectPageMargins(StyledDoc doc, int32_t page, const LongRect& pageRect, const ScaleRecord* scale,
                          const LongPoint& offset, RegionHandle region) {
  StyledDocRecord* d = DocRecord(doc);
  LongRect insets{};
  d->hooks.pageInsets(doc, int16_t(page + 1), &insets);
  // With no insets the region is left exactly as it came.
  if (insets.top == 0 && insets.left == 0 && insets.bottom == 0 && insets.right == 0) return;
  const LongRect inside{pageRect.top + insets.top, pageRect.left + insets.left, pageRect.bottom - insets.bottom,
                        pageRect.right - insets.right};
  LongRect r;
  CopyMappedLongRect(scale, inside, &r, &offset);
  CStyledTextPort* port = DevicePort(&d->device, d->globals);
  RegionHandle margins = port->NewRegion();
  port->SetRegionToRect(margins, r);
  port->IntersectRegions(region, margins, region);
  port->DisposeRegion(margins);
}

// Without repetition the whole page area is mapped once. With repetition only the pages from the
// one under the visible top-left to the last one that can show are added, so the work does not
// grow with the document's length.
void PageAreaRegion(StyledDoc doc, const ScaleRecord* scale, RegionHandle region) {
  StyledDocRecord* d = DocRecord(doc);
  CStyledTextPort* port = DevicePort(&d->device, d->globals);
  LongPoint offset = DrawingOffset(doc);
  if ((d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) == 0) {
    RectShapeToRegion(port, d->pageArea, offset.h, offset.v, scale, 0, nullptr, region);
    return;
  }
  port->SetRegionToRect(region, LongRect{});
  LongRect visible;
  GetRectShapeBounds(d->visibleArea, &visible);
  // The page under the visible top-left is found in document units: the visible bounds are
  // device pixels, which a magnification puts nearer together than the pages they show.
  LongPoint topLeft{visible.top, visible.left};
  if (scale != nullptr && scale->code != 0) {
    ScaleRecord inverse = *scale;
    // Negating the code gives the opposite mapping, from device pixels back to document units.
    inverse.code = -inverse.code;
    MapPointThroughScale(inverse, nullptr, &topLeft);
  }
  // The offset comes off after the magnification is undone; the other order would find a different
  // page whenever both are in effect.
  topLeft.v -= offset.v;
  topLeft.h -= offset.h;
  LongPoint step{0, 0};
  int32_t page = PageIndexAtPoint(doc, topLeft, &step);
  int32_t n = std::max(1, CountShapeRects(d->pageArea));
  RegionHandle piece = port->NewRegion();
  for (int32_t k = 0; k < 64; ++k) {
    LongPoint repeat{0, 0};
    // Page indexes count rectangles, so stepping by n moves on one whole repetition at a time.
    PageRepeatOffset(doc, page + k * n, &repeat);
    LongRect bounds;
    GetRectShapeBounds(d->pageArea, &bounds);
    OffsetLongRect(&bounds, repeat.h, repeat.v);
    LongRect shown;
    CopyMappedLongRect(scale, bounds, &shown, &offset);
    // Repetitions only move down or to the right, so the first one that starts past the visible
    // area ends the search.
    if (shown.top > visible.bottom || shown.left > visible.right) break;
    RectShapeToRegion(port, d->pageArea, repeat.h + offset.h, repeat.v + offset.v, scale, 0, nullptr, piece);
    // Only with a single rectangle are the bounds the page itself; with several they span all of
    // them, and the insets would be applied to the wrong edges.
    if (CountShapeRects(d->pageArea) == 1) IntersectPageMargins(doc, page + k * n, bounds, scale, offset, piece);
    port->UnionRegions(region, piece, region);
  }
  port->DisposeRegion(piece);
}

// Returns true only if the region holds something to cut out. The bounds are compared with the
// visible area first, so an exclusion area scrolled out of view costs no region building, and the
// region is left empty.
bool ExclusionAreaRegion(StyledDoc doc, const ScaleRecord* scale, RegionHandle region) {
  StyledDocRecord* d = DocRecord(doc);
  CStyledTextPort* port = DevicePort(&d->device, d->globals);
  LongPoint offset = DrawingOffset(doc);
  LongRect area;
  GetRectShapeBounds(d->exclusionArea, &area);
  LongRect bounds;
  CopyMappedLongRect(scale, area, &bounds, &offset);
  LongRect visible;
  GetRectShapeBounds(d->visibleArea, &visible);
  LongRect meet;
  if (IsRectShapeEmpty(d->exclusionArea) || !SectLongRects(&bounds, &visible, &meet)) {
    port->SetRegionToRect(region, LongRect{});
    return false;
  }
  RectShapeToRegion(port, d->exclusionArea, offset.h, offset.v, scale, 0, nullptr, region);
  return !port->IsRegionEmpty(region);
}

// Mode 1 clips to the plain rectangle through a temporary region and leaves the cache alone. Mode
// 0 uses the region cached in clipScratch and rebuilds it only when CheckClipCache reports a
// change. Other modes reuse the cached region as it stands.
void SetDocumentClip(StyledDoc doc, int16_t mode, RectShape shape) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->attributes & kAttrNoScreen) != 0 || (d->info.flags & 0x20000000) != 0) return;
  DrawingDevice& device = d->device;
  CStyledTextPort* port = DevicePort(&device, d->globals);
  LongRect r;
  GetRectShapeBounds(shape != nullptr ? shape : d->visibleArea, &r);
  if ((d->attributes & kAttrScaledHits) != 0) MapRectThroughScale(device.lastScale, &device.origin, &r);
  r = LongRect{PinCoordinate16(r.top), PinCoordinate16(r.left), PinCoordinate16(r.bottom), PinCoordinate16(r.right)};
  RegionHandle region = device.clipScratch;
  bool made = false;
  // A device without a cached region is handled like mode 1.
  if (mode == 1 || region == nullptr) {
    region = port->NewRegion();
    port->SetRegionToRect(region, r);
    made = true;
  } else if (mode == 0 && CheckClipCache(doc, 1)) {
    port->SetRegionToRect(region, r);
    // The page and exclusion areas are in document units, as the lines are: they are mapped
    // through the magnification the lines are drawn at, whatever the visible area's units, so
    // that the clip lets through all of a reduced line and keeps its figures free.
    if ((d->info.flags & 0x44) == 0x4 && !IsRectShapeEmpty(d->pageArea)) {
      RegionHandle pages = port->NewRegion();
      PageAreaRegion(doc, &device.lastScale, pages);
      port->IntersectRegions(region, pages, region);
      port->DisposeRegion(pages);
    }
    if (!IsRectShapeEmpty(d->exclusionArea)) {
      RegionHandle excluded = port->NewRegion();
      if (ExclusionAreaRegion(doc, &device.lastScale, excluded)) port->DiffRegions(region, excluded, region);
      port->DisposeRegion(excluded);
    }
  }
  // The combination goes into a separate region, so the cached one stays free of the update region
  // and saved clip, which the cache check does not look at.
  RegionHandle clip = port->NewRegion();
  // While an update region is set it takes the place of the saved clip; the two are not combined.
  if (device.updateRegion != nullptr) {
    port->IntersectRegions(region, device.updateRegion, clip);
  } else if ((d->attributes & 0x200) != 0 || device.savedClip == nullptr) {
    // With attribute 0x200 the prepare-port hook does not record a clip, so savedClip is not
    // consulted.
    port->CopyRegion(region, clip);
  } else {
    port->IntersectRegions(region, device.savedClip, clip);
  }
  port->SetClip(clip);
  port->DisposeRegion(clip);
  // Only a region made in this call is disposed; clipScratch stays with the device for the next
  // call.
  if (made) port->DisposeRegion(region);
}

// ---- drawing bands ----------------------------------------------------------------------------

void BeginOffscreenDrawing(StyledDoc doc, const LongRect* band, LongRect* bandOut, LongPoint* offsetOut,
                           const LineRecord* line, int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  // The band and the target are the same rectangle and the offset is zero, so drawing goes
  // straight to the port in a single pass.
  g->bandRect = *band;
  g->targetRect = *band;
  if (bandOut != nullptr) *bandOut = *band;
  if (offsetOut != nullptr) *offsetOut = LongPoint{0, 0};
  SetCurrentTextPort(DevicePort(g->currentDevice != nullptr ? g->currentDevice : &d->device, g));
  // Stays at -1 until EndOffscreenDrawing sets it back to 0.
  g->offscreenBandState = -1;
  if (drawMode == 5) {
    // The erase hook numbers pages from 1; without a line it gets 0.
    int16_t number = line != nullptr ? int16_t(line->container + 1) : int16_t(0);
    d->hooks.erase(doc, number, band, nullptr, nullptr, 2, nullptr);
  }
}

// Returns 1 when the target is finished. A return of 0 means that another band has been started
// and the caller has to draw again into bandOut. After a plain begin the two bottoms are equal, so
// the first call returns 1.
int16_t EndOffscreenDrawing(StyledDoc doc, const LineRecord* line, LongPoint* offsetOut, LongRect* bandOut,
                            int16_t drawMode) {
  StyledTextGlobals* g = DocGlobals(doc);
  g->offscreenBandState = 0;
  if (g->bandRect.bottom < g->targetRect.bottom) {
    LongRect next{g->bandRect.bottom, g->targetRect.left, g->targetRect.bottom, g->targetRect.right};
    BeginOffscreenDrawing(doc, &next, bandOut, offsetOut, line, drawMode);
    return 0;
  }
  // The scratch array is compacted only while nobody holds a lock on it.
  if (g->scratch != nullptr && GetRecordArrayLockCount(g->scratch) == 0) CompactRecordArray(g->scratch);
  return 1;
}

// ---- erasing and scrolling --------------------------------------------------------------------

void EraseLongRect(StyledTextGlobals* globals, const LongRect* rect, const ScaleRecord* scale,
                   const LongPoint* offset) {
  if (rect == nullptr || IsLongRectEmpty(*rect)) return;
  LongRect r = *rect;
  CopyMappedLongRect(scale, *rect, &r, offset);
  // The port comes from the globals' current device, so the caller should have prepared the port
  // first.
  CStyledTextPort* port = DevicePort(globals->currentDevice, globals);
  port->EraseRect(r);
}

// Moves the pixels and adds the area the scroll reports to the device's update region, if there is
// one, so that it gets redrawn. updateOut receives only the bounding box of that area, which can
// be larger than the area itself.
void ScrollLongRect(StyledDoc doc, const LongRect* rect, int16_t dh, int16_t dv, LongRect* updateOut) {
  StyledDocRecord* d = DocRecord(doc);
  DrawingDevice& device = d->device;
  CStyledTextPort* port = DevicePort(&device, d->globals);
  RegionHandle update = port->NewRegion();
  LongRect r{PinCoordinate16(rect->top), PinCoordinate16(rect->left), PinCoordinate16(rect->bottom),
             PinCoordinate16(rect->right)};
  port->ScrollRect(r, dh, dv, update);
  if (updateOut != nullptr) *updateOut = port->RegionBounds(update);
  if (device.updateRegion != nullptr) port->UnionRegions(device.updateRegion, update, device.updateRegion);
  port->DisposeRegion(update);
}

// ---- primitives -------------------------------------------------------------------------------

void DrawTextAtPoint(DrawingDevice* device, const LongPoint& point, const uint8_t* chars, int16_t count,
                     int16_t size) {
  // The point is the top left of the text, not its baseline. The device's own port is preferred
  // here, whereas DrawColorLine and PaintColorShape prefer the current port.
  CStyledTextPort* port = device->port != nullptr ? device->port : GetCurrentTextPort();
  if (port == nullptr || (device->collectedHighlight != nullptr)) return;
  int16_t oldSize = port->GetTextSize();
  if (size != 0) port->SetTextSize(size);
  // Read after the size is set, so that the ascent which places the baseline belongs to the size
  // being drawn.
  TextFontMetrics m = port->GetFontMetrics();
  std::vector<uint16_t> wide(std::max<size_t>(size_t(count), 1));
  for (int16_t i = 0; i < count; ++i) wide[size_t(i)] = uint16_t(MacRomanToUnicode(chars[i]));
  port->MoveTo(point.h, point.v + m.ascent);
  port->DrawChars(wide.data(), count);
  port->SetTextSize(oldSize);
}

// Measures in the font, face and size the port has at the moment. The port fills one more position
// than there are characters, and the last one is the total width.
int32_t TextWidthOf(CStyledTextPort* port, const uint8_t* chars, int16_t count) {
  if (port == nullptr || count <= 0) return 0;
  std::vector<uint16_t> wide(static_cast<size_t>(count), 0);
  for (int16_t i = 0; i < count; ++i) wide[size_t(i)] = uint16_t(MacRomanToUnicode(chars[i]));
  std::vector<int32_t> positions(size_t(count) + 1);
  port->MeasureChars(wide.data(), count, positions.data());
  return positions[size_t(count)];
}

// Leaves the port with its old foreground colour but with a normal pen, so a caller that had set a
// pen size or pattern must set it again.
void DrawColorLine(DrawingDevice* device, const LongPoint& from, const LongPoint& to, uint32_t color,
                   int16_t penSize) {
  if (device->collectedHighlight != nullptr) {
    // Segments go into a collected line list; a collected rectangle shape (the highlight of a
    // range) takes rectangles only, so a line adds nothing to it.
    if (device->collectedHighlight->recordSize == 1) Segment(device->collectedHighlight, from, to);
    return;
  }
  CStyledTextPort* port = GetCurrentTextPort() != nullptr ? GetCurrentTextPort() : device->port;
  if (port == nullptr) return;
  RGBColor saved = port->GetForeColor();
  port->PenNormal();
  port->SetForeColor(Unpack(color));
  // Bit 24 lies above the three colour bytes and asks for a dotted line: the alternating rows 0x55
  // and 0xAA set every other pixel.
  if ((color & 0x1000000) != 0) {
    const uint8_t gray[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    port->SetPenPattern(gray);
  }
  int16_t w = penSize != 0 ? penSize : 1;
  port->SetPenSize(w, w);
  port->MoveTo(PinCoordinate16(from.h), PinCoordinate16(from.v));
  port->LineTo(PinCoordinate16(to.h), PinCoordinate16(to.v));
  port->SetForeColor(saved);
  port->PenNormal();
}

// When segments are being collected, kinds 0 to 2 all become the four sides of the rectangle and
// an arc adds nothing. Otherwise the frame is drawn in the port's present foreground colour, which
// the caller sets.
void FrameBorderShape(DrawingDevice* device, const LongRect& rect, int32_t shapeArgument, int16_t kind,
                      int16_t penSize) {
  int16_t w = penSize != 0 ? penSize : 1;
  if (device->collectedHighlight != nullptr) {
    if (kind > 2) return;
    LongPoint tl{rect.top, rect.left};
    // The right and bottom sides move in by the pen width, because the pen extends right and down
    // from its point. With a right edge of 100 and a width of 2, the line runs at 98 and covers 98
    // and 99.
    LongPoint tr{rect.top, rect.right - w};
    LongPoint bl{rect.bottom - w, rect.left};
    LongPoint br{rect.bottom - w, rect.right - w};
    DrawColorLine(device, tl, tr, 0, w);
    DrawColorLine(device, tr, br, 0, w);
    DrawColorLine(device, br, bl, 0, w);
    DrawColorLine(device, bl, tl, 0, w);
    return;
  }
  CStyledTextPort* port = device->port;
  if (port == nullptr) return;
  port->SetPenSize(w, w);
  switch (kind) {
    case 0: port->FramePenRect(rect); break;
    case 1: port->FrameOval(rect); break;
    case 2: port->FrameRoundRect(rect, int16_t(shapeArgument), int16_t(shapeArgument)); break;
    // An arc packs two 16-bit values, the first in the low half: 0x005A001E passes 30 and then 90.
    case 3: port->FrameArc(rect, int16_t(shapeArgument & 0xFFFF), int16_t(shapeArgument >> 16)); break;
    default: break;
  }
  port->PenNormal();
}

// Draws only through the device's own port, with no fallback to the current one, and leaves the
// pen normal afterwards.
void FrameColorRect(DrawingDevice* device, const LongRect& rect, uint32_t color, int16_t penSize) {
  CStyledTextPort* port = device->port;
  if (port == nullptr || device->collectedHighlight != nullptr) return;
  RGBColor saved = port->GetForeColor();
  port->PenNormal();
  port->SetForeColor(Unpack(color));
  port->SetPenSize(penSize != 0 ? penSize : 1, penSize != 0 ? penSize : 1);
  port->FramePenRect(rect);
  port->SetForeColor(saved);
  port->PenNormal();
}

void PaintColorShape(DrawingDevice* device, const LongRect& rect, int32_t shapeArgument, int16_t kind,
                     uint32_t color) {
  if (device->collectedHighlight != nullptr) return;
  CStyledTextPort* port = GetCurrentTextPort() != nullptr ? GetCurrentTextPort() : device->port;
  if (port == nullptr) return;
  RGBColor saved = port->GetForeColor();
  port->PenNormal();
  port->SetForeColor(Unpack(color));
  switch (kind) {
    case 0: port->PaintRect(rect); break;
    case 1: port->PaintOval(rect); break;
    // Here the two corner values are packed as for an arc, unlike FrameBorderShape, which uses one
    // value for both.
    case 2: port->PaintRoundRect(rect, int16_t(shapeArgument & 0xFFFF), int16_t(shapeArgument >> 16)); break;
    case 3: port->PaintArc(rect, int16_t(shapeArgument & 0xFFFF), int16_t(shapeArgument >> 16)); break;
    default: break;
  }
  port->SetForeColor(saved);
}

// Stretches a collected line list from its design size to the rectangle. The segments go through
// DrawColorLine, so they are collected in their turn when the device is collecting.
void DrawScaledPolyline(DrawingDevice* device, RecordArray list, const LongRect& rect, int16_t penSize) {
  if (list == nullptr || list->count < 8) return;
  int16_t header[4];
  std::memcpy(header, list->records, 8);
  int32_t designWidth = header[0];
  int32_t designHeight = header[1];
  int32_t points = header[3];
  if (designWidth == 0 || designHeight == 0 || points < 2) return;
  // The smaller of the header's count and what the bytes can hold, so that a count that is too
  // high does not read past the end: 40 bytes hold (40 - 8) / 16 = 2 segments.
  int32_t segments = std::min(points / 2, (list->count - 8) / 16);
  int32_t hCode = designWidth == rect.Width() ? 0 : MakeScaleCode(int16_t(rect.Width()), int16_t(designWidth));
  int32_t vCode = designHeight == rect.Height() ? 0 : MakeScaleCode(int16_t(rect.Height()), int16_t(designHeight));
  for (int32_t s = 0; s < segments; ++s) {
    int32_t v[4];
    std::memcpy(v, list->records + 8 + size_t(s) * 16, 16);
    // The values are stored as v, h, v, h, so the vertical and horizontal scales alternate.
    MapValueThroughScale(vCode, 0, &v[0]);
    MapValueThroughScale(hCode, 0, &v[1]);
    MapValueThroughScale(vCode, 0, &v[2]);
    MapValueThroughScale(hCode, 0, &v[3]);
    LongPoint from{v[0] + rect.top, v[1] + rect.left};
    LongPoint to{v[2] + rect.top, v[3] + rect.left};
    DrawColorLine(device, from, to, 0, penSize);
  }
}

// Returns the previous clip in a region the caller owns and must hand to RestoreDeviceClip, which
// disposes it. Null means the device has no port, and RestoreDeviceClip accepts that.
RegionHandle ClipToLongRect(DrawingDevice* device, const LongRect& rect, const LongRect* second) {
  CStyledTextPort* port = device->port;
  if (port == nullptr) return nullptr;
  RegionHandle saved = port->NewRegion();
  port->GetClip(saved);
  LongRect r = rect;
  // Rectangles that do not meet give an empty clip, so nothing is drawn.
  if (second != nullptr && !SectLongRects(&r, second, &r)) r = LongRect{};
  port->ClipToRect(r);
  return saved;
}

void RestoreDeviceClip(DrawingDevice* device, RegionHandle saved) {
  if (device->port == nullptr || saved == nullptr) return;
  device->port->SetClip(saved);
  device->port->DisposeRegion(saved);
}

// ---- colours ----------------------------------------------------------------------------------

uint32_t PackRGB(const RGBColor& c) {
  // Keeps the high byte of each component. Unpacking repeats that byte, so a packed colour
  // survives being unpacked and packed again unchanged.
  return uint32_t(c.red >> 8) | (uint32_t(c.green >> 8) << 8) | (uint32_t(c.blue >> 8) << 16);
}

RGBColor UnpackRGB(uint32_t packed) { return Unpack(packed); }

// A plain average without weighting for brightness, so pure red, 0x0000FF, gives 85.
int32_t GrayOfPackedRGB(uint32_t packed) {
  return (int32_t(packed & 0xFF) + int32_t((packed >> 8) & 0xFF) + int32_t((packed >> 16) & 0xFF)) / 3;
}

// A percent of zero or more scales to 100 plus that percentage, while a negative one gives the
// share to keep: 50 means 150%, and -50 means half.
uint32_t ContrastingPackedRGB(const RGBColor& color, int16_t percent) {
  int32_t start[3] = {color.red >> 8, color.green >> 8, color.blue >> 8};
  int32_t c[3] = {start[0], start[1], start[2]};
  for (int i = 0; i < 3; ++i) {
    if (c[i] < 32) {
      // Each component below 32 lifts all three by what it lacks, which keeps their differences:
      // 0, 16, 200 becomes 32, 48, 232. Without this, black would stay black however large the
      // percentage.
      int32_t raise = 32 - c[i];
      for (int j = 0; j < 3; ++j) c[j] += raise;
    }
  }
  uint16_t components[3] = {color.red, color.green, color.blue};
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    int32_t v = percent >= 0 ? c[i] * (percent + 100) / 100 : c[i] * -percent / 100;
    v = std::min(v, 255);
    // A result within 24 of the original component is pushed 24 away from it, up for dark
    // components and down for light ones. At 50 percent, 255 is limited to 255 and becomes 231; at
    // 10 percent, 100 gives 110 and becomes 124.
    if (AbsLong(v - start[i]) < 24) v = components[i] < 0x8100 ? start[i] + 24 : start[i] - 24;
    v = std::clamp(v, 0, 255);
    out |= uint32_t(v) << (8 * i);
  }
  return out;
}

uint32_t GetHiliteColorPacked(StyledTextGlobals* globals) {
  CStyledTextPort* port = globals->measuringPort;
  // Without a measuring port a fixed colour is used: red 0xA8, green 0xD8, blue 0xFF in the packed
  // order.
  return port != nullptr ? PackRGB(port->HighlightColor()) : 0xFFD8A8;
}

// ---- small procedures -------------------------------------------------------------------------

int32_t CountByteValue(const TextBlock* block, uint8_t value) {
  if (block->chars == nullptr) return 0;
  // Counts bytes, not characters, so the value can also match half of a two-byte character.
  return int32_t(std::count(block->chars->records, block->chars->records + block->chars->count, value));
}

int32_t CStringLength(const char* s) { return s == nullptr ? 0 : int32_t(std::strlen(s)); }

void CopyRGB(const RGBColor* from, RGBColor* to) { *to = *from; }

void SetMarkerSentinel(StyledDoc doc, RecordArray markers) {
  if (markers == nullptr || markers->count == 0) return;
  MarkerRun& last = RecordsOf<MarkerRun>(markers)[markers->count - 1];
  // The last run is an end mark without width, parked past the text: a length of 10 puts it at 12.
  // It depends on the length, so it has to be set again whenever the length changes.
  last.start = last.end = DocRecord(doc)->textLength + 2;
}
