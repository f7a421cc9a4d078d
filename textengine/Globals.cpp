// Engine globals: start-up, the machine fields, the default hook tables, drawing devices and the
// dispatch of style and paragraph hooks.
#include <algorithm>
#include <cstring>

#include "textengine/EngineInternal.h"
#include "textengine/Layout.h"
#include "textengine/KeyedData.h"
#include "textengine/StyledText.h"

namespace {

// Held for the whole process rather than in StyledTextGlobals, and read when InitStyledTextMachine
// runs. Setting it later changes nothing until that function runs again. While it is null the
// built-in machine defaults stand.
PsdfResourceProc gPsdfProc = nullptr;

// InitStyledTextMachine copies this table with the length taken from the destination field, so the
// field must not grow past these 13 entries unless the table grows with it.
const uint16_t kDefaultSpecials[13] = {13, 10, 9, 31, 8, 12, 14, 28, 29, 30, 31, 127, 27};
// One byte per machine string, in the index order of `machine.strings`. The fill loop in
// InitStyledTextMachine uses the same count of 17, so the two must change together.
const uint8_t kDefaultStrings[17] = {0x2D, 0x2E, 0xA6, 0xB9, 0x13, 0xB0, 0xAD, 0xAD, 0x2E,
                                     0x27, 0x22, 0xD4, 0xD5, 0xD2, 0xD3, 0xC9, 0xC9};

}  // namespace

void SetPsdfResourceProc(PsdfResourceProc proc) { gPsdfProc = proc; }

// Stands in for a real document procedure, so the call that ends InstallDefaultHooks has a target
// during start-up.
void DefaultDocumentProc(void*, int16_t) {}

int32_t DefaultFreeMemoryProc(RecordMemoryGlobals*, RecordArray, int32_t) {
  // No document of this program can reload its text from a source, so nothing is given up.
  return 0;
}

// Builds the globals in a fixed order: clear, attach memory, install hooks, set up the machine,
// then create the position caches. The clearing drops pointers without releasing them, so the
// storage must not hold live ports or arrays. InitStyledTextMachine relies on it too, since it
// creates only the offscreen ports it finds null.
void InitStyledTextGlobals(StyledTextGlobals* globals, RecordMemoryGlobals* memory) {
  std::memset(static_cast<void*>(globals), 0, sizeof(StyledTextGlobals));
  globals->memory = memory;
  // Must precede InstallDefaultHooks, which calls this procedure as its last step.
  globals->documentProc = DefaultDocumentProc;
  InstallDefaultHooks(globals);
  memory->freeMemoryProc = DefaultFreeMemoryProc;
  InitStyledTextMachine(globals);
  StyledTryFrame frame(memory);
  try {
    for (int i = 0; i < 4; ++i) {
      PositionCacheSlot& slot = globals->positionCache[i];
      // The cleared value 0 would read as a block that starts at text offset 0, so an unused slot
      // is marked with -1 instead.
      slot.blockStart = -1;
      // The fourth slot gets the -1 mark but no arrays; its `positions` and `types` stay null.
      if (i == 3) continue;
      slot.positions = NewRecordArray(memory, 4, 0, 16, 0);
      slot.types = NewRecordArray(memory, 2, 0, 0, 0);
      SetRecordArrayPurgeLevel(slot.positions, 224, 0);
      SetRecordArrayPurgeLevel(slot.types, 224, 0);
    }
  } catch (const CException_AC&) {
    ThrowStyledError(memory, memory->lastError, nullptr);
  }
  frame.Pop();
}

// Fills the default document, style and paragraph tables. Slots with nothing to do by default get
// an empty function rather than null, because callers such as DispatchStyleRunHooks call through
// them without a test.
void InstallDefaultHooks(StyledTextGlobals* globals) {
  DocumentHooks& d = globals->defaultDocHooks;
  // Runs before the single assignments, so where both set the same slot the assignment below wins.
  // The paragraph table follows the same order.
  InstallDrawingDocumentHooks(&d);
  d.linePhase = DefaultLinePhaseHook;
  d.lineAdjust = DefaultLineAdjustHook;
  d.lineFit = DefaultLineFitHook;
  d.segmentLength = DefaultSegmentLengthHook;
  d.lineEnd = DefaultLineEndHook;
  d.pointToOffset = DefaultPointToOffsetHook;
  d.quoteSubstitute = DefaultQuoteSubstituteHook;
  d.layoutDone = DefaultLayoutDoneHook;
  d.loadBlock = DefaultLoadBlockHook;
  d.blockSplit = DefaultBlockSplitHook;
  d.font = DefaultFontHook;
  d.scrollNotice = [](StyledDoc, int32_t, int32_t, int16_t) {};
  d.scrollRedraw = [](StyledDoc, RectShape, const LongPoint*, int16_t) {};
  d.wait = [](StyledDoc, int16_t, int32_t, int32_t) {};
  d.undoNotice = [](StyledDoc, void*, int16_t) {};
  d.paragraphBounds = DefaultParagraphBoundsHook;
  d.textShifted = [](StyledDoc, int32_t, int32_t) {};
  d.clickNotice = [](StyledDoc, int16_t, int16_t, int32_t, SelectionRecord*, SelectionRecord*) {};
  d.preparePort = DefaultPreparePortHook;
  d.pageInsets = [](StyledDoc, int16_t, LongRect*) {};
  d.lineBreakRules = DefaultLineBreakRulesHook;
  d.textWillDelete = [](StyledDoc, int32_t, int32_t) {};
  d.keyBuffer = [](StyledDoc, const uint8_t*, int16_t) -> int32_t { return 0; };
  d.drawSubDocument = [](StyledDoc, DrawRecord*, const LongRect*, const LongPoint*,
                         StyleWalker*) {};
  d.drawNoticeCallback = [](StyledDoc, void*, CStyledTextPort*, int32_t, int32_t, int32_t,
                            int32_t) {};

  StyleHooks& s = globals->defaultStyle.hooks;
  s.fontInfo = DefaultFontInfoHook;
  s.install = DefaultStyleInstallHook;
  s.measure = DefaultMeasureHook;
  s.zero3 = [](StyledDoc, StyleInfo*) -> int32_t { return 0; };
  s.charInfo = DefaultCharInfoHook;
  s.drawText = DefaultDrawTextHook;
  s.create = [](StyledDoc, StyledDoc, int16_t, RecordArray, StyleInfo*) {};
  s.dispose = [](StyledDoc, StyledTextGlobals*, int16_t, RecordArray, StyleInfo*) {};
  s.change = [](StyledDoc, const StyleInfo*, const StyleInfo*, const StyleInfo*) {};
  s.beforeSave = [](StyledDoc, StyleInfo*) {};
  s.runNotice0 = [](int32_t, StyledDoc, int16_t, StyleInfo*, int32_t, int32_t, const uint8_t*,
                    int32_t) {};
  s.runNotice1 = [](StyledDoc, int16_t, StyleInfo*, int32_t, int32_t, const uint8_t*, int32_t) {};
  s.adjustInsertion = DefaultAdjustInsertionHook;
  s.specialClick = [](StyledDoc, int16_t, const SelectionRecord*, const SelectionRecord*, StyleWalker*,
                      const uint8_t*, const LineRecord*, int16_t, int32_t) -> int32_t { return 0; };
  s.runNotice2 = [](StyledDoc, StyleInfo*, const int32_t*, const uint8_t*, int32_t, int32_t,
                    int32_t) {};
  s.bytesToUTF16 = BytesToUTF16;
  s.utf16ToBytes = UTF16ToBytes;

  ParagraphHooks& p = globals->defaultParagraph.hooks;
  InstallDrawingParagraphHooks(&p);
  p.line = DefaultLineHook;
  p.tab = DefaultTabHook;
  p.create = [](StyledDoc, StyledDoc, int16_t, RecordArray, ParagraphInfo*) {};
  p.dispose = [](StyledDoc, int16_t, RecordArray, ParagraphInfo*) {};
  p.change = [](StyledDoc, const ParagraphInfo*, const ParagraphInfo*) {};

  // Comes last so that the procedure sees complete tables and can replace entries in them. During
  // InitStyledTextGlobals this is still DefaultDocumentProc, and the ports and default font do not
  // exist yet.
  if (globals->documentProc != nullptr) globals->documentProc(globals, 0);
}

void InitDataKeyHandler(DataKeyHandler* handler, int16_t key) {
  handler->key = key;
  handler->flags = 3;
  handler->read = DefaultReadDataKey;
  handler->write = DefaultWriteDataKey;
  handler->readIO = ReadFileIOProc;
  handler->writeIO = WriteFileIOProc;
}

// Rebuilds the handler list in ascending key order: 24 keys from 0 to 26, then 296 and 297, 26 in
// all. A second call empties and reuses the existing array, so handlers changed or added since the
// first call are lost.
void InstallDefaultDataKeyHandlers(StyledTextGlobals* globals) {
  if (globals->dataKeyHandlers == nullptr) {
    globals->dataKeyHandlers =
        NewRecordArray(globals->memory, sizeof(DataKeyHandler), 0, 23, 1);
  } else {
    ResizeRecordArray(globals->dataKeyHandlers, 0);
  }
  // The record is filled before the array is unlocked, and `h` is not used after that.
  auto add = [&](int16_t key) {
    auto* h = static_cast<DataKeyHandler*>(AppendRecords(globals->dataKeyHandlers, 1, 1));
    InitDataKeyHandler(h, key);
    UnlockRecordArray(globals->dataKeyHandlers);
  };
  // Keys 3, 20 and 24 get no handler here.
  for (int16_t key = 0; key <= 26; ++key)
    if (key != 3 && key != 20 && key != 24) add(key);
  add(296);
  add(297);
}

// Sets the machine fields, offscreen ports, default font and style, scratch array and default
// device. `globals->memory` must already be set. Ports that already exist are kept. A
// CException_AC raised during the guarded part releases what was built and is reported as
// kStyledMemFull, whatever its first cause.
void InitStyledTextMachine(StyledTextGlobals* globals) {
  StyledTextMachineFields& m = globals->machine;
  m.limits[0] = 48000;
  m.limits[1] = 4096;
  m.limits[2] = 16;
  m.limits[3] = 24;
  std::memcpy(m.specials, kDefaultSpecials, sizeof(m.specials));
  m.extraCode = 0;
  // Each string is a length byte followed by its character, then two zero bytes; entry 0 becomes
  // 1, 0x2D, 0, 0.
  for (int i = 0; i < 17; ++i) {
    m.strings[i][0] = 1;
    m.strings[i][1] = kDefaultStrings[i];
    m.strings[i][2] = 0;
    m.strings[i][3] = 0;
  }
  m.symbolFont = 0;
  globals->bulletSize = 6;
  globals->specialHighlight[0] = globals->specialHighlight[1] = globals->specialHighlight[2] =
      0xC000;
  globals->specialHighlight[3] = 0;

  RecordMemoryGlobals* memory = globals->memory;
  StyledTryFrame frame(memory);
  try {
    for (auto& port : globals->offscreen) {
      if (port == nullptr) port = NewOffscreenPort();
    }
    // Both ports are required: slot 1 becomes the measuring port used for the font queries below,
    // and slot 0 becomes the port of the default device.
    if (globals->offscreen[0] == nullptr || globals->offscreen[1] == nullptr)
      ThrowStyledError(memory, kStyledMemFull, nullptr);
    globals->measuringPort = globals->offscreen[1];

    // The default font: the application font of the system script.
    FontInfo& f = globals->defaultFont;
    FillFontInfo(&f, 0);
    CStyledTextPort* port = globals->measuringPort;
    f.family = port->ApplicationFont();
    std::string name = port->GetFontName(f.family);
    // The name is stored behind a length byte, so 63 characters fill 64 bytes. A 70-byte name is
    // stored as length 63 and its first 63 bytes.
    if (name.size() > 63) name.resize(63);
    f.name[0] = uint8_t(name.size());
    std::memcpy(f.name + 1, name.data(), name.size());
    f.flags = 0x0004;
    f.version = 1;
    f.script = 0;
    f.language = 0;

    StyleInfo& s = globals->defaultStyle;
    s.backColor[0] = s.backColor[1] = s.backColor[2] = 0xFFFF;
    s.pointSize = 0xC0000;
    globals->defaultParagraph.defaultTabSpacing = m.limits[3];
    globals->defaultBackground = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    globals->backgroundCopy = globals->defaultBackground;

    // The stored override: copied byte for byte over the machine fields, never past them.
    std::string psdf;
    // Applied after the defaults, so an override shorter than the structure replaces just the
    // leading bytes and the remaining fields keep their built-in values.
    if (gPsdfProc != nullptr && gPsdfProc(&psdf) && !psdf.empty())
      std::memcpy(&m, psdf.data(), std::min(psdf.size(), sizeof(StyledTextMachineFields)));
    // Read again because the override may have replaced `limits[3]`; otherwise the default
    // paragraph would keep the built-in spacing of 24.
    globals->defaultParagraph.defaultTabSpacing = m.limits[3];

    globals->colorQuickDraw = 1;
    globals->systemVersion = 0x1040;
    globals->scratch = NewRecordArray(memory, 1, 24000, 6000, 0);
    SetRecordArrayPurgeLevel(globals->scratch, 160, 0);
    // Needs `defaultBackground`, which it copies into the device, so the colours must be set
    // before this call.
    InitDeviceForPort(globals, globals->offscreen[0], &globals->defaultDevice);
  } catch (const CException_AC&) {
    // Can run on a half-built machine: members not reached yet are still null from the clearing in
    // InitStyledTextGlobals.
    DisposeStyledTextMachine(globals);
    ThrowStyledError(memory, kStyledMemFull, nullptr);
  }
  frame.Pop();
  globals->offscreenBandState = 0;
  globals->offscreenExclusion = NewRectShape(memory, nullptr);
}

// The device goes first because its regions are released through its port, normally
// `offscreen[0]`, which is deleted further down.
void DisposeStyledTextMachine(StyledTextGlobals* globals) {
  DisposeDeviceRegions(&globals->defaultDevice);
  DisposeRecordArrayIfAny(globals->scratch);
  globals->scratch = nullptr;
  DisposeRecordArrayIfAny(globals->offscreenExclusion);
  globals->offscreenExclusion = nullptr;
  DisposeRecordArrayIfAny(globals->spareRecordArray);
  globals->spareRecordArray = nullptr;
  for (auto& port : globals->offscreen) {
    // Detaches a port that is about to be deleted, so the current port does not point at freed
    // memory.
    if (GetCurrentTextPort() == port) SetCurrentTextPort(nullptr);
    delete port;
    port = nullptr;
  }
  // This was a second pointer to `offscreen[1]`, already deleted in the loop, so it is just
  // cleared.
  globals->measuringPort = nullptr;
}

// ---- devices ----------------------------------------------------------------------------------

void InitDeviceForPort(StyledTextGlobals* globals, CStyledTextPort* port, DrawingDevice* device) {
  // Overwrites the device without releasing anything, so it must not hold live regions or saved
  // states. The port is borrowed, not owned. With a null port the regions are created through the
  // globals' measuring port, while both port fields of the device stay null.
  std::memset(static_cast<void*>(device), 0, sizeof(DrawingDevice));
  device->port = port;
  device->measuringPort = port;
  device->savedStates = NewRecordArray(globals->memory, SavedPortStateSize(), 0, 4, 0);
  SetRecordArrayPurgeLevel(device->savedStates, 255, 0);
  device->background = globals->defaultBackground;
  CStyledTextPort* regions = port != nullptr ? port : globals->measuringPort;
  if (regions != nullptr) {
    device->clipScratch = regions->NewRegion();
    device->savedClip = regions->NewRegion();
  }
  device->clipCache.invalid = -1;
  // Two 16-bit halves, each holding 72 (0x48).
  device->resolution = 0x00480048;
}

// The unnamed argument is ignored, so the result is the same as from InitDeviceForPort.
void InitDeviceFromPort(StyledTextGlobals* globals, CStyledTextPort* port, int16_t,
                        DrawingDevice* device) {
  InitDeviceForPort(globals, port, device);
}

// Binds the device to whichever port is current at the moment of the call; later changes of the
// current port do not affect it.
void InitDeviceFromCurrentPort(StyledTextGlobals* globals, DrawingDevice* device) {
  InitDeviceForPort(globals, GetCurrentTextPort(), device);
}

// Releases what InitDeviceForPort created, and `updateRegion` as well, but leaves the port itself
// alone. The port must still exist, since the regions are released through it.
void DisposeDeviceRegions(DrawingDevice* device) {
  CStyledTextPort* port = device->port != nullptr ? device->port : device->measuringPort;
  if (device->savedStates != nullptr) {
    // The saved states are disposed while the array that holds them still exists.
    DisposeDeviceStates(device);
    DisposeLockedRecordArray(device->savedStates);
    device->savedStates = nullptr;
  }
  if (port != nullptr) {
    port->DisposeRegion(device->clipScratch);
    port->DisposeRegion(device->updateRegion);
    port->DisposeRegion(device->savedClip);
  }
  device->clipScratch = device->updateRegion = device->savedClip = nullptr;
}

uint32_t GetDeviceResolution(const DrawingDevice* device) { return device->resolution; }

// Compares with the copy taken at start-up, so a later change to `defaultBackground` alone does
// not alter the answer.
bool IsDefaultBackgroundColor(const StyledTextGlobals* globals, const RGBColor& color) {
  return color == globals->backgroundCopy;
}

int32_t GetSystemTextDirection() { return 1; }

void CopyScaleToLastScale(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  d->device.lastScale = d->scale;
}

// Begin and End calls nest. The outermost Begin remembers the current port and the matching End
// restores it: after Begin, Begin, End the measuring port is still in use, and the second End
// brings back the first port. The count lives in the default device, so all users of these globals
// share it.
void BeginMeasuringPort(StyledTextGlobals* globals) {
  DrawingDevice& dd = globals->defaultDevice;
  if (dd.measuringNesting++ == 0) dd.rememberedPort = GetCurrentTextPort();
  SetCurrentTextPort(globals->measuringPort);
}

void EndMeasuringPort(StyledTextGlobals* globals) {
  DrawingDevice& dd = globals->defaultDevice;
  // An End without a Begin is ignored, which keeps the count from going negative and the current
  // port from being replaced by null.
  if (dd.measuringNesting <= 0) return;
  if (--dd.measuringNesting == 0) {
    SetCurrentTextPort(dd.rememberedPort);
    dd.rememberedPort = nullptr;
  }
}

// ---- hook dispatch ----------------------------------------------------------------------------

void DispatchStyleRunHooks(StyledDoc doc, int32_t value, int16_t verb, int32_t start,
                           int32_t length, int16_t kind, int32_t x, int32_t y, int32_t z) {
  // Walks the style runs that meet the range from `start` to `start + length` and calls one notice
  // hook for each run whose style asks for it. Kind 0 calls runNotice0, kind 1 runNotice1, and
  // other kinds runNotice2. The arguments `x`, `y` and `z` reach runNotice2 alone, and `value`
  // reaches runNotice0 alone.
  StyledDocRecord* d = DocRecord(doc);
  if (length <= 0 || d->styleRuns == nullptr) return;
  // A style opts in through its flags: bit 0x800 for kind 2, bit 0x200 for the other kinds.
  uint32_t wanted = kind == 2 ? 0x800 : 0x200;
  int32_t end = start + length;
  int32_t runIndex = 0;
  FindRun(d->styleRuns, start, &runIndex);
  UnlockRecordArray(d->styleRuns);
  for (;;) {
    // Fetched again on each pass because a hook called in the previous pass may have changed the
    // document.
    d = DocRecord(doc);
    // The last record is not dispatched; it serves as the end of the run before it, which is why
    // the record at `runIndex + 1` must exist.
    if (runIndex + 1 >= d->styleRuns->count) break;
    RunRecord run = RecordsOf<RunRecord>(d->styleRuns)[runIndex];
    int32_t runEnd = RecordsOf<RunRecord>(d->styleRuns)[runIndex + 1].start;
    if (run.start >= end || run.start >= d->textLength) break;
    // Advances before the `continue` tests below; otherwise a skipped run would be looked at
    // forever.
    ++runIndex;
    if (run.index >= d->styles->count) continue;
    StyleInfo* style = &RecordsOf<StyleInfo>(d->styles)[run.index];
    if ((style->styleFlags & wanted) == 0) continue;
    const int32_t runStart = run.start;  // copied out: a packed field binds no reference
    // Kind 2 reports a run from its true start, the others from no earlier than `start`. With runs
    // starting at 0, 15 and 40 and a range of 10 to 30, kind 2 gets positions 0 and 15, kinds 0
    // and 1 get 10 and 15.
    int32_t position = kind == 2 ? runStart : std::max(runStart, start);
    int32_t blockIndex = 0;
    TextBlock* block = FindTextBlock(doc, position, &blockIndex, 0, 1);
    UnlockRecordArray(DocRecord(doc)->textBlocks);
    // The characters passed on must lie in one block, so the count stops at the end of the run,
    // the text or the block, whichever comes first. It is not cut at `start + length`.
    int32_t limit = std::min({runEnd, DocRecord(doc)->textLength, block->end});
    int32_t count = std::max(0, limit - position);
    // A block without characters in memory gives a null pointer while the count may still be above
    // zero, so a hook must test the pointer before reading.
    const uint8_t* chars =
        block->chars != nullptr ? block->chars->records + (position - block->start) : nullptr;
    if (kind == 0) {
      style->hooks.runNotice0(value, doc, verb, style, run.start, position, chars, count);
    } else if (kind == 1) {
      style->hooks.runNotice1(doc, verb, style, run.start, position, chars, count);
    } else {
      // This pair is cut at the end of the range: in the example above the hook receives {0, 15}
      // and then {15, 30}.
      int32_t pair[2] = {position, std::min(runEnd, end)};
      style->hooks.runNotice2(doc, style, pair, chars, x, y, z);
    }
  }
}

// Tells each style, then each paragraph, that its record is going away. Either array may be null.
// The arrays themselves are not freed here, so the hooks still see their records in place.
void CallRecordDisposeHooks(StyledDoc doc, StyledTextGlobals* globals, int16_t verb,
                            RecordArray styles, RecordArray paragraphs) {
  if (styles != nullptr) {
    for (int32_t i = 0; i < styles->count; ++i) {
      StyleInfo* s = &RecordsOf<StyleInfo>(styles)[i];
      if (s->hooks.dispose != nullptr) s->hooks.dispose(doc, globals, verb, styles, s);
    }
  }
  if (paragraphs != nullptr) {
    for (int32_t i = 0; i < paragraphs->count; ++i) {
      ParagraphInfo* p = &RecordsOf<ParagraphInfo>(paragraphs)[i];
      if (p->hooks.dispose != nullptr) p->hooks.dispose(doc, verb, paragraphs, p);
    }
  }
}

// Scales the rectangles in place about the device origin by `newFactor / oldFactor`. Factors 144
// and 72 give the code 0x00900048, numerator in the high half.
void ScaleRectShape(StyledDoc doc, RectShape shape, int16_t newFactor, int16_t oldFactor) {
  if (IsRectShapeEmpty(shape)) return;
  StyledDocRecord* d = DocRecord(doc);
  ScaleRecord scale{d->device.origin.v, d->device.origin.h, MakeScaleCode(newFactor, oldFactor)};
  // Starts at 1 because record 0 holds the bounds, which are rebuilt from the scaled and pinned
  // rectangles after the loop.
  for (int32_t i = 1; i < shape->count; ++i) {
    LongRect& r = RecordsOf<LongRect>(shape)[i];
    MapRectThroughScale(scale, nullptr, &r);
    // A large area scaled up (a document stored at a far lower resolution) stays where the
    // engine's sums of coordinates cannot overflow.
    r = LongRect{PinStoredCoordinate(r.top), PinStoredCoordinate(r.left), PinStoredCoordinate(r.bottom),
                 PinStoredCoordinate(r.right)};
  }
  RecomputeShapeBounds(shape);
}

// Rescales a document's areas, styles and paragraphs from one factor to another; 144 over 72
// doubles them. A zero factor or two equal factors leave the document untouched. With `pageFlag` 0
// the page area keeps its size while everything else is scaled.
void ScaleStyledDoc(StyledDoc doc, int16_t newFactor, int16_t oldFactor, int16_t pageFlag) {
  if (newFactor == 0 || oldFactor == 0 || newFactor == oldFactor) return;
  StyledDocRecord* d = DocRecord(doc);
  if (pageFlag != 0) ScaleRectShape(doc, d->pageArea, newFactor, oldFactor);
  ScaleRectShape(doc, d->exclusionArea, newFactor, oldFactor);
  for (int32_t i = 0; i < d->styles->count; ++i)
    ScaleStyleInfo(doc, &RecordsOf<StyleInfo>(d->styles)[i], newFactor, oldFactor);
  for (int32_t i = 0; i < d->paragraphs->count; ++i)
    ScaleParagraphInfo(doc, &RecordsOf<ParagraphInfo>(d->paragraphs)[i], newFactor, oldFactor);
  // The styles and paragraphs behind each block have just changed, so every block is marked.
  for (int32_t i = 0; i < d->textBlocks->count; ++i)
    RecordsOf<TextBlock>(d->textBlocks)[i].flags |= kBlockNew;
  ClearSubDocumentPlaced(doc);
  // Must follow the scaling of the page area, whose bounds it copies.
  GetRectShapeBounds(d->pageArea, &d->textBounds);
}

// Looks at bits 8 to 27 and ignores the low 8 and top 4 bits. So 0x00100000 gives 3, while
// 0x00000100 and 0xF00001FF both give 2. The whole field must match: 0x00100100 has both bits set
// and gives 1.
int16_t ClassifyFormatWord(uint32_t value) {
  uint32_t bits = (value >> 8) & 0xFFFFF;
  if (bits == 0x1000) return 3;
  if (bits == 0x1) return 2;
  return 1;
}
