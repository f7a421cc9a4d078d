// Line layout state and the procedures that lay out text blocks: containers and pages, one line
// at a time, whole blocks, the default paragraph-format hooks, exclusion spans, sub-documents and
// table rows. Engine-internal: the program reaches layout through StyledText.h.
#pragma once

#include "textengine/EngineInternal.h"

// The segments of one line: tabs, soft hyphens and line breaks that do not end it, and the gaps
// around exclusion spans. Kept in position order, ending with a terminator at kSegmentEnd.
struct LineSegment {
  int32_t position;     // block-relative index of the first character after the segment
  int32_t shift;        // x distance added to the characters from position on
  int32_t spanLeft;     // span start relative to the line's left (span segments)
  int32_t spanStart;    // span start
  int32_t textEnd;      // x where the text before the span ends (span segments)
  int32_t charWidth;    // width of the segment's own character
  int32_t tabInfo;      // low 16 bits: tab information; high 16 bits: type of the character
};
static_assert(sizeof(LineSegment) == 28);
constexpr int32_t kSegmentEnd = 0x7FFFFFF0;
constexpr int32_t kNoLimit = 0x7FFFFFF0;

struct LineLayoutState {
  uint16_t flags;          // line flags of the last record of the previous line
  uint16_t savedFlags;
  int16_t touching;        // the page area's rectangles touch
  int16_t repeating;       // the page area repeats
  LongRect insets;         // of the current page
  int32_t lineLength;      // characters taken by the line just computed
  uint32_t remaining;      // characters from the current line's start to the block's end
  StyleWalker* walker;
  TextBlock* block;
  LineRecord* record;      // the current line's first record until the line is done
  uint16_t recordsLeft;
  uint16_t recordCount;
  int32_t* positions;      // at the current line's start
  uint16_t* types;
  int32_t* blockPositions;
  uint16_t* blockTypes;
  LongRect available;
  LongRect line;
  LongRect pageBounds;
  RecordArray lineArray;
  RecordArray segments;
  RecordArray spans;
  int32_t spanCursor;      // index of the next span in use; -1: none
  int32_t containerCount;  // rectangles of the page area
  LongRect currentRect;    // rectangle of the current container (repeat offset included)
  LongRect lineRect;       // rectangle of the first container of the current line
  int32_t container;
  int32_t lineContainer;
  int32_t lastContainer;
  int32_t perPage;
  int32_t insetContainer;
  int32_t savedInsetContainer;
  int32_t lastBottom;      // the real bottom of the page area's last rectangle
  LongPoint repeatOffset;
  LongRect previousBox;
  int32_t leftLimit;
  int32_t rightLimit;
  int16_t mode;            // 0 normal; -3 reject; other: accept when within the container
  uint16_t savedRecordOffset;
  // Table row.
  int32_t inRow;           // table id, -1 for id 0, 0 outside tables
  int16_t cellAlignment;
  int32_t rowStartContainer;
  int32_t rowHighContainer;
  LongRect cellRect;
  LongRect cellInsets;     // top, left, bottom, right
  int32_t cellIndex;       // 1-based
  int32_t columnCount;
  LongRect rowRect;
  int32_t rowLeft;
  int32_t rowRight;
  int32_t rowBottom;
  int32_t tableRange[2];
  int32_t firstParagraph[2];
  int32_t lastParagraph[2];
  int16_t cellWord;        // cell word given to new records
  // Line measure.
  int16_t previousParagraphFlags;
  int16_t lineHeight;      // tallest style height met in the current line
  int32_t lineAscent;
  int32_t lineDescent;
  int32_t lineLeading;
  int32_t heightAdjust;    // added by the line-adjust hook to the line's height
  int32_t belowAdjust;     // ... and to the part below the text
  int32_t rowFillExtra;    // line-spacing extra inside a table row fill
  int32_t exclusionBottom; // nearest bottom of the exclusions met by the last line tested
  StyledDoc doc;
};

// ---- pages and containers -----------------------------------------------------------------------
void StartBlockLayoutState(StyledDoc doc, LineLayoutState* state);
void EndBlockLayoutState(StyledDoc doc, LineLayoutState* state);
void AdvanceToNextLine(StyledDoc doc, LineLayoutState* state);
void MoveToUsableContainer(StyledDoc doc, LineLayoutState* state);
void RestoreLineLayoutState(LineLayoutState* state);
bool SkipNarrowContainers(StyledDoc doc, LineLayoutState* state);
void ApplyContainerInsets(StyledDoc doc, int32_t container, LineLayoutState* state,
                          int16_t applyTop);
void SpanTouchingContainers(StyledDoc doc, LineLayoutState* state, int16_t freshLine);
int32_t GetLineContainerRect(StyledDoc doc, int32_t container, LineLayoutState* state,
                             LongRect* rect, LongPoint* repeatOffset, int16_t continues);
int16_t DefaultLineFitHook(StyledDoc doc, LineLayoutState* state);
bool BreaksToNextContainer(StyledDoc doc, LineLayoutState* state, uint16_t lineFlags,
                           int32_t offset);
void PlaceEmptyLineRecord(StyledDoc doc, LineRecord* record, LineLayoutState* state);
// Right-to-left paragraphs: the line's records (and the line) mirrored within the page bounds.
void MirrorLineForDirection(StyledDoc doc, LineLayoutState* state, LineRecord* first,
                            int32_t count, LongRect* line);
void ResetTextBoundsFromPageArea(StyledDoc doc);
int32_t UsableBottom(const LineLayoutState* state, int32_t container);
void DefaultLinePhaseHook(StyledDoc doc, LineLayoutState* state, int16_t phase);

// ---- one line -------------------------------------------------------------------------------------
int32_t DefaultLineHook(StyledDoc doc, LineLayoutState* state);
int32_t DefaultSegmentLengthHook(StyledDoc doc, LineLayoutState* state, const uint8_t* text,
                                 LineRecord* record, int32_t start, int32_t count);
int16_t DefaultLineEndHook(StyledDoc doc, TextBlock* block, StyleWalker* walker,
                           const uint8_t* text, int32_t lineStart, int32_t* breakPosition,
                           const int32_t* positions, const uint16_t* types, int32_t* hyphenWidth,
                           int16_t spansPresent);
void ApplyParagraphIndents(LineLayoutState* state, StyledDoc doc, LongRect* rect,
                           LineRecord* record);
void AddRecordHeight(LineLayoutState* state, StyledDoc doc, LineRecord* record,
                     int32_t recordCount, LongRect* line, SubDocHandle sub);
LineRecord* AppendLineRecord(LineLayoutState* state, LineRecord* record);
// After the line [lineStart, lineEnd) of the block, whose last record is last: the next line's
// first record is appended and the state moves on to it.
void StartNextLine(LineLayoutState* state, LineRecord* last, int32_t lineStart, int32_t lineEnd);
int32_t CountUntilEmbedded(const uint16_t* types, int32_t count);
SubDocHandle GetEmbeddedSubDocument(LineLayoutState* state, int32_t position);
void MoveAnchoredExclusions(StyledDoc doc, LineLayoutState* state);
void SpreadJustification(const uint8_t* chars, int16_t count, int32_t extra, int16_t overChars,
                         Fixed* spaceExtra, Fixed* charExtra);
int32_t MaxLineDescentLeading(int32_t blockStart, const LineRecord* line, StyleWalker* walker);
// The style a record is measured and drawn in (named styles resolved).
const StyleInfo* StyleAsDrawn(StyledDoc doc, StyleWalker* walker, StyleInfo* scratch);

// ---- blocks ---------------------------------------------------------------------------------------
void UpdateBlockLayout(StyledDoc doc, int32_t blockIndex, ChangeRecord* change, int16_t neededNow);
void LayOutTextBlock(StyledDoc doc, int32_t blockIndex, ChangeRecord* change);
void RepositionBlockLines(StyledDoc doc, int32_t blockIndex, int32_t first, ChangeRecord* change);
void LayOutEmptyBlock(StyledDoc doc, LineLayoutState* state);
void FinishBlockLines(StyledDoc doc, LineLayoutState* state);
void LayOutBlockBeyondPage(StyledDoc doc, LineLayoutState* state);

// ---- paragraph format (default hooks) ------------------------------------------------------------
void DefaultLineAdjustHook(StyledDoc doc, LineLayoutState* state, LineRecord* first,
                           int32_t count, LongRect* lineRect, ParagraphInfo* paragraph);
int32_t DefaultTabHook(StyledDoc doc, StyleWalker* walker, int32_t x, int32_t offsetAfterTab,
                       int32_t lineLeft, int32_t rightLimit, const uint8_t* text, int32_t count,
                       const int32_t* positions, int16_t* tabInfo);
void DefaultLayoutDoneHook(StyledDoc doc, TextBlock* block, ChangeRecord* change, int32_t first,
                           int32_t end, int16_t kind);
int16_t DefaultQuoteSubstituteHook(StyledDoc doc, int32_t offset, uint32_t info, uint8_t* chars,
                                   int16_t* count);
int32_t TabOrigin(StyledDoc doc, int32_t givenLeft);
// Border widths of a line (top, left, bottom, right) and its border word; answers the word.
uint32_t GetParagraphBorders(StyledDoc doc, int32_t blockStart, const LineRecord* line,
                             const ParagraphInfo* paragraph, LongRect* rect, LongRect* widths,
                             uint32_t* colors);
int32_t BorderByteWidth(uint32_t byte, bool bottom);
void HalfRoundUp(int32_t* value);
int32_t LineRecordExtra(const LineRecord* line);
int32_t FindAnchorAt(StyledDoc doc, int32_t offset, int32_t* count);

// ---- exclusions -----------------------------------------------------------------------------------
int32_t ExclusionSpansForLine(StyledDoc doc, LongRect* line, int32_t minWidth,
                              int32_t* nearestBottom, int32_t anchorOffset, uint16_t lineFlags,
                              RecordArray result);

// ---- sub-documents --------------------------------------------------------------------------------
SubDocument* CurrentSubDocRecord(SubDocHandle handle);
void PlaceSubDocuments(StyledDoc doc, int32_t blockIndex);
void SizeSubDocument(StyledDoc doc);

// ---- table rows -----------------------------------------------------------------------------------
void TableRowState(StyledDoc doc, int16_t mode, LineLayoutState* state);
void AddCellBorders(StyledDoc doc, LineLayoutState* state);
void SetTableRowFill(StyledDoc doc, TextBlock* block);
