// The styled-text engine: plain procedures over the records of StyledTypes.h. Notebook text,
// text boxes, Info notes and the sequence editor's text pane each keep one StyledDoc and call
// these entry points; their own behaviour plugs in through the hook tables.
#pragma once

#include <cstdint>
#include <string>

#include "textengine/Geometry.h"
#include "textengine/RecordMemory.h"
#include "textengine/StyledTypes.h"
#include "textengine/TextPort.h"

// ---- globals, start-up and hooks --------------------------------------------------------------

void InitStyledTextGlobals(StyledTextGlobals* globals, RecordMemoryGlobals* memory);
void InstallDefaultHooks(StyledTextGlobals* globals);
void InstallDefaultDataKeyHandlers(StyledTextGlobals* globals);
void InitDataKeyHandler(DataKeyHandler* handler, int16_t key);
void InitStyledTextMachine(StyledTextGlobals* globals);
void DisposeStyledTextMachine(StyledTextGlobals* globals);
void DefaultDocumentProc(void* documentOrGlobals, int16_t verb);
int32_t DefaultFreeMemoryProc(RecordMemoryGlobals* memory, RecordArray growing, int32_t wanted);
void DispatchStyleRunHooks(StyledDoc doc, int32_t value, int16_t verb, int32_t start,
                           int32_t length, int16_t kind, int32_t x = 0, int32_t y = 0,
                           int32_t z = 0);
void CallRecordDisposeHooks(StyledDoc doc, StyledTextGlobals* globals, int16_t verb,
                            RecordArray styles, RecordArray paragraphs);
void ScaleStyledDoc(StyledDoc doc, int16_t newFactor, int16_t oldFactor, int16_t pageFlag);
int16_t ClassifyFormatWord(uint32_t value);
void ScaleRectShape(StyledDoc doc, RectShape shape, int16_t newFactor, int16_t oldFactor);
// The stored override of the engine's limits and special characters ('psdf' 128): the program
// installs a reader over its resource chain; it answers false when there is no such resource.
using PsdfResourceProc = bool (*)(std::string* bytes);
void SetPsdfResourceProc(PsdfResourceProc proc);

// Drawing device.
void InitDeviceFromPort(StyledTextGlobals* globals, CStyledTextPort* port, int16_t unused,
                        DrawingDevice* device);
void InitDeviceFromCurrentPort(StyledTextGlobals* globals, DrawingDevice* device);
void InitDeviceForPort(StyledTextGlobals* globals, CStyledTextPort* port, DrawingDevice* device);
void DisposeDeviceRegions(DrawingDevice* device);
uint32_t GetDeviceResolution(const DrawingDevice* device);
bool IsDefaultBackgroundColor(const StyledTextGlobals* globals, const RGBColor& color);
int32_t GetSystemTextDirection();
void CopyScaleToLastScale(StyledDoc doc);
void DisposeDeviceStates(DrawingDevice* device);
// Measuring happens with the globals' measuring port current; these bracket it (nesting).
void BeginMeasuringPort(StyledTextGlobals* globals);
void EndMeasuringPort(StyledTextGlobals* globals);

// ---- documents --------------------------------------------------------------------------------

// Port argument of NewStyledDocWithAreas: a copy of the globals' default device.
inline CStyledTextPort* const kDefaultDevicePort =
    reinterpret_cast<CStyledTextPort*>(intptr_t(-1));

StyledDoc NewStyledDocWithAreas(StyledTextGlobals* globals, CStyledTextPort* port,
                                RectShape visible, RectShape page, RectShape exclusion,
                                uint32_t attributes);
StyledDoc NewStyledDoc(StyledTextGlobals* globals);
void DisposeStyledDoc(StyledDoc doc);
void DisposeStyledDocParts(StyledDoc doc);
StyledDoc NewStyledDocLike(StyledDoc doc);
inline StyledDoc DuplicateStyledDoc(StyledDoc doc) { return NewStyledDocLike(doc); }
int32_t GetStyledDocTextLength(StyledDoc doc);
uint32_t GetStyledDocAttributes(StyledDoc doc);
bool SetStyledDocAttributes(StyledDoc doc, uint32_t attributes);
void GetStyledDocInfo(StyledDoc doc, StyledDocInfo* destination);
void SetStyledDocInfo(StyledDoc doc, const StyledDocInfo* info, int16_t invalidate,
                      int16_t drawMode);
void SetStyledDocDevice(StyledDoc doc, const DrawingDevice* device);
void SetStyledDocHooks(StyledDoc doc, const DocumentHooks* hooks, int16_t invalidate);
void SetStyledDocAreas(StyledDoc doc, RectShape visible, RectShape page, RectShape exclusion);
void GetStyledDocAreas(StyledDoc doc, RectShape visible, RectShape page, RectShape exclusion);
RectShape GetStyledDocVisibleArea(StyledDoc doc);
void GetStyledDocAreaBounds(StyledDoc doc, LongRect* pageBounds, LongRect* visibleBounds);
void SetStyledDocUserRef(StyledDoc doc, int32_t value, int32_t index);
int32_t GetStyledDocUserRef(StyledDoc doc, int32_t index);
void SetStyledDocScale(StyledDoc doc, const ScaleRecord* scale, int16_t drawMode);
void GetStyledDocScale(StyledDoc doc, ScaleRecord* destination);
int32_t GetStyledDocHeight(StyledDoc doc, int16_t layOut);
void GetPageAreaRect(StyledDoc doc, int16_t n, int16_t scrolled, int16_t scaled,
                     LongRect* destination);
int16_t GetStyledDocPageAt(StyledDoc doc, int32_t offset);
int32_t GetStyledDocId(StyledDoc doc);
int32_t AddNamedStyle(StyledDoc doc, const StyleInfo* style, const FontInfo* font);
int32_t CountNamedStyles(StyledDoc doc, int32_t* largestId);
int32_t FindMatchingNamedStyle(StyledDoc doc, const StyleMask* mask, const StyleInfo* pattern);
int32_t PinTextOffset(StyledDoc doc, int32_t offset);
int32_t GetCaretOffset(StyledDoc doc);
int16_t PageRepeatOffset(StyledDoc doc, int32_t pageIndex, LongPoint* offset);
void UpdateTextBounds(StyledDoc doc, int16_t layOut);
// Marks the layout stale from one offset to another and the selection for recomputation.
void InvalidateLayoutFrom(StyledDoc doc, int32_t from, int32_t to);
// Lays out one text block when it needs it (block index in the current text).
void LayOutTextBlockIfNeeded(StyledDoc doc, int32_t index);
// Brings the layout up to date through an offset (-1: the caret); with the estimate-only flag a
// lazily laid-out document only estimates what is not needed now.
void LayOutStyledDocThrough(StyledDoc doc, int32_t offset, int16_t estimateOnly);

// ---- offsets, lines and points ----------------------------------------------------------------

int32_t OffsetAtPoint(StyledDoc doc, const LongPoint* point, const LongPoint* pair);
int16_t GetCharBoundsAt(StyledDoc doc, int32_t offset, int16_t scroll, int16_t scale,
                        LongRect* rect);
uint32_t GetCharInfoAt(StyledDoc doc, int32_t offset, uint32_t mask);
int32_t GetLineOfRecord(StyledDoc doc, TextBlock* block, int32_t* index, int32_t* start,
                        int32_t* end);
int32_t GetSelectionLineRect(StyledDoc doc, TextBlock* block, const SelectionRecord* sel,
                             LongRect* rect, int16_t* baseline);
void ComputeCaretPosition(StyledDoc doc, SelectionRecord* sel);
RecordArray MeasureRecordPositions(StyledDoc doc, TextBlock* block, const LineRecord* record,
                                   int16_t count, int16_t extra, int32_t scaleExtra);
void SetSelectionRanges(StyledDoc doc, const int32_t* pairs, int32_t count, int32_t shift,
                        int16_t redraw);
void GetLineBounds(StyledDoc doc, int32_t offset, int32_t* start, int32_t* end);
// Moves the caret (or, with 0x8000 in the verb, the selection's moving end) by a unit: 0 text
// start, 1 text end, 2 line start, 3 line end, 4 next word, 5 previous word.
void MoveCaretToUnit(StyledDoc doc, int16_t verb, int16_t draw);
int32_t DefaultPointToOffsetHook(StyledDoc doc, const LongPoint* point, int16_t mode,
                                 SelectionRecord* sel);

// ---- text units -------------------------------------------------------------------------------

void FindUnitBounds(int32_t offset, StyledDoc doc, uint32_t mask, int32_t* start, int32_t* end,
                    int16_t backward);
void GetWordBounds(StyledDoc doc, int32_t offset, int32_t* start, int32_t* end, int16_t backward,
                   int16_t blanks);
void GetSentenceBounds(StyledDoc doc, int32_t offset, int32_t* start, int32_t* end,
                       int16_t backward);
void SkipInsideUnits(StyleWalker* walker, StyledDoc doc, const uint8_t* chars, int32_t blockStart,
                     int32_t count, int32_t* offset);

// ---- exclusion rectangles and positioned items -------------------------------------------------

int32_t CountExclusionRects(StyledDoc doc);
void GetExclusionRect(StyledDoc doc, int16_t n, int16_t scrolled, int16_t scaled,
                      LongRect* destination);
void InsertExclusionRect(StyledDoc doc, const LongRect* rect, int16_t n, intptr_t reference,
                         int16_t drawMode);
void DeleteExclusionRect(StyledDoc doc, int16_t n, int16_t drawMode);
void ReplaceExclusionRect(StyledDoc doc, const LongRect* rect, int16_t n, int16_t drawMode);
intptr_t GetExclusionRectRef(StyledDoc doc, int16_t n);
int32_t GetExclusionRectAnchor(StyledDoc doc, int16_t n);
// Ties rectangle number to the text at offset (kept in offset order).
void AddExclusionAnchor(StyledDoc doc, int32_t offset, int16_t number);
int32_t FirstOffsetNearRect(StyledDoc doc, const LongRect* rect);
void GetPositionedItemRects(const PositionedItem* item, StyledDoc doc, const LongRect* exclusion,
                            LongRect* outer, LongRect* content, LongRect* inner);
void AlignPositionedItem(StyledDoc doc, PositionedItem* item);
void RealignPositionedItems(StyledDoc doc);
void DrawPositionedItems(StyledDoc doc, int16_t verb);

// ---- sub-documents (entering, leaving and placement) -------------------------------------------

void EnterSubDocument(StyledDoc doc, SubDocHandle handle);
SubDocHandle LeaveSubDocument(StyledDoc doc);
RecordArray LeaveAllSubDocuments(StyledDoc doc, int16_t leave);
void RestoreSubDocuments(StyledDoc doc, RecordArray list);
int32_t GetSubDocumentMainOffset(StyledDoc doc);
int32_t CountChar7(const TextBlock* block, int32_t n);
int32_t CountEmbeddedBefore(const TextBlock* block, int32_t n);
bool HasSubDocumentAt(const TextBlock* block, int32_t n);
SubDocHandle GetSubDocumentAt(StyledDoc doc, int32_t offset);
int32_t GetSubDocumentOffset(StyledDoc doc, SubDocHandle handle);
SubDocHandle FindSubDocumentAtPoint(StyledDoc doc, const LongPoint& point);
bool EnterSubDocumentAtPoint(StyledDoc doc, const LongPoint* point);
RecordArray EnterSubDocumentPath(StyledDoc doc, SubDocHandle handle, int16_t redraw);
void RedrawSubDocumentLine(StyledDoc doc, SubDocHandle handle);
SubDocHandle CopySubDocument(StyledDoc source, StyledDoc destination, SubDocHandle handle,
                             SubDocHandle parent);
void DeleteSubDocumentsInRange(TextBlock* block, int32_t position, int32_t count);
void CopySubDocumentsOfRange(StyledDoc source, StyledDoc destination, const int32_t* range,
                             int32_t destinationOffset);
bool IsGridSubDocument(StyledDoc doc);
void ResetSubDocumentLayout(StyledDoc doc, SubDocument* record);
void SetNestedSubDocumentWidths(StyledDoc doc, TextBlock* block, int16_t toMinimum);
int32_t SizeSubDocumentGrid(StyledDoc doc, SubDocument* record, TextBlock* block);
int32_t* GetLayoutPositions(StyledDoc doc, TextBlock* block, RecordArray* positions,
                            RecordArray* types);

// ---- table rows -------------------------------------------------------------------------------

ParagraphInfo* TableParagraphAt(StyledDoc doc, int32_t offset);
bool IsInTableCell(StyledDoc doc, int32_t offset);
bool GetTableCellRange(StyledDoc doc, int32_t offset, int32_t* range);
int32_t GetTableColumnAt(StyledDoc doc, int32_t offset);
void GetTableRange(StyledDoc doc, int32_t offset, int32_t* range);
int32_t TableCellCount(const ParagraphInfo* paragraph);
void GetCellBorders(const ParagraphInfo* paragraph, int32_t cell, LongRect* widths);
int32_t GetCellRect(StyledDoc doc, const ParagraphInfo* paragraph, int32_t cell,
                    int32_t container, LongRect* rect);
int32_t TableRowOffset(const ParagraphInfo* paragraph, int32_t width);
int32_t NewTableId(StyledDoc doc);
int32_t GetTableCellAtPoint(StyledDoc doc, const LongPoint* point, int32_t* range, LongRect* rect,
                            SelectionRecord* selection);
void MoveCaretToNextCell(StyledDoc doc, int16_t backward);
bool ClipRangeToCell(StyledDoc doc, int32_t* start, int32_t* end);
// The parts of a range (none: the selection) outside the cell separators, as 8-byte ranges.
RecordArray SplitRangeAtCells(StyledDoc doc, const int32_t* range);
int32_t GetCellShading(StyledDoc doc, int32_t cell, const ParagraphInfo* paragraph);
int32_t MergeTabsIntoParagraph(StyledDoc doc, int32_t index, const TabStop* tabs,
                               const int16_t* flags, int32_t count);
void ApplyTabsOverRange(const int32_t* range, StyledDoc doc, const TabStop* tabs,
                        const int16_t* flags, int32_t count, int16_t drawMode);
void SetTabOverRange(StyledDoc doc, const int32_t* range, const TabStop* tab, int16_t drawMode);
// The tab stops of the range's paragraphs (at most 32); answers their number.
int32_t GetTabsOverRange(StyledDoc doc, const int32_t* range, TabStop* tabs, int16_t* flags,
                         int32_t* tabOrigin);
void SetTabOriginMode(StyledDoc doc, int32_t mode);

// ---- styles, paragraphs, fonts and runs -------------------------------------------------------

void FillStyleInfo(StyleInfo* style, uint8_t value);
void FillParagraphInfo(ParagraphInfo* paragraph, uint8_t value);
void FillFontInfo(FontInfo* font, uint8_t value);
RunRecord* FindRun(RecordArray runs, int32_t offset, int32_t* index);
RunRecord* StyleRunAt(StyledDoc doc, int32_t offset, int32_t* index);
RunRecord* ParagraphRunAt(StyledDoc doc, int32_t offset, int32_t* index);
StyleInfo* StyleInfoAt(StyledDoc doc, int32_t offset);
ParagraphInfo* ParagraphInfoAt(StyledDoc doc, int32_t offset);
StyleInfo* FindNamedStyle(StyledDoc doc, int32_t id, int32_t* index);
bool SameFontName(const FontInfo* a, const FontInfo* b);
int32_t AddFontInfo(StyledDoc doc, FontInfo* font);
int32_t AddStyleInfo(StyledDoc doc, StyledDoc source, int16_t verb, const StyleInfo* style);
int32_t AddParagraphInfo(StyledDoc doc, StyledDoc source, int16_t verb,
                         const ParagraphInfo* paragraph);
int32_t FindEqualRecord(RecordArray records, const void* record, int32_t firstIndex,
                        int32_t comparedLength);
void SetInsertionStyle(StyledDoc doc, const StyleInfo* style, const FontInfo* font);
void UseRunsAt(StyledDoc doc, int32_t offset, int32_t* styleIndex, int32_t* paragraphIndex,
               int16_t count);
// Makes record index the style (or paragraph) of [start, end), splitting runs at both ends.
void ReplaceRuns(StyledDoc doc, bool paragraphs, int32_t start, int32_t end, int32_t index);
void NormalizeStyledDocRuns(StyledDoc doc, int16_t styleFlag, int16_t paragraphFlag);
inline void CompactStyledDocRuns(StyledDoc doc, int16_t styleFlag, int16_t paragraphFlag) {
  NormalizeStyledDocRuns(doc, styleFlag, paragraphFlag);
}
uint32_t GetStyleFlagsAt(StyledDoc doc, int32_t offset, int32_t* pair);
void ResolveNamedStyle(StyledDoc doc, const StyleInfo* style, StyleInfo* out, FontInfo* fontOut,
                       int32_t namedId);
void ScaleStyleInfo(StyledDoc doc, StyleInfo* style, int16_t newFactor, int16_t oldFactor);
void ScaleParagraphInfo(StyledDoc doc, ParagraphInfo* paragraph, int16_t newFactor,
                        int16_t oldFactor);
void SwapRunState(StyledDoc doc, SubDocHandle subDocument, int16_t direction);
void RefreshInsertionStyle(StyledDoc doc);
bool MatchesMasked(const void* record, const void* pattern, const void* significance,
                   const void* andMask, int32_t length);
void MergeMasked(void* record, const void* source, const void* mask, int32_t length);
// Moves one use from a style record (and its small-caps companion) to another.
void AddStyleUse(StyledDoc doc, int32_t index, int32_t delta);
void AddParagraphUse(StyledDoc doc, int32_t index, int32_t delta);

// Default style and paragraph hooks of this layer.
int16_t DefaultAdjustInsertionHook(StyledDoc doc, StyleInfo* style, int32_t caretOffset);

// ---- style walker -----------------------------------------------------------------------------

struct StyleWalker {
  int32_t offset;
  StyleInfo* style;
  ParagraphInfo* paragraph;
  FontInfo* font;
  RunRecord* nextStyleRun;
  RunRecord* nextParagraphRun;
  RunRecord* styleRun;
  RunRecord* paragraphRun;
  StyleInfo* styles;
  ParagraphInfo* paragraphs;
  FontInfo* fonts;
  MarkerRun* markerListA;
  MarkerRun* markerA;
  MarkerRun* markerListB;
  MarkerRun* markerB;
  StyleInfo work;
  int32_t highlight[2];
  StyledDoc document;
  int32_t highlightGrey;
  int32_t fontIndex;
  int32_t textLength;
  uint32_t docFlags;
  int16_t overlay;
  // The arrays locked by the start, unlocked by the end.
  StyledDoc walkedDoc;
  bool walksParagraphs;
};

int16_t StartStyleWalk(StyledDoc doc, int32_t offset, StyleWalker* walker, int16_t paragraphs);
void EndStyleWalk(StyledDoc doc, StyleWalker* walker);
int16_t AdvanceStyleWalk(StyleWalker* walker, int32_t distance);
int16_t NextStyleWalkRun(StyleWalker* walker);
int16_t MoveStyleWalkTo(StyleWalker* walker, int32_t offset);
void UpdateStyleWalk(StyleWalker* walker);
// Starts a walk for a scope and ends it when the scope ends.
class StyleWalkScope {
 public:
  StyleWalkScope(StyledDoc doc, int32_t offset, bool paragraphs);
  ~StyleWalkScope();
  StyleWalkScope(const StyleWalkScope&) = delete;
  StyleWalkScope& operator=(const StyleWalkScope&) = delete;
  StyleWalker& Walker() { return fWalker; }

 private:
  StyledDoc fDoc;
  StyleWalker fWalker;
};
// The selection span of a run, when drawing code has installed a provider (null: none).
using SelectionSpanProc = bool (*)(StyledDoc doc, int32_t* range);
void SetSelectionSpanProc(SelectionSpanProc proc);

// ---- marker runs ------------------------------------------------------------------------------

MarkerRun* FindMarkerRun(RecordArray markers, int32_t offset, int32_t* index);
int32_t MarkerAtOffset(int16_t selector, StyledDoc doc, int32_t offset);
void SetMarkerState(int16_t selector, StyledDoc doc, int32_t offset, int16_t state,
                    int16_t redraw);
void ShiftMarkerRuns(StyledDoc doc, RecordArray markers, int32_t offset, int32_t distance);
void DeleteMarkerRun(RecordArray markers, StyledDoc doc, int32_t index);
int32_t NewMarkerKey(RecordArray markers);
int32_t FindMarkerKey(RecordArray markers, int32_t key);
int32_t ParagraphStartBefore(StyledDoc doc, int32_t offset);
int32_t DefaultMarkerClickProc(StyledDoc doc, MarkerRun* marker, int16_t verb, int32_t zero,
                               int32_t start, const char* name);
int32_t DefaultSecondMarkerProc(StyledDoc doc, MarkerRun* marker, int16_t verb, int32_t zero,
                                int32_t start, const char* name);
// The marker's name, long or short.
std::string GetMarkerName(const MarkerRun* marker);
// Sets the marker's name, making a long-name array (owned by the document) when it needs one.
void SetMarkerName(StyledDoc doc, MarkerRun* marker, const std::string& name);

// ---- text blocks and lines --------------------------------------------------------------------

TextBlock* FindTextBlock(StyledDoc doc, int32_t offset, int32_t* index, int16_t layOut,
                         int16_t load);
const uint8_t* GetTextPointerAt(StyledDoc doc, int32_t offset, RecordArray* chars,
                                int32_t* count);
const uint8_t* GetTextPointerInBlock(StyledDoc doc, int32_t offset, RecordArray* chars,
                                     int32_t* count);
void InitTextBlock(StyledDoc doc, int32_t start, RecordArray chars, TextBlock* block,
                   int16_t noChars);
bool MaintainTextBlocks(StyledDoc doc);
int32_t DefaultBlockSplitHook(StyledDoc doc, TextBlock* block);
void DefaultLoadBlockHook(StyledDoc doc, TextBlock* block);
void ConvertLoadedUTF16(StyledDoc doc, TextBlock* block);
void TranslateBlockHighChars(StyledDoc doc, TextBlock* block, RecordArray untranslated);
void ConvertBlockTextToUTF16(StyledDoc doc, TextBlock* block);
void CountBlockLines(StyledDoc doc, TextBlock* block);
int32_t InvalidateBlockLines(StyledDoc doc, TextBlock* block, int32_t offset, int32_t length);
void UnionLineRecordBounds(const LineRecord* line, LongRect* rect);
void MarkSelectionsStale(StyledDoc doc);
void RecomputeBlockExtent(StyledDoc doc, TextBlock* block);
void DisposeTextBlockParts(TextBlock* block);
// Reads the plain characters of [start, end) (helper of copies and tests).
std::string GetStyledDocText(StyledDoc doc, int32_t start, int32_t end);

// ---- character position cache -----------------------------------------------------------------

int32_t* GetBlockPositions(StyledDoc doc, TextBlock* block, RecordArray* positions,
                           RecordArray* types);
RecordArray FindPositionSlot(StyledDoc doc, TextBlock* block, int32_t* slotIndex,
                             RecordArray* types, int16_t findOnly, int16_t notInUse);
void InsertBlockPositions(StyledDoc doc, TextBlock* block, int32_t offset, int32_t count);
void DeleteBlockPositions(StyledDoc doc, TextBlock* block, int32_t offset, int32_t count);
void InvalidatePositionSlot(StyledDoc doc, int32_t slotIndex);
void ReleasePositionSlot(StyledDoc doc, RecordArray positions);
int32_t InvalidateDocPositions(StyledDoc doc);
int32_t MeasureChunkSize(StyledDoc doc, StyleWalker* walker);
void FillEqualPositions(uint16_t* types, int32_t* positions, int32_t count);
// Width of the sub-document of a character 7 (list index within the block).
int32_t SubDocumentWidth(TextBlock* block, StyledDoc doc, int32_t listIndex);

// ---- character classes and line-break rules ---------------------------------------------------

uint32_t DefaultCharInfoHook(StyledDoc doc, StyleWalker* walker, const uint8_t* text,
                             int32_t textOffset, int32_t unused, int32_t length, int32_t index,
                             uint32_t wanted);
uint32_t DefaultLineBreakRulesHook(StyledDoc doc, const uint8_t* ch, int16_t byteCount,
                                   const StyleInfo* style, const FontInfo* font, uint32_t bits);
int32_t GetParagraphDirection(StyledDoc doc, const ParagraphInfo* paragraph);
bool RecomputeDirectionFlags(StyledDoc doc);
int32_t CountSameDirectionRun(const LineRecord* segment, int32_t limit, int16_t backwards);
void ReorderRightToLeftSegments(LineRecord* segments, int32_t count);
void OffsetDirectionRuns(const LongRect* lineBounds, LineRecord* segments, int32_t count);
int32_t RightToLeftRunOffset(const LongRect* lineBounds, const LineRecord* segment);
void SegmentRunWidth(int32_t count, const LineRecord* first, int32_t* left, int32_t* right);
void MirrorRectHorizontally(const LongRect* container, LongRect* rect);
// Character information of the character at a text offset (loads the block, walks the style).
uint32_t CharInfoAt(StyledDoc doc, int32_t offset, uint32_t wanted);

// ---- default measuring and drawing hooks over the text port ----------------------------------

void DefaultFontHook(StyledDoc doc, FontInfo* font);
int32_t DefaultFontInfoHook(StyledDoc doc, StyleInfo* style, FontInfo* font);
void DefaultStyleInstallHook(StyledDoc doc, StyleInfo* style, FontInfo* font, StyleInfo* copyOut,
                             int16_t overlay, int16_t secondPort);
void DefaultMeasureHook(StyledDoc doc, StyleWalker* walker, const uint8_t* text, int32_t count,
                        int16_t justExtra, int32_t* positions, uint16_t* types,
                        int16_t directionFlags, int32_t textOffset, int16_t scaleMode,
                        int16_t directionHint);
void DefaultDrawTextHook(StyledDoc doc, StyleWalker* walker, const uint8_t* text, int16_t offset,
                         int16_t count, DrawRecord* record, int16_t drawMode);
int32_t BytesToUTF16(StyledDoc doc, StyleInfo* style, const uint8_t* bytes, int32_t count,
                     uint16_t* out);
int32_t UTF16ToBytes(StyledDoc doc, StyleInfo* style, const uint8_t* data, int32_t byteCount,
                     uint8_t* out);
Fixed GetStylePointSize(StyledDoc doc, const StyleInfo* style);
uint32_t GetRunDecorBits(const StyleInfo* s, const StyleInfo* c);
// Draws the overline (bit 0x10, answering the other bits) or the underline of the bits (0x02 dotted,
// 0x01 doubled) of a run of the width at the baseline point; answers 0.
uint32_t DrawTextDecorLine(CStyledTextPort* port, const LongPoint& point, int32_t width, int32_t ascent,
                           uint32_t bits);
void SetFontRecordLanguage(StyledDoc doc, FontInfo* font);
// A font record for a name (Mac OS Roman), completed by document hook 10.
FontInfo MakeFontInfo(StyledDoc doc, const std::string& name);
std::string GetFontInfoName(const FontInfo* font);
void PreparePortForDoc(StyledDoc doc);
void DefaultPreparePortHook(StyledDoc doc, int16_t verb);
int16_t DefaultParagraphBoundsHook(StyledDoc doc, int32_t* pair);
void GetParagraphBounds(StyledDoc doc, int32_t offset, int32_t* start, int32_t* end);

// Where the drawing hook draws: the pen (vertical, horizontal) and the line being drawn, with the
// drawing offset (document to port), the line's rectangle in document coordinates, the number of
// records of the line and the draw mode.
struct DrawRecord {
  LongPoint pen;
  LineRecord* line;
  TextBlock* block;
  int32_t lineLeft;
  LongPoint offset;
  LongRect lineRect;
  int32_t lineRecords;
  int16_t drawMode;
};

// ---- sub-documents (records and their storage) ------------------------------------------------

SubDocHandle NewSubDocument(RecordMemoryGlobals* memory);
void InitSubDocumentRecord(RecordMemoryGlobals* memory, SubDocument* record);
void InsertSubDocumentRecord(SubDocHandle handle, int32_t n);
void DisposeSubDocument(SubDocHandle handle);
void DisposeBlockSubDocuments(RecordArray blocks);
void ClearSubDocumentPlaced(StyledDoc doc);

// ---- positioned items (records) ---------------------------------------------------------------

void DefaultPositionedItemProc(StyledDoc doc, PositionedItem* item, const LongRect* exclusion,
                               const LongPoint* offset, int16_t verb);
void DisposePositionedItems(StyledDoc doc);

// ---- editing ----------------------------------------------------------------------------------

// Insert modes of InsertStyledText.
enum : int16_t { kInsertTyped = 0, kInsertTypedBuffered = 1, kInsertData = 2, kInsertFlush = 3 };

// Inserts characters at an offset (-1: at the selection, which is deleted first). Typed keys
// (modes 0 and 1) carry out editing keys; data (mode 2) is inserted unchanged. Gives non-zero when
// something was drawn.
int16_t InsertStyledText(StyledDoc doc, const uint8_t* chars, int32_t length, int32_t offset,
                         int16_t insertMode, int16_t modifiers, int16_t drawMode);
// Deletes the ranges of a list of 8-byte offset pairs (none: the selection ranges).
void DeleteStyledText(StyledDoc doc, RecordArray rangeList, int16_t drawMode);
void DeleteStyledRange(StyledDoc doc, int32_t start, int32_t end, int16_t drawMode);
int16_t FlushStyledKeyBuffer(StyledDoc doc);
bool IsEditingKey(StyledDoc doc, int32_t offset, uint8_t* c);
void InsertTypedRun(StyledDoc doc, const StyleInfo* styleBuffer, const uint8_t* chars, int32_t start,
                    int32_t count, int16_t drawMode);
void HandleEditingKey(StyledDoc doc, const uint8_t* chars, int32_t index, int16_t modifiers,
                      int16_t drawMode);
int32_t MoveCaretByChar(StyledDoc doc, int16_t direction, int16_t modifiers, int16_t draw);
void MoveCaretByLine(StyledDoc doc, int16_t modifiers, int16_t direction);
void CheckPageCount(StyledDoc doc, int16_t drawMode);

// Characters in and out of one block, with every offset-bearing structure kept in step.
int32_t InsertBlockChars(StyledDoc doc, const uint8_t* chars, int32_t count, int32_t offset,
                         ChangeRecord* change, int16_t insertMode);
int32_t DeleteBlockChars(StyledDoc doc, int32_t offset, int32_t* endPointer, ChangeRecord* change);
void ShiftOffsetsAfterInsert(TextBlock* block, StyledDoc doc, int32_t blockIndex, int32_t offset,
                             int32_t distance, int16_t styleFlag, int16_t paragraphFlag);
void ShiftLineStartsInBlock(TextBlock* block, StyledDoc doc, int32_t index, int32_t distance);
void ShiftRunOffsets(int32_t offset, RecordArray runs, int32_t distance, int16_t flag);
void ReportChangedLines(int32_t offset, StyledDoc doc, ChangeRecord* change);
void ExtendChangedLines(TextBlock* block, StyledDoc doc, ChangeRecord* change);
void UpdateTrailingBreakFlag(StyledDoc doc);
void ClipParagraphRuns(int32_t offset, StyledDoc doc, int32_t end);
void SetRunsAt(StyledDoc doc, int32_t styleIndex, int32_t paragraphIndex, int32_t offset);

// ---- styles over ranges -----------------------------------------------------------------------

// Puts the pairs of a range list in order: each start not above its end, sorted by start, no
// pair starting before the previous one ends, all within the text.
void OrderRangeList(RecordArray list, int32_t textLength);
RecordArray GetSelectionRanges(StyledDoc doc, const int32_t* pair, int16_t paragraphFlag, int16_t trimFlag);
// The ranges of a list of 8-byte pairs, put in order (none: the selection's ranges; null for a
// caret).
RecordArray RangeListOf(StyledDoc doc, RecordArray pairs);
int32_t GetStyleInfoOverRange(StyledDoc doc, const int32_t* pair, int16_t patternFlag, StyleInfo* style,
                              StyleMask* mask);
void SetStyleInfoOverRange(StyledDoc doc, const int32_t* pair, const StyleInfo* style,
                           const StyleMask* mask, int16_t drawMode);
// As SetStyleInfoOverRange with the mask's font index honoured.
void SetStyleOverRangeWithFont(StyledDoc doc, const int32_t* pair, const StyleInfo* style,
                               const StyleMask* mask, int16_t drawMode);
void SetStyleInSubDocuments(StyledDoc doc, int32_t start, int32_t end, const StyleInfo* style,
                            const StyleMask* mask);
void SetFontOverRange(StyledDoc doc, const int32_t* pair, const FontInfo* font,
                      const FontMask* fontMask, int16_t drawMode);
void GetFontInfoAt(StyledDoc doc, int32_t index, FontInfo* font);
int32_t GetParagraphInfoOverRange(StyledDoc doc, const int32_t* pair, int16_t patternFlag,
                                  ParagraphInfo* paragraph, ParagraphMask* mask);
void SetParagraphInfoOverRange(StyledDoc doc, const int32_t* pair, const ParagraphInfo* paragraph,
                               const ParagraphMask* mask, int16_t drawMode);
void SetParagraphInfoOverRangeFlag(StyledDoc doc, const int32_t* pair, const ParagraphInfo* paragraph,
                                   const ParagraphMask* mask, int16_t flag, int16_t drawMode);
void GetParagraphIndents(StyledDoc doc, const int32_t* pair, int32_t* indents, int32_t* indentsMask,
                         int32_t* leftEdge, int32_t* rightEdge);
void SetParagraphIndents(StyledDoc doc, const int32_t* pair, const int32_t* indents,
                         const int32_t* indentsMask, int16_t drawMode);
void SetStyleHooks(StyledDoc doc, const StyleHooks* hooks, const StyleInfo* pattern,
                   const StyleMask* significance, const StyleMask* andMask, int32_t firstValue,
                   int32_t secondValue, int16_t layOut, int16_t drawMode);
void SetParagraphHooks(StyledDoc doc, const ParagraphHooks* hooks, const ParagraphInfo* pattern,
                       const ParagraphMask* significance, const ParagraphMask* andMask,
                       int32_t firstValue, int32_t secondValue, int16_t layOut, int16_t drawMode);
int32_t BorderWidth(uint32_t word, uint32_t selector);
int16_t FindStyleRun(StyledDoc doc, int32_t* offset, int32_t* end, const StyleInfo* pattern,
                     const StyleMask* significance, const StyleMask* andMask);

// ---- selection, caret and clicks --------------------------------------------------------------

// Selection flags.
enum : int16_t {
  kSelectExtend = 0x0001,
  kSelectWords = 0x0002,
  kSelectParagraphs = 0x0004,
  kSelectLines = 0x0008,
  kSelectKeepMovingEnd = 0x0010,
  kSelectAddRange = 0x0020,
  kSelectStyleRuns = 0x0040,
  kSelectControlUnits = 0x0080,
  kSelectByAnchor = 0x4000,
};
// Click phases.
enum : int16_t { kClickPress = 0, kClickMove = 1, kClickRelease = 2 };

void SetStyledDocSelection(StyledDoc doc, int32_t start, int32_t end, int16_t flags, int16_t draw);
void GetStyledDocSelection(StyledDoc doc, int32_t* lowest, int32_t* highest);
int16_t CountSelectionRanges(StyledDoc doc);
int32_t TrackTextClick(StyledDoc doc, const LongPoint& point, int16_t phase, int16_t flags,
                       int32_t value, int16_t autoScroll);
bool BlinkCaret(StyledDoc doc);
int16_t GetBlinkPhase();
void SetHighlightStates(StyledDoc doc, int16_t selection, int16_t caret, int16_t draw);
void GetHighlightStates(StyledDoc doc, int16_t* selection, int16_t* caret);
bool GetRangeBounds(StyledDoc doc, const int32_t* pair, int16_t scrolled, int16_t scaled,
                    LongRect* rect);
bool IsCaretShown(StyledDoc doc);
bool GetCaretRect(StyledDoc doc, int32_t offset, LongRect* rect);
void DrawCaretWithVerb(StyledDoc doc, int16_t verb);
void MoveSelectionBy(StyledDoc doc, int32_t delta, int16_t flags, int16_t track);
void SetCaretOffset(StyledDoc doc, int32_t offset);
void MarkSelectionStale(StyledDoc doc, int16_t hideCaret);
void HideCaretForEdit(StyledDoc doc, int16_t preparePort);
void UpdateCaretPosition(StyledDoc doc, SelectionRecord* sel);
int32_t GetCaretHorizontal(StyledDoc doc, SelectionRecord* sel);
bool GetVisibleSelectionSpan(StyledDoc doc, int32_t* range, const LongRect* lineRect,
                             LongRect* highlight);
bool SkipUnselectableChars(StyledDoc doc, int16_t direction, int32_t* offset);
void SignalCaretHook(StyledDoc doc, int16_t verb);
int32_t DefaultPrepareCaretHook(StyledDoc doc, int16_t verb, SelectionRecord* records);
void DefaultIdleHook(StyledDoc doc, int16_t verb);
void DefaultDrawNoticeHook(StyledDoc doc, int16_t verb, DrawingDevice* device, const LongRect* update,
                           int32_t extra);
LongPoint DocPointFromWindow(StyledDoc doc, const LongPoint& window);
LongPoint WindowPointFromDoc(StyledDoc doc, const LongPoint& point);
void ExtendSelectionTo(StyledDoc doc, SelectionRecord* newRecord, int16_t flags, int16_t extend);
int32_t TrackSpecialStyleClick(StyledDoc doc, SelectionRecord* newRecord, int32_t value, int16_t flags,
                               int16_t phase);
int32_t ClickMarkerRun(StyledDoc doc, int16_t selector, int16_t verb);
int32_t MarkerAtPoint(int16_t selector, StyledDoc doc, const LongPoint* point);

// ---- redisplay --------------------------------------------------------------------------------

// Draw modes.
enum : int16_t {
  kDrawNone = 0, kDrawEngineChoice = 1, kDrawCopy = 2, kDrawOr = 3, kDrawXor = 4, kDrawBandErased = 5,
  kDrawBand = 6, kDrawBand7 = 7, kDrawPageBackgroundOnly = -32,
};

void DrawStyledDoc(StyledDoc doc, const DrawingDevice* device, RectShape visibleArea, RectShape pageArea,
                   const LongPoint* scroll, int16_t drawMode);
int32_t RedisplayStyledDoc(StyledDoc doc, const DrawingDevice* device, int32_t start, int32_t end,
                           SubDocHandle sub, RectShape visibleArea, const LongPoint* scroll,
                           int16_t drawMode, int16_t restoreCaret);
// The same in the document's own device and areas, for the current text.
void RedisplayStyledDoc(StyledDoc doc, int32_t start, int32_t end, int16_t drawMode);
int32_t DrawTextRange(const DrawingDevice* device, StyledDoc doc, int32_t start, int32_t end, SubDocHandle sub,
                      RectShape visibleArea, const LongPoint* scroll, int16_t drawMode, int16_t restoreCaret);
void DrawPageBackground(StyledDoc doc, const DrawingDevice* device, const LongPoint* scroll,
                        RectShape visibleArea, int16_t drawMode);
void RedrawSelectionRange(StyledDoc doc, int16_t collapse, const int32_t* range, int16_t caretVerb);
int32_t SnapOffsetToLineEdge(int32_t offset, StyledDoc doc, int16_t toNextLine);
// The highlight of a range (none: the selection) as a rectangle shape in port coordinates; the
// caller disposes it.
RectShape GetRangeHighlightShape(StyledDoc doc, const int32_t* pair);
void DrawEmbeddedSubDocument(StyledDoc doc, TextBlock* block, LineRecord* segment, DrawRecord* record,
                             StyleWalker* walker);
void DrawEmbeddedSubText(StyledDoc doc, LongRect* rectOut, RectShape visibleArea, const LongPoint* offset,
                         int16_t drawMode);
void DrawTypedRunDirect(StyledDoc doc, int32_t caretBefore, int32_t count);
void EraseRepeatedPageRect(StyledDoc doc, int32_t pageIndex, const LongPoint* offset, int16_t drawMode,
                           const ScaleRecord* scale, void* extra);
int16_t CountPagesNeeded(StyledDoc doc);
int32_t PageIndexAtPoint(StyledDoc doc, const LongPoint& point, LongPoint* step);
void ErasePagesBetween(StyledDoc doc, const ScaleRecord* scale, const LongPoint* offset,
                       const LongPoint* start, const LongPoint* end);

// Default drawing hooks.
void DefaultEraseHook(StyledDoc doc, int16_t number, const LongRect* rect, const ScaleRecord* scale,
                      const LongPoint* offset, int16_t drawMode, void* extra);
void DefaultDrawPageHook(StyledDoc doc, RectShape pages, int16_t count, int16_t pageIndex,
                         const LongPoint* offset, int16_t drawMode, int16_t lastFlag);
void DefaultParagraphDrawHook(StyledDoc doc, LineRecord* line, DrawRecord* record, int16_t verb);
void DefaultDrawInvisiblesHook(StyledDoc doc, TextBlock* block, LineRecord* line, DrawRecord* record);
void DefaultDrawTabGapHook(StyledDoc doc, const LongRect* gap, const TabStop* tab, StyleWalker* walker);
// A bullet in the rectangle: a framed oval (kind 2), a painted rectangle (3), a framed rectangle
// (4) or a painted oval (any other), in the colour.
void DrawParagraphBullet(DrawingDevice* device, const LongRect& rect, int16_t kind, uint32_t color);
void DrawBorderBox(DrawingDevice* device, uint32_t word, uint32_t pen1, uint32_t pen2, const LongRect& rect,
                   int16_t outset, int16_t inset);
void DrawBorderSide(const LongPoint& start, DrawingDevice* device, const LongPoint& end, uint32_t color,
                    uint8_t border, int32_t borderFlags, int32_t pen, int16_t side);

// ---- ports, clipping and primitives -----------------------------------------------------------

void PreparePortForDoc(StyledDoc doc, const DrawingDevice* device, SubDocHandle sub, int16_t clipFlag);
void SetDocumentClip(StyledDoc doc, int16_t mode, RectShape shape);
bool CheckClipCache(StyledDoc doc, int16_t store);
void PageAreaRegion(StyledDoc doc, const ScaleRecord* scale, RegionHandle region);
bool ExclusionAreaRegion(StyledDoc doc, const ScaleRecord* scale, RegionHandle region);
// The page rectangle (document units, its repetition applied) less the page's margins, mapped
// through the scale about the offset, intersected with the region.
void IntersectPageMargins(StyledDoc doc, int32_t page, const LongRect& pageRect, const ScaleRecord* scale,
                          const LongPoint& offset, RegionHandle region);
void RectShapeToRegion(CStyledTextPort* port, RectShape shape, int32_t dh, int32_t dv,
                       const ScaleRecord* scale, int16_t inset, const LongRect* limit, RegionHandle region);
void BeginOffscreenDrawing(StyledDoc doc, const LongRect* band, LongRect* bandOut, LongPoint* offsetOut,
                           const LineRecord* line, int16_t drawMode);
int16_t EndOffscreenDrawing(StyledDoc doc, const LineRecord* line, LongPoint* offsetOut, LongRect* bandOut,
                            int16_t drawMode);
void EraseLongRect(StyledTextGlobals* globals, const LongRect* rect, const ScaleRecord* scale,
                   const LongPoint* offset);
void ScrollLongRect(StyledDoc doc, const LongRect* rect, int16_t dh, int16_t dv, LongRect* updateOut);
void DrawTextAtPoint(DrawingDevice* device, const LongPoint& point, const uint8_t* chars, int16_t count,
                     int16_t size);
int32_t TextWidthOf(CStyledTextPort* port, const uint8_t* chars, int16_t count);
void DrawColorLine(DrawingDevice* device, const LongPoint& from, const LongPoint& to, uint32_t color,
                   int16_t penSize);
void FrameBorderShape(DrawingDevice* device, const LongRect& rect, int32_t shapeArgument, int16_t kind,
                      int16_t penSize);
void FrameColorRect(DrawingDevice* device, const LongRect& rect, uint32_t color, int16_t penSize);
void PaintColorShape(DrawingDevice* device, const LongRect& rect, int32_t shapeArgument, int16_t kind,
                     uint32_t color);
void DrawScaledPolyline(DrawingDevice* device, RecordArray list, const LongRect& rect, int16_t penSize);
RegionHandle ClipToLongRect(DrawingDevice* device, const LongRect& rect, const LongRect* second);
void RestoreDeviceClip(DrawingDevice* device, RegionHandle saved);
uint32_t PackRGB(const RGBColor& c);
RGBColor UnpackRGB(uint32_t packed);
int32_t GrayOfPackedRGB(uint32_t packed);
uint32_t ContrastingPackedRGB(const RGBColor& color, int16_t percent);
uint32_t GetHiliteColorPacked(StyledTextGlobals* globals);
int32_t CountByteValue(const TextBlock* block, uint8_t value);
int32_t CStringLength(const char* s);
void CopyRGB(const RGBColor* from, RGBColor* to);
void SetMarkerSentinel(StyledDoc doc, RecordArray markers);

// ---- scrolling --------------------------------------------------------------------------------

// Unit codes: 1 a line, 2 a page, 3 to the start, 4 to the end; positive toward the start.
void ScrollStyledDocBy(StyledDoc doc, int16_t hUnits, int16_t vUnits, int16_t drawMode);
int32_t ScrollStyledDocByDistance(int32_t* dh, StyledDoc doc, int32_t* dv, int16_t exactH, int16_t exactV,
                                  int16_t notify, int16_t drawMode, int16_t caretFlag);
void GetScrollLimits(StyledDoc doc, int32_t* horizontal, int32_t* vertical);
void GetScrollableBounds(StyledDoc doc, LongRect* bounds);
int32_t HorizontalScrollDistance(StyledDoc doc, int16_t units);
int32_t VerticalScrollDistance(StyledDoc doc, int16_t units);
int32_t LineStepDown(StyledDoc doc, int16_t flag);
int32_t LineStepUp(StyledDoc doc);
int32_t LineEdgeDistance(const LongRect& visible, StyledDoc doc, int32_t edge, int16_t pageMode);
void ScrollPixelsAndRedraw(int16_t notify, StyledDoc doc, int16_t drawMode, int16_t caretFlag);
void KeepCaretAnchor(StyledDoc doc);
void DefaultAutoScrollHook(StyledDoc doc, int16_t h, int16_t v, const LongPoint* point, int16_t drawMode);

// ---- copy and paste ---------------------------------------------------------------------------

// A new document holding the ranges of a list of 8-byte pairs (none: the selection) with their
// styles, paragraphs, markers and sub-documents; null when nothing is selected or on failure.
StyledDoc CopyStyledDocRange(StyledDoc doc, RecordArray pairs);
// The characters of the ranges that the copy kind lets through (1-byte records).
RecordArray CopyStyledDocText(StyledDoc doc, RecordArray pairs, int16_t kind);
void PasteStyledDoc(StyledDoc target, StyledDoc source, int32_t offset, int16_t textOnly, int16_t drawMode);
void PasteStyledDocWithUndoFlag(StyledDoc target, StyledDoc source, int32_t offset, int16_t textOnly,
                                int16_t drawMode, int16_t undoFlag);
int32_t MergeStyleIntoDoc(StyledDoc source, StyledDoc target, int16_t verb, const StyleInfo* style);
void CopyStyleRuns(StyledDoc target, StyledDoc source, const StyleInfo* fallback, int16_t verb,
                   const int32_t* sourceRange, const int32_t* targetRange);
void CopyParagraphRuns(StyledDoc target, StyledDoc source, const int32_t* sourceRange,
                       const int32_t* targetRange, int16_t undoFlag);
void CopyMarkerRuns(StyledDoc target, RecordArray targetList, RecordArray sourceList,
                    const int32_t* sourceRange, const int32_t* targetRange);
bool PasteIntoTableCells(StyledDoc doc, int32_t offset, const uint8_t* chars, int32_t length);
void CompleteTableRows(StyledDoc doc);

// ---- undo -------------------------------------------------------------------------------------

// One undo record (the only record of its record array): what an edit destroys, kept to be put
// back. Verbs: 1 typing, 2 backspace, 3 cut, 4 forward delete, 5 paste, 6 style or paragraph
// change, 7 insertion of a count of characters, 8 page area, 9 visible area, 10 exclusion area,
// 11 document information, 12 insertion of two characters, 13 insertion at an offset; a negative
// kind redoes.
struct UndoRecord {
  int16_t verb;
  int16_t kind;
  StyledDoc savedText;
  StyledTextGlobals* globals;
  RecordArray deletedChars;     // 8-byte records: character, style index, paragraph index
  RecordArray savedStyles;
  RecordArray savedParagraphs;
  RecordArray selectionRanges;  // 8-byte pairs
  RecordArray savedArea;
  RecordArray savedReferences;
  RecordArray savedInfo;
  RecordArray subDocuments;
  SubDocHandle subDocument;
  int32_t rangeStart;
  int32_t rangeEnd;
  int32_t selectionStart;
  int32_t selectionEnd;
  // The style tables of a style change (verb 6).
  RecordArray styleRunsCopy;
  RecordArray paragraphRunsCopy;
  RecordArray stylesCopy;
  RecordArray paragraphsCopy;
  RecordArray fontsCopy;
};
using UndoHandle = RecordArray;

// Keeps what an edit of the verb will destroy; for verbs 1, 2 and 4 the reference is the previous
// record, continued when the edit goes on where it stopped. Null on failure.
UndoHandle PrepareStyledUndo(StyledDoc doc, int16_t verb, void* reference);
// Puts the kept state back; gives the record of the reverse step when asked.
UndoHandle PerformStyledUndo(StyledDoc doc, UndoHandle record, int16_t wantReverse, int16_t drawMode);
void DisposeStyledUndo(UndoHandle record);

// ---- embedded objects -------------------------------------------------------------------------

// A non-text item shown in a rectangle (the only record of its record array). The type is the low
// 16 bits of the type word; bit 0x40000000 clips the drawing to the rectangle.
struct EmbeddedObject {
  int32_t typeWord;
  int32_t parameter;        // pen width (low 16 bits); corner size (type 2, high 16 bits); bullet kind
  RecordArray data;         // the content: polyline list, pixel image, picture, image record
  RecordArray displayCopy;  // another object drawn in this one's place
  RecordArray extraData;
  LongRect pictureFrame;
  uint32_t borderWord;
  uint32_t borderPen;
  uint32_t fillColor;
  void* owner;
  int32_t useCount;
};
// The data of type 33: a named image, possibly shared, with alternative data shown instead.
struct ImageRecord {
  uint8_t name[64];
  RecordArray alternativeData;
  int16_t alternativeType;
  int32_t shareCount;
};
// Draws a picture (the program's picture bytes) into a frame; the device layer installs it.
using EmbeddedPictureDrawer = void (*)(DrawingDevice* device, RecordArray picture, const LongRect& frame);
void SetEmbeddedPictureDrawer(EmbeddedPictureDrawer drawer);

// Verbs: 1 draw into the rectangle, 4 a label's length, 8 select, 9 to 11 the owner's value,
// 12 release, 13 duplicate the data.
int32_t DefaultEmbeddedObjectProc(StyledDoc doc, RecordArray object, int32_t type, int16_t verb, int32_t unused,
                                  void* rectOrData, int32_t value);
void DisposeEmbeddedObjectData(RecordArray object, int32_t type);
void DrawEmbeddedObjectBorder(StyledDoc doc, RecordArray object, const LongRect& rect);
// Shortens a label until it fits the rectangle's width; the point where it is drawn centred.
int16_t FitObjectLabel(std::string& label, CStyledTextPort* port, int16_t length, const LongRect& rect,
                       LongPoint* point);
RecordArray NewEmbeddedObject(StyledDoc doc, int32_t typeWord);
void DisposeEmbeddedObjectRecord(StyledDoc doc, RecordArray object);
