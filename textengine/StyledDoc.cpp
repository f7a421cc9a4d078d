// The styled document record: creation, disposal, attributes, information, areas, device, scale
// and user references.
#include <algorithm>
#include <cstring>

#include "textengine/EngineInternal.h"

namespace {

// SetStyledDocAttributes lays the text out again only when one of these bits flips.
constexpr uint32_t kLayoutAffectingAttributes = kAttrNoWrap | kAttrHideHidden;

// Takes the field by reference and clears it, so a second disposal pass over the same record finds
// null and does nothing.
void DisposeIfAny(RecordArray& a) {
  if (a != nullptr) {
    DisposeLockedRecordArray(a);
    a = nullptr;
  }
}

}  // namespace

// A marker list is not left empty: its one record is the sentinel at which SeekMarker stops.
RecordArray NewMarkerList(RecordMemoryGlobals* memory) {
  RecordArray list = NewRecordArray(memory, sizeof(MarkerRun), 1, 2, 1);
  MarkerRun* m = RecordsOf<MarkerRun>(list);
  m->start = 2;
  m->end = 2;
  return list;
}

// Two records are the minimum: the run covering the text and a sentinel. The sentinel starts at 2,
// past the end of an empty text, so NextStyleWalkRun reports no further run.
RecordArray NewRunArray(RecordMemoryGlobals* memory) {
  RecordArray runs = NewRecordArray(memory, sizeof(RunRecord), 2, 4, 1);
  RunsOf(runs)[1].start = 2;
  return runs;
}

// Builds an empty document with one block, style, paragraph and font. The given areas are
// duplicated, so the caller keeps its own shapes. Failure yields null instead of an exception,
// with the partly built document disposed of.
StyledDoc NewStyledDocWithAreas(StyledTextGlobals* globals, CStyledTextPort* port,
                                RectShape visible, RectShape page, RectShape exclusion,
                                uint32_t attributes) {
  RecordMemoryGlobals* memory = globals->memory;
  StyledDoc doc = nullptr;
  int32_t savedOwner = memory->currentOwnerId;
  StyledTryFrame frame(memory);
  try {
    ++memory->idCounter;
    // The new id must be the current owner before the first allocation. The record and its arrays
    // are then filed under it, and disposal can release them together by docId.
    memory->currentOwnerId = memory->idCounter;
    int32_t id = memory->idCounter;
    doc = NewRecordArray(memory, sizeof(StyledDocRecord), 1, 0, 1);
    // The record stays locked while it is filled in, because d is held across many allocations.
    LockRecordArray(doc);
    StyledDocRecord* d = DocRecord(doc);
    d->docId = id;
    d->globals = globals;
    d->readingVersion = 0x40002;
    d->dataVersion = 0x40002;
    d->formatWord = 0x10000001;
    d->self = doc;
    d->self2 = doc;
    // The caller's default-device bit is dropped and set again only in the branch that borrows the
    // shared device. The disposal code reads this bit to decide whether the device regions belong
    // to the document.
    d->attributes = attributes & ~kAttrDefaultDevice;
    if ((attributes & kAttrLazyLayout) != 0) d->attributes |= 0x3;
    d->scrollGranules[0] = d->scrollGranules[1] = -1;
    d->info.words[3] = 1;
    d->textDirection = GetSystemTextDirection();
    d->background = globals->defaultBackground;
    d->hooks = globals->defaultDocHooks;
    d->autoScrollDrawMode = 9;

    // Three cases: the special port value borrows the globals' device, a real port is used to set
    // up a device of the document's own, and null does the same from the current port.
    if (port == kDefaultDevicePort) {
      d->device = globals->defaultDevice;
      d->attributes |= kAttrDefaultDevice;
    } else if (port != nullptr) {
      InitDeviceFromPort(globals, port, 0, &d->device);
    } else {
      InitDeviceFromCurrentPort(globals, &d->device);
    }
    d->deviceResolution = GetDeviceResolution(&d->device);
    CopyScaleToLastScale(doc);

    d->selection = NewRecordArray(memory, sizeof(SelectionRecord), 2, 4, 1);
    d->visibleArea = visible != nullptr ? DuplicateRecordArray(visible) : NewRectShape(memory, nullptr);
    d->pageArea = page != nullptr ? DuplicateRecordArray(page) : NewRectShape(memory, nullptr);
    d->exclusionArea =
        exclusion != nullptr ? DuplicateRecordArray(exclusion) : NewRectShape(memory, nullptr);
    LongRect vb;
    GetRectShapeBounds(d->visibleArea, &vb);
    // LongPoint takes the vertical value first, hence top before left.
    d->visibleOrigin = LongPoint{vb.top, vb.left};

    d->textBlocks = NewRecordArray(memory, sizeof(TextBlock), 1, 1, 1);
    d->mainTextBlocks = d->textBlocks;
    InitTextBlock(doc, 0, nullptr, &BlocksOf(d->textBlocks)[0], 0);

    d->styles = NewRecordArray(memory, sizeof(StyleInfo), 1, 1, 1);
    d->paragraphs = NewRecordArray(memory, sizeof(ParagraphInfo), 1, 1, 1);
    d->fonts = NewRecordArray(memory, sizeof(FontInfo), 1, 1, 1);
    d->styleRuns = NewRunArray(memory);
    d->paragraphRuns = NewRunArray(memory);
    d->anchors = NewRecordArray(memory, 6, 0, 2, 1);
    d->keyBuffer = NewRecordArray(memory, 1, 0, 16, 0);
    d->storedList = NewRecordArray(memory, 4, 0, 4, 0);
    d->exclusionRefs = NewRecordArray(memory, sizeof(intptr_t), 0, 4, 1);
    d->scratch = NewRecordArray(memory, 1, 0, 24, 0);
    d->nameRecords = NewRecordArray(memory, 68, 0, 0, 0);
    d->markers[0] = NewMarkerList(memory);
    d->markers[1] = NewMarkerList(memory);
    d->subDocStack = NewRecordArray(memory, sizeof(SubDocument), 0, 2, 0);

    // The order matters: the font record is filled and passed to its hook first, because the
    // style's fontInfo hook receives that font, and the style's create hook runs after both.
    FontInfo* font = FontsOf(doc);
    *font = globals->defaultFont;
    d->hooks.font(doc, font);
    StyleInfo* style = StylesOf(doc);
    std::memcpy(static_cast<void*>(style), &globals->defaultStyle, sizeof(StyleInfo));
    style->hooks.fontInfo(doc, style, FontsOf(doc));
    style->hooks.create(nullptr, doc, 14, DocRecord(doc)->styles, StylesOf(doc));
    // Written after the create hook and through a fresh lookup, since the hook is handed the style
    // array itself.
    StylesOf(doc)->useCount = 2;
    ParagraphInfo* para = ParagraphsOf(doc);
    std::memcpy(static_cast<void*>(para), &globals->defaultParagraph, sizeof(ParagraphInfo));
    para->hooks.create(nullptr, doc, 14, DocRecord(doc)->paragraphs, ParagraphsOf(doc));
    ParagraphsOf(doc)->useCount = 2;

    d = DocRecord(doc);
    GetRectShapeBounds(d->pageArea, &d->textBounds);
    SetRecordArrayPurgeLevel(d->visibleArea, 255, 0);
    SetRecordArrayPurgeLevel(d->selection, 255, 0);
    SetRecordArrayPurgeLevel(d->textBlocks, 255, 0);
    SetRecordArrayPurgeLevel(doc, 255, 0);
    SetRecordArrayPurgeLevel(d->styleRuns, 160, 0);
    SetRecordArrayPurgeLevel(d->paragraphRuns, 160, 0);
    // Moves the current owner past this document so later allocations are not released with it. If
    // the counter stood at 7, the document gets id 8 and the owner becomes 9.
    ++memory->idCounter;
    memory->currentOwnerId = memory->idCounter;
    d->info.flags = kInfoGrows;
  } catch (const CException_AC&) {
    // The frame is popped before cleanup, so an error raised during disposal does not land in a
    // frame that is already finished.
    frame.Pop();
    // Creation can stop at any allocation, so this uses the disposal variant that tests for arrays
    // not yet made.
    if (doc != nullptr) DisposeStyledDocParts(doc);
    memory->currentOwnerId = std::max(savedOwner, memory->idCounter);
    return nullptr;
  }
  frame.Pop();
  UnlockRecordArray(doc);
  // The callback gets 1 for a new document and 2 for one about to go. It runs last here, when the
  // document is complete and unlocked.
  if (globals->documentProc != nullptr) globals->documentProc(doc, 1);
  return doc;
}

StyledDoc NewStyledDoc(StyledTextGlobals* globals) {
  return NewStyledDocWithAreas(globals, kDefaultDevicePort, nullptr, nullptr, nullptr, 0);
}

// Goes from the outside in: callback and hooks run while the text, styles and runs still exist,
// then the linked document and the device regions go, and the owner's arrays are released last.
// The document record is among those, so nothing may touch it afterwards.
void DisposeStyledDoc(StyledDoc doc) {
  if (doc == nullptr) return;
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  RecordMemoryGlobals* memory = DocMemory(doc);
  if (g->documentProc != nullptr) g->documentProc(doc, 2);
  if (memory->reloadableDocs != nullptr) {
    RecordArray list = memory->reloadableDocs;
    // Walking backward lets an entry be deleted without shifting the ones still to be visited.
    for (int32_t i = list->count; i-- > 0;) {
      if (RecordsOf<StyledDoc>(list)[i] == doc) {
        DeleteRecords(list, i, 1);
        d->reloadRef = 0;
      }
    }
  }
  d->currentSubDoc = nullptr;
  for (RecordArray& r : d->reserved) DisposeIfAny(r);
  DispatchStyleRunHooks(doc, 0, 11, 0, d->textLength, 1);
  DisposePositionedItems(doc);
  d = DocRecord(doc);
  // When this sharing bit is set, the style and paragraph tables get no dispose hooks from this
  // document. Bit 0x2 below does the same for the device regions.
  if ((d->sharingFlags & 0x1) == 0) CallRecordDisposeHooks(doc, g, 11, d->styles, d->paragraphs);
  if (d->linkedDoc != nullptr) {
    StyledDoc linked = d->linkedDoc;
    // The link is cleared before the recursive call, so the record no longer refers to a document
    // that is being disposed of.
    d->linkedDoc = nullptr;
    DisposeStyledDoc(linked);
  }
  DisposeIfAny(d->copyRanges);
  DisposeIfAny(d->spareHandle);
  DisposeBlockSubDocuments(d->mainTextBlocks);
  if ((d->attributes & kAttrDefaultDevice) == 0 && (d->sharingFlags & 0x2) == 0)
    DisposeDeviceRegions(&d->device);
  DisposeOwnerRecordArrays(memory, d->docId);
}

// Cleanup for a document whose creation failed. Each hook pass runs only if the arrays it walks
// were made; the final release by owner id needs no such test, as it covers whatever was
// allocated.
void DisposeStyledDocParts(StyledDoc doc) {
  if (doc == nullptr) return;
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  RecordMemoryGlobals* memory = DocMemory(doc);
  int32_t id = d->docId;
  if (g != nullptr && g->documentProc != nullptr) g->documentProc(doc, 2);
  for (RecordArray& r : d->reserved) DisposeIfAny(r);
  if (d->textBlocks != nullptr && d->styleRuns != nullptr && d->styles != nullptr)
    DispatchStyleRunHooks(doc, 0, 11, 0, d->textLength, 1);
  d = DocRecord(doc);
  if (d->styles != nullptr && d->paragraphs != nullptr && d->styleRuns != nullptr &&
      d->paragraphRuns != nullptr)
    CallRecordDisposeHooks(doc, g, 11, d->styles, d->paragraphs);
  if (d->linkedDoc != nullptr) {
    StyledDoc linked = d->linkedDoc;
    d->linkedDoc = nullptr;
    DisposeStyledDoc(linked);
  }
  DisposeIfAny(d->copyRanges);
  if (d->mainTextBlocks != nullptr) DisposeBlockSubDocuments(d->mainTextBlocks);
  if ((d->attributes & kAttrDefaultDevice) == 0) DisposeDeviceRegions(&d->device);
  DisposeOwnerRecordArrays(memory, id);
}

// Makes an empty document with the source's areas, attributes, information and state flags, on the
// default device; text and styles are not carried over. Unlike NewStyledDocWithAreas, it reports
// failure by throwing.
StyledDoc NewStyledDocLike(StyledDoc source) {
  StyledDocRecord* s = DocRecord(source);
  RecordMemoryGlobals* memory = DocMemory(source);
  StyledDoc doc = NewStyledDocWithAreas(s->globals, kDefaultDevicePort, s->visibleArea, s->pageArea,
                                        s->exclusionArea, s->attributes);
  if (doc == nullptr) ThrowStyledError(memory, memory->lastError != 0 ? memory->lastError
                                                                      : int16_t(kStyledMemFull),
                                       nullptr);
  StyledDocRecord* d = DocRecord(doc);
  // This assignment copies the array handles too, so until the loop below has run, both documents
  // refer to the source's byte arrays.
  d->info = s->info;
  d->stateFlags = s->stateFlags;
  d->attributes |= kAttrDefaultDevice;
  // The duplicate keeps its own copies of the information's byte arrays.
  try {
    for (RecordArray& a : d->info.byteArrays)
      if (a != nullptr) a = DuplicateRecordArrayForOwner(a, d->docId);
  } catch (const CException_AC& e) {
    // After a failure some entries are duplicates and others still the source's. Clearing them all
    // keeps the disposal away from the source's arrays, while the finished duplicates are released
    // through the new document's owner id.
    for (RecordArray& a : DocRecord(doc)->info.byteArrays) a = nullptr;
    DisposeStyledDoc(doc);
    ThrowStyledError(memory, int16_t(e.GetError()), nullptr);
  }
  return doc;
}

int32_t GetStyledDocTextLength(StyledDoc doc) { return DocRecord(doc)->textLength; }
uint32_t GetStyledDocAttributes(StyledDoc doc) { return DocRecord(doc)->attributes; }
int32_t GetStyledDocId(StyledDoc doc) { return DocRecord(doc)->docId; }

// Replaces the whole attribute word and returns whether it ended up different. The comparison uses
// the stored value, so the bits implied by lazy layout count as well.
bool SetStyledDocAttributes(StyledDoc doc, uint32_t attributes) {
  StyledDocRecord* d = DocRecord(doc);
  uint32_t old = d->attributes;
  // Lazy layout implies the two low bits, the same rule that creation applies.
  if ((attributes & kAttrLazyLayout) != 0) attributes |= 0x3;
  d->attributes = attributes;
  if ((attributes & kAttrNoScrollDrawing) != 0) d->drawScroll = LongPoint{0, 0};
  // The exclusive or leaves just the bits that flipped, so setting an attribute that is already on
  // costs no new layout.
  uint32_t changed = (old ^ attributes) & kLayoutAffectingAttributes;
  if (changed != 0) {
    InvalidateLayoutFrom(doc, 0, d->textLength);
    d = DocRecord(doc);
    ++d->changeCount;
    // Showing or hiding hidden text moves what follows it, so stored positions, selections and the
    // insertion style must be refreshed along with the layout.
    if ((changed & kAttrHideHidden) != 0) {
      InvalidateDocPositions(doc);
      MarkSelectionsStale(doc);
      RefreshInsertionStyle(doc);
    }
  }
  return DocRecord(doc)->attributes != old;
}

void GetStyledDocInfo(StyledDoc doc, StyledDocInfo* destination) { *destination = DocRecord(doc)->info; }

void SetStyledDocInfo(StyledDoc doc, const StyledDocInfo* info, int16_t invalidate,
                      int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  // Has to be worked out before the information is overwritten below, since it compares the old
  // values with the new.
  bool affecting = info->flags != d->info.flags || info->vRepeatGap != d->info.vRepeatGap ||
                   info->hRepeatGap != d->info.hRepeatGap ||
                   info->orphanCount != d->info.orphanCount ||
                   info->widowCount != d->info.widowCount;
  if (affecting) d->device.clipCache.invalid |= 0x1;
  if (invalidate != 0) {
    InvalidateLayoutFrom(doc, 0, d->textLength);
    d = DocRecord(doc);
    if (affecting) d->attributes |= 0x02000000;
  }
  d->info = *info;
  // Repeating downward needs a fixed page height, and a size that is not fixed must grow. Flags
  // holding only the repeat-down bit gain the fixed-size bit, so the next test fails and the grow
  // bit is not added.
  if ((d->info.flags & kInfoRepeatDown) != 0) d->info.flags |= kInfoFixedSize;
  if ((d->info.flags & kInfoFixedSize) == 0) d->info.flags |= kInfoGrows;
  // Mode 0 draws nothing, mode 1 is passed on as 5, and other modes go through unchanged.
  if (drawMode != 0) RedisplayStyledDoc(doc, 0, d->textLength, drawMode == 1 ? 5 : drawMode);
}

void SetStyledDocDevice(StyledDoc doc, const DrawingDevice* device) {
  StyledDocRecord* d = DocRecord(doc);
  // The old regions are released only if the document owns them and the caller has not passed the
  // document's own device back, in which case they are still needed.
  if ((d->attributes & kAttrDefaultDevice) == 0 && &d->device != device)
    DisposeDeviceRegions(&d->device);
  d->device = *device;
  d->attributes &= ~kAttrDefaultDevice;
  // The scale code is derived again from the magnification as the caller set it, not from the
  // earlier effective code, so adjustments do not build up.
  int32_t code = d->magnificationAsSet;
  d->scale.code = EffectiveScaleCode(code);
  CopyScaleToLastScale(doc);
  d->device.clipCache.invalid |= 0x8;
}

void SetStyledDocHooks(StyledDoc doc, const DocumentHooks* hooks, int16_t invalidate) {
  StyledDocRecord* d = DocRecord(doc);
  d->hooks = *hooks;
  if (invalidate != 0) InvalidateLayoutFrom(doc, 0, d->textLength);
}

// Null leaves an area as it is. A new visible area only moves the origin and marks the clip cache,
// while a new page or exclusion area also changes where text can go and forces a full layout.
void SetStyledDocAreas(StyledDoc doc, RectShape visible, RectShape page, RectShape exclusion) {
  StyledDocRecord* d = DocRecord(doc);
  if (visible != nullptr) {
    CopyRecordArray(visible, d->visibleArea);
    LongRect vb;
    GetRectShapeBounds(d->visibleArea, &vb);
    d->visibleOrigin = LongPoint{vb.top, vb.left};
    d->device.clipCache.invalid |= 0x2;
  }
  if (page != nullptr) {
    CopyRecordArray(page, d->pageArea);
    d->device.clipCache.invalid |= 0x1;
  }
  if (exclusion != nullptr) {
    CopyRecordArray(exclusion, d->exclusionArea);
    d->device.clipCache.invalid |= 0x4;
  }
  if (page != nullptr || exclusion != nullptr) {
    // The bounds restart from the page area, then UpdateTextBounds sets the bottom from the blocks
    // as they stand, without laying out first.
    GetRectShapeBounds(d->pageArea, &d->textBounds);
    UpdateTextBounds(doc, 0);
    InvalidateLayoutFrom(doc, 0, DocRecord(doc)->textLength);
    ++DocRecord(doc)->changeCount;
    if (page != nullptr) RealignPositionedItems(doc);
  }
}

void GetStyledDocAreas(StyledDoc doc, RectShape visible, RectShape page, RectShape exclusion) {
  StyledDocRecord* d = DocRecord(doc);
  if (visible != nullptr) CopyRecordArray(d->visibleArea, visible);
  if (page != nullptr) CopyRecordArray(d->pageArea, page);
  if (exclusion != nullptr) CopyRecordArray(d->exclusionArea, exclusion);
}

// Hands out the document's own shape, not a copy; GetStyledDocAreas fills shapes that belong to
// the caller.
RectShape GetStyledDocVisibleArea(StyledDoc doc) { return DocRecord(doc)->visibleArea; }

void GetStyledDocAreaBounds(StyledDoc doc, LongRect* pageBounds, LongRect* visibleBounds) {
  StyledDocRecord* d = DocRecord(doc);
  if (pageBounds != nullptr) GetRectShapeBounds(d->pageArea, pageBounds);
  if (visibleBounds != nullptr) GetRectShapeBounds(d->visibleArea, visibleBounds);
}

// Indexes start at -16 and are stored 16 slots higher, so -16 is slot 0 and 0 is slot 16. Lower
// indexes are ignored.
void SetStyledDocUserRef(StyledDoc doc, int32_t value, int32_t index) {
  if (index < -16) return;
  StyledDocRecord* d = DocRecord(doc);
  RecordMemoryGlobals* memory = DocMemory(doc);
  if (d->userRefs == nullptr) {
    // Makes the array belong to the document, whichever owner is current, so it is released with
    // the document.
    OwnerScope owner(memory, d->docId);
    RecordArray refs = NewRecordArray(memory, 4, 16, 4, 1);
    DocRecord(doc)->userRefs = refs;
  }
  d = DocRecord(doc);
  if (index + 16 >= d->userRefs->count) {
    int32_t old = d->userRefs->count;
    ResizeRecordArray(d->userRefs, index + 17);
    // Clears the slots between the old end and the new one, so skipped indexes read as 0. Growing
    // from 16 slots for index 20 gives 37 and clears slots 16 through 36, which is 84 bytes.
    std::memset(d->userRefs->records + old * 4, 0, size_t(index + 17 - old) * 4);
  }
  RecordsOf<int32_t>(d->userRefs)[index + 16] = value;
}

// A slot that was not set reads as 0, the same as a stored zero.
int32_t GetStyledDocUserRef(StyledDoc doc, int32_t index) {
  StyledDocRecord* d = DocRecord(doc);
  if (index < -16 || d->userRefs == nullptr || index + 16 >= d->userRefs->count) return 0;
  return RecordsOf<int32_t>(d->userRefs)[index + 16];
}

void SetStyledDocScale(StyledDoc doc, const ScaleRecord* scale, int16_t drawMode) {
  MarkSelectionsStale(doc);
  StyledDocRecord* d = DocRecord(doc);
  d->device.clipCache.invalid |= 0x8;
  d->scale = *scale;
  // Two codes are kept: the one the caller asked for, which GetStyledDocScale hands back, and the
  // effective one used for drawing. Reading the scale and setting it again therefore changes
  // nothing.
  d->magnificationAsSet = scale->code;
  d->scale.code = EffectiveScaleCode(scale->code);
  CopyScaleToLastScale(doc);
  if (drawMode != 0) RedisplayStyledDoc(doc, 0, d->textLength, drawMode == 1 ? 5 : drawMode);
}

void GetStyledDocScale(StyledDoc doc, ScaleRecord* destination) {
  StyledDocRecord* d = DocRecord(doc);
  *destination = d->scale;
  destination->code = d->magnificationAsSet;
}

// With layOut zero the result is the height as last computed, which can lag behind changes not yet
// laid out.
int32_t GetStyledDocHeight(StyledDoc doc, int16_t layOut) {
  if (layOut != 0) UpdateTextBounds(doc, 1);
  StyledDocRecord* d = DocRecord(doc);
  return d->textBounds.bottom - d->textBounds.top;
}

// An index outside the shape starts from a zero rectangle, which is still shifted and scaled as
// asked. Scrolling is applied before scaling, and the scale mapping is given the same shift to
// take into account.
void GetDocShapeRect(StyledDoc doc, RectShape shape, int16_t n, int16_t scrolled, int16_t scaled,
                     LongRect* destination) {
  StyledDocRecord* d = DocRecord(doc);
  *destination = n >= 0 && n < shape->count ? GetShapeRect(shape, n) : LongRect{};
  LongPoint minusScroll{-d->drawScroll.v, -d->drawScroll.h};
  if (scrolled != 0) OffsetLongRect(destination, minusScroll.h, minusScroll.v);
  if (scaled != 0) MapRectThroughScale(d->scale, scrolled != 0 ? &minusScroll : nullptr, destination);
}

void GetPageAreaRect(StyledDoc doc, int16_t n, int16_t scrolled, int16_t scaled,
                     LongRect* destination) {
  GetDocShapeRect(doc, DocRecord(doc)->pageArea, n, scrolled, scaled, destination);
}

int32_t GetCaretOffset(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->selection == nullptr || d->selection->count == 0) return 0;
  const SelectionRecord* s = RecordsOf<SelectionRecord>(d->selection);
  if (d->rangeCount == 0) return s[0].offset;
  int32_t low = s[0].offset;
  // Each range takes two entries and its ends may come in either order, so the smallest offset is
  // searched for. One range stored as 12 and 5 gives 5.
  for (int32_t i = 0; i < 2 * d->rangeCount && i < d->selection->count; ++i)
    low = std::min(low, s[i].offset);
  return low;
}

// Here -1 stands for the caret; other negative offsets become 0, and offsets past the end become
// the text length.
int32_t PinTextOffset(StyledDoc doc, int32_t offset) {
  if (offset == -1) offset = GetCaretOffset(doc);
  if (offset < 0) return 0;
  return std::min(offset, DocRecord(doc)->textLength);
}

int16_t GetStyledDocPageAt(StyledDoc doc, int32_t offset) {
  int32_t o = PinTextOffset(doc, offset);
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, o, &index, 1, 0);
  RecordArray blocks = DocRecord(doc)->textBlocks;
  uint32_t container = 0;
  if (block->lines != nullptr) {
    const LineRecord* lines = RecordsOf<LineRecord>(block->lines);
    int32_t rel = o - block->start;
    // Line offsets count from the block's start. The last line starting at or before the position
    // decides: with lines at 0, 40 and 80, position 50 takes the container of the line at 40. A
    // block without lines yields page 1.
    for (int32_t i = 0; i < block->lines->count && lines[i].flags != kLineTerminator; ++i) {
      if (lines[i].offset > rel) break;
      container = lines[i].container;
    }
  }
  UnlockRecordArray(blocks);
  return int16_t(container + 1);
}

// Maps a running page index onto the page area's rectangles. With 3 rectangles, index 7 is
// rectangle 1 in repeat 2; if the area is 700 high with a gap of 20 and repeats downward, the
// vertical offset is 1440. Without a repeat flag the index comes back unchanged.
int16_t PageRepeatOffset(StyledDoc doc, int32_t pageIndex, LongPoint* offset) {
  StyledDocRecord* d = DocRecord(doc);
  if (offset != nullptr) *offset = LongPoint{0, 0};
  if ((d->info.flags & (kInfoRepeatDown | kInfoRepeatRight)) == 0) return int16_t(pageIndex);
  // At least 1, so that an empty page area does not cause a division by zero.
  int32_t n = std::max(1, CountShapeRects(d->pageArea));
  int32_t r = pageIndex / n;
  if (r > 0 && offset != nullptr) {
    LongRect b;
    GetRectShapeBounds(d->pageArea, &b);
    if ((d->info.flags & kInfoRepeatDown) != 0) offset->v = (b.Height() + d->info.vRepeatGap) * r;
    if ((d->info.flags & kInfoRepeatRight) != 0) offset->h = (b.Width() + d->info.hRepeatGap) * r;
  }
  return int16_t(pageIndex % n);
}

void UpdateTextBounds(StyledDoc doc, int16_t layOut) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->textBlocks == nullptr || d->textBlocks->count == 0) return;
  if (layOut != 0) {
    // Asking for the last block brings the layout up to date to the end of the text. The record is
    // fetched again because layout can change it.
    LayOutTextBlockIfNeeded(doc, d->textBlocks->count - 1);
    d = DocRecord(doc);
  }
  const TextBlock* blocks = BlocksOf(d->textBlocks);
  int32_t n = d->textBlocks->count;
  d->textTop = blocks[0].bounds.top;
  int32_t bottom = blocks[n - 1].bounds.bottom;
  if ((ClassifyRectShape(d->pageArea) & 0x1FFFC) != 0) {
    // For these shapes the last block need not reach lowest: block bottoms of 700 and 300 give
    // 700. The textBottom field still takes the last block's own value.
    for (int32_t i = 0; i < n; ++i) bottom = std::max(bottom, blocks[i].bounds.bottom);
  }
  d->textBottom = blocks[n - 1].bounds.bottom;
  d->textBounds.bottom = bottom;
  if ((d->info.flags & kInfoFixedSize) == 0 && !IsRectShapeEmpty(d->pageArea)) {
    int32_t last = d->pageArea->count - 1;
    LongRect r = GetShapeRect(d->pageArea, last);
    // Unless the size is fixed, the last page rectangle follows the text, shrinking as well as
    // growing, but keeps a height of at least 1 even when there is no text.
    int32_t newBottom = std::max(blocks[n - 1].bounds.bottom, r.top + 1);
    if (newBottom != r.bottom) {
      r.bottom = newBottom;
      SetShapeRect(d->pageArea, last, r);
      RecomputeShapeBounds(d->pageArea);
    }
  }
  if ((d->attributes & 0x100) != 0 && !IsRectShapeEmpty(d->exclusionArea)) {
    LongRect eb;
    GetRectShapeBounds(d->exclusionArea, &eb);
    // With this attribute the exclusion area can push the bottom down but cannot pull it up.
    d->textBounds.bottom = std::max(d->textBounds.bottom, eb.bottom);
  }
}

// ---- named styles -----------------------------------------------------------------------------

int32_t CountNamedStyles(StyledDoc doc, int32_t* largestId) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t count = 0;
  int32_t largest = 0;
  for (int32_t i = 0; i < d->styles->count; ++i) {
    // Only ids above zero mark a named style; the other records in the table are skipped.
    int32_t id = StylesOf(doc)[i].namedStyleId;
    if (id > 0) {
      ++count;
      largest = std::max(largest, id);
    }
  }
  if (largestId != nullptr) *largestId = largest;
  return count;
}

int32_t AddNamedStyle(StyledDoc doc, const StyleInfo* style, const FontInfo* font) {
  StyleInfo copy;
  std::memcpy(static_cast<void*>(&copy), style, sizeof(StyleInfo));
  int32_t largest = 0;
  CountNamedStyles(doc, &largest);
  // Based on the largest id, not the count, since ids may have gaps: with 1, 2 and 5 the new id is
  // 6, while the count would give 4 and later run into 5.
  copy.namedStyleId = largest + 1;
  copy.recordFlags |= kRecordNamedDefinition;
  if (font != nullptr) {
    FontInfo f = *font;
    // The font goes in first because the style record refers to it by index. Without a font, the
    // index in the caller's style is kept and must already be valid for this document.
    copy.fontIndex = int16_t(AddFontInfo(doc, &f));
  }
  AddStyleInfo(doc, nullptr, 8, &copy);
  ++DocRecord(doc)->changeCount;
  return copy.namedStyleId;
}

// Returns the id of the first named style, in table order, that agrees with the pattern wherever
// the mask has bits set, or 0 if there is none. A null pattern stands for all zeros and a null
// mask for comparing every bit, apart from the fields cleared below.
int32_t FindMatchingNamedStyle(StyledDoc doc, const StyleMask* mask, const StyleInfo* pattern) {
  StyleInfo p;
  if (pattern != nullptr) {
    std::memcpy(static_cast<void*>(&p), pattern, sizeof(StyleInfo));
  } else {
    FillStyleInfo(&p, 0);
  }
  p.namedStyleId = 0;
  p.companion = 0;
  p.faceBits = 0;
  p.useCount = 0;
  p.recordFlags = 0;
  StyleInfo m;
  if (mask != nullptr) {
    std::memcpy(static_cast<void*>(&m), mask, sizeof(StyleInfo));
  } else {
    FillStyleInfo(&m, 0xFF);
  }
  // The named-style id and the bookkeeping fields never decide a match.
  m.namedStyleId = 0;
  m.companion = 0;
  m.faceBits = 0;
  StyledDocRecord* d = DocRecord(doc);
  for (int32_t i = 0; i < d->styles->count; ++i) {
    const StyleInfo& s = StylesOf(doc)[i];
    if (s.namedStyleId <= 0) continue;
    if (MatchesMasked(&s, &p, &m, nullptr, kStyleCompareLength)) return s.namedStyleId;
  }
  return 0;
}
